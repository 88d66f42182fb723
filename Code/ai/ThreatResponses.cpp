/*
 * Turns the response type chosen for an event into a task for the ped. Each RespondTo function
 * finds its target, switches on the type and puts the new task in the responder's
 * eventResponseTask; a type it has no case for leaves that field as it was. The functions of the
 * threat namespace build single tasks and give null where a target or seat does not fit, which
 * lets callers fall back on a second choice. Local helpers combine them into decisions such as
 * attacking or getting away. Two handlers can also act on the ped directly, by restarting a crouch
 * or requesting a look.
 */
#include <algorithm>
#include <cmath>

#include "Code/Core/GameRandom.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/ai/EventResponses.h"
#include "Code/ai/EventShotLine.h"
#include "Code/ai/EventTypes.h"
#include "Code/ai/PedEventResponder.h"
#include "Code/ai/PedMind.h"
#include "Code/ai/ThreatRepertoire.h"
#include "Code/camera/GameCamera.h"
#include "Code/objects/WeaponData.h"
#include "Code/paths/CarExitTasks.h"
#include "Code/paths/DriveTasks.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/PedIk.h"
#include "Code/tasks/AimAndFireTask.h"
#include "Code/tasks/ApproachAndFollowTasks.h"
#include "Code/tasks/AttackPedTasks.h"
#include "Code/tasks/AttackVehicleTasks.h"
#include "Code/tasks/CrouchTasks.h"
#include "Code/tasks/EscapeTasks.h"
#include "Code/tasks/EvadeTasks.h"
#include "Code/tasks/FaceTargetTasks.h"
#include "Code/tasks/FleeTasks.h"
#include "Code/tasks/NamedAnimTasks.h"
#include "Code/tasks/PedTaskManager.h"
#include "Code/tasks/PoliceTasks.h"
#include "Code/tasks/ProstituteTasks.h"
#include "Code/tasks/ScriptBrainTasks.h"
#include "Code/tasks/SmallTasks.h"
#include "Code/tasks/TaskLists.h"
#include "Code/tasks/ThreatReactionTasks.h"
#include "Code/vehicles/VehicleEntity.h"

