#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "Code/Core/BuildingEntity.h"
#include "Code/Core/WorldGrid.h"
#include "Code/ai/CoverPoints.h"
#include "Code/camera/GameCamera.h"
#include "Code/streaming/Collision.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/vehicles/PlaneEntity.h"
#include "testkit/CollisionWriter.h"
#include "testkit/SampleActors.h"
#include "tests/Code/vehicles/CarTestWorld.h"

namespace {

// A car on four corner wheels over a flat slab whose top is at z = 0, run through the world update.
class CarRestTest : public CarTestWorld {
protected:
    static constexpr int32_t kCarModel = 400;
    static constexpr int32_t kGroundModel = 1900;
    static constexpr int32_t kWallModel = 1901;
    static constexpr float kForce = 1.5f, kUpper = 0.25f, kLower = -0.15f, kWheelSize = 0.7f, kWheelZ = -0.2f;

    void SetUp() override
    {
        CarTestWorld::SetUp();
        CCollisionTests::Init();
        CWorldGrid::secondControlPass = 0;
        CWorldGrid::firstCollisionPassDone = 0;
        CWorldGrid::secondSeparationPass = 0;
        CFrameClock::frameCounter = 1;
        CGameCamera::cameraMatrix.position = CVec3(0, 0, 0);

        CCarHandling& h = Handling();
        h.id = kHandling;
        h.mass = 1500.0f;
        h.value2 = 4000.0f;           // turn mass
        h.value8 = 0.8f;              // traction
        h.value10 = 0.5f;             // traction bias
        h.value17 = 0.0004f * 8.0f;   // brake
        h.value18 = 0.5f;             // brake bias
        h.value20 = 35.0f;            // steering lock
        h.value21to27[0] = kForce;
        h.value21to27[1] = 0.1f;      // damping
        h.value21to27[3] = kUpper;
        h.value21to27[4] = kLower;
        h.value21to27[5] = 0.5f;      // suspension bias
        h.buoyancy = 75.0f;
        h.transmission.driveType = 'R';
        h.transmission.gearCount = 5;
        h.transmission.topSpeed = 1.0f;
        h.transmission.reverseTopSpeed = -0.3f;
        h.transmission.engineAcceleration = 0.01f;
        h.transmission.engineInertia = 10.0f;
        h.transmission.Setup();

        // Wheels 0..3 (front-left, rear-left, front-right, rear-right) on frames 5, 7, 2, 4.
        FrameListCarDef& def = Model(kCarModel, {{5, CVec3(-0.8f, 1.3f, kWheelZ)},
                                                 {7, CVec3(-0.8f, -1.3f, kWheelZ)},
                                                 {2, CVec3(0.8f, 1.3f, kWheelZ)},
                                                 {4, CVec3(0.8f, -1.3f, kWheelZ)}});
        def.frontWheelScale = def.rearWheelScale = kWheelSize;
        KeepOwnClump(def);
        m_carShape.AllocateData(0, 1, 0, 0, 0, false);
        m_carShape.data->boxes[0].Set(CVec3(-0.9f, -2.2f, -0.3f), CVec3(0.9f, 2.2f, 0.8f), 0, 0, 0);
        m_carShape.box.Set(CVec3(-0.9f, -2.2f, -0.3f), CVec3(0.9f, 2.2f, 0.8f));
        m_carShape.sphere.Set(CVec3(0, 0, 0), 2.5f);
        m_carShape.flags |= COLSHAPE_NOT_EMPTY;
        def.SetCollision(&m_carShape, false);

        m_groundShape.AllocateData(0, 1, 0, 0, 0, false);
        m_groundShape.data->boxes[0].Set(CVec3(-30, -30, -2), CVec3(30, 30, 0), 0, 0, 0xff);
        m_groundShape.box.Set(CVec3(-30, -30, -2), CVec3(30, 30, 0));
        m_groundShape.sphere.Set(CVec3(0, 0, -1), 43.0f);
        m_groundShape.flags |= COLSHAPE_NOT_EMPTY;
        m_groundModel.SetCollision(&m_groundShape, false);
        CModelDefStore::ms_models[kGroundModel] = &m_groundModel;
        m_ground = new CBuildingEntity;
        m_ground->SetModelIndexOnly(kGroundModel);
        m_ground->SetPosition(CVec3(0, 0, 0));
        CWorldGrid::AddEntity(m_ground);
    }
    void TearDown() override
    {
        for (CCarEntity* car : m_cars)
            CWorldGrid::RemoveEntity(car);
        CCoverPoints::Init();
        CWorldGrid::RemoveEntity(m_ground);
        delete m_ground;
        CModelDefStore::ms_models[kGroundModel] = nullptr;
        m_groundModel.SetCollision(nullptr, false);
        if (m_wall) {
            CWorldGrid::RemoveEntity(m_wall);
            delete m_wall;
            CModelDefStore::ms_models[kWallModel] = nullptr;
            m_wallModel.SetCollision(nullptr, false);
        }
        m_defs.front().second->SetCollision(nullptr, false);
        CWorldGrid::Shutdown();
        CarTestWorld::TearDown();
        CCollisionTests::Shutdown();
        m_carShape.RemoveData();
        m_groundShape.RemoveData();
        m_wallShape.RemoveData();
    }

