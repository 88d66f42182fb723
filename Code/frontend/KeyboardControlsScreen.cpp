/*
 * Shows the keyboard bindings as a scrolling list, one page for on foot and one for vehicles, and
 * lets the player rebind, reset or check them. BuildPage fills bindingRows from a static table and
 * adds one list item per row, tied to it by index. Selecting an item sets waitingForKey; Update
 * then polls the devices and hands the first input found to Bind, which rewrites the mapping and
 * saves it. Draw raises the conflict flag and lays out the tab rectangles, and the next Update
 * uses both, so the two methods depend on each other from frame to frame.
 */
#include "Code/frontend/KeyboardControlsScreen.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

#include "Code/Core/PlayerRecord.h"
#include "Code/frontend/MenuInput.h"
#include "Code/frontend/MenuManager.h"
#include "Code/hud/ScreenSprite.h"
#include "Code/hud/TextRenderer.h"
#include "Code/hud/TextTable.h"
#include "Code/input/InputDevice.h"
#include "Code/input/InputDevices.h"
#include "Code/input/KeyboardActionMap.h"
#include "Code/peds/PedEntity.h"
#include "Code/render/SceneUtils.h"

namespace {

constexpr int32_t kKbTouchReleased = 0;
constexpr int32_t kKbTouchUp = 1;
constexpr int32_t kKbTouchPressed = 2;
constexpr int32_t kKbTouchHeld = 3;
// A key is bound when it reports this state, so a key still held down is not taken until it is let
// go.
constexpr int32_t kKbKeyReleased = 0;
constexpr int32_t kKbKeyCount = 100;
// The wheel directions are bound as buttons 3 and 4 of the pointer key, following the mouse
// buttons 0 to 2 that Update polls.
constexpr int32_t kKbWheelForward = 3;
constexpr int32_t kKbWheelBack = 4;
// The visible band of the list in menu units, on a screen 480 units high; GetClipRect turns it
// into pixels.
constexpr float kKbListTop = 120.0f;
constexpr float kKbListBottom = 410.0f;

// The fixed part of a row. The caption and description are text table keys, and negative picks the
// direction of a two-way action, so one action can fill two rows.
struct KbRowDef {
    const char* caption;
    const char* description;
    int32_t action;
    uint8_t negative;
};

// The table order is the order on screen, and a position here becomes the row index used by
// sharedWith and BindingSelection.
const KbRowDef kKbOnFootRows[] = {
    {"MOB_KMP", "MOB_X57", MAPPING_PED_MOVE_Y, 1},
    {"MOB_KML", "MOB_X55", MAPPING_PED_MOVE_X, 1},
    {"MOB_KMB", "MOB_X58", MAPPING_PED_MOVE_Y, 0},
    {"MOB_KMR", "MOB_X56", MAPPING_PED_MOVE_X, 0},
    {"MOB_KAT", "MOB_X00", MAPPING_ATTACK, 0},
    {"MOB_KEC", "MOB_X01", MAPPING_ENTER_CAR, 0},
    {"MOB_KSP", "MOB_X02", MAPPING_SPRINT, 0},
    {"MOB_KJU", "MOB_X03", MAPPING_JUMP, 0},
    {"MOB_KPW", "MOB_X04", MAPPING_PREV_WEAPON, 0},
    {"MOB_KNW", "MOB_X05", MAPPING_NEXT_WEAPON, 0},
    {"MOB_KCR", "MOB_X06", MAPPING_CROUCH, 0},
    {"MOB_KCC", "MOB_X07", MAPPING_CAMERA_CLOSER, 0},
    {"MOB_KCF", "MOB_X08", MAPPING_CAMERA_FARTHER, 0},
    {"MOB_KST", "MOB_X09", MAPPING_VITAL_STATS, 0},
    {"MOB_KLB", "MOB_X10", MAPPING_PED_LOOK_BACK, 0},
    {"MOB_KTA", "MOB_X11", MAPPING_ENTER_AND_EXIT_TARGETING, 0},
    {"MOB_KZI", "MOB_X12", MAPPING_WEAPON_ZOOM_IN, 0},
    {"MOB_KZO", "MOB_X13", MAPPING_WEAPON_ZOOM_OUT, 0},
    {"MOB_KPH", "MOB_X14", MAPPING_PHONE, 0},
    {"MOB_KMS", "MOB_X15", MAPPING_MISSION_START_AND_CANCEL, 0},
    {"MOB_KGR", "MOB_X19", MAPPING_GANG_RECRUIT, 0},
    {"MOB_KGI", "MOB_X20", MAPPING_GANG_IGNORE, 0},
};

// Steering left and right are one action with different negative values; Bind also writes the
// separate left and right steering actions for them.
const KbRowDef kKbVehicleRows[] = {
    {"MOB_KAC", "MOB_X61", MAPPING_ACCELERATE, 0},
    {"MOB_KSL", "MOB_X59", MAPPING_VEHICLE_STEER_X, 1},
    {"MOB_KBR", "MOB_X62", MAPPING_BRAKE, 0},
    {"MOB_KSR", "MOB_X60", MAPPING_VEHICLE_STEER_X, 0},
    {"MOB_KEC", "MOB_X25", MAPPING_ENTER_CAR, 0},
    {"MOB_KCC", "MOB_X26", MAPPING_CAMERA_CLOSER, 0},
    {"MOB_KCF", "MOB_X27", MAPPING_CAMERA_FARTHER, 0},
    {"MOB_KRP", "MOB_X28", MAPPING_RADIO_PREV_STATION, 0},
    {"MOB_KRN", "MOB_X29", MAPPING_RADIO_NEXT_STATION, 0},
    {"MOB_KST", "MOB_X30", MAPPING_VITAL_STATS, 0},
    {"MOB_KHB", "MOB_X31", MAPPING_HANDBRAKE, 0},
    {"MOB_KHN", "MOB_X32", MAPPING_HORN, 0},
    {"MOB_KLL", "MOB_X33", MAPPING_VEHICLE_LOOK_LEFT, 0},
    {"MOB_KLR", "MOB_X34", MAPPING_VEHICLE_LOOK_RIGHT, 0},
    {"MOB_KVB", "MOB_X35", MAPPING_VEHICLE_LOOK_BACK, 0},
    {"MOB_KEQ", "MOB_X36", MAPPING_AUTO_HYDRAULICS, 0},
    {"MOB_KVM", "MOB_X37", MAPPING_MISSION_START_AND_CANCEL_VIGILANTE, 0},
    {"MOB_KFA", "MOB_X38", MAPPING_FLIGHT_ASCEND, 0},
    {"MOB_KFD", "MOB_X39", MAPPING_FLIGHT_DESCEND, 0},
    {"MOB_KFP", "MOB_X40", MAPPING_FLIGHT_PRIMARY_ATTACK, 0},
    {"MOB_KFS", "MOB_X41", MAPPING_FLIGHT_SECONDARY_ATTACK, 0},
    {"MOB_KNI", "MOB_X44", MAPPING_NITRO, 0},
    {"MOB_KLH", "MOB_X45", MAPPING_LOCK_HYDRAULICS, 0},
    {"MOB_KCU", "MOB_X47", MAPPING_CRANE_UP, 0},
    {"MOB_KCD", "MOB_X48", MAPPING_CRANE_DOWN, 0},
    {"MOB_KDC", "MOB_X49", MAPPING_DROP_CRANE, 0},
    {"MOB_KPL", "MOB_X63", MAPPING_FLIGHT_ALT_LEFT, 0},
    {"MOB_KPR", "MOB_X64", MAPPING_FLIGHT_ALT_RIGHT, 0},
    {"MOB_KPU", "MOB_X65", MAPPING_FLIGHT_ALT_UP, 0},
    {"MOB_KPD", "MOB_X66", MAPPING_FLIGHT_ALT_DOWN, 0},
};

// Pairs of actions that may use the same key.
const int32_t kKbOnFootSharing[][2] = {
    {MAPPING_CAMERA_CLOSER, MAPPING_WEAPON_ZOOM_IN},
    {MAPPING_CAMERA_FARTHER, MAPPING_WEAPON_ZOOM_OUT},
    {MAPPING_PHONE, MAPPING_GANG_RECRUIT},
    {MAPPING_MISSION_START_AND_CANCEL, MAPPING_GANG_IGNORE},
};
// Sharing does not carry over from pair to pair: looking right, the primary flight attack and
// dropping the crane may share one key only because all three pairs are listed.
const int32_t kKbVehicleSharing[][2] = {
    {MAPPING_HANDBRAKE, MAPPING_FLIGHT_DESCEND},
    {MAPPING_VEHICLE_LOOK_LEFT, MAPPING_FLIGHT_SECONDARY_ATTACK},
    {MAPPING_VEHICLE_LOOK_RIGHT, MAPPING_FLIGHT_PRIMARY_ATTACK},
    {MAPPING_VEHICLE_LOOK_RIGHT, MAPPING_DROP_CRANE},
    {MAPPING_AUTO_HYDRAULICS, MAPPING_CRANE_UP},
    {MAPPING_FLIGHT_PRIMARY_ATTACK, MAPPING_DROP_CRANE},
};

// Actions that follow a row's binding onto the same key.
struct KbLinked {
    int32_t action;
    int32_t linked[3];
    // How many entries of linked are in use. The rest are zero-filled and must not be read as
    // actions.
    int32_t count;
};
// None of the linked actions has a row of its own, so they change only through the row they follow
// and take no part in the conflict check.
const KbLinked kKbLinkedActions[] = {
    {MAPPING_PHONE, {MAPPING_SWAP_WEAPONS_AND_PURCHASE, MAPPING_DROP_ITEM}, 2},
    {MAPPING_MISSION_START_AND_CANCEL_VIGILANTE, {MAPPING_VEHICLE_BOMB, MAPPING_STINGER, MAPPING_GRAB}, 3},
    {MAPPING_CRANE_UP, {MAPPING_HELICOPTER_MAGNET_UP}, 1},
    {MAPPING_CRANE_DOWN, {MAPPING_HELICOPTER_MAGNET_DOWN}, 1},
    {MAPPING_DROP_CRANE, {MAPPING_MAGNET}, 1},
    {MAPPING_GANG_RECRUIT, {MAPPING_GANG_FOLLOW}, 1},
    {MAPPING_GANG_IGNORE, {MAPPING_GANG_HOLD_POSITION}, 1},
};

float KbScreenW() { return static_cast<float>(renderWidth); }
float KbScreenH() { return static_cast<float>(renderHeight); }

// Frees the array and leaves an empty list, so a second call does no harm. Lists held inside the
// elements must be freed first, as is done for sharedWith.
template <class T>
void KbFree(SelectScreen::List<T>& list)
{
    delete[] list.data;
    list = SelectScreen::List<T>{};
}

// The keyboard handler in use; null unless the active device is a keyboard.
CKeyboardActionMap* KbActiveKeyboard()
{
    if (CInputDevices::GetActiveDeviceKind() != 2)
        return nullptr;
    // The cast gives null when the slot's handler is of another type, so callers have one null
    // test for both cases.
    return dynamic_cast<CKeyboardActionMap*>(CInputDevices::handler[CInputDevices::currentSlot]);
}

// Gives the text for the row's bound key, or the pointer key's text when no keyboard is active.
const uint16_t* KbKeyTextOf(const KeyboardControlsScreen::BindingRow& row)
{
    if (const CKeyboardActionMap* map = KbActiveKeyboard())
        return map->GetBindingKeyText(row.action, row.negative);
    return CKeyboardActionMap::GetKeyText(CKeyboardActionMap::kPointerKey);
}

// Rectangles are stored as left, bottom, right, top with y growing downwards, so rect[1] is the
// larger y. The edges count as inside.
bool KbInRect(const float rect[4], float x, float y)
{
    return x >= rect[0] && x <= rect[2] && y >= rect[3] && y <= rect[1];
}

void KbSetRect(float rect[4], float left, float bottom, float right, float top)
{
    rect[0] = left;
    rect[1] = bottom;
    rect[2] = right;
    rect[3] = top;
}

// The clamp comes first because converting a float outside the target's range is undefined. The
// fraction is dropped: 127.5 gives 127.
uint8_t KbAlpha(float v) { return static_cast<uint8_t>(static_cast<int32_t>(std::clamp(v, 0.0f, 255.0f))); }

// Only raises the flag; the key itself is picked up by a later Update, and Bind or Back lowers the
// flag again.
void KbStartWaiting(SelectScreen*, int32_t) { KeyboardControlsScreen::waitingForKey = 1; }

void KbPlaySound(int32_t event)
{
    if (event == 1)
        MenuInput::PlaySelectSound();
    else if (event == 2)
        MenuInput::PlayBackSound();
    else
        MenuInput::PlayMoveSound();
}

} // namespace

