#pragma once
#include <cstdint>

// INTERIM: the loading screen; only its begin, step total and end.
class CLoadingProgress {
public:
    static uint8_t active;
    static int32_t totalSteps;
    static void Begin(int32_t total, int32_t flag);
    static void AddSteps(int32_t steps);
    static void End();
};
