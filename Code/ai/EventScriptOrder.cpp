/*
 * Ranks an ordered task against other events, decides which peds it applies to and copies the
 * order; the overrides flag wins before the task or the base rules are looked at.
 */
#include "Code/ai/EventScriptOrder.h"

#include "Code/peds/PedEntity.h"
#include "Code/tasks/Task.h"

int32_t CEventScriptOrder::PriorityLevel() const
{
    if (overrides)
        return 75;
    if (!task)
        return 53;
    switch (task->GetTypeId()) {
    case 401: {
        // A named anim that only an order may stop.
        const uint8_t flags = static_cast<const CTaskSimpleWithAnim*>(task)->flags;
        return flags & CTaskSimpleWithAnim::ANIM_TASK_NOT_INTERRUPTIBLE ? 71 : 53;
    }
    case 212:
    case 1304:
    case 1600:
    case 217:
        return 71;
    default:
        return 53;
    }
}

CEvent* CEventScriptOrder::Copy() const
{
    // The destructor deletes the task, so two orders sharing one would delete it twice; each copy
    // therefore needs its own.
    CTask* duplicate = DuplicateTask();
    CEventScriptOrder* copy = new CEventScriptOrder(orderMode, duplicate, overrides);
    if (!copy)
        delete duplicate;
    return copy;
}

bool CEventScriptOrder::ConcernsPed(CPedEntity* ped) const { return overrides || (ped && ped->IsLiving()); }

bool CEventScriptOrder::IsStillValid(CPedEntity* ped) const
{
    if (ped)
        return ped->IsLiving();
    return CEvent::IsStillValid(ped);
}

bool CEventScriptOrder::Outranks(const CEvent& other) const
{
    // Types 9 and 10 lose to an overriding order without comparing levels.
    if (overrides && (other.TypeId() == 10 || other.TypeId() == 9))
        return true;
    return CEvent::Outranks(other);
}
