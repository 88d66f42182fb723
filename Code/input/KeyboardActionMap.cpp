/*
 * Turns keyboard, mouse button and wheel state into answers about game actions, using a list of
 * bindings that pair an input with an action. CKeyboardDefaultMap fills that list from a built-in
 * table and then lets the user folder's mapping file replace it; SaveMappings writes the list back
 * in the form LoadMappings reads. The action queries scan the list and poll the platform at the
 * moment of the call, while Update stores the release times that double taps are measured against.
 * Key hints take two passes: DrawActionIcon draws the cap and queues a request, then DrawDeferred
 * writes the key names and empties the queue.
 */
#include "Code/input/KeyboardActionMap.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "Code/Core/DataFileLoader.h"
#include "Code/Core/FileAccess.h"
#include "Code/gameplay/CheatCodes.h"
#include "Code/hud/TextRenderer.h"
#include "Code/hud/TextTable.h"
#include "Code/hud/TouchControls.h"
#include "Code/input/InputDevices.h"
#include "OS/OsDevice.h"

// Shared by every keyboard map. The base constructor fills it, so it is ready when a derived
// constructor calls LoadMappings.
CGrowArray<CKeyNameRow> CKeyboardActionMap::keyNames;

namespace {

// Key names by code; codes 98 and 99 have none.
const char* const kKeyNames[] = {
    "KEY_ESC", "KEY_F1",  "KEY_F2",  "KEY_F3",  "KEY_F4",  "KEY_F5",  "KEY_F6",  "KEY_F7",  "KEY_F8",  "KEY_F9",
    "KEY_F10", "KEY_F11", "KEY_F12", "KEY_TLD", "KEY_0",   "KEY_1",   "KEY_2",   "KEY_3",   "KEY_4",   "KEY_5",
    "KEY_6",   "KEY_7",   "KEY_8",   "KEY_9",   "KEY_MNS", "KEY_EQS", "KEY_BSP", "KEY_TAB", "KEY_Q",   "KEY_W",
    "KEY_E",   "KEY_R",   "KEY_T",   "KEY_Y",   "KEY_U",   "KEY_I",   "KEY_O",   "KEY_P",   "KEY_LBK", "KEY_RBK",
    "KEY_BSH", "KEY_CPL", "KEY_A",   "KEY_S",   "KEY_D",   "KEY_F",   "KEY_G",   "KEY_H",   "KEY_J",   "KEY_K",
    "KEY_L",   "KEY_SEM", "KEY_APO", "KEY_ETR", "KEY_LSH", "KEY_Z",   "KEY_X",   "KEY_C",   "KEY_V",   "KEY_B",
    "KEY_N",   "KEY_M",   "KEY_CMA", "KEY_PER", "KEY_FSL", "KEY_RSH", "KEY_LCT", "KEY_LAL", "KEY_SPC", "KEY_RAL",
    "KEY_RCT", "KEY_PSC", "KEY_PAU", "KEY_INS", "KEY_DEL", "KEY_HOM", "KEY_END", "KEY_PUP", "KEY_PDN", "KEY_ARU",
    "KEY_ARD", "KEY_ARL", "KEY_ARR", "KEY_DIV", "KEY_MUL", "KEY_MIN", "KEY_NM7", "KEY_NM8", "KEY_NM9", "KEY_PLS",
    "KEY_NM4", "KEY_NM5", "KEY_NM6", "KEY_NM1", "KEY_NM2", "KEY_NM3", "KEY_NM0", "KEY_NPR",
};
// A name's index is its key code: KEY_W stands at index 29, the code the defaults bind to
// MAPPING_ACCELERATE. The check catches a changed count but not a changed order, which would
// silently rename keys in saved files and hints.
static_assert(sizeof kKeyNames / sizeof kKeyNames[0] == 98);

// Indexed by pointer input number, so the order has to follow PointerInput. LoadMappings turns the
// matching index straight into the binding's pointerInput.
const char* const kPointerNames[] = {"KEY_LMB", "KEY_RMB", "KEY_MMB", "KEY_WFD", "KEY_WBD"};
const char* const kUnknownKey = "KEY_UNK";

// The three button values are also passed unchanged to the platform as button numbers; the two
// wheel values are told apart by the sign of the scroll delta instead.
enum PointerInput : int32_t { kLeftButton = 0, kRightButton = 1, kMiddleButton = 2, kWheelForward = 3, kWheelBack = 4 };

// A compact row that AddBinding widens to int32_t. Key codes and the pointer code 100 fit int8_t,
// whose maximum is 127; an action constant above that would be rejected by the brace
// initialisation.
struct DefaultBinding {
    int8_t key;
    // An action may stand in several rows. Row order matters, because several queries stop at the
    // first row that matches.
    int8_t action;
    uint8_t negate;
    // -1 for a keyboard key. GetIconCell looks at this field without looking at the key, so a
    // key's row must not carry 0-4 here.
    int8_t pointerInput;
};

constexpr int8_t P = CKeyboardActionMap::kPointerKey;

// clang-format off
const DefaultBinding kDefaults[] = {
    {54, MAPPING_SPRINT, 0, -1},
    {29, MAPPING_ACCELERATE, 0, -1},
    {P, MAPPING_ATTACK, 0, kLeftButton},
    {68, MAPPING_JUMP, 0, -1},
    {43, MAPPING_BRAKE, 0, -1},
    {27, MAPPING_ENTER_CAR, 0, -1},
    {P, MAPPING_CAMERA_CLOSER, 0, kWheelForward},
    {P, MAPPING_CAMERA_FARTHER, 0, kWheelBack},
    {17, MAPPING_RADIO_PREV_STATION, 0, -1},
    {18, MAPPING_RADIO_NEXT_STATION, 0, -1},
    {P, MAPPING_RADIO_NEXT_STATION, 0, kMiddleButton},
    {66, MAPPING_VITAL_STATS, 0, -1},
    {15, MAPPING_PREV_WEAPON, 0, -1},
    {16, MAPPING_NEXT_WEAPON, 0, -1},
    {P, MAPPING_NEXT_WEAPON, 0, kRightButton},
    {P, MAPPING_HANDBRAKE, 0, kRightButton},
    {57, MAPPING_CROUCH, 0, -1},
    {58, MAPPING_HORN, 0, -1},
    {P, MAPPING_PED_LOOK_BACK, 0, kMiddleButton},
    {28, MAPPING_VEHICLE_LOOK_LEFT, 0, -1},
    {30, MAPPING_VEHICLE_LOOK_RIGHT, 0, -1},
    {68, MAPPING_VEHICLE_LOOK_BACK, 0, -1},
    {31, MAPPING_MISSION_START_AND_CANCEL, 0, -1},
    {31, MAPPING_MISSION_START_AND_CANCEL_VIGILANTE, 0, -1},
    {57, MAPPING_AUTO_HYDRAULICS, 0, -1},
    {30, MAPPING_SWAP_WEAPONS_AND_PURCHASE, 0, -1},
    {P, MAPPING_WEAPON_ZOOM_IN, 0, kWheelForward},
    {P, MAPPING_WEAPON_ZOOM_OUT, 0, kWheelBack},
    {28, MAPPING_ENTER_AND_EXIT_TARGETING, 0, -1},
    {31, MAPPING_VEHICLE_BOMB, 0, -1},
    {42, MAPPING_VEHICLE_STEER_X, 1, -1},
    {44, MAPPING_VEHICLE_STEER_X, 0, -1},
    {42, MAPPING_VEHICLE_STEER_LEFT, 0, -1},
    {44, MAPPING_VEHICLE_STEER_RIGHT, 0, -1},
    {42, MAPPING_PED_MOVE_X, 1, -1},
    {44, MAPPING_PED_MOVE_X, 0, -1},
    {43, MAPPING_PED_MOVE_Y, 0, -1},
    {29, MAPPING_PED_MOVE_Y, 1, -1},
    {30, MAPPING_MAGNET, 0, -1},
    {68, MAPPING_SKIP_CUTSCENE, 0, -1},
    {53, MAPPING_SKIP_CUTSCENE, 0, -1},
    {30, MAPPING_GANG_RECRUIT, 0, -1},
    {31, MAPPING_GANG_IGNORE, 0, -1},
    {30, MAPPING_GANG_FOLLOW, 0, -1},
    {31, MAPPING_GANG_HOLD_POSITION, 0, -1},
    {79, MAPPING_RHYTHM_UP, 0, -1},
    {80, MAPPING_RHYTHM_DOWN, 0, -1},
    {81, MAPPING_RHYTHM_LEFT, 0, -1},
    {82, MAPPING_RHYTHM_RIGHT, 0, -1},
    {30, MAPPING_DROP_CRANE, 0, -1},
    {30, MAPPING_DROP_ITEM, 0, -1},
    {30, MAPPING_PHONE, 0, -1},
    {56, MAPPING_NITRO, 0, -1},
    {57, MAPPING_CRANE_UP, 0, -1},
    {55, MAPPING_CRANE_DOWN, 0, -1},
    {68, MAPPING_ACCEPT, 0, -1},
    {53, MAPPING_ACCEPT, 0, -1},
    {0, MAPPING_CANCEL, 0, -1},
    {31, MAPPING_GRAB, 0, -1},
    {31, MAPPING_STINGER, 0, -1},
    {43, MAPPING_MENU_DOWN, 0, -1},
    {80, MAPPING_MENU_DOWN, 0, -1},
    {29, MAPPING_MENU_UP, 0, -1},
    {79, MAPPING_MENU_UP, 0, -1},
    {42, MAPPING_MENU_LEFT, 0, -1},
    {81, MAPPING_MENU_LEFT, 0, -1},
    {44, MAPPING_MENU_RIGHT, 0, -1},
    {82, MAPPING_MENU_RIGHT, 0, -1},
    {68, MAPPING_MENU_ACCEPT, 0, -1},
    {53, MAPPING_MENU_ACCEPT, 0, -1},
    {0, MAPPING_MENU_BACK, 0, -1},
    {26, MAPPING_MENU_BACK, 0, -1},
    {30, MAPPING_GYM_ACTION, 0, -1},
    {55, MAPPING_GYM_EASIER_LEVEL, 0, -1},
    {57, MAPPING_GYM_HARDER_LEVEL, 0, -1},
    {29, MAPPING_BLACK_JACK_SPLIT, 0, -1},
    {44, MAPPING_BLACK_JACK_DOUBLE, 0, -1},
    {42, MAPPING_BLACK_JACK_HIT, 0, -1},
    {43, MAPPING_BLACK_JACK_STAND, 0, -1},
    {57, MAPPING_PLACE_BET, 0, -1},
    {55, MAPPING_REMOVE_BET, 0, -1},
    {57, MAPPING_HELICOPTER_MAGNET_UP, 0, -1},
    {55, MAPPING_HELICOPTER_MAGNET_DOWN, 0, -1},
    {54, MAPPING_LOCK_HYDRAULICS, 0, -1},
    {65, MAPPING_LOCK_HYDRAULICS, 0, -1},
    {P, MAPPING_FLIGHT_ASCEND, 0, kLeftButton},
    {P, MAPPING_FLIGHT_DESCEND, 0, kRightButton},
    {30, MAPPING_FLIGHT_PRIMARY_ATTACK, 0, -1},
    {28, MAPPING_FLIGHT_SECONDARY_ATTACK, 0, -1},
    {81, MAPPING_FLIGHT_ALT_LEFT, 0, -1},
    {82, MAPPING_FLIGHT_ALT_RIGHT, 0, -1},
    {79, MAPPING_FLIGHT_ALT_UP, 0, -1},
    {80, MAPPING_FLIGHT_ALT_DOWN, 0, -1},
    {42, HID_MAPPING_TAKE_COVER_LEFT, 0, -1},
    {44, HID_MAPPING_TAKE_COVER_RIGHT, 0, -1},
    {31, HID_MAPPING_KISS, 0, -1},
};
// clang-format on
static_assert(sizeof kDefaults / sizeof kDefaults[0] == 96);

// Compares ASCII names from the mapping file without regard to case. The cast to unsigned char is
// needed because toupper is undefined for negative char values.
bool EqualIgnoringCase(const char* a, const char* b)
{
    for (; *a && *b; ++a, ++b)
        if (std::toupper(static_cast<unsigned char>(*a)) != std::toupper(static_cast<unsigned char>(*b)))
            return false;
    // The loop stops at the end of the shorter string, so equality needs both to have ended:
    // "KEY_F1" against "KEY_F10" compares the terminator with '0' and fails.
    return *a == *b;
}

// Mapping-file fields are read into buffers of this size; a longer field skips its line.
constexpr size_t kFieldSize = 256;

double Now() { return CInputDevices::platform.timeSeconds(); }

int32_t KeyState(int32_t key) { return CInputDevices::platform.keyGetState(key); }

int32_t PointerButtonState(int32_t pointerInput) { return CInputDevices::platform.touchGetState(0, pointerInput); }

float WheelDelta() { return CInputDevices::platform.touchGetScrollDelta(0); }

// Accepts 98 and 99 although they have no name, and excludes kPointerKey (100), so a binding is
// either a key or a pointer input and never both.
bool IsKeyCode(int32_t key) { return key >= 0 && key < 100; }

bool IsPointerButton(const CKeyBinding& b) { return b.key == CKeyboardActionMap::kPointerKey && b.pointerInput >= 0 && b.pointerInput <= 2; }

bool IsWheel(const CKeyBinding& b)
{
    return b.key == CKeyboardActionMap::kPointerKey && (b.pointerInput == kWheelForward || b.pointerInput == kWheelBack);
}

// Actions a keyboard never offers to the touch widgets and menus.
bool IsWithheld(int32_t action)
{
    // The ranges include both ends: 40 and 50 are withheld, 51 is not. Only IsActionAvailable
    // consults this; IsActionDown still answers for a withheld action that is bound.
    return action == 22 || (action >= 40 && action <= 50) || (action >= 56 && action <= 65) ||
           (action >= 71 && action <= 79) || action == 83 || action == 84;
}

const char* MappingName(int32_t action)
{
    const auto& table = CInputDevice::mappingNames;
    // The sign is tested first because a negative action would become a huge unsigned index in the
    // cast.
    if (action >= 0 && static_cast<uint32_t>(action) < table.count)
        return table.rows[action].name;
    return "MAPPING_UNKNOWN";
}

// The key field written for a binding: the key's or the pointer input's name.
const char* KeyFieldOf(const CKeyBinding& b)
{
    if (b.key == CKeyboardActionMap::kPointerKey) {
        // PointerInputName gives null outside 0-4, as for a binding loaded with an unrecognised
        // key name, so the unknown name is put in its place before the text is formatted.
        const char* name = CKeyboardActionMap::PointerInputName(b.pointerInput);
        return name ? name : kUnknownKey;
    }
    return CKeyboardActionMap::KeyName(b.key);
}

// Splits a cleaned line into up to three blank-separated fields; fields the line lacks keep their text. False when
// one of the three is too long for its buffer.
bool SplitFields(const char* line, char fields[3][kFieldSize])
{
    // Positions and lengths are collected first and copied only after the three fields have passed
    // the length check, so a refused line leaves the buffers as they were.
    const char* starts[3] = {};
    size_t lengths[3] = {};
    int32_t found = 0;
    const char* p = line;
    while (found < 3) {
        while (*p == ' ')
            ++p;
        if (!*p)
            break;
        const char* start = p;
        while (*p && *p != ' ')
            ++p;
        starts[found] = start;
        lengths[found] = static_cast<size_t>(p - start);
        // A length of 255 is the longest accepted, since the terminator needs the last byte of the
        // 256.
        if (lengths[found] >= kFieldSize)
            return false;
        ++found;
    }
    // Text after the third field is not examined: "KEY_W A NO more" gives "KEY_W", "A" and "NO".
    for (int32_t i = 0; i < found; ++i) {
        std::memcpy(fields[i], starts[i], lengths[i]);
        fields[i][lengths[i]] = '\0';
    }
    return true;
}

} // namespace

