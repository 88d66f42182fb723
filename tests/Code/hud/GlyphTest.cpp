#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Code/hud/ScreenSprite.h"
#include "Code/hud/TextRenderer.h"
#include "Code/render/SceneUtils.h"
#include "Code/render/TextureDatabase.h"
#include "Code/render/TextureDictPool.h"
#include "Code/scene/SgTexture.h"
#include "OS/OsFile.h"
#include "testkit/FontWriter.h"
#include "testkit/SceneDevice.h"
#include "testkit/SceneEngine.h"
#include "testkit/TempFolders.h"
#include "testkit/TexDbWriter.h"

namespace {

// Latin widths: glyph g is g + 1 wide in font 0 and g + 2 in font 1; an atlas of 40 glyphs, glyph i being i + 4
// pixels wide. A 640 x 480 screen, the state at scale 1 and the batch empty; all restored afterwards.
class GlyphTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedWidth = renderWidth;
        savedHeight = renderHeight;
        renderWidth = 640;
        renderHeight = 480;
        for (int32_t font = 0; font < 2; ++font) {
            for (int32_t g = 0; g < 208; ++g)
                CTextRenderer::fontWidths[font].proportional[g] = static_cast<uint8_t>(g + 1 + font);
            CTextRenderer::fontWidths[font].replacementSpace = static_cast<uint8_t>(40 + font);
            CTextRenderer::fontWidths[font].fixed = static_cast<uint8_t>(30 + font);
        }
        CTextRenderer::atlasGlyphCount = 40;
        for (int32_t i = 0; i < 40; ++i) {
            CAtlasGlyph& a = CTextRenderer::atlasGlyphs[i];
            a.code = static_cast<uint16_t>(0x410 + i);
            a.width = i + 4;
            a.height = 16;
            for (int k = 0; k < 8; ++k)
                a.corners[k] = static_cast<float>(i * 8 + k) / 512.0f;
        }
        CTextRenderer::punctuationCount = 0;
        CTextRenderer::ideographicSpace = -1;
        CTextRenderer::ResetFontFlags();
        CTextRenderer::latinActive = 1;
        CTextRenderer::creditsWidening = 0;
        CTextRenderer::pendingIcon = 0;
        CTextRenderer::current = CTextState{};
        CTextRenderer::SetTextScale(1.0f);
        CScreenSprite::quadVertexCount = CScreenSprite::quadIndexCount = 0;
    }
    void TearDown() override
    {
        CScreenSprite::quadVertexCount = CScreenSprite::quadIndexCount = 0;
        CTextRenderer::ResetFontFlags();
        CTextRenderer::atlasGlyphCount = 0;
        CTextRenderer::current = CTextState{};
        CTextRenderer::drawing = CTextState{};
        renderWidth = savedWidth;
        renderHeight = savedHeight;
    }
    // Draws one character with the current state as the drawing state; the quads it queued.
    static int32_t Draw(uint16_t code, float x = 100.0f, float y = 100.0f)
    {
        CScreenSprite::quadVertexCount = CScreenSprite::quadIndexCount = 0;
        CTextRenderer::drawing = CTextRenderer::current;
        const CTextState& s = CTextRenderer::current;
        CTextRenderer::DrawGlyph(CTextRenderer::MapGlyph(code, s.fontSlot, s.remapMode), x, y);
        return CScreenSprite::quadVertexCount / 4;
    }
    static const CScreenVertex* Quad() { return CScreenSprite::batchVertices; }
    static float Width(uint16_t code) { return CTextRenderer::GetCharWidth(static_cast<uint16_t>(code - 32), false); }
    int32_t savedWidth = 0, savedHeight = 0;
};

