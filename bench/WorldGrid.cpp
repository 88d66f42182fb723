/*
 * Times the world grid's insert, remove, move and sphere query, and the pool and list-node
 * allocation beneath entity handling. The grid benchmarks each build their own box world before
 * the timed loop, and the first starts with an empty grid while the move and scan ones fill it
 * first. Item rates count single operations, except that a move counts as one although it is a
 * removal and an insertion.
 */
#include <benchmark/benchmark.h>

#include "bench/BoxWorld.h"

namespace {

// The boxes on the ground, out of the grid.
struct World : BoxWorld {
    World() : BoxWorld(0.0f, 0.0f) {}
};

void BM_GridInsertRemove10000(benchmark::State& state)
{
    World world;
    for (auto _ : state) {
        for (CBuildingEntity* b : world.entities)
            CWorldGrid::AddEntity(b);
        for (CBuildingEntity* b : world.entities)
            CWorldGrid::RemoveEntity(b);
    }
    state.SetItemsProcessed(state.iterations() * BoxWorld::kEntities * 2);
}
BENCHMARK(BM_GridInsertRemove10000)->Unit(benchmark::kMillisecond);

void BM_GridMove10000(benchmark::State& state)
{
    World world;
    for (CBuildingEntity* b : world.entities)
        CWorldGrid::AddEntity(b);
    float step = 3.0f;
    for (auto _ : state) {
        for (CBuildingEntity* b : world.entities) {
            // The box leaves the grid while its position is still the one it was filed under, and
            // is filed again after the move.
            CWorldGrid::RemoveEntity(b);
            b->m_placement.position.x += step;
            CWorldGrid::AddEntity(b);
        }
        // Reversing the step sends the boxes back on the next pass, so they stay within 3 units of
        // their start however many iterations run.
        step = -step;
    }
    state.SetItemsProcessed(state.iterations() * BoxWorld::kEntities);
}
BENCHMARK(BM_GridMove10000)->Unit(benchmark::kMillisecond);

void BM_GridSphereScan(benchmark::State& state)
{
    World world;
    for (CBuildingEntity* b : world.entities)
        CWorldGrid::AddEntity(b);
    float radius = static_cast<float>(state.range(0));
    // Room for 1024 results, passed as the limit of the query.
    CWorldEntity* found[1024];
    int64_t total = 0;
    for (auto _ : state) {
        int32_t n = CWorldGrid::GatherInSphere(CVec3(0, 0, 0), radius, SCAN_ALL, found, 1024);
        total += n;
        benchmark::DoNotOptimize(n);
    }
    state.counters["found"] = static_cast<double>(total) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_GridSphereScan)->Arg(25)->Arg(100)->Arg(200);

void BM_PoolAllocateRelease(benchmark::State& state)
{
    // The 10000 slots taken in a pass fit in the pool's 14000, so the full-pool case is not
    // measured.
    CEntityPool pool(14000, 192);
    std::vector<void*> slots(10000);
    for (auto _ : state) {
        for (void*& p : slots)
            p = pool.Allocate();
        for (void* p : slots)
            pool.Release(p);
    }
    state.SetItemsProcessed(state.iterations() * 10000 * 2);
}
BENCHMARK(BM_PoolAllocateRelease);

void BM_ListNodePushPop(benchmark::State& state)
{
    CEntityPools::Create();
    int item = 0;
    for (auto _ : state) {
        // A null head is the empty list; freeing it at the end of the pass gives the nodes back
        // for the next one.
        CEntityListNode* head = nullptr;
        for (int i = 0; i < 10000; ++i)
            PushEntityList(head, &item);
        FreeEntityList(head);
    }
    state.SetItemsProcessed(state.iterations() * 10000);
    CEntityPools::Destroy();
}
BENCHMARK(BM_ListNodePushPop);

} // namespace
