#pragma once
#include <cstdint>

#include "Code/tasks/Task.h"

// INTERIM: type 604, putting out the fires nearby; a leaf that ends at its first step and always agrees to stop.
class CTaskComplexExtinguishFires : public CTaskSimple {
public:
    CTaskComplexExtinguishFires() = default;
    CTask* Duplicate() const override { return new CTaskComplexExtinguishFires; }
    int32_t GetTypeId() const override { return 604; }
    bool RequestAbort(CPedEntity*, AbortUrgency, const CEvent*) override { return true; }
    bool Perform(CPedEntity*) override { return true; }
};
static_assert(sizeof(CTaskComplexExtinguishFires) <= CEntityPools::kTaskSlotSize);
