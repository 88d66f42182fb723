/*
 * Keeps, draws and steers up to two menu boxes, each either a text table or a grid of vehicle
 * colours. Callers name a box by its index; Get turns a bad or unused index into null, on which
 * setters do nothing and getters return -99. Each frame DrawAndProcess draws the box without focus
 * first, then draws the one at current and, if it is interactive, lets it read the input. A
 * confirm copies selectedRow to chosenRow, which callers poll through GetChosenRow. Both boxes
 * share current and lastMoveTime.
 */
#include "Code/hud/MenuBoxes.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "Code/Core/FixedText.h"
#include "Code/Core/FrameClock.h"
#include "Code/audio/AudioSystem.h"
#include "Code/frontend/FrontEndOptions.h"
#include "Code/hud/HudDisplay.h"
#include "Code/hud/ScreenMessages.h"
#include "Code/hud/ScreenSprite.h"
#include "Code/hud/TextRenderer.h"
#include "Code/hud/TextTable.h"
#include "Code/hud/TouchControls.h"
#include "Code/input/ControlPad.h"
#include "Code/input/InputDevice.h"
#include "Code/input/InputDevices.h"
#include "Code/render/SceneUtils.h"
#include "Code/scene/VehicleModelDef.h"
#include "OS/OsInput.h"

namespace {

constexpr int32_t kBackButton = 11;
constexpr int32_t kConfirmButton = 12;
constexpr int32_t kConfirmKey = 53;
constexpr int32_t kNearColour = 15;

float ScreenW() { return static_cast<float>(renderWidth); }
float ScreenH() { return static_cast<float>(renderHeight); }

// Two colours are near only when all three channels differ by less than 15: differences of 14, 14
// and 14 are near, while a difference of 15 in a single channel makes them distinct.
bool NearColour(const uint8_t* a, const uint8_t* b)
{
    return std::abs(a[0] - b[0]) < kNearColour && std::abs(a[1] - b[1]) < kNearColour &&
           std::abs(a[2] - b[2]) < kNearColour;
}

void RecountRows(CMenuBox& box)
{
    // The count is the last row with a key in column 0, plus one, so gaps stay inside it: keys in
    // rows 0 and 3 give 4. Text in other columns below that last row is not drawn.
    box.rowCount = 0;
    for (int32_t row = CMenuBoxes::kRows - 1; row >= 0; --row) {
        if (box.cellKeys[0][row][0]) {
            box.rowCount = static_cast<uint8_t>(row + 1);
            return;
        }
    }
}

bool Selectable(const CMenuBox& box, int32_t row)
{
    // The range test comes first because the row may be -1 or past the end when the input code
    // steps over the edge. A row with an empty first column is a gap and can't be selected even if
    // it is active.
    return row >= 0 && row < CMenuBoxes::kRows && box.rowActive[row] && box.cellKeys[0][row][0];
}

// The selection on the first selectable row from the selected one on, else from row 0, else row 0.
void SettleSelection(CMenuBox& box)
{
    for (int32_t row = std::max<int32_t>(box.selectedRow, 0); row < box.rowCount; ++row) {
        if (Selectable(box, row)) {
            box.selectedRow = static_cast<int8_t>(row);
            return;
        }
    }
    for (int32_t row = 0; row < box.rowCount; ++row) {
        if (Selectable(box, row)) {
            box.selectedRow = static_cast<int8_t>(row);
            return;
        }
    }
    box.selectedRow = 0;
}

float AxisValue(int32_t action)
{
    float value = 0.0f;
    CInputDevices::IsActionDown(action, &value);
    return value;
}

// Only whether the action is down matters here; the value is read because the call takes a place
// to store it.
bool Held(int32_t action)
{
    float value = 0.0f;
    return CInputDevices::IsActionDown(action, &value);
}

// True only in the frame of the press, since the button must have been up in the previous pad
// state. Holding it does not confirm again.
bool ButtonWentDown(const CControlPad& pad, int32_t button)
{
    return pad.currentState.Button[button] != 0 && pad.previousState.Button[button] == 0;
}

// The confirm input of this frame: pad button 12, or the confirm key while paused.
bool ConfirmPressed(const CControlPad& pad)
{
    return ButtonWentDown(pad, kConfirmButton) || (CFrameClock::IsPaused() && OsKeyJustPressed(kConfirmKey));
}

// One step is let through for each 0.15 seconds, so a held stick repeats instead of racing through
// the rows. The time is shared by both menus.
bool MoveAllowed(double now) { return now - CMenuBoxes::lastMoveTime > CMenuBoxes::kMoveDelay; }

CColourRgba Darker(CColourRgba colour, int32_t d)
{
    return {static_cast<uint8_t>(colour.r - d), static_cast<uint8_t>(colour.g - d), static_cast<uint8_t>(colour.b - d),
            colour.a};
}

// The x of a column's text by its alignment.
float ColumnX(const CMenuBox& box, int32_t column, int32_t alignment)
{
    // The text starts 10 units of a 640-wide layout inside the box. With a 640-pixel screen, x 100
    // and widths 200 and 80, column 1 starts at 310; centred text gets 350 and right-aligned text
    // 390.
    float x = box.x + 10.0f * ScreenW() / 640.0f;
    for (int32_t c = 0; c < column; ++c)
        x += box.columnWidths[c];
    if (alignment == 0)
        x += box.columnWidths[column] / 2.0f;
    else if (alignment == 2)
        x += box.columnWidths[column];
    return x;
}

} // namespace

