/*
 * Takes a ped into a vehicle, or just to an opened door or a pulled-out occupant, by running one
 * child task after another. The first child is picked from the state of ped and vehicle; when a
 * child finishes, its type number and the mode flags pick the next, usually walk, align, door, get
 * in, seat. The steps share the chosen door, its reservation and the saved cruise speed, which
 * Finish, ReleaseDoor and RestoreCruiseSpeed hand back. The five members at the end differ in
 * modes and door preference, and save their constructor arguments.
 */
#include "Code/paths/CarEntryTasks.h"

#include <cmath>

#include "Code/Core/EntityPools.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/GameRandom.h"
#include "Code/Core/GeneralMaths.h"
#include "Code/Core/MathConstants.h"
#include "Code/Core/PlacementMatrix.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/ai/EventTypes.h"
#include "Code/ai/GlobalEventQueue.h"
#include "Code/ai/NoOpTask.h"
#include "Code/ai/PedMind.h"
#include "Code/ai/PedSquad.h"
#include "Code/gameplay/TwoPlayerGame.h"
#include "Code/hud/HudDisplay.h"
#include "Code/hud/TextTable.h"
#include "Code/input/ControlPad.h"
#include "Code/paths/CarAnimSteps.h"
#include "Code/paths/CarDoorAccess.h"
#include "Code/paths/CarEntryVariantTasks.h"
#include "Code/paths/CarExitTasks.h"
#include "Code/paths/CarPedPlacement.h"
#include "Code/paths/CarStepTasks.h"
#include "Code/paths/JackingTasks.h"
#include "Code/paths/SeatChangeTasks.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/PedIk.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/tasks/CrouchTasks.h"
#include "Code/tasks/HoldStillTasks.h"
#include "Code/tasks/GetUpTasks.h"
#include "Code/tasks/SmallTasks.h"
#include "Code/tasks/TaskSaveRecord.h"
#include "Code/vehicles/CarEntity.h"
#include "Code/vehicles/HandlingData.h"
#include "Code/vehicles/MotorbikeEntity.h"
#include "Code/vehicles/TrainEntity.h"
#include "Code/vehicles/VehicleEntity.h"

namespace {

constexpr float kDeg = kPi / 180.0f;
constexpr int32_t kStaySeatedFlag = 29;        // main ped flag word
constexpr uint32_t kTwoWheelerSeatingFlag = 0x200u;
constexpr uint32_t kTrainDerailed = 1u << 8;

// Points a slot at a new entity. The old entity is untracked with the slot's address before the
// slot is overwritten; passing null just lets go.
template <typename T>
void Track(T** slot, T* entity)
{
    auto** s = reinterpret_cast<CWorldEntity**>(slot);
    if (*slot)
        (*slot)->UntrackPointer(s);
    *slot = entity ? static_cast<T*>(entity->TrackPointer(s)) : nullptr;
}

bool IsCar(const CVehicleEntity* v) { return v->physicsClass == 0; }

bool TwoWheelerOrQuad(const CVehicleEntity* v) { return v->physicsClass == 9 || v->vehicleKind == 2; }

// The handling's two-wheeler-style seating flag.
bool HasSeatingFlag(const CVehicleEntity* v) { return v->handling && (v->handling->modelFlags & kTwoWheelerSeatingFlag); }

// False for a ped without a squad and for a squad that is not in use.
bool LeadsSquad(const CPedEntity* ped)
{
    const CPedSquad* squad = FindSquadOfPed(ped);
    return squad && squad->InUse() && squad->LeaderPed() == ped;
}

// Health at or below zero counts as dead even while IsLiving still answers true.
bool IsDead(const CPedEntity* ped) { return ped->health <= 0.0f || !ped->IsLiving(); }

// Moves a car door's damage state one step without an anim: 0 becomes 1 and 2 becomes 3, other
// states stay. Vehicles that are not cars and missing doors are left alone.
void OpenShutDoor(CVehicleEntity* v, int32_t door)
{
    CCarEntity* car = IsCar(v) ? dynamic_cast<CCarEntity*>(v) : nullptr;
    if (!car || v->IsDoorMissingById(door))
        return;
    const uint8_t state = car->damageState.DoorStateById(door);
    if (state == 0 || state == 2)
        car->damageState.SetDoorStateById(door, static_cast<uint8_t>(state + 1));
}

} // namespace

// ---- the family

CTaskComplexCarEntry::CTaskComplexCarEntry(CVehicleEntity* v) { Track(&vehicle, v); }

// The door is released first, because ReleaseDoor needs the vehicle pointer to give back the count
// and the door bits.
CTaskComplexCarEntry::~CTaskComplexCarEntry()
{
    ReleaseDoor();
    Track<CVehicleEntity>(&vehicle, nullptr);
    Track<CPedEntity>(&occupant, nullptr);
    Track<CPedEntity>(&targetPed, nullptr);
    delete placement;
    placement = nullptr;
}

// Undoes ReserveDoor. Both fields are zeroed at the end, so a second call, such as the
// destructor's after a knock-down, subtracts 0 and clears an empty mask.
void CTaskComplexCarEntry::ReleaseDoor()
{
    if (vehicle) {
        vehicle->pedsAtDoors = static_cast<uint8_t>(vehicle->pedsAtDoors - inTransit);
        vehicle->ClearDoorEntering(reservedDoorBits);
    }
    inTransit = 0;
    reservedDoorBits = 0;
}

void CTaskComplexCarEntry::SetOccupant(CPedEntity* ped) { Track(&occupant, ped); }

bool CTaskComplexCarEntry::VehicleGoneOrWrecked() const
{
    return !vehicle || vehicle->GetStatus() == VEHICLE_STATUS_WRECKED;
}

// Compares squared horizontal speed, leaving out z. A speed of (0.12, 0.09) gives 0.0225: below a
// player's 0.04, so not moving, but above the 0.01 for other peds. The vehicle must not be null.
bool CTaskComplexCarEntry::VehicleMoving(const CPedEntity* ped) const
{
    const CVec3& s = vehicle->moveSpeed;
    const float limit = ped->IsPlayerType() ? 0.2f : 0.1f;
    return s.x * s.x + s.y * s.y > limit * limit;
}

