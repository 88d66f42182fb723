#pragma once
#include <cstdint>

class CLockOnReticles {
public:
    static void Init();
    // INTERIM: the reticle records' kinds (one per player); no reticle is shown yet.
    inline static int32_t kinds[2] = {};
    static int32_t Kind(int32_t player) { return kinds[player == 1 ? 1 : 0]; }
    // INTERIM: switches a player's reticle off.
    static void SwitchOff(int32_t player) { kinds[player == 1 ? 1 : 0] = 0; }
};
