#pragma once

#include "Code/Core/Vec3.h"

// INTERIM: the fire-hydrant water effect: no effect.
struct HydrantEffect {
    static void Start(const CVec3&) {}
};
