/*
 * Lets the player move and resize the touch controls on screen and keeps the result in a user
 * layout file. Toggle opens the one instance, whose constructor copies the positions of a fixed
 * list of controls into pixel rectangles. Update then turns touches and keys into changes of those
 * rectangles, while Draw shows them and also sets the button rectangles that Update tests. Save
 * and cancel both end in an overlap check and then in Toggle, which deletes the editor, and the
 * destructor writes the file. Controls are treated as circles when they are picked or tested for
 * overlap.
 */
#include "Code/hud/TouchLayoutEditor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>

#include "Code/Core/FileAccess.h"
#include "Code/Core/MobileSettings.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/audio/AudioSystem.h"
#include "Code/frontend/MenuManager.h"
#include "Code/hud/TextRenderer.h"
#include "Code/hud/TextTable.h"
#include "Code/hud/TouchControls.h"
#include "Code/input/InputDevice.h"
#include "Code/input/InputDevices.h"
#include "Code/peds/PedEntity.h"
#include "Code/render/SceneUtils.h"
#include "Code/scene/SgTexture.h"
#include "OS/OsLog.h"

namespace {

struct EdEditorRow {
    int32_t widgetId;
    const char* position;
    // Bits of the tabs that show the control: 1 on foot, 2 vehicle, 3 both. It is tested against
    // the editor's mode, which is 1 or 2.
    int32_t mask;
};

// UpdateAvailability and UpdateIcons address these rows by number, for example 5 for the mission
// button and 16 for sprint, so rows must not be reordered without changing both. Each position
// name has to exist in layoutPositionNames.
constexpr EdEditorRow kEdAdjustableWidgets[CTouchLayoutEditor::kEntries] = {
    {0, "ENTER_CAR", 3},
    {1, "TARGETING_AND_ATTACK", 1},
    {21, "KQ_SHOOT", 1},
    {22, "KQ_SHOOT_ALT", 1},
    {29, "SWAP_WEAPONS", 1},
    {69, "MISSION_START_AND_MISSION_CANCEL", 3},
    {2, "ACCELERATE", 2},
    {3, "BRAKE", 2},
    {4, "HANDBRAKE_AND_AIR_SHOOT", 2},
    {5, "VEHICLE_STEER_LEFT", 2},
    {6, "VEHICLE_STEER_RIGHT", 2},
    {7, "HORN", 2},
    {18, "CAM_TOGGLE", 2},
    {16, "VEHICLE_SHOOT_LEFT", 2},
    {17, "VEHICLE_SHOOT_RIGHT", 2},
    {11, "CAR_SHOOT", 2},
    {31, "BUTTON_SPRINT_AND_SWIM", 1},
    {8, "PHONE", 1},
    {12, "HYDRAULICS", 2},
};

// The eight sizes, smallest first: the half-width in 640-units, and on screens wider than 1.9 : 1.
struct EdEditorSize {
    const char* word;
    float half;
    float wideHalf;
};
// The wide sizes are 0.85 times the normal ones, as in 24 and 20.4. The layout reader applies the
// same factor, and the file holds just the word, so the two tables must agree or a control would
// change size after saving.
constexpr EdEditorSize kEdSizes[8] = {
    {"SCALE_SMALLEST", 11.5f, 9.775f}, {"SCALE_SMALLER", 14.0f, 11.9f}, {"SCALE_SMALL", 17.0f, 14.45f},
    {"SCALE_MEDIUM", 24.0f, 20.4f},    {"SCALE_LARGE", 29.0f, 24.65f},  {"SCALE_LARGER", 32.0f, 27.2f},
    {"SCALE_LARGEST", 36.0f, 30.6f},   {"SCALE_LARGEST_PHONE", 42.0f, 35.7f},
};
// The last size is offered on phones alone; other devices stop at index 6.
constexpr int32_t kEdLargestPhone = 7;

constexpr const char kEdHeader[] =
    ";User defined touch control placement. This file contains only positions that have\n"
    "; been modified by the user and is loaded on top of the defaults file.\n";

// Platform key codes.
constexpr int32_t kEdKeyEscape = 0;
// Two key codes serve each direction, and the rows line up with the steps in kEdNudgeSteps.
constexpr int32_t kEdNudgeKeys[4][2] = {{42, 81}, {44, 82}, {29, 79}, {43, 80}};   // left, right, up, down
constexpr float kEdNudgeSteps[4][2] = {{-1.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, -1.0f}, {0.0f, 1.0f}};

float EdScreenW() { return static_cast<float>(renderWidth); }
float EdScreenH() { return static_cast<float>(renderHeight); }
// The height test avoids a division by zero before a render size is known.
bool EdWideScreen() { return renderHeight > 0 && EdScreenW() / EdScreenH() > 1.9f; }
// Pixels per layout unit across. A wide screen gives up 30 pixels first: 1280 by 720 gives 2,
// while 2340 by 1080 gives 2310 / 640 = 3.61.
float EdEditorSx() { return (EdScreenW() - (EdWideScreen() ? 30.0f : 0.0f)) / 640.0f; }
float EdEditorSy() { return EdScreenH() / 448.0f; }
float EdSizeOf(int32_t i) { return EdWideScreen() ? kEdSizes[i].wideHalf : kEdSizes[i].half; }

float EdCentreX(const CWidgetRect& r) { return 0.5f * (r.left + r.right); }
// Screen y grows downwards, so in these rectangles bottom is the larger value and top the smaller.
float EdCentreY(const CWidgetRect& r) { return 0.5f * (r.bottom + r.top); }
float EdHalfWidth(const CWidgetRect& r) { return 0.5f * (r.right - r.left); }
CScreenRect EdToScreen(const CWidgetRect& r) { return CScreenRect{r.left, r.bottom, r.right, r.top}; }

// Turns a layout position into pixels. Both half sizes use the horizontal factor, so a square
// control stays square whatever the screen's shape. With both factors at 2, {100, 200, 24, 24}
// becomes left 152, bottom 448, right 248, top 352.
CWidgetRect EdRectOfPosition(int32_t positionId)
{
    float x = 0.0f, y = 0.0f, hw = 0.0f, hh = 0.0f;
    CTouchControls::GetLayoutPosition(positionId, &x, &y, &hw, &hh);
    const float sx = EdEditorSx(), sy = EdEditorSy();
    return CWidgetRect{x * sx - hw * sx, y * sy + hh * sx, x * sx + hw * sx, y * sy - hh * sx};
}

// Keeps a control of half size h on the screen, below the top limit and above the strip with the
// cancel and save buttons. At 1280 by 720 with h = 48, x stays within 48 to 1232 and y ends at
// about 623.8. Should the limits cross, the left and upper ones win, as they are applied last.
void EdClampCentre(float& x, float& y, float h)
{
    const float w = EdScreenW(), sh = EdScreenH();
    x = std::max(h, std::min(x, w - h));
    y = std::max(CTouchLayoutEditor::GetWidgetTopLimit() + h, std::min(y, sh - h - 0.067f * sh));
}

// The edges do not count as inside, so an empty rectangle is never hit.
bool EdInside(const CWidgetRect& r, float x, float y) { return r.left < x && x < r.right && r.top < y && y < r.bottom; }

bool EdShown(int32_t id)
{
    const CTouchWidget* w = CTouchControls::GetWidget(id);
    return w && w->wasEnabled;
}
// Null when the widget does not exist or has no texture; UpdateIcons then leaves the entry's
// picture as it is.
const char* EdCurrentTexture(int32_t id)
{
    const CTouchWidget* w = CTouchControls::GetWidget(id);
    return w && w->sprite.texture ? w->sprite.texture->name : nullptr;
}
const char* EdNameOf(int32_t id) { return CTouchControls::textureNames[id]; }

// An empty or null name removes the picture.
void EdSetSprite(CScreenSprite& s, const char* name)
{
    if (!name || !name[0]) {
        s.Release();
        return;
    }
    // UpdateIcons runs on each update, so a texture that is already set must not be loaded again.
    if (s.texture && strcasecmp(s.texture->name, name) == 0)
        return;
    CTouchControls::ActivateMobileTextures();
    s.SetTexture(name);
    CTouchControls::DeactivateMobileTextures();
}

bool EdKeyWentDown(int32_t key) { return CTouchControls::platform.keyGetState(key) == 2; }

// A setting without a row reads as 0.
int32_t EdSettingValue(const char* key)
{
    const int32_t row = CMobileSettings::FindRow(key);
    return row >= 0 ? CMobileSettings::rows[row].value : 0;
}

// The size nearest to a half-width in 640-units, the larger one winning a tie.
int32_t EdNearestSize(float half, bool withPhoneSize)
{
    int32_t best = -1;
    // Counting down with a strict comparison is what gives a tie to the larger size: 15.5 lies
    // midway between 14 and 17 and yields 17. The first pass always sets best, so -1 is never
    // returned.
    for (int32_t i = withPhoneSize ? kEdLargestPhone : kEdLargestPhone - 1; i >= 0; --i)
        if (best < 0 || std::fabs(EdSizeOf(i) - half) < std::fabs(EdSizeOf(best) - half))
            best = i;
    return best;
}

} // namespace