CKeyboardActionMap::CKeyboardActionMap(const char* imageSetName)
{
    // Marks the queue's entries as empty; iconRequestCount, not the -1, decides which entries are
    // drawn.
    for (CKeyIconRequest& request : iconRequests)
        request = CKeyIconRequest{-1, 0.0f, 0.0f, 0.0f, 0, 0};
    // Cleared first because the table is static: a second keyboard map would otherwise append the
    // 98 names again.
    keyNames.Clear();
    for (int32_t code = 0; code < static_cast<int32_t>(sizeof kKeyNames / sizeof kKeyNames[0]); ++code) {
        CKeyNameRow row{code, {}};
        // The longest names have seven characters, which with the terminator exactly fill the
        // row's eight bytes.
        std::snprintf(row.name, sizeof row.name, "%s", kKeyNames[code]);
        keyNames.Append(row);
    }
    // The texture has to be set between the two calls, while the touch interface's textures are
    // active. With a null name this step is skipped, and DrawActionIcon draws nothing as long as
    // imageSet has no texture.
    if (imageSetName) {
        CTouchControls::ActivateMobileTextures();
        imageSet.SetTexture(imageSetName);
        CTouchControls::DeactivateMobileTextures();
    }
}

CKeyboardActionMap::~CKeyboardActionMap() { imageSet.Release(); }