// The sample world's two fonts (the white 5 x 7 shapes of a 256 x 256 grid) show every character the player panel
// draws: its clock and money in typeface 3, its ammunition in typeface 1. A blank cell would drop the character.
TEST_F(GlyphTest, TheSampleFontsShowEveryCharacterOfThePlayerPanel)
{
    const std::vector<uint8_t> font = testkit::LatinFontPixels(256, 256, true, [](int32_t) { return 0xFFFFFFFFu; });
    // A cell is 16 pixels wide and 20 high (256 / 12.8); the last row is cut off at the bottom.
    auto shows = [&](uint16_t glyph) {
        const int32_t x0 = glyph % 16 * 16, y0 = glyph / 16 * 20;
        for (int32_t y = y0; y < y0 + 20 && y < 256; ++y)
            for (int32_t x = x0; x < x0 + 16; ++x)
                if (font[(static_cast<size_t>(y) * 256 + x) * 4 + 3] != 0)
                    return true;
        return false;
    };
    const struct {
        int32_t typeface;
        const char* characters;
    } uses[] = {{3, "0123456789:$-"}, {1, "0123456789-"}};
    for (const auto& use : uses) {
        CTextRenderer::SetTypeface(use.typeface);
        for (const char* c = use.characters; *c; ++c) {
            const uint16_t glyph = CTextRenderer::MapGlyph(static_cast<uint16_t>(*c), CTextRenderer::current.fontSlot,
                                                           CTextRenderer::current.remapMode);
            EXPECT_TRUE(shows(glyph)) << "typeface " << use.typeface << ", '" << *c << "' (glyph " << glyph << ")";
        }
    }
}

TEST_F(GlyphTest, TypefacesChooseTheSlotAndRemappedGlyphs)
{
    struct Case {
        int32_t style;
        char c;
        int32_t slot;
        uint16_t glyph;
    };
    const Case cases[] = {
        {3, 'A', 1, 155}, {3, 'b', 1, 156}, {3, '9', 1, 153}, {2, 'A', 0, 155}, {2, 'b', 0, 156},
        {2, '9', 0, 153}, {0, 'A', 0, 33},  {1, 'b', 1, 66},  {6, 'b', 1, 66},  {5, 'A', 1, 155},
    };
    for (const Case& c : cases) {
        CTextRenderer::SetTypeface(c.style);
        EXPECT_EQ(CTextRenderer::current.fontSlot, c.slot) << c.style << c.c;
        EXPECT_EQ(CTextRenderer::MapGlyph(static_cast<uint16_t>(c.c), c.slot, CTextRenderer::current.remapMode),
                  c.glyph)
            << c.style << c.c;
        ASSERT_EQ(Draw(static_cast<uint16_t>(c.c)), 1);
        EXPECT_FLOAT_EQ(Quad()[0].u, static_cast<float>(c.glyph % 16) / 16.0f) << c.style << c.c;
        EXPECT_FLOAT_EQ(Quad()[0].v, static_cast<float>(c.glyph / 16) / 12.8f + 0.0021f) << c.style << c.c;
    }
    // In an atlas language styles 0 to 3 draw from the atlas, 4 to 6 from the Latin fonts.
    CTextRenderer::ResetFontFlags();
    CTextRenderer::russianActive = 1;
    for (int32_t style : {0, 3, 4, 5}) {
        CTextRenderer::SetTypeface(style);
        EXPECT_EQ(CTextRenderer::current.fontSlot, style < 4 ? 2 : style - 4) << style;
    }
    CTextRenderer::SetTypeface(7);   // no such style: unchanged
    EXPECT_EQ(CTextRenderer::current.fontSlot, 1);
}

TEST_F(GlyphTest, BlankGlyphsDrawNothingAndTakeTheirWidths)
{
    // '_' is the blank glyph 0 with the width of the space; so is a code the remap leaves past the table.
    CTextRenderer::SetTypeface(0);
    EXPECT_EQ(Draw('_'), 0);
    EXPECT_FLOAT_EQ(Width('_'), Width(' '));
    EXPECT_FLOAT_EQ(Width(' '), 0.54f * 1);
    for (int32_t style : {2, 3}) {
        CTextRenderer::SetTypeface(style);
        EXPECT_EQ(Draw(0x2000), 0) << style;
        EXPECT_FLOAT_EQ(Width(0x2000), Width(' ')) << style;
    }
    // Remap mode 1 puts the replacement space in place of '!'.
    CTextRenderer::SetTypeface(3);
    EXPECT_EQ(Draw('!'), 0);
    EXPECT_FLOAT_EQ(Width('!'), 0.54f * 41);
    // Width = scale x times (width byte + outline); fixed widths while proportional spacing is off.
    CTextRenderer::SetTypeface(1);
    CTextRenderer::SetTextScale(2.0f);
    CTextRenderer::SetOutlineSize(1);
    EXPECT_FLOAT_EQ(Width('A'), 1.08f * (33 + 2 + 1));
    CTextRenderer::SetProportionalSpacing(0);
    EXPECT_FLOAT_EQ(Width('A'), 1.08f * (31 + 1));
}

