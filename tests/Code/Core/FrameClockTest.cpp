/*
 * Drives the frame clock with a fake microsecond timer and checks the time step, the game and real
 * times and the suspension of long operations. The time-of-day tests build on the same fixture:
 * they advance the frame clock and then call CTimeOfDay::Update, which turns game milliseconds
 * into minutes, hours, days and months. Both clocks are static state, so the timer and the clock
 * are set up again for each test.
 */
#include <gtest/gtest.h>

#include "Code/Core/FrameClock.h"
#include "Code/Core/TimeOfDay.h"
#include "Code/gameplay/CheatCodes.h"
#include "Code/worldfx/Markers.h"

namespace {

// Time in microseconds; it moves only when a test adds to it, which makes each frame length exact.
uint64_t g_nowUs = 0;
uint64_t FakeTimer() { return g_nowUs; }

class FrameClockTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The start is not zero, so a clock that failed to take its base time from the timer would
        // show a 300 ms jump in the first frame.
        g_nowUs = 5000000;
        CFrameClock::timerFunction = FakeTimer;
        CFrameClock::Init();
        CWorldMarkers::noMinimumStep = 0;
    }
    void TearDown() override
    {
        // A running clock with no timer would call through a null pointer in a later test.
        CFrameClock::ClearRunning();
        // Also static: a depth left above 0 by a failed test would carry over into the next one.
        CFrameClock::suspendDepth = 0;
        CFrameClock::timerFunction = nullptr;
    }

    static void Step(uint64_t us)
    {
        g_nowUs += us;
        CFrameClock::Update();
    }
};

// A step of 1 is 20 ms, so 33333 us gives 1.6666. The step is held between 0.01 and 3, while game
// time has its own limit of 300 ms a frame: a 100 ms frame adds all 100 ms although its step stops
// at 3. Fractions of a millisecond are dropped in each frame and not carried on, so 33333, 100 and
// 299999 us gain 33, 0 and 299.
TEST_F(FrameClockTest, FrameStepTable)
{
    struct Case {
        uint64_t us;
        uint32_t gameMs;   // gameTimeMs gained
        float step;        // timeStep
    } cases[] = {
        {20000, 20, 1.0f},       // one 1/50 s
        {33333, 33, 1.6666f},
        {100, 0, 0.01f},         // floor
        {60000, 60, 3.0f},
        {100000, 100, 3.0f},     // step cap
        {299999, 299, 3.0f},
        {300000, 300, 3.0f},
        {2000000, 300, 3.0f},    // a stall adds exactly 300
    };
    for (const Case& c : cases) {
        // The cases run on one clock without a reset, so gains are compared and not totals.
        const uint32_t before = CFrameClock::gameTimeMs;
        const uint32_t frames = CFrameClock::frameCounter;
        Step(c.us);
        EXPECT_EQ(CFrameClock::gameTimeMs - before, c.gameMs) << c.us;
        EXPECT_NEAR(CFrameClock::timeStep, c.step, 0.001f) << c.us;
        EXPECT_EQ(CFrameClock::frameCounter, frames + 1);
    }
}

TEST_F(FrameClockTest, PauseStopsGameTimeButNotRealTime)
{
    Step(20000);
    const uint32_t game = CFrameClock::gameTimeMs, scaled = CFrameClock::scaledTimeMs, real = CFrameClock::realTimeMs;
    CFrameClock::Pause();
    Step(40000);
    EXPECT_EQ(CFrameClock::gameTimeMs, game);
    EXPECT_EQ(CFrameClock::scaledTimeMs, scaled);
    EXPECT_EQ(CFrameClock::realTimeMs, real + 40);
    // While paused the step is tiny but not zero.
    EXPECT_FLOAT_EQ(CFrameClock::timeStep, 0.00001f);
    CFrameClock::Unpause();
    Step(20000);
    EXPECT_EQ(CFrameClock::gameTimeMs, game + 20);

    // The code pause works the same; the time scale is ignored while paused.
    CFrameClock::timeScale = 2.0f;
    CFrameClock::codePause = 1;
    Step(10000);
    EXPECT_EQ(CFrameClock::gameTimeMs, game + 20);
    EXPECT_EQ(CFrameClock::realTimeMs, real + 40 + 20 + 10);
    CFrameClock::codePause = 0;
    // At scale 2 these 10 ms count as 20 ms of game time, which takes the total from 20 to 40. The
    // same 10 ms added nothing under the code pause.
    Step(10000);
    EXPECT_EQ(CFrameClock::gameTimeMs, game + 40);
    EXPECT_TRUE(CFrameClock::IsSlowMotion() == false);
}

