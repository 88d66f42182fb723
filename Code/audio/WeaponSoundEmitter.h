#pragma once
#include <cstdint>

#include "Code/audio/SoundList.h"

class CPedEntity;
class CPhysicalEntity;
class CWorldEntity;

// The firing, reload and loop sounds of guns, melee weapons and hand-held tools (weapon events 145..156), from the
// weapon bank 143 in bank slot 5 with a few from banks 138 (slot 19), 39 (slot 2) and 36 (slot 40, the chainsaw).
// Every ped carries one for its current weapon.
class CWeaponSoundEmitter : public CSoundEmitter {
public:
    // The sound list is made first, so that it outlives every emitter.
    CWeaponSoundEmitter();
    ~CWeaponSoundEmitter() override;

    // Binds the emitter to its ped (ped constructor) and lets it go again (ped destructor).
    void Attach(CPedEntity* ped);
    void Detach();
    // A weapon event of the owner's current weapon.
    void OnPedWeaponEvent(int32_t event);
    // The flamethrower's pilot loop, each step of the owner.
    void UpdateFlameLoop();

    void Prepare();
    void StopSounds();
    void Reset();

    void PlayFireSound(int32_t weaponType, CWorldEntity* entity, int32_t event);
    void PlayGunshot(CWorldEntity* entity, int16_t near1, int16_t near2, int16_t farL, int16_t farR, int16_t tail,
                     int32_t event, float db, float speed, float tailSpeed);
    void OnMinigunEvent(CWorldEntity* entity, int32_t event);
    void WindDownMinigun(CWorldEntity* entity);
    void OnChainsawEvent(CPedEntity* ped, int32_t event);
    void PlayChainsawStop(CWorldEntity* entity);
    void OnKnifeEvent(int32_t weaponType, CWorldEntity* entity);
    void PlayFlame(CWorldEntity* entity, int16_t sound, int16_t loopSound, int32_t event, float db, float speed);
    void PlaySpray(CWorldEntity* entity, int16_t sound, int32_t event, int32_t eventId, float db, float speed);
    void PlayCameraShutter(CWorldEntity* entity, int32_t event, float db);
    void PlayGoggleSound(int16_t sound, int32_t event);
    void PlayReloadSound(int32_t weaponType, CWorldEntity* entity, int32_t event);
    void StartFlameLoop(CPedEntity* ped);
    void StopFlameLoop();

    void UpdateSound(CSoundInstance* sound, int16_t playPosition) override;

    uint8_t spinStarted = 0;
    uint8_t minigunFiring = 0;
    uint8_t pitchToggle = 0;
    uint8_t minigunState = 3;     // 0 turning, 1 firing, 2 winding down, 3 stopped
    uint8_t chainsawState = 4;    // 0 idle, 1 cutting, 2 slowing, 3 stopping, 4 off
    uint32_t flameTime = 0;       // game ms of the last shot of a burst; 0 = no burst
    uint32_t sprayTime = 0;
    uint32_t extinguisherTime = 0;
    uint32_t minigunTime = 0;
    uint32_t chainsawTime = 0;
    uint32_t lastShotTime = 0;
    CSoundInstance* flameLoop = nullptr;

    uint8_t enabled = 0;
    CPedEntity* owner = nullptr;

protected:
    // Plays one sound of the scratch instance at (or following) the entity; null when the list is full.
    CSoundInstance* Add(int16_t bankSlot, int16_t sound, uint16_t flags, CWorldEntity* entity, float volume,
                        float distanceScale, float speed, float dopplerScale, float variance, int32_t eventId);
    CSoundInstance* AddAt(int16_t bankSlot, int16_t sound, uint16_t flags, float x, float volume,
                          float distanceScale, float speed, int32_t eventId);
};

// The weapon sounds of everything that fires without a ped of its own: vehicle guns, launched projectiles and the
// mission script. The audio front end owns the one instance.
class CGlobalWeaponSoundEmitter : public CWeaponSoundEmitter {
public:
    ~CGlobalWeaponSoundEmitter() override;
    void OnWeaponEvent(int32_t event, int32_t weaponType, CWorldEntity* entity);
    void PlayRocketLaunch(int32_t weaponType, CWorldEntity* entity);
    // The world's ambience, once per frame: distant gunfire bursts in weather region 1, the crowd near P4 in region
    // 3 and the point sounds at P1 and P2 in weather type 9.
    void UpdateAmbience();
    // Forgets the ambience sounds that end.
    void UpdateSound(CSoundInstance* sound, int16_t playPosition) override;

    uint8_t rocketPitchStep = 0;

    // The shooter of the ambient gunfire: an entity of its own, made at the first burst.
    CPhysicalEntity* sourceEntity = nullptr;
    uint8_t ambienceState = 0;
    uint8_t ambienceStarted = 0;
    uint32_t stateTime = 0;
    int32_t burstWeapon = 0;
    int32_t burstShots = 0;
    uint32_t shotInterval = 0;
    CSoundInstance* pointSound = nullptr;
    CSoundInstance* crowd[3] = {};

private:
    void ChooseBurst();
    void StartPointSound(const CVec3& at, float speed);
};
