/*
 * Drives the weather system through a controlled clock, camera, zone flags and random seed, and
 * checks the static fields it leaves behind. Most tests set the two weather types and the minutes,
 * run CWeatherSystem::Update once or for many frames, and compare the results. Update sees the
 * passing of an hour only as a drop in the minutes since its last call, so the order of the clock
 * changes within a test matters. Everything is shared static state, and the fixture sets it up
 * anew for each test.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Code/Core/AttributeZones.h"
#include "Code/Core/CurrentArea.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/GameRandom.h"
#include "Code/Core/TimeOfDay.h"
#include "Code/camera/GameCamera.h"
#include "Code/Core/MobileSettings.h"
#include "Code/input/ControlPad.h"
#include "Code/worldfx/EnvironmentCycle.h"
#include "Code/worldfx/WeatherSystem.h"

namespace {

class WeatherSystemTest : public ::testing::Test {
protected:
    // Frame counter 1 keeps the region check of each sixteenth frame from firing by accident, and
    // the camera height of 10 lies below the 950 from which the region cycle stops. The game time
    // is not 0 because a thunder time of 0 means that no thunder is waiting.
    void SetUp() override
    {
        CWeatherSystem::Init();
        CWeatherSystem::underwaterness = 0.0f;
        CWeatherSystem::downwashSourceCount = 0;
        CWeatherSystem::soundEmitter.thunderStep = 0;
        CWeatherSoundEmitter::ResetRain();
        CTimeOfDay::hours = 12;
        CTimeOfDay::minutes = 0;
        CTimeOfDay::secondsInMinute = 0;
        CFrameClock::frameCounter = 1;
        CFrameClock::gameTimeMs = 100000;
        CFrameClock::timeStep = 1.0f;
        CAttributeZones::cameraZoneFlags = 0;
        CAttributeZones::playerZoneFlags = 0;
        currentArea = 0;
        SetCamera(0.0f, 0.0f, 10.0f);
        // Lightning and the downwash jitter draw random numbers; a fixed seed gives the same
        // sequence on each run.
        GameRandomSeed(7);
        CMobileSettings::rows[29].value = 1;   // "MOB_VIB"
        // The thunder test calls SetUp again for each of its cases, so the rumble of the case
        // before has to be wiped here.
        CControlPad* pad = CControlPad::ForPlayer(0);
        pad->rumbleDuration = 0;
        pad->rumbleStrength = 0;
        pad->rumbleUntil = 0;
        pad->rumbleLastStrength = 0;
    }
    void TearDown() override
    {
        CWeatherSystem::Init();
        CWeatherSystem::downwashSourceCount = 0;
        SetCamera(0.0f, 0.0f, 0.0f);
    }
    // Also turns the view back to +y. A test that needs another direction has to set it after this
    // call.
    static void SetCamera(float x, float y, float z)
    {
        CGameCamera::cameraMatrix.position = CVec3(x, y, z);
        CGameCamera::cameraMatrix.forward = CVec3(0.0f, 1.0f, 0.0f);
    }
};

TEST_F(WeatherSystemTest, RegionTableUsesStrictComparisonsWithRegionZeroTheFallback)
{
    // The points lie a single unit to either side of the limits. Region 3, for instance, needs x
    // above 1000 and y above 910: (1001, 911) is inside, while (1000, 911) and (1001, 910) fall
    // back to 0.
    struct Case {
        float x, y;
        uint16_t region;
    };
    const Case cases[] = {
        {1001, 911, 3},   {1000, 911, 0},   {1001, 1281, 3},   {1001, 910, 0},    {0, 1281, 4},      {-850, 1281, 0},
        {999, 1281, 4},   {-1431, 0, 2},    {-1430, 0, 0},     {-1431, -580, 0},  {-1431, 1429, 2},
        {-1431, 1430, 0}, {251, -851, 1},   {250, -851, 0},    {2999, -2999, 1},  {3000, -2000, 0},
        {251, -850, 0},   {0, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CWeatherSystem::RegionAt(c.x, c.y), c.region) << c.x << "," << c.y;
}

TEST_F(WeatherSystemTest, HourRollAdvancesTheRegionCycleFromTheCamera)
{
    SetCamera(2000.0f, 2000.0f, 10.0f);   // region 3
    // The minutes rise, so this is no roll. The call stores 50/60, against which the next one is
    // compared.
    CTimeOfDay::minutes = 50;
    CWeatherSystem::Update();
    EXPECT_FLOAT_EQ(CWeatherSystem::interpolation, 50.0f / 60.0f);
    EXPECT_EQ(CWeatherSystem::cycleIndex, 0);

    // The hour rolls over: old takes new, the cycle steps and the region comes from the camera.
    CTimeOfDay::minutes = 0;
    // The type 5 is set by hand so that it can be recognised when it moves to the old type. The
    // new type 10 is then the entry at index 19 in the cycle of region 3.
    CWeatherSystem::newWeatherType = 5;
    CWeatherSystem::cycleIndex = 18;
    CWeatherSystem::Update();
    // The frame counter is 1, so the region can only have been picked by the roll itself.
    EXPECT_EQ(CWeatherSystem::weatherRegion, 3);
    EXPECT_EQ(CWeatherSystem::oldWeatherType, 5);
    EXPECT_EQ(CWeatherSystem::cycleIndex, 19);
    EXPECT_EQ(CWeatherSystem::newWeatherType, 10);
    EXPECT_FLOAT_EQ(CWeatherSystem::interpolation, 0.0f);

    // Setting the time back within the hour counts as a roll too; the index wraps at 64.
    CTimeOfDay::minutes = 40;
    // Going from 0 to 40 minutes is no roll either. The call is needed so that 20 afterwards
    // counts as a step back.
    CWeatherSystem::Update();
    CWeatherSystem::cycleIndex = 63;
    CTimeOfDay::minutes = 20;
    CWeatherSystem::Update();
    EXPECT_EQ(CWeatherSystem::cycleIndex, 0);
    EXPECT_EQ(CWeatherSystem::oldWeatherType, 10);
    EXPECT_EQ(CWeatherSystem::newWeatherType, 11);

    // At height 950 the weather stays and the index does not move.
    SetCamera(2000.0f, 2000.0f, 950.0f);
    // From 20 to 10 is a roll again. The old type takes the new one as before, but no new entry is
    // read from the cycle, so both end up at 12.
    CTimeOfDay::minutes = 10;
    CWeatherSystem::newWeatherType = 12;
    CWeatherSystem::Update();
    EXPECT_EQ(CWeatherSystem::cycleIndex, 0);
    EXPECT_EQ(CWeatherSystem::oldWeatherType, 12);
    EXPECT_EQ(CWeatherSystem::newWeatherType, 12);

    // A forced weather is taken at the roll, at any height.
    CWeatherSystem::ForceWeather(16);
    // Forcing only notes the wish; the new type changes at the next roll. The weather therefore
    // still blends from 12 to 16 and does not jump.
    EXPECT_EQ(CWeatherSystem::newWeatherType, 12);
    CTimeOfDay::minutes = 5;
    CWeatherSystem::Update();
    EXPECT_EQ(CWeatherSystem::newWeatherType, 16);
    EXPECT_EQ(CWeatherSystem::oldWeatherType, 12);
}

// Frame 17 is no multiple of 16, so the region stays 0 although the camera is already in region 2;
// at frame 32 it follows. The minutes do not move, so no hour roll can set the region instead.
TEST_F(WeatherSystemTest, RegionFollowsTheCameraEverySixteenthFrame)
{
    SetCamera(-2000.0f, 0.0f, 10.0f);
    CFrameClock::frameCounter = 17;
    CWeatherSystem::Update();
    EXPECT_EQ(CWeatherSystem::weatherRegion, 0);
    CFrameClock::frameCounter = 32;
    CWeatherSystem::Update();
    EXPECT_EQ(CWeatherSystem::weatherRegion, 2);
}

TEST_F(WeatherSystemTest, ForcedImmediateReleasedAndRegionReset)
{
    // Unlike ForceWeather, this also sets the old and new types, so nothing is left to blend.
    CWeatherSystem::SetWeatherImmediately(19);
    EXPECT_EQ(CWeatherSystem::forcedWeatherType, 19);
    EXPECT_EQ(CWeatherSystem::oldWeatherType, 19);
    EXPECT_EQ(CWeatherSystem::newWeatherType, 19);
    // Types without a row are refused.
    for (int16_t bad : {int16_t{-1}, int16_t{23}, int16_t{300}}) {
        // The table has types 0 to 22. Both ways of setting a weather must refuse the others and
        // leave the values from the earlier call alone; -1 in particular does not release a forced
        // weather.
        CWeatherSystem::SetWeatherImmediately(bad);
        CWeatherSystem::ForceWeather(bad);
    }
    EXPECT_EQ(CWeatherSystem::forcedWeatherType, 19);
    EXPECT_EQ(CWeatherSystem::newWeatherType, 19);
    CWeatherSystem::ReleaseWeather();
    EXPECT_EQ(CWeatherSystem::forcedWeatherType, -1);

    // The reset takes the player's region (no player: the origin, region 0), not the camera's.
    SetCamera(2000.0f, 2000.0f, 10.0f);
    CWeatherSystem::ForceWeather(8);
    // The index is kept by the reset and selects the entry: both types become 13, which region 0
    // has at index 30.
    CWeatherSystem::cycleIndex = 30;
    CWeatherSystem::weatherRegion = 3;
    CWeatherSystem::ResetToPlayerRegion();
    EXPECT_EQ(CWeatherSystem::weatherRegion, 0);
    EXPECT_EQ(CWeatherSystem::forcedWeatherType, -1);
    EXPECT_EQ(CWeatherSystem::oldWeatherType, 13);
    EXPECT_EQ(CWeatherSystem::newWeatherType, 13);
    EXPECT_EQ(CWeatherSystem::cycleIndex, 30);
}

// The search starts at the present entry and includes the last hour asked for. From index 44 the
// 16 is two entries on, so 1 hour misses it and 2 hours find it. With 0 hours the present entry
// alone is checked, and a negative number checks nothing.
TEST_F(WeatherSystemTest, WeatherDueSoonLooksAheadInTheRegionCycle)
{
    CWeatherSystem::weatherRegion = 1;
    CWeatherSystem::cycleIndex = 44;   // 0 0 16 0 ...
    EXPECT_FALSE(CWeatherSystem::IsWeatherDueSoon(16, 1));
    EXPECT_TRUE(CWeatherSystem::IsWeatherDueSoon(16, 2));
    EXPECT_FALSE(CWeatherSystem::IsWeatherDueSoon(0, -1));
    EXPECT_TRUE(CWeatherSystem::IsWeatherDueSoon(0, 0));
    CWeatherSystem::cycleIndex = 62;   // wraps: 2 2 2 2 0
    // Three hours from index 62 ends at index 1, still a 2; the fourth reaches index 2, which
    // holds the 0.
    EXPECT_FALSE(CWeatherSystem::IsWeatherDueSoon(0, 3));
    EXPECT_TRUE(CWeatherSystem::IsWeatherDueSoon(0, 4));
    // More hours than the cycle has entries simply go round it again.
    EXPECT_TRUE(CWeatherSystem::IsWeatherDueSoon(16, 1000));
}

// Both types have to be storms, 8 or 16 here. A flag value of 8 in the zone of the camera or of
// the player, the slightest depth under water, or an area other than 0 each stop the lightning.
TEST_F(WeatherSystemTest, LightningOnlyBetweenTwoStormsOutdoors)
{
    struct Case {
        uint16_t o, n;
        uint32_t cameraFlags, playerFlags;
        float underwater;
        int32_t area;
        bool flashes;
    };
    const Case cases[] = {
        {8, 16, 0, 0, 0.0f, 0, true},    {16, 16, 0, 0, 0.0f, 0, true},  {8, 4, 0, 0, 0.0f, 0, false},
        {4, 16, 0, 0, 0.0f, 0, false},   {8, 8, 8, 0, 0.0f, 0, false},   {8, 8, 0, 8, 0.0f, 0, false},
        {8, 8, 0, 0, 0.1f, 0, false},    {8, 8, 0, 0, 0.0f, 3, false},
    };
    for (const Case& c : cases) {
        CWeatherSystem::Init();
        CWeatherSystem::forcedWeatherType = static_cast<int16_t>(c.n);
        CWeatherSystem::oldWeatherType = c.o;
        CWeatherSystem::newWeatherType = c.n;
        // Every condition is written anew for each case, so a blocking value does not carry over
        // into the next one.
        CAttributeZones::cameraZoneFlags = c.cameraFlags;
        CAttributeZones::playerZoneFlags = c.playerFlags;
        CWeatherSystem::underwaterness = c.underwater;
        currentArea = c.area;
        bool flashed = false;
        // Lightning is random, so a case gets up to 6000 frames to show it. The loop ends at the
        // first flash, while the cases without lightning have to run to the end. The minutes stand
        // still, so no hour roll changes the two types meanwhile.
        for (int32_t i = 0; i < 6000 && !flashed; ++i) {
            ++CFrameClock::frameCounter;
            CFrameClock::gameTimeMs += 20;
            CWeatherSystem::Update();
            flashed = CWeatherSystem::lightningFlash != 0;
        }
        EXPECT_EQ(flashed, c.flashes) << c.o << "->" << c.n << " area " << c.area;
    }
}

// A long burst stands for a near strike. A burst of 5 frames brings thunder after (20 - 5) * 150 =
// 2250 ms, and one of 20 frames or more brings it at once.
TEST_F(WeatherSystemTest, BurstEndSchedulesThunderByItsLength)
{
    CWeatherSystem::SetWeatherImmediately(8);
    int32_t bursts = 0;
    for (int32_t i = 0; i < 40000 && bursts < 20; ++i) {
        ++CFrameClock::frameCounter;
        CFrameClock::gameTimeMs += 20;
        // Read before the update, because the test recognises the end of a burst by comparing the
        // state before and after.
        const uint8_t wasBurst = CWeatherSystem::lightningBurst;
        const uint32_t start = CWeatherSystem::burstStartFrame;
        // Cleared before each update, so a time found afterwards was set in this very frame and
        // thunder still waiting from an earlier burst cannot be mistaken for it.
        CWeatherSystem::thunderTime = 0;
        CWeatherSystem::Update();
        if (wasBurst && !CWeatherSystem::lightningBurst) {
            ++bursts;
            // The cap mirrors the one in the weather code. It also keeps the unsigned 20 - length
            // from wrapping round to a huge delay.
            const uint32_t length = std::min(CFrameClock::frameCounter - start, 20u);
            EXPECT_EQ(CWeatherSystem::burstLength, length);
            EXPECT_EQ(CWeatherSystem::thunderTime, CFrameClock::gameTimeMs + (20 - length) * 150);
            EXPECT_EQ(CWeatherSystem::lightningFlash, 0);
        }
    }
    // Without this the test would pass even if the frames ran out before a single burst had ended.
    EXPECT_EQ(bursts, 20);
}

TEST_F(WeatherSystemTest, ThunderRumblesThePadOnceItsTimeHasPassed)
{
    struct Case {
        uint32_t burstLength;
        int16_t heldDuration;   // the pad keeps half the asked duration
        uint8_t strength;
    };
    // The numbers fit a duration of 100 + 40 * length ms and a strength of 80 + 2 * length. A
    // length of 7 asks for 380 ms, of which the pad holds 190, at strength 94.
    const Case cases[] = {{20, 450, 120}, {0, 50, 80}, {7, 190, 94}};
    for (const Case& c : cases) {
        SetUp();
        CWeatherSystem::burstLength = c.burstLength;
        // Set to exactly the present time: the comparison is strict, so the first update leaves it
        // waiting and one millisecond more sets it off.
        CWeatherSystem::thunderTime = CFrameClock::gameTimeMs;
        CWeatherSystem::Update();   // not yet: the time must pass it
        EXPECT_NE(CWeatherSystem::thunderTime, 0u);
        CFrameClock::gameTimeMs += 1;
        CWeatherSystem::Update();
        // Going back to 0 is what makes the thunder sound once only.
        EXPECT_EQ(CWeatherSystem::thunderTime, 0u);
        const CControlPad* pad = CControlPad::ForPlayer(0);
        EXPECT_EQ(pad->rumbleDuration, c.heldDuration) << c.burstLength;
        EXPECT_EQ(pad->rumbleStrength, c.strength) << c.burstLength;
    }
}

TEST_F(WeatherSystemTest, SetWeightsAndRainbow)
{
    // Each amount is the share of the types that belong to its set, with f = minutes / 60 for the
    // new type and 1 - f for the old. From 19 to 2 at 45 minutes, 19 counts a quarter as cloud and
    // fog but not as fogOnly, and 2 gives 0.75 extra sun. From 8 to 9 both count as cloud, so the
    // sum stays 1.
    struct Case {
        uint16_t o, n;
        int32_t minutes, hour;
        float storm, cloud, fog, fogOnly, extraSunny, rainbow;
    };
    const Case cases[] = {
        {4, 1, 15, 10, 0.0f, 0.75f, 0.0f, 0.0f, 0.0f, 1.0f},   // cloudy to sunny, a quarter in
        {4, 1, 0, 10, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f},
        {4, 1, 15, 21, 0.0f, 0.75f, 0.0f, 0.0f, 0.0f, 0.0f},   // too late for a rainbow
        {4, 1, 30, 7, 0.0f, 0.5f, 0.0f, 0.0f, 0.0f, 0.0f},     // f 0.5 is not below 0.5
        {8, 9, 30, 12, 0.5f, 1.0f, 0.5f, 0.5f, 0.0f, 0.0f},
        {19, 2, 45, 12, 0.0f, 0.25f, 0.25f, 0.0f, 0.75f, 0.0f},
        {22, 16, 6, 12, 0.1f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        CWeatherSystem::Init();
        CWeatherSystem::oldWeatherType = c.o;
        CWeatherSystem::newWeatherType = c.n;
        // Starting from 0, none of the minute values can look like a step back. A roll would
        // replace the two types set just above.
        CWeatherSystem::interpolation = 0.0f;
        CTimeOfDay::hours = static_cast<uint8_t>(c.hour);
        CTimeOfDay::minutes = static_cast<uint8_t>(c.minutes);
        CWeatherSystem::Update();
        EXPECT_NEAR(CWeatherSystem::stormAmount, c.storm, 1e-5f) << c.o << "->" << c.n;
        EXPECT_NEAR(CWeatherSystem::cloudCoverage, c.cloud, 1e-5f) << c.o << "->" << c.n;
        EXPECT_NEAR(CWeatherSystem::foggyness, c.fog, 1e-5f) << c.o << "->" << c.n;
        EXPECT_NEAR(CWeatherSystem::fogOnly, c.fogOnly, 1e-5f) << c.o << "->" << c.n;
        EXPECT_NEAR(CWeatherSystem::extraSunny, c.extraSunny, 1e-5f) << c.o << "->" << c.n;
        EXPECT_NEAR(CWeatherSystem::rainbow, c.rainbow, 1e-5f) << c.o << "->" << c.n;
    }
}

// Rain climbs by 0.005 per unit of time step, which gives 0.01 in the first update at step 2.
// Water works differently: it limits the rain to 1 - underwaterness at once.
TEST_F(WeatherSystemTest, RainAndSandMoveSlowlyAndWaterCutsTheRain)
{
    CWeatherSystem::SetWeatherImmediately(16);
    CFrameClock::gameTimeMs = 3 * 8192;   // variation 1.0
    CFrameClock::timeStep = 2.0f;
    CWeatherSystem::Update();
    EXPECT_NEAR(CWeatherSystem::rain, 0.01f, 1e-6f);
    // Enough frames for twice the way to 1, so the result also shows that the rain stops at its
    // target.
    for (int32_t i = 0; i < 200; ++i)
        CWeatherSystem::Update();
    EXPECT_FLOAT_EQ(CWeatherSystem::rain, 1.0f);
    EXPECT_FLOAT_EQ(CWeatherSystem::lampAmount, 1.0f);
    CWeatherSystem::underwaterness = 0.6f;
    CWeatherSystem::Update();
    // The fall from 1 to 0.4 happens within a single update, much faster than the normal change of
    // 0.01.
    EXPECT_NEAR(CWeatherSystem::rain, 0.4f, 1e-6f);
    CWeatherSystem::underwaterness = 1.0f;
    CWeatherSystem::Update();
    EXPECT_FLOAT_EQ(CWeatherSystem::rain, 0.0f);

    CWeatherSystem::underwaterness = 0.0f;
    CWeatherSystem::SetWeatherImmediately(19);
    CFrameClock::gameTimeMs = 0;   // variation 0.7
    for (int32_t i = 0; i < 200; ++i)
        CWeatherSystem::Update();
    // The sandstorm settles at the variation of 0.7 and not at 1, whereas the fog of the same
    // weather type counts in full. rainOrFog is therefore 1 although the rain has gone.
    EXPECT_NEAR(CWeatherSystem::sandstorm, 0.7f, 1e-6f);
    EXPECT_FLOAT_EQ(CWeatherSystem::rain, 0.0f);
    EXPECT_FLOAT_EQ(CWeatherSystem::foggyness, 1.0f);
    EXPECT_FLOAT_EQ(CWeatherSystem::rainOrFog, 1.0f);
}

// Game time drives the noise, so fixed times give values that can be worked out by hand. The wave
// scale is 0.3 plus the wind with a limit of 1: a wind of 0.225 gives 0.525, and no wind leaves
// 0.3.
TEST_F(WeatherSystemTest, WindAtFixedGameTimes)
{
    struct Case {
        uint16_t o, n;
        int32_t minutes;
        uint32_t time;
        float wind, x, y, z, wave;
    };
    // The vector is the gust factor times a sum: 0.7 of the clamped wind in x and y, 0.4 of slow
    // noise for x and y (0.2 for z) and 0.2 of fast noise. At time 1024 the gust lies halfway
    // between 1 and 0.5, hence the 0.75. The expected values are left as formulas so that these
    // parts stay visible.
    const Case cases[] = {
        // Full storm at t 0: the slow noise, the fast noise at 0.2 and a gust factor of 1.
        {16, 16, 0, 0, 1.0f, 1.0f, 0.7f, 0.12f, 1.0f},
        // Wind 1.5 is clamped to 1 for the vector; t 1024 moves the slow noise one entry.
        // t 1024 also takes the fast noise from entry 4 and sits halfway between the first two gust entries.
        {19, 19, 0, 1024, 1.5f, 0.75f * (0.7f + 0.4f * -0.3f + 0.2f * -0.4f),
         0.75f * (0.7f + 0.4f * -0.4f + 0.2f * -0.1f), 0.75f * (0.2f * -0.1f + 0.2f * 0.7f), 1.0f},
        // A light wind has no fast noise; t 2048 is the second gust entry (0.5).
        {1, 3, 30, 2048, 0.225f, 0.5f * (0.7f * 0.225f + 0.4f * 0.225f * 0.8f),
         0.5f * (0.7f * 0.225f + 0.4f * 0.225f * -0.8f), 0.5f * 0.2f * 0.225f * -0.9f, 0.525f},
        {0, 0, 0, 0, 0.0f, 0.0f, 0.0f, 0.0f, 0.3f},
    };
    for (const Case& c : cases) {
        CWeatherSystem::Init();
        CWeatherSystem::oldWeatherType = c.o;
        CWeatherSystem::newWeatherType = c.n;
        CTimeOfDay::minutes = static_cast<uint8_t>(c.minutes);
        CFrameClock::gameTimeMs = c.time;
        CWeatherSystem::Update();
        EXPECT_NEAR(CWeatherSystem::wind, c.wind, 1e-5f) << c.time;
        // The plain wind may go above 1, as the 1.5 of type 19 does; only the clamped copy is
        // limited.
        EXPECT_NEAR(CWeatherSystem::windClamped, std::min(c.wind, 1.0f), 1e-5f) << c.time;
        EXPECT_NEAR(CWeatherSystem::windVector.x, c.x, 1e-5f) << c.time;
        EXPECT_NEAR(CWeatherSystem::windVector.y, c.y, 1e-5f) << c.time;
        EXPECT_NEAR(CWeatherSystem::windVector.z, c.z, 1e-5f) << c.time;
        EXPECT_NEAR(CWeatherSystem::waveScale, c.wave, 1e-5f) << c.time;
    }
}

TEST_F(WeatherSystemTest, DownwashSourcesPushNearbyPoints)
{
    SetCamera(0.0f, 0.0f, 0.0f);
    // Sources are filtered when they are added, by their distance to the camera at that moment, so
    // the camera has to be placed first.
    CWeatherSystem::AddDownwashSource(1, CVec3(250.0f, 0.0f, 0.0f), 1.0f);   // beyond 200 of the camera
    EXPECT_EQ(CWeatherSystem::downwashSourceCount, 0);
    CWeatherSystem::AddDownwashSource(2, CVec3(0.0f, 0.0f, 15.0f), 1.0f);    // not a downwash
    float x = 0.0f, y = 0.0f;
    EXPECT_FALSE(CWeatherSystem::GetDownwashPush(&x, &y, CVec3(10.0f, 0.0f, 0.0f)));

    CWeatherSystem::AddDownwashSource(1, CVec3(0.0f, 0.0f, 15.0f), 0.5f);
    // Source strength 0.5 gives a push of at most 0.1, shared between x and y by direction. For
    // (10, 0, 0) the offset from the source is (10, 0, -15) with length sqrt(325), so x gets 10 *
    // 0.1 / 18.03, about 0.055. A point at the source has no direction: the push applies but is 0,
    // without a division by zero.
    struct Case {
        CVec3 point;
        bool applies;
        float x, y;   // before the jitter of at most 0.8 %
    };
    const Case cases[] = {
        // 15 below the source: full height factor, distance 18 inside the full-strength 20.
        {CVec3(10.0f, 0.0f, 0.0f), true, 10.0f * 0.1f / std::sqrt(325.0f), 0.0f},
        // Distance 33.5 fades linearly from 20 to 50.
        {CVec3(0.0f, -30.0f, 0.0f), true, 0.0f,
         -30.0f * 0.1f * (1.0f - (std::sqrt(1125.0f) - 20.0f) / 30.0f) / std::sqrt(1125.0f)},
        // Level with the source: dz 20 halves it.
        {CVec3(6.0f, 8.0f, 20.0f), true, 6.0f * 0.05f / std::sqrt(125.0f), 8.0f * 0.05f / std::sqrt(125.0f)},
        {CVec3(0.0f, 0.0f, 15.0f), true, 0.0f, 0.0f},   // at the source itself
        {CVec3(60.0f, 0.0f, 0.0f), false, 0.0f, 0.0f},
        {CVec3(10.0f, 0.0f, 40.0f), false, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        // Starting values other than 0 show that the push is added to what the caller has, and
        // that a point out of reach leaves both numbers alone.
        x = 1.0f, y = 2.0f;
        EXPECT_EQ(CWeatherSystem::GetDownwashPush(&x, &y, c.point), c.applies);
        EXPECT_NEAR(x, 1.0f + c.x, std::fabs(c.x) * 0.0081f + 1e-6f);
        EXPECT_NEAR(y, 2.0f + c.y, std::fabs(c.y) * 0.0081f + 1e-6f);
    }

    // More sources than there are slots; those beyond the capacity are dropped.
    for (int32_t i = 0; i < 20; ++i)
        CWeatherSystem::AddDownwashSource(1, CVec3(0.0f, 0.0f, 0.0f), 1.0f);
    EXPECT_EQ(CWeatherSystem::downwashSourceCount, CWeatherSystem::kDownwashCapacity);
}

TEST_F(WeatherSystemTest, EnclosedAmountFollowsTheTunnelPoints)
{
    CAttributeZones::cameraZoneFlags = 0x2000;
    SetCamera(85.0f, -1100.0f, 5.0f);   // 80 short of the first point, looking at it
    CWeatherSystem::enclosedAmount = 0.5f;
    CFrameClock::timeStep = 2.0f;
    CWeatherSystem::Update();
    EXPECT_NEAR(CWeatherSystem::enclosedAmount, 0.48f, 1e-6f);
    // At 0.02 per frame, 100 frames cover more than the whole range from 0 to 1, so the amount has
    // settled on its target.
    for (int32_t i = 0; i < 100; ++i)
        CWeatherSystem::Update();
    EXPECT_FLOAT_EQ(CWeatherSystem::enclosedAmount, 0.0f);

    SetCamera(85.0f, -1050.0f, 5.0f);
    // Has to follow SetCamera, which would turn the view back to +y.
    CGameCamera::cameraMatrix.forward = CVec3(0.0f, -1.0f, 0.0f);   // 30 away, looking away
    for (int32_t i = 0; i < 100; ++i)
        CWeatherSystem::Update();
    EXPECT_NEAR(CWeatherSystem::enclosedAmount, 0.3f, 1e-6f);

    // Without the flag the target is 0 wherever the camera stands, and the amount fades out.
    CAttributeZones::cameraZoneFlags = 0;
    for (int32_t i = 0; i < 100; ++i)
        CWeatherSystem::Update();
    EXPECT_FLOAT_EQ(CWeatherSystem::enclosedAmount, 0.0f);
}

// The four saved fields are accepted or dropped together. Types run from 0 to 22, the forced type
// may also be -1 for none, and the index runs from 0 to 63. With an old type of 23 the index 5,
// valid in itself, goes back to 0 as well.
TEST_F(WeatherSystemTest, RestoredFieldsOutOfRangeFallBackToTheStart)
{
    struct Case {
        uint16_t o, n;
        int16_t forced;
        int32_t index;
        bool kept;
    };
    const Case cases[] = {
        {8, 16, -1, 63, true}, {22, 0, 22, 0, true}, {23, 0, -1, 5, false}, {0, 40, -1, 5, false},
        {0, 0, -2, 5, false},  {0, 0, 23, 5, false}, {0, 0, -1, 64, false}, {0, 0, -1, -1, false},
    };
    for (const Case& c : cases) {
        CWeatherSystem::oldWeatherType = c.o;
        CWeatherSystem::newWeatherType = c.n;
        CWeatherSystem::forcedWeatherType = c.forced;
        CWeatherSystem::cycleIndex = c.index;
        CWeatherSystem::ValidateRestored();
        if (c.kept) {
            EXPECT_EQ(CWeatherSystem::oldWeatherType, c.o);
            EXPECT_EQ(CWeatherSystem::newWeatherType, c.n);
            EXPECT_EQ(CWeatherSystem::forcedWeatherType, c.forced);
            EXPECT_EQ(CWeatherSystem::cycleIndex, c.index);
        } else {
            // The bad case is printed in full, since the same zeros are expected of each one.
            EXPECT_EQ(CWeatherSystem::oldWeatherType, 0) << c.o << " " << c.n << " " << c.forced << " " << c.index;
            EXPECT_EQ(CWeatherSystem::newWeatherType, 0);
            EXPECT_EQ(CWeatherSystem::forcedWeatherType, -1);
            EXPECT_EQ(CWeatherSystem::cycleIndex, 0);
        }
    }
}

} // namespace

// The number of streaks moves by one per frame towards a target of 110 at full rain, reduced by
// the view-down counter: 64 leaves none, and 32 leaves half, which is 55. The count has to be 0 at
// the start, because the first frame is expected to give 1.
TEST_F(WeatherSystemTest, RainStreaksRampTowardTheRainAndTheViewDown)
{
    CWeatherSystem::rain = 1.0f;
    CEnvironmentCycle::viewDownCounter = 0;
    // Clearing this makes the next call lay out the drop slots again.
    CWeatherSystem::rainDropsReady = false;
    const int32_t savedQuality = CMobileSettings::rows[CMobileSettings::kVisualQuality].value;
    CMobileSettings::rows[CMobileSettings::kVisualQuality].value = 3;
    for (int32_t frame = 1; frame <= 120; ++frame) {
        CWeatherSystem::RenderRainStreaks();
        ASSERT_EQ(CWeatherSystem::rainStreakCount, std::min(frame, 110)) << frame;
    }
    // Every slot falls near the camera.
    for (const CWeatherSystem::CRainDrop& d : CWeatherSystem::rainDrops) {
        // The fixture's camera stands at x and y 0 looking along +y, so y is the distance ahead,
        // between 3 and 9, and x the offset to either side.
        EXPECT_LE(std::abs(d.x), 3);
        EXPECT_GE(d.y, 3);
        EXPECT_LE(d.y, 9);
    }
    // Looking straight down lowers the target to 0, one streak per frame.
    CEnvironmentCycle::viewDownCounter = 64;
    CWeatherSystem::RenderRainStreaks();
    EXPECT_EQ(CWeatherSystem::rainStreakCount, 109);
    CEnvironmentCycle::viewDownCounter = 32;
    // Only 54 steps are needed from 109 to 55; the other frames show that the count then holds
    // still.
    for (int32_t i = 0; i < 100; ++i)
        CWeatherSystem::RenderRainStreaks();
    EXPECT_EQ(CWeatherSystem::rainStreakCount, 55);

    // The lowest visual quality uses the even slots only.
    CWeatherSystem::rainDropsReady = false;
    // The slots have to be laid out anew for the lower quality to show. An unused slot is
    // recognised by a z of 0.
    CMobileSettings::rows[CMobileSettings::kVisualQuality].value = 0;
    CWeatherSystem::RenderRainStreaks();
    for (int32_t i = 0; i < CWeatherSystem::kRainDropCount; ++i)
        EXPECT_EQ(CWeatherSystem::rainDrops[i].z != 0, i % 2 == 0) << i;

    // Paused by code: nothing moves.
    const int32_t before = CWeatherSystem::rainStreakCount;
    // Raises the target back to 110, so the count would grow in the next call if the pause did not
    // hold it.
    CEnvironmentCycle::viewDownCounter = 0;
    CFrameClock::codePause = 1;
    CWeatherSystem::RenderRainStreaks();
    EXPECT_EQ(CWeatherSystem::rainStreakCount, before);
    // SetUp and TearDown do not write the pause, the quality setting or the view-down counter, so
    // the test puts them back itself.
    CFrameClock::codePause = 0;
    CMobileSettings::rows[CMobileSettings::kVisualQuality].value = savedQuality;
    CEnvironmentCycle::viewDownCounter = 0;
    CWeatherSystem::rain = 0.0f;
}
