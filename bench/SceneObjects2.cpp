/*
 * Times reading a complete clump from memory and testing spheres against a camera's frustum. The
 * clump is assembled as records, written to bytes once, and then read and destroyed in every
 * iteration. The frustum benchmark sets up one camera and goes round a fixed set of random
 * spheres, so that its loop holds little besides the test.
 */
#include <benchmark/benchmark.h>

#include <vector>

#include "Code/scene/SgCamera.h"
#include "Code/scene/SgClump.h"
#include "Code/scene/SgEngine.h"
#include "Code/scene/SgStream.h"
#include "testkit/ClumpWriter.h"
#include "testkit/Rng.h"
#include "testkit/SceneDevice.h"
#include "testkit/SceneEngine.h"

namespace {

void EnsureEngine()
{
    // One engine serves both benchmarks and lasts until the program exits.
    static testkit::SceneEngineScope engine(true);
}

// A model-sized clump: 20 frames in a chain, 8 geometries of a 16 x 16 vertex grid, 20 atomics, a light.
std::vector<uint8_t> ModelClump()
{
    testkit::ClumpRecord r;
    // Starts at 1 because the record is expected to hold frame 0 already: frame 1 names it as
    // parent, and the atomics below use frames 0 to 19.
    for (int i = 1; i < 20; i++) {
        testkit::FrameRecord f;
        f.parent = i - 1;
        f.pos[2] = 1;
        r.frames.push_back(f);
    }
    testkit::GeometryRecord g;
    g.flags = 0x10 | 0x04;
    constexpr int n = 16;
    g.vertexCount = n * n;
    testkit::MorphRecord m;
    std::vector<float> uv;
    for (int y = 0; y < n; y++) {
        for (int x = 0; x < n; x++) {
            m.vertices.insert(m.vertices.end(), {float(x), float(y), 0});
            m.normals.insert(m.normals.end(), {0, 0, 1});
            uv.insert(uv.end(), {x / float(n), y / float(n)});
        }
    }
    // Stops one short of the last row and column, since each cell reaches to v + n + 1. That makes
    // 15 * 15 * 2 = 450 triangles; the last cell has v = 238 and ends at vertex 255.
    for (int y = 0; y + 1 < n; y++) {
        for (int x = 0; x + 1 < n; x++) {
            const uint16_t v = static_cast<uint16_t>(y * n + x);
            g.triangles.push_back({v, static_cast<uint16_t>(v + 1), static_cast<uint16_t>(v + n), 0});
            g.triangles.push_back({static_cast<uint16_t>(v + 1), static_cast<uint16_t>(v + n + 1),
                                   static_cast<uint16_t>(v + n), 0});
        }
    }
    m.sphere[3] = 12;
    g.morphs = {m};
    g.texCoords = {uv};
    g.materialEntries = {-1};
    g.materials = {testkit::MaterialRecord{}};
    r.geometries.assign(8, g);
    for (int i = 0; i < 20; i++) {
        testkit::AtomicRecord a;
        a.frame = i;
        // Twenty atomics share eight geometries: 0 to 3 are used three times, 4 to 7 twice.
        a.geometry = i % 8;
        r.atomics.push_back(a);
    }
    testkit::ClumpLightRecord light;
    light.light.type = 0x80;
    r.lights = {light};
    testkit::ChunkWriter w;
    testkit::ClumpChunk(w, r);
    std::vector<uint8_t> bytes = w.Take();
    // Cuts off the 12-byte header of the outer chunk, so that the stream begins where
    // SgClumpStreamRead starts reading; the benchmark does no chunk search before it.
    return std::vector<uint8_t>(bytes.begin() + 12, bytes.end());
}

void BM_ClumpStreamRead(benchmark::State& state)
{
    EnsureEngine();
    std::vector<uint8_t> bytes = ModelClump();
    for (auto _ : state) {
        SgMemoryArg arg = {bytes.data(), static_cast<uint32_t>(bytes.size())};
        SgStream* stream = SgStreamOpen(SG_STREAM_MEMORY, SG_STREAM_READ, &arg);
        SgClump* clump = SgClumpStreamRead(stream);
        if (!clump) {
            state.SkipWithError("clump read failed");
            // The break skips the close at the end of the loop body, so the stream is closed here.
            SgStreamClose(stream, nullptr);
            break;
        }
        SgClumpDestroy(clump);
        SgStreamClose(stream, nullptr);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_ClumpStreamRead);

void BM_FrustumTestSphere(benchmark::State& state)
{
    EnsureEngine();
    SgCamera* camera = SgCameraCreate();
    SgFrame* frame = SgFrameCreate();
    SgCameraSetFrame(camera, frame);
    SgCameraSetFarClip(camera, 500);
    // Applies the pending frame changes before the first test, so the loop works with a camera
    // that is up to date.
    SgFrameSyncDirty();
    testkit::SeededRng rng(7);
    std::vector<SgSphere> spheres(4096);
    // Depths from -50 to 550 run past the far clip distance of 500 and below zero, so the spheres
    // lie both inside and outside the view. Values in braces are evaluated from left to right,
    // which fixes the order of the random draws.
    for (SgSphere& s : spheres)
        s = {{rng.Float(-300.0f, 300.0f), rng.Float(-300.0f, 300.0f), rng.Float(-50.0f, 550.0f)}, rng.Float(0.5f, 20.0f)};
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(SgCameraFrustumTestSphere(camera, &spheres[i]));
        // The mask wraps 4095 back to 0 and needs the sphere count to stay 4096, a power of two.
        i = (i + 1) & 4095;
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
    SgCameraDestroy(camera);
    SgFrameDestroy(frame);
}
BENCHMARK(BM_FrustumTestSphere);

} // namespace
