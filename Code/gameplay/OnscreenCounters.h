#pragma once
#include <cstdint>

// The mission clock as the HUD reads it: its variable, label key (at most 10 characters, not always terminated),
// prepared text and whether it shows this frame.
struct COnscreenTimerRecord {
    uint32_t variable;   // byte offset of the variable in the script space, 0 none
    char key[10];
    char text[42];
    uint8_t shown;
    uint8_t countsDown;
    uint32_t beepThreshold;   // whole seconds
};
static_assert(sizeof(COnscreenTimerRecord) == 64);

// One of the four mission counters as the HUD reads it: display type 0 a number, 1 a bar drawn from the number,
// 2 the value and the second value with a slash between.
struct COnscreenCounterRecord {
    uint32_t variable;    // 0 = slot free
    uint32_t variable2;   // used by display type 2
    char key[10];
    uint16_t displayType;
    char text[42];
    uint8_t shown;
    uint8_t flag;
    uint8_t colour;
};
static_assert(sizeof(COnscreenCounterRecord) == 68);

// The mission's clock and its four counters, each bound to an integer variable of the script space. The clock
// counts its variable by itself; the counters show theirs. The first 336 bytes (clock and counters) are saved whole.
class COnscreenCounters {
public:
    static constexpr int32_t kCounters = 4;
    static constexpr int32_t kSaveSize = 336;

    static void Init();
    static void AddTimer(uint32_t variable, const char* key, uint8_t countsDown);
    static void AddCounterWithText(uint32_t variable, uint16_t displayType, const char* key, int32_t slot);
    static void ClearTimer(uint32_t variable);
    static void ClearCounter(uint32_t variable);
    static void SetCounterFlag(uint32_t variable, uint8_t value);
    static void SetTimerBeepThreshold(uint32_t variable, uint32_t seconds);
    // Advances the clock once a frame.
    static void Update();
    // Prepares the texts the HUD draws, once a frame.
    static void Process();
    // The save block: the clock's 64 bytes, then the four counters' 68 bytes each.
    static void Save(uint8_t* out);
    static void Load(const uint8_t* in);
    // A variable offset is usable when it is not 0, 4-byte aligned and inside the script's main part.
    static bool IsVariableOffset(uint32_t offset);

    inline static COnscreenTimerRecord timer{};
    inline static COnscreenCounterRecord counters[kCounters]{};
    inline static uint8_t anythingShown = 0;
    inline static uint8_t frozen = 0;
};
