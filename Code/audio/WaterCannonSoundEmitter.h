#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"
#include "Code/audio/SoundList.h"

struct CWaterCannon;

// The sounds of one water-cannon jet: the water leaving the nozzle at the jet's newest point and the splash where
// the jet lands.
class CWaterCannonSoundEmitter : public CSoundEmitter {
public:
    // The sound list is made first, so that it outlives the jets' emitters.
    CWaterCannonSoundEmitter();
    ~CWaterCannonSoundEmitter() override;

    void Init(const CWaterCannon* newJet);
    void ClearHit() { hitValid = 0; }
    void SetHit(const CVec3& point);
    // Once per frame: starts, moves or stops the four sounds by the jet's state.
    void Update();
    void Stop();
    void UpdateSound(CSoundInstance* sound, int16_t playPosition) override;

    const CWaterCannon* jet = nullptr;
    uint8_t active = 0;
    uint8_t hitValid = 0;
    CVec3 hitPoint{0.0f, 0.0f, 0.0f};
    CSoundInstance* nozzleLoop = nullptr;
    CSoundInstance* nozzleLow = nullptr;
    CSoundInstance* hitLoop = nullptr;
    CSoundInstance* hitLow = nullptr;

private:
    // Starts the sound when it is not playing, else hands it the new level, speed and place.
    void Keep(CSoundInstance*& sound, int16_t slot, int16_t index, float volume, float speed, const CVec3& at);
};
