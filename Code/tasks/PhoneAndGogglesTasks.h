#pragma once
#include <cstdint>

#include "Code/tasks/SmallTasks.h"
#include "Code/tasks/Task.h"

// INTERIM: type 1604, the player putting goggles on or taking them off: one wait of no time, so the task ends on its
// first step.
class CTaskComplexUseGoggles : public CTaskComplex {
public:
    CTaskComplexUseGoggles() = default;
    CTask* Duplicate() const override { return new CTaskComplexUseGoggles; }
    int32_t GetTypeId() const override { return 1604; }
    CTask* MakeNextChild(CPedEntity*) override { return nullptr; }
    CTask* MakeFirstChild(CPedEntity*) override { return new CTaskSimpleTimedWait(0); }
    CTask* SuperviseChild(CPedEntity*) override { return child; }
};
static_assert(sizeof(CTaskComplexUseGoggles) <= CEntityPools::kTaskSlotSize);
