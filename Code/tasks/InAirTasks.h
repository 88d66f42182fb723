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

// INTERIM: type 240, a ped in the air until it lands; its flags (jump, thrown, spare) are kept; a leaf that ends at
// its first step and always agrees to stop.
class CTaskComplexInAirAndLand : public CTaskSimple {
public:
    CTaskComplexInAirAndLand(uint8_t jump, uint8_t thrown, uint8_t spare = 0) : jump(jump), thrown(thrown), spare(spare)
    {
    }
    CTask* Duplicate() const override { return new CTaskComplexInAirAndLand(jump, thrown, spare); }
    int32_t GetTypeId() const override { return 240; }
    bool RequestAbort(CPedEntity*, AbortUrgency, const CEvent*) override { return true; }
    bool Perform(CPedEntity*) override { return true; }
    uint8_t jump;
    uint8_t thrown;
    uint8_t spare;
};
static_assert(sizeof(CTaskSimpleInAir) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskComplexInAirAndLand) <= CEntityPools::kTaskSlotSize);
