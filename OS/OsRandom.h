#pragma once
#include <cstdint>

// The process-wide pseudo-random generator (0..0x7fff per draw, like the C library's). The game seeds it and draws
// from it as GameRandom; the platform's own draws (user-music tracks) come from the same sequence.
void OsRandomSeed(uint32_t seed);
int32_t OsRandom();
