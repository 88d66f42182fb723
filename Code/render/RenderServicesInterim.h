#pragma once
#include "Code/render/Emu3DTarget.h"
#include "Code/render/EmuState.h"
#include "Code/render/GamePlugins.h"
#include "Code/render/SceneLights.h"
#include "Code/render/SceneUtils.h"
#include <cstdint>

#include "Code/Core/Vec3.h"
#include "Code/render/TextureDatabase.h"
#include "Code/render/TextureDictPool.h"
#include "Code/render/ProcSurfaceManager.h"
#include "Code/render/VehicleDirtTextures.h"

struct SgCamera;
struct SgWorld;
struct CEnvironmentRecord;

// INTERIM: the render layer's services to the game application (Part of the graphics device and render queue).
// Registrations answer 1 and register nothing; the rest does nothing.

void AppGlueHook(int32_t flag);
void ReleaseRenderPluginBuffers();
void SetCurrentCamera(SgCamera* camera);
void RenderAlphaStates();
// The game allocator's move of a model's geometry block; no block moves on this host.
void GameMoveBlockHook(void* owner);

void EmuSetFog(const CEnvironmentRecord* record);

class CRenderPlugins {
public:
    static int32_t Attach() { return AttachRenderPlugins(); }
    static void Shutdown();
};

class ShaderCache {
public:
    static void LoadKeyList();
};
