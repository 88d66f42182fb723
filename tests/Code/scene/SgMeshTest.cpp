/*
 * Checks how triangle lists become mesh headers, either as reordered lists (flag 0) or as strips
 * (flag 1). List output has one defined order and is compared index by index, while most strip
 * results are expanded back to triangles and compared as sorted sets, because many strips are
 * valid for the same input. Larger cases are generated from fixed seeds or grids and checked
 * against a slow reference or a record of what was added. The tests hand each triangle list to the
 * build and don't touch it afterwards, but destroy the returned header themselves.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <array>
#include <map>
#include <vector>

#include "Code/scene/SgMaterial.h"
#include "Code/scene/SgMemory.h"
#include "Code/scene/SgMesh.h"
#include "Code/scene/SgStrip.h"
#include "tests/Code/scene/SceneFixture.h"
#include "testkit/Rng.h"
#include "testkit/SceneDevice.h"

namespace {

using Tri = std::array<uint16_t, 3>;

class SgMeshTest : public SceneTest {
protected:
    void RegisterPlugins() override { testkit::AttachSceneObjectModules(); }

    // Builds a list with one material for all its triangles. The initial size of 0 is only a
    // starting point, as the list takes more triangles than that.
    static SgTriangleList* ListOf(const std::vector<Tri>& tris, SgMaterial* material = nullptr)
    {
        SgTriangleList* list = SgTriangleListCreate(0);
        for (const Tri& t : tris)
            SgTriangleListAdd(list, material, t[0], t[1], t[2]);
        return list;
    }

    // Copies the indices of one mesh, so the result stays usable after the header is destroyed.
    static std::vector<uint16_t> Indices(SgMeshHeader* h, int mesh = 0)
    {
        SgMesh* m = &SgMeshHeaderGetMeshes(h)[mesh];
        return std::vector<uint16_t>(m->indices, m->indices + m->numIndices);
    }
};

// Triangles of a strip with their winding, each rotated to start at its smallest index; degenerates dropped.
std::vector<Tri> Expand(const std::vector<uint16_t>& strip)
{
    std::vector<Tri> out;
    // Writing the bound as i + 2 < size avoids an unsigned wrap for strips shorter than two
    // indices.
    for (size_t i = 0; i + 2 < strip.size(); i++) {
        // Winding alternates along a strip, so odd positions swap their first two indices. For 0 1
        // 2 3 this gives (0,1,2) and then (2,1,3) instead of (1,2,3).
        Tri t = (i & 1) ? Tri{strip[i + 1], strip[i], strip[i + 2]} : Tri{strip[i], strip[i + 1], strip[i + 2]};
        if (t[0] == t[1] || t[1] == t[2] || t[0] == t[2])
            continue;
        // Rotating keeps the winding, where sorting the three indices would lose it: (2,1,3)
        // becomes (1,3,2), not (1,2,3).
        std::rotate(t.begin(), std::min_element(t.begin(), t.end()), t.end());
        out.push_back(t);
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Brings input triangles to the same form as Expand, so the two can be compared directly. It
// doesn't drop degenerates, so callers must leave them out.
std::vector<Tri> Normalised(std::vector<Tri> tris)
{
    for (Tri& t : tris)
        std::rotate(t.begin(), std::min_element(t.begin(), t.end()), t.end());
    std::sort(tris.begin(), tris.end());
    return tris;
}

TEST_F(SgMeshTest, ListMeshesEmitTrianglesInPassesWithoutSharedVertices)
{
    struct Case {
        std::vector<Tri> in;
        std::vector<uint16_t> out;
    };
    // In the second case (1,6,7) shares vertex 1 with (0,1,2), so it waits for the second pass
    // while (3,4,5) moves ahead. In the third the duplicate shares all its vertices with the first
    // copy and waits in the same way.
    const Case cases[] = {
        {{{0, 1, 2}, {2, 3, 0}}, {0, 1, 2, 2, 3, 0}},
        {{{0, 1, 2}, {1, 6, 7}, {3, 4, 5}}, {0, 1, 2, 3, 4, 5, 1, 6, 7}},
        {{{0, 1, 2}, {0, 1, 2}, {5, 6, 7}}, {0, 1, 2, 5, 6, 7, 0, 1, 2}},
    };
    for (const Case& c : cases) {
        SgMeshHeader* h = SgMeshHeaderBuild(ListOf(c.in), 0);
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(h->flags, SG_MESH_TRILIST);
        EXPECT_EQ(h->numMeshes, 1);
        EXPECT_EQ(h->totalIndices, c.out.size());
        EXPECT_EQ(Indices(h), c.out);
        SgMeshHeaderDestroy(h);
    }
}

// The passes as the plain definition gives them: pass after pass over the remaining triangles.
std::vector<uint16_t> PassesByDefinition(const std::vector<uint16_t>& in)
{
    const size_t count = in.size() / 3;
    std::vector<uint16_t> out;
    std::vector<bool> emitted(count, false);
    // Ends because each pass starts with no vertex used, so at least the first remaining triangle
    // is emitted.
    while (out.size() < 3 * count) {
        std::vector<bool> used(65536, false);
        for (size_t t = 0; t < count; t++) {
            const uint16_t* v = &in[3 * t];
            // The vertices are tested before they are marked, so a triangle that repeats an index
            // doesn't block itself.
            if (emitted[t] || used[v[0]] || used[v[1]] || used[v[2]])
                continue;
            used[v[0]] = used[v[1]] = used[v[2]] = true;
            out.insert(out.end(), v, v + 3);
            emitted[t] = true;
        }
    }
    return out;
}

TEST_F(SgMeshTest, PassOrderMatchesThePassDefinitionOnCrowdedMeshes)
{
    testkit::SeededRng rng(37);
    struct Shape {
        const char* what;
        uint32_t triangles;
        int32_t vertices;   // indices drawn from 0..vertices-1
    };
    // Few vertices give hundreds of passes per vertex (past the first 64), many vertices few passes.
    for (const Shape& shape : {Shape{"fan-like", 3000, 12}, Shape{"dense", 2000, 60}, Shape{"sparse", 3000, 3000},
                               Shape{"degenerate-heavy", 1500, 4}}) {
        SCOPED_TRACE(shape.what);
        std::vector<uint16_t> indices;
        for (uint32_t t = 0; t < 3 * shape.triangles; t++)
            indices.push_back(static_cast<uint16_t>(rng.Range(0, shape.vertices - 1)));
        // The reorder works in place, so the reference needs the untouched original.
        std::vector<uint16_t> reordered = indices;
        SgMeshReorderListIndices(reordered.data(), static_cast<uint32_t>(reordered.size()));
        EXPECT_EQ(reordered, PassesByDefinition(indices));
    }
}

// Every triangle on one vertex makes one pass per triangle; a model of that shape must not stall the loader.
TEST_F(SgMeshTest, TrianglesSharingOneVertexReorderInNearLinearTime)
{
    constexpr uint32_t kTriangles = 200000;
    std::vector<uint16_t> indices;
    for (uint32_t t = 0; t < kTriangles; t++) {
        // The modulus keeps the largest index at 60001, which fits 16 bits. Triangles 60000 apart
        // are therefore identical.
        const uint16_t other = static_cast<uint16_t>(1 + t % 60000);
        indices.insert(indices.end(), {0, other, static_cast<uint16_t>(other + 1)});
    }
    // The pass-by-pass walk takes hours on this input: the test run's own time-out is the hang guard, and
    // bench/MeshReorder.cpp measures the fan.
    SgMeshReorderListIndices(indices.data(), static_cast<uint32_t>(indices.size()));
    // Vertex 0 is in every triangle, so no pass can hold two and the output order must equal the
    // input order.
    for (uint32_t t = 0; t < kTriangles; t++)
        ASSERT_EQ(indices[3 * t + 1], static_cast<uint16_t>(1 + t % 60000)) << "one triangle a pass, in order";
}

TEST_F(SgMeshTest, MeshesFollowTheMaterialOrder)
{
    SgMaterial* opaque = SgMaterialCreate();
    SgMaterial* seeThrough = SgMaterialCreate();
    seeThrough->colour.alpha = 128;
    SgTriangleList* list = SgTriangleListCreate(4);
    SgTriangleListAdd(list, seeThrough, 0, 1, 2);
    SgTriangleListAdd(list, opaque, 3, 4, 5);
    // The expected order is no material, then opaque, then see-through, although the see-through
    // triangle is added first. The two opaque triangles end up in one mesh of six indices.
    SgTriangleListAdd(list, nullptr, 6, 7, 8);
    SgTriangleListAdd(list, opaque, 9, 10, 11);
    // A throwaway header reveals the current serial number. The build is the next header made, so
    // it must get the following number.
    SgMeshHeader* probe = SgMeshHeaderAllocate(0, 0);
    const uint16_t serialBefore = probe->serialNum;
    SgMeshHeaderDestroy(probe);
    SgMeshHeader* h = SgMeshHeaderBuild(list, 0);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->numMeshes, 3);
    SgMesh* meshes = SgMeshHeaderGetMeshes(h);
    EXPECT_EQ(meshes[0].material, nullptr);
    EXPECT_EQ(meshes[1].material, opaque);
    EXPECT_EQ(meshes[1].numIndices, 6u);
    EXPECT_EQ(meshes[2].material, seeThrough);
    EXPECT_EQ(h->serialNum, serialBefore + 1);
    SgMeshHeaderDestroy(h);
    SgMaterialDestroy(opaque);
    SgMaterialDestroy(seeThrough);

    // An empty list gives the shared empty header, and destroying that must have no effect. A null
    // list gives null instead.
    SgMeshHeader* empty = SgMeshHeaderBuild(SgTriangleListCreate(0), 1);
    EXPECT_EQ(empty, SgMeshHeaderEmpty());
    SgMeshHeaderDestroy(empty);   // survives
    EXPECT_EQ(SgMeshHeaderBuild(nullptr, 0), nullptr);
}

TEST_F(SgMeshTest, StripsOfSmallMeshes)
{
    SgMeshHeader* one = SgMeshHeaderBuild(ListOf({{0, 1, 2}}), 1);
    EXPECT_EQ(one->flags, SG_MESH_TRISTRIP);
    EXPECT_EQ(Indices(one), (std::vector<uint16_t>{0, 1, 2}));
    SgMeshHeaderDestroy(one);

    // Sharing edge 1-2 in opposite directions: one strip of four.
    SgMeshHeader* pair = SgMeshHeaderBuild(ListOf({{0, 1, 2}, {2, 1, 3}}), 1);
    EXPECT_EQ(pair->totalIndices, 4u);
    EXPECT_EQ(Expand(Indices(pair)), Normalised({{0, 1, 2}, {2, 1, 3}}));
    SgMeshHeaderDestroy(pair);

    // The same direction: not neighbours, joined with repeated indices.
    SgMeshHeader* apart = SgMeshHeaderBuild(ListOf({{0, 1, 2}, {1, 2, 3}}), 1);
    EXPECT_GT(apart->totalIndices, 4u);
    EXPECT_EQ(Expand(Indices(apart)), Normalised({{0, 1, 2}, {1, 2, 3}}));
    SgMeshHeaderDestroy(apart);

    // Four triangles without a common vertex still form one mesh, because they share a material.
    SgMeshHeader* isolated = SgMeshHeaderBuild(ListOf({{0, 1, 2}, {3, 4, 5}, {6, 7, 8}, {9, 10, 11}}), 1);
    EXPECT_EQ(isolated->numMeshes, 1);
    EXPECT_EQ(Expand(Indices(isolated)), Normalised({{0, 1, 2}, {3, 4, 5}, {6, 7, 8}, {9, 10, 11}}));
    SgMeshHeaderDestroy(isolated);
}

// Random grids with holes, flipped triangles, duplicates, degenerates and several materials: every strip expands to
// exactly the triangles of its material, with their winding.
TEST_F(SgMeshTest, StripsExpandToTheSameTrianglesWithTheirWinding)
{
    SgMaterial* materials[3] = {SgMaterialCreate(), SgMaterialCreate(), nullptr};
    materials[1]->colour.alpha = 10;
    for (uint64_t seed = 1; seed <= 60; seed++) {
        testkit::SeededRng rng(seed);
        const int w = rng.Range(1, 12);
        const int h = rng.Range(1, 12);
        std::map<SgMaterial*, std::vector<Tri>> expected;
        SgTriangleList* list = SgTriangleListCreate(0);
        // Records each triangle as it is added. Degenerates go into the list but not into the
        // expected set, since Expand drops them as well.
        auto add = [&](Tri t, SgMaterial* m) {
            SgTriangleListAdd(list, m, t[0], t[1], t[2]);
            if (t[0] != t[1] && t[1] != t[2] && t[0] != t[2])
                expected[m].push_back(t);
        };
        for (int y = 0; y < h; y++) {
            for (int x = 0; x < w; x++) {
                // The corners of one cell in rows of w + 1 vertices. With w = 3, cell (1,1) has a
                // = 5, b = 6, c = 9 and d = 10.
                const uint16_t a = static_cast<uint16_t>(y * (w + 1) + x);
                const uint16_t b = static_cast<uint16_t>(a + 1);
                const uint16_t c = static_cast<uint16_t>(a + w + 1);
                const uint16_t d = static_cast<uint16_t>(c + 1);
                // One cell in three draws from all three materials and the rest take the first, so
                // the first covers about 7 cells in 9 and still forms connected areas.
                SgMaterial* m = materials[rng.Range(0, 2) == 0 ? rng.Range(0, 2) : 0];
                for (Tri t : {Tri{a, b, c}, Tri{c, b, d}}) {
                    const int roll = rng.Range(0, 19);
                    if (roll == 0)
                        continue;   // hole
                    if (roll == 1)
                        std::swap(t[1], t[2]);   // flipped winding
                    add(t, m);
                    if (roll == 2)
                        add(t, m);   // duplicate
                }
            }
        }
        if (rng.Range(0, 3) == 0)
            add(Tri{0, 0, 1}, materials[0]);   // degenerate input
        // Read before the build is given the list. It can be 0, for example when both triangles of
        // a 1 by 1 grid are holes.
        const uint32_t count = list->count;
        SgMeshHeader* header = SgMeshHeaderBuild(list, 1);
        if (count == 0) {
            EXPECT_EQ(header, SgMeshHeaderEmpty());
            continue;
        }
        ASSERT_NE(header, nullptr);
        uint32_t total = 0;
        for (uint16_t i = 0; i < header->numMeshes; i++) {
            SgMesh* mesh = &SgMeshHeaderGetMeshes(header)[i];
            total += mesh->numIndices;
            std::vector<Tri> got = Expand(std::vector<uint16_t>(mesh->indices, mesh->indices + mesh->numIndices));
            EXPECT_EQ(got, Normalised(expected[mesh->material])) << "seed " << seed << " mesh " << i;
            // Erasing makes a second mesh with the same material fail, as it would be compared
            // with an empty set. Whatever is left after the loop belongs to a material that got no
            // mesh.
            expected.erase(mesh->material);
        }
        for (auto& [m, tris] : expected)
            EXPECT_TRUE(tris.empty()) << "seed " << seed << ": a material lost its triangles";
        EXPECT_EQ(total, header->totalIndices);
        SgMeshHeaderDestroy(header);
    }
    SgMaterialDestroy(materials[0]);
    SgMaterialDestroy(materials[1]);
}

TEST_F(SgMeshTest, BinMeshChunkSizeAndMaterialIndices)
{
    // One material is listed twice and the other not at all, to pin how a material is turned into
    // an index when written.
    SgMaterial* listed = SgMaterialCreate();
    SgMaterial* unlisted = SgMaterialCreate();
    SgMaterialList list;
    SgMaterialListInit(&list);
    SgMaterialListAppend(&list, listed);
    SgMaterialListAppend(&list, listed);
    SgTriangleList* tris = SgTriangleListCreate(2);
    SgTriangleListAdd(tris, listed, 0, 1, 2);
    SgTriangleListAdd(tris, unlisted, 2, 1, 3);
    SgMeshHeader* h = SgMeshHeaderBuild(tris, 0);
    ASSERT_EQ(h->numMeshes, 2);
    // 12 bytes of header, 8 for each of the two meshes and 4 for each of the six indices make 52.
    // Indices are 16 bits in memory but 32 bits in the stream.
    EXPECT_EQ(SgMeshHeaderStreamSize(h, nullptr), 12 + 16 + 24);

    std::vector<uint8_t> buffer(64);
    SgMemoryArg arg = {buffer.data(), static_cast<uint32_t>(buffer.size())};
    SgStream* out = SgStreamOpen(SG_STREAM_MEMORY, SG_STREAM_WRITE, &arg);
    ASSERT_NE(SgMeshHeaderStreamWrite(h, nullptr, out, &list), nullptr);
    // The bytes come from the buffer reported on close, which the test copies and then frees.
    SgMemoryArg written = {};
    SgStreamClose(out, &written);
    ASSERT_EQ(written.length, 52u);
    std::vector<uint8_t> bytes(written.start, written.start + written.length);
    SgFree(written.start);
    int32_t firstMaterial, secondMaterial;
    memcpy(&firstMaterial, &bytes[16], 4);
    // The second mesh starts after the header, the first mesh's 8 bytes and its three 4-byte
    // indices, at 12 + 8 + 12 = 32. Its material index is 4 bytes further on.
    memcpy(&secondMaterial, &bytes[12 + 8 + 12 + 4], 4);
    EXPECT_EQ(firstMaterial + secondMaterial, 1);   // the later listing of `listed`, and 0 for the unlisted one

    ReadStream in(bytes);
    SgMeshHeader* back = SgMeshHeaderStreamRead(in, nullptr, &list);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->totalIndices, 6u);
    EXPECT_EQ(Indices(back), Indices(h));
    SgMeshHeaderDestroy(back);
    SgMeshHeaderDestroy(h);
    SgMaterialListDeinit(&list);
    SgMaterialDestroy(listed);
    SgMaterialDestroy(unlisted);
}

} // namespace

namespace {

TEST_F(SgMeshTest, LargeGridBuildsOneStripWithEveryTriangle)
{
    // 71 x 71 cells give 10082 triangles on 72 x 72 = 5184 vertices, which 16-bit indices can
    // address.
    constexpr int kGrid = 71;
    std::vector<Tri> tris;
    SgTriangleList* list = SgTriangleListCreate(0);
    for (int y = 0; y < kGrid; y++) {
        for (int x = 0; x < kGrid; x++) {
            const uint16_t a = static_cast<uint16_t>(y * (kGrid + 1) + x);
            const uint16_t b = static_cast<uint16_t>(a + 1);
            const uint16_t c = static_cast<uint16_t>(a + kGrid + 1);
            const uint16_t d = static_cast<uint16_t>(c + 1);
            for (Tri t : {Tri{a, b, c}, Tri{c, b, d}}) {
                tris.push_back(t);
                SgTriangleListAdd(list, nullptr, t[0], t[1], t[2]);
            }
        }
    }
    SgMeshHeader* header = SgMeshHeaderBuild(list, 1);
    ASSERT_NE(header, nullptr);
    ASSERT_EQ(header->numMeshes, 1);
    EXPECT_EQ(Expand(Indices(header)), Normalised(tris));
    // The limit is 20164 indices, against 30246 for a plain list.
    EXPECT_LT(header->totalIndices, 2 * tris.size());   // strips, not one triangle per three indices
    SgMeshHeaderDestroy(header);
}

} // namespace
