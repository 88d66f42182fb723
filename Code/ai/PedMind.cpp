#include "Code/ai/PedMind.h"

#include "Code/tasks/HoldObjectTasks.h"

CTaskSimpleHoldEntity* CPedMind::Task307To309(bool secondaryOnly) const
{
    if (CTask* t = SecondaryOfType(4, 307))
        return static_cast<CTaskSimpleHoldEntity*>(t);
    CTask* active = taskManager.CurrentLeaf();
    if (secondaryOnly || !active)
        return nullptr;
    const int32_t type = active->GetTypeId();
    // The lift and put-down steps derive from the hold step.
    return type == 308 || type == 309 ? static_cast<CTaskSimpleHoldEntity*>(active) : nullptr;
}
