/*
 * Tests how a squad takes in events and which task template each member then sees. TakeEvent
 * stores a copy of a wrapped event as pending; Update promotes it to the current event when it may
 * replace the one there, and ends a current event that has lost its templates or its point.
 * Templates sit in script, response and default tables with one entry per squad slot, and Update
 * keeps those entries in step with the members. Many tests therefore set up a state, run one
 * Update and look at the result.
 */
#include <gtest/gtest.h>

#include "Code/Core/PlayerRecord.h"
#include "Code/ai/EventTypes.h"
#include "Code/ai/PedSquad.h"
#include "Code/ai/PedSquadTaskAllocator.h"
#include "Code/gameplay/WantedState.h"
#include "Code/peds/PedEntity.h"
#include "testkit/TaskTestWorld.h"
#include "tests/Code/ai/TypedLeaf.h"

namespace {

using testkit::TaskTestWorld;

class SquadOrdersTest : public ::testing::Test {
protected:
    // The closing Update brings the task tables in line with the slots just filled; templates are
    // stored per member, so the tests can set them from here on.
    void SetUp() override
    {
        ASSERT_TRUE(world.Ok());
        index = CPedSquad::Allocate();
        ASSERT_GE(index, 0);
        leader = world.AddPed(7);
        a = world.AddPed(7);
        b = world.AddPed(7);
        outsider = world.AddPed(9);
        squad().scriptOwned = 1;
        squad().AppointLeader(leader);
        squad().Enlist(a);
        squad().Enlist(b);
        squad().Update();
    }
    void TearDown() override { testkit::ResetPedSquads(); }
    CPedSquad& squad() { return CPedSquad::squadTable[index]; }
    CPedSquadOrders& orders() { return squad().orders; }
    // A shot by the shooter heard by a member, its group response already chosen.
    static CEvent* Shot(CWorldEntity* shooter, int16_t response = 1502)
    {
        // Copy puts the event on the heap. The tests hand the pointer to a CEventForGroup and do
        // not delete it themselves, so each call may feed one wrapper only.
        auto* shot = static_cast<CEventShotFired*>(CEventShotFired(shooter, false, CVec3(0, 0, 0), CVec3(0, 1, 0)).Copy());
        shot->responseTaskType = response;
        return shot;
    }
    // Gives -1 for a missing wrapper or an empty one, so a lost event shows up as a failed
    // comparison and not as a crash.
    static int32_t WrappedType(const CEventForGroup* e) { return e && e->wrapped ? e->wrapped->TypeId() : -1; }
    // Gives the member a response template so that the current event is kept.
    void Answer(CPedEntity* ped, int32_t type = 600)
    {
        const TypedLeaf task(type);
        // Only the primary template is given here; the second flag, the null task and slot -1
        // leave the secondary one out. The local task is gone when this helper returns, so the
        // table has to hold its own copy.
        orders().SetResponseTasks(ped, true, &task, false, nullptr, -1);
    }

