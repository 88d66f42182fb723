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
    // INTERIM: releases the emitter's sounds; none are playing.
    void Shutdown()
    {
        owner = nullptr;
        initialised = 0;
    }
};
