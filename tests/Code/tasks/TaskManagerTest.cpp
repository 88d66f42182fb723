/*
 * Drives CPedTaskManager frame by frame with tasks that count what happens to them, then compares
 * the counts and the slot contents. A test hands new tasks to numbered primary or secondary slots,
 * where the manager builds a complex task down to a leaf, and then calls Update once per frame.
 * The tasks report to the static TaskLog and live in the static task pool, so the fixture sets up
 * both before a test and leaves no task behind after it. Small maker functions decide, by child
 * index, what a TestSequence produces and when it runs out.
 */
#include <gtest/gtest.h>

#include "Code/Core/EntityPools.h"
#include "Code/ai/Event.h"
#include "Code/tasks/PedTaskManager.h"
#include "TaskTestTasks.h"

namespace {

class TaskManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Has to precede the first new of a task, because CTask's operator new takes its blocks
        // from this pool.
        CEntityPools::Create();
        TaskLog::Reset();
    }
    void TearDown() override
    {
        // The manager is a member and outlives this function, so its tasks must go now, while the
        // pool still exists to take them back and be counted.
        manager.DeleteAll();
        EXPECT_EQ(CEntityPools::ms_taskPool->CountInUse(), 0) << "every task block went back to the pool";
        CEntityPools::Destroy();
    }
    static int32_t InUse() { return CEntityPools::ms_taskPool->CountInUse(); }

    // The test tasks ignore the ped they are passed, so a null one will do.
    CPedTaskManager manager{nullptr};
};

CTask* NoChild(int32_t) { return nullptr; }
CTask* OneLeaf(int32_t i) { return i == 0 ? new TestLeaf(1) : nullptr; }
// Index 2 gives null, which ends the sequence. TestLeaf(2) returns true from its second Perform,
// so one leaf spans two frames.
CTask* TwoSlowLeaves(int32_t i) { return i < 2 ? new TestLeaf(2) : nullptr; }
CTask* QuickLeaves(int32_t) { return new TestLeaf(1); }   // endless, each finishes at once
// The cast gives the branches the common type CTask*, since TestSequence* and TestLeaf* do not
// convert to each other.
CTask* NestedThenLeaf(int32_t i)
{
    // A complex first child that cannot start, then a leaf.
    return i == 0 ? static_cast<CTask*>(new TestSequence(NoChild)) : i == 1 ? new TestLeaf(-1) : nullptr;
}

TEST_F(TaskManagerTest, AssignmentBuildsDownToALeafOrDropsTheTask)
{
    auto* top = new TestSequence(TwoSlowLeaves);
    manager.AssignPrimary(top, 3, 0);
    ASSERT_EQ(manager.GetPrimary(3), top);
    EXPECT_EQ(manager.CurrentLeaf(), top->GetChild());
    EXPECT_EQ(manager.CurrentLeaf()->parent, top);

    // made is 1 here. Assigning the same pointer again must neither build another child nor delete
    // the old task, which is the very one being assigned.
    const int32_t made = top->made;
    manager.AssignPrimary(top, 3, 0);
    EXPECT_EQ(top->made, made) << "the task already in the slot is left alone";
    EXPECT_EQ(TaskLog::deletes, 0);

    // NoChild returns null for index 0, so the sequence is the only task built and the delete
    // count rises by exactly one.
    manager.AssignPrimary(new TestSequence(NoChild), 2, 0);
    EXPECT_EQ(manager.GetPrimary(2), nullptr) << "a task that cannot start is deleted";
    EXPECT_EQ(TaskLog::deletes, 1);

    // Slot 3 is still occupied; the leaf found below comes from slot 1 because the lowest occupied
    // slot is the current one.
    manager.AssignPrimary(new TestSequence(NestedThenLeaf), 1, 0);
    ASSERT_NE(manager.GetPrimary(1), nullptr) << "the parent's next child stands in for one that cannot start";
    EXPECT_EQ(manager.CurrentLeaf()->GetTypeId(), 9001);

    manager.AssignPrimary(nullptr, 1, 0);
    manager.AssignPrimary(nullptr, 3, 0);
    EXPECT_EQ(manager.CurrentPrimary(), nullptr);
    EXPECT_EQ(InUse(), 0);

    // The manager owns a task from the moment it is passed in, even for a slot number out of
    // range. The test keeps no pointer to these two, so a mere refusal would leak their blocks.
    manager.AssignPrimary(new TestLeaf, 7, 0);
    manager.AssignSecondary(new TestLeaf, -1);
    EXPECT_EQ(InUse(), 0) << "a task for a slot that does not exist is dropped";
}

