/*
 * Checks what the engine's start-up builds: cameras with their rasters, the scene's lights, the
 * main camera inside its world, and the render target used by effects. The first two tests call
 * single creation helpers, the third runs the full start without game data, and the last follows
 * the effect texture through creation, reuse, replacement and release. Results are left in static
 * members and globals, so the tests take apart what they made, unhooking lights and cameras from a
 * world before destroying it.
 */
#include <gtest/gtest.h>

#include "Code/scene/SgMatrix.h"

#include "Code/Core/GameApp.h"
#include "Code/camera/GameCamera.h"
#include "Code/render/RenderLists.h"
#include "Code/render/RqCaps.h"
#include "Code/render/SceneCamera.h"
#include "Code/render/SceneUtils.h"
#include "Code/render/TextureDatabase.h"
#include "Code/render/TextureDictPool.h"
#include "Code/render/SceneLights.h"
#include "Code/scene/SgCamera.h"
#include "Code/scene/SgFrame.h"
#include "Code/scene/SgLight.h"
#include "Code/scene/SgRaster.h"
#include "Code/scene/SgWorld.h"
#include "Code/streaming/EngineStart.h"
#include "tests/Code/scene/SceneFixture.h"
#include "Code/hud/TextRenderer.h"
#include "OS/OsDevice.h"
#include "Code/scene/SgTexture.h"
#include "Code/worldfx/EffectTexture.h"

