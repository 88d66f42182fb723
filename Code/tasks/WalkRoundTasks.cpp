/*
 * Leads a ped on foot round a vehicle, an object or a fire that lies between it and its target.
 * The vehicle and object tasks plan a waypoint list round the obstacle's box, turn the ped toward
 * the first point if it is close or faces away, and then hand the list to a route child. They
 * store the obstacle's placement when planning, and supervision ends the detour once the obstacle
 * has moved or time on the route has run out. The fire task keeps no list and instead corrects the
 * target of a single reach-point child. The planners share CPedGeometry's static outline margin,
 * which is changed only through a scope object.
 */
#include "Code/tasks/WalkRoundTasks.h"

#include <utility>

#include "Code/Core/GeneralMaths.h"
#include "Code/Core/PlacementMatrix.h"
#include "Code/Core/WaypointList.h"
#include "Code/ai/PedGeometry.h"
#include "Code/ai/PedMind.h"
#include "Code/paths/CarDoorAccess.h"
#include "Code/paths/CarEntryTasks.h"
#include "Code/peds/PedEntity.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/tasks/HoldStillTasks.h"
#include "Code/tasks/PointRouteTask.h"
#include "Code/tasks/ReachPointTasks.h"
#include "Code/tasks/TaskSaveRecord.h"
#include "Code/vehicles/VehicleEntity.h"

namespace {

constexpr uint64_t kVehicleFlagShapeTest = 1ull << 10;
constexpr float kHuggingMargin = 0.7f;
constexpr float kMovedSq = 0.0625f;   // 0.25 units
// Between unit axes a dot product of 0.9 allows a turn of about 25 degrees.
constexpr float kTurnedDot = 0.9f;
constexpr int32_t kStuckLimit = 30;
constexpr int32_t kHoldType = 203;
constexpr int32_t kHeadingType = 902;
constexpr int32_t kGoAndWaitType = 903;
constexpr int32_t kRouteType = 905;
constexpr int32_t kReachPointType = 900;
constexpr int32_t kCarEntryType = 701;
constexpr int32_t kCarEntrySlot = 3;

// The distance under which a ped first turns toward the route instead of walking it at once.
float NearDistance(int32_t moveState) { return moveState == 4 ? 2.0f : moveState == 6 ? 4.0f : 6.0f; }

// Signed distance from a side plane, measured in x and y only. Positive lies outside that side and
// negative inside, which is what PlanPlain's inside test builds on.
float PlaneValue(const CVec3& normal, float offset, const CVec3& p) { return normal.x * p.x + normal.y * p.y + offset; }

// The point's plane distance from the side of the entity's box it stands at.
float SideDistance(const CWorldEntity* entity, const CVec3& p)
{
    CVec3 normals[4];
    float offsets[4];
    CPedGeometry::EntityBoxEdgePlanes(entity, normals, offsets, p.z);
    const int32_t side = CPedGeometry::SideOfEntityBox(p, entity);
    return PlaneValue(normals[side], offsets[side], p);
}

// Sets the outline margin for the life of the object.
class MarginScope {
public:
    // The margin is static state that other planning also reads, so the destructor puts the old
    // value back on every way out of the scope.
    explicit MarginScope(float margin) : m_saved(CPedGeometry::OutlineMargin) { CPedGeometry::OutlineMargin = margin; }
    ~MarginScope() { CPedGeometry::OutlineMargin = m_saved; }
    // A copy would write the saved margin back a second time at the end of its own life.
    MarginScope(const MarginScope&) = delete;
    MarginScope& operator=(const MarginScope&) = delete;

private:
    float m_saved;
};

bool EmptyRoute(const CWaypointList* route) { return !route || route->count <= 0; }

CTask* RouteChild(int32_t moveState, const CWaypointList* route)
{
    return new CTaskComplexPointRoute(moveState, route, CTaskComplexPointRoute::ROUTE_ONCE, true, false, false, 0.5f,
                                      0.0f);
}

CTask* HeadingToward(const CVec3& d, float tolerance)
{
    return new CTaskSimpleAchvHeading(WrapAngleRadians(DirectionAngleRadians(d.x, d.y, 0.0f, 0.0f)), 1.0f, tolerance);
}

// Where the entity stands and how it is turned, to notice later that it moved.
void StorePlacement(CWorldEntity* entity, CVec3& position, CVec3& forward, CVec3& right)
{
    const CPlacementMatrix& m = entity->GetFullMatrix();
    position = m.position;
    forward = m.forward;
    right = m.right;
}

// Both axes are compared because a roll about the forward axis leaves forward unchanged and shows
// only in right. A shift of 0.2 gives 0.04 and still counts as in place; 0.3 gives 0.09 and counts
// as moved.
bool StillInPlace(CWorldEntity* entity, const CVec3& position, const CVec3& forward, const CVec3& right)
{
    const CPlacementMatrix& m = entity->GetFullMatrix();
    return (m.position - position).LengthSquared() <= kMovedSq && CVec3::Dot(m.forward, forward) >= kTurnedDot &&
           CVec3::Dot(m.right, right) >= kTurnedDot;
}

// The task of the type in the ped's primary slot chain, or null.
CTask* InPrimaryChain(CPedEntity* ped, int32_t slot, int32_t type)
{
    // Follows the children down from the slot's top task, so a match nested inside another task is
    // found too. A ped without a mind has no chain.
    for (CTask* t = ped->mind ? ped->mind->taskManager.GetPrimary(slot) : nullptr; t; t = t->GetChild())
        if (t->GetTypeId() == type)
            return t;
    return nullptr;
}

int32_t StuckFrames(const CPedEntity* ped) { return ped->mind ? ped->mind->stuckFrames : 0; }

} // namespace

