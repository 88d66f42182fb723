/*
 * Builds a small skinned clump in memory and checks how skins, bone hierarchies and animation
 * frames are tied together. The fixture reads the hierarchy from a written frame list, hangs a
 * skinned atomic on the same root frame and keeps raw pointers that the tests compare by address.
 * The tests bind the source clump first, clone it, give the clone its own skin storage, and only
 * then read or move bones. That storage is released before the clone is destroyed, since the
 * release works on the living clump.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Code/scene/ClumpAnimState.h"
#include "Code/scene/ClumpSkin.h"
#include "Code/scene/SgAnim.h"
#include "Code/scene/SgAnimHierarchy.h"
#include "Code/scene/SgAtomic.h"
#include "Code/scene/SgClump.h"
#include "Code/scene/SgFrame.h"
#include "Code/scene/SgGeometry.h"
#include "Code/scene/SgSkin.h"
#include "Code/scene/SgStdKeyFrame.h"
#include "tests/Code/scene/SceneFixture.h"
#include "testkit/SceneDevice.h"
#include "testkit/SceneWriters.h"

namespace {

using testkit::ChunkWriter;

constexpr int32_t kBones = 3;
// Ids differ from indices on purpose: id 5 is index 1 and id 32 is index 2, so a lookup that mixes
// up the two fails.
constexpr int32_t kBoneIds[kBones] = {0, 5, 32};

// A clump whose root frame carries a three-bone hierarchy (a chain) and whose one atomic has a skinned two-vertex
// geometry; the bones' inverse matrices move by 0, -1 and -3 along x.
class ClumpSkinTest : public SceneTest {
protected:
    void RegisterPlugins() override
    {
        testkit::AttachSceneObjectModules();
        ASSERT_EQ(SgAnimToolkitPluginAttach(), 1);
        ASSERT_EQ(SgAnimPluginAttach(), 1);
        ASSERT_EQ(SgSkinPluginAttach(), 1);
        ASSERT_EQ(AnimClumpPluginAttach(), 1);
    }

    void SetUp() override
    {
        SceneTest::SetUp();
        testkit::AnimHierarchyRecord record;
        record.nodeId = 0;
        for (int32_t i = 0; i < kBones; i++)
            record.nodes.push_back({kBoneIds[i], i, 0});
        ChunkWriter w;
        w.Begin(testkit::kChunkFrameList).FrameListStruct({testkit::FrameRecord{}});
        w.Begin(testkit::kChunkExtension);
        testkit::AnimHierarchyChunk(w, record);
        w.End().End();
        ReadStream stream(w.Take());
        ASSERT_TRUE(SgStreamFindChunk(stream, SG_CHUNK_FRAME_LIST, nullptr, nullptr));
        SgFrameList list;
        ASSERT_TRUE(SgFrameListStreamRead(stream, &list));
        SgFrame* root = list.frames[0];
        // Only the list is given up here; the root frame lives on and is handed to the clump
        // below.
        SgFrameListDeinit(&list);
        hierarchy = SgFrameGetAnimHierarchy(root);
        ASSERT_NE(hierarchy, nullptr);

        clump = SgClumpCreate();
        SgClumpSetFrame(clump, root);
        geometry = SgGeometryCreate(2, 0, 0);
        ASSERT_NE(geometry, nullptr);
        geometry->morphTargets[0].boundingSphere.radius = 10.0f;
        // The first vertex's weights add up to 2, so they need scaling. The second adds up to 0,
        // which covers the case where scaling would divide by zero.
        const SgSkinWeights weights[2] = {{{0.5f, 0.5f, 0.5f, 0.5f}}, {{0, 0, 0, 0}}};
        // One byte per influence, lowest first: 0x00020100 ties the first vertex to bones 0, 1, 2
        // and 0.
        const uint32_t indices[2] = {0x00020100u, 0};
        SgMatrix inverse[kBones];
        for (int32_t i = 0; i < kBones; i++) {
            SgMatrixSetIdentity(&inverse[i]);
            // An inverse matrix undoes its bone's rest position, so the bones rest at x = 0, 1 and
            // 3.
            inverse[i].pos.x = -(i == 2 ? 3.0f : float(i));
        }
        SgSkin* skin = SgSkinCreate(2, kBones, weights, indices, inverse);
        ASSERT_NE(skin, nullptr);
        SgSkinGeometrySetSkin(geometry, skin);
        SgAtomic* atomic = SgAtomicCreate();
        SgAtomicSetGeometry(atomic, geometry, 0);
        SgGeometryDestroy(geometry);   // the atomic holds it
        SgAtomicSetFrame(atomic, root);
        SgClumpAddAtomic(clump, atomic);
    }

    void TearDown() override
    {
        // An ASSERT that fails in SetUp can leave the clump null, and TearDown still runs.
        if (clump)
            SgClumpDestroy(clump);
        SceneTest::TearDown();
    }

    SgClump* clump = nullptr;
    SgGeometry* geometry = nullptr;
    SgAnimHierarchy* hierarchy = nullptr;
};

TEST_F(ClumpSkinTest, BindingToTheClumpHierarchyNormalisesTheWeights)
{
    SgAtomic* atomic = GetFirstAtomic(clump);
    EXPECT_EQ(SgSkinAtomicGetHierarchy(atomic), nullptr);
    // With false, the bind goes to the clump's hierarchy, sets its update flags, grows the
    // bounding sphere from 10 to 12 and scales the weights: 0.5 / 2 = 0.25 each.
    BindClumpSkins(clump, false);
    EXPECT_EQ(SgSkinAtomicGetHierarchy(atomic), hierarchy);
    EXPECT_EQ(hierarchy->flags, SG_ANIM_HIERARCHY_UPDATE_MODELLING | SG_ANIM_HIERARCHY_UPDATE_LTM);
    EXPECT_FLOAT_EQ(geometry->morphTargets[0].boundingSphere.radius, 12.0f);
    const SgSkinWeights* w = SgSkinGetVertexWeights(SgSkinGeometryGetSkin(geometry));
    for (int k = 0; k < 4; k++)
        EXPECT_FLOAT_EQ(w[0].w[k], 0.25f);
    // a vertex without weight is left as it is rather than divided by zero
    for (int k = 0; k < 4; k++)
        EXPECT_EQ(w[1].w[k], 0.0f);

    // Own hierarchy: the atomic's frame's hierarchy, nothing else changes.
    SgSkinAtomicSetHierarchy(atomic, nullptr);
    // The atomic's link and the flags are both cleared, so the checks below show what the second
    // bind does by itself: it sets the link again, but leaves the flags at 0 and the radius at 12
    // instead of growing it twice.
    hierarchy->flags = 0;
    BindClumpSkins(clump, true);
    EXPECT_EQ(SgSkinAtomicGetHierarchy(atomic), hierarchy);
    EXPECT_EQ(hierarchy->flags, 0);
    EXPECT_FLOAT_EQ(geometry->morphTargets[0].boundingSphere.radius, 12.0f);
}

TEST_F(ClumpSkinTest, CloneGetsItsOwnHierarchyWithBoneFramesAndASkeleton)
{
    BindClumpSkins(clump, false);
    SgClump* clone = SgClumpClone(clump);
    ASSERT_NE(clone, nullptr);
    SgAtomic* atomic = GetFirstAtomic(clone);
    // The clone's root frame has a hierarchy of its own, while its atomic still points at the
    // source's. Until that link is moved, posing the clone's bones would not reach its skin.
    SgAnimHierarchy* own = SgFrameGetAnimHierarchy(SgClumpGetFrame(clone));
    ASSERT_NE(own, nullptr);
    ASSERT_NE(own, hierarchy);
    EXPECT_EQ(SgSkinAtomicGetHierarchy(atomic), hierarchy) << "a copied atomic shares the hierarchy";

    // Cleared first, so that the flags checked below can only come from the setup call.
    own->flags = 0;
    SetUpClumpInstanceSkin(clone);
    EXPECT_EQ(SgSkinAtomicGetHierarchy(atomic), own);
    EXPECT_EQ(own->flags, SG_ANIM_HIERARCHY_UPDATE_MODELLING | SG_ANIM_HIERARCHY_UPDATE_LTM);
    SgAnimAnimation* animation = own->interpolator->currentAnim;
    ASSERT_NE(animation, nullptr);
    EXPECT_EQ(animation->scheme->typeId, static_cast<int32_t>(ANIM_PLUGIN_CLUMP_STATE));
    // Two key frames for each bone, the least an interpolator can blend between: 2 x 3 = 6.
    EXPECT_EQ(animation->numFrames, 2 * kBones);
    auto* frame = static_cast<SgStdInterpFrame*>(SgAnimInterpolatorGetFrame(own->interpolator, 1));
    EXPECT_EQ(frame->q.w, 1.0f);

    const SkinSkeleton skeleton = GetClumpSkinSkeleton(clone);
    ASSERT_EQ(skeleton.numBones, kBones);
    for (int32_t i = 0; i < kBones; i++)
        EXPECT_EQ(skeleton.boneIds[i], kBoneIds[i]);
    // rest translations: each bone's origin in its parent's space
    EXPECT_FLOAT_EQ(skeleton.restTranslations[1].x, 1.0f);
    // Bone 2 rests at x = 3 and its parent, bone 1, at x = 1, so its translation in the parent's
    // space is 3 - 1 = 2.
    EXPECT_FLOAT_EQ(skeleton.restTranslations[2].x, 2.0f);
    // The skeleton holds no copy of the pose: it points at the rotation inside the interpolator's
    // first frame, and the stride steps over whole frames to the next bone.
    EXPECT_EQ(skeleton.frames, &static_cast<SgStdInterpFrame*>(SgAnimInterpolatorGetFrame(own->interpolator, 0))->q);
    EXPECT_EQ(skeleton.frameStride, static_cast<int32_t>(sizeof(SgStdInterpFrame)));
    CClumpAnimState* state = AnimClumpInitialise(clone);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->numBones, kBones);
    EXPECT_EQ(state->slots[2].nodeId, 32);
    // The animation slot for bone 2 aims two strides past the first rotation, so blended clips
    // write straight into the frames the hierarchy is updated from.
    EXPECT_EQ(state->slots[2].target, reinterpret_cast<uint8_t*>(skeleton.frames) + 2 * skeleton.frameStride);

    // The release step takes the animation off the hierarchy (the sanitizer reports it when it leaks).
    ReleaseClumpSkinStorage(clone);
    // The hierarchy belongs to the clone, so it has to be looked at before the clone is destroyed.
    EXPECT_EQ(own->interpolator->currentAnim, nullptr);
    SgClumpDestroy(clone);
}

TEST_F(ClumpSkinTest, BoneMatricesByIdFollowTheUpdatedFrames)
{
    EXPECT_EQ(ClumpBoneMatrix(clump, 5), nullptr) << "no skin hierarchy bound yet";
    UpdateClumpSkinMatrices(clump);   // nothing to update
    BindClumpSkins(clump, false);
    SgClump* clone = SgClumpClone(clump);
    ASSERT_NE(clone, nullptr);
    SetUpClumpInstanceSkin(clone);
    SgAnimHierarchy* own = SgSkinAtomicGetHierarchy(GetFirstAtomic(clone));
    auto* frame = static_cast<SgStdInterpFrame*>(SgAnimInterpolatorGetFrame(own->interpolator, 1));
    // Frame 1 is the bone with id 5. Its parent is the unmoved root, so a local shift of 4 along y
    // shows up as 4 in the bone's matrix after the update.
    frame->t = {0, 4, 0};
    UpdateClumpSkinMatrices(clone);
    const SgMatrix* bone = ClumpBoneMatrix(clone, 5);
    ASSERT_NE(bone, nullptr);
    // The result is the address of the matrix inside the hierarchy, not a copy, so it must not be
    // used after the clone is gone.
    EXPECT_EQ(bone, &own->matrices[1]);
    EXPECT_FLOAT_EQ(bone->pos.y, 4.0f);
    // An id that no bone carries gives null, so callers have to check the result.
    EXPECT_EQ(ClumpBoneMatrix(clone, 77), nullptr);
    ReleaseClumpSkinStorage(clone);
    SgClumpDestroy(clone);
}

} // namespace
