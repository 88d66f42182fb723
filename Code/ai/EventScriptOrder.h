#pragma once
#include <cstdint>

#include "Code/ai/Event.h"
#include "Code/tasks/Task.h"

// Event type 32: a task ordered for a ped by the script, the vehicle AI, gameplay code or another system. The order
// owns its task.
class CEventScriptOrder : public CEvent {
public:
    int32_t orderMode;   // 3: replaces the primary task; otherwise it becomes the default task
    CTask* task;
    uint8_t overrides;   // applies even to a dead ped and ranks highest
    // Set by the responder when the order could not be posted again: this copy stays queued, as it is.
    mutable uint8_t keepQueued = 0;

    CEventScriptOrder(int32_t orderMode, CTask* task, uint8_t overrides)
        : orderMode(orderMode), task(task), overrides(overrides)
    {
    }
    ~CEventScriptOrder() override { delete task; }
    int32_t TypeId() const override { return 32; }
    int32_t PriorityLevel() const override;
    // Carries a duplicate of the task; null when the pool is full (the duplicate is then released).
    CEvent* Copy() const override;
    bool ConcernsPed(CPedEntity* ped) const override;
    bool IsStillValid(CPedEntity* ped) const override;
    bool Outranks(const CEvent& other) const override;
    // A duplicate of the task, or null without one.
    virtual CTask* DuplicateTask() const { return task ? task->Duplicate() : nullptr; }
};
VRX_EVENT_FITS(CEventScriptOrder);
