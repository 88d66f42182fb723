/*
 * Turns a squad event into tasks for the members. BuildResponse picks a handler by event type and,
 * for many types, by the response code stored in the event. Handlers write response templates
 * through Give or GiveAll, which take over the task they are handed, while fights and gang attacks
 * return an order that the caller owns. A null return therefore says nothing about whether
 * templates were written. Stores are unforced, so the response table should be cleared before a
 * new event is answered.
 */
#include "Code/ai/PedSquadOrders.h"

#include <initializer_list>

#include "Code/Core/GameRandom.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/ai/EventTypes.h"
#include "Code/ai/PedEventResponder.h"
#include "Code/ai/PedMind.h"
#include "Code/ai/PedSquad.h"
#include "Code/ai/PedSquadOrder.h"
#include "Code/paths/CarEntryTasks.h"
#include "Code/paths/CarEntryVariantTasks.h"
#include "Code/paths/CarExitTasks.h"
#include "Code/paths/DriveTasks.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/PedIk.h"
#include "Code/tasks/AttackPedTasks.h"
#include "Code/tasks/FleeTasks.h"
#include "Code/tasks/GangTasks.h"
#include "Code/tasks/HassleTasks.h"
#include "Code/tasks/PartnerTasks.h"
#include "Code/tasks/ReachPointTasks.h"
#include "Code/tasks/SeekEntityTasks.h"
#include "Code/tasks/SignalTasks.h"
#include "Code/tasks/TaskLists.h"
#include "Code/tasks/WaterTasks.h"
#include "Code/vehicles/VehicleEntity.h"
#include "Code/worldfx/FxCore.h"

