#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"
#include "Code/audio/DoorSoundEmitter.h"
#include "Code/audio/ExplosionSoundEmitter.h"
#include "Code/audio/SoundList.h"

class CWorldEntity;

// One of the four mission-audio slots; slot i plays from bank slot 26 + i.
struct MissionAudioSlot {
    CVec3 position{0.0f, 0.0f, 0.0f};   // (-1000, -1000, -1000) unset
    CWorldEntity* entity = nullptr;     // tracked: reads null once the entity is destroyed
    CSoundInstance* sound = nullptr;
    int32_t audioId = 0;
    int32_t bank = 0;
    int32_t soundIndex = 0;             // -1 the whole bank
};

// The mission script's sounds: the mission-audio slots and the numbered script sound events 104 and 1000..1190,
// which play sounds of the banks that slots 2 and 3 hold, of fixed banks, or forward to other emitters.
class CScriptSoundEmitter : public CSoundEmitter {
public:
    static constexpr int32_t kSlots = 4;
    static constexpr int32_t kFirstSlotBank = 26;

    CScriptSoundEmitter();
    ~CScriptSoundEmitter() override;

    // A sound event at a world position ((-1000, -1000, -1000) none) and/or on an entity (may be null); the volume
    // offset (dB) and speed are read by event 104 only.
    void ReportSound(int32_t event, const CVec3& position, CWorldEntity* entity, float volumeOffset, float speed);
    void ReportSoundAt(int32_t event, const CVec3& position);
    void ReportSoundOn(int32_t event, CWorldEntity* entity, float volumeOffset, float speed);
    // Once per frame: keeps the machine loop's base sound running on its entity.
    void Update();
    // Stops the slots' sounds and the machine loop.
    void Reset();
    void UpdateSound(CSoundInstance* sound, int16_t playPosition) override;

    // A sound of a fixed bank, only when that bank is already in its bank slot; the start is a percentage.
    CSoundInstance* PlayBankSound(int32_t bankSlot, int32_t bank, int32_t sound, int32_t event, const CVec3& position,
                                  CWorldEntity* entity, int32_t startPercent, float volumeOffset, float speed,
                                  float distanceScale);
    // A sound of the bank that slot 2 or 3 holds; with skipIfPlaying, not while the event still sounds.
    CSoundInstance* PlaySlotBankSound(int32_t event, const CVec3& position, CWorldEntity* entity, int32_t sound,
                                      int32_t slot, bool skipIfPlaying, float volumeOffset, float distanceScale,
                                      float speed);

    uint8_t followUpPlayed = 0;     // event 1086's follow-up has started
    uint8_t loopActive = 0;         // the machine loop (1019..1022, 104) runs
    int8_t alternateToggle = 0;     // flips on each 1100 and 1101
    uint32_t timerMs = 0;           // game time of the last timed event
    float keepAliveVolume = 0.0f;   // what event 104 keeps applying to its sound
    float keepAliveSpeed = 1.0f;
    float fadeState = 0.0f;         // 1 the sounds of 1113 and 1118 fade in, 2 out
    MissionAudioSlot slots[kSlots];
    CWorldEntity* loopEntity = nullptr;   // tracked; none while the loop is inactive
    CDoorSoundEmitter doorEmitter;
    CExplosionSoundEmitter explosionEmitter;

private:
    // The timers, fades and follow-ups of the events' sounds.
    void UpdateEventSound(CSoundInstance* sound);
    // The machine loop's sounds: bank 44 in bank slot 40.
    CSoundInstance* PlayLoopSound(int32_t sound, int32_t event, const CVec3& position, CWorldEntity* entity,
                                  float volumeOffset, float speed);
    // Stops this emitter's sounds of an event: on the entity when one is given, else all of them.
    void StopEvent(int32_t event, const CWorldEntity* entity);
    bool IsEventBusy(int32_t event) const { return CSoundList::Get().IsEventPlaying(event, this) != 0; }
};
