/*
 * Takes peds out of vehicles and decides what they do next. CTaskComplexGetOutOfCar does the main
 * work: it waits, slows the vehicle, chooses a door, plays the exit and removes the ped, while a
 * door reservation on the vehicle tells others that the door is in use. A derived task ends the
 * same sequence with the ped's death, and the remaining ones mostly run it as a step and add
 * fleeing, roaming or a short walk. Steps are recognised by type id, so the numbers in the
 * switches must match the tasks that are created. The reservation must be given back before the
 * vehicle pointer is released.
 */
#include "Code/paths/CarExitTasks.h"

#include <climits>

#include "Code/Core/EntityPools.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/GameRandom.h"
#include "Code/Core/PlacementMatrix.h"
#include "Code/Core/WorldGrid.h"
#include "Code/ai/EventTypes.h"
#include "Code/ai/NoOpTask.h"
#include "Code/ai/PedMind.h"
#include "Code/ai/PedSquad.h"
#include "Code/paths/CarAnimSteps.h"
#include "Code/paths/CarDoorAccess.h"
#include "Code/paths/CarPedPlacement.h"
#include "Code/paths/CarStepTasks.h"
#include "Code/paths/DriveTasks.h"
#include "Code/paths/JackingTasks.h"
#include "Code/paths/SeatChangeTasks.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/ClumpAnimOps.h"
#include "Code/script/ScriptEngine.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/tasks/FleeTasks.h"
#include "Code/tasks/GetUpTasks.h"
#include "Code/tasks/HitReactionTasks.h"
#include "Code/tasks/PedTaskManager.h"
#include "Code/tasks/ReachPointTasks.h"
#include "Code/tasks/RoamTasks.h"
#include "Code/tasks/SmallTasks.h"
#include "Code/tasks/TaskSaveRecord.h"
#include "Code/vehicles/CarEntity.h"
#include "Code/vehicles/HandlingData.h"
#include "Code/vehicles/VehicleEntity.h"

namespace {

constexpr int32_t kNoExitFlag = 64 + 6;       // second ped flag word: a player may not leave the vehicle
constexpr int32_t kJumpedOutFlag = 51;        // main ped flag word: read after a jump out of a moving vehicle
constexpr uint32_t kDoorPartsFlag = 0x8000u;  // handling model flag: doors only where the model has their parts
constexpr int32_t kParachute = 46;
constexpr int32_t kFreeFallAnim = 125;
constexpr int32_t kRoamTaskType = 912;

// Swaps the entity behind a registered slot. A null entity just lets go of the old one, which is
// how the destructors use it.
template <typename T>
void CarExitTrack(T** slot, T* entity)
{
    auto** s = reinterpret_cast<CWorldEntity**>(slot);
    if (*slot)
        (*slot)->UntrackPointer(s);
    *slot = entity ? static_cast<T*>(entity->TrackPointer(s)) : nullptr;
}

// A missing step gives -1, which matches no case, so the switches below fall to their defaults
// without a separate null test.
int32_t TypeOf(const CTask* task) { return task ? task->GetTypeId() : -1; }

// A hurt event that carries both of its flags (the same test the slow-down step makes).
bool HurtWithBothFlags(const CEvent* event)
{
    if (!event || event->TypeId() != 9)
        return false;
    // The cast relies on the type id test above it.
    const auto* hurt = static_cast<const CEventHurt*>(event);
    return (hurt->hurtFlags & CEventHurt::HURT_FLAG_CONSTRUCTOR) && hurt->result.killed;
}

// A ped without a mind is skipped. The roam task goes into the default slot, not into the place of
// the task that is running.
void GiveDefaultRoam(CPedEntity* ped)
{
    if (ped->mind)
        ped->mind->taskManager.AssignPrimary(CTaskComplexRoam::CreateForPed(ped), CPedTaskManager::kSlotDefault);
}

bool EnteringThrough(const CVehicleEntity* v, int32_t door)
{
    uint8_t entering = 0;
    CCarDoorAccess::CheckExitDoor(v, door, &entering, nullptr);
    return entering != 0;
}

} // namespace

// ---- 704

CTaskComplexGetOutOfCar::CTaskComplexGetOutOfCar(CVehicleEntity* v, int32_t d, int32_t ms, bool stop, bool quick)
    : door(d), delay(ms), stopVehicleFirst(stop), hurry(quick)
{
    CarExitTrack(&vehicle, v);
}

CTaskComplexGetOutOfCar::~CTaskComplexGetOutOfCar()
{
    // Must come before the pointer is cleared, since the release reaches the door marks through
    // the vehicle.
    ReleaseExitDoor();
    CarExitTrack<CVehicleEntity>(&vehicle, nullptr);
    delete placement;
    placement = nullptr;
}

CTask* CTaskComplexGetOutOfCar::Duplicate() const
{
    return new CTaskComplexGetOutOfCar(vehicle, door, delay, stopVehicleFirst, hurry);
}

