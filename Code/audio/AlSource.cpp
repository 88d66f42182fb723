/*
 * Wraps OpenAL buffers and sources in reference-counted objects whose destruction is put off to
 * one point in the frame. Release moves a dropped object to g_trash, and ServiceFrame deletes what
 * it finds there, forgets the cached source states and tops up the looping queues. A source gets
 * its OpenAL name on first use and from then on sits in g_liveSources, the list ServiceFrame
 * walks. Sound reaches it either as one bound buffer or through the OpenAL queue, from which
 * ReclaimProcessed takes the finished entries.
 */
#include "Code/audio/AlSource.h"

#include <AL/al.h>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "OS/OsThread.h"

void* (*CAlDeviceHooks::openDevice)() = nullptr;
const int32_t* CAlDeviceHooks::extraContextAttributes = nullptr;
uint32_t CAlSource::ms_stateQueries = 0;

namespace {

// A growable array of object pointers; it grows to (n + 1) x 4 / 3 + 3 entries when full.
template <typename T> struct CAlObjectList {
    T** items = nullptr;
    uint32_t count = 0;
    uint32_t capacity = 0;

    void Append(T* object)
    {
        if (count == capacity) {
            // An empty list grows to 1 * 4 / 3 + 3 = 4 entries, and a full list of 4 grows to 6 +
            // 3 = 9.
            const uint32_t grown = (count + 1) * 4 / 3 + 3;
            T** bigger = static_cast<T**>(std::realloc(static_cast<void*>(items), grown * sizeof(T*)));
            if (!bigger)
                std::abort();
            items = bigger;
            capacity = grown;
        }
        items[count++] = object;
    }
    void Remove(T* object)
    {
        for (uint32_t i = 0; i < count; ++i) {
            if (items[i] == object) {
                // The last entry fills the gap, so removal does not keep the order.
                items[i] = items[--count];
                return;
            }
        }
    }
    void FreeWhenEmpty()
    {
        if (count == 0) {
            std::free(static_cast<void*>(items));
            items = nullptr;
            capacity = 0;
        }
    }
};

CAlObjectList<CAlObject> g_trash;
// Holds plain pointers without a reference: EnsureSource adds a source and the source's destructor
// takes it out.
CAlObjectList<CAlSource> g_liveSources;
OsMutex* g_trashMutex = nullptr;

struct TrashLock {
    TrashLock()
    {
        // Before CreateTrashMutex and after DestroyTrashMutex the list is used unlocked, which
        // holds only while a single thread releases objects.
        if (g_trashMutex)
            OsMutexLock(g_trashMutex);
    }
    ~TrashLock()
    {
        if (g_trashMutex)
            OsMutexUnlock(g_trashMutex);
    }
    TrashLock(const TrashLock&) = delete;
    TrashLock& operator=(const TrashLock&) = delete;
};

ALenum FormatFor(int32_t channels) { return channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16; }

} // namespace

void CAlObject::Release()
{
    // The old value is tested, so only the call that takes the count from 1 to 0 hands the object
    // over.
    if (refCount-- != 1)
        return;
    TrashLock lock;
    g_trash.Append(this);
}

void CAlObject::CreateTrashMutex()
{
    if (!g_trashMutex)
        g_trashMutex = OsMutexCreate("OALTrash");
}

void CAlObject::DestroyTrashMutex()
{
    if (g_trashMutex)
        OsMutexDestroy(g_trashMutex);
    g_trashMutex = nullptr;
}

uint32_t CAlObject::PendingReleaseCount()
{
    TrashLock lock;
    return g_trash.count;
}

