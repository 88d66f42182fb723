// Task-pool churn at 90-100 % occupancy against the same number of heap allocations and frees of 168 bytes.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <new>
#include <vector>

#include "BenchRatio.h"
#include "Code/Core/EntityPools.h"
#include "Code/tasks/Task.h"

namespace {

constexpr int32_t kCapacity = 500;
constexpr int32_t kLow = 450;   // 90 %
constexpr int32_t kRound = kCapacity - kLow;
constexpr size_t kBlock = 168;

struct PoolBlocks {
    static void* Take() { return CTask::operator new(kBlock); }
    static void Give(void* p) { CTask::operator delete(p); }
};

struct HeapBlocks {
    static void* Take() { return ::operator new(kBlock); }
    static void Give(void* p) { ::operator delete(p); }
};

// Holds 450 live blocks; a round takes 50 more (the pool is then full) and gives back 50 picked at random.
template <class Blocks>
class Churn {
public:
    Churn()
    {
        live.reserve(kCapacity);
        for (int32_t i = 0; i < kCapacity; ++i)
            live.push_back(Blocks::Take());
        GiveRandom(kRound);
    }
    ~Churn()
    {
        for (void* p : live)
            Blocks::Give(p);
    }
    void Round()
    {
        for (int32_t i = 0; i < kRound; ++i)
            live.push_back(Blocks::Take());
        GiveRandom(kRound);
    }

private:
    std::vector<void*> live;
    uint32_t seed = 12345;

    void GiveRandom(int32_t n)
    {
        for (int32_t i = 0; i < n; ++i) {
            seed = seed * 1103515245u + 12345u;
            const size_t k = (seed >> 8) % live.size();
            Blocks::Give(live[k]);
            live[k] = live.back();
            live.pop_back();
        }
    }
};

struct Pools {
    Pools() { CEntityPools::Create(); }
    ~Pools() { CEntityPools::Destroy(); }
};

template <class Blocks>
void BM_Churn(benchmark::State& state)
{
    Pools pools;
    Churn<Blocks> churn;
    for (auto _ : state)
        churn.Round();
    state.SetItemsProcessed(state.iterations() * kRound * 2);
}
BENCHMARK_TEMPLATE(BM_Churn, PoolBlocks);
BENCHMARK_TEMPLATE(BM_Churn, HeapBlocks);

// Both in one loop, run alternately: the pool's time over the heap's is the figure.
void BM_TaskPoolOverHeap(benchmark::State& state)
{
    constexpr int32_t kRounds = 20;
    Pools pools;
    Churn<PoolBlocks> pool;
    Churn<HeapBlocks> heap;
    bench::AgainstBaseline(
        state, kRounds * kRound * 2,
        [&] {
            for (int32_t i = 0; i < kRounds; ++i)
                pool.Round();
        },
        [&] {
            for (int32_t i = 0; i < kRounds; ++i)
                heap.Round();
        });
}
BENCHMARK(BM_TaskPoolOverHeap)->UseManualTime();

} // namespace
