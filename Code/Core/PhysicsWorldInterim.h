#pragma once
#include <cstdint>

// INTERIM: the current player's knock-loose counter, written by the physics until the player record names it.
struct CPhysicsWorldInterim {
    static inline int32_t playerKnockLooseCounter = 0;
};
