#include "Code/tasks/SeekTargetPoint.h"

#include <cmath>

#include "Code/Core/GeneralMaths.h"
#include "Code/Core/PlacementMatrix.h"
#include "Code/Core/WorldEntity.h"
#include "Code/ai/PedGeometry.h"
#include "Code/peds/PedEntity.h"

namespace {

// The entity's forward axis in the ground plane, from its matrix or its heading.
void ForwardOf(const CWorldEntity* entity, float& x, float& y)
{
    if (entity->m_matrix) {
        x = entity->m_matrix->forward.x;
        y = entity->m_matrix->forward.y;
    } else {
        const float h = entity->m_placement.heading;
        x = -std::sin(h);
        y = std::cos(h);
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
    float fx, fy;
    ForwardOf(entity, fx, fy);
    const float h = WrapAngleRadians(WrapAngleRadians(DirectionAngleRadians(fx, fy, 0.0f, 0.0f)) + angle);
    const CVec3& p = entity->GetPosition();
    CPedGeometry::AdjustTargetForNearbyEntities(ped, CVec3(p.x - std::sin(h) * radius, p.y + std::cos(h) * radius, p.z), out);
}

void CSeekTargetPointOffset::ComputePoint(const CPedEntity* ped, const CWorldEntity* entity, CVec3& out) const
{
    CPedGeometry::AdjustTargetForNearbyEntities(ped, entity->GetPosition() + offset, out);
}

void CSeekTargetPointBoxNearest::ComputePoint(const CPedEntity* ped, const CWorldEntity* entity, CVec3& out) const
{
    CPedGeometry::NearestPointOnEntityBox(ped, entity, out);
}

// INTERIM: the box-side point needs the model's collision box; the entity's position stands in.
void CSeekTargetPointBoxSide::ComputePoint(const CPedEntity*, const CWorldEntity* entity, CVec3& out) const
{
    out = entity->GetPosition();
}

void CSeekTargetPointEntity::ComputePoint(const CPedEntity* ped, const CWorldEntity* entity, CVec3& out) const
{
    CPedGeometry::AdjustTargetForNearbyEntities(ped, entity->GetPosition(), out);
}

void CSeekTargetPointFixed::ComputePoint(const CPedEntity* ped, const CWorldEntity*, CVec3& out) const
{
    CPedGeometry::AdjustTargetForNearbyEntities(ped, point, out);
}