// The result points into the shared table unless the name is unknown, so it should not be kept
// across the construction of another keyboard map, which rebuilds that table.
const char* CKeyboardActionMap::KeyName(int32_t code)
{
    for (const CKeyNameRow& row : keyNames)
        if (row.code == code)
            return row.name;
    return kUnknownKey;
}

const char* CKeyboardActionMap::PointerInputName(int32_t pointerInput)
{
    return pointerInput >= 0 && pointerInput <= 4 ? kPointerNames[pointerInput] : nullptr;
}

const uint16_t* CKeyboardActionMap::GetKeyText(int32_t code) { return CTextTable::Lookup(KeyName(code)); }

// The first match decides. With the default bindings MAPPING_NEXT_WEAPON gives the text of key 16,
// not that of the right mouse button bound further down.
const uint16_t* CKeyboardActionMap::GetBindingKeyText(int32_t action, uint8_t negate) const
{
    for (const CKeyBinding& b : bindings)
        if (b.action == action && b.negate == negate)
            return CTextTable::Lookup(KeyFieldOf(b));
    return CTextTable::Lookup(kUnknownKey);
}

void CKeyboardActionMap::AddBinding(int32_t key, int32_t action, uint8_t negate, int32_t pointerInput)
{
    // Appends without looking for duplicates, which is how one action gets several inputs. The
    // release time starts at 0.
    bindings.Append(CKeyBinding{key, action, negate, pointerInput, 0.0f});
}

