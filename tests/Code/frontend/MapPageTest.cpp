#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Code/Core/ColourRgba.h"
#include "Code/Core/ZoneMap.h"
#include "Code/frontend/MapPage.h"
#include "Code/frontend/MenuManager.h"
#include "Code/hud/RadarMap.h"
#include "Code/hud/TextRenderer.h"
#include "Code/hud/TouchControls.h"
#include "Code/input/InputDevices.h"
#include "Code/render/SceneUtils.h"
#include "Code/render/TextureDatabase.h"
#include "Code/scene/SgTexture.h"
#include "Code/script/ScriptEngine.h"
#include "online/ScreenShape.h"
#include "testkit/FrontEndSoundLog.h"
#include "testkit/Im2DRecording.h"
#include "testkit/InputFakes.h"
#include "testkit/SceneEngine.h"
#include "testkit/TouchFakes.h"
#include "tests/Code/frontend/MenuTestSupport.h"
#include "tests/Code/hud/MobileTextures.h"

namespace {

float g_scroll = 0.0f;
float FakeScroll(int32_t slot) { return slot == 0 ? g_scroll : 0.0f; }

// A 640 x 448 screen (a canvas unit is a pixel), the touch platform, the scroll wheel and the device handler in the
// test's hands, the map widget (150) a fake, an empty radar and a view that covers the screen.
class MapPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        screenShapeAspect = 0.0f;
        savedInput = CInputDevices::platform;
        CInputDevices::platform.touchGetScrollDelta = FakeScroll;
        g_scroll = 0.0f;
        widget.flags |= WF_LIVE_WHEN_LOCKED;
        savedWidget = CTouchControls::widgets[MapPage::kMapWidget];
        CTouchControls::widgets[MapPage::kMapWidget] = &widget;
        CRadarMap::Init();
        CScriptEngine::interiorRadar = CScriptEngine::mapPlayerHidden = 0;
        MenuManager::activeTouch = 0;
        MenuManager::waypointBlip = 0;
        MenuManager::padInput = 0;
        MenuManager::mapFade = 1.0f;
        SetView(800.0f, 320.0f, 224.0f);
        MapPage::dragVelocity[0] = MapPage::dragVelocity[1] = 0.0f;
        MapPage::pressTime = 0.0f;
        MapPage::pinchValid = 0;
        testkit::FakeTouchPlatform::time = 10.0;
        MapPage::lastTime = 10.0;
        FrontEndSoundLog::Clear();
        savedText = CTextRenderer::current;
        savedCentre = CTextRenderer::centre;
        savedRight = CTextRenderer::right;
        savedRightLimit = CTextRenderer::rightLimit;
        savedWrapLimit = CTextRenderer::wrapLimit;
        savedShadowOffset = CTextRenderer::shadowOffset;
        savedShadowColour = CTextRenderer::shadowColour;
        savedOutlineRequest = CTextRenderer::outlineRequest;
    }
    void TearDown() override
    {
        // The map's texts leave their typeface, scale, outline and right alignment behind.
        CTextRenderer::current = savedText;
        CTextRenderer::centre = savedCentre;
        CTextRenderer::right = savedRight;
        CTextRenderer::rightLimit = savedRightLimit;
        CTextRenderer::wrapLimit = savedWrapLimit;
        CTextRenderer::shadowOffset = savedShadowOffset;
        CTextRenderer::shadowColour = savedShadowColour;
        CTextRenderer::outlineRequest = savedOutlineRequest;
        CTouchControls::pinchOwner = nullptr;
        CTouchControls::widgets[MapPage::kMapWidget] = savedWidget;
        CInputDevices::platform = savedInput;
        CRadarMap::Init();
        MenuManager::waypointBlip = 0;
        MenuManager::mapFade = 0.0f;
    }
    static void SetView(float scale, float x, float y)
    {
        MenuManager::mapScale = scale;
        MenuManager::mapCentre[0] = x;
        MenuManager::mapCentre[1] = y;
    }
    // The world x or y under a canvas point.
    static float WorldX(float cx) { return (cx - MenuManager::mapCentre[0]) / MenuManager::mapScale * 2990.0f; }
    static float WorldY(float cy) { return (cy - MenuManager::mapCentre[1]) / -MenuManager::mapScale * 2990.0f; }
    // The canvas point of the cursor.
    static float CursorX() { return MenuManager::mapCentre[0] + MenuManager::mapCursor[0] / 2990.0f * MenuManager::mapScale; }
    static float CursorY() { return MenuManager::mapCentre[1] - MenuManager::mapCursor[1] / 2990.0f * MenuManager::mapScale; }
    static void Point(int32_t x, int32_t y)
    {
        testkit::FakeTouchPlatform::xs[0] = x;
        testkit::FakeTouchPlatform::ys[0] = y;
    }
    // One update dt seconds after the last.
    static void Frame(float dt)
    {
        testkit::FakeTouchPlatform::time += dt;
        MapPage::Update(dt);
    }
    // A finger pressed at (x, y), held for `hold` seconds and lifted at (x + dx, y + dy).
    static void Tap(int32_t x, int32_t y, float hold, int32_t dx, int32_t dy)
    {
        testkit::FakeTouchPlatform::Down(0, x, y);
        Frame(0.0f);
        testkit::FakeTouchPlatform::Advance();
        Frame(hold);
        testkit::FakeTouchPlatform::Down(0, x + dx, y + dy);
        testkit::FakeTouchPlatform::Up(0);
        Frame(0.0f);
        testkit::FakeTouchPlatform::Advance();
    }

    testkit::FakeTouchPlatform platform;
    testkit::FakeInputDevice device{2};
    MenuTestScreen menuScreen{&device, 640, 448};
    testkit::FakeTouchWidget widget;
    CTouchWidget* savedWidget = nullptr;
    CInputPlatform savedInput{};
    CTextState savedText;
    uint8_t savedCentre = 0;
    uint8_t savedRight = 0;
    float savedRightLimit = 0.0f;
    float savedWrapLimit = 0.0f;
    int8_t savedShadowOffset = 0;
    CColourRgba savedShadowColour{};
    int8_t savedOutlineRequest = 0;
};

