/*
 * Holds the single steps by which peds take a seat, leave it, or wait for a vehicle or another
 * ped. Perform returns true when a step has ended, which includes giving up, and false to be
 * called again. The seating steps push out whoever holds the seat, register the ped with the
 * vehicle, give back the door claims made on the way in and assign a drive task. The removal step
 * undoes this and gives the ped a default task again. Some steps run others as local objects
 * inside a single call, so the effect is complete before the next line.
 */
#include "Code/paths/SeatChangeTasks.h"

#include <cmath>

#include "Code/Core/FrameClock.h"
#include "Code/Core/GeneralMaths.h"
#include "Code/Core/MathConstants.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/WorldGrid.h"
#include "Code/ai/EventTypes.h"
#include "Code/ai/GlobalEventQueue.h"
#include "Code/ai/PedMind.h"
#include "Code/ai/PedSquad.h"
#include "Code/camera/GameCamera.h"
#include "Code/gameplay/CrimeReporter.h"
#include "Code/gameplay/GarageManager.h"
#include "Code/paths/CarDoorAccess.h"
#include "Code/paths/CarPedPlacement.h"
#include "Code/paths/DriveTasks.h"
#include "Code/paths/RoadNetwork.h"
#include "Code/paths/TrafficControl.h"
#include "Code/paths/TrafficShared.h"
#include "Code/peds/PedEntity.h"
#include "Code/peds/PlayerPedEntity.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/script/MissionCleanupList.h"
#include "Code/script/ScriptEngine.h"
#include "Code/streaming/ResourceStreamer.h"
#include "Code/tasks/HoldStillTasks.h"
#include "Code/tasks/PedTaskManager.h"
#include "Code/tasks/PlayerControlTasks.h"
#include "Code/tasks/RoamTasks.h"
#include "Code/vehicles/MotorbikeEntity.h"
#include "Code/vehicles/VehicleEntity.h"

namespace {

constexpr uint64_t kCarEnteredBefore = 1ull << 17;   // vehicle flag: the entry crime was reported
constexpr uint32_t kPhysicalFlag27 = 1u << 27;
constexpr int32_t kEntryWaitFlag = 64 + 35;   // second ped flag word: a follower need not wait for this ped

// Occupants that are themselves getting out or being jacked are left in their seats.
bool IsLeavingOrJacked(const CPedEntity* ped)
{
    // A ped without a mind has no tasks to check and counts as staying, so it gets evicted.
    if (!ped->mind)
        return false;
    const CPedTaskManager& tm = ped->mind->taskManager;
    for (int32_t type : {704, 705, 824, 826})
        if (tm.FindCurrentTaskOfType(type))
            return true;
    return false;
}

// Runs the removal at once rather than queueing it, so the seat is free when this returns. Mode 1
// makes the removal pass false to DropDriver.
void EvictOnTheSpot(CVehicleEntity* v, CPedEntity* occupant)
{
    CTaskSimpleRemoveFromCar remove(v, CCarDoorAccess::DoorOfOccupant(v, occupant), 1);
    remove.Perform(occupant);
}

void MarkPlayerSeated(CPedEntity* ped, CVehicleEntity* v)
{
    if (!ped->IsPlayerType())
        return;
    // Player data may be absent, and then only the crime report below applies.
    if (ped->playerData) {
        ped->playerData->inVehicleMarker = 1;
        static_cast<CPlayerPedEntity*>(ped)->ClearSlowMotion();
    }
    // The flag lives on the vehicle, so the report is made once per vehicle, however often players
    // get in.
    if (!v->HasVehicleFlag(kCarEnteredBefore)) {
        v->SetVehicleFlag(kCarEnteredBefore, true);
        CCrimeReporter::Report(6, v, CPlayerRecord::GetPed(CPlayerRecord::currentPlayer));
    }
}

// Steps shared by both seatings: standing move state, collision off, a held horn made finite.
void SettleSeated(CPedEntity* ped, CVehicleEntity* v)
{
    ped->requestedMoveState = 0;
    ped->UpdateMoveAnim();
    // CTaskSimpleRemoveFromCar switches collision on again when the ped leaves.
    ped->m_flags &= ~ENTITY_FLAG_USES_COLLISION;
    if (v->hornTimer == 0xFFFF)
        v->hornTimer = 15000;
}

// The drive step takes over the seating's placement (none after a warp) for its first alignment.
void GiveDriveTask(CPedEntity* ped, CVehicleEntity* v, const CCarPedPlacement* placement)
{
    // A ped without a mind is seated all the same, but gets no drive task.
    if (ped->mind)
        ped->mind->taskManager.AssignPrimary(new CTaskSimpleDriveCar(v, placement, false),
                                             CPedTaskManager::kSlotDefault);
}

} // namespace

