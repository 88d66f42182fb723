/*
 * Drives a ped through a driver's road rage, attacks on a whole squad, guard duty and standing by
 * an armed squad mate, and sets one ped flag from a script step. In the complex tasks,
 * MakeFirstChild picks the opening step, MakeNextChild reads the type id of the child that ended
 * to pick the next one, and SuperviseChild can swap the running child early; a null child ends the
 * task. The type numbers returned by the children are therefore the state of these small machines.
 * Targets and mates are held as tracked references, changed through RetargetRef and let go in the
 * destructors.
 */
#include "Code/tasks/RoadRageTasks.h"

#include "Code/Core/FrameClock.h"
#include "Code/Core/GameRandom.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/ai/NoOpTask.h"
#include "Code/ai/PedMind.h"
#include "Code/ai/PedSquad.h"
#include "Code/ai/PlayerSightings.h"
#include "Code/audio/AudioSystem.h"
#include "Code/gameplay/WantedState.h"
#include "Code/paths/CarEntryTasks.h"
#include "Code/paths/CarExitTasks.h"
#include "Code/peds/PedEntity.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/tasks/AttackPedTasks.h"
#include "Code/tasks/AttackVehicleTasks.h"
#include "Code/tasks/FaceExpressionTasks.h"
#include "Code/tasks/FaceTargetTasks.h"
#include "Code/tasks/HoldStillTasks.h"
#include "Code/tasks/NamedAnimTasks.h"
#include "Code/tasks/SeekEntityTasks.h"
#include "Code/tasks/TaskLists.h"
#include "Code/vehicles/VehicleEntity.h"

namespace {

constexpr int32_t kFlagFireBeyondRange = 64 + 41;   // flag word 2
constexpr float kRoadRageHoldBlend = 8.0f;
constexpr int32_t kSightingRoadRage = 18;
constexpr int32_t kRoadRagePistol = 22;
constexpr int32_t kBaseballBat = 5;
constexpr int32_t kGolfClub = 2;
constexpr int32_t kShovel = 6;
constexpr int32_t kDriveMissionCruise = 10;
constexpr int32_t kAudioPedEvent = 52;
constexpr int32_t kRadioSuspectInVehicle = 173;
constexpr int32_t kRadioSuspectOnFoot = 175;

// Accepts null, so callers pass squad slots, leaders and tracked references without testing them
// first.
bool IsAlive(const CPedEntity* ped) { return ped && ped->IsLiving() && ped->health > 0.0f; }

// Null for a ped without player data, so callers test the result or treat it as wanted level 0.
CWantedState* WantedOf(const CPedEntity* ped) { return ped && ped->playerData ? ped->playerData->wanted : nullptr; }

float Distance(const CPedEntity* a, const CPedEntity* b) { return (a->GetPosition() - b->GetPosition()).Length(); }

// Only 0 to 7 name a squad; -1 and 8 both give null instead of reading outside the table.
CPedSquad* SquadAt(int32_t index) { return index >= 0 && index < 8 ? &CPedSquad::squadTable[index] : nullptr; }

CTask* AttackPed(CPedEntity* target) { return new CTaskComplexAttackPed(target, -1, 0, 0, 0, 1); }

// The guard and alert tasks recognise this kind of hold by type id 203.
CTask* EndlessHold() { return new CTaskSimpleHoldStill(0, 1, 0, kRoadRageHoldBlend); }

} // namespace

// ---- CTaskComplexRoadRage ----

CTaskComplexRoadRage::CTaskComplexRoadRage(CPedEntity* targetPed) { RetargetRef(target, targetPed); }

CTaskComplexRoadRage::~CTaskComplexRoadRage() { RetargetRef(target, nullptr); }

