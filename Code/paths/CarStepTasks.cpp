/*
 * Walks a ped to a car door and supplies the common base for steps that play an animation at the
 * car. CTaskComplexGoToCarDoor is driven by child type numbers: MakeFirstChild picks a door,
 * SuperviseChild corrects the running child as the vehicle moves, and MakeNextChild chooses what
 * follows or ends the task. Its children read door and doorPoint, so both must be set before
 * BuildChild. Vehicles are held as tracked references and tested for null before use, since a car
 * can vanish during the walk.
 */
#include "Code/paths/CarStepTasks.h"

#include <bit>

#include "Code/Core/EntityPools.h"
#include "Code/Core/WaypointList.h"
#include "Code/tasks/PointRouteTask.h"
#include "Code/ai/Event.h"
#include "Code/ai/PedGeometry.h"
#include "Code/paths/CarAnimGroupRecord.h"
#include "Code/paths/CarDoorAccess.h"
#include "Code/paths/CarPedPlacement.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/AnimBlendAssociation.h"
#include "Code/scene/ClumpAnimOps.h"
#include "Code/tasks/HoldStillTasks.h"
#include "Code/tasks/ReachPointTasks.h"
#include "Code/tasks/SmallTasks.h"
#include "Code/tasks/TaskSaveRecord.h"
#include "Code/vehicles/VehicleEntity.h"

namespace {

float DistanceSq(const CVec3& a, const CVec3& b)
{
    const CVec3 d = a - b;
    return d.x * d.x + d.y * d.y + d.z * d.z;
}

// Used when the walk is given up: MakeNextChild has no case for the hold, so the task ends after
// it with arrived still unset.
CTask* HoldBriefly() { return new CTaskSimpleHoldStill(1, 0, 0, 8.0f); }

} // namespace

// ---- the animation step frame

CTaskSimpleCarAnimStep::CTaskSimpleCarAnimStep(CVehicleEntity* v, int32_t d, CCarPedPlacement* p)
    : door(d), placement(p)
{
    TrackRef(vehicle, v);
}

CTaskSimpleCarAnimStep::~CTaskSimpleCarAnimStep()
{
    UntrackRef(vehicle);
    // A running anim must never call back into a deleted task.
    if (anim)
        anim->SetFinishCallback(CDefaultAnimCallback::DefaultAnimCB, nullptr);
}

int32_t CTaskSimpleCarAnimStep::StepGroup(int32_t animId)
{
    return CCarAnimGroupRecord::ForVehicle(vehicle).GroupForAnim(animId);
}

// Can be called on every update, because a running anim is left alone. Without a clump it returns
// false but does not finish the step, so Perform tries again next time.
bool CTaskSimpleCarAnimStep::StartAnim(CPedEntity* ped)
{
    if (anim)
        return true;
    if (!ped->GetClump())
        return false;
    m_animId = StepAnim(ped);
    m_animGroup = StepGroup(m_animId);
    anim = AnimClumpBlendAnimation(ped->GetClump(), m_animGroup, m_animId, StepBlend());
    if (anim) {
        anim->SetFinishCallback(FinishCB, this);
        return true;
    }
    // An anim that cannot be played (its group is not loaded) would hold the ped at the door for ever: the step
    // ends as if it had played through.
    finished = true;
    OnFinished(nullptr);
    return false;
}

void CTaskSimpleCarAnimStep::DriveDoor(CPedEntity* ped, float time)
{
    if (!vehicle)
        return;
    // The door may be driven before the anim has started; its id and group are then looked up
    // here.
    if (m_animId < 0 && ped) {
        m_animId = StepAnim(ped);
        m_animGroup = StepGroup(m_animId);
    }
    // A negative time means the running anim's own time, which is 0 when none is running.
    vehicle->DriveDoorByAnim(ped, door, m_animGroup, m_animId, time < 0.0f ? AnimTime() : time);
}

float CTaskSimpleCarAnimStep::AnimTime() const { return anim ? anim->currentTime : 0.0f; }

void CTaskSimpleCarAnimStep::DropAnim()
{
    if (!anim)
        return;
    anim->blendDelta = -1000.0f;
    // The callback must be taken off before the pointer is forgotten, since the destructor can
    // then no longer reach the association.
    anim->SetFinishCallback(CDefaultAnimCallback::DefaultAnimCB, nullptr);
    anim = nullptr;
}

