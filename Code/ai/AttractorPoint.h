#pragma once
#include <cstdint>

class CWorldEntity;
class CPedEntity;
class CTask;
struct C2dEffect;

// INTERIM: the live record of one attractor on one entity while peds use it; only its effect, its entity and the
// peds queued at it (front first) are kept, and a live point is listed with the registry from construction on.
class CAttractorPoint {
public:
    static constexpr int32_t kMaxQueue = 5;

    const C2dEffect* effect;
    CWorldEntity* entity;                   // null for script-created effects
    CPedEntity* queue[kMaxQueue] = {};
    int32_t queueCount = 0;
    char name[8] = {};
    uint8_t registryOwned = 0;              // made by RegisterPed: deleted when its queue empties                      // the attractor's brain name, for script-brain attractors

    // The task the point holds for each queued ped; a taken task belongs to the ped's task tree.
    struct TaskEntry {
        CPedEntity* ped = nullptr;
        CTask* task = nullptr;
        uint8_t taken = 0;
        uint8_t walking = 0;   // the task is the walk to the ped's place
    };
    TaskEntry tasks[kMaxQueue] = {};

    CAttractorPoint(const C2dEffect* attractorEffect, CWorldEntity* owner);
    virtual ~CAttractorPoint();
    CAttractorPoint(const CAttractorPoint&) = delete;
    CAttractorPoint& operator=(const CAttractorPoint&) = delete;

    // The kind byte of the effect.
    virtual int32_t GetKind() const;
    // The front of the queue, or null.
    CPedEntity* FrontPed() const { return queueCount > 0 ? queue[0] : nullptr; }
    // Appends the ped to the queue; false when it is full.
    bool AddToQueue(CPedEntity* ped);
    // Takes the ped out of the queue, the peds behind moving up, and drops its task entry; false when it was not
    // there.
    bool RemoveFromQueue(const CPedEntity* ped);
    // INTERIM: stores the task for the ped; an untaken task stored before is deleted.
    void SetTaskForPed(CPedEntity* ped, CTask* task);
    // INTERIM: the task the point holds for the ped, marked as taken; asking again answers the same task; null when
    // it holds none.
    CTask* TaskForPed(const CPedEntity* ped);
    // INTERIM: whether the ped is queued here.
    bool HasPed(const CPedEntity* ped) const;
};