// Turns a type id into a step. The vehicle steps 907 and 1003 fall back to attacking the ped
// itself when the target has no vehicle, so the child's real type can differ from the one asked
// for, and the type checks elsewhere then see 1000.
CTask* CTaskComplexRoadRage::BuildChild(int32_t type, CPedEntity* ped)
{
    switch (type) {
    case 302:
        return new CTaskSimpleRudeGesture;
    case 701:
        return new CTaskComplexCarEntry701(ped->vehicle);
    case 704:
        return new CTaskComplexGetOutOfCar(ped->vehicle, 0, 0, 1, 0);
    case 907:
        if (target && target->vehicle) {
            const CCollisionShape* shape = target->vehicle->GetCollisionShape();
            // The seek stops 1 unit outside the vehicle's bounding sphere: a sphere of 2.5 gives
            // 3.5, and a vehicle without a shape gives 1.
            const float radius = (shape ? shape->sphere.radius : 0.0f) + 1.0f;
            return new CTaskComplexSeekEntityPosition(CSeekPosCalculatorEntity(), target->vehicle, 20000, 1000, radius,
                                                      2.0f, 0.0f, 2.0f, 6,
                                                      CTaskComplexSeekEntity::SEEK_TIRED_ON_GIVE_UP |
                                                          CTaskComplexSeekEntity::SEEK_FACE_ON_ARRIVAL);
        }
        return AttackPed(target);
    case 920:
        return new CTaskComplexFaceTarget(target, 0.5f, 0.2f);
    case 1000:
        return AttackPed(target);
    case 1003:
        if (target && target->vehicle)
            return new CTaskComplexAttackVehicle(target->vehicle, 0, 0, 0);
        return AttackPed(target);
    default:
        return nullptr;
    }
}

CTask* CTaskComplexRoadRage::MakeFirstChild(CPedEntity* ped)
{
    // The rage needs a ped sitting in a vehicle, since the later steps get out of it and return to
    // it. Targets of ped type 6 are left alone.
    if (!target || !ped->vehicle || !ped->IsInVehicle() || target->pedType == 6)
        return nullptr;
    // Ped types 7 to 16 get the pistol without a roll. The others get a melee weapon about half
    // the time and otherwise keep what they hold.
    if (ped->pedType >= 7 && ped->pedType <= 16) {
        ped->SetPendingWeapon(kRoadRagePistol, 2000);
        ped->SelectWeapon(kRoadRagePistol);
    } else if (GameRandomBelow(100) <= 49) {
        const int32_t roll = GameRandomBelow(100);
        // Rolls up to 33 give the bat, 34 to 66 the golf club and higher ones the shovel, so a
        // roll of 50 gives the golf club.
        const int32_t weapon = roll <= 33 ? kBaseballBat : (roll <= 66 ? kGolfClub : kShovel);
        ped->ReceiveWeapon(weapon, 1);
        ped->SelectWeapon(weapon);
    }
    CPlayerSightings::Offer(kSightingRoadRage, ped);
    // A target on foot is attacked at once. One in a vehicle starts the longer chain: get out 704,
    // face 920, gesture 302, walk over 907, then attack.
    return BuildChild(target->IsInVehicle() ? 704 : 1000, ped);
}

CTask* CTaskComplexRoadRage::MakeNextChild(CPedEntity* ped)
{
    if (!child)
        return nullptr;
    switch (child->GetTypeId()) {
    case 302:
        return BuildChild(907, ped);
    case 701:
        // Back at the wheel: the car drives on under its own AI.
        if (ped->vehicle) {
            ped->vehicle->driveState.driveMission = kDriveMissionCruise;
            ped->vehicle->SetStatus(VEHICLE_STATUS_PHYSICS);
        }
        return nullptr;
    case 704:
        // Still being in the vehicle here means the exit did not work out, so the rage ends
        // instead of gesturing from the seat.
        if (ped->IsInVehicle() || !target)
            return nullptr;
        return BuildChild(920, ped);
    case 907:
        // The vehicle is attacked only with a weapon in hand (type other than 0); an unarmed ped
        // goes for the target itself.
        return BuildChild(target && target->IsInVehicle() && ped->CurrentWeaponType() != 0 ? 1003 : 1000, ped);
    case 920:
        return BuildChild(302, ped);
    // An attack that ends by itself, 1000 or 1003, lands here and finishes the task without a
    // return to the car.
    default:
        return nullptr;
    }
}

