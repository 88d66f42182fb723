#pragma once
#include <cstdint>

// A ped's voice: its voice type and the voice within that type's list.
class CPedVoiceEmitter {
public:
    // "PED_TYPE_GEN" 0, "PED_TYPE_EMG" 1, "PED_TYPE_PLAYER" 2, "PED_TYPE_GANG" 3, "PED_TYPE_GFD" 4,
    // "PED_TYPE_SPC" 5; -1 for any other name.
    static int16_t VoiceTypeFromName(const char* name);
    // The index of a voice in its type's list; -1 when the list has no such name.
    static int16_t VoiceIndexFromName(const char* name, int16_t voiceType);
};
