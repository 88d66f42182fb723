#include <gtest/gtest.h>

#include <cmath>

#include "Code/Core/FrameClock.h"
#include "Code/Core/MobileSettings.h"
#include "Code/Core/PlacementMatrix.h"
#include "Code/ai/PedMind.h"
#include "Code/camera/GameCamera.h"
#include "Code/peds/PedEntity.h"
#include "Code/tasks/HoldStillTasks.h"
#include "Code/tasks/PedTaskManager.h"
#include "Code/tasks/ProstituteTasks.h"
#include "Code/streaming/Collision.h"
#include "Code/vehicles/VehicleEntity.h"
#include "tests/Code/Core/WorldTestEntities.h"
#include "tests/Code/scene/SceneFixture.h"
#include "tests/TestConstants.h"

namespace {


// View 0 following a stand-in car at the origin facing north (+y), over an empty world. The car's box is 2 wide,
// 5 long and 1.5 high with its origin 0.5 above the bottom.
class FollowVehicleTest : public SceneTest, public WorldFixtureBase {
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        SetUpWorld();
        // The models the tests switch the car to share the fixture's model.
        for (int32_t m : kOtherModels)
            CModelDefStore::ms_models[m] = &model;
        shape.box.Set(CVec3(-1.0f, -2.5f, -0.5f), CVec3(1.0f, 2.5f, 1.0f));
        CFrameClock::gameTimeMs = 10000;
        CFrameClock::timeStep = 1.0f;
        CCollisionTests::sweepIgnoredEntity = nullptr;
        CGameCamera::Init();
        CGameCamera::vehicleZoomLevel = 2;
        CGameCamera::vehicleOffset = 0.0f;
        requestedLookSide = 3;
        lastProcessedMode = 18;
        ResetStatics();
        settingsWereLoaded = CMobileSettings::rows[0].key != nullptr;
        if (!settingsWereLoaded)
            CMobileSettings::Init();
        savedCam = Row("MOB_CAM").value;
        car = NewVehicle(0.0f, 0.0f);
        CGameCamera::SetEntity(view().targetEntity, car);
        view().mode = 18;
    }
    void TearDown() override
    {
        Row("MOB_CAM").value = savedCam;
        if (!settingsWereLoaded)
            for (CMobileSettingRow& row : CMobileSettings::rows)
                row.key = nullptr;
        CGameCamera::Init();
        for (CVehicleEntity* v : vehicles)
            if (v)
                delete v;
        ResetStatics();
        for (int32_t m : kOtherModels)
            CModelDefStore::ms_models[m] = nullptr;
        TearDownWorld();
        SceneTest::TearDown();
    }
    static CMobileSettingRow& Row(const char* key) { return CMobileSettings::rows[CMobileSettings::FindRow(key)]; }
    static void ResetStatics()
    {
        vehicleLoadBlend = 0.0f;
        autoLevelDone = false;
        lastVehicleFollowPitch = lastVehicleFollowHeading = -9999.0f;
    }
    CVehicleEntity* NewVehicle(float x, float y)
    {
        CVehicleEntity* v = Place<CVehicleEntity>(x, y, 0.0f);
        v->EnsureMatrix();
        v->m_matrix->SetHeadingRotation(0.0f);
        v->SetPosition(CVec3(x, y, 0.0f));
        for (CVehicleEntity*& slot : vehicles)
            if (!slot) {
                slot = v;
                break;
            }
        return v;
    }
    static CCameraView& view() { return CGameCamera::views[0]; }
    void Run(int32_t frames)
    {
        for (int32_t i = 0; i < frames; ++i)
            view().ProcessFollowVehicle(car->GetPosition(), false);
    }
    // A fresh view behind the vehicle.
    void Restart()
    {
        view().resetPending = true;
        ResetStatics();
        Run(1);
    }
    // Tilts the orbit to the pitch, keeping the heading, as if the view had settled there.
    void SetPitch(float pitch)
    {
        CCameraView& v = view();
        const float h = v.heading;
        const CVec3 f(-std::cos(h) * std::cos(pitch), -std::sin(h) * std::cos(pitch), std::sin(pitch));
        v.pitch = pitch;
        v.directionPoint = v.target - f * 30.0f;
        v.distancePoint = v.target - f * (v.target - v.source).Length();
        lastVehicleFollowPitch = -9999.0f;
    }
    float Distance() const { return (view().target - view().source).Length(); }

    static constexpr int32_t kOtherModels[2] = {406, 407};
    CVehicleEntity* car = nullptr;
    CVehicleEntity* vehicles[4] = {};
    int32_t savedCam = 1;
    bool settingsWereLoaded = false;
};

} // namespace

