#pragma once
#include <atomic>
#include <cstdint>

#include "Code/audio/AudioChannel.h"

class CAlSource;
class CStreamDecoder;
class CStreamPackTable;
struct OsMutex;
struct OsSemaphore;
struct OsThread;

// Track numbers the radio never picks and the stream never requests.
bool IsTrackBlocked(int32_t track);

// The one channel of long audio: a decoder plays through OpenAL buffers queued on a streaming source, a second
// decoder can wait to be spliced in when the first ends. States: -1 started, -2 prepared, -3 playing, -4 ending
// (the queue drains), -5 stopping, -6 stopped, -7 paused; a play position of 0 or more while started or playing.
class CStreamChannel : public CAudioChannel {
public:
    static constexpr int32_t kBufferBytes = 147456;
    static constexpr int32_t kMaxQueued = 7;

    CStreamChannel();
    ~CStreamChannel() override;
    // Frequency 22050 Hz, looping off, a new streaming source.
    void Setup();

    void Service() override;
    bool IsPlaying() override;
    int16_t GetPositionMs() override;
    int16_t GetLengthMs() override;
    void Play(int32_t startMs, int32_t loopFlag, float speed) override;
    void Start() override {}
    void Stop() override;
    void SetPitchScale(float scale) override;
    void SetVolumeDb(float db) override;

    int32_t SetDecoder(CStreamDecoder* decoder, bool loopFlag, bool stopFirst);
    int32_t FillBuffer(uint8_t* buffer, int32_t bytes);
    void SetNextDecoder(CStreamDecoder* decoder);
    void Rearm();
    // The play position in ms while started or playing, else the state code.
    int32_t PositionMs();
    int32_t UpdatePosition();
    int32_t LengthMs();
    int32_t GetLoadedTrackId();
    int32_t GetPlayingTrackId();
    void SetUserTrackMode(int32_t) {}
    // The loaded decoder's beat table; null without one.
    const int32_t* GetBeatTable();

    // "StreamMutex": the game thread's calls take it as the stream thread does.
    OsMutex* lock = nullptr;

    uint8_t staging[kBufferBytes];
    uint8_t scratch[kBufferBytes];
    CStreamDecoder* current = nullptr;
    CStreamDecoder* next = nullptr;
    std::atomic<int32_t> state{-6};
    int64_t decodedMs = 0;
    int32_t positionMs = 0;
    uint32_t positionTime = 0;
    int64_t stopWait = 0;
    bool endSeen = false;
    bool switchNow = false;
    bool rateChangePending = false;
    // Buffers from the playing one to the one that ends the track, once a rate change is pending.
    uint8_t rateChangeAhead = 0;
    bool resumeMark = false;
    uint8_t playingBuffer = 0;
    uint8_t queuedBuffers = 0;
    bool shortTrack = false;
    // The platform player's samples of a user track, on a streaming source of their own.
    static constexpr int32_t kUserFrames = 8820;
    static constexpr uint32_t kUserQueued = 4;
    CAlSource* userSource = nullptr;
    int16_t userPcm[kUserFrames * 2];

private:
    // Keeps the user source fed while the platform player plays, paused while it does not, at the channel's volume.
    void PumpUserTrack(bool musicPlays);
    void StopUserSource();
    bool SourcePlaying();
    void StopSource();
    void QueuePcm(const uint8_t* pcm, int32_t bytes);
    void SetRate(uint32_t hz);
};

// "StreamThread": turns track requests into decoders, keeps the stream channel's queue filled and publishes its
// results for the game thread.
class CStreamThread {
public:
    CStreamThread() = default;
    ~CStreamThread();
    CStreamThread(const CStreamThread&) = delete;
    CStreamThread& operator=(const CStreamThread&) = delete;

    bool Start(CStreamChannel* streamChannel);
    void Wake();
    // Clears running; Join waits for the loop to end, then frees the pack table and the locks.
    void Shutdown();
    void Join();
    // The game thread's tick under the stream lock.
    void TickLocked();
    void RequestTrack(int32_t track, int32_t nextTrack, int32_t startMs, uint8_t loopFlag, uint8_t trackIsUser,
                      uint8_t nextIsUser);
    void RequestStop() { stopRequest = true; }
    // -8 after a failed request or without a channel, else the channel's position or state.
    int32_t GetState();
    int32_t GetLengthMs() const { return lengthMs; }
    int32_t GetLoadedTrackId() const { return loadedTrack; }
    int32_t GetPlayingTrackId() const { return playingTrack; }
    void SetUserTrackMode(int32_t mode);
    const int32_t* GetBeatTable();
    int32_t GetPositionMs() { return GetState(); }

    OsThread* thread = nullptr;
    OsMutex* streamLock = nullptr;
    OsSemaphore* wake = nullptr;
    OsMutex* pauseLock = nullptr;
    CStreamChannel* channel = nullptr;
    CStreamPackTable* packTable = nullptr;
    bool ownsTable = false;
    std::atomic<bool> running{false};
    std::atomic<bool> requestPending{false};
    bool trackIsUser = false;
    bool nextIsUser = false;
    std::atomic<bool> failed{false};
    std::atomic<bool> stopRequest{false};
    int32_t track = -1;
    int32_t startMs = 0;
    int32_t nextTrack = -1;
    int8_t loop = 0;
    std::atomic<int32_t> stateOrPosition{-6};
    std::atomic<int32_t> lengthMs{-1};
    std::atomic<int32_t> loadedTrack{-1};
    std::atomic<int32_t> playingTrack{-1};

private:
    static void Run(void* self);
    void Tick();
    void RefreshCache();
    CStreamDecoder* MakeDecoder(int32_t number, bool user);
    bool m_woken = false;
};
