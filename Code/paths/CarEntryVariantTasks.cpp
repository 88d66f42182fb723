/*
 * Puts a ped into a vehicle seat by sequences of smaller steps, with one task class per situation.
 * MakeFirstChild picks the opening step, MakeNextChild chooses the following one from the type id
 * of the step that ended, and SuperviseChild can replace or redirect the step that is running. A
 * null result from MakeNextChild ends the sequence. Vehicles and other peds are held through
 * registered pointers that are tested again at later stages, because they can be gone by then.
 * Save records hold the settings but not the progress, so a loaded task begins again at its first
 * step.
 */
#include "Code/paths/CarEntryVariantTasks.h"

#include "Code/Core/EntityPools.h"
#include "Code/Core/FrameClock.h"
#include "Code/ai/PedEventResponder.h"
#include "Code/ai/PedGeometry.h"
#include "Code/ai/PedMind.h"
#include "Code/ai/PedSquad.h"
#include "Code/paths/BoatSeatTasks.h"
#include "Code/paths/CarAnimSteps.h"
#include "Code/paths/CarDoorAccess.h"
#include "Code/paths/CarEntryTasks.h"
#include "Code/paths/CarPedPlacement.h"
#include "Code/paths/SeatChangeTasks.h"
#include "Code/peds/PedEntity.h"
#include "Code/tasks/FaceTargetTasks.h"
#include "Code/tasks/HoldStillTasks.h"
#include "Code/tasks/ReachPointTasks.h"
#include "Code/tasks/SmallTasks.h"
#include "Code/tasks/TaskLists.h"
#include "Code/tasks/TaskSaveRecord.h"
#include "Code/vehicles/VehicleEntity.h"

namespace {

// Points a slot at another entity, or at none when entity is null. The address of the slot itself
// is registered, so a slot that still holds an entity must be cleared through here before its
// memory is released; the destructors below do that.
template <typename T>
void Track(T** slot, T* entity)
{
    auto** s = reinterpret_cast<CWorldEntity**>(slot);
    // The old registration goes first, while the slot still says which entity holds it.
    if (*slot)
        (*slot)->UntrackPointer(s);
    *slot = entity ? static_cast<T*>(entity->TrackPointer(s)) : nullptr;
}

// Flag number 107, written as bit 43 beyond the first 64 flags.
constexpr int32_t kCarThiefFlag = 64 + 43;

// Consumes one 32-bit value of the record, so its place among the other reads has to match the
// write order.
CVehicleEntity* ReadVehicle() { return CEntityPools::VehicleFromHandle(CTaskSaveRecord::ReadI32()); }

// Shared record of the tasks that save nothing but their vehicle. The type passed in has to be the
// class's own GetTypeId value: on a mismatch the record ends after the type id, without a handle.
// The ReadSave functions begin at the handle, so the type id must already have been read when they
// run.
void WriteVehicleRecord(const CTask& task, int32_t type, const CVehicleEntity* vehicle)
{
    CTaskSaveRecord::WriteTypeId(task);
    if (CTaskSaveRecord::MatchesType(task, type))
        CTaskSaveRecord::WriteVehicleHandle(vehicle);
}

bool IsWrecked(const CVehicleEntity* v) { return v->GetStatus() == VEHICLE_STATUS_WRECKED; }

// Health of exactly 0 already counts as dead.
bool IsDeadPed(const CPedEntity* ped) { return ped->health <= 0.0f || !ped->IsLiving(); }

} // namespace

// ---- the timed entries

CTaskComplexEnterCarTimed::CTaskComplexEnterCarTimed(CVehicleEntity* v, int32_t limit) : timeLimit(limit)
{
    // The slot is null at this point through its member initialiser, so Track has nothing to
    // unregister.
    Track(&vehicle, v);
}

CTaskComplexEnterCarTimed::~CTaskComplexEnterCarTimed() { Track<CVehicleEntity>(&vehicle, nullptr); }

void CTaskComplexEnterCarTimed::SuspendTimer(const CEvent* event)
{
    // A timer that was not started, as with a negative limit, is left alone, and so is one that
    // already has a restart pending.
    if (timer.started && !timer.restartPending)
        timer.SuspendFor(event);
}

