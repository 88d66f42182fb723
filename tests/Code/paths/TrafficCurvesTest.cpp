#include <gtest/gtest.h>

#include <cmath>

#include "Code/paths/TrafficShared.h"
#include "TrafficFixture.h"

namespace {

class TrafficCurvesTest : public TrafficFixture {
protected:
    // A car on the link from node `from` towards `to`, over ground at height 0.
    CCarEntity* CarOnLink(int32_t from, int32_t to, int32_t previous)
    {
        CCarEntity* v = new CCarEntity(kCar, 1, 1);
        v->SetStatus(VEHICLE_STATUS_TRAFFIC);
        v->EnsureMatrix();
        const CVec3 a = N(from).Position(), b = N(to).Position();
        CVec3 f = b - a;
        f.MakeUnit();
        v->m_matrix->forward = f;
        v->m_matrix->right = CVec3(f.y, -f.x, 0.0f);
        v->m_matrix->up = CVec3(0, 0, 1);
        v->SetPosition(a + f * 2.0f + CVec3(0, 0, v->RideHeight()));
        CVehicleDriveState& d = v->driveState;
        d.currentNode = A(from);
        d.nextNode = A(to);
        CTrafficControl::ChooseNavLinks(v);
        d.previousNode = A(previous);
        d.linkStartTime = CFrameClock::gameTimeMs;
        d.linkDuration = 2000;
        d.pathSpeed = d.pathTargetSpeed = 10.0f;
        return v;
    }
};

TEST_F(TrafficCurvesTest, CurveLengthsOfStraightCornerSAndTurnBackLinks)
{
    struct Case {
        const char* what;
        CVec3 a, b, dirA, dirB;
        float length;
    } cases[] = {
        {"straight", CVec3(0, 0, 0), CVec3(10, 0, 0), CVec3(1, 0, 0), CVec3(1, 0, 0), 10.0f},
        {"right-angle corner, 20-unit legs", CVec3(0, 0, 0), CVec3(20, 20, 0), CVec3(1, 0, 0), CVec3(0, 1, 0), 40.0f},
        {"corner with a short leg keeps its legs", CVec3(0, 0, 0), CVec3(3, 20, 0), CVec3(1, 0, 0), CVec3(0, 1, 0),
         23.0f},
        // Parallel lines 5 apart: bend factor 5 / |A - B| / 3.
        {"S-shaped lane change", CVec3(0, 0, 0), CVec3(20, 5, 0), CVec3(1, 0, 0), CVec3(1, 0, 0),
         std::sqrt(425.0f) / (1.0f - 5.0f / std::sqrt(425.0f) / 3.0f)},
        {"turning back", CVec3(0, 0, 0), CVec3(0, 10, 0), CVec3(1, 0, 0), CVec3(-1, 0, 0), 15.0f},
        {"lines meeting behind", CVec3(0, 0, 0), CVec3(-20, 20, 0), CVec3(1, 0, 0), CVec3(0, 1, 0),
         std::sqrt(800.0f) * 1.5f},
        {"one point", CVec3(4, 4, 0), CVec3(4, 4, 0), CVec3(1, 0, 0), CVec3(1, 0, 0), 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_NEAR(CTrafficControl::CurveLength(c.a, c.b, c.dirA, c.dirB), c.length, 1e-3f);
    }
}

TEST_F(TrafficCurvesTest, CurvePointsRunFromEndToEndWithoutJumps)
{
    struct Case {
        const char* what;
        CVec3 a, b, dirA, dirB;
    } cases[] = {
        {"straight", CVec3(0, 0, 0), CVec3(10, 0, 0), CVec3(1, 0, 0), CVec3(1, 0, 0)},
        {"corner", CVec3(0, 0, 0), CVec3(20, 20, 0), CVec3(1, 0, 0), CVec3(0, 1, 0)},
        {"S-shaped", CVec3(0, 0, 0), CVec3(20, 5, 0), CVec3(1, 0, 0), CVec3(1, 0, 0)},
        {"turning back", CVec3(0, 0, 0), CVec3(0, 10, 0), CVec3(1, 0, 0), CVec3(-1, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const float length = CTrafficControl::CurveLength(c.a, c.b, c.dirA, c.dirB);
        CVec3 p, v, previous;
        CTrafficControl::CurvePoint(c.a, c.b, c.dirA, c.dirB, 1000.0f, &p, &v, -0.5f);
        EXPECT_NEAR(p.x, c.a.x, 1e-4f);
        EXPECT_NEAR(p.y, c.a.y, 1e-4f);
        CTrafficControl::CurvePoint(c.a, c.b, c.dirA, c.dirB, 1000.0f, &p, &v, 1.5f);
        EXPECT_NEAR(p.x, c.b.x, 1e-4f);
        EXPECT_NEAR(p.y, c.b.y, 1e-4f);
        // No step along the curve is much longer than an even share of its length.
        previous = c.a;
        for (int32_t i = 1; i <= 200; ++i) {
            CTrafficControl::CurvePoint(c.a, c.b, c.dirA, c.dirB, 1000.0f, &p, &v, i / 200.0f);
            EXPECT_LT((p - previous).Length(), 2.5f * length / 200.0f) << "step " << i;
            previous = p;
        }
    }

    // The corner: 15 straight, a 10-unit blend round the corner point, 15 straight; velocity is the length over
    // the duration along the blended directions.
    CVec3 p, v;
    CTrafficControl::CurvePoint(CVec3(0, 0, 0), CVec3(20, 20, 0), CVec3(1, 0, 0), CVec3(0, 1, 0), 2000.0f, &p, &v,
                                0.25f);
    EXPECT_NEAR(p.x, 10.0f, 1e-4f);
    EXPECT_NEAR(p.y, 0.0f, 1e-4f);
    CTrafficControl::CurvePoint(CVec3(0, 0, 0), CVec3(20, 20, 0), CVec3(1, 0, 0), CVec3(0, 1, 0), 2000.0f, &p, &v,
                                0.5f);
    EXPECT_NEAR(p.x, 18.75f, 1e-4f);
    EXPECT_NEAR(p.y, 1.25f, 1e-4f);
    EXPECT_NEAR(v.x, 10.0f, 1e-4f);
    EXPECT_NEAR(v.y, 10.0f, 1e-4f);
    EXPECT_EQ(v.z, 0.0f);
    CTrafficControl::CurvePoint(CVec3(0, 0, 2), CVec3(10, 0, 2), CVec3(1, 0, 0), CVec3(1, 0, 0), 500.0f, &p, &v, 0.3f);
    EXPECT_NEAR(p.x, 3.0f, 1e-4f);
    EXPECT_NEAR(p.z, 2.0f, 1e-4f);
    EXPECT_NEAR(v.x, 20.0f, 1e-4f);
}

TEST_F(TrafficCurvesTest, RoadHeightBlendsTheTwoNodesByDistance)
{
    const int32_t a = w.AddCarNode(0, 0, 2), b = w.AddCarNode(20, 0, 6);
    Road(a, b);
    Load();
    CCarEntity v(kCar, 1, 1);
    EXPECT_FLOAT_EQ(CTrafficControl::RoadHeightAt(&v, 0, 0), 0.0f) << "no nodes";
    v.driveState.currentNode = A(a);
    v.driveState.nextNode = A(b);
    EXPECT_FLOAT_EQ(CTrafficControl::RoadHeightAt(&v, 0, 0), 2.0f);
    EXPECT_FLOAT_EQ(CTrafficControl::RoadHeightAt(&v, 20, 0), 6.0f);
    EXPECT_FLOAT_EQ(CTrafficControl::RoadHeightAt(&v, 5, 0), 3.0f);
    EXPECT_FLOAT_EQ(CTrafficControl::RoadHeightAt(&v, 10, 7), 4.0f);
}

TEST_F(TrafficCurvesTest, PathSpeedFallsFastRisesSlowlyAndKeepsThePlaceOnTheCurve)
{
    const std::vector<int32_t> n = Street();
    CCarEntity* v = CarOnLink(n[1], n[2], n[0]);
    CVehicleDriveState& d = v->driveState;
    // A frame on which the stored target speed is used.
    CFrameClock::frameCounter = 1u - v->m_random;
    struct Case {
        float speed, target, expected;
    } cases[] = {
        {0.05f, 0.0f, 0.01f}, // below 0.1 the speed drops straight to 0, kept as 0.01
        {10.0f, 0.0f, 9.3f},
        {10.0f, 9.5f, 9.5f},
        {5.0f, 10.0f, 5.05f},
        {5.0f, 5.02f, 5.02f},
        {7.0f, 7.0f, 7.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        d.pathSpeed = c.speed;
        d.pathTargetSpeed = c.target;
        CTrafficControl::UpdatePathSpeed(v);
        EXPECT_NEAR(d.pathSpeed, c.expected, 1e-5f);
        EXPECT_FLOAT_EQ(d.pathTargetSpeed, c.target);
    }

    // Every fourth frame the obstacle limit becomes the target: nothing is in the way here.
    CFrameClock::frameCounter = 0u - v->m_random;
    d.cruiseSpeed = 12;
    d.speedFactor = 1.0f;
    CTrafficControl::UpdatePathSpeed(v);
    EXPECT_FLOAT_EQ(d.pathTargetSpeed, 12.0f);

    // SetPathSpeed(0): speed 0.01, the same fraction of the (much longer) link passed.
    CFrameClock::gameTimeMs = 200000;
    d.linkStartTime = 199250;
    d.linkDuration = 1000;
    CTrafficControl::SetPathSpeed(v, 0.0f);
    EXPECT_FLOAT_EQ(d.pathSpeed, 0.01f);
    EXPECT_GT(d.linkDuration, 1000000);
    EXPECT_NEAR(static_cast<float>(CFrameClock::gameTimeMs - d.linkStartTime) / d.linkDuration, 0.75f, 1e-3f);
    CTrafficControl::SetPathSpeed(v, 20.0f);
    EXPECT_NEAR(static_cast<float>(CFrameClock::gameTimeMs - d.linkStartTime) / d.linkDuration, 0.75f, 1e-3f);
    delete v;
}

TEST_F(TrafficCurvesTest, APathCoupledCarIsPlacedOnItsCurveAndAdvancesAtTheEndOfTheLink)
{
    AddGround(-50, 0, 0.0f, 100);
    const std::vector<int32_t> n = Street();
    CCarEntity* v = CarOnLink(n[1], n[2], n[0]);
    CWorldGrid::AddEntity(v);
    CVehicleDriveState& d = v->driveState;
    d.cruiseSpeed = 10;
    d.pathSpeed = 10.0f;
    CFrameClock::frameCounter = 1u - v->m_random;
    d.pathTargetSpeed = 10.0f;
    d.linkStartTime = CFrameClock::gameTimeMs - 1000;
    d.linkDuration = 2000;

    CVec3 a, b, dirA, dirB;
    traffic::LanePoint(CNavLinkAddress{d.currentNavLink}, d.currentLinkDir, d.currentLane, false, &a, &dirA);
    traffic::LanePoint(CNavLinkAddress{d.nextNavLink}, d.nextLinkDir, d.nextLane, false, &b, &dirB);
    CTrafficControl::ProcessPathCoupled(v);
    EXPECT_FALSE(d.HasFlag(DRIVE_FLAG_LOST_ROAD));
    // The front is half way between the two lane points (the directions are spread a little per vehicle); the car
    // stands on the ground at its ride height and moves at the curve's length over the link time.
    const float wheelbase = 4.6f * 0.95f;
    const CVec3 front = v->GetPosition() + v->m_matrix->forward * (wheelbase * 0.5f);
    EXPECT_NEAR(front.y, (a.y + b.y) * 0.5f, 0.3f);
    EXPECT_NEAR(front.x, (a.x + b.x) * 0.5f, 0.5f);
    EXPECT_NEAR(v->GetPosition().z, v->RideHeight(), 1e-3f);
    EXPECT_NEAR(v->moveSpeed.x * 60.0f, -traffic::Dist2D(a, b) / 2.0f, 0.3f);
    EXPECT_EQ(d.groundProbeCount, 0) << "a line test hit resets the count";

    // At the end of the link time the car moves one link on.
    const CNodeAddress was = d.nextNode;
    CFrameClock::gameTimeMs = d.linkStartTime + d.linkDuration;
    CTrafficControl::ProcessPathCoupled(v);
    EXPECT_TRUE(d.currentNode == was);
    EXPECT_TRUE(d.previousNode == A(n[1]));

    // A Wait manoeuvre holds the car still until it ends.
    d.manoeuvre = DriveManoeuvre::Wait;
    d.manoeuvreEndTime = CFrameClock::gameTimeMs + 100;
    CTrafficControl::ProcessPathCoupled(v);
    EXPECT_EQ(d.manoeuvre, DriveManoeuvre::Wait);
    EXPECT_FLOAT_EQ(d.pathSpeed, 0.01f);
    EXPECT_EQ(v->moveSpeed.x, 0.0f);
    CFrameClock::gameTimeMs += 101;
    CTrafficControl::ProcessPathCoupled(v);
    EXPECT_EQ(d.manoeuvre, DriveManoeuvre::None);
    EXPECT_EQ(d.lastUnblockedTime, CFrameClock::gameTimeMs);
    EXPECT_EQ(d.lastMovingTime, CFrameClock::gameTimeMs);

    // Links that are missing leave the car lost, and a lost car stays where it is.
    d.nextNavLink = 0xFFFF;
    CTrafficControl::ProcessPathCoupled(v);
    EXPECT_TRUE(d.HasFlag(DRIVE_FLAG_LOST_ROAD));
    CWorldGrid::RemoveEntity(v);
    delete v;
}

TEST_F(TrafficCurvesTest, TheCarsControlStepDrivesTrafficAndTheCollisionStepHoldsFrozenCarsOnTheRoad)
{
    AddGround(-50, 0, 0.0f, 100);
    const std::vector<int32_t> n = Street(false, 4.0f);
    CCarEntity* v = CarOnLink(n[1], n[2], n[0]);
    CWorldGrid::AddEntity(v);
    CVehicleDriveState& d = v->driveState;
    CFrameClock::frameCounter = 1u - v->m_random;
    d.linkStartTime = CFrameClock::gameTimeMs - 1000;
    const CVec3 before = v->GetPosition();
    v->ControlStep();
    EXPECT_NE(v->GetPosition().x, before.x) << "placed on its link curve";
    EXPECT_FALSE(d.HasFlag(DRIVE_FLAG_LOST_ROAD));

    // Status 12: held at the road height between its nodes (4 at the node at -30, 0 at -70) plus its ride height.
    v->SetStatus(VEHICLE_STATUS_PHYSICS_FROZEN);
    v->SetPosition(CVec3(-40, 0, 9));
    v->moveSpeed = CVec3(0, 0, 0);
    v->CollisionStep();
    EXPECT_NEAR(v->GetPosition().z, 3.0f + v->RideHeight(), 1e-4f);
    CWorldGrid::RemoveEntity(v);
    delete v;
}

TEST_F(TrafficCurvesTest, TheHeightWindowWidensAfterSixteenPlacementsWithoutAHit)
{
    AddGround(0, 0, -50.0f, 100);
    CCarEntity v(kCar, 1, 1);
    v.EnsureMatrix();
    v.m_matrix->forward = CVec3(1, 0, 0);
    v.m_matrix->right = CVec3(0, -1, 0);
    v.SetPosition(CVec3(0, 0, 0));
    struct Case {
        uint8_t count;
        bool reachesGround;
        uint8_t countAfter;
    } cases[] = {{0, false, 1}, {16, false, 17}, {17, true, 0}, {127, true, 0}, {128, false, 129}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.count));
        v.SetPosition(CVec3(0, 0, 0));
        v.driveState.groundProbeCount = c.count;
        CTrafficControl::PlaceOnCurve(&v, CVec3(2.2f, 0, 0));
        EXPECT_NEAR(v.GetPosition().z, c.reachesGround ? -50.0f + v.RideHeight() : v.RideHeight(), 1e-3f);
        EXPECT_EQ(v.driveState.groundProbeCount, c.countAfter);
    }
}

TEST_F(TrafficCurvesTest, PlacementTurnsTheCarAndItsWheelsTowardsTheNewFront)
{
    AddGround(0, 0, 0.0f, 100);
    CCarEntity v(kCar, 1, 1);
    v.EnsureMatrix();
    v.m_matrix->forward = CVec3(1, 0, 0);
    v.m_matrix->right = CVec3(0, -1, 0);
    v.SetPosition(CVec3(0, 0, v.RideHeight()));
    const float d = 4.6f * 0.95f;
    // A front point a little to the left: the car turns left and the wheels show it.
    CTrafficControl::PlaceOnCurve(&v, CVec3(d * 0.5f + 0.2f, 0.3f, 0));
    const CPlacementMatrix& m = *v.m_matrix;
    EXPECT_GT(m.forward.y, 0.0f);
    EXPECT_NEAR(m.forward.Length(), 1.0f, 1e-4f);
    EXPECT_NEAR(CVec3::Dot(m.forward, m.right), 0.0f, 1e-4f);
    EXPECT_NEAR(m.up.z, 1.0f, 1e-3f);
    EXPECT_GT(v.steerAngle, 0.0f);
    EXPECT_LE(v.steerAngle, 0.5f);
    // The wheelbase is kept: the front end lies d / 2 ahead of the new position.
    const CVec3 front = m.position + m.forward * (d * 0.5f);
    EXPECT_NEAR(front.x, d * 0.5f + 0.2f, 1e-3f);
    EXPECT_NEAR(front.y, 0.3f, 1e-3f);
}

} // namespace
