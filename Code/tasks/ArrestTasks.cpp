/*
 * Runs an officer's arrest of a suspect as a chain of child tasks, each chosen by its type number.
 * SuperviseChild looks for a better child on each pass, MakeNextChild picks a successor when one
 * ends, and BuildChild creates what they choose. The chain fights, tries car doors, waits or
 * seeks, and leads to the gunpoint step, which marks the suspect as being arrested. That flag is
 * shared state: once it is set, other arrest tasks on the same suspect stop fighting and close in
 * for a gunpoint step of their own.
 */
#include <cmath>

#include "Code/Core/GeneralMaths.h"
#include "Code/Core/PlacementMatrix.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/ai/Event.h"
#include "Code/ai/EventTypes.h"
#include "Code/ai/PedMind.h"
#include "Code/gameplay/WantedState.h"
#include "Code/paths/CarDoorAccess.h"
#include "Code/paths/CarEntryTasks.h"
#include "Code/paths/SeatChangeTasks.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/AnimBlendAssociation.h"
#include "Code/scene/ClumpAnimOps.h"
#include "Code/tasks/AttackPedTasks.h"
#include "Code/tasks/AttackVehicleTasks.h"
#include "Code/tasks/GetUpTasks.h"
#include "Code/tasks/PoliceTasks.h"
#include "Code/tasks/SeekEntityTasks.h"
#include "Code/vehicles/VehicleEntity.h"

namespace {

constexpr int32_t kKeep = 200;
// Matches no case in BuildChild, so choosing it stops the child and yields null.
constexpr int32_t kNone = 1302;
constexpr int32_t kArrestAnim = 139;   // "ARRESTgun"
constexpr float kArrestBlend = 4.0f;
constexpr int32_t kPistol = 22;
constexpr int32_t kShotgun = 25;
constexpr int32_t kArrestAmmo = 10;
constexpr int32_t kSpeechArrest = 13;
constexpr int32_t kSpeechGiveUp = 199;
constexpr int32_t kAimBone = 3;
constexpr int32_t kKnockedDownType = 208;
constexpr int32_t kLeaveVehicleType = 704;
constexpr int32_t kHoldDownMs = 100000;
constexpr int32_t kDriverDoor = 10;
constexpr int32_t kPassengerDoor = 8;
constexpr uint8_t kEntryOpenDoorBit = 0x02;   // bit 1 of a car entry's mode byte
constexpr uint8_t kEntryDragOutBit = 0x04;    // bit 2
constexpr uint8_t kVehicleStatusArrest = 9;
constexpr int32_t kStateArrestPlayer = 49;   // the officer holding a suspect

// Tests the pointer as well as the flag, since callers read the vehicle straight after.
bool InVehicle(const CPedEntity* ped) { return ped->IsInVehicle() && ped->vehicle; }

// False while the ped dies, is dead, is arrested or is in one of the states that cannot be left.
bool CanTakeNewState(const CPedEntity* ped)
{
    switch (ped->pedState) {
    case 54:
    case 55:
    case 57:
    case 59:
    case 60:
    case 63:
        return false;
    default:
        return true;
    }
}

bool LyingDown(const CPedEntity* suspect)
{
    if (!suspect->mind)
        return false;
    const auto* down =
        dynamic_cast<CTaskComplexKnockedDown*>(suspect->mind->taskManager.FindCurrentTaskOfType(kKnockedDownType));
    return down && down->IsLyingDown();
}

void HoldDown(CPedEntity* suspect)
{
    // Keeps a knocked-down suspect on the ground for 100 seconds, so that it does not rise before
    // the officer has finished; without such a task nothing changes.
    if (auto* down = dynamic_cast<CTaskComplexKnockedDown*>(
            suspect->mind ? suspect->mind->taskManager.FindCurrentTaskOfType(kKnockedDownType) : nullptr))
        down->SetDownTime(kHoldDownMs);
}

bool GettingOut(const CPedEntity* suspect)
{
    return suspect->mind && suspect->mind->taskManager.FindCurrentTaskOfType(kLeaveVehicleType);
}

// A melee weapon is swapped for the shotgun when owned, else the pistol (given with 10 rounds when missing).
void ArmOfficer(CPedEntity* officer, bool giveWhenMissing)
{
    if (!officer->CurrentWeapon().IsMelee())
        return;
    if (officer->HasWeapon(kShotgun)) {
        officer->SelectWeapon(kShotgun);
        return;
    }
    if (giveWhenMissing && !officer->HasWeapon(kPistol))
        officer->ReceiveWeapon(kPistol, kArrestAmmo);
    officer->SelectWeapon(kPistol);
}

} // namespace

// ---- The gunpoint step (1100) ----

