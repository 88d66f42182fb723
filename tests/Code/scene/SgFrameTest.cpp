/*
 * Builds frame hierarchies and checks how edits reach world matrices and attached objects. An edit
 * queues the root of the hierarchy in the engine's dirty list, and SgFrameSyncDirty later brings
 * matrices and objects up to date and empties the list. The tests follow this through moves
 * between hierarchies, cloning, destruction and reading from a stream. The helpers walk the dirty
 * list directly, and a 32-bit tag plug-in shows which frame a copy or a chunk belongs to.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Code/scene/SgFrame.h"
#include "Code/scene/SgMemory.h"
#include "tests/Code/scene/SceneFixture.h"
#include "testkit/ChunkWriter.h"

namespace {

using testkit::ChunkWriter;
using testkit::FrameRecord;

// The list is circular and its head lives in the engine. The walk ends on coming back to the head,
// so an empty list, whose head points to itself, counts 0.
int DirtyRoots()
{
    int n = 0;
    for (SgLink* l = sgEngine->dirtyFrames.next; l != &sgEngine->dirtyFrames; l = l->next)
        n++;
    return n;
}

// The link is a member of the frame, so comparing addresses is enough to find out whether this
// very frame is queued.
bool IsQueued(const SgFrame* root)
{
    for (SgLink* l = sgEngine->dirtyFrames.next; l != &sgEngine->dirtyFrames; l = l->next) {
        if (l == &root->dirtyLink)
            return true;
    }
    return false;
}

struct CountingObject {
    // Must stay the first member, because CountSync casts a pointer to the base back to the whole
    // object.
    SgFrameObject base;
    int syncs = 0;
};

SgFrameObject* CountSync(SgFrameObject* object)
{
    reinterpret_cast<CountingObject*>(object)->syncs++;
    return object;
}

// A frame extension: one 32-bit tag, copied by clones and read from extension chunks.
constexpr uint32_t kTagPlugin = 0x253F202;
int32_t s_tagOffset = -1;

void* CopyTag(void* dst, const void* src, int32_t offset, int32_t)
{
    memcpy(static_cast<uint8_t*>(dst) + offset, static_cast<const uint8_t*>(src) + offset, 4);
    return dst;
}

SgStream* ReadTag(SgStream* stream, int32_t length, void* object, int32_t offset, int32_t)
{
    return length == 4 ? SgStreamReadInt32(stream, static_cast<uint8_t*>(object) + offset, 4) : nullptr;
}

// Valid only after RegisterPlugins has set s_tagOffset.
int32_t& Tag(SgFrame* f) { return *reinterpret_cast<int32_t*>(reinterpret_cast<uint8_t*>(f) + s_tagOffset); }

class SgFrameTest : public SceneTest {
protected:
    void RegisterPlugins() override
    {
        s_tagOffset = SgFrameRegisterPlugin(4, kTagPlugin, nullptr, nullptr, CopyTag);
        // The callbacks attach to an id that is already registered, so this call has to come
        // second.
        SgFrameRegisterPluginStream(kTagPlugin, ReadTag, nullptr, nullptr);
    }
};

TEST_F(SgFrameTest, EditsQueueTheRootOnce)
{
    SgFrame* root = SgFrameCreate();
    SgFrame* child = SgFrameCreate();
    SgFrameAddChild(root, child);
    // Starts from an empty dirty list, so that the count below comes from the two edits alone.
    SgFrameSyncDirty();
    EXPECT_EQ(DirtyRoots(), 0);

    const SgV3d step = {1.0f, 0.0f, 0.0f};
    SgFrameTranslate(child, &step, SG_COMBINE_POST);
    SgFrameTranslate(child, &step, SG_COMBINE_POST);
    EXPECT_EQ(DirtyRoots(), 1);
    EXPECT_TRUE(IsQueued(root));
    // The result is the pair of flag bits and not 1, so compare it with the mask or with zero.
    EXPECT_EQ(SgFrameIsDirty(child), SG_FRAME_HIERARCHY_SYNC);
    SgFrameDestroyHierarchy(root);
    EXPECT_EQ(DirtyRoots(), 0) << "a destroyed root leaves the list";
}

TEST_F(SgFrameTest, WorldMatrixOnDemandAndObjectSyncAtCameraUpdate)
{
    SgFrame* root = SgFrameCreate();
    SgFrame* mid = SgFrameCreate();
    SgFrame* leaf = SgFrameCreate();
    SgFrameAddChild(root, mid);
    SgFrameAddChild(mid, leaf);
    CountingObject object;
    SgFrameObjectInit(&object.base, SG_OBJECT_LIGHT, CountSync);
    SgObjectSetFrame(&object.base, leaf);
    SgFrameSyncDirty();
    EXPECT_EQ(object.syncs, 1);

    const SgV3d up = {0.0f, 0.0f, 5.0f};
    const SgV3d side = {2.0f, 0.0f, 0.0f};
    const SgV3d z = {0.0f, 0.0f, 1.0f};
    SgFrameTranslate(root, &up, SG_COMBINE_REPLACE);
    SgFrameRotate(mid, &z, 90.0f, SG_COMBINE_REPLACE);
    SgFrameTranslate(leaf, &side, SG_COMBINE_REPLACE);

    // The leaf's (2, 0, 0) is turned by 90 degrees about z into (0, 2, 0), and the root then lifts
    // it to (0, 2, 5).
    const SgMatrix* world = SgFrameGetWorldMatrix(leaf);
    EXPECT_NEAR(world->pos.x, 0.0f, 1e-3f);
    EXPECT_NEAR(world->pos.y, 2.0f, 1e-3f);
    EXPECT_NEAR(world->pos.z, 5.0f, 1e-3f);
    EXPECT_EQ(object.syncs, 1) << "a world-matrix request syncs matrices only";
    EXPECT_TRUE(IsQueued(root)) << "the root stays queued for its objects";
    // Of the two hierarchy bits only the one for objects is left. If the root left the list now,
    // the attached object would miss its sync.
    EXPECT_EQ(root->object.privateFlags & SG_FRAME_HIERARCHY_SYNC, SG_FRAME_HIERARCHY_SYNC_OBJ);

    SgFrameSyncDirty();
    EXPECT_EQ(object.syncs, 2);
    EXPECT_EQ(DirtyRoots(), 0);
    EXPECT_EQ(leaf->object.privateFlags, 0);
    EXPECT_NEAR(SgFrameGetWorldMatrix(leaf)->pos.y, 2.0f, 1e-3f);

    SgObjectRemoveFromFrame(&object.base);
    EXPECT_EQ(object.base.object.parent, nullptr);
    SgFrameDestroyHierarchy(root);
}

TEST_F(SgFrameTest, AddingADirtyRootQueuesTheNewRootInstead)
{
    SgFrame* a = SgFrameCreate();
    SgFrame* b = SgFrameCreate();
    SgFrameSyncDirty();
    const SgV3d v = {1.0f, 1.0f, 1.0f};
    SgFrameTranslate(b, &v, SG_COMBINE_REPLACE);
    EXPECT_TRUE(IsQueued(b));
    // While b was a root it was queued itself. As a child it must leave the list, and a takes its
    // place so that the pending edit is not lost.
    SgFrameAddChild(a, b);
    EXPECT_FALSE(IsQueued(b));
    EXPECT_TRUE(IsQueued(a));
    EXPECT_EQ(DirtyRoots(), 1);
    EXPECT_EQ(b->root, a);

    // Moving it to another hierarchy.
    SgFrame* c = SgFrameCreate();
    SgFrameSyncDirty();
    // The frame b still has a as its parent here; SgFrameAddChild unhooks it from there, so no
    // removal is needed first.
    SgFrameAddChild(c, b);
    EXPECT_EQ(a->child, nullptr);
    EXPECT_EQ(b->root, c);
    EXPECT_TRUE(IsQueued(c));
    EXPECT_EQ(SgFrameRemoveChild(b), b);
    // A removed frame becomes its own root, so all three frames are destroyed one by one below.
    EXPECT_EQ(b->root, b);
    EXPECT_EQ(SgFrameGetParent(b), nullptr);
    SgFrameDestroy(a);
    SgFrameDestroy(b);
    SgFrameDestroy(c);
}

TEST_F(SgFrameTest, ForEachStopsAtTheFirstNull)
{
    SgFrame* root = SgFrameCreate();
    for (int i = 0; i < 3; i++)
        SgFrameAddChild(root, SgFrameCreate());
    int visited = 0;
    // The callback counts its calls and returns null on the second, so the third child is not
    // visited.
    SgFrameForEachChild(root, [](SgFrame* f, void* n) -> SgFrame* { return ++*static_cast<int*>(n) == 2 ? nullptr : f; },
                        &visited);
    EXPECT_EQ(visited, 2);
    SgFrameDestroyHierarchy(root);
}

TEST_F(SgFrameTest, DestroyDetachesAttachedObjects)
{
    SgFrame* frame = SgFrameCreate();
    CountingObject object;
    SgFrameObjectInit(&object.base, SG_OBJECT_ATOMIC, CountSync);
    SgObjectSetFrame(&object.base, frame);
    SgFrameDestroy(frame);
    EXPECT_EQ(object.base.object.parent, nullptr);
    SgFrame* other = SgFrameCreate();
    SgObjectSetFrame(&object.base, other);   // no stale link to unhook
    EXPECT_EQ(object.base.object.parent, other);
    SgFrameDestroy(other);
}

TEST_F(SgFrameTest, CloneMapsEachSourceFrameToItsCopy)
{
    SgFrame* root = SgFrameCreate();
    SgFrame* a = SgFrameCreate();
    SgFrame* b = SgFrameCreate();
    SgFrame* a1 = SgFrameCreate();
    SgFrameAddChild(root, b);
    SgFrameAddChild(root, a);   // child list: a, b
    SgFrameAddChild(a, a1);
    // Different tags let the test check which copy stems from which source frame.
    Tag(root) = 10;
    Tag(a) = 11;
    Tag(b) = 12;
    Tag(a1) = 13;
    const SgV3d v = {0.0f, 3.0f, 0.0f};
    SgFrameTranslate(a1, &v, SG_COMBINE_REPLACE);
    SgFrameTranslate(a, &v, SG_COMBINE_REPLACE);

    SgFrame* clone = SgFrameCloneHierarchy(root);
    ASSERT_NE(clone, nullptr);
    // Cloning leaves the root field of each source frame pointing to its copy, which serves as the
    // map from source to clone. The source hierarchy is not fit for normal use until
    // SgFrameUpdateRoots has run.
    EXPECT_EQ(root->root, clone);
    SgFrame* ca = a->root;
    SgFrame* cb = b->root;
    SgFrame* ca1 = a1->root;
    EXPECT_EQ(Tag(ca), 11);
    EXPECT_EQ(Tag(cb), 12);
    EXPECT_EQ(Tag(ca1), 13);
    // Adding puts a child at the front of the list. The source list is a, b; copying it in that
    // order gives b, a.
    EXPECT_EQ(clone->child, cb) << "clones' children come in reverse order";
    EXPECT_EQ(cb->next, ca);
    EXPECT_EQ(SgFrameGetParent(ca1), ca);
    EXPECT_EQ(ca1->root, clone);
    EXPECT_TRUE(IsQueued(clone));

    // Read the copies out of the root fields before this call, since it overwrites them with the
    // real root.
    SgFrameUpdateRoots(root);
    for (SgFrame* f : {root, a, b, a1})
        EXPECT_EQ(f->root, root);
    SgFrameSyncDirty();
    // The parent and the child each move by 3 in y, which makes 6 in the clone and in the source.
    EXPECT_NEAR(SgFrameGetWorldMatrix(ca1)->pos.y, 6.0f, 1e-4f);
    EXPECT_NEAR(SgFrameGetWorldMatrix(a1)->pos.y, 6.0f, 1e-4f);
    SgFrameDestroyHierarchy(root);
    SgFrameDestroyHierarchy(clone);
}

TEST_F(SgFrameTest, DeepChainsNeedNoRecursion)
{
    SgFrame* root = SgFrameCreate();
    SgFrame* last = root;
    const SgV3d step = {0.0f, 0.0f, 1.0f};
    // Each frame moves by 1 in z relative to its parent, so the last of the 5000 must end at 5000.
    // Sync, clone and destroy all have to walk this depth, where one call per level could exhaust
    // the stack.
    for (int i = 0; i < 5000; i++) {
        SgFrame* f = SgFrameCreate();
        ASSERT_NE(f, nullptr);
        SgFrameTranslate(f, &step, SG_COMBINE_REPLACE);
        SgFrameAddChild(last, f);
        last = f;
    }
    SgFrameSyncDirty();
    EXPECT_NEAR(SgFrameGetWorldMatrix(last)->pos.z, 5000.0f, 1e-2f);
    SgFrame* clone = SgFrameCloneHierarchy(root);
    ASSERT_NE(clone, nullptr);
    SgFrameUpdateRoots(root);
    SgFrameDestroyHierarchy(clone);
    SgFrameDestroyHierarchy(root);
}

TEST_F(SgFrameTest, FrameListBuildsTheHierarchy)
{
    FrameRecord rootRec, first, second;
    rootRec.pos[2] = 1.0f;
    // The parent is an index into the list of records, so 0 makes both frames children of rootRec.
    first.parent = 0;
    second.parent = 0;
    second.pos[0] = 4.0f;
    ChunkWriter w;
    w.Begin(testkit::kChunkFrameList).FrameListStruct({rootRec, first, second});
    // After the struct comes one extension for each frame, in record order. Frames without data
    // need an empty one, or the tag would land on the wrong frame; here it belongs to frame 1.
    w.EmptyExtension();
    w.Begin(testkit::kChunkExtension).Begin(kTagPlugin).I32(42).End().End();
    w.EmptyExtension();
    w.End();
    ReadStream in(w.Take());
    // SgFrameListStreamRead expects the chunk header to have been consumed already, which this
    // search does.
    ASSERT_EQ(SgStreamFindChunk(in, testkit::kChunkFrameList, nullptr, nullptr), 1);
    SgFrameList list = {};
    ASSERT_EQ(SgFrameListStreamRead(in, &list), &list);
    ASSERT_EQ(list.count, 3);
    SgFrame* root = list.frames[0];
    EXPECT_EQ(root->child, list.frames[2]) << "the second child is first in the child list";
    EXPECT_EQ(list.frames[2]->next, list.frames[1]);
    EXPECT_EQ(Tag(list.frames[1]), 42);
    EXPECT_EQ(root->modelling.flags, SG_MATRIX_ORTHONORMAL);
    // The root contributes 1 in z and the frame's own record 4 in x.
    EXPECT_NEAR(SgFrameGetWorldMatrix(list.frames[2])->pos.x, 4.0f, 1e-5f);
    EXPECT_NEAR(SgFrameGetWorldMatrix(list.frames[2])->pos.z, 1.0f, 1e-5f);
    EXPECT_EQ(TakeError(), kNoError);
    SgFrameDestroyHierarchy(root);
    // The list is released separately from the frames, which went with the hierarchy above.
    SgFrameListDeinit(&list);
}

TEST_F(SgFrameTest, ScaledFrameRecordsLoseTheirOrthonormalBits)
{
    FrameRecord scaled;
    // Doubling the axes gives them length 2, so the matrix is no longer orthonormal.
    for (float* row : {scaled.right, scaled.up, scaled.at})
        for (int i = 0; i < 3; i++)
            row[i] *= 2.0f;
    FrameRecord plain;
    plain.parent = 0;
    ChunkWriter w;
    w.FrameList({scaled, plain});
    ReadStream in(w.Take());
    ASSERT_EQ(SgStreamFindChunk(in, testkit::kChunkFrameList, nullptr, nullptr), 1);
    SgFrameList list = {};
    ASSERT_NE(SgFrameListStreamRead(in, &list), nullptr);
    EXPECT_EQ(list.frames[0]->modelling.flags & SG_MATRIX_TYPE_MASK, 0u);
    // The flags describe the frame's own modelling matrix, so the unscaled child keeps its bits
    // although its parent is scaled.
    EXPECT_EQ(list.frames[1]->modelling.flags & SG_MATRIX_TYPE_MASK, SG_MATRIX_ORTHONORMAL);
    SgFrameDestroyHierarchy(list.frames[0]);
    SgFrameListDeinit(&list);
}

} // namespace
