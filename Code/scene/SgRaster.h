#pragma once
#include <cstdint>

#include "Code/scene/SgPlugin.h"

struct SgImage;

// Pixel data owned by the graphics device (a texture, a render target, the screen). Every operation goes through the
// device's standard functions; the arguments each one receives are listed with SgRasterCreate below.

struct SgRaster {
    SgRaster* parent;     // itself unless a sub-raster
    uint8_t* pixels;      // of the locked level; null when unlocked
    uint8_t* palette;
    int32_t width;
    int32_t height;
    int32_t depth;
    int32_t stride;
    int16_t offsetX;
    int16_t offsetY;
    uint8_t type;
    uint8_t privateFlags; // bits 3-7 of the creation flags (0x80: no storage)
    uint8_t format;
    int32_t savedWidth;   // the raster's own size while a mip level is locked
    int32_t savedHeight;
    void* deviceData;
    void* databaseEntry;  // the texture-database entry that owns the raster, or null
    // raster extension data follows, beginning with the device's
};

// Raster types (low byte of the creation flags).
constexpr int32_t SG_RASTER_TYPE_NORMAL = 0;
constexpr int32_t SG_RASTER_TYPE_TEXTURE = 4;
constexpr int32_t SG_RASTER_TYPE_CAMERA_TEXTURE = 5;

// Format bits (high byte of the creation flags, and the raster's format byte shifted left 8).
constexpr int32_t SG_RASTER_FORMAT_AUTO_MIPMAP = 0x1000;
constexpr int32_t SG_RASTER_FORMAT_PAL8 = 0x2000;
constexpr int32_t SG_RASTER_FORMAT_PAL4 = 0x4000;
constexpr int32_t SG_RASTER_FORMAT_MIPMAP = 0x8000;
constexpr int32_t SG_RASTER_FORMAT_PIXEL_MASK = 0x0F00;   // the device's pixel-format code

// Lock modes.
constexpr int32_t SG_RASTER_LOCK_WRITE = 1;
constexpr int32_t SG_RASTER_LOCK_READ = 2;
constexpr int32_t SG_RASTER_LOCK_NOFETCH = 4;

struct SgRasterPosition {
    int32_t x;
    int32_t y;
};

extern SgPluginRegistry sgRasterRegistry;

// Engine plug-in 0x407.
int32_t SgRasterModuleAttach();

// Standard-function arguments (out, inOut, number):
//   create 4 (raster, null, flags)          destroy 5 (null, raster, 0)
//   image from raster 6 (image, raster, 0)  raster from image 7 (raster, image, 0)
//   find raster format 9 (raster record to fill with width, height, depth, format and type; image; raster type)
//   set context 11 (null, raster, 0)        lock 15 (void** pixels, raster, mode | level << 8)
//   unlock 16 (null, raster, 0)             render 19 (raster, SgRasterPosition*, 0)
//   show 20 (raster, window parameter, flags)
//   palette lock 23 (void** palette, raster, mode), palette unlock 24 (null, raster, 0)
//   level count 28 (int32_t* count, raster, 0)
SgRaster* SgRasterCreate(int32_t width, int32_t height, int32_t depth, int32_t flags);
int32_t SgRasterDestroy(SgRaster* raster);
uint8_t* SgRasterLock(SgRaster* raster, uint8_t level, int32_t mode);
SgRaster* SgRasterUnlock(SgRaster* raster);
uint8_t* SgRasterLockPalette(SgRaster* raster, int32_t mode);
SgRaster* SgRasterUnlockPalette(SgRaster* raster);
int32_t SgRasterGetNumLevels(SgRaster* raster);
inline int32_t SgRasterGetFormat(const SgRaster* raster) { return raster->format << 8; }

SgImage* SgImageSetFromRaster(SgImage* image, SgRaster* raster);
SgRaster* SgRasterSetFromImage(SgRaster* raster, SgImage* image);
SgImage* SgImageFindRasterFormat(SgImage* image, int32_t rasterType, int32_t* width, int32_t* height, int32_t* depth,
                                 int32_t* flags);

SgRaster* SgRasterPushContext(SgRaster* raster);
SgRaster* SgRasterPopContext();
SgRaster* SgRasterGetCurrentContext();
SgRaster* SgRasterRender(SgRaster* raster, int32_t x, int32_t y);
SgRaster* SgRasterShowRaster(SgRaster* raster, void* deviceWindow, uint32_t flags);

int32_t SgRasterRegisterPlugin(int32_t size, uint32_t pluginId, SgPluginObjectFn constructor,
                               SgPluginObjectFn destructor, SgPluginCopyFn copy);
int32_t SgRasterGetPluginOffset(uint32_t pluginId);
