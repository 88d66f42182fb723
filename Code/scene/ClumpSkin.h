#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"

// Skin services of clumps: binding a clump's skinned atomics to its bone hierarchy, the set-up of a clone's skin, the
// per-frame bone update and its release, bone matrices by bone id and the skeleton the animation state binds to.

struct SgClump;
struct SgMatrix;

// Brings the bone matrices of the clump's skin hierarchy up to date from its interpolated bone frames.
void UpdateClumpSkinMatrices(SgClump* clump);
// The skin release step: the animation held by each skinned atomic's hierarchy is destroyed.
void ReleaseClumpSkinStorage(SgClump* clump);
// ownHierarchy: each atomic is bound to the hierarchy of its own frame (or the first below it). Otherwise every atomic
// is bound to the clump's hierarchy, the first skin's bounding radius grows by a fifth, its weights are normalised
// to sum 1 and the hierarchy updates modelling and world matrices.
void BindClumpSkins(SgClump* clump, bool ownHierarchy);
// A clone's skinned atomics bound to the clone's hierarchy, with an empty bone-frame animation current at time 0.
void SetUpClumpInstanceSkin(SgClump* clone);
// The matrix of a bone of the clump's skin hierarchy by bone id; null without a hierarchy or such a bone.
const SgMatrix* ClumpBoneMatrix(SgClump* clump, int32_t boneId);

// The skeleton of a skinned clump: bone ids, rest translations and the hierarchy interpolator's bone frames.
struct SkinSkeleton {
    int32_t numBones = 0;
    const int32_t* boneIds = nullptr;
    const CVec3* restTranslations = nullptr;
    void* frames = nullptr;     // the first frame's quaternion
    int32_t frameStride = 0;
};
// Empty (no bone ids) without a skin hierarchy or with more bones than the animation state takes. The id and
// translation tables stay valid until the next call.
SkinSkeleton GetClumpSkinSkeleton(SgClump* clump);
