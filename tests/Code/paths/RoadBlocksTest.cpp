/*
 * Exercises road blocks from the site file to the crews: reading node addresses, finding the
 * road's width and direction at a site, deciding when a block appears, filling a line with
 * vehicles and barriers, and placing peds around them. A block is made when the player enters the
 * circle around a site or scripted slot, so the tests move the player out, update, move in and
 * update again. CRoadBlocks keeps its sites, slots and near marks in statics, which the fixtures
 * reset around the tests. Lengths and sizes are picked so that the expected places can be worked
 * out by hand.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

#include "Code/ai/PedMind.h"
#include "Code/gameplay/FireRegistry.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/paths/RoadBlocks.h"
#include "Code/paths/TrafficShared.h"
#include "Code/peds/PedEntity.h"
#include "Code/vehicles/CarEntity.h"
#include "OS/OsFile.h"
#include "OS/OsHostPaths.h"
#include "TrafficFixture.h"
#include "testkit/RoadBlockFileWriter.h"
#include "testkit/TempFolders.h"

namespace {

// Gives each test flat ground at height 0, empty road-block state and helpers to place the player
// and find what a block has made. Objects and peds live in shared pools, so they are found by
// searching the pools, and leftovers are swept out at the end.
class RoadBlockTest : public TrafficFixture {
protected:
    static constexpr int32_t kArmy = 433, kSwat = 427, kBarrierModel = 1900;

    void SetUp() override
    {
        TrafficFixture::SetUp();
        AddGround(0, 0, 0.0f, 150.0f);
        CRoadBlocks::ClearSlots();
        CRoadBlocks::count = 0;
        CRoadBlocks::active = 0;
        CRoadBlocks::barrierModel = CRoadBlocks::burntCarModel = -1;
    }
    // The order matters. Objects leave the world grid before they are deleted, the player record
    // forgets its ped before the ped pool is emptied, and the barrier's definition goes before the
    // shape it points to. The base teardown comes last.
    void TearDown() override
    {
        for (int32_t i = 0; i < CEntityPools::ms_objectPool->m_count; ++i)
            if (CEntityPools::ms_objectPool->IsInUse(i)) {
                auto* o = static_cast<CObjectEntity*>(CEntityPools::ms_objectPool->Slot(i));
                CWorldGrid::RemoveEntity(o);
                delete o;
            }
        CObjectEntity::temporaryCount = 0;
        CPlayerRecord::ms_players[0].ped = nullptr;
        for (int32_t i = 0; i < CEntityPools::ms_pedPool->m_count; ++i)
            if (CEntityPools::ms_pedPool->IsInUse(i))
                CPedSpawner::DestroyPed(static_cast<CPedEntity*>(CEntityPools::ms_pedPool->Slot(i)));
        CModelDefStore::ms_models[kBarrierModel] = nullptr;
        m_barrierDef.reset();
        m_barrierShape.reset();
        CRoadBlocks::barrierModel = -1;
        CRoadBlocks::count = 0;
        CRoadBlocks::active = 0;
        CRoadBlocks::ClearSlots();
        CRoadBlocks::StaticInit();
        TrafficFixture::TearDown();
    }

    // The barrier: an object model 2 units wide.
    void AddBarrierModel()
    {
        m_barrierShape = std::make_unique<CCollisionShape>();
        m_barrierShape->box.Set(CVec3(-1.0f, -0.3f, -0.5f), CVec3(1.0f, 0.3f, 0.5f));
        m_barrierShape->sphere.Set(CVec3(0, 0, 0), 1.1f);
        m_barrierDef = std::make_unique<CAtomicModelDef>();
        m_barrierDef->SetCollision(m_barrierShape.get(), false);
        CModelDefStore::ms_models[kBarrierModel] = m_barrierDef.get();
        CRoadBlocks::barrierModel = kBarrierModel;
    }

    // The player driving a car parked at a point.
    CVehicleEntity* DrivingPlayerAt(float x, float y)
    {
        // The first call makes the ped and its car; later ones only move them, so a test can take
        // the player in and out of a circle by calling this again. Ped and car are moved
        // separately, since nothing here carries one along with the other.
        if (!m_player) {
            m_player = new TestPed;
            m_player->pedType = 0;
            m_playerCar = MovingVehicle(kCar, 2, 0, x, y, 1, 0, 0.0f);
            m_player->vehicle = m_playerCar;
            m_player->SetPedFlag(PED_FLAG_IN_VEHICLE, true);
            CPlayerRecord::ms_players[0].ped = m_player;
        }
        m_player->SetPosition(CVec3(x, y, 0));
        m_playerCar->SetPosition(CVec3(x, y, 0));
        return m_playerCar;
    }

    // Every vehicle but the player's.
    std::vector<CVehicleEntity*> BlockVehicles() const
    {
        std::vector<CVehicleEntity*> all, out;
        CollectTraffic(&all);
        for (CVehicleEntity* v : all)
            if (v != m_playerCar)
                out.push_back(v);
        return out;
    }
    static std::vector<CObjectEntity*> Barriers()
    {
        std::vector<CObjectEntity*> out;
        for (int32_t i = 0; i < CEntityPools::ms_objectPool->m_count; ++i)
            if (CEntityPools::ms_objectPool->IsInUse(i)) {
                auto* o = static_cast<CObjectEntity*>(CEntityPools::ms_objectPool->Slot(i));
                if (o->m_modelIndex == kBarrierModel)
                    out.push_back(o);
            }
        return out;
    }
    void RemoveBlockVehicles()
    {
        for (CVehicleEntity* v : BlockVehicles()) {
            CWorldGrid::RemoveEntity(v);
            delete v;
        }
    }
    void Update(int32_t frames = 1)
    {
        for (int32_t i = 0; i < frames; ++i) {
            // The frame number is the same in each pass, so the result cannot depend on the frame
            // in which a test happens to run.
            CFrameClock::frameCounter = 0;
            CRoadBlocks::Update();
        }
    }

    // The ped is destroyed with the rest of the ped pool in TearDown. While m_playerCar is null,
    // BlockVehicles leaves no vehicle out.
    CPedEntity* m_player = nullptr;
    CVehicleEntity* m_playerCar = nullptr;
    std::unique_ptr<CCollisionShape> m_barrierShape;
    std::unique_ptr<CAtomicModelDef> m_barrierDef;
};

// ---- the site file ----

class RoadBlockFileTest : public ::testing::Test {
protected:
    // The host folders are global, so the old ones are kept here and put back in TearDown. The
    // bundle index is reset after each change of folders, or lookups could still go by the old
    // contents.
    void SetUp() override
    {
        m_saved = OsHostGetFolders();
        m_folders.Install();
        OsBundleIndexReset();
    }
    void TearDown() override
    {
        OsHostSetFolders(m_saved);
        OsBundleIndexReset();
        CRoadBlocks::count = 0;
        CRoadBlocks::StaticInit();
        CRoadBlocks::ClearSlots();
    }
    // The count, then `entries` node addresses (area in the low half, index in the high half).
    void WriteSites(int32_t count, int32_t entries)
    {
        // Entry 70, for example, gets area 70 % 64 = 6 and index 70. The count is written apart
        // from the number of entries, which lets a file claim more or fewer sites than it holds.
        std::vector<uint32_t> addresses;
        for (int32_t i = 0; i < entries; ++i)
            addresses.push_back(static_cast<uint32_t>(i % 64) | (static_cast<uint32_t>(i) << 16));
        m_folders.WriteData("data/paths/roadblox.dat", testkit::RoadBlockSiteFile(count, addresses, false));
        OsBundleIndexReset();
    }
    OsHostFolders m_saved;
    testkit::TempFolders m_folders;
};

TEST_F(RoadBlockFileTest, TheCountIsBoundByTheEntriesTheFileHolds)
{
    // The smaller of count and entries wins, and a negative count gives no sites: 400 with 325
    // entries is 325, 10 with 5 is 5, and -1 is 0.
    const struct {
        int32_t count, entries, expected;
    } cases[] = {{0, 325, 0}, {325, 325, 325}, {400, 325, 325}, {-1, 325, 0}, {10, 5, 5}, {3, 325, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " with " << c.entries);
        WriteSites(c.count, c.entries);
        CRoadBlocks::Init();
        EXPECT_EQ(CRoadBlocks::count, c.expected);
        EXPECT_EQ(CRoadBlocks::active, 0);
        // Init marks even the last site as near, whatever the count. A site marked near makes no
        // block until the player has been outside its circle.
        EXPECT_EQ(CRoadBlocks::nearSite[324], 1);
    }
    EXPECT_EQ(CRoadBlocks::sites[2].area, 2);
    EXPECT_EQ(CRoadBlocks::sites[2].index, 2);
    // This entry is filled although the last case counts only 3 sites; the count limits what is
    // used, not what the table holds.
    EXPECT_EQ(CRoadBlocks::sites[70].area, 6);
    EXPECT_EQ(CRoadBlocks::sites[70].index, 70);

    testkit::RemoveTree(m_folders.DataFolder() + "/data");
    OsBundleIndexReset();
    CRoadBlocks::slots[3].used = 1;
    CRoadBlocks::Init();
    EXPECT_EQ(CRoadBlocks::count, 0) << "no file, no sites";
    EXPECT_EQ(CRoadBlocks::slots[3].used, 0);
}

// ---- sites ----

TEST_F(RoadBlockTest, RoadWidthComesFromTheWiderOfTheSiteNodesTwoLinks)
{
    // Lanes towards and away from node A on each of the two links.
    const struct {
        uint8_t toA1, fromA1, toA2, fromA2;
        // The widths fit 5 units for each lane of the wider link plus 5 more: 2 lanes give 15 and
        // 4 give 25. In the third case the links have 2 and 3 lanes and the 3 decide, so the road
        // is 3 * 5 + 5 = 20 units wide.
        float width;
    } cases[] = {{1, 1, 1, 1, 15.0f}, {2, 2, 2, 2, 25.0f}, {1, 1, 2, 1, 20.0f}, {0, 1, 1, 0, 10.0f}};
    float y = 0.0f;
    std::vector<int32_t> mids;
    for (const auto& c : cases) {
        const int32_t a = w.AddCarNode(-40, y, 0), m = w.AddCarNode(0, y, 0), b = w.AddCarNode(40, y, 0);
        Road(a, m, c.toA1, c.fromA1);
        Road(m, b, c.toA2, c.fromA2);
        mids.push_back(m);
        y += 100.0f;
    }
    const int32_t lone = w.AddCarNode(0, 400, 0), end = w.AddCarNode(40, 400, 0);
    Road(lone, end);
    Load();
    for (size_t i = 0; i < mids.size(); ++i) {
        SCOPED_TRACE(i);
        float width = 0.0f;
        CVec3 across;
        ASSERT_TRUE(CRoadBlocks::GetBlockGeometry(A(mids[i]), &width, &across));
        EXPECT_EQ(width, cases[i].width);
        EXPECT_NEAR(std::fabs(across.y), 1.0f, 1e-5f) << "across a road along x";
        EXPECT_NEAR(across.x, 0.0f, 1e-5f);
    }
    float width = 0.0f;
    CVec3 across;
    EXPECT_FALSE(CRoadBlocks::GetBlockGeometry(A(lone), &width, &across)) << "one link only";
    EXPECT_FALSE(CRoadBlocks::GetBlockGeometry(CNodeAddress{}, &width, &across));
}

TEST_F(RoadBlockTest, ABlockAppearsOnEnteringASitesCircleButNotAtSitesAlreadyNearWhenTheChaseStarts)
{
    const int32_t a = w.AddCarNode(-40, 0, 0), m = w.AddCarNode(0, 0, 0), b = w.AddCarNode(40, 0, 0);
    w.Node(m).width = 0;
    Road(a, m);
    Road(m, b);
    const int32_t endNode = w.AddCarNode(-200, 300, 0), endNext = w.AddCarNode(-160, 300, 0);
    w.Node(endNode).width = 0;
    Road(endNode, endNext);
    Load();
    CRoadBlocks::sites[0] = A(m);
    CRoadBlocks::sites[1] = A(endNode);
    CRoadBlocks::count = 2;
    // The chance is counted out of 128, so this value makes a block certain on entry.
    wanted.roadBlockChance = 128;

    // Near when the chase starts: nothing until the player has left the circle and come back.
    DrivingPlayerAt(50, 0);
    Update();
    EXPECT_EQ(CRoadBlocks::active, 1);
    EXPECT_TRUE(BlockVehicles().empty());
    DrivingPlayerAt(200, 0);
    Update();
    EXPECT_EQ(CRoadBlocks::nearSite[0], 0);
    // The stop at 200 cleared the near mark, so coming back to 89 counts as an entry into the
    // circle.
    DrivingPlayerAt(89, 0);
    Update();
    const std::vector<CVehicleEntity*> made = BlockVehicles();
    ASSERT_FALSE(made.empty());
    for (CVehicleEntity* v : made) {
        EXPECT_LE(std::fabs(v->GetPosition().y), 7.5f) << "within the 15-unit road";
        EXPECT_NEAR(v->GetPosition().x, 0.0f, 3.0f);
        EXPECT_TRUE(v->HasVehicleFlag(VehicleFlag::roadBlockCrewPending));
    }
    // Staying inside draws nothing new; a site of one link never gets a block.
    Update();
    EXPECT_EQ(BlockVehicles().size(), made.size());
    // The player is now 50 units from the one-link site and far outside the first circle. Such a
    // site has no block geometry, so the entry makes nothing.
    DrivingPlayerAt(-200, 250);
    Update();
    EXPECT_EQ(BlockVehicles().size(), made.size());

    // Not driving, or no chance: the generation stops.
    wanted.roadBlockChance = 0;
    Update();
    EXPECT_EQ(CRoadBlocks::active, 0);
}

TEST_F(RoadBlockTest, ChanceDecidesOnEachEntryIntoTheCircle)
{
    const int32_t a = w.AddCarNode(-40, 0, 0), m = w.AddCarNode(0, 0, 0), b = w.AddCarNode(40, 0, 0);
    w.Node(m).width = 0;
    Road(a, m);
    Road(m, b);
    Load();
    CRoadBlocks::sites[0] = A(m);
    CRoadBlocks::count = 1;
    wanted.roadBlockChance = 30;
    DrivingPlayerAt(200, 0);
    Update();
    int32_t blocks = 0;
    // Each seed stands for one entry: in, count, clear away, out. Without the step out to 200 the
    // site would stay near, and later passes would not be entries.
    for (uint32_t seed = 1; seed <= 128; ++seed) {
        GameRandomSeed(seed);
        DrivingPlayerAt(60, 0);
        Update();
        blocks += !BlockVehicles().empty();
        RemoveBlockVehicles();
        DrivingPlayerAt(200, 0);
        Update();
    }
    // 30 in 128.
    EXPECT_GT(blocks, 15);
    // The mean is 30 blocks, and the limits of 15 and 50 leave room for the scatter of the draws.
    EXPECT_LT(blocks, 50);
}

TEST_F(RoadBlockTest, AMedianSiteGetsOneBlockOnEachCarriageway)
{
    const int32_t a = w.AddCarNode(-40, 0, 0), m = w.AddCarNode(0, 0, 0), b = w.AddCarNode(40, 0, 0);
    w.Node(m).width = 40;
    Road(a, m);
    Road(m, b);
    Load();
    CRoadBlocks::sites[0] = A(m);
    CRoadBlocks::count = 1;
    wanted.roadBlockChance = 128;
    DrivingPlayerAt(200, 0);
    Update();
    DrivingPlayerAt(60, 0);
    Update();
    const std::vector<CVehicleEntity*> made = BlockVehicles();
    ASSERT_GE(made.size(), 2u);
    // The sign of y tells the carriageways apart; a block on one side only would leave one of
    // these at 0.
    int32_t above = 0, below = 0;
    for (CVehicleEntity* v : made) {
        const float y = v->GetPosition().y;
        // Each block runs from 2.5 to 10 units from the node (width byte 40 is 2.5 units, half the road 7.5).
        EXPECT_GE(std::fabs(y), 2.5f);
        EXPECT_LE(std::fabs(y), 10.0f);
        (y > 0 ? above : below) += 1;
    }
    EXPECT_GT(above, 0);
    EXPECT_GT(below, 0);
}

TEST_F(RoadBlockTest, APartnerSiteNearbyMakesOneLongBlockAndGetsNoneOfItsOwn)
{
    const int32_t a = w.AddCarNode(-40, 0, 0), s1 = w.AddCarNode(0, 0, 0), s2 = w.AddCarNode(20, 0, 0),
                  b = w.AddCarNode(60, 0, 0);
    w.Node(s1).width = 0;
    w.Node(s2).width = 0;
    Road(a, s1);
    Road(s1, s2);
    Road(s2, b);
    Load();
    CRoadBlocks::sites[0] = A(s1);
    CRoadBlocks::sites[1] = A(s2);
    CRoadBlocks::count = 2;
    wanted.roadBlockChance = 128;
    AddModel(kArmy, 0, 5.0f);
    wanted.level = 6;   // the army's vehicles all stand across the line: 35 units hold five
    DrivingPlayerAt(-300, 0);
    Update();
    DrivingPlayerAt(-60, 0);
    Update();
    const std::vector<CVehicleEntity*> made = BlockVehicles();
    EXPECT_EQ(made.size(), 5u);
    for (CVehicleEntity* v : made) {
        EXPECT_NEAR(v->GetPosition().y, 0.0f, 1e-3f) << "along the road, from beyond one site to beyond the other";
        // The line runs half a road width past both sites: 20 units between them plus 7.5 at each
        // end makes 35, from -7.5 to 27.5.
        EXPECT_GT(v->GetPosition().x, -7.5f);
        EXPECT_LT(v->GetPosition().x, 27.5f);
    }
    // The second site is 80 units from the player, so its circle was entered in the same pass. The
    // near mark keeps it from making another block across the first one.
    EXPECT_EQ(CRoadBlocks::nearSite[1], 1);
}

TEST_F(RoadBlockTest, AScriptedSlotIsMadeOnEachReturnWithinNinetyUnits)
{
    CPlayerRecord::ms_players[0].ped = nullptr;
    // The player is on foot here: scripted slots, unlike sites, do not need a driving player.
    CPedEntity* walker = new TestPed;
    walker->pedType = 0;
    CPlayerRecord::ms_players[0].ped = walker;
    walker->SetPosition(CVec3(0, 200, 0));
    AddModel(kArmy, 0, 5.0f);
    wanted.level = 6;
    // The line from y -6 to y 6 is 12 units long, which holds two army vehicles.
    CRoadBlocks::AddSlot(0, -6, 0, 0, 6, 0, 0);
    ASSERT_EQ(CRoadBlocks::slots[0].armed, 1);
    Update();
    EXPECT_TRUE(BlockVehicles().empty());
    walker->SetPosition(CVec3(0, 80, 0));
    Update();
    const size_t first = BlockVehicles().size();
    EXPECT_EQ(first, 2u) << "on foot and whatever the chance";
    Update();
    EXPECT_EQ(BlockVehicles().size(), first);
    RemoveBlockVehicles();
    // 95 lies outside the 90-unit circle, which arms the slot again for the return to 10.
    walker->SetPosition(CVec3(0, 95, 0));
    Update();
    walker->SetPosition(CVec3(0, 10, 0));
    Update();
    EXPECT_EQ(BlockVehicles().size(), first);
    CPlayerRecord::ms_players[0].ped = nullptr;
    delete walker;
}

// ---- placement ----

TEST_F(RoadBlockTest, VehiclesFillTheLineWithEqualGaps)
{
    AddModel(kArmy, 0, 5.0f);   // across size 5.2
    AddBarrierModel();          // barrier size 2.5
    wanted.level = 6;
    // The vehicle counts fit one for each full 6 units of line: 25 gives 4 and 30 gives 5. The
    // barrier counts fit one for each full 2.5 units up to 8, so 12 gives 4, while 25 and 30 both
    // give 8.
    const struct {
        float length;
        int32_t vehicles, barriers;
    } cases[] = {{4.0f, 0, 1}, {6.0f, 1, 2}, {12.0f, 2, 4}, {25.0f, 4, 8}, {30.0f, 5, 8}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        DrivingPlayerAt(c.length / 2, 60);
        CRoadBlocks::CreateRoadBlock(0, 0, 0, 0, c.length, 0, 0);
        std::vector<float> xs;
        for (CVehicleEntity* v : BlockVehicles()) {
            xs.push_back(v->GetPosition().x);
            // In a block of up to three vehicles each gets a crew of two; in a longer one each
            // gets a single member.
            EXPECT_EQ(v->roadBlockCrew, c.vehicles <= 3 ? 2 : 1);
            EXPECT_EQ(v->GetStatus(), VEHICLE_STATUS_ABANDONED);
            EXPECT_NEAR(std::fabs(v->GetFullMatrix().forward.x), 1.0f, 0.4f) << "lying along the line";
        }
        ASSERT_EQ(static_cast<int32_t>(xs.size()), c.vehicles);
        std::sort(xs.begin(), xs.end());
        // The free length is shared equally between the vehicles and at both ends. For 12 units
        // and two vehicles the gap is (12 - 10.4) / 3 = 0.533, so the centres lie at 3.133 and
        // 8.867.
        const float gap = (c.length - 5.2f * c.vehicles) / (c.vehicles + 1);
        for (int32_t k = 0; k < c.vehicles; ++k)
            EXPECT_NEAR(xs[k], gap + 2.6f + k * (5.2f + gap), 1e-3f) << k;

        const std::vector<CObjectEntity*> barriers = Barriers();
        EXPECT_EQ(static_cast<int32_t>(barriers.size()), c.barriers);
        for (CObjectEntity* o : barriers) {
            EXPECT_GE(o->GetPosition().y, 5.0f) << "5 units towards the player";
            EXPECT_LE(o->GetPosition().y, 5.8f);
            EXPECT_NEAR(o->GetPosition().z, 0.5f, 1e-3f) << "on the ground";
            EXPECT_EQ(o->ownerKind, 3);
            EXPECT_EQ(o->savedWord, CFrameClock::gameTimeMs + 600000u);
        }
        RemoveBlockVehicles();
        for (CObjectEntity* o : barriers) {
            CWorldGrid::RemoveEntity(o);
            delete o;
        }
    }
}

TEST_F(RoadBlockTest, ClearPlaceRemovesOnlyWhatMayGo)
{
    // Puts a car at the origin, inside the box that the calls below clear, with the two properties
    // that decide its fate: its source and the crew-pending flag.
    auto car = [&](uint8_t source, bool pending) {
        CCarEntity* v = MovingVehicle(kCar, source, 0, 0, 0, 1, 0, 0.0f);
        v->SetVehicleFlag(VehicleFlag::roadBlockCrewPending, pending);
        CWorldGrid::AddEntity(v);
        return v;
    };
    // Asks the pool by address alone, because the vehicle may already be deleted and must not be
    // read.
    auto alive = [](const CVehicleEntity* v) {
        const int32_t i = CEntityPools::ms_vehiclePool->IndexOf(v);
        return i >= 0 && CEntityPools::ms_vehiclePool->IsInUse(i);
    };
    EXPECT_TRUE(CRoadBlocks::ClearPlace(-3, -3, -1, 3, 3, 2)) << "nothing there";

    CCarEntity* traffic = car(1, false);
    EXPECT_TRUE(CRoadBlocks::ClearPlace(-3, -3, -1, 3, 3, 2));
    EXPECT_FALSE(alive(traffic));

    CCarEntity* pending = car(1, true);
    EXPECT_TRUE(CRoadBlocks::ClearPlace(3, 3, 2, -3, -3, -1)) << "corners in any order";
    EXPECT_TRUE(alive(pending)) << "a road-block vehicle waiting for its crew stays";
    CWorldGrid::RemoveEntity(pending);
    delete pending;

    // A vehicle of source 2 may not be deleted, so the place stays occupied and the call returns
    // false.
    CCarEntity* scripted = car(2, false);
    EXPECT_FALSE(CRoadBlocks::ClearPlace(-3, -3, -1, 3, 3, 2));
    EXPECT_TRUE(alive(scripted));

    // The vehicle planned over the one that must stay is left out.
    AddModel(kArmy, 0, 5.0f);
    wanted.level = 6;
    DrivingPlayerAt(6, 60);
    // 3.13 is the centre of the first of two vehicles on a 12-unit line, so only that one is left
    // out and the second is still made.
    scripted->SetPosition(CVec3(3.13f, 0, 0));
    CWorldGrid::RemoveEntity(scripted);
    CWorldGrid::AddEntity(scripted);
    CRoadBlocks::CreateRoadBlock(0, 0, 0, 0, 12, 0, 0);
    int32_t made = 0;
    for (CVehicleEntity* v : BlockVehicles())
        made += v != scripted;
    EXPECT_EQ(made, 1);
}

TEST_F(RoadBlockTest, AFullVehiclePoolLeavesTheVehiclesOutButKeepsTheBarriers)
{
    AddModel(kArmy, 0, 5.0f);
    AddBarrierModel();
    wanted.level = 6;
    DrivingPlayerAt(6, 60);
    std::vector<CCarEntity*> fillers;
    // The pointer from new is null once the vehicle pool is full, and that is what ends this loop.
    while (CCarEntity* v = new CCarEntity(kCar, 1, true))
        fillers.push_back(v);
    CRoadBlocks::CreateRoadBlock(0, 0, 0, 0, 12, 0, 0);
    EXPECT_EQ(Barriers().size(), 4u);
    for (CCarEntity* v : fillers)
        delete v;
}

// A scripted block: ordinary cars across the line, three in four wrecked and burning, some left as burnt-out
// objects; no barriers.
TEST_F(RoadBlockTest, AScriptedBlockIsOrdinaryCarsAcrossTheLineMostlyWreckedAndBurning)
{
    AddBarrierModel();
    constexpr int32_t kBurntModel = 1901;
    CAtomicModelDef burntDef;
    burntDef.SetCollision(m_barrierShape.get(), false);
    CModelDefStore::ms_models[kBurntModel] = &burntDef;
    CRoadBlocks::burntCarModel = kBurntModel;
    // The scripted block's car chooser weighs models by their frequency and passes over models held in the
    // streamer's lists.
    traffic::VehicleDefOf(kCar)->frequency = 10;
    CResourceRecord& carRecord = const_cast<CResourceRecord&>(CResourceStreamer::GetRecord(kCar));
    // The links are set to -1 so that the model does not count as held in the streamer's lists and
    // can be chosen. The record is global, so the old links are put back at the end.
    const auto savedLinks = std::make_pair(carRecord.next, carRecord.prev);
    carRecord.next = carRecord.prev = -1;
    DrivingPlayerAt(15, 60);
    int32_t cars = 0, wrecked = 0, burnt = 0;
    for (uint32_t seed = 1; seed <= 10; ++seed) {
        SCOPED_TRACE(seed);
        GameRandomSeed(seed);
        CFireRegistry::Init();
        CRoadBlocks::CreateRoadBlock(1, 0, 0, 0, 30, 0, 0);
        int32_t burning = 0;
        for (CVehicleEntity* v : BlockVehicles()) {
            ++cars;
            EXPECT_EQ(v->m_modelIndex, kCar);
            EXPECT_GT(std::fabs(v->GetFullMatrix().forward.x), 0.7f) << "across the road: along the line";
            if (v->GetStatus() == VEHICLE_STATUS_WRECKED) {
                ++wrecked;
                // The fires refuse a car whose engine is past burning (engine damage above 224).
                const auto* car = dynamic_cast<const CCarEntity*>(v);
                // A wreck that is not a car entity has no engine damage to ask for and is expected
                // to burn.
                const bool mayBurn = !car || car->damageState.EngineDamage() <= 224;
                if (mayBurn)
                    ++burning;
                EXPECT_EQ(v->fire != nullptr, mayBurn);
                EXPECT_GT(v->wreckTime, CFrameClock::gameTimeMs + 900000u) << "kept long after the block";
            }
        }
        std::vector<CObjectEntity*> objects;
        for (int32_t i = 0; i < CEntityPools::ms_objectPool->m_count; ++i)
            if (CEntityPools::ms_objectPool->IsInUse(i))
                objects.push_back(static_cast<CObjectEntity*>(CEntityPools::ms_objectPool->Slot(i)));
        for (CObjectEntity* o : objects) {
            EXPECT_EQ(o->m_modelIndex, kBurntModel) << "no barriers";
            EXPECT_EQ(o->ownerKind, 3);
            EXPECT_EQ(o->savedWord, CFrameClock::gameTimeMs + 600000u);
            ++burnt;
            // A burnt-out object has a fire of its own, so it adds to the number expected from the
            // registry.
            ++burning;
        }
        EXPECT_EQ(CFireRegistry::CountActiveFires(), burning) << "every wreck that may burn burns";
        for (const CFireInstance& f : CFireRegistry::fires) {
            if (f.IsActive()) {
                EXPECT_EQ(f.visibleDistance, 92);
                EXPECT_FLOAT_EQ(f.strength, 2.8f) << "a large fire";
            }
        }
        // The fires go out before the vehicles and objects they burn on are deleted.
        CFireRegistry::ExtinguishAll();
        RemoveBlockVehicles();
        for (CObjectEntity* o : objects) {
            CWorldGrid::RemoveEntity(o);
            delete o;
        }
    }
    EXPECT_GT(cars, 10);
    EXPECT_GT(wrecked * 2, cars) << "most cars are wrecked";
    EXPECT_LT(wrecked, cars) << "some are only damaged";
    EXPECT_GT(burnt, 0);
    CFireRegistry::Init();
    // Frequency, streamer links, burnt-car model and model table are global. The table entry also
    // points at the local burntDef, so it must be emptied before the test returns.
    traffic::VehicleDefOf(kCar)->frequency = 0;
    std::tie(carRecord.next, carRecord.prev) = savedLinks;
    CRoadBlocks::burntCarModel = -1;
    CModelDefStore::ms_models[kBurntModel] = nullptr;
}

// ---- crews ----

TEST_F(RoadBlockTest, CrewsStandAtTheLayoutsOffsetsScaledByTheVehicleSize)
{
    AddModel(kSwat, 0, 5.0f);
    DrivingPlayerAt(10, 60);
    MovingVehicle(kPoliceCar, 1, 0, 0, -50, 1, 0, 0.0f);   // the model's radius is settled by its first vehicle
    const float policeRadius = CModelDefStore::Get(kPoliceCar)->colShape->sphere.radius;
    // The layout offsets grow with the sphere's radius. At twice the police car's radius a
    // sideways distance of 1.5 becomes 3.0, as the rows for side 2 show.
    m_models.back().shape->sphere.Set(CVec3(0, 0, 0), 2.0f * policeRadius);   // twice the town police car's size
    const struct {
        int32_t model, side, crew;
        // For the police car, sides 0 and 1 are mirror images in x. With a crew of one the second
        // pair is unused.
        float x0, y0, x1, y1;
    } cases[] = {
        {kPoliceCar, 0, 2, -1.5f, 1.9f, -1.5f, -2.6f},
        {kPoliceCar, 1, 2, 1.5f, 1.9f, 1.5f, -2.6f},
        {kPoliceCar, 2, 1, -1.5f, 0.0f, 0, 0},
        {kSwat, 0, 2, 0.0f, 6.4f, 3.0f, -3.6f},
        {kSwat, 2, 2, -3.0f, 0.0f, 3.0f, 0.0f},
    };
    float at = 0.0f;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.model << " side " << c.side);
        // Crews of earlier rows are still in the pool; 30 units between rows keeps them out of the
        // 8-unit search below.
        at += 30.0f;
        // Facing +x: its right is -y.
        CCarEntity* v = MovingVehicle(c.model, 1, 0, at, 20, 1, 0, 0.0f);
        v->SetPosition(CVec3(at, 20, 1));
        v->roadBlockCrew = static_cast<uint8_t>(c.crew);
        const int32_t before = CEntityPools::ms_pedPool->CountInUse();
        ASSERT_TRUE(CRoadBlocks::CreateCrew(v, c.side, 6));
        ASSERT_EQ(CEntityPools::ms_pedPool->CountInUse(), before + c.crew);
        std::vector<CPedEntity*> crew;
        for (int32_t i = 0; i < CEntityPools::ms_pedPool->m_count; ++i)
            if (CEntityPools::ms_pedPool->IsInUse(i)) {
                auto* p = static_cast<CPedEntity*>(CEntityPools::ms_pedPool->Slot(i));
                if (std::fabs(p->GetPosition().x - at) < 8.0f && p != m_player)
                    crew.push_back(p);
            }
        ASSERT_EQ(static_cast<int32_t>(crew.size()), c.crew);
        const float offsets[2][2] = {{c.x0, c.y0}, {c.x1, c.y1}};
        for (int32_t k = 0; k < c.crew; ++k) {
            // Vehicle space (x right, y forward) to the world: forward is +x, right is -y.
            const CVec3 expected(at + offsets[k][1], 20 - offsets[k][0], 1.0f);
            // In the first row, at x 30, the offset (-1.5, 1.9) becomes (31.9, 21.5, 1). Members
            // may be found in either order, so each expected place is compared with the whole
            // crew.
            bool placed = false;
            for (CPedEntity* p : crew)
                placed |= (p->GetPosition() - expected).Length() < 1e-3f;
            EXPECT_TRUE(placed) << "member " << k;
        }
        for (CPedEntity* p : crew) {
            EXPECT_TRUE(p->HasPedFlag(21));
            EXPECT_TRUE(p->HasPedFlag(24));
            // Flag 25 is expected on each crew but one: it is missing for the second vehicle type
            // on side 2.
            EXPECT_EQ(p->HasPedFlag(25), !(c.model == kSwat && c.side == 2));
            EXPECT_TRUE(p->HasPedFlag(38));
            EXPECT_NE(p->mind->eventQueue.FindByType(32), nullptr) << "ordered to attack the player";
            EXPECT_EQ(p->removalHoldTime, static_cast<int32_t>(CFrameClock::gameTimeMs + 10000));
            EXPECT_EQ(p->secondVehicleLink, v);
        }
        // The crew's link to its vehicle is tracked: it reads null once the vehicle is gone.
        CWorldGrid::RemoveEntity(v);
        delete v;
        for (CPedEntity* p : crew)
            EXPECT_EQ(p->secondVehicleLink, nullptr);
    }
    // Street crews need a gang model; without one nobody comes.
    CCarEntity* v = MovingVehicle(kCar, 1, 0, 300, 20, 1, 0, 0.0f);
    v->roadBlockCrew = 2;
    EXPECT_FALSE(CRoadBlocks::CreateCrew(v, 0, 7));
}

} // namespace