// ---- Around a vehicle (508) ----

CTaskComplexWalkRoundCar::CTaskComplexWalkRoundCar(uint8_t moveState, const CVec3& target, CVehicleEntity* vehicle,
                                                   bool headsForCar, int8_t passingSide)
    : moveState(moveState), flags(headsForCar ? HEADS_FOR_CAR : 0), passingSide(passingSide), target(target),
      route(new CWaypointList)
{
    // The parameter hides the field of the same name, so this-> is needed to track the field and
    // not the argument.
    TrackRef(this->vehicle, vehicle);
}

CTaskComplexWalkRoundCar::~CTaskComplexWalkRoundCar()
{
    UntrackRef(vehicle);
    delete route;
}

// The copy takes over the setup but not the route, timer or stored placement; its own
// MakeFirstChild plans those anew.
CTask* CTaskComplexWalkRoundCar::Duplicate() const
{
    return new CTaskComplexWalkRoundCar(moveState, target, vehicle, HeadsForCar(), passingSide);
}

void CTaskComplexWalkRoundCar::SetVehicle(CVehicleEntity* other, int8_t side)
{
    RetargetRef(vehicle, other);
    // Planning needs the ped, which is not at hand here, so the flag leaves the work to the next
    // SuperviseChild call.
    flags |= RESTART_REQUESTED;
    passingSide = side;
    if (route)
        route->Clear();
}

bool CTaskComplexWalkRoundCar::HeadsForCarWithFlag() const
{
    return HeadsForCar() && vehicle && vehicle->HasVehicleFlag(kVehicleFlagShapeTest);
}

// Plans from the given point to the target field and stores the planner's code in the flags. It
// may move the target field for good, so a caller that wants the old target has to save it first.
float CTaskComplexWalkRoundCar::PlanPlain(CPedEntity* ped, const CVec3& from)
{
    CVec3 normals[4];
    float offsets[4];
    CPedGeometry::EntityBoxEdgePlanes(vehicle, normals, offsets, from.z);
    const int32_t side = CPedGeometry::SideOfEntityBox(from, vehicle);
    const float sideDistance = PlaneValue(normals[side], offsets[side], from);
    if (HeadsForCar()) {
        bool inside = true;
        // Inside means behind all four side planes; a target exactly on a plane is left where it
        // is.
        for (int32_t i = 0; i < 4; ++i)
            inside = inside && PlaneValue(normals[i], offsets[i], target) < 0.0f;
        if (inside) {
            const int32_t own = CPedGeometry::SideOfEntityBox(target, vehicle);
            // A target 0.4 inside its side has a plane value of -0.4, so it moves 0.45 along the
            // normal and ends 0.05 outside.
            target = target + normals[own] * (0.05f - PlaneValue(normals[own], offsets[own], target));
        }
    }
    const int32_t code = CPedGeometry::PlanRouteAroundEntity(ped, from, vehicle, target, *route, passingSide);
    // The mask clears bits 2 to 5 and keeps the two low flags. A code of 3 is stored as 3 << 2, or
    // 0x0C.
    flags = static_cast<uint8_t>((flags & ~0x3C) | ((code & 0xF) << PLAN_CODE_SHIFT));
    return sideDistance;
}

