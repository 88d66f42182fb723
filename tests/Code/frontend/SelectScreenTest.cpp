#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Code/frontend/KeyboardControlsScreen.h"
#include "Code/frontend/MenuManager.h"
#include "Code/frontend/SelectScreen.h"
#include "Code/hud/TextTable.h"
#include "Code/input/InputDevice.h"
#include "Code/input/InputDevices.h"
#include "Code/render/SceneUtils.h"
#include "Code/scene/SgRenderState.h"
#include "Code/Core/GameRandom.h"
#include "testkit/FrontEndSoundLog.h"
#include "testkit/Im2DRecording.h"
#include "testkit/InputFakes.h"
#include "testkit/TouchFakes.h"
#include "tests/Code/frontend/MenuTestSupport.h"
#include "tests/Code/hud/MobileTextures.h"

namespace {

struct SelDrawnRow {
    int32_t row;
    float x, y, width, height, selected;
};
std::vector<SelDrawnRow> g_selDrawn;
std::vector<int32_t> g_selActivated;
std::vector<int32_t> g_selDeselected;

void SelActivate(SelectScreen*, int32_t arg) { g_selActivated.push_back(arg); }

// A function row that records where it is drawn and when it loses a touch selection; activating it records its
// index.
class SelRecordingRow : public SelectScreen::FunctionSelection {
public:
    explicit SelRecordingRow(int32_t index) : FunctionSelection("", SelActivate, index) {}
    void Draw(SelectScreen*, float x, float y, float width, float height, float selected) override
    {
        g_selDrawn.push_back({funcArg, x, y, width, height, selected});
    }
    void OnDeselect() override { g_selDeselected.push_back(funcArg); }
};

// A list of recording rows with settable cyclic flag, clip rectangle and drag state; back is counted.
class SelListScreen : public SelectScreen {
public:
    explicit SelListScreen(int32_t rows, bool hasBack = false) : SelectScreen("", hasBack)
    {
        for (int32_t i = 0; i < rows; ++i)
            AddItem(new SelRecordingRow(i));
    }
    bool IsSelectionCyclic() const override { return cyclic; }
    void GetClipRect(float rect[4]) const override
    {
        for (int32_t i = 0; i < 4; ++i)
            rect[i] = clip[i];
    }
    bool IsTouchDragging() const override { return dragging; }
    void Back() override { ++backs; }

    bool cyclic = true;
    int32_t backs = 0;
    float clip[4] = {};
    bool dragging = false;
};

// A 640 x 480 screen (menu units are pixels), a keyboard with the menu keys bound, touch navigation off and the
// sounds recorded.
class SelectScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        device.bound = {MAPPING_MENU_UP, MAPPING_MENU_DOWN, MAPPING_MENU_ACCEPT, MAPPING_MENU_BACK};
        KeyboardControlsScreen::waitingForKey = 0;
        FrontEndSoundLog::Clear();
        g_selDrawn.clear();
        g_selActivated.clear();
        g_selDeselected.clear();
    }
    void TearDown() override { KeyboardControlsScreen::waitingForKey = 0; }
    // One update with the key released this frame.
    void Key(SelectScreen& screen, int32_t action)
    {
        device.released = {action};
        screen.Update(0.0f);
        device.released.clear();
    }

    testkit::FakeTouchPlatform platform;
    testkit::FakeInputDevice device{2};
    MenuTestScreen menuScreen{&device};
    IdleMenuTouches idleTouches;
};

// Nine rows or fewer fill the list area at 40 units each, more get thinner; the row drawn last with lastItemApart
// stands at 370 with eight rows or fewer, and stays in sequence past that.
TEST_F(SelectScreenTest, RowLayout)
{
    struct Case {
        int32_t rows;
        bool apart;
        float height;
        float lastY;
    } cases[] = {
        {1, false, 40.0f, 70.0f},  {3, false, 40.0f, 150.0f}, {9, false, 40.0f, 390.0f},
        {12, false, 30.0f, 400.0f}, {3, true, 40.0f, 370.0f}, {8, true, 40.0f, 370.0f},
        {9, true, 40.0f, 390.0f},  {10, true, 36.0f, 394.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rows) + (c.apart ? " rows, last apart" : " rows"));
        SelListScreen screen(c.rows);
        screen.lastItemApart = c.apart;
        g_selDrawn.clear();
        screen.Draw(0);
        ASSERT_EQ(g_selDrawn.size(), static_cast<size_t>(c.rows));
        for (int32_t i = 0; i < c.rows; ++i) {
            EXPECT_EQ(g_selDrawn[i].row, i);
            EXPECT_FLOAT_EQ(g_selDrawn[i].height, c.height);
            EXPECT_FLOAT_EQ(g_selDrawn[i].x, 20.0f);
            EXPECT_FLOAT_EQ(g_selDrawn[i].width, 600.0f);
            EXPECT_FLOAT_EQ(g_selDrawn[i].selected, i == 0 ? 1.0f : 0.0f);
            if (i < c.rows - 1) {
                EXPECT_FLOAT_EQ(g_selDrawn[i].y, 70.0f + c.height * static_cast<float>(i));
            }
        }
        EXPECT_FLOAT_EQ(g_selDrawn.back().y, c.lastY);
    }
}

