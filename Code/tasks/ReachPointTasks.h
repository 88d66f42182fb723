#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"
#include "Code/tasks/Task.h"

// The go-to children that walk a ped to a point and that their parents re-target in place.

// INTERIM: the straight go-to both stand-ins below share: the ped is asked for the move mode and turned toward the
// point each step, and the step ends once the ped is within the radius in the ground plane. No route, no slowing down
// and no warp yet.
class CTaskComplexReachPointBase : public CTaskSimple {
public:
    int32_t moveMode;
    CVec3 target;
    float radius;
    float slowDownDistance;

    CTaskComplexReachPointBase(int32_t mode, const CVec3& point, float arrival, float slowDown)
        : moveMode(mode), target(point), radius(arrival), slowDownDistance(slowDown)
    {
    }
    bool RequestAbort(CPedEntity*, AbortUrgency, const CEvent*) override { return true; }
    bool Perform(CPedEntity* ped) override;
};

// Type 903: walks to the point and stands there. Flags: bit 2 the target was changed by a supervisor, bit 3 given by
// the creator, bit 4 the target must not be changed.
class CTaskComplexReachPointAndWait : public CTaskComplexReachPointBase {
public:
    int32_t arg1;
    int32_t arg2;
    uint8_t flags = 0;

    CTaskComplexReachPointAndWait(int32_t mode, const CVec3& point, int32_t a, int32_t b, float arrival, float slowDown)
        : CTaskComplexReachPointBase(mode, point, arrival, slowDown), arg1(a), arg2(b)
    {
    }
    CTask* Duplicate() const override;
    int32_t GetTypeId() const override { return 903; }
};

// Type 906: walks to the point and may place the ped there when its time runs out.
class CTaskComplexReachPointOrWarp : public CTaskComplexReachPointBase {
public:
    int32_t flag1;
    int32_t timeLimit;
    int32_t flag2;
    float warpValue;

    CTaskComplexReachPointOrWarp(int32_t mode, const CVec3& point, int32_t f1, int32_t limit, int32_t f2, float arrival,
                                 float slowDown, float warp)
        : CTaskComplexReachPointBase(mode, point, arrival, slowDown), flag1(f1), timeLimit(limit), flag2(f2),
          warpValue(warp)
    {
    }
    CTask* Duplicate() const override;
    int32_t GetTypeId() const override { return 906; }
    // A new target for the running task.
    void SetTarget(CPedEntity* ped, const CVec3& point, int32_t flag, float arrival, float slowDown, float warp);
};

// INTERIM: type 900, the plain go-to step: the shared straight walk, an arrival flag and the target-changed bits that
// a supervisor raises when it moves the target.
class CTaskSimpleReachPoint : public CTaskComplexReachPointBase {
public:
    enum : uint8_t {
        REACH_ARRIVED = 0x01,
        REACH_TARGET_CHANGED = 0x06,
    };
    uint8_t reachFlags = 0;

    CTaskSimpleReachPoint(int32_t mode, const CVec3& point, float arrival)
        : CTaskComplexReachPointBase(mode, point, arrival, 0.0f)
    {
    }
    CTask* Duplicate() const override { return new CTaskSimpleReachPoint(moveMode, target, radius); }
    int32_t GetTypeId() const override { return 900; }
    bool Perform(CPedEntity* ped) override;
    bool HasArrived() const { return (reachFlags & REACH_ARRIVED) != 0; }
    // A new target and radius; nothing when both are already the same.
    void Retarget(const CVec3& point, float arrival);
};

struct CWaypointList;

// INTERIM: type 905, the walk along a point route: the points are copied and walked in order with the straight
// walk; no nearest-segment start.
class CTaskComplexPointRoute : public CTaskComplexReachPointBase {
public:
    int32_t count = 0;
    int32_t next = 0;
    CVec3 points[8];

    CTaskComplexPointRoute(int32_t mode, const CWaypointList* route, int32_t a, int32_t b, int32_t c, int32_t d,
                           float arrival, float slowDown);
    CTask* Duplicate() const override;
    int32_t GetTypeId() const override { return 905; }
    bool Perform(CPedEntity* ped) override;
};

static_assert(sizeof(CTaskSimpleReachPoint) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskComplexPointRoute) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskComplexReachPointAndWait) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskComplexReachPointOrWarp) <= CEntityPools::kTaskSlotSize);
