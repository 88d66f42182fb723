/*
 * Follows tasks that script commands gave to peds, from the queued order to the running task, so
 * that their status can be looked up by ped and command. One of the Set methods fills an entry,
 * OrderRequeued and OrderStarted move it on, and Refresh brings it up to date or frees it once its
 * trail is lost. Lookups return the status as last written and do not follow the task themselves.
 * Entries own neither order nor task; only the ped is held by a tracked reference.
 */
#include "Code/ai/ScriptTaskStatusTable.h"

#include "Code/Core/EntityPools.h"
#include "Code/Core/WorldEntity.h"
#include "Code/ai/EventScriptOrder.h"
#include "Code/ai/PedMind.h"
#include "Code/ai/PedSquad.h"
#include "Code/peds/PedEntity.h"
#include "Code/tasks/ScriptBrainTasks.h"

CScriptTaskStatusEntry CScriptTaskStatusTable::entries[kEntries];

void CScriptTaskStatusEntry::Reset()
{
    UntrackRef(ped);
    order = nullptr;
    task = nullptr;
    status = kNothing;
    commandId = -1;
}

void CScriptTaskStatusEntry::Fill(CPedEntity* newPed, int32_t newCommandId, CEventScriptOrder* newOrder, CTask* newTask,
                                  int32_t newStatus)
{
    // Gives up the reference to the entry's former ped before the new one is tracked.
    Reset();
    TrackRef(ped, newPed);
    commandId = newCommandId;
    order = newOrder;
    task = newTask;
    status = newStatus;
}

void CScriptTaskStatusEntry::SetWaitingOrder(CPedEntity* p, int32_t id, CEventScriptOrder* o)
{
    Fill(p, id, o, nullptr, kWaitingOrder);
}

void CScriptTaskStatusEntry::SetStartedTask(CPedEntity* p, int32_t id, CTask* t)
{
    // The status is a first assumption; the next Refresh corrects it if the task sits in another
    // slot.
    Fill(p, id, nullptr, t, kCurrentPrimary);
}

// The status also selects the route: FollowEntry then asks the squad's orders instead of the ped's
// task manager.
void CScriptTaskStatusEntry::SetSquadTask(CPedEntity* p, int32_t id, CTask* t) { Fill(p, id, nullptr, t, kSquadTask); }

void CScriptTaskStatusEntry::SetRegisteredTask(CPedEntity* p, int32_t id, CTask* t)
{
    Fill(p, id, nullptr, t, kRegisteredTask);
}

void CScriptTaskStatusEntry::OrderRequeued(CEventScriptOrder* o)
{
    // Ped and command stay as they were, so StatusOf still finds the entry.
    order = o;
    status = kWaitingOrder;
}

void CScriptTaskStatusEntry::OrderStarted(CTask* t)
{
    // While an order is set, FollowEntry looks only in the event queue and not at the task, so it
    // has to be cleared here.
    order = nullptr;
    task = t;
    status = kCurrentPrimary;
}

void CScriptTaskStatusTable::Init()
{
    for (CScriptTaskStatusEntry& e : entries)
        e.Reset();
}

int32_t CScriptTaskStatusTable::FirstFree()
{
    for (int32_t i = 0; i < kEntries; ++i)
        if (entries[i].IsFree())
            return i;
    return -1;
}

CScriptTaskStatusEntry* CScriptTaskStatusTable::FindByOrder(const CEventScriptOrder* order)
{
    // Entries without an order hold null, so a null argument would match one of them.
    if (!order)
        return nullptr;
    for (CScriptTaskStatusEntry& e : entries)
        if (e.order == order)
            return &e;
    return nullptr;
}

int32_t CScriptTaskStatusTable::StatusOf(const CPedEntity* ped, int32_t commandId)
{
    // A null ped would match a free entry and report its status instead of -1.
    if (!ped)
        return -1;
    for (const CScriptTaskStatusEntry& e : entries)
        if (e.ped == ped && (commandId == -1 || e.commandId == commandId))
            return e.status;
    return -1;
}

bool CScriptTaskStatusTable::HasPed(const CPedEntity* ped)
{
    if (!ped)
        return false;
    for (const CScriptTaskStatusEntry& e : entries)
        if (e.ped == ped)
            return true;
    return false;
}

namespace {

// Where a task handed out directly now sits in the ped's task manager; kNothing when it is gone.
int32_t StatusInTaskManager(const CPedEntity* ped, const CTask* task)
{
    if (!ped->mind)
        return CScriptTaskStatusEntry::kNothing;
    const CPedTaskManager& tasks = ped->mind->taskManager;
    if (tasks.CurrentPrimary() == task)
        return CScriptTaskStatusEntry::kCurrentPrimary;
    // Tested after the current primary, so a task found in these slots is one that waits behind
    // another.
    if (tasks.GetPrimary(CPedTaskManager::kSlotPrimaryTask) == task ||
        tasks.GetPrimary(CPedTaskManager::kSlotDefault) == task)
        return CScriptTaskStatusEntry::kWaitingInSlot;
    if (tasks.IsSecondaryTask(task))
        return CScriptTaskStatusEntry::kSecondary;
    return CScriptTaskStatusEntry::kNothing;
}

// True while the entry's order or task is still where its route says.
bool FollowEntry(CScriptTaskStatusEntry& e)
{
    CPedEntity* ped = e.ped;
    if (e.order) {
        e.status = CScriptTaskStatusEntry::kWaitingOrder;
        return ped->mind && ped->mind->eventQueue.Contains(e.order);
    }
    // An entry with just a ped, as RestoreEntry leaves it, has nothing to follow and keeps its
    // status.
    if (!e.task)
        return true;
    switch (e.status) {
    case CScriptTaskStatusEntry::kSquadTask: {
        const CPedSquad* squad = FindSquadOfPed(ped);
        return squad && squad->orders.ScriptTaskFor(ped) == e.task;
    }
    case CScriptTaskStatusEntry::kRegisteredTask:
        return CScriptBrainTaskTable::TaskForPed(ped) == e.task;
    default: {
        // The task may have changed slots since the last call, so the status is taken from where
        // it is found now.
        const int32_t status = StatusInTaskManager(ped, e.task);
        if (status == CScriptTaskStatusEntry::kNothing)
            return false;
        e.status = status;
        return true;
    }
    }
}

} // namespace

void CScriptTaskStatusTable::Refresh()
{
    for (CScriptTaskStatusEntry& e : entries) {
        if (e.IsFree())
            continue;
        // The ped is tested first because FollowEntry reads through it.
        if (!e.ped || !FollowEntry(e))
            e.Reset();
    }
}

bool CScriptTaskStatusTable::RestoreEntry(int32_t index, int32_t commandId, int32_t status, int32_t pedHandle)
{
    if (index < 0 || index >= kEntries)
        return false;
    CScriptTaskStatusEntry& e = entries[index];
    e.Reset();
    // For -1 the reset alone is the result: the entry stays free.
    if (commandId == -1)
        return true;
    e.commandId = commandId;
    e.status = status;
    TrackRef(e.ped, pedHandle == -1 ? nullptr : CEntityPools::PedFromHandle(pedHandle));
    return true;
}
