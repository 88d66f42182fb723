/*
 * Checks the sky's drawing both in pixels read back from the real GL device and in vertex batches
 * caught by an observer function. The fixture gives the tests one camera, one set of sky colours
 * and no players, then restores what it saved. Weather, clock and sun values lie mostly outside
 * that, so several tests put them back by hand. Two tests count draw calls and indices instead,
 * holding an effect to a single draw that leaves the shared batch empty. The last test needs no
 * device and calls the brightness and timing functions directly with clock values.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Code/Core/CurrentArea.h"
#include "Code/Core/FrameStats.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/MobileSettings.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/TimeOfDay.h"
#include "Code/camera/GameCamera.h"
#include "Code/hud/ScreenSprite.h"
#include "Code/scene/SgIm3d.h"
#include "Code/worldfx/EnvironmentCycle.h"
#include "Code/worldfx/RenderScratchBuffer.h"
#include "Code/worldfx/Sky.h"
#include "Code/worldfx/WeatherSystem.h"
#include "tests/Code/render/SceneGLFixture.h"

namespace {

// The backdrop through the real GL device, seen by a camera 3 above the origin looking level along +y: the sky top
// red, the sky bottom green and the horizon blue, over the fixture's dark blue clear.
class SkyGLTest : public rendertest::SceneGLTest {
protected:
    void SetUp() override
    {
        rendertest::SceneGLTest::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so the failure has
        // to be looked for here before the camera is used.
        if (HasFatalFailure())
            return;
        SgMatrix level{};
        level.right = {1, 0, 0};
        level.up = {0, 0, 1};
        level.at = {0, 1, 0};
        level.pos = {0, 0, 3};
        SgFrame* frame = SgCameraGetFrame(camera);
        SgFrameTransform(frame, &level, 0);
        SgCameraSetNearClip(camera, 1.0f);
        savedCycle = CEnvironmentCycle::current;
        // Starting from a fresh record means the two channels set below are the only sky colours
        // the tests have to account for. Red, green and blue each belong to one part of the
        // backdrop, so a single pixel channel tells which part was drawn there.
        CEnvironmentCycle::current = CEnvironmentRecord{};
        CEnvironmentCycle::current.skyTop[0] = 200;
        CEnvironmentCycle::current.skyBottom[1] = 200;
        // The horizon colour is kept outside the current record, so saving the record does not
        // cover it.
        for (int32_t c = 0; c < 3; ++c)
            savedHorizon[c] = CEnvironmentCycle::horizonColour[c];
        CEnvironmentCycle::horizonColour[0] = CEnvironmentCycle::horizonColour[1] = 0;
        CEnvironmentCycle::horizonColour[2] = 200;
        CWeatherSystem::foggyness = 0.0f;
        savedSceneCamera = CGameCamera::sceneCamera;
        // Both views of the camera are set: the scene camera that renders, and the game camera's
        // matrix position, which the tests move to change heights and distances. They start at the
        // same point, 3 above the origin.
        CGameCamera::sceneCamera = camera;
        savedCamera = CGameCamera::cameraMatrix.position;
        CGameCamera::cameraMatrix.position = CVec3(0.0f, 0.0f, 3.0f);
        // Without a player the backdrop has no floor at a far clip of 500, which the pixel test
        // and the index counts of 30 and 24 both rely on.
        for (int32_t i = 0; i < 2; ++i) {
            savedPeds[i] = CPlayerRecord::ms_players[i].ped;
            CPlayerRecord::ms_players[i].ped = nullptr;
        }
    }
    // Puts the globals back before the base fixture is torn down, so that the game camera no
    // longer points at the fixture's camera by then. The area is set to 0 rather than to a saved
    // value, which lets a test go indoors without undoing it.
    void TearDown() override
    {
        for (int32_t i = 0; i < 2; ++i)
            CPlayerRecord::ms_players[i].ped = savedPeds[i];
        CGameCamera::cameraMatrix.position = savedCamera;
        CGameCamera::sceneCamera = savedSceneCamera;
        CEnvironmentCycle::current = savedCycle;
        for (int32_t c = 0; c < 3; ++c)
            CEnvironmentCycle::horizonColour[c] = savedHorizon[c];
        currentArea = 0;
        rendertest::SceneGLTest::TearDown();
    }
    // Renders one frame holding the backdrop alone and returns its pixels. The far clip is a
    // parameter because it decides whether the backdrop gets a floor.
    std::vector<uint8_t> Draw(float farClip)
    {
        SgCameraSetFarClip(camera, farClip);
        Begin();
        CSky::RenderBackdrop();
        return End();
    }
    // Four bytes per pixel, rows stored from the top of the picture down. The pointer reaches into
    // the vector passed in, so that frame has to outlive it.
    static const uint8_t* Pixel(const std::vector<uint8_t>& frame, int32_t x, int32_t y) { return &frame[(y * kSize + x) * 4]; }

    CEnvironmentRecord savedCycle{};
    uint8_t savedHorizon[3] = {};
    SgCamera* savedSceneCamera = nullptr;
    CVec3 savedCamera;
    CPedEntity* savedPeds[2] = {};
};

TEST_F(SkyGLTest, TheBackdropShadesFromTheSkyTopToTheHorizonAndClosesBelowForANearFarClip)
{
    // Three samples down the middle column: the first row, the row just above the centre and the
    // last row. The camera looks level, so its own height falls on the centre of the picture.
    const std::vector<uint8_t> nearClip = Draw(100.0f);
    const uint8_t* top = Pixel(nearClip, kSize / 2, 0);
    const uint8_t* level = Pixel(nearClip, kSize / 2, kSize / 2 - 1);
    const uint8_t* bottom = Pixel(nearClip, kSize / 2, kSize - 1);
    EXPECT_GT(top[0], 150) << "sky top above";
    EXPECT_LT(top[1], 60);
    EXPECT_GT(level[1], 150) << "sky bottom at the camera's height";
    EXPECT_LT(level[0], 60);
    EXPECT_GT(bottom[2], 150) << "the floor in the horizon colour under a far clip below 300";
    EXPECT_LT(bottom[1], 60);

    // A far clip of 500 and no player: no floor, the clear shows below; indoors the backdrop is drawn all the same.
    currentArea = 1;
    const std::vector<uint8_t> farClip = Draw(500.0f);
    // A blue of 90 is the fixture's clear colour. A floor would have given the horizon's 200 here,
    // so the value shows that nothing was drawn over this pixel.
    EXPECT_EQ(Pixel(farClip, kSize / 2, kSize - 1)[2], 90);
    EXPECT_EQ(Pixel(farClip, kSize / 2, kSize - 1)[1], 0);
    EXPECT_GT(Pixel(farClip, kSize / 2, 0)[0], 150);
}

TEST_F(SkyGLTest, FogLiftsTheLowBandToTheSkyBottomColour)
{
    // No reset is needed at the end, since SetUp returns the fog to 0 for the next test of this
    // fixture.
    CWeatherSystem::foggyness = 1.0f;
    const std::vector<uint8_t> frame = Draw(100.0f);
    // The same pixel is blue without fog, as the test above checks, so green here can only come
    // from the fog's change of colour.
    const uint8_t* bottom = Pixel(frame, kSize / 2, kSize - 1);
    EXPECT_GT(bottom[1], 150) << "the floor takes the sky bottom colour in full fog";
    EXPECT_LT(bottom[2], 60);
}

// What the glitter's flush hands to the device.
struct GlitterBatch {
    // Also used for the clouds and the shooting star. It holds the last batch seen, since each
    // call replaces the one before.
    std::vector<SgIm3DVertex> vertices;
    int32_t indexCount = 0;
};
// Kept at namespace scope because the observer is a free function with nowhere else to leave its
// result. Tests empty it before drawing, so vertices found afterwards belong to that draw.
GlitterBatch gGlitter;

// The vertices are copied, so the checks do not depend on the drawing code keeping its buffer. The
// index values are ignored and only their number is kept.
void WatchGlitter(const SgIm3DVertex* vertices, int32_t vertexCount, const uint16_t*, int32_t indexCount)
{
    gGlitter.vertices.assign(vertices, vertices + vertexCount);
    gGlitter.indexCount = indexCount;
}

TEST_F(SkyGLTest, TheSunsGlitterLiesOnTheSeaTowardALowSunAndGoesNearTheFivePlaces)
{
    // This points into the live table, so writing through it moves the sun the sky code reads. The
    // fixture does not save that entry, hence the copy restored at the end.
    float* sun = CEnvironmentCycle::sunDirections[CEnvironmentCycle::sunIndex];
    const float savedSun[3] = {sun[0], sun[1], sun[2]};
    sun[0] = 0.0f;
    sun[1] = 0.96f;
    sun[2] = 0.25f;   // the strongest height
    CEnvironmentCycle::current.sunCore[0] = CEnvironmentCycle::current.sunCore[1] = 200;
    CEnvironmentCycle::current.sunCorona[0] = CEnvironmentCycle::current.sunCorona[1] = 200;
    CWeatherSystem::wind = 0.0f;
    CWeatherSystem::cloudCoverage = 0.0f;
    CSky::batchObserver = WatchGlitter;

    // The first row works out as 0.3 x 3.333 x 0.25 = 0.249975. A cloud cover of 0.5 halves it,
    // and so does standing 300 from the place at (611, 875), while at 200 from it nothing is left.
    const struct { float sunZ, cloud, x, y; float strength; } kTable[] = {
        {0.25f, 0.0f, 0.0f, 0.0f, 0.3f * 3.333f * 0.25f},
        {0.25f, 0.5f, 0.0f, 0.0f, 0.3f * 3.333f * 0.5f * 0.25f},
        {-0.06f, 0.0f, 0.0f, 0.0f, 0.0f},                                   // the sun below the sea
        {0.6f, 0.0f, 0.0f, 0.0f, 0.0f},                                     // too high
        {0.25f, 0.0f, 611.0f, 875.0f + 200.0f, 0.0f},                       // within 250 of a place
        {0.25f, 0.0f, 611.0f, 875.0f + 300.0f, 0.3f * 3.333f * 0.5f * 0.25f}, // half way out
    };
    for (const auto& row : kTable) {
        sun[2] = row.sunZ;
        CWeatherSystem::cloudCoverage = row.cloud;
        CGameCamera::cameraMatrix.position = CVec3(row.x, row.y, 3.0f);
        EXPECT_NEAR(CSky::SunReflectionStrength(), row.strength, 1e-4f) << row.sunZ << " " << row.cloud << " " << row.y;
    }

    sun[2] = 0.25f;
    CWeatherSystem::cloudCoverage = 0.0f;
    CGameCamera::cameraMatrix.position = CVec3(0.0f, 0.0f, 3.0f);
    gGlitter = {};
    CSky::RenderSunReflection();
    // The 44 vertices make 22 rows of two. Between them lie 21 quads of six indices, which gives
    // the 126.
    ASSERT_EQ(gGlitter.vertices.size(), 44u);
    // The 99 comes from 200 + 200 = 400 times 0.249975, which is 99.99 with the fraction dropped.
    // The grey of 66 is the mean of 99, 99 and 0.
    EXPECT_EQ(gGlitter.indexCount, 126);
    // c = 0.9999 x 0.25; channels 99, 99, 0; grey 66; red 82, green and blue 74.
    EXPECT_EQ(gGlitter.vertices[0].colour[0], 82);
    EXPECT_EQ(gGlitter.vertices[0].colour[1], 74);
    EXPECT_EQ(gGlitter.vertices[0].colour[2], 74);
    EXPECT_FLOAT_EQ(gGlitter.vertices[0].position.z, 0.1f) << "sea level without wind";
    // It starts 40 toward the sun and runs out along it, widening.
    EXPECT_NEAR(gGlitter.vertices[0].position.y, 0.96f * 40.0f, 1e-3f);
    // Vertex 42 opens the last row of two: 38.4 + 60 + 1368 = 1466.4 out from the camera. Its
    // sideways offset of more than 400 shows the widening.
    EXPECT_NEAR(gGlitter.vertices[42].position.y, 0.96f * 40.0f + 60.0f + 72.0f * 19.0f, 1e-2f);
    EXPECT_GT(std::fabs(gGlitter.vertices[42].position.x), 400.0f);

    // Nothing in full overcast.
    gGlitter = {};
    // With no strength left no vertices reach the observer, so the batch emptied just above stays
    // empty.
    CWeatherSystem::cloudCoverage = 1.0f;
    CSky::RenderSunReflection();
    EXPECT_TRUE(gGlitter.vertices.empty());

    // The observer is static and would go on recording in later tests. The cloud cover is put back
    // here because SetUp does not touch it.
    CSky::batchObserver = nullptr;
    CWeatherSystem::cloudCoverage = 0.0f;
    for (int32_t i = 0; i < 3; ++i)
        sun[i] = savedSun[i];
}

TEST_F(SkyGLTest, CloudLayersNeedACloudAmountOfTwoAndRiseWithAHighCamera)
{
    CScreenSprite::BeginFrame();
    CSky::batchObserver = WatchGlitter;
    // Only red is set, so the corner colours checked below can be worked out from this one
    // channel.
    CEnvironmentCycle::current.bottomCloud[0] = 100;
    // The rows at 1.9 and 2.0 enclose the cloud amount at which the layer appears. The last row
    // has plenty of cloud but a camera at -91, and there the height alone keeps the layer away.
    const struct { float cloudAlpha, cameraZ; bool flat; } kTable[] = {
        {0.0f, 200.0f, false}, {1.9f, 200.0f, false}, {2.0f, 200.0f, true}, {200.0f, 300.0f, true}, {200.0f, -91.0f, false}};
    for (const auto& row : kTable) {
        CEnvironmentCycle::current.cloudAlpha = row.cloudAlpha;
        CGameCamera::cameraMatrix.position = CVec3(1000.0f, 0.0f, row.cameraZ);
        gGlitter = {};
        CSky::RenderCloudLayers();
        EXPECT_EQ(!gGlitter.vertices.empty(), row.flat) << row.cloudAlpha << " " << row.cameraZ;
        // Positions are checked for the high camera only. Its layer base is 190, so the clouds may
        // lie up to 30 above the base, and at most 256 + 160 = 416 from the camera along x.
        if (row.cameraZ == 300.0f) {
            for (const SgIm3DVertex& v : gGlitter.vertices) {
                EXPECT_GE(v.position.z, 190.0f);
                EXPECT_LE(v.position.z, 220.0f);
                EXPECT_LE(std::fabs(v.position.x - 1000.0f), 256.0f + 160.0f) << "around the camera";
            }
            // One lit corner per cloud: red 2 x 100 + 20, the others 3/4 of 100.
            EXPECT_EQ(gGlitter.vertices[0].colour[0], 220);
            EXPECT_EQ(gGlitter.vertices[1].colour[0], 75);
        }
    }
    // The base is 30 higher for a camera at 300 than for one at 50, which is the rise the test is
    // named for.
    EXPECT_FLOAT_EQ(CSky::CloudLayerBase(300.0f), 190.0f);
    EXPECT_FLOAT_EQ(CSky::CloudLayerBase(50.0f), 160.0f);
    CSky::batchObserver = nullptr;
}

TEST_F(SkyGLTest, AShootingStarCrossesTheSkyOnlyOutsideInteriors)
{
    CSky::batchObserver = WatchGlitter;
    CWeatherSystem::oldWeatherType = CWeatherSystem::newWeatherType = 0;
    CTimeOfDay::hours = 3;
    CTimeOfDay::minutes = 0;
    // The clock is cut into spans of 8192 ms. This is 100 ms into span number 5, within the first
    // 800 ms in which a star can show.
    CFrameClock::gameTimeMs = 8192u * 5u + 100u;
    gGlitter = {};
    CSky::RenderSkyObjects();
    // The star is a single line, opaque at its head and running out to an alpha of 0 at its tail.
    ASSERT_EQ(gGlitter.vertices.size(), 2u);
    EXPECT_EQ(gGlitter.vertices[0].colour[3], 225);
    EXPECT_EQ(gGlitter.vertices[1].colour[3], 0);
    // v = 5: it starts 1000 straight above the camera and is 600 along its flight (0.2, 0.1, 1) at 100 ms.
    CVec3 flight(0.2f, 0.1f, 1.0f);
    // The direction has a length of about 1.0247 before this step, so without it the 600 would not
    // be a true distance. The head ends up near (117.1, 58.6, 1588.5).
    flight.MakeUnit();
    const CVec3 head = CVec3(0.0f, 0.0f, 1003.0f) + flight * 600.0f;
    const SgV3d& a = gGlitter.vertices[0].position;
    EXPECT_NEAR(a.x, head.x, 0.01f);
    EXPECT_NEAR(a.y, head.y, 0.01f);
    EXPECT_NEAR(a.z, head.z, 0.01f);

    // Hour, weather and clock stay as they were, so the area is the only reason for the star to be
    // missing.
    currentArea = 1;
    gGlitter = {};
    CSky::RenderSkyObjects();
    EXPECT_TRUE(gGlitter.vertices.empty());
    CSky::batchObserver = nullptr;
    CTimeOfDay::hours = 12;
    CFrameClock::gameTimeMs = 0;
}

TEST_F(SkyGLTest, AtTwentyToFourOnAClearNightTheMoonShowsWhereItProjects)
{
    // The fixture's view turned half way round the vertical axis. Right and forward are both
    // negated, which keeps the picture from being mirrored.
    SgMatrix south{};
    south.right = {-1, 0, 0};
    south.up = {0, 0, 1};
    south.at = {0, -1, 0};
    south.pos = {0, 0, 3};
    SgFrameTransform(SgCameraGetFrame(camera), &south, 0);
    SgCameraSetFarClip(camera, 500.0f);
    const int32_t savedWidth = renderWidth, savedHeight = renderHeight;
    // The projection has to answer in pixels of the square test frame, because its result is used
    // below to index that frame.
    renderWidth = renderHeight = kSize;
    CSky::moonSize = 7;
    // 3:40 is minute 220, the brightest minute of the moon according to the timing test at the
    // end.
    CTimeOfDay::hours = 3;
    CTimeOfDay::minutes = 40;
    CTimeOfDay::day = 15;
    CWeatherSystem::cloudCoverage = 0.0f;
    CWeatherSystem::oldWeatherType = CWeatherSystem::newWeatherType = 4;   // no shooting star
    CWeatherSystem::rainbow = 0.0f;
    CWeatherSystem::extraSunny = 1.0f;                                     // no low clouds

    Begin();
    CScreenSprite::BeginFrame();
    CVec3 screen;
    float sw = 0.0f, sh = 0.0f;
    // Seen from the camera at height 3, this point is 100 to the south and 15 up. The assertion
    // stops the test when it does not project, since the screen position would then be no use as a
    // pixel index.
    ASSERT_TRUE(ProjectWorldToScreen(CVec3(0.0f, -100.0f, 18.0f), &screen, &sw, &sh, 0, 1));
    CSky::RenderSkyObjects();
    const std::vector<uint8_t> frame = End();
    const uint8_t* moon = Pixel(frame, static_cast<int32_t>(screen.x), static_cast<int32_t>(screen.y));
    EXPECT_GT(moon[0], 150) << "the lit moon at " << screen.x << ", " << screen.y;
    EXPECT_GT(moon[1], 150);
    EXPECT_EQ(Pixel(frame, 0, kSize - 1)[2], 90) << "the clear colour away from the moon";
    EXPECT_EQ(Pixel(frame, 0, kSize - 1)[0], 0);

    // At noon there is no moon.
    CTimeOfDay::hours = 12;
    Begin();
    CSky::RenderSkyObjects();
    const std::vector<uint8_t> noon = End();
    EXPECT_EQ(Pixel(noon, static_cast<int32_t>(screen.x), static_cast<int32_t>(screen.y))[0], 0);

    CSky::moonSize = 3;
    CWeatherSystem::extraSunny = 0.0f;
    renderWidth = savedWidth;
    renderHeight = savedHeight;
}

// The rain streaks are lines collected in the world effects' shared batch and drawn as one counted draw: one line of
// two vertices per slot.
TEST_F(SkyGLTest, RainStreaksAreOneDrawOfTheSharedBatch)
{
    const int32_t savedQuality = CMobileSettings::rows[CMobileSettings::kVisualQuality].value;
    CMobileSettings::rows[CMobileSettings::kVisualQuality].value = 3;
    CWeatherSystem::rain = 1.0f;
    // Clearing the count and the ready flag makes the streaks start afresh, whatever an earlier
    // test left in them.
    CWeatherSystem::rainStreakCount = 0;
    CWeatherSystem::rainDropsReady = false;
    CEnvironmentCycle::viewDownCounter = 0;
    // Set to 0 so that the index count read afterwards must come from this draw. The draw call
    // counter runs on instead, so it is compared with its value before.
    RenderScratchBuffer.lastDrawIndexCount = 0;
    const uint32_t drawsBefore = CFrameStats::ms_stats.drawCalls;
    Begin();
    CWeatherSystem::RenderRainStreaks();
    End();
    EXPECT_EQ(CFrameStats::ms_stats.drawCalls, drawsBefore + 1);
    EXPECT_EQ(RenderScratchBuffer.lastDrawIndexCount, 2 * CWeatherSystem::kRainDropCount);
    EXPECT_EQ(RenderScratchBuffer.vertexCount, 0) << "the batch is left empty";
    CWeatherSystem::rain = 0.0f;
    CWeatherSystem::rainStreakCount = 0;
    CMobileSettings::rows[CMobileSettings::kVisualQuality].value = savedQuality;
}

// The backdrop's quads, the flat clouds and the sun's glitter are each collected in the world effects' shared batch
// and drawn as one counted draw: five quads with the floor, four without; 21 quads of glitter; a quad per flat cloud.
TEST_F(SkyGLTest, TheSkysStripsAreEachOneDrawOfTheSharedBatch)
{
    float* sun = CEnvironmentCycle::sunDirections[CEnvironmentCycle::sunIndex];
    const float savedSun[3] = {sun[0], sun[1], sun[2]};
    sun[0] = 0.0f;
    sun[1] = 0.96f;
    sun[2] = 0.25f;
    CWeatherSystem::wind = 0.0f;
    CWeatherSystem::cloudCoverage = 0.0f;
    // Well over the cloud amount of 2 from which the flat clouds are drawn.
    CEnvironmentCycle::current.cloudAlpha = 200.0f;
    CScreenSprite::BeginFrame();
    // A far clip below 300 closes the backdrop with a floor.
    const struct { const char* what; float farClip; void (*draw)(); int32_t indices; } kTable[] = {
        {"backdrop with floor", 100.0f, CSky::RenderBackdrop, 30},
        {"backdrop", 500.0f, CSky::RenderBackdrop, 24},
        {"glitter", 500.0f, CSky::RenderSunReflection, 126},
        {"flat clouds", 500.0f, CSky::RenderCloudLayers, -1},
    };
    for (const auto& row : kTable) {
        SgCameraSetFarClip(camera, row.farClip);
        RenderScratchBuffer.lastDrawIndexCount = 0;
        const uint32_t drawsBefore = CFrameStats::ms_stats.drawCalls;
        Begin();
        row.draw();
        End();
        EXPECT_EQ(CFrameStats::ms_stats.drawCalls, drawsBefore + 1) << row.what;
        if (row.indices > 0)
            EXPECT_EQ(RenderScratchBuffer.lastDrawIndexCount, row.indices) << row.what;
        else
            EXPECT_TRUE(RenderScratchBuffer.lastDrawIndexCount > 0 && RenderScratchBuffer.lastDrawIndexCount % 6 == 0)
                << row.what << " " << RenderScratchBuffer.lastDrawIndexCount;
        EXPECT_EQ(RenderScratchBuffer.vertexCount, 0) << row.what << ": the batch is left empty";
    }
    for (int32_t i = 0; i < 3; ++i)
        sun[i] = savedSun[i];
}

} // namespace

// A plain test without the fixture, so it sets the weather it depends on itself.
TEST(SkyTiming, MoonStarsAndShootingStarsByTheClock)
{
    CWeatherSystem::cloudCoverage = 0.0f;
    CWeatherSystem::foggyness = 0.0f;
    // The brightness gains one a minute up to 220 and then loses one a minute, so minute 439 gives
    // 440 - 439 = 1 and minute 440 gives 0.
    const struct { float minutes, moon; } kMoon[] = {
        {0.0f, 0.0f}, {60.0f, 60.0f}, {220.0f, 220.0f}, {439.0f, 1.0f}, {440.0f, 0.0f}, {720.0f, 0.0f}};
    for (const auto& row : kMoon)
        EXPECT_FLOAT_EQ(CSky::MoonBrightness(row.minutes), row.moon) << row.minutes;
    // The stars come in over the hour from 22:00 and go out over the hour from 5:00. Half way, 255
    // x 30 / 60 = 127.5 is cut to 127.
    const struct { int32_t hours, minutes; float stars; } kStars[] = {
        {21, 59, 0.0f}, {22, 30, 127.0f}, {23, 0, 255.0f}, {3, 0, 255.0f}, {5, 30, 127.0f}, {6, 0, 0.0f}, {12, 0, 0.0f}};
    for (const auto& row : kStars)
        EXPECT_FLOAT_EQ(CSky::StarBrightness(row.hours, row.minutes), row.stars) << row.hours << ":" << row.minutes;

    CWeatherSystem::oldWeatherType = 0;
    CWeatherSystem::newWeatherType = 2;
    // The time counts within its span of 8192 ms: 8192 + 500 is 500 into the second span and
    // shows, while 800 is already too late. The hour must also fit, with 4 still accepted and 5
    // not.
    const struct { int32_t hours; uint32_t t; bool shows; } kShooting[] = {
        {0, 0, true}, {4, 799, true}, {4, 800, false}, {4, 8192 + 500, true}, {5, 100, false}, {23, 100, false}};
    for (const auto& row : kShooting)
        EXPECT_EQ(CSky::ShootingStarShows(row.hours, row.t), row.shows) << row.hours << " " << row.t;
    // The old weather is still 0 here, so an unsuitable new weather is enough to rule the star
    // out.
    CWeatherSystem::newWeatherType = 4;
    EXPECT_FALSE(CSky::ShootingStarShows(1, 100)) << "not in other weather";
    CWeatherSystem::newWeatherType = 0;

    // Full overcast or fog hides the moon and the stars.
    CWeatherSystem::cloudCoverage = 1.0f;
    EXPECT_FLOAT_EQ(CSky::MoonBrightness(220.0f), 0.0f);
    EXPECT_FLOAT_EQ(CSky::StarBrightness(2, 0), 0.0f);
    // Cleared before the fog is raised, so that the next check sees the effect of fog alone.
    CWeatherSystem::cloudCoverage = 0.0f;
    CWeatherSystem::foggyness = 1.0f;
    EXPECT_FLOAT_EQ(CSky::MoonBrightness(220.0f), 0.0f);
    CWeatherSystem::foggyness = 0.0f;
}
