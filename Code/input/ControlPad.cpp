/*
 * Turns each frame's touch, pointer, keyboard and game-controller input into one merged state per
 * pad, then runs the game rules that hang on pad 0. UpdateAll sets the order: pointer movement,
 * mouse state, controllers and key bindings come first, and each pad's Update comes last, merging
 * the source snapshots and emptying them. Pad0Rules works on the state just merged and may change
 * it, so it must follow the merge. Both pads live in one file-level array, while the mouse states,
 * bike timers and several mission latches are statics shared by them. Vibration requests are only
 * recorded on the pad here.
 */
#include "Code/input/ControlPad.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "Code/Core/FrameClock.h"
#include "Code/Core/GameController.h"
#include "Code/Core/GameFlow.h"
#include "Code/Core/MobileSettings.h"
#include "Code/Core/PlayerRecord.h"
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
#include "Code/input/InputDevices.h"
#include "Code/paths/TrafficControl.h"
#include "Code/peds/PlayerPedEntity.h"
#include "Code/scene/CutscenePlayer.h"
#include "Code/script/ScriptEngine.h"
#include "Code/streaming/ResourceStreamer.h"
#include "Code/vehicles/VehicleEntity.h"
#include "OS/OsDevice.h"
#include "OS/OsInput.h"

namespace {

// Static storage starts zeroed, so both pads have playerIndex 0 until ResetAll gives the second
// one its 1.
CControlPad g_pads[2];

// Option rows by value.
constexpr int32_t kRowSteering = 3;    // "FEC_STE"
constexpr int32_t kRowTilt = 8;        // "MOB_ACC"
constexpr int32_t kRowVibration = 29;  // "MOB_VIB"

// Touch widgets the pad asks about.
constexpr int32_t kWidgetAccelerate = 2;
constexpr int32_t kWidgetBrake = 3;
constexpr int32_t kWidgetSteeringChooser = 64;
constexpr int32_t kWidgetRhythm = 102;
constexpr int32_t kWidgetDrive = 158;

constexpr int32_t kVehicleKindMotorbike = 9;
constexpr int32_t kVehicleKindBicycle = 10;
// Equals 1/180: one km/h is 1/3.6 m/s, spread over 50 time steps a second. Dividing an engine
// speed by it gives km/h, so 0.1 becomes 18.
constexpr float kSpeedUnitsPerKmh = 0.00555556f;
constexpr int32_t kBoardingAutoSave = 4;   // boarding a train or tram
constexpr int32_t kTrainModel = 570;
constexpr int32_t kMountainBikeModel = 510;
constexpr float kRumbleNearRange = 70.0f;

bool ButtonState(int32_t slot, int32_t word)
{
    const int32_t s = OsTouchGetState(slot, word);
    return s == 2 || s == 3;
}

// A layout without the widget counts as disabled, so callers need no null test.
bool WidgetEnabled(int32_t id)
{
    const CTouchWidget* w = CTouchControls::GetWidget(id);
    return w && w->IsEnabled();
}

bool MissionIs(const char* name)
{
    return std::strcmp(CScriptEngine::GetRunningScriptName(), name) == 0;
}

// The frame time in seconds, truncated to whole milliseconds.
float FrameSecondsTruncated() { return std::floor(CFrameClock::timeStep / 50.0f * 1000.0f) / 1000.0f; }

// Zero means no input, so the other side wins. Opposite directions cancel: 40 with -100 gives 0.
// In the same direction the larger deflection is kept rather than a sum, so -60 with -128 gives
// -128 and the range can't be exceeded.
int16_t MergeAxis(int16_t a, int16_t b)
{
    if (a == 0)
        return b;
    if (b == 0)
        return a;
    if ((a < 0) != (b < 0))
        return 0;
    return std::abs(a) >= std::abs(b) ? a : b;
}

// The pointer is captured for keyboard-and-mouse play over the running game only.
void UpdatePointer()
{
    // Any single disable bit frees the pointer, as do the menu and the two widgets, which are
    // operated with it.
    const bool capture = CInputDevices::GetActiveDeviceKind() == 2 && g_pads[0].disableFlags == 0 &&
                         !MenuManager::IsOpen() && !WidgetEnabled(kWidgetRhythm) &&
                         !WidgetEnabled(kWidgetSteeringChooser);
    if (!capture) {
        OsSetInputCapture(0);
        // Zeroing the delta stops the last movement from repeating for as long as the pointer is
        // free.
        CControlPad::pointerDeltaX = CControlPad::pointerDeltaY = 0.0f;
        CControlPad::pointerCaptured = 0;
        return;
    }
    OsSetInputCapture(1);
    CControlPad::screenCentreX = static_cast<float>(OsScreenWidth() / 2);
    CControlPad::screenCentreY = static_cast<float>(OsScreenHeight() / 2);
    int32_t x = 0, y = 0;
    OsTouchGetPosition(0, &x, &y, nullptr);
    // The delta is the pointer's offset from the screen centre: with a width of 1280 and x at 650
    // it is 10. On the first captured frame the pointer may still lie anywhere, so that offset is
    // dropped; otherwise the view would jump.
    if (CControlPad::pointerCaptured) {
        CControlPad::pointerDeltaX = static_cast<float>(x) - CControlPad::screenCentreX;
        CControlPad::pointerDeltaY = static_cast<float>(y) - CControlPad::screenCentreY;
    } else {
        CControlPad::pointerDeltaX = CControlPad::pointerDeltaY = 0.0f;
    }
    CControlPad::pointerCaptured = 1;
}

// Must run after UpdatePointer, whose deltas it copies. The state is built in the scratch copy and
// then shifted in, so current against previous shows which buttons changed this frame.
void UpdateMouseState()
{
    CMouseState& m = CControlPad::mouseScratch;
    m = CMouseState{};
    // A second touch slot also counts as the left button; the right and middle buttons are read
    // from slot 0 only.
    m.left = ButtonState(0, 0) || ButtonState(1, 0);
    m.right = ButtonState(0, 1);
    m.middle = ButtonState(0, 2);
    m.deltaX = CControlPad::pointerDeltaX;
    m.deltaY = CControlPad::pointerDeltaY;
    CControlPad::mousePrevious = CControlPad::mouseCurrent;
    CControlPad::mouseCurrent = m;
    if (m.left || m.right || m.middle || m.wheelForward || m.wheelBackward || m.button6 || m.button7 ||
        m.deltaX != 0.0f || m.deltaY != 0.0f)
        g_pads[0].lastInputTime = CFrameClock::gameTimeMs;
}

// The sine of the entity's pitch: 0.5 is 30 degrees nose up, negative is nose down. A missing
// entity or matrix gives 0, which the bike rules take as level.
float ForwardZ(const CPhysicalEntity* e) { return e && e->m_matrix ? e->m_matrix->forward.z : 0.0f; }

bool VibrationAllowed()
{
    return CMobileSettings::GetValue(kRowVibration) != 0 && !CCutscenePlayer::cutsceneRunning;
}

} // namespace

