/*
 * Turns gamepad inputs into game actions and finds the icon cell that shows an action's input.
 * Each controller class fills the inherited binding list from one column of a default table, and
 * the queries then search that list by action id and combine live pad readings with the state that
 * Update keeps in each binding. Queries that compare the stored axis value with the live one see a
 * change only until the next Update, whereas the pressed and released edges of an axis exist only
 * after Update has set them. Icons take a separate path: GetIconCell picks an image set, and
 * IconCellIn turns the binding into texture coordinates.
 */
#include "Code/input/GamepadActionMap.h"

#include <cmath>
#include <cstring>

#include "Code/gameplay/CheatCodes.h"
#include "Code/hud/TouchControls.h"
#include "Code/input/InputDevices.h"

namespace {

// Default bindings: per mapping id the input of each handler column; kNone unbound, kPauseThenA the two bindings
// pause (4) then A (0), so that A gives the image cell.
constexpr int8_t kNone = -1;
// Must differ from kNone and from every real input number, because AddDefaults tests for it before
// it treats the value as an input.
constexpr int8_t kPauseThenA = -2;
// The order must match the order of values in each kDefaults row, since an enumerator is used
// directly as the index. kColumns stays last so that it equals the number of columns, here 7.
enum Column : int32_t { kXbox360, kPS3, kKind12, kKind14, kMoga, kMogaPocket, kIOSSimple, kColumns };

// One action with its default input per controller column. Rows are appended in table order, and
// that order matters where a lookup stops at the first binding found.
struct DefaultRow {
    // Ids and inputs are stored in 8 bits. A constant above 127 in the braces of kDefaults would
    // be a narrowing error, so a larger id needs a wider type here.
    int8_t id;
    int8_t input[kColumns];
};

// One-letter aliases that keep the table below narrow enough to read as aligned columns.
constexpr int8_t N = kNone;
constexpr int8_t B = kPauseThenA;

// clang-format off
const DefaultRow kDefaults[] = {
    {MAPPING_ATTACK,                             { 1,  1,  1,  1,  1,  1,  1}},
    {MAPPING_SPRINT,                             { 0,  0,  0,  0,  0,  0,  0}},
    {MAPPING_JUMP,                               { 2,  2,  2,  2,  2,  2,  2}},
    {MAPPING_CROUCH,                             {12, 12, 12, 12,  9,  N,  N}},
    {MAPPING_ENTER_CAR,                          { 3,  3,  3,  3,  3,  3,  3}},
    {MAPPING_BRAKE,                              { 2,  2,  2, 68, 68,  6,  6}},
    {MAPPING_HANDBRAKE,                          { 7,  7,  7,  2,  2,  2,  2}},
    {MAPPING_ACCELERATE,                         { 0,  0,  0, 69, 69,  7,  7}},
    {MAPPING_CAMERA_CLOSER,                      { 5,  5, 13,  5,  N,  5,  N}},
    {MAPPING_CAMERA_FARTHER,                     { 5,  5, 13,  5,  N,  5,  N}},
    {MAPPING_HORN,                               {12, 12, 12, 12,  8,  N,  N}},
    {MAPPING_RADIO_PREV_STATION,                 { 8,  8,  8,  8, 10,  N,  N}},
    {MAPPING_RADIO_NEXT_STATION,                 { 9,  9,  9,  9, 11,  N,  N}},
    {MAPPING_VITAL_STATS,                        {10,  6,  6, 10,  N,  N,  N}},
    {MAPPING_NEXT_WEAPON,                        {69, 69, 69,  7,  7,  N,  N}},
    {MAPPING_PREV_WEAPON,                        {68, 68, 68,  6,  6,  N,  N}},
    {MAPPING_RADAR,                              { 4,  4,  4,  4,  4,  4,  4}},
    {MAPPING_PED_LOOK_BACK,                      {13, 13,  N, 13,  N,  N,  N}},
    {MAPPING_VEHICLE_LOOK_LEFT,                  {68, 68, 68,  6,  6,  N,  N}},
    {MAPPING_VEHICLE_LOOK_RIGHT,                 {69, 69, 69,  7,  7,  N,  N}},
    {MAPPING_MISSION_START_AND_CANCEL,           { 3,  3,  3,  3,  8,  3,  3}},
    {MAPPING_MISSION_START_AND_CANCEL_VIGILANTE, {13, 13, 13, 13,  8,  N,  N}},
    {MAPPING_VEHICLE_STEER_X,                    {64, 64, 64, 64, 64, 64, 64}},
    {MAPPING_VEHICLE_STEER_Y,                    {65, 65, 65, 65, 65, 65, 65}},
    {MAPPING_LOOK_X,                             {66, 66, 66, 66, 66, 66,  N}},
    {MAPPING_LOOK_Y,                             {67, 67, 67, 67, 67, 67,  N}},
    {MAPPING_PED_MOVE_X,                         {64, 64, 64, 64, 64, 64, 64}},
    {MAPPING_PED_MOVE_Y,                         {65, 65, 65, 65, 65, 65, 65}},
    {MAPPING_AUTO_HYDRAULICS,                    { 1,  1,  1,  1,  1,  1,  1}},
    {MAPPING_SWAP_WEAPONS_AND_PURCHASE,          { 6,  6,  6, 68,  6,  6,  6}},
    {MAPPING_WEAPON_ZOOM_IN,                     {68, 68, 68,  6,  6,  2,  2}},
    {MAPPING_WEAPON_ZOOM_OUT,                    {69, 69, 69,  7,  7,  0,  0}},
    {MAPPING_ENTER_AND_EXIT_TARGETING,           { 7,  7,  7, 69, 69,  7,  7}},
    {MAPPING_VEHICLE_BOMB,                       {10, 10, 10, 10,  9,  0,  0}},
    {MAPPING_TURRET_LEFT,                        {68, 68, 68,  6,  6,  N,  N}},
    {MAPPING_TURRET_RIGHT,                       {69, 69, 69,  7,  7,  N,  N}},
    {MAPPING_MAGNET,                             { 1,  1,  1,  1,  1,  1,  1}},
    {MAPPING_SKIP_CUTSCENE,                      { B,  B,  B,  B,  B,  B,  B}},
    {MAPPING_GANG_RECRUIT,                       {10, 10, 10, 10, 10,  N,  N}},
    {MAPPING_GANG_IGNORE,                        {11, 11, 11, 11, 11,  N,  N}},
    {MAPPING_GANG_FOLLOW,                        { 8,  8,  8,  8,  8,  N,  N}},
    {MAPPING_GANG_HOLD_POSITION,                 { 9,  9,  9,  9,  9,  N,  N}},
    {MAPPING_RHYTHM_UP,                          {65, 65, 65, 65, 65, 65, 65}},
    {MAPPING_RHYTHM_DOWN,                        {65, 65, 65, 65, 65, 65, 65}},
    {MAPPING_RHYTHM_LEFT,                        {64, 64, 64, 64, 64, 64, 64}},
    {MAPPING_RHYTHM_RIGHT,                       {64, 64, 64, 64, 64, 64, 64}},
    {MAPPING_DROP_CRANE,                         { 1,  1,  1,  1,  1,  1,  1}},
    {MAPPING_DROP_ITEM,                          { 3,  3,  3,  3,  3,  3,  3}},
    {MAPPING_PHONE,                              { 6,  6,  6, 68,  6,  6,  6}},
    {MAPPING_NITRO,                              { 1,  1,  1,  1,  1,  1,  1}},
    {MAPPING_CRANE_UP,                           { 2,  2,  2,  2,  2,  2,  2}},
    {MAPPING_CRANE_DOWN,                         { 0,  0,  0,  0,  0,  0,  0}},
    {MAPPING_ACCEPT,                             { 0,  0,  0,  0,  0,  0,  0}},
    {MAPPING_CANCEL,                             { 3,  3,  3,  3,  3,  3,  3}},
    {MAPPING_GRAB,                               { 6,  7,  7,  0,  7,  N,  N}},
    {MAPPING_STINGER,                            { 1,  1,  1,  1,  1,  1,  1}},
    {MAPPING_MENU_DOWN,                          { 9,  9,  9,  9,  9,  N,  N}},
    {MAPPING_MENU_UP,                            { 8,  8,  8,  8,  8,  N,  N}},
    {MAPPING_MENU_LEFT,                          {10, 10, 10, 10, 10,  N,  N}},
    {MAPPING_MENU_RIGHT,                         {11, 11, 11, 11, 11,  N,  N}},
    {MAPPING_MENU_ACCEPT,                        { B,  B,  B,  B,  B,  B,  B}},
    {MAPPING_MENU_BACK,                          { 1,  1,  1,  1,  1,  1,  1}},
    {MAPPING_MENU_MAP,                           { 5,  5,  3,  3,  3,  5,  3}},
    {MAPPING_ARCADE_BUTTON,                      { 0,  0,  0,  0,  0,  0,  0}},
    {MAPPING_ARCADE_POWER_OFF,                   { 3,  3,  3,  3,  3,  3,  3}},
    {MAPPING_ARCADE_RESET,                       { 5,  5,  N,  N,  N,  5,  N}},
    {MAPPING_ARCADE_JOYSTICK,                    {64, 64, 64, 64, 64, 64, 64}},
    {MAPPING_GYM_ACTION,                         { 0,  0,  0,  2,  0,  0,  0}},
    {MAPPING_GYM_EASIER_LEVEL,                   {10, 10, 10, 10, 10,  6,  6}},
    {MAPPING_GYM_HARDER_LEVEL,                   {11, 11, 11, 11, 11,  7,  7}},
    {MAPPING_BLACK_JACK_SPLIT,                   { 7,  7,  7,  7,  7,  7,  7}},
    {MAPPING_BLACK_JACK_DOUBLE,                  { 2,  2,  2,  2,  2,  2,  2}},
    {MAPPING_BLACK_JACK_HIT,                     { 0,  0,  0,  0,  0,  0,  0}},
    {MAPPING_BLACK_JACK_STAND,                   { 1,  1,  1,  1,  1,  1,  1}},
    {MAPPING_PLACE_BET,                          { 1,  1,  1,  1,  1,  1,  1}},
    {MAPPING_REMOVE_BET,                         { 2,  2,  2,  2,  2,  2,  2}},
    {MAPPING_NEXT_TARGET,                        {69,  N,  N,  7,  N,  N,  N}},
    {MAPPING_PREV_TARGET,                        {68,  N,  N,  6,  N,  N,  N}},
    {MAPPING_WAYPOINT_BLIP,                      { 0,  0,  0,  0,  0,  0,  0}},
    {MAPPING_HELICOPTER_MAGNET_UP,               {10,  8,  8, 10,  8,  N,  N}},
    {MAPPING_HELICOPTER_MAGNET_DOWN,             {11,  9,  9, 11,  9,  N,  N}},
    {MAPPING_LOCK_HYDRAULICS,                    {13, 13, 13, 13,  9,  9,  9}},
    {MAPPING_FLIGHT_PRIMARY_ATTACK,              { 7,  7,  7,  1,  0,  0,  0}},
    {MAPPING_FLIGHT_SECONDARY_ATTACK,            { 1,  1,  1,  0,  1,  1,  1}},
    {MAPPING_BASKETBALL_SHOOT,                   { 1,  1,  1,  0,  1,  1,  1}},
    {MAPPING_BUNNY_HOP,                          { 6,  N,  N,  0,  N,  N,  N}},
    {MAPPING_MAP_ZOOM_IN,                        { 6,  6,  6,  6,  6,  6,  6}},
    {MAPPING_MAP_ZOOM_OUT,                       { 7,  7,  7,  7,  7,  7,  7}},
    {HID_MAPPING_ALT_ATTACK,                     { 0,  N,  N,  0,  N,  N,  N}},
    {HID_MAPPING_BLOCK,                          { 2,  N,  N,  2,  N,  N,  N}},
    {HID_MAPPING_TAKE_COVER_LEFT,                {68,  6,  6,  6,  6,  6,  6}},
    {HID_MAPPING_TAKE_COVER_RIGHT,               {69,  7,  7,  7,  7,  7,  7}},
    {HID_MAPPING_TOGGLE_LANDING_GEAR,            {12,  N,  N, 12,  N,  N,  N}},
    {HID_MAPPING_KISS,                           { 6,  6,  6,  6,  6,  6,  6}},
    {MAPPING_DANCING_UP,                         { 3,  N,  N,  3,  N,  N,  N}},
    {MAPPING_DANCING_DOWN,                       { 0,  N,  N,  0,  N,  N,  N}},
    {MAPPING_DANCING_LEFT,                       { 2,  N,  N,  2,  N,  N,  N}},
    {MAPPING_DANCING_RIGHT,                      { 1,  N,  N,  1,  N,  N,  N}},
};
// clang-format on

// Actions a controller never offers to the touch widgets and menus.
bool IsWithheld(int32_t action)
{
    // These are raw action ids, so renumbering the mapping constants means revisiting this list.
    // It affects IsActionAvailable alone; the pressed, down and released queries still answer for
    // a withheld action.
    switch (action) {
    case 12: case 13: case 14: case 15: case 17: case 22: case 34: case 35:
    case 50: case 56: case 57: case 58: case 59: case 83: case 84:
        return true;
    default:
        // Both ends of each range are included: 40 and 45 are withheld, 39 and 46 are not.
        return (action >= 40 && action <= 45) || (action >= 62 && action <= 65) || (action >= 71 && action <= 79);
    }
}

// The (row, column) of an input in an image set; false for an input without a cell there.
bool CellOf(int32_t set, int32_t input, int32_t& row, int32_t& column)
{
    // IconCellIn passes an ImageSet converted to int32_t, so these values have to agree with that
    // enumeration. The three A variants share one layout and differ only in which of inputs 4 and
    // 5 have a cell.
    enum { A = 0, AWithout5 = 1, AWithout4And5 = 2, M = 3, P = 4, S = 5 };
    const bool setA = set == A || set == AWithout5 || set == AWithout4And5;
    // Writes the result and returns true so that each case fits in one expression. On a false
    // return row and column stay untouched, and the caller must not read them.
    auto cell = [&](int32_t r, int32_t c) {
        row = r;
        column = c;
        return true;
    };
    switch (input) {
    // The column is the input number itself, so input 2 gives (1, 2) in every set.
    case 0: case 1: case 2: case 3:
        return cell(1, input);
    case 4:
        return set == AWithout4And5 ? false : cell(0, 1);
    // Only the full A set and P have a cell for 5; both reduced A sets refuse it, as do M and S.
    case 5:
        return set == A || set == P ? cell(0, 0) : false;
    case 6:
        return set == P ? cell(2, 0) : cell(2, 2);
    case 7:
        return set == P ? cell(2, 1) : cell(2, 3);
    // For inputs 8 to 11 the M cell lies one column to the left of the A cell: 8 is column 4 in A
    // and 3 in M, 9 is column 1 in A and 0 in M. P and S have no cell for them.
    case 8:
        return setA ? cell(3, 4) : set == M ? cell(3, 3) : false;
    case 9:
        return setA ? cell(3, 1) : set == M ? cell(3, 0) : false;
    case 10:
        return setA ? cell(3, 2) : set == M ? cell(3, 1) : false;
    case 11:
        return setA ? cell(3, 3) : set == M ? cell(3, 2) : false;
    case 12:
        return setA ? cell(5, 0) : false;
    case 13:
        return setA ? cell(6, 0) : false;
    // Inputs 64 and 65 share one picture except in S, which shows 64 at (0, 2) and 65 at (0, 3).
    case 64:
        return setA ? cell(3, 0) : cell(0, 2);
    case 65:
        return setA ? cell(3, 0) : set == S ? cell(0, 3) : cell(0, 2);
    // S has already given (0, 3) to input 65, and it has no cell for 66 or 67.
    case 66: case 67:
        return setA ? cell(4, 0) : set == S ? false : cell(0, 3);
    case 68:
        return setA || set == M ? cell(2, 0) : false;
    case 69:
        return setA || set == M ? cell(2, 1) : false;
    default:
        return false;
    }
}

// Kept in double; Update narrows it to float when it stores a release time.
double Now() { return CInputDevices::platform.timeSeconds(); }

// The callers below read 2 as a fresh press, 2 or 3 as down, and 0 as a release.
int32_t ButtonState(int32_t pad, int32_t input) { return CInputDevices::platform.gamepadGetKeyState(pad, input); }

float AxisValue(int32_t pad, int32_t input) { return CInputDevices::platform.gamepadGetAxis(pad, input); }

// Within the double-tap window of a release at lastRelease: compared in double precision with the 32-bit 0.33.
bool WithinDoubleTap(float lastRelease) { return Now() - static_cast<double>(lastRelease) < static_cast<double>(0.33f); }

} // namespace