// Because each match is changed, an action with two inputs ends up with the same input twice:
// moving MAPPING_NEXT_WEAPON to key 20 replaces both key 16 and the right mouse button. Pass
// pointerInput -1 with a keyboard key, or GetIconCell will pick a mouse picture for it.
void CKeyboardActionMap::Rebind(int32_t action, int32_t key, uint8_t negate, int32_t pointerInput)
{
    for (CKeyBinding& b : bindings) {
        if (b.action == action && b.negate == negate) {
            b.key = key;
            b.pointerInput = pointerInput;
        }
    }
}

void CKeyboardActionMap::ResetKeyboardToDefaults()
{
    CInputDevice* handler = CInputDevices::handler[0];
    // Kind 2 is what this class reports from GetDeviceKind, and the cast relies on it.
    // FillDefaults is virtual, so the derived table is used; the mapping file is not rewritten
    // here.
    if (handler && CInputDevices::GetActiveDeviceKind() == 2)
        static_cast<CKeyboardActionMap*>(handler)->FillDefaults();
}

// Key and button states 2 and 3 count as down. IsReleased looks for 0, so state 1 satisfies
// neither test.
bool CKeyboardActionMap::IsDown(const CKeyBinding& b) const
{
    if (IsKeyCode(b.key)) {
        const int32_t state = KeyState(b.key);
        return state == 2 || state == 3;
    }
    if (b.key != kPointerKey)
        return false;
    switch (b.pointerInput) {
    case kLeftButton:
    case kRightButton:
    case kMiddleButton: {
        const int32_t state = PointerButtonState(b.pointerInput);
        return state == 2 || state == 3;
    }
    case kWheelForward:
        // The sign of the scroll delta gives the direction; a delta of 0 means neither wheel input
        // is down.
        return WheelDelta() > 0.0f;
    case kWheelBack:
        return WheelDelta() < 0.0f;
    default:
        return false;
    }
}