TEST_F(GlyphTest, AtlasCodesSelectRecordsAndNeverReadPastThem)
{
    struct Case {
        int32_t count;
        uint16_t code;
        int32_t record;
    };
    const Case cases[] = {
        {40, 'A', 33},    {40, 100, 32},    {40, 20, 32},    {40, 0x80B4, 37}, {40, 0x80B6, 39},
        {40, 0x8005, 5},  {40, 0x8100, -1}, {2, 0x80B4, -1}, {0, 'A', -1},     {0, 0x8000, -1},
    };
    for (const Case& c : cases) {
        CTextRenderer::atlasGlyphCount = c.count;
        EXPECT_EQ(CTextRenderer::AtlasRecord(c.code), c.record) << c.count << " " << c.code;
    }

    // An empty atlas measures 0 and draws nothing.
    CTextRenderer::ResetFontFlags();
    CTextRenderer::russianActive = 1;
    CTextRenderer::SetTypeface(0);
    CTextRenderer::atlasGlyphCount = 0;
    EXPECT_FLOAT_EQ(Width('A'), 0.0f);
    EXPECT_EQ(Draw('A'), 0);

    // A record draws from (x, y) to (x + width x scale x, y + 16 x scale y) with its corners.
    CTextRenderer::atlasGlyphCount = 40;
    ASSERT_EQ(Draw('A', 50, 60), 1);
    const CAtlasGlyph& a = CTextRenderer::atlasGlyphs[33];
    EXPECT_FLOAT_EQ(Quad()[0].x, 50.0f);
    EXPECT_FLOAT_EQ(Quad()[0].y, 60.0f);
    EXPECT_FLOAT_EQ(Quad()[2].x, 50.0f + 37 * 0.54f);
    EXPECT_FLOAT_EQ(Quad()[2].y, 76.0f);
    // Top-left, top-right, bottom-right, bottom-left of the record's top-left, top-right, bottom-left, bottom-right.
    const float uv[8] = {a.corners[0], a.corners[1], a.corners[2], a.corners[3],
                         a.corners[6], a.corners[7], a.corners[4], a.corners[5]};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(Quad()[i].u, uv[2 * i]) << i;
        EXPECT_FLOAT_EQ(Quad()[i].v, uv[2 * i + 1]) << i;
    }
}

TEST_F(GlyphTest, AtlasWidthsOfJapaneseAndOfRussianInTheCredits)
{
    CTextRenderer::ResetFontFlags();
    CTextRenderer::japaneseActive = 1;
    CTextRenderer::ideographicSpace = 5;
    CTextRenderer::punctuation[0] = 7;
    CTextRenderer::punctuationCount = 1;
    struct Case {
        uint16_t code;
        float width;
    };
    const Case japanese[] = {
        {' ', 15}, {5 + 32, 15}, {'?', 20}, {'!', 20}, {'\\', 20}, {'.', '.' - 32 + 4},
        {'$', '$' - 32 + 4}, {7 + 32, 20}, {8 + 32, 12}, {0x8003, 7},
    };
    for (const Case& c : japanese)
        EXPECT_FLOAT_EQ(CTextRenderer::GetAtlasGlyphWidth(c.code, true), c.width) << c.code;
    // Without the Japanese rules the listed punctuation takes its own width.
    EXPECT_FLOAT_EQ(CTextRenderer::GetAtlasGlyphWidth('?', false), '?' - 32 + 4);

    CTextRenderer::ResetFontFlags();
    CTextRenderer::russianActive = 1;
    CTextRenderer::ideographicSpace = -1;
    const float plainA = 'A' - 32 + 4;
    EXPECT_FLOAT_EQ(CTextRenderer::GetAtlasGlyphWidth('A', false), plainA);
    CTextRenderer::creditsWidening = 1;
    EXPECT_FLOAT_EQ(CTextRenderer::GetAtlasGlyphWidth('A', false), plainA * 1.5f);
    EXPECT_FLOAT_EQ(CTextRenderer::GetAtlasGlyphWidth(0x8022, false), 0x22 + 4);
    CTextRenderer::creditsWidening = 0;

    // The character width in the atlas slot adds the outline and scales by scale x.
    CTextRenderer::SetTypeface(0);
    CTextRenderer::SetOutlineSize(2);
    EXPECT_FLOAT_EQ(Width('A'), 0.54f * (plainA + 2));
}

