/*
 * Turns a scene camera into emulated GL matrices and a selected render target. Begin saves the
 * current target, makes the camera current and loads projection, view and an identity model
 * matrix; end forgets the camera and selects the saved target again. Between the two calls,
 * gGlDevice holds the camera that the fog range and 2D drawing read. There is one saved target, so
 * begin and end pairs do not nest. A clear may name another camera: it borrows that camera's
 * target, then puts the earlier one back.
 */
#include "Code/render/Emu3DTarget.h"
#include "Code/render/EmuState.h"
#include "Code/render/RenderQueue.h"
#include "Code/render/RqBindings.h"
#include "Code/render/RqTarget.h"
#include "Code/render/SgDevice.h"
#include "Code/render/SgDeviceInternal.h"
#include "Code/scene/SgCamera.h"
#include "Code/scene/SgFrame.h"
#include "Code/scene/SgRaster.h"

namespace {

// The camera's render target when its colour raster is a camera texture.
RqTarget* TargetOf(const SgCamera* camera)
{
    SgRaster* raster = camera->frameBuffer;
    if (!raster || raster->type != SG_RASTER_TYPE_CAMERA_TEXTURE)
        return nullptr;
    const GlRasterExt* ext = GlRasterGetExt(raster->parent ? raster->parent : raster);
    return ext ? ext->target : nullptr;
}

// A camera without a texture target leaves the selected target and viewport alone and only becomes
// the device's current camera.
void MakeCurrent(SgCamera* camera)
{
    if (RqTarget* target = TargetOf(camera); target && gRenderQueue) {
        RqTargetSelect(target, 0);
        RqSetViewport(0, 0, static_cast<uint32_t>(camera->frameBuffer->width),
                      static_cast<uint32_t>(camera->frameBuffer->height));
    }
    gGlDevice.camera = camera;
    gGlDevice.cameraRaster = camera ? camera->frameBuffer : nullptr;
}

float Dot(const SgV3d& a, const SgV3d& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

} // namespace

int32_t GlCameraBeginUpdate(void*, void* inOut, int32_t)
{
    auto* camera = static_cast<SgCamera*>(inOut);
    // Saved before MakeCurrent can select another target, because GlCameraEndUpdate goes back to
    // this one.
    gGlDevice.savedTarget = gRqBindings.currentTarget;
    if (camera != gGlDevice.camera)
        MakeCurrent(camera);
    const float n = camera->nearPlane;
    const float f = camera->farPlane;
    const SgV2d w = camera->viewWindow;
    const SgV2d o = camera->viewOffset;
    EmuMatrixMode(EMU_GL_PROJECTION);
    EmuLoadIdentity();
    if (camera->projection == SG_CAMERA_PARALLEL) {
        // Column order: the view offset shifts x and y in proportion to depth.
        const float m[16] = {1 / w.x, 0, 0, 0, 0, 1 / w.y, 0, 0, -o.x / w.x, -o.y / w.y, -2 / (f - n), 0,
                             0,       0, -(n + f) / (f - n), 1};
        // With w.x = 2 and no offset, x from -2 to 2 maps to -1 to 1; z = -n gives -1 and z = -f
        // gives 1.
        EmuMultMatrix(m);
    } else {
        // The window holds half extents at distance 1, scaled here to the near plane: n = 0.5, w.x
        // = 1, o.x = 0.2 gives left -0.6 and right 0.4.
        EmuFrustum(-n * o.x - n * w.x, n * w.x - n * o.x, -n * o.y - n * w.y, n * w.y - n * o.y, n, f);
    }
    EmuMatrixMode(EMU_GL_VIEW);
    EmuLoadIdentity();
    if (SgFrame* frame = SgCameraGetFrame(camera)) {
        const SgMatrix* world = SgFrameGetWorldMatrix(frame);
        const SgV3d& r = world->right;
        const SgV3d& u = world->up;
        const SgV3d& a = world->at;
        const SgV3d& p = world->pos;
        // The rows are -right, up and -at, so points ahead of the camera get negative z, as both
        // projections expect. It inverts the frame only while the axes are orthonormal.
        const float view[16] = {-r.x, u.x, -a.x, 0, -r.y, u.y, -a.y, 0, -r.z, u.z, -a.z, 0,
                                Dot(r, p), -Dot(u, p), Dot(a, p), 1};
        EmuMultMatrix(view);
    }
    EmuMatrixMode(EMU_GL_MODELVIEW);
    EmuLoadIdentity();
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

int32_t GlCameraClear(void* out, void* rgba, int32_t flags)
{
    auto* camera = static_cast<SgCamera*>(out);
    if (!gRenderQueue)
        return 1;
    SgCamera* previous = gGlDevice.camera;
    RqTarget* selected = gRqBindings.currentTarget;
    if (camera && camera != previous)
        MakeCurrent(camera);
    const auto* c = static_cast<const uint8_t*>(rgba);
    if ((flags & 1) && c)
        EmuClearColour(c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, c[3] / 255.0f);
    // A depth clear needs depth writes, so they go on just for it; the cache keeps saying off, and
    // the second command makes the queue match it again.
    const bool depthOff = (flags & 2) && !GlIsDepthWriteOn();
    if (depthOff) {
        const uint32_t on = 1;
        RqAppendWords(rqEnableDepthWrite, &on, 1);
    }
    RqClear(static_cast<uint32_t>(flags & 7), gEmu3DTarget.clearColour, 1.0f, 0);
    if (depthOff) {
        const uint32_t off = 0;
        RqAppendWords(rqEnableDepthWrite, &off, 1);
    }
    if (camera && camera != previous) {
        gGlDevice.camera = previous;
        gGlDevice.cameraRaster = previous ? previous->frameBuffer : nullptr;
        RqTargetSelect(selected, 0);
    }
    return 1;
}

void GlCameraFogRange(float* start, float* end)
{
    // Outside a begin and end pair there is no camera, and the range falls back to 0 to 1.
    const SgCamera* camera = gGlDevice.camera;
    *start = camera ? camera->fogPlane : 0.0f;
    *end = camera ? camera->farPlane : 1.0f;
}
