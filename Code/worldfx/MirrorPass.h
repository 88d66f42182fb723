#pragma once
#include <cstdint>

#include "Code/worldfx/VehicleReflection.h"

// The mirror and car-reflection passes.
class CMirrorPass {
public:
    // INTERIM: the mirror pass's per-frame set-up; no mirror is placed yet.
    static void Update() {}
    // INTERIM: the mirror mode (0 none) is the car reflection's mode until the mirror pass keeps its own.
    static int32_t mirrorMode() { return CVehicleReflection::mode; }
};
