/*
 * Chooses which input device serves each slot and forwards the game's queries to the handler of
 * the current slot. The queries read the handler and suspendCount; DetectDevices changes the
 * handlers from touch, key and controller state, then updates them. A null handler means touch
 * controls only, and the queries then give neutral answers. Since DetectDevices may delete a
 * handler, a pointer taken from a slot must not be kept across it.
 */
#include "Code/input/InputDevices.h"

#include <cmath>

#include "Code/input/GamepadActionMap.h"
#include "Code/input/InputDevice.h"
#include "Code/input/KeyboardActionMap.h"
#include "OS/OsInput.h"
#include "OS/OsThread.h"

CInputDevice* CInputDevices::handler[kSlotCount] = {};
// A keyboard handler also has -1 here, which keeps it from being removed as a disconnected
// controller's handler.
int32_t CInputDevices::deviceKind[kSlotCount] = {-1, -1, -1, -1};
int32_t CInputDevices::suspendCount = 0;
int32_t CInputDevices::currentSlot = 0;
bool CInputDevices::autoKeyboard = true;
// The initializers are positional and must follow the member order of CInputPlatform. Some entries
// share a signature, such as touchSlotKind and keyGetState, so swapping them would still compile.
CInputPlatform CInputDevices::platform = {OsTouchSlotCount,     OsTouchGetState,  OsTouchSlotKind,
                                          OsKeyJustPressed,     OsGamepadGetType, OsGamepadGetAxis,
                                          OsGamepadGetKeyState, OsKeyGetState,    OsTouchGetScrollDelta,
                                          OsTimeSeconds};

namespace {

constexpr int32_t kKeyF11 = 11;
constexpr int32_t kKeyF12 = 12;

CInputDevice* Current() { return CInputDevices::handler[CInputDevices::currentSlot]; }

// Checked after the null test and before the handler is asked, so a suspended IsActionDown leaves
// the caller's value untouched.
bool Suspended() { return CInputDevices::suspendCount > 0; }

// The handler for a controller kind, or null for a kind without one.
CInputDevice* CreateForControllerKind(int32_t kind)
{
    // Several kinds share an image set but not a class: 12 and 14 both show ButtonsXbox360 through
    // different maps. The caller owns the result.
    switch (kind) {
    case 0:
    case 5:
    case 6:
        return new CGamepadMapXbox360("ButtonsXbox360");
    case 4:
        return new CGamepadMapMogaPocket("ButtonsMogaPocket");
    case 7:
        return new CGamepadMapMogaPro("ButtonsMogaPro");
    case 8:
        return new CGamepadMapPS3("ButtonsPS3");
    case 9:
        return new CGamepadMapMoga("ButtonsMoga");
    case 10:
        return new CGamepadMapIOSSimple("ButtonsIOSSimple");
    case 12:
    case 13:
        return new CGamepadMapKind12("ButtonsXbox360");
    case 14:
        return new CGamepadMapKind14("ButtonsXbox360");
    default:
        return nullptr;
    }
}

// Tells whether the controller is being used, not merely connected. An axis must pass 0.75 in
// either direction, so a stick resting at 0.1 does not take the slot from another device.
bool ControllerShowsActivity(int32_t pad)
{
    for (int32_t axis = 64; axis <= 69; ++axis)
        if (std::fabs(CInputDevices::platform.gamepadGetAxis(pad, axis)) > 0.75f)
            return true;
    for (int32_t key = 0; key <= 15; ++key) {
        const int32_t state = CInputDevices::platform.gamepadGetKeyState(pad, key);
        if (state == 2 || state == 3)
            return true;
    }
    return false;
}

} // namespace

// Bindings, icons and scale are answered during a suspension too; just the press, release and axis
// state queries are silenced.
bool CInputDevices::IsActionBound(int32_t action)
{
    CInputDevice* h = Current();
    return h && h->IsActionBound(action);
}

bool CInputDevices::IsActionAvailable(int32_t action)
{
    CInputDevice* h = Current();
    return h && h->IsActionAvailable(action);
}

bool CInputDevices::IsActionDoubleTapped(int32_t action)
{
    CInputDevice* h = Current();
    return h && !Suspended() && h->IsActionDoubleTapped(action);
}

bool CInputDevices::IsActionJustPressed(int32_t action)
{
    CInputDevice* h = Current();
    return h && !Suspended() && h->IsActionJustPressed(action);
}

bool CInputDevices::IsActionDown(int32_t action, float* value)
{
    CInputDevice* h = Current();
    return h && !Suspended() && h->IsActionDown(action, value);
}

bool CInputDevices::IsActionJustReleased(int32_t action)
{
    CInputDevice* h = Current();
    return h && !Suspended() && h->IsActionJustReleased(action);
}

int32_t CInputDevices::GetActiveDeviceKind()
{
    CInputDevice* h = Current();
    return h ? h->GetDeviceKind() : 0;
}

void CInputDevices::DrawActionIcon(const char* widgetName, int32_t action, uint8_t alpha, uint8_t negate, float x,
                                   float y, float size)
{
    if (CInputDevice* h = Current())
        h->DrawActionIcon(widgetName, action, alpha, negate, x, y, size);
}

