#pragma once
#include <atomic>
#include <cstdint>

struct OsMutex;

// The small object layer over OpenAL. Buffers and sources are reference-counted and never destroyed on the thread
// that drops the last reference: they wait on a deferred-release list that the device empties at the start of its
// frame, on the game thread.
class CAlObject {
public:
    virtual ~CAlObject() = default;
    void AddRef() { ++refCount; }
    // Drops one reference; the last one hands the object to the deferred-release list.
    void Release();

    int32_t refCount = 1;

    // The "OALTrash" mutex guards the deferred-release list, the only structure of this layer the loader thread
    // touches.
    static void CreateTrashMutex();
    static void DestroyTrashMutex();
    // Game thread, start of every device service: destroys what was released, then resets the cached source states
    // and keeps intro-and-loop sources fed.
    static void ServiceFrame();
    static uint32_t PendingReleaseCount();
};

class CAlBuffer : public CAlObject {
public:
    // One buffer of 16-bit PCM: mono when `channels` is 1, else stereo.
    CAlBuffer(const void* pcm, uint32_t bytes, uint32_t rate, int32_t channels);
    // An intro part and a loop part. A loop part shorter than 400 bytes is stored four times over, so that the
    // queued loop does not starve.
    CAlBuffer(const void* introPcm, uint32_t introBytes, const void* loopPcm, uint32_t loopBytes, uint32_t rate,
              int32_t channels);
    ~CAlBuffer() override;

    uint32_t loopBuffer = 0;
    uint32_t introBuffer = 0;
    uint32_t sizeBytes = 0;
};

class CAlSource : public CAlObject {
public:
    enum : int32_t { KIND_UNBOUND = 0, KIND_STATIC = 1, KIND_INTRO_LOOP = 2, KIND_STREAM = 3 };

    CAlSource() = default;
    ~CAlSource() override;

    void EnsureSource();
    void SetBuffer(CAlBuffer* newBuffer);
    void SetStreaming();
    void QueueBuffer(CAlBuffer* queuedBuffer);
    void ReclaimProcessed();
    void Play();
    void Pause();
    void Stop();
    float GetGainDb() const;
    void SetGainDb(float db);
    // The OpenAL source state, asked of OpenAL at most once a frame.
    int32_t GetState();

    uint32_t sourceName = 0;
    int32_t kind = KIND_UNBOUND;
    CAlBuffer* buffer = nullptr;
    uint32_t queuedCapacity = 0;
    uint32_t queuedCount = 0;
    CAlBuffer** queued = nullptr;
    uint32_t playedBytes = 0;
    float gain = 1.0f;
    // Written by the stream thread for its channel's source and cleared by the device service each frame.
    std::atomic<int32_t> cachedState{0};
    std::atomic<uint8_t> stopped{0};

    // Counts the state queries that reached OpenAL.
    static uint32_t ms_stateQueries;
    static uint32_t LiveSourceCount();
};

// How the device opens OpenAL. Null: the default device with no further context attributes. Tests put a loopback
// device here and render its mix themselves.
struct CAlDeviceHooks {
    static void* (*openDevice)();
    // Context attributes beyond the frequency, as 0-terminated pairs.
    static const int32_t* extraContextAttributes;
};