// ---- 812

CTaskSimplePlaceInCar::CTaskSimplePlaceInCar(CVehicleEntity* v, CCarPedPlacement* p) : placement(p)
{
    TrackRef(vehicle, v);
}

CTaskSimplePlaceInCar::~CTaskSimplePlaceInCar() { UntrackRef(vehicle); }

bool CTaskSimplePlaceInCar::Perform(CPedEntity* ped)
{
    CVehicleEntity* v = vehicle;
    if (!v)
        return true;
    // The ped's link to the vehicle is set before anything else, as the later steps treat it as an
    // occupant.
    ped->SetVehicle(v);
    // The old driver has to go before SetDriver, or two peds would claim the wheel. One already
    // leaving is not evicted a second time.
    if (CPedEntity* d = v->driver; d && d != ped && !IsLeavingOrJacked(d))
        EvictOnTheSpot(v, d);
    ped->desiredHeading = ped->heading;
    // A warped ped never walked to the door, so it is brought to the vehicle here.
    if (warp)
        ped->SetPosition(v->GetPosition());
    // Only a squad's leader passes its entry on to the squad, and only while no other event is
    // pending there.
    if (CPedSquad* squad = FindSquadOfPed(ped); squad && squad->IsLedBy(ped) && !squad->orders.pendingEvent) {
        CEventForGroup wrapper(ped, new CEventKind54(v));
        squad->TakeEvent(&wrapper);
    }
    v->SetDriver(ped);
    ped->SetPedFlag(PED_FLAG_IN_VEHICLE, true);
    MarkPlayerSeated(ped, v);
    SettleSeated(ped, v);
    // An engine that is locked off stays off, whoever takes the wheel.
    v->SetVehicleFlag(VehicleFlag::engineOn, !v->HasVehicleFlag(VehicleFlag::engineLockedOff));
    ped->ChangeState(PED_DRIVING);
    // A player always takes the vehicle over. A traffic vehicle keeps its status when an ordinary
    // ped drives it, but a mission ped moves it to physics status. Kind 6 gets status 7 instead of
    // physics.
    if (ped->IsPlayerType())
        v->SetStatus(VEHICLE_STATUS_PLAYER);
    else if (!(v->GetStatus() == VEHICLE_STATUS_TRAFFIC && ped->creatorKind != PED_CREATOR_MISSION))
        v->SetStatus(v->vehicleKind == 6 ? 7 : VEHICLE_STATUS_PHYSICS);
    // Gives back the door bits and the head count claimed during the approach. The amounts must
    // match what was added, because the count is a byte: 1 - 2 would wrap to 255.
    v->ClearDoorEntering(releaseDoorBits);
    v->pedsAtDoors = static_cast<uint8_t>(v->pedsAtDoors - releasePedCount);
    CCarDoorAccess::StopFlagged16Anims(ped);
    CCarDoorAccess::BlendSeatedAnim(v, ped, true);
    ped->StowWeaponForVehicle(0);
    // In vehicles with the free-seat flag the driver is not drawn, except in model 431. The
    // passenger step has no such exception.
    ped->SetPedFlag(PED_FLAG_DRAWN_IN_VEHICLE,
                    !(v->HasVehicleFlag(VehicleFlag::anyFreeSeatFromFront) && v->m_modelIndex != 431));
    GiveDriveTask(ped, v, warp ? nullptr : placement);
    if (ped->IsPlayerType() && v->IsPoliceModel())
        CGlobalEventQueue::Instance()->Post(CEventPoliceCarEntered(ped, v), 0);
    return true;
}

// ---- 811

CTaskSimplePlaceInCarAsPassenger::CTaskSimplePlaceInCarAsPassenger(CVehicleEntity* v, int32_t d, CCarPedPlacement* p)
    : door(d), placement(p)
{
    TrackRef(vehicle, v);
}

CTaskSimplePlaceInCarAsPassenger::~CTaskSimplePlaceInCarAsPassenger() { UntrackRef(vehicle); }

