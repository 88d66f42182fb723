/*
 * Plays out a jacking from both ends. The jacker's 820 runs at the door while the victim's 824
 * decides how the occupant leaves: 704 when it gets out by itself, otherwise 823, followed by 206
 * to stand up. Inside 823 the chain is 821 then 822 for a drag-out, or 834 then 816 for a fall,
 * and the placement that 823 owns is lent to the animated steps. Two-wheeler riders go through
 * 826, which watches the jacker's anim to time its own and ends by posting an event to the rider's
 * mind. Apart from 822, which refuses every abort, these tasks accept only an immediate one.
 */
#include "Code/paths/JackingTasks.h"

#include "Code/Core/FrameClock.h"
#include "Code/Core/GameRandom.h"
#include "Code/Core/PlacementMatrix.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/ai/EventThrownOffBike.h"
#include "Code/ai/EventTypes.h"
#include "Code/ai/PedMind.h"
#include "Code/ai/PlacementQueries.h"
#include "Code/paths/CarAnimGroupRecord.h"
#include "Code/paths/CarAnimSteps.h"
#include "Code/paths/CarDoorAccess.h"
#include "Code/paths/CarExitTasks.h"
#include "Code/paths/CarPedPlacement.h"
#include "Code/paths/SeatChangeTasks.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/AnimBlendAssociation.h"
#include "Code/scene/ClumpAnimOps.h"
#include "Code/tasks/GetUpTasks.h"
#include "Code/tasks/FurnitureTasks.h"
#include "Code/vehicles/CarEntity.h"
#include "Code/vehicles/MotorbikeEntity.h"
#include "Code/vehicles/VehicleEntity.h"

namespace {

constexpr int32_t kFloorHitFront = 39;   // "FLOOR_hit_f"
constexpr int32_t kFloorHit = 36;        // "FLOOR_hit"
constexpr uint16_t kFaceDownFlag = 0x800;

// Points a tracked slot at another entity. The old entity must be untracked while the slot still
// holds it, and before the slot is overwritten, because tracking is registered by slot address.
// Passing null only releases, which is how the destructors use it.
template <typename T>
void JackingTrack(T** slot, T* entity)
{
    auto** s = reinterpret_cast<CWorldEntity**>(slot);
    if (*slot)
        (*slot)->UntrackPointer(s);
    *slot = entity ? static_cast<T*>(entity->TrackPointer(s)) : nullptr;
}

int32_t TypeOf(const CTask* task) { return task ? task->GetTypeId() : -1; }

// A shut car door (state 0 or 2) is left open (1 or 3).
void RaiseDoorDamage(CVehicleEntity* v, int32_t door)
{
    // Vehicles of another physics class, or that are not a CCarEntity, have no door states here
    // and are left alone.
    CCarEntity* car = v->physicsClass == 0 ? dynamic_cast<CCarEntity*>(v) : nullptr;
    if (!car)
        return;
    const uint8_t state = car->damageState.DoorStateById(door);
    // State 0 becomes 1 and 2 becomes 3. Other states stay as they are, so a second call on the
    // same door changes nothing.
    if (state == 0 || state == 2)
        car->damageState.SetDoorStateById(door, static_cast<uint8_t>(state + 1));
}

// The lines of both sides draw ten bits of one number; 512 is on the victim's side for the pull-out.
int32_t JackDraw() { return GameRandom() & 0x3FF; }

} // namespace

// ---- the lines

int32_t CarJackLines::VictimCry(const CVehicleEntity* v) { return v->soundEmitter.GetSoundClass() == 0 ? 118 : 119; }

int32_t CarJackLines::JackerLine(const CVehicleEntity* v, const CPedEntity* victim)
{
    switch (v->soundEmitter.GetSoundClass()) {
    case 1: return 121;
    case 2: return 124;
    case 0: return victim && victim->voiceEmitter.IsFemale() ? 122 : 123;
    default: return 0;
    }
}