TEST_F(TaskManagerTest, ChainAdvancesThroughItsChildrenAndEnds)
{
    manager.AssignPrimary(new TestSequence(TwoSlowLeaves), 3, 0);
    // Each leaf runs two frames; the second starts in the frame the first finishes; the chain ends with the second.
    const int32_t performs[] = {1, 3, 4, 4};
    // Frame 2 deletes the first leaf. Frame 3 deletes the second leaf and, as index 2 yields no
    // child, the sequence too, which makes three. Frame 4 finds nothing to run.
    const int32_t deletes[] = {0, 1, 3, 3};
    for (int32_t frame = 0; frame < 4; ++frame) {
        manager.Update();
        EXPECT_EQ(TaskLog::performs, performs[frame]) << frame;
        EXPECT_EQ(TaskLog::deletes, deletes[frame]) << frame;
    }
    EXPECT_EQ(manager.GetPrimary(3), nullptr);
    EXPECT_EQ(InUse(), 0);

    manager.AssignPrimary(new TestLeaf(1), 4, 0);
    manager.Update();
    EXPECT_EQ(manager.GetPrimary(4), nullptr) << "a finished top-level leaf is deleted";
}

TEST_F(TaskManagerTest, AtMostElevenLeavesFinishInOneFrame)
{
    manager.AssignPrimary(new TestSequence(QuickLeaves), 3, 0);
    manager.Update();
    EXPECT_EQ(TaskLog::performs, 11);
    manager.Update();
    EXPECT_EQ(TaskLog::performs, 22) << "it carries on in the next frame";
    // The sequence and its one current child; the finished leaves have all gone back to the pool.
    EXPECT_EQ(InUse(), 2);
}

TEST_F(TaskManagerTest, OnlyTheFirstPrimaryRunsAndTheNextTakesOverAFrameLater)
{
    auto* urgent = new TestLeaf(1, true, 501);
    auto* idle = new TestLeaf(-1, true, 203);
    // The idle task is assigned first on purpose: the slot number decides which one is current,
    // not the order of assignment.
    manager.AssignPrimary(idle, 4, 0);
    manager.AssignPrimary(urgent, 0, 0);
    EXPECT_EQ(manager.CurrentPrimary(), urgent);
    EXPECT_EQ(manager.FindCurrentTaskOfType(203), nullptr) << "a primary task behind the current one is not found";
    manager.Update();
    EXPECT_EQ(urgent->performed, 1);
    EXPECT_EQ(idle->performed, 0);
    EXPECT_EQ(manager.GetPrimary(0), nullptr);
    // Slot 0 is empty by now, so slot 4 is the first occupied one and its task gets its first
    // Perform.
    manager.Update();
    EXPECT_EQ(idle->performed, 1);
    EXPECT_EQ(manager.FindCurrentTaskOfType(203), idle);
}

TEST_F(TaskManagerTest, SupervisionReplacesAChildWhateverItAnswers)
{
    // The return type is spelled out because the lambda would otherwise return TestLeaf*, and its
    // function pointer would not convert to Maker.
    auto* top = new TestSequence([](int32_t i) -> CTask* { return i == 0 ? new TestLeaf(-1, false) : nullptr; });
    manager.AssignPrimary(top, 3, 0);
    CTask* refusing = top->GetChild();
    auto* replacement = new TestLeaf(-1, true, 905);
    // SuperviseChild hands this out once and clears it. Supervision comes before Perform in a
    // frame, so the replacement already runs in the Update that installs it.
    top->replaceWith = replacement;
    manager.Update();
    EXPECT_EQ(TaskLog::aborts, 1);
    EXPECT_EQ(TaskLog::lastUrgency, ABORT_URGENCY_URGENT);
    EXPECT_EQ(TaskLog::deletes, 1) << "the old child is deleted although it refused";
    EXPECT_EQ(top->GetChild(), replacement);
    EXPECT_EQ(replacement->performed, 1);
    EXPECT_NE(refusing, static_cast<CTask*>(replacement));

    // SuperviseChild now returns null, and the maker has nothing for index 1 either, so no other
    // child can keep the sequence alive.
    top->dropChild = true;
    manager.Update();
    EXPECT_EQ(manager.GetPrimary(3), nullptr) << "a top task left without a child ends";
}

