#pragma once
#include <cstdint>

#include "Code/scene/SgFrame.h"
#include "Code/scene/SgMatrix.h"
#include "Code/scene/SgPlugin.h"

struct SgRaster;

// A frame-linked camera rendering into a colour and a depth raster. When its frame moves, the frame sync recomputes
// the view matrix, the frustum corners, planes and bounding box that culling tests against.

struct SgV2d {
    float x;
    float y;
};

struct SgSphere;

struct SgFrustumPlane {
    SgV3d normal;
    float distance;
    uint8_t closestX;   // 1 when the normal's component is >= 0
    uint8_t closestY;
    uint8_t closestZ;
    uint8_t reserved;
};

struct SgCamera;
using SgCameraCallback = SgCamera* (*)(SgCamera* camera);

enum SgCameraProjection : int32_t {
    SG_CAMERA_PERSPECTIVE = 1,
    SG_CAMERA_PARALLEL = 2,
};

// Frustum planes in order.
enum : int32_t {
    SG_FRUSTUM_FAR = 0,
    SG_FRUSTUM_NEAR = 1,
    SG_FRUSTUM_MINUS_RIGHT = 2,
    SG_FRUSTUM_PLUS_UP = 3,
    SG_FRUSTUM_PLUS_RIGHT = 4,
    SG_FRUSTUM_MINUS_UP = 5,
};

// Sphere test answers.
enum : int32_t { SG_FRUSTUM_OUTSIDE = 0, SG_FRUSTUM_BOUNDARY = 1, SG_FRUSTUM_INSIDE = 2 };

struct SgCamera {
    SgFrameObject base;   // type 4; parent = the camera's frame; sync = the frustum update
    int32_t projection;
    SgCameraCallback beginUpdate;
    SgCameraCallback endUpdate;
    SgMatrix viewMatrix;
    SgRaster* frameBuffer;
    SgRaster* zBuffer;
    SgV2d viewWindow;
    SgV2d recipViewWindow;
    SgV2d viewOffset;
    float nearPlane;
    float farPlane;
    float fogPlane;
    float zScale;
    float zShift;
    SgFrustumPlane frustumPlanes[6];
    SgBBox frustumBoundBox;
    SgV3d frustumCorners[8];
    // camera extension data follows
};

extern SgPluginRegistry sgCameraRegistry;

// Engine plug-in 0x405 (the camera free list).
int32_t SgCameraModuleAttach();

SgCamera* SgCameraCreate();
int32_t SgCameraDestroy(SgCamera* camera);
inline SgFrame* SgCameraGetFrame(const SgCamera* camera) { return static_cast<SgFrame*>(camera->base.object.parent); }
inline SgCamera* SgCameraSetFrame(SgCamera* camera, SgFrame* frame)
{
    SgObjectSetFrame(&camera->base, frame);
    return camera;
}

// The camera functions below answer null for a null camera.
SgCamera* SgCameraBeginUpdate(SgCamera* camera);
SgCamera* SgCameraEndUpdate(SgCamera* camera);

SgCamera* SgCameraSetViewWindow(SgCamera* camera, const SgV2d* window);
SgCamera* SgCameraSetViewOffset(SgCamera* camera, const SgV2d* offset);
SgCamera* SgCameraSetNearClip(SgCamera* camera, float distance);
SgCamera* SgCameraSetFarClip(SgCamera* camera, float distance);
SgCamera* SgCameraSetProjection(SgCamera* camera, int32_t projection);
inline SgCamera* SgCameraSetFogDistance(SgCamera* camera, float distance)
{
    if (camera)
        camera->fogPlane = distance;
    return camera;
}
// The defaults (0.05, 10.0) for a null camera.
inline float SgCameraGetNearClip(const SgCamera* camera) { return camera ? camera->nearPlane : 0.05f; }
inline float SgCameraGetFarClip(const SgCamera* camera) { return camera ? camera->farPlane : 10.0f; }

// Colour: four bytes red, green, blue, alpha; flags 1 colour, 2 depth, 4 stencil.
SgCamera* SgCameraClear(SgCamera* camera, const void* colour, int32_t flags);
SgCamera* SgCameraShowRaster(SgCamera* camera, void* deviceWindow, uint32_t flags);

// 0 outside, 1 crossing a plane, 2 inside.
int32_t SgCameraFrustumTestSphere(const SgCamera* camera, const SgSphere* sphere);

// Camera chunk body (type 5): struct and extension.
SgCamera* SgCameraStreamRead(SgStream* stream);

int32_t SgCameraRegisterPlugin(int32_t size, uint32_t pluginId, SgPluginObjectFn constructor,
                               SgPluginObjectFn destructor, SgPluginCopyFn copy);
int32_t SgCameraRegisterPluginStream(uint32_t pluginId, SgPluginStreamReadFn read, SgPluginStreamWriteFn write,
                                     SgPluginStreamSizeFn size);
int32_t SgCameraGetPluginOffset(uint32_t pluginId);
