/*
 * Drives a TaskManager with small counting tasks and checks which task runs as others are started,
 * queued, paused or finished. The tests read two things after a step: the task's mTaskState and
 * the manager's mTasks, whose front is the bottom of the stack. In the states met here 0 is
 * waiting, 1 running, 2 paused and 3 finishing. Finishing travels from the task through its
 * delegate to the manager, which drops it and wakes the one below.
 */
#include <gtest/gtest.h>

#include <memory>

#include "appsengine/appsengine/ai/Task.h"

namespace {

// A task that counts its hooks and can block or refuse to interrupt.
class CountingTask : public Task {
public:
    // Sums the steps instead of counting calls, so the total shows which steps arrived.
    void updateTask(float step) override { updates += step; }
    void render() override { ++renders; }
    // The answer is the flag alone, whichever task is blocking; a new task is asked this when the
    // top one blocks.
    bool canInterupt(Task* blockingTask) override
    {
        (void)blockingTask;
        return interrupts;
    }
    void setBlocking(bool blocking) { m_blockingTask = blocking; }

    float updates = 0.0f;
    int renders = 0;
    bool interrupts = true;
};

// Adds nothing; it exists so that a lookup by type has a second type to find.
class OtherTask : public CountingTask {};

} // namespace

TEST(TaskStackTest, PushingPausesTheTopAndFinishingResumesIt)
{
    TaskManager stack;
    stack.initialize();
    auto first = std::make_shared<CountingTask>();
    // No state used here has this value, so the 1 below proves that starting sets the state.
    first->mTaskState = 7;
    ASSERT_TRUE(stack.StartNewTask(first));
    EXPECT_EQ(first->mTaskState, 1);
    EXPECT_EQ(first->mManager, &stack);
    // This link is what lets finishTask reach the stack; a task without it stays where it is.
    EXPECT_EQ(first->mDelegate(), &stack);
    ASSERT_EQ(stack.mTasks.size(), 1u);

    auto second = std::make_shared<CountingTask>();
    ASSERT_TRUE(stack.StartNewTask(second));
    EXPECT_EQ(first->mTaskState, 2);
    EXPECT_EQ(second->mTaskState, 1);
    EXPECT_EQ(stack.getCurrentTask(), second.get());

    // The stack changes inside this call, with no update in between: two tasks become one and
    // first goes from 2 back to 1.
    second->finishTask();
    EXPECT_EQ(stack.mTasks.size(), 1u);
    EXPECT_EQ(first->mTaskState, 1);
    EXPECT_EQ(stack.getCurrentTask(), first.get());

    first->finishTask();
    EXPECT_TRUE(stack.mTasks.empty());
    EXPECT_EQ(stack.getCurrentTask(), nullptr);
    stack.stopTask(); // empty stack: nothing
    EXPECT_FALSE(stack.touched(nullptr, nullptr));
}

TEST(TaskStackTest, ABlockingTopRefusesTasksThatWillNotInterruptIt)
{
    TaskManager stack;
    stack.initialize();
    auto blocker = std::make_shared<CountingTask>();
    ASSERT_TRUE(stack.StartNewTask(blocker));
    blocker->setBlocking(true);

    auto polite = std::make_shared<CountingTask>();
    polite->interrupts = false;
    // A refusal leaves both sides as they were: the blocker still runs, and the newcomer keeps
    // state 0 and is not stored.
    EXPECT_FALSE(stack.StartNewTask(polite));
    EXPECT_EQ(blocker->mTaskState, 1);
    EXPECT_EQ(polite->mTaskState, 0);
    EXPECT_EQ(stack.mTasks.size(), 1u);

    auto pushy = std::make_shared<CountingTask>();
    // The interrupts flag is true by default, so even a blocking top is paused and covered.
    EXPECT_TRUE(stack.StartNewTask(pushy));
    EXPECT_EQ(blocker->mTaskState, 2);
    EXPECT_EQ(stack.getCurrentTask(), pushy.get());
}

TEST(TaskStackTest, QueuedTasksWaitAtTheBottomUntilTheyAreOnTop)
{
    TaskManager stack;
    stack.initialize();
    auto first = std::make_shared<CountingTask>();
    // On an empty stack the queued task is bottom and top at once, so it starts immediately, but
    // it gets no delegate.
    stack.addTask(first);
    EXPECT_EQ(first->mTaskState, 1);
    EXPECT_EQ(first->mDelegate(), nullptr);
    first->finishTask(); // no delegate: stays
    EXPECT_EQ(stack.mTasks.size(), 1u);

    auto waiting = std::make_shared<CountingTask>();
    // Goes in underneath first, at the front of mTasks, and is not started while covered.
    stack.addTask(waiting);
    EXPECT_EQ(waiting->mTaskState, 0);
    EXPECT_EQ(stack.mTasks.front(), waiting);

    // Called directly because first has no delegate to pass its finish on. Removing it uncovers
    // waiting, which goes from 0 to 1.
    stack.taskFinished(first.get());
    EXPECT_EQ(waiting->mTaskState, 1);
    EXPECT_EQ(stack.getCurrentTask(), waiting.get());
}

