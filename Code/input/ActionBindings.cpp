/*
 * Translates keyboard, mouse and controller input into the button and stick state of the control
 * pads. A table gives each action four slots: 0 and 1 hold key codes, 2 a mouse code, and 3 is
 * written to the gamepad source. UpdateKeyboard passes held keys to ApplyBinding, which finds the
 * actions sharing that code in that slot and writes the pad fields that suit driving or being on
 * foot. Controller buttons skip the table and go through a fixed map. Axis latches carry cancelled
 * directions between calls, so ClearAxisLatches has to run between frames.
 */
#include "Code/input/ActionBindings.h"

#include <cstring>

#include "Code/Core/GameController.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/camera/GameCamera.h"
#include "Code/frontend/FrontEndOptions.h"
#include "Code/frontend/MenuManager.h"
#include "Code/input/ControlPad.h"
#include "Code/peds/PedEntity.h"
#include "OS/OsInput.h"

uint8_t CActionBindings::controllerResetRequest = 0;
// FirstNewControllerButton compares this with the current mask to find fresh presses; bit 0 stands
// for button 1.
uint32_t CActionBindings::previousButtonMask = 0;
uint32_t CActionBindings::currentButtonMask = 0;
uint8_t CActionBindings::controllerButtons[2][17] = {};
// An order of 0 marks an empty slot, and bound slots are ranked from 1 upwards.
CActionBinding CActionBindings::bindings[kActionCount][kSlotCount] = {};
// Indexed by axis, then by binding slot.
uint8_t CActionBindings::axisLatches[4][4] = {};
uint8_t CActionBindings::mouseDefaultsSet = 0;
uint32_t CActionBindings::controllerIdPair[2] = {};

