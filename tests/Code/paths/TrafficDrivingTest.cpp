/*
 * Drives single vehicles through CTrafficControl and checks the steering, gas, brake and handbrake
 * that result. Some tests fill in driveState and run ProcessVehicleAI, which writes the controls
 * into the vehicle itself; others call SteerTowardsPoint or FollowRoad directly and read the
 * results from a local Out. Tests on a road put nodes into the fixture's w, connect and load them,
 * and only then look up addresses and links. moveSpeed is per frame while cruiseSpeed is per
 * second, at 60 frames to the second.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Code/paths/DriveMissions.h"
#include "Code/paths/TrafficShared.h"
#include "TrafficFixture.h"

namespace {

class TrafficDrivingTest : public TrafficFixture {
protected:
    // A physics-driven car at a point, facing along (fx, fy), moving along it at `speed` units per frame.
    CCarEntity* Car(float x, float y, float fx, float fy, float speed, int32_t model = kCar)
    {
        CCarEntity* v = MovingVehicle(model, 1, model == kBicycle ? 10 : 0, x, y, fx, fy, speed);
        v->m_physicalFlags |= PHYS_NO_COLLISION_WAIT;
        return v;
    }

    // Nodes (0,0) - (50,0) - (50,50): a right-angle corner; the car is on the first link heading for the second.
    CCarEntity* CarBeforeCorner(float distanceToLanePoint, uint8_t cruise, float speedUnitsPerSecond)
    {
        // The nodes must be connected and loaded before A() and NavLinkBetween are used on them. A
        // test that calls this again has to reset CRoadNetwork and w first, or three more nodes
        // land on top of the old ones.
        const int32_t a = w.AddCarNode(0, 0, 0), b = w.AddCarNode(50, 0, 0), c = w.AddCarNode(50, 50, 0);
        Road(a, b);
        Road(b, c);
        Load();
        CVec3 l1, d1;
        const CNavLinkAddress first = CRoadNetwork::NavLinkBetween(A(a), A(b));
        const CNavLinkAddress second = CRoadNetwork::NavLinkBetween(A(b), A(c));
        traffic::LanePoint(first, -1, 0, false, &l1, &d1);
        // The car is set back from the lane point against the lane's direction, so a distance of
        // 20 puts it 20 units before that point on the lane's own line. A speed of 9 per second is
        // stored as 0.15 per frame.
        CCarEntity* v = Car(l1.x - d1.x * distanceToLanePoint, l1.y - d1.y * distanceToLanePoint, d1.x, d1.y,
                            speedUnitsPerSecond / 60.0f);
        CVehicleDriveState& d = v->driveState;
        // Fills in by hand the route memory of a car already on the road: from a, heading for b,
        // then c. Without links FollowRoad would only set the lost-road flag.
        d.previousNode = A(a);
        d.currentNode = A(b);
        d.nextNode = A(c);
        d.currentNavLink = first.value;
        d.nextNavLink = second.value;
        // Both links were made with the earlier node first; -1 is the direction of driving them
        // from that node, as in the LanePoint call above.
        d.currentLinkDir = d.nextLinkDir = -1;
        d.driveStyle = DriveStyle::Heedless;
        d.cruiseSpeed = cruise;
        d.driveMission = DriveMission::Cruise;
        return v;
    }

    // Receives the results of a direct call; the field order allows Out{steer, gas, brake,
    // handbrake}.
    struct Out {
        float steer = 0, gas = 0, brake = 0;
        bool handbrake = false;
    };
};

TEST_F(TrafficDrivingTest, SteeringLimitFallsWithSpeed)
{
    // The expected limits follow 0.9 - speed, held between 0.2 and 0.7: speed 0.5 gives 0.4, while
    // 0.71 would give 0.19 and stays at 0.2.
    const struct {
        float speed, limit;
    } cases[] = {{0.0f, 0.7f}, {0.2f, 0.7f}, {0.5f, 0.4f}, {0.7f, 0.2f}, {0.71f, 0.2f}, {2.0f, 0.2f}};
    for (const auto& c : cases) {
        CCarEntity* v = Car(0, 0, 0, 1, c.speed);
        EXPECT_NEAR(CTrafficControl::MaxSteerForSpeed(v), c.limit, 1e-5f) << "speed " << c.speed;
    }
}

TEST_F(TrafficDrivingTest, FixedMissionsWriteTheirOutputsAndUncontrolledOnesRoll)
{
    const struct {
        int32_t mission;
        float brake;
        bool handbrake;
    } cases[] = {{0, 0.5f, true}, {10, 0.5f, true}, {11, 0.5f, true}, {7, 0, false}, {27, 0, false},
                 {28, 0, false},  {69, 0, false},   {127, 0, false},  {-3, 0, false}};
    CCarEntity* target = Car(30, 30, 1, 0, 0.0f);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mission);
        CCarEntity* v = Car(0, 0, 0, 1, 0.1f);
        // The controls start at values the mission must replace, and the handbrake at the opposite
        // of the expected one, so a mission that writes nothing fails.
        v->steerAngle = 0.3f;
        v->gasPedal = 0.8f;
        v->brakePedal = 0.9f;
        v->SetVehicleFlag(VehicleFlag::handbrake, !c.handbrake);
        v->driveState.driveMission = static_cast<int8_t>(c.mission);
        // Missions 27 and 28 without a target would become mission 0.
        v->driveState.SetTargetEntity(target);
        CTrafficControl::ProcessVehicleAI(v);
        EXPECT_EQ(v->steerAngle, 0.0f);
        EXPECT_EQ(v->gasPedal, 0.0f);
        EXPECT_EQ(v->brakePedal, c.brake);
        EXPECT_EQ(v->HasVehicleFlag(VehicleFlag::handbrake), c.handbrake);
    }

    // Without its target, mission 27 is sanitised to mission 0 and brakes.
    CCarEntity* v = Car(0, 0, 0, 1, 0.1f);
    v->driveState.driveMission = DriveMission::Uncontrolled27;
    CTrafficControl::ProcessVehicleAI(v);
    EXPECT_EQ(v->driveState.driveMission, DriveMission::Stopped);
    EXPECT_EQ(v->brakePedal, 0.5f);
}

TEST_F(TrafficDrivingTest, PointSteeringPullsTheHandbrakeOnlyAboveSpeedPointThreeInASharpTurn)
{
    // The car faces +y, so (-20, 0) is a quarter turn to the left. Speed 0.3 itself does not pull
    // the handbrake; the threshold is exclusive.
    const struct {
        float speed, targetX, targetY;
        bool handbrake;
    } cases[] = {
        {0.3f, -20, 0, false},  // quarter turn, not fast enough
        {0.31f, -20, 0, true},  // quarter turn above 0.3
        {0.31f, -5, 20, false}, // about 0.24 rad: not sharp
        {0.1f, 0, -20, false},  // straight behind, slow
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.speed << " " << c.targetX << "," << c.targetY);
        CCarEntity* v = Car(0, 0, 0, 1, c.speed);
        v->driveState.driveMission = DriveMission::GotoPoint;
        v->driveState.driveStyle = DriveStyle::Heedless;
        v->driveState.targetPoint = CVec3(c.targetX, c.targetY, 0);
        CTrafficControl::ProcessVehicleAI(v);
        EXPECT_EQ(v->HasVehicleFlag(VehicleFlag::handbrake), c.handbrake);
        // At speed 0.31 the limit is 0.59, well under the 1.57 rad of a quarter turn, so the
        // steering ends up on the limit.
        const float limit = CTrafficControl::MaxSteerForSpeed(v);
        EXPECT_LE(std::fabs(v->steerAngle), limit + 1e-6f);
        if (c.targetX < 0 && c.targetY == 0) {
            EXPECT_NEAR(v->steerAngle, limit, 1e-6f) << "a left turn steers positive, clamped";
        }
    }
}

TEST_F(TrafficDrivingTest, PointSteeringGasAndBrakeFollowTheCruiseSpeed)
{
    CCarEntity* v = Car(0, 0, 0, 1, 0.0f);
    v->driveState.driveStyle = DriveStyle::Heedless;
    v->driveState.cruiseSpeed = 20;
    Out o;
    CTrafficControl::SteerTowardsPoint(v, nullptr, &o.steer, &o.gas, &o.brake, &o.handbrake, 0, 50);
    EXPECT_FLOAT_EQ(o.gas, 1.0f);
    // 15 per second against a cruise of 20 is short by a quarter, and the expected gas is twice
    // that share.
    v->moveSpeed = CVec3(0, 15.0f / 60.0f, 0);
    CTrafficControl::SteerTowardsPoint(v, nullptr, &o.steer, &o.gas, &o.brake, &o.handbrake, 0, 50);
    EXPECT_NEAR(o.gas, 0.5f, 1e-4f);
    // 30 per second is too fast: the gas drops to 0 and the excess, (30 - 20) / 20, becomes the
    // brake.
    v->moveSpeed = CVec3(0, 30.0f / 60.0f, 0);
    CTrafficControl::SteerTowardsPoint(v, nullptr, &o.steer, &o.gas, &o.brake, &o.handbrake, 0, 50);
    EXPECT_EQ(o.gas, 0.0f);
    EXPECT_NEAR(o.brake, 0.5f, 1e-4f);
}

TEST_F(TrafficDrivingTest, LostRoadHoldsTheVehicleUntilTheAreasAroundAreLoaded)
{
    CCarEntity* v = Car(10, 10, 0, 1, 0.0f);
    v->driveState.driveMission = DriveMission::Cruise;
    // No area is loaded yet, so there is no node to join: the vehicle is held with a light brake
    // and the flag stays set for a later step.
    v->driveState.SetFlag(DRIVE_FLAG_LOST_ROAD, true);
    CTrafficControl::ProcessVehicleAI(v);
    EXPECT_EQ(v->brakePedal, 0.2f);
    EXPECT_EQ(v->gasPedal, 0.0f);
    EXPECT_FALSE(v->HasVehicleFlag(VehicleFlag::handbrake));
    EXPECT_TRUE(v->driveState.HasFlag(DRIVE_FLAG_LOST_ROAD));

    const int32_t a = w.AddCarNode(0, 0, 0), b = w.AddCarNode(0, 40, 0);
    Road(a, b);
    // Loads areas without nodes too, because the vehicle waits for its surroundings and not just
    // for the area that holds the road.
    for (int32_t area = 0; area < 64; ++area)
        ASSERT_TRUE(LoadAreaBytes(area, w.BuildArea(area)));
    CTrafficControl::ProcessVehicleAI(v);
    EXPECT_EQ(v->brakePedal, 0.2f) << "the frame that relinks still holds";
    EXPECT_FALSE(v->driveState.HasFlag(DRIVE_FLAG_LOST_ROAD));
    EXPECT_FALSE(v->driveState.currentNode.IsNone());
}

TEST_F(TrafficDrivingTest, FollowRoadSlowsForABendOnlyFromCruiseTwelve)
{
    const struct {
        uint8_t cruise;
        bool brakes;
    } cases[] = {{11, false}, {12, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.cruise));
        CRoadNetwork::Init();
        w = {};
        // Driving 0.1 under the cruise speed leaves a little gas on a straight road, so a brake
        // can only come from the bend.
        CCarEntity* v = CarBeforeCorner(20.0f, c.cruise, static_cast<float>(c.cruise) - 0.1f);
        Out o;
        CTrafficControl::FollowRoad(v, &o.steer, &o.gas, &o.brake, &o.handbrake);
        EXPECT_FALSE(v->driveState.HasFlag(DRIVE_FLAG_LOST_ROAD));
        EXPECT_EQ(o.brake > 0.0f, c.brakes);
        EXPECT_EQ(o.gas > 0.0f, !c.brakes);
        // 20 units short of a quarter turn: wanted = (1 - 0.5 x 0.6) x 12.
        if (c.brakes) {
            // The wanted speed is 8.4 and the car does 11.9, so the brake is 3.5 / 12, about 0.29.
            EXPECT_NEAR(o.brake, (11.9f - 0.7f * 12.0f) / 12.0f, 1e-3f);
        }
    }
}

// At the lane point a road mission whose next link cannot be chosen becomes its direct twin and steers straight at
// the twin's target: the player for the player chases, the target entity for the entity chases and formations, the
// target point for the go-to missions. The player stands far to the right, the target entity and point far to the
// left, so no road route reaches them. A cruising car keeps its links.
TEST_F(TrafficDrivingTest, AFailedLinkChoiceFallsBackToTheDirectTwin)
{
    TestPed player;
    player.pedType = 0;
    player.SetPosition(CVec3(25.0f, -500.0f, 0.0f));
    CPlayerRecord::ms_players[0].ped = &player;
    TestPed target;
    target.SetPosition(CVec3(25.0f, 600.0f, 0.0f));
    const struct {
        int8_t mission, twin;
        int32_t side;   // the sign of the steering: -1, 1, or 0 for a car that stays on the road
    } cases[] = {
        {DriveMission::GotoPointOnRoads, DriveMission::GotoPoint, 1},
        {DriveMission::ChaseEntityOnRoads, DriveMission::ChaseEntity, 1},
        {DriveMission::FormationAheadOnRoads, DriveMission::FormationAhead, 1},
        {DriveMission::RamPlayerOnRoads, DriveMission::RamPlayer, -1},
        {DriveMission::PullAlongsidePlayerOnRoads, DriveMission::PullAlongsidePlayer, -1},
        {DriveMission::Cruise, DriveMission::Cruise, 0},
    };
    float leftSteer = 0.0f;   // the steering of the first case, to the left
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mission));
        CRoadNetwork::Init();
        w = {};
        // Two units before the lane point is near enough for this one call to attempt the choice
        // of the next link.
        CCarEntity* v = CarBeforeCorner(2.0f, 10, 9.0f);
        CVehicleDriveState& d = v->driveState;
        d.driveMission = c.mission;
        d.targetEntity = &target;
        d.targetPoint = CVec3(25.0f, 700.0f, 0.0f);
        d.routeNodes[0] = d.nextNode;   // a route that ends at the next node leaves nothing to choose
        d.routeNodeCount = 1;
        Out o;
        CTrafficControl::FollowRoad(v, &o.steer, &o.gas, &o.brake, &o.handbrake);
        EXPECT_EQ(d.driveMission, c.twin);
        // The first case sets the reference sign; later ones are compared through the sign of the
        // product, so the test does not depend on which sign means left.
        if (leftSteer == 0.0f)
            leftSteer = o.steer;
        if (c.side != 0) {
            EXPECT_NE(o.steer, 0.0f);
            EXPECT_EQ(o.steer * leftSteer > 0.0f, c.side > 0) << o.steer;
        }
        // The target is a local of this test while the vehicle stays in the pool until TearDown,
        // so the pointer is taken back. The global player record below is cleared for the same
        // reason.
        d.targetEntity = nullptr;
    }
    CPlayerRecord::ms_players[0].ped = nullptr;
}

TEST_F(TrafficDrivingTest, FollowRoadOnMissingLinksLosesTheRoadAndLeavesTheOutputs)
{
    CCarEntity* v = Car(0, 0, 0, 1, 0.0f);
    v->driveState.driveMission = DriveMission::Cruise;
    // Distinct values instead of zeros show that the outputs are left alone when the car has no
    // links.
    Out o{0.1f, 0.2f, 0.3f, true};
    CTrafficControl::FollowRoad(v, &o.steer, &o.gas, &o.brake, &o.handbrake);
    EXPECT_TRUE(v->driveState.HasFlag(DRIVE_FLAG_LOST_ROAD));
    EXPECT_EQ(o.gas, 0.2f);
    EXPECT_TRUE(o.handbrake);
}

TEST_F(TrafficDrivingTest, GotoPointOnRoadsReversesWhenItStopsAbeamOfItsTarget)
{
    // The car faces +x, so dy lies to its side and dx ahead. Standing still, it backs up for a
    // target 5 units to either side, but not for one 5 units ahead or 9 to the side.
    const struct {
        float dx, dy;
        bool reverses;
    } cases[] = {{0, 5, true}, {0, -5, true}, {5, 0, false}, {0, 9, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy);
        CRoadNetwork::Init();
        w = {};
        CCarEntity* v = CarBeforeCorner(30.0f, 10, 0.0f);
        v->driveState.driveMission = DriveMission::GotoPointOnRoads;
        v->driveState.targetPoint = v->GetPosition() + CVec3(c.dx, c.dy, 0);
        Out o;
        CTrafficControl::FollowRoad(v, &o.steer, &o.gas, &o.brake, &o.handbrake);
        EXPECT_EQ(v->driveState.manoeuvre == DriveManoeuvre::Reverse, c.reverses);
        if (c.reverses) {
            EXPECT_EQ(v->driveState.manoeuvreEndTime, CFrameClock::gameTimeMs + 2000);
        }
    }
}

TEST_F(TrafficDrivingTest, AManoeuvreDecidesBeforeTheMission)
{
    // A braking manoeuvre overrides the point steering's gas.
    CCarEntity* v = Car(0, 0, 0, 1, 0.0f);
    v->driveState.driveMission = DriveMission::GotoPoint;
    v->driveState.driveStyle = DriveStyle::Heedless;
    v->driveState.targetPoint = CVec3(0, 50, 0);
    v->driveState.manoeuvre = DriveManoeuvre::Brake;
    v->driveState.manoeuvreEndTime = CFrameClock::gameTimeMs + 1000;
    CTrafficControl::ProcessVehicleAI(v);
    EXPECT_EQ(v->gasPedal, 0.0f);
    EXPECT_GT(v->brakePedal, 0.0f);

    // Once it has run out, the mission drives again.
    v->driveState.manoeuvreEndTime = CFrameClock::gameTimeMs - 1;
    CTrafficControl::ProcessVehicleAI(v);
    EXPECT_EQ(v->driveState.manoeuvre, DriveManoeuvre::None);
    EXPECT_GT(v->gasPedal, 0.0f);

    // A parked vehicle given a mission backs out first, its node memory reversed.
    CCarEntity* p = Car(0, 0, 0, 1, 0.0f);
    p->driveState.driveMission = DriveMission::GotoPoint;
    // The raw values 1 and 2 only mark the nodes so that the swap shows; this test loads no
    // network.
    p->driveState.currentNode = CNodeAddress::FromRaw(1);
    p->driveState.nextNode = CNodeAddress::FromRaw(2);
    p->driveState.SetFlag(DRIVE_FLAG_REVERSE_OUT_ON_START, true);
    CTrafficControl::ProcessVehicleAI(p);
    EXPECT_EQ(p->driveState.manoeuvre, DriveManoeuvre::ReverseStraight);
    EXPECT_EQ(p->driveState.manoeuvreEndTime, CFrameClock::gameTimeMs + 2000);
    EXPECT_EQ(p->driveState.currentNode.Raw(), 2u);
    EXPECT_EQ(p->driveState.nextNode.Raw(), 1u);
    EXPECT_LT(p->gasPedal, 0.0f);
}

TEST_F(TrafficDrivingTest, AFrozenMissionVehicleSettlesWhenItsCollisionIsThere)
{
    CCarEntity* v = Car(0, 0, 0, 1, 0.0f);
    // Car sets this flag and creation source 1; both are changed here so that the vehicle counts
    // as a mission vehicle that waits for its collision.
    v->m_physicalFlags &= ~PHYS_NO_COLLISION_WAIT;
    v->creationSource = 2;
    v->SetStatus(VEHICLE_STATUS_PHYSICS_FROZEN);
    CTrafficControl::ProcessVehicleAI(v);
    EXPECT_EQ(v->GetStatus(), VEHICLE_STATUS_PHYSICS);

    // A traffic vehicle is never frozen by the step.
    CCarEntity* t = Car(0, 0, 0, 1, 0.0f);
    t->m_physicalFlags &= ~PHYS_NO_COLLISION_WAIT;
    t->SetStatus(VEHICLE_STATUS_PHYSICS_FROZEN);
    CTrafficControl::ProcessVehicleAI(t);
    EXPECT_EQ(t->GetStatus(), VEHICLE_STATUS_PHYSICS_FROZEN);
}

TEST_F(TrafficDrivingTest, BicycleLanePointLiesFurtherOut)
{
    const int32_t a = w.AddCarNode(0, 0, 0), b = w.AddCarNode(50, 0, 0);
    Road(a, b);
    Load();
    CVec3 car, bike, dir;
    const CNavLinkAddress link = CRoadNetwork::NavLinkBetween(A(a), A(b));
    // Only the bicycle argument differs between the two calls, so the gap of 1.458 comes from it
    // alone.
    traffic::LanePoint(link, 1, 0, false, &car, &dir);
    traffic::LanePoint(link, 1, 0, true, &bike, &dir);
    EXPECT_NEAR((bike - car).Length(), 1.458f, 1e-3f);
}

} // namespace
