#pragma once
#include <cstdint>

#include "Code/scene/SgFrame.h"
#include "Code/scene/SgGeometry.h"
#include "Code/scene/SgList.h"
#include "Code/scene/SgPlugin.h"

struct SgClump;
struct SgPipeline;
struct SgResourceEntry;

// The drawable unit: one geometry placed by one frame, with a bounding sphere, a render callback, an optional object
// pipeline and morph-target interpolation.

struct SgAtomic;
using SgAtomicCallback = SgAtomic* (*)(SgAtomic* atomic);

struct SgInterpolator {
    uint32_t flags;             // 0x02: the local sphere must be re-interpolated
    int16_t startMorphTarget;
    int16_t endMorphTarget;
    float time;
    float recipTime;
    float position;
};

struct SgAtomic {
    SgFrameObject base;         // type 1; parent = the atomic's frame
    SgResourceEntry* instance;  // the device's instance data of morphing geometry
    SgGeometry* geometry;       // one reference held
    SgSphere boundingSphere;    // in the frame's space
    SgSphere worldBoundingSphere;
    SgClump* clump;
    SgLink inClump;
    SgAtomicCallback renderCallback;
    SgInterpolator interpolator;
    uint16_t renderFrame;
    SgLink sectorTies;
    SgPipeline* pipeline;       // null = the engine default
    // atomic extension data follows
};

// Object flags.
enum : uint8_t {
    SG_ATOMIC_COLLISION_TEST = 0x01,
    SG_ATOMIC_RENDER = 0x04,
};
// Private flag: the world bounding sphere is stale.
constexpr uint8_t SG_ATOMIC_WORLD_SPHERE_DIRTY = 0x01;
constexpr uint32_t SG_INTERPOLATOR_DIRTY = 0x02;

// Geometry list of a clump stream.
struct SgGeometryList {
    SgGeometry** geometries;
    int32_t count;
};

extern SgPluginRegistry sgAtomicRegistry;

// Free lists of the atomic-and-clump module (engine plug-in 0x504).
struct SgFreeList;
SgFreeList* SgAtomicGetFreeList();
SgFreeList* SgClumpGetFreeList();

SgAtomic* SgAtomicCreate();
int32_t SgAtomicDestroy(SgAtomic* atomic);
SgAtomic* SgAtomicClone(SgAtomic* atomic);
SgAtomic* SgAtomicSetFrame(SgAtomic* atomic, SgFrame* frame);
inline SgFrame* SgAtomicGetFrame(const SgAtomic* atomic) { return static_cast<SgFrame*>(atomic->base.object.parent); }
// Flags bit 0: keep the local bounding sphere.
SgAtomic* SgAtomicSetGeometry(SgAtomic* atomic, SgGeometry* geometry, uint32_t flags);
SgAtomic* SgAtomicUpdateMorphBounds(SgAtomic* atomic);
const SgSphere* SgAtomicGetWorldBoundingSphere(SgAtomic* atomic);
// Executes the atomic's pipeline (or the engine default) on the atomic; null when it fails.
SgAtomic* SgAtomicRender(SgAtomic* atomic);

// One atomic chunk body (type 20); frame and geometry indices refer to the clump's lists.
SgAtomic* SgAtomicStreamRead(SgStream* stream, const SgFrameList* frameList, const SgGeometryList* geometryList);

int32_t SgAtomicRegisterPlugin(int32_t size, uint32_t pluginId, SgPluginObjectFn constructor,
                               SgPluginObjectFn destructor, SgPluginCopyFn copy);
int32_t SgAtomicRegisterPluginStream(uint32_t pluginId, SgPluginStreamReadFn read, SgPluginStreamWriteFn write,
                                     SgPluginStreamSizeFn size);
int32_t SgAtomicSetStreamAlwaysCallback(uint32_t pluginId, SgPluginObjectFn callback);
int32_t SgAtomicSetStreamRightsCallback(uint32_t pluginId, SgPluginRightsFn callback);
int32_t SgAtomicGetPluginOffset(uint32_t pluginId);
