/*
 * Binds skinned atomics to a bone hierarchy and gives the animation code its view of the bones.
 * Binding a model's clump also adjusts its geometry; a clone is then bound to its own hierarchy
 * and given an empty animation, which lays out the bone frames in its interpolator. Bone matrices
 * follow changes in those frames only after UpdateClumpSkinMatrices has run, so it comes before
 * ClumpBoneMatrix.
 */
#include "Code/scene/ClumpSkin.h"

#include "Code/render/SceneUtils.h"
#include "Code/scene/ClumpAnimState.h"
#include "Code/scene/SgAnim.h"
#include "Code/scene/SgAnimHierarchy.h"
#include "Code/scene/SgAtomic.h"
#include "Code/scene/SgClump.h"
#include "Code/scene/SgFrame.h"
#include "Code/scene/SgGeometry.h"
#include "Code/scene/SgSkin.h"
#include "Code/scene/SgStdKeyFrame.h"

namespace {

constexpr int32_t kUpdateMatrices = SG_ANIM_HIERARCHY_UPDATE_MODELLING | SG_ANIM_HIERARCHY_UPDATE_LTM;

SgAtomic* BindToHierarchy(SgAtomic* atomic, void* hierarchy)
{
    SgSkinAtomicSetHierarchy(atomic, static_cast<SgAnimHierarchy*>(hierarchy));
    return atomic;
}

SgAtomic* BindToOwnFrame(SgAtomic* atomic, void*)
{
    SgFrame* frame = SgAtomicGetFrame(atomic);
    SgSkinAtomicSetHierarchy(atomic, frame ? GetFrameHierarchy(frame) : nullptr);
    return atomic;
}

SgAtomic* ReleaseAtomic(SgAtomic* atomic, void*)
{
    ClearSkinnedAtomicAnimation(atomic);
    return atomic;
}

// Weights divided by their sum; a vertex without weight is left alone.
void NormaliseWeights(SgSkin* skin, int32_t numVertices)
{
    for (int32_t v = 0; v < numVertices; v++) {
        float* w = skin->vertexWeights[v].w;
        // Weights of 0.5, 0.5, 0.5 and 0.5 add up to 2 and become 0.25 each; a sum of 0 is skipped
        // because the division would give NaN.
        const float sum = w[0] + w[1] + w[2] + w[3];
        if (sum == 0.0f)
            continue;
        for (int k = 0; k < 4; k++)
            w[k] /= sum;
    }
}

} // namespace

void UpdateClumpSkinMatrices(SgClump* clump)
{
    if (SgAnimHierarchy* hierarchy = clump ? GetClumpSkinHierarchy(clump) : nullptr)
        SgAnimHierarchyUpdateMatrices(hierarchy);
}

void ReleaseClumpSkinStorage(SgClump* clump)
{
    if (clump)
        SgClumpForEachAtomic(clump, ReleaseAtomic, nullptr);
}

void BindClumpSkins(SgClump* clump, bool ownHierarchy)
{
    SgAtomic* first = clump ? GetFirstAtomic(clump) : nullptr;
    SgGeometry* geometry = first ? first->geometry : nullptr;
    SgSkin* skin = geometry ? SgSkinGeometryGetSkin(geometry) : nullptr;
    if (!skin)
        return;
    if (ownHierarchy) {
        SgClumpForEachAtomic(clump, BindToOwnFrame, nullptr);
        return;
    }
    // Each call enlarges the stored radius again, 1.0 to 1.2 and then 1.44, so a geometry should
    // pass here only once.
    if (geometry->numMorphTargets > 0)
        geometry->morphTargets[0].boundingSphere.radius *= 1.2f;
    SgAnimHierarchy* hierarchy = GetClumpHierarchy(clump);
    SgClumpForEachAtomic(clump, BindToHierarchy, hierarchy);
    if (skin->vertexWeights)
        NormaliseWeights(skin, geometry->numVertices);
    if (hierarchy)
        hierarchy->flags = kUpdateMatrices;
}

void SetUpClumpInstanceSkin(SgClump* clone)
{
    SgAnimHierarchy* hierarchy = clone ? GetClumpHierarchy(clone) : nullptr;
    if (!clone)
        return;
    SgClumpForEachAtomic(clone, BindToHierarchy, hierarchy);
    if (!hierarchy)
        return;
    // The interpolator keeps the animation when it accepts it; without an interpolator, or after a
    // refusal, it still belongs to this function and is destroyed here.
    if (SgAnimAnimation* animation = AnimCreateBoneFrameAnimation(hierarchy)) {
        if (!hierarchy->interpolator || !SgAnimInterpolatorSetCurrentAnim(hierarchy->interpolator, animation))
            SgAnimAnimationDestroy(animation);
    }
    hierarchy->flags = kUpdateMatrices;
}

const SgMatrix* ClumpBoneMatrix(SgClump* clump, int32_t boneId)
{
    const SgAnimHierarchy* hierarchy = clump ? GetClumpSkinHierarchy(clump) : nullptr;
    if (!hierarchy || !hierarchy->matrices)
        return nullptr;
    // The matrices are in node order, so the node index serves for both; a negative index means
    // that no node has this id.
    const int32_t index = SgAnimHierarchyGetNodeIndex(hierarchy, boneId);
    return index >= 0 ? &hierarchy->matrices[index] : nullptr;
}

SkinSkeleton GetClumpSkinSkeleton(SgClump* clump)
{
    // The result points into these tables, which all calls share: a second clump's skeleton
    // overwrites the first, and two threads must not call this together.
    static int32_t s_boneIds[kAnimMaxSkinnedBones];
    static CVec3 s_rest[kAnimMaxSkinnedBones];
    SgAtomic* first = clump ? GetFirstAtomic(clump) : nullptr;
    const SgSkin* skin = first && first->geometry ? SgSkinGeometryGetSkin(first->geometry) : nullptr;
    SgAnimHierarchy* hierarchy = skin ? SgSkinAtomicGetHierarchy(first) : nullptr;
    if (!hierarchy || !hierarchy->interpolator || !hierarchy->nodes)
        return {};
    const int32_t numBones = static_cast<int32_t>(SgSkinGetNumBones(skin));
    // The limit of 64 guards the fixed tables, and the node count guards the reads of
    // hierarchy->nodes, as bone i is taken to be node i.
    if (numBones < 1 || numBones > kAnimMaxSkinnedBones || numBones > hierarchy->numNodes)
        return {};
    SgV3d offsets[kAnimMaxSkinnedBones] = {};
    ComputeSkinBoneOffsets(skin, hierarchy, offsets);
    for (int32_t i = 0; i < numBones; i++) {
        s_boneIds[i] = hierarchy->nodes[i].nodeId;
        s_rest[i] = CVec3(offsets[i].x, offsets[i].y, offsets[i].z);
    }
    SgAnimInterpolator* interpolator = hierarchy->interpolator;
    auto* frame = static_cast<SgStdInterpFrame*>(SgAnimInterpolatorGetFrame(interpolator, 0));
    SkinSkeleton skeleton;
    skeleton.numBones = numBones;
    skeleton.boneIds = s_boneIds;
    skeleton.restTranslations = s_rest;
    // Bone i's quaternion lies i * frameStride bytes further on.
    skeleton.frames = &frame->q;
    skeleton.frameStride = interpolator->currentInterpKeyFrameSize;
    return skeleton;
}
