/*
 * Times basic operations of the scene library: finding a chunk in a stream, reading reals,
 * multiplying matrices, taking a square root and updating a frame hierarchy. Each benchmark first
 * makes sure the shared engine is running and prepares its data before its timed loop. The stream
 * benchmarks open and close a memory stream in every iteration, so that cost is part of their
 * figures.
 */
#include <benchmark/benchmark.h>

#include <vector>

#include "Code/scene/SgEngine.h"
#include "Code/scene/SgFrame.h"
#include "Code/scene/SgMatrix.h"
#include "Code/scene/SgStream.h"
#include "testkit/ChunkWriter.h"
#include "testkit/SceneEngine.h"

namespace {

void EnsureEngine()
{
    // Started by the first benchmark to get here and kept until the program exits; later calls
    // find it running.
    static testkit::SceneEngineScope engine;
}

// A model-like stream: 200 chunks of other types ahead of the wanted one.
void BM_FindChunkPastOthers(benchmark::State& state)
{
    EnsureEngine();
    testkit::ChunkWriter w;
    for (int i = 0; i < 200; i++)
        w.Begin(i % 2 ? testkit::kChunkString : testkit::kChunkExtension).Zeros(64).End();
    w.Begin(testkit::kChunkStruct).I32(1).End();
    std::vector<uint8_t> bytes = w.Take();
    for (auto _ : state) {
        // The search moves the stream forward, so each iteration opens a new one to start again at
        // the first chunk.
        SgMemoryArg arg = {bytes.data(), static_cast<uint32_t>(bytes.size())};
        SgStream* s = SgStreamOpen(SG_STREAM_MEMORY, SG_STREAM_READ, &arg);
        uint32_t length = 0;
        benchmark::DoNotOptimize(SgStreamFindChunk(s, testkit::kChunkStruct, &length, nullptr));
        SgStreamClose(s, nullptr);
    }
    // 200 chunks passed over plus the one found.
    state.SetItemsProcessed(state.iterations() * 201);
}
BENCHMARK(BM_FindChunkPastOthers);

// Vertex-array sized reads of reals from a memory stream.
void BM_StreamReadReals(benchmark::State& state)
{
    EnsureEngine();
    const uint32_t count = static_cast<uint32_t>(state.range(0));
    // Room for 64 reads of count vectors at three floats, 12 bytes, each: 1024 vectors make
    // 786,432 bytes. The 64 reads use up the stream exactly, and all of them overwrite the same
    // output array.
    std::vector<uint8_t> bytes(count * 12 * 64);
    std::vector<float> out(count * 3);
    for (auto _ : state) {
        SgMemoryArg arg = {bytes.data(), static_cast<uint32_t>(bytes.size())};
        SgStream* s = SgStreamOpen(SG_STREAM_MEMORY, SG_STREAM_READ, &arg);
        for (int i = 0; i < 64; i++)
            benchmark::DoNotOptimize(SgStreamReadReal(s, out.data(), count * 12));
        SgStreamClose(s, nullptr);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_StreamReadReals)->Arg(16)->Arg(1024);

void BM_MatrixMultiply(benchmark::State& state)
{
    EnsureEngine();
    SgMatrix a, b, r;
    SgMatrixSetIdentity(&a);
    SgMatrixSetIdentity(&b);
    const SgV3d axis = {0.3f, 0.4f, 0.5f};
    SgMatrixRotate(&a, &axis, 30.0f, SG_COMBINE_REPLACE);
    SgMatrixRotate(&b, &axis, -12.0f, SG_COMBINE_REPLACE);
    for (auto _ : state) {
        SgMatrixMultiply(&r, &a, &b);
        benchmark::DoNotOptimize(r);
        // Makes the compiler assume that memory has changed, so the product is really computed and
        // stored in each pass.
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MatrixMultiply);

void BM_TableSqrt(benchmark::State& state)
{
    EnsureEngine();
    float x = 1.5f;
    for (auto _ : state) {
        benchmark::DoNotOptimize(SgSqrt(x));
        // A changing argument keeps the compiler from reusing one result.
        x += 0.25f;
    }
}
BENCHMARK(BM_TableSqrt);

// A 40-frame skeleton edited at its root and synced, as at each camera update.
void BM_FrameSyncSkeleton(benchmark::State& state)
{
    EnsureEngine();
    SgFrame* root = SgFrameCreate();
    SgFrame* last = root;
    for (int i = 0; i < 40; i++) {
        SgFrame* f = SgFrameCreate();
        // Every fourth frame hangs from the root and the next three from the frame before them,
        // giving ten chains of four. A change at the root therefore reaches all 40 frames.
        SgFrameAddChild(i % 4 ? last : root, f);
        last = f;
    }
    const SgV3d step = {0.01f, 0.0f, 0.0f};
    for (auto _ : state) {
        SgFrameTranslate(root, &step, SG_COMBINE_POST);
        SgFrameSyncDirty();
    }
    // Destroys the child frames along with the root, which is why no list of them is kept.
    SgFrameDestroyHierarchy(root);
}
BENCHMARK(BM_FrameSyncSkeleton);

} // namespace
