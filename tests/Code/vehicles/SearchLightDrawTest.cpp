/*
 * Draws one search-light cone into the fixture's image and reads the pixels back, to show that the
 * cone brightens what it covers and leaves the rest alone. The light's render states are set
 * before the draw and restored after it.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Code/Core/WorldGrid.h"
#include "Code/camera/GameCamera.h"
#include "Code/render/GamePipelines.h"
#include "Code/vehicles/PoliceHeliManager.h"
#include "tests/Code/render/SceneGLFixture.h"

namespace {

// A search light drawn by the real GL device under the search-light render states, seen from the fixture's camera
// at z = 3 looking down.
class SearchLightDrawTest : public rendertest::SceneGLTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(SceneGLTest::SetUp());
        CWorldGrid::Initialise();
        CGameCamera::cameraMatrix.position = CVec3(0.0f, 0.0f, 3.0f);
        gDayNightFactor = 1.0f;
    }
    void TearDown() override
    {
        // The camera matrix is global, so its position is put back for later tests.
        CGameCamera::cameraMatrix.position = CVec3(0.0f, 0.0f, 0.0f);
        CWorldGrid::Shutdown();
        SceneGLTest::TearDown();
    }
};

TEST_F(SearchLightDrawTest, TheConeAddsItsLightToWhatIsBehindIt)
{
    Begin();
    CPoliceHeliManager::SetSearchLightStates();
    CPoliceHeliManager::DrawSearchLight(5, false, nullptr, nullptr, nullptr, CVec3(0.0f, 0.0f, 2.0f),
                                        CVec3(0.2f, 0.0f, 0.0f), 20.0f, 1.0f, 0.05f);
    CPoliceHeliManager::RestoreRenderStates();
    const std::vector<uint8_t> pixels = End();

    // The clear colour is (0, 0, 90). A lit pixel has equal red and green above 0 and blue above
    // 90; an untouched one still matches the clear colour. Both kinds must occur.
    int32_t lit = 0, clear = 0;
    for (size_t i = 0; i + 3 < pixels.size(); i += 4) {
        const uint8_t r = pixels[i], g = pixels[i + 1], b = pixels[i + 2];
        EXPECT_GE(b, 90) << "additive light never darkens the clear colour";
        if (r > 0 && b > 90 && r == g)
            ++lit;
        else if (r == 0 && g == 0 && b == 90)
            ++clear;
    }
    EXPECT_GT(lit, 0);
    EXPECT_GT(clear, 0);
}

} // namespace