namespace threat {

CVehicleEntity* AsVehicle(CWorldEntity* e)
{
    return e && e->GetType() == ENTITY_TYPE_VEHICLE ? static_cast<CVehicleEntity*>(e) : nullptr;
}

int32_t ChosenType(const CEvent& event)
{
    // Only events that use decision tables may be cast to the type that holds the response. The
    // others get 200, which has no case in RespondToAttacker.
    return event.UsesDecisionTables() ? static_cast<const CEventEditableResponse&>(event).responseTaskType : 200;
}

CVehicleEntity* SeatOf(const CPedEntity* me) { return me->IsInVehicle() ? me->vehicle : nullptr; }

CTask* Wander(int32_t type)
{
    switch (type) {
    case 258: return new CTaskComplexUseNearestScriptAttractor;
    case 261: return new CTaskComplexBasic261;
    case 262: return new CTaskComplexBasic262;
    default: return nullptr;
    }
}

// Must name the same types as Wander: RespondToRecognition stores Wander's result without a null
// check once this is true.
bool IsWander(int32_t type) { return type == 258 || type == 261 || type == 262; }

CTask* Crouch(const CPedEntity* me, int32_t ms)
{
    if (me->mind && me->mind->CrouchTask(false))
        return nullptr;
    return new CTaskSimpleCrouch(0, ms, -1);
}

CTask* CrouchLong() { return new CTaskSimpleCrouch(0, 65535, -1); }

CTask* Flee(CWorldEntity* t, uint8_t k, float distance)
{
    return t ? new CTaskComplexFleeEntity(t, k, 1000000, 1000, distance, 1.0f) : nullptr;
}

CTaskComplexSmartFleeEntity* SmartFlee(CWorldEntity* t, uint8_t k, float distance)
{
    return t ? new CTaskComplexSmartFleeEntity(t, k, 1000000, 1000, distance, 1.0f) : nullptr;
}

CTask* SmartFleeMode4(CWorldEntity* t)
{
    CTaskComplexSmartFleeEntity* flee = SmartFlee(t);
    // The mode is set after construction, so a null target has to be caught here.
    if (flee)
        flee->moveMode = 4;
    return flee;
}

CTask* Escape(CWorldEntity* t)
{
    return t ? new CTaskComplexEscapeEntity(t, 1, 1000000, 4000, 4000, 1000, 60.0f, 20.0f, 1.0f) : nullptr;
}

bool EscapesPolice(const CPedEntity* me) { return me->HasPedFlag(kFlag2EscapePolice); }

bool EscapesFrom(const CPedEntity* me, CWorldEntity* t)
{
    const CPedEntity* p = AsPed(t);
    return EscapesPolice(me) && p && p->pedType == kPedTypePolice;
}

CTask* EscapeOrSmartFlee(const CPedEntity* me, CWorldEntity* t)
{
    // Null comes back only for a null target, since EscapesFrom is true only for a ped.
    return EscapesFrom(me, t) ? Escape(t) : SmartFlee(t);
}

CTask* DriveAway(const CPedEntity* me)
{
    CVehicleEntity* v = SeatOf(me);
    // A passenger or a ped on foot gets null, which callers take as the sign to flee instead.
    return v && v->IsDrivenBy(me) ? new CTaskComplexCar726(v) : nullptr;
}

CTask* Attack(CWorldEntity* t, int32_t durationMs)
{
    CPedEntity* p = AsPed(t);
    return p ? new CTaskComplexAttackPed(p, durationMs, 0, 0, 0, 1) : nullptr;
}

CTask* SeekAndAttack(CWorldEntity* t)
{
    CPedEntity* p = AsPed(t);
    return p ? new CTaskComplexSeekAndAttackPed(p) : nullptr;
}

CTask* Tackle(CWorldEntity* t, bool reckless)
{
    CPedEntity* p = AsPed(t);
    return p ? new CTaskComplexPoliceTackleCriminal(p, reckless) : nullptr;
}

bool Outgunned(const CPedEntity* me, CWorldEntity* t)
{
    // A mission ped is never outgunned, so it attacks or tackles even with a melee weapon against
    // a gun.
    if (me->creatorKind == PED_CREATOR_MISSION || !me->CurrentWeapon().IsMelee())
        return false;
    const CPedEntity* p = AsPed(t);
    return p && !p->CurrentWeapon().IsMelee();
}

bool IsPlayerPed(CWorldEntity* t)
{
    const CPedEntity* p = AsPed(t);
    return p && p->IsPlayerType();
}

CTask* ScriptTaskList(const CPedEntity* me)
{
    if (!me->mind || me->mind->scriptTaskListIndex < 0)
        return nullptr;
    const CTaskComplexTaskList* entry = CScriptTaskListTable::Entry(me->mind->scriptTaskListIndex);
    // Only the first step is looked at; a list without one counts as empty.
    return entry && entry->steps[0] ? new CTaskComplexUseScriptTaskList(me->mind->scriptTaskListIndex) : nullptr;
}

void Say178(CPedEntity* me) { me->Speak(178, 0, 0, 0, 0, 0, 1.0f); }

} // namespace threat

using namespace threat;

namespace {

// The 16-bit crouch time of base plus a random share of span.
int32_t RandomCrouchMs(int32_t base, int32_t span)
{
    // The remainder is scaled to a fraction: 32768 gives 0.5, so base 2000 and span 3000 yield
    // 3500 ms.
    const float r = static_cast<float>(GameRandom() % 65536) / 65536.0f;
    // The mask keeps 16 bits, so a sum above 65535 would wrap; both callers use a base and span
    // that add up to 5000.
    return static_cast<int32_t>(static_cast<float>(base) + r * static_cast<float>(span)) & 0xFFFF;
}

CTask* List(CTask* a, CTask* b)
{
    // The function takes over both tasks. When one is missing the other is deleted here, so
    // callers can pass builder results unchecked without leaking the second task.
    if (!a || !b) {
        delete a;
        delete b;
        return nullptr;
    }
    auto* list = new CTaskComplexTaskList;
    list->AddStep(a);
    list->AddStep(b);
    return list;
}

// Type 1000 of the threat and recognition events: escape from police, else drive away, else smart flee, when
// outgunned.
CTask* AttackOrGetAway(const CPedEntity* me, CWorldEntity* t, int32_t attackMs)
{
    // A target that is no ped cannot outgun anyone, so it ends in Attack, which gives null for it.
    // The duration applies to the attack alone, not to the ways out below.
    if (!Outgunned(me, t))
        return Attack(t, attackMs);
    if (EscapesFrom(me, t))
        return Escape(t);
    if (CTask* drive = DriveAway(me))
        return drive;
    return SmartFlee(t);
}

// A passenger of a driven vehicle shooting at the threat when it is within its gun's or its senses' range.
CTask* ShootFromSeat(const CPedEntity* me, CWorldEntity* t)
{
    const CVehicleEntity* v = SeatOf(me);
    // The driver is turned away as well: only a passenger with a current task of type 709 can
    // shoot.
    if (!v || v->IsDrivenBy(me) || !me->mind || !me->mind->taskManager.FindCurrentTaskOfType(709))
        return nullptr;
    const CWeaponData& data = CWeaponData::Get(me->CurrentWeaponType(), 1);
    if (data.fireType != 1)
        return nullptr;
    // The 5 units are added to the senses, not to the gun: weapon range 25, perception 30 and
    // sight 20 give 35. The same range is handed to the task.
    const float range =
        std::max(data.weaponRange, std::max(me->mind->perceptionRange, me->mind->sightRange) + 5.0f);
    const CVec3 d = t->GetPosition() - me->GetPosition();
    if (std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z) >= range)
        return nullptr;
    return new CTaskSimpleShootFromVehicle(t, nullptr, 90, 8, 0, range);
}

