#pragma once
#include <cstdint>

#include "Code/audio/LoopPairSound.h"
#include "Code/audio/SoundList.h"

class CWorldEntity;

// The weather's sounds around the listener: the wind loops (events 3, 4 and 5), the rain pairs with their drops
// and the thunder.
class CWeatherSoundEmitter : public CSoundEmitter {
public:
    // The sound list is made first, so that it outlives the static emitter.
    CWeatherSoundEmitter();
    ~CWeatherSoundEmitter() override;

    // Once per frame from the weather update.
    void Update();
    // The thunder of the last lightning flash (event 141).
    void PlayThunder();
    // Silences the rain: its level back to -100 and both pairs stopped.
    static void ResetRain();
    void UpdateSound(CSoundInstance* sound, int16_t playPosition) override;

    uint8_t thunderStep = 0;

    // The rain's level in dB (-100 silent); the vehicles' rain on the roof follows it.
    inline static float rainLevel = -100.0f;
    inline static int16_t lastDropSound = 2;
    inline static uint8_t gustOn = 1;
    inline static float windSpeed = 1.0f;
    // Per side of the listener (x = -0.906, then 0.906).
    inline static float whooshBoost[2] = {0.0f, 0.0f};
    inline static const CWorldEntity* lastWhooshEntity[2] = {nullptr, nullptr};
    inline static CLoopPairSound rainPairs[2];

private:
    void StartWindLoops();
    void UpdateRain();
    void UpdateRumble(CSoundInstance* sound, int16_t playPosition) const;
    void UpdateWind(CSoundInstance* sound);
    void UpdateWhoosh(CSoundInstance* sound);
    CSoundInstance* Add(int16_t slot, int16_t index, uint16_t flags, int16_t playPosition, float x, float y,
                        float volume, float speed, int32_t eventId);
    // The gust and the wind's speed move once per frame, however many wind sounds play.
    inline static uint32_t windFrame = 0xffffffffu;
};
