#pragma once
#include <cstdint>

#include "Code/audio/SoundList.h"

// A seamless loop of two looped copies of one sound, only one audible at a time; the audible one is swapped at
// random real-time intervals so that the repetition of one recording is not heard.
class CLoopPairSound : public CSoundEmitter {
public:
    // The sound list is made first, so that it outlives every emitter (static ones too).
    CLoopPairSound();
    ~CLoopPairSound() override;

    void Init(int16_t slot, int16_t a, int16_t b, const void* newOwner, int16_t minMs, int16_t maxMs, int16_t startAt,
              int16_t startBt);
    void Start(uint16_t flags, float x, float y, float z, float volume, float speed, float distanceScale,
               float dopplerScale);
    // Called every frame by the owner; only the audible sound takes the volume.
    void SetVolumeAndPosition(float x, float y, float z, float volume, float speed);
    bool IsSwapDue() const;
    void Stop();
    void UpdateSound(CSoundInstance* sound, int16_t playPosition) override;

    int16_t bankSlot = 0;
    int16_t soundA = 0;
    int16_t soundB = 0;
    const void* owner = nullptr;
    uint8_t active = 0;
    int16_t minInterval = 0;
    int16_t maxInterval = 0;
    uint32_t nextSwapTime = 0;   // real-time clock
    uint8_t aAudible = 1;
    int16_t startA = 0;          // percent of the length; -1 random at each start
    int16_t startB = 0;
    CSoundInstance* playingA = nullptr;
    CSoundInstance* playingB = nullptr;

private:
    void StopSounds();
    void ScheduleSwap();
};
