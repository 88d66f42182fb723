#pragma once
#include <cstdint>

// The mission clock as the HUD reads it: its variable, label key (at most 10 characters, not always terminated),
// prepared text and whether it shows this frame.
struct COnscreenTimerRecord {
    uint32_t variable;
    char key[10];
    char text[42];
    uint8_t shown;
    uint8_t countsDown;
    uint32_t beepThreshold;
};

// One of the four mission counters as the HUD reads it: display type 1 draws a bar from the number.
struct COnscreenCounterRecord {
    uint32_t variable;
    uint32_t variable2;
    char key[10];
    uint16_t displayType;
    char text[42];
    uint8_t shown;
    uint8_t flag;
    uint8_t colour;
};

class COnscreenCounters {
public:
    static constexpr int32_t kCounters = 4;
    static void Draw();
    // INTERIM: a timer or a counter has something to show; none exists yet.
    inline static uint8_t anythingShown = 0;
    // INTERIM: the timer's variable (a script-space offset, 0 none) and the frozen flag; no command binds a timer yet.
    inline static uint32_t timerVariable = 0;
    inline static uint8_t frozen = 0;
    // INTERIM: the clock and the counters, kept as set; no command binds them and nothing prepares their texts yet.
    inline static COnscreenTimerRecord timer{};
    inline static COnscreenCounterRecord counters[kCounters]{};
};
