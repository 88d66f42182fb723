/*
 * Runs a ped's attack on another ped as a chain of child tasks, one at a time: on foot, at or into
 * the target's vehicle, out of its own vehicle, waiting or taunting. MakeFirstChild picks the
 * opening child from where both peds are and what weapon is held, MakeNextChild follows a child
 * that has ended, and SuperviseChild replaces a running one when WantedChild names a better type
 * and the child agrees to abort. BuildChild turns type ids into tasks for these three. Shared
 * state is the flag byte, where DoorTest leaves its last result, and a child timer that spaces
 * repeated door tests. The seeking variant reuses the opening choice, but while it has a target it
 * supervises by sight: it searches after losing the target and starts the attack anew on finding
 * it.
 */
#include "Code/tasks/AttackPedTasks.h"

#include <cmath>

#include "Code/Core/AttributeZones.h"
#include "Code/Core/EntityPools.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/GameRandom.h"
#include "Code/Core/PlacementMatrix.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/ai/EventTypes.h"
#include "Code/ai/NoOpTask.h"
#include "Code/ai/PedGeometry.h"
#include "Code/ai/PedMind.h"
#include "Code/ai/PedSquad.h"
#include "Code/gameplay/WantedState.h"
#include "Code/paths/CarDoorAccess.h"
#include "Code/paths/CarEntryTasks.h"
#include "Code/paths/CarExitTasks.h"
#include "Code/peds/PedEntity.h"
#include "Code/peds/PolicePed.h"
#include "Code/tasks/AnimRouteTasks.h"
#include "Code/tasks/AnimTasks.h"
#include "Code/tasks/AttackOnFootTasks.h"
#include "Code/tasks/AttackVehicleTasks.h"
#include "Code/tasks/HoldStillTasks.h"
#include "Code/tasks/NamedAnimTasks.h"
#include "Code/tasks/SignalTasks.h"
#include "Code/tasks/SmallTasks.h"
#include "Code/tasks/TaskLists.h"
#include "Code/tasks/TaskSaveRecord.h"
#include "Code/vehicles/VehicleEntity.h"

namespace {

constexpr int32_t kFlagInCombat = 64 + 22;        // flag word 2
constexpr int32_t kFlagNoJack = 29;               // flag word 1, on the target
constexpr float kHoldBlend = 8.0f;
constexpr int32_t kPistol = 22;
constexpr int32_t kNoChild = -1;

constexpr int32_t kSpeechTauntPlayer = 259;
constexpr int32_t kSpeechTaunt = 258;
constexpr int32_t kSpeechCopKill = 14;
constexpr int32_t kSpeechSeek = 205;
constexpr int32_t kSpeechLostSight = 206;

uint32_t Now() { return CFrameClock::gameTimeMs; }

bool IsGangType(int32_t type) { return type >= 7 && type <= 16; }

// Compares squared horizontal speed with the squared limit, so no root is needed; vertical speed
// is ignored. With x 0.05 and y 0.05 the sum is 0.005, below 0.01, and the vehicle counts as
// still; with x 0.1 and y 0.05 it is 0.0125 and it counts as moving.
bool IsStill(const CVehicleEntity* vehicle)
{
    return vehicle->moveSpeed.x * vehicle->moveSpeed.x + vehicle->moveSpeed.y * vehicle->moveSpeed.y <= 0.1f * 0.1f;
}

bool IsBoat(const CVehicleEntity* vehicle) { return vehicle->physicsClass == 5; }

// The wanted state of the player the attack is about: the target's own when it is a player, else player 0's.
CWantedState* PlayerWanted(const CPedEntity* target)
{
    if (target && target->playerData && target->playerData->wanted)
        return target->playerData->wanted;
    return CPlayerRecord::GetWanted(0);
}

// A missing wanted state reads as "no need to wait" here and as a count of 0 in PursuitCount, so
// callers need no null check of their own.
bool WantedWaitFlag(const CWantedState* wanted) { return wanted && (wanted->flags & 0x4) != 0; }
int32_t PursuitCount(const CWantedState* wanted) { return wanted ? wanted->roadBlockChance : 0; }

// The cast to CPolicePed relies on the type test before it, so the two conditions must stay in
// this order.
bool IsVehicleCrewCop(const CPedEntity* ped)
{
    return ped->pedType == 6 && static_cast<const CPolicePed*>(ped)->crewFlag != 0;
}

// Blends the ped to its idle with a hold-still step performed once in place, before a timed wait.
void SettleToIdle(CPedEntity* ped)
{
    // The step lives on the stack and is performed a single time; it never becomes a child, so the
    // caller is free to return its own wait task.
    CTaskSimpleHoldStill settle(0, 0, 0, kHoldBlend);
    settle.Perform(ped);
}

} // namespace

