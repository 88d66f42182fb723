#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"

class CPedEntity;
class CWorldEntity;

// INTERIM: the basic task family's 64 scratch tasks.
class CTaskPool {
public:
    static void ReleaseScratch();
};

// INTERIM: the gun task's two shared target pointers.
class CTaskSimpleUseGun {
public:
    static void ClearSharedTargets();
};

// INTERIM: the jetpack effects and frames.
class CJetpackTasks {
public:
    static void Shutdown();
};

// INTERIM: a ped task: its type, whether it agrees to stop when asked, and its state word. No chains, no steps.
class CTask {
public:
    explicit CTask(int32_t type) : m_type(type) {}
    virtual ~CTask() = default;
    CTask(const CTask&) = delete;
    CTask& operator=(const CTask&) = delete;

    int32_t GetTaskType() const { return m_type; }
    // INTERIM: agrees unless the task was told to refuse.
    bool MakeAbortable(CPedEntity*) const { return refusesStop == 0; }

    uint8_t refusesStop = 0;
    int32_t stateWord = 0;

private:
    int32_t m_type;
};

// INTERIM: a ped's five primary task slots by urgency and six secondary slots; a slot owns its task.
class CPedTaskManager {
public:
    static constexpr int32_t kPrimarySlots = 5;
    static constexpr int32_t kSecondarySlots = 6;

    CPedTaskManager() = default;
    ~CPedTaskManager() { Clear(); }
    CPedTaskManager(const CPedTaskManager&) = delete;
    CPedTaskManager& operator=(const CPedTaskManager&) = delete;

    // Replaces the task of a primary slot (an out-of-range slot drops the task).
    void AssignPrimary(CTask* task, int32_t slot, int32_t flag);
    void AssignSecondary(CTask* task, int32_t slot);
    // The first non-null primary task, in slot order.
    CTask* CurrentPrimary() const;
    // INTERIM: primary tasks have no children yet, so the leaf is the current primary task.
    CTask* CurrentLeaf() const { return CurrentPrimary(); }
    CTask* GetPrimary(int32_t slot) const { return slot >= 0 && slot < kPrimarySlots ? m_primary[slot] : nullptr; }
    CTask* GetSecondary(int32_t slot) const
    {
        return slot >= 0 && slot < kSecondarySlots ? m_secondary[slot] : nullptr;
    }
    void Clear();

    // What the last AssignPrimary asked for.
    int32_t lastAssignedType = -1;
    int32_t lastAssignedSlot = -1;
    int32_t assignCount = 0;

private:
    CTask* m_primary[kPrimarySlots] = {};
    CTask* m_secondary[kSecondarySlots] = {};
};

// INTERIM: task type 310 that walks to an object and lifts it; only its target and animation block are kept.
class CTaskComplexFetchObject : public CTask {
public:
    CTaskComplexFetchObject(CWorldEntity* object, int32_t animBlock) : CTask(310), object(object), animBlock(animBlock)
    {
    }
    CWorldEntity* object;
    int32_t animBlock;
};

// INTERIM: task type 268 that runs a ped's time in the water; a target point can be given for a while.
class CTaskComplexInWater : public CTask {
public:
    CTaskComplexInWater() : CTask(268) {}
    void AimAt(const CVec3& point, uint32_t durationMs)
    {
        target = point;
        aimDurationMs = durationMs;
    }
    CVec3 target{0.0f, 0.0f, 0.0f};
    uint32_t aimDurationMs = 0;
};

// INTERIM: task type 1303, the player's jetpack flight; dropping the jetpack is counted.
class CTaskSimpleJetpackFlight : public CTask {
public:
    CTaskSimpleJetpackFlight() : CTask(1303) {}
    void DropJetpack(CPedEntity*) { ++dropped; }
    int32_t dropped = 0;
};
