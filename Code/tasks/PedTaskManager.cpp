#include "Code/tasks/PedTaskManager.h"

// INTERIM: the new task replaces the slot's task at once; nothing is built below it.
void CPedTaskManager::AssignPrimary(CTask* task, int32_t slot, int32_t)
{
    lastAssignedType = task ? task->GetTaskType() : -1;
    lastAssignedSlot = slot;
    ++assignCount;
    if (slot < 0 || slot >= kPrimarySlots) {
        delete task;
        return;
    }
    if (m_primary[slot] != task)
        delete m_primary[slot];
    m_primary[slot] = task;
}

void CPedTaskManager::AssignSecondary(CTask* task, int32_t slot)
{
    if (slot < 0 || slot >= kSecondarySlots) {
        delete task;
        return;
    }
    if (m_secondary[slot] != task)
        delete m_secondary[slot];
    m_secondary[slot] = task;
}

CTask* CPedTaskManager::CurrentPrimary() const
{
    for (CTask* t : m_primary)
        if (t)
            return t;
    return nullptr;
}

void CPedTaskManager::Clear()
{
    for (CTask*& t : m_primary) {
        delete t;
        t = nullptr;
    }
    for (CTask*& t : m_secondary) {
        delete t;
        t = nullptr;
    }
}