CTaskSimpleArrestPed::CTaskSimpleArrestPed(CPedEntity* suspect) { TrackRef(target, suspect); }

CTaskSimpleArrestPed::~CTaskSimpleArrestPed()
{
    // AnimDeleted clears anim, so a non-null pointer means the animation still exists and was
    // given this task as callback data. The default callback is set before the task goes, since a
    // later AnimDeleted call would write to freed memory.
    const bool wasRunning = anim != nullptr;
    if (anim)
        anim->SetFinishCallback(CDefaultAnimCallback::DefaultAnimCB, nullptr);
    // A non-player suspect seated in a vehicle returns to driving when the step is cut short; a
    // player keeps the arrested state.
    if (wasRunning && target && !target->IsPlayerType() && InVehicle(target) && target->pedState == PED_ARRESTED)
        target->pedState = PED_DRIVING;
    UntrackRef(target);
}

void CTaskSimpleArrestPed::AnimDeleted(CAnimBlendAssociation*, void* task)
{
    auto* self = static_cast<CTaskSimpleArrestPed*>(task);
    self->animDone = 1;
    self->anim = nullptr;
}

bool CTaskSimpleArrestPed::Perform(CPedEntity* ped)
{
    // Without this test the null anim left by AnimDeleted would start the gesture again.
    if (animDone)
        return false;
    if (!anim) {
        if (ped->CurrentWeapon().IsMelee()) {
            ped->ReceiveWeapon(kPistol, kArrestAmmo);
            ped->SelectWeapon(kPistol);
        }
        SgClump* clump = ped->GetClump();
        anim = clump ? AnimClumpBlendAnimation(clump, 0, kArrestAnim, kArrestBlend) : nullptr;
        if (!anim)
            return false;
        anim->flags |= ANIM_ASSOC_PLAYING;
        anim->SetDeleteCallback(AnimDeleted, this);
        if (!target)
            return false;
        if (target->IsPlayerType())
            ped->Speak(kSpeechArrest, 0, 1, 1, 1);
        // A dying or dead suspect keeps its state, though the flag below is still set.
        if (CanTakeNewState(target))
            target->pedState = PED_ARRESTED;
        if (ped->pedType == 6 && target->IsPlayerType()) {
            CPlayerRecord* record = CPlayerRecord::ForPed(target);
            if (record && !record->arrestingOfficer)
                TrackRef(record->arrestingOfficer, ped);
        }
        target->SetPedFlag(PED_FLAG_BEING_ARRESTED, true);
        ped->pedState = kStateArrestPlayer;
        return false;
    }
    // A suspect gone while the anim runs leaves the officer as it stands, aiming at nothing.
    if (!target)
        return false;
    CVec3 aim;
    target->BoneWorldPosition(aim, kAimBone, false);
    const CVec3& p = ped->GetPosition();
    const float heading = DirectionAngleRadians(aim.x, aim.y, p.x, p.y);
    ped->heading = heading;
    ped->desiredHeading = heading;
    if (ped->m_matrix) {
        // The position is saved and put back so that only the rotation changes.
        const CVec3 position = ped->m_matrix->position;
        ped->m_matrix->SetHeadingRotation(heading);
        ped->m_matrix->position = position;
    }
    ped->bodyPose.AimAt(aim, anim->currentTime);
    return false;
}

bool CTaskSimpleArrestPed::RequestAbort(CPedEntity*, AbortUrgency urgency, const CEvent* event)
{
    // An immediate abort is never refused. The animation is blended out at once and the pointer
    // dropped, so the destructor no longer restores a seated suspect's state.
    if (urgency == ABORT_URGENCY_IMMEDIATE) {
        if (anim) {
            anim->blendDelta = -1000.0f;
            anim->SetFinishCallback(CDefaultAnimCallback::DefaultAnimCB, nullptr);
            anim = nullptr;
        }
        return true;
    }
    // Milder requests pass only for a hurt event, which also makes the cast below valid.
    if (!event || event->TypeId() != 9)
        return false;
    const auto* hurt = static_cast<const CEventHurt*>(event);
    // An officer killed first-hand lets the suspect go, to driving or to no state, and takes the
    // flag off so that other officers' tasks no longer see an arrest. A lesser hit ends the step
    // with the suspect still marked.
    if (hurt->result.killed && hurt->isFirstHand && target) {
        target->pedState = InVehicle(target) ? PED_DRIVING : PED_NONE;
        target->SetPedFlag(PED_FLAG_BEING_ARRESTED, false);
    }
    return true;
}

// ---- The arrest (1101) ----

CTaskComplexArrestPed::CTaskComplexArrestPed(CPedEntity* suspect) { TrackRef(target, suspect); }