// Seats a ped in the place that belongs to its door, or in any free one where the vehicle does not
// tie seats to doors. Unlike the driver's step it can fail for lack of a seat, and then has to
// undo its own changes.
bool CTaskSimplePlaceInCarAsPassenger::Perform(CPedEntity* ped)
{
    CVehicleEntity* v = vehicle;
    if (!v)
        return true;
    ped->SetVehicle(v);
    ped->SetPedFlag(PED_FLAG_IN_VEHICLE, true);
    ped->desiredHeading = ped->heading;
    MarkPlayerSeated(ped, v);
    // Stays -1 when no particular seat is wanted, which later selects AddPassenger instead of
    // AddPassengerAtSeat.
    int32_t seat = -1;
    if (!v->HasVehicleFlag(VehicleFlag::anyFreeSeatFromFront)) {
        seat = CCarDoorAccess::SeatOfDoor(v, door);
        // The seat number indexes the passenger array, so it is checked against both ends first.
        if (seat >= 0 && seat < CVehicleEntity::kSeats)
            if (CPedEntity* other = v->passengers[seat]; other && other != ped && !IsLeavingOrJacked(other))
                EvictOnTheSpot(v, other);
    }
    if (warp)
        ped->SetPosition(v->GetPosition());
    const bool seated = seat < 0 ? v->AddPassenger(ped) : v->AddPassengerAtSeat(ped, seat);
    if (!seated) {
        // No seat to be had: the ped stays outside instead of sitting nowhere.
        ped->SetPedFlag(PED_FLAG_IN_VEHICLE, false);
        ped->SetVehicle(nullptr);
        // Door bits and head count are given back on this path too, otherwise the door would stay
        // claimed by a ped that never got in.
        v->ClearDoorEntering(releaseDoorBits);
        v->pedsAtDoors = static_cast<uint8_t>(v->pedsAtDoors - releasePedCount);
        return true;
    }
    SettleSeated(ped, v);
    ped->ChangeState(PED_DRIVING);
    v->ClearDoorEntering(releaseDoorBits);
    v->pedsAtDoors = static_cast<uint8_t>(v->pedsAtDoors - releasePedCount);
    ped->StowWeaponForVehicle(0);
    ped->SetPedFlag(PED_FLAG_DRAWN_IN_VEHICLE, !v->HasVehicleFlag(VehicleFlag::anyFreeSeatFromFront));
    CCarDoorAccess::StopFlagged16Anims(ped);
    CCarDoorAccess::BlendSeatedAnim(v, ped, false);
    // Lines the ped up with the entry animation straight away. A warp played no such animation, so
    // it has nothing to line up with.
    if (!warp && placement)
        placement->PlacePedByAnimProgress(ped, v, nullptr);
    GiveDriveTask(ped, v, warp ? nullptr : placement);
    return true;
}

// ---- 816

CTaskSimpleRemoveFromCar::CTaskSimpleRemoveFromCar(CVehicleEntity* v, int32_t d, uint8_t mode)
    : door(d), dropDriverMode(mode)
{
    TrackRef(vehicle, v);
}

CTaskSimpleRemoveFromCar::~CTaskSimpleRemoveFromCar() { UntrackRef(vehicle); }