// Pinches, the wheel and the held zoom actions change the scale within 300..1100 and keep the world point under the
// canvas point (320, 224) where it was. MAPPING_MAP_ZOOM_OUT makes the map larger.
TEST_F(MapPageTest, ZoomKeepsTheAnchorAndItsLimits)
{
    struct Case {
        const char* what;
        float from;
        float pinch[2];   // finger distances of two frames, 0 none
        int32_t held;     // action held in the second frame, 0 none
        float scroll;
        float dt;
        float to;
    } cases[] = {
        {"1.5 x pinch, capped", 800.0f, {100.0f, 225.0f}, 0, 0.0f, 0.1f, 1100.0f},
        {"0.8 x pinch", 800.0f, {100.0f, 64.0f}, 0, 0.0f, 0.1f, 640.0f},
        {"held zoom-out action grows", 800.0f, {}, MAPPING_MAP_ZOOM_OUT, 0.0f, 0.1f, 870.0f},
        {"to the cap", 1050.0f, {}, MAPPING_MAP_ZOOM_OUT, 0.0f, 0.1f, 1100.0f},
        {"held zoom-in action shrinks", 800.0f, {}, MAPPING_MAP_ZOOM_IN, 0.0f, 0.1f, 730.0f},
        {"to the floor", 340.0f, {}, MAPPING_MAP_ZOOM_IN, 0.0f, 0.1f, 300.0f},
        {"wheel forward", 800.0f, {}, 0, 1.0f, 0.1f, 891.0f},
        {"wheel back", 800.0f, {}, 0, -1.0f, 0.1f, 709.0f},
        {"nothing", 800.0f, {}, 0, 0.0f, 0.1f, 800.0f},
    };
    for (const Case& c : cases) {
        SetView(c.from, 250.0f, 200.0f);
        Point(320, 224);
        MapPage::pinchValid = 0;
        CTouchControls::pinchOwner = c.pinch[0] > 0.0f ? &widget : nullptr;
        widget.pinchDistance = c.pinch[0];
        Frame(0.0f);
        EXPECT_FLOAT_EQ(MenuManager::mapScale, c.from) << c.what << ": the first pinch frame only starts tracking";
        const float anchorX = WorldX(320.0f), anchorY = WorldY(224.0f);
        widget.pinchDistance = c.pinch[1];
        if (c.held)
            device.down[c.held] = 1.0f;
        g_scroll = c.scroll;
        Frame(c.dt);
        device.down.clear();
        g_scroll = 0.0f;
        EXPECT_NEAR(MenuManager::mapScale, c.to, 1e-3f) << c.what;
        if (MenuManager::mapScale >= 330.0f) {
            EXPECT_NEAR(WorldX(320.0f), anchorX, 0.05f) << c.what;
            EXPECT_NEAR(WorldY(224.0f), anchorY, 0.05f) << c.what;
        }
    }
    CTouchControls::pinchOwner = nullptr;

    // Held for seconds, the scale runs to its limits at 700 per second and stays there.
    SetView(800.0f, 320.0f, 224.0f);
    device.down[MAPPING_MAP_ZOOM_OUT] = 1.0f;
    for (int32_t i = 0; i < 30; ++i)
        Frame(0.05f);
    EXPECT_FLOAT_EQ(MenuManager::mapScale, 1100.0f);
    device.down.clear();
    device.down[MAPPING_MAP_ZOOM_IN] = 1.0f;
    Frame(0.5f);
    EXPECT_NEAR(MenuManager::mapScale, 750.0f, 1e-3f);
    for (int32_t i = 0; i < 30; ++i)
        Frame(0.05f);
    EXPECT_FLOAT_EQ(MenuManager::mapScale, 300.0f);
}

