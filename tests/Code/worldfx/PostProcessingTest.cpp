/*
 * Drives the colour matrix of the post-processing pass and the scene light colours of the vision
 * modes, and compares them with values worked out by hand. The fixture puts the shared static
 * state (environment record, fades, clock, options) into a neutral condition in which a rendered
 * frame gives the identity matrix, so a test changes one input, renders and sees that input's
 * effect alone. With the time step at 1, fades are counted in frames. The last tests swap local
 * lights into the scene's light state and read back the tint, including the cooling of a dead ped
 * in a small test world.
 */
#include <gtest/gtest.h>

#include "Code/Core/FrameClock.h"
#include "Code/Core/MobileSettings.h"
#include "Code/objects/WeaponData.h"
#include "Code/objects/WeaponInstance.h"
#include "Code/peds/PedEntity.h"
#include "Code/peds/PedSpawner.h"
#include "Code/render/Emu3DTarget.h"
#include "Code/render/GamePipelines.h"
#include "Code/render/SceneLights.h"
#include "Code/scene/CutscenePlayer.h"
#include "Code/worldfx/EnvironmentCycle.h"
#include "Code/worldfx/PostProcessing.h"
#include "tests/Code/peds/PedTestWorld.h"

namespace {

using Matrix = float[3][4];

class PostProcessingTest : public ::testing::Test {
protected:
    // Both brightness 60 and the equal filters are neutral, which the tests rely on: any other
    // brightness would scale or shift each expected matrix.
    void SetUp() override
    {
        savedTarget = gEmu3DTarget;
        CEnvironmentRecord& r = CEnvironmentCycle::current;
        r = CEnvironmentRecord{};
        // An identity in the record leaves the filters, options and modes as the only sources of a
        // changed matrix.
        for (int32_t m = 0; m < 3; ++m)
            for (int32_t c = 0; c < 4; ++c)
                r.colourMatrix[m][c] = m == c ? 1.0f : 0.0f;
        SetFilters(100, 100, 100, 128);
        CPostProcessing::Reset();
        // At rest, neither fade adds its switch-on or switch-off brightening to the first frame.
        CPostProcessing::nightVisionFade = CPostProcessing::infraredFade = CPostProcessing::kFadeRest;
        CPostProcessing::flashLevel = 0.0f;
        CPostProcessing::pauseBlend = 0.0f;
        CPedSpawner::riotAmbientFactor = 1.0f;
        CFrameClock::timeStep = 1.0f;
        CFrameClock::userPause = 0;
        CFrameClock::codePause = 0;
        CCutscenePlayer::cutsceneRunning = 0;
        CWeaponData::photoFlash = 0;
        CWeaponData::photoFlashFrames = 0;
        CMobileSettings::rows[CMobileSettings::kVisualQuality].value = 0;
        CMobileSettings::rows[CMobileSettings::kBrightness].value = 60;
        CMobileSettings::rows[CMobileSettings::kDebugDisplay].value = 0;
    }
    void TearDown() override
    {
        // The order matters: Render writes its grading into gEmu3DTarget, so the saved target goes
        // back last or this frame would overwrite it.
        CPostProcessing::Reset();
        CPostProcessing::Render();
        CCutscenePlayer::cutsceneRunning = 0;
        CFrameClock::userPause = 0;
        CMobileSettings::rows[CMobileSettings::kBrightness].value = 0;
        gEmu3DTarget = savedTarget;
    }
    // Writes the same colour to both filters, so a test can treat them as one.
    static void SetFilters(float r, float g, float b, float a)
    {
        const float f[4] = {r, g, b, a};
        for (int32_t c = 0; c < 4; ++c)
            CEnvironmentCycle::current.colourFilter1[c] = CEnvironmentCycle::current.colourFilter2[c] = f[c];
    }
    // Returns a reference to the static matrix, not a copy. A test that keeps it, as with m, sees
    // the new values after each later Frame call.
    static const Matrix& Frame()
    {
        CPostProcessing::Render();
        return CPostProcessing::matrix;
    }
    Emu3DTargetState savedTarget{};
    // Compares with the identity scaled by the diagonal d and shifted by the offset o.
    static void ExpectPlain(const Matrix& m, float d, float o, const char* what)
    {
        for (int32_t r = 0; r < 3; ++r)
            for (int32_t c = 0; c < 4; ++c)
                EXPECT_NEAR(m[r][c], c == 3 ? o : (r == c ? d : 0.0f), 1e-4f) << what << " [" << r << "][" << c << "]";
    }
};

TEST_F(PostProcessingTest, FiltersAndBrightnessOption)
{
    ExpectPlain(Frame(), 1.0f, 0.0f, "a neutral filter leaves the diagonal");
    // A zero colour has no length to normalise by, yet the result has to stay the identity rather
    // than turn black or NaN.
    SetFilters(0, 0, 0, 0);
    ExpectPlain(Frame(), 1.0f, 0.0f, "filters of no colour change nothing");

    // The colour counts by its direction: pure red has unit length and is scaled by 1.732, so red
    // is 0.4 x (1.5 + 1.732) = 1.2928, while green and blue keep 0.4 x 1.5 = 0.6.
    SetFilters(255, 0, 0, 1);
    const Matrix& red = Frame();
    EXPECT_NEAR(red[0][0], 0.4f * (1.5f + 1.732f), 1e-4f);
    EXPECT_NEAR(red[1][1], 0.6f, 1e-4f);
    EXPECT_NEAR(red[2][2], 0.6f, 1e-4f);
    CPedSpawner::riotAmbientFactor = 0.6f;
    EXPECT_NEAR(Frame()[0][0], 0.4f * (1.5f + 1.732f), 1e-4f) << "the riot darkening scales both red sums alike";
    SetFilters(100, 100, 100, 128);

    struct Case {
        int32_t value;
        float diagonal, offset;
    };
    // 60 is the neutral point. Below it the diagonal falls towards 0.75, so 30 gives 0.75 + 0.25 x
    // 30 / 60 = 0.875; above it the diagonal stays at 1 and an offset grows, 0.125 at 100.
    for (const Case& c : {Case{60, 1.0f, 0.0f}, Case{0, 0.75f, 0.0f}, Case{30, 0.875f, 0.0f}, Case{100, 1.0f, 0.125f}}) {
        CMobileSettings::rows[CMobileSettings::kBrightness].value = c.value;
        ExpectPlain(Frame(), c.diagonal, c.offset, "brightness");
    }
}

TEST_F(PostProcessingTest, NightVisionFadesInAndBrightensAfterSwitchingOff)
{
    CPostProcessing::SetNightVision(true);
    EXPECT_TRUE(CPostProcessing::IsVisionModeOn());
    const Matrix& m = Frame();
    // The fade has already taken one step when the matrix is built, hence 49 and not 50: 1 + 0.02
    // x 49 = 1.98, with an offset of 0.343.
    EXPECT_NEAR(m[1][1], 1.0f + 0.02f * 49.0f, 1e-4f) << "the green row starts nearly doubled";
    EXPECT_NEAR(m[1][3], 0.007f * 49.0f, 1e-4f);
    EXPECT_NEAR(m[0][0], 0.125f, 1e-4f);
    EXPECT_NEAR(m[2][2], 0.125f, 1e-4f);
    // Ten frames more than the fade needs, so this also checks that it stops at its end and does
    // not run below it.
    for (int32_t i = 0; i < 60; ++i)
        Frame();
    EXPECT_NEAR(m[1][1], 1.0f, 1e-4f) << "plain green after 50 steps";
    EXPECT_NEAR(m[1][3], 0.0f, 1e-4f);

    CPostProcessing::SetNightVision(false);
    Frame();
    // After switching off, the fade moves by half a step a frame: 49.5 / 100 = 0.495 on the first
    // one, giving a diagonal of 2.287 and an offset of 0.198.
    const float g = (50.0f - 0.5f) / 100.0f;
    ExpectPlain(m, 1.0f + 2.6f * g, 0.4f * g, "switching off brightens");
    // With the frame above this makes 100 steps of 0.5, which use up the whole 50.
    for (int32_t i = 0; i < 99; ++i)
        Frame();
    ExpectPlain(m, 1.0f, 0.0f, "the brightening is gone after 100 steps");

    // A script fade works only outside the vision modes.
    CPostProcessing::SetNightVision(true);
    for (int32_t i = 0; i < 60; ++i)
        Frame();
    // A negative amount selects the default of 170. The amount is stored even while night vision
    // hides its effect.
    CPostProcessing::SetFilterFade(true, -1);
    EXPECT_EQ(CPostProcessing::filterFadeAmount, 170);
    EXPECT_NEAR(Frame()[1][1], 1.0f, 1e-4f);
    CPostProcessing::SetNightVision(false);
    // Skips the brightening that follows switching off, which would otherwise be mixed into the
    // fade's diagonal of (255 - 170) / 255 = 1/3.
    CPostProcessing::nightVisionFade = CPostProcessing::kFadeRest;
    ExpectPlain(Frame(), 85.0f / 255.0f, 0.0f, "fade 170");
    // Amounts above 255 are clamped; unclamped, 300 would give a negative diagonal.
    CPostProcessing::SetFilterFade(true, 300);
    ExpectPlain(Frame(), 0.0f, 0.0f, "fade 255 is black");
}

TEST_F(PostProcessingTest, InfraredAndCutsceneSuppression)
{
    CPostProcessing::SetNightVision(true);
    CPostProcessing::SetInfrared(true);
    EXPECT_EQ(CPostProcessing::nightVision, 0) << "one mode at a time";
    const Matrix& m = Frame();
    EXPECT_NEAR(m[1][1], 0.125f, 1e-4f);
    EXPECT_NEAR(m[0][0], 6.0f, 1e-4f);
    EXPECT_NEAR(m[2][3], 0.017f * 49.0f, 1e-4f);

    // Starting the fade at rest lets the check below show that suppressed frames leave it there.
    CPostProcessing::infraredFade = CPostProcessing::kFadeRest;
    CCutscenePlayer::cutsceneRunning = 1;
    ExpectPlain(Frame(), 1.0f, 0.0f, "a cutscene suppresses the modes");
    EXPECT_FALSE(CPostProcessing::IsVisionModeOn());
    EXPECT_EQ(CPostProcessing::infraredFade, CPostProcessing::kFadeRest);
    // The fixture does not save gDayNightFactor, so this test keeps the value and puts it back at
    // its end.
    const float night = gDayNightFactor;
    CPostProcessing::ForceNightLook();
    EXPECT_EQ(gDayNightFactor, night) << "nor forces the night look";
    CCutscenePlayer::cutsceneRunning = 0;
    Frame();
    // A value other than 0 or 1 shows that restoring brings back what was there before and not a
    // fixed default.
    gDayNightFactor = 0.25f;
    CPostProcessing::ForceNightLook();
    EXPECT_EQ(gDayNightFactor, 1.0f);
    CPostProcessing::RestoreNightLook();
    EXPECT_EQ(gDayNightFactor, 0.25f);
    gDayNightFactor = night;
}

// The photo's flash is full for its two frames (the player's frame counts them down) and then decays.
TEST_F(PostProcessingTest, CameraFlashLastsItsFramesAndDecaysWithinAFewMore)
{
    CWeaponData::photoFlash = 1;
    CWeaponData::photoFlashFrames = 2;
    ExpectPlain(Frame(), 1.0f, 1.0f, "the flash's first frame");
    EXPECT_EQ(CWeaponData::photoFlash, 1) << "the pass only reads the request";
    EXPECT_EQ(CWeaponData::photoFlashFrames, 2);
    // Rendering does not count the flash down; this call does, once a frame. Of the two frames the
    // first call leaves one, and the second call clears the request.
    CWeaponInstance::CountDownCameraFlash();
    ExpectPlain(Frame(), 1.0f, 1.0f, "its second frame");
    CWeaponInstance::CountDownCameraFlash();
    EXPECT_EQ(CWeaponData::photoFlash, 0);
    // Each step divides by 1.9 and takes off 0.06. The start, 1.519, lies above the full offset of
    // 1; the loop then expects 0.739, 0.329 and 0.113. The next step would be about -0.0004, so
    // the frame after the loop expects 0.
    float level = 3.0f / 1.9f - 0.06f;
    for (int32_t frame = 0; frame < 3; ++frame) {
        level = level / 1.9f - 0.06f;
        ExpectPlain(Frame(), 1.0f, level, "decaying");
    }
    ExpectPlain(Frame(), 1.0f, 0.0f, "gone");
}

TEST_F(PostProcessingTest, PauseDesaturatesAndTheDeviceGetsMatrixOrGains)
{
    // At quality 3 the device takes the full matrix, which desaturation needs because it mixes the
    // channels. At quality 2, further down, it gets only a gain and an offset per channel.
    CMobileSettings::rows[CMobileSettings::kVisualQuality].value = 3;
    CFrameClock::userPause = 1;
    const Matrix& m = Frame();
    // One frame moves the blend by 0.032. The red row is then 0.968 of the identity plus 0.032 of
    // the grey weights: 0.968 + 0.032 x 0.54 = 0.985 on the diagonal.
    EXPECT_NEAR(CPostProcessing::pauseBlend, 0.032f, 1e-6f);
    // The neutral tint is 1 to within 1.732 / sqrt(3).
    EXPECT_NEAR(m[0][0], 0.968f + 0.032f * 0.54f, 1e-4f);
    EXPECT_NEAR(m[0][1], 0.032f * 0.33f, 1e-5f);
    EXPECT_EQ(gEmu3DTarget.grading, 1);
    EXPECT_NEAR(gEmu3DTarget.redGrade[0], m[0][0], 1e-6f);
    EXPECT_NEAR(gEmu3DTarget.blur, 3.4f * 0.032f, 1e-6f);
    // The blend reaches its limit of 0.8 after 25 frames (0.8 / 0.032); the rest check that it
    // holds there.
    for (int32_t i = 0; i < 40; ++i)
        Frame();
    EXPECT_FLOAT_EQ(CPostProcessing::pauseBlend, 0.8f);

    // The user pause is still on, so the debug display alone drops the blend, in one frame and
    // without fading out.
    CMobileSettings::rows[CMobileSettings::kDebugDisplay].value = 1;
    Frame();
    EXPECT_EQ(CPostProcessing::pauseBlend, 0.0f) << "not with the debug display";
    CMobileSettings::rows[CMobileSettings::kDebugDisplay].value = 0;
    CFrameClock::userPause = 0;

    CMobileSettings::rows[CMobileSettings::kVisualQuality].value = 2;
    CMobileSettings::rows[CMobileSettings::kBrightness].value = 100;
    Frame();
    EXPECT_EQ(gEmu3DTarget.grading, 0);
    // The gain is the matrix diagonal and the added part its offset, here the 1 and 0.125 of
    // brightness 100.
    EXPECT_NEAR(gEmu3DTarget.contrastMult[1], 1.0f, 1e-4f);
    EXPECT_NEAR(gEmu3DTarget.contrastAdd[2], 0.125f, 1e-6f);
}

TEST_F(PostProcessingTest, VisionModesRecolourTheSceneLightsAroundAnEntity)
{
    SgLight ambient{}, directional{};
    SceneLightState& lights = gSceneLights;
    // The scene state will point at locals, so the old pointers must be back before the test
    // returns. Use EXPECT and not ASSERT in between: a failed ASSERT returns early and leaves the
    // pointers dangling.
    SgLight* const saved[2] = {lights.ambient, lights.directional};
    lights.ambient = &ambient;
    lights.directional = &directional;
    const SgColourF grey{0.5f, 0.5f, 0.5f, 1.0f};
    auto expect = [&](float r, float g, float b, const char* what) {
        for (const SgLight* light : {&ambient, &directional}) {
            EXPECT_EQ(light->colour.red, r) << what;
            EXPECT_EQ(light->colour.green, g) << what;
            EXPECT_EQ(light->colour.blue, b) << what;
        }
    };
    ambient.colour = directional.colour = grey;
    CPostProcessing::TintEntityLights();
    CPostProcessing::SetColdLights();
    CPostProcessing::SetPedHeatLights(nullptr);
    CPostProcessing::RestorePedLights();
    expect(0.5f, 0.5f, 0.5f, "no mode changes nothing");

    CPostProcessing::SetNightVision(true);
    CPostProcessing::TintEntityLights();
    expect(0.0f, 1.0f, 0.0f, "night vision is green");
    // Tinting overwrites the colours and is not undone here, so each mode starts from grey again.
    ambient.colour = directional.colour = grey;
    CPostProcessing::SetInfrared(true);
    CPostProcessing::SetColdLights();
    expect(0.0f, 0.0f, 1.0f, "infrared is cold blue");
    ambient.colour = directional.colour = grey;
    // A null ped is treated as a living one.
    CPostProcessing::SetPedHeatLights(nullptr);
    expect(1.0f, 0.0f, 0.0f, "a living ped glows in the hot colour");
    CPostProcessing::RestorePedLights();
    expect(0.5f, 0.5f, 0.5f, "and the colours come back");

    lights.ambient = saved[0];
    lights.directional = saved[1];
}

// A dead ped's heat fades from red to blue over the ten seconds after its death, whenever it was last hurt.
class PedHeatLightsTest : public PostProcessingTest, public PedTestWorld {
protected:
    // The world is built on top of the neutral state and torn down before it, in reverse order.
    void SetUp() override
    {
        PostProcessingTest::SetUp();
        SetUpWorld();
    }
    void TearDown() override
    {
        TearDownWorld();
        CFrameClock::gameTimeMs = 0;
        PostProcessingTest::TearDown();
    }
};

TEST_F(PedHeatLightsTest, ADeadPedCoolsFromItsTimeOfDeath)
{
    SgLight ambient{}, directional{};
    SceneLightState& lights = gSceneLights;
    SgLight* const saved[2] = {lights.ambient, lights.directional};
    lights.ambient = &ambient;
    lights.directional = &directional;
    CPostProcessing::SetInfrared(true);

    constexpr uint32_t kDied = 200000;
    CPedEntity* ped = Ped(4, CVec3(0.0f, 0.0f, 0.0f));
    ped->pedState = PED_DEAD;
    // Measured from this time the ped would already be 60 seconds cold and fully blue at its
    // death, so the first case fails if the wrong field is read.
    ped->lastDamageTime = static_cast<int32_t>(kDied - 60000);   // hurt long before it died
    ped->bloodyFootprintCountdown = static_cast<int32_t>(kDied);   // the time of death
    struct Case {
        uint32_t after;
        float red, blue;
    } cases[] = {{0, 1.0f, 0.0f}, {2500, 0.75f, 0.25f}, {5000, 0.5f, 0.5f}, {10000, 0.0f, 1.0f}, {30000, 0.0f, 1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.after);
        CFrameClock::gameTimeMs = kDied + c.after;
        ambient.colour = directional.colour = SgColourF{0.5f, 0.5f, 0.5f, 1.0f};
        CPostProcessing::SetPedHeatLights(ped);
        for (const SgLight* light : {&ambient, &directional}) {
            EXPECT_NEAR(light->colour.red, c.red, 1e-5f);
            EXPECT_EQ(light->colour.green, 0.0f);
            EXPECT_NEAR(light->colour.blue, c.blue, 1e-5f);
        }
        CPostProcessing::RestorePedLights();
        EXPECT_EQ(ambient.colour.red, 0.5f) << "and the colours come back";
    }

    // A living ped glows in the hot colour whatever the field holds.
    ped->pedState = PED_IDLE;
    // The clock still stands 30 seconds after the death, where a dead ped would be blue, so the
    // red comes from the ped's state alone.
    CPostProcessing::SetPedHeatLights(ped);
    EXPECT_EQ(ambient.colour.red, 1.0f);
    EXPECT_EQ(ambient.colour.blue, 0.0f);
    CPostProcessing::RestorePedLights();

    lights.ambient = saved[0];
    lights.directional = saved[1];
}

} // namespace
