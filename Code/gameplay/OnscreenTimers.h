#pragma once
#include <cstdint>

// INTERIM: the script's on-screen timers and counters.
struct COnscreenTimers {
    int32_t updates = 0;
    void Init() { updates = 0; }
    void Update() { ++updates; }
};