// ---- KeyboardControlsScreen ----

KeyboardControlsScreen::KeyboardControlsScreen() : SelectScreen("", true)
{
    // The flag is static and so outlives a screen; without this reset a new page could open
    // already waiting for a key.
    waitingForKey = 0;
    const CPedEntity* ped = CPlayerRecord::GetPed(-1);
    // Opens on the page that fits what the player is doing; with no ped it falls back to on foot.
    page = ped && ped->pedState == PED_DRIVING ? kVehiclePage : kOnFootPage;
    BuildPage(page);
}

KeyboardControlsScreen::~KeyboardControlsScreen()
{
    // The inner lists go first, since freeing bindingRows discards the only pointers to them.
    for (uint32_t i = 0; i < bindingRows.count; ++i)
        KbFree(bindingRows.data[i].sharedWith);
    KbFree(bindingRows);
}

// Deletes the items and the sharing lists but keeps the outer arrays, setting only their counts to
// zero so that the next page reuses them.
void KeyboardControlsScreen::ClearRows()
{
    for (uint32_t i = 0; i < items.count; ++i)
        delete items.data[i];
    items.count = 0;
    highlights.count = 0;
    for (uint32_t i = 0; i < bindingRows.count; ++i)
        KbFree(bindingRows.data[i].sharedWith);
    bindingRows.count = 0;
}

