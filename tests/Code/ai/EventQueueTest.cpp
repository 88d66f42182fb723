/*
 * Exercises a ped's own event queue and the global one that feeds it: what Post stores or refuses,
 * which stored event is on top, and how events age, leave and are passed on. Post stores a copy
 * and returns it, or returns null when it refuses, so the tests compare returned pointers with the
 * queue's slots. An event refused for lack of a response or of room can still change the ped's
 * note of its top event. Global events last until the global queue is flushed, so delivery has to
 * come first in a frame.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Code/Core/EntityPools.h"
#include "Code/ai/EventScriptOrder.h"
#include "Code/ai/EventTypes.h"
#include "Code/ai/GlobalEventQueue.h"
#include "Code/ai/PedMind.h"
#include "Code/peds/PedEntity.h"
#include "testkit/TaskTestWorld.h"
#include "tests/Code/ai/TypedLeaf.h"

namespace {

using testkit::TaskTestWorld;

// A plain event of any type and priority that concerns every ped.
class TestEvent : public CEvent {
public:
    TestEvent(int32_t type, int32_t priority) : type(type), priority(priority) {}
    int32_t TypeId() const override { return type; }
    int32_t PriorityLevel() const override { return priority; }
    // The queue keeps copies, so a copy has to carry the same type and priority for TopEvent to
    // rank it as the test intends.
    CEvent* Copy() const override { return new TestEvent(type, priority); }
    int32_t type;
    int32_t priority;
};

// A script order of a set priority.
class TestOrder : public CEventScriptOrder {
public:
    TestOrder(int32_t priority, CTask* task = nullptr) : CEventScriptOrder(3, task, 0), priority(priority) {}
    int32_t PriorityLevel() const override { return priority; }
    // The copy gets a duplicate of the task, so that the original and the copy do not share one
    // task object.
    CEvent* Copy() const override { return new TestOrder(priority, DuplicateTask()); }
    int32_t priority;
};

class EventQueueTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(world.Ok());
        ped = world.AddPed(4);
        // The global queue is a single shared instance, so events left by an earlier test are
        // dropped here.
        CGlobalEventQueue::Flush();
    }
    CPedEventQueue& Queue() { return ped->mind->eventQueue; }
    static int32_t EventsInUse() { return CEntityPools::ms_eventPool->CountInUse(); }

    TaskTestWorld world;
    CPedEntity* ped = nullptr;
};

TEST_F(EventQueueTest, PostRefusesWhatDoesNotConcernOrDoesNotFit)
{
    CPedMind* mind = ped->mind;
    // Not concerned (a living ped and the dead-ped event): nothing stored, the note untouched.
    EXPECT_EQ(Queue().Post(CEventKind18(), 0), nullptr);
    EXPECT_EQ(Queue().count, 0);
    EXPECT_EQ(mind->topEventTypeSinceScript, 0);

    // An editable event without a chosen response is refused after the note; a first-hand hit is kept.
    EXPECT_EQ(Queue().Post(CEventKind52(), 0), nullptr);
    EXPECT_EQ(mind->topEventTypeSinceScript, 52);
    EXPECT_NE(Queue().Post(CEventHurt(nullptr, 0, 0, 0, 0), 1), nullptr);
    // The second argument of Post ends up as keepAlive on the stored copy.
    EXPECT_EQ(Queue().events[0]->keepAlive, 1);
    CEventHurt secondHand(nullptr, 0, 0, 0, 0);
    secondHand.isFirstHand = 0;
    EXPECT_EQ(Queue().Post(secondHand, 0), nullptr);

    // Full: the 17th is dropped after the note, and the 16 stay as they were.
    for (int32_t i = 1; i < 16; ++i)
        ASSERT_NE(Queue().Post(CEventKind10(0), 0), nullptr);
    // The hurt event and the fifteen posted in the loop fill the 16 slots.
    CEvent* stored[16];
    std::copy(Queue().events, Queue().events + 16, stored);
    const int32_t inUse = EventsInUse();
    // Clears the note, so that the 53 and 68 below can only come from the refused event. That
    // event has a response set, which leaves the full queue as the reason for the refusal.
    mind->NoteTopEvent(0, 0);
    CEventKind53 chosen;
    chosen.responseTaskType = 1000;
    EXPECT_EQ(Queue().Post(chosen, 0), nullptr);
    EXPECT_EQ(Queue().count, 16);
    EXPECT_TRUE(std::equal(stored, stored + 16, Queue().events));
    EXPECT_EQ(EventsInUse(), inUse);
    EXPECT_EQ(mind->topEventTypeSinceScript, 53);
    EXPECT_EQ(mind->topEventPrioritySinceScript, 68);
}

TEST_F(EventQueueTest, NoteKeepsTheMostUrgentNonScriptEvent)
{
    CPedMind* mind = ped->mind;
    // The steps build on one another: 11 at 40 does not replace an equal 10, 32 is ignored even at
    // 75, 12 wins with 41, and type 0 clears the note so that 13 can enter with a priority of only
    // 5.
    struct Step {
        int32_t type, priority, noted, notedPriority;
    } steps[] = {
        {10, 40, 10, 40}, {11, 40, 10, 40}, {32, 75, 10, 40}, {12, 41, 12, 41}, {0, 0, 0, 0}, {13, 5, 13, 5},
    };
    for (const Step& s : steps) {
        mind->NoteTopEvent(s.type, s.priority);
        EXPECT_EQ(mind->topEventTypeSinceScript, s.noted) << s.type;
        EXPECT_EQ(mind->topEventPrioritySinceScript, s.notedPriority) << s.type;
    }
}

TEST_F(EventQueueTest, TopEventPrefersLaterTiesExceptForScriptOrders)
{
    struct Case {
        const char* what;
        bool secondIsOrder;
        int32_t secondPriority;
        int32_t winner;   // 0 or 1
    } cases[] = {
        {"40 then 40", false, 40, 1},
        {"40 then a script order at 40", true, 40, 0},
        {"40 then a script order at 41", true, 41, 1},
        {"40 then 39", false, 39, 0},
    };
    for (const Case& c : cases) {
        Queue().FlushAll(false);
        CEvent* first = Queue().Post(TestEvent(70, 40), 0);
        CEvent* second = c.secondIsOrder ? Queue().Post(TestOrder(c.secondPriority), 0)
                                         : Queue().Post(TestEvent(71, c.secondPriority), 0);
        ASSERT_NE(second, nullptr) << c.what;
        EXPECT_EQ(Queue().TopEvent(), c.winner ? second : first) << c.what;
    }
    // Events that no longer concern the owner are passed over.
    Queue().FlushAll(false);
    CEvent* low = Queue().Post(TestEvent(70, 30), 0);
    CEvent* order = Queue().Post(TestOrder(53), 0);
    Queue().Post(CEventKind64(CVec3(), CVec3()), 0);
    ped->mind->taskManager.AssignPrimary(new TypedLeaf(208), 3);
    EXPECT_EQ(Queue().TopEvent(), order) << "the knocked-down ped is past the type-64 event";
    ped->pedState = PED_DEAD;
    EXPECT_EQ(Queue().TopEvent(), low) << "a script order does not concern a dead ped";
    ped->pedState = PED_IDLE;
}

TEST_F(EventQueueTest, ExpiryCompactionAndFlushKeepOrder)
{
    const int32_t start = EventsInUse();
    Queue().Post(TestEvent(70, 1), 0);
    CEvent* order1 = Queue().Post(TestOrder(53, new TypedLeaf(243)), 0);
    CEvent* kept = Queue().Post(TestEvent(71, 1), 1);
    CEvent* order2 = Queue().Post(TestOrder(53, new TypedLeaf(243)), 0);
    // One ageing step reaches all four events: the first plain one expires, the second is held by
    // its keepAlive of 1, and the orders stay valid.
    Queue().AgeAll();
    Queue().RemoveExpired(false);
    EXPECT_EQ(Queue().events[0], nullptr) << "aged once, not kept alive";
    EXPECT_EQ(Queue().count, 4) << "holes stay until compacted";
    Queue().Compact();
    ASSERT_EQ(Queue().count, 3);
    EXPECT_EQ(Queue().events[0], order1);
    EXPECT_EQ(Queue().events[1], kept);
    EXPECT_EQ(Queue().events[2], order2);
    EXPECT_EQ(Queue().events[3], nullptr);

    // The true argument removes even the event posted with keepAlive set, which the plain expiry
    // above had left.
    Queue().RemoveExpired(true);
    Queue().Compact();
    ASSERT_EQ(Queue().count, 2) << "a flush keeps only the valid script orders";
    EXPECT_EQ(Queue().events[0], order1);
    EXPECT_EQ(Queue().events[1], order2);

    Queue().Post(TestEvent(72, 1), 0);
    Queue().FlushAll(true);
    ASSERT_EQ(Queue().count, 1);
    EXPECT_EQ(Queue().events[0], order1) << "only the first follow-orders script order is spared";
    Queue().FlushAll(false);
    EXPECT_EQ(Queue().count, 0);
    // The pool count is back where it began, so the removals deleted their events instead of only
    // clearing the slots.
    EXPECT_EQ(EventsInUse(), start);
}

TEST_F(EventQueueTest, GlobalEventsReachEveryPedOnceInTheNextFrame)
{
    CPedEntity* peds[3] = {ped, world.AddPed(7), world.AddPed(4)};
    CGlobalEventQueue* global = CGlobalEventQueue::Instance();
    const int32_t start = EventsInUse();
    // One frame delivers to the three peds before it flushes; flushing first would lose the
    // events, and not flushing would deliver them again in the next frame.
    auto frame = [&] {
        for (CPedEntity* p : peds)
            global->DeliverToPed(p);
        global->FlushAll(false);
    };

    frame();
    // Frame N: the global queue stores whatever it is given, an editable event without a response included.
    EXPECT_NE(global->Post(CEventKind10(0), 0), nullptr);
    EXPECT_NE(global->Post(CEventKind52(), 0), nullptr);
    EXPECT_EQ(global->count, 2);
    for (CPedEntity* p : peds)
        EXPECT_EQ(p->mind->eventQueue.count, 0);
    frame();   // N + 1
    for (CPedEntity* p : peds) {
        // Two events were global but one arrives: the ped's own queue refuses the type-52 event,
        // which has no response.
        EXPECT_EQ(p->mind->eventQueue.count, 1);
        EXPECT_NE(p->mind->eventQueue.FindByType(10), nullptr);
        EXPECT_EQ(p->mind->eventQueue.events[0]->keepAlive, 0);
    }
    frame();   // N + 2: nothing more arrives
    for (CPedEntity* p : peds) {
        EXPECT_EQ(p->mind->eventQueue.count, 1);
        p->mind->eventQueue.FlushAll(false);
    }
    EXPECT_EQ(global->count, 0);
    EXPECT_EQ(EventsInUse(), start);
}

TEST_F(EventQueueTest, SoundLevelsAddAsPowers)
{
    CGlobalEventQueue* global = CGlobalEventQueue::Instance();
    const CVec3 here(10, 10, 0);
    EXPECT_EQ(global->SoundLevelAt(nullptr, here), 0.0f);
    ped->SetPosition(here);
    global->Post(CEventNoise(ped, 60.0f), 0);
    const float one = global->SoundLevelAt(nullptr, here);
    // The source stands on the listening point itself, so a distance of 0 is treated as 1.
    EXPECT_NEAR(one, 60.0f - 0.01f, 1e-4f) << "at distance 1";
    global->Post(CEventNoise(ped, 60.0f), 0);
    // Doubling the power adds 10 * log10(2), about 3.01 dB, so 59.99 becomes 63.00.
    EXPECT_NEAR(global->SoundLevelAt(nullptr, here), one + 10.0f * std::log10(2.0f), 1e-3f);
    global->Post(CEventNoise(ped, 0.0f), 0);
    // The first two noises still count in full after this move, so a noise keeps the place where
    // its source stood when it was made.
    ped->SetPosition(CVec3(5000, 10, 0));
    global->Post(CEventNoise(ped, 60.0f), 0);   // below 0 dB there
    global->Post(CEventKind10(0), 0);                                 // silent
    EXPECT_NEAR(global->SoundLevelAt(nullptr, here), 63.0f, 0.02f);
    // The first argument restricts the sum to one source, while null takes in all of them.
    EXPECT_EQ(global->SoundLevelAt(world.AddPed(4), here), 0.0f) << "another source";
    global->FlushAll(false);
}

} // namespace
