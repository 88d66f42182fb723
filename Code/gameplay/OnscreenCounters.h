#pragma once
#include <cstdint>

class COnscreenCounters {
public:
    static void Draw();
    // INTERIM: a timer or a counter has something to show; none exists yet.
    inline static uint8_t anythingShown = 0;
    // INTERIM: the timer's variable (a script-space offset, 0 none) and the frozen flag; no command binds a timer yet.
    inline static uint32_t timerVariable = 0;
    inline static uint8_t frozen = 0;
};