// Replaces all rows with those of the given page. It does not set page or scroll, which is left to
// the caller.
void KeyboardControlsScreen::BuildPage(int32_t which)
{
    ClearRows();
    const KbRowDef* defs = which == kVehiclePage ? kKbVehicleRows : kKbOnFootRows;
    const size_t defCount = which == kVehiclePage ? std::size(kKbVehicleRows) : std::size(kKbOnFootRows);
    for (size_t i = 0; i < defCount; ++i) {
        // The zero fill matters: strncpy copies at most size - 1 characters, so the last byte
        // stays zero and a long key is still terminated.
        BindingRow row{};
        std::strncpy(row.caption, defs[i].caption, sizeof row.caption - 1);
        std::strncpy(row.description, defs[i].description, sizeof row.description - 1);
        row.action = defs[i].action;
        row.negative = defs[i].negative;
        bindingRows.Append(row);
    }

    // Finds the last row with the action, or -1 if the page has none, in which case the pair is
    // skipped.
    auto lastRowOf = [this](int32_t action) {
        int32_t found = -1;
        for (uint32_t i = 0; i < bindingRows.count; ++i)
            if (bindingRows.data[i].action == action)
                found = static_cast<int32_t>(i);
        return found;
    };
    const int32_t(*pairs)[2] = which == kVehiclePage ? kKbVehicleSharing : kKbOnFootSharing;
    const size_t pairCount = which == kVehiclePage ? std::size(kKbVehicleSharing) : std::size(kKbOnFootSharing);
    for (size_t p = 0; p < pairCount; ++p) {
        const int32_t a = lastRowOf(pairs[p][0]), b = lastRowOf(pairs[p][1]);
        if (a < 0 || b < 0)
            continue;
        // Stored both ways as row indices, so either row can excuse the other. On foot, the phone
        // is row 18 and gang recruit row 20: row 18 gets 20 and row 20 gets 18.
        bindingRows.data[a].sharedWith.Append(b);
        bindingRows.data[b].sharedWith.Append(a);
    }

    // Runs only after bindingRows has stopped growing, so the caption pointers passed on come from
    // the final array.
    for (uint32_t i = 0; i < bindingRows.count; ++i)
        AddItem(new BindingSelection(bindingRows.data[i].caption, static_cast<int32_t>(i)));
}

