#include <gtest/gtest.h>

#include <vector>

#include "Code/Core/FrameClock.h"
#include "Code/Core/FrameStats.h"
#include "Code/camera/GameCamera.h"
#include "Code/worldfx/SkidMarks.h"
#include "tests/Code/render/SceneGLFixture.h"

namespace {

// Marks drawn through the real GL device, on the ground under the camera.
class SkidMarksGLTest : public rendertest::SceneGLTest {
protected:
    void SetUp() override
    {
        rendertest::SceneGLTest::SetUp();
        if (HasFatalFailure())
            return;
        CSkidMarks::Init();
        CFrameClock::gameTimeMs = 100000;
    }
    void TearDown() override
    {
        CSkidMarks::Clear();
        rendertest::SceneGLTest::TearDown();
    }
};

// Every mark drawn counts one draw call in the frame statistics, which start each frame from none; a mark of a
// single point is not drawn.
TEST_F(SkidMarksGLTest, EachMarkDrawnCountsOneDrawCall)
{
    uint8_t blood = 0;
    for (uint32_t owner : {1u, 2u, 3u}) {
        CSkidMarks::AddPoint(owner, CVec3(-0.5f, 0.1f * owner, 0.0f), 0, blood, 1.0f, 0.0f, 0.3f);
        if (owner != 3)
            CSkidMarks::AddPoint(owner, CVec3(0.5f, 0.1f * owner, 0.0f), 0, blood, 1.0f, 0.0f, 0.3f);
    }
    CFrameStats::ms_stats.Begin();
    EXPECT_EQ(CFrameStats::ms_stats.drawCalls, 0u);
    Begin();
    CSkidMarks::Render();
    End();
    EXPECT_EQ(CFrameStats::ms_stats.drawCalls, 2u);
    CFrameStats::ms_stats.Begin();
    EXPECT_EQ(CFrameStats::ms_stats.drawCalls, 0u);
}

} // namespace
