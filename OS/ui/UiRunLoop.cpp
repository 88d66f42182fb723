/*
 * Runs time-based and queued work on the UI thread, one UiRunLoopRunDue call per pass. A pass
 * serves the calls other threads wait on, then due timers, then animations and their completions,
 * then the async queue. Timers and animations have no lock and belong to the UI thread;
 * g_queueLock guards the two queues that other threads append to. Queued work runs with that lock
 * released, so it can queue more.
 */
#include "OS/ui/UiRunLoop.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <pthread.h>
#include <time.h>
#include <vector>

#include "OS/OsThread.h"

namespace {

struct Animation {
    double start = 0.0, duration = 0.0;
    std::function<void(float)> step;
    std::function<void()> completion;
};

// Lives on the stack of the waiting UiDispatchSync call and points at the caller's function
// instead of copying it.
struct SyncWork {
    const std::function<void()>* work = nullptr;
    std::atomic<bool> done{false};
};

std::atomic<UiClockFunction> g_clock{nullptr};
std::vector<std::shared_ptr<UiTimer>> g_timers;
std::vector<Animation> g_animations;
std::mutex g_queueLock;
std::vector<std::function<void()>> g_async;
std::vector<SyncWork*> g_sync;
std::atomic<bool> g_haveMainThread{false};
std::atomic<pthread_t> g_mainThread{};
std::atomic<uint32_t> g_generation{0};

void RunSyncWork()
{
    std::vector<SyncWork*> sync;
    {
        std::lock_guard<std::mutex> lock(g_queueLock);
        sync.swap(g_sync);
    }
    for (SyncWork* s : sync) {
        (*s->work)();
        // Set only after the work has returned, since this is what lets the waiting thread go on.
        s->done = true;
    }
}

} // namespace

void UiSetClock(UiClockFunction now) { g_clock = now; }

double UiNow()
{
    if (UiClockFunction f = g_clock.load())
        return f();
    // Not the Os clock: its base is reset when the platform layer wakes, after the first timers are set.
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

std::shared_ptr<UiTimer> UiScheduleTimer(double interval, bool repeats, std::function<void()> action)
{
    auto t = std::make_shared<UiTimer>();
    t->m_interval = interval;
    // A repeating timer with interval 0 would stay due and keep the firing loop from ending, so it
    // becomes one-shot.
    t->m_repeats = repeats && interval > 0.0;
    t->m_fireTime = UiNow() + interval;
    t->m_action = std::move(action);
    g_timers.push_back(t);
    return t;
}

void UiAnimate(double duration, std::function<void(float)> step, std::function<void()> completion)
{
    g_animations.push_back({UiNow(), duration, std::move(step), std::move(completion)});
}

void UiDispatchAsync(std::function<void()> work)
{
    std::lock_guard<std::mutex> lock(g_queueLock);
    g_async.push_back(std::move(work));
}

void UiSetMainThread()
{
    g_mainThread.store(pthread_self());
    g_haveMainThread = true;
}

bool UiIsMainThread() { return g_haveMainThread && pthread_equal(g_mainThread.load(), pthread_self()); }

void UiDispatchSync(const std::function<void()>& work)
{
    // Queueing from the UI thread would wait on itself. Before a UI thread is marked, the work
    // runs on the caller.
    if (!g_haveMainThread || UiIsMainThread()) {
        work();
        return;
    }
    SyncWork s;
    s.work = &work;
    const uint32_t generation = g_generation;
    {
        std::lock_guard<std::mutex> lock(g_queueLock);
        g_sync.push_back(&s);
    }
    // A reset drops the request (the UI thread is going away): stop waiting then.
    while (!s.done && g_generation == generation)
        OsSleepMicroseconds(100);
    // A reset between reading the generation and queueing leaves the request listed; it must come
    // out before this stack frame ends.
    std::lock_guard<std::mutex> lock(g_queueLock);
    g_sync.erase(std::remove(g_sync.begin(), g_sync.end(), &s), g_sync.end());
}

void UiRunLoopServeWaiting()
{
    if (UiIsMainThread())
        RunSyncWork();
}

void UiRunLoopRunDue()
{
    RunSyncWork();

    // Timers in fire-time order; one scheduled while firing waits for the next pass.
    const double now = UiNow();
    // The list is searched afresh after each action, because an action may add or invalidate
    // timers.
    for (;;) {
        std::shared_ptr<UiTimer> next;
        for (const auto& t : g_timers)
            if (t->m_valid && t->m_fireTime <= now && (!next || t->m_fireTime < next->m_fireTime))
                next = t;
        if (!next)
            break;
        if (next->m_repeats) {
            next->m_fireTime += next->m_interval;
            // Keeps the beat without catching up. With interval 1 and a timer due at 10, firing at
            // 10.2 sets 11; firing at 13.5 sets 14.5, and the missed beats are dropped.
            if (next->m_fireTime <= now)
                next->m_fireTime = now + next->m_interval;
        } else {
            next->m_valid = false;
        }
        auto action = next->m_action; // the action may invalidate or drop its own timer
        if (action)
            action();
    }
    g_timers.erase(std::remove_if(g_timers.begin(), g_timers.end(), [](const auto& t) { return !t->m_valid; }),
                   g_timers.end());

    std::vector<Animation> running;
    // Emptied first, so an animation started from a step joins g_animations and waits for the next
    // pass.
    running.swap(g_animations);
    std::vector<std::function<void()>> completions;
    for (Animation& a : running) {
        const double elapsed = UiNow() - a.start;
        const float progress = a.duration <= 0.0 ? 1.0f : float(std::min(1.0, std::max(0.0, elapsed / a.duration)));
        if (a.step)
            a.step(progress);
        if (progress >= 1.0f) {
            // Held back until every animation of this pass has stepped.
            if (a.completion)
                completions.push_back(std::move(a.completion));
        } else {
            g_animations.push_back(std::move(a));
        }
    }
    for (auto& c : completions)
        c();

    std::vector<std::function<void()>> async;
    {
        std::lock_guard<std::mutex> lock(g_queueLock);
        // Work queued by timers or completions above still runs in this pass; work queued by the
        // async items waits for the next.
        async.swap(g_async);
    }
    for (auto& w : async)
        w();
}

void UiRunLoopReset()
{
    g_timers.clear();
    g_animations.clear();
    std::lock_guard<std::mutex> lock(g_queueLock);
    g_async.clear();
    g_sync.clear();
    ++g_generation;
}