CTask* CTaskComplexRoadRage::SuperviseChild(CPedEntity* ped)
{
    if (!child)
        return child;
    if (!target) {
        // The child is only asked to stop and stays current until it ends, whatever it answers.
        child->RequestAbort(ped, ABORT_URGENCY_ASK, nullptr);
        return child;
    }
    const int32_t type = child->GetTypeId();
    // Giving up needs a vehicle to go back to, because step 701 enters ped->vehicle. With one, a
    // target 25 units away has got away, while one at exactly 20 has not.
    const bool gotAway = ped->vehicle && Distance(ped, target) > kGiveUpDistance;
    if (type == 1003) {
        // This comes before the distance test, so a target that left its vehicle far away first
        // gets step 1000, and the next pass sends the ped back to its car.
        if (!target->IsInVehicle())
            return BuildChild(1000, ped);
        if (gotAway)
            return BuildChild(701, ped);
    } else if (type == 1000 && gotAway) {
        return BuildChild(701, ped);
    }
    return child;
}

// ---- CTaskComplexAttackSquad ----

CTaskComplexAttackSquad::CTaskComplexAttackSquad(int32_t squad, CPedEntity* targetPed) : squadIndex(squad)
{
    RetargetRef(target, targetPed);
}

CTaskComplexAttackSquad::~CTaskComplexAttackSquad() { RetargetRef(target, nullptr); }

// The leader's choice is only a fallback: it is left out of the search, and any other member that
// qualifies beats it. If the leader attacks a member 5 units away and another stands at 9, the ped
// takes the one at 9, which spreads the squad over its targets.
CPedEntity* CTaskComplexAttackSquad::ChooseTarget(CPedEntity* ped, bool skipLeader) const
{
    const CPedSquad* attacked = SquadAt(squadIndex);
    if (!attacked)
        return nullptr;
    CPedEntity* candidate = nullptr;
    if (!skipLeader) {
        const CPedSquad* own = FindSquadOfPed(ped);
        CPedEntity* leader = own ? own->LeaderPed() : nullptr;
        // A leader without a ped as target is asked what it would choose itself. That call skips
        // the leader step, so the recursion stops after one level.
        if (leader && leader != ped) {
            if (leader->target && leader->target->GetType() == ENTITY_TYPE_PED)
                candidate = static_cast<CPedEntity*>(leader->target);
            else
                candidate = ChooseTarget(leader, true);
        }
    }
    const bool randomCivilian = ped->creatorKind == PED_CREATOR_RANDOM && ped->pedType != 6;
    CPedEntity* best = nullptr;
    float bestDistance = 0.0f;
    for (CPedEntity* member : attacked->members.slots) {
        if (!member || member == candidate || member == ped || !IsAlive(member) || ArePedsInSameSquad(ped, member))
            continue;
        // A random ped leaves a player the police are already after to them.
        if (member->IsPlayerType() && randomCivilian) {
            const CWantedState* wanted = WantedOf(member);
            if (wanted && wanted->pursuerCount != 0)
                continue;
        }
        const float d = Distance(ped, member);
        // The first member that qualifies is taken without a comparison, so the starting distance
        // of 0 never counts. On a tie the earlier slot stays.
        if (!best || d < bestDistance) {
            best = member;
            bestDistance = d;
        }
    }
    return best ? best : candidate;
}

CTask* CTaskComplexAttackSquad::BuildChild(int32_t type, CPedEntity*)
{
    switch (type) {
    case 200:
        return new CTaskSimpleNoOp;
    case 422:
        return new CTaskSimpleLookAbout(3000 + GameRandomBelow(1000));
    case 1000:
        return AttackPed(target);
    default:
        return nullptr;
    }
}

CTask* CTaskComplexAttackSquad::MakeFirstChild(CPedEntity* ped)
{
    if (!target)
        RetargetRef(target, ChooseTarget(ped, false));
    // Tested again because a target from the constructor or from the leader has not been through
    // the search's own squad test. On failure the no-op child runs, and MakeNextChild then ends
    // the task.
    if (target && !ArePedsInSameSquad(ped, target))
        return BuildChild(1000, ped);
    return BuildChild(200, ped);
}