    // The sample car's body spheres on the test car: a car touches buildings only through its spheres and wheel
    // lines, so a body without spheres runs its wheel lines into a wall and is lifted by them.
    void GiveSampleCarBody()
    {
        const testkit::ColModel sample = testkit::SampleCarCollision();
        const int32_t count = static_cast<int32_t>(sample.spheres.size());
        m_carShape.RemoveData();
        m_carShape.AllocateData(count, 1, 0, 0, 0, false);
        m_carShape.data->boxes[0].Set(CVec3(-0.9f, -2.2f, -0.3f), CVec3(0.9f, 2.2f, 0.8f), 0, 0, 0);
        for (int32_t i = 0; i < count; ++i) {
            const testkit::ColSphere& sphere = sample.spheres[static_cast<size_t>(i)];
            m_carShape.data->spheres[i].Set(CVec3(sphere.cx, sphere.cy, sphere.cz), sphere.radius, sphere.surface, 0, 0);
        }
    }
    // A building block across the road: 10 wide, 2 deep and 4 high, its near face at y = `face`.
    void AddWall(float face)
    {
        m_wallShape.AllocateData(0, 1, 0, 0, 0, false);
        m_wallShape.data->boxes[0].Set(CVec3(-5, -1, 0), CVec3(5, 1, 4), 0, 0, 0);
        m_wallShape.box.Set(CVec3(-5, -1, 0), CVec3(5, 1, 4));
        m_wallShape.sphere.Set(CVec3(0, 0, 2), 6.5f);
        m_wallShape.flags |= COLSHAPE_NOT_EMPTY;
        m_wallModel.SetCollision(&m_wallShape, false);
        CModelDefStore::ms_models[kWallModel] = &m_wallModel;
        m_wall = new CBuildingEntity;
        m_wall->SetModelIndexOnly(kWallModel);
        m_wall->SetPosition(CVec3(0, face + 1.0f, 0));
        CWorldGrid::AddEntity(m_wall);
    }

    // A parked car with its wheel lines built, level at a height, in the world.
    CCarEntity* DropCar(float z)
    {
        CCarEntity* car = new CCarEntity(kCarModel, 1, true);
        m_cars.push_back(car);
        car->SetStatus(VEHICLE_STATUS_ABANDONED);
        car->GetFullMatrix().MakeIdentity();
        car->GetFullMatrix().position = CVec3(0, 0, z);
        CWorldGrid::AddEntity(car);
        return car;
    }
    static void Frame()
    {
        ++CFrameClock::frameCounter;
        CFrameClock::gameTimeMs += 20;
        CWorldGrid::Process();
    }

    CCollisionShape m_carShape, m_groundShape, m_wallShape;
    CAtomicModelDef m_groundModel, m_wallModel;
    CBuildingEntity* m_ground = nullptr;
    CBuildingEntity* m_wall = nullptr;
};

TEST_F(CarRestTest, ADroppedCarComesToRestAtItsRideHeightAndThenSleeps)
{
    // Lines from z + U down to z + L - W/2 under the wheel frames; at rest a wheel is pressed 1/(4k) of its travel.
    const float travel = kUpper - kLower;
    const float rideHeight = kWheelSize / 2 + travel * (1.0f - 1.0f / (4.0f * kForce)) - (kWheelZ + kUpper);
    CCarEntity* car = DropCar(rideHeight + 1.0f);
    ASSERT_FLOAT_EQ(car->rideHeightFront, rideHeight);
    ASSERT_FLOAT_EQ(car->rideHeightRear, rideHeight);

    // It falls, lands on its wheel lines and settles: the counter starts counting the quiet steps.
    int32_t frame = 0;
    bool landed = false;
    for (; frame < 300 && !(landed && car->m_counterByte == 1); ++frame) {
        Frame();
        landed = landed || car->wheelsOnGround == 4;
        ASSERT_FALSE(car->HasPhys(PHYS_FROZEN)) << frame;
    }
    ASSERT_LT(frame, 300) << "the car never settles";
    // The springs carry the weight at the ride height. The clean-up of small speeds (below 0.005 a step, against a
    // gravity of 0.008) holds a car wherever its springs are within 0.625 of its weight: so much of the travel on
    // either side.
    const float band = travel * 0.625f / (4.0f * kForce);
    EXPECT_NEAR(car->GetPosition().z, rideHeight, band);
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(car->wheelContacts[i].point.z, 0.0f, 1e-4f) << i;
        EXPECT_NEAR((1.0f - car->prevWheelCompression[i]) * 4.0f * kForce, 1.0f, 0.625f) << i;
    }
    const CPlacementMatrix& m = car->GetFullMatrix();
    EXPECT_NEAR(m.up.z, 1.0f, 1e-4f);
    EXPECT_NEAR(m.position.x, 0.0f, 0.01f);
    EXPECT_NEAR(m.position.y, 0.0f, 0.01f);

