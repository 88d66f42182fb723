/*
 * Polls a game controller, passes its state on, and translates characters and platform key codes
 * to key ids. ReadGameController builds a word of held buttons, then sends release and press codes
 * through the application's input callback; GameInputCallback, once registered there, turns them
 * into CActionBindings button calls. Stick samples are kept per pad, while the button masks in
 * CActionBindings are single words that each read overwrites. MapCharToGameKey shares no state
 * with the rest.
 */
#include "Code/Core/GameController.h"

#include <cmath>

#include "Code/Core/AppCallbacks.h"
#include "Code/input/ActionBindings.h"
#include "Code/input/ControlPad.h"
#include "OS/OsInput.h"

namespace {

float g_leftStick[2][2];
float g_rightStick[2][2];
bool g_controllerPresent[2];

// A row reads either a button or a trigger: axis counts only when bit is negative.
struct ButtonSource {
    uint32_t value;
    int32_t bit;   // platform button bit, or -1 for a trigger
    int32_t axis;  // trigger axis
};

// Pad 0's button word; pad 1 reads only the first six rows.
const ButtonSource kPad0Buttons[] = {
    {0x1, 1, 0},     {0x2, 0, 0},     {0x4, 2, 0},     {0x8, 3, 0},     {0x10, 6, 0},    {0x20, 7, 0},
    {0x40, -1, 68},  {0x80, -1, 69},  {0x100, 5, 0},   {0x200, 12, 0},  {0x400, 13, 0},  {0x1000, 8, 0},
    {0x2000, 11, 0}, {0x4000, 9, 0},  {0x8000, 10, 0},
};

// Leaves field untouched inside the 0.05 dead zone, so a centred stick does not write 0 over what
// is there. Outside it the product is cut toward zero: 0.5 at scale 128 stores 64, and -0.3 stores
// -38.
void StoreStick(int16_t& field, float value, float scale)
{
    if (std::fabs(value) > 0.05f)
        field = static_cast<int16_t>(std::trunc(value * scale));
}

} // namespace

int32_t RegisterGameInputCallback()
{
    AppRegisterCallback(2, GameInputCallback);
    return 1;
}

int32_t GameInputCallback(int32_t code, void* argument)
{
    // A null argument is answered like an unknown code, with 2, whereas a player index other than
    // 0 or 1 is answered with 1.
    if ((code != 31 && code != 32) || !argument)
        return 2;
    const int32_t player = *static_cast<const int32_t*>(argument);
    if (player < 0 || player > 1)
        return 1;
    CActionBindings::CopyControllerButtons(player);
    const uint8_t* held = CActionBindings::controllerButtons[player];
    if (code == 32) {
        for (int32_t k = 1; k <= 15; ++k)
            if (held[k] == 0)
                CActionBindings::OnControllerButtonUp(k + 1, player);
    } else {
        // Slot k is reported as button k + 1. Its byte is not compared with an earlier one here,
        // so a slot that stays 1 is reported again on the next call.
        for (int32_t k = 0; k <= 15; ++k)
            if (held[k] == 1)
                CActionBindings::OnControllerButtonDown(k + 1, player);
    }
    return 1;
}