bool CTaskSimpleCarAnimStep::Perform(CPedEntity* ped)
{
    // Tested before StartAnim: FinishCB clears anim, so a finished step would otherwise start its
    // animation again.
    if (finished || !vehicle)
        return true;
    StartAnim(ped);
    return finished;
}

void CTaskSimpleCarAnimStep::FinishCB(CAnimBlendAssociation* association, void* data)
{
    auto* task = static_cast<CTaskSimpleCarAnimStep*>(data);
    // anim is already null when OnFinished runs, so AnimTime() gives 0 there; a hook that drives
    // the door to its end has to pass the time itself.
    task->anim = nullptr;
    task->finished = true;
    task->OnFinished(association);
}

bool CTaskSimpleCarAnimStep::AlignPed(CPedEntity* ped)
{
    if (placement)
        placement->PlacePedByAnimProgress(ped, vehicle, anim);
    return true;
}

// Only an immediate abort is granted. The anim is told to blend out but stays linked, so its
// callback is still taken off by the destructor.
bool CTaskSimpleCarAnimStep::RequestAbort(CPedEntity*, AbortUrgency urgency, const CEvent*)
{
    if (urgency != ABORT_URGENCY_IMMEDIATE)
        return false;
    if (anim)
        anim->blendDelta = -1000.0f;
    return true;
}

// ---- type 800

CTaskComplexGoToCarDoor::CTaskComplexGoToCarDoor(CVehicleEntity* v, int32_t move, bool driver, int32_t preference,
                                                 int32_t limit, float radius, float p4, float maxDist)
    : moveState(move), asDriver(driver), targetRadius(radius), param4(p4), maxDistance(maxDist), timeLimit(limit),
      doorPreference(preference)
{
    TrackRef(vehicle, v);
}

CTaskComplexGoToCarDoor::~CTaskComplexGoToCarDoor()
{
    UntrackRef(vehicle);
    delete route;
}

// Copies the order, not the progress: door, doorPoint and route are not handed over, and the copy
// chooses its door afresh.
CTask* CTaskComplexGoToCarDoor::Duplicate() const
{
    return new CTaskComplexGoToCarDoor(vehicle, moveState, asDriver, doorPreference, timeLimit, targetRadius, param4,
                                       maxDistance);
}

// The field order must match ReadSave: vehicle, move state, driver flag, door preference, radius,
// param4, time limit. The floats are read back as 32-bit integers and their bits reinterpreted.
void CTaskComplexGoToCarDoor::WriteSave() const
{
    CTaskSaveRecord::WriteTypeId(*this);
    if (!CTaskSaveRecord::MatchesType(*this, 800))
        return;
    CTaskSaveRecord::WriteVehicleHandle(vehicle);
    CTaskSaveRecord::WriteI32(moveState);
    CTaskSaveRecord::WriteU8(asDriver ? 1 : 0);
    CTaskSaveRecord::WriteI32(doorPreference);
    CTaskSaveRecord::WriteF32(targetRadius);
    CTaskSaveRecord::WriteF32(param4);
    CTaskSaveRecord::WriteI32(timeLimit);
}

CTask* CTaskComplexGoToCarDoor::ReadSave()
{
    CVehicleEntity* v = CEntityPools::VehicleFromHandle(CTaskSaveRecord::ReadI32());
    const int32_t move = CTaskSaveRecord::ReadI32();
    const bool driver = CTaskSaveRecord::ReadU8() != 0;
    const int32_t preference = CTaskSaveRecord::ReadI32();
    const float radius = std::bit_cast<float>(CTaskSaveRecord::ReadI32());
    const float p4 = std::bit_cast<float>(CTaskSaveRecord::ReadI32());
    const int32_t limit = CTaskSaveRecord::ReadI32();
    // The saved time limit is not a distance: rebuild with the distance every entry uses.
    return new CTaskComplexGoToCarDoor(v, move, driver, preference, limit, radius, p4, kEntryMaxDistance);
}