CTask* CTaskComplexAttackSquad::MakeNextChild(CPedEntity* ped)
{
    RetargetRef(target, nullptr);
    if (!child || child->GetTypeId() != 1000)
        return nullptr;
    RetargetRef(target, ChooseTarget(ped, false));
    // A member that survived the last attack can be chosen again. With nobody left the ped looks
    // about once, and the task ends after that.
    return BuildChild(target ? 1000 : 422, ped);
}

// ---- CTaskComplexPoliceStandGuard ----

CTaskComplexPoliceStandGuard::CTaskComplexPoliceStandGuard(CPedEntity* targetPed) { RetargetRef(target, targetPed); }

CTaskComplexPoliceStandGuard::~CTaskComplexPoliceStandGuard() { RetargetRef(target, nullptr); }

CTask* CTaskComplexPoliceStandGuard::MakeFirstChild(CPedEntity* ped)
{
    ped->SetPedFlag(PED_FLAG_STAY_IN_PLACE, true);
    return EndlessHold();
}

// Whatever ended, the ped goes back to holding, so the guard task does not finish by itself.
CTask* CTaskComplexPoliceStandGuard::MakeNextChild(CPedEntity*) { return EndlessHold(); }

CTask* CTaskComplexPoliceStandGuard::SuperviseChild(CPedEntity* ped)
{
    // The switch between holding and attacking is only for a ped of type 6 guarding against a
    // player; in other cases the current child runs on.
    if (!child || ped->pedType != 6 || !target || !target->IsPlayerType())
        return child;
    const CWantedState* wanted = WantedOf(target);
    const int32_t level = wanted ? wanted->level : 0;
    const int32_t type = child->GetTypeId();
    if (type == 1000) {
        // The voice lines are requested before the level test, so also on the pass that calls the
        // attack off.
        if (target->IsInVehicle() && target->vehicle && target->vehicle->stateByte == 3)
            CAudioSystem::SayGlobalVoice(kAudioPedEvent, kRadioSuspectInVehicle, ped);
        else if (!target->IsInVehicle() && target->HasPhys(PHYS_IN_WATER))
            CAudioSystem::SayGlobalVoice(kAudioPedEvent, kRadioSuspectOnFoot, ped);
        // The swap happens only if the child agrees to stop; a refusal keeps it, and the next pass
        // asks again. The same holds for the change from hold to attack below.
        if (level == 0 && child->RequestAbort(ped, ABORT_URGENCY_URGENT, nullptr))
            return EndlessHold();
    } else if (type == 203 && level != 0) {
        if (child->RequestAbort(ped, ABORT_URGENCY_URGENT, nullptr))
            return AttackPed(target);
    }
    return child;
}

// ---- CTaskComplexAlertSquadMate ----

CTaskComplexAlertSquadMate::CTaskComplexAlertSquadMate(CPedEntity* targetPed) : squadIndex(-1)
{
    RetargetRef(target, targetPed);
}

CTaskComplexAlertSquadMate::CTaskComplexAlertSquadMate(int32_t squad) : squadIndex(squad) {}

CTaskComplexAlertSquadMate::~CTaskComplexAlertSquadMate()
{
    RetargetRef(target, nullptr);
    RetargetRef(mate, nullptr);
}

CTask* CTaskComplexAlertSquadMate::Duplicate() const
{
    // A squad index outranks the current target, which was only picked from that squad. The mate
    // is not copied, since the copy picks its own when it starts.
    if (squadIndex >= 0)
        return new CTaskComplexAlertSquadMate(squadIndex);
    return new CTaskComplexAlertSquadMate(target);
}

CPedEntity* CTaskComplexAlertSquadMate::ChooseTarget() const
{
    if (squadIndex < 0)
        return IsAlive(target) ? target : nullptr;
    const CPedSquad* squad = SquadAt(squadIndex);
    if (!squad)
        return nullptr;
    if (IsAlive(squad->LeaderPed()))
        return squad->LeaderPed();
    // The loop stops before the leader's slot, already tested above. Empty slots fail IsAlive.
    for (int32_t slot = 0; slot < CPedSquad::kLeaderSlot; ++slot)
        if (IsAlive(squad->members.slots[slot]))
            return squad->members.slots[slot];
    return nullptr;
}