bool CTaskComplexEnterCarTimed::RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event)
{
    // The base class answers first. The timer is paused only when it agreed and the request was
    // more than a question, so a refused or merely asked abort does not stretch the time limit.
    const bool yes = CTaskComplex::RequestAbort(ped, urgency, event);
    if (yes && urgency != ABORT_URGENCY_ASK && timer.started && !timer.restartPending)
        timer.SuspendFor(event);
    return yes;
}

CTask* CTaskComplexEnterCarTimed::MakeFirstChild(CPedEntity*)
{
    // A negative limit leaves the timer unstarted, and SuperviseChild then lets the entry run
    // without end. A limit of 0 does start it.
    if (timeLimit >= 0)
        timer.Start(timeLimit);
    return MakeEntry();
}

// Lets the entry run until the time is up, then tries to swap it for the immediate placement.
CTask* CTaskComplexEnterCarTimed::SuperviseChild(CPedEntity* ped)
{
    if (!vehicle)
        return nullptr;
    if (!timer.started || !timer.IsDone() || !child)
        return child;
    // The entry has to agree to stop before the ped is moved, and a ped that is already inside is
    // left to finish. If PlaceAtOnce finds no seat, the same entry is handed back and the swap is
    // tried again on a later call.
    if (child->RequestAbort(ped, ABORT_URGENCY_URGENT, nullptr) && !ped->IsInVehicle())
        if (CTask* place = PlaceAtOnce())
            return place;
    return child;
}

// ---- 712

CTaskComplexEnterCarAsPassengerTimed::CTaskComplexEnterCarAsPassengerTimed(CVehicleEntity* v, int32_t door,
                                                                           int32_t limit, bool restart)
    : CTaskComplexEnterCarTimed(v, limit), doorPreference(door), restartAfterKnockDown(restart ? 1 : 0)
{
}

CTask* CTaskComplexEnterCarAsPassengerTimed::Duplicate() const
{
    // The timer is not carried over: the copy starts its own, with the full limit, when its first
    // step is made.
    auto* copy = new CTaskComplexEnterCarAsPassengerTimed(vehicle, doorPreference, timeLimit, restartAfterKnockDown);
    // The constructor takes no move state, so it has to be copied by hand or the copy would fall
    // back to 6.
    if (copy)
        copy->moveState = moveState;
    return copy;
}

void CTaskComplexEnterCarAsPassengerTimed::WriteSave() const { WriteVehicleRecord(*this, 712, vehicle); }

CTask* CTaskComplexEnterCarAsPassengerTimed::ReadSave()
{
    // Door, limit and restart choice are not in the record. A loaded task takes any door, gets 20
    // seconds and does not restart after a knock-down.
    return new CTaskComplexEnterCarAsPassengerTimed(ReadVehicle(), 0, 20000, false);
}

CTask* CTaskComplexEnterCarAsPassengerTimed::MakeEntry()
{
    auto* entry = new CTaskComplexCarEntry700(vehicle, doorPreference, restartAfterKnockDown != 0);
    if (entry)
        entry->moveState = moveState;
    return entry;
}

CTask* CTaskComplexEnterCarAsPassengerTimed::PlaceAtOnce()
{
    // Door 0 means no particular seat, so a count decides: with 3 passengers of 3 the test 3 < 3
    // fails and no placement is made. With a given door, that very seat must be empty. The vehicle
    // was tested by SuperviseChild before this call.
    const bool seatFree = doorPreference == 0 ? vehicle->passengerCount < vehicle->maxPassengers
                                              : !CCarDoorAccess::IsDoorSeatOccupied(vehicle, doorPreference);
    if (!seatFree)
        return nullptr;
    auto* place = new CTaskSimplePlaceInCarAsPassenger(vehicle, doorPreference, nullptr);
    if (place)
        place->warp = true;
    return place;
}

// ---- 713

CTaskComplexEnterCarAsDriverTimed::CTaskComplexEnterCarAsDriverTimed(CVehicleEntity* v, int32_t limit)
    : CTaskComplexEnterCarTimed(v, limit)
{
}

CTask* CTaskComplexEnterCarAsDriverTimed::Duplicate() const
{
    auto* copy = new CTaskComplexEnterCarAsDriverTimed(vehicle, timeLimit);
    if (copy)
        copy->moveState = moveState;
    return copy;
}

