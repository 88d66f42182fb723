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
// 1 when the device's cached depth write is on.
int32_t GlIsDepthWriteOn();
