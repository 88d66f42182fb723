#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"
#include "Code/audio/DoorSoundEmitter.h"
#include "Code/audio/ExplosionSoundEmitter.h"
#include "Code/audio/SoundList.h"

class CWorldEntity;

// One mission-audio slot: the script audio id loaded into bank slot 26 + the slot's number and where it plays.
struct MissionAudioSlot {
    CVec3 position{0.0f, 0.0f, 0.0f};   // (-1000, -1000, -1000) unset; (0, 0, 0) plays as unset too
    CWorldEntity* entity = nullptr;     // tracked: null once the entity is destroyed
    CSoundInstance* sound = nullptr;    // the stored entry this slot started; null when none
    int32_t audioId = 0;
    int32_t bank = 0;
    int32_t soundIndex = 0;             // -1 the whole bank
};

// The script's sounds: the four mission-audio slots that play the scripts' dialogue lines, and the script sound
// events (104, 1000..1190) that play from the banks slots 2 and 3 hold.
class CScriptSoundEmitter : public CSoundEmitter {
public:
    static constexpr int32_t kSlots = 4;
    static constexpr int32_t kFirstBankSlot = 26;
    static constexpr float kUnsetPosition = -1000.0f;
    // Bank 291, sound 0 or 2 by slot, silent.
    static constexpr int32_t kSpecialAudioId = 0xffff;

    // The sound list is made first, so that it outlives every emitter (static ones too).
    CScriptSoundEmitter();
    ~CScriptSoundEmitter() override;

    // Requests the bank or sound of the id in the slot's bank slot: 1 when requested, 0 for an invalid id or slot
    // or a busy slot 0 or 1, the bank slot's play state (1, 2) for a busy slot 2 or 3.
    int32_t LoadSlot(int32_t slot, int32_t audioId);
    bool IsSlotLoaded(int32_t slot) const;
    void PlaySlot(int32_t slot);
    bool HasSlotFinished(int32_t slot) const;
    // Stops the slot's sounds and forgets where it plays; the id stays.
    void ClearSlot(int32_t slot);
    void SetSlotPosition(int32_t slot, float x, float y, float z);
    // The slot's next sounds follow the entity (null: none).
    void AttachSlot(int32_t slot, CWorldEntity* entity);
    int32_t GetSlotAudioId(int32_t slot) const;
    // The entity's current position, else the slot's usable position, else null.
    const CVec3* GetSlotPosition(int32_t slot) const;

    // What a save keeps of a slot and a load puts back: the stored position (unset included), the id, the bank and
    // the sound. A restored slot plays nothing and follows no entity.
    int32_t GetSlotBank(int32_t slot) const;
    int32_t GetSlotSoundIndex(int32_t slot) const;
    CVec3 GetSlotStoredPosition(int32_t slot) const;
    void RestoreSlot(int32_t slot, const CVec3& position, int32_t audioId, int32_t bank, int32_t soundIndex);

    // At audio start: no slot plays, none is placed, none follows an entity.
    void InitialiseSlots();
    // Stops every slot and the machine loop.
    void Reset();
    void UpdateSound(CSoundInstance* sound, int16_t playPosition) override;
    // The per-sound rules of the script sound events, for sounds of no slot.
    void UpdateEventSound(CSoundInstance* sound, int16_t playPosition);

    // A sound event at a world position ((-1000, -1000, -1000) none) and/or on an entity (may be null); the volume
    // offset (dB) and speed are read by event 104 only.
    void ReportSound(int32_t event, const CVec3& position, CWorldEntity* entity, float volumeOffset, float speed);
    void ReportSoundAt(int32_t event, const CVec3& position);
    void ReportSoundOn(int32_t event, CWorldEntity* entity, float volumeOffset, float speed);
    // Once per frame: keeps the machine loop's base sound running on its entity.
    void Update();
    // A sound of a fixed bank, only when that bank is already in its bank slot; the start is a percentage.
    CSoundInstance* PlayBankSound(int32_t bankSlot, int32_t bank, int32_t sound, int32_t event, const CVec3& position,
                                  CWorldEntity* entity, int32_t startPercent, float volumeOffset, float speed,
                                  float distanceScale);
    // A sound of the bank that slot 2 or 3 holds; with skipIfPlaying, not while the event still sounds.
    CSoundInstance* PlaySlotBankSound(int32_t event, const CVec3& position, CWorldEntity* entity, int32_t sound,
                                      int32_t slot, bool skipIfPlaying, float volumeOffset, float distanceScale,
                                      float speed);

    uint8_t followUpPlayed = 0;
    uint8_t loopActive = 0;
    int8_t alternateToggle = 0;
    uint32_t timerMs = 0;
    float keepAliveVolume = 0.0f;
    float keepAliveSpeed = 1.0f;
    float fadeState = 0.0f;   // 1 fading in, 2 fading out
    MissionAudioSlot slots[kSlots];
    CWorldEntity* loopEntity = nullptr;   // tracked
    CDoorSoundEmitter doorEmitter;
    CExplosionSoundEmitter explosionEmitter;

private:
    static bool IsSlot(int32_t slot) { return slot >= 0 && slot < kSlots; }
    // Stops the slot's bank slot and drops its sound, entity and position.
    void StopSlot(int32_t slot);
};
