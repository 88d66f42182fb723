/*
 * Leads a ped along its own copy of a waypoint list by running one child task per leg.
 * NextStepType turns index, lapCount and routeMode into a step type, PlanCornerEasing may swap
 * that for a speed-controlled leg, and BuildChild makes the task; a null child ends the route.
 * With corner easing on, flags hold a small state machine that goes from ROUTE_CORNER_AHEAD
 * through ROUTE_EASING_IN to ROUTE_SPEEDING_UP. SuperviseChild moves it on while a leg runs, and
 * PlanCornerEasing does so between legs.
 */
#include "Code/tasks/PointRouteTask.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Code/Core/MathConstants.h"
#include "Code/Core/PhysicalEntity.h"
#include "Code/Core/WaypointList.h"
#include "Code/ai/Event.h"
#include "Code/ai/EventTypes.h"
#include "Code/ai/PedGeometry.h"
#include "Code/ai/PedMind.h"
#include "Code/ai/NoOpTask.h"
#include "Code/paths/CarExitTasks.h"
#include "Code/peds/PedEntity.h"
#include "Code/tasks/ReachPointTasks.h"
#include "Code/tasks/SpeedGoToTasks.h"
#include "Code/tasks/TaskSaveRecord.h"
#include "Code/tasks/WalkRoundTasks.h"

namespace {

constexpr int32_t kNoOpType = 200;
constexpr int32_t kPointRouteLeaveVehicleType = 704;
constexpr int32_t kGoToType = 900;
constexpr int32_t kGoAndStandType = 903;
constexpr int32_t kSpeedGoToType = 926;
constexpr int32_t kWalkRoundCarType = 508;
constexpr float kLegRadius = 0.5f;
constexpr int32_t kStuckLimit = 30;
// The square of 0.125, compared with a squared speed so that RequestAbort needs no square root.
constexpr float kStandingSpeedSq = 0.015625f;
const CVec3 kOrigin(0.0f, 0.0f, 0.0f);

bool SittingInVehicle(const CPedEntity* ped) { return ped->IsInVehicle() && ped->vehicle; }


// Whether the parent walk round a car (type 508) heads for a car with its flag set.
bool WalkRoundCarHeadsForCarWithFlag(const CTask* walk)
{
    // The cast is unchecked, so the caller must first have tested for type 508, as BuildChild
    // does.
    return static_cast<const CTaskComplexWalkRoundCar*>(walk)->HeadsForCarWithFlag();
}

// The vehicle of a vehicle contact (1) or vehicle-in-the-way (56) event; none for other events.
CWorldEntity* EventVehicle(const CEvent* event)
{
    CWorldEntity* e = nullptr;
    if (event->TypeId() == 1)
        e = static_cast<const CEventVehicleContact*>(event)->other;
    else if (event->TypeId() == 56)
        e = static_cast<const CEventKind56*>(event)->entity;
    // The other side of a contact may be something else than a vehicle, or null; both come back as
    // null.
    return e && e->GetType() == ENTITY_TYPE_VEHICLE ? e : nullptr;
}

} // namespace

// ---- Construction and records ----

CTaskComplexPointRoute::CTaskComplexPointRoute(int32_t mode, const CWaypointList* points, int32_t routeModeIn,
                                               bool passThrough, bool cornerEasing, bool endStand, float endRadiusIn,
                                               float endSlowDownIn)
    : routeMode(routeModeIn), moveMode(mode), endRadius(endRadiusIn), endSlowDown(endSlowDownIn),
      flags(static_cast<uint8_t>((passThrough ? ROUTE_PASS_THROUGH : 0) | (cornerEasing ? ROUTE_CORNER_EASING : 0) |
                                 (endStand ? ROUTE_END_STAND : 0) | ROUTE_RESTART))
{
    // The task owns this copy and reverses it in some modes, so the caller's list stays untouched.
    // A null list, or one with more than kMaxPoints, gives an empty route, not a shortened one.
    route = new CWaypointList;
    if (route) {
        route->Clear();
        const int32_t count = points ? points->count : 0;
        if (count > 0 && count <= CWaypointList::kMaxPoints)
            for (int32_t i = 0; i < count; ++i)
                route->Add(points->points[i]);
    }
    if (cornerEasing)
        flags = static_cast<uint8_t>((flags & ~ROUTE_EASING_IN) | ROUTE_SPEEDING_UP);
}

CTaskComplexPointRoute::~CTaskComplexPointRoute() { delete route; }

