/*
 * Checks how an animation hierarchy turns per-node keys into matrices, and how it is read, written
 * and cloned along with its frame. Hierarchies are made by writing a frame list and reading it
 * back, so the stream code runs in nearly every test. A test then stores a rotation and
 * translation per node in the interpolator, asks for an update and compares the matrix array or
 * the attached frames. The hierarchy is reached through its frame, and frames listed in the
 * fixture are destroyed before the engine stops.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Code/scene/SgAnim.h"
#include "Code/scene/SgAnimHierarchy.h"
#include "Code/scene/SgFrame.h"
#include "Code/scene/SgMemory.h"
#include "Code/scene/SgStdKeyFrame.h"
#include "tests/Code/scene/SceneFixture.h"
#include "testkit/SceneWriters.h"

namespace {

using testkit::AnimHierarchyRecord;
using testkit::ChunkWriter;

// Taken from the struct rather than written as a number, because the in-memory key frame size
// depends on the build.
constexpr int32_t kKeyFrameSize = static_cast<int32_t>(sizeof(SgStdInterpFrame));

// The tolerance absorbs rounding from the quaternion conversion and the matrix products.
void ExpectPos(const SgMatrix& m, float x, float y, float z)
{
    EXPECT_NEAR(m.pos.x, x, 1e-5f);
    EXPECT_NEAR(m.pos.y, y, 1e-5f);
    EXPECT_NEAR(m.pos.z, z, 1e-5f);
}

class SgAnimHierarchyTest : public SceneTest {
protected:
    void RegisterPlugins() override
    {
        ASSERT_EQ(SgAnimToolkitPluginAttach(), 1);
        ASSERT_EQ(SgAnimPluginAttach(), 1);
    }

    // A hierarchy of nodes with these flags, made through a frame read so that the file path is the one used.
    SgAnimHierarchy* Make(const std::vector<int32_t>& flags, int32_t hierarchyFlags = 0)
    {
        // Node i gets id 10 + i and index i, so Make({2, 0, 1}) has ids 10, 11 and 12. Later tests
        // rely on that numbering.
        AnimHierarchyRecord record;
        record.nodeId = 0;
        record.flags = static_cast<uint32_t>(hierarchyFlags);
        for (size_t i = 0; i < flags.size(); i++)
            record.nodes.push_back({static_cast<int32_t>(10 + i), static_cast<int32_t>(i), flags[i]});
        SgFrame* frame = ReadFrameWith(record);
        if (!frame)
            return nullptr;
        // The fixture takes over the frame here. The returned hierarchy is not destroyed by the
        // tests, and must not be used once its frame is gone.
        frames.push_back(frame);
        return SgFrameGetAnimHierarchy(frame);
    }

    // One frame read from a frame list whose extension carries the given hierarchy sub-chunk.
    SgFrame* ReadFrameWith(const AnimHierarchyRecord& record)
    {
        // The nesting is frame list, struct, then one extension for the single frame, with the
        // hierarchy chunk inside it. The two End calls close the extension and the list.
        ChunkWriter w;
        w.Begin(testkit::kChunkFrameList).FrameListStruct({testkit::FrameRecord{}});
        w.Begin(testkit::kChunkExtension);
        testkit::AnimHierarchyChunk(w, record);
        w.End().End();
        ReadStream stream(w.Take());
        if (!SgStreamFindChunk(stream, SG_CHUNK_FRAME_LIST, nullptr, nullptr))
            return nullptr;
        SgFrameList list;
        if (!SgFrameListStreamRead(stream, &list))
            return nullptr;
        // The pointer is fetched before the list is released. Releasing the list leaves the frame
        // alive, and the caller becomes responsible for it.
        SgFrame* frame = list.frames[0];
        SgFrameListDeinit(&list);
        return frame;
    }

    // Writes straight into the interpolator's current frame for the node, with no animation
    // running. The cast holds only for hierarchies that use the standard key frame layout.
    static void SetKey(SgAnimHierarchy* h, int32_t node, SgQuat q, SgV3d t)
    {
        auto* f = static_cast<SgStdInterpFrame*>(SgAnimInterpolatorGetFrame(h->interpolator, node));
        f->q = q;
        f->t = t;
    }

    static std::vector<uint8_t> WriteExtension(const SgFrame* frame)
    {
        // An empty argument lets the stream provide its own buffer. Closing hands that buffer back
        // through out, and it has to be released with SgFree once copied.
        SgMemoryArg arg = {nullptr, 0};
        SgStream* stream = SgStreamOpen(SG_STREAM_MEMORY, SG_STREAM_WRITE, &arg);
        EXPECT_NE(SgRegistryWriteExtension(&sgFrameRegistry, stream, frame), nullptr);
        SgMemoryArg out = {nullptr, 0};
        SgStreamClose(stream, &out);
        std::vector<uint8_t> bytes(out.start, out.start + out.length);
        SgFree(out.start);
        return bytes;
    }

    // Destroying frames needs a running engine, so this comes before the base class stops and
    // terminates it.
    void TearDown() override
    {
        for (SgFrame* f : frames)
            SgFrameDestroy(f);
        SceneTest::TearDown();
    }

    // Every frame a test creates or reads belongs here, otherwise nothing destroys it.
    std::vector<SgFrame*> frames;
};

// The components are in x, y, z, w order, so the 1 is the real part.
const SgQuat kIdentity = {0, 0, 0, 1};

// Flag 1 pops and flag 2 pushes the parent matrix, and 3 does both. For {2, 2, 1, 1, 0}, node 0
// saves the base and node 1 saves node 0. Node 2 sits at depth 3 and pops back to node 0, node 3
// is then at depth 2 and pops back to the base, and node 4 is at depth 1.
TEST_F(SgAnimHierarchyTest, NodeFlagsShapeTheTreeOfMatrices)
{
    // Every node moves one unit along x from its parent, so a node's x is its depth.
    struct Case {
        const char* name;
        std::vector<int32_t> flags;
        std::vector<float> x;
    };
    const Case cases[] = {
        {"push, pop, pop: node 2 is a sibling of node 0", {2, 1, 1}, {1, 2, 1}},
        {"chain, sibling, pop: nodes 1 and 2 are children of node 0", {0, 3, 1}, {1, 2, 2}},
        {"a plain chain", {0, 0, 0}, {1, 2, 3}},
        {"two pushes unwind in order", {2, 2, 1, 1, 0}, {1, 2, 3, 2, 1}},
        {"pops with nothing pushed hang off the base", {1, 1, 1}, {1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Local space keeps the frame's parent out of the result, so x counts nodes and nothing
        // else.
        SgAnimHierarchy* h = Make(c.flags, SG_ANIM_HIERARCHY_LOCAL_SPACE);
        ASSERT_NE(h, nullptr);
        for (int32_t i = 0; i < h->numNodes; i++)
            SetKey(h, i, kIdentity, {1, 0, 0});
        EXPECT_EQ(SgAnimHierarchyUpdateMatrices(h), 1);
        for (size_t i = 0; i < c.x.size(); i++)
            ExpectPos(SgAnimHierarchyGetMatrices(h)[i], c.x[i], 0, 0);
    }
}

TEST_F(SgAnimHierarchyTest, RotationsCarryDownTheChainAndTheFramesParentIsTheBase)
{
    SgAnimHierarchy* h = Make({0, 0});
    ASSERT_NE(h, nullptr);
    // The hierarchy's frame hangs under a parent at (0, 0, 5).
    SgFrame* parent = SgFrameCreate();
    frames.insert(frames.begin(), parent);
    const SgV3d up = {0, 0, 5};
    SgFrameTranslate(parent, &up, SG_COMBINE_REPLACE);
    SgFrameAddChild(parent, h->parentFrame);
    // Sine and cosine of 45 degrees, because a quaternion stores half of the 90 degree angle.
    const float s = std::sqrt(0.5f);
    SetKey(h, 0, {0, 0, s, s}, {1, 0, 0});   // 90 degrees about z
    SetKey(h, 1, kIdentity, {2, 0, 0});
    SgAnimHierarchyUpdateMatrices(h);   // the parent is dirty: its world matrix is computed without a sync
    // The pointer is used again after the second update, so the test relies on the matrix array
    // staying in place.
    const SgMatrix* m = SgAnimHierarchyGetMatrices(h);
    ExpectPos(m[0], 1, 0, 5);
    // Node 0 turns x into y, so the child's offset (2, 0, 0) becomes (0, 2, 0). Added to node 0 at
    // (1, 0, 5) that gives (1, 2, 5).
    ExpectPos(m[1], 1, 2, 5);
    EXPECT_NEAR(m[1].right.y, 1.0f, 1e-5f);
    // Local space ignores the frame's parent.
    h->flags |= SG_ANIM_HIERARCHY_LOCAL_SPACE;
    SgAnimHierarchyUpdateMatrices(h);
    // The same pose without the parent's offset of 5 along z.
    ExpectPos(m[1], 1, 2, 0);
    // Detached first, because TearDown destroys the two frames separately.
    SgFrameRemoveChild(h->parentFrame);
}

TEST_F(SgAnimHierarchyTest, NodeFramesReceiveLocalOrWorldMatrices)
{
    SgAnimHierarchy* h = Make({0, 0}, SG_ANIM_HIERARCHY_UPDATE_MODELLING);
    ASSERT_NE(h, nullptr);
    SgFrame* bones[2] = {SgFrameCreate(), SgFrameCreate()};
    frames.push_back(bones[0]);
    frames.push_back(bones[1]);
    // The hierarchy writes to a frame only through these node pointers. The two bones are not
    // linked to each other, so any offset from node 0 must come from the hierarchy itself.
    h->nodes[0].frame = bones[0];
    h->nodes[1].frame = bones[1];
    SetKey(h, 0, kIdentity, {1, 0, 0});
    SetKey(h, 1, kIdentity, {0, 3, 0});
    SgAnimHierarchyUpdateMatrices(h);
    // The modelling matrix receives the node's own key, (0, 3, 0), and not the accumulated (1, 3,
    // 0). The frame must then be dirty so that its world matrix gets recomputed.
    ExpectPos(bones[1]->modelling, 0, 3, 0);
    EXPECT_TRUE(SgFrameIsDirty(bones[1]));

    // World matrices with a local-space hierarchy are placed by the world matrix of the hierarchy frame's parent.
    SgFrame* parent = SgFrameCreate();
    frames.insert(frames.begin(), parent);
    const SgV3d offset = {0, 0, 7};
    SgFrameTranslate(parent, &offset, SG_COMBINE_REPLACE);
    SgFrameAddChild(parent, h->parentFrame);
    // Brings the parent's world matrix up to date and clears the dirty state left by the first
    // half, so the flags checked below come from the second update.
    SgFrameSyncDirty();
    // A plain assignment, so the modelling flag is dropped and the bones now receive world
    // matrices.
    h->flags = SG_ANIM_HIERARCHY_UPDATE_LTM | SG_ANIM_HIERARCHY_LOCAL_SPACE;
    SgAnimHierarchyUpdateMatrices(h);
    // The hierarchy's own array stays in local space at (1, 3, 0), while the bone's world matrix
    // also gets the parent's offset and ends at (1, 3, 7).
    ExpectPos(SgAnimHierarchyGetMatrices(h)[1], 1, 3, 0);
    ExpectPos(bones[1]->ltm, 1, 3, 7);
    // Within the subtree sync mask only the object bit may be set: the world matrix has just been
    // written and must not be recomputed, but attached objects still have to follow.
    EXPECT_EQ(bones[1]->object.privateFlags & SG_FRAME_SUBTREE_SYNC, SG_FRAME_SUBTREE_SYNC_OBJ);
    EXPECT_TRUE(parent->object.privateFlags & SG_FRAME_HIERARCHY_SYNC_OBJ);
    SgFrameRemoveChild(h->parentFrame);
}

TEST_F(SgAnimHierarchyTest, StreamSizesAndRoundTrip)
{
    SgFrame* plain = SgFrameCreate();
    frames.push_back(plain);
    // A frame with neither a node id nor a hierarchy writes nothing.
    EXPECT_EQ(SgRegistryGetExtensionSize(&sgFrameRegistry, plain), 0);
    SgFrameSetAnimNodeId(plain, 5);
    const std::vector<uint8_t> twelve = WriteExtension(plain);
    // Extension header, hierarchy chunk header and three 4-byte values, 36 bytes in all. The
    // values start at byte 24: version, node id and a node count of 0.
    ASSERT_EQ(twelve.size(), 12u + 12u + 12u);
    int32_t tail[3];
    memcpy(tail, twelve.data() + 24, 12);
    EXPECT_EQ(tail[0], 0x100);
    EXPECT_EQ(tail[1], 5);
    EXPECT_EQ(tail[2], 0);

    SgAnimHierarchy* h = Make({2, 0, 1}, SG_ANIM_HIERARCHY_UPDATE_LTM);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->interpolator->maxInterpKeyFrameSize, kKeyFrameSize);
    EXPECT_EQ(SgAnimHierarchyGetNodeIndex(h, 11), 1);
    EXPECT_EQ(SgAnimHierarchyGetNodeIndex(h, 99), -1);
    // A 12-byte chunk header, five 4-byte fields and 12 bytes for each of the 3 nodes make 68. The
    // extension's own header is not part of this size.
    EXPECT_EQ(SgRegistryGetExtensionSize(&sgFrameRegistry, h->parentFrame), 12 + 20 + 12 * 3);
    AnimHierarchyRecord expected;
    expected.nodeId = 0;
    expected.flags = SG_ANIM_HIERARCHY_UPDATE_LTM;
    expected.keyFrameSize = kKeyFrameSize - 16;   // the 28 stored by the fixture was rounded up to this build's frames
    expected.nodes = {{10, 0, 2}, {11, 1, 0}, {12, 2, 1}};
    ChunkWriter w;
    // The chunk header is compared too, so the expected bytes need the same version stamp as the
    // written ones.
    w.SetRawStamp(SgChunkStampEncode(SG_VERSION_CURRENT, SG_BUILD_CURRENT));
    testkit::AnimHierarchyChunk(w, expected);
    const std::vector<uint8_t> written = WriteExtension(h->parentFrame);
    // Skips the 12-byte extension header, which the expected bytes do not have.
    EXPECT_EQ(std::vector<uint8_t>(written.begin() + 12, written.end()), w.Take());
}

TEST_F(SgAnimHierarchyTest, BadRecordsFailTheFrameList)
{
    struct Case {
        const char* name;
        AnimHierarchyRecord record;
    };
    AnimHierarchyRecord badVersion;
    // One above the 0x100 that the round trip test finds in a written chunk.
    badVersion.version = 0x101;
    AnimHierarchyRecord tooMany;
    tooMany.nodes = {{1, 0, 0}};
    // One node is stored while the count claims 1,000,001.
    tooMany.countAdjust = 1000000;
    AnimHierarchyRecord hugeKeyFrames;
    hugeKeyFrames.nodes = {{1, 0, 0}};
    // Still a positive 32-bit value, so a check for negative sizes alone would not catch it.
    hugeKeyFrames.keyFrameSize = 0x7fffff00;
    const Case cases[] = {{"version", badVersion}, {"count", tooMany}, {"keyframe size", hugeKeyFrames}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A bad hierarchy chunk must fail the whole list, not merely leave the frame without a
        // hierarchy. No frame comes back, so there is none to hand to the fixture.
        EXPECT_EQ(ReadFrameWith(c.record), nullptr);
        TakeError();
    }
    // A record without nodes is a node id only.
    AnimHierarchyRecord idOnly;
    idOnly.nodeId = 7;
    SgFrame* frame = ReadFrameWith(idOnly);
    ASSERT_NE(frame, nullptr);
    frames.push_back(frame);
    EXPECT_EQ(SgFrameGetAnimNodeId(frame), 7);
    EXPECT_EQ(SgFrameGetAnimHierarchy(frame), nullptr);
}

TEST_F(SgAnimHierarchyTest, ClonedFramesGetTheirOwnHierarchy)
{
    SgAnimHierarchy* h = Make({0, 1});
    ASSERT_NE(h, nullptr);
    SgFrame* clone = SgFrameCloneHierarchy(h->parentFrame);
    ASSERT_NE(clone, nullptr);
    SgFrameUpdateRoots(h->parentFrame);
    frames.push_back(clone);
    SgAnimHierarchy* copy = SgFrameGetAnimHierarchy(clone);
    ASSERT_NE(copy, nullptr);
    // The clone and the original are destroyed separately, so each needs its own hierarchy and
    // matrix array, and the copy must point back at the clone.
    EXPECT_NE(copy, h);
    EXPECT_EQ(copy->parentFrame, clone);
    EXPECT_NE(copy->matrices, h->matrices);
    EXPECT_EQ(copy->nodes[1].nodeId, 11);
    EXPECT_EQ(copy->nodes[1].flags, 1);
    EXPECT_EQ(copy->interpolator->maxInterpKeyFrameSize, kKeyFrameSize);
    // The copy has its own matrix allocation, so the 16-byte alignment has to hold for it as well.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(copy->matrices) % 16, 0u);
}

} // namespace