// Every use of a box by index passes through here, so a removed menu or an index outside 0 to 1
// gives null instead of a stale pointer.
CMenuBox* CMenuBoxes::Get(int32_t menu)
{
    return menu >= 0 && menu < kMenus && exists[menu] ? menus[menu] : nullptr;
}

int32_t CMenuBoxes::Create(int32_t kind, const char* titleKey, int32_t columns, bool interactive, bool background,
                           int32_t alignment, float x, float y, float width)
{
    int32_t menu = 0;
    while (menu < kMenus && exists[menu])
        ++menu;
    if (menu == kMenus)
        return -1;
    // The braces zero the whole box, so all keys start empty and no row is highlighted. The box is
    // owned by the menus array and is freed in Remove.
    auto* box = new CMenuBox{};
    box->kind = kind == 1 ? 1 : 0;
    box->interactive = interactive ? 1 : 0;
    box->padMenuKeys = 1;
    box->x = x;
    box->y = y;
    box->background = background ? 1 : 0;
    box->selectedRow = 0;
    box->chosenRow = kNone;
    if (box->kind == 0) {
        box->columnCount = static_cast<uint8_t>(std::clamp(columns, 0, kColumns));
        CopyTerminated(box->titleKey, titleKey);
        std::fill(std::begin(box->rowActive), std::end(box->rowActive), uint8_t(1));
        for (int32_t c = 0; c < kColumns; ++c) {
            box->columnWidths[c] = width;
            box->columnAlign[c] = static_cast<uint8_t>(alignment);
            // 255 means that the header has no alignment of its own and follows its column, so a
            // later SetColumnAlignment moves both.
            box->headerAlign[c] = 255;
            for (int32_t row = 0; row < kRows; ++row)
                box->cellNumber1[c][row] = box->cellNumber2[c][row] = -1;
        }
        SettleSelection(*box);
    } else {
        // The side is held to 0 to 8, so rowCount is at most 64 and fits the colour array. A grid
        // stores neither title nor alignment, and its width is the size of one cell.
        const int32_t side = std::clamp(columns, 0, kGridSide);
        box->columnWidths[0] = width;
        box->columnCount = static_cast<uint8_t>(side);
        box->rowCount = static_cast<uint8_t>(side * side);
        BuildGrid(*box);
    }
    menus[menu] = box;
    exists[menu] = 1;
    ++count;
    return menu;
}

void CMenuBoxes::BuildGrid(CMenuBox& box)
{
    static const uint8_t kBlack[3] = {0, 0, 0};
    // Cell 0 takes palette entry 0 without a test. Each later cell takes the first entry that is
    // near neither black nor the colour of any earlier cell, so the order of the palette decides
    // the order of the grid.
    box.gridColours[0] = 0;
    for (int32_t cell = 1; cell < kCells; ++cell) {
        // The last palette entry is the fallback and is left out of the search below. Once one
        // cell falls back, the later ones do too, because the colours to avoid only grow in
        // number.
        uint8_t chosen = CVehicleColourTable::kCapacity - 1;
        for (int32_t p = 0; p < CVehicleColourTable::kCapacity - 1; ++p) {
            const uint8_t* colour = CVehicleColourTable::ms_colours[p];
            bool distinct = !NearColour(colour, kBlack);
            for (int32_t earlier = 0; distinct && earlier < cell; ++earlier)
                distinct = !NearColour(colour, CVehicleColourTable::ms_colours[box.gridColours[earlier]]);
            if (distinct) {
                chosen = static_cast<uint8_t>(p);
                break;
            }
        }
        box.gridColours[cell] = chosen;
    }
}

