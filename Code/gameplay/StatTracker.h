#pragma once
#include <cstdint>

// INTERIM: the statistics tracker; only the call the game core makes.
class CStatTracker {
public:
    static void AddValue(int32_t statId, float amount);
    // INTERIM: a plain table of values; ability modifiers are the table's values too.
    static float GetValue(int32_t statId);
    static void SetValue(int32_t statId, float value);
    static void RaiseToAtLeast(int32_t statId, float value);
    static void DisplayStatIncrease(int32_t kind, int32_t statId, float amount);
    // INTERIM: clears every statistic; none are kept yet.
    static void Init();
};
