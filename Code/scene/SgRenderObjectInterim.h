#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"
#include "Code/render/GamePipelines.h"
#include "Code/render/GamePlugins.h"
#include "Code/render/ModelRenderCallbacks.h"
#include "Code/scene/SgAtomic.h"
#include "Code/scene/SgClump.h"
#include "Code/scene/SgSkin.h"

// Render-pipeline, skinning and plug-in services the entity base and the model definitions ask of atomics and
// clumps.
struct C2dEffect;

// INTERIM: bone update of a skinned clump's hierarchy; release of each atomic's bone-matrix storage.
inline void UpdateClumpSkinMatrices(SgClump*) {}
inline void ReleaseClumpSkinStorage(SgClump*) {}

// INTERIM: the geometry 2D-effect data (count and records) of an atomic, and a clump's first atomic that has any;
// no geometry carries any yet.
inline int32_t AtomicGet2dEffectCount(SgAtomic*) { return 0; }
inline C2dEffect* AtomicGet2dEffect(SgAtomic*, int32_t) { return nullptr; }
inline SgAtomic* GetFirstAtomicWith2DEffects(SgClump*) { return nullptr; }

// The frame name and node id extensions of frames.
inline const char* FrameGetNodeName(SgFrame* frame) { return GetFrameNodeName(frame); }
inline int32_t FrameGetNodeId(SgFrame* frame) { return static_cast<int32_t>(GetFrameNodeId(frame)); }
inline void FrameSetNodeId(SgFrame* frame, int32_t id) { SetFrameNodeId(frame, id); }
// INTERIM: skin binding of a clump's skinned atomics: to the hierarchy of their own frames (ownHierarchy) or to the
// clump's hierarchy with weights normalised; nothing is skinned yet.
inline void BindClumpSkins(SgClump*, bool) {}
// INTERIM: a clone's skin set-up: skins bound to the clone's hierarchy, an empty bone-frame animation current at
// time 0, hierarchy flags 0x3000.
inline void SetUpClumpInstanceSkin(SgClump*) {}
// INTERIM: the bone matrix of a skinned clump's hierarchy by bone id, null without a hierarchy.
inline const SgMatrix* ClumpBoneMatrix(SgClump*, int32_t) { return nullptr; }

// The skeleton of a skinned clump: bone ids, rest translations and the hierarchy interpolator's bone frames.
struct SkinSkeleton {
    int32_t numBones = 0;
    const int32_t* boneIds = nullptr;
    const CVec3* restTranslations = nullptr;
    void* frames = nullptr;     // the first frame's quaternion
    int32_t frameStride = 0;
};
// INTERIM: the skin hierarchy's skeleton; no clump carries a bone hierarchy yet.
inline SkinSkeleton GetClumpSkinSkeleton(SgClump*) { return {}; }