// Hands over the settings and the points in their present order, which NextStepType may have
// reversed. Progress (index, lapCount) is not passed on.
CTask* CTaskComplexPointRoute::Duplicate() const
{
    return new CTaskComplexPointRoute(moveMode, route, routeMode, (flags & ROUTE_PASS_THROUGH) != 0, HasEasing(),
                                      (flags & ROUTE_END_STAND) != 0, endRadius, endSlowDown);
}

// The order and width of the fields must match ReadSave, which starts at the move mode and so
// expects the type id to be consumed already. index and lapCount are not written.
void CTaskComplexPointRoute::WriteSave() const
{
    CTaskSaveRecord::WriteTypeId(*this);
    if (!CTaskSaveRecord::MatchesType(*this, 905))
        return;
    CTaskSaveRecord::WriteI32(moveMode);
    CWaypointList copy;
    if (route)
        std::memcpy(static_cast<void*>(&copy), route, sizeof copy);
    uint8_t bytes[CWaypointList::kRecordSize];
    copy.ToRecord(bytes);
    CTaskSaveRecord::WriteBytes(bytes, CWaypointList::kRecordSize);
    CTaskSaveRecord::WriteI32(routeMode);
    CTaskSaveRecord::WriteF32(endRadius);
    CTaskSaveRecord::WriteF32(endSlowDown);
    CTaskSaveRecord::WriteU8((flags & ROUTE_PASS_THROUGH) ? 1 : 0);
    CTaskSaveRecord::WriteU8(HasEasing() ? 1 : 0);
    CTaskSaveRecord::WriteU8((flags & ROUTE_END_STAND) ? 1 : 0);
}

CTask* CTaskComplexPointRoute::ReadSave()
{
    const int32_t mode = CTaskSaveRecord::ReadI32();
    CWaypointList points;
    const bool countOk = CTaskSaveRecord::ReadWaypointList(points);
    const int32_t routeModeRead = CTaskSaveRecord::ReadI32();
    const float radius = CTaskSaveRecord::ReadF32();
    const float slowDown = CTaskSaveRecord::ReadF32();
    const bool passThrough = CTaskSaveRecord::ReadU8() != 0;
    const bool easing = CTaskSaveRecord::ReadU8() != 0;
    const bool endStand = CTaskSaveRecord::ReadU8() != 0;
    // All fields are read before this one test, so a bad point count or a failed read gives null
    // and no half-filled task.
    if (!countOk || CTaskSaveRecord::ReadFailed())
        return nullptr;
    return new CTaskComplexPointRoute(mode, &points, routeModeRead, passThrough, easing, endStand, radius, slowDown);
}

// A missing list counts as empty, so callers can test for 0 alone.
int32_t CTaskComplexPointRoute::PointCount() const { return route ? route->count : 0; }

// The clamp is against the array size, not the count: it prevents reads outside the array, but an
// index past the count still gives a slot that is no route point. The route must exist.
const CVec3& CTaskComplexPointRoute::Point(int32_t i) const
{
    return route->points[std::clamp(i, 0, CWaypointList::kMaxPoints - 1)];
}

// ---- Steps ----

int32_t CTaskComplexPointRoute::NextStepType(CPedEntity* ped)
{
    (void)ped;
    // Only index == n gets past the tests below and closes a lap. Modes that go on set index to 0
    // and loop again, which then returns at once because n is at least 1.
    for (;;) {
        const int32_t n = PointCount();
        if (n == 0)
            return kEnd;
        if (index + 1 < n)
            return kGoToType;
        if (index + 1 == n)
            return (flags & ROUTE_END_STAND) ? kGoAndStandType : kGoToType;
        if (index > n)
            return kNoOpType;
        const int32_t lapsBefore = lapCount++;
        switch (routeMode) {
        case ROUTE_ONCE:
            if (HasEasing())
                flags &= static_cast<uint8_t>(~(ROUTE_CORNER_AHEAD | ROUTE_EASING_IN | ROUTE_SPEEDING_UP));
            return kEnd;
        case ROUTE_THERE_AND_BACK:
            // With points A, B, C the first pass ends with lapsBefore 0, so the list becomes C, B,
            // A and is walked again from index 0. The second pass ends with lapsBefore 1 and
            // finishes the route.
            if (lapsBefore >= 1)
                return kEnd;
            std::reverse(route->points, route->points + n);
            index = 0;
            break;
        case ROUTE_BACK_AND_FORTH:
            std::reverse(route->points, route->points + n);
            index = 0;
            break;
        case ROUTE_LOOP:
            index = 0;
            break;
        default:
            return kNoOpType;
        }
    }
}

