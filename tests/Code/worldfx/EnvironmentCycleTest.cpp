/*
 * Puts known values in the environment cycle's tables, sets the clock, weather, camera and options
 * through their static members, and compares the record that CEnvironmentCycle::Update leaves in
 * CEnvironmentCycle::current with values worked out by hand. The fixture saves the tables, gives
 * each test the same flat entries and puts the saved ones back afterwards. Because this state is
 * static, changes last from one Run to the next, and some tests build on that: the looking-down
 * counter and the extra colour blend grow call by call.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Code/Core/AttributeZones.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/MobileSettings.h"
#include "Code/Core/TimeOfDay.h"
#include "Code/camera/GameCamera.h"
#include "Code/scene/CutscenePlayer.h"
#include "Code/worldfx/EnvironmentCycle.h"
#include "Code/worldfx/EnvironmentCycleTables.h"
#include "Code/worldfx/PostProcessing.h"
#include "Code/worldfx/WeatherSystem.h"

namespace {

// Columns of the table used here.
constexpr int32_t kAmbient = 1, kSkyTop = 10, kWater = 37;

// With value 100 and far clip 300 in every slot and row, a result other than these points to an
// entry, option or mode the test itself changed. Columns that SetEntry doesn't write stay zero
// from the clearing.
class EnvironmentCycleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // This copy is the only record of the tables as they were, since the next line wipes the
        // global ones. TearDown copies it back and frees it.
        saved = new CEnvironmentCycleTables(environmentCycleTables);
        environmentCycleTables = {};
        for (int32_t s = 0; s < CYCLE_SLOTS; ++s)
            for (int32_t r = 0; r < CYCLE_ROWS; ++r)
                SetEntry(s, r, 100, 300);
        // Boxes, the extra colour override and the looking-down counter all carry over from one
        // update to the next, so leftovers from an earlier test would shift the first result here.
        CEnvironmentCycle::colourBoxCount = 0;
        CEnvironmentCycle::ResetOverride();
        CEnvironmentCycle::viewDownCounter = 0;
        CEnvironmentCycle::current = CEnvironmentRecord{};
        // Equal weather types with interpolation 0 read row 0 alone, and 12:00 below falls exactly
        // on slot 4. By default a result therefore comes from a single entry with no blending.
        CWeatherSystem::oldWeatherType = CWeatherSystem::newWeatherType = 0;
        CWeatherSystem::interpolation = 0.0f;
        CWeatherSystem::underwaterness = 0.0f;
        CWeatherSystem::enclosedAmount = 0.0f;
        CTimeOfDay::hours = 12;
        CTimeOfDay::minutes = 0;
        CTimeOfDay::secondsInMinute = 0;
        CFrameClock::timeStep = 1.0f;
        CAttributeZones::cameraZoneFlags = CAttributeZones::playerZoneFlags = 0;
        CCutscenePlayer::cutsceneRunning = 0;
        CPostProcessing::nightVision = CPostProcessing::infrared = 0;
        CPostProcessing::suppressed = false;
        // Quality 3 caps the far clip at 800, above the clips of 300 to 600 that most tests store,
        // and brightness 60 leaves the ambient as converted. Both options stay neutral until a
        // test changes them.
        CMobileSettings::rows[CMobileSettings::kVisualQuality].value = 3;
        CMobileSettings::rows[CMobileSettings::kBrightness].value = 60;
        SetCamera(0.0f, 0.0f, 10.0f, 0.0f);
    }
    // The vision and cutscene flags aren't reset here, so a test that raises one has to lower it
    // again before it ends, or tests outside this fixture would see it.
    void TearDown() override
    {
        environmentCycleTables = *saved;
        delete saved;
        CEnvironmentCycle::colourBoxCount = 0;
        CEnvironmentCycle::ResetOverride();
        CEnvironmentCycle::viewDownCounter = 0;
        CMobileSettings::rows[CMobileSettings::kVisualQuality].value = 0;
        CMobileSettings::rows[CMobileSettings::kBrightness].value = 0;
        SetCamera(0.0f, 0.0f, 0.0f, 0.0f);
    }
    // One table entry: every ambient channel, the sky top, the water colour and the far clip.
    static void SetEntry(int32_t slot, int32_t row, uint8_t value, int16_t farClip)
    {
        for (int32_t c = 0; c < 3; ++c) {
            environmentCycleTables.bytes[kAmbient + c][slot][row] = value;
            environmentCycleTables.bytes[kSkyTop + c][slot][row] = value;
        }
        for (int32_t c = 0; c < 4; ++c)
            environmentCycleTables.bytes[kWater + c][slot][row] = value;
        environmentCycleTables.words[0][slot][row] = farClip;
        // A table value of 50 becomes 0.5 here, which is why the blend test expects
        // colourMatrix[0][0] to be a hundredth of the blended byte.
        environmentCycleTables.colourSets[0][slot][row] = {static_cast<float>(value) / 100.0f, 0.0f, 0.0f, 0.0f};
    }
    // Filling every slot of the row makes the result independent of the hour, so only the choice
    // and blend of rows is left to see.
    static void SetRow(int32_t row, uint8_t value, int16_t farClip)
    {
        for (int32_t s = 0; s < CYCLE_SLOTS; ++s)
            SetEntry(s, row, value, farClip);
    }
    static void SetCamera(float x, float y, float z, float frontZ)
    {
        CGameCamera::cameraMatrix.position = CVec3(x, y, z);
        // A frontZ of exactly 0 gives a level view along y. Another value goes into z alone, so
        // -0.95 points the camera nearly straight down.
        CGameCamera::cameraMatrix.forward = CVec3(0.0f, frontZ == 0.0f ? 1.0f : 0.0f, frontZ);
    }
    // The result refers to the static record and is no copy, so a reference kept by the caller
    // shows the values of the latest Run. The vision test reads its later modes through one such
    // reference.
    static const CEnvironmentRecord& Run()
    {
        CEnvironmentCycle::Update();
        return CEnvironmentCycle::current;
    }
    // The ambient value a table byte gives after the conversion.
    static float Ambient(float tableValue) { return std::trunc(tableValue) / 255.0f; }

    CEnvironmentCycleTables* saved = nullptr;
};

TEST_F(EnvironmentCycleTest, HoursAndWeatherBlendTheirEntries)
{
    struct Case {
        int32_t hours, minutes;
        int32_t oldType, newType;
        float interpolation;
        float expected;   // ambient table value
        const char* what;
    };
    // Slot s has the value 10 x (s + 1) in row 0 and 100 + 10 x s in row 5.
    for (int32_t s = 0; s < CYCLE_SLOTS; ++s) {
        SetEntry(s, 0, static_cast<uint8_t>(10 * (s + 1)), 300);
        SetEntry(s, 5, static_cast<uint8_t>(100 + 10 * s), 300);
    }
    // The weights come from where the time lies in its slot. 23:30 with weight 0.75 means slot 7
    // starts at 22:00: 1.5 of the 2 hours to midnight have passed, giving 80 x 0.25 + 10 x 0.75 =
    // 27.5.
    const Case cases[] = {
        {12, 0, 0, 0, 0.0f, 50.0f, "12:00 is slot 4 exactly"},
        {15, 30, 0, 0, 0.0f, 50.0f * 0.5f + 60.0f * 0.5f, "halfway from 12 to 19"},
        {23, 30, 0, 0, 0.0f, 80.0f * 0.25f + 10.0f * 0.75f, "23:30 blends slot 7 toward slot 0 with 0.75"},
        {5, 30, 0, 0, 0.0f, 20.0f * 0.5f + 30.0f * 0.5f, "5:30 is halfway through the one-hour slot"},
        {12, 0, 0, 5, 0.25f, 50.0f * 0.75f + 140.0f * 0.25f, "a quarter of the way to the new weather"},
        {12, 0, 5, 5, 1.0f, 140.0f, "the new weather whole"},
    };
    for (const Case& c : cases) {
        CTimeOfDay::hours = static_cast<uint8_t>(c.hours);
        CTimeOfDay::minutes = static_cast<uint8_t>(c.minutes);
        CWeatherSystem::oldWeatherType = static_cast<uint16_t>(c.oldType);
        CWeatherSystem::newWeatherType = static_cast<uint16_t>(c.newType);
        CWeatherSystem::interpolation = c.interpolation;
        const CEnvironmentRecord& r = Run();
        // The four checks differ in rounding. For the quarter weather blend the value is 72.5: the
        // ambient drops the fraction and becomes 72 / 255, the sky top is the whole number 72, and
        // the water and colour matrix keep the half.
        EXPECT_NEAR(r.ambient[0], Ambient(c.expected), 1e-5f) << c.what;
        EXPECT_NEAR(r.water[0], c.expected, 1e-3f) << c.what;
        EXPECT_EQ(r.skyTop[0], static_cast<uint16_t>(c.expected)) << c.what;
        EXPECT_NEAR(r.colourMatrix[0][0], c.expected / 100.0f, 1e-4f) << c.what;
    }
}

// The sizes and brightnesses stored in tenths stay in tenths: the sun, the lamps and the traffic lights divide them
// by 10 where they use them.
TEST_F(EnvironmentCycleTest, TenthsColumnsKeepTheirTenths)
{
    // Byte 0xF6 is read as signed in column 24 and gives -10, while 200 in column 30 stays 200. A
    // change of either column's signedness shows up in these two cases.
    const struct {
        int32_t column;
        uint8_t stored;
        float CEnvironmentRecord::*field;
        float expected;
    } cases[] = {
        {22, 10, &CEnvironmentRecord::sunSize, 10.0f},
        {23, 15, &CEnvironmentRecord::spriteSize, 15.0f},
        {24, 5, &CEnvironmentRecord::spriteBrightness, 5.0f},
        {24, 0xF6, &CEnvironmentRecord::spriteBrightness, -10.0f},
        {30, 200, &CEnvironmentRecord::lightsOnGroundBrightness, 200.0f},
    };
    for (const auto& c : cases) {
        // All slots of row 0 get the byte, so the direct read of slot 4 and the full update must
        // agree. The second check shows that blending keeps the scale too.
        for (int32_t s = 0; s < CYCLE_SLOTS; ++s)
            environmentCycleTables.bytes[c.column][s][0] = c.stored;
        CEnvironmentRecord entry;
        CEnvironmentCycle::GetEntry(&entry, 4, 0);
        EXPECT_EQ(entry.*c.field, c.expected) << "column " << c.column;
        EXPECT_EQ(Run().*c.field, c.expected) << "column " << c.column;
    }
}

TEST_F(EnvironmentCycleTest, OldStormyWeatherBlendsTowardTheClearRowsWithCameraHeight)
{
    SetRow(0, 20, 300);
    SetRow(1, 40, 300);
    SetRow(2, 200, 300);
    SetRow(3, 220, 300);
    struct Case {
        int32_t type;
        float z;
        float expected;
    };
    // Type 3 moves toward row 1 and type 2 toward row 0. The weight is 0 at height 10, a half at
    // 120 and 1 at 400, so type 3 at 120 gives 110 + 20 = 130. Type 4 keeps its own row's 100 even
    // at 400.
    const Case cases[] = {{3, 10.0f, 220.0f}, {3, 120.0f, 0.5f * 220.0f + 0.5f * 40.0f}, {3, 400.0f, 40.0f},
                          {2, 120.0f, 0.5f * 200.0f + 0.5f * 20.0f}, {4, 400.0f, 100.0f}};
    for (const Case& c : cases) {
        CWeatherSystem::oldWeatherType = CWeatherSystem::newWeatherType = static_cast<uint16_t>(c.type);
        SetCamera(0.0f, 0.0f, c.z, 0.0f);
        EXPECT_NEAR(Run().water[0], c.expected, 1e-3f) << c.type << " at " << c.z;
    }
}

TEST_F(EnvironmentCycleTest, FarClipIsCappedByVisualQualityAndRaisedWhileLookingDown)
{
    // A stored clip of 2000 lies above all four caps, so what comes back is the cap itself.
    SetRow(0, 100, 2000);
    const float caps[4] = {450.0f, 625.0f, 720.0f, 800.0f};
    for (int32_t q = 0; q < 4; ++q) {
        CMobileSettings::rows[CMobileSettings::kVisualQuality].value = q;
        EXPECT_FLOAT_EQ(Run().farClip, caps[q]) << "quality " << q;
    }
    CMobileSettings::rows[CMobileSettings::kVisualQuality].value = 0;
    SetCamera(0.0f, 0.0f, 10.0f, -0.95f);
    // Seventy updates are more than the counter's limit of 64, so this checks both that it rises
    // once per update and that it stops there. At quality 0 the cap would be 450, yet the full
    // counter gives 650.
    for (int32_t i = 0; i < 70; ++i)
        Run();
    EXPECT_EQ(CEnvironmentCycle::viewDownCounter, 64);
    EXPECT_FLOAT_EQ(Run().farClip, 650.0f) << "64 x 10.15625";
    SetCamera(0.0f, 0.0f, 10.0f, 0.0f);
    Run();
    EXPECT_EQ(CEnvironmentCycle::viewDownCounter, 63) << "looking level again lowers the counter";
    CCutscenePlayer::cutsceneRunning = 1;
    Run();
    EXPECT_EQ(CEnvironmentCycle::viewDownCounter, 64) << "a cutscene counts as looking down";
    CCutscenePlayer::cutsceneRunning = 0;
}

TEST_F(EnvironmentCycleTest, ColourBoxesChangeTheRecordNearThem)
{
    SetRow(0, 100, 600);
    SetEntry(3, 21, 200, 300);   // extra set 3
    SetEntry(1, 22, 50, 500);    // extra set 9
    // Box A holds set 3 at full strength; box B, added later over the same ground, set 9 at half strength.
    CEnvironmentCycle::AddColourBox(CVec3(-10, -10, -10), CVec3(10, 10, 10), 0, 3, 100.0f, 30.0f, 1.0f);
    // Set 9 is slot 1 of row 22, since 9 = 8 + 1 and row 22 holds the second eight sets. Set 3 is
    // slot 3 of row 21.
    CEnvironmentCycle::AddColourBox(CVec3(-5, -5, -5), CVec3(5, 5, 5), 0, 9, 50.0f, 30.0f, 1.0f);
    SetCamera(0.0f, 0.0f, 0.0f, 0.0f);
    // Both boxes contain the origin, and the newer one wins with its strength of 50 percent: 50 +
    // 25 = 75, not a mix with box A's 200.
    EXPECT_NEAR(Run().water[0], 0.5f * 100.0f + 0.5f * 50.0f, 1e-3f) << "the later box of two containing the point";
    EXPECT_NEAR(CEnvironmentCycle::current.farClip, 0.5f * 600.0f + 0.5f * 500.0f, 1e-3f);

    SetCamera(8.0f, 0.0f, 0.0f, 0.0f);
    EXPECT_NEAR(Run().water[0], 200.0f, 1e-3f) << "outside the later box's core, inside the first";
    // Beyond the first box by 15 in x: weight 1 - 15 / 30; box B is 20 away.
    SetCamera(25.0f, 0.0f, 0.0f, 0.0f);
    // Box A is 15 of its 30 units of falloff away, so its full strength is halved: 50 + 100 = 150
    // for the water and 300 + 150 = 450 for the clip.
    EXPECT_NEAR(Run().water[0], 0.5f * 100.0f + 0.5f * 200.0f, 1e-3f);
    EXPECT_NEAR(CEnvironmentCycle::current.farClip, 600.0f * 0.5f + 0.5f * 300.0f, 1e-3f) << "toward the lower clip";
    // Height counts three times: 5 above in z is beyond the falloff's third.
    SetCamera(0.0f, 0.0f, 20.1f, 0.0f);
    EXPECT_NEAR(Run().water[0], 100.0f, 1e-3f);

    // A lod box doubles the lod scale inside; a far-clip box lowers the clip.
    CEnvironmentCycle::colourBoxCount = 0;
    // Set -1 with strength 0 leaves the colours out, so this box acts only through its clip of 250
    // and its lod scale of 2.
    CEnvironmentCycle::AddColourBox(CVec3(-10, -10, -10), CVec3(10, 10, 10), 250, -1, 0.0f, 10.0f, 2.0f);
    SetCamera(0.0f, 0.0f, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ(Run().lodScale, 2.0f);
    EXPECT_FLOAT_EQ(CEnvironmentCycle::current.farClip, 250.0f);

    // The table holds 32 boxes; more are dropped.
    CEnvironmentCycle::colourBoxCount = 0;
    for (int32_t i = 0; i < 40; ++i)
        CEnvironmentCycle::AddColourBox(CVec3(0, 0, 0), CVec3(1, 1, 1), 0, -1, 0.0f, 1.0f, 1.0f);
    EXPECT_EQ(CEnvironmentCycle::colourBoxCount, CEnvironmentCycle::kBoxCapacity);
    // The table is full, so this box must not land in an existing entry either. Entry 0 still
    // holds the 32 that a scale of 1.0 is stored as.
    CEnvironmentCycle::AddColourBox(CVec3(0, 0, 0), CVec3(1, 1, 1), 0, -1, 0.0f, 1.0f, 5.0f);
    EXPECT_EQ(CEnvironmentCycle::colourBoxes[0].lod, 32);
}

TEST_F(EnvironmentCycleTest, ExtraColourSetsSelectTheirRowAndSlotAndFadeOverTime)
{
    struct Case {
        int32_t index, slot, row;
    };
    // The index splits into slot = index mod 8 and row = 21 + index / 8, so 15 gives slot 7 of row
    // 22. Passing 0 as the second argument skips the fade: the blend is 1 at once.
    for (const Case& c : {Case{9, 1, 22}, Case{7, 7, 21}, Case{0, 0, 21}, Case{15, 7, 22}}) {
        CEnvironmentCycle::SetExtraColours(c.index, 0);
        EXPECT_EQ(CEnvironmentCycle::extraHourSlot, c.slot) << c.index;
        EXPECT_EQ(CEnvironmentCycle::extraRow, c.row) << c.index;
        EXPECT_EQ(CEnvironmentCycle::extraActive, 1);
        EXPECT_EQ(CEnvironmentCycle::extraBlend, 1.0f);
    }
    // The last valid set is still active after the loop. Without this reset the checks for bad
    // indices would find extraActive at 1.
    CEnvironmentCycle::ResetOverride();
    for (int32_t bad : {-1, 16, 100}) {
        CEnvironmentCycle::SetExtraColours(bad, 0);
        EXPECT_EQ(CEnvironmentCycle::extraActive, 0) << bad << " is no set";
    }

    SetRow(0, 100, 300);
    SetEntry(1, 22, 200, 300);
    CEnvironmentCycle::SetExtraColours(9, 1);
    for (int32_t i = 0; i < 60; ++i)
        Run();
    // With a time step of 1 the blend rises by 1/120 per update, so 60 updates give 0.5. The next
    // hundred would pass 1, which shows that it stops there.
    EXPECT_NEAR(CEnvironmentCycle::extraBlend, 0.5f, 1e-4f);
    EXPECT_NEAR(CEnvironmentCycle::current.water[0], 150.0f, 0.1f);
    for (int32_t i = 0; i < 100; ++i)
        Run();
    EXPECT_EQ(CEnvironmentCycle::extraBlend, 1.0f);
    EXPECT_NEAR(CEnvironmentCycle::current.water[0], 200.0f, 1e-3f);
    EXPECT_NEAR(CEnvironmentCycle::EvaluateAt(0, 0, 0), 300.0f, 1e-3f);
    EXPECT_EQ(CEnvironmentCycle::extraActive, 1) << "EvaluateAt restores the override";
    EXPECT_EQ(CEnvironmentCycle::extraBlend, 1.0f);

    CEnvironmentCycle::ClearExtraColours(1);
    for (int32_t i = 0; i < 60; ++i)
        Run();
    EXPECT_NEAR(CEnvironmentCycle::extraBlend, 0.5f, 1e-4f) << "keeping the blend fades out";
    CEnvironmentCycle::ClearExtraColours(0);
    EXPECT_EQ(CEnvironmentCycle::extraBlend, 0.0f);
    EXPECT_NEAR(Run().water[0], 100.0f, 1e-3f);

    // A set with a black sky leaves the sky colours alone.
    SetEntry(2, 21, 0, 300);
    // Set 2 is the entry just written, all zero. The water goes fully to 0 while the sky top keeps
    // row 0's 100.
    CEnvironmentCycle::SetExtraColours(2, 0);
    const CEnvironmentRecord& r = Run();
    EXPECT_EQ(r.skyTop[0], 100);
    EXPECT_NEAR(r.water[0], 0.0f, 1e-3f);
}

TEST_F(EnvironmentCycleTest, UnderwaterAndEnclosedBlends)
{
    SetRow(0, 100, 300);
    SetRow(20, 20, 300);
    SetEntry(1, 22, 200, 300);
    // Row 20 is the underwater row: a quarter of it gives 75 + 5 = 80. The enclosed blend below
    // uses slot 1 of row 22 instead, where half of 200 and half of 100 make 150.
    CWeatherSystem::underwaterness = 0.25f;
    EXPECT_NEAR(Run().water[0], 0.75f * 100.0f + 0.25f * 20.0f, 1e-3f);
    CWeatherSystem::underwaterness = 0.0f;
    CWeatherSystem::enclosedAmount = 0.5f;
    EXPECT_NEAR(Run().water[0], 150.0f, 1e-3f);
}

TEST_F(EnvironmentCycleTest, BrightnessOptionScalesOrRaisesTheAmbient)
{
    SetRow(0, 51, 300);   // 0.2 after conversion
    struct Case {
        int32_t brightness;
        float expected;
    };
    const Case cases[] = {
        {60, 0.2f},                     // unchanged
        {0, 0.2f * 0.2f},               // x (0 / 60 x 0.8 + 0.2)
        {30, 0.2f * 0.6f},
        {100, 0.2f + 3.0f * 0.2f - 0.2f},   // o = 3: o x max - max added
    };
    for (const Case& c : cases) {
        CMobileSettings::rows[CMobileSettings::kBrightness].value = c.brightness;
        const CEnvironmentRecord& r = Run();
        EXPECT_NEAR(r.ambient[0], c.expected, 1e-5f) << c.brightness;
        EXPECT_NEAR(r.rawAmbient[0], 0.2f, 1e-5f) << "the light queries read the ambient before the option";
        EXPECT_NEAR(CEnvironmentCycle::QueryLightRed(), 0.2f, 1e-5f);
    }
    // The last case left the option at 100, and the delta is what it added: 0.6 - 0.2 = 0.4. The
    // dark check below needs that same setting.
    EXPECT_NEAR(CEnvironmentCycle::brightnessDelta[0], 0.4f, 1e-5f);
    // Darkness is lifted to the option's floor: g = (3 - 1) x 0.06.
    SetRow(0, 0, 300);
    const CEnvironmentRecord& dark = Run();
    EXPECT_NEAR(dark.ambient[0], 0.12f, 1e-5f);
}

TEST_F(EnvironmentCycleTest, MapEdgeScalesLodAndSunRingAdvancesOnEveryCall)
{
    struct Case {
        float x, y, lod;
    };
    // The cases fit a scale of 1 plus the distance beyond 3000, summed over both axes and divided
    // by 1000: 500 for 3500, and 200 + 300 for the corner. At 5000 it has reached its limit of 2.
    for (const Case& c : {Case{0, 0, 1.0f}, Case{3500, 0, 1.5f}, Case{-3200, 3300, 1.5f}, Case{5000, 0, 2.0f}}) {
        SetCamera(c.x, c.y, 10.0f, 0.0f);
        EXPECT_FLOAT_EQ(Run().lodScale, c.lod) << c.x << " " << c.y;
    }
    const int32_t before = CEnvironmentCycle::sunIndex;
    Run();
    CEnvironmentCycle::EvaluateAt(0, 0, 0);
    // The mask of 15 wraps the index round a ring of 16 directions. EvaluateAt takes a step as
    // well as Update, so the index has moved by two.
    EXPECT_EQ(CEnvironmentCycle::sunIndex, (before + 2) & 15);
    // At noon the sun stands at (sin pi + 0.7, -0.7, 0.2 - cos pi) made unit.
    const float* sun = CEnvironmentCycle::sunDirections[CEnvironmentCycle::sunIndex];
    const float len = std::sqrt(0.49f + 0.49f + 1.44f);
    EXPECT_NEAR(sun[0], 0.7f / len, 1e-4f);
    EXPECT_NEAR(sun[2], 1.2f / len, 1e-4f);
}

TEST_F(EnvironmentCycleTest, VisionModesOverwriteTheCurrentRecord)
{
    SetRow(0, 100, 300);
    CPostProcessing::nightVision = 1;
    const CEnvironmentRecord& r = Run();
    EXPECT_FLOAT_EQ(r.ambient[1], 0.4f);
    EXPECT_FLOAT_EQ(r.ambient[0], 0.0f);
    EXPECT_EQ(r.skyTop[1], 128);
    // The flags are swapped before the next update, so the blue infrared values below can't come
    // from night vision, which wrote green.
    CPostProcessing::nightVision = 0;
    CPostProcessing::infrared = 1;
    Run();
    EXPECT_FLOAT_EQ(r.objectAmbient[2], 1.0f);
    EXPECT_EQ(r.skyBottom[2], 128);
    EXPECT_EQ(r.shadowStrength, 0);
    // Infrared is still on here. Suppression alone must bring back the plain blended ambient.
    CPostProcessing::suppressed = true;
    Run();
    EXPECT_NEAR(r.ambient[0], Ambient(100.0f), 1e-5f) << "a cutscene keeps the plain record";
    CPostProcessing::infrared = 0;
    CPostProcessing::suppressed = false;
}

} // namespace