namespace {

// Loops up to this bound stop before the leader's slot and reach followers only; loops over
// members.slots include the leader.
constexpr int32_t kFollowerSlots = CPedSquad::kLeaderSlot;
constexpr int32_t kSquadVehicleFlag = 64 + 25;
constexpr int32_t kFrontSeatKeptFlag = 29;
// Squared limits, to be compared with DistanceSq: 64 stands for 8 units and 144 for 12.
constexpr float kFleeRangeSq = 64.0f;
constexpr float kHassleRangeSq = 144.0f;

CPedEntity* SquadPedOf(CWorldEntity* entity)
{
    return entity && entity->GetType() == ENTITY_TYPE_PED ? static_cast<CPedEntity*>(entity) : nullptr;
}

float DistanceSq(const CWorldEntity* a, const CWorldEntity* b)
{
    return (a->GetPosition() - b->GetPosition()).LengthSquared();
}

// Stores a copy of the task as the ped's response template and deletes the task.
void Give(CPedSquad* squad, CPedEntity* ped, CTask* task)
{
    if (!task)
        return;
    // The store is unforced: if the ped already has a response template of this type, that one
    // stays and the new task is simply deleted.
    squad->orders.SetMemberTask(ped, task, squad->orders.responseTasks, -1, false);
    delete task;
}

// Every occupied slot 0..7 gets a copy of the task; the task is deleted.
void GiveAll(CPedSquad* squad, CTask* task)
{
    if (!task)
        return;
    for (CPedEntity* member : squad->members.slots)
        if (member)
            squad->orders.SetMemberTask(member, task, squad->orders.responseTasks, -1, false);
    delete task;
}

CTask* TwoSteps(CTask* a, CTask* b)
{
    // Takes over both steps, either of which may be null; a null b gives a list with one step. If
    // there is no list to hold them, both are deleted here, so the caller never has to clean up.
    auto* list = new CTaskComplexTaskList;
    if (!list) {
        delete a;
        delete b;
        return nullptr;
    }
    if (a)
        list->AddStep(a);
    if (b)
        list->AddStep(b);
    return list;
}

// The target within range of the leader; false without either.
bool NearLeader(const CPedSquad* squad, const CWorldEntity* target, float rangeSq)
{
    // Only the leader's distance counts, so a target right beside a follower but far from the
    // leader is out of range. The limit itself is still in range.
    const CPedEntity* leader = squad->LeaderPed();
    return target && leader && DistanceSq(target, leader) <= rangeSq;
}

CPedSquad* CurrentPlayerSquad()
{
    const CPedEntity* player = CPlayerRecord::GetPed(-1);
    // Stays -1 without a player or player data, which the range test turns into a null squad.
    const int32_t index = player && player->playerData ? player->playerData->squadIndex : -1;
    return index >= 0 && index < CPedSquad::kSquads ? &CPedSquad::squadTable[index] : nullptr;
}

// Neither this squad nor the player's; the target is in neither.
bool IsOutsider(const CPedSquad* squad, const CPedEntity* target)
{
    // The player's own squad fails this test for every target, so it never answers the event types
    // guarded by it. Without a player squad, only membership in this squad matters.
    const CPedSquad* playerSquad = CurrentPlayerSquad();
    return target && !squad->Contains(target) && squad != playerSquad &&
           !(playerSquad && playerSquad->Contains(target));
}

// An armed population squad whose leader neither respects nor likes the player fights the player.
void ApplyForcing(const CPedSquad* squad, CEventEditableResponse* event, const CPedEntity* target)
{
    // Overrides the code already stored in the event: if the table chose 1505 (flee), an eligible
    // squad gets 1502 and goes to RespondFight instead. A leader without a mind counts as neither
    // respecting nor liking the player.
    const CPedEntity* leader = squad->LeaderPed();
    if (!event || squad->scriptOwned || !target->IsPlayerType() || !leader || leader->CurrentWeapon().IsMelee())
        return;
    if (leader->mind && leader->mind->RespectsOrLikes(target))
        return;
    event->responseTaskType = 1502;
}

bool Burns(const CVehicleEntity* vehicle)
{
    return vehicle->fireFx && vehicle->fireFx->ReadPlayState() == 0;
}

// The vehicle of the ped's passenger-join task, else of its passenger-entry task.
CVehicleEntity* VehicleOfBoardingTask(const CPedEntity* ped)
{
    if (!ped->mind)
        return nullptr;
    // The casts rely on the type numbers, 718 for the join task and 700 for the entry task. A join
    // task without a vehicle does not end the search; the entry task is still tried.
    if (auto* join = static_cast<CTaskComplexJoinCarAsPassenger*>(ped->mind->FindTaskInPrimaryChains(718)))
        if (join->vehicle)
            return join->vehicle;
    if (auto* entry = static_cast<CTaskComplexCarEntry*>(ped->mind->FindTaskInPrimaryChains(700)))
        return entry->vehicle;
    return nullptr;
}

// The ped's default template becomes: drive the vehicle, then what it had before.
void AddDriveToDefault(CPedSquad* squad, CPedEntity* ped, CVehicleEntity* vehicle)
{
    // RespondBoardVehicle tests this flag before calling here, so a ped that keeps it does not get
    // a second drive step put in front of its default.
    ped->SetPedFlag(kSquadVehicleFlag, true);
    const CTask* present = squad->orders.DefaultTaskFor(ped);
    // The present template still belongs to the table, which deletes it in the store below, so the
    // list needs its own duplicate.
    CTask* list = TwoSteps(new CTaskSimpleDriveCar(vehicle, nullptr, true), present ? present->Duplicate() : nullptr);
    if (!list)
        return;
    // Forced, because a default that is already a task list has the same type and would otherwise
    // stay.
    squad->orders.SetMemberTask(ped, list, squad->orders.defaultTasks, -1, true);
    delete list;
}

// The deal (1202) or greeting (1203) of the nearest follower with a roaming outsider.
void Approach(CPedSquad* squad, CPedEntity* target, bool deal)
{
    const CPedEntity* leader = squad->LeaderPed();
    // The target must be running a task of type 912; otherwise nothing happens and lastGreetedPed
    // stays as it was.
    if (!target || !target->mind || !target->mind->taskManager.FindCurrentTaskOfType(912))
        return;
    if (!leader || leader->requestedMoveState != 1 || target->pedType <= 1)
        return;
    CPedEntity* nearest = nullptr;
    float best = 999999.0f;
    for (int32_t i = 0; i < kFollowerSlots; ++i) {
        CPedEntity* follower = squad->members.slots[i];
        if (!follower)
            continue;
        const float d = DistanceSq(follower, target);
        if (d < best) {
            best = d;
            nearest = follower;
        }
    }
    // The limits are squares of 4 and 10 units, and the nearest follower alone decides. With one
    // follower at 3 units and another at 6, best is 9 and nobody approaches, although the second
    // is in range.
    if (!nearest || best < 16.0f || best > 100.0f)
        return;

    const char* tag = deal ? "CompDoDealResp" : "CompGreetResp";
    int32_t kind = 0;
    if (deal) {
        Give(squad, nearest, new CTaskComplexPartnerDeal(tag, target, 1, 0.5f, CVec3(0.0f, 0.0f, 0.0f)));
    } else {
        const int32_t variant = GameRandomBelow(6);
        // Shifted by one so that 0 is left for the deal: variant 2 is sent to the target as kind
        // 3.
        kind = variant + 1;
        Give(squad, nearest, new CTaskComplexPartnerGreet(tag, target, 1, variant, 0.5f, CVec3(0.0f, 0.0f, 0.0f)));
    }
    target->mind->eventQueue.Post(CEventKind70(kind, nearest, 0, 0.0f), 0);
    for (CPedEntity* member : squad->members.slots)
        if (member && member != nearest)
            CPedIkRequests::RequestLookAt(tag, member, nearest, 3000 + GameRandomBelow(3000), 5, nullptr, 1, 500, 3,
                                          0.25f, false);
    // Set only when an approach was really given; BuildResponse then ignores type 38 and 39 events
    // about the same ped until another one is stored.
    squad->lastGreetedPed = target;
}

} // namespace

