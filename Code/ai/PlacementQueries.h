#pragma once

#include "Code/Core/Vec3.h"

class CPedEntity;
class CVehicleEntity;

// Moves the point to 1 unit above the higher of two ground probes below it; false, the point unchanged, when neither
// finds ground within 100 units.
bool SnapPointToGround(CVec3& point);

// INTERIM: the first vehicle touching a 0.25 sphere at the ped's position; no vehicle is found yet.
inline CVehicleEntity* FindVehicleTouchingPed(const CPedEntity* ped)
{
    (void)ped;
    return nullptr;
}
