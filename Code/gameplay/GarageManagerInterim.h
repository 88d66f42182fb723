#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"

class CVehicleEntity;

// INTERIM: the garages; no garage exists yet, so no door model, no point inside one and nothing to release.
struct CGarageManager {
    static bool IsGarageDoorModel(int32_t) { return false; }
    static bool IsPointInGarage(const CVec3&) { return false; }
    static void ReleaseVehicle(CVehicleEntity*) {}
};
