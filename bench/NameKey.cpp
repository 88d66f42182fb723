/*
 * Times NameKey over six names of mixed length and NameKeyUpperCase over one mixed-case name, both
 * reported as bytes per second.
 */
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "Code/Core/NameKey.h"

// Keys are taken for every model, texture and text-key lookup.
static void BM_NameKey(benchmark::State& state)
{
    const std::vector<std::string> names = {"infernus", "player", "FEM_OK", "lae2_roads01", "vgncarshade1",
                                            "a_much_longer_texture_name_05"};
    // An iteration takes the key of each name once, so its byte count is the sum of the lengths,
    // 73 here, without the terminating zeros.
    size_t bytes = 0;
    for (const std::string& n : names)
        bytes += n.size();
    for (auto _ : state)
        for (const std::string& n : names)
            benchmark::DoNotOptimize(NameKey(n.c_str()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_NameKey);

static void BM_NameKeyUpperCase(benchmark::State& state)
{
    const std::string name = "Vgn_Carshade_01";
    for (auto _ : state)
        benchmark::DoNotOptimize(NameKeyUpperCase(name.c_str()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * name.size()));
}
BENCHMARK(BM_NameKeyUpperCase);
