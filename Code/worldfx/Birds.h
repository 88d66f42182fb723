#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"

// The birds that fly over the world.
class CBirds {
public:
    // INTERIM: a shot along a line kills the birds it passes; no birds fly yet, the shots are counted.
    inline static int32_t shots = 0;
    static void HandleShot(const CVec3&, const CVec3&) { ++shots; }
    // INTERIM: no birds fly yet; nothing to draw.
    static void Render() {}
};
