/*
 * Holds the shared reflection state, starting with mode 0 and no raster.
 */
#include "Code/worldfx/VehicleReflection.h"

int32_t CVehicleReflection::mode = 0;
SgRaster* CVehicleReflection::carReflectionColourRaster = nullptr;