TEST_F(FrameClockTest, MarkerByteLiftsTheFloor)
{
    CWorldMarkers::noMinimumStep = 1;
    Step(100);
    // 100 us is 0.005 of a 20 ms step, below the usual floor of 0.01.
    EXPECT_NEAR(CFrameClock::timeStep, 0.005f, 1e-6f);
    CWorldMarkers::noMinimumStep = 0;
}

TEST_F(FrameClockTest, HistoryKeepsTheLastFourGameTimes)
{
    for (int i = 0; i < 5; ++i)
        Step(20000);
    // Newest first, and each entry is the game time before an update. After five frames the clock
    // stands at 100, the entries are 80 to 20, and the 0 from the first frame has dropped out.
    EXPECT_EQ(CFrameClock::history[0], 80u);
    EXPECT_EQ(CFrameClock::history[1], 60u);
    EXPECT_EQ(CFrameClock::history[2], 40u);
    EXPECT_EQ(CFrameClock::history[3], 20u);
    EXPECT_FLOAT_EQ(CFrameClock::framesPerSecond, 50.0f);
    // Fills the four entries with the current game time, 100, and marks the clock as not running.
    CFrameClock::ResetHistory();
    EXPECT_EQ(CFrameClock::running, 0);
    for (uint32_t h : CFrameClock::history)
        EXPECT_EQ(h, 100u);
}

TEST_F(FrameClockTest, NestedLongOperationsSuspendUntilTheOutermostEnds)
{
    // Before the first update the suspend calls do nothing.
    CFrameClock::BeginLongOperation();
    EXPECT_EQ(CFrameClock::suspendDepth, 0);
    CFrameClock::EndLongOperation();
    EXPECT_EQ(CFrameClock::suspendDepth, 0);

    Step(20000);
    // No time passes between the update and this call, so the three seconds that follow all fall
    // within the suspension.
    CFrameClock::BeginLongOperation();
    g_nowUs += 1000000;
    CFrameClock::BeginLongOperation();
    g_nowUs += 1000000;
    // The inner end only lowers the depth. Resuming here would count the last of the three
    // seconds.
    CFrameClock::EndLongOperation();
    EXPECT_EQ(CFrameClock::suspendDepth, 1);
    g_nowUs += 1000000;
    CFrameClock::EndLongOperation();
    EXPECT_EQ(CFrameClock::MicrosecondsSinceUpdate(), 0u);
    // The step is a plain 20 ms, with nothing left over from the suspension.
    Step(20000);
    EXPECT_NEAR(CFrameClock::timeStep, 1.0f, 1e-4f);

    // An unmatched end does not break the next suspension.
    CFrameClock::EndLongOperation();
    EXPECT_EQ(CFrameClock::suspendDepth, 0);
    CFrameClock::BeginLongOperation();
    g_nowUs += 500000;
    CFrameClock::EndLongOperation();
    EXPECT_EQ(CFrameClock::MicrosecondsSinceUpdate(), 0u);
}