CTaskComplexAttackPed::CTaskComplexAttackPed(CPedEntity* targetPed, int32_t durationMs, uint32_t behaviour,
                                             int32_t crouchMs, int32_t crouchPercent, uint8_t cover)
    : behaviourFlags(behaviour), crouchDuration(crouchMs), crouchChance(crouchPercent), coverMode(cover),
      startTime(Now()), duration(durationMs)
{
    SetTarget(targetPed);
}

CTaskComplexAttackPed::~CTaskComplexAttackPed() { SetTarget(nullptr); }

// The target pointer is tracked, so every change goes through here; the destructor passes null to
// let go of it.
void CTaskComplexAttackPed::SetTarget(CPedEntity* ped) { RetargetRef(target, ped); }

// The copy takes its own start time, so a time limit runs in full again. Of the flags, only the
// instant aim and the wait option carry over; the door, death and waiting state begin afresh.
CTask* CTaskComplexAttackPed::Duplicate() const
{
    auto* copy = new CTaskComplexAttackPed(target, duration, behaviourFlags, crouchDuration, crouchChance, coverMode);
    if (copy)
        copy->flags = static_cast<uint8_t>(copy->flags | (flags & (FLAG_INSTANT_AIM | FLAG_WAIT_WANTED)));
    return copy;
}

bool CTaskComplexAttackPed::RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event)
{
    // Cleared before the child has answered, so even a refused abort drops the flag;
    // SuperviseChild sets it again on its next run.
    if (ped)
        ped->SetPedFlag(kFlagInCombat, false);
    return CTaskComplex::RequestAbort(ped, urgency, event);
}

void CTaskComplexAttackPed::WriteSave() const
{
    CTaskSaveRecord::WriteTypeId(*this);
    // A derived type such as 1028 stops after its type id, so its record holds no ped handle to
    // read back.
    if (!CTaskSaveRecord::MatchesType(*this, 1000))
        return;
    CTaskSaveRecord::WritePedHandle(target);
}

CTask* CTaskComplexAttackPed::ReadSave()
{
    CPedEntity* ped = CEntityPools::PedFromHandle(CTaskSaveRecord::ReadI32());
    if (CTaskSaveRecord::ReadFailed())
        return nullptr;
    // Only the target survives a save: the restored attack has no time limit (-1), no behaviour
    // flags or crouching, and cover mode 1.
    return new CTaskComplexAttackPed(ped, -1, 0, 0, 0, 1);
}

// The in-vehicle state alone is not enough: the vehicle must also list the target as its driver or
// a passenger, otherwise the result is null and the target is treated as being on foot.
CVehicleEntity* CTaskComplexAttackPed::TargetVehicle() const
{
    if (!target || !target->IsInVehicle() || !target->vehicle)
        return nullptr;
    CVehicleEntity* vehicle = target->vehicle;
    return vehicle->IsDrivenBy(target) || vehicle->CarriesPassenger(target) ? vehicle : nullptr;
}

// A ped told to stay in place never finds a vehicle open, which keeps it from walking off to a
// door for a jack.
bool CTaskComplexAttackPed::IsOpenFor(const CPedEntity* ped, const CVehicleEntity* vehicle) const
{
    return !ped->HasPedFlag(PED_FLAG_STAY_IN_PLACE) && vehicle->IsOpenForPed(ped);
}