CPedSquadOrder* CPedSquadOrders::BuildResponse(CEventForGroup* event, CPedSquad* squad)
{
    CEvent* wrapped = event ? event->wrapped : nullptr;
    if (!wrapped || !squad)
        return nullptr;
    CPedEntity* source = SquadPedOf(event->sourcePed.Get());
    // The cast is valid only for events that use decision tables; for others editable stays null.
    auto* editable = wrapped->UsesDecisionTables() ? static_cast<CEventEditableResponse*>(wrapped) : nullptr;
    // Reads the code at the moment of the call, so a value written by ApplyForcing is seen. Events
    // without a decision table yield 200, which matches no case below and so leads to no coded
    // response.
    auto response = [editable] { return editable ? editable->responseTaskType : int32_t{200}; };

    switch (wrapped->TypeId()) {
    case 7: {
        CPedEntity* target = SquadPedOf(static_cast<CEventPulledOutOfVehicle*>(wrapped)->puller);
        if (!target)
            return nullptr;
        switch (response()) {
        case 1502:
            // When the event's source ped respects the player who pulled someone out, the squad
            // flees instead of fighting, unless a script owns it.
            if (source && target->IsPlayerType() && source->mind && source->mind->Respects(target) &&
                !squad->scriptOwned) {
                RespondFlee(squad, target);
                return nullptr;
            }
            return RespondFight(squad, target);
        case 1505: RespondFlee(squad, target); break;
        case 1510: RespondEachAlone(squad, wrapped); break;
        case 1511: RespondLeaveVehicles(squad); break;
        default: break;
        }
        return nullptr;
    }
    case 9:
    case 31:
    case 15: {
        CWorldEntity* entity = wrapped->TypeId() == 9    ? static_cast<CEventHurt*>(wrapped)->source.Get()
                               : wrapped->TypeId() == 15 ? static_cast<CEventShotFired*>(wrapped)->source.Get()
                                                         : wrapped->SourceEntity();
        CPedEntity* target = SquadPedOf(entity);
        if (!target)
            return nullptr;
        // Has to run before response() is read. Type 15 events keep the code they came with.
        if (wrapped->TypeId() != 15)
            ApplyForcing(squad, editable, target);
        switch (response()) {
        case 1502: return RespondFight(squad, target);
        // Attacking with all members is tied to type 9; types 31 and 15 with this code give no
        // response.
        case 1503:
            if (wrapped->TypeId() == 9)
                RespondAttackAll(squad, target);
            break;
        case 1505: RespondFlee(squad, target); break;
        case 1510: RespondEachAlone(squad, wrapped); break;
        default: break;
        }
        return nullptr;
    }
    case 20: {
        CPedEntity* target = SquadPedOf(static_cast<CEventKind20*>(wrapped)->ped);
        if (!IsOutsider(squad, target))
            return nullptr;
        // The base a is drawn once for the whole squad, from 3000 to 4999; RespondStare then
        // varies it per member.
        if (response() == 1504)
            RespondStare(squad, target, 3000 + GameRandomBelow(2000), 1000);
        else if (response() == 1508)
            RespondPartly(squad, target);
        return nullptr;
    }
    case 36:
    case 37: {
        CPedEntity* target = SquadPedOf(static_cast<CEventWithEntity*>(wrapped)->entity);
        // Only membership in this squad is ruled out here, not IsOutsider, so the player's own
        // squad can answer these types as well.
        if (!target || squad->Contains(target))
            return nullptr;
        switch (response()) {
        case 1502: return RespondFight(squad, target);
        case 1504: RespondStare(squad, target, 99999999, 0); break;
        case 1505: RespondFlee(squad, target); break;
        case 1509: RespondHassle(squad, target, 2); break;
        case 1510: RespondEachAlone(squad, wrapped); break;
        case 1516: return new CPedSquadOrderDriveByFight(target);
        case 1517: RespondHassle(squad, target, 1); break;
        default: break;
        }
        return nullptr;
    }
    case 38:
    case 39: {
        CPedEntity* target = SquadPedOf(static_cast<CEventWithEntity*>(wrapped)->entity);
        if (!IsOutsider(squad, target) || target == squad->lastGreetedPed)
            return nullptr;
        if (response() == 1506)
            RespondOfferDeal(squad, target);
        else if (response() == 1507)
            RespondGreet(squad, target);
        return nullptr;
    }
    case 41:
    case 73: {
        CPedEntity* target = SquadPedOf(static_cast<CEventVehicleHarmed*>(wrapped)->attacker);
        if (!target)
            return nullptr;
        switch (response()) {
        case 1502: return RespondFight(squad, target);
        case 1503: RespondAttackAll(squad, target); break;
        case 1505: RespondFlee(squad, target); break;
        case 1510: RespondEachAlone(squad, wrapped); break;
        case 1516: return new CPedSquadOrderDriveByFight(target);
        default: break;
        }
        return nullptr;
    }
    case 54: {
        // Anything that is not a vehicle is passed on as null, on which RespondBoardVehicle
        // returns without giving tasks.
        CWorldEntity* vehicle = static_cast<CEventKind54*>(wrapped)->vehicle;
        RespondBoardVehicle(squad, vehicle && vehicle->GetType() == ENTITY_TYPE_VEHICLE
                                       ? static_cast<CVehicleEntity*>(vehicle)
                                       : nullptr,
                            response());
        return nullptr;
    }
    case 55: RespondLeaveVehicles(squad); return nullptr;
    case 57: RespondAbandonVehicles(squad); return nullptr;
    case 71:
    case 76: {
        auto* about = static_cast<CEventAboutSquad*>(wrapped);
        // Kind 2 gathers the followers at the event's source ped and needs no target; kind 0
        // starts a gang attack on the ped it names. Other kinds do nothing.
        if (about->kind == 2) {
            RespondGather(squad, source);
            return nullptr;
        }
        CPedEntity* target = SquadPedOf(about->ped);
        if (about->kind != 0 || !target)
            return nullptr;
        return new CPedSquadOrderGangAttack(target, CPedSquad::IndexOf(FindSquadOfPed(target)), target->pedType);
    }
    case 72: {
        CWorldEntity* target = static_cast<CEventWithEntity*>(wrapped)->entity;
        if (!target)
            return nullptr;
        // The target may be any entity here. Fighting needs a ped, while fleeing works from
        // anything.
        switch (response()) {
        case 1502:
            if (CPedEntity* ped = SquadPedOf(target))
                return RespondFight(squad, ped);
            break;
        case 1505: RespondFlee(squad, target); break;
        case 1515: RespondSignalAt(squad, target); break;
        default: break;
        }
        return nullptr;
    }
    case 75:
        if (CPedEntity* target = SquadPedOf(wrapped->SourceEntity()); target && response() == 1505)
            RespondFlee(squad, target);
        return nullptr;
    case 77: RespondRejoinLeader(squad); return nullptr;
    case 90: RespondFetch(squad, wrapped); return nullptr;
    case 92: RespondKind92(squad, wrapped); return nullptr;
    default: return nullptr;
    }
}

