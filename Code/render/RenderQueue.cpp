#include "Code/render/RenderQueue.h"

#include <new>

#include "Code/render/GameAlloc.h"
#include "Code/render/RqBindings.h"
#include "Code/render/RqHandlers.h"
#include "Code/render/RqTarget.h"
#include "Code/render/RqTexture.h"
#include "OS/OsDevice.h"
#include "OS/OsLifecycle.h"
#include "OS/OsGLContext.h"
#include "OS/OsThread.h"

RenderQueue* gRenderQueue = nullptr;

namespace {

OsSemaphore* g_wrapSemaphore = nullptr;
OsSemaphore* g_finishSemaphore = nullptr;
OsThread* g_renderThread = nullptr;
std::atomic<uint8_t> g_stop{0};
std::atomic<uint8_t> g_runToEnd{0};
std::atomic<RqActiveQuery> g_activeQuery{nullptr};
std::atomic<bool> g_profiling{false};
// The render thread's idle sleep: `g_idle` is set while it may sleep, and a writer that asks for a handshake then
// bumps `g_wakeWord` and wakes it, so that the request does not wait for the sleep to run out.
std::atomic<uint32_t> g_wakeWord{0};
std::atomic<uint8_t> g_idle{0};
RenderQueueProfile g_profile;
OsMutex* g_profileLock = nullptr;

void ExecFree(RqReader& r) { GameFree(r.Ptr()); }

void ExecCopy(RqReader& r)
{
    void* destination = r.Ptr();
    const void* source = r.Ptr();
    uint32_t count = r.U32();
    if (count)
        std::memcpy(destination, source, count);
}

struct CommandEntry {
    RqHandler handler;
    const char* name;
};

const CommandEntry kCommands[RQ_COMMAND_COUNT] = {
    {RqExecVertexBufferSelect, "rqVertexBufferSelect"},
    {RqExecVertexBufferCreate, "rqVertexBufferCreate"},
    {RqExecVertexBufferUpdate, "rqVertexBufferUpdate"},
    {RqExecVertexBufferCPU, "rqVertexBufferCPU"},
    {RqExecVertexBufferDelete, "rqVertexBufferDelete"},
    {RqExecIndexBufferSelect, "rqIndexBufferSelect"},
    {RqExecIndexBufferCreate, "rqIndexBufferCreate"},
    {RqExecIndexBufferUpdate, "rqIndexBufferUpdate"},
    {RqExecIndexBufferCPU, "rqIndexBufferCPU"},
    {RqExecIndexBufferDelete, "rqIndexBufferDelete"},
    {RqExecVertexStateCreate, "rqVertexStateCreate"},
    {RqExecVertexStateApply, "rqVertexStateApply"},
    {RqExecVertexStateDelete, "rqVertexStateDelete"},
    {RqExecSetVertexDescription, "rqSetVertexDescription"},
    {RqExecDrawIndexed, "rqDrawIndexed"},
    {RqExecDrawNonIndexed, "rqDrawNonIndexed"},
    {RqExecBuildShader, "rqBuildShader"},
    {RqExecSelectShader, "rqSelectShader"},
    {RqExecDeleteShader, "rqDeleteShader"},
    {RqExecInitTexture, "rqInitTexture"},
    {RqExecTextureMipMode, "rqTextureMipMode"},
    {RqExecTextureWrap, "rqTextureWrap"},
    {RqExecTextureMip, "rqTextureMip"},
    {RqExecTextureAniso, "rqTextureAniso"},
    {RqExecSelectTexture, "rqSelectTexture"},
    {RqExecDeleteTexture, "rqDeleteTexture"},
    {RqExecTargetCreate, "rqTargetCreate"},
    {RqExecTargetSelect, "rqTargetSelect"},
    {RqExecTargetDelete, "rqTargetDelete"},
    {RqExecTargetViewport, "rqTargetViewport"},
    {RqExecTargetClear, "rqTargetClear"},
    {RqExecTargetScissor, "rqTargetScissor"},
    {RqExecEnableDepthRead, "rqEnableDepthRead"},
    {RqExecEnableDepthWrite, "rqEnableDepthWrite"},
    {RqExecEnableBlend, "rqEnableBlend"},
    {RqExecBlendFunc, "rqBlendFunc"},
    {RqExecDepthFunc, "rqDepthFunc"},
    {RqExecSetCull, "rqSetCull"},
    {RqExecDisableCull, "rqDisableCull"},
    {RqExecSetAlphaTest, "rqSetAlphaTest"},
    {RqExecSetZBias, "rqSetZBias"},
    {RqExecSetWindingOrder, "rqSetWindingOrder"},
    {ExecFree, "rqFree"},
    {ExecCopy, "rqCopy"},
    {RqExecInit, "rqInit"},
    {RqExecReadPixels, "rqReadPixels"},
    {RqExecSwapBuffers, "rqSwapBuffers"},
    {RqExecDebugMarker, "rqDebugMarker"},
    {RqExecShutdown, "rqShutdown"},
    {RqExecCleanup, "rqCleanup"},
    {RqExecDiscardFramebuffer, "rqDiscardFramebufferEXT"},
};

// Sequentially consistent loads: they follow the store of `g_idle` in the one total order (see WakeRenderThread).
bool RequestPending(const RenderQueue* q)
{
    return q->wrapRequest.load() || q->finishRequest.load() || g_stop.load();
}

// Writer, after setting a request: the render thread either sees the request before it sleeps or is woken. Both
// sides store their flag and then load the other's in one total order, so one of them sees the other.
void WakeRenderThread()
{
    if (g_idle.load()) {
        g_wakeWord.fetch_add(1);
        OsWordWake(&g_wakeWord);
    }
}

// Render thread: the idle sleep of `microseconds`, cut short by a writer's request (a wake that is missed all the same
// costs only the rest of the sleep).
void IdleSleep(const RenderQueue* q, int32_t microseconds)
{
    const uint32_t word = g_wakeWord.load();
    g_idle.store(1);
    if (!RequestPending(q))
        OsWordWait(&g_wakeWord, word, microseconds);
    g_idle.store(0, std::memory_order_relaxed);
}

// The drain loop with each command timed.
void ProfiledRun(RenderQueue* q, uint8_t* read, uint8_t* commit)
{
    RqReader cursor;
    RenderQueueProfile pass{};
    while (read < commit) {
        cursor.p = read;
        uint32_t id = cursor.U32() & 0xFFFF;
        assert(id < RQ_COMMAND_COUNT);
        const double t0 = OsTimeSeconds();
        q->handlers[id](cursor);
        pass.seconds[id] += OsTimeSeconds() - t0;
        pass.counts[id]++;
        read = const_cast<uint8_t*>(cursor.p);
    }
    OsMutexLockGuard hold(g_profileLock);
    for (uint32_t i = 0; i < RQ_COMMAND_COUNT; i++) {
        g_profile.seconds[i] += pass.seconds[i];
        g_profile.counts[i] += pass.counts[i];
    }
}

// Writer: one wait of `seconds` in Flush or Finish, while profiling.
void AddWriterWait(double seconds)
{
    OsMutexLockGuard hold(g_profileLock);
    g_profile.writerWaitSeconds += seconds;
    g_profile.writerWaits++;
}

bool AppActive()
{
    if (g_runToEnd.load(std::memory_order_acquire))
        return true;
    RqActiveQuery query = g_activeQuery.load(std::memory_order_relaxed);
    return (query ? query() : OsIsAppActive()) != 0;
}

// Render thread, with the writer blocked in Flush.
void Rewind(RenderQueue* q)
{
    if (q->useMutex)
        OsMutexLock(q->mutex);
    q->commitPtr.store(q->bufferBegin, std::memory_order_release);
    q->writePtr = q->bufferBegin;
    q->readPtr.store(q->bufferBegin, std::memory_order_release);
    if (q->useMutex)
        OsMutexUnlock(q->mutex);
}

// The thread that runs the commands, with the GL context current: its record of the GL state starts afresh.
void PrepareRenderThreadState(RenderQueue* q)
{
    OsThreadSetUserPointer(q);
    RqTextureUnitsReset();
    RqRenderStatesReset();
    RqVertexLayoutReset();
    RqShaderRenderReset();
}

// The same thread at its end. Parked texture names belong to the context: they are given back while it is current.
void ReleaseRenderThreadState()
{
    RqTextureRecyclerGet()->Clear();
    RqTextureRecyclerGet()->Release();
    RqClientDataRelease();
}

void DestroyQueue(RenderQueue* q)
{
    if (!q)
        return;
    GameFree(q->bufferBegin);
    if (q->mutex)
        OsMutexDestroy(q->mutex);
    q->~RenderQueue();
    GameFreeAligned(q);
}

} // namespace

