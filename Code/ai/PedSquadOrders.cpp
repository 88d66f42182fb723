/*
 * Holds the task templates of a squad's members and decides which squad event is being answered.
 * Setters store duplicates in four tables, and lookups search a table by ped, so a ped must be
 * mirrored into a table before a template can be kept for it. Update works in a fixed order: end
 * the current event if it is spent, mirror the member slots, hand out again what a changed roster
 * made stale, decide the pending event, then step the order. The templates, events and order are
 * owned here, so whatever replaces one also deletes it.
 */
#include "Code/ai/PedSquadOrders.h"

#include "Code/Core/PlayerRecord.h"
#include "Code/ai/EventTypes.h"
#include "Code/ai/PedSquad.h"
#include "Code/ai/PedSquadOrder.h"
#include "Code/ai/PedSquadTaskAllocator.h"
#include "Code/gameplay/WantedState.h"
#include "Code/peds/PedEntity.h"
#include "Code/tasks/Task.h"

namespace {

// A bit mask tested with &, not a flag index.
constexpr uint32_t kWantedFlagDropsSquadEvents = 4;

CPedSquadMemberTask* EntryOf(CPedSquadMemberTask* table, const CPedEntity* ped)
{
    // Empty entries hold a null ped too, so without this test a null ped would match the first
    // empty slot.
    if (!ped)
        return nullptr;
    for (int32_t i = 0; i < CPedSquadOrders::kEntries; ++i)
        if (table[i].ped == ped)
            return &table[i];
    return nullptr;
}

const CPedSquadMemberTask* EntryOf(const CPedSquadMemberTask* table, const CPedEntity* ped)
{
    return EntryOf(const_cast<CPedSquadMemberTask*>(table), ped);
}

void DeleteTemplate(CPedSquadMemberTask& entry)
{
    CTask* t = entry.task;
    entry.task = nullptr;
    delete t;
}

// Deletes the ped's template of that type in one table; true when there was one.
bool ForgetIn(CPedSquadMemberTask* table, const CPedEntity* ped, int32_t type)
{
    CPedSquadMemberTask* e = EntryOf(table, ped);
    if (!e || !e->task || e->task->GetTypeId() != type)
        return false;
    DeleteTemplate(*e);
    return true;
}

const CEvent* Wrapped(const CEventForGroup* event) { return event ? event->wrapped : nullptr; }

const CPedEntity* SourcePed(const CEvent* event)
{
    const CWorldEntity* source = event ? event->SourceEntity() : nullptr;
    return source && source->GetType() == ENTITY_TYPE_PED ? static_cast<const CPedEntity*>(source) : nullptr;
}

} // namespace

void CPedSquadMemberTask::Reset()
{
    ped = nullptr;
    secondarySlot = -1;
    DeleteTemplate(*this);
}

CPedSquadOrders::CPedSquadOrders() : defaultAllocator(CPedSquadTaskAllocator::OfKind(2)) {}

void CPedSquadOrders::Forget()
{
    // Assigning a default entry also zeroes value and taken, which Reset leaves as they are.
    for (int32_t i = 0; i < kEntries; ++i)
        for (CPedSquadMemberTask* table : {responseTasks, secondaryTasks, scriptTasks, defaultTasks})
            table[i] = CPedSquadMemberTask{};
    currentEvent = nullptr;
    pendingEvent = nullptr;
    responseOrder = nullptr;
}

void CPedSquadOrders::Clear()
{
    for (int32_t i = 0; i < kEntries; ++i) {
        responseTasks[i].Reset();
        secondaryTasks[i].Reset();
        scriptTasks[i].Reset();
        defaultTasks[i].Reset();
    }
    // Both pointers may name the same event; dropping one first keeps it from being deleted twice.
    if (pendingEvent == currentEvent)
        pendingEvent = nullptr;
    delete currentEvent;
    delete pendingEvent;
    delete responseOrder;
    currentEvent = nullptr;
    pendingEvent = nullptr;
    responseOrder = nullptr;
    decisionTable = -1;
    scriptTaskListIndex = -1;
}

// ---- Task tables ----

void CPedSquadOrders::SetMemberTask(const CPedEntity* ped, const CTask* task, CPedSquadMemberTask* table,
                                    int32_t secondarySlot, bool force)
{
    CPedSquadMemberTask* entry = EntryOf(table, ped);
    if (!entry)
        return;
    // An unforced repeat of the same type keeps the old template with its parameters and slot, so
    // new parameters take effect only by force or after the entry was cleared. A null task gets
    // past this test and empties the entry even without force.
    if (entry->task && !force && task && entry->task->GetTypeId() == task->GetTypeId())
        return;
    CTask* old = entry->task;
    // The copy is made before the old template is deleted, so a caller may pass the entry's own
    // template.
    entry->task = task ? task->Duplicate() : nullptr;
    entry->secondarySlot = secondarySlot;
    delete old;
}

