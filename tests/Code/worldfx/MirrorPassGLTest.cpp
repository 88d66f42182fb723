#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "Code/Core/AttributeZones.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/GameApp.h"
#include "Code/Core/MobileSettings.h"
#include "Code/camera/GameCamera.h"
#include "Code/render/EmuDraw.h"
#include "Code/scene/SgIm3d.h"
#include "Code/scene/SgRaster.h"
#include "Code/scene/SgRenderState.h"
#include "Code/worldfx/FxSystem.h"
#include "Code/worldfx/MirrorPass.h"
#include "Code/worldfx/WorldRenderer.h"
#include "tests/Code/Core/WorldTestEntities.h"
#include "tests/Code/render/SceneGLFixture.h"

namespace {

// A building that draws itself as one flat red square, unlit and unfogged, in the plane x = kX across y 12..18 and
// z 2..8, its front turned to -x (back faces are culled).
struct RedSquare : CBuildingEntity {
    static constexpr float kX = 6.0f;
    void Draw() override
    {
        SgRenderStateSet(RS_TEXTURE_RASTER, 0);
        SgRenderStateSet(RS_FOG_ENABLE, 0);
        SgIm3DVertex v[4] = {};
        const float corners[4][2] = {{12.0f, 2.0f}, {12.0f, 8.0f}, {18.0f, 8.0f}, {18.0f, 2.0f}};
        for (int32_t i = 0; i < 4; ++i) {
            v[i].position = SgV3d{kX, corners[i][0], corners[i][1]};
            v[i].colour[0] = v[i].colour[3] = 255;
        }
        static const uint16_t kIndices[6] = {0, 1, 2, 0, 2, 3};
        if (SgIm3DTransform(v, 4, nullptr, 0)) {
            SgIm3DRenderIndexedPrimitive(SG_PRIM_TRI_LIST, kIndices, 6);
            SgIm3DEnd();
        }
    }
};

// The mirror pass on the real device: zones placed around the camera at (10, 10, 0), rasters made as type-5 camera
// textures.
class MirrorPassGLTest : public rendertest::SceneGLTest, public WorldFixtureBase {
protected:
    void SetUp() override
    {
        rendertest::SceneGLTest::SetUp();
        if (HasFatalFailure())
            return;
        SetUpWorld();
        ClearScanLists();   // the scene is drawn from the scan's lists
        ResetPlayerRecords();
        CAttributeZones::Reset();
        savedCamera = CGameCamera::cameraMatrix.position;
        savedInverse.CopyRows(CGameCamera::inverseMatrix);
        savedFar = viewFarClip;
        savedQuality = CFxSystem::GetEffectsQuality();
        savedOption = CMobileSettings::rows[CMobileSettings::kCarReflections].value;
        CGameCamera::cameraMatrix.position = CVec3(10.0f, 10.0f, 0.0f);
        CMirrorPass::DestroyTargets();
        CMirrorPass::carReflectionDistance = 0.0f;
    }
    void TearDown() override
    {
        CMirrorPass::DestroyTargets();
        CMirrorPass::carReflectionDistance = 0.0f;
        CMirrorPass::mirrorMode = 0;
        CGameCamera::SetMirrorPlane(false, nullptr, 0.0f, 0.0f, 0.0f, 0.0f);
        CAttributeZones::Reset();
        CGameCamera::cameraMatrix.position = savedCamera;
        CGameCamera::inverseMatrix.CopyRows(savedInverse);
        viewFarClip = savedFar;
        CFxSystem::SetEffectsQuality(savedQuality);
        CMobileSettings::rows[CMobileSettings::kCarReflections].value = savedOption;
        ResetPlayerRecords();
        ClearScanLists();
        TearDownWorld();
        rendertest::SceneGLTest::TearDown();
    }
    static void Zone(uint32_t flags, float nx, float ny, float nz)
    {
        CAttributeZones::Reset();
        CAttributeZones::AddMirrorZone(CVec3(0.0f, 0.0f, 0.0f), flags, 50.0f, 0.0f, -50.0f, 0.0f, 50.0f, 50.0f, 3.0f,
                                       nx, ny, nz);
    }
    // The world renderer's lists as a scan leaves them point into this test's world.
    static void ClearScanLists()
    {
        CWorldRenderer::visibleCount = 0;
        CWorldRenderer::lodCount = 0;
        CWorldRenderer::nearbyCount = 0;
        CWorldRenderer::lodCandidateCount = 0;
        CWorldRenderer::hiddenPlayerVehicle = nullptr;
    }
    static void SetOption(int32_t value) { CMobileSettings::rows[CMobileSettings::kCarReflections].value = value; }