TEST_F(TaskManagerTest, BrokenPrimaryChainIsDeletedAndSecondariesWaitAFrame)
{
    auto* top = new TestSequence(OneLeaf);
    manager.AssignPrimary(top, 3, 0);
    auto* secondary = new TestLeaf(-1);
    manager.AssignSecondary(secondary, 2);
    // SetChild(nullptr) deletes the leaf. OneLeaf yields null for index 1, so the sequence cannot
    // get a new one, and the frame is spent on removing the chain.
    top->SetChild(nullptr);   // the chain no longer ends in a leaf
    manager.Update();
    EXPECT_EQ(manager.GetPrimary(3), nullptr);
    EXPECT_EQ(secondary->performed, 0);
    manager.Update();
    EXPECT_EQ(secondary->performed, 1);
}

TEST_F(TaskManagerTest, SecondaryChainsRunBesideThePrimaryUntilALeafKeepsGoing)
{
    manager.AssignPrimary(new TestLeaf(-1), 4, 0);
    manager.AssignSecondary(new TestSequence([](int32_t i) -> CTask* {
                                return i < 3 ? new TestLeaf(1) : i == 3 ? new TestLeaf(-1) : nullptr;
                            }),
                            3);
    // The never-ending primary leaf performs once. In the same frame the secondary sequence goes
    // through indices 0 to 2, whose leaves finish at once, and stops at index 3, whose leaf keeps
    // running.
    manager.Update();
    EXPECT_EQ(TaskLog::performs, 1 + 4) << "three finished leaves and the running one, in one frame";
    EXPECT_EQ(manager.GetSecondary(3)->GetChild()->GetTypeId(), 9001);
    EXPECT_EQ(manager.FindCurrentTaskOfType(9100), manager.GetSecondary(3));
}

TEST_F(TaskManagerTest, TimersSuspendAndClearingKeepsARefusingTask)
{
    class Timed : public TestLeaf {
    public:
        void SuspendTimer(const CEvent*) override { ++suspended; }
        int32_t suspended = 0;
    };
    auto* a = new Timed;
    auto* b = new Timed;
    manager.AssignPrimary(a, 1, 0);
    manager.AssignPrimary(b, 4, 0);
    // Only slot 1 is current, yet the task waiting in slot 4 must be suspended as well.
    manager.SuspendTimers(nullptr);
    EXPECT_EQ(a->suspended, 1);
    EXPECT_EQ(b->suspended, 1);

    auto* stubborn = new TestLeaf(-1, false);
    manager.AssignSecondary(stubborn, 0);
    // A refusal counts even at immediate urgency, so the stubborn task stays in its slot.
    // DeleteAll in TearDown does not depend on the answer and frees it.
    manager.AbortAndDeleteAll();
    EXPECT_EQ(TaskLog::lastUrgency, ABORT_URGENCY_IMMEDIATE);
    EXPECT_EQ(manager.GetPrimary(1), nullptr);
    EXPECT_EQ(manager.GetPrimary(4), nullptr);
    EXPECT_EQ(manager.GetSecondary(0), stubborn);
}

TEST_F(TaskManagerTest, ClearEventResponseDeletesOneResponseContactFirst)
{
    auto* contact = new TestLeaf(-1, true, 501);
    auto* other = new TestLeaf(-1, true, 502);
    manager.AssignPrimary(contact, 1);
    manager.AssignPrimary(other, 2);
    manager.AssignPrimary(new TestLeaf(-1, true, 203), 4);
    // One call removes one response: slot 1 goes and slot 2 stays until the next call. The third
    // call finds only slot 4 and deletes nothing, so the total remains two.
    manager.ClearEventResponse();
    EXPECT_EQ(manager.GetPrimary(1), nullptr);
    EXPECT_EQ(manager.GetPrimary(2), other);
    manager.ClearEventResponse();
    EXPECT_EQ(manager.GetPrimary(2), nullptr);
    manager.ClearEventResponse();
    EXPECT_NE(manager.GetPrimary(4), nullptr) << "the default task is never a response";
    EXPECT_EQ(TaskLog::deletes, 2);
}

