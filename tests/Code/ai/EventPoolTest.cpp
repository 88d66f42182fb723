/*
 * Checks how pooled events take and give back slots, how copies are made, and how age and priority
 * decide validity and rank. SetUp builds a new pool for each test, because slot numbers, the
 * search index and the use counts are shared state that an earlier test would otherwise shift.
 * Events made with new hold a slot until they are deleted, while events declared as locals take
 * none.
 */
#include <gtest/gtest.h>

#include "Code/Core/EntityPools.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/TrackedRef.h"
#include "Code/Core/WorldEntity.h"
#include "Code/ai/EventScriptOrder.h"
#include "Code/ai/EventTypes.h"

namespace {

class EventPoolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CEntityPools::Create();
        CTrackedRefStore::Init();
    }
    void TearDown() override { CEntityPools::Destroy(); }
    static CEntityPool& Pool() { return *CEntityPools::ms_eventPool; }
    static int32_t SlotOf(const void* p) { return Pool().IndexOf(p); }
};

TEST_F(EventPoolTest, SlotsAreSearchedFromAfterTheLastSearchedOrFreedOne)
{
    EXPECT_EQ(Pool().m_count, 200);
    EXPECT_EQ(Pool().m_lastIndex, -1);
    CEvent* events[11];
    for (int32_t i = 0; i < 11; ++i) {
        events[i] = new CEventKind18;
        ASSERT_NE(events[i], nullptr);
        EXPECT_EQ(SlotOf(events[i]), i) << "consecutive slots from slot 0";
    }
    EXPECT_EQ(Pool().m_lastIndex, 10);
    delete events[7];
    delete events[5];
    EXPECT_EQ(Pool().m_lastIndex, 5) << "a freed slot below the search index lowers it";
    // Deleting 7 and then 5 moved the index from 10 to 7 to 5. This search finds 6 taken and stops
    // at 7; the next one passes 8, 9 and 10 and ends at 11.
    events[7] = new CEventKind18;
    EXPECT_EQ(SlotOf(events[7]), 7) << "the search starts at slot 6, after the freed one";
    events[5] = new CEventKind18;
    EXPECT_EQ(SlotOf(events[5]), 11) << "slot 5 waits until the search wraps";
    for (CEvent* e : events)
        delete e;
}

TEST_F(EventPoolTest, FullPoolAnswersNullAfterOneWrapAndCopiesAreRefused)
{
    CEvent* events[200];
    for (CEvent*& e : events)
        e = new CEventKind10(0);
    EXPECT_EQ(Pool().CountInUse(), 200);
    EXPECT_EQ(new CEventKind18, nullptr);
    // The 200 allocations left the index at 199, so even a failed search moves it: it wraps and
    // stops at 0.
    EXPECT_EQ(Pool().m_lastIndex, 0);

    // A refused copy answers null for plain, editable and task-carrying events alike, and a copied task goes back.
    CEventKind66 plain(1.0f);
    CEventKind65 editable(nullptr);
    CEventScriptOrder order(3, nullptr, 0);
    EXPECT_EQ(plain.Copy(), nullptr);
    EXPECT_EQ(editable.Copy(), nullptr);
    EXPECT_EQ(order.Copy(), nullptr);
    for (CEvent* e : events)
        delete e;
    // Three events are still alive here as locals, so a count of 0 also shows that they hold no
    // slots.
    EXPECT_EQ(Pool().CountInUse(), 0);
}

