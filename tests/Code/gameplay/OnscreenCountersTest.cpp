/*
 * Drives the on-screen timer and the four counter slots through script variables, which are 32-bit
 * words at byte offsets in ScriptSpace. A test binds a variable with AddTimer or
 * AddCounterWithText and writes it with Set. It then calls Update, which advances the clock's
 * variable by the frame time, or Process, which turns bound variables into text and shown flags.
 * The records, the frame clock and the HUD and camera switches are static, so the fixture resets
 * them around each test. Two tests take the records through Save and Load to pin the byte layout
 * and the dropping of unusable offsets.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Code/Core/FrameClock.h"
#include "Code/audio/AudioSystem.h"
#include "Code/camera/GameCamera.h"
#include "Code/gameplay/OnscreenCounters.h"
#include "Code/hud/HudDisplay.h"
#include "Code/script/ScriptThread.h"
#include "OS/OsLog.h"
#include "testkit/FrontEndSoundLog.h"

namespace {

// Byte offsets into ScriptSpace, spaced four apart because a variable is a 32-bit word. None of
// them is 0, since a record whose variable is 0 counts as unbound.
constexpr uint32_t kClockVar = 400;
constexpr uint32_t kOtherVar = 404;
constexpr uint32_t kCountVar[4] = {408, 412, 416, 420};
constexpr uint32_t kSecondVar = 424;

class OnscreenCountersTest : public ::testing::Test {
protected:
    float savedStep = 0.0f;

    void SetUp() override
    {
        // The time step is static and outlives the fixture, so the old value is kept for TearDown.
        // The counting-up test changes it to 1.5, which would otherwise carry over into later
        // tests.
        savedStep = CFrameClock::timeStep;
        CFrameClock::timeStep = 1.0f;   // 20 ms frames
        CHudDisplay::hudFlag = 1;
        CGameCamera::cinemaBorders = false;
        FrontEndSoundLog::Clear();
        ClearVars();
        COnscreenCounters::Init();
    }
    void TearDown() override
    {
        COnscreenCounters::Init();
        COnscreenCounters::anythingShown = 0;
        ClearVars();
        CFrameClock::timeStep = savedStep;
        CGameCamera::cinemaBorders = false;
        FrontEndSoundLog::Clear();
    }
    // The 32 bytes run from 400 to 431 and so take in kSecondVar at 424 to 427. A variable added
    // beyond 431 needs a longer range here.
    static void ClearVars() { std::memset(ScriptSpace + kClockVar, 0, 32); }
    // Copies the bytes instead of casting the address to an int32_t pointer, so neither alignment
    // nor aliasing rules come into play.
    static void Set(uint32_t offset, int32_t v) { std::memcpy(ScriptSpace + offset, &v, 4); }
    static int32_t Get(uint32_t offset)
    {
        int32_t v = 0;
        std::memcpy(&v, ScriptSpace + offset, 4);
        return v;
    }
    static std::string TimerText() { return COnscreenCounters::timer.text; }
};

TEST_F(OnscreenCountersTest, CountdownBeepsEveryFrameAndEndsAtZero)
{
    Set(kClockVar, 10500);
    COnscreenCounters::AddTimer(kClockVar, "TIMER", 1);
    // AddTimer takes no threshold, so 12 is what a newly bound timer starts with.
    ASSERT_EQ(COnscreenCounters::timer.beepThreshold, 12u);
    // 10500 ms is 525 frames of 20 ms; every one of them is below 12 whole seconds and beeps.
    for (int frame = 1; frame <= 525; ++frame) {
        FrontEndSoundLog::Clear();
        COnscreenCounters::Update();
        ASSERT_EQ(FrontEndSoundLog::Last(), 33) << "frame " << frame;
        ASSERT_EQ(Get(kClockVar), 10500 - 20 * frame);
    }
    // Frame 525 brings the variable to exactly 0 (10500 - 525 * 20), and the timer is still bound.
    // Reaching zero does not end the countdown; passing it does.
    EXPECT_EQ(COnscreenCounters::timer.variable, kClockVar);
    // The next frame would go below zero: the variable reads 0 and the clock is gone, without a beep.
    FrontEndSoundLog::Clear();
    COnscreenCounters::Update();
    EXPECT_EQ(Get(kClockVar), 0);
    EXPECT_EQ(COnscreenCounters::timer.variable, 0u);
    EXPECT_EQ(COnscreenCounters::timer.key[0], 0);
    EXPECT_EQ(FrontEndSoundLog::Last(), -1);
    // Update has already unbound the timer, and Process is what brings the shown flags into line
    // with that.
    COnscreenCounters::Process();
    EXPECT_EQ(COnscreenCounters::timer.shown, 0);
    EXPECT_EQ(COnscreenCounters::anythingShown, 0);
}

TEST_F(OnscreenCountersTest, BeepNeedsTheThresholdAndNoCinematicView)
{
    // A sound of -1 means that nothing was logged. The threshold is in whole seconds and start is
    // in milliseconds.
    struct Case {
        int32_t start;
        uint32_t threshold;
        uint8_t cinematic;
        int32_t sound;
    } cases[] = {
        {12999, 12, 0, -1},   // 12 whole seconds is not below 12
        {11999, 12, 0, 33},
        {11999, 12, 1, -1},
        {29999, 30, 0, 33},
    };
    for (const Case& c : cases) {
        // Unbinds the timer of the previous case. AddTimer ignores a call while a timer is bound,
        // so the new one would not take effect otherwise.
        COnscreenCounters::Init();
        Set(kClockVar, c.start);
        COnscreenCounters::AddTimer(kClockVar, nullptr, 1);
        COnscreenCounters::SetTimerBeepThreshold(kOtherVar, 99);   // not the clock's variable
        COnscreenCounters::SetTimerBeepThreshold(kClockVar, c.threshold);
        CGameCamera::cinemaBorders = c.cinematic != 0;
        FrontEndSoundLog::Clear();
        // One frame takes 11999 to 11979, which is 11 whole seconds and below 12, while 12999
        // becomes 12979 and stays at 12. The cinematic view holds back the sound but not the
        // clock, which loses its 20 ms in that case too.
        COnscreenCounters::Update();
        EXPECT_EQ(FrontEndSoundLog::Last(), c.sound) << c.start << " " << c.threshold;
        EXPECT_EQ(Get(kClockVar), c.start - 20);
    }
}

TEST_F(OnscreenCountersTest, ClockTextWrapsMinutesAtOneHundred)
{
    // Milliseconds are cut off, not rounded: 61999 is 61 whole seconds and reads 01:01. 6000000 ms
    // is 100 minutes, and the two minute digits start again at 00.
    struct Case {
        int32_t ms;
        const char* text;
    } cases[] = {
        {0, "00:00"},       {61999, "01:01"},    {3599999, "59:59"},
        {3600000, "60:00"}, {5999999, "99:59"},  {6000000, "00:00"},
    };
    Set(kClockVar, 0);
    COnscreenCounters::AddTimer(kClockVar, nullptr, 0);
    for (const Case& c : cases) {
        Set(kClockVar, c.ms);
        // Process formats the variable without advancing it, so the text belongs to exactly the
        // value just set.
        COnscreenCounters::Process();
        EXPECT_EQ(TimerText(), c.text) << c.ms;
        EXPECT_EQ(COnscreenCounters::timer.shown, 1);
        EXPECT_EQ(COnscreenCounters::anythingShown, 1);
    }
}

TEST_F(OnscreenCountersTest, CountingUpAndASecondTimerIgnored)
{
    Set(kClockVar, 1000);
    COnscreenCounters::AddTimer(kClockVar, "FIRST", 0);
    COnscreenCounters::AddTimer(kOtherVar, "SECOND", 1);
    EXPECT_EQ(COnscreenCounters::timer.variable, kClockVar);
    EXPECT_EQ(COnscreenCounters::timer.countsDown, 0);
    EXPECT_STREQ(COnscreenCounters::timer.key, "FIRST");
    CFrameClock::timeStep = 1.5f;   // 30 ms
    // A time step of 1.5 is 1.5 * 20 = 30 ms, which takes 1000 to 1030. A clock that counts up
    // makes no sound here, although 1 second is far below the threshold of 12.
    COnscreenCounters::Update();
    EXPECT_EQ(Get(kClockVar), 1030);
    EXPECT_EQ(FrontEndSoundLog::Last(), -1);

    COnscreenCounters::ClearTimer(kOtherVar);   // not the clock's: nothing
    EXPECT_EQ(COnscreenCounters::timer.variable, kClockVar);
    COnscreenCounters::ClearTimer(kClockVar);
    EXPECT_EQ(COnscreenCounters::timer.variable, 0u);
    // Clearing puts countsDown back to 1, the value of an unused timer, even though this one was
    // counting up.
    EXPECT_EQ(COnscreenCounters::timer.countsDown, 1);
    EXPECT_EQ(COnscreenCounters::timer.key[0], 0);
    // The same call was ignored earlier in the test; it succeeds now because the timer is free.
    COnscreenCounters::AddTimer(kOtherVar, "SECOND", 1);
    EXPECT_EQ(COnscreenCounters::timer.variable, kOtherVar);
}

TEST_F(OnscreenCountersTest, FrozenClockStillShows)
{
    Set(kClockVar, 65000);
    COnscreenCounters::AddTimer(kClockVar, nullptr, 1);
    // Freezing stops Update from writing the variable but leaves Process alone, so 65000 ms still
    // shows as 01:05.
    COnscreenCounters::frozen = 1;
    COnscreenCounters::Update();
    EXPECT_EQ(Get(kClockVar), 65000);
    COnscreenCounters::Process();
    EXPECT_EQ(TimerText(), "01:05");
    EXPECT_EQ(COnscreenCounters::timer.shown, 1);

    // With the HUD off nothing is prepared.
    COnscreenCounters::frozen = 0;
    // The Process call above left this at 1. It is set to 0 by hand so that a 1 afterwards could
    // come only from the call made with the HUD off.
    COnscreenCounters::timer.shown = 0;
    CHudDisplay::hudFlag = 0;
    COnscreenCounters::Process();
    EXPECT_EQ(COnscreenCounters::timer.shown, 0);
    CHudDisplay::hudFlag = 1;
}

TEST_F(OnscreenCountersTest, CounterTexts)
{
    Set(kCountVar[0], -5);
    Set(kCountVar[1], 42);
    Set(kCountVar[2], 7);
    Set(kSecondVar, -3);
    Set(kCountVar[3], 9);
    COnscreenCounters::AddCounterWithText(kCountVar[0], 0, "NUM", 0);
    COnscreenCounters::AddCounterWithText(kCountVar[1], 1, nullptr, 1);
    COnscreenCounters::AddCounterWithText(kCountVar[2], 2, "PAIR", 2);
    // AddCounterWithText binds a single variable, so the second one of the pair is filled in
    // directly.
    COnscreenCounters::counters[2].variable2 = kSecondVar;
    COnscreenCounters::AddCounterWithText(kCountVar[3], 5, nullptr, 3);
    // Display type 5 produces no text, so this string has to come through Process unchanged
    // although the counter is still marked as shown.
    std::strcpy(COnscreenCounters::counters[3].text, "old");
    COnscreenCounters::AddCounterWithText(kOtherVar, 0, "TAKEN", 0);   // slot in use
    COnscreenCounters::AddCounterWithText(kOtherVar, 0, "BAD", 4);     // no such slot

    COnscreenCounters::Process();
    // Points into the static array, so the later checks through c see what SetCounterFlag and
    // ClearCounter change.
    const COnscreenCounterRecord* c = COnscreenCounters::counters;
    EXPECT_STREQ(c[0].text, "0");   // negative shows as 0
    EXPECT_STREQ(c[0].key, "NUM");
    EXPECT_STREQ(c[1].text, "42");
    // The second value of a pair is not held at 0 as the single number is: -3 appears as it
    // stands.
    EXPECT_STREQ(c[2].text, "7 / -3");
    EXPECT_STREQ(c[3].text, "old");
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(c[i].shown, 1) << i;
        EXPECT_EQ(c[i].colour, 3) << i;
        EXPECT_EQ(c[i].flag, 1) << i;
    }
    EXPECT_EQ(COnscreenCounters::anythingShown, 1);

    COnscreenCounters::SetCounterFlag(kCountVar[1], 0);
    EXPECT_EQ(c[1].flag, 0);
    EXPECT_EQ(c[0].flag, 1);
    // Counters are found by the variable they are bound to, not by slot. With no timer bound
    // either, the next Process has nothing to show and anythingShown drops to 0.
    for (uint32_t v : kCountVar)
        COnscreenCounters::ClearCounter(v);
    COnscreenCounters::Process();
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(c[i].variable, 0u);
        EXPECT_EQ(c[i].variable2, 0u);
        EXPECT_EQ(c[i].shown, 0);
        EXPECT_EQ(c[i].displayType, 0);
    }
    EXPECT_EQ(COnscreenCounters::anythingShown, 0);
}

TEST_F(OnscreenCountersTest, OnlyUsableVariablesBind)
{
    // 0, unaligned and outside the main part are refused; the last word of the main part is fine.
    const uint32_t bad[] = {0, 402, static_cast<uint32_t>(kScriptMainSize), 0xFFFFFFFCu};
    for (uint32_t v : bad) {
        COnscreenCounters::AddTimer(v, nullptr, 1);
        COnscreenCounters::AddCounterWithText(v, 0, nullptr, 0);
        EXPECT_EQ(COnscreenCounters::timer.variable, 0u) << v;
        EXPECT_EQ(COnscreenCounters::counters[0].variable, 0u) << v;
    }
    // The word at this offset ends exactly at kScriptMainSize, which makes it the highest one that
    // can be bound.
    const uint32_t last = kScriptMainSize - 4;
    COnscreenCounters::AddTimer(last, nullptr, 1);
    EXPECT_EQ(COnscreenCounters::timer.variable, last);
    // A ten-character key fills the field without a terminator; longer ones are cut.
    COnscreenCounters::AddCounterWithText(kCountVar[0], 0, "ABCDEFGHIJKL", 0);
    // The length is given because the full field has no terminator to stop at.
    EXPECT_EQ(std::string(COnscreenCounters::counters[0].key, 10), "ABCDEFGHIJ");
    std::memset(ScriptSpace + last, 0, 4);
}

TEST_F(OnscreenCountersTest, SaveBlockRoundTripAndLayout)
{
    Set(kClockVar, 5000);
    COnscreenCounters::AddTimer(kClockVar, "CLOCKKEY10", 0);
    COnscreenCounters::AddCounterWithText(kCountVar[1], 2, "CNT", 1);
    COnscreenCounters::counters[1].variable2 = kSecondVar;
    // Runs before Save so that the block holds real text and shown flags for the layout checks
    // below.
    COnscreenCounters::Process();

    uint8_t block[COnscreenCounters::kSaveSize] = {};
    COnscreenCounters::Save(block);
    uint32_t word = 0;
    std::memcpy(&word, block, 4);
    EXPECT_EQ(word, kClockVar);
    // The ten characters fill bytes 4 to 13 and the text starts at 14 straight after, so the key
    // is compared by length. The six bytes of text include its terminator.
    EXPECT_EQ(std::memcmp(block + 4, "CLOCKKEY10", 10), 0);
    EXPECT_EQ(std::memcmp(block + 14, "00:05", 6), 0);
    EXPECT_EQ(block[56], 1);   // shown
    EXPECT_EQ(block[57], 0);   // counts up
    std::memcpy(&word, block + 60, 4);
    EXPECT_EQ(word, 12u);
    // Counter 1 starts at byte 132. Within its record the second variable is at 4, the display
    // type at 18 and the colour at 64.
    std::memcpy(&word, block + 132, 4);
    EXPECT_EQ(word, kCountVar[1]);
    std::memcpy(&word, block + 136, 4);
    EXPECT_EQ(word, kSecondVar);
    EXPECT_EQ(block[132 + 18], 2);   // display type
    EXPECT_EQ(block[132 + 64], 3);   // colour

    COnscreenCounters::Init();
    COnscreenCounters::Load(block);
    uint8_t again[COnscreenCounters::kSaveSize] = {};
    COnscreenCounters::Save(again);
    // Saving again after Init and Load must give the same bytes, so a field that Load lost would
    // show up here.
    EXPECT_EQ(std::memcmp(block, again, sizeof block), 0);
    // The script variable itself is not part of the reset: it still holds 5000, and the loaded
    // timer counts it up to 5020.
    COnscreenCounters::Update();
    EXPECT_EQ(Get(kClockVar), 5020);
}

TEST_F(OnscreenCountersTest, LoadedBadOffsetsAreDroppedWithALogLine)
{
    Set(kCountVar[0], 3);
    COnscreenCounters::AddCounterWithText(kCountVar[0], 0, "GOOD", 0);
    COnscreenCounters::AddCounterWithText(kCountVar[1], 2, "BADTWO", 1);
    uint8_t block[COnscreenCounters::kSaveSize] = {};
    COnscreenCounters::Save(block);
    // A multiple of four, so it fails on range alone, while 403 below lies in range and fails on
    // alignment alone.
    const uint32_t timerVar = 0x7FFFFFF0u;   // far outside the script space
    const uint32_t secondVar = 403;          // unaligned
    std::memcpy(block, &timerVar, 4);
    std::memcpy(block + 132 + 4, &secondVar, 4);

    std::vector<std::string> lines;
    // The lambda captures nothing, so it converts to a plain function pointer, and the vector
    // reaches it through the user argument.
    OsLogSetSink([](const char* text, void* user) { static_cast<std::vector<std::string>*>(user)->push_back(text); },
                 &lines);
    COnscreenCounters::Init();
    COnscreenCounters::Load(block);
    // Detached before the test returns, since the sink holds a pointer to the local vector.
    OsLogSetSink(nullptr, nullptr);

    EXPECT_EQ(lines.size(), 2u);
    EXPECT_EQ(COnscreenCounters::timer.variable, 0u);
    EXPECT_EQ(COnscreenCounters::counters[0].variable, kCountVar[0]);
    // The first variable of this counter was valid, but a bad second one drops the whole binding.
    // Counter 0 from the same block is unaffected.
    EXPECT_EQ(COnscreenCounters::counters[1].variable, 0u);
    EXPECT_EQ(COnscreenCounters::counters[1].variable2, 0u);
    COnscreenCounters::Update();   // nothing to write through
    COnscreenCounters::Process();
    EXPECT_STREQ(COnscreenCounters::counters[0].text, "3");
    EXPECT_EQ(COnscreenCounters::counters[1].shown, 0);
    EXPECT_EQ(COnscreenCounters::timer.shown, 0);
}

} // namespace