// Takes the ped out in one call, whether it was driver or passenger. Most of the work uses the
// vehicle the ped itself points to, so it also runs when the task's own reference is gone.
bool CTaskSimpleRemoveFromCar::Perform(CPedEntity* ped)
{
    ped->m_flags |= ENTITY_FLAG_USES_COLLISION;
    ped->SetPedFlag(PED_FLAG_IN_VEHICLE, false);
    CVehicleEntity* v = ped->vehicle;
    if (!stayInPlace && v)
        CCarDoorAccess::PlacePedBesideDoor(ped, v, door);
    CCarDoorAccess::StopPartialAnimsAndIdle(ped);
    ped->SetAllAnimsRunning();
    // The ped is stopped dead by default. It keeps its speed if asked to, if it stays in place, or
    // if the task's vehicle is of kind 5.
    if (!stayInPlace && !keepSpeed && !(vehicle && vehicle->vehicleKind == 5))
        ped->moveSpeed = CVec3(0.0f, 0.0f, 0.0f);
    if (v) {
        v->ClearDoorLeaving(releaseDoorBits);
        v->pedsAtDoors = static_cast<uint8_t>(v->pedsAtDoors - releasePedCount);
        // The driver's exit also changes the vehicle: it becomes abandoned, a police lock opens,
        // and a police model left by a ped of type 6 is no longer counted as police. A passenger
        // only frees a seat.
        if (v->IsDrivenBy(ped)) {
            v->DropDriver(dropDriverMode == 0);
            v->SetStatus(VEHICLE_STATUS_ABANDONED);
            if (v->doorLock == DOOR_LOCK_POLICE)
                v->doorLock = DOOR_LOCK_UNLOCKED;
            if (ped->pedType == 6 && v->IsPoliceModel())
                v->SetCountedAsPolice(false);
        } else {
            v->DropPassenger(ped);
        }
        // Tests where the ped stands now, after it was placed beside the door. The mask clears
        // bits 3 and 4 of bombState and leaves the rest: 0x1A becomes 0x02.
        if (CGarageManager::IsPointInAnyGarage(ped->GetPosition())) {
            v->bombState = static_cast<uint8_t>(v->bombState & ~0x18u);
            v->SetVehicleFlag(VehicleFlag::lightsOn, false);
        }
        // A two-wheeler left almost at rest is set as parked. One still moving at 0.1 or more
        // along x or y is not.
        if (!stayInPlace && !keepSpeed && v->physicsClass == 9 && std::fabs(v->moveSpeed.x) < 0.1f &&
            std::fabs(v->moveSpeed.y) < 0.1f)
            if (auto* state = static_cast<uint8_t*>(v->GetTwoWheelerState()))
                *state |= CMotorbikeEntity::kParked;
    }
    RestoreDefaultTask(ped);
    ped->RestoreStowedWeapon();
    ped->SetPedFlag(PED_FLAG2_HEADING_TO_DOOR, true);
    ped->ChangeState(PED_IDLE);
    // Carries this flag over from vehicle to ped; it is only ever set here, not cleared.
    if (vehicle && (vehicle->m_physicalFlags & kPhysicalFlag27))
        ped->m_physicalFlags |= kPhysicalFlag27;
    return true;
}

// Fills the default slot, which until now held the drive task. Players get control back, mission
// peds stand still instead of wandering off, and the rest roam.
void CTaskSimpleRemoveFromCar::RestoreDefaultTask(CPedEntity* ped)
{
    if (!ped->mind)
        return;
    CTask* task = nullptr;
    if (ped->IsPlayerType())
        task = new CTaskSimplePlayerControl;
    else if (ped->creatorKind == PED_CREATOR_MISSION)
        task = new CTaskSimpleHoldStill(999999, 1, 0, 8.0f);
    else
        task = CTaskComplexRoam::CreateForPed(ped);
    ped->mind->taskManager.AssignPrimary(task, CPedTaskManager::kSlotDefault);
}

// ---- 815

CTaskSimpleCarSetPedOut::CTaskSimpleCarSetPedOut(CVehicleEntity* v, int32_t d) : door(d) { TrackRef(vehicle, v); }

CTaskSimpleCarSetPedOut::~CTaskSimpleCarSetPedOut() { UntrackRef(vehicle); }

bool CTaskSimpleCarSetPedOut::Perform(CPedEntity* ped)
{
    CVehicleEntity* v = vehicle;
    if (!v)
        return true;
    // Passengers sharing a door leave in order. While that door is in use for leaving, a ped waits
    // for the driver and all lower seats to empty: seat 2 waits for the driver and seats 0 and 1.
    // The driver never waits.
    if (!v->IsDrivenBy(ped) && (v->doorsLeaving & CCarDoorAccess::DoorOrderBit(v, door, false))) {
        bool blocked = v->driver != nullptr;
        const int32_t seat = CCarDoorAccess::SeatOfDoor(v, door);
        for (int32_t s = 0; !blocked && s < seat && s < CVehicleEntity::kSeats; ++s)
            blocked = v->passengers[s] != nullptr;
        if (blocked)
            return false;
    }
    ped->PlaceOutsideVehicle(door, v, true);
    return true;
}

// ---- 809

CTaskSimpleCarWaitToSlowDown::CTaskSimpleCarWaitToSlowDown(CVehicleEntity* v, int32_t m) : mode(m)
{
    TrackRef(vehicle, v);
}

CTaskSimpleCarWaitToSlowDown::~CTaskSimpleCarWaitToSlowDown() { UntrackRef(vehicle); }