bool CKeyboardActionMap::IsReleased(const CKeyBinding& b) const
{
    if (IsKeyCode(b.key))
        return KeyState(b.key) == 0;
    if (IsPointerButton(b))
        return PointerButtonState(b.pointerInput) == 0;
    // A wheel notch is down and released in its one frame.
    return IsWheel(b) && IsDown(b);
}

bool CKeyboardActionMap::IsActionBound(int32_t action) const
{
    for (const CKeyBinding& b : bindings)
        if (b.action == action)
            return true;
    return false;
}

bool CKeyboardActionMap::IsActionAvailable(int32_t action) const
{
    // The cheat code input block makes each action unavailable, whatever its bindings.
    if (CCheatCodes::inputBlock || IsWithheld(action))
        return false;
    return IsActionBound(action);
}

// True when an input is being released now and its stored release is less than 0.33 seconds old: a
// release stored at 10.0 makes one at 10.25 a double tap, but not one at 10.5. It has to be asked
// before Update handles the new release, since Update overwrites the stored time and the
// difference would then be near zero.
bool CKeyboardActionMap::IsActionDoubleTapped(int32_t action) const
{
    for (const CKeyBinding& b : bindings) {
        // Wheel inputs are left out because Update stores no release time for them.
        if (b.action != action || IsWheel(b) || !IsReleased(b))
            continue;
        if (Now() - static_cast<double>(b.lastReleaseTime) < static_cast<double>(0.33f))
            return true;
    }
    return false;
}

