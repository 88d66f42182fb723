#pragma once
#include <cstddef>
#include <cstdint>

#include "Code/scene/SgEngine.h"

struct SgRaster;
struct SgCamera;
struct RqTarget;

// State shared by the GL device's units (rasters, drawing, native textures). Game thread only.

struct GlStateCache {
    SgRaster* texture;   // stage 0's raster
    SgRaster** textures; // the four one-stage arrays, allocated at device start
    int32_t* filter;
    int32_t* addressU;
    int32_t* addressV;
    int32_t depthTest = 1;
    int32_t depthWrite = 1;
    int32_t srcBlend = 5;
    int32_t dstBlend = 6;
    int32_t vertexAlpha;
    int32_t fog;
    uint32_t fogColour;
    int32_t cull = 2;
    int32_t textureBlend;
    uint8_t latchBias;
    uint8_t latchNormals;
    uint8_t latchDetail;
    uint8_t latchNoDepthWrite;
    uint8_t latchDecal;
};

struct GlDeviceState {
    SgMemoryFunctions memory;
    GlStateCache cache;
    SgCamera* camera;          // current camera, between its begin and end update
    SgRaster* cameraRaster;    // its colour raster
    RqTarget* savedTarget;     // selected when the current camera's update began
    SgRaster* context;         // the raster render and clear functions draw into
    int32_t presentSkip;
};

extern GlDeviceState gGlDevice;

// Pixel buffers and palettes go through the engine's memory functions.
void* GlAlloc(size_t size);
void GlFree(void* block);

void GlDeviceStart();
void GlDeviceStop();
void GlCameraFogRange(float* start, float* end);
