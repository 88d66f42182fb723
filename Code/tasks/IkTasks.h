#pragma once
#include <cstddef>
#include <cstdint>

#include "Code/Core/EntityPools.h"
#include "Code/scene/SgMatrix.h"
#include "Code/tasks/Task.h"

class CWorldEntity;
class CPedEntity;
class CIkChain;

// What a look-at or pointing sub-task holds of its request. Times are in game milliseconds; a time of -1 is
// unlimited.
struct CIkRequestState {
    CWorldEntity* target;   // tracked
    uint8_t hasEntity;
    int32_t bone;
    SgV3d offset;
    float speed;
    int32_t timeMs;
    uint32_t endTime;
    uint32_t blendInTime;
    uint8_t priority;
    uint8_t stopping;
    int32_t blendOutMs;
    CIkChain* chain;
};

// INTERIM: the look-at sub-task: it keeps its request and its chain; the per-frame blending of the chain in and out
// comes with the look-at task's own Part. The IK tasks stand in the task chains as leaves that never finish and always
// agree to stop; they are not copied (Duplicate gives null).
class CTaskIkLookAt : public CTaskSimple {
public:
    CTask* Duplicate() const override { return nullptr; }
    int32_t GetTypeId() const override { return -1; }
    bool RequestAbort(CPedEntity*, AbortUrgency, const CEvent*) override { return true; }
    bool Perform(CPedEntity*) override { return false; }
    CIkRequestState state{};
    uint8_t torso = 0;

    CTaskIkLookAt(CPedEntity* ped, CWorldEntity* target, int32_t timeMs, int32_t bone, const SgV3d* offset,
                  uint8_t useTorso, int32_t blendMs, uint8_t priority, float speed);
    ~CTaskIkLookAt() override;
    void SetTarget(CWorldEntity* target);
    // Asks the look-at to blend out over the given time.
    void Stop(int32_t blendOutMs);
};

// INTERIM: the pointing sub-task of one arm (0 right, 1 left): its request and its chain from the hand to bone 4.
class CTaskIkPointArm : public CTaskSimple {
public:
    CTask* Duplicate() const override { return nullptr; }
    int32_t GetTypeId() const override { return -1; }
    bool RequestAbort(CPedEntity*, AbortUrgency, const CEvent*) override { return true; }
    bool Perform(CPedEntity*) override { return false; }
    CIkRequestState state{};
    int32_t arm = 0;
    float maxDistance = 0.0f;

    CTaskIkPointArm(CPedEntity* ped, int32_t arm, CWorldEntity* target, int32_t bone, const SgV3d* offset,
                    int32_t timeMs, float speed, float maxDistance);
    ~CTaskIkPointArm() override;
    void SetTarget(CWorldEntity* target);
    void Stop(int32_t blendOutMs);
};

// INTERIM: the task kept in secondary slot 5: sub-task 0 the look-at, 1 and up the arm pointing.
class CTaskIkController : public CTaskSimple {
public:
    CTask* Duplicate() const override { return nullptr; }
    int32_t GetTypeId() const override { return -1; }
    bool RequestAbort(CPedEntity*, AbortUrgency, const CEvent*) override { return true; }
    bool Perform(CPedEntity*) override { return false; }
    enum { kSubTasks = 3 };
    CTask* subTasks[kSubTasks] = {};

    CTaskIkController() = default;

    ~CTaskIkController() override;
    CTask* GetSubTask(int32_t index) const
    {
        return index >= 0 && index < kSubTasks ? subTasks[index] : nullptr;
    }
    // Takes ownership; a task already in the slot is deleted.
    void AddSubTask(CTask* task, int32_t index);
};

static_assert(sizeof(CTaskIkLookAt) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskIkPointArm) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskIkController) <= CEntityPools::kTaskSlotSize);
