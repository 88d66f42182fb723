#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Code/Core/FrameClock.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/camera/GameCamera.h"
#include "Code/objects/WeaponData.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/scene/SgCamera.h"
#include "Code/scene/SgFrame.h"
#include "Code/streaming/Collision.h"
#include "Code/vehicles/HandlingData.h"
#include "Code/vehicles/VehicleEntity.h"
#include "Code/worldfx/EnvironmentCycle.h"
#include "Code/worldfx/WaterSurface.h"
#include "tests/Code/camera/CameraWorldTest.h"
#include "tests/TestConstants.h"
#include "testkit/WaterFileWriter.h"

namespace {

// Game times at which mode 14's roll is at +0.4, 0 and -0.4 rad.
constexpr uint32_t kRollHigh = 131072u * 2u;
constexpr uint32_t kRollZero = 131072u * 2u + 32768u;
constexpr uint32_t kRollLow = 131072u * 2u + 65536u;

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

// View 0 on a stand-in car at (10, 20, 1) facing +y over a hand-built world, with a real scene camera. The car's
// box is the fixture's 2 x 2 x 2 cube (left side at x = -1, top at z = 1); walls have a model of their own.
class FixedViewsTest : public CameraWorldTest {
protected:
    void SetUp() override
    {
        CameraWorldTest::SetUp();
        CCollisionTests::sweepBuildings = 1;
        SgCameraSetNearClip(camera, 0.3f);
        ResetPlayerRecords();
        slideAmount = slideRate = 0.0f;
        CGameCamera::slideSpeed = 0.0f;
        seatViewLift = 0.0f;
        seatViewExteriorTime = -1;
        scriptFixedViewAvoidance = false;
        CModelDefStore::ms_models[430] = &model;
        wallModel.SetCollision(&wallShape, false);
        CModelDefStore::ms_models[kWallModel] = &wallModel;
        car = Place<CVehicleEntity>(10.0f, 20.0f, 1.0f);
        Orient(car, CVec3(1, 0, 0), CVec3(0, 1, 0), CVec3(0, 0, 1));
        car->handling = &handling;
        Follow(car, 14);
    }
    void TearDown() override
    {
        CGameCamera::ReleaseEntity(view().targetEntity);
        ResetPlayerRecords();
        CGameCamera::Init();
        for (CPedEntity* p : peds) {
            p->SetTargetEntity(nullptr);
            delete p;
        }
        car->m_renderObject = nullptr;
        car->handling = nullptr;
        car->driver = nullptr;
        delete car;
        CameraWorldTest::TearDown();
        CModelDefStore::ms_models[430] = nullptr;
        CModelDefStore::ms_models[kWallModel] = nullptr;
        wallShape.RemoveData();
        testkit::ClearWater();
        for (float& c : CEnvironmentCycle::current.water)
            c = 0.0f;
        seatViewLift = 0.0f;
        seatViewExteriorTime = -1;
        scriptFixedViewAvoidance = false;
        slideAmount = slideRate = 0.0f;
    }
    static CCameraView& view() { return CGameCamera::views[0]; }
    static void Orient(CWorldEntity* e, CVec3 right, CVec3 forward, CVec3 up)
    {
        CPlacementMatrix& m = e->GetFullMatrix();
        m.right = right;
        m.forward = forward;
        m.up = up;
    }
    void Follow(CWorldEntity* e, int16_t mode)
    {
        CGameCamera::SetEntity(view().targetEntity, e);
        CGameCamera::SetEntity(CGameCamera::targetEntity, e);
        view().mode = mode;
    }
    void SetCategoryByte(uint8_t b) { handling.modelFlags = static_cast<uint32_t>(b) << 16; }
    // A 40 x 40 square of two triangles spanned by u and v, placed at p.
    void AddSquare(CVec3 u, CVec3 v, CVec3 p)
    {
        AddSquareOf(wallShape, kWallModel, u, v, p);
    }
    CPedEntity* AddPed(CVec3 at)
    {
        CPedEntity* ped = Place<CPedEntity>(at.x, at.y, at.z);
        ped->GetFullMatrix();
        peds.push_back(ped);
        return ped;
    }
    // The seat view only asks whether the target has a drawable; it never draws it.
    static SgObject* FakeDrawable()
    {
        alignas(16) static unsigned char storage[64] = {};
        return reinterpret_cast<SgObject*>(storage);
    }
    void GiveDrawable() { car->m_renderObject = FakeDrawable(); }