// Besides returning the answer it stores it in FLAG_DOOR_REACHABLE, which WantedChild later trusts
// without a new test. A target without a vehicle, or a door number of 0 or less, clears the flag.
bool CTaskComplexAttackPed::DoorTest()
{
    bool reachable = false;
    if (target && target->vehicle) {
        const int32_t door = CCarDoorAccess::DoorOfOccupant(target->vehicle, target);
        reachable = door > 0 &&
                    CCarDoorAccess::IsDoorClear(target->vehicle, door, &CCarDoorAccess::jackClearanceOffset);
    }
    flags = static_cast<uint8_t>(reachable ? (flags | FLAG_DOOR_REACHABLE) : (flags & ~FLAG_DOOR_REACHABLE));
    return reachable;
}

// Has to run before ByWeapon is asked, because it may change the weapon in hand: a ped holding a
// melee weapon can leave here with kPistol selected and then gets child 1002 instead of 1001.
void CTaskComplexAttackPed::ApplyArmingRule(CPedEntity* ped) const
{
    if (!target || !target->IsPlayerType() || !target->playerData || !(target->playerData->flags & 0x1))
        return;
    // True when the target stands on an entity other than the one under the ped and is at most 5
    // units away, for instance 4 units off on something the ped is not standing on. Either this or
    // the zone test is enough to go on.
    const bool onOtherGround = target->groundEntity && target->groundEntity != ped->groundEntity &&
                               (target->GetPosition() - ped->GetPosition()).Length() <= 5.0f;
    if (!CAttributeZones::PlayerInNoPoliceZone() && !onOtherGround)
        return;
    // Limits the weapon to ped types 6 to 16, both included, and leaves mission-created peds with
    // what they were given.
    if (ped->pedType < 6 || ped->pedType > 16 || ped->creatorKind == PED_CREATOR_MISSION)
        return;
    ped->ReceiveWeapon(kPistol, 1000);
    ped->SelectWeapon(kPistol);
    ped->RequestMoveState(1);
}

int32_t CTaskComplexAttackPed::ByWeapon(const CPedEntity* ped) const
{
    return ped->CurrentWeapon().IsMelee() ? 1001 : 1002;
}

// The common way out: clears the in-combat flag and answers null, so no child follows.
CTask* CTaskComplexAttackPed::End(CPedEntity* ped) const
{
    ped->SetPedFlag(kFlagInCombat, false);
    return nullptr;
}

// Creates the child for a type id along with the side effects that belong to it; null means that
// no child follows. Children 703, 1001 and 1002 restart the child timer, so the next timed door
// test in WantedChild comes 2000 ms later.
CTask* CTaskComplexAttackPed::BuildChild(int32_t type, CPedEntity* ped)
{
    switch (type) {
    case 200:
        return new CTaskSimpleNoOp;
    case 202:
        SettleToIdle(ped);
        // Both flags together mean a wait for the player to become attackable again, checked by
        // SuperviseChild while it runs, so it may last 10 s; any other wait is 2 s.
        return new CTaskSimpleTimedWait((flags & (FLAG_WAIT_WANTED | FLAG_WAITING)) ==
                                                (FLAG_WAIT_WANTED | FLAG_WAITING)
                                            ? 10000
                                            : 2000);
    case 203:
        return new CTaskSimpleHoldStill(0, 0, 0, kHoldBlend);
    case 703:
        childTimer.Start(kChildTimerMs);
        return new CTaskComplexCarEntry703(target, 0);
    case 704:
        return new CTaskComplexGetOutOfCar(ped->vehicle, 0, 0, 1, 1);
    case 719:
        return new CTaskSimpleCar719(ped->vehicle, 2000);
    case 1001:
        childTimer.Start(kChildTimerMs);
        return new CTaskComplexFightPedOnFoot(target);
    case 1002: {
        childTimer.Start(kChildTimerMs);
        // Read into a local first and then cleared, so only the first gun child aims instantly and
        // later ones get 0.
        const uint8_t instant = (flags & FLAG_INSTANT_AIM) ? 1 : 0;
        flags &= ~FLAG_INSTANT_AIM;
        return new CTaskComplexShootPedOnFoot(target, behaviourFlags, crouchDuration, crouchChance, coverMode, instant);
    }
    case 1003:
        return new CTaskComplexAttackVehicle(target ? target->vehicle : nullptr, 0, 0, 0);
    case 1210: {
        CPedEntity* player = CPlayerRecord::GetPed(0);
        if (target == player) {
            ped->Speak(kSpeechTauntPlayer);
        } else {
            // The taunt line is left out when the target belongs to a squad led by player 0; a
            // target without a squad still gets it.
            const CPedSquad* squad = FindSquadOfPed(target);
            if (!squad || squad->LeaderPed() != player || !player)
                ped->Speak(kSpeechTaunt);
        }
        // Scales 16 random bits to a hold of 0 to 1499 ms: 32768 gives 0.5 * 1500 = 750.
        const int32_t hold = static_cast<int32_t>(static_cast<float>(GameRandom() & 0xffff) / 65536.0f * 1500.0f);
        return new CTaskComplexSignalAtPed(target, hold, 1);
    }
    case 1302:
        // Used when the target has gone: it clears the combat flag like End does and yields no
        // child.
        ped->SetPedFlag(kFlagInCombat, false);
        return nullptr;
    default:
        return nullptr;
    }
}