void CTaskComplexGetOutOfCar::WriteSave() const
{
    // Settings are stored, progress is not: a loaded task has no reservation and no placement and
    // begins with its first step.
    CTaskSaveRecord::WriteTypeId(*this);
    if (!CTaskSaveRecord::MatchesType(*this, 704))
        return;
    CTaskSaveRecord::WriteVehicleHandle(vehicle);
    CTaskSaveRecord::WriteI32(door);
    CTaskSaveRecord::WriteI32(delay);
    CTaskSaveRecord::WriteU8(stopVehicleFirst);
    CTaskSaveRecord::WriteU8(hurry);
}

CTask* CTaskComplexGetOutOfCar::ReadSave()
{
    // The reads follow the order of WriteSave and go through locals, because the evaluation order
    // of call arguments is not fixed.
    CVehicleEntity* v = CEntityPools::VehicleFromHandle(CTaskSaveRecord::ReadI32());
    const int32_t d = CTaskSaveRecord::ReadI32();
    const int32_t ms = CTaskSaveRecord::ReadI32();
    const bool stop = CTaskSaveRecord::ReadU8() != 0;
    const bool quick = CTaskSaveRecord::ReadU8() != 0;
    return new CTaskComplexGetOutOfCar(v, d, ms, stop, quick);
}

// Marks the chosen door as being left through and counts the ped at the vehicle's doors. The door
// must be settled before this call, and the vehicle must exist.
void CTaskComplexGetOutOfCar::ReserveExitDoor(CPedEntity* ped)
{
    const uint8_t bit = static_cast<uint8_t>(CCarDoorAccess::DoorInUseBit(vehicle, door, true));
    // Bits are added, not replaced, so the release clears the marks of all doors this task has
    // reserved.
    reservedDoorBits |= bit;
    vehicle->MarkDoorLeaving(bit);
    // Counted once, however often the door is reserved.
    if (!inTransit) {
        inTransit = 1;
        ++vehicle->pedsAtDoors;
    }
    if (vehicle->driver == ped) {
        // A driver that is not a player and wants the vehicle stopped clears its speed and
        // mission, so that the vehicle does not drive on by itself.
        if (!ped->IsPlayerType() && stopVehicleFirst) {
            vehicle->driveState.cruiseSpeed = 0;
            vehicle->driveState.driveMission = 0;
        }
        if (ped->IsPlayerType())
            vehicle->SetStatus(VEHICLE_STATUS_PLAYER_REMOTE_HOME);
    }
}

// Can be called repeatedly. With a count of 2 at the doors and inTransit at 1, the first call
// leaves 1; a second one subtracts 0 and clears no bits. If the vehicle is gone, only the task's
// own marks are reset.
void CTaskComplexGetOutOfCar::ReleaseExitDoor()
{
    if (vehicle) {
        vehicle->ClearDoorLeaving(reservedDoorBits);
        vehicle->pedsAtDoors = static_cast<uint8_t>(vehicle->pedsAtDoors - inTransit);
    }
    reservedDoorBits = 0;
    inTransit = 0;
}

// Creates the step for a type id from the task's present fields, so door, placement and the die
// values have to be set before the call.
CTask* CTaskComplexGetOutOfCar::BuildChild(int32_t type, CPedEntity* ped)
{
    switch (type) {
    // The longest wait an int can hold, for a ped that is not to start getting out.
    case 202: return new CTaskSimpleTimedWait(INT_MAX);
    case 206: return new CTaskComplexStandUp;
    case 212: return new CTaskSimpleDie(0, dieAnim, dieBlend, dieSpeed);
    case 716: return new CTaskComplexLeaveBoat(vehicle, 0);
    case 719: return new CTaskSimpleCar719(vehicle, delay);
    case 806: return new CTaskSimpleCarCloseDoorFromOutside(vehicle, door, placement);
    case 809: {
        // Mode 2 applies when the ped is to die or the vehicle need not stop. Otherwise a player
        // gets 0 and other peds 1.
        int32_t mode = 2;
        if (!dieAfterLeaving && stopVehicleFirst)
            mode = ped->IsPlayerType() ? 0 : 1;
        return new CTaskSimpleCarWaitToSlowDown(vehicle, mode);
    }
    case 810: return new CTaskSimpleCarWaitForDoorFree(vehicle, door, 0);
    case 813: return new CTaskSimpleCarGetOut(vehicle, door, placement);
    case 814: return new CTaskSimpleCarJumpOut(vehicle, door, placement);
    case 815: return new CTaskSimpleCarSetPedOut(vehicle, door);
    case 816: return new CTaskSimpleRemoveFromCar(vehicle, door, stopVehicleFirst);
    case 823: return new CTaskComplexCarDraggedOut(vehicle, door, true);
    default: return nullptr;
    }
}

