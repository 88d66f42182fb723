#pragma once
#include <atomic>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>

struct OsMutex;

// Command numbers of the render queue; the handler table is indexed by them.
enum RqCommandId : uint32_t {
    rqVertexBufferSelect = 0,
    rqVertexBufferCreate = 1,
    rqVertexBufferUpdate = 2,
    rqVertexBufferCPU = 3,
    rqVertexBufferDelete = 4,
    rqIndexBufferSelect = 5,
    rqIndexBufferCreate = 6,
    rqIndexBufferUpdate = 7,
    rqIndexBufferCPU = 8,
    rqIndexBufferDelete = 9,
    rqVertexStateCreate = 10,
    rqVertexStateApply = 11,
    rqVertexStateDelete = 12,
    rqSetVertexDescription = 13,
    rqDrawIndexed = 14,
    rqDrawNonIndexed = 15,
    rqBuildShader = 16,
    rqSelectShader = 17,
    rqDeleteShader = 18,
    rqInitTexture = 19,
    rqTextureMipMode = 20,
    rqTextureWrap = 21,
    rqTextureMip = 22,
    rqTextureAniso = 23,
    rqSelectTexture = 24,
    rqDeleteTexture = 25,
    rqTargetCreate = 26,
    rqTargetSelect = 27,
    rqTargetDelete = 28,
    rqTargetViewport = 29,
    rqTargetClear = 30,
    rqTargetScissor = 31,
    rqEnableDepthRead = 32,
    rqEnableDepthWrite = 33,
    rqEnableBlend = 34,
    rqBlendFunc = 35,
    rqDepthFunc = 36,
    rqSetCull = 37,
    rqDisableCull = 38,
    rqSetAlphaTest = 39,
    rqSetZBias = 40,
    rqSetWindingOrder = 41,
    rqFree = 42,
    rqCopy = 43,
    rqInit = 44,
    rqReadPixels = 45,
    rqSwapBuffers = 46,
    rqDebugMarker = 47,
    rqShutdown = 48,
    rqCleanup = 49,
    rqDiscardFramebufferEXT = 50,
    RQ_COMMAND_COUNT = 51
};

// Read cursor of a handler: payload items are copied out, never read through misaligned pointers.
struct RqReader {
    const uint8_t* p;

    uint32_t U32()
    {
        uint32_t v;
        std::memcpy(&v, p, 4);
        p += 4;
        return v;
    }
    int32_t I32() { return static_cast<int32_t>(U32()); }
    float F32()
    {
        float v;
        std::memcpy(&v, p, 4);
        p += 4;
        return v;
    }
    uint64_t U64()
    {
        uint64_t v;
        std::memcpy(&v, p, 8);
        p += 8;
        return v;
    }
    void* Ptr()
    {
        void* v;
        std::memcpy(&v, p, sizeof(void*));
        p += sizeof(void*);
        return v;
    }
    // Unpadded bytes (the vertex description).
    void Bytes(void* out, size_t length)
    {
        std::memcpy(out, p, length);
        p += length;
    }
    // An 8-byte aligned block; the cursor moves past the block rounded up to 8.
    const uint8_t* Block(size_t length)
    {
        p = RoundUp8(p);
        const uint8_t* block = p;
        p += (length + 7) & ~static_cast<size_t>(7);
        return block;
    }

    static const uint8_t* RoundUp8(const uint8_t* q)
    {
        return reinterpret_cast<const uint8_t*>((reinterpret_cast<uintptr_t>(q) + 7) & ~static_cast<uintptr_t>(7));
    }
};

using RqHandler = void (*)(RqReader& cursor);

// The one command queue between the writer thread and the "RenderQueue" thread, the only thread that calls GL.
// Writers follow one protocol: Reserve (variable payloads), Begin, Put..., Commit. Only one thread appends at a time.
class RenderQueue {
public:
    static constexpr uint32_t kSmallRingSize = 0x80000;
    static constexpr uint32_t kRingSize = 0x100000;
    static constexpr uint32_t kCommitSlack = 1024;

    RqHandler handlers[RQ_COMMAND_COUNT];
    const char* commandNames[RQ_COMMAND_COUNT];
    uint8_t threaded = 1;
    uint8_t useMutex = 1;
    OsMutex* mutex = nullptr;
    uint8_t* bufferBegin = nullptr;
    uint8_t* bufferEnd = nullptr;
    // The fields each thread writes lie on cache lines of their own, so that the render thread's progress does not
    // take the writer's line away on every command, nor the writer's stores the render thread's.
    alignas(64) std::atomic<uint8_t*> readPtr{nullptr};
    alignas(64) std::atomic<uint8_t> wrapRequest{0};
    std::atomic<uint8_t> finishRequest{0};
    alignas(64) std::atomic<uint8_t*> commitPtr{nullptr};
    // Private to the writer; the render thread rewinds it only while the writer waits in Flush.
    alignas(64) uint8_t* writePtr = nullptr;
    int32_t lastCommand = -1;