void CTaskComplexEnterCarAsDriverTimed::WriteSave() const { WriteVehicleRecord(*this, 713, vehicle); }

CTask* CTaskComplexEnterCarAsDriverTimed::ReadSave() { return new CTaskComplexEnterCarAsDriverTimed(ReadVehicle(), 20000); }

CTask* CTaskComplexEnterCarAsDriverTimed::MakeEntry()
{
    auto* entry = new CTaskComplexCarEntry701(vehicle);
    if (entry)
        entry->moveState = moveState;
    return entry;
}

CTask* CTaskComplexEnterCarAsDriverTimed::PlaceAtOnce()
{
    // A taken driver seat gives null, so the ped carries on with its ordinary entry even though
    // the time is up.
    if (vehicle->driver)
        return nullptr;
    auto* place = new CTaskSimplePlaceInCar(vehicle, nullptr);
    if (place)
        place->warp = true;
    return place;
}

// ---- 715

CTaskComplexEnterBoatAsDriver::CTaskComplexEnterBoatAsDriver(CVehicleEntity* v) { Track(&vehicle, v); }

CTaskComplexEnterBoatAsDriver::~CTaskComplexEnterBoatAsDriver() { Track<CVehicleEntity>(&vehicle, nullptr); }

void CTaskComplexEnterBoatAsDriver::WriteSave() const { WriteVehicleRecord(*this, 715, vehicle); }

CTask* CTaskComplexEnterBoatAsDriver::ReadSave() { return new CTaskComplexEnterBoatAsDriver(ReadVehicle()); }

CTask* CTaskComplexEnterBoatAsDriver::MakeFirstChild(CPedEntity* ped)
{
    // The ped must stand on this boat or touch it. From anywhere else the task ends at once, as no
    // step here brings a ped aboard.
    if (!vehicle || (ped->groundEntity != vehicle && ped->contactEntity != vehicle))
        return nullptr;
    return new CTaskComplexGoToCarSeatPoint(vehicle);
}

CTask* CTaskComplexEnterBoatAsDriver::MakeNextChild(CPedEntity*)
{
    switch (child ? child->GetTypeId() : -1) {
    case 830:
        // The walk can also end short of the seat point; without its arrived mark there is no
        // sitting down.
        if (vehicle && static_cast<const CTaskComplexGoToCarSeatPoint*>(child)->arrived)
            return new CTaskComplexPlayCarSitAnim(vehicle);
        return nullptr;
    case 831:
        // Tested once more because the boat can disappear while the anim plays.
        return vehicle ? new CTaskSimplePlaceInCar(vehicle, nullptr) : nullptr;
    default:
        return nullptr;
    }
}

// ---- 718

CTaskComplexJoinCarAsPassenger::CTaskComplexJoinCarAsPassenger(CVehicleEntity* v, CPedEntity* leaderPed,
                                                               bool frontSeat, int32_t move)
    : takeFrontSeat(frontSeat ? 1 : 0), moveState(move)
{
    Track(&vehicle, v);
    Track(&leader, leaderPed);
}

CTaskComplexJoinCarAsPassenger::~CTaskComplexJoinCarAsPassenger()
{
    Track<CVehicleEntity>(&vehicle, nullptr);
    Track<CPedEntity>(&leader, nullptr);
}

CTask* CTaskComplexJoinCarAsPassenger::Duplicate() const
{
    // The retry count and the spoken mark are not passed on, so a copy has all of its attempts
    // again.
    return new CTaskComplexJoinCarAsPassenger(vehicle, leader, takeFrontSeat != 0, moveState);
}

void CTaskComplexJoinCarAsPassenger::WriteSave() const
{
    CTaskSaveRecord::WriteTypeId(*this);
    if (!CTaskSaveRecord::MatchesType(*this, 718))
        return;
    // The order here, vehicle, leader, seat byte, move state, is the order in which ReadSave takes
    // them back.
    CTaskSaveRecord::WriteVehicleHandle(vehicle);
    CTaskSaveRecord::WritePedHandle(leader);
    CTaskSaveRecord::WriteU8(takeFrontSeat);
    CTaskSaveRecord::WriteI32(moveState);
}

