#pragma once
#include <cstdint>

// The process-wide pseudo-random generator. The game seeds it and draws from it as GameRandom; the platform's own
// draws (user-music tracks) come from the same sequence. Each draw advances the same state: the full draw gives
// 0..2^31-1, the short draw 0..0x7fff (the full draw's top 15 bits).
void OsRandomSeed(uint32_t seed);
int32_t OsRandom31();
int32_t OsRandom();
