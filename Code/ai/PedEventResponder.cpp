/*
 * Turns the top event of a ped's queue into tasks, at most one event per call of Process. The
 * event has to outrank what the ped already answers, and the primary task has to agree to stop, or
 * an awaited response has to have ended. Then BuildResponse fills the five task fields,
 * StoreRespondedEvent copies the event, and ApplyResponseTasks passes the tasks on and empties the
 * fields. Later calls rank new events against those copies, which are dropped once the primary
 * slots behind them are empty. PreviewEventResponse runs the building step alone on a temporary
 * responder.
 */
#include "Code/ai/PedEventResponder.h"

#include "Code/Core/FrameClock.h"
#include "Code/Core/WorldEntity.h"
#include "Code/ai/Event.h"
#include "Code/ai/EventResponses.h"
#include "Code/ai/EventScriptOrder.h"
#include "Code/ai/EventShotLine.h"
#include "Code/ai/EventThrownOffBike.h"
#include "Code/ai/EventTypes.h"
#include "Code/ai/PedMind.h"
#include "Code/ai/PedTypeRelations.h"
#include "Code/paths/CarEntryVariantTasks.h"
#include "Code/peds/PedEntity.h"
#include "Code/tasks/AnimRouteTasks.h"
#include "Code/tasks/EvadeTasks.h"
#include "Code/tasks/FaceExpressionTasks.h"
#include "Code/tasks/FireFightingTasks.h"
#include "Code/tasks/HassleTasks.h"
#include "Code/tasks/HitReactionTasks.h"
#include "Code/tasks/InAirTasks.h"
#include "Code/tasks/InteriorTasks.h"
#include "Code/tasks/PedTaskManager.h"
#include "Code/tasks/SignalTasks.h"
#include "Code/tasks/UnstuckTasks.h"
#include "Code/tasks/WaterTasks.h"
#include "Code/vehicles/VehicleEntity.h"

namespace {

constexpr int32_t kTypeHurt = 9;
constexpr int32_t kTypeScriptOrder = 32;

// The response the decision tables chose for an editable event; 200 (none) for any other event.
int32_t ChosenResponse(const CEvent& event)
{
    // UsesDecisionTables is what makes this unchecked cast valid; without the test the field would
    // be read from an event that may not have it.
    return event.UsesDecisionTables() ? static_cast<const CEventEditableResponse&>(event).responseTaskType : 200;
}

// Deletes the held event and takes ownership of the new one; null just empties the field. The two
// must not be the same object, or the field would be left pointing at freed memory.
void Replace(CEvent*& held, CEvent* with)
{
    delete held;
    held = with;
}

// An unchecked downcast: the type number in the switch label alone vouches for T, so a label and
// its event class have to be changed together.
template <class T> const T& As(const CEvent& event) { return static_cast<const T&>(event); }

} // namespace

bool IsCollisionClassEvent(const CEvent* event)
{
    if (!event)
        return false;
    switch (event->TypeId()) {
    case 1: case 2: case 3: case 4: case 5: case 6: case 12: case 13: case 33: case 44: case 46: case 56: case 59:
    case 67: case 74: case 93:
        return true;
    default:
        return false;
    }
}

int32_t CPedEventResponder::CurrentEventType() const
{
    const CEvent* e = CurrentEvent();
    return e ? e->TypeId() : -1;
}

// Asks about the current and the parked event. A contact event does not count: with just a type 2
// contact event held, the answer is false for 2 and for -1.
bool CPedEventResponder::HasEventOfType(int32_t type) const
{
    if (type == -1)
        return currentEvent || parkedEvent;
    return (currentEvent && currentEvent->TypeId() == type) || (parkedEvent && parkedEvent->TypeId() == type);
}

void CPedEventResponder::ClearEvents()
{
    Replace(currentContactEvent, nullptr);
    Replace(currentEvent, nullptr);
    Replace(parkedEvent, nullptr);
}

void CPedEventResponder::ClearHeldEvents()
{
    Replace(currentContactEvent, nullptr);
    Replace(currentEvent, nullptr);
}

void CPedEventResponder::ForgetTasks()
{
    physicalResponseTask = nullptr;
    eventResponseTask = nullptr;
    attackTask = nullptr;
    speechTask = nullptr;
    partialAnimTask = nullptr;
    taskAwaitingAbort = nullptr;
}

