#pragma once
#include <cstdint>

#include "Code/tasks/Task.h"

// INTERIM: task type 500, the wall-hit step of a ped that runs into a wall it cannot climb; no anim plays yet, it
// ends at its first step and always agrees to stop.
class CTaskSimpleRunIntoWall : public CTaskSimple {
public:
    CTask* Duplicate() const override { return new CTaskSimpleRunIntoWall; }
    int32_t GetTypeId() const override { return 500; }
    bool RequestAbort(CPedEntity*, AbortUrgency, const CEvent*) override { return true; }
    bool Perform(CPedEntity*) override { return true; }
};
static_assert(sizeof(CTaskSimpleRunIntoWall) <= CEntityPools::kTaskSlotSize);
