/*
 * Runs police officers as trees of tasks: a crew task drives after a target, puts the officer on
 * foot, and starts the foot chase as its child. In each complex task BuildChild turns a step
 * number into a child, MakeNextChild picks the step after one that ended, and SuperviseChild may
 * swap a running child, but only once that child agrees to abort. A null child ends the task. The
 * foot chase shares the wanted record's list of pursuers with other officers, and the crew reads
 * the chase's flags when it ends. The last class is a roam that carries an owned task.
 */
#include "Code/tasks/PoliceTasks.h"

#include "Code/Core/AttributeZones.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/GameRandom.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/ai/EventTypes.h"
#include "Code/ai/PedMind.h"
#include "Code/gameplay/WantedState.h"
#include "Code/objects/WeaponData.h"
#include "Code/paths/CarEntryTasks.h"
#include "Code/paths/CarExitTasks.h"
#include "Code/paths/DriveTasks.h"
#include "Code/paths/TrafficControl.h"
#include "Code/peds/PedEntity.h"
#include "Code/script/ScriptEngine.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/tasks/HoldStillTasks.h"
#include "Code/tasks/NamedAnimTasks.h"
#include "Code/tasks/SeekEntityTasks.h"
#include "Code/vehicles/HandlingData.h"
#include "Code/vehicles/VehicleEntity.h"

namespace {

// Means that the running child stays; it is never passed to BuildChild.
constexpr int32_t kKeep = 200;
// No BuildChild here has a case for this number, so asking for it gives null and ends the chase.
constexpr int32_t kNone = 1302;
constexpr int32_t kScratchAfterEvent = -1;   // the end at wanted level 0: post the vehicle event, scratch the head
constexpr int32_t kNightstick = 3;
constexpr int32_t kPistol = 22;
constexpr int32_t kShotgun = 25;
constexpr int32_t kHoldPlaceFlag = 11;   // the officer holds its ground in a no-police zone
constexpr float kPoliceHoldBlend = 8.0f;
constexpr int32_t kPatrolMs = 3000;
constexpr int32_t kStateArrestPlayer = 49;

// Tests the state as well as the pointer, because ped->vehicle can be set for an officer on foot:
// the chase uses it to find the way back to the car.
bool PoliceInVehicle(const CPedEntity* ped) { return ped->IsInVehicle() && ped->vehicle; }

// Null counts as not alive, so a crew whose partner is gone is treated like one whose partner
// died.
bool Alive(const CPedEntity* ped) { return ped && ped->IsLiving() && ped->health > 0.0f; }

// Squared, so callers compare with squared limits: 16 is 4 units, 25 is 5 and 100 is 10.
float Distance2(const CWorldEntity* a, const CWorldEntity* b) { return (a->GetPosition() - b->GetPosition()).LengthSquared(); }

// From 0 up to just below 1; the largest result is 65535 / 65536.
float Rand16() { return static_cast<float>(GameRandom() & 0xFFFF) / 65536.0f; }

void DrawGun(CPedEntity* ped) { ped->SelectWeapon(ped->HasWeapon(kShotgun) ? kShotgun : kPistol); }

float BoundingRadius(const CWorldEntity* entity)
{
    const CCollisionShape* shape = entity->GetCollisionShape();
    return shape ? shape->sphere.radius : 0.0f;
}

} // namespace

// ---- The chase on foot (1103) ----

CTaskComplexPoliceChasePlayer::~CTaskComplexPoliceChasePlayer()
{
    // The officer is null until MakeFirstChild runs, so a copy that never started removes nobody.
    // Otherwise the officer must leave the list here, or it would keep its place after the chase
    // is gone.
    if (officer && CPlayerRecord::GetPed(-1))
        if (CWantedState* wanted = CPlayerRecord::GetWanted(-1))
            wanted->RemovePursuer(officer);
    UntrackRef(player);
}

