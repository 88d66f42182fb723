#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"

class CPedEntity;
class CPedModelDef;

// Helpers the population's source files share.
namespace spawner {

// rand() / 2^31.
float Uniform();
// (rand() & 0xffff) / 65536.
float Uniform16();
// A roll of 100: 0..99.
int32_t Roll100();
bool KillFrenzyRunning();
const CPedModelDef* PedDef(int32_t model);
bool IsClumpLoaded(int32_t model);
CPedEntity* PlayerPed();
CVec3 Focus();
int32_t WantedLevel();
int32_t WeatherRegion();
// No vehicle, ped or object overlaps the circle (heights ignored).
bool IsAreaFree(const CVec3& point, float radius);

} // namespace spawner
