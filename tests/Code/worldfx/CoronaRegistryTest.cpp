/*
 * Drives the static corona registry through request, update and draw, and checks the records, the
 * recorded draw calls and the ambient scale after each stage. A request creates or refreshes the
 * record of an id and sets its target intensity; Update moves the intensity toward that target and
 * frees records that have faded out; the render calls turn records into quads. Registry, camera,
 * clock and weather are globals, so a value set by one test carries into the next unless it is
 * reset.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Code/Core/CurrentArea.h"
#include "Code/Core/FrameClock.h"
#include "Code/camera/GameCamera.h"
#include "Code/hud/ScreenSprite.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/render/SceneUtils.h"
#include "Code/scene/SgCamera.h"
#include "Code/scene/SgTexture.h"
#include "Code/worldfx/CoronaRegistry.h"
#include "Code/worldfx/EnvironmentCycle.h"
#include "Code/worldfx/WeatherSystem.h"
#include "testkit/Im2DRecording.h"
#include "tests/Code/peds/PedTestWorld.h"
#include "tests/Code/worldfx/DownwardCamera.h"

namespace {

// The registry with the camera at (20, 20, 12) looking straight down; the frame clock steps by one time step.
class CoronaRegistryTest : public ::testing::Test, public PedTestWorld {
protected:
    void SetUp() override
    {
        SetUpWorld();
        CCoronaRegistry::Init();
        savedCamera = CGameCamera::cameraMatrix.position;
        CGameCamera::cameraMatrix.position = CVec3(20.0f, 20.0f, 12.0f);
        savedStep = CFrameClock::timeStep;
        // With a step of 1, a fade speed of 15 means 15 units of intensity per Update.
        CFrameClock::timeStep = 1.0f;
        currentArea = 0;
        // A steady view, so that the first update sees no camera cut.
        CCoronaRegistry::Update();
        // Four updates outlast the three-frame counter that a change of view starts; with fewer,
        // the first requests of a test could still jump instead of fading.
        CCoronaRegistry::Update();
        CCoronaRegistry::Update();
        CCoronaRegistry::Update();
    }
    void TearDown() override
    {
        CCoronaRegistry::Init();
        CCoronaRegistry::ambientScale = 1.0f;
        CFrameClock::timeStep = savedStep;
        CGameCamera::cameraMatrix.position = savedCamera;
        TearDownWorld();
    }
    static void Request(uint64_t id, uint8_t intensity, const CVec3& at = CVec3(20.0f, 20.0f, 4.0f),
                        CWorldEntity* entity = nullptr)
    {
        CCoronaRegistry::RequestCorona(id, entity, 255, 128, 64, intensity, at, 0, 1.0f, 100.0f, 0.0f, 1.5f, 15.0f);
    }
    // One frame: the records counted as on screen, then the update.
    static void Frame()
    {
        // Update fades out a record still marked off screen. Clearing the bit by hand plays the
        // part of a render that saw the corona, so that tests can run without drawing.
        for (CCorona& c : CCoronaRegistry::coronas)
            c.stateFlags &= static_cast<uint8_t>(~CCoronaRegistry::kStateOffScreen);
        CCoronaRegistry::Update();
    }
    // Gives -1 for an id without a record, which keeps a freed slot apart from a record still at
    // 0.
    static int32_t Intensity(uint64_t id)
    {
        const CCorona* c = CCoronaRegistry::Find(id);
        return c ? c->intensity : -1;
    }

    CVec3 savedCamera;
    float savedStep = 1.0f;
};

TEST_F(CoronaRegistryTest, FadesInAndOutAtItsSpeedAndJumpsAfterACameraCut)
{
    int32_t steps = 0;
    // The request is repeated each frame because a corona not asked for again fades. Thirteen
    // steps of 15 give 195 and the fourteenth is capped at 200; the limit of 100 ends a loop that
    // would never get there.
    while (Intensity(9) != 200 && steps < 100) {
        Request(9, 200);
        Frame();
        ++steps;
    }
    EXPECT_EQ(steps, 14) << "200 / 15 per step";
    steps = 0;
    // Without requests thirteen steps bring 200 down to 5 and the fourteenth frees the slot, which
    // then reads as -1 and also ends the loop.
    while (Intensity(9) > 0 && steps < 100) {
        Frame();
        ++steps;
    }
    EXPECT_EQ(steps, 14);
    EXPECT_EQ(CCoronaRegistry::Find(9), nullptr) << "faded out, the slot is free";
    EXPECT_EQ(CCoronaRegistry::numCoronas, 0);

    // A camera cut: three frames of jumps.
    CGameCamera::activeView ^= 1;
    Request(9, 200);
    Frame();
    EXPECT_EQ(Intensity(9), 200);
    Frame();
    EXPECT_EQ(CCoronaRegistry::Find(9), nullptr) << "off at once while the cut counter runs";
    CGameCamera::activeView ^= 1;
    for (int32_t i = 0; i < 4; ++i)
        CCoronaRegistry::Update();

    // Hidden from above with the camera above it, it fades out though requested.
    for (int32_t i = 0; i < 2; ++i) {
        CCoronaRegistry::RequestCorona(9, nullptr, 255, 255, 255, 200, CVec3(20.0f, 20.0f, 4.0f), 0, 1.0f, 100.0f,
                                       0.0f, 1.5f, 15.0f, 0, 0, 0, 0, 0, 0, 1);
        Frame();
    }
    EXPECT_EQ(CCoronaRegistry::Find(9), nullptr);
    // Not counted as on screen by a drawing, likewise.
    Request(9, 200);
    // A bare Update, unlike Frame, leaves the off-screen bit as it is, so even a repeated request
    // cannot keep the record.
    CCoronaRegistry::Update();
    Request(9, 200);
    CCoronaRegistry::Update();
    EXPECT_EQ(CCoronaRegistry::Find(9), nullptr);
}

TEST_F(CoronaRegistryTest, RequestsByIdRangeNearFadeAndAFullRegistry)
{
    // A new id with intensity 0 takes nothing; a faded one asked for with 0 is freed at once.
    Request(3, 0);
    EXPECT_EQ(CCoronaRegistry::numCoronas, 0);
    Request(3, 100);
    ASSERT_NE(CCoronaRegistry::Find(3), nullptr);
    // A request sets the target alone; the intensity stays 0 until an Update, so asking for 0 now
    // frees the slot without a fade.
    EXPECT_EQ(Intensity(3), 0);
    Request(3, 0);
    EXPECT_EQ(CCoronaRegistry::Find(3), nullptr);
    EXPECT_EQ(CCoronaRegistry::numCoronas, 0);

    // Horizontal range: 100.
    Request(4, 200, CVec3(20.0f, 120.5f, 4.0f));
    // From the camera at y = 20 this point is 100.5 away and the next 99.5. Measured in three
    // dimensions, the height of -500 would put the next one out of range too.
    EXPECT_EQ(CCoronaRegistry::Find(4), nullptr);
    Request(4, 200, CVec3(20.0f, 119.5f, -500.0f));
    EXPECT_NE(CCoronaRegistry::Find(4), nullptr) << "height does not count";
    CCoronaRegistry::Init();

    // Fading near the camera: nothing below 35, scaled up to 50.
    const struct {
        float distance;
        int32_t target;   // -1: not requested
    } near[] = {{30.0f, -1}, {40.0f, 66}, {49.0f, 186}, {60.0f, 200}};
    // Between 35 and 50 the target is 200 x (distance - 35) / 15, cut to a whole number: 40 gives
    // 66.7 and so 66, 49 gives 186.7 and so 186. The refused distance comes first, while id 5 has
    // no record yet, so that -1 can come from the refusal alone.
    for (const auto& n : near) {
        CCoronaRegistry::RequestCorona(5, nullptr, 255, 255, 255, 200, CVec3(20.0f, 20.0f + n.distance, 12.0f), 0,
                                       1.0f, 100.0f, 0.0f, 1.5f, 15.0f, 0, 0, 0, 0, 1);
        const CCorona* c = CCoronaRegistry::Find(5);
        EXPECT_EQ(c ? c->targetIntensity : -1, n.target) << n.distance;
    }
    CCoronaRegistry::Init();

    // 64 records; the 65th id of a frame is ignored, an existing one still updates.
    for (uint64_t id = 100; id < 164; ++id)
        Request(id, 50);
    // Ids 100 to 163 fill the slots and no Update frees one, so id 500 finds no room, while id 100
    // already has a record to refresh.
    EXPECT_EQ(CCoronaRegistry::numCoronas, 64);
    Request(500, 50);
    EXPECT_EQ(CCoronaRegistry::Find(500), nullptr);
    Request(100, 90);
    EXPECT_EQ(CCoronaRegistry::Find(100)->targetIntensity, 90);
}

TEST_F(CoronaRegistryTest, AnAttachedCoronaFollowsItsEntityAndGoesTheFrameAfterIt)
{
    CObjectEntity* lamp = new CObjectEntity;
    lamp->EnsureMatrix();
    lamp->SetPosition(CVec3(20.0f, 30.0f, 0.0f));
    Request(7, 200, CVec3(0.0f, 0.0f, 5.0f), lamp);
    const CCorona* c = CCoronaRegistry::Find(7);
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->optionFlags & CCoronaRegistry::kOptionAttached);
    // The position given with an entity is an offset, added to the entity's place at the time of
    // the call, so a move shows without a new request.
    EXPECT_EQ(CCoronaRegistry::WorldPosition(*c), CVec3(20.0f, 30.0f, 5.0f));
    lamp->SetPosition(CVec3(25.0f, 30.0f, 0.0f));
    EXPECT_EQ(CCoronaRegistry::WorldPosition(*c), CVec3(25.0f, 30.0f, 5.0f));
    Frame();
    ASSERT_NE(CCoronaRegistry::Find(7), nullptr);
    delete lamp;
    Frame();
    EXPECT_EQ(CCoronaRegistry::Find(7), nullptr);
    EXPECT_EQ(CCoronaRegistry::numCoronas, 0);
}

TEST_F(CoronaRegistryTest, SunCoronasAndTheAmbientScale)
{
    float saved[3];
    float* dir = CEnvironmentCycle::sunDirections[CEnvironmentCycle::sunIndex];
    std::copy(dir, dir + 3, saved);
    const float savedFar = viewFarClip;
    viewFarClip = 1000.0f;
    const float savedSize = CEnvironmentCycle::current.sunSize;
    CEnvironmentCycle::current.sunSize = 10.0f;
    // Both sun coronas are drawn with the first glow texture.
    SgTexture* const savedTexture = CCoronaRegistry::textures[0];
    SgTexture star{};
    // z is the height of the sun direction: at -0.05 the sun is still requested without its glare,
    // at -0.2 neither is, and in area 1 even a high sun gives nothing.
    const struct {
        float z;
        int32_t area;
        bool sun, glare;
    } cases[] = {{0.8f, 0, true, true}, {-0.05f, 0, true, false}, {-0.2f, 0, false, false}, {0.8f, 1, false, false}};
    for (const auto& k : cases) {
        CCoronaRegistry::Init();
        CCoronaRegistry::textures[0] = &star;
        dir[0] = 0.0f;
        dir[1] = 0.6f;
        dir[2] = k.z;
        currentArea = k.area;
        CCoronaRegistry::RequestSunCoronas();
        const CCorona* sun = CCoronaRegistry::Find(CCoronaRegistry::kSunId);
        const CCorona* glare = CCoronaRegistry::Find(CCoronaRegistry::kSunGlareId);
        EXPECT_EQ(sun != nullptr, k.sun) << k.z << " " << k.area;
        EXPECT_EQ(glare != nullptr, k.glare) << k.z << " " << k.area;
        if (sun) {
            // The sun stands at 0.95 of the far clip distance from the camera, along its
            // direction: 20 + 0.6 x 1000 x 0.95 = 590 in y.
            EXPECT_NEAR(sun->size, 27.335f, 1e-4f);
            EXPECT_NEAR(sun->position.y, 20.0f + 0.6f * 950.0f, 1e-2f);
            EXPECT_EQ(sun->flareType, 0);
            EXPECT_EQ(sun->texture, &star);
        }
        if (glare) {
            EXPECT_NEAR(glare->size, 60.0f, 1e-4f);
            EXPECT_EQ(glare->flareType, 1);
            EXPECT_TRUE(glare->stateFlags & CCoronaRegistry::kStateCheckObstacles);
            EXPECT_EQ(glare->texture, &star);
        }
    }
    CCoronaRegistry::textures[0] = savedTexture;
    currentArea = 0;

    // The glare in sight lowers the ambient scale to 0.6; without it the scale climbs back to 1.
    dir[2] = 0.8f;
    CCoronaRegistry::Init();
    for (int32_t i = 0; i < 20; ++i) {
        CCoronaRegistry::RequestSunCoronas();
        Frame();
    }
    EXPECT_FLOAT_EQ(CCoronaRegistry::ambientScale, 0.6f);
    dir[2] = -0.5f;
    // Five frames of 0.03 lift the scale from 0.6 to 0.75. Twenty more would add 0.6, so the last
    // check also shows that the climb stops at 1.
    for (int32_t i = 0; i < 5; ++i)
        Frame();
    EXPECT_NEAR(CCoronaRegistry::ambientScale, 0.75f, 1e-5f);
    for (int32_t i = 0; i < 20; ++i)
        Frame();
    EXPECT_FLOAT_EQ(CCoronaRegistry::ambientScale, 1.0f);

    std::copy(saved, saved + 3, dir);
    viewFarClip = savedFar;
    CEnvironmentCycle::current.sunSize = savedSize;
}

// Drawing under a camera 12 above (20, 20) looking straight down at a corona 8 below it, at the screen's centre.
TEST_F(CoronaRegistryTest, AnObstacleFadesOnlyACoronaThatChecksForIt)
{
    // A slab between the camera (12 high) and the coronas (4 high).
    Building(BoxModel(CVec3(-3.0f, -3.0f, 7.0f), CVec3(3.0f, 3.0f, 8.0f)), CVec3(20.0f, 20.0f, 0.0f));
    // Both coronas share place, size and intensity, so the third argument after the fade speed,
    // which asks for the obstacle test, alone explains the difference.
    auto request = [](uint64_t id, uint8_t checks) {
        CCoronaRegistry::RequestCorona(id, nullptr, 255, 255, 255, 200, CVec3(20.0f, 20.0f, 4.0f), 0, 1.0f, 100.0f,
                                       0.0f, 1.5f, 15.0f, 0, 0, checks);
    };
    for (int32_t i = 0; i < 20; ++i) {
        request(21, 1);
        request(22, 0);
        Frame();
    }
    EXPECT_EQ(CCoronaRegistry::Find(21), nullptr) << "hidden behind the slab: faded out though requested";
    EXPECT_EQ(Intensity(22), 200) << "no obstacle test: full";

    // Beside the slab the line is clear.
    for (int32_t i = 0; i < 20; ++i) {
        CCoronaRegistry::RequestCorona(23, nullptr, 255, 255, 255, 200, CVec3(20.0f, 20.0f, 4.0f), 0, 1.0f, 100.0f,
                                       0.0f, 1.5f, 15.0f, 0, 0, 1);
        // Seen from here the line to the corona falls from height 8 to 7 at x = 25 to 23.75, past
        // the slab's edge at x = 23.
        CGameCamera::cameraMatrix.position = CVec3(30.0f, 20.0f, 12.0f);
        Frame();
    }
    EXPECT_EQ(Intensity(23), 200);
}

class CoronaRenderTest : public CoronaRegistryTest {
protected:
    void SetUp() override
    {
        CoronaRegistryTest::SetUp();
        view = std::make_unique<DownwardCamera>();
        CScreenSprite::spriteQuadCount = 0;
        CScreenSprite::quadVertexCount = CScreenSprite::quadIndexCount = 0;
        CWeatherSystem::rainOrFog = 0.0f;
    }
    void TearDown() override
    {
        CWeatherSystem::rainOrFog = 0.0f;
        CScreenSprite::spriteQuadCount = 0;
        view.reset();
        CoronaRegistryTest::TearDown();
    }
    // The vertices one render hands to the device.
    size_t RenderedVertices()
    {
        recording.Clear();
        CCoronaRegistry::Render();
        size_t n = 0;
        // An indexed quad has 6 indices for 4 vertices, so 26 quads give 156 / 6 x 4 = 104, the
        // same count as drawn without indices.
        for (const testkit::Im2DCall* draw : recording.Draws())
            n += draw->kind == testkit::Im2DCall::Indexed ? draw->indices.size() / 6 * 4 : draw->vertices.size();
        return n;
    }

    testkit::Im2DRecording recording;
    std::unique_ptr<DownwardCamera> view;
};

TEST_F(CoronaRenderTest, LensFlaresDrawTheirElementsAndDrawingMarksTheScreenState)
{
    // Flare type 1 without a texture: the 26 elements and nothing else.
    CCoronaRegistry::RequestCoronaWithTexture(11, nullptr, 255, 255, 255, 255, CVec3(20.0f, 20.0f, 4.0f), nullptr,
                                              1.0f, 100.0f, 0.0f, 1.5f, 15.0f, 1, 0, 0, 0, 0, 1);
    EXPECT_EQ(RenderedVertices(), 26u * 4u);
    EXPECT_FALSE(CCoronaRegistry::Find(11)->stateFlags & CCoronaRegistry::kStateOffScreen);

    // Type 2 in rain adds a red and a blue copy of each element.
    CCoronaRegistry::Init();
    CWeatherSystem::rainOrFog = 1.0f;
    CCoronaRegistry::RequestCoronaWithTexture(12, nullptr, 255, 255, 255, 255, CVec3(20.0f, 20.0f, 4.0f), nullptr,
                                              1.0f, 100.0f, 0.0f, 1.5f, 15.0f, 2, 0, 0, 0, 0, 1);
    EXPECT_EQ(RenderedVertices(), 3u * 26u * 4u);

    // Behind the camera: off screen, nothing drawn.
    CCoronaRegistry::Init();
    CCoronaRegistry::RequestCoronaWithTexture(13, nullptr, 255, 255, 255, 255, CVec3(20.0f, 20.0f, 30.0f), nullptr,
                                              1.0f, 100.0f, 0.0f, 1.5f, 15.0f, 1, 0, 0, 0, 0, 1);
    EXPECT_EQ(RenderedVertices(), 0u);
    EXPECT_TRUE(CCoronaRegistry::Find(13)->stateFlags & CCoronaRegistry::kStateOffScreen);

    // A slab between the corona and the camera hides the whole flare.
    CCoronaRegistry::Init();
    Building(BoxModel(CVec3(-3.0f, -3.0f, 7.0f), CVec3(3.0f, 3.0f, 8.0f)), CVec3(20.0f, 20.0f, 0.0f));
    // The obstacle argument is 0 and no Update runs, so the flare drawing must make its own test
    // of the line to the camera.
    CCoronaRegistry::RequestCoronaWithTexture(14, nullptr, 255, 255, 255, 255, CVec3(20.0f, 20.0f, 4.0f), nullptr,
                                              1.0f, 100.0f, 0.0f, 1.5f, 15.0f, 1, 0, 0, 0, 0, 1);
    EXPECT_EQ(RenderedVertices(), 0u);
}

TEST_F(CoronaRenderTest, ReflectionsShowOnlyInAStormAndProbeTheGroundStaggeredBySlot)
{
    Ground(0.0f);
    auto request = [](uint64_t id, float x, float z) {
        CCoronaRegistry::RequestCorona(id, nullptr, 255, 255, 255, 255, CVec3(x, 20.0f, z), 0, 1.0f, 100.0f, 0.0f,
                                       1.5f, 15.0f, 0, 1, 0, 0, 0, 1);
    };
    auto reflected = [this]() {
        recording.Clear();
        CCoronaRegistry::RenderReflections();
        size_t n = 0;
        for (const testkit::Im2DCall* draw : recording.Draws())
            n += draw->kind == testkit::Im2DCall::Indexed ? draw->indices.size() / 6 : draw->vertices.size() / 4;
        return n;
    };
    // An empty registry fills its slots in request order, and the slot decides the frame of the
    // probe below.
    request(31, 20.0f, 4.0f);   // slot 0
    request(32, 22.0f, 4.0f);   // slot 1
    CCoronaRegistry::RequestCorona(33, nullptr, 255, 255, 255, 255, CVec3(18.0f, 20.0f, 4.0f), 0, 1.0f, 100.0f);

    CWeatherSystem::stormAmount = 0.0f;
    EXPECT_EQ(reflected(), 0u) << "dry ground";
    CWeatherSystem::stormAmount = 1.0f;
    // Frame 1 is neither slot's turn, so the height of 4 below comes from a first probe that does
    // not wait.
    CFrameClock::frameCounter = 1;
    EXPECT_EQ(reflected(), 2u) << "the two coronas with a reflection type";
    EXPECT_FLOAT_EQ(CCoronaRegistry::Find(31)->heightAboveGround, 4.0f) << "probed at once";

    // Raised, each is probed again only on its own frame of sixteen: slot 0 at frame 16, slot 1 at frame 15.
    request(31, 20.0f, 6.0f);
    request(32, 22.0f, 6.0f);
    // A slot is due when frame + slot is a multiple of 16: 16 + 0 and 15 + 1. Until then the
    // stored 4 stands, although the corona is already at 6.
    for (uint32_t frame = 2; frame <= 16; ++frame) {
        CFrameClock::frameCounter = frame;
        reflected();
        EXPECT_FLOAT_EQ(CCoronaRegistry::Find(31)->heightAboveGround, frame < 16 ? 4.0f : 6.0f) << frame;
        EXPECT_FLOAT_EQ(CCoronaRegistry::Find(32)->heightAboveGround, frame < 15 ? 4.0f : 6.0f) << frame;
    }

    // Dry again: the ground is forgotten and probed at once in the next storm.
    CWeatherSystem::stormAmount = 0.0f;
    reflected();
    request(31, 20.0f, 8.0f);
    CWeatherSystem::stormAmount = 0.5f;
    // Not slot 0's turn either, so reading 8 rather than 6 shows that the dry pass dropped the
    // stored height.
    CFrameClock::frameCounter = 3;
    reflected();
    EXPECT_FLOAT_EQ(CCoronaRegistry::Find(31)->heightAboveGround, 8.0f);
    CWeatherSystem::stormAmount = 0.0f;
}

} // namespace
