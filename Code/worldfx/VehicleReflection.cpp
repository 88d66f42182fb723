#include "Code/worldfx/VehicleReflection.h"

int32_t CVehicleReflection::mode = 0;
SgRaster* CVehicleReflection::carReflectionColourRaster = nullptr;
// INTERIM: nothing loaded or drawn yet.
void CVehicleReflection::RenderMap(SgCamera*) {}
// INTERIM: nothing loaded or drawn yet.
void CVehicleReflection::Prepare() {}
// INTERIM: nothing loaded or drawn yet.
void CVehicleReflection::Begin(int32_t) {}
// INTERIM: nothing loaded or drawn yet.
void CVehicleReflection::End(int32_t) {}