TEST_F(FollowVehicleTest, TheFirstFrameStandsBehindTheCarAtItsSizeAndLooksAlongIt)
{
    Row("MOB_CAM").value = 0;
    Run(1);
    const CCameraView& v = view();
    EXPECT_FALSE(v.resetPending);
    EXPECT_FLOAT_EQ(v.fov, 70.0f);
    // h 1 x 1.3 - 0.4 lifts the look-at point and lengthens the distance 1 + 5 by 0.9.
    EXPECT_NEAR(v.target.z, 0.9f, 1e-5f);
    EXPECT_NEAR(v.followDistance, 6.9f, 1e-5f);
    EXPECT_NEAR(Distance(), 6.9f, 1e-3f);
    EXPECT_NEAR(v.heading, -kPi / 2.0f, 1e-5f);
    EXPECT_NEAR(v.source.x, 0.0f, 1e-4f);
    EXPECT_LT(v.source.y, -6.0f);
    EXPECT_GT(v.front.y, 0.95f);
    // Looks down by the zoom-2 offset and the lift's share.
    EXPECT_NEAR(v.pitch, -(0.07f + 0.9f * 0.3f / 6.9f), 1e-5f);
    EXPECT_EQ(CGameCamera::cameraCollisionIndex, 9 + 2);
    EXPECT_EQ(vehicleLookAnchor, v.target);
    for (float c : {v.source.x, v.source.y, v.source.z})
        EXPECT_NEAR(c * 10000.0f, std::round(c * 10000.0f), 1e-2f) << "quantised to 0.0001";
}

TEST_F(FollowVehicleTest, TheHighCameraSettingRaisesTheViewOfAHighCameraCarOnly)
{
    struct Case {
        const char* what;
        int32_t setting;
        int16_t model;
        float lift;   // h x factor - 0.4
    };
    const Case cases[] = {
        {"setting off", 0, 100, 0.9f},
        {"setting on", 1, 100, 2.6f},
        {"setting on, a low model", 1, 407, 0.9f},
    };
    for (const Case& c : cases) {
        Row("MOB_CAM").value = c.setting;
        car->m_modelIndex = c.model;
        Restart();
        EXPECT_NEAR(view().target.z, c.lift, 1e-5f) << c.what;
        EXPECT_NEAR(view().followDistance, 6.0f + c.lift, 1e-5f) << c.what;
    }
}

TEST_F(FollowVehicleTest, OnlyMovementAcrossTheViewTurnsIt)
{
    struct Case {
        const char* what;
        CVec3 speed;
        bool turns;
    };
    const Case cases[] = {
        {"standing still", CVec3(0.0f, 0.0f, 0.0f), false},
        {"driving straight away", CVec3(0.0f, 0.5f, 0.0f), false},
        {"driving towards the camera", CVec3(0.0f, -0.5f, 0.0f), false},
        {"driving to the right", CVec3(0.5f, 0.2f, 0.0f), true},
    };
    for (const Case& c : cases) {
        car->moveSpeed = CVec3(0.0f, 0.0f, 0.0f);
        Restart();
        car->moveSpeed = c.speed;
        float previous = view().heading;
        float largest = 0.0f;
        for (int32_t i = 0; i < 60; ++i) {
            Run(1);
            largest = std::fmax(largest, std::fabs(view().heading - previous));
            previous = view().heading;
        }
        if (!c.turns) {
            EXPECT_NEAR(view().heading, -kPi / 2.0f, 1e-4f) << c.what;
        } else {
            // The view swings towards looking along the velocity, never faster than the turn limit.
            EXPECT_LT(view().heading, -kPi / 2.0f - 0.1f) << c.what;
            EXPECT_LE(largest, 0.05f + 1e-4f) << c.what;
        }
    }
    // Long enough, it ends up looking along the velocity.
    car->moveSpeed = CVec3(0.5f, 0.0f, 0.0f);
    Run(400);
    EXPECT_NEAR(view().front.x, std::cos(view().pitch), 0.02f);
}

TEST_F(FollowVehicleTest, ForwardSpeedWidensTheFieldOfViewAndItRelaxesBack)
{
    Restart();
    car->moveSpeed = CVec3(0.0f, 1.0f, 0.0f);
    Run(1);
    EXPECT_NEAR(view().fov, 70.0f + 0.6f * 0.98f, 1e-4f);
    car->moveSpeed = CVec3(0.0f, 100.0f, 0.0f);
    Run(1);
    EXPECT_FLOAT_EQ(view().fov, 100.0f);
    car->moveSpeed = CVec3(0.0f, 0.0f, 0.0f);
    Run(10);
    EXPECT_NEAR(view().fov, 70.0f + 30.0f * std::pow(0.98f, 10.0f), 1e-3f);

    // Reversing and a fast boat do not widen it.
    car->moveSpeed = CVec3(0.0f, -2.0f, 0.0f);
    Restart();
    Run(5);
    EXPECT_FLOAT_EQ(view().fov, 70.0f);
    car->vehicleKind = 5;
    car->moveSpeed = CVec3(0.0f, 2.0f, 0.0f);
    Run(5);
    EXPECT_FLOAT_EQ(view().fov, 70.0f);
}