bool IsOtherPedType(const CPedEntity* me, CWorldEntity* t)
{
    const CPedEntity* p = AsPed(t);
    // A target that is no ped fails too, so types 1000 and 1105 of a fired shot do nothing about
    // it.
    return p && p->pedType != me->pedType;
}

// Whether the active camera view lets a player glance at a body.
bool ViewAllowsGlance()
{
    const CCameraView& view = CGameCamera::ActiveView();
    // Modes above 51 also skip the test of the view's target below.
    if (view.mode > 51)
        return true;
    for (int32_t blocked : {7, 8, 16, 34, 45, 46, 51})
        if (view.mode == blocked)
            return false;
    const CPedEntity* target = AsPed(view.targetEntity);
    // A view aimed at a ped whose weapon type is not 0 rules the glance out.
    return !(target && target->CurrentWeaponType() != 0);
}

} // namespace

void RespondToAttacker(CPedEventResponder& responder, const CEvent& event, CPedEntity* attacker)
{
    CPedEntity* me = responder.ped;
    // This is a reference to the responder's field, so each assignment to main takes effect at
    // once, and a null from a builder is stored too.
    CTask*& main = responder.eventResponseTask;
    const int32_t type = ChosenType(event);
    switch (type) {
    case 258:
    case 261:
    case 262: main = Wander(type); break;
    case 415: main = Crouch(me, RandomCrouchMs(2000, 3000)); break;
    case 427: main = CrouchLong(); break;
    case 513: main = new CTaskComplexDiveAway(0); break;
    case 726:
        main = DriveAway(me);
        // A ped that does not drive has no car to get away in, so it runs.
        if (!main)
            main = EscapeOrSmartFlee(me, attacker);
        break;
    case 729:
        if (CVehicleEntity* v = SeatOf(me))
            main = new CTaskComplexCar729(v, attacker);
        else
            main = Attack(attacker);
        // On foot there is no vehicle for the task above, so the ped attacks directly.
        break;
    case 909:
        // Here the ped's flag alone decides; the attacker need not be police, unlike in
        // EscapeOrSmartFlee.
        main = EscapesPolice(me) ? Escape(attacker) : Flee(attacker);
        Say178(me);
        break;
    case 911:
        main = EscapeOrSmartFlee(me, attacker);
        Say178(me);
        break;
    case 927:
        main = Escape(attacker);
        Say178(me);
        break;
    case 1000: main = AttackOrGetAway(me, attacker, -1); break;
    case 1028: main = SeekAndAttack(attacker); break;
    case 1105:
        // A player is not tackled, and the field keeps what it held.
        if (IsPlayerPed(attacker))
            break;
        main = Outgunned(me, attacker) ? SmartFlee(attacker) : Tackle(attacker, false);
        break;
    default: break;
    }
}

