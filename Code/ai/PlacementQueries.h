#pragma once

#include "Code/Core/Vec3.h"

#include <cstdint>

class CPedEntity;
class CVehicleEntity;
class CWorldEntity;

// Moves the point to 1 unit above the higher of two ground probes below it; false, the point unchanged, when neither
// finds ground within 100 units.
bool SnapPointToGround(CVec3& point);

// INTERIM: whether no selected vehicle, ped or object lies within the radius of the point, tested horizontally,
// with up to the maximum count of them listed; no entity is found yet, so every area is clear.
inline bool IsAreaClearOfEntities(const CVec3& point, int32_t maxCount, CWorldEntity** out, bool vehicles, bool peds,
                                  bool objects, float radius)
{
    (void)point, (void)maxCount, (void)out, (void)vehicles, (void)peds, (void)objects, (void)radius;
    return true;
}

// INTERIM: the first vehicle touching a 0.25 sphere at the ped's position; no vehicle is found yet.
inline CVehicleEntity* FindVehicleTouchingPed(const CPedEntity* ped)
{
    (void)ped;
    return nullptr;
}
