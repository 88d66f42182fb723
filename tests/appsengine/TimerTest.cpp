/*
 * Drives a Timer by hand through update, with no real clock, and checks its elapsed time, state
 * and delegate calls. The public fields hold the time elapsed, the targets are set apart from
 * them, and the remaining time and percentage follow from the two. Tests therefore place the clock
 * by writing the fields and read the effect back through remainingTime or the recorded ticks.
 */
#include <gtest/gtest.h>

#include <vector>

#include "appsengine/appsengine/Timer.h"

namespace {

// Reads the percentage from the timer inside the callback, so each entry is the value as it stood
// at that tick.
struct Recorder : TimerDelegate {
    std::vector<int32_t> ticks;
    int expired = 0;
    void timerTick(Timer* timer) override { ticks.push_back(timer->getTimeRemainingAsPercentage()); }
    void timerExpired(Timer*) override { ++expired; }
};

// Leaves milliSecs and the state alone; tests that need a carry set milliSecs themselves.
void SetClock(Timer& t, float days, float hours, float mins, float secs)
{
    t.days = days;
    t.hours = hours;
    t.mins = mins;
    t.secs = secs;
}

TEST(TimerTest, CountsDownReportingEachWholePercentThenExpires)
{
    Timer t;
    auto rec = std::make_shared<Recorder>();
    t.setDelegate(rec);
    t.setTargetSecs(10);
    t.update(0.5f); // not started: nothing
    EXPECT_TRUE(rec->ticks.empty());
    t.startTimer();
    for (int i = 0; i < 20 && t.isRunning(); ++i)
        t.update(0.5f);
    // Twenty half-second steps give eleven ticks. The percentage follows whole seconds, so the
    // first step still reports 100, and a step that does not change it reports nothing.
    EXPECT_EQ(rec->ticks, (std::vector<int32_t>{100, 90, 80, 70, 60, 50, 40, 30, 20, 10, 0}));
    EXPECT_EQ(rec->expired, 1);
    EXPECT_EQ(t.state(), Timer::kStopped);
    EXPECT_EQ(t.remainingTime(), 0);

    // Stopped: further steps do nothing; a restart counts from the start.
    t.update(0.5f);
    EXPECT_EQ(rec->ticks.size(), 11u);
    // Expiry leaves the clock at its end with 0 remaining. It is stopTimer that clears it and
    // brings the full 10 s back.
    t.stopTimer();
    EXPECT_EQ(t.remainingTime(), 10);
}

TEST(TimerTest, StepsCarryOneSecondAtATimeThroughTheClock)
{
    Timer t;
    // Far enough off that no clock value below reaches it and stops the timer.
    t.setTargetDays(5);
    t.startTimer();
    // Adds 2500 ms, but one step carries only one second, so 1500 ms stay behind. The next update
    // carries another second even with a step of zero.
    t.update(2.5f);
    EXPECT_EQ(t.secs, 1.0f);
    EXPECT_EQ(t.milliSecs, 1500.0f);
    t.update(0.0f);
    EXPECT_EQ(t.secs, 2.0f);
    EXPECT_EQ(t.milliSecs, 500.0f);

    SetClock(t, 0, 0, 0, 59);
    t.milliSecs = 999;
    t.update(0.001f);
    EXPECT_EQ(t.secs, 0.0f);
    EXPECT_EQ(t.mins, 1.0f);

    // One more millisecond carries through every field, from 23:59:59.999 to one full day.
    SetClock(t, 0, 23, 59, 59);
    t.milliSecs = 999;
    t.update(0.001f);
    EXPECT_EQ(t.secs, 0.0f);
    EXPECT_EQ(t.mins, 0.0f);
    EXPECT_EQ(t.hours, 0.0f);
    EXPECT_EQ(t.days, 1.0f);

    // Without a target the first step runs it out, and the percentage is 0, not a division by zero.
    Timer none;
    auto rec = std::make_shared<Recorder>();
    none.setDelegate(rec);
    none.startTimer();
    none.update(0.1f);
    EXPECT_EQ(none.state(), Timer::kStopped);
    EXPECT_EQ(rec->expired, 1);
    EXPECT_EQ(rec->ticks, (std::vector<int32_t>{0}));
}

TEST(TimerTest, PercentageAndRemainingTimeOperationsMoveTheElapsedClock)
{
    Timer t;
    t.setTargetSecs(40);
    t.setTargetMins(1); // 100 s
    SetClock(t, 0, 0, 0, 30);
    // Half of the 100 s target is 50 s, which is taken off the 30 s elapsed.
    t.addPercentageOfTime(50);
    EXPECT_EQ(t.remainingTime(), 100); // 0 s elapsed, not -20
    // The change also starts the timer, without a call to startTimer.
    EXPECT_TRUE(t.isRunning());

    t.stopTimer();
    SetClock(t, 0, 0, 1, 10);
    // 70 s elapsed plus 50 s would be 120 s, so the clock stops at the target, 1:40.
    t.subtractPercentageOfTime(50);
    EXPECT_EQ(t.remainingTime(), 0); // clamped to the target
    EXPECT_EQ(t.mins, 1.0f);
    EXPECT_EQ(t.secs, 40.0f);
    EXPECT_TRUE(t.isRunning());

    Timer p;
    p.setTargetMins(3);
    p.setTargetSecs(20); // 200 s
    p.milliSecs = 250;
    // The percentage is what remains: 25 percent of 200 s leaves 50 s, so 150 s or 2:30 have
    // elapsed. The milliseconds and the state stay as they were.
    p.setTimeAsPercentage(25);
    EXPECT_EQ(p.mins, 2.0f);
    EXPECT_EQ(p.secs, 30.0f);
    EXPECT_EQ(p.milliSecs, 250.0f);
    EXPECT_EQ(p.state(), Timer::kNotStarted);
    EXPECT_EQ(p.getPercentageOfRemainingTime(50), 25);

    Timer r;
    r.setTargetHours(2);
    r.setRemainTimeFromUnixtime(0);
    EXPECT_EQ(r.hours, 2.0f);
    EXPECT_EQ(r.remainingTime(), 0);
    // The argument is the number of seconds left, not a date: 7200 - 3725 = 3475 s elapsed, or
    // 57:55.
    r.setRemainTimeFromUnixtime(3725);
    EXPECT_EQ(r.days, 0.0f);
    EXPECT_EQ(r.hours, 0.0f);
    EXPECT_EQ(r.mins, 57.0f);
    EXPECT_EQ(r.secs, 55.0f);

    // More remaining than the target: above 100 percent, reported (and logged) all the same.
    auto rec = std::make_shared<Recorder>();
    r.setDelegate(rec);
    // 10800 s left of a 7200 s target makes 150 percent.
    r.setRemainTimeFromUnixtime(7200 + 3600);
    r.timerTick();
    EXPECT_EQ(rec->ticks, (std::vector<int32_t>{150}));

    int32_t s = -1, m = -1, h = -1, d = -1;
    Timer::getUnixTime(86400 + 3600 + 60 + 1, &s, &m, &h, &d);
    EXPECT_EQ((std::vector<int32_t>{d, h, m, s}), (std::vector<int32_t>{1, 1, 1, 1}));
}

TEST(TimerTest, HasExpiredComparesFieldByField)
{
    struct Case {
        float mins, secs, targetMins, targetSecs;
        bool expired;
    };
    // Minutes and seconds are each held against their own target, so 2:10 against 1:50 gives false
    // because 10 is below 50.
    for (const Case& c : {Case{1, 30, 2, 0, false}, Case{2, 10, 1, 50, false}, Case{2, 50, 2, 50, true},
                          Case{3, 0, 2, 0, true}}) {
        Timer t;
        t.setTargetMins(c.targetMins);
        t.setTargetSecs(c.targetSecs);
        SetClock(t, 0, 0, c.mins, c.secs);
        EXPECT_EQ(t.hasExpired(), c.expired) << c.mins << ":" << c.secs;
    }
    // No output is checked; the calls only have to return.
    DebugHelper::displayCGRectToLog({1, 2, 3, 4});
    DebugHelper::displayCGPointToLog({1, 2});
    DebugHelper::displayCGSizeToLog({3, 4});
}

} // namespace