bool CTaskComplexGoToCarDoor::RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event)
{
    // With a fixed target, events 33 and 66 cannot interrupt the timed wait; other events take the
    // usual path.
    if (fixedTarget && child && child->GetTypeId() == 202 && event &&
        (event->TypeId() == 33 || event->TypeId() == 66))
        return false;
    return CTaskComplex::RequestAbort(ped, urgency, event);
}

// Types 810, 828 and 900 use the current door or doorPoint, and 905 walks the list BuildRoute has
// filled, so those come first.
CTask* CTaskComplexGoToCarDoor::BuildChild(int32_t type, CPedEntity* ped)
{
    switch (type) {
    case 202:
        return new CTaskSimpleTimedWait(1);
    case 203:
        return HoldBriefly();
    case 810:
        return new CTaskSimpleCarWaitForDoorFree(vehicle, door, 0);
    case 828:
        ped->SetPedFlag(PED_FLAG2_HEADING_TO_DOOR, true);
        return new CTaskSimpleGoToPointBesideCarDoor(vehicle, door, doorPoint, moveState);
    case 900:
        ped->SetPedFlag(PED_FLAG2_HEADING_TO_DOOR, true);
        return new CTaskSimpleReachPoint(moveState, doorPoint, targetRadius);
    case 905:
        return new CTaskComplexPointRoute(moveState, route, 0, 0, 0, 0, 0.5f, 5.0f);
    default:
        return nullptr;
    }
}

// Lays a path around the vehicle's box: the ped's position projected onto the side it faces, the
// corners in between, then the door point projected onto its own side. Two corners make four
// points. The list is kept and refilled on each new plan.
bool CTaskComplexGoToCarDoor::BuildRoute(CPedEntity* ped)
{
    if (!route)
        route = new CWaypointList;
    if (!route)
        return false;
    route->Clear();
    const CVec3 pedPos = ped->GetPosition();
    const int32_t pedSide = CPedGeometry::FacedBoxSide(vehicle, pedPos);
    const int32_t doorSide = CPedGeometry::FacedBoxSide(vehicle, doorPoint);
    CVec3 corners[CWaypointList::kMaxPoints];
    int32_t count = 0;
    const CVec3 start = CPedGeometry::ProjectOntoBoxSide(vehicle, pedSide, pedPos);
    const CVec3 end = CPedGeometry::ProjectOntoBoxSide(vehicle, doorSide, doorPoint);
    const bool found = CPedGeometry::CornersBetweenSides(vehicle, pedSide, doorSide, pedPos.z, corners,
                                                         CWaypointList::kMaxPoints, &count, start, end);
    route->Add(start);
    for (int32_t i = 0; i < count; ++i)
        route->Add(corners[i]);
    route->Add(end);
    return found;
}

CTask* CTaskComplexGoToCarDoor::ReachDoor(CPedEntity* ped, int32_t doorId, const CVec3& point)
{
    door = doorId;
    doorPoint = point;
    // The car itself may stand between ped and door; then the ped goes round it first, otherwise
    // straight to the point.
    if (CCarDoorAccess::IsLineBlockedByVehicle(ped, vehicle, doorPoint)) {
        BuildRoute(ped);
        return BuildChild(905, ped);
    }
    return BuildChild(900, ped);
}

CTask* CTaskComplexGoToCarDoor::GiveUp() { return HoldBriefly(); }