CTask* CTaskComplexAttackPed::MakeFirstChild(CPedEntity* ped)
{
    flags |= FLAG_DOOR_REACHABLE;
    if (!target)
        return End(ped);
    // A target already dead at the start counts as handled, so SuperviseChild does not break off
    // to taunt and the attack on the body goes on. The wait for the player's wanted state sits in
    // the same block there and is skipped as well.
    if (target->health <= 0.0f)
        flags |= FLAG_DOOR_REACHABLE | FLAG_DEATH_HANDLED;
    CTask* first = nullptr;
    if (ped->IsInVehicle() && ped->vehicle) {
        first = BuildChild(704, ped);
    } else {
        ApplyArmingRule(ped);
        if (CVehicleEntity* vehicle = TargetVehicle()) {
            flags |= FLAG_DOOR_REACHABLE;
            int32_t type = 1003;
            // A jack is considered only for a vehicle that does not fly, is still and is open to
            // this ped; otherwise the vehicle itself is attacked.
            if (!vehicle->Flies() && IsStill(vehicle) && IsOpenFor(ped, vehicle)) {
                // Physics class 9 is attacked from outside when the ped holds a gun; only a ped
                // with a melee weapon goes on to the jack test.
                if (vehicle->physicsClass == 9 && !ped->CurrentWeapon().IsMelee())
                    type = 1003;
                else if (!IsBoat(vehicle) && DoorTest() && !target->HasPedFlag(kFlagNoJack))
                    type = 703;
            }
            first = BuildChild(type, ped);
        } else {
            first = BuildChild(ByWeapon(ped), ped);
        }
    }
    ped->DropCarriedObject(true);
    return first;
}

// Called when the child has ended. Fighting, shooting, vehicle attack, hold-still and no-op
// children end the attack; waits, car entry and car exit lead on to another child.
CTask* CTaskComplexAttackPed::MakeNextChild(CPedEntity* ped)
{
    if (!target || !child)
        return End(ped);
    switch (child->GetTypeId()) {
    case 200:
    case 203:
    case 1001:
    case 1002:
    case 1003:
        return End(ped);
    case 202: {
        const CWantedState* wanted = PlayerWanted(target);
        // A crew cop keeps renewing its wait until the pursuit count is above or below 0, and then
        // starts shooting.
        if (IsVehicleCrewCop(ped))
            return BuildChild(PursuitCount(wanted) != 0 ? 1002 : 202, ped);
        // The wait flag has cleared, so the attack starts over with a fresh look at vehicles and
        // weapons; a wait that ends in any other way ends the task.
        if ((flags & (FLAG_WAIT_WANTED | FLAG_WAITING)) == (FLAG_WAIT_WANTED | FLAG_WAITING) &&
            !WantedWaitFlag(wanted)) {
            flags &= ~FLAG_WAITING;
            return MakeFirstChild(ped);
        }
        return End(ped);
    }
    case 703: {
        const auto* jack = static_cast<const CTaskComplexCarEntry703*>(child);
        return BuildChild(jack->DragOutTarget() ? 1003 : ByWeapon(ped), ped);
    }
    case 704:
        // Still seated after the exit task: child 719 runs and then leads back to 704, so the two
        // alternate until the ped is out.
        if (ped->IsInVehicle() && ped->vehicle)
            return BuildChild(719, ped);
        ApplyArmingRule(ped);
        return BuildChild(ByWeapon(ped), ped);
    case 719:
        return BuildChild(704, ped);
    default:
        return End(ped);
    }
}

