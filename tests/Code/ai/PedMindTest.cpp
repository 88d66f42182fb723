/*
 * Drives a ped's mind from outside and checks what it leaves in its task slots, event queue and
 * counters. TypedLeaf tasks carry bare type ids, so a test can place a task in a slot, run a mind
 * call such as FlushAll and tell by id what survived. Orders end up either in the ped's own queue
 * or in its squad's order tables. The squad table is shared static state, so tests that touch it
 * reset it before they finish.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Code/Core/GameRandom.h"
#include "Code/ai/AiTimer.h"
#include "Code/ai/EventScriptOrder.h"
#include "Code/ai/EventTypes.h"
#include "Code/ai/PedMind.h"
#include "Code/ai/PedSquad.h"
#include "Code/ai/PedTypeRelations.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/peds/PedEntity.h"
#include "Code/tasks/HoldObjectTasks.h"
#include "Code/tasks/HoldStillTasks.h"
#include "testkit/TaskTestWorld.h"
#include "tests/Code/ai/TypedLeaf.h"

namespace {

using testkit::TaskTestWorld;

// A response that refuses to stop.
class StubbornLeaf : public CTaskSimple {
public:
    // Duplicates carry the same behaviour, so a copy made by the mind refuses to stop just as this
    // one does.
    CTask* Duplicate() const override { return new StubbornLeaf; }
    int32_t GetTypeId() const override { return 9301; }
    // Refuses at whatever urgency it is asked, so a new order cannot clear the slot this task sits
    // in. The default-task test needs that to keep its order waiting in the queue.
    bool RequestAbort(CPedEntity*, AbortUrgency, const CEvent*) override { return false; }
    bool Perform(CPedEntity*) override { return false; }
};

// An empty slot reads as -1, so tables can state "nothing here" as a number and a failed check
// does not dereference null.
int32_t TypeIn(const CTask* t) { return t ? t->GetTypeId() : -1; }

// The world is a member, built anew with the fixture for each test. The assertion in SetUp keeps a
// test body from running on a world that failed to start.
class PedMindTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(world.Ok()); }
    TaskTestWorld world;
};

TEST_F(PedMindTest, NewMindsTakeTheTabledDefaultsAndSpreadTheirScannerStarts)
{
    // Types 6 and 7, and 16 and 17, lie on either side of a change between the ranges 15 and 40,
    // so a table shifted by one entry would fail here.
    struct Case {
        int32_t pedType;
        float range;
    } cases[] = {{4, 15.0f}, {6, 15.0f}, {7, 40.0f}, {16, 40.0f}, {17, 15.0f}};
    for (const Case& c : cases) {
        CPedMind* mind = world.AddPed(c.pedType)->mind;
        EXPECT_FLOAT_EQ(mind->perceptionRange, c.range) << c.pedType;
        EXPECT_FLOAT_EQ(mind->sightRange, c.range) << c.pedType;
        EXPECT_EQ(mind->informCount, 3);
        EXPECT_FLOAT_EQ(mind->informRadius, 15.0f);
        EXPECT_FLOAT_EQ(mind->informRadiusOuter, 30.0f);
        EXPECT_EQ(mind->scriptTaskListIndex, -1);
        EXPECT_EQ(mind->vehicleScanner.interval, 16);
        EXPECT_EQ(mind->scanners.attractors.enabled, 1);
    }

    // A fixed seed makes the two draws repeatable. Without it, the check that they differ could
    // fail now and then by pure chance.
    GameRandomSeed(77);
    // Read before the peds are made, as it is the lower bound for both start times; the upper
    // bound, now + 3000, is exclusive.
    const int32_t now = static_cast<int32_t>(TaskTestWorld::Time());
    const int32_t a = world.AddPed()->mind->scanners.startTime;
    const int32_t b = world.AddPed()->mind->scanners.startTime;
    for (int32_t start : {a, b}) {
        EXPECT_GE(start, now);
        EXPECT_LT(start, now + 3000);
    }
    EXPECT_NE(a, b) << "two minds made in one frame start scanning at different times";
}

TEST_F(PedMindTest, AWalkerPressedAgainstAWallCountsStuckFrames)
{
    CPedEntity* ped = world.AddPed();
    CPedEntity* wall = world.AddPed();
    CPedMind* mind = ped->mind;
    ped->SetPosition(CVec3(5, 5, 0));
    // Type 900 in slot 3 plays the reach-point task. Stuck frames are counted while such a task is
    // there, and deleting it further down is what clears the count.
    mind->taskManager.AssignPrimary(new TypedLeaf(900), 3);

    // Four frames touching, four free, one more free (the fifth), then a touch after moving away.
    const std::vector<std::pair<bool, int32_t>> frames = {
        {true, 0}, {true, 1}, {true, 2}, {true, 3}, {false, 4}, {false, 5}, {false, 6}, {false, 7}, {false, 0},
    };
    // The first touch at a new place gives 0 and later ones add 1. Brief gaps do not help the ped:
    // four free frames still raise the count from 3 to 7, and the fifth drops it to 0.
    for (size_t i = 0; i < frames.size(); ++i) {
        // The touch is faked by setting the damage entity by hand, so no physics step is needed
        // between updates.
        ped->m_damageEntity = frames[i].first ? wall : nullptr;
        mind->UpdateStuckCount();
        EXPECT_EQ(mind->stuckFrames, frames[i].second) << "frame " << i;
    }
    EXPECT_EQ(mind->framesSinceCollision, 5);
    ped->SetPosition(CVec3(6, 5, 0));
    ped->m_damageEntity = wall;
    mind->UpdateStuckCount();
    EXPECT_EQ(mind->stillPosition, CVec3(6, 5, 0)) << "after five free frames a touch moves the still point";
    // This touch already counts as 1, unlike the very first one, which gave 0.
    EXPECT_EQ(mind->stuckFrames, 1);
    // Makes the next update a free frame, which the check of the free-frame count below depends
    // on.
    ped->m_damageEntity = nullptr;

    // Without a reach-point task the count is cleared, and the free-frame count never wraps into 0..3.
    mind->taskManager.DeleteAll();
    // A negative count is what an overflowed counter would hold. One more free frame would make it
    // -1, and 4 is expected in its place.
    mind->framesSinceCollision = -2;
    mind->UpdateStuckCount();
    EXPECT_EQ(mind->framesSinceCollision, 4);
    EXPECT_EQ(mind->stuckFrames, 0);
}

// Each id sits in two slots, so the pointer returned tells which slot was looked at first. Slot 4
// comes before 3 but slot 1 before 2, so the search follows neither rising nor falling slot
// numbers.
TEST_F(PedMindTest, PrimaryChainsAreSearchedFromTheDefaultSlotDown)
{
    CPedMind* mind = world.AddPed()->mind;
    auto* inChain3 = new TypedLeaf(500);
    auto* inChain4 = new TypedLeaf(500);
    auto* inChain1 = new TypedLeaf(501);
    auto* inChain2 = new TypedLeaf(501);
    mind->taskManager.AssignPrimary(inChain3, 3);
    mind->taskManager.AssignPrimary(inChain4, 4);
    mind->taskManager.AssignPrimary(inChain2, 2);
    mind->taskManager.AssignPrimary(inChain1, 1);
    EXPECT_EQ(mind->FindTaskInPrimaryChains(500), inChain4);
    EXPECT_EQ(mind->FindTaskInPrimaryChains(501), inChain1);
    // An id found in no chain gives null, so callers must check the result.
    EXPECT_EQ(mind->FindTaskInPrimaryChains(502), nullptr);
}

TEST_F(PedMindTest, FlushKeepsFollowOrdersAndFacialTasksAndGivesTheDefaultTask)
{
    // Expected ids use -1 for an empty slot. The follow-orders task 243 outlives the flush for the
    // squad member and is gone for the ped without a squad.
    struct Case {
        const char* what;
        bool inSquad;
        uint8_t creator;
        int32_t slot3;   // primary slot 3 after the flush
        int32_t slot4;   // primary slot 4 after the flush (-2: not checked)
    } cases[] = {
        {"squad member, mission ped", true, PED_CREATOR_MISSION, 243, 203},
        {"no squad, random ped", false, PED_CREATOR_RANDOM, -1, -2},
    };
    for (const Case& c : cases) {
        CPedEntity* ped = world.AddPed();
        ped->creatorKind = c.creator;
        CPedMind* mind = ped->mind;
        if (c.inSquad) {
            // Fills the squad table directly instead of allocating and enlisting. The in-use mark
            // and the member slot are set together so that the ped is found as a member.
            CPedSquad::squadInUse[0] = 1;
            CPedSquad::squadTable[0].members.slots[0] = ped;
        }
        mind->taskManager.AssignPrimary(new TypedLeaf(243), 3);
        mind->taskManager.AssignPrimary(new TypedLeaf(600), 2);
        mind->taskManager.AssignSecondary(new TypedLeaf(305), 3);
        mind->taskManager.AssignSecondary(new TypedLeaf(601), 0);
        // Two events go in and one must remain: this one is dropped, while the script order
        // carrying task 243 stays.
        mind->eventQueue.Post(CEventKind10(0), 0);
        mind->eventQueue.Post(CEventScriptOrder(3, new TypedLeaf(243), 0), 0);

        // With true, the flush also hands out the default task, seen as 203 in slot 4 for the
        // mission ped.
        mind->FlushAll(true);
        EXPECT_EQ(TypeIn(mind->taskManager.GetPrimary(3)), c.slot3) << c.what;
        if (c.slot4 != -2) {
            EXPECT_EQ(TypeIn(mind->taskManager.GetPrimary(4)), c.slot4) << c.what;
        }
        EXPECT_EQ(mind->taskManager.GetPrimary(2), nullptr) << c.what;
        EXPECT_EQ(TypeIn(mind->taskManager.GetSecondary(3)), 305) << c.what;
        EXPECT_EQ(mind->taskManager.GetSecondary(0), nullptr) << c.what;
        EXPECT_EQ(mind->eventQueue.count, 1) << c.what << ": the follow-orders script order stays queued";
        // Holds in both cases: the queued order survives even for the ped without a squad, whose
        // running 243 task does not.
        EXPECT_TRUE(mind->eventQueue.HasScriptOrderOfTaskType(243));
        // The squad table outlives the ped's turn in this loop. Without the reset, the case
        // without a squad and later tests would start with a stale member.
        testkit::ResetPedSquads();
    }
}

TEST_F(PedMindTest, FlushGivesACarriedObjectBackWithItsScriptByteAndShownFlag)
{
    CPedEntity* ped = world.AddPed();
    // The box lives on the stack and dies before the fixture's world does, so the hold task must
    // be dropped from the ped before this body ends.
    CObjectEntity box;
    box.SetModel(world.BoxModel(CVec3(-0.2f, -0.2f, -0.2f), CVec3(0.2f, 0.2f, 0.2f)));
    box.EnsureMatrix();
    box.SetPosition(ped->GetPosition());
    // The byte and the visible flag are set before the object is picked up, so the checks after
    // the flush compare against known values.
    box.scriptByte = 1;
    box.m_flags |= ENTITY_FLAG_VISIBLE;
    ped->mind->taskManager.AssignSecondary(
        new CTaskSimpleHoldEntity(&box, nullptr, 6, 1, CTaskSimpleHoldEntity::kNoAnim, 0, false), 4);
    // Runs the task once by hand, so that the flush meets an object actually being carried and not
    // merely a task that names it.
    static_cast<CTaskSimple*>(ped->mind->taskManager.GetSecondary(4))->Perform(ped);

    ped->mind->FlushAll(false);
    // Fetched again after the flush, since a pointer kept from before could name a task that has
    // since been replaced.
    const auto* carry = static_cast<const CTaskSimpleHoldEntity*>(ped->mind->taskManager.GetSecondary(4));
    ASSERT_NE(carry, nullptr);
    EXPECT_EQ(carry->entity, &box);
    EXPECT_EQ(box.scriptByte, 1);
    EXPECT_NE(box.m_flags & ENTITY_FLAG_VISIBLE, 0u);
    EXPECT_NE(box.m_physicalFlags & PHYS_ATTACHED_OBJECT, 0u);
    // Ends the carrying while the box still exists; otherwise the task would be left pointing at a
    // destroyed local.
    ped->mind->taskManager.AssignSecondary(nullptr, 4);
}

TEST_F(PedMindTest, DefaultTaskIsOrderedOncePerFrameAndSecondariesEnd)
{
    CPedMind* mind = world.AddPed()->mind;
    mind->taskManager.AssignSecondary(new TypedLeaf(602), 0);
    mind->taskManager.AssignSecondary(new TypedLeaf(305), 3);
    // A response that will not stop keeps the order queued.
    mind->taskManager.AssignPrimary(new StubbornLeaf, 2);
    // Time does not advance between the two calls, so they fall in one frame and the second must
    // not queue another order.
    mind->ApplyDefaultTaskNow(true, true);
    mind->ApplyDefaultTaskNow(true, false);
    // Each comparison adds 0 or 1, so this counts the events of type 32, the id of script orders,
    // and would show a duplicate as 2.
    int32_t orders = 0;
    for (int32_t i = 0; i < mind->eventQueue.count; ++i)
        orders += mind->eventQueue.events[i]->TypeId() == 32;
    EXPECT_EQ(orders, 1);
    EXPECT_TRUE(mind->eventQueue.HasScriptOrderOfTaskType(203));
    EXPECT_EQ(mind->taskManager.GetSecondary(0), nullptr);
    EXPECT_EQ(TypeIn(mind->taskManager.GetSecondary(3)), 305) << "the facial slot is left alone";
}

TEST_F(PedMindTest, AnOrderGoesThroughANonPlayerSquadElseIntoTheQueueWithItsFlag)
{
    CPedEntity* lone = world.AddPed();
    lone->mind->GiveTaskViaScriptOrder(new TypedLeaf(603), 1);
    // The cast relies on type id 32 belonging to CEventScriptOrder. A missing order stays null
    // through the cast and is caught by the assertion.
    const auto* order = static_cast<const CEventScriptOrder*>(lone->mind->eventQueue.FindByType(32));
    ASSERT_NE(order, nullptr);
    EXPECT_EQ(order->orderMode, 3);
    // The second argument of the call travels with the order as its overrides flag.
    EXPECT_EQ(order->overrides, 1);
    EXPECT_EQ(TypeIn(order->task), 603);

    CPedEntity* member = world.AddPed();
    CPedEntity* player = world.AddPed(0);
    // Type 0 is the player, who leads here, while the member is an ordinary ped. That puts both
    // kinds in one squad, so the difference in routing comes from the ped and not from the squad.
    const int32_t index = CPedSquad::Allocate();
    CPedSquad& squad = CPedSquad::squadTable[index];
    squad.AppointLeader(player);
    squad.Enlist(member);
    squad.orders.Update();   // the order tables take the members
    member->mind->GiveTaskViaScriptOrder(new TypedLeaf(604), 0);
    // The task must be in the squad's tables and absent from the member's queue; found in both, it
    // would be ordered twice.
    EXPECT_EQ(TypeIn(squad.orders.ScriptTaskFor(member)), 604);
    EXPECT_EQ(member->mind->eventQueue.FindByType(32), nullptr);
    // A player in a squad is ordered through its own queue.
    player->mind->GiveTaskViaScriptOrder(new TypedLeaf(605), 0);
    EXPECT_EQ(squad.orders.ScriptTaskFor(player), nullptr);
    EXPECT_NE(player->mind->eventQueue.FindByType(32), nullptr);
    testkit::ResetPedSquads();
}

TEST_F(PedMindTest, AiTimerComparesUnsigned)
{
    // The end is inclusive: 1000 + 500 has not run out at 1499 and has at 1500. The last two rows
    // repeat this across the sign bit, where 0x7FFFFFF0 + 0x20 is 0x80000010.
    struct Case {
        int32_t start, duration;
        uint32_t now;
        bool runOut;
    } cases[] = {
        {1000, 500, 1499, false},
        {1000, 500, 1500, true},
        {0x7FFFFFF0, 0x20, 0x80000000u, false},   // a signed sum would have wrapped negative
        {0x7FFFFFF0, 0x20, 0x80000010u, true},
    };
    for (const Case& c : cases) {
        CAiTimer timer;
        timer.startTime = c.start;
        timer.duration = c.duration;
        EXPECT_EQ(timer.HasRunOut(c.now), c.runOut) << c.now;
    }
    CAiTimer restart;
    // Starts at 100 and lasts 50, so without the restart flag it would be long over at 1000. With
    // it, the check at 1000 becomes the new start and the end moves to 1050.
    restart.Set(100, 50);
    restart.restartOnCheck = 1;
    EXPECT_FALSE(restart.HasRunOut(1000)) << "a restart moves the start to now first";
    // The flag works once. If it stayed set, each check would push the start forward and the timer
    // would never run out.
    EXPECT_EQ(restart.restartOnCheck, 0);
    EXPECT_TRUE(restart.HasRunOut(1050));
}

} // namespace

namespace {

TEST_F(PedMindTest, ATargetFacingAwayWithinReachIsABystander)
{
    // Each row changes a target that would otherwise be accepted. The vehicle, flag 26 and low
    // health rows refuse even a quick check, whereas facing the attacker matters to the full check
    // and not to the quick one.
    struct Case {
        const char* what;
        void (*change)(CPedEntity* attacker, CPedEntity* target);
        bool quick;
        bool inReach;
    } cases[] = {
        {"facing away, close", [](CPedEntity*, CPedEntity*) {}, false, true},
        {"in a vehicle", [](CPedEntity*, CPedEntity* t) { t->SetPedFlag(PED_FLAG_IN_VEHICLE, true); }, true, false},
        {"flag 26", [](CPedEntity*, CPedEntity* t) { t->SetPedFlag(26, true); }, true, false},
        {"nearly dead", [](CPedEntity*, CPedEntity* t) { t->health = 0.5f; }, true, false},
        {"quick, though facing", [](CPedEntity*, CPedEntity* t) { t->m_matrix->forward = CVec3(0, -1, 0); }, true,
         true},
        {"facing the attacker", [](CPedEntity*, CPedEntity* t) { t->m_matrix->forward = CVec3(0, -1, 0); }, false,
         false},
        {"too far", [](CPedEntity*, CPedEntity* t) { t->SetPosition(CVec3(0, 2.6f, 1)); }, false, false},
        {"running", [](CPedEntity*, CPedEntity* t) { t->currentMoveState = 6; }, false, false},
        {"hostile, holding an event the attacker caused",
         [](CPedEntity* a, CPedEntity* t) {
             // Hostility towards the attacker's type and a current event caused by that attacker
             // are set together, so this row covers the combination and neither condition alone.
             t->relationWords[4] |= CPedTypeRelations::TypeBit(a->pedType);
             t->mind->responder.currentEvent = new CEventHurt(a, 0, 0, 0, 0);
         },
         false, false},
    };
    // A fresh pair for each row keeps one row's flags, health or event from leaking into the next.
    for (const Case& c : cases) {
        CPedEntity* a = world.AddPed(4);
        CPedEntity* t = world.AddPed(7);
        a->SetPosition(CVec3(0, 0, 1));
        t->SetPosition(CVec3(0, 1.5f, 1));
        // The facing is written straight into the matrix, so the matrix has to exist first.
        ASSERT_NE(t->m_matrix, nullptr);
        t->m_matrix->forward = CVec3(0, 1, 0);   // facing away from the attacker
        // Runs after the default placement and facing are set, so a row can override them. Done
        // earlier, its changes to position or direction would be lost.
        c.change(a, t);
        EXPECT_EQ(a->mind->IsBystanderInReach(t, c.quick), c.inReach) << c.what;
    }
}

} // namespace
