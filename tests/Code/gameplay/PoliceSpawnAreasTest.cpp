#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "Code/ai/PedMind.h"
#include "Code/gameplay/PoliceSpawnAreas.h"
#include "Code/peds/PolicePed.h"
#include "Code/tasks/PoliceTasks.h"
#include "Code/tasks/ReachPointTasks.h"
#include "tests/Code/paths/TrafficFixture.h"

namespace {

// Police spawn areas over flat ground at height 0 around the origin, with the player standing (or driving) in the
// rectangle (-10, -10)-(10, 10). The first start point lies east of it, the second north.
class PsaAreasTest : public TrafficFixture {
protected:
    static constexpr float kStart1X = 40.0f, kStart2Y = 40.0f;

    void SetUp() override
    {
        TrafficFixture::SetUp();
        AddGround(0.0f, 0.0f, 0.0f, 150.0f);
        ClearAreas();
        player = new CPedEntity(0);
        player->SetModelIndexOnly(kModel);
        player->SetPosition(CVec3(0.0f, 0.0f, 1.0f));
        CPlayerRecord::ms_players[0].ped = player;
        wanted.level = 1;
    }
    void TearDown() override
    {
        CPlayerRecord::ms_players[0].ped = nullptr;
        player->SetVehicle(nullptr);
        delete player;
        RemoveSpawned();
        ClearAreas();
        TrafficFixture::TearDown();
    }
    static void ClearAreas()
    {
        std::memset(CPoliceSpawnAreas::areas, 0, sizeof CPoliceSpawnAreas::areas);
        CPoliceSpawnAreas::Init();
    }
    // Everyone and everything the areas made: peds first, then the vehicles they sat in.
    void RemoveSpawned()
    {
        for (int32_t i = 0; i < CEntityPools::ms_pedPool->m_count; ++i)
            if (CEntityPools::ms_pedPool->IsInUse(i)) {
                auto* p = static_cast<CPedEntity*>(CEntityPools::ms_pedPool->Slot(i));
                if (p == player)
                    continue;
                if (CVehicleEntity* v = p->vehicle) {
                    if (v->driver == p)
                        v->driver = nullptr;
                    for (CPedEntity*& seat : v->passengers)
                        if (seat == p)
                            seat = nullptr;
                }
                CPedSpawner::DestroyPed(p);
            }
        for (CVehicleEntity* v : Cars()) {
            CWorldGrid::RemoveEntity(v);
            delete v;
        }
    }
    // The police cars in the pool.
    static std::vector<CVehicleEntity*> Cars()
    {
        std::vector<CVehicleEntity*> out;
        for (int32_t i = 0; i < CEntityPools::ms_vehiclePool->m_count; ++i)
            if (CEntityPools::ms_vehiclePool->IsInUse(i)) {
                auto* v = static_cast<CVehicleEntity*>(CEntityPools::ms_vehiclePool->Slot(i));
                if (v->m_modelIndex == kPoliceCar)
                    out.push_back(v);
            }
        return out;
    }
    // The officers on foot.
    std::vector<CPolicePed*> Officers() const
    {
        std::vector<CPolicePed*> out;
        for (int32_t i = 0; i < CEntityPools::ms_pedPool->m_count; ++i)
            if (CEntityPools::ms_pedPool->IsInUse(i)) {
                auto* p = static_cast<CPedEntity*>(CEntityPools::ms_pedPool->Slot(i));
                if (p != player && p->pedType == 6 && !p->vehicle)
                    out.push_back(static_cast<CPolicePed*>(p));
            }
        return out;
    }
    static CPoliceSpawnArea& Area(uint8_t type, float start1X = kStart1X, float start2Y = kStart2Y)
    {
        CPoliceSpawnAreas::AddArea(type, 10.0f, 10.0f, -10.0f, -10.0f, start1X, 0.0f, 5.0f, 0.0f, 0.0f, start2Y,
                                   0.0f, 5.0f);
        return CPoliceSpawnAreas::areas[CPoliceSpawnAreas::count - 1];
    }
    // The player sits in a car moving with the velocity.
    void Drive(float vx, float vy)
    {
        if (!playerCar) {
            playerCar = MovingVehicle(kCar, 1, 0, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f);
            player->SetVehicle(playerCar);
            player->SetPedFlag(PED_FLAG_IN_VEHICLE, true);
        }
        playerCar->moveSpeed = CVec3(vx, vy, 0.0f);
    }
    void Walk()
    {
        player->SetPedFlag(PED_FLAG_IN_VEHICLE, false);
        player->SetVehicle(nullptr);
        if (playerCar) {
            delete playerCar;
            playerCar = nullptr;
        }
    }

