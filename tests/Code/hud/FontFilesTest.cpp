#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Code/hud/TextRenderer.h"
#include "testkit/FontWriter.h"
#include "testkit/TempFolders.h"

namespace {

// Font files in a temporary data folder; the font tables and flags are cleared before and after.
class FontFilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folders.Install();
        Clear();
    }
    void TearDown() override { Clear(); }
    static void Clear()
    {
        std::memset(CTextRenderer::fontWidths, 0, sizeof(CTextRenderer::fontWidths));
        CTextRenderer::atlasGlyphCount = 0;
        CTextRenderer::punctuationCount = 0;
        CTextRenderer::ideographicSpace = -1;
        CTextRenderer::ResetFontFlags();
    }
    static std::vector<int32_t> Widths(int32_t first, int32_t count)
    {
        std::vector<int32_t> w(static_cast<size_t>(count));
        for (int32_t i = 0; i < count; ++i)
            w[static_cast<size_t>(i)] = first + i;
        return w;
    }
    testkit::TempFolders folders;
};

TEST_F(FontFilesTest, FontsDatFillsBothRecordsAndSkipsCommentsTotalsAndUnknownIds)
{
    testkit::FontWidthsRecord zero{0, Widths(1, 208), 7, 30};
    testkit::FontWidthsRecord one{1, Widths(50, 208), 9, 31};
    // Id 255 is no record: its sections must not be written anywhere.
    testkit::FontWidthsRecord stray{255, std::vector<int32_t>(208, 99), 99, 99};
    std::string text = testkit::FontsDatText({zero, one, stray});
    // Widths above 255 keep their low byte; a width line may hold a comment after its eight values.
    text += "\n# trailing comment\n[FONT_ID]\n1\n[UNPROP]\n300\n";
    folders.WriteData("data/FONTS.DAT", text);

    CTextRenderer::LoadFontsDat();
    for (int32_t i = 0; i < 208; ++i) {
        EXPECT_EQ(CTextRenderer::fontWidths[0].proportional[i], (1 + i) & 0xFF) << i;
        EXPECT_EQ(CTextRenderer::fontWidths[1].proportional[i], (50 + i) & 0xFF) << i;
    }
    EXPECT_EQ(CTextRenderer::fontWidths[0].replacementSpace, 7);
    EXPECT_EQ(CTextRenderer::fontWidths[0].fixed, 30);
    EXPECT_EQ(CTextRenderer::fontWidths[1].replacementSpace, 9);
    EXPECT_EQ(CTextRenderer::fontWidths[1].fixed, 300 & 0xFF);
}

TEST_F(FontFilesTest, APropSectionTakesTwentySixLinesEvenWhenShort)
{
    // Before any id the first record is filled. A section of 24 width lines still reads 26 lines: the section
    // word and value after it are taken as widths. A ninth value on a line is not read.
    std::string text = "[PROP]\n1 2 3 4 5 6 7 8 100 101\n";
    for (int row = 1; row < 24; ++row)
        text += "5 5 5 5 5 5 5 5\n";
    text += "[UNPROP]\n12\n[UNPROP]\n13\n";
    folders.WriteData("data/FONTS.DAT", text);
    CTextRenderer::LoadFontsDat();
    EXPECT_EQ(CTextRenderer::fontWidths[0].proportional[7], 8);
    EXPECT_EQ(CTextRenderer::fontWidths[0].proportional[8], 5);
    EXPECT_EQ(CTextRenderer::fontWidths[0].proportional[191], 5);
    EXPECT_EQ(CTextRenderer::fontWidths[0].proportional[192], 0);
    EXPECT_EQ(CTextRenderer::fontWidths[0].proportional[200], 12);
    EXPECT_EQ(CTextRenderer::fontWidths[0].proportional[201], 0);
    EXPECT_EQ(CTextRenderer::fontWidths[0].fixed, 13);
    EXPECT_EQ(CTextRenderer::fontWidths[1].proportional[0], 0);

    // A missing file leaves the widths as they were.
    testkit::TempFolders empty;
    empty.Install();
    CTextRenderer::LoadFontsDat();
    EXPECT_EQ(CTextRenderer::fontWidths[0].fixed, 13);
}