namespace {

constexpr int32_t kNone = CActionBindings::kNoKey;
constexpr int32_t kPedStateDriving = 50;
constexpr int32_t kLanguageFrench = 1;
constexpr int32_t kLanguageGerman = 2;
constexpr int32_t kUnnamedRadioAction = 28;

enum Axis : int32_t { kLeftX = 0, kLeftY = 1, kRightX = 2, kRightY = 3 };

// Keyboard defaults: slot 0 and slot 1 codes, with the French and German replacements (0 = same as default).
struct KeyDefault {
    int32_t action;
    int32_t slot0, slot1;
    int32_t slot0French, slot1French;
    int32_t slot0German;
};

// Actions without a row, such as 36, get no default key. A replacement affects just its own slot:
// in French, action 3 changes from 'Q' to 'A' in slot 0 and keeps 1027 in slot 1.
const KeyDefault kKeyDefaults[] = {
    {0, 1038, 1049, 0, 0, 0},
    {1, '\\', kNone, 0, 0, 0},
    {2, 'E', 1039, 0, 0, 0},
    {3, 'Q', 1027, 'A', 0, 0},
    {4, 1019, 'W', 0, 'Z', 0},
    {5, 1020, 'S', 0, 0, 0},
    {6, 1021, 'A', 0, 'Q', 0},
    {7, 1022, 'D', 0, 0, 0},
    {8, 1017, 'X', 0, 0, 0},
    {9, 1018, 'Z', 0, 0, 0},
    {10, 1045, 'F', 0, 0, 0},
    {11, 'V', 1015, 0, 0, 0},
    {12, 1046, 1050, 0, 0, 0},
    {13, ' ', kNone, 0, 0, 0},
    {14, 1028, kNone, 0, 0, 0},
    {15, 'C', kNone, 0, 0, 0},
    {16, 1043, kNone, 0, 0, 0},
    {17, 1051, kNone, 0, 0, 0},
    {18, 1050, 1051, 0, 0, 0},
    {19, 1049, 1038, 0, 0, 0},
    {20, 'A', 1021, 'Q', 0, 0},
    {21, 'D', 1022, 0, 0, 0},
    {22, 1019, kNone, 0, 0, 0},
    {23, 1020, kNone, 0, 0, 0},
    {24, 'W', kNone, 0, 0, 0},
    {25, 'S', kNone, 0, 0, 0},
    {26, 1013, '4', 0, 96, 0},
    {27, 1014, 'R', 0, 0, 0},
    {28, 1005, kNone, 0, 0, 0},
    {29, 1044, 'H', 0, 0, 0},
    {30, '2', 1025, 233, 0, 0},
    {31, ' ', 1050, 0, 0, 0},
    {32, 1031, kNone, 0, 0, 0},
    {33, 1034, kNone, 0, 0, 0},
    {34, 'Q', kNone, 'A', 0, 0},
    {35, 'E', kNone, 0, 0, 0},
    {38, 1031, kNone, 0, 0, 0},
    {39, 1034, kNone, 0, 0, 0},
    {40, 1029, 1016, 0, 0, 0},
    {41, 1036, 1014, 0, 0, 0},
    {42, '[', kNone, 0, 0, 0},
    {43, ']', kNone, 0, 0, 0},
    {44, '#', kNone, 0, 0, 0},
    {45, 1014, 1044, 0, 0, 0},
    {47, 'Y', kNone, 0, 0, 'Z'},
    {48, 'N', kNone, 0, 0, 0},
    {49, 'G', kNone, 0, 0, 0},
    {50, 'H', kNone, 0, 0, 0},
    {51, 1029, kNone, 0, 0, 0},
    {52, 1036, kNone, 0, 0, 0},
    {59, 1008, kNone, 0, 0, 0},
};

// Pad button driven by controller buttons 1..16.
const int8_t kControllerButtonTable[17] = {-1, 13, 12, 10, 11, 1, 3, 0, 2, 9, 14, 15, 8, 4, 7, 5, 6};
// Buttons 1..4 on the controller model with the id pair below.
const int8_t kAlternateFaceButtons[5] = {-1, 11, 13, 12, 10};
constexpr uint32_t kAlternateModelIds[2] = {13351, 4496};

// The empty value depends on the slot: kNoKey for the two keyboard slots, 0 for the others. A code
// of 0 in a keyboard slot therefore counts as bound.
bool IsEmpty(int32_t slot, int32_t code) { return slot <= 1 ? code == kNone : code == 0; }

bool KeyDown(int32_t code)
{
    if (code == kNone)
        return false;
    const uint32_t key = MapCharToGameKey(static_cast<uint32_t>(code));
    // A code that maps outside the keyboard range reads as up, and the test comes first so that
    // the key query never receives such an index.
    return key < OS_KEYBOARD_KEYS && OsKeyIsDown(static_cast<int32_t>(key));
}

// The mouse button byte a slot-2 code reads.
uint8_t MouseInput(const CMouseState& m, int32_t code)
{
    switch (code) {
    case 1: return m.left;
    case 2: return m.middle;
    case 3: return m.right;
    case 4: return m.wheelForward;
    case 5: return m.wheelBackward;
    case 6: return m.button6;
    case 7: return m.button7;
    default: return 0;
    }
}

// Returns a reference so that callers can both test and overwrite the stick value.
int16_t& AxisField(CPadInputState& s, int32_t axis)
{
    switch (axis) {
    case kLeftX: return s.LeftStickX;
    case kLeftY: return s.LeftStickY;
    case kRightX: return s.RightStickX;
    default: return s.RightStickY;
    }
}

// Two opposite inputs on one axis within a frame leave it at 0 for the rest of the frame.
void WriteCancelling(CPadInputState& s, int32_t axis, int32_t slot, int16_t value)
{
    int16_t& field = AxisField(s, axis);
    uint8_t& latch = CActionBindings::axisLatches[axis][slot];
    // If left has written -128 and right then brings 128, the field equals -value, so it drops to
    // 0 and the latch is set. Later writes from that slot then also give 0 until ClearAxisLatches
    // runs; if it did not, the axis would stay dead for that slot. Both keyboard slots share the
    // field but have separate latches.
    if (latch || field == -value) {
        field = 0;
        latch = 1;
    } else {
        field = value;
    }
}

// A direction pair: the button, or both cleared when the opposite one is already set.
void WritePair(CPadInputState& s, int32_t button, int32_t opposite)
{
    // Unlike the axis version this keeps no latch, so after a pair has cancelled, a further write
    // of either button sets it again.
    if (s.Button[opposite]) {
        s.Button[button] = 0;
        s.Button[opposite] = 0;
    } else {
        s.Button[button] = 255;
    }
}

// The result matters in ApplyOnFoot, where it swaps jump and sprint for the sniper zoom actions on
// the same pad buttons.
bool IsWeaponView(int32_t mode)
{
    return mode == 7 || mode == 8 || mode == 16 || mode == 34 || mode == 46 || mode == 51;
}

// Steering assigns the stick outright, so with both directions held the later write stands,
// whereas turret directions cancel each other. Looking behind sets the look-left and look-right
// buttons together, so holding those two keys has the same effect.
void ApplyDriving(CPadInputState& s, int32_t action, int32_t slot)
{
    switch (action) {
    case CActionBindings::VEHICLE_FIREWEAPON: s.Button[13] = 255; break;
    case CActionBindings::VEHICLE_FIREWEAPON_ALT: s.Button[0] = 255; break;
    case CActionBindings::VEHICLE_LOOKBEHIND: s.Button[1] = 255, s.Button[3] = 255; break;
    case CActionBindings::VEHICLE_LOOKLEFT: s.Button[1] = 255; break;
    case CActionBindings::VEHICLE_LOOKRIGHT: s.Button[3] = 255; break;
    case CActionBindings::VEHICLE_MOUSELOOK: s.Button[18] = 255; break;
    case CActionBindings::VEHICLE_HORN: s.Button[14] = 255; break;
    case CActionBindings::VEHICLE_HANDBRAKE: s.Button[2] = 255; break;
    case CActionBindings::VEHICLE_ACCELERATE: s.Button[12] = 255; break;
    case CActionBindings::VEHICLE_BRAKE: s.Button[10] = 255; break;
    case CActionBindings::VEHICLE_STEERUP: s.LeftStickY = -128; break;
    case CActionBindings::VEHICLE_STEERDOWN: s.LeftStickY = 128; break;
    case CActionBindings::VEHICLE_STEERLEFT: s.LeftStickX = -128; break;
    case CActionBindings::VEHICLE_STEERRIGHT: s.LeftStickX = 128; break;
    case CActionBindings::VEHICLE_RADIO_STATION_UP: s.Button[4] = 255; break;
    case CActionBindings::VEHICLE_RADIO_STATION_DOWN: s.Button[5] = 255; break;
    case kUnnamedRadioAction: s.Button[19] = 255; break;
    case CActionBindings::TOGGLE_SUBMISSIONS: s.Button[15] = 255; break;
    case CActionBindings::VEHICLE_TURRETLEFT: WriteCancelling(s, kRightX, slot, -128); break;
    case CActionBindings::VEHICLE_TURRETRIGHT: WriteCancelling(s, kRightX, slot, 128); break;
    case CActionBindings::VEHICLE_TURRETUP: WriteCancelling(s, kRightY, slot, 128); break;
    case CActionBindings::VEHICLE_TURRETDOWN: WriteCancelling(s, kRightY, slot, -128); break;
    case CActionBindings::VEHICLE_ENTER_EXIT: s.Button[11] = 255; break;
    default: break;
    }
}

// Works in layers. The first switch handles actions that apply in both views and returns; what
// remains depends on the view. Pad button 10, for example, means zoom in during a weapon view and
// jump otherwise.
void ApplyOnFoot(CPadInputState& s, int32_t action, int32_t slot, bool weaponView, bool scheme1)
{
    switch (action) {
    case CActionBindings::PED_FIREWEAPON: s.Button[13] = 255; return;
    case CActionBindings::PED_FIREWEAPON_ALT: s.Button[0] = 255; return;
    case CActionBindings::PED_LOCK_TARGET: s.Button[2] = 255; return;
    case CActionBindings::GO_FORWARD: s.LeftStickY = -128; return;
    case CActionBindings::GO_BACK: s.LeftStickY = 128; return;
    case CActionBindings::GO_LEFT: s.LeftStickX = -128; return;
    case CActionBindings::GO_RIGHT: s.LeftStickX = 128; return;
    case CActionBindings::SNEAK_ABOUT: s.Button[17] = 255; return;
    case CActionBindings::GROUP_CONTROL_FWD: WritePair(s, 4, 5); return;
    case CActionBindings::GROUP_CONTROL_BWD: WritePair(s, 5, 4); return;
    case CActionBindings::PED_1RST_PERSON_LOOK_LEFT: WriteCancelling(s, kRightX, slot, -128); return;
    case CActionBindings::PED_1RST_PERSON_LOOK_RIGHT: WriteCancelling(s, kRightX, slot, 128); return;
    case CActionBindings::PED_1RST_PERSON_LOOK_UP:
        // Vertical look from keys works in control scheme 1 alone; in other schemes the action is
        // consumed without writing.
        if (scheme1)
            WriteCancelling(s, kRightY, slot, 128);
        return;
    case CActionBindings::PED_1RST_PERSON_LOOK_DOWN:
        if (scheme1)
            WriteCancelling(s, kRightY, slot, -128);
        return;
    default: break;
    }
    if (weaponView) {
        switch (action) {
        case CActionBindings::PED_SNIPER_ZOOM_IN: s.Button[10] = 255; break;
        case CActionBindings::PED_SNIPER_ZOOM_OUT: s.Button[12] = 255; break;
        case CActionBindings::PED_DUCK: s.Button[14] = 255; break;
        default: break;
        }
        return;
    }
    switch (action) {
    case CActionBindings::PED_LOOKBEHIND: s.Button[15] = 255; break;
    case CActionBindings::PED_JUMPING: s.Button[10] = 255; break;
    case CActionBindings::PED_SPRINT: s.Button[12] = 255; break;
    case CActionBindings::PED_ANSWER_PHONE: s.Button[0] = 255; break;
    case CActionBindings::PED_CENTER_CAMERA_BEHIND_PLAYER:
        // Shares pad button 0 with alternate fire and answering the phone, so outside scheme 1
        // this action must leave it untouched.
        if (scheme1)
            s.Button[0] = 255;
        break;
    case CActionBindings::PED_CYCLE_WEAPON_LEFT: s.Button[1] = 255; break;
    case CActionBindings::PED_CYCLE_WEAPON_RIGHT: s.Button[3] = 255; break;
    case CActionBindings::PED_DUCK: s.Button[14] = 255; break;
    case CActionBindings::VEHICLE_ENTER_EXIT: s.Button[11] = 255; break;
    default: break;
    }
}

// Covers actions that behave alike in a vehicle and on foot; the yes and no replies cancel if both
// are given.
void ApplyAlways(CPadInputState& s, int32_t action)
{
    switch (action) {
    case CActionBindings::CAMERA_CHANGE_VIEW_ALL_SITUATIONS: s.Button[9] = 255; break;
    case CActionBindings::CONVERSATION_NO: WritePair(s, 6, 7); break;
    case CActionBindings::CONVERSATION_YES: WritePair(s, 7, 6); break;
    case CActionBindings::NETWORK_TALK: s.Button[16] = 255; break;
    default: break;
    }
}

void WriteControllerButton(int32_t button, int32_t controller, int16_t value)
{
    // Keeps the button within the 17-entry table and the controller within the two pads. Entry 0
    // holds -1 and must never be used as a pad index.
    if (button < 1 || button > 16 || controller < 0 || controller > 1)
        return;
    // Button 12 counts from controller 1 only.
    if (button == 12 && controller != 1)
        return;
    int32_t padButton = kControllerButtonTable[button];
    // Both ids have to match before the four face buttons are remapped: button 1 drives pad button
    // 13 normally and 11 on the alternate model. Higher buttons use the common table on either
    // model.
    if (button <= 4 && CActionBindings::controllerIdPair[0] == kAlternateModelIds[0] &&
        CActionBindings::controllerIdPair[1] == kAlternateModelIds[1])
        padButton = kAlternateFaceButtons[button];
    CControlPad::ForPlayer(controller)->gamepadSource.Button[padButton] = value;
}

} // namespace