// A negative saved speed leaves the vehicle's own value alone. The saved value is kept, so
// repeated calls write the same speed.
void CTaskComplexCarEntry::RestoreCruiseSpeed()
{
    if (vehicle && savedCruiseSpeed >= 0.0f)
        vehicle->driveState.cruiseSpeed = static_cast<uint8_t>(savedCruiseSpeed);
}

// Does nothing unless the ped leads a squad in use. Here 54 marks the start of a drive entry, 55 a
// leader pulled from the driver's place, and 57 an entry broken off or ended on foot. Any kind
// other than 54 and 55 is sent as 57.
void CTaskComplexCarEntry::SendLeaderEvent(CPedEntity* ped, int32_t kind)
{
    CPedSquad* squad = FindSquadOfPed(ped);
    if (!squad || !squad->InUse() || squad->LeaderPed() != ped)
        return;
    CEvent* event = nullptr;
    switch (kind) {
    case 54: event = new CEventKind54(vehicle); break;
    case 55: event = new CEventKind55(); break;
    default: event = new CEventKind57(); break;
    }
    if (!event)
        return;
    CEventForGroup wrapper(ped, event);
    squad->TakeEvent(&wrapper);
}

// Marks the door, and the second door of a shuffle, as being entered, and remembers the bits so
// that ReleaseDoor clears the same ones.
void CTaskComplexCarEntry::ReserveDoor()
{
    const uint8_t bit = static_cast<uint8_t>(CCarDoorAccess::DoorInUseBit(vehicle, door, true));
    vehicle->MarkDoorEntering(bit);
    reservedDoorBits |= bit;
    // The ped is counted once however often a door is reserved. ReleaseDoor subtracts inTransit,
    // at most 1, so a second increment would stay on the vehicle.
    if (!inTransit) {
        inTransit = 1;
        ++vehicle->pedsAtDoors;
    }
    if (shuffleDoor) {
        const uint8_t second = static_cast<uint8_t>(CCarDoorAccess::DoorInUseBit(vehicle, shuffleDoor, true));
        // When both doors map to one bit, it has been marked already.
        if (second != bit) {
            vehicle->MarkDoorEntering(second);
            reservedDoorBits |= second;
        }
    }
}

// Stores the way from the ped's present position to the door, so it has to be made once the ped
// has arrived. This task owns the object; the steps from 801 on are handed the same pointer.
void CTaskComplexCarEntry::MakeEntryPlacement(CPedEntity* ped)
{
    delete placement;
    placement = new CCarPedPlacement(CCarDoorAccess::DoorPosition(vehicle, door) - ped->GetPosition(), 600, 0, door);
}

// Before a door is settled the point comes from the walk still under way. With neither, the result
// is the origin.
CVec3 CTaskComplexCarEntry::GetTargetPoint() const
{
    if (door)
        return doorPoint;
    if (child && child->GetTypeId() == 800)
        return static_cast<const CTaskComplexGoToCarDoor*>(child)->doorPoint;
    return CVec3(0.0f, 0.0f, 0.0f);
}

// Null while the ped is still outside the entry proper: walking (800), waiting for the door (810),
// closing it from outside (806), knocked down (208), watching an occupant leave (829) or idle
// (200), and when there is no child.
CVehicleEntity* CTaskComplexCarEntry::GetVehicleInTransit() const
{
    switch (child ? child->GetTypeId() : -1) {
    case 203: case 704: case 715: case 719: case 801: case 802: case 803: case 804: case 805: case 807: case 808:
    case 811: case 812: case 816: case 820:
        return vehicle;
    default:
        return nullptr;
    }
}

// The numbers are the ones MakeNextChild later reads back from the finished child. A new type
// therefore needs a case there too, or the chain ends at its default with null. Unlisted types end
// up in Finish.
CTask* CTaskComplexCarEntry::BuildChild(int32_t type, CPedEntity* ped)
{
    switch (type) {
    case 200: return new CTaskSimpleNoOp;
    case 203: return new CTaskSimpleHoldStill(0, 0, 0, 8.0f);
    case 208: {
        // The current player's record holds the vehicle while the ped is down; MakeNextChild
        // clears it when 208 finishes.
        if (ped == CPlayerRecord::GetPed(CPlayerRecord::currentPlayer))
            if (CPlayerRecord* record = CPlayerRecord::ForPed(ped))
                record->SetEntryVehicle(vehicle);
        if (!ped->IsInVehicle())
            ped->m_flags |= ENTITY_FLAG_USES_COLLISION;
        // The entry is undone before the fall starts: the ped stands beside the door and its
        // reservation is gone, so a restart can reserve afresh.
        if (vehicle) {
            CCarDoorAccess::PlacePedBesideDoor(ped, vehicle, door);
            ReleaseDoor();
            OpenShutDoor(vehicle, door);
        }
        // The left-hand doors, 10 and 11, use 27; every other door uses 25.
        return new CTaskComplexKnockedDown(door == 10 || door == 11 ? 27 : 25, 0, 2000);
    }
    case 704: return new CTaskComplexGetOutOfCar(ped->vehicle, 0, 0, true, false);
    case 715: return new CTaskComplexEnterBoatAsDriver(vehicle);
    case 719: return new CTaskSimpleCar719(vehicle, -1);
    case 800:
        return new CTaskComplexGoToCarDoor(vehicle, moveState, AsDriver(), doorPreference, 30000, 0.5f, 4.0f,
                                           CTaskComplexGoToCarDoor::kEntryMaxDistance);
    case 801: return new CTaskSimpleCarAlign(vehicle, doorPoint, door, placement);
    case 802: return new CTaskSimpleCarOpenDoorFromOutside(vehicle, door, placement, OpenDoorOnly());
    case 803: return new CTaskSimpleCarOpenLockedDoorFromOutside(vehicle, door, placement);
    case 804: return new CTaskSimplePickUpBike(vehicle, door, placement);
    case 805: return new CTaskSimpleCarCloseDoorFromInside(vehicle, door, placement);
    case 806: return new CTaskSimpleCarCloseDoorFromOutside(vehicle, door, placement);
    case 807: return new CTaskSimpleCarGetIn(vehicle, door, placement);
    case 808: return new CTaskSimpleCarShuffle(vehicle, door, placement);
    case 810: return new CTaskSimpleCarWaitForDoorFree(vehicle, door, shuffleDoor);
    case 811: return new CTaskSimplePlaceInCarAsPassenger(vehicle, door, placement);
    case 812: return new CTaskSimplePlaceInCar(vehicle, placement);
    case 816: return new CTaskSimpleRemoveFromCar(vehicle, door, 1);
    case 820:
        // Shown to a player once per task object, however many pull-outs follow.
        if (ped->IsPlayerType() && !jackHelpShown) {
            jackHelpShown = true;
            CHudDisplay::ShowHelp("JCK_HLP", CTextTable::Lookup("JCK_HLP"));
        }
        return new CTaskSimpleCarPullOut(vehicle, door, placement, DragOutTarget());
    case 829: {
        // Points outward from the vehicle on the door's side. With a right vector of (1, 0, 0),
        // door 8 keeps it and door 10 turns it into (-1, 0, 0).
        CVec3 right = vehicle->GetFullMatrix().right;
        if (door == 10 || door == 11)
            right = right * -1.0f;
        return new CTaskSimpleWaitForPedToLeaveCar(occupant, right);
    }
    case kFinish:
    default:
        return Finish(ped);
    }
}