// A null name skips the texture setup; bindings and queries work without an image. The name is set
// between the activate and deactivate calls, so the two must stay paired around SetTexture.
CGamepadActionMap::CGamepadActionMap(const char* imageSetName)
{
    if (imageSetName) {
        CTouchControls::ActivateMobileTextures();
        imageSet.SetTexture(imageSetName);
        CTouchControls::DeactivateMobileTextures();
    }
}

// GetActionIcon hands out a pointer to this sprite, so such a pointer must not be used after the
// map is destroyed.
CGamepadActionMap::~CGamepadActionMap() { imageSet.Release(); }

// Appends without looking for an existing entry, so one action can own several inputs and one
// input can serve several actions. The edges, axis value and release time start at zero.
void CGamepadActionMap::AddBinding(int32_t input, int32_t action)
{
    bindings.Append(CGamepadBinding{input, action, 0, 0, 0.0f, 0.0f});
}

// The column is not range-checked and must lie from 0 to kColumns - 1. For kMoga, MAPPING_ATTACK
// adds input 1, MAPPING_CAMERA_CLOSER adds nothing, and MAPPING_MENU_ACCEPT adds two bindings, 4
// and 0.
void CGamepadActionMap::AddDefaults(int32_t column)
{
    for (const DefaultRow& row : kDefaults) {
        const int8_t input = row.input[column];
        // The order decides two results: GetInputForAction returns the first binding, 4, while
        // IconCellIn keeps the last one that has a cell, 0.
        if (input == kPauseThenA) {
            AddBinding(4, row.id);
            AddBinding(0, row.id);
        } else if (input != kNone) {
            AddBinding(input, row.id);
        }
    }
}

