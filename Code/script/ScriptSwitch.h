#pragma once
#include <cstdint>

// The multi-way jump being read: a start command gives the value, the number of cases and the default label, and it
// and the continuation commands after it give the (case value, label) pairs in ascending order of value. Cleared at
// the start of every thread turn.
class CScriptSwitch {
public:
    static constexpr int32_t kMaxCases = 75;

    struct Case {
        int32_t value;
        int32_t label;
    };

    inline static int32_t value = 0;
    inline static uint16_t valuesToCollect = 0;   // two per case: its value and its label
    inline static uint8_t hasDefault = 0;
    inline static int32_t defaultLabel = 0;
    inline static Case cases[kMaxCases] = {};
    inline static uint16_t caseCount = 0;

    static void Reset();
    // Opens a switch of `count` cases; false when the count lies outside 1..kMaxCases.
    static bool Open(int32_t switchValue, int32_t count, int32_t withDefault, int32_t defaultAt);
    // Takes the pairs a command supplied (`pairs` values and labels, alternating). False while more are to come;
    // true once the last pair is in, with the label to jump to.
    static bool Collect(const int32_t* pairs, int32_t pairCount, int32_t* label);
    // The label of the case holding the value, the default label when none does.
    static int32_t Choose();
};