CPedSquadOrder* CPedSquadOrders::RespondFight(CPedSquad* squad, CPedEntity* target)
{
    if (!squad->CanTakeOn(target)) {
        // RespondFlee has its own range test, so a target the squad cannot take on gets no
        // reaction at all when it is more than 8 units from the leader.
        RespondFlee(squad, target);
        return nullptr;
    }
    if (squad->scriptOwned)
        return new CPedSquadOrderFight(target);
    return new CPedSquadOrderStreetFight(target);
}

void CPedSquadOrders::RespondAttackAll(CPedSquad* squad, CPedEntity* target)
{
    if (!squad->CanTakeOn(target)) {
        RespondFlee(squad, target);
        return;
    }
    // Given as plain templates without an order, so Update has no order to step and the event
    // lasts while templates remain.
    GiveAll(squad, new CTaskComplexAttackPed(target, -1, 0, 0, 0, 1));
}

void CPedSquadOrders::RespondFlee(CPedSquad* squad, CWorldEntity* target)
{
    if (!NearLeader(squad, target, kFleeRangeSq))
        return;
    GiveAll(squad, new CTaskComplexSmartFleeEntity(target, 0, 10000, 1000, 60.0f, 1.0f));
}

void CPedSquadOrders::RespondStare(CPedSquad* squad, CWorldEntity* target, int32_t a, int32_t b)
{
    if (!NearLeader(squad, target, kFleeRangeSq))
        return;
    // Each member draws its own time so that they do not all stop at once. With a = 4000 and b =
    // 1000 the times run from 3000 to 4999.
    for (CPedEntity* member : squad->members.slots)
        if (member)
            Give(squad, member, new CTaskComplexStareAtPed(squad, target, (a - b) + GameRandomBelow(2 * b)));
}