void RespondToKind31(CPedEventResponder& responder, const CEventKind31& event)
{
    CPedEntity* me = responder.ped;
    CWorldEntity* t = event.ped;
    // A ped that left the world leaves nothing to react to.
    if (me->IsPlayerType() || !t || !me->mind)
        return;
    CTask*& main = responder.eventResponseTask;
    // A ped that already runs one of these four flee tasks goes on fleeing, now from this target,
    // whatever response was chosen: 908 and 909 lead to the plain flee, 910 and 911 to the smart
    // one.
    if (const CTask* primary = me->mind->taskManager.CurrentPrimary()) {
        const int32_t running = primary->GetTypeId();
        if (running == 908 || running == 909) {
            main = Flee(t);
            return;
        }
        if (running == 910 || running == 911) {
            main = SmartFlee(t);
            return;
        }
    }
    const CPedEntity* p = AsPed(t);
    // A randomly created ped on foot with a gun turns on a player it neither respects nor likes,
    // whatever was chosen. The 1000 is written into the event itself, so it is still there after
    // this call. As the ped's weapon is not melee, Outgunned is false and the case below gives an
    // attack.
    if (me->creatorKind == PED_CREATOR_RANDOM && !me->IsInVehicle() && !me->CurrentWeapon().IsMelee() && p &&
        p->IsPlayerType() && !me->mind->RespectsOrLikes(p))
        const_cast<CEventKind31&>(event).responseTaskType = 1000;

    // Has to be read after the override above, or the 1000 would be missed.
    const int32_t type = event.responseTaskType;
    switch (type) {
    case 258:
    case 261:
    case 262: main = Wander(type); break;
    case 412: main = new CTaskSimpleCower; break;
    case 413: main = new CTaskSimpleHandsUp(5000); break;
    case 415: main = Crouch(me, 5000); break;
    case 427: main = CrouchLong(); break;
    case 601:
        // The reaction needs a ped; for any other target the field stays as it is.
        if (CPedEntity* aimer = AsPed(t))
            main = new CTaskComplexReactToGunAimedAt(aimer);
        break;
    case 726:
        main = DriveAway(me);
        if (!main)
            main = EscapeOrSmartFlee(me, t);
        break;
    case 909: main = Flee(t); break;
    case 911: main = EscapeOrSmartFlee(me, t); break;
    case 927: main = Escape(t); break;
    case 1000: main = Outgunned(me, t) ? Flee(t) : Attack(t); break;
    case 1028: main = SeekAndAttack(t); break;
    case 1105:
        if (IsPlayerPed(t))
            break;
        main = Outgunned(me, t) ? Flee(t) : Tackle(t, false);
        break;
    default: break;
    }
}

void RespondToThreat(CPedEventResponder& responder, const CEventWithEntity& event)
{
    CPedEntity* me = responder.ped;
    CWorldEntity* t = event.entity;
    if (!t)
        return;
    CTask*& main = responder.eventResponseTask;
    const int32_t type = event.responseTaskType;
    switch (type) {
    case 244: main = ScriptTaskList(me); break;
    case 258:
    case 261:
    case 262: main = Wander(type); break;
    case 412: main = new CTaskSimpleCower; break;
    case 413: main = new CTaskSimpleHandsUp(5000); break;
    case 415: main = Crouch(me, 5000); break;
    case 427: main = CrouchLong(); break;
    case 704:
        // A ped that sits in no vehicle has nothing to leave, and the field is not touched.
        if (CVehicleEntity* v = SeatOf(me))
            main = new CTaskComplexGetOutOfCar(v, 0, 0, false, true);
        break;
    case 909: main = Flee(t); break;
    case 911:
        if (EscapesFrom(me, t)) {
            main = Escape(t);
        } else {
            CTaskComplexSmartFleeEntity* flee = SmartFlee(t);
            // The target was checked on entry, so SmartFlee cannot have returned null here.
            if (event.TypeId() == 37)
                flee->moveMode = 4;
            main = flee;
        }
        break;
    case 927: main = Escape(t); break;
    case 933: main = new CTaskComplexApproachAndAim(t, 10.0f, 5.0f); break;
    case 940: main = SmartFleeMode4(t); break;
    case 1000: main = AttackOrGetAway(me, t, -1); break;
    case 1020: main = new CTaskSimpleAimAndFire(t, nullptr, nullptr, 0, 1, 10000); break;
    case 1022: main = ShootFromSeat(me, t); break;
    // As type 1000, but an attack is given 10000 ms instead of -1.
    case 1023: main = AttackOrGetAway(me, t, 10000); break;
    case 1024:
    case 1029:
        if (Outgunned(me, t)) {
            main = EscapeOrSmartFlee(me, t);
        } else {
            // The flag goes on only when the ped stands and fights; an outgunned ped gets away
            // without it.
            me->SetPedFlag(type == 1024 ? PED_FLAG_STAY_IN_PLACE : PED_FLAG_NO_TAUNTS, true);
            main = Attack(t);
        }
        break;
    case 1028: main = SeekAndAttack(t); break;
    case 1030:
        // Attack first, then drive on. For a target that is no ped Attack gives null, and List
        // then deletes the drive task and returns null.
        if (CVehicleEntity* v = SeatOf(me))
            main = List(Attack(t), new CTaskComplexDrive711(v, 0, 10.0f));
        else
            main = Attack(t);
        break;
    case 1105:
        // The other handlers pass false for a tackle; here it is the reckless kind, with no look
        // at the weapons first.
        if (!IsPlayerPed(t))
            main = Tackle(t, true);
        break;
    default: break;
    }
}

