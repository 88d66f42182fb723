/*
 * Drives the step in which a ped picks a queued event, weighs it against the events it already
 * holds, asks the running tasks to stop and puts a response task in their place. Probe events with
 * a free choice of type and priority, and probe tasks that accept or refuse an abort, stand in for
 * real ones where just the decision matters. Tests place events and tasks by hand, call Process
 * once per frame, and then look at the queue, the task slots and the held events together. Later
 * tests cover how single event types build their tasks.
 */
#include <gtest/gtest.h>

#include "Code/Core/BuildingEntity.h"
#include "Code/ai/EventScriptOrder.h"
#include "Code/ai/EventTypes.h"
#include "Code/ai/PedEventResponder.h"
#include "Code/ai/PedMind.h"
#include "Code/ai/ScriptTaskStatusTable.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/ModelDef.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/Core/DataFileLoader.h"
#include "Code/streaming/ModelIdTable.h"
#include "Code/tasks/AnimRouteTasks.h"
#include "Code/tasks/FaceExpressionTasks.h"
#include "Code/tasks/HassleTasks.h"
#include "Code/tasks/HitReactionTasks.h"
#include "testkit/TaskTestWorld.h"

namespace {

using testkit::TaskTestWorld;

// An event of any type id and priority that lives one frame unless kept from ageing.
class ProbeEvent : public CEvent {
public:
    ProbeEvent(int32_t type, int32_t priority, bool restarts = false)
        : type(type), priority(priority), restarts(restarts)
    {
    }
    int32_t TypeId() const override { return type; }
    int32_t PriorityLevel() const override { return priority; }
    CEvent* Copy() const override { return new ProbeEvent(*this); }
    bool RestartsOnRepeat() const override { return restarts; }
    int32_t type;
    int32_t priority;
    bool restarts;

private:
    // Private, so a copy is made through Copy, which also carries over what CEvent itself holds,
    // such as the keep-alive mark.
    ProbeEvent(const ProbeEvent& other) : CEvent(other), type(other.type), priority(other.priority),
                                          restarts(other.restarts)
    {
    }
};
VRX_EVENT_FITS(ProbeEvent);

// A never-ending response whose answer to abort requests the test sets; it counts the requests by urgency.
class AbortProbeTask : public CTaskSimple {
public:
    explicit AbortProbeTask(bool agrees) : agrees(agrees) {}
    // A duplicate keeps the answer but starts with its counts at zero.
    CTask* Duplicate() const override { return new AbortProbeTask(agrees); }
    int32_t GetTypeId() const override { return 9300; }
    bool RequestAbort(CPedEntity*, AbortUrgency urgency, const CEvent*) override
    {
        // Counted before the answer is given, so refused requests show up too. The urgency serves
        // as the index and must stay below 3.
        ++requests[urgency];
        return agrees;
    }
    // False means not finished, so the task stays in its slot until something else takes it out.
    bool Perform(CPedEntity*) override { return false; }
    bool agrees;
    // One counter per urgency; the tests read the urgent requests and the plain asks apart.
    int32_t requests[3] = {};
};

// Null reads as -1, so an empty slot or a missing event shows up as a failed comparison instead of
// a crash.
int32_t TypeOf(const CTask* t) { return t ? t->GetTypeId() : -1; }
int32_t TypeOf(const CEvent* e) { return e ? e->TypeId() : -1; }

// Gives each test a new world with one ped and keeps a pointer to that ped's mind, through which
// events and tasks are placed and the responder is reached.
class PedEventResponderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(world.Ok());
        ped = world.AddPed();
        mind = ped->mind;
    }
    // Queues a copy as it stands, without the decision tables and spreading of a post.
    CEvent* Queue(const CEvent& event)
    {
        // Writes straight into the array without a check for room, so a caller must stay below
        // kMaxEvents. The queue holds the copy; the returned pointer is good until the event is
        // consumed.
        CPedEventQueue& q = mind->eventQueue;
        CEvent* copy = event.Copy();
        q.events[q.count++] = copy;
        return copy;
    }
    // Slot 1 takes contact responses, slot 2 other event responses, slot 3 an ordered primary task
    // and slot 4 the default task. The returned pointer is good while the task stays in its slot.
    AbortProbeTask* Give(int32_t slot, bool agrees)
    {
        auto* task = new AbortProbeTask(agrees);
        mind->taskManager.AssignPrimary(task, slot);
        return task;
    }
    CTask* Slot(int32_t slot) const { return mind->taskManager.GetPrimary(slot); }
    CPedEventResponder& responder() const { return mind->responder; }

    TaskTestWorld world;
    CPedEntity* ped = nullptr;
    CPedMind* mind = nullptr;
};

