#include "Code/tasks/ReachPointTasks.h"

#include <cmath>

#include "Code/Core/WaypointList.h"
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

// INTERIM: see the class comment.
bool CTaskSimpleReachPoint::Perform(CPedEntity* ped)
{
    if (!CTaskComplexReachPointBase::Perform(ped))
        return false;
    reachFlags |= REACH_ARRIVED;
    return true;
}

void CTaskSimpleReachPoint::Retarget(const CVec3& point, float arrival)
{
    if (target == point && radius == arrival)
        return;
    target = point;
    radius = arrival;
    reachFlags |= REACH_TARGET_CHANGED;
}

// INTERIM: see the class comment.
CTaskComplexPointRoute::CTaskComplexPointRoute(int32_t mode, const CWaypointList* route, int32_t, int32_t, int32_t,
                                               int32_t, float arrival, float slowDown)
    : CTaskComplexReachPointBase(mode, CVec3(0.0f, 0.0f, 0.0f), arrival, slowDown)
{
    if (route) {
        count = route->count < 0 ? 0 : (route->count > 8 ? 8 : route->count);
        for (int32_t i = 0; i < count; ++i)
            points[i] = route->points[i];
    }
    if (count > 0)
        target = points[0];
}

CTask* CTaskComplexPointRoute::Duplicate() const
{
    CWaypointList copy;
    copy.count = count;
    for (int32_t i = 0; i < count; ++i)
        copy.points[i] = points[i];
    return new CTaskComplexPointRoute(moveMode, &copy, 0, 0, 0, 0, radius, slowDownDistance);
}

// INTERIM: see the class comment.
bool CTaskComplexPointRoute::Perform(CPedEntity* ped)
{
    while (next < count) {
        target = points[next];
        if (!CTaskComplexReachPointBase::Perform(ped))
            return false;
        ++next;
    }
    return true;
}