// Holds the ped in its seat until the vehicle is slow enough to leave. Mode 1 insists on a full
// stop; otherwise CanLeaveNow may allow it earlier. Mode 2 is set by a refused abort and ends the
// wait on the next call.
bool CTaskSimpleCarWaitToSlowDown::Perform(CPedEntity* ped)
{
    CVehicleEntity* v = vehicle;
    if (!v || mode == 2)
        return true;
    // Only a computer-controlled driver brakes for its own exit. A waiting passenger leaves the
    // driving alone.
    if (v->driver && !v->driver->IsPlayerType() && v->driver == ped) {
        v->driveState.cruiseSpeed = 0;
        v->driveState.driveMission = 0;
    }
    if (mode == 1)
        return v->IsAtRest(false);
    return v->IsAtRest(false) || v->CanLeaveNow(ped);
}

bool CTaskSimpleCarWaitToSlowDown::AlignPed(CPedEntity* ped)
{
    // The vehicle may still be rolling, so the ped's position has to follow its seat.
    if (vehicle)
        ped->UpdateSeatPosition();
    return true;
}

bool CTaskSimpleCarWaitToSlowDown::RequestAbort(CPedEntity*, AbortUrgency urgency, const CEvent* event)
{
    if (urgency == ABORT_URGENCY_IMMEDIATE)
        return true;
    // An urgent abort succeeds at once only for a hurt event that carries this flag and killed the
    // ped. Any other is refused here, but the mode change lets the step finish by itself.
    if (urgency == ABORT_URGENCY_URGENT && event && event->TypeId() == 9 &&
        (static_cast<const CEventHurt*>(event)->hurtFlags & CEventHurt::HURT_FLAG_CONSTRUCTOR) &&
        static_cast<const CEventHurt*>(event)->result.killed)
        return true;
    mode = 2;
    return false;
}

// ---- 827

CTaskSimpleCarSetUpAsTraffic::CTaskSimpleCarSetUpAsTraffic(CVehicleEntity* v) { TrackRef(vehicle, v); }

CTaskSimpleCarSetUpAsTraffic::~CTaskSimpleCarSetUpAsTraffic() { UntrackRef(vehicle); }

bool CTaskSimpleCarSetUpAsTraffic::Perform(CPedEntity*)
{
    CVehicleEntity* v = vehicle;
    if (!v)
        return true;
    // Joins the vehicle to the road network before it gets a driving mission and a cruise speed of
    // 10. The ped running the task plays no part.
    CTrafficControl::LinkVehicleToRoads(v);
    v->SetStatus(VEHICLE_STATUS_PHYSICS);
    v->driveState.driveMission = 1;
    v->driveState.cruiseSpeed = 10;
    v->SetVehicleFlag(VehicleFlag::engineOn, !v->HasVehicleFlag(VehicleFlag::engineLockedOff));
    return true;
}

// ---- 832

CTaskSimpleCreateCarAndGetIn::~CTaskSimpleCreateCarAndGetIn() { ReleaseVehicle(); }

void CTaskSimpleCreateCarAndGetIn::ReleaseVehicle()
{
    // Runs both at the end of Perform and from the destructor, so it must cope with having no
    // vehicle to release.
    if (!createdVehicle)
        return;
    CScriptEngine::ReleaseMissionVehicle(createdVehicle);
    CMissionCleanupList::Remove(createdVehicle, 1);
    UntrackRef(createdVehicle);
}