void CActionBindings::Initialise()
{
    controllerResetRequest = 0;
    previousButtonMask = 0;
    currentButtonMask = 0;
    std::memset(controllerButtons, 0, sizeof controllerButtons);
    std::memset(bindings, 0, sizeof bindings);
    std::memset(axisLatches, 0, sizeof axisLatches);
    mouseDefaultsSet = 0;
    // Zeroed memory is not an empty table, since keyboard slots mark emptiness with kNoKey.
    // ClearAll therefore has to run before the defaults are installed, or their ranks would count
    // slots that hold nothing.
    ClearAll();
    SetDefaultKeyboard();
}

void CActionBindings::ClearAll()
{
    for (CActionBinding(&action)[kSlotCount] : bindings) {
        action[0] = {kNone, 0};
        action[1] = {kNone, 0};
        action[2] = {0, 0};
        action[3] = {0, 0};
    }
}

// Closes gaps in the ranks while keeping their order. If slot 0 has order 3 and slot 2 has order
// 1, slot 2 is picked first and gets 1, then slot 0 gets 2. Empty slots end at 0.
void CActionBindings::RenumberOrder(int32_t action)
{
    CActionBinding* slots = bindings[action];
    int32_t next = 1;
    // Walk the bound slots by their present rank (slot index breaking ties).
    bool done[kSlotCount] = {};
    for (int32_t pass = 0; pass < kSlotCount; ++pass) {
        int32_t pick = -1;
        for (int32_t s = 0; s < kSlotCount; ++s) {
            if (done[s] || IsEmpty(s, slots[s].code))
                continue;
            // The strict comparison lets the lower slot index win a tie.
            if (pick < 0 || slots[s].order < slots[pick].order)
                pick = s;
        }
        if (pick < 0)
            break;
        done[pick] = true;
        slots[pick].order = next++;
    }
    for (int32_t s = 0; s < kSlotCount; ++s)
        if (IsEmpty(s, slots[s].code))
            slots[s].order = 0;
}

