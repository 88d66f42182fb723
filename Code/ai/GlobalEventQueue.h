#pragma once
#include <cstdint>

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
    void OfferToPed(CPedEntity*) {}
    void OfferToSquad(CPedSquad* squad) { squad->TakeEvent(); }
    void Finish(int32_t) {}
};
