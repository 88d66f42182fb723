/*
 * Draws rectangles, a glyph, queued text and the radar through a GL target and checks the pixels
 * that come out. The tests set up static drawing state, draw, then read one colour channel back
 * with Channel(): a bright value must appear where the shape lies and a value under 50 where
 * nothing may show. Glyph tests build a font texture with a single opaque cell, so any lit pixel
 * can be traced to one quad. Because fonts, widgets and text state are static, a test puts back
 * what it changed before it ends.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "Code/Core/SineTable.h"
#include "Code/hud/RadarMap.h"
#include "Code/hud/ScreenSprite.h"
#include "Code/hud/TouchControls.h"
#include "Code/hud/TextRenderer.h"
#include "Code/render/EmuDraw.h"
#include "Code/render/RenderQueue.h"
#include "Code/render/RqCaps.h"
#include "Code/render/RqTarget.h"
#include "Code/render/SceneUtils.h"
#include "Code/render/SgDeviceInternal.h"
#include "Code/scene/SgCamera.h"
#include "Code/scene/SgEngine.h"
#include "Code/scene/SgRaster.h"
#include "Code/scene/SgRenderState.h"
#include "Code/scene/SgTexture.h"
#include "Code/script/ScriptEngine.h"
#include "testkit/FontWriter.h"
#include "testkit/SceneEngine.h"
#include "testkit/TouchFakes.h"
#include "tests/Code/hud/Screen2DGLFixture.h"

namespace {

class ScreenSpriteGLTest : public Screen2DGLFixture {};

TEST_F(ScreenSpriteGLTest, AFilledRectangleLandsOnItsPixelsOnly)
{
    // Pixels are sampled at their centres, so the edges 8 and 24 light columns 8 to 23 and the
    // edges 4 and 20 light rows 4 to 19. The check below is exact on both sides, with no tolerance
    // at the border.
    CScreenSprite::DrawRect(8, 4, 24, 20, CColourRgba(0, 255, 0, 255));
    const std::vector<uint8_t> green = Channel(1);
    for (uint32_t y = 0; y < kSize; ++y) {
        for (uint32_t x = 0; x < kSize; ++x) {
            const bool inside = x >= 8 && x < 24 && y >= 4 && y < 20;
            if (inside) {
                EXPECT_GT(green[y * kSize + x], 200) << x << "," << y;
            } else {
                EXPECT_LT(green[y * kSize + x], 50) << x << "," << y;
            }
        }
    }
}

TEST_F(ScreenSpriteGLTest, OneGlyphOfAGridFontLandsOnItsQuadOnly)
{
    // A 128 x 128 grid font whose only opaque cell is glyph 33; every other cell is transparent black.
    const std::vector<uint8_t> font = testkit::LatinFontPixels(
        128, 128, false, [](int32_t glyph) { return glyph == 33 ? 0xFFFFFFFFu : 0x00000000u; });
    SgRaster* raster = SgRasterCreate(128, 128, 32, SG_RASTER_TYPE_TEXTURE | 0x500);
    ASSERT_NE(raster, nullptr);
    uint8_t* texels = SgRasterLock(raster, 0, SG_RASTER_LOCK_WRITE);
    ASSERT_NE(texels, nullptr);
    // The image is copied as one block, so the raster's rows must have the same size and order as
    // the font's pixels.
    std::memcpy(texels, font.data(), font.size());
    SgRasterUnlock(raster);
    CScreenSprite& sprite = CTextRenderer::fontSprites[0];
    sprite.texture = SgTextureCreate(raster);

    // Scale 0.5: the quad is 32 x 0.27 = 8.64 wide and 10 high, at (5, 6).
    CTextState state;
    state.scaleX = 0.27f;
    state.scaleY = 0.5f;
    state.colour = CColourRgba(255, 255, 255, 255);
    // DrawGlyph is called directly here, without the string queue, so the test fills the drawing
    // state and binds the font texture itself. The quad then waits in the batch until FlushQuads.
    CTextRenderer::drawing = state;
    sprite.SetRenderTexture();
    CTextRenderer::DrawGlyph(33, 5.0f, 6.0f);
    CScreenSprite::FlushQuads();
    const std::vector<uint8_t> red = Channel(0);
    for (uint32_t y = 0; y < kSize; ++y) {
        for (uint32_t x = 0; x < kSize; ++x) {
            // The quad covers x 5 to 13.64 and y 6 to 16. Pixels near its border, such as column
            // 13 that the right edge cuts through, are left unchecked because filtering and
            // partial coverage decide their value.
            const bool inside = x >= 6 && x <= 12 && y >= 7 && y <= 14;
            const bool outside = x < 4 || x > 14 || y < 5 || y > 17;
            if (inside) {
                EXPECT_GT(red[y * kSize + x], 200) << x << "," << y;
            } else if (outside) {
                EXPECT_LT(red[y * kSize + x], 50) << x << "," << y;
            }
        }
    }
    // The raster is unbound before the sprite releases its texture, so the render state does not
    // go on naming a released raster.
    SgRenderStateSet(RS_TEXTURE_RASTER, 0);
    sprite.Release();
    CTextRenderer::drawing = CTextState{};
}

TEST_F(ScreenSpriteGLTest, AQueuedStringLandsOnItsGlyphsOnly)
{
    // Only glyph 33 ('A') is opaque; 'A' advances by 32 units.
    const std::vector<uint8_t> font = testkit::LatinFontPixels(
        128, 128, false, [](int32_t glyph) { return glyph == 33 ? 0xFFFFFFFFu : 0x00000000u; });
    SgRaster* raster = SgRasterCreate(128, 128, 32, SG_RASTER_TYPE_TEXTURE | 0x500);
    ASSERT_NE(raster, nullptr);
    uint8_t* texels = SgRasterLock(raster, 0, SG_RASTER_LOCK_WRITE);
    ASSERT_NE(texels, nullptr);
    std::memcpy(texels, font.data(), font.size());
    SgRasterUnlock(raster);
    CScreenSprite& sprite = CTextRenderer::fontSprites[0];
    sprite.texture = SgTextureCreate(raster);
    const CFontWidths savedWidths = CTextRenderer::fontWidths[0];
    // The width table is indexed by character code minus 32: 'A' is 65 - 32 = 33 and the space is
    // 0. The space needs a width too, since it moves the second 'A' along.
    CTextRenderer::fontWidths[0].proportional[33] = 32;
    CTextRenderer::fontWidths[0].proportional[0] = 32;

    // "A A" in white at scale 0.5, left-aligned at (5, 6): two 8.64 x 10 glyphs 17.28 apart, the space empty.
    CTextRenderer::InitFrame();
    CTextRenderer::current = CTextState{};
    CTextRenderer::SetTextScale(0.5f);
    CTextRenderer::SetTypeface(0);
    CTextRenderer::SetProportionalSpacing(1);
    CTextRenderer::SetAlignment(1);
    CTextRenderer::SetWrapLimit(static_cast<float>(kSize));
    CTextRenderer::SetTextColour(CColourRgba(255, 255, 255, 255));
    const uint16_t text[] = {'A', ' ', 'A', 0};
    // DrawString queues the text with the current style; its pixels can be read back only after
    // DrawQueuedText.
    CTextRenderer::DrawString(text, 5.0f, 6.0f);
    CTextRenderer::DrawQueuedText();
    const std::vector<uint8_t> red = Channel(0);
    for (uint32_t y = 0; y < kSize; ++y) {
        for (uint32_t x = 0; x < kSize; ++x) {
            const bool rows = y >= 7 && y <= 14;
            // The second 'A' starts at 5 + 17.28 = 22.28 and ends at 30.92, hence columns 24 to
            // 29. Columns 15 to 20 belong to the space and must stay dark.
            const bool inside = rows && ((x >= 6 && x <= 12) || (x >= 24 && x <= 29));
            const bool outside = y < 5 || y > 17 || x < 4 || (x > 14 && x < 21);
            if (inside) {
                EXPECT_GT(red[y * kSize + x], 200) << x << "," << y;
            } else if (outside) {
                EXPECT_LT(red[y * kSize + x], 50) << x << "," << y;
            }
        }
    }
    SgRenderStateSet(RS_TEXTURE_RASTER, 0);
    sprite.Release();
    CTextRenderer::fontWidths[0] = savedWidths;
    CTextRenderer::current = CTextState{};
    CTextRenderer::drawing = CTextState{};
}

// The radar's disc mask, then the four flat interior tiles around the centre drawn as the map draws them: the map
// shows inside the inscribed circle and the corners of the radar square stay as they were.
TEST_F(ScreenSpriteGLTest, TheRadarMaskLetsTheMapThroughOnlyInsideTheCircle)
{
    InitSineTable();
    auto* radar = new testkit::FakeTouchWidget;
    // The square runs from 2 to 30 on both axes, so the inscribed circle has its centre at (16,
    // 16) and a radius of 14.
    radar->screenRect = CWidgetRect{2.0f, 30.0f, 30.0f, 2.0f};
    radar->colour.a = 255;
    CTouchControls::widgets[CRadarMap::kRadarWidget] = radar;
    CRadarMap::radarCentre = CVec2(0.0f, 0.0f);
    CRadarMap::radarRange = 100.0f;
    CRadarMap::radarSin = 0.0f;
    CRadarMap::radarCos = 1.0f;
    CScriptEngine::interiorRadar = 1;

    CRadarMap::DrawMask();
    // The mask has to be drawn first, since the tiles are tested against the depth it leaves.
    // Depth writes are off so that one tile cannot change the mask for the next.
    SgRenderStateSet(RS_DEPTH_TEST, 1);
    SgRenderStateSet(RS_DEPTH_WRITE, 0);
    for (int32_t row = 5; row <= 6; ++row)
        for (int32_t column = 5; column <= 6; ++column)
            CRadarMap::DrawTile(column, row, 255);
    SgRenderStateSet(RS_DEPTH_TEST, 0);
    SgRenderStateSet(RS_DEPTH_WRITE, 1);

    const std::vector<uint8_t> red = Channel(0);
    for (const auto& [x, y] : {std::pair{16u, 16u}, {8u, 16u}, {24u, 16u}, {16u, 8u}, {16u, 24u}})
        EXPECT_GT(red[y * kSize + x], 150) << x << "," << y;
    // These points lie in the square but about 17.7 from its centre, beyond the radius of 14.
    for (const auto& [x, y] : {std::pair{3u, 3u}, {28u, 3u}, {3u, 28u}, {28u, 28u}})
        EXPECT_LT(red[y * kSize + x], 50) << x << "," << y;

    CScriptEngine::interiorRadar = 0;
    CRadarMap::radarRange = CRadarMap::kStartRange;
    CTouchControls::DeleteWidget(CRadarMap::kRadarWidget);
}

} // namespace
