#pragma once
#include <cstdint>

#include "Code/tasks/Task.h"

// INTERIM: a ped's five primary task slots by urgency and six secondary slots; a slot owns its task.
class CPedTaskManager {
public:
    static constexpr int32_t kPrimarySlots = 5;
    static constexpr int32_t kSecondarySlots = 6;
    static constexpr int32_t kSlotIk = 5;   // the IK controller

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