// Ends the entry after success, failure and abort alike, so it works out from the ped's and
// vehicle's state what has to be put right. The null it returns means there is no next child.
CTask* CTaskComplexCarEntry::Finish(CPedEntity* ped)
{
    // DoorReached switched collision off. A ped left on foot gets it back and is moved beside the
    // door; one that still has collision is not moved.
    if (!ped->IsInVehicle() && !ped->HasFlag(ENTITY_FLAG_USES_COLLISION)) {
        ped->m_flags |= ENTITY_FLAG_USES_COLLISION;
        if (door && vehicle)
            CCarDoorAccess::PlacePedBesideDoor(ped, vehicle, door);
    }
    // Opening a door or dragging somebody out is not a drive entry, even when the driver's door is
    // used.
    const bool toDrive = AsDriver() && !OpenDoorOnly() && !DragOutTarget();
    // Non-zero door bits show that the ped got as far as reserving the door, so giving up during
    // the walk posts nothing.
    if (vehicle && toDrive && ped->IsPlayerType() && vehicle->IsPoliceModel() && reservedDoorBits)
        CGlobalEventQueue::Instance()->Post(CEventPoliceCarEntered(ped, vehicle), 0);
    // Answers the 54 sent by MakeFirstChild when the leader ends up on foot after all.
    if (toDrive && !ped->IsInVehicle())
        SendLeaderEvent(ped, 57);
    // DoorReached may have set the cruise speed to 0. It comes back when a player stays outside
    // and a driver is still at the wheel, or when a non-player now sits in this vehicle.
    if (vehicle && ((ped->IsPlayerType() && !ped->IsInVehicle() && vehicle->driver && !OpenDoorOnly()) ||
                    (!ped->IsPlayerType() && ped->IsInVehicle() && ped->vehicle == vehicle)))
        RestoreCruiseSpeed();
    return nullptr;
}

// Also serves as the restart after a knock-down, so the start time is taken anew.
CTask* CTaskComplexCarEntry::MakeFirstChild(CPedEntity* ped)
{
    startTime = CFrameClock::gameTimeMs;
    // The null test has to come first, as the later ones read the vehicle. A passenger entry also
    // needs a vehicle with passenger room, and a train must not be derailed.
    if (!vehicle || vehicle->fire || vehicle->GetStatus() == VEHICLE_STATUS_WRECKED || ped->health <= 0.0f ||
        (!AsDriver() && vehicle->maxPassengers == 0) ||
        (vehicle->physicsClass == 6 && (static_cast<CTrainEntity*>(vehicle)->trainFlags & kTrainDerailed)))
        return Finish(ped);
    if (AsDriver() && !OpenDoorOnly() && !DragOutTarget() && LeadsSquad(ped))
        SendLeaderEvent(ped, 54);
    if (!ped->IsInVehicle()) {
        // This class goes straight to its own boarding task, with no door walk.
        if (vehicle->physicsClass == 5)
            return BuildChild(715, ped);
        auto* walk = static_cast<CTaskComplexGoToCarDoor*>(BuildChild(800, ped));
        const int32_t model = vehicle->m_modelIndex;
        // For these four models, a ped in water with no ground under it gets its door chosen now,
        // and the walk is fixed to it. The result is copied to this task as well, so
        // GetTargetPoint answers at once. If no door is found, the walk goes on unchanged.
        if (walk && (model == 417 || model == 435 || model == 460 || model == 539) && ped->HasPhys(PHYS_IN_WATER) &&
            !ped->HasPedFlag(PED_FLAG_ON_GROUND)) {
            CVec3 point;
            int32_t found = 0;
            if (CCarDoorAccess::FindDriverDoor(ped, vehicle, &point, &found)) {
                door = found;
                doorPoint = point;
                walk->door = found;
                walk->doorPoint = point;
                walk->fixedTarget = true;
            }
        }
        return walk;
    }
    // Already inside: in this vehicle it is a matter of 719, from another one the ped gets out
    // first and walks afterwards.
    if (ped->vehicle == vehicle)
        return BuildChild(719, ped);
    return BuildChild(704, ped);
}

