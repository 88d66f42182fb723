#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"

class CPhysicalEntity;

// Buoyancy of a physical entity in the water.
class CBuoyancy {
public:
    // INTERIM: whether the entity is in water, with the buoyancy impulse (capped by the limit), its point and the water
    // level found; no water is loaded, so nothing floats.
    static bool Compute(CPhysicalEntity* entity, float limit, CVec3& point, CVec3& impulse, float& waterLevel)
    {
        (void)entity, (void)limit, (void)point, (void)impulse, (void)waterLevel;
        return false;
    }
};