// Chooses between waiting, leaving a boat and the normal exit, and does what has to happen once
// when a driver gives up the wheel.
CTask* CTaskComplexGetOutOfCar::MakeFirstChild(CPedEntity* ped)
{
    if (!vehicle)
        return nullptr;
    // The limits apply to players alone: an arrested player or one with the no-exit flag has to
    // stay.
    const bool mayLeave = !ped->IsPlayerType() || (ped->pedState != PED_ARRESTED && !ped->HasPedFlag(kNoExitFlag));
    if (!ped->IsInVehicle() || !mayLeave)
        return BuildChild(202, ped);
    if (vehicle->driver == ped) {
        CPedSquad* squad = FindSquadOfPed(ped);
        // A driver who leads an active squad tells it about the exit first, through a group event
        // wrapped around the actual one.
        if (squad && squad->InUse() && squad->LeaderPed() == ped)
            if (CEvent* event = new CEventKind55()) {
                CEventForGroup wrapper(ped, event);
                squad->TakeEvent(&wrapper);
            }
        if (ped->IsPlayerType())
            vehicle->soundEmitter.OnPlayerExiting();
        else
            ped->PickVehiclePreference();
    }
    // Boats, physics class 5, skip the door logic altogether. Other vehicles begin with the delay
    // step.
    return BuildChild(vehicle->physicsClass == 5 ? 716 : 719, ped);
}

// Gives the door on the other side of the same row, or 0 if its seat is taken or somebody is
// getting in there. For example, a driver at door 10 of a car with passengers[0] seated gets 0.
int32_t CTaskComplexGetOutOfCar::NeighbourDoor() const
{
    const CVehicleEntity* v = vehicle;
    switch (door) {
    case 8: return !v->driver && !EnteringThrough(v, 10) ? 10 : 0;
    case 9: return !v->passengers[1] && !EnteringThrough(v, 11) ? 11 : 0;
    case 10:
        // The conditional applies to the whole "or" expression: two-wheeler seating yields 8 even
        // when the seat is taken, other vehicles only when the seat and door are free.
        return CCarDoorAccess::HasTwoWheelerSeating(v) || (!v->passengers[0] && !EnteringThrough(v, 8)) ? 8 : 0;
    case 11: return !v->passengers[2] && !EnteringThrough(v, 9) ? 9 : 0;
    default: return 0;
    }
}

// Starts the exit through the current door, which the caller has already found clear.
CTask* CTaskComplexGetOutOfCar::GetOutThrough(CPedEntity* ped)
{
    ReserveExitDoor(ped);
    ped->ChangeState(PED_NONE);
    // A dying ped is dragged out and needs no placement.
    if (dieAfterLeaving)
        return BuildChild(823, ped);
    // A placement from an earlier step is freed first, since this task owns it.
    delete placement;
    placement = new CCarPedPlacement(CVec3(0.0f, 0.0f, 0.0f), 0, 0, door);
    return BuildChild(813, ped);
}

// Decides how the ped leaves once the waiting is over: a jump if the vehicle still moves, the own
// door if there is room, the neighbouring door next, and finally being set outside.
CTask* CTaskComplexGetOutOfCar::AfterSlowDown(CPedEntity* ped)
{
    if (!vehicle->IsAtRest(false)) {
        ReserveExitDoor(ped);
        ped->ChangeState(PED_NONE);
        return BuildChild(814, ped);
    }
    if (CCarDoorAccess::IsDoorClear(vehicle, door, nullptr))
        return GetOutThrough(ped);
    // A result of 0 means that there is no usable neighbour, and its space is then not tested.
    if (const int32_t next = NeighbourDoor(); next && CCarDoorAccess::IsDoorClear(vehicle, next, nullptr)) {
        // Some models have a door only where the part exists. For these a missing part rules the
        // neighbour out; without handling data the door is accepted.
        const bool partless = vehicle->physicsClass == 0 && vehicle->handling &&
                              (vehicle->handling->modelFlags & kDoorPartsFlag) && !vehicle->HasPart(next);
        if (!partless) {
            // Changed before GetOutThrough, so that reservation, placement and step all use the
            // new door. If the neighbour was refused, the old door is still the one reserved
            // below.
            door = next;
            return GetOutThrough(ped);
        }
    }
    // No door has room: the ped is put outside without an anim.
    ReserveExitDoor(ped);
    ped->ChangeState(PED_NONE);
    delete placement;
    placement = new CCarPedPlacement(CVec3(0.0f, 0.0f, 0.0f), 0, 0, door);
    return BuildChild(815, ped);
}