// The first binding in list order wins, so MAPPING_SKIP_CUTSCENE reports 4 although 0 triggers it
// as well. Returns -1 when the action has no binding.
int32_t CGamepadActionMap::GetInputForAction(int32_t action) const
{
    for (const CGamepadBinding& b : bindings)
        if (b.action == action)
            return b.input;
    return -1;
}

bool CGamepadActionMap::IsActionBound(int32_t action) const { return GetInputForAction(action) != -1; }

// The cheat input block hides every action here, whether bound or not. This tells whether an
// action can be offered, not whether it is being pressed.
bool CGamepadActionMap::IsActionAvailable(int32_t action) const
{
    if (CCheatCodes::inputBlock || IsWithheld(action))
        return false;
    return IsActionBound(action);
}

// True at the second release, when the previous one is less than 0.33 seconds old: releases at
// 10.0 and 10.2 count, 10.0 and 10.4 do not. It has to run before Update in a frame, because
// Update overwrites lastReleaseTime with the current release, after which a single tap would pass
// the test.
bool CGamepadActionMap::IsActionDoubleTapped(int32_t action) const
{
    const int32_t pad = CInputDevices::currentSlot;
    for (const CGamepadBinding& b : bindings) {
        if (b.action != action)
            continue;
        if (!IsAxisInput(b.input)) {
            // A release seen now is measured against the time stored by an earlier Update.
            if (ButtonState(pad, b.input) == 0 && WithinDoubleTap(b.lastReleaseTime))
                return true;
        } else if (b.lastAxis > 0.5f && AxisValue(pad, b.input) < 0.5f && WithinDoubleTap(b.lastReleaseTime)) {
            return true;
        }
    }
    return false;
}

