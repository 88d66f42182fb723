/*
 * Makes road signs whose text is copied, glyph by glyph, from a font atlas into one texture per
 * line. Init loads the font and keeps its raster locked until Shutdown, and the building methods
 * read the glyphs straight from that memory; without it they return null. CreateSign passes its
 * lines to CreateSignAtomic, which calls BuildLineTexture for each and puts the textures on quads
 * stacked in a single atomic. RenderSign later fades and draws such an atomic by its distance from
 * the camera.
 */
#include "Code/worldfx/RoadSigns.h"

#include <cstring>

#include "Code/render/TextureDictPool.h"
#include "Code/scene/SgAtomic.h"
#include "Code/scene/SgFrame.h"
#include "Code/scene/SgGeometry.h"
#include "Code/scene/SgMaterial.h"
#include "Code/scene/SgMatrix.h"
#include "Code/scene/SgRaster.h"
#include "Code/scene/SgTexture.h"

namespace road_signs_detail {

// 8 pixels of 4 bytes, so four glyphs fill a row of the 32-pixel atlas.
constexpr int32_t kGlyphBytes = 32;
constexpr int32_t kGlyphRows = 16;
constexpr int32_t kAtlasWidth = 32;
constexpr int32_t kBlankGlyph = 26 * 4;   // row 26, column 0
constexpr uint8_t kLineFilter = 2;

// The font's glyphs, four per row; \x01 marks a cell no character maps to.
constexpr char kFontLayout[] = "!\x01&\x01"
                               "()+\x01"
                               "-.\x01"
                               "0"
                               "1234"
                               "5678"
                               "9;:?"
                               "ABCD"
                               "EFGH"
                               "IJKL"
                               "MNOP"
                               "QRST"
                               "UVWX"
                               "YZ[\x01"
                               "]abc"
                               "defg"
                               "hijk"
                               "lmno"
                               "pqrs"
                               "tuvw"
                               "xyz\x01"
                               "\x01\x01<>"
                               "^~%#"
                               "$*@|";
constexpr char kFontLastRow[] = "{\x01}\x01";   // row 23
// The last row's indices start at 23 * 4, so the main table has to fill exactly 23 rows. In it the
// digit 0 stands in a literal of its own, as it would otherwise be read as part of the \x01 before
// it.
static_assert(sizeof(kFontLayout) - 1 == 23 * 4);

// Finds the cell by searching the table: A is at index 24, which is row 6, column 0. The range
// test keeps out control codes, the space and the \x01 marker itself; these and characters without
// a cell, such as the comma, give the blank glyph.
int32_t FontGlyph(char c)
{
    if (c < 33 || c > 126)
        return kBlankGlyph;
    for (int32_t i = 0; i < static_cast<int32_t>(sizeof(kFontLayout)) - 1; ++i)
        if (kFontLayout[i] == c)
            return i;
    for (int32_t i = 0; i < 4; ++i)
        if (kFontLastRow[i] == c)
            return 23 * 4 + i;
    return kBlankGlyph;
}

constexpr SgRGBA kSignColours[4] = {
    {255, 255, 255, 255},   // white
    {0, 0, 0, 255},         // black
    {128, 128, 128, 255},   // grey
    {255, 0, 0, 255},       // red
};

// Top of each line's quad by the line count, in slots s (the quad rises 0.95 s from there).
constexpr float kLineOffsets[4][4] = {
    {-0.5f, 0, 0, 0},
    {0.0f, -1.0f, 0, 0},
    {0.5f, -0.5f, -1.5f, 0},
    {1.0f, 0.0f, -1.0f, -2.0f},
};

} // namespace road_signs_detail

using namespace road_signs_detail;

bool CRoadSigns::Init()
{
    // Lets go of an earlier font and its lock, so Init can be called again.
    Shutdown();
    // The caller's current dictionary is put back after the read, whether or not the font was
    // found.
    CTextureDictPool::PushCurrent();
    CTextureDictPool::SetCurrent(CTextureDictPool::FindSlot(kDictionary), nullptr);
    font = SgTextureRead(kFontName, nullptr);
    CTextureDictPool::PopCurrent();
    if (font)
        font->filterAddressing = kFontFilterAddressing;
    SgRaster* raster = font ? font->raster : nullptr;
    fontPixels = raster ? SgRasterLock(raster, 0, SG_RASTER_LOCK_READ) : nullptr;
    // An atlas narrower or shorter than its glyph table would be read past its end: it counts as not locked.
    if (fontPixels && (raster->depth != 32 || raster->width < kAtlasWidth || raster->height < kFontRows * kGlyphRows ||
                       raster->stride < kAtlasWidth * 4)) {
        SgRasterUnlock(raster);
        fontPixels = nullptr;
    }
    return fontPixels != nullptr;
}

