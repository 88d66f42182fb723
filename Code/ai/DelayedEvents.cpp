/*
 * Holds events in two fixed tables until the game clock passes their due time, then delivers them:
 * a ped's entry goes to that ped's own queue, a squad entry to the squad the ped belongs to at
 * delivery. A successful add moves the event into the table, and delivery or clearing deletes it.
 * Ped pointers are tracked, so an entry whose ped has gone reads null and its event is dropped
 * undelivered on the next pass.
 */
#include "Code/ai/DelayedEvents.h"

#include "Code/Core/FrameClock.h"
#include "Code/Core/GameRandom.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/ai/Event.h"
#include "Code/ai/EventTypes.h"
#include "Code/ai/PedMind.h"
#include "Code/ai/PedSquad.h"
#include "Code/peds/PedEntity.h"

CDelayedEvents::PedEntry CDelayedEvents::pedEntries[kEntries];
CDelayedEvents::SquadEntry CDelayedEvents::squadEntries[kEntries];

namespace {

int32_t Now() { return static_cast<int32_t>(CFrameClock::gameTimeMs); }

// The free entry of the table, or null when there is none or the ped already waits for an event of the type.
template <typename Entry>
Entry* FreeEntry(Entry (&entries)[CDelayedEvents::kEntries], const CPedEntity* ped, const CEvent* event)
{
    // The scan runs on after finding a free entry, because a waiting event of the same type for
    // the same ped may sit further along and must still cause a refusal.
    Entry* free = nullptr;
    for (Entry& e : entries) {
        if (e.event && e.ped == ped && e.event->TypeId() == event->TypeId())
            return nullptr;
        if (!free && !e.event)
            free = &e;
    }
    return free;
}

// The ped's place in the current player's squad.
bool InPlayersSquad(const CPedEntity* ped)
{
    const int32_t index = CPlayerRecord::Get(CPlayerRecord::currentPlayer).playerData.squadIndex;
    return index >= 0 && index < 8 && CPedSquad::squadTable[index].Contains(ped);
}

} // namespace

bool CDelayedEvents::AddForPed(CPedEntity* ped, CEvent* event)
{
    if (!ped || !event)
        return false;
    PedEntry* entry = FreeEntry(pedEntries, ped, event);
    if (!entry)
        return false;
    const int32_t r = GameRandom() & 0xFFFF;
    TrackRef(entry->ped, ped);
    entry->event = event;
    // The delay is 300 ms plus 0 to 499 ms, so peds told in the same frame can react at different
    // moments. With r = 32768 the random part is 250, and the event is due 550 ms from now.
    entry->dueTime = Now() + 300 + static_cast<int32_t>(static_cast<float>(r) / 65536.0f * 500.0f);
    return true;
}

bool CDelayedEvents::AddForSquad(CPedEntity* ped, CPedSquad* squad, CEvent* event)
{
    if (!ped || !event)
        return false;
    SquadEntry* entry = FreeEntry(squadEntries, ped, event);
    if (!entry)
        return false;
    int32_t delay = 0;
    const int32_t type = event->TypeId();
    if (type == 36 || type == 37) {
        auto* seen = static_cast<CEventWithEntity*>(event);
        // The response has to be chosen before HasResponse is asked below. With a null squad
        // nothing is chosen here, so an event that has no response yet gets no delay.
        seen->ChooseSquadResponse(squad);
        // A ped of another squad that sees a foe driving by waits before its squad hears of it.
        const CWorldEntity* entity = seen->entity;
        const bool entityInVehicle = entity && entity->GetType() == ENTITY_TYPE_PED &&
                                     static_cast<const CPedEntity*>(entity)->IsInVehicle();
        if (!InPlayersSquad(ped) && ped->creatorKind != PED_CREATOR_MISSION && entityInVehicle &&
            seen->HasResponse())
            delay = 5000;
    }
    TrackRef(entry->ped, ped);
    entry->squad = squad;
    entry->event = event;
    entry->dueTime = Now() + delay;
    return true;
}

void CDelayedEvents::ProcessPeds()
{
    for (PedEntry& e : pedEntries) {
        if (e.ped) {
            // The due moment itself still counts as waiting: an entry due at 1000 is delivered on
            // the first pass at 1001 or later.
            if (e.dueTime >= Now())
                continue;
            if (e.event && e.ped->mind)
                e.ped->mind->eventQueue.Post(*e.event, 0);
            UntrackRef(e.ped);
        }
        // Reached after a delivery and also when the ped is null. For a free entry the delete does
        // nothing and the fields are just reset.
        delete e.event;
        e.event = nullptr;
        e.dueTime = -1;
    }
}

void CDelayedEvents::ProcessSquads()
{
    for (SquadEntry& e : squadEntries) {
        if (e.ped) {
            if (e.dueTime >= Now())
                continue;
            // The squad is looked up again because the ped may have changed or left its squad
            // during the wait.
            CPedSquad* squad = FindSquadOfPed(e.ped);
            if (squad && squad->InUse() && e.event) {
                // The entry deletes its own event below, so the wrapper gets a separate copy. If
                // the pool is full there is no copy and the squad is not told.
                if (CEvent* copy = e.event->Copy()) {
                    CEventForGroup wrapper(e.ped, copy);
                    squad->TakeEvent(&wrapper);
                }
            }
            UntrackRef(e.ped);
        }
        delete e.event;
        e.event = nullptr;
        e.squad = nullptr;
        e.dueTime = -1;
    }
}

void CDelayedEvents::ClearPeds()
{
    // Due times are ignored here: waiting events are deleted without being delivered.
    for (PedEntry& e : pedEntries) {
        UntrackRef(e.ped);
        delete e.event;
        e.event = nullptr;
        e.dueTime = -1;
    }
}

void CDelayedEvents::ClearSquads()
{
    for (SquadEntry& e : squadEntries) {
        UntrackRef(e.ped);
        delete e.event;
        e.event = nullptr;
        e.squad = nullptr;
        e.dueTime = -1;
    }
}
