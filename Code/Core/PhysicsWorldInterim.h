#pragma once
#include <cstdint>

// INTERIM: the attribute-zone flags at the player's position and the current player's knock-loose counter, read and
// written by the physics until the attribute zones and player records carry them.
struct CPhysicsWorldInterim {
    static inline uint32_t attributeFlagsAtPlayer = 0;
    static inline int32_t playerKnockLooseCounter = 0;
};
