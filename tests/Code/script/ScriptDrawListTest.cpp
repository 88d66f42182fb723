#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "Code/render/SceneUtils.h"
#include "tests/Code/script/ScriptFixture.h"
#include "testkit/Im2DRecording.h"

namespace {

// The engine on an 800 x 600 render surface.
class ScriptDrawListTest : public scripttest::ScriptFixture {
protected:
    void SetUp() override
    {
        ScriptFixture::SetUp();
        savedWidth = renderWidth;
        savedHeight = renderHeight;
        renderWidth = 800;
        renderHeight = 600;
        Load(Script(testkit::ScriptCode().Wait(0)));
    }
    void TearDown() override
    {
        CScriptEngine::drawListClear = 0;
        CScriptEngine::InitTextLinesAndDrawItems();
        renderWidth = savedWidth;
        renderHeight = savedHeight;
        ScriptFixture::TearDown();
    }
    // Three queued lines and two queued items, the last of each with content.
    static void Queue()
    {
        CScriptEngine::textLineCount = 3;
        std::memcpy(CScriptEngine::textLines[2].textKey, "KEY", 3);
        CScriptEngine::textLines[2].wrapX = 50.0f;
        CScriptEngine::textLines[2].centreWidth = 300.0f;
        CScriptEngine::drawItemCount = 2;
        CScriptDrawItem& item = CScriptEngine::drawItems[1];
        item.kind = 3;
        item.layer = 1;
        item.sprite = 7;
    }
    int32_t savedWidth = 0, savedHeight = 0;
};

TEST_F(ScriptDrawListTest, TheClearByteEmptiesTheQueuesOnceOrEveryFrame)
{
    // Init gives the wrap and centre widths of the screen; a frame's reset gives the design defaults.
    EXPECT_FLOAT_EQ(CScriptEngine::textLines[95].wrapX, 800.0f);
    EXPECT_FLOAT_EQ(CScriptEngine::textLines[95].centreWidth, 800.0f);
    EXPECT_EQ(CScriptEngine::drawItems[0].style2, 3);
    EXPECT_EQ(CScriptEngine::drawItems[0].sprite, -1);

    struct Case {
        uint8_t byte;
        bool emptiedFirst, emptiedSecond;
        uint8_t byteAfter;
    } cases[] = {
        {0, false, false, 0},
        {1, true, false, 0},
        {2, true, true, 2},
        {7, true, true, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.byte));
        CScriptEngine::InitTextLinesAndDrawItems();
        CScriptEngine::drawListClear = c.byte;
        for (bool emptied : {c.emptiedFirst, c.emptiedSecond}) {
            Queue();
            Frame();
            EXPECT_EQ(CScriptEngine::textLineCount, emptied ? 0 : 3);
            EXPECT_EQ(CScriptEngine::drawItemCount, emptied ? 0 : 2);
            EXPECT_EQ(CScriptEngine::textLines[2].textKey[0], emptied ? 0 : 'K');
            EXPECT_FLOAT_EQ(CScriptEngine::textLines[2].wrapX, emptied ? 182.0f : 50.0f);
            EXPECT_FLOAT_EQ(CScriptEngine::textLines[2].centreWidth, emptied ? 640.0f : 300.0f);
            EXPECT_EQ(CScriptEngine::drawItems[1].kind, emptied ? 0 : 3);
            EXPECT_EQ(CScriptEngine::drawItems[1].layer, emptied ? 0 : 1);
            EXPECT_EQ(CScriptEngine::drawItems[1].sprite, 7) << "a reset keeps the item's other fields";
            EXPECT_EQ(CScriptEngine::drawListClear, c.byteAfter);
        }
    }
}