float KeyboardControlsScreen::GetRowHeight(uint32_t index) const
{
    (void)index;
    // The band of 290 units holds ten and a half rows, about 27.6 units each.
    return (kKbListBottom - kKbListTop) / 10.5f;
}

void KeyboardControlsScreen::GetClipRect(float rect[4]) const
{
    KbSetRect(rect, 0.0f, kKbListBottom * KbScreenH() / 480.0f, KbScreenW(), kKbListTop * KbScreenH() / 480.0f);
}

// A dragStartY of zero means no drag. A touch must move more than half a row, about 13.8 units,
// before it counts as one, so a slightly shaky tap does not.
bool KeyboardControlsScreen::IsTouchDragging() const
{
    const float y = MenuManager::touchPos[MenuManager::activeTouch][1];
    return dragStartY != 0.0f && std::fabs(y - dragStartY) > GetRowHeight(0) / 2.0f;
}

void KeyboardControlsScreen::Back()
{
    // While a key is awaited, going back cancels only the wait and the page stays open.
    if (waitingForKey) {
        waitingForKey = 0;
        return;
    }
    MenuScreen::Back();
}

// Gives null when selected is negative or past the last row, so callers must test it.
const KeyboardControlsScreen::BindingRow* KeyboardControlsScreen::SelectedRow() const
{
    if (selected < 0 || static_cast<uint32_t>(selected) >= bindingRows.count)
        return nullptr;
    return &bindingRows.data[selected];
}

