/*
 * Runs immediate-mode draws through one-node pipelines whose bodies record what they are given in
 * file-level globals, so tests can check counts, flags and refusals without drawing. The skin
 * split tests then feed hand-built byte blocks to the stream reader and compare what the writer
 * gives back. The drawing fixture installs its pipelines in SetUp and takes them out again before
 * destroying them.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Code/scene/SgIm3d.h"
#include "Code/scene/SgMemory.h"
#include "Code/scene/SgPipeline.h"
#include "Code/scene/SgSkin.h"
#include "Code/scene/SgSkinSplit.h"
#include "testkit/ByteWriter.h"
#include "tests/Code/scene/SceneFixture.h"

namespace {

struct Drawn {
    int32_t type;
    uint32_t count;
    bool indexed;
};
std::vector<Drawn> g_drawn;
// Holds the flags of the latest transform. SetUp does not clear it, so read it after a transform
// made in the same test.
uint32_t g_transformFlags = 0;

// The cast of the node data is unchecked, so this body belongs in render pipelines alone. Its
// return of 1 is the success the tests expect from the render calls.
int32_t RecordDraw(SgPipelineNode*, const SgPipelineNodeParam* params)
{
    const auto* state = static_cast<const SgIm3DRenderState*>(params->data);
    g_drawn.push_back({state->primType, state->numIndices, state->indices != nullptr});
    return 1;
}

int32_t RecordTransform(SgPipelineNode*, const SgPipelineNodeParam* params)
{
    g_transformFlags = static_cast<const SgIm3DBatch*>(params->data)->flags;
    return 1;
}

SgNodeDefinition MakeNode(const char* name, SgNodeBodyFn body)
{
    SgNodeDefinition d = {};
    d.name = name;
    d.methods.body = body;
    return d;
}

class SgIm3dTest : public SceneTest {
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        g_drawn.clear();
        renderNode = MakeNode("render", RecordDraw);
        transformNode = MakeNode("transform", RecordTransform);
        render = OneNode(&renderNode);
        transform = OneNode(&transformNode);
        for (int32_t type = 1; type <= 5; type++)
            ASSERT_EQ(SgIm3DSetRenderPipeline(render, type), render);
        SgIm3DSetTransformPipeline(transform);
    }
    void TearDown() override
    {
        // Goes one type further than SetUp, so a pipeline that a test put on type 6 is removed
        // too. This has to come before the destroy calls, or the module would be left pointing at
        // dead pipelines.
        for (int32_t type = 1; type <= 6; type++)
            SgIm3DSetRenderPipeline(nullptr, type);
        SgIm3DSetTransformPipeline(nullptr);
        SgPipelineDestroy(render);
        SgPipelineDestroy(transform);
        SceneTest::TearDown();
    }
    // Nodes are added between lock and unlock, and the pipeline to use is the one unlock returns.
    static SgPipeline* OneNode(SgNodeDefinition* def)
    {
        SgPipeline* p = SgPipelineCreate();
        SgPipelineLock(p);
        SgPipelineLockAddNodes(p, nullptr, def, nullptr);
        return SgPipelineUnlock(p);
    }
    // Members rather than locals, because the pipelines are built from their addresses and live
    // until TearDown.
    SgNodeDefinition renderNode, transformNode;
    SgPipeline* render = nullptr;
    SgPipeline* transform = nullptr;
    SgIm3DVertex vertices[8] = {};
};

TEST_F(SgIm3dTest, IndexedCountsRoundDownToWholePrimitives)
{
    const uint16_t indices[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    ASSERT_EQ(SgIm3DTransform(vertices, 8, nullptr, SG_IM3D_VERTEX_UV), vertices);
    // The test passes the UV flag alone; the other bit is added on the way to the transform node.
    EXPECT_EQ(g_transformFlags, SG_IM3D_VERTEX_UV | SG_IM3D_TRANSFORM_ADDED);
    EXPECT_EQ(SgIm3DRenderIndexedPrimitive(SG_PRIM_LINE_LIST, indices, 7), 1);
    EXPECT_EQ(SgIm3DRenderIndexedPrimitive(SG_PRIM_TRI_LIST, indices, 8), 1);
    // With no index list the count comes from the batch, here all 8 transformed vertices.
    EXPECT_EQ(SgIm3DRenderPrimitive(SG_PRIM_TRI_STRIP), 1);
    ASSERT_EQ(g_drawn.size(), 3u);
    EXPECT_EQ(g_drawn[0].count, 6u);   // 3 lines
    EXPECT_EQ(g_drawn[1].count, 6u);   // 2 triangles
    EXPECT_EQ(g_drawn[2].count, 8u);
    EXPECT_FALSE(g_drawn[2].indexed);
    EXPECT_EQ(SgIm3DRenderPrimitive(SG_PRIM_POINT_LIST), 0);
    EXPECT_EQ(TakeError(), (SgError{0, SG_ERR_IM3D_PRIMITIVE}));
    EXPECT_EQ(SgIm3DRenderPrimitive(9), 0);
    EXPECT_EQ(TakeError(), (SgError{0, SG_ERR_IM3D_PRIMITIVE}));
    EXPECT_EQ(SgIm3DEnd(), 1);
    // The first end closed the batch, so a second one finds nothing to close and returns 0.
    EXPECT_EQ(SgIm3DEnd(), 0);
}

TEST_F(SgIm3dTest, DrawingWithoutABatchAndOversizedBatchesAreRefused)
{
    EXPECT_EQ(SgIm3DEnd(), 0);
    EXPECT_EQ(SgIm3DRenderPrimitive(SG_PRIM_TRI_LIST), 0);
    EXPECT_EQ(TakeError(), (SgError{0, SG_ERR_IM3D_NO_BATCH}));
    // 65536 would wrap the 16-bit count to 0.
    EXPECT_EQ(SgIm3DTransform(vertices, 65536, nullptr, 0), nullptr);
    EXPECT_EQ(TakeError(), (SgError{0, SG_ERR_IM3D_TOO_MANY_VERTICES}));
    // The refused transform opened no batch, so there is still none to end.
    EXPECT_EQ(SgIm3DEnd(), 0);
    EXPECT_TRUE(g_drawn.empty());
}

TEST_F(SgIm3dTest, NullRestoresTheDefaultPipeline)
{
    SgPipeline* defaultRender = SgIm3DGetModule()->defaultRender[SG_IM3D_SLOT_TRI_LIST];
    ASSERT_NE(defaultRender, nullptr);
    // Passing null returns the default now in force, not null.
    EXPECT_EQ(SgIm3DSetRenderPipeline(nullptr, SG_PRIM_TRI_LIST), defaultRender);
    EXPECT_EQ(SgIm3DSetRenderPipeline(render, SG_PRIM_POINT_LIST), render);
    EXPECT_EQ(SgIm3DSetRenderPipeline(render, 0), nullptr);
    EXPECT_EQ(TakeError(), (SgError{0, SG_ERR_IM3D_PRIMITIVE}));
    // the device default draws (nothing) and succeeds
    SgIm3DTransform(vertices, 3, nullptr, 0);
    EXPECT_EQ(SgIm3DRenderPrimitive(SG_PRIM_TRI_LIST), 1);
    SgIm3DEnd();
}

class SgSkinSplitTest : public SceneTest {};

// The memory stream starts with no buffer and hands its own over on close. That buffer must be
// released with SgFree, so the bytes are copied out first.
std::vector<uint8_t> Written(const SgSkin& skin)
{
    SgMemoryArg arg = {nullptr, 0};
    SgStream* out = SgStreamOpen(SG_STREAM_MEMORY, SG_STREAM_WRITE, &arg);
    EXPECT_EQ(SgSkinSplitDataStreamWrite(out, &skin), out);
    SgMemoryArg result = {};
    SgStreamClose(out, &result);
    std::vector<uint8_t> bytes(result.start, result.start + result.length);
    SgFree(result.start);
    return bytes;
}

TEST_F(SgSkinSplitTest, WritesAndReadsBack)
{
    SgSkin skin = {};
    // The bone count is not in the block, so it must be set before reading. Here 10 bone bytes, 2
    // * 2 mesh bytes and 2 * 3 run bytes make 20. Filled with 1 to 20, the mesh table starts at 11
    // and the run table at 15; the 12-byte header brings the size to 32.
    skin.numBones = 10;
    testkit::ByteWriter w;
    w.I32(4).I32(2).I32(3);
    for (int i = 0; i < 20; i++)
        w.U8(static_cast<uint8_t>(i + 1));
    ReadStream in(w.Data());
    ASSERT_EQ(SgSkinSplitDataStreamRead(in, &skin), static_cast<SgStream*>(in));
    EXPECT_EQ(skin.boneLimit, 4u);
    EXPECT_EQ(skin.meshTable[0], 11);
    EXPECT_EQ(skin.runTable[0], 15);
    EXPECT_EQ(SgSkinSplitDataStreamSize(&skin), 32);
    EXPECT_EQ(Written(skin), w.Data());

    // A mesh count of 0 or less leaves the block alone.
    for (int32_t meshes : {0, -1}) {
        testkit::ByteWriter empty;
        empty.I32(9).I32(meshes).I32(0);
        ReadStream in2(empty.Data());
        ASSERT_NE(SgSkinSplitDataStreamRead(in2, &skin), nullptr) << meshes;
        EXPECT_EQ(skin.boneLimit, 4u);
        EXPECT_EQ(skin.numMeshes, 2);
        EXPECT_EQ(skin.meshTable[0], 11);
    }
    SgSkinSplitDataRelease(&skin);
    EXPECT_EQ(SgSkinSplitDataStreamSize(&skin), 12);
    EXPECT_EQ(Written(skin).size(), 12u);
}

TEST_F(SgSkinSplitTest, RefusesNegativeRunCountsAndShortBlocks)
{
    struct Case {
        int32_t meshes, runs, bytes;
    };
    // The second case is one byte short of the 20 it needs. In the third, twice each count adds up
    // to 2^32, which wraps to 0 in 32 bits and would make a huge block look tiny.
    const Case cases[] = {{1, -1, 100}, {2, 3, 19}, {0x40000000, 0x40000000, 8}};
    for (const Case& c : cases) {
        SgSkin skin = {};
        skin.numBones = 10;
        testkit::ByteWriter w;
        w.I32(4).I32(c.meshes).I32(c.runs).Zeros(static_cast<size_t>(c.bytes));
        ReadStream in(w.Data());
        EXPECT_EQ(SgSkinSplitDataStreamRead(in, &skin), nullptr) << c.meshes << " " << c.runs;
        EXPECT_EQ(skin.splitBlock, nullptr);
    }
    testkit::ByteWriter cut;
    // The header ends after two of its three integers.
    cut.I32(4).I32(1);
    ReadStream in(cut.Data());
    SgSkin skin = {};
    EXPECT_EQ(SgSkinSplitDataStreamRead(in, &skin), nullptr);
}

} // namespace
