#include "Code/audio/PedVoiceEmitter.h"

#include <cstring>

int16_t CPedVoiceEmitter::VoiceTypeFromName(const char* name)
{
    static const char* const kVoiceTypes[] = {"PED_TYPE_GEN",  "PED_TYPE_EMG", "PED_TYPE_PLAYER",
                                              "PED_TYPE_GANG", "PED_TYPE_GFD", "PED_TYPE_SPC"};
    for (int16_t i = 0; i < 6; ++i)
        if (name && std::strcmp(name, kVoiceTypes[i]) == 0)
            return i;
    return -1;
}

// INTERIM: the voice lists of the speech banks; none is known yet, so no name has an index.
int16_t CPedVoiceEmitter::VoiceIndexFromName(const char*, int16_t) { return -1; }