// The usual path is 719 delay, 809 slow down, 813 get out, 806 close the door, 816 removal. A jump
// goes through 814 and 206, and a dying ped ends at 212.
CTask* CTaskComplexGetOutOfCar::MakeNextChild(CPedEntity* ped)
{
    const int32_t finished = TypeOf(child);
    if (!vehicle)
        return nullptr;
    switch (finished) {
    // A ped that has stood up after a jump is removed only if it still counts as being in a
    // vehicle.
    case 206: return ped->IsInVehicle() ? BuildChild(816, ped) : nullptr;
    case 716: return dieAfterLeaving ? BuildChild(212, ped) : nullptr;
    case 719: {
        // During the delay the ped can have lost its seat. Its flag is then put right and nothing
        // more is done.
        if (!vehicle->IsDrivenBy(ped) && !vehicle->CarriesPassenger(ped)) {
            ped->SetPedFlag(PED_FLAG_IN_VEHICLE, false);
            return nullptr;
        }
        // Door 0 means that none was chosen. It is looked up after the delay, so the seat held at
        // this moment counts.
        if (!door)
            door = CCarDoorAccess::DoorOfOccupant(vehicle, ped);
        uint8_t entering = 0, leaving = 0;
        CCarDoorAccess::CheckExitDoor(vehicle, door, &entering, &leaving);
        // Another ped is using the door to get out, so this one waits for it to become free. A ped
        // in a hurry does not wait.
        if (leaving && !hurry)
            return BuildChild(810, ped);
        if (hurry || !entering)
            return BuildChild(809, ped);
        return nullptr;   // another ped is getting in there: this one stays
    }
    case 806:
        dieAnim = 15;
        return BuildChild(816, ped);
    case 809: return AfterSlowDown(ped);
    case 810: return BuildChild(809, ped);
    case 813: {
        if (placement)
            placement->mode = 2;
        const bool closable = CCarDoorAccess::DoorNeedsClosing(vehicle, door);
        // The door is left open only by a ped in a hurry and only if the vehicle is unlocked. With
        // any other lock state even a hurried ped closes it.
        if (!(hurry && vehicle->doorLock == DOOR_LOCK_UNLOCKED) && closable)
            return BuildChild(806, ped);
        CCarEntity* car = vehicle->physicsClass == 0 ? dynamic_cast<CCarEntity*>(vehicle) : nullptr;
        if (car && closable) {
            // A door left open is recorded as such: state 0 becomes 1 and 2 becomes 3, other
            // states stay as they are.
            const uint8_t state = car->damageState.DoorStateById(door);
            if (state == 0 || state == 2)
                car->damageState.SetDoorStateById(door, static_cast<uint8_t>(state + 1));
        }
        return BuildChild(816, ped);
    }
    case 814:
        // The die values are set before BuildChild, which copies them into the step.
        if (dieAfterLeaving) {
            dieAnim = 15;
            dieBlend = 1000.0f;
            dieSpeed = 0.5f;
            return BuildChild(212, ped);
        }
        if (vehicle->physicsClass == 9 || vehicle->vehicleKind == 2)
            return nullptr;
        // An interrupted jump skips the standing up and goes straight to the removal.
        if (jumpInterrupted || ped->HasPedFlag(kJumpedOutFlag))
            return BuildChild(816, ped);
        // The door is given back now, because standing up can take a while and no longer needs it.
        // The release in the destructor then changes nothing.
        ReleaseExitDoor();
        return BuildChild(206, ped);
    case 815: return BuildChild(816, ped);
    case 816: return dieAfterLeaving ? BuildChild(212, ped) : nullptr;
    case 823:
        dieAnim = 36;
        dieBlend = 1000.0f;
        dieSpeed = 0.5f;
        // A police lock is lifted once the ped has been dragged out.
        if (vehicle->doorLock == DOOR_LOCK_POLICE)
            vehicle->doorLock = DOOR_LOCK_UNLOCKED;
        return BuildChild(212, ped);
    default: return nullptr;
    }
}

// Watches for a ped that got out by other means and for a slow-down that is not wanted.
CTask* CTaskComplexGetOutOfCar::SuperviseChild(CPedEntity* ped)
{
    if (!vehicle)
        return nullptr;
    const int32_t type = TypeOf(child);
    // The four types excepted here can run with the ped already outside. During any other step, a
    // ped that is no longer inside is sent to the removal.
    if (!ped->IsInVehicle() && type != 816 && type != 814 && type != 206 && type != 212)
        return BuildChild(816, ped);
    // Without stopVehicleFirst the ped does not wait for the vehicle to stop.
    if (!stopVehicleFirst && type == 809)
        child->RequestAbort(ped, ABORT_URGENCY_ASK, nullptr);
    return child;
}

