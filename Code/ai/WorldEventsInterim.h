#pragma once
#include <cstdint>

#include "Code/tasks/IkTasksInterim.h"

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

// INTERIM: a ped's mind; its per-frame process and post-step, and its task manager.
struct CPedMind {
    CPedTaskManager taskManager;
    void Process() {}
    void PostStep() {}
};

// INTERIM: the ped intelligence's per-frame step.
struct PedIntelligence {
    static void Update() {}
};
