/*
 * Builds animation files in memory, loads them through the animation library and checks the clips,
 * blocks and slots that come out. Bytes pass through the fixture's Read helper into
 * CAnimLibrary::ReadAnimFile, and Clip finds the results again by block and clip name. The library
 * keeps static state, so the base fixture resets it around the body of each test. The derived
 * fixture loads two blocks and makes a small clump, on which the tests add, blend, look up and
 * remove associations.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Code/Core/NameKey.h"
#include "Code/scene/AnimLibrary.h"
#include "Code/scene/ClumpAnimOps.h"
#include "Code/scene/SgAnim.h"
#include "Code/scene/SgClump.h"
#include "Code/scene/SgFrame.h"
#include "testkit/AnimWriter.h"
#include "testkit/SceneDevice.h"
#include "tests/Code/scene/SceneFixture.h"

namespace {

using testkit::AnimFileClip;
using testkit::AnimFileSequence;
using testkit::ClipKeyRecord;

class AnimLibraryFileTest : public SceneTest {
protected:
    void RegisterPlugins() override
    {
        // The scene object modules go first, then the animation toolkit, then the clump plug-in
        // that gives clumps room for their animation state.
        testkit::AttachSceneObjectModules();
        ASSERT_EQ(SgAnimToolkitPluginAttach(), 1);
        ASSERT_EQ(AnimClumpPluginAttach(), 1);
    }
    void SetUp() override
    {
        // The engine comes up before the library, and TearDown undoes the two in the opposite
        // order.
        SceneTest::SetUp();
        CAnimLibrary::StaticInit();
        CAnimLibrary::Initialise();
    }
    void TearDown() override
    {
        CAnimLibrary::Shutdown();
        // The library's tables outlive the fixture object, so they are reset once more here;
        // otherwise blocks registered by one test could shift the slot numbers the next one
        // expects.
        CAnimLibrary::StaticInit();
        SceneTest::TearDown();
    }
    // Loads one file image and returns what the reader reports. The bytes are taken by value
    // because the stream works on a pointer into them: the parameter keeps that memory alive until
    // the stream is closed, and callers can pass temporaries or reuse a const file.
    static bool Read(std::vector<uint8_t> bytes, bool compress = false,
                     const char (*names)[CAnimLibrary::kUncompressedNameSize] = nullptr)
    {
        SgMemoryArg arg{bytes.data(), static_cast<uint32_t>(bytes.size())};
        SgStream* s = SgStreamOpen(SG_STREAM_MEMORY, SG_STREAM_READ, &arg);
        const bool ok = CAnimLibrary::ReadAnimFile(s, compress, names);
        // Closed on failure as well as success, since the refused files in BadCountsAreRefused
        // come through here too.
        SgStreamClose(s, nullptr);
        return ok;
    }
    static CAnimClip* Clip(const char* block, const char* name)
    {
        return CAnimLibrary::FindClipInBlock(name, CAnimLibrary::GetBlockIndex(block));
    }
};

// A key with the unit quaternion (0, 0, 0.6, 0.8), since 0.36 + 0.64 = 1, and a translation along
// x alone. The rotation is the same for all keys made here, so interpolating between two of them
// does not change it.
ClipKeyRecord Key(float time, float x = 0.0f) { return {{0.0f, 0.0f, 0.6f, 0.8f}, time, {x, 0.0f, 0.0f}}; }

TEST_F(AnimLibraryFileTest, PackedForms)
{
    const std::vector<ClipKeyRecord> keys = {Key(0.0f), Key(0.5f, 1.0f)};
    // The number after the bone name is the key type: 1 is float rotation, 2 float rotation with
    // translation, 3 16-bit rotation. It has to agree with the two flags given to ClipKeyData,
    // which ask for translation and for 16-bit packing.
    AnimFileSequence rot{"root", 1, "", -1, -1, {}, testkit::ClipKeyData(keys, false, false)};
    AnimFileSequence rotTrans{"spine", 2, "", 3, -1, {}, testkit::ClipKeyData(keys, true, false)};
    AnimFileSequence packedRot{"root", 3, "", -1, -1, {}, testkit::ClipKeyData(keys, false, true)};
    // A key type the reader does not know, declaring five keys but carrying no key data.
    AnimFileSequence unknown{"head", 7, "", -1, 5, {}, {}};
    ASSERT_TRUE(Read(testkit::PackedAnimFile(true, "shared", {{"walk", {rot, rotTrans, unknown}}})));
    // The file spells the names in lower case; finding them in upper case shows that lookup
    // ignores case.
    CAnimClip* walk = Clip("SHARED", "WALK");
    ASSERT_NE(walk, nullptr);
    EXPECT_EQ(walk->compressed, 0);
    EXPECT_FLOAT_EQ(walk->length, 0.5f);
    ASSERT_EQ(walk->numSequences, 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(walk->sequences[i].flags & ANIM_SEQ_SHARED_KEYS) << i;
    // A float rotation key is four floats and a time, 20 bytes, so two keys put the next sequence
    // at byte 40.
    EXPECT_EQ(walk->sequences[1].keys, walk->sequences[0].keys + 40);   // one block, in sequence order
    EXPECT_TRUE(walk->sequences[1].HasTranslation());
    EXPECT_EQ(walk->sequences[1].GetBoneId(), 3);
    EXPECT_EQ(walk->sequences[2].numKeys, 0);

    // In this form the sequences do not share a key block, so the flag checked above must now be
    // clear.
    ASSERT_TRUE(Read(testkit::PackedAnimFile(false, "own", {{"run", {packedRot, unknown, packedRot}}})));
    CAnimClip* run = Clip("own", "run");
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(run->compressed, 1);   // the first sequence's key type decides
    EXPECT_FALSE(run->sequences[0].flags & ANIM_SEQ_SHARED_KEYS);
    EXPECT_TRUE(run->sequences[0].IsCompressed());
    // 16-bit times count sixtieths of a second: 0.5 s * 60 = 30.
    EXPECT_EQ(run->sequences[0].TimeCompressed(1), 30);
}

// A clip whose sequences mix float and 16-bit keys: each sequence is read in its own layout and the clip is played
// from float keys, whichever layout comes first.
TEST_F(AnimLibraryFileTest, ClipsMixingKeyLayoutsPlayFromFloatKeys)
{
    const std::vector<ClipKeyRecord> keys = {Key(0.0f), Key(0.5f, 1.0f)};
    AnimFileSequence floats{"root", 2, "", -1, -1, {}, testkit::ClipKeyData(keys, true, false)};
    AnimFileSequence packed{"spine", 4, "", -1, -1, {}, testkit::ClipKeyData(keys, true, true)};
    struct Case {
        const char* what;
        bool anp3;
        std::vector<AnimFileSequence> sequences;
    };
    // The third case has three sequences so that a 16-bit one lies between two float ones in the
    // shared block; a wrong size for any of them would misplace the keys that follow.
    const Case cases[] = {
        {"float keys first", false, {floats, packed}},
        {"16-bit keys first", false, {packed, floats}},
        {"float keys first in one key block", true, {floats, packed, floats}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(Read(testkit::PackedAnimFile(c.anp3, "mixed", {{"clip", c.sequences}})));
        CAnimClip* clip = Clip("mixed", "clip");
        ASSERT_NE(clip, nullptr);
        EXPECT_EQ(clip->compressed, 0);
        EXPECT_FLOAT_EQ(clip->length, 0.5f);
        // Run before the keys are examined, because the checks below expect float keys in all
        // sequences, including those stored as 16-bit.
        ASSERT_TRUE(clip->Prepare());
        for (int32_t i = 0; i < clip->numSequences; ++i) {
            const CAnimSequence& seq = clip->sequences[i];
            EXPECT_FALSE(seq.IsCompressed()) << i;
            ASSERT_EQ(seq.numKeys, 2) << i;
            // The tolerances leave room for the rounding of the 16-bit form: a sixtieth of a
            // second for times, 1/1024 for translations and 1/4096 for rotations. Float sequences
            // pass the same bounds with ease.
            EXPECT_NEAR(seq.Time(1), 0.5f, 1.0f / 60) << i;   // interval times
            EXPECT_NEAR(seq.Translation(1).x, 1.0f, 1.0f / 1024) << i;
            EXPECT_NEAR(seq.Rotation(1).w, 0.8f, 1.0f / 4096) << i;
        }
        CAnimChannel channel;
        channel.sequence = &clip->sequences[1];
        // The clip has keys at 0 and 0.5 s, so seeking to 0.25 s selects key 1 as the upper key,
        // and the factor is 0.25 / 0.5 = 0.5.
        EXPECT_EQ(channel.Seek(0.25f, false), 1);
        EXPECT_NEAR(channel.GetFactor(), 0.5f, 0.01f);
        // Removes the block so that the next case loads its clip afresh under the same name.
        CAnimLibrary::RemoveBlock(CAnimLibrary::GetBlockIndex("mixed"));
    }
}

TEST_F(AnimLibraryFileTest, TaggedKeysAreConjugatedAndCleaned)
{
    // Tagged files carry whole key records instead of packed bytes. KR00 is used here for rotation
    // keys, while KRT0 and KRTS also supply translations.
    AnimFileSequence kr00{"root", 0, "KR00", -1, -1, {{{0.1f, 0.2f, 0.3f, 0.9f}, 0.0f, {}}, {{0.1f, 0.2f, 0.3f, 0.9f}, 1.0f, {}}}, {}};
    AnimFileSequence krt0{"root", 0, "KRT0", 2, -1, {{{0.0f, 0.0f, 0.0f, 1.0f}, 0.0f, {40.0f, 2.0f, 0.0f}}}, {}};
    AnimFileSequence krts{"foot", 0, "KRTS", -1, -1, {{{0.0f, 0.0f, 0.0f, 1.0f}, 0.25f, {1.0f, 0.0f, 0.0f}}}, {}};
    const std::vector<uint8_t> file = testkit::TaggedAnimFile("tagged", {{"a", {kr00, krts}}, {"b", {krt0}}});
    // Names the clips that stay uncompressed although Read is called with compress set; "A"
    // matches clip "a" regardless of case.
    const char keep[][CAnimLibrary::kUncompressedNameSize] = {"A", ""};
    ASSERT_TRUE(Read(file, true, keep));
    CAnimClip* a = Clip("tagged", "a");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->compressed, 0);   // named in the uncompressed list
    const CQuaternion& q = a->sequences[0].Rotation(0);
    // Conjugation negates x, y and z and leaves w as it is, so (0.1, 0.2, 0.3, 0.9) loads as
    // (-0.1, -0.2, -0.3, 0.9).
    EXPECT_FLOAT_EQ(q.x, -0.1f);
    EXPECT_FLOAT_EQ(q.z, -0.3f);
    EXPECT_FLOAT_EQ(q.w, 0.9f);
    EXPECT_FLOAT_EQ(a->sequences[0].Time(1), 1.0f);   // interval times
    EXPECT_FLOAT_EQ(a->sequences[1].Translation(0).x, 1.0f);
    CAnimClip* b = Clip("tagged", "b");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->compressed, 1);
    EXPECT_EQ(b->sequences[0].GetBoneId(), 2);
    // A 16-bit translation has 1024 steps per unit. 40 would need 40960, more than the 32767 a
    // signed 16-bit value holds, and is stored as 0; 2 fits and becomes 2048.
    EXPECT_EQ(b->sequences[0].TranslationCompressed(0)[0], 0);      // 40 is out of range
    EXPECT_EQ(b->sequences[0].TranslationCompressed(0)[1], 2048);
}

TEST_F(AnimLibraryFileTest, BlocksAndSlots)
{
    const int32_t ped = CAnimLibrary::RegisterBlock("ped");
    EXPECT_EQ(CAnimLibrary::RegisterBlock("PED"), ped);
    EXPECT_EQ(CAnimLibrary::GetBlock(ped)->groupIndex, 0);
    const std::vector<uint8_t> keys = testkit::ClipKeyData({Key(0.0f)}, false, false);
    const auto file = testkit::PackedAnimFile(false, "ped", {{"x", {{"root", 1, "", -1, -1, {}, keys}}}});
    ASSERT_TRUE(Read(file));
    CAnimClip* first = Clip("ped", "x");
    ASSERT_TRUE(Read(file));
    // Reloading a block under the same name reuses its clip slot, so the pointer is unchanged and
    // the next free slot is still 1.
    EXPECT_EQ(Clip("ped", "x"), first);   // the same slots refilled
    EXPECT_EQ(CAnimLibrary::NextFreeClip(), 1);
    CAnimLibrary::AddBlockRef(ped);
    EXPECT_EQ(CAnimLibrary::GetBlockRefCount(ped), 1);
    // The two clips of this block take slots 1 and 2, even though they have no sequences. Removing
    // the block, which is the last one, hands both slots back and the count returns from 3 to 1.
    ASSERT_TRUE(Read(testkit::PackedAnimFile(false, "cut", {{"y", {}}, {"z", {}}})));
    EXPECT_EQ(CAnimLibrary::NextFreeClip(), 3);
    CAnimLibrary::RemoveLastBlock();
    EXPECT_EQ(CAnimLibrary::NextFreeClip(), 1);
    // An outstanding reference does not hold the block: removal unloads it and sets the count to
    // 0. Its index stays valid for GetBlock.
    CAnimLibrary::RemoveBlock(ped);
    EXPECT_EQ(CAnimLibrary::GetBlock(ped)->loaded, 0);
    EXPECT_EQ(CAnimLibrary::GetBlockRefCount(ped), 0);
}

TEST_F(AnimLibraryFileTest, BadCountsAreRefused)
{
    const std::vector<uint8_t> keys = testkit::ClipKeyData({Key(0.0f), Key(1.0f)}, false, false);
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
    } cases[] = {
        {"ANP3 keys beyond the key data", testkit::PackedAnimFile(true, "b1", {{"c", {{"r", 1, "", -1, -1, {}, keys}}, 8}})},
        {"ANP2 key count beyond the file", testkit::PackedAnimFile(false, "b2", {{"c", {{"r", 1, "", -1, 30000, {}, keys}}}})},
        {"negative key count", testkit::PackedAnimFile(false, "b3", {{"c", {{"r", 1, "", -1, -5, {}, keys}}}})},
        {"animation count beyond the file", testkit::PackedAnimFile(false, "b4", {}, 100000)},
        {"clip table full", testkit::PackedAnimFile(false, "b5", {}, CAnimLibrary::kMaxClips + 1)},
        {"tagged key count beyond the file",
         testkit::TaggedAnimFile("b6", {{"c", {{"r", 0, "KR00", -1, 20000, {Key(0.0f)}, {}}}}})},
        {"tagged animation count", testkit::TaggedAnimFile("b7", {}, 1 << 30)},
        {"truncated", std::vector<uint8_t>{'A', 'N', 'P', '3', 0, 0}},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(Read(c.file)) << c.what;
    // The block table refuses a 181st block.
    for (int i = CAnimLibrary::BlockCount(); i < CAnimLibrary::kMaxBlocks; ++i)
        CAnimLibrary::RegisterBlock(("blk" + std::to_string(i)).c_str());
    EXPECT_EQ(CAnimLibrary::RegisterBlock("onemore"), -1);
}

// A frame clump of two bones.
class ClumpAnimOpsTest : public AnimLibraryFileTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first, since reading files needs the library and making a clump
        // needs the engine and its plug-ins.
        AnimLibraryFileTest::SetUp();
        const std::vector<uint8_t> keys = testkit::ClipKeyData({Key(0.0f), Key(1.0f)}, false, false);
        AnimFileSequence seq{"root", 1, "", -1, -1, {}, keys};
        ASSERT_TRUE(Read(testkit::PackedAnimFile(false, "ped", {{"idle", {seq}}, {"walk", {seq}}, {"wave", {seq}}})));
        ASSERT_TRUE(Read(testkit::PackedAnimFile(false, "other", {{"talk", {seq}}})));
        m_clump = SgClumpCreate();
        // The clump's own frame is not a bone; its two children are, so they must be attached
        // before the animation state is made from the hierarchy.
        SgFrame* root = SgFrameCreate();
        SgClumpSetFrame(m_clump, root);
        SgFrameAddChild(root, SgFrameCreate());
        SgFrameAddChild(root, SgFrameCreate());
        ASSERT_NE(AnimClumpInitialise(m_clump), nullptr);
    }
    void TearDown() override
    {
        // The clump goes before the library, because associations still on it refer to clips and
        // blocks the library owns.
        SgClumpDestroy(m_clump);
        AnimLibraryFileTest::TearDown();
    }
    SgClump* m_clump = nullptr;
};

// A looping clip whose keys span a vanishing time: a time far past its end wraps into the clip.
TEST_F(ClumpAnimOpsTest, LoopingTimeFarPastAVanishingLengthWraps)
{
    // At this length, subtracting one clip length from 5 leaves 5 unchanged in float, so wrapping
    // by repeated subtraction would not end. For 3e38 even the quotient, about 3e68, is beyond the
    // float range.
    const std::vector<uint8_t> keys = testkit::ClipKeyData({Key(0.0f), Key(1e-30f)}, false, false);
    ASSERT_TRUE(Read(testkit::PackedAnimFile(false, "tiny", {{"blink", {{"root", 1, "", -1, -1, {}, keys}}}})));
    CAnimClip* blink = Clip("tiny", "blink");
    ASSERT_NE(blink, nullptr);
    ASSERT_GT(blink->length, 0.0f);
    CAnimBlendAssociation* a = AnimClumpAddClip(m_clump, blink, ANIM_ASSOC_LOOPING);
    ASSERT_NE(a, nullptr);
    for (float time : {5.0f, 3e38f}) {
        a->SetCurrentTime(time);
        EXPECT_GE(a->currentTime, 0.0f) << time;
        EXPECT_LT(a->currentTime, blink->length) << time;
    }
    AnimClumpDestroyAssociations(m_clump);
}

TEST_F(ClumpAnimOpsTest, BlendClipTable)
{
    CAnimClip* idle = Clip("ped", "idle");
    CAnimClip* walk = Clip("ped", "walk");
    CAnimClip* wave = Clip("ped", "wave");
    CAnimClip* talk = Clip("other", "talk");

    // Nothing to fade: full blend at once; the block gains a reference.
    CAnimBlendAssociation* a = AnimClumpBlendClip(m_clump, idle, ANIM_ASSOC_LOOPING, 4.0f);
    ASSERT_NE(a, nullptr);
    EXPECT_FLOAT_EQ(a->blendAmount, 1.0f);
    EXPECT_EQ(CAnimLibrary::GetBlockRefCount(idle->blockIndex), 1);

    // A partial does not fade the non-partial and starts at 0.
    CAnimBlendAssociation* p = AnimClumpBlendClip(m_clump, wave, ANIM_ASSOC_PARTIAL, 2.0f);
    EXPECT_FLOAT_EQ(p->blendAmount, 0.0f);
    // The fade-in rate is scaled by the blend still missing: (1 - 0) * 2 = 2.
    EXPECT_FLOAT_EQ(p->blendDelta, 2.0f);
    EXPECT_FLOAT_EQ(a->blendDelta, 0.0f);

    // A second non-partial fades the first (slowest -0.05) and itself fades in.
    CAnimBlendAssociation* b = AnimClumpBlendClip(m_clump, walk, ANIM_ASSOC_LOOPING, 0.01f);
    // Scaled by the blend the old association has, the rate would be 1 * 0.01 = 0.01, so the
    // minimum of 0.05 applies.
    EXPECT_FLOAT_EQ(a->blendDelta, -0.05f);
    EXPECT_TRUE(a->flags & ANIM_ASSOC_DELETE_FADED);
    EXPECT_FALSE(p->flags & ANIM_ASSOC_DELETE_FADED);
    EXPECT_FLOAT_EQ(b->blendAmount, 0.0f);

    // Blending the playing clip again reuses it and does not fade it.
    b->blendAmount = 0.25f;
    EXPECT_EQ(AnimClumpBlendClip(m_clump, walk, ANIM_ASSOC_LOOPING, 4.0f), b);
    // With 0.25 already blended in, the rate is (1 - 0.25) * 4 = 3.
    EXPECT_FLOAT_EQ(b->blendDelta, 3.0f);
    EXPECT_FALSE(b->flags & ANIM_ASSOC_DELETE_FADED);

    // A finished non-looping association restarts from 0.
    CAnimBlendAssociation* t = AnimClumpAddClip(m_clump, talk, ANIM_ASSOC_PARTIAL);
    // The clip is 1 s long and does not loop, so 5 is clamped to its end, which makes the
    // association count as finished.
    t->SetCurrentTime(5.0f);
    EXPECT_FLOAT_EQ(t->currentTime, talk->length);
    EXPECT_EQ(AnimClumpBlendClip(m_clump, talk, ANIM_ASSOC_PARTIAL, 1.0f), t);
    EXPECT_FLOAT_EQ(t->currentTime, 0.0f);

    // Lookups, newest first.
    EXPECT_EQ(AnimClumpGetFirstAssociation(m_clump), t);
    EXPECT_EQ(AnimClumpFindAssociationByName(m_clump, "WALK"), b);
    EXPECT_EQ(AnimClumpGetAssociationByClip(m_clump, idle), a);
    EXPECT_EQ(AnimClumpGetAssociationWithFlags(m_clump, ANIM_ASSOC_PARTIAL), t);
    EXPECT_EQ(t->GetNextWithFlags(ANIM_ASSOC_PARTIAL), p);
    EXPECT_EQ(AnimClumpGetAssociation(m_clump, -1), t);
    AnimClumpSetBlendDeltaAll(m_clump, ANIM_ASSOC_PARTIAL, -2.0f);
    EXPECT_FLOAT_EQ(p->blendDelta, -2.0f);
    EXPECT_FLOAT_EQ(b->blendDelta, 3.0f);

    // Extract and give back move the whole list.
    CAnimBlendAssociation* list = AnimClumpExtractAssociations(m_clump);
    EXPECT_EQ(list, t);
    EXPECT_EQ(AnimClumpGetFirstAssociation(m_clump), nullptr);
    AnimClumpGiveAssociations(m_clump, list);
    EXPECT_EQ(AnimClumpGetFirstAssociation(m_clump), t);
    AnimClumpDestroyAssociations(m_clump);
    // Destroying the associations releases the block references they took, in both blocks.
    EXPECT_EQ(CAnimLibrary::GetBlockRefCount(idle->blockIndex), 0);
    EXPECT_EQ(CAnimLibrary::GetBlockRefCount(talk->blockIndex), 0);
}

} // namespace
