/*
 * Times the DXT texture decoders and the DXT-to-ATC transcoders on 256 x 256 images made of
 * pseudo-random blocks. The blocks are built before the timed loop, so the loop holds just the
 * call under test and, for the decoders, the release of its result. Decoder throughput counts
 * decoded output bytes, while transcoder throughput counts compressed bytes, so the two groups of
 * figures do not compare directly.
 */
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "Code/render/DxtTranscode.h"
#include "Code/render/GameAlloc.h"

namespace {

constexpr uint32_t kSide = 256;

std::vector<uint8_t> RandomBlocks(uint32_t bytes)
{
    std::vector<uint8_t> data(bytes);
    uint32_t state = 12345;
    for (uint8_t& b : data) {
        // The unsigned product wraps modulo 2^32, and the byte comes from the top bits because the
        // low bits of such a generator repeat after short cycles.
        state = state * 1664525u + 1013904223u;
        b = static_cast<uint8_t>(state >> 24);
    }
    return data;
}

void Decode(benchmark::State& state, uint32_t format)
{
    const std::vector<uint8_t> blocks = RandomBlocks(DxtByteSize(format, kSide, kSide));
    for (auto _ : state) {
        uint8_t* out = DxtDecodeToRgba(format, kSide, kSide, blocks.data(), nullptr);
        benchmark::DoNotOptimize(out);
        // The decoder hands back a new buffer on each pass; without this release memory would grow
        // with the iteration count.
        GameFree(out);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kSide * kSide * 4);
}

void BM_Dxt1DecodeRgba(benchmark::State& state) { Decode(state, GL_FMT_DXT1); }
void BM_Dxt5DecodeRgba(benchmark::State& state) { Decode(state, GL_FMT_DXT5); }

void BM_Dxt5Decode16(benchmark::State& state)
{
    const std::vector<uint8_t> blocks = RandomBlocks(DxtByteSize(GL_FMT_DXT5, kSide, kSide));
    for (auto _ : state) {
        uint16_t* out = DxtDecodeTo16(GL_FMT_DXT5, kSide, kSide, blocks.data(), nullptr);
        benchmark::DoNotOptimize(out);
        GameFree(out);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kSide * kSide * 2);
}

void BM_AtcTranscodeDxt5(benchmark::State& state)
{
    std::vector<uint8_t> blocks = RandomBlocks(DxtByteSize(GL_FMT_DXT5, kSide, kSide));
    for (auto _ : state) {
        // The buffer is not refilled between iterations, so whatever a pass writes into it is the
        // input of the next.
        AtcFromDxt5(kSide, kSide, blocks.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(blocks.size()));
}

void BM_AtcTranscodeDxt1(benchmark::State& state)
{
    std::vector<uint8_t> blocks = RandomBlocks(DxtByteSize(GL_FMT_DXT1, kSide, kSide));
    for (auto _ : state) {
        AtcFromDxt1(kSide, kSide, blocks.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(blocks.size()));
}

} // namespace

BENCHMARK(BM_Dxt1DecodeRgba);
BENCHMARK(BM_Dxt5DecodeRgba);
BENCHMARK(BM_Dxt5Decode16);
BENCHMARK(BM_AtcTranscodeDxt1);
BENCHMARK(BM_AtcTranscodeDxt5);