void RespondToRecognition(CPedEventResponder& responder, const CEventWithEntity& event)
{
    CPedEntity* me = responder.ped;
    // A ped that has left the world is reacted to no more.
    if (!event.entity)
        return;
    const int32_t type = event.responseTaskType;
    // Handled before the client tests, so walking off works for any kind of entity and also for a
    // ped in a vehicle.
    if (IsWander(type)) {
        responder.eventResponseTask = Wander(type);
        return;
    }
    CPedEntity* client = AsPed(event.entity);
    if (type != 1309 || !client || me->IsInVehicle())
        return;
    // A ped already busy with this task keeps it instead of starting over with a new client.
    if (me->mind && me->mind->FindTaskInPrimaryChains(1309))
        return;
    responder.eventResponseTask = new CTaskComplexProzzy(client);
}

void RespondToShotFired(CPedEventResponder& responder, const CEventShotFired& event)
{
    CPedEntity* me = responder.ped;
    CWorldEntity* t = event.source;
    if (!t)
        return;
    CTask*& main = responder.eventResponseTask;
    switch (event.responseTaskType) {
    case 415: main = Crouch(me, 3000); break;
    case 427: main = CrouchLong(); break;
    case 726:
        main = DriveAway(me);
        if (!main)
            main = SmartFlee(t);
        break;
    case 911: main = SmartFlee(t, 1); break;
    case 920: main = new CTaskComplexFaceTarget(t, 0.5f, 0.2f); break;
    case 1000:
        // A shot by a ped of the same type is let pass.
        if (!IsOtherPedType(me, t))
            break;
        if (!Outgunned(me, t)) {
            main = Attack(t);
        } else if (CTask* drive = DriveAway(me)) {
            main = drive;
        } else if (const CVehicleEntity* v = SeatOf(me); !v || !v->driver || v->driver == me) {
            // Nothing only for a passenger that someone else drives.
            main = SmartFlee(t);
        }
        break;
    case 1028: main = SeekAndAttack(t); break;
    case 1105:
        if (!IsOtherPedType(me, t) || IsPlayerPed(t))
            break;
        main = Outgunned(me, t) ? SmartFleeMode4(t) : Tackle(t, false);
        break;
    default: break;
    }
}

void RespondToShotLine(CPedEventResponder& responder, const CEventShotLine& event)
{
    CPedEntity* me = responder.ped;
    if (!event.SourceEntity() || event.responseTaskType != 311)
        return;
    CTaskSimpleCrouch* crouch = nullptr;
    // A crouch already under way is renewed rather than replaced. The running leaf task is tried
    // first, then the crouch the mind holds, and a negative shot limit rules either one out.
    if (me->mind) {
        CTask* leaf = me->mind->taskManager.CurrentLeaf();
        if (IsCrouchTask(leaf) && static_cast<CTaskSimpleCrouch*>(leaf)->shotLimit >= 0)
            crouch = static_cast<CTaskSimpleCrouch*>(leaf);
        else if (CTaskSimpleCrouch* held = me->mind->CrouchTask(false); held && held->shotLimit >= 0)
            crouch = held;
    }
    if (crouch) {
        crouch->Restart(me);
        return;
    }
    responder.eventResponseTask = new CTaskSimpleCrouch(1, RandomCrouchMs(3000, 2000), 1000);
}

