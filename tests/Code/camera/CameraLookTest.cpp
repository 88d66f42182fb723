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
#include "Code/vehicles/HandlingData.h"
#include "Code/vehicles/VehicleEntity.h"
#include "tests/Code/camera/CameraWorldTest.h"
#include "tests/TestConstants.h"

namespace {


void ExpectVec(const CVec3& a, const CVec3& b, float tolerance, const char* what)
{
    EXPECT_NEAR(a.x, b.x, tolerance) << what;
    EXPECT_NEAR(a.y, b.y, tolerance) << what;
    EXPECT_NEAR(a.z, b.z, tolerance) << what;
}

CVec3 Unit(CVec3 v)
{
    v.MakeUnit();
    return v;
}

// View 0 looking from a vehicle or a ped over an empty world, with a real scene camera.
class CameraLookTest : public CameraWorldTest {
protected:
    void SetUp() override
    {
        CameraWorldTest::SetUp();
        SgCameraSetNearClip(camera, 0.3f);
        ResetPlayerRecords();
        car = Place<CVehicleEntity>(10.0f, 20.0f, 1.0f);
        car->GetFullMatrix();
        car->handling = &handling;
        vehicleLookAnchor = CVec3(10.0f, 20.0f, 2.0f);
    }
    void TearDown() override
    {
        CGameCamera::ReleaseEntity(view().targetEntity);
        ResetPlayerRecords();
        CGameCamera::Init();
        car->handling = nullptr;
        delete car;
        delete ped;
        CameraWorldTest::TearDown();
        vehicleLookAnchor = CVec3(0.0f, 0.0f, 0.0f);
        CGameCamera::crouchOffset[0] = 0.0f;
    }
    static CCameraView& view() { return CGameCamera::views[0]; }
    // Turns the car to face the heading (radians from +x, counter-clockwise).
    void Face(float heading)
    {
        CPlacementMatrix& m = car->GetFullMatrix();
        m.forward = CVec3(std::cos(heading), std::sin(heading), 0.0f);
        m.right = CVec3(std::sin(heading), -std::cos(heading), 0.0f);
        m.up = CVec3(0.0f, 0.0f, 1.0f);
    }
    void Follow(CWorldEntity* e, int16_t mode)
    {
        CGameCamera::SetEntity(view().targetEntity, e);
        view().mode = mode;
    }