// Binds the selected row to a key (button -1) or to the pointer key with a button from 0 to 4.
// Without a keyboard or a row nothing is bound, but the wait still ends and the sound still plays.
void KeyboardControlsScreen::Bind(int32_t key, int32_t button)
{
    const BindingRow* row = SelectedRow();
    CKeyboardActionMap* map = KbActiveKeyboard();
    if (map && row) {
        map->Rebind(row->action, key, row->negative, button);
        // Linked actions get the same key and button, otherwise they would stay on the old key.
        // For example, rebinding the phone also moves weapon swapping and item dropping.
        for (const KbLinked& link : kKbLinkedActions)
            if (link.action == row->action)
                for (int32_t i = 0; i < link.count; ++i)
                    map->Rebind(link.linked[i], key, 0, button);
        if (row->action == MAPPING_VEHICLE_STEER_X)
            map->Rebind(row->negative ? MAPPING_VEHICLE_STEER_LEFT : MAPPING_VEHICLE_STEER_RIGHT, key, 0, button);
        // Saved once, after the linked and steering actions have been changed too, so the stored
        // mapping holds the whole set.
        map->SaveMappings();
    }
    waitingForKey = 0;
    KbPlaySound(1);
}

void KeyboardControlsScreen::Update(float dt)
{
    // The selected index seen by the previous update, of any instance.
    static float LastSelectedItem = -1.0f;

    // The step for all the text fades; a full fade ends once dt adds up to a third.
    const float s = 3.0f * dt;
    // On a new selection the old description moves to the prev pair with the alpha it had reached,
    // so it fades out from there while the new one fades in from zero.
    if (static_cast<float>(selected) != LastSelectedItem) {
        std::memcpy(prevDescKey, descKey, sizeof descKey);
        prevDescAlpha = descAlpha;
        descAlpha = 0.0f;
        LastSelectedItem = static_cast<float>(selected);
    }
    if (const BindingRow* row = SelectedRow()) {
        std::memcpy(descKey, row->description, sizeof descKey);
        descAlpha = std::min(descAlpha + s, 1.0f);
    } else {
        descAlpha = std::max(descAlpha - s, 0.0f);
    }
    prevDescAlpha = std::max(prevDescAlpha - s, 0.0f);
    // Reads the flag left by the last Draw, so the warning follows the rows by one frame.
    conflictAlpha = conflict ? std::min(conflictAlpha + s, 1.0f) : std::max(conflictAlpha - s, 0.0f);

    // Neither the scrolling nor the base update runs during the wait, so the awaited key cannot
    // also move the selection.
    if (waitingForKey) {
        const CInputPlatform& p = CInputDevices::platform;
        // A released mouse button comes before any key; key 0 is the back key and never bound.
        for (int32_t button = 0; button < 3; ++button) {
            if (p.touchGetState(0, button) == kKbTouchReleased) {
                Bind(CKeyboardActionMap::kPointerKey, button);
                // Returning here skips the tab code below, so the release that was just bound is
                // not taken as a tab click as well.
                return;
            }
        }
        for (int32_t i = 1; i < kKbKeyCount; ++i) {
            if (p.keyGetState(i) == kKbKeyReleased) {
                Bind(i, -1);
                return;
            }
        }
        const float wheel = p.touchGetScrollDelta(0);
        if (wheel != 0.0f) {
            Bind(CKeyboardActionMap::kPointerKey, wheel > 0.0f ? kKbWheelForward : kKbWheelBack);
            return;
        }
        if (MenuInput::BackPressed()) {
            Back();
            KbPlaySound(2);
            return;
        }
        // The base update is skipped in this branch, so alpha is raised here to let a fade-in
        // finish.
        alpha = std::min(alpha + 5.0f * dt, 1.0f);
    } else {
        ManageScrolling(dt);
        SelectScreen::Update(dt);
    }

    // The tabs, by the touch in pixels.
    const int32_t slot = MenuManager::activeTouch;
    const int32_t state = MenuManager::touchState[slot];
    // The touch position is turned into pixels because Draw stores the tab rectangles in pixels.
    const float px = MenuCanvas::PixelX(MenuManager::touchPos[slot][0]);
    const float py = MenuCanvas::PixelY(MenuManager::touchPos[slot][1]);
    // A press only notes the tab under it (-1 for none). The release acts if it falls on the same
    // tab, so sliding off cancels the click.
    if (state == kKbTouchPressed && !waitingForKey) {
        if (KbInRect(defaultsTab, px, py))
            pressedTab = 2;
        else if (KbInRect(onFootTab, px, py))
            pressedTab = 0;
        else if (KbInRect(vehicleTab, px, py))
            pressedTab = 1;
        else
            pressedTab = -1;
    } else if (state == kKbTouchReleased) {
        if (pressedTab == 2 && KbInRect(defaultsTab, px, py)) {
            if (CKeyboardActionMap* map = KbActiveKeyboard()) {
                CKeyboardActionMap::ResetKeyboardToDefaults();
                map->SaveMappings();
            }
            KbPlaySound(1);
        } else if (pressedTab == 0 && KbInRect(onFootTab, px, py) && page != kOnFootPage) {
            KbPlaySound(3);
            // Deletes the current items, which is possible here because SelectScreen::Update has
            // already finished with them in this frame.
            BuildPage(kOnFootPage);
            page = kOnFootPage;
            scroll = 0.0f;
        } else if (pressedTab == 1 && KbInRect(vehicleTab, px, py) && page != kVehiclePage) {
            KbPlaySound(3);
            BuildPage(kVehiclePage);
            page = kVehiclePage;
            scroll = 0.0f;
        }
    }
}

