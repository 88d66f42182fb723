#pragma once
#include <cstdint>

class CPedEntity;

// The emitter of a ped's speech, and the voice types and voices by name.
class CPedVoiceEmitter {
public:
    // "PED_TYPE_GEN" 0, "PED_TYPE_EMG" 1, "PED_TYPE_PLAYER" 2, "PED_TYPE_GANG" 3, "PED_TYPE_GFD" 4,
    // "PED_TYPE_SPC" 5; -1 for any other name.
    static int16_t VoiceTypeFromName(const char* name);
    // The index of a voice in its type's list; -1 when the list has no such name.
    static int16_t VoiceIndexFromName(const char* name, int16_t voiceType);

    // INTERIM: the emitter's owner and initialised flag; no sound is made yet.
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
