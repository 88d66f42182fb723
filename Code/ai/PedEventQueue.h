#pragma once
#include <cstdint>

#include "Code/ai/EventScriptOrder.h"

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
