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
struct SgMatrix;
struct SgWorld;
struct CEnvironmentRecord;

// The render layer's services to the game application.

// Called at pre-initialisation; there is nothing to set up.
void AppGlueHook(int32_t flag);

// The renderer's start on the game's first frame: the render queue starts (its thread takes over the GL context the
// calling thread holds), runs rqInit before anything reads the capabilities, and the emulation state gets its
// start-up defaults, on which the device start then sets its own. False when the queue cannot start.
bool StartRenderer();

// Destroys the game's render pipelines that are still standing, and with the reflective one the pools behind the
// reflection and specular data of the render plug-ins. They belong to the scene engine, which stops next; the next
// engine start makes them again.
void ReleaseRenderPluginBuffers();

// Remembers the camera and its frame's world matrix for the render code and gives the emulation the camera position
// (fog, environment maps and specular measure from it). Null forgets the camera.
void SetCurrentCamera(SgCamera* camera);
// The camera the render code measures from: the scene engine's camera while one is updating, else the one remembered;
// null when neither.
SgCamera* GetCurrentCamera();
// Its world matrix: the live one while a camera is updating, else the matrix remembered; null without a camera.
const SgMatrix* GetCurrentCameraMatrix();
// Forgets the remembered camera when it is this one (it is being destroyed).
void ForgetCurrentCamera(const SgCamera* camera);

// The effects pass draws blended: depth tested without depth writes, vertex alpha on, source alpha over one minus
// source alpha.
void RenderAlphaStates();

// The game allocator's move of a model's geometry block. Blocks never move on this host (the move answers the same
// block), so there is nothing to fix up.
void GameMoveBlockHook(void* owner);

// The fog values of a colour-cycle record: from its fog start to its far clip, towards its sky-bottom colour. The
// emulation ignores values that did not change; a null record changes nothing.
void EmuSetFog(const CEnvironmentRecord* record);

class CRenderPlugins {
public:
    static int32_t Attach() { return AttachRenderPlugins(); }
    // Frees the pools of the reflection, atomic and specular data; the registrations stay with the engine.
    static void Shutdown();
    // The scene pass's plug-in hook after the breakable pieces: no plug-in draws there.
    static void RenderHook() {}
};

class ShaderCache {
public:
    // Pre-builds the programs listed in "scache_small.txt", or "scache_small_low.txt" at visual quality 0.
    static void LoadKeyList();
};
