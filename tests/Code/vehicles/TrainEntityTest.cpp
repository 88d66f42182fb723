/*
 * Runs train code against small hand-made tracks: building and removing trains, driving, braking,
 * station stops, doors, passengers, derailing, saving and spawning. The fixture writes track
 * files, loads them, sets up five carriage models that share one collision box, and clears the
 * static train state before and after a test. A test then builds a train through CTrainService,
 * sets distances, speeds, flags or the clock by hand, runs ControlStep or a service call, and
 * reads the fields back. Since tracks, pools, switches and hooks are static, whatever a test
 * changes has to be put back before the next one runs.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Code/Core/FileAccess.h"
#include "Code/Core/ZoneMap.h"
#include "Code/Core/TimeOfDay.h"
#include "Code/ai/EventTypes.h"
#include "Code/camera/GameCamera.h"
#include "Code/frontend/SerialStream.h"
#include "Code/gameplay/StatTracker.h"
#include "Code/input/InputDevice.h"
#include "Code/input/InputDevices.h"
#include "Code/Core/BuildingEntity.h"
#include "Code/scene/ModelDef.h"
#include "Code/streaming/Collision.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/streaming/ResourceStreamer.h"
#include "Code/streaming/ModelIdTable.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/paths/CarDoorAccess.h"
#include "Code/tasks/ReachPointTasks.h"
#include "Code/tasks/TaskLists.h"
#include "Code/vehicles/Buoyancy.h"
#include "Code/vehicles/TrainEntity.h"
#include "Code/vehicles/TrainService.h"
#include "Code/vehicles/TrainTracks.h"
#include "Code/worldfx/WeatherSystem.h"
#include "OS/OsFile.h"
#include "OS/OsHostPaths.h"
#include "testkit/InputFakes.h"
#include "testkit/SampleWorld.h"
#include "testkit/TempFolders.h"
#include "testkit/TrackFileWriter.h"
#include "tests/Code/vehicles/CarTestWorld.h"
#include "testkit/SaveStream.h"

namespace {

using testkit::TrackNodeLine;

// The length of the shared collision box along y. Follow gaps, the half-length shift between a
// track distance and a carriage's middle, and many expected numbers below come from it.
constexpr float kCarriageLength = 10.0f;
// Added to targets that would fall below zero: 300 before the target at 240 is -60, which on this
// loop is 940.
constexpr float kTrackLength = 1000.0f;
constexpr float kStation = 200.0f;

// A rectangle 400 x 100 from the origin, nodes every 50 units: length 1000, corners at distances 0, 400, 500, 900.
std::vector<TrackNodeLine> RectangleTrack()
{
    std::vector<TrackNodeLine> nodes;
    // Each side leaves out its far corner, because the next side starts with it. That gives 8 + 2
    // + 8 + 2 = 20 nodes with no duplicates, so node n lies at distance 50 * n and the last
    // segment runs from (0, 50) back to the origin.
    for (int32_t i = 0; i < 8; ++i)
        nodes.push_back({i * 50.0f, 0.0f, 0.0f});
    for (int32_t i = 0; i < 2; ++i)
        nodes.push_back({400.0f, i * 50.0f, 0.0f});
    for (int32_t i = 0; i < 8; ++i)
        nodes.push_back({400.0f - i * 50.0f, 100.0f, 0.0f});
    for (int32_t i = 0; i < 2; ++i)
        nodes.push_back({0.0f, 100.0f - i * 50.0f, 0.0f});
    return nodes;
}

// Fixture that gives a test the rectangle as track 0, loaded carriage models and a train service
// in its starting state. Helpers are static because the state they touch is static too.
class TrainTest : public CarTestWorld {
protected:
    void SetUp() override
    {
        CarTestWorld::SetUp();
        // The host folders have to be read before the temporary ones are installed, or TearDown
        // would have nothing to go back to.
        m_saved = OsHostGetFolders();
        m_folders.Install();
        CFileAccess::SelectDataFolder("");
        m_folders.WriteData("data/paths/tracks.dat", testkit::TrackFile(RectangleTrack(), false));
        m_folders.WriteData("data/paths/tracks3.dat",
                            testkit::TrackFile(testkit::StraightTrackLoop(0, 1000, 500, 1000, 0, 50, 10), false));
        // The files must be written before this reset and the load below it. Tests that write
        // another track file repeat the same order: write, reset, read.
        OsBundleIndexReset();
        CTrainTracks::Shutdown();
        CTrainEntity::LoadTracks();
        // With all the stations at one distance, the next stop is the same whichever station the
        // code picks, so a test can work out the stopping point from 200 alone.
        for (float& d : CTrainTracks::stationDistance)
            d = kStation;
        // Ten units long, centred on the carriage, and reaching from 1 below to 2 above its
        // origin. The lower bound matters for the height a carriage gets on the rails.
        m_shape.box.Set(CVec3(-1.5f, -kCarriageLength / 2, -1.0f), CVec3(1.5f, kCarriageLength / 2, 2.0f));
        for (int32_t model : {449, 537, 538, 569, 570}) {
            // Frames 8 and 10 are the door frames, one unit to the right and to the left of the
            // middle. The door and boarding tests read their positions.
            FrameListCarDef& def = Model(model, {{8, CVec3(1.0f, 0.0f, 0.0f)}, {10, CVec3(-1.0f, 0.0f, 0.0f)}});
            def.vehicleType = 6;
            def.colShape = &m_shape;
            SetLoaded(model, true);
        }
        Handling().mass = 10000.0f;
        Handling().value2 = 50000.0f;
        // This is the height that shows up in the placement test: 0.5 plus the 1 that the box
        // reaches below its origin puts a carriage at z = 1.5.
        Handling().value21to27[4] = 0.5f;
        // Thousands of units from the tracks. The tests that call the service's Update put the
        // camera where they need it first.
        CameraAt(CVec3(5000.0f, 5000.0f, 0.0f));
        ResetService();
        testkit::savestream::StartWriting();
    }
    void TearDown() override
    {
        // Peds go before vehicles, and both loops walk the pool slots, so whatever a test left
        // behind, even after a failed assertion, is cleaned up. Empty slots give null and are
        // passed over.
        for (int32_t i = 0; i < CEntityPools::ms_pedPool->m_count; ++i)
            if (auto* p = static_cast<CPedEntity*>(CEntityPools::PedAt(i))) {
                // The grid has to let go of the entity before it is deleted, or it would keep a
                // pointer to freed memory.
                CWorldGrid::RemoveEntity(p);
                delete p;
            }
        for (int32_t i = 0; i < CEntityPools::ms_vehiclePool->m_count; ++i)
            if (auto* v = static_cast<CVehicleEntity*>(CEntityPools::VehicleAt(i))) {
                CWorldGrid::RemoveEntity(v);
                delete v;
            }
        for (int32_t model : {449, 537, 538, 569, 570}) {
            SetLoaded(model, false);
            // The model definitions point at m_shape, which is a member of the fixture and dies
            // with it, so the pointers are cleared here.
            CModelDefStore::ms_models[model]->colShape = nullptr;
        }
        ResetService();
        testkit::savestream::StartWriting();
        CTrainTracks::Shutdown();
        CameraAt(CVec3(0.0f, 0.0f, 0.0f));
        OsHostSetFolders(m_saved);
        OsBundleIndexReset();
        CarTestWorld::TearDown();
    }
    // Puts the service's static fields back to zero. It runs in both SetUp and TearDown, so a test
    // neither inherits a pending spawn place or update time nor passes one on.
    static void ResetService()
    {
        CTrainService::ClearSwitches();
        CTrainService::spawnNode = CTrainService::spawnTrack = CTrainService::nextMainConfig = 0;
        CTrainService::spawnConfig = 0;
        CTrainService::spawnDirection = CTrainService::nearStation = CTrainService::randomTrainExists = 0;
        CTrainService::lastUpdateTime = 0;
        CWeatherSystem::weatherRegion = 0;
    }
    // Marks a model as loaded or not without streaming anything. GetRecord hands out a const
    // reference, and the cast lets the test write the streamer's own record.
    static void SetLoaded(int32_t id, bool loaded)
    {
        CResourceRecord& r = const_cast<CResourceRecord&>(CResourceStreamer::GetRecord(id));
        r.state = loaded ? RESSTATE_LOADED : RESSTATE_NOT_LOADED;
    }
    static void CameraAt(const CVec3& p)
    {
        CGameCamera::cameraMatrix.MakeIdentity();
        CGameCamera::cameraMatrix.position = p;
    }
    // A train of the configuration at the track distance, running toward higher nodes unless `direction` is 0.
    static CTrainEntity* Train(int32_t config, float position, int32_t direction = 1, int32_t track = 0)
    {
        // Trains are created on a node, so this looks for the last node at or before the distance:
        // 455 gives node 9 at 450. A distance below zero stays at node 0, one past the end at the
        // last node.
        CTrainEntity* lead = nullptr;
        int32_t node = 0;
        while (node + 1 < CTrainTracks::nodeCount[track] && CTrainTracks::nodes[track][node + 1].Distance() <= position)
            ++node;
        // EXPECT is used since the ASSERT macros cannot appear in a function that returns a value.
        // On failure the caller may get null.
        EXPECT_TRUE(CTrainService::CreateTrain(direction, config, &lead, nullptr, node, track, false, 0, 0, 0));
        if (lead) {
            // Moves the lead's distance alone, from the node to the exact position. Its place in
            // the world and the carriages behind stay as created until they are stepped, which
            // some expected values below depend on.
            lead->trackPosition = position;
            lead->stopStartTime = 0;
        }
        return lead;
    }
    // Counts carriages by their physics class, so that ordinary vehicles in the same pool, such as
    // the fillers of the full-pool test, are left out.
    static int32_t CountCarriages()
    {
        int32_t n = 0;
        for (int32_t i = 0; i < CEntityPools::ms_vehiclePool->m_count; ++i)
            if (auto* v = static_cast<CVehicleEntity*>(CEntityPools::VehicleAt(i)))
                n += v->physicsClass == 6 ? 1 : 0;
        return n;
    }

    OsHostFolders m_saved;
    testkit::TempFolders m_folders;
    CCollisionShape m_shape;
};

// ---- creation ----

TEST_F(TrainTest, ConfigurationsBuildLinkedTrainsBehindTheLead)
{
    CTrainEntity* last = nullptr;
    CTrainEntity* lead = nullptr;
    ASSERT_TRUE(CTrainService::CreateTrain(1, 15, &lead, &last, 4, 0, false, 0, 0, 0));
    // Configuration 15 is a single carriage, which is therefore both lead and last and carries
    // both flags.
    EXPECT_EQ(lead, last);
    EXPECT_EQ(lead->m_modelIndex, 538);
    // The save test relies on this value: a record with source 4 holds no service switch, one with
    // source 2 does.
    EXPECT_EQ(lead->creationSource, 4);
    EXPECT_TRUE(lead->trainFlags & CTrainEntity::kFlagLongStops);
    EXPECT_TRUE(lead->trainFlags & CTrainEntity::kFlagLead);
    EXPECT_TRUE(lead->trainFlags & CTrainEntity::kFlagLast);
    EXPECT_FLOAT_EQ(lead->trackPosition, 200.0f) << "node 4's distance";

    ASSERT_TRUE(CTrainService::CreateTrain(1, 8, &lead, &last, 12, 0, false, 0, 0, 0));
    ASSERT_NE(lead, last);
    EXPECT_EQ(lead->carriageBehind, last);
    EXPECT_EQ(last->carriageInFront, lead);
    EXPECT_EQ(lead->driver, nullptr) << "model 449 runs without a driver";
    EXPECT_EQ(lead->GetStatus(), VEHICLE_STATUS_ABANDONED);
    EXPECT_FALSE(lead->trainFlags & CTrainEntity::kFlagLongStops);
    EXPECT_FALSE(lead->trainFlags & CTrainEntity::kFlagLast);
    EXPECT_FALSE(last->trainFlags & CTrainEntity::kFlagLead);
    // The gap is added to the front carriage's distance, so it is negative for a train running
    // toward higher nodes: at 600 the follower stands at 590.
    EXPECT_FLOAT_EQ(last->followGap, -kCarriageLength);
    EXPECT_FLOAT_EQ(last->trackPosition, lead->trackPosition - kCarriageLength);
    EXPECT_TRUE(last->HasVehicleFlag(1ull << 17));

    // Backwards, the follower stands the front carriage's length ahead in node order.
    ASSERT_TRUE(CTrainService::CreateTrain(0, 10, &lead, &last, 2, 0, false, 0, 0, 0));
    EXPECT_FLOAT_EQ(last->followGap, kCarriageLength);
    EXPECT_FALSE(lead->IsForward());
    // One carriage from the first train and two from each of the others.
    EXPECT_EQ(CountCarriages(), 5);
}

// Covers trains placed by world position instead of by node: the node is -1 and the coordinates
// decide. The point lies 1 unit beside the first side, and the train is snapped to track 0.
TEST_F(TrainTest, MissionTrainsStandWhereTheyArePutAndSkipStations)
{
    CTrainEntity* lead = nullptr;
    CTrainEntity* last = nullptr;
    ASSERT_TRUE(CTrainService::CreateTrain(1, 6, &lead, &last, -1, 0, true, 123.0f, 1.0f, 0.0f));
    EXPECT_EQ(lead->trackIndex, 0);
    for (CTrainEntity* c = lead; c; c = c->carriageBehind) {
        EXPECT_TRUE(c->trainFlags & CTrainEntity::kFlagMission);
        EXPECT_FALSE(c->trainFlags & CTrainEntity::kFlagStopsAtStations);
    }
    // A track distance marks one end of the carriage and not its middle. Centred at x = 123, the
    // carriage starts at 123 - 5 = 118.
    EXPECT_FLOAT_EQ(lead->trackPosition, 123.0f - kCarriageLength / 2);

    // Releasing from the second of three carriages frees that one and the one behind it, while the
    // lead stays a mission carriage. So removing mission trains takes one carriage and leaves two.
    CTrainService::ReleaseMissionTrain(lead->carriageBehind);
    EXPECT_TRUE(lead->trainFlags & CTrainEntity::kFlagMission);
    EXPECT_FALSE(last->trainFlags & CTrainEntity::kFlagMission);
    CTrainService::RemoveMissionTrains();
    EXPECT_EQ(CountCarriages(), 2) << "the released carriages stay";
    // No player is aboard, so the two released carriages go now.
    CTrainService::RemoveTrainsWithoutPlayer();
    EXPECT_EQ(CountCarriages(), 0);
}

// Creation either builds the whole train or takes back what it had already made. The output
// pointers must come back null, as a caller would otherwise hold a deleted carriage.
TEST_F(TrainTest, APoolThatFillsMidTrainLeavesNoHalfTrain)
{
    std::vector<CVehicleEntity*> fill;
    // The loop ends because this class's new gives null once the pool is full, where the global
    // one would throw.
    while (CVehicleEntity* v = new CVehicleEntity(1))
        fill.push_back(v);
    for (int32_t i = 0; i < 3; ++i) {
        delete fill.back();
        fill.pop_back();
    }
    CTrainEntity* lead = nullptr;
    CTrainEntity* last = nullptr;
    EXPECT_FALSE(CTrainService::CreateTrain(1, 0, &lead, &last, 0, 0, false, 0, 0, 0)) << "five carriages, three slots";
    EXPECT_EQ(CountCarriages(), 0);
    EXPECT_EQ(lead, nullptr) << "no deleted carriage is handed back";
    EXPECT_EQ(last, nullptr);
    // Configuration 6 has three carriages, so it can be built only if the failed attempt gave all
    // three slots back.
    EXPECT_TRUE(CTrainService::CreateTrain(1, 6, &lead, nullptr, 0, 0, false, 0, 0, 0)) << "the three slots are free";
    for (CVehicleEntity* v : fill)
        delete v;
}

TEST_F(TrainTest, ChainQueriesFollowTheCarriagesBehind)
{
    // Three carriages here and two in the next train, five in total, which the count at the end
    // starts from.
    CTrainEntity* lead = Train(6, 100.0f);
    CTrainEntity* far = Train(10, 700.0f);
    EXPECT_EQ(CTrainService::NthCarriage(lead, 0), lead);
    EXPECT_EQ(CTrainService::NthCarriage(lead, 2), CTrainService::LastCarriage(lead));
    // An index past the end of the chain gives null.
    EXPECT_EQ(CTrainService::NthCarriage(lead, 5), nullptr);
    EXPECT_EQ(CTrainService::LastCarriage(lead)->carriageBehind, nullptr);

    EXPECT_EQ(CTrainService::FindNearestTrain(true, 300.0f, 100.0f), far) << "(300, 100) lies 700 along the loop";
    EXPECT_EQ(CTrainService::FindNearestTrain(false, 94.0f, 0.0f), lead->carriageBehind) << "centred at (95, 0)";

    // Speeds passed to the service are 50 times the stored track speed: 25 / 50 = 0.5. The cruise
    // speed is kept in the passed unit as a whole number, so 33.9 is cut to 33.
    CTrainService::SetSpeed(far, 25.0f);
    EXPECT_FLOAT_EQ(far->trackSpeed, 0.5f);
    CTrainService::SetCruiseSpeed(far, 33.9f);
    EXPECT_EQ(far->driveState.cruiseSpeed, 33);

    // Deleting from a middle carriage removes it and those behind but keeps the one in front: 5 -
    // 2 = 3. The lead's link must clear, or it would point at freed memory.
    CTrainService::DeleteTrain(lead->carriageBehind);
    EXPECT_EQ(lead->carriageBehind, nullptr) << "the tracked link clears";
    EXPECT_EQ(CountCarriages(), 3);
}

// ---- running ----

TEST_F(TrainTest, ALeadStopsJustBeforeTheStationTargetAndSlowsOnItsApproach)
{
    // Target 40 beyond the station in the travel direction: 240 forwards, 160 backwards.
    const struct {
        // Gas and brake count along the direction of travel, which is why a backward train
        // speeding up also expects positive gas.
        int32_t direction;
        float position, speed;
        bool stops;
        // The allowed speed on the approach is a tenth of the remaining distance: 5.1 away gives
        // 0.51, and 300 away gives 30, or 0.6 as a track speed. Below the limit, gas is 30 times
        // the shortfall, capped at 1, times 255: from rest at 5.1 away that is 0.306 * 255, about
        // 78. Within 5 units the stop begins.
        float gas, brake;
    } cases[] = {
        {1, 240.0f - 4.9f, 0.0f, true, 0.0f, 0.0f},
        {1, 240.0f - 5.1f, 0.0f, false, std::min(30.0f * (0.51f / 50.0f), 1.0f) * 255.0f, 0.0f},
        {1, 240.0f - 300.0f + kTrackLength, 0.6f, false, 0.0f, 0.0f},   // limit 30: already at 30 / 50
        {1, 240.0f - 300.0f + kTrackLength, 0.7f, false, 0.0f, 255.0f},
        {1, 240.0f - 600.0f + kTrackLength, 0.0f, false, 255.0f, 0.0f},   // far: the cruise speed
        {0, 160.0f + 4.9f, 0.0f, true, 0.0f, 0.0f},
        {0, 160.0f - 4.9f, 0.0f, false, 255.0f, 0.0f},   // passed it: the next target is far
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.direction << " at " << c.position);
        CTrainEntity* lead = Train(15, c.position, c.direction);
        lead->driveState.cruiseSpeed = 60;
        // The track speed is signed by node order, so a backward train needs a negative one.
        lead->trackSpeed = c.direction ? c.speed : -c.speed;
        lead->trackPosition = c.position;
        // With a step this short the train hardly moves or changes speed, so the pedals read
        // afterwards belong to the listed position. The step goes back to 1 at once because it is
        // static and other steps count on it.
        CFrameClock::timeStep = 0.0f + 0.00001f;
        lead->ControlStep();
        CFrameClock::timeStep = 1.0f;
        // A stop shows as a start time equal to the current clock. Train() set that field to 0, so
        // it has to come from this step.
        EXPECT_EQ(lead->stopStartTime == CFrameClock::gameTimeMs, c.stops);
        EXPECT_NEAR(lead->gasInput, c.gas, 0.01f);
        EXPECT_NEAR(lead->brakeInput, c.brake, 0.01f);
        CTrainService::DeleteTrain(lead);
    }
}

// Follows one stop by moving the clock by hand: just after the start the doors are open and
// boarding is on, past 10 seconds boarding has ended with the doors still open, and past 18
// seconds the doors are shut and the gas is back.
TEST_F(TrainTest, AStationStopOpensTheDoorsThenClosesThemAndRunsOn)
{
    CTrainEntity* lead = Train(3, 240.0f - 4.0f);
    lead->driveState.cruiseSpeed = 40;
    lead->ControlStep();
    const uint32_t start = CFrameClock::gameTimeMs;
    EXPECT_EQ(lead->stopStartTime, start);
    // State 4 is the end of the passenger exchange. Setting it first makes it visible that opening
    // the doors puts the whole train back to 0.
    for (CTrainEntity* c = lead; c; c = c->carriageBehind)
        c->passengerState = 4;
    CFrameClock::gameTimeMs = start + 100;
    lead->ControlStep();
    for (CTrainEntity* c = lead; c; c = c->carriageBehind) {
        EXPECT_TRUE(c->trainFlags & CTrainEntity::kFlagDoorsOpen);
        EXPECT_TRUE(c->trainFlags & CTrainEntity::kFlagBoarding);
        EXPECT_EQ(c->passengerState, 0);
    }
    // Marks the exchange as finished in every carriage, so that none is under way when the later
    // times are tried.
    for (CTrainEntity* c = lead; c; c = c->carriageBehind)
        c->passengerState = 4;
    CFrameClock::gameTimeMs = start + 10000 + 100;
    lead->ControlStep();
    EXPECT_FALSE(lead->trainFlags & CTrainEntity::kFlagBoarding);
    EXPECT_TRUE(lead->trainFlags & CTrainEntity::kFlagDoorsOpen);
    EXPECT_EQ(lead->gasInput, 0.0f);
    CFrameClock::gameTimeMs = start + 18000 + 100;
    lead->ControlStep();
    EXPECT_FALSE(lead->carriageBehind->trainFlags & CTrainEntity::kFlagDoorsOpen);
    EXPECT_EQ(lead->gasInput, 255.0f) << "cruise speed again";
    // The train is still just short of the same target, so an unchanged start time shows that it
    // does not begin this stop a second time.
    EXPECT_EQ(lead->stopStartTime, start);
}

TEST_F(TrainTest, GasGainsPerStepByTheNumberOfCarriagesAndFollowersKeepTheirGap)
{
    CTrainEntity* lead = Train(6, 600.0f);   // three carriages, far from the station target
    lead->driveState.cruiseSpeed = 255;
    lead->ControlStep();
    EXPECT_FLOAT_EQ(lead->gasInput, 255.0f);
    // From rest, one step at full gas gives 255 / 256 * 0.002 / 5 * 0.99975, about 0.0004. The
    // gain comes first and the 0.99975 loss is taken from the result.
    EXPECT_FLOAT_EQ(lead->trackSpeed, 255.0f / 256.0f * 0.002f / 5.0f * 0.99975f);
    // The position moves by the new speed, not by the old one of zero.
    EXPECT_FLOAT_EQ(lead->trackPosition, 600.0f + lead->trackSpeed);
    CTrainEntity* second = lead->carriageBehind;
    // A follower takes its speed and distance from the carriage in front, so the lead must have
    // been stepped already for these values to match.
    second->ControlStep();
    EXPECT_FLOAT_EQ(second->trackSpeed, lead->trackSpeed);
    EXPECT_FLOAT_EQ(second->trackPosition, lead->trackPosition - kCarriageLength);

    // Without the carriage in front it coasts down.
    CTrainEntity* third = second->carriageBehind;
    CWorldGrid::RemoveEntity(second);
    delete second;
    EXPECT_EQ(third->carriageInFront, nullptr);
    third->trackSpeed = 0.5f;
    const float at = third->trackPosition;
    CFrameClock::timeStep = 2.0f;
    third->ControlStep();
    CFrameClock::timeStep = 1.0f;
    // The loss is raised to the power of the step: 0.5 * 0.99 * 0.99 = 0.49005, and over a step of
    // 2 the carriage then covers about 0.98.
    EXPECT_FLOAT_EQ(third->trackSpeed, 0.5f * std::pow(0.99f, 2.0f));
    EXPECT_NEAR(third->trackPosition, at + 2.0f * third->trackSpeed, 1e-3f);
}

TEST_F(TrainTest, NearAClosedAreasGateTheGasNeverPushesTowardItAndMotionTowardItStopsTheTrain)
{
    // Track 2 runs east along y = -1021 through the gate at (82, -1021), 500 along the track; the gate stands while
    // the story stat is 0 and is gone from 2 on. A carriage at position p is centred 5 further on.
    const float story = CStatTracker::ReadValue(181);
    m_folders.WriteData("data/paths/tracks2.dat",
                        testkit::TrackFile(testkit::StraightTrackLoop(-418, -1021, 582, -1021, 0, 50, 10), false));
    OsBundleIndexReset();
    // Fills slot 2 alone; the rectangle stays loaded in slot 0.
    CTrainTracks::ReadTrackFile(CTrainTracks::kFileNames[2], 2);
    ASSERT_TRUE(CTrainTracks::IsLoaded(2));
    CPedEntity* player = Player();
    // The device is handed over to CInputDevices, and the test ends its use with Shutdown rather
    // than deleting it.
    auto* input = new testkit::FakeInputDevice(0);
    CInputDevices::handler[0] = input;

    const struct {
        const char* what;
        float story;
        int32_t direction;
        float position, speed;
        bool playerBrakes;
        // The rows bracket the gate's reach: at 205 away it still holds back the gas, at 295 it
        // does not. The brake of 512 for motion toward the gate is twice and more the 255 used on
        // a station approach.
        float gas, brake;
    } cases[] = {
        {"295 before it: cruising", 0, 1, 200, 0.0f, false, 255, 0},
        {"195 before it, standing: no gas toward it", 0, 1, 300, 0.0f, false, 0, 0},
        {"195 before it, moving toward it: full stop", 0, 1, 300, 0.5f, false, 0, 512},
        {"205 past it, moving away", 0, 1, 700, 0.5f, false, 255, 0},
        {"195 behind a westbound train moving away", 0, 0, 300, 0.5f, false, 255, 0},
        {"no gate once the area is open", 2, 1, 300, 0.5f, false, 255, 0},
        {"a driver may back away from a gate ahead", 0, 1, 300, 0.0f, true, -255, 0},
        {"but not back toward a gate behind", 0, 1, 700, 0.0f, true, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CStatTracker::WriteValue(181, c.story);
        CTrainEntity* lead = Train(9, c.position, c.direction, 2);
        ASSERT_NE(lead, nullptr);
        lead->driveState.cruiseSpeed = 60;
        // A player who brakes while standing gets reverse gas, -255 with no brake. That is why the
        // last two rows test backing up: away from the gate it is allowed, toward it the gas is
        // held at 0.
        if (c.playerBrakes) {
            lead->SetStatus(VEHICLE_STATUS_PLAYER);
            lead->driver = player;
            input->down[MAPPING_BRAKE] = 1.0f;
        }
        const float sign = c.direction ? 1.0f : -1.0f;
        // Track speed and world velocity are kept in agreement. On this track rising distance
        // means east, or +x, so one sign serves both.
        lead->trackSpeed = c.speed * sign;
        lead->moveSpeed = CVec3(c.speed * sign, 0.0f, 0.0f);
        CFrameClock::timeStep = 0.00001f;
        lead->ControlStep();
        CFrameClock::timeStep = 1.0f;
        EXPECT_NEAR(lead->gasInput, c.gas, 0.01f);
        EXPECT_NEAR(lead->brakeInput, c.brake, 0.01f);
        // Lets go of the brake so that the following rows start with no input.
        input->down.clear();
        // The player is used again for later rows, so the train must forget its driver before it
        // is deleted.
        lead->driver = nullptr;
        CTrainService::DeleteTrain(lead);
    }
    CStatTracker::WriteValue(181, story);
    CInputDevices::Shutdown();
    // The player record is static and would keep pointing at the deleted ped.
    CPlayerRecord::ms_players[0].ped = nullptr;
    delete player;
}

TEST_F(TrainTest, PositionsWrapIntoTheTrackAndPlaceTheCarriageOnItsSegment)
{
    const struct {
        float position, wrapped;
        uint16_t node;
    } cases[] = {{-5.0f, 995.0f, 19}, {1000.0f, 0.0f, 0}, {1004.5f, 4.5f, 0}, {449.9f, 449.9f, 8}, {450.0f, 450.0f, 9},
                 {-1200.0f, 800.0f, 16}};
    CTrainEntity* lead = Train(9, 0.0f);
    lead->SetStatus(VEHICLE_STATUS_PLAYER);   // pad inputs 0: no speed
    for (const auto& c : cases) {
        SCOPED_TRACE(c.position);
        lead->trackSpeed = 0.0f;
        lead->trackPosition = c.position;
        lead->ControlStep();
        EXPECT_NEAR(lead->trackPosition, c.wrapped, 1e-3f);
        EXPECT_EQ(lead->trackNode, c.node);
    }
    // At 100 the carriage spans 100..110 on the first side: its middle and its heading.
    lead->trackPosition = 100.0f;
    lead->ControlStep();
    const CVec3 p = lead->GetPosition();
    EXPECT_NEAR(p.x, 105.0f, 1e-3f);
    EXPECT_NEAR(p.y, 0.0f, 1e-3f);
    EXPECT_NEAR(p.z, 0.5f + 1.0f, 1e-3f) << "raised by the handling's height less the box's bottom";
    EXPECT_NEAR(lead->GetFullMatrix().forward.x, 1.0f, 1e-5f);
    // Heading along +x puts the carriage's right side toward -y. The boarding test depends on this
    // to tell which door faces the platform.
    EXPECT_NEAR(lead->GetFullMatrix().right.y, -1.0f, 1e-5f);
}

// The reverse of placement: from a world position and velocity back to a track distance and speed.
// Half a length is taken off the middle's distance, so x = 200 gives 195, and x = 2 gives -3,
// which wraps to 997.
TEST_F(TrainTest, PlaceOnTrackFindsTheSegmentUnderTheCarriage)
{
    CTrainEntity* lead = Train(9, 0.0f);
    const struct {
        CVec3 at, speed;
        // The track speed is the full length of the velocity, with its sign taken from the track
        // direction: (0.3, 0.4) gives 0.5 and not the 0.3 that runs along the side. The last row
        // is 50 units from either long side and keeps what the row before it left, so the order of
        // the rows matters.
        float position, trackSpeed;
    } cases[] = {
        {{200.0f, 1.0f, 0.0f}, {-0.5f, 0.0f, 0.0f}, 195.0f, -0.5f},
        {{2.0f, 0.5f, 0.0f}, {0.3f, 0.4f, 0.0f}, 997.0f, 0.5f},
        {{400.5f, 60.0f, 0.0f}, {0.0f, 0.2f, 0.0f}, 455.0f, 0.2f},
        {{200.0f, 50.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, 455.0f, 0.2f},   // nowhere near: unchanged
    };
    for (const auto& c : cases) {
        lead->SetPosition(c.at);
        lead->moveSpeed = c.speed;
        lead->PlaceOnTrack();
        EXPECT_NEAR(lead->trackPosition, c.position, 1e-3f);
        EXPECT_NEAR(lead->trackSpeed, c.trackSpeed, 1e-5f);
    }
}

// Derailing needs both speed and a bend: the second row takes the bend a little slower, the third
// is as fast on a straight part.
TEST_F(TrainTest, AFastPlayerTrainDerailsOnASharpBend)
{
    // 455 lies just past the corner at 400: the segment into node 9 turns 90 degrees.
    const struct {
        float position, speed;
        bool derails;
    } cases[] = {{455.0f, 1.2f, true}, {455.0f, 0.98f, false}, {300.0f, 1.2f, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.position << " at " << c.speed);
        CTrainEntity* lead = Train(6, c.position);
        CPedEntity* player = Player();
        lead->SetStatus(VEHICLE_STATUS_PLAYER);
        lead->driver = player;
        lead->trackSpeed = c.speed;
        lead->ControlStep();
        // Stepping the lead alone decides for the whole train. A derailed carriage loses
        // PHYS_FIXED, so that physics can move it instead of the rails.
        for (CTrainEntity* t = lead; t; t = t->carriageBehind) {
            EXPECT_EQ((t->trainFlags & CTrainEntity::kFlagDerailed) != 0, c.derails);
            EXPECT_EQ(t->HasPhys(PHYS_FIXED), !c.derails);
        }
        lead->driver = nullptr;
        CPlayerRecord::ms_players[0].ped = nullptr;
        delete player;
        CTrainService::DeleteTrain(lead);
    }
}

// Water up to the middle of a carriage standing on the track (its box spans 1 below to 2 above its centre).
using TrainSea = StillWater<2>;

// A derailed carriage in the water is lifted: the buoyancy pushes its move speed up as well as turning it.
TEST_F(TrainTest, ADerailedCarriageInTheWaterFloatsUp)
{
    // The water hooks are static, so the default ones are put back at the end of the test.
    CBuoyancy::ms_water = TrainSea::Hooks();
    CTrainEntity* lead = Train(6, 300.0f);
    // Sets up the derailed state by hand: the flag, no longer fixed, and subject to gravity.
    lead->trainFlags |= CTrainEntity::kFlagDerailed;
    lead->m_physicalFlags &= ~PHYS_FIXED;
    lead->m_physicalFlags |= PHYS_AFFECTED_BY_GRAVITY;
    lead->buoyancyConstant = lead->m_mass * 0.008f * 10.0f;
    // Both speeds start at zero, so any upward speed afterwards was gained in this one step.
    lead->moveSpeed = CVec3(0.0f, 0.0f, 0.0f);
    lead->turnSpeed = CVec3(0.0f, 0.0f, 0.0f);
    lead->ControlStep();
    EXPECT_TRUE(lead->m_physicalFlags & PHYS_TOUCHING_WATER);
    EXPECT_GT(lead->moveSpeed.z, 0.0f) << "the lift outweighs gravity";
    CBuoyancy::ms_water = CBuoyancyWater::Defaults();
    CTrainService::DeleteTrain(lead);
}

// Uses the position and speed of the row that does derail in the test before last, 455 at 1.2, so
// the roof makes the difference. It stands over the last carriage and not the lead, which shows
// that the check goes down the chain.
TEST_F(TrainTest, ARoofOverAnyCarriageKeepsAFastTrainOnTheRails)
{
    // A box building 20 units over the last carriage of a train standing just past the corner at 400.
    constexpr int32_t kRoofModel = 130;
    CCollisionShape roof;
    // The shape holds a single box, and the outer box and sphere are filled in by hand to enclose
    // it. The sphere's radius of 30 covers the corners, about 28.3 from the centre.
    roof.AllocateData(0, 1, 0, 0, 0, false);
    roof.data->boxes[0].Set(CVec3(-20.0f, -20.0f, 0.0f), CVec3(20.0f, 20.0f, 2.0f), 0, 0, 0xff);
    roof.box.Set(CVec3(-20.0f, -20.0f, 0.0f), CVec3(20.0f, 20.0f, 2.0f));
    roof.sphere.Set(CVec3(0.0f, 0.0f, 1.0f), 30.0f);
    roof.flags |= COLSHAPE_NOT_EMPTY;
    CAtomicModelDef roofDef;
    roofDef.SetCollision(&roof, false);
    // The table points at objects on this test's stack. The entry is therefore cleared at the end,
    // after the building that uses the model is gone.
    CModelDefStore::ms_models[kRoofModel] = &roofDef;
    CCollisionTests::Init();

    CTrainEntity* lead = Train(6, 455.0f);
    CTrainEntity* last = CTrainService::LastCarriage(lead);
    auto* building = new CBuildingEntity;
    building->SetModelIndexOnly(kRoofModel);
    building->SetPosition(last->GetPosition() + CVec3(0.0f, 0.0f, 20.0f));
    CWorldGrid::AddEntity(building);

    CPedEntity* player = Player();
    lead->SetStatus(VEHICLE_STATUS_PLAYER);
    lead->driver = player;
    lead->trackSpeed = 1.2f;
    lead->ControlStep();
    EXPECT_FALSE(lead->trainFlags & CTrainEntity::kFlagDerailed);
    EXPECT_TRUE(lead->HasPhys(PHYS_FIXED));

    lead->driver = nullptr;
    CPlayerRecord::ms_players[0].ped = nullptr;
    delete player;
    CWorldGrid::RemoveEntity(building);
    delete building;
    CModelDefStore::ms_models[kRoofModel] = nullptr;
    CCollisionTests::Shutdown();
}

// The sweep ahead of a train wakes the resting containers near its point; other resting objects, containers out of
// reach, and the object lists skipped for a standing train stay as they are.
TEST_F(TrainTest, TheSweepAheadWakesRestingContainersOnly)
{
    constexpr int32_t kContainerModel = 151;
    constexpr int32_t kCrateModel = 152;
    CCollisionShape shape;
    shape.box.Set(CVec3(-1.0f, -1.0f, -1.0f), CVec3(1.0f, 1.0f, 1.0f));
    CAtomicModelDef container, crate;
    container.SetCollision(&shape, false);
    crate.SetCollision(&shape, false);
    CModelDefStore::ms_models[kContainerModel] = &container;
    CModelDefStore::ms_models[kCrateModel] = &crate;
    const int16_t saved = CModelIdTable::ids[CModelIdTable::KmbContainerYel];
    // Makes model 151 count as the container while the test runs. The table is static, hence the
    // saved value.
    CModelIdTable::ids[CModelIdTable::KmbContainerYel] = kContainerModel;
    auto resting = [](int32_t model, const CVec3& at) {
        auto* o = new CObjectEntity;
        o->SetModelIndexOnly(model);
        o->EnsureMatrix();
        o->SetPosition(at);
        CWorldGrid::AddEntity(o);
        // Set after the object has been placed and added to the grid, so these steps cannot change
        // the state the test checks.
        o->m_flags |= ENTITY_FLAG_AT_REST;
        return o;
    };
    const CVec3 ahead(1000.0f, 1000.0f, 0.0f);
    CObjectEntity* near = resting(kContainerModel, ahead + CVec3(1.0f, 0.0f, 0.0f));
    CObjectEntity* other = resting(kCrateModel, ahead + CVec3(-1.0f, 0.0f, 0.0f));
    CObjectEntity* far = resting(kContainerModel, ahead + CVec3(200.0f, 0.0f, 0.0f));

    // The call that skips objects has to come first, because the one after it wakes the container
    // for good.
    CTrainEntity::SweepAhead(ahead, 3.0f, nullptr, true);
    EXPECT_TRUE(near->m_flags & ENTITY_FLAG_AT_REST) << "the object lists are skipped";
    CTrainEntity::SweepAhead(ahead, 3.0f, nullptr, false);
    EXPECT_FALSE(near->m_flags & ENTITY_FLAG_AT_REST_MASK);
    // The crate has the same shape and lies just as near as the woken container, so its model
    // alone keeps it at rest. The far container has the right model but lies 200 away, against a
    // radius of 3.
    EXPECT_TRUE(other->m_flags & ENTITY_FLAG_AT_REST);
    EXPECT_TRUE(far->m_flags & ENTITY_FLAG_AT_REST);

    CModelIdTable::ids[CModelIdTable::KmbContainerYel] = saved;
    CModelDefStore::ms_models[kContainerModel] = nullptr;
    CModelDefStore::ms_models[kCrateModel] = nullptr;
}

TEST_F(TrainTest, DoorsSwingOrSlideAndTheLeadDoorsNoiseWhenShut)
{
    CTrainEntity* lead = nullptr;
    ASSERT_TRUE(CTrainService::CreateTrain(1, 1, &lead, nullptr, 0, 0, false, 0, 0, 0));
    ASSERT_EQ(lead->m_modelIndex, 538);
    ASSERT_NE(lead->partFrames[10], nullptr);
    CPedEntity* ped = Ped();
    // Door 4 is not one this code moves, so the call must leave its opening at 0 and raise no
    // event.
    lead->SetDoorOpening(ped, 4, 1.0f);
    EXPECT_EQ(lead->DoorOpenAmount(4), 0.0f) << "only doors 2 and 3";
    EXPECT_EQ(CGlobalEventQueue::Instance()->FindByType(62), nullptr);
    lead->SetDoorOpening(ped, 2, 1.0f);
    // The same door goes by two numbers: door 2 is frame 10, and door 3 is frame 8 further down.
    EXPECT_FLOAT_EQ(lead->DoorOpenAmountById(10), 1.0f);
    EXPECT_FLOAT_EQ(lead->doors[2].angle, -1.2566371f);
    const CEvent* opened = CGlobalEventQueue::Instance()->FindByType(62);
    ASSERT_NE(opened, nullptr);
    EXPECT_FLOAT_EQ(opened->SoundLevel(), 60.0f);
    // The queue is emptied between the two sounds, or the search below could find the opening one
    // again.
    CGlobalEventQueue::Flush();
    lead->SetDoorOpening(ped, 2, 0.0f);
    const CEvent* shut = CGlobalEventQueue::Instance()->FindByType(62);
    ASSERT_NE(shut, nullptr);
    EXPECT_FLOAT_EQ(shut->SoundLevel(), 120.0f);
    CGlobalEventQueue::Flush();

    // Model 570's doors slide along y between 0.25 and 1.25.
    CTrainEntity* coach = lead->carriageBehind;
    ASSERT_EQ(coach->m_modelIndex, 570);
    coach->SetDoorOpening(nullptr, 3, 0.5f);
    // Half open lies midway on the slide: 0.25 + 0.5 * (1.25 - 0.25) = 0.75. The x of the frame
    // stays at the 1 it was built with.
    EXPECT_FLOAT_EQ(SgFrameGetMatrix(coach->partFrames[8])->pos.y, 0.75f);
    EXPECT_FLOAT_EQ(SgFrameGetMatrix(coach->partFrames[8])->pos.x, 1.0f);
    EXPECT_EQ(CGlobalEventQueue::Instance()->FindByType(62), nullptr) << "no ped, no noise";
    delete ped;
}

TEST_F(TrainTest, ThePlayersCoachExchangesNoPassengersAtAStop)
{
    CTrainEntity* lead = nullptr;
    ASSERT_TRUE(CTrainService::CreateTrain(1, 1, &lead, nullptr, 0, 0, false, 0, 0, 0));
    CTrainEntity* coach = lead->carriageBehind;
    ASSERT_EQ(coach->m_modelIndex, 570);
    CPedEntity* player = Player();
    // The player sits in the next carriage back, not in the coach being stepped, yet that coach
    // also drops both its counts.
    player->SetVehicle(coach->carriageBehind);
    player->SetPedFlag(PED_FLAG_IN_VEHICLE, true);
    coach->trainFlags |= CTrainEntity::kFlagDoorsOpen;
    coach->passengerState = 0;
    coach->passengerCounts = 0x33;
    // Each step moves one state on: no one leaves (low nibble 0), no one boards (high nibble 0).
    const uint8_t states[] = {1, 2, 3, 4, 4};
    for (uint8_t expected : states) {
        coach->ControlStep();
        EXPECT_EQ(coach->passengerState, expected);
    }
    EXPECT_EQ(coach->passengerCounts, 0x00);

    // Mission coaches and coaches with closed doors keep their state.
    coach->passengerState = 0;
    // The two conditions are tried one at a time: first a mission coach with open doors, then an
    // ordinary one with closed doors.
    coach->trainFlags |= CTrainEntity::kFlagMission;
    coach->ControlStep();
    // The complement is computed as an int, so the cast brings it back to the width of the flags.
    coach->trainFlags &= static_cast<uint16_t>(~CTrainEntity::kFlagMission);
    coach->trainFlags &= static_cast<uint16_t>(~CTrainEntity::kFlagDoorsOpen);
    coach->ControlStep();
    EXPECT_EQ(coach->passengerState, 0);
    player->SetPedFlag(PED_FLAG_IN_VEHICLE, false);
    player->SetVehicle(nullptr);
}

// The intended passenger is the farthest of the three candidates, about 5.4 away against 2 and
// 3.2, so it is picked only when the other two are ruled out.
TEST_F(TrainTest, ABoarderWalksOutsideTheEntryDoorOnThePlatformSideThenGetsIn)
{
    // A coach on the first side (y = 0) with its doors 1 unit either side: the platform side is y <= 0 whichever way
    // the train runs, so the platform door is at y = -1 and the walk ends at y = -2. The nearest candidate stands on
    // the far side, the next is a police ped. Without ground under the doors no door can be entered: the entry task
    // alone is given.
    const CCarDoorAccess::Probes savedProbes = CCarDoorAccess::ms_probes;
    // The probe hook is replaced for the whole test and reports ground at height 0.
    CCarDoorAccess::ms_probes.probeDown = [](const CVec3&, float, float* z) {
        *z = 0.0f;
        return true;
    };
    const float savedSide = Handling().value28;
    Handling().value28 = 1.0f;
    const struct {
        int32_t direction;
        bool ground;
    } cases[] = {{1, true}, {0, true}, {1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "direction " << c.direction << (c.ground ? "" : " without ground"));
        // Nothing puts the ground back inside the loop, so the row without ground has to stay the
        // last.
        if (!c.ground)
            CCarDoorAccess::ms_probes.probeDown = [](const CVec3&, float, float*) { return false; };
        CTrainEntity* lead = nullptr;
        ASSERT_TRUE(CTrainService::CreateTrain(c.direction, 1, &lead, nullptr, 4, 0, false, 0, 0, 0));
        CTrainEntity* coach = lead->carriageBehind;
        ASSERT_EQ(coach->m_modelIndex, 570);
        const CVec3 at = coach->GetPosition();
        ASSERT_NEAR(at.y, 0.0f, 1e-3f);

        CPedEntity* farSide = Ped();
        farSide->SetPosition(at + CVec3(0.0f, 2.0f, 0.0f));
        CPedEntity* police = Ped(6);
        police->SetPosition(at + CVec3(1.0f, -3.0f, 0.0f));
        CPedEntity* boarder = Ped();
        boarder->SetPosition(at + CVec3(-2.0f, -5.0f, 0.0f));
        // The high digit is the number still to board and the low digit counts those who have:
        // 0x10 becomes 0x11 after one.
        coach->passengerCounts = 0x10;
        coach->BoardPassenger();

        EXPECT_EQ(coach->passengerPed, boarder);
        EXPECT_EQ(coach->passengerCounts, 0x11);
        EXPECT_EQ(farSide->mind->taskManager.GetPrimary(3), nullptr);
        EXPECT_EQ(police->mind->taskManager.GetPrimary(3), nullptr);
        // The cast comes before the type is known. The null and type checks that follow must hold
        // before the steps are read.
        const auto* list = static_cast<const CTaskComplexTaskList*>(boarder->mind->taskManager.GetPrimary(3));
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->GetTypeId(), 244);
        // With ground the list is a walk and then the entry; without it the entry moves up to the
        // first place.
        int32_t step = 0;
        if (c.ground) {
            ASSERT_NE(list->steps[0], nullptr);
            ASSERT_EQ(list->steps[0]->GetTypeId(), 900);
            const auto* walk = static_cast<const CTaskSimpleReachPoint*>(list->steps[0]);
            EXPECT_EQ(walk->moveMode, 4);
            EXPECT_NEAR(walk->target.x, at.x, 1e-3f);
            EXPECT_NEAR(walk->target.y, -2.0f, 1e-3f) << "one unit out from the platform door";
            step = 1;
        }
        ASSERT_NE(list->steps[step], nullptr);
        // Running forward, the platform at y <= 0 is on the coach's right, and running backward on
        // its left. The two directions therefore need different entry tasks.
        EXPECT_EQ(list->steps[step]->GetTypeId(), c.direction ? 700 : 701);
        EXPECT_EQ(list->steps[step + 1], nullptr);

        for (CPedEntity* p : {farSide, police, boarder})
            delete p;
        CTrainService::DeleteTrain(lead);
    }
    Handling().value28 = savedSide;
    CCarDoorAccess::ms_probes = savedProbes;
}

// Writes two records that differ in their creation source and reads them back in the same order.
// Before each load the train is given a misleading source, so code that looked at the train
// instead of the record would read the wrong number of bytes.
TEST_F(TrainTest, SavedCarriagesKeepTheirFlagsAndMissionCarriagesTheServiceSwitch)
{
    CTrainEntity* lead = Train(9, 100.0f);
    lead->trainFlags = 0x0555;
    lead->creationSource = 2;
    CTrainService::trainsDisabled = 1;
    lead->SaveRecord();
    lead->creationSource = 4;
    lead->SaveRecord();
    // The record's own creation source says whether the flag byte follows, not that of the train it is read
    // into (a loader builds every train as a random one first).
    lead->trainFlags = 0;
    // The switch was on when both records were written. Clearing it before each load shows which
    // record brings it back.
    CTrainService::trainsDisabled = 0;
    lead->creationSource = 1;
    testkit::savestream::ReadBack();
    lead->LoadRecord();
    EXPECT_EQ(lead->trainFlags, 0x0555);
    EXPECT_EQ(CTrainService::trainsDisabled, 1);
    EXPECT_EQ(lead->creationSource, 2);
    lead->trainFlags = 0;
    CTrainService::trainsDisabled = 0;
    lead->creationSource = 2;
    lead->LoadRecord();
    EXPECT_EQ(lead->trainFlags, 0x0555);
    EXPECT_EQ(CTrainService::trainsDisabled, 0) << "a random carriage leaves the switch alone";
    // Checked before the extra load below, which runs past the end of the data and sets the flag.
    EXPECT_FALSE(CSerialStream::failed);
    lead->LoadRecord();
    EXPECT_TRUE(CSerialStream::failed) << "nothing left to read";
}

// ---- service ----

TEST_F(TrainTest, FarTrainsGoAndNewOnesComeOnlyBeyondTheCameraRing)
{
    CameraAt(CVec3(90.0f, 0.0f, 0.0f));
    // From the camera, (295, 100) is 205 along x and 100 along y, about 228 in all.
    Train(6, 600.0f);   // centred at (295, 100) and behind: more than 220 away
    CTrainService::trainsDisabled = 1;
    CFrameClock::gameTimeMs = 95000;
    CTrainService::lastUpdateTime = 94000;
    CTrainService::Update();
    EXPECT_EQ(CountCarriages(), 0) << "far trains go even while disabled";
    EXPECT_EQ(CTrainService::randomTrainExists, 1);
    EXPECT_EQ(CTrainService::spawnPending, 0) << "none is spawned while disabled";

    CTrainService::trainsDisabled = 0;
    const struct {
        int32_t node;
        bool made;
    } cases[] = {{2, false}, {8, true}};   // (100, 0): at the camera; (400, 0): 310 away
    for (const auto& c : cases) {
        CTrainService::spawnPending = 1;
        CTrainService::spawnNode = c.node;
        CTrainService::spawnTrack = 0;
        CTrainService::spawnDirection = 1;
        CTrainService::spawnConfig = 9;
        // The service notes the time of its last update, so the clock is moved on before each
        // call.
        CFrameClock::gameTimeMs += 950;
        CTrainService::Update();
        // A request is used up whether or not a train came of it, so a spot too close to the
        // camera is dropped rather than kept waiting.
        EXPECT_EQ(CTrainService::spawnPending, 0);
        EXPECT_EQ(CountCarriages(), c.made ? 1 : 0);
    }
    CTrainEntity* made = CTrainService::FindNearestTrain(true, 400.0f, 0.0f);
    ASSERT_NE(made, nullptr);
    EXPECT_GE(made->driveState.cruiseSpeed, 15);
    // The new train already runs at its cruise speed, which in track units is between 15 / 50 =
    // 0.3 and 44 / 50 = 0.88.
    EXPECT_LE(made->driveState.cruiseSpeed, 44);
    EXPECT_FLOAT_EQ(made->trackSpeed, std::min<float>(made->driveState.cruiseSpeed, 100000.0f) / 50.0f);
}

// The camera stands over the track at distance 200. Walking back from there, node 0 is 200 away
// and node 19 about 206, both within the ring that is checked.
TEST_F(TrainTest, TheMainTrackSpawnWalksBackFromTheCameraToTheRing)
{
    CameraAt(CVec3(200.0f, 0.0f, 0.0f));
    CFrameClock::gameTimeMs = 95000;
    CTrainService::lastUpdateTime = 94000;
    // It is not fixed which pass asks for a train, so the loop runs until one does. The limit
    // keeps a service that never asks from hanging the test.
    for (int32_t i = 0; i < 200 && !CTrainService::spawnPending; ++i) {
        CFrameClock::gameTimeMs += 950;
        CTrainService::Update();
    }
    ASSERT_EQ(CTrainService::spawnPending, 1);
    EXPECT_EQ(CTrainService::spawnTrack, 0);
    EXPECT_EQ(CTrainService::spawnConfig, 1u) << "the first main-track train uses row 1";
    const CVec3 at = CTrainTracks::nodes[0][CTrainService::spawnNode].Position();
    const float d = std::sqrt((at.x - 200.0f) * (at.x - 200.0f) + at.y * at.y);
    EXPECT_GE(d, 170.0f);
    EXPECT_LE(d, 220.0f);
}

TEST_F(TrainTest, SkippingToTheNextStationPassesLockedOnes)
{
    // Stations along track 0 at 100, 300, 500, 700, 850, 950; the second and third lie in a locked region.
    const float distances[6] = {100, 300, 500, 700, 850, 950};
    // The world places of the distances above; both must describe the same points, since the skip
    // uses the distance to move the train and the place to load the world.
    const CVec3 places[6] = {{100, 0, 0}, {300, 0, 0}, {400, 100, 0}, {200, 100, 0}, {50, 100, 0}, {0, 50, 0}};
    for (int32_t s = 0; s < 6; ++s) {
        CTrainTracks::stationDistance[s] = distances[s];
        CTrainTracks::stations[s][0] = places[s].x;
        CTrainTracks::stations[s][1] = places[s].y;
        CTrainTracks::stations[s][2] = places[s].z;
    }
    CZoneMap::Init();
    CZoneMap::AddZone("LOCKED", 3, 5, "LOCKED", 250.0f, -10.0f, -50.0f, 450.0f, 110.0f, 50.0f);
    CStatTracker::WriteValue(181, 0.0f);
    CTimeOfDay::SetTime(10, 0, 1);
    // Static because the lambda captures nothing and could not reach an ordinary local variable.
    static CVec3 loadedAt;
    CTrainService::ms_loadWorldAt = [](const CVec3& p) { loadedAt = p; };

    CTrainEntity* lead = Train(6, 120.0f);
    EXPECT_FALSE(CTrainService::IsNextStationOpen(lead->carriageBehind));
    ASSERT_TRUE(CTrainService::SkipToNextStation(lead->carriageBehind));
    // The train goes on from 120 past 300 and 500, both in the locked zone, to 700, and is set
    // down 20 short of it with a slow roll. The call was made on the second carriage but moves the
    // lead.
    EXPECT_FLOAT_EQ(lead->trackPosition, 680.0f);
    EXPECT_FLOAT_EQ(lead->trackSpeed, 0.1f);
    EXPECT_FLOAT_EQ(loadedAt.x, 200.0f);
    EXPECT_FLOAT_EQ(loadedAt.y, 100.0f);
    // From the lead at (105, 0) to (200, 100): 137.9 / 20 + 23 minutes.
    EXPECT_EQ(CTimeOfDay::hours * 60 + CTimeOfDay::minutes, 10 * 60 + 29);

    // This zone covers all six stations. The search must give up after a full round and leave the
    // train where it was.
    CZoneMap::AddZone("ALL", 3, 5, "ALL", -100.0f, -100.0f, -50.0f, 500.0f, 200.0f, 50.0f);
    lead->trackPosition = 120.0f;
    EXPECT_FALSE(CTrainService::SkipToNextStation(lead)) << "no open station: the search ends";
    EXPECT_FLOAT_EQ(lead->trackPosition, 120.0f);
    CZoneMap::Init();
    // The hook is static and would otherwise still point at this test's lambda.
    CTrainService::ms_loadWorldAt = CTrainService::LoadWorldAt;
}

// Checks the shared sample track rather than the rectangle: a loop around the street's centre line
// with two long sides of 2 * h and two ends of 2 * side, hence 4 * h + 4 * side.
TEST_F(TrainTest, TheSampleWorldTrackRunsAlongItsStreet)
{
    // The rectangle is dropped first, then its file is overwritten, and the usual reset and load
    // follow.
    CTrainTracks::Shutdown();
    m_folders.WriteData("data/paths/tracks.dat", testkit::SampleTrackText());
    OsBundleIndexReset();
    CTrainEntity::LoadTracks();
    ASSERT_TRUE(CTrainTracks::IsLoaded(0));
    const float h = testkit::kSampleTrackHalfLength, side = testkit::kSampleTrackSide;
    EXPECT_NEAR(CTrainTracks::length[0], 4.0f * h + 4.0f * side, 0.01f);
    EXPECT_NEAR(CTrainTracks::stations[0][1], testkit::kSampleStreetY - side, 0.01f);
    // All the nodes must lie on one of the two long sides, so none may stand partway across an
    // end.
    for (int32_t i = 0; i < CTrainTracks::nodeCount[0]; ++i)
        EXPECT_NEAR(std::fabs(CTrainTracks::nodes[0][i].Position().y - testkit::kSampleStreetY), side, 0.125f);
}

} // namespace
