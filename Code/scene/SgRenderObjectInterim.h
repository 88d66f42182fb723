#pragma once
#include <cstdint>

#include "Code/scene/SgFrame.h"

// INTERIM: the scene-library atomics, clumps and frames the entity base drives; no render objects exist yet, so the
// queries answer null and the destroy calls do nothing.
struct SgObject;
struct SgAtomic;
struct SgClump;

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
// INTERIM: drawing of an atomic through its render callback and of a clump's atomics; nothing is drawn yet.
inline SgAtomic* SgAtomicRender(SgAtomic* atomic) { return atomic; }
inline SgClump* SgClumpRender(SgClump* clump) { return clump; }
// INTERIM: an atomic's frame attachment (null detaches it).
inline SgAtomic* SgAtomicSetFrame(SgAtomic* atomic, SgFrame*) { return atomic; }
// INTERIM: the geometry of an atomic.
struct SgGeometry;
inline SgGeometry* SgAtomicGetGeometry(SgAtomic*) { return nullptr; }
// INTERIM: bone update of a skinned clump's hierarchy; release of each atomic's bone-matrix storage.
inline void UpdateClumpSkinMatrices(SgClump*) {}
inline void ReleaseClumpSkinStorage(SgClump*) {}
