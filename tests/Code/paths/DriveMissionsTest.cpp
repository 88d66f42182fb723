/*
 * Checks the drive mission rules and the traffic control calls that set them going. The table
 * tests hand bare drive state records, contexts and explicit times to static functions, so they
 * need neither a world nor the global clock. The later tests put real vehicles on a small road
 * network, with the global clock pinned at 40000 ms, which makes the expected time stamps absolute
 * numbers. In both groups expected controls are built by Out and compared field by field through
 * ExpectControls.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Code/Core/EntityPools.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/PositionedObject.h"
#include "Code/Core/TrackedRef.h"
#include "Code/paths/DriveMissions.h"
#include "Code/paths/TrafficControl.h"
#include "Code/paths/VehicleDriveState.h"
#include "Code/vehicles/VehicleEntity.h"
#include "tests/Code/paths/RoadFixture.h"

namespace {

// A failure is reported at a line inside this helper, so the label in what is the only hint to
// which case broke. The checks do not stop at the first mismatch, so one run shows all four
// fields.
void ExpectControls(const CDriveControls& got, const CDriveControls& want, const char* what)
{
    EXPECT_NEAR(got.steer, want.steer, 1e-6f) << what;
    EXPECT_NEAR(got.gas, want.gas, 1e-6f) << what;
    EXPECT_NEAR(got.brake, want.brake, 1e-6f) << what;
    EXPECT_EQ(got.handbrake, want.handbrake) << what;
}

// The first three arguments are floats in the order steer, gas, brake; swapping two still compiles
// and only changes what a case expects.
CDriveControls Out(float steer, float gas, float brake, bool handbrake)
{
    CDriveControls c;
    c.steer = steer;
    c.gas = gas;
    c.brake = brake;
    c.handbrake = handbrake;
    return c;
}

// FixedOutputs returns true and fills the controls when the mission code alone decides them, and
// false when it does not. Codes 68 and 69 stand on either side of the boundary above which codes
// roll free, and 127 and -128 are the ends of the int8_t that stores a mission in the drive state.
TEST(DriveMissionsTable, StoppedHaltedAndArrivedStopAndUnknownCodesRollFree)
{
    const CDriveControls stop = Out(0.0f, 0.0f, 0.5f, true);
    const CDriveControls none = Out(0.0f, 0.0f, 0.0f, false);
    struct Case {
        int32_t mission;
        bool fixed;
        CDriveControls out;
    } cases[] = {
        {0, true, stop}, {10, true, stop}, {11, true, stop}, {7, true, none}, {27, true, none}, {28, true, none},
        {69, true, none}, {100, true, none}, {127, true, none}, {-3, true, none}, {-128, true, none},
        {1, false, {}}, {9, false, {}}, {68, false, {}},
    };
    for (const Case& c : cases) {
        // Prefilled with values no case expects, so a call that returns true without writing every
        // field fails the comparison. For codes that return false the contents are not checked.
        CDriveControls out = Out(9, 9, 9, true);
        EXPECT_EQ(CDriveMissions::FixedOutputs(c.mission, &out), c.fixed) << c.mission;
        if (c.fixed)
            ExpectControls(out, c.out, std::to_string(c.mission).c_str());
    }
}

// The mapping cannot be turned round, since 8 and 33 both lead to 9. FallBackToDirectTwin writes
// the twin into the drive state and reports whether there was one.
TEST(DriveMissionsTable, RoadMissionsFallBackToTheirDirectTwins)
{
    const int32_t twins[][2] = {{2, 3},   {4, 5},   {8, 9},   {12, 13}, {15, 16}, {17, 18}, {43, 44},
                                {65, 29}, {66, 30}, {67, 31}, {68, 32}, {33, 9}};
    for (const auto& t : twins) {
        EXPECT_EQ(CDriveMissions::DirectTwin(t[0]), t[1]) << t[0];
        CVehicleDriveState d;
        d.driveMission = static_cast<int8_t>(t[0]);
        EXPECT_TRUE(CDriveMissions::FallBackToDirectTwin(d));
        EXPECT_EQ(d.driveMission, t[1]);
    }
    // -1 means no twin, and the mission then stays as it was. 3 and 9 are themselves twins of
    // other missions, so falling back a second time changes nothing.
    for (int32_t m : {0, 1, 3, 9, 52, 54, 61, 100}) {
        EXPECT_EQ(CDriveMissions::DirectTwin(m), -1) << m;
        CVehicleDriveState d;
        d.driveMission = static_cast<int8_t>(m);
        EXPECT_FALSE(CDriveMissions::FallBackToDirectTwin(d));
        EXPECT_EQ(d.driveMission, static_cast<int8_t>(m));
    }
}

// With a null target most of the listed missions become 0, but 39 turns into 42, while 41 and 8
// carry on without one. With a target present, 16 and 39 are left alone.
TEST(DriveMissionsTable, MissionsWhoseTargetIsGoneStop)
{
    CWorldEntity target;
    struct Case {
        int32_t mission;
        bool hasTarget;
        int32_t after;
    } cases[] = {
        {16, false, 0}, {15, false, 0}, {19, false, 0}, {27, false, 0}, {32, false, 0}, {37, false, 0},
        {55, false, 0}, {39, false, 42}, {41, false, 41}, {8, false, 8}, {16, true, 16}, {39, true, 39},
    };
    for (const Case& c : cases) {
        CVehicleDriveState d;
        d.driveMission = static_cast<int8_t>(c.mission);
        d.targetEntity = c.hasTarget ? &target : nullptr;
        // The return value tells whether the mission was changed, not whether the target is
        // missing: 41 without a target stays 41 and gives false, 39 becomes 42 and gives true.
        EXPECT_EQ(CDriveMissions::ApplyMissingTargetRule(d), c.after != c.mission) << c.mission;
        EXPECT_EQ(d.driveMission, c.after) << c.mission;
    }
}

// Codes expected to yield mission hand its controls through untouched; the others replace them.
// The context has 2000 ms left, so the coast turns are still in their first phase. Its timeStep is
// not set before the first loop, so case 19, which expects 0.2 + 0.05 = 0.25, relies on the
// default being 1.
TEST(DriveMissionsTable, ManoeuvreOutputsWhileActive)
{
    const CDriveControls mission = Out(0.3f, 0.8f, 0.0f, false);
    CManoeuvreContext c;
    c.steerLimit = 0.6f;
    c.currentSteer = 0.2f;
    c.now = 10000;
    c.endTime = 12000;
    struct Case {
        int32_t manoeuvre;
        float forwardSpeed;
        CDriveControls out;
    } cases[] = {
        {0, 0.0f, mission},
        {1, 0.0f, Out(0, 0, 0.2f, false)},
        {2, 0.0f, mission},
        {3, 0.04f, Out(-0.3f, -0.5f, 0, false)},
        {3, 0.05f, Out(-0.3f, 0, 0.5f, false)},
        {4, 0.0f, Out(1, 0, 0, true)},
        {5, 0.0f, Out(-1, 0, 0, true)},
        {6, 0.0f, Out(0, 0, 0, true)},
        {7, 0.0f, Out(1, 1, 0, false)},
        {8, 0.0f, Out(-1, 1, 0, false)},
        {9, 0.0f, Out(0, 0.5f, 0, false)},
        {10, 0.0f, Out(-0.25f, 0, 0.001f, false)},
        {11, 0.0f, Out(0.25f, 0, 0.001f, false)},
        {12, 0.0f, mission},
        {13, 0.0f, Out(0.6f, -0.75f, 0, false)},
        {14, 0.0f, Out(-0.6f, -0.75f, 0, false)},
        {15, 0.0f, mission},
        {18, 0.0f, mission},
        {19, 0.0f, Out(0.25f, 0, 0, false)},
        {20, 0.0f, Out(-0.25f, 0, 0.001f, false)},
        {21, 0.0f, Out(0.25f, 0, 0.001f, false)},
        {22, 0.1f, Out(0, -0.5f, 0, false)},
        {22, 0.11f, Out(0, 0, 0.5f, false)},
        {23, 0.0f, Out(0.2f, 1, 0, false)},
        {24, 0.0f, Out(0, 0, 1, false)},
        {25, 0.0f, mission},
    };
    // Two codes depend on forward speed, with different edges. Code 3 mirrors the mission's
    // steering, 0.3 to -0.3, and already brakes at exactly 0.05; code 22 still reverses at exactly
    // 0.1 and brakes only above it.
    for (const Case& k : cases) {
        c.forwardSpeed = k.forwardSpeed;
        ExpectControls(CDriveMissions::ManoeuvreOutputs(k.manoeuvre, mission, c), k.out,
                       std::to_string(k.manoeuvre).c_str());
    }

    // The coast turns flip their steering for the last 1250 ms.
    c.now = c.endTime - 1250;
    EXPECT_EQ(CDriveMissions::ManoeuvreOutputs(10, mission, c).steer, -0.25f);
    // The flip is strict: with exactly 1250 ms left the steering is still -0.25, and with 1249 ms
    // left it is 0.25.
    c.now = c.endTime - 1249;
    EXPECT_EQ(CDriveMissions::ManoeuvreOutputs(10, mission, c).steer, 0.25f);
    // Turning harder: further in the present direction, zero counts as negative, never past 0.5, a full brake
    // in the frame it ends.
    struct Turn {
        // The steering moves by 0.05 per unit of time step, so -0.2 with a step of 2 ends at -0.3,
        // and 0.48 + 0.05 = 0.53 is cut to 0.5.
        float steer, step;
        bool expiring;
        float after, brake;
    } turns[] = {{0.2f, 1.0f, false, 0.25f, 0}, {-0.2f, 2.0f, false, -0.3f, 0}, {0.0f, 1.0f, false, -0.05f, 0},
                 {0.48f, 1.0f, false, 0.5f, 0},  {0.2f, 1.0f, true, 0.25f, 1}};
    for (const Turn& t : turns) {
        c.currentSteer = t.steer;
        c.timeStep = t.step;
        c.expiring = t.expiring;
        // The result grows from the context's currentSteer; the mission's own steer of 0.3 plays
        // no part.
        const CDriveControls o = CDriveMissions::ManoeuvreOutputs(19, mission, c);
        EXPECT_NEAR(o.steer, t.after, 1e-6f) << t.steer;
        EXPECT_EQ(o.brake, t.brake) << t.steer;
    }
}

// Ending a manoeuvre may also refresh the two time stamps, depending on the code: 1 and 24 refresh
// both, 3, 13 and 14 only lastUnblockedTime, 4 and 10 neither. Codes 20 and 21 do not end in 0 but
// pass into manoeuvre 1, with a new end time 4000 ms after the moment of ending, here 9001.
TEST(DriveMissionsTable, AManoeuvreIsActiveAtItsEndTimeAndEndsAMillisecondLater)
{
    struct Case {
        int32_t manoeuvre;
        int32_t after;          // manoeuvre once ended
        uint32_t afterEnd;      // its end time then (0 = not checked)
        bool unblockedStamped;
        bool movingStamped;
    } cases[] = {
        {1, 0, 0, true, true},     {3, 0, 0, true, false},   {13, 0, 0, true, false}, {14, 0, 0, true, false},
        {10, 0, 0, false, false},  {4, 0, 0, false, false},  {24, 0, 0, true, true},
        {20, 1, 5001 + 4000, false, false},                  {21, 1, 5001 + 4000, false, false},
    };
    for (const Case& c : cases) {
        CVehicleDriveState d;
        d.manoeuvre = static_cast<int8_t>(c.manoeuvre);
        d.manoeuvreEndTime = 5000;
        // Both stamps start at 1, a value no call here would write, so an untouched stamp can be
        // told from one set to 5001.
        d.lastUnblockedTime = d.lastMovingTime = 1;
        EXPECT_TRUE(CDriveMissions::IsManoeuvreActive(d, 5000)) << c.manoeuvre;
        EXPECT_FALSE(CDriveMissions::EndExpiredManoeuvre(d, 5000)) << c.manoeuvre;
        EXPECT_EQ(d.manoeuvre, c.manoeuvre);
        EXPECT_FALSE(CDriveMissions::IsManoeuvreActive(d, 5001)) << c.manoeuvre;
        EXPECT_TRUE(CDriveMissions::EndExpiredManoeuvre(d, 5001)) << c.manoeuvre;
        EXPECT_EQ(d.manoeuvre, c.after) << c.manoeuvre;
        if (c.afterEnd) {
            EXPECT_EQ(d.manoeuvreEndTime, c.afterEnd) << c.manoeuvre;
        }
        EXPECT_EQ(d.lastUnblockedTime, c.unblockedStamped ? 5001u : 1u) << c.manoeuvre;
        EXPECT_EQ(d.lastMovingTime, c.movingStamped ? 5001u : 1u) << c.manoeuvre;
    }
    // The markers are not ended here; codes outside 1..24 are no manoeuvre.
    for (int32_t m : {2, 12}) {
        // The time asked about is 85 seconds past the end time, yet 2 and 12 still count as
        // active: the end time has no say for them.
        CVehicleDriveState d;
        d.manoeuvre = static_cast<int8_t>(m);
        d.manoeuvreEndTime = 5000;
        EXPECT_TRUE(CDriveMissions::IsManoeuvreActive(d, 90000));
        EXPECT_FALSE(CDriveMissions::EndExpiredManoeuvre(d, 90000));
    }
    // Asked both before and after the end time, so the answer must come from the code and not from
    // the clock.
    for (int32_t m : {0, 25, -1}) {
        CVehicleDriveState d;
        d.manoeuvre = static_cast<int8_t>(m);
        d.manoeuvreEndTime = 5000;
        EXPECT_FALSE(CDriveMissions::IsManoeuvreActive(d, 100));
        EXPECT_FALSE(CDriveMissions::EndExpiredManoeuvre(d, 9000));
    }
}

// The reverse-out flag waits until the vehicle has somewhere to go. While the mission is Stopped
// or Arrived the call does nothing and the flag survives for a later one.
TEST(DriveMissionsTable, ParkedVehiclesBackOutWhenGivenAMission)
{
    CVehicleDriveState d;
    d.previousNode = CNodeAddress{1, 1};
    d.currentNode = CNodeAddress{1, 2};
    d.nextNode = CNodeAddress{1, 3};
    d.SetFlag(DRIVE_FLAG_REVERSE_OUT_ON_START, true);
    for (int8_t m : {DriveMission::Stopped, DriveMission::Arrived}) {
        d.driveMission = m;
        EXPECT_FALSE(CDriveMissions::ApplyReverseOutOnStart(d, 700));
    }
    d.driveMission = DriveMission::Cruise;
    // The flag is used up, and the reversing runs for 2000 ms, from 700 to 2700. Current and next
    // node change places, 2 and 3 becoming 3 and 2, and the previous node becomes the old current
    // one, so previous and next are both 2.
    EXPECT_TRUE(CDriveMissions::ApplyReverseOutOnStart(d, 700));
    EXPECT_FALSE(d.HasFlag(DRIVE_FLAG_REVERSE_OUT_ON_START));
    EXPECT_EQ(d.manoeuvre, DriveManoeuvre::ReverseStraight);
    EXPECT_EQ(d.manoeuvreEndTime, 2700u);
    EXPECT_EQ(d.currentNode, (CNodeAddress{1, 3}));
    EXPECT_EQ(d.nextNode, (CNodeAddress{1, 2}));
    EXPECT_EQ(d.previousNode, (CNodeAddress{1, 2}));
    // With the flag cleared a second call must do nothing; otherwise it would swap the nodes back
    // and restart the reversing.
    EXPECT_FALSE(CDriveMissions::ApplyReverseOutOnStart(d, 800));
}

// Both arrays of a style are indexed by the kind of obstacle, and style 6 is the one that treats
// the kinds differently. A style beyond the table, such as 200, gets the same rules as style 0.
TEST(DriveStateRecord, StylesAndRouteNodes)
{
    struct Case {
        uint8_t style;
        uint8_t avoid[3];
        uint8_t slowDown[3];
        uint8_t signals;
    } cases[] = {
        {0, {0, 0, 0}, {2, 2, 2}, 1}, {1, {0, 0, 0}, {1, 1, 1}, 1}, {2, {1, 1, 1}, {0, 0, 0}, 0},
        {3, {0, 0, 0}, {0, 0, 0}, 0}, {4, {0, 0, 0}, {2, 2, 2}, 0}, {5, {1, 1, 1}, {0, 0, 0}, 1},
        {6, {1, 0, 1}, {0, 1, 1}, 1}, {200, {0, 0, 0}, {2, 2, 2}, 1},
    };
    for (const Case& c : cases) {
        const CDriveStyleRules& r = DriveStyleRules(c.style);
        for (int32_t k = 0; k < 3; ++k) {
            EXPECT_EQ(r.avoid[k], c.avoid[k]) << int(c.style) << " " << k;
            EXPECT_EQ(r.slowDown[k], c.slowDown[k]) << int(c.style) << " " << k;
        }
        EXPECT_EQ(r.signals, c.signals) << int(c.style);
    }
    // Full takes the slowed speed, half the mean, none the unslowed speed.
    EXPECT_EQ(DriveStyleRules(0).SlowedSpeed(OBSTACLE_VEHICLE, 4.0f, 10.0f), 4.0f);
    // A slowDown of 1 takes the mean, (4 + 10) / 2 = 7; a value of 2 gives 4 and a value of 0
    // gives 10.
    EXPECT_EQ(DriveStyleRules(1).SlowedSpeed(OBSTACLE_PED, 4.0f, 10.0f), 7.0f);
    EXPECT_EQ(DriveStyleRules(6).SlowedSpeed(OBSTACLE_VEHICLE, 4.0f, 10.0f), 10.0f);
    EXPECT_EQ(DriveStyleRules(6).SlowedSpeed(OBSTACLE_OBJECT, 4.0f, 10.0f), 7.0f);

    CVehicleDriveState d;
    for (int16_t i = 0; i < 3; ++i)
        d.routeNodes[d.routeNodeCount++] = CNodeAddress{2, static_cast<uint16_t>(10 + i)};
    // The remaining nodes move up one place and keep their order, so the next node to drive to is
    // at index 0 again.
    d.DropFirstRouteNode();
    EXPECT_EQ(d.routeNodeCount, 2);
    EXPECT_EQ(d.routeNodes[0], (CNodeAddress{2, 11}));
    EXPECT_EQ(d.routeNodes[1], (CNodeAddress{2, 12}));
    d.DropFirstRouteNode();
    d.DropFirstRouteNode();
    d.DropFirstRouteNode();   // an empty route stays empty
    EXPECT_EQ(d.routeNodeCount, 0);
}

// Vehicles on a road network written in the area format.
class DriveMissionsTest : public RoadFixture {
protected:
    // The clock fields are static and shared with other tests, so their values are saved before
    // being pinned and put back in TearDown. A time step of 1 lets the per-step amounts show up
    // unscaled.
    void SetUp() override
    {
        RoadFixture::SetUp();
        CEntityPools::Create();
        CMatrixLinkPool::Init();
        CTrackedRefStore::Init();
        m_savedTime = CFrameClock::gameTimeMs;
        m_savedStep = CFrameClock::timeStep;
        CFrameClock::gameTimeMs = 40000;
        CFrameClock::timeStep = 1.0f;
    }
    // The pools are destroyed here, so each test deletes its vehicle before it returns. randomCars
    // is a static counter and would otherwise carry over into the next test.
    void TearDown() override
    {
        CFrameClock::gameTimeMs = m_savedTime;
        CFrameClock::timeStep = m_savedStep;
        CMatrixLinkPool::Shutdown();
        CEntityPools::Destroy();
        CTrafficControl::randomCars = 0;
        RoadFixture::TearDown();
    }
    uint32_t m_savedTime = 0;
    float m_savedStep = 1.0f;
};

// The unblocked stamp is set 2000 ms ahead of the clock, 42000 against 40000, while the moving
// stamp is the present time. The counter is preset to 10 so that its reset to 0 can be seen.
TEST_F(DriveMissionsTest, SwitchToPhysicalDrivingKeepsTheMission)
{
    CVehicleEntity* v = new CVehicleEntity(1);
    v->SetStatus(VEHICLE_STATUS_TRAFFIC);
    v->driveState.driveMission = DriveMission::Cruise;
    v->driveState.manoeuvre = DriveManoeuvre::Wait;
    v->m_counterByte = 10;
    CTrafficControl::SwitchToPhysicalDriving(v);
    EXPECT_EQ(v->GetStatus(), VEHICLE_STATUS_PHYSICS);
    EXPECT_EQ(v->driveState.driveMission, DriveMission::Cruise);
    EXPECT_EQ(v->driveState.manoeuvre, 0);
    EXPECT_EQ(v->driveState.lastUnblockedTime, 42000u);
    EXPECT_EQ(v->driveState.lastMovingTime, 40000u);
    EXPECT_EQ(v->m_counterByte, 0);
    delete v;
}

// ProcessManoeuvre takes the mission's controls in c and overwrites them when it returns true, so
// c is reset to mission before each call. Time and step come from the global clock, the present
// steering from steerAngle.
TEST_F(DriveMissionsTest, ProcessManoeuvreEndsTurningHarderWithAFullBrakeAndBoostPushes)
{
    CVehicleEntity* v = new CVehicleEntity(1);
    CDriveControls mission = Out(0.1f, 0.7f, 0.0f, false);
    v->steerAngle = 0.3f;
    v->driveState.manoeuvre = DriveManoeuvre::TurnHarder;
    v->driveState.manoeuvreEndTime = 40000;
    CDriveControls c = mission;
    EXPECT_TRUE(CDriveMissions::ProcessManoeuvre(*v, c, 0.6f));
    ExpectControls(c, Out(0.35f, 0, 0, false), "turning harder");
    CFrameClock::gameTimeMs = 40001;
    c = mission;
    // One millisecond past the end the manoeuvre is cleared to 0, yet this call still returns true
    // with its steering and a full brake. Only the next call hands control back to the mission.
    EXPECT_TRUE(CDriveMissions::ProcessManoeuvre(*v, c, 0.6f));
    ExpectControls(c, Out(0.35f, 0, 1, false), "its last frame");
    EXPECT_EQ(v->driveState.manoeuvre, 0);
    c = mission;
    EXPECT_FALSE(CDriveMissions::ProcessManoeuvre(*v, c, 0.6f));
    ExpectControls(c, mission, "the mission again");

    // A coast turn that ends into a wait: the wait's outputs at once.
    v->driveState.manoeuvre = DriveManoeuvre::CoastTurnThenWaitA;
    v->driveState.manoeuvreEndTime = 40000;
    c = mission;
    EXPECT_TRUE(CDriveMissions::ProcessManoeuvre(*v, c, 0.6f));
    ExpectControls(c, Out(0, 0, 0.2f, false), "the wait");
    // The clock already stands at 40001, so the turn is over at once and the wait runs 4000 ms
    // from now, not from the old end time.
    EXPECT_EQ(v->driveState.manoeuvreEndTime, 44001u);

    v->m_matrix->forward = CVec3(0, 1, 0);
    v->moveSpeed = CVec3(0, 0, 0);
    v->driveState.manoeuvre = DriveManoeuvre::Boost;
    v->driveState.manoeuvreEndTime = 50000;
    // A doubled step shows that the push scales with time: 0.012 per unit along the forward vector
    // gives 0.024. The speed is changed directly, on top of the full gas.
    CFrameClock::timeStep = 2.0f;
    c = mission;
    EXPECT_TRUE(CDriveMissions::ProcessManoeuvre(*v, c, 0.6f));
    EXPECT_NEAR(v->moveSpeed.y, 0.024f, 1e-7f);
    EXPECT_EQ(c.gas, 1.0f);
    delete v;
}

TEST_F(DriveMissionsTest, SetVehicleDestinationPlansTheRouteFromTheVehicle)
{
    // Twelve nodes 20 apart run from x = -100 to x = 120, longer than one planned route can cover.
    const std::vector<int32_t> line = CarLine(12, -100.0f, 0.0f, 20.0f, 20);
    // A second network the first does not reach (another region), and a lake of water nodes beside the road.
    const int32_t island = w.AddCarNode(-100.0f, 300.0f, 0.0f);
    w.Node(island).region = 2;
    const int32_t islandB = w.AddCarNode(-80.0f, 300.0f, 0.0f);
    w.Node(islandB).region = 2;
    // The island nodes are joined to each other but not to the road, so the destination there does
    // have a node nearby and only the way to it is missing.
    w.Connect(island, islandB, 20);
    std::vector<int32_t> lake;
    for (int32_t i = 0; i < 4; ++i) {
        lake.push_back(w.AddCarNode(-100.0f + i * 20.0f, -200.0f, 0.0f, testkit::RoadSpawnRate(15) | testkit::kRoadNodeWater));
        if (i > 0)
            w.Connect(lake[i - 1], lake[i], 20);
    }
    Load();

    CVehicleEntity* v = new CVehicleEntity(1);
    v->SetPosition(CVec3(-102.0f, 1.0f, 0.0f));
    // Both lanes start at 2 so that their reset to 0 by the new route is visible.
    v->driveState.currentLane = v->driveState.nextLane = 2;
    EXPECT_EQ(CTrafficControl::SetVehicleDestination(v, CVec3(121.0f, 0.0f, 0.0f), false), 0);
    // A reference, so the checks further down see the state left by the latest call.
    const CVehicleDriveState& d = v->driveState;
    EXPECT_EQ(d.targetPoint, CVec3(121.0f, 0.0f, 0.0f));
    EXPECT_TRUE(d.previousNode.IsNone());
    EXPECT_EQ(d.currentNode, A(line[0]));
    EXPECT_EQ(d.nextNode, A(line[1]));
    // Eight nodes were found, nearest first; the two now driven are dropped from the plan.
    ASSERT_EQ(d.routeNodeCount, 6);
    // The plan ends at line[7], x = 40, well short of the destination at 121; the stored target
    // point keeps the real goal.
    for (int32_t i = 0; i < 6; ++i)
        EXPECT_EQ(d.routeNodes[i], A(line[i + 2])) << i;
    EXPECT_EQ(d.currentLane, 0);
    EXPECT_EQ(d.nextLane, 0);
    // The search must leave no marks on the nodes, because the calls below search the same network
    // again.
    EXPECT_TRUE(AllNodesUnvisited());

    // A vehicle already past its nearest node drops it from the start of the route.
    v->SetPosition(CVec3(-89.0f, 1.0f, 0.0f));
    EXPECT_EQ(CTrafficControl::SetVehicleDestination(v, CVec3(21.0f, 0.0f, 0.0f), false), 0);
    EXPECT_EQ(d.currentNode, A(line[1]));
    EXPECT_EQ(d.nextNode, A(line[2]));

    // No route to the island: the vehicle is put back on its road, with no planned nodes.
    v->SetPosition(CVec3(-98.0f, 1.0f, 0.0f));
    // This has to be a copy taken before the call, since d changes along with the vehicle.
    const CNodeAddress current = d.currentNode;
    // A result of 1 means no route was found. The target point is stored all the same.
    EXPECT_EQ(CTrafficControl::SetVehicleDestination(v, CVec3(-80.0f, 300.0f, 0.0f), false), 1);
    EXPECT_EQ(d.routeNodeCount, 0);
    EXPECT_EQ(d.targetPoint, CVec3(-80.0f, 300.0f, 0.0f));
    EXPECT_EQ(d.currentNode, current);

    // A boat routes over the water nodes only when asked to; otherwise the search keeps to the land nodes.
    v->SetPosition(CVec3(-101.0f, -199.0f, 0.0f));
    EXPECT_EQ(CTrafficControl::SetVehicleDestination(v, CVec3(-40.0f, -200.0f, 0.0f), true), 0);
    EXPECT_EQ(d.currentNode, A(lake[0]));
    EXPECT_EQ(d.nextNode, A(lake[1]));
    // The lake route has four nodes; two become the current and next node, which leaves two in the
    // plan.
    EXPECT_EQ(d.routeNodeCount, 2);
    // Same position and destination, only the last argument differs: the start is now a land node
    // about 200 units away, although a water node lies right beside the vehicle.
    EXPECT_EQ(CTrafficControl::SetVehicleDestination(v, CVec3(-40.0f, -200.0f, 0.0f), false), 0);
    EXPECT_EQ(d.currentNode, A(line[0]));
    EXPECT_EQ(d.nextNode, A(line[1]));
    delete v;
}

} // namespace
