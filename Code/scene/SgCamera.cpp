/*
 * Manages cameras: their view parameters, the frustum derived from them, the begin and end of
 * rendering, and loading from a stream. Setters store a value and mark the camera's frame dirty;
 * the view matrix, corners, planes and bounding box follow only when the frame is synced and calls
 * FrustumSync, which beginning an update brings about before the device starts. The depth scale
 * and shift do not depend on the frame, so the setters that affect them recompute them at once.
 * Cameras come from a free list kept in the engine's data block, so the module must be attached
 * and opened before one is created.
 */
#include "Code/scene/SgCamera.h"

#include <cstring>

#include "Code/scene/SgGeometry.h"
#include "Code/scene/SgMemory.h"
#include "Code/scene/SgStream.h"

SgPluginRegistry sgCameraRegistry = SgRegistryMake(sizeof(SgCamera));

namespace {

// Seven floats followed by one 32-bit projection type.
constexpr uint32_t kStructSize = 32;

// Offset of this module's slot in the engine data; -1 until SgCameraModuleAttach succeeds.
int32_t s_offset = -1;

SgFreeList*& FreeList() { return *static_cast<SgFreeList**>(SgEngineData(s_offset)); }

void* ModuleOpen(void* engine, int32_t offset, int32_t)
{
    auto& list = *reinterpret_cast<SgFreeList**>(static_cast<uint8_t*>(engine) + offset);
    // The block size is taken from the registry at this moment, so plug-ins that extend the camera
    // have to be registered before the engine opens this module. Otherwise their data would not
    // fit in the blocks.
    list = SgFreeListCreate(static_cast<uint32_t>(sgCameraRegistry.currentSize), 4, 16, 1, nullptr);
    return list ? engine : nullptr;
}

void* ModuleClose(void* engine, int32_t offset, int32_t)
{
    auto& list = *reinterpret_cast<SgFreeList**>(static_cast<uint8_t*>(engine) + offset);
    if (list)
        SgFreeListDestroy(list);
    list = nullptr;
    return engine;
}

SgCamera* DefaultBeginUpdate(SgCamera* camera)
{
    // The current camera is set before the sync and the device call, so code run by either can
    // find it. The sync must precede the device call, which would otherwise start with the view
    // matrix of an earlier position.
    sgEngine->currentCamera = camera;
    SgFrameSyncDirty();
    const SgStandardFn begin = sgEngine->stdFunc[SG_STD_CAMERA_BEGIN_UPDATE];
    if (!begin || !begin(nullptr, camera, 0))
        return nullptr;
    return camera;
}

SgCamera* DefaultEndUpdate(SgCamera* camera)
{
    const SgStandardFn end = sgEngine->stdFunc[SG_STD_CAMERA_END_UPDATE];
    const int32_t ok = end ? end(nullptr, camera, 0) : 0;
    // Cleared only after the device call, which can still read the current camera, and cleared
    // whether or not that call succeeded.
    sgEngine->currentCamera = nullptr;
    return ok ? camera : nullptr;
}

// Finds the scale and shift that map the near plane to the device's near depth and the far plane
// to its far depth, each moved inwards by 0.0001 of the range. Perspective depth is linear in 1/z,
// so reciprocals are used there. Example with device depths 0 to 1, perspective, near 1 and far 2:
// the scale is 0.9998 / (0.5 - 1) = -1.9996 and the shift 1.9997, which gives 0.0001 at the near
// plane and 0.9999 at the far plane.
void UpdateDepthScale(SgCamera* c)
{
    const float n = SgDeviceGetNearDepth();
    const float f = SgDeviceGetFarDepth();
    const float e = (f - n) * 0.0001f;
    float cc;
    float d;
    if (c->projection == SG_CAMERA_PARALLEL) {
        cc = c->farPlane;
        d = c->nearPlane;
    } else {
        cc = 1.0f / c->farPlane;
        d = 1.0f / c->nearPlane;
    }
    // Coinciding planes would divide by zero, so the previous scale and shift are kept.
    if (cc == d)
        return;
    c->zScale = ((f - e) - (n + e)) / (cc - d);
    c->zShift = ((f - e) + (n + e) - (cc + d) * c->zScale) / 2.0f;
}

void MarkFrame(SgCamera* c)
{
    if (SgFrame* frame = SgCameraGetFrame(c))
        SgFrameMarkDirty(frame);
}

// Points with normal · p greater than the distance lie outside, so callers must pass normals that
// point out of the frustum. The closest fields record the sign of each component, and a zero of
// either sign counts as 1: the normal (0, 0, -1) gives 1, 1, 0.
void SetPlane(SgFrustumPlane* plane, const SgV3d& normal, const SgV3d& through)
{
    plane->normal = normal;
    plane->distance = SgV3dDot(normal, through);
    plane->closestX = normal.x >= 0.0f ? 1 : 0;
    plane->closestY = normal.y >= 0.0f ? 1 : 0;
    plane->closestZ = normal.z >= 0.0f ? 1 : 0;
    plane->reserved = 0;
}

SgV3d Normalised(const SgV3d& v)
{
    SgV3d out;
    SgVectorNormalise(&out, &v);
    return out;
}

// The frame's sync callback: view matrix, corners, planes and bounding box.
SgFrameObject* FrustumSync(SgFrameObject* object)
{
    auto* c = reinterpret_cast<SgCamera*>(object);
    SgFrame* frame = SgCameraGetFrame(c);
    // The frustum is placed by the frame's matrix, so without a frame the previous results stay.
    if (!frame)
        return object;
    const SgMatrix* ltm = SgFrameGetWorldMatrix(frame);
    const SgV3d R = ltm->right;
    const SgV3d U = ltm->up;
    const SgV3d A = ltm->at;
    const SgV3d P = ltm->pos;
    const float wx = c->viewWindow.x;
    const float wy = c->viewWindow.y;
    const float ox = c->viewOffset.x;
    const float oy = c->viewOffset.y;
    const float nc = c->nearPlane;
    const float fc = c->farPlane;

    // View matrix, column by column (row-vector layout: column j is component j of each row).
    const float kx = -0.5f / wx;
    const float ky = -0.5f / wy;
    SgV3d col0;
    SgV3d col1;
    float w0;
    float w1;
    if (c->projection == SG_CAMERA_PERSPECTIVE) {
        // For a point r along right and z along at from the camera, this column yields kx * (r -
        // ox * (z - 1)) + 0.5 * z. Dividing by z gives 0 to 1 across the window. With window x 2
        // and no offset, kx is -0.25: at z = 2, r = 4 gives 0 and r = -4 gives 2, which is 1 after
        // the division.
        const float a0 = 0.5f - kx * ox;
        col0 = SgV3dAdd(SgV3dScale(R, kx), SgV3dScale(A, a0));
        w0 = 0.5f - (a0 + SgV3dDot(col0, P));
        const float a1 = ky * oy + 0.5f;
        col1 = SgV3dAdd(SgV3dScale(U, ky), SgV3dScale(A, a1));
        w1 = 0.5f - (a1 + SgV3dDot(col1, P));
    } else {
        // Here the centre term is a constant 0.5 instead of 0.5 * z, because no division by depth
        // follows. The offset still shears with depth and vanishes at z = 1.
        col0 = SgV3dSub(SgV3dScale(R, kx), SgV3dScale(A, kx * ox));
        w0 = 0.5f - (SgV3dDot(col0, P) - kx * ox);
        col1 = SgV3dAdd(SgV3dScale(U, ky), SgV3dScale(A, ky * oy));
        w1 = 0.5f - (ky * oy + SgV3dDot(col1, P));
    }
    const SgV3d col2 = A;
    // Takes away the camera's own depth, so the third component is the distance in front of the
    // camera along at.
    const float w2 = -SgV3dDot(P, A);
    SgMatrix& vm = c->viewMatrix;
    vm.right = {col0.x, col1.x, col2.x};
    vm.up = {col0.y, col1.y, col2.y};
    vm.at = {col0.z, col1.z, col2.z};
    vm.pos = {w0, w1, w2};
    SgMatrixUpdateFlags(&vm, nullptr);

    // Corners 0 to 3 are on the near plane and 4 to 7 on the far plane, both in the order (+right,
    // +up), (-right, +up), (-right, -up), (+right, -up). The plane set-up below depends on this
    // order.
    SgV3d* corner = c->frustumCorners;
    const float sx[4] = {1.0f, -1.0f, -1.0f, 1.0f};
    const float sy[4] = {1.0f, 1.0f, -1.0f, -1.0f};
    if (c->projection == SG_CAMERA_PERSPECTIVE) {
        // The view offset moves the eye while the window at distance 1 stays put: base + dir
        // equals P + D, where the offset cancels out. This is the same shear as in the view
        // matrix, so corners and projection agree.
        const SgV3d O = SgV3dAdd(SgV3dScale(R, -ox), SgV3dScale(U, oy));
        const SgV3d base = SgV3dAdd(P, O);
        for (int i = 0; i < 4; i++) {
            const SgV3d D = SgV3dAdd(A, SgV3dAdd(SgV3dScale(R, sx[i] * wx), SgV3dScale(U, sy[i] * wy)));
            const SgV3d dir = SgV3dSub(D, O);
            corner[i] = SgV3dAdd(base, SgV3dScale(dir, nc));
            corner[i + 4] = SgV3dAdd(base, SgV3dScale(dir, fc));
        }
    } else {
        for (int i = 0; i < 4; i++) {
            const float depths[2] = {nc, fc};
            for (int k = 0; k < 2; k++) {
                const float z = depths[k];
                // The sides run parallel and only the offset shifts them with depth. With window x
                // 2, offset x 0.5 and z = 3, the +right edge lies at 2 - (1 - 3) * 0.5 = 3.
                const SgV3d local = {sx[i] * wx - (1.0f - z) * ox, sy[i] * wy + (1.0f - z) * oy, z};
                SgVectorTransformPoint(&corner[i + 4 * k], &local, ltm);
            }
        }
    }

    SgFrustumPlane* planes = c->frustumPlanes;
    SetPlane(&planes[SG_FRUSTUM_FAR], A, corner[4]);
    SetPlane(&planes[SG_FRUSTUM_NEAR], SgV3dScale(A, -1.0f), corner[0]);
    // The operands of the cross products are ordered so that the normals point outwards when right
    // × up = at; swapping two would turn the plane inside out for the sphere test. Corner 1 lies
    // on both the -right and +up sides, so it anchors both planes.
    const SgV3d minusRight =
        Normalised(SgV3dCross(SgV3dSub(corner[1], corner[5]), SgV3dSub(corner[6], corner[5])));
    const SgV3d plusUp = Normalised(SgV3dCross(SgV3dSub(corner[4], corner[5]), SgV3dSub(corner[1], corner[5])));
    SetPlane(&planes[SG_FRUSTUM_MINUS_RIGHT], minusRight, corner[1]);
    SetPlane(&planes[SG_FRUSTUM_PLUS_UP], plusUp, corner[1]);
    if (c->projection == SG_CAMERA_PERSPECTIVE) {
        SetPlane(&planes[SG_FRUSTUM_PLUS_RIGHT],
                 Normalised(SgV3dCross(SgV3dSub(corner[3], corner[7]), SgV3dSub(corner[4], corner[7]))), corner[3]);
        SetPlane(&planes[SG_FRUSTUM_MINUS_UP],
                 Normalised(SgV3dCross(SgV3dSub(corner[6], corner[7]), SgV3dSub(corner[3], corner[7]))), corner[3]);
    } else {
        // Opposite sides of a parallel frustum have opposite normals, so no further cross products
        // are needed. Corner 3 lies on both of these sides.
        SetPlane(&planes[SG_FRUSTUM_PLUS_RIGHT], SgV3dScale(minusRight, -1.0f), corner[3]);
        SetPlane(&planes[SG_FRUSTUM_MINUS_UP], SgV3dScale(plusUp, -1.0f), corner[3]);
    }
    SgBBoxCalculate(&c->frustumBoundBox, corner, 8);
    return object;
}

} // namespace