TEST_F(GlyphTest, GlyphsPastTheScreenEdgesOrWithAnIconPendingQueueNothing)
{
    CTextRenderer::SetTypeface(0);
    const float w = Width('A');
    struct Case {
        float x, y;
        bool drawn;
    };
    const Case cases[] = {
        {100, 100, true},       {100, -17.9f, true}, {100, -18.1f, false}, {100, 480, true},   {100, 480.5f, false},
        {640, 100, true},       {640.5f, 100, false}, {-w + 0.1f, 100, true}, {-w - 0.1f, 100, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Draw('A', c.x, c.y), c.drawn ? 1 : 0) << c.x << "," << c.y;
    CTextRenderer::pendingIcon = 3;
    EXPECT_EQ(Draw('A'), 0);
    CTextRenderer::pendingIcon = 0;
}

TEST_F(GlyphTest, LatinQuadsTakeTheirRowsShorterFromGlyph192AndSlantedWithASlope)
{
    CTextRenderer::SetTypeface(0);
    CTextRenderer::SetTextScale(2.0f);
    struct Case {
        uint16_t glyph;
        float slope;
        float top, height;
        float v[4];   // top-left, top-right, bottom-right, bottom-left, less the row's top
    };
    const Case cases[] = {
        {33, 0.0f, 10.0f, 40.0f, {0.0021f, 0.0021f, 0.078125f - 0.0021f, 0.078125f - 0.0021f}},
        {200, 0.0f, 10.0f, 32.0f, {0.0021f, 0.0021f, 0.078125f - 0.015f, 0.078125f - 0.016f}},
        {33, 0.5f, 10.015f, 40.0f, {0.00055f, 0.0121f, 0.086025f, 0.069125f}},
    };
    for (const Case& c : cases) {
        CScreenSprite::quadVertexCount = CScreenSprite::quadIndexCount = 0;
        CTextRenderer::drawing = CTextRenderer::current;
        CTextRenderer::drawing.slope = c.slope;
        CTextRenderer::DrawGlyph(c.glyph, 5.0f, 10.0f);
        ASSERT_EQ(CScreenSprite::quadVertexCount, 4);
        const CScreenVertex* q = Quad();
        const float u0 = static_cast<float>(c.glyph % 16) / 16.0f, vt = static_cast<float>(c.glyph / 16) / 12.8f;
        EXPECT_FLOAT_EQ(q[0].x, 5.0f);
        EXPECT_FLOAT_EQ(q[1].x, 5.0f + 32 * 1.08f);
        EXPECT_FLOAT_EQ(q[0].y, c.top) << c.glyph;
        EXPECT_FLOAT_EQ(q[2].y, c.top + c.height) << c.glyph;
        EXPECT_FLOAT_EQ(q[0].u, u0);
        EXPECT_FLOAT_EQ(q[1].u, u0 + 0.0625f - 0.001f);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(q[i].v, vt + c.v[i], 1e-6f) << c.glyph << " " << c.slope << " " << i;
    }
}

// The language switches on a scene library with the dictionary pool: the "fonts" slot is taken once, slot 2 holds
// the atlas image while an atlas language is active, and the shut-down gives everything back.
TEST(FontLanguages, SwitchesLoadTheFontsOnceAndTheAtlasImage)
{
    testkit::TempFolders folders;
    folders.Install();
    OsBundleIndexReset();
    std::vector<uint8_t> rows(8 * 8 * 4, 0xFF);
    ASSERT_TRUE(testkit::WritePng(folders.DataFolder() + "/Textures/Fonts/RussianFont.png", 8, 8, 6, 8, rows));
    ASSERT_TRUE(testkit::WritePng(folders.DataFolder() + "/Textures/Fonts/JapaneseFont.png", 8, 8, 6, 8, rows));
    const std::vector<testkit::AtlasGlyphLine> glyphs = {{0x3001, 0, 0, 8, 8}, {0x3000, 0, 0, 8, 8}};
    folders.WriteData("Textures/Fonts/RussianFont.met", testkit::AtlasMetricsText({"RussianFont"}, glyphs));
    folders.WriteData("Textures/Fonts/JapaneseFont.met", testkit::AtlasMetricsText({"JapaneseFont"}, glyphs));
    {
        testkit::TexDbWriter txd(folders.DataFolder(), "txd");
        txd.Line("cat=0 name=c");
        ASSERT_TRUE(txd.Write(TEXDB_FORMAT_DXT));
    }
    testkit::SceneEngineScope scene;
    ASSERT_TRUE(scene.Ok());
    testkit::SceneDevice device;
    CTextureDictPool::Init();
    ASSERT_NE(TextureDatabase::Load("txd", TEXDB_FORMAT_DXT), nullptr);
    // The font textures, found through the current dictionary.
    SgTexture* fonts[2] = {SgTextureCreate(nullptr), SgTextureCreate(nullptr)};
    SgTextureSetName(fonts[0], "font2");
    SgTextureSetName(fonts[1], "font1");
    for (SgTexture* t : fonts)
        SgTexDictionaryAddTexture(SgTexDictionaryGetCurrent(), t);

    CTextRenderer::fontsEnabled = 0;
    CTextRenderer::ResetFontFlags();
    CTextRenderer::UseLatinFonts();   // fonts not enabled: nothing
    EXPECT_EQ(CTextRenderer::latinActive, 0);
    CTextRenderer::fontsEnabled = 1;
    CTextRenderer::UseLatinFonts();
    EXPECT_EQ(CTextRenderer::latinActive, 1);
    EXPECT_EQ(CTextRenderer::fontSprites[0].texture, fonts[0]);
    EXPECT_EQ(CTextRenderer::fontSprites[1].texture, fonts[1]);
    const int32_t slot = CTextureDictPool::FindSlot("fonts");
    ASSERT_GE(slot, 0);

    CTextRenderer::UseRussianFont();
    EXPECT_EQ(CTextRenderer::russianActive, 1);
    EXPECT_EQ(CTextRenderer::latinActive, 0);
    ASSERT_NE(CTextRenderer::fontSprites[2].texture, nullptr);
    EXPECT_EQ(CTextRenderer::atlasGlyphCount, 2);
    EXPECT_EQ(CTextRenderer::punctuationCount, 0);
    EXPECT_EQ(device.liveRasters, 1);

    // Japanese is active before its metrics are read, so its punctuation and space are collected.
    CTextRenderer::UseJapaneseFont();
    EXPECT_EQ(CTextRenderer::japaneseActive, 1);
    EXPECT_EQ(CTextRenderer::russianActive, 0);
    EXPECT_EQ(CTextRenderer::punctuationCount, 1);
    EXPECT_EQ(CTextRenderer::ideographicSpace, 1);
    EXPECT_EQ(device.liveRasters, 1);   // the Russian atlas image was freed

    CTextRenderer::UseLatinFonts();
    EXPECT_EQ(CTextRenderer::fontSprites[2].texture, nullptr);
    EXPECT_EQ(device.liveRasters, 0);
    EXPECT_EQ(CTextureDictPool::FindSlot("fonts"), slot);
    EXPECT_EQ(CTextureDictPool::GetSlot(slot)->refCount, 1);

    CTextRenderer::ReleaseFonts();
    EXPECT_EQ(CTextRenderer::fontSprites[0].texture, nullptr);
    EXPECT_EQ(CTextureDictPool::FindSlot("fonts"), -1);
    CTextRenderer::ResetFontFlags();
    CTextRenderer::fontsEnabled = 0;
    CTextRenderer::atlasGlyphCount = 0;
    CTextRenderer::punctuationCount = 0;
    CTextRenderer::ideographicSpace = -1;
    CTextureDictPool::Shutdown();
    TextureDatabaseShutdown();
}

} // namespace
