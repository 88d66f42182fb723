/*
 * Plays hand-made clips on a clump of three frames and checks times, blend weights, callbacks and
 * the matrices written to the frames. MakeClip builds a clip from key lists, Play binds it slot by
 * slot and hands an association to the clump, and AnimClumpUpdate then advances the associations
 * and poses the bones. The tests read the outcome from the frames, the associations and the
 * clump's state. The last ones deal with skinned skeletons, an engine without the plug-in, and
 * turning a single bone frame into a matrix.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <vector>

#include "Code/scene/AnimBlendAssociation.h"
#include "Code/scene/ClumpAnimState.h"
#include "Code/Core/NameKey.h"
#include "Code/scene/SgAnim.h"
#include "Code/scene/SgStdKeyFrame.h"
#include "Code/scene/SgClump.h"
#include "Code/scene/SgFrame.h"
#include "testkit/AnimWriter.h"
#include "testkit/SceneDevice.h"
#include "Code/worldfx/FxCore.h"
#include "tests/Code/scene/SceneFixture.h"

namespace {

using testkit::ClipKeyRecord;

// A key turned about z. The factor pi / 360 gives half the angle in radians, as a quaternion
// needs: 90 degrees gives h = 0.785 and the quaternion (0, 0, 0.707, 0.707).
ClipKeyRecord Key(float time, float zDegrees, float x, float y = 0.0f)
{
    const float h = zDegrees * 3.14159265f / 360.0f;
    return {{0, 0, std::sin(h), std::cos(h)}, time, {x, y, 0}};
}

// The counters are globals that outlive a test, so a test that uses one sets it to 0 first.
int g_finishCalls = 0;
int g_deleteCalls = 0;
void CountFinish(CAnimBlendAssociation*, void*) { g_finishCalls++; }
void CountDelete(CAnimBlendAssociation*, void*) { g_deleteCalls++; }

// A frame clump of three bones: A (the root slot) with child B, and C beside A.
class ClumpAnimBlendTest : public SceneTest {
protected:
    void RegisterPlugins() override
    {
        testkit::AttachSceneObjectModules();
        ASSERT_EQ(SgAnimToolkitPluginAttach(), 1);
        ASSERT_EQ(AnimClumpPluginAttach(), 1);
    }

    void SetUp() override
    {
        SceneTest::SetUp();
        CAnimClipCache::Init();
        m_clump = SgClumpCreate();
        SgFrame* root = SgFrameCreate();
        SgClumpSetFrame(m_clump, root);
        m_a = SgFrameCreate();
        m_b = SgFrameCreate();
        m_c = SgFrameCreate();
        // Set before AnimClumpInitialise, which records each frame's translation as the slot's
        // base; a later change would not be what the tests expect for an unanimated C.
        m_c->modelling.pos = {0, 0, 5};   // C's rest translation
        // C is added before A on purpose: children are visited with the latest addition first, so
        // this order yields the slots A, B, C.
        SgFrameAddChild(root, m_c);
        SgFrameAddChild(root, m_a);
        SgFrameAddChild(m_a, m_b);
        m_state = AnimClumpInitialise(m_clump);
        ASSERT_NE(m_state, nullptr);
        ASSERT_EQ(m_state->numBones, 3);
    }

    void TearDown() override
    {
        // The order matters: associations point at sequences inside the clips, so they have to go
        // with the clump before the clips are destroyed, and the clip cache and engine close after
        // both.
        SgClumpDestroy(m_clump);   // deletes the associations left
        for (CAnimClip& c : m_clips)
            c.Destroy();
        CAnimClipCache::Shutdown();
        SceneTest::TearDown();
    }

    // A clip whose sequence i animates slot i (an empty key list leaves the slot unanimated).
    CAnimClip& MakeClip(const std::vector<std::vector<ClipKeyRecord>>& tracks)
    {
        CAnimClip& clip = m_clips.emplace_back();
        EXPECT_TRUE(clip.AllocateSequences(static_cast<int32_t>(tracks.size())));
        for (size_t s = 0; s < tracks.size(); s++) {
            CAnimSequence& seq = clip.sequences[s];
            if (tracks[s].empty())
                continue;
            // Float keys with translation, matching the flags given to ClipKeyData below; the
            // bytes are copied in raw, so the two layouts have to agree in size.
            EXPECT_TRUE(seq.SetNumKeys(static_cast<int32_t>(tracks[s].size()), true, false));
            const std::vector<uint8_t> bytes = testkit::ClipKeyData(tracks[s], true, false);
            memcpy(seq.keys, bytes.data(), bytes.size());
        }
        clip.AlignQuaternions();
        // The length follows from the keys, so it is computed after they are in place; a lone key
        // at time 0 gives length 0.
        clip.ComputeLength();
        return clip;
    }

    // Starts the clip on the clump at time 0, bound slot by slot.
    CAnimBlendAssociation* Play(CAnimClip& clip, uint16_t flags, float blend = 1.0f)
    {
        CAnimAssocTemplate t;
        EXPECT_TRUE(t.Init(m_clump, &clip));
        // A sequence without keys is bound as null, which leaves its slot to the other
        // associations or to the rest pose.
        for (int32_t i = 0; i < clip.numSequences && i < t.numBones; i++)
            t.sequences[i] = clip.sequences[i].numKeys > 0 ? &clip.sequences[i] : nullptr;
        t.flags = flags;
        auto* assoc = new CAnimBlendAssociation(t);
        assoc->blendAmount = blend;
        assoc->Start(0.0f);
        AnimClumpAddAssociation(m_clump, assoc);
        return assoc;
    }

    SgClump* m_clump = nullptr;
    SgFrame *m_a = nullptr, *m_b = nullptr, *m_c = nullptr;
    CClumpAnimState* m_state = nullptr;
    // Holds the clips until TearDown, since associations refer to them without owning them.
    std::deque<CAnimClip> m_clips;
};

// For a pure turn about z, the right axis is (cos, sin, 0), so atan2 recovers the angle, between
// -180 and 180 degrees.
float ZAngleDegrees(const SgFrame* f) { return std::atan2(f->modelling.right.y, f->modelling.right.x) * 57.29578f; }

TEST_F(ClumpAnimBlendTest, SlotsFollowTheFramesDepthFirst)
{
    EXPECT_EQ(m_state->slots[0].target, m_a);
    EXPECT_EQ(m_state->slots[1].target, m_b);
    EXPECT_EQ(m_state->slots[2].target, m_c);
    // The root flag stands alone here: no other slot flag is set before the first update.
    EXPECT_EQ(m_state->slots[0].flags, ANIM_SLOT_ROOT);
    EXPECT_EQ(m_state->slots[2].baseTranslation.z, 5.0f);
    EXPECT_EQ(m_state->slots[0].nodeId, -1);
}

TEST_F(ClumpAnimBlendTest, ClumpWithoutAssociationsIsUntouched)
{
    m_b->modelling.pos = {1, 2, 3};
    // With no association there is no pose to write, so a position set by hand survives the update
    // and the slot is not marked as updated.
    AnimClumpUpdate(m_clump, true, 0.1f);
    EXPECT_EQ(m_b->modelling.pos.x, 1.0f);
    EXPECT_EQ(m_state->slots[0].flags & ANIM_SLOT_UPDATED, 0);
}

// Blending table: bone B's z rotation and C's translation after one update.
TEST_F(ClumpAnimBlendTest, BlendTable)
{
    struct Track {
        float degrees;
        uint16_t flags;
        float blend;
    };
    struct Case {
        const char* what;
        std::vector<Track> tracks;
        float angleB;
    };
    // Partials take their weight first and the rest share what remains. With a partial of 0.5 at 0
    // degrees, the 90 degree track keeps 1 - 0.5 = 0.5, and equal weights meet at 45. A partial of
    // 1 leaves 0 for the others.
    const Case cases[] = {
        {"one association", {{90, 0, 1}}, 90},
        {"two full associations average", {{90, 0, 1}, {0, 0, 1}}, 45},
        {"a full partial suppresses the others", {{90, 0, 1}, {0, ANIM_ASSOC_PARTIAL, 1}}, 0},
        {"a half partial leaves half the weight", {{90, 0, 1}, {0, ANIM_ASSOC_PARTIAL, 0.5f}}, 45},
        {"a faded association counts nothing", {{90, 0, 0}, {30, 0, 1}}, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const Track& t : c.tracks) {
            // Both keys of a track hold the same rotation, so the expected angle depends on the
            // weights and not on the play time.
            CAnimClip& clip = MakeClip({{}, {Key(0, t.degrees, 0), Key(1, t.degrees, 0)}});
            Play(clip, ANIM_ASSOC_PLAYING | t.flags, t.blend);
        }
        AnimClumpUpdate(m_clump, true, 0.1f);
        EXPECT_NEAR(ZAngleDegrees(m_b), c.angleB, 0.01f);
        // B's translation comes from the tracks (x = 0); C is animated by none: identity and its base translation.
        EXPECT_NEAR(m_c->modelling.right.x, 1.0f, 1e-6f);
        EXPECT_EQ(m_c->modelling.pos.z, 5.0f);
        // Without this the tracks of one case would still be blended into the next.
        AnimClumpDestroyAssociations(m_clump);
        EXPECT_EQ(AnimClumpGetFirstAssociation(m_clump), nullptr);
    }
}

TEST_F(ClumpAnimBlendTest, SynchronisedCyclesCompleteTogether)
{
    CAnimClip& one = MakeClip({{}, {Key(0, 0, 0), Key(1, 0, 0)}});
    CAnimClip& half = MakeClip({{}, {Key(0, 0, 0), Key(0.5f, 0, 0)}});
    const uint16_t flags = ANIM_ASSOC_PLAYING | ANIM_ASSOC_LOOPING | ANIM_ASSOC_MOVEMENT_SYNC;
    CAnimBlendAssociation* a = Play(one, flags, 0.5f);
    CAnimBlendAssociation* b = Play(half, flags, 0.5f);
    AnimClumpUpdate(m_clump, true, 0.25f);
    // Synchronised clips share one cycle, whose length is the weighted mean of theirs: 0.5 * 1 +
    // 0.5 * 0.5 = 0.75 s. A step of 0.25 s is therefore a third of the cycle for both.
    EXPECT_NEAR(a->currentTime / 1.0f, 1.0f / 3.0f, 1e-5f);
    EXPECT_NEAR(b->currentTime / 0.5f, 1.0f / 3.0f, 1e-5f);
    AnimClumpUpdate(m_clump, true, 0.25f);
    AnimClumpUpdate(m_clump, true, 0.25f);
    for (const CAnimBlendAssociation* x : {a, b}) {
        const float len = x->clip->length;
        // After three steps, rounding may leave a time just short of the end or just past the
        // wrap, so the distance to the nearer end of the clip is what counts.
        EXPECT_LT(std::min(x->currentTime, len - x->currentTime), 1e-4f) << "one whole cycle after 0.75 s";
    }
}

TEST_F(ClumpAnimBlendTest, RootMotionAcrossAWrapMovesForward)
{
    // The 7 in z is a marker to show that the update does not write there. The state keeps a
    // pointer to this local array, so updates must stay within the test body.
    float motion[3] = {0, 0, 7};
    m_state->rootMotion = motion;
    CAnimClip& walk = MakeClip({{Key(0, 0, 0, 0), Key(1, 0, 0, 1)}});
    CAnimBlendAssociation* a = Play(walk, ANIM_ASSOC_PLAYING | ANIM_ASSOC_LOOPING | ANIM_ASSOC_MOVES_ROOT);
    a->SetCurrentTime(0.9f);
    AnimClumpUpdate(m_clump, true, 0.2f);
    EXPECT_NEAR(motion[1], 0.2f, 1e-4f) << "0.1 to the end plus 0.1 from the start";
    EXPECT_EQ(motion[2], 7.0f) << "planar root motion leaves z alone";
    EXPECT_NEAR(a->currentTime, 0.1f, 1e-5f);
    EXPECT_NEAR(m_a->modelling.pos.y, 0.0f, 1e-5f) << "the movement is taken out of the bone";

    // Off screen only the root moves; the other bones are re-seeked when seen again.
    AnimClumpUpdate(m_clump, false, 0.3f);
    // The movement is written anew on each update, not summed: 0.3 s at one unit per second gives
    // 0.3, not 0.5.
    EXPECT_NEAR(motion[1], 0.3f, 1e-4f);
    EXPECT_TRUE(m_state->slots[0].flags & ANIM_SLOT_SKIPPED_BONES);
    AnimClumpUpdate(m_clump, true, 0.1f);
    EXPECT_FALSE(m_state->slots[0].flags & ANIM_SLOT_SKIPPED_BONES);

    m_state->slots[0].flags |= ANIM_SLOT_NO_TRANSLATION;
    // Another marker: finding 42 afterwards shows that the value was left alone, not set to 0.
    motion[1] = 42;
    AnimClumpUpdate(m_clump, true, 0.1f);
    EXPECT_EQ(motion[1], 42.0f) << "no root movement without translation";
}

TEST_F(ClumpAnimBlendTest, FinishCallbackRunsOnceAndTheAssociationFadesOut)
{
    g_finishCalls = 0;
    CAnimClip& clip = MakeClip({{}, {Key(0, 0, 0), Key(0.5f, 10, 0)}});
    CAnimBlendAssociation* a = Play(clip, ANIM_ASSOC_PLAYING | ANIM_ASSOC_DELETE_AT_END);
    a->SetFinishCallback(CountFinish, nullptr);
    // The clip lasts 0.5 s, so the first step stops short of the end at 0.4 and the second crosses
    // it and is clamped.
    AnimClumpUpdate(m_clump, true, 0.4f);
    EXPECT_EQ(g_finishCalls, 0);
    AnimClumpUpdate(m_clump, true, 0.4f);
    EXPECT_EQ(g_finishCalls, 1);
    EXPECT_EQ(a->currentTime, 0.5f);
    EXPECT_TRUE(a->flags & ANIM_ASSOC_DELETE_FADED);
    EXPECT_FALSE(a->flags & ANIM_ASSOC_DELETE_AT_END) << "delete-at-end became delete-once-faded";
    EXPECT_EQ(a->blendDelta, -4.0f);
    // The callback is put back to the default once it has run, which is what keeps the count at 1
    // through the later updates.
    EXPECT_EQ(a->callback, &CDefaultAnimCallback::DefaultAnimCB);
    // The fade starts with this update: 1 - 4 * 0.1 = 0.6. The next step of 0.2 s would take off
    // 0.8, so the association is deleted there and a must not be used after it.
    AnimClumpUpdate(m_clump, true, 0.1f);
    EXPECT_FALSE(a->flags & ANIM_ASSOC_PLAYING) << "a finished clip stops playing";
    AnimClumpUpdate(m_clump, true, 0.2f);
    EXPECT_EQ(AnimClumpGetFirstAssociation(m_clump), nullptr) << "deleted once faded";
    EXPECT_EQ(g_finishCalls, 1);

    // A clip restarted after its end (kept, back at full weight) plays to its end again without fading.
    CAnimBlendAssociation* b = Play(clip, ANIM_ASSOC_PLAYING | ANIM_ASSOC_DELETE_AT_END);
    AnimClumpUpdate(m_clump, true, 0.6f);
    ASSERT_EQ(b->blendDelta, -4.0f);
    // The first end already used up the delete-at-end flag. With delete-once-faded cleared as
    // well, nothing is left to start a fade when the end is reached again.
    b->flags = static_cast<uint16_t>((b->flags & ~ANIM_ASSOC_DELETE_FADED) | ANIM_ASSOC_PLAYING);
    b->blendAmount = 1.0f;
    b->blendDelta = 0.0f;
    b->SetCurrentTime(0.0f);
    AnimClumpUpdate(m_clump, true, 0.6f);
    EXPECT_EQ(b->blendDelta, 0.0f) << "no second fade";
    EXPECT_EQ(AnimClumpGetFirstAssociation(m_clump), b);
}

TEST_F(ClumpAnimBlendTest, DeleteCallbackRunsOnceBeforeDeletion)
{
    g_deleteCalls = 0;
    CAnimClip& clip = MakeClip({{}, {Key(0, 0, 0), Key(1, 0, 0)}});
    CAnimBlendAssociation* kept = Play(clip, ANIM_ASSOC_PLAYING);
    kept->blendDelta = -2.0f;
    CAnimBlendAssociation* gone = Play(clip, ANIM_ASSOC_PLAYING | ANIM_ASSOC_DELETE_FADED);
    gone->blendDelta = -2.0f;
    gone->SetDeleteCallback(CountDelete, nullptr);
    // Both fade by 2 * 0.6 = 1.2 from full weight and so pass 0 in this one update; the delete
    // flag alone decides which of them remains. The pointer gone is dead from here on.
    AnimClumpUpdate(m_clump, true, 0.6f);
    EXPECT_EQ(g_deleteCalls, 1);
    EXPECT_EQ(AnimClumpGetFirstAssociation(m_clump), kept);
    EXPECT_EQ(kept->GetNext(), nullptr);
    EXPECT_EQ(kept->blendAmount, 0.0f) << "a fade without the delete flag stops at 0";
    EXPECT_EQ(kept->blendDelta, 0.0f);
}

TEST_F(ClumpAnimBlendTest, PlayTimes)
{
    CAnimClip& clip = MakeClip({{}, {Key(0, 0, 0), Key(2, 0, 0)}});
    CAnimClip& other = MakeClip({{}, {Key(0, 0, 0), Key(1, 0, 0)}});
    CAnimBlendAssociation* a = Play(clip, ANIM_ASSOC_PLAYING);
    a->SetCurrentTime(5.0f);
    EXPECT_EQ(a->currentTime, 2.0f) << "a non-looping clip clamps at its length";
    CAnimBlendAssociation* b = Play(other, ANIM_ASSOC_PLAYING | ANIM_ASSOC_LOOPING);
    b->SetCurrentTime(3.25f);
    EXPECT_NEAR(b->currentTime, 0.25f, 1e-6f);
    a->SetCurrentTime(0.8f);
    // Syncing carries over the fraction of the clip and not the seconds: 0.8 of 2 s is 40 %, which
    // is 0.4 s in a clip of 1 s.
    b->SyncTime(a);
    EXPECT_NEAR(b->currentTime, 0.4f, 1e-6f) << "40 % into its own clip";
}

TEST_F(ClumpAnimBlendTest, LoopingClipOfLengthZeroDoesNotSpin)
{
    CAnimClip& still = MakeClip({{}, {Key(0, 20, 0)}});
    ASSERT_EQ(still.length, 0.0f);
    CAnimBlendAssociation* a = Play(still, ANIM_ASSOC_PLAYING | ANIM_ASSOC_LOOPING);
    // With length 0 there is no cycle to wrap into, so even a huge time has to come back as 0
    // without looping.
    a->SetCurrentTime(1e9f);
    EXPECT_EQ(a->currentTime, 0.0f);
    AnimClumpUpdate(m_clump, true, 0.1f);
    AnimClumpUpdate(m_clump, true, 0.1f);
    EXPECT_FALSE(a->flags & ANIM_ASSOC_PLAYING);
    // The association still poses the bone after it has stopped playing.
    EXPECT_NEAR(ZAngleDegrees(m_b), 20.0f, 0.01f);
}

TEST_F(ClumpAnimBlendTest, SkinnedSkeletonsBeyond64BonesAreRefused)
{
    std::vector<int32_t> ids(65);
    std::vector<CVec3> rest(65, CVec3(0, 0, 0));
    // Each bone frame is seven floats, a quaternion and a translation, which makes the 28 byte
    // stride passed below.
    std::vector<float> frames(65 * 7);
    SgClump* clump = SgClumpCreate();
    EXPECT_EQ(AnimClumpInitialiseSkinned(clump, 65, ids.data(), rest.data(), frames.data(), 28), nullptr);
    EXPECT_FALSE(AnimClumpHasState(clump));
    ids[3] = 5;
    // The refused call left no state behind, so the same clump can be tried again with one bone
    // fewer.
    CClumpAnimState* state = AnimClumpInitialiseSkinned(clump, 64, ids.data(), rest.data(), frames.data(), 28);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(AnimClumpFindBoneSlotById(clump, 5), &state->slots[3]);
    // Bone id 5 goes by the name "head", so the name lookup and the id lookup must reach the same
    // slot.
    EXPECT_EQ(AnimClumpFindBoneSlotByName(clump, NameKeyUpperCase("head")), &state->slots[3]);
    SgClumpDestroy(clump);
}

// The state pointer lives in a plug-in of the clumps; an engine started after one that had it, but without it, has
// clumps with no room for the pointer, and the anim state must neither be made nor read there.
TEST(ClumpAnimPlugin, ALaterEngineWithoutThePlugInGivesNoState)
{
    int display = 0;
    ASSERT_EQ(SgEngineInit(nullptr, 0, 0x400000), 1);
    testkit::AttachSceneObjectModules();
    ASSERT_EQ(SgAnimToolkitPluginAttach(), 1);
    ASSERT_EQ(AnimClumpPluginAttach(), 1);
    ASSERT_EQ(SgEngineOpen(&display), 1);
    ASSERT_EQ(SgEngineStart(), 1);
    ASSERT_EQ(SgEngineStop(), 1);
    ASSERT_EQ(SgEngineClose(), 1);
    ASSERT_EQ(SgEngineTerm(), 1);

    ASSERT_EQ(SgEngineInit(nullptr, 0, 0x400000), 1);
    // The animation plug-ins are left out this time, although the first run attached them within
    // the same process.
    testkit::AttachSceneObjectModules();
    ASSERT_EQ(SgEngineOpen(&display), 1);
    ASSERT_EQ(SgEngineStart(), 1);
    SgClump* clump = SgClumpCreate();
    SgFrame* root = SgFrameCreate();
    SgClumpSetFrame(clump, root);
    SgFrameAddChild(root, SgFrameCreate());
    EXPECT_EQ(AnimClumpInitialise(clump), nullptr);
    const int32_t ids[2] = {0, 1};
    const CVec3 rest[2] = {CVec3(0, 0, 0), CVec3(0, 0, 0)};
    float frames[2 * 7] = {};
    EXPECT_EQ(AnimClumpInitialiseSkinned(clump, 2, ids, rest, frames, 28), nullptr);
    EXPECT_EQ(AnimClumpGetState(clump), nullptr);
    SgClumpDestroy(clump);
    // EXPECT instead of ASSERT, so that one failing step does not skip the rest of the shutdown
    // and leave the engine open for later tests.
    EXPECT_EQ(SgEngineStop(), 1);
    EXPECT_EQ(SgEngineClose(), 1);
    EXPECT_EQ(SgEngineTerm(), 1);
    SgError pending;
    SgErrorGet(&pending);
}

TEST_F(ClumpAnimBlendTest, BoneFrameWithWildQuaternionGivesIdentity)
{
    SgStdInterpFrame f = {};
    // A component of 1.5 cannot belong to a unit quaternion. The rotation falls back to identity
    // while the translation is kept.
    f.q = {0, 1.5f, 0, 1};
    f.t = {1, 2, 3};
    SgMatrix m;
    AnimBoneFrameToMatrix(&m, &f);
    EXPECT_EQ(m.right.x, 1.0f);
    EXPECT_EQ(m.up.y, 1.0f);
    EXPECT_EQ(m.pos.z, 3.0f);

    // The matrix is repaired last: a position beyond 70000 gives the identity, one that is not finite the origin.
    struct Case {
        SgV3d t;
        SgV3d pos;
    };
    const float nan = std::nanf("");
    // The 80000 case loses its rotation as well as its position, whereas the NaN case loses all of
    // its position, including the valid y of 2, but keeps its rotation. The last case is an
    // ordinary frame that must pass unchanged.
    for (const Case& c : {Case{{80000, 2, 3}, {0, 0, 0}}, Case{{nan, 2, 3}, {0, 0, 0}}, Case{{1, 2, 3}, {1, 2, 3}}}) {
        f.q = {0, 0, 0.6f, 0.8f};
        f.t = c.t;
        AnimBoneFrameToMatrix(&m, &f);
        EXPECT_EQ(m.pos.x, c.pos.x) << c.t.x;
        EXPECT_EQ(m.pos.y, c.pos.y) << c.t.x;
        // NaN compares false here, so that case expects the real rotation: 1 - 2 * 0.6 * 0.6 =
        // 0.28.
        const bool identity = c.t.x > 70000.0f;
        EXPECT_FLOAT_EQ(m.right.x, identity ? 1.0f : 1.0f - 2.0f * 0.36f) << c.t.x;
    }
    // A zero axis alone becomes its unit axis; the rest stays.
    SgMatrix zeroUp;
    SgMatrixSetIdentity(&zeroUp);
    zeroUp.up = {0, 0, 0};
    zeroUp.pos = {5, 6, 7};
    RepairSceneMatrix(&zeroUp);
    EXPECT_EQ(zeroUp.up.y, 1.0f);
    EXPECT_EQ(zeroUp.pos.y, 6.0f);
    // A null matrix has to be accepted without effect.
    RepairSceneMatrix(nullptr);

    EXPECT_STREQ(GetBoneName(21), "Bip01 R Clavicle");
    // Bone ids have gaps: an id without a name gives null, and a node number without a bone gives
    // -1.
    EXPECT_EQ(GetBoneName(9), nullptr);
    EXPECT_EQ(PedNodeBoneId(18), 8);
    EXPECT_EQ(PedNodeBoneId(19), -1);
}

} // namespace