    // Creates the queue and the render thread. Call with the GL context current on the caller; it is released for the
    // render thread. False (and no queue) when the ring, the semaphores or the thread cannot be had.
    // Unthreaded (the game never asks for it; single-threaded harnesses do), the caller keeps the context and every
    // command runs at its commit on the writer's thread: Flush only rewinds and Finish has nothing left to wait for.
    static bool Start(bool threaded = true);
    // Stops the render thread after its current pass and frees the queue; never waits on an inactive application.
    static void Stop();
    // The game is ending: from now until the next Start the render thread serves the queue whether or not the
    // application is active, so that a writer waiting in Flush or Finish reaches its end.
    static void RunToEnd();
    static bool Process(RenderQueue* queue);
    // One pass of Process: runs what is committed when it starts; true when a command ran.
    static bool DrainPass(RenderQueue* queue);
    // Waits until everything committed has run and the ring has been rewound.
    static void Flush(RenderQueue* queue);
    // Waits until everything committed has run.
    static void Finish(RenderQueue* queue);
    static void ThreadMain(void* userData);

    // Bytes free after the committed commands.
    size_t FreeBytes() const { return static_cast<size_t>(bufferEnd - commitPtr.load(std::memory_order_relaxed)); }
    size_t Capacity() const { return static_cast<size_t>(bufferEnd - bufferBegin); }

    // Makes room for a command carrying `bytes` of variable data plus its allowance; rewinds when they do not fit.
    // False when they cannot fit even in an empty ring: the caller must then send the data by reference.
    bool Reserve(size_t bytes)
    {
        if (bytes > SIZE_MAX - 8)
            return false;
        if (FreeBytes() < bytes + 7)
            Flush(this);
        return FreeBytes() >= bytes + 7;
    }

    void Begin(uint32_t id)
    {
        lastCommand = static_cast<int32_t>(id);
        PutU32(id);
    }
    void PutU32(uint32_t v) { PutRaw(&v, 4); }
    void PutI32(int32_t v) { PutRaw(&v, 4); }
    void PutF32(float v) { PutRaw(&v, 4); }
    void PutU64(uint64_t v) { PutRaw(&v, 8); }
    void PutPtr(const void* v) { PutRaw(&v, sizeof(void*)); }
    void PutBytes(const void* data, size_t length) { PutRaw(data, length); }
    // An 8-byte aligned block of `length` bytes, padded with zeros to a multiple of 8.
    void PutBlock(const void* data, size_t length)
    {
        uint8_t* block = AlignWrite();
        size_t padded = (length + 7) & ~static_cast<size_t>(7);
        assert(block + padded <= bufferEnd);
        if (length)
            std::memcpy(block, data, length);
        std::memset(block + length, 0, padded - length);
        writePtr = block + padded;
    }
    // Rounds writePtr up to a multiple of 8 and returns it (for writers that fill a block in place).
    uint8_t* AlignWrite()
    {
        writePtr = const_cast<uint8_t*>(RqReader::RoundUp8(writePtr));
        return writePtr;
    }

    // Publishes everything written since the last commit, and rewinds when the ring is nearly full.
    void Commit();

private:
    void PutRaw(const void* data, size_t length)
    {
        assert(writePtr + length <= bufferEnd);
        std::memcpy(writePtr, data, length);
        writePtr += length;
    }
};

// The one queue, created by RenderQueue::Start; null when no queue runs.
extern RenderQueue* gRenderQueue;

// Ring size rules: tier 1 or 2, or model id 9, is a small device.
bool RenderQueueIsSmallDeviceFor(int32_t performanceTier, int32_t modelId);
bool RenderQueueIsSmallDevice();

// The render thread asks this whether the application is active (OsIsAppActive unless replaced, e.g. by tests).
using RqActiveQuery = uint8_t (*)();
void RenderQueueSetActiveQuery(RqActiveQuery query);

// Where the render thread's time goes, for measurements: while on, each command's run time is added up by command
// number (two clock reads per command, so off by default), and the writer's waits for the render thread in Flush and
// Finish. Read the totals with the queue idle (after a Finish).
struct RenderQueueProfile {
    double seconds[RQ_COMMAND_COUNT];
    uint64_t counts[RQ_COMMAND_COUNT];
    double writerWaitSeconds;
    uint64_t writerWaits;
};
void RenderQueueSetProfiling(bool on);
// Copies the totals and clears them.
void RenderQueueTakeProfile(RenderQueueProfile& out);

// Appends the two queue-owned commands.
void RqAppendFree(void* block);
void RqAppendCopy(void* destination, const void* source, uint32_t byteCount);

// Appends a command whose payload is `count` words, and commits it (render states appended inline).
void RqAppendWords(uint32_t id, const uint32_t* words, uint32_t count);
