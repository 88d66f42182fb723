#pragma once
#include <cstdint>

// The end credits over the running game: the script starts and stops the roll, the skip widget ends it.
class CCreditsRoll {
public:
    static constexpr int32_t kSkipWidget = 41;

    static void Draw();
    inline static uint8_t running = 0;
    inline static uint32_t startTime = 0;   // game ms; the roll scrolls by (now - startTime) / 23
    static void Start();
    static void Stop();
    static bool IsRunning() { return running != 0; }
    // Running and no menu screen open or pending: the roll draws and can be skipped.
    static bool IsShown();
    // Once per frame: a release of the skip widget while the roll is shown ends it.
    static void CheckSkip();
};
