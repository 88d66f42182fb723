/*
 * Builds a raster and wraps it in a texture, keeping any existing one of the right size.
 */
#include "Code/worldfx/EffectTexture.h"

#include "Code/scene/SgRaster.h"
#include "Code/scene/SgTexture.h"

void CEffectTexture::Init()
{
    if (texture && texture->raster && texture->raster->width == kSize && texture->raster->height == kSize)
        return;
    Release();
    SgRaster* raster = SgRasterCreate(kSize, kSize, 0, SG_RASTER_TYPE_CAMERA_TEXTURE);
    if (!raster)
        return;
    texture = SgTextureCreate(raster);
    // No texture took the raster over, so it must be freed here.
    if (!texture)
        SgRasterDestroy(raster);
}

void CEffectTexture::Release()
{
    if (texture)
        SgTextureDestroy(texture);
    texture = nullptr;
}