TEST_F(FollowVehicleTest, ZoomLevelOneShortensTheReferenceDistanceOfCarsAndTwoWheelers)
{
    // A small box keeps the wanted distance under every reference distance.
    shape.box.Set(CVec3(-0.5f, -0.5f, -0.2f), CVec3(0.5f, 0.5f, 0.3f));
    struct Case {
        const char* what;
        int32_t kind;
        int32_t physicsClass;
        int32_t zoom;
        float reference;
    };
    const Case cases[] = {
        {"car, zoom 1", 0, 0, 1, 9.75f},
        {"motorbike, zoom 1", 9, 9, 1, 7.15f},
        {"car, zoom 2", 0, 0, 2, 15.0f},
        {"boat, zoom 1", 5, 5, 1, 15.0f},
        {"plane, zoom 1", 4, 0, 1, 25.0f},
    };
    for (const Case& c : cases) {
        car->vehicleKind = c.kind;
        car->physicsClass = c.physicsClass;
        CGameCamera::vehicleZoomLevel = c.zoom;
        Restart();
        Run(1);
        EXPECT_NEAR((view().directionPoint - view().target).Length(), c.reference, 1e-3f) << c.what;
    }
}

TEST_F(FollowVehicleTest, TheLowestPitchFollowsTheCameraClass)
{
    struct Case {
        const char* what;
        int32_t kind;
        float lowest;
    };
    const Case cases[] = {
        {"a car may look down to 89 degrees", 0, -1.553343f},
        {"a boat stops at 70 degrees", 5, -1.221731f},
    };
    for (const Case& c : cases) {
        car->vehicleKind = c.kind;
        car->physicsClass = c.kind == 5 ? 5 : 0;
        car->moveSpeed = CVec3(0.0f, 0.5f, 0.0f);
        Restart();
        SetPitch(-1.5f);
        Run(1);
        EXPECT_GE(view().pitch, c.lowest - 1e-5f) << c.what;
        EXPECT_LT(view().pitch, c.lowest + 0.03f) << c.what;
    }
}

TEST_F(FollowVehicleTest, AtRestTheViewMayNotLookUpFromUnderTheGround)
{
    Row("MOB_CAM").value = 0;
    struct Case {
        const char* what;
        CVec3 speed;
        float headingOffset;   // the view's heading relative to straight behind
        bool capped;
    };
    const Case cases[] = {
        {"at rest, behind", CVec3(0.0f, 0.0f, 0.0f), 0.0f, true},
        {"at rest, beside", CVec3(0.0f, 0.0f, 0.0f), kPi / 2.0f, true},
        {"moving", CVec3(0.0f, 0.5f, 0.0f), 0.0f, false},
    };
    for (const Case& c : cases) {
        car->moveSpeed = c.speed;
        Restart();
        view().heading += c.headingOffset;
        lastVehicleFollowHeading = -9999.0f;
        SetPitch(0.7f);
        Run(1);
        // Ride height 0.5 plus the look-at height, seen from 1.2 x (rear extent + 1.5) behind or 1.2 x (half width
        // + 1.2) beside.
        const float edge = c.headingOffset == 0.0f ? 4.0f : 2.2f;
        const float cap = std::atan2(0.5f + view().target.z, edge * 1.2f);
        if (c.capped) {
            EXPECT_NEAR(view().pitch, cap, 1e-3f) << c.what;
        } else {
            EXPECT_GT(view().pitch, 0.6f) << c.what;
        }
    }
}

TEST_F(FollowVehicleTest, ALoadOrARiderBehindRaisesAndLengthensTheViewOverFiftySteps)
{
    Row("MOB_CAM").value = 0;
    car->physicsClass = 9;
    car->vehicleKind = 9;
    Restart();
    const float alone = view().target.z;
    CPedEntity* rider = Place<CPedEntity>(50.0f, 50.0f);
    car->passengers[0] = rider;
    Run(25);
    EXPECT_NEAR(vehicleLoadBlend, 0.5f, 1e-4f);
    Run(30);
    EXPECT_FLOAT_EQ(vehicleLoadBlend, 1.0f);
    // h rises by 0.4 and the bike's height factor 1.1 lifts the look-at point by that much more.
    EXPECT_NEAR(view().target.z - alone, 0.44f, 1e-4f);
    car->passengers[0] = nullptr;
    delete rider;
    Run(50);
    EXPECT_NEAR(vehicleLoadBlend, 0.0f, 1e-5f);
    EXPECT_NEAR(view().target.z, alone, 1e-4f);

    // A towed load pulls the look-at point half way towards itself and lengthens the view by half its diagonal.
    car->physicsClass = 0;
    car->vehicleKind = 0;
    CVehicleEntity* trailer = NewVehicle(0.0f, -8.0f);
    car->towed = trailer;
    Restart();
    Run(60);
    EXPECT_NEAR(view().target.y, -4.0f, 1e-4f);
    const float diagonal = std::sqrt(2.0f * 2.0f + 5.0f * 5.0f + 1.5f * 1.5f);
    EXPECT_NEAR(view().followDistance, 6.9f + 0.5f * diagonal, 1e-4f);
    car->towed = nullptr;
}

