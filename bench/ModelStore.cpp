#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Code/scene/ModelDefStore.h"
#include "bench/BenchRatio.h"

namespace {

// A level's worth of definitions: 6000 atomics spread over the id range. The baseline is the lookup in id order (as
// the archive directories list the models), where each search finds its model right after the last hit.
struct Level {
    std::vector<std::string> names;
    std::vector<uint32_t> randomOrder;

    Level()
    {
        CModelDefStore::Clear();
        for (int32_t i = 0; i < 6000; ++i) {
            char name[24];
            std::snprintf(name, sizeof(name), "model_%05d", i);
            CModelDefStore::AddAtomic(615 + i * 3)->SetName(name);
            names.push_back(name);
        }
        uint32_t seed = 12345;
        for (int i = 0; i < kBatch; i++) {
            seed = seed * 1664525u + 1013904223u;
            randomOrder.push_back((seed >> 8) % names.size());
        }
    }
    ~Level() { CModelDefStore::Clear(); }

    static constexpr int kBatch = 1000;
    size_t next = 0;
    void InIdOrder()
    {
        for (int i = 0; i < kBatch; i++) {
            benchmark::DoNotOptimize(CModelDefStore::FindByName(names[next].c_str()));
            next = (next + 1) % names.size();
        }
    }
};

void BM_FindByNameRandom(benchmark::State& state)
{
    Level level;
    bench::AgainstBaseline(
        state, Level::kBatch,
        [&] {
            for (uint32_t i : level.randomOrder)
                benchmark::DoNotOptimize(CModelDefStore::FindByName(level.names[i].c_str()));
        },
        [&] { level.InIdOrder(); });
}
BENCHMARK(BM_FindByNameRandom)->UseManualTime();

void BM_FindByNameMiss(benchmark::State& state)
{
    Level level;
    bench::AgainstBaseline(
        state, Level::kBatch,
        [&] {
            for (int i = 0; i < Level::kBatch; i++)
                benchmark::DoNotOptimize(CModelDefStore::FindByName("no_such_model"));
        },
        [&] { level.InIdOrder(); });
}
BENCHMARK(BM_FindByNameMiss)->UseManualTime();

} // namespace
