#include <benchmark/benchmark.h>

#include <cstddef>
#include <vector>

#include "Code/Core/EntityPools.h"
#include "Code/Core/PositionedObject.h"
#include "Code/Core/TrackedRef.h"
#include "Code/Core/WorldEntity.h"
#include "Code/Core/WorldGrid.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/streaming/Collision.h"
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

// 10000 boxes of 8 x 8 x 2 spread over a 1 km square around the origin.
struct World {
    CCollisionShape shape;
    CAtomicModelDef model;

    World()
    {
        CEntityPools::Create();
        CMatrixLinkPool::Init();
        CTrackedRefStore::Init();
        shape.box.Set(CVec3(-4, -4, -1), CVec3(4, 4, 1));
        shape.sphere.Set(CVec3(0, 0, 0), 6.0f);
        shape.AllocateData(0, 1, 0, 0, 0, false);
        shape.data->boxes[0].Set(CVec3(-4, -4, -1), CVec3(4, 4, 1), 0, 0, 0);
        model.SetCollision(&shape, false);
        CModelDefStore::ms_models[kModel] = &model;
        testkit::SeededRng rng(7);
        for (int i = 0; i < kEntities; ++i) {
            BenchBuilding* b = new BenchBuilding;
            b->SetModelIndexOnly(kModel);
            b->m_placement.position = CVec3(rng.Float(-500, 500), rng.Float(-500, 500), rng.Float(-2, 8));
            CWorldGrid::AddEntity(b);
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
