#pragma once
#include <cstdint>

#include "Code/scene/SgAtomic.h"

struct SgLight;
struct SgCamera;

// A group of atomics, lights and cameras over one frame hierarchy; streamed models arrive as clump chunks.

struct SgClump;
using SgClumpCallback = SgClump* (*)(SgClump* clump, void* data);

struct SgClump {
    SgObject object;   // type 2; parent = the root frame of the hierarchy
    SgLink atomics;    // most recently added first
    SgLink lights;
    SgLink cameras;
    SgLink inWorld;
    SgClumpCallback callback;
    // clump extension data follows
};

// Clump membership of a light or a camera (extension 0x10).
struct SgClumpMembership {
    SgClump* clump;
    SgLink link;
};

constexpr uint32_t SG_PLUGIN_ATOMIC_CLUMP = 0x504;
constexpr uint32_t SG_PLUGIN_CLUMP_MEMBERSHIP = 0x10;
enum : int32_t { SG_ERR_CLONE_NO_FRAME = 5 };

extern SgPluginRegistry sgClumpRegistry;

// Engine plug-in 0x504 (atomic and clump free lists).
int32_t SgAtomicClumpModuleAttach();
// The clump-membership extension on lights and cameras.
int32_t SgClumpMembershipAttach();

SgClump* SgClumpCreate();
int32_t SgClumpDestroy(SgClump* clump);
SgClump* SgClumpClone(SgClump* clump);
inline SgFrame* SgClumpGetFrame(const SgClump* clump) { return static_cast<SgFrame*>(clump->object.parent); }
inline SgClump* SgClumpSetFrame(SgClump* clump, SgFrame* frame)
{
    clump->object.parent = frame;
    return clump;
}

SgClump* SgClumpAddAtomic(SgClump* clump, SgAtomic* atomic);
SgClump* SgClumpRemoveAtomic(SgClump* clump, SgAtomic* atomic);
SgClump* SgClumpAddLight(SgClump* clump, SgLight* light);
SgClump* SgClumpAddCamera(SgClump* clump, SgCamera* camera);
int32_t SgClumpGetNumAtomics(const SgClump* clump);
// The clump of a light or camera, or null.
SgClump* SgLightGetClump(const SgLight* light);
SgClump* SgCameraGetClump(const SgCamera* camera);
// The clump's first atomic (the most recently added), or null.
SgAtomic* GetFirstAtomic(SgClump* clump);

// Iteration stops at the first callback returning null; the current element may be removed by its callback.
using SgAtomicIterFn = SgAtomic* (*)(SgAtomic* atomic, void* data);
using SgLightIterFn = SgLight* (*)(SgLight* light, void* data);
using SgCameraIterFn = SgCamera* (*)(SgCamera* camera, void* data);
SgClump* SgClumpForEachAtomic(SgClump* clump, SgAtomicIterFn callback, void* data);
SgClump* SgClumpForEachLight(SgClump* clump, SgLightIterFn callback, void* data);
SgClump* SgClumpForEachCamera(SgClump* clump, SgCameraIterFn callback, void* data);

// Draws every atomic with the render flag; null when any of them failed (all are still drawn).
SgClump* SgClumpRender(SgClump* clump);

// One clump chunk body (the caller has found the clump chunk header).
SgClump* SgClumpStreamRead(SgStream* stream);

int32_t SgClumpRegisterPlugin(int32_t size, uint32_t pluginId, SgPluginObjectFn constructor,
                              SgPluginObjectFn destructor, SgPluginCopyFn copy);
int32_t SgClumpRegisterPluginStream(uint32_t pluginId, SgPluginStreamReadFn read, SgPluginStreamWriteFn write,
                                    SgPluginStreamSizeFn size);
int32_t SgClumpGetPluginOffset(uint32_t pluginId);
