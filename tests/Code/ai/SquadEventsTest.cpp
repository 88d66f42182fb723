/*
 * Checks how events meant for a whole squad are ranked, copied and accepted, along with the
 * priorities of script orders. Such an event travels inside a wrapper that names a ped, and
 * through that ped its squad. The wrapper compares the events inside when two compete for the
 * squad. Whether an event concerns a squad depends on where its members are: in vehicles, on foot
 * or in another area. The tests write members straight into the static squad table, and TearDown
 * resets it afterwards.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Code/Core/EntityPools.h"
#include "Code/ai/EventScriptOrder.h"
#include "Code/ai/EventTypes.h"
#include "Code/ai/PedMind.h"
#include "Code/ai/PedSquad.h"
#include "Code/peds/PedEntity.h"
#include "Code/tasks/AnimTasks.h"
#include "Code/tasks/HoldStillTasks.h"
#include "Code/vehicles/VehicleEntity.h"
#include "testkit/TaskTestWorld.h"
#include "tests/Code/ai/TypedLeaf.h"

namespace {

using testkit::TaskTestWorld;

class SquadEventsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(world.Ok()); }
    void TearDown() override
    {
        testkit::ResetPedSquads();
    }
    TaskTestWorld world;
};

// Squad-only types beat ordinary ones whatever their usual priority. On equal priority the
// newcomer wins, except that a shot does not replace another shot when neither comes from a
// player.
TEST_F(SquadEventsTest, WrappersRankSquadOnlyEventsFirst)
{
    // Builds the wrapper directly in the caller's variable, so the comparison works on the very
    // events listed in the row and not on copies.
    auto wrap = [](CEvent* e) { return CEventForGroup(nullptr, e); };
    struct Case {
        const char* what;
        CEvent* mine;
        CEvent* current;
        bool takes;
    } cases[] = {
        {"55 over a current 54", new CEventKind55, new CEventKind54(nullptr), true},
        {"hurt under a current 54", new CEventHurt(nullptr, 0, 0, 0, 0), new CEventKind54(nullptr), false},
        {"57 over a current hurt", new CEventKind57, new CEventHurt(nullptr, 0, 0, 0, 0), true},
        {"71 over a current shot", new CEventKind71(0, nullptr), new CEventShotFired(nullptr, false, CVec3(0, 0, 0), CVec3(0, 1, 0)), true},
        {"hurt over a current shot", new CEventHurt(nullptr, 0, 0, 0, 0), new CEventShotFired(nullptr, false, CVec3(0, 0, 0), CVec3(0, 1, 0)), true},
        {"shot under a current hurt", new CEventShotFired(nullptr, false, CVec3(0, 0, 0), CVec3(0, 1, 0)), new CEventHurt(nullptr, 0, 0, 0, 0), false},
        {"equal priority", new CEventKind41(nullptr, nullptr, 0), new CEventKind73(nullptr, nullptr, 0), true},
        {"a shot of one type from no player", new CEventShotFired(nullptr, false, CVec3(0, 0, 0), CVec3(0, 1, 0)),
         new CEventShotFired(nullptr, false, CVec3(0, 0, 0), CVec3(0, 1, 0)), false},
    };
    for (const Case& c : cases) {
        const CEventForGroup mine = wrap(c.mine);
        const CEventForGroup current = wrap(c.current);
        EXPECT_EQ(mine.OutranksForSquad(current), c.takes) << c.what;
    }
    // Goes through a whole range of type numbers, so a type wrongly added to the squad-only set is
    // caught as well as one that is missing.
    for (int32_t type = 0; type < 96; ++type) {
        const bool expected = type == 7 || type == 54 || type == 55 || type == 57 || type == 71 || type == 76 ||
                              type == 77;
        EXPECT_EQ(CEventForGroup::IsSquadOnlyType(type), expected) << type;
    }
}

TEST_F(SquadEventsTest, AWrapperConcernsTheSquadOfItsPedAndCopiesWholeOrNotAtAll)
{
    CPedEntity* member = world.AddPed(7);
    CPedEntity* outsider = world.AddPed(7);
    // Marks the squad as used and fills a slot by hand. Finding a ped's squad needs no more than
    // this, so no leader is appointed.
    CPedSquad::squadInUse[0] = 1;
    CPedSquad::squadTable[0].members.slots[3] = member;
    CEventForGroup wrapper(member, new CEventHurt(outsider, 0, 0, 0, 0));
    EXPECT_TRUE(wrapper.ConcernsSquad(&CPedSquad::squadTable[0]));
    EXPECT_FALSE(wrapper.ConcernsSquad(&CPedSquad::squadTable[1]));
    // The wrapper is addressed to the squad, so it does not concern even the ped that it names.
    EXPECT_FALSE(wrapper.ConcernsPed(member));
    EXPECT_FALSE(CEventForGroup(outsider, new CEventKind55).ConcernsSquad(&CPedSquad::squadTable[0]));

    CEvent* copy = wrapper.Copy();
    ASSERT_NE(copy, nullptr);
    const auto* copied = static_cast<CEventForGroup*>(copy);
    EXPECT_EQ(copied->wrapped->TypeId(), 9);
    // The copy has its own inner event. Sharing one would leave the original pointing at a deleted
    // event once the copy is deleted.
    EXPECT_NE(copied->wrapped, wrapper.wrapped);
    EXPECT_EQ(static_cast<CWorldEntity*>(copied->sourcePed), member);
    delete copy;

    // A nearly full pool: the wrapped copy takes the last slot and the wrapper finds none; nothing is kept.
    std::vector<CEvent*> filler;
    // The event pool returns null when it is full, and that ends the loop.
    while (CEvent* e = new CEventKind57)
        filler.push_back(e);
    EXPECT_EQ(wrapper.Copy(), nullptr);
    delete filler.back();
    filler.pop_back();
    // A full copy needs two places, one for the inner event and one for the wrapper, but just one
    // is free now. An unchanged count after the failed call shows that the inner copy was given
    // back.
    const int32_t inUse = CEntityPools::ms_eventPool->CountInUse();
    EXPECT_EQ(wrapper.Copy(), nullptr);
    EXPECT_EQ(CEntityPools::ms_eventPool->CountInUse(), inUse);
    for (CEvent* e : filler)
        delete e;
}

// An order normally has priority 53, an overriding one 75. Certain tasks raise an ordinary order
// to 71: some by their type alone, the named animation by how it was set up.
TEST_F(SquadEventsTest, ScriptOrderPriorities)
{
    // Differs from the plain animation below in the fifth argument alone, and that one flag moves
    // the order from 53 to 71.
    CTaskSimplePlayNamedAnim* stubborn =
        new CTaskSimplePlayNamedAnim("idle", "ped", 0, -1, true, false, false, 4.0f, false);
    CTaskSimplePlayNamedAnim* plain = new CTaskSimplePlayNamedAnim("idle", "ped", 0, -1, false, false, false, 4.0f,
                                                                   false);
    struct Case {
        CTask* task;
        uint8_t overrides;
        int32_t priority;
    } cases[] = {
        {nullptr, 0, 53},
        {nullptr, 1, 75},
        {new CTaskSimpleHoldStill(0, 1, 0, 8.0f), 0, 53},
        {new TypedLeaf(217), 0, 71},
        {new TypedLeaf(212), 0, 71},
        {new TypedLeaf(1304), 0, 71},
        {new TypedLeaf(1600), 0, 71},
        {stubborn, 0, 71},
        {plain, 0, 53},
    };
    for (const Case& c : cases) {
        const int32_t type = c.task ? c.task->GetTypeId() : -1;
        CEventScriptOrder order(3, c.task, c.overrides);
        EXPECT_EQ(order.PriorityLevel(), c.priority) << type;
    }

    CPedEntity* dead = world.AddPed(4);
    dead->pedState = PED_DEAD;
    // The overriding flag also lets an order reach a dead ped and win against a hurt event.
    // Without it the same order does neither.
    CEventScriptOrder overriding(3, nullptr, 1);
    EXPECT_TRUE(overriding.ConcernsPed(dead));
    EXPECT_FALSE(CEventScriptOrder(3, nullptr, 0).ConcernsPed(dead));
    const CEventHurt hurt(nullptr, 0, 0, 0, 0);
    EXPECT_TRUE(overriding.Outranks(hurt));
    EXPECT_FALSE(CEventScriptOrder(3, nullptr, 0).Outranks(hurt));
    EXPECT_FALSE(CEventScriptOrder(3, nullptr, 0).UsesDecisionTables());
    dead->pedState = PED_IDLE;
}

// The steps build on one another: seats, tasks and areas set for one event type are still in place
// for the next, so moving a block changes what the later checks see.
TEST_F(SquadEventsTest, SquadEventsConcernSquadsByTheirMembersPlaces)
{
    CPedEntity* leader = world.AddPed(0);
    CPedEntity* a = world.AddPed(7);
    CPedEntity* b = world.AddPed(7);
    CVehicleEntity* car = new CVehicleEntity;
    CPedSquad& squad = CPedSquad::squadTable[2];
    CPedSquad::squadInUse[CPedSquad::IndexOf(&squad)] = 1;
    squad.members.slots[CPedSquad::kLeaderSlot] = leader;
    squad.members.slots[0] = a;
    // Slot 4 leaves a gap after slot 0, so the checks also have to cope with empty slots between
    // followers.
    squad.members.slots[4] = b;
    // Changes the vehicle pointer and the flag together, since a ped with one but not the other
    // would be half seated.
    auto seat = [car](CPedEntity* p, bool in) {
        p->SetVehicle(in ? car : nullptr);
        p->SetPedFlag(PED_FLAG_IN_VEHICLE, in);
    };

    // Type 54: while someone is not seated in the vehicle, or is getting out.
    CEventKind54 boarding(car);
    EXPECT_TRUE(boarding.ConcernsSquad(&squad));
    seat(a, true);
    EXPECT_TRUE(boarding.ConcernsSquad(&squad));
    seat(b, true);
    EXPECT_FALSE(boarding.ConcernsSquad(&squad)) << "every follower is seated";
    // The ped still has its vehicle and flag, but a running task of type 704 counts as getting
    // out, so the boarding event applies again.
    b->mind->taskManager.AssignPrimary(new TypedLeaf(704), 3);
    EXPECT_TRUE(boarding.ConcernsSquad(&squad)) << "one is getting out";
    EXPECT_FALSE(CEventKind54(nullptr).ConcernsSquad(&squad));
    EXPECT_TRUE(boarding.RestartsOnRepeat());
    EXPECT_FALSE(boarding.ConcernsPed(a));

    // Type 55: a follower in the leader's vehicle, or on its way into one.
    CEventKind55 leaving;
    EXPECT_FALSE(leaving.ConcernsSquad(&squad)) << "the leader is on foot";
    // Both followers are still in the car from the block above, so seating the leader there is
    // enough to make the event apply.
    seat(leader, true);
    EXPECT_TRUE(leaving.ConcernsSquad(&squad));
    seat(a, false);
    seat(b, false);
    EXPECT_FALSE(leaving.ConcernsSquad(&squad));
    // Now the follower is on foot, but a task of type 718 counts as being on its way into a
    // vehicle.
    a->mind->taskManager.AssignPrimary(new TypedLeaf(718), 4);
    EXPECT_TRUE(leaving.ConcernsSquad(&squad));
    seat(leader, false);

    // Type 57: while the squad answers a wrapped type-54 event.
    CEventKind57 follow;
    EXPECT_FALSE(follow.ConcernsSquad(&squad));
    // The follow event looks at the squad's current event, which must be a wrapper around type 54.
    // Clearing the orders removes it again, so the checks below start without one.
    squad.orders.currentEvent = new CEventForGroup(a, new CEventKind54(car));
    EXPECT_TRUE(follow.ConcernsSquad(&squad));
    squad.orders.Clear();

    // Types 71 and 76: a player's squad with every follower in the leader's area; 71 also needs a follower
    // without bit 5 of its second flag word.
    CEventKind71 gather(0, a);
    CEventKind76 regroup(0, a);
    EXPECT_EQ(regroup.SourceEntity(), a);
    EXPECT_TRUE(regroup.ConcernsSquad(&squad));
    EXPECT_TRUE(gather.ConcernsSquad(&squad));
    // With the bit set on both followers, type 71 finds nobody left to gather, while type 76
    // ignores the bit and still applies.
    a->SetPedFlag(64 + 5, true);
    b->SetPedFlag(64 + 5, true);
    EXPECT_TRUE(regroup.ConcernsSquad(&squad));
    EXPECT_FALSE(gather.ConcernsSquad(&squad));
    b->m_area = 3;
    EXPECT_FALSE(regroup.ConcernsSquad(&squad)) << "a follower in another area";
    b->m_area = 0;
    // The new leader has ped type 7, while the earlier one was made with type 0, the player's.
    // Both followers are back in the leader's area, so the leader is the sole reason for the
    // refusal.
    squad.members.slots[CPedSquad::kLeaderSlot] = a;
    EXPECT_FALSE(regroup.ConcernsSquad(&squad)) << "not a player's squad";

    // Squad events outrank anything.
    const CEventScriptOrder order(3, nullptr, 1);
    for (const CEvent* e : std::initializer_list<const CEvent*>{&boarding, &leaving, &follow, &gather, &regroup})
        EXPECT_TRUE(e->Outranks(order)) << e->TypeId();

    // The peds let go of the car before it is deleted, so none of them is left with a pointer to
    // it.
    for (CPedEntity* p : {leader, a, b})
        seat(p, false);
    delete car;
}

} // namespace
