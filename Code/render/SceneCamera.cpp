/*
 * Builds a camera in stages and checks the parts together at the end, so one call to DestroyCamera
 * undoes whichever of the frame and rasters were made.
 */
#include "Code/render/SceneCamera.h"

#include "Code/render/SceneUtils.h"

#include "Code/scene/SgCamera.h"
#include "Code/scene/SgFrame.h"
#include "Code/scene/SgRaster.h"

namespace {

constexpr int32_t kRasterTypeDepth = 1;
constexpr int32_t kRasterTypeCamera = 2;

} // namespace

SgCamera* CreateSceneCamera(int32_t width, int32_t height, bool withDepth)
{
    SgCamera* camera = SgCameraCreate();
    if (!camera)
        return nullptr;
    // Cleared first because DestroyCamera reads both pointers, even when a raster was never
    // created.
    camera->frameBuffer = nullptr;
    camera->zBuffer = nullptr;
    SgFrame* frame = SgFrameCreate();
    if (frame)
        SgCameraSetFrame(camera, frame);
    camera->frameBuffer = SgRasterCreate(width, height, 0, kRasterTypeCamera);
    if (withDepth)
        camera->zBuffer = SgRasterCreate(width, height, 0, kRasterTypeDepth);
    if (!frame || !camera->frameBuffer || (withDepth && !camera->zBuffer)) {
        DestroyCamera(camera);
        return nullptr;
    }
    return camera;
}
