/*
 * Makes one copy of a grime texture per dirt level, runs its colour bytes through DirtyTexel for
 * that level, and puts the chosen copy on a vehicle model's dirt materials. Create or CreateFrom
 * fills the shared ms_textures array, SetLevel and Get read it, and Destroy empties it. Until it
 * is filled, SetLevel changes nothing.
 */
#include "Code/render/VehicleDirtTextures.h"

#include <cstring>

#include "Code/render/GamePipelines.h"
#include "Code/render/TextureDictPool.h"
#include "Code/scene/SgMaterial.h"
#include "Code/scene/SgRaster.h"
#include "Code/scene/SgTexture.h"
#include "Code/scene/VehicleModelDef.h"

SgTexture* CVehicleDirtTextures::ms_textures[kLevelCount] = {};

namespace {

constexpr const char* kGrimeName = "vehiclegrunge256";
constexpr uint32_t kFilterLinear = 2;

// A new texture over a copy of the source's raster (same size and format, pixels copied).
SgTexture* CopyTexture(SgTexture* source)
{
    SgRaster* from = source ? source->raster : nullptr;
    if (!from)
        return nullptr;
    // The format goes above the low eight bits that hold the type: type 4 with format 5 gives
    // 0x504.
    SgRaster* to = SgRasterCreate(from->width, from->height, from->depth, from->type | (from->format << 8));
    if (!to)
        return nullptr;
    const uint8_t* src = SgRasterLock(from, 0, SG_RASTER_LOCK_READ);
    uint8_t* dst = SgRasterLock(to, 0, SG_RASTER_LOCK_WRITE);
    // A single memcpy is right just when both rasters have equal stride and height. The result is
    // kept so that both are unlocked before a mismatch is handled.
    const bool same = src && dst && from->stride == to->stride && from->height == to->height;
    if (same)
        std::memcpy(dst, src, static_cast<size_t>(from->stride) * static_cast<size_t>(from->height));
    if (dst)
        SgRasterUnlock(to);
    if (src)
        SgRasterUnlock(from);
    if (!same) {
        SgRasterDestroy(to);
        return nullptr;
    }
    SgTexture* copy = SgTextureCreate(to);
    // No texture holds the new raster yet, so it has to be destroyed here.
    if (!copy) {
        SgRasterDestroy(to);
        return nullptr;
    }
    copy->filterAddressing = source->filterAddressing;
    return copy;
}

void ApplyLevel(SgTexture* texture, int32_t level)
{
    SgRaster* raster = texture->raster;
    // Other depths keep the plain copied pixels, so their levels look alike.
    if (raster->depth != 32)
        return;
    uint8_t* pixels = SgRasterLock(raster, 0, SG_RASTER_LOCK_READ | SG_RASTER_LOCK_WRITE);
    if (!pixels)
        return;
    for (int32_t y = 0; y < raster->height; ++y) {
        // Rows are found by stride, which may exceed width * 4.
        uint8_t* p = pixels + static_cast<size_t>(y) * static_cast<size_t>(raster->stride);
        for (int32_t x = 0; x < raster->width; ++x, p += 4)
            for (int32_t c = 0; c < 3; ++c)
                p[c] = CVehicleDirtTextures::DirtyTexel(p[c], level);
    }
    SgRasterUnlock(raster);
}

} // namespace

void CVehicleDirtTextures::Create()
{
    SgTexture* source = CTextureDictPool::ReadTexture(CTextureDictPool::FindSlot("vehicle"), kGrimeName);
    if (!source)
        return;
    CreateFrom(source);
    // The copies have their own pixels, so the source can be released.
    SgTextureDestroy(source);
}

bool CVehicleDirtTextures::CreateFrom(SgTexture* source)
{
    if (!source)
        return false;
    // Replaces the low byte and keeps the rest, so 0x1106 becomes 0x1102. It is set on the source
    // before the loop because CopyTexture passes it on to each copy.
    source->filterAddressing = (source->filterAddressing & ~0xFFu) | kFilterLinear;
    for (int32_t i = 0; i < kLevelCount; ++i) {
        if (ms_textures[i])
            SgTextureDestroy(ms_textures[i]);
        ms_textures[i] = CopyTexture(source);
        // Stops with this level null and the lower ones already replaced.
        if (!ms_textures[i])
            return false;
        SgTextureSetName(ms_textures[i], kGrimeName);
        ApplyLevel(ms_textures[i], i);
    }
    return true;
}

void CVehicleDirtTextures::SetLevel(CVehicleModelDef* model, int32_t level)
{
    if (!model)
        return;
    // Clamps out-of-range levels: -3 becomes 0, and kLevelCount becomes kLevelCount - 1. Get
    // returns null for both instead.
    level = level < 0 ? 0 : (level >= kLevelCount ? kLevelCount - 1 : level);
    SgTexture* texture = ms_textures[level];
    if (!texture)
        return;
    for (int32_t i = 0; i < model->dirtMaterialCount; ++i)
        SgMaterialSetTexture(model->dirtMaterials[i], texture);
}

void CVehicleDirtTextures::Destroy()
{
    for (SgTexture*& t : ms_textures) {
        if (t) {
            SgTextureDestroy(t);
            // Cleared so that a later CreateFrom does not destroy the same texture again.
            t = nullptr;
        }
    }
    DestroyReflectivePipeline();
}

SgTexture* CVehicleDirtTextures::Get(int32_t level)
{
    return level >= 0 && level < kLevelCount ? ms_textures[level] : nullptr;
}