// A negative result from Speak means the line was refused, and a null ped counts as refused too.
// The second side is tried only then, so one call gets at most one accepted line.
void CarJackLines::SayPair(const CVehicleEntity* v, CPedEntity* victim, CPedEntity* jacker, bool victimFirst)
{
    auto cry = [&] { return victim ? victim->Speak(VictimCry(v)) : -1; };
    auto line = [&] { return jacker ? jacker->Speak(JackerLine(v, victim)) : -1; };
    if (victimFirst) {
        if (cry() < 0)
            line();
    } else if (line() < 0) {
        cry();
    }
}

// ---- 820

bool CTaskSimpleCarPullOut::SkipsDragOut(int32_t group, int32_t door)
{
    // Both sides ask this question, 820 before it animates and 824 before it picks a child, so for
    // the same door they agree. With group 15 the jacker's step ends at once and the victim starts
    // 704; with group 16 that happens only at the right front door.
    return group == 15 || group == 24 || (group == 16 && door == DOOR_RIGHT_FRONT);
}

// The rider's task 826 searches the jacker's clump for 365 and 364 to time its reaction, so a
// change of these ids has to be carried over there.
int32_t CTaskSimpleCarPullOut::StepAnim(CPedEntity*)
{
    if (door == DOOR_RIGHT_FRONT || door == DOOR_RIGHT_REAR)
        return 365;
    return door == DOOR_FRONT_ENTRY ? 366 : 364;
}

bool CTaskSimpleCarPullOut::Perform(CPedEntity* ped)
{
    if (finished || !vehicle)
        return true;
    if (SkipsDragOut(vehicle->EnterExitAnimGroup(), door))
        return true;
    // Runs once. The left front door, and a door that has no seat of its own, stand for the
    // driver; other doors give the occupant behind them. The victim may be null, and then only the
    // jacker can speak. Draws 0 to 512 let the victim go first, which is 513 of the 1024 values.
    if (!m_started) {
        m_started = true;
        StartAnim(ped);
        CPedEntity* victim = door == DOOR_LEFT_FRONT || CCarDoorAccess::SeatOfDoor(vehicle, door) < 0
                                 ? vehicle->driver
                                 : CCarDoorAccess::OccupantOfDoor(vehicle, door);
        if (victim)
            CarJackLines::SayPair(vehicle, victim, ped, JackDraw() < 513);
    }
    if (anim)
        DriveDoor(ped, -1.0f);
    return finished;
}

void CTaskSimpleCarPullOut::OnFinished(CAnimBlendAssociation*)
{
    if (!vehicle)
        return;
    // The finish callback carries no ped, hence the null. The damage state is raised as well so
    // that a shut car door is recorded as open after the anim has stopped driving it.
    DriveDoor(nullptr, 1.0f);
    RaiseDoorDamage(vehicle, door);
}

bool CTaskSimpleCarPullOut::RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event)
{
    // Milder requests are refused, so the pull-out plays to its end. An immediate one cuts the
    // anim short, and the door is then driven to the same 1.0 as on a normal finish.
    if (urgency != ABORT_URGENCY_IMMEDIATE)
        return false;
    CTaskSimpleCarAnimStep::RequestAbort(ped, urgency, event);
    DriveDoor(ped, 1.0f);
    return true;
}

// ---- 821

int32_t CTaskSimpleCarJacked::StepAnim(CPedEntity*)
{
    return door == DOOR_RIGHT_FRONT || door == DOOR_RIGHT_REAR ? 379 : 378;
}