    static constexpr int32_t kWallModel = 101;
    CCollisionShape wallShape;
    CAtomicModelDef wallModel;
    CCarHandling handling{};
    CVehicleEntity* car = nullptr;
    std::vector<CPedEntity*> peds;
};

TEST_F(FixedViewsTest, AttachedViewPlacesTheCameraBesideTheVehicleByClass)
{
    // The car rolled by 0.3 rad about its forward axis: only categories 3 and 5 keep that roll in the horizon.
    const float s = std::sin(0.3f), c = std::cos(0.3f);
    const CVec3 rolledRight(c, 0.0f, -s), rolledUp(s, 0.0f, c);
    struct Case {
        const char* what;
        uint8_t categoryByte;
        int32_t physicsClass;
        CVec3 moveSpeed;
        CVec3 source;   // relative to the car
        CVec3 front;
        CVec3 up;       // at zero roll
    };
    const Case cases[] = {
        {"car", 0, 0, CVec3(), CVec3(-1.33f, -2.3f, 0.3f), CVec3(0, 1, 0), CVec3(0, 0, 1)},
        {"category 3", 2, 0, CVec3(), CVec3(-1.55f, -2.3f, 0.3f), CVec3(0, 1, 0), CVec3(0, 0, 1)},
        {"category 5", 4, 0, CVec3(), CVec3(-1.55f, -2.3f, 0.3f), CVec3(0, 1, 0), CVec3(0, 0, 1)},
        {"train forwards", 0, 6, CVec3(0, 0.5f, 0), CVec3(-1.33f, -2.3f, 0.3f), CVec3(0, 1, 0), CVec3(0, 0, 1)},
        {"train backwards", 0, 6, CVec3(0, -0.5f, 0), CVec3(-1.33f, -2.3f, 0.3f), CVec3(0, -1, 0), CVec3(0, 0, 1)},
        {"boat without driver", 0, 5, CVec3(), CVec3(-1.33f, -2.3f, 0.9f), CVec3(0, 1, 0), CVec3(0, 0, 1)},
        {"two-wheeler", 0, 9, CVec3(), CVec3(-1.2f, -2.3f, 0.3f), CVec3(0, 1, 0), CVec3(0, 0, 1)},
    };
    for (const Case& k : cases) {
        SetCategoryByte(k.categoryByte);
        car->physicsClass = k.physicsClass;
        car->moveSpeed = k.moveSpeed;
        view().up = CVec3(0, 0, 1);
        CFrameClock::gameTimeMs = kRollZero;
        EXPECT_TRUE(view().ProcessAttachedView()) << k.what;
        ExpectVec(view().source, car->GetPosition() + k.source, 1e-4f, k.what);
        ExpectVec(view().front, k.front, 1e-4f, k.what);
        ExpectVec(view().up, k.up, 1e-3f, k.what);
        EXPECT_FLOAT_EQ(view().fov, 70.0f) << k.what;
        // At the top of the slow swing the horizon leans 0.4 rad towards the right.
        CFrameClock::gameTimeMs = kRollHigh;
        view().up = CVec3(0, 0, 1);
        view().ProcessAttachedView();
        const CVec3 right = Unit(CVec3::Cross(k.front, CVec3(0, 0, 1)));
        ExpectVec(view().up, Unit(CVec3(0, 0, 1) * std::cos(0.4f) + right * std::sin(0.4f)), 1e-3f, k.what);
        CFrameClock::gameTimeMs = kRollLow;
        view().up = CVec3(0, 0, 1);
        view().ProcessAttachedView();
        ExpectVec(view().up, Unit(CVec3(0, 0, 1) * std::cos(0.4f) - right * std::sin(0.4f)), 1e-3f, k.what);
    }
    car->moveSpeed = CVec3();

    // Rolled by 0.3: the categories 3 and 5 take the vehicle's up, the others stay level.
    Orient(car, rolledRight, CVec3(0, 1, 0), rolledUp);
    CFrameClock::gameTimeMs = kRollZero;
    car->physicsClass = 0;
    SetCategoryByte(2);
    view().ProcessAttachedView();
    ExpectVec(view().up, rolledUp, 1e-3f, "category 3 rolls");
    SetCategoryByte(0);
    view().ProcessAttachedView();
    ExpectVec(view().up, CVec3(0, 0, 1), 1e-3f, "car stays level");
}

TEST_F(FixedViewsTest, AttachedViewFromABoatDriverAndFromAPed)
{
    car->physicsClass = 5;
    car->moveSpeed = CVec3(0.0f, 0.1f, 0.0f);
    CPedEntity* driver = AddPed(CVec3(10.0f, 20.0f, 2.0f));
    car->driver = driver;
    CFrameClock::gameTimeMs = kRollZero;
    CVec3 head;
    driver->BoneWorldPosition(head, 5, true);
    // Right is +x: half a unit left, 0.8 back along the boat, 0.3 up, plus one step of the boat's motion.
    view().ProcessAttachedView();
    ExpectVec(view().source, head + CVec3(-0.5f, 0.1f - 0.8f, 0.3f), 1e-4f, "boat driver");
    car->m_modelIndex = 430;
    view().ProcessAttachedView();
    ExpectVec(view().source, head + CVec3(-0.3f, 0.1f - 0.6f, 0.0f), 1e-4f, "model 430");
    car->m_modelIndex = kModel;
    car->driver = nullptr;

    // A ped: the offset turns with the ped, the view looks along world x.
    CPedEntity* ped = AddPed(CVec3(0.0f, 0.0f, 0.0f));
    Orient(ped, CVec3(0, 1, 0), CVec3(-1, 0, 0), CVec3(0, 0, 1));   // facing -x
    Follow(ped, 14);
    view().ProcessAttachedView();
    ExpectVec(view().source, CVec3(0.5f, -0.3f, 0.1f), 1e-4f, "ped");
    ExpectVec(view().front, CVec3(1, 0, 0), 1e-5f, "ped front");
    ExpectVec(view().up, CVec3(0, 0, 1), 1e-3f, "ped up");
}

TEST_F(FixedViewsTest, AttachedViewReportsWhetherTheTargetIsInSight)
{
    EXPECT_TRUE(view().ProcessAttachedView());
    // A wall in the plane x = 9.5 between the flank camera (x = 8.67) and the car's centre.
    AddSquare(CVec3(0, 1, 0), CVec3(0, 0, 1), CVec3(9.5f, 20.0f, 1.0f));
    EXPECT_FALSE(view().ProcessAttachedView());
}

TEST_F(FixedViewsTest, SeatViewClimbsWhileUpsideDownAndDropsBackUpright)
{
    Follow(car, 16);
    GiveDrawable();
    // Upside down: the seat point (0, 0.08, 0.62) hangs below the car.
    Orient(car, CVec3(-1, 0, 0), CVec3(0, 1, 0), CVec3(0, 0, -1));
    const CVec3 seat = car->GetPosition() + CVec3(0.0f, 0.08f, -0.62f);
    struct Case {
        int32_t frames;
        float lift;
    };
    const Case cases[] = {{1, 0.03f}, {1, 0.06f}, {8, 0.3f}, {6, 0.48f}, {1, 0.5f}, {5, 0.5f}};
    for (const Case& k : cases) {
        for (int32_t i = 0; i < k.frames; ++i)
            view().ProcessSeatView(0.0f);
        EXPECT_NEAR(seatViewLift, k.lift, 1e-4f);
        ExpectVec(view().source, seat + CVec3(0, 0, k.lift), 1e-4f, "lifted seat");
    }
    EXPECT_TRUE(CGameCamera::seatViewActive);
    EXPECT_FLOAT_EQ(view().fov, 60.0f);
    ExpectVec(view().front, CVec3(0, 1, 0), 1e-5f, "front");
    ExpectVec(view().up, CVec3(0, 0, -1), 1e-5f, "up");

    Orient(car, CVec3(1, 0, 0), CVec3(0, 1, 0), CVec3(0, 0, 1));
    view().ProcessSeatView(0.0f);
    EXPECT_FLOAT_EQ(seatViewLift, 0.0f);
    ExpectVec(view().source, car->GetPosition() + CVec3(0.0f, 0.08f, 0.62f), 1e-4f, "upright seat");
    EXPECT_FALSE(view().resetPending);

    // A boat's seat is 0.5 higher; a new entry starts without lift.
    car->physicsClass = 5;
    seatViewLift = 0.4f;
    view().resetPending = true;
    view().ProcessSeatView(0.0f);
    ExpectVec(view().source, car->GetPosition() + CVec3(0.0f, 0.08f, 1.12f), 1e-4f, "boat seat");
}

TEST_F(FixedViewsTest, SeatViewWithoutDrawableOrWithAPedOnlyResets)
{
    Follow(car, 16);
    view().source = CVec3(1, 2, 3);
    view().ProcessSeatView(0.0f);
    EXPECT_TRUE(CGameCamera::seatViewActive);
    ExpectVec(view().source, CVec3(1, 2, 3), 0.0f, "no drawable");
    EXPECT_TRUE(view().resetPending);

    CPedEntity* ped = AddPed(CVec3(0, 0, 0));
    ped->m_renderObject = FakeDrawable();
    Follow(ped, 16);
    seatViewLift = 0.3f;
    CGameCamera::slideSpeed = 4.0f;
    view().ProcessSeatView(0.0f);
    EXPECT_FLOAT_EQ(seatViewLift, 0.0f);
    EXPECT_FLOAT_EQ(CGameCamera::slideSpeed, 0.0f);
    EXPECT_FALSE(view().resetPending);
    ExpectVec(view().source, CVec3(1, 2, 3), 0.0f, "ped");
    ped->m_renderObject = nullptr;
}

TEST_F(FixedViewsTest, SeatViewTakesTheOutsidePlacementWhileItSeesTheVehicle)
{
    Follow(car, 16);
    GiveDrawable();
    CFrameClock::gameTimeMs = kRollZero;
    const CVec3 flank = car->GetPosition() + CVec3(-1.33f, -2.3f, 0.3f);
    const CVec3 seat = car->GetPosition() + CVec3(0.0f, 0.08f, 0.62f);

    // In the first three seconds of the game the outside view is tried.
    seatViewExteriorTime = static_cast<int32_t>(kRollZero) - 2000;
    view().ProcessSeatView(0.0f);
    ExpectVec(view().source, flank, 1e-4f, "outside");
    EXPECT_FLOAT_EQ(view().fov, 70.0f);
    EXPECT_EQ(car->exteriorView, 1);

    // A two-wheeler already showing it holds the view for 50 steps.
    seatViewExteriorTime = -1;
    car->physicsClass = 9;
    view().ProcessSeatView(0.0f);
    EXPECT_FLOAT_EQ(CGameCamera::slideSpeed, 50.0f);
    EXPECT_EQ(seatViewExteriorTime, static_cast<int32_t>(kRollZero));

    // Blocked: back to the seat, the flag, timer and time stamp cleared.
    AddSquare(CVec3(0, 1, 0), CVec3(0, 0, 1), CVec3(9.5f, 20.0f, 1.0f));
    car->physicsClass = 0;
    view().ProcessSeatView(0.0f);
    ExpectVec(view().source, seat, 1e-4f, "seat");
    EXPECT_EQ(car->exteriorView, 0);
    EXPECT_FLOAT_EQ(CGameCamera::slideSpeed, 0.0f);
    EXPECT_EQ(seatViewExteriorTime, 0);
    EXPECT_FLOAT_EQ(view().fov, 60.0f);
}

TEST_F(FixedViewsTest, OverheadViewRisesUntilBlockedAndSways)
{
    Follow(car, 29);
    // The point is the car's position raised by its box top (1); the side is the car's right, +x.
    const CVec3 T = car->GetPosition() + CVec3(0, 0, 1);
    view().resetPending = true;
    view().ProcessOverheadView();
    ExpectVec(view().source, T + CVec3(0, 0, 2), 1e-3f, "first frame");
    ExpectVec(view().front, CVec3(0, 0, -1), 1e-5f, "looks down");
    EXPECT_EQ(CGameCamera::overheadStartTime, 10000u);
    EXPECT_FALSE(CGameCamera::applySourceOffset);

    struct Case {
        uint32_t elapsed;
        float sway;     // along +x
        float height;   // above T
    };
    // Free of obstacles: 0.04 up per step; the sway fades in over the first second, then swings 2 either side
    // with a period of 2 pi x 600 ms.
    const float quarter = 600.0f * kPi / 2.0f;
    const Case cases[] = {
        {500, 2.0f * std::sin(500.0f / 600.0f) * 0.5f, 2.04f},
        {static_cast<uint32_t>(quarter * 5.0f), 2.0f, 2.08f},
        {static_cast<uint32_t>(quarter * 7.0f), -2.0f, 2.12f},
        {static_cast<uint32_t>(quarter * 5.0f + 2.0f * kPi * 600.0f), 2.0f, 2.16f},
    };
    for (const Case& k : cases) {
        CFrameClock::gameTimeMs = 10000 + k.elapsed;
        view().ProcessOverheadView();
        EXPECT_NEAR(view().source.x, T.x + k.sway, 2e-3f) << k.elapsed;
        EXPECT_NEAR(view().source.y, T.y, 1e-3f) << k.elapsed;
        EXPECT_NEAR(view().source.z, T.z + k.height, 1e-3f) << k.elapsed;
    }
    // The view tilts with the sway, by up to 0.35 against the side as the camera passes the middle.
    const uint32_t middle = static_cast<uint32_t>(2.0f * kPi * 600.0f * 2.0f);
    CFrameClock::gameTimeMs = 10000 + middle;
    view().ProcessOverheadView();
    ExpectVec(view().front, Unit(CVec3(-0.35f * std::cos(static_cast<float>(middle) / 600.0f), 0, -1)), 1e-4f,
              "front");
    EXPECT_GT(std::cos(static_cast<float>(middle) / 600.0f), 0.999f);

    // A ceiling 0.6 above the camera: the test sphere (0.2 up, radius 0.3) touches it once the camera is within
    // 0.5, and the camera stops rising.
    const float ceiling = view().source.z + 0.6f;
    AddSquare(CVec3(1, 0, 0), CVec3(0, 1, 0), CVec3(T.x, T.y, ceiling));
    for (int32_t i = 0; i < 10; ++i) {
        CFrameClock::gameTimeMs += 100;
        view().ProcessOverheadView();
    }
    EXPECT_LT(view().source.z, ceiling - 0.5f + 0.04f + 1e-3f);
    EXPECT_GT(view().source.z, ceiling - 0.5f - 1e-3f);
}

TEST_F(FixedViewsTest, OverheadViewStartsAboveFlatWater)
{
    Follow(car, 29);
    const CVec3 T = car->GetPosition() + CVec3(0, 0, 1);
    struct Case {
        float water;
        float height;   // above T
    };
    // Water above z - 1.5 puts the camera 1.5 above the water.
    for (const Case k : {Case{T.z - 1.0f, 2.0f}, Case{T.z + 0.5f, 2.0f}, Case{T.z + 1.0f, 2.5f}}) {
        testkit::SetFlatWater(k.water);
        view().resetPending = true;
        view().ProcessOverheadView();
        EXPECT_NEAR(view().source.z, T.z + k.height, 1e-3f) << k.water;
    }
}

TEST_F(FixedViewsTest, UnderWaterTintReversesTheWaterColourChannels)
{
    CPedEntity* anchor = AddPed(CVec3(0.0f, 0.0f, 0.0f));
    CGameCamera::SetEntity(CGameCamera::secondaryEntity, anchor);
    CGameCamera::attachOffset = CVec3(0.0f, 0.0f, 0.0f);
    struct Case {
        int16_t mode;
        float water;   // the level over a camera at z = 0
        CVec3 colour;
        bool tinted;
        int32_t r, g, b;
    };
    const Case cases[] = {
        {15, 0.1f, CVec3(3, 5, 7), true, 7, 5, 3},
        {15, 0.1f, CVec3(60, 80, 0), true, 0, 8, 6},   // scaled down to length 10
        {15, -0.1f, CVec3(3, 5, 7), false, 0, 0, 0},
        {47, 0.1f, CVec3(3, 5, 7), false, 0, 0, 0},   // other modes need 0.3 of water above
        {47, 0.4f, CVec3(3, 5, 7), true, 7, 5, 3},
        {14, 0.4f, CVec3(3, 5, 7), false, 0, 0, 0},   // mode 14's car camera stands at z = 1.3
    };
    for (const Case& k : cases) {
        CGameCamera::SetColourFilter(255, 255, 255, 0, 0);
        testkit::SetFlatWater(k.water);
        CEnvironmentCycle::current.water[0] = k.colour.x;
        CEnvironmentCycle::current.water[1] = k.colour.y;
        CEnvironmentCycle::current.water[2] = k.colour.z;
        view().fixedSource = CVec3(0.0f, 0.0f, 0.0f);
        if (k.mode == 15)
            view().ProcessFixedPointView(CVec3(0.0f, 10.0f, 0.0f));
        else if (k.mode == 47)
            view().ProcessEntityAttachedView();
        else
            view().ProcessAttachedView();
        if (k.tinted) {
            EXPECT_EQ(CGameCamera::filterKind, 2) << k.mode << " " << k.water;
            EXPECT_EQ(CGameCamera::filterAlpha, 20);
            EXPECT_EQ(CGameCamera::filterRed, k.r);
            EXPECT_EQ(CGameCamera::filterGreen, k.g);
            EXPECT_EQ(CGameCamera::filterBlue, k.b);
        } else {
            EXPECT_EQ(CGameCamera::filterKind, 0) << k.mode << " " << k.water;
        }
    }
}

TEST_F(FixedViewsTest, FixedPointViewLooksFromItsSourceAndKeepsClearOnRequest)
{
    view().fixedSource = CVec3(0.0f, 0.0f, 5.0f);
    view().fixedUpOffset = CVec3(0.5f, 0.0f, 0.0f);
    view().lookSide = 0;
    const CVec3 p(0.0f, 20.0f, 5.0f);
    view().ProcessFixedPointView(p);
    EXPECT_EQ(view().lookSide, 3);
    ExpectVec(view().source, view().fixedSource, 0.0f, "source");
    ExpectVec(view().target, p, 0.0f, "target");
    ExpectVec(view().front, CVec3(0, 1, 0), 1e-5f, "front");
    // The up offset tilts the up vector, which stays square to the front.
    ExpectVec(view().up, Unit(CVec3(0.5f, 0, 1)), 1e-5f, "up");
    EXPECT_FLOAT_EQ(view().fov, 70.0f);

    // A wall across the line at y = 5: only with the script's request does the camera move up to it.
    AddSquare(CVec3(1, 0, 0), CVec3(0, 0, 1), CVec3(0.0f, 5.0f, 5.0f));
    view().ProcessFixedPointView(p);
    ExpectVec(view().source, view().fixedSource, 0.0f, "no request");
    scriptFixedViewAvoidance = true;
    CWorldEntity* before = CCollisionTests::sweepIgnoredEntity;
    view().ProcessFixedPointView(p);
    EXPECT_EQ(CCollisionTests::sweepIgnoredEntity, before);
    EXPECT_NEAR(view().source.x, 0.0f, 1e-4f);
    EXPECT_NEAR(view().source.z, 5.0f, 1e-4f);
    // The free point stays on the near side of the wall, a sphere's radius away from it.
    EXPECT_GT(view().source.y, 6.0f);
    EXPECT_LT(view().source.y, 20.0f);
}

TEST_F(FixedViewsTest, FixedTrackingViewLooksAboveThePointAndTurnsAnAimingPed)
{
    CPedEntity* ped = AddPed(CVec3(0.0f, 10.0f, 0.0f));
    Follow(ped, 35);
    view().fixedSource = CVec3(0.0f, 0.0f, 0.0f);
    view().fixedUpOffset = CVec3(0.0f, 0.0f, 0.0f);
    const CVec3 p = ped->GetPosition();
    EXPECT_FLOAT_EQ(view().targetLift, 0.5f);
    view().ProcessFixedTrackingView(p);
    ExpectVec(view().target, p + CVec3(0, 0, 0.5f), 0.0f, "target");
    ExpectVec(view().source, view().fixedSource, 1e-4f, "source");
    ExpectVec(view().front, Unit(view().target - view().source), 1e-5f, "front");
    EXPECT_NEAR(CVec3::Dot(view().front, view().up), 0.0f, 1e-5f);
    EXPECT_FLOAT_EQ(view().fov, 70.0f);

    // The ped aims a rifle at someone to its east: it turns to face them unless the weapon has flag 2 and the
    // ped stands upright.
    constexpr int32_t kRifle = 33;
    CWeaponData& data = CWeaponData::Get(kRifle, 1);
    const CWeaponData saved = data;
    CPedEntity* other = AddPed(CVec3(10.0f, 10.0f, 0.0f));
    ped->weapons[ped->currentSlot].weaponType = kRifle;
    ped->SetTargetEntity(other);
    struct Case {
        int32_t fireType;
        uint32_t flags;
        bool crouching;
        bool turns;
    };
    const Case cases[] = {
        {WEAPON_FIRE_INSTANT_HIT, 0, false, true},  {WEAPON_FIRE_INSTANT_HIT, 2, false, false},
        {WEAPON_FIRE_INSTANT_HIT, 2, true, true},   {WEAPON_FIRE_MELEE, 0, false, false},
    };
    for (const Case& k : cases) {
        data.fireType = k.fireType;
        data.flags = k.flags;
        ped->SetPedFlag(PED_FLAG_CROUCHING, k.crouching);
        ped->heading = ped->desiredHeading = 0.0f;
        view().ProcessFixedTrackingView(ped->GetPosition());
        const float expected = k.turns ? -kPi / 2.0f : 0.0f;
        EXPECT_NEAR(ped->heading, expected, 1e-5f) << k.fireType << " " << k.flags << " " << k.crouching;
        EXPECT_NEAR(ped->desiredHeading, expected, 1e-5f);
    }
    data = saved;
    ped->SetPedFlag(PED_FLAG_CROUCHING, false);
}

TEST_F(FixedViewsTest, EntityAttachedViewUsesTheOffsetsAndTheRoll)
{
    CPedEntity* holder = AddPed(CVec3(5.0f, 0.0f, 0.0f));
    Orient(holder, CVec3(0, -1, 0), CVec3(1, 0, 0), CVec3(0, 0, 1));   // facing +x, right is -y
    // The script's request: a zero offset becomes (0, 0, 2).
    CGameCamera::AttachToEntity(car, holder, CVec3(0, 0, 0), CVec3(0, 0, 0), 2, 1, 0.0f);
    CCollisionTests::sweepIgnoredEntity = car;
    view().ProcessEntityAttachedView();
    ExpectVec(view().source, CVec3(5, 0, 2), 1e-5f, "source");
    ExpectVec(view().front, Unit(car->GetPosition() - CVec3(5, 0, 2)), 1e-5f, "front at the target");
    EXPECT_EQ(CCollisionTests::sweepIgnoredEntity, nullptr);
    EXPECT_FLOAT_EQ(view().fov, 70.0f);

    // Looking through a second offset in the holder's frame, rolled a quarter turn.
    CGameCamera::attachOffset = CVec3(0.0f, 1.0f, 1.0f);
    CGameCamera::attachLookOffset = CVec3(0.0f, 11.0f, 1.0f);
    CGameCamera::focusOnPoint = true;
    CGameCamera::attachRoll = 90.0f;
    view().ProcessEntityAttachedView();
    ExpectVec(view().source, CVec3(6, 0, 1), 1e-5f, "offset source");
    ExpectVec(view().front, CVec3(1, 0, 0), 1e-5f, "offset front");
    // Right of a view along +x is -y; the quarter roll turns up into it.
    ExpectVec(view().up, CVec3(0, -1, 0), 1e-5f, "rolled up");
}

TEST_F(FixedViewsTest, ProcessRunsTheFixedModes)
{
    GiveDrawable();
    CFrameClock::gameTimeMs = kRollZero;
    view().fixedSource = CVec3(0.0f, 0.0f, 4.0f);
    view().fixedUpOffset = CVec3(0.0f, 0.0f, 0.0f);
    struct Case {
        int16_t mode;
        CVec3 source;
    };
    const Case cases[] = {
        {14, car->GetPosition() + CVec3(-1.33f, -2.3f, 0.3f)},
        {16, car->GetPosition() + CVec3(0.0f, 0.08f, 0.62f)},
        {15, CVec3(0.0f, 0.0f, 4.0f)},
        {29, car->GetPosition() + CVec3(0.0f, 0.0f, 3.0f)},
        {35, CVec3(0.0f, 0.0f, 4.0f)},
        {47, car->GetPosition() + CVec3(0.0f, 0.0f, 2.0f)},
    };
    CGameCamera::SetEntity(CGameCamera::secondaryEntity, car);
    CGameCamera::attachOffset = CVec3(0.0f, 0.0f, 2.0f);
    for (const Case& k : cases) {
        view().mode = k.mode;
        view().resetPending = true;
        CGameCamera::zoneViewActive = CGameCamera::zoneViewEnded = true;
        view().Process();
        EXPECT_NEAR((view().source - k.source).Length(), 0.0f, 1e-3f) << k.mode;
        EXPECT_EQ(CGameCamera::zoneViewActive, k.mode != 29) << k.mode;
        EXPECT_EQ(CGameCamera::seatViewActive, k.mode == 16) << k.mode;
    }
}

} // namespace
