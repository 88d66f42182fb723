#include <gtest/gtest.h>

#include <vector>

#include "Code/Core/CurrentArea.h"
#include "Code/Core/FrameStats.h"
#include "Code/camera/GameCamera.h"
#include "Code/render/SceneLights.h"
#include "Code/scene/SgTexture.h"
#include "Code/worldfx/RenderScratchBuffer.h"
#include "Code/worldfx/ShadowStore.h"
#include "testkit/ClumpWriter.h"
#include "tests/Code/Core/WorldTestEntities.h"
#include "tests/Code/render/SceneGLFixture.h"

namespace {

// A lit white ground quad at the origin seen from above, with a building whose one collision triangle lies under it,
// drawn through the real GL device; the shadows are drawn over it after the scene.
class ShadowStoreGLTest : public rendertest::SceneGLTest, public WorldFixtureBase {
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
        gSceneLights.ambient = AddLight(SG_LIGHT_AMBIENT, 1.0f, 1.0f, 1.0f);

        SetUpWorld();
        CWorldGrid::Initialise();
        shape.AllocateData(0, 0, 0, 3, 1, false);
        shape.data->vertices[0] = CVec3(-20.0f, -20.0f, 0.0f);
        shape.data->vertices[1] = CVec3(20.0f, -20.0f, 0.0f);
        shape.data->vertices[2] = CVec3(0.0f, 20.0f, 0.0f);
        shape.data->triangles[0] = CCollisionTriangle{0, 1, 2, 0, 0xff};
        shape.box.Set(CVec3(-20.0f, -20.0f, -1.0f), CVec3(20.0f, 20.0f, 1.0f));
        shape.flags |= COLSHAPE_NOT_EMPTY;
        ground = Place<TestBuilding>(0.0f, 0.0f);
        ground->m_flags |= ENTITY_FLAG_USES_COLLISION;
        CWorldGrid::AddEntity(ground);
        CShadowStore::Init();
        currentArea = 0;
        shadowTexture = SgTexDictionaryFindNamedTexture(dictionary, "wall");
    }
    void TearDown() override
    {
        CShadowStore::numFrameShadows = 0;
        if (ground) {
            CWorldGrid::RemoveEntity(ground);
            delete ground;
        }
        shape.RemoveData();
        TearDownWorld();
        gSceneLights = savedLights;
        rendertest::SceneGLTest::TearDown();
    }
    // The quad, then both shadow passes.
    std::vector<uint8_t> DrawWithShadows()
    {
        Begin();
        EXPECT_NE(SgClumpRender(clump), nullptr);
        CShadowStore::RenderStaticShadows(0);
        CShadowStore::RenderFrameShadows(0);
        CShadowStore::RenderStaticShadows(1);
        CShadowStore::RenderFrameShadows(1);
        return End();
    }

    SceneLightState savedLights{};
    CWorldEntity* ground = nullptr;
    SgTexture* shadowTexture = nullptr;
};

TEST_F(ShadowStoreGLTest, ABlobShadowDarkensTheLitGroundUnderIt)
{
    ASSERT_NE(shadowTexture, nullptr);
    const std::vector<uint8_t> plain = DrawWithShadows();
    const int32_t lit = At(plain, 16, 16)[0];
    EXPECT_GT(lit, 150);

    // A black shadow half a unit across at the centre of the 2 x 2 quad.
    CShadowStore::QueueFrameShadow(1, shadowTexture, CVec3(0.0f, 0.0f, 1.0f), 255, 0, 0, 0, false, 0.0f, 0.25f, 0.25f,
                                   0.0f, 2.0f, 1.0f, nullptr, false);
    const std::vector<uint8_t> shaded = DrawWithShadows();
    EXPECT_LT(At(shaded, 16, 16)[0], lit / 4) << "under the shadow";
    EXPECT_NEAR(At(shaded, 16, 8)[0], At(plain, 16, 8)[0], 2) << "on the quad beside it";
    EXPECT_EQ(CShadowStore::numFrameShadows, 0) << "the queue is empty after the second pass";
    EXPECT_NEAR(At(DrawWithShadows(), 16, 16)[0], lit, 2) << "and the next frame has no shadow";

    // An additive light pool brightens instead; it belongs to the second pass.
    CShadowStore::QueueFrameShadow(2, shadowTexture, CVec3(0.0f, 0.0f, 1.0f), 255, 255, 0, 0, false, 0.0f, 0.25f,
                                   0.25f, 0.0f, 2.0f, 1.0f, nullptr, false);
    const std::vector<uint8_t> pooled = DrawWithShadows();
    EXPECT_GE(At(pooled, 16, 16)[0], lit);
    EXPECT_EQ(At(pooled, 16, 16)[1], At(plain, 16, 16)[1]) << "only red is added";
}

// A frame shadow's polygons go to the world effects' shared batch, which draws them as one counted draw: the quad
// of the rectangle inside the one triangle, two triangles.
TEST_F(ShadowStoreGLTest, AShadowIsOneDrawOfTheSharedBatch)
{
    ASSERT_NE(shadowTexture, nullptr);
    CShadowStore::QueueFrameShadow(1, shadowTexture, CVec3(0.0f, 0.0f, 1.0f), 255, 0, 0, 0, false, 0.0f, 0.25f, 0.25f,
                                   0.0f, 2.0f, 1.0f, nullptr, false);
    RenderScratchBuffer.lastDrawIndexCount = 0;
    const uint32_t drawsBefore = CFrameStats::ms_stats.drawCalls;
    DrawWithShadows();
    EXPECT_EQ(CFrameStats::ms_stats.drawCalls, drawsBefore + 1);
    EXPECT_EQ(RenderScratchBuffer.lastDrawIndexCount, 6);
    EXPECT_EQ(RenderScratchBuffer.indexCount, 0) << "the batch is left empty";
}

} // namespace