CTask* CTaskComplexGoToCarDoor::MakeFirstChild(CPedEntity* ped)
{
    // Compares squared distances, which spares the root; being exactly at maxDistance already
    // counts as too far.
    if (!vehicle || DistanceSq(ped->GetPosition(), vehicle->GetPosition()) >= maxDistance * maxDistance)
        return GiveUp();
    if (fixedTarget)
        return BuildChild(202, ped);
    CVec3 point;
    if (asDriver) {
        if (doorPreference)
            return ReachDoor(ped, doorPreference, CCarDoorAccess::DoorPosition(vehicle, doorPreference));
        int32_t found = 0;
        if (CCarDoorAccess::FindDriverDoor(ped, vehicle, &point, &found))
            return ReachDoor(ped, found, point);
        return GiveUp();
    }
    if (doorPreference) {
        const int32_t seat = CCarDoorAccess::SeatOfDoor(vehicle, doorPreference);
        // The left front door, or a door without a passenger seat, is judged by the driver. A
        // friendly occupant is not turned out, so the walk is given up.
        const CPedEntity* occupant =
            (doorPreference == DOOR_LEFT_FRONT || seat < 0) ? vehicle->driver : vehicle->passengers[seat];
        if (occupant && occupant->friendly)
            return GiveUp();
        return ReachDoor(ped, doorPreference, CCarDoorAccess::DoorPosition(vehicle, doorPreference));
    }
    int32_t found = 0;
    if (CCarDoorAccess::FindPassengerDoor(ped, vehicle, &point, &found, true, true, true))
        return ReachDoor(ped, found, point);
    // The second search relaxes one condition. A door found only this way is approached from
    // beside it (828) and waited for (810), after which MakeFirstChild searches again.
    if (CCarDoorAccess::FindPassengerDoor(ped, vehicle, &point, &found, true, false, true)) {
        door = found;
        doorPoint = point;
        if (CCarDoorAccess::IsLineBlockedByVehicle(ped, vehicle, doorPoint)) {
            BuildRoute(ped);
            return BuildChild(905, ped);
        }
        return BuildChild(828, ped);
    }
    return GiveUp();
}

CTask* CTaskComplexGoToCarDoor::MakeNextChild(CPedEntity* ped)
{
    switch (child ? child->GetTypeId() : -1) {
    case 202: {
        const CVec3 d = ped->GetPosition() - doorPoint;
        // Arrival needs less than 0.5 units on the ground: offsets of 0.3 and 0.3 give 0.18 and
        // count, 0.4 and 0.4 give 0.32 and do not.
        if (fixedTarget && d.x * d.x + d.y * d.y < 0.25f)
            arrived = true;
        return nullptr;
    }
    case 810:
        return MakeFirstChild(ped);
    case 828:
        return BuildChild(810, ped);
    case 900: {
        const auto* reach = static_cast<const CTaskSimpleReachPoint*>(child);
        const float dz = ped->GetPosition().z - reach->target.z;
        // The height check keeps a ped on another level, above or below the door, from counting as
        // arrived.
        if (reach->HasArrived() && dz < 3.0f && dz > -3.0f)
            arrived = true;
        return nullptr;
    }
    case 905:
        if (!vehicle)
            return nullptr;
        // The vehicle may have moved during the detour, so the door is located again before the
        // final approach.
        doorPoint = CCarDoorAccess::DoorPosition(vehicle, door);
        return BuildChild(900, ped);
    default:
        return nullptr;
    }
}

void CTaskComplexGoToCarDoor::RetargetReach(CTaskSimpleReachPoint* reach) { reach->Retarget(doorPoint, targetRadius); }

// Returning the same child lets it go on, a new one replaces it, and null ends the walk.
CTask* CTaskComplexGoToCarDoor::SuperviseChild(CPedEntity* ped)
{
    if (!vehicle)
        return nullptr;
    const CPedEntity* driver = vehicle->driver;
    if (ped->pedType != 6 && driver && driver->IsPlayerType() && driver->pedState == PED_ARRESTED)
        return GiveUp();
    const int32_t type = child ? child->GetTypeId() : -1;
    switch (type) {
    case 202:
    case 203:
    case 810:
    case 828:
        // Door 0 means none has been chosen yet, so there is no position to follow.
        if (door)
            doorPoint = CCarDoorAccess::DoorPosition(vehicle, door);
        return child;
    case 900: {
        ped->SetPedFlag(PED_FLAG2_DOOR_WALK_SUPERVISED, true);
        const CVec3 p = CCarDoorAccess::DoorPosition(vehicle, door);
        auto* reach = static_cast<CTaskSimpleReachPoint*>(child);
        if (DistanceSq(ped->GetPosition(), vehicle->GetPosition()) >= maxDistance * maxDistance) {
            doorPoint = p;
            return GiveUp();
        }
        // A requested door is simply followed as it moves; without one the search below runs on
        // each call and may switch doors, retargeting the same child.
        if (doorPreference) {
            doorPoint = p;
            RetargetReach(reach);
            return child;
        }
        CVec3 point;
        int32_t found = 0;
        const bool ok = asDriver ? CCarDoorAccess::FindDriverDoor(ped, vehicle, &point, &found)
                                 : CCarDoorAccess::FindPassengerDoor(ped, vehicle, &point, &found, true, true, true);
        if (ok) {
            door = found;
            doorPoint = point;
            RetargetReach(reach);
            return child;
        }
        if (asDriver)
            return GiveUp();
        if (CCarDoorAccess::FindPassengerDoor(ped, vehicle, &point, &found, true, false, true)) {
            door = found;
            doorPoint = point;
            return BuildChild(828, ped);
        }
        return GiveUp();
    }
    case 905: {
        const CVec3 p = CCarDoorAccess::DoorPosition(vehicle, door);
        if (DistanceSq(ped->GetPosition(), vehicle->GetPosition()) >= maxDistance * maxDistance) {
            doorPoint = p;
            return GiveUp();
        }
        if (CCarDoorAccess::IsLineBlockedByVehicle(ped, vehicle, p)) {
            // The limit is about 0.1 units, squared. While the route is kept, doorPoint stays at
            // the planned position, so small movements of the car add up until a new plan is due.
            if (DistanceSq(p, doorPoint) > 0.010000001f) {
                doorPoint = p;
                return MakeFirstChild(ped);
            }
            return child;
        }
        doorPoint = p;
        // The line to the door is free now, so the rest of the detour is dropped.
        return BuildChild(900, ped);
    }
    default:
        return nullptr;
    }
}

