/*
 * Times SgMeshReorderListIndices on three generated index lists, each picked to stress the search
 * for triangles without common vertices differently. MakeIndices builds the list once, CopySeconds
 * measures the copy before the loop starts, and each iteration restores the list before reordering
 * it. BM_CopyIndexList reports the same copy under the library's own timer.
 */
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "Code/scene/SgMesh.h"
#include "testkit/Rng.h"

// Reordering a triangle list into passes whose triangles share no vertex, against a plain copy of the same index
// list measured in the same run: the "x copy" counter is the ratio.

namespace {

using Clock = std::chrono::steady_clock;

// The values travel as benchmark arguments, so the order in the argument's name has to match them.
enum Shape { kGrid = 0, kFan = 1, kCrowded = 2 };

// 60,000 triangles (a 480 KB model's worth): a grid as modellers make them, every triangle on one vertex, or
// random triangles over 50 vertices.
std::vector<uint16_t> MakeIndices(int shape)
{
    constexpr uint32_t kTriangles = 60000;
    std::vector<uint16_t> out;
    out.reserve(3 * kTriangles);
    testkit::SeededRng rng(7);
    for (uint32_t t = 0; out.size() < 3 * kTriangles; t++) {
        if (shape == kGrid) {
            // 174 vertices make 173 cells per row, with two triangles per cell: t = 0 gives 0, 1,
            // 174 and t = 1 gives 1, 175, 174. The highest index is 30347, which fits in 16 bits.
            constexpr uint32_t kSide = 174;
            const uint32_t cell = t / 2, x = cell % (kSide - 1), y = cell / (kSide - 1);
            const auto v = [&](uint32_t dx, uint32_t dy) { return static_cast<uint16_t>((y + dy) * kSide + x + dx); };
            if (t & 1)
                out.insert(out.end(), {v(1, 0), v(1, 1), v(0, 1)});
            else
                out.insert(out.end(), {v(0, 0), v(1, 0), v(0, 1)});
        } else if (shape == kFan) {
            // a runs from 1 to 60000, so a + 1 still fits in 16 bits. Since all triangles use
            // vertex 0, no two can share a pass.
            const auto a = static_cast<uint16_t>(1 + t % 60000);
            out.insert(out.end(), {0, a, static_cast<uint16_t>(a + 1)});
        } else {
            // The corners are drawn independently, so a triangle may name the same vertex twice.
            for (int i = 0; i < 3; i++)
                out.push_back(static_cast<uint16_t>(rng.Range(0, 49)));
        }
    }
    return out;
}

// Returns the mean time of one copy over 200 rounds. The work buffer must be at least as long as
// the source; the clobber makes the compiler carry out every round's writes.
double CopySeconds(const std::vector<uint16_t>& source, std::vector<uint16_t>& work)
{
    constexpr int kRounds = 200;
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < kRounds; i++) {
        std::memcpy(work.data(), source.data(), source.size() * sizeof(uint16_t));
        benchmark::DoNotOptimize(work.data());
        benchmark::ClobberMemory();
    }
    return std::chrono::duration<double>(Clock::now() - start).count() / kRounds;
}

void BM_ReorderListIndices(benchmark::State& state)
{
    const std::vector<uint16_t> source = MakeIndices(static_cast<int>(state.range(0)));
    std::vector<uint16_t> work(source.size());
    const double copy = CopySeconds(source, work);
    double reorder = 0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        // The reorder works in place, so without this copy later iterations would get an already
        // reordered list. The copy is timed too, so a reorder that cost nothing would show a ratio
        // of about 1.
        std::memcpy(work.data(), source.data(), source.size() * sizeof(uint16_t));
        SgMeshReorderListIndices(work.data(), static_cast<uint32_t>(work.size()));
        benchmark::DoNotOptimize(work.data());
        reorder += std::chrono::duration<double>(Clock::now() - start).count();
    }
    // Mean seconds per iteration divided by the seconds of one copy: 3 ms against 0.03 ms reads as
    // 100.
    state.counters["x copy"] = reorder / static_cast<double>(state.iterations()) / copy;
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(source.size() / 3));
}
BENCHMARK(BM_ReorderListIndices)->ArgName("grid|fan|crowded")->Arg(kGrid)->Arg(kFan)->Arg(kCrowded)
    ->Unit(benchmark::kMillisecond);

void BM_CopyIndexList(benchmark::State& state)
{
    const std::vector<uint16_t> source = MakeIndices(kGrid);
    std::vector<uint16_t> work(source.size());
    for (auto _ : state) {
        std::memcpy(work.data(), source.data(), source.size() * sizeof(uint16_t));
        benchmark::DoNotOptimize(work.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(source.size() / 3));
}
BENCHMARK(BM_CopyIndexList)->Unit(benchmark::kMillisecond);

} // namespace
