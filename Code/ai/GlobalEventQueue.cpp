/*
 * Keeps one process-wide queue of events and hands its contents out by copy: a ped gets each event
 * posted into its own mind's queue, a squad gets it through TakeEvent. Delivery leaves the stored
 * events in place, so one queue can serve many receivers in turn. The same events also tell how
 * loud a point is.
 */
#include "Code/ai/GlobalEventQueue.h"

#include "Code/ai/Event.h"
#include "Code/ai/PedMind.h"
#include "Code/ai/PedSquad.h"
#include "Code/peds/PedEntity.h"

CGlobalEventQueue* CGlobalEventQueue::Instance()
{
    // Lives until the process ends.
    static CGlobalEventQueue* queue = new CGlobalEventQueue;
    return queue;
}

void CGlobalEventQueue::Flush() { Instance()->FlushAll(false); }

void CGlobalEventQueue::DeliverToPed(CPedEntity* ped) const
{
    if (!ped || !ped->mind)
        return;
    for (int32_t i = 0; i < count; ++i) {
        // A full pool refuses the copy: this ped misses the event.
        CEvent* copy = events[i] ? events[i]->Copy() : nullptr;
        if (!copy)
            continue;
        ped->mind->eventQueue.Post(*copy, 0);
        // The copy is deleted here whatever Post did with it, so Post must not hold on to the
        // pointer.
        delete copy;
    }
}

void CGlobalEventQueue::DeliverToSquad(CPedSquad* squad) const
{
    if (!squad)
        return;
    for (int32_t i = 0; i < count; ++i) {
        CEvent* copy = events[i] ? events[i]->Copy() : nullptr;
        if (!copy)
            continue;
        squad->TakeEvent(copy);
        delete copy;
    }
}

float CGlobalEventQueue::SoundLevelAt(const CWorldEntity* source, const CVec3& point) const
{
    float total = 0.0f;
    for (int32_t i = 0; i < count; ++i) {
        if (!events[i])
            continue;
        const float level = CEvent::HeardLevelAt(*events[i], source, point);
        if (level <= 0.0f)
            continue;
        // AddDecibels gives the rise, not the sum: two levels of 60 add 60, then about 3.
        total += AddDecibels(total, level);
    }
    return total;
}