uint8_t CControlPad::pointerCaptured = 0;
float CControlPad::screenCentreX = 0.0f;
float CControlPad::screenCentreY = 0.0f;
float CControlPad::pointerDeltaX = 0.0f;
float CControlPad::pointerDeltaY = 0.0f;
CMouseState CControlPad::mouseScratch = {};
CMouseState CControlPad::mouseCurrent = {};
CMouseState CControlPad::mousePrevious = {};
float CControlPad::wheelieTimer = 0.0f;
float CControlPad::wheelieHoldTimer = 0.0f;
float CControlPad::stoppieTimer = 0.0f;
float CControlPad::scriptTimer = 0.0f;
uint8_t CControlPad::gangWarWantedCapSet = 0;
uint8_t CControlPad::mtbikerRunning = 0;
uint8_t CControlPad::chooserShown = 0;
uint8_t CControlPad::redrawOnly = 0;
CPlayerInfoWidget* CControlPad::hudWidget = nullptr;

// Null for a player index with no pad (script data can name any number).
CControlPad* CControlPad::ForPlayer(int32_t player)
{
    return player >= 0 && player < 2 ? &g_pads[player] : nullptr;
}

void CControlPad::UpdateAll()
{
    // Saved before the flag is rebuilt, so a new touch shows as 1 against a previous 0.
    screenTouchedPrevious = screenTouched;
    screenTouched = 0;
    for (int32_t slot = 0, n = OsTouchSlotCount(); slot < n; ++slot)
        if (ButtonState(slot, 0))
            screenTouched = 1;
    UpdatePointer();
    UpdateMouseState();
    ReadGameController(0);
    ReadGameController(1);
    CActionBindings::ClearAxisLatches();
    CActionBindings::UpdateKeyboard();
    CActionBindings::UpdateMouse();
    // The pads come last because Update consumes the sources filled above; a source written after
    // this point would only count in the next frame.
    g_pads[0].Update(0);
    g_pads[1].Update(1);
}