namespace {

// The prostitute's task (1309) as a passenger runs it, standing still in it without a client to check.
class RidingProzzyTask : public CTaskComplexProzzy {
public:
    RidingProzzyTask() : CTaskComplexProzzy(nullptr) {}
    CTask* MakeFirstChild(CPedEntity*) override { return new CTaskSimpleHoldStill(0, 1, 0, 8.0f); }
};

} // namespace

// A prostitute waiting in the passenger seat lifts the view by 0.0035 a step while it is more than 0.1 short of
// its cap; it comes to rest below the cap.
TEST_F(FollowVehicleTest, AWaitingPassengerTaskRaisesTheViewToNearItsCap)
{
    Row("MOB_CAM").value = 0;
    CPedEntity* rider = Place<CPedEntity>(50.0f, 50.0f);
    ASSERT_NE(rider->mind, nullptr);
    auto* business = new RidingProzzyTask;
    rider->mind->taskManager.AssignPrimary(business, 3);
    ASSERT_EQ(rider->mind->taskManager.CurrentPrimary(), business);
    car->passengers[0] = rider;
    float pitch[2] = {};
    for (const bool waiting : {false, true}) {
        business->waiting = waiting;
        Restart();
        Run(20);
        pitch[waiting] = view().pitch;
    }
    EXPECT_GT(pitch[1], pitch[0] + 0.01f);
    Run(600);
    const float top = view().pitch;
    Run(20);
    EXPECT_NEAR(view().pitch, top, 1e-3f) << "the rise stops";
    // The cap standing behind a car at rest: ride height 0.5 plus the look-at height over 1.2 x (2.5 + 1.5).
    const float cap = std::atan2(0.5f + view().target.z, 4.0f * 1.2f);
    EXPECT_GT(top, cap - 0.1f);
    EXPECT_LT(top, cap);
    EXPECT_GT(top, pitch[1]);
    car->passengers[0] = nullptr;
    delete rider;
}

TEST_F(FollowVehicleTest, LevellingModelsLevelOnceInMode18AndEveryFrameOtherwise)
{
    struct Case {
        const char* what;
        int16_t model;
        bool hydraulics;
        int16_t previousMode;
        bool levels;
    };
    const Case cases[] = {
        {"listed model, mode 3", 406, false, 3, true},
        {"listed model, mode 18 after levelling", 406, false, 18, false},
        {"hydraulics, mode 22", 100, true, 22, true},
        {"plain car, mode 3", 100, false, 3, false},
    };
    float speeds[4] = {};
    for (int32_t i = 0; i < 4; ++i) {
        const Case& c = cases[i];
        car->m_modelIndex = c.model;
        car->SetVehicleFlag(VehicleFlag::hydraulicsFitted, c.hydraulics);
        lastProcessedMode = c.previousMode;
        Restart();   // level at the start: mode 18 marks the levelling done
        if (c.previousMode == 18) {
            EXPECT_TRUE(autoLevelDone) << c.what;
        }
        view().pitchSpeed = 0.0f;
        SetPitch(view().pitch - 0.5f);
        Run(1);
        speeds[i] = view().pitchSpeed;
    }
    // Levelling pushes the looked-down view back up on top of the level assist every frame shares.
    EXPECT_GT(speeds[0], speeds[3] + 0.001f) << cases[0].what;
    EXPECT_NEAR(speeds[1], speeds[3], 1e-6f) << cases[1].what;
    EXPECT_GT(speeds[2], speeds[3] + 0.001f) << cases[2].what;
}

TEST_F(FollowVehicleTest, ProcessRunsTheViewForTheInVehicleModes)
{
    for (int16_t mode : {3, 18, 22}) {
        CGameCamera::Init();
        CGameCamera::SetEntity(CGameCamera::views[0].targetEntity, car);
        view().mode = mode;
        view().resetPending = true;
        ResetStatics();
        view().Process();
        EXPECT_NEAR(view().heading, -kPi / 2.0f, 1e-5f) << mode;
        EXPECT_LT(view().source.y, -6.0f) << mode;
        EXPECT_EQ(lastProcessedMode, mode);
    }
}
