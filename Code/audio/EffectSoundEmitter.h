#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"
#include "Code/audio/SoundList.h"

class CFxEffectInstance;

// The looping sound of a running particle effect (fires 130..136, water 137), owned by the effect instance.
class CEffectSoundEmitter : public CSoundEmitter {
public:
    // The sound list is made first, so that it outlives every emitter (static ones too).
    CEffectSoundEmitter();
    ~CEffectSoundEmitter() override;

    void Init(const CFxEffectInstance* owner);
    // The effect is going away: its sounds stop and it is no longer followed.
    void Stop();
    void OnEvent(int32_t event, const CVec3& position);
    void UpdateSound(CSoundInstance* sound, int16_t playPosition) override;

    CSoundInstance* mainLoop = nullptr;
    CSoundInstance* secondLayer = nullptr;
    const CFxEffectInstance* effect = nullptr;

    // The pitch step shared by every effect emitter.
    inline static int32_t pitchCounter = 0;
};

// An effect's position in the world: its own placement moved by its parent's.
CVec3 EffectWorldPosition(const CFxEffectInstance& effect);