int32_t SgCameraModuleAttach()
{
    const int32_t offset = SgEngineRegisterPlugin(sizeof(SgFreeList*), SG_PLUGIN_CAMERA, ModuleOpen, ModuleClose);
    // A negative offset reports failure and leaves the stored offset as it was.
    if (offset >= 0)
        s_offset = offset;
    return offset;
}

SgCamera* SgCameraCreate()
{
    auto* c = static_cast<SgCamera*>(SgFreeListAlloc(FreeList()));
    if (!c) {
        SgErrorRaise(0, SG_ERR_OUT_OF_MEMORY);
        return nullptr;
    }
    memset(c, 0, sizeof(SgCamera));
    SgFrameObjectInit(&c->base, SG_OBJECT_CAMERA, FrustumSync);
    c->projection = SG_CAMERA_PERSPECTIVE;
    c->beginUpdate = DefaultBeginUpdate;
    c->endUpdate = DefaultEndUpdate;
    SgMatrixSetIdentity(&c->viewMatrix);
    c->viewWindow = {1.0f, 1.0f};
    c->recipViewWindow = {1.0f, 1.0f};
    c->viewOffset = {0.0f, 0.0f};
    c->nearPlane = 0.05f;
    c->farPlane = 10.0f;
    c->fogPlane = 5.0f;
    // Needed here because no sync computes the depth scale. The view matrix, by contrast, stays
    // the identity until the first sync with a frame.
    UpdateDepthScale(c);
    if (!SgRegistryConstruct(&sgCameraRegistry, c)) {
        SgFreeListFree(FreeList(), c);
        return nullptr;
    }
    return c;
}

