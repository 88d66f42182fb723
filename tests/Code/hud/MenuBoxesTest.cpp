/*
 * Drives CMenuBoxes through whole frames with a fake controller and a clock the tests set, then
 * reads back its static state. The fixture resets the menus, pad, clock and text queue that the
 * tests share, and its Frame helper turns a button or held action into one processed frame. Text
 * menus are checked for selection, choice and slot handling, colour grids for which colours they
 * pick. The last test decodes the renderer's line queue to see the colours that were really
 * queued.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/Code/hud/FixedTextScreen.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/NameKey.h"
#include "Code/audio/AudioSystem.h"
#include "Code/hud/HudDisplay.h"
#include "Code/hud/MenuBoxes.h"
#include "Code/hud/TextRenderer.h"
#include "Code/hud/TextTable.h"
#include "Code/input/ControlPad.h"
#include "Code/input/InputDevices.h"
#include "Code/render/SceneUtils.h"
#include "Code/scene/VehicleModelDef.h"
#include "testkit/InputFakes.h"
#include "testkit/Im2DRecording.h"
#include "testkit/TouchFakes.h"

namespace {

// A 640 x 448 screen, glyphs 10 units wide, a fake controller in slot 0 and the touch clock in the test's hands.
class MenuBoxesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        screen.Set();
        CTextRenderer::queueWrite = 0;
        CTextRenderer::queueSlot = -1;
        savedWrap = CTextRenderer::wrapLimit;
        CTextRenderer::SetWrapLimit(640.0f);
        savedHandler = CInputDevices::handler[0];
        CInputDevices::handler[0] = &device;
        CInputDevices::currentSlot = 0;
        CMenuBoxes::RemoveAll();
        // With the last move at 0 and the clock at 10, the first Frame runs at 10.2 s, so the
        // repeat limit cannot swallow a test's first move.
        CMenuBoxes::lastMoveTime = 0.0;
        testkit::FakeTouchPlatform::time = 10.0;
        CControlPad::ForPlayer(0)->currentState = CPadInputState{};
        CControlPad::ForPlayer(0)->previousState = CPadInputState{};
    }
    void TearDown() override
    {
        CMenuBoxes::RemoveAll();
        CTextRenderer::SetWrapLimit(savedWrap);
        // The handler points at a member of this fixture, so the saved one must be back before the
        // fixture is destroyed.
        CInputDevices::handler[0] = savedHandler;
        CControlPad::ForPlayer(0)->currentState = CPadInputState{};
        CControlPad::ForPlayer(0)->previousState = CPadInputState{};
        CTextRenderer::queueWrite = 0;
        CTextRenderer::queueSlot = -1;
        CTextRenderer::SetShadowOffset(0);
        screen.Restore();
    }
    // A text menu with keys in rows 0 and 5 of column 0 only.
    static int32_t RowsZeroAndFive()
    {
        // The first argument 0 makes a text menu; the colour tests pass 1 for a grid.
        const int32_t menu = CMenuBoxes::Create(0, "TITLE", 2, true, true, 1, 100.0f, 100.0f, 150.0f);
        CMenuBoxes::SetCell(menu, 0, 0, "ROW0", -1, -1);
        CMenuBoxes::SetCell(menu, 0, 5, "ROW5", -1, -1);
        return menu;
    }
    // One frame of the menu: the pad's button edges and held actions, 0.2 s later than the last.
    void Frame(int32_t menu, bool confirm = false, int32_t held = -1)
    {
        CControlPad& pad = *CControlPad::ForPlayer(0);
        // Shifting the old state down first is what makes a press an edge: confirm counts as new
        // only when the frame before had the button up.
        pad.previousState = pad.currentState;
        pad.currentState.Button[12] = confirm ? 255 : 0;
        device.down.clear();
        if (held >= 0)
            device.down[held] = 1.0f;
        // A step of 0.2 s is longer than the 0.15 s repeat limit, so each Frame with a held
        // direction can move the selection.
        testkit::FakeTouchPlatform::time += 0.2;
        CMenuBoxes::DrawAndProcess(menu);
        // Drops the lines just drawn, so they do not pile up in the queue over many frames.
        CTextRenderer::queueWrite = 0;
    }

    testkit::FakeTouchPlatform platform;
    testkit::FakeInputDevice device{1};
    CInputDevice* savedHandler = nullptr;
    FixedTextScreen screen;
    float savedWrap = 640.0f;
};

TEST_F(MenuBoxesTest, RowsFollowTheLastFirstColumnKeyAndGapsCannotBeSelected)
{
    const int32_t menu = RowsZeroAndFive();
    ASSERT_EQ(menu, 0);
    // The count is the last keyed row plus one, 5 + 1 = 6, so the empty rows 1 to 4 are counted
    // although the selection jumps over them.
    EXPECT_EQ(CMenuBoxes::menus[0]->rowCount, 6);
    EXPECT_EQ(CMenuBoxes::GetSelectedRow(menu), 0);
    Frame(menu, false, MAPPING_MENU_DOWN);
    EXPECT_EQ(CMenuBoxes::GetSelectedRow(menu), 5);
    Frame(menu, false, MAPPING_MENU_DOWN);   // wraps to the top
    EXPECT_EQ(CMenuBoxes::GetSelectedRow(menu), 0);
    Frame(menu, false, MAPPING_MENU_UP);     // and from the top to the bottom
    EXPECT_EQ(CMenuBoxes::GetSelectedRow(menu), 5);

    // Moves repeat no faster than every 0.15 s.
    testkit::FakeTouchPlatform::time = CMenuBoxes::lastMoveTime - 0.1;
    // Frame adds 0.2 s to a clock set 0.1 s before the last move, which lands 0.1 s after it. Had
    // the move been accepted, the selection would have gone from 5 up to 0.
    Frame(menu, false, MAPPING_MENU_UP);     // 0.1 s after the last move
    EXPECT_EQ(CMenuBoxes::GetSelectedRow(menu), 5);

    // Deactivating the selected row moves the selection on to one that can be chosen.
    CMenuBoxes::SetRowActive(menu, 5, false);
    EXPECT_EQ(CMenuBoxes::GetSelectedRow(menu), 0);
}

TEST_F(MenuBoxesTest, ChoicesNeedAnActiveRowAndLastOnlyWhileTheSelectionStays)
{
    const int32_t menu = RowsZeroAndFive();
    Frame(menu, true);
    EXPECT_EQ(CMenuBoxes::GetChosenRow(menu), 0);
    Frame(menu);   // the button held: no new press, the choice stands
    EXPECT_EQ(CMenuBoxes::GetChosenRow(menu), 0);
    Frame(menu, false, MAPPING_MENU_DOWN);
    Frame(menu);
    EXPECT_EQ(CMenuBoxes::GetSelectedRow(menu), 5);
    // -99 is the answer for no choice; moving from row 0 to row 5 has dropped the earlier one.
    EXPECT_EQ(CMenuBoxes::GetChosenRow(menu), -99);

    // An inactive selected row chooses nothing.
    CMenuBoxes::menus[menu]->rowActive[5] = 0;
    // The flag above is written directly because SetRowActive would move the selection off row 5,
    // and the case needs an inactive row that is still selected.
    CMenuBoxes::SetSelectedRow(menu, 5);
    Frame(menu, true);
    EXPECT_EQ(CMenuBoxes::GetChosenRow(menu), -99);
}

TEST_F(MenuBoxesTest, CreateTakesTheFreeSlotAndBadIndicesAreIgnored)
{
    EXPECT_EQ(CMenuBoxes::Create(0, nullptr, 1, true, false, 0, 0, 0, 100), 0);
    EXPECT_EQ(CMenuBoxes::Create(0, nullptr, 1, true, false, 0, 0, 0, 100), 1);
    // There are two slots, so a third menu is refused with -1 and the count stays 2.
    EXPECT_EQ(CMenuBoxes::Create(0, nullptr, 1, true, false, 0, 0, 0, 100), -1);
    EXPECT_EQ(CMenuBoxes::count, 2);

    // With menu 0 removed while menu 1 lives, the next menu takes slot 0 and menu 1 is kept.
    CMenuBoxes::SetCell(1, 0, 2, "KEEP", -1, -1);
    CMenuBoxes::Remove(0);
    EXPECT_EQ(CMenuBoxes::current, 1);
    EXPECT_EQ(CMenuBoxes::Create(0, nullptr, 1, true, false, 0, 0, 0, 100), 0);
    EXPECT_STREQ(CMenuBoxes::menus[1]->cellKeys[0][2], "KEEP");

    // Out-of-range menus, rows, columns and cells change nothing and answer -99.
    for (int32_t bad : {-1, 2, 7}) {
        CMenuBoxes::SetCell(bad, 0, 0, "X", 1, 2);
        CMenuBoxes::SetRowActive(bad, 0, false);
        EXPECT_EQ(CMenuBoxes::GetSelectedRow(bad), -99) << bad;
        EXPECT_EQ(CMenuBoxes::GetChosenRow(bad), -99) << bad;
        EXPECT_EQ(CMenuBoxes::GetGridColour(bad, 0), -99) << bad;
    }
    // SetCell takes the column before the row: column 4 is out of range here, then rows 12 and -1.
    // A key accepted in row 12 of column 0 would have raised rowCount to 13.
    CMenuBoxes::SetCell(0, 4, 0, "X", 1, 2);
    CMenuBoxes::SetCell(0, 0, 12, "X", 1, 2);
    CMenuBoxes::SetCell(0, 0, -1, "X", 1, 2);
    CMenuBoxes::SetRowHighlighted(0, 12, true);
    EXPECT_EQ(CMenuBoxes::menus[0]->rowCount, 0);
    EXPECT_EQ(CMenuBoxes::GetGridColour(0, 64), -99);

    CMenuBoxes::RemoveAll();
    EXPECT_EQ(CMenuBoxes::count, 0);
    EXPECT_EQ(CMenuBoxes::current, 0);
}

TEST_F(MenuBoxesTest, ColourGridsShowOnlyDistinctColours)
{
    // The colour table is shared static data, so it is copied here and written back at the end of
    // the test.
    uint8_t saved[CVehicleColourTable::kCapacity][4];
    std::memcpy(saved, CVehicleColourTable::ms_colours, sizeof saved);
    // Index 0 black, then pairs of near twins, a near-black one and greys 10 apart.
    for (int32_t i = 0; i < CVehicleColourTable::kCapacity; ++i) {
        // Red climbs by 10 per index and stays at 250 from index 23 on. Green equals red at odd
        // indices and mirrors it at even ones, so index 2 is (40, 215, 74) and index 3 is (50, 50,
        // 111).
        const uint8_t v = static_cast<uint8_t>(std::min(20 + i * 10, 250));
        CVehicleColourTable::ms_colours[i][0] = v;
        CVehicleColourTable::ms_colours[i][1] = static_cast<uint8_t>(i % 2 ? v : 255 - v);
        CVehicleColourTable::ms_colours[i][2] = static_cast<uint8_t>(i * 37 % 256);
        CVehicleColourTable::ms_colours[i][3] = 255;
    }
    // Index 1 becomes (5, 5, 5), within 15 of black in each channel, so the grid has to pass over
    // it.
    for (int32_t i : {0, 1})
        std::memset(CVehicleColourTable::ms_colours[i], i == 0 ? 0 : 5, 3);
    const int32_t menu = CMenuBoxes::Create(1, "GRID", 8, true, true, 0, 50, 50, 20);
    ASSERT_GE(menu, 0);
    const CMenuBox& grid = *CMenuBoxes::menus[menu];
    EXPECT_EQ(grid.rowCount, 64);
    EXPECT_EQ(grid.gridColours[0], 0);
    // Two colours are near only if all three channels differ by less than 15; a gap of 15 in a
    // single channel makes them distinct.
    auto near = [](const uint8_t* a, const uint8_t* b) {
        return std::abs(a[0] - b[0]) < 15 && std::abs(a[1] - b[1]) < 15 && std::abs(a[2] - b[2]) < 15;
    };
    static const uint8_t kBlack[3] = {0, 0, 0};
    for (int32_t cell = 1; cell < 64; ++cell) {
        const uint8_t* c = CVehicleColourTable::ms_colours[grid.gridColours[cell]];
        // Index 127 fills the cells left over and may repeat, so those cells are exempt from the
        // distinctness checks.
        if (grid.gridColours[cell] == 127)
            continue;   // none left that qualifies
        EXPECT_FALSE(near(c, kBlack)) << cell;
        for (int32_t earlier = 0; earlier < cell; ++earlier)
            EXPECT_FALSE(near(c, CVehicleColourTable::ms_colours[grid.gridColours[earlier]])) << cell << " " << earlier;
    }
    // With every colour the same but black, only cell 1 finds one; the rest take index 127.
    CMenuBoxes::RemoveAll();
    for (int32_t i = 1; i < CVehicleColourTable::kCapacity; ++i)
        std::memset(CVehicleColourTable::ms_colours[i], 200, 3);
    CMenuBoxes::Create(1, nullptr, 8, true, false, 0, 0, 0, 20);
    // Index 1 at 200 is far from black and is taken; index 2 onward equals index 1, so cell 2
    // already falls back to 127.
    EXPECT_EQ(CMenuBoxes::menus[0]->gridColours[1], 1);
    EXPECT_EQ(CMenuBoxes::menus[0]->gridColours[2], 127);
    EXPECT_EQ(CMenuBoxes::FindGridCell(0, 1), 1);
    // A colour missing from the grid yields cell 0, the same answer as for the colour in cell 0;
    // only HasGridColour tells the two apart.
    EXPECT_EQ(CMenuBoxes::FindGridCell(0, 55), 0);
    EXPECT_EQ(CMenuBoxes::HasGridColour(0, 127), 1);
    EXPECT_EQ(CMenuBoxes::HasGridColour(0, 55), 0);

    // Moves step by cell and by row within the grid.
    Frame(0, false, MAPPING_MENU_RIGHT);
    Frame(0, false, MAPPING_MENU_DOWN);
    // Right goes from cell 0 to 1 and down adds one row of 8 cells, giving 9. In a grid the
    // selected row is really a cell index.
    EXPECT_EQ(CMenuBoxes::GetSelectedRow(0), 9);
    Frame(0, true);
    EXPECT_EQ(CMenuBoxes::GetChosenRow(0), 9);
    std::memcpy(CVehicleColourTable::ms_colours, saved, sizeof saved);
}

TEST_F(MenuBoxesTest, WideCellsShrinkAndTheUnfocusedMenuDrawsDarker)
{
    static const uint16_t kLong[] = {'L', 'O', 'N', 'G', 'E', 'R', ' ', 'T', 'E', 'X', 'T', 0};
    static const uint16_t kHead[] = {'H', 0};
    CTextKeyRow rows[2] = {{kLong, NameKeyUpperCase("LONG")}, {kHead, NameKeyUpperCase("HEAD")}};
    // The rows are put in hash order, as KeyedTexts does for its table.
    std::sort(rows, rows + 2, [](const CTextKeyRow& a, const CTextKeyRow& b) { return a.hash < b.hash; });
    CTextTable::mainRows = rows;
    CTextTable::mainRowCount = 2;

    const int32_t first = CMenuBoxes::Create(0, nullptr, 1, true, false, 1, 100, 100, 40);
    const int32_t second = CMenuBoxes::Create(0, nullptr, 1, true, false, 1, 300, 100, 400);
    // The other eleven pointers are null, so only row 0 of the column has a text.
    const char* keys[12] = {"LONG"};
    CMenuBoxes::SetColumn(first, 0, "HEAD", keys);
    CMenuBoxes::SetColumn(second, 0, "HEAD", keys);
    CMenuBoxes::current = 1;

    CMenuBoxes::DrawTextMenu(first, true);
    // Drawing leaves its text scale in the renderer's current state, which is where the fitted
    // value is read. The checks below show that it fits 40 units and that it is not smaller than
    // needed.
    const float fitted = CTextRenderer::current.scaleY;
    EXPECT_LE(CTextRenderer::MeasureWidth(kLong, 1, 0), 40.0f);
    EXPECT_LT(fitted, 1.0f);
    CTextRenderer::SetTextScale(fitted + 0.011f);   // one step larger would not fit
    EXPECT_GT(CTextRenderer::MeasureWidth(kLong, 1, 0), 40.0f);
    // Empties the queue so that the walk below meets only the lines of the next draw.
    CTextRenderer::queueWrite = 0;

    // Menu 0 is not current: its header is grey 105 and its row colour 120 darker in each channel.
    CMenuBoxes::DrawAndProcess(CMenuBoxes::kDrawAll);
    std::vector<CColourRgba> colours;
    int32_t pos = 0;
    while (pos < CTextRenderer::queueWrite) {
        CQueuedLine head;
        std::memcpy(&head, CTextRenderer::glyphQueue + pos, sizeof head);
        const auto* t = reinterpret_cast<const char16_t*>(CTextRenderer::glyphQueue + pos + sizeof(CQueuedLine));
        if (!head.copy)
            colours.push_back(head.colour);
        // Each entry is a header, the text with its terminating zero at two bytes a character, and
        // padding up to a multiple of 4: 30 bytes advance by 32, while 32 stay 32. A wrong step
        // would read the next header from the middle of a text.
        pos = (pos + static_cast<int32_t>(sizeof(CQueuedLine) + (std::char_traits<char16_t>::length(t) + 1) * 2) + 3) &
              ~3;
    }
    // Leaving out the lines flagged as copies, each menu queues a header and then its one row,
    // menu 0 first.
    ASSERT_EQ(colours.size(), 4u);
    const CColourRgba selected = CHudColours::GetColour(3);
    EXPECT_EQ(colours[0].r, 105);
    // The header drops by the same amount, 225 - 120 = 105. The cast keeps the expected value in a
    // byte, so a channel below 120 wraps: 100 - 120 gives 236.
    EXPECT_EQ(colours[1].r, static_cast<uint8_t>(selected.r - 120));
    EXPECT_EQ(colours[1].b, static_cast<uint8_t>(selected.b - 120));
    EXPECT_EQ(colours[2].r, 225);
    EXPECT_EQ(colours[3].r, selected.r);

    // The table still points at the local rows, which end with this function.
    CTextTable::mainRows = nullptr;
    CTextTable::mainRowCount = 0;
}

} // namespace