void CControlPad::UpdatePads() { UpdateAll(); }

void CControlPad::ResetAll()
{
    // Value initialisation zeroes every member without a default of its own, including locks and
    // latches that ResetState can leave standing.
    g_pads[0] = CControlPad{};
    g_pads[1] = CControlPad{};
    g_pads[1].playerIndex = 1;
    mouseScratch = mouseCurrent = mousePrevious = CMouseState{};
    pointerCaptured = 0;
    screenCentreX = screenCentreY = pointerDeltaX = pointerDeltaY = 0.0f;
    wheelieTimer = wheelieHoldTimer = stoppieTimer = scriptTimer = 0.0f;
    gangWarWantedCapSet = mtbikerRunning = chooserShown = 0;
    redrawOnly = 0;
    hudWidget = nullptr;
}

// Two groups survive on request: the disable flags with script locks 1 to 7, and the mission and
// vehicle latches. Script lock 0 is cleared in either case. The button clearing acts on the shared
// mouse states, so it affects both pads.
void CControlPad::ResetState(bool clearDisable, bool keepLatches)
{
    // With both snapshots empty, a button still held during the reset looks newly pressed at the
    // next Update.
    currentState = previousState = CPadInputState{};
    keyboardSource = gamepadSource = mouseSource = CPadInputState{};
    ClearMouseButtons();
    rumbleDuration = 0;
    rumbleStrength = 0;
    scriptValue = 0;
    inputBlockFrames = 0;
    rhythmMode = 0;
    wheelieActive = 0;
    stoppieActive = 0;
    handbrakeLatch = 0;
    scriptTimerActive = 0;
    leanInput = 0.0f;
    scriptLocks[0] = 0;
    steeringHelpPending = 0;
    tiltX = tiltY = tiltZ = 0.0f;
    lastInputTime = 0;
    rumbleUntil = 0;
    rumbleLastStrength = 0;
    if (clearDisable) {
        disableFlags = 0;
        std::memset(&scriptLocks[1], 0, sizeof scriptLocks - 1);
    }
    // Clearing checkpointSaveDone while the player sits in one of the long-ride models makes
    // Pad0Rules save again on its next run.
    if (!keepLatches) {
        plchuteExitLock = 0;
        reEnableRequest = 0;
        jetpackActive = 0;
        planeLatch = 0;
        trainControls = 0;
        checkpointSaveDone = 0;
    }
}

// Joins two snapshots without favouring either. Button values are normalised to 0 or 255, whatever
// nonzero value came in.
CPadInputState CControlPad::Merge(const CPadInputState& a, const CPadInputState& b)
{
    CPadInputState m;
    m.LeftStickX = MergeAxis(a.LeftStickX, b.LeftStickX);
    m.LeftStickY = MergeAxis(a.LeftStickY, b.LeftStickY);
    m.RightStickX = MergeAxis(a.RightStickX, b.RightStickX);
    m.RightStickY = MergeAxis(a.RightStickY, b.RightStickY);
    for (int32_t i = 0; i < 20; ++i)
        m.Button[i] = (a.Button[i] || b.Button[i]) ? 255 : 0;
    // Buttons 4 and 5 and the left stick's Y axis are one control, as are 6, 7 and the X axis
    // below. Button 4 from a key with a stick Y of 50 from a controller means both ways at once,
    // so all three are cleared.
    if ((m.Button[4] || m.LeftStickY < 0) && (m.Button[5] || m.LeftStickY > 0))
        m.Button[4] = m.Button[5] = m.LeftStickY = 0;
    if ((m.Button[6] || m.LeftStickX < 0) && (m.Button[7] || m.LeftStickX > 0))
        m.Button[6] = m.Button[7] = m.LeftStickX = 0;
    return m;
}

bool CControlPad::HasAnyInput(const CPadInputState& state)
{
    if (state.LeftStickX || state.LeftStickY || state.RightStickX || state.RightStickY)
        return true;
    // Buttons 16 to 19 are left out, so input on those alone doesn't renew lastInputTime.
    for (int32_t i = 0; i < 16; ++i)
        if (state.Button[i])
            return true;
    return false;
}

// Clears current and previous together, so the clearing itself doesn't look like a release. Wheel
// count and motion deltas are kept.
void CControlPad::ClearMouseButtons()
{
    for (CMouseState* m : {&mouseScratch, &mouseCurrent, &mousePrevious}) {
        m->left = m->right = m->middle = 0;
        m->wheelForward = m->wheelBackward = m->button6 = m->button7 = 0;
    }
}