// Works in two phases: the drag anim until finished is set, then one floor-hit anim. The floor hit
// is started but not waited for: the call that starts it returns false and the next one ends the
// task.
bool CTaskSimpleCarJacked::Perform(CPedEntity* ped)
{
    if (!vehicle)
        return true;
    if (!m_started) {
        m_started = true;
        CCarDoorAccess::StopPartialAnimsAndIdle(ped);
        StartAnim(ped);
        // The drag anim's own flag decides which floor hit follows, 39 when it is set and 36
        // otherwise. It is read here, at the start, because anim may be gone by the time the floor
        // phase needs it.
        if (anim)
            floorHitFront = (anim->flags & kFaceDownFlag) != 0;
    }
    if (!finished) {
        // A ped that has left the vehicle in the meantime has nothing left to be dragged from, so
        // the step ends without a floor hit.
        if (!ped->IsInVehicle())
            return true;
        if (anim) {
            // The placement is borrowed from the parent, so the mode set here also holds for
            // whoever uses it afterwards. When 823's first step builds this task driveDoor is
            // false, which leaves the door to the jacker's 820.
            if (anim->currentTime > kOwnPositionTime && placement)
                placement->mode = 2;
            if (driveDoor)
                DriveDoor(ped, -1.0f);
        }
        return false;
    }
    SgClump* clump = ped->GetClump();
    if (!clump)
        return true;
    // A floor hit of group 0 already on the clump counts as done, which avoids starting a second
    // one over it.
    for (int32_t id : {kFloorHitFront, kFloorHit})
        if (const CAnimBlendAssociation* a = AnimClumpGetAssociation(clump, id); a && a->groupId == 0)
            return true;
    if (m_floorStarted)
        return true;
    m_floorStarted = true;
    AnimClumpBlendAnimation(clump, 0, floorHitFront ? kFloorHitFront : kFloorHit, 1000.0f);
    return false;
}

// Three cases keep the victim from jumping. After the finish, with anim gone, the drag anim is
// looked up on the clump by id and still positions the ped. Before the anim has any blend weight
// the ped is held on its seat. In between, the base step aligns it.
bool CTaskSimpleCarJacked::AlignPed(CPedEntity* ped)
{
    if (!vehicle)
        return true;
    if (finished && !anim) {
        if (SgClump* clump = ped->GetClump())
            if (const CAnimBlendAssociation* a = AnimClumpGetAssociation(clump, m_animId); a && placement)
                placement->PlacePedByAnimProgress(ped, vehicle, a);
        return true;
    }
    if (!finished && !(anim && anim->blendAmount != 0.0f)) {
        ped->UpdateSeatPosition();
        return true;
    }
    return CTaskSimpleCarAnimStep::AlignPed(ped);
}

bool CTaskSimpleCarJacked::RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event)
{
    if (urgency != ABORT_URGENCY_IMMEDIATE)
        return false;
    CTaskSimpleCarAnimStep::RequestAbort(ped, urgency, event);
    DriveDoor(ped, 1.0f);
    return true;
}

// ---- 822

CTaskSimpleCarJackedSetOut::CTaskSimpleCarJackedSetOut(CVehicleEntity* v, int32_t d) : door(d)
{
    JackingTrack(&vehicle, v);
}

CTaskSimpleCarJackedSetOut::~CTaskSimpleCarJackedSetOut() { JackingTrack<CVehicleEntity>(&vehicle, nullptr); }

// Does the whole set-down in one call and always ends. The ped must leave its seat first, since
// the position, collision and idle state that follow belong to a ped on foot.
bool CTaskSimpleCarJackedSetOut::Perform(CPedEntity* ped)
{
    CVehicleEntity* v = vehicle;
    if (!ped->vehicle || !v)
        return true;
    if (v->driver == ped) {
        // Only a leaving driver changes the vehicle itself: a police lock is opened, and a police
        // model driven by a type 6 ped stops counting as police.
        v->DropDriver(true);
        if (v->doorLock == DOOR_LOCK_POLICE)
            v->doorLock = DOOR_LOCK_UNLOCKED;
        if (ped->pedType == 6 && v->IsPoliceModel())
            v->SetCountedAsPolice(false);
    } else {
        v->DropPassenger(ped);
    }

    ped->SetPedFlag(PED_FLAG_IN_VEHICLE, false);
    CTaskSimpleRemoveFromCar::RestoreDefaultTask(ped);
    ped->SetAllAnimsRunning();
    ped->m_flags |= ENTITY_FLAG_USES_COLLISION;
    ped->RestoreStowedWeapon();

    // Down beside the door by the jacked anim's root travel, less where the get-up anim starts.
    const CVec3 d = CCarAnimGroupRecord::ForVehicle(v).Displacement(door == DOOR_RIGHT_FRONT || door == DOOR_RIGHT_REAR
                                                                          ? 6
                                                                          : 5);
    // The get-up anim does not begin at the ped's origin, so its start is subtracted to make it
    // begin where the drag ended. A travel of (-1.5, 0.2) with a start of (0.1, 0.3) gives (-1.6,
    // -0.1). Height is left at 0 because the point is snapped to the ground.
    const CVec3& g = CInteriorAnimOffsets::getupStart;
    const CVec3 offset(d.x - g.x, d.y - g.y, 0.0f);
    // The offset is in the ped's own frame, so it is turned by the ped's matrix before the heading
    // below is replaced by the vehicle's.
    CVec3 point = ped->GetPosition() + MultiplyDirection(ped->GetFullMatrix(), offset);
    SnapPointToGround(point);
    ped->moveSpeed = CVec3(0.0f, 0.0f, 0.0f);
    ped->SetPosition(point);

    ped->heading = ped->desiredHeading = v->GetHeading();
    ped->ApplyHeading();
    // When the computed spot is obstructed, the general placing beside the vehicle overrides the
    // position set above.
    if (!CCarDoorAccess::IsDoorClear(v, door, &offset))
        ped->PlaceOutsideVehicle(door, v, true);

    ped->SetPedFlag(PED_FLAG2_HEADING_TO_DOOR, true);
    ped->ChangeState(PED_IDLE);
    ped->RequestMoveState(1);
    ped->UpdateMoveAnim();
    return true;
}

