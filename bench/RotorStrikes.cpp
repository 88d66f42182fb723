// One rotor sweep per physics step: a rotor of radius 6 over a street of 60 vehicles (8 of them inside the disc),
// against the grid's own sphere gather over the same cells, so the ratio is what the probe shape, the per-entity
// shape tests and the strike responses add to visiting the entities.
#include <benchmark/benchmark.h>

#include <vector>

#include "BenchRatio.h"
#include "Code/Core/EntityPools.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/PositionedObject.h"
#include "Code/Core/TrackedRef.h"
#include "Code/Core/WorldGrid.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/scene/VehicleModelDef.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/vehicles/RotorStrikes.h"
#include "Code/vehicles/VehicleEntity.h"

namespace {

constexpr int32_t kModel = 420;
constexpr int32_t kVehicles = 60;
constexpr int32_t kSweeps = 100;

// Sets up the global pools, grid and model table for one benchmark call and owns every entity in
// it. The library may call a benchmark function several times while it settles the iteration
// count, so the destructor has to leave the globals ready for the next World.
struct World {
    CCollisionShape ball;
    CVehicleModelDef model;
    CVehicleEntity* aircraft = nullptr;
    std::vector<CVehicleEntity*> vehicles;

    World()
    {
        CEntityPools::Create();
        CMatrixLinkPool::Init();
        CTrackedRefStore::Init();
        CWorldGrid::Initialise();
        CFrameClock::timeStep = 1.0f;
        // Room for one sphere and nothing else; it has to be allocated before spheres[0] is
        // written below. The box, the bounding sphere and that one sphere all describe the same
        // ball of radius 1.
        ball.AllocateData(1, 0, 0, 0, 0, false);
        ball.flags |= COLSHAPE_NOT_EMPTY;
        ball.box.Set(CVec3(-1.0f, -1.0f, -1.0f), CVec3(1.0f, 1.0f, 1.0f));
        ball.sphere.Set(CVec3(0.0f, 0.0f, 0.0f), 1.0f);
        ball.data->spheres[0].Set(CVec3(0.0f, 0.0f, 0.0f), 1.0f, 0, 0, 0);
        model.SetCollision(&ball, false);
        // The table holds a plain pointer to a member of this World, so the destructor clears the
        // slot before the member goes away.
        CModelDefStore::ms_models[kModel] = &model;
        aircraft = new CVehicleEntity(1);
        aircraft->EnsureMatrix();
        aircraft->m_mass = 2000.0f;
        for (int32_t i = 0; i < kVehicles; ++i) {
            CVehicleEntity* v = new CVehicleEntity(1);
            v->SetModelIndexOnly(kModel);
            v->EnsureMatrix();
            v->m_mass = 1200.0f;
            v->m_flags |= ENTITY_FLAG_USES_COLLISION;
            // Eight on the disc's rim, the rest along a street around it.
            const float x = i < 8 ? 5.5f * (i % 2 ? 1.0f : -1.0f) : -30.0f + static_cast<float>(i % 20) * 3.0f;
            // The first eight centres lie 5.5 to 6.8 from the hub, so their balls of radius 1 all
            // reach into the disc of radius 6. The others stand in rows 12 apart: i = 45 gives x =
            // -30 + 5 * 3 = -15 and y = -12 + 2 * 12 = 12.
            const float y = i < 8 ? static_cast<float>(i - 4) : -12.0f + static_cast<float>(i / 20) * 12.0f;
            v->SetPosition(CVec3(x, y, 2.0f));
            CWorldGrid::AddEntity(v);
            vehicles.push_back(v);
        }
    }
    ~World()
    {
        // Each vehicle leaves the grid before it is deleted, and the grid and pools are shut down
        // only after the last entity is gone.
        for (CVehicleEntity* v : vehicles) {
            CWorldGrid::RemoveEntity(v);
            delete v;
        }
        delete aircraft;
        CModelDefStore::ms_models[kModel] = nullptr;
        model.SetCollision(nullptr, false);
        CWorldGrid::Shutdown();
        CMatrixLinkPool::Shutdown();
        CEntityPools::Destroy();
    }
};

void BM_RotorSweep(benchmark::State& state)
{
    World world;
    // 128 places for 60 vehicles, so the gather cannot run out of room.
    CWorldEntity* found[128];
    int64_t sink = 0;
    bench::AgainstBaseline(
        state, kSweeps,
        [&] {
            for (int32_t i = 0; i < kSweeps; ++i) {
                // Cleared before each sweep so that the test after it sees this sweep's impulse
                // alone; otherwise one hit would make all later sweeps count as hits.
                world.aircraft->m_damageImpulse = 0.0f;
                ProcessRotorStrikes(world.aircraft, world.aircraft->GetFullMatrix(), -3, CVec3(0.0f, 0.0f, 2.0f),
                                    6.0f, 1.0f);
                sink += world.aircraft->m_damageImpulse > 0.0f;
            }
            benchmark::DoNotOptimize(sink);
        },
        [&] {
            // Same centre and radius as the rotor, so both sides cover the same part of the grid.
            // Adding the result to sink keeps the calls from being optimised away.
            for (int32_t i = 0; i < kSweeps; ++i)
                sink += CWorldGrid::GatherInSphere(CVec3(0.0f, 0.0f, 2.0f), 6.0f, SCAN_ALL, found, 128);
            benchmark::DoNotOptimize(sink);
        },
        [] {});
}
BENCHMARK(BM_RotorSweep)->UseManualTime();

} // namespace