// Picks the successor of the finished child. A null result ends the whole entry.
CTask* CTaskComplexCarEntry::MakeNextChild(CPedEntity* ped)
{
    const int32_t finishedType = child ? child->GetTypeId() : -1;
    // During an abort nothing new is begun. A ped just placed in a seat (811, 812) is first taken
    // out again by 816, whose own end then leads to Finish.
    if (abortRequested) {
        switch (finishedType) {
        case 811: case 812: return BuildChild(816, ped);
        case 704: case 715: case 719: case 800: case 801: case 802: case 803: case 804: case 805: case 806: case 807:
        case 808: case 810: case 816: case 820: case 829: case 200: case 203: case 208:
            return Finish(ped);
        default: return nullptr;
        }
    }
    if (VehicleGoneOrWrecked())
        return Finish(ped);
    switch (finishedType) {
    case 200: case 203: case 719: case 806: case 811: case 829:
        return Finish(ped);
    case 715: case 812:
        // Seated at the wheel: a non-player driver tunes the radio to its own taste.
        ped->PickVehiclePreference();
        return Finish(ped);
    case 208: {
        if (ped == CPlayerRecord::GetPed(CPlayerRecord::currentPlayer))
            if (CPlayerRecord* record = CPlayerRecord::ForPed(ped))
                record->SetEntryVehicle(nullptr);
        // Called for its side effects; its null result is dropped, because a restart may still
        // follow.
        Finish(ped);
        if (modeFlags & kRestartAfterKnockDown)
            return MakeFirstChild(ped);
        return nullptr;
    }
    case 704:
        // Still seated after the get-out step means that it failed, so the walk cannot start.
        if (ped->IsInVehicle())
            return Finish(ped);
        if (AsDriver() && vehicle->physicsClass == 5)
            return BuildChild(715, ped);
        return BuildChild(800, ped);
    case 800: return DoorReached(ped, false);
    case 801: return MakeDoorStep(ped);
    case 802: case 804: return DoorOpened(ped);
    case 803:
        // The vehicle was not opened, so it gets its speed back, and the ped holds still for a
        // moment before the entry ends.
        RestoreCruiseSpeed();
        return BuildChild(203, ped);
    case 805: return DoorClosed(ped);
    case 807: return GotIn(ped);
    case 808: return BuildChild(812, ped);
    case 810: return DoorReached(ped, true);
    case 820:
        // A drag-out stops here: the ped watches the occupant leave instead of taking the seat.
        // The mode is cleared because its work is done. In a normal entry the pull-out is followed
        // by getting in.
        if (DragOutTarget()) {
            SetMode(kDragOutTarget, false);
            return occupant ? BuildChild(829, ped) : Finish(ped);
        }
        return BuildChild(807, ped);
    default:
        return nullptr;
    }
}

// Takes over the door once the walk (800) or the wait (810) is finished, and prepares ped and
// vehicle for the anim steps.
CTask* CTaskComplexCarEntry::DoorReached(CPedEntity* ped, bool afterWait)
{
    // After the wait the child is no longer a walk, so it must not be cast to one; door and point
    // were stored on the first pass.
    if (!afterWait) {
        const auto* walk = static_cast<const CTaskComplexGoToCarDoor*>(child);
        if (!walk->arrived)
            return Finish(ped);
        door = walk->door;
        doorPoint = walk->doorPoint;
        // A driver coming in by the right front door slides across to the wheel, so the left front
        // door is needed too: door 8 gives a shuffleDoor of 10, door 10 gives 0.
        shuffleDoor = AsDriver() && door == DOOR_RIGHT_FRONT ? DOOR_LEFT_FRONT : 0;
        // Someone else is using one of the doors. Waiting comes before ReserveDoor, so this ped
        // holds no claim in the meantime.
        if (CCarDoorAccess::AreDoorsInUse(vehicle, door, shuffleDoor)) {
            ped->RequestMoveState(1);
            ped->UpdateMoveAnim();
            return BuildChild(810, ped);
        }
    }
    if (!CCarDoorAccess::IsDoorClosedOrFullyOpen(vehicle, door) && !CCarDoorAccess::IsDoorPartlyOpen(vehicle, door))
        return afterWait ? nullptr : Finish(ped);
    ReserveDoor();
    // A zero is not saved: on a restart the vehicle may already have been stopped, and 0 would
    // overwrite the speed to be restored.
    if (vehicle->driveState.cruiseSpeed != 0)
        savedCruiseSpeed = vehicle->driveState.cruiseSpeed;
    // The vehicle is held still for the entry, except when a player stands at a shut door of a
    // vehicle not open to them; that attempt leads to 803.
    if (!(ped->IsPlayerType() && CCarDoorAccess::DoorNeedsOpening(vehicle, door) &&
          !CCarDoorAccess::IsVehicleOpenForPed(vehicle, ped)))
        vehicle->driveState.cruiseSpeed = 0;
    // The ped stays without collision from here on until Finish, a knock-down or a vehicle moving
    // off turns it on again.
    ped->m_flags &= ~ENTITY_FLAG_USES_COLLISION;
    if (ped->mind)
        if (CTaskSimpleCrouch* crouch = ped->mind->CrouchTask(true))
            crouch->RequestAbort(ped, ABORT_URGENCY_URGENT, nullptr);
    // Made before the branch, since both the align step and the direct door step use it.
    MakeEntryPlacement(ped);
    if (TwoWheelerOrQuad(vehicle))
        return MakeDoorStep(ped);
    return BuildChild(801, ped);
}

// Makes the driver and passengers look at the boarding ped, unless the vehicle's free-seat flag is
// set.
void CTaskComplexCarEntry::OccupantsLook(CPedEntity* ped)
{
    if (vehicle->HasVehicleFlag(VehicleFlag::anyFreeSeatFromFront))
        return;
    auto look = [&](CPedEntity* who) {
        if (!who || who == ped)
            return;
        // Friends look for 2000 to 3000 ms, others for 6000 to 8000. With r at 0.5 that is 2500
        // and 7000.
        const bool friends = (ped->mind && ped->mind->RespectsOrLikes(who)) || ArePedsInSameSquad(ped, who);
        const float r = static_cast<float>(GameRandom()) * (1.0f / 2147483648.0f);
        const int32_t ms = friends ? 2000 + static_cast<int32_t>(r * 1000.0f) : 6000 + static_cast<int32_t>(r * 2000.0f);
        CPedIkRequests::RequestLookAt("TaskEnterCar", who, ped, ms, 5, nullptr, 0, 350, 3, 0.5f, false);
    };
    for (int32_t s = 0; s < CVehicleEntity::kSeats; ++s)
        look(vehicle->passengers[s]);
    look(vehicle->driver);
}

