#include "Code/tasks/ReachPointTasks.h"

#include <cmath>

#include "Code/peds/PedEntity.h"

// INTERIM: see the class comment.
bool CTaskComplexReachPointBase::Perform(CPedEntity* ped)
{
    const CVec3& p = ped->GetPosition();
    const float dx = target.x - p.x;
    const float dy = target.y - p.y;
    if (dx * dx + dy * dy < radius * radius) {
        ped->RequestMoveState(1);
        return true;
    }
    ped->RequestMoveState(moveMode);
    ped->desiredHeading = std::atan2(-dx, dy);
    return false;
}

CTask* CTaskComplexReachPointAndWait::Duplicate() const
{
    return new CTaskComplexReachPointAndWait(moveMode, target, arg1, arg2, radius, slowDownDistance);
}

CTask* CTaskComplexReachPointOrWarp::Duplicate() const
{
    return new CTaskComplexReachPointOrWarp(moveMode, target, flag1, timeLimit, flag2, radius, slowDownDistance,
                                            warpValue);
}

// INTERIM: the new target is stored; the flag is not used by the stand-in.
void CTaskComplexReachPointOrWarp::SetTarget(CPedEntity* ped, const CVec3& point, int32_t flag, float arrival,
                                             float slowDown, float warp)
{
    (void)ped;
    (void)flag;
    target = point;
    radius = arrival;
    slowDownDistance = slowDown;
    warpValue = warp;
}
