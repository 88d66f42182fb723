#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"
#include "Code/Core/WorldEntity.h"

class CPedEntity;
class CPhysicalEntity;
struct CBoundingSphere;
struct CCollisionSphere;
struct CWaypointList;

// Stateless geometry of a ped against the entities around it. Sides are numbered 0 front, 1 left, 2 back, 3 right.
// An outline is the rectangle around an entity at a given height, grown by OutlineMargin, with its corners
// counter-clockwise front-left, back-left, back-right, front-right and its front along the entity's longer horizontal
// axis; edge plane i runs from corner i - 1 to corner i, its value positive outside.
class CPedGeometry {
public:
    // Room for a ped around every outline; route planning narrows it for one test.
    static float OutlineMargin;

    // Walkable check results.
    enum : int32_t { WALK_TOO_STEEP = 0, WALK_LINE_BLOCKED = 1, WALK_WATER = 2, WALK_NO_GROUND = 3, WALK_OK = 4 };

    // The quarter around the ped's current heading in which the point lies.
    static int32_t QuadrantOfPoint(const CPedEntity* ped, const CVec3& point);
    // The side of the entity that faces against the direction (a later side wins a tie).
    static int32_t SideFacing(const CWorldEntity* entity, const CVec3& direction);
    // The side the other's motion comes at.
    static int32_t SideHitBy(const CWorldEntity* entity, const CPhysicalEntity* other);
    // Front, left, back and right directions of the entity.
    static void EntitySideDirections(const CWorldEntity* entity, CVec3 out[4]);

    static bool EntityOutlineCorners(const CWorldEntity* entity, CVec3 corners[4], float z);
    static void OutlineEdgePlanes(const CVec3 corners[4], CVec3 normals[4], float offsets[4]);
    static void EntityBoxEdgePlanes(const CWorldEntity* entity, CVec3 normals[4], float offsets[4], float z);
    // The side of the outline (at the point's height) toward which the point lies; 0 when no wedge holds it.
    static int32_t SideOfEntityBox(const CVec3& point, const CWorldEntity* entity);
    static int32_t SideOfEntityBoxForEntity(const CWorldEntity* a, const CWorldEntity* b);
    // A sphere around the outline at the ped's height.
    static void EntityOutlineSphere(const CPedEntity* ped, const CWorldEntity* entity, CCollisionSphere& out);

    static bool NearestPointOnOutline(const CVec3& point, const CVec3 corners[4], CVec3& out);
    static bool NearestPointOnEntityBox(const CPedEntity* ped, const CWorldEntity* entity, CVec3& out);
    static bool NearestPointOnEntityBoxAt(const CVec3& point, const CWorldEntity* entity, CVec3& out);

    // True when the segment from the ped to the target misses the outline; else false with the length inside.
    static bool SegmentMissesEntity(const CPedEntity* ped, const CVec3& target, const CWorldEntity* entity, float& length);
    // The corners to pass around the entity on the way from `from` to `to`, with `to` stored uncounted after them;
    // 0 when no route is needed or none was found, else 1 (clockwise) or 2 (counter-clockwise). Mode 1 and 2 force
    // the way, mode 0 chooses it by what blocks the legs and by length.
    static int32_t PlanRouteAroundEntity(const CPedEntity* ped, const CVec3& from, const CWorldEntity* entity, const CVec3& to,
                                         CWaypointList& route, int32_t mode);
    static int32_t PlanRouteAroundEntityFromPed(const CPedEntity* ped, const CWorldEntity* entity, const CVec3& to,
                                                CWaypointList& route, int32_t mode);
    // The point to head for past a sphere on the way to the target; true when a detour point was made.
    static bool DetourAroundSphere(const CPedEntity* ped, const CCollisionSphere& sphere, const CVec3& reference,
                                   const CVec3& target, CVec3& outTarget, CVec3& detour);
    // The point to head for past a sphere (the detour point, or the target itself when the way keeps clear); always
    // gives one.
    static bool PointRoundSphere(const CPedEntity* ped, const CBoundingSphere& sphere, const CVec3& start,
                                 const CVec3& target, CVec3& out);
    static bool LineMissesEntityModel(const CVec3& from, const CVec3& to, const CWorldEntity* entity);
    // Whether a ped can walk straight from one point to the other in 1-unit steps (WALK_* codes).
    static int32_t CheckWalkable(const CVec3& from, const CVec3& to, int32_t steps, float heightLimit);
    // The left or right edge normal of the entity's outline on the ped's side.
    static void SideNormalTowardPed(const CPedEntity* ped, const CWorldEntity* entity, CVec3& normal);
    static bool HasLandingAhead(const CPedEntity* ped, const CWorldEntity* entity, const CVec3& contactNormal);
    static bool IsWayAheadClear(const CPedEntity* ped, const CWorldEntity* entity);
    // A sight line of at most 40 units from the viewer's eyes to the target's chest (lower for a crouching target).
    static bool CanPedSeePed(const CPedEntity* viewer, const CPedEntity* target, bool inFrontOnly);
    static bool IsPedUnsupported(const CPedEntity* ped);
    // The target moved clear of the scanned vehicles and peds near it and out of buildings.
    static void AdjustTargetForNearbyEntities(const CPedEntity* ped, const CVec3& target, CVec3& out);
    static bool IsNearEntity(const CPedEntity* ped, const CVec3& point, const CWorldEntity* entity);
    // True when the point lies at least width / 2 inside every edge of the entity's outline.
    static bool IsPointDeepInsideEntity(const CWorldEntity* entity, const CVec3& point, float width);

    // The side of the entity's outline toward which the point lies (SideOfEntityBox, as the door walk names it).
    static int32_t FacedBoxSide(const CWorldEntity* entity, const CVec3& point) { return SideOfEntityBox(point, entity); }
    // The outline corners (at height z) passed going round from one side to the other the shorter way, at most max;
    // false for a side outside 0..3. Opposite sides go by the way with the shorter walk from the ped's side to the
    // door's side point, measured between the two points given.
    static bool CornersBetweenSides(const CWorldEntity* entity, int32_t fromSide, int32_t toSide, float z,
                                    CVec3* corners, int32_t max, int32_t* count, const CVec3& fromPoint,
                                    const CVec3& toPoint);
    // The point projected onto the edge plane of that side of the entity's outline (its height kept).
    static CVec3 ProjectOntoBoxSide(const CWorldEntity* entity, int32_t side, const CVec3& point);
};
