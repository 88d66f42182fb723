/*
 * Checks how queued lights are kept, how they light an entity and how they draw pools on the
 * ground. QueueLight fills a fixed list, ApplyToEntity turns the list into a darkness factor, an
 * optional brightness and extra scene lights that RemoveFromEntity takes away again, and
 * RenderGroundSpots draws sprites at heights taken from a small cache. The list, the cache and the
 * scene lights are globals, so the fixtures reset them around each test. GroundSpotsTest adds
 * ground, a scene camera and settled weather to the base fixture.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "Code/Core/CurrentArea.h"
#include "Code/Core/FrameClock.h"
#include "Code/camera/GameCamera.h"
#include "Code/hud/ScreenSprite.h"
#include "Code/render/SceneLights.h"
#include "Code/render/SceneUtils.h"
#include "Code/scene/CutscenePlayer.h"
#include "Code/scene/SgCamera.h"
#include "Code/scene/SgRenderState.h"
#include "Code/worldfx/DynamicLights.h"
#include "Code/worldfx/WeatherSystem.h"
#include "testkit/Im2DRecording.h"
#include "tests/Code/peds/PedTestWorld.h"
#include "tests/Code/worldfx/DownwardCamera.h"

namespace {

const CVec3 kNoDirection(0.0f, 0.0f, 0.0f);

// The frame's lights with the game camera at the origin; the scene lights' extra slots are counted without lights.
class DynamicLightsTest : public ::testing::Test, public PedTestWorld {
protected:
    void SetUp() override
    {
        SetUpWorld();
        savedCamera = CGameCamera::cameraMatrix.position;
        CGameCamera::cameraMatrix.position = CVec3(0.0f, 0.0f, 0.0f);
        CDynamicLights::lightCount = 0;
        // A cached height outlives the world it was taken from, so a height from another test
        // could answer for this one's ground.
        CDynamicLights::ClearGroundCache();
        savedLights = gSceneLights;
        gSceneLights = SceneLightState{};
        currentArea = 0;
    }
    void TearDown() override
    {
        CDynamicLights::lightCount = 0;
        CDynamicLights::ClearGroundCache();
        gSceneLights = savedLights;
        CGameCamera::cameraMatrix.position = savedCamera;
        TearDownWorld();
    }
    static void Point(const CVec3& at, float radius, float r = 1.0f, float g = 1.0f, float b = 1.0f,
                      uint8_t kind = DYNAMIC_LIGHT_POINT)
    {
        CDynamicLights::QueueLight(kind, 0, 0, nullptr, at, kNoDirection, radius, r, g, b);
    }
    CVec3 savedCamera;
    SceneLightState savedLights{};
};

TEST_F(DynamicLightsTest, QueueingKeepsThirtyTwoLightsWithinReachOfTheCamera)
{
    // The red value carries the index, so red 31 in the last record shows that later lights are
    // refused rather than written over earlier ones.
    for (int32_t i = 0; i < 33; ++i)
        Point(CVec3(1.0f, 0.0f, 0.0f), 5.0f, static_cast<float>(i));
    ASSERT_EQ(CDynamicLights::lightCount, 32);
    EXPECT_FLOAT_EQ(CDynamicLights::lights[31].red, 31.0f) << "the 33rd light is the one dropped";

    // With radius 5 the reach is 5 + 15 = 20. Colour is full up to 15 and then falls in a line to
    // 0: at 17.5 it is (20 - 17.5) / 5 = 0.5. The point (15, 15, 0) is within 20 on each axis but
    // 21.2 away.
    struct Case {
        const char* what;
        CVec3 at;
        bool queued;
        float colourScale;
    } cases[] = {
        {"near", CVec3(3.0f, 4.0f, 0.0f), true, 1.0f},
        {"at three quarters of the reach", CVec3(0.0f, 0.0f, 15.0f), true, 1.0f},
        {"at 0.875 of the reach", CVec3(0.0f, 0.0f, 17.5f), true, 0.5f},
        {"at the reach (radius + 15)", CVec3(0.0f, 20.0f, 0.0f), false, 0.0f},
        {"inside the square, beyond the reach", CVec3(15.0f, 15.0f, 0.0f), false, 0.0f},
        {"outside the square", CVec3(-20.5f, 0.0f, 0.0f), false, 0.0f},
    };
    for (const Case& c : cases) {
        CDynamicLights::lightCount = 0;
        Point(c.at, 5.0f, 0.8f, 0.4f, 0.2f);
        ASSERT_EQ(CDynamicLights::lightCount, c.queued ? 1 : 0) << c.what;
        if (!c.queued)
            continue;
        const CDynamicLight& l = CDynamicLights::lights[0];
        EXPECT_NEAR(l.red, 0.8f * c.colourScale, 1e-5f) << c.what;
        EXPECT_NEAR(l.green, 0.4f * c.colourScale, 1e-5f) << c.what;
        EXPECT_NEAR(l.blue, 0.2f * c.colourScale, 1e-5f) << c.what;
    }

    // The record keeps what the caller gave.
    CDynamicLights::lightCount = 0;
    CWorldEntity* owner = Object(CVec3(2.0f, 0.0f, 0.0f));
    CDynamicLights::QueueLight(DYNAMIC_LIGHT_SPOT, 2, 1, owner, CVec3(2.0f, 0.0f, 0.0f), CVec3(0.0f, 1.0f, 0.0f),
                               7.0f, 1.0f, 1.0f, 1.0f);
    const CDynamicLight& l = CDynamicLights::lights[0];
    EXPECT_EQ(l.kind, DYNAMIC_LIGHT_SPOT);
    EXPECT_EQ(l.groundSpotMode, 2);
    EXPECT_EQ(l.castsVehicleShadow, 1);
    EXPECT_EQ(l.entity, owner);
    EXPECT_EQ(l.direction, CVec3(0.0f, 1.0f, 0.0f));
    EXPECT_FLOAT_EQ(l.radius, 7.0f);
}

TEST_F(DynamicLightsTest, DarknessLightsScaleTheFactorAndOthersAddBrightnessAndExtraLights)
{
    const CVec3 entity(5.0f, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ(CDynamicLights::ApplyToEntity(entity, nullptr, nullptr), 1.0f) << "no lights";

    // At distance 2 of radius 4 the factor is 2 / 4 = 0.5, and a second such light multiplies it
    // to 0.25.
    Point(CVec3(5.0f, 2.0f, 0.0f), 4.0f, 0.0f, 0.0f, 0.0f, DYNAMIC_LIGHT_DARKNESS);
    EXPECT_FLOAT_EQ(CDynamicLights::ApplyToEntity(entity, nullptr, nullptr), 0.5f) << "halfway into the radius";
    Point(CVec3(3.0f, 0.0f, 0.0f), 4.0f, 0.0f, 0.0f, 0.0f, DYNAMIC_LIGHT_DARKNESS);
    EXPECT_FLOAT_EQ(CDynamicLights::ApplyToEntity(entity, nullptr, nullptr), 0.25f) << "two of them";
    EXPECT_EQ(gSceneLights.extraCount, 0) << "darkness adds no light";

    // A point light a quarter into its radius: a = 0.75 of the mean colour into the brightness, a^2 of the colour
    // to the lighting; ground-only kinds and lights out of reach (also on one axis) do nothing.
    CDynamicLights::lightCount = 0;
    // This light is 3 of 4 away, so a = 1 - 3/4 = 0.25. The brightness gains 0.25 x 0.6, the mean
    // of the three colours, and the extra light gets 0.25 squared = 0.0625 times 0.9, the
    // strongest colour.
    Point(CVec3(5.0f, 0.0f, 3.0f), 4.0f, 0.9f, 0.6f, 0.3f);
    Point(CVec3(5.0f, 0.0f, 1.0f), 4.0f, 1.0f, 1.0f, 1.0f, DYNAMIC_LIGHT_GROUND_ONLY);
    Point(CVec3(5.0f, 0.0f, 1.0f), 4.0f, 1.0f, 1.0f, 1.0f, DYNAMIC_LIGHT_GROUND_ONLY_B);
    Point(CVec3(8.0f, 3.0f, 0.0f), 4.0f);   // inside the box, beyond the radius
    Point(CVec3(9.0f, 0.0f, 0.0f), 4.0f);   // exactly at the radius
    float brightness = 0.5f;
    EXPECT_FLOAT_EQ(CDynamicLights::ApplyToEntity(entity, &brightness, nullptr), 1.0f);
    EXPECT_NEAR(brightness, 0.5f + 0.25f * 0.6f, 1e-6f);
    ASSERT_EQ(gSceneLights.extraCount, 1);
    EXPECT_NEAR(gSceneLights.extraStrength[0], 0.0625f * 0.9f, 1e-6f);

    CDynamicLights::RemoveFromEntity();
    EXPECT_EQ(gSceneLights.extraCount, 0);

    // A light right at the entity brightens it without a direction to light it from.
    CDynamicLights::lightCount = 0;
    Point(entity, 4.0f, 0.3f, 0.3f, 0.3f);
    brightness = 0.0f;
    CDynamicLights::ApplyToEntity(entity, &brightness, nullptr);
    EXPECT_NEAR(brightness, 0.3f, 1e-6f);
    EXPECT_EQ(gSceneLights.extraCount, 0);
}

TEST_F(DynamicLightsTest, OutdoorsTwoExtraLightsInteriorsThreeTheWeakestReplaced)
{
    const CVec3 entity(0.0f, 0.0f, 0.0f);
    // At 1 of radius 2, a is 0.5, so the strengths are 0.125, 0.05, 0.2 and 0.025. The third takes
    // the slot of the second and the order of the slots stays, so the strengths end unsorted.
    const float colours[4] = {0.5f, 0.2f, 0.8f, 0.1f};
    for (float c : colours)
        Point(CVec3(1.0f, 0.0f, 0.0f), 2.0f, c, 0.0f, 0.0f);
    CDynamicLights::ApplyToEntity(entity, nullptr, nullptr);
    ASSERT_EQ(gSceneLights.extraCount, 2);
    // a^2 = 0.25: 0.5 and 0.2 first, 0.8 replaces 0.2, 0.1 is weaker than both.
    EXPECT_NEAR(gSceneLights.extraStrength[0], 0.125f, 1e-6f);
    EXPECT_NEAR(gSceneLights.extraStrength[1], 0.2f, 1e-6f);

    CDynamicLights::RemoveFromEntity();
    currentArea = 3;
    CDynamicLights::ApplyToEntity(entity, nullptr, nullptr);
    EXPECT_EQ(gSceneLights.extraCount, 3);
    currentArea = 0;
}

TEST_F(DynamicLightsTest, SpotLightsSkipTheirOwnEntityAndWhatLiesBeyondSixtyDegrees)
{
    CWorldEntity* car = Object(CVec3(0.0f, 0.0f, 0.0f));
    CWorldEntity* other = Object(CVec3(0.0f, 5.0f, 0.0f));
    // The lamp is 4 away with radius 10, so a squared is 0.36. The cone factor is 2 x cos - 1:
    // straight ahead gives 1, a cosine of 0.75 gives 0.5 and a cosine of 0.5, at 60 degrees, gives
    // 0.
    struct Case {
        const char* what;
        CVec3 direction;
        const CWorldEntity* lit;
        float factor;   // of a^2 = (1 - 4/10)^2
    } cases[] = {
        {"straight at it", CVec3(0.0f, 1.0f, 0.0f), other, 1.0f},
        {"at 41.4 degrees", CVec3(0.661438f, 0.75f, 0.0f), other, 0.5f},
        {"at 60 degrees", CVec3(0.866025f, 0.5f, 0.0f), other, 0.0f},
        {"pointing away", CVec3(0.0f, -1.0f, 0.0f), other, 0.0f},
        {"its own car, pointing away", CVec3(0.0f, 1.0f, 0.0f), car, 1.0f},
    };
    for (const Case& c : cases) {
        CDynamicLights::lightCount = 0;
        gSceneLights.extraCount = 0;
        // For its own car the lamp sits at y = 4 and points away from the car, which would give 0
        // by the cone; the expected full factor shows that the cone test, not the light, is
        // skipped for the owner.
        const CVec3 lamp = c.lit == car ? CVec3(0.0f, 4.0f, 0.0f) : CVec3(0.0f, 1.0f, 0.0f);
        CDynamicLights::QueueLight(DYNAMIC_LIGHT_SPOT, 0, 0, car, lamp, c.direction, 10.0f, 1.0f, 1.0f, 1.0f);
        CDynamicLights::ApplyToEntity(c.lit->GetPosition(), nullptr, c.lit);
        if (c.factor == 0.0f) {
            EXPECT_EQ(gSceneLights.extraCount, 0) << c.what;
            continue;
        }
        ASSERT_EQ(gSceneLights.extraCount, 1) << c.what;
        EXPECT_NEAR(gSceneLights.extraStrength[0], 0.36f * c.factor, 1e-4f) << c.what;
    }
}

TEST_F(DynamicLightsTest, GroundHeightsAreCachedInARingOfThirtyTwo)
{
    Ground(2.0f);
    float height = 0.0f;
    // 30 is 28 above the ground at 2. A failed probe leaves no entry, so the ring position stays
    // 0.
    EXPECT_FALSE(CDynamicLights::GetGroundHeight(0.0f, 0.0f, 30.0f, height)) << "more than 20 above the ground";
    EXPECT_EQ(CDynamicLights::groundCacheNext, 0);
    ASSERT_TRUE(CDynamicLights::GetGroundHeight(1.0f, 1.0f, 10.0f, height));
    EXPECT_FLOAT_EQ(height, 2.0f);
    EXPECT_EQ(CDynamicLights::groundCacheNext, 1);

    // The cached answer stands for exactly that point even when the world changes below it.
    TearDownWorld();
    // The new world has no ground, so a height of 2 can come from the cache alone. The key
    // includes z: asking from 10.5 misses, probes the empty world and fails.
    SetUpWorld();
    ASSERT_TRUE(CDynamicLights::GetGroundHeight(1.0f, 1.0f, 10.0f, height));
    EXPECT_FLOAT_EQ(height, 2.0f);
    EXPECT_FALSE(CDynamicLights::GetGroundHeight(1.0f, 1.0f, 10.5f, height));

    Ground(0.0f);
    // y = 5 makes these points new to the cache. Starting at position 1, 31 of them fill the ring
    // to its end and the last one overwrites position 0, which held the height of 2.
    for (int32_t i = 0; i < 32; ++i)
        ASSERT_TRUE(CDynamicLights::GetGroundHeight(static_cast<float>(i) * 0.5f, 5.0f, 10.0f, height));
    EXPECT_EQ(CDynamicLights::groundCacheNext, 1) << "the ring wrapped";
    ASSERT_TRUE(CDynamicLights::GetGroundHeight(1.0f, 1.0f, 10.0f, height));
    EXPECT_FLOAT_EQ(height, 0.0f) << "the first entry was overwritten";

    CDynamicLights::ClearGroundCache();
    EXPECT_EQ(CDynamicLights::groundCacheNext, 0);
    for (const CDynamicLights::GroundHeight& entry : CDynamicLights::groundCache)
        EXPECT_FALSE(entry.valid);
}

// Pools of light drawn as sprites under a camera looking straight down from 12 units above the lights.
class GroundSpotsTest : public DynamicLightsTest {
protected:
    void SetUp() override
    {
        // The base fixture puts the game camera at the origin, so it must run before the camera is
        // moved over the lights.
        DynamicLightsTest::SetUp();
        Ground(0.0f);
        view = std::make_unique<DownwardCamera>();
        savedFov = currentFieldOfView;
        currentFieldOfView = 70.0f;
        CGameCamera::cameraMatrix.position = CVec3(20.0f, 20.0f, 12.0f);
        CWeatherSystem::foggyness = 0.0f;
        CCutscenePlayer::cutsceneRunning = 0;
        CFrameClock::gameTimeMs = 0;
        CScreenSprite::spriteQuadCount = 0;
    }
    void TearDown() override
    {
        CScreenSprite::spriteQuadCount = 0;
        CWeatherSystem::foggyness = 0.0f;
        CCutscenePlayer::cutsceneRunning = 0;
        currentFieldOfView = savedFov;
        view.reset();
        DynamicLightsTest::TearDown();
    }
    // The sprites drawn by one call, with the lights queued afresh.
    std::vector<testkit::Im2DVertex> Sprites(uint8_t kind, uint8_t mode, const CVec3& at,
                                             const CVec3& direction = kNoDirection)
    {
        // Emptying the list first leaves one light per call. The recording keeps the last call's
        // states, so a test can still read them after the vertices are returned.
        CDynamicLights::lightCount = 0;
        CDynamicLights::QueueLight(kind, mode, 0, nullptr, at, direction, 10.0f, 1.0f, 0.5f, 0.25f);
        recording.Clear();
        CDynamicLights::RenderGroundSpots();
        std::vector<testkit::Im2DVertex> vertices;
        for (const testkit::Im2DCall* draw : recording.Draws())
            vertices.insert(vertices.end(), draw->vertices.begin(), draw->vertices.end());
        return vertices;
    }
    testkit::Im2DRecording recording;
    std::unique_ptr<DownwardCamera> view;
    float savedFov = 0.0f;
};

TEST_F(GroundSpotsTest, PoolsFollowTheModeTheFogAndTheCutscene)
{
    const CVec3 lamp(20.0f, 20.0f, 4.0f);
    // Mode 2 pools at 0.4 whatever the fog: a radius of 3 holds the checkerboard points (18,20), (20,18), (20,22)
    // and (22,20); each sprite is 4 vertices, its intensity 37 x 0.4 x (1 - (2/3)^2) = 8.
    const auto round = Sprites(DYNAMIC_LIGHT_POINT, 2, lamp);
    // Points lie 2 apart here. The centre (20, 20) and the diagonals such as (18, 18) fall on the
    // other colour of the checkerboard, which leaves 4 sprites of 4 vertices.
    ASSERT_EQ(round.size(), 16u);
    EXPECT_EQ(round[0].a, 255);
    const auto states = recording.StateValues(RS_SRC_BLEND);
    ASSERT_FALSE(states.empty());
    // Both factors at ONE add the sprites to the picture, so a pool can brighten the ground and
    // never darken it.
    EXPECT_EQ(states.back(), BLEND_ONE);
    EXPECT_EQ(recording.StateValues(RS_DEST_BLEND).back(), BLEND_ONE);
    EXPECT_EQ(recording.StateValues(RS_DEPTH_WRITE).back(), 0);
    EXPECT_EQ(recording.StateValues(RS_FOG_ENABLE).back(), 0);

    EXPECT_TRUE(Sprites(DYNAMIC_LIGHT_POINT, 0, lamp).empty()) << "mode 0";
    EXPECT_TRUE(Sprites(DYNAMIC_LIGHT_POINT, 1, lamp).empty()) << "mode 1 without fog";
    EXPECT_TRUE(Sprites(DYNAMIC_LIGHT_DARKNESS, 2, lamp).empty()) << "darkness";
    CWeatherSystem::foggyness = 1.0f;
    EXPECT_GT(Sprites(DYNAMIC_LIGHT_POINT, 1, lamp).size(), round.size()) << "mode 1 with fog: radius 9";
    EXPECT_EQ(Sprites(DYNAMIC_LIGHT_GROUND_ONLY, 2, lamp).size(), 16u);

    CCutscenePlayer::cutsceneRunning = 1;
    EXPECT_TRUE(Sprites(DYNAMIC_LIGHT_POINT, 2, lamp).empty()) << "during a cutscene";
    EXPECT_TRUE(recording.calls.empty());
    CCutscenePlayer::cutsceneRunning = 0;

    // The pool points must lie within 15 units of the camera: at 14 units only the far side is left out.
    CGameCamera::cameraMatrix.position = CVec3(20.0f, 6.5f, 12.0f);
    // From (20, 6.5) the point (20, 22) is 15.5 away and drops out, while (18, 20) and (22, 20)
    // are 13.6 away. Height is left out, since 12 more in z would put these beyond 15 too.
    EXPECT_EQ(Sprites(DYNAMIC_LIGHT_POINT, 2, CVec3(20.0f, 20.0f, 4.0f)).size(), 12u);
    // No ground within 20 below the light: no pool.
    CGameCamera::cameraMatrix.position = CVec3(20.0f, 20.0f, 30.0f);
    // The ground is 25 below the lamp; the camera is raised with the lamp so that distance to the
    // camera is not what rules the pool out.
    EXPECT_TRUE(Sprites(DYNAMIC_LIGHT_POINT, 2, CVec3(20.0f, 20.0f, 25.0f)).empty());
    // A light far beyond the world over ground (something a script placed out there) casts none either.
    const CVec3 far(3.0e9f, -3.0e9f, 4.0f);
    CGameCamera::cameraMatrix.position = far + CVec3(0.0f, 0.0f, 8.0f);
    // The planted entry answers the height query, so missing ground cannot be the reason for the
    // empty result. The coordinates of 3.0e9 are beyond the 32-bit signed range, which ends near
    // 2.1e9.
    CDynamicLights::groundCache[0] = CDynamicLights::GroundHeight{far.x, far.y, far.z, 0.0f, true};
    EXPECT_TRUE(Sprites(DYNAMIC_LIGHT_POINT, 2, far).empty());
}

TEST_F(GroundSpotsTest, SpotPoolsLieAheadAlongTheDirection)
{
    const CVec3 lamp(10.0f, 20.0f, 1.0f);
    // A larger pos.x brings smaller world x into view: -12 serves the points at x 12 to 20, and 0
    // below serves those at x 0 to 8.
    view->camera.viewMatrix.pos = {-12, -16, 12};
    // The lattice of step 4 within 5 units of the beam and 12 ahead, taking the points with bit 2 of x XOR y:
    // (12,16), (12,24), (16,20), (20,16) and (20,24).
    EXPECT_EQ(Sprites(DYNAMIC_LIGHT_SPOT, 2, lamp, CVec3(1.0f, 0.0f, 0.0f)).size(), 5u * 4u);
    // Pointing back toward x = 0: (0,20), (4,16), (4,24) and (8,20).
    view->camera.viewMatrix.pos = {0, -16, 12};
    EXPECT_EQ(Sprites(DYNAMIC_LIGHT_SPOT, 2, lamp, CVec3(-1.0f, 0.0f, 0.0f)).size(), 4u * 4u);
    // Pointing up, no ground point lies along the beam within 12 units.
    EXPECT_TRUE(Sprites(DYNAMIC_LIGHT_SPOT, 2, lamp, CVec3(0.0f, 0.0f, 1.0f)).empty());
}

} // namespace
