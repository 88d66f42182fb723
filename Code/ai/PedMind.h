#pragma once
#include <cstddef>
#include <cstdint>

#include "Code/Core/EntityPools.h"
#include "Code/ai/PedEventQueue.h"
#include "Code/tasks/PedTaskManager.h"
#include "Code/tasks/Task.h"

class CPedEntity;
class CWorldEntity;
class CTaskSimpleHoldEntity;
class CTaskSimpleCrouch;

// INTERIM: a ped's mind from the ped-mind pool: its task manager, event queue, perception ranges, informing
// settings and decision table, with the task queries read from the task manager.
class CPedMind {
public:
    CPedEntity* ped;
    CPedTaskManager taskManager;
    CPedEventQueue events;
    float perceptionRange = 25.0f;   // stored before the sight range
    float sightRange = 225.0f;
    int32_t informFriendsCount = 0;
    float informFriendsRadius = 0.0f;
    int32_t decisionTable = -1;
    int32_t previousDecisionTable = -1;
    uint8_t hitByte = 0;             // set by the vehicle-strike response

    explicit CPedMind(CPedEntity* owner) : ped(owner), taskManager(owner) {}
    CPedMind(const CPedMind&) = delete;
    CPedMind& operator=(const CPedMind&) = delete;

    // Null when the ped-mind pool is full (or not created).
    static void* operator new(size_t) noexcept
    {
        return CEntityPools::ms_pedMindPool ? CEntityPools::ms_pedMindPool->Allocate() : nullptr;
    }
    static void operator delete(void* p)
    {
        if (CEntityPools::ms_pedMindPool)
            CEntityPools::ms_pedMindPool->Release(p);
    }

    // INTERIM: the mind's first step part and post-step; no body pose or scanners yet.
    void Process() {}
    void PostStep() {}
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
    // INTERIM: the sub-state of the active climb task (type 254), -1 without one; no climb task exists yet.
    int32_t ActiveTask254SubState() const { return -1; }
    // INTERIM: scanners and event responses are not built; only the task manager runs.
    void ProcessEventsNow() { taskManager.Update(); }
    // INTERIM: gives the ped its default task at once; the task manager keeps what it holds.
    void ApplyDefaultTaskNow() {}
    // Keeps the previous index.
    void SetDecisionTable(int32_t index)
    {
        previousDecisionTable = decisionTable;
        decisionTable = index;
    }

    // INTERIM: clears events, responder state and all tasks; only the tasks exist yet.
    void FlushAll(bool) { taskManager.AbortAndDeleteAll(); }
    // INTERIM: the vehicle of the ped's running car-entry or driving task; none are built yet.
    CWorldEntity* VehicleTaskVehicle() const { return nullptr; }
    // INTERIM: the vehicle targeted by the ped's current task of type 701, else 700; those tasks are not built, so
    // the vehicle set here stands in.
    CWorldEntity* enteringVehicle = nullptr;
    CWorldEntity* CarEntryTaskVehicle() const { return enteringVehicle; }
    // The task in secondary slot 0 when it is of type 1017 (use gun).
    CTask* UseGunTask() const { return SecondaryOfType(0, 1017); }
    // The active task when it is of type 241 (in the air).
    CTask* ActiveTask241() const { return ActiveOfType(241); }
    // The task in secondary slot 0 when it is of type 1016.
    CTask* SecondaryTask1016() const { return SecondaryOfType(0, 1016); }
    // The secondary slot 4 task of type 307, else (unless told not to) the active task of type 308 or 309.
    CTaskSimpleHoldEntity* Task307To309(bool secondaryOnly) const;
    // The active task when it is of type 1304 (swimming).
    CTask* SwimTask() const { return ActiveOfType(1304); }
    // INTERIM: the ped uses the parachute (holds it with its part attached), kept as set.
    uint8_t usingParachute = 0;
    bool IsUsingParachute() const { return usingParachute != 0; }
    // The active jetpack-flight task (type 1303).
    CTask* JetpackTask() const { return ActiveOfType(1303); }
    // The crouch (type 415) in secondary slot 1, else (unless told not to look further) the current leaf when it is
    // one.
    CTaskSimpleCrouch* CrouchTask(bool secondaryOnly) const;
    // INTERIM: the mind's crouch start: a crouch already in secondary slot 1 in mode 4 stays; otherwise a new crouch
    // that needs input (mode 2) of the duration goes there, the gun task is reset and the crouch takes its first step.
    void StartCrouching(int32_t durationMs);
    // INTERIM: the mind's crouch stop: the crouch of secondary slot 1 is asked to end, the ped stands and the gun task
    // is reset.
    void StopCrouching();

private:
    CTask* SecondaryOfType(int32_t slot, int32_t type) const
    {
        CTask* t = taskManager.GetSecondary(slot);
        return t && t->GetTypeId() == type ? t : nullptr;
    }
    CTask* ActiveOfType(int32_t type) const
    {
        CTask* t = taskManager.CurrentLeaf();
        return t && t->GetTypeId() == type ? t : nullptr;
    }
};
static_assert(sizeof(CPedMind) <= CEntityPools::kPedMindSlotSize);