void CControlPad::Update(int32_t index)
{
    previousState = currentState;
    // Keyboard and controller are merged first and the mouse joins the result. If the first two
    // cancel each other on an axis, mouse input for that axis still gets through.
    currentState = Merge(keyboardSource, gamepadSource);
    currentState = Merge(mouseSource, currentState);
    // Sources hold one frame only: an input that isn't written again reads as released in the next
    // frame.
    keyboardSource = gamepadSource = mouseSource = CPadInputState{};
    if (HasAnyInput(currentState))
        lastInputTime = CFrameClock::gameTimeMs;

    OsMotionGet(&tiltX, &tiltY, &tiltZ);
    float divisor = 0.0f;
    // Setting 0 turns tilt off; 1 and 2 scale it, 2 being the more sensitive. A reading of 5.5
    // becomes 0.5 at setting 1 and about 0.79 at setting 2. With other settings the raw reading is
    // only clamped.
    switch (CMobileSettings::GetValue(kRowTilt)) {
    case 0: tiltX = tiltY = tiltZ = 0.0f; break;
    case 1: divisor = 11.0f; break;
    case 2: divisor = 7.0f; break;
    default: break;
    }
    for (float* v : {&tiltX, &tiltY, &tiltZ}) {
        // The dead zone tests the raw reading, before the division, so it is the same at both
        // sensitivities.
        if (divisor != 0.0f)
            *v = std::fabs(*v) > 0.05f ? *v / divisor : 0.0f;
        *v = std::clamp(*v, -1.0f, 1.0f);
    }

    if (index == 0)
        Pad0Rules();

    if (const CTouchWidget* rhythm = CTouchControls::GetWidget(kWidgetRhythm))
        rhythmMode = rhythm->IsEnabled() ? 1 : 0;
    // The counter is unsigned; without the test, 0 would wrap to 255 and block input for that many
    // frames.
    if (inputBlockFrames > 0)
        --inputBlockFrames;
}

