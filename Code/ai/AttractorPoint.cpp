#include "Code/ai/AttractorPoint.h"

#include "Code/ai/AttractorRegistry.h"
#include "Code/ai/AttractorSeeker.h"
#include "Code/tasks/Task.h"

namespace {

constexpr int32_t kWalkTaskType = 915;

} // namespace

// INTERIM: see the declaration.
CAttractorPoint::CAttractorPoint(const C2dEffect* attractorEffect, CWorldEntity* owner)
    : effect(attractorEffect), entity(owner)
{
    CAttractorRegistry::AddPoint(this);
}

// INTERIM: see the declaration.
CAttractorPoint::~CAttractorPoint()
{
    for (TaskEntry& entry : tasks)
        if (entry.ped && !entry.taken)
            delete entry.task;
    CAttractorRegistry::RemovePoint(this);
}

// INTERIM: see the declaration.
int32_t CAttractorPoint::GetKind() const { return effect ? CAttractorSeeker::KindOf(effect) : -1; }

// INTERIM: see the declaration.
bool CAttractorPoint::AddToQueue(CPedEntity* ped)
{
    if (queueCount >= kMaxQueue)
        return false;
    queue[queueCount++] = ped;
    return true;
}

// INTERIM: see the declaration.
bool CAttractorPoint::RemoveFromQueue(const CPedEntity* ped)
{
    for (int32_t i = 0; i < queueCount; ++i) {
        if (queue[i] != ped)
            continue;
        for (int32_t k = i + 1; k < queueCount; ++k)
            queue[k - 1] = queue[k];
        queue[--queueCount] = nullptr;
        for (TaskEntry& entry : tasks) {
            if (entry.ped != ped)
                continue;
            if (!entry.taken)
                delete entry.task;
            entry = TaskEntry{};
        }
        return true;
    }
    return false;
}

// INTERIM: see the declaration.
void CAttractorPoint::SetTaskForPed(CPedEntity* ped, CTask* task)
{
    const uint8_t walking = task && task->GetTypeId() == kWalkTaskType ? 1 : 0;
    TaskEntry* free = nullptr;
    for (TaskEntry& entry : tasks) {
        if (entry.ped == ped) {
            if (!entry.taken)
                delete entry.task;
            entry.task = task;
            entry.taken = 0;
            entry.walking = walking;
            return;
        }
        if (!entry.ped && !free)
            free = &entry;
    }
    if (free)
        *free = TaskEntry{ped, task, 0, walking};
    else
        delete task;
}

// INTERIM: see the declaration.
CTask* CAttractorPoint::TaskForPed(const CPedEntity* ped)
{
    for (TaskEntry& entry : tasks) {
        if (entry.ped && entry.ped == ped) {
            entry.taken = 1;
            return entry.task;
        }
    }
    return nullptr;
}

// INTERIM: see the declaration.
bool CAttractorPoint::HasPed(const CPedEntity* ped) const
{
    for (int32_t i = 0; i < queueCount; ++i)
        if (queue[i] == ped)
            return true;
    return false;
}