TEST_F(PedEventResponderTest, AnEmptyQueueWithNothingRunningDropsTheHeldEventsButNotTheParkedOne)
{
    CPedEventResponder& r = responder();
    // Held without a response task in slot 1, which is what makes Process drop it.
    r.currentContactEvent = CEventKind74().Copy();
    r.parkedEvent = CEventShotFired(nullptr, false, CVec3(0, 0, 0), CVec3(0, 1, 0)).Copy();
    r.taskAwaitingAbort = reinterpret_cast<CTask*>(&r);   // never followed

    r.Process();
    EXPECT_EQ(r.currentContactEvent, nullptr);
    EXPECT_EQ(r.currentEvent, nullptr);
    EXPECT_EQ(r.taskAwaitingAbort, nullptr);
    ASSERT_NE(r.parkedEvent, nullptr);
    EXPECT_EQ(TypeOf(r.parkedEvent), 15);
    // -1 stands for no current event; the parked one is not reported here, although the script
    // query below still finds it.
    EXPECT_EQ(r.CurrentEventType(), -1);
    EXPECT_TRUE(r.HasEventOfType(-1)) << "the parked event counts as held for the script";

    // With no contact event left, the next frame makes it current again; no response runs, so it goes at once.
    r.Process();
    EXPECT_EQ(r.parkedEvent, nullptr);
    EXPECT_EQ(r.currentEvent, nullptr);
}

TEST_F(PedEventResponderTest, ARepeatOfTheHeldTypeIsDroppedUnlessItRestarts)
{
    for (const bool restarts : {false, true}) {
        SCOPED_TRACE(restarts ? "restarts" : "does not restart");
        Give(1, true);
        // Points into the task in slot 1, so it may be read just where that task is known to have
        // survived, as in the branch that asserts type 9300 first.
        const int32_t* asked = static_cast<AbortProbeTask*>(Slot(1))->requests;
        // The restart choice is made on the held event; the queued repeat below is built without
        // it. So it is the event already being answered that decides whether a repeat starts its
        // response again.
        responder().currentContactEvent = ProbeEvent(93, 58, restarts).Copy();

        Queue(ProbeEvent(93, 58));
        responder().Process();
        EXPECT_EQ(mind->eventQueue.count, 0) << "consumed either way";
        if (restarts) {
            EXPECT_EQ(TypeOf(Slot(1)), 515) << "answered again";
        } else {
            ASSERT_EQ(TypeOf(Slot(1)), 9300) << "left alone";
            EXPECT_EQ(asked[ABORT_URGENCY_URGENT], 0);
        }
        EXPECT_EQ(TypeOf(responder().currentContactEvent), 93) << "slot 1 still runs";
        // The same ped serves both rounds, so held events and tasks are cleared before the next
        // one.
        responder().ClearEvents();
        mind->taskManager.DeleteAll();
    }

}