// A parked event survives this. The next Process call makes it current and drops it at once if
// primary slots 0 and 2 are still empty.
void CPedEventResponder::DropHeldEventsWhenIdle(const CTask* running)
{
    if (running)
        return;
    taskAwaitingAbort = nullptr;
    ClearHeldEvents();
}

// Process calls this last on each path that had a top event, because the purge may remove that
// event and the pointer must not be used afterwards.
void CPedEventResponder::PurgeQueue()
{
    CPedEventQueue& queue = ped->mind->eventQueue;
    queue.RemoveExpired(false);
    queue.Compact();
}

void CPedEventResponder::Process()
{
    if (!ped || !ped->mind)
        return;
    CPedMind& mind = *ped->mind;
    CPedTaskManager& tasks = mind.taskManager;
    CPedEventQueue& queue = mind.eventQueue;

    // Ownership moves with the pointer, so the parked field has to be emptied here or two fields
    // would own one event. The contact event is dropped further down, so a parked event returns
    // one call after the contact response has ended.
    if (parkedEvent && !currentContactEvent) {
        Replace(currentEvent, parkedEvent);
        parkedEvent = nullptr;
    }

    CTask* p0 = tasks.GetPrimary(CPedTaskManager::kSlotPhysicalResponse);
    CTask* p1 = tasks.GetPrimary(CPedTaskManager::kSlotContactResponse);
    CTask* p2 = tasks.GetPrimary(CPedTaskManager::kSlotEventResponse);
    // The lowest occupied slot counts as the running response: a physical response hides a contact
    // response, which hides an ordinary one.
    CTask* running = p0 ? p0 : p1 ? p1 : p2;
    // Copied before the reset below, because the decision further down still has to know that a
    // response was awaited after that task has gone.
    CTask* const awaited = taskAwaitingAbort;

    CEvent* top = queue.TopEvent();
    queue.AgeAll();

    if (awaited && awaited != running)
        taskAwaitingAbort = nullptr;
    if (!p1)
        Replace(currentContactEvent, nullptr);
    // The current event's own response sits in slot 2, but the event is also kept while a physical
    // response occupies slot 0.
    if (!p0 && !p2)
        Replace(currentEvent, nullptr);

    if (!top) {
        DropHeldEventsWhenIdle(running);
        return;
    }

    // Done ahead of the repeat and rank tests, so it applies even to a hurt event that is then
    // dropped or turned down.
    if (top->TypeId() == kTypeHurt)
        ped->SetAtRest(false);

    // A repeat of what the ped already answers is dropped unless that event restarts its response.
    if (const CEvent* held = CurrentEvent(); held && !held->RestartsOnRepeat() && held->TypeId() == top->TypeId()) {
        queue.Remove(top);
        PurgeQueue();
        DropHeldEventsWhenIdle(running);
        return;
    }

    // StoreRespondedEvent leaves either a current or a contact event, not both. Against a contact
    // event, a non-contact newcomer must also outrank the parked event, because storing it would
    // delete that one; a contact newcomer leaves the parked event alone.
    bool passes = true;
    if (currentEvent)
        passes = top->Outranks(*currentEvent);
    else if (currentContactEvent)
        passes = top->Outranks(*currentContactEvent) &&
                 (IsCollisionClassEvent(top) || !parkedEvent || top->Outranks(*parkedEvent));
    // The loser stays queued and is tried again in later calls until it expires; its ageing is not
    // taken back here.
    if (!passes) {
        PurgeQueue();
        return;
    }

    // Having no primary task counts as consent, so primary is not null wherever agreed is false.
    CTask* primary = tasks.CurrentPrimary();
    const bool agreed = !primary || primary->RequestAbort(ped, ABORT_URGENCY_URGENT, top);
    if (agreed)
        tasks.SuspendTimers(top);

    // The second condition overrides a refusal. For example, the task in slot 1 refuses in one
    // call and is remembered; if it has ended by the next call and slots 0 to 2 are empty, the top
    // event is answered even though the remaining primary task refuses.
    if (agreed || (awaited && !running)) {
        BuildResponse(*top);
        taskAwaitingAbort = nullptr;
        if (eventResponseTask)
            StoreRespondedEvent(*top);
        ApplyResponseTasks(*top);
        // A script order with keepQueued set gets one extra round: the flag is cleared and the
        // order stays queued, so the next time it is answered it is removed. The event may go only
        // after ApplyResponseTasks, which still reads it.
        if (top->TypeId() == kTypeScriptOrder && static_cast<const CEventScriptOrder*>(top)->keepQueued) {
            static_cast<const CEventScriptOrder*>(top)->keepQueued = 0;
            --top->age;
        } else {
            queue.Remove(top);
        }
    } else if (running) {
        // The event waits without growing older, since the decrement offsets AgeAll. The running
        // task is asked again with less urgency and remembered, so that its end lets the event
        // through.
        --top->age;
        primary->RequestAbort(ped, ABORT_URGENCY_ASK, top);
        taskAwaitingAbort = running;
    } else {
        --top->age;
    }
    PurgeQueue();
}

