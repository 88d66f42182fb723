#include <gtest/gtest.h>

#include <vector>

#include "Code/Core/FrameClock.h"
#include "Code/camera/GameCamera.h"
#include "Code/worldfx/Glass.h"
#include "tests/Code/Core/WorldTestEntities.h"
#include "tests/Code/render/SceneGLFixture.h"

namespace {

// Shards drawn through the real GL device, the camera 3 above the origin looking down.
class GlassGLTest : public rendertest::SceneGLTest, public WorldFixtureBase {
protected:
    void SetUp() override
    {
        rendertest::SceneGLTest::SetUp();
        if (HasFatalFailure())
            return;
        SetUpWorld();
        CGlass::Init();
        CFrameClock::gameTimeMs = 50000;
        savedForward = CGameCamera::cameraMatrix.forward;
        CGameCamera::cameraMatrix.forward = CVec3(0.0f, 0.0f, -1.0f);
    }
    void TearDown() override
    {
        CGlass::Init();
        CGameCamera::cameraMatrix.forward = savedForward;
        TearDownWorld();
        rendertest::SceneGLTest::TearDown();
    }
    std::vector<uint8_t> Draw()
    {
        Begin();
        CGlass::Render();
        return End();
    }

    CVec3 savedForward;
};

// Five light shards of one cell lying flat over the centre (a window seen from above) add their glow there and
// nowhere else; shards still waiting for their start are not seen.
TEST_F(GlassGLTest, ShardsGlowWhereTheyLie)
{
    const std::vector<uint8_t> empty = Draw();
    CGlass::GenerateShards(0, false, true, 1, true, CVec3(-0.5f, -0.5f, 0.0f), CVec3(0.0f, 1.0f, 0.0f),
                           CVec3(1.0f, 0.0f, 0.0f), CVec3(0.0f, 0.0f, 0.0f), CVec3(0.0f, 0.0f, 0.0f), 0.0f);
    const std::vector<uint8_t> shown = Draw();
    EXPECT_GT(At(shown, 16, 16)[0], At(empty, 16, 16)[0] + 40) << "the centre brightens";
    EXPECT_NEAR(At(shown, 1, 1)[0], At(empty, 1, 1)[0], 2) << "a corner stays as it was";

    // Heavy shards before their start are drawn with alpha 0: nothing is added.
    CGlass::Init();
    CGlass::GenerateShards(1, false, true, 1, false, CVec3(-0.5f, -0.5f, 0.0f), CVec3(0.0f, 1.0f, 0.0f),
                           CVec3(1.0f, 0.0f, 0.0f), CVec3(0.0f, 0.0f, 0.0f), CVec3(20.0f, 0.0f, 0.0f), 0.0f);
    EXPECT_NEAR(At(Draw(), 16, 16)[0], At(empty, 16, 16)[0], 2);
}

} // namespace
