/*
 * Draws one small water quad through the real GL device and reads pixels back from the finished
 * frame. SetUp fills the water tables, the colour and the camera that CWaterSurface takes from
 * static state; DrawWater then runs Update and Render between the fixture's Begin and End.
 * TearDown resets that state before the base fixture goes.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Code/Core/CurrentArea.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/SineTable.h"
#include "Code/camera/GameCamera.h"
#include "Code/worldfx/EnvironmentCycle.h"
#include "Code/worldfx/WaterSurface.h"
#include "Code/worldfx/WeatherSystem.h"
#include "tests/Code/render/SceneGLFixture.h"

namespace {

// A 2 x 2 water quad at height 0 under the fixture's camera (3 above, looking down), drawn through the real GL
// device over the dark blue clear without textures: the water shows the cycle's water colour where it lies.
class WaterGLTest : public rendertest::SceneGLTest {
protected:
    void SetUp() override
    {
        rendertest::SceneGLTest::SetUp();
        // A fatal failure in the base SetUp returns only from that function, so it is checked here
        // before its camera is used.
        if (HasFatalFailure())
            return;
        InitSineTable();
        CWaterSurface::Clear();
        const CWaterFileVertex corners[4] = {{-1, -1, 0, 0, 0, 0, 0}, {1, -1, 0, 0, 0, 0, 0},
                                             {-1, 1, 0, 0, 0, 0, 0}, {1, 1, 0, 0, 0, 0, 0}};
        CWaterSurface::AddQuad(corners, 1);
        // The cell lists are built from the tables, so this follows AddQuad.
        CWaterSurface::BuildCellLists();
        // No waves: the quad stays flat at height 0.
        CWeatherSystem::waveScale = 0.0f;
        CFrameClock::gameTimeMs = 1000;
        // Mostly red, with no blue, so water is easily told from the clear colour, whose blue is
        // 90.
        CEnvironmentCycle::current.water[0] = 220.0f;
        CEnvironmentCycle::current.water[1] = 40.0f;
        CEnvironmentCycle::current.water[2] = 0.0f;
        CEnvironmentCycle::current.water[3] = 255.0f;
        CGameCamera::sceneCamera = camera;
        CGameCamera::cameraMatrix.position = CVec3(0.0f, 0.0f, 3.0f);
        CGameCamera::SetSphereTestRadius(100000.0f);
        currentArea = 0;
    }
    void TearDown() override
    {
        CWaterSurface::Clear();
        CWaterSurface::outerCellCount = 0;
        CWeatherSystem::waveScale = 0.3f;
        CFrameClock::gameTimeMs = 0;
        CEnvironmentCycle::current = CEnvironmentRecord{};
        // The camera belongs to the fixture, so the static pointer is cleared before the base
        // TearDown.
        CGameCamera::sceneCamera = nullptr;
        CGameCamera::cameraMatrix.position = CVec3(0.0f, 0.0f, 0.0f);
        CGameCamera::SetSphereTestRadius(0.0f);
        currentArea = 0;
        rendertest::SceneGLTest::TearDown();
    }
    std::vector<uint8_t> DrawWater()
    {
        Begin();
        // No draw flag is set by hand here, unlike in WaterRenderTest; the quad goes through
        // Update first and then Render.
        CWaterSurface::Update();
        CWaterSurface::Render();
        return End();
    }
};

TEST_F(WaterGLTest, TheWaterQuadShowsTheCycleColourWhereItLies)
{
    const std::vector<uint8_t> frame = DrawWater();
    const uint8_t* middle = At(frame, kSize / 2, kSize / 2);
    // The bounds are loose on purpose: they tell water from clear colour and keep red above green,
    // without fixing the exact blend.
    EXPECT_GT(middle[0], 60) << "water at the middle: " << int(middle[0]) << " " << int(middle[1]) << " "
                             << int(middle[2]);
    EXPECT_GT(middle[0], middle[1]);
    EXPECT_LT(middle[2], 60);
    const uint8_t* corner = At(frame, 1, 1);
    EXPECT_EQ(corner[0], 0) << "beside the water: the clear colour";
    EXPECT_EQ(corner[2], 90);

    // Indoors (area 1) the same water is not drawn.
    currentArea = 1;
    const std::vector<uint8_t> indoors = DrawWater();
    EXPECT_EQ(At(indoors, kSize / 2, kSize / 2)[0], 0);
    EXPECT_EQ(At(indoors, kSize / 2, kSize / 2)[2], 90);
}

} // namespace
