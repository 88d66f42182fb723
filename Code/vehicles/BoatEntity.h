#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"

class CVehicleEntity;

// INTERIM: the boat class; only the wake points the water model adds, counted.
struct CBoatEntity {
    inline static int32_t wakePoints = 0;
    static void AddWakePoint(CVehicleEntity*, const CVec3&) { ++wakePoints; }
};