// Snaps both the ped and the target to the box outline, drawn with the hugging margin, and joins
// the two points. On the same side the route is just those two points; otherwise the planned
// corners go in between.
void CTaskComplexWalkRoundCar::PlanCloseHugging(CPedEntity* ped)
{
    MarginScope margin(kHuggingMargin);
    const CVec3& position = ped->GetPosition();
    CVec3 pedPoint = position, targetPoint = target;
    CPedGeometry::NearestPointOnEntityBox(ped, vehicle, pedPoint);
    CPedGeometry::NearestPointOnEntityBoxAt(target, vehicle, targetPoint);
    if (CPedGeometry::SideOfEntityBox(position, vehicle) == CPedGeometry::SideOfEntityBox(target, vehicle)) {
        route->Add(pedPoint);
    } else {
        const CVec3 realTarget = target;
        // PlanPlain reads its goal from the target field, so the outline point stands in for it
        // and the real target is put back afterwards.
        target = targetPoint;
        CWaypointList planned{};
        // PlanPlain writes into *route. The first swap gives it an empty list to fill, and the
        // second moves the plan into the local list and restores the route, so the ped's own point
        // can go in ahead of the plan.
        std::swap(planned, *route);
        PlanPlain(ped, pedPoint);
        std::swap(planned, *route);
        target = realTarget;
        route->Add(pedPoint);
        for (int32_t i = 0; i < planned.count; ++i)
            route->Add(planned.points[i]);
    }
    route->Add(targetPoint);
}

// Also called by SuperviseChild for a restart, which is why it clears the route and takes the
// timer and placement afresh.
CTask* CTaskComplexWalkRoundCar::MakeFirstChild(CPedEntity* ped)
{
    if (!route || !vehicle)
        return nullptr;
    route->Clear();
    const bool hugging = vehicle->HasVehicleFlag(kVehicleFlagShapeTest);
    float sideDistance = 0.0f;
    if (hugging)
        PlanCloseHugging(ped);
    else
        sideDistance = PlanPlain(ped, ped->GetPosition());
    if (EmptyRoute(route))
        return nullptr;

    int32_t giveUp = moveState == 4 ? 20000 : 15000;
    // A vehicle in a tow allows four times as long: 80000 for a walking ped, 60000 for a faster
    // one.
    if (vehicle->tower || vehicle->towed)
        giveUp *= 4;
    giveUpTimer.Start(giveUp);
    // Has to be taken at planning time, since SuperviseChild judges from it whether the route
    // still fits.
    StorePlacement(vehicle, vehiclePosition, vehicleForward, vehicleRight);

    CVec3 d = route->points[0] - ped->GetPosition();
    const float len = d.Length();
    if (len > 0.0f)
        d = d * (1.0f / len);

    if (ped->IsPlayerType())
        if (const CTask* entry = InPrimaryChain(ped, kCarEntrySlot, kCarEntryType))
            door = static_cast<const CTaskComplexCarEntry*>(entry)->door;

    const float nearDistance = NearDistance(moveState);
    // The ped sets off at once only with room to do so. At move state 6 the limit is 4: a first
    // point 5 away and ahead, with the ped 4.5 from the box, starts the route, while a point 3.5
    // away makes it stop and turn first.
    if (len > nearDistance && !hugging && CVec3::Dot(d, ped->GetFullMatrix().forward) > 0.0f &&
        sideDistance > nearDistance)
        return RouteChild(moveState, route);

    // This hold is performed once on the spot and never becomes the child; the heading task does.
    CTaskSimpleHoldStill idle(0, 0, 0, 8.0f);
    idle.Perform(ped);
    return HeadingToward(d, 0.1f);
}

