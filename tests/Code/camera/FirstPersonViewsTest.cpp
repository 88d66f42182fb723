#include <gtest/gtest.h>

#include <cmath>

#include "Code/Core/MobileSettings.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/camera/GameCamera.h"
#include "Code/hud/TouchControls.h"
#include "Code/ai/PedMind.h"
#include "Code/input/ActionBindings.h"
#include "Code/input/ControlPad.h"
#include "Code/input/InputDevice.h"
#include "Code/input/InputDevices.h"
#include "Code/objects/LockOnReticles.h"
#include "Code/objects/WeaponData.h"
#include "Code/scene/SgAnim.h"
#include "Code/scene/SgAnimHierarchy.h"
#include "Code/scene/SgAtomic.h"
#include "Code/scene/SgClump.h"
#include "Code/scene/SgSkin.h"
#include "Code/tasks/CrouchTasks.h"
#include "Code/peds/PedEntity.h"
#include "Code/vehicles/VehicleEntity.h"
#include "testkit/InputFakes.h"
#include "testkit/SceneDevice.h"
#include "testkit/TouchFakes.h"
#include "tests/Code/camera/CameraWorldTest.h"
#include "tests/TestConstants.h"

namespace {


// A player ped standing at (0, 0, 1) facing north (+y), followed by view 0, with fake touch widgets for zoom (50,
// 51), the aiming nub (167) and the look region (175), and a fake input device when one is chosen.
class FirstPersonTest : public CameraWorldTest {
protected:
    void RegisterPlugins() override
    {
        testkit::AttachSceneObjectModules();
        ASSERT_EQ(SgAnimToolkitPluginAttach(), 1);
        ASSERT_EQ(SgAnimPluginAttach(), 1);
        ASSERT_EQ(SgSkinPluginAttach(), 1);
    }
    void SetUp() override
    {
        CameraWorldTest::SetUp();
        savedHandler = CInputDevices::handler[0];
        CInputDevices::handler[0] = nullptr;
        savedZoomIn = CActionBindings::bindings[CActionBindings::PED_SNIPER_ZOOM_IN][2];
        savedZoomOut = CActionBindings::bindings[CActionBindings::PED_SNIPER_ZOOM_OUT][2];
        // The settings table as it was, restored after; filled with its defaults when nothing has yet.
        for (int32_t i = 0; i < CMobileSettings::kRowCount; ++i)
            savedRows[i] = CMobileSettings::rows[i];
        if (!CMobileSettings::rows[0].key)
            CMobileSettings::Init();
        CTouchControls::widgets[50] = &zoomIn;
        CTouchControls::widgets[51] = &zoomOut;
        CTouchControls::widgets[167] = &nub;
        CTouchControls::widgets[175] = &look;
        CControlPad::ForPlayer(0)->disableFlags = 0;
        CControlPad::mouseCurrent = CMouseState{};
        ResetGlobals();
        ped = Place<CPedEntity>(0.0f, 0.0f, 1.0f);
        ped->pedType = 0;
        ped->heading = 0.0f;
        ped->ApplyHeading();
        CGameCamera::SetEntity(view().targetEntity, ped);
        view().mode = 7;
        view().fov = 70.0f;
    }
    void TearDown() override
    {
        CGameCamera::Init();
        delete ped;
        delete vehicle;
        delete device;
        CInputDevices::handler[0] = savedHandler;
        CActionBindings::bindings[CActionBindings::PED_SNIPER_ZOOM_IN][2] = savedZoomIn;
        CActionBindings::bindings[CActionBindings::PED_SNIPER_ZOOM_OUT][2] = savedZoomOut;
        for (int32_t i = 0; i < CMobileSettings::kRowCount; ++i)
            CMobileSettings::rows[i] = savedRows[i];
        for (int32_t id : {50, 51, 167, 175})
            CTouchControls::widgets[id] = nullptr;
        CControlPad::mouseCurrent = CMouseState{};
        CLockOnReticles::reticles[0] = CLockOnReticles::Reticle{};
        ResetGlobals();
        CameraWorldTest::TearDown();
    }
    static void ResetGlobals()
    {
        weaponZoomTargetFov = 70.0f;
        weaponViewNearBlocked = false;
        scriptAimHeading = scriptAimTurnRate = 0.0f;
        CGameCamera::SetColourFilter(255, 255, 255, 0, 0);
    }
    static int32_t Row(const char* key) { return CMobileSettings::FindRow(key); }
    static void Set(const char* key, int32_t value) { CMobileSettings::rows[Row(key)].value = value; }
    static CCameraView& view() { return CGameCamera::views[0]; }
    // 0 touch (no device), 1 game controller, 2 keyboard and mouse.
    void UseDevice(int32_t kind)
    {
        CInputDevices::handler[0] = nullptr;
        delete device;
        device = nullptr;
        if (kind != 0) {
            device = new testkit::FakeInputDevice(kind);
            CInputDevices::handler[0] = device;
        }
    }
    // One frame of the mode's function, after the update's reset of the near clip.
    void Frame(int32_t mode)
    {
        view().mode = static_cast<int16_t>(mode);
        SgCameraSetNearClip(CGameCamera::sceneCamera, CGameCamera::kBaseNearClip);
        if (mode == 8 || mode == 51)
            view().ProcessFirstPersonLook(mode == 51);
        else if (mode >= 39 && mode <= 52 && mode != 45 && mode != 46 && mode != 51)
            view().ProcessHeadView(0.0f);
        else
            view().ProcessWeaponFirstPerson(CVec3(0.0f, 0.0f, 0.0f));
        CFrameClock::gameTimeMs += 20;
    }
    // A vertical 40 x 40 wall across the y axis at y; every wall shares the one square shape.
    void WallAt(float y)
    {
        shape.RemoveData();
        AddSquare(CVec3(1, 0, 0), CVec3(0, 0, 1), CVec3(0.0f, y, 1.0f));
    }