// Names the child type that should replace the current one, or kNoChild to keep it. It also acts:
// it may switch weapon, test the door and restart the timer, so call it once per supervision and
// only with a target set.
int32_t CTaskComplexAttackPed::WantedChild(CPedEntity* ped, int32_t current)
{
    int32_t wanted = kNoChild;
    switch (current) {
    case 703:
        if (CVehicleEntity* vehicle = TargetVehicle()) {
            if (!IsStill(vehicle)) {
                wanted = 1003;
            } else if (childTimer.IsDone()) {
                // The door is tested again only when the timer has run out, thus about every 2 s,
                // and a blocked door turns the jack into an attack on the vehicle.
                if (!DoorTest())
                    wanted = 1003;
                childTimer.Start(kChildTimerMs);
            }
        }
        break;
    case 1001:
        if (!ped->CurrentWeapon().IsMelee()) {
            wanted = 1002;
        } else if (target->IsInVehicle() && target->vehicle) {
            CVehicleEntity* vehicle = target->vehicle;
            if (vehicle->Flies())
                wanted = 1003;
            else if (!IsBoat(vehicle) && IsOpenFor(ped, vehicle))
                wanted = DoorTest() ? 703 : 1003;
        }
        break;
    case 1002:
        if (ped->CurrentWeapon().IsMelee() && !ped->IsPlayerType()) {
            wanted = 1001;
        } else if (ped->CurrentWeapon().ammoTotal <= 0 && !ped->IsPlayerType()) {
            // Takes the lowest slot that still has ammunition: with 0, 0, 0, 30 it is slot 3. Only
            // when no slot is loaded does the ped select weapon 0 and go over to fighting; players
            // are left to choose for themselves.
            int32_t loaded = -1;
            for (int32_t slot = 0; slot < CPedEntity::kWeaponSlots && loaded < 0; ++slot)
                if (ped->weapons[slot].ammoTotal > 0)
                    loaded = slot;
            if (loaded >= 0) {
                ped->SwitchToSlot(loaded);
            } else {
                ped->SelectWeapon(0);
                wanted = 1001;
            }
        }
        // Runs after the weapon checks on purpose of order: a target sitting in a vehicle
        // overrides a switch to 1001 decided above.
        if (CVehicleEntity* vehicle = TargetVehicle()) {
            if (vehicle->Flies())
                wanted = 1003;
            else if (!IsBoat(vehicle) && vehicle->physicsClass != 9 && IsStill(vehicle) && IsOpenFor(ped, vehicle))
                wanted = DoorTest() ? 703 : 1003;
        }
        break;
    case 1003: {
        CVehicleEntity* vehicle = target->vehicle;
        if (!target->IsInVehicle() || !vehicle) {
            wanted = ByWeapon(ped);
        } else if (vehicle->GetStatus() == VEHICLE_STATUS_WRECKED) {
            // A wrecked vehicle needs no more attacking, so the ped goes over to the taunt.
            wanted = 1210;
        } else if (target->HasPedFlag(kFlagNoJack) || vehicle->Flies() || IsBoat(vehicle) ||
                   vehicle->physicsClass == 9 || !IsStill(vehicle) || !IsOpenFor(ped, vehicle)) {
            // The last door result is used without a new test. A jack dropped because the car
            // drove off leaves the flag set, so the ped goes for the door again as soon as the car
            // stands still.
            wanted = kNoChild;
        } else if (flags & FLAG_DOOR_REACHABLE) {
            wanted = 703;
        } else if (childTimer.IsDone()) {
            if (DoorTest())
                wanted = 703;
            childTimer.Start(kChildTimerMs);
        }
        break;
    }
    default:
        break;
    }
    return wanted;
}

