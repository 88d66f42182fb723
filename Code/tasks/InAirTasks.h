#pragma once
#include <cstdint>

#include "Code/tasks/Task.h"

// INTERIM: task type 241, the ped in the air: a leaf that never finishes and always agrees to stop, whose pose in the
// pre-draw changes nothing yet.
class CTaskSimpleInAir : public CTaskSimple {
public:
    CTaskSimpleInAir() = default;
    CTask* Duplicate() const override { return new CTaskSimpleInAir; }
    int32_t GetTypeId() const override { return 241; }
    bool RequestAbort(CPedEntity*, AbortUrgency, const CEvent*) override { return true; }
    bool Perform(CPedEntity*) override { return false; }
    void PoseForDraw(CPedEntity*) {}
};
static_assert(sizeof(CTaskSimpleInAir) <= CEntityPools::kTaskSlotSize);