TEST(TaskStackTest, AFinishingTaskBelowEndsWhenTheTaskAboveEnds)
{
    TaskManager stack;
    stack.initialize();
    auto bottom = std::make_shared<CountingTask>();
    auto middle = std::make_shared<CountingTask>();
    auto top = std::make_shared<CountingTask>();
    ASSERT_TRUE(stack.StartNewTask(bottom));
    ASSERT_TRUE(stack.StartNewTask(middle));
    ASSERT_TRUE(stack.StartNewTask(top));
    EXPECT_EQ(bottom->mTaskState, 2);
    // Set by hand while middle is covered, so its end has to wait for top.
    middle->mTaskState = 3;

    top->finishTask();
    // One finish takes two tasks off: top itself, then middle, which is dropped because it is in
    // state 3. Bottom is then resumed, from 2 to 1.
    ASSERT_EQ(stack.mTasks.size(), 1u);
    EXPECT_EQ(stack.getCurrentTask(), bottom.get());
    EXPECT_EQ(bottom->mTaskState, 1);

    // With a new task below, the finishing one hands over to a start.
    TaskManager queue;
    queue.initialize();
    auto waiting = std::make_shared<CountingTask>();
    auto ending = std::make_shared<CountingTask>();
    auto above = std::make_shared<CountingTask>();
    ASSERT_TRUE(queue.StartNewTask(ending));
    // From the bottom up the order becomes waiting, ending, above once the next task is started.
    queue.addTask(waiting);
    ASSERT_TRUE(queue.StartNewTask(above));
    ending->mTaskState = 3;
    above->finishTask();
    EXPECT_EQ(queue.mTasks.size(), 1u);
    EXPECT_EQ(waiting->mTaskState, 1);
}

TEST(TaskStackTest, UpdatesAndRenderingReachOnlyARunningTop)
{
    TaskManager stack;
    stack.initialize();
    auto task = std::make_shared<CountingTask>();
    ASSERT_TRUE(stack.StartNewTask(task));
    stack.updateTask(0.5f);
    stack.render();
    stack.pauseCurrentTask();
    EXPECT_EQ(task->mTaskState, 2);
    stack.updateTask(0.25f);
    stack.render();
    // Only the first step counts: the 0.25 sent during the pause is dropped, not saved for the
    // resume.
    EXPECT_FLOAT_EQ(task->updates, 0.5f);
    EXPECT_EQ(task->renders, 1);
    stack.resumeCurrentTask();
    stack.render();
    EXPECT_EQ(task->renders, 2);
}

TEST(TaskStackTest, LookupsClearingAndReplacingTheStack)
{
    TaskManager stack;
    stack.initialize();
    auto plain = std::make_shared<CountingTask>();
    auto lower = std::make_shared<OtherTask>();
    auto upper = std::make_shared<OtherTask>();
    ASSERT_TRUE(stack.StartNewTask(plain));
    ASSERT_TRUE(stack.StartNewTask(lower));
    ASSERT_TRUE(stack.StartNewTask(upper));
    // Lower and upper both match, and the one nearer the bottom is returned.
    EXPECT_EQ(stack.getTaskOfType<OtherTask>(), lower.get());
    EXPECT_EQ(stack.getTaskOfType<CountingTask>(), plain.get());

    stack.clearTasks();
    // Clearing cuts the task's link to its manager but leaves the entries in mTasks.
    EXPECT_EQ(stack.mTasks.size(), 3u);
    EXPECT_EQ(plain->mManager, nullptr);

    auto outsider = std::make_shared<CountingTask>();
    // A paused outsider shows that removeAllExcept puts in a task that was not on the stack,
    // without starting or resuming it.
    outsider->mTaskState = 2;
    stack.removeAllExcept(outsider);
    ASSERT_EQ(stack.mTasks.size(), 1u);
    EXPECT_EQ(stack.mTasks[0], outsider);
    EXPECT_EQ(outsider->mTaskState, 2);
    // The removed task keeps its running state; it is neither paused nor finished on the way out.
    EXPECT_EQ(upper->mTaskState, 1);
}
