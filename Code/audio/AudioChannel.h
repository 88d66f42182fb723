#pragma once
#include <cstdint>

class CAlSource;

// The base of the device's channels: one source, the volume last applied and the playback frequency.
class CAudioChannel {
public:
    CAudioChannel(uint16_t channelNumber, uint32_t initialFrequency);
    virtual ~CAudioChannel();
    CAudioChannel(const CAudioChannel&) = delete;
    CAudioChannel& operator=(const CAudioChannel&) = delete;

    // Per frame, after the device has applied the gains.
    virtual void Service() = 0;
    virtual bool IsPlaying() = 0;
    virtual int16_t GetPositionMs() = 0;
    virtual int16_t GetLengthMs() = 0;
    virtual void Play(int32_t startMs, int32_t channelFlags, float speed) = 0;
    // Makes the start that Play prepared.
    virtual void Start() = 0;
    virtual void Stop() = 0;
    // A scale of 0 pauses the channel; the next non-zero scale restarts its sound from the beginning.
    virtual void SetPitchScale(float scale);

    virtual void SetVolumeDb(float db);
    bool IsSourcePlaying();
    void SetPosition(float x, float y, float z);
    uint32_t GetPlayedBytes();
    int16_t BytesToMs(uint32_t bytes) const;
    uint32_t MsToBytes(int32_t ms) const;
    void SetFrequency(uint32_t hz);
    void SetBaseFrequency(uint32_t hz);

    CAlSource* source = nullptr;
    int32_t flags = 0;
    float volumeDb = -100.0f;
    uint8_t paused = 0;
    uint16_t number = 0;
    uint32_t frequency = 0;
    uint32_t baseFrequency = 0;
    uint8_t loop = 0;
};
