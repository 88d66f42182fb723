#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "Code/Core/CurrentArea.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/GameRandom.h"
#include "Code/camera/GameCamera.h"
#include "Code/scene/SgTexture.h"
#include "Code/worldfx/CoronaRegistry.h"
#include "Code/worldfx/EnvironmentCycle.h"
#include "Code/worldfx/WeatherSystem.h"
#include "tests/Code/hud/Screen2DGLFixture.h"

namespace {

// Coronas drawn through the real GL device on a black 32 x 32 screen, the game camera 12 above (20, 20) looking
// straight down.
class CoronaGLTest : public Screen2DGLFixture {
protected:
    void SetUp() override
    {
        Screen2DGLFixture::SetUp();
        if (HasFatalFailure())
            return;
        camera->viewMatrix.right = {1, 0, 0};
        camera->viewMatrix.up = {0, 1, 0};
        camera->viewMatrix.at = {0, 0, -1};
        camera->viewMatrix.pos = {-16, -16, 12};
        camera->nearPlane = 1.0f;
        camera->farPlane = 100.0f;
        savedSceneCamera = CGameCamera::sceneCamera;
        CGameCamera::sceneCamera = camera;
        savedCamera = CGameCamera::cameraMatrix.position;
        CGameCamera::cameraMatrix.position = CVec3(20.0f, 20.0f, 12.0f);
        CWeatherSystem::foggyness = 0.0f;
        currentArea = 0;
        CCoronaRegistry::Init();
        SgRaster* raster = SgRasterCreate(2, 2, 32, SG_RASTER_TYPE_TEXTURE | 0x500);
        ASSERT_NE(raster, nullptr);
        uint8_t* texels = SgRasterLock(raster, 0, SG_RASTER_LOCK_WRITE);
        ASSERT_NE(texels, nullptr);
        std::memset(texels, 255, 16);
        SgRasterUnlock(raster);
        texture = SgTextureCreate(raster);
    }
    void TearDown() override
    {
        CCoronaRegistry::Init();
        if (texture)
            SgTextureDestroy(texture);
        CGameCamera::cameraMatrix.position = savedCamera;
        CGameCamera::sceneCamera = savedSceneCamera;
        Screen2DGLFixture::TearDown();
    }
    // A red corona at full intensity, drawn without the depth test.
    void Request(const CVec3& at, float size)
    {
        CCoronaRegistry::RequestCoronaWithTexture(21, nullptr, 255, 0, 0, 255, at, texture, size, 100.0f, 0.0f, 0.0f,
                                                  15.0f, 0, 0, 1, 0, 0, 1);
    }

    SgTexture* texture = nullptr;
    SgCamera* savedSceneCamera = nullptr;
    CVec3 savedCamera;
};

TEST_F(CoronaGLTest, AGlowLandsWhereItProjectsAndNothingOffScreen)
{
    Request(CVec3(20.0f, 20.0f, 4.0f), 0.5f);
    CCoronaRegistry::Render();
    const std::vector<uint8_t> red = Channel(0);
    EXPECT_GT(red[16 * kSize + 16], 150) << "the centre of the glow";
    EXPECT_LT(red[1 * kSize + 1], 20) << "a corner stays black";
    EXPECT_LT(Channel(1)[16 * kSize + 16], 20) << "red only";
    EXPECT_FALSE(CCoronaRegistry::Find(21)->stateFlags & CCoronaRegistry::kStateOffScreen);

    // Off to the side of the screen: marked off screen, the screen unchanged.
    const float black[4] = {0, 0, 0, 1};
    RqClear(3, black, 1.0f, 0);
    CCoronaRegistry::Init();
    Request(CVec3(60.0f, 20.0f, 4.0f), 0.5f);
    CCoronaRegistry::Render();
    EXPECT_TRUE(CCoronaRegistry::Find(21)->stateFlags & CCoronaRegistry::kStateOffScreen);
    for (uint8_t v : Channel(0))
        ASSERT_LT(v, 20);
}

// The sun's glare is a glow of its own around the sun, over the lens flare: the same frame drawn without the glow
// texture lacks it.
TEST_F(CoronaGLTest, TheSunGlareGlowsAroundTheSun)
{
    // The camera at (20, 20, 12) looks straight up; the sun, straight overhead, lands on the screen's centre.
    camera->viewMatrix.right = {1, 0, 0};
    camera->viewMatrix.up = {0, 1, 0};
    camera->viewMatrix.at = {0, 0, 1};
    camera->viewMatrix.pos = {-1, -1, -12};
    float* dir = CEnvironmentCycle::sunDirections[CEnvironmentCycle::sunIndex];
    float savedDir[3];
    std::copy(dir, dir + 3, savedDir);
    dir[0] = dir[1] = 0.0f;
    dir[2] = 1.0f;
    const float savedFar = viewFarClip;
    viewFarClip = 40.0f;
    const CEnvironmentRecord savedCycle = CEnvironmentCycle::current;
    CEnvironmentRecord& cycle = CEnvironmentCycle::current;
    cycle.sunSize = 10.0f;
    cycle.sunCore[0] = cycle.sunCore[1] = cycle.sunCore[2] = 0;   // a black core adds nothing
    cycle.sunCorona[0] = cycle.sunCorona[2] = 0;
    cycle.sunCorona[1] = 60;   // dim enough that the flare alone stays below full
    SgTexture* const savedStar = CCoronaRegistry::textures[0];

    auto centreGreen = [&](SgTexture* star) {
        CCoronaRegistry::textures[0] = star;
        for (int32_t frame = 0; frame < 20; ++frame) {
            CCoronaRegistry::RequestSunCoronas();
            CCoronaRegistry::Render();
            CCoronaRegistry::Update();
        }
        const float black[4] = {0, 0, 0, 1};
        RqClear(3, black, 1.0f, 0);
        CCoronaRegistry::RequestSunCoronas();
        GameRandomSeed(5);   // the same flare brightness both times
        CCoronaRegistry::Render();
        EXPECT_EQ(CCoronaRegistry::Find(CCoronaRegistry::kSunGlareId)->intensity, 255);
        return static_cast<int32_t>(Channel(1)[16 * kSize + 16]);
    };
    const int32_t withGlow = centreGreen(texture);
    const int32_t flareOnly = centreGreen(nullptr);
    EXPECT_LT(flareOnly, 200);
    EXPECT_GT(withGlow, flareOnly + 40) << withGlow << " against " << flareOnly;
    EXPECT_LT(Channel(0)[16 * kSize + 16], 20) << "green only";

    CCoronaRegistry::textures[0] = savedStar;
    CEnvironmentCycle::current = savedCycle;
    viewFarClip = savedFar;
    std::copy(savedDir, savedDir + 3, dir);
}

} // namespace
