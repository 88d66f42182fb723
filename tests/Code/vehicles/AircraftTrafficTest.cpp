/*
 * Tests the air traffic around the player: when an aircraft is chosen, when it is created, where
 * it appears and what it then does, along with the searches for a nearby car or street ped. Update
 * works in two steps joined by static state: one call marks a model as pending, and a later call
 * creates the aircraft once that model is loaded. The tests steer it through the clock, the frame
 * counter, the camera, the wanted level and the load states. Results are read from the static
 * vehicle pool, which ClearSky empties between rounds.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "Code/Core/CurrentArea.h"
#include "Code/Core/EntitySearch.h"
#include "Code/ai/EventTypes.h"
#include "Code/ai/PedMind.h"
#include "Code/camera/GameCamera.h"
#include "Code/gameplay/WantedState.h"
#include "Code/paths/DriveMissions.h"
#include "Code/scene/CutscenePlayer.h"
#include "Code/streaming/ResourceStreamer.h"
#include "Code/tasks/PedTaskManager.h"
#include "Code/tasks/RoamTasks.h"
#include "Code/vehicles/AircraftTraffic.h"
#include "Code/vehicles/HelicopterEntity.h"
#include "Code/vehicles/PlaneEntity.h"
#include "Code/worldfx/WeatherSystem.h"
#include "tests/Code/vehicles/CarKindTestWorld.h"

namespace {

// Changes the streaming record directly, through a const_cast, so a model counts as loaded without
// anything being streamed.
void SetAircraftModelLoaded(int32_t id, bool loaded)
{
    CResourceRecord& r = const_cast<CResourceRecord&>(CResourceStreamer::GetRecord(id));
    r.state = loaded ? RESSTATE_LOADED : RESSTATE_NOT_LOADED;
    r.flags = 0;
}

// The fixture world holds four models: a small plane, the patrol helicopter, the jet and an airliner.
constexpr int32_t kAircraftModels[] = {476, 497, 520, 592};

// Adds to the car fixture a wanted state of its own, a player ped made on demand and a way to
// empty the sky within a test.
class AircraftTrafficTest : public CarKindTestWorld {
protected:
    void SetUp() override
    {
        CarKindTestWorld::SetUp();
        for (int32_t m : kAircraftModels) {
            // Kind 3 is a helicopter and 4 a plane.
            KindModel(m, m == 497 ? 3 : 4);
            SetAircraftModelLoaded(m, true);
        }
        std::destroy_at(&wanted), std::construct_at(&wanted);   // a fresh state (the radio emitter is not copied)
        savedWanted = CPlayerRecord::ms_players[0].playerData.wanted;   // a player made earlier owns it
        CPlayerRecord::ms_players[0].playerData.wanted = &wanted;
        // Camera at the origin looking along +y; the spawn point test relies on both.
        CGameCamera::cameraMatrix.position = CVec3(0, 0, 0);
        CGameCamera::cameraMatrix.forward = CVec3(0, 1, 0);
        currentArea = 0;
        CWeatherSystem::weatherRegion = 0;
        // Leaves nothing pending and the last spawn time at 0, so the waits in the tests are
        // counted from 0.
        CAircraftTraffic::Init();
        // 30 is a frame on which decisions are made, while 31 is not. The tests leave the counter
        // alone unless they set it, so every Update may decide.
        CFrameClock::frameCounter = 30;
        CFrameClock::gameTimeMs = 1000;
    }
    void TearDown() override
    {
        // The aircraft go first, while their models, the player record and the world are still in
        // place.
        ClearSky();
        for (int32_t m : kAircraftModels)
            SetAircraftModelLoaded(m, false);
        // The static player record points at a member of this fixture, so the old pointer must be
        // back before the fixture is destroyed.
        CPlayerRecord::ms_players[0].playerData.wanted = savedWanted;
        CGameCamera::cameraMatrix.forward = CVec3(0, 1, 0);
        CAircraftTraffic::Init();
        CarKindTestWorld::TearDown();
    }
    // Deletes the vehicles the test and the traffic made, and the player's ped.
    void ClearSky()
    {
        if (m_player) {
            // The record lets go of the ped before it is deleted, and the ped goes before the
            // aircraft it may be sitting in.
            CPlayerRecord::ms_players[0].ped = nullptr;
            delete m_player;
            m_player = nullptr;
        }
        CEntityPool* pool = CEntityPools::ms_vehiclePool;
        for (int32_t i = 0; i < pool->m_count; ++i)
            if (pool->IsInUse(i)) {
                auto* v = static_cast<CVehicleEntity*>(pool->Slot(i));
                // Cars in the base fixture's list are left to that fixture; deleting them here as
                // well would free them twice.
                if (std::find(m_cars.begin(), m_cars.end(), v) != m_cars.end())
                    continue;
                // Taken out of the grid first, so that the grid keeps no pointer to a deleted
                // vehicle.
                CWorldGrid::RemoveEntity(v);
                delete v;
            }
    }

    // An aircraft of the model put into the world by a creator.
    template <class T>
    T* Flying(int32_t model, uint8_t source, const CVec3& at)
    {
        // A source of 1 marks random traffic and 2 a mission's or script's vehicle. The matrix is
        // made before the position is set. The caller need not delete the result, since ClearSky
        // finds it through the pool.
        T* v = new T(model, source);
        v->EnsureMatrix();
        v->SetPosition(at);
        CWorldGrid::AddEntity(v);
        return v;
    }
    // The player seated in an aircraft at the wanted level.
    void PlayerFlies(CVehicleEntity* v, int32_t level)
    {
        m_player = Player();
        // Being in the aircraft takes both the vehicle pointer and the flag.
        m_player->SetVehicle(v);
        m_player->SetPedFlag(PED_FLAG_IN_VEHICLE, true);
        // The player record points at this same object, so the level takes effect without further
        // calls.
        wanted.level = level;
    }
    static int32_t CountMission(int32_t mission)
    {
        int32_t n = 0;
        CEntityPool* pool = CEntityPools::ms_vehiclePool;
        for (int32_t i = 0; i < pool->m_count; ++i)
            if (pool->IsInUse(i))
                n += static_cast<CVehicleEntity*>(pool->Slot(i))->driveState.driveMission == mission ? 1 : 0;
        return n;
    }
    static int32_t LiveVehicles() { return CEntityPools::ms_vehiclePool->CountInUse(); }

    CWantedState wanted;
    CWantedState* savedWanted = nullptr;
    CPedEntity* m_player = nullptr;
};

TEST_F(AircraftTrafficTest, FiveAircraftStopTheTrafficAndKeepItsClockMoving)
{
    for (int32_t i = 0; i < 5; ++i)
        Flying<CPlaneEntity>(476, 2, CVec3(50.0f * i, 500, 100));
    // With five aircraft up, Update moves the last spawn time to the present, so the wait starts
    // afresh once there is room.
    CFrameClock::gameTimeMs = 500000;
    CAircraftTraffic::Update();
    EXPECT_EQ(CAircraftTraffic::aircraftSpawnPending, 0u);
    EXPECT_EQ(CAircraftTraffic::lastAircraftSpawnTime, 500000u);

    // Four leave room: nothing is chosen (aircraft are flying), and the clock keeps its value.
    CEntityPool* pool = CEntityPools::ms_vehiclePool;
    // Deletes the first vehicle found and stops, which leaves four.
    for (int32_t i = 0; i < pool->m_count; ++i)
        if (pool->IsInUse(i)) {
            auto* v = static_cast<CVehicleEntity*>(pool->Slot(i));
            CWorldGrid::RemoveEntity(v);
            delete v;
            break;
        }
    CFrameClock::gameTimeMs = 600000;
    CAircraftTraffic::Update();
    EXPECT_EQ(CAircraftTraffic::lastAircraftSpawnTime, 500000u);

    // Decisions come every 32 frames only.
    CFrameClock::frameCounter = 31;
    CFrameClock::gameTimeMs = 700000;
    CAircraftTraffic::Update();
    EXPECT_EQ(CAircraftTraffic::lastAircraftSpawnTime, 500000u);
}

TEST_F(AircraftTrafficTest, JetsHuntAFlyingPlayerByWantedLevel)
{
    const struct {
        // No jets at level 3, one at level 4, and two at levels 5 and 6.
        int32_t level, jets;
    } cases[] = {{3, 0}, {4, 1}, {5, 2}, {6, 2}};
    for (const auto& c : cases) {
        // The player's own helicopter has source 2, so it is not one of the traffic's making.
        CHelicopterEntity* mine = Flying<CHelicopterEntity>(497, 2, CVec3(0, 0, 60));
        PlayerFlies(mine, c.level);
        // Forgets the spawn time of the previous level, which would otherwise lie ahead of the
        // clock restarted below.
        CAircraftTraffic::Init();
        uint32_t now = 60000;
        // Each round begins 60001 ms after the last, just past the wait between jets. Four rounds
        // are more than the highest count expected, so the result shows the limit rather than a
        // lack of time.
        for (int32_t round = 0; round < 4; ++round) {
            now += 60001;
            CFrameClock::gameTimeMs = now;
            CAircraftTraffic::Update();   // chooses
            CAircraftTraffic::Update();   // creates what was chosen
        }
        EXPECT_EQ(CountMission(DriveMission::PlaneChasePlayerB), c.jets) << "level " << c.level;
        ClearSky();
    }
}

TEST_F(AircraftTrafficTest, TheFirstJetWaitsSixtySecondsAndComesWithItsChaseSet)
{
    CHelicopterEntity* mine = Flying<CHelicopterEntity>(497, 2, CVec3(0, 0, 60));
    PlayerFlies(mine, 5);
    // The last spawn time is 0, so exactly 60000 ms have passed, which is not yet enough; one
    // millisecond more is.
    CFrameClock::gameTimeMs = 60000;
    CAircraftTraffic::Update();
    EXPECT_EQ(CAircraftTraffic::aircraftSpawnPending, 0u);
    CFrameClock::gameTimeMs = 60001;
    CAircraftTraffic::Update();
    ASSERT_EQ(CAircraftTraffic::aircraftSpawnPending, 1u);
    EXPECT_EQ(CAircraftTraffic::pendingAircraftModel, 520u);
    // The jet was only chosen so far; this call creates it, clears the pending mark and sets the
    // spawn time.
    CAircraftTraffic::Update();
    EXPECT_EQ(CAircraftTraffic::aircraftSpawnPending, 0u);
    EXPECT_EQ(CAircraftTraffic::lastAircraftSpawnTime, 60001u);

    CPlaneEntity* jet = nullptr;
    CEntityPool* pool = CEntityPools::ms_vehiclePool;
    // The player's helicopter is in the pool too, so the jet is picked out by its model.
    for (int32_t i = 0; i < pool->m_count; ++i)
        if (pool->IsInUse(i) && static_cast<CVehicleEntity*>(pool->Slot(i))->m_modelIndex == 520)
            jet = static_cast<CPlaneEntity*>(pool->Slot(i));
    ASSERT_NE(jet, nullptr);
    EXPECT_EQ(jet->creationSource, 1);
    EXPECT_EQ(jet->GetStatus(), VEHICLE_STATUS_PHYSICS);
    EXPECT_EQ(jet->driveState.driveMission, DriveMission::PlaneChasePlayerB);
    EXPECT_EQ(jet->nozzle, 0);
    EXPECT_EQ(jet->cullDistance, 360);
    EXPECT_FLOAT_EQ(jet->gearPosition, 1.0f);
    EXPECT_TRUE(jet->HasVehicleFlag(VehicleFlag::engineOn));
    EXPECT_NEAR(jet->moveSpeed.Length(), 0.6666667f, 1e-5f);
    // The jet starts already on its wanted heading, so it has no turn to make at first.
    EXPECT_FLOAT_EQ(jet->wantedHeading, jet->steeringHeading);
    EXPECT_FLOAT_EQ(jet->flightHeight, jet->minGroundClearance);
}

TEST_F(AircraftTrafficTest, APendingAirlinerWaitsForItsModel)
{
    SetAircraftModelLoaded(592, false);
    // The choice is set by hand, so the test does not depend on a random pick.
    CAircraftTraffic::aircraftSpawnPending = 1;
    CAircraftTraffic::pendingAircraftModel = 592;
    // 1000 seconds pass over five calls. The choice must be neither dropped nor replaced, and the
    // spawn time must not move while nothing is created.
    for (int32_t i = 0; i < 5; ++i) {
        CFrameClock::gameTimeMs += 200000;
        CAircraftTraffic::Update();
    }
    EXPECT_EQ(LiveVehicles(), 0);
    EXPECT_EQ(CAircraftTraffic::aircraftSpawnPending, 1u);
    EXPECT_EQ(CAircraftTraffic::pendingAircraftModel, 592u);
    EXPECT_EQ(CAircraftTraffic::lastAircraftSpawnTime, 0u);

    SetAircraftModelLoaded(592, true);
    CAircraftTraffic::Update();
    ASSERT_EQ(LiveVehicles(), 1);
    // The pool was empty until now, so the only vehicle is in slot 0.
    auto* liner = static_cast<CPlaneEntity*>(CEntityPools::ms_vehiclePool->Slot(0));
    EXPECT_EQ(liner->m_modelIndex, 592);
    EXPECT_EQ(liner->driveState.driveMission, DriveMission::PlaneHeading);
    EXPECT_EQ(liner->cullDistance, 360);
    EXPECT_FALSE(liner->m_flags & 1ull);
    EXPECT_EQ(CAircraftTraffic::aircraftSpawnPending, 0u);
}

TEST_F(AircraftTrafficTest, SwitchingOffRemovesOnlyRandomTrafficAircraft)
{
    Flying<CPlaneEntity>(476, 1, CVec3(0, 300, 100));
    Flying<CHelicopterEntity>(497, 1, CVec3(0, -300, 100));
    CPlaneEntity* scripted = Flying<CPlaneEntity>(476, 2, CVec3(300, 0, 100));
    CHelicopterEntity* scriptedHeli = Flying<CHelicopterEntity>(497, 2, CVec3(-300, 0, 100));
    CCarEntity* car = NewCar(476);
    // The model is a plane's but the kind says car, and the kind is what keeps it from being
    // removed.
    car->vehicleKind = 0;
    ASSERT_EQ(LiveVehicles(), 5);
    CAircraftTraffic::SetEnabled(false);
    // Of the five, the two with source 1 go; the two scripted aircraft and the car stay.
    EXPECT_EQ(LiveVehicles(), 3);
    // Asks the pool about the slot instead of reading the aircraft, so a wrongly deleted one fails
    // the check without being touched.
    EXPECT_TRUE(CEntityPools::ms_vehiclePool->IsInUse(CEntityPools::ms_vehiclePool->IndexOf(scripted)));
    EXPECT_TRUE(CEntityPools::ms_vehiclePool->IsInUse(CEntityPools::ms_vehiclePool->IndexOf(scriptedHeli)));
    EXPECT_EQ(CAircraftTraffic::aircraftTrafficEnabled, 0);

    // While off nothing is decided.
    CFrameClock::gameTimeMs = 900000;
    CAircraftTraffic::Update();
    EXPECT_EQ(CAircraftTraffic::lastAircraftSpawnTime, 0u);
}

TEST_F(AircraftTrafficTest, SpawnPointsLieOnARingAroundThePlayerAndHeadAcrossTheView)
{
    for (bool large : {false, true}) {
        CVec3 position, target;
        float heading = 0.0f, height = 0.0f;
        CAircraftTraffic::FindSpawnPoint(&position, &target, &heading, &height, large);
        // Large aircraft start 340 units out at a height of 220 to 235, small ones 140 units out
        // at 45 to 60.
        const float ring = large ? 340.0f : 140.0f, base = large ? 220.0f : 45.0f;
        EXPECT_NEAR(std::hypot(position.x, position.y), ring, 1e-3f);
        EXPECT_GE(height, base);
        EXPECT_LE(height, base + 15.0f);
        EXPECT_FLOAT_EQ(target.z, height);
        // The start is 20 below the target: a height of 50 puts the aircraft at 30, heading for a
        // point at 50.
        EXPECT_FLOAT_EQ(position.z, height - 20.0f);
        EXPECT_NEAR(target.x, 0.0f, 1e-4f);   // on the camera's line of sight along +y
        EXPECT_GE(target.y, 20.0f);
        EXPECT_LE(target.y, 51.0f);
        // The heading is an angle from +x, so its cosine equals the x part of the unit vector from
        // start to target.
        EXPECT_NEAR(std::cos(heading), (target.x - position.x) / std::hypot(target.x - position.x, target.y - position.y),
                    1e-4f);
    }
    // The target lies along the camera's view, its height raised: a view tilted down lowers it with the view.
    CGameCamera::cameraMatrix.forward = CVec3(0.0f, 0.8f, -0.6f);
    CVec3 position, target;
    float heading = 0.0f, height = 0.0f;
    CAircraftTraffic::FindSpawnPoint(&position, &target, &heading, &height, false);
    // The forward vector has length 1, so dividing y by 0.8 gives the distance along the view. At
    // 30 units the target has y 24 and lies 18 below the height.
    const float along = target.y / 0.8f;
    EXPECT_GE(along, 20.0f);
    EXPECT_LE(along, 51.0f);
    EXPECT_NEAR(target.z, height - 0.6f * along, 1e-3f);
    CGameCamera::cameraMatrix.forward = CVec3(0, 1, 0);
}

// An entity facing along +x or -x at a point on the x axis.
void FaceAlongX(CWorldEntity* e, float x, bool towardMinusX)
{
    e->EnsureMatrix();
    CPlacementMatrix& m = e->GetFullMatrix();
    // Resets the whole matrix, so the axes and the position must be written after it. Up stays +z,
    // and right follows from the two: facing +x puts it at -y, facing -x at +y.
    m.MakeIdentity();
    m.forward = CVec3(towardMinusX ? -1.0f : 1.0f, 0, 0);
    m.right = CVec3(0, towardMinusX ? 1.0f : -1.0f, 0);
    m.position = CVec3(x, 0, 0);
}

TEST_F(AircraftTrafficTest, TheNearestTrafficCarFacingThePlayerIsFound)
{
    // The player stands at the origin; the search is from (100, 0). Nearer cars fail one rule each.
    const struct {
        float x;
        bool facesPlayer;
        int32_t kind;
        uint8_t source, status;
    } cars[] = {
        {50.0f, true, 0, 1, VEHICLE_STATUS_TRAFFIC},    // the answer
        {90.0f, false, 0, 1, VEHICLE_STATUS_TRAFFIC},   // faces away
        {95.0f, true, 0, 2, VEHICLE_STATUS_TRAFFIC},    // a mission car
        {96.0f, true, 0, 1, VEHICLE_STATUS_PHYSICS},    // off the roads
        {97.0f, true, 3, 1, VEHICLE_STATUS_TRAFFIC},    // a helicopter
    };
    std::vector<CVehicleEntity*> made;
    for (const auto& c : cars) {
        CVehicleEntity* v = Car(400, c.source);
        FaceAlongX(v, c.x, c.facesPlayer);
        v->vehicleKind = c.kind;
        v->SetStatus(c.status);
        made.push_back(v);
    }
    EXPECT_EQ(FindNearestTrafficCarFacing(100, 0, 0, 0, 0), made[0]);
    // Turning the second car round is the only change, and at 10 units it now beats the first; its
    // facing alone had ruled it out.
    FaceAlongX(made[1], 90.0f, true);
    EXPECT_EQ(FindNearestTrafficCarFacing(100, 0, 0, 0, 0), made[1]);
    // Beyond 9999.9 nothing counts.
    EXPECT_EQ(FindNearestTrafficCarFacing(20100, 0, 30000, 0, 0), nullptr);
}

TEST_F(AircraftTrafficTest, TheNearestStreetPedFacingThePlayerIsFound)
{
    const struct {
        float x;
        bool facesPlayer;
        int32_t type;
        bool roaming, dead;
    } peds[] = {
        {40.0f, true, 9, false, false},   // a gang member: the answer
        {90.0f, false, 4, false, false},  // faces away
        {91.0f, true, 6, false, false},   // police
        {92.0f, true, 5, false, false},   // not a street type
        {93.0f, true, 4, true, false},    // roaming
        {94.0f, true, 17, false, true},   // dead
    };
    std::vector<CPedEntity*> made;
    for (const auto& c : peds) {
        CPedEntity* p = Ped(c.type);
        FaceAlongX(p, c.x, c.facesPlayer);
        if (c.dead)
            p->pedState = PED_DEAD;
        if (c.roaming) {
            ASSERT_NE(p->mind, nullptr);
            // The roam task in the default slot is what rules this ped out; its type is one the
            // search accepts.
            p->mind->taskManager.AssignPrimary(CTaskComplexRoam::CreateForPed(p), CPedTaskManager::kSlotDefault);
        }
        made.push_back(p);
    }
    EXPECT_EQ(FindNearestStreetPedFacing(100, 0, 0, 0, 0), made[0]);
    // Brought back to life and given another street type, the ped 6 units away becomes the nearest
    // match.
    made[5]->pedState = PED_IDLE;
    made[5]->pedType = 16;
    EXPECT_EQ(FindNearestStreetPedFacing(100, 0, 0, 0, 0), made[5]);
    // ClearSky walks only the vehicle pool, so the peds are deleted here.
    for (CPedEntity* p : made)
        delete p;
}

TEST_F(AircraftTrafficTest, APatrolHelicopterLightsUpAStreetPedOrATrafficCar)
{
    // Only a ped to find: the ped half of the draws follows it and warns it; the car half finds nothing and flies
    // its heading. A mission ped is followed but not warned.
    for (const uint8_t creator : {PED_CREATOR_RANDOM, PED_CREATOR_MISSION}) {
        int32_t followed = 0, unfollowed = 0;
        // The choice between looking for a ped and looking for a car is random. Seeding before
        // each Update makes it repeatable, and twelve seeds are enough for both outcomes to occur.
        for (uint32_t seed = 1; seed <= 12; ++seed) {
            CPedEntity* ped = Ped(4);
            ped->creatorKind = creator;
            // The search wants a ped that faces the player, so it stands at x 30 looking back
            // toward the origin.
            FaceAlongX(ped, 30.0f, true);
            ASSERT_NE(ped->mind, nullptr);
            GameRandomSeed(seed);
            // With the choice already pending and the model loaded, a single Update creates the
            // helicopter.
            CAircraftTraffic::aircraftSpawnPending = 1;
            CAircraftTraffic::pendingAircraftModel = 497;
            CAircraftTraffic::Update();
            ASSERT_EQ(LiveVehicles(), 1);
            CHelicopterEntity* heli = nullptr;
            for (int32_t i = 0; i < CEntityPools::ms_vehiclePool->m_count; ++i)
                if (CEntityPools::ms_vehiclePool->IsInUse(i))
                    heli = static_cast<CHelicopterEntity*>(CEntityPools::ms_vehiclePool->Slot(i));
            ASSERT_NE(heli, nullptr);
            // Looked up before the outcome is known: a followed random ped must have the event,
            // while a mission ped or one not followed must not.
            const CEvent* light = ped->mind->eventQueue.FindByType(75);
            if (heli->driveState.driveMission == DriveMission::HeliFollowEntity) {
                ++followed;
                EXPECT_EQ(heli->driveState.targetEntity, ped);
                EXPECT_TRUE(heli->heliFlags & CHelicopterEntity::kSearchLightOnTarget);
                EXPECT_TRUE(heli->driveState.HasFlag(DRIVE_FLAG_STARTLE_TARGET_ON_ARRIVAL));
                EXPECT_TRUE(heli->driveState.HasFlag(DRIVE_FLAG_TIME_LIMIT));
                if (creator == PED_CREATOR_RANDOM) {
                    ASSERT_NE(light, nullptr);
                    // The warning carries its own response task, 911, and reaches 200 units.
                    EXPECT_EQ(static_cast<const CEventEditableResponse*>(light)->responseTaskType, 911);
                    EXPECT_FLOAT_EQ(static_cast<const CEventKind75*>(light)->radius, 200.0f);
                } else {
                    EXPECT_EQ(light, nullptr);
                }
            } else {
                ++unfollowed;
                EXPECT_EQ(heli->driveState.driveMission, DriveMission::HeliHeading);
                EXPECT_EQ(light, nullptr);
            }
            delete ped;
            // Empties the pool so that the next seed again finds exactly one vehicle.
            ClearSky();
        }
        // If one side of the draw never came up, its checks above would not have run at all, so
        // both counts must be above zero.
        EXPECT_GT(followed, 0);
        EXPECT_GT(unfollowed, 0);
    }
}

} // namespace