// For buttons any pressed binding is enough, but the first axis binding ends the search with its
// own edge, even when that edge is 0 and a later button is pressed. Buttons are read from the
// current slot, whereas the axis edge comes from the pad last given to Update, so the two should
// be the same pad.
bool CGamepadActionMap::IsActionJustPressed(int32_t action) const
{
    const int32_t pad = CInputDevices::currentSlot;
    for (const CGamepadBinding& b : bindings) {
        if (b.action != action)
            continue;
        if (IsAxisInput(b.input))
            return b.pressedEdge != 0;
        if (ButtonState(pad, b.input) == 2)
            return true;
    }
    return false;
}

// Writes the strength to value when the pointer is not null: the signed reading for an axis, 1 or
// 0 for a button. With no binding for the action value is left untouched, so callers should
// initialise it.
bool CGamepadActionMap::IsActionDown(int32_t action, float* value) const
{
    const int32_t pad = CInputDevices::currentSlot;
    for (const CGamepadBinding& b : bindings) {
        if (b.action != action)
            continue;
        if (IsAxisInput(b.input)) {
            const float live = AxisValue(pad, b.input);
            if (value)
                *value = live;
            // The sign is ignored and the limit is lower than the 0.5 used for edges. A reading of
            // -0.3 counts as down and one of 0.05 does not, yet value receives both.
            return std::fabs(live) > 0.1f;
        }
        const int32_t state = ButtonState(pad, b.input);
        if (state == 2 || state == 3) {
            if (value)
                *value = 1.0f;
            return true;
        }
        // No return here, since a later binding of the same action may still be down and replace
        // this 0 with 1.
        if (value)
            *value = 0.0f;
    }
    return false;
}

