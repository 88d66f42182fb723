/*
 * Raises numbered events on a front-end sound emitter and checks the sounds that result: their
 * slot, index, position, flags, speed and volume. Further tests follow the state the emitter keeps
 * between events, such as rate-limit groups, the retune counter and bank, timed and held sounds,
 * the theme and the menu loops. That state depends on frames passing, so tests run frames between
 * events and clear the sound list before a new case. Banks are placed in their slots by hand, as
 * nothing here loads them by itself.
 */
#include <gtest/gtest.h>

#include <vector>

#include "AudioEmitterFixture.h"
#include "Code/audio/FrontEndSoundEmitter.h"

namespace {

// The menu and HUD banks in slots 0 and 1 and an event volume table.
class FrontEndSoundTest : public AudioEmitterTest {
protected:
    void SetUp() override
    {
        AudioEmitterTest::SetUp();
        PlaceBank(0, 59, 29, 1u << 8);   // sound 8, the continuous sound, loops
        PlaceBank(1, 60, 9, 0);
        // Events left out of this table are expected at 0 dB, which is why many rows below come
        // out at exactly the volume passed in.
        LoadEventVolumes({{0, -2}, {1, -3}, {5, -4}, {14, -5}, {31, -6}, {38, 2}});
        m_frontEnd.Initialise(1);
    }
    // The emitter is a member and outlives this call, so its sounds are stopped here while the
    // base fixture's sound list still exists.
    void TearDown() override
    {
        List().StopEmitter(&m_frontEnd, true);
        AudioEmitterTest::TearDown();
    }
    std::vector<CSoundInstance*> Sounds() const { return SoundsOf(&m_frontEnd); }
    // Stops everything and runs six frames. That lets the sounds leave the list and also outlasts
    // the five-frame rate limit, so the next event starts fresh.
    void Clear()
    {
        List().StopAll();
        for (int i = 0; i < 6; ++i)
            Frame();
    }

