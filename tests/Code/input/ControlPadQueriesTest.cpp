/*
 * Drives the pad's query functions through the sources they merge: touch widgets, a device
 * handler, the pad's merged state and tilt. A test arranges the fixture's fakes, asks a query and
 * checks the answer. Asking can also set latches, run down a timer, show a widget or shorten a
 * help message, so the order of calls within a test matters. With no handler the pad is on touch
 * play; Handler(1) makes it controller play and Handler(2) keyboard play. The state is global, so
 * SetUp and TearDown reset it around each test and between the rows of some tables.
 */
#include <gtest/gtest.h>

#include <vector>

#include <memory>

#include <cmath>
#include <map>
#include <set>

#include "testkit/InputFakes.h"
#include "testkit/TempFolders.h"
#include "testkit/TouchFakes.h"
#include "Code/Core/EntityPools.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/GameApp.h"
#include "Code/Core/MobileSettings.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/PositionedObject.h"
#include "Code/camera/GameCamera.h"
#include "Code/frontend/MenuManager.h"
#include "Code/frontend/MenuScreen.h"
#include "Code/gameplay/InteriorLinkMarkers.h"
#include "Code/hud/HelpWidget.h"
#include "Code/hud/TouchControls.h"
#include "Code/hud/TouchWidget.h"
#include "Code/input/ControlPad.h"
#include "Code/input/InputDevice.h"
#include "Code/input/InputDevices.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/CutscenePlayer.h"
#include "Code/vehicles/HandlingData.h"
#include "Code/vehicles/VehicleEntity.h"
#include "FakeInputPlatform.h"
#include "OS/OsDevice.h"

namespace {

using FakeHandler = testkit::FakeInputDevice;

// The members are public because the table rows reach them through a reference to this class from
// captureless functions, where protected access would be refused.
class ControlPadQueriesTest : public ::testing::Test {
public:
    FakeInputPlatform platform;
    // Owned here by value; the global slots only borrow their addresses.
    testkit::FakeTouchWidget widgets[CTouchControls::kWidgetSlots];
    int32_t savedSettings[CMobileSettings::kRowCount];
    CPedEntity* ped = nullptr;
    CVehicleEntity* vehicle = nullptr;
    std::unique_ptr<CHelpWidget> help;

    // The action codes the pad has told the help box about.
    uint32_t Notified() const
    {
        // Asking a query shortens the message that teaches its action. SetUp gave message i the
        // code 1 << i, so the codes of the shortened messages combine into a mask: only message 2
        // shortened gives 4.
        uint32_t codes = 0;
        for (const HelpMessage& m : help->messages)
            if (m.duration == CHelpWidget::kShortSeconds)
                codes |= static_cast<uint32_t>(m.actionCode);
        return codes;
    }

    void SetUp() override
    {
        if (!CMobileSettings::rows[0].key)
            CMobileSettings::Init();
        for (int32_t i = 0; i < CMobileSettings::kRowCount; ++i)
            savedSettings[i] = CMobileSettings::rows[i].value;
        SetSetting("FEC_STE", 0);
        SetSetting("MOB_TW1", 35);
        SetSetting("MOB_TW2", 70);
        SetSetting("MOB_TAR", 0);
        SetSetting("FEC_ILU", 0);
        CControlPad::ResetAll();
        CInputDevices::Shutdown();
        CFrameClock::Unpause();
        // One step of 1.0 is 1/50 s, which the fire test counts on.
        CFrameClock::timeStep = 1.0f;
        MenuManager::CloseAll();
        // A help box with a long message for each action code 1..512: a notified action shortens its message.
        help = std::make_unique<CHelpWidget>(nullptr, CLayoutPosition{0.0f, 0.0f, 10.0f, 10.0f});
        for (int32_t i = 0; i < CHelpWidget::kMessages; ++i) {
            const uint16_t text[2] = {static_cast<uint16_t>('a' + i), 0};
            help->AddMessage(text, true, 0, 1 << i, 0.0f, 0.0f);
        }
        for (CTouchSlotState& slot : CTouchControls::slots)
            slot = CTouchSlotState{};
        CGameCamera::weaponViewMode = 0;
        CGameCamera::views[0].mode = 0;
        CControlPad::fireSuppression = 0.0f;
        CControlPad::handbrakeLatchStatic = 0;
        CControlPad::pinchReferenceValid = 0;
        CEntityPools::Create();
        CMatrixLinkPool::Init();
    }
    void TearDown() override
    {
        help.reset();
        // The player record lets go of the entities before they are deleted, and the pools go only
        // when both are gone.
        CPlayerRecord::ms_players[0].ped = nullptr;
        CPlayerRecord::ms_players[0].remoteVehicle = nullptr;
        if (vehicle) {
            vehicle->driver = nullptr;
            delete vehicle;
        }
        if (ped) {
            ped->SetVehicle(nullptr);
            delete ped;
        }
        // Nulled because some tests run TearDown themselves, and GoogleTest runs it once more at
        // the end.
        ped = nullptr;
        vehicle = nullptr;
        CMatrixLinkPool::Shutdown();
        CEntityPools::Destroy();
        // Only the pointers are cleared. The widgets are members of the fixture and must not be
        // deleted through the slots.
        for (CTouchWidget*& w : CTouchControls::widgets)
            w = nullptr;
        CInputDevices::Shutdown();
        CControlPad::ResetAll();
        for (int32_t i = 0; i < CMobileSettings::kRowCount; ++i)
            CMobileSettings::rows[i].value = savedSettings[i];
    }