// Moves the list by wheel, by following the selection and by dragging, then clamps the result.
// Scroll is zero at the top and negative further down.
void KeyboardControlsScreen::ManageScrolling(float dt)
{
    // The active touch's position in the previous update.
    static float lastMouseCoords[2] = {0.0f, 0.0f};
    static bool lastMouseKnown = false;

    const float h = GetRowHeight(0);
    scroll += CInputDevices::platform.touchGetScrollDelta(0) * h * 0.5f;

    const int32_t slot = MenuManager::activeTouch;
    const int32_t state = MenuManager::touchState[slot];
    const float tx = MenuManager::touchPos[slot][0], ty = MenuManager::touchPos[slot][1];
    // Seeds the last position on the first call, so that the first difference is not measured from
    // (0, 0).
    if (!lastMouseKnown) {
        lastMouseCoords[0] = tx;
        lastMouseCoords[1] = ty;
        lastMouseKnown = true;
    }
    // The list asks the same questions next: the repeat step of a held direction is left for it.
    const double repeatTime = MenuInput::repeatTime;
    // Direction input makes the view follow the selection; a touch press turns this off, so that
    // the list does not pull back against a drag.
    if (MenuInput::DownPressed() || MenuInput::UpPressed())
        followSelection = 1;
    MenuInput::repeatTime = repeatTime;
    if (state == kKbTouchPressed)
        followSelection = 0;

    const float top = kKbListTop, bottom = kKbListBottom;
    if (followSelection && SelectedRow()) {
        const float y = GetListTop() + scroll + h * static_cast<float>(selected);
        // Moves the view by 7.5 rows per unit of dt until the selected row is back inside the
        // band, instead of jumping to it.
        if (y < top)
            scroll += h * dt * 7.5f;
        if (y + h > bottom)
            scroll -= h * dt * 7.5f;
    }

    // A drag starts only inside the band. Its start is cleared on the up state, not on release, so
    // IsTouchDragging can still answer true in the update where the touch is let go.
    if (state == kKbTouchPressed && ty > top && ty < bottom)
        dragStartY = ty;
    else if (state == kKbTouchUp)
        dragStartY = 0.0f;
    else if (state == kKbTouchHeld && dragStartY != 0.0f)
        scroll += ty - lastMouseCoords[1];

    // The scroll at which the last row meets the bottom: 30 rows give 290 - 828.6, about -538.6.
    // With too few rows to fill the band this is positive, and the min below pins the list at
    // zero.
    const float lowest = (bottom - top) - h * static_cast<float>(bindingRows.count);
    scroll = std::clamp(scroll, std::min(lowest, 0.0f), 0.0f);
    lastMouseCoords[0] = tx;
    lastMouseCoords[1] = ty;
}