    CPedEntity* player = nullptr;
    CVehicleEntity* playerCar = nullptr;
};

// Each frame looks at the eighth of the areas that the frame counter modulo 8 picks, so after 8 frames every area
// was looked at once.
TEST_F(PsaAreasTest, EachAreaIsLookedAtOncePerEightFrames)
{
    for (int32_t i = 0; i < 16; ++i)
        Area(4, kStart1X + 3.0f * static_cast<float>(i));
    const uint32_t now = CFrameClock::gameTimeMs;
    for (uint32_t frame = 0; frame < 8; ++frame) {
        CFrameClock::frameCounter = frame + 8;
        CPoliceSpawnAreas::Update();
        for (int32_t i = 0; i < 16; ++i)
            EXPECT_EQ(CPoliceSpawnAreas::areas[i].lastSpawnTime, i < 2 * static_cast<int32_t>(frame + 1) ? now : 0u)
                << "frame " << frame << " area " << i;
    }
    EXPECT_EQ(Officers().size(), 16u);
}

// An area fires at most once per 40000 ms; an officer stands at the start, keeps from removal for 10000 ms and runs
// to the target on the ground under the patrol task that carries the run.
TEST_F(PsaAreasTest, OfficerAreaFiresOncePer40000Ms)
{
    CPoliceSpawnArea& area = Area(4);
    const uint32_t start = CFrameClock::gameTimeMs;
    CPoliceSpawnAreas::UpdateArea(area);
    std::vector<CPolicePed*> officers = Officers();
    ASSERT_EQ(officers.size(), 1u);
    CPolicePed* officer = officers[0];
    EXPECT_EQ(area.lastSpawnTime, start);
    EXPECT_FLOAT_EQ(officer->GetPosition().x, kStart1X);
    EXPECT_FLOAT_EQ(officer->GetPosition().z, 0.9f);
    EXPECT_EQ(officer->removalHoldTime, static_cast<int32_t>(start + 10000));
    EXPECT_EQ(officer->spawnAreaOfficer, 1);
    ASSERT_NE(officer->mind, nullptr);
    auto* patrol = dynamic_cast<CTaskComplexPolicePatrolWithTask*>(officer->mind->taskManager.GetPrimary(3));
    ASSERT_NE(patrol, nullptr);
    auto* run = dynamic_cast<CTaskComplexReachPointAndWait*>(patrol->heldTask);
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(run->moveMode, 6);
    EXPECT_FLOAT_EQ(run->target.x, 5.0f);
    EXPECT_FLOAT_EQ(run->target.z, 0.0f);

    for (const uint32_t later : {start + 20000, start + 40000, start + 40001}) {
        RemoveSpawned();
        CFrameClock::gameTimeMs = later;
        CPoliceSpawnAreas::UpdateArea(area);
        EXPECT_EQ(Officers().size(), later > start + 40000 ? 1u : 0u) << later - start;
    }
    EXPECT_EQ(area.lastSpawnTime, start + 40001);
}

// The player must stand in the rectangle (its edge counts), be wanted enough and be on foot for the foot types.
TEST_F(PsaAreasTest, PlacementAndWantedRules)
{
    const struct {
        const char* what;
        float x, y;
        int32_t level;
        bool driving;
        bool fires;
    } cases[] = {
        {"on the edge", 10.0f, -10.0f, 1, false, true},
        {"just outside", 10.01f, 0.0f, 1, false, false},
        {"not wanted", 0.0f, 0.0f, 0, false, false},
        {"in a vehicle", 0.0f, 0.0f, 3, true, false},
    };
    for (const auto& c : cases) {
        ClearAreas();
        RemoveSpawned();
        Walk();
        CPoliceSpawnArea& area = Area(4);
        player->SetPosition(CVec3(c.x, c.y, 1.0f));
        wanted.level = c.level;
        if (c.driving) {
            Drive(1.0f, 0.0f);
            playerCar->SetPosition(CVec3(c.x, c.y, 1.0f));
        }
        CPoliceSpawnAreas::UpdateArea(area);
        EXPECT_EQ(Officers().size(), c.fires ? 1u : 0u) << c.what;
        EXPECT_EQ(area.lastSpawnTime != 0, c.fires) << c.what;
    }
    Walk();
}

// Types 2, 3, 6 and 7 need wanted level 2 and a vehicle moving towards a start; a car launched from there drives
// mission 26 (or 3, ramming) with its style, a short forward burst and two thirds of a unit per step ahead.
TEST_F(PsaAreasTest, LaunchedCarsNeedAPlayerDrivingTowardsTheStart)
{
    const struct {
        const char* what;
        uint8_t type;
        int32_t level;
        bool driving;
        float vx, vy;
        size_t cars;
    } cases[] = {
        {"type 2 on foot", 2, 2, false, 0.0f, 0.0f, 0},
        {"type 2 level 1", 2, 1, true, 1.0f, 0.0f, 0},
        {"type 2 moving away", 2, 2, true, -1.0f, 0.0f, 0},
        {"type 2 towards the first start", 2, 2, true, 1.0f, 0.0f, 1},
        {"type 3 towards the first start", 3, 2, true, 1.0f, 0.0f, 1},
        {"type 3 towards the second start only", 3, 2, true, 0.0f, 1.0f, 0},
        {"type 6 on foot", 6, 3, false, 0.0f, 0.0f, 0},
        {"type 6 towards both starts", 6, 2, true, 1.0f, 1.0f, 2},
        {"type 7 towards the second start", 7, 2, true, -1.0f, 1.0f, 1},
        {"type 7 away from both", 7, 2, true, -1.0f, -1.0f, 0},
    };
    for (const auto& c : cases) {
        ClearAreas();
        RemoveSpawned();
        Walk();
        CPoliceSpawnArea& area = Area(c.type);
        wanted.level = c.level;
        if (c.driving)
            Drive(c.vx, c.vy);
        const uint32_t now = CFrameClock::gameTimeMs;
        CPoliceSpawnAreas::UpdateArea(area);
        const std::vector<CVehicleEntity*> cars = Cars();
        ASSERT_EQ(cars.size(), c.cars) << c.what;
        EXPECT_EQ(area.lastSpawnTime, c.cars ? now : 0u) << c.what;
        const bool ram = c.type == 3 || c.type == 7;
        for (CVehicleEntity* car : cars) {
            const CVehicleDriveState& d = car->driveState;
            EXPECT_EQ(car->GetStatus(), VEHICLE_STATUS_PHYSICS) << c.what;
            EXPECT_EQ(d.driveMission, ram ? DriveMission::RamPlayer : DriveMission::BlockPlayerPath) << c.what;
            EXPECT_EQ(d.driveStyle, ram ? 2 : 3) << c.what;
            EXPECT_EQ(d.cruiseSpeed, 16) << c.what;
            EXPECT_EQ(d.manoeuvre, DriveManoeuvre::Forward) << c.what;
            EXPECT_EQ(d.manoeuvreEndTime, now + 100) << c.what;
            EXPECT_EQ(car->lastDrawTime, now + 10000) << c.what;
            EXPECT_TRUE(car->HasVehicleFlag(VehicleFlag::countedAsPolice)) << c.what;
            EXPECT_NE(car->driver, nullptr) << c.what;
            // Each car faces its target (5, 0) or (0, 5) from its start and moves that way.
            const CVec3 forward = car->GetFullMatrix().forward;
            const CVec3 expected = car->GetPosition().x > 20.0f ? CVec3(-1.0f, 0.0f, 0.0f) : CVec3(0.0f, -1.0f, 0.0f);
            EXPECT_NEAR(forward.x, expected.x, 1e-5f) << c.what;
            EXPECT_NEAR(forward.y, expected.y, 1e-5f) << c.what;
            EXPECT_NEAR(car->moveSpeed.x, expected.x * 0.6666667f, 1e-5f) << c.what;
            EXPECT_NEAR(car->moveSpeed.y, expected.y * 0.6666667f, 1e-5f) << c.what;
        }
    }
    Walk();
}

// Types 1 and 8 send two crewed cars to their targets at the cruise speed of the type (the crew keeps those
// orders); when the second cannot be placed the first goes again and the area stays unused. Type 5 does the same
// with its two officers.
TEST_F(PsaAreasTest, PairsAreMadeWholeOrNotAtAll)
{
    for (const uint8_t type : {1, 8}) {
        ClearAreas();
        RemoveSpawned();
        CPoliceSpawnArea& area = Area(type);
        const uint32_t now = CFrameClock::gameTimeMs;
        CPoliceSpawnAreas::UpdateArea(area);
        const std::vector<CVehicleEntity*> cars = Cars();
        ASSERT_EQ(cars.size(), 2u) << int(type);
        for (CVehicleEntity* car : cars) {
            const CVehicleDriveState& d = car->driveState;
            EXPECT_EQ(d.cruiseSpeed, type == 8 ? 24 : 4);
            EXPECT_FLOAT_EQ(d.pathSpeed, type == 8 ? 24.0f : 4.0f);
            EXPECT_EQ(d.driveMission, DriveMission::GotoPointC);
            EXPECT_EQ(d.driveStyle, 1);
            EXPECT_EQ(car->lastDrawTime, now + 25000);
            EXPECT_FLOAT_EQ(d.targetPoint.z, 0.0f);
            EXPECT_FLOAT_EQ(d.targetPoint.x + d.targetPoint.y, 5.0f);
            EXPECT_NE(car->driver, nullptr);
        }
        EXPECT_EQ(area.lastSpawnTime, now);
    }

    for (const uint8_t type : {1, 5}) {
        ClearAreas();
        RemoveSpawned();
        // Something stands at the second start.
        CCarEntity* blocker = MovingVehicle(kCar, 1, 0, 0.0f, kStart2Y, 1.0f, 0.0f, 0.0f);
        CWorldGrid::AddEntity(blocker);
        CPoliceSpawnArea& area = Area(type);
        CPoliceSpawnAreas::UpdateArea(area);
        EXPECT_TRUE(Cars().empty()) << int(type);
        EXPECT_TRUE(Officers().empty()) << int(type);
        EXPECT_EQ(area.lastSpawnTime, 0u) << int(type);
        CWorldGrid::RemoveEntity(blocker);
        delete blocker;
        CPoliceSpawnAreas::UpdateArea(area);
        EXPECT_EQ((type == 1 ? Cars().size() : Officers().size()), 2u) << int(type);
    }
}

// Coordinates are kept in quarter units within the 16-bit range, whatever a script passes.
TEST_F(PsaAreasTest, CoordinatesAreHeldToTheRecordRange)
{
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        float in;
        int16_t kept;
    } cases[] = {{10.3f, 41}, {-10.3f, -41}, {8191.75f, 32767}, {132096.0f, 32767}, {-8192.0f, -32768},
                 {-1.0e9f, -32768}, {inf, 32767}, {-inf, -32768}, {std::nanf(""), -32768}};
    for (const auto& c : cases) {
        ClearAreas();
        CPoliceSpawnAreas::AddArea(1, c.in, c.in, c.in, c.in, c.in, c.in, c.in, c.in, c.in, c.in, c.in, c.in);
        ASSERT_EQ(CPoliceSpawnAreas::count, 1);
        const CPoliceSpawnArea& a = CPoliceSpawnAreas::areas[0];
        for (int16_t v : {a.minX, a.minY, a.maxX, a.maxY, a.start1X, a.start1Y, a.target1X, a.target1Y, a.start2X,
                          a.start2Y, a.target2X, a.target2Y})
            EXPECT_EQ(v, c.kept) << c.in;
    }
}

