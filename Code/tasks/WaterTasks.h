#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"
#include "Code/tasks/Task.h"

// INTERIM: task type 268 that runs a ped's time in the water; a target point can be given for a while. It stands in
// the task chains as a leaf that never finishes and always agrees to stop.
class CTaskComplexInWater : public CTaskSimple {
public:
    CTaskComplexInWater() = default;
    CTask* Duplicate() const override { return new CTaskComplexInWater; }
    int32_t GetTypeId() const override { return 268; }
    bool RequestAbort(CPedEntity*, AbortUrgency, const CEvent*) override { return true; }
    bool Perform(CPedEntity*) override { return false; }
    void AimAt(const CVec3& point, uint32_t durationMs)
    {
        target = point;
        aimDurationMs = durationMs;
    }
    CVec3 target{0.0f, 0.0f, 0.0f};
    uint32_t aimDurationMs = 0;
};
static_assert(sizeof(CTaskComplexInWater) <= CEntityPools::kTaskSlotSize);

// INTERIM: task type 1304, swimming: its surfacing timer, which the ped's water step sets and advances; a leaf that
// never finishes and always agrees to stop, and whose pose in the pre-draw changes nothing yet.
class CTaskSimpleSwim : public CTaskSimple {
public:
    CTaskSimpleSwim() = default;
    CTask* Duplicate() const override { return new CTaskSimpleSwim; }
    int32_t GetTypeId() const override { return 1304; }
    bool RequestAbort(CPedEntity*, AbortUrgency, const CEvent*) override { return true; }
    bool Perform(CPedEntity*) override { return false; }
    void PoseForDraw(CPedEntity*) {}
    float surfacingTimer = 0.0f;
};
static_assert(sizeof(CTaskSimpleSwim) <= CEntityPools::kTaskSlotSize);