void CPedSquadOrders::SetResponseTasks(const CPedEntity* ped, bool usePrimary, const CTask* primary,
                                       bool useSecondary, const CTask* secondary, int32_t secondarySlot)
{
    // A false flag leaves that table untouched, while a true flag with a null task clears the
    // member's template in it.
    if (usePrimary)
        SetMemberTask(ped, primary, responseTasks, -1, false);
    if (useSecondary)
        SetMemberTask(ped, secondary, secondaryTasks, secondarySlot, false);
}

void CPedSquadOrders::SetScriptTask(const CPedEntity* ped, const CTask* task)
{
    // Forced, because a new script task may be of the same type as the old one and differ only in
    // its parameters.
    SetMemberTask(ped, task, scriptTasks, -1, true);
}

void CPedSquadOrders::SetDefaultTask(const CPedEntity* ped, const CTask* task)
{
    SetMemberTask(ped, task, defaultTasks, -1, false);
}

CTask* CPedSquadOrders::TaskInTable(const CPedEntity* ped, const CPedSquadMemberTask* table) const
{
    const CPedSquadMemberTask* e = EntryOf(table, ped);
    return e ? e->task : nullptr;
}

CTask* CPedSquadOrders::PrimaryTaskFor(const CPedEntity* ped) const
{
    if (CTask* t = ScriptTaskFor(ped))
        return t;
    if (CTask* t = TaskInTable(ped, responseTasks))
        return t;
    return DefaultTaskFor(ped);
}

int32_t CPedSquadOrders::SecondarySlotFor(const CPedEntity* ped) const
{
    const CPedSquadMemberTask* e = EntryOf(secondaryTasks, ped);
    return e ? e->secondarySlot : -1;
}

bool CPedSquadOrders::ForgetTask(const CPedEntity* ped, const CTask* task)
{
    if (!task)
        return false;
    const int32_t type = task->GetTypeId();
    // The first hit ends the search: with a match in the script table, a response template of the
    // same type stays. The secondary and default tables are tried only when neither held one, and
    // a deletion there does not show in the result.
    if (ForgetIn(scriptTasks, ped, type) || ForgetIn(responseTasks, ped, type))
        return true;
    ForgetIn(secondaryTasks, ped, type);
    ForgetIn(defaultTasks, ped, type);
    return false;
}

void CPedSquadOrders::ClearTasks(CPedSquadMemberTask* table, const CPedEntity* ped)
{
    // The entries keep their peds: they mirror the member slots.
    for (int32_t i = 0; i < kEntries; ++i)
        if (!ped || table[i].ped == ped) {
            DeleteTemplate(table[i]);
            table[i].secondarySlot = -1;
        }
}

void CPedSquadOrders::ClearResponseTables()
{
    ClearTable(responseTasks);
    ClearTable(secondaryTasks);
}

bool CPedSquadOrders::HasResponseTasks() const
{
    for (int32_t i = 0; i < kEntries; ++i)
        if ((responseTasks[i].ped && responseTasks[i].task) || (secondaryTasks[i].ped && secondaryTasks[i].task))
            return true;
    return false;
}

void CPedSquadOrders::RealignScriptTasks()
{
    // The new layout is gathered in local arrays first, since writing in place could overwrite a
    // template that a later slot still needs. If a ped moves from slot 3 to slot 1, tasks[1] takes
    // the pointer from entry 3 and kept[3] spares it; the old template of entry 1 is deleted
    // unless its own ped is found in some slot.
    CPedEntity* peds[kEntries] = {};
    CTask* tasks[kEntries] = {};
    bool kept[kEntries] = {};
    for (int32_t i = 0; i < kEntries; ++i) {
        CPedEntity* ped = squad ? squad->members.slots[i] : nullptr;
        peds[i] = ped;
        if (!ped)
            continue;
        // The ped's own slot is tried first; the search over the others skips entries whose
        // template has already been claimed.
        int32_t from = scriptTasks[i].ped == ped ? i : -1;
        for (int32_t j = 0; from < 0 && j < kEntries; ++j)
            if (!kept[j] && scriptTasks[j].ped == ped)
                from = j;
        if (from >= 0) {
            tasks[i] = scriptTasks[from].task;
            kept[from] = true;
        }
    }
    for (int32_t j = 0; j < kEntries; ++j)
        if (!kept[j])
            DeleteTemplate(scriptTasks[j]);
    // Pointers are moved, not duplicated, and entries of empty slots end with neither ped nor
    // template.
    for (int32_t i = 0; i < kEntries; ++i) {
        scriptTasks[i].ped = peds[i];
        scriptTasks[i].task = tasks[i];
        scriptTasks[i].secondarySlot = -1;
    }
}

// ---- Squad events ----

bool CPedSquadOrders::KeepsCurrentEvent() const
{
    const CEvent* wrapped = Wrapped(currentEvent);
    if (!wrapped || wrapped->TypeId() != 71)
        return true;
    const CPedEntity* source = SourcePed(wrapped);
    return !(source && squad && squad->Contains(source));
}

