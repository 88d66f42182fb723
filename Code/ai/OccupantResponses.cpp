/*
 * Chooses what a ped does when it is pulled out of a vehicle, when someone boards the vehicle it
 * is in, or when that vehicle is harmed. Each handler drops events it cannot act on, switches on
 * the event's responseTaskType and leaves the chosen task in the responder's eventResponseTask. In
 * the first two, an emergency vehicle overrides that type and the ped flees. Responses of several
 * steps are built as one task list, so a single pointer carries the whole sequence.
 */
#include "Code/Core/GameApp.h"
#include "Code/Core/GameRandom.h"
#include "Code/Core/GeneralMaths.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/ai/EventResponses.h"
#include "Code/ai/EventTypes.h"
#include "Code/ai/PedEventResponder.h"
#include "Code/ai/PlayerSightings.h"
#include "Code/ai/ThreatRepertoire.h"
#include "Code/paths/CarEntryTasks.h"
#include "Code/paths/CarEntryVariantTasks.h"
#include "Code/paths/CarExitTasks.h"
#include "Code/peds/PedEntity.h"
#include "Code/script/ScriptEngine.h"
#include "Code/tasks/AttackVehicleTasks.h"
#include "Code/tasks/FaceExpressionTasks.h"
#include "Code/tasks/FleeTasks.h"
#include "Code/tasks/ReachPointTasks.h"
#include "Code/tasks/RoadRageTasks.h"
#include "Code/tasks/SmallTasks.h"
#include "Code/tasks/TaskLists.h"
#include "Code/vehicles/VehicleEntity.h"

using namespace threat;

namespace {

constexpr int32_t kEmergencyAnimGroup = 15;

bool IsEmergencyVehicle(const CVehicleEntity* v) { return v->EnterExitAnimGroup() == kEmergencyAnimGroup; }

// The sulk at the puller: a short wait in 513 of 1024 cases, else facing the puller and a rude gesture. Without a
// puller to face only the wait is left.
CTaskComplexTaskList* Sulk(const CPedEntity* me, const CWorldEntity* puller)
{
    auto* list = new CTaskComplexTaskList;
    const bool waits = GameRandom() % 1024 < 513;
    if (waits || !puller) {
        // r stays below 1, so the wait comes out between 500 and 1499.
        const float r = static_cast<float>(GameRandom() % 65536) / 65536.0f;
        list->AddStep(new CTaskSimpleTimedWait(static_cast<int32_t>(500.0f + r * 1000.0f)));
        return list;
    }
    const CVec3 at = me->GetPosition();
    const CVec3 to = puller->GetPosition();
    const float heading = WrapAngleRadians(DirectionAngleRadians(at.x, at.y, to.x, to.y));
    list->AddStep(new CTaskSimpleAchvHeading(heading, 0.5f, 0.2f));
    list->AddStep(new CTaskSimpleRudeGesture);
    return list;
}

// A former driver and a former passenger return through different entry tasks, so callers pass on
// the role the event recorded rather than the present seating.
CTask* GetBackIn(CVehicleEntity* v, bool wasDriver)
{
    if (wasDriver)
        return new CTaskComplexCarEntry701(v);
    return new CTaskComplexCarEntry700(v, 0, false);
}

// The sulk followed by taking the vehicle back: jacking the puller back out as a passenger would, or the driver's
// own way back in.
CTask* SulkAndReturn(const CPedEntity* me, CPedEntity* puller, CVehicleEntity* v, bool wasDriver)
{
    CTaskComplexTaskList* list = Sulk(me, puller);
    if (!wasDriver) {
        // With no puller known there is nobody to jack, and the passenger goes straight to
        // re-entry.
        if (puller)
            list->AddStep(new CTaskComplexCarEntry703(puller, 0));
        list->AddStep(new CTaskComplexCarEntry700(v, 0, false));
    } else {
        list->AddStep(new CTaskComplexCar702(v));
    }
    return list;
}

// The attacker's driver when it is a vehicle, else the attacker when it is a ped.
CPedEntity* AttackerPed(CWorldEntity* a)
{
    if (CVehicleEntity* v = AsVehicle(a))
        return v->driver;
    return AsPed(a);
}

} // namespace