int32_t SgCameraDestroy(SgCamera* camera)
{
    SgRegistryDestruct(&sgCameraRegistry, camera);
    SgObjectRemoveFromFrame(&camera->base);
    // Keeps the engine from holding a pointer to a block that is about to go back to the free
    // list.
    if (sgEngine->currentCamera == camera)
        sgEngine->currentCamera = nullptr;
    SgFreeListFree(FreeList(), camera);
    return 1;
}

SgCamera* SgCameraBeginUpdate(SgCamera* camera) { return camera ? camera->beginUpdate(camera) : nullptr; }
SgCamera* SgCameraEndUpdate(SgCamera* camera) { return camera ? camera->endUpdate(camera) : nullptr; }

SgCamera* SgCameraSetViewWindow(SgCamera* camera, const SgV2d* window)
{
    if (!camera)
        return nullptr;
    SgV2d w = *window;
    // Only a window that is zero in both directions is replaced by the default. The reciprocals
    // below follow from the window, so {2, 0.5} gives {0.5, 2}.
    if (w.x == 0.0f && w.y == 0.0f)
        w = {1.0f, 1.0f};
    camera->viewWindow = w;
    camera->recipViewWindow = {w.x != 0.0f ? 1.0f / w.x : 0.0f, w.y != 0.0f ? 1.0f / w.y : 0.0f};
    MarkFrame(camera);
    return camera;
}

