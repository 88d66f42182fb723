#pragma once
#include <cstdint>

#include "Code/ai/PedEventQueue.h"
#include "Code/tasks/PedTaskManager.h"
#include "Code/tasks/Task.h"

// INTERIM: a ped's mind: its per-frame process and post-step, its event queue and the task queries, read from the
// task manager the ped hands it.
struct CPedMind {
    CPedTaskManager* tasks = nullptr;
    CPedEventQueue events;
    void Process() {}
    // INTERIM: the pending action kept for the mind's next decision; nothing acts on it yet.
    int32_t pendingAction = 0;
    int32_t pendingPriority = 0;
    void SetPendingAction(int32_t action, int32_t priority)
    {
        if (action == 32 || (action != 0 && priority < pendingPriority))
            return;
        pendingAction = action;
        pendingPriority = priority;
    }
    void PostStep() {}
    // The task in secondary slot 0 when it is of type 1016.
    CTask* SecondaryTask1016() const { return SecondaryOfType(0, 1016); }
    // The secondary slot 4 task of type 307, else (unless told not to) the active task of type 308 or 309.
    CTask* Task307To309(bool secondaryOnly) const
    {
        if (CTask* t = SecondaryOfType(4, 307))
            return t;
        CTask* active = tasks ? tasks->CurrentLeaf() : nullptr;
        if (secondaryOnly || !active)
            return nullptr;
        return active->GetTaskType() == 308 || active->GetTaskType() == 309 ? active : nullptr;
    }
    // The active task when it is of type 1304 (swimming).
    CTask* SwimTask() const { return ActiveOfType(1304); }
    // The active jetpack-flight task (type 1303).
    CTask* JetpackTask() const { return ActiveOfType(1303); }

private:
    CTask* SecondaryOfType(int32_t slot, int32_t type) const
    {
        CTask* t = tasks ? tasks->GetSecondary(slot) : nullptr;
        return t && t->GetTaskType() == type ? t : nullptr;
    }
    CTask* ActiveOfType(int32_t type) const
    {
        CTask* t = tasks ? tasks->CurrentLeaf() : nullptr;
        return t && t->GetTaskType() == type ? t : nullptr;
    }
};