    TaskTestWorld world;
    int32_t index = -1;
    CPedEntity* leader = nullptr;
    CPedEntity* a = nullptr;
    CPedEntity* b = nullptr;
    CPedEntity* outsider = nullptr;
};

TEST_F(SquadOrdersTest, TheSquadTakesOnlyWrappedEventsItCanAnswer)
{
    struct Case {
        const char* what;
        CWorldEntity* heardBy;
        CEvent* wrapped;
        bool taken;
    } cases[] = {
        {"a shot by an outsider heard by a member", a, Shot(outsider), true},
        {"heard by an outsider", outsider, Shot(outsider), false},
        {"a shot by a member", a, Shot(b), false},
        {"no group response", a, Shot(outsider, 200), false},
    };
    for (const Case& c : cases) {
        CEventForGroup wrapper(c.heardBy, c.wrapped);
        EXPECT_EQ(squad().TakeEvent(&wrapper), c.taken) << c.what;
        EXPECT_EQ(orders().pendingEvent != nullptr, c.taken) << c.what;
        EXPECT_NE(orders().pendingEvent, &wrapper) << "the squad keeps a copy";
        // The squad keeps its copy until someone removes it. Left in place, it would compete with
        // the next case's event, and the null check on refused events would fail.
        delete orders().pendingEvent;
        orders().pendingEvent = nullptr;
    }
    CEventKind90 plain(outsider);
    EXPECT_FALSE(squad().TakeEvent(&plain)) << "an event not wrapped for squads";
    EXPECT_FALSE(squad().TakeEvent(nullptr));

    // A pending squad-only event gives way only to another squad-only event.
    CEventForGroup leaderLeaves(a, CEventKind77(leader).Copy());
    ASSERT_TRUE(squad().TakeEvent(&leaderLeaves));
    CEventForGroup shot(a, Shot(outsider));
    // The refusal comes from the 77 already waiting: the same kind of shot is taken when nothing
    // is pending. The second 77 does get in, which shows in the source ped changing from a to b.
    EXPECT_FALSE(squad().TakeEvent(&shot));
    EXPECT_EQ(WrappedType(orders().pendingEvent), 77);
    CEventForGroup again(b, CEventKind77(leader).Copy());
    EXPECT_TRUE(squad().TakeEvent(&again));
    EXPECT_EQ(orders().pendingEvent->sourcePed.Get(), b);
}

TEST_F(SquadOrdersTest, PendingEventsArePromotedOrHeldOverAtTheUpdate)
{
    CEventForGroup first(a, Shot(outsider));
    ASSERT_TRUE(squad().TakeEvent(&first));
    squad().Update();
    EXPECT_EQ(WrappedType(orders().currentEvent), 15);
    EXPECT_EQ(orders().pendingEvent, nullptr);
    // An event without response templates ends at the next Update. This one must survive, so that
    // the second shot really meets a current event.
    Answer(a);
    const CEventForGroup* current = orders().currentEvent;

    // A second shot of no player does not outrank the first; shots restart on repeat, so it waits frame after frame.
    CEventForGroup second(b, Shot(outsider));
    ASSERT_TRUE(squad().TakeEvent(&second));
    for (int32_t frame = 0; frame < 3; ++frame) {
        squad().Update();
        EXPECT_EQ(orders().currentEvent, current) << frame;
        ASSERT_NE(orders().pendingEvent, nullptr) << frame;
        EXPECT_EQ(orders().pendingEvent->sourcePed.Get(), b) << frame;
    }

    // A squad-only event is promoted at once; the response tables start afresh.
    CEventForGroup leaderLeaves(a, CEventKind77(leader).Copy());
    // The second shot is still waiting. Removing it by hand keeps the next TakeEvent from
    // depending on how the two events rank against each other.
    delete orders().pendingEvent;
    orders().pendingEvent = nullptr;
    ASSERT_TRUE(squad().TakeEvent(&leaderLeaves));
    squad().Update();
    EXPECT_EQ(WrappedType(orders().currentEvent), 77);
    EXPECT_FALSE(orders().HasResponseTasks());
    EXPECT_EQ(orders().pendingEvent, nullptr);
    // The promotion emptied the response tables, so the template given to a is gone. Without a new
    // one the current 77 would end for lack of templates, and the test would not show a
    // replacement.
    Answer(b);

    // Type 77 outranks every event, itself included, and restarts on repeat: a new one replaces the current one.
    const CEventForGroup* leaving = orders().currentEvent;
    CEventForGroup repeat(b, CEventKind77(leader).Copy());
    ASSERT_TRUE(squad().TakeEvent(&repeat));
    squad().Update();
    EXPECT_NE(orders().currentEvent, leaving);
    EXPECT_EQ(WrappedType(orders().currentEvent), 77);
}

TEST_F(SquadOrdersTest, AnEventEndsWhenItsTemplatesAreForgottenOrItsTargetJoins)
{
    // 1512 has no squad builder: the response writes no templates.
    CEventForGroup heard(a, Shot(outsider, 1512));
    ASSERT_TRUE(squad().TakeEvent(&heard));
    // This Update promotes the event and runs its response, which leaves the tables empty. The
    // check for missing templates first bites one Update later, so such an event is current for
    // exactly one update.
    squad().Update();
    ASSERT_NE(orders().currentEvent, nullptr);
    squad().Update();
    EXPECT_EQ(orders().currentEvent, nullptr) << "a response without templates ends at the next update";

    // The same wrapper can be sent again because the squad only ever held a copy of it.
    ASSERT_TRUE(squad().TakeEvent(&heard));
    squad().Update();
    const TypedLeaf run(600), look(601);
    orders().SetResponseTasks(a, true, &run, true, &look, 2);
    EXPECT_EQ(orders().SecondarySlotFor(a), 2);
    squad().Update();
    ASSERT_NE(orders().currentEvent, nullptr);
    // ForgetTask matches by task type, not by address: run is the test's own object, while the
    // table holds a copy. With the primary and then the secondary template gone, nothing keeps the
    // event alive.
    EXPECT_TRUE(orders().ForgetTask(a, &run));
    EXPECT_FALSE(orders().ForgetTask(a, &look)) << "a secondary template is deleted, but reported as not held";
    EXPECT_EQ(orders().SecondaryTaskFor(a), nullptr);
    squad().Update();
    EXPECT_EQ(orders().currentEvent, nullptr);

    // Pointed at an outsider who then joins the squad: the event is dropped at the next update.
    orders().currentEvent = static_cast<CEventForGroup*>(CEventForGroup(a, CEventKind71(0, outsider).Copy()).Copy());
    Answer(a);
    // The first Update shows that the event survives while its target is outside the squad and a
    // has a template. After Enlist only the membership has changed, so that alone must end the
    // event.
    squad().Update();
    ASSERT_NE(orders().currentEvent, nullptr);
    squad().Enlist(outsider);
    squad().Update();
    EXPECT_EQ(orders().currentEvent, nullptr);
}

TEST_F(SquadOrdersTest, WhileTheWantedFlagIsUpTheSquadDropsEventsAboutThePlayersSquad)
{
    CWantedState wanted;
    wanted.flags = 4;
    CPlayerRecord& record = CPlayerRecord::Get(0);
    CWantedState* savedWanted = record.playerData.wanted;
    // The player record is static and now points at a local object, and its ped at a ped of this
    // world. Both have to be put back before the test returns.
    record.playerData.wanted = &wanted;
    record.ped = leader;
    struct Case {
        const char* what;
        CEvent* wrapped;
        bool dropped;
    } cases[] = {
        {"a shot while the player leads", Shot(outsider), true},
        {"the leader leaving (77)", CEventKind77(leader).Copy(), false},
        {"a boarding call (54)", CEventKind54(nullptr).Copy(), false},
    };
    for (const Case& c : cases) {
        orders().currentEvent = static_cast<CEventForGroup*>(CEventForGroup(a, c.wrapped).Copy());
        // With a template in place, an event that vanishes was dropped because of the flag and not
        // for want of a response.
        Answer(a);
        squad().Update();
        EXPECT_EQ(orders().currentEvent == nullptr, c.dropped) << c.what;
        // Clear and a further Update give the next case a squad without events or leftover
        // templates.
        orders().Clear();
        squad().Update();
    }
    wanted.flags = 0;
    orders().currentEvent = static_cast<CEventForGroup*>(CEventForGroup(a, Shot(outsider)).Copy());
    Answer(a);
    squad().Update();
    EXPECT_NE(orders().currentEvent, nullptr) << "without the flag";
    record.ped = nullptr;
    record.playerData.wanted = savedWanted;
}

TEST_F(SquadOrdersTest, MembersSeeScriptOverResponseOverDefaultTemplates)
{
    const TypedLeaf roam(912), attack(1000), goTo(1700), wait(1701);
    orders().SetDefaultTask(a, &roam);
    EXPECT_EQ(orders().PrimaryTaskFor(a)->GetTypeId(), 912);
    orders().SetResponseTasks(a, true, &attack, false, nullptr, -1);
    EXPECT_EQ(orders().PrimaryTaskFor(a)->GetTypeId(), 1000);
    orders().SetScriptTask(a, &goTo);
    EXPECT_EQ(orders().PrimaryTaskFor(a)->GetTypeId(), 1700);
    EXPECT_NE(orders().PrimaryTaskFor(a), &goTo) << "the squad keeps a copy";

    // A response template of the same type stays; the script's is always replaced.
    CTask* heldResponse = orders().TaskInTable(a, orders().responseTasks);
    // Setting a response of the type already held changes nothing, so the pointer stays the same.
    // SetScriptTask has no such check and swaps the object even for an equal type.
    orders().SetResponseTasks(a, true, &attack, false, nullptr, -1);
    EXPECT_EQ(orders().TaskInTable(a, orders().responseTasks), heldResponse);
    CTask* heldScript = orders().ScriptTaskFor(a);
    orders().SetScriptTask(a, &goTo);
    EXPECT_NE(orders().ScriptTaskFor(a), heldScript);
    orders().SetScriptTask(a, &wait);
    EXPECT_EQ(orders().ScriptTaskFor(a)->GetTypeId(), 1701);

    EXPECT_FALSE(orders().ForgetTask(a, &goTo)) << "not the type held";
    EXPECT_TRUE(orders().ForgetTask(a, &wait));
    EXPECT_EQ(orders().PrimaryTaskFor(a)->GetTypeId(), 1000);
    EXPECT_TRUE(orders().ForgetTask(a, &attack));
    EXPECT_EQ(orders().PrimaryTaskFor(a)->GetTypeId(), 912);
    // The default template is deleted although the call returns false, as the null lookup below
    // shows. The result is true only when a script or primary response template was dropped.
    EXPECT_FALSE(orders().ForgetTask(a, &roam));
    EXPECT_EQ(orders().PrimaryTaskFor(a), nullptr);
    EXPECT_EQ(orders().PrimaryTaskFor(outsider), nullptr);
    orders().SetScriptTask(outsider, &goTo);
    EXPECT_EQ(orders().ScriptTaskFor(outsider), nullptr) << "not a member";
}

TEST_F(SquadOrdersTest, ScriptTemplatesFollowTheirPedsAcrossSlots)
{
    const TypedLeaf toA(1700), toB(1701), toLeader(1702);
    orders().SetScriptTask(a, &toA);
    orders().SetScriptTask(b, &toB);
    orders().SetScriptTask(leader, &toLeader);
    // The leader dies: follower a (slot 0) takes its place, b stays in slot 1.
    leader->pedState = PED_DEAD;
    // Each entry pairs a task with its ped. When a moves from slot 0 to the leader slot, its 1700
    // goes along and displaces the dead leader's 1702, while slot 0 must not keep a task without a
    // ped.
    squad().Update();
    ASSERT_EQ(squad().LeaderPed(), a);
    EXPECT_EQ(orders().scriptTasks[CPedSquad::kLeaderSlot].ped, a);
    EXPECT_EQ(orders().ScriptTaskFor(a)->GetTypeId(), 1700);
    EXPECT_EQ(orders().ScriptTaskFor(b)->GetTypeId(), 1701);
    EXPECT_EQ(orders().ScriptTaskFor(leader), nullptr) << "the dead leader's template is gone";
    for (const CPedSquadMemberTask& e : orders().scriptTasks)
        EXPECT_TRUE(e.ped || !e.task);

    // Every table mirrors the slots; the default templates are reassigned from empty (kind 2: type 274 each).
    const TypedLeaf roam(912);
    // Type 912 marks the old default of b. After the Update it must be nowhere: the slot b left is
    // empty, and a, now the leader, has a fresh 274.
    orders().SetDefaultTask(b, &roam);
    squad().Expel(b);
    squad().Update();
    for (int32_t i = 0; i < CPedSquad::kMembers; ++i) {
        EXPECT_EQ(orders().responseTasks[i].ped, squad().PedInSlot(i));
        EXPECT_EQ(orders().defaultTasks[i].ped, squad().PedInSlot(i));
        const CTask* task = orders().defaultTasks[i].task;
        EXPECT_EQ(task ? task->GetTypeId() : -1, squad().PedInSlot(i) ? 274 : -1) << i;
    }
    EXPECT_EQ(orders().ScriptTaskFor(b), nullptr);

    // Selecting an allocator empties the default templates; an unknown kind selects none.
    orders().SetDefaultTask(a, &roam);
    // No Update follows before the checks, so the template of a is emptied by the selection itself
    // and not by a later reassignment.
    squad().SetDefaultTaskAllocator(9);
    EXPECT_EQ(orders().defaultAllocator, nullptr);
    EXPECT_EQ(orders().DefaultTaskFor(a), nullptr);
    squad().SetDefaultTaskAllocator(5);
    EXPECT_EQ(orders().defaultAllocator->KindId(), 5);
}

} // namespace
