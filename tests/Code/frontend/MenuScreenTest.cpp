/*
 * Draws the menu's building blocks (canvas mapping, sprites, text, slider, bottom bar) on a bare
 * screen and checks what reaches the 2D layer. Draw calls and render states land in a recording.
 * Text goes first into the glyph queue, then into a batch of quads, and is recorded once that
 * batch is flushed, so the tests look at whichever stage they need. The render size, the text
 * queue, the quad batch and the menu flags are globals: the fixture sets most of them up for each
 * test, and a test that draws repeatedly clears the recording, queue and batch between draws.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "Code/frontend/MenuManager.h"
#include "Code/frontend/MenuScreen.h"
#include "Code/hud/ScreenSprite.h"
#include "Code/hud/TextRenderer.h"
#include "Code/input/InputDevice.h"
#include "Code/input/InputDevices.h"
#include "Code/render/SceneUtils.h"
#include "Code/scene/SgRenderState.h"
#include "Code/scene/SgTexture.h"
#include "Code/script/ScriptEngine.h"
#include "testkit/Im2DRecording.h"
#include "testkit/InputFakes.h"
#include "tests/Code/hud/FixedTextScreen.h"
#include "tests/Code/hud/KeyedTexts.h"

namespace {

class KitScreen : public MenuScreen {
public:
    // Draw does nothing, so each recorded call comes from the kit method a test calls itself.
    KitScreen() : MenuScreen(true) {}
    void Draw(int32_t) override {}
};

// A queued text line of the glyph queue: its text and head.
struct QueuedText {
    std::u16string text;
    CQueuedLine head;
};

// Walks the queue's packed records without consuming them: a CQueuedLine head, the UTF-16 text
// with its terminator, then padding to a multiple of 4. Entries come back as copies, so they
// outlive a reset of queueWrite.
std::vector<QueuedText> QueuedTexts()
{
    std::vector<QueuedText> out;
    int32_t pos = 0;
    // An empty queue, or a rest too short for a head, ends the walk.
    while (pos + static_cast<int32_t>(sizeof(CQueuedLine)) <= CTextRenderer::queueWrite) {
        QueuedText q;
        // The queue is addressed in bytes, so the head is copied out rather than read in place.
        std::memcpy(&q.head, CTextRenderer::glyphQueue + pos, sizeof q.head);
        const auto* t = reinterpret_cast<const char16_t*>(CTextRenderer::glyphQueue + pos + sizeof q.head);
        q.text = t;
        // Two bytes per character, terminator included: ten letters take (10 + 1) x 2 = 22 bytes
        // after the head.
        pos += static_cast<int32_t>(sizeof q.head) + static_cast<int32_t>((q.text.size() + 1) * 2);
        // Rounds up to the next multiple of 4, for example 22 to 24; without it the next head
        // would be read from the wrong offset.
        pos = (pos + 3) & ~3;
        // Lines with a nonzero copy field are left out, so one printed text counts once; pos has
        // already moved past them.
        if (q.head.copy == 0)
            out.push_back(q);
    }
    return out;
}

// A screen of the given size with glyphs 10 units wide, the 2D calls recorded and a fake device in slot 0.
class MenuKitTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        screen.Set();
        // Follows screen.Set(), so 1024 x 768 holds whatever size Set leaves. One menu unit is
        // then 768 / 480 = 1.6 pixels.
        Size(1024, 768);
        CTextRenderer::queueWrite = 0;
        CTextRenderer::queueSlot = -1;
        savedHandler = CInputDevices::handler[0];
        CInputDevices::handler[0] = &device;
        CInputDevices::currentSlot = 0;
        // The addresses of three ints stand in for rasters. They only need to differ, so that
        // DrawsWith can tell the textures apart.
        full.raster = reinterpret_cast<SgRaster*>(&rasters[0]);
        empty.raster = reinterpret_cast<SgRaster*>(&rasters[1]);
        nub.raster = reinterpret_cast<SgRaster*>(&rasters[2]);
        MenuManager::sliderFullTexture = &full;
        MenuManager::sliderEmptyTexture = &empty;
        MenuManager::sliderNubTexture = &nub;
        MenuManager::mapVisible = 0;
        MenuManager::mapFade = 0.0f;
        MenuManager::touchActive = 0;
        kit.alpha = 1.0f;
    }
    void TearDown() override
    {
        // These pointers and the input handler refer to members of the fixture, so they must be
        // let go before it is destroyed.
        MenuManager::sliderFullTexture = MenuManager::sliderEmptyTexture = MenuManager::sliderNubTexture = nullptr;
        MenuManager::mapVisible = 0;
        MenuManager::mapFade = 0.0f;
        MenuManager::touchActive = 1;
        CInputDevices::handler[0] = savedHandler;
        CTextRenderer::queueWrite = 0;
        CTextRenderer::queueSlot = -1;
        CTextRenderer::SetOutlineSize(0);
        CTextRenderer::SetWrapLimit(640.0f);
        screen.Restore();
    }
    static void Size(int32_t w, int32_t h)
    {
        renderWidth = w;
        renderHeight = h;
    }
    // The draws made with the texture, in order.
    std::vector<const testkit::Im2DCall*> DrawsWith(const SgTexture* texture) const
    {
        // Replays the recording: a primitive belongs to the last raster set before it, and to none
        // (0) if there was no such state. Indexed calls, which carry the batched glyphs, are not
        // matched. The pointers lead into rec.calls, so use them before rec is cleared or records
        // more.
        std::vector<const testkit::Im2DCall*> out;
        intptr_t raster = 0;
        for (const testkit::Im2DCall& c : rec.calls) {
            if (c.kind == testkit::Im2DCall::State && c.state == RS_TEXTURE_RASTER)
                raster = c.value;
            else if (c.kind == testkit::Im2DCall::Primitive &&
                     raster == (texture ? reinterpret_cast<intptr_t>(texture->raster) : 0))
                out.push_back(&c);
        }
        return out;
    }

    FixedTextScreen screen;
    testkit::Im2DRecording rec;
    testkit::FakeInputDevice device{1};
    CInputDevice* savedHandler = nullptr;
    int rasters[3] = {};
    SgTexture full{}, empty{}, nub{};
    KitScreen kit;
};

TEST_F(MenuKitTest, CanvasMapsByHeightAndCentresAcross)
{
    // The scale is h / 480 on both axes, and x is measured from the middle of the screen. At 2436
    // x 1125 it is 2.34375, so x 0 lands at 1218 - 320 x 2.34375 = 468.
    struct Case {
        int32_t w, h;
        float x, y, px, py;
    } cases[] = {
        {1024, 768, 0.0f, 0.0f, 0.0f, 0.0f},
        {1024, 768, 640.0f, 480.0f, 1024.0f, 768.0f},
        {1024, 768, 100.0f, 50.0f, 160.0f, 80.0f},
        {2436, 1125, 320.0f, 240.0f, 1218.0f, 562.5f},
        {2436, 1125, 0.0f, 480.0f, 468.0f, 1125.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h) + " at " + std::to_string(c.x));
        Size(c.w, c.h);
        EXPECT_FLOAT_EQ(MenuCanvas::PixelX(c.x), c.px);
        EXPECT_FLOAT_EQ(MenuCanvas::PixelY(c.y), c.py);
        EXPECT_NEAR(MenuCanvas::FromPixelX(c.px), c.x, 1e-3f);
        EXPECT_NEAR(MenuCanvas::FromPixelY(c.py), c.y, 1e-3f);
    }
}

// The menu's 2D set-up ends with its own render states, in this order.
TEST_F(MenuKitTest, SetupRenderStateEndsWithTheMenuStates)
{
    MenuManager::SetupRenderState();
    std::vector<std::pair<int32_t, intptr_t>> states;
    for (const testkit::Im2DCall& c : rec.calls)
        if (c.kind == testkit::Im2DCall::State)
            states.emplace_back(c.state, c.value);
    const std::vector<std::pair<int32_t, intptr_t>> last = {{6, 0}, {8, 0}, {14, 0}, {10, 5},
                                                            {11, 6}, {12, 1}, {9, 2},  {2, 3}};
    // Stops the test before end() - 8 could reach in front of the first element. States set
    // earlier than the last eight are not checked.
    ASSERT_GE(states.size(), last.size());
    const std::vector<std::pair<int32_t, intptr_t>> tail(states.end() - 8, states.end());
    EXPECT_EQ(tail, last);
    EXPECT_EQ(CTextRenderer::wrapLimit, 1024.0f);
    EXPECT_EQ(CTextRenderer::centreWidth, 1024.0f);
    EXPECT_EQ(CTextRenderer::fadeAlpha, 255);
}

// Single-colour and four-colour primitives scale their alphas by the screen's; the no-fade flag keeps them.
TEST_F(MenuKitTest, PrimitivesFadeWithTheScreen)
{
    kit.alpha = 0.5f;
    kit.DrawSprite(&full, CColourRgba(10, 20, 30, 201), 0.0f, 0.0f, 640.0f, 480.0f, 0.1f, 0.2f, 0.3f, 0.4f);
    const CColourRgba four[4] = {{0, 0, 0, 255}, {0, 0, 0, 100}, {0, 0, 0, 3}, {0, 0, 0, 0}};
    kit.DrawGradientRect(four, 0.0f, 0.0f, 10.0f, 10.0f);
    const MenuPoint corners[4] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    const float uv[8] = {};
    // The final true is the no-fade flag, so the alphas should come through unchanged although the
    // screen is at 0.5.
    kit.DrawSpriteQuad(&full, corners, uv, four, true);
    kit.DrawTexturedRect(&full, CColourRgba(1, 2, 3, 255), true, 0.0f, 0.0f, 1.0f, 1.0f);
    const auto draws = rec.Draws();
    ASSERT_EQ(draws.size(), 4u);
    const auto& sprite = draws[0]->vertices;
    ASSERT_EQ(sprite.size(), 4u);
    // 201 x 0.5 = 100.5, cut down to 100 rather than rounded.
    EXPECT_EQ(sprite[0].a, 100);
    EXPECT_EQ(sprite[0].r, 10);
    // Corners x0 y0, x1 y0, x0 y1, x1 y1 with their texture coordinates.
    EXPECT_FLOAT_EQ(sprite[1].x, 1024.0f);
    EXPECT_FLOAT_EQ(sprite[2].y, 768.0f);
    EXPECT_FLOAT_EQ(sprite[1].u, 0.3f);
    EXPECT_FLOAT_EQ(sprite[2].v, 0.4f);
    EXPECT_FLOAT_EQ(sprite[0].z, 1.0f);
    EXPECT_FLOAT_EQ(sprite[0].recipW, 1.0f);
    // Half of 255, 100, 3 and 0, each with its fraction dropped: 127.5 becomes 127 and 1.5 becomes
    // 1.
    const uint8_t gradient[4] = {127, 50, 1, 0};
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(draws[1]->vertices[i].a, gradient[i]);
        EXPECT_EQ(draws[2]->vertices[i].a, four[i].a) << "no fade";
    }
    EXPECT_EQ(draws[3]->vertices[3].a, 255);
    EXPECT_EQ(DrawsWith(nullptr).size(), 1u) << "the gradient is untextured";
}

// A text wider than its box shrinks to the box and stays centred on its unshrunk line; centring ignores x.
TEST_F(MenuKitTest, PrintTextShrinksAndCentresOnTheScreen)
{
    const std::u16string text = u"ABCDEFGHIJ";
    const auto* t = reinterpret_cast<const uint16_t*>(text.c_str());
    // Box height 20 gives scale 1.6 at 768 high.
    CTextRenderer::SetTextScale(1.6f);
    // Measured at the scale PrintText should pick for this box height, so natural and lineHeight
    // are the unshrunk reference for the checks below.
    const float natural = CTextRenderer::MeasureWidth(t, 1, 0);
    const float lineHeight = CTextRenderer::GetLineHeight();
    ASSERT_GT(natural, 0.0f);

    // A box of half the natural width forces a shrink of exactly 0.5, so the queued scale should
    // be 1.6 x 0.5 = 0.8. Dividing by 1.6 turns pixels into menu units.
    const float boxPixels = natural / 2.0f;
    const float box = boxPixels / 1.6f;
    int32_t lines = 0;
    const auto shrunk = kit.PrintText(t, 0, 0, CColourRgba(255, 255, 255, 255), false, false, &lines, 100.0f, 200.0f,
                                      box, 20.0f);
    EXPECT_EQ(lines, 1);
    EXPECT_FLOAT_EQ(shrunk.left, 100.0f);
    EXPECT_NEAR(shrunk.right - shrunk.left, box, 1e-3f);
    auto queued = QueuedTexts();
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].text, text);
    EXPECT_NEAR(queued[0].head.scaleY, 0.8f, 1e-4f);
    // y 200 is pixel 320. The shrunk line is half as high, and half of the height it gave up, a
    // quarter of lineHeight, goes above it.
    EXPECT_NEAR(queued[0].head.y, 320.0f + (lineHeight - lineHeight / 2.0f) / 2.0f, 1e-3f);

    CTextRenderer::queueWrite = 0;
    const auto centred = kit.PrintText(t, 1, 0, CColourRgba(255, 255, 255, 255), false, false, nullptr, 0.0f, 0.0f,
                                       600.0f, 20.0f);
    // The box runs from 0 to 600 with its middle at 300, yet the text is centred on 320, the
    // middle of the canvas.
    EXPECT_NEAR((centred.left + centred.right) / 2.0f, 320.0f, 1e-3f);
    queued = QueuedTexts();
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_NEAR(queued[0].head.x, (1024.0f - natural) / 2.0f, 1e-3f);

    // Right alignment ends half a pixel inside the box; a colour of alpha 0 only measures.
    CTextRenderer::queueWrite = 0;
    const auto right = kit.PrintText(t, 2, 0, CColourRgba(255, 255, 255, 0), false, false, nullptr, 0.0f, 0.0f,
                                     600.0f, 20.0f);
    // 600 maps to pixel 960, so the text ends at 959.5. The bounds are returned even though
    // nothing is queued.
    EXPECT_NEAR(MenuCanvas::PixelX(right.right), MenuCanvas::PixelX(600.0f) - 0.5f, 1e-3f);
    EXPECT_TRUE(QueuedTexts().empty());
}

// Full pieces up to the value, empty ones after it; the percent label turns dark as the middle passes 0.8.
TEST_F(MenuKitTest, SliderPiecesAndLabel)
{
    // A value inside the middle splits it into a full and an empty part, which gives four pieces
    // with the two caps; at 0 and 1 it stays whole, which gives three.
    struct Case {
        float value;
        size_t fullPieces, emptyPieces;
        bool light, dark;
    } cases[] = {
        {0.0f, 0, 3, true, false},
        {0.5f, 2, 2, true, false},
        {0.85f, 2, 2, true, true},
        {1.0f, 3, 0, false, true},
    };
    // 200 x 20: caps 20 wide, c = 0.1.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // Glyphs left in the batch or the recording by the previous value would otherwise be
        // counted for this one.
        rec.Clear();
        CScreenSprite::quadVertexCount = CScreenSprite::quadIndexCount = 0;
        CTextRenderer::queueWrite = 0;
        kit.DrawSlider(true, 200, true, 100.0f, 100.0f, 300.0f, 120.0f, c.value);
        EXPECT_EQ(DrawsWith(&full).size(), c.fullPieces);
        EXPECT_EQ(DrawsWith(&empty).size(), c.emptyPieces);
        const auto nubs = DrawsWith(&nub);
        ASSERT_EQ(nubs.size(), 1u);
        // The nub travels the length less the height, 200 - 20 = 180: its left edge is at 190 for
        // 0.5 and at 280 for 1.
        EXPECT_FLOAT_EQ(nubs[0]->vertices[0].x, MenuCanvas::PixelX(100.0f + 180.0f * c.value));
        EXPECT_EQ(nubs[0]->vertices[0].a, 200);
        for (const auto* d : DrawsWith(&full))
            EXPECT_EQ(d->vertices[0].a, 200);
        // The label's glyphs: light (240) and dark (0) colours.
        bool light = false, dark = false;
        // Label glyphs may still wait in the batch or may already have been flushed as indexed
        // calls, so both places are gathered.
        std::vector<CScreenVertex> glyphs(CScreenSprite::batchVertices,
                                          CScreenSprite::batchVertices + CScreenSprite::quadVertexCount);
        for (const testkit::Im2DCall& call : rec.calls)
            if (call.kind == testkit::Im2DCall::Indexed)
                for (const testkit::Im2DVertex& v : call.vertices)
                    glyphs.push_back(CScreenVertex{v.x, v.y, v.z, v.recipW, CColourRgba(v.r, v.g, v.b, v.a), v.u, v.v});
        for (const CScreenVertex& v : glyphs) {
            // Fully transparent vertices do not count as a shown colour. At 0.85 both colours must
            // appear in the one label.
            light = light || (v.colour.r == 240 && v.colour.a > 0);
            dark = dark || (v.colour.r == 0 && v.colour.a > 0);
        }
        EXPECT_EQ(light, c.light);
        EXPECT_EQ(dark, c.dark);
    }
    // At 0.5 the middle is filled to its half: its full piece ends at x0 + h + (L - 2h) x 0.5.
    rec.Clear();
    kit.DrawSlider(false, 255, false, 100.0f, 100.0f, 300.0f, 120.0f, 0.5f);
    const auto fullDraws = DrawsWith(&full);
    ASSERT_EQ(fullDraws.size(), 2u);
    // Piece 0 is the left cap, piece 1 the filled middle, whose right edge is at 120 + 80 = 200.
    // Its u goes from 0.2 towards 0.8 and reaches 0.5 here.
    EXPECT_FLOAT_EQ(fullDraws[1]->vertices[1].x, MenuCanvas::PixelX(120.0f + 160.0f * 0.5f));
    EXPECT_NEAR(fullDraws[1]->vertices[1].u, 0.2f + 0.6f * 0.5f, 1e-6f);
}

// The bottom bar by device kind: a keyboard shows the selector arrow and never the select hint; a gamepad shows the
// select hint, or the waypoint and zoom hints while the map shows. Each label's text has its own length (1, 2, 4,
// ... characters), so the count of white glyphs drawn names the labels shown.
TEST_F(MenuKitTest, BottomBarByDeviceAndMap)
{
    KeyedTexts texts({{"FEDS_TB", "B"}, {"FEH_SEL", "SS"}, {"FEH_WAY", "WWWW"}, {"FEH_REM", "RRRRRRRR"},
                      {"FEI_ZOO", "ZZZZZZZZZZZZZZZZ"}, {"EXIT", "EEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEE"}});
    // Each value is both a bit and the length of that label's text, so a glyph count reads as a
    // set: 21 can only be Back, Way and Zoom (1 + 4 + 16).
    enum : int32_t { Back = 1, Select = 2, Way = 4, Remove = 8, Zoom = 16, Exit = 32 };
    device.bound = {MAPPING_MENU_BACK, MAPPING_MENU_ACCEPT, MAPPING_MAP_ZOOM_IN, MAPPING_MAP_ZOOM_OUT};
    const auto drawBar = [&](bool hint) {
        rec.Clear();
        CTextRenderer::queueWrite = 0;
        CScreenSprite::quadVertexCount = CScreenSprite::quadIndexCount = 0;
        kit.DrawBottomBar(hint);
        // Queued text has to become quads before FlushQuads can send them to the recording; in the
        // other order the labels would be missing from the count.
        CTextRenderer::DrawQueuedText();
        CScreenSprite::FlushQuads();
        int32_t white = 0;
        for (const testkit::Im2DCall& call : rec.calls)
            if (call.kind == testkit::Im2DCall::Indexed)
                for (const testkit::Im2DVertex& v : call.vertices)
                    white += v.r == 255 && v.g == 255 && v.b == 255 && v.a == 255 ? 1 : 0;
        // Four vertices make one glyph. Only opaque pure white counts, so glyphs in another colour
        // do not disturb the sum.
        return white / 4;
    };
    // The selector arrow: a quad 28 units wide, the icons are 20.
    const auto arrowDrawn = [&] {
        // Reads the recording of the latest drawBar call, so it must run after it. The difference
        // is signed: corner 0 lies 44.8 pixels to the right of corner 2.
        for (const auto* d : rec.Draws())
            if (d->kind == testkit::Im2DCall::Primitive &&
                std::abs(d->vertices[0].x - d->vertices[2].x - 28.0f * 1.6f) < 1e-3f)
                return true;
        return false;
    };
    struct Case {
        const char* what;
        int32_t kind;
        bool map, exit, hint;
        // blocked packs two switches: bit 0 goes to mapPlayerHidden and bit 1 to interiorRadar, so
        // 2 turns on the radar switch alone. Either one removes the waypoint hints but leaves the
        // zoom hint.
        int32_t blip, blocked;
        int32_t labels;
        bool arrow;
    } cases[] = {
        {"keyboard", 2, false, false, true, 0, 0, Back, true},
        {"gamepad", 1, false, false, true, 0, 0, Back | Select, false},
        {"gamepad, no hint asked", 1, false, false, false, 0, 0, Back, false},
        {"gamepad on the map", 1, true, false, true, 0, 0, Back | Way | Zoom, false},
        {"gamepad on the map with a waypoint", 1, true, false, true, 5, 0, Back | Remove | Zoom, false},
        {"gamepad on the map, map position switch on", 1, true, false, true, 0, 1, Back | Zoom, false},
        {"gamepad on the map, grey radar", 1, true, false, true, 5, 2, Back | Zoom, false},
        {"keyboard on the map, exit label", 2, true, true, true, 0, 0, Exit, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        device.kind = c.kind;
        MenuManager::mapVisible = c.map ? 1 : 0;
        MenuManager::mapFade = c.map ? 1.0f : 0.0f;
        MenuManager::showExit = c.exit ? 1 : 0;
        MenuManager::waypointBlip = c.blip;
        CScriptEngine::mapPlayerHidden = static_cast<uint8_t>(c.blocked & 1);
        CScriptEngine::interiorRadar = static_cast<uint8_t>(c.blocked >> 1);
        EXPECT_EQ(drawBar(c.hint), c.labels);
        EXPECT_EQ(arrowDrawn(), c.arrow);
    }
    // The zoom hint waits for the map's full fade.
    device.kind = 1;
    MenuManager::mapVisible = 1;
    // Just short of 1, the fade holds back the zoom hint alone; the waypoint hint already shows,
    // which makes 1 + 4 = 5.
    MenuManager::mapFade = 0.99f;
    // The last table case leaves showExit on, which would replace the back label. TearDown does
    // not reset this flag, the blip or the two script switches, so these zeros also serve the
    // tests that follow.
    MenuManager::waypointBlip = 0;
    MenuManager::showExit = 0;
    CScriptEngine::mapPlayerHidden = 0;
    CScriptEngine::interiorRadar = 0;
    EXPECT_EQ(drawBar(true), Back | Way);
    MenuManager::mapVisible = 0;
}

} // namespace
