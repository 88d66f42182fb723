// The police count near a point over full ped (140) and vehicle (110) pools, against a plain walk over the same
// pools that reads each position and compares its distance: the ratio is the count's cost against the walk.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "BenchRatio.h"
#include "Code/Core/EntityPools.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/PositionedObject.h"
#include "Code/Core/TrackedRef.h"
#include "Code/Core/WorldEntity.h"
#include "Code/gameplay/WantedState.h"
#include "Code/peds/PedEntity.h"
#include "Code/vehicles/VehicleEntity.h"

namespace {

constexpr int32_t kPeds = 140;
constexpr int32_t kVehicles = 110;
constexpr int32_t kQueries = 64;
constexpr float kArea = 200.0f;
constexpr float kRadius = 18.0f;

struct FullPools {
    std::vector<CPedEntity*> peds;
    std::vector<CVehicleEntity*> vehicles;
    std::vector<CVec3> points;

    FullPools()
    {
        CEntityPools::Create();
        CMatrixLinkPool::Init();
        CTrackedRefStore::Init();
        for (CPlayerRecord& r : CPlayerRecord::ms_players)
            r.Clear();
        uint32_t seed = 4711;
        auto next = [&seed] {
            seed = seed * 1103515245u + 12345u;
            return static_cast<float>((seed >> 8) & 0xFFFF) / 65536.0f - 0.5f;
        };
        // Every third ped is an officer, every fourth vehicle a police car.
        for (int32_t i = 0; i < kPeds; ++i) {
            CPedEntity* ped = new CPedEntity(i % 3 == 0 ? 6 : 4);
            ped->SetPosition(CVec3(next() * kArea, next() * kArea, 0.0f));
            peds.push_back(ped);
        }
        for (int32_t i = 0; i < kVehicles; ++i) {
            CVehicleEntity* v = new CVehicleEntity;
            if (i % 4 == 0)
                v->vehicleFlags |= VehicleFlag::countedAsPolice;
            v->SetStatus(VEHICLE_STATUS_TRAFFIC);
            v->SetPosition(CVec3(next() * kArea, next() * kArea, 0.0f));
            vehicles.push_back(v);
        }
        for (int32_t i = 0; i < kQueries; ++i)
            points.emplace_back(next() * kArea, next() * kArea, 0.0f);
    }
    ~FullPools()
    {
        for (CPedEntity* p : peds)
            delete p;
        for (CVehicleEntity* v : vehicles)
            delete v;
        CMatrixLinkPool::Shutdown();
        CEntityPools::Destroy();
    }
};

// Every position of the two pools against the radius, nothing else read.
int32_t WalkPositions(const CVec3& at, float r2)
{
    int32_t near = 0;
    for (const CEntityPool* pool : {CEntityPools::ms_pedPool, CEntityPools::ms_vehiclePool})
        for (int32_t i = 0; i < pool->m_count; ++i)
            if (pool->IsInUse(i)) {
                const auto* e = static_cast<const CWorldEntity*>(pool->Slot(i));
                near += (e->GetPosition() - at).LengthSquared() < r2;
            }
    return near;
}

void BM_CountPoliceNearOverPositionWalk(benchmark::State& state)
{
    FullPools pools;
    int64_t sink = 0;
    bench::AgainstBaseline(
        state, kQueries,
        [&] {
            for (const CVec3& p : pools.points)
                sink += CWantedState::CountPoliceNear(p, kRadius);
        },
        [&] {
            for (const CVec3& p : pools.points)
                sink += WalkPositions(p, kRadius * kRadius);
        });
    benchmark::DoNotOptimize(sink);
}
BENCHMARK(BM_CountPoliceNearOverPositionWalk)->UseManualTime();

} // namespace