bool CTaskComplexPoliceChasePlayer::FindPlayer(CPedEntity* ped)
{
    CPedEntity* best = nullptr;
    float bestDistance = 0.0f;
    for (int32_t i = 0; i < 2; ++i) {
        CPedEntity* candidate = CPlayerRecord::ms_players[i].ped;
        if (!candidate)
            continue;
        const float d2 = Distance2(candidate, ped);
        // Distance times speed must stay below 4, both sides squared. A player 10 units away is
        // left out from speed 0.4 on (100 * 0.16 = 16), one 5 units away only from 0.8.
        if (PoliceInVehicle(candidate) && d2 * candidate->vehicle->moveSpeed.LengthSquared() >= 16.0f)
            continue;
        if (!best || d2 < bestDistance) {
            best = candidate;
            bestDistance = d2;
        }
    }
    // The old player is released before the outcome is known, and the new one is tracked only
    // after the wanted record has accepted the officer.
    UntrackRef(player);
    CWantedState* wanted = CPlayerRecord::GetWanted(-1);
    if (!best || !wanted || !wanted->AddPursuer(ped))
        return false;
    TrackRef(player, best);
    return true;
}

CTask* CTaskComplexPoliceChasePlayer::BuildChild(int32_t type, CPedEntity* ped)
{
    switch (type) {
    case 203:
        return new CTaskSimpleHoldStill(0, 0, 0, kPoliceHoldBlend);
    case 421:
        return new CTaskSimpleScratchHead;
    case 907: {
        CVehicleEntity* own = ped->vehicle;
        // Without a vehicle to return to there is no step, and the chase ends.
        if (!own)
            return nullptr;
        return new CTaskComplexSeekEntityPosition(CSeekPosCalculatorEntity(), own, 50000, 1000,
                                                  BoundingRadius(own) + 1.0f, 2.0f, 0.0f, 2.0f, 6, 0);
    }
    case 1101:
        return player ? new CTaskComplexArrestPed(player) : nullptr;
    default:
        return nullptr;
    }
}

CTask* CTaskComplexPoliceChasePlayer::MakeFirstChild(CPedEntity* ped)
{
    // Stored before the checks, since the destructor needs it to take the officer off the list.
    officer = ped;
    // With the script's police response off the chase gives up at once.
    if (CScriptEngine::policeResponseOn && FindPlayer(ped))
        return BuildChild(1101, ped);
    // Tells the crew task that no pursuit came about: its MakeNextChild reads this bit and then
    // sends the officer on patrol instead of back to the car.
    flags &= static_cast<uint8_t>(~CHASE_PLAYER_FOUND);
    return nullptr;
}

bool CTaskComplexPoliceChasePlayer::StillPursuing(CPedEntity* ped)
{
    CWantedState* wanted = CPlayerRecord::GetWanted(-1);
    auto drop = [&] {
        if (wanted && CPlayerRecord::GetPed(-1))
            wanted->RemovePursuer(ped);
    };
    constexpr uint8_t kZoneBits = CHASE_HOLD_GROUND | CHASE_IN_NO_POLICE_ZONE;
    if (ped->health > 0.0f) {
        const bool inZone = CAttributeZones::PlayerInNoPoliceZone();
        // Only officers with the hold-place flag stop for the zone; others keep pursuing inside
        // it. Both bits are set together, so the officer is dropped once and not again on each
        // call while the player stays inside.
        if (inZone && !(flags & CHASE_HOLD_GROUND)) {
            if (ped->HasPedFlag(kHoldPlaceFlag)) {
                flags |= kZoneBits;
                drop();
            }
        } else if ((flags & CHASE_IN_NO_POLICE_ZONE) && !inZone) {
            // When the player leaves the zone the officer is dropped as well, so this chase winds
            // down rather than resuming.
            flags &= static_cast<uint8_t>(~kZoneBits);
            drop();
        } else if (wanted && wanted->level == 0 && (flags & kZoneBits) == CHASE_HOLD_GROUND) {
            flags &= static_cast<uint8_t>(~kZoneBits);
            drop();
        }
    } else {
        drop();
    }
    if (!wanted)
        return false;
    wanted->CompactPursuers();
    // The list decides, not the flags, so an officer removed from it by other code stops pursuing
    // too.
    return wanted->IsPursuer(ped);
}