// An immediate abort has to succeed and leave the ped outside. An urgent one depends on the step
// and the event, and a mere question is refused while the vehicle exists.
bool CTaskComplexGetOutOfCar::RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event)
{
    if (!vehicle)
        return true;
    const int32_t type = TypeOf(child);
    if (urgency == ABORT_URGENCY_IMMEDIATE) {
        if (child)
            child->RequestAbort(ped, ABORT_URGENCY_IMMEDIATE, event);
        if (ped->IsInVehicle()) {
            // The abort can arrive before the delay step is over, when no door has been looked up
            // yet.
            if (!door)
                door = CCarDoorAccess::DoorOfOccupant(vehicle, ped);
            // Both steps live on the stack and are carried out on the spot, because after an
            // immediate abort there may be no later update to run them in.
            CTaskSimpleCarCloseDoorFromOutside close(vehicle, door, nullptr);
            close.RequestAbort(ped, ABORT_URGENCY_IMMEDIATE, event);
            CTaskSimpleRemoveFromCar remove(vehicle, door, stopVehicleFirst);
            remove.Perform(ped);
        }
        ReleaseExitDoor();
        return true;
    }
    if (urgency != ABORT_URGENCY_URGENT || !child)
        return false;
    bool answer = false;
    const int32_t eventType = event ? event->TypeId() : -1;
    // The die step answers for itself. Slowing down and standing up yield only to a hurt event
    // that carries both flags.
    if (type == 212 || (HurtWithBothFlags(event) && (type == 809 || type == 206))) {
        answer = child->RequestAbort(ped, urgency, event);
    } else if (type == 814 && (eventType == 33 || eventType == 66)) {
        // Set before the step is asked and whatever it answers. MakeNextChild reads it when the
        // jump ends and then removes the ped instead of letting it stand up.
        if (eventType == 33)
            jumpInterrupted = 1;
        if (child->RequestAbort(ped, urgency, event) && ped->GetClump()) {
            // With a parachute in hand and no wheel on the ground, the jump may turn into free
            // fall.
            if (eventType == 33 && ped->CurrentWeaponType() == kParachute && vehicle->WheelsOnGround() == 0) {
                bool freeFall = false;
                if (vehicle->vehicleKind == 4) {
                    // For vehicle kind 4 the speed decides, whatever the height.
                    freeFall = vehicle->moveSpeed.Length() > 0.2f;
                } else if (ped->IsPlayerType()) {
                    const CVec3 p = ped->GetPosition();
                    CCollisionContact contact;
                    CWorldEntity* hit = nullptr;
                    // A player in another kind of vehicle is in free fall only if nothing lies
                    // within 10 units below: ground 8 units down prevents it, ground 12 units down
                    // does not. Other peds do not get the anim here.
                    freeFall = !CWorldGrid::TraceVertical(p, contact, hit, true, true, false, true, false, p.z - 10.0f);
                }
                if (freeFall)
                    AnimClumpBlendAnimation(ped->GetClump(), 0, kFreeFallAnim, 8.0f);
            } else if (eventType == 66 && ped->moveSpeed.z < -0.3f) {
                // Event 66 starts the fall anim only when the ped sinks faster than 0.3.
                AnimClumpBlendAnimation(ped->GetClump(), 0, kFreeFallAnim, 16.0f);
            }
        }
        // Even if the jump step gave in, this task stays active and keeps the door reserved, so
        // that MakeNextChild can finish the exit.
        return false;
    } else if (event && type == 719) {
        answer = child->RequestAbort(ped, urgency, event);
    }
    if (answer)
        ReleaseExitDoor();
    return answer;
}

// ---- 705

CTaskComplexLeaveCarAndDie::CTaskComplexLeaveCarAndDie(CVehicleEntity* v, int32_t d, int32_t ms, bool stop, bool)
    : CTaskComplexGetOutOfCar(v, d, ms, stop, true)
{
    // Steers the inherited sequence: slow-down mode 2, being dragged out at the door, and the die
    // step at the end. The base constructor is given hurry as true, whatever the last argument
    // says.
    dieAfterLeaving = 1;
}

CTask* CTaskComplexLeaveCarAndDie::Duplicate() const
{
    return new CTaskComplexLeaveCarAndDie(vehicle, door, delay, stopVehicleFirst, hurry);
}

void CTaskComplexLeaveCarAndDie::WriteSave() const
{
    CTaskSaveRecord::WriteTypeId(*this);
    if (!CTaskSaveRecord::MatchesType(*this, 705))
        return;
    // Shorter than the record of the base class, without its two option bytes, and therefore read
    // by a ReadSave of its own.
    CTaskSaveRecord::WriteVehicleHandle(vehicle);
    CTaskSaveRecord::WriteI32(door);
    CTaskSaveRecord::WriteI32(delay);
}

CTask* CTaskComplexLeaveCarAndDie::ReadSave()
{
    CVehicleEntity* v = CEntityPools::VehicleFromHandle(CTaskSaveRecord::ReadI32());
    const int32_t d = CTaskSaveRecord::ReadI32();
    // One read inside the call is harmless, as the other values have already been taken into
    // locals.
    return new CTaskComplexLeaveCarAndDie(v, d, CTaskSaveRecord::ReadI32());
}

CTask* CTaskComplexLeaveCarAndDie::MakeFirstChild(CPedEntity* ped)
{
    // Comes before the base class call, so the base tests for a player's arrest see the state
    // after this change.
    ped->ChangeState(PED_DIE);
    return CTaskComplexGetOutOfCar::MakeFirstChild(ped);
}

// ---- 706

CTaskComplexCar706::CTaskComplexCar706(CVehicleEntity* v, int32_t d, const CVec3& p, int32_t ms, uint8_t flag)
    : door(d), point(p), delay(ms), fleeFromVehicle(flag)
{
    CarExitTrack(&vehicle, v);
}

CTaskComplexCar706::~CTaskComplexCar706() { CarExitTrack<CVehicleEntity>(&vehicle, nullptr); }

CTask* CTaskComplexCar706::Duplicate() const
{
    return new CTaskComplexCar706(vehicle, door, point, delay, fleeFromVehicle);
}