// ---- type 810

CTaskSimpleCarWaitForDoorFree::CTaskSimpleCarWaitForDoorFree(CVehicleEntity* v, int32_t a, int32_t b)
    : doorA(a), doorB(b)
{
    TrackRef(vehicle, v);
}

CTaskSimpleCarWaitForDoorFree::~CTaskSimpleCarWaitForDoorFree() { UntrackRef(vehicle); }

// A vanished vehicle also ends the wait, so the ped is not held for a door that no longer exists.
bool CTaskSimpleCarWaitForDoorFree::Perform(CPedEntity*)
{
    return !vehicle || !CCarDoorAccess::AreDoorsInUse(vehicle, doorA, doorB);
}

bool CTaskSimpleCarWaitForDoorFree::AlignPed(CPedEntity* ped)
{
    // Only a ped already sitting in this vehicle is kept in its seat while waiting; one outside is
    // left where it stands.
    if (vehicle && ped->vehicle == vehicle && ped->IsInVehicle())
        ped->UpdateSeatPosition();
    return false;
}

// ---- type 828

CTaskSimpleGoToPointBesideCarDoor::CTaskSimpleGoToPointBesideCarDoor(CVehicleEntity* v, int32_t door,
                                                                     const CVec3& point, int32_t moveState)
    : reach(new CTaskSimpleReachPoint(moveState, point, 0.5f)), wait(new CTaskSimpleCarWaitForDoorFree(v, door, 0))
{
}

// Both steps are created by the constructor and owned here, not handed to a task manager.
CTaskSimpleGoToPointBesideCarDoor::~CTaskSimpleGoToPointBesideCarDoor()
{
    delete reach;
    delete wait;
}

CTask* CTaskSimpleGoToPointBesideCarDoor::Duplicate() const
{
    if (!reach || !wait)
        return nullptr;
    // The arguments are read back from the two steps, which are the only place they are kept.
    return new CTaskSimpleGoToPointBesideCarDoor(wait->vehicle, wait->doorA, reach->target, reach->moveMode);
}

bool CTaskSimpleGoToPointBesideCarDoor::Perform(CPedEntity* ped)
{
    // A task pool too full for the owned steps has nothing to walk or wait on.
    if (!reach || !wait || !wait->vehicle)
        return true;
    CVehicleEntity* v = wait->vehicle;
    const CVec3 centre = v->GetPosition();
    // Twice as far from the centre as the door: a centre at x 10 and a door at 11 give 12. It is
    // worked out on each call, so the point moves with the car.
    const CVec3 beside = centre + (CCarDoorAccess::DoorPosition(v, wait->doorA) - centre) * 2.0f;
    reach->Retarget(beside, 0.5f);
    if (reach->Perform(ped)) {
        CTaskSimpleHoldStill hold(-1, 1, 0, 8.0f);
        hold.Perform(ped);
        return true;
    }
    // The step also ends before the point is reached, as soon as the door is free.
    return wait->Perform(ped);
}