class TimeOfDayTest : public FrameClockTest {
protected:
    void SetUp() override
    {
        FrameClockTest::SetUp();
        CCheatCodes::Reset();
        // One game minute lasts 1000 ms of game time in these tests.
        CTimeOfDay::Init(1000);
    }
    void SetClock(int month, int day, int h, int m)
    {
        CTimeOfDay::month = static_cast<uint8_t>(month);
        CTimeOfDay::day = static_cast<uint8_t>(day);
        CTimeOfDay::hours = static_cast<uint8_t>(h);
        CTimeOfDay::minutes = static_cast<uint8_t>(m);
    }
    // Advances the frame clock past one game minute and updates the time of day.
    void NextMinute()
    {
        // An update adds at most 300 ms, so the 1100 ms have to be split over four steps; one long
        // step would gain only 300.
        Step(300000);
        Step(300000);
        Step(300000);
        Step(200000);
        CTimeOfDay::Update();
    }
};

TEST_F(TimeOfDayTest, MinutesWrapIntoHoursDaysAndMonths)
{
    // Weekdays run from 1 to 7 and move on only when the day changes: 22:59 on 30 April keeps
    // weekday 1, while 23:59 on 29 February turns 7 into 1.
    struct Case {
        int month, day, h, m, weekday;
        int expMonth, expDay, expH, expM, expWeekday;
    } cases[] = {
        {1, 31, 23, 59, 3, 2, 1, 0, 0, 4},    // 31 January -> 1 February
        {2, 29, 23, 59, 7, 3, 1, 0, 0, 1},    // February has 29 days; weekday wraps
        {12, 31, 23, 59, 5, 1, 1, 0, 0, 6},   // year end
        {4, 30, 22, 59, 1, 4, 30, 23, 0, 1},  // hour change only
        {4, 29, 23, 59, 1, 4, 30, 0, 0, 2},
    };
    for (const Case& c : cases) {
        SetClock(c.month, c.day, c.h, c.m);
        CTimeOfDay::weekday = static_cast<uint8_t>(c.weekday);
        NextMinute();
        EXPECT_EQ(CTimeOfDay::month, c.expMonth) << c.month << "/" << c.day;
        EXPECT_EQ(CTimeOfDay::day, c.expDay) << c.month << "/" << c.day;
        EXPECT_EQ(CTimeOfDay::hours, c.expH);
        EXPECT_EQ(CTimeOfDay::minutes, c.expM);
        EXPECT_EQ(CTimeOfDay::weekday, c.expWeekday);
    }
}

TEST_F(TimeOfDayTest, MinuteNeedsMoreThanItsMillisecondsAndFrozenClockStops)
{
    Step(300000);
    Step(300000);
    Step(300000);
    Step(100000);   // exactly 1000 ms: not more than msPerMinute
    CTimeOfDay::Update();
    EXPECT_EQ(CTimeOfDay::minutes, 0);
    EXPECT_EQ(CTimeOfDay::secondsInMinute, 60);
    Step(20000);
    CTimeOfDay::Update();
    EXPECT_EQ(CTimeOfDay::minutes, 1);
    // The new minute starts at 1000 ms and not at the update at 1020, so the 20 ms over are kept:
    // 20 * 60 / 1000 is 1.2, cut to 1.
    EXPECT_EQ(CTimeOfDay::secondsInMinute, 1);   // 20 ms past the minute's start

    CCheatCodes::flags[CCheatCodes::kClockNine] = 1;
    NextMinute();
    NextMinute();
    EXPECT_EQ(CTimeOfDay::minutes, 1);
    CCheatCodes::flags[CCheatCodes::kClockNine] = 0;

    // A minute of zero length would put a zero divisor in that calculation; the seconds are
    // expected to be 0.
    CTimeOfDay::msPerMinute = 0;
    CTimeOfDay::Update();
    EXPECT_EQ(CTimeOfDay::secondsInMinute, 0);
}

