#include <gtest/gtest.h>

#include "Code/camera/GameCamera.h"
#include "Code/scene/SgCamera.h"
#include "Code/scene/SgGeometry.h"
#include "testkit/SceneDevice.h"
#include "tests/Code/scene/SceneFixture.h"

namespace {

class GameCameraTest : public SceneTest {
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        device = new testkit::SceneDevice;
        camera = SgCameraCreate();
        frame = SgFrameCreate();
        ASSERT_TRUE(camera && frame);
        SgCameraSetFrame(camera, frame);
        SgCameraSetFarClip(camera, 500.0f);
        const SgV2d window = {0.7f, 0.5f};
        SgCameraSetViewWindow(camera, &window);
    }
    void TearDown() override
    {
        CGameCamera::SetSceneCamera(nullptr);
        CGameCamera::SetStartPosition(CVec3(0.0f, -60.0f, 1.0f), 0.0f);
        if (camera)
            SgCameraDestroy(camera);
        SgFrameDestroy(frame);
        delete device;
        SceneTest::TearDown();
    }
    int32_t Test(float x, float y, float z, float radius)
    {
        const SgSphere s = {{x, y, z}, radius};
        return SgCameraFrustumTestSphere(camera, &s);
    }
    testkit::SceneDevice* device = nullptr;
    SgCamera* camera = nullptr;
    SgFrame* frame = nullptr;
};

TEST_F(GameCameraTest, SceneCameraStandsBehindTheStartAndLooksAtIt)
{
    CGameCamera::SetStartPosition(CVec3(0.0f, -60.0f, 1.0f), 0.0f);
    CGameCamera::SetSceneCamera(camera);
    SgFrameSyncDirty();

    const SgMatrix* m = SgFrameGetMatrix(frame);
    EXPECT_NEAR(m->pos.x, 0.0f, 1e-4f);
    EXPECT_NEAR(m->pos.y, -68.0f, 1e-4f);
    EXPECT_NEAR(m->pos.z, 4.0f, 1e-4f);
    EXPECT_GT(m->at.y, 0.9f);                  // facing north
    EXPECT_NEAR(m->right.x, -1.0f, 1e-4f);     // the view's left is west
    EXPECT_GT(m->up.z, 0.9f);
    EXPECT_FLOAT_EQ(CGameCamera::GetPosition().y, -68.0f);

    EXPECT_EQ(Test(0.0f, -60.0f, 1.0f, 0.5f), SG_FRUSTUM_INSIDE);     // the start
    EXPECT_EQ(Test(0.0f, 0.0f, 10.0f, 2.0f), SG_FRUSTUM_INSIDE);      // ahead, up the tower
    EXPECT_EQ(Test(0.0f, -90.0f, 1.0f, 2.0f), SG_FRUSTUM_OUTSIDE);    // behind the camera
}

TEST_F(GameCameraTest, HeadingTurnsTheViewAndUpdateKeepsIt)
{
    CGameCamera::SetSceneCamera(camera);
    CGameCamera::SetStartPosition(CVec3(10.0f, 20.0f, 0.0f), 90.0f);   // facing west
    CGameCamera::Update();
    SgFrameSyncDirty();

    const SgMatrix* m = SgFrameGetMatrix(frame);
    EXPECT_NEAR(m->pos.x, 18.0f, 1e-4f);
    EXPECT_NEAR(m->pos.y, 20.0f, 1e-4f);
    EXPECT_LT(m->at.x, -0.9f);
    EXPECT_EQ(Test(-30.0f, 20.0f, 0.0f, 2.0f), SG_FRUSTUM_INSIDE);
    EXPECT_EQ(Test(40.0f, 20.0f, 0.0f, 2.0f), SG_FRUSTUM_OUTSIDE);
}

// The scene render moves the near clip forward by 1/16384 of the depth range every frame; each update starts it
// afresh, so that after minutes of frames a building 30 m ahead is not cut away.
TEST_F(GameCameraTest, TheNearClipStartsEveryUpdateAfresh)
{
    CGameCamera::SetSceneCamera(camera);
    SgCameraSetNearClip(camera, 0.9f);   // as the engine start leaves it
    for (int frame = 0; frame < 20 * 60 * 30; frame++) {
        CGameCamera::Update();
        EXPECT_FLOAT_EQ(SgCameraGetNearClip(camera), CGameCamera::kBaseNearClip);
        const float nearClip = SgCameraGetNearClip(camera), farClip = SgCameraGetFarClip(camera);
        SgCameraSetNearClip(camera, nearClip + (farClip - nearClip) * 0.00006103515625f);
        if (HasFailure())
            break;
    }
    SgFrameSyncDirty();
    EXPECT_EQ(Test(0.0f, -35.0f, 5.0f, 1.0f), SG_FRUSTUM_INSIDE);
}

TEST(GameCameraNoScene, WithoutASceneCameraOnlyThePositionIsKept)
{
    CGameCamera::SetSceneCamera(nullptr);
    CGameCamera::SetStartPosition(CVec3(0.0f, 0.0f, 0.0f), 0.0f);
    EXPECT_FALSE(CGameCamera::PlaceSceneCamera());
    EXPECT_FLOAT_EQ(CGameCamera::GetPosition().y, -8.0f);
    CGameCamera::SetStartPosition(CVec3(0.0f, -60.0f, 1.0f), 0.0f);
}

} // namespace