CTask* CTaskComplexJoinCarAsPassenger::ReadSave()
{
    // Each value is read into a local first. C++ does not fix the order in which constructor
    // arguments are evaluated, so reads placed in the call could swap fields.
    CVehicleEntity* v = ReadVehicle();
    CPedEntity* leaderPed = CEntityPools::PedFromHandle(CTaskSaveRecord::ReadI32());
    const uint8_t front = CTaskSaveRecord::ReadU8();
    const int32_t move = CTaskSaveRecord::ReadI32();
    return new CTaskComplexJoinCarAsPassenger(v, leaderPed, front != 0, move);
}

void CTaskComplexJoinCarAsPassenger::WalkTarget(const CPedEntity* ped, CVec3* point, float* radius) const
{
    // When no box point is found, both outputs are set from the vehicle's centre instead: a
    // bounding radius of 3 gives a radius of 4.5.
    if (CPedGeometry::NearestPointOnEntityBox(ped, vehicle, *point)) {
        *radius = 1.5f;
        return;
    }
    *point = vehicle->GetPosition();
    *radius = vehicle->BoundingRadius() + 1.5f;
}

// Makes a step by its type id; an unknown id gives null. The vehicle must not be null, since the
// walk and the door lookup use it directly. Both callers test it first.
CTask* CTaskComplexJoinCarAsPassenger::BuildChild(int32_t type, CPedEntity* ped) const
{
    switch (type) {
    case 903: {
        CVec3 point;
        float radius = 0.0f;
        WalkTarget(ped, &point, &radius);
        return new CTaskComplexReachPointAndWait(moveState, point, false, false, radius, 2.0f);
    }
    case 833:
        return new CTaskSimpleWaitForPedToEnterCar(leader);
    case 712: {
        // A wish for the front becomes the door of passenger seat 0. Otherwise 0 leaves the choice
        // of seat open.
        const int32_t door = takeFrontSeat ? CCarDoorAccess::DoorOfPassengerSeat(vehicle, 0) : 0;
        // The limit of -1 means that this entry is not cut short by a timer; failures are handled
        // by the retries in MakeNextChild.
        auto* entry = new CTaskComplexEnterCarAsPassengerTimed(vehicle, door, -1, true);
        if (entry)
            entry->moveState = moveState;
        return entry;
    }
    // The pause between two attempts: turn to the vehicle, then stand for a while.
    case 244: {
        auto* list = new CTaskComplexTaskList;
        if (list) {
            list->AddStep(new CTaskComplexFaceTarget(vehicle, 0.5f, 0.2f));
            list->AddStep(new CTaskSimpleHoldStill(1000, 0, 0, 8.0f));
        }
        return list;
    }
    default:
        return nullptr;
    }
}

CTask* CTaskComplexJoinCarAsPassenger::MakeFirstChild(CPedEntity* ped)
{
    // A ped that already rides here as a passenger gets a 719 step. MakeNextChild has no case for
    // it, so the task ends afterwards.
    if (vehicle && ped->IsInVehicle() && ped->vehicle == vehicle && vehicle->CarriesPassenger(ped))
        return new CTaskSimpleCar719(vehicle, 0);
    if (!vehicle)
        return nullptr;
    // Without a leader there is nobody to wait for, and the ped goes straight to the entry.
    return BuildChild(leader ? 903 : 712, ped);
}

// The normal path is 903 walk, 833 wait for the leader, 712 entry. A failed entry goes through the
// 244 pause and back to 712, without a new walk or wait.
CTask* CTaskComplexJoinCarAsPassenger::MakeNextChild(CPedEntity* ped)
{
    if (!vehicle)
        return nullptr;
    switch (child ? child->GetTypeId() : -1) {
    case 244:
    case 833:
        return BuildChild(712, ped);
    case 712:
        if (ped->IsInVehicle())
            return nullptr;
        // The count rises before the test. The 14th failure gives 14 <= 14 and leads to a
        // fifteenth entry; the 15th gives 15 and ends the task.
        return ++attempts <= kMaxRetries ? BuildChild(244, ped) : nullptr;
    case 903:
        // A leader lost during the walk ends the task, unlike one missing from the start.
        return leader ? BuildChild(833, ped) : nullptr;
    default:
        return nullptr;
    }
}

