/*
 * Compares the two obstacle scans of the traffic code, slowing down and steering round, with a
 * linear search over the same entities. One static world serves both benchmarks: it registers a
 * hand-made vehicle model, places the scanning car at the origin and scatters the other cars and
 * the peds around it through the world grid. The scans are called on that car, while the baseline
 * walks a plain vector of the others.
 */
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "Code/Core/EntityPools.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/GameRandom.h"
#include "Code/Core/PositionedObject.h"
#include "Code/Core/TrackedRef.h"
#include "Code/Core/WorldGrid.h"
#include "Code/paths/TrafficControl.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/scene/VehicleModelDef.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/vehicles/CarEntity.h"
#include "bench/BenchRatio.h"

namespace {

// One cruising car at the origin among 100 vehicles and 100 peds spread over 800 x 800 units, so that every one of
// the 16 x 16 repeat cells holds some; a quarter of them stand within 30 units of it.
constexpr int32_t kModel = 400;
constexpr int32_t kEach = 100;

// The model store and the model point at the members model and shape, so this object has to stay
// alive and in place as long as the cars are used.
struct ObstacleWorld {
    CCollisionShape shape;
    CVehicleModelDef model;
    CCarEntity* own = nullptr;
    std::vector<CWorldEntity*> entities;

    ObstacleWorld()
    {
        CEntityPools::Create();
        CMatrixLinkPool::Init();
        CTrackedRefStore::Init();
        CFrameClock::gameTimeMs = 100000;
        shape.box.Set(CVec3(-1.0f, -2.3f, -0.5f), CVec3(1.0f, 2.3f, 1.0f));
        shape.sphere.Set(CVec3(0, 0, 0), 2.5f);
        model.vehicleType = 0;
        model.SetCollision(&shape, false);
        // Registered before the first MakeCar, since the cars are constructed with this model
        // index.
        CModelDefStore::ms_models[kModel] = &model;
        GameRandomSeed(5);
        // Indices 0, 4, 8 and so on get a range of 60, which puts them within 30 units of the
        // origin on each axis; the others get up to 400. That makes 25 near ones among the 99
        // other cars and 25 among the 100 peds.
        auto spread = [](int32_t i) {
            // Every fourth one near the car, the rest anywhere in the 800 x 800 square.
            const float range = (i & 3) == 0 ? 60.0f : 800.0f;
            return CVec3(GameRandomUnit() * range - range * 0.5f, GameRandomUnit() * range - range * 0.5f, 0.0f);
        };
        // The scanning car is kept out of entities, so the brute-force search does not measure it
        // against itself. It is also the hundredth vehicle, hence kEach - 1 below.
        own = MakeCar(CVec3(0, 0, 0));
        own->moveSpeed = CVec3(20.0f / 60.0f, 0, 0);
        own->driveState.cruiseSpeed = 20;
        for (int32_t i = 0; i < kEach - 1; ++i)
            entities.push_back(MakeCar(spread(i)));
        for (int32_t i = 0; i < kEach; ++i) {
            CPedEntity* ped = new CPedEntity(4);
            ped->SetPosition(spread(i));
            CWorldGrid::AddEntity(ped);
            entities.push_back(ped);
        }
    }

    CCarEntity* MakeCar(const CVec3& at)
    {
        CCarEntity* v = new CCarEntity(kModel, 3, 1);
        // The matrix must exist before its axes are written through the pointer.
        v->EnsureMatrix();
        // The car faces +x with its right side towards -y, which leaves up along +z. BruteForce
        // relies on this heading when it takes a positive x difference as in front.
        v->m_matrix->forward = CVec3(1, 0, 0);
        v->m_matrix->right = CVec3(0, -1, 0);
        v->SetPosition(at);
        v->SetStatus(VEHICLE_STATUS_TRAFFIC);
        v->driveState.lastMovingTime = CFrameClock::gameTimeMs;
        // Added after the position is set, so that the grid files the car where it stands.
        CWorldGrid::AddEntity(v);
        return v;
    }
};

ObstacleWorld& World()
{
    static ObstacleWorld world;
    return world;
}

// The same question answered by brute force: the distance from the car to every entity, keeping the nearest one in
// front within the scan square.
float BruteForce(const ObstacleWorld& w)
{
    const CVec3 p = w.own->GetPosition();
    float nearest = 1.0e9f;
    for (const CWorldEntity* e : w.entities) {
        const CVec3 d = e->GetPosition() - p;
        // The bounds are strict: an entity exactly 14 ahead, or level with the car, is left out.
        // Offsets (3, 4) and (6, 0) give squares 25 and 36, so 25 is kept; with nothing in the
        // square the result stays 1.0e9.
        if (d.x > 0.0f && d.x < 14.0f && d.y > -14.0f && d.y < 14.0f) {
            const float sq = d.x * d.x + d.y * d.y;
            nearest = sq < nearest ? sq : nearest;
        }
    }
    return nearest;
}

void BM_SlowForObstacles(benchmark::State& state)
{
    ObstacleWorld& w = World();
    constexpr int32_t kScans = 256;
    bench::AgainstBaseline(
        state, kScans,
        [&] {
            for (int32_t k = 0; k < kScans; ++k) {
                // Cleared before each scan so that a manoeuvre set by one call cannot change the
                // work of the next.
                w.own->driveState.manoeuvre = 0;
                benchmark::DoNotOptimize(CTrafficControl::SlowForObstacles(w.own));
            }
        },
        [&] {
            for (int32_t k = 0; k < kScans; ++k)
                benchmark::DoNotOptimize(BruteForce(w));
        });
}
BENCHMARK(BM_SlowForObstacles)->UseManualTime();

void BM_SteerAroundObstacles(benchmark::State& state)
{
    ObstacleWorld& w = World();
    constexpr int32_t kScans = 256;
    bench::AgainstBaseline(
        state, kScans,
        [&] {
            for (int32_t k = 0; k < kScans; ++k)
                benchmark::DoNotOptimize(CTrafficControl::SteerAroundObstacles(w.own, nullptr, 0.0f, 0.0f, 1.0f));
        },
        [&] {
            for (int32_t k = 0; k < kScans; ++k)
                benchmark::DoNotOptimize(BruteForce(w));
        });
}
BENCHMARK(BM_SteerAroundObstacles)->UseManualTime();

} // namespace
