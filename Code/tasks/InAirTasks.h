#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"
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

// INTERIM: task type 277, a ped killed by a blow that throws it: its side, push direction and the high and spare
// flags are kept; a leaf that never ends and agrees only to an immediate stop. The flight and landing are not run.
class CTaskComplexDieInAir : public CTaskSimple {
public:
    CTaskComplexDieInAir(uint8_t side, const CVec3& push, bool high, bool spare)
        : pushDirection(push), side(side), high(high), spare(spare)
    {
    }
    CTask* Duplicate() const override { return new CTaskComplexDieInAir(side, pushDirection, high, spare); }
    int32_t GetTypeId() const override { return 277; }
    bool RequestAbort(CPedEntity*, AbortUrgency urgency, const CEvent*) override
    {
        return urgency == ABORT_URGENCY_IMMEDIATE;
    }
    bool Perform(CPedEntity*) override { return false; }

    // Whether a killing blow throws the ped over a drop: the side (0 forward, 1 left, 2 back, 3 right) and whether
    // a lip has to be cleared (high).
    static bool ChooseThrowSide(CPedEntity* ped, uint8_t& outSide, bool& outHigh);

    CVec3 pushDirection;
    uint8_t side;
    bool high;
    bool spare;
};
static_assert(sizeof(CTaskComplexDieInAir) <= CEntityPools::kTaskSlotSize);