void CPedSquadOrders::RespondHassle(CPedSquad* squad, CWorldEntity* target, int32_t mode)
{
    if (!NearLeader(squad, target, kHassleRangeSq))
        return;
    const CPedEntity* ped = SquadPedOf(target);
    CVehicleEntity* vehicle = ped && ped->IsInVehicle() ? ped->vehicle : nullptr;
    // Only a ped inside a vehicle of physicsClass 0 takes this branch; one in another class of
    // vehicle is handled like a ped on foot.
    if (vehicle && vehicle->physicsClass == 0) {
        if (mode == 2)
            return;
        // The free spot is looked up again for each member, and a member gets no task when there
        // is none.
        for (CPedEntity* member : squad->members.slots)
            if (member && vehicle->FirstFreePedSpot() >= 0)
                Give(squad, member, new CTaskComplexHassleVehicle(vehicle, -1, 0, 0.25f, 0.65f));
        return;
    }
    GiveAll(squad, new CTaskComplexHasslePed(target, mode, 12000, 20000));
}

void CPedSquadOrders::RespondPartly(CPedSquad* squad, CWorldEntity* target)
{
    for (int32_t i = 0; i < kFollowerSlots; ++i) {
        // Drawn before the slot is checked, so each call uses the same number of draws whatever
        // slots are empty. Only 76 to 99 pass, which gives each follower a 24 in 100 chance.
        const int32_t draw = GameRandomBelow(100);
        if (draw > 75 && squad->members.slots[i])
            Give(squad, squad->members.slots[i], new CTaskComplexHasslePed(target, 0, 8000, 12000));
    }
}

void CPedSquadOrders::RespondSignalAt(CPedSquad* squad, CWorldEntity* target)
{
    // Players are left out, so a player leading the squad gets no signal task.
    for (CPedEntity* member : squad->members.slots)
        if (member && !member->IsPlayerType())
            Give(squad, member, new CTaskComplexSignalAtPed(SquadPedOf(target), -1, 0));
}

void CPedSquadOrders::RespondEachAlone(CPedSquad* squad, const CEvent* event)
{
    // Choosing a response writes into the event, so the work is done on a copy and the squad's
    // event keeps its own code.
    CEvent* copy = event ? event->Copy() : nullptr;
    if (!copy)
        return;
    for (CPedEntity* member : squad->members.slots) {
        if (!member || !member->IsLiving())
            continue;
        if (copy->UsesDecisionTables()) {
            auto* editable = static_cast<CEventEditableResponse*>(copy);
            // Reset for each member, or the choice made for the previous one would still be there
            // when this member chooses.
            editable->responseTaskType = 200;
            editable->ChooseResponse(member, true);
        }
        // A null answer is ignored by Give, which leaves the member's entry as it was.
        Give(squad, member, PreviewEventResponse(member, *copy));
    }
    delete copy;
}