// The list edges follow the screen: 20 and 630 on a landscape screen, the screen's own edges on a narrow one.
TEST_F(SelectScreenTest, ListEdgesKeepInsideTheScreen)
{
    SelListScreen screen(1);
    EXPECT_FLOAT_EQ(screen.GetListLeft(), 20.0f);
    EXPECT_FLOAT_EQ(screen.GetListRight(), 630.0f);
    renderWidth = 480;   // 3:4 portrait: edges at 140 and 500
    renderHeight = 640;
    EXPECT_FLOAT_EQ(screen.GetListLeft(), 140.0f);
    EXPECT_FLOAT_EQ(screen.GetListRight(), 500.0f);
}

// Both arrays grow to (n + 1) * 4 / 3 + 3 entries when full, keeping their contents; the highlights start at 0.
TEST_F(SelectScreenTest, RowsGrowTheirArrays)
{
    SelListScreen screen(0);
    const uint32_t capacities[] = {4, 4, 4, 4, 9, 9, 9, 9, 9, 16};
    for (uint32_t i = 0; i < 10; ++i) {
        screen.AddItem(new SelRecordingRow(static_cast<int32_t>(i)));
        EXPECT_EQ(screen.items.capacity, capacities[i]) << i;
        EXPECT_EQ(screen.highlights.capacity, capacities[i]) << i;
    }
    ASSERT_EQ(screen.items.count, 10u);
    for (uint32_t i = 0; i < 10; ++i) {
        EXPECT_EQ(static_cast<SelRecordingRow*>(screen.items.data[i])->funcArg, static_cast<int32_t>(i));
        EXPECT_EQ(screen.highlights.data[i], 0.0f);
    }
}

// A list without rows ignores keys and touches but still fades in; it draws nothing of rows.
TEST_F(SelectScreenTest, EmptyListOnlyFadesIn)
{
    SelListScreen screen(0);
    Key(screen, MAPPING_MENU_DOWN);
    Key(screen, MAPPING_MENU_UP);
    Touch(screen, 2, 100.0f, 80.0f);
    Touch(screen, 0, 100.0f, 80.0f);
    EXPECT_TRUE(Sounds().empty());
    EXPECT_EQ(screen.selected, 0);
    screen.Update(0.1f);
    EXPECT_FLOAT_EQ(screen.alpha, 0.5f);
    testkit::Im2DRecording rec;
    screen.Draw(0);
    EXPECT_TRUE(g_selDrawn.empty());
    for (const testkit::Im2DCall* d : rec.Draws())
        EXPECT_NE(d->vertices.size(), 4u) << "no highlight quads";
}

