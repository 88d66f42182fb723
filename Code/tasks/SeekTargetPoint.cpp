/*
 * Computes the world position a ped should head for, given the entity it seeks. Each ComputePoint
 * overwrites its output and keeps no state, so it can be called again whenever the entity has
 * moved. Some answers come straight from the entity's position or box, while others pass through
 * CPedGeometry, which takes the ped into account.
 */
#include "Code/tasks/SeekTargetPoint.h"

#include <cmath>

#include "Code/Core/GeneralMaths.h"
#include "Code/Core/PlacementMatrix.h"
#include "Code/Core/WorldEntity.h"
#include "Code/ai/PedGeometry.h"
#include "Code/peds/PedEntity.h"
#include "Code/streaming/CollisionShape.h"

namespace {

// The entity's forward axis in the ground plane, from its matrix or its heading.
void ForwardOf(const CWorldEntity* entity, float& x, float& y)
{
    // The pair is not normalised: a pitched entity gives a shorter one. The radial point uses only
    // its direction, so the length does no harm.
    if (entity->m_matrix) {
        x = entity->m_matrix->forward.x;
        y = entity->m_matrix->forward.y;
    } else {
        const float h = entity->m_placement.heading;
        x = -std::sin(h);
        y = std::cos(h);
    }
}

// The entity's right and forward axes: the matrix rows, else flat axes from its heading.
void AxesOf(const CWorldEntity* entity, CVec3& right, CVec3& forward)
{
    if (entity->m_matrix) {
        right = entity->m_matrix->right;
        forward = entity->m_matrix->forward;
    } else {
        const float h = entity->m_placement.heading;
        right = CVec3(std::cos(h), std::sin(h), 0.0f);
        forward = CVec3(-std::sin(h), std::cos(h), 0.0f);
    }
}

} // namespace

void CSeekPosCalculator::ComputePoint(const CPedEntity*, const CWorldEntity* entity, CVec3& out) const
{
    out = entity->GetPosition();
}

void CSeekPosCalculatorEntity::ComputePoint(const CPedEntity*, const CWorldEntity* entity, CVec3& out) const
{
    out = entity->GetPosition();
}

void CSeekTargetPointRadial::ComputePoint(const CPedEntity* ped, const CWorldEntity* entity, CVec3& out) const
{
    // The entity faces +y at (10, 10) with radius 2: angle 0 gives (10, 8), and a quarter turn
    // gives (12, 10), on its right.
    float fx, fy;
    ForwardOf(entity, fx, fy);
    // The heading from the tip of the forward axis back to the origin: angle 0 lies behind the entity.
    const float h = WrapAngleRadians(WrapAngleRadians(DirectionAngleRadians(0.0f, 0.0f, fx, fy)) + angle);
    const CVec3& p = entity->GetPosition();
    CPedGeometry::AdjustTargetForNearbyEntities(ped, CVec3(p.x - std::sin(h) * radius, p.y + std::cos(h) * radius, p.z), out);
}

void CSeekTargetPointOffset::ComputePoint(const CPedEntity* ped, const CWorldEntity* entity, CVec3& out) const
{
    // The offset is added along world axes and does not turn with the entity.
    CPedGeometry::AdjustTargetForNearbyEntities(ped, entity->GetPosition() + offset, out);
}

void CSeekTargetPointBoxNearest::ComputePoint(const CPedEntity* ped, const CWorldEntity* entity, CVec3& out) const
{
    CPedGeometry::NearestPointOnEntityBox(ped, entity, out);
}

void CSeekTargetPointBoxSide::ComputePoint(const CPedEntity*, const CWorldEntity* entity, CVec3& out) const
{
    constexpr float kClearance = 0.5f;
    // An entity without a collision shape counts as a point.
    CVec3 boxMin(0.0f, 0.0f, 0.0f);
    CVec3 boxMax(0.0f, 0.0f, 0.0f);
    if (const CCollisionShape* shape = entity->GetCollisionShape()) {
        boxMin = shape->box.min;
        boxMax = shape->box.max;
    }
    // Sides 0 to 2 lie on the left and 3 to 5 on the right, each running front, middle, back. For
    // a box of x -1..1 and y -2..2, side 4 gives (1.5, 0) and side 5 gives (1.5, -1).
    const float across = side < 3 ? boxMin.x - kClearance : boxMax.x + kClearance;
    const int32_t place = side % 3;
    const float along = place == 0 ? boxMax.y * 0.5f : (place == 1 ? 0.0f : boxMin.y * 0.5f);
    CVec3 right, forward;
    AxesOf(entity, right, forward);
    // Uses the full axes, so on a tilted entity the point rises or sinks with its side.
    out = entity->GetPosition() + right * across + forward * along;
}

void CSeekTargetPointEntity::ComputePoint(const CPedEntity* ped, const CWorldEntity* entity, CVec3& out) const
{
    CPedGeometry::AdjustTargetForNearbyEntities(ped, entity->GetPosition(), out);
}

void CSeekTargetPointFixed::ComputePoint(const CPedEntity* ped, const CWorldEntity*, CVec3& out) const
{
    // The entity plays no part in the position, yet ComputeTarget still needs one to get here;
    // without it the ped's own position is used.
    CPedGeometry::AdjustTargetForNearbyEntities(ped, point, out);
}