bool RenderQueueIsSmallDeviceFor(int32_t performanceTier, int32_t modelId)
{
    return performanceTier == 1 || performanceTier == 2 || modelId == 9;
}

bool RenderQueueIsSmallDevice() { return RenderQueueIsSmallDeviceFor(OsDevicePerformanceTier(), OsDeviceModelId()); }

void RenderQueueSetActiveQuery(RqActiveQuery query) { g_activeQuery.store(query, std::memory_order_relaxed); }

void RenderQueueSetProfiling(bool on)
{
    if (!g_profileLock)
        g_profileLock = OsMutexCreate("RenderProfile");
    g_profiling.store(on, std::memory_order_relaxed);
}

void RenderQueueTakeProfile(RenderQueueProfile& out)
{
    if (!g_profileLock) {
        out = RenderQueueProfile{};
        return;
    }
    OsMutexLockGuard hold(g_profileLock);
    out = g_profile;
    g_profile = RenderQueueProfile{};
}

bool RenderQueue::Start(bool threaded)
{
    if (gRenderQueue)
        return true;
    void* memory = GameMallocAligned(sizeof(RenderQueue), alignof(RenderQueue));
    if (!memory)
        return false;
    RenderQueue* q = new (memory) RenderQueue();
    q->threaded = threaded ? 1 : 0;
    q->useMutex = 1;
    q->mutex = OsMutexCreate("RenderCommand");
    uint32_t size = RenderQueueIsSmallDevice() ? kSmallRingSize : kRingSize;
    q->bufferBegin = static_cast<uint8_t*>(GameMalloc(size));
    if (!q->bufferBegin || !q->mutex) {
        DestroyQueue(q);
        return false;
    }
    q->bufferEnd = q->bufferBegin + size;
    q->readPtr.store(q->bufferBegin);
    q->commitPtr.store(q->bufferBegin);
    q->writePtr = q->bufferBegin;
    for (uint32_t i = 0; i < RQ_COMMAND_COUNT; i++) {
        q->handlers[i] = kCommands[i].handler;
        q->commandNames[i] = kCommands[i].name;
    }

    g_stop.store(0);
    g_runToEnd.store(0);
    g_wrapSemaphore = OsSemaphoreCreate();
    g_finishSemaphore = OsSemaphoreCreate();
    if (!g_wrapSemaphore || !g_finishSemaphore) {
        if (g_wrapSemaphore)
            OsSemaphoreDestroy(g_wrapSemaphore);
        if (g_finishSemaphore)
            OsSemaphoreDestroy(g_finishSemaphore);
        g_wrapSemaphore = g_finishSemaphore = nullptr;
        DestroyQueue(q);
        return false;
    }
    RqBindingsReset();
    gRenderQueue = q;
    if (!threaded) {
        // The caller keeps the context and runs every command itself, as the render thread would from its start.
        PrepareRenderThreadState(q);
        return true;
    }
    OsReleaseGLContext();
    g_renderThread = OsThreadCreate(ThreadMain, nullptr, 2, "RenderQueue", 0, 3);
    if (!g_renderThread) {
        gRenderQueue = nullptr;
        OsSemaphoreDestroy(g_wrapSemaphore);
        OsSemaphoreDestroy(g_finishSemaphore);
        g_wrapSemaphore = g_finishSemaphore = nullptr;
        DestroyQueue(q);
        return false;
    }
    return true;
}

