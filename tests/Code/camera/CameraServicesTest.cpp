#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Code/Core/FrameClock.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/camera/GameCamera.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/SgCamera.h"
#include "Code/scene/SgFrame.h"
#include "Code/streaming/Collision.h"
#include "Code/streaming/ModelIdTable.h"
#include "Code/vehicles/VehicleEntity.h"
#include "tests/Code/camera/CameraWorldTest.h"
#include "tests/TestConstants.h"

namespace {


float Wrap(float a)
{
    while (a >= kPi)
        a -= 2.0f * kPi;
    while (a < -kPi)
        a += 2.0f * kPi;
    return a;
}

// The camera's shared services over a hand-built world with a real scene camera.
class CameraServicesTest : public CameraWorldTest {
protected:
    void SetUp() override
    {
        CameraWorldTest::SetUp();
        SgCameraSetNearClip(camera, 0.3f);
        ResetPlayerRecords();
        slideAmount = slideRate = 0.0f;
        CGameCamera::slideSpeed = 0.0f;
        CGameCamera::slideSide = 0;
    }
    void TearDown() override
    {
        ResetPlayerRecords();
        CGameCamera::Init();
        for (CWorldEntity* e : loose)
            delete e;
        CameraWorldTest::TearDown();
    }
    CPedEntity* AddPlayer(int32_t index, CVec3 at)
    {
        CPedEntity* ped = Place<CPedEntity>(at.x, at.y, at.z);
        loose.push_back(ped);
        CPlayerRecord::ms_players[index].ped = ped;
        return ped;
    }
    std::vector<CWorldEntity*> loose;
};

TEST_F(CameraServicesTest, VehicleTuningByModel)
{
    CVehicleEntity car;
    struct Case {
        int16_t model;
        float a, b, c;
    };
    // Entry 4 is the one a script fills; it must be found after the built-in entry 0.
    CGameCamera::vehicleTuningInitialised = false;
    car.m_modelIndex = 7;
    CGameCamera::ChooseVehicleTuning(&car);   // initialises the table
    CGameCamera::vehicleTuning[4] = {420, 0.5f, 2.0f, 0.25f};
    const Case cases[] = {
        {501, 1.0f, 1.0f, 0.17899f}, {7, 1.0f, 1.0f, 0.0f}, {420, 0.5f, 2.0f, 0.25f}, {501, 1.0f, 1.0f, 0.17899f},
        {-1, 1.0f, 1.0f, 0.0f},
    };
    for (const Case& c : cases) {
        car.m_modelIndex = c.model;
        CGameCamera::ChooseVehicleTuning(&car);
        EXPECT_FLOAT_EQ(CGameCamera::vehicleTuningA, c.a) << c.model;
        EXPECT_FLOAT_EQ(CGameCamera::vehicleTuningB, c.b) << c.model;
        EXPECT_FLOAT_EQ(CGameCamera::vehicleTuningC, c.c) << c.model;
    }
    car.m_modelIndex = -1;
}

TEST_F(CameraServicesTest, KeepTargetVisibleKeepsTheNearClipAboveItsFloor)
{
    // A wall across the view at y = 10, between the wanted source and the look-at point.
    AddSquare(CVec3(1, 0, 0), CVec3(0, 0, 1), CVec3(0, 10, 0));
    AddPlayer(0, CVec3(0, 20, 1));
    CVec3 out;
    for (int32_t i = 0; i < 5; ++i) {
        CGameCamera::KeepTargetVisible(CVec3(0, 5, 1), CVec3(0, 20, 1), out, 70.0f);
        EXPECT_GE(Near(), 0.15f);
    }
    // The line test moved the source to the wall; the near clip was pulled in to its floor.
    EXPECT_NEAR(out.y, 10.0f, 0.01f);
    EXPECT_NEAR(Near(), 0.15f, 1e-5f);
    EXPECT_TRUE(CGameCamera::applySourceOffset);
    EXPECT_TRUE(std::isfinite(CGameCamera::sourceOffset.x) && std::isfinite(CGameCamera::sourceOffset.y) &&
                std::isfinite(CGameCamera::sourceOffset.z));
    EXPECT_GT(slideAmount, 0.0f);
}

TEST_F(CameraServicesTest, KeepTargetVisibleWithNothingNearDecaysTheSlide)
{
    CVec3 out;
    slideAmount = 1.0f;
    CGameCamera::KeepTargetVisible(CVec3(0, 5, 1), CVec3(0, 20, 1), out, 70.0f);
    EXPECT_NEAR(out.y, 5.0f, 1e-4f);
    EXPECT_NEAR(out.z, 1.0f, 1e-4f);
    EXPECT_LT(slideAmount, 1.0f);
    EXPECT_FLOAT_EQ(Near(), 0.3f);
}

TEST_F(CameraServicesTest, KeepTargetVisibleContactAtTheTestCentreGivesNoNaN)
{
    // A wall in the plane y = 0 running along the view line (+x): the sphere test's centre lies on it, so the
    // surface point is the centre itself.
    AddSquare(CVec3(1, 0, 0), CVec3(0, 0, 1), CVec3(10, 0, 0));
    CVec3 out;
    for (int32_t i = 0; i < 3; ++i) {
        CGameCamera::KeepTargetVisible(CVec3(5, 0, 1), CVec3(20, 0, 1), out, 70.0f);
        EXPECT_TRUE(std::isfinite(CGameCamera::sourceOffset.x) && std::isfinite(CGameCamera::sourceOffset.y) &&
                    std::isfinite(CGameCamera::sourceOffset.z));
        EXPECT_GE(Near(), 0.15f);
    }
}

TEST_F(CameraServicesTest, TwoPlayersTenApart)
{
    AddPlayer(0, CVec3(0, 0, 0));
    AddPlayer(1, CVec3(10, 0, 0));
    CCameraView& view = CGameCamera::views[0];
    for (const float pitch : {0.0f, 0.3f}) {
        view.pitch = pitch;
        CVec3 source, direction, middle;
        const float z = view.TwoPlayerPlacement(source, direction, middle, kPi / 2.0f);
        // Looking across the line between the players: the middle is halfway.
        EXPECT_NEAR(middle.x, 5.0f, 1e-4f);
        const float horizontal = std::hypot(source.x - middle.x, source.y - middle.y);
        EXPECT_NEAR(horizontal, 13.7f * std::cos(pitch), 1e-3f) << pitch;
        EXPECT_NEAR(z, 1.37f - 13.7f * std::sin(pitch), 1e-3f) << pitch;
        EXPECT_FLOAT_EQ(source.z, z);
    }
    // Looking along the line from behind player 1 towards player 2 weights the middle towards player 1.
    CVec3 source, direction, middle;
    view.pitch = 0.0f;
    view.TwoPlayerPlacement(source, direction, middle, kPi);
    EXPECT_NEAR(middle.x, 2.5f, 1e-4f);
}

TEST_F(CameraServicesTest, GunnerYawStopsWithinTwoDegrees)
{
    CVehicleEntity* car = Place<CVehicleEntity>(0.0f, 0.0f, 0.0f);
    loose.push_back(car);
    car->moveSpeed = CVec3(0.0f, 0.5f, 0.0f);   // north, along its forward axis: wanted yaw -pi/2
    CCameraView& view = CGameCamera::views[0];
    CGameCamera::SetEntity(view.targetEntity, car);
    view.lookSide = 3;
    // The wanted yaw lies a quarter turn one way, then the other.
    for (const float start : {0.0f, -kPi}) {
        view.heading = start;
        view.headingSpeed = 0.0f;
        view.source = CVec3(6.0f * std::cos(start), 6.0f * std::sin(start), 2.0f);
        view.GunnerFollowYaw(CVec3(0, 0, 0), 0.0f);
        EXPECT_TRUE(view.gunnerTurning) << start;
        int32_t frames = 0;
        while (view.gunnerTurning && frames < 5000) {
            view.GunnerFollowYaw(CVec3(0, 0, 0), 0.0f);
            ++frames;
        }
        EXPECT_FALSE(view.gunnerTurning) << start;
        EXPECT_LT(std::fabs(Wrap(-kPi / 2.0f - view.heading)), 0.034906585f) << start;
        // Once stopped, it does not turn on; the source stays on its circle round the point.
        const float stopped = view.heading;
        for (int32_t i = 0; i < 10; ++i)
            view.GunnerFollowYaw(CVec3(0, 0, 0), 0.0f);
        EXPECT_FLOAT_EQ(view.heading, stopped) << start;
        EXPECT_NEAR(std::hypot(view.source.x, view.source.y), 6.0f, 1e-3f) << start;
    }
    CGameCamera::ReleaseEntity(view.targetEntity);
}

// A player flying a helicopter or a plane gets the wanted yaw at once; in a car the view eases towards it.
TEST_F(CameraServicesTest, GunnerYawSnapsForAnAircraft)
{
    CVehicleEntity* vehicle = Place<CVehicleEntity>(0.0f, 0.0f, 0.0f);
    loose.push_back(vehicle);
    vehicle->moveSpeed = CVec3(0.0f, 0.5f, 0.0f);   // wanted yaw -pi/2
    CPedEntity* ped = AddPlayer(0, CVec3(0.0f, 0.0f, 0.0f));
    ped->vehicle = vehicle;
    ped->SetPedFlag(PED_FLAG_IN_VEHICLE, true);
    CGameCamera::activeView = 0;
    CCameraView& view = CGameCamera::views[0];
    CGameCamera::SetEntity(view.targetEntity, vehicle);
    view.lookSide = 3;
    for (const int32_t kind : {0, 3, 4}) {
        vehicle->vehicleKind = kind;
        view.heading = 0.0f;
        view.headingSpeed = 0.0f;
        view.gunnerTurning = false;
        view.source = CVec3(6.0f, 0.0f, 2.0f);
        view.GunnerFollowYaw(CVec3(0, 0, 0), 0.0f);
        if (kind == 0)
            EXPECT_GT(std::fabs(Wrap(-kPi / 2.0f - view.heading)), 1.0f) << kind;
        else
            EXPECT_NEAR(Wrap(-kPi / 2.0f - view.heading), 0.0f, 1e-5f) << kind;
    }
    ped->vehicle = nullptr;
    CGameCamera::ReleaseEntity(view.targetEntity);
}

TEST_F(CameraServicesTest, SphereDistanceAhead)
{
    CCameraView& view = CGameCamera::views[0];
    view.source = CVec3(0, 0, 0);
    view.front = CVec3(0, 1, 0);
    CWorldEntity* thing = Place<TestBuilding>(0.0f, 10.0f, 0.0f);
    loose.push_back(thing);
    // No spheres: nothing comes closer.
    EXPECT_FLOAT_EQ(CGameCamera::SphereDistanceAhead(thing), 999999.0f);
    shape.AllocateData(2, 0, 0, 0, 0, false);
    shape.data->spheres[0].Set(CVec3(0, 0, 0), 1.0f, 0, 0, 0);
    shape.data->spheres[1].Set(CVec3(0, -2, 0), 0.5f, 0, 0, 0);
    // The nearer sphere: 8 ahead, radius 0.5, near clip 0.3.
    EXPECT_NEAR(CGameCamera::SphereDistanceAhead(thing), 8.0f - 0.5f - 0.3f, 1e-4f);
}

TEST_F(CameraServicesTest, BustedPlacementsKeepTheirDistances)
{
    CPedEntity* arrester = Place<CPedEntity>(0.0f, 0.0f, 0.0f);
    loose.push_back(arrester);
    CCameraView& view = CGameCamera::views[0];
    struct Case {
        CVec3 point;
        CVec3 expected;
    };
    const Case cases[] = {
        // 3 to the side and 5 behind the arrester, seen from the point.
        {CVec3(0, 10, 0), CVec3(3, -5, 0)},
        // Too close to the point: pushed out along the same line to 8 from it.
        {CVec3(0, 1, 0), CVec3(0, 1, 0) + CVec3(3, -6, 0) * (8.0f / std::sqrt(45.0f))},
        // A point high above is looked at level.
        {CVec3(0, 10, 20), CVec3(3, -5, 0)},
    };
    for (const Case& c : cases) {
        CVec3 out;
        EXPECT_TRUE(view.BustedOverShoulder(nullptr, arrester, c.point, out));
        EXPECT_NEAR(out.x, c.expected.x, 1e-3f);
        EXPECT_NEAR(out.y, c.expected.y, 1e-3f);
        EXPECT_NEAR(out.z, c.expected.z, 1e-3f);
    }
    CVec3 low;
    view.BustedOverShoulder(nullptr, arrester, CVec3(0, 1, -20), low);
    // Steeply below: the look is held at 45 degrees down, so the camera stands 5 x 0.7071 above the arrester.
    EXPECT_NEAR(low.z, 5.0f * 0.7071f, 1e-3f);

    // Beside the ped: 5 along and 10 across from the point, 5 up without ground, 0.7 over ground.
    CWorldEntity* target = Place<TestBuilding>(0.0f, 0.0f, 0.0f);
    loose.push_back(target);
    CVec3 out;
    EXPECT_TRUE(view.BustedBesidePed(target, arrester, CVec3(0, 4, 2), out));
    EXPECT_NEAR(out.x, 10.0f, 1e-4f);
    EXPECT_NEAR(out.y, 9.0f, 1e-4f);
    EXPECT_NEAR(out.z, 7.0f, 1e-4f);
    AddSquare(CVec3(1, 0, 0), CVec3(0, 1, 0), CVec3(0, 0, 0));
    EXPECT_TRUE(view.BustedBesidePed(target, arrester, CVec3(0, 4, 2), out));
    EXPECT_NEAR(out.z, 0.7f, 1e-3f);
}

TEST_F(CameraServicesTest, BustedShotFromThePoleNearestSeventeen)
{
    CModelIdTable::Reset();
    CModelIdTable::ids[CModelIdTable::Lamppost2] = kModel;
    CCameraView& view = CGameCamera::views[0];
    // Objects of the pole model at distances 3 (too near), 12 and 20; one at 17 lies over (not upright); one at 16
    // lacks the flag bits.
    struct Pole {
        float x;
        bool upright;
        uint64_t flags;
    };
    const Pole poles[] = {{3, true, 0x4}, {12, true, 0x40000}, {20, true, 0x4}, {17, false, 0x4}, {16, true, 0}};
    for (const Pole& p : poles) {
        TestObject* o = Place<TestObject>(p.x, 0.0f, 0.0f);
        o->GetFullMatrix();
        if (!p.upright) {
            CPlacementMatrix& m = o->GetFullMatrix();
            m.up = CVec3(1, 0, 0);
            m.right = CVec3(0, 0, -1);
        }
        o->m_flags = (o->m_flags & ~static_cast<uint64_t>(0x40004)) | p.flags;
        CWorldGrid::AddEntity(o);
        added.push_back(o);
    }
    CVec3 out;
    ASSERT_TRUE(view.BustedFromStreetFurniture(CVec3(0, 0, 0), out));
    // The box top of the pole at 20 (box -1..1 on each axis).
    EXPECT_NEAR(out.x, 20.0f, 1e-4f);
    EXPECT_NEAR(out.z, 1.0f, 1e-4f);
    // Not a street-furniture model: none found.
    CModelIdTable::Reset();
    EXPECT_FALSE(view.BustedFromStreetFurniture(CVec3(0, 0, 0), out));
}

} // namespace
