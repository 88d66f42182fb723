/*
 * Times two costs of loading scene geometry: building meshes from a triangle list, and reading a
 * whole geometry chunk from a memory stream. Both use the same triangulated grid, so their figures
 * concern the same amount of geometry. The chunk is written once before timing; every iteration
 * then opens, reads, destroys and closes anew.
 */
#include <benchmark/benchmark.h>

#include <vector>

#include "Code/scene/SgEngine.h"
#include "Code/scene/SgGeometry.h"
#include "Code/scene/SgMesh.h"
#include "Code/scene/SgStream.h"
#include "testkit/Rng.h"
#include "testkit/SceneDevice.h"
#include "testkit/SceneEngine.h"
#include "testkit/SceneWriters.h"

namespace {

void EnsureEngine()
{
    // Engine start-up happens once, in the first benchmark that runs, and before its timed loop.
    static testkit::SceneEngineScope engine(true);
}

// A 71 x 71 grid: 10,082 triangles over 5,184 vertices.
constexpr int kGrid = 71;

std::vector<testkit::GeometryRecord::Triangle> GridTriangles()
{
    std::vector<testkit::GeometryRecord::Triangle> tris;
    for (int y = 0; y < kGrid; y++) {
        for (int x = 0; x < kGrid; x++) {
            // A row has kGrid + 1 = 72 vertices, so c lies 72 after a. The last cell, x = y = 70,
            // gives a = 5110, b = 5111, c = 5182 and d = 5183, well within 16 bits. Both triangles
            // share the edge b-c and wind the same way; a larger grid must keep its highest index
            // below 65536.
            const uint16_t a = static_cast<uint16_t>(y * (kGrid + 1) + x);
            const uint16_t b = static_cast<uint16_t>(a + 1);
            const uint16_t c = static_cast<uint16_t>(a + kGrid + 1);
            const uint16_t d = static_cast<uint16_t>(c + 1);
            tris.push_back({a, b, c, 0});
            tris.push_back({c, b, d, 0});
        }
    }
    return tris;
}

void BM_StripBuild10kTriangles(benchmark::State& state)
{
    EnsureEngine();
    const auto tris = GridTriangles();
    for (auto _ : state) {
        // The list is created and filled inside the loop, so the time covers adding the triangles
        // as well as building. Its capacity is exactly the number of triangles added.
        SgTriangleList* list = SgTriangleListCreate(static_cast<uint32_t>(tris.size()));
        for (const auto& t : tris)
            SgTriangleListAdd(list, nullptr, t.v0, t.v1, t.v2);
        SgMeshHeader* header = SgMeshHeaderBuild(list, 1);
        if (!header)
            state.SkipWithError("strip build failed");
        SgMeshHeaderDestroy(header);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(tris.size()));
}
BENCHMARK(BM_StripBuild10kTriangles)->Unit(benchmark::kMillisecond);

void BM_GeometryChunkRead(benchmark::State& state)
{
    EnsureEngine();
    testkit::SeededRng rng(7);
    testkit::GeometryRecord g;
    g.flags = SG_GEOMETRY_TEXTURED | SG_GEOMETRY_PRELIT | SG_GEOMETRY_NORMALS;
    g.vertexCount = (kGrid + 1) * (kGrid + 1);
    // The arrays must match vertexCount, 72 * 72 = 5184: four colour bytes, two texture
    // coordinates, three position and three normal floats for each vertex.
    g.prelit.assign(static_cast<size_t>(4 * g.vertexCount), 200);
    g.texCoords = {std::vector<float>(static_cast<size_t>(2 * g.vertexCount), 0.5f)};
    g.triangles = GridTriangles();
    g.morphs[0].vertices.resize(static_cast<size_t>(3 * g.vertexCount));
    for (float& v : g.morphs[0].vertices)
        v = rng.Float(-10, 10);
    // Three times 0.577 is close to a unit vector, as 3 * 0.577 * 0.577 is about 0.999.
    g.morphs[0].normals.assign(static_cast<size_t>(3 * g.vertexCount), 0.577f);
    g.materialEntries = {-1};
    g.materials = {testkit::MaterialRecord{}};
    g.hasBinMesh = true;   // as model files carry it: no mesh building while reading
    testkit::MeshRecord mesh;
    // The mesh repeats the geometry's own triangles as a flat list, three indices each, 30,246 in
    // all, so both descriptions agree.
    for (const auto& t : g.triangles)
        mesh.indices.insert(mesh.indices.end(), {t.v0, t.v1, t.v2});
    g.binMesh.meshes = {mesh};
    testkit::ChunkWriter w;
    testkit::GeometryChunk(w, g);
    std::vector<uint8_t> bytes = w.Take();
    for (auto _ : state) {
        SgMemoryArg arg = {bytes.data(), static_cast<uint32_t>(bytes.size())};
        SgStream* stream = SgStreamOpen(SG_STREAM_MEMORY, SG_STREAM_READ, &arg);
        // Moves past the geometry chunk's header, because the read that follows expects to start
        // at the chunk's contents.
        SgStreamFindChunk(stream, SG_CHUNK_GEOMETRY, nullptr, nullptr);
        SgGeometry* geometry = SgGeometryStreamRead(stream);
        if (!geometry)
            state.SkipWithError("geometry read failed");
        else
            SgGeometryDestroy(geometry);
        SgStreamClose(stream, nullptr);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_GeometryChunkRead)->Unit(benchmark::kMicrosecond);

} // namespace