// Chooses what happens at the door, and the order of the tests matters: a moving vehicle first,
// then a door that is merely to be opened, two-wheelers and quads, a shut door, an occupied seat
// and last a free one. It follows the align step, or comes straight from DoorReached for
// two-wheelers and quads.
CTask* CTaskComplexCarEntry::MakeDoorStep(CPedEntity* ped)
{
    CTask* step = nullptr;
    // The vehicle has started off since the ped arrived. A player just gives up; another ped is
    // knocked down.
    if (VehicleMoving(ped)) {
        ped->m_flags |= ENTITY_FLAG_USES_COLLISION;
        step = ped->IsPlayerType() ? Finish(ped) : BuildChild(208, ped);
    } else if (OpenDoorOnly()) {
        // With the door open already there is nothing to do, so the mode is dropped and the entry
        // ends.
        if (!CCarDoorAccess::DoorNeedsOpening(vehicle, door)) {
            SetMode(kOpenDoorOnly, false);
            step = Finish(ped);
        } else {
            step = BuildChild(CCarDoorAccess::IsVehicleOpenForPed(vehicle, ped) ? 802 : 803, ped);
        }
    } else if (TwoWheelerOrQuad(vehicle)) {
        if (CPedEntity* rider = CCarDoorAccess::OccupantOfDoor(vehicle, door)) {
            SetOccupant(rider);
            // In a two-player game one player does not throw off the other; the rider keeps the
            // seat.
            if (rider->IsPlayerType() && CTwoPlayerGame::IsActive()) {
                SendLeaderEvent(rider, 57);
                return Finish(ped);
            }
            // From the front entry the ped goes straight into its get-in anim while the rider is
            // thrown off; from another side, or for a drag-out, it pulls the rider off with 820.
            step = BuildChild(!DragOutTarget() && door == DOOR_FRONT_ENTRY ? 807 : 820, ped);
            const bool seatZeroEmpty = !vehicle->passengers[0];
            if (rider->mind)
                rider->mind->GiveTaskViaScriptOrder(
                    new CTaskSimpleCarKnockedOffBike(vehicle, door == DOOR_FRONT_ENTRY && seatZeroEmpty ? 11 : 10,
                                                     jackTime, ped, 1),
                    0);
            // Throwing off the driver takes the pillion along, 200 ms later than the driver's own
            // jackTime.
            if (rider == vehicle->driver) {
                if (CPedEntity* pillion = vehicle->passengers[0]; pillion && pillion->mind)
                    pillion->mind->GiveTaskViaScriptOrder(
                        new CTaskSimpleCarKnockedOffBike(vehicle, 11, jackTime + 200, ped, 0), 0);
                SendLeaderEvent(rider, 55);
            }
        } else if (DragOutTarget()) {
            step = Finish(ped);
        } else {
            const CPlacementMatrix& m = vehicle->GetFullMatrix();
            // A right vector with z at 0.5 or beyond means a lean of at least 30 degrees, since
            // sin 30 is 0.5. An up vector with z at or below 0 means upside down.
            const bool onSide = m.right.z >= 0.5f || m.right.z <= -0.5f || m.up.z <= 0.0f;
            if (vehicle->physicsClass == 9 && vehicle->GetStatus() == VEHICLE_STATUS_ABANDONED && onSide) {
                // A fallen bike is stood up first; DoorOpened then carries on from there as if a
                // door had been opened.
                step = BuildChild(804, ped);
            } else {
                // An upright abandoned bike is marked as being mounted before the get-in starts;
                // the state pointer may be null.
                if (vehicle->physicsClass == 9 && vehicle->GetStatus() == VEHICLE_STATUS_ABANDONED)
                    if (auto* state = static_cast<uint8_t*>(vehicle->GetTwoWheelerState()))
                        *state |= CMotorbikeEntity::kBeingMounted;
                step = BuildChild(807, ped);
            }
        }
    } else if (CCarDoorAccess::DoorNeedsOpening(vehicle, door)) {
        // A driver door the lock probe reports as locked is tried like a locked vehicle.
        if (!CCarDoorAccess::IsVehicleOpenForPed(vehicle, ped) ||
            CCarDoorAccess::DriverDoorLockProbe(vehicle, door, ped))
            step = BuildChild(803, ped);
        else if (!OpenDoorOnly() && !DragOutTarget() && vehicle->EnterExitAnimGroup() == 19 &&
                 door == DOOR_LEFT_FRONT && !vehicle->driver)
            step = BuildChild(807, ped);
        else
            step = BuildChild(802, ped);
    } else if (CPedEntity* occ = CCarDoorAccess::OccupantOfDoor(vehicle, door)) {
        SetOccupant(occ);
        step = FriendOrStranger(ped);
    } else {
        // An open door with an empty seat: a drag-out has nobody to pull, so it ends, while other
        // entries get in.
        step = DragOutTarget() ? Finish(ped) : BuildChild(807, ped);
    }
    OccupantsLook(ped);
    return step;
}

// Decides between sharing the vehicle and pulling the occupant out. The caller must have set the
// occupant, which is read here without a null test.
CTask* CTaskComplexCarEntry::FriendOrStranger(CPedEntity* ped)
{
    CPedEntity* occ = occupant;
    if (occ->IsPlayerType() && CTwoPlayerGame::IsActive()) {
        SendLeaderEvent(occ, 57);
        return Finish(ped);
    }
    if (DragOutTarget())
        return DragOut(ped);
    // Squad mates and peds flagged to stay seated are not pulled out, unless the task is a
    // drag-out, which was dealt with above.
    if (ArePedsInSameSquad(ped, occ) || occ->HasPedFlag(kStaySeatedFlag)) {
        const int32_t seat = CCarDoorAccess::SeatOfDoor(vehicle, door);
        // Checks whether the occupant holds the very seat this ped wants. For a driver at door 8
        // with a mate in the front passenger seat this is false, so the ped gets in and slides
        // over to the wheel.
        const bool inOurSeat = AsDriver() ? occ == vehicle->driver
                                          : seat >= 0 && seat < CVehicleEntity::kSeats && vehicle->passengers[seat] == occ;
        // The wanted seat stays taken, so the ped closes the door from outside if need be and
        // gives up.
        if (inOurSeat)
            return CCarDoorAccess::DoorNeedsClosing(vehicle, door) ? BuildChild(806, ped) : Finish(ped);
        return BuildChild(807, ped);
    }
    return DragOut(ped);
}

// Starts both halves of a pull-out: the ped's own 820 step, and the order and event that make the
// occupant react.
CTask* CTaskComplexCarEntry::DragOut(CPedEntity* ped)
{
    CPedEntity* occ = occupant;
    if (occ->IsPlayerType() && CTwoPlayerGame::IsActive()) {
        SendLeaderEvent(occ, 57);
        return Finish(ped);
    }
    CTask* step = BuildChild(820, ped);
    // Read before the occupant gets its orders, so the event and the squad message describe the
    // seat it held at the start.
    const bool wasDriver = occ == vehicle->driver;
    if (occ->mind) {
        occ->mind->GiveTaskViaScriptOrder(new CTaskComplexCarBeJacked(vehicle, door), 0);
        occ->mind->eventQueue.Post(CEventPulledOutOfVehicle(ped, vehicle, wasDriver ? 1 : 0), 0);
    }
    if (wasDriver)
        SendLeaderEvent(occ, 55);
    return step;
}