CTask* CTaskComplexAttackPed::SuperviseChild(CPedEntity* ped)
{
    ped->SetPedFlag(kFlagInCombat, true);
    if (!child)
        return child;
    if (!target) {
        // If the child refuses to abort it stays, and the same request is made on the next run.
        if (child->RequestAbort(ped, ABORT_URGENCY_URGENT, nullptr))
            return BuildChild(1302, ped);
        return child;
    }
    const int32_t current = child->GetTypeId();
    CWantedState* wanted = PlayerWanted(target);
    if (current == 202) {
        // Only cuts the wait short; the restart itself happens in the 202 case of MakeNextChild.
        if ((flags & (FLAG_WAIT_WANTED | FLAG_WAITING)) == (FLAG_WAIT_WANTED | FLAG_WAITING) && !WantedWaitFlag(wanted))
            child->RequestAbort(ped, ABORT_URGENCY_URGENT, nullptr);
        return child;
    }
    // The time limit lets the ped hold still once before the task ends.
    if (duration >= 1 && Now() > startTime + static_cast<uint32_t>(duration) && current != 203) {
        if (child->RequestAbort(ped, ABORT_URGENCY_URGENT, nullptr))
            return new CTaskSimpleHoldStill(0, 0, 0, kHoldBlend);
        return child;
    }

    int32_t next = kNoChild;
    bool decided = false;
    if (!(flags & FLAG_DEATH_HANDLED)) {
        if (target->health <= 0.0f) {
            // The death is marked as handled only after the child lets go, so a refusal means the
            // reaction is tried again next time.
            if (!child->RequestAbort(ped, ABORT_URGENCY_URGENT, nullptr))
                return child;
            flags |= FLAG_DEATH_HANDLED;
            if (current == 1210)
                return child;
            if (ped->pedType == 6 && !target->IsPlayerType())
                ped->Speak(kSpeechCopKill);
            return BuildChild(ped->HasPedFlag(PED_FLAG2_TAUNT_DEAD) ? 1210 : 200, ped);
        }
        // A player who may not be attacked now, or a crew cop with a pursuit count of 0, leads to
        // a wait instead of an attack. FLAG_WAITING is added only for tasks created with the wait
        // option, which gives them the long wait and the restart after it.
        if (target->IsPlayerType() && (WantedWaitFlag(wanted) || (IsVehicleCrewCop(ped) && PursuitCount(wanted) == 0))) {
            next = 202;
            decided = true;
            if ((flags & FLAG_WAIT_WANTED) && WantedWaitFlag(wanted))
                flags |= FLAG_WAITING;
        }
    }
    if (!decided)
        next = WantedChild(ped, current);

    // Ped and target touch entities in different areas: an event goes into the ped's own queue,
    // while the choice of child carries on unchanged.
    if (ped->contactEntity && target->contactEntity && ped->contactEntity->m_area != target->contactEntity->m_area &&
        ped->mind)
        ped->mind->eventQueue.Post(CEventKind67(target), 0);

    // The running child is the default answer, so when it refuses to abort nothing changes and the
    // choice is made again on the next run.
    CTask* answer = child;
    if (next != kNoChild && child->RequestAbort(ped, ABORT_URGENCY_URGENT, nullptr))
        answer = BuildChild(next, ped);

    if (IsGangType(ped->pedType) &&
        ((IsGangType(target->pedType) && (target->pedType == 7 || target->pedType == 9 || target->pedType == 14)) ||
         target == CPlayerRecord::GetPed(0)))
        ped->Speak(target->pedType == 9 ? 18 : (target->pedType == 14 ? 19 : 17));
    return answer;
}