void CTaskComplexPoliceChasePlayer::ChooseWeapon(CPedEntity* ped)
{
    const CWantedState* wanted = CPlayerRecord::GetWanted(-1);
    const int32_t level = wanted ? wanted->level : 0;
    // At level 0 the weapon in hand is left alone. From level 2 a gun is drawn only by an officer
    // with weapon type 0; the finer choice below is for level 1.
    if (level == 0)
        return;
    if (level >= 2) {
        if (ped->CurrentWeaponType() == 0)
            DrawGun(ped);
        return;
    }
    const CPedEntity* playerPed = CPlayerRecord::GetPed(-1);
    const bool onEntity = playerPed && playerPed->groundEntity &&
                          playerPed->groundEntity->GetType() != ENTITY_TYPE_BUILDING;
    if (onEntity || ped->pedState == kStateArrestPlayer)
        return;
    if (ped->HasWeapon(kNightstick) && playerPed) {
        const int32_t fire = CWeaponData::Get(playerPed->CurrentWeaponType(), 1).fireType;
        // The nightstick is used only against a player whose weapon is neither instant-hit nor
        // projectile; otherwise the officer draws a gun.
        if (fire != WEAPON_FIRE_INSTANT_HIT && fire != WEAPON_FIRE_PROJECTILE) {
            ped->SelectWeapon(kNightstick);
            return;
        }
    }
    DrawGun(ped);
}

CTask* CTaskComplexPoliceChasePlayer::SuperviseChild(CPedEntity* ped)
{
    if (!CScriptEngine::policeResponseOn)
        return child->RequestAbort(ped, ABORT_URGENCY_URGENT, nullptr) ? nullptr : child;
    int32_t next = kKeep;
    const int32_t type = child->GetTypeId();
    if (!StillPursuing(ped)) {
        if ((flags & CHASE_HOLD_GROUND) &&
            (!ped->HasPedFlag(PED_FLAG_STAY_IN_PLACE) || ped->CurrentWeaponType() != kPistol)) {
            // Done only while the flag or the pistol is missing, so the arrest is not restarted on
            // every call.
            ped->SelectWeapon(kPistol);
            ped->SetPedFlag(PED_FLAG_STAY_IN_PLACE, true);
            next = 1101;
        } else if (type == 1101) {
            if (PoliceInVehicle(ped)) {
                next = kNone;
            } else {
                const CWantedState* wanted = CPlayerRecord::GetWanted(-1);
                if (!ped->vehicle)
                    next = 203;
                else if (!wanted || wanted->level == 0)
                    next = kScratchAfterEvent;
                else
                    next = Distance2(ped->vehicle, ped) >= 25.0f ? 203 : 907;
            }
        }
    }
    if (next == 1101 || type == 1101)
        ChooseWeapon(ped);
    // A child that refuses to abort keeps running, and the choice is made afresh on the next call.
    if (next == kKeep || !child->RequestAbort(ped, ABORT_URGENCY_URGENT, nullptr))
        return child;
    // Posted only after the abort went through, so a refusing child cannot cause the event to be
    // posted again and again. This step is chosen only when ped->vehicle is set.
    if (next == kScratchAfterEvent) {
        if (ped->mind)
            ped->mind->eventQueue.Post(CEventKind28(ped->vehicle), 0);
        return BuildChild(421, ped);
    }
    return BuildChild(next, ped);
}

// ---- The police car crew (1106) ----

CTaskComplexPoliceCarCrew::CTaskComplexPoliceCarCrew(CVehicleEntity* crewVehicle, CPedEntity* crewPartner,
                                                     CPedEntity* pursued, bool alone)
    : flags(static_cast<uint8_t>((alone ? CREW_ALONE : 0) | CREW_FIRST_STOP))
{
    TrackRef(vehicle, crewVehicle);
    TrackRef(partner, crewPartner);
    TrackRef(target, pursued);
}