// A press is reported when the key is let go.
bool CKeyboardActionMap::IsActionJustPressed(int32_t action) const { return IsActionJustReleased(action); }

// Searches on past bindings that are up, so one held input is enough. In the default order
// MAPPING_VEHICLE_STEER_X has key 42 negated and then key 44: 42 alone gives -1, 44 alone gives
// +1, and both together give -1 because 42 is met first.
bool CKeyboardActionMap::IsActionDown(int32_t action, float* value) const
{
    for (const CKeyBinding& b : bindings) {
        if (b.action != action)
            continue;
        if (IsDown(b)) {
            if (value)
                *value = b.negate ? -1.0f : 1.0f;
            return true;
        }
        // Reports 0 for an action that is bound but not down. For an action without a binding the
        // caller's value is not written at all, so it should be set beforehand.
        if (value)
            *value = 0.0f;
    }
    return false;
}

bool CKeyboardActionMap::IsActionJustReleased(int32_t action) const
{
    for (const CKeyBinding& b : bindings)
        if (b.action == action && IsReleased(b))
            return true;
    return false;
}

// Stamps the bindings whose key or button reads as released. The pad number is ignored, as the
// keyboard is shared.
void CKeyboardActionMap::Update(int32_t)
{
    const float now = static_cast<float>(Now());
    for (CKeyBinding& b : bindings) {
        if ((IsKeyCode(b.key) || IsPointerButton(b)) && IsReleased(b))
            b.lastReleaseTime = now;
    }
}

float CKeyboardActionMap::GetActionScale(int32_t action) const
{
    // The first binding of the action decides, even if a later one is of another kind:
    // MAPPING_CAMERA_CLOSER, bound to the wheel by default, gives 0.25, while a key or mouse
    // button gives 1.
    for (const CKeyBinding& b : bindings)
        if (b.action == action)
            return IsWheel(b) ? 0.25f : 1.0f;
    return 1.0f;
}

void CKeyboardActionMap::DrawActionIcon(const char* widgetName, int32_t action, uint8_t alpha, uint8_t negate,
                                        float x, float y, float size)
{
    if (!imageSet.texture)
        return;
    const CIconCellRect r = GetIconCell(widgetName, action, negate);
    // The cap takes the middle 80 percent of the square: a size of 50 gives an inner size of 40
    // and a margin of 5 on each side.
    const float inner = 0.8f * size;
    const float margin = (size - inner) / 2.0f;
    // Texture coordinates as pairs, corner by corner: left top, right top, left bottom, right
    // bottom.
    const float uv[8] = {r.left, r.top, r.right, r.top, r.left, r.bottom, r.right, r.bottom};
    imageSet.DrawQuadUV(x + margin, y + size - margin, x + size - margin, y + margin,
                        CColourRgba(192, 192, 192, alpha), uv);
    // A blank key cap gets the key's name written on it after the 2D drawing.
    if (r.left == 0.0f && r.top == 0.0f && iconRequestCount < kMaxIconRequests)
        iconRequests[iconRequestCount++] = CKeyIconRequest{action, x + margin, y + margin, inner, alpha, negate};
}

