#pragma once
#include <cstdint>

class CWorldEntity;
class CPedEntity;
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
    // Takes the ped out of the queue, the peds behind moving up; false when it was not there.
    bool RemoveFromQueue(const CPedEntity* ped);
};
