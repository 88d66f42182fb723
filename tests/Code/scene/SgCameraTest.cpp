/*
 * Checks the camera's view frustum, projection settings, update bracket and stream reader against
 * a test device. The fixture attaches a camera to a frame at the origin and syncs, so tests start
 * with computed frustum planes. Changes to the frame, view window or projection are followed by
 * SgFrameSyncDirty before the planes are queried. The streaming test builds its chunk bodies by
 * hand and checks both the values read and the stream position afterwards.
 */
#include <gtest/gtest.h>

#include "Code/scene/SgCamera.h"
#include "Code/scene/SgGeometry.h"
#include "testkit/ChunkWriter.h"
#include "testkit/SceneDevice.h"
#include "tests/Code/scene/SceneFixture.h"

namespace {

class SgCameraTest : public SceneTest {
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        // Created once the base fixture is up and deleted before the base is torn down, so the
        // device never outlives the scene set up around it.
        device = new testkit::SceneDevice;
        camera = SgCameraCreate();
        frame = SgFrameCreate();
        ASSERT_TRUE(camera && frame);
        SgCameraSetFrame(camera, frame);
        // Computes the frustum planes and bounding box that the tests read directly.
        SgFrameSyncDirty();
    }
    void TearDown() override
    {
        // Null when creation failed in SetUp. The camera goes before the frame it is attached to.
        if (camera)
            SgCameraDestroy(camera);
        SgFrameDestroy(frame);
        delete device;
        SceneTest::TearDown();
    }
    testkit::SceneDevice* device = nullptr;
    SgCamera* camera = nullptr;
    SgFrame* frame = nullptr;
};

TEST_F(SgCameraTest, DefaultsAndIdentityFrustumPlanes)
{
    EXPECT_EQ(camera->projection, SG_CAMERA_PERSPECTIVE);
    EXPECT_FLOAT_EQ(camera->nearPlane, 0.05f);
    EXPECT_FLOAT_EQ(camera->farPlane, 10.0f);
    EXPECT_FLOAT_EQ(camera->fogPlane, 5.0f);
    const SgFrustumPlane& nearPlane = camera->frustumPlanes[SG_FRUSTUM_NEAR];
    const SgFrustumPlane& farPlane = camera->frustumPlanes[SG_FRUSTUM_FAR];
    // Plane normals point out of the frustum: towards -z at the near plane and +z at the far
    // plane.
    EXPECT_FLOAT_EQ(nearPlane.normal.z, -1.0f);
    EXPECT_FLOAT_EQ(nearPlane.normal.x, 0.0f);
    EXPECT_FLOAT_EQ(farPlane.normal.z, 1.0f);
    EXPECT_FLOAT_EQ(farPlane.distance, 10.0f);
    // Follows the sign of the normal's z: 1 for the far plane's +1, 0 for the near plane's -1.
    EXPECT_EQ(farPlane.closestZ, 1);
    EXPECT_EQ(nearPlane.closestZ, 0);
    // bounding box of the corners: far corners at +-10 in x and y
    EXPECT_FLOAT_EQ(camera->frustumBoundBox.sup.x, 10.0f);
    EXPECT_FLOAT_EQ(camera->frustumBoundBox.inf.y, -10.0f);
    EXPECT_FLOAT_EQ(camera->frustumBoundBox.inf.z, 0.05f);
}

struct SphereCase {
    SgSphere sphere;
    int32_t expected;
};

