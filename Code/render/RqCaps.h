#pragma once
#include <cstdint>

// INTERIM: the GL capability record that the render thread's first command fills; only the flags the game core reads.
struct RqCaps {
    uint8_t hasPvrtc = 0;
    uint8_t lowDetail = 0;
};

extern RqCaps g_rqCaps;
