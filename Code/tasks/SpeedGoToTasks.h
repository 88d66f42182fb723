#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"
#include "Code/tasks/ReachPointTasks.h"

// Type 926: a straight-line go-to whose pace is a continuous speed from 0 to 3 (1 walk, 2 run, 3 sprint), played by
// blending the neighbouring move anims. Parents change its speed while it runs.
class CTaskSimpleReachPointAtSpeed : public CTaskSimpleReachBase {
public:
    float speed;

    CTaskSimpleReachPointAtSpeed(float pace, const CVec3& point, float arrival)
        : CTaskSimpleReachBase(4, point, arrival), speed(pace)
    {
    }
    CTask* Duplicate() const override { return new CTaskSimpleReachPointAtSpeed(speed, target, radius); }
    int32_t GetTypeId() const override { return 926; }
    bool RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event) override;
    bool Perform(CPedEntity* ped) override;

    void SetSpeed(float pace) { speed = pace; }
    // Blends walk, run and sprint for the speed and requests the move state that goes with it.
    void SetMoveAnimsBySpeed(CPedEntity* ped);
    // The speed of a fixed move mode: 1 walk, 2 run, 3 sprint, 0 for anything else.
    static float SpeedForMoveMode(int32_t mode);

private:
    void Stop(CPedEntity* ped);
};

static_assert(sizeof(CTaskSimpleReachPointAtSpeed) <= CEntityPools::kTaskSlotSize);
