#include <gtest/gtest.h>

#include <vector>

#include "Code/Core/CurrentArea.h"
#include "Code/camera/GameCamera.h"
#include "Code/render/SceneLights.h"
#include "Code/scene/SgAtomic.h"
#include "Code/worldfx/DynamicLights.h"
#include "testkit/ClumpWriter.h"
#include "tests/Code/render/SceneGLFixture.h"

namespace {

// A lit white quad at the origin facing the camera, drawn through the real GL device under a dim ambient light and
// the scene's extra lights, which the frame's dynamic lights switch on.
class DynamicLightsGLTest : public rendertest::SceneGLTest {
protected:
    void SetUp() override
    {
        rendertest::SceneGLTest::SetUp();
        if (HasFatalFailure())
            return;
        savedLights = gSceneLights;
        gSceneLights = SceneLightState{};
        const uint8_t white[4] = {255, 255, 255, 255};
        AddTexture(white);
        ReadLitQuadClump();
        gSceneLights.ambient = AddLight(SG_LIGHT_AMBIENT, 0.15f, 0.15f, 0.15f);
        for (int32_t i = 0; i < 2; ++i) {
            gSceneLights.extra[i] = AddLight(SG_LIGHT_DIRECTIONAL, 0, 0, 0);
            gSceneLights.extra[i]->base.object.flags = 0;
        }
        savedCamera = CGameCamera::cameraMatrix.position;
        CGameCamera::cameraMatrix.position = CVec3(0.0f, 0.0f, 3.0f);
        CDynamicLights::lightCount = 0;
        currentArea = 0;
    }
    void TearDown() override
    {
        CDynamicLights::lightCount = 0;
        CGameCamera::cameraMatrix.position = savedCamera;
        gSceneLights = savedLights;
        rendertest::SceneGLTest::TearDown();
    }
    SceneLightState savedLights{};
    CVec3 savedCamera;
};

TEST_F(DynamicLightsGLTest, APointLightInFrontBrightensTheLitQuadUntilItIsRemoved)
{
    const int32_t dim = At(Draw(), 16, 16)[0];
    EXPECT_GT(dim, 10);

    // A white light 2 units in front of the quad, reaching 5: a = 0.6, lit with 0.36 from the light's side.
    CDynamicLights::QueueLight(DYNAMIC_LIGHT_POINT, 0, 0, nullptr, CVec3(0.0f, 0.0f, 2.0f), CVec3(0.0f, 0.0f, 0.0f),
                               5.0f, 1.0f, 1.0f, 1.0f);
    EXPECT_FLOAT_EQ(CDynamicLights::ApplyToEntity(CVec3(0.0f, 0.0f, 0.0f), nullptr, nullptr), 1.0f);
    const std::vector<uint8_t> lit = Draw();
    EXPECT_GT(At(lit, 16, 16)[0], dim + 40) << "the light brightens the quad";
    EXPECT_EQ(At(lit, 1, 1)[2], 90) << "outside the quad: the clear colour";

    CDynamicLights::RemoveFromEntity();
    EXPECT_NEAR(At(Draw(), 16, 16)[0], dim, 2) << "removed after the entity is drawn";

    // A light behind the quad lights its back, not the face the camera sees.
    CDynamicLights::lightCount = 0;
    CDynamicLights::QueueLight(DYNAMIC_LIGHT_POINT, 0, 0, nullptr, CVec3(0.0f, 0.0f, -2.0f), CVec3(0.0f, 0.0f, 0.0f),
                               5.0f, 1.0f, 1.0f, 1.0f);
    CDynamicLights::ApplyToEntity(CVec3(0.0f, 0.0f, 0.0f), nullptr, nullptr);
    EXPECT_NEAR(At(Draw(), 16, 16)[0], dim, 2);
    CDynamicLights::RemoveFromEntity();
}

} // namespace