TEST_F(EventPoolTest, ReuseCountWrapsAt128WithTheFreeBitKept)
{
    for (int32_t i = 0; i < 128; ++i) {
        // Without this reset the next search would start after slot 0 and hand out slot 1, and the
        // reuse count of slot 0 would not advance.
        Pool().m_lastIndex = -1;
        CEvent* e = new CEventKind18;
        ASSERT_EQ(SlotOf(e), 0);
        // The low seven bits count the times the slot was handed out: 1 at first, 127 at the
        // 127th, then 128 & 0x7F = 0, so a used slot can show a flag byte of 0.
        EXPECT_EQ(Pool().m_flags[0], static_cast<uint8_t>((i + 1) & 0x7F)) << "in use: free bit clear";
        delete e;
        EXPECT_EQ(Pool().m_flags[0] & 0x80, 0x80);
    }
    EXPECT_EQ(Pool().m_flags[0], 0x80) << "handed out 128 times: count 0 again";
}

TEST_F(EventPoolTest, CopiesStartFreshAndKeepTheirData)
{
    CFrameClock::gameTimeMs = 4321;
    CWorldEntity source;
    CEventKind65 editable(&source);
    editable.responseTaskType = 1000;
    editable.isFirstHand = 0;
    editable.facialExpression = 7;
    editable.age = 5;
    editable.keepAlive = 1;
    auto* copy = static_cast<CEventKind65*>(editable.Copy());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->age, 0);
    EXPECT_EQ(copy->keepAlive, 0);
    EXPECT_EQ(copy->responseTaskType, 1000);
    EXPECT_EQ(copy->isFirstHand, 0);
    EXPECT_EQ(copy->facialExpression, 7);
    EXPECT_EQ(copy->ped.Get(), &source);
    EXPECT_EQ(source.CountTrackedPointers(), 2) << "the copy tracks its own reference";
    delete copy;
    EXPECT_EQ(source.CountTrackedPointers(), 1);

    CEventKind10 stamped(1);
    CFrameClock::gameTimeMs = 9999;
    auto* later = static_cast<CEventKind10*>(stamped.Copy());
    EXPECT_EQ(later->time, 4321u) << "copies keep the construction time";
    EXPECT_EQ(later->flag, 1);
    delete later;

    CEventKind71 about71(5, nullptr);
    CEventKind76 about76(5, nullptr);
    CEvent* c71 = about71.Copy();
    CEvent* c76 = about76.Copy();
    // Both were built from the same arguments, yet the copies carry 0 and 2, so the value depends
    // on the event type.
    EXPECT_EQ(static_cast<CEventKind71*>(c71)->kind, 0);
    EXPECT_EQ(static_cast<CEventKind76*>(c76)->kind, 2);
    delete c71;
    delete c76;
}

TEST_F(EventPoolTest, TrackedEntitiesReadNullOnceDestroyed)
{
    // The pass-object event keeps its entity tracked like every other event.
    auto* entity = new CWorldEntity;
    CEventKind89 offer(entity, 1);
    CEvent* queued = offer.Copy();
    // The local event and its pooled copy both refer to the entity now, so this delete has two
    // references to clear.
    delete entity;
    EXPECT_EQ(offer.entity.Get(), nullptr);
    EXPECT_EQ(static_cast<CEventKind89*>(queued)->entity.Get(), nullptr);
    delete queued;
}

TEST_F(EventPoolTest, AgeingAndRankingFollowTheBaseRules)
{
    CEventKind10 event(0);
    EXPECT_TRUE(event.IsStillValid(nullptr));
    ++event.age;
    EXPECT_FALSE(event.IsStillValid(nullptr)) << "max age 0: one ageing step ends it";
    event.keepAlive = 1;
    event.age = 1000;
    EXPECT_TRUE(event.IsStillValid(nullptr));

    CEventKind74 a, b;
    CEventKind10 higher(0);
    EXPECT_FALSE(a.Outranks(b)) << "type 74 outranks only other types";
    EXPECT_TRUE(a.Outranks(higher));
    CEventKind25 p1(nullptr), p2(nullptr);
    EXPECT_TRUE(p1.Outranks(p2));
    EXPECT_TRUE(p2.Outranks(p1)) << "equal priorities outrank each other";
    EXPECT_FALSE(p1.Outranks(higher));
}

} // namespace