    static void SetSetting(const char* key, int32_t value)
    {
        CMobileSettings::rows[CMobileSettings::FindRow(key)].value = value;
    }
    static CControlPad& Pad() { return *CControlPad::ForPlayer(0); }
    // Calling this is what makes the widget known to the pad: until then the slot is null and
    // values written to widgets[id] are not seen.
    testkit::FakeTouchWidget& W(int32_t id)
    {
        CTouchControls::widgets[id] = &widgets[id];
        return widgets[id];
    }
    FakeHandler* Handler(int32_t kind)
    {
        auto* h = new FakeHandler(kind);
        CInputDevices::handler[0] = h;
        return h;
    }
    // The player on foot, or in a vehicle of the kind standing still.
    void AddPlayer(bool inVehicle, int32_t kind = 0)
    {
        ped = new CPedEntity(0);
        ped->EnsureMatrix();
        CPlayerRecord::ms_players[0].ped = ped;
        CPlayerRecord::currentPlayer = 0;
        if (!inVehicle)
            return;
        // By the rows below, kind 0 is a car, 3 a helicopter, 4 a plane and 10 a bicycle. Driver,
        // vehicle link and ped flag are all set, so either side finds the other.
        vehicle = new CVehicleEntity;
        vehicle->EnsureMatrix();
        vehicle->vehicleKind = static_cast<uint8_t>(kind);
        vehicle->m_modelIndex = 400;
        vehicle->driver = ped;
        ped->SetVehicle(vehicle);
        ped->SetPedFlag(PED_FLAG_IN_VEHICLE, true);
    }
};

TEST_F(ControlPadQueriesTest, AccelerateAnswersBySourceInPrecedence)
{
    // A locked pad, rhythm mode and train controls turn the answer to 0 although the widget is
    // held. Otherwise the handler's analog value beats the widget. Among these rows only the
    // widgets and the handbrake latch shorten the help message with code 2.
    struct Case {
        const char* what;
        void (*setup)(ControlPadQueriesTest& t);
        int32_t expected;
        bool notified;
    };
    const Case cases[] = {
        {"nothing", [](ControlPadQueriesTest&) {}, 0, false},
        {"widget held", [](ControlPadQueriesTest& t) { t.W(2).held = 1; }, 255, true},
        {"drive widget held", [](ControlPadQueriesTest& t) { t.W(158).held = 1; }, 255, true},
        {"disabled with the widget held",
         [](ControlPadQueriesTest& t) {
             t.W(2).held = 1;
             Pad().disableFlags = 0x100;
         },
         0, false},
        {"rhythm mode", [](ControlPadQueriesTest& t) { t.W(2).held = 1, Pad().rhythmMode = 1; }, 0, false},
        {"train controls", [](ControlPadQueriesTest& t) { t.W(2).held = 1, Pad().trainControls = 1; }, 0, false},
        {"handler analog value first",
         [](ControlPadQueriesTest& t) {
             // Half of 255 is 127.5, cut to 127. The held widget would have given 255.
             t.Handler(1)->down[MAPPING_ACCELERATE] = 0.5f;
             t.W(2).held = 1;
         },
         127, false},
        {"touch play reads button 12", [](ControlPadQueriesTest&) { Pad().currentState.Button[12] = 255; }, 255,
         false},
        {"controller play ignores button 12",
         [](ControlPadQueriesTest& t) {
             t.Handler(1);
             Pad().currentState.Button[12] = 255;
         },
         0, false},
        {"keyboard play ignores button 12",
         [](ControlPadQueriesTest& t) {
             t.Handler(2);
             Pad().currentState.Button[12] = 255;
         },
         0, false},
        {"handbrake latch in a car",
         [](ControlPadQueriesTest& t) {
             t.AddPlayer(true, 0);
             Pad().handbrakeLatch = 1;
         },
         255, true},
        {"handbrake latch in a plane",
         [](ControlPadQueriesTest& t) {
             t.AddPlayer(true, 4);
             Pad().handbrakeLatch = 1;
         },
         0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every row starts from a fresh global state. The fixture object stays the same, so a
        // widget held by an earlier row is still held, but its slot is null again.
        TearDown();
        SetUp();
        c.setup(*this);
        EXPECT_EQ(Pad().GetAccelerateValue(), c.expected);
        // Read after the query, because the query is what shortens the message.
        EXPECT_EQ((Notified() & 2) != 0, c.notified);
    }
}

TEST_F(ControlPadQueriesTest, SteeringByModeButtonsCurveAndTilt)
{
    // Mode 0 steers by stick, 1 by buttons and 2 by tilt. Tilt counts 128 to the unit, so -0.25
    // gives -32, and right plus a tilt of 0.5 makes 128 + 64 = 192, held to 128. The stick's curve
    // answers less than it is given in the middle of its range: 64 becomes 49 and -32 becomes -16.
    struct Case {
        const char* what;
        int32_t mode;
        float tilt;
        bool left, right;
        float stick;     // steering stick widget value, NaN for none
        int16_t leftStickX;
        int32_t expected;
    };
    const float none = std::nanf("");
    const Case cases[] = {
        {"buttons: both held cancel", 1, 0.0f, true, true, none, 0, 0},
        {"buttons: left", 1, 0.0f, true, false, none, 0, -128},
        {"buttons: right with tilt clamps", 1, 0.5f, false, true, none, 0, 128},
        {"buttons: tilt alone", 1, -0.25f, false, false, none, 0, -32},
        {"stick: half deflection through the curve", 0, 0.0f, false, false, 64.0f, 0, 49},
        {"stick: full deflection", 0, 0.0f, false, false, 128.0f, 0, 128},
        {"stick: below the knee", 0, 0.0f, false, false, -32.0f, 0, -16},
        {"stick: merged stick replaces on touch play", 0, 0.0f, false, false, 64.0f, -100, -100},
        {"tilt mode without its widget", 2, 0.5f, false, false, none, 0, 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        SetSetting("FEC_STE", c.mode);
        Pad().tiltX = c.tilt;
        W(5).held = c.left;
        W(6).held = c.right;
        if (!std::isnan(c.stick)) {
            W(172).held = 1;
            widgets[172].valueX = c.stick;
        }
        // On touch play a merged stick away from zero wins over the widget: -100 is answered as it
        // is, without the curve, although the widget holds 64.
        Pad().currentState.LeftStickX = c.leftStickX;
        EXPECT_EQ(Pad().GetVehicleSteerX(), c.expected);
    }
    // A full deflection answers 128 whatever the knee and level.
    for (int32_t knee : {1, 35, 99, 100})
        for (int32_t level : {1, 70, 100}) {
            // The ends 1 and 100 are tried along with the values from SetUp, as the curve must
            // still end at 128 when one of its parts shrinks to almost nothing.
            SetSetting("FEC_STE", 0);
            SetSetting("MOB_TW1", knee);
            SetSetting("MOB_TW2", level);
            EXPECT_FLOAT_EQ(CControlPad::SteeringResponse(128.0f), 128.0f) << knee << " " << level;
        }
    // A controller always steers by stick (mode 0); disabled and rhythm mode answer 0.
    SetSetting("FEC_STE", 1);
    // The setting still says buttons, but the controller overrules it.
    Handler(1);
    EXPECT_EQ(Pad().GetSteeringMode(), 0);
    Pad().rhythmMode = 1;
    EXPECT_EQ(Pad().GetVehicleSteerX(), 0);
    Pad().rhythmMode = 0;
    Pad().disableFlags = 1;
    EXPECT_EQ(Pad().GetVehicleSteerX(), 0);
}

TEST_F(ControlPadQueriesTest, HandbrakeSpinLatchesPedalsUntilReleased)
{
    AddPlayer(true, 0);
    CCarHandling handling{};
    testkit::FakeTouchWidget& handbrake = W(4);
    handbrake.held = 1;
    // At a standstill the handbrake itself answers 0 and sets the latches, which the two pedal
    // queries then read as a full press. It has to be asked before them.
    EXPECT_EQ(Pad().GetHandbrakeValue(), 0);
    EXPECT_EQ(Pad().GetAccelerateValue(), 255);
    EXPECT_EQ(Pad().GetBrakeValue(), 255);

    handbrake.held = 0;
    // Letting go of the button is not enough by itself: this query notices the release and drops
    // the latches.
    EXPECT_EQ(Pad().GetHandbrakeValue(), 0);
    EXPECT_EQ(Pad().handbrakeLatch, 0);
    EXPECT_EQ(Pad().handbrakeLatchB, 0);
    EXPECT_EQ(Pad().GetAccelerateValue(), 0);
    EXPECT_EQ(Pad().GetBrakeValue(), 0);

    struct Case {
        const char* what;
        void (*setup)(CVehicleEntity* v);
        int32_t expected;
        bool latched;
    };
    // A car latches when it stands still. 0.002 counts as standing and 0.1 as moving, so the limit
    // lies between. With the traction flag set, rear drive latches and front drive answers as an
    // ordinary handbrake. A helicopter does neither.
    const Case cases[] = {
        {"moving car", [](CVehicleEntity* v) { v->moveSpeed = CVec3(0.0f, 0.1f, 0.0f); }, 255, false},
        {"creeping counts as standing", [](CVehicleEntity* v) { v->moveSpeed = CVec3(0.0f, 0.002f, 0.0f); }, 0,
         true},
        {"traction, front drive",
         [](CVehicleEntity* v) { v->tractionFlag = 1, v->handling->transmission.driveType = 'F'; }, 255, false},
        {"traction, rear drive",
         [](CVehicleEntity* v) { v->tractionFlag = 1, v->handling->transmission.driveType = 'R'; }, 0, true},
        {"bicycle", [](CVehicleEntity* v) { v->vehicleKind = 10; }, 255, false},
        {"helicopter", [](CVehicleEntity* v) { v->vehicleKind = 3; }, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Puts the one vehicle back to a standing car with no latch, so each row changes only what
        // it names.
        vehicle->moveSpeed = CVec3(0.0f, 0.0f, 0.0f);
        vehicle->tractionFlag = 0;
        handling.transmission.driveType = '4';
        vehicle->handling = &handling;
        vehicle->vehicleKind = 0;
        Pad().handbrakeLatch = Pad().handbrakeLatchB = 0;
        CControlPad::handbrakeLatchStatic = 0;
        c.setup(vehicle);
        handbrake.held = 1;
        EXPECT_EQ(Pad().GetHandbrakeValue(), c.expected);
        EXPECT_EQ(Pad().handbrakeLatch != 0, c.latched);
    }

    // A vehicle without a handbrake drops the latches at once.
    vehicle->vehicleKind = 0;
    Pad().handbrakeLatch = Pad().handbrakeLatchB = 1;
    // The button is still held from the loop, so the 0 comes from the flag and not from a release.
    vehicle->noHandbrake = 1;
    EXPECT_EQ(Pad().GetHandbrakeValue(), 0);
    EXPECT_EQ(Pad().handbrakeLatch + Pad().handbrakeLatchB, 0);
}

TEST_F(ControlPadQueriesTest, CameraStickBeyondHundredAndItsGates)
{
    // Past 100 the stick turns the camera on its own: 120 answers 70, and -120 answers -70.
    Pad().currentState.RightStickX = 120;
    Pad().currentState.RightStickY = -120;
    EXPECT_EQ(Pad().GetCameraStickX(), 70);
    EXPECT_EQ(Pad().GetCameraStickY(), -70);

    // Disabled: y still answers, x does not.
    Pad().disableFlags = 1;
    EXPECT_EQ(Pad().GetCameraStickX(), 0);
    EXPECT_EQ(Pad().GetCameraStickY(), -70);
    Pad().disableFlags = 0;

    // A long press on the look area holds the strong rule back; inverted look flips y.
    W(175).longPressed = 1;
    EXPECT_EQ(Pad().GetCameraStickX(), 0);
    widgets[175].longPressed = 0;
    SetSetting("FEC_ILU", 1);
    EXPECT_EQ(Pad().GetCameraStickY(), 70);

    // Between 50 and 100 only while the view follows the mouse (keyboard play, view mode 4).
    Pad().currentState.RightStickX = 80;
    // On touch play 80 is too weak and gives 0. With the keyboard handler and view mode 4 it
    // answers 15, and a paused clock turns it off again.
    EXPECT_EQ(Pad().GetCameraStickX(), 0);
    Handler(2);
    CGameCamera::views[0].mode = 4;
    EXPECT_EQ(Pad().GetCameraStickX(), 15);
    CFrameClock::Pause();
    EXPECT_EQ(Pad().GetCameraStickX(), 0);
}

TEST_F(ControlPadQueriesTest, PlaneLatchedInputAsCalledIsZero)
{
    AddPlayer(true, 4);
    EXPECT_EQ(Pad().GetPlaneLatchedInput(false), 0);
    EXPECT_EQ(Pad().planeLatch, 0);
    // A vehicle of the plane kind that is no plane has no flight controls to latch on.
    EXPECT_EQ(Pad().GetPlaneLatchedInput(true), 0);
    EXPECT_EQ(Pad().planeLatch, 0);
}

// Every widget query answers 0 while the pad is locked, unless the widget answers while locked.
TEST_F(ControlPadQueriesTest, WidgetQueriesAnswerZeroWhileDisabled)
{
    AddPlayer(false);
    // Everything is switched on at once, with both values well away from zero, so that each query
    // has something to report.
    for (int32_t id = 0; id < CTouchControls::kWidgetSlots; ++id) {
        testkit::FakeTouchWidget& w = W(id);
        w.held = w.released = w.doubleTapped = w.swipedLeft = w.swipedRight = w.longPressed = 1;
        w.valueX = 100.0f;
        w.valueY = -100.0f;
    }
    struct Query {
        const char* what;
        int32_t (*ask)(CControlPad& p);
    };
    const Query queries[] = {
        {"move x", [](CControlPad& p) { return p.GetPedMoveX(); }},
        {"move y", [](CControlPad& p) { return p.GetPedMoveY(); }},
        {"brake", [](CControlPad& p) { return p.GetBrakeValue(); }},
        {"fire", [](CControlPad& p) { return p.GetFireInput(); }},
        {"fire touched", [](CControlPad& p) { return static_cast<int32_t>(p.IsFireTouched()); }},
        {"enter/exit", [](CControlPad& p) { return static_cast<int32_t>(p.IsEnterExitPressed()); }},
        {"radio", [](CControlPad& p) { return static_cast<int32_t>(p.IsRadioSwipedLeft()); }},
        {"weapon icon", [](CControlPad& p) { return static_cast<int32_t>(p.IsWeaponIconSwipedRight()); }},
        {"weapon icon held", [](CControlPad& p) { return static_cast<int32_t>(p.IsWeaponIconHeld()); }},
        {"sprint", [](CControlPad& p) { return static_cast<int32_t>(p.IsSprintPressed(0)); }},
        {"bunny hop", [](CControlPad& p) { return static_cast<int32_t>(p.IsBunnyHopTapped()); }},
        {"zoom in", [](CControlPad& p) { return static_cast<int32_t>(p.IsZoomInPressed()); }},
        {"swap or buy", [](CControlPad& p) { return static_cast<int32_t>(p.IsSwapOrBuyReleased()); }},
        {"gang hold", [](CControlPad& p) { return static_cast<int32_t>(p.IsGangHoldPressed(true, false)); }},
        {"look behind", [](CControlPad& p) { return static_cast<int32_t>(p.IsLookBehindPressed()); }},
    };
    widgets[14].isEnabled = 0;
    // Sprint reads false for a ped standing on the ground, so the ped moves.
    ped->moveSpeed = CVec3(0.1f, 0.0f, 0.0f);
    for (const Query& q : queries) {
        SCOPED_TRACE(q.what);
        Pad().disableFlags = 0;
        // Asking a query can switch its widget on, so this one is switched off again before each
        // query.
        widgets[14].isEnabled = 0;
        // The answer must be non-zero while unlocked, or a 0 under the lock would prove nothing.
        EXPECT_NE(q.ask(Pad()), 0);
        Pad().disableFlags = 0x40;
        EXPECT_EQ(q.ask(Pad()), 0);
    }
    // Asking kept the widgets on screen.
    EXPECT_TRUE(widgets[167].IsEnabled());
    EXPECT_GE(widgets[167].enableFrames, 1);

    // A widget that answers while locked still needs the pad enabled for the pad's own gate.
    Pad().disableFlags = 0x40;
    widgets[1].flags = WF_LIVE_WHEN_LOCKED;
    // Asked of the touch controls directly, the widget answers; the pad's query adds its own lock
    // check.
    EXPECT_TRUE(CTouchControls::IsWidgetTouched(1, nullptr, 1));
    EXPECT_FALSE(Pad().IsFireTouched());
}

TEST_F(ControlPadQueriesTest, MoveStickVectorHelpAndFirstPersonView)
{
    W(167).held = 1;
    widgets[167].valueX = 30.0f;
    widgets[167].valueY = -70.0f;
    EXPECT_EQ(Pad().GetPedMoveX(), 30);
    EXPECT_EQ(Pad().GetPedMoveY(), -70);
    EXPECT_EQ(Notified(), 4u);
    // The widget is still held at -70, but this weapon view turns the answer to 0.
    CGameCamera::weaponViewMode = 7;
    EXPECT_EQ(Pad().GetPedMoveY(), 0);
    CGameCamera::weaponViewMode = 0;
    // Without the widget held: the merged stick on touch play only.
    widgets[167].held = 0;
    Pad().currentState.LeftStickX = -128;
    EXPECT_EQ(Pad().GetPedMoveX(), -128);
    Handler(1);
    EXPECT_EQ(Pad().GetPedMoveX(), 0);
}

TEST_F(ControlPadQueriesTest, FireHeldBackAfterAWeaponIconSwipe)
{
    AddPlayer(false);
    ped->CurrentWeapon().weaponType = 9;
    testkit::FakeTouchWidget& fire = W(1);
    fire.held = 1;
    testkit::FakeTouchWidget& icon = W(160);
    icon.swipedLeft = 1;
    // The swipe starts the hold-back of 0.3 s in the same call, so a fire button already held does
    // not go off.
    EXPECT_EQ(Pad().GetFireInput(), 0);
    EXPECT_FLOAT_EQ(CControlPad::fireSuppression, 0.3f);
    icon.swipedLeft = 0;
    // 0.3 s at 1/50 s a step: held back for 15 steps.
    int32_t heldBack = 0;
    // Each query takes one time step from the hold-back, so asking again is what lets it run out.
    // The cap of 100 ends the loop if it does not, and the tolerance of 1 covers the rounding of
    // 0.3 / 0.02.
    while (Pad().GetFireInput() == 0 && heldBack < 100)
        ++heldBack;
    EXPECT_NEAR(heldBack, 15, 1);
    // A double tap on touch play fires the second mode and clears the tap history.
    fire.held = 0;
    fire.doubleTapped = 1;
    fire.tapTimes[0] = fire.tapTimes[1] = 1.0f;
    EXPECT_EQ(Pad().GetFireInput(), 2);
    EXPECT_EQ(fire.tapTimes[0], 0.0f);
    EXPECT_EQ(fire.tapTimes[1], 0.0f);
}

TEST_F(ControlPadQueriesTest, AimTargetingByWeaponClass)
{
    AddPlayer(false);
    struct Case {
        int32_t weapon;
        bool aiming;
        uint8_t fireHeld, fireReleased, targetReleased;
        int32_t expected;
    };
    // The weapon decides which input fires it. 16 answers to holding the fire button and 40 to
    // letting it go, while 22 also needs aiming. 34 passes over the fire button and takes the
    // release of widget 21 instead.
    const Case cases[] = {
        {16, false, 1, 0, 0, 255},   // fire on touch
        {16, false, 0, 1, 0, 0},
        {40, false, 0, 1, 0, 255},   // fire on release
        {22, false, 1, 0, 0, 0},     // class 0 only while aiming
        {22, true, 1, 0, 0, 255},
        {34, true, 1, 0, 0, 0},      // special weapon without a target waits for the targeting widget
        {34, true, 0, 0, 1, 255},
    };
    ped->playerData = &CPlayerRecord::ms_players[0].playerData;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.weapon);
        ped->CurrentWeapon().weaponType = static_cast<uint32_t>(c.weapon);
        ped->playerData->aimingFlag = c.aiming;
        W(1).held = c.fireHeld;
        widgets[1].released = c.fireReleased;
        W(21).released = c.targetReleased;
        EXPECT_EQ(Pad().GetAimTargeting(ped), c.expected);
    }
    EXPECT_EQ(Pad().GetAimTargeting(nullptr), 0);
    ped->playerData->aimingFlag = 0;
    // The data belongs to the player record and not to the ped, so the link is cut before TearDown
    // deletes the ped.
    ped->playerData = nullptr;
}

TEST_F(ControlPadQueriesTest, SprintByModeAndVariantWidgets)
{
    AddPlayer(false);
    ped->moveSpeed = CVec3(0.0f, 0.05f, 0.0f);
    W(168).held = 1;
    EXPECT_TRUE(Pad().IsSprintPressed(0));
    EXPECT_FALSE(Pad().IsSprintPressed(1));
    // Standing still on the ground.
    ped->moveSpeed = CVec3(0.0f, 0.0f, 0.0f);
    ped->SetPedFlag(PED_FLAG_ON_GROUND, true);
    EXPECT_FALSE(Pad().IsSprintPressed(0));
    ped->moveSpeed = CVec3(0.0f, 0.05f, 0.0f);
    // With the variant widgets the mode picks the widget.
    W(34).held = 1;
    // Widget 168 is still held, but once widget 34 is there the mode chooses: 2 and 3 read 34,
    // while 0 and 4 do not.
    EXPECT_FALSE(Pad().IsSprintPressed(0));
    EXPECT_TRUE(Pad().IsSprintPressed(2));
    EXPECT_TRUE(Pad().IsSprintPressed(3));
    EXPECT_FALSE(Pad().IsSprintPressed(4));
    ped->playerData = &CPlayerRecord::ms_players[0].playerData;
    ped->playerData->aimingFlag = 1;
    EXPECT_FALSE(Pad().IsSprintPressed(2));
    ped->playerData->aimingFlag = 0;
    ped->playerData = nullptr;
}

TEST_F(ControlPadQueriesTest, PauseRequestAndSharedTouchWidgets)
{
    platform.key[0] = 1;
    EXPECT_FALSE(CControlPad::IsPauseRequested());
    W(161).released = 1;
    EXPECT_TRUE(CControlPad::IsPauseRequested());
    MenuManager::count = 1;
    EXPECT_FALSE(CControlPad::IsPauseRequested());
    MenuManager::count = 0;
    widgets[161].released = 0;
    // Platform key 0 released: pause, unless a shared-touch widget is on while the pause widget is off (asking for
    // the pause widget's release keeps it on, so it stays off only while a menu is open).
    platform.key[0] = 0;
    EXPECT_TRUE(CControlPad::IsPauseRequested());
    W(40).isEnabled = 1;
    widgets[40].flags = WF_SHARED_TOUCH;
    MenuManager::count = 1;
    widgets[161].isEnabled = 0;
    EXPECT_FALSE(CControlPad::IsPauseRequested());
    widgets[161].isEnabled = 1;
    EXPECT_TRUE(CControlPad::IsPauseRequested());
    // An empty slot counts as a pause widget that is off, so the shared-touch widget 40 blocks the
    // request again.
    CTouchControls::widgets[161] = nullptr;
    EXPECT_FALSE(CControlPad::IsPauseRequested());
}

// The menu step asks for the pause every frame while no screen is up; the request opens the pause menu (not during a
// cut-scene), and the next one closes it again. Asking keeps the pause widget (the radar) switched on.
TEST_F(ControlPadQueriesTest, TheMenuStepOpensAndClosesThePauseMenuOnRequest)
{
    // Closing the menu writes the usage record into the user folder.
    testkit::TempFolders folders;
    folders.Install();
    // The fakes stand in for the HUD's touch widgets: closing the menu makes none.
    const uint8_t widgetsCreated = CGameApp::touchWidgetsCreated;
    CGameApp::touchWidgetsCreated = 1;
    platform.key[0] = 1;
    // Off beforehand, so that finding it on below shows that the menu step asked for it.
    W(161).isEnabled = 0;
    MenuManager::Update();
    EXPECT_FALSE(MenuManager::IsOpen());
    EXPECT_TRUE(widgets[161].IsEnabled());

    platform.key[0] = 0;
    CCutscenePlayer::cutsceneRunning = 1;
    // The same released key is read twice: the first step is refused by the running cut-scene and
    // the second opens the menu.
    MenuManager::Update();
    EXPECT_FALSE(MenuManager::IsOpen());
    CCutscenePlayer::cutsceneRunning = 0;
    MenuManager::Update();
    EXPECT_TRUE(MenuManager::IsOpen());

    platform.key[0] = 1;
    MenuManager::Update();
    EXPECT_TRUE(MenuManager::IsOpen());
    // The menu takes back only once it has faded in.
    ASSERT_NE(MenuManager::Top(), nullptr);
    // Skips the fade-in, as the next request would be ignored before it is done.
    MenuManager::Top()->alpha = 1.0f;
    platform.key[0] = 0;
    MenuManager::Update();
    EXPECT_FALSE(MenuManager::IsOpen());

    // The radar widget pulled open past two thirds opens the menu on the map, unless the player is walking through
    // an entry/exit marker.
    struct Case {
        // Two thirds is about 0.6667, so 0.67 opens the map and 0.66 does not. The faded phase
        // allows the map too: among these rows only walking in and fading out block it.
        float value;
        int32_t phase;
        uint8_t onMap;
    } cases[] = {{0.67f, CInteriorLinkMarkers::PHASE_IDLE, 1},
                 {0.66f, CInteriorLinkMarkers::PHASE_IDLE, 0},
                 {0.9f, CInteriorLinkMarkers::PHASE_WALKING_IN, 0},
                 {0.9f, CInteriorLinkMarkers::PHASE_FADING_OUT, 0},
                 {0.9f, CInteriorLinkMarkers::PHASE_FADED, 1}};
    for (const Case& c : cases) {
        widgets[161].value = c.value;
        CInteriorLinkMarkers::phase = c.phase;
        MenuManager::OpenPauseMenu();
        EXPECT_EQ(MenuManager::mapVisible, c.onMap) << c.value << " phase " << c.phase;
        // The map starts at full alpha, while the plain menu starts at 0 and has to fade in.
        EXPECT_EQ(MenuManager::pending->alpha, c.onMap ? 1.0f : 0.0f);
        MenuManager::CloseAll();
        // Cleared by hand so that a row expecting 0 does not see the map of the row before.
        MenuManager::mapVisible = 0;
    }
    CInteriorLinkMarkers::phase = CInteriorLinkMarkers::PHASE_IDLE;
    widgets[161].value = 0.0f;
    CGameApp::touchWidgetsCreated = widgetsCreated;
}

TEST_F(ControlPadQueriesTest, PinchZoomStepsFromItsReference)
{
    testkit::FakeTouchWidget& look = W(175);
    CTouchControls::slots[0].active = CTouchControls::slots[1].active = 1;
    look.pinchDistance = 100.0f;
    EXPECT_FALSE(Pad().IsZoomInPressed());   // the first frame takes the reference
    // A zoom step is measured against half a percent of the screen width, and 1 more puts the
    // change over that limit. At a width of 1280 this makes 6.4 + 1 = 7.4.
    const float step = 0.005f * static_cast<float>(OsScreenWidth()) + 1.0f;
    look.pinchDistance = 100.0f + step;
    EXPECT_TRUE(Pad().IsZoomInPressed());
    EXPECT_FALSE(Pad().IsZoomInPressed());   // the step became the reference
    // The reference is now 100 + step, so going back to 100 is a full step the other way.
    look.pinchDistance = 100.0f;
    EXPECT_TRUE(Pad().IsZoomOutPressed());
    // One finger left ends the pinch and drops the reference, so a later pinch starts afresh
    // instead of jumping from an old distance.
    CTouchControls::slots[1].active = 0;
    EXPECT_FALSE(Pad().IsZoomOutPressed());
    EXPECT_EQ(CControlPad::pinchReferenceValid, 0);
    W(50).held = 1;
    EXPECT_TRUE(Pad().IsZoomInPressed());
}

TEST_F(ControlPadQueriesTest, LookAxesByDeviceKind)
{
    W(175).valueX = 40.0f;
    widgets[175].valueY = 20.0f;
    // The flag reports that the value came from touch, and a caller with no use for it may pass
    // null.
    bool touchUsed = false;
    EXPECT_FLOAT_EQ(Pad().GetAimLookX(nullptr, &touchUsed), 40.0f);
    EXPECT_TRUE(touchUsed);
    // The vertical value comes out negated, and the inverted look setting cancels that: 20 gives
    // -20, then 20.
    EXPECT_EQ(Pad().GetAimLookY(nullptr, nullptr), -20);
    SetSetting("FEC_ILU", 1);
    EXPECT_EQ(Pad().GetAimLookY(nullptr, nullptr), 20);
    SetSetting("FEC_ILU", 0);
    // A controller takes the look area only while the look action is down, scaled by the sensitivity.
    FakeHandler* h = Handler(1);
    SetSetting("MOB_JYX", 70);
    EXPECT_FLOAT_EQ(Pad().GetAimLookX(nullptr, nullptr), 0.0f);
    // The widget still reads 40, and at sensitivity 70 the scaling leaves it as it is.
    h->down[MAPPING_LOOK_X] = 1.0f;
    EXPECT_FLOAT_EQ(Pad().GetAimLookX(nullptr, nullptr), 40.0f);
    Pad().disableFlags = 2;
    EXPECT_FLOAT_EQ(Pad().GetAimLookX(nullptr, nullptr), 0.0f);
}

// The camera's recentre input is the controller's centre button while targeting is not held; the ascend input is
// a long press on the look region, jump with sprint, or its own binding.
TEST_F(ControlPadQueriesTest, RecentreAndAscendInputs)
{
    // The button is already down here, but without a controller handler it does not count.
    Pad().gamepadSource.Button[0] = 255;
    EXPECT_FALSE(Pad().IsRecentreHeld()) << "touch: no controller";
    FakeHandler* h = Handler(1);
    EXPECT_TRUE(Pad().IsRecentreHeld());
    h->down[MAPPING_ENTER_AND_EXIT_TARGETING] = 1.0f;
    EXPECT_FALSE(Pad().IsRecentreHeld()) << "not while targeting";
    h->down.clear();
    Pad().gamepadSource.Button[0] = 0;
    EXPECT_FALSE(Pad().IsRecentreHeld());

    struct Case {
        const char* what;
        std::vector<int32_t> down;
        bool lookLongPressed;
        bool ascend;
    } cases[] = {
        {"nothing", {}, false, false},
        {"jump alone", {MAPPING_JUMP}, false, false},
        {"jump with sprint", {MAPPING_JUMP, MAPPING_SPRINT}, false, true},
        {"the ascend binding", {MAPPING_FLIGHT_ASCEND}, false, true},
        {"a long press on the look region", {}, true, true},
    };
    for (const Case& c : cases) {
        // The handler outlives the rows, so the bindings of the row before have to go.
        h->down.clear();
        for (int32_t m : c.down)
            h->down[m] = 1.0f;
        W(175).longPressed = c.lookLongPressed ? 1 : 0;
        EXPECT_EQ(Pad().IsAscendHeld(), c.ascend) << c.what;
    }
    // The long press of the last row is still on, so the lock alone makes the answer false.
    Pad().disableFlags = 2;
    EXPECT_FALSE(Pad().IsAscendHeld());
}

} // namespace

namespace {

// The answers to an offer and to a conversation come from the Yes and No buttons, or from the device and the pad.
TEST_F(ControlPadQueriesTest, AnswersComeFromTheYesAndNoButtons)
{
    struct Query {
        const char* what;
        bool (*ask)(CControlPad& p);
        int32_t widget;
    };
    const Query queries[] = {
        {"answer yes", [](CControlPad& p) { return p.GetAnswerYes(); }, 110},
        {"answer no", [](CControlPad& p) { return p.GetAnswerNo(); }, 111},
        {"conversation yes", [](CControlPad& p) { return p.ConversationYes(); }, 110},
        {"conversation no", [](CControlPad& p) { return p.ConversationNo(); }, 111},
    };
    for (const Query& q : queries) {
        SCOPED_TRACE(q.what);
        testkit::FakeTouchWidget& button = W(q.widget);
        // Two queries share each button, so the later one would start from what the earlier one
        // left if this were not put back.
        button.released = 0;
        button.isEnabled = 0;
        EXPECT_FALSE(q.ask(Pad()));
        EXPECT_EQ(button.isEnabled, 1) << "asking shows the button";
        button.released = 1;
        EXPECT_TRUE(q.ask(Pad()));
        Pad().disableFlags = 1;
        EXPECT_FALSE(q.ask(Pad()));
        Pad().disableFlags = 0;
        button.released = 0;
    }
    // The pad's buttons 7 and 6 going down answer the conversation.
    Pad().currentState.Button[7] = 255;
    EXPECT_TRUE(Pad().ConversationYes());
    // With the button down in both states it is held and not newly pressed, so one press gives one
    // answer.
    Pad().previousState.Button[7] = 255;
    EXPECT_FALSE(Pad().ConversationYes());
    Pad().currentState.Button[6] = 255;
    EXPECT_TRUE(Pad().ConversationNo());
}

} // namespace