CVec3 CTaskComplexPointRoute::PointBefore(CPedEntity* ped, int32_t i) const
{
    const int32_t n = PointCount();
    if (n == 1)
        return Point(0);
    if (routeMode > ROUTE_LOOP)
        return kOrigin;
    if (i > 0)
        return Point(i - 1);
    // On the first lap no route point comes before the first one, so the ped's present position
    // stands in. Later laps count the last point in the list as the one before.
    return lapCount == 0 ? ped->GetPosition() : Point(n - 1);
}

// Measures the turn at the coming point, stores how much speed to take off there, and returns the
// step type to build. Must run once per new leg, since it also moves the easing flags on from the
// last corner.
int32_t CTaskComplexPointRoute::PlanCornerEasing(CPedEntity* ped, int32_t type)
{
    flags &= static_cast<uint8_t>(~ROUTE_CORNER_AHEAD);
    // Must come before approachCut is recalculated: the corner just approached is now the one
    // being left.
    leaveCut = approachCut;
    const int32_t n = PointCount();
    const int32_t e = std::min(index, n - 1);
    if (moveMode > 4 && e >= 0) {
        const CVec3 before = PointBefore(ped, e);
        // Past the last point, a loop turns toward its first point. Other modes use the point
        // before, so the end counts as a full turn back and gets the largest cut.
        CVec3 after;
        if (n == 1)
            after = Point(0);
        else if (e + 1 < n)
            after = Point(e + 1);
        else
            after = routeMode == ROUTE_LOOP ? Point(0) : Point(e - 1);
        float inX, inY, outX, outY;
        GroundUnitDirection(before, Point(e), inX, inY);
        GroundUnitDirection(Point(e), after, outX, outY);
        const float c = inX * outX + inY * outY;
        // c is the cosine of the turn, so only turns sharper than about 45 degrees are eased.
        if (c < 0.707f) {
            // Scales from 0 at 45 degrees to 1 at a full turn back. A right angle has c = 0 and m
            // = 1 - 1 / 1.707 = 0.41, which in move mode 7 cuts the speed by about 1.24.
            const float m = std::clamp(1.0f - (c + 1.0f) / 1.707f, 0.0f, 1.0f);
            approachRadius = leaveRadius = moveMode == 7 ? 5.0f : 4.0f;
            approachCut = m * (moveMode == 7 ? 3.0f : 1.5f);
            flags |= ROUTE_CORNER_AHEAD;
        } else {
            flags &= static_cast<uint8_t>(~ROUTE_CORNER_AHEAD);
        }
    }
    // The last leg ended while slowing for its corner, so this one starts as a speed-controlled
    // leg that picks up speed again.
    if ((flags & ROUTE_EASING_IN) && (type == kGoToType || type == kGoAndStandType)) {
        flags = static_cast<uint8_t>((flags & ~ROUTE_EASING_IN) | ROUTE_SPEEDING_UP);
        return kSpeedGoToType;
    }
    flags &= static_cast<uint8_t>(~(ROUTE_EASING_IN | ROUTE_SPEEDING_UP));
    return type;
}

// Gives the eased speed near the corner ahead or the one behind, or -1 outside its radius. A
// radius of 0, as MakeFirstChild sets, always gives -1, so the division below never sees 0.
float CTaskComplexPointRoute::CornerSpeed(CPedEntity* ped, bool approaching) const
{
    float d2;
    float r;
    float cut;
    if (approaching) {
        d2 = (ped->GetPosition() - Point(index)).LengthSquared();
        r = approachRadius;
        cut = approachCut;
    } else {
        d2 = (PointBefore(ped, index) - ped->GetPosition()).LengthSquared();
        r = leaveRadius;
        cut = leaveCut;
    }
    if (d2 >= r * r)
        return -1.0f;
    const float x = std::clamp(d2 / (r * r), 0.0f, 1.0f);
    // k is 1 at the corner and falls smoothly to 0 at the radius. With radius 4 and distance 2, x
    // is 4 / 16 = 0.25 and k is 0.85, so a cut of 1.5 takes off 1.28. The result never drops below
    // the speed of move mode 4.
    const float k = std::cos(x * kPi) * 0.5f + 0.5f;
    return std::max(CTaskSimpleReachPointAtSpeed::SpeedForMoveMode(4),
                    CTaskSimpleReachPointAtSpeed::SpeedForMoveMode(moveMode) - cut * k);
}

