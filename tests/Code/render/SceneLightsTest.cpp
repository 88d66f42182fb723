/*
 * Checks how scene lighting turns the environment cycle, the weather and the current area into
 * light colours, directions and on/off flags. The code under test works on globals, so the fixture
 * builds a fresh set of lights in gSceneLights and resets the inputs before each test. A test then
 * writes the cycle's record, usually calls UpdateSceneLighting to derive the frame's values, and
 * reads the lights back. Presets, extra lights and entity brightness are applied on top of that
 * state.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Code/Core/CurrentArea.h"
#include "Code/render/EmuState.h"
#include "Code/render/SceneLights.h"
#include "Code/scene/SgFrame.h"
#include "Code/worldfx/EnvironmentCycle.h"
#include "Code/worldfx/WeatherSystem.h"
#include "testkit/SceneDevice.h"
#include "tests/Code/scene/SceneFixture.h"

namespace {

class SceneLightsTest : public SceneTest {
protected:
    // The world module too: tearing the lights down asks each for its world, which must not read another test's
    // registration.
    void RegisterPlugins() override { testkit::AttachSceneObjectModules(); }
    void SetUp() override
    {
        SceneTest::SetUp();
        // Drops counts, strengths and saved colours left by an earlier test before the new lights
        // go in.
        gSceneLights = SceneLightState{};
        gSceneLights.ambient = SgLightCreate(SG_LIGHT_AMBIENT);
        gSceneLights.directional = WithFrame(SgLightCreate(SG_LIGHT_DIRECTIONAL));
        for (SgLight*& light : gSceneLights.extra) {
            light = WithFrame(SgLightCreate(SG_LIGHT_DIRECTIONAL));
            // Flag 0 means switched off: an extra light stays dark until AddExtraLight claims its
            // slot.
            light->base.object.flags = 0;
        }
        gSceneLights.directional->base.object.flags = 1;
        // Area 0 is outside; any other value used here counts as inside, which changes the number
        // of extra lights and the ambient floor.
        currentArea = 0;
        CWeatherSystem::lightningFlash = 0;
        CEnvironmentCycle::current = CEnvironmentRecord{};
        CEnvironmentCycle::sunIndex = 0;
        for (float& d : CEnvironmentCycle::brightnessDelta)
            d = 0;
    }
    void TearDown() override
    {
        // The lights go before the base fixture shuts down what they were created with, and their
        // pointers must come back null.
        DestroySceneLights();
        EXPECT_EQ(gSceneLights.ambient, nullptr);
        EXPECT_EQ(gSceneLights.extra[2], nullptr);
        currentArea = 0;
        CWeatherSystem::lightningFlash = 0;
        SceneTest::TearDown();
    }
    // Gives the light a frame of its own, which holds its direction. The ambient light has no
    // direction and is created without one.
    static SgLight* WithFrame(SgLight* light)
    {
        SgObjectSetFrame(&light->base, SgFrameCreate());
        return light;
    }
    static void ExpectColour(const SgLight* light, float r, float g, float b)
    {
        EXPECT_NEAR(light->colour.red, r, 1e-5f);
        EXPECT_NEAR(light->colour.green, g, 1e-5f);
        EXPECT_NEAR(light->colour.blue, b, 1e-5f);
    }
};

TEST_F(SceneLightsTest, FrameColoursComeFromTheCycle)
{
    CEnvironmentRecord& r = CEnvironmentCycle::current;
    r.ambient[0] = 0.1f, r.ambient[1] = 0.15f, r.ambient[2] = 0.2f;
    r.objectAmbient[0] = 0.05f, r.objectAmbient[1] = 0.1f, r.objectAmbient[2] = 0.15f;
    r.directionalLightScale = 0.4f;
    // Divided by 255 the sky colour is 1, 0 and 0.2, the starting values of the camera normals
    // ambient below. Red moves 0.65 of the way to 0.33 and gives 0.5645; green and blue move 0.75
    // of the way to 0.23 and give 0.1725 and 0.2225.
    r.skyTop[0] = 255, r.skyTop[1] = 0, r.skyTop[2] = 51;
    UpdateSceneLighting();
    ExpectColour(gSceneLights.ambient, 0.1f, 0.15f, 0.2f);
    EXPECT_NEAR(gSceneLights.entityAmbient.red, 0.05f * 1.5f, 1e-6f);
    const float i = 0.4f * 255.0f / 256.0f * 1.5f;
    ExpectColour(gSceneLights.directional, i, i, i);
    // c + (target - c) x weight
    EXPECT_NEAR(gEmu.cameraNormalsAmbient[0], 1.0f + (0.33f - 1.0f) * 0.65f, 1e-5f);
    EXPECT_NEAR(gEmu.cameraNormalsAmbient[1], 0.23f * 0.75f, 1e-5f);
    EXPECT_NEAR(gEmu.cameraNormalsAmbient[2], 0.2f + (0.23f - 0.2f) * 0.75f, 1e-5f);

    // Presets and back to the frame's colours.
    SetDimLighting();
    ExpectColour(gSceneLights.ambient, 0.6f, 0.6f, 0.6f);
    ExpectColour(gSceneLights.directional, 1, 1, 1);
    // The push remembers the colours in force, so the pop returns to the dim preset's 0.6 and not
    // to the frame's own ambient.
    PushRedLighting();
    ExpectColour(gSceneLights.ambient, 1, 0, 0);
    PopLighting();
    ExpectColour(gSceneLights.ambient, 0.6f, 0.6f, 0.6f);
    RestoreFrameLighting();
    ExpectColour(gSceneLights.ambient, 0.1f, 0.15f, 0.2f);
    ExpectColour(gSceneLights.directional, i, i, i);
    // A grey ambient also switches the directional light off, and it stays off until
    // SetDirectionalOn.
    SetAmbientGrey(0.3f);
    ExpectColour(gSceneLights.ambient, 0.3f, 0.3f, 0.3f);
    EXPECT_EQ(gSceneLights.directional->base.object.flags, 0);
    SetDirectionalOn();
    EXPECT_EQ(gSceneLights.directional->base.object.flags, 1);
}

TEST_F(SceneLightsTest, LightningFlashMakesTheAmbientWhite)
{
    CEnvironmentCycle::current.ambient[0] = 0.05f;
    // A flash replaces both ambient colours with plain white, whatever the cycle holds; the entity
    // ambient does not show its usual 1.5 scale.
    CWeatherSystem::lightningFlash = 1;
    UpdateSceneLighting();
    ExpectColour(gSceneLights.ambient, 1, 1, 1);
    EXPECT_EQ(gSceneLights.entityAmbient.green, 1.0f);
}

TEST_F(SceneLightsTest, DirectionalLightLooksAlongTheSun)
{
    // The light's at vector is the sun direction negated, and right is the world's z axis crossed
    // with at, normalised. For the sun at (0.6, 0, 0.8), at is (-0.6, 0, -0.8) and the cross
    // product (0, -0.6, 0) becomes (0, -1, 0).
    struct Case {
        float sun[3];
        SgV3d right;
    } cases[] = {
        {{0.0f, -1.0f, 0.0f}, {-1, 0, 0}},
        {{0.6f, 0.0f, 0.8f}, {0, -1, 0}},
        // Straight overhead the cross product vanishes and normalises to (1, 0, 0).
        {{0.0f, 0.0f, 1.0f}, {1, 0, 0}},
    };
    for (const Case& c : cases) {
        for (int k = 0; k < 3; k++)
            CEnvironmentCycle::sunDirections[3][k] = c.sun[k];
        // A slot other than the default 0 shows that the index is really followed.
        CEnvironmentCycle::sunIndex = 3;
        UpdateSceneLighting();
        const SgMatrix* m = SgFrameGetMatrix(SgLightGetFrame(gSceneLights.directional));
        EXPECT_NEAR(m->at.x, -c.sun[0], 1e-5f);
        EXPECT_NEAR(m->at.y, -c.sun[1], 1e-5f);
        EXPECT_NEAR(m->at.z, -c.sun[2], 1e-5f);
        EXPECT_NEAR(m->right.x, c.right.x, 1e-5f);
        EXPECT_NEAR(m->right.y, c.right.y, 1e-5f);
        EXPECT_NEAR(m->right.z, c.right.z, 1e-5f);
        EXPECT_NEAR(SgV3dDot(m->up, m->at), 0.0f, 1e-5f);
        EXPECT_NEAR(SgV3dDot(m->up, m->right), 0.0f, 1e-5f);
    }
    // SetUp does not reset the sun directions, so the slot is cleared here for later tests.
    CEnvironmentCycle::sunDirections[3][0] = CEnvironmentCycle::sunDirections[3][1] =
        CEnvironmentCycle::sunDirections[3][2] = 0;
}

TEST_F(SceneLightsTest, ExtraLightsReplaceTheWeakestOutside)
{
    // A light's strength is its largest component, here 0.5 and then 0.3. The first three
    // arguments point towards the light, so its at vector is their negative.
    AddExtraLight(0, 0, 1, 0.5f, 0.1f, 0.1f);
    AddExtraLight(1, 0, 0, 0.2f, 0.3f, 0.1f);
    EXPECT_EQ(gSceneLights.extraCount, 2);
    EXPECT_EQ(gSceneLights.extra[0]->base.object.flags, 1);
    const SgMatrix* m = SgFrameGetMatrix(SgLightGetFrame(gSceneLights.extra[1]));
    EXPECT_EQ(m->at.x, -1.0f);
    // Weaker than both: dropped.
    AddExtraLight(0, 1, 0, 0.25f, 0.25f, 0.25f);
    EXPECT_EQ(gSceneLights.extraCount, 2);
    EXPECT_FLOAT_EQ(gSceneLights.extraStrength[1], 0.3f);
    EXPECT_EQ(gSceneLights.extra[2]->base.object.flags, 0);
    // Stronger than both: takes the weaker slot.
    AddExtraLight(0, 1, 0, 0.0f, 0.9f, 0.0f);
    EXPECT_EQ(gSceneLights.extraCount, 2);
    EXPECT_FLOAT_EQ(gSceneLights.extraStrength[0], 0.5f);
    EXPECT_FLOAT_EQ(gSceneLights.extraStrength[1], 0.9f);
    ExpectColour(gSceneLights.extra[1], 0.0f, 0.9f, 0.0f);
    // Inside, a third slot opens.
    currentArea = 3;
    // Outside, a strength of 0.1 would lose to 0.5 and 0.9; inside it takes the free third slot
    // without replacing either.
    AddExtraLight(0, 1, 0, 0.1f, 0.1f, 0.1f);
    EXPECT_EQ(gSceneLights.extraCount, 3);
    EXPECT_EQ(gSceneLights.extra[2]->base.object.flags, 1);
    ClearExtraLights();
    EXPECT_EQ(gSceneLights.extraCount, 0);
    for (SgLight* light : gSceneLights.extra)
        EXPECT_EQ(light->base.object.flags, 0);
}

TEST_F(SceneLightsTest, EntityBrightnessScalesAndKeepsAFloorIndoors)
{
    CEnvironmentRecord& r = CEnvironmentCycle::current;
    r.objectAmbient[0] = 0.4f, r.objectAmbient[1] = 0.2f, r.objectAmbient[2] = 0.1f;
    // The delta is added after the scaling: blue is 0.1 x 1.5 x 0.5 = 0.075, plus 0.05.
    CEnvironmentCycle::brightnessDelta[2] = 0.05f;
    UpdateSceneLighting();
    SetEntityBrightness(0.5f);
    ExpectColour(gSceneLights.ambient, 0.3f, 0.15f, 0.075f + 0.05f);
    const float d = gSceneLights.directionalFrame.red * 0.5f;
    ExpectColour(gSceneLights.directional, d, d, d);
    currentArea = 1;
    // With no delta and a brightness of 0 the ambient would be black, so the 0.2 expected below
    // comes from the indoor floor alone.
    CEnvironmentCycle::brightnessDelta[2] = 0;
    SetEntityBrightness(0.0f);
    ExpectColour(gSceneLights.ambient, 0.2f, 0.2f, 0.2f);
}

} // namespace
