#pragma once
#include <cstdint>

// INTERIM: the cutscene player; only its running byte.
class CCutscenePlayer {
public:
    static uint8_t cutsceneRunning;
};
