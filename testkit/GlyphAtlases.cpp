/*
 * Makes glyph atlas textures in memory and serves them by name through the engine's texture find
 * hook. The constructor fills the global table first and then installs FindAtlas, keeping the
 * earlier hook for names it does not know. The destructor undoes this in reverse. Table and saved
 * hook are shared globals, so only one GlyphAtlasTextures may live at a time.
 */
#include "testkit/GlyphAtlases.h"

#include <cstring>
#include <string>

#include "Code/scene/SgRaster.h"
#include "Code/scene/SgTexture.h"

namespace testkit {

namespace {

constexpr const char* kAtlasNames[] = {"platecharset", "plateback1", "plateback2", "plateback3", "roadsignfont"};
SgTexture* g_atlases[5] = {};
SgTextureFindFn g_previousFind = nullptr;

// A slot whose texture could not be made is skipped, so its name falls through to the earlier hook
// like any unknown name. Without an earlier hook the result is null.
SgTexture* FindAtlas(const char* name)
{
    for (int32_t i = 0; i < 5; ++i)
        if (g_atlases[i] && std::strcmp(name, kAtlasNames[i]) == 0)
            return g_atlases[i];
    return g_previousFind ? g_previousFind(name) : nullptr;
}

} // namespace

std::vector<uint8_t> GlyphAtlasPixels(int32_t glyphRows)
{
    const int32_t height = glyphRows * 16;
    std::vector<uint8_t> pixels(static_cast<size_t>(32 * 4 * height));
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < 32; ++x) {
            // The pixel at x 9, y 17 gets red 1 x 4 + 1 = 5 and green 1 x 16 + 1 = 17. With 27
            // rows the highest red is 107 and the highest green 247, so both fit a byte.
            uint8_t* p = &pixels[static_cast<size_t>((y * 32 + x) * 4)];
            p[0] = static_cast<uint8_t>((y / 16) * 4 + x / 8);
            p[1] = static_cast<uint8_t>((y % 16) * 16 + x % 8);
            p[2] = 0x5A;
            p[3] = 255;
        }
    return pixels;
}

// Each failing step destroys the raster made so far. The pixels must hold at least width x height
// x 4 bytes, since the size is not checked.
SgTexture* RgbaTexture(const char* name, int32_t width, int32_t height, const std::vector<uint8_t>& pixels)
{
    SgRaster* raster = SgRasterCreate(width, height, 32, SG_RASTER_TYPE_TEXTURE | 0x0500);
    if (!raster)
        return nullptr;
    uint8_t* p = SgRasterLock(raster, 0, SG_RASTER_LOCK_WRITE);
    if (!p) {
        SgRasterDestroy(raster);
        return nullptr;
    }
    // Copied row by row because the raster's stride may be larger than the width x 4 bytes of a
    // source row.
    for (int32_t y = 0; y < height; ++y)
        std::memcpy(p + static_cast<size_t>(y) * static_cast<size_t>(raster->stride),
                    pixels.data() + static_cast<size_t>(y * width * 4), static_cast<size_t>(width * 4));
    SgRasterUnlock(raster);
    SgTexture* texture = SgTextureCreate(raster);
    if (!texture) {
        SgRasterDestroy(raster);
        return nullptr;
    }
    SgTextureSetName(texture, name);
    return texture;
}

GlyphAtlasTextures::GlyphAtlasTextures()
{
    const std::vector<uint8_t> plates = GlyphAtlasPixels(kPlateAtlasRows);
    const std::vector<uint8_t> signs = GlyphAtlasPixels(kSignAtlasRows);
    m_ok = true;
    for (int32_t i = 0; i < 5; ++i) {
        const bool sign = i == 4;
        g_atlases[i] = RgbaTexture(kAtlasNames[i], 32, (sign ? kSignAtlasRows : kPlateAtlasRows) * 16,
                                   sign ? signs : plates);
        m_ok = m_ok && g_atlases[i];
    }
    g_previousFind = SgTextureGetFindHook();
    SgTextureSetFindHook(FindAtlas);
}

GlyphAtlasTextures::~GlyphAtlasTextures()
{
    // The hook is put back before the textures are destroyed, so no lookup can return a dead one.
    SgTextureSetFindHook(g_previousFind);
    g_previousFind = nullptr;
    for (SgTexture*& t : g_atlases) {
        if (t)
            SgTextureDestroy(t);
        t = nullptr;
    }
}

} // namespace testkit