CTask* CTaskComplexWalkRoundCar::MakeNextChild(CPedEntity*)
{
    // Once the turn is done the planned route follows. When the route ends, this returns null and
    // the task is over.
    if (child && child->GetTypeId() == kHeadingType && !EmptyRoute(route))
        return RouteChild(moveState, route);
    return nullptr;
}

CTask* CTaskComplexWalkRoundCar::SuperviseChild(CPedEntity* ped)
{
    if (flags & RESTART_REQUESTED) {
        // Cleared before replanning, otherwise each later call would start the route again.
        flags &= static_cast<uint8_t>(~RESTART_REQUESTED);
        return MakeFirstChild(ped);
    }
    const bool onRoute = child && child->GetTypeId() == kRouteType;
    const bool playerDoor =
        ped->IsPlayerType() && door != -1 && onRoute && PlayerStickTowardDoor(ped, vehicle, door, child);
    // The timer counts only while the route child runs, so a turn toward the first point is not
    // cut short by it.
    const bool mustGo = playerDoor || (onRoute && giveUpTimer.IsDone());
    if (vehicle && !mustGo && StillInPlace(vehicle, vehiclePosition, vehicleForward, vehicleRight))
        return child;
    // A child that refuses to stop is kept, and the same checks are made again on the next call.
    if (child && !child->RequestAbort(ped, ABORT_URGENCY_URGENT, nullptr))
        return child;
    // The car entry is asked to stop only after the route child has agreed, and only when it is
    // the top task of its slot.
    if (playerDoor && ped->mind)
        if (CTask* entry = ped->mind->taskManager.GetPrimary(kCarEntrySlot); entry && entry->GetTypeId() == kCarEntryType)
            entry->RequestAbort(ped, ABORT_URGENCY_ASK, nullptr);
    return nullptr;
}

void CTaskComplexWalkRoundCar::WriteSave() const
{
    CTaskSaveRecord::WriteTypeId(*this);
    if (!CTaskSaveRecord::MatchesType(*this, 508))
        return;
    CTaskSaveRecord::WriteVehicleHandle(vehicle);
    CTaskSaveRecord::WriteU8(moveState);
    CTaskSaveRecord::WriteVec3(target);
    CTaskSaveRecord::WriteI32(HeadsForCar() ? 1 : 0);
}

// ---- Around an object (510) ----

CTaskComplexWalkRoundObject::CTaskComplexWalkRoundObject(int32_t moveState, const CVec3& target, CWorldEntity* obstacle)
    : moveState(moveState), target(target), route(new CWaypointList)
{
    TrackRef(entity, obstacle);
}

CTaskComplexWalkRoundObject::~CTaskComplexWalkRoundObject()
{
    UntrackRef(entity);
    delete route;
}

CTask* CTaskComplexWalkRoundObject::MakeFirstChild(CPedEntity* ped)
{
    if (!entity || !route)
        return nullptr;
    route->Clear();
    {
        MarginScope margin(kHuggingMargin);
        CPedGeometry::PlanRouteAroundEntityFromPed(ped, entity, target, *route, 0);
    }
    if (EmptyRoute(route))
        return nullptr;
    giveUpTimer.Start(moveState == 4 ? 8000 : 4000);
    StorePlacement(entity, entityPosition, entityForward, entityRight);

    const CVec3 d = route->points[0] - ped->GetPosition();
    const float len = d.Length();
    const float sideDistance = SideDistance(entity, ped->GetPosition());
    const float nearDistance = NearDistance(moveState);
    // Here d keeps its full length, which does no harm because only the sign of the dot product
    // counts.
    if (len > nearDistance && sideDistance > nearDistance && CVec3::Dot(d, ped->GetFullMatrix().forward) > 0.0f)
        return RouteChild(moveState, route);
    return HeadingToward(d, 0.2f);
}

