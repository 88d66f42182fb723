#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"
#include "Code/Core/WaypointList.h"
#include "Code/paths/RoadNetwork.h"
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
    // What every walking look-at asks first: no player in control, in view, no look-at target or look-at task, and
    // the asking task not under an avoidance.
    static bool MayRequestLookAt(CPedEntity* ped, const CTask* asking);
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

// Type 903: the ordinary order to go to a point: out of a vehicle first, then a go-to step that drops to a walk near
// the end, then standing still for an instant or with a smooth stop into the idle.
class CTaskComplexReachPointAndWait : public CTaskComplex {
public:
    enum : uint8_t {
        WAIT_PASS_THROUGH = 0x01,
        WAIT_SETTLE = 0x02,
        WAIT_TARGET_CHANGED = 0x04,   // the go-to restarts once the running child lets go
        WAIT_NO_FIRST_ARRIVAL = 0x08, // handed to the go-to step's no-arrival bit
        WAIT_ARRIVED = 0x10,          // the go-to ended by arriving, not by an abort
    };

    int32_t moveMode;   // 4 walk, 6 run, 7 sprint
    CVec3 target;
    float radius;
    float slowDownDistance;
    uint8_t flags;

    CTaskComplexReachPointAndWait(int32_t mode, const CVec3& point, bool passThrough, bool settle, float arrival,
                                  float slowDown);
    CTask* Duplicate() const override;
    int32_t GetTypeId() const override { return 903; }
    void WriteSave() const override;
    CTask* MakeFirstChild(CPedEntity* ped) override;
    CTask* MakeNextChild(CPedEntity* ped) override;
    CTask* SuperviseChild(CPedEntity* ped) override;

    // A new point, radius or slow-down distance marks the target changed; settle then keeps its own limits.
    void SetTarget(const CVec3& point, float arrival, float slowDown);
    // Sprint and run drop to a walk inside the slow-down distance; sprint drops to a run inside 10 units.
    int32_t AdjustMoveMode(const CPedEntity* ped, int32_t mode) const;
    // The children by type: 900 the go-to, 203 the stop, 704 leaving the vehicle.
    CTask* BuildChild(CPedEntity* ped, int32_t type) const;
    // The idle blend of a settling stop for the ped's forward anim speed and distance to the point.
    float SettleBlend(const CPedEntity* ped) const;
    bool HasArrived() const { return (flags & WAIT_ARRIVED) != 0; }

protected:
    // Settle stops short of the point with a wide radius and no slow-down or pass-through.
    void ApplySettleLimits();
};

// Type 903 with a time limit after which the ped is placed at the point. Saved as a plain 903.
class CTaskComplexReachPointAndWaitTimed : public CTaskComplexReachPointAndWait {
public:
    int32_t timeLimit;   // ms; below 0 none
    CTaskTimer timer;

    CTaskComplexReachPointAndWaitTimed(int32_t mode, const CVec3& point, int32_t limitMs, float arrival,
                                       float slowDown);
    CTask* Duplicate() const override;
    // Pauses the limit while a non-collision event has the ped.
    void SuspendTimer(const CEvent* event) override;
    bool RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event) override;
    CTask* MakeFirstChild(CPedEntity* ped) override;
    CTask* SuperviseChild(CPedEntity* ped) override;

private:
    void PauseFor(const CEvent* event);
};

// Type 904: goes to a point, stops and turns to a heading.
class CTaskComplexReachPointAndTurn : public CTaskComplex {
public:
    int32_t moveMode;
    CVec3 target;
    float radius;
    float heading;
    float rateFactor;
    float tolerance;
    uint8_t flags = 1;   // bit 0: restart the go-to

    CTaskComplexReachPointAndTurn(int32_t mode, const CVec3& point, float finalHeading, float arrival, float rate,
                                  float tol)
        : moveMode(mode), target(point), radius(arrival), heading(finalHeading), rateFactor(rate), tolerance(tol)
    {
    }
    CTask* Duplicate() const override;
    int32_t GetTypeId() const override { return 904; }
    void WriteSave() const override;
    CTask* MakeFirstChild(CPedEntity* ped) override;
    CTask* MakeNextChild(CPedEntity* ped) override;
    CTask* SuperviseChild(CPedEntity* ped) override;
};