// Expects the layout table to hold the defaults with the user's file on top, since the rectangles
// are taken straight from it.
CTouchLayoutEditor::CTouchLayoutEditor()
{
    const CPedEntity* ped = CPlayerRecord::GetPed(-1);
    // Opens on the vehicle tab for a driving player and on the on-foot tab otherwise, also when
    // there is no ped.
    mode = ped && ped->pedState == PED_DRIVING ? 2 : 1;
    CTouchControls::ActivateMobileTextures();
    for (int32_t i = 0; i < kEntries; ++i) {
        CLayoutEditorEntry& e = entries[i];
        e.widgetId = kEdAdjustableWidgets[i].widgetId;
        const CLayoutPosition* p = CTouchControls::FindLayoutPosition(kEdAdjustableWidgets[i].position);
        // The distance from the start of the table is the index, which also finds the name when
        // saving: HORN gives 7.
        e.positionId = static_cast<int32_t>(p - CTouchControls::layoutPositions);
        e.modeMask = kEdAdjustableWidgets[i].mask;
        e.rect = EdRectOfPosition(e.positionId);
        // Kept unchanged while the editor is open, so that cancelling can go back to it.
        savedRects[i] = e.rect;
        e.inactive = 0;
        if (EdNameOf(e.widgetId)[0])
            e.iconSprite.SetTexture(EdNameOf(e.widgetId));
    }
    CTouchControls::DeactivateMobileTextures();
    Update();
}

