/*
 * Measures a frame of traffic generation and removal over a synthetic road network and a full
 * vehicle pool. The world is built once, on first use: roads are written area by area into memory
 * and loaded through the normal stream reader, then the pools, the clock, the traffic limits and
 * the vehicles are set, and last the random seed. Each timed batch runs 64 frames, and the
 * baseline reads vehicle positions 64 times.
 */
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "Code/Core/EntityPools.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/GameRandom.h"
#include "Code/Core/PositionedObject.h"
#include "Code/Core/TrackedRef.h"
#include "Code/camera/GameCamera.h"
#include "Code/paths/RoadNetwork.h"
#include "Code/paths/TrafficControl.h"
#include "Code/peds/PedSpawner.h"
#include "Code/scene/SgStream.h"
#include "Code/streaming/ResourceStreamer.h"
#include "Code/vehicles/CarEntity.h"
#include "bench/BenchRatio.h"
#include "testkit/RoadAreaWriter.h"

namespace {

// A grid of two-lane car roads 75 apart over all 64 areas, and a full vehicle pool standing near the focus, so that
// every generation attempt walks the roads to the end and the removal pass looks at all 110 vehicles and keeps them.
constexpr int32_t kGrid = 80;
// 80 nodes at 75 apart span 6000 units, with centres from -2962.5 to 2962.5 on both axes.
constexpr float kSpacing = 75.0f;
constexpr int32_t kModel = 400;

struct TrafficWorld {
    CModelIdList ordinary{};
    std::vector<CVehicleEntity*> vehicles;

    TrafficWorld()
    {
        testkit::RoadNetworkWriter w;
        std::vector<int32_t> handle(kGrid * kGrid);
        for (int32_t j = 0; j < kGrid; ++j)
            for (int32_t i = 0; i < kGrid; ++i)
                handle[j * kGrid + i] = w.AddCarNode(-3000.0f + kSpacing * (i + 0.5f),
                                                     -3000.0f + kSpacing * (j + 0.5f), 0.0f);
        for (int32_t j = 0; j < kGrid; ++j)
            for (int32_t i = 0; i < kGrid; ++i) {
                // Nodes are numbered row by row, so n + 1 is the neighbour in x and n + kGrid the
                // one in y. Linking just those two gives each pair one connection, and the bounds
                // tests leave out neighbours past the last column and row.
                const int32_t n = j * kGrid + i;
                if (i + 1 < kGrid)
                    w.Connect(handle[n], handle[n + 1], 75, 0, w.AddNavLink(handle[n], handle[n + 1], 1, 1));
                if (j + 1 < kGrid)
                    w.Connect(handle[n], handle[n + kGrid], 75, 0, w.AddNavLink(handle[n], handle[n + kGrid], 1, 1));
            }
        CRoadNetwork::Init();
        for (int32_t area = 0; area < 64; ++area) {
            std::vector<uint8_t> bytes = w.BuildArea(area);
            // The stream reads straight from bytes, which therefore has to live until LoadArea
            // returns.
            SgMemoryArg arg{bytes.data(), static_cast<uint32_t>(bytes.size())};
            SgStream stream;
            SgStreamInit(&stream, 0, SG_STREAM_MEMORY, SG_STREAM_READ, &arg);
            if (!CRoadNetwork::LoadArea(&stream, area))
                std::fprintf(stderr, "area %d refused\n", area);
        }

        // The pools, matrix links and reference store come before the first vehicle is
        // constructed.
        CEntityPools::Create();
        CMatrixLinkPool::Init();
        CTrackedRefStore::Init();
        CFrameClock::gameTimeMs = 100000;
        CTrafficControl::maxRandomVehicles = 12;
        CTrafficControl::burstCountdown = 0;
        const_cast<CResourceRecord&>(CResourceStreamer::GetRecord(kModel)).state = RESSTATE_LOADED;
        ordinary.Clear();
        ordinary.ids[0] = kModel;
        // The spawner is given the address of this member, so the world must outlive every frame
        // that is run.
        CPedSpawner::ordinaryCars = &ordinary;
        CGameCamera::SetSphereTestRadius(1.0e5f);
        for (int32_t i = 0; i < CVehicleEntity::kPoolSize; ++i) {
            CCarEntity* v = new CCarEntity(kModel, 3, 1);
            // Rows of 11, 3 units apart: vehicle 25 stands at x = 9, y = 6, and the last of the
            // 110 at x = 30, y = 27.
            v->SetPosition(CVec3(static_cast<float>(i % 11) * 3.0f, static_cast<float>(i / 11) * 3.0f, 0.0f));
            v->SetStatus(VEHICLE_STATUS_TRAFFIC);
            // Set to the present time, so no vehicle starts out as long stationary.
            v->driveState.lastMovingTime = CFrameClock::gameTimeMs;
            vehicles.push_back(v);
        }
        GameRandomSeed(11);
    }
};

// The library may call a benchmark function several times while it settles on an iteration count;
// the static keeps the pools and roads from being set up again.
TrafficWorld& World()
{
    static TrafficWorld world;
    return world;
}

void Frame()
{
    CTrafficControl::Update();
    CTrafficControl::ProcessVehicles();
}

float ReadPositions()
{
    CEntityPool* pool = CEntityPools::ms_vehiclePool;
    float sum = 0.0f;
    // Free slots hold no live vehicle, so the use test must come before the cast and the read.
    for (int32_t i = 0; i < pool->m_count; ++i)
        if (pool->IsInUse(i))
            sum += static_cast<CVehicleEntity*>(pool->Slot(i))->GetPosition().x;
    return sum;
}

// One traffic frame (two generation attempts and the removal pass over the full pool) against a pass that only
// reads every slot's position.
void BM_TrafficFrame(benchmark::State& state)
{
    World();
    constexpr int32_t kFrames = 64;
    bench::AgainstBaseline(
        state, kFrames,
        [] {
            for (int32_t k = 0; k < kFrames; ++k)
                Frame();
        },
        [] {
            for (int32_t k = 0; k < kFrames; ++k)
                benchmark::DoNotOptimize(ReadPositions());
        },
        [] {
            // A smaller pool would make the removal pass cheaper and the ratio meaningless, so a
            // loss is reported on stderr.
            if (CEntityPools::ms_vehiclePool->CountInUse() != CVehicleEntity::kPoolSize)
                std::fprintf(stderr, "the pool lost vehicles\n");
        });
}
BENCHMARK(BM_TrafficFrame)->UseManualTime();

} // namespace
