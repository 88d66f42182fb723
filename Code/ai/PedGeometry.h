#pragma once
#include "Code/Core/Vec3.h"
#include "Code/Core/WorldEntity.h"

class CPedEntity;

// Geometry queries of a ped against the entities around it.
class CPedGeometry {
public:
    // INTERIM: moving a seek point clear of the vehicles and peds the ped scanned near it; the point is kept.
    static void AdjustSeekPoint(const CPedEntity* ped, const CVec3& point, CVec3& out)
    {
        (void)ped;
        out = point;
    }
    // INTERIM: the nearest point of the entity's box outline; the entity's position stands in.
    static void NearestPointOnEntityBox(const CWorldEntity* entity, const CVec3& position, CVec3& out)
    {
        (void)position;
        out = entity->GetPosition();
    }
};