// Closing is what saves, after a cancel too; by then the opening rectangles are back in place.
CTouchLayoutEditor::~CTouchLayoutEditor() { SaveUserLayout(); }

void CTouchLayoutEditor::Toggle()
{
    if (instance) {
        CTouchLayoutEditor* open = instance;
        // Cleared before the delete, so that instance no longer points at the editor while its
        // destructor saves and reapplies the layout.
        instance = nullptr;
        delete open;
    } else {
        instance = new CTouchLayoutEditor;
    }
}

// The highest point, in pixels, that a control's upper edge may reach; 0 if PLAYER_INFO is not
// found.
float CTouchLayoutEditor::GetWidgetTopLimit()
{
    const CLayoutPosition* info = CTouchControls::FindLayoutPosition("PLAYER_INFO");
    return info ? info->y * EdEditorSy() + info->halfWidth : 0.0f;
}

// Marks the entries whose widgets are not in use at the moment. The mark makes Draw tint them red;
// they can still be moved and still count as obstacles.
void CTouchLayoutEditor::UpdateAvailability()
{
    auto any = [](std::initializer_list<int32_t> ids) {
        for (int32_t id : ids)
            if (EdShown(id))
                return true;
        return false;
    };
    for (CLayoutEditorEntry& e : entries)
        e.inactive = 0;
    entries[2].inactive = !any({21, 33});
    entries[3].inactive = !any({22});
    entries[4].inactive = !any({29});
    entries[5].inactive = !any({69, 70, 71, 72, 28});
    entries[18].inactive = !any({12});
    entries[13].inactive = !any({16, 26});
    entries[14].inactive = !any({17, 27});
    // With this setting at any value but 1, rows 9 and 10 stand for the shooting widgets, so rows
    // 13 and 14 are switched off. This must follow the lines above, which set 13 and 14 from the
    // same widgets.
    if (EdSettingValue("FEC_STE") != 1) {
        entries[9].inactive = !any({16, 26});
        entries[10].inactive = !any({17, 27});
        entries[13].inactive = entries[14].inactive = 1;
    }
    if (EdSettingValue("FEC_TOU") != 0)
        entries[6].inactive = entries[7].inactive = entries[16].inactive = 1;
}