// ---- 823

CTaskComplexCarDraggedOut::CTaskComplexCarDraggedOut(CVehicleEntity* v, int32_t d, bool fall) : door(d), fallOut(fall)
{
    JackingTrack(&vehicle, v);
}

CTaskComplexCarDraggedOut::~CTaskComplexCarDraggedOut()
{
    JackingTrack<CVehicleEntity>(&vehicle, nullptr);
    delete placement;
    placement = nullptr;
}

// The placement is handed to 821 and 834 without giving it up; this task frees it. The last
// argument of 816 is 0 for a fall and 1 for a drag.
CTask* CTaskComplexCarDraggedOut::BuildChild(int32_t type)
{
    switch (type) {
    case 816: return new CTaskSimpleRemoveFromCar(vehicle, door, fallOut ? 0 : 1);
    case 821: return new CTaskSimpleCarJacked(vehicle, door, placement, fallOut);
    case 822: return new CTaskSimpleCarJackedSetOut(vehicle, door);
    case 834: return new CTaskSimpleCarFallOut(vehicle, door, placement);
    default: return nullptr;
    }
}

CTask* CTaskComplexCarDraggedOut::MakeFirstChild(CPedEntity* ped)
{
    if (!ped->IsInVehicle() || !ped->vehicle || !vehicle)
        return nullptr;
    // The victim is still seated here, so the driver seen is the one about to be removed. A player
    // driver gives the remote-home status; another driver, or none, gives abandoned.
    if (door == DOOR_LEFT_FRONT)
        vehicle->SetStatus(vehicle->driver && vehicle->driver->IsPlayerType() ? VEHICLE_STATUS_PLAYER_REMOTE_HOME
                                                                              : VEHICLE_STATUS_ABANDONED);
    ped->ApplyHeading();
    ped->ChangeState(PED_NONE);
    // A placement from an earlier start is freed first, so running the first step again does not
    // leak it.
    delete placement;
    placement = new CCarPedPlacement(CVec3(0.0f, 0.0f, 0.0f), 0, 0, door);
    return BuildChild(fallOut ? 834 : 821);
}

// 821 leads to 822 and 834 to 816; after either of those the task ends. It also ends early if the
// ped is already out or the vehicle is gone.
CTask* CTaskComplexCarDraggedOut::MakeNextChild(CPedEntity* ped)
{
    if (!ped->IsInVehicle() || !ped->vehicle || !vehicle)
        return nullptr;
    switch (TypeOf(child)) {
    case 834: return BuildChild(816);
    case 821: return BuildChild(822);
    default: return nullptr;
    }
}

bool CTaskComplexCarDraggedOut::RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event)
{
    if (urgency != ABORT_URGENCY_IMMEDIATE)
        return false;
    if (child)
        child->RequestAbort(ped, urgency, event);
    // An interrupted victim must not stay in its seat, so the set-down is performed on the spot by
    // a temporary 822. It does nothing if the ped has no vehicle any more.
    CTaskSimpleCarJackedSetOut setOut(vehicle, door);
    setOut.Perform(ped);
    return true;
}

