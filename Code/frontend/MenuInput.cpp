/*
 * Turns keys, pads, sticks and touches into the plain answers the menu screens act on.
 * `SampleTouches` copies the platform's touches into `MenuManager` in canvas units and decides
 * whether touch or keys and pads lead, through `touchActive`. `BackPressed` reads that stored
 * state, so sampling has to come earlier in the frame, as `MenuManager::Update` does it. Stepped
 * directions share one repeat time, and asking for one can use up the step.
 */
#include "Code/frontend/MenuInput.h"

#include "Code/audio/AudioSystem.h"
#include "Code/frontend/MenuManager.h"
#include "Code/frontend/MenuScreen.h"
#include "Code/hud/TouchControls.h"
#include "Code/input/InputDevice.h"
#include "Code/input/InputDevices.h"
#include "Code/render/SceneUtils.h"

namespace {

// States as the platform reports them for touches and keys. Released lasts for the frame of the
// release; afterwards the state is up.
constexpr int32_t kJustReleased = 0;
constexpr int32_t kUp = 1;
constexpr int32_t kJustPressed = 2;
constexpr int32_t kHeld = 3;

bool Bound(int32_t action) { return CInputDevices::IsActionBound(action); }

bool OnAxis(int32_t axis, bool negative)
{
    return negative ? CInputDevices::IsActionAxisNegative(axis) : CInputDevices::IsActionAxisPositive(axis);
}

double Now() { return CTouchControls::platform.timeSeconds(); }

// Not a pure query: when the stick gives the answer, the repeat time is restarted. A second
// question in the same frame, even for another direction, then gets false from the stick.
bool DirectionPressed(int32_t menuAction, int32_t axis, bool negative)
{
    if (!Bound(menuAction) && !Bound(axis))
        return false;
    // A button release counts at once and leaves the stick's repeat time alone.
    if (CInputDevices::IsActionJustReleased(menuAction))
        return true;
    if (!OnAxis(axis, negative))
        return false;
    const double now = Now();
    // A stick held since a step at 10.00 s is refused at 10.20 and steps again at 10.26. After a
    // longer rest the first push steps immediately.
    if (now - MenuInput::repeatTime > MenuInput::kRepeatSeconds) {
        MenuInput::repeatTime = now;
        return true;
    }
    return false;
}

// True in each frame the direction is held. It leaves the repeat time alone, so it can be asked
// freely.
bool DirectionHeld(int32_t menuAction, int32_t axis, bool negative)
{
    return (Bound(menuAction) || Bound(axis)) && (CInputDevices::IsActionDown(menuAction, nullptr) || OnAxis(axis, negative));
}

void Sound(int32_t event) { CAudioSystem::PlayFrontEndSound(event, 0.0f, 1.0f); }

} // namespace

// On both move axes the negative side is up or left.
bool MenuInput::UpPressed() { return DirectionPressed(MAPPING_MENU_UP, MAPPING_PED_MOVE_Y, true); }
bool MenuInput::DownPressed() { return DirectionPressed(MAPPING_MENU_DOWN, MAPPING_PED_MOVE_Y, false); }
bool MenuInput::LeftPressed() { return DirectionPressed(MAPPING_MENU_LEFT, MAPPING_PED_MOVE_X, true); }
bool MenuInput::RightPressed() { return DirectionPressed(MAPPING_MENU_RIGHT, MAPPING_PED_MOVE_X, false); }
bool MenuInput::UpHeld() { return DirectionHeld(MAPPING_MENU_UP, MAPPING_PED_MOVE_Y, true); }
bool MenuInput::DownHeld() { return DirectionHeld(MAPPING_MENU_DOWN, MAPPING_PED_MOVE_Y, false); }
bool MenuInput::LeftHeld() { return DirectionHeld(MAPPING_MENU_LEFT, MAPPING_PED_MOVE_X, true); }
bool MenuInput::RightHeld() { return DirectionHeld(MAPPING_MENU_RIGHT, MAPPING_PED_MOVE_X, false); }
bool MenuInput::LookUp() { return CInputDevices::IsActionAxisNegative(MAPPING_LOOK_Y); }
bool MenuInput::LookDown() { return CInputDevices::IsActionAxisPositive(MAPPING_LOOK_Y); }
bool MenuInput::LookLeft() { return CInputDevices::IsActionAxisNegative(MAPPING_LOOK_X); }
bool MenuInput::LookRight() { return CInputDevices::IsActionAxisPositive(MAPPING_LOOK_X); }