// Must run before ApplyResponseTasks, as Process tests eventResponseTask to decide on the call and
// applying clears it.
void CPedEventResponder::StoreRespondedEvent(const CEvent& event)
{
    // With no copy kept, a script order neither ranks against later events nor makes a second
    // order count as a repeat.
    if (event.TypeId() == kTypeScriptOrder)
        return;
    if (IsCollisionClassEvent(&event)) {
        // Parking moves the pointer instead of copying. When one contact event follows another,
        // currentEvent is already null and the event parked earlier stays.
        if (currentEvent) {
            Replace(parkedEvent, currentEvent);
            currentEvent = nullptr;
            parkedEventTimer.Set(CFrameClock::gameTimeMs, kParkedEventMs);
        }
        Replace(currentContactEvent, event.Copy());
        return;
    }
    // An ordinary event ends the contact response as well, so both other copies go; a parked event
    // left here would later replace this newer one.
    Replace(currentEvent, event.Copy());
    Replace(parkedEvent, nullptr);
    Replace(currentContactEvent, nullptr);
}

void CPedEventResponder::ApplyResponseTasks(const CEvent& event)
{
    CPedTaskManager& tasks = ped->mind->taskManager;
    if (physicalResponseTask)
        tasks.AssignPrimary(physicalResponseTask, CPedTaskManager::kSlotPhysicalResponse);
    if (eventResponseTask) {
        // A contact response leaves slot 2 untouched, so the ordinary response can go on
        // afterwards. An ordinary response empties slot 1 first, because a task there would take
        // precedence over slot 2.
        if (IsCollisionClassEvent(&event)) {
            tasks.AssignPrimary(eventResponseTask, CPedTaskManager::kSlotContactResponse);
        } else {
            tasks.AssignPrimary(nullptr, CPedTaskManager::kSlotContactResponse);
            tasks.AssignPrimary(eventResponseTask, CPedTaskManager::kSlotEventResponse);
        }
    }
    if (attackTask) {
        // The old attack is told to stop before its slot is reassigned; its answer is not awaited,
        // so the new attack goes in either way.
        if (CTask* old = tasks.GetSecondary(CPedTaskManager::kSlotAttack))
            old->RequestAbort(ped, ABORT_URGENCY_URGENT, nullptr);
        tasks.AssignSecondary(attackTask, CPedTaskManager::kSlotAttack);
    }
    if (speechTask)
        tasks.AssignSecondary(speechTask, CPedTaskManager::kSlotSpeech);
    if (partialAnimTask)
        tasks.AssignSecondary(partialAnimTask, CPedTaskManager::kSlotUpperBody);
    // The task manager owns them now.
    physicalResponseTask = eventResponseTask = attackTask = speechTask = partialAnimTask = nullptr;

    if (!event.UsesDecisionTables())
        return;
    const int32_t expression = static_cast<const CEventEditableResponse&>(event).facialExpression;
    CTask* face = tasks.GetSecondary(CPedTaskManager::kSlotFacial);
    // The expression is set on a face task that already runs; without one of type 305 in the slot,
    // or with expression -1, nothing happens.
    if (expression != -1 && face && face->GetTypeId() == 305)
        static_cast<CTaskComplexFaceExpressions*>(face)->SetExpression(expression, kFacialExpressionMs, -1, 0);
}

