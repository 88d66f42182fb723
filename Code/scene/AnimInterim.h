#pragma once
#include <cstdint>

struct SgClump;
struct CAnimBlendAssociation;
struct CAnimClip;

// INTERIM: the animation blend system; no clump has an animation playing yet.
inline CAnimBlendAssociation* AnimClumpGetFirstAssociation(SgClump*) { return nullptr; }
// INTERIM: advances a clump's animations.
inline void AnimClumpUpdate(SgClump*, bool, float) {}
// INTERIM: sets an association's play time.
inline void AnimAssociationSetCurrentTime(CAnimBlendAssociation*, float) {}
// INTERIM: an association's play time.
inline float AnimAssociationGetCurrentTime(const CAnimBlendAssociation*) { return 0.0f; }
// INTERIM: the ped IK and look-at requests' per-frame step.
struct PedIkRequests {
    static void Update(float) {}
};
// INTERIM: the clump animation state and clip blending of the clump animation operations.
inline void AnimClumpInitialise(SgClump*) {}
inline CAnimBlendAssociation* AnimClumpBlendClip(SgClump*, CAnimClip*, int32_t, float) { return nullptr; }
// INTERIM: the clip of an animation block whose name key matches; no block is loaded yet.
inline CAnimClip* FindBlockClipByKey(int32_t, uint32_t) { return nullptr; }
