/*
 * Makes number plate textures by copying glyphs out of a character atlas, and picks the background
 * behind them. Init loads the atlas and keeps its raster locked, so that BuildPlateTexture can
 * read the pixels directly until ReleaseTextures unlocks it. SetupModelPlate puts a built texture
 * on a clump's plate material and returns that material, which ApplyToVehicle can then place in a
 * clump. Materials are recognised by the name of their texture. When the atlas could not be
 * locked, no plate texture is built and materials keep the one they have.
 */
#include "Code/worldfx/NumberPlates.h"

#include <cstring>
#include <vector>

#include "Code/Core/GameRandom.h"
#include "Code/render/SceneUtils.h"
#include "Code/render/SgDevice.h"
#include "Code/render/TextureDictPool.h"
#include "Code/scene/SgAtomic.h"
#include "Code/scene/SgClump.h"
#include "Code/scene/SgGeometry.h"
#include "Code/scene/SgMaterial.h"
#include "Code/scene/SgRaster.h"
#include "Code/scene/SgTexture.h"
#include "Code/worldfx/WeatherSystem.h"

namespace number_plates_detail {

constexpr int32_t kBlankGlyph = 36;   // row 9, column 0
constexpr int32_t kPlateWidth = 64;
constexpr int32_t kPlateHeight = 16;
constexpr uint8_t kPlateFilter = 1;

// Glyph number (row x 4 + column) of a plate character: A to Z, then 0 to 9; lower case as upper case.
int32_t PlateGlyph(char c)
{
    if (c >= 'a' && c <= 'z')
        return c - 'a';
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= '0' && c <= '9')
        return 26 + (c - '0');
    return kBlankGlyph;
}

// A missing material or one without a texture never matches.
bool NamedNoCase(const SgMaterial* material, const char* name)
{
    return material && material->texture && SgStringCompareNoCase(material->texture->name, name) == 0;
}

// Every material of every atomic of the clump, collected first so that callers may edit the material lists.
struct MaterialUse {
    SgGeometry* geometry;
    SgMaterial* material;
};

// The pointers are borrowed, with no reference taken, so the list is good only while the clump
// keeps its materials. A null clump gives an empty list, and a material used in two places appears
// twice.
std::vector<MaterialUse> ClumpMaterials(SgClump* clump)
{
    std::vector<MaterialUse> uses;
    if (!clump)
        return uses;
    SgClumpForEachAtomic(
        clump,
        [](SgAtomic* atomic, void* data) -> SgAtomic* {
            auto* out = static_cast<std::vector<MaterialUse>*>(data);
            SgGeometry* g = atomic->geometry;
            for (int32_t i = 0; g && i < g->matList.count; ++i)
                out->push_back({g, g->matList.materials[i]});
            return atomic;
        },
        &uses);
    return uses;
}

// If the type has no loaded background, the material keeps its present texture.
void SetBackground(SgMaterial* material, uint8_t type)
{
    if (SgTexture* background = CNumberPlates::Background(type))
        SgMaterialSetTexture(material, background);
}

void ReleaseTextures()
{
    if (CNumberPlates::charSet) {
        // A non-null pixel pointer is the record that the lock is still held; the raster has to be
        // unlocked before the texture that owns it goes.
        if (CNumberPlates::charSetPixels && CNumberPlates::charSet->raster)
            SgRasterUnlock(CNumberPlates::charSet->raster);
        SgTextureDestroy(CNumberPlates::charSet);
    }
    CNumberPlates::charSet = nullptr;
    CNumberPlates::charSetPixels = nullptr;
    for (SgTexture*& background : CNumberPlates::backgrounds) {
        if (background)
            SgTextureDestroy(background);
        background = nullptr;
    }
}

} // namespace number_plates_detail

using namespace number_plates_detail;

// The result speaks for the atlas alone: backgrounds that failed to load stay null and do not make
// it false. Releasing first allows repeated calls without leaking textures or a lock.
bool CNumberPlates::Init()
{
    ReleaseTextures();
    // The names are looked up in the plate dictionary; the push and pop give the caller its own
    // current dictionary back.
    CTextureDictPool::PushCurrent();
    CTextureDictPool::SetCurrent(CTextureDictPool::FindSlot(kDictionary), nullptr);
    charSet = SgTextureRead(kCharSetName, nullptr);
    for (int32_t i = 0; i < 3; ++i)
        backgrounds[i] = SgTextureRead(kBackgroundNames[i], nullptr);
    CTextureDictPool::PopCurrent();

    if (charSet)
        charSet->filterAddressing = kCharSetFilterAddressing;
    for (SgTexture* background : backgrounds)
        if (background)
            background->filterAddressing = kBackgroundFilterAddressing;
    SgRaster* raster = charSet ? charSet->raster : nullptr;
    charSetPixels = raster ? SgRasterLock(raster, 0, SG_RASTER_LOCK_READ) : nullptr;
    // An atlas narrower or shorter than its glyph table would be read past its end: it counts as not locked.
    if (charSetPixels && (raster->depth != 32 || raster->width < kAtlasWidth ||
                          raster->height < kCharSetRows * kGlyphRows || raster->stride < kAtlasWidth * 4)) {
        SgRasterUnlock(raster);
        charSetPixels = nullptr;
    }
    return charSetPixels != nullptr;
}

void CNumberPlates::Shutdown()
{
    // The textures and the lock are let go before the dictionary slot is cleared.
    ReleaseTextures();
    CTextureDictPool::ClearSlot(CTextureDictPool::FindSlot(kDictionary));
}

