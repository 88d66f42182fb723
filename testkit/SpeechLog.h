#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"

class CPedEntity;

// Ped speech without voice banks, for tests of the game code that makes peds speak. While one lives, every voice
// type has lines for every context (no repeat delays), speech is enabled and the speech slots start free; a ped given
// a voice says its lines into the speech slots, where they stay requested (nothing loads them). The default voice
// data, a clean speech state and the camera's position come back when it goes.
class SpeechLog {
public:
    SpeechLog();
    ~SpeechLog();
    SpeechLog(const SpeechLog&) = delete;
    SpeechLog& operator=(const SpeechLog&) = delete;

    // The ped's voice is active (type and voice index) without a model to take it from.
    static void Voice(CPedEntity* ped, int16_t type = 0, int16_t index = 0);
    // The context of the line the ped is saying, -1 when it says nothing.
    static int32_t Said(const CPedEntity* ped);
    // Every voice has response lines (contexts 48..55) only for the kinds 0..7 whose bits are set.
    static void OnlyResponses(uint8_t kinds);
    // How many lines have been chosen since the log began (up to the 150 the line history keeps).
    static int32_t Lines();
    // Ends the ped's line (every line with null) and clears the shared and the speakers' own repeat times, so that
    // the next line can be heard.
    static void Hush(CPedEntity* ped = nullptr);

private:
    CVec3 m_camera;   // put back when the log goes
};
