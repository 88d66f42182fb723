#pragma once
#include "Code/render/EmuState.h"
#include <cstdint>

#include "Code/Core/Vec3.h"
#include "Code/render/TextureDatabase.h"
#include "Code/render/TextureDictPool.h"

struct SgCamera;
struct SgWorld;
struct CEnvironmentRecord;

// INTERIM: the render layer's services to the game application (Part of the graphics device and render queue).
// Registrations answer 1 and register nothing; the rest does nothing.

void AppGlueHook(int32_t flag);
int32_t AttachGamePlugins();
int32_t RegisterTexturePlugin();
int32_t RegisterTextureDictPlugin();
int32_t RegisterAtomicVisibilityPlugin();
void ReleaseRenderPluginBuffers();
void ReleaseSceneWorldLights(SgWorld* world);
void UpdateSceneWorldLights(SgWorld* world);
// Resizes the camera's rasters to the rectangle {x, y, width, height} (null: the video mode) and sets its view window.
void SizeCameraToScreen(SgCamera* camera, const int32_t* rect, float viewWindow, float aspect);
int32_t DestroyMainCamera(SgCamera* camera);
void SetCurrentCamera(SgCamera* camera);
void SetDefaultRenderStates();
void RenderAlphaStates();
void RenderDeferredAtomics();
// Moves every node of the deferred-atomic list back to its free list.
void FreeDeferredAtomics();
// The game allocator's move of a model's geometry block; no block moves on this host.
void GameMoveBlockHook(void* owner);

void EmuSetRenderSize(int32_t width, int32_t height);
void EmuSetFog(const CEnvironmentRecord* record);
int32_t EmuIsRenderTargetActive();
void EmuResolveRenderTarget(int32_t flag);
void EmuBeginShadowPass();
void EmuEndShadowPass(float strength);

class CProceduralGrass {
public:
    static void Update(const CVec3& cameraPosition);
    static void Render();
    static void Shutdown();
};

class CRenderPlugins {
public:
    static int32_t Attach();
    static void Shutdown();
};

class CVehicleDirt {
public:
    static int32_t AttachPlugin();
    static void Update();
    static void Shutdown();
};

class ShaderCache {
public:
    static void LoadKeyList();
};
