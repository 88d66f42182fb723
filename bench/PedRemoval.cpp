// The population's removal scan (every ped, one slice of 32 of the objects and dummies) with the ped, object and
// dummy pools full, against a plain walk over the same slots that reads each entity's position.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "BenchRatio.h"
#include "Code/Core/DummyEntity.h"
#include "Code/Core/EntityPools.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/PositionedObject.h"
#include "Code/Core/TrackedRef.h"
#include "Code/Core/WorldGrid.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/peds/PedEntity.h"
#include "Code/peds/PedSpawner.h"

namespace {

// Every slot taken: peds held in the near ring, objects within their exchange distance, dummies beyond it, so the
// scan keeps everything and each pass does the same work.
struct FullPools {
    FullPools()
    {
        CEntityPools::Create();
        CMatrixLinkPool::Init();
        CTrackedRefStore::Init();
        CFrameClock::timeStep = 1.0f;
        CFrameClock::gameTimeMs = 1000;
        for (int32_t i = 0;; ++i) {
            CPedEntity* ped = new CPedEntity(4);
            if (!ped)
                break;
            ped->SetPosition(CVec3(static_cast<float>(i % 12) * 2.0f, static_cast<float>(i / 12) * 2.0f, 1.0f));
            ped->removalDistanceFactor = 0.5f;
        }
        for (int32_t i = 0;; ++i) {
            CObjectEntity* o = new CObjectEntity;
            if (!o)
                break;
            o->SetPosition(CVec3(static_cast<float>(i % 20) * 3.0f - 30.0f, static_cast<float>(i / 20) * 3.0f, 0.0f));
        }
        for (int32_t i = 0;; ++i) {
            CDummyEntity* d = new CDummyEntity;
            if (!d)
                break;
            d->SetPosition(CVec3(100.0f + static_cast<float>(i % 60) * 5.0f, static_cast<float>(i / 60) * 5.0f, 0.0f));
        }
    }
    ~FullPools()
    {
        for (CEntityPool* pool : {CEntityPools::ms_pedPool, CEntityPools::ms_objectPool, CEntityPools::ms_dummyPool})
            for (int32_t i = 0; i < pool->m_count; ++i)
                if (pool->IsInUse(i))
                    delete static_cast<CWorldEntity*>(pool->Slot(i));
        CWorldGrid::Shutdown();
        CMatrixLinkPool::Shutdown();
        CEntityPools::Destroy();
    }
};

float SumSlots(const CEntityPool* pool, int32_t first, int32_t end)
{
    float sum = 0.0f;
    for (int32_t i = first; i < end; ++i)
        if (pool->IsInUse(i))
            sum += static_cast<const CWorldEntity*>(pool->Slot(i))->GetPosition().x;
    return sum;
}

// The slots the scan visits on this frame, each read once.
float WalkSameSlots()
{
    const int32_t s = static_cast<int32_t>(CFrameClock::frameCounter & 31);
    const CEntityPool* objects = CEntityPools::ms_objectPool;
    const CEntityPool* dummies = CEntityPools::ms_dummyPool;
    const CEntityPool* peds = CEntityPools::ms_pedPool;
    return SumSlots(objects, s * objects->m_count / 32, (s + 1) * objects->m_count / 32) +
           SumSlots(dummies, s * dummies->m_count / 32, (s + 1) * dummies->m_count / 32) +
           SumSlots(peds, 0, peds->m_count);
}

void BM_ScanSlices(benchmark::State& state)
{
    FullPools pools;
    const int64_t peds = CEntityPools::ms_pedPool->CountInUse();
    bench::AgainstBaseline(
        state, peds, [] { CPedSpawner::ScanSlices(); }, [] { benchmark::DoNotOptimize(WalkSameSlots()); },
        [] { ++CFrameClock::frameCounter; });
}
BENCHMARK(BM_ScanSlices)->UseManualTime();

} // namespace
