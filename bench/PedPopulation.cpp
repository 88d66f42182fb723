// The ped population's per-frame step in a filled world (140 counted peds, the target met) and its first fill (100
// spawn attempts with an unmet target, then the attractor search over the objects around the player), each against a
// plain walk over the same ped and object pools.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <vector>

#include "BenchRatio.h"
#include "Code/Core/EntityPools.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/PositionedObject.h"
#include "Code/Core/TrackedRef.h"
#include "Code/Core/WorldGrid.h"
#include "Code/Core/ZoneMap.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/peds/PedEntity.h"
#include "Code/peds/PedSpawner.h"

namespace {

constexpr int32_t kPeds = 140;
constexpr int32_t kObjects = 300;

struct World {
    std::vector<CPedEntity*> peds;
    std::vector<CObjectEntity*> objects;
    CZoneInfo zone{};

    World()
    {
        CEntityPools::Create();
        CMatrixLinkPool::Init();
        CTrackedRefStore::Init();
        CFrameClock::timeStep = 1.0f;
        CPedSpawner::Init();
        CPedSpawner::framesToFirstFill = 0;
        CPedSpawner::zoneRecord = &zone;
        CPedSpawner::zoneType = 0;
        CPedSpawner::pedTargets[CPedSpawner::TARGET_OTHER] = 20.0f;
        for (int32_t i = 0; i < kPeds; ++i) {
            CPedEntity* ped = new CPedEntity(4);
            const float x = static_cast<float>(i % 14) * 3.0f, y = static_cast<float>(i / 14) * 3.0f;
            ped->GetFullMatrix().position = CVec3(x, y, 1);
            // Near enough that the removal keeps every ped.
            ped->removalDistanceFactor = 0.3f;
            peds.push_back(ped);
        }
        for (int32_t i = 0; i < kObjects; ++i) {
            CObjectEntity* o = new CObjectEntity;
            const float x = static_cast<float>(i % 20) * 4.0f - 40.0f, y = static_cast<float>(i / 20) * 4.0f - 30.0f;
            o->GetFullMatrix().position = CVec3(x, y, 0);
            CWorldGrid::AddEntity(o);
            objects.push_back(o);
        }
    }
    ~World()
    {
        // The population's own removal may have deleted some of them meanwhile.
        for (CEntityPool* pool : {CEntityPools::ms_pedPool, CEntityPools::ms_objectPool}) {
            for (int32_t i = 0; i < pool->m_count; ++i) {
                if (!pool->IsInUse(i))
                    continue;
                CWorldEntity* e = static_cast<CWorldEntity*>(pool->Slot(i));
                CWorldGrid::RemoveEntity(e);
                delete e;
            }
        }
        CPedSpawner::zoneRecord = nullptr;
        CWorldGrid::Shutdown();
        CMatrixLinkPool::Shutdown();
        CEntityPools::Destroy();
    }
};

// What any population step must at least do: look at every ped and object slot.
float WalkPools()
{
    float sum = 0.0f;
    for (const CEntityPool* pool : {CEntityPools::ms_pedPool, CEntityPools::ms_objectPool})
        for (int32_t i = 0; i < pool->m_count; ++i)
            if (pool->IsInUse(i))
                sum += static_cast<const CWorldEntity*>(pool->Slot(i))->GetPosition().x;
    return sum;
}

void BM_PedPopulationUpdate(benchmark::State& state)
{
    World world;
    bench::AgainstBaseline(
        state, 1, [&] { CPedSpawner::Update(true); }, [&] { benchmark::DoNotOptimize(WalkPools()); },
        [] { ++CFrameClock::frameCounter; });
}
BENCHMARK(BM_PedPopulationUpdate)->UseManualTime();

void BM_PedPopulationFirstFill(benchmark::State& state)
{
    World world;
    CPedSpawner::pedTargets[CPedSpawner::TARGET_OTHER] = 200.0f;
    CPedSpawner::maxPeds = 250;
    bench::AgainstBaseline(
        state, 100, [&] { CPedSpawner::FirstFill(); }, [&] { benchmark::DoNotOptimize(WalkPools()); }, [] {});
}
BENCHMARK(BM_PedPopulationFirstFill)->UseManualTime();

} // namespace
