#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"
#include "Code/audio/SoundList.h"

// The layered bang of an explosion (event 129) from bank 52 in bank slot 4, its pitch cycling through three steps.
class CExplosionSoundEmitter : public CSoundEmitter {
public:
    // The sound list is made first, so that it outlives every emitter (static ones too).
    CExplosionSoundEmitter();
    ~CExplosionSoundEmitter() override;

    void OnEvent(int32_t event, const CVec3& position, float db);
    void UpdateSound(CSoundInstance* sound, int16_t playPosition) override;

    uint8_t pitchStep = 0;
};
