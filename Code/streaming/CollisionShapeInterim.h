#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"

// INTERIM: the collision shape of a model, only the bounds the entity base reads (box corners, bounding sphere).
struct CCollisionShape {
    CVec3 boxMin;
    CVec3 boxMax;
    CVec3 sphereCentre;
    float sphereRadius;
    // INTERIM: the collision extension on clumps; registers nothing yet.
    static int32_t AttachPlugin() { return 1; }
};
