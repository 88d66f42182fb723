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

class CWorldEntity;

// Type 925: keeps a ped at an entity's position plus an offset, with the speed-blended go-to while near (its speed
// tuned to the distance left) and a walk to the point while far.
class CTaskComplexFollowEntityAtOffset : public CTaskComplex {
public:
    CWorldEntity* target = nullptr;   // tracked
    CVec3 offset;
    uint8_t noSpeedCap;
    int32_t duration;   // ms; -1 none
    float nearDistance;
    float farDistance;
    uint8_t entityFrame;   // the offset is along the target's right and forward vectors
    CTaskTimer timer;
    float currentSpeed;   // negative until first set
    float wantedSpeed = 0.0f;
    CVec3 targetPoint{0.0f, 0.0f, 0.0f};
    float distanceSq = 0.0f;   // ground plane, ped to the target point

    CTaskComplexFollowEntityAtOffset(CWorldEntity* entity, const CVec3& offsetIn, bool noCap, int32_t durationMs,
                                     float nearIn, float farIn, bool inEntityFrame, float speed);
    ~CTaskComplexFollowEntityAtOffset() override;
    CTask* Duplicate() const override;
    int32_t GetTypeId() const override { return 925; }
    CTask* MakeFirstChild(CPedEntity* ped) override;
    CTask* MakeNextChild(CPedEntity* ped) override;
    CTask* SuperviseChild(CPedEntity* ped) override;

    // Where the ped should be this frame (a moving target led by one frame) and the distance to it.
    void UpdateTargetPoint(CPedEntity* ped);
    // The speed the distance asks for: 0 within 0.2, rising to 3 at 5.0 and beyond, capped at 2 unless uncapped.
    float SpeedForDistance(float groundDistanceSq) const;
};

static_assert(sizeof(CTaskSimpleReachPointAtSpeed) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskComplexFollowEntityAtOffset) <= CEntityPools::kTaskSlotSize);
