#pragma once
#include <cstdint>

#include "Code/audio/AudioChannel.h"

// INTERIM: the stream channel; a silent stand-in that has no source, never plays and reports itself stopped (-6).
class CStreamChannel : public CAudioChannel {
public:
    CStreamChannel() : CAudioChannel(0, 48000) {}
    void Setup() { SetBaseFrequency(22050); }
    void Service() override {}
    bool IsPlaying() override { return false; }
    int16_t GetPositionMs() override { return -6; }
    int16_t GetLengthMs() override { return 0; }
    void Play(int32_t, int32_t, float) override {}
    void Start() override {}
    void Stop() override {}
};

// INTERIM: the stream thread; no thread runs and no track is ever loaded or played.
class CStreamThread {
public:
    bool Start(CStreamChannel*) { return true; }
    void Wake() {}
    void Shutdown() {}
    void Join() {}
    // The per-frame tick under the stream lock.
    void TickLocked() {}
    void RequestTrack(int32_t, int32_t, int32_t, uint8_t, uint8_t, uint8_t) {}
    int32_t GetStreamState() const { return -6; }
    int32_t GetLengthMs() const { return 0; }
    int32_t GetLoadedTrackId() const { return -1; }
    int32_t GetPlayingTrackId() const { return -1; }
    void SetUserTrackMode(int32_t) {}
    // The current decoder's beat table of (time ms, value) pairs; null without a loaded track.
    const int32_t* GetBeatTable() const { return nullptr; }
    int32_t GetPositionMs() const { return -6; }
};