TEST_F(TaskManagerTest, SecondaryChainOfQuickLeavesIsBoundedPerFrame)
{
    // Without the bound this chain would never give the frame back.
    manager.AssignSecondary(new TestSequence(QuickLeaves), 2);
    manager.Update();
    EXPECT_EQ(TaskLog::performs, 11);
    manager.Update();
    // The second frame adds another 11, the same limit as for a primary chain, and reaching it
    // does not end the sequence.
    EXPECT_EQ(TaskLog::performs, 22);
    EXPECT_NE(manager.GetSecondary(2), nullptr);
}

TEST_F(TaskManagerTest, ChainLeftWithoutALeafByItsSupervisorGetsOneAdvanceOnlyInAPrimarySlot)
{
    // top -> middle -> leaf; the middle drops its child, so the bottom is a complex task after supervision.
    static TestSequence* middles[2];
    // A lambda with captures cannot become a Maker pointer, so the makers reach this shared state
    // through statics.
    static int32_t built;
    // Statics survive when the test is repeated in one process; without the reset the next run
    // would write past the end of middles.
    built = 0;
    auto makeTop = [] {
        return new TestSequence([](int32_t i) -> CTask* {
            if (i == 0)
                return middles[built++] = new TestSequence(OneLeaf, 9200);
            return i == 1 ? new TestLeaf(-1, true, 9300) : nullptr;
        });
    };
    manager.AssignPrimary(makeTop(), 3);
    manager.AssignSecondary(makeTop(), 0);
    // Assigning builds the chain at once, so middles[0] belongs to the primary slot and middles[1]
    // to the secondary one.
    middles[0]->dropChild = true;
    middles[1]->dropChild = true;
    // In the primary slot the top is asked for index 1, and that leaf of type 9300 performs in
    // this same frame. The secondary top could build the same leaf but is not asked.
    manager.Update();
    ASSERT_NE(manager.GetPrimary(3), nullptr) << "the primary top moved on to its next child";
    EXPECT_EQ(manager.CurrentLeaf()->GetTypeId(), 9300);
    EXPECT_EQ(static_cast<TestLeaf*>(manager.CurrentLeaf())->performed, 1);
    EXPECT_EQ(manager.GetSecondary(0), nullptr) << "a secondary chain without a leaf is deleted at once";
}

TEST_F(TaskManagerTest, LookUpsBySlotAndType)
{
    auto* top = new TestSequence(TwoSlowLeaves, 9100);
    manager.AssignPrimary(top, 3);
    manager.AssignPrimary(new TestLeaf(-1, true, 203), 4);
    auto* face = new TestSequence(OneLeaf, 305);
    manager.AssignSecondary(face, 3);

    EXPECT_EQ(manager.LeafOfPrimary(3), top->GetChild());
    EXPECT_EQ(manager.LeafOfPrimary(4)->GetTypeId(), 203);
    EXPECT_EQ(manager.LeafOfPrimary(0), nullptr);
    EXPECT_EQ(manager.LeafOfPrimary(9), nullptr);
    EXPECT_EQ(manager.FindInPrimaryChainOfType(3, 9001), top->GetChild());
    EXPECT_EQ(manager.FindInPrimaryChainOfType(4, 203), manager.GetPrimary(4)) << "any slot, current or not";
    EXPECT_EQ(manager.FindInPrimaryChainOfType(3, 203), nullptr);
    EXPECT_EQ(manager.FindCurrentTaskOfType(305), face);
    // The leaf under face has type 9001 too, so a search that began with the secondary slots would
    // return the wrong task.
    EXPECT_EQ(manager.FindCurrentTaskOfType(9001), top->GetChild()) << "the primary chain is searched first";
    EXPECT_TRUE(manager.IsSecondaryTask(face));
    EXPECT_FALSE(manager.IsSecondaryTask(face->GetChild())) << "only the top tasks of the slots";
    EXPECT_FALSE(manager.IsSecondaryTask(top));
    EXPECT_FALSE(manager.IsSecondaryTask(nullptr));
}

} // namespace
