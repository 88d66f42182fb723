#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Code/scene/ModelDefStore.h"

namespace {

// A level's worth of definitions: 6000 atomics spread over the id range, looked up in id order (as the archive
// directories list them) and at random.
struct Level {
    std::vector<std::string> names;

    Level()
    {
        CModelDefStore::Clear();
        for (int32_t i = 0; i < 6000; ++i) {
            char name[24];
            std::snprintf(name, sizeof(name), "model_%05d", i);
            CModelDefStore::AddAtomic(615 + i * 3)->SetName(name);
            names.push_back(name);
        }
    }
    ~Level() { CModelDefStore::Clear(); }
};

void BM_FindByNameInIdOrder(benchmark::State& state)
{
    Level level;
    size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(CModelDefStore::FindByName(level.names[next].c_str()));
        next = (next + 1) % level.names.size();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FindByNameInIdOrder);

void BM_FindByNameRandom(benchmark::State& state)
{
    Level level;
    uint32_t seed = 12345;
    for (auto _ : state) {
        seed = seed * 1664525u + 1013904223u;
        benchmark::DoNotOptimize(CModelDefStore::FindByName(level.names[(seed >> 8) % level.names.size()].c_str()));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FindByNameRandom);

void BM_FindByNameMiss(benchmark::State& state)
{
    Level level;
    for (auto _ : state)
        benchmark::DoNotOptimize(CModelDefStore::FindByName("no_such_model"));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FindByNameMiss);

} // namespace