TEST_F(ScriptDrawListTest, TheVirtualScreenMapsOntoACentredFourByThreeRectangle)
{
    struct Case {
        int32_t width, height;
        float in[4];
        float out[4];
    } cases[] = {
        {640, 480, {0, 0, 640, 448}, {0, 0, 640, 480}},
        {1920, 1080, {0, 0, 640, 448}, {240, 0, 1440, 1080}},
        {1920, 1080, {320, 224, 64, 44.8f}, {960, 540, 144, 108}},
        {2340, 1080, {0, 0, 640, 448}, {450, 0, 1440, 1080}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        renderWidth = c.width;
        renderHeight = c.height;
        float x = c.in[0], y = c.in[1], w = c.in[2], h = c.in[3];
        CScriptEngine::TransformRect43On(c.width, c.height, &x, &y, &w, &h);
        EXPECT_NEAR(x, c.out[0], 0.01f);
        EXPECT_NEAR(y, c.out[1], 0.01f);
        EXPECT_NEAR(w, c.out[2], 0.01f);
        EXPECT_NEAR(h, c.out[3], 0.01f);
    }
}

TEST_F(ScriptDrawListTest, ItemsOfThePassAreDrawnByKind)
{
    const CColourRgba colour{10, 20, 30, 40};
    auto item = [&](int32_t index, int32_t kind, uint8_t layer, int16_t sprite, float angle) {
        CScriptDrawItem& d = CScriptEngine::drawItems[index];
        d.kind = kind;
        d.layer = layer;
        d.sprite = sprite;
        d.x1 = 100.0f;
        d.y1 = 50.0f;
        d.x2 = 140.0f;
        d.y2 = 70.0f;
        d.angle = angle;
        d.colour = colour;
    };
    item(0, 3, 1, -1, 0.0f);
    item(5, 4, 1, -1, 0.0f);            // no sprite: skipped
    item(6, 5, 1, 128, 0.0f);           // past the sprites: skipped
    item(9, 5, 1, 2, 3.1415927f / 2);   // a quarter turn
    item(20, 3, 0, -1, 0.0f);           // another pass
    item(127, 4, 1, 3, 0.0f);           // drawn though past the count
    std::memcpy(CScriptEngine::drawItems[30].label1, "TITLE", 5);
    std::memcpy(CScriptEngine::drawItems[30].label2, "BODY", 4);
    CScriptEngine::drawItems[30].kind = 1;
    CScriptEngine::drawItems[30].layer = 1;
    CScriptEngine::drawItems[30].style1 = 2;
    CScriptEngine::drawItems[30].x1 = 5.0f;
    CScriptEngine::drawItems[30].y1 = 6.0f;
    CScriptEngine::drawItems[30].x2 = 70.0f;
    testkit::Im2DRecording recording;
    CScriptEngine::DrawScriptItems(1);
    const auto draws = recording.Draws();
    ASSERT_EQ(draws.size(), 4u);
    for (const testkit::Im2DCall* call : draws) {
        ASSERT_EQ(call->vertices.size(), 4u);
        EXPECT_EQ(call->vertices[0].a, call == draws[2] ? 190 : 40);
    }
    // The rotated sprite: centre (120, 60), half sizes 20 and 10; turned a quarter, its corners swap axes.
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
    for (const testkit::Im2DVertex& v : draws[1]->vertices) {
        minX = std::fmin(minX, v.x);
        maxX = std::fmax(maxX, v.x);
        minY = std::fmin(minY, v.y);
        maxY = std::fmax(maxY, v.y);
    }
    EXPECT_NEAR(minX, 110.0f, 0.01f);
    EXPECT_NEAR(maxX, 130.0f, 0.01f);
    EXPECT_NEAR(minY, 40.0f, 0.01f);
    EXPECT_NEAR(maxY, 80.0f, 0.01f);
    // The help box of item 30: its body right-aligned at x 5 with a half width of 70 on an 800 x 600 screen. The
    // keys have no text, so only the box of an empty body shows: from x - 70 + 12.5 - 4, moved left by 4, to x + 4;
    // from y - 4 to y + 4, then 22 x 600 / 448 lower.
    const testkit::Im2DCall& help = *draws[2];
    EXPECT_EQ(help.vertices[0].r + help.vertices[0].g + help.vertices[0].b, 0);
    const float left = std::fmin(help.vertices[0].x, help.vertices[3].x);
    const float right = std::fmax(help.vertices[0].x, help.vertices[3].x);
    const float top = std::fmin(help.vertices[0].y, help.vertices[3].y);
    const float bottom = std::fmax(help.vertices[0].y, help.vertices[3].y);
    EXPECT_NEAR(left, 5.0f - 70.0f + 12.5f - 8.0f, 0.01f);
    EXPECT_NEAR(right, 9.0f, 0.01f);
    EXPECT_NEAR(top, 2.0f, 0.01f);
    EXPECT_NEAR(bottom, 10.0f + 22.0f * 600.0f / 448.0f, 0.01f);
}

} // namespace
