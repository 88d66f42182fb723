/*
 * Checks how the radar clips, draws and scales what it shows by reading back the im2d calls it
 * issues. The clipping test calls CRadarMap::ClipQuadToSquare directly; the others run in the
 * RadarDrawing fixture, which sets the shared static state of the radar, HUD, script, menu and
 * touch classes and puts it back afterwards. A test changes some of that state, calls a draw or
 * update method, then picks rectangles or indexed fans out of a recording and compares pixels,
 * colours and counts. Tests that build a TaskTestWorld need a new recording made after it. Counts
 * are exact, so blips and calls left from an earlier step would spoil them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "Code/Core/EntityPools.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/SineTable.h"
#include "Code/Core/ZoneMap.h"
#include "Code/camera/GameCamera.h"
#include "Code/frontend/MenuManager.h"
#include "Code/hud/HudDisplay.h"
#include "Code/hud/RadarMap.h"
#include "Code/hud/ScreenSprite.h"
#include "Code/hud/TouchControls.h"
#include "Code/peds/PedEntity.h"
#include "Code/render/SceneUtils.h"
#include "Code/script/ScriptEngine.h"
#include "Code/vehicles/VehicleEntity.h"
#include "Code/worldfx/Markers.h"
#include "testkit/Im2DRecording.h"
#include "testkit/TaskTestWorld.h"
#include "testkit/TouchFakes.h"
#include "testkit/WorldEffectsLog.h"

namespace {

using testkit::Im2DCall;

// ---- Clipping ----

TEST(RadarClip, QuadsAreCutToTheUnitSquareIntoZeroToEightPoints)
{
    // The quads are in radar units, where the shown square runs from -1 to 1 on both axes. The
    // eight-point case is the diamond |x| + |y| <= 1.3: each corner of the square has the sum 2
    // and is cut off, which leaves two points per side, such as (1, 0.3) and (1, -0.3). The
    // six-point case is cut by x - y = 1.3 and x - y = -1.3 and so loses two corners, while its
    // other edges, at x + y = 2.3 and -2.3, pass outside the square.
    struct Case {
        const char* what;
        CVec2 quad[4];
        int32_t points;
    } cases[] = {
        {"inside", {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}}, 4},
        {"outside", {{2, 2}, {3, 2}, {3, 3}, {2, 3}}, 0},
        {"beyond one side but level with it", {{1.5f, -0.5f}, {3, -0.5f}, {3, 0.5f}, {1.5f, 0.5f}}, 0},
        {"covering", {{-5, -5}, {5, -5}, {5, 5}, {-5, 5}}, 4},
        {"across the right side", {{0.5f, -0.5f}, {1.5f, -0.5f}, {1.5f, 0.5f}, {0.5f, 0.5f}}, 4},
        {"across the top side", {{-0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 1.5f}, {-0.5f, 1.5f}}, 4},
        {"across the left and right sides", {{-2, -0.5f}, {2, -0.5f}, {2, 0.5f}, {-2, 0.5f}}, 4},
        {"over the top-right corner", {{0.5f, 0.5f}, {1.5f, 0.5f}, {1.5f, 1.5f}, {0.5f, 1.5f}}, 4},
        {"a corner of the quad inside", {{0.5f, 0.5f}, {3, 0.5f}, {0.5f, 3}, {-3, 0.5f}}, 5},
        {"a turned quad cutting every side", {{0, -1.3f}, {1.3f, 0}, {0, 1.3f}, {-1.3f, 0}}, 8},
        {"a turned quad cutting two corners", {{-0.5f, -1.8f}, {1.8f, 0.5f}, {0.5f, 1.8f}, {-1.8f, -0.5f}}, 6},
    };
    for (const Case& c : cases) {
        // Eight slots are enough: a convex quad has four corners, and cutting it by each of the
        // four sides of the square adds at most one point.
        CVec2 out[8];
        const int32_t n = CRadarMap::ClipQuadToSquare(c.quad, out);
        EXPECT_EQ(n, c.points) << c.what;
        // The small tolerance allows for float rounding where an edge is cut at a side.
        for (int32_t i = 0; i < n; ++i) {
            EXPECT_LE(std::fabs(out[i].x), 1.0f + 1e-5f) << c.what;
            EXPECT_LE(std::fabs(out[i].y), 1.0f + 1e-5f) << c.what;
        }
    }
    // A covering quad gives exactly the square's corners.
    const CVec2 big[4] = {{-5, -5}, {5, -5}, {5, 5}, {-5, 5}};
    CVec2 out[8];
    ASSERT_EQ(CRadarMap::ClipQuadToSquare(big, out), 4);
    // The loop walks all eight slots of the array but the call filled just four, so the address
    // test keeps the unfilled ones out of the checks.
    for (const CVec2& p : out)
        if (&p < out + 4) {
            EXPECT_FLOAT_EQ(std::fabs(p.x), 1.0f);
            EXPECT_FLOAT_EQ(std::fabs(p.y), 1.0f);
        }
}

// ---- Drawing ----

// The Radar widget at {left 100, bottom 300, right 300, top 100} (centre 200, 200, half sizes 100) on a 640 x 448
// screen, the radar unrotated at the origin with range 100, and the im2d calls recorded.
class RadarDrawing : public ::testing::Test {
protected:
    // With half sizes of 100 pixels and a range of 100, one world unit is one pixel. A blip at
    // world (50, 0) is therefore expected at x = 200 + 50 = 250, y = 200, and world north is
    // towards smaller screen y. The global render size and the game time are saved here because
    // other tests in the same program share them.
    void SetUp() override
    {
        InitSineTable();
        savedWidth = renderWidth;
        savedHeight = renderHeight;
        renderWidth = 640;
        renderHeight = 448;
        CScreenSprite::BeginFrame();
        CRadarMap::Init();
        widget = new testkit::FakeTouchWidget;
        widget->screenRect = CWidgetRect{100.0f, 300.0f, 300.0f, 100.0f};
        widget->colour.a = 255;
        // Slot 161 is where the radar looks for its widget. The fixture's own pointer is not used
        // to delete it; TearDown goes through DeleteWidget.
        CTouchControls::widgets[161] = widget;
        Centre(0.0f, 0.0f, 100.0f);
        savedTime = CFrameClock::gameTimeMs;
    }
    // Everything a test in this fixture may have changed is put back here, even where that test
    // did not touch it, because these are statics that outlive the fixture object. This also runs
    // after a failed ASSERT has left the test body early.
    void TearDown() override
    {
        CTouchControls::DeleteWidget(161);
        CRadarMap::ResetMapLegend();
        CRadarMap::Init();
        CRadarMap::radarCentre = CVec2(0.0f, 0.0f);
        CRadarMap::radarRange = 350.0f;
        CRadarMap::radarAngle = 0.0f;
        CRadarMap::radarSin = 0.0f;
        CRadarMap::radarCos = 1.0f;
        CScriptEngine::interiorRadar = 0;
        CScriptEngine::radarZoom = 0;
        CHudDisplay::flashingItem = -1;
        MenuManager::mapTransforms = 0;
        MenuManager::mapScale = 1.0f;
        CFrameClock::gameTimeMs = savedTime;
        renderWidth = savedWidth;
        renderHeight = savedHeight;
    }
    // Angle, sine and cosine are separate fields that have to agree, so they are set together. A
    // test that wants a turned radar must set all three after calling this, as it resets them to
    // no rotation.
    static void Centre(float x, float y, float range)
    {
        CRadarMap::radarCentre = CVec2(x, y);
        CRadarMap::radarRange = range;
        CRadarMap::radarAngle = 0.0f;
        CRadarMap::radarSin = 0.0f;
        CRadarMap::radarCos = 1.0f;
    }
    // A ped at the position with a short-range icon blip on it (icon 36); the blip's index in the table.
    static int32_t ShortRangePedIcon(testkit::TaskTestWorld& world, const CVec3& position, int32_t* handle)
    {
        // The handle goes out through the pointer, for calls such as RemoveBlip, and the table
        // index is returned, for DrawEntityBlip and direct access to the blips array. The two are
        // different values and must not be swapped. The short-range flag is or-ed in so that the
        // flags set by AddBlipForEntity stay.
        CPedEntity* ped = world.AddPed(7);
        ped->GetFullMatrix().position = position;
        *handle = CRadarMap::AddBlipForEntity(BLIP_PED, CEntityPools::PedHandle(ped), 0, 3, "T");
        CRadarMap::SetBlipIcon(*handle, 36);
        const int32_t index = CRadarMap::GetBlipIndex(*handle);
        CRadarMap::blips[index].flags |= BLIP_SHORT_RANGE;
        return index;
    }
    // Strips of four vertices: rectangles, as the traces' squares are drawn.
    std::vector<const Im2DCall*> Rects() const { return Rects(recording); }
    // Takes any recording, because tests with a world draw into a local one instead of the
    // fixture's. Icons arrive as four-vertex strips too, so the north icon is counted among the
    // rectangles. The tests read the returned pointers before they clear the recording.
    static std::vector<const Im2DCall*> Rects(const testkit::Im2DRecording& from)
    {
        std::vector<const Im2DCall*> out;
        for (const Im2DCall* c : from.Draws())
            if (c->kind == Im2DCall::Primitive && c->vertices.size() == 4)
                out.push_back(c);
        return out;
    }
    // Picks by call kind alone, so clipped tiles, the mask's pieces and the triangles of blips
    // above or below the player all come back from here, in drawing order.
    std::vector<const Im2DCall*> Fans() const
    {
        std::vector<const Im2DCall*> out;
        for (const Im2DCall* c : recording.Draws())
            if (c->kind == Im2DCall::Indexed)
                out.push_back(c);
        return out;
    }
    // The mean of the corners is the centre of a rectangle, which is where its blip sits. The call
    // must hold at least one vertex, as the sum is divided by their number.
    static CVec2 Middle(const Im2DCall& c)
    {
        float x = 0.0f, y = 0.0f;
        for (const auto& v : c.vertices) {
            x += v.x;
            y += v.y;
        }
        const float n = static_cast<float>(c.vertices.size());
        return CVec2(x / n, y / n);
    }

    testkit::FakeTouchWidget* widget = nullptr;
    int32_t savedWidth = 0, savedHeight = 0;
    uint32_t savedTime = 0;
    // As a member it is constructed before SetUp runs, so it is already in place when the test
    // body starts drawing.
    testkit::Im2DRecording recording;
};

TEST_F(RadarDrawing, TilesOutsideTheGridAreSeaAndTheInteriorRadarIsFlatGrey)
{
    // Tile (6, 5) covers x 0..500, y 0..500: centred on it with range 250 the tile fills the square.
    Centre(250.0f, 250.0f, 250.0f);
    // Rows count from north to south and tiles are 500 units wide, so the centre of a tile is x =
    // 500 * column - 2750, y = 2750 - 500 * row. Column 6, row 5 gives (250, 250); column 12 gives
    // x = 3250 and row -1 gives y = 3250, both past the edge of the grid at 3000. The range of 250
    // is half a tile, so the tile under the centre covers the radar square exactly.
    struct Case {
        const char* what;
        int32_t column, row;
        uint8_t interior;
        int32_t fans;
        uint8_t r, g, b;
    } cases[] = {
        {"a tile not held draws nothing", 6, 5, 0, 0, 0, 0, 0},
        {"the interior radar draws it grey", 6, 5, 1, 1, 204, 204, 204},
        {"east of the grid is sea", 12, 5, 0, 1, 111, 137, 170},
        {"north of the grid is sea, interior radar or not", 6, -1, 1, 1, 111, 137, 170},
        {"far south-west is sea", -1, 12, 0, 1, 111, 137, 170},
    };
    for (const Case& c : cases) {
        CScriptEngine::interiorRadar = c.interior;
        // Each tile is brought under the centre so that it is drawn.
        Centre(500.0f * static_cast<float>(c.column) - 2750.0f, 2750.0f - 500.0f * static_cast<float>(c.row),
               250.0f);
        recording.Clear();
        CRadarMap::DrawTile(c.column, c.row, 180);
        const auto fans = Fans();
        // This has to stop the test on a mismatch, since the checks below read the first fan. A
        // case that expects no fan leaves the loop body just after.
        ASSERT_EQ(static_cast<int32_t>(fans.size()), c.fans) << c.what;
        if (fans.empty())
            continue;
        const Im2DCall& fan = *fans[0];
        ASSERT_EQ(fan.vertices.size(), 4u) << c.what;
        // Four vertices make two triangles, hence six indices.
        EXPECT_EQ(fan.indices.size(), 6u) << c.what;
        EXPECT_EQ(fan.vertices[0].r, c.r) << c.what;
        EXPECT_EQ(fan.vertices[0].g, c.g) << c.what;
        EXPECT_EQ(fan.vertices[0].b, c.b) << c.what;
        EXPECT_EQ(fan.vertices[0].a, 180) << c.what;
        for (const auto& v : fan.vertices) {
            EXPECT_NEAR(std::fabs(v.x - 200.0f), 100.0f, 1e-3f) << c.what << " the whole radar square";
            EXPECT_NEAR(std::fabs(v.y - 200.0f), 100.0f, 1e-3f) << c.what;
        }
    }
}

TEST_F(RadarDrawing, TileTextureCoordinatesFollowTheWorldAndTheTurnedTileIsOneFan)
{
    // No tile texture is held in the test, and such a tile is skipped on the normal radar. The
    // interior radar still draws it, which gives a fan whose coordinates can be checked.
    CScriptEngine::interiorRadar = 1;
    // Centred off the tile's middle and turned by half a radian: part of the tile lies outside the square.
    Centre(100.0f, 400.0f, 200.0f);
    // These follow Centre(), which would otherwise set the rotation back to zero.
    CRadarMap::radarAngle = 0.5f;
    CRadarMap::radarSin = std::sin(0.5f);
    CRadarMap::radarCos = std::cos(0.5f);
    CRadarMap::DrawTile(6, 5, 255);
    const auto fans = Fans();
    ASSERT_EQ(fans.size(), 1u);
    const Im2DCall& fan = *fans[0];
    ASSERT_GE(fan.vertices.size(), 3u);
    ASSERT_LE(fan.vertices.size(), 8u);
    // A fan of n vertices has n - 2 triangles: a tile clipped to five points needs 9 indices.
    EXPECT_EQ(fan.indices.size(), 3 * (fan.vertices.size() - 2));
    for (const auto& v : fan.vertices) {
        // Back from the screen to the world, and from the world to the tile's texture.
        const CVec2 radar((v.x - 200.0f) / 100.0f, (200.0f - v.y) / 100.0f);
        // Screen y grows downwards and radar y upwards, hence the swapped subtraction for y. The
        // factor 0.002 is 1 / 500, one tile width: the tile's north-west corner, world (0, 500),
        // gives u = 0, v = 0, and its south-east corner (500, 0) gives u = 1, v = 1.
        CVec2 world;
        CRadarMap::RadarToWorld(radar, world);
        EXPECT_NEAR(v.u, world.x * 0.002f, 1e-4f);
        EXPECT_NEAR(v.v, (world.y - 500.0f) * -0.002f, 1e-4f);
        EXPECT_GE(v.u, -1e-4f);
        EXPECT_LE(v.u, 1.0f + 1e-4f);
    }
}

TEST_F(RadarDrawing, TheRadarBlinksWhileItsFlashIsOn)
{
    // Item 8 is the radar's entry for flashing. The cycle lasts 350 ms, hidden for phases 0 to 150
    // and shown for 151 to 349. The four times sit on both edges: 2600 is phase 150 and hidden,
    // 2601 is phase 151 and shown, and 2800 starts the next cycle at phase 0, hidden again.
    CHudDisplay::flashingItem = 8;
    struct Case {
        uint32_t time;
        bool drawn;
    } cases[] = {{350 * 7 + 150, false}, {350 * 7 + 151, true}, {350 * 7 + 349, true}, {350 * 8, false}};
    for (const Case& c : cases) {
        CFrameClock::gameTimeMs = c.time;
        recording.Clear();
        CHudDisplay::DrawRadar();
        EXPECT_EQ(!recording.Draws().empty(), c.drawn) << c.time;
    }
    CHudDisplay::flashingItem = -1;
    // Phase 10 would be hidden if the flash were on, so a drawn radar here shows that the clock
    // has no effect without it.
    CFrameClock::gameTimeMs = 350 * 7 + 10;
    recording.Clear();
    CHudDisplay::DrawRadar();
    EXPECT_FALSE(recording.Draws().empty());
}

TEST_F(RadarDrawing, AFarBlipSitsOnTheRimUnlessItIsShortRange)
{
    // Three radar radii east: on the rim at (300, 200).
    const int32_t far = CRadarMap::AddBlipForPoint(BLIP_POINT, 0, 2, 300.0f, 0.0f, 0.0f, "T");
    CRadarMap::SetBlipColour(far, 1);
    CRadarMap::DrawBlips(-1.0f);
    // A plain point blip is drawn in layers 1 and 2: black square, colour square, twice.
    auto rects = Rects();
    // Comparing red and green with palette entry 1 leaves out the black backing squares and the
    // north icon, so what remains is one colour square per layer.
    std::vector<CVec2> traces;
    for (const Im2DCall* r : rects)
        if (r->vertices[0].g == CHudColours::GetColour(1).g && r->vertices[0].r == CHudColours::GetColour(1).r)
            traces.push_back(Middle(*r));
    ASSERT_EQ(traces.size(), 2u);
    for (const CVec2& p : traces) {
        EXPECT_NEAR(p.x, 300.0f, 1e-3f);
        EXPECT_NEAR(p.y, 200.0f, 1e-3f);
    }

    // Short range: only the north icon is left.
    recording.Clear();
    // The first blip has to go, or its rim traces would still be drawn and counted with the second
    // one's.
    CRadarMap::RemoveBlip(far);
    const int32_t near = CRadarMap::AddShortRangeBlipForPoint(BLIP_POINT, 0, 2, 300.0f, 0.0f, 0.0f, "T");
    CRadarMap::SetBlipColour(near, 1);
    CRadarMap::DrawBlips(-1.0f);
    EXPECT_EQ(Rects().size(), 1u) << "the north icon";
    EXPECT_TRUE(Fans().empty());
}

// With the on-foot zoom on, a short-range point blip inside the disc keeps its trace; only its icon form counts as
// far away.
TEST_F(RadarDrawing, ZoomedRadarKeepsTheTraceOfANearShortRangeBlip)
{
    // Update() is not called, so the zoom does not alter the range: it stays at 100 and the blip
    // lies at 0.3 of the radius. Any change in what is drawn comes from the zoom value itself.
    CScriptEngine::radarZoom = 20;
    const int32_t near = CRadarMap::AddShortRangeBlipForPoint(BLIP_POINT, 0, 2, 30.0f, 0.0f, 0.0f, "T");
    CRadarMap::SetBlipColour(near, 1);
    CRadarMap::DrawBlips(-1.0f);
    int32_t traces = 0;
    for (const Im2DCall* r : Rects())
        if (r->vertices[0].g == CHudColours::GetColour(1).g && r->vertices[0].r == CHudColours::GetColour(1).r)
            ++traces;
    EXPECT_EQ(traces, 2) << "drawn in layers 1 and 2";

    // The same blip at the same place is drawn again, with nothing but its icon changed, so the
    // form of the blip alone decides whether it is hidden.
    recording.Clear();
    CRadarMap::SetBlipIcon(near, 36);
    CRadarMap::DrawBlips(-1.0f);
    EXPECT_EQ(Rects().size(), 1u) << "the icon form is hidden: only the north icon";
}

TEST_F(RadarDrawing, TracesPointToTheBlipsHeightAndTopLayerIconsDrawOnce)
{
    // The player (no ped: at the origin) against blips above, below and level.
    struct Case {
        // The band that counts as level is wider below than above: 1.9 up and 3.9 down both still
        // give squares. Outside it each of the two layers draws a black and a coloured triangle,
        // which makes 4.
        float z;
        int32_t fans;    // triangles: black and colour
    } cases[] = {{10.0f, 4}, {-10.0f, 4}, {1.9f, 0}, {-3.9f, 0}};
    for (const Case& c : cases) {
        // Init() empties the blip table between cases. The blips are not removed one by one, and a
        // leftover would add to the counts.
        CRadarMap::Init();
        recording.Clear();
        const int32_t h = CRadarMap::AddBlipForPoint(BLIP_POINT, 0, 2, 50.0f, 0.0f, c.z, "T");
        CRadarMap::SetBlipScale(h, 2);
        CRadarMap::DrawBlips(-1.0f);
        const auto fans = Fans();
        ASSERT_EQ(static_cast<int32_t>(fans.size()), c.fans) << c.z;
        if (fans.empty()) {
            EXPECT_EQ(Rects().size(), 1u + 4u) << c.z << ": the north icon and two squares per layer";
            continue;
        }
        // Black first; unit sizes 2 x 2 pixels, size 2.
        const Im2DCall& black = *fans[0];
        EXPECT_EQ(black.vertices[0].r, 0);
        const bool above = c.z > 0.0f;
        // Screen y grows downwards, so the largest y is the lowest corner on screen.
        const float bottomY = std::max({black.vertices[0].y, black.vertices[1].y, black.vertices[2].y});
        const float topY = std::min({black.vertices[0].y, black.vertices[1].y, black.vertices[2].y});
        // Blip above the player: the apex points up (one corner at the top, y - uy (size + 3) = 190).
        if (above) {
            // The blip is at y = 200. With 2-pixel units and size 2 the apex is 2 * (2 + 3) = 10
            // pixels away, at 190, and the base is 8 pixels to the other side, at 208. For a blip
            // below, the triangle is mirrored: apex at 210, base at 192.
            EXPECT_FLOAT_EQ(topY, 190.0f);
            EXPECT_FLOAT_EQ(bottomY, 208.0f);
        } else {
            EXPECT_FLOAT_EQ(bottomY, 210.0f);
            EXPECT_FLOAT_EQ(topY, 192.0f);
        }
    }

    // Icons (of those shown indoors, as the player has no ped here): a top-layer icon is drawn once, another in
    // layers 1 and 2.
    for (int32_t icon : {25, 36}) {
        CRadarMap::Init();
        recording.Clear();
        const int32_t h = CRadarMap::AddBlipForPoint(BLIP_POINT, 0, 2, 50.0f, 0.0f, 0.0f, "T");
        CRadarMap::SetBlipIcon(h, icon);
        CRadarMap::DrawBlips(-1.0f);
        EXPECT_EQ(Rects().size(), 1u + (icon == 25 ? 1u : 2u)) << icon;
    }
}

TEST_F(RadarDrawing, PointBlipAppearancesOverrideTheirColour)
{
    // Appearance 0 leaves the blip's own colour, entry 1, in place. Appearances 1 and 2 replace it
    // by entries 14 and 0, although SetBlipColour was called on the same blip.
    struct Case {
        int32_t appearance;
        int32_t entry;
    } cases[] = {{0, 1}, {1, 14}, {2, 0}};
    for (const Case& c : cases) {
        CRadarMap::Init();
        recording.Clear();
        const int32_t h = CRadarMap::AddBlipForPoint(BLIP_POINT, 0, 2, 10.0f, 0.0f, 0.0f, "T");
        CRadarMap::SetBlipColour(h, 1);
        CRadarMap::SetCoordBlipAppearance(h, c.appearance);
        CRadarMap::DrawBlips(-1.0f);
        const auto rects = Rects();
        // The five are the north icon and a black and a colour square in each of two layers. The
        // index used below relies on that order.
        ASSERT_EQ(rects.size(), 5u);
        const CColourRgba want = CHudColours::GetColour(c.entry);
        const auto& v = rects[2]->vertices[0];   // north icon, black square, colour square
        EXPECT_EQ(v.r, want.r) << c.appearance;
        EXPECT_EQ(v.g, want.g) << c.appearance;
        EXPECT_EQ(v.b, want.b) << c.appearance;
    }
}

TEST_F(RadarDrawing, WithoutTheRadarWidgetNothingIsDrawn)
{
    CTouchControls::DeleteWidget(161);
    // The blip gives DrawBlips something to draw, so an empty recording shows that the missing
    // widget stops it, north icon included.
    CRadarMap::AddBlipForPoint(BLIP_POINT, 0, 2, 10.0f, 0.0f, 0.0f, "T");
    CHudDisplay::DrawRadar();
    CRadarMap::DrawBlips(-1.0f);
    EXPECT_TRUE(recording.Draws().empty());
}

TEST_F(RadarDrawing, TheOnFootRangeFollowsTheRadarZoom)
{
    // The zoom narrows the view: 180 - 30 = 150, and zero gives the plain 180. No player ped is
    // set up, which counts as on foot.
    CScriptEngine::radarZoom = 30;
    CRadarMap::Update();
    EXPECT_FLOAT_EQ(CRadarMap::radarRange, 150.0f);
    CScriptEngine::radarZoom = 0;
    CRadarMap::Update();
    EXPECT_FLOAT_EQ(CRadarMap::radarRange, 180.0f);
}

TEST_F(RadarDrawing, TheMaskClearsTheSquareAndFillsTheFourCornersOutsideTheEllipse)
{
    CRadarMap::DrawMask();
    // The values are compared in the order they were set: state 29 is first 8 and later 5.
    EXPECT_EQ(recording.StateValues(29), (std::vector<intptr_t>{8, 5}));
    const auto fans = Fans();
    ASSERT_EQ(fans.size(), 5u);
    ASSERT_EQ(fans[0]->vertices.size(), 4u);
    for (const auto& v : fans[0]->vertices) {
        EXPECT_EQ(v.a, 0);
        EXPECT_FLOAT_EQ(std::fabs(v.x - 200.0f), 100.0f);
    }
    // Each corner fan: the corner, then seven points of the ellipse in its quarter.
    for (size_t f = 1; f < 5; ++f) {
        // Eight vertices give 8 - 2 = 6 triangles, so 18 indices. Vertex 0 is the corner of the
        // square and lies off the curve, which is why the inner loop starts at 1. Dividing by the
        // half sizes turns the ellipse into the unit circle, where the squares of dx and dy sum to
        // 1.
        ASSERT_EQ(fans[f]->vertices.size(), 8u);
        EXPECT_EQ(fans[f]->indices.size(), 18u);
        for (size_t i = 1; i < 8; ++i) {
            const float dx = (fans[f]->vertices[i].x - 200.0f) / 100.0f, dy = (fans[f]->vertices[i].y - 200.0f) / 100.0f;
            EXPECT_NEAR(dx * dx + dy * dy, 1.0f, 1e-4f);
        }
    }
}

TEST_F(RadarDrawing, TheMapLegendListsEachKindOnceWithItsColour)
{
    // The map page draws through the same DrawBlips as the radar; these menu fields switch it to
    // map mode, in which it also fills the legend.
    MenuManager::mapTransforms = 1;
    MenuManager::mapScale = 100.0f;
    CRadarMap::ResetMapLegend();
    const int32_t a = CRadarMap::AddBlipForPoint(BLIP_POINT, 0, 2, 100.0f, 0.0f, 0.0f, "T");
    const int32_t b = CRadarMap::AddBlipForPoint(BLIP_POINT, 0, 2, -100.0f, 0.0f, 0.0f, "T");
    CRadarMap::SetBlipColour(a, 1);
    CRadarMap::SetBlipColour(b, 4);
    CRadarMap::DrawBlips(-1.0f);
    // Points (-1) once, in the first one's colour, then the player's marker (3).
    ASSERT_EQ(CRadarMap::legendCount, 2);
    EXPECT_EQ(CRadarMap::legendCodes[0], -1);
    EXPECT_EQ(CRadarMap::legendCodes[1], 3);
    const CColourRgba green = CHudColours::GetColour(1);
    // The two legend arrays do not share an index: the points' code is in slot 0 of legendCodes,
    // while their colour is read from slot 1 of legendColours.
    EXPECT_EQ(CRadarMap::legendColours[1].g, green.g);
    EXPECT_EQ(CRadarMap::legendColours[1].a, 255);
    CRadarMap::ResetMapLegend();
    EXPECT_EQ(CRadarMap::legendCount, 0);
    // Map mode has left its own range in radarRange in place of the fixture's 100, and clearing
    // the legend does not bring the old one back. TearDown sets it again for later tests.
    EXPECT_FLOAT_EQ(CRadarMap::radarRange, 2990.0f);
}

TEST_F(RadarDrawing, EntityBlipsDrawInEveryLayerWhileTheirEntityLivesAndRaiseAWorldMarker)
{
    testkit::TaskTestWorld world;
    ASSERT_TRUE(world.Ok());
    CPedEntity* ped = world.AddPed(7);
    ped->GetFullMatrix().position = CVec3(-50.0f, 0.0f, 0.0f);
    const int32_t handle = CEntityPools::PedHandle(ped);
    const int32_t blip = CRadarMap::AddBlipForEntity(BLIP_PED, handle, 0, 3, "T");
    // A friendly ped's blip takes palette entry 14, the blue that both the squares and the world
    // marker are checked for.
    CRadarMap::SetBlipFriendly(blip, true);
    // The world's scene library takes the device over: record anew.
    testkit::Im2DRecording calls;

    CRadarMap::DrawBlips(-1.0f);
    // The north icon, then a black and a blue square in each of the three layers, at (150, 200).
    const auto rects = Rects(calls);
    ASSERT_EQ(rects.size(), 1u + 6u);
    const CColourRgba blue = CHudColours::GetColour(14);
    // Entry 0 is the north icon. After it the squares come in pairs, black at odd positions and
    // blue at even ones.
    for (size_t i = 1; i < rects.size(); ++i) {
        const CVec2 m = Middle(*rects[i]);
        EXPECT_NEAR(m.x, 150.0f, 1e-3f);
        EXPECT_NEAR(m.y, 200.0f, 1e-3f);
        EXPECT_EQ(rects[i]->vertices[0].b, i % 2 ? 0 : blue.b);
    }

    // Markers are counted from here, so any already in the log do not matter. The marker stands
    // 2.7 above the ped's position and carries the blip's handle as its id, not its table index.
    const int32_t placed = MarkerLog::MarkerCount();
    CRadarMap::PlaceBlipMarkers();
    ASSERT_EQ(MarkerLog::MarkerCount(), placed + 1);
    EXPECT_EQ(MarkerLog::Last().position, CVec3(-50.0f, 0.0f, 2.7f));
    EXPECT_FLOAT_EQ(MarkerLog::Last().size, 1.2f);
    EXPECT_EQ(MarkerLog::Last().b, blue.b);
    EXPECT_EQ(MarkerLog::Last().id, static_cast<uint32_t>(blip));

    // Radar only: no marker.
    CRadarMap::SetBlipDisplay(blip, 2);
    CRadarMap::PlaceBlipMarkers();
    EXPECT_EQ(MarkerLog::MarkerCount(), placed + 1);
    CRadarMap::SetBlipDisplay(blip, 3);

    // A stale or negative handle draws nothing and keeps the record.
    CRadarMap::blips[0].entityHandle = -handle - 1;
    calls.Clear();
    CRadarMap::DrawBlips(-1.0f);
    CRadarMap::PlaceBlipMarkers();
    EXPECT_EQ(Rects(calls).size(), 1u);
    EXPECT_EQ(MarkerLog::MarkerCount(), placed + 1);
    EXPECT_EQ(CRadarMap::GetBlipIndex(blip), 0);
    CRadarMap::RemoveBlip(blip);
}

// The range by what the player sits in; a remote-controlled vehicle, or its end still pending, counts as on foot.
TEST_F(RadarDrawing, TheRangeFollowsWhatThePlayerSitsIn)
{
    testkit::TaskTestWorld world;
    ASSERT_TRUE(world.Ok());
    CPedEntity* ped = world.AddPed(0);
    CPlayerRecord& record = CPlayerRecord::ms_players[0];
    // Player 0's record is a static, while the ped and the car live no longer than this test, so
    // the old pointer is kept and put back at the end.
    CPedEntity* savedPed = record.ped;
    record.ped = ped;
    CVehicleEntity car(1);
    car.SetModelIndexOnly(400);
    car.moveSpeed = CVec3(0.6f, 0.0f, 0.0f);
    // A car's range grows with speed above 0.3: at 0.6 it is 180 + 0.3 * 170 / 0.6 = 265. The
    // plane expects 340 + 0.2 * 10 / 0.6, about 343.3. The car is also placed at height 100, so
    // its result shows that height does not count for it. In both remote cases the player is still
    // seated, so the remote state must be looked at before the seat.
    struct Case {
        const char* what;
        bool seated;
        int32_t kind;
        bool remote, endPending;
        float range;
    } cases[] = {
        {"on foot", false, 0, false, false, 180.0f},
        {"a remote-controlled vehicle", true, 0, true, false, 180.0f},
        {"its end pending", true, 0, false, true, 180.0f},
        {"a car at speed 0.6", true, 0, false, false, 180.0f + 0.3f * 170.0f / (0.9f - 0.3f)},
        {"a plane at height 100", true, 4, false, false, 340.0f + 0.2f * 10.0f / (0.9f - 0.3f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        car.vehicleKind = c.kind;
        car.GetFullMatrix().position = CVec3(0.0f, 0.0f, 100.0f);
        ped->SetVehicle(c.seated ? &car : nullptr);
        ped->SetPedFlag(PED_FLAG_IN_VEHICLE, c.seated);
        record.remoteVehicle = c.remote ? &car : nullptr;
        record.remoteEndPending = c.endPending ? 1 : 0;
        CRadarMap::Update();
        // A failed EXPECT lets the loop go on, so the clean-up below still runs; an ASSERT here
        // would return and leave the player record pointing at locals.
        EXPECT_NEAR(CRadarMap::radarRange, c.range, 1e-3f);
    }
    // The car is declared after the world and so is destroyed first; the ped must let go of it
    // before that.
    ped->SetVehicle(nullptr);
    ped->SetPedFlag(PED_FLAG_IN_VEHICLE, false);
    record.remoteVehicle = nullptr;
    record.remoteEndPending = 0;
    record.ped = savedPed;
}

// On the map page a short-range entity blip's icon shows only in a visited cell until 80 cells are visited.
TEST_F(RadarDrawing, MapModeShortRangeEntityIconsWaitForAVisitedCell)
{
    testkit::TaskTestWorld world;
    ASSERT_TRUE(world.Ok());
    int32_t blip = 0;
    const int32_t index = ShortRangePedIcon(world, CVec3(100.0f, 100.0f, 0.0f), &blip);
    MenuManager::mapTransforms = 1;
    MenuManager::mapScale = 100.0f;
    uint8_t savedVisited[CZoneMap::kVisitedCells];
    // The visited cells are shared game state, and each case overwrites the whole array, so no
    // case depends on which cell the blip at (100, 100) falls in.
    std::copy(std::begin(CZoneMap::visited), std::end(CZoneMap::visited), savedVisited);
    const int32_t savedCount = CZoneMap::visitedCount;
    struct Case {
        bool visited;
        int32_t count;
        bool drawn;
    } cases[] = {{true, 79, true}, {false, 79, false}, {true, 80, true}, {false, 80, true}};
    for (const Case& c : cases) {
        std::fill(std::begin(CZoneMap::visited), std::end(CZoneMap::visited), c.visited ? 1 : 0);
        CZoneMap::visitedCount = c.count;
        testkit::Im2DRecording calls;
        // Calling the entity method directly leaves out the north icon, so the expected count is 1
        // or 0. The icon goes through the sprite batch, and the flush sends it out before the
        // recording is read.
        CRadarMap::DrawEntityBlip(index, true, 255, -1.0f);
        CScreenSprite::FlushQuads();
        EXPECT_EQ(Rects(calls).size(), c.drawn ? 1u : 0u) << c.visited << " " << c.count;
    }
    std::copy(std::begin(savedVisited), std::end(savedVisited), CZoneMap::visited);
    CZoneMap::visitedCount = savedCount;
    // The world is destroyed when this body ends, before TearDown resets the radar, so the blip is
    // taken off its ped here.
    CRadarMap::RemoveBlip(blip);
}

// A short-range entity blip's icon follows the point blips' rule: with the radar zoom on it counts as beyond the
// disc, wherever it is (without a player on foot, who would see the arrow view instead).
TEST_F(RadarDrawing, ZoomedRadarHidesShortRangeEntityIcons)
{
    testkit::TaskTestWorld world;
    ASSERT_TRUE(world.Ok());
    // A player on foot would change which view is drawn, so the test stops if an earlier one left
    // a ped in the record.
    ASSERT_EQ(CPlayerRecord::GetPed(0), nullptr);
    int32_t blip = 0;
    const int32_t index = ShortRangePedIcon(world, CVec3(30.0f, 0.0f, 0.0f), &blip);
    // Zoom 0 is the control: the icon at 30 units, well inside the range of 100, is drawn. With
    // zoom 20 the same icon at the same place is not.
    for (const int32_t zoom : {0, 20}) {
        CScriptEngine::radarZoom = static_cast<uint8_t>(zoom);
        testkit::Im2DRecording calls;
        CRadarMap::DrawEntityBlip(index, true, 255, -1.0f);
        CScreenSprite::FlushQuads();
        EXPECT_EQ(Rects(calls).size(), zoom == 0 ? 1u : 0u) << "zoom " << zoom;
    }
    CRadarMap::RemoveBlip(blip);
}

} // namespace
