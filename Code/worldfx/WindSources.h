#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"

// INTERIM: the frame's wind sources (rotor downwash and the like); nothing is blown yet, the sources of the frame
// are counted and the last one kept.
class CWindSources {
public:
    inline static int32_t added = 0;
    inline static int32_t lastKind = -1;
    inline static CVec3 lastPosition{0.0f, 0.0f, 0.0f};
    inline static float lastStrength = 0.0f;
    static void AddSource(int32_t kind, const CVec3& position, float strength)
    {
        ++added;
        lastKind = kind;
        lastPosition = position;
        lastStrength = strength;
    }
};