    CVec3 savedCamera;
    CPlacementMatrix savedInverse;
    float savedFar = 0.0f;
    int32_t savedQuality = 0;
    int32_t savedOption = 0;
};

// A floor or ceiling mirror (|normal z| above 0.7) is mode 2, a wall mirror mode 1; leaving the zone ends it.
TEST_F(MirrorPassGLTest, TheZoneNormalChoosesTheMode)
{
    Zone(0, 0.0f, 0.0f, 0.71f);
    CMirrorPass::Update();
    EXPECT_EQ(CMirrorPass::mirrorMode, 2);
    EXPECT_TRUE(CGameCamera::mirrorEnabled);
    EXPECT_FLOAT_EQ(CMirrorPass::mirrorPlaneDistance, 3.0f);
    EXPECT_NEAR(CGameCamera::mirrorMatrix.position.z, 6.0f * 0.71f, 1e-3f) << "reflected in the plane";

    Zone(0, 0.7f, 0.0f, 0.7f);
    CMirrorPass::Update();
    EXPECT_EQ(CMirrorPass::mirrorMode, 1);

    CGameCamera::cameraMatrix.position = CVec3(500.0f, 500.0f, 0.0f);
    CMirrorPass::Update();
    EXPECT_EQ(CMirrorPass::mirrorMode, 0);
    EXPECT_FALSE(CGameCamera::mirrorEnabled);
}

// A screen-kind zone is used only while one of its two monitors is in view (radius 8), and then shows the security
// camera's view instead of a reflection.
TEST_F(MirrorPassGLTest, AScreenZoneNeedsAMonitorInView)
{
    Zone(CMirrorPass::kScreenKind, 1.0f, 0.0f, 0.0f);
    CGameCamera::inverseMatrix.MakeIdentity();   // the monitors lie far behind the camera
    viewFarClip = 1000.0f;
    CMirrorPass::Update();
    EXPECT_EQ(CMirrorPass::mirrorMode, 0);
    EXPECT_EQ(CMirrorPass::mirrorZoneFlags, 0);

    // The first monitor's centre 10 units ahead.
    CVec3 centre(0.0f, 0.0f, 0.0f);
    for (const CVec3& corner : CMirrorPass::kMonitorQuads[0])
        centre += corner * 0.25f;
    CGameCamera::inverseMatrix.position = CVec3(0.0f, 10.0f, 0.0f) - centre;
    CFrameClock::gameTimeMs = 2500;
    CMirrorPass::Update();
    EXPECT_EQ(CMirrorPass::mirrorMode, 1);
    EXPECT_EQ(CMirrorPass::mirrorZoneFlags, CMirrorPass::kScreenKind);
    EXPECT_NEAR(CGameCamera::mirrorMatrix.position.x, -1234.3f, 1e-3f) << "the feed camera, not a reflection";
}

// The security camera follows the game time through its four shots.
TEST_F(MirrorPassGLTest, TheFeedCameraFollowsTheGameTime)
{
    struct Shot {
        uint32_t time;
        CVec3 position;
    };
    const Shot shots[] = {
        {2500, {-1234.3f, -224.5f, 1064.2f}},
        {11000, {-1406.4f, -135.3f, 1045.65f}},
        {22500, {-1479.0f, -290.5f, 1099.54f}},
        {5000, {-1397.0f, -219.0f, 1054.0f}},
        {32000 + 2500, {-1234.3f, -224.5f, 1064.2f}},
    };
    for (const Shot& s : shots) {
        CFrameClock::gameTimeMs = s.time;
        CPlacementMatrix m;
        CMirrorPass::BuildFeedCameraMatrix(m);
        EXPECT_NEAR((m.position - s.position).Length(), 0.0f, 1e-3f) << s.time;
        EXPECT_NEAR(m.forward.Length(), 1.0f, 1e-4f);
        EXPECT_NEAR(CVec3::Dot(m.forward, m.up), 0.0f, 1e-4f);
        EXPECT_NEAR(m.right.z, 0.0f, 1e-4f) << "level";
    }
    // The turning shot makes one turn per 16384 ms.
    CFrameClock::gameTimeMs = 4096 * 4 + 5000 - 16384;
    CPlacementMatrix a;
    CMirrorPass::BuildFeedCameraMatrix(a);
    CFrameClock::gameTimeMs += 4096;
    CPlacementMatrix b;
    CMirrorPass::BuildFeedCameraMatrix(b);
    EXPECT_NEAR(CVec3::Dot(a.forward, b.forward), 0.0f, 1e-3f) << "a quarter turn in 4096 ms";
}

// Mirror rasters of 1024 x 512 at an effects quality above 0, else 512 x 256; car-reflection rasters by "CAR_REF".
TEST_F(MirrorPassGLTest, RasterSizesFollowQualityAndOption)
{
    CFxSystem::SetEffectsQuality(1);
    SetOption(1);
    CMirrorPass::CreateTargets();
    ASSERT_NE(CMirrorPass::mirrorColourRaster, nullptr);
    EXPECT_EQ(CMirrorPass::mirrorColourRaster->width, 1024);
    EXPECT_EQ(CMirrorPass::mirrorColourRaster->height, 512);
    EXPECT_EQ(CMirrorPass::mirrorColourRaster->type, SG_RASTER_TYPE_CAMERA_TEXTURE);
    ASSERT_NE(CMirrorPass::mirrorDepthRaster, nullptr);
    EXPECT_EQ(CMirrorPass::carReflectionColourRaster, nullptr) << "option 1: no car reflection";

    SetOption(3);
    CMirrorPass::CreateTargets();
    ASSERT_NE(CMirrorPass::carReflectionColourRaster, nullptr);
    EXPECT_EQ(CMirrorPass::carReflectionColourRaster->width, 512);
    EXPECT_FLOAT_EQ(CMirrorPass::carReflectionDistance, 60.0f);
    SetOption(2);
    CMirrorPass::CreateTargets();
    ASSERT_NE(CMirrorPass::carReflectionColourRaster, nullptr);
    EXPECT_EQ(CMirrorPass::carReflectionColourRaster->width, 256);
    EXPECT_EQ(CMirrorPass::carReflectionDepthRaster->height, 256);
    EXPECT_FLOAT_EQ(CMirrorPass::carReflectionDistance, 60.0f) << "fixed the first time";
    SetOption(1);
    CMirrorPass::CreateTargets();
    EXPECT_EQ(CMirrorPass::carReflectionColourRaster, nullptr);

    CMirrorPass::DestroyTargets();
    CFxSystem::SetEffectsQuality(0);
    CMirrorPass::CreateTargets();
    ASSERT_NE(CMirrorPass::mirrorColourRaster, nullptr);
    EXPECT_EQ(CMirrorPass::mirrorColourRaster->width, 512);
    EXPECT_EQ(CMirrorPass::mirrorColourRaster->height, 256);
}

// "CAR_REF" 1 makes no car reflection; at 2 the world around the player is rendered into the 256 x 256 raster
// (cleared to the sky top colour, at least 64 a channel) and the mirror mode is given back afterwards.
TEST_F(MirrorPassGLTest, TheCarReflectionFollowsTheOptionAndRestoresTheMode)
{
    SgCamera* savedMain = CGameApp::mainCamera;
    CGameApp::mainCamera = camera;
    TestPed* ped = new TestPed;
    CPlayerRecord::ms_players[0].ped = ped;
    const bool savedCutscene = CGameCamera::cutsceneCameraStarted;
    CGameCamera::cutsceneCameraStarted = true;   // the reflection point is the camera's
    CMirrorPass::mirrorMode = 1;

    SetOption(1);
    CMirrorPass::RenderCarReflection();
    EXPECT_EQ(CMirrorPass::carReflectionColourRaster, nullptr);
    EXPECT_EQ(CMirrorPass::mirrorColourRaster, nullptr) << "nothing at all below 2";

    SetOption(2);
    SgRaster* screen = camera->frameBuffer;
    const float farClip = camera->farPlane;
    CMirrorPass::RenderCarReflection();
    ASSERT_NE(CMirrorPass::carReflectionColourRaster, nullptr);
    EXPECT_EQ(CMirrorPass::carReflectionColourRaster->width, 256);
    EXPECT_EQ(CMirrorPass::mirrorMode, 1) << "the mode given back";
    EXPECT_EQ(CMirrorPass::renderingReflection, 0);
    EXPECT_EQ(camera->frameBuffer, screen) << "the camera's own rasters again";
    EXPECT_FLOAT_EQ(camera->farPlane, farClip);
    EXPECT_FALSE(CGameCamera::sphereTestRadiusSquared != 0.0f) << "the reflection distance reset";

    CGameCamera::cutsceneCameraStarted = savedCutscene;
    CPlayerRecord::ms_players[0].ped = nullptr;
    delete ped;
    CGameApp::mainCamera = savedMain;
}

// A mirror renders nothing in mode 0; in mode 1 the camera takes the mirror's view for the pass and returns after.
TEST_F(MirrorPassGLTest, TheMirrorRenderKeepsTheCamera)
{
    SgCamera* savedMain = CGameApp::mainCamera;
    CGameApp::mainCamera = camera;
    SgRaster* screen = camera->frameBuffer;
    const SgV2d window = camera->viewWindow;
    CMirrorPass::RenderMirror();
    EXPECT_EQ(CMirrorPass::mirrorColourRaster, nullptr);

    Zone(0, 1.0f, 0.0f, 0.0f);
    CMirrorPass::Update();
    ASSERT_EQ(CMirrorPass::mirrorMode, 1);
    const CVec3 before = CGameCamera::cameraMatrix.position;
    CMirrorPass::RenderMirror();
    EXPECT_EQ(camera->frameBuffer, screen);
    EXPECT_EQ(CGameCamera::cameraMatrix.position, before);
    EXPECT_FLOAT_EQ(camera->viewWindow.y, -window.y) << "set again by the next pass's sizing";
    EXPECT_EQ(CMirrorPass::renderingReflection, 0);
    SgCameraSetViewWindow(camera, &window);
    CGameApp::mainCamera = savedMain;
}

// A wall mirror at x = 3 facing +x, the player at (10, 10, 0) looking at it, a red square at x = 6 up and to his right
// (+y, +z) with its front to the mirror. The mirror raster holds the reflected camera's view (from x = -4 looking +x,
// so the square on its left), cleared black elsewhere and upside down for the screen quad; shown behind the scene,
// the square is where a mirror shows it: up and to the right.
TEST_F(MirrorPassGLTest, TheMirrorShowsTheSceneInFrontOfIt)
{
    SgCamera* savedMain = CGameApp::mainCamera;
    SgCamera* savedScene = CGameCamera::sceneCamera;
    CPlacementMatrix savedMatrix;
    savedMatrix.CopyRows(CGameCamera::cameraMatrix);
    CGameApp::mainCamera = camera;
    CGameCamera::SetSceneCamera(camera);
    const float farClip = camera->farPlane;
    const float nearClip = camera->nearPlane;
    SgCameraSetFarClip(camera, 50.0f);
    CFxSystem::SetEffectsQuality(0);
    CPlacementMatrix& eye = CGameCamera::cameraMatrix;
    eye.MakeIdentity();
    eye.forward = CVec3(-1.0f, 0.0f, 0.0f);
    eye.up = CVec3(0.0f, 0.0f, 1.0f);
    eye.right = CVec3::Cross(eye.up, eye.forward);
    eye.position = CVec3(10.0f, 10.0f, 0.0f);
    RedSquare* square = new RedSquare;
    square->SetPosition(CVec3(RedSquare::kX, 15.0f, 5.0f));
    CWorldRenderer::visibleList[0] = square;
    CWorldRenderer::visibleCount = 1;
    struct Restore {
        SgCamera* camera;
        SgCamera* savedMain;
        SgCamera* savedScene;
        CPlacementMatrix matrix;
        float farClip;
        float nearClip;
        RedSquare* square;
        ~Restore()
        {
            CWorldRenderer::visibleCount = 0;
            CWorldRenderer::visibleList[0] = nullptr;
            delete square;
            SgCameraSetFarClip(camera, farClip);
            SgCameraSetNearClip(camera, nearClip);
            CGameCamera::cameraMatrix.CopyRows(matrix);
            CGameCamera::SetSceneCamera(savedScene);
            CGameApp::mainCamera = savedMain;
        }
    } restore{camera, savedMain, savedScene, savedMatrix, farClip, nearClip, square};

    Zone(0, 1.0f, 0.0f, 0.0f);
    CMirrorPass::Update();
    ASSERT_EQ(CMirrorPass::mirrorMode, 1);
    CMirrorPass::RenderMirror();
    ASSERT_NE(CMirrorPass::mirrorColourRaster, nullptr);
    ASSERT_EQ(CMirrorPass::mirrorColourRaster->width, 512);
    ASSERT_EQ(CMirrorPass::mirrorColourRaster->height, 256);

    // The raster's rows as the device keeps them, bottom row (v = 0) first.
    std::vector<uint8_t> raster(512 * 256 * 4);
    {
        SgRaster* screenRaster = camera->frameBuffer;
        camera->frameBuffer = CMirrorPass::mirrorColourRaster;
        EXPECT_NE(SgCameraBeginUpdate(camera), nullptr);
        EmuReadPixels(0, 0, 512, 256, 0, 0, raster.data());
        SgCameraEndUpdate(camera);
        camera->frameBuffer = screenRaster;
    }
    auto pixel = [&](int32_t x, int32_t row) { return &raster[static_cast<size_t>((row * 512 + x) * 4)]; };
    // Seen from (-4, 10, 0) at distance 10 through a window of 1: y 12..18 at columns 205..51 from the left, z 2..8
    // at rows 102..26 counted from v = 0.
    const int32_t inside[][2] = {{60, 30}, {128, 64}, {200, 98}};
    for (const auto& at : inside) {
        const uint8_t* p = pixel(at[0], at[1]);
        EXPECT_GT(p[0], 240) << at[0] << " " << at[1];
        EXPECT_LT(p[1] + p[2], 10) << at[0] << " " << at[1];
    }
    const int32_t outside[][2] = {{40, 64}, {215, 64}, {128, 20}, {128, 110}, {412, 64}, {128, 192}, {412, 192}};
    for (const auto& at : outside) {
        const uint8_t* p = pixel(at[0], at[1]);
        EXPECT_LT(p[0] + p[1] + p[2], 10) << "cleared black at " << at[0] << " " << at[1];
    }

    // Behind the scene: the screen quad with the raster mirrored left to right, tinted (220, 220, 255).
    Begin();
    CMirrorPass::DrawMirrorSurfaces(0);
    const std::vector<uint8_t> shown = End();
    EXPECT_NEAR(At(shown, 24, 8)[0], 220, 4) << "up and to the right";
    EXPECT_LT(At(shown, 24, 8)[1] + At(shown, 24, 8)[2], 10);
    for (const auto& at : {std::pair{8, 8}, std::pair{24, 24}, std::pair{8, 24}})
        EXPECT_LT(At(shown, at.first, at.second)[0], 10) << at.first << " " << at.second;
}

} // namespace