    CFrontEndSoundEmitter m_frontEnd;
};

TEST_F(FrontEndSoundTest, EventsPlayTheirTableRowsAndOthersNothing)
{
    struct Sound {
        int16_t slot, index;
        float x, y;
        uint16_t flags;
        float speed, volume, variance;
    };
    struct Row {
        int32_t event;
        std::vector<Sound> sounds;
    };
    // Volumes are the event's table volume plus the 1.0 passed in: event 0 gives -2 + 1 = -1, and
    // event 3, which has no entry, gives 1. Most rows take the passed speed of 1.5; events 14, 37,
    // 38 and 46 expect a fixed speed of their own. Pairs sit at x = -1 and 1, single sounds at (0,
    // 1).
    const Row rows[] = {
        {0, {{0, 25, -1, 0, 0x151B, 1.5f, -1.0f, 0}, {0, 26, 1, 0, 0x151B, 1.5f, -1.0f, 0}}},
        {1, {{1, 6, -1, 0, 0x151B, 1.5f, -2.0f, 0}, {1, 7, 1, 0, 0x151B, 1.5f, -2.0f, 0}}},
        {3, {{1, 4, -1, 0, 0x111B, 1.5f, 1.0f, 0}, {1, 5, 1, 0, 0x111B, 1.5f, 1.0f, 0}}},
        {5, {{1, 8, 0, 1, 0x011B, 1.5f, -3.0f, 0}}},
        {8, {{0, 16, -1, 0, 0x111B, 1.5f, 1.0f, 0}, {0, 17, 1, 0, 0x111B, 1.5f, 1.0f, 0}}},
        {13, {{0, 18, -1, 0, 0x151B, 1.5f, 1.0f, 0}, {0, 19, 1, 0, 0x151B, 1.5f, 1.0f, 0}}},
        {14, {{0, 27, -1, 0, 0x111B, 0.841f, -4.0f, 0}, {0, 28, 1, 0, 0x111B, 0.841f, -4.0f, 0}}},
        {32, {{0, 14, -1, 0, 0x151B, 1.5f, 1.0f, 0}, {0, 15, 1, 0, 0x151B, 1.5f, 1.0f, 0}}},
        {37, {{0, 23, 0, 1, 0x011B, 1.0f, 1.0f, 0}}},
        {38, {{0, 23, 0, 1, 0x011B, 0.8909f, 3.0f, 0}}},
        {41, {{0, 10, 0, 1, 0x0003, 1.5f, 1.0f, 0}}},
        {42, {{0, 11, 0, 1, 0x0003, 1.5f, 1.0f, 0}}},
        {44, {{0, 6, -1, 0, 0x151B, 1.5f, 1.0f, 0}, {0, 7, 1, 0, 0x151B, 1.5f, 1.0f, 0}}},
        {45, {{0, 12, -1, 0, 0x151B, 1.5f, 1.0f, 0}, {0, 13, 1, 0, 0x151B, 1.5f, 1.0f, 0}}},
        {46, {{0, 9, 0, 1, 0x011B, 1.0f, 1.0f, 0.0588f}}},
        {49, {{0, 24, 0, 1, 0x0103, 1.5f, 1.0f, 0}}},
        {101, {{0, 13, 0, 1, 0x0101, 1.5f, 1.0f, 0}}},
    };
    for (const Row& row : rows) {
        Clear();
        m_frontEnd.OnEvent(row.event, 1.0f, 1.5f);
        const auto sounds = Sounds();
        ASSERT_EQ(sounds.size(), row.sounds.size()) << row.event;
        for (size_t i = 0; i < sounds.size(); ++i) {
            const Sound& want = row.sounds[i];
            const CSoundInstance& got = *sounds[i];
            EXPECT_EQ(got.bankSlot, want.slot) << row.event;
            EXPECT_EQ(got.soundIndex, want.index) << row.event;
            EXPECT_EQ(got.position.x, want.x) << row.event;
            EXPECT_EQ(got.position.y, want.y) << row.event;
            EXPECT_EQ(got.flags, want.flags) << row.event;
            EXPECT_EQ(got.speed, want.speed) << row.event;
            EXPECT_EQ(got.volume, want.volume) << row.event;
            EXPECT_EQ(got.speedVariance, want.variance) << row.event;
            EXPECT_EQ(got.distanceScale, 1.0f) << row.event;
        }
    }
    Clear();
    std::vector<int32_t> silent = {21, 22, 23, 24, 25, 26, 39, 52, 77, 100, 102, 164, -1};
    for (int32_t event : silent)
        m_frontEnd.OnEvent(event, 0.0f, 1.0f);
    EXPECT_TRUE(Sounds().empty());

    // Without its bank an event is dropped.
    EmptySlot(1);
    m_frontEnd.OnEvent(1, 0.0f, 1.0f);
    EXPECT_TRUE(Sounds().empty());
}

TEST_F(FrontEndSoundTest, RateLimitGroupsDropSoundsWithinFiveFrames)
{
    Clear();
    struct Step {
        int32_t frames;   // frames before the event
        int32_t event;
        size_t added;
    };
    // Event 6 plays at frame 0 and blocks 7 at frame 3, so the two share a group, while 12 plays
    // at once in another. 7 plays at frame 5, five frames after 6, so the dropped tries between
    // did not restart the wait. 15 then falls to 12's group, three frames old.
    const Step steps[] = {{0, 6, 2}, {1, 6, 0}, {2, 7, 0}, {0, 12, 2}, {2, 7, 2}, {1, 15, 0},
                          {0, 43, 0}, {5, 43, 2}, {0, 17, 2}};
    size_t total = 0;
    for (const Step& s : steps) {
        for (int i = 0; i < s.frames; ++i)
            Frame();
        m_frontEnd.OnEvent(s.event, 0.0f, 1.0f);
        // The total runs on across the steps, which works because the earlier sounds are still
        // playing.
        total += s.added;
        EXPECT_EQ(Sounds().size(), total) << s.event << " after " << s.frames;
    }
    m_frontEnd.Reset();
    m_frontEnd.OnEvent(6, 0.0f, 1.0f);
    EXPECT_EQ(Sounds().size(), total + 2) << "a reset clears the groups";
}

TEST_F(FrontEndSoundTest, TheTwelfthRetuneSwitchesTheRetuneBank)
{
    PlaceBank(42, 28, 3, 0);
    Clear();
    int32_t plays = 0;
    for (int i = 0; i < 11; ++i) {
        // Cycles through events 27 to 30, which all count towards the same retune counter; the
        // five frames below let the next one past the rate limit.
        m_frontEnd.OnEvent(27 + i % 4, 0.0f, 1.0f);
        m_frontEnd.OnEvent(28, 0.0f, 1.0f);   // within 5 frames: dropped
        ++plays;
        EXPECT_EQ(List().IsBankSlotPlaying(42) != 0, true);
        for (int f = 0; f < 5; ++f)
            Frame();
    }
    const auto retunes = [&] {
        int32_t n = 0;
        for (CSoundInstance* s : Sounds())
            n += s->bankSlot == 42;
        return n;
    };
    EXPECT_EQ(m_frontEnd.retunePlays, 11);
    // A rising sweep moves from below the listener to above it over 350 ms.
    for (CSoundInstance* s : Sounds()) {
        if (s->eventId == 27 && s->playPosition > 0 && s->playPosition < 350) {
            EXPECT_EQ(s->position.x, -0.1f);
            EXPECT_GT(s->position.z, -1.0f);
        }
    }
    // The twelfth waits for the slot to fall silent, then switches to bank 29; nothing plays until it loads.
    for (int i = 0; i < 80 && m_frontEnd.retuneBank == 28; ++i) {
        // The event is raised every frame, but the bank changes only after the slot is silent. The
        // limit of 80 frames keeps the loop from running forever if it never does.
        m_frontEnd.OnEvent(30, 0.0f, 1.0f);
        Frame();
    }
    EXPECT_EQ(m_frontEnd.retuneBank, 29);
    EXPECT_EQ(m_frontEnd.retunePlays, 0);
    EXPECT_EQ(retunes(), 0);
    for (int f = 0; f < 5; ++f)
        Frame();
    // The emitter now wants bank 29 while slot 42 still holds 28, so the event stays silent
    // although the rate limit has passed.
    m_frontEnd.OnEvent(30, 0.0f, 1.0f);
    EXPECT_EQ(retunes(), 0);
    PlaceBank(42, 29, 3, 0);
    m_frontEnd.OnEvent(30, 0.0f, 1.0f);
    ASSERT_EQ(retunes(), 1);
    EXPECT_EQ(Sounds()[0]->flags, 0x0007);
    EXPECT_EQ(Sounds()[0]->speedVariance, 0.03125f);
    // 31 wraps to 28.
    PlaceBank(42, 31, 3, 0);
    // Sets the state one play short of the switch. Clear then empties the slot, so the next event
    // can switch at once.
    m_frontEnd.retuneBank = 31;
    m_frontEnd.retunePlays = 11;
    Clear();
    m_frontEnd.OnEvent(27, 0.0f, 1.0f);
    EXPECT_EQ(m_frontEnd.retuneBank, 28);
}

TEST_F(FrontEndSoundTest, HeldAndTimedSoundsStopOnTime)
{
    PlaceBank(5, 143, 29);
    Clear();
    // Event 16 stops 1900 ms after its start.
    m_frontEnd.OnEvent(16, 0.0f, 1.0f);
    auto sounds = Sounds();
    ASSERT_EQ(sounds.size(), 2u);
    EXPECT_EQ(sounds[0]->bankSlot, 5);
    EXPECT_EQ(sounds[0]->soundIndex, 28);
    EXPECT_EQ(sounds[0]->flags, 0x110F);
    // Which side gets the higher speed is not fixed, so both orders are accepted.
    EXPECT_TRUE((sounds[0]->speed == 1.18921f && sounds[1]->speed == 1.0f) ||
                (sounds[0]->speed == 1.0f && sounds[1]->speed == 1.18921f));
    const uint32_t start = CFrameClock::gameTimeMs;
    // The pair must survive every frame up to the one that reaches 1900 ms; two more frames are
    // allowed for it to leave the list.
    while (CFrameClock::gameTimeMs < start + 1900) {
        Frame();
        ASSERT_EQ(Sounds().size(), 2u) << CFrameClock::gameTimeMs - start;
    }
    Frame();
    Frame();
    EXPECT_TRUE(Sounds().empty());

    // Event 33 raised every frame keeps one pair, which stops about 100 ms after the last raise.
    Clear();
    uint32_t last = 0;
    for (int i = 0; i < 40; ++i) {
        m_frontEnd.OnEvent(33, 0.0f, 1.0f);
        last = CFrameClock::gameTimeMs;
        Frame();
        ASSERT_EQ(Sounds().size(), 2u) << i;
    }
    while (!Sounds().empty() && CFrameClock::gameTimeMs < last + 1000)
        Frame();
    // The pair must outlive the last raise by more than 100 ms. The upper bound leaves a few
    // frames for the stop to take effect.
    EXPECT_GT(CFrameClock::gameTimeMs - last, 100u);
    EXPECT_LE(CFrameClock::gameTimeMs - last, 160u);

    // Event 47 plays once until 48 stops it.
    Clear();
    m_frontEnd.OnEvent(47, 0.0f, 1.0f);
    Frame();
    m_frontEnd.OnEvent(47, 0.0f, 1.0f);
    ASSERT_EQ(Sounds().size(), 1u);
    EXPECT_EQ(Sounds()[0]->soundIndex, 3);
    m_frontEnd.OnEvent(48, 0.0f, 1.0f);
    EXPECT_TRUE(Sounds().empty());
    m_frontEnd.OnEvent(47, 0.0f, 1.0f);
    EXPECT_EQ(Sounds().size(), 1u);
    m_frontEnd.Reset();
    EXPECT_TRUE(Sounds().empty()) << "a reset stops 47";
}

TEST_F(FrontEndSoundTest, TheThemeNeedsBothSoundsAndBorrowsSlotsTwoAndFive)
{
    Clear();
    m_frontEnd.OnEvent(50, 0.0f, 1.0f);
    EXPECT_TRUE(Sounds().empty());
    // 22050 samples of 16 bits are 44100 bytes, one second at 22050 Hz.
    const std::vector<int16_t> pcm = Ramp(22050, -10000, 1);
    PlaceSound(CAudioDevice::bankLoader, 2, 2, new CAlBuffer(pcm.data(), 44100, 22050, 1), 22050, -1);
    m_frontEnd.OnEvent(50, 0.0f, 1.0f);
    EXPECT_TRUE(Sounds().empty()) << "only one of the two";
    PlaceSound(CAudioDevice::bankLoader, 5, 3, new CAlBuffer(pcm.data(), 44100, 22050, 1), 22050, -1);
    // PlaceSound leaves the slot's bank at 0, so bank 82 has to be written after it, in both
    // slots, before the theme can be found.
    CAudioDevice::bankLoader->slots[2].bank = 82;
    CAudioDevice::bankLoader->slots[5].bank = 82;
    m_frontEnd.OnEvent(50, 0.0f, 1.0f);
    auto sounds = Sounds();
    ASSERT_EQ(sounds.size(), 2u);
    EXPECT_EQ(sounds[0]->bankSlot, 2);
    EXPECT_EQ(sounds[0]->soundIndex, 2);
    EXPECT_EQ(sounds[0]->position.x, -1.0f);
    EXPECT_EQ(sounds[1]->bankSlot, 5);
    EXPECT_EQ(sounds[1]->soundIndex, 3);
    EXPECT_EQ(sounds[1]->flags, 0x111B);
    EXPECT_TRUE(m_frontEnd.IsThemePlaying());
    m_frontEnd.OnEvent(50, 0.0f, 1.0f);
    EXPECT_EQ(Sounds().size(), 2u);
    m_frontEnd.OnEvent(51, 0.0f, 1.0f);
    EXPECT_FALSE(m_frontEnd.IsThemePlaying());
}

TEST_F(FrontEndSoundTest, TheContinuousSoundAndTheMenuLoops)
{
    Clear();
    // Raising the event again while its sound plays must not stack a second one.
    for (int i = 0; i < 3; ++i) {
        m_frontEnd.OnEvent(31, 0.0f, 1.0f);
        Frame();
    }
    auto sounds = Sounds();
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_EQ(sounds[0], m_frontEnd.ambienceSound);
    EXPECT_EQ(sounds[0]->flags, 0x011F);
    EXPECT_EQ(sounds[0]->volume, -6.0f);
    List().StopAll();
    Frame();
    Frame();
    EXPECT_EQ(m_frontEnd.ambienceActive, 0);
    m_frontEnd.OnEvent(31, 0.0f, 1.0f);
    EXPECT_EQ(m_frontEnd.ambienceActive, 1) << "it starts again once it has ended";
    Clear();

    m_frontEnd.OnEvent(34, 0.0f, 1.0f);
    ASSERT_TRUE(m_frontEnd.gameLoop.active);
    ASSERT_NE(m_frontEnd.gameLoop.playingA, nullptr);
    EXPECT_EQ(m_frontEnd.gameLoop.playingA->flags, 0x014B | 0x0024);
    EXPECT_EQ(m_frontEnd.gameLoop.playingA->soundIndex, 2);
    EXPECT_EQ(m_frontEnd.gameLoop.playingB->soundIndex, 1);
    // The pause flag decides which loop event 34 starts and 35 stops. The game loop started before
    // the pause keeps running beside the pause loop.
    CFrameClock::userPause = 1;
    m_frontEnd.OnEvent(34, 0.0f, 1.0f);
    ASSERT_TRUE(m_frontEnd.pauseLoop.active);
    EXPECT_EQ(m_frontEnd.pauseLoop.playingA->flags, 0x015B | 0x0024);
    m_frontEnd.OnEvent(35, 0.0f, 1.0f);   // paused: the pause loop
    EXPECT_FALSE(m_frontEnd.pauseLoop.active);
    EXPECT_TRUE(m_frontEnd.gameLoop.active);
    m_frontEnd.OnEvent(34, 0.0f, 1.0f);
    CFrameClock::userPause = 0;
    // 36 stops the pause loop even after the pause has ended, when 35 would act on the game loop
    // instead.
    m_frontEnd.OnEvent(36, 0.0f, 1.0f);
    EXPECT_FALSE(m_frontEnd.pauseLoop.active);
    m_frontEnd.OnEvent(35, 0.0f, 1.0f);
    EXPECT_FALSE(m_frontEnd.gameLoop.active);
}

} // namespace
