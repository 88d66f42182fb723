#pragma once
#include <cstdint>

#include "Code/tasks/Task.h"

// INTERIM: type 515, the response of a ped stuck off the ground; a leaf that ends at its first step and always
// agrees to stop.
class CTaskComplexStuckResponse : public CTaskSimple {
public:
    CTaskComplexStuckResponse() = default;
    CTask* Duplicate() const override { return new CTaskComplexStuckResponse; }
    int32_t GetTypeId() const override { return 515; }
    bool RequestAbort(CPedEntity*, AbortUrgency, const CEvent*) override { return true; }
    bool Perform(CPedEntity*) override { return true; }
};
static_assert(sizeof(CTaskComplexStuckResponse) <= CEntityPools::kTaskSlotSize);
