#pragma once
#include <cstdint>

class CPedEntity;

// INTERIM: the emitter of the ped's body and movement sounds (footsteps, falls): its owner and initialised flag; no sound is made yet.
class CPedSoundEmitter {
public:
    CPedEntity* owner = nullptr;
    uint8_t initialised = 0;

    void Init(CPedEntity* ped)
    {
        owner = ped;
        initialised = 1;
    }
    // INTERIM: the per-step update; nothing plays yet.
    void Update() {}
    // INTERIM: body sounds (footsteps 54 and 55, 56, 57, water step variant 39); counted, the last kept.
    int32_t events = 0;
    int32_t lastEvent = -1;
    int32_t lastVariant = 0;
    float lastVolume = 0.0f;
    float lastPitch = 0.0f;
    void OnEvent(int32_t event, float volume, float pitch, int32_t variant = 0)
    {
        ++events;
        lastEvent = event;
        lastVolume = volume;
        lastPitch = pitch;
        lastVariant = variant;
    }
    // INTERIM: the splash of a ped falling into water; counted.
    int32_t splashes = 0;
    void OnWaterEntry(float) { ++splashes; }
    // INTERIM: the jetpack's engine sounds: started, updated with the thrust and tilt, stopped; kept as set.
    uint8_t jetpackPlaying = 0;
    int32_t jetpackThrust = 0;
    float jetpackTilt = 0.0f;
    void StartJetpackSound() { jetpackPlaying = 1; }
    void UpdateJetpackSound(int32_t thrust, float tilt)
    {
        jetpackThrust = thrust;
        jetpackTilt = tilt;
    }
    void StopJetpackSound() { jetpackPlaying = 0; }
    // INTERIM: releases the emitter's sounds; none are playing.
    void Shutdown()
    {
        owner = nullptr;
        initialised = 0;
    }
};