void CPedSquadOrders::RespondOfferDeal(CPedSquad* squad, CPedEntity* target) { Approach(squad, target, true); }

void CPedSquadOrders::RespondGreet(CPedSquad* squad, CPedEntity* target) { Approach(squad, target, false); }

void CPedSquadOrders::RespondBoardVehicle(CPedSquad* squad, CVehicleEntity* vehicle, int32_t response)
{
    CPedEntity* leader = squad->LeaderPed();
    if (!leader || !vehicle)
        return;
    // Two passes put mission peds first and keep slot order within each group. If slots 0, 1 and 2
    // hold an ordinary ped and two mission peds, the order is 1, 2, 0; with two seats, the ped of
    // slot 0 is left over.
    CPedEntity* ordered[kFollowerSlots] = {};
    int32_t count = 0;
    for (bool mission : {true, false})
        for (int32_t i = 0; i < kFollowerSlots; ++i)
            if (CPedEntity* p = squad->members.slots[i]; p && (p->creatorKind == PED_CREATOR_MISSION) == mission)
                ordered[count++] = p;

    const int32_t seats = vehicle->maxPassengers;
    const CTaskComplexTaskList* scriptList =
        response == 1513 ? CScriptTaskListTable::Entry(squad->orders.scriptTaskListIndex) : nullptr;
    // A list without a first step counts as no list, so the followers get the plain boarding task
    // and the drive default.
    if (scriptList && !scriptList->steps[0])
        scriptList = nullptr;
    int32_t given = 0;
    CPedEntity* ahead = leader;
    for (int32_t k = 0; k < count; ++k) {
        CPedEntity* p = ordered[k];
        // Followers beyond the seat count are told to leave any car instead, and they do not
        // become the ped ahead of the next one.
        if (given >= seats) {
            Give(squad, p, new CTaskComplexLeaveAnyCar(0, true, false));
            continue;
        }
        bool front = false;
        // The front seat is offered only to a lone follower. It must be empty, already the
        // follower's own, or held by a ped outside the squad who lacks the keep flag.
        if (count == 1 && vehicle->vehicleKind != 9 && vehicle->physicsClass != 2) {
            const CPedEntity* q = vehicle->passengers[0];
            front = !q || q == p || (!squad->Contains(q) && !q->HasPedFlag(kFrontSeatKeptFlag));
        }
        // Each follower is chained to the one seated before it: the first gets the leader as ped
        // ahead, the second gets the first.
        CTask* join = new CTaskComplexJoinCarAsPassenger(vehicle, ahead, front, 6);
        // With a script list, the list itself decides what follows boarding, so the default
        // template is not changed.
        if (scriptList) {
            Give(squad, p, TwoSteps(join, new CTaskComplexUseScriptTaskList(squad->orders.scriptTaskListIndex)));
        } else {
            Give(squad, p, join);
            if (!p->HasPedFlag(kSquadVehicleFlag))
                AddDriveToDefault(squad, p, vehicle);
        }
        ++given;
        ahead = p;
    }
    // An AI leader gets the drive default as well, even when there are no followers; a player
    // leader does not.
    if (!leader->IsPlayerType() && !leader->HasPedFlag(kSquadVehicleFlag))
        AddDriveToDefault(squad, leader, vehicle);
}

void CPedSquadOrders::RespondLeaveVehicles(CPedSquad* squad)
{
    const CPedEntity* leader = squad->LeaderPed();
    CVehicleEntity* leaderVehicle = leader && leader->IsInVehicle() ? leader->vehicle : nullptr;
    for (int32_t i = 0; i < kFollowerSlots; ++i) {
        CPedEntity* p = squad->members.slots[i];
        if (!p)
            continue;
        // Staggers the exits by slot without overlap: slot 0 draws from 250 to 749 and slot 1 from
        // 750 to 1249.
        const int32_t delay = 250 + 500 * i + GameRandomBelow(500);
        CVehicleEntity* vehicle =
            leaderVehicle && p->IsInVehicle() && p->vehicle == leaderVehicle ? leaderVehicle : VehicleOfBoardingTask(p);
        if (!vehicle)
            continue;
        const int32_t group = vehicle->EnterExitAnimGroup();
        // Animation groups 15 and 16 use the passenger exit, which is not given the delay.
        CTask* leave = group == 15 || group == 16 ? static_cast<CTask*>(new CTaskComplexPassengerLeaveCar(vehicle))
                                                  : new CTaskComplexGetOutOfCar(vehicle, 0, delay, false, false);
        // After leaving a burning vehicle the ped goes on to flee from it; the exit task passes
        // into the list, so only the list is handed to Give.
        if (Burns(vehicle))
            leave = TwoSteps(leave, new CTaskComplexSmartFleeEntity(vehicle, 0, 1000000, 1000, 15.0f, 1.0f));
        Give(squad, p, leave);
    }
}