    // Quiet steps 2 to 10 count up; the 11th freezes it with the counter at 10, and it stays so.
    for (int32_t step = 2; step <= 10; ++step) {
        Frame();
        ASSERT_FALSE(car->HasPhys(PHYS_FROZEN)) << step;
        ASSERT_EQ(car->m_counterByte, step);
    }
    Frame();
    EXPECT_TRUE(car->HasPhys(PHYS_FROZEN));
    EXPECT_EQ(car->m_counterByte, 10);
    const float restZ = car->GetPosition().z;
    for (int32_t step = 0; step < 20; ++step) {
        Frame();
        EXPECT_TRUE(car->HasPhys(PHYS_FROZEN)) << step;
        EXPECT_EQ(car->m_counterByte, 10) << step;
    }
    EXPECT_EQ(car->GetPosition().z, restZ);
    EXPECT_EQ(car->moveSpeed, CVec3(0, 0, 0));
}

} // namespace

namespace {

TEST_F(CarRestTest, SettlingPutsBothEndsOnTheGroundAtTheRideHeight)
{
    for (const float z : {3.0f, -0.5f}) {
        CCarEntity* car = DropCar(z);
        car->GetFullMatrix().SetHeadingRotation(0.4f);
        car->SettleOnGround();
        const CPlacementMatrix& m = car->GetFullMatrix();
        EXPECT_NEAR(m.position.z, car->rideHeightFront, 1e-4f) << z;
        EXPECT_NEAR(m.position.x, 0.0f, 1e-4f) << z;
        EXPECT_NEAR(m.position.y, 0.0f, 1e-4f) << z;
        EXPECT_NEAR(m.up.z, 1.0f, 1e-4f) << z;
        EXPECT_NEAR(car->GetHeading(), 0.4f, 1e-4f) << z;
        EXPECT_EQ(car->buildingUnder, m_ground) << z;
    }
    // A plane settled on the ground takes its new heading as the heading it steers along on the ground.
    CPlaneEntity* plane = new CPlaneEntity(kCarModel, 1);
    m_cars.push_back(plane);
    plane->SetStatus(VEHICLE_STATUS_ABANDONED);
    plane->GetFullMatrix().SetHeadingRotation(-1.1f);
    plane->GetFullMatrix().position = CVec3(0, 0, 1.0f);
    CWorldGrid::AddEntity(plane);
    plane->SettleOnGround();
    EXPECT_NEAR(plane->groundHeading, -1.1f, 1e-4f);
    EXPECT_NEAR(plane->GetPosition().z, plane->rideHeightFront, 1e-4f);

    // Out of reach of the traces (more than 5 above the ground) both ends keep their height and still take the
    // ride height.
    CCarEntity* high = DropCar(12.0f);
    high->SettleOnGround();
    EXPECT_NEAR(high->GetPosition().z, 12.0f + high->rideHeightFront, 1e-4f);
    EXPECT_NEAR(high->rideHeightFront, high->rideHeightRear, 1e-6f);
    EXPECT_NEAR(high->GetFullMatrix().up.z, 1.0f, 1e-4f);
}

TEST_F(CarRestTest, ACarDrivenIntoABuildingAtSixMetresASecondIsNotThrownUp)
{
    const float travel = kUpper - kLower;
    const float rideHeight = kWheelSize / 2 + travel * (1.0f - 1.0f / (4.0f * kForce)) - (kWheelZ + kUpper);
    AddWall(3.2f);
    GiveSampleCarBody();
    CCarEntity* car = DropCar(rideHeight);
    for (int32_t frame = 0; frame < 10; ++frame)
        Frame();
    const float restZ = car->GetPosition().z;
    ASSERT_NEAR(restZ, rideHeight, 0.05f);

    // 6 m/s is 0.12 a step; the nose is 1 short of the wall.
    car->moveSpeed = CVec3(0, 0.12f, 0);
    float top = restZ, furthest = 0.0f, lowestUp = 1.0f, fastestTurn = 0.0f;
    for (int32_t frame = 0; frame < 60; ++frame) {
        Frame();
        const CPlacementMatrix& m = car->GetFullMatrix();
        top = std::max(top, m.position.z);
        furthest = std::max(furthest, m.position.y);
        lowestUp = std::min(lowestUp, m.up.z);
        fastestTurn = std::max(fastestTurn, car->turnSpeed.Length());
    }
    EXPECT_GT(furthest + 2.2f, 3.1f) << "the car reached the wall";
    EXPECT_LT(furthest + 2.2f, 3.3f) << "and did not go into it";
    EXPECT_LE(car->moveSpeed.y, 0.0f) << "it stopped or bounced back";
    EXPECT_LT(top - restZ, 0.05f) << "rise";
    EXPECT_GT(lowestUp, 0.99f) << "tilt";
    EXPECT_LT(fastestTurn, 0.02f) << "spin";
}

} // namespace