TEST_F(PedEventResponderTest, PrecedenceAgainstAHeldContactEventUsesGreaterOrEqual)
{
    // The held contact event has priority 58: 57 has to wait, while a tie at 58 already goes
    // through.
    struct Case {
        int32_t priority;
        bool passes;
    } cases[] = {{57, false}, {58, true}, {70, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.priority);
        AbortProbeTask* contactResponse = Give(1, true);
        responder().currentContactEvent = CEventVehicleContact(0, nullptr, CVec3(), CVec3(), 1, 0, 1.0f).Copy();   // 58

        CEvent* queued = Queue(ProbeEvent(94, c.priority));
        // Keeps the event from ageing out, so the case that loses can still find it waiting in the
        // queue.
        queued->keepAlive = 1;
        responder().Process();
        if (c.passes) {
            EXPECT_EQ(mind->eventQueue.count, 0);
            EXPECT_EQ(Slot(1), nullptr) << "a non-contact response ends the contact response";
            EXPECT_EQ(TypeOf(Slot(2)), 1219);
            EXPECT_EQ(TypeOf(responder().currentEvent), 94);
            EXPECT_EQ(responder().currentContactEvent, nullptr);
        } else {
            EXPECT_EQ(mind->eventQueue.count, 1) << "waits in the queue";
            // Reading the old task is fine in this branch because it is still in its slot; in the
            // other branch slot 1 has been emptied.
            EXPECT_EQ(Slot(1), contactResponse);
            EXPECT_EQ(contactResponse->requests[ABORT_URGENCY_URGENT], 0);
            EXPECT_EQ(TypeOf(responder().currentContactEvent), 1);
        }
        responder().ClearEvents();
        mind->taskManager.DeleteAll();
        // The losing event is still queued and would otherwise compete in the next case.
        mind->eventQueue.FlushAll(false);
    }

    // A parked event must be outranked too by a non-contact event, but not by a contact one.
    for (const int32_t type : {94, 74}) {
        SCOPED_TRACE(type);
        Give(1, true);
        responder().currentContactEvent = ProbeEvent(74, 20).Copy();
        // A priority of 40 beats the held 20 but not the parked 60, so type 94 stays in the queue
        // while type 74 leaves it.
        responder().parkedEvent = ProbeEvent(15, 60).Copy();
        Queue(ProbeEvent(type, 40))->keepAlive = 1;
        responder().Process();
        EXPECT_EQ(mind->eventQueue.count, type == 94 ? 1 : 0);
        responder().ClearEvents();
        mind->taskManager.DeleteAll();
        mind->eventQueue.FlushAll(false);
    }
}

TEST_F(PedEventResponderTest, AContactEventParksTheRunningResponseUntilSlotOneEmpties)
{
    // Fixes the clock, so the start time stored with the parked event can be checked exactly.
    TaskTestWorld::SetTime(250000);
    AbortProbeTask* shotResponse = Give(2, true);
    responder().currentEvent = CEventShotFired(nullptr, false, CVec3(0, 0, 0), CVec3(0, 1, 0)).Copy();

    // On an escalator step.
    const int32_t step = world.BoxModel(CVec3(-1, -1, -1), CVec3(1, 1, 0));
    // The name has to be set before the special models are looked up, because the step is
    // recognised by it.
    CModelDefStore::ms_models[step]->SetName("Esc_step");
    CDataFileLoader::SetUpSpecialModels();   // the level load keeps the step models' ids
    ped->SetGroundEntity(world.AddBuilding(step, CVec3(0, 0, 0)));
    Queue(CEventKind74());
    responder().Process();
    EXPECT_EQ(TypeOf(Slot(1)), 1308) << "the contact response runs in slot 1";
    EXPECT_EQ(Slot(2), shotResponse) << "slot 2 keeps the shot response";
    EXPECT_EQ(responder().currentEvent, nullptr);
    EXPECT_EQ(TypeOf(responder().currentContactEvent), 74);
    // The shot event moves from current to parked while its task stays in slot 2, so it can be
    // made current again later without starting a new response. Its timer starts at 250000 and
    // runs for 2000.
    EXPECT_EQ(TypeOf(responder().parkedEvent), 15);
    EXPECT_EQ(responder().parkedEventTimer.startTime, 250000);
    EXPECT_EQ(responder().parkedEventTimer.duration, 2000);
    EXPECT_EQ(responder().parkedEventTimer.enabled, 1);
    EXPECT_EQ(responder().CurrentEventType(), 74);
    EXPECT_FALSE(responder().HasEventOfType(74)) << "the contact event is not asked";
    EXPECT_TRUE(responder().HasEventOfType(15));

    // Slot 1 empties: that frame drops the contact event, the next brings the parked one back.
    mind->taskManager.AssignPrimary(nullptr, 1);
    responder().Process();
    EXPECT_EQ(responder().currentContactEvent, nullptr);
    EXPECT_EQ(TypeOf(responder().parkedEvent), 15);
    responder().Process();
    EXPECT_EQ(responder().parkedEvent, nullptr);
    EXPECT_EQ(TypeOf(responder().currentEvent), 15);
    EXPECT_EQ(Slot(2), shotResponse);
    // Clears the global id table, so the step model of this test does not carry over into a later
    // one.
    CModelIdTable::Reset();
}

