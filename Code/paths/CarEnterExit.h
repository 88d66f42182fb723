#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"

class CPedEntity;
class CVehicleEntity;

// INTERIM: the entry points of vehicles.
class CCarEnterExit {
public:
    // INTERIM: reachable as the vehicle says; the point is the vehicle's position.
    static bool FindEntryPoint(const CPedEntity* ped, const CVehicleEntity* vehicle, CVec3* point, int32_t* value);
};