// The menu's right direction pans the map left at 300 units per second and brings the cursor back to the middle
// while more map lies to the right; a zoom in fits the cursor back into the region (4 units inside), a zoom out
// leaves it where the zoom put it.
TEST_F(MapPageTest, PanAndCursorFitting)
{
    device.down[MAPPING_MENU_RIGHT] = 1.0f;
    Point(100, 100);
    Frame(0.1f);
    device.down.clear();
    EXPECT_FLOAT_EQ(MenuManager::mapCentre[0], 290.0f);
    EXPECT_FLOAT_EQ(MenuManager::mapCentre[1], 224.0f);
    const float step = MenuManager::mapScale / 2990.0f;
    EXPECT_GE(CursorX(), 320.0f);
    EXPECT_LT(CursorX(), 320.0f + step + 1e-3f);
    EXPECT_NEAR(CursorY(), 100.0f, 1e-3f) << "a sideways pan leaves the cursor's height";

    // Down: the map moves up and the cursor comes down to canvas y 224.
    device.down[MAPPING_MENU_DOWN] = 1.0f;
    Frame(0.1f);
    device.down.clear();
    EXPECT_FLOAT_EQ(MenuManager::mapCentre[1], 194.0f);
    EXPECT_GE(CursorY(), 224.0f);
    EXPECT_LT(CursorY(), 224.0f + step + 1e-3f);

    // A zoom in with the pointer in the bottom right corner: fitted to x <= 636 and y <= 384.
    SetView(800.0f, 320.0f, 224.0f);
    Point(639, 400);
    device.down[MAPPING_MAP_ZOOM_OUT] = 1.0f;
    Frame(0.1f);
    device.down.clear();
    EXPECT_LE(CursorX(), 636.0f);
    EXPECT_GT(CursorX(), 636.0f - 0.5f);
    EXPECT_LE(CursorY(), 384.0f);
    EXPECT_GT(CursorY(), 384.0f - 0.5f);

    // A zoom out moves the cursor towards (320, 224) and no further.
    SetView(800.0f, 320.0f, 224.0f);
    device.down[MAPPING_MAP_ZOOM_IN] = 1.0f;
    Frame(0.1f);
    device.down.clear();
    EXPECT_NEAR(CursorX(), 320.0f + 319.0f * 730.0f / 800.0f, 1e-2f);
    EXPECT_NEAR(CursorY(), 224.0f + 176.0f * 730.0f / 800.0f, 1e-2f);
}