CPedEntity* CTaskComplexAlertSquadMate::NearestArmedMate(CPedEntity* ped)
{
    const CPedSquad* squad = FindSquadOfPed(ped);
    if (!squad)
        return nullptr;
    CPedEntity* best = nullptr;
    float bestDistance = 0.0f;
    for (CPedEntity* member : squad->members.slots) {
        if (!member || member == ped || !IsAlive(member) || member->CurrentWeapon().IsMelee())
            continue;
        const float d = Distance(ped, member);
        if (!best || d < bestDistance) {
            best = member;
            bestDistance = d;
        }
    }
    return best;
}

// Needs both target and mate set. The last step holds for a limited time, so the list ends and
// MakeNextChild can start another round with fresh choices.
CTask* CTaskComplexAlertSquadMate::BuildRound() const
{
    auto* list = new CTaskComplexTaskList;
    if (!list)
        return nullptr;
    // The point 1.5 behind the mate: angle 0 of the radial point is straight behind the entity.
    list->AddStep(new CTaskComplexSeekEntityRadial(CSeekTargetPointRadial(1.5f, 0.0f), mate, 50000, 1000, 1.0f, 2.0f,
                                                   0.0f, 2.0f, 6,
                                                   CTaskComplexSeekEntity::SEEK_TIRED_ON_GIVE_UP |
                                                       CTaskComplexSeekEntity::SEEK_FACE_ON_ARRIVAL));
    list->AddStep(new CTaskComplexFaceTarget(target, 0.5f, 0.2f));
    list->AddStep(new CTaskSimpleHoldStill(2000, 0, 0, kRoadRageHoldBlend));
    return list;
}

CTask* CTaskComplexAlertSquadMate::MakeFirstChild(CPedEntity* ped)
{
    // The given target is chosen before it is let go.
    CPedEntity* chosenTarget = ChooseTarget();
    CPedEntity* chosenMate = NearestArmedMate(ped);
    RetargetRef(target, nullptr);
    RetargetRef(mate, nullptr);
    // Without a target or an armed mate the task ends here with both references empty, whereas
    // SuperviseChild puts the ped into an endless hold.
    if (!chosenTarget || !chosenMate)
        return nullptr;
    RetargetRef(target, chosenTarget);
    RetargetRef(mate, chosenMate);
    return BuildRound();
}

CTask* CTaskComplexAlertSquadMate::MakeNextChild(CPedEntity* ped)
{
    // Type 203 as the direct child is the endless hold, not the one inside a round's list, so its
    // end finishes the task.
    if (child && child->GetTypeId() == 203)
        return nullptr;
    return MakeFirstChild(ped);
}

CTask* CTaskComplexAlertSquadMate::SuperviseChild(CPedEntity* ped)
{
    if (!child)
        return child;
    const bool holding = child->GetTypeId() == 203;
    const auto holdEndlessly = [&]() -> CTask* {
        // A ped already holding keeps its hold instead of restarting it on every pass, and a child
        // that refuses to stop is kept too.
        if (holding || !child->RequestAbort(ped, ABORT_URGENCY_URGENT, nullptr))
            return child;
        return new CTaskSimpleHoldStill(-1, 1, 0, kRoadRageHoldBlend);
    };
    if (!IsAlive(target)) {
        // Chosen before the old reference is let go, because with squad index -1 the choice reads
        // target itself. A dead given target then yields null, and the ped holds.
        CPedEntity* chosen = ChooseTarget();
        RetargetRef(target, nullptr);
        RetargetRef(target, chosen);
        if (!target)
            return holdEndlessly();
    }
    if (!IsAlive(mate)) {
        RetargetRef(mate, NearestArmedMate(ped));
        if (!mate)
            return holdEndlessly();
        // A new mate means a new place to stand, so the running list or hold is replaced by a full
        // round.
        if (child->RequestAbort(ped, ABORT_URGENCY_URGENT, nullptr))
            return BuildRound();
    }
    return child;
}

// ---- CTaskSimpleSetFireBeyondRange ----

bool CTaskSimpleSetFireBeyondRange::Perform(CPedEntity* ped)
{
    // Only bit 0 counts: a value of 3 sets the flag and 2 clears it.
    ped->SetPedFlag(kFlagFireBeyondRange, (value & 1) != 0);
    return true;
}
