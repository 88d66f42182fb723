// The mind's main step for 140 peds (scanners, event scanners, the responder's step, the task manager and the glance)
// against the task managers' updates alone over the same peds: the ratio is the mind's own cost per frame.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "BenchRatio.h"
#include "Code/Core/EntityPools.h"
#include "Code/ai/PedMind.h"
#include "Code/peds/PedEntity.h"
#include "testkit/TaskTestWorld.h"

namespace {

constexpr int32_t kPeds = 140;
constexpr int32_t kFramesPerBatch = 20;

void BM_MindStepOverTaskManagers(benchmark::State& state)
{
    testkit::TaskTestWorld world;
    if (!world.Ok()) {
        state.SkipWithError("the task world did not start");
        return;
    }
    std::vector<CPedEntity*> peds;
    for (int32_t i = 0; i < kPeds; ++i)
        peds.push_back(world.AddPed(4 + i % 2, true));
    const int32_t events = CEntityPools::ms_eventPool->CountInUse();
    bench::AgainstBaseline(
        state, kFramesPerBatch * kPeds,
        [&] {
            for (int32_t f = 0; f < kFramesPerBatch; ++f)
                for (CPedEntity* ped : peds)
                    ped->mind->Process();
        },
        [&] {
            for (int32_t f = 0; f < kFramesPerBatch; ++f)
                for (CPedEntity* ped : peds)
                    ped->mind->taskManager.Update();
        });
    if (CEntityPools::ms_eventPool->CountInUse() != events)
        state.SkipWithError("the minds' steps took events");
}
BENCHMARK(BM_MindStepOverTaskManagers)->UseManualTime();

} // namespace
