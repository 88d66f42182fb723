#pragma once
#include <cstdint>

#include "Code/scene/SgClump.h"

// Render-pipeline and skinning services the entity base asks of atomics and clumps.

// INTERIM: whether the atomic is drawn by the building pipelines.
inline bool IsBuildingPipelineAtomic(SgAtomic*) { return true; }
// INTERIM: whether the atomic's geometry is skinned (SgSkinGeometryGetSkin of its geometry is not null).
inline bool AtomicHasSkin(SgAtomic*) { return false; }
// INTERIM: bone update of a skinned clump's hierarchy; release of each atomic's bone-matrix storage.
inline void UpdateClumpSkinMatrices(SgClump*) {}
inline void ReleaseClumpSkinStorage(SgClump*) {}
