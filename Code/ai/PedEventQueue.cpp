/*
 * Stores copies of the events a ped notices and picks the one to respond to. Post first lets the
 * event choose a response and spread to others, then files a copy if it is worth keeping. Removal
 * only empties slots and leaves the count alone, so loops skip nulls and Compact has to run before
 * that space can be used again. The queue deletes the copies it owns.
 */
#include "Code/ai/PedEventQueue.h"

#include "Code/ai/Event.h"
#include "Code/ai/EventScriptOrder.h"
#include "Code/ai/EventTypes.h"
#include "Code/ai/PedMind.h"
#include "Code/peds/PedEntity.h"

CPedEventQueue::CPedEventQueue(CPedEntity* owner) : owner(owner) {}

CPedEventQueue::~CPedEventQueue()
{
    for (CEvent*& e : events) {
        delete e;
        e = nullptr;
    }
    count = 0;
}

CEvent* CPedEventQueue::Post(const CEvent& event, uint8_t keepAlive)
{
    if (owner) {
        bool informSquad = false, informFriends = false, lookAt = false, keep = true;
        // The tables choose into the caller's event, so that the spreading hands that choice on.
        CEventEditableResponse* editable = nullptr;
        if (event.UsesDecisionTables()) {
            // The cast is unchecked, so UsesDecisionTables may be true only for events of this
            // class. The caller's event is modified despite the const parameter.
            editable = static_cast<CEventEditableResponse*>(const_cast<CEvent*>(&event));
            informSquad = editable->AllowsResponse(owner, 1200);
            informFriends = editable->AllowsResponse(owner, 1700);
            lookAt = editable->AllowsResponse(owner, 300);
            editable->ChooseResponse(owner, false);
            // A chosen task type of 200 means the event is not stored, except for a first-hand
            // event of type 9. It can still be spread and noted below.
            keep = editable->responseTaskType != 200 || (event.TypeId() == 9 && editable->isFirstHand);
        }
        // Tested before any spreading, so an event that does not concern the owner reaches nobody
        // else through here.
        if (!event.ConcernsPed(owner))
            return nullptr;
        if (editable) {
            if (informSquad)
                editable->InformSquad(owner);
            if (informFriends && !editable->SuppressesInformingFriends())
                editable->InformNearbyFriends(owner);
            if (lookAt)
                editable->LookAtSource(owner);
            editable->InformVehicleOccupants(owner);
        }
        if (owner->mind)
            owner->mind->NoteTopEvent(event.TypeId(), event.PriorityLevel());
        if (!keep)
            return nullptr;
    }
    // The count includes emptied slots. A full queue refuses the copy only after the squad,
    // friends and mind have been told.
    if (count >= kMaxEvents)
        return nullptr;
    CEvent* copy = event.Copy();
    if (!copy)
        return nullptr;
    copy->keepAlive = keepAlive;
    // Reached only for a stored copy, so dropped events report no crime from here.
    if (owner)
        copy->ReportPlayerCrime(owner);
    events[count++] = copy;
    return copy;
}

CEvent* CPedEventQueue::FindByType(int32_t type) const
{
    for (int32_t i = 0; i < count; ++i)
        if (events[i] && events[i]->TypeId() == type)
            return events[i];
    return nullptr;
}

bool CPedEventQueue::HasEventOfSameType(const CEvent* event) const { return !event || FindByType(event->TypeId()); }

// Compares addresses, not types or contents: an equal event that is a different object is not
// found.
bool CPedEventQueue::Contains(const CEvent* event) const
{
    for (int32_t i = 0; i < count; ++i)
        if (event && events[i] == event)
            return true;
    return false;
}

bool CPedEventQueue::HasScriptOrderOfTaskType(int32_t taskType) const
{
    for (int32_t i = 0; i < count; ++i) {
        // The type test guards the cast below, which is valid only for script orders.
        if (!events[i] || events[i]->TypeId() != 32)
            continue;
        const CTask* task = static_cast<const CEventScriptOrder*>(events[i])->task;
        if (task && task->GetTypeId() == taskType)
            return true;
    }
    return false;
}

CEvent* CPedEventQueue::TopEvent() const
{
    CEvent* best = nullptr;
    // Starts below zero so that even a script order of priority 0, which needs a strictly higher
    // value, can be chosen.
    int32_t bestPriority = -1;
    for (int32_t i = 0; i < count; ++i) {
        CEvent* e = events[i];
        if (!e)
            continue;
        const int32_t priority = e->PriorityLevel();
        const bool candidate = e->TypeId() == 32 ? priority > bestPriority : priority >= bestPriority;
        // An urgent event that does not concern the owner leaves the best so far unchanged, so a
        // less urgent one can still win.
        if (candidate && e->ConcernsPed(owner)) {
            best = e;
            bestPriority = priority;
        }
    }
    return best;
}

void CPedEventQueue::AgeAll()
{
    for (int32_t i = 0; i < count; ++i)
        if (events[i])
            ++events[i]->age;
}

void CPedEventQueue::RemoveExpired(bool flush)
{
    for (int32_t i = 0; i < count; ++i) {
        CEvent*& e = events[i];
        // Invalid events go in either case; a flush also removes valid ones, apart from script
        // orders.
        if (e && (!e->IsStillValid(owner) || (flush && e->TypeId() != 32))) {
            delete e;
            e = nullptr;
        }
    }
}

void CPedEventQueue::Compact()
{
    int32_t kept = 0;
    for (int32_t i = 0; i < count; ++i) {
        CEvent* e = events[i];
        // The slot is cleared before the event is written back, because both can be the same slot.
        // A, empty, B with count 3 becomes A, B with count 2, in the same order.
        events[i] = nullptr;
        if (e)
            events[kept++] = e;
    }
    count = kept;
}

void CPedEventQueue::Remove(const CEvent* event)
{
    for (int32_t i = 0; i < count; ++i) {
        if (event && events[i] == event) {
            // Frees the stored event, so the caller's pointer is dead afterwards when it matched.
            delete events[i];
            events[i] = nullptr;
            return;
        }
    }
}

void CPedEventQueue::FlushAll(bool keepFollowOrders)
{
    CEvent* kept = nullptr;
    if (keepFollowOrders) {
        for (int32_t i = 0; i < count && !kept; ++i) {
            CEvent* e = events[i];
            if (!e || e->TypeId() != 32)
                continue;
            const CTask* task = static_cast<const CEventScriptOrder*>(e)->task;
            if (task && task->GetTypeId() == 243) {
                kept = e;
                // Takes the event out of its slot so that the deleting loop below passes over it.
                events[i] = nullptr;
            }
        }
    }
    for (int32_t i = 0; i < count; ++i) {
        delete events[i];
        events[i] = nullptr;
    }
    count = 0;
    if (kept) {
        // The kept order moves to the front whatever slot it had, since the count restarts at 1.
        events[0] = kept;
        count = 1;
    }
}