void CMenuBoxes::Remove(int32_t menu)
{
    if (!Get(menu))
        return;
    delete menus[menu];
    menus[menu] = nullptr;
    exists[menu] = 0;
    --count;
    // The focus goes to the menu that is left, or to 0 when none is, so the next drawing pass
    // still has a box to focus.
    current = exists[0] ? 0 : exists[1] ? 1 : 0;
}

void CMenuBoxes::RemoveAll()
{
    Remove(0);
    Remove(1);
    // Remove returns early for a missing menu and then leaves current alone, so it is set here for
    // the case where neither existed.
    current = 0;
}

void CMenuBoxes::SetColumn(int32_t menu, int32_t column, const char* headerKey, const char* const rowKeys[kRows])
{
    CMenuBox* box = Get(menu);
    if (!box || column < 0 || column >= kColumns)
        return;
    CopyTerminated(box->headerKeys[column], headerKey);
    for (int32_t row = 0; row < kRows; ++row) {
        CopyTerminated(box->cellKeys[column][row], rowKeys ? rowKeys[row] : nullptr);
        box->cellNumber1[column][row] = box->cellNumber2[column][row] = -1;
    }
    // Column 0 alone decides how many rows there are, so the other columns need no recount. The
    // selection is not moved here.
    if (column == 0)
        RecountRows(*box);
}

void CMenuBoxes::SetCell(int32_t menu, int32_t column, int32_t row, const char* key, int32_t number1,
                         int32_t number2)
{
    CMenuBox* box = Get(menu);
    if (!box || column < 0 || column >= kColumns || row < 0 || row >= kRows)
        return;
    CopyTerminated(box->cellKeys[column][row], key);
    box->cellNumber1[column][row] = number1;
    box->cellNumber2[column][row] = number2;
    RecountRows(*box);
}

void CMenuBoxes::SetRowActive(int32_t menu, int32_t row, bool active)
{
    CMenuBox* box = Get(menu);
    if (!box || row < 0 || row >= kRows)
        return;
    box->rowActive[row] = active ? 1 : 0;
    // Switching off the selected row moves the selection to the next selectable row, starting over
    // from the top if needed. With rows 0 to 3 and row 3 selected, switching off row 3 selects row
    // 0.
    SettleSelection(*box);
}

void CMenuBoxes::SetRowHighlighted(int32_t menu, int32_t row, bool on)
{
    CMenuBox* box = Get(menu);
    if (!box || row < 0 || row >= kRows)
        return;
    box->rowHighlighted[row] = on ? 1 : 0;
    // Both switching the highlight on and switching it off make the row active again, so a row
    // that must stay inactive needs SetRowActive after this call.
    box->rowActive[row] = 1;
}

void CMenuBoxes::SetColumnWidth(int32_t menu, int32_t column, float width)
{
    if (CMenuBox* box = Get(menu); box && column >= 0 && column < kColumns)
        box->columnWidths[column] = width;
}

void CMenuBoxes::SetColumnAlignment(int32_t menu, int32_t column, int32_t alignment)
{
    if (CMenuBox* box = Get(menu); box && column >= 0 && column < kColumns)
        box->columnAlign[column] = static_cast<uint8_t>(alignment);
}

void CMenuBoxes::SetSelectedRow(int32_t menu, int32_t row)
{
    // The limit is the 64 cells of a grid, since both kinds share the field. A text menu can
    // therefore hold a row past its 12, which ProcessTextMenu checks for before it reads
    // rowActive.
    if (CMenuBox* box = Get(menu); box && row >= 0 && row < kCells)
        box->selectedRow = static_cast<int8_t>(row);
}

int32_t CMenuBoxes::GetSelectedRow(int32_t menu)
{
    const CMenuBox* box = Get(menu);
    return box ? box->selectedRow : kNone;
}