void RespondToDeadBody(CPedEventResponder& responder, const CEventDeadBody& event)
{
    CPedEntity* me = responder.ped;
    CPedEntity* body = AsPed(event.deadPed);
    if (!body)
        return;
    // Other peds get a task at whatever distance the body lies; a player gets no task, just a look
    // from close by.
    if (!me->IsPlayerType()) {
        switch (event.responseTaskType) {
        case 427: responder.eventResponseTask = CrouchLong(); break;
        case 600: responder.eventResponseTask = new CTaskComplexInvDeadPed(body); break;
        case 911: responder.eventResponseTask = SmartFlee(body, 1); break;
        default: break;
        }
        return;
    }
    const CVec3 d = body->GetPosition() - me->GetPosition();
    // Compares squared horizontal distance, so the limit is about 0.75 units: offsets of 0.6 and
    // 0.4 give 0.52 and pass, 0.6 and 0.5 give 0.61 and do not.
    if (d.x * d.x + d.y * d.y >= 0.5625001f)
        return;
    // The glance gives way to a secondary task of type 1016, to a look already in progress and to
    // a view that forbids it.
    if ((me->mind && me->mind->SecondaryTask1016()) || CPedIkRequests::HasLookAt(me) || !ViewAllowsGlance())
        return;
    CPedIkRequests::RequestLookAt("CompDeadPedResp", me, body, 500, 5, nullptr, 1, 500, 3, 0.25f, false);
}

void RespondToKind43(CPedEventResponder& responder, const CEventKind43& event)
{
    CPedEntity* me = responder.ped;
    CVehicleEntity* v = AsVehicle(event.vehicle);
    if (!v)
        return;
    CPedEntity* driver = v->driver;
    CTask*& main = responder.eventResponseTask;
    switch (event.responseTaskType) {
    // The driver is the threat when there is one, otherwise the vehicle itself. Attack and tackle
    // need a driver and do nothing about an empty vehicle.
    case 911: main = driver ? SmartFlee(driver) : SmartFlee(v); break;
    case 1000:
        if (driver)
            main = Outgunned(me, driver) ? SmartFlee(driver) : Attack(driver);
        break;
    case 1105:
        if (driver && !driver->IsPlayerType())
            main = Tackle(driver, false);
        break;
    default: break;
    }
}

namespace {

// Types 50 and 51: about the current player.
void RespondToPlayerAlarm(CPedEventResponder& responder, int32_t type)
{
    // The events pass on only their type, so the target is the player as of this moment; without
    // one nothing happens.
    CPedEntity* player = CPlayerRecord::GetPed(-1);
    if (!player)
        return;
    switch (type) {
    case 427: responder.eventResponseTask = CrouchLong(); break;
    case 911: responder.eventResponseTask = SmartFlee(player); break;
    case 1000: responder.eventResponseTask = Attack(player); break;
    default: break;
    }
}

} // namespace

void RespondToKind50(CPedEventResponder& responder, const CEventKind50& event)
{
    RespondToPlayerAlarm(responder, event.responseTaskType);
}

void RespondToKind51(CPedEventResponder& responder, const CEventKind51& event)
{
    RespondToPlayerAlarm(responder, event.responseTaskType);
}

void RespondToKind65(CPedEventResponder& responder, const CEventKind65& event)
{
    const CPedEntity* source = AsPed(event.ped);
    if (!source || !source->mind)
        return;
    // The event's ped is not the threat but the one that passes it on: the target is the source of
    // the event that ped is dealing with now. If it has none, there is nothing to flee from.
    const CEvent* held = source->mind->responder.CurrentEvent();
    CWorldEntity* t = held ? held->SourceEntity() : nullptr;
    if (!t)
        return;
    switch (event.responseTaskType) {
    case 427: responder.eventResponseTask = CrouchLong(); break;
    // Fleeing from a threat learned through another ped uses a distance of 45 instead of the
    // default 60.
    case 909: responder.eventResponseTask = Flee(t, 1, 45.0f); break;
    case 911: responder.eventResponseTask = SmartFlee(t, 1, 45.0f); break;
    default: break;
    }
}

void RespondToKind72(CPedEventResponder& responder, const CEventKind72& event)
{
    CWorldEntity* t = event.entity;
    if (!t)
        return;
    if (event.responseTaskType == 911)
        responder.eventResponseTask = SmartFlee(t);
    else if (event.responseTaskType == 1000)
        responder.eventResponseTask = Attack(t);
}