void CTaskComplexCar706::WriteSave() const
{
    CTaskSaveRecord::WriteTypeId(*this);
    if (!CTaskSaveRecord::MatchesType(*this, 706))
        return;
    // Five values follow the type id, and ReadSave takes them in this order.
    CTaskSaveRecord::WriteVehicleHandle(vehicle);
    CTaskSaveRecord::WriteI32(door);
    CTaskSaveRecord::WriteVec3(point);
    CTaskSaveRecord::WriteI32(delay);
    CTaskSaveRecord::WriteU8(fleeFromVehicle);
}

CTask* CTaskComplexCar706::ReadSave()
{
    CVehicleEntity* v = CEntityPools::VehicleFromHandle(CTaskSaveRecord::ReadI32());
    const int32_t d = CTaskSaveRecord::ReadI32();
    const CVec3 p = CTaskSaveRecord::ReadVec3();
    const int32_t ms = CTaskSaveRecord::ReadI32();
    return new CTaskComplexCar706(v, d, p, ms, CTaskSaveRecord::ReadU8());
}

CTask* CTaskComplexCar706::Flee() const
{
    // The vehicle's position is taken at the moment of fleeing, so it may have moved since the
    // task was made. If the vehicle is gone, the stored point is used even with the flag set.
    const CVec3 from = fleeFromVehicle && vehicle ? vehicle->GetPosition() : point;
    return new CTaskComplexSmartFleePoint(from, 0, 1000000, 60.0f);
}

CTask* CTaskComplexCar706::MakeFirstChild(CPedEntity* ped)
{
    // The flee flag also serves as the wish to stop the vehicle first. The exit itself is hurried.
    if (ped->IsInVehicle())
        return new CTaskComplexGetOutOfCar(vehicle, door, delay, fleeFromVehicle != 0, true);
    return Flee();
}

CTask* CTaskComplexCar706::MakeNextChild(CPedEntity* ped)
{
    switch (TypeOf(child)) {
    case 704: {
        // The vehicle the ped itself points at takes precedence over the one this task was given.
        CVehicleEntity* v = ped->vehicle ? ped->vehicle : vehicle;
        if (v && v->physicsClass == 5) {
            const CCollisionShape* shape = v->GetCollisionShape();
            const float radius = shape ? shape->sphere.radius : 0.0f;
            const CPlacementMatrix& m = v->GetFullMatrix();
            // From a boat the ped first makes for a point two sphere radii behind it: a radius of
            // 6 puts it 12 units astern. Without a collision shape the radius is 0 and the point
            // is the boat's position.
            return new CTaskSimpleReachPoint(6, m.position - m.forward * (2.0f * radius), 0.5f);
        }
        return Flee();
    }
    // The stretch behind the boat is done, and the actual flight begins.
    case 900: return Flee();
    // When the flight is over, roaming becomes the default and the task ends.
    case 910:
        GiveDefaultRoam(ped);
        return nullptr;
    default: return nullptr;
    }
}

// ---- 707

CTaskComplexCar707::CTaskComplexCar707(CVehicleEntity* v, int32_t d, int32_t ms, uint8_t stop)
    : door(d), delay(ms), stopVehicleFirst(stop)
{
    CarExitTrack(&vehicle, v);
}

CTaskComplexCar707::~CTaskComplexCar707() { CarExitTrack<CVehicleEntity>(&vehicle, nullptr); }

CTask* CTaskComplexCar707::Duplicate() const { return new CTaskComplexCar707(vehicle, door, delay, stopVehicleFirst); }

void CTaskComplexCar707::WriteSave() const
{
    CTaskSaveRecord::WriteTypeId(*this);
    if (!CTaskSaveRecord::MatchesType(*this, 707))
        return;
    // Vehicle, door, delay and the stop byte, in the order in which ReadSave expects them.
    CTaskSaveRecord::WriteVehicleHandle(vehicle);
    CTaskSaveRecord::WriteI32(door);
    CTaskSaveRecord::WriteI32(delay);
    CTaskSaveRecord::WriteU8(stopVehicleFirst);
}

CTask* CTaskComplexCar707::ReadSave()
{
    CVehicleEntity* v = CEntityPools::VehicleFromHandle(CTaskSaveRecord::ReadI32());
    const int32_t d = CTaskSaveRecord::ReadI32();
    const int32_t ms = CTaskSaveRecord::ReadI32();
    return new CTaskComplexCar707(v, d, ms, CTaskSaveRecord::ReadU8());
}

CTask* CTaskComplexCar707::MakeFirstChild(CPedEntity* ped)
{
    if (ped->IsInVehicle())
        return new CTaskComplexGetOutOfCar(vehicle, door, delay, stopVehicleFirst != 0);
    // A ped on foot gets an empty step, so MakeNextChild still runs and sees to the roaming.
    return new CTaskSimpleNoOp;
}

CTask* CTaskComplexCar707::MakeNextChild(CPedEntity* ped)
{
    // Replaced only if the default is something else, so a roam task that is already there is not
    // started over.
    if (ped->mind && TypeOf(ped->mind->taskManager.GetPrimary(CPedTaskManager::kSlotDefault)) != kRoamTaskType)
        GiveDefaultRoam(ped);
    return nullptr;
}

// ---- 708

