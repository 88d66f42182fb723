#pragma once
#include <cstdint>
#include <functional>

#include "Code/Core/Vec3.h"
#include "Code/tasks/Task.h"

struct CWaypointList;

// The index a route starts at for a ped at p: the end of the leg of the n points whose span the ped stands
// beside most closely, else the nearest point.
int32_t RouteStartIndex(const CVec3& p, int32_t n, const std::function<const CVec3&(int32_t)>& point);

// Type 905: walks a ped through a short list of points: once, there and back, back and forth or round in a loop.
// Each leg is a go-to step; the last can end with a go-and-stand; runners ease off before sharp corners and speed
// up again after them.
class CTaskComplexPointRoute : public CTaskComplex {
public:
    enum RouteMode : int32_t {
        ROUTE_ONCE = 0,
        ROUTE_THERE_AND_BACK = 1,
        ROUTE_BACK_AND_FORTH = 2,
        ROUTE_LOOP = 3,
    };
    enum : uint8_t {
        ROUTE_PASS_THROUGH = 0x01,
        ROUTE_RESTART = 0x02,
        ROUTE_END_STAND = 0x04,
        ROUTE_CORNER_EASING = 0x08,
        ROUTE_CORNER_AHEAD = 0x10,
        ROUTE_EASING_IN = 0x20,
        ROUTE_SPEEDING_UP = 0x40,
    };
    // Step types beside the task type ids: the end of the route.
    static constexpr int32_t kEnd = -1;

    int32_t routeMode;
    int32_t lapCount = 0;
    int32_t moveMode;   // 4 walk, 6 run, 7 sprint
    float endRadius;
    float endSlowDown;
    CWaypointList* route = nullptr;   // owned; none when the pool had no list
    int32_t index = 0;
    float approachRadius = 0.0f;
    float leaveRadius = 0.0f;
    float approachCut = 0.0f;
    float leaveCut = 0.0f;
    uint8_t flags;

    // Copies at most 8 points of the route; a count outside 0..8 is taken as an empty route.
    CTaskComplexPointRoute(int32_t mode, const CWaypointList* points, int32_t routeMode, bool passThrough,
                           bool cornerEasing, bool endStand, float endRadius, float endSlowDown);
    ~CTaskComplexPointRoute() override;
    CTask* Duplicate() const override;
    int32_t GetTypeId() const override { return 905; }
    bool RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event) override;
    void WriteSave() const override;
    static CTask* ReadSave();
    CTask* MakeFirstChild(CPedEntity* ped) override;
    CTask* MakeNextChild(CPedEntity* ped) override;
    CTask* SuperviseChild(CPedEntity* ped) override;

    int32_t PointCount() const;
    const CVec3& Point(int32_t i) const;
    // The step for the current index; past the last point it reverses or loops by the route mode.
    int32_t NextStepType(CPedEntity* ped);
    // Notes a sharp corner ahead for runners; the step becomes a speed-blended go-to while easing into one.
    int32_t PlanCornerEasing(CPedEntity* ped, int32_t type);
    // The eased speed near the corner ahead (approaching) or the one just passed, or -1 outside its radius.
    float CornerSpeed(CPedEntity* ped, bool approaching) const;
    CTask* BuildChild(CPedEntity* ped, int32_t type);

    bool HasEasing() const { return (flags & ROUTE_CORNER_EASING) != 0; }

private:
    bool EmptyRoute() const { return PointCount() == 0; }
    void ChooseStartIndex(CPedEntity* ped);
    CVec3 PointBefore(CPedEntity* ped, int32_t i) const;
    CTask* NextLeg(CPedEntity* ped);
};

static_assert(sizeof(CTaskComplexPointRoute) <= CEntityPools::kTaskSlotSize);