int32_t CMenuBoxes::GetChosenRow(int32_t menu)
{
    const CMenuBox* box = Get(menu);
    return box ? box->chosenRow : kNone;
}

int32_t CMenuBoxes::GetGridColour(int32_t menu, int32_t cell)
{
    const CMenuBox* box = Get(menu);
    // All 64 entries are filled whatever the side of the grid, so a cell beyond the visible ones
    // still gives a palette index.
    return box && cell >= 0 && cell < kCells ? box->gridColours[cell] : kNone;
}

int32_t CMenuBoxes::FindGridCell(int32_t menu, int32_t paletteIndex)
{
    const CMenuBox* box = Get(menu);
    if (!box)
        return kNone;
    for (int32_t cell = 0; cell < kCells; ++cell)
        if (box->gridColours[cell] == paletteIndex)
            return cell;
    // A miss gives 0, the same as a find in the first cell. HasGridColour tells the two apart.
    return 0;
}

int32_t CMenuBoxes::HasGridColour(int32_t menu, int32_t paletteIndex)
{
    const CMenuBox* box = Get(menu);
    if (!box)
        return kNone;
    return std::find(std::begin(box->gridColours), std::end(box->gridColours), paletteIndex) !=
                   std::end(box->gridColours)
               ? 1
               : 0;
}

void CMenuBoxes::DrawFocused(int32_t menu, bool focused)
{
    const CMenuBox* box = Get(menu);
    if (!box)
        return;
    if (box->kind == 0)
        DrawTextMenu(menu, focused);
    else
        DrawColourGrid(menu, focused);
    // Input is read after drawing, so a moved selection shows from the next frame on. A box that
    // is not interactive is only drawn.
    if (focused && box->interactive) {
        if (box->kind == 0)
            ProcessTextMenu(menu);
        else
            ProcessColourGrid(menu);
    }
}

void CMenuBoxes::DrawAndProcess(int32_t which)
{
    if (which != kDrawAll) {
        DrawFocused(which, true);
        return;
    }
    // The other menu goes first and darkened, so the focused one lies on top where they overlap.
    if (current == 1 && exists[0])
        DrawFocused(0, false);
    if (current != 1 && exists[1])
        DrawFocused(1, false);
    DrawFocused(current, true);
}