void KeyboardControlsScreen::Draw(int32_t stackIndex)
{
    // Cleared before the rows are drawn, since each conflicting row raises it again in its own
    // Draw.
    conflict = 0;
    SelectScreen::Draw(stackIndex);

    const CColourRgba grey(240, 240, 240, 255);
    auto faded = [](CColourRgba c, float share) {
        return CColourRgba(c.r, c.g, c.b, KbAlpha(255.0f * share));
    };
    // The outgoing and incoming descriptions are printed at the same place, and their alphas make
    // the cross-fade.
    PrintText(CTextTable::Lookup(prevDescKey), 0, 2, faded(grey, prevDescAlpha), true, false, nullptr, 30.0f, 460.0f,
              490.0f, 12.0f);
    PrintText(CTextTable::Lookup(descKey), 0, 2, faded(grey, descAlpha), true, false, nullptr, 30.0f, 460.0f, 490.0f,
              12.0f);
    PrintText(CTextTable::Lookup("MOB_X98"), 0, 2, CColourRgba(255, 0, 0, KbAlpha(255.0f * conflictAlpha)), true,
              false, nullptr, 30.0f, 445.0f, 490.0f, 12.0f);
    // Flushes the queued text now, so the key prompt's box is drawn over it and not under it.
    CTextRenderer::DrawQueuedText();

    if (waitingForKey) {
        const CColourRgba top(0, 0, 0, 128), low(128, 128, 128, 192);
        const CColourRgba colours[4] = {top, top, low, low};
        DrawGradientRect(colours, 200.0f, 174.0f, 440.0f, 274.0f);
        PrintText(CTextTable::Lookup("MOB_DLG"), 0, 1, grey, true, true, nullptr, 210.0f, 180.0f, 220.0f, 18.0f);
        PrintText(CTextTable::Lookup("MOB_ESC"), 0, 1, grey, true, true, nullptr, 210.0f, 240.0f, 220.0f, 18.0f);
        CTextRenderer::DrawQueuedText();
    }

    const float W = KbScreenW(), H = KbScreenH();
    const float s = W / 640.0f, e = H / 448.0f;
    // Centres scale with the screen height, but half-heights with its width, so a tab keeps its
    // shape. At 1280 by 896 the on foot tab runs from 206 to 626 across and from 104 to 176 down.
    KbSetRect(onFootTab, 103.0f * s, 70.0f * e + 18.0f * s, 313.0f * s, 70.0f * e - 18.0f * s);
    KbSetRect(vehicleTab, 327.0f * s, 70.0f * e + 18.0f * s, 537.0f * s, 70.0f * e - 18.0f * s);
    KbSetRect(defaultsTab, 215.0f * s, 30.0f * e + 18.0f * s, 425.0f * s, 30.0f * e - 18.0f * s);
    // The current page's tab gets the gradient, drawn before the captions so that they lie on top.
    const float* current = page == kVehiclePage ? vehicleTab : onFootTab;
    CScreenSprite::DrawRectGradient(CScreenRect{current[0], current[1], current[2], current[3]},
                                    CColourRgba(240, 240, 240, KbAlpha(alpha * 102.0f)),
                                    CColourRgba(153, 204, 153, KbAlpha(alpha * 102.0f)),
                                    CColourRgba(153, 204, 153, KbAlpha(alpha * 50.8f)),
                                    CColourRgba(153, 204, 153, KbAlpha(alpha * 50.8f)));

    const float tabWidth = onFootTab[2] - onFootTab[0];
    const float tabHeight = onFootTab[1] - onFootTab[3];
    const float w = 0.95f * tabWidth;
    CTextRenderer::SetBox(0, 0);
    CTextRenderer::SetAlignment(0);
    CTextRenderer::SetCentreWidth(w);
    CTextRenderer::SetProportionalSpacing(1);
    CTextRenderer::SetOutlineSize(1);
    CTextRenderer::SetTypeface(2);
    CTextRenderer::SetWrapLimit(W);
    CTextRenderer::SetTextColour(CColourRgba(255, 255, 255, KbAlpha(alpha * 255.0f)));
    CTextRenderer::SetShadowColour(CColourRgba(0, 0, 0, KbAlpha(alpha * 255.0f)));
    // Shared by the three captions and never raised again: once a wide one has shrunk it, the
    // later ones keep the smaller size.
    float scale = 0.03f * tabHeight;
    const char* const captions[3] = {"HUD_FOT", "HUD_VEH", "HUD_DEF"};
    const float* const rects[3] = {onFootTab, vehicleTab, defaultsTab};
    for (int32_t i = 0; i < 3; ++i) {
        const uint16_t* text = CTextTable::Lookup(captions[i]);
        CTextRenderer::SetTextScale(scale);
        // Measured after the scale is set, because the width depends on it. A caption 500 wide in
        // a limit of 399 has its scale multiplied by 0.798.
        const float width = CTextRenderer::MeasureWidth(text, 1, 0);
        if (width > w) {
            scale *= w / width;
            CTextRenderer::SetTextScale(scale);
        }
        const float* r = rects[i];
        const float cx = (r[0] + r[2]) / 2.0f, cy = (r[1] + r[3]) / 2.0f;
        CTextRenderer::DrawString(text, cx, cy - CTextRenderer::GetLineHeight() / 2.0f);
        CTextRenderer::DrawQueuedText();
    }
    // Back to the menus' left-aligned text across the screen.
    CTextRenderer::SetAlignment(1);
    CTextRenderer::SetCentreWidth(W);
}