void CKeyboardActionMap::DrawDeferred()
{
    for (int32_t i = 0; i < iconRequestCount; ++i) {
        const CKeyIconRequest& request = iconRequests[i];
        // The text renderer's settings are shared state, so each request sets what it depends on
        // before it measures or draws.
        CTextRenderer::SetBox(0, 0);
        CTextRenderer::SetAlignment(0);
        CTextRenderer::SetCentreWidth(static_cast<float>(OsScreenWidth()));
        CTextRenderer::SetProportionalSpacing(1);
        CTextRenderer::SetOutlineSize(1);
        CTextRenderer::SetTypeface(1);
        CTextRenderer::SetTextColour(CColourRgba(255, 255, 255, request.alpha));
        CTextRenderer::SetShadowColour(CColourRgba(0, 0, 0, request.alpha));
        const CKeyBinding* binding = nullptr;
        // The binding is looked up again by action and negate flag, so the name follows a rebind
        // made since the cap was drawn.
        for (const CKeyBinding& b : bindings) {
            if (b.action == request.action && b.negate == request.negate) {
                binding = &b;
                break;
            }
        }
        // A binding that has gone, or that now belongs to the pointer, has no key name to write.
        if (!binding || !IsKeyCode(binding->key))
            continue;
        const uint16_t* text = CTextTable::Lookup(KeyName(binding->key));
        float scale = 0.045f * request.size;
        CTextRenderer::SetTextScale(scale);
        const float width = CTextRenderer::MeasureWidth(text, 1, 0);
        // Names wider than 90 percent of the cap are shrunk in proportion. For a size of 40 the
        // scale starts at 1.8 and the limit is 36; a measured width of 48 gives 1.8 * 36 / 48 =
        // 1.35.
        if (width > 0.9f * request.size) {
            scale = scale * 0.9f * request.size / width;
            CTextRenderer::SetTextScale(scale);
        }
        // Half the line height is taken off the cap's middle to centre the text vertically. The
        // height is read after the final scale has been set, because it depends on it.
        CTextRenderer::DrawString(text, request.x + request.size / 2.0f,
                                  request.y + request.size / 2.0f - CTextRenderer::GetLineHeight() / 2.0f);
        CTextRenderer::SetOutlineSize(0);
        // Flushes the text before the next request changes the renderer's settings.
        CTextRenderer::DrawQueuedText();
    }
    // Empties the queue so that the same names are not written again in the next pass.
    iconRequestCount = 0;
}

void CKeyboardActionMap::ClearDeferred() { iconRequestCount = 0; }

CScreenSprite* CKeyboardActionMap::GetActionIcon(const char* widgetName, int32_t action, float topLeft[2],
                                                 float bottomRight[2])
{
    // The negate flag is given as 0; the default map's GetIconCell ignores both it and the widget
    // name.
    const CIconCellRect r = GetIconCell(widgetName, action, 0);
    if (topLeft) {
        topLeft[0] = r.left;
        topLeft[1] = r.top;
    }
    if (bottomRight) {
        bottomRight[0] = r.right;
        bottomRight[1] = r.bottom;
    }
    return &imageSet;
}

bool CKeyboardActionMap::SaveMappings() const
{
    // Both heading lines contain a semicolon, which makes LoadMappings pass over them.
    std::string text = "; Key, Mapping, Negate (used internally)\n"
                       ";-----------------------------------\n";
    for (const CKeyBinding& b : bindings) {
        char line[64 + sizeof(CMappingNameRow::name)];
        std::snprintf(line, sizeof line, "%s %s %s\n", KeyFieldOf(b), MappingName(b.action), b.negate ? "YES" : "NO");
        text += line;
    }
    // The file lives at the top of the user folder, whatever directory a loader left selected. It is replaced
    // whole, so a failed write keeps the previous mappings.
    CFileAccess::SelectDataFolder("");
    CFileAccess::UseUserDirectory();
    const bool saved = CFileAccess::ReplaceFile(kMappingFile, text.data(), text.size()) != 0;
    // Puts the folder selection back whether or not the write succeeded, since it is shared by the
    // file code.
    CFileAccess::SelectDataFolder("");
    return saved;
}

