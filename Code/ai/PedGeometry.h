#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"
#include "Code/Core/WorldEntity.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/peds/PedEntity.h"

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
    // INTERIM: the point to head for round a sphere in the ground plane: the target (moved onto the sphere along the
    // start-to-target line when it lies inside) when the way from the ped keeps out of the sphere, else the point of
    // the sphere's surface nearest that way. No walls or further peds are considered.
    static bool PointRoundSphere(const CPedEntity* ped, const CBoundingSphere& sphere, const CVec3& start,
                                 const CVec3& target, CVec3& out);
    // INTERIM: whether the viewer sees the target (in front only when asked, within 40 units, line clear): the
    // ped's own sight test stands in.
    static bool CanPedSeePed(CPedEntity* viewer, CPedEntity* target, bool inFrontOnly)
    {
        return viewer && target && viewer->CanSeeEntity(target, !inFrontOnly);
    }
    // INTERIM: the nearest point of the entity's box outline; the entity's position stands in.
    static void NearestPointOnEntityBox(const CWorldEntity* entity, const CVec3& position, CVec3& out)
    {
        (void)position;
        out = entity->GetPosition();
    }
    // INTERIM: the side (0-3) of the entity's collision box that faces the point; -1 (no side known) for now.
    static int32_t FacedBoxSide(const CWorldEntity* entity, const CVec3& point)
    {
        (void)entity;
        (void)point;
        return -1;
    }
    // INTERIM: the box corners between two sides at the given height, at most max; none found for now.
    static bool CornersBetweenSides(const CWorldEntity* entity, int32_t fromSide, int32_t toSide, float z,
                                    CVec3* corners, int32_t max, int32_t* count)
    {
        (void)entity, (void)fromSide, (void)toSide, (void)z, (void)corners, (void)max;
        *count = 0;
        return false;
    }
    // INTERIM: the point projected onto the plane of a box side; the point itself while sides are unknown.
    static CVec3 ProjectOntoBoxSide(const CWorldEntity* entity, int32_t side, const CVec3& point)
    {
        (void)entity, (void)side;
        return point;
    }
};
