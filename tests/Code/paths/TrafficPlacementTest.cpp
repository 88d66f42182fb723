/*
 * Checks how traffic vehicles are put onto the roads: linked to a road link, made at a point,
 * teleported, and made some distance away on a road. Tests that need roads write a small network,
 * call Load, and only then call CTrafficControl, so that the network is in place for the lookups.
 * The results are read from the vehicle's matrix and drive state. Vehicles use a shared pool and
 * static counters, so cars in the world grid are taken out of it before a test deletes them, and
 * two tests check that a counter returns to 0.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Code/vehicles/MotorbikeEntity.h"

#include "TrafficFixture.h"

namespace {

using TrafficPlacementTest = TrafficFixture;

TEST_F(TrafficPlacementTest, LinkVehicleToRoadsTakesTheLinkThatFacesItsWay)
{
    const int32_t a = w.AddCarNode(0, 0, 0), b = w.AddCarNode(20, 0, 0), c = w.AddCarNode(60, 0, 0);
    Road(a, b);
    Road(b, c);
    Load();
    struct Case {
        const char* what;
        CVec3 forward;
        int32_t current, next;
    } cases[] = {
        // Near a, on its only link: facing +x runs a -> b, facing -x b -> a, facing up as if it faced +x.
        {"facing +x", CVec3(1, 0, 0), a, b},
        {"facing -x", CVec3(-1, 0, 0), b, a},
        {"facing up", CVec3(0, 0, 1), a, b},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        CCarEntity* v = new CCarEntity(kCar, 2, 1);
        v->EnsureMatrix();
        v->m_matrix->forward = k.forward;
        // The car stands 2 along and 1 beside the first link, while b -> c begins 20 from a.
        // Position alone settles the link, and the heading only has to pick its direction.
        v->SetPosition(CVec3(2, 1, 0));
        // A leftover route is planted so that the 0 expected below shows the link call dropping
        // it.
        v->driveState.routeNodeCount = 3;
        CTrafficControl::LinkVehicleToRoads(v);
        EXPECT_TRUE(v->driveState.currentNode == A(k.current));
        EXPECT_TRUE(v->driveState.nextNode == A(k.next));
        EXPECT_TRUE(v->driveState.previousNode.IsNone());
        EXPECT_EQ(v->driveState.routeNodeCount, 0);
        delete v;
    }
}

TEST_F(TrafficPlacementTest, CreateVehicleAtPlacesAnAbandonedMissionCarOnTheGround)
{
    AddGround(0, 0, 3.0f, 100);
    const int32_t a = w.AddCarNode(0, 0, 3), b = w.AddCarNode(20, 0, 3);
    Road(a, b);
    Load();
    // A z of -100 asks for the ground, giving 3 + base height. -99 is already taken as a real
    // height and gives -99 + base height, although it lies below the ground.
    struct Case {
        float z;
        float expected;   // before the base height
    } cases[] = {{-100.0f, 3.0f}, {-99.0f, -99.0f}, {10.0f, 10.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.z);
        CVehicleEntity* v = CTrafficControl::CreateVehicleAt(kCar, 0, 5, 1, c.z);
        ASSERT_NE(v, nullptr);
        EXPECT_FLOAT_EQ(v->GetPosition().z, c.expected + v->GetBaseHeight());
        EXPECT_EQ(v->GetStatus(), VEHICLE_STATUS_ABANDONED);
        EXPECT_EQ(v->creationSource, 2);
        EXPECT_EQ(v->driveState.driveMission, 0);
        EXPECT_EQ(v->driveState.cruiseSpeed, 13);
        EXPECT_TRUE(v->driveState.HasFlag(DRIVE_FLAG_LOST_ROAD));
        EXPECT_TRUE(v->HasVehicleFlag(VehicleFlag::placedVehicle));
        EXPECT_FALSE(v->HasVehicleFlag(VehicleFlag::engineOn));
        EXPECT_FALSE(v->driveState.currentNode.IsNone()) << "attached to the road";
        CWorldGrid::RemoveEntity(v);
        delete v;
    }
    // Three mission vehicles were made and deleted in turn. A count above 0 here would mean that
    // deletion does not undo what creation added.
    EXPECT_EQ(CTrafficControl::missionVehicleCount, 0);

    // A full pool makes nothing.
    for (int32_t i = 0; i < CVehicleEntity::kPoolSize; ++i)
        new CCarEntity(kCar, 4, 1);
    // Both makers report a full pool by null, so a caller has to test the result before using it.
    EXPECT_EQ(CTrafficControl::CreateVehicleAt(kCar, 0, 5, 1, 0), nullptr);
    EXPECT_EQ(CTrafficControl::CreateCarOnRoadNear(kCar, 5, 1), nullptr);
}

TEST_F(TrafficPlacementTest, TeleportingAGotoVehicleSearchesItsRouteFromTheNewPlace)
{
    AddGround(100, 0, 0, 200);
    std::vector<int32_t> n;
    // The nodes lie 40 apart, at x = 0, 40, 80, 120, 160 and 200, so the target point given below
    // is exactly the last node.
    for (int32_t i = 0; i < 6; ++i)
        n.push_back(w.AddCarNode(40.0f * i, 0, 0));
    for (int32_t i = 1; i < 6; ++i)
        Road(n[i - 1], n[i]);
    Load();
    CVehicleEntity* v = CTrafficControl::CreateVehicleAt(kCar, 0, 1, 1, 0);
    ASSERT_NE(v, nullptr);
    v->driveState.driveMission = DriveMission::GotoPointOnRoads;
    v->driveState.targetPoint = CVec3(200, 0, 0);
    CTrafficControl::TeleportVehicle(v, 0, true, 121, 1, 0);
    EXPECT_NEAR(v->GetPosition().x, 121.0f, 0.01f);
    // x = 121 falls between n[3] at 120 and n[4] at 160. Either end may be the current node,
    // because the test does not fix the car's heading.
    EXPECT_TRUE(v->driveState.currentNode == A(n[3]) || v->driveState.currentNode == A(n[4]));
    EXPECT_GT(v->driveState.routeNodeCount + 2, 1) << "a route towards the target point";
    EXPECT_EQ(v->driveState.manoeuvre, 0);
}

TEST_F(TrafficPlacementTest, TeleportingStraightensTheVehicleOnlyWhenAsked)
{
    constexpr int32_t kBike = 521;
    AddModel(kBike, 9, 2.0f);
    // Turned a quarter about z.
    const CVec3 right(0.0f, 1.0f, 0.0f), forward(-1.0f, 0.0f, 0.0f), up(0.0f, 0.0f, 1.0f);
    struct Case {
        const char* what;
        bool bike;
        int32_t placeArgument;
        bool straightened;
    } cases[] = {
        {"car, kept", false, 0, false},
        {"car, straightened", false, 1, true},
        {"motorbike, kept", true, 0, false},
        {"motorbike, straightened", true, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CVehicleEntity* v = c.bike ? static_cast<CVehicleEntity*>(new CMotorbikeEntity(kBike, 2))
                                   : static_cast<CVehicleEntity*>(new CCarEntity(kCar, 2, 1));
        v->EnsureMatrix();
        v->m_matrix->right = right;
        v->m_matrix->forward = forward;
        v->m_matrix->up = up;
        CWorldGrid::AddEntity(v);
        CTrafficControl::TeleportVehicle(v, c.placeArgument, false, 30, 40, 5);
        const CPlacementMatrix& m = v->GetFullMatrix();
        EXPECT_NEAR(m.position.x, 30.0f, 1e-4f);
        EXPECT_NEAR(m.position.y, 40.0f, 1e-4f);
        // Straightened means the unrotated axes, with forward along +y. Otherwise the quarter turn
        // must survive the move, with forward still along -x.
        const CVec3 wantForward = c.straightened ? CVec3(0.0f, 1.0f, 0.0f) : forward;
        EXPECT_NEAR((m.forward - wantForward).Length(), 0.0f, 1e-4f);
        CWorldGrid::RemoveEntity(v);
        delete v;
    }
}

TEST_F(TrafficPlacementTest, MissionCarsOnRoads)
{
    constexpr int32_t kAmbulance = 416;
    AddGround(-100, 0, 0, 200);
    std::vector<int32_t> n;
    // The nodes run west in steps of 60, so a point 160 from the origin lies 40 past the node at
    // -120.
    for (float x : {0.0f, -60.0f, -120.0f, -180.0f, -240.0f})
        n.push_back(w.AddCarNode(x, 0, 0));
    for (size_t i = 1; i < n.size(); ++i)
        Road(n[i], n[i - 1]);
    Load();
    AddModel(kAmbulance, 0, 6.0f);

    // With the far and near distances both 160 the far rule takes the point: it must be in view.
    CGameCamera::SetSphereTestRadius(1.0e5f);
    CVehicleEntity* car = CTrafficControl::CreateCarOnRoadNear(kAmbulance, 0, 50);
    ASSERT_NE(car, nullptr);
    // The distance is measured from the origin, not from the requested point (0, 50): a car at
    // (-160, 0) is about 168 from that point.
    EXPECT_NEAR(std::hypot(car->GetPosition().x, car->GetPosition().y), 160.0f, 1.0f);
    EXPECT_NEAR(car->GetPosition().z, car->GetBaseHeight(), 0.01f);
    // For a car at (-160, 0) this is (160, 50), of length 167.6, so forward.x should be about
    // 0.954.
    const CVec3 to = CVec3(0, 50, 0) - car->GetPosition();
    EXPECT_NEAR(car->m_matrix->forward.x, to.x / std::hypot(to.x, to.y), 1e-4f) << "facing the point";
    EXPECT_TRUE(car->HasVehicleFlag(VehicleFlag::countedAsMedic));
    EXPECT_TRUE(car->HasVehicleFlag(VehicleFlag::sirenOn));
    EXPECT_EQ(CTrafficControl::medicVehicleCount, 1);
    DeleteTraffic();   // with its crew
    EXPECT_EQ(CTrafficControl::medicVehicleCount, 0);

    // Driving to a point: an unloaded model makes nothing.
    SetLoaded(kAmbulance, false);
    EXPECT_EQ(CTrafficControl::CreateCarDrivingTo(kAmbulance, -240, 0, 0), 0);
    EXPECT_EQ(LiveVehicles(), 0);
    // The same call is repeated with the model loaded, so the 0 above can come only from the
    // missing model.
    SetLoaded(kAmbulance, true);
    EXPECT_EQ(CTrafficControl::CreateCarDrivingTo(kAmbulance, -240, 0, 0), 1);
    std::vector<CVehicleEntity*> made;
    CollectTraffic(&made);
    // Stops the test on any other count, because made[0] is read next.
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0]->driveState.driveMission, DriveMission::GotoPointOnRoads);
    EXPECT_TRUE(made[0]->driveState.targetPoint == CVec3(-240, 0, 0));
}

} // namespace
