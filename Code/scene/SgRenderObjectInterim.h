#pragma once
#include <cstdint>

#include "Code/scene/SgFrame.h"

// INTERIM: the scene-library atomics, clumps and frames the entity base and the model definitions drive; no render
// objects exist yet, so the queries answer null, clones fail and the destroy calls do nothing.
struct SgObject;
struct SgAtomic;
struct SgClump;
struct SgMatrix;
struct C2dEffect;

// INTERIM: the frame of an atomic or clump.
inline SgFrame* SgAtomicGetFrame(SgAtomic*) { return nullptr; }
// INTERIM: the frame of a clump.
inline SgFrame* SgClumpGetFrame(SgClump*) { return nullptr; }
// INTERIM: destruction of render objects.
inline int SgAtomicDestroy(SgAtomic*) { return 1; }
inline int SgClumpDestroy(SgClump*) { return 1; }
// INTERIM: a clump's first atomic.
inline SgAtomic* GetFirstAtomic(SgClump*) { return nullptr; }
// INTERIM: whether the atomic is drawn by the building pipelines.
inline bool IsBuildingPipelineAtomic(SgAtomic*) { return true; }
// INTERIM: whether the atomic's geometry is skinned (SgSkinGeometryGetSkin of its geometry is not null).
inline bool AtomicHasSkin(SgAtomic*) { return false; }
// INTERIM: bone update of a skinned clump's hierarchy; release of each atomic's bone-matrix storage.
inline void UpdateClumpSkinMatrices(SgClump*) {}
inline void ReleaseClumpSkinStorage(SgClump*) {}

// INTERIM: cloning (no atomic or clump can be made yet) and frame attachment.
inline SgAtomic* SgAtomicClone(SgAtomic*) { return nullptr; }
inline SgAtomic* SgAtomicSetFrame(SgAtomic* atomic, SgFrame*) { return atomic; }
inline SgClump* SgClumpClone(SgClump*) { return nullptr; }
using SgAtomicCallback = SgAtomic* (*)(SgAtomic* atomic, void* data);
inline SgClump* SgClumpForEachAtomic(SgClump* clump, SgAtomicCallback, void*) { return clump; }
using SgAtomicRenderCallback = SgAtomic* (*)(SgAtomic* atomic);
inline void SgAtomicSetRenderCallback(SgAtomic*, SgAtomicRenderCallback) {}
// INTERIM: the model render callbacks of weapons (drawn within the model's distance) and peds (drawn with alpha).
inline SgAtomic* RenderWithinModelDistance(SgAtomic* atomic) { return atomic; }
inline SgAtomic* RenderPedWithAlpha(SgAtomic* atomic) { return atomic; }

// INTERIM: the geometry 2D-effect data (count and records) of an atomic, and a clump's first atomic that has any.
inline int32_t AtomicGet2dEffectCount(SgAtomic*) { return 0; }
inline C2dEffect* AtomicGet2dEffect(SgAtomic*, int32_t) { return nullptr; }
inline SgAtomic* GetFirstAtomicWith2DEffects(SgClump*) { return nullptr; }

// INTERIM: the game pipelines: the building pipeline choice, and re-applying the game atomic pipeline (0x53F2009A)
// to an atomic that carries it.
inline void ChooseBuildingPipeline(SgAtomic*) {}
inline void ReapplyGameAtomicPipeline(SgAtomic*) {}
// INTERIM: records the model definition on a clump's root frame.
inline void SetClumpModelDef(SgClump*, void*) {}
// INTERIM: the frame name and node id extensions of frames.
inline const char* FrameGetNodeName(SgFrame*) { return nullptr; }
inline int32_t FrameGetNodeId(SgFrame*) { return 0; }
inline void FrameSetNodeId(SgFrame*, int32_t) {}
// INTERIM: skin binding of a clump's skinned atomics: to the hierarchy of their own frames (ownHierarchy) or to the
// clump's hierarchy with weights normalised; nothing is skinned yet.
inline void BindClumpSkins(SgClump*, bool) {}
// INTERIM: a clone's skin set-up: skins bound to the clone's hierarchy, an empty bone-frame animation current at
// time 0, hierarchy flags 0x3000.
inline void SetUpClumpInstanceSkin(SgClump*) {}
// INTERIM: the bone matrix of a skinned clump's hierarchy by bone id, null without a hierarchy.
inline const SgMatrix* ClumpBoneMatrix(SgClump*, int32_t) { return nullptr; }
// INTERIM: the weapon model's "gunflash" atomic preparation: material alpha 0 with colour modulation, render flags 0,
// first material ambient 16.
inline void HideGunflashAtomic(SgAtomic*) {}