// 210 areas at most; the save block holds the count and every record, and a loaded count is kept within 0..210.
TEST_F(PsaAreasTest, TableLimitAndSaveBlock)
{
    for (int32_t i = 0; i < CPoliceSpawnAreas::kAreaCount + 1; ++i)
        Area(static_cast<uint8_t>(1 + i % 8), static_cast<float>(i));
    EXPECT_EQ(CPoliceSpawnAreas::count, CPoliceSpawnAreas::kAreaCount);
    EXPECT_EQ(CPoliceSpawnAreas::areas[209].start1X, 209 * 4);
    CPoliceSpawnAreas::areas[3].lastSpawnTime = 1234;

    std::vector<uint8_t> block;
    CPoliceSpawnAreas::Save(block);
    ASSERT_EQ(block.size(), CPoliceSpawnAreas::kSaveSize);
    ASSERT_EQ(block.size(), 4u + 210u * 32u);
    EXPECT_EQ(block[0], 210);
    EXPECT_EQ(block[4 + 3 * 32], 1234 & 0xFF);
    EXPECT_EQ(block[4 + 3 * 32 + 28], 1 + 3 % 8) << "the type byte";

    ClearAreas();
    ASSERT_TRUE(CPoliceSpawnAreas::Load(block.data(), block.size()));
    EXPECT_EQ(CPoliceSpawnAreas::count, 210);
    EXPECT_EQ(CPoliceSpawnAreas::areas[3].lastSpawnTime, 1234u);
    EXPECT_EQ(CPoliceSpawnAreas::areas[209].start1X, 209 * 4);

    const struct {
        int32_t stored, loaded;
    } counts[] = {{500, 210}, {-3, 0}, {7, 7}};
    for (const auto& c : counts) {
        std::memcpy(block.data(), &c.stored, 4);
        ASSERT_TRUE(CPoliceSpawnAreas::Load(block.data(), block.size()));
        EXPECT_EQ(CPoliceSpawnAreas::count, c.loaded) << c.stored;
    }
    // A bad count loaded must not make the update read past the table.
    const int32_t huge = 1 << 30;
    std::memcpy(block.data(), &huge, 4);
    ASSERT_TRUE(CPoliceSpawnAreas::Load(block.data(), block.size()));
    player->SetPosition(CVec3(5000.0f, 5000.0f, 0.0f));
    for (uint32_t f = 0; f < 8; ++f) {
        CFrameClock::frameCounter = f;
        CPoliceSpawnAreas::Update();
    }
    CPoliceSpawnAreas::count = 7;
    EXPECT_FALSE(CPoliceSpawnAreas::Load(block.data(), block.size() - 1));
    EXPECT_EQ(CPoliceSpawnAreas::count, 7) << "a short block changes nothing";
}

} // namespace
