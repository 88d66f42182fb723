#include "Code/tasks/ScriptBrainTasks.h"

#include "Code/Core/WorldEntity.h"
#include "Code/peds/PedEntity.h"

CScriptBrainTaskTable::Entry CScriptBrainTaskTable::entries[kEntries];

CTask* CScriptBrainTaskTable::Assign(CPedEntity* ped, CTask* task)
{
    Entry* slot = nullptr;
    for (Entry& e : entries)
        if (ped && e.ped == ped) {
            slot = &e;
            break;
        }
    if (!slot) {
        for (Entry& e : entries)
            if (!e.ped) {
                slot = &e;
                break;
            }
        if (!slot || !ped) {
            delete task;
            return nullptr;
        }
        TrackRef(slot->ped, ped);
    }
    // A free entry may still hold the task of a ped destroyed before running it.
    if (slot->task != task)
        delete slot->task;
    slot->task = task;
    return task;
}

CTask* CScriptBrainTaskTable::TaskForPed(const CPedEntity* ped)
{
    if (!ped)
        return nullptr;
    for (const Entry& e : entries)
        if (e.ped == ped)
            return e.task;
    return nullptr;
}

void CScriptBrainTaskTable::Clear()
{
    for (Entry& e : entries) {
        UntrackRef(e.ped);
        delete e.task;
        e.task = nullptr;
    }
}