void RespondToPulledOutOfVehicle(CPedEventResponder& responder, const CEventPulledOutOfVehicle& event)
{
    CPedEntity* me = responder.ped;
    CVehicleEntity* v = AsVehicle(event.vehicle);
    if (!v || me->IsPlayerType())
        return;
    CWorldEntity* puller = event.puller;
    CPedEntity* pullerPed = AsPed(puller);
    if (IsEmergencyVehicle(v)) {
        responder.eventResponseTask = SmartFlee(puller);
        return;
    }
    CTask* getOut = nullptr;
    // The ped may still be seated when the event is handled. Only the driver and the occupant of
    // passenger slot 0 get an exit task, which is held back until the switch has built the
    // response it must precede.
    if (me->IsInVehicle() && me->vehicle == v && (v->driver == me || v->passengers[0] == me))
        getOut = new CTaskComplexGetOutOfCar(v, 0, 0, false, true);

    const bool wasDriver = event.wasDriver != 0;
    CTask* response = nullptr;
    switch (event.responseTaskType) {
    case 700: response = GetBackIn(v, wasDriver); break;
    case 702:
        response = SulkAndReturn(me, pullerPed, v, wasDriver);
        me->Speak(120, 0, 0, 0, 0, 0, 1.0f);
        break;
    case 911:
        // Without a puller the ped goes back for the vehicle only if the driver's seat is empty;
        // if someone sits there, no response is built.
        if (puller)
            response = SmartFlee(puller);
        else if (!v->driver)
            response = new CTaskComplexCar702(v);
        break;
    case 1000:
        // An unknown puller leaves only sulking and returning, and a stronger one makes the ped
        // flee. Otherwise it sulks, attacks and then gets back in, in the order the steps are
        // added.
        if (!pullerPed) {
            response = SulkAndReturn(me, nullptr, v, wasDriver);
        } else if (Outgunned(me, pullerPed)) {
            response = SmartFlee(pullerPed);
        } else {
            CTaskComplexTaskList* list = Sulk(me, pullerPed);
            list->AddStep(Attack(pullerPed));
            me->Speak(120, 0, 0, 0, 0, 0, 1.0f);
            list->AddStep(GetBackIn(v, wasDriver));
            response = list;
        }
        break;
    case 1003: response = new CTaskComplexAttackVehicle(v, 0, 0, 0); break;
    case 1105:
        // A player is never tackled; the response then stays null.
        if (!IsPlayerPed(puller))
            response = Tackle(puller, false);
        break;
    default: break;
    }
    // The exit goes in front of the response, and stands alone in the list when the switch
    // produced none.
    if (getOut) {
        auto* list = new CTaskComplexTaskList;
        list->AddStep(getOut);
        if (response)
            list->AddStep(response);
        response = list;
    }
    // Written even when null, so a type without a case clears the field here, whereas the default
    // cases of the other two handlers leave it as it was.
    responder.eventResponseTask = response;
}

