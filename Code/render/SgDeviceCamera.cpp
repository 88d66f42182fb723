#include "Code/render/EmuState.h"
#include "Code/render/RenderQueue.h"
#include "Code/render/RqBindings.h"
#include "Code/render/RqTarget.h"
#include "Code/render/SgDevice.h"
#include "Code/render/SgDeviceInternal.h"

// INTERIM: camera begin update remembers the camera and the selected target; the projection, view and camera-texture
// target wait for the scene cameras.
int32_t GlCameraBeginUpdate(void*, void* camera, int32_t)
{
    gGlDevice.savedTarget = gRqBindings.currentTarget;
    gGlDevice.camera = static_cast<SgCamera*>(camera);
    for (uint32_t stack : {EMU_GL_VIEW, EMU_GL_MODELVIEW}) {
        EmuMatrixMode(stack);
        EmuLoadIdentity();
    }
    return 1;
}

int32_t GlCameraEndUpdate(void*, void*, int32_t)
{
    gGlDevice.camera = nullptr;
    gGlDevice.cameraRaster = nullptr;
    if (gRenderQueue)
        RqTargetSelect(gGlDevice.savedTarget, 0);
    return 1;
}

// INTERIM: camera clear of the selected target (the camera's own target waits for the scene cameras).
int32_t GlCameraClear(void*, void* rgba, int32_t flags)
{
    if (!gRenderQueue)
        return 1;
    const auto* c = static_cast<const uint8_t*>(rgba);
    float colour[4] = {0, 0, 0, 1};
    if ((flags & 1) && c) {
        for (int i = 0; i < 4; i++)
            colour[i] = static_cast<float>(c[i]) / 255.0f;
    }
    const bool depthOff = (flags & 2) && !GlIsDepthWriteOn();
    if (depthOff) {
        const uint32_t on = 1;
        RqAppendWords(rqEnableDepthWrite, &on, 1);
    }
    RqClear(static_cast<uint32_t>(flags & 7), colour, 1.0f, 0);
    if (depthOff) {
        const uint32_t off = 0;
        RqAppendWords(rqEnableDepthWrite, &off, 1);
    }
    return 1;
}

// INTERIM: fog range of the current camera (fog distance to far clip; waits for the scene cameras).
void GlCameraFogRange(float* start, float* end)
{
    *start = 0.0f;
    *end = 1.0f;
}