CTaskComplexPoliceCarCrew::~CTaskComplexPoliceCarCrew()
{
    UntrackRef(vehicle);
    UntrackRef(partner);
    UntrackRef(target);
}

CTask* CTaskComplexPoliceCarCrew::BuildChild(int32_t type, CPedEntity* ped)
{
    switch (type) {
    // The decision table changes along with the step: 6 for getting into the car, 1 for getting
    // out.
    case 700:
        if (ped->mind)
            ped->mind->SetDecisionTable(6);
        return new CTaskComplexCarEntry700(vehicle, 0, false);
    case 701:
        if (ped->mind)
            ped->mind->SetDecisionTable(6);
        return new CTaskComplexCarEntry701(vehicle);
    case 704:
        if (ped->mind)
            ped->mind->SetDecisionTable(1);
        return new CTaskComplexGetOutOfCar(vehicle, 0, 0, true, false);
    case 709:
        return new CTaskSimpleDriveCar(vehicle, nullptr, false);
    case 724: {
        if (!target)
            return nullptr;
        // The step is tied to either the ped or its vehicle, so SuperviseChild has to rebuild it
        // when the target gets in or out.
        CWorldEntity* chased = PoliceInVehicle(target) ? static_cast<CWorldEntity*>(target->vehicle) : target;
        int32_t mission;
        int32_t speed;
        if (target->IsPlayerType()) {
            // The chase follows the wanted level.
            speed = vehicle ? CTrafficControl::CopCruiseSpeed(vehicle) : 0;
            mission = PoliceInVehicle(target) ? CTrafficControl::CopCarMission() : 43;
        } else {
            const float top = vehicle && vehicle->handling ? vehicle->handling->transmission.topSpeed : 0.0f;
            // Nine tenths of the top speed times 60, cut to a whole number: 0.75 gives 40.5 and so
            // 40. Without a vehicle or handling data it is 0.
            speed = static_cast<int32_t>(top * 60.0f * 0.9f);
            mission = !PoliceInVehicle(target) ? 55 : ((GameRandom() & 2) ? 2 : 4);
        }
        return new CTaskComplexDriveToEntity(vehicle, chased, mission, speed, 10.0f);
    }
    case 203:
        return new CTaskSimpleHoldStill(1000, 1, 0, kPoliceHoldBlend);
    case 912:
        return new CTaskComplexRoamCop(4, static_cast<uint8_t>(GameRandomBelow(8)), true,
                                       CTaskComplexRoam::kNodeRadius);
    case 1103:
        return new CTaskComplexPoliceChasePlayer;
    default:
        return nullptr;
    }
}

CTask* CTaskComplexPoliceCarCrew::MakeFirstChild(CPedEntity* ped)
{
    if (ChasesPlayerAgainstTheScript())
        return nullptr;
    if (ped->mind)
        ped->mind->SetDecisionTable(6);
    // Being alone changes the later steps: only a lone officer waits before getting out and
    // returns to the car from the foot chase.
    if (!partner)
        flags |= CREW_ALONE;
    return BuildChild(709, ped);
}