// Follows the same search rule as IsActionJustPressed: any button reading of 0 counts, and the
// first axis binding decides on its stored edge alone.
bool CGamepadActionMap::IsActionJustReleased(int32_t action) const
{
    const int32_t pad = CInputDevices::currentSlot;
    for (const CGamepadBinding& b : bindings) {
        if (b.action != action)
            continue;
        if (IsAxisInput(b.input))
            return b.releasedEdge != 0;
        if (ButtonState(pad, b.input) == 0)
            return true;
    }
    return false;
}

// Refreshes the stored state of each binding from the given pad. Call it once per frame: a second
// call compares the axis with the value just stored and clears the edges before anyone has read
// them.
void CGamepadActionMap::Update(int32_t pad)
{
    const float now = static_cast<float>(Now());
    for (CGamepadBinding& b : bindings) {
        if (!IsAxisInput(b.input)) {
            // Buttons need no stored edges because the platform state already tells a press from a
            // release; only the release time is kept, for the double-tap test.
            if (ButtonState(pad, b.input) == 0)
                b.lastReleaseTime = now;
            continue;
        }
        // Cleared first so that an edge lasts exactly from one Update to the next.
        b.pressedEdge = 0;
        b.releasedEdge = 0;
        const float v = AxisValue(pad, b.input);
        // Only the positive side makes edges. A move from 0.8 to 0.3 is a release and one from 0.2
        // to 0.8 a press, while a swing from 0 to -0.9 is neither.
        if (b.lastAxis > 0.5f && v < 0.5f) {
            b.lastReleaseTime = now;
            b.releasedEdge = 1;
        }
        if (b.lastAxis < 0.5f && v > 0.5f)
            b.pressedEdge = 1;
        // Stored last, because both tests above need the value from the previous call.
        b.lastAxis = v;
    }
}

