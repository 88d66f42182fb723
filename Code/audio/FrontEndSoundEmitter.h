#pragma once
#include <cstdint>

#include "Code/audio/LoopPairSound.h"
#include "Code/audio/SoundList.h"

// The sounds of the menus, the HUD, pick-ups, mission messages and the title screen, by front-end audio event
// 0..101: listener-relative stereo sounds from bank slots 0 and 1 (bank 59 and 60), the retune sounds of slot 42 and
// the title theme of slots 2 and 5.
class CFrontEndSoundEmitter : public CSoundEmitter {
public:
    // The sound list is made first, so that it outlives every emitter (static ones too).
    CFrontEndSoundEmitter();
    ~CFrontEndSoundEmitter() override;

    // The state at audio start-up, with the title theme's variant.
    void Initialise(int8_t variant);
    void OnEvent(int32_t event, float db, float speed);
    bool IsThemePlaying() const;
    void Reset();
    void UpdateSound(CSoundInstance* sound, int16_t playPosition) override;

    uint8_t ambienceActive = 0;
    int8_t themeVariant = 0;
    int16_t retunePlays = 0;
    uint16_t retuneBank = 28;
    int32_t lastFrameA = 0;
    int32_t lastFrameB = 0;
    int32_t lastRetuneFrame = 0;
    uint32_t event16Time = 0;
    uint32_t event33Time = 0;
    CSoundInstance* ambienceSound = nullptr;
    CLoopPairSound gameLoop;
    CLoopPairSound pauseLoop;

private:
    CSoundInstance* Add(int16_t slot, int16_t sound, uint16_t flags, float x, float y, float z, float volume,
                        float speed, float variance, int32_t eventId);
    // Sound s1 left and s2 right of the listener; nothing unless the bank is loaded in the slot.
    bool Pair(int16_t slot, int32_t bank, int16_t s1, int16_t s2, uint16_t flags, float volume, float speed,
              int32_t eventId = -1);
    // One sound ahead of the listener.
    CSoundInstance* Front(int16_t slot, int32_t bank, int16_t s, uint16_t flags, float volume, float speed,
                          float variance = 0.0f, int32_t eventId = -1);
    // False when the group played a sound fewer than 5 frames ago; else the group's frame becomes this one.
    static bool PassesRateLimit(int32_t& lastFrame);
    void Retune(int32_t event, float volume);
    bool IsPlaying(int32_t event) const;
};