// ---- CTaskComplexSeekAndAttackPed ----

CTaskComplexSeekAndAttackPed::CTaskComplexSeekAndAttackPed(CPedEntity* targetPed)
    : CTaskComplexAttackPed(targetPed, -1, 0, 0, 0, 1),
      lastSeenPosition(targetPed ? targetPed->GetPosition() : CVec3(0.0f, 0.0f, kNeverSeen))
{
}

// Runs again each time the target is found after a search, so the speech is asked for then too.
CTask* CTaskComplexSeekAndAttackPed::MakeFirstChild(CPedEntity* ped)
{
    ped->Speak(kSpeechSeek);
    return CTaskComplexAttackPed::MakeFirstChild(ped);
}

CTask* CTaskComplexSeekAndAttackPed::MakeNextChild(CPedEntity* ped)
{
    const int32_t type = child ? child->GetTypeId() : -1;
    // Only a finished search child (244 or 935) can lead on, and only if the target is in sight
    // again by then; a search that ends in vain ends the task.
    if ((type == 244 || type == 935) && target && lostSightTime == -1)
        return MakeFirstChild(ped);
    return End(ped);
}

CTask* CTaskComplexSeekAndAttackPed::SuperviseChild(CPedEntity* ped)
{
    if (!target)
        return CTaskComplexAttackPed::SuperviseChild(ped);
    if (!child)
        return child;
    const uint32_t now = Now();
    // Keeping sight is easier than regaining it: this test alone is enough while the target is in
    // view, but after a loss the ped must also have a look value for it and face it.
    const bool seen = CPedGeometry::CanPedSeePed(ped, target, true);
    bool found = false;
    if (lostSightTime == -1) {
        if (seen)
            found = true;
        else
            lostSightTime = static_cast<int32_t>(now);
    } else if (seen && ped->mind && ped->mind->LookValue(target, 0) > 0.0f) {
        CVec3 to = target->GetPosition() - ped->GetPosition();
        to.MakeUnit();
        // The dot product of two unit vectors is the cosine of the angle between them: 1 straight
        // ahead, 0 at the ped's side. Larger than the limit means inside the sight cone.
        found = CVec3::Dot(ped->GetFullMatrix().forward, to) > CPedMind::kSightFieldCos;
    }
    const int32_t type = child->GetTypeId();
    if (found) {
        lostSightTime = -1;
        lastSeenPosition = target->GetPosition();
        if (type == 935 || type == 244) {
            if (child->RequestAbort(ped, ABORT_URGENCY_URGENT, nullptr))
                return MakeFirstChild(ped);
        }
        return child;
    }
    // For a loss at 10000 the current child goes on up to and including 15000 and the search
    // begins at 15001, so a short break in sight changes nothing.
    if (now - static_cast<uint32_t>(lostSightTime) <= static_cast<uint32_t>(kLostSightMs))
        return child;
    ped->Speak(kSpeechLostSight);
    // The z value marks whether there is a place to go to: kNeverSeen is not greater than itself,
    // so a target never seen leads to looking about on the spot. Both branches test the child's
    // type first, so a running search is not rebuilt on every run.
    if (lastSeenPosition.z > kNeverSeen) {
        if (type != 935 && child->RequestAbort(ped, ABORT_URGENCY_URGENT, nullptr))
            return new CTaskComplexInvDisturb(lastSeenPosition, target);
    } else if (type != 244 && child->RequestAbort(ped, ABORT_URGENCY_URGENT, nullptr)) {
        auto* list = new CTaskComplexTaskList;
        if (list) {
            list->AddStep(new CTaskSimpleHoldStill(1000, 0, 0, kHoldBlend));
            list->AddStep(new CTaskSimplePlayAnim(ped->animGroup, 4, false, 4.0f));
            list->AddStep(new CTaskSimpleScratchHead);
        }
        return list;
    }
    return child;
}
