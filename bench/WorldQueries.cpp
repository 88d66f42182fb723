#include <benchmark/benchmark.h>

#include "bench/BoxWorld.h"
#include "Code/streaming/Collision.h"

namespace {

// The boxes at heights -2 to 8, all in the grid.
struct World : BoxWorld {
    World() : BoxWorld(-2.0f, 8.0f)
    {
        for (CBuildingEntity* b : entities)
            CWorldGrid::AddEntity(b);
    }
};

void TraceLine1km(benchmark::State& state)
{
    World world;
    CCollisionContact point{};
    CWorldEntity* hit = nullptr;
    for (auto _ : state) {
        // High above the boxes: every cell on the diagonal is tested, nothing stops the walk.
        bool any = CWorldGrid::TraceLine(CVec3(-350, -350, 20), CVec3(350, 350, 20), point, hit, true, true, true,
                                         true, true);
        benchmark::DoNotOptimize(any);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(TraceLine1km);

void SphereGather(benchmark::State& state)
{
    World world;
    testkit::SeededRng rng(3);
    CWorldEntity* out[64];
    int16_t n = 0;
    for (auto _ : state) {
        CVec3 c(rng.Float(-450, 450), rng.Float(-450, 450), 0);
        CWorldGrid::GatherInRadius(c, 30.0f, false, &n, 64, out, true, true, true, true, true);
        benchmark::DoNotOptimize(n);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(SphereGather);

} // namespace