void CMenuBoxes::DrawTextMenu(int32_t menu, bool focused)
{
    const CMenuBox* box = Get(menu);
    if (!box)
        return;
    // Heights are laid out for a screen 448 units high; u turns those units into pixels.
    const float w = ScreenW(), h = ScreenH(), u = h / 448.0f;
    // This amount is taken off the colours of a menu without focus; the header grey of 225 becomes
    // 105 in the same way.
    const int32_t d = focused ? 0 : 120;
    bool headers = false;
    for (int32_t c = 0; c < kColumns; ++c)
        headers = headers || box->headerKeys[c][0];
    float rowStart = std::trunc(20.0f * u);
    if (box->background) {
        const float band = headers ? 70.0f : 50.0f;
        if (headers)
            rowStart = std::trunc(40.0f * u);
        int32_t widths = 0;
        // All four widths count, whatever columnCount says, and each is cut to whole pixels before
        // it is added.
        for (int32_t c = 0; c < kColumns; ++c)
            widths += static_cast<int32_t>(box->columnWidths[c]);
        // The rectangle is given as left, bottom, right, top. At 448 pixels high, five rows take
        // 80 pixels and the band adds 50, or 70 with headers, so the panel is 130 or 150 high.
        const CScreenRect rect{box->x, box->y + 16.0f * u * box->rowCount + band * u,
                               box->x + 20.0f * w / 640.0f + static_cast<float>(widths), box->y};
        CFrontEndOptions::DrawTitledPanel(rect, box->titleKey, d, {0, 0, 0, 190}, true);
    }

    CTextRenderer::SetTypeface(1);
    CTextRenderer::SetTextScale(u);
    CTextRenderer::SetShadowOffset(2);
    CTextRenderer::SetShadowColour({0, 0, 0, 255});
    CTextRenderer::SetProportionalSpacing(1);
    CTextRenderer::SetBox(0, 0);
    for (int32_t c = 0; c < kColumns; ++c) {
        if (!box->headerKeys[c][0])
            continue;
        const int32_t align = box->headerAlign[c] == 255 ? box->columnAlign[c] : box->headerAlign[c];
        const uint8_t grey = focused ? 225 : 105;
        CTextRenderer::SetAlignment(align);
        CTextRenderer::SetTextColour({grey, grey, grey, 255});
        CTextRenderer::DrawString(CTextTable::Lookup(box->headerKeys[c]), ColumnX(*box, c, align), box->y + 20.0f * u);
    }

    for (int32_t row = 0; row < box->rowCount; ++row) {
        const bool active = box->rowActive[row] != 0, highlighted = box->rowHighlighted[row] != 0;
        int32_t entry = 0;
        // The order sets the priority: the selected active row wins over a highlight, and a
        // highlight wins over the active state. A menu without input has no selection to show, so
        // its active rows take entry 3 instead.
        if (box->interactive)
            entry = row == box->selectedRow && active ? 3 : highlighted ? 1 : active ? 13 : 9;
        else
            entry = highlighted ? 1 : active ? 3 : 13;
        for (int32_t c = 0; c < kColumns; ++c) {
            if (!box->cellKeys[c][row][0])
                continue;
            uint16_t text[CScreenMessages::kBufferChars];
            CScreenMessages::FillNumberTokens(CTextTable::Lookup(box->cellKeys[c][row]), box->cellNumber1[c][row],
                                              box->cellNumber2[c][row], -1, -1, -1, -1, text);
            CTextRenderer::SetTextColour(Darker(CHudColours::GetColour(entry), d));
            CTextRenderer::SetAlignment(box->columnAlign[c]);
            // Shrunk until it fits its column.
            float scale = 1.0f;
            CTextRenderer::SetTextScale(scale * u);
            // The width is measured with the renderer's current scale, so each step must set the
            // scale before it measures again. The lower bound ends the loop for text that never
            // fits; each cell starts again at full scale.
            while (scale > 0.01f && CTextRenderer::MeasureWidth(text, 1, 0) > box->columnWidths[c]) {
                scale -= 0.01f;
                CTextRenderer::SetTextScale(scale * u);
            }
            CTextRenderer::DrawString(text, ColumnX(*box, c, box->columnAlign[c]), box->y + rowStart);
        }
        // Each start is cut to a whole pixel and the next one builds on it. At 600 pixels high the
        // rows of a menu without a header start at 26, 47 and 68.
        rowStart = std::trunc(16.0f * u + rowStart);
    }
    // The text renderer's settings are shared, so the shadow is switched off again for whatever
    // draws text next.
    CTextRenderer::SetShadowOffset(0);
}

void CMenuBoxes::DrawColourGrid(int32_t menu, bool)
{
    const CMenuBox* box = Get(menu);
    if (!box)
        return;
    const float s = box->columnWidths[0];
    const int32_t side = box->columnCount;
    if (box->background)
        CScreenSprite::DrawRect(box->x, box->y + s * side, box->x + s * side, box->y, {0, 0, 0, 190});
    const float insetX = 3.0f * ScreenW() / 640.0f, insetY = 3.0f * ScreenH() / 448.0f;
    for (int32_t j = 0; j < side; ++j) {
        for (int32_t k = 0; k < side; ++k) {
            const int32_t cell = j * side + k;
            const float left = box->x + s * k, right = box->x + s * (k + 1);
            const float top = box->y + s * j, bottom = box->y + s * (j + 1);
            // The light square fills the whole cell and must be drawn before the colour, which is
            // 3 units smaller on each side and leaves a light frame around the selected cell.
            if (cell == box->selectedRow)
                CScreenSprite::DrawRect(left, bottom, right, top, {225, 225, 225, 255});
            const uint8_t* c = CVehicleColourTable::ms_colours[box->gridColours[cell] & 127];
            CScreenSprite::DrawRect(left + insetX, bottom - insetY, right - insetX, top + insetY,
                                    {c[0], c[1], c[2], 255});
        }
    }
}

