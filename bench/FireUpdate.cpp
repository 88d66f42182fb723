// 32 frames of the fire registry's update with all 60 records burning and full vehicle (110) and object (350) pools,
// the random vehicle and object scans included, against a plain loop over the same 60 records that computes each
// fire's distance from the player: the ratio is the update's cost against that loop.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "BenchRatio.h"
#include "Code/Core/EntityPools.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/GameRandom.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/PositionedObject.h"
#include "Code/Core/TrackedRef.h"
#include "Code/camera/GameCamera.h"
#include "Code/gameplay/FireRegistry.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/peds/PedEntity.h"
#include "Code/vehicles/VehicleEntity.h"

namespace {

constexpr int32_t kFrames = 32;
constexpr int32_t kVehicles = 110;
constexpr int32_t kObjects = 350;
constexpr float kArea = 80.0f;

struct BurningWorld {
    std::vector<CVehicleEntity*> vehicles;
    std::vector<CObjectEntity*> objects;
    CPedEntity* player = nullptr;

    BurningWorld()
    {
        CEntityPools::Create();
        CMatrixLinkPool::Init();
        CTrackedRefStore::Init();
        for (CPlayerRecord& r : CPlayerRecord::ms_players)
            r.Clear();
        GameRandomSeed(4711);
        CFrameClock::gameTimeMs = 1000;
        CFrameClock::timeStep = 1.0f;
        CGameCamera::cameraMatrix.position = CVec3(0.0f, 0.0f, 0.0f);
        uint32_t seed = 4711;
        auto next = [&seed] {
            seed = seed * 1103515245u + 12345u;
            return static_cast<float>((seed >> 8) & 0xFFFF) / 65536.0f - 0.5f;
        };
        for (int32_t i = 0; i < kVehicles; ++i) {
            CVehicleEntity* v = new CVehicleEntity;
            v->SetPosition(CVec3(next() * kArea, next() * kArea, 0.0f));
            vehicles.push_back(v);
        }
        for (int32_t i = 0; i < kObjects; ++i) {
            CObjectEntity* o = new CObjectEntity;
            o->SetPosition(CVec3(next() * kArea, next() * kArea, 0.0f));
            objects.push_back(o);
        }
        // The player stands aside, out of reach of the fires.
        player = new CPedEntity(0);
        player->SetPosition(CVec3(200.0f, 200.0f, 0.0f));
        CPlayerRecord::ms_players[0].ped = player;
        // Fires 6 apart on a 10 x 6 grid: none merges, and with 60 burning none spreads.
        CFireRegistry::Init();
        for (int32_t i = 0; i < CFireRegistry::kFires; ++i)
            CFireRegistry::StartFireAt(nullptr, 100000000, 100, -27.0f + 6.0f * static_cast<float>(i % 10),
                                       -15.0f + 6.0f * static_cast<float>(i / 10), 0.0f);
    }
    ~BurningWorld()
    {
        CFireRegistry::ExtinguishAll();
        CFireRegistry::Init();
        CPlayerRecord::ms_players[0].ped = nullptr;
        delete player;
        for (CVehicleEntity* v : vehicles)
            delete v;
        for (CObjectEntity* o : objects)
            delete o;
        CMatrixLinkPool::Shutdown();
        CEntityPools::Destroy();
    }
};

// Each record's squared distance from the player, nothing else read.
float PlayerDistances(const CVec3& player)
{
    float sum = 0.0f;
    for (const CFireInstance& f : CFireRegistry::fires)
        if (f.IsActive())
            sum += (f.position - player).LengthSquared();
    return sum;
}

void BM_FireUpdateOverRecordLoop(benchmark::State& state)
{
    BurningWorld world;
    double sink = 0.0;
    bench::AgainstBaseline(
        state, kFrames,
        [&] {
            for (int32_t i = 0; i < kFrames; ++i) {
                CFrameClock::gameTimeMs += 20;
                ++CFrameClock::frameCounter;
                CFireRegistry::Update();
            }
        },
        [&] {
            for (int32_t i = 0; i < kFrames; ++i)
                sink += PlayerDistances(world.player->GetPosition());
        });
    benchmark::DoNotOptimize(sink);
    state.counters["active fires"] = CFireRegistry::CountActiveFires();
}
BENCHMARK(BM_FireUpdateOverRecordLoop)->UseManualTime();

} // namespace