// ---- 824

CTaskComplexCarBeJacked::CTaskComplexCarBeJacked(CVehicleEntity* v, int32_t d) : door(d) { JackingTrack(&vehicle, v); }

CTaskComplexCarBeJacked::~CTaskComplexCarBeJacked() { JackingTrack<CVehicleEntity>(&vehicle, nullptr); }

CTask* CTaskComplexCarBeJacked::BuildChild(int32_t type, CPedEntity* ped)
{
    switch (type) {
    case 206: return new CTaskComplexStandUp;
    case 704: {
        const int32_t group = ped->vehicle ? ped->vehicle->EnterExitAnimGroup() : 0;
        // The ped gets out on the right front side, except in group 24, which uses the left front.
        return new CTaskComplexGetOutOfCar(ped->vehicle, group == 24 ? DOOR_LEFT_FRONT : DOOR_RIGHT_FRONT, 0, false,
                                           true);
    }
    case 816: return new CTaskSimpleRemoveFromCar(ped->vehicle, door, 1);
    case 823: return new CTaskComplexCarDraggedOut(vehicle, door, false);
    default: return nullptr;
    }
}

CTask* CTaskComplexCarBeJacked::MakeFirstChild(CPedEntity* ped)
{
    if (vehicle) {
        if (ped == CPlayerRecord::GetPed(CPlayerRecord::currentPlayer))
            vehicle->soundEmitter.OnPlayerExiting();
        if (vehicle->driver == ped && !ped->IsPlayerType())
            ped->PickVehiclePreference();
    }
    const int32_t group = ped->vehicle ? ped->vehicle->EnterExitAnimGroup() : 0;
    if (CTaskSimpleCarPullOut::SkipsDragOut(group, door))
        return BuildChild(704, ped);
    // The sound depends on group and, for the first set, on the door: group 0 gives 70 at the
    // right front, 69 at the left front and none at a rear door, while group 17 gives 73 at any
    // door. Unlisted groups stay silent.
    int32_t cry = -1;
    switch (group) {
    case 0: case 13: case 14: case 18: case 19: case 22: case 23: case 28:
        cry = door == DOOR_RIGHT_FRONT ? 70 : door == DOOR_LEFT_FRONT ? 69 : -1;
        break;
    case 1: cry = 71; break;
    case 17: cry = 73; break;
    default: break;
    }
    if (cry >= 0)
        ped->soundEmitter.OnEvent(cry, nullptr, 0, 0, 0, 0.0f, 1.0f);
    return BuildChild(823, ped);
}

// Only a drag-out has a follow-up. After 704, or after the stand-up itself, the task ends.
CTask* CTaskComplexCarBeJacked::MakeNextChild(CPedEntity* ped)
{
    if (TypeOf(child) != 823)
        return nullptr;
    if (ped->IsLiving() && ped->health > 0.0f)
        return BuildChild(206, ped);
    // A dead victim does not get up: it hears of its own death instead.
    if (ped->mind)
        ped->mind->eventQueue.Post(CEventKind10(0), 0);
    return nullptr;
}

bool CTaskComplexCarBeJacked::RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event)
{
    if (urgency != ABORT_URGENCY_IMMEDIATE)
        return false;
    return !child || child->RequestAbort(ped, urgency, event);
}

// ---- 826

CTaskSimpleCarKnockedOffBike::CTaskSimpleCarKnockedOffBike(CVehicleEntity* v, int32_t d, int32_t time, CWorldEntity* j,
                                                           int32_t value)
    : CTaskSimpleCarAnimStep(v, d, nullptr), jackTime(time), eventValue(value)
{
    JackingTrack(&jacker, j);
}

CTaskSimpleCarKnockedOffBike::~CTaskSimpleCarKnockedOffBike()
{
    JackingTrack<CWorldEntity>(&jacker, nullptr);
    delete placement;
    placement = nullptr;
}