TEST_F(PedEventResponderTest, ARefusedUrgentAbortKeepsTheEventFreshUntilTheResponseSlotsEmpty)
{
    // Both tasks refuse, but just the one in slot 2 is asked while it runs. That is why the
    // fallback's urgent count is 1 at the end, after the fourth frame.
    AbortProbeTask* fallback = Give(4, false);
    AbortProbeTask* running = Give(2, false);
    CEvent* queued = Queue(ProbeEvent(94, 40));   // dies once it has aged a frame

    // Without the responder's help the event would age out after one frame. Its age stays 0 for
    // three, and each frame adds one urgent request and one plain ask to the running task.
    for (int32_t frame = 1; frame <= 3; ++frame) {
        SCOPED_TRACE(frame);
        responder().Process();
        ASSERT_EQ(mind->eventQueue.count, 1);
        EXPECT_EQ(queued->age, 0) << "does not age while it waits";
        EXPECT_EQ(running->requests[ABORT_URGENCY_URGENT], frame);
        EXPECT_EQ(running->requests[ABORT_URGENCY_ASK], frame) << "asked to wind down each frame";
        // The responder remembers which response it is waiting for; this is what later lets the
        // event through once that task is gone.
        EXPECT_EQ(responder().taskAwaitingAbort, running);
    }

    // The awaited response is gone: the event is answered although the default task refuses too.
    mind->taskManager.AssignPrimary(nullptr, 2);
    responder().Process();
    EXPECT_EQ(fallback->requests[ABORT_URGENCY_URGENT], 1);
    EXPECT_EQ(TypeOf(Slot(2)), 1219);
    EXPECT_EQ(mind->eventQueue.count, 0);
    EXPECT_EQ(responder().taskAwaitingAbort, nullptr);
    EXPECT_EQ(TypeOf(responder().currentEvent), 94);
}

// Here the refusal comes from the default task with slot 2 empty. The event is kept fresh as
// before, but no task is noted as awaited, so a later frame asks again and does not push the event
// through.
TEST_F(PedEventResponderTest, WithoutARunningResponseARefusalOnlyHoldsTheEventBack)
{
    AbortProbeTask* fallback = Give(4, false);
    CEvent* queued = Queue(ProbeEvent(94, 40));
    responder().Process();
    responder().Process();
    EXPECT_EQ(mind->eventQueue.count, 1);
    EXPECT_EQ(queued->age, 0);
    // One urgent request for each of the two frames, and no plain ask to wind down.
    EXPECT_EQ(fallback->requests[ABORT_URGENCY_URGENT], 2);
    EXPECT_EQ(fallback->requests[ABORT_URGENCY_ASK], 0);
    EXPECT_EQ(responder().taskAwaitingAbort, nullptr);
    EXPECT_EQ(Slot(2), nullptr);
}

TEST_F(PedEventResponderTest, AScriptOrderIsAnsweredButNeverHeld)
{
    Give(1, true);
    Queue(CEventScriptOrder(3, new CTaskSimpleDead(0, 0), 0));
    responder().Process();
    EXPECT_EQ(mind->eventQueue.count, 0);
    EXPECT_EQ(TypeOf(Slot(3)), 218) << "mode 3 orders the primary task";
    EXPECT_EQ(Slot(1), nullptr) << "the running event response is dropped";
    // An order leaves nothing behind as the current event, so it cannot outrank later events or be
    // matched as a repeat.
    EXPECT_EQ(responder().CurrentEvent(), nullptr);
    EXPECT_FALSE(responder().HasEventOfType(-1));

    // A default task that will not stop keeps the order queued, and is asked to wind down.
    mind->taskManager.DeleteAll();
    // The counters belong to the default task, which refuses and so stays alive for the checks
    // below.
    const int32_t* asked = Give(4, false)->requests;
    Give(2, true);
    // Mode 0 orders the default task, so it is slot 4 that has to give way.
    Queue(CEventScriptOrder(0, new CTaskSimpleDead(0, 0), 0));
    responder().Process();
    ASSERT_EQ(mind->eventQueue.count, 1);
    EXPECT_EQ(TypeOf(mind->eventQueue.events[0]), 32);
    EXPECT_EQ(asked[ABORT_URGENCY_ASK], 1);
    EXPECT_EQ(TypeOf(Slot(4)), 9300);
    EXPECT_NE(Slot(2), nullptr) << "nothing is assigned";
}