// However far the map is dragged or the pointer goes, the view clamp keeps the map over the region and the cursor
// stays in -3000..3000.
TEST_F(MapPageTest, ViewAndCursorClamps)
{
    struct Case {
        float scale, x, y;
        float drag[2];
        int32_t px, py;
        float cursor[2];   // expected, or NAN for "inside the limits"
    } cases[] = {
        {300.0f, 211.0f, 88.0f, {0.0f, 0.0f}, 630, 440, {3000.0f, -3000.0f}},
        {300.0f, 300.0f, 300.0f, {0.0f, 0.0f}, 0, 0, {-2990.0f, 2990.0f}},
        {300.0f, 320.0f, 224.0f, {-5000.0f, 4000.0f}, 630, 440, {NAN, NAN}},
        {1100.0f, 320.0f, 224.0f, {9000.0f, -9000.0f}, 0, 0, {NAN, NAN}},
    };
    for (const Case& c : cases) {
        SetView(c.scale, c.x, c.y);
        Point(c.px, c.py);
        widget.held = c.drag[0] != 0.0f ? 1 : 0;
        widget.valueX = c.drag[0];
        widget.valueY = c.drag[1];
        for (int32_t i = 0; i < 3; ++i)
            Frame(0.05f);
        widget.held = 0;
        Frame(0.25f);
        EXPECT_EQ(MapPage::dragVelocity[0], 0.0f) << "the drag stops a quarter second after the finger lifts";
        EXPECT_EQ(MapPage::dragVelocity[1], 0.0f);
        const float* m = MenuManager::mapCentre;
        const float s = MenuManager::mapScale;
        EXPECT_LE(m[0] - s, 0.0f) << "the map's left edge stays left of the region";
        EXPECT_GE(m[0] + s * 640.0f / 448.0f, 640.0f - 1e-3f);
        EXPECT_LE(m[1] - s, 0.0f);
        EXPECT_GE(m[1] + s, 388.0f - 1e-3f);
        for (int32_t axis = 0; axis < 2; ++axis) {
            EXPECT_GE(MenuManager::mapCursor[axis], -3000.0f);
            EXPECT_LE(MenuManager::mapCursor[axis], 3000.0f);
            if (!std::isnan(c.cursor[axis])) {
                EXPECT_NEAR(MenuManager::mapCursor[axis], c.cursor[axis], 0.5f) << c.scale << " " << axis;
            }
        }
    }
}

// On an extra-tall screen a map of scale 300 is narrower than the region: it grows by the gap, and the side shift
// is measured from the map's right edge as it was before the growth, so the left edge ends on the region's.
TEST_F(MapPageTest, TheViewClampShiftsFromTheEdgesBeforeTheGrowth)
{
    screenShapeAspect = 2.16f;
    SetView(300.0f, 320.0f, 224.0f);
    Frame(0.0f);
    screenShapeAspect = 0.0f;
    EXPECT_FLOAT_EQ(MenuManager::mapScale, 318.0f);
    EXPECT_FLOAT_EQ(MenuManager::mapCentre[0], 340.0f);
    EXPECT_FLOAT_EQ(MenuManager::mapCentre[0] - MenuManager::mapScale, 22.0f) << "the region's left edge, 0.05 H";
    EXPECT_FLOAT_EQ(MenuManager::mapCentre[1], 224.0f);
}

// The zone name under the cursor shows while the finger is held, not on the frame it comes down.
TEST_F(MapPageTest, TheZoneNameShowsWhileTheTouchIsHeld)
{
    const int32_t savedVisited = CZoneMap::visitedCount;
    CZoneMap::visitedCount = 80;
    MenuManager::mapFade = 0.0f;
    testkit::Im2DRecording rec;
    for (const auto& [state, shown] : std::map<int32_t, bool>{{1, false}, {2, false}, {3, true}, {0, false}}) {
        testkit::FakeTouchPlatform::states[0] = state;
        CTextRenderer::SetOutlineSize(0);
        MapPage::Draw();
        EXPECT_EQ(CTextRenderer::current.outlineSize == 2, shown) << "touch state " << state;
    }
    testkit::FakeTouchPlatform::states[0] = 1;
    CTextRenderer::SetOutlineSize(0);
    CZoneMap::visitedCount = savedVisited;
}