CTask* CTaskComplexWalkRoundObject::MakeNextChild(CPedEntity* ped)
{
    if (!entity || !child)
        return nullptr;
    switch (child->GetTypeId()) {
    case kGoAndWaitType:
        return EmptyRoute(route) ? nullptr : RouteChild(moveState, route);
    case kHeadingType: {
        if (!route)
            return nullptr;
        if (!EmptyRoute(route))
            return RouteChild(moveState, route);
        CVec3 p = ped->GetPosition();
        CPedGeometry::NearestPointOnEntityBox(ped, entity, p);
        // With an empty route but both points on one side of the box, a straight line along that
        // side will do: the ped's nearest point, then the target's.
        if (CPedGeometry::SideOfEntityBox(p, entity) == CPedGeometry::SideOfEntityBox(target, entity)) {
            CVec3 q = target;
            CPedGeometry::NearestPointOnEntityBoxAt(target, entity, q);
            route->Add(p);
            route->Add(q);
            return EmptyRoute(route) ? nullptr : RouteChild(moveState, route);
        }
        return new CTaskComplexReachPointAndWait(4, p, false, false, 0.5f, 2.0f);
    }
    default:
        return nullptr;
    }
}

CTask* CTaskComplexWalkRoundObject::SuperviseChild(CPedEntity* ped)
{
    const int32_t type = child ? child->GetTypeId() : -1;
    if (entity) {
        // Running out of time matters only on the route. A ped stuck for more than 30 frames ends
        // any child but the closing hold.
        const bool givenUp = type == kRouteType && giveUpTimer.started && giveUpTimer.IsDone();
        if (!givenUp && StuckFrames(ped) <= kStuckLimit &&
            (type == kHoldType || StillInPlace(entity, entityPosition, entityForward, entityRight)))
            return child;
    }
    // The closing hold runs to its end: replacing it with a fresh one every frame would never let the task end.
    if (type == kHoldType)
        return child;
    if (child && !child->RequestAbort(ped, ABORT_URGENCY_URGENT, nullptr))
        return child;
    // MakeNextChild returns null after a hold, so this short stop closes the task. A vanished
    // entity leads here as well.
    return new CTaskSimpleHoldStill(500, 0, 0, 8.0f);
}

void CTaskComplexWalkRoundObject::WriteSave() const
{
    CTaskSaveRecord::WriteTypeId(*this);
    if (!CTaskSaveRecord::MatchesType(*this, 510))
        return;
    CTaskSaveRecord::WriteI32(moveState);
    CTaskSaveRecord::WriteVec3(target);
    CTaskSaveRecord::WriteEntityRef(entity, CTaskSaveRecord::KINDS_VEHICLE_PED_OBJECT);
}

// ---- Around a fire (514) ----

CVec3 CTaskComplexWalkRoundFire::DetourPoint(CPedEntity* ped) const
{
    CBoundingSphere sphere;
    sphere.centre = centre;
    sphere.radius = radius;
    // Starts as the target, so the ped heads straight there if the geometry call leaves the point
    // unchanged.
    CVec3 detour = target;
    CPedGeometry::PointRoundSphere(ped, sphere, start, target, detour);
    return detour;
}

CTask* CTaskComplexWalkRoundFire::MakeFirstChild(CPedEntity* ped)
{
    // DetourPoint reads start, so it has to be set before the first child is built.
    start = ped->GetPosition();
    return new CTaskSimpleReachPoint(moveState, DetourPoint(ped), 0.5f);
}

CTask* CTaskComplexWalkRoundFire::SuperviseChild(CPedEntity* ped)
{
    if (!child || child->GetTypeId() != kReachPointType)
        return child;
    auto* step = static_cast<CTaskSimpleReachPoint*>(child);
    const CVec3 detour = DetourPoint(ped);
    // The running step is corrected in place instead of being replaced, and only when the detour
    // point or radius differs, so an unchanged step is not flagged again.
    if (!(detour == step->target) || step->radius != 0.5f) {
        step->target = detour;
        step->radius = 0.5f;
        // Replaces the low four bits with the changed mark and keeps the high four.
        step->sideFlags = static_cast<uint8_t>((step->sideFlags & 0xF0) | CTaskSimpleReachBase::SIDE_TARGET_CHANGED);
    }
    return child;
}

// The start position is not written; MakeFirstChild sets it from the ped's position.
void CTaskComplexWalkRoundFire::WriteSave() const
{
    CTaskSaveRecord::WriteTypeId(*this);
    if (!CTaskSaveRecord::MatchesType(*this, 514))
        return;
    CTaskSaveRecord::WriteI32(moveState);
    CTaskSaveRecord::WriteVec3(centre);
    CTaskSaveRecord::WriteF32(radius);
    CTaskSaveRecord::WriteVec3(target);
}