TEST_F(PedEventResponderTest, ARefusedOrderThatCannotBeRepostedWaitsInTheQueueUntilAssigned)
{
    // The status table is global, so it is emptied before the test and again at its end.
    CScriptTaskStatusTable::Init();
    AbortProbeTask* busy = Give(4, false);
    Give(2, true);
    CEvent* order = Queue(CEventScriptOrder(0, new CTaskSimpleDead(0, 0), 0));
    CScriptTaskStatusEntry& entry = CScriptTaskStatusTable::entries[0];
    // Ties the entry to this very queued object, not to a copy, so the pointer has to stay valid
    // while the order waits.
    entry.SetWaitingOrder(ped, 7, static_cast<CEventScriptOrder*>(order));
    // Fills the queue to its limit, so a refused order finds no room to be posted again. The
    // fillers have priority 0 and are kept alive, so they neither outrank the order nor age out.
    while (mind->eventQueue.count < CPedEventQueue::kMaxEvents)
        Queue(ProbeEvent(9301, 0))->keepAlive = 1;

    responder().Process();
    int32_t orders = 0;
    for (int32_t i = 0; i < mind->eventQueue.count; ++i)
        orders += TypeOf(mind->eventQueue.events[i]) == 32 ? 1 : 0;
    EXPECT_EQ(orders, 1) << "the order is neither lost nor doubled";
    // Same pointer as before: the order stayed in place, and the entry's link to it still holds.
    EXPECT_EQ(entry.order, order) << "the entry still names the queued order";
    EXPECT_EQ(entry.status, CScriptTaskStatusEntry::kWaitingOrder);
    EXPECT_EQ(TypeOf(Slot(4)), 9300);

    // Once the default task gives way the order is assigned and its entry follows the task.
    busy->agrees = true;
    // The order leaves the queue and is freed from the entry in the same step: the entry drops its
    // order pointer and takes the assigned task instead.
    responder().Process();
    EXPECT_EQ(TypeOf(Slot(4)), 218);
    EXPECT_EQ(entry.task, Slot(4));
    EXPECT_EQ(entry.status, CScriptTaskStatusEntry::kCurrentPrimary);
    EXPECT_EQ(entry.order, nullptr);
    CScriptTaskStatusTable::Init();
}

TEST_F(PedEventResponderTest, AChosenFacialExpressionShowsForTenSeconds)
{
    auto* face = new CTaskComplexFaceExpressions;
    // The expression is handed to a face task that already runs in the facial slot, so one has to
    // be there before the event is answered.
    mind->taskManager.AssignSecondary(face, CPedTaskManager::kSlotFacial);
    CEventKind52 dive;
    // Queue goes past the decision tables, so the test sets the choice they would have made.
    dive.responseTaskType = 513;
    dive.facialExpression = 3;
    Queue(dive);
    responder().Process();
    EXPECT_EQ(TypeOf(Slot(2)), 513);
    EXPECT_EQ(face->requestedKind, 3);
    // In milliseconds, so this is ten seconds.
    EXPECT_EQ(face->requestedDuration, 10000);
    EXPECT_EQ(face->nextKind, -1);
}

