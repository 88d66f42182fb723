#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"
#include "Code/tasks/Task.h"

// The go-to children that walk a ped to a point and that their parents re-target in place.

// What every straight-line go-to shares: move mode, target, ground arrival radius and the side flags.
class CTaskSimpleReachBase : public CTaskSimple {
public:
    enum : uint8_t {
        SIDE_X_BELOW = 0x01,
        SIDE_X_ABOVE = 0x02,
        SIDE_Y_BELOW = 0x04,
        SIDE_Y_ABOVE = 0x08,
        SIDE_LOOK_REQUESTED = 0x10,
        SIDE_TARGET_CHANGED = 0x20,
    };

    int32_t moveMode;   // 4 walk, 6 run, 7 sprint
    CVec3 target;
    float radius;
    uint8_t sideFlags = 0;   // bits 6 and 7 belong to the subclasses

    CTaskSimpleReachBase(int32_t mode, const CVec3& point, float arrival)
        : moveMode(mode), target(point), radius(arrival)
    {
        sideFlags &= 0xC0;
    }
    // True once the ped has been on both sides of the target along both axes.
    bool PassedAllSides(CPedEntity* ped);
    void RequestGoToLookAt(CPedEntity* ped);
    void CancelGoToLookAt(CPedEntity* ped);
    // A parent's new target for the running step: the side tracking restarts and the look-at is dropped.
    void Retarget(const CVec3& point, float arrival);
};

// Type 900: walks, runs or sprints the ped straight to a point.
class CTaskSimpleReachPoint : public CTaskSimpleReachBase {
public:
    enum : uint8_t {
        POINT_PLAYER_BLEND = 0x01,
        POINT_ABORT_ASKED = 0x02,
        POINT_ARRIVED = 0x04,
        POINT_PASS_THROUGH = 0x08,
        POINT_NO_ARRIVAL = 0x10,
    };

    uint8_t pointFlags = 0;
    CVec3 lastPosition{0.0f, 0.0f, 0.0f};

    CTaskSimpleReachPoint(int32_t mode, const CVec3& point, float arrival, bool playerBlend = false,
                          bool passThrough = false)
        : CTaskSimpleReachBase(mode, point, arrival),
          pointFlags(static_cast<uint8_t>((playerBlend ? POINT_PLAYER_BLEND : 0) |
                                          (passThrough ? POINT_PASS_THROUGH : 0)))
    {
    }
    CTask* Duplicate() const override;
    int32_t GetTypeId() const override { return 900; }
    bool RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event) override;
    bool Perform(CPedEntity* ped) override;
    bool HasArrived() const { return (pointFlags & POINT_ARRIVED) != 0; }

private:
    void SteerPlayer(CPedEntity* ped);
};

// Type 902: turns a standing ped to a heading.
class CTaskSimpleAchvHeading : public CTaskSimple {
public:
    float heading;
    float rateFactor;
    float tolerance;
    uint8_t flags = 0;   // bit 0: this step requested a look-at

    CTaskSimpleAchvHeading(float h, float rate, float tol) : heading(h), rateFactor(rate), tolerance(tol) {}
    CTask* Duplicate() const override { return new CTaskSimpleAchvHeading(heading, rateFactor, tolerance); }
    int32_t GetTypeId() const override { return 902; }
    bool RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event) override;
    bool Perform(CPedEntity* ped) override;
    void WriteSave() const override;

private:
    void EndLook(CPedEntity* ped);
};

static_assert(sizeof(CTaskSimpleReachPoint) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskSimpleAchvHeading) <= CEntityPools::kTaskSlotSize);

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

static_assert(sizeof(CTaskComplexPointRoute) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskComplexReachPointAndWait) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskComplexReachPointOrWarp) <= CEntityPools::kTaskSlotSize);
