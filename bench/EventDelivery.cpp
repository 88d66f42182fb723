// One frame's delivery of a full 16-event global queue to 140 peds (a pool copy, the ped queue's post with its own
// pool copy, and the delete of the first copy, for every event and ped) against plain copies of as many
// event-sized records. 140 full queues would need 2240 of the pool's 200 slots, so each ped's queue is emptied right
// after its delivery (16 more deletes per ped, timed with it), as if its responder had taken them; otherwise the run
// would measure refused copies of a full pool. The event pool must come back to its count.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "BenchRatio.h"
#include "Code/Core/EntityPools.h"
#include "Code/ai/EventTypes.h"
#include "Code/ai/GlobalEventQueue.h"
#include "Code/ai/PedMind.h"
#include "Code/peds/PedEntity.h"
#include "testkit/TaskTestWorld.h"

namespace {

constexpr int32_t kPeds = 140;
constexpr int32_t kEvents = CPedEventQueue::kMaxEvents;

void BM_GlobalDeliveryOverRecordCopies(benchmark::State& state)
{
    testkit::TaskTestWorld world;
    if (!world.Ok()) {
        state.SkipWithError("the task world did not start");
        return;
    }
    std::vector<CPedEntity*> peds;
    for (int32_t i = 0; i < kPeds; ++i)
        peds.push_back(world.AddPed(4 + i % 2));
    CGlobalEventQueue* global = CGlobalEventQueue::Instance();
    global->FlushAll(false);
    for (int32_t i = 0; i < kEvents; ++i)
        global->Post(CEventKind10(static_cast<uint8_t>(i)), 0);
    const int32_t inUse = CEntityPools::ms_eventPool->CountInUse();
    int64_t stored = 0;

    // The baseline: one plain copy of an event-sized record per event and ped.
    const size_t record = CEntityPools::kEventSlotSize;
    std::vector<unsigned char> source(record * kEvents, 1), target(record * kEvents * kPeds);
    bench::AgainstBaseline(
        state, kPeds * kEvents,
        [&] {
            for (CPedEntity* ped : peds) {
                global->DeliverToPed(ped);
                stored += ped->mind->eventQueue.count;
                ped->mind->eventQueue.FlushAll(false);
            }
        },
        [&] {
            unsigned char* out = target.data();
            for (int32_t p = 0; p < kPeds; ++p)
                for (int32_t e = 0; e < kEvents; ++e, out += record)
                    std::memcpy(out, source.data() + record * static_cast<size_t>(e), record);
            benchmark::DoNotOptimize(target.data());
        });
    if (stored != static_cast<int64_t>(state.iterations()) * kPeds * kEvents)
        state.SkipWithError("a delivery was refused");
    if (CEntityPools::ms_eventPool->CountInUse() != inUse)
        state.SkipWithError("the event pool did not come back to its count");
    global->FlushAll(false);
    state.counters["us/frame"] = state.counters["ns/item"] * kPeds * kEvents / 1000.0;
}
BENCHMARK(BM_GlobalDeliveryOverRecordCopies)->UseManualTime();

} // namespace