void CActionBindings::InstallDefault(int32_t action, int32_t slot, int32_t code)
{
    RenumberOrder(action);
    int32_t bound = 0;
    for (int32_t s = 0; s < kSlotCount; ++s)
        if (s != slot && !IsEmpty(s, bindings[action][s].code))
            ++bound;
    // A newly filled slot ranks after those already bound: with both keys set, a mouse code in
    // slot 2 gets order 3. The slot itself is left out of the count, so replacing its code does
    // not count it twice.
    bindings[action][slot] = {code, 1 + bound};
}

// Overwrites slot 0 for the listed actions but touches slot 1 only where a second key exists. An
// older second key would survive, so call ClearAll first for a full reset. The language is read at
// the time of the call, and a later change needs another call.
void CActionBindings::SetDefaultKeyboard()
{
    const int32_t language = CFrontEndOptions::languageIndex;
    for (const KeyDefault& d : kKeyDefaults) {
        int32_t slot0 = d.slot0, slot1 = d.slot1;
        if (language == kLanguageFrench) {
            if (d.slot0French)
                slot0 = d.slot0French;
            if (d.slot1French)
                slot1 = d.slot1French;
        } else if (language == kLanguageGerman && d.slot0German) {
            slot0 = d.slot0German;
        }
        InstallDefault(d.action, 0, slot0);
        if (slot1 != kNone)
            InstallDefault(d.action, 1, slot1);
    }
}

