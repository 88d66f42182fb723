#pragma once
#include <cstdint>

// INTERIM: the pickup table reset at a restart; no pickups exist.
struct CPickups {
    static void Reset() {}
    // Money scattered round a knocked parking meter: none.
    static void ScatterMoney(float, float, float, int32_t) {}
};
