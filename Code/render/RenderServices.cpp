/*
 * Starts the render queue, keeps the camera that render code measures from, and passes render
 * states, fog and pipeline teardown on to the modules that own them. The camera getters prefer the
 * scene engine's own camera, and fall back on what SetCurrentCamera stored only while the engine
 * has none.
 */
#include "Code/render/RenderServices.h"
#include "Code/scene/SgRenderState.h"

#include "Code/render/EmuProgramGen.h"
#include "Code/render/GamePipelines.h"
#include "Code/render/RenderQueue.h"
#include "Code/scene/SgCamera.h"
#include "Code/scene/SgEngine.h"
#include "Code/scene/SgFrame.h"
#include "Code/scene/SgMatrix.h"
#include "Code/worldfx/EnvironmentCycle.h"

namespace {

SgCamera* g_camera = nullptr;
// A copy taken in SetCurrentCamera; it does not follow later movement of the frame.
SgMatrix g_cameraMatrix;

} // namespace

void AppGlueHook(int32_t) {}

bool StartRenderer()
{
    if (!RenderQueue::Start())
        return false;
    gRenderQueue->Begin(rqInit);
    gRenderQueue->Commit();
    // Waits until rqInit has run on the render thread, so that EmuStateInit works after it.
    RenderQueue::Flush(gRenderQueue);
    EmuStateInit();
    return true;
}

void ReleaseRenderPluginBuffers()
{
    DestroyBuildingPipelines();
    DestroyReflectivePipeline();
}

void SetCurrentCamera(SgCamera* camera)
{
    g_camera = camera;
    SgFrame* frame = camera ? SgCameraGetFrame(camera) : nullptr;
    // No camera, or one without a frame: the matrix becomes identity and the emulation keeps its
    // last camera position.
    if (!frame) {
        SgMatrixSetIdentity(&g_cameraMatrix);
        return;
    }
    g_cameraMatrix = *SgFrameGetWorldMatrix(frame);
    const float position[3] = {g_cameraMatrix.pos.x, g_cameraMatrix.pos.y, g_cameraMatrix.pos.z};
    EmuSetCameraPosition(position);
}

SgCamera* GetCurrentCamera()
{
    if (sgEngine && sgEngine->currentCamera)
        return sgEngine->currentCamera;
    return g_camera;
}

const SgMatrix* GetCurrentCameraMatrix()
{
    if (sgEngine && sgEngine->currentCamera) {
        SgFrame* frame = SgCameraGetFrame(sgEngine->currentCamera);
        // An engine camera without a frame gives null, not the remembered matrix.
        return frame ? SgFrameGetWorldMatrix(frame) : nullptr;
    }
    return g_camera ? &g_cameraMatrix : nullptr;
}

void ForgetCurrentCamera(const SgCamera* camera)
{
    if (camera && camera == g_camera)
        SetCurrentCamera(nullptr);
}

void RenderAlphaStates()
{
    SgRenderStateSet(RS_DEPTH_TEST, 1);
    SgRenderStateSet(RS_DEPTH_WRITE, 0);
    SgRenderStateSet(RS_VERTEX_ALPHA, 1);
    SgRenderStateSet(RS_SRC_BLEND, BLEND_SRC_ALPHA);
    SgRenderStateSet(RS_DEST_BLEND, BLEND_INV_SRC_ALPHA);
}

void GameMoveBlockHook(void*) {}

void EmuSetFog(const CEnvironmentRecord* record)
{
    if (!record)
        return;
    // Colour bytes become fractions: 51 gives 0.2 and 255 gives 1.0.
    EmuSetFogParams(record->fogStart, record->farClip, static_cast<float>(record->skyBottom[0]) / 255.0f,
                    static_cast<float>(record->skyBottom[1]) / 255.0f,
                    static_cast<float>(record->skyBottom[2]) / 255.0f);
}

// The pools live and die with the reflective pipeline: freeing them alone would leave a pipeline whose next creation
// answers at once, without pools.
void CRenderPlugins::Shutdown() { DestroyReflectivePipeline(); }

void ShaderCache::LoadKeyList() { PrebuildListedPrograms(); }
