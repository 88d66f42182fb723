#pragma once
#include <cstdint>

class CPedEntity;

// INTERIM: the emitter of the sounds of the ped's current weapon: its owner and initialised flag; no sound is made yet.
class CWeaponSoundEmitter {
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
    // INTERIM: weapon sound events of the ped's current weapon; the last is kept and the events counted.
    int32_t lastEvent = -1;
    int32_t eventCount = 0;
    void OnPedWeaponEvent(int32_t event)
    {
        lastEvent = event;
        ++eventCount;
    }
    // INTERIM: releases the emitter's sounds; none are playing.
    void Shutdown()
    {
        owner = nullptr;
        initialised = 0;
    }
};