CTaskComplexArrestPed::~CTaskComplexArrestPed()
{
    UntrackRef(target);
    UntrackRef(lockedVehicle);
}

bool CTaskComplexArrestPed::SuspectNear(const CPedEntity* ped) const
{
    // Within 3 units on the ground and 2 in height: offsets of 2 and 2 give 8 and pass, 3 and 1
    // give 10 and fail.
    const CVec3 d = target->GetPosition() - ped->GetPosition();
    return std::fabs(d.z) <= 2.0f && d.x * d.x + d.y * d.y <= 9.0f;
}

int32_t CTaskComplexArrestPed::CloseInOnLyingSuspect(const CPedEntity* ped)
{
    // The result is only a type for BuildChild, but a near suspect is held down here already, even
    // if the running child then refuses to stop.
    if (!SuspectNear(ped))
        return 907;
    HoldDown(target);
    return 1100;
}

CTask* CTaskComplexArrestPed::BuildChild(int32_t type, CPedEntity* ped)
{
    CVehicleEntity* vehicle = target ? target->vehicle : nullptr;
    switch (type) {
    case 703:
        return new CTaskComplexCarEntry703(target, 100000);
    case 722:
        return new CTaskComplexCarEntry722(vehicle);
    case 728:
        return new CTaskComplexCarEntry728(vehicle, kPassengerDoor);
    case 829:
        return new CTaskSimpleWaitForPedToLeaveCar(target, target->GetPosition() - ped->GetPosition());
    case 907: {
        const float arrival = target->HasPedFlag(PED_FLAG_BEING_ARRESTED) ? 4.0f : 3.0f;
        return new CTaskComplexSeekEntityPosition(CSeekPosCalculatorEntity(), target, 50000, 1000, arrival, 2.0f,
                                                  0.0f, 2.0f, 6, 0);
    }
    case 1000:
        return new CTaskComplexAttackPed(target, -1, 0, 0, 0, 1);
    case 1003:
        return new CTaskComplexAttackVehicle(vehicle, 0, 0, 0);
    case 1100:
        // A suspect at the wheel could otherwise drive off during the step; one in a passenger
        // seat leaves the vehicle untouched.
        if (vehicle && vehicle->IsDrivenBy(target)) {
            vehicle->SetVehicleFlag(VehicleFlag::handbrake, true);
            vehicle->SetStatus(kVehicleStatusArrest);
        }
        return new CTaskSimpleArrestPed(target);
    default:
        return nullptr;
    }
}

CTask* CTaskComplexArrestPed::MakeFirstChild(CPedEntity* ped)
{
    if (!target)
        return nullptr;
    restart = 0;
    if (!InVehicle(target))
        return BuildChild(1000, ped);
    const CVehicleEntity* v = target->vehicle;
    if (v->physicsClass == 9 || v->vehicleKind == 2)
        return BuildChild(703, ped);
    if (v->vehicleKind == 5) {
        ArmOfficer(ped, true);
        return BuildChild(1003, ped);
    }
    if (v->IsOverturned() || v->IsLyingSideways())
        return BuildChild(1003, ped);
    return BuildChild(722, ped);
}

CTask* CTaskComplexArrestPed::MakeNextChild(CPedEntity* ped)
{
    if (!target)
        return nullptr;
    const int32_t finished = child ? child->GetTypeId() : -1;
    auto arrived = [this] {
        const auto* seek = static_cast<const CTaskComplexSeekEntity*>(child);
        return (seek->flags & CTaskComplexSeekEntity::SEEK_ARRIVED) != 0;
    };
    // A suspect already being arrested, perhaps by another officer, is approached until the seek
    // reports arrival and then held at gunpoint. A finished gunpoint step is left out here and
    // falls to the default case, which ends the task.
    if (target->HasPedFlag(PED_FLAG_BEING_ARRESTED) && finished != 1100)
        return BuildChild(finished == 907 && arrived() ? 1100 : 907, ped);
    switch (finished) {
    case 703: {
        const auto* entry = static_cast<const CTaskComplexCarEntry*>(child);
        if (LyingDown(target) && !(entry->modeFlags & kEntryDragOutBit) && SuspectNear(ped)) {
            HoldDown(target);
            return BuildChild(1100, ped);
        }
        return BuildChild(1000, ped);
    }
    case 722:
    case 728: {
        const auto* entry = static_cast<const CTaskComplexCarEntry*>(child);
        const bool doorBit = (entry->modeFlags & kEntryOpenDoorBit) != 0;
        // Remembers a vehicle that will not open for this officer, so that SuperviseChild does not
        // send it back to the same doors.
        if (doorBit && target->vehicle && !target->vehicle->IsOpenForPed(ped))
            RetargetRef(lockedVehicle, target->vehicle);
        // A living suspect who is out, is getting out or met the door bit must be fought first.
        // One still seated without these, or a dead one, goes straight to gunpoint.
        if (target->IsLiving() && (!InVehicle(target) || doorBit || GettingOut(target)))
            return BuildChild(1000, ped);
        return BuildChild(1100, ped);
    }
    case 829:
        return BuildChild(1000, ped);
    case 907:
        if (LyingDown(target) && arrived() && SuspectNear(ped)) {
            HoldDown(target);
            return BuildChild(1100, ped);
        }
        return BuildChild(1000, ped);
    case 1000: {
        if (target->health <= 0.0f)
            return BuildChild(1100, ped);
        if (LyingDown(target))
            return BuildChild(CloseInOnLyingSuspect(ped), ped);
        const CWantedState* wanted = target->playerData ? target->playerData->wanted : nullptr;
        if (ped->pedType != 6 && target->IsPlayerType() && wanted && wanted->stateByte != 0)
            return nullptr;
        return BuildChild(1000, ped);
    }
    default:
        return nullptr;
    }
}

