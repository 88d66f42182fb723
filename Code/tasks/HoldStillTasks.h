#pragma once
#include <cstdint>

#include "Code/tasks/Task.h"

// INTERIM: task type 203, the filler step: the ped stands still for the duration (endless when so flagged). The
// idle anim and the finish-on-idle rule come with the hold-still task's own Part.
class CTaskSimpleHoldStill : public CTaskSimple {
public:
    int32_t duration;
    CTaskTimer timer;
    uint8_t endless;
    uint8_t finishOnIdle;
    float blendDelta;

    CTaskSimpleHoldStill(int32_t durationMs, uint8_t endlessHold, uint8_t finishOnIdleAnim, float blend)
        : duration(durationMs), endless(endlessHold), finishOnIdle(finishOnIdleAnim), blendDelta(blend)
    {
    }
    CTask* Duplicate() const override;
    int32_t GetTypeId() const override { return 203; }
    bool RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event) override;
    bool Perform(CPedEntity* ped) override;
};
static_assert(sizeof(CTaskSimpleHoldStill) <= CEntityPools::kTaskSlotSize);