// Gives the entries the pictures that the game shows at present. Where several widgets share a
// place, the order of the tests sets which one wins.
void CTouchLayoutEditor::UpdateIcons()
{
    auto icon = [this](int32_t row, const char* name) {
        // A null name keeps the last picture, where EdSetSprite would have removed it.
        if (name)
            EdSetSprite(entries[row].iconSprite, name);
    };
    if (mode == 1 && EdShown(14))
        icon(0, EdCurrentTexture(14));
    else if (mode == 1 && EdShown(73))
        icon(0, EdCurrentTexture(73));
    else if (CTouchControls::GetWidget(0))
        icon(0, EdCurrentTexture(0));
    icon(1, EdShown(1) ? EdCurrentTexture(1) : EdShown(15) ? EdCurrentTexture(15) : EdNameOf(19));
    if (EdShown(33))
        icon(2, EdCurrentTexture(33));
    else if (EdShown(21))
        icon(2, EdCurrentTexture(21));
    icon(4, EdNameOf(29));
    icon(5, EdShown(28)   ? EdCurrentTexture(28)
            : EdShown(71) ? EdCurrentTexture(71)
            : EdShown(72) ? EdCurrentTexture(72)
                        : EdNameOf(69));
    const char* handbrake = EdNameOf(4);
    if (EdShown(45))
        handbrake = EdNameOf(45);
    // Tested after 45, so 67 wins when both are shown.
    if (EdShown(67))
        handbrake = EdNameOf(67);
    icon(8, handbrake);
    const char* shoot = EdNameOf(11);
    // The loop does not stop at a hit, so the last shown widget wins: 44 over 24 over 30.
    for (int32_t id : {30, 24, 44})
        if (EdShown(id))
            shoot = EdNameOf(id);
    icon(15, shoot);
    EdSetSprite(entries[16].backSprite, "hud_circle");
    icon(16, EdShown(34) ? "hud_swim" : "sprint");
    const bool digital = EdSettingValue("FEC_STE") == 1;
    icon(9, digital ? "hud_left" : "leftshoot");
    icon(10, digital ? "hud_right" : "shoot");
    icon(13, digital ? "leftshoot" : "hud_tank_left");
    icon(14, digital ? "shoot" : "hud_tank_right");
    // Has to come after the steering pictures above, which would otherwise replace the plus sign;
    // row 10 and its minus sign work alike.
    if (EdShown(50)) {
        entries[9].backSprite.Release();
        icon(9, "hud_plus");
    }
    if (EdShown(51)) {
        entries[10].backSprite.Release();
        icon(10, "hud_minus");
    }
}

bool CTouchLayoutEditor::OverlapsOther(int32_t index, float cx, float cy, float halfWidth) const
{
    return NearestOverlap(index, cx, cy, halfWidth) >= 0;
}

// Returns the overlapping entry whose centre is closest, or -1 if the place is free. Half widths
// serve as radii: with 30 and 40, centres 65 pixels apart overlap, while 70 apart merely touch and
// are allowed. Entries of the other tab are ignored.
int32_t CTouchLayoutEditor::NearestOverlap(int32_t index, float cx, float cy, float halfWidth) const
{
    int32_t nearest = -1;
    float nearestDistance = 0.0f;
    for (int32_t i = 0; i < kEntries; ++i) {
        const CLayoutEditorEntry& e = entries[i];
        if (i == index || !(e.modeMask & mode))
            continue;
        const float d = std::hypot(EdCentreX(e.rect) - cx, EdCentreY(e.rect) - cy);
        if (d < EdHalfWidth(e.rect) + halfWidth && (nearest < 0 || d < nearestDistance)) {
            nearest = i;
            nearestDistance = d;
        }
    }
    return nearest;
}

// Changes the centre and keeps the size. It makes no checks, so callers clamp and test for overlap
// first.
void CTouchLayoutEditor::MoveEntry(int32_t index, float cx, float cy)
{
    CWidgetRect& r = entries[index].rect;
    const float hw = EdHalfWidth(r), hh = 0.5f * (r.bottom - r.top);
    r = {cx - hw, cy + hh, cx + hw, cy - hh};
}

// Moves the held entry one pixel per key that went down; two directions at once add up to a
// diagonal. A step into another entry is dropped.
void CTouchLayoutEditor::Nudge(int32_t index)
{
    float dx = 0.0f, dy = 0.0f;
    bool any = false;
    for (int32_t k = 0; k < 4; ++k) {
        if (EdKeyWentDown(kEdNudgeKeys[k][0]) || EdKeyWentDown(kEdNudgeKeys[k][1])) {
            dx += kEdNudgeSteps[k][0];
            dy += kEdNudgeSteps[k][1];
            any = true;
        }
    }
    if (!any)
        return;
    // Set even if the step is refused or cancels out, so that lifting the finger afterwards is not
    // taken as a tap that changes the size.
    keyNudged = 1;
    const CWidgetRect& r = entries[index].rect;
    const float h = EdHalfWidth(r);
    float x = EdCentreX(r) + dx, y = EdCentreY(r) + dy;
    EdClampCentre(x, y, h);
    if (!OverlapsOther(index, x, y, h))
        MoveEntry(index, x, y);
}

