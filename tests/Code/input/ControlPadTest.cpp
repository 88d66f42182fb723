/*
 * Drives the control pads frame by frame with made-up input and checks the merged pad state, tilt,
 * rumble, pointer capture and the game rules that run inside the pad update. A test sets up input
 * or game globals, calls Frame (or one pad's Update directly) and then reads back pad fields and
 * the globals the rules changed. Nearly all of this state is static and shared between tests, so
 * the fixture puts much of it in a known state before a test and takes down the player, widgets,
 * mission and settings afterwards. Frame updates first and moves the clock on by 20 ms second,
 * which is why activity stamps are compared with the current time minus 20.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "testkit/TempFolders.h"
#include "testkit/TouchFakes.h"
#include "Code/Core/EntityPools.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/GameFlow.h"
#include "Code/Core/MobileSettings.h"
#include "Code/Core/NameKey.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/PositionedObject.h"
#include "Code/camera/GameCamera.h"
#include "Code/frontend/FrontEndOptions.h"
#include "Code/frontend/MenuManager.h"
#include "Code/frontend/SaveGame.h"
#include "Code/gameplay/GangWarManager.h"
#include "Code/gameplay/WantedState.h"
#include "Code/hud/HudDisplay.h"
#include "Code/hud/ScreenMessages.h"
#include "Code/hud/TextTable.h"
#include "Code/hud/TouchControls.h"
#include "Code/hud/TouchWidget.h"
#include "Code/hud/widgets/ChoiceWidgets.h"
#include "Code/input/ActionBindings.h"
#include "Code/input/ControlPad.h"
#include "Code/input/InputDevices.h"
#include "Code/input/KeyboardActionMap.h"
#include "Code/paths/TrafficControl.h"
#include "Code/peds/PlayerPedEntity.h"
#include "Code/scene/CutscenePlayer.h"
#include "Code/script/ScriptEngine.h"
#include "Code/vehicles/VehicleEntity.h"
#include "OS/OsDevice.h"
#include "OS/OsInput.h"
#include "OS/OsThread.h"

namespace {

// The steering choice with its release set by the test.
class PadTestSteeringChoice : public CTouchSteeringChoice {
public:
    PadTestSteeringChoice() : CTouchSteeringChoice(CLayoutPosition{0.0f, 0.0f, 10.0f, 10.0f}) {}
    // Reading the flag does not clear it, so the release is reported on each frame until the test
    // sets it back to 0.
    bool IsReleased() override { return released != 0; }
    uint8_t released = 0;
};

// Indexes into CMobileSettings::rows. The steering index is also used to find the same row in the
// saved settings file.
constexpr int32_t kRowSteering = 3;
constexpr int32_t kRowTilt = 8;
constexpr int32_t kRowVibration = 29;

// A mission thread of that name as the script's only active thread; null leaves no thread running.
CScriptThread g_missionThread;
void SetRunningMission(const char* name)
{
    // The list is emptied before the null check, so a null name ends whatever mission an earlier
    // call started.
    CScriptEngine::activeList = nullptr;
    if (!name)
        return;
    // One static thread serves all calls, so it is reset and unlinked before it takes the new
    // name.
    g_missionThread.Reset();
    g_missionThread.next = nullptr;
    // The field is zero-filled first so that a shorter name is followed by zeros and keeps nothing
    // of the previous one. A name that fills the field is cut to its size and has no terminator.
    std::memset(g_missionThread.name, 0, sizeof(g_missionThread.name));
    std::memcpy(g_missionThread.name, name, std::min(sizeof(g_missionThread.name), std::strlen(name)));
    g_missionThread.isMission = 1;
    CScriptEngine::activeList = &g_missionThread;
}

// Holds the player, vehicle and saved settings of one test. Tests that need no player skip
// AddPlayer, and RemovePlayer then does nothing.
class ControlPadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        OsTimeInit();
        OsInputReset();
        OsInputFrameAdvance(1);
        // The settings are copied before any row is changed, because TearDown writes them back for
        // the tests that follow.
        for (int32_t i = 0; i < CMobileSettings::kRowCount; ++i)
            savedSettings[i] = CMobileSettings::rows[i].value;
        // Baseline for all tests: stick steering, tilt off so that motion adds nothing, and
        // vibration on so that rumble requests are accepted.
        CMobileSettings::rows[kRowSteering].value = 0;
        CMobileSettings::rows[kRowTilt].value = 0;
        CMobileSettings::rows[kRowVibration].value = 1;
        CActionBindings::Initialise();
        CControlPad::ResetAll();
        CInputDevices::Shutdown();
        // A start well above zero keeps a fresh time stamp apart from small marker values such as
        // the 5 used in the activity test.
        CFrameClock::gameTimeMs = 1000;
        CFrameClock::timeStep = 1.0f;
        CFrameClock::Unpause();
        MenuManager::CloseAll();
        CCutscenePlayer::cutsceneRunning = 0;
        CGameCamera::cameraMatrix.position = CVec3(0.0f, 0.0f, 0.0f);
    }
    void TearDown() override
    {
        // The player goes first, while its pools still exist.
        RemovePlayer();
        // Widgets registered by a test are locals of its body and are already destroyed here, so
        // the slots must not keep pointing at them.
        for (CTouchWidget*& w : CTouchControls::widgets)
            w = nullptr;
        CInputDevices::Shutdown();
        CControlPad::ResetAll();
        for (int32_t i = 0; i < CMobileSettings::kRowCount; ++i)
            CMobileSettings::rows[i].value = savedSettings[i];
        SetRunningMission(nullptr);
        CFrameClock::Unpause();
        OsMotionStore(0.0f, 0.0f, 0.0f);
        OsInputReset();
    }

    // A player ped (with a matrix) driving a vehicle of the model and kind.
    void AddPlayer(bool inVehicle, int32_t model = 400, uint8_t kind = 0)
    {
        // The pools are created before the first entity and its matrix, and RemovePlayer shuts
        // them down after the entities are deleted. Keep the two orders mirrored.
        CEntityPools::Create();
        CMatrixLinkPool::Init();
        ped = new CPlayerPedEntity(0);
        ped->EnsureMatrix();
        CPlayerRecord::ms_players[0].ped = ped;
        if (inVehicle) {
            vehicle = new CVehicleEntity;
            vehicle->m_modelIndex = static_cast<int16_t>(model);
            vehicle->vehicleKind = kind;
            // Driving is recorded on both sides: the vehicle's driver link here, and the ped's
            // vehicle, flag and state below.
            CVehicleEntity::Track(vehicle->driver, static_cast<CPedEntity*>(ped));
            ped->SetVehicle(vehicle);
            ped->SetPedFlag(PED_FLAG_IN_VEHICLE, 1);
            ped->pedState = 50;
        }
    }
    void RemovePlayer()
    {
        // A null ped means AddPlayer was not called, so there are no pools to destroy either.
        if (!ped)
            return;
        // The player table lets go of the ped before it is deleted, and its owned records are
        // freed while ped->playerData can still be read.
        CPlayerRecord::ms_players[0].ped = nullptr;
        CPlayerRecord::FreeOwnedRecords(ped->playerData);
        delete ped;
        // The vehicle is null for a player on foot, and deleting null does nothing.
        delete vehicle;
        ped = nullptr;
        vehicle = nullptr;
        CMatrixLinkPool::Shutdown();
        CEntityPools::Destroy();
    }
    // Undoes only the ped's side. The vehicle keeps its driver link and pedState stays 50, so
    // EnterVehicle can restore the pair by setting the flag and pointer again.
    void LeaveVehicle()
    {
        ped->SetPedFlag(PED_FLAG_IN_VEHICLE, 0);
        ped->SetVehicle(nullptr);
    }
    void EnterVehicle()
    {
        ped->SetPedFlag(PED_FLAG_IN_VEHICLE, 1);
        ped->SetVehicle(vehicle);
    }

    static CControlPad& Pad(int32_t n) { return *CControlPad::ForPlayer(n); }
    // Runs one frame for all pads. The clock moves after the update, so a stamp taken in this
    // frame equals gameTimeMs - 20 once the call returns.
    static void Frame()
    {
        CControlPad::UpdateAll();
        CFrameClock::gameTimeMs += 20;
    }

    int32_t savedSettings[CMobileSettings::kRowCount] = {};
    CPlayerPedEntity* ped = nullptr;
    CVehicleEntity* vehicle = nullptr;
};

} // namespace

TEST_F(ControlPadTest, SourcesMergeByAxisSignAndDirectionsCancel)
{
    // Axes are not added. Values of -128 and 100 have opposite signs and give 0 rather than -28,
    // while -128 and -100 give -128, the one further from zero. Buttons 4, 5 and 6 are up, down
    // and left, and they cancel against an opposing stick or button even when the two come from
    // different sources.
    struct Case {
        const char* what;
        int16_t keyboard[4];   // left x, left y, right x, right y
        int16_t controller[4];
        int32_t keyboardButton, controllerButton;   // -1 none
        int16_t expected[4];
        int32_t buttonExpected;   // a button that must read 255, -1 none
    } cases[] = {
        {"opposite signs give 0", {-128, 0, 0, 0}, {100, 0, 0, 0}, -1, -1, {0, 0, 0, 0}, -1},
        {"same sign takes the larger", {-128, 0, 0, 0}, {-100, 0, 0, 0}, -1, -1, {-128, 0, 0, 0}, -1},
        {"zero takes the other", {0, 0, 0, 0}, {57, 0, 0, 0}, -1, -1, {57, 0, 0, 0}, -1},
        {"right stick too", {0, 0, 20, -40}, {0, 0, 90, -30}, -1, -1, {0, 0, 90, -40}, -1},
        {"direction up and stick down cancel", {0, 0, 0, 0}, {0, 100, 0, 0}, 4, -1, {0, 0, 0, 0}, -1},
        {"direction left and stick right cancel", {100, 0, 0, 0}, {0, 0, 0, 0}, -1, 6, {0, 0, 0, 0}, -1},
        {"up and down buttons cancel", {0, 0, 0, 0}, {0, 0, 0, 0}, 4, 5, {0, 0, 0, 0}, -1},
        {"up with stick up holds", {0, -60, 0, 0}, {0, 0, 0, 0}, -1, 4, {0, -60, 0, 0}, 4},
        {"buttons from either source", {0, 0, 0, 0}, {0, 0, 0, 0}, 13, 19, {0, 0, 0, 0}, 13},
    };
    for (const Case& c : cases) {
        CControlPad& pad = Pad(1);
        // The empty braces zero the buttons, so a case starts with just the button it names.
        pad.keyboardSource = CPadInputState{c.keyboard[0], c.keyboard[1], c.keyboard[2], c.keyboard[3], {}};
        pad.gamepadSource = CPadInputState{c.controller[0], c.controller[1], c.controller[2], c.controller[3], {}};
        // The keyboard button is set to 1 and the controller's to 255. The last case expects 255
        // from the keyboard's 1, so the merge brings a pressed button to full value.
        if (c.keyboardButton >= 0)
            pad.keyboardSource.Button[c.keyboardButton] = 1;
        if (c.controllerButton >= 0)
            pad.gamepadSource.Button[c.controllerButton] = 255;
        pad.Update(1);
        const CPadInputState& s = pad.currentState;
        EXPECT_EQ(s.LeftStickX, c.expected[0]) << c.what;
        EXPECT_EQ(s.LeftStickY, c.expected[1]) << c.what;
        EXPECT_EQ(s.RightStickX, c.expected[2]) << c.what;
        EXPECT_EQ(s.RightStickY, c.expected[3]) << c.what;
        if (c.buttonExpected >= 0) {
            EXPECT_EQ(s.Button[c.buttonExpected], 255) << c.what;
        }
        // The word "cancel" in the case name switches this check on, so renaming a case can drop
        // it. It covers the four direction buttons, 4 to 7.
        if (std::string(c.what).find("cancel") != std::string::npos) {
            for (int32_t b = 4; b < 8; ++b)
                EXPECT_EQ(s.Button[b], 0) << c.what;
        }
        // Update uses up its sources: they read 0 afterwards, and input must be supplied again for
        // the next frame.
        EXPECT_EQ(pad.keyboardSource.LeftStickX, 0) << c.what;
        // Index 0 stands in when the case has no controller button, since -1 would read outside
        // the array.
        EXPECT_EQ(pad.gamepadSource.Button[c.controllerButton < 0 ? 0 : c.controllerButton], 0) << c.what;
    }
    // The mouse source joins the merge last; last frame's state moves to previousState.
    Pad(1).mouseSource.LeftStickX = 30;
    // The other sources were cleared by the last update, so 30 comes from the mouse alone. Button
    // 13 was pressed in the last table case and now shows up as previous state.
    Pad(1).Update(1);
    EXPECT_EQ(Pad(1).currentState.LeftStickX, 30);
    EXPECT_EQ(Pad(1).previousState.Button[13], 255);
}

TEST_F(ControlPadTest, OnlySticksAndButtonsUpTo15CountAsActivity)
{
    // Treats the state as one run of int16 values, four axes and then the buttons, and so depends
    // on that member order. Field 19 is button 15 and counts; field 20 is button 16 and does not.
    // No clearing is needed between rounds because Update empties the source.
    for (int32_t field = 0; field < 24; ++field) {
        CControlPad& pad = Pad(1);
        // 5 is a marker that differs from the clock, so an untouched stamp can be told from a new
        // one.
        pad.lastInputTime = 5;
        int16_t* values = &pad.gamepadSource.LeftStickX;
        values[field] = field < 4 ? -20 : 255;
        pad.Update(1);
        const bool counts = field < 4 + 16;
        EXPECT_EQ(pad.lastInputTime, counts ? CFrameClock::gameTimeMs : 5u) << "field " << field;
        EXPECT_EQ(CControlPad::HasAnyInput(pad.currentState), counts) << "field " << field;
    }
}

TEST_F(ControlPadTest, TiltIsScaledByTheTiltSetting)
{
    // Setting 0 turns tilt off. The same reading of 0.04 gives 0 at setting 1 but passes unchanged
    // at setting 3. Results keep their sign and stop at 1 in size, as 9.0 and -4.0 show.
    struct Case {
        int32_t setting;
        float raw;
        float expected;
    } cases[] = {
        {0, 0.9f, 0.0f},  {1, 0.04f, 0.0f}, {1, 0.33f, 0.03f}, {1, -0.33f, -0.03f}, {2, 9.0f, 1.0f},
        {2, -0.7f, -0.1f}, {2, 0.05f, 0.0f}, {3, 0.04f, 0.04f}, {3, -4.0f, -1.0f},
    };
    for (const Case& c : cases) {
        CMobileSettings::rows[kRowTilt].value = c.setting;
        // All three axes get the same reading, so one expected value serves both tiltX and tiltZ.
        OsMotionStore(c.raw, c.raw, c.raw);
        Pad(1).Update(1);
        EXPECT_NEAR(Pad(1).tiltX, c.expected, 1e-6f) << c.setting << " " << c.raw;
        EXPECT_NEAR(Pad(1).tiltZ, c.expected, 1e-6f) << c.setting << " " << c.raw;
    }
}

TEST_F(ControlPadTest, RumbleKeepsTheStrongestPendingRequest)
{
    CControlPad& pad = Pad(0);
    // The steps build on each other. The third, at 1300, would hold until 1800, but the fourth, at
    // 1400, is stronger and resets the hold to 1500, although its halved duration of 50 is shorter
    // than the pending 200 and is dropped with its strength. That is why the weak request at 1600
    // gets through, with 600 / 2 = 300.
    struct Step {
        const char* what;
        uint32_t now;
        int16_t duration;
        uint8_t strength;
        uint32_t hold;
        int16_t wantDuration;
        uint8_t wantStrength;
    } steps[] = {
        {"duration is halved", 1000, 300, 100, 500, 150, 100},
        {"weaker during the hold is ignored", 1200, 800, 50, 0, 150, 100},
        {"stronger during the hold is taken", 1300, 400, 150, 500, 200, 150},
        {"shorter is not kept but holds", 1400, 100, 200, 100, 200, 150},
        {"after the hold a weaker request is taken", 1600, 600, 10, 0, 300, 10},
        {"strength 0 stops at once", 1601, 1000, 0, 0, 0, 0},
    };
    for (const Step& s : steps) {
        CFrameClock::gameTimeMs = s.now;
        pad.StartRumble(s.duration, s.strength, s.hold);
        EXPECT_EQ(pad.rumbleDuration, s.wantDuration) << s.what;
        EXPECT_EQ(pad.rumbleStrength, s.wantStrength) << s.what;
    }
    // Strength 0 stops even inside a hold time.
    pad.StartRumble(400, 90, 10000);
    // The clock still stands at 1601, so this hold runs to 11601 and the stop that follows falls
    // inside it.
    ASSERT_EQ(pad.rumbleDuration, 200);
    pad.StartRumble(400, 0, 0);
    EXPECT_EQ(pad.rumbleDuration, 0);

    // Vibration off, or a cutscene running, ignores requests.
    CMobileSettings::rows[kRowVibration].value = 0;
    pad.StartRumble(400, 255, 0);
    // The source is 1 unit from the camera, well in range, so distance cannot be the reason the
    // request is ignored.
    pad.StartRumbleNear(400, 255, CVec3(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(pad.rumbleDuration, 0);
    // Vibration goes back on first, so that the cutscene alone can block the next requests.
    CMobileSettings::rows[kRowVibration].value = 1;
    CCutscenePlayer::cutsceneRunning = 1;
    pad.StartRumble(400, 255, 0);
    pad.StartRumbleNear(400, 255, CVec3(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(pad.rumbleDuration, 0);
    CCutscenePlayer::cutsceneRunning = 0;
}

// The limit is exclusive: with the camera at x = 100, a source at 30 is exactly 70 away and is
// ignored, while one at 31 is 69 away and is felt.
TEST_F(ControlPadTest, RumbleNearActsOnlyCloseToTheCamera)
{
    CControlPad& pad = Pad(0);
    CGameCamera::cameraMatrix.position = CVec3(100.0f, 0.0f, 0.0f);
    pad.StartRumbleNear(300, 80, CVec3(30.0f, 0.0f, 0.0f));   // exactly 70 away
    EXPECT_EQ(pad.rumbleDuration, 0);
    pad.StartRumbleNear(300, 80, CVec3(31.0f, 0.0f, 0.0f));
    EXPECT_EQ(pad.rumbleDuration, 300);   // not halved
    EXPECT_EQ(pad.rumbleStrength, 80);
    // Stronger and right at the camera, yet ignored, because 200 is shorter than the 300 still
    // pending.
    pad.StartRumbleNear(200, 255, CVec3(100.0f, 0.0f, 0.0f));
    EXPECT_EQ(pad.rumbleDuration, 300);
    EXPECT_EQ(pad.rumbleStrength, 80);
    // Strength 0 stops the rumble here too, without having to beat the pending duration.
    pad.StartRumbleNear(200, 0, CVec3(100.0f, 10.0f, 0.0f));
    EXPECT_EQ(pad.rumbleDuration, 0);
}

TEST_F(ControlPadTest, PointerIsCapturedOnlyForKeyboardPlay)
{
    testkit::FakeTouchWidget rhythm, chooser;
    CTouchControls::widgets[102] = &rhythm;
    CTouchControls::widgets[64] = &chooser;
    // Posts a touch move and then advances the input frame, which is when the posted event is
    // applied.
    auto movePointer = [](int32_t x, int32_t y) {
        const OsTouchMoveRecord move{0, 0, 0, x, y, OsTimeSeconds(), 0.0f};
        OsPostInputEvent(3, &move);
        OsInputFrameAdvance(1);
    };

    movePointer(500, 300);
    Frame();
    EXPECT_EQ(CControlPad::pointerCaptured, 0);   // touch only

    // A keyboard map in handler slot 0 is what turns touch play into keyboard play for the capture
    // rule.
    CInputDevices::handler[0] = new CKeyboardDefaultMap("ButtonsKeyboard");
    Frame();
    EXPECT_EQ(CControlPad::pointerCaptured, 1);
    EXPECT_EQ(CControlPad::mouseCurrent.deltaX, 0.0f);   // the first captured frame
    EXPECT_EQ(CControlPad::mouseCurrent.deltaY, 0.0f);
    // Held, the pointer answers the screen centre moved by the mouse's motion of the last frame: a touch's place
    // turns nothing, a still mouse neither.
    movePointer(520, 290);
    Frame();
    EXPECT_EQ(CControlPad::pointerDeltaX, 0.0f);
    EXPECT_EQ(CControlPad::mouseCurrent.deltaY, 0.0f);
    // Relative motion is reported apart from touch positions and also needs a frame advance before
    // the pad can see it.
    OsPointerMotion(20.0f, -10.0f);
    OsInputFrameAdvance(1);
    Frame();
    EXPECT_EQ(CControlPad::pointerDeltaX, 20.0f);
    EXPECT_EQ(CControlPad::mouseCurrent.deltaY, -10.0f);
    // Mouse motion counts as activity on pad 0.
    EXPECT_EQ(Pad(0).lastInputTime, CFrameClock::gameTimeMs - 20);
    // With no new motion posted, the advance drops the old one, so the pointer does not keep
    // turning.
    OsInputFrameAdvance(1);
    Frame();
    EXPECT_EQ(CControlPad::pointerDeltaX, 0.0f);

    struct Case {
        const char* what;
        // Lambdas without captures convert to this plain function pointer, which is why the
        // widgets are passed in as arguments.
        void (*set)(bool on, testkit::FakeTouchWidget& rhythm, testkit::FakeTouchWidget& chooser);
    } cases[] = {
        {"pad locked", [](bool on, testkit::FakeTouchWidget&, testkit::FakeTouchWidget&) { Pad(0).disableFlags = on ? 8 : 0; }},
        {"menu open", [](bool on, testkit::FakeTouchWidget&, testkit::FakeTouchWidget&) { MenuManager::count = on ? 1 : 0; }},
        {"rhythm widget on", [](bool on, testkit::FakeTouchWidget& r, testkit::FakeTouchWidget&) { r.isEnabled = on; }},
        {"chooser widget on", [](bool on, testkit::FakeTouchWidget&, testkit::FakeTouchWidget& c) { c.isEnabled = on; }},
    };
    // One blocker is switched on and off at a time, so the one named by the case is what releases
    // the pointer.
    for (const Case& c : cases) {
        c.set(true, rhythm, chooser);
        Frame();
        EXPECT_EQ(CControlPad::pointerCaptured, 0) << c.what;
        EXPECT_EQ(CControlPad::mouseCurrent.deltaX, 0.0f) << c.what;
        c.set(false, rhythm, chooser);
        Frame();
        EXPECT_EQ(CControlPad::pointerCaptured, 1) << c.what;
        EXPECT_EQ(CControlPad::mouseCurrent.deltaX, 0.0f) << c.what;   // captured afresh
    }
}

TEST_F(ControlPadTest, TheForwardKeyReachesPadZero)
{
    // The key record the host's key event becomes, applied at the start of the frame.
    OsKeyboardHardwareKey(29, 1, 'w');
    OsInputFrameAdvance(1);
    Frame();
    EXPECT_EQ(Pad(0).currentState.LeftStickY, -128);
    EXPECT_EQ(Pad(0).lastInputTime, CFrameClock::gameTimeMs - 20);
    // The host's keyboard feeds pad 0 and leaves pad 1 at rest.
    EXPECT_EQ(Pad(1).currentState.LeftStickY, 0);
    // No new key event is posted here: the key stays down across frames until its release arrives.
    OsInputFrameAdvance(1);   // still held
    Frame();
    EXPECT_EQ(Pad(0).currentState.LeftStickY, -128);
    EXPECT_EQ(Pad(0).previousState.LeftStickY, -128);
    OsKeyboardHardwareKey(29, 0, 'w');
    OsInputFrameAdvance(1);
    Frame();
    EXPECT_EQ(Pad(0).currentState.LeftStickY, 0);
}

TEST_F(ControlPadTest, PadOneNeverRunsThePadZeroRules)
{
    AddPlayer(true, 537);
    // Both pads get the same flags and requests, so any difference after the frame comes from the
    // pad number.
    Pad(0).reEnableRequest = Pad(1).reEnableRequest = 1;
    Pad(0).disableFlags = Pad(1).disableFlags = 0x80;
    Pad(0).scriptTimerActive = Pad(1).scriptTimerActive = 1;
    // -1 marks that no save has been requested, so the 4 read below must come from this frame.
    CGameFlow::lastAutoSaveReason = -1;
    Frame();
    EXPECT_EQ(Pad(0).disableFlags, 0);
    EXPECT_EQ(Pad(0).checkpointSaveDone, 1);
    EXPECT_EQ(Pad(1).disableFlags, 0x80);
    EXPECT_EQ(Pad(1).reEnableRequest, 1);
    EXPECT_EQ(Pad(1).checkpointSaveDone, 0);
    EXPECT_EQ(CGameFlow::lastAutoSaveReason, 4);
    // 300 updates of 20 ms make 6 s, well past the 4.2 s after which pad 0's timer ends.
    for (int32_t i = 0; i < 300; ++i)
        Pad(1).Update(1);
    EXPECT_EQ(Pad(1).scriptTimerActive, 1);
}

TEST_F(ControlPadTest, OneCheckpointSavePerBoarding)
{
    AddPlayer(true, 538);
    SetRunningMission("trainm");
    CGameFlow::lastAutoSaveReason = -1;
    Frame();
    EXPECT_EQ(CGameFlow::lastAutoSaveReason, 4) << "the boarding save";
    // Set back to -1 so that a second save in the same boarding would be noticed.
    CGameFlow::lastAutoSaveReason = -1;
    Frame();
    Frame();
    EXPECT_EQ(CGameFlow::lastAutoSaveReason, -1) << "once per boarding";
    EXPECT_EQ(Pad(0).trainControls, 0);

    // Getting out clears the latch, which lets the next boarding save again.
    LeaveVehicle();
    Frame();
    EXPECT_EQ(Pad(0).checkpointSaveDone, 0);
    // The model is changed while the player is outside, so the next frame sees a new boarding. In
    // the same mission, 570 switches the train controls on where 538 did not.
    vehicle->m_modelIndex = 570;
    EnterVehicle();
    Frame();
    Frame();
    EXPECT_EQ(CGameFlow::lastAutoSaveReason, 4);
    EXPECT_EQ(Pad(0).trainControls, 1);

    // Another model clears the save latch but not the train controls; leaving clears both.
    vehicle->m_modelIndex = 400;
    Frame();
    EXPECT_EQ(Pad(0).checkpointSaveDone, 0);
    EXPECT_EQ(Pad(0).trainControls, 1);
    LeaveVehicle();
    Frame();
    EXPECT_EQ(Pad(0).trainControls, 0);
}

TEST_F(ControlPadTest, GangWarsHoldTheWantedLevelAtZero)
{
    AddPlayer(false);
    ped->playerData->wanted->level = 3;
    CGangWarManager::fightState = 1;
    Frame();
    EXPECT_EQ(CWantedState::maximumLevel, 0);
    EXPECT_EQ(ped->playerData->wanted->level, 0);
    // Stands for a change made during the war. If the rule set the ceiling on each frame, it would
    // fall back to 0 here.
    CWantedState::maximumLevel = 2;   // the ceiling is set once per war
    Frame();
    EXPECT_EQ(CWantedState::maximumLevel, 2);
    // Ending the war sets the ceiling to 6, whatever it was during the war, and clears the latch
    // so that the next war can set it to 0 again.
    CGangWarManager::fightState = 0;
    Frame();
    EXPECT_EQ(CWantedState::maximumLevel, 6);
    EXPECT_EQ(CControlPad::gangWarWantedCapSet, 0);
}

TEST_F(ControlPadTest, ScriptTimerEndsAfterFourPointTwoSeconds)
{
    Pad(0).scriptTimerActive = 1;
    // The two checks lie on either side of the limit: 205 frames are 4.1 s, and 215 are 4.3 s. The
    // margin of 0.1 s keeps float rounding out of the result.
    for (int32_t i = 0; i < 205; ++i)   // 4.1 s of 20 ms frames
        Frame();
    EXPECT_EQ(Pad(0).scriptTimerActive, 1);
    for (int32_t i = 0; i < 10; ++i)
        Frame();
    EXPECT_EQ(Pad(0).scriptTimerActive, 0);
    // The shared timer returns to 0, so the next run starts with its full time.
    EXPECT_EQ(CControlPad::scriptTimer, 0.0f);
}

TEST_F(ControlPadTest, BikeLeanTimers)
{
    // These rules need a non-zero steering setting as well as the bike, so the row is changed from
    // the fixture's 0.
    AddPlayer(true, 522, 9);
    CMobileSettings::rows[kRowSteering].value = 1;
    testkit::FakeTouchWidget drive, brake;
    CTouchControls::widgets[158] = &drive;
    CTouchControls::widgets[3] = &brake;

    // A double tap on the drive widget arms the wheelie; held while tipped back it leans for 1.5 s.
    drive.doubleTapped = 1;
    Frame();
    // The fake keeps its flag, so it is cleared by hand; otherwise each frame would look like
    // another double tap.
    drive.doubleTapped = 0;
    EXPECT_EQ(Pad(0).wheelieActive, 1);
    drive.held = 1;
    ped->m_matrix->forward.z = 0.1f;
    int32_t frames = 0;
    // The cap of 200 frames ends the loop even if the wheelie never does.
    while (Pad(0).wheelieActive && frames < 200) {
        Frame();
        ++frames;
        // The frame that ends the wheelie also drops out of the loop, so the lean is checked only
        // while it is still active.
        if (Pad(0).wheelieActive) {
            EXPECT_EQ(Pad(0).leanInput, 255.0f);
        }
    }
    EXPECT_EQ(frames, 76);   // the hold timer passes 1.5 s on its 76th 20 ms step
    // The lean goes through leanInput and leaves the stick alone.
    EXPECT_EQ(Pad(0).currentState.LeftStickY, 0);

    // Not held: the wheelie ends once 0.2 s have passed since it was armed.
    drive.held = 0;
    drive.doubleTapped = 1;
    Frame();
    drive.doubleTapped = 0;
    frames = 0;
    while (Pad(0).wheelieActive && frames < 100) {
        Frame();
        ++frames;
    }
    // Ten frames of 20 ms make the 0.2 s. The bike is still tipped back, so it is the released
    // widget that cuts the wheelie short of 1.5 s.
    EXPECT_EQ(frames, 10);

    // The stoppie leans forward while the brake widget is held and the bike is not tipped over.
    brake.doubleTapped = 1;
    brake.held = 1;
    ped->m_matrix->forward.z = 0.0f;
    Frame();
    EXPECT_EQ(Pad(0).stoppieActive, 1);
    // The sign is opposite to the wheelie's 255.
    EXPECT_EQ(Pad(0).leanInput, -255.0f);
    brake.doubleTapped = 0;
    // The brake is still held, so the tilt of -0.6 alone stops the lean.
    ped->m_matrix->forward.z = -0.6f;
    Frame();
    EXPECT_EQ(Pad(0).leanInput, 0.0f);

    // With the stick steering mode the rules do not run.
    CMobileSettings::rows[kRowSteering].value = 0;
    // The bike is level again with the brake held, so only the steering mode can account for the
    // lean of 0.
    ped->m_matrix->forward.z = 0.0f;
    Frame();
    EXPECT_EQ(Pad(0).leanInput, 0.0f);
}

TEST_F(ControlPadTest, SteeringChooserNeverLeavesTheClockPaused)
{
    AddPlayer(true, 400, 0);
    PadTestSteeringChoice chooser;
    CTouchControls::widgets[64] = &chooser;
    testkit::TempFolders folders;
    // Picking a method writes the settings file, so the user folder is pointed at a temporary one
    // before the first frame.
    folders.Install();
    CScreenMessages::Init();
    // Distinct texts for the help keys: the remembered briefs keep one entry per text.
    static const uint16_t kTexts[4][2] = {{'k', 0}, {'4', 0}, {'2', 0}, {'t', 0}};
    CTextKeyRow rows[4];
    const char* keys[4] = {"HLPMAPK", "HELP_44", "HELP22", "HLPMAPT"};
    for (int32_t i = 0; i < 4; ++i)
        rows[i] = {kTexts[i], NameKeyUpperCase(keys[i])};
    // The table receives its rows in ascending hash order, which need not be the order the keys
    // are listed in.
    std::sort(rows, rows + 4, [](const CTextKeyRow& a, const CTextKeyRow& b) { return a.hash < b.hash; });
    CTextTable::mainRows = rows;
    CTextTable::mainRowCount = 4;

    // Offered while driving by touch: the clock stops until a method is picked.
    Pad(0).steeringHelpPending = 1;
    Frame();
    EXPECT_TRUE(CFrameClock::IsPaused());
    chooser.released = 1;   // released without a choice
    Frame();
    EXPECT_TRUE(CFrameClock::IsPaused());

    // The player switches to the keyboard before choosing: the release still ends the pause.
    CInputDevices::handler[0] = new CKeyboardDefaultMap("ButtonsKeyboard");
    // The selection becomes the value of the steering row.
    chooser.selection = 2;
    Frame();
    EXPECT_FALSE(CFrameClock::IsPaused());
    EXPECT_EQ(CMobileSettings::rows[kRowSteering].value, 2);
    // The choice is saved: the settings file holds the steering row (the fourth) as 2.
    const std::vector<uint8_t> settings = testkit::ReadFile(folders.UserFolder() + "/vrx_qz.set");
    ASSERT_EQ(settings.size(), 167u);
    // Rows lie 4 bytes apart from offset 19, so row 3 starts at 19 + 12 = 31. Its first byte is
    // the low one and holds the whole of a small value.
    EXPECT_EQ(settings[19 + 4 * kRowSteering], 2);
    EXPECT_EQ(Pad(0).steeringHelpPending, 0);
    EXPECT_EQ(CControlPad::chooserShown, 0);
    // Most recent first.
    EXPECT_STREQ(CScreenMessages::rememberedBriefs[0].key, "HELP22");
    EXPECT_STREQ(CScreenMessages::rememberedBriefs[1].key, "HELP_44");
    EXPECT_STREQ(CScreenMessages::rememberedBriefs[2].key, "HLPMAPK");
    // The empty fourth entry shows that the touch text HLPMAPT was not used for a keyboard player.
    EXPECT_EQ(CScreenMessages::rememberedBriefs[3].text, nullptr);

    // With the keyboard in use the chooser is not offered at all.
    Pad(0).steeringHelpPending = 1;
    // Must be cleared, or the chooser would be offered and answered within one frame once touch
    // play returns.
    chooser.released = 0;
    Frame();
    EXPECT_FALSE(CFrameClock::IsPaused());
    // Back to touch play. The request set above is still pending, so the missing widget is what
    // prevents the offer in the next step.
    CInputDevices::Shutdown();

    // A layout without the chooser widget never pauses; a widget that goes away ends the pause.
    CTouchControls::widgets[64] = nullptr;
    Frame();
    EXPECT_FALSE(CFrameClock::IsPaused());
    CTouchControls::widgets[64] = &chooser;
    Frame();
    EXPECT_TRUE(CFrameClock::IsPaused());
    CTouchControls::widgets[64] = nullptr;
    Frame();
    EXPECT_FALSE(CFrameClock::IsPaused());
    // Losing the widget ends the pause but does not use up the request, so the chooser can be
    // offered again.
    EXPECT_EQ(Pad(0).steeringHelpPending, 1);

    // Touch play picks the touch help text.
    CTouchControls::widgets[64] = &chooser;
    chooser.released = 1;
    chooser.selection = 1;
    // Release and selection are already set, so this one frame both offers the chooser and accepts
    // the answer.
    Frame();
    EXPECT_FALSE(CFrameClock::IsPaused());
    // The two shared texts are remembered already; only the touch one is new.
    EXPECT_STREQ(CScreenMessages::rememberedBriefs[0].key, "HLPMAPT");
    EXPECT_STREQ(CScreenMessages::rememberedBriefs[1].key, "HELP22");
    // The table points at the local rows array and must let go of it before this function returns.
    CTextTable::mainRows = nullptr;
    CTextTable::mainRowCount = 0;
    CScreenMessages::Init();
}

TEST_F(ControlPadTest, NamedMissionRules)
{
    AddPlayer(true, 400, 0);
    // The mountain bikes placed so far, and the last one.
    auto bikes = [](CVehicleEntity** last) {
        int32_t n = 0;
        // Walks the pool slots and skips the empty ones. When no bike is found, the caller's
        // pointer is left as it was.
        for (int32_t i = 0; i < CEntityPools::ms_vehiclePool->m_count; ++i) {
            auto* v = static_cast<CVehicleEntity*>(CEntityPools::VehicleAt(i));
            if (v && v->m_modelIndex == 510) {
                ++n;
                *last = v;
            }
        }
        return n;
    };
    CVehicleEntity* bike = nullptr;

    // The mountain bike comes back once after its mission, but not while a save game loads.
    SetRunningMission("mtbiker");
    // One frame with the mission active sets the running flag, which is how its end is noticed
    // later.
    Frame();
    EXPECT_EQ(CControlPad::mtbikerRunning, 1);
    SetRunningMission(nullptr);
    CSaveGame::loadState = 1;
    // The end is not lost while loading: the bike is held back and placed once loadState is 0
    // again.
    Frame();
    EXPECT_EQ(bikes(&bike), 0);
    CSaveGame::loadState = 0;
    Frame();
    // A second frame shows that the bike is placed once, not once per frame.
    Frame();
    ASSERT_EQ(bikes(&bike), 1);
    EXPECT_FLOAT_EQ(bike->GetPosition().x, -2309.23f);
    EXPECT_EQ(bike->creationSource, 2);
    EXPECT_EQ(CControlPad::mtbikerRunning, 0);

    // The parachute mission locks the exit while the vehicle's status is 4.
    SetRunningMission("plchute");
    const uint8_t savedStatus = vehicle->GetStatus();
    vehicle->SetStatus(VEHICLE_STATUS_ABANDONED);
    Frame();
    EXPECT_EQ(Pad(0).plchuteExitLock, 1);
    vehicle->SetStatus(VEHICLE_STATUS_PHYSICS);
    Frame();
    EXPECT_EQ(Pad(0).plchuteExitLock, 0);
    vehicle->SetStatus(savedStatus);

    SetRunningMission("zero1");
    // View mode 7 is replaced by 45 in this mission, while mode 0, tried next, is left alone.
    CGameCamera::weaponViewMode = 7;
    Frame();
    EXPECT_EQ(CGameCamera::weaponViewMode, 45);
    CGameCamera::weaponViewMode = 0;
    Frame();
    EXPECT_EQ(CGameCamera::weaponViewMode, 0);

    // In "barb" the on-foot zoom is held at 2.
    SetRunningMission("barb");
    CGameCamera::pedZoomLevel = 3;
    Frame();
    EXPECT_EQ(CGameCamera::pedZoomLevel, 2);
    // The fixture does not restore the camera's view mode, so it is left at 0 here.
    CGameCamera::weaponViewMode = 0;
}
