#pragma once
#include <cstdint>

#include "Code/scene/SgEngine.h"

// The graphics device as the scene library sees it: the system-message entry and the device record.

int32_t SgDeviceSystem(int32_t message, void* out, void* in, int32_t number);
const SgDeviceRecord* SgDeviceGetRecord();
int32_t SgDeviceRenderStateSet(int32_t state, intptr_t value);
int32_t SgDeviceRenderStateGet(int32_t state, void* value);
// Registers the device's raster data (raster plug-in 0x40C); 1 on success.
int32_t SgDeviceRegisterPlugin();

struct RqTexture;
struct RqTarget;
struct SgRaster;

// The device's extension of every raster (raster plug-in 0x40C).
struct GlRasterExt {
    RqTexture* texture;          // queue texture or null
    int32_t lastFilter;
    int32_t lockCount;           // camera rasters only
    int32_t compressedFormat;    // 0 none, 1 DXT1, 3 DXT3, 5 DXT5
    uint8_t cube;
    uint8_t alpha;
    RqTarget* target;            // camera textures only
    uint32_t flags;              // hint flags read when drawing (0x10 ... 0x400), 0x100 CPU copy kept
    uint8_t* cpuPixels;          // RGBA8888 copy of the top level when flag 0x100 is set
};

constexpr uint32_t kGlRasterExtPluginId = 0x40C;

// The raster's device extension; null before the device has registered it.
GlRasterExt* GlRasterGetExt(SgRaster* raster);

// 1 when the device's cached depth write is on.
int32_t GlIsDepthWriteOn();
