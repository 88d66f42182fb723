#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"
#include "Code/tasks/Task.h"

// INTERIM: task type 268 that runs a ped's time in the water; a target point can be given for a while.
class CTaskComplexInWater : public CTask {
public:
    CTaskComplexInWater() : CTask(268) {}
    void AimAt(const CVec3& point, uint32_t durationMs)
    {
        target = point;
        aimDurationMs = durationMs;
    }
    CVec3 target{0.0f, 0.0f, 0.0f};
    uint32_t aimDurationMs = 0;
};