// Writes two letters and two digits, then groups of a blank, a digit and two letters: a count of 8
// gives the form "AB12 3CD". Only whole groups are written, so a count of 6 fills just four
// characters. No terminator is added; that is left to the caller. A count below 4 writes nothing
// and returns 0.
int32_t CNumberPlates::GenerateText(char* buffer, int32_t count)
{
    if (count < 4)
        return 0;
    auto letter = [] { return static_cast<char>('A' + GameRandomBelow(23)); };
    auto digit = [] { return static_cast<char>('0' + GameRandomBelow(9)); };
    buffer[0] = letter();
    buffer[1] = letter();
    buffer[2] = digit();
    buffer[3] = digit();
    for (int32_t at = 4; at + 4 <= count; at += 4) {
        buffer[at] = ' ';
        buffer[at + 1] = digit();
        buffer[at + 2] = letter();
        buffer[at + 3] = letter();
    }
    return 1;
}

// Byte offset of a glyph's top left pixel. 'K' is glyph 10, so column 2 and row 2: two glyph
// widths plus two glyph heights of atlas rows.
int32_t CNumberPlates::GlyphOffset(char c, int32_t stride)
{
    const int32_t glyph = PlateGlyph(c);
    return (glyph % 4) * kGlyphBytes + (glyph / 4) * kGlyphRows * stride;
}

SgTexture* CNumberPlates::Background(uint8_t type)
{
    // Region 1 gives background 2, regions 3 and 4 give 1, and the others give 0. Any other type
    // of 3 or above has no background and returns null.
    if (type == kTypeByRegion) {
        switch (CWeatherSystem::weatherRegion) {
        case 1: type = 2; break;
        case 3:
        case 4: type = 1; break;
        default: type = 0; break;
        }
    }
    return type < 3 ? backgrounds[type] : nullptr;
}

// The caller owns the texture returned. On every failure the raster made here is destroyed and
// null is returned.
SgTexture* CNumberPlates::BuildPlateTexture(const char* text)
{
    const int32_t sourceStride = charSet && charSet->raster ? charSet->raster->stride : 0;
    if (!charSetPixels || sourceStride == 0)
        return nullptr;
    SgRaster* raster = SgRasterCreate(kPlateWidth, kPlateHeight, 32, kPlateRasterFlags);
    if (!raster)
        return nullptr;
    uint8_t* pixels = SgRasterLock(raster, 0, SG_RASTER_LOCK_WRITE | SG_RASTER_LOCK_NOFETCH);
    if (!pixels || raster->stride == 0) {
        if (pixels)
            SgRasterUnlock(raster);
        SgRasterDestroy(raster);
        return nullptr;
    }
    // The text may be shorter than the plate: blanks follow its end.
    char shown[kPlateChars + 1] = {};
    // Once set, the flag stays set, so the text is never read past its terminator; a null text
    // gives an all-blank plate.
    bool ended = text == nullptr;
    for (int32_t i = 0; i < kPlateChars; ++i) {
        if (!ended && text[i] == '\0')
            ended = true;
        shown[i] = ended ? ' ' : text[i];
    }
    for (int32_t i = 0; i < kPlateChars; ++i) {
        const uint8_t* from = charSetPixels + GlyphOffset(shown[i], sourceStride);
        uint8_t* to = pixels + i * kGlyphBytes;
        // Rows are copied one at a time because the atlas and the plate each have their own
        // stride.
        for (int32_t row = 0; row < kGlyphRows; ++row)
            std::memcpy(to + row * raster->stride, from + row * sourceStride, kGlyphBytes);
    }
    SgRasterUnlock(raster);
    if (GlRasterExt* ext = GlRasterGetExt(raster))
        ext->flags |= GL_RASTER_HINT_DECAL_BIAS;
    // From here the texture holds the raster; only if it could not be made does the raster have to
    // be destroyed directly.
    SgTexture* texture = SgTextureCreate(raster);
    if (!texture) {
        SgRasterDestroy(raster);
        return nullptr;
    }
    // The name is the text without the padding blanks, and the zeroed extra character ends it. It
    // replaces the name by which the plate material was found.
    char name[kPlateChars + 1] = {};
    for (int32_t i = 0; text && i < kPlateChars && text[i]; ++i)
        name[i] = text[i];
    SgTextureSetName(texture, name);
    // Only the low byte is replaced, so the addressing bits above it survive: 0x1106 becomes
    // 0x1101.
    texture->filterAddressing = (texture->filterAddressing & ~0xFFu) | kPlateFilter;
    return texture;
}

// Returns the last plate material found, even if its texture could not be built, or null if there
// is none. A built texture is named after the text, so a later search of the same clump for
// "carplate" normally no longer finds that material.
SgMaterial* CNumberPlates::SetupModelPlate(SgClump* clump, const char* text, uint8_t backgroundType)
{
    SgMaterial* plate = nullptr;
    for (const MaterialUse& use : ClumpMaterials(clump)) {
        if (NamedNoCase(use.material, "carplate")) {
            if (SgTexture* texture = BuildPlateTexture(text)) {
                SgMaterialSetTexture(use.material, texture);
                SgTextureDestroy(texture);   // the material holds it
            }
            plate = use.material;
        } else if (NamedNoCase(use.material, "carpback")) {
            SetBackground(use.material, backgroundType);
        }
    }
    return plate;
}

// Returns 0 only for a null plate material; 1 does not say that any material in the clump matched.
int32_t CNumberPlates::ApplyToVehicle(SgClump* clump, SgMaterial* plateMaterial, uint8_t backgroundType)
{
    if (!plateMaterial)
        return 0;
    for (const MaterialUse& use : ClumpMaterials(clump)) {
        if (NamedNoCase(use.material, "carplate"))
            ReplaceGeometryMaterial(use.geometry, use.material, plateMaterial);
        else if (NamedNoCase(use.material, "carpback"))
            SetBackground(use.material, backgroundType);
    }
    return 1;
}
