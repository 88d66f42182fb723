#include "Code/ai/PedSquadOrders.h"

#include "Code/ai/Event.h"
#include "Code/tasks/Task.h"

namespace {

CPedSquadMemberTask* EntryOf(CPedSquadMemberTask* table, const CPedEntity* ped)
{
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

CTask* TemplateIn(const CPedSquadMemberTask* table, const CPedEntity* ped)
{
    const CPedSquadMemberTask* e = EntryOf(table, ped);
    return e ? e->task : nullptr;
}

// Deletes the ped's template of that type in one table; true when there was one.
bool ForgetIn(CPedSquadMemberTask* table, const CPedEntity* ped, int32_t type)
{
    CPedSquadMemberTask* e = EntryOf(table, ped);
    if (!e || !e->task || e->task->GetTypeId() != type)
        return false;
    CTask* t = e->task;
    e->task = nullptr;
    delete t;
    return true;
}

} // namespace

void CPedSquadMemberTask::Reset()
{
    CTask* t = task;
    ped = nullptr;
    task = nullptr;
    secondarySlot = -1;
    delete t;
}

// INTERIM: the orders' template look-up for a member's primary task.
CTask* CPedSquadOrders::PrimaryTaskFor(const CPedEntity* ped) const
{
    if (CTask* t = TemplateIn(scriptTasks, ped))
        return t;
    if (CTask* t = TemplateIn(responseTasks, ped))
        return t;
    return TemplateIn(defaultTasks, ped);
}

// INTERIM: the orders' template look-up for a member's secondary task.
CTask* CPedSquadOrders::SecondaryTaskFor(const CPedEntity* ped) const { return TemplateIn(secondaryTasks, ped); }

// INTERIM: the orders' look-up of a member's secondary slot.
int32_t CPedSquadOrders::SecondarySlotFor(const CPedEntity* ped) const
{
    const CPedSquadMemberTask* e = EntryOf(secondaryTasks, ped);
    return e ? e->secondarySlot : -1;
}

// INTERIM: the orders' release of a template a member is done with.
bool CPedSquadOrders::ForgetTask(const CPedEntity* ped, const CTask* task)
{
    if (!task)
        return false;
    const int32_t type = task->GetTypeId();
    if (ForgetIn(scriptTasks, ped, type) || ForgetIn(responseTasks, ped, type))
        return true;
    ForgetIn(secondaryTasks, ped, type);
    ForgetIn(defaultTasks, ped, type);
    return false;
}

// INTERIM: the orders' clearing, templates only.
void CPedSquadOrders::Clear()
{
    for (int32_t i = 0; i < kEntries; ++i) {
        responseTasks[i].Reset();
        secondaryTasks[i].Reset();
        scriptTasks[i].Reset();
        defaultTasks[i].Reset();
    }
    delete currentEvent;
    currentEvent = nullptr;
    decisionTable = -1;
}

// INTERIM: the orders' script task of a member.
void CPedSquadOrders::SetScriptTask(CPedEntity* ped, CTask* task)
{
    CPedSquadMemberTask* entry = nullptr;
    for (CPedSquadMemberTask& e : scriptTasks)
        if (e.ped == ped)
            entry = &e;
    for (CPedSquadMemberTask& e : scriptTasks)
        if (!entry && !e.ped && !e.task)
            entry = &e;
    if (!entry) {
        delete task;
        return;
    }
    entry->Reset();
    entry->ped = ped;
    entry->task = task;
}
