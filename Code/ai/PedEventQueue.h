#pragma once
#include <cstdint>

#include "Code/ai/Event.h"
#include "Code/ai/EventScriptOrder.h"
#include "Code/ai/EventThrownOffBike.h"

// INTERIM: a ped's event queue; it keeps no events yet, only what the last posted one was.
struct CPedEventQueue {
    int32_t posted = 0;
    int32_t lastEventType = -1;
    int32_t lastOrderedTaskType = -1;
    void Post(const CEvent& event, int32_t)
    {
        ++posted;
        lastEventType = event.GetEventType();
        const CTask* ordered = lastEventType == 32 ? static_cast<const CEventScriptOrder&>(event).task : nullptr;
        lastOrderedTaskType = ordered ? ordered->GetTypeId() : -1;
        if (lastEventType == 9) {
            const CEventHurt& hurt = static_cast<const CEventHurt&>(event);
            lastHurtWeapon = hurt.weaponType;
            lastHurtDirection = hurt.direction;
            lastHurtAnim = hurt.animId;
        }
    }
    // INTERIM: the weapon type, direction and animation of the last hurt event posted.
    int32_t lastHurtWeapon = -1;
    int32_t lastHurtDirection = -1;
    int32_t lastHurtAnim = -1;
    // INTERIM: a thrown-off-bike event; its cause is kept.
    int32_t lastCause = -1;
    void Post(const CEventThrownOffBike& event, int32_t)
    {
        ++posted;
        lastEventType = event.GetEventType();
        lastCause = event.cause;
    }
    // INTERIM: the queue's flush (keeping the still-valid script orders) and the closing of its gaps; with no events
    // kept, only the calls are counted.
    int32_t flushes = 0;
    void Flush(bool keepScriptOrders)
    {
        (void)keepScriptOrders;
        ++flushes;
    }
    void Compact() {}
};