// Puts the entry under the finger or, when that place is taken, at the first free place on a line
// from the obstacle's centre towards the finger. The entry thus slides around its neighbour. If no
// free place is found, it stays where it was.
void CTouchLayoutEditor::Drag(int32_t index)
{
    const float h = EdHalfWidth(entries[index].rect);
    const float wantedX = touchPos[0] + grabOffset[0], wantedY = touchPos[1] + grabOffset[1];
    float x = wantedX, y = wantedY;
    EdClampCentre(x, y, h);
    const int32_t obstacle = NearestOverlap(index, x, y, h);
    if (obstacle < 0) {
        MoveEntry(index, x, y);
        return;
    }
    const float ox = EdCentreX(entries[obstacle].rect), oy = EdCentreY(entries[obstacle].rect);
    // The direction uses the wanted centre before clamping, so the entry still follows a finger
    // that has left the permitted area.
    float dx = wantedX - ox, dy = wantedY - oy;
    const float length = std::hypot(dx, dy);
    if (length > 0.0f) {
        dx /= length;
        dy /= length;
    } else {
        // With the finger exactly on the obstacle's centre there is no direction, and dividing by
        // the length would fail, so the search goes right.
        dx = 1.0f;
        dy = 0.0f;
    }
    const float step = 0.002f * EdScreenW();
    // At a width of 1280 a step is 2.56 pixels and the farthest try about 253.
    for (int32_t i = 0; i < 100; ++i) {
        float cx = ox + dx * step * static_cast<float>(i), cy = oy + dy * step * static_cast<float>(i);
        // Clamping can push the point back into an entry, so the overlap test has to follow it.
        EdClampCentre(cx, cy, h);
        if (!OverlapsOther(index, cx, cy, h)) {
            MoveEntry(index, cx, cy);
            return;
        }
    }
}

// Gives a tapped entry the next larger size, going from the largest back to the smallest. At a
// factor of 2, a half width of 48 pixels is 24 units, SCALE_MEDIUM, and becomes 29 units or 58
// pixels.
void CTouchLayoutEditor::StepSize(int32_t index)
{
    CWidgetRect& r = entries[index].rect;
    const float sx = EdEditorSx();
    const bool phone = CTouchControls::platform.deviceIsPhone() != 0;
    const int32_t current = EdNearestSize(EdHalfWidth(r) / sx, phone);
    const int32_t last = phone ? kEdLargestPhone : kEdLargestPhone - 1;
    const int32_t next = current >= last ? 0 : current + 1;
    const float half = EdSizeOf(next) * sx;
    float x = EdCentreX(r), y = EdCentreY(r);
    // Uses the new half size, since a larger control near an edge must move inwards to fit.
    EdClampCentre(x, y, half);
    int32_t obstacle = NearestOverlap(index, x, y, half);
    if (obstacle >= 0) {
        const float step = 0.002f * EdScreenW();
        bool found = false;
        for (int32_t i = 0; i < 100 && !found; ++i) {
            const CWidgetRect& o = entries[obstacle].rect;
            const float ox = EdCentreX(o), oy = EdCentreY(o);
            float dx = touchPos[0] - ox, dy = touchPos[1] - oy;
            const float length = std::hypot(dx, dy);
            if (length > 0.0f) {
                dx /= length;
                dy /= length;
            } else {
                dx = 1.0f;
                dy = 0.0f;
            }
            float cx = ox + dx * step * static_cast<float>(i), cy = oy + dy * step * static_cast<float>(i);
            EdClampCentre(cx, cy, half);
            const int32_t hit = NearestOverlap(index, cx, cy, half);
            if (hit < 0) {
                x = cx;
                y = cy;
                found = true;
            } else {
                // The next try starts from the entry just hit, while i keeps growing, so the
                // distance tried does not start again at zero.
                obstacle = hit;
            }
        }
        // Without room for the new size the entry keeps its old size and place.
        if (!found)
            return;
    }
    // Keeps the proportion of height to width. The lower bound prevents a division by zero for a
    // rectangle without width.
    const float ratio = (r.bottom - r.top) / std::max(r.right - r.left, 1e-6f);
    r = {x - half, y + half * ratio, x + half, y - half * ratio};
}

// Compares each pair of one tab once, by the same circle rule as NearestOverlap.
bool CTouchLayoutEditor::GroupOverlaps(int32_t mask) const
{
    for (int32_t i = 0; i < kEntries; ++i) {
        if (!(entries[i].modeMask & mask))
            continue;
        for (int32_t j = i + 1; j < kEntries; ++j) {
            if (!(entries[j].modeMask & mask))
                continue;
            const CWidgetRect &a = entries[i].rect, &b = entries[j].rect;
            if (std::hypot(EdCentreX(a) - EdCentreX(b), EdCentreY(a) - EdCentreY(b)) < EdHalfWidth(a) + EdHalfWidth(b))
                return true;
        }
    }
    return false;
}

void CTouchLayoutEditor::RestoreSavedRects()
{
    for (int32_t i = 0; i < kEntries; ++i)
        entries[i].rect = savedRects[i];
}