// A short, still touch inside the region places the waypoint at the cursor (icon 41, sound 1); the next removes it
// (sound 2). Held 0.66 s, moved 15 pixels across or 15 down or up, or released below the region: nothing.
TEST_F(MapPageTest, TapsToggleTheWaypoint)
{
    struct Case {
        float hold;
        int32_t dx, dy, y;
        bool places;
    } cases[] = {
        {0.5f, 0, 0, 200, true},    {0.65f, 0, 0, 200, true},  {0.66f, 0, 0, 200, false},
        {0.1f, 14, 0, 200, true},   {0.1f, -14, 0, 200, true}, {0.1f, 15, 0, 200, false},
        {0.1f, 0, 14, 200, true},   {0.1f, 0, -14, 200, true}, {0.1f, 0, 15, 200, false},
        {0.1f, 0, -15, 200, false}, {0.1f, 0, 0, 387, true},   {0.1f, 0, 0, 388, false},
    };
    for (const Case& c : cases) {
        SetView(800.0f, 320.0f, 224.0f);
        FrontEndSoundLog::Clear();
        Tap(300, c.y, c.hold, c.dx, c.dy);
        EXPECT_EQ(MenuManager::waypointBlip != 0, c.places) << c.hold << " s, moved " << c.dx << "," << c.dy;
        if (!MenuManager::waypointBlip) {
            EXPECT_TRUE(FrontEndSoundLog::Calls().empty());
            continue;
        }
        const CBlip& b = CRadarMap::blips[CRadarMap::GetBlipIndex(MenuManager::waypointBlip)];
        EXPECT_EQ(b.icon, 41);
        EXPECT_EQ(b.Type(), BLIP_POINT);
        EXPECT_EQ(b.Display(), 2);
        EXPECT_NEAR(b.position.x, WorldX(300.0f + static_cast<float>(c.dx)), 0.5f);
        EXPECT_NEAR(b.position.y, WorldY(static_cast<float>(c.y + c.dy)), 0.5f);
        ASSERT_EQ(FrontEndSoundLog::Calls().size(), 1u);
        EXPECT_EQ(FrontEndSoundLog::Last(), 1);
        EXPECT_EQ(FrontEndSoundLog::Calls()[0].db, 0.0f);
        EXPECT_EQ(FrontEndSoundLog::Calls()[0].speed, 1.0f);

        const int32_t placed = MenuManager::waypointBlip;
        Tap(300, 200, 0.1f, 0, 0);
        EXPECT_EQ(MenuManager::waypointBlip, 0);
        EXPECT_EQ(FrontEndSoundLog::Last(), 2);
        EXPECT_EQ(CRadarMap::GetBlipIndex(placed), -1) << "the blip went with the second tap";
    }

    // Either script radar switch blocks taps and the waypoint action alike; with both off the action toggles.
    for (uint8_t* on : {&CScriptEngine::interiorRadar, &CScriptEngine::mapPlayerHidden}) {
        *on = 1;
        Tap(300, 200, 0.1f, 0, 0);
        device.released.insert(MAPPING_WAYPOINT_BLIP);
        Frame(0.05f);
        device.released.clear();
        EXPECT_EQ(MenuManager::waypointBlip, 0);
        *on = 0;
    }
    device.released.insert(MAPPING_WAYPOINT_BLIP);
    Frame(0.05f);
    EXPECT_NE(MenuManager::waypointBlip, 0);
    Frame(0.05f);
    device.released.clear();
    EXPECT_EQ(MenuManager::waypointBlip, 0);

    // With all 250 blips taken the waypoint keeps -1; the next toggle only clears it.
    for (int32_t i = 0; i < CRadarMap::kBlipCount; ++i)
        CRadarMap::AddBlipForPoint(BLIP_POINT, 0, 2, 0.0f, 0.0f, 0.0f, nullptr);
    FrontEndSoundLog::Clear();
    Tap(300, 200, 0.1f, 0, 0);
    EXPECT_EQ(MenuManager::waypointBlip, -1);
    Tap(300, 200, 0.1f, 0, 0);
    EXPECT_EQ(MenuManager::waypointBlip, 0);
    ASSERT_EQ(FrontEndSoundLog::Calls().size(), 2u);
    EXPECT_EQ(FrontEndSoundLog::Calls()[1].event, 2);
}