// The last argument of each call is a code that MouseInput understands. On-foot and vehicle
// actions can share one, as ApplyBinding picks by situation: code 1 fires in both cases. Either
// wheel flag installs both wheel directions.
void CActionBindings::SetDefaultMouse(bool left, bool right, bool middle, bool wheelA, bool wheelB)
{
    if (left) {
        InstallDefault(PED_FIREWEAPON, 2, 1);
        InstallDefault(VEHICLE_FIREWEAPON, 2, 1);
        mouseDefaultsSet = 1;
    }
    if (right) {
        InstallDefault(PED_LOCK_TARGET, 2, 3);
        InstallDefault(VEHICLE_MOUSELOOK, 2, 3);
    }
    if (middle) {
        InstallDefault(VEHICLE_LOOKBEHIND, 2, 2);
        InstallDefault(PED_LOOKBEHIND, 2, 2);
    }
    if (wheelA || wheelB) {
        InstallDefault(PED_CYCLE_WEAPON_LEFT, 2, 4);
        InstallDefault(VEHICLE_RADIO_STATION_UP, 2, 4);
        InstallDefault(PED_SNIPER_ZOOM_IN, 2, 4);
        InstallDefault(PED_CYCLE_WEAPON_RIGHT, 2, 5);
        InstallDefault(VEHICLE_RADIO_STATION_DOWN, 2, 5);
        InstallDefault(PED_SNIPER_ZOOM_OUT, 2, 5);
    }
}

void CActionBindings::SetDefaultController(int32_t)
{
    // Controller buttons reach the pads through the fixed table; no pass reads slot 3, so no code is installed.
    controllerResetRequest = 1;
}

// Also needed after a cancelled pair has been released, since releasing the keys does not clear
// the latch.
void CActionBindings::ClearAxisLatches() { std::memset(axisLatches, 0, sizeof axisLatches); }

void CActionBindings::UpdateKeyboard()
{
    const bool blocked = MenuManager::IsOpen();
    CPadInputState& source = CControlPad::ForPlayer(0)->keyboardSource;
    for (int32_t action = 0; action < kActionCount; ++action) {
        const int32_t code0 = bindings[action][0].code;
        const int32_t code1 = bindings[action][1].code;
        const bool down0 = KeyDown(code0);
        const bool down1 = KeyDown(code1);
        if (!blocked) {
            // ApplyBinding visits all actions with this code, so a key shared by two actions in
            // one slot is applied twice in a pass. Repeating the same plain assignment does no
            // harm.
            if (down0)
                ApplyBinding(code0, 0);
            if (down1)
                ApplyBinding(code1, 1);
        }

        // Picks a key that is up: slot 0 if it is up, slot 1 if only slot 0 is down, and none if
        // both are down.
        int32_t slot;
        if (down0 && !down1)
            slot = 1;
        else if (!down0)
            slot = 0;
        else
            continue;
        const int32_t code = bindings[action][slot].code;
        // The empty check matters because an unbound slot would otherwise match an unbound slot of
        // the two actions below and clear their buttons.
        if (code == kNone || blocked)
            continue;
        if (code == bindings[NETWORK_TALK][slot].code)
            source.Button[16] = 0;
        if (code == bindings[VEHICLE_MOUSELOOK][slot].code)
            source.Button[18] = 0;
    }
}

