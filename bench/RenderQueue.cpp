#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "Code/render/RenderQueue.h"

// Commands appended by this thread and executed by the render thread, against a plain memcpy of the same bytes.
// No GL context is needed: rqCopy and client-side vertex data touch only memory.
namespace {

constexpr int kBatch = 1000;

struct QueueRun {
    QueueRun() { RenderQueue::Start(); }
    ~QueueRun()
    {
        RenderQueue::Flush(gRenderQueue);
        RenderQueue::Stop();
    }
};

void BM_QueueSmallCommands(benchmark::State& state)
{
    QueueRun run;
    uint32_t source = 1, destination = 0;
    for (auto _ : state) {
        for (int i = 0; i < kBatch; i++)
            RqAppendCopy(&destination, &source, 4);
        RenderQueue::Finish(gRenderQueue);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
    state.SetBytesProcessed(state.iterations() * kBatch * 24);
}
BENCHMARK(BM_QueueSmallCommands)->UseRealTime();

void BM_MemcpySmallCommands(benchmark::State& state)
{
    std::vector<uint8_t> ring(kBatch * 24);
    uint8_t command[24] = {43};
    for (auto _ : state) {
        uint8_t* p = ring.data();
        for (int i = 0; i < kBatch; i++, p += 24)
            std::memcpy(p, command, 24);
        benchmark::DoNotOptimize(ring.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
    state.SetBytesProcessed(state.iterations() * kBatch * 24);
}
BENCHMARK(BM_MemcpySmallCommands);

void BM_QueueBlockCommands(benchmark::State& state)
{
    QueueRun run;
    const uint32_t size = static_cast<uint32_t>(state.range(0));
    std::vector<uint8_t> data(size, 7);
    RenderQueue* q = gRenderQueue;
    for (auto _ : state) {
        for (int i = 0; i < kBatch; i++) {
            q->Reserve(size + 24);
            q->Begin(rqVertexBufferCPU);
            q->PutU32(size);
            q->PutBlock(data.data(), size);
            q->Commit();
        }
        RenderQueue::Finish(q);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
    state.SetBytesProcessed(state.iterations() * kBatch * (size + 8));
}
BENCHMARK(BM_QueueBlockCommands)->Arg(256)->Arg(4096)->UseRealTime();

void BM_MemcpyBlockCommands(benchmark::State& state)
{
    const uint32_t size = static_cast<uint32_t>(state.range(0));
    std::vector<uint8_t> data(size, 7);
    std::vector<uint8_t> ring(static_cast<size_t>(kBatch) * (size + 8));
    for (auto _ : state) {
        uint8_t* p = ring.data();
        for (int i = 0; i < kBatch; i++, p += size + 8) {
            std::memcpy(p, &size, 4);
            std::memcpy(p + 8, data.data(), size);
        }
        benchmark::DoNotOptimize(ring.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
    state.SetBytesProcessed(state.iterations() * kBatch * (size + 8));
}
BENCHMARK(BM_MemcpyBlockCommands)->Arg(256)->Arg(4096);

} // namespace
