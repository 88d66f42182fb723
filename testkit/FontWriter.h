#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace testkit {

// One record of the font widths file: the id line, the 208 proportional widths (fewer give a short section), the
// replacement space and the fixed width.
struct FontWidthsRecord {
    int32_t id = 0;
    std::vector<int32_t> widths;
    int32_t replacementSpace = 0;
    int32_t fixedWidth = 0;
};

// The text of "DATA\\FONTS.DAT": a comment, "[TOTAL_FONTS]" with the record count, then per record "[FONT_ID]",
// "[PROP]" with 8 widths a line, "[UNPROP]" and "[REPLACEMENT_SPACE_CHAR]".
std::string FontsDatText(const std::vector<FontWidthsRecord>& records);

// One glyph line of an atlas metrics file: code point and the pixel rectangle in the atlas image.
struct AtlasGlyphLine {
    int32_t code, left, top, right, bottom;
};

// The text of an atlas metrics (".met") file: the header lines, the line that ends the header (it begins with
// '5'), then one "code left top right bottom" line per glyph.
std::string AtlasMetricsText(const std::vector<std::string>& header, const std::vector<AtlasGlyphLine>& glyphs,
                             const std::string& headerEnd = "5 glyph records follow");

// Pixels (RGBA, rows from the top) of a Latin font texture of the given width and height: 16 glyph columns and
// 12.8 rows, each glyph cell filled with cellColour(glyph) where the glyph shows and transparent elsewhere. With
// shapes off every cell is filled whole.
using FontCellColour = uint32_t (*)(int32_t glyph);
std::vector<uint8_t> LatinFontPixels(int32_t width, int32_t height, bool shapes, FontCellColour cellColour);

// The proportional widths that suit LatinFontPixels' shapes at a 256-pixel texture (in the font's 32-unit cell).
std::vector<int32_t> LatinFontWidths();

} // namespace testkit
