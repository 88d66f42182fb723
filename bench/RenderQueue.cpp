#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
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
// same 24 bytes into a ring. The Finish that follows each batch is not in the ratio; its wait is reported apart.
void BM_QueueSmallCommands(benchmark::State& state)
{
    QueueRun run;
    std::vector<uint8_t> ring(kBatch * 24);
    uint8_t command[24] = {43};
    std::vector<double> finishWaits;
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
        [&] { finishWaits.push_back(bench::SecondsOf([] { RenderQueue::Finish(gRenderQueue); })); });
    state.counters["Finish wait us/batch"] = bench::Median(finishWaits) * 1e6;
}
BENCHMARK(BM_QueueSmallCommands)->UseManualTime();
// The commit's own floor, with no render thread: a private lock taken and released around one atomic
// read-modify-write per command, as Commit does, against the same memcpy baseline.
void BM_QueueCommitFloor(benchmark::State& state)
{
    OsMutex* lock = OsMutexCreate("CommitFloor");
    alignas(64) static std::atomic<uint8_t*> s_floorCommit{nullptr};
    static uint8_t s_floorRing[kBatch * 24];
    std::vector<uint8_t> ring(kBatch * 24);
    uint8_t command[24] = {43};
    bench::AgainstBaseline(
        state, kBatch,
        [&] {
            s_floorCommit.store(s_floorRing, std::memory_order_relaxed);
            uint8_t* p = s_floorRing;
            for (int i = 0; i < kBatch; i++, p += 24) {
                std::memcpy(p, command, 24);
                OsMutexLock(lock);
                s_floorCommit.fetch_add(24, std::memory_order_acq_rel);
                OsMutexUnlock(lock);
            }
        },
        [&] {
            uint8_t* p = ring.data();
            for (int i = 0; i < kBatch; i++, p += 24) {
                std::memcpy(p, command, 24);
                benchmark::ClobberMemory();
            }
        });
    OsMutexDestroy(lock);
}
BENCHMARK(BM_QueueCommitFloor)->UseManualTime();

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

// The writer's copy of client-side vertex blocks into the queue against a memcpy of the same bytes into a buffer of
// the whole batch. A batch of 4 KiB blocks is larger than the ring, so the writer also waits for the render thread to
// rewind it; that wait is measured apart ("rewind wait us/batch") and taken out of the copy's time, as is the Finish
// that follows each batch ("Finish wait us/batch").
void BM_QueueBlockCommands(benchmark::State& state)
{
    QueueRun run;
    const uint32_t size = static_cast<uint32_t>(state.range(0));
    std::vector<uint8_t> data(size, 7);
    std::vector<uint8_t> ring(static_cast<size_t>(kBatch) * (size + 8));
    RenderQueue* q = gRenderQueue;
    std::vector<double> copies, baselines, rewinds, finishWaits;
    RenderQueueProfile profile{};
    RenderQueueSetProfiling(true);
    RenderQueueTakeProfile(profile);
    for (auto _ : state) {
        baselines.push_back(bench::SecondsOf([&] {
            uint8_t* p = ring.data();
            for (int i = 0; i < kBatch; i++, p += size + 8) {
                std::memcpy(p, &size, 4);
                std::memcpy(p + 8, data.data(), size);
            }
            benchmark::DoNotOptimize(ring.data());
            benchmark::ClobberMemory();
        }));
        const double s = bench::SecondsOf([&] {
            for (int i = 0; i < kBatch; i++) {
                q->Reserve(size + 24);
                q->Begin(rqVertexBufferCPU);
                q->PutU32(size);
                q->PutBlock(data.data(), size);
                q->Commit();
            }
        });
        RenderQueueTakeProfile(profile);
        const double rewind = profile.writerWaitSeconds;
        finishWaits.push_back(bench::SecondsOf([&] { RenderQueue::Finish(q); }));
        RenderQueueTakeProfile(profile);
        rewinds.push_back(rewind);
        copies.push_back(std::max(s - rewind, 0.0));
        state.SetIterationTime(copies.back());
    }
    RenderQueueSetProfiling(false);
    const double c = bench::Median(copies), b = bench::Median(baselines);
    state.counters["ns/item"] = c * 1e9 / kBatch;
    state.counters["baseline ns/item"] = b * 1e9 / kBatch;
    state.counters["ratio"] = b > 0.0 ? c / b : 0.0;
    state.counters["rewind wait us/batch"] = bench::Median(rewinds) * 1e6;
    state.counters["Finish wait us/batch"] = bench::Median(finishWaits) * 1e6;
    state.SetBytesProcessed(state.iterations() * kBatch * (size + 8));
}
BENCHMARK(BM_QueueBlockCommands)->Arg(256)->Arg(4096)->UseManualTime();

} // namespace
