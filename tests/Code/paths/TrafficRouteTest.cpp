/*
 * Checks how a vehicle steers and slows along a route, on road networks small enough to work out
 * by hand. A test lays nodes and roads in w, calls Load, places a vehicle and then calls the
 * traffic control functions directly. The node indices in n tie this together: the helpers look up
 * links and direction signs from them, so they need the network to be loaded first. Corner
 * evaluation and lane narrowing are tested alone, then FollowRouteToPoint, whose expected brake
 * rests on the same corner formula.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Code/Core/GeneralMaths.h"
#include "Code/paths/DriveMissions.h"
#include "Code/paths/TrafficShared.h"
#include "TrafficFixture.h"

namespace {

class TrafficRouteTest : public TrafficFixture {
protected:
    CCarEntity* Vehicle(float x, float y, float fx, float fy, float speed, bool bicycle = false)
    {
        CCarEntity* v = MovingVehicle(bicycle ? kBicycle : kCar, 1, bicycle ? 10 : 0, x, y, fx, fy, speed);
        v->driveState.driveStyle = DriveStyle::Heedless;
        return v;
    }

    // The direction sign of travel from one node to the next.
    int32_t Sign(int32_t from, int32_t to) const { return traffic::NodeBelow(A(from), A(to)) ? -1 : 1; }
    uint16_t Link(int32_t a, int32_t b) const { return CRoadNetwork::NavLinkBetween(A(a), A(b)).value; }
    // Following a route to a point at cruise speed 20, on the link n[0] - n[1] heading for n[2].
    void FollowingRoute(CVehicleDriveState& d) const
    {
        d.driveMission = DriveMission::FollowRouteToPoint;
        d.cruiseSpeed = 20;
        d.previousNode = A(n[0]);
        d.currentNode = A(n[1]);
        d.nextNode = A(n[2]);
        // Links and signs are looked up in the loaded network, so Load has to come first. The
        // route list itself isn't filled here; a test that wants a route adds it after this call.
        d.currentNavLink = Link(n[0], n[1]);
        d.nextNavLink = Link(n[1], n[2]);
        d.currentLinkDir = static_cast<int8_t>(Sign(n[0], n[1]));
        d.nextLinkDir = static_cast<int8_t>(Sign(n[1], n[2]));
    }

    // Nodes (0,0) - (40,0) - the exit node 40 units on at the angle; the entry link's reference point is (20,0).
    void Corner(float angle, uint8_t lanes)
    {
        n[0] = w.AddCarNode(0, 0, 0);
        n[1] = w.AddCarNode(40, 0, 0);
        // Angle 0 runs straight on to (80, 0), a quarter turn ends at (40, 40), and pi brings the
        // exit back to (0, 0), on top of the entry node.
        n[2] = w.AddCarNode(40 + 40 * std::cos(angle), 40 * std::sin(angle), 0);
        Road(n[0], n[1], lanes, lanes);
        Road(n[1], n[2], lanes, lanes);
        Load();
    }

    bool Evaluate(CVehicleEntity* v, float* aim, float* fraction, float speed = 0.0f)
    {
        return CTrafficControl::EvaluateRouteCorner(v, Link(n[0], n[1]), Link(n[1], n[2]), 0xFFFF, 0xFFFF,
                                                    Sign(n[0], n[1]), Sign(n[1], n[2]), 1, 1, speed, aim, fraction);
    }

    int32_t n[4] = {};
};

// Each pair of turns brackets one limit. With one lane it lies between 0.49 and 0.56 for a car and
// between 0.32 and 0.38 for a bicycle; with two lanes, between 0.90 and 1.10 and between 0.66 and
// 0.74. So 0.90 is a corner for a car on one lane and none on two.
TEST_F(TrafficRouteTest, CornersAreTakenFromTheTurnOfTheVehiclesClass)
{
    const struct {
        bool bicycle;
        uint8_t lanes;
        float turn;
        bool accepted;
    } cases[] = {
        {false, 1, 0.49f, false}, {false, 1, 0.56f, true},  {true, 1, 0.32f, false}, {true, 1, 0.38f, true},
        {false, 2, 0.90f, false}, {false, 2, 1.10f, true},  {false, 1, 0.90f, true}, {true, 2, 0.66f, false},
        {true, 2, 0.74f, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.bicycle ? "bicycle" : "car") << " lanes " << int(c.lanes) << " turn "
                                        << c.turn);
        // Both the network and w are emptied, so that no node or link of the previous turn is left
        // when the next one is laid.
        CRoadNetwork::Init();
        w = {};
        Corner(c.turn, c.lanes);
        CCarEntity* v = Vehicle(25, 0, 1, 0, 0.0f, c.bicycle);
        float aim = -1.0f, fraction = -1.0f;
        EXPECT_EQ(Evaluate(v, &aim, &fraction), c.accepted);
    }
}

TEST_F(TrafficRouteTest, ACornerSlowsByTurnAndDistanceAndIsIgnoredBeyond60Units)
{
    // For a car at a quarter turn the fraction fits 1 - 0.6 x (40 - d) / 40, with d the distance
    // to (20, 0): 0.4 at d = 0 and 0.7 at d = 20. At d = 59 it is capped at 1, and at d = 61 the
    // corner is refused. A bicycle slows more, to 0.64 at d = 20.
    Corner(1.5707964f, 1);
    const struct {
        float x;
        bool bicycle;
        bool accepted;
        float fraction;
    } cases[] = {{20, false, true, 0.4f},   {0, false, true, 0.7f},   {0, true, true, 0.64f},
                 {-39, false, true, 1.0f},  {-41, false, false, 0.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << (c.bicycle ? " bicycle" : " car"));
        CCarEntity* v = Vehicle(c.x, 0, 1, 0, 0.0f, c.bicycle);
        float aim = 0.0f, fraction = 0.0f;
        ASSERT_EQ(Evaluate(v, &aim, &fraction), c.accepted);
        if (c.accepted) {
            EXPECT_NEAR(fraction, c.fraction, 1e-3f);
        }
    }

    // Close to the entry point the aim is the corner of the inner lane lines, (37.3, 2.7); further back it is the
    // fallback point across the entry, (20, -2.7).
    float aim = 0.0f, fraction = 0.0f;
    ASSERT_TRUE(Evaluate(Vehicle(20, 0, 1, 0, 0.0f), &aim, &fraction));
    EXPECT_NEAR(aim, HeadingOfXY(17.3f, 2.7f), 2e-3f);
    ASSERT_TRUE(Evaluate(Vehicle(0, 0, 1, 0, 0.0f), &aim, &fraction));
    EXPECT_NEAR(aim, HeadingOfXY(20.0f, -2.7f), 2e-3f);
}

TEST_F(TrafficRouteTest, ATurnBackOnTheSameLineAimsAtTheEntryLanePoint)
{
    // The exit runs exactly against the entry: the two lane lines never meet, so the corner is the entry's point.
    Corner(3.14159265f, 1);
    CCarEntity* v = Vehicle(20, 0, 1, 0, 0.0f);
    float aim = 0.0f, fraction = 0.0f;
    ASSERT_TRUE(Evaluate(v, &aim, &fraction));
    EXPECT_TRUE(std::isfinite(aim));
    EXPECT_NEAR(std::fabs(WrapAngleRadians(aim)), 1.5707964f, 1e-3f) << "straight across to the lane point";
    EXPECT_NEAR(fraction, 0.4f, 1e-3f);
}

TEST_F(TrafficRouteTest, TheLaneWindowTurnsAnAimThatMissesIt)
{
    // A link along x with its reference point at (100, 0), one lane each way: edges 0.7 lanes either side.
    n[0] = w.AddCarNode(60, 0, 0);
    n[1] = w.AddCarNode(140, 0, 0);
    Road(n[0], n[1]);
    Load();
    CCarEntity* v = Vehicle(0, 0, 1, 0, 0.0f);
    // The window's half-angle seen from 100 units away: 0.7 x 5.4 = 3.78 to the side, about 0.038
    // radians. An aim of 0.3 is pulled in to that edge, 0.02 already lies inside and stays, and
    // -0.3 comes back as a positive angle just under a full turn.
    const float edge = std::atan2(0.7f * 5.4f, 100.0f);
    const struct {
        float aim, expected;
    } cases[] = {{0.0f, 0.0f}, {0.3f, edge}, {-0.3f, 6.2831853f - edge}, {0.02f, 0.02f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.aim);
        float aim = c.aim;
        CTrafficControl::NarrowForLane(v, Link(n[0], n[1]), Sign(n[0], n[1]), &aim, CVec3(100, 0, 0));
        EXPECT_NEAR(aim, c.expected, 1e-4f);
    }
    float aim = 0.3f;
    CTrafficControl::NarrowForLane(v, 0xFFFF, 1, &aim, CVec3(100, 0, 0));
    EXPECT_EQ(aim, 0.3f) << "no link, no change";
}

TEST_F(TrafficRouteTest, RouteFollowingSlowsForACornerAhead)
{
    const struct {
        bool corner;
        bool brakes;
    } cases[] = {{true, true}, {false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.corner ? "corner" : "straight");
        CRoadNetwork::Init();
        w = {};
        n[0] = w.AddCarNode(0, 0, 0);
        n[1] = w.AddCarNode(40, 0, 0);
        n[2] = c.corner ? w.AddCarNode(40, 40, 0) : w.AddCarNode(80, 0, 0);
        n[3] = c.corner ? w.AddCarNode(40, 80, 0) : w.AddCarNode(120, 0, 0);
        Road(n[0], n[1]);
        Road(n[1], n[2]);
        Road(n[2], n[3]);
        Load();
        // Speed 0.25 counts as 15 in the units of cruiseSpeed, below the 20 wanted on a straight,
        // so only the corner can call for the brake.
        CCarEntity* v = Vehicle(10, -2.7f, 1, 0, 0.25f);
        CVehicleDriveState& d = v->driveState;
        FollowingRoute(d);
        d.routeNodes[0] = A(n[3]);
        d.routeNodeCount = 1;
        d.targetPoint = CVec3(c.corner ? 40.0f : 120.0f, c.corner ? 80.0f : 0.0f, 0);
        float steer = 0, gas = 0, brake = 0;
        bool handbrake = true;
        CTrafficControl::FollowRouteToPoint(v, &steer, &gas, &brake, &handbrake);
        EXPECT_EQ(d.driveMission, DriveMission::FollowRouteToPoint);
        EXPECT_FALSE(handbrake);
        EXPECT_EQ(brake > 0.0f, c.brakes);
        EXPECT_EQ(gas > 0.0f, !c.brakes);
        if (c.brakes) {
            // About 10.4 units from the entry point of a quarter turn: 20 x (1 - 0.6 x 29.6 / 40) against 15.
            const float fraction = 1.0f - 0.6f * (40.0f - std::hypot(10.0f, 2.7f)) / 40.0f;
            EXPECT_NEAR(brake, (15.0f - 20.0f * fraction) / 20.0f, 2e-3f);
        }
    }
}

TEST_F(TrafficRouteTest, AnEmptyRouteTurnsIntoTheDirectMission)
{
    n[0] = w.AddCarNode(0, 0, 0);
    n[1] = w.AddCarNode(40, 0, 0);
    n[2] = w.AddCarNode(80, 0, 0);
    Road(n[0], n[1]);
    Road(n[1], n[2]);
    Load();
    CCarEntity* v = Vehicle(20, -2.7f, 1, 0, 0.1f);   // on the lane point of the current link: passed
    CVehicleDriveState& d = v->driveState;
    FollowingRoute(d);
    d.targetPoint = CVec3(80, 20, 0);
    float steer = 0, gas = 0, brake = 0;
    bool handbrake = false;
    CTrafficControl::FollowRouteToPoint(v, &steer, &gas, &brake, &handbrake);
    EXPECT_EQ(d.driveMission, DriveMission::GotoPoint);
    EXPECT_EQ(d.nextNode, A(n[2])) << "no advance";
    float s2 = 0, g2 = 0, b2 = 0;
    bool h2 = false;
    // The reference result comes from a direct call with the same target. Equal steer and gas show
    // that the route call already steers for the point in the very call that changes the mission.
    CTrafficControl::SteerTowardsPoint(v, nullptr, &s2, &g2, &b2, &h2, 80, 20);
    EXPECT_EQ(steer, s2);
    EXPECT_EQ(gas, g2);
    EXPECT_GT(steer, 0.0f) << "towards the target on the left";

    // Lost links set the lost-road bit and leave the outputs.
    d.driveMission = DriveMission::FollowRouteToPoint;
    d.nextNavLink = 0xFFFF;
    // One missing link is enough, even though the current link is still set. The 0.5 is a marker:
    // finding it again shows that steer was not written.
    steer = 0.5f;
    CTrafficControl::FollowRouteToPoint(v, &steer, &gas, &brake, &handbrake);
    EXPECT_TRUE(d.HasFlag(DRIVE_FLAG_LOST_ROAD));
    EXPECT_EQ(steer, 0.5f);
}

} // namespace