void RespondToVehicleBoarded(CPedEventResponder& responder, const CEventVehicleBoarded& event)
{
    CPedEntity* me = responder.ped;
    CWorldEntity* boarder = event.boarder;
    CVehicleEntity* v = AsVehicle(event.vehicle);
    if (!boarder || !v || !me->IsInVehicle())
        return;
    CTask*& main = responder.eventResponseTask;
    if (IsEmergencyVehicle(v)) {
        main = SmartFlee(boarder);
        return;
    }
    CPlayerSightings::Offer(20, v);
    // Gives 300 to 599, so that occupants do not all react at the same instant: a draw of 32768
    // adds 150 and makes 450. The product stays below 20 million and fits in 32 bits.
    const int32_t delay = 300 + (GameRandom() % 65536) * 300 / 65536;
    const int32_t door = event.doorId;
    switch (event.responseTaskType) {
    case 704: main = new CTaskComplexGetOutOfCar(v, door, delay, false, true); break;
    case 706: main = new CTaskComplexCar706(v, door, v->GetPosition(), delay, 0); break;
    case 707: main = new CTaskComplexCar707(v, door, delay, 0); break;
    case 708:
        // A player boarding during a mission gets the same task as type 706, but without a random
        // delay being skipped; all other boarders lead to waiting and then fleeing.
        if (IsPlayerPed(boarder) && CScriptEngine::IsOnMission())
            main = new CTaskComplexCar706(v, door, v->GetPosition(), delay, 0);
        else
            main = new CTaskComplexCarWaitThenFlee(v, door);
        break;
    case 1000:
        // The type only asks for a fight: an outgunned ped takes the 706 task instead of
        // attacking.
        if (Outgunned(me, boarder))
            main = new CTaskComplexCar706(v, door, v->GetPosition(), delay, 0);
        else
            main = Attack(boarder);
        break;
    case 1003: main = new CTaskComplexAttackVehicle(v, 0, 0, 0); break;
    case 1105:
        if (!IsPlayerPed(boarder))
            main = Tackle(boarder, false);
        break;
    default: break;
    }
}

void RespondToVehicleHarmed(CPedEventResponder& responder, const CEventVehicleHarmed& event)
{
    CPedEntity* me = responder.ped;
    CVehicleEntity* v = AsVehicle(event.vehicle);
    // Only a ped that is in the harmed vehicle at this moment responds.
    if (!v || SeatOf(me) != v)
        return;
    CWorldEntity* attacker = event.attacker;
    // Types 729 and 1000 need an attacker that is a vehicle or a ped; without one they leave the
    // response untouched.
    const bool attackerUsable = AsVehicle(attacker) || AsPed(attacker);
    CTask*& main = responder.eventResponseTask;
    switch (event.responseTaskType) {
    case 244: main = ScriptTaskList(me); break;
    case 706: main = new CTaskComplexCar706(v, 0, v->GetPosition(), 0, 0); break;
    case 726:
        // DriveAway can come back empty, and the ped then flees from the vehicle itself.
        main = DriveAway(me);
        if (!main)
            main = SmartFlee(v);
        break;
    case 729:
        if (!attackerUsable)
            break;
        if (CGameApp::gameMode == 0) {
            // All four conditions must hold: the player's ped is the source, a mission is running,
            // this ped was created at random and the weapon type is 49. The ped then gets the 726
            // task, which takes no attacker, as it does in every other game mode.
            const bool rammedByPlayer = event.SourceEntity() == CPlayerRecord::GetPed(-1) &&
                                        CScriptEngine::IsOnMission() && me->creatorKind == PED_CREATOR_RANDOM &&
                                        event.weaponType == 49;
            if (rammedByPlayer)
                main = new CTaskComplexCar726(v);
            else
                main = new CTaskComplexCar729(v, attacker);
        } else {
            main = new CTaskComplexCar726(v);
        }
        break;
    case 1000:
        if (!attackerUsable)
            break;
        // Strength is compared only when the attacker is itself a ped; a vehicle goes straight to
        // the else branch, where its driver is the target.
        if (AsPed(attacker) && Outgunned(me, attacker)) {
            main = DriveAway(me);
            if (!main)
                main = SmartFlee(v);
        } else {
            main = Attack(AttackerPed(attacker));
        }
        break;
    case 1031:
        // A vehicle without a driver yields no target, and the response then stays as it was.
        if (CPedEntity* target = AttackerPed(attacker))
            main = new CTaskComplexRoadRage(target);
        break;
    case 1105:
        // Both a missing target and a player rule out the tackle.
        if (CPedEntity* target = AttackerPed(attacker); target && !target->IsPlayerType())
            main = Tackle(target, false);
        break;
    default: break;
    }
}