void CPedSquadOrders::DropEventsWhilePlayerFlagged()
{
    const CWantedState* wanted = CPlayerRecord::GetWanted(-1);
    if (!wanted || !(wanted->flags & kWantedFlagDropsSquadEvents))
        return;
    // Types 77 and 54, which BuildResponse answers by rejoining the leader and by boarding a
    // vehicle, survive the flag.
    const CEvent* wrapped = Wrapped(currentEvent);
    if (!wrapped || wrapped->TypeId() == 77 || wrapped->TypeId() == 54)
        return;
    const CPedEntity* player = CPlayerRecord::GetPed(-1);
    if (!player)
        return;
    // The event concerns the player when the player leads this squad or the squad of the ped that
    // caused the event.
    bool drop = squad && squad->LeaderPed() == player;
    if (!drop) {
        const CPedSquad* sourceSquad = FindSquadOfPed(SourcePed(wrapped));
        drop = sourceSquad && sourceSquad->LeaderPed() == player;
    }
    if (!drop)
        return;
    delete currentEvent;
    delete responseOrder;
    currentEvent = nullptr;
    responseOrder = nullptr;
    ClearResponseTables();
}

void CPedSquadOrders::Update()
{
    DropEventsWhilePlayerFlagged();

    // A response whose templates have all been forgotten ends the event.
    if (currentEvent && (!HasResponseTasks() || !KeepsCurrentEvent())) {
        // An event that left no templates behind in one update, neither from BuildResponse nor
        // from its order, is ended here in the next.
        delete currentEvent;
        delete responseOrder;
        currentEvent = nullptr;
        responseOrder = nullptr;
    }

    bool changed = false;
    for (int32_t i = 0; i < kEntries; ++i) {
        CPedEntity* member = squad ? squad->members.slots[i] : nullptr;
        // The response, secondary and default tables get their peds together, so comparing one of
        // them is enough. The script table is left out because RealignScriptTasks still needs its
        // old peds to find the templates.
        if (member != responseTasks[i].ped) {
            responseTasks[i].ped = member;
            secondaryTasks[i].ped = member;
            defaultTasks[i].ped = member;
            changed = true;
        }
    }
    if (changed) {
        // SetDefaultTask keeps a present template of the same type, so stale ones have to go
        // before the allocator runs.
        ClearTable(defaultTasks);
        if (defaultAllocator)
            defaultAllocator->Assign(squad, nullptr);
        RealignScriptTasks();
        if (currentEvent) {
            ClearTable(responseTasks);
            if (responseOrder) {
                // An existing order is asked to assign again for the new roster; without one the
                // same event is answered from the start, with fresh random draws.
                responseOrder->Assign(this);
            } else {
                ClearTable(secondaryTasks);
                responseOrder = BuildResponse(currentEvent, squad);
            }
        }
    }

    CEventForGroup* heldBack = nullptr;
    if (pendingEvent) {
        bool promote = true;
        if (currentEvent) {
            const CEvent* pendingWrapped = Wrapped(pendingEvent);
            const CEvent* currentWrapped = Wrapped(currentEvent);
            const bool same = pendingWrapped && currentWrapped && pendingWrapped->TypeId() == currentWrapped->TypeId();
            const bool restarts = pendingWrapped && pendingWrapped->RestartsOnRepeat();
            const bool ranks = pendingEvent->OutranksForSquad(*currentEvent);
            // A pending event wins only if it outranks the current one and is not a mere repeat. A
            // type 9 event during a type 9 event is dropped unless it restarts on repeat; if it
            // restarts but does not outrank, a copy is held back.
            promote = ranks && !(same && !restarts);
            if (!promote && same && restarts)
                heldBack = static_cast<CEventForGroup*>(pendingEvent->Copy());
            if (promote) {
                delete currentEvent;
                currentEvent = nullptr;
            }
        }
        if (promote) {
            // Ownership moves to currentEvent, and the null keeps the cleanup below from deleting
            // the event.
            currentEvent = pendingEvent;
            pendingEvent = nullptr;
            delete responseOrder;
            responseOrder = nullptr;
            // The tables must be empty before BuildResponse, or unforced stores would keep old
            // templates of the same type.
            ClearResponseTables();
            responseOrder = BuildResponse(currentEvent, squad);
        }
    }
    if (pendingEvent) {
        delete pendingEvent;
        pendingEvent = nullptr;
    }
    if (currentEvent && responseOrder)
        responseOrder->Update(this);
    // A restarting event of the current type waits for the next frame.
    if (heldBack) {
        // Done last, after pendingEvent was cleared above, so the cleanup cannot remove it in this
        // update. The copy is deleted right afterwards, so no pointer to it may be kept.
        if (squad)
            squad->TakeEvent(heldBack);
        delete heldBack;
    }
}