CTask* CTaskComplexJoinCarAsPassenger::SuperviseChild(CPedEntity* ped)
{
    // At most one line is spoken per task. Until the mark is set, the conditions are tested on
    // each call.
    if (!spoken && ped->mind && ped->mind->taskManager.FindCurrentTaskOfType(807)) {
        // A given leader decides alone, and the squad is consulted only without one. In both cases
        // the leader has to be a player.
        if (leader) {
            if (leader->IsPlayerType()) {
                ped->Speak(35);
                spoken = 1;
            }
        } else if (const CPedSquad* squad = FindSquadOfPed(ped);
                   squad && squad->InUse() && squad->LeaderPed() && squad->LeaderPed()->IsPlayerType()) {
            ped->Speak(40);
            spoken = 1;
        }
    }
    if (vehicle && child && child->GetTypeId() == 903) {
        auto* walk = static_cast<CTaskComplexReachPointAndWait*>(child);
        CVec3 point;
        float radius = 0.0f;
        WalkTarget(ped, &point, &radius);
        const CVec3 d = point - walk->target;
        // The limit applies to the squared distance, so it is about 0.16 units. A shift of 0.1
        // gives 0.01 and keeps the walk as it is; a shift of 0.2 gives 0.04 and moves the target.
        if (d.LengthSquared() > 0.025f)
            walk->SetTarget(point, radius, 2.0f);
    }
    return child;
}

// ---- 702

CTaskComplexCar702::CTaskComplexCar702(CVehicleEntity* v) { Track(&vehicle, v); }

CTaskComplexCar702::~CTaskComplexCar702()
{
    Track<CVehicleEntity>(&vehicle, nullptr);
    Track<CPedEntity>(&previousDriver, nullptr);
}

void CTaskComplexCar702::WriteSave() const { WriteVehicleRecord(*this, 702, vehicle); }

CTask* CTaskComplexCar702::ReadSave() { return new CTaskComplexCar702(ReadVehicle()); }

CTask* CTaskComplexCar702::MakeFirstChild(CPedEntity*)
{
    // With no vehicle, a wait of zero length stands in as the step, and MakeNextChild then ends
    // the task.
    if (!vehicle)
        return new CTaskSimpleTimedWait(0);
    stealTimer.Start(kStealLimitMs);
    // Remembered before the entry starts, because the vehicle's driver can be somebody else once
    // it is over.
    Track(&previousDriver, vehicle->driver);
    return new CTaskComplexCarEntry701(vehicle);
}

CTask* CTaskComplexCar702::SuperviseChild(CPedEntity* ped)
{
    // After ten seconds the entry is replaced by an empty wait, provided it agrees to stop. That
    // wait matches no case in MakeNextChild, which ends the theft.
    if (child && child->GetTypeId() == 701 && stealTimer.started && stealTimer.IsDone() &&
        child->RequestAbort(ped, ABORT_URGENCY_URGENT, nullptr))
        return new CTaskSimpleTimedWait(0);
    return child;
}

CTask* CTaskComplexCar702::MakeNextChild(CPedEntity* ped)
{
    if (!vehicle)
        return nullptr;
    switch (child ? child->GetTypeId() : -1) {
    case 701:
        // The entry can end with the ped still outside or in another vehicle. Neither counts as a
        // successful theft.
        if (!ped->IsInVehicle() || ped->vehicle != vehicle)
            return nullptr;
        if (ped->pedType == 20)
            ped->Speak(146);
        if (previousDriver && !previousDriver->IsPlayerType())
            previousDriver->Speak(145);
        return new CTaskSimpleCarSetUpAsTraffic(vehicle);
    case 827:
        if (ped->pedType == 20) {
            vehicle->SetVehicleFlag(VehicleFlag::recklessDriver, true);
            ped->SetPedFlag(kCarThiefFlag, true);
        }
        return new CTaskComplexCar726(vehicle);
    case 726:
        if (ped->IsInVehicle() && ped->vehicle) {
            // The drive settings go to the vehicle the ped sits in now, which is not compared with
            // the one it set out to take.
            ped->vehicle->driveState.driveMission = 1;
            ped->vehicle->driveState.cruiseSpeed = 10;
        }
        return nullptr;
    default:
        return nullptr;
    }
}

// ---- 720

CTaskComplexShuffleSeats::CTaskComplexShuffleSeats(CVehicleEntity* v) { Track(&vehicle, v); }