TEST_F(TimeOfDayTest, SetTimeCarriesMinutesAndHours)
{
    SetClock(1, 10, 0, 0);
    // 130 minutes are two hours and ten minutes, so 23 becomes 25 and carries into the next day at
    // 1:10.
    CTimeOfDay::SetTime(23, 130, 0);
    EXPECT_EQ(CTimeOfDay::hours, 1);
    EXPECT_EQ(CTimeOfDay::minutes, 10);
    EXPECT_EQ(CTimeOfDay::day, 11);

    SetClock(3, 31, 0, 0);
    // Hour 24 and the weekday together move the date by one day, from 31 March to 1 April, and not
    // by two.
    CTimeOfDay::SetTime(24, 0, 2);   // a weekday advances the day as well
    EXPECT_EQ(CTimeOfDay::weekday, 2);
    EXPECT_EQ(CTimeOfDay::month, 4);
    EXPECT_EQ(CTimeOfDay::day, 1);
    EXPECT_EQ(CTimeOfDay::hours, 0);
}

TEST_F(TimeOfDayTest, HourRangesAndMinutesUntil)
{
    // The first hour belongs to the range and the last does not. A range whose start is later than
    // its end runs over midnight, so 20 to 6 holds 23 and 5, and equal ends hold no hour.
    struct Case {
        int from, to, hour;
        bool inside;
    } cases[] = {{20, 6, 23, true}, {20, 6, 5, true}, {20, 6, 6, false}, {20, 6, 19, false},
                 {8, 17, 8, true},  {8, 17, 17, false}, {5, 5, 5, false}};
    for (const Case& c : cases) {
        CTimeOfDay::hours = static_cast<uint8_t>(c.hour);
        EXPECT_EQ(CTimeOfDay::IsHourBetween(c.from, c.to), c.inside) << c.from << "-" << c.to << " at " << c.hour;
    }
    SetClock(1, 1, 22, 30);
    EXPECT_EQ(CTimeOfDay::MinutesUntil(23, 0), 30);
    EXPECT_EQ(CTimeOfDay::MinutesUntil(22, 30), 0);
    // One minute ago is -1, and adding a day of 1440 minutes gives 1439.
    EXPECT_EQ(CTimeOfDay::MinutesUntil(22, 29), 1439);
    // Any hour a script gives is counted without overflow.
    EXPECT_EQ(CTimeOfDay::MinutesUntil(-1000000, 0), -60000000 - 1350 + 1440);
    // 40000000 * 60 is 2400000000, beyond 32 bits, so the expected value is worked out in 64 bits
    // and narrowed at the end. It is positive before narrowing, so no day is added.
    EXPECT_EQ(CTimeOfDay::MinutesUntil(40000000, 0), static_cast<int32_t>(int64_t{40000000} * 60 - 1350));
}

TEST_F(TimeOfDayTest, ShiftDayAndStoreRestore)
{
    SetClock(1, 1, 10, 0);
    CTimeOfDay::weekday = 1;
    // Going back from 1 January has to wrap the month to 12, take the day from that month's length
    // and turn weekday 1 into 7.
    CTimeOfDay::ShiftDay(false);
    EXPECT_EQ(CTimeOfDay::month, 12);
    EXPECT_EQ(CTimeOfDay::day, 31);
    EXPECT_EQ(CTimeOfDay::weekday, 7);
    CTimeOfDay::ShiftDay(true);
    EXPECT_EQ(CTimeOfDay::month, 1);
    EXPECT_EQ(CTimeOfDay::day, 1);
    EXPECT_EQ(CTimeOfDay::weekday, 1);

    CTimeOfDay::Restore();   // nothing stored yet
    EXPECT_EQ(CTimeOfDay::hours, 10);
    CTimeOfDay::Store();
    SetClock(5, 5, 5, 5);
    CTimeOfDay::Restore();
    EXPECT_EQ(CTimeOfDay::month, 1);
    EXPECT_EQ(CTimeOfDay::day, 1);
    EXPECT_EQ(CTimeOfDay::hours, 10);

    // A month out of range (a bad save) never indexes past the table.
    SetClock(0, 31, 23, 59);
    NextMinute();
    SetClock(200, 31, 23, 59);
    NextMinute();
}

} // namespace
