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
    // The loading screen's two message lines in the text renderer's 16-bit form.
    static constexpr int32_t kMessageLength = 64;
    static uint16_t messageLines[2][kMessageLength];
    static int32_t stepsDone;
    // INTERIM: one loading step (counted only) and one loading frame (nothing drawn).
    static void Advance();
    static void Render();
};
