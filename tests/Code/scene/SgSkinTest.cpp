/*
 * Tests skins from their chunk form through to the matrices and weights used for drawing. Payloads
 * are built by hand with ChunkWriter, wrapped in an extension chunk and read through the geometry
 * or atomic registry, then written back and compared byte by byte. Other tests create skins
 * directly to check weight packing, vertex blending and the per-frame matrix cache. The fixture
 * destroys the geometries it made, while the tests destroy their atomics and any skin they did not
 * give to a geometry.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Code/scene/SgAnimHierarchy.h"
#include "Code/scene/SgAtomic.h"
#include "Code/scene/SgEngine.h"
#include "Code/scene/SgGeometry.h"
#include "Code/scene/SgMemory.h"
#include "Code/scene/SgPlugin.h"
#include "Code/scene/SgSkin.h"
#include "tests/Code/scene/SceneFixture.h"
#include "testkit/ChunkWriter.h"
#include "testkit/SceneDevice.h"

namespace {

class SgSkinTest : public SceneTest {
protected:
    void RegisterPlugins() override
    {
        // The scene object modules are attached before the skin plug-in, which extends their
        // geometry and atomic registries.
        testkit::AttachSceneObjectModules();
        ASSERT_EQ(SgSkinPluginAttach(), 1);
    }
    void TearDown() override
    {
        // The geometries go before the base class shuts the scene down, since destroying them
        // still needs the engine and its plug-ins.
        for (SgGeometry* g : m_geometries)
            SgGeometryDestroy(g);
        SceneTest::TearDown();
    }

    // The fixture keeps the pointer and destroys it in TearDown, so a test must not destroy the
    // geometry itself.
    SgGeometry* Geometry(int32_t numVertices, uint32_t flags = 0)
    {
        SgGeometry* g = SgGeometryCreate(numVertices, 0, flags);
        m_geometries.push_back(g);
        return g;
    }

    // The geometry's extension chunk holding one skin chunk with this payload.
    static std::vector<uint8_t> Extension(const std::vector<uint8_t>& skinPayload)
    {
        testkit::ChunkWriter w;
        w.Begin(testkit::kChunkExtension).Chunk(SG_PLUGIN_SKIN, skinPayload).End();
        return w.Take();
    }

    static bool Read(SgGeometry* g, const std::vector<uint8_t>& extension)
    {
        ReadStream in(extension);
        return SgRegistryReadExtension(&sgGeometryRegistry, in, g) != nullptr;
    }

    static std::vector<uint8_t> Write(const SgGeometry* g)
    {
        SgMemoryArg arg = {nullptr, 0};
        SgStream* out = SgStreamOpen(SG_STREAM_MEMORY, SG_STREAM_WRITE, &arg);
        EXPECT_NE(SgRegistryWriteExtension(&sgGeometryRegistry, out, g), nullptr);
        SgMemoryArg written = {};
        // Closing hands the stream's buffer to the caller, so the bytes are copied out and the
        // buffer is released with SgFree.
        SgStreamClose(out, &written);
        std::vector<uint8_t> bytes(written.start, written.start + written.length);
        SgFree(written.start);
        return bytes;
    }

    std::vector<SgGeometry*> m_geometries;
};

// Writes a 64-byte matrix: three axis rows and a position row, each with a fourth word. The axes
// are those of the identity and only pos.x varies, so a test can tell by it which bone a matrix
// belongs to.
void Matrix(testkit::ChunkWriter& w, float tx)
{
    w.Floats({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, tx, 0, 0, 1});
}

TEST_F(SgSkinTest, OlderFormDerivesMaximumWeightsAndUsedBones)
{
    SgGeometry* g = Geometry(4);
    testkit::ChunkWriter w;
    w.U32(3);   // three bones, no used-bone count, older form
    // One word per vertex holds four bone numbers, the lowest byte belonging to the first weight.
    // With all the weight on that slot, the vertices use bones 2, 0, 2 and 1, and the derived list
    // keeps the order of first use: 2, 0, 1.
    for (uint32_t bones : {0x00000002u, 0x00000100u, 0x00000002u, 0x00000001u})
        w.U32(bones);
    for (int v = 0; v < 4; v++)
        w.Floats({1, 0, 0, 0});
    for (int b = 0; b < 3; b++) {
        // A filler word stands before each matrix and has to be skipped. If it were not, the
        // position of bone 2 checked below would be off.
        w.U32(0xDEADBEEF);
        Matrix(w, float(b));
    }
    ASSERT_TRUE(Read(g, Extension(w.Take())));
    SgSkin* skin = SgSkinGeometryGetSkin(g);
    ASSERT_NE(skin, nullptr);
    EXPECT_EQ(skin->maxWeightsPerVertex, 1u);
    ASSERT_EQ(skin->numUsedBones, 3u);
    EXPECT_EQ(skin->usedBones[0], 2);
    EXPECT_EQ(skin->usedBones[1], 0);
    EXPECT_EQ(skin->usedBones[2], 1);
    EXPECT_EQ(SgSkinGetInverseBoneMatrices(skin)[2].pos.x, 2.0f);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(skin->inverseMatrices) % 16, 0u);
    // Written back in the newer form.
    const std::vector<uint8_t> bytes = Write(g);
    // Two 12-byte chunk headers, then the header word, 3 used-bone bytes, 4 vertices of 4 index
    // and 16 weight bytes, 3 matrices and the 12 bytes of an empty split: 24 + 291 = 315.
    EXPECT_EQ(bytes.size(), 12u + 12u + (4 + 3 + 4 * 20 + 3 * 64 + 12));
}

TEST_F(SgSkinTest, NewerFormRoundTripsWithSplitTables)
{
    SgGeometry* g = Geometry(2);
    testkit::ChunkWriter w;
    // The header word packs the bone count in its lowest byte, then the used-bone count, then the
    // maximum weights per vertex. The used-bone list follows, one byte per bone.
    w.U32(2 | (2 << 8) | (2 << 16)).U8(1).U8(0);
    w.U32(0x0001).U32(0x0100);
    w.Floats({0.25f, 0.75f, 0, 0}).Floats({0.5f, 0.5f, 0, 0});
    Matrix(w, 1);
    Matrix(w, 2);
    // The tail is bone limit, mesh count and run count, then a block of one byte per bone and two
    // per mesh and per run: 2 + 2 + 4 = 8 bytes. The 16-bit values are stored low byte first, so
    // the mesh table starts with 0x02.
    w.U32(20).I32(1).I32(2).U8(7).U8(8).U16(0x0102).U16(0x0304).U16(0x0506);
    const std::vector<uint8_t> extension = Extension(w.Take());
    ASSERT_TRUE(Read(g, extension));
    SgSkin* skin = SgSkinGeometryGetSkin(g);
    ASSERT_NE(skin, nullptr);
    EXPECT_EQ(skin->boneLimit, 20u);
    EXPECT_EQ(skin->numMeshes, 1);
    EXPECT_EQ(skin->meshTable[0], 0x02);
    // Setting the skin sorted the first vertex's weights, its bone bytes with them.
    EXPECT_EQ(skin->vertexWeights[0].w[0], 0.75f);
    EXPECT_EQ(skin->vertexBoneIndices[0], 0x0100u);

    std::vector<uint8_t> expected = extension;
    // The written form carries the sorted weights.
    const size_t firstVertex = 12 + 12 + 4 + 2;
    // All index words come before all weights, so with two vertices the first vertex's weights
    // start 8 bytes after its indices. Its weights 0.25 and 0.75 on bones 1 and 0 become 0.75 and
    // 0.25 on bones 0 and 1.
    memcpy(&expected[firstVertex], "\x00\x01\x00\x00", 4);
    const float sorted[4] = {0.75f, 0.25f, 0, 0};
    memcpy(&expected[firstVertex + 8], sorted, 16);
    EXPECT_EQ(Write(g), expected);
}

// The skin chunk ends with the split data, read, sized and written by the split-data operations.
TEST_F(SgSkinTest, SplitDataOfTheChunkGoesThroughTheSplitOperations)
{
    auto payload = [](int32_t limit, int32_t meshes, int32_t runs, std::vector<uint8_t> block) {
        testkit::ChunkWriter w;
        w.U32(1 | (1 << 8) | (1 << 16)).U8(0);
        w.U32(0).Floats({1, 0, 0, 0});
        Matrix(w, 0);
        w.I32(limit).I32(meshes).I32(runs).Bytes(block);
        return w.Take();
    };
    // A negative mesh count reads as a skin without split data; the chunk written back has an empty split.
    SgGeometry* g = Geometry(1);
    ASSERT_TRUE(Read(g, Extension(payload(6, -3, 5, {}))));
    SgSkin* skin = SgSkinGeometryGetSkin(g);
    ASSERT_NE(skin, nullptr);
    EXPECT_EQ(skin->numMeshes, 0);
    EXPECT_EQ(skin->splitBlock, nullptr);
    EXPECT_EQ(skin->boneLimit, 0u);
    EXPECT_EQ(Write(g), Extension(payload(0, 0, 0, {})));

    // One bone, two meshes, one run: the block holds 1 + 4 + 2 bytes and travels whole.
    SgGeometry* split = Geometry(1);
    // The block is one bone byte (9), two bytes for each of the two meshes (1 to 4) and two for
    // the run (5, 6), which is why the run table starts with 5.
    const std::vector<uint8_t> withSplit = Extension(payload(6, 2, 1, {9, 1, 2, 3, 4, 5, 6}));
    ASSERT_TRUE(Read(split, withSplit));
    skin = SgSkinGeometryGetSkin(split);
    ASSERT_NE(skin, nullptr);
    EXPECT_EQ(skin->boneLimit, 6u);
    EXPECT_EQ(skin->runTable[0], 5);
    EXPECT_EQ(Write(split), withSplit);

    // A block the chunk does not hold fails the skin.
    SgGeometry* cut = Geometry(1);
    // Only 2 of the 7 block bytes are there. The refusal may show as a failed read or as a
    // geometry without a skin, and either one satisfies the test.
    EXPECT_FALSE(Read(cut, Extension(payload(6, 2, 1, {9, 1}))) && SgSkinGeometryGetSkin(cut));
    TakeError();
}

TEST_F(SgSkinTest, BadSkinsAreRefused)
{
    auto payload = [](uint32_t header, uint32_t index, int vertexBytesCut) {
        testkit::ChunkWriter w;
        w.U32(header).U8(0);
        w.U32(index).Floats({1, 0, 0, 0});
        Matrix(w, 0);
        w.U32(0).I32(0).I32(0);
        std::vector<uint8_t> bytes = w.Take();
        // Cutting 10 bytes leaves 2 of the 12-byte tail, so the matrices are complete and the
        // chunk runs out in the split counts.
        bytes.resize(bytes.size() - vertexBytesCut);
        return bytes;
    };
    const struct {
        const char* what;
        std::vector<uint8_t> skin;
    } cases[] = {
        {"bone index past the bone count", payload(1 | (1 << 8) | (1 << 16), 0x01, 0)},
        {"short chunk", payload(1 | (1 << 8) | (1 << 16), 0x00, 10)},
        {"more used bones than bones", payload(1 | (2 << 8) | (1 << 16), 0x00, 0)},
    };
    for (const auto& c : cases) {
        SgGeometry* g = Geometry(1);
        EXPECT_FALSE(Read(g, Extension(c.skin)) && SgSkinGeometryGetSkin(g)) << c.what;
        EXPECT_EQ(SgSkinGeometryGetSkin(g), nullptr) << c.what;
    }
    // The second slot names bone 3 with a weight of 0.5, but the skin has only 2 bones, so
    // creation must return null.
    const uint32_t index = 0x0300;
    const SgSkinWeights weights = {{0.5f, 0.5f, 0, 0}};
    EXPECT_EQ(SgSkinCreate(1, 2, &weights, &index, nullptr), nullptr);
    TakeError();
}

TEST_F(SgSkinTest, ACopiedGeometryIsNotSkinned)
{
    SgGeometry* a = Geometry(1);
    const SgSkinWeights weights = {{1, 0, 0, 0}};
    // The skin now belongs to the geometry, so the test does not destroy it. Copying the pointer
    // along would leave two geometries holding one skin.
    SgSkinGeometrySetSkin(a, SgSkinCreate(1, 1, &weights, nullptr, nullptr));
    SgGeometry* b = Geometry(1);
    ASSERT_NE(SgRegistryCopy(&sgGeometryRegistry, b, a), nullptr);
    EXPECT_NE(SgSkinGeometryGetSkin(a), nullptr);
    EXPECT_EQ(SgSkinGeometryGetSkin(b), nullptr);
}

TEST_F(SgSkinTest, WeightForms)
{
    // Byte weights keep three values, divided by their sum, scaled by 255 and cut to whole
    // numbers. In the second case the sum without the fourth weight is 0.9, so 0.5 gives 141.67
    // and is stored as 141, and 0.1 gives 28.
    const struct {
        SgSkinWeights w;
        uint8_t bytes[4];
    } cases[] = {
        {{{0.6f, 0.4f, 0, 0}}, {153, 102, 0, 0}},
        {{{0.5f, 0.3f, 0.1f, 0.1f}}, {141, 85, 28, 0}},
        {{{1, 0, 0, 0}}, {255, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        uint8_t out[4];
        SgSkinPackByteWeights(c.w, out);
        for (int k = 0; k < 4; k++)
            EXPECT_EQ(out[k], c.bytes[k]) << c.w.w[0] << " " << k;
    }
    uint16_t wide[4];
    SgSkinPackWideWeights({{0.5f, 0.25f, 0.125f, 0.125f}}, wide);
    // Wide weights keep all four values, scaled by 65535 and cut: 0.5 gives 32767.5, stored as
    // 32767.
    EXPECT_EQ(wide[0], 32767);
    EXPECT_EQ(wide[3], 8191);

    // The two values sit on either side of the limit, and 0.07 itself already needs wide weights.
    // Only the second vertex reaches it, so the check has to look past the first one.
    for (float fourth : {0.0699f, 0.07f}) {
        const SgSkinWeights w[2] = {{{0.4f, 0.3f, 0.25f, 0.05f}}, {{0.4f, 0.3f, 0.3f - fourth, fourth}}};
        SgSkin* skin = SgSkinCreate(2, 4, w, nullptr, nullptr);
        ASSERT_NE(skin, nullptr);
        EXPECT_EQ(skin->maxWeightsPerVertex, 4u);
        EXPECT_EQ(SgSkinNeedsWideWeights(skin, 2), fourth >= 0.07f) << fourth;
        SgSkinDestroy(skin);
    }
}

TEST_F(SgSkinTest, CpuDeformationBlendsTheBoneMatrices)
{
    const SgSkinWeights weights[4] = {
        {{0.5f, 0.5f, 0, 0}}, {{1, 0, 0, 0}}, {{0, 1, 0, 0}}, {{0.75f, 0, 0.25f, 0}}};
    const uint32_t indices[4] = {0x0100, 0x0001, 0x0001, 0x000100};
    // The skin is not set on a geometry, so its weights stay unsorted. That lets the last two
    // vertices have a zero weight ahead of a nonzero one.
    SgSkin* skin = SgSkinCreate(4, 2, weights, indices, nullptr);
    ASSERT_NE(skin, nullptr);
    SgMatrix m[2];
    SgMatrixSetIdentity(&m[0]);
    SgMatrixSetIdentity(&m[1]);
    m[0].pos = {10, 0, 0};
    const SgV3d axis = {0, 0, 1};
    SgMatrixRotate(&m[1], &axis, 90, SG_COMBINE_REPLACE);
    const SgV3d positions[4] = {{1, 0, 0}, {1, 0, 0}, {1, 0, 0}, {1, 0, 0}};
    const SgV3d normals[4] = {{1, 0, 0}, {1, 0, 0}, {1, 0, 0}, {1, 0, 0}};
    SgV3d out[4] = {{7, 7, 7}, {7, 7, 7}, {7, 7, 7}, {7, 7, 7}}, outN[4] = {};
    SgSkinDeformVertices(skin, m, positions, normals, out, outN, 0, 4);
    EXPECT_NEAR(out[0].x, 5.5f, 1e-5f);   // half of (11, 0) and half of (0, 1)
    EXPECT_NEAR(out[0].y, 0.5f, 1e-5f);
    EXPECT_NEAR(outN[0].x, 0.5f, 1e-5f) << "normals skip the translation";
    EXPECT_NEAR(out[1].y, 1.0f, 1e-5f);
    EXPECT_EQ(out[2].x, 7.0f) << "a first weight of 0 keeps the old contents";
    // The blend stops at the second weight, giving 0.75 * 11 = 8.25. Counting the third weight,
    // also on bone 0, would give 11.
    EXPECT_NEAR(out[3].x, 0.75f * 11, 1e-5f) << "weights after a zero one do not count";
    SgSkinDestroy(skin);
}

// The older form stored with atomics: bone count, skipped word, indices, weights, per bone 12 skipped bytes + matrix.
std::vector<uint8_t> AtomicSkinPayload(const std::vector<uint32_t>& indices, uint32_t numBones)
{
    testkit::ChunkWriter w;
    w.U32(numBones).U32(0xDEADBEEF);
    for (uint32_t i : indices)
        w.U32(i);
    for (size_t v = 0; v < indices.size(); v++)
        w.Floats({1, 0, 0, 0});
    for (uint32_t b = 0; b < numBones; b++) {
        w.U32(1).U32(2).U32(3);
        // The offset of 10 marks matrices read from an atomic's chunk, so bone 1 has pos.x 11.
        Matrix(w, float(b) + 10);
    }
    return w.Take();
}

// Wraps the payload like the geometry tests do, but reads it through the atomic registry. The
// atomic must already have its geometry, because the skin ends up there.
bool ReadAtomicExtension(SgAtomic* atomic, const std::vector<uint8_t>& payload)
{
    testkit::ChunkWriter w;
    w.Begin(testkit::kChunkExtension).Chunk(SG_PLUGIN_SKIN, payload).End();
    const std::vector<uint8_t> bytes = w.Take();
    ReadStream in(bytes);
    return SgRegistryReadExtension(&sgAtomicRegistry, in, atomic) != nullptr;
}

TEST_F(SgSkinTest, AtomicOlderFormSetsTheGeometrySkinAndChecksBoneIndices)
{
    struct Case {
        std::vector<uint32_t> indices;
        uint32_t numBones;
        bool ok;
    };
    const Case cases[] = {
        {{1, 0, 1}, 2, true},
        {{1, 2, 0}, 2, false},    // bone 2 of 2
        {{0, 0, 0}, 300, false},  // more bones than bytes can name
    };
    for (const Case& c : cases) {
        SgGeometry* g = Geometry(3);
        SgAtomic* atomic = SgAtomicCreate();
        SgAtomicSetGeometry(atomic, g, 0);
        EXPECT_EQ(ReadAtomicExtension(atomic, AtomicSkinPayload(c.indices, c.numBones)), c.ok) << c.numBones;
        SgSkin* skin = SgSkinGeometryGetSkin(g);
        EXPECT_EQ(skin != nullptr, c.ok);
        EXPECT_EQ(AtomicHasSkin(atomic), c.ok);
        if (skin) {
            EXPECT_EQ(skin->maxWeightsPerVertex, 1u);
            ASSERT_EQ(skin->numUsedBones, 2u);
            EXPECT_EQ(skin->usedBones[0], 1);
            EXPECT_EQ(skin->inverseMatrices[1].pos.x, 11.0f);
            // a geometry already skinned skips the atomic's copy
            EXPECT_TRUE(ReadAtomicExtension(atomic, AtomicSkinPayload({0, 0, 0}, 5)));
            EXPECT_EQ(SgSkinGeometryGetSkin(g), skin);
        }
        // The atomic goes while its geometry still exists; the geometry is destroyed later in
        // TearDown.
        SgAtomicDestroy(atomic);
    }
    EXPECT_FALSE(AtomicHasSkin(nullptr));
}

// Keeps a hierarchy and its matrices together on the stack. The hierarchy only points at the
// array, so this must outlive every use through an atomic. The matrices are aligned to 16 bytes.
struct TestHierarchy {
    SgAnimHierarchy hierarchy = {};
    alignas(16) SgMatrix matrices[3];
};

SgMatrix Translation(float x, float y, float z)
{
    SgMatrix m;
    SgMatrixSetIdentity(&m);
    m.pos = {x, y, z};
    // Cleared because the matrix stops being an identity once the position is set, and a leftover
    // identity mark would misdescribe it.
    m.flags = 0;
    return m;
}

TEST_F(SgSkinTest, SkinningMatricesAreComputedOncePerHierarchyPerFrame)
{
    SgGeometry* g = Geometry(1);
    const SgMatrix inverse[3] = {Translation(-1, 0, 0), Translation(0, -2, 0), Translation(0, 0, -3)};
    const uint32_t index = 0;
    const SgSkinWeights weight = {{1, 0, 0, 0}};
    SgSkinGeometrySetSkin(g, SgSkinCreate(1, 3, &weight, &index, inverse));
    TestHierarchy th;
    th.hierarchy.flags = SG_ANIM_HIERARCHY_LOCAL_SPACE;
    th.hierarchy.numNodes = 3;
    th.hierarchy.matrices = th.matrices;
    th.matrices[0] = Translation(5, 0, 0);
    th.matrices[1] = Translation(0, 7, 0);
    th.matrices[2] = Translation(0, 0, 0);
    th.matrices[2].right.x = std::nanf("");   // replaced by the previous bone's matrix

    SgAtomic* a = SgAtomicCreate();
    SgAtomic* b = SgAtomicCreate();
    SgAtomicSetGeometry(a, g, 0);
    SgAtomicSetGeometry(b, g, 0);
    EXPECT_EQ(SgSkinAtomicGetSkinningMatrices(a), nullptr) << "no hierarchy yet";
    SgSkinAtomicSetHierarchy(a, &th.hierarchy);
    SgSkinAtomicSetHierarchy(b, &th.hierarchy);
    // A clone takes over the hierarchy pointer, not a copy of the hierarchy, and destroying the
    // clone leaves the hierarchy usable for the other atomics.
    SgAtomic* copy = SgAtomicClone(a);
    EXPECT_EQ(SgSkinAtomicGetHierarchy(copy), &th.hierarchy);
    SgAtomicDestroy(copy);

    // Drops any earlier result, so the first request below has to compute and the counts start
    // from a known state.
    SgSkinInvalidateMatrixCache();
    const uint32_t before = SgSkinMatrixComputeCount();
    const SgMatrix* m = SgSkinAtomicGetSkinningMatrices(a);
    ASSERT_NE(m, nullptr);
    // Each result is the inverse matrix combined with the node matrix: -1 + 5 = 4 and -2 + 7 = 5.
    // Bone 2 has a NaN, so it takes bone 1's node matrix and ends at y = 7, z = -3.
    EXPECT_FLOAT_EQ(m[0].pos.x, 4.0f);
    EXPECT_FLOAT_EQ(m[1].pos.y, 5.0f);
    EXPECT_FLOAT_EQ(m[2].pos.y, 7.0f);
    EXPECT_FLOAT_EQ(m[2].pos.z, -3.0f);
    EXPECT_EQ(m[1].flags, 0u);
    EXPECT_EQ(SgSkinAtomicGetSkinningMatrices(b), m);
    EXPECT_EQ(SgSkinMatrixComputeCount(), before + 1) << "the second atomic reuses the array";
    // A new frame number makes the cached array stale, although the hierarchy itself has not
    // changed.
    sgEngine->renderFrame++;
    SgSkinAtomicGetSkinningMatrices(b);
    EXPECT_EQ(SgSkinMatrixComputeCount(), before + 2);

    // Each bone takes 12 floats, three rows of four, with one position component closing each row.
    float palette[2 * 12];
    SgSkinPackPalette(m, 2, palette);
    EXPECT_FLOAT_EQ(palette[3], 4.0f);        // row x ends with pos.x
    EXPECT_FLOAT_EQ(palette[12 + 7], 5.0f);   // second bone, row y ends with pos.y
    EXPECT_FLOAT_EQ(palette[0], 1.0f);
    SgAtomicDestroy(a);
    SgAtomicDestroy(b);
}

} // namespace