// Runs once a frame, for pad 0 only. Ped and vehicle can each be null, so the rules test for them
// separately.
void CControlPad::Pad0Rules()
{
    CPedEntity* ped = CPlayerRecord::GetPed(-1);
    CVehicleEntity* vehicle = CPlayerRecord::GetVehicle(-1, false);

    // Bike lean: a double tap on the accelerate or brake widget arms a wheelie or stoppie input.
    if (vehicle && (vehicle->vehicleKind == kVehicleKindMotorbike || vehicle->vehicleKind == kVehicleKindBicycle) &&
        CMobileSettings::GetValue(kRowSteering) != 0) {
        const CVec3 forward = vehicle->m_matrix ? vehicle->m_matrix->forward : CVec3(0.0f, 1.0f, 0.0f);
        // Speed along the bike's own forward axis in km/h, so rolling backwards is negative and
        // can't pass the wheelie threshold. Anything under 0.42 counts as standing.
        float speed = CVec3::Dot(vehicle->GetSpeedAtPoint(CVec3(0.0f, 0.0f, 0.0f)), forward) / kSpeedUnitsPerKmh;
        if (std::fabs(speed) < 0.42f)
            speed = 0.0f;
        leanInput = 0.0f;
        const float frame = FrameSecondsTruncated();

        // The 15 km/h minimum belongs to the accelerate widget alone; a double tap on the drive
        // widget arms the wheelie at any speed.
        if ((speed > 15.0f && CTouchControls::IsWidgetDoubleTapped(kWidgetAccelerate, 0, 1)) ||
            CTouchControls::IsWidgetDoubleTapped(kWidgetDrive, 0, 1)) {
            wheelieActive = 1;
            wheelieTimer = 0.0f;
        }
        if (wheelieActive) {
            wheelieTimer += frame;
            if (CTouchControls::IsWidgetTouched(kWidgetAccelerate, nullptr, 1) ||
                CTouchControls::IsWidgetTouched(kWidgetDrive, nullptr, 1)) {
                const float z = ForwardZ(ped);
                // The lean is requested until the nose reaches 30 degrees, then withheld so that
                // the bike isn't pushed further over.
                if (z < 0.5f)
                    leanInput = 255.0f;
                // Counts the time the pedal is held while the nose stays below about 11.5 degrees.
                // After more than 1.5 seconds the wheelie is given up; reaching 0.2 restarts the
                // count.
                if (z < 0.2f) {
                    wheelieHoldTimer += frame;
                    if (wheelieHoldTimer > 1.5f) {
                        wheelieActive = 0;
                        currentState.LeftStickY = 0;
                    }
                } else {
                    wheelieHoldTimer = 0.0f;
                }
            } else if (wheelieTimer > 0.2f) {
                wheelieActive = 0;
                wheelieHoldTimer = 0.0f;
            }
        }

        if (CTouchControls::IsWidgetDoubleTapped(kWidgetBrake, 0, 1)) {
            stoppieActive = 1;
            stoppieTimer = 0.0f;
        }
        if (stoppieActive) {
            stoppieTimer += frame;
            const bool held = CTouchControls::IsWidgetTouched(kWidgetBrake, nullptr, 1);
            // Mirrors the wheelie with the nose down to 30 degrees. Being written later, it wins
            // when both are active.
            if (held && ForwardZ(ped) > -0.5f)
                leanInput = -255.0f;
            if (!held && stoppieTimer > 0.2f)
                stoppieActive = 0;
        }
    }

    jetpackActive = ped && ped->mind && ped->mind->JetpackTask() ? 1 : 0;

    // One checkpoint save per boarding of the models that start long rides.
    if (vehicle) {
        const int32_t model = vehicle->m_modelIndex;
        if (model == 537 || model == 538 || model == kTrainModel) {
            // The latch holds while the player stays in any of the three models, and is rearmed on
            // foot or in another vehicle. Without it, every frame of the ride would save.
            if (!checkpointSaveDone) {
                checkpointSaveDone = 1;
                CGameFlow::AutoSave(kBoardingAutoSave, nullptr);
            }
            if (model == kTrainModel)
                trainControls = 1;
        } else {
            checkpointSaveDone = 0;
        }
    } else {
        trainControls = 0;
        checkpointSaveDone = 0;
    }

    if (MissionIs("bcour"))
        GetVehicleFire(0, 0);   // keeps the vehicle-shoot widgets alive
    if (MissionIs("zero1") && disableFlags == 0 && CGameCamera::weaponViewMode != 0 &&
        CGameCamera::weaponViewMode != 45)
        CGameCamera::SetWeaponViewMode(45, 0.0f, 0.0f);

    // The steering-method chooser pauses the game until a method is picked on its widget. Once it has paused the
    // clock the release is served whatever device is in use by then, and a layout without the widget never pauses.
    const bool offer = vehicle && vehicle->IsDrivenBy(ped) && !CGameCamera::cinemaBorders && steeringHelpPending &&
                       CInputDevices::GetActiveDeviceKind() != 2 &&
                       CTouchControls::GetWidget(kWidgetSteeringChooser) != nullptr;
    if (chooserShown && !CTouchControls::GetWidget(kWidgetSteeringChooser)) {
        chooserShown = 0;
        CFrameClock::Unpause();
    } else if (offer || chooserShown) {
        chooserShown = 1;
        CFrameClock::Pause();
        const auto* chooser =
            dynamic_cast<const CTouchSteeringChoice*>(CTouchControls::GetWidget(kWidgetSteeringChooser));
        // A release with selection -1 means no method was picked, so the game stays paused and the
        // chooser stays up.
        if (CTouchControls::IsWidgetReleased(kWidgetSteeringChooser, nullptr, 1) && chooser &&
            chooser->selection != -1) {
            // The choice goes into the live settings row and is saved at once; the bike lean rule
            // reads the same row from the next frame on.
            CMobileSettings::rows[kRowSteering].value = chooser->selection;
            CFrontEndOptions::SaveSettings();
            CFrameClock::Unpause();
            const int32_t kind = CInputDevices::GetActiveDeviceKind();
            const char* deviceKey = kind == 0 ? "HLPMAPT" : kind == 2 ? "HLPMAPK" : "HLPMAPH";
            for (const char* key : {deviceKey, "HELP_44", "HELP22"}) {
                const uint16_t* text = CTextTable::Lookup(key);
                CHudDisplay::ShowHelp(key, text);
                CScreenMessages::RememberBrief(key, text, -1, -1, -1, -1, -1, -1, nullptr);
            }
            steeringHelpPending = 0;
            chooserShown = 0;
        }
    }

    plchuteExitLock = MissionIs("plchute") && vehicle && vehicle->GetStatus() == VEHICLE_STATUS_ABANDONED ? 1 : 0;

    // No police during gang wars.
    if (ped) {
        const bool war = CGangWarManager::IsActive();
        // The flag limits the calls to the start and end of a war. Calling them every frame would
        // overwrite any other maximum and hold the wanted level at zero outside wars too.
        if (war && !gangWarWantedCapSet) {
            CWantedState::SetMaximumLevel(0);
            static_cast<CPlayerPedEntity*>(ped)->ForceWantedLevel(0);
            gangWarWantedCapSet = 1;
        } else if (!war && gangWarWantedCapSet) {
            CWantedState::SetMaximumLevel(6);
            static_cast<CPlayerPedEntity*>(ped)->ForceWantedLevel(0);
            gangWarWantedCapSet = 0;
        }
        // Served only once a ped exists, and stays pending until then. It drops every disable bit,
        // whichever owner set it.
        if (reEnableRequest) {
            disableFlags = 0;
            reEnableRequest = 0;
        }
    }

    if (scriptTimerActive) {
        // The time step counts fiftieths of a second, so a step of 1.0 adds 0.02 and the timer
        // runs out after about 210 frames.
        scriptTimer += CFrameClock::timeStep / 50.0f;
        if (scriptTimer > 4.2f) {
            scriptTimer = 0.0f;
            scriptTimerActive = 0;
        }
    }

    // The mountain bike comes back at the top of the mountain after its race.
    if (MissionIs("mtbiker")) {
        mtbikerRunning = 1;
    } else if (mtbikerRunning && CSaveGame::loadState == 0) {
        // The model is requested and loaded first, as a vehicle can't be built from a model that
        // isn't in memory.
        CResourceStreamer::RequestResource(kMountainBikeModel, 8);
        CResourceStreamer::LoadRequestedNow(false);
        if (CVehicleEntity* bike = CTrafficControl::CreateVehicleAt(kMountainBikeModel, 0, -2309.23f, -1651.22f, 483.09f)) {
            // The heading is in radians, about -152 degrees. A vehicle without a matrix keeps its
            // heading in the placement instead.
            if (bike->m_matrix)
                bike->m_matrix->SetHeadingRotation(-2.6528976f);
            else
                bike->m_placement.heading = -2.6528976f;
        }
        mtbikerRunning = 0;
    }

    if (MissionIs("barb") && CGameCamera::pedZoomLevel != 2)
        CGameCamera::pedZoomLevel = 2;
}

