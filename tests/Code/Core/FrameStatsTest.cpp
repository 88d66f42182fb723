/*
 * Drives CFrameStats with a hand-moved game clock to check how one-second windows of per-frame
 * samples turn into a load level, and checks the static content switches as well. The fixture puts
 * the clock and the window start at the same time, and its helper plays a frame as clock step,
 * Begin, samples, End. The clock and its timer are static and shared, so the test that swaps the
 * timer puts it back.
 */
#include <gtest/gtest.h>

#include "Code/Core/FrameClock.h"
#include "Code/Core/FrameStats.h"

namespace {

class FrameStatsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CFrameClock::gameTimeMs = 10000;
        m_stats.windowStart = 10000;
    }
    // One frame of the given length with these samples (quantity 0 and 1 in microseconds).
    void Frame(uint32_t ms, uint32_t ai, uint32_t world, uint32_t streaming)
    {
        CFrameClock::gameTimeMs += ms;
        // Begin has to come before the samples are written, because it clears samples 0 and 1;
        // values set earlier would be lost.
        m_stats.Begin();
        m_stats.sample[0] = ai;
        m_stats.sample[1] = world;
        m_stats.sample[2] = streaming;
        m_stats.End();
    }
    CFrameStats m_stats;
};

TEST_F(FrameStatsTest, WindowClosesOnceASecondAndAllZeroStaysLevelZero)
{
    for (int i = 0; i < 40; ++i)
        Frame(25, 0, 0, 0);
    EXPECT_EQ(m_stats.loadLevel, 0);
    // The window lasts 1000 ms: 40 frames of 25 ms reach 11000, and the fortieth closes the window
    // without being counted, which leaves 39.
    EXPECT_EQ(m_stats.lastWindowFrames, 39u);
    EXPECT_EQ(m_stats.windowFrames, 0u);
    EXPECT_EQ(m_stats.windowStart, 11000u);
}

TEST_F(FrameStatsTest, RatiosAgainstTheBudgetsSetTheLevel)
{
    // World process at 18 ms of a 20 ms budget: the capped mean over the 8-entry history is 18000 / 8.
    for (int window = 0; window < 8; ++window)
        for (int i = 0; i < 10; ++i)
            Frame(100, 0, 18000, 0);
    EXPECT_EQ(m_stats.historyAverage[1][0], 20000u);   // ten samples over nine counted frames
    EXPECT_EQ(m_stats.loadLevel, 2);
    EXPECT_NEAR(m_stats.ratio[1], 0.9f, 1e-5f);
    EXPECT_NEAR(m_stats.smoothed[1], 1.0f, 1e-6f);

    CFrameStats low;
    // The new object's window starts at the present clock, so the ten frames of 100 ms below close
    // exactly one window.
    low.windowStart = CFrameClock::gameTimeMs;
    for (int i = 0; i < 10; ++i) {
        CFrameClock::gameTimeMs += 100;
        low.Begin();
        low.sample[2] = 32000;   // streaming: 32 ms / 8 windows = 4 ms, 0.4 of the 10 ms budget
        low.End();
    }
    EXPECT_EQ(low.loadLevel, 1);
}

TEST_F(FrameStatsTest, PauseStartsAFreshWindowAndKeepsTheLevel)
{
    for (int i = 0; i < 10; ++i)
        Frame(100, 0, 18000, 0);
    for (int window = 0; window < 7; ++window)
        for (int i = 0; i < 10; ++i)
            Frame(100, 0, 18000, 0);
    ASSERT_EQ(m_stats.loadLevel, 2);
    Frame(50, 0, 0, 0);
    const uint32_t before = m_stats.windowFrames;
    // A counted frame must be present, or the zero after the pause would prove nothing.
    EXPECT_GT(before, 0u);
    m_stats.overrideOn = 1;
    m_stats.overrideLevel = 0;
    Frame(2500, 0, 0, 0);   // the game was paused
    EXPECT_EQ(m_stats.windowStart, CFrameClock::gameTimeMs);
    EXPECT_EQ(m_stats.windowFrames, 0u);
    EXPECT_EQ(m_stats.loadLevel, 2);   // unchanged, override included
    Frame(10, 0, 0, 0);
    EXPECT_EQ(m_stats.loadLevel, 0);   // override applies on counted frames
    EXPECT_EQ(m_stats.windowFrames, 1u);
}

// The timer function takes no arguments, so the time it returns, in microseconds, is held in a
// global that the test moves by hand.
uint64_t g_nowUs = 0;
uint64_t SteppedTimer() { return g_nowUs; }

TEST_F(FrameStatsTest, SectionsAreSummedWithinAFrame)
{
    CFrameClock::timerFunction = SteppedTimer;
    g_nowUs = 0;
    CFrameClock::lastTicks = 0;
    m_stats.sample[0] = 99;
    m_stats.sample[1] = 5;
    m_stats.Begin();
    EXPECT_EQ(m_stats.sample[0], 0u);
    EXPECT_EQ(m_stats.sample[1], 0u);
    EXPECT_EQ(m_stats.frameWord0, 1u);
    EXPECT_EQ(m_stats.drawCalls, 0u);
    // Two ped AI sections of 300 and 450 microseconds with 1000 between them.
    const uint32_t sections[][2] = {{100, 400}, {1400, 1850}};
    for (const auto& section : sections) {
        g_nowUs = section[0];
        m_stats.BeginSection(0);
        g_nowUs = section[1];
        m_stats.EndSection(0);
    }
    EXPECT_EQ(m_stats.sample[0], 750u);
    m_stats.BeginSection(7);   // out of range: ignored
    m_stats.EndSection(-1);
    EXPECT_EQ(m_stats.sample[0], 750u);
    // The timer is static, so later tests would read the frozen time if it stayed installed.
    CFrameClock::timerFunction = CFrameClock::DefaultTimer;
}

TEST(ContentOptions, SwitchesAndQueries)
{
    // Blood stays allowed with these two settings while gore does not; Init then brings both
    // switches back to their defaults.
    CContentOptions::goreAllowed = 0;
    CContentOptions::restrictedEdition = 1;
    EXPECT_TRUE(CContentOptions::AllowsBlood());
    EXPECT_FALSE(CContentOptions::AllowsGore());
    EXPECT_TRUE(CContentOptions::IsRestrictedEdition());
    CContentOptions::Init();
    EXPECT_TRUE(CContentOptions::AllowsGore());
    EXPECT_FALSE(CContentOptions::IsRestrictedEdition());
    EXPECT_FALSE(CContentOptions::IsTextTranslated());
}

} // namespace
