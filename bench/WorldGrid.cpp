#include <benchmark/benchmark.h>

#include <cstddef>
#include <vector>

#include "Code/Core/EntityPools.h"
#include "Code/Core/PositionedObject.h"
#include "Code/Core/TrackedRef.h"
#include "Code/Core/WorldEntity.h"
#include "Code/Core/WorldGrid.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/streaming/CollisionShape.h"
#include "testkit/Rng.h"

namespace {

class BenchBuilding : public CWorldEntity {
public:
    BenchBuilding()
    {
        SetType(ENTITY_TYPE_BUILDING);
        m_flags |= ENTITY_FLAG_USES_COLLISION;
    }
    static void* operator new(size_t) noexcept { return CEntityPools::ms_buildingPool->Allocate(); }
    static void operator delete(void* p) { CEntityPools::ms_buildingPool->Release(p); }
};

constexpr int kModel = 100;
constexpr int kEntities = 10000;

struct World {
    CCollisionShape shape;
    CAtomicModelDef model;
    std::vector<BenchBuilding*> entities;

    // Entities spread over a 1000 x 1000 block of sectors around the origin.
    World()
    {
        CEntityPools::Create();
        CMatrixLinkPool::Init();
        CTrackedRefStore::Init();
        shape.box.Set(CVec3(-4, -4, -1), CVec3(4, 4, 1));
        shape.sphere.Set(CVec3(0, 0, 0), 6.0f);
        model.SetCollision(&shape, false);
        CModelDefStore::ms_models[kModel] = &model;
        testkit::SeededRng rng(7);
        for (int i = 0; i < kEntities; ++i) {
            BenchBuilding* b = new BenchBuilding;
            b->SetModelIndexOnly(kModel);
            b->m_placement.position = CVec3(rng.Float(-500, 500), rng.Float(-500, 500), 0);
            entities.push_back(b);
        }
    }
    ~World()
    {
        CWorldGrid::Shutdown();
        CModelDefStore::ms_models[kModel] = nullptr;
        CMatrixLinkPool::Shutdown();
        CEntityPools::Destroy();
    }
};

void BM_GridInsertRemove10000(benchmark::State& state)
{
    World world;
    for (auto _ : state) {
        for (BenchBuilding* b : world.entities)
            CWorldGrid::AddEntity(b);
        for (BenchBuilding* b : world.entities)
            CWorldGrid::RemoveEntity(b);
    }
    state.SetItemsProcessed(state.iterations() * kEntities * 2);
}
BENCHMARK(BM_GridInsertRemove10000)->Unit(benchmark::kMillisecond);

void BM_GridMove10000(benchmark::State& state)
{
    World world;
    for (BenchBuilding* b : world.entities)
        CWorldGrid::AddEntity(b);
    float step = 3.0f;
    for (auto _ : state) {
        for (BenchBuilding* b : world.entities) {
            CWorldGrid::RemoveEntity(b);
            b->m_placement.position.x += step;
            CWorldGrid::AddEntity(b);
        }
        step = -step;
    }
    state.SetItemsProcessed(state.iterations() * kEntities);
}
BENCHMARK(BM_GridMove10000)->Unit(benchmark::kMillisecond);

void BM_GridSphereScan(benchmark::State& state)
{
    World world;
    for (BenchBuilding* b : world.entities)
        CWorldGrid::AddEntity(b);
    float radius = static_cast<float>(state.range(0));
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