TEST_F(FontFilesTest, AtlasMetricsReadGlyphsAfterTheHeaderUntilAShortLine)
{
    const std::vector<std::string> header = {"METRICS1", "JapaneseFont 1024", "atlas 1024 x 1024"};
    std::vector<testkit::AtlasGlyphLine> glyphs = {
        {0x41, 10, 20, 30, 52}, {0x3000, 0, 0, 15, 16}, {0x3002, 40, 0, 50, 16}, {0x003F, 60, 0, 72, 16}};
    std::string text = testkit::AtlasMetricsText(header, glyphs) + "1 2 3\n99 1 1 2 2\n";
    folders.WriteData("Textures/Fonts/JapaneseFont.met", text);

    struct Case {
        bool japanese;
        int32_t size;
        int32_t punctuation;
        int32_t ideographic;
    };
    for (const Case& c : {Case{true, 1024, 2, 1}, Case{false, 512, 0, -1}}) {
        CTextRenderer::japaneseActive = c.japanese;
        CTextRenderer::LoadAtlasMetrics("Textures\\Fonts\\JapaneseFont.met", c.size);
        ASSERT_EQ(CTextRenderer::atlasGlyphCount, 4);
        const CAtlasGlyph& a = CTextRenderer::atlasGlyphs[0];
        EXPECT_EQ(a.code, 0x41);
        EXPECT_EQ(a.width, 20);
        EXPECT_EQ(a.height, 32);
        const float s = static_cast<float>(c.size);
        const float corners[8] = {10 / s, 20 / s, 30 / s, 20 / s, 10 / s, 52 / s, 30 / s, 52 / s};
        for (int i = 0; i < 8; ++i)
            EXPECT_FLOAT_EQ(a.corners[i], corners[i]) << i;
        ASSERT_EQ(CTextRenderer::punctuationCount, c.punctuation);
        if (c.japanese) {
            EXPECT_EQ(CTextRenderer::punctuation[0], 2);
            EXPECT_EQ(CTextRenderer::punctuation[1], 3);
        }
        EXPECT_EQ(CTextRenderer::ideographicSpace, c.ideographic);
    }
}

// Corners at the ends of the integer range give sizes that wrap as 32-bit numbers instead of overflowing.
TEST_F(FontFilesTest, AtlasGlyphCornersAtTheIntegerEndsGiveWrappedSizes)
{
    const std::vector<testkit::AtlasGlyphLine> glyphs = {{0x41, -5, 2147483647, 2147483647, -2147483647 - 1}};
    folders.WriteData("Textures/Fonts/RussianFont.met", testkit::AtlasMetricsText({"RussianFont"}, glyphs));
    CTextRenderer::LoadAtlasMetrics("Textures\\Fonts\\RussianFont.met", 512);
    ASSERT_EQ(CTextRenderer::atlasGlyphCount, 1);
    EXPECT_EQ(CTextRenderer::atlasGlyphs[0].width, -2147483647 + 3);   // 2^31 + 4, wrapped
    EXPECT_EQ(CTextRenderer::atlasGlyphs[0].height, 1);
}

TEST_F(FontFilesTest, AtlasMetricsStopAtTheEighteenHundredthGlyphAndWithoutAFile)
{
    std::vector<testkit::AtlasGlyphLine> glyphs;
    for (int32_t i = 0; i < 1801; ++i)
        glyphs.push_back({0x400 + i, i % 500, 0, i % 500 + 10, 16});
    folders.WriteData("Textures/Fonts/RussianFont.met", testkit::AtlasMetricsText({"RussianFont"}, glyphs));
    CTextRenderer::LoadAtlasMetrics("Textures\\Fonts\\RussianFont.met", 512);
    EXPECT_EQ(CTextRenderer::atlasGlyphCount, 1800);
    EXPECT_EQ(CTextRenderer::atlasGlyphs[1799].code, 0x400 + 1799);

    // No header end: no glyphs. A file that does not open: an empty atlas.
    folders.WriteData("Textures/Fonts/RussianFont.met", "RussianFont\n1040 0 0 10 16\n");
    CTextRenderer::LoadAtlasMetrics("Textures\\Fonts\\RussianFont.met", 512);
    EXPECT_EQ(CTextRenderer::atlasGlyphCount, 0);
    folders.WriteData("Textures/Fonts/RussianFont.met", testkit::AtlasMetricsText({}, glyphs));
    CTextRenderer::LoadAtlasMetrics("Textures\\Fonts\\Missing.met", 512);
    EXPECT_EQ(CTextRenderer::atlasGlyphCount, 0);
}

} // namespace
