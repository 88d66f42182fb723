/*
 * Flies one helicopter or plane at a time through CTrafficControl and checks the control values,
 * mission changes and projectile launches that result. Most tests place an aircraft, set the
 * fields its mission reads and call Fly for a single pass; the probing and firing tests also call
 * the CTrafficControl functions directly. The clock is shared state that moves only when a test
 * writes it: the gap between CFrameClock::history[0] and gameTimeMs decides whether periodic work
 * is due. Projectiles are shared too, so shots are counted as the difference before and after a
 * call.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Code/ai/PedMind.h"
#include "Code/objects/ProjectileManager.h"
#include "testkit/ProjectileWatch.h"
#include "Code/peds/PedEntity.h"
#include "Code/paths/DriveMissions.h"
#include "Code/tasks/PedTaskManager.h"
#include "Code/tasks/RoamTasks.h"
#include "Code/vehicles/HelicopterEntity.h"
#include "Code/vehicles/PlaneEntity.h"
#include "TrafficFixture.h"

namespace {

// The projectiles the game has launched and not yet ended, and the newest of them.
int32_t Launches() { return static_cast<int32_t>(testkit::ProjectilesInFlight().size()); }
// With nothing in flight this gives an empty record, since back() on an empty vector is undefined.
// Check the launch count first, or the fields read here may belong to no shot or to an earlier
// one.
testkit::ProjectileInFlight LastLaunch()
{
    const std::vector<testkit::ProjectileInFlight> all = testkit::ProjectilesInFlight();
    return all.empty() ? testkit::ProjectileInFlight{} : all.back();
}

// The aircraft all start from one pose, seed and cruise speed, so the expected numbers can be
// worked out by hand. The helpers return raw pointers, and the test that asks for an aircraft
// deletes it.
class AircraftMissionsTest : public TrafficFixture {
protected:
    static constexpr int32_t kHeli = 497, kPlane = 476;

    void SetUp() override
    {
        TrafficFixture::SetUp();
        AddModel(kHeli, 3, 10.0f);
        AddModel(kPlane, 4, 10.0f);
        // The same 500 ms and 1000 ms periods as the game time: the probes run only when a test moves the clock.
        CFrameClock::history[0] = CFrameClock::gameTimeMs;
        // Projectiles are held outside the fixture, so one left over from another test would show
        // up in Launches and LastLaunch.
        CProjectileManager::RemoveAll();
    }
    void TearDown() override
    {
        CProjectileManager::RemoveAll();
        TrafficFixture::TearDown();
    }

    // An aircraft at a point facing along +x, at rest, flown by the AI on a mission.
    template <class T>
    static T* Aircraft(int32_t model, float x, float y, float z, int32_t mission)
    {
        T* v = new T(model, 3);
        v->SetStatus(VEHICLE_STATUS_PHYSICS);
        // The lines below write through m_matrix directly, so the matrix has to exist first.
        v->EnsureMatrix();
        v->m_matrix->forward = CVec3(1, 0, 0);
        // With forward on +x and up on +z, right is -y. This is the pose that Turn gives for
        // heading 0.
        v->m_matrix->right = CVec3(0, -1, 0);
        v->m_matrix->up = CVec3(0, 0, 1);
        v->SetPosition(CVec3(x, y, z));
        // A fixed seed keeps seed-dependent behaviour repeatable; the crash spin test sets its
        // own.
        v->m_random = 0;
        v->driveState.driveMission = static_cast<int8_t>(mission);
        v->driveState.cruiseSpeed = 255;
        return v;
    }
    static CHelicopterEntity* Heli(float x, float y, float z, int32_t mission)
    {
        CHelicopterEntity* h = Aircraft<CHelicopterEntity>(kHeli, x, y, z, mission);
        // The helicopter starts at the height it wants, so no height error drives the throttle. A
        // high throttle would take away forward pitch and upset the pitch tables.
        h->flightHeight = h->wantedHeight = z;
        return h;
    }
    static CPlaneEntity* Plane(float x, float y, float z, int32_t mission)
    {
        return Aircraft<CPlaneEntity>(kPlane, x, y, z, mission);
    }
    // Heading is in radians, counter-clockwise from +x, and up is left alone. A heading of half pi
    // gives forward (0, 1, 0) and right (1, 0, 0).
    static void Turn(CVehicleEntity* v, float heading)
    {
        const float c = std::cos(heading), s = std::sin(heading);
        v->m_matrix->forward = CVec3(c, s, 0);
        v->m_matrix->right = CVec3(s, -c, 0);
    }
    // Runs one control pass without moving the aircraft. The four car-style outputs are thrown
    // away, because the tests read the controls stored on the aircraft itself.
    static void Fly(CVehicleEntity* v)
    {
        float steer = 0, gas = 0, brake = 0;
        bool handbrake = false;
        CTrafficControl::ComputeMissionControls(v, &steer, &gas, &brake, &handbrake);
    }
};

TEST_F(AircraftMissionsTest, ApproachPitchFollowsThePredictedDistance)
{
    // approachDistance 10: q = distance - 10 gives q x -0.8 / 20 (clamped at the end); inside 10 the pitch stays.
    const struct {
        float distance, pitch;
    } cases[] = {{20.0f, -0.4f}, {25.0f, -0.6f}, {40.0f, -1.0f}, {9.0f, 0.25f}, {5.0f, 0.25f}};
    // At 25 units q is 15, so the pitch is 15 x -0.04 = -0.6. At 40 it would be -1.2 and is
    // clamped to -1.
    for (const auto& c : cases) {
        CHelicopterEntity* h = Heli(0, 0, 20, DriveMission::FlyToPoint);
        h->driveState.approachDistance = 10;
        h->driveState.targetPoint = CVec3(c.distance, 0, 20);
        // The formula would give 0.04 at distance 9 and 0.2 at distance 5, so finding 0.25
        // afterwards shows that the pitch was not written.
        h->pitchControl = 0.25f;
        Fly(h);
        EXPECT_NEAR(h->pitchControl, c.pitch, 1e-4f) << "distance " << c.distance;
        EXPECT_NEAR(h->yawControl, 0.0f, 1e-5f);
        delete h;
    }
}

TEST_F(AircraftMissionsTest, FleeStartsFromFullForwardPitchThatTheHeadingAndSpeedRulesReduce)
{
    // The player is at the origin; the helicopter at +x flees along +x.
    const struct {
        float headingOff;
        uint8_t cruise;
        float forwardSpeed, pitch;
    } cases[] = {
        {0.0f, 255, 0.0f, -0.8f},
        {0.23561947f, 255, 0.0f, -0.4f},   // half of the 0.4712 heading window
        {0.5f, 255, 0.0f, 0.0f},           // outside the window: no forward pitch
        {2.0f, 255, 0.1f, 0.3f},           // facing back while moving forwards: brake with the nose
        {0.0f, 30, 0.0f, -0.8f},           // (30 - 0) / 10 clamps to 1
        {0.0f, 30, 0.4f, -0.6f},           // (30 - 24) / 10
        {0.0f, 30, 0.5f, 0.0f},            // at cruise speed
    };
    // The heading rule scales the pitch: half the window leaves half of -0.8. The speed rule is a
    // cap instead: (30 - 24) / 10 gives -0.6, not 0.6 x -0.8 = -0.48.
    for (const auto& c : cases) {
        CHelicopterEntity* h = Heli(100, 0, 20, DriveMission::HeliFleePlayer);
        Turn(h, c.headingOff);
        // Speeds are stored per sixtieth of a second, so 0.4 along the nose is the 24 units per
        // second that the rule compares with the cruise speed.
        h->moveSpeed = h->m_matrix->forward * c.forwardSpeed;
        h->driveState.cruiseSpeed = c.cruise;
        Fly(h);
        EXPECT_NEAR(h->pitchControl, c.pitch, 1e-3f) << "off " << c.headingOff << " cruise " << int(c.cruise);
        delete h;
    }
}

TEST_F(AircraftMissionsTest, HighThrottleEasesTheForwardPitch)
{
    // Twenty units below the wanted height: throttle 2 (unclamped) takes the whole pitch away.
    CHelicopterEntity* h = Heli(100, 0, 0, DriveMission::HeliFleePlayer);
    // Heli has set both heights to 0, so raising only this one creates the height error. Without
    // it this is the first row of the flee table, with a pitch of -0.8.
    h->wantedHeight = 20.0f;
    Fly(h);
    EXPECT_NEAR(h->pitchControl, 0.0f, 1e-5f);
    // The stored throttle is clamped to 1, while the pitch rule works from the value before the
    // clamp.
    EXPECT_FLOAT_EQ(h->throttleControl, 1.0f);
    delete h;
}

TEST_F(AircraftMissionsTest, PlaneOnTheGroundHoldsItsNoseUntilTakeOffSpeed)
{
    const struct {
        float unitsPerSecond, pitch;
    } cases[] = {{0.0f, 0.0f}, {31.9f, 0.0f}, {32.1f, 0.4f}, {50.0f, 0.4f}};
    // The nose comes up between 31.9 and 32.1 units per second, and full throttle is held on both
    // sides of that speed.
    for (const auto& c : cases) {
        CPlaneEntity* p = Plane(0, 0, 1, DriveMission::PlaneHeading);
        // The compressed wheel puts the plane on the ground; the airborne test leaves its wheels
        // as they were constructed.
        p->wheelCompression[2] = 0.8f;
        p->moveSpeed = CVec3(c.unitsPerSecond / 60.0f, 0, 0);
        // The plane points along heading 0, so this is a heading error of 0.1, just enough to
        // reach full rudder.
        p->groundHeading = 0.1f;
        Fly(p);
        EXPECT_FLOAT_EQ(p->pitchControl, c.pitch) << c.unitsPerSecond;
        EXPECT_FLOAT_EQ(p->rollControl, 0.0f);
        EXPECT_NEAR(p->rudderControl, -1.0f, 1e-6f);   // -10 x 0.1, steering along the runway
        // The take-off time is renewed while the plane is on the ground. It is the start of the
        // four seconds that the airborne test measures.
        EXPECT_EQ(p->takeOffTime, CFrameClock::gameTimeMs);
        EXPECT_FLOAT_EQ(p->throttleControl, 1.0f);
        delete p;
    }
}

TEST_F(AircraftMissionsTest, AirbornePlaneRaisesItsGearAndStillCountsAsRollingForFourSeconds)
{
    CPlaneEntity* p = Plane(0, 0, 100, DriveMission::PlaneHeading);
    // This is 60 units per second, well above take-off speed, so the pitch of 0.4 is the one a
    // rolling plane gets.
    p->moveSpeed = CVec3(1.0f, 0, 0);
    // One millisecond short of the limit the gear stays at 0; at exactly 4000 ms it goes to 1.
    p->takeOffTime = CFrameClock::gameTimeMs - 3999;
    Fly(p);
    EXPECT_FLOAT_EQ(p->pitchControl, 0.4f);
    EXPECT_FLOAT_EQ(p->gearPosition, 0.0f);
    p->takeOffTime = CFrameClock::gameTimeMs - 4000;
    Fly(p);
    EXPECT_FLOAT_EQ(p->gearPosition, 1.0f);
    delete p;
}

TEST_F(AircraftMissionsTest, TerrainAheadSeesACliffAtTheClimbingAngle)
{
    // Ground is added piece by piece and the same heading is probed again after each addition, so
    // the order of these steps matters: the cliff would hide the hill if it came first.
    CPlaneEntity* p = Plane(0, 0, 100, DriveMission::PlaneHeading);
    EXPECT_FLOAT_EQ(CTrafficControl::TerrainHeightAhead(p, 0.0f), 0.0f);   // nothing at all
    AddGround(0, 0, 0, 400);                                               // the plain below
    EXPECT_NEAR(CTrafficControl::TerrainHeightAhead(p, 0.0f), 0.0f, 1e-3f);
    AddGround(150, 0, 40, 20);                                             // a hill top under the steeper probes
    EXPECT_NEAR(CTrafficControl::TerrainHeightAhead(p, 0.0f), 40.0f, 1e-3f);
    AddGround(100, 0, 110, 20);                                            // a cliff face across the climbing probe
    // A cliff top above the plane's own height of 100 is not reported as 110. The blocked heading
    // answers 100000, far above the other heights here.
    EXPECT_FLOAT_EQ(CTrafficControl::TerrainHeightAhead(p, 0.0f), 100000.0f);
    EXPECT_NEAR(CTrafficControl::TerrainHeightAhead(p, 3.14159265f), 0.0f, 1e-3f);   // behind is open

    // Planning the course turns the plane off the blocked heading.
    p->wantedHeading = 0.0f;
    // Ten seconds after take-off the plane no longer counts as rolling, so it is free to choose a
    // course.
    p->takeOffTime = CFrameClock::gameTimeMs - 10000;
    // A gap of 1000 ms crosses a boundary of both the 500 ms and the 1000 ms period, so the probes
    // run in this one pass.
    CFrameClock::history[0] = CFrameClock::gameTimeMs - 1000;
    Fly(p);
    // The bounds ask for a real turn away from the cliff, but less than turning right round.
    EXPECT_GT(std::fabs(p->steeringHeading), 0.1f);
    EXPECT_LT(std::fabs(p->steeringHeading), 3.0f);
    EXPECT_GE(p->wantedHeight, p->flightHeight);
    delete p;
}

TEST_F(AircraftMissionsTest, MissionsChangeByHealthTimeLimitAndDistance)
{
    CHelicopterEntity* quarry = Heli(0, 40, 0, DriveMission::Stopped);
    const struct {
        int32_t mission;
        float health;
        uint32_t age;
        bool timeLimit;
        float x;
        int32_t after;
    } cases[] = {
        {DriveMission::HeliFollowEntityCareful, 299.0f, 0, false, 0.0f, DriveMission::HeliFleePlayer},
        {DriveMission::HeliFollowEntityCareful, 300.0f, 0, false, 0.0f, DriveMission::HeliFollowEntityCareful},
        {DriveMission::HeliFollowEntity, 299.0f, 0, false, 0.0f, DriveMission::HeliFollowEntity},
        {DriveMission::HeliToEntity, 229.0f, 0, false, 0.0f, DriveMission::HeliFleePlayer},
        {DriveMission::HeliToEntity, 299.0f, 0, false, 0.0f, DriveMission::HeliToEntity},
        {DriveMission::HeliFollowEntity, 1000.0f, 50001, true, 0.0f, DriveMission::HeliFleePlayer},
        {DriveMission::HeliFollowEntity, 1000.0f, 50000, true, 0.0f, DriveMission::HeliFollowEntity},
        {DriveMission::HeliFollowEntity, 1000.0f, 50001, false, 0.0f, DriveMission::HeliFollowEntity},
        // The attack runs alternate around the player at the origin: in within 15, out beyond 18.
        {DriveMission::HeliAttackRunIn, 1000.0f, 0, false, 14.0f, DriveMission::HeliAttackRunOut},
        {DriveMission::HeliAttackRunIn, 1000.0f, 0, false, 16.0f, DriveMission::HeliAttackRunIn},
        {DriveMission::HeliAttackRunOut, 1000.0f, 0, false, 16.0f, DriveMission::HeliAttackRunOut},
        {DriveMission::HeliAttackRunOut, 1000.0f, 0, false, 19.0f, DriveMission::HeliAttackRunIn},
    };
    // At 16 units both attack runs carry on as they are. The gap between 15 and 18 keeps a
    // helicopter near one limit from switching back and forth on every pass.
    for (const auto& c : cases) {
        CHelicopterEntity* h = Heli(c.x, 0, 20, c.mission);
        h->driveState.SetTargetEntity(quarry);
        h->health = c.health;
        h->creationTime = CFrameClock::gameTimeMs - c.age;
        h->driveState.SetFlag(DRIVE_FLAG_TIME_LIMIT, c.timeLimit);
        Fly(h);
        EXPECT_EQ(h->driveState.driveMission, c.after) << "mission " << c.mission << " health " << c.health;
        // Fleeing because of the time limit also clears the flag. The rows that flee through low
        // health never had it set.
        if (c.after == DriveMission::HeliFleePlayer && c.timeLimit) {
            EXPECT_FALSE(h->driveState.HasFlag(DRIVE_FLAG_TIME_LIMIT));
        }
        // The target is released before the helicopter is deleted; the quarry serves all the cases
        // and is deleted last.
        h->driveState.SetTargetEntity(nullptr);
        delete h;
    }
    delete quarry;
}

TEST_F(AircraftMissionsTest, FollowedTrafficCarIsStartledIntoDrivingOff)
{
    CCarEntity* car = MovingVehicle(kCar, 1, 0, 10, 0, 1, 0, 0.0f);
    car->SetStatus(VEHICLE_STATUS_TRAFFIC);
    CHelicopterEntity* h = Heli(0, 0, 30, DriveMission::HeliFollowEntity);
    h->driveState.SetTargetEntity(car);
    // The flag works once: the pass that startles the car also clears it, so later passes do not
    // restart the car's mission.
    h->driveState.SetFlag(DRIVE_FLAG_STARTLE_TARGET_ON_ARRIVAL, true);
    Fly(h);
    EXPECT_EQ(car->GetStatus(), VEHICLE_STATUS_PHYSICS);
    EXPECT_EQ(car->driveState.driveMission, DriveMission::Cruise);
    EXPECT_EQ(car->driveState.cruiseSpeed, 100);
    EXPECT_EQ(car->driveState.driveStyle, DriveStyle::Evasive);
    EXPECT_FALSE(h->driveState.HasFlag(DRIVE_FLAG_STARTLE_TARGET_ON_ARRIVAL));
    EXPECT_FLOAT_EQ(h->flightHeight, 6.0f);   // the car's height, at least 6
    h->driveState.SetTargetEntity(nullptr);
    delete h;
    delete car;
}

TEST_F(AircraftMissionsTest, FollowedRoamingPedSprintsOffOnlyOnceTheHelicopterArrives)
{
    const struct {
        float pedX;
        int32_t moveMode;
        bool flagLeft;
    } cases[] = {{10.0f, 7, false}, {30.0f, 4, true}};
    // The helicopter hovers 30 above the ped in both rows. A ped 10 units off along the ground
    // counts as reached, one 30 units off does not, and the second keeps its move mode of 4 and
    // leaves the flag set for a later pass.
    for (const auto& c : cases) {
        CPedEntity* ped = new CPedEntity(4);
        ped->SetPosition(CVec3(c.pedX, 0, 0));
        // The next lines go through the mind, so a null one has to end the test here.
        ASSERT_NE(ped->mind, nullptr);
        auto* roam = static_cast<CTaskComplexRoam*>(CTaskComplexRoam::CreateForPed(ped));
        ped->mind->taskManager.AssignPrimary(roam, CPedTaskManager::kSlotDefault);
        // Fly has to find this very task on the ped, or the moveMode read below would say nothing
        // about the startle.
        ASSERT_EQ(ped->mind->taskManager.CurrentPrimary(), roam);
        CHelicopterEntity* h = Heli(0, 0, 30, DriveMission::HeliFollowEntity);
        h->driveState.SetTargetEntity(ped);
        h->driveState.SetFlag(DRIVE_FLAG_STARTLE_TARGET_ON_ARRIVAL, true);
        Fly(h);
        EXPECT_EQ(roam->moveMode, c.moveMode) << "ped at " << c.pedX;
        EXPECT_EQ(h->driveState.HasFlag(DRIVE_FLAG_STARTLE_TARGET_ON_ARRIVAL), c.flagLeft);
        h->driveState.SetTargetEntity(nullptr);
        delete h;
        delete ped;
    }
}

TEST_F(AircraftMissionsTest, CrashSpinsTurnBySeedBit)
{
    for (uint16_t seed : {0, 1}) {
        const float side = seed ? 1.0f : -1.0f;
        CPlaneEntity* p = Plane(0, 0, 100, DriveMission::FallingSpinA);
        p->m_random = seed;
        // Starting from full throttle shows that the 0 below is written by the falling mission.
        p->throttleControl = 1.0f;
        Fly(p);
        EXPECT_FLOAT_EQ(p->rudderControl, side);
        EXPECT_FLOAT_EQ(p->rollControl, side);
        EXPECT_FLOAT_EQ(p->pitchControl, -0.3f);
        EXPECT_FLOAT_EQ(p->throttleControl, 0.0f);
        delete p;

        CHelicopterEntity* h = Heli(0, 0, 100, DriveMission::FallingSpinB);
        h->m_random = seed;
        Fly(h);
        // The helicopter scales its yaw by its own crash rate but rolls fully to the same side.
        // Its throttle goes to -0.5, where the plane's goes to 0.
        EXPECT_FLOAT_EQ(h->yawControl, side * h->crashYawRate);
        EXPECT_FLOAT_EQ(h->rollControl, side);
        EXPECT_FLOAT_EQ(h->pitchControl, -0.3f);
        EXPECT_FLOAT_EQ(h->throttleControl, -0.5f);
        delete h;
    }
}

TEST_F(AircraftMissionsTest, LandingHelicopterSettlesAndCutsItsControlsOnTouchdown)
{
    CHelicopterEntity* h = Heli(3, 0, 5, DriveMission::HeliLand);
    h->wantedHeight = 10.0f;
    h->driveState.targetPoint = CVec3(0, 0, 0);
    Fly(h);
    EXPECT_FLOAT_EQ(h->flightHeight, 0.0f);
    EXPECT_FLOAT_EQ(h->minGroundClearance, 0.0f);
    // The throttle has to be running after the first pass, or the zeros after touchdown would
    // prove nothing.
    EXPECT_NE(h->throttleControl, 0.0f);
    // Touchdown is read from a wheel and not from the height: the helicopter has not been moved
    // since the first pass.
    h->wheelCompression[1] = 0.9f;
    Fly(h);
    EXPECT_FLOAT_EQ(h->throttleControl, 0.0f);
    EXPECT_FLOAT_EQ(h->pitchControl, 0.0f);
    EXPECT_FLOAT_EQ(h->yawControl, 0.0f);
    EXPECT_FLOAT_EQ(h->rollControl, 0.0f);
    delete h;
}

TEST_F(AircraftMissionsTest, RocketsFlyOncePerPeriodAtATargetAheadBetween30And160)
{
    CPlaneEntity* p = Plane(0, 0, 50, DriveMission::PlaneAttack);
    CCarEntity* target = MovingVehicle(kCar, 2, 0, 0, 0, 1, 0, 0.0f);
    const struct {
        float x, y;
        bool fires;
    } cases[] = {{30.0f, 0.0f, false}, {31.0f, 0.0f, true}, {160.0f, 0.0f, true}, {161.0f, 0.0f, false},
                 {100.0f, 80.0f, false}};   // off to the side: the direction's dot product is below 0.8
    CFrameClock::history[0] = CFrameClock::gameTimeMs - 10;   // 100000 starts a 2000 ms period
    // The clock stands still in this loop, so a period boundary is due on each call and only the
    // target's place decides. At (100, 80) the distance of 128 is in range, but the dot product is
    // 100 / 128 = 0.78.
    for (const auto& c : cases) {
        target->SetPosition(CVec3(c.x, c.y, 50));
        // Rockets from earlier rows are still in flight, so only the difference counts.
        const int32_t before = Launches();
        CTrafficControl::FireRocketsAtTarget(p, target);
        EXPECT_EQ(Launches() - before, c.fires ? 1 : 0) << c.x << "," << c.y;
    }
    // The newest rocket is the one fired at 160 units. It starts 4 ahead of the plane and 3 below
    // its height of 50.
    const testkit::ProjectileInFlight l = LastLaunch();
    EXPECT_EQ(l.type, 20);
    EXPECT_EQ(l.target, target);
    EXPECT_NEAR(l.position.x, 4.0f, 1e-5f);
    EXPECT_NEAR(l.position.z, 47.0f, 1e-5f);

    // At 100 units straight ahead the target is in range, so only the clock can hold the rocket
    // back.
    target->SetPosition(CVec3(100, 0, 50));
    CFrameClock::history[0] = CFrameClock::gameTimeMs;   // same period: nothing
    const int32_t before = Launches();
    CTrafficControl::FireRocketsAtTarget(p, target);
    EXPECT_EQ(Launches(), before);

    // In sight: within 150 and ahead, for a vehicle without a weapon or with guns.
    CTrafficControl::UpdateTargetInSight(p, target);
    // The 1ull is needed because bit 36 lies beyond a 32-bit int. Each call sets or clears the bit
    // afresh, as the 151 unit case shows.
    EXPECT_TRUE(p->vehicleFlags & (1ull << 36));
    target->SetPosition(CVec3(151, 0, 50));
    CTrafficControl::UpdateTargetInSight(p, target);
    EXPECT_FALSE(p->vehicleFlags & (1ull << 36));
    delete target;
    delete p;
}

TEST_F(AircraftMissionsTest, HelicopterGunAlternatesSidesByPeriod)
{
    CHelicopterEntity* h = Heli(0, 0, 20, DriveMission::HeliAttackRunIn);
    CCarEntity* target = MovingVehicle(kCar, 2, 0, 50, 3, 1, 0, 0.0f);
    target->SetPosition(CVec3(50, 3, 20));
    float sides[2];
    for (int32_t i = 0; i < 2; ++i) {
        // The side follows the parity of the 250 ms period: 100000 / 250 is 400 and 100250 / 250
        // is 401.
        CFrameClock::gameTimeMs = 100000 + 250 * i;
        CFrameClock::history[0] = CFrameClock::gameTimeMs - 10;
        const int32_t before = Launches();
        CTrafficControl::FireGunAtTarget(h, target);
        // Without a new shot, LastLaunch would return the previous one and the sides would compare
        // wrongly.
        ASSERT_EQ(Launches() - before, 1);
        EXPECT_EQ(LastLaunch().type, 19);
        sides[i] = LastLaunch().position.y;
    }
    EXPECT_FLOAT_EQ(sides[0], -sides[1]);
    EXPECT_FLOAT_EQ(std::fabs(sides[0]), 1.5f);
    // Eight units off the line: no shot.
    target->SetPosition(CVec3(50, 8, 20));
    // The clock moves into a fresh period, so the sideways offset is the only thing left to stop
    // the shot.
    CFrameClock::gameTimeMs += 250;
    CFrameClock::history[0] = CFrameClock::gameTimeMs - 10;
    const int32_t before = Launches();
    CTrafficControl::FireGunAtTarget(h, target);
    EXPECT_EQ(Launches(), before);
    delete target;
    delete h;
}

} // namespace