CTaskComplexCarWaitThenFlee::CTaskComplexCarWaitThenFlee(CVehicleEntity* v, int32_t n) : value(n)
{
    CarExitTrack(&vehicle, v);
}

CTaskComplexCarWaitThenFlee::~CTaskComplexCarWaitThenFlee() { CarExitTrack<CVehicleEntity>(&vehicle, nullptr); }

void CTaskComplexCarWaitThenFlee::WriteSave() const
{
    CTaskSaveRecord::WriteTypeId(*this);
    if (!CTaskSaveRecord::MatchesType(*this, 708))
        return;
    CTaskSaveRecord::WriteVehicleHandle(vehicle);
    CTaskSaveRecord::WriteI32(value);
}

CTask* CTaskComplexCarWaitThenFlee::ReadSave()
{
    CVehicleEntity* v = CEntityPools::VehicleFromHandle(CTaskSaveRecord::ReadI32());
    return new CTaskComplexCarWaitThenFlee(v, CTaskSaveRecord::ReadI32());
}

// Builds the exit with flight after it. The flag drawn here decides whether the ped flees from the
// vehicle or from the stored point, and task 706 also uses it to decide whether the vehicle stops
// first.
CTask* CTaskComplexCarWaitThenFlee::GetOutAndFlee() const
{
    const bool mission = CScriptEngine::IsOnMission();
    // The mask gives 0 to 1023, and 513 of these values pass, just over half. On a mission the
    // test ends early and no random number is drawn.
    const bool fromVehicle = !mission && (GameRandom() & 0x3FF) <= 512;
    // Without a vehicle the stored point is the world origin.
    const CVec3 from = vehicle ? vehicle->GetPosition() : CVec3(0.0f, 0.0f, 0.0f);
    return new CTaskComplexCar706(vehicle, 0, from, 0, fromVehicle ? 1 : 0);
}

CTask* CTaskComplexCarWaitThenFlee::MakeFirstChild(CPedEntity*)
{
    // On a mission the ped does not sit and wait, and the timer is not started.
    if (CScriptEngine::IsOnMission())
        return GetOutAndFlee();
    timer.Start(kWaitMs);
    return new CTaskSimpleDriveCar(vehicle, nullptr, 0);
}

CTask* CTaskComplexCarWaitThenFlee::MakeNextChild(CPedEntity* ped)
{
    switch (TypeOf(child)) {
    // If the drive step ends by itself, the ped leaves without waiting for the timer.
    case 709: return GetOutAndFlee();
    case 706:
        GiveDefaultRoam(ped);
        return nullptr;
    default: return nullptr;
    }
}

CTask* CTaskComplexCarWaitThenFlee::SuperviseChild(CPedEntity* ped)
{
    // The timer matters only while the ped sits in the drive step. The flight is left alone.
    if (TypeOf(child) != 709)
        return child;
    ped->Speak(227);
    if (!timer.IsDone())
        return child;
    // In a driven vehicle that still moves, CanLeaveNow has the last word, and a refusal is tried
    // again on later calls. At rest or without a driver the ped goes at once.
    if (vehicle && vehicle->driver && !vehicle->IsAtRest(false)) {
        ped->Speak(347);
        if (!vehicle->CanLeaveNow(ped))
            return child;
    }
    return GetOutAndFlee();
}

bool CTaskComplexCarWaitThenFlee::RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event)
{
    // Lesser requests are refused, so ordinary events do not break the wait or the flight.
    if (urgency != ABORT_URGENCY_IMMEDIATE)
        return false;
    return !child || child->RequestAbort(ped, urgency, event);
}

// ---- 714

void CTaskComplexLeaveAnyCar::WriteSave() const
{
    CTaskSaveRecord::WriteTypeId(*this);
    if (!CTaskSaveRecord::MatchesType(*this, 714))
        return;
    // No vehicle handle is stored, because this task has none: it is looked up when the first step
    // is made.
    CTaskSaveRecord::WriteI32(delay);
    CTaskSaveRecord::WriteU8(stopVehicleFirst);
    CTaskSaveRecord::WriteU8(hurry);
}

CTask* CTaskComplexLeaveAnyCar::ReadSave()
{
    const int32_t ms = CTaskSaveRecord::ReadI32();
    const bool stop = CTaskSaveRecord::ReadU8() != 0;
    return new CTaskComplexLeaveAnyCar(ms, stop, CTaskSaveRecord::ReadU8() != 0);
}

CTask* CTaskComplexLeaveAnyCar::MakeFirstChild(CPedEntity* ped)
{
    // Takes whatever vehicle the ped sits in at this moment. Door 0 lets the exit find the door
    // from the seat.
    if (ped->IsInVehicle() && ped->vehicle)
        return new CTaskComplexGetOutOfCar(ped->vehicle, 0, delay, stopVehicleFirst != 0, hurry != 0);
    return new CTaskSimpleNoOp;
}

// ---- 716

CTaskComplexLeaveBoat::CTaskComplexLeaveBoat(CVehicleEntity* v, int32_t n) : value(n) { CarExitTrack(&vehicle, v); }