void CPedEventResponder::BuildResponse(const CEvent& event)
{
    // The pointers are overwritten without deleting, so tasks from an earlier build must have been
    // handed over or deleted by now.
    physicalResponseTask = eventResponseTask = attackTask = speechTask = partialAnimTask = nullptr;
    const int32_t response = ChosenResponse(event);
    CTask*& main = eventResponseTask;

    switch (event.TypeId()) {
    case 1: RespondToVehicleContact(*this, As<CEventVehicleContact>(event)); break;
    case 2: RespondToPedContact(*this, As<CEventPedContact>(event)); break;
    case 3: RespondToPlayerContact(*this, As<CEventKind3>(event)); break;
    case 4: RespondToContactAsPlayer(*this, As<CEventKind4>(event)); break;
    case 5: RespondToObjectContact(*this, As<CEventObjectContact>(event)); break;
    case 6: RespondToBuildingContact(*this, As<CEventBuildingContact>(event)); break;
    case 7: RespondToPulledOutOfVehicle(*this, As<CEventPulledOutOfVehicle>(event)); break;
    case 8: RespondToThrownOffBike(*this, As<CEventThrownOffBike>(event)); break;
    case 9: RespondToHurt(*this, As<CEventHurt>(event)); break;
    case 10: {
        const auto& dead = As<CEventKind10>(event);
        main = new CTaskSimpleDead(static_cast<int32_t>(dead.time), dead.flag);
        break;
    }
    case 11: RespondToDeadBody(*this, As<CEventDeadBody>(event)); break;
    case 12: RespondToVehicleComing(*this, As<CEventVehicleComing>(event)); break;
    case 13: RespondToPedComing(*this, As<CEventPedComing>(event)); break;
    case 15: RespondToShotFired(*this, As<CEventShotFired>(event)); break;
    case 16: RespondToPoliceCarEntered(*this, As<CEventPoliceCarEntered>(event)); break;
    case 17: RespondToVehicleBoarded(*this, As<CEventVehicleBoarded>(event)); break;
    case 18: RespondToRevival(*this, As<CEventKind18>(event)); break;
    case 19: RespondToTalkPartner(*this, As<CEventTalkPartner>(event)); break;
    case 20:
        if (CWorldEntity* target = As<CEventKind20>(event).ped; response == 1212 && target)
            main = new CTaskComplexHasslePed(target, 0, 10000, 30000);
        break;
    case 21: RespondToAttractiveVehicle(*this, As<CEventAttractiveVehicle>(event)); break;
    case 25: RespondToKind25(*this, As<CEventKind25>(event)); break;
    case 26: RespondToKind26(*this, As<CEventKind26>(event)); break;
    case 27:
    case 48: RespondToAttractor(*this, As<CEventAttractor>(event)); break;
    case 28:
        if (CWorldEntity* vehicle = As<CEventKind28>(event).vehicle;
            !ped->IsInVehicle() && vehicle && vehicle->GetType() == ENTITY_TYPE_VEHICLE)
            main = new CTaskComplexCar702(static_cast<CVehicleEntity*>(vehicle));
        break;
    case 31: RespondToKind31(*this, As<CEventKind31>(event)); break;
    case 32: RespondToScriptOrder(*this, As<CEventScriptOrder>(event)); break;
    case 33:
        // A ped that is on the ground again by the time the event is answered gets no task.
        if (!ped->HasPedFlag(PED_FLAG_ON_GROUND))
            main = new CTaskComplexInAirAndLand(0, 0);
        break;
    case 35: RespondToVehicleWrecked(*this, As<CEventVehicleWrecked>(event)); break;
    case 36:
    case 37: RespondToThreat(*this, As<CEventWithEntity>(event)); break;
    case 38:
    case 39: RespondToRecognition(*this, As<CEventWithEntity>(event)); break;
    case 41:
    case 73: RespondToVehicleHarmed(*this, As<CEventVehicleHarmed>(event)); break;
    case 43: RespondToKind43(*this, As<CEventKind43>(event)); break;
    case 44: RespondToKind44(*this, As<CEventKind44>(event)); break;
    case 45: RespondToKind45(*this, As<CEventKind45>(event)); break;
    case 46: RespondToKind46(*this, As<CEventKind46>(event)); break;
    case 49: RespondToShotLine(*this, As<CEventShotLine>(event)); break;
    case 50: RespondToKind50(*this, As<CEventKind50>(event)); break;
    case 51: RespondToKind51(*this, As<CEventKind51>(event)); break;
    case 52:
    case 53:
        if (response == 513)
            main = new CTaskComplexDiveAway(0);
        break;
    case 56: RespondToKind56(*this, As<CEventKind56>(event)); break;
    case 58: RespondToKind58(*this, As<CEventKind58>(event)); break;
    case 59:
        if (response == 604)
            main = new CTaskComplexExtinguishFires;
        break;
    case 62:
        if (const auto& noise = As<CEventNoise>(event); noise.source && response == 935)
            main = new CTaskComplexInvDisturb(noise.position, noise.source);
        break;
    case 63:
        if (const auto& sighting = As<CEventKind63>(event); sighting.entity && response == 935)
            main = new CTaskComplexInvDisturb(sighting.position, sighting.entity);
        break;
    case 64: RespondToKnockBack(*this, As<CEventKind64>(event)); break;
    case 65: RespondToKind65(*this, As<CEventKind65>(event)); break;
    case 66: main = new CTaskComplexInWater; break;
    case 67:
        if (CWorldEntity* other = As<CEventKind67>(event).ped)
            main = new CTaskSimpleWaitForSameArea(other);
        break;
    case 70: RespondToPartnerTask(*this, As<CEventKind70>(event)); break;
    case 72: RespondToKind72(*this, As<CEventKind72>(event)); break;
    case 74: main = new CTaskSimpleStandOnEscalator(0, 1, 0, 8.0f); break;
    case 75: RespondToKind75(*this, As<CEventKind75>(event)); break;
    case 79: RespondToVehicleBurning(*this, As<CEventVehicleBurning>(event)); break;
    case 81: {
        const auto& point = As<CEventKind81>(event);
        main = new CTaskComplexUseInteriorPoint(point.point, point.interior, point.duration, point.firstFlag);
        break;
    }
    case 89: {
        const auto& offer = As<CEventKind89>(event);
        CWorldEntity* giver = offer.entity.Get();
        // A giver that is gone or is not a ped becomes null, but the task is still built.
        main = new CTaskComplexPassObject(
            giver && giver->GetType() == ENTITY_TYPE_PED ? static_cast<CPedEntity*>(giver) : nullptr, offer.flag);
        break;
    }
    case 93: main = new CTaskComplexStuckResponse; break;
    case 94: main = new CTaskComplexAnswerInvite(0); break;
    // An unlisted type leaves the five fields null; Process then stores nothing but still takes
    // the event off the queue.
    default: break;
    }
}