void RenderQueue::Stop()
{
    RenderQueue* q = gRenderQueue;
    if (!q)
        return;
    if (!q->threaded) {
        ReleaseRenderThreadState();
    } else {
        g_stop.store(1);
        OsThreadJoin(g_renderThread);
        OsThreadDestroy(g_renderThread);
        g_renderThread = nullptr;
    }
    OsSemaphoreDestroy(g_wrapSemaphore);
    OsSemaphoreDestroy(g_finishSemaphore);
    g_wrapSemaphore = g_finishSemaphore = nullptr;
    gRenderQueue = nullptr;
    DestroyQueue(q);
}

void RenderQueue::RunToEnd() { g_runToEnd.store(1, std::memory_order_release); }

bool RenderQueue::Process(RenderQueue* q)
{
    bool ran = false;
    RqReader cursor;
    for (;;) {
        if (q->useMutex)
            OsMutexLock(q->mutex);
        uint8_t* commit = q->commitPtr.load(std::memory_order_acquire);
        if (q->useMutex)
            OsMutexUnlock(q->mutex);
        uint8_t* read = q->readPtr.load(std::memory_order_relaxed);
        if (read >= commit)
            break;
        // Everything up to the commit point seen is complete: run it without taking the lock per command, and publish
        // the read position once per pass (only a rewind, on this thread, reads it).
        if (g_profiling.load(std::memory_order_relaxed)) {
            ProfiledRun(q, read, commit);
            read = commit;
        }
        while (read < commit) {
            cursor.p = read;
            uint32_t id = cursor.U32() & 0xFFFF;
            assert(id < RQ_COMMAND_COUNT);
            q->handlers[id](cursor);
            read = const_cast<uint8_t*>(cursor.p);
        }
        q->readPtr.store(read, std::memory_order_relaxed);
        ran = true;
    }
    return ran;
}