// Follows both an opened door (802) and a bike set upright (804). Movement and occupant are
// checked again, because either may have changed during the anim.
CTask* CTaskComplexCarEntry::DoorOpened(CPedEntity* ped)
{
    if (VehicleMoving(ped)) {
        ped->m_flags |= ENTITY_FLAG_USES_COLLISION;
        return ped->IsPlayerType() ? Finish(ped) : BuildChild(208, ped);
    }
    if (OpenDoorOnly()) {
        SetMode(kOpenDoorOnly, false);
        return Finish(ped);
    }
    CPedEntity* occ = CCarDoorAccess::OccupantOfDoor(vehicle, door);
    if (!DragOutTarget()) {
        // Nobody in the way, so a normal entry goes on to the get-in step.
        if (!occ)
            return BuildChild(807, ped);
        SetOccupant(occ);
        return FriendOrStranger(ped);
    }
    if (occ) {
        SetOccupant(occ);
        return DragOut(ped);
    }
    // A drag-out that finds the seat empty steps the door state and ends without getting in.
    OpenShutDoor(vehicle, door);
    return Finish(ped);
}

// Makes room at the wheel for a ped that came in by the right front door. Nothing happens if there
// is no driver, if the driver is this ped, or if the driver has no mind.
void CTaskComplexCarEntry::TellDriverToLeave(CPedEntity* ped)
{
    CPedEntity* driver = vehicle->driver;
    if (!driver || driver == ped || !driver->mind)
        return;
    driver->mind->eventQueue.Post(CEventPulledOutOfVehicle(ped, vehicle, 1), 0);
    const int32_t driverDoor = CCarDoorAccess::DoorOfOccupant(vehicle, driver);
    // A dead driver gets a leaving task of its own, out of the same door.
    if (IsDead(driver))
        driver->mind->GiveTaskViaScriptOrder(new CTaskComplexLeaveCarAndDie(vehicle, driverDoor, 0, false, true), 0);
    else
        driver->mind->GiveTaskViaScriptOrder(new CTaskComplexGetOutOfCar(vehicle, driverDoor, 0, false, true), 0);
}

// Runs after the door was closed from inside. Passengers take their seat, and drivers go to the
// wheel, by way of the shuffle if they came in on the right.
CTask* CTaskComplexCarEntry::DoorClosed(CPedEntity* ped)
{
    if (IsDead(ped) || VehicleGoneOrWrecked())
        return Finish(ped);
    if (!AsDriver())
        return BuildChild(811, ped);
    if (door == DOOR_RIGHT_FRONT) {
        TellDriverToLeave(ped);
        // With the seating flag there is no seat to slide across, so the ped is put at the
        // controls directly.
        return BuildChild(HasSeatingFlag(vehicle) ? 812 : 808, ped);
    }
    return BuildChild(812, ped);
}

// Runs once the get-in anim is over. The occupants are told of the boarding first, except the one
// this entry dealt with.
CTask* CTaskComplexCarEntry::GotIn(CPedEntity* ped)
{
    CCarDoorAccess::TellOccupantsOfBoarding(vehicle, occupant, ped);
    bool leftOpen = false;
    if (ped->IsPlayerType() && AsDriver() && IsCar(vehicle) && vehicle->vehicleKind != 3 && vehicle->vehicleKind != 4) {
        CControlPad* pad = CControlPad::ForPlayer(ped->pedType == 1 ? 1 : 0);
        // A player holding accelerate or brake at 255 wants to drive at once, so the closing anim
        // is skipped and the door state is stepped directly.
        if (pad && (pad->GetAccelerateValue() >= 255 || pad->GetBrakeValue() >= 255)) {
            leftOpen = true;
            if (CCarDoorAccess::DoorNeedsClosing(vehicle, door))
                OpenShutDoor(vehicle, door);
        }
    }
    // DoorClosed makes the seat choice after this step; the lines below make it for a door that
    // needs no closing or was left.
    if (CCarDoorAccess::DoorNeedsClosing(vehicle, door) && !leftOpen)
        return BuildChild(805, ped);
    if (!AsDriver())
        return BuildChild(811, ped);
    if (door == DOOR_RIGHT_FRONT && IsCar(vehicle) && !HasSeatingFlag(vehicle)) {
        TellDriverToLeave(ped);
        return BuildChild(808, ped);
    }
    return BuildChild(812, ped);
}

// Runs while a child is active. Returning the child keeps it going, null ends the entry.
CTask* CTaskComplexCarEntry::SuperviseChild(CPedEntity* ped)
{
    const int32_t type = child ? child->GetTypeId() : -1;
    // A player who breaks off at this point does not stop the step under way. Only the mode
    // changes, so that the entry ends at the door or with the occupant pulled out.
    if (ped->IsPlayerType() && !DragOutTarget() && vehicle &&
        CCarDoorAccess::PlayerWantsToBreakOff(ped, vehicle, startTime, child)) {
        if (AsDriver() && type != 807)
            SendLeaderEvent(ped, 57);
        const CPedEntity* occ = door ? CCarDoorAccess::OccupantOfDoor(vehicle, door) : nullptr;
        // An occupant flagged to stay seated must not be dragged out, so in that case the door is
        // merely opened.
        SetMode(occ && occ->HasPedFlag(kStaySeatedFlag) ? kOpenDoorOnly : kDragOutTarget, true);
    }
    if (VehicleGoneOrWrecked() || IsDead(ped)) {
        // The flag stays set even if the child does not stop at once; MakeNextChild then takes the
        // abort route when it finishes.
        abortRequested = 1;
        if (child)
            child->RequestAbort(ped, ABORT_URGENCY_ASK, nullptr);
        return child;
    }
    // The walk and the wait come before the door is reserved, so a break-off there can end the
    // entry on the spot.
    if (ped->IsPlayerType() && (type == 200 || type == 715 || type == 800 || type == 810) &&
        CCarDoorAccess::PlayerWantsToBreakOff(ped, vehicle, startTime, child)) {
        if (AsDriver())
            SendLeaderEvent(ped, 57);
        return nullptr;
    }
    if (type == 800) {
        const auto* walk = static_cast<const CTaskComplexGoToCarDoor*>(child);
        // Follows the walk, whose door point may change on the way.
        if (walk->door)
            doorPoint = walk->doorPoint;
    }
    return child;
}