bool MenuInput::BackPressed()
{
    // The back box: the bottom bar's right edge (the screen's less 12.5 pixels) plus 16, 100 units across.
    const float w = static_cast<float>(renderWidth), h = static_cast<float>(renderHeight);
    // Pixels become canvas units by 480 / height around x = 320. At 1920x1080 the edge is 320 +
    // 947.5 * 0.444 + 16 = 757.1, so the box runs from 657.1 to 757.1.
    const float rb = 320.0f + (w / 2.0f - 12.5f) * 480.0f / h + 16.0f;
    // The active slot changes only when a finger is down, so in the frame of a release it still
    // names the finger that lifted.
    const int32_t slot = MenuManager::activeTouch;
    const float x = MenuManager::touchPos[slot][0], y = MenuManager::touchPos[slot][1];
    if (MenuManager::touchActive && MenuManager::touchState[slot] == kJustReleased && x >= rb - 100.0f && x <= rb &&
        y >= 430.0f && y <= 480.0f)
        return true;
    if (CTouchControls::platform.keyGetState(0) == kJustReleased)
        return true;
    return Bound(MAPPING_MENU_BACK) && CInputDevices::IsActionJustReleased(MAPPING_MENU_BACK);
}

void MenuInput::PlayMoveSound() { Sound(3); }
void MenuInput::PlaySelectSound() { Sound(1); }
void MenuInput::PlayBackSound() { Sound(2); }
void MenuInput::PlayBlockedSound() { Sound(4); }

void MenuManager::SampleTouches()
{
    const CTouchPlatform& p = CTouchControls::platform;
    bool moved = false;
    int32_t activeState = kUp;
    for (int32_t slot = 0; slot < 4; ++slot) {
        int32_t px = 0, py = 0, third = 0;
        p.touchGetPosition(slot, &px, &py, &third);
        const int32_t state = p.touchGetState(slot, 0);
        if (state == kJustPressed || state == kHeld) {
            // With several fingers down the highest slot wins; with none down the previous active
            // slot stays.
            activeTouch = slot;
            activeState = state;
        }
        const float x = MenuCanvas::FromPixelX(static_cast<float>(px));
        const float y = MenuCanvas::FromPixelY(static_cast<float>(py));
        bool store = touchActive != 0;
        if (!store) {
            const float dx = x - touchPos[slot][0], dy = y - touchPos[slot][1];
            // While keys or a pad lead, a touch counts only after moving more than one unit from
            // its stored place: (0.8, 0.7) gives 1.13 and passes, (0.6, 0.6) gives 0.72 and does
            // not. Otherwise its state is stored as up, so a resting finger triggers nothing.
            store = dx * dx + dy * dy > 1.0f;
            moved = moved || store;
        }
        if (store) {
            touchPos[slot][0] = x;
            touchPos[slot][1] = y;
            touchState[slot] = state;
            // Kept in milliseconds, the unit in which `MenuManager::Update` measures a tap.
            if (state == kJustPressed)
                touchDownTime[slot] = static_cast<uint32_t>(p.timeSeconds() * 1000.0);
        } else {
            touchState[slot] = kUp;
        }
    }
    // A direction asked while touch leads hands the menu to keys and pads; a moving or new touch takes it back.
    if (touchActive && (MenuInput::LeftPressed() || MenuInput::RightPressed() || MenuInput::UpPressed() ||
                        MenuInput::DownPressed()))
        touchActive = 0;
    // Tested after the hand-over above, so a new press in the same frame as a direction leaves
    // touch in the lead.
    if (!touchActive && (moved || activeState == kJustPressed))
        touchActive = 1;
}
