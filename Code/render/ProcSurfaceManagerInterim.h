#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"

// INTERIM: the procedural surface objects (grass) around the camera; nothing is scanned yet, refreshes are counted.
struct CProcSurfaceManager {
    inline static int32_t refreshes = 0;
    static void Refresh(const CVec3&) { ++refreshes; }
};