bool CKeyboardActionMap::LoadMappings(bool fromUserFolder)
{
    if (fromUserFolder) {
        CFileAccess::SelectDataFolder("");
        CFileAccess::UseUserDirectory();
    } else {
        CFileAccess::SelectDataFolder("data");
    }
    OsFile* file = CFileAccess::Open(kMappingFile, "rb");
    if (!file) {
        CFileAccess::SelectDataFolder("");
        return false;
    }

    // Collected apart from the live bindings, so a missing or unusable file cannot leave a
    // half-replaced list.
    CGrowArray<CKeyBinding> loaded;
    char fields[3][kFieldSize] = {};
    while (const char* line = CDataFileLoader::NextCleanLine(file)) {
        // A semicolon anywhere in the line, not just at its start, makes the whole line a comment.
        if (!*line || std::strchr(line, ';'))
            continue;
        if (!SplitFields(line, fields))
            continue;
        // Starts as the pointer, so a field that names no key is then tried against the pointer
        // names. If that fails too, the input stays -1 and the binding is kept but never reads as
        // down or released.
        int32_t key = kPointerKey;
        for (const CKeyNameRow& row : keyNames) {
            if (EqualIgnoringCase(row.name, fields[0])) {
                key = row.code;
                break;
            }
        }
        int32_t pointerInput = -1;
        for (int32_t i = 0; i < 5; ++i)
            if (EqualIgnoringCase(kPointerNames[i], fields[0]))
                pointerInput = i;
        const int32_t action = MappingIdFromName(fields[1]);
        if (action == MAPPING_UNKNOWN)
            continue;
        // YES in any letter case sets the flag; other text means the positive direction.
        const uint8_t negate = EqualIgnoringCase(fields[2], "YES") ? 1 : 0;
        loaded.Append(CKeyBinding{key, action, negate, pointerInput, 0.0f});
    }
    CFileAccess::SelectDataFolder("");
    CFileAccess::Close(file);
    // A file without one usable line is no better than none: the bindings stay.
    if (loaded.count == 0)
        return false;
    // The whole list is replaced rather than merged: a default action that the file does not
    // mention ends up unbound.
    bindings.TakeFrom(loaded);
    return true;
}

CKeyboardDefaultMap::CKeyboardDefaultMap(const char* imageSet) : CKeyboardActionMap(imageSet)
{
    // Called here and not in the base constructor, where virtual dispatch would not reach this
    // class's table yet. The defaults come first so that they remain when LoadMappings fails,
    // which is why its result can be ignored.
    FillDefaults();
    LoadMappings(true);
}

void CKeyboardDefaultMap::FillDefaults()
{
    // Without this a reset during play would add the defaults to the player's bindings instead of
    // replacing them.
    bindings.Clear();
    for (const DefaultBinding& d : kDefaults)
        AddBinding(d.key, d.action, d.negate, d.pointerInput);
}

CIconCellRect CKeyboardDefaultMap::GetIconCell(const char*, int32_t action, uint8_t) const
{
    // Row and column in a three by three sheet for each pointer input; both wheel directions share
    // one cell.
    static const int32_t kCells[5][2] = {{0, 1}, {0, 2}, {1, 0}, {1, 1}, {1, 1}};
    int32_t row = 0;
    int32_t column = 0;
    // There is no early exit, so the last pointer binding of the action wins, even over a key
    // listed before it. MAPPING_NEXT_WEAPON therefore shows the right button: row 1, column 0,
    // spanning 0 to 0.33333 across and 0.33333 to 0.66666 down the texture.
    for (const CKeyBinding& b : bindings) {
        if (b.action == action && b.pointerInput >= 0 && b.pointerInput <= 4) {
            row = kCells[b.pointerInput][0];
            column = kCells[b.pointerInput][1];
        }
    }
    // This step, not exactly one third.
    const float k = 0.33333f;
    return CIconCellRect{static_cast<float>(column) * k, static_cast<float>(row + 1) * k,
                         static_cast<float>(column + 1) * k, static_cast<float>(row) * k};
}
