#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Code/hud/ScreenSprite.h"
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
#include "testkit/SceneEngine.h"
#include "tests/Code/hud/Screen2DGLFixture.h"

namespace {

// The GL device on a 32 x 32 screen, as a frame's 2D pass has it, with script sprite 5 holding a 2 x 2 texture:
// red, green on the first row, blue, white on the second.
class ScriptDrawItemsGLTest : public Screen2DGLFixture {
protected:
    void SetUp() override
    {
        Screen2DGLFixture::SetUp();
        if (HasFatalFailure())
            return;
        SgRaster* raster = SgRasterCreate(2, 2, 32, SG_RASTER_TYPE_TEXTURE | 0x500);
        ASSERT_NE(raster, nullptr);
        uint8_t* texels = SgRasterLock(raster, 0, SG_RASTER_LOCK_WRITE);
        ASSERT_NE(texels, nullptr);
        const uint8_t rgba[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
        std::memcpy(texels, rgba, sizeof(rgba));
        SgRasterUnlock(raster);
        CScriptEngine::scriptSprites[5].texture = SgTextureCreate(raster);
        for (CScriptDrawItem& item : CScriptEngine::drawItems)
            item = CScriptDrawItem{};
    }
    void TearDown() override
    {
        for (CScriptDrawItem& item : CScriptEngine::drawItems)
            item = CScriptDrawItem{};
        SgRenderStateSet(RS_TEXTURE_RASTER, 0);
        CScriptEngine::scriptSprites[5].Release();
        Screen2DGLFixture::TearDown();
    }
    static void Item(int32_t index, int32_t kind, float x, float y, float angle, CColourRgba colour)
    {
        CScriptDrawItem& item = CScriptEngine::drawItems[index];
        item.kind = kind;
        item.layer = 0;
        item.sprite = 5;
        item.x1 = x;
        item.y1 = y;
        item.x2 = x + 16.0f;
        item.y2 = y + 16.0f;
        item.angle = angle;
        item.colour = colour;
    }
    static bool Near(const std::array<int, 3>& a, const std::array<int, 3>& b)
    {
        for (int i = 0; i < 3; ++i)
            if (std::abs(a[i] - b[i]) > 40)
                return false;
        return true;
    }
};

// A sprite, the same sprite turned by 0 and by a quarter, and a filled rectangle, each in a quarter of the screen:
// the turned sprite shows each texel a quarter turn on from where the plain one shows it.
TEST_F(ScriptDrawItemsGLTest, RectangleSpriteAndTurnedSpriteLandAsDrawn)
{
    const CColourRgba white{255, 255, 255, 255};
    Item(0, 4, 0.0f, 0.0f, 0.0f, white);
    Item(1, 5, 16.0f, 0.0f, 0.0f, white);
    Item(2, 5, 0.0f, 16.0f, 3.1415927f / 2.0f, white);
    Item(3, 3, 16.0f, 16.0f, 0.0f, CColourRgba(255, 0, 255, 255));
    CScriptEngine::DrawScriptItems(0);

    std::vector<std::array<int, 3>> seen;
    for (int dy : {-4, 4}) {
        for (int dx : {-4, 4}) {
            SCOPED_TRACE(testing::Message() << dx << "," << dy);
            const std::array<int, 3> plain = Pixel(8 + dx, 8 + dy);
            seen.push_back(plain);
            EXPECT_TRUE(Near(Pixel(24 + dx, 8 + dy), plain)) << "a turn of 0 draws the sprite as it is";
            EXPECT_TRUE(Near(Pixel(8 - dy, 24 + dx), plain)) << "a quarter turn";
            EXPECT_TRUE(Near(Pixel(24 + dx, 24 + dy), {255, 0, 255}));
        }
    }
    // The four texels, each once.
    int red = 0, green = 0, blue = 0, whites = 0;
    for (const auto& c : seen) {
        red += Near(c, {255, 0, 0});
        green += Near(c, {0, 255, 0});
        blue += Near(c, {0, 0, 255});
        whites += Near(c, {255, 255, 255});
    }
    EXPECT_EQ(red + green + blue + whites, 4);
    EXPECT_TRUE(red == 1 && green == 1 && blue == 1 && whites == 1);
}

} // namespace
