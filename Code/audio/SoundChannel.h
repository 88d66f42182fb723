#pragma once
#include <cstdint>

#include "Code/audio/AudioChannel.h"

class CAlBuffer;

// One of the device's 24 channels that play loaded bank sounds, one at a time.
class CSoundChannel : public CAudioChannel {
public:
    CSoundChannel(uint16_t channelNumber, uint32_t initialFrequency) : CAudioChannel(channelNumber, initialFrequency) {}
    ~CSoundChannel() override;

    // False, changing nothing, for a rate of 0.
    bool SetSound(CAlBuffer* newBuffer, uint16_t newBankSlot, uint16_t newSoundIndex, int32_t loopStartSample,
                  uint32_t rate);

    void Service() override;
    bool IsPlaying() override;
    int16_t GetPositionMs() override;
    int16_t GetLengthMs() override;
    // Prepares a start; a level of 0 holds the sound prepared without starting it.
    void Play(int32_t startMs, int32_t channelFlags, float level) override;
    void Start() override;
    void Stop() override;

    CAlBuffer* buffer = nullptr;
    uint32_t soundBytes = 0;
    uint16_t bankSlot = 0;
    uint16_t soundIndex = 0;
    uint32_t loopStart = 0;
    uint32_t loopEnd = 0;
    bool startPending = false;
    bool startedAtOffset = false;
    bool held = false;
    uint32_t startTime = 0;

private:
    void ReleaseSource();
};
