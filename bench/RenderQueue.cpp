#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "Code/render/RenderQueue.h"
#include "OS/OsThread.h"
#include "bench/BenchRatio.h"

// Commands appended by this thread and executed by the render thread, each against a baseline measured alternately in
// the same loop. No GL context is needed: rqCopy and client-side vertex data touch only memory.
namespace {

constexpr int kBatch = 1000;

// What the copies read and write, away from the writer's stack: the render thread stores into it.
struct alignas(64) CopyTarget {
    uint32_t source = 1;
    alignas(64) uint32_t destination = 0;
};
CopyTarget g_copy;

struct QueueRun {
    QueueRun() { RenderQueue::Start(); }
    ~QueueRun()
    {
        RenderQueue::Flush(gRenderQueue);
        RenderQueue::Stop();
    }
};

// The writer's cost of 1000 small commands (24 bytes each) while the render thread runs them, against a memcpy of the
// same 24 bytes into a ring. The Finish that follows each batch is not timed.
void BM_QueueSmallCommands(benchmark::State& state)
{
    QueueRun run;
    std::vector<uint8_t> ring(kBatch * 24);
    uint8_t command[24] = {43};
    bench::AgainstBaseline(
        state, kBatch,
        [&] {
            for (int i = 0; i < kBatch; i++)
                RqAppendCopy(&g_copy.destination, &g_copy.source, 4);
        },
        [&] {
            uint8_t* p = ring.data();
            for (int i = 0; i < kBatch; i++, p += 24) {
                std::memcpy(p, command, 24);
                benchmark::ClobberMemory();
            }
        },
        [] { RenderQueue::Finish(gRenderQueue); });
}
BENCHMARK(BM_QueueSmallCommands)->UseManualTime();
// The same batch with its Finish, end to end.
void BM_QueueSmallCommandsAndFinish(benchmark::State& state)
{
    QueueRun run;
    std::vector<uint8_t> ring(kBatch * 24);
    uint8_t command[24] = {43};
    bench::AgainstBaseline(
        state, kBatch,
        [&] {
            for (int i = 0; i < kBatch; i++)
                RqAppendCopy(&g_copy.destination, &g_copy.source, 4);
            RenderQueue::Finish(gRenderQueue);
        },
        [&] {
            uint8_t* p = ring.data();
            for (int i = 0; i < kBatch; i++, p += 24) {
                std::memcpy(p, command, 24);
                benchmark::ClobberMemory();
            }
        });
}
BENCHMARK(BM_QueueSmallCommandsAndFinish)->UseManualTime();

// One poll period of the render thread: a 30 us sleep on a thread of its priority class (and so its timer slack).
struct PollSleeper {
    OsSemaphore* go = OsSemaphoreCreate();
    OsSemaphore* done = OsSemaphoreCreate();
    std::atomic<bool> stop{false};
    OsThread* thread = nullptr;

    PollSleeper() { thread = OsThreadCreate(Body, this, 0, "PollSleeper", 0, 3); }
    ~PollSleeper()
    {
        stop = true;
        OsSemaphorePost(go);
        OsThreadJoin(thread);
        OsThreadDestroy(thread);
        OsSemaphoreDestroy(go);
        OsSemaphoreDestroy(done);
    }
    static void Body(void* self)
    {
        auto* s = static_cast<PollSleeper*>(self);
        for (;;) {
            OsSemaphoreWait(s->go);
            if (s->stop)
                return;
            for (int i = 0; i < 10; i++)
                OsSleepMicroseconds(30);
            OsSemaphorePost(s->done);
        }
    }
    // Ten sleeps, timed on the sleeping thread's side by the caller's round trip.
    void Run()
    {
        OsSemaphorePost(go);
        OsSemaphoreWait(done);
    }
};

// Finish on an empty queue: how long the writer waits for an idle render thread to notice. Baseline: the render
// thread's poll period (items: 10 Finish calls against 10 sleeps).
void BM_QueueEmptyFinish(benchmark::State& state)
{
    QueueRun run;
    PollSleeper sleeper;
    bench::AgainstBaseline(
        state, 10,
        [&] {
            for (int i = 0; i < 10; i++)
                RenderQueue::Finish(gRenderQueue);
        },
        [&] { sleeper.Run(); });
}
BENCHMARK(BM_QueueEmptyFinish)->UseManualTime();

// Client-side vertex blocks through the queue (with the ring's rewinds and a Finish per batch) against a memcpy of the
// same bytes into a buffer of the whole batch.
void BM_QueueBlockCommands(benchmark::State& state)
{
    QueueRun run;
    const uint32_t size = static_cast<uint32_t>(state.range(0));
    std::vector<uint8_t> data(size, 7);
    std::vector<uint8_t> ring(static_cast<size_t>(kBatch) * (size + 8));
    RenderQueue* q = gRenderQueue;
    bench::AgainstBaseline(
        state, kBatch,
        [&] {
            for (int i = 0; i < kBatch; i++) {
                q->Reserve(size + 24);
                q->Begin(rqVertexBufferCPU);
                q->PutU32(size);
                q->PutBlock(data.data(), size);
                q->Commit();
            }
            RenderQueue::Finish(q);
        },
        [&] {
            uint8_t* p = ring.data();
            for (int i = 0; i < kBatch; i++, p += size + 8) {
                std::memcpy(p, &size, 4);
                std::memcpy(p + 8, data.data(), size);
            }
            benchmark::DoNotOptimize(ring.data());
            benchmark::ClobberMemory();
        });
    state.SetBytesProcessed(state.iterations() * kBatch * (size + 8));
}
BENCHMARK(BM_QueueBlockCommands)->Arg(256)->Arg(4096)->UseManualTime();

} // namespace