// Legend entries stand in columns from the bottom left: 4 a column below 13 entries, else (n + 2) / 3; the icons
// 16 W / 640 square, rows 16 W / 640 apart, columns 0.3348 H apart.
TEST_F(MapPageTest, LegendColumns)
{
    for (const auto& [count, perColumn] : std::map<int32_t, int32_t>{{14, 5}, {12, 4}, {13, 5}, {20, 7}, {3, 4}}) {
        CRadarMap::ResetMapLegend();
        for (int32_t i = 0; i < count; ++i)
            CRadarMap::legendCodes[i] = static_cast<int16_t>(5 + i);
        CRadarMap::legendCount = count;
        testkit::Im2DRecording rec;
        MapPage::DrawLegend();
        std::map<float, std::vector<float>> columns;   // icon left -> icon tops
        for (const testkit::Im2DCall* d : rec.Draws()) {
            if (d->vertices.size() != 4)
                continue;
            const float w = d->vertices[1].x - d->vertices[0].x, h = d->vertices[2].y - d->vertices[0].y;
            if (std::fabs(w - 16.0f) < 1e-3f && std::fabs(h - 16.0f) < 1e-3f)
                columns[d->vertices[0].x].push_back(d->vertices[0].y);
        }
        int32_t seen = 0, column = 0;
        for (const auto& [x, tops] : columns) {
            EXPECT_NEAR(x, 10.0f + static_cast<float>(column) * 0.3348f * 448.0f, 1e-3f) << count;
            EXPECT_EQ(static_cast<int32_t>(tops.size()), std::min(perColumn, count - seen)) << count << " " << column;
            for (size_t r = 0; r < tops.size(); ++r)
                EXPECT_NEAR(tops[r], 0.962f * 448.0f - 16.0f * static_cast<float>(r), 1e-3f);
            seen += static_cast<int32_t>(tops.size());
            ++column;
        }
        EXPECT_EQ(seen, count);
    }
    CRadarMap::ResetMapLegend();
}

// An in-memory "vrx3" holding the 144 radar tiles.
class MapPageTiles : public MapPageTest {
protected:
    void SetUp() override
    {
        MapPageTest::SetUp();
        std::vector<std::string> names;
        char name[24];
        for (int32_t i = 0; i < CRadarMap::kTileCount; ++i) {
            std::snprintf(name, sizeof(name), "radar%02d", i);
            names.push_back(name);
        }
        tiles = std::make_unique<MobileTextures>(names, "vrx3");
        ASSERT_TRUE(tiles->Ok());
        db = tiles->db;
        // The controller flag keeps the residency update from evicting the test's textures.
        MenuManager::padInput = 1;
    }
    void TearDown() override
    {
        CRadarMap::ReleaseTiles();
        tiles.reset();
        MapPageTest::TearDown();
    }

    std::unique_ptr<MobileTextures> tiles;
    TextureDatabase* db = nullptr;
};

// The tiles whose canvas squares lie inside the region widened by three tiles (ten with a game controller) are held;
// the others are released.
TEST_F(MapPageTiles, TheBandAroundTheViewIsHeld)
{
    CRadarMap::RequestTile(0, 0);
    ASSERT_NE(CRadarMap::tiles[0], nullptr);
    SetView(1100.0f, 320.0f, 224.0f);
    // At scale 1100 from (320, 224) a tile is 183.3 units: columns 2..9 and rows 2..8 lie inside
    // -550 < x, x + t < 1190, -550 < y, y + t < 938.
    Frame(0.0f);
    for (int32_t j = 0; j < CRadarMap::kTileGrid; ++j)
        for (int32_t i = 0; i < CRadarMap::kTileGrid; ++i)
            EXPECT_EQ(CRadarMap::tiles[i + 12 * j] != nullptr, i >= 2 && i <= 9 && j >= 2 && j <= 8) << i << "," << j;

    // Zoomed in to 300 with the north-west corner at the screen's: 50-unit tiles, rows up to 9 end above 538.
    SetView(300.0f, 300.0f, 300.0f);
    Frame(0.0f);
    for (int32_t j = 0; j < CRadarMap::kTileGrid; ++j)
        for (int32_t i = 0; i < CRadarMap::kTileGrid; ++i)
            EXPECT_EQ(CRadarMap::tiles[i + 12 * j] != nullptr, j <= 9) << i << "," << j;

    testkit::FakeInputDevice pad{1};
    CInputDevices::handler[0] = &pad;
    SetView(1100.0f, 320.0f, 224.0f);
    Frame(0.0f);
    for (int32_t i = 0; i < CRadarMap::kTileCount; ++i)
        EXPECT_NE(CRadarMap::tiles[i], nullptr) << i;
    CInputDevices::handler[0] = &device;
}

} // namespace
