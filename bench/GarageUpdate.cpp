// Sixteen frames of the garage update (one tidy-up among them) with 50 garages and a full vehicle pool (110), against
// a plain walk over the same pool that tests every vehicle's position against every garage's volume each frame: the
// ratio is the update's cost against the walk.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "BenchRatio.h"
#include "Code/Core/EntityPools.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/PositionedObject.h"
#include "Code/Core/TrackedRef.h"
#include "Code/gameplay/GarageManager.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/scene/VehicleModelDef.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/vehicles/VehicleEntity.h"

namespace {

constexpr int32_t kGarages = 50;
constexpr int32_t kVehicles = 110;
constexpr int32_t kFrames = 16;
constexpr int32_t kBenchCarModel = 400;

struct GarageWorld {
    CCollisionShape shape;
    CVehicleModelDef model;
    std::vector<CVehicleEntity*> vehicles;
    CPedEntity* player = nullptr;

    GarageWorld()
    {
        CEntityPools::Create();
        CMatrixLinkPool::Init();
        CTrackedRefStore::Init();
        for (CPlayerRecord& r : CPlayerRecord::ms_players)
            r.Clear();
        CPlayerRecord::currentPlayer = 0;
        shape.AllocateData(2, 0, 0, 0, 0, false);
        shape.data->spheres[0].Set(CVec3(0.0f, 1.5f, 0.0f), 1.0f, 0, 0, 0);
        shape.data->spheres[1].Set(CVec3(0.0f, -1.5f, 0.0f), 1.0f, 0, 0, 0);
        shape.flags |= COLSHAPE_NOT_EMPTY;
        shape.sphere.Set(CVec3(0.0f, 0.0f, 0.0f), 2.6f);
        model.vehicleType = 0;
        model.SetCollision(&shape, false);
        CModelDefStore::ms_models[kBenchCarModel] = &model;
        // Garages of 12 x 12 on a grid 20 apart; every one opens and closes on what touches it (type 43).
        CGarageManager::Init();
        for (int32_t i = 0; i < kGarages; ++i) {
            const float x = static_cast<float>(i % 10) * 20.0f, y = static_cast<float>(i / 10) * 20.0f;
            CGarageManager::AddGarage(43, "bench", 0, x, y, 0.0f, x + 12.0f, y, x, y + 12.0f, 4.0f);
        }
        uint32_t seed = 4711;
        auto next = [&seed] {
            seed = seed * 1103515245u + 12345u;
            return static_cast<float>((seed >> 8) & 0xFFFF) / 65536.0f;
        };
        for (int32_t i = 0; i < kVehicles; ++i) {
            auto* v = new CVehicleEntity;
            v->SetModelIndexOnly(kBenchCarModel);
            v->EnsureMatrix();
            v->SetPosition(CVec3(next() * 200.0f, next() * 100.0f, 0.5f));
            v->SetStatus(VEHICLE_STATUS_ABANDONED);
            vehicles.push_back(v);
        }
        player = new CPedEntity(0);
        player->SetPosition(CVec3(1000.0f, 1000.0f, 0.0f));
        CPlayerRecord::ms_players[0].ped = player;
        Reset();
    }
    ~GarageWorld()
    {
        CPlayerRecord::ms_players[0].ped = nullptr;
        delete player;
        for (CVehicleEntity* v : vehicles)
            delete v;
        CGarageManager::Shutdown();
        CGarageManager::Init();
        CModelDefStore::ms_models[kBenchCarModel] = nullptr;
        CMatrixLinkPool::Shutdown();
        CEntityPools::Destroy();
    }
    // Every garage open again and the tidy-up and frame counter where the batch starts.
    static void Reset()
    {
        for (int32_t i = 0; i < kGarages; ++i) {
            CGarageManager::ms_garages[i].state = CGarage::STATE_OPEN;
            CGarageManager::ms_garages[i].door = 1.0f;
        }
        CGarageManager::tidyIndex = 0;
        CFrameClock::frameCounter = 0;
        CFrameClock::timeStep = 1.0f;
    }
};

// Every vehicle's position against every garage's volume, frame by frame.
int32_t WalkBoxTests()
{
    int32_t inside = 0;
    const CEntityPool* pool = CEntityPools::ms_vehiclePool;
    for (int32_t frame = 0; frame < kFrames; ++frame)
        for (int32_t g = 0; g < kGarages; ++g) {
            const CGarage& garage = CGarageManager::ms_garages[g];
            for (int32_t i = 0; i < pool->m_count; ++i)
                if (pool->IsInUse(i))
                    inside += garage.IsPointInside(static_cast<const CVehicleEntity*>(pool->Slot(i))->GetPosition());
        }
    return inside;
}

void BM_GarageUpdateOverBoxWalk(benchmark::State& state)
{
    GarageWorld world;
    int64_t sink = 0;
    bench::AgainstBaseline(
        state, kFrames,
        [&] {
            for (int32_t frame = 0; frame < kFrames; ++frame) {
                CGarageManager::Update();
                ++CFrameClock::frameCounter;
            }
            sink += CGarageManager::ms_garages[0].state;
        },
        [&] { sink += WalkBoxTests(); }, [] { GarageWorld::Reset(); });
    benchmark::DoNotOptimize(sink);
}
BENCHMARK(BM_GarageUpdateOverBoxWalk)->UseManualTime();

} // namespace
