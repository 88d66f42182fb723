#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"
#include "Code/audio/SoundList.h"

class CWorldEntity;

// Garage doors and gates opening and closing (events 159..162) and swinging objects (event 163), from bank 51 in
// bank slot 31.
class CDoorSoundEmitter : public CSoundEmitter {
public:
    // The sound list is made first, so that it outlives every emitter (static ones too).
    CDoorSoundEmitter();
    ~CDoorSoundEmitter() override;

    void OnEvent(int32_t event, const CVec3& position, float db, float speed);
    void OnSwingEvent(const CWorldEntity* entity);
    void Reset();
    void PlayDoorSound(int16_t sound, int32_t event, const CVec3& position, float db, float speed);
    void UpdateSound(CSoundInstance* sound, int16_t playPosition) override;

    uint32_t lastEventTime = 0;   // game time of the last door event
    uint32_t lastSwingTime = 0;   // game time of the last swing sound

private:
    bool IsPlaying(int32_t event) const;
};