namespace {

class EngineStartTest : public SceneTest {
protected:
    // The tests create lights, cameras and worlds and link them to each other, so the modules for
    // these are attached through the base fixture's hook.
    void RegisterPlugins() override
    {
        SgLightModuleAttach();
        SgCameraModuleAttach();
        SgWorldPluginAttach();
    }
};

TEST_F(EngineStartTest, SceneCameraHasFrameAndBothRasters)
{
    // The last argument asks for a depth buffer. Both rasters must get the size of the camera,
    // since they are used as a pair.
    SgCamera* camera = CreateSceneCamera(64, 48, true);
    ASSERT_NE(camera, nullptr);
    EXPECT_NE(SgCameraGetFrame(camera), nullptr);
    ASSERT_NE(camera->frameBuffer, nullptr);
    ASSERT_NE(camera->zBuffer, nullptr);
    EXPECT_EQ(camera->frameBuffer->width, 64);
    EXPECT_EQ(camera->frameBuffer->height, 48);
    EXPECT_EQ(camera->zBuffer->width, 64);
    EXPECT_EQ(camera->zBuffer->type, 1);
    EXPECT_EQ(camera->frameBuffer->type, 2);
    EXPECT_EQ(DestroyCamera(camera), 1);

    SgCamera* noDepth = CreateSceneCamera(32, 32, false);
    ASSERT_NE(noDepth, nullptr);
    // Without depth the camera is still complete, but zBuffer is null, so code that uses it has to
    // check first.
    EXPECT_EQ(noDepth->zBuffer, nullptr);
    EXPECT_EQ(DestroyCamera(noDepth), 1);
    // Null is accepted and answered with 0; a destroyed camera gives 1.
    EXPECT_EQ(DestroyCamera(nullptr), 0);
}

TEST_F(EngineStartTest, FiveLightsJoinTheWorldWithTheExtraOnesOff)
{
    // Without a world there is nothing to attach lights to, and the call reports this by returning
    // null. On success it returns the world it was given.
    EXPECT_EQ(CreateSceneLights(nullptr), nullptr);
    // The corner with the larger coordinates comes first.
    const SgBBox box = {{100.0f, 100.0f, 100.0f}, {-100.0f, -100.0f, -100.0f}};
    SgWorld* world = SgWorldCreate(&box);
    ASSERT_NE(world, nullptr);
    // Clears pointers that an earlier test may have left, so the lights checked below were made by
    // this call.
    gSceneLights = SceneLightState{};
    EXPECT_EQ(CreateSceneLights(world), world);

    ASSERT_NE(gSceneLights.ambient, nullptr);
    EXPECT_EQ(SgLightGetType(gSceneLights.ambient), SG_LIGHT_AMBIENT);
    EXPECT_EQ(gSceneLights.ambient->base.object.flags, 1);
    EXPECT_FLOAT_EQ(gSceneLights.ambient->colour.blue, 0.2f);
    EXPECT_EQ(SgLightGetWorld(gSceneLights.ambient), world);

    SgLight* sun = gSceneLights.directional;
    ASSERT_NE(sun, nullptr);
    EXPECT_EQ(SgLightGetType(sun), SG_LIGHT_DIRECTIONAL);
    EXPECT_EQ(sun->base.object.flags, 1);
    EXPECT_FLOAT_EQ(sun->colour.green, 0.85f);
    EXPECT_FLOAT_EQ(sun->radius, 2.0f);
    ASSERT_NE(SgLightGetFrame(sun), nullptr);
    EXPECT_EQ(SgLightGetWorld(sun), world);

    for (SgLight* extra : gSceneLights.extra) {
        ASSERT_NE(extra, nullptr);
        // The extra lights exist and belong to the world from the start, but their flags are 0 and
        // extraCount is 0, so they add no light until they are switched on.
        EXPECT_EQ(extra->base.object.flags, 0);
        EXPECT_FLOAT_EQ(extra->colour.green, 0.5f);
        EXPECT_NE(SgLightGetFrame(extra), nullptr);
        EXPECT_EQ(SgLightGetWorld(extra), world);
    }
    EXPECT_EQ(gSceneLights.extraCount, 0);

    // The lights are linked to the world, so they go before the world does.
    DestroySceneLights();
    SgWorldDestroy(world);
}

TEST_F(EngineStartTest, FixedSceneHasTheMainCameraInTheWorldWithoutGameData)
{
    gSceneLights = SceneLightState{};
    // Both settings start from 1 so that a start-up that forgot to set them would be noticed. The
    // expected values are computed from the device below, as they differ between machines.
    TextureDatabase::budget = 1;
    TextureDatabase::streamRate = 1;
    ASSERT_EQ(StartGameEngine(), 1);
    // The texture budget and streaming rate follow the device and the GPU.
    EXPECT_EQ(TextureDatabase::budget, TexDbBudgetFor(OsDevicePerformanceTier(), OsDeviceModelId()));
    EXPECT_EQ(TextureDatabase::streamRate,
              TexDbStreamRateFor(gRqCaps.lowEndDevice != 0, gRqCaps.hasDxt || gRqCaps.hasAtc || gRqCaps.hasPvrtc));
    SgCamera* camera = CGameApp::mainCamera;
    SgWorld* world = CGameApp::sceneWorld;
    ASSERT_NE(camera, nullptr);
    ASSERT_NE(world, nullptr);
    // Start-up has to add the camera to the world as well as create it.
    EXPECT_EQ(SgCameraGetWorld(camera), world);
    EXPECT_NE(camera->frameBuffer, nullptr);
    EXPECT_NE(camera->zBuffer, nullptr);
    EXPECT_FLOAT_EQ(SgCameraGetFarClip(camera), 2000.0f);
    EXPECT_FLOAT_EQ(SgCameraGetNearClip(camera), 0.9f);
    EXPECT_EQ(SgLightGetWorld(gSceneLights.directional), world);
    EXPECT_NE(GetRenderList(RENDER_LIST_FADED), nullptr);
    // The text renderer wraps and centres at the screen width.
    EXPECT_FLOAT_EQ(CTextRenderer::wrapLimit, static_cast<float>(camera->frameBuffer->width));
    EXPECT_FLOAT_EQ(CTextRenderer::centreWidth, static_cast<float>(camera->frameBuffer->width));
    EXPECT_EQ(CTextRenderer::shadowOffset, 0);
    // No texture database could be read: none is kept.
    for (int32_t i = 0; i < CGameApp::textureDatabaseCount; ++i)
        EXPECT_NE(CGameApp::textureDatabases[i], nullptr);
    // The player-skin dictionary and the two spare matrices for the effects.
    EXPECT_GE(CTextureDictPool::FindSlot("skin"), 0);
    // The effects' render-target texture.
    ASSERT_NE(CEffectTexture::texture, nullptr);
    EXPECT_EQ(CEffectTexture::texture->raster->width, CEffectTexture::kSize);
    CEffectTexture::Release();
    // The loop variable is a reference to the pointer itself, so setting it to null clears the
    // static member and leaves no dangling matrix behind.
    for (SgMatrix*& matrix : CGameApp::renderMatrices) {
        ASSERT_NE(matrix, nullptr);
        SgMatrixDestroy(matrix);
        matrix = nullptr;
    }

    // Lights and camera leave the world before it is destroyed, and the camera is destroyed after
    // that. The static pointers are then set to null, because later tests in the same program
    // would otherwise see freed objects.
    ReleaseSceneWorldLights(world);
    SgWorldRemoveCamera(world, camera);
    SgWorldDestroy(world);
    // The game camera took the main camera; it must not keep it for the tests after this one.
    CGameCamera::sceneCamera = nullptr;
    DestroyCamera(camera);
    CGameApp::mainCamera = nullptr;
    CGameApp::sceneWorld = nullptr;
    CGameApp::textureDatabaseCount = 0;
    CTextureDictPool::Shutdown();
    TextureDatabaseShutdown();
    DestroyRenderLists();
}

// The effect texture is a 64 x 64 render target made once per engine run; one of another size is made anew, and the
// release on engine shut-down leaves nothing for a restarted engine to reuse.
TEST_F(EngineStartTest, EffectTextureIsA64RenderTargetMadeOncePerEngineRun)
{
    // Start-up in another test may have left a texture, and Init would reuse it, so the test
    // begins with none.
    CEffectTexture::Release();
    CEffectTexture::Init();
    SgTexture* first = CEffectTexture::texture;
    ASSERT_NE(first, nullptr);
    ASSERT_NE(first->raster, nullptr);
    EXPECT_EQ(first->raster->width, 64);
    EXPECT_EQ(first->raster->height, 64);
    EXPECT_EQ(first->raster->type, SG_RASTER_TYPE_CAMERA_TEXTURE);
    CEffectTexture::Init();
    // The same pointer shows that a second Init keeps a texture of the right size.
    EXPECT_EQ(CEffectTexture::texture, first);

    SgRaster* small = SgRasterCreate(32, 32, 0, SG_RASTER_TYPE_CAMERA_TEXTURE);
    ASSERT_NE(small, nullptr);
    // The old raster is remembered before the swap, because afterwards the texture points to the
    // small one and the test has to free the old one itself.
    SgRaster* kept = first->raster;
    SgTextureSetRaster(first, small);
    SgRasterDestroy(kept);
    CEffectTexture::Init();
    ASSERT_NE(CEffectTexture::texture, nullptr);
    // The size is compared rather than the pointer: Init may have freed the old texture, so first
    // must not be used from here on, and a new one could even get the same address.
    EXPECT_EQ(CEffectTexture::texture->raster->width, 64);
    EXPECT_EQ(CEffectTexture::texture->raster->height, 64);

    CEffectTexture::Release();
    EXPECT_EQ(CEffectTexture::texture, nullptr);
    // A second release finds the pointer already null and must do nothing.
    CEffectTexture::Release();
}

} // namespace
