/*
 * Drives the thread, mutex, semaphore, clock and word-wait calls of the OS layer with real
 * threads. Test and worker share a small struct passed as the thread's argument, whose atomic
 * flags let each side see how far the other has come. These structs mostly live on the test's
 * stack, so a test has to join the worker, or wait for its last sign, before it returns. Timed
 * checks mostly set a lower bound for a sleep or a generous upper one for a wake, so a slow
 * machine does not fail them.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>

#include "OS/OsThread.h"

namespace {

struct Gate {
    // Set by the worker once its results below are stored; release is the test's answer that lets
    // the body return.
    std::atomic<bool> entered{false};
    std::atomic<bool> release{false};
    // Starts at -1, which neither answer of OsIsMainThread matches, so a 0 in the test proves that
    // the body stored it.
    std::atomic<int> isMain{-1};
    std::atomic<void*> userPointer{nullptr};
};

void GatedBody(void* p)
{
    auto* gate = static_cast<Gate*>(p);
    gate->isMain = OsIsMainThread();
    OsThreadSetUserPointer(gate);
    gate->userPointer = OsThreadGetUserPointer();
    // Has to come after the stores above: a test that has seen entered may read isMain and
    // userPointer at once.
    gate->entered = true;
    while (!gate->release)
        OsSleepMicroseconds(100);
}

void WaitUntil(const std::atomic<bool>& flag)
{
    while (!flag)
        OsSleepMicroseconds(100);
}

TEST(OsThread, RunningFlagFollowsTheBody)
{
    OsThreadLocalInit();
    // A null handle is accepted by all three calls and answered with 0.
    EXPECT_EQ(OsThreadIsRunning(nullptr), 0);
    EXPECT_EQ(OsThreadIsFinished(nullptr), 0);
    EXPECT_EQ(OsThreadJoin(nullptr), 0);
    Gate gate;
    OsThread* t = OsThreadCreate(GatedBody, &gate, 1, "MainThread", 1, 2);
    ASSERT_NE(t, nullptr);
    WaitUntil(gate.entered);
    // The body is held in its loop until release is set, so these checks cannot race with its end.
    EXPECT_EQ(OsThreadIsRunning(t), 1);
    EXPECT_EQ(OsThreadIsFinished(t), 0);
    EXPECT_EQ(gate.isMain, 0);
    EXPECT_EQ(gate.userPointer, &gate);
    EXPECT_EQ(OsIsMainThread(), 1);
    gate.release = true;
    EXPECT_EQ(OsThreadJoin(t), 0);
    EXPECT_EQ(OsThreadIsRunning(t), 0);
    EXPECT_EQ(OsThreadIsFinished(t), 1);
    OsThreadDestroy(t);
}

TEST(OsThread, EveryPriorityClassStartsAThread)
{
    // Classes 4 and -1 have no priority (the mapping table below gives -1 for them), yet a thread
    // must still start.
    for (int cls : {0, 1, 2, 3, 4, -1}) {
        Gate gate;
        // Opened beforehand, so the body runs straight through and the join needs no handshake.
        gate.release = true;
        OsThread* t = OsThreadCreate(GatedBody, &gate, 1, "T", 0, cls);
        ASSERT_NE(t, nullptr) << cls;
        EXPECT_EQ(OsThreadJoin(t), 0);
        EXPECT_TRUE(gate.entered);
        OsThreadDestroy(t);
    }
}

TEST(OsThread, PriorityMappingTable)
{
    struct Case {
        int cls, min, max, expected;
    };
    // Class 0 gives the lowest priority of the range and class 3 the highest; 1 and 2 fall
    // between, at 66 and 79 for 1 to 99. An unknown class gives -1, and a range of 0 to 0 leaves
    // only 0.
    const Case cases[] = {{0, 1, 99, 1}, {1, 1, 99, 66}, {2, 1, 99, 79}, {3, 1, 99, 99}, {4, 1, 99, -1}, {-1, 1, 99, -1},
                          {1, 0, 0, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(OsThreadPriorityForClass(c.cls, c.min, c.max), c.expected) << c.cls;
}

TEST(OsThread, DestroyWithoutJoinLetsTheThreadFinish)
{
    // Static so that the lambda can use it without a capture, which a plain function pointer does
    // not allow. It is set after the body's last use of gate, so waiting for it keeps gate alive
    // long enough.
    static std::atomic<bool> done{false};
    Gate gate;
    OsThread* t = OsThreadCreate(
        [](void* p) {
            GatedBody(p);
            done = true;
        },
        &gate, 1, "Detached", 0, 0);
    ASSERT_NE(t, nullptr);
    WaitUntil(gate.entered);
    // The handle goes while the body is still held at the gate, so the thread certainly outlives
    // it.
    OsThreadDestroy(t);
    gate.release = true;
    WaitUntil(done);
}

struct LockShare {
    OsMutex* m;
    std::atomic<bool> acquired{false};
};

TEST(OsMutex, RecursiveOnOneThreadBlocksAnother)
{
    LockShare share{OsMutexCreate("PermStorage")};
    ASSERT_EQ(OsMutexLock(share.m), 0);
    // The second lock by the same thread must return at once instead of deadlocking.
    ASSERT_EQ(OsMutexLock(share.m), 0);
    OsThread* t = OsThreadCreate(
        [](void* p) {
            auto* s = static_cast<LockShare*>(p);
            OsMutexLock(s->m);
            s->acquired = true;
            OsMutexUnlock(s->m);
        },
        &share, 1, "Locker", 0, 0);
    ASSERT_NE(t, nullptr);
    // Time for the other thread to reach the lock. If it is late, acquired is still false, so
    // slowness cannot fail the check.
    OsSleepMicroseconds(2000);
    EXPECT_FALSE(share.acquired);
    // Gives back one of two levels; the mutex stays held until the second unlock.
    OsMutexUnlock(share.m);
    OsSleepMicroseconds(2000);
    EXPECT_FALSE(share.acquired);
    OsMutexUnlock(share.m);
    OsThreadJoin(t);
    EXPECT_TRUE(share.acquired);
    OsThreadDestroy(t);
    OsMutexDestroy(share.m);
    OsMutexDestroy(nullptr);
}

// Threads that take the lock (once plainly, once nested) far more often than their critical sections last, so that
// they meet in the spin and in the kernel wait: no update is lost and no thread stays asleep.
TEST(OsMutex, ContendedLockingLosesNoUpdate)
{
    struct Shared {
        OsMutex* m = OsMutexCreate("Counter");
        int64_t counter = 0; // guarded by m only
        std::atomic<int> finished{0};
    } shared;
    constexpr int kThreads = 4, kRounds = 20000;
    OsThread* threads[kThreads];
    for (OsThread*& t : threads) {
        t = OsThreadCreate(
            [](void* p) {
                auto* s = static_cast<Shared*>(p);
                for (int i = 0; i < kRounds; i++) {
                    OsMutexLock(s->m);
                    s->counter++;
                    // True for i = 0, 3, 6 and so on: a nested lock and a second increment.
                    if (i % 3 == 0) {
                        OsMutexLock(s->m);
                        s->counter++;
                        OsMutexUnlock(s->m);
                    }
                    OsMutexUnlock(s->m);
                }
                s->finished++;
            },
            &shared, 1, "Counter", 0, 0);
        ASSERT_NE(t, nullptr);
    }
    // Joining them all first makes it sound to read counter below without the lock.
    for (OsThread* t : threads) {
        OsThreadJoin(t);
        OsThreadDestroy(t);
    }
    EXPECT_EQ(shared.finished.load(), kThreads);
    // Each thread adds 20000 plus (20000 + 2) / 3 = 6667 nested increments, 26667 in all; four
    // threads make 106668.
    EXPECT_EQ(shared.counter, int64_t(kThreads) * (kRounds + (kRounds + 2) / 3));
    // Unlocking a mutex this thread does not hold is refused and changes nothing.
    EXPECT_NE(OsMutexUnlock(shared.m), 0);
    EXPECT_EQ(OsMutexLock(shared.m), 0);
    EXPECT_EQ(OsMutexUnlock(shared.m), 0);
    OsMutexDestroy(shared.m);
}

TEST(OsSemaphore, PostsBeforeWaitsAndRemainingCount)
{
    OsSemaphore* s = OsSemaphoreCreate();
    OsSemaphorePost(s);
    OsSemaphorePost(s);
    // A wait returns the count left after its own take: two posts give 1, then 0.
    EXPECT_EQ(OsSemaphoreWait(s), 1);
    EXPECT_EQ(OsSemaphoreWait(s), 0);

    OsThread* t = OsThreadCreate([](void* p) { OsSemaphorePost(static_cast<OsSemaphore*>(p)); }, s, 1, "Poster", 0, 1);
    // Gives 0 whether the post comes before the wait or wakes it.
    EXPECT_EQ(OsSemaphoreWait(s), 0);
    OsThreadJoin(t);
    OsThreadDestroy(t);
    OsSemaphoreDestroy(s);
    OsSemaphoreDestroy(nullptr);
}

// Each reading is bracketed by readings of another clock, so a thread held up between them cannot fail the test.
TEST(OsTime, ClocksAndSleeps)
{
    // Read before OsTimeInit, so sinceInit can only be longer than what the tested clock has
    // counted.
    const auto beforeInit = std::chrono::steady_clock::now();
    OsTimeInit();
    const double a = OsTimeSeconds();
    const double sinceInit = std::chrono::duration<double>(std::chrono::steady_clock::now() - beforeInit).count();
    EXPECT_GE(a, 0.0);
    EXPECT_LE(a, sinceInit + 1e-6) << "the clock counts from the start";
    OsSleepMicroseconds(0);
    OsSleepMicroseconds(-5);
    OsSleepMicroseconds(3000);
    const double b = OsTimeSeconds();
    EXPECT_GE(b - a, 0.0029);
    const uint32_t ms = OsTimeMilliseconds();
    const double c = OsTimeSeconds();
    // The millisecond reading lies between b and c. With b = 3.0034 s it must be at least 3003,
    // since the fraction is cut off.
    EXPECT_GE(static_cast<double>(ms), std::floor(b * 1000.0));
    EXPECT_LE(static_cast<double>(ms), c * 1000.0);
    const double now = OsTimeFromEventTimestamp(OsSystemUptime());
    const double d = OsTimeSeconds();
    EXPECT_GE(now, c - 0.001);
    EXPECT_LE(now, d + 0.001);
}

// A wait on a word ends on its time-out, at once when the word already differs, and early when another thread changes
// the word and wakes it (the long time-out would fail the test long before it ran out).
TEST(OsWord, WaitEndsOnTimeOutChangeOrWake)
{
    std::atomic<uint32_t> word{5};
    double t = OsTimeSeconds();
    OsWordWait(&word, 5, 2000);
    EXPECT_GE(OsTimeSeconds() - t, 0.0019);
    OsWordWait(&word, 5, 0);   // no wait at all

    t = OsTimeSeconds();
    // The word holds 5, not 4, so the call must not sleep out its minute.
    OsWordWait(&word, 4, 60 * 1000 * 1000);
    EXPECT_LT(OsTimeSeconds() - t, 30.0);

    OsThread* thread = OsThreadCreate(
        [](void* p) {
            auto* w = static_cast<std::atomic<uint32_t>*>(p);
            OsSleepMicroseconds(2000);
            // The change comes before the wake; the other way round, the waiter could wake, still
            // find 5 and sleep again.
            w->fetch_add(1);
            OsWordWake(w);
        },
        &word, 0, "Waker", 0, 1);
    t = OsTimeSeconds();
    // The loop decides by the word, not by the return of the wait, and is skipped if the change
    // has already happened.
    while (word.load() == 5)
        OsWordWait(&word, 5, 60 * 1000 * 1000);
    EXPECT_LT(OsTimeSeconds() - t, 30.0);
    EXPECT_EQ(word.load(), 6u);
    OsThreadJoin(thread);
    OsThreadDestroy(thread);
}

} // namespace