bool CGamepadActionMap::IsActionAxisPositiveReleased(int32_t action) const
{
    for (const CGamepadBinding& b : bindings)
        if (b.action == action && IsAxisInput(b.input))
            return b.lastAxis > 0.5f && std::fabs(AxisValue(CInputDevices::currentSlot, b.input)) < 0.5f;
    return false;
}

// Mirror of the positive case: a stored -0.9 with a live -0.2 is a release. Update keeps no edge
// for this side, so the comparison with the live axis is the only way to detect it.
bool CGamepadActionMap::IsActionAxisNegativeReleased(int32_t action) const
{
    for (const CGamepadBinding& b : bindings)
        if (b.action == action && IsAxisInput(b.input))
            return b.lastAxis < -0.5f && std::fabs(AxisValue(CInputDevices::currentSlot, b.input)) < 0.5f;
    return false;
}

// Uses the value stored by the last Update, not a live reading, so it keeps its answer between
// updates. Only the first axis binding of the action is looked at; button bindings are skipped.
bool CGamepadActionMap::IsActionAxisPositive(int32_t action) const
{
    for (const CGamepadBinding& b : bindings)
        if (b.action == action && IsAxisInput(b.input))
            return b.lastAxis > 0.5f;
    return false;
}

// Together with IsActionAxisPositive this lets two opposite actions share one axis, as
// MAPPING_RHYTHM_LEFT and MAPPING_RHYTHM_RIGHT share input 64.
bool CGamepadActionMap::IsActionAxisNegative(int32_t action) const
{
    for (const CGamepadBinding& b : bindings)
        if (b.action == action && IsAxisInput(b.input))
            return b.lastAxis < -0.5f;
    return false;
}