SgCamera* SgCameraSetViewOffset(SgCamera* camera, const SgV2d* offset)
{
    if (!camera)
        return nullptr;
    camera->viewOffset = *offset;
    MarkFrame(camera);
    return camera;
}

SgCamera* SgCameraSetNearClip(SgCamera* camera, float distance)
{
    if (!camera)
        return nullptr;
    camera->nearPlane = distance;
    UpdateDepthScale(camera);
    MarkFrame(camera);
    return camera;
}

SgCamera* SgCameraSetFarClip(SgCamera* camera, float distance)
{
    if (!camera)
        return nullptr;
    camera->farPlane = distance;
    UpdateDepthScale(camera);
    MarkFrame(camera);
    return camera;
}

SgCamera* SgCameraSetProjection(SgCamera* camera, int32_t projection)
{
    if (!camera)
        return nullptr;
    // Checked before anything is stored, so a rejected type leaves the camera unchanged.
    if (projection != SG_CAMERA_PERSPECTIVE && projection != SG_CAMERA_PARALLEL) {
        SgErrorRaise(0, SG_ERR_INVALID_TYPE, "Invalid projection type specified");
        return nullptr;
    }
    camera->projection = projection;
    // The projection decides whether the depth mapping uses the plane distances or their
    // reciprocals, so the scale must be rebuilt with it.
    UpdateDepthScale(camera);
    MarkFrame(camera);
    return camera;
}

SgCamera* SgCameraClear(SgCamera* camera, const void* colour, int32_t flags)
{
    const SgStandardFn clear = sgEngine->stdFunc[SG_STD_CAMERA_CLEAR];
    if (!camera || !clear || !clear(camera, const_cast<void*>(colour), flags))
        return nullptr;
    return camera;
}

SgCamera* SgCameraShowRaster(SgCamera* camera, void* deviceWindow, uint32_t flags)
{
    if (!camera)
        return nullptr;
    // Advances the resource generation on each call with a camera, even if the device then has no
    // show function or it fails.
    SgResourceNextGeneration();
    const SgStandardFn show = sgEngine->stdFunc[SG_STD_RASTER_SHOW];
    if (!show || !show(camera->frameBuffer, deviceWindow, static_cast<int32_t>(flags)))
        return nullptr;
    return camera;
}