TEST_F(PedEventResponderTest, InlineRowsBuildTheirTasksOnlyWhenTheirConditionsHold)
{
    CPedEntity* other = world.AddPed();
    const CVec3 spot(3.0f, 4.0f, 0.0f);
    // Sets the chosen response and returns the same event, so a row can build and configure it in
    // one expression.
    auto with = [](CEventEditableResponse* e, int16_t response) {
        e->responseTaskType = response;
        return e;
    };
    struct Case {
        const char* what;
        CEvent* event;
        // The type of the built task, or -1 where no task is built. For several event types that
        // is decided by the chosen response, by whether a ped is attached, or by both.
        int32_t built;
    } cases[] = {
        {"death, always", new CEventKind10(1), 218},
        {"declined invitation, always", new CEventKind94(nullptr), 1219},
        {"hassle chosen", with(new CEventKind20(other), 1212), 1212},
        {"hassle not chosen", new CEventKind20(other), -1},
        {"hassle without a ped", with(new CEventKind20(nullptr), 1212), -1},
        {"52 dive chosen", with(new CEventKind52, 513), 513},
        {"53 dive chosen", with(new CEventKind53, 513), 513},
        {"53 other response", with(new CEventKind53, 909), -1},
        {"fire fighting chosen", with(new CEventKind59(spot), 604), 604},
        {"fire without a choice", new CEventKind59(spot), -1},
        {"noise with a source", with(new CEventNoise(other, 60.0f), 935), 935},
        {"noise without a source", with(new CEventNoise(nullptr, 60.0f), 935), -1},
        {"half-seen hater", with(new CEventKind63(other, 5, spot), 935), 935},
        {"half-seen hater, no choice", new CEventKind63(other, 5, spot), -1},
        {"water", new CEventKind66(1.0f), 268},
        {"entry marker", new CEventKind67(other), 1307},
        {"entry marker without a ped", new CEventKind67(nullptr), -1},
        {"escalator", new CEventKind74, 1308},
        {"stuck", new CEventKind93(nullptr), 515},
        {"passed object", new CEventKind89(other, 1), 1211},
        {"group event", new CEventKind90(other), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CTask* task = PreviewEventResponse(ped, *c.event);
        EXPECT_EQ(TypeOf(task), c.built);
        // A preview hands its task to the caller, and the table's events were allocated by the
        // rows, so both are deleted here.
        delete task;
        delete c.event;
    }
    EXPECT_EQ(mind->taskManager.CurrentPrimary(), nullptr) << "a preview never reaches the ped";

    // A noise with a source but without a chosen response builds nothing.
    CTask* disturb = PreviewEventResponse(ped, CEventNoise(other, 60.0f));
    EXPECT_EQ(disturb, nullptr);
    CEventNoise noise(other, 60.0f);
    // Moved away from the source ped, so the point checked below can be told apart from where that
    // ped stands: the task takes the event's position and keeps the source as its entity.
    noise.position = spot;
    noise.responseTaskType = 935;
    disturb = PreviewEventResponse(ped, noise);
    ASSERT_EQ(TypeOf(disturb), 935);
    EXPECT_EQ(static_cast<CTaskComplexInvDisturb*>(disturb)->point.x, 3.0f);
    EXPECT_EQ(static_cast<CTaskComplexInvDisturb*>(disturb)->entity, other);
    delete disturb;

    // The falling event builds its landing only for a ped off the ground.
    ped->SetPedFlag(PED_FLAG_ON_GROUND, true);
    EXPECT_EQ(PreviewEventResponse(ped, CEventKind33()), nullptr);
    ped->SetPedFlag(PED_FLAG_ON_GROUND, false);
    CTask* landing = PreviewEventResponse(ped, CEventKind33());
    EXPECT_EQ(TypeOf(landing), 240);
    delete landing;
}

TEST_F(PedEventResponderTest, AHalfSeenHatersCopyTakesTheSightingTimeAndPlace)
{
    CPedEntity* other = world.AddPed();
    other->SetPosition(CVec3(7.0f, 8.0f, 1.0f));
    TaskTestWorld::SetTime(123456);
    // Built from the ped alone, so the copy carries the current time and the ped's position. The
    // longer form below brings its own time 5 and place, and its copy must keep them.
    CEvent* fresh = CEventKind63(other).Copy();
    EXPECT_EQ(static_cast<CEventKind63*>(fresh)->time, 123456);
    EXPECT_EQ(static_cast<CEventKind63*>(fresh)->position.y, 8.0f);
    CEvent* kept = CEventKind63(other, 5, CVec3(1.0f, 1.0f, 1.0f)).Copy();
    EXPECT_EQ(static_cast<CEventKind63*>(kept)->time, 5);
    EXPECT_EQ(static_cast<CEventKind63*>(kept)->position.y, 1.0f);
    // Copy allocates, and these two never reach a queue, so the test deletes them.
    delete fresh;
    delete kept;
}

TEST_F(PedEventResponderTest, TheMindsFrameRunsTheResponderBeforeTheTasks)
{
    Queue(CEventKind10(0));
    // A single call has to be enough: the queued event is answered and its task is already the
    // current one when the frame ends.
    mind->Process();
    EXPECT_EQ(TypeOf(mind->taskManager.CurrentPrimary()), 218);
    EXPECT_EQ(TypeOf(responder().currentEvent), 10);
}

} // namespace
