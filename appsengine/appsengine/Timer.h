#pragma once
#include <cstdint>
#include <memory>

#include "OS/ui/UiTypes.h"

// A countdown for a client object: the client steps the elapsed clock, and the delegate hears each change of the
// whole percentage of time remaining and the moment the time runs out. Whole seconds count; milliseconds only carry.

class Timer;

// Both hooks are optional: a delegate answers only those it overrides.
class TimerDelegate {
public:
    virtual ~TimerDelegate() = default;
    virtual void timerTick(Timer* timer) { (void)timer; }
    virtual void timerExpired(Timer* timer) { (void)timer; }
};

class Timer {
public:
    enum State : int32_t { kNotStarted = 0, kRunning = 1, kStopped = 2 };

    Timer() = default;
    // Forgets the last report and clears elapsed and target; state, id and delegate stay.
    void reset();
    void startTimer();
    // Stops and clears the elapsed clock.
    void stopTimer();
    bool isRunning() const { return currentState == kRunning; }
    int32_t state() const { return currentState; }

    // Advances a running timer by dt seconds (at most one second carried per step).
    void update(float dt);
    // Reports the remaining percentage to the delegate when it changed.
    void timerTick();

    // The target in whole seconds.
    int64_t getUnixTargetTime() const;
    // Target minus elapsed, in whole seconds.
    int64_t remainingTime() const;
    // 0 for a timer without target.
    int32_t getTimeRemainingAsPercentage() const;
    int64_t getPercentageOfTargetTime(int32_t percentage) const;
    int64_t getPercentageOfRemainingTime(int32_t percentage) const;
    // Leaves p percent of the target remaining.
    void setTimeAsPercentage(int32_t percentage);
    // Gives back p percent of the target (elapsed not below 0) and runs.
    void addPercentageOfTime(int32_t percentage);
    // Takes away p percent of the target (elapsed kept within 0..target) and runs.
    void subtractPercentageOfTime(int32_t percentage);
    // Leaves t seconds remaining; t <= 0 copies the target into the elapsed clock.
    void setRemainTimeFromUnixtime(int64_t seconds);
    static void getUnixTime(int64_t seconds, int32_t* outSecs, int32_t* outMins, int32_t* outHours,
                            int32_t* outDays);
    // Every elapsed field at least its target field, each compared on its own.
    bool hasExpired() const;

    float getTargetMillisecs() const { return targetMillisecs; }
    void setTargetMillisecs(float v) { targetMillisecs = v; }
    float getTargetSecs() const { return targetSecs; }
    void setTargetSecs(float v) { targetSecs = v; }
    float getTargetMins() const { return targetMins; }
    void setTargetMins(float v) { targetMins = v; }
    float getTargetHours() const { return targetHours; }
    void setTargetHours(float v) { targetHours = v; }
    float getTargetDays() const { return targetDays; }
    void setTargetDays(float v) { targetDays = v; }
    int32_t getTimerId() const { return timerId; }
    void setTimerId(int32_t v) { timerId = v; }
    const std::shared_ptr<TimerDelegate>& getDelegate() const { return delegate; }
    void setDelegate(std::shared_ptr<TimerDelegate> d) { delegate = std::move(d); }

    // The elapsed clock.
    float milliSecs = 0, secs = 0, mins = 0, hours = 0, days = 0;

private:
    int64_t elapsedSeconds() const;
    void setElapsedSeconds(int64_t seconds);

    float targetMillisecs = 0, targetSecs = 0, targetMins = 0, targetHours = 0, targetDays = 0;
    int32_t timerId = 0;
    int32_t _percent = -1;
    std::shared_ptr<TimerDelegate> delegate;
    int32_t currentState = kNotStarted;
};

// Logging hooks for geometry values; they log nothing.
class DebugHelper {
public:
    static void displayCGRectToLog(UiRect) {}
    static void displayCGPointToLog(UiPoint) {}
    static void displayCGSizeToLog(UiSize) {}
};
