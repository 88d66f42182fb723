#pragma once
#include <cstdint>

class COnscreenCounters {
public:
    static void Draw();
    // INTERIM: a timer or a counter has something to show; none exists yet.
    inline static uint8_t anythingShown = 0;
};
