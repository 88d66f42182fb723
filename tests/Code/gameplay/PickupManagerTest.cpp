/*
 * Exercises the pickup manager through its static calls and by reading or setting its slot table
 * directly. A fixture builds pools, models, the clock, the camera and one player; a test then
 * creates pickups, moves the player or the clock by hand, runs Update for enough frames and checks
 * slots, money, objects or saved bytes. A handle holds the slot in its low 16 bits and the slot's
 * generation above them, which is why tests index the table with handle & 0xFFFF. Game time stands
 * still unless a test advances it, so expiry limits can be checked to the millisecond.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

#include "Code/Core/EntityPools.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/PositionedObject.h"
#include "Code/Core/TrackedRef.h"
#include "Code/Core/WorldGrid.h"
#include "Code/camera/GameCamera.h"
#include "Code/gameplay/PickupManager.h"
#include "Code/objects/ExplosionManager.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/ModelDefStore.h"

#include "testkit/ExplosionLog.h"

namespace {

constexpr int32_t kPickupTestModel = 1240;
constexpr int32_t kPickupArmourModel = 1242;

// The managers, player records and clock are static, so whatever one test leaves behind would
// reach the next; SetUp and TearDown therefore both reset them.
class PickupManagerTest : public ::testing::Test {
protected:
    CPedEntity* player = nullptr;

    void SetUp() override
    {
        // Pools, the matrix links and the tracked references come first because the ped and the
        // pickup objects created later depend on them. The test models are registered before any
        // pickup asks for one.
        CEntityPools::Create();
        CMatrixLinkPool::Init();
        CTrackedRefStore::Init();
        for (CPlayerRecord& r : CPlayerRecord::ms_players)
            r.Clear();
        CModelDefStore::AddAtomic(kPickupTestModel);
        CModelDefStore::AddAtomic(kPickupArmourModel);
        // Armour is recognised by its model number, not by its kind, so MoneyExpiryAndFullArmour
        // depends on this assignment.
        CPickupManager::ms_models.bodyarmour = kPickupArmourModel;
        CGameCamera::cameraMatrix.position = CVec3(0, 0, 0);
        // The expected timers are worked out from this start value: a 20000 ms life ends at 70000,
        // for example.
        CFrameClock::gameTimeMs = 50000;
        CFrameClock::frameCounter = 0;
        CPickupManager::Init();
        player = new CPedEntity(0);
        player->playerData = &CPlayerRecord::ms_players[0].playerData;
        CPlayerRecord::ms_players[0].ped = player;
        // Far from (1, 1, 0), where Make puts its pickups, so nothing is collected until a test
        // moves the player there.
        PlaceAt(CVec3(50, 50, 0));
    }
    void TearDown() override
    {
        // Runs while models and pools still exist, since pickups may still hold objects; the pools
        // themselves go last.
        CPickupManager::Shutdown();
        CPickupManager::ms_models = {};
        // The data belongs to the static player record, not to the ped, so the link is cut before
        // the ped is deleted.
        player->playerData = nullptr;
        delete player;
        for (CPlayerRecord& r : CPlayerRecord::ms_players)
            r.Clear();
        CModelDefStore::Clear();
        CFrameClock::gameTimeMs = 0;
        CFrameClock::frameCounter = 0;
        CMatrixLinkPool::Shutdown();
        CEntityPools::Destroy();
    }
    void PlaceAt(const CVec3& at) { player->SetPosition(at); }
    // Six frames: every slot is visited by the collection slice once.
    void RunSixFrames()
    {
        for (int32_t i = 0; i < 6; ++i) {
            CPickupManager::Update();
            // The counter selects the slice that Update works on. Without this step the same slots
            // would be visited six times and the others not at all.
            ++CFrameClock::frameCounter;
        }
    }
    // Places the pickup at (1, 1, 0), which is within 100 units of the fixture's camera, so its
    // object exists at once. A test that needs it absent moves the camera first.
    static int32_t Make(uint8_t kind, uint32_t amount = 0, int32_t model = kPickupTestModel, uint8_t noAmmo = 0)
    {
        return CPickupManager::CreatePickup(model, kind, amount, 0, noAmmo, nullptr, 1.0f, 1.0f, 0.0f);
    }
};

TEST_F(PickupManagerTest, SlotChoiceReuseAndHandles)
{
    // Kinds 11 and 13 and the no-ammunition flag take the highest free slot, others the lowest.
    EXPECT_EQ(CPickupManager::ResolveHandle(Make(3)), 0);
    EXPECT_EQ(CPickupManager::ResolveHandle(Make(11)), 619);
    EXPECT_EQ(CPickupManager::ResolveHandle(Make(13)), 618);
    EXPECT_EQ(CPickupManager::ResolveHandle(Make(3, 0, kPickupTestModel, 1)), 617);
    EXPECT_EQ(CPickupManager::ms_pickups[619].kind, 11);

    // Once the slot is given out again, the old handle resolves to -1; the new one carries the next generation.
    const int32_t first = Make(3);
    ASSERT_EQ(CPickupManager::ResolveHandle(first), 1);
    // Removal alone does not change the generation; the next creation in the slot does. Until then
    // the old handle still resolves, to a slot whose kind is 0.
    CPickupManager::RemovePickup(first);
    const int32_t second = Make(3);
    EXPECT_EQ(CPickupManager::ResolveHandle(first), -1);
    EXPECT_EQ(second & 0xFFFF, 1);
    EXPECT_EQ((second >> 16) - (first >> 16), 1);
    EXPECT_EQ(CPickupManager::ResolveHandle(-1), -1);
    CPickupManager::RemovePickup(first);   // stale: ignored
    EXPECT_EQ(CPickupManager::ResolveHandle(second), 1);

    // Generations wrap from 65534 back to 1.
    CPickupManager::ms_pickups[5].generation = 65534;
    // Slots 0 and 1 are in use already, so filling 2 to 4 makes slot 5 the lowest free one and the
    // next creation must step its generation.
    CPickupManager::ms_pickups[2].kind = CPickupManager::ms_pickups[3].kind = CPickupManager::ms_pickups[4].kind = 3;
    const int32_t wrapped = Make(3);
    EXPECT_EQ(wrapped, 5 | (1 << 16));
    EXPECT_EQ(CPickupManager::ms_pickups[5].generation, 1);

    // A full table takes the lowest dropped money, then the lowest expiring pickup, else fails.
    for (CPickup& p : CPickupManager::ms_pickups)
        p.kind = 3;
    // Kind 8 is given up before kind 5, and the lower slot first: 200, 300, then 40. Each new
    // pickup is of kind 19, which is not given up in turn, so the fourth request finds nothing and
    // returns -1.
    CPickupManager::ms_pickups[40].kind = 5;
    CPickupManager::ms_pickups[300].kind = 8;
    CPickupManager::ms_pickups[200].kind = 8;
    EXPECT_EQ(CPickupManager::ResolveHandle(Make(19)), 200);
    EXPECT_EQ(CPickupManager::ResolveHandle(Make(19)), 300);
    EXPECT_EQ(CPickupManager::ResolveHandle(Make(19)), 40);
    EXPECT_EQ(Make(19), -1);
}

TEST_F(PickupManagerTest, CreationSetsTimerTextKindAndPosition)
{
    // The kind asked for and the kind stored can differ: 10 is stored as 9 and 12 as 11, both with
    // a 1500 ms timer.
    struct Row {
        uint8_t kind, storedKind;
        uint32_t timer;
        const char* key;
        int32_t textKind;
    };
    // Timers are 50000 plus the kind's own delay, so kind 5 gives 50000 + 120000 = 170000.
    // "prop_3x" counts as "PROP_3": case and the extra character make no difference. An unlisted
    // key or a null one gives text kind 0.
    const Row rows[] = {
        {2, 2, 50000, "prop_3x", 1}, {4, 4, 70000, "PROP_4", 2}, {5, 5, 170000, "PROP_3", 1},
        {8, 8, 80000, "PROP_5", 0},  {10, 9, 51500, nullptr, 0},  {12, 11, 51500, nullptr, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.kind);
        const int32_t slot = CPickupManager::ResolveHandle(
            CPickupManager::CreatePickup(kPickupTestModel, r.kind, 7, 3, 0, r.key, -2.3f, 10.06f, 1.0f));
        ASSERT_GE(slot, 0);
        const CPickup& p = CPickupManager::ms_pickups[slot];
        EXPECT_EQ(p.kind, r.storedKind);
        EXPECT_EQ(p.timer, r.timer);
        EXPECT_EQ(p.TextKind(), r.textKind);
        // Positions are kept in eighths of a unit as whole numbers: -2.3 * 8 = -18.4 becomes -18,
        // and 10.06 * 8 = 80.48 becomes 80.
        EXPECT_EQ(p.position[0], -18);
        EXPECT_EQ(p.position[1], 80);
        EXPECT_EQ(p.position[2], 8);
        // Within 100 units of the camera: near, with its object.
        EXPECT_TRUE(p.flags & CPickup::kNear);
        EXPECT_NE(p.object, nullptr);
    }
    // Far from the camera: no object until the presence slice finds it near.
    CGameCamera::cameraMatrix.position = CVec3(500, 0, 0);
    const int32_t slot = CPickupManager::ResolveHandle(Make(3));
    EXPECT_EQ(CPickupManager::ms_pickups[slot].object, nullptr);
    CGameCamera::cameraMatrix.position = CVec3(0, 0, 0);
    // The presence check also goes through the table in slices, and 32 frames are enough for it to
    // reach this slot. Six would only be known to cover collection.
    for (int32_t i = 0; i < 32; ++i) {
        CPickupManager::Update();
        ++CFrameClock::frameCounter;
    }
    EXPECT_NE(CPickupManager::ms_pickups[slot].object, nullptr);
    CGameCamera::cameraMatrix.position = CVec3(500, 0, 0);
    for (int32_t i = 0; i < 32; ++i) {
        CPickupManager::Update();
        ++CFrameClock::frameCounter;
    }
    EXPECT_EQ(CPickupManager::ms_pickups[slot].object, nullptr);
    EXPECT_FALSE(CPickupManager::ms_pickups[slot].flags & CPickup::kNear);

    // The pickup's object deleted elsewhere leaves the pickup without one, not with a dangling pointer.
    CGameCamera::cameraMatrix.position = CVec3(0, 0, 0);
    CPickup& near = CPickupManager::ms_pickups[CPickupManager::ResolveHandle(Make(3))];
    CObjectEntity* object = near.object;
    ASSERT_NE(object, nullptr);
    // The object is taken out of the world grid before it is deleted, so the grid keeps no pointer
    // to freed memory.
    CWorldGrid::RemoveEntity(object);
    delete object;
    EXPECT_EQ(near.object, nullptr);
}

// A "pick" line may carry any number: a position beyond the 16-bit eighths or not a number is held to the range.
TEST_F(PickupManagerTest, PositionsOutsideTheRecordAreHeld)
{
    CGameCamera::cameraMatrix.position = CVec3(500, 0, 0);
    const int32_t h = CPickupManager::CreatePickup(kPickupTestModel, 3, 0, 0, 0, nullptr, 1.0e9f,
                                                   std::numeric_limits<float>::quiet_NaN(), -1.0e9f);
    CGameCamera::cameraMatrix.position = CVec3(0, 0, 0);
    const int32_t slot = CPickupManager::ResolveHandle(h);
    ASSERT_GE(slot, 0);
    const CPickup& p = CPickupManager::ms_pickups[slot];
    // The limits correspond to 4095.875 and -4096 units. Not-a-number fails every ordered
    // comparison, so it needs a defined result; here it ends at the lower limit.
    EXPECT_EQ(p.position[0], 32767);
    EXPECT_EQ(p.position[1], -32768);
    EXPECT_EQ(p.position[2], -32768);
}

TEST_F(PickupManagerTest, CollectionRingAnswersOncePerCollectionForTheLastTwenty)
{
    std::vector<int32_t> handles;
    for (int32_t i = 0; i < 21; ++i)
        handles.push_back(Make(3));
    // Collect them one at a time by standing on each.
    for (int32_t h : handles) {
        PlaceAt(CVec3(1, 1, 0));
        RunSixFrames();
        // Accepts either outcome of a collection: a handle that no longer resolves, or one that
        // still does but whose slot has kind 0.
        EXPECT_EQ(CPickupManager::ResolveHandle(h) >= 0 ? CPickupManager::ms_pickups[h & 0xFFFF].kind : 0, 0);
    }
    // All were one collection pass (all lie on one spot); the ring keeps the last 20.
    EXPECT_FALSE(CPickupManager::WasCollected(handles[0]));
    // The 21st entry went back to place 0 and replaced handles[0], which leaves the index at 21 -
    // 20 = 1. A successful query uses its entry up, so asking again gives false, but it does not
    // move the index.
    EXPECT_TRUE(CPickupManager::WasCollected(handles[20]));
    EXPECT_FALSE(CPickupManager::WasCollected(handles[20]));
    EXPECT_TRUE(CPickupManager::WasCollected(handles[1]));
    EXPECT_EQ(CPickupManager::ms_collectedIndex, 1);
}

TEST_F(PickupManagerTest, RegenerationReturnsAfterTimeAndDistance)
{
    struct Row {
        uint8_t kind;
        uint32_t wait;
        float away;   // ground distance at which it comes back
        float tooClose;
    };
    // Kind 1 is marked collected by hand: touching it does nothing.
    const Row rows[] = {{2, 30000, 10.5f, 9.5f}, {15, 360000, 10.5f, 9.5f}, {1, 0, 1.6f, 1.5f}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.kind);
        const int32_t h = Make(r.kind);
        CPickup& p = CPickupManager::ms_pickups[CPickupManager::ResolveHandle(h)];
        PlaceAt(CVec3(1, 1, 0));
        RunSixFrames();
        if (r.kind == 1) {
            EXPECT_FALSE(p.flags & CPickup::kCollected);
            EXPECT_NE(p.object, nullptr);
            p.flags |= CPickup::kCollected;
        } else {
            EXPECT_EQ(p.object, nullptr);
        }
        ASSERT_TRUE(p.flags & CPickup::kCollected);
        // The timer holds the moment of return, not a duration. Kind 1 has no wait, and its timer
        // is still the creation time, which equals the unchanged clock.
        EXPECT_EQ(p.timer, CFrameClock::gameTimeMs + r.wait);
        EXPECT_EQ(p.kind, r.kind);
        // One millisecond past the timer, so from here only the distance can hold the pickup back.
        // Kind 2 stays away at 9.5 units and returns at 10.5.
        CFrameClock::gameTimeMs += r.wait + 1;
        PlaceAt(CVec3(1 + r.tooClose, 1, 0));
        RunSixFrames();
        EXPECT_TRUE(p.flags & CPickup::kCollected);
        PlaceAt(CVec3(1 + r.away, 1, 0));
        RunSixFrames();
        EXPECT_FALSE(p.flags & CPickup::kCollected);
        EXPECT_NE(p.object, nullptr);
        CPickupManager::RemovePickup(h);
        CFrameClock::gameTimeMs = 50000;
    }
}

TEST_F(PickupManagerTest, MoneyExpiryAndFullArmour)
{
    // Only 5 below the limit, so adding 100 would overflow a signed 32-bit integer if the sum were
    // not held.
    CPlayerRecord::ms_players[0].money = INT32_MAX - 5;
    const int32_t money = Make(19, 100);
    PlaceAt(CVec3(1, 1, 0));
    RunSixFrames();
    EXPECT_EQ(CPlayerRecord::ms_players[0].money, INT32_MAX);   // saturates
    EXPECT_EQ(CPickupManager::ResolveHandle(money) >= 0 ? CPickupManager::ms_pickups[money & 0xFFFF].kind : 0, 0);

    // Full armour (within 0.2) leaves the armour lying.
    player->armour = 99.9f;
    const int32_t armour = Make(3, 0, kPickupArmourModel);
    RunSixFrames();
    EXPECT_EQ(CPickupManager::ms_pickups[CPickupManager::ResolveHandle(armour)].kind, 3);
    // Now 0.3 short of 100, which is outside the 0.2 margin, so the same pickup is taken.
    player->armour = 99.7f;
    RunSixFrames();
    EXPECT_EQ(CPickupManager::ms_pickups[armour & 0xFFFF].kind, 0);

    // Dropped weapons and money expire untouched.
    PlaceAt(CVec3(50, 50, 0));
    const int32_t dropped = Make(4);
    // Reaches exactly 70000, the stored timer. Expiry needs the clock to be past it, so the pickup
    // survives this pass and goes at 70001.
    CFrameClock::gameTimeMs += 20000;
    RunSixFrames();
    EXPECT_EQ(CPickupManager::ms_pickups[dropped & 0xFFFF].kind, 4);
    CFrameClock::gameTimeMs += 1;
    RunSixFrames();
    EXPECT_EQ(CPickupManager::ms_pickups[dropped & 0xFFFF].kind, 0);
}

TEST_F(PickupManagerTest, AssetAccruesWhileAwayUpToItsAmount)
{
    // Amount 12 is the ceiling and 1440 the rate; at that rate 1000 ms add 1, so the 9000 ms below
    // give 9.
    const int32_t h = CPickupManager::CreatePickup(kPickupTestModel, 16, 12, 1440, 0, nullptr, 1, 1, 0);
    CPickup& p = CPickupManager::ms_pickups[CPickupManager::ResolveHandle(h)];
    PlaceAt(CVec3(30, 1, 0));
    CFrameClock::gameTimeMs += 9000;
    RunSixFrames();
    EXPECT_FLOAT_EQ(p.accrued, 9.0f);
    // Below 10 it cannot be collected.
    PlaceAt(CVec3(1, 1, 0));
    RunSixFrames();
    EXPECT_FLOAT_EQ(p.accrued, 9.0f);
    EXPECT_EQ(CPlayerRecord::ms_players[0].money, 0);
    // Near, nothing accrues; away again it stops at its amount.
    CFrameClock::gameTimeMs += 5000;
    RunSixFrames();
    EXPECT_FLOAT_EQ(p.accrued, 9.0f);
    PlaceAt(CVec3(30, 1, 0));
    // Would add 50 to the 9 already there, but the total is held at 12.
    CFrameClock::gameTimeMs += 50000;
    RunSixFrames();
    EXPECT_FLOAT_EQ(p.accrued, 12.0f);
    PlaceAt(CVec3(1, 1, 0));
    RunSixFrames();
    EXPECT_EQ(CPlayerRecord::ms_players[0].money, 12);
    EXPECT_FLOAT_EQ(p.accrued, 0.0f);
    // Collecting pays out and empties the asset but leaves it in its slot. It is not entered in
    // the collection ring either, so WasCollected stays false.
    EXPECT_EQ(p.kind, 16);
    EXPECT_FALSE(CPickupManager::WasCollected(h));
}

TEST_F(PickupManagerTest, ArmedMineExplodesAfterTenSecondsUntouched)
{
    // Asked as an armed mine, it waits to arm (kind 9); the arming needs the player's vehicle, so arm it by hand.
    const int32_t h = Make(10);
    CPickup& p = CPickupManager::ms_pickups[CPickupManager::ResolveHandle(h)];
    ASSERT_EQ(p.kind, 9);
    RunSixFrames();
    EXPECT_EQ(p.kind, 9);
    p.kind = 10;
    p.timer = CFrameClock::gameTimeMs + 10000;
    // The fixture does not reset the explosion log, so the test compares against a count taken
    // beforehand. The 8 checked at the end is an explosion kind, not a pickup kind.
    const int32_t before = ExplosionLog::Count();
    CFrameClock::gameTimeMs += 10000;
    RunSixFrames();
    EXPECT_EQ(p.kind, 10);
    CFrameClock::gameTimeMs += 1;
    RunSixFrames();
    EXPECT_EQ(p.kind, 0);
    EXPECT_EQ(p.object, nullptr);
    EXPECT_EQ(ExplosionLog::Count(), before + 1);
    EXPECT_EQ(ExplosionLog::Last().kind, 8);
}

TEST_F(PickupManagerTest, BulkRemovalsAndTimers)
{
    const int32_t weapon = CPickupManager::CreatePickup(kPickupTestModel, 4, 0, 0, 0, nullptr, 3, 0, 0);
    const int32_t far = CPickupManager::CreatePickup(kPickupTestModel, 8, 0, 0, 0, nullptr, 30, 0, 0);
    const int32_t mission = CPickupManager::CreatePickup(kPickupTestModel, 22, 0, 0, 0, nullptr, 3, 0, 0);
    const int32_t asset = CPickupManager::CreatePickup(kPickupTestModel, 16, 0, 0, 0, nullptr, 3, 3, 3);
    // Takes the kind 4 pickup 3 units away. Kind 8 is outside the radius at 30 units, and kind 22
    // is spared although it is inside; RemoveDroppedWeapons then takes that one.
    CPickupManager::RemoveDroppedInRadius(CVec3(0, 0, 0), 5.0f);
    EXPECT_EQ(CPickupManager::ResolveHandle(weapon) >= 0, true);
    EXPECT_EQ(CPickupManager::ms_pickups[weapon & 0xFFFF].kind, 0);
    EXPECT_EQ(CPickupManager::ms_pickups[far & 0xFFFF].kind, 8);
    EXPECT_EQ(CPickupManager::ms_pickups[mission & 0xFFFF].kind, 22);
    CPickupManager::RemoveDroppedWeapons();
    EXPECT_EQ(CPickupManager::ms_pickups[mission & 0xFFFF].kind, 0);
    EXPECT_TRUE(CPickupManager::ms_pickups[mission & 0xFFFF].flags & CPickup::kCollected);

    CPickupManager::AdvanceRegenTimers(80000);
    // Kind 8 was created with 50000 + 30000 = 80000, so the advance brings it exactly to 0. The
    // asset's timer is not a regeneration or expiry time and stays as it was.
    EXPECT_EQ(CPickupManager::ms_pickups[far & 0xFFFF].timer, 0u);
    EXPECT_EQ(CPickupManager::ms_pickups[asset & 0xFFFF].timer, 50000u);

    CPickupManager::RemoveAllObjects();
    EXPECT_EQ(CPickupManager::ms_pickups[asset & 0xFFFF].object, nullptr);
    EXPECT_FALSE(CPickupManager::ms_pickups[asset & 0xFFFF].flags & CPickup::kNear);
    // The asset lies at (3, 3, 3), on the upper edge of all three ranges, so it is removed only
    // because the edges count as inside.
    CPickupManager::RemoveInBox(0, 3, 0, 3, 0, 3);   // bounds inclusive
    EXPECT_EQ(CPickupManager::ms_pickups[asset & 0xFFFF].kind, 0);
    EXPECT_EQ(CPickupManager::ms_pickups[far & 0xFFFF].kind, 8);
}

TEST_F(PickupManagerTest, SaveBlockByteForByte)
{
    const int32_t h = CPickupManager::CreatePickup(kPickupTestModel, 16, 500, 1440, 1, "PROP_4", 1.5f, -2.0f, 3.0f);
    CPickupManager::ms_pickups[h & 0xFFFF].accrued = 2.5f;
    CPickupManager::ms_collected[3] = 0x12345;
    CPickupManager::ms_collectedIndex = 4;
    CPickupManager::ms_helpCount = 7;
    // Filled with 0xEE while the second block starts at zero: a byte that Save left unwritten
    // would differ between them. The size is 620 records of 32 bytes, then 3 bytes and 20 ring
    // entries of 4.
    std::vector<uint8_t> block(CPickupManager::kSaveSize, 0xEE);
    ASSERT_EQ(block.size(), 620u * 32 + 83);
    // Load leaves pickups without objects, so they are dropped here too; otherwise the two saved
    // blocks could not be compared whole.
    CPickupManager::RemoveAllObjects();
    CPickupManager::Save(block.data());
    // The no-ammunition flag put it in the highest slot.
    ASSERT_EQ(h & 0xFFFF, 619);
    const uint8_t* record = block.data() + 619 * 32;
    // Values are little-endian: amount 500 is F4 01, timer 50000 is 50 C3, y = -2.0 * 8 = -16 is
    // F0 FF, rate 1440 is A0 05 and model 1240 is D8 04.
    const uint8_t expected[32] = {0x00, 0x00, 0x20, 0x40,   // 2.5
                                  0, 0, 0, 0, 0xF4, 0x01, 0, 0, 0x50, 0xC3, 0, 0,
                                  12, 0, 0xF0, 0xFF, 24, 0, 0xA0, 0x05, 0xD8, 0x04, 2, 0, 16, 0x22, 0, 0};
    EXPECT_EQ(std::vector<uint8_t>(record, record + 32), std::vector<uint8_t>(expected, expected + 32));
    const uint8_t* tail = block.data() + 620 * 32;
    EXPECT_EQ(tail[0], 4);
    EXPECT_EQ(tail[1], 0);
    EXPECT_EQ(tail[2], 7);
    int32_t entry = 0;
    // The entry starts at an odd offset in the block, so it is copied out instead of being read
    // through an int32_t pointer.
    std::memcpy(&entry, tail + 3 + 3 * 4, 4);
    EXPECT_EQ(entry, 0x12345);

    CPickupManager::Init();
    CPickupManager::Load(block.data());
    std::vector<uint8_t> again(CPickupManager::kSaveSize);
    CPickupManager::Save(again.data());
    EXPECT_EQ(again, block);
    EXPECT_EQ(CPickupManager::ms_pickups[619].object, nullptr);
    // The low half of 0x12345 is 9029, beyond the 620 slots, so the ring must compare whole
    // handles without looking up a slot.
    EXPECT_TRUE(CPickupManager::WasCollected(0x12345));
}

}   // namespace
