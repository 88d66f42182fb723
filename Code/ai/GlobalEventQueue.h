#pragma once
#include <cstdint>

#include "Code/ai/Event.h"
#include "Code/ai/PedSquad.h"

class CPedEntity;

// INTERIM: the global event queue; no events are raised yet.
struct CGlobalEventQueue {
    // INTERIM: deletes the queued events; none are queued yet.
    static void Flush() {}
    static CGlobalEventQueue* Instance()
    {
        static CGlobalEventQueue queue;
        return &queue;
    }
    // INTERIM: events for all peds are counted, the last type kept.
    int32_t posted = 0;
    int32_t lastEventType = -1;
    void Post(const CEvent& event, int32_t)
    {
        ++posted;
        lastEventType = event.GetEventType();
    }
    void OfferToPed(CPedEntity*) {}
    void OfferToSquad(CPedSquad* squad) { squad->TakeEvent(); }
    void Finish(int32_t) {}
};