CTask* CTaskComplexPointRoute::BuildChild(CPedEntity* ped, int32_t type)
{
    switch (type) {
    case kGoToType:
        return new CTaskSimpleReachPoint(moveMode, Point(index), kLegRadius, false,
                                         (flags & ROUTE_PASS_THROUGH) != 0);
    case kGoAndStandType: {
        // Slows down only where the route really ends: on the single pass, or on the way back.
        // Stops between laps get 0.
        const bool slowDown = routeMode == ROUTE_ONCE || (routeMode == ROUTE_THERE_AND_BACK && lapCount != 0);
        const bool settle = parent && parent->GetTypeId() == kWalkRoundCarType &&
                            WalkRoundCarHeadsForCarWithFlag(parent);
        return new CTaskComplexReachPointAndWait(moveMode, Point(index), false, settle, endRadius,
                                                 slowDown ? endSlowDown : 0.0f);
    }
    case kSpeedGoToType:
        return new CTaskSimpleReachPointAtSpeed(CTaskSimpleReachPointAtSpeed::SpeedForMoveMode(moveMode),
                                                Point(index), kLegRadius);
    case kPointRouteLeaveVehicleType:
        return new CTaskComplexGetOutOfCar(ped->vehicle, 0, 0, true, false);
    case kNoOpType:
        return new CTaskSimpleNoOp;
    default:
        return nullptr;
    }
}

// Finds the segment whose inside lies nearest to p and returns its far end, so the ped joins the
// route going forward. The closing segment from last to first point counts too. For points (0,0),
// (10,0), (10,10) and p = (4,1), the first segment wins at distance 1 and the result is 1.
int32_t RouteStartIndex(const CVec3& p, int32_t n, const std::function<const CVec3&(int32_t)>& point)
{
    int32_t best = -1;
    float bestSq = 0.0f;
    for (int32_t j = 0; j < n; ++j) {
        const CVec3& a = point(j);
        const CVec3 d = point((j + 1) % n) - a;
        const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        // Repeated points, or a route of one point, give a segment without length; skipping it
        // avoids a division by zero.
        if (!(length > 0.0f))
            continue;
        const CVec3 r = p - a;
        const float along = (r.x * d.x + r.y * d.y + r.z * d.z) / length;
        if (!(along > 0.0f && along < length))
            continue;
        const float perpSq = r.x * r.x + r.y * r.y + r.z * r.z - along * along;
        if (best < 0 || perpSq < bestSq) {
            best = (j + 1) % n;
            bestSq = perpSq;
        }
    }
    // When p lies beside no segment, the nearest point itself is chosen. An empty route gives 0.
    if (best < 0) {
        for (int32_t j = 0; j < n; ++j) {
            const float d2 = (p - point(j)).LengthSquared();
            if (best < 0 || d2 < bestSq) {
                best = j;
                bestSq = d2;
            }
        }
    }
    return best < 0 ? 0 : best;
}

void CTaskComplexPointRoute::ChooseStartIndex(CPedEntity* ped)
{
    index = RouteStartIndex(ped->GetPosition(), PointCount(), [this](int32_t j) -> const CVec3& { return Point(j); });
}

CTask* CTaskComplexPointRoute::NextLeg(CPedEntity* ped)
{
    int32_t type = NextStepType(ped);
    if (HasEasing())
        type = PlanCornerEasing(ped, type);
    return BuildChild(ped, type);
}

// Starts or restarts the route. The empty test comes first, so a ped with nowhere to go is not
// made to leave its vehicle.
CTask* CTaskComplexPointRoute::MakeFirstChild(CPedEntity* ped)
{
    flags &= static_cast<uint8_t>(~ROUTE_RESTART);
    if (HasEasing())
        approachRadius = leaveRadius = approachCut = leaveCut = 0.0f;
    if (EmptyRoute())
        return BuildChild(ped, kNoOpType);
    if (SittingInVehicle(ped))
        return BuildChild(ped, kPointRouteLeaveVehicleType);
    // A ROUTE_ONCE route keeps its index, so no point is skipped; the other modes join at the
    // nearest stretch.
    if (routeMode != ROUTE_ONCE)
        ChooseStartIndex(ped);
    return NextLeg(ped);
}

CTask* CTaskComplexPointRoute::MakeNextChild(CPedEntity* ped)
{
    const int32_t finished = child ? child->GetTypeId() : -1;
    // Once out of the vehicle, the start is worked out afresh from where the ped now stands. If it
    // is still inside, the route is given up.
    if (finished == kPointRouteLeaveVehicleType)
        return SittingInVehicle(ped) ? nullptr : MakeFirstChild(ped);
    if (finished == kNoOpType)
        return nullptr;
    // A plain leg to the last point ends the route in every mode; only a final go-and-stand goes on past it. A
    // leg eased into the last corner is still a plain leg.
    if ((finished == kGoToType || finished == kSpeedGoToType) && index == PointCount() - 1 &&
        !(flags & ROUTE_END_STAND))
        return nullptr;
    ++index;
    return NextLeg(ped);
}

