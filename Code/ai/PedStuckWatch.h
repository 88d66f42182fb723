#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"

class CPedEntity;
class CPedEventQueue;

// Notices a ped that is off the ground and keeps touching something without getting anywhere: puts it back on the
// ground below, pushes it off a ledge it hangs on, or raises event 93 so that its responder frees it.
struct CPedStuckWatch {
    enum : int16_t { RESULT_NONE = 0, RESULT_STUCK = 1, RESULT_PUSHED_FREE = 2 };

    CVec3 referencePosition{0.0f, 0.0f, 0.0f};
    uint16_t frames = 0;   // 0: not running
    int16_t result = RESULT_NONE;

    // True when it posted event 93 to the queue; the mind then skips its collision events for the frame.
    bool Process(CPedEntity* ped, CPedEventQueue& queue);

private:
    void PushFree(CPedEntity* ped, const CVec3& moved);
    // Back on the ground when some lies within 1.0 below; else the ped counts as stuck.
    void SettleOnGround(CPedEntity* ped);
};