// Right rear and left rear choose 106, the other doors 105. Perform also calls this directly when
// the hit anim could not be started.
void CTaskSimpleCarKnockedOffBike::OnFinished(CAnimBlendAssociation*)
{
    nextAnim = door == DOOR_RIGHT_REAR || door == DOOR_LEFT_REAR ? kFallRight : kFallOff;
}

bool CTaskSimpleCarKnockedOffBike::Perform(CPedEntity* ped)
{
    SgClump* clump = ped->GetClump();
    if (!vehicle)
        return true;
    if (!ped->IsInVehicle() && !anim)
        return true;

    // nextAnim doubles as the progress mark. The first call after the finish blends in the fall,
    // posts the event and resets it to kNoAnim; the call after that sees kNoAnim and ends the
    // task.
    if (finished) {
        if (nextAnim == kNoAnim)
            return true;
        if (clump)
            AnimClumpBlendAnimation(clump, 0, nextAnim, 100.0f);
        // Only the low byte of eventValue is kept and bit 8 is set on top, so 0x205 is sent as
        // 0x105.
        CEventThrownOffBike thrown(vehicle, vehicle->moveSpeed, vehicle->m_damagePoint, 55, 0, jackTime, jacker, 0.0f,
                                   0.0f, (eventValue & 0xFF) | 0x100);
        if (ped->mind)
            ped->mind->eventQueue.Post(thrown, 0);
        nextAnim = kNoAnim;
        return false;
    }

    if (vehicle->driver == ped && !ped->IsPlayerType())
        ped->PickVehiclePreference();
    if (ped->IsPlayerType())
        vehicle->soundEmitter.OnPlayerExiting();

    if (!anim) {
        auto* jackerPed = jacker && jacker->GetType() == ENTITY_TYPE_PED ? static_cast<CPedEntity*>(jacker) : nullptr;
        bool jackerEarly = false;
        // The rider waits for the jacker's pull to get going. The first of the three anims found
        // decides: at 0.2 s the rider holds still, at 0.35 s it reacts. With no such anim, or a
        // jacker that is not a ped, it reacts at once.
        if (SgClump* jackerClump = jackerPed ? jackerPed->GetClump() : nullptr)
            for (int32_t id : {365, 364, 363})
                if (const CAnimBlendAssociation* a = AnimClumpGetAssociation(jackerClump, id)) {
                    jackerEarly = a->currentTime <= kJackerLead;
                    break;
                }
        if (!jackerEarly) {
            // Draws 513 to 1023 let the rider speak first, 511 of the 1024 values. A jacker that
            // is not a ped is passed as null, so only the rider's cry can be heard.
            if (jacker)
                CarJackLines::SayPair(vehicle, ped, jackerPed, JackDraw() > 512);
            m_animId = kHitAnim;
            m_animGroup = CMotorbikeEntity::RideAnimGroup(vehicle);
            if (clump)
                anim = AnimClumpBlendAnimation(clump, m_animGroup, kHitAnim, 8.0f);
            if (anim) {
                anim->SetFinishCallback(FinishCB, this);
            } else {
                // Nothing to play: the rider falls at once.
                finished = true;
                OnFinished(nullptr);
            }
            ped->soundEmitter.OnEvent(72, nullptr, 0, 0, 0, 0.0f, 1.0f);
        }
    }
    // Unlike 821, this task makes its own placement and frees it in its destructor.
    if (!placement)
        placement = new CCarPedPlacement(CVec3(0.0f, 0.0f, 0.0f), 0, 0, door);
    return false;
}

bool CTaskSimpleCarKnockedOffBike::AlignPed(CPedEntity* ped)
{
    // The rider stays on the moving seat throughout the hit anim, for as long as it counts as
    // being in the vehicle.
    if (ped->IsInVehicle() && vehicle)
        ped->UpdateSeatPosition();
    return true;
}

bool CTaskSimpleCarKnockedOffBike::RequestAbort(CPedEntity*, AbortUrgency urgency, const CEvent*)
{
    if (urgency != ABORT_URGENCY_IMMEDIATE)
        return false;
    // Aborting only drops the anim: unlike 823, it neither takes the rider off the vehicle nor
    // posts the thrown-off event here.
    DropAnim();
    return true;
}
