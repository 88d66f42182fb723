#pragma once

#include "Code/Core/Vec3.h"

// INTERIM: point lights for this frame (at most 32); none are lit yet.
class CDynamicLights {
public:
    static void QueueLight(const CVec3&, float, float, float, float) {}
};
