/*
 * Makes the font data that tests need without real font files: the width table text, the glyph
 * atlas text, and an RGBA image with its matching widths. The image and LatinFontWidths share one
 * grid of 208 glyphs, 16 to a row, and both ask CharacterOf which character a cell stands for, so
 * the drawn shapes and the widths stay in step. The two text writers are independent of that grid
 * and put down what they are given.
 */
#include "testkit/FontWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace testkit {

// The record count comes first, then a block for each record. Widths go eight to a row with two
// spaces between, so 208 widths make 26 rows and a shorter last row simply ends early.
std::string FontsDatText(const std::vector<FontWidthsRecord>& records)
{
    std::string out = "# font widths\n[TOTAL_FONTS]\n" + std::to_string(records.size()) + "\n";
    for (const FontWidthsRecord& r : records) {
        out += "\n[FONT_ID]\n" + std::to_string(r.id) + "\n[PROP]\n";
        for (size_t i = 0; i < r.widths.size(); i += 8) {
            for (size_t j = i; j < i + 8 && j < r.widths.size(); ++j)
                out += (j > i ? "  " : "") + std::to_string(r.widths[j]);
            out += "\n";
        }
        out += "[UNPROP]\n" + std::to_string(r.fixedWidth) + "\n";
        out += "[REPLACEMENT_SPACE_CHAR]\n" + std::to_string(r.replacementSpace) + "\n";
    }
    return out;
}

// The header lines go out unchanged, closed by headerEnd, and the glyph lines follow in the order
// given; nothing is sorted or checked.
std::string AtlasMetricsText(const std::vector<std::string>& header, const std::vector<AtlasGlyphLine>& glyphs,
                             const std::string& headerEnd)
{
    std::string out;
    for (const std::string& line : header)
        out += line + "\n";
    out += headerEnd + "\n";
    // Large enough for any values: five 32-bit numbers of at most 11 characters, four spaces, the
    // line break and the ending zero take 61 bytes.
    char line[96];
    for (const AtlasGlyphLine& g : glyphs) {
        std::snprintf(line, sizeof(line), "%d %d %d %d %d\n", g.code, g.left, g.top, g.right, g.bottom);
        out += line;
    }
    return out;
}

namespace {

// 5 x 7 shapes, one row a byte (bit 4 the left column), for the characters the sample text uses.
struct Shape {
    // Upper case only, because CharacterOf folds small letters to capitals before the search.
    char c;
    uint8_t rows[7];
};
constexpr Shape kShapes[] = {
    {'A', {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}}, {'B', {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E}},
    {'C', {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}}, {'D', {0x1E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1E}},
    {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}}, {'F', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10}},
    {'G', {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F}}, {'H', {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
    {'I', {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}}, {'J', {0x07, 0x02, 0x02, 0x02, 0x02, 0x12, 0x0C}},
    {'K', {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}}, {'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}},
    {'M', {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11}}, {'N', {0x11, 0x11, 0x19, 0x15, 0x13, 0x11, 0x11}},
    {'O', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'P', {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}},
    {'Q', {0x0E, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0D}}, {'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}},
    {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}}, {'T', {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}},
    {'U', {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'V', {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04}},
    {'W', {0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0A}}, {'X', {0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11}},
    {'Y', {0x11, 0x11, 0x11, 0x0A, 0x04, 0x04, 0x04}}, {'Z', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1F}},
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}}, {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}}, {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}}, {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}}, {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}}, {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {'.', {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C}}, {',', {0x00, 0x00, 0x00, 0x00, 0x0C, 0x04, 0x08}},
    {':', {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x0C, 0x00}}, {'!', {0x04, 0x04, 0x04, 0x04, 0x04, 0x00, 0x04}},
    {'?', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x00, 0x04}}, {'-', {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00}},
    {'\'', {0x04, 0x04, 0x08, 0x00, 0x00, 0x00, 0x00}}, {'/', {0x01, 0x01, 0x02, 0x04, 0x08, 0x10, 0x10}},
    {'(', {0x02, 0x04, 0x08, 0x08, 0x08, 0x04, 0x02}}, {')', {0x08, 0x04, 0x02, 0x02, 0x02, 0x04, 0x08}},
    {'%', {0x18, 0x19, 0x02, 0x04, 0x08, 0x13, 0x03}}, {'$', {0x04, 0x0F, 0x14, 0x0E, 0x05, 0x1E, 0x04}},
    {'+', {0x00, 0x04, 0x04, 0x1F, 0x04, 0x04, 0x00}}, {'=', {0x00, 0x00, 0x1F, 0x00, 0x1F, 0x00, 0x00}},
};

