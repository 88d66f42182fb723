#pragma once
#include <cstdint>

#include "Code/tasks/Task.h"

class CPedEntity;
class CEvent;

// A ped's task slots. Five primary slots compete (only the lowest non-empty one runs); six secondary slots run side by
// side with it. Each slot owns the top task of a chain that is kept built down to a leaf. A plain record inside the
// ped's mind; game thread only.
class CPedTaskManager {
public:
    static constexpr int32_t kPrimarySlots = 5;
    static constexpr int32_t kSecondarySlots = 6;

    // Primary slots.
    static constexpr int32_t kSlotPhysicalResponse = 0;
    static constexpr int32_t kSlotContactResponse = 1;
    static constexpr int32_t kSlotEventResponse = 2;
    static constexpr int32_t kSlotPrimaryTask = 3;
    static constexpr int32_t kSlotDefault = 4;
    // Secondary slots.
    static constexpr int32_t kSlotAttack = 0;
    static constexpr int32_t kSlotCrouch = 1;
    static constexpr int32_t kSlotSpeech = 2;
    static constexpr int32_t kSlotFacial = 3;
    static constexpr int32_t kSlotUpperBody = 4;
    static constexpr int32_t kSlotIk = 5;

    // Leaf Perform calls a chain may make in one frame: the first and 10 repeats.
    static constexpr int32_t kMaxRepeats = 10;

    explicit CPedTaskManager(CPedEntity* owner) : m_ped(owner) {}
    ~CPedTaskManager() { DeleteAll(); }
    CPedTaskManager(const CPedTaskManager&) = delete;
    CPedTaskManager& operator=(const CPedTaskManager&) = delete;

    // Deletes every task, primary 0-4 then secondary 0-5, without asking them.
    void DeleteAll();
    void Clear() { DeleteAll(); }
    // In slot order each task is asked to stop at once; a task that agrees is deleted, one that refuses stays.
    void AbortAndDeleteAll();

    // Replaces the slot's task (assigning the task already there changes nothing) and builds its chain down to a leaf;
    // a chain that ends in no leaf is deleted and the slot left empty. A task for a slot that does not exist is
    // deleted. The third argument is not used.
    void AssignPrimary(CTask* task, int32_t slot, int32_t unused = 0);
    void AssignSecondary(CTask* task, int32_t slot);

    CTask* GetPrimary(int32_t slot) const { return slot >= 0 && slot < kPrimarySlots ? m_primary[slot] : nullptr; }
    CTask* GetSecondary(int32_t slot) const
    {
        return slot >= 0 && slot < kSecondarySlots ? m_secondary[slot] : nullptr;
    }
    // True when the task is the top task of a secondary slot.
    bool IsSecondaryTask(const CTask* task) const;
    // The top task of the lowest non-empty primary slot.
    CTask* CurrentPrimary() const;
    // The bottom of the current primary chain.
    CTask* CurrentLeaf() const;
    // The bottom of one primary slot's chain.
    CTask* LeafOfPrimary(int32_t slot) const;
    // The first task of the type in the current primary chain, then in secondary chains 0-5, each top down; tasks in
    // primary slots behind the current one are not looked at.
    CTask* FindCurrentTaskOfType(int32_t type) const;
    CTask* FindInPrimaryChainOfType(int32_t slot, int32_t type) const;
    // Deletes the task of primary slot 1, or else that of slot 2; at most one.
    void ClearEventResponse();
    // SuspendTimer on the top task of each non-empty primary slot.
    void SuspendTimers(const CEvent* event);

    // One frame: the current primary chain (up to 11 leaf Perform calls), then each secondary chain.
    void Update();
    // From the parent of a finished leaf (or of a task that made no first child): the nearest ancestor that has a
    // next child gets it and the chain is built down from it; ancestors that are complete lose their child.
    void AdvanceChain(CTaskComplex* parent);
    // Lets each complex task of the chain, top down, replace its child.
    void SuperviseChain(CTask* top);

private:
    CPedEntity* m_ped;
    CTask* m_primary[kPrimarySlots] = {};
    CTask* m_secondary[kSecondarySlots] = {};

    void Assign(CTask*& slot, CTask* task);
    void BuildDown(CTask* task);
    void UpdatePrimary(int32_t slot);
    void UpdateSecondary(int32_t slot);
};