// Works in stages over many calls: wait for the road data, check that nobody is looking, stand
// still, wait for the model, create the vehicle and warp the ped in. Returning true does not
// promise a vehicle, since several stages give up that way.
bool CTaskSimpleCreateCarAndGetIn::Perform(CPedEntity* ped)
{
    bool loaded = false;
    const CNodeAddress node =
        CRoadNetwork::FindNearestNode(0, false, false, false, false, point.x, point.y, point.z, 999999.9f);
    const CVec3 roadside = CRoadNetwork::RoadsidePoint(node, &loaded);
    if (!loaded) {
        if (!waiting) {
            waiting = true;
            waitStart = CFrameClock::gameTimeMs;
        }
        // Gives up once the road data has been missing for longer than waitTime: with a start of
        // 20000 and a limit of 5000, at 25001. Unsigned subtraction keeps this right when the
        // clock wraps.
        return CFrameClock::gameTimeMs - waitStart > static_cast<uint32_t>(waitTime);
    }
    waiting = false;
    roadsidePoint = roadside;
    // Repeated on each call until the vehicle exists, so a camera that turns this way during model
    // loading still cancels the step. Neither the vehicle nor the ped may be in view, as both
    // would visibly jump.
    if (!createdVehicle) {
        const CModelDef* def = ped->GetModel();
        const float pedRadius = def && def->colShape ? def->colShape->sphere.radius : 1.0f;
        if (CGameCamera::SphereInView(roadsidePoint, 3.0f) || CGameCamera::SphereInView(ped->GetPosition(), pedRadius))
            return true;
        const CVec3 p = ped->GetPosition();
        if (CWorldGrid::FindSphereContact(ped, false, true, true, true, false, false, p.x, p.y, p.z, 3.0f))
            return true;
    }
    // Done once, although the stages around it run again on later calls.
    if (!m_standing) {
        m_standing = true;
        CTaskSimpleHoldStill hold(0, 0, 0, 8.0f);
        hold.Perform(ped);
    }
    if (!traffic::ModelLoaded(model)) {
        CResourceStreamer::RequestResource(model, RESFLAG_MISSION_HOLD | RESFLAG_KEEP);
        return false;
    }
    if (!createdVehicle) {
        CVehicleEntity* made = CTrafficControl::CreateVehicleAt(model, 1, roadsidePoint.x, roadsidePoint.y,
                                                                roadsidePoint.z);
        // A full vehicle pool: nothing to get into.
        if (!made)
            return true;
        TrackRef(createdVehicle, made);
        CTaskSimplePlaceInCar place(createdVehicle, nullptr);
        // There was no walk to the door, so the ped is moved straight into the driver's seat.
        place.warp = true;
        place.Perform(ped);
    }
    // The vehicle stays with this task while the flag test holds, and only then is it released
    // from mission use.
    if (createdVehicle->HasFlag(0x4ull | 0x40000ull))
        return false;
    ReleaseVehicle();
    return true;
}

// ---- 829

CTaskSimpleWaitForPedToLeaveCar::CTaskSimpleWaitForPedToLeaveCar(CPedEntity* other, const CVec3& face)
    : faceDirection(face)
{
    TrackRef(otherPed, other);
}

CTaskSimpleWaitForPedToLeaveCar::~CTaskSimpleWaitForPedToLeaveCar() { UntrackRef(otherPed); }

bool CTaskSimpleWaitForPedToLeaveCar::Perform(CPedEntity* ped)
{
    if (!otherPed)
        return true;
    // The turn is set up on the first call only; later calls just watch the other ped.
    if (turnPending) {
        CTaskSimpleHoldStill hold(0, 0, 0, 8.0f);
        hold.Perform(ped);
        float h = DirectionAngleRadians(faceDirection.x, faceDirection.y, 0.0f, 0.0f);
        // Brings the angle into -pi to pi by whole turns: 4.0 becomes about -2.28.
        while (h > kPi)
            h -= 2.0f * kPi;
        while (h < -kPi)
            h += 2.0f * kPi;
        ped->desiredHeading = h;
        turnPending = false;
    }
    return !otherPed->IsInVehicle();
}

// ---- 833

CTaskSimpleWaitForPedToEnterCar::CTaskSimpleWaitForPedToEnterCar(CPedEntity* other) { TrackRef(otherPed, other); }

CTaskSimpleWaitForPedToEnterCar::~CTaskSimpleWaitForPedToEnterCar() { UntrackRef(otherPed); }

// Waits until the other ped is seated, or until there is no point in waiting because it is gone or
// its entry has ended.
bool CTaskSimpleWaitForPedToEnterCar::Perform(CPedEntity* ped)
{
    ped->requestedMoveState = 1;
    CPedEntity* other = otherPed;
    if (!other)
        return true;
    const CPedTaskManager* tm = other->mind ? &other->mind->taskManager : nullptr;
    if (tm && tm->FindCurrentTaskOfType(800)) {
        // Remembered so that a later call can tell an entry that ended from one that never began.
        sawEntry = true;
        return other->IsInVehicle();
    }
    // Reached only when the entry task is not running. If it was seen before, the attempt is over,
    // successful or not, and the wait ends. Task 807 or the ped flag also ends it, though the flag
    // does not count for players.
    if (sawEntry || (tm && tm->FindCurrentTaskOfType(807)) ||
        (!other->IsPlayerType() && other->HasPedFlag(kEntryWaitFlag)))
        return true;
    return other->IsInVehicle();
}