void CControlPad::StartRumble(int16_t duration, uint8_t strength, uint32_t holdMs)
{
    if (!VibrationAllowed())
        return;
    if (strength == 0) {
        rumbleDuration = 0;
        rumbleStrength = 0;
        return;
    }
    const uint32_t now = CFrameClock::gameTimeMs;
    // During the hold time only a stronger request gets in. After strength 200 with a hold of 500
    // ms at time 1000, strength 150 at 1200 is dropped, while 220 is accepted.
    if (now < rumbleUntil && rumbleLastStrength >= strength)
        return;
    // Only half the requested duration is stored, so a duration of 1 becomes 0 and starts nothing.
    // A shorter half leaves the pending pair as it is, though the hold is still renewed.
    const int16_t half = static_cast<int16_t>(duration / 2);
    if (half > rumbleDuration) {
        rumbleDuration = half;
        rumbleStrength = strength;
    }
    rumbleUntil = now + holdMs;
    rumbleLastStrength = strength;
}

void CControlPad::StartRumbleNear(int16_t duration, uint8_t strength, const CVec3& point)
{
    if (!VibrationAllowed())
        return;
    const CVec3 d = point - CGameCamera::GetPosition();
    // Distance is measured from the camera, not the player, and compared squared to spare a square
    // root: 4900 or more is out of range.
    if (CVec3::Dot(d, d) >= kRumbleNearRange * kRumbleNearRange)
        return;
    if (strength == 0) {
        rumbleDuration = 0;
        // Unlike StartRumble, this takes the full duration and neither checks nor sets the hold
        // time.
        rumbleStrength = 0;
    } else if (duration > rumbleDuration) {
        rumbleDuration = duration;
        rumbleStrength = strength;
    }
}

// Tests the ped of player -1 whichever pad it is called on; the point is ignored.
bool CControlPad::IsEnterVehicleRequested(int32_t enable, CVehicleEntity* vehicle, int32_t mode, const CVec3*)
{
    return IsEnterExitReleased(enable != 0, CPlayerRecord::GetPed(-1), mode, vehicle);
}