// Returns the same child to let it run on, another to replace it, or null to end the route.
CTask* CTaskComplexPointRoute::SuperviseChild(CPedEntity* ped)
{
    const int32_t type = child->GetTypeId();
    // Getting out comes before all other tests, so neither a stuck ped nor a restart request
    // interrupts it.
    if (type == kPointRouteLeaveVehicleType)
        return child;
    if ((ped->mind && ped->mind->stuckFrames > kStuckLimit) || EmptyRoute())
        return nullptr;
    if (flags & ROUTE_RESTART)
        return MakeFirstChild(ped);
    if (!HasEasing())
        return child;
    if (type == kNoOpType) {
        flags &= static_cast<uint8_t>(~(ROUTE_CORNER_AHEAD | ROUTE_EASING_IN | ROUTE_SPEEDING_UP));
        return child;
    }
    const float fullSpeed = CTaskSimpleReachPointAtSpeed::SpeedForMoveMode(moveMode);
    if ((flags & ROUTE_EASING_IN) && type == kSpeedGoToType) {
        const float w = CornerSpeed(ped, true);
        static_cast<CTaskSimpleReachPointAtSpeed*>(child)->SetSpeed(w == -1.0f ? fullSpeed : w);
    } else if ((flags & ROUTE_SPEEDING_UP) && type == kSpeedGoToType) {
        // Out of the last corner's radius, the speed-controlled leg is replaced by a plain one to
        // the same point. The corner ahead then waits for the next call.
        const float w = CornerSpeed(ped, false);
        if (w >= 0.0f) {
            static_cast<CTaskSimpleReachPointAtSpeed*>(child)->SetSpeed(w);
        } else {
            flags &= static_cast<uint8_t>(~ROUTE_SPEEDING_UP);
            static_cast<CTaskSimpleReachPointAtSpeed*>(child)->SetSpeed(fullSpeed);
            return BuildChild(ped, kGoToType);
        }
    }
    // On a short leg the next corner can begin while the ped is still speeding up. Slowing then
    // wins: the flag is cleared and the running speed leg is reused with the new speed.
    if ((flags & ROUTE_CORNER_AHEAD) && !(flags & ROUTE_EASING_IN)) {
        const float w = CornerSpeed(ped, true);
        if (w >= 0.0f) {
            flags = static_cast<uint8_t>((flags & ~(ROUTE_CORNER_AHEAD | ROUTE_SPEEDING_UP)) | ROUTE_EASING_IN);
            if (type == kSpeedGoToType) {
                static_cast<CTaskSimpleReachPointAtSpeed*>(child)->SetSpeed(w);
                return child;
            }
            auto* step = static_cast<CTaskSimpleReachPointAtSpeed*>(BuildChild(ped, kSpeedGoToType));
            if (step) {
                step->SetSpeed(w);
                // Carries the low four side bits over to the new leg. Only a plain go-to child may
                // be cast this way, not a go-and-stand one.
                if (type == kGoToType)
                    step->sideFlags = static_cast<uint8_t>(
                        (step->sideFlags & ~0x0F) | (static_cast<const CTaskSimpleReachPoint*>(child)->sideFlags & 0x0F));
            }
            return step ? step : child;
        }
    }
    return child;
}

bool CTaskComplexPointRoute::RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event)
{
    // The last point is left out, so its radius is never widened here.
    if (event && index != PointCount() - 1 && child &&
        (child->GetTypeId() == kGoToType || child->GetTypeId() == kSpeedGoToType)) {
        CWorldEntity* vehicle = EventVehicle(event);
        auto* leg = static_cast<CTaskSimpleReachBase*>(child);
        if (vehicle) {
            const CVec3& v = static_cast<const CPhysicalEntity*>(vehicle)->moveSpeed;
            if (v.x * v.x + v.y * v.y + v.z * v.z < kStandingSpeedSq &&
                CPedGeometry::IsPointDeepInsideEntity(vehicle, leg->target, leg->radius)) {
                // A standing vehicle covers the leg's target, so the radius grows to the ped's
                // ground distance from the vehicle's centre: 3 across and 4 along gives 5.
                const CVec3 d = vehicle->GetPosition() - ped->GetPosition();
                leg->radius = std::sqrt(d.x * d.x + d.y * d.y);
            }
        }
    }
    // Emptying the list makes NextStepType return kEnd. This happens even if the base class then
    // refuses the abort, so the route cannot be resumed afterwards.
    if (urgency == ABORT_URGENCY_ASK && route)
        route->count = 0;
    return CTaskComplex::RequestAbort(ped, urgency, event);
}
