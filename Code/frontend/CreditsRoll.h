#pragma once
#include <cstdint>

// The end credits: the running flag and the start time the script keeps.
class CCreditsRoll {
public:
    static void Draw();
    // INTERIM: the flag that starts the roll; cleared at game start.
    inline static bool rollRequested = false;
    inline static uint8_t running = 0;
    inline static uint32_t startTime = 0;   // game ms
    static void Start();
    static void Stop();
    static bool IsRunning() { return running != 0; }
};
