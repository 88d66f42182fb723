#pragma once
#include <cstdint>

// INTERIM: the mission script engine; only the state the game core reads.
class CScriptEngine {
public:
    static uint8_t onMission;             // the script's on-mission variable
    static uint8_t loadingTextShown;      // set when a script text line shows "LOAD_01"
    static uint8_t twoPlayerFrameRate;    // the mission state's switch to 20 frames per second
    static bool IsOnMission() { return onMission != 0; }
};