CScreenSprite* CInputDevices::GetActionIcon(const char* widgetName, int32_t action, float topLeft[2],
                                            float bottomRight[2])
{
    CInputDevice* h = Current();
    return h ? h->GetActionIcon(widgetName, action, topLeft, bottomRight) : nullptr;
}

bool CInputDevices::IsActionAxisPositiveReleased(int32_t action)
{
    CInputDevice* h = Current();
    return h && !Suspended() && h->IsActionAxisPositiveReleased(action);
}

bool CInputDevices::IsActionAxisPositive(int32_t action)
{
    CInputDevice* h = Current();
    return h && !Suspended() && h->IsActionAxisPositive(action);
}

bool CInputDevices::IsActionAxisNegative(int32_t action)
{
    CInputDevice* h = Current();
    return h && !Suspended() && h->IsActionAxisNegative(action);
}

bool CInputDevices::IsActionOnAxis(int32_t action)
{
    CInputDevice* h = Current();
    return h && h->IsActionOnAxis(action);
}

float CInputDevices::GetActionScale(int32_t action)
{
    CInputDevice* h = Current();
    return h ? h->GetActionScale(action) : 1.0f;
}

void CInputDevices::DrawDeferred()
{
    if (CInputDevice* h = Current())
        h->DrawDeferred();
}

void CInputDevices::ClearDeferred()
{
    if (CInputDevice* h = Current())
        h->ClearDeferred();
}

// Counts down one step per call and stops at 0: a count of 2 needs two calls before presses are
// answered again. OnResume is called every time, whatever count remains.
void CInputDevices::ResumeInput()
{
    suspendCount = suspendCount > 0 ? suspendCount - 1 : 0;
    if (CInputDevice* h = Current())
        h->OnResume();
}

bool CInputDevices::ReservedQuery() { return false; }

// Accepts an empty slot, since deleting null does nothing. The deviceKind entry is left for the
// caller to set.
void CInputDevices::DestroyHandler(int32_t slot)
{
    delete handler[slot];
    handler[slot] = nullptr;
}

// The new handler's base constructor also sets suspendCount to 0.
void CInputDevices::ReplaceByKeyboard(int32_t slot)
{
    DestroyHandler(slot);
    deviceKind[slot] = -1;
    handler[slot] = new CKeyboardDefaultMap("ButtonsKeyboard");
}

// Works in order: touch, pointer, keys, controllers. A later step can override an earlier one, so
// a controller used in the same frame as a typed key wins the slot.
void CInputDevices::DetectDevices()
{
    const int32_t s = currentSlot;

    // A second finger on the screen hands play back to the touch controls.
    if (handler[s] && autoKeyboard) {
        // Starts at slot 1, so a touch in slot 0 alone does not drop the handler. The return skips
        // the rest of the frame's detection and the handler updates.
        for (int32_t slot = 1; slot < platform.touchSlotCount(); ++slot) {
            if (platform.touchGetState(slot, 0) == 2) {
                DestroyHandler(s);
                deviceKind[s] = -1;
                return;
            }
        }
    }

    // The device kind test avoids rebuilding a keyboard handler that is already in place.
    if ((!handler[s] || handler[s]->GetDeviceKind() != 2) && autoKeyboard) {
        for (int32_t slot = 0; slot < 4; ++slot) {
            if (platform.touchGetState(slot, 0) == 2 && platform.touchSlotKind(slot) == 1) {
                ReplaceByKeyboard(s);
                break;
            }
        }
    }

    for (int32_t key = 0; key < 100; ++key) {
        if (!platform.keyJustPressed(key))
            continue;
        // F11 and F12 toggle the keyboard handler by hand, even with autoKeyboard off. Clearing
        // the flag makes that choice hold against later keys, clicks and touches; controllers can
        // still take the slot.
        if (key == kKeyF11 || key == kKeyF12) {
            deviceKind[s] = -1;
            if (handler[s] && handler[s]->GetDeviceKind() == 2)
                DestroyHandler(s);
            else
                ReplaceByKeyboard(s);
            autoKeyboard = false;
        } else if ((!handler[s] || handler[s]->GetDeviceKind() != 2) && autoKeyboard) {
            ReplaceByKeyboard(s);
        }
    }

    for (int32_t j = 0; j < kSlotCount; ++j) {
        int32_t kind = -1;
        if (!platform.gamepadGetType(j, &kind)) {
            // A slot is emptied only if its handler was made for a controller; a keyboard handler
            // stays when no controller is present.
            if (handler[j] && deviceKind[j] != -1) {
                DestroyHandler(j);
                deviceKind[j] = -1;
            }
        } else if (!(handler[j] && kind == deviceKind[j]) && ControllerShowsActivity(j)) {
            DestroyHandler(j);
            handler[j] = CreateForControllerKind(kind);
            deviceKind[j] = kind;
        }
        // Covers every slot, not just the current one, and includes a handler made in this pass.
        if (handler[j])
            handler[j]->Update(j);
    }
}

// Leaves each slot as it was at start, so a later DetectDevices can fill it again. autoKeyboard
// keeps its value.
void CInputDevices::Shutdown()
{
    for (int32_t slot = 0; slot < kSlotCount; ++slot) {
        DestroyHandler(slot);
        deviceKind[slot] = -1;
    }
}