// Up and down by keys in cyclic and non-cyclic lists, from a row and from no selection; each move plays the move
// sound and hands the menu to keys.
TEST_F(SelectScreenTest, KeysMoveTheSelection)
{
    struct Case {
        const char* name;
        int32_t rows;
        bool cyclic;
        int32_t from;
        int32_t action;
        int32_t to;
    } cases[] = {
        {"down", 3, true, 0, MAPPING_MENU_DOWN, 1},
        {"down wraps", 3, true, 2, MAPPING_MENU_DOWN, 0},
        {"up wraps", 3, true, 0, MAPPING_MENU_UP, 2},
        {"down from none", 3, true, -1, MAPPING_MENU_DOWN, 0},
        {"up from none, cyclic", 4, true, -1, MAPPING_MENU_UP, 2},
        {"up from none, one row", 1, true, -1, MAPPING_MENU_UP, 0},
        {"down stops at the last", 3, false, 2, MAPPING_MENU_DOWN, 2},
        {"up stops at the first", 3, false, 0, MAPPING_MENU_UP, 0},
        {"up from none, not cyclic", 3, false, -1, MAPPING_MENU_UP, 0},
        {"down from none, not cyclic", 3, false, -1, MAPPING_MENU_DOWN, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SelListScreen screen(c.rows);
        screen.cyclic = c.cyclic;
        screen.selected = c.from;
        FrontEndSoundLog::Clear();
        Key(screen, c.action);
        EXPECT_EQ(screen.selected, c.to);
        EXPECT_EQ(Sounds(), std::vector<int32_t>{3});
    }

    // Down is tested before up: both in one frame come back to the row.
    SelListScreen screen(3);
    screen.selected = 1;
    FrontEndSoundLog::Clear();
    device.released = {MAPPING_MENU_DOWN, MAPPING_MENU_UP};
    screen.Update(0.0f);
    EXPECT_EQ(screen.selected, 1);
    EXPECT_EQ(Sounds(), (std::vector<int32_t>{3, 3}));
}

// The selected row's highlight rises by 1.5 x dt to 0.4; one that loses the selection fades out in 0.8 s. The
// highlight quad spans the row less 4 units top and bottom, from 5 units left of the list.
TEST_F(SelectScreenTest, HighlightsRiseAndFade)
{
    SelListScreen screen(3);
    screen.alpha = 1.0f;
    screen.Update(0.1f);
    EXPECT_NEAR(screen.highlights.data[0], 0.15f, 1e-6f);
    EXPECT_EQ(screen.highlights.data[1], 0.0f);
    screen.Update(0.1f);
    EXPECT_NEAR(screen.highlights.data[0], 0.3f, 1e-6f);
    screen.Update(0.1f);
    EXPECT_FLOAT_EQ(screen.highlights.data[0], 0.4f);
    screen.Update(0.1f);
    EXPECT_FLOAT_EQ(screen.highlights.data[0], 0.4f) << "held at 0.4";

    Key(screen, MAPPING_MENU_DOWN);
    for (int32_t frame = 1; frame <= 7; ++frame) {
        screen.Update(0.125f);
        if (frame < 7) {
            EXPECT_NEAR(screen.highlights.data[0], 0.4f - 0.0625f * static_cast<float>(frame), 1e-6f) << frame;
        }
    }
    EXPECT_EQ(screen.highlights.data[0], 0.0f) << "gone after 0.8 s";
    EXPECT_FLOAT_EQ(screen.highlights.data[1], 0.4f);

    screen.highlights.data[2] = 0.2f;
    testkit::Im2DRecording rec;
    screen.Draw(0);
    std::vector<const testkit::Im2DCall*> quads;
    for (const testkit::Im2DCall* d : rec.Draws())
        if (d->vertices.size() == 4)
            quads.push_back(d);
    ASSERT_EQ(quads.size(), 2u) << "rows 1 and 2; row 0 has faded out";
    const auto& q = quads[0]->vertices;
    EXPECT_FLOAT_EQ(q[0].x, 15.0f);
    EXPECT_FLOAT_EQ(q[0].y, 114.0f);
    EXPECT_FLOAT_EQ(q[3].x, 630.0f);
    EXPECT_FLOAT_EQ(q[3].y, 146.0f);
    EXPECT_EQ(q[0].a, 102);
    EXPECT_EQ(q[2].a, 50);
    EXPECT_EQ(q[0].r, 240);
    EXPECT_EQ(quads[1]->vertices[0].a, 51);
}

// While the keyboard page waits for a key only the selected row's highlight shows, pulsing with sin(4 t).
TEST_F(SelectScreenTest, WaitingForAKeyPulsesTheSelectedRow)
{
    SelListScreen screen(3);
    screen.alpha = 1.0f;
    screen.selected = 1;
    for (uint32_t i = 0; i < 3; ++i)
        screen.highlights.data[i] = 0.4f;
    KeyboardControlsScreen::waitingForKey = 1;
    for (double t : {0.0, 0.3927, 1.1781}) {
        SCOPED_TRACE(t);
        testkit::FakeTouchPlatform::time = t;
        const float m = 0.33f + 0.67f * (std::sin(4.0f * static_cast<float>(t)) + 1.0f) / 2.0f;
        testkit::Im2DRecording rec;
        screen.Draw(0);
        std::vector<int32_t> alphas;
        for (const testkit::Im2DCall* d : rec.Draws())
            if (d->vertices.size() == 4)
                alphas.push_back(d->vertices[0].a);
        EXPECT_EQ(alphas, (std::vector<int32_t>{0, static_cast<int32_t>(m * 0.4f * 255.0f), 0}));
    }
}

// A tap selects its row when the finger goes down and activates it when lifted on the same row; sliding to another
// row only selects that row; lifting outside every row clears the selection.
TEST_F(SelectScreenTest, TouchSelectsAndActivates)
{
    // Rows at 70, 110, 150, 190 (40 high), x 20..630.
    {
        SCOPED_TRACE("tap");
        SelListScreen screen(4);
        Touch(screen, 2, 300.0f, 160.0f);
        EXPECT_EQ(screen.selected, 2);
        EXPECT_EQ(Sounds(), std::vector<int32_t>{3});
        EXPECT_EQ(g_selDeselected, std::vector<int32_t>{0});
        Touch(screen, 3, 300.0f, 165.0f);
        Touch(screen, 0, 300.0f, 165.0f);
        EXPECT_EQ(g_selActivated, std::vector<int32_t>{2});
        EXPECT_EQ(Sounds(), (std::vector<int32_t>{3, 1}));
    }
    {
        SCOPED_TRACE("slide");
        g_selActivated.clear();
        g_selDeselected.clear();
        FrontEndSoundLog::Clear();
        SelListScreen screen(4);
        Touch(screen, 2, 300.0f, 120.0f);
        EXPECT_EQ(screen.selected, 1);
        Touch(screen, 3, 300.0f, 200.0f);
        EXPECT_EQ(screen.selected, 1) << "no hit test while held";
        Touch(screen, 0, 300.0f, 200.0f);
        EXPECT_EQ(screen.selected, 3);
        EXPECT_TRUE(g_selActivated.empty());
        EXPECT_EQ(MenuManager::touchState[0], 1) << "the release is used up";
        EXPECT_EQ(g_selDeselected, (std::vector<int32_t>{0, 1}));
        EXPECT_EQ(Sounds(), (std::vector<int32_t>{3, 3}));
    }
    {
        SCOPED_TRACE("lift outside");
        g_selActivated.clear();
        FrontEndSoundLog::Clear();
        SelListScreen screen(4);
        Touch(screen, 2, 300.0f, 120.0f);
        Touch(screen, 3, 300.0f, 300.0f);
        Touch(screen, 0, 300.0f, 300.0f);
        EXPECT_EQ(screen.selected, -1);
        EXPECT_TRUE(g_selActivated.empty());
        Touch(screen, 1, 300.0f, 300.0f);
        EXPECT_EQ(screen.selected, -1) << "stays cleared until a key or another touch";
        EXPECT_EQ(Sounds(), std::vector<int32_t>{3}) << "only the first row's selection";
        MenuManager::touchActive = 0;   // a key hands the menu to keys
        Key(screen, MAPPING_MENU_DOWN);
        EXPECT_EQ(screen.selected, 0);
    }
    {
        SCOPED_TRACE("edges are inclusive, the last row hit wins");
        SelListScreen screen(4);
        screen.selected = -1;
        Touch(screen, 2, 20.0f, 110.0f);
        EXPECT_EQ(screen.selected, 1);
        Touch(screen, 2, 630.0f, 230.0f);
        EXPECT_EQ(screen.selected, 3);
        Touch(screen, 2, 631.0f, 150.0f);
        EXPECT_EQ(screen.selected, -1);
    }
    {
        SCOPED_TRACE("the row apart is hit where it is drawn");
        SelListScreen screen(3);
        screen.lastItemApart = 1;
        Touch(screen, 2, 300.0f, 160.0f);
        EXPECT_EQ(screen.selected, -1);
        Touch(screen, 2, 300.0f, 380.0f);
        EXPECT_EQ(screen.selected, 2);
    }
    {
        SCOPED_TRACE("touch off");
        SelListScreen screen(4);
        MenuManager::touchActive = 0;
        MenuManager::touchPos[0][0] = 300.0f;
        MenuManager::touchPos[0][1] = 160.0f;
        MenuManager::touchState[0] = 2;
        screen.Update(0.0f);
        EXPECT_EQ(screen.selected, 0);
    }
}

// A clip rectangle keeps rows whose centre lies outside it from touches; a dragged list takes no touch at all.
TEST_F(SelectScreenTest, ClipRectAndDragFilterTouches)
{
    SelListScreen screen(6);   // rows at 70..310, 40 high
    screen.clip[0] = 0.0f;
    screen.clip[1] = 200.0f;   // bottom
    screen.clip[2] = 640.0f;
    screen.clip[3] = 100.0f;   // top
    struct Case {
        float y;
        int32_t selected;
    } cases[] = {{80.0f, -1}, {120.0f, 1}, {160.0f, 2}, {200.0f, -1}, {240.0f, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.y);
        Touch(screen, 2, 300.0f, c.y);
        EXPECT_EQ(screen.selected, c.selected);
    }
    renderWidth = 1280;   // the clip rectangle is in pixels: top 50 and bottom 100 units on a 960-high screen
    renderHeight = 960;
    Touch(screen, 2, 300.0f, 80.0f);
    EXPECT_EQ(screen.selected, 0);
    Touch(screen, 2, 300.0f, 120.0f);
    EXPECT_EQ(screen.selected, -1) << "centre 130 is below the bottom";
    screen.clip[1] = 400.0f;
    Touch(screen, 2, 300.0f, 160.0f);
    EXPECT_EQ(screen.selected, 2);

    renderWidth = 640;
    renderHeight = 480;
    screen.clip[1] = screen.clip[3] = 0.0f;
    screen.clip[0] = screen.clip[2] = 0.0f;
    screen.dragging = true;
    Touch(screen, 2, 300.0f, 120.0f);
    EXPECT_EQ(screen.selected, -1);
}

// Accept released activates the selected row with the select sound; back goes back with the back sound and
// nothing else happens that frame.
TEST_F(SelectScreenTest, AcceptAndBack)
{
    SelListScreen screen(3);
    screen.selected = 2;
    Key(screen, MAPPING_MENU_ACCEPT);
    EXPECT_EQ(g_selActivated, std::vector<int32_t>{2});
    EXPECT_EQ(Sounds(), std::vector<int32_t>{1});

    SelListScreen withBack(3, true);
    FrontEndSoundLog::Clear();
    g_selActivated.clear();
    device.released = {MAPPING_MENU_BACK, MAPPING_MENU_ACCEPT, MAPPING_MENU_DOWN};
    withBack.Update(0.0f);
    device.released.clear();
    EXPECT_EQ(withBack.backs, 1);
    EXPECT_EQ(withBack.selected, 0);
    EXPECT_TRUE(g_selActivated.empty());
    EXPECT_EQ(Sounds(), std::vector<int32_t>{2});
}

// "MOB_SCI" reads as "MOB_SCO" only while signed in to the cloud; never here.
TEST_F(SelectScreenTest, FunctionRowTitle)
{
    SelectScreen::FunctionSelection row("MOB_SCI", nullptr, 0);
    EXPECT_EQ(row.GetTitle(), CTextTable::Lookup("MOB_SCI"));
    EXPECT_FLOAT_EQ(row.GetTitleWidth(), 1.0f);
}

// The soft quad: two untextured passes a quarter pixel up-left and down-right at two thirds of each alpha; the
// caller's arrays end at the second pass.
TEST_F(SelectScreenTest, SoftQuadDrawsTwoOffsetPasses)
{
    renderWidth = 1280;
    renderHeight = 960;   // a quarter pixel is (0.125, 0.125) units
    SelListScreen screen(0);
    screen.alpha = 1.0f;
    MenuPoint corners[4] = {{100.0f, 100.0f}, {200.0f, 100.0f}, {100.0f, 200.0f}, {200.0f, 200.0f}};
    CColourRgba colours[4] = {{1, 2, 3, 255}, {1, 2, 3, 200}, {1, 2, 3, 1}, {1, 2, 3, 0}};
    testkit::Im2DRecording rec;
    screen.DrawSoftQuad(corners, colours);
    const auto draws = rec.Draws();
    ASSERT_EQ(draws.size(), 2u);
    const uint8_t alphas[4] = {170, 133, 0, 0};
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(colours[i].a, alphas[i]);
        EXPECT_EQ(draws[0]->vertices[i].a, alphas[i]);
        EXPECT_EQ(draws[1]->vertices[i].a, alphas[i]);
    }
    EXPECT_FLOAT_EQ(corners[0].x, 100.125f);
    EXPECT_FLOAT_EQ(corners[3].y, 200.125f);
    EXPECT_FLOAT_EQ(draws[0]->vertices[0].x, MenuCanvas::PixelX(99.875f));
    EXPECT_FLOAT_EQ(draws[0]->vertices[0].y, MenuCanvas::PixelY(99.875f));
    EXPECT_FLOAT_EQ(draws[1]->vertices[3].x, MenuCanvas::PixelX(200.125f));
    EXPECT_FLOAT_EQ(draws[1]->vertices[3].y, MenuCanvas::PixelY(200.125f));
}