void CPedSquadOrders::RespondAbandonVehicles(CPedSquad* squad)
{
    for (int32_t i = 0; i < kFollowerSlots; ++i) {
        CPedEntity* p = squad->members.slots[i];
        if (!p)
            continue;
        // Unlike RespondLeaveVehicles, this covers followers seated in any vehicle, not just the
        // leader's. Their delay is fixed by slot, so slot 3 gets 1500; those still boarding keep a
        // random share.
        if (p->IsInVehicle() && p->vehicle) {
            Give(squad, p, new CTaskComplexGetOutOfCar(p->vehicle, 0, 500 * i, true, false));
        } else if (CVehicleEntity* vehicle = VehicleOfBoardingTask(p)) {
            Give(squad, p, new CTaskComplexGetOutOfCar(vehicle, 0, 250 + 500 * i + GameRandomBelow(500), false, false));
        }
    }
}

void CPedSquadOrders::RespondGather(CPedSquad* squad, CWorldEntity* source)
{
    // BuildResponse passes the event's source ped, which is null when the source is gone or is no
    // ped; there is then no place to gather.
    if (!source)
        return;
    for (int32_t i = 0; i < kFollowerSlots; ++i)
        if (CPedEntity* p = squad->members.slots[i])
            Give(squad, p,
                 new CTaskComplexSeekEntityOffset(CSeekTargetPointOffset(), source, 50000, 1000, 7.5f, 2.0f, 0.0f,
                                                  2.0f, 6, 0));
}

void CPedSquadOrders::RespondRejoinLeader(CPedSquad* squad)
{
    CPedEntity* leader = squad->LeaderPed();
    if (!leader)
        return;
    for (int32_t i = 0; i < kFollowerSlots; ++i) {
        CPedEntity* p = squad->members.slots[i];
        if (!p || p->IsInVehicle())
            continue;
        // A temporary task is performed once as a test. Only a ped for which it returns false gets
        // a template, so one with nothing left to do is not given a pointless task.
        CTaskSimpleFollowIntoArea test(leader);
        if (test.Perform(p))
            continue;
        Give(squad, p, new CTaskSimpleFollowIntoArea(leader));
    }
}

void CPedSquadOrders::RespondFetch(CPedSquad* squad, const CEvent* event)
{
    CPedEntity* ped = SquadPedOf(static_cast<const CEventKind90*>(event)->entity);
    // Checked first, since templates can only be stored for peds that have an entry in this
    // squad's tables.
    if (!ped || !squad->Contains(ped))
        return;
    auto* list = new CTaskComplexTaskList;
    if (!list)
        return;
    // The steps run in the order they are added, so the ped is out of any car before it answers
    // and walks.
    if (CTask* leave = new CTaskComplexLeaveAnyCar(0, false, true))
        list->AddStep(leave);
    if (CTask* answer = new CTaskComplexAnswerInvite(1))
        list->AddStep(answer);
    // The walk is added only if player 0 leads this squad. It aims at the player's position at
    // this moment, so later movement does not shift the point.
    const CPedEntity* player = CPlayerRecord::GetPed(0);
    if (player && squad->LeaderPed() == player)
        if (CTask* reach = new CTaskSimpleReachPoint(6, player->GetPosition(), 3.0f, true, false))
            list->AddStep(reach);
    Give(squad, ped, list);
}

void CPedSquadOrders::RespondKind92(CPedSquad* squad, const CEvent* event)
{
    const auto* lean = static_cast<const CEventKind92*>(event);
    // Only the leader gets a task; without a leader nothing is written, and Update ends the event
    // the next time it runs.
    if (CPedEntity* leader = squad->LeaderPed())
        Give(squad, leader, new CTaskComplexLeanOnVehicle(lean->entity, lean->value));
}