// Handles releases only: a button still held is skipped, and the two pad buttons are cleared when
// their bound mouse button is up. The range check also drops code 0, the empty value.
void CActionBindings::UpdateMouse()
{
    if (MenuManager::IsOpen())
        return;
    const CMouseState& mouse = CControlPad::mouseCurrent;
    CPadInputState& source = CControlPad::ForPlayer(0)->mouseSource;
    for (int32_t action = 0; action < kActionCount; ++action) {
        const int32_t code = bindings[action][2].code;
        if (code < 1 || code > 7 || MouseInput(mouse, code))
            continue;
        if (code == bindings[NETWORK_TALK][2].code)
            source.Button[16] = 0;
        if (code == bindings[VEHICLE_MOUSELOOK][2].code)
            source.Button[18] = 0;
    }
}

void CActionBindings::ApplyBinding(int32_t code, int32_t slot)
{
    if (slot < 0 || slot >= kSlotCount || IsEmpty(slot, code))
        return;
    CControlPad* pad = CControlPad::ForPlayer(0);
    CPadInputState& target = slot <= 1 ? pad->keyboardSource : slot == 2 ? pad->mouseSource : pad->gamepadSource;
    const CPedEntity* ped = CPlayerRecord::GetPed(-1);
    // All four conditions are needed for the driving map. A ped in a vehicle but in another state,
    // or a pad with a disable flag set, gets the on-foot map instead.
    const bool driving =
        CPlayerRecord::GetVehicle(-1, false) && ped && ped->pedState == kPedStateDriving && pad->disableFlags == 0;
    const bool weaponView = IsWeaponView(CGameCamera::GetActiveMode());
    const bool scheme1 = CFrontEndOptions::controlScheme == 1;
    for (int32_t action = 0; action < kActionCount; ++action) {
        if (bindings[action][slot].code != code)
            continue;
        if (driving)
            ApplyDriving(target, action, slot);
        else
            ApplyOnFoot(target, action, slot, weaponView, scheme1);
        // Runs after either map, so view change, replies and network talk work in both situations.
        ApplyAlways(target, action);
    }
}

// The value stays in the gamepad source until the matching release event writes 0, and neither the
// bindings nor the menu state is consulted.
void CActionBindings::OnControllerButtonDown(int32_t button, int32_t controller)
{
    WriteControllerButton(button, controller, 255);
}

void CActionBindings::OnControllerButtonUp(int32_t button, int32_t controller)
{
    WriteControllerButton(button, controller, 0);
}

void CActionBindings::CopyControllerButtons(int32_t controller)
{
    if (controller < 0 || controller > 1)
        return;
    // Entry k takes bit k, so button 1 lands in entry 0, and each entry becomes 0 or 1.
    for (int32_t k = 0; k < 17; ++k)
        controllerButtons[controller][k] = (currentButtonMask >> k) & 1u;
}

int32_t CActionBindings::FirstNewControllerButton()
{
    for (int32_t button = 1; button <= 16; ++button) {
        const uint32_t bit = 1u << (button - 1);
        // A button counts as new when its bit is set now but was clear before: masks 1 then 5 give
        // button 3. The lowest new button wins, and 0 means there is none.
        if ((currentButtonMask & bit) && !(previousButtonMask & bit))
            return button;
    }
    return 0;
}

// An invalid action gives 0, the same answer as an action with no mouse button.
int32_t CActionBindings::GetMouseCode(int32_t action)
{
    return action >= 0 && action < kActionCount ? bindings[action][2].code : 0;
}

namespace {
// The table is built from the defaults before the game starts.
struct ActionBindingsInit {
    // Objects in one source file are initialised in order of definition, so standing last ensures
    // the tables above are ready and are not reset afterwards.
    ActionBindingsInit() { CActionBindings::Initialise(); }
} g_actionBindingsInit;
} // namespace