int32_t ReadGameController(int32_t pad)
{
    const int32_t n = pad == 1 ? 1 : 0;
    // Clearing both words keeps buttons held before the request from showing up as the previous
    // state.
    if (CActionBindings::controllerResetRequest) {
        CActionBindings::previousButtonMask = 0;
        CActionBindings::currentButtonMask = 0;
        CActionBindings::controllerResetRequest = 0;
    } else {
        CActionBindings::previousButtonMask = CActionBindings::currentButtonMask;
    }

    int32_t kind = 0;
    const bool present = OsGamepadGetType(pad, &kind) != 0;
    // A controller that connects names its model for the controller button table.
    if (present && !g_controllerPresent[n])
        OsGamepadGetIds(pad, &CActionBindings::controllerIdPair[0], &CActionBindings::controllerIdPair[1]);
    // Stored after the comparison above, so the ids are read once per connection and again after a
    // reconnect.
    g_controllerPresent[n] = present;
    if (!present) {
        CActionBindings::currentButtonMask = 0;
        // A controller that is gone gives no stick input.
        g_leftStick[n][0] = g_leftStick[n][1] = 0.0f;
        g_rightStick[n][0] = g_rightStick[n][1] = 0.0f;
    } else {
        g_leftStick[n][0] = OsGamepadGetAxis(pad, 64);
        g_leftStick[n][1] = OsGamepadGetAxis(pad, 65);
        g_rightStick[n][0] = OsGamepadGetAxis(pad, 66);
        g_rightStick[n][1] = OsGamepadGetAxis(pad, 67);
        uint32_t word = 0;
        const size_t rows = pad == 1 ? 6 : sizeof kPad0Buttons / sizeof kPad0Buttons[0];
        for (size_t i = 0; i < rows; ++i) {
            const ButtonSource& s = kPad0Buttons[i];
            // A trigger counts as pressed only above 0.75: 0.8 on axis 68 sets 0x40, 0.75 does
            // not.
            const bool down = s.bit >= 0 ? OsGamepadButtonDown(pad, s.bit) != 0 : OsGamepadGetAxis(pad, s.axis) > 0.75f;
            if (down)
                word |= s.value;
        }
        CActionBindings::currentButtonMask = word;
    }

    int32_t player = n;
    // Releases go out before presses, and both wait until the mask is complete.
    AppInvokeInputCallback(32, &player);
    AppInvokeInputCallback(31, &player);

    CPadInputState& source = CControlPad::ForPlayer(n)->gamepadSource;
    // The zeros of an absent controller fall in the dead zone, so these calls then write nothing.
    // Right Y is negated: 0.5 stores -64.
    StoreStick(source.LeftStickX, g_leftStick[n][0], 128.0f);
    StoreStick(source.LeftStickY, g_leftStick[n][1], 128.0f);
    StoreStick(source.RightStickX, g_rightStick[n][0], 128.0f);
    StoreStick(source.RightStickY, g_rightStick[n][1], -128.0f);
    return 1;
}

// Letters are folded to upper case first, so 'e' and 'E' both match index 2 of kRowQ and give 30.
// Id 0 is a real key (code 1000), which is why "no key" is 100.
uint32_t MapCharToGameKey(uint32_t code)
{
    if (code >= 'a' && code <= 'z')
        code -= 'a' - 'A';
    if (code >= '0' && code <= '9')
        return 14 + (code - '0');
    static const char kRowQ[] = "QWERTYUIOP", kRowA[] = "ASDFGHJKL", kRowZ[] = "ZXCVBNM";
    // The loops stop at the terminator, so code 0 matches no row and ends up as 100.
    for (uint32_t i = 0; kRowQ[i]; ++i)
        if (code == uint32_t(kRowQ[i]))
            return 28 + i;
    for (uint32_t i = 0; kRowA[i]; ++i)
        if (code == uint32_t(kRowA[i]))
            return 42 + i;
    for (uint32_t i = 0; kRowZ[i]; ++i)
        if (code == uint32_t(kRowZ[i]))
            return 55 + i;
    // Both characters of a key share an id. Shifted digits have no case, so '!' gives 100.
    switch (code) {
    case '-': case '_': return 24;
    case '+': case '=': return 25;
    case '[': case '{': return 38;
    case ']': case '}': return 39;
    case '/': case '?': return 40;
    case ';': case ':': return 51;
    case '"': case '\'': return 52;
    case ',': case '<': return 62;
    case '.': case '>': return 63;
    case '\\': case '|': return 64;
    case '`': case '~': return 13;
    default: break;
    }
    if (code == 1000)
        return 0;
    if (code >= 1013 && code <= 1022)
        return 73 + (code - 1013);
    switch (code) {
    case 1023: case 1033: case 1040: case 1041: return 83;
    case 1024: return 84;
    case 1025: return 89;
    case 1026: return 85;
    case 1027: return 97;
    case 1028: return 93;
    case 1029: return 94;
    case 1030: return 95;
    case 1031: return 90;
    case 1032: return 91;
    case 1034: return 92;
    case 1035: return 86;
    case 1036: return 87;
    case 1037: return 88;
    case 1038: return 96;
    case 1039: case 1045: return 53;
    case 1042: return 26;
    case 1043: return 27;
    case 1044: return 41;
    case 1046: case 1048: return 54;
    case 1047: return 65;
    case 1049: return 66;
    case 1050: return 70;
    case 1051: return 67;
    case 1052: return 69;
    default: return 100;
    }
}