CTask* CTaskComplexPoliceCarCrew::MakeNextChild(CPedEntity* ped)
{
    if (!target || target->pedState == PED_DEAD)
        return nullptr;
    // The usual round is 709, 704, 1103 on foot, then 912 or back to the car; 724 leads to 709
    // again. SuperviseChild also calls this while the old child is still set, and relies on its
    // type being read here.
    switch (child ? child->GetTypeId() : -1) {
    case 700:
    case 701:
        // Getting in did not work out, so the officer goes on with the chase on foot.
        if (!PoliceInVehicle(ped))
            return BuildChild(1103, ped);
        ped->vehicle->SetCountedAsPolice(true);
        // Later stops use the short exit wait. The target's state is noted for SuperviseChild to
        // compare with during the drive.
        flags &= static_cast<uint8_t>(~CREW_FIRST_STOP);
        flags = static_cast<uint8_t>(target->IsInVehicle() ? flags | CREW_TARGET_WAS_IN_VEHICLE
                                                            : flags & ~CREW_TARGET_WAS_IN_VEHICLE);
        return BuildChild(724, ped);
    case 704:
        return BuildChild(1103, ped);
    case 709:
        if (vehicle)
            vehicle->driveState.driveMission = 0;
        return BuildChild(704, ped);
    case 724:
        // The officer first sits in the car; this bit lets SuperviseChild end that step, at once
        // with a partner or after a wait when alone.
        flags |= CREW_LEAVE_NEXT;
        return BuildChild(709, ped);
    case 1103: {
        CWantedState* wanted = CPlayerRecord::GetWanted(-1);
        if (!wanted || wanted->level == 0)
            return nullptr;
        const auto* chase = static_cast<const CTaskComplexPoliceChasePlayer*>(child);
        // Room is asked for first, even when the chase found no player. If either test fails the
        // officer patrols.
        if (wanted->MakeRoomForPursuer(ped) && (chase->flags & CTaskComplexPoliceChasePlayer::CHASE_PLAYER_FOUND)) {
            if (target->HasPedFlag(PED_FLAG_BEING_ARRESTED))
                return nullptr;
            if (PoliceInVehicle(target) && target->vehicle != vehicle && vehicle && (flags & CREW_ALONE)) {
                if (PoliceInVehicle(ped))
                    return BuildChild(709, ped);
                if (Distance2(ped, vehicle) < 16.0f)
                    return BuildChild(701, ped);
            }
        }
        // When these 3 seconds are over SuperviseChild replaces the patrol with a new foot chase.
        patrolTimer.Start(kPatrolMs);
        return BuildChild(912, ped);
    }
    default:
        return nullptr;
    }
}

bool CTaskComplexPoliceCarCrew::TargetDrivesOff(const CPedEntity* ped) const
{
    if (!PoliceInVehicle(target) || target->vehicle == vehicle)
        return false;
    const CVehicleEntity* w = target->vehicle;
    // The speed limit depends on the frame's time step: at 1.0 the target counts as moving off
    // above a speed of about 0.141, at 2.0 above 0.1. The caller must have checked that target is
    // not null.
    return Distance2(w, ped) > 100.0f || w->moveSpeed.LengthSquared() * CFrameClock::timeStep * 50.0f > 1.0f;
}

bool CTaskComplexPoliceCarCrew::ChasesPlayerAgainstTheScript() const
{
    return !CScriptEngine::policeResponseOn && target && target->IsPlayerType();
}

