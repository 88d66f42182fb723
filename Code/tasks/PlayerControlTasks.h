#pragma once
#include <cstdint>

#include "Code/tasks/Task.h"

// INTERIM: task type 0 in the player's primary slot 4: the player's control on foot. Until the player-control Part
// is built the player only holds still: the task never finishes and always lets itself be stopped.
class CTaskSimplePlayerControl : public CTaskSimple {
public:
    CTaskSimplePlayerControl() = default;
    CTask* Duplicate() const override { return new CTaskSimplePlayerControl; }
    int32_t GetTypeId() const override { return 0; }
    bool RequestAbort(CPedEntity*, AbortUrgency, const CEvent*) override { return true; }
    bool Perform(CPedEntity*) override { return false; }
};
static_assert(sizeof(CTaskSimplePlayerControl) <= CEntityPools::kTaskSlotSize);
