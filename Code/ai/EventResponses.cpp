#include "Code/ai/EventResponses.h"

#include "Code/ai/EventScriptOrder.h"
#include "Code/ai/PedEventResponder.h"
#include "Code/ai/PedMind.h"
#include "Code/ai/ScriptTaskStatusTable.h"
#include "Code/peds/PedEntity.h"
#include "Code/tasks/OnFireTasks.h"
#include "Code/tasks/PedTaskManager.h"

// INTERIM: the response to a vehicle touched the ped; builds nothing yet.
void RespondToVehicleContact(CPedEventResponder&, const CEventVehicleContact&) {}
// INTERIM: the response to another ped touched the ped; builds nothing yet.
void RespondToPedContact(CPedEventResponder&, const CEventPedContact&) {}
// INTERIM: the response to the player touched a non-player ped; builds nothing yet.
void RespondToPlayerContact(CPedEventResponder&, const CEventKind3&) {}
// INTERIM: the response to the player touched a ped; builds nothing yet.
void RespondToContactAsPlayer(CPedEventResponder&, const CEventKind4&) {}
// INTERIM: the response to an object touched the ped; builds nothing yet.
void RespondToObjectContact(CPedEventResponder&, const CEventObjectContact&) {}
// INTERIM: the response to a building touched the ped; builds nothing yet.
void RespondToBuildingContact(CPedEventResponder&, const CEventBuildingContact&) {}
// INTERIM: the response to a vehicle about to run into the ped; builds nothing yet.
void RespondToVehicleComing(CPedEventResponder&, const CEventVehicleComing&) {}
// INTERIM: the response to a ped about to run into the ped; builds nothing yet.
void RespondToPedComing(CPedEventResponder&, const CEventPedComing&) {}
// INTERIM: the response to an entity in the ped's way; builds nothing yet.
void RespondToKind44(CPedEventResponder&, const CEventKind44&) {}
// INTERIM: the response to a fire on the ped's route; builds nothing yet.
void RespondToKind46(CPedEventResponder&, const CEventKind46&) {}
// INTERIM: the response to an object in the ped's way; builds nothing yet.
void RespondToKind56(CPedEventResponder&, const CEventKind56&) {}
// INTERIM: the response to thrown off a bike; builds nothing yet.
void RespondToThrownOffBike(CPedEventResponder&, const CEventThrownOffBike&) {}
// INTERIM: the response to a hit; builds nothing yet.
void RespondToHurt(CPedEventResponder&, const CEventHurt&) {}
// INTERIM: the response to brought back to life; builds nothing yet.
void RespondToRevival(CPedEventResponder&, const CEventKind18&) {}
// INTERIM: the response to the ped's vehicle wrecked; builds nothing yet.
void RespondToVehicleWrecked(CPedEventResponder&, const CEventVehicleWrecked&) {}
// INTERIM: the response to a knock back; builds nothing yet.
void RespondToKnockBack(CPedEventResponder&, const CEventKind64&) {}
// INTERIM: the response to a burning vehicle; builds nothing yet.
void RespondToVehicleBurning(CPedEventResponder&, const CEventVehicleBurning&) {}
// INTERIM: the response to a dead body seen; builds nothing yet.
void RespondToDeadBody(CPedEventResponder&, const CEventDeadBody&) {}
// INTERIM: the response to a shot heard; builds nothing yet.
void RespondToShotFired(CPedEventResponder&, const CEventShotFired&) {}
// INTERIM: the response to event type 31; builds nothing yet.
void RespondToKind31(CPedEventResponder&, const CEventKind31&) {}
// INTERIM: the response to a hated or disliked ped (types 36 and 37); builds nothing yet.
void RespondToThreat(CPedEventResponder&, const CEventWithEntity&) {}
// INTERIM: the response to a liked or respected ped (types 38 and 39); builds nothing yet.
void RespondToRecognition(CPedEventResponder&, const CEventWithEntity&) {}
// INTERIM: the response to event type 43; builds nothing yet.
void RespondToKind43(CPedEventResponder&, const CEventKind43&) {}
// INTERIM: the response to a shot passing close; builds nothing yet.
void RespondToShotLine(CPedEventResponder&, const CEventShotLine&) {}
// INTERIM: the response to event type 50; builds nothing yet.
void RespondToKind50(CPedEventResponder&, const CEventKind50&) {}
// INTERIM: the response to event type 51; builds nothing yet.
void RespondToKind51(CPedEventResponder&, const CEventKind51&) {}
// INTERIM: the response to event type 65; builds nothing yet.
void RespondToKind65(CPedEventResponder&, const CEventKind65&) {}
// INTERIM: the response to a cop seen; builds nothing yet.
void RespondToKind72(CPedEventResponder&, const CEventKind72&) {}
// INTERIM: the response to pulled out of a vehicle; builds nothing yet.
void RespondToPulledOutOfVehicle(CPedEventResponder&, const CEventPulledOutOfVehicle&) {}
// INTERIM: the response to a police car entered; builds nothing yet.
void RespondToPoliceCarEntered(CPedEventResponder&, const CEventPoliceCarEntered&) {}
// INTERIM: the response to the ped's vehicle boarded; builds nothing yet.
void RespondToVehicleBoarded(CPedEventResponder&, const CEventVehicleBoarded&) {}
// INTERIM: the response to the ped's vehicle harmed (types 41 and 73); builds nothing yet.
void RespondToVehicleHarmed(CPedEventResponder&, const CEventVehicleHarmed&) {}
// INTERIM: the response to event type 45; builds nothing yet.
void RespondToKind45(CPedEventResponder&, const CEventKind45&) {}
// INTERIM: the response to event type 75; builds nothing yet.
void RespondToKind75(CPedEventResponder&, const CEventKind75&) {}
// INTERIM: the response to a talk partner; builds nothing yet.
void RespondToTalkPartner(CPedEventResponder&, const CEventTalkPartner&) {}
// INTERIM: the response to an attractive vehicle; builds nothing yet.
void RespondToAttractiveVehicle(CPedEventResponder&, const CEventAttractiveVehicle&) {}
// INTERIM: the response to event type 25; builds nothing yet.
void RespondToKind25(CPedEventResponder&, const CEventKind25&) {}
// INTERIM: the response to event type 26; builds nothing yet.
void RespondToKind26(CPedEventResponder&, const CEventKind26&) {}
// INTERIM: the response to an attractor to use (types 27 and 48); builds nothing yet.
void RespondToAttractor(CPedEventResponder&, const CEventAttractor&) {}
void RespondToScriptOrder(CPedEventResponder& responder, const CEventScriptOrder& order)
{
    CPedEntity* me = responder.ped;
    CPedTaskManager& tasks = me->mind->taskManager;
    const int32_t slot = order.orderMode == 3 ? CPedTaskManager::kSlotPrimaryTask : CPedTaskManager::kSlotDefault;
    // A busy task is asked to wind down and the order waits in the queue for it.
    if (CTask* current = tasks.GetPrimary(slot); current && !current->RequestAbort(me, ABORT_URGENCY_URGENT, &order)) {
        current->RequestAbort(me, ABORT_URGENCY_ASK, &order);
        CEvent* requeued = me->mind->eventQueue.Post(order, 0);
        if (CScriptTaskStatusEntry* entry = CScriptTaskStatusTable::FindByOrder(&order)) {
            // An order the queue refuses is gone: the script reads it as finished rather than queued for ever.
            if (requeued)
                entry->OrderRequeued(static_cast<CEventScriptOrder*>(requeued));
            else
                entry->Reset();
        }
        return;
    }
    CTask* task = order.DuplicateTask();
    tasks.ClearEventResponse();
    tasks.AssignPrimary(task, slot);
    if (CScriptTaskStatusEntry* entry = CScriptTaskStatusTable::FindByOrder(&order)) {
        // An order that lost its task (the task pool was full) has started nothing.
        if (task)
            entry->OrderStarted(task);
        else
            entry->Reset();
    }
}
// A burning ped flees; a burning player keeps control under a burn task in secondary slot 4 when that is free.
void RespondToKind58(CPedEventResponder& responder, const CEventKind58&)
{
    CPedEntity* me = responder.ped;
    if (!me->IsPlayerType()) {
        responder.eventResponseTask = new CTaskComplexOnFire;
    } else if (me->mind && !me->mind->taskManager.GetSecondary(4)) {
        responder.partialAnimTask = new CTaskSimplePlayerOnFire;
    }
}
// INTERIM: the response to a partner's task; builds nothing yet.
void RespondToPartnerTask(CPedEventResponder&, const CEventKind70&) {}
// INTERIM: see the declaration.
void RecordPedKill(CPedEntity* victim, CWorldEntity* killer, int32_t kind, uint8_t)
{
    ++CPedKillLog::calls;
    CPedKillLog::lastVictim = victim;
    CPedKillLog::lastKiller = killer;
    CPedKillLog::lastKind = kind;
}
