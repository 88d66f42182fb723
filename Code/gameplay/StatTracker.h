#pragma once
#include <cstdint>

// INTERIM: the statistics tracker; only the call the game core makes.
class CStatTracker {
public:
    static void AddValue(int32_t statId, float amount);
    // INTERIM: clears every statistic; none are kept yet.
    static void Init();
};
