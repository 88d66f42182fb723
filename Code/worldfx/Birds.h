#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"

// INTERIM: the flocks of birds; none fly yet, so a shot line hits none. The shot lines are counted.
class CBirds {
public:
    inline static int32_t shotLines = 0;
    static void HandleShot(const CVec3&, const CVec3&) { ++shotLines; }
};
