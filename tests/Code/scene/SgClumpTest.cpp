/*
 * Covers clumps, which tie atomics, lights and cameras to a frame hierarchy: reading from a
 * stream, cloning, rendering, bounding spheres and cleanup. Tests edit one valid record,
 * TwoAtomicClump, and Body turns it into the bytes SgClumpStreamRead expects. Adding an atomic
 * puts it at the head of the clump's list, so list order is the reverse of adding order, and
 * several expectations rest on that. Ownership is checked through geometry reference counts, a
 * count of live frames and the free lists.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Code/scene/SgCamera.h"
#include "Code/scene/SgClump.h"
#include "Code/scene/SgFrame.h"
#include "Code/scene/SgLight.h"
#include "Code/scene/SgMemory.h"
#include "testkit/ClumpWriter.h"
#include "testkit/SceneDevice.h"
#include "tests/Code/scene/SceneFixture.h"

namespace {

using testkit::AtomicRecord;
using testkit::ClumpRecord;

class SgClumpTest : public SceneTest {
protected:
    void RegisterPlugins() override { testkit::AttachSceneObjectModules(); }
    void SetUp() override
    {
        SceneTest::SetUp();
        device = new testkit::SceneDevice;
    }
    void TearDown() override
    {
        delete device;
        SceneTest::TearDown();
    }
    static std::vector<uint8_t> Body(const ClumpRecord& record)
    {
        testkit::ChunkWriter w;
        testkit::ClumpChunk(w, record);
        std::vector<uint8_t> bytes = w.Take();
        return std::vector<uint8_t>(bytes.begin() + 12, bytes.end());   // the caller has read the clump header
    }
    static ClumpRecord TwoAtomicClump()
    {
        ClumpRecord r;
        testkit::FrameRecord child;
        // The record already holds frame 0, so this one becomes frame 1, five units along x from
        // the root.
        child.parent = 0;
        child.pos[0] = 5;
        r.frames.push_back(child);
        r.geometries = {testkit::QuadGeometry()};
        AtomicRecord a;
        a.frame = 0;
        AtomicRecord b;
        b.frame = 1;
        // Both atomics use the single geometry in the list but hang from different frames, which
        // lets tests tell them apart by frame.
        r.atomics = {a, b};
        testkit::ClumpLightRecord light;
        light.frame = 1;
        light.light.type = 0x80;
        light.light.radius = 3;
        r.lights = {light};
        testkit::ClumpCameraRecord camera;
        camera.frame = 0;
        camera.camera.farClip = 50;
        r.cameras = {camera};
        return r;
    }
    testkit::SceneDevice* device = nullptr;
};

TEST_F(SgClumpTest, ReadsAtomicsLightsAndCamerasOverOneHierarchy)
{
    ReadStream in(Body(TwoAtomicClump()));
    SgClump* clump = SgClumpStreamRead(in);
    ASSERT_NE(clump, nullptr);
    EXPECT_EQ(TakeError(), kNoError);
    SgFrame* root = SgClumpGetFrame(clump);
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(SgClumpGetNumAtomics(clump), 2);
    // reverse of the stream order
    SgAtomic* first = GetFirstAtomic(clump);
    // The atomic written last heads the list, and that is the one on the child frame.
    EXPECT_EQ(SgAtomicGetFrame(first), root->child);
    SgGeometry* g = first->geometry;
    // One reference per atomic; the geometry list used during reading has let go of its own.
    EXPECT_EQ(g->refCount, 2);
    EXPECT_FLOAT_EQ(first->boundingSphere.radius, 1.5f);
    EXPECT_EQ(first->base.object.flags, 5);
    int lights = 0;
    // The lambda has to convert to a plain function pointer, so it captures nothing and reaches
    // the counter through the data argument.
    SgClumpForEachLight(clump, [](SgLight* l, void* n) {
        ++*static_cast<int*>(n);
        EXPECT_EQ(SgLightGetType(l), 0x80);
        EXPECT_NE(SgLightGetFrame(l), nullptr);
        return l;
    }, &lights);
    EXPECT_EQ(lights, 1);
    int cameras = 0;
    SgClumpForEachCamera(clump, [](SgCamera* c, void* n) {
        ++*static_cast<int*>(n);
        EXPECT_FLOAT_EQ(c->farPlane, 50.0f);
        EXPECT_EQ(SgCameraGetClump(c) != nullptr, true);
        return c;
    }, &cameras);
    EXPECT_EQ(cameras, 1);
    // Keeps the geometry alive to be inspected: the count goes from 2 to 3, and destroying the
    // clump's two atomics brings it to 1. SgGeometryDestroy then drops that last reference.
    SgGeometryAddRef(g);
    SgClumpDestroy(clump);
    EXPECT_EQ(g->refCount, 1);
    SgGeometryDestroy(g);
}

TEST_F(SgClumpTest, AtomicsWithTheirOwnGeometryHoldTheOnlyReference)
{
    ClumpRecord r;
    AtomicRecord a;
    a.ownGeometry = true;
    a.geometryRecord = testkit::QuadGeometry(2);
    a.structLength = 24;   // a longer struct: the tail is skipped
    // The same record twice still yields two geometries, each read with its own atomic, hence a
    // reference count of 1 apiece.
    r.atomics = {a, a};
    ReadStream in(Body(r));
    SgClump* clump = SgClumpStreamRead(in);
    ASSERT_NE(clump, nullptr);
    SgClumpForEachAtomic(clump, [](SgAtomic* atomic, void*) {
        EXPECT_EQ(atomic->geometry->refCount, 1);
        // A quad of size 2 doubles the 1.5 radius of the default one.
        EXPECT_FLOAT_EQ(atomic->boundingSphere.radius, 3.0f);
        return atomic;
    }, nullptr);
    SgClumpDestroy(clump);
}

TEST_F(SgClumpTest, CloneSharesGeometryAndReversesTheAtomicOrder)
{
    ReadStream in(Body(TwoAtomicClump()));
    SgClump* clump = SgClumpStreamRead(in);
    ASSERT_NE(clump, nullptr);
    SgClump* copy = SgClumpClone(clump);
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(SgClumpGetNumAtomics(copy), 2);
    SgFrame* copyRoot = SgClumpGetFrame(copy);
    EXPECT_NE(copyRoot, SgClumpGetFrame(clump));
    // the source runs child-frame atomic first; the clone runs root-frame atomic first
    EXPECT_EQ(SgAtomicGetFrame(GetFirstAtomic(copy)), copyRoot);
    SgGeometry* g = GetFirstAtomic(clump)->geometry;
    // Two atomics in each of two clumps share the geometry; destroying the copy takes the count
    // back to 2.
    EXPECT_EQ(g->refCount, 4);
    EXPECT_EQ(SgClumpGetFrame(clump)->root, SgClumpGetFrame(clump));   // roots restored
    SgClumpDestroy(copy);
    EXPECT_EQ(g->refCount, 2);
    SgClumpDestroy(clump);
}

TEST_F(SgClumpTest, CloneStopsAtAnAtomicWithoutAFrame)
{
    SgClump* clump = SgClumpCreate();
    SgFrame* root = SgFrameCreate();
    // The clump itself has a frame, so the missing frame of the loose atomic is what the clone
    // trips over.
    SgClumpSetFrame(clump, root);
    SgAtomic* loose = SgAtomicCreate();
    SgAtomic* placed = SgAtomicCreate();
    SgAtomicSetFrame(placed, root);
    SgClumpAddAtomic(clump, loose);
    // Added last so that it comes first in the list and is copied before the walk reaches the
    // loose atomic. The clone is still returned, holding that one atomic, and the error tells that
    // it is incomplete.
    SgClumpAddAtomic(clump, placed);   // list: placed, loose
    SgClump* copy = SgClumpClone(clump);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(SgClumpGetNumAtomics(copy), 1);
    EXPECT_EQ(TakeError(), (SgError{0, SG_ERR_CLONE_NO_FRAME}));
    SgClumpDestroy(copy);
    SgClumpDestroy(clump);
}

struct Malformed {
    const char* name;
    // A plain function pointer is enough because the edits capture nothing; each receives a fresh
    // copy of the valid record.
    void (*edit)(ClumpRecord&);
};

TEST_F(SgClumpTest, MalformedClumpsFailCleanly)
{
    // Indices are tried at the first value past the end: 2 for two frames, 1 for one geometry.
    // Setting atomicCount changes the count announced in the stream, not the atomics that follow,
    // so 3 makes the reader look for one that is not there.
    const Malformed cases[] = {
        {"frame index past the list", [](ClumpRecord& r) { r.atomics[0].frame = 2; }},
        {"negative frame index", [](ClumpRecord& r) { r.atomics[1].frame = -1; }},
        {"geometry index past the list", [](ClumpRecord& r) { r.atomics[0].geometry = 1; }},
        {"negative atomic count", [](ClumpRecord& r) { r.atomicCount = -2; }},
        {"more atomics than written", [](ClumpRecord& r) { r.atomicCount = 3; }},
        {"light frame past the list", [](ClumpRecord& r) { r.lights[0].frame = 9; }},
        {"camera frame negative", [](ClumpRecord& r) { r.cameras[0].frame = -1; }},
        {"camera projection invalid", [](ClumpRecord& r) { r.cameras[0].camera.projection = 0; }},
        {"no frames", [](ClumpRecord& r) { r.frames.clear(); }},
    };
    for (const Malformed& c : cases) {
        ClumpRecord r = TwoAtomicClump();
        c.edit(r);
        ReadStream in(Body(r));
        SgClump* clump = SgClumpStreamRead(in);
        EXPECT_EQ(clump, nullptr) << c.name;
        if (clump)
            SgClumpDestroy(clump);
        // Discards the error so that it does not carry over into the next case.
        TakeError();
    }
    std::vector<uint8_t> bytes = Body(TwoAtomicClump());
    // Steps of 7 bytes shift the cut against the 4-byte fields: 0, 7, 14 and 21 leave remainders
    // 0, 3, 2 and 1. Headers and values are thus cut in the middle as well as at their ends, and
    // at least one byte is always missing.
    for (size_t cut = 0; cut < bytes.size(); cut += 7) {
        ReadStream in(std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(cut)));
        EXPECT_EQ(SgClumpStreamRead(in), nullptr) << cut;
        TakeError();
    }
}

TEST_F(SgClumpTest, MorphBoundsAndWorldSphere)
{
    SgGeometry* g = SgGeometryCreate(0, 0, 0);
    ASSERT_NE(g, nullptr);
    // A new geometry already has one morph target, so adding one makes indices 0 and 1 valid.
    ASSERT_TRUE(SgGeometryAddMorphTargets(g, 1));
    g->morphTargets[0].boundingSphere = {{0, 0, 0}, 1};
    g->morphTargets[1].boundingSphere = {{10, 0, 0}, 3};
    SgAtomic* a = SgAtomicCreate();
    SgAtomicSetGeometry(a, g, 0);
    // Drops the creating reference; from here on the atomic alone keeps the geometry, and g stays
    // usable until the atomic is destroyed.
    SgGeometryDestroy(g);
    a->interpolator.startMorphTarget = 0;
    a->interpolator.endMorphTarget = 1;
    a->interpolator.position = 0.5f;
    // Radius and centre are blended by position: 1 + 0.5 * (3 - 1) = 2, and x = 0.5 * 10 = 5.
    SgAtomicUpdateMorphBounds(a);
    EXPECT_FLOAT_EQ(a->boundingSphere.radius, 2.0f);
    EXPECT_FLOAT_EQ(a->boundingSphere.center.x, 5.0f);
    a->interpolator.endMorphTarget = 7;   // out of range: morph target 0
    SgAtomicUpdateMorphBounds(a);
    EXPECT_FLOAT_EQ(a->boundingSphere.radius, 1.0f);
    // With both ends on the same target, the position of 0.5 no longer matters and the sphere is
    // that target's own.
    a->interpolator.startMorphTarget = a->interpolator.endMorphTarget = 1;
    SgAtomicUpdateMorphBounds(a);
    EXPECT_FLOAT_EQ(a->boundingSphere.radius, 3.0f);

    SgFrame* frame = SgFrameCreate();
    SgAtomicSetFrame(a, frame);
    const SgV3d scale = {2, 1, 1};
    const SgV3d up = {0, 0, 4};
    SgFrameTranslate(frame, &up, SG_COMBINE_REPLACE);
    EXPECT_FLOAT_EQ(SgAtomicGetWorldBoundingSphere(a)->radius, 3.0f);
    EXPECT_FLOAT_EQ(SgAtomicGetWorldBoundingSphere(a)->center.z, 4.0f);
    SgMatrixScale(SgFrameGetMatrix(frame), &scale, SG_COMBINE_PRE);
    // The matrix was changed through its pointer, which the frame cannot notice. Without this mark
    // the world sphere could still come from the old matrix. Stretching x alone is enough to
    // double the radius from 3 to 6.
    SgFrameMarkDirty(frame);
    EXPECT_FLOAT_EQ(SgAtomicGetWorldBoundingSphere(a)->radius, 6.0f);
    SgAtomicDestroy(a);
    SgFrameDestroy(frame);
}

int s_rendered = 0;
// The comma operator counts first and then yields the atomic, which reports success; FailRender
// counts too but yields null.
SgAtomic* CountRender(SgAtomic* a) { return s_rendered++, a; }
SgAtomic* FailRender(SgAtomic*) { return s_rendered++, nullptr; }

TEST_F(SgClumpTest, RenderDrawsEveryFlaggedAtomicEvenAfterAFailure)
{
    SgClump* clump = SgClumpCreate();
    SgAtomic* atoms[3];
    for (SgAtomic*& a : atoms) {
        a = SgAtomicCreate();
        a->renderCallback = CountRender;
        SgClumpAddAtomic(clump, a);
    }
    atoms[2]->renderCallback = FailRender;   // drawn first
    s_rendered = 0;
    // Null reports that some atomic failed, but the walk goes on: the failing one is drawn first
    // and the count still reaches 3.
    EXPECT_EQ(SgClumpRender(clump), nullptr);
    EXPECT_EQ(s_rendered, 3);
    // Clearing the flag takes the failing atomic out of the draw, so two are counted and the clump
    // is returned as a success. The cast brings the int that ~ produces back to the width of
    // flags.
    atoms[2]->base.object.flags &= static_cast<uint8_t>(~SG_ATOMIC_RENDER);
    s_rendered = 0;
    EXPECT_EQ(SgClumpRender(clump), clump);
    EXPECT_EQ(s_rendered, 2);
    // the default render callback runs the device's default atomic pipeline
    EXPECT_EQ(SgAtomicRender(atoms[0]), atoms[0]);
    // Unlinked before it is destroyed, so the clump's list does not keep a pointer to it.
    SgClumpRemoveAtomic(clump, atoms[1]);
    SgAtomicDestroy(atoms[1]);
    EXPECT_EQ(SgClumpGetNumAtomics(clump), 2);
    SgClumpDestroy(clump);
}

} // namespace

namespace {

// A global because the extension callbacks are plain functions with no data pointer of the test's
// own.
int g_liveFrames = 0;

// Counts the frames alive through an extension of their own.
class SgClumpFramesTest : public SgClumpTest {
protected:
    void RegisterPlugins() override
    {
        SgClumpTest::RegisterPlugins();
        // The constructor callback adds one and the destructor callback takes one away, so the
        // counter follows each frame through its life. A negative result would mean the extension
        // was not registered.
        ASSERT_GE(SgFrameRegisterPlugin(
                      4, 0x7F0041, [](void* f, int32_t, int32_t) { return ++g_liveFrames, f; },
                      [](void* f, int32_t, int32_t) { return --g_liveFrames, f; }, nullptr),
                  0);
    }
};

TEST_F(SgClumpFramesTest, AFurtherRootReadsAndStaysOnlyWhileObjectsHangFromIt)
{
    ClumpRecord r = TwoAtomicClump();
    // Makes four frames with three roots: 0, 1 and 2, where frame 3 hangs from frame 2 and neither
    // of those two carries an object.
    r.frames[1].parent = -1;   // carries the second atomic and the light
    testkit::FrameRecord bare;
    bare.parent = -1;
    testkit::FrameRecord bareChild;
    bareChild.parent = 2;
    r.frames.push_back(bare);
    r.frames.push_back(bareChild);
    g_liveFrames = 0;
    ReadStream in(Body(r));
    SgClump* clump = SgClumpStreamRead(in);
    ASSERT_NE(clump, nullptr);
    EXPECT_EQ(TakeError(), kNoError);
    // Frame 0 is the clump's; the root that carries nothing went with the list.
    EXPECT_EQ(g_liveFrames, 2);
    SgFrame* root = SgClumpGetFrame(clump);
    EXPECT_EQ(root->child, nullptr);
    SgFrame* second = SgAtomicGetFrame(GetFirstAtomic(clump));
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, root);
    EXPECT_EQ(SgFrameGetParent(second), nullptr);
    // Without a parent the frame's own offset of 5 is its world position.
    EXPECT_FLOAT_EQ(SgFrameGetWorldMatrix(second)->pos.x, 5.0f);
    // The clump knows frame 0 as its hierarchy, so the second root is the caller's to destroy. The
    // count of 0 after both calls shows that nothing is left over.
    SgFrameDestroyHierarchy(second);
    SgClumpDestroy(clump);
    EXPECT_EQ(g_liveFrames, 0);

    // A clump that fails after its frames were read takes every root of the list with it.
    r.atomicCount = 3;
    ReadStream broken(Body(r));
    EXPECT_EQ(SgClumpStreamRead(broken), nullptr);
    TakeError();
    EXPECT_EQ(g_liveFrames, 0);
}

TEST_F(SgClumpTest, DestroyedClumpsLeaveNothingAllocated)
{
    ClumpRecord big = TwoAtomicClump();
    // Starts at 2 because the record already has frames 0 and 1. Each new frame hangs from the one
    // before and carries an atomic, which gives a deep chain of 20 frames with 20 atomics.
    for (int i = 2; i < 20; i++) {
        testkit::FrameRecord f;
        f.parent = i - 1;
        big.frames.push_back(f);
        AtomicRecord a;
        a.frame = i;
        big.atomics.push_back(a);
    }
    for (int i = 0; i < 3; i++) {
        ReadStream in(Body(i == 2 ? big : TwoAtomicClump()));
        SgClump* clump = SgClumpStreamRead(in);
        ASSERT_NE(clump, nullptr);
        SgClumpDestroy(clump);
    }
    int used = 0;
    // Counts entries still handed out by the clump and atomic free lists into one total, so a
    // leftover of either kind makes it non-zero.
    SgFreeListForAllUsed(SgClumpGetFreeList(), [](void*, void* n) { ++*static_cast<int*>(n); }, &used);
    SgFreeListForAllUsed(SgAtomicGetFreeList(), [](void*, void* n) { ++*static_cast<int*>(n); }, &used);
    EXPECT_EQ(used, 0);
}
} // namespace