    CCarHandling handling{};
    CVehicleEntity* car = nullptr;
    CPedEntity* ped = nullptr;
};

TEST_F(CameraLookTest, LookBehindFromTheFollowView)
{
    struct Case {
        int16_t mode;
        float followDistance;
        float expectedDistance;
    };
    const Case cases[] = {{3, 0.0f, 15.5f}, {22, 0.0f, 15.5f}, {18, 7.0f, 7.0f}};
    for (const Case& c : cases) {
        Face(kPi / 2.0f);   // facing +y
        Follow(car, c.mode);
        view().followDistance = c.followDistance;
        view().source = CVec3(10.0f, 10.0f, 4.0f);
        CGameCamera::obstructionPullIn = 1.0f;
        ASSERT_TRUE(view().ApplyLookBehind()) << c.mode;
        EXPECT_TRUE(view().lookingBehind);
        // Ahead of the anchor along the forward axis, 0.2 x the distance higher, looking back at the vehicle.
        ExpectVec(view().source, vehicleLookAnchor + CVec3(0.0f, c.expectedDistance, 0.2f * c.expectedDistance),
                  1e-3f, "source");
        ExpectVec(view().front, Unit(car->GetPosition() - view().source), 1e-3f, "front");
    }
}

// The look behind sweeps a neighbour whose speed differs from the player's car by a squared 0.5 only while the car
// itself moves fast (squared speed above 0.04): a slow car's camera passes it as a mover of its own.
TEST_F(CameraLookTest, TheLookBehindSweepTakesMoversAlongOnlyFromAFastCar)
{
    shape.AllocateData(1, 0, 0, 0, 0, false);
    shape.data->spheres[0].Set(CVec3(0.0f, 0.0f, 0.0f), 1.0f, 0, 0, 0);
    shape.flags |= COLSHAPE_NOT_EMPTY;
    // On the line from the anchor (10, 20, 2) to the wanted source 15.5 ahead and 3.1 up.
    CVehicleEntity* other = Place<CVehicleEntity>(10.0f, 28.0f, 3.6f);
    other->m_flags |= ENTITY_FLAG_USES_COLLISION;
    CWorldGrid::AddEntity(other);
    added.push_back(other);
    ped = Place<CPedEntity>(10.0f, 20.0f, 1.0f);
    ped->SetVehicle(car);
    ped->SetPedFlag(PED_FLAG_IN_VEHICLE, true);
    CPlayerRecord::ms_players[0].ped = ped;
    Face(kPi / 2.0f);
    Follow(car, 3);
    const float full = (CVec3(0.0f, 15.5f, 3.1f)).Length();
    struct Case {
        const char* what;
        float carSpeedSquared;
        bool swept;
    };
    // The slow row first: a camera pulled in goes out again only step by step.
    const Case cases[] = {{"slow car", 0.03f, false}, {"fast car", 0.05f, true}};
    for (const Case& c : cases) {
        car->moveSpeed = CVec3(0.0f, std::sqrt(c.carSpeedSquared), 0.0f);
        other->moveSpeed = car->moveSpeed + CVec3(std::sqrt(0.5f), 0.0f, 0.0f);
        CGameCamera::obstructionPullIn = 1.0f;
        view().source = CVec3(10.0f, 10.0f, 4.0f);
        ASSERT_TRUE(view().ApplyLookBehind()) << c.what;
        const float distance = (view().source - vehicleLookAnchor).Length();
        if (c.swept)
            EXPECT_LT(distance, full * 0.6f) << c.what;
        else
            EXPECT_NEAR(distance, full, 1e-3f) << c.what;
        EXPECT_EQ(CCollisionTests::sweepSpeedMatch, CCollisionTests::kSlowSpeedMatch) << c.what;
    }
    ped->SetPedFlag(PED_FLAG_IN_VEHICLE, false);
    ped->SetVehicle(nullptr);
}

TEST_F(CameraLookTest, LookBehindFromTheSeatViewByCategory)
{
    Face(kPi / 2.0f);
    Follow(car, 16);
    struct Case {
        uint8_t categoryByte;   // handling category 1, 2, 3
        int32_t physicsClass;
        CVec3 sourceShift;
        CVec3 front;
        CVec3 up;
    };
    const Case cases[] = {
        {0, 0, CVec3(0, 0.25f, 0), CVec3(0, -1, 0), CVec3(0, 0, 1)},
        {1, 0, CVec3(0, 2.3f, 0), CVec3(0, -1, 0), CVec3(0, 0, 1)},
        {2, 0, CVec3(0, 0, -0.25f), CVec3(0, 0, -1), CVec3(0, 1, 0)},
        // A boat sits 0.5 lower.
        {0, 5, CVec3(0, 0.25f, -0.5f), CVec3(0, -1, 0), CVec3(0, 0, 1)},
    };
    for (const Case& c : cases) {
        handling.modelFlags = static_cast<uint32_t>(c.categoryByte) << 16;
        car->physicsClass = c.physicsClass;
        const CVec3 seat(10.2f, 20.5f, 2.0f);
        view().source = seat;
        SgCameraSetNearClip(camera, 0.3f);
        ASSERT_TRUE(view().ApplyLookBehind());
        ExpectVec(view().source, seat + c.sourceShift, 1e-4f, "source");
        ExpectVec(view().front, c.front, 1e-4f, "front");
        ExpectVec(view().up, c.up, 1e-4f, "up");
        EXPECT_FLOAT_EQ(Near(), 0.05f);
    }
    car->physicsClass = 0;
}

TEST_F(CameraLookTest, LookBehindOnFootByZoomLevelAndCrouch)
{
    ped = Place<CPedEntity>(0.0f, 0.0f, 0.0f);
    Follow(ped, 4);
    view().heading = 0.0f;   // the camera stands along -x
    CGameCamera::pedDistance = 1.5f;
    struct Case {
        int32_t zoom;
        float sourceRaise;
    };
    const Case cases[] = {{1, 0.6f}, {2, 0.0f}, {3, 0.0f}};
    const CVec3 u = Unit(CVec3(-1.0f, 0.0f, 0.3f));
    for (const Case& c : cases) {
        CGameCamera::pedZoomLevel = c.zoom;
        CGameCamera::obstructionPullIn = 1.0f;
        ASSERT_TRUE(view().ApplyLookBehind());
        ExpectVec(view().source, u * 3.5f + CVec3(0, 0, c.sourceRaise), 1e-3f, "source");
        // Looking at the ped's position raised by 0.6.
        ExpectVec(view().front, Unit(CVec3(0, 0, 0.6f) - view().source), 1e-3f, "front");
    }
    EXPECT_FLOAT_EQ(CGameCamera::crouchOffset[0], 0.0f);
}

TEST_F(CameraLookTest, LookSidewaysFromTheFollowView)
{
    Face(kPi / 2.0f);   // facing +y: right is +x
    Follow(car, 3);
    // Looking right, the camera stands on the left flank and looks across the vehicle to its right.
    struct Case {
        bool right;
        float x;
    };
    for (const Case c : {Case{true, 1.0f}, Case{false, 19.0f}}) {
        view().lookingLeft = view().lookingRight = false;
        view().source = CVec3(10.0f, 10.0f, 4.0f);
        view().target = CVec3(10.0f, 20.0f, 2.0f);
        CGameCamera::obstructionPullIn = 1.0f;
        ASSERT_TRUE(view().ApplyLookSide(c.right));
        EXPECT_EQ(view().lookingRight, c.right);
        EXPECT_EQ(view().lookingLeft, !c.right);
        EXPECT_NEAR(view().source.x, c.x, 1e-3f);
        EXPECT_NEAR(view().source.y, 20.0f, 1e-3f);
        // The height: at most 0.1 above the higher of the target and the box top, never below where it was.
        EXPECT_NEAR(view().source.z, 4.0f, 1e-3f);
        EXPECT_NEAR(view().front.z, Unit(CVec3(10.0f - c.x, 0.0f, 1.0f - 4.0f + 1.1f)).z, 1e-3f);
    }
}

TEST_F(CameraLookTest, LookSidewaysFromTheSeatView)
{
    Face(kPi / 2.0f);
    Follow(car, 16);
    handling.modelFlags = 0;
    const CVec3 seat(10.0f, 20.0f, 2.0f);
    view().source = seat;
    ASSERT_TRUE(view().ApplyLookSide(true));
    ExpectVec(view().front, CVec3(1, 0, 0), 1e-4f, "right front");
    ExpectVec(view().source, seat - CVec3(0, 0.35f, 0), 1e-4f, "right source");
    view().source = seat;
    car->physicsClass = 9;   // two-wheelers keep their seat position
    ASSERT_TRUE(view().ApplyLookSide(false));
    ExpectVec(view().front, CVec3(-1, 0, 0), 1e-4f, "left front");
    ExpectVec(view().source, seat, 1e-4f, "left source");
    EXPECT_FLOAT_EQ(Near(), 0.05f);
    car->physicsClass = 0;
}

TEST_F(CameraLookTest, PedLookingSidewaysOnlySetsItsFlag)
{
    ped = Place<CPedEntity>(0.0f, 0.0f, 0.0f);
    Follow(ped, 4);
    view().source = CVec3(-3.0f, 0.0f, 1.0f);
    view().front = CVec3(1.0f, 0.0f, 0.0f);
    EXPECT_TRUE(view().ApplyLookSide(false));
    EXPECT_TRUE(view().lookingLeft);
    ExpectVec(view().source, CVec3(-3.0f, 0.0f, 1.0f), 0.0f, "source");
    ExpectVec(view().front, CVec3(1.0f, 0.0f, 0.0f), 0.0f, "front");
    // Other modes: no placement.
    Follow(car, 14);
    EXPECT_FALSE(view().ApplyLookBehind());
    EXPECT_FALSE(view().ApplyLookSide(true));
}

} // namespace