void CRoadSigns::Shutdown()
{
    if (font) {
        // The lock ends before the texture is destroyed, while the raster still exists.
        if (fontPixels && font->raster)
            SgRasterUnlock(font->raster);
        SgTextureDestroy(font);
    }
    font = nullptr;
    fontPixels = nullptr;
}

// Byte offset of the glyph's top left pixel. With a stride of 128, B is glyph 25: 1 * 32 + 6 * 16
// * 128 = 12320.
int32_t CRoadSigns::GlyphOffset(char c, int32_t stride)
{
    const int32_t glyph = FontGlyph(c);
    return (glyph % 4) * kGlyphBytes + (glyph / 4) * kGlyphRows * stride;
}

// Builds a texture 8 pixels wide per character and 16 high: 16 characters give 128 by 16. Longer
// text is cut at charsPerLine. The caller owns the result; if a later step fails, the raster is
// freed here and null returned.
SgTexture* CRoadSigns::BuildLineTexture(const char* text, int32_t charsPerLine)
{
    const int32_t sourceStride = font && font->raster ? font->raster->stride : 0;
    if (charsPerLine < 1 || !fontPixels || sourceStride == 0)
        return nullptr;
    SgRaster* raster = SgRasterCreate(8 * charsPerLine, kGlyphRows, 32, kLineRasterFlags);
    if (!raster)
        return nullptr;
    uint8_t* pixels = SgRasterLock(raster, 0, SG_RASTER_LOCK_WRITE | SG_RASTER_LOCK_NOFETCH);
    if (!pixels || raster->stride == 0) {
        if (pixels)
            SgRasterUnlock(raster);
        SgRasterDestroy(raster);
        return nullptr;
    }
    // A line shorter than the sign shows blanks after its end.
    bool ended = text == nullptr;
    for (int32_t i = 0; i < charsPerLine; ++i) {
        // Once the end is seen, text is not read again, so nothing past its terminator is touched.
        if (!ended && text[i] == '\0')
            ended = true;
        const uint8_t* from = fontPixels + GlyphOffset(ended ? ' ' : text[i], sourceStride);
        uint8_t* to = pixels + i * kGlyphBytes;
        // Row by row, since the atlas and the new raster can have different strides.
        for (int32_t row = 0; row < kGlyphRows; ++row)
            std::memcpy(to + row * raster->stride, from + row * sourceStride, kGlyphBytes);
    }
    SgRasterUnlock(raster);
    SgTexture* texture = SgTextureCreate(raster);
    if (!texture) {
        SgRasterDestroy(raster);
        return nullptr;
    }
    // The extra zeroed byte keeps a cut name terminated.
    char name[kNameChars + 1] = {};
    for (int32_t i = 0; text && i < kNameChars && text[i]; ++i)
        name[i] = text[i];
    SgTextureSetName(texture, name);
    texture->filterAddressing = (texture->filterAddressing & ~0xFFu) | kLineFilter;
    return texture;
}

SgAtomic* CRoadSigns::CreateSign(int32_t lineCount, const char* line0, const char* line1, const char* line2,
                                 const char* line3, int32_t charsPerLine, int32_t colourIndex, float width,
                                 float height)
{
    const char* const lines[kMaxLines] = {line0 ? line0 : " ", line1 ? line1 : " ", line2 ? line2 : " ",
                                          line3 ? line3 : " "};
    return CreateSignAtomic(lineCount, lines, charsPerLine, colourIndex, width, height);
}