CTask* CTaskComplexArrestPed::SuperviseChild(CPedEntity* ped)
{
    int32_t next = kKeep;
    if (!target || target->health <= 0.0f) {
        next = kNone;
    } else if (restart) {
        // A refused abort leaves restart set, so the next pass asks again.
        if (child->RequestAbort(ped, ABORT_URGENCY_URGENT, nullptr))
            return MakeFirstChild(ped);
        return child;
    } else {
        const int32_t type = child->GetTypeId();
        if (target->HasPedFlag(PED_FLAG_BEING_ARRESTED) && type != 1100 && type != 907) {
            next = 907;
        } else if (type == 703 || type == 1003) {
            if (!InVehicle(target))
                next = 1000;
        } else if (type == 722 || type == 728) {
            const CVec3 d = target->GetPosition() - ped->GetPosition();
            CVehicleEntity* v = target->vehicle;
            const int32_t mine = type == 722 ? kDriverDoor : kPassengerDoor;
            const int32_t other = type == 722 ? kPassengerDoor : kDriverDoor;
            // Tested before the doors: a suspect climbing out within 5 units is waited for, not
            // chased round the car.
            if (GettingOut(target) && d.LengthSquared() < 25.0f && target->IsInVehicle()) {
                next = 829;
            } else if (!InVehicle(target)) {
                next = 1000;
            } else if (!CCarDoorAccess::IsDoorClear(v, mine, nullptr)) {
                // A blocked door sends the officer to the other one. If both are blocked, a
                // driver-door attempt goes on, while a passenger-door attempt turns into an attack
                // on the vehicle.
                if (CCarDoorAccess::IsDoorClear(v, other, nullptr)) {
                    next = type == 722 ? 728 : 722;
                } else if (type == 728) {
                    ArmOfficer(ped, false);
                    next = 1003;
                }
            }
        } else if (type == 1000) {
            if (LyingDown(target)) {
                next = CloseInOnLyingSuspect(ped);
            } else if (InVehicle(target)) {
                CVehicleEntity* v = target->vehicle;
                const CWantedState* wanted = CPlayerRecord::GetWanted(-1);
                if (v->physicsClass == 5 || v->vehicleKind == 3 || v->vehicleKind == 4) {
                    ArmOfficer(ped, false);
                    next = 1003;
                } else if (!ped->CurrentWeapon().IsMelee() && !(wanted && wanted->IsAmongNearestPursuers(ped, 2))) {
                    // The two nearest pursuers go for the doors; an officer farther back with a
                    // non-melee weapon attacks the vehicle instead. With no wanted state, an
                    // officer so armed attacks too.
                    next = 1003;
                } else if (v != lockedVehicle) {
                    // Reached only for a vehicle not found locked; a locked one leaves the fight
                    // running. As in MakeFirstChild the vehicle's kind and pose decide, but a
                    // suspect already getting out is left to do so.
                    if (GettingOut(target))
                        next = kKeep;
                    else if (v->physicsClass == 9 || v->vehicleKind == 2)
                        next = 703;
                    else if (v->IsOverturned() || v->IsLyingSideways())
                        next = 1003;
                    else
                        next = 722;
                }
            }
        }
        const CWantedState* wanted = target->playerData ? target->playerData->wanted : nullptr;
        if (target->IsPlayerType() && wanted && wanted->stateByte == 1)
            ped->Speak(kSpeechGiveUp);
    }
    if (next == kKeep)
        return child;
    // A refusal drops the choice; it is worked out afresh on the next pass.
    if (!child->RequestAbort(ped, ABORT_URGENCY_URGENT, nullptr))
        return child;
    return BuildChild(next, ped);
}