TEST_F(SgCameraTest, FrustumClassificationTable)
{
    // With a view window of 1 the sides are the planes x = ±z and y = ±z. A sphere at (6, 0, 5)
    // lies (6 - 5) / 1.414 = 0.71 outside, more than its radius 0.5. One at (4, 4, 8) lies 2.83
    // inside both sides and ends at z = 8.5, short of the far plane at 10.
    const SphereCase cases[] = {
        {{{0, 0, 5}, 1}, SG_FRUSTUM_INSIDE},
        {{{0, 0, 11}, 0.5f}, SG_FRUSTUM_OUTSIDE},
        {{{0, 0, 10}, 1}, SG_FRUSTUM_BOUNDARY},
        {{{0, 0, -1}, 0.5f}, SG_FRUSTUM_OUTSIDE},    // behind the camera
        {{{0, 0, 0.05f}, 0.01f}, SG_FRUSTUM_BOUNDARY},
        {{{6, 0, 5}, 0.5f}, SG_FRUSTUM_OUTSIDE},     // beyond the right side (x = z)
        {{{-6, 0, 5}, 0.5f}, SG_FRUSTUM_OUTSIDE},
        {{{0, 6, 5}, 0.5f}, SG_FRUSTUM_OUTSIDE},
        {{{0, -6, 5}, 0.5f}, SG_FRUSTUM_OUTSIDE},
        {{{5, 0, 5}, 0.5f}, SG_FRUSTUM_BOUNDARY},    // on the side plane
        {{{4, 4, 8}, 0.5f}, SG_FRUSTUM_INSIDE},
    };
    for (const SphereCase& c : cases) {
        EXPECT_EQ(SgCameraFrustumTestSphere(camera, &c.sphere), c.expected)
            << c.sphere.center.x << "," << c.sphere.center.y << "," << c.sphere.center.z;
    }
}

TEST_F(SgCameraTest, MovingTheFrameRecomputesTheFrustumAtSync)
{
    const SgV3d move = {0, 0, 100};
    SgFrameTranslate(frame, &move, SG_COMBINE_POST);
    // Five units in front of the moved camera; from the old position it would be far beyond the
    // far plane.
    const SgSphere sphere = {{0, 0, 105}, 1};
    SgFrameSyncDirty();
    EXPECT_EQ(SgCameraFrustumTestSphere(camera, &sphere), SG_FRUSTUM_INSIDE);
    // The distance is in world space: 100 for the camera position plus the far clip of 10.
    EXPECT_FLOAT_EQ(camera->frustumPlanes[SG_FRUSTUM_FAR].distance, 110.0f);
    // Narrower view window: the side at x = 0.5 z.
    const SgV2d window = {0.5f, 0.5f};
    SgCameraSetViewWindow(camera, &window);
    // At depth 5 the side now lies at x = 2.5, so the sphere is (4 - 2.5) / 1.118 = 1.34 outside,
    // more than its radius. With the former window the side was at x = 5 and the sphere was
    // inside.
    const SgSphere side = {{4, 0, 105}, 0.5f};
    SgFrameSyncDirty();
    EXPECT_EQ(SgCameraFrustumTestSphere(camera, &side), SG_FRUSTUM_OUTSIDE);
}

TEST_F(SgCameraTest, ParallelProjectionHasParallelSides)
{
    ASSERT_EQ(SgCameraSetProjection(camera, SG_CAMERA_PARALLEL), camera);
    SgFrameSyncDirty();
    const SgFrustumPlane& a = camera->frustumPlanes[SG_FRUSTUM_MINUS_RIGHT];
    const SgFrustumPlane& b = camera->frustumPlanes[SG_FRUSTUM_PLUS_RIGHT];
    EXPECT_FLOAT_EQ(a.normal.x, -b.normal.x);
    const SgSphere in = {{0.5f, 0.5f, 5}, 0.1f};
    // In perspective the half width at depth 5 would be 5 and this sphere inside. In parallel it
    // is 1 at any depth, which puts x = 2 outside.
    const SgSphere out = {{2.0f, 0, 5}, 0.1f};
    EXPECT_EQ(SgCameraFrustumTestSphere(camera, &in), SG_FRUSTUM_INSIDE);
    EXPECT_EQ(SgCameraFrustumTestSphere(camera, &out), SG_FRUSTUM_OUTSIDE);
}

