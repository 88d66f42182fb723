#include "testkit/ShotEvents.h"

#include "Code/ai/EventTypes.h"
#include "Code/ai/GlobalEventQueue.h"

namespace testkit {

namespace {

constexpr int32_t kShotFiredType = 15;

} // namespace

int32_t CountShotsFired()
{
    const CGlobalEventQueue* queue = CGlobalEventQueue::Instance();
    int32_t count = 0;
    for (int32_t i = 0; i < queue->count; ++i)
        if (queue->events[i] && queue->events[i]->TypeId() == kShotFiredType)
            ++count;
    return count;
}

const CEventShotFired* LastShotFired()
{
    const CGlobalEventQueue* queue = CGlobalEventQueue::Instance();
    for (int32_t i = queue->count - 1; i >= 0; --i)
        if (queue->events[i] && queue->events[i]->TypeId() == kShotFiredType)
            return static_cast<const CEventShotFired*>(queue->events[i]);
    return nullptr;
}

} // namespace testkit