void CMenuBoxes::ProcessTextMenu(int32_t menu)
{
    // This only repairs the shared focus for the next pass; the call still works on the menu it
    // was given. A missing menu hands the focus to the other one if that exists.
    if (current < 0)
        current = 1;
    if (!exists[current])
        current = static_cast<int8_t>(current == 1 ? (exists[0] ? 0 : 1) : (exists[1] ? 1 : 0));
    CMenuBox* box = Get(menu);
    if (!box)
        return;
    const CControlPad& pad = *CControlPad::ForPlayer(0);
    const bool paused = CFrameClock::IsPaused();
    // The back button only plays a sound here; it does not close the menu or change the choice.
    if (ButtonWentDown(pad, kBackButton) && !paused)
        CAudioSystem::PlayFrontEndSound(2, 0.0f, 1.0f);
    if (ConfirmPressed(pad)) {
        if (!paused)
            CAudioSystem::PlayFrontEndSound(1, 0.0f, 1.0f);
        if (box->selectedRow >= 0 && box->selectedRow < kRows && box->rowActive[box->selectedRow])
            box->chosenRow = box->selectedRow;
    }
    // A choice holds only while the selection stays where it was made. Moving away from row 2
    // after choosing it changes the result from 2 to -99 on the next pass.
    if (box->chosenRow != box->selectedRow)
        box->chosenRow = kNone;
    if (box->rowCount < 2)
        return;
    const double now = CTouchControls::platform.timeSeconds();
    if (MoveAllowed(now)) {
        const float moveY = AxisValue(MAPPING_PED_MOVE_Y);
        int32_t row = box->selectedRow;
        // The step passes over gaps and inactive rows. If rows 0 and 2 are selectable and row 1 is
        // not, down from 0 goes to 2.
        if (moveY < -0.5f || (box->padMenuKeys && Held(MAPPING_MENU_UP))) {
            CAudioSystem::PlayFrontEndSound(3, 0.0f, 1.0f);
            do
                --row;
            while (row >= 0 && !Selectable(*box, row));
            lastMoveTime = now;
        } else if (moveY > 0.5f || (box->padMenuKeys && Held(MAPPING_MENU_DOWN))) {
            CAudioSystem::PlayFrontEndSound(3, 0.0f, 1.0f);
            do
                ++row;
            while (row < box->rowCount && !Selectable(*box, row));
            lastMoveTime = now;
        }
        // Stepping off one end goes to the last or first selectable row. If none is selectable,
        // the upward case stores -1, which the confirm test above rejects.
        if (row < 0) {
            row = box->rowCount - 1;
            while (row >= 0 && !Selectable(*box, row))
                --row;
        } else if (row >= box->rowCount) {
            row = 0;
            while (row < box->rowCount && !Selectable(*box, row))
                ++row;
            if (row >= box->rowCount)
                row = 0;
        }
        box->selectedRow = static_cast<int8_t>(row);
    }
}

void CMenuBoxes::ProcessColourGrid(int32_t menu)
{
    CMenuBox* box = Get(menu);
    if (!box)
        return;
    if (ConfirmPressed(*CControlPad::ForPlayer(0)))
        box->chosenRow = box->selectedRow;
    if (box->chosenRow != box->selectedRow)
        box->chosenRow = kNone;
    const double now = CTouchControls::platform.timeSeconds();
    if (!MoveAllowed(now))
        return;
    const int32_t side = box->columnCount;
    const float moveX = AxisValue(MAPPING_PED_MOVE_X), moveY = AxisValue(MAPPING_PED_MOVE_Y);
    const bool keys = box->padMenuKeys != 0;
    int32_t cell = box->selectedRow;
    // Only one direction counts in a step, and vertical comes before horizontal. The top and
    // bottom edges stop the move; left and right run on through the rows, so in a grid of side 4
    // left from cell 4 goes to 3.
    if (moveY < -0.5f || (keys && Held(MAPPING_MENU_UP))) {
        if (cell >= side)
            cell -= side;
        lastMoveTime = now;
    } else if (moveY > 0.5f || (keys && Held(MAPPING_MENU_DOWN))) {
        // With side 4 there are 16 cells, so the limit is 12: cell 11 moves to 15, while cells 12
        // to 15 stay.
        if (cell < box->rowCount - side)
            cell += side;
        lastMoveTime = now;
    } else if (moveX < -0.5f || (keys && Held(MAPPING_MENU_LEFT))) {
        if (cell > 0)
            --cell;
        lastMoveTime = now;
    } else if (moveX > 0.5f || (keys && Held(MAPPING_MENU_RIGHT))) {
        if (cell < box->rowCount - 1)
            ++cell;
        lastMoveTime = now;
    }
    box->selectedRow = static_cast<int8_t>(cell);
}