CTask* CTaskComplexPoliceCarCrew::SuperviseChild(CPedEntity* ped)
{
    if (!Alive(target) || ChasesPlayerAgainstTheScript())
        return child->RequestAbort(ped, ABORT_URGENCY_URGENT, nullptr) ? nullptr : child;
    if (vehicle && !vehicle->driver)
        vehicle->driveState.driveMission = 0;
    if (!(flags & CREW_ALONE) && !Alive(partner))
        flags |= CREW_ALONE;
    // Aborting has an effect, so it stands last in each condition: the child is stopped only when
    // everything else already calls for a change.
    auto abort = [&] { return child->RequestAbort(ped, ABORT_URGENCY_URGENT, nullptr); };
    switch (child->GetTypeId()) {
    case 709:
        if (!(flags & CREW_LEAVE_NEXT))
            break;
        if (!(flags & CREW_ALONE)) {
            if (!abort())
                break;
            CTask* next = MakeNextChild(ped);
            flags &= static_cast<uint8_t>(~CREW_LEAVE_NEXT);
            return next;
        }
        if (!exitTimer.started) {
            // The first stop waits 3000 to just under 5000 ms, later ones 250 to just under 1500;
            // a random value of 0.5 gives 4000 or 875.
            const float wait = (flags & CREW_FIRST_STOP) ? 3000.0f + Rand16() * 2000.0f : 250.0f + Rand16() * 1250.0f;
            exitTimer.Start(static_cast<int32_t>(wait));
            break;
        }
        // Tested before the timer, so an officer whose wait is over still stays in the car when
        // the target moves off. Clearing started makes the next stop draw a new wait.
        if (TargetDrivesOff(ped) && abort()) {
            flags &= static_cast<uint8_t>(~(CREW_LEAVE_NEXT | CREW_FIRST_STOP));
            exitTimer.started = 0;
            flags = static_cast<uint8_t>(target->IsInVehicle() ? flags | CREW_TARGET_WAS_IN_VEHICLE
                                                                : flags & ~CREW_TARGET_WAS_IN_VEHICLE);
            return BuildChild(724, ped);
        }
        if (exitTimer.IsDone() && abort()) {
            flags &= static_cast<uint8_t>(~CREW_LEAVE_NEXT);
            exitTimer.started = 0;
            return MakeNextChild(ped);
        }
        break;
    case 724: {
        const bool wasIn = (flags & CREW_TARGET_WAS_IN_VEHICLE) != 0;
        if (target->IsInVehicle() != wasIn && abort()) {
            // Flipped only after the abort succeeded; with a refusing child the difference remains
            // and is seen again on the next call.
            flags ^= CREW_TARGET_WAS_IN_VEHICLE;
            return BuildChild(724, ped);
        }
        if ((flags & CREW_LEAVE_NEXT) && abort())
            return BuildChild(709, ped);
        break;
    }
    case 912:
        if (patrolTimer.IsDone() && abort())
            return BuildChild(1103, ped);
        break;
    case 1103: {
        CVehicleEntity* v = vehicle;
        // Only a lone officer within 4 units of a usable car breaks off the foot chase, and only
        // when the target is getting away in another vehicle.
        if (v && (flags & CREW_ALONE) && PoliceInVehicle(target) && target->vehicle != v && v->health > 0.0f &&
            !v->towed && !v->IsOverturned() && !v->IsLyingSideways() && Distance2(ped, v) < 16.0f &&
            TargetDrivesOff(ped) && abort()) {
            if (ped->mind)
                ped->mind->SetDecisionTable(6);
            return BuildChild(701, ped);
        }
        break;
    }
    default:
        break;
    }
    return child;
}

bool CTaskComplexPoliceCarCrew::RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event)
{
    if (!child)
        return true;
    // The child has to give way first; if it refuses, the car's settings stay untouched.
    if (!child->RequestAbort(ped, urgency, event))
        return false;
    if (event && event->TypeId() == 9) {
        const auto* hurt = static_cast<const CEventHurt*>(event);
        // Applies only when the killed ped was driving the crew's own vehicle: its mission and
        // cruise speed are cleared so that it does not go on with the pursuit. A killed passenger
        // changes nothing here.
        if (hurt->result.killed && hurt->isFirstHand && vehicle && PoliceInVehicle(ped) && ped->vehicle == vehicle &&
            vehicle->IsDrivenBy(ped)) {
            vehicle->SetStatus(4);
            vehicle->driveState.driveMission = 0;
            vehicle->driveState.cruiseSpeed = 0;
        }
    }
    return true;
}

// ---- The patrol with a task (1104) ----

CTaskComplexPolicePatrolWithTask::CTaskComplexPolicePatrolWithTask(int32_t mode, uint8_t compassDirection,
                                                                   CTask* owned)
    : CTaskComplexRoamCop(mode, compassDirection, true, kNodeRadius)
{
    heldTask = owned;
}

CTask* CTaskComplexPolicePatrolWithTask::Duplicate() const
{
    // The held task is copied too, because each patrol owns its own; sharing one pointer would
    // give it two owners.
    return new CTaskComplexPolicePatrolWithTask(moveMode, direction, heldTask ? heldTask->Duplicate() : nullptr);
}
