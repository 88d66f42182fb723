// One frame of the task managers of 140 peds, each running a three-level chain in its default slot and every other
// one a leaf in a secondary slot, against the same number of plain virtual leaf calls over a flat array. The managers
// must not allocate: the task pool's blocks in use and its resume index are checked around the run.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <new>
#include <vector>

#include "BenchRatio.h"
#include "Code/Core/EntityPools.h"
#include "Code/tasks/PedTaskManager.h"
#include "Code/tasks/Task.h"

namespace {

constexpr int32_t kPeds = 140;
constexpr int32_t kFramesPerBatch = 20;

// A leaf that never finishes and counts its steps.
class ProbeLeaf : public CTaskSimple {
public:
    CTask* Duplicate() const override { return new ProbeLeaf; }
    int32_t GetTypeId() const override { return 9001; }
    bool RequestAbort(CPedEntity*, AbortUrgency, const CEvent*) override { return true; }
    bool Perform(CPedEntity*) override
    {
        ++steps;
        return false;
    }
    uint32_t steps = 0;
};

// A complex task that keeps its child: its first child is a leaf or, one level up, another keeper.
class ProbeKeeper : public CTaskComplex {
public:
    explicit ProbeKeeper(int32_t levelsBelow) : levelsBelow(levelsBelow) {}
    CTask* Duplicate() const override { return new ProbeKeeper(levelsBelow); }
    int32_t GetTypeId() const override { return 9100; }
    CTask* MakeNextChild(CPedEntity*) override { return nullptr; }
    CTask* MakeFirstChild(CPedEntity*) override
    {
        return levelsBelow > 1 ? static_cast<CTask*>(new ProbeKeeper(levelsBelow - 1)) : new ProbeLeaf;
    }
    CTask* SuperviseChild(CPedEntity*) override { return child; }
    int32_t levelsBelow;
};

struct World {
    std::vector<std::unique_ptr<CPedTaskManager>> managers;
    int32_t leaves = 0;

    World()
    {
        CEntityPools::Create();
        for (int32_t i = 0; i < kPeds; ++i) {
            auto manager = std::make_unique<CPedTaskManager>(nullptr);
            manager->AssignPrimary(new ProbeKeeper(2), CPedTaskManager::kSlotDefault);
            ++leaves;
            if (i % 2 == 0) {
                manager->AssignSecondary(new ProbeLeaf, CPedTaskManager::kSlotIk);
                ++leaves;
            }
            managers.push_back(std::move(manager));
        }
    }
    ~World()
    {
        managers.clear();
        CEntityPools::Destroy();
    }
    void Frame()
    {
        for (auto& m : managers)
            m->Update();
    }
};

// The baseline: the same leaves, outside the pool, called straight from an array.
struct FlatLeaves {
    std::unique_ptr<unsigned char[]> storage;
    std::vector<CTaskSimple*> leaves;

    explicit FlatLeaves(int32_t count) : storage(new unsigned char[sizeof(ProbeLeaf) * static_cast<size_t>(count)])
    {
        for (int32_t i = 0; i < count; ++i)
            leaves.push_back(::new (storage.get() + sizeof(ProbeLeaf) * static_cast<size_t>(i)) ProbeLeaf);
    }
    ~FlatLeaves()
    {
        for (CTaskSimple* leaf : leaves)
            leaf->~CTaskSimple();
    }
    void Frame()
    {
        bool any = false;
        for (CTaskSimple* leaf : leaves)
            any |= leaf->Perform(nullptr);
        benchmark::DoNotOptimize(any);
    }
};

void BM_TaskManagerFrameOverLeafCalls(benchmark::State& state)
{
    World world;
    FlatLeaves flat(world.leaves);
    const int32_t inUse = CEntityPools::ms_taskPool->CountInUse();
    const int32_t resume = CEntityPools::ms_taskPool->m_lastIndex;
    bench::AgainstBaseline(
        state, kFramesPerBatch,
        [&] {
            for (int32_t f = 0; f < kFramesPerBatch; ++f)
                world.Frame();
        },
        [&] {
            for (int32_t f = 0; f < kFramesPerBatch; ++f)
                flat.Frame();
        });
    if (CEntityPools::ms_taskPool->CountInUse() != inUse || CEntityPools::ms_taskPool->m_lastIndex != resume)
        state.SkipWithError("the task managers allocated during their frames");
    state.counters["us/frame"] = state.counters["ns/item"] / 1000.0;
    state.counters["leaf calls/frame"] = world.leaves;
    state.counters["pool blocks"] = inUse;
}
BENCHMARK(BM_TaskManagerFrameOverLeafCalls)->UseManualTime();

} // namespace