CTaskComplexShuffleSeats::~CTaskComplexShuffleSeats()
{
    Track<CVehicleEntity>(&vehicle, nullptr);
    // The steps receive this object as a plain pointer, while ownership stays here.
    delete placement;
}

void CTaskComplexShuffleSeats::WriteSave() const { WriteVehicleRecord(*this, 720, vehicle); }

CTask* CTaskComplexShuffleSeats::ReadSave() { return new CTaskComplexShuffleSeats(ReadVehicle()); }

// Refuses everything short of an immediate abort, so a ped is not stopped halfway between two
// seats by an ordinary event.
bool CTaskComplexShuffleSeats::RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event)
{
    return urgency == ABORT_URGENCY_IMMEDIATE && CTaskComplex::RequestAbort(ped, urgency, event);
}

// Finds the door that belongs to the ped's present seat. Door 9 is the fallback: a ped that is
// neither driver nor in the first two passenger seats is taken to sit behind it.
CTask* CTaskComplexShuffleSeats::MakeFirstChild(CPedEntity* ped)
{
    if (!vehicle || IsWrecked(vehicle) || IsDeadPed(ped))
        return nullptr;
    if (vehicle->driver == ped)
        sourceDoor = 10;
    else if (vehicle->passengers[0] == ped)
        sourceDoor = 8;
    else if (vehicle->passengers[1] == ped)
        sourceDoor = 11;
    else
        sourceDoor = 9;
    delete placement;
    placement = new CCarPedPlacement(CCarDoorAccess::DoorPosition(vehicle, sourceDoor) - ped->GetPosition(), 600, 0,
                                     sourceDoor);
    return new CTaskSimpleCarShuffle(vehicle, sourceDoor, placement);
}

CTask* CTaskComplexShuffleSeats::SuperviseChild(CPedEntity* ped)
{
    if ((!vehicle || IsWrecked(vehicle) || IsDeadPed(ped)) && child) {
        // The mark stays set, so that MakeNextChild takes the ped out or ends instead of seating
        // it. The step itself is only asked and keeps running until it finishes.
        abortRequested = 1;
        child->RequestAbort(ped, ABORT_URGENCY_ASK, nullptr);
    }
    return child;
}

// Common way out of the sequence. A ped that ended up outside gets its collision back, and the
// null result ends the task.
CTask* CTaskComplexShuffleSeats::End(CPedEntity* ped)
{
    if (!ped->IsInVehicle())
        ped->m_flags |= ENTITY_FLAG_USES_COLLISION;
    return nullptr;
}

CTask* CTaskComplexShuffleSeats::MakeNextChild(CPedEntity* ped)
{
    const int32_t finished = child ? child->GetTypeId() : -1;
    if (abortRequested || !vehicle) {
        // After an abort, a ped that one of these three steps left in the vehicle is removed by
        // the door of the seat it holds.
        if ((finished == 808 || finished == 811 || finished == 812) && vehicle && ped->IsInVehicle())
            return new CTaskSimpleRemoveFromCar(vehicle, CCarDoorAccess::DoorOfOccupant(vehicle, ped), 1);
        return End(ped);
    }
    // Only the end of step 808 leads on to a new seat; after a placement or a removal the work is
    // done.
    if (finished != 808)
        return End(ped);
    // Doors are paired 8 with 10 and 9 with 11. A driver, door 10, aims for door 8, the seat of
    // passengers[0].
    switch (sourceDoor) {
    case 8: targetDoor = 10; break;
    case 9: targetDoor = 11; break;
    case 10: targetDoor = 8; break;
    case 11: targetDoor = 9; break;
    default: break;
    }
    if (targetDoor == 10) {
        // The target is tested before the old seat is given up, so a refusal leaves the ped where
        // it sits.
        if (vehicle->driver)
            return End(ped);
        vehicle->DropPassenger(ped);
        return new CTaskSimplePlaceInCar(vehicle, placement);
    }
    if (CCarDoorAccess::IsDoorSeatOccupied(vehicle, targetDoor))
        return End(ped);
    // The ped has to leave its old seat before the placement, or the vehicle would list it twice.
    if (vehicle->driver == ped)
        vehicle->DropDriver(true);
    else
        vehicle->DropPassenger(ped);
    return new CTaskSimplePlaceInCarAsPassenger(vehicle, targetDoor, placement);
}
