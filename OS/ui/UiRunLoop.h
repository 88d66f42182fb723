#pragma once
#include <functional>
#include <memory>

// The UI thread's run loop: one-shot and repeating timers, timed animations and the main queue. The host
// application calls UiRunLoopRunDue once per loop pass; tests install a fake clock and call it themselves.

using UiClockFunction = double (*)();
// Null restores the system's monotonic clock (seconds).
void UiSetClock(UiClockFunction now);
double UiNow();

class UiTimer {
public:
    void invalidate() { m_valid = false; }
    bool isValid() const { return m_valid; }
    double fireTime() const { return m_fireTime; }

private:
    friend std::shared_ptr<UiTimer> UiScheduleTimer(double, bool, std::function<void()>);
    friend void UiRunLoopRunDue();
    double m_fireTime = 0.0, m_interval = 0.0;
    bool m_repeats = false, m_valid = true;
    std::function<void()> m_action;
};

// A timer that fires `interval` seconds from now (and every interval after, when repeating) until invalidated.
std::shared_ptr<UiTimer> UiScheduleTimer(double interval, bool repeats, std::function<void()> action);

// An animation: `step` gets the progress 0..1 at every run-loop pass over `duration` seconds (1 at the end), then
// `completion` runs. A zero duration steps to 1 at the next pass.
void UiAnimate(double duration, std::function<void(float)> step, std::function<void()> completion = nullptr);

// Work for the UI thread at its next run-loop pass.
void UiDispatchAsync(std::function<void()> work);
// Runs the work on the UI thread and waits for it; on the UI thread itself it runs at once.
void UiDispatchSync(const std::function<void()>& work);
// Marks the calling thread as the UI thread.
void UiSetMainThread();
bool UiIsMainThread();

// Fires due timers (in fire-time order), steps the animations and drains the main queue.
void UiRunLoopRunDue();
// Runs only the work other threads wait for (UiDispatchSync), on the UI thread: for a UI thread that itself waits
// on those threads.
void UiRunLoopServeWaiting();
// Drops every timer, animation and queued work (tests, shut-down).
void UiRunLoopReset();