    CPedEntity* ped = nullptr;
    CVehicleEntity* vehicle = nullptr;
    testkit::FakeInputDevice* device = nullptr;
    CInputDevice* savedHandler = nullptr;
    CActionBinding savedZoomIn{}, savedZoomOut{};
    CMobileSettingRow savedRows[CMobileSettings::kRowCount] = {};
    testkit::FakeTouchWidget zoomIn, zoomOut, nub, look;
};

TEST_F(FirstPersonTest, EnteringTheWeaponViewKeepsTheMouseViewElseLooksLevelWhereThePedFaces)
{
    struct Case {
        int32_t device;
        bool target;
        bool reset;
    };
    const Case cases[] = {{0, false, true}, {1, false, true}, {2, false, false}, {2, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "device " << c.device << " target " << c.target);
        UseDevice(c.device);
        TestVehicle* other = c.target ? Place<TestVehicle>(0.0f, 20.0f, 1.0f) : nullptr;
        ped->SetTargetEntity(other);
        view().heading = 0.7f;
        view().pitch = 0.3f;
        view().resetPending = true;
        Frame(34);
        EXPECT_NEAR(view().heading, c.reset ? -kPi / 2.0f : 0.7f, 1e-5f);
        EXPECT_NEAR(view().pitch, c.reset ? 0.0f : 0.3f, 1e-5f);
        EXPECT_FALSE(view().resetPending);
        // The ped faces the view.
        EXPECT_NEAR(ped->heading, std::atan2(-view().front.x, view().front.y), 1e-5f);
        ped->SetTargetEntity(nullptr);
        delete other;
        ped->heading = 0.0f;
    }
}

TEST_F(FirstPersonTest, ZoomByButtonsAndWheelWithinTheModesLimits)
{
    UseDevice(2);
    const float button = 1.0255f;
    const float wheel = 1.084f;   // a wheel delta of 120
    struct Case {
        const char* name;
        int32_t mode;
        float fov;
        bool in, out;
        int32_t wheelDelta;
        int32_t zoomInCode, zoomOutCode;
        float fovAfter, targetAfter;
    };
    // After the wheel the target moves and the view eases: speed 0.25 of half the gap in the first frame.
    const float eased = 40.0f + 0.25f * 0.5f * (40.0f / wheel - 40.0f);
    const Case cases[] = {
        {"zoom out button", 7, 40.0f, false, true, 0, 4, 5, 40.0f * button, 40.0f * button},
        {"zoom in button", 7, 40.0f, true, false, 0, 4, 5, 40.0f / button, 40.0f / button},
        {"mode 7 stops at 12", 7, 12.1f, true, false, 0, 4, 5, 12.0f, 12.1f / button},
        {"mode 7 stops at 70", 7, 69.9f, false, true, 0, 4, 5, 70.0f, 69.9f * button},
        {"mode 46 stops at 3", 46, 3.05f, true, false, 0, 4, 5, 3.0f, 3.05f / button},
        {"wheel forward zooms in", 7, 40.0f, false, false, 120, 4, 5, eased, 40.0f / wheel},
        {"the wheel blocks a button", 7, 40.0f, false, true, 120, 4, 5, eased, 40.0f / wheel},
        {"rebound: wheel forward zooms out", 7, 40.0f, false, false, 120, 5, 4,
         40.0f + 0.25f * 0.5f * (40.0f * wheel - 40.0f), 40.0f * wheel},
        {"wheel backward zooms out", 7, 40.0f, false, false, -120, 4, 5,
         40.0f + 0.25f * 0.5f * (40.0f * wheel - 40.0f), 40.0f * wheel},
        {"modes 34 and 45 stay at 70", 34, 40.0f, true, false, 0, 4, 5, 70.0f, 40.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CActionBindings::bindings[CActionBindings::PED_SNIPER_ZOOM_IN][2].code = c.zoomInCode;
        CActionBindings::bindings[CActionBindings::PED_SNIPER_ZOOM_OUT][2].code = c.zoomOutCode;
        CGameCamera::SetColourFilter(255, 255, 255, 0, 0);
        view().fov = c.fov;
        view().resetPending = true;
        zoomIn.held = c.in;
        zoomOut.held = c.out;
        CControlPad::mouseCurrent.wheel = c.wheelDelta;
        Frame(c.mode);
        EXPECT_NEAR(view().fov, c.fovAfter, 1e-3f);
        EXPECT_NEAR(weaponZoomTargetFov, c.targetAfter, 1e-3f);
        // The zoom tint of the zooming modes.
        if (c.mode == 34) {
            EXPECT_EQ(CGameCamera::filterKind, 0);
        } else {
            EXPECT_EQ(CGameCamera::filterKind, 1);
            EXPECT_EQ(CGameCamera::filterRed, 180);
            EXPECT_EQ(CGameCamera::filterGreen, 255);
            EXPECT_EQ(CGameCamera::filterAlpha, 120);
        }
    }
}

TEST_F(FirstPersonTest, ZoomEasesTowardsTheWheelTarget)
{
    UseDevice(2);
    view().fov = 40.0f;
    Frame(7);
    weaponZoomTargetFov = 20.0f;
    float previous = view().fov;
    for (int32_t i = 0; i < 60; ++i) {
        Frame(7);
        EXPECT_LE(view().fov, previous);
        EXPECT_GE(view().fov, 20.0f - 0.5f);
        previous = view().fov;
    }
    EXPECT_NEAR(view().fov, 20.0f, 0.5f);
    EXPECT_EQ(view().fovSpeed, 0.0f);
}

TEST_F(FirstPersonTest, NearClipFromTheThreeWallLinesOnTheTick)
{
    UseDevice(2);
    view().fov = 3.0f;
    view().heading = -kPi / 2.0f;
    Frame(46);   // looking north, level
    ASSERT_NEAR(view().heading, -kPi / 2.0f, 1e-5f);
    EXPECT_FALSE(weaponViewNearBlocked);
    EXPECT_NEAR(Near(), 0.84f, 1e-4f);

    // A wall ahead hits the front line; off the tick the answer stands.
    WallAt(2.0f);
    view().periodicTick = false;
    Frame(46);
    EXPECT_NEAR(Near(), 0.84f, 1e-4f);
    view().periodicTick = true;
    Frame(46);
    EXPECT_TRUE(weaponViewNearBlocked);
    EXPECT_NEAR(Near(), 0.3f, 1e-4f);
    // The ped walks away from it: still 0.3 until the next tick finds the three lines clear.
    ped->SetPosition(CVec3(0.0f, -20.0f, 1.0f));
    view().periodicTick = false;
    Frame(46);
    EXPECT_NEAR(Near(), 0.3f, 1e-4f);
    view().periodicTick = true;
    Frame(46);
    EXPECT_FALSE(weaponViewNearBlocked);
    EXPECT_NEAR(Near(), 0.84f, 1e-4f);

    // A wall close behind the ped crosses only the two side lines, which start behind and below the eye.
    ped->SetPosition(CVec3(0.0f, 60.0f, 1.0f));
    WallAt(58.5f);
    Frame(46);
    EXPECT_TRUE(weaponViewNearBlocked);
    EXPECT_NEAR(Near(), 0.3f, 1e-4f);
    // Mode 7 keeps the scene's near clip when nothing is near.
    ped->SetPosition(CVec3(0.0f, 120.0f, 1.0f));
    Frame(7);
    EXPECT_FALSE(weaponViewNearBlocked);
    EXPECT_NEAR(Near(), 0.3f, 1e-4f);
}

// The turn one frame of input gives, by device, mode family and the invert option (fov 70: k = 0.875).
TEST_F(FirstPersonTest, AimInputByDeviceModeAndInvert)
{
    struct Case {
        const char* name;
        int32_t device, mode;
        bool invert;
        bool lookTouched;
        CVec2 lookVector;
        bool nubTouched;
        CVec2 nubVector;
        float mouseX, mouseY;
        int32_t sensitivity;   // all four sensitivity settings
        float headingTurn, pitchTurn;
    };
    const float k = 0.875f;
    SgClump* clump = SgClumpCreate();
    const Case cases[] = {
        {"touch drag, weapon view", 0, 34, false, true, {10, 4}, false, {}, 0, 0, 50, -5 * 0.0025f * k,
         -2 * 0.0015f * k},
        {"touch drag, weapon view, inverted", 0, 34, true, true, {10, 4}, false, {}, 0, 0, 50, -5 * 0.0025f * k,
         2 * 0.0015f * k},
        {"touch drag, free look", 0, 8, false, true, {10, 4}, false, {}, 0, 0, 50, 10 * k * -0.001f,
         4 * k * -0.0007f},
        {"touch drag, free look, inverted", 0, 8, true, true, {10, 4}, false, {}, 0, 0, 50, 10 * k * -0.001f,
         4 * k * 0.0007f},
        {"controller look region at 100, weapon view", 1, 34, false, true, {64, 0}, false, {}, 0, 0, 100,
         0.2f * k * (-64 * 1.3f) * (0.001f + 0.00015f), 0.0f},
        {"controller look region at 1, weapon view", 1, 34, false, true, {64, 0}, false, {}, 0, 0, 1,
         0.2f * k * (-64 * 0.31f) * (0.00001f + 0.00015f), 0.0f},
        {"controller nub, free look", 1, 8, false, false, {}, true, {0, 50}, 0, 0, 50, 0.0f,
         k * -50 * (0.5f * 0.0003f + 0.0002f)},
        {"controller nub inverted, free look", 1, 8, true, false, {}, true, {0, 50}, 0, 0, 50, 0.0f,
         k * 50 * (0.5f * 0.0003f + 0.0002f)},
        {"mouse at 40, weapon view", 2, 34, false, false, {}, false, {}, 10, -5, 40, -10 * (0.4f * 0.008f + 0.0005f) * k,
         5 * (0.4f * 0.006f + 0.0005f) * k},
        {"mouse inverted, weapon view", 2, 34, true, false, {}, false, {}, 10, -5, 40,
         -10 * (0.4f * 0.008f + 0.0005f) * k, -5 * (0.4f * 0.006f + 0.0005f) * k},
        {"mouse at 100, free look", 2, 8, false, false, {}, false, {}, 10, -5, 100, -10 * (0.01f + 0.0005f) * k,
         5 * (0.0075f + 0.0005f) * k},
        {"nub with the keyboard", 2, 34, false, false, {}, true, {40, 0}, 10, -5, 40,
         -3 * (0.4f * 0.008f + 0.0005f) * k, 0.0f},
        {"mouse in the head view, unscaled by the settings", 2, 40, true, false, {}, false, {}, 10, -5, 1,
         10 * -0.0075f * k, -5 * 0.006f * k},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UseDevice(c.device);
        if (device) {
            device->down.clear();
            device->down[MAPPING_LOOK_X] = 1.0f;
            device->down[MAPPING_PED_MOVE_Y] = 1.0f;
        }
        for (const char* key : {"MOB_JYX", "MOB_JYY", "MOB_MSX", "MOB_MSY"})
            Set(key, c.sensitivity);
        Set("FEC_ILU", c.invert ? 1 : 0);
        ped->m_renderObject = c.mode == 40 ? reinterpret_cast<SgObject*>(clump) : nullptr;
        look.held = nub.held = 0;
        CControlPad::mouseCurrent = CMouseState{};
        view().resetPending = true;
        view().heading = -kPi / 2.0f;
        view().pitch = 0.0f;
        view().headingSpeed = view().pitchSpeed = 0.0f;
        Frame(c.mode);
        const float h0 = view().heading, p0 = view().pitch;
        look.held = c.lookTouched;
        look.valueX = c.lookVector.x;
        look.valueY = c.lookVector.y;
        nub.held = c.nubTouched;
        nub.valueX = c.nubVector.x;
        nub.valueY = c.nubVector.y;
        CControlPad::mouseCurrent.deltaX = c.mouseX;
        CControlPad::mouseCurrent.deltaY = c.mouseY;
        Frame(c.mode);
        EXPECT_NEAR(view().heading - h0, c.headingTurn, 1e-5f);
        EXPECT_NEAR(view().pitch - p0, c.pitchTurn, 1e-5f);
    }

    // The head view's look stick turns by its square: a full push right, past the dead zone (128 - 50).
    UseDevice(1);
    CControlPad::mouseCurrent = CMouseState{};
    view().resetPending = true;
    Frame(40);
    const float before = view().heading;
    CControlPad::ForPlayer(0)->currentState.RightStickX = 128;
    Frame(40);
    CControlPad::ForPlayer(0)->currentState.RightStickX = 0;
    EXPECT_NEAR(view().heading - before, -k * 0.0571429f * 0.78f * 0.78f, 1e-5f);
    ped->m_renderObject = nullptr;
    SgClumpDestroy(clump);

    // A locked pad stops the keyboard turn of the weapon view.
    UseDevice(2);
    view().resetPending = true;
    Frame(34);
    const float h0 = view().heading;
    CControlPad::mouseCurrent.deltaX = 30.0f;
    CControlPad::ForPlayer(0)->disableFlags = 2;
    Frame(34);
    CControlPad::ForPlayer(0)->disableFlags = 0;
    EXPECT_EQ(view().heading, h0);
}

TEST_F(FirstPersonTest, PitchLimitsScriptTurnAndAimKick)
{
    UseDevice(2);
    Frame(7);
    // On foot the pitch stays within -1.2 .. 1.0471976.
    CControlPad::mouseCurrent.deltaY = -5000.0f;
    Frame(7);
    EXPECT_NEAR(view().pitch, 1.0471976f, 1e-5f);
    CControlPad::mouseCurrent.deltaY = 5000.0f;
    Frame(7);
    EXPECT_NEAR(view().pitch, -1.2f, 1e-5f);
    CControlPad::mouseCurrent.deltaY = 0.0f;
    view().pitch = 0.0f;

    // The kick: 0.1 of the amplitudes along a cosine of period 800 ms, decaying by 0.95 a step, over after 600 ms.
    view().StartAimKick(0.5f, 0.2f);
    float h = view().heading;
    Frame(7);   // 0 ms: cos 1
    EXPECT_NEAR(view().heading - h, 0.05f, 1e-5f);
    EXPECT_NEAR(view().pitch, 0.02f, 1e-5f);
    EXPECT_NEAR(view().kickHeading, 0.475f, 1e-5f);
    for (int32_t i = 0; i < 9; ++i)
        Frame(7);
    h = view().heading;
    Frame(7);   // 200 ms: a quarter period, no swing
    EXPECT_NEAR(view().heading, h, 1e-5f);
    for (int32_t i = 0; i < 21; ++i)
        Frame(7);
    EXPECT_EQ(view().kickStartTime, 0u);
    h = view().heading;
    Frame(7);
    EXPECT_EQ(view().heading, h);

    // Mounted, the script's aim turn moves by its rate and snaps within it, ending the request.
    vehicle = Place<TestVehicle>(0.0f, 0.0f, 0.0f);
    ped->attachedTo = vehicle;
    ped->mountArc = 3.0f;
    scriptAimHeading = -kPi / 2.0f;
    view().resetPending = true;
    Frame(45);
    EXPECT_NEAR(view().heading, -kPi / 2.0f, 1e-5f);   // a mounted entry starts at the script's heading
    view().heading = -kPi / 2.0f + 0.25f;
    scriptAimTurnRate = 0.1f;
    Frame(45);
    EXPECT_NEAR(view().heading, -kPi / 2.0f + 0.15f, 1e-5f);
    Frame(45);
    Frame(45);
    EXPECT_NEAR(view().heading, -kPi / 2.0f, 1e-5f);
    EXPECT_EQ(scriptAimTurnRate, 0.0f);
    ped->attachedTo = nullptr;
}

TEST_F(FirstPersonTest, MountedViewIsPulledBackInsideTheArc)
{
    UseDevice(2);
    vehicle = Place<TestVehicle>(0.0f, 0.0f, 0.0f);   // facing north: base heading -pi/2, base pitch 0
    ped->attachedTo = vehicle;
    ped->mountArc = 1.0f;
    const float base = -kPi / 2.0f;
    Frame(45);

    // Dragged to 0.9 of the arc: pulled back by 5 % of the excess over 0.75 per step.
    view().heading = base + 0.9f;
    Frame(45);
    EXPECT_NEAR(view().heading, base + 0.9f - 0.05f * 0.15f, 1e-5f);
    const float e = view().heading - base - 0.75f;
    Frame(45);
    EXPECT_NEAR(view().heading, base + 0.75f + e * 0.95f, 1e-5f);
    // Dragged past the arc, on either side: held at the limit.
    view().heading = base + 1.4f;
    Frame(45);
    EXPECT_NEAR(view().heading, base + 1.0f, 1e-5f);
    view().heading = base - 1.4f;
    Frame(45);
    EXPECT_NEAR(view().heading, base - 1.0f, 1e-5f);

    // Pitch: up limit 1.0471976 (the same 5 % pull), down limit 1.4922565, then the -1.2 .. 1.2 clamp.
    view().heading = base;
    view().pitch = 0.95f;
    Frame(45);
    EXPECT_NEAR(view().pitch, 0.95f - 0.05f * (0.95f - 0.75f * 1.0471976f), 1e-5f);
    view().pitch = -1.35f;
    Frame(45);
    EXPECT_NEAR(view().pitch, -1.2f, 1e-5f);

    // A two-wheeler: the ped's own pitch limit, no lift or pull-back of the eye.
    vehicle->physicsClass = 9;
    ped->mountExtra = 0.3f;
    view().pitch = 0.5f;
    Frame(45);
    EXPECT_NEAR(view().pitch, 0.3f, 1e-5f);
    CVec3 head;
    ped->BoneWorldPosition(head, 5, true);
    EXPECT_NEAR((view().source - head).Length(), 0.0f, 1e-4f);
    ped->attachedTo = nullptr;
}

TEST_F(FirstPersonTest, RocketLockOnTurnsRedAfterFifteenHundredMilliseconds)
{
    UseDevice(2);
    CPlayerData data;
    ped->playerData = &data;
    vehicle = Place<TestVehicle>(0.0f, 40.0f, 1.1f);
    vehicle->m_flags |= ENTITY_FLAG_USES_COLLISION;
    ped->m_flags |= ENTITY_FLAG_USES_COLLISION;
    const uint32_t pedFlags = ped->m_flags, vehicleFlags = vehicle->m_flags;
    CWorldGrid::AddEntity(vehicle);

    view().resetPending = true;
    view().heading = -kPi / 2.0f;   // the mouse view keeps its heading: north
    Frame(51);
    EXPECT_EQ(CLockOnReticles::reticles[0].active, 1);
    EXPECT_EQ(CLockOnReticles::reticles[0].g, 255);
    EXPECT_EQ(ped->m_flags, pedFlags);   // the collision flags are back after the sight test
    EXPECT_EQ(vehicle->m_flags, vehicleFlags);
    EXPECT_NEAR(Near(), 0.15f, 1e-5f);
    // White for the first 1500 ms on the same vehicle, red from 1501 ms on.
    auto at = [&](uint32_t age) {
        CFrameClock::gameTimeMs = static_cast<uint32_t>(data.scopeTimer) + age;
        Frame(51);
    };
    at(1500);
    EXPECT_EQ(CLockOnReticles::reticles[0].g, 255);
    EXPECT_EQ(CLockOnReticles::reticles[0].lockLevel, 0.0f);
    at(1501);
    EXPECT_EQ(CLockOnReticles::reticles[0].r, 255);
    EXPECT_EQ(CLockOnReticles::reticles[0].g, 0);
    EXPECT_EQ(CLockOnReticles::reticles[0].b, 0);
    EXPECT_EQ(CLockOnReticles::reticles[0].lockLevel, 1.0f);
    EXPECT_EQ(data.LockOnVehicle(), vehicle) << "the launcher reads the lock the view keeps";

    // A wall in between: sight lost, the count restarts and no vehicle is locked.
    WallAt(20.0f);
    const uint32_t lost = CFrameClock::gameTimeMs;
    Frame(51);
    EXPECT_EQ(data.scopeTimer, static_cast<int32_t>(lost));
    EXPECT_EQ(CLockOnReticles::reticles[0].g, 255);
    EXPECT_EQ(data.scopeWords[0], 0);
    EXPECT_EQ(data.LockOnVehicle(), nullptr);
    // Sight regained: the count starts again from then.
    CWorldGrid::RemoveEntity(added.back());
    delete added.back();
    added.pop_back();
    const uint32_t regained = CFrameClock::gameTimeMs;
    Frame(51);
    EXPECT_EQ(data.scopeTimer, static_cast<int32_t>(regained));
    at(1000);
    EXPECT_EQ(CLockOnReticles::reticles[0].g, 255);
    at(1501);
    EXPECT_EQ(CLockOnReticles::reticles[0].g, 0);
    CWorldGrid::RemoveEntity(vehicle);
    ped->playerData = nullptr;
}

TEST_F(FirstPersonTest, HeadViewHidesTheHeadAndMovesTheEyeWithIt)
{
    UseDevice(2);
    // A clump whose atomic's skin hierarchy holds the root and the head (bone id 5).
    SgClump* clump = SgClumpCreate();
    SgAtomic* atomic = SgAtomicCreate();
    ASSERT_TRUE(clump && atomic);
    SgClumpAddAtomic(clump, atomic);
    SgAnimNode nodes[2] = {{0, 0, 0, nullptr}, {5, 1, 0, nullptr}};
    alignas(16) SgMatrix matrices[2];
    SgAnimHierarchy hierarchy{};
    hierarchy.numNodes = 2;
    hierarchy.nodes = nodes;
    hierarchy.matrices = matrices;
    hierarchy.root = &hierarchy;
    ASSERT_NE(SgSkinAtomicSetHierarchy(atomic, &hierarchy), nullptr);
    ped->m_renderObject = reinterpret_cast<SgObject*>(clump);
    auto headAt = [&](float x, float y) {
        SgMatrixSetIdentity(&matrices[0]);
        SgMatrixSetIdentity(&matrices[1]);
        matrices[1].pos = SgV3d{x, y, 0.6f};
    };

    headAt(0.1f, 0.2f);
    view().resetPending = true;
    Frame(41);
    EXPECT_NEAR(view().heading, kPi / 2.0f, 1e-5f);   // where the ped faces, in the head view's convention
    EXPECT_NEAR(view().fov, 70.0f, 1e-5f);
    const CVec3 start = ped->GetPosition() + CVec3(0.0f, 0.0f, 0.59f) + view().front * 0.4f;
    EXPECT_NEAR((view().source - start).Length(), 0.0f, 1e-5f);
    // The head's bone matrix is scaled to nothing, its position kept.
    EXPECT_EQ(matrices[1].right.x, 0.0f);
    EXPECT_EQ(matrices[1].up.y, 0.0f);
    EXPECT_EQ(matrices[1].at.z, 0.0f);
    EXPECT_NEAR(matrices[1].pos.y, 0.2f, 1e-6f);
    EXPECT_NEAR(Near(), 0.05f, 1e-6f);

    // The head moves 0.1 in the skeleton (the animation restores its matrix): the eye goes 1.23 x 0.1 forward.
    headAt(0.1f, 0.3f);
    Frame(41);
    EXPECT_NEAR((view().source - start).Length(), 0.123f, 1e-4f);
    EXPECT_NEAR(view().source.y - start.y, 0.123f, 1e-4f);

    // Mounted, the view is held within the mount's arc; mode 39 zooms within 12..70.
    vehicle = Place<TestVehicle>(0.0f, 0.0f, 0.0f);
    ped->attachedTo = vehicle;
    ped->mountArc = 0.5f;
    CControlPad::mouseCurrent.deltaX = -200.0f;   // a big turn to the left
    Frame(41);
    EXPECT_NEAR(view().heading, kPi / 2.0f + 0.5f, 1e-5f);
    CControlPad::mouseCurrent.deltaX = 0.0f;
    ped->attachedTo = nullptr;
    view().fov = 12.2f;
    zoomIn.held = 1;
    Frame(39);
    EXPECT_NEAR(view().fov, 12.0f, 1e-5f);
    EXPECT_EQ(CGameCamera::filterKind, 1);
    zoomIn.held = 0;

    ped->m_renderObject = nullptr;
    SgSkinAtomicSetHierarchy(atomic, nullptr);
    SgClumpDestroy(clump);
}

// The aiming view over the same ped, armed with a firearm (types 22, 30, 31 and 33 fire instantly here).
class AimingViewTest : public FirstPersonTest {
protected:
    void SetUp() override
    {
        FirstPersonTest::SetUp();
        for (int32_t type : kGuns) {
            savedFireType[type] = CWeaponData::ms_records[type].fireType;
            CWeaponData::ms_records[type].fireType = 1;
        }
        aimTargetSmoothed = CVec3(0.0f, 0.0f, 0.0f);
        meleeSideCheck = 0.0f;
        meleeOffsetPitch = 3.0f;
        meleeOffsetHeading = 20.0f;
        meleeLookBlend = 0.0f;
        aimFreeLook = true;
        aimIdleTime = 0;
        aimCentreHeading = -1001.0f;
        CGameCamera::crouchOffset[0] = CGameCamera::crouchOffset[1] = 0.0f;
        Arm(22);
        view().mode = 53;
        view().heading = -kPi / 2.0f;
    }
    void TearDown() override
    {
        if (ped->mind)
            ped->mind->taskManager.Clear();
        ped->SetTargetEntity(nullptr);
        ped->playerData = nullptr;
        delete other;
        for (int32_t type : kGuns)
            CWeaponData::ms_records[type].fireType = savedFireType[type];
        meleeSideCheck = 0.0f;
        meleeOffsetPitch = 3.0f;
        meleeOffsetHeading = 20.0f;
        meleeLookBlend = 0.0f;
        aimFreeLook = true;
        aimIdleTime = 0;
        aimCentreHeading = -1001.0f;
        CGameCamera::crouchOffset[0] = CGameCamera::crouchOffset[1] = 0.0f;
        FirstPersonTest::TearDown();
    }
    void Arm(int32_t type) { ped->weapons[ped->currentSlot].weaponType = static_cast<uint32_t>(type); }
    void Aim(int32_t frames = 1)
    {
        for (int32_t i = 0; i < frames; ++i) {
            view().ProcessAimingView(ped->GetPosition());
            CFrameClock::gameTimeMs += 20;
        }
    }
    // The crosshair's offsets at fov 70 on the 4:3 screen.
    static float HeadingOffset() { return std::atan(std::tan(35.0f * kPi / 180.0f) * 0.06f); }
    static float PitchOffset() { return std::atan(std::tan(35.0f * kPi / 180.0f) * 0.2f / (4.0f / 3.0f)); }

    static constexpr int32_t kGuns[4] = {22, 30, 31, 33};
    int32_t savedFireType[64] = {};
    CWorldEntity* other = nullptr;
    CPlayerData data;
};

TEST_F(AimingViewTest, FieldOfViewByWeapon)
{
    UseDevice(2);
    struct Case {
        int32_t type;
        bool first;
        float from, after;
    };
    const Case cases[] = {
        {30, true, 70.0f, 50.0f},   // the first frame jumps
        {31, false, 70.0f, 69.0f},  // later frames move a degree a step
        {33, true, 70.0f, 69.0f},   // 35 degrees, one step even on the first frame
        {33, false, 36.0f, 35.0f},
        {22, false, 50.0f, 51.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " first " << c.first);
        Arm(c.type);
        view().fov = c.from;
        view().resetPending = c.first;
        Aim();
        EXPECT_NEAR(view().fov, c.after, 1e-4f);
    }
    // A running transition leaves the field of view alone.
    Arm(30);
    view().fov = 70.0f;
    CGameCamera::transitionActive = true;
    Aim();
    CGameCamera::transitionActive = false;
    EXPECT_EQ(view().fov, 70.0f);
}

TEST_F(AimingViewTest, TracksTheTargetWithTheCrosshairOffsetAndParallax)
{
    UseDevice(2);
    ped->playerData = &data;
    other = Place<TestVehicle>(30.0f, 60.0f, 4.0f);
    ped->SetTargetEntity(other);
    view().resetPending = true;
    Aim();   // the first frame sets the stance's start pitch
    // Never faster than 0.033 a step.
    float h = view().heading, p = view().pitch;
    for (int32_t i = 0; i < 200; ++i) {
        Aim();
        EXPECT_LE(std::fabs(view().heading - h), 0.033f + 1e-5f);
        EXPECT_LE(std::fabs(view().pitch - p), 0.033f + 1e-5f);
        if (i == 1) {
            EXPECT_NEAR(std::fabs(view().heading - h), 0.033f, 1e-5f);
        }
        h = view().heading;
        p = view().pitch;
    }
    // Settled: left of the target by the crosshair's offset times the parallax factor.
    const CVec3 pivot = view().target;
    const CVec3 d = aimTargetSmoothed - pivot;
    const float f = (d.Length() + std::fmin((pivot - view().source).Length(), 1.0f)) / d.Length();
    EXPECT_GT(f, 1.01f);
    const float toTarget = std::atan2(-d.x, d.y) - kPi / 2.0f;
    EXPECT_NEAR(view().heading - toTarget, HeadingOffset() * f, 2e-4f);
    EXPECT_NEAR(HeadingOffset(), 0.042f, 5e-4f);
    const float up = std::atan2(d.z, std::sqrt(d.x * d.x + d.y * d.y));
    EXPECT_NEAR(view().pitch - up, -PitchOffset() * f, 2e-4f);
    // The ped faces its target and the player's aim pitch is where the crosshair points.
    const CVec3 toOther = other->GetPosition() - ped->GetPosition();
    EXPECT_NEAR(ped->heading, std::atan2(-toOther.x, toOther.y) - 0.05f, 1e-4f);
    EXPECT_NEAR(data.secondStoredAngle, -(view().pitch + PitchOffset()), 1e-4f);

    // A target lying at the pivot takes a factor of 1.
    other->SetPosition(pivot);
    h = view().heading;
    Aim();
    EXPECT_TRUE(std::isfinite(view().heading));
    EXPECT_TRUE(std::isfinite(view().pitch));
    EXPECT_LE(std::fabs(view().heading - h), 0.033f + 1e-5f);
}

TEST_F(AimingViewTest, DriverViewSwingsBackBehindTheVehicleAfterFiveIdleSeconds)
{
    UseDevice(1);
    vehicle = Place<TestVehicle>(0.0f, 0.0f, 0.0f);
    ped->SetPedFlag(PED_FLAG_IN_VEHICLE, true);
    ped->SetVehicle(vehicle);
    vehicle->driver = ped;
    const float oh = HeadingOffset();
    const float behind = -kPi / 2.0f;   // the vehicle faces north
    struct Case {
        const char* name;
        float offset;          // from behind the vehicle, + to the left
        int32_t freeFrames;    // idle frames the view stays put
    };
    // Turned more than 30 degrees one way the view waits for 5 s; turned the other way (a negative rest) it starts
    // re-centring after 2 s.
    const Case cases[] = {{"turned right", -1.0f, 250}, {"turned left", 1.0f, 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ped->heading = 0.0f;
        view().resetPending = true;
        Aim();
        EXPECT_NEAR(view().heading, behind - oh, 1e-5f);
        view().heading = behind + c.offset;
        aimIdleTime = 0;
        for (int32_t i = 0; i < c.freeFrames; ++i) {
            ped->heading = 0.0f;   // the seat holds the driver's heading
            Aim();
            ASSERT_NEAR(view().heading, behind + c.offset, 1e-5f) << "frame " << i;
        }
        ped->heading = 0.0f;
        Aim();
        EXPECT_NEAR(std::fabs(view().heading - (behind + c.offset)), 0.025f, 1e-5f);
        EXPECT_FALSE(aimFreeLook);
        for (int32_t i = 0; i < 100; ++i) {
            ped->heading = 0.0f;
            Aim();
        }
        // Stopped 10 degrees short, with free aim back.
        EXPECT_NEAR(std::fabs(view().heading - behind), 0.174533f, 1e-4f);
        EXPECT_TRUE(aimFreeLook);
    }
    vehicle->driver = nullptr;
    ped->SetVehicle(nullptr);
    ped->SetPedFlag(PED_FLAG_IN_VEHICLE, false);
}

TEST_F(AimingViewTest, CrouchingLowersTheViewGradually)
{
    UseDevice(2);
    view().resetPending = true;
    Aim(3);
    const float standing = view().source.z;
    ASSERT_NE(ped->mind, nullptr);
    ped->mind->taskManager.AssignSecondary(new CTaskSimpleCrouch(0, 0, 0), 1);
    ped->SetPedFlag(PED_FLAG_CROUCHING, true);
    float c = 0.0f;
    for (int32_t i = 0; i < 3; ++i) {
        Aim();
        c += (-0.35f - c) * 0.13f;
        EXPECT_NEAR(view().source.z - standing, c, 1e-4f);
    }
    // Entering the view crouched starts fully lowered.
    view().resetPending = true;
    Aim();
    EXPECT_NEAR(CGameCamera::crouchOffset[1], -0.35f, 1e-5f);
    EXPECT_NEAR(CGameCamera::crouchOffset[0], -0.7f, 1e-5f);
    ped->SetPedFlag(PED_FLAG_CROUCHING, false);
}

TEST_F(AimingViewTest, MeleeViewSwingsToAClearSideAndLooksHalfWayToTheOpponent)
{
    UseDevice(2);
    Arm(0);
    ASSERT_NE(ped->mind, nullptr);
    ped->mind->taskManager.AssignSecondary(new StubTask(1016), 0);
    other = Place<CPedEntity>(0.0f, 5.0f, 1.0f);
    ped->SetTargetEntity(other);
    for (bool wall : {false, true}) {
        SCOPED_TRACE(wall ? "wall at the side" : "side clear");
        if (wall)
            AddSquare(CVec3(0, 1, 0), CVec3(0, 0, 1), CVec3(1.5f, 0.0f, 1.0f));   // the opponent is north: side +x
        meleeSideCheck = 0.0f;
        view().resetPending = true;
        Aim();
        EXPECT_EQ(meleeSideCheck, wall ? -100.0f : 100.0f);
        EXPECT_EQ(meleeOffsetHeading, wall ? 20.0f : 70.0f);
        EXPECT_EQ(meleeOffsetPitch, wall ? 3.0f : 0.0f);
        Aim(150);
        if (wall) {
            EXPECT_EQ(meleeLookBlend, 0.0f);
            EXPECT_NEAR(meleeOffsetHeading, 20.0f, 1e-4f);
        } else {
            EXPECT_GT(meleeLookBlend, 0.99f);
            const float b = meleeLookBlend;
            const CVec3 at = view().target * (1.0f - b / 2.0f) + aimTargetSmoothed * (b / 2.0f);
            CVec3 wanted = at - view().source;
            wanted.MakeUnit();
            EXPECT_NEAR(CVec3::Dot(view().front, wanted), 1.0f, 1e-5f);
        }
    }
}

} // namespace
