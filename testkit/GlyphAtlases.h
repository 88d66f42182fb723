#pragma once
#include <cstdint>
#include <vector>

struct SgTexture;

namespace testkit {

// A 32-pixel-wide RGBA glyph atlas of `glyphRows` rows of four 8 x 16 glyphs, rows top first. Every pixel tells where it
// lies: red = glyph number (row x 4 + column), green = row in the glyph x 16 + column in the glyph, blue 0x5A,
// alpha 255.
std::vector<uint8_t> GlyphAtlasPixels(int32_t glyphRows);
constexpr int32_t kPlateAtlasRows = 10;
constexpr int32_t kSignAtlasRows = 27;

// The textures the plate and sign start-up read, made in memory ("platecharset", "plateback1" to "plateback3",
// "roadsignfont") and found by name through the texture find hook while this lives (chained to the hook before it).
// Needs a started engine with a raster device; make it after the texture-dictionary pool is initialised.
class GlyphAtlasTextures {
public:
    GlyphAtlasTextures();
    ~GlyphAtlasTextures();
    GlyphAtlasTextures(const GlyphAtlasTextures&) = delete;
    GlyphAtlasTextures& operator=(const GlyphAtlasTextures&) = delete;
    bool Ok() const { return m_ok; }

private:
    bool m_ok = false;
};

// A 32-bit texture of the given pixels (width x height RGBA rows), named; null without a raster device.
SgTexture* RgbaTexture(const char* name, int32_t width, int32_t height, const std::vector<uint8_t>& pixels);

} // namespace testkit
