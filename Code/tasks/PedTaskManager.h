#pragma once
#include <cstdint>

#include "Code/tasks/Task.h"

class CPedEntity;
class CEvent;

// INTERIM: a ped's task manager: five primary slots by urgency and six secondary slots, each owning a task chain
// that is kept built down to a leaf and stepped once per frame.
class CPedTaskManager {
public:
    static constexpr int32_t kPrimarySlots = 5;
    static constexpr int32_t kSecondarySlots = 6;
    static constexpr int32_t kSlotIk = 5;   // the IK controller
    static constexpr int32_t kMaxRepeats = 10;

    explicit CPedTaskManager(CPedEntity* owner) : m_ped(owner) {}
    ~CPedTaskManager() { DeleteAll(); }
    CPedTaskManager(const CPedTaskManager&) = delete;
    CPedTaskManager& operator=(const CPedTaskManager&) = delete;

    // Replaces the slot's task and builds its chain down to a leaf; a chain that ends in no leaf is deleted. An
    // out-of-range slot drops the task.
    void AssignPrimary(CTask* task, int32_t slot, int32_t flag);
    void AssignSecondary(CTask* task, int32_t slot);
    // The first non-null primary task, in slot order.
    CTask* CurrentPrimary() const;
    // The bottom of the current primary chain.
    CTask* CurrentLeaf() const;
    CTask* GetPrimary(int32_t slot) const { return slot >= 0 && slot < kPrimarySlots ? m_primary[slot] : nullptr; }
    CTask* GetSecondary(int32_t slot) const
    {
        return slot >= 0 && slot < kSecondarySlots ? m_secondary[slot] : nullptr;
    }
    // The first task of that type in the current primary chain, then in the secondary chains, top down.
    CTask* FindCurrentTaskOfType(int32_t type) const;
    // SuspendTimer on the top task of each primary slot.
    void SuspendTimers(const CEvent* event);
    // Each task is asked to stop at once; those that agree are deleted.
    void AbortAndDeleteAll();
    // Deletes every task without asking.
    void DeleteAll();
    void Clear() { DeleteAll(); }
    // One frame: the current primary chain (up to 10 further leaves), then each secondary chain.
    void Update();

private:
    CPedEntity* m_ped;
    CTask* m_primary[kPrimarySlots] = {};
    CTask* m_secondary[kSecondarySlots] = {};

    void Assign(CTask*& slot, CTask* task);
    void BuildDown(CTask* task);
    void AdvanceChain(CTaskComplex* parent);
    void SuperviseChain(CTask* top);
    // Runs supervision and the leaf; true when the leaf finished and the chain goes on.
    bool StepChain(CTask*& slot, bool retryAdvance);
};