void CAlObject::ServiceFrame()
{
    {
        TrashLock lock;
        // A destroyed source releases its buffers onto this same list; they go in the same pass.
        while (g_trash.count > 0) {
            CAlObject* object = g_trash.items[0];
            // The entry leaves the list before the delete, because the destructor may append to
            // it. That nested Release locks the mutex again on this thread, so the mutex has to
            // allow relocking by its holder.
            g_trash.items[0] = g_trash.items[--g_trash.count];
            delete object;
        }
        g_trash.FreeWhenEmpty();
    }
    for (uint32_t i = 0; i < g_liveSources.count; ++i) {
        CAlSource* source = g_liveSources.items[i];
        source->cachedState = 0;
        if (source->kind != CAlSource::KIND_INTRO_LOOP || !source->buffer)
            continue;
        ALint processed = 0;
        alGetSourcei(source->sourceName, AL_BUFFERS_PROCESSED, &processed);
        // Each finished entry is replaced by one more loop buffer, so the queue keeps its length
        // and the intro is heard once.
        for (ALint n = 0; n < processed; ++n) {
            ALuint name = 0;
            alSourceUnqueueBuffers(source->sourceName, 1, &name);
            alSourceQueueBuffers(source->sourceName, 1, &source->buffer->loopBuffer);
        }
    }
}

CAlBuffer::CAlBuffer(const void* pcm, uint32_t bytes, uint32_t rate, int32_t channels)
    : sizeBytes(bytes)
{
    alGenBuffers(1, &loopBuffer);
    // alBufferData copies the samples, so the caller may free its block afterwards.
    alBufferData(loopBuffer, FormatFor(channels), pcm, static_cast<ALsizei>(bytes), static_cast<ALsizei>(rate));
}

CAlBuffer::CAlBuffer(const void* introPcm, uint32_t introBytes, const void* loopPcm, uint32_t loopBytes,
                     uint32_t rate, int32_t channels)
    : sizeBytes(introBytes + loopBytes)
{
    alGenBuffers(1, &introBuffer);
    alBufferData(introBuffer, FormatFor(channels), introPcm, static_cast<ALsizei>(introBytes),
                 static_cast<ALsizei>(rate));
    alGenBuffers(1, &loopBuffer);
    // A loop of 100 bytes is stored as 400, while sizeBytes counts it once.
    if (loopBytes < 400) {
        std::vector<uint8_t> copies(static_cast<size_t>(loopBytes) * 4);
        for (size_t i = 0; i < 4; ++i)
            std::memcpy(copies.data() + i * loopBytes, loopPcm, loopBytes);
        alBufferData(loopBuffer, FormatFor(channels), copies.data(), static_cast<ALsizei>(copies.size()),
                     static_cast<ALsizei>(rate));
    } else {
        alBufferData(loopBuffer, FormatFor(channels), loopPcm, static_cast<ALsizei>(loopBytes),
                     static_cast<ALsizei>(rate));
    }
}

CAlBuffer::~CAlBuffer()
{
    alDeleteBuffers(1, &loopBuffer);
    if (introBuffer)
        alDeleteBuffers(1, &introBuffer);
}

uint32_t CAlSource::LiveSourceCount() { return g_liveSources.count; }

CAlSource::~CAlSource()
{
    if (sourceName) {
        if (kind != KIND_INTRO_LOOP)
            alSourcei(sourceName, AL_BUFFER, 0);
        if (kind == KIND_INTRO_LOOP || kind == KIND_STREAM)
            ReclaimProcessed();
    }
    // This only puts the buffer on the deferred list. Its OpenAL name is deleted after the source
    // below is gone, as OpenAL refuses to delete a buffer that a source still uses.
    if (buffer)
        buffer->Release();
    if (sourceName) {
        g_liveSources.Remove(this);
        g_liveSources.FreeWhenEmpty();
        alDeleteSources(1, &sourceName);
    }
    // Buffers still queued when the source goes hold their references until here.
    for (uint32_t i = 0; i < queuedCount; ++i)
        queued[i]->Release();
    std::free(static_cast<void*>(queued));
}

void CAlSource::EnsureSource()
{
    if (sourceName)
        return;
    alGenSources(1, &sourceName);
    g_liveSources.Append(this);
    // A buffer set before the source had a name is bound here.
    if (kind == KIND_STATIC && buffer)
        alSourcei(sourceName, AL_BUFFER, static_cast<ALint>(buffer->loopBuffer));
}

void CAlSource::SetBuffer(CAlBuffer* newBuffer)
{
    if (buffer)
        buffer->Release();
    // The buffer's make-up decides how it is played, so newBuffer must not be null.
    kind = newBuffer->introBuffer ? KIND_INTRO_LOOP : KIND_STATIC;
    // An intro-and-loop buffer is played through the queue, which a static binding would refuse.
    if (sourceName)
        alSourcei(sourceName, AL_BUFFER, kind == KIND_STATIC ? static_cast<ALint>(newBuffer->loopBuffer) : 0);
    buffer = newBuffer;
    newBuffer->AddRef();
}

