#pragma once
#include <cstdint>

#include "Code/tasks/Task.h"

// Type 200, the do-nothing task: a harmless placeholder step that ends on its first step.
class CTaskSimpleNoOp : public CTaskSimple {
public:
    CTask* Duplicate() const override { return new CTaskSimpleNoOp; }
    int32_t GetTypeId() const override { return 200; }
    bool RequestAbort(CPedEntity*, AbortUrgency, const CEvent*) override { return true; }
    bool Perform(CPedEntity*) override { return true; }
};
static_assert(sizeof(CTaskSimpleNoOp) <= CEntityPools::kTaskSlotSize);