// The character artwork: two different pictures, swapped every 10 s with a new layout; the strips' pictures fade
// by the timer. A database with one picture or none leaves the second empty instead of looping.
TEST_F(SelectScreenTest, CharacterArtwork)
{
    {
        MobileTextures textures({"menu_char0", "menu_char1", "menu_char2", "menu_char3", "menu_char4", "menu_char5",
                                 "menu_char6", "menu_char7"});
        ASSERT_TRUE(textures.Ok());
        TextureDatabase::Activate(textures.db);
        GameRandomSeed(7);
        CharArtSelectScreen screen("", false);
        ASSERT_NE(screen.currentArt, nullptr);
        ASSERT_NE(screen.nextArt, nullptr);
        EXPECT_NE(screen.currentArt, screen.nextArt);
        EXPECT_FLOAT_EQ(screen.artTimer, 5.0f);
        EXPECT_GE(screen.artLayout, 0);
        EXPECT_LT(screen.artLayout, 3);
        const int32_t currentRefs = screen.currentArt->refCount;

        SgTexture* next = screen.nextArt;
        for (int32_t frame = 0; frame < 80; ++frame)
            screen.Update(0.125f);
        EXPECT_NE(screen.currentArt, next) << "10 s shown";
        screen.Update(0.125f);
        EXPECT_EQ(screen.currentArt, next);
        EXPECT_NE(screen.nextArt, next);
        ASSERT_NE(screen.nextArt, nullptr);
        EXPECT_FLOAT_EQ(screen.artTimer, 5.0f);
        EXPECT_EQ(screen.currentArt->refCount, currentRefs) << "one reference each";

        // Timer 0.6 in layout 0: strip values 0, 0.2, 1. Strip 0 shows only the new picture, strip 1 both (the
        // old at 4 x 0.2), strip 2 only the old.
        screen.artTimer = 0.6f;
        screen.artLayout = 0;
        screen.alpha = 1.0f;
        testkit::Im2DRecording rec;
        screen.Draw(0);
        struct Drawn {
            uint8_t alpha;
            float u0, u1, u2, u3, x0, y2;
        } expected[] = {{255, 0.0f, 0.55f, 0.0f, 0.506f, 23.0f, 462.0f},
                        {204, 0.55f, 0.706f, 0.506f, 0.653f, 133.0f, 462.0f},
                        {255, 0.55f, 0.706f, 0.506f, 0.653f, 133.0f, 462.0f},
                        {255, 0.706f, 1.0f, 0.653f, 1.0f, 164.2f, 462.0f}};
        const auto draws = rec.Draws();
        ASSERT_GE(draws.size(), 4u);
        for (int32_t i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            const auto& v = draws[i]->vertices;
            ASSERT_EQ(v.size(), 4u);
            EXPECT_EQ(v[0].a, expected[i].alpha);
            EXPECT_FLOAT_EQ(v[0].u, expected[i].u0);
            EXPECT_FLOAT_EQ(v[1].u, expected[i].u1);
            EXPECT_FLOAT_EQ(v[2].u, expected[i].u2);
            EXPECT_FLOAT_EQ(v[3].u, expected[i].u3);
            EXPECT_FLOAT_EQ(v[0].v, 0.0f);
            EXPECT_FLOAT_EQ(v[3].v, 1.0f);
            EXPECT_NEAR(v[0].x, expected[i].x0, 1e-3f);
            EXPECT_FLOAT_EQ(v[0].y, 15.0f);
            EXPECT_FLOAT_EQ(v[2].y, expected[i].y2);
        }
    }
    {
        MobileTextures textures({"menu_char3"});
        ASSERT_TRUE(textures.Ok());
        TextureDatabase::Activate(textures.db);
        CharArtSelectScreen screen("", false);
        EXPECT_EQ(screen.nextArt == nullptr, screen.currentArt != nullptr);
        for (int32_t frame = 0; frame < 101; ++frame)
            screen.Update(0.1f);
    }
    {
        CharArtSelectScreen screen("", false);
        EXPECT_EQ(screen.currentArt, nullptr);
        EXPECT_EQ(screen.nextArt, nullptr);
        testkit::Im2DRecording rec;
        screen.Draw(0);
        EXPECT_TRUE(rec.Draws().empty());
        EXPECT_FLOAT_EQ(screen.GetListLeft(), 245.0f);
    }
}

} // namespace