CTaskComplexLeaveBoat::~CTaskComplexLeaveBoat() { CarExitTrack<CVehicleEntity>(&vehicle, nullptr); }

void CTaskComplexLeaveBoat::WriteSave() const
{
    CTaskSaveRecord::WriteTypeId(*this);
    if (!CTaskSaveRecord::MatchesType(*this, 716))
        return;
    CTaskSaveRecord::WriteVehicleHandle(vehicle);
    CTaskSaveRecord::WriteI32(value);
}

CTask* CTaskComplexLeaveBoat::ReadSave()
{
    CVehicleEntity* v = CEntityPools::VehicleFromHandle(CTaskSaveRecord::ReadI32());
    return new CTaskComplexLeaveBoat(v, CTaskSaveRecord::ReadI32());
}

// The ped is taken off the boat in a single removal step, with no door, no anim and no test for
// space.
CTask* CTaskComplexLeaveBoat::MakeFirstChild(CPedEntity*) { return new CTaskSimpleRemoveFromCar(vehicle, 0, 1); }

// ---- 730

CTaskComplexPassengerLeaveCar::CTaskComplexPassengerLeaveCar(CVehicleEntity* v) { CarExitTrack(&vehicle, v); }

CTaskComplexPassengerLeaveCar::~CTaskComplexPassengerLeaveCar() { CarExitTrack<CVehicleEntity>(&vehicle, nullptr); }

void CTaskComplexPassengerLeaveCar::WriteSave() const
{
    CTaskSaveRecord::WriteTypeId(*this);
    if (CTaskSaveRecord::MatchesType(*this, 730))
        CTaskSaveRecord::WriteVehicleHandle(vehicle);
}

CTask* CTaskComplexPassengerLeaveCar::ReadSave()
{
    return new CTaskComplexPassengerLeaveCar(CEntityPools::VehicleFromHandle(CTaskSaveRecord::ReadI32()));
}

// Tells whether the ped holds the lowest occupied passenger seat. With seats empty, A, B the
// answer is yes for A and no for B, until A has gone.
bool CTaskComplexPassengerLeaveCar::IsFrontMost(const CPedEntity* ped) const
{
    if (!vehicle)
        return false;
    // Two limits: the seats this vehicle has, and the size of the array.
    for (int32_t s = 0; s < vehicle->maxPassengers && s < CVehicleEntity::kSeats; ++s)
        if (vehicle->passengers[s])
            return vehicle->passengers[s] == ped;
    return false;
}

// Puts the ped into the right front seat without an anim and starts a normal exit from there. The
// vehicle must exist, and IsFrontMost must have been true so that the seat is free or the ped's
// own.
CTask* CTaskComplexPassengerLeaveCar::MoveForwardAndGetOut(CPedEntity* ped)
{
    CTaskSimpleRemoveFromCar remove(vehicle, DOOR_RIGHT_FRONT, 1);
    // Has to be set before Perform, which does the removal within this call.
    remove.keepSpeed = 1;
    remove.Perform(ped);
    // Runs after the removal, so the ped is not listed in two seats at once.
    CTaskSimplePlaceInCarAsPassenger place(vehicle, DOOR_RIGHT_FRONT, nullptr);
    place.warp = true;
    place.Perform(ped);
    return new CTaskComplexGetOutOfCar(vehicle, 0, 0, true);
}

CTask* CTaskComplexPassengerLeaveCar::MakeFirstChild(CPedEntity* ped)
{
    if (!vehicle)
        return nullptr;
    if (IsFrontMost(ped))
        return MoveForwardAndGetOut(ped);
    // The others stay seated in a drive step until SuperviseChild finds that it is their turn.
    return new CTaskSimpleDriveCar(vehicle, nullptr, 0);
}

CTask* CTaskComplexPassengerLeaveCar::MakeNextChild(CPedEntity* ped)
{
    switch (TypeOf(child)) {
    // If the drive step ends early, the choice between leaving and waiting is made afresh.
    case 709: return MakeFirstChild(ped);
    case 704: {
        if (!vehicle)
            return nullptr;
        const float h = 1.0f + GameRandomUnit();
        float l = 1.0f + GameRandomUnit();
        // One random bit picks ahead or behind, while the sideways part keeps its sign and points
        // to the vehicle's right. The ped therefore walks away from the side it got out on.
        if (GameRandom() & 1)
            l = -l;
        const CPlacementMatrix& m = vehicle->GetFullMatrix();
        return new CTaskSimpleReachPoint(4, ped->GetPosition() + m.right * h + m.forward * l, 1.5f);
    }
    default: return nullptr;
    }
}

CTask* CTaskComplexPassengerLeaveCar::SuperviseChild(CPedEntity* ped)
{
    // While waiting, the seats are checked on each call, so the next passenger starts as soon as
    // those before it have gone.
    if (TypeOf(child) != 709 || !vehicle || !IsFrontMost(ped))
        return child;
    // The answer is not used: the exit replaces the drive step in either case.
    child->RequestAbort(ped, ABORT_URGENCY_URGENT, nullptr);
    return MoveForwardAndGetOut(ped);
}