// Runs one step of the editor and may delete it, so the caller must not use the object afterwards
// without looking at instance again.
void CTouchLayoutEditor::Update()
{
    UpdateAvailability();
    UpdateIcons();
    const int32_t slot = MenuManager::activeTouch;
    const int32_t state = CTouchControls::platform.touchGetState(slot, 0);
    if (state == 2 || state == 3) {
        showOverlapMessage = 0;
        int32_t x = 0, y = 0, third = 0;
        CTouchControls::platform.touchGetPosition(slot, &x, &y, &third);
        touchPos[0] = static_cast<float>(x);
        touchPos[1] = static_cast<float>(y);
        // The first button touched is kept until release, and the action below requires the finger
        // to be on that same button then. Sliding off it therefore calls it off.
        if (pressedButton == -1) {
            const std::pair<int32_t, const CWidgetRect*> buttons[5] = {
                {2, &saveButton}, {3, &cancelButton}, {4, &defaultsButton}, {0, &onFootTab}, {1, &vehicleTab}};
            for (const auto& [id, rect] : buttons) {
                if (EdInside(*rect, touchPos[0], touchPos[1])) {
                    pressedButton = id;
                    break;
                }
            }
        }
        if (selected == -1) {
            touchStart[0] = touchPos[0];
            touchStart[1] = touchPos[1];
            for (int32_t i = 0; i < kEntries; ++i) {
                const CLayoutEditorEntry& e = entries[i];
                if (!(e.modeMask & mode))
                    continue;
                const float d = std::hypot(touchPos[0] - EdCentreX(e.rect), touchPos[1] - EdCentreY(e.rect));
                if (d < EdHalfWidth(e.rect)) {
                    selected = i;
                    // Distance from finger to centre, added again in Drag so the entry does not
                    // jump to the finger.
                    grabOffset[0] = EdCentreX(e.rect) - touchPos[0];
                    grabOffset[1] = EdCentreY(e.rect) - touchPos[1];
                    moved = 0;
                    break;
                }
            }
        } else {
            Nudge(selected);
            // A small tremble must not turn a tap into a drag: at a width of 1280 the finger has
            // to travel more than 3.2 pixels. Once set, moved stays set for this hold, and Drag
            // then overrides what Nudge did.
            if (std::hypot(touchPos[0] - touchStart[0], touchPos[1] - touchStart[1]) > 0.0025f * EdScreenW())
                moved = 1;
            if (moved)
                Drag(selected);
        }
    } else {
        // The position is not read without a touch, so these are still the last coordinates from
        // before the release.
        const float x = touchPos[0], y = touchPos[1];
        if (pressedButton == 2 && EdInside(saveButton, x, y)) {
            applyRequested = 1;
        } else if ((pressedButton == 3 && EdInside(cancelButton, x, y)) ||
                   CInputDevices::IsActionJustReleased(MAPPING_MENU_BACK)) {
            RestoreSavedRects();
            applyRequested = 1;
        } else if (pressedButton == 4 && EdInside(defaultsButton, x, y)) {
            ResetToDefaults();
            CAudioSystem::PlayFrontEndSound(1, 0.0f, 1.0f);
        } else if (pressedButton == 0 && EdInside(onFootTab, x, y) && mode != 1) {
            mode = 1;
            CAudioSystem::PlayFrontEndSound(3, 0.0f, 1.0f);
        } else if (pressedButton == 1 && EdInside(vehicleTab, x, y) && mode != 2) {
            mode = 2;
            CAudioSystem::PlayFrontEndSound(3, 0.0f, 1.0f);
        }
        pressedButton = -1;
        // A hold that did not move is a tap and changes the size, unless keys nudged the entry
        // meanwhile.
        if (selected != -1 && !moved) {
            if (keyNudged)
                keyNudged = 0;
            else
                StepSize(selected);
        }
        selected = -1;
    }
    if (applyRequested) {
        // Both tabs are checked, not just the visible one. On an overlap the editor opens the tab
        // concerned, drops the request and stays open; the message goes away with the next touch.
        for (int32_t group : {1, 2}) {
            if (GroupOverlaps(group)) {
                mode = group;
                selected = -1;
                showOverlapMessage = 1;
                applyRequested = 0;
                CAudioSystem::PlayFrontEndSound(4, 0.0f, 1.0f);
                break;
            }
        }
        if (applyRequested) {
            CAudioSystem::PlayFrontEndSound(2, 0.0f, 1.0f);
            // The constructor calls Update before Toggle has stored the new object. Without this
            // test, a request at that point would make Toggle create a second editor.
            if (instance == this)
                Toggle();
            // Toggle has deleted this object, so no member may be touched from here on.
            return;
        }
    }
    // Sets just the request; the overlap check and the closing above follow in the next update.
    if (CTouchControls::platform.keyGetState(kEdKeyEscape) == 0) {
        RestoreSavedRects();
        applyRequested = 1;
    }
}