// Deletes the four side tasks because the responder's destructor frees events, not tasks.
// Forgetting the fields afterwards leaves the main response with the caller.
CTask* PreviewEventResponse(CPedEntity* ped, const CEvent& event)
{
    CPedEventResponder preview(ped);
    preview.BuildResponse(event);
    CTask* response = preview.eventResponseTask;
    delete preview.physicalResponseTask;
    delete preview.attackTask;
    delete preview.speechTask;
    delete preview.partialAnimTask;
    preview.ForgetTasks();
    return response;
}

int32_t EventSourceKind(const CEvent& event, const CPedEntity* ped)
{
    const CWorldEntity* source = event.SourceEntity();
    if (!ped || !source || source->GetType() != ENTITY_TYPE_PED)
        return 0;
    const auto* other = static_cast<const CPedEntity*>(source);
    const uint32_t bit = CPedTypeRelations::TypeBit(other->pedType);
    // Dislike and hate are tested first, so they win over respect and over a shared type: a ped
    // that hates its own type gets 3, not 2. Likewise a respected player gives 2, not 1.
    if ((ped->relationWords[3] | ped->relationWords[4]) & bit)
        return 3;
    if (((ped->relationWords[0] | ped->relationWords[1]) & bit) || other->pedType == ped->pedType)
        return 2;
    return other->IsPlayerType() ? 1 : 0;
}