TEST_F(SgCameraTest, SettersAndProjectionErrors)
{
    const SgV2d zero = {0, 0};
    // A window of zero in both directions is ignored and the default of 1 by 1 stays. A zero in
    // one direction is accepted, as the next call shows.
    SgCameraSetViewWindow(camera, &zero);
    EXPECT_FLOAT_EQ(camera->viewWindow.x, 1.0f);
    EXPECT_FLOAT_EQ(camera->viewWindow.y, 1.0f);
    const SgV2d half = {0, 2};
    SgCameraSetViewWindow(camera, &half);
    EXPECT_FLOAT_EQ(camera->viewWindow.x, 0.0f);
    EXPECT_FLOAT_EQ(camera->viewWindow.y, 2.0f);
    EXPECT_FLOAT_EQ(camera->recipViewWindow.y, 0.5f);
    // An unknown projection returns null, records an error and leaves the current projection as it
    // was.
    EXPECT_EQ(SgCameraSetProjection(camera, 3), nullptr);
    EXPECT_EQ(camera->projection, SG_CAMERA_PERSPECTIVE);
    EXPECT_EQ(TakeError(), (SgError{0, SG_ERR_INVALID_TYPE}));
    // Depth scale maps 1/near and 1/far onto the device depth range (0..1) less a small margin.
    SgCameraSetNearClip(camera, 1.0f);
    SgCameraSetFarClip(camera, 100.0f);
    const float e = 0.0001f;
    // Two conditions fix the two values: the near plane (1/1) maps to e and the far plane (1/100)
    // to 1 - e. That gives zScale = -0.9998 / 0.99, about -1.0099, and zShift about 1.0100.
    EXPECT_NEAR(camera->zScale * 1.0f + camera->zShift, e, 1e-5f);
    EXPECT_NEAR(camera->zScale * 0.01f + camera->zShift, 1.0f - e, 1e-5f);
}

TEST_F(SgCameraTest, BeginAndEndUpdateSetTheCurrentCamera)
{
    ASSERT_EQ(SgCameraBeginUpdate(camera), camera);
    EXPECT_EQ(sgEngine->currentCamera, camera);
    EXPECT_EQ(device->beginUpdateCalls, 1);
    ASSERT_EQ(SgCameraEndUpdate(camera), camera);
    EXPECT_EQ(sgEngine->currentCamera, nullptr);
    device->refuseBeginUpdate = true;
    EXPECT_EQ(SgCameraBeginUpdate(camera), nullptr);
    SgCameraEndUpdate(camera);
    const uint8_t colour[4] = {0, 0, 0, 255};
    // Clearing needs no open update: it goes through to the device after the refused begin.
    EXPECT_EQ(SgCameraClear(camera, colour, 3), camera);
    EXPECT_EQ(device->clearCalls, 1);
}

std::vector<uint8_t> CameraChunkBody(uint32_t structLength, int32_t projection)
{
    testkit::ChunkWriter w;
    // Seven floats and one integer make the 32-byte struct: view window, view offset, near, far
    // and fog distances, then the projection. The body starts at the struct, since the reader
    // expects the camera's own chunk header to be consumed already.
    w.Begin(testkit::kChunkStruct).Floats({2, 3, 0.5f, 0.25f, 0.1f, 500, 250}).I32(projection);
    if (structLength > 32)
        w.Zeros(structLength - 32);
    w.End().EmptyExtension();
    return w.Take();
}

TEST_F(SgCameraTest, StreamReadAppliesTheStructAndSkipsALongerOne)
{
    // At 40 bytes the struct carries 8 extra bytes that have to be skipped; otherwise the next
    // chunk header would be read from the padding.
    for (uint32_t length : {32u, 40u}) {
        ReadStream in(CameraChunkBody(length, SG_CAMERA_PARALLEL));
        SgCamera* c = SgCameraStreamRead(in);
        ASSERT_NE(c, nullptr) << length;
        EXPECT_FLOAT_EQ(c->viewWindow.x, 2.0f);
        EXPECT_FLOAT_EQ(c->viewOffset.y, 0.25f);
        EXPECT_FLOAT_EQ(c->nearPlane, 0.1f);
        EXPECT_FLOAT_EQ(c->farPlane, 500.0f);
        EXPECT_FLOAT_EQ(c->fogPlane, 250.0f);
        EXPECT_EQ(c->projection, SG_CAMERA_PARALLEL);
        // The whole body has to be consumed, including the empty extension, so that whatever
        // follows in a stream starts at the right place.
        EXPECT_EQ(in.Position(), CameraChunkBody(length, SG_CAMERA_PARALLEL).size());
        SgCameraDestroy(c);
    }
    ReadStream bad(CameraChunkBody(32, 7));
    EXPECT_EQ(SgCameraStreamRead(bad), nullptr);
    EXPECT_EQ(TakeError(), (SgError{0, SG_ERR_INVALID_TYPE}));
    std::vector<uint8_t> cut = CameraChunkBody(32, 1);
    // Leaves the 12-byte chunk header and 8 bytes of struct, just enough for the view window.
    cut.resize(20);
    ReadStream shortStream(cut);
    EXPECT_EQ(SgCameraStreamRead(shortStream), nullptr);
}

} // namespace