// Replaces the user file with an empty one and reloads the table, but resets the rectangles of the
// current tab alone. Those of the other tab keep the player's changes, and saving writes them to
// the file again.
void CTouchLayoutEditor::ResetToDefaults()
{
    CFileAccess::UseUserDirectory();
    CFileAccess::ReplaceFile(kFileName, nullptr, 0);
    CFileAccess::SelectDataFolder("");
    CTouchControls::LoadDefaultLayout();
    CTouchControls::ReadLayoutFile(kFileName, false);
    for (CLayoutEditorEntry& e : entries)
        if (e.modeMask & mode)
            e.rect = EdRectOfPosition(e.positionId);
}

void CTouchLayoutEditor::SaveUserLayout()
{
    // The table must hold the plain defaults here, because the loop compares against them to find
    // what the player has changed.
    CTouchControls::LoadDefaultLayout();
    CFileAccess::UseUserDirectory();
    // The file is replaced whole, so a failed write keeps the player's previous layout.
    std::string text(kEdHeader, sizeof kEdHeader - 1);
    // Once a line fails, nothing more is added and the file is not replaced, so a partial layout
    // is never written.
    bool ok = true;
    const float sx = EdEditorSx(), sy = EdEditorSy();
    for (int32_t i = 0; i < kEntries && ok; ++i) {
        const CLayoutEditorEntry& e = entries[i];
        const CWidgetRect d = EdRectOfPosition(e.positionId);
        // Exact comparison works because an untouched entry was computed by the same function from
        // the same numbers.
        if (d.left == e.rect.left && d.bottom == e.rect.bottom && d.right == e.rect.right && d.top == e.rect.top)
            continue;
        char line[256];
        const int32_t length = std::snprintf(
            line, sizeof line, "PositionAndScale %d, %d, %s ; WIDGET_POSITION_%s\n",
            static_cast<int32_t>(EdCentreX(e.rect) / sx), static_cast<int32_t>(EdCentreY(e.rect) / sy),
            kEdSizes[EdNearestSize(EdHalfWidth(e.rect) / sx, true)].word,
            CTouchControls::layoutPositionNames[e.positionId]);
        ok = length > 0 && length < static_cast<int32_t>(sizeof line);
        if (ok)
            text.append(line, static_cast<size_t>(length));
    }
    if (!ok || !CFileAccess::ReplaceFile(kFileName, text.data(), text.size()))
        OsLogString("Touch layout: could not write the user layout file; the previous one is kept");
    CFileAccess::SelectDataFolder("");
    // Puts the user's positions back over the defaults loaded at the start, whether or not the
    // write succeeded.
    CTouchControls::ReadLayoutFile(kFileName, false);
    bool anyWidget = false;
    for (const CTouchWidget* w : CTouchControls::widgets)
        anyWidget = anyWidget || w;
    // With no widget loaded there is nothing to place.
    if (anyWidget)
        CTouchControls::ApplyLayout();
}

// Computes the rectangles anew for the present render size, in the order left, bottom, right, top.
// The tabs span 103 to 313 and 327 to 537 units, mirrored about the middle at 320. Cancel and save
// fill the bottom corners from 0.933 of the height, where EdClampCentre stops the controls.
void CTouchLayoutEditor::LayoutButtons()
{
    const float sx = EdEditorSx(), sy = EdEditorSy();
    const float w = EdScreenW(), h = EdScreenH();
    onFootTab = {320.0f * sx - 217.0f * sx, 70.0f * sy + 18.0f * sx, 320.0f * sx - 7.0f * sx, 70.0f * sy - 18.0f * sx};
    vehicleTab = {327.0f * sx, 70.0f * sy + 18.0f * sx, 537.0f * sx, 70.0f * sy - 18.0f * sx};
    defaultsButton = {215.0f * sx, 30.0f * sy + 18.0f * sx, 425.0f * sx, 30.0f * sy - 18.0f * sx};
    cancelButton = {0.0f, h, 0.1f * w, 0.933f * h};
    saveButton = {0.9f * w, h, w, 0.933f * h};
}