// The caller owns the returned atomic. On failure the result is null and the materials, geometry
// and atomic made so far are released.
SgAtomic* CRoadSigns::CreateSignAtomic(int32_t lineCount, const char* const lines[kMaxLines], int32_t charsPerLine,
                                       int32_t colourIndex, float width, float height)
{
    // Without the font no line texture can be made.
    if (lineCount < 1 || lineCount > kMaxLines || !fontPixels)
        return nullptr;
    SgMaterial* materials[kMaxLines] = {};
    auto releaseMaterials = [&] {
        for (SgMaterial*& m : materials)
            if (m) {
                SgMaterialDestroy(m);
                m = nullptr;
            }
    };
    for (int32_t j = 0; j < lineCount; ++j) {
        materials[j] = SgMaterialCreate();
        SgTexture* texture = materials[j] ? BuildLineTexture(lines[j], charsPerLine) : nullptr;
        if (!texture) {
            releaseMaterials();
            return nullptr;
        }
        // The mask keeps the index inside the table: 5 gives entry 1, black.
        materials[j]->colour = kSignColours[colourIndex & 3];
        SgMaterialSetTexture(materials[j], texture);
        SgTextureDestroy(texture);   // the material holds it
        materials[j]->surface = SgSurfaceProperties{0.3f, 0.3f, 0.7f};
    }

    SgGeometry* geometry = SgGeometryCreate(4 * lineCount, 2 * lineCount, kGeometryFlags);
    if (!geometry || !geometry->texCoords[0] || !geometry->preLitLum || geometry->numMorphTargets < 1) {
        if (geometry)
            SgGeometryDestroy(geometry);
        releaseMaterials();
        return nullptr;
    }
    SgMorphTarget& target = geometry->morphTargets[0];
    const float slot = height / static_cast<float>(lineCount);
    const float quad = 0.95f * slot;
    const float half = width * 0.5f;
    bool ok = true;
    for (int32_t j = 0; j < lineCount; ++j) {
        const float o = kLineOffsets[lineCount - 1][j] * slot;
        const int32_t v = 4 * j;
        target.vertices[v] = {-half, o, 0.0f};
        target.vertices[v + 1] = {half, o, 0.0f};
        target.vertices[v + 2] = {half, o + quad, 0.0f};
        target.vertices[v + 3] = {-half, o + quad, 0.0f};
        // The lower edge takes v = 1, as the glyph rows run from the top down.
        geometry->texCoords[0][v] = {0.0f, 1.0f};
        geometry->texCoords[0][v + 1] = {1.0f, 1.0f};
        geometry->texCoords[0][v + 2] = {1.0f, 0.0f};
        geometry->texCoords[0][v + 3] = {0.0f, 0.0f};
        for (int32_t k = 0; k < 4; ++k)
            geometry->preLitLum[v + k] = SgRGBA{255, 255, 255, 255};
        const auto first = static_cast<uint16_t>(v);
        SgTriangle* a = &geometry->triangles[2 * j];
        SgTriangle* b = &geometry->triangles[2 * j + 1];
        SgTriangleSetVertexIndices(geometry, a, first, static_cast<uint16_t>(first + 1), static_cast<uint16_t>(first + 2));
        SgTriangleSetVertexIndices(geometry, b, first, static_cast<uint16_t>(first + 2), static_cast<uint16_t>(first + 3));
        ok = ok && SgTriangleSetMaterial(geometry, a, materials[j]) && SgTriangleSetMaterial(geometry, b, materials[j]);
    }
    releaseMaterials();   // the geometry's material list holds them now
    SgSphere sphere;
    if (ok && SgMorphTargetCalcBoundingSphere(&target, &sphere))
        target.boundingSphere = sphere;
    else
        ok = false;
    // The mesh is built after the triangles have their materials. A null frame stands for any
    // failure up to here, and the materials are already released, so only the atomic and the
    // geometry are left to free.
    SgAtomic* atomic = ok && SgGeometryBuildMesh(geometry) ? SgAtomicCreate() : nullptr;
    SgFrame* frame = atomic ? SgFrameCreate() : nullptr;
    if (!frame) {
        if (atomic)
            SgAtomicDestroy(atomic);
        SgGeometryDestroy(geometry);
        return nullptr;
    }
    SgAtomicSetGeometry(atomic, geometry, 0);
    SgGeometryDestroy(geometry);   // the atomic holds it
    atomic->base.object.flags = SG_ATOMIC_RENDER;
    SgFrameSetIdentity(frame);
    SgAtomicSetFrame(atomic, frame);
    return atomic;
}

// Takes the squared distance, so the limits are squared too. Halfway through the fade band gives
// 127, its start 254 and its end 0; beyond the limit, -1 means not drawn.
int32_t CRoadSigns::FadeAlpha(float d2)
{
    if (d2 > kDrawLimit)
        return -1;
    if (d2 >= kFadeStart)
        return static_cast<int32_t>((kDrawLimit - d2) / (kDrawLimit - kFadeStart) * 254.0f);
    return 255;
}

// Changes the geometry's own materials, so it shows on whatever shares them; CreateSignAtomic
// makes new ones for each sign.
void CRoadSigns::SetMaterialAlpha(SgAtomic* atomic, uint8_t alpha)
{
    SgGeometry* geometry = atomic ? atomic->geometry : nullptr;
    for (int32_t i = 0; geometry && i < geometry->matList.count; ++i)
        geometry->matList.materials[i]->colour.alpha = alpha;
}

void CRoadSigns::RenderSign(SgAtomic* atomic, const CVec3& cameraPosition)
{
    SgFrame* frame = atomic ? SgAtomicGetFrame(atomic) : nullptr;
    if (!frame)
        return;
    const SgV3d& at = SgFrameGetWorldMatrix(frame)->pos;
    const float dx = at.x - cameraPosition.x;
    const float dy = at.y - cameraPosition.y;
    const float dz = at.z - cameraPosition.z;
    const int32_t alpha = FadeAlpha(dx * dx + dy * dy + dz * dz);
    // Returns before the alpha is cast to a byte, where -1 would become 255 and show the sign in
    // full.
    if (alpha < 0)
        return;
    SetMaterialAlpha(atomic, static_cast<uint8_t>(alpha));
    if (atomic->renderCallback)
        atomic->renderCallback(atomic);
}