// A request that is not immediate reaches the walk alone; the later steps refuse it, as they would
// leave the ped halfway through a door. An immediate one undoes the entry within this call.
bool CTaskComplexCarEntry::RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event)
{
    if (!vehicle)
        return true;
    if (urgency != ABORT_URGENCY_IMMEDIATE)
        return child && child->GetTypeId() == 800 ? child->RequestAbort(ped, urgency, event) : false;
    // The child is stopped first, so that its anim does not work against the clean-up below.
    if (child)
        child->RequestAbort(ped, ABORT_URGENCY_IMMEDIATE, event);
    // The clean-up tasks live on the stack and are called directly, without becoming children.
    CTaskSimpleHoldStill hold(-1, 1, 0, 8.0f);
    hold.Perform(ped);
    // With no door chosen yet, there is no seat or door to put right.
    if (door) {
        CTaskSimpleRemoveFromCar remove(vehicle, door, 1);
        remove.Perform(ped);
        if (CCarDoorAccess::DoorNeedsClosing(vehicle, door)) {
            CTaskSimpleCarCloseDoorFromOutside close(vehicle, door, nullptr);
            close.RequestAbort(ped, ABORT_URGENCY_IMMEDIATE, event);
        }
    }
    // The vehicle was stopped for the entry: it goes on at its own speed again.
    RestoreCruiseSpeed();
    return true;
}

// Nudges the camera toward one side of the vehicle during an entry by adding small amounts to the
// heading and pitch changes.
void CTaskComplexCarEntry::AssistEntryCamera(CTaskComplexCarEntry* task, CPedEntity* ped, float d, float heading,
                                             float pitch, float* pitchChange, float* headingChange)
{
    CVehicleEntity* v = task ? task->vehicle : nullptr;
    if (!v || v->vehicleKind == 3)
        return;
    CControlPad* pad = CControlPad::ForPlayer(ped->pedType == 1 ? 1 : 0);
    if (!pad)
        return;
    const int32_t type = task->child ? task->child->GetTypeId() : -1;
    if (type == 802 || type == 804 || type == 820 || type == 807 || type == 808) {
        const float lookX = pad->GetAimLookX(ped, nullptr);
        const int32_t lookY = pad->GetAimLookY(ped, nullptr);
        // Looking around by more than 20 sets mode 3, which turns the assistance off until a pedal
        // in one of these steps sets 1 or 2.
        if (std::fabs(lookX) > 20.0f || std::abs(lookY) > 20) {
            task->cameraMode = 3;
            return;
        }
        const bool accelerating = pad->GetAccelerateValue() > 0;
        if (accelerating)
            task->cameraMode = 2;
        else if (pad->GetBrakeValue() > 0)
            task->cameraMode = 1;
    }
    if (task->cameraMode == 3)
        return;
    const CPlacementMatrix& m = v->GetFullMatrix();
    // How far the ped stands to the vehicle's right; negative on the left. With y and d both 1,
    // the angle is 0.785 and the offset about 0.55.
    const float y = CVec3::Dot(ped->GetPosition() - m.position, m.right);
    const float a = std::atan2(y, d);
    float offset = 0.7f * a;
    const CCollisionShape* shape = v->GetCollisionShape();
    // Nearer than the rear end of the collision box, a fixed 8 degrees against the ped's side
    // replaces the angle.
    if (shape && d < -shape->box.min.y)
        offset = a > 0.0f ? -0.13962634f : 0.13962634f;
    const int32_t mode = task->cameraMode;
    const float vh = v->GetHeading();
    // Mode 1, set by braking, aims 90 degrees to one side of the vehicle's heading; the other
    // modes aim to the opposite side.
    float wanted = mode == 1 ? vh + 90.0f * kDeg + offset : vh - 90.0f * kDeg - offset;
    // Keeps the difference within half a turn. Heading 3.0 and wanted -3.0 differ by -6.0, which
    // wraps to 0.283, so wanted becomes 3.283.
    wanted = heading + WrapAngleToPi(wanted - heading);
    float diff = wanted - heading;
    // Depending on the ped's side and the mode, a swing of 90 degrees or more in one direction is
    // turned into one the other way.
    const bool firstPair = (y <= 0.0f && mode == 1) || (y > 0.0f && mode != 1);
    if (firstPair ? diff >= 90.0f * kDeg : diff <= -90.0f * kDeg)
        diff = -diff;
    // The same number limits the difference and scales it, so the heading changes by at most 0.01
    // radians per call in mode 0 and 0.04 in the others.
    const float r = mode == 0 ? 0.1f : 0.2f;
    diff = std::fmax(-r, std::fmin(r, diff));
    *headingChange += r * diff;
    // Lowers the pitch by the same 0.01 or 0.04 until it reaches -10 degrees.
    if (pitch > -10.0f * kDeg)
        *pitchChange -= r * r;
}

// ---- the members

CTaskComplexCarEntry700::CTaskComplexCarEntry700(CVehicleEntity* v, int32_t preference, bool restart)
    : CTaskComplexCarEntry(v)
{
    // kAsDriver is not set, so this member enters as a passenger.
    doorPreference = preference;
    SetMode(kRestartAfterKnockDown, restart);
}

// Copies the settings but none of the progress, so the copy starts from its first child. The move
// state is no constructor argument and is carried over by hand.
CTask* CTaskComplexCarEntry700::Duplicate() const
{
    auto* t = new CTaskComplexCarEntry700(vehicle, doorPreference, modeFlags & kRestartAfterKnockDown);
    if (t)
        t->moveState = moveState;
    return t;
}

// ReadSave must read the fields in the order written here: vehicle, preference, restart. The move
// state is not saved.
void CTaskComplexCarEntry700::WriteSave() const
{
    CTaskSaveRecord::WriteTypeId(*this);
    if (!CTaskSaveRecord::MatchesType(*this, 700))
        return;
    CTaskSaveRecord::WriteVehicleHandle(vehicle);
    CTaskSaveRecord::WriteI32(doorPreference);
    CTaskSaveRecord::WriteU8((modeFlags & kRestartAfterKnockDown) ? 1 : 0);
}