void RenderQueue::Commit()
{
    if (useMutex)
        OsMutexLock(mutex);
    uint8_t* commit = commitPtr.load(std::memory_order_relaxed);
    commitPtr.fetch_add(writePtr - commit, std::memory_order_acq_rel);
    if (useMutex)
        OsMutexUnlock(mutex);
    if (!threaded)
        Process(this);
    if (FreeBytes() < kCommitSlack)
        Flush(this);
}

void RenderQueue::Flush(RenderQueue* q)
{
    if (!q)
        return;
    if (!q->threaded) {
        // Everything committed has run at its commit. Client-side data still pointing into the ring is copied first,
        // as the render thread's wrap step does, so that a draw after the rewind does not read overwritten commands.
        Process(q);
        RqPersistClientData();
        Rewind(q);
        return;
    }
    const bool timed = g_profiling.load(std::memory_order_relaxed);
    const double t0 = timed ? OsTimeSeconds() : 0.0;
    q->wrapRequest.store(1);
    WakeRenderThread();
    OsSemaphoreWait(g_wrapSemaphore);
    if (timed)
        AddWriterWait(OsTimeSeconds() - t0);
}

void RenderQueue::Finish(RenderQueue* q)
{
    if (!q)
        return;
    if (!q->threaded) {
        Process(q);
        return;
    }
    const bool timed = g_profiling.load(std::memory_order_relaxed);
    const double t0 = timed ? OsTimeSeconds() : 0.0;
    q->finishRequest.store(1);
    WakeRenderThread();
    OsSemaphoreWait(g_finishSemaphore);
    if (timed)
        AddWriterWait(OsTimeSeconds() - t0);
}

void RenderQueue::ThreadMain(void*)
{
    RenderQueue* q = gRenderQueue;
    void* pool = OsAutoreleasePoolCreate();
    OsMakeGLContextCurrent();
    PrepareRenderThreadState(q);
    while (!g_stop.load()) {
        // Nothing runs while the application is inactive; a stop or the end of the game still ends the wait.
        while (!AppActive() && !g_stop.load())
            OsSleepMicroseconds(10000);
        if (g_stop.load())
            break;
        bool ran = Process(q);
        if (q->wrapRequest.load(std::memory_order_acquire)) {
            Process(q);
            RqPersistClientData();
            Rewind(q);
            q->wrapRequest.store(0, std::memory_order_release);
            OsSemaphorePost(g_wrapSemaphore);
        }
        if (q->finishRequest.load(std::memory_order_acquire)) {
            Process(q);
            q->finishRequest.store(0, std::memory_order_release);
            OsSemaphorePost(g_finishSemaphore);
        }
        if (!ran)
            IdleSleep(q, 30);
    }
    ReleaseRenderThreadState();
    OsReleaseGLContext();
    OsAutoreleasePoolRelease(pool);
}

void RqAppendFree(void* block)
{
    RenderQueue* q = gRenderQueue;
    q->Begin(rqFree);
    q->PutPtr(block);
    q->Commit();
}

void RqAppendCopy(void* destination, const void* source, uint32_t byteCount)
{
    RenderQueue* q = gRenderQueue;
    q->Begin(rqCopy);
    q->PutPtr(destination);
    q->PutPtr(source);
    q->PutU32(byteCount);
    q->Commit();
}

void RqAppendWords(uint32_t id, const uint32_t* words, uint32_t count)
{
    RenderQueue* q = gRenderQueue;
    q->Begin(id);
    for (uint32_t i = 0; i < count; i++)
        q->PutU32(words[i]);
    q->Commit();
}
