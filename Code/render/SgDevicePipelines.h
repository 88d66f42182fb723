#pragma once
#include <cstdint>

#include "Code/scene/SgPlugin.h"

struct SgIm3DModule;
struct SgStream;

// The device's default object pipelines (atomics, world sectors, immediate mode), its scene plug-ins and the native
// vertex-data extension (0x510) of geometry and world sectors.

constexpr uint32_t SG_PLUGIN_NATIVE_DATA = 0x510;

// Creates the default atomic and world-sector pipelines (plug-in id 2) and makes them the engine defaults.
int32_t SgDeviceWorldOpen();
void SgDeviceWorldClose();

// Immediate mode: the default transform pipeline and the render pipeline shared by the five drawable types.
int32_t SgDeviceIm3DCreateTransformPipeline(SgIm3DModule* module);
int32_t SgDeviceIm3DCreateRenderPipelines(SgIm3DModule* module);
void SgDeviceIm3DDestroyTransformPipeline(SgIm3DModule* module);
void SgDeviceIm3DDestroyRenderPipelines(SgIm3DModule* module);

int32_t SgDevicePluginAttach();

SgStream* SgDeviceNativeDataStreamRead(SgStream* stream, int32_t length, void* object, int32_t offset, int32_t size);
SgStream* SgDeviceNativeDataStreamWrite(SgStream* stream, int32_t length, const void* object, int32_t offset,
                                        int32_t size);
int32_t SgDeviceNativeDataStreamSize(const void* object, int32_t offset, int32_t size);
SgStream* SgDeviceSectorNativeDataStreamRead(SgStream* stream, int32_t length, void* object, int32_t offset,
                                             int32_t size);
SgStream* SgDeviceSectorNativeDataStreamWrite(SgStream* stream, int32_t length, const void* object, int32_t offset,
                                              int32_t size);
int32_t SgDeviceSectorNativeDataStreamSize(const void* object, int32_t offset, int32_t size);