CTask* CTaskComplexCarEntry700::ReadSave()
{
    CVehicleEntity* v = CEntityPools::VehicleFromHandle(CTaskSaveRecord::ReadI32());
    const int32_t preference = CTaskSaveRecord::ReadI32();
    const bool restart = CTaskSaveRecord::ReadU8() != 0;
    return new CTaskComplexCarEntry700(v, preference, restart);
}

CTaskComplexCarEntry701::CTaskComplexCarEntry701(CVehicleEntity* v) : CTaskComplexCarEntry(v) { SetMode(kAsDriver, true); }

CTask* CTaskComplexCarEntry701::Duplicate() const
{
    auto* t = new CTaskComplexCarEntry701(vehicle);
    if (t)
        t->moveState = moveState;
    return t;
}

void CTaskComplexCarEntry701::WriteSave() const
{
    CTaskSaveRecord::WriteTypeId(*this);
    if (CTaskSaveRecord::MatchesType(*this, 701))
        CTaskSaveRecord::WriteVehicleHandle(vehicle);
}

CTask* CTaskComplexCarEntry701::ReadSave()
{
    return new CTaskComplexCarEntry701(CEntityPools::VehicleFromHandle(CTaskSaveRecord::ReadI32()));
}

// Starts without a vehicle; MakeFirstChild takes the one the target sits in by then.
CTaskComplexCarEntry703::CTaskComplexCarEntry703(CPedEntity* target, int32_t time) : CTaskComplexCarEntry(nullptr)
{
    SetMode(kDragOutTarget, true);
    Track(&targetPed, target);
    jackTime = time;
}

CTask* CTaskComplexCarEntry703::Duplicate() const
{
    auto* t = new CTaskComplexCarEntry703(targetPed, jackTime);
    if (t)
        t->moveState = moveState;
    return t;
}

void CTaskComplexCarEntry703::WriteSave() const
{
    CTaskSaveRecord::WriteTypeId(*this);
    if (!CTaskSaveRecord::MatchesType(*this, 703))
        return;
    CTaskSaveRecord::WritePedHandle(targetPed);
    CTaskSaveRecord::WriteI32(jackTime);
}

CTask* CTaskComplexCarEntry703::ReadSave()
{
    CPedEntity* target = CEntityPools::PedFromHandle(CTaskSaveRecord::ReadI32());
    const int32_t time = CTaskSaveRecord::ReadI32();
    return new CTaskComplexCarEntry703(target, time);
}

// The target must be seated as driver or passenger of its vehicle; otherwise the no-op step ends
// the task.
CTask* CTaskComplexCarEntry703::MakeFirstChild(CPedEntity* ped)
{
    CPedEntity* target = targetPed;
    CVehicleEntity* v = target ? target->vehicle : nullptr;
    if (!target || !target->IsInVehicle() || !v || !(v->IsDrivenBy(target) || v->CarriesPassenger(target)))
        return BuildChild(200, ped);
    Track(&vehicle, v);
    // The role follows the target's seat, so that the walk and the door steps head for the door it
    // will be pulled from.
    SetMode(kAsDriver, v->IsDrivenBy(target));
    SetMode(kOpenDoorOnly, false);
    SetMode(kDragOutTarget, true);
    // On vehicles of these kinds the target's door is not asked for, and 0 leaves the preference
    // open.
    const bool noDoorChoice = v->physicsClass == 9 || v->vehicleKind == 2 || HasSeatingFlag(v);
    doorPreference = noDoorChoice ? 0 : CCarDoorAccess::DoorOfOccupant(v, target);
    return CTaskComplexCarEntry::MakeFirstChild(ped);
}

CTask* CTaskComplexCarEntry703::SuperviseChild(CPedEntity* ped)
{
    // The target got out by itself before a door was reserved, so there is nobody left to pull. If
    // the child refuses to stop, the normal supervision carries on.
    if (!inTransit && targetPed && !targetPed->IsInVehicle() && child &&
        child->RequestAbort(ped, ABORT_URGENCY_URGENT, nullptr))
        return BuildChild(200, ped);
    return CTaskComplexCarEntry::SuperviseChild(ped);
}

CTaskComplexCarEntry722::CTaskComplexCarEntry722(CVehicleEntity* v) : CTaskComplexCarEntry(v)
{
    // Together these modes open the left front door and stop there. Finish and MakeFirstChild do
    // not count this as a drive entry, so no 54 or 57 comes from them.
    SetMode(kAsDriver, true);
    SetMode(kOpenDoorOnly, true);
    doorPreference = DOOR_LEFT_FRONT;
}

CTask* CTaskComplexCarEntry722::Duplicate() const
{
    auto* t = new CTaskComplexCarEntry722(vehicle);
    if (t)
        t->moveState = moveState;
    return t;
}

void CTaskComplexCarEntry722::WriteSave() const
{
    CTaskSaveRecord::WriteTypeId(*this);
    if (CTaskSaveRecord::MatchesType(*this, 722))
        CTaskSaveRecord::WriteVehicleHandle(vehicle);
}

CTask* CTaskComplexCarEntry722::ReadSave()
{
    return new CTaskComplexCarEntry722(CEntityPools::VehicleFromHandle(CTaskSaveRecord::ReadI32()));
}

CTaskComplexCarEntry728::CTaskComplexCarEntry728(CVehicleEntity* v, int32_t preference) : CTaskComplexCarEntry(v)
{
    // Without kAsDriver the passenger-room test in MakeFirstChild applies, so a vehicle with no
    // passenger seats is refused.
    SetMode(kOpenDoorOnly, true);
    doorPreference = preference;
}

CTask* CTaskComplexCarEntry728::Duplicate() const
{
    auto* t = new CTaskComplexCarEntry728(vehicle, doorPreference);
    if (t)
        t->moveState = moveState;
    return t;
}

void CTaskComplexCarEntry728::WriteSave() const
{
    CTaskSaveRecord::WriteTypeId(*this);
    if (!CTaskSaveRecord::MatchesType(*this, 728))
        return;
    CTaskSaveRecord::WriteVehicleHandle(vehicle);
    CTaskSaveRecord::WriteI32(doorPreference);
}

CTask* CTaskComplexCarEntry728::ReadSave()
{
    // Read in a statement of its own, because C++ does not fix the order in which arguments are
    // evaluated and the handle comes first in the record.
    CVehicleEntity* v = CEntityPools::VehicleFromHandle(CTaskSaveRecord::ReadI32());
    return new CTaskComplexCarEntry728(v, CTaskSaveRecord::ReadI32());
}