// The character a grid glyph shows: glyphs 0 to 94 are the codes 32 to 126; the remapped set has the digits at
// 144, the letters (both cases) at 155 and its punctuation on cells of its own, some of them cells of the plain set
// that the sample texts never show ('{', '}', '~').
char CharacterOf(int32_t glyph)
{
    // These cells must be handled before the plain range, which also covers some of them: glyph 91
    // would otherwise come out as code 123, '{', and not as '?'.
    switch (glyph) {
    case 91: return '?';
    case 93: return '$';
    case 94: return '(';
    case 95: return ')';
    case 154: return ':';
    case 207: return '.';
    default: break;
    }
    if (glyph >= 0 && glyph < 95) {
        // Glyph 33 is code 65, 'A'; glyph 65 is code 97, 'a', which is folded to 'A' as well.
        const char c = static_cast<char>(glyph + 32);
        return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
    }
    if (glyph >= 144 && glyph <= 153)
        return static_cast<char>('0' + glyph - 144);
    if (glyph >= 155 && glyph <= 180)
        return static_cast<char>('A' + glyph - 155);
    // No shape has the character 0, so such a cell counts as having no drawing.
    return 0;
}

// Null for a cell without a drawing, which includes the space; callers use that to leave the cell
// empty or its width at zero.
const Shape* ShapeOf(int32_t glyph)
{
    const char c = CharacterOf(glyph);
    for (const Shape& s : kShapes)
        if (s.c == c)
            return &s;
    return nullptr;
}

} // namespace

// Paints the grid into a cleared image, four bytes a pixel. With shapes off, each cell is filled
// whole with its colour; with shapes on, only the lit dots are painted and the rest stays zero.
std::vector<uint8_t> LatinFontPixels(int32_t width, int32_t height, bool shapes, FontCellColour cellColour)
{
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4, 0);
    // 208 glyphs need 13 rows, but the image is only 12.8 cells high, so the last row is cut off
    // at the bottom. At a height of 512 a cell is 40 high, and row 12 runs from 480 to 512 instead
    // of 520.
    const float cellW = width / 16.0f, cellH = height / 12.8f;
    for (int32_t glyph = 0; glyph < 208; ++glyph) {
        const Shape* shape = shapes ? ShapeOf(glyph) : nullptr;
        if (shapes && !shape)
            continue;
        const uint32_t colour = cellColour(glyph);
        // Both edges come from the same rounded formula, so one cell ends exactly where the next
        // begins, even when the width does not divide by 16.
        const int32_t x0 = static_cast<int32_t>(std::floor((glyph % 16) * cellW));
        const int32_t y0 = static_cast<int32_t>(std::floor((glyph / 16) * cellH));
        const int32_t x1 = static_cast<int32_t>(std::floor((glyph % 16 + 1) * cellW));
        const int32_t y1 = std::min(height, static_cast<int32_t>(std::floor((glyph / 16 + 1) * cellH)));
        for (int32_t y = y0; y < y1; ++y)
            for (int32_t x = x0; x < x1; ++x) {
                if (shape) {
                    // The 5 x 7 shape over the cell's middle, two tenths in from the left and top.
                    const float fx = (x - x0 + 0.5f) / (x1 - x0), fy = (y - y0 + 0.5f) / cellH;
                    // In a cell 32 wide, the pixel 16 from the left has fx 0.515625 and falls in
                    // column 3. In a cell 40 high, the pixel 20 from the top has fy 0.5125 and
                    // falls in row 3. Height is measured against the full cell, not the clipped
                    // one, so shapes in the cut last row lose their bottom instead of being
                    // squeezed.
                    const int32_t col = static_cast<int32_t>((fx - 0.125f) / 0.625f * 5.0f);
                    const int32_t row = static_cast<int32_t>((fy - 0.15f) / 0.7f * 7.0f);
                    // The lower bounds are tested on fx and fy because the cast rounds toward
                    // zero, and a pixel just left of the shape would pass as column 0. All bounds
                    // come before the row lookup, which must stay within the seven rows.
                    if (fx < 0.125f || fy < 0.15f || col > 4 || row > 6 || !(shape->rows[row] & (0x10 >> col)))
                        continue;
                }
                uint8_t* p = &pixels[(static_cast<size_t>(y) * width + x) * 4];
                // The colour is read from its top byte down as red, green, blue, alpha: 0xFF8000FF
                // is stored as FF 80 00 FF.
                p[0] = static_cast<uint8_t>(colour >> 24);
                p[1] = static_cast<uint8_t>(colour >> 16);
                p[2] = static_cast<uint8_t>(colour >> 8);
                p[3] = static_cast<uint8_t>(colour);
            }
    }
    return pixels;
}

// One width for each cell of the image grid. The space is tested by character because it has no
// shape, and narrow punctuation comes before the shape test because it has one and would otherwise
// get 26. Glyph 0, the space, gets 14, glyph 1, '!', gets 16 and glyph 33, 'A', gets 26; cells
// with no drawing keep 0.
std::vector<int32_t> LatinFontWidths()
{
    std::vector<int32_t> widths(208, 0);
    for (int32_t glyph = 0; glyph < 208; ++glyph) {
        const char c = CharacterOf(glyph);
        if (c == ' ')
            widths[glyph] = 14;
        else if (c == '.' || c == ',' || c == ':' || c == '!' || c == '\'')
            widths[glyph] = 16;
        else if (ShapeOf(glyph))
            widths[glyph] = 26;
    }
    return widths;
}

} // namespace testkit