// Type 906: takes a ped to a point that may be far away. Out of walking reach it plans a footpath route of at most 8
// nodes, walks it node by node and ends with a go-and-stand at the point; a longer route is planned again from its
// last listed node. Runners may ease off at sharp corners. With a time limit the ped is placed at the point once the
// limit has run out.
class CTaskComplexReachPointOrWarp : public CTaskComplex {
public:
    enum : uint8_t {
        WARP_KEEP_ROUTE = 0x01,      // never drop the node route for a direct walk
        WARP_TARGET_LISTED = 0x02,   // the point is the last route point
        WARP_RESTART = 0x04,
        WARP_CORNER_EASING = 0x08,
        WARP_CORNER_AHEAD = 0x10,
        WARP_EASING_IN = 0x20,
        WARP_SPEEDING_UP = 0x40,
    };
    // Step types beside the task type ids: the end of the route.
    static constexpr int32_t kEnd = -1;
    static constexpr int32_t kRouteNodes = 8;

    CVec3 target;
    int32_t moveMode;   // 4 walk, 6 run, 7 sprint
    float endRadius;
    float endSlowDown;
    float heightTolerance;
    CNodeRoute* nodeRoute = nullptr;       // owned; none when the pool had no list
    CWaypointList* routePoints = nullptr;  // owned; none when the pool had no list
    CNodeAddress currentNode;
    int32_t index = 0;
    int32_t timeLimit;   // ms; below 0 none
    CTaskTimer timer;
    uint8_t flags;
    float approachRadius = 0.0f;
    float leaveRadius = 0.0f;
    float approachCut = 0.0f;
    float leaveCut = 0.0f;

    CTaskComplexReachPointOrWarp(int32_t mode, const CVec3& point, int32_t keepRoute, int32_t limitMs,
                                 int32_t cornerEasing, float arrival, float slowDown, float heightLimit);
    ~CTaskComplexReachPointOrWarp() override;
    CTask* Duplicate() const override;
    int32_t GetTypeId() const override { return 906; }
    void SuspendTimer(const CEvent* event) override;
    bool RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event) override;
    void WriteSave() const override;
    static CTask* ReadSave();
    CTask* MakeFirstChild(CPedEntity* ped) override;
    CTask* MakeNextChild(CPedEntity* ped) override;
    CTask* SuperviseChild(CPedEntity* ped) override;

    // A new target for the running task; unchanged values are ignored unless forced.
    void SetTarget(CPedEntity* ped, const CVec3& point, int32_t force, float arrival, float slowDown,
                   float heightLimit);
    // The footpath nodes from the ped toward the point; none when a straight walk will do.
    void PlanRoute(CPedEntity* ped);
    // The route points: the loaded nodes, then the point itself when it fits.
    void BuildPointRoute();
    int32_t NextStepType() const;
    int32_t PlanCornerEasing(CPedEntity* ped, int32_t type);
    // The eased speed near the corner ahead (approaching) or the one just passed, or -1 outside its radius.
    float CornerSpeed(CPedEntity* ped, bool approaching) const;
    CTask* BuildChild(CPedEntity* ped, int32_t type);

    int32_t NodeCount() const { return nodeRoute ? nodeRoute->count : 0; }
    int32_t PointCount() const { return routePoints ? routePoints->count : 0; }
    bool HasEasing() const { return (flags & WARP_CORNER_EASING) != 0; }

private:
    CVec3 PointBefore(CPedEntity* ped, int32_t i) const;
    CTask* StepFor(CPedEntity* ped, int32_t type);
    void ClearEasingValues();
};

static_assert(sizeof(CTaskComplexReachPointAndWait) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskComplexReachPointAndWaitTimed) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskComplexReachPointAndTurn) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskComplexReachPointOrWarp) <= CEntityPools::kTaskSlotSize);

// The ground-plane unit direction from a to b; zero when they share x and y. Used by the route tasks' corner easing.
void GroundUnitDirection(const CVec3& a, const CVec3& b, float& x, float& y);
