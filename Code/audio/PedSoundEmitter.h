#pragma once
#include <cstdint>

#include "Code/audio/LoopPairSound.h"
#include "Code/audio/SoundList.h"

class CPedEntity;
class CWorldEntity;

// The sounds of a ped's body: footsteps, the steps of the alternative move set, falls, melee swings and hits, the
// timed sounds of getting into and out of vehicles, swimming, gore, the wind of a fast player and the jetpack's three
// engine loops. Every ped carries one.
class CPedSoundEmitter : public CSoundEmitter {
public:
    // The sound list is made first, so that it outlives every emitter.
    CPedSoundEmitter();
    ~CPedSoundEmitter() override;

    // Binds the emitter to its ped (ped constructor) and lets it go again (ped destructor).
    void Attach(CPedEntity* newPed);
    void Detach();

    // A ped audio event 54..76 or 119: victim (or null), three event values, a dB offset and a speed.
    //  54, 55 footstep (a: a surface tested besides the ped's own), 56, 57 move step, 58, 59 body sound,
    //  60 swing (b: the attack's hit event, c: hold ms), 61..68 hit (a: the victim's collision sound class,
    //  c: hold ms), 69..73 vehicle door sequence, 74, 75 swim stroke, 76 swimming loop, 119 gore.
    void OnEvent(int32_t event, CWorldEntity* victim, int32_t a, int32_t b, int32_t c, float volumeOffset,
                 float speed);
    // The wind of a falling, parachuting or open-riding player; every ped step.
    void UpdateWind();
    // The jetpack's engine loops, started and updated every frame it flies and stopped when it ends.
    void StartJetpack();
    void UpdateJetpack(float thrust, float tilt);
    void StopJetpack();

    void UpdateSound(CSoundInstance* sound, int16_t playPosition) override;

    void PlayFootstep(int32_t surface, float volumeOffset, float speed, float tableVolume);
    void PlayMoveStep(int32_t event, float volumeOffset, float speed);
    void PlayBodySound(int32_t event);
    void PlaySwingSound(int32_t hitEvent, int32_t holdMs);
    void PlayHitSound(int32_t event, CWorldEntity* victim, int32_t victimClass, int32_t holdMs, float volumeOffset);
    void PlayVehicleDoorSequence(int32_t event);
    void PlaySwimStroke(int32_t event);
    void PlaySwimLoop();
    void PlayGore(CWorldEntity* victim, float volumeOffset, float speed);
    void PlayWind(float speed);

    uint8_t enabled = 0;
    uint16_t swimStrokeCounter = 0;
    uint32_t swimLoopTime = 0;       // game ms of the last event 76
    float jetpackVolumes[4] = {-100.0f, -100.0f, 2.0f, 0.4f};   // dB of loops A, B, C; loop C's speed factor
    CPedEntity* ped = nullptr;
    uint8_t jetpackActive = 0;
    CSoundInstance* jetpackSounds[3] = {};
    CLoopPairSound windLoop;
    float windVolume = -100.0f;

private:
    // One sound of the scratch instance at the ped, following it; null when the list is full.
    CSoundInstance* Add(int16_t bankSlot, int16_t sound, uint16_t flags, int16_t playPosition, float volume,
                        float distanceScale, float speed, float variance, int32_t eventId);
    // Holds a sound silent until `holdMs` from now (UpdateSound releases it).
    static void Hold(CSoundInstance* sound, int32_t holdMs, int32_t eventId);
};