void CTouchLayoutEditor::Draw()
{
    LayoutButtons();
    const CWidgetRect& tab = mode == 1 ? onFootTab : vehicleTab;
    CScreenSprite::DrawRectGradient(EdToScreen(tab), CColourRgba(240, 240, 240, 102), CColourRgba(153, 204, 153, 102),
                                    CColourRgba(153, 204, 153, 50), CColourRgba(153, 204, 153, 50));

    const CColourRgba white(255, 255, 255, 255), black(0, 0, 0, 255);
    auto width = [](const CWidgetRect& r) { return r.right - r.left; };
    auto height = [](const CWidgetRect& r) { return r.bottom - r.top; };
    // Finds one text scale that suits a whole group of labels. Each label wider than 87.5% of its
    // button shrinks the scale in proportion, and it never grows again. With a limit of 367.5
    // pixels, a text 490 wide multiplies it by 0.75. Labels without a text are skipped.
    auto fit = [&](float scale, std::initializer_list<std::pair<const char*, const CWidgetRect*>> labels) {
        for (const auto& [key, rect] : labels) {
            const uint16_t* text = CTextTable::Lookup(key);
            if (!text)
                continue;
            CTextRenderer::SetTextScale(scale);
            const float measured = CTextRenderer::MeasureWidth(text, 1, 0);
            if (measured > 0.875f * width(*rect) && measured > 0.0f)
                scale *= 0.875f * width(*rect) / measured;
        }
        CTextRenderer::SetTextScale(scale);
    };
    auto label = [](const char* key, const CWidgetRect& r) {
        if (const uint16_t* text = CTextTable::Lookup(key))
            CTextRenderer::DrawString(text, EdCentreX(r), EdCentreY(r) - 0.5f * CTextRenderer::GetLineHeight());
    };
    CTextRenderer::SetBox(0, 0);
    CTextRenderer::SetAlignment(0);
    CTextRenderer::SetCentreWidth(0.875f * width(onFootTab));
    CTextRenderer::SetProportionalSpacing(1);
    CTextRenderer::SetOutlineSize(1);
    CTextRenderer::SetTypeface(2);
    CTextRenderer::SetTextColour(white);
    CTextRenderer::SetShadowColour(black);
    fit(0.03f * height(onFootTab), {{"HUD_FOT", &onFootTab}, {"HUD_VEH", &vehicleTab}, {"HUD_DEF", &defaultsButton}});
    label("HUD_FOT", onFootTab);
    label("HUD_VEH", vehicleTab);
    label("HUD_DEF", defaultsButton);
    CTextRenderer::SetTypeface(0);
    fit(0.0375f * height(saveButton), {{"HUD_SAV", &saveButton}, {"HUD_CAN", &cancelButton}});
    label("HUD_SAV", saveButton);
    label("HUD_CAN", cancelButton);

    for (int32_t i = 0; i < kEntries; ++i) {
        const CLayoutEditorEntry& e = entries[i];
        if (!(e.modeMask & mode))
            continue;
        // Red for an unused control takes precedence over the highlight of the selected one.
        const CColourRgba colour = e.inactive      ? CColourRgba(255, 80, 80, 255)
                                   : i == selected ? CColourRgba(240, 240, 240, 255)
                                                   : white;
        const CWidgetRect shadow{e.rect.left + 2.0f, e.rect.bottom + 2.0f, e.rect.right + 2.0f, e.rect.top + 2.0f};
        // The back picture comes first so that the icon lies on top of it; each has its own black
        // shadow, 2 pixels right and down.
        for (const CScreenSprite* s : {&e.backSprite, &e.iconSprite}) {
            if (!s->texture)
                continue;
            s->Draw(EdToScreen(shadow), black);
            s->Draw(EdToScreen(e.rect), colour);
        }
    }

    if (showOverlapMessage) {
        const float sx = EdEditorSx();
        const float cx = 0.5f * EdScreenW(), cy = 0.5f * EdScreenH();
        messageBox = {cx - 120.0f * sx, cy + 80.0f * sx, cx + 120.0f * sx, cy - 80.0f * sx};
        const CColourRgba bottom(0, 0, 0, 64), top(0, 0, 0, 192);
        CScreenSprite::DrawRectGradient(EdToScreen(messageBox), bottom, bottom, top, top);
        CTextRenderer::SetTypeface(2);
        CTextRenderer::SetAlignment(0);
        CTextRenderer::SetCentreWidth(0.875f * width(messageBox));
        CTextRenderer::SetTextColour(CColourRgba(240, 240, 240, 255));
        CTextRenderer::SetShadowColour(black);
        // The box is 160 units high, so this starts at exactly the horizontal factor.
        float scale = 0.00625f * height(messageBox);
        if (const uint16_t* probe = CTextTable::Lookup("HUD_FOT")) {
            CTextRenderer::SetTextScale(scale);
            const float measured = CTextRenderer::MeasureWidth(probe, 1, 0);
            if (measured > 0.875f * width(messageBox) && measured > 0.0f)
                scale *= 0.875f * width(messageBox) / measured;
        }
        CTextRenderer::SetTextScale(scale);
        // Starting 2.5 lines above the middle centres a text of five lines.
        if (const uint16_t* text = CTextTable::Lookup("HUD_OVR"))
            CTextRenderer::DrawString(text, cx, cy - 2.5f * CTextRenderer::GetLineHeight());
    }
}
