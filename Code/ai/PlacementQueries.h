#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"

class CPedEntity;
class CVehicleEntity;
class CWorldEntity;

// True when no vehicle, ped or object of the selected classes reaches within the radius of the point, heights
// ignored (buildings never count). A maximum of -1 means 2 and a radius of -1.0 means 0.75; up to the maximum of the
// entities found go into the list when one is given.
bool IsAreaClearOfEntities(const CVec3& point, int32_t maximum, CWorldEntity** found, bool vehicles, bool peds,
                           bool objects, float radius);

// The vehicle the ped stands inside: the first one touching a 0.25 sphere at the ped's position; apart from an
// ordinary car (kind 0, flag bit 10 clear) only when the two collision models touch.
CVehicleEntity* FindVehicleOverlappingPed(CPedEntity* ped);

// Moves the point to 1 unit above the higher of two ground probes below it; false, the point unchanged, when neither
// finds ground within 100 units.
bool SnapPointToGround(CVec3& point);