// Looks past button bindings, so an action with both kinds is reported as being on an axis.
bool CGamepadActionMap::IsActionOnAxis(int32_t action) const
{
    for (const CGamepadBinding& b : bindings)
        if (b.action == action && IsAxisInput(b.input))
            return true;
    return false;
}

// Draws a square of the given size with a fixed grey tint; only the opacity varies. Without a
// texture it does nothing. The controller classes below ignore negate when they choose the cell.
void CGamepadActionMap::DrawActionIcon(const char* widgetName, int32_t action, uint8_t alpha, uint8_t negate,
                                       float x, float y, float size)
{
    if (!imageSet.texture)
        return;
    const CIconCellRect r = GetIconCell(widgetName, action, negate);
    // Upright: the cell's top-left corner at (x, y).
    const float uv[8] = {r.left, r.top, r.right, r.top, r.left, r.bottom, r.right, r.bottom};
    imageSet.DrawQuadUV(x, y + size, x + size, y, CColourRgba(192, 192, 192, alpha), uv);
}

// Lets the caller draw the icon itself. Either corner pointer may be null, and the sprite address
// is returned even when no texture is loaded, so the caller has to check for that. The map keeps
// ownership of the sprite.
CScreenSprite* CGamepadActionMap::GetActionIcon(const char* widgetName, int32_t action, float topLeft[2],
                                                float bottomRight[2])
{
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

// Finds the cell in two steps, first from the bindings and then from the widget name, which
// overrides the binding. An action without any cell in the set ends up at (0, 0).
CIconCellRect CGamepadActionMap::IconCellIn(ImageSet set, const char* widgetName, int32_t action) const
{
    int32_t row = 0;
    int32_t column = 0;
    // There is no break, so the last binding with a cell wins. For inputs 4 and then 0 this first
    // gives (0, 1) and then (1, 0), which is the one kept.
    for (const CGamepadBinding& b : bindings) {
        // Left uninitialised on purpose of the test order: they are read only after CellOf has
        // returned true and filled them.
        int32_t r, c;
        if (b.action == action && CellOf(set, b.input, r, c)) {
            row = r;
            column = c;
        }
    }
    // The A sets are laid out as an 8 by 8 grid, the others as 4 by 4, and the direction cells in
    // row 5 exist only in the larger grid.
    const bool large = set == kSetA || set == kSetAWithout5 || set == kSetAWithout4And5;
    // The null check also protects strstr, which needs a valid string.
    if (large && widgetName) {
        static const struct {
            const char* name;
            int32_t row, column;
        } kWidgetCells[] = {
            {"widget_ped_move_left", 5, 2},      {"widget_ped_move_right", 5, 3},
            {"widget_vehicle_steer_left", 5, 2}, {"widget_vehicle_steer_right", 5, 3},
            {"widget_ped_move_up", 5, 4},        {"widget_ped_move_down", 5, 1},
        };
        for (const auto& w : kWidgetCells) {
            // Matches anywhere in the name, so a prefix or suffix does no harm. A widget named
            // widget_ped_move_left gets (5, 2) whatever its action is bound to.
            if (std::strstr(widgetName, w.name)) {
                row = w.row;
                column = w.column;
                break;
            }
        }
    }
    // Cell (1, 2) gives 0.25, 0.25, 0.375, 0.125 in the 8 grid and 0.5, 0.5, 0.75, 0.25 in the 4
    // grid. The second value is the edge at row + 1 and the fourth the edge at row, so the larger
    // vertical coordinate comes first.
    const float n = large ? 8.0f : 4.0f;
    return CIconCellRect{static_cast<float>(column) / n, static_cast<float>(row + 1) / n,
                         static_cast<float>(column + 1) / n, static_cast<float>(row) / n};
}

// The base constructor loads the image and the body then adds the bindings; the classes below
// follow the same pattern and differ in column and image set.
CGamepadMapXbox360::CGamepadMapXbox360(const char* imageSet) : CGamepadActionMap(imageSet) { AddDefaults(kXbox360); }
CIconCellRect CGamepadMapXbox360::GetIconCell(const char* widgetName, int32_t action, uint8_t) const
{
    return IconCellIn(kSetA, widgetName, action);
}

CGamepadMapPS3::CGamepadMapPS3(const char* imageSet) : CGamepadActionMap(imageSet) { AddDefaults(kPS3); }
CIconCellRect CGamepadMapPS3::GetIconCell(const char* widgetName, int32_t action, uint8_t) const
{
    return IconCellIn(kSetA, widgetName, action);
}

// Shares the kPS3 column, so an edit to that column changes this controller too.
CGamepadMapMogaPro::CGamepadMapMogaPro(const char* imageSet) : CGamepadActionMap(imageSet) { AddDefaults(kPS3); }
CIconCellRect CGamepadMapMogaPro::GetIconCell(const char* widgetName, int32_t action, uint8_t) const
{
    return IconCellIn(kSetA, widgetName, action);
}

CGamepadMapKind12::CGamepadMapKind12(const char* imageSet) : CGamepadActionMap(imageSet) { AddDefaults(kKind12); }
CIconCellRect CGamepadMapKind12::GetIconCell(const char* widgetName, int32_t action, uint8_t) const
{
    // The kKind12 column binds nothing to input 5, which fits an image set without a cell for it.
    return IconCellIn(kSetAWithout5, widgetName, action);
}

CGamepadMapKind14::CGamepadMapKind14(const char* imageSet) : CGamepadActionMap(imageSet) { AddDefaults(kKind14); }
CIconCellRect CGamepadMapKind14::GetIconCell(const char* widgetName, int32_t action, uint8_t) const
{
    // Input 4 has no cell in this set, so for MAPPING_MENU_ACCEPT only the binding to 0 supplies
    // an icon.
    return IconCellIn(kSetAWithout4And5, widgetName, action);
}

CGamepadMapMoga::CGamepadMapMoga(const char* imageSet) : CGamepadActionMap(imageSet) { AddDefaults(kMoga); }
CIconCellRect CGamepadMapMoga::GetIconCell(const char* widgetName, int32_t action, uint8_t) const
{
    // The M set uses the 4 by 4 grid, so widget names have no influence on the cell here.
    return IconCellIn(kSetM, widgetName, action);
}

CGamepadMapMogaPocket::CGamepadMapMogaPocket(const char* imageSet) : CGamepadActionMap(imageSet)
{
    AddDefaults(kMogaPocket);
}
CIconCellRect CGamepadMapMogaPocket::GetIconCell(const char* widgetName, int32_t action, uint8_t) const
{
    // P places inputs 6 and 7 at columns 0 and 1 of row 2, where the other sets use columns 2 and
    // 3.
    return IconCellIn(kSetP, widgetName, action);
}

CGamepadMapIOSSimple::CGamepadMapIOSSimple(const char* imageSet) : CGamepadActionMap(imageSet)
{
    AddDefaults(kIOSSimple);
}
CIconCellRect CGamepadMapIOSSimple::GetIconCell(const char* widgetName, int32_t action, uint8_t) const
{
    // The kIOSSimple column leaves MAPPING_LOOK_X and MAPPING_LOOK_Y unbound, in line with the S
    // set having no cell for 66 and 67.
    return IconCellIn(kSetS, widgetName, action);
}
