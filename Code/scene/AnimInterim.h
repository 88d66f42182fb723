#pragma once

struct SgClump;
struct CAnimBlendAssociation;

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
