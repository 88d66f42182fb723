#include "Code/tasks/FaceTargetTasks.h"

#include <cmath>

#include "Code/Core/WorldEntity.h"
#include "Code/peds/PedEntity.h"

CTaskComplexFaceTarget::CTaskComplexFaceTarget(CWorldEntity* target, float rate, float tol)
    : rateFactor(rate), tolerance(tol)
{
    if (target)
        entity = target->TrackPointer(&entity);
}

CTaskComplexFaceTarget::CTaskComplexFaceTarget(const CVec3& target, float rate, float tol)
    : point(target), rateFactor(rate), tolerance(tol)
{
}

CTaskComplexFaceTarget::~CTaskComplexFaceTarget()
{
    if (entity)
        entity->UntrackPointer(&entity);
}

CTask* CTaskComplexFaceTarget::Duplicate() const
{
    return entity ? new CTaskComplexFaceTarget(entity, rateFactor, tolerance)
                  : new CTaskComplexFaceTarget(point, rateFactor, tolerance);
}

// INTERIM: see the class comment.
bool CTaskComplexFaceTarget::Perform(CPedEntity* ped)
{
    const CVec3 to = (entity ? entity->GetPosition() : point) - ped->GetPosition();
    if (to.x != 0.0f || to.y != 0.0f)
        ped->desiredHeading = std::atan2(-to.x, to.y);
    return true;
}