// Tells whether another row of the page has the same key without being listed in this row's
// sharedWith. One such row is enough; an index out of range gives false.
bool KeyboardControlsScreen::RowConflicts(int32_t index) const
{
    if (index < 0 || static_cast<uint32_t>(index) >= bindingRows.count)
        return false;
    const BindingRow& row = bindingRows.data[index];
    const uint16_t* keyText = KbKeyTextOf(row);
    for (uint32_t j = 0; j < bindingRows.count; ++j) {
        // Compares the text pointers, not the characters, so it relies on one key giving the same
        // address each time.
        if (static_cast<int32_t>(j) == index || KbKeyTextOf(bindingRows.data[j]) != keyText)
            continue;
        bool excused = false;
        for (uint32_t k = 0; k < row.sharedWith.count; ++k)
            excused = excused || row.sharedWith.data[k] == static_cast<int32_t>(j);
        if (!excused)
            return true;
    }
    return false;
}

// ---- BindingSelection ----

KeyboardControlsScreen::BindingSelection::BindingSelection(const char* caption, int32_t rowIndex)
    : FunctionSelection(caption, KbStartWaiting, 0), rowIndex(rowIndex)
{
}

void KeyboardControlsScreen::BindingSelection::Draw(SelectScreen* screen, float x, float y, float width,
                                                    float height, float selected)
{
    (void)x;
    (void)width;
    // The cast holds because these items are created only by BuildPage, for its own screen.
    auto* page = static_cast<KeyboardControlsScreen*>(screen);
    if (rowIndex < 0 || static_cast<uint32_t>(rowIndex) >= page->bindingRows.count)
        return;
    const BindingRow& row = page->bindingRows.data[rowIndex];
    CColourRgba colour(255, 255, 255, 255);
    // During the wait the other rows are dimmed, leaving the one being bound at full brightness.
    if (waitingForKey && selected == 0.0f)
        colour = CColourRgba(128, 128, 128, 128);
    // A selected row grows around its centre: at selected 1 the text is 18 high instead of 16 and
    // starts 1 unit higher.
    const float ty = y + height / 2.0f - 8.0f - selected;
    const float th = 16.0f + 2.0f * selected;

    const uint16_t* keyText = KbKeyTextOf(row);
    const bool conflicting = page->RowConflicts(rowIndex);

    const uint16_t* caption = GetTitle();
    if (!conflicting) {
        screen->PrintText(caption, 0, 2, colour, true, false, nullptr, 20.0f, ty, 300.0f, th);
        screen->PrintText(keyText, 2, 2, colour, true, false, nullptr, 345.0f, ty, 280.0f, th);
        return;
    }
    // Tells the page to fade in its warning. The caption then starts at 35 instead of 20 to make
    // room for the marker.
    page->conflict = 1;
    const CColourRgba red(255, 0, 0, 255);
    screen->PrintText(caption, 0, 2, colour, true, false, nullptr, 35.0f, ty, 300.0f, th);
    screen->PrintText(keyText, 2, 2, red, true, false, nullptr, 345.0f, ty, 280.0f, th);
    screen->PrintText(CTextTable::Lookup("MOB_X99"), 0, 2, red, true, false, nullptr, 20.0f, ty, 10.0f, th);
}
