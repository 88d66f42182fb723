#pragma once
#include <cstdint>

#include "Code/tasks/TaskServicesInterim.h"

class CPedEntity;

// INTERIM: a ped squad; only the active byte and the calls of the world update.
struct CPedSquad {
    uint8_t active = 0;
    void TakeEvent() {}
    static void UpdateAll() {}
    // INTERIM: squads keep no followers yet.
    bool HasFollower(const CPedEntity*) const { return false; }
    CPedEntity* Leader() const { return nullptr; }
};

// INTERIM: the eight ped squads.
inline CPedSquad pedSquads[8];

// INTERIM: the squad a ped leads or follows: none.
inline CPedSquad* FindSquadOfPed(const CPedEntity*) { return nullptr; }

// INTERIM: the global event queue; no events are raised yet.
struct CGlobalEventQueue {
    // INTERIM: deletes the queued events; none are queued yet.
    static void Flush() {}
    static CGlobalEventQueue* Instance()
    {
        static CGlobalEventQueue queue;
        return &queue;
    }
    void OfferToPed(CPedEntity*) {}
    void OfferToSquad(CPedSquad* squad) { squad->TakeEvent(); }
    void Finish(int32_t) {}
};

// INTERIM: delayed events and the event groups' per-frame steps.
struct DelayedEvents {
    static void Dispatch() {}
};
struct EventGroups {
    static void UpdateAll() {}
};

// INTERIM: event type 32 carrying a task (owned) that is ordered for a ped.
// INTERIM: the event response tables and the group intelligence; nothing is read into them yet.
struct CEventTables {
    static void Init() {}
    static void InitResponses() {}
};
struct CGroupIntelligence {
    static void Init() {}
};

// INTERIM: event type 32 carrying a task (owned) that is ordered for a ped.
struct CEventScriptOrder {
    CEventScriptOrder(int32_t flag, CTask* task, int32_t value) : flag(flag), task(task), value(value) {}
    ~CEventScriptOrder() { delete task; }
    CEventScriptOrder(const CEventScriptOrder&) = delete;
    CEventScriptOrder& operator=(const CEventScriptOrder&) = delete;
    int32_t GetEventType() const { return 32; }
    int32_t flag;
    CTask* task;
    int32_t value;
};

// INTERIM: a ped's event queue; it keeps no events yet, only what the last posted one was.
struct CPedEventQueue {
    int32_t posted = 0;
    int32_t lastEventType = -1;
    int32_t lastOrderedTaskType = -1;
    void Post(const CEventScriptOrder& event, int32_t)
    {
        ++posted;
        lastEventType = event.GetEventType();
        lastOrderedTaskType = event.task ? event.task->GetTaskType() : -1;
    }
};

// INTERIM: a ped's mind: its per-frame process and post-step, its event queue and the task queries, read from the
// task manager the ped hands it.
struct CPedMind {
    CPedTaskManager* tasks = nullptr;
    CPedEventQueue events;
    void Process() {}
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

// INTERIM: the ped intelligence's per-frame step.
struct PedIntelligence {
    static void Update() {}
};