void CAlSource::SetStreaming() { kind = KIND_STREAM; }

void CAlSource::QueueBuffer(CAlBuffer* queuedBuffer)
{
    EnsureSource();
    // Finished entries go first, so that the queue does not keep growing while a stream is fed.
    ReclaimProcessed();
    alSourceQueueBuffers(sourceName, 1, &queuedBuffer->loopBuffer);
    if (queuedCount == queuedCapacity) {
        const uint32_t grown = (queuedCount + 1) * 4 / 3 + 3;
        CAlBuffer** bigger = static_cast<CAlBuffer**>(std::realloc(static_cast<void*>(queued), grown * sizeof(CAlBuffer*)));
        if (!bigger)
            std::abort();
        queued = bigger;
        queuedCapacity = grown;
    }
    queued[queuedCount++] = queuedBuffer;
    queuedBuffer->AddRef();
}

void CAlSource::ReclaimProcessed()
{
    EnsureSource();
    ALint processed = 0;
    alGetSourcei(sourceName, AL_BUFFERS_PROCESSED, &processed);
    for (ALint n = 0; n < processed; ++n) {
        ALuint name = 0;
        alSourceUnqueueBuffers(sourceName, 1, &name);
        // Only buffers the queue holds a reference for are released; the intro-and-loop parts belong to `buffer`.
        for (uint32_t i = 0; i < queuedCount; ++i) {
            CAlBuffer* b = queued[i];
            // The parts of an intro-and-loop buffer match no entry here, so they are just
            // unqueued.
            if (b->loopBuffer != name && b->introBuffer != name)
                continue;
            playedBytes += b->sizeBytes;
            // Moving the rest down keeps play order. The search then ends, so a buffer queued
            // twice loses one entry and one reference for each unqueue.
            for (uint32_t j = i + 1; j < queuedCount; ++j)
                queued[j - 1] = queued[j];
            --queuedCount;
            b->Release();
            break;
        }
    }
}

void CAlSource::Play()
{
    EnsureSource();
    if (kind == KIND_INTRO_LOOP && buffer) {
        // OpenAL counts every entry of a stopped source as processed, so a restart first empties
        // the old queue. The new one holds the intro and ten loops.
        ReclaimProcessed();
        alSourceQueueBuffers(sourceName, 1, &buffer->introBuffer);
        for (int i = 0; i < 10; ++i)
            alSourceQueueBuffers(sourceName, 1, &buffer->loopBuffer);
    }
    alSourcePlay(sourceName);
    // Lets GetState answer "playing" for the rest of the frame without a query.
    cachedState = AL_PLAYING;
    stopped = 0;
}

void CAlSource::Pause()
{
    EnsureSource();
    alSourcePause(sourceName);
}

void CAlSource::Stop()
{
    EnsureSource();
    alSourceStop(sourceName);
}

// Inverse of the curve in SetGainDb: 8.65617 is 6 / ln 2, so a gain of 0.5 gives -6 dB.
float CAlSource::GetGainDb() const { return 8.65617f * std::log(gain); }

void CAlSource::SetGainDb(float db)
{
    EnsureSource();
    // Each 6 dB doubles or halves the gain: -6 gives 0.5 and -12 gives 0.25. Levels above 0 dB are
    // capped at 1.
    const float g = std::fmin(std::exp2(db / 6.0f), 1.0f);
    if (g == gain)
        return;
    gain = g;
    alSourcef(sourceName, AL_GAIN, g);
}

int32_t CAlSource::GetState()
{
    EnsureSource();
    // Zero means "not asked this frame"; no OpenAL state has that value.
    if (cachedState == 0) {
        cachedState = AL_STOPPED;
        // OpenAL leaves the variable alone when the query fails, so a failure reads as stopped.
        ALint state = AL_STOPPED;
        alGetSourcei(sourceName, AL_SOURCE_STATE, &state);
        ++ms_stateQueries;
        cachedState = state;
    }
    return cachedState;
}