// Uses the planes of the last sync, so a camera changed since then is tested with its old frustum.
// With radius 2, a signed distance of 3 from some plane means outside, 1 or -1 means crossing, and
// -2 or less means inside that plane. A sphere beyond an edge or corner can still be reported as
// boundary, since each plane is tested by itself.
int32_t SgCameraFrustumTestSphere(const SgCamera* camera, const SgSphere* sphere)
{
    bool inside = true;
    for (const SgFrustumPlane& plane : camera->frustumPlanes) {
        const float dist = SgV3dDot(plane.normal, sphere->center) - plane.distance;
        if (dist > sphere->radius)
            return SG_FRUSTUM_OUTSIDE;
        // Crossing one plane does not end the loop, because a later plane may still put the sphere
        // outside.
        if (dist > -sphere->radius)
            inside = false;
    }
    return inside ? SG_FRUSTUM_INSIDE : SG_FRUSTUM_BOUNDARY;
}

SgCamera* SgCameraStreamRead(SgStream* stream)
{
    uint32_t length = 0;
    uint32_t version = 0;
    if (!SgStreamFindChunk(stream, SG_CHUNK_STRUCT, &length, &version)) {
        SgErrorRaise(0, SG_ERR_READ);
        return nullptr;
    }
    if (!SgVersionIsSupported(version)) {
        SgErrorRaise(0, SG_ERR_BAD_VERSION);
        return nullptr;
    }
    // The record is read up to its size; anything a longer struct carries beyond it is skipped.
    uint8_t record[kStructSize] = {};
    // A shorter struct leaves the remaining fields zero: with 28 bytes the seven floats are read
    // and the projection is 0.
    const uint32_t take = length < kStructSize ? length : kStructSize;
    if ((take > 0 && SgStreamRead(stream, record, take) != take) ||
        (length > take && !SgStreamSkip(stream, length - take))) {
        SgErrorRaise(0, SG_ERR_READ);
        return nullptr;
    }
    float values[7];
    int32_t projection = 0;
    memcpy(values, record, sizeof(values));
    memcpy(&projection, record + 28, 4);
    SgCamera* camera = SgCameraCreate();
    if (!camera)
        return nullptr;
    // The extension is read before the stored values are applied, so plug-in read callbacks see
    // the camera with its default view parameters.
    if (!SgRegistryReadExtension(&sgCameraRegistry, stream, camera)) {
        SgCameraDestroy(camera);
        return nullptr;
    }
    const SgV2d window = {values[0], values[1]};
    const SgV2d offset = {values[2], values[3]};
    // The setters are used instead of plain assignments because they also derive the reciprocal
    // window and the depth scale.
    SgCameraSetViewWindow(camera, &window);
    SgCameraSetViewOffset(camera, &offset);
    SgCameraSetNearClip(camera, values[4]);
    SgCameraSetFarClip(camera, values[5]);
    camera->fogPlane = values[6];
    // Comes last, so the final depth scale is computed from both loaded planes and the loaded
    // projection. An unknown type has already raised its error in the setter, and the camera is
    // destroyed.
    if (!SgCameraSetProjection(camera, projection)) {
        SgCameraDestroy(camera);
        return nullptr;
    }
    return camera;
}

// Enlarges the registry's object size, which ModuleOpen reads when it creates the free list, so
// register before the engine is opened.
int32_t SgCameraRegisterPlugin(int32_t size, uint32_t pluginId, SgPluginObjectFn constructor,
                               SgPluginObjectFn destructor, SgPluginCopyFn copy)
{
    return SgRegistryAddPlugin(&sgCameraRegistry, size, pluginId, constructor, destructor, copy);
}

int32_t SgCameraRegisterPluginStream(uint32_t pluginId, SgPluginStreamReadFn read, SgPluginStreamWriteFn write,
                                     SgPluginStreamSizeFn size)
{
    return SgRegistrySetStreamCallbacks(&sgCameraRegistry, pluginId, read, write, size);
}

int32_t SgCameraGetPluginOffset(uint32_t pluginId) { return SgRegistryGetPluginOffset(&sgCameraRegistry, pluginId); }
