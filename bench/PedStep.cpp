// The per-step processing of 140 standing peds (a full ped pool, each with its mind and its hold-still task) against
// the plain physical step of 140 physical entities.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <vector>

#include "BenchRatio.h"
#include "StepWorld.h"
#include "Code/Core/EntityPools.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/PhysicalEntity.h"
#include "Code/Core/PositionedObject.h"
#include "Code/Core/TrackedRef.h"
#include "Code/Core/WorldGrid.h"
#include "Code/peds/PedEntity.h"

namespace {

constexpr int32_t kCount = 140;

struct World {
    std::vector<CPedEntity*> peds;
    std::vector<PlainPhysical*> plain;

    World()
    {
        CEntityPools::Create();
        CMatrixLinkPool::Init();
        CTrackedRefStore::Init();
        CFrameClock::timeStep = 1.0f;
        for (int32_t i = 0; i < kCount; ++i) {
            CPedEntity* ped = new CPedEntity(4);
            // Rows of 14, three units apart: ped 15 stands at (3, 3, 1) and the last, ped 139, at
            // (39, 27, 1).
            ped->GetFullMatrix().position = CVec3(static_cast<float>(i % 14) * 3.0f, static_cast<float>(i / 14) * 3.0f, 1);
            ped->SetPedFlag(PED_FLAG_ON_GROUND, true);
            // The product passes 16 bits from ped 68 on and the cast wraps it: 67 gives 65459, 68
            // gives 66436 - 65536 = 900.
            ped->m_random = static_cast<uint16_t>(i * 977);
            peds.push_back(ped);
            PlainPhysical* p = new PlainPhysical;
            // The plain entity takes its ped's position, so both sides of the comparison start
            // from the same layout.
            p->GetFullMatrix().position = ped->GetPosition();
            plain.push_back(p);
        }
    }
    ~World()
    {
        // The entities go first, while the pools they were created under still exist.
        for (CPedEntity* p : peds)
            delete p;
        for (PlainPhysical* p : plain)
            delete p;
        CWorldGrid::Shutdown();
        CMatrixLinkPool::Shutdown();
        CEntityPools::Destroy();
    }
};

void BM_PedControlStep(benchmark::State& state)
{
    World world;
    bench::AgainstBaseline(
        state, kCount,
        [&] {
            for (CPedEntity* p : world.peds)
                p->ControlStep();
        },
        [&] {
            // The qualified name binds the call to the base step, with no virtual dispatch and no
            // override taking its place.
            for (PlainPhysical* p : world.plain)
                p->CPhysicalEntity::ControlStep();
        },
        [] { ++CFrameClock::frameCounter; });
}
BENCHMARK(BM_PedControlStep)->UseManualTime();

} // namespace
