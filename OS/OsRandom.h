#pragma once
#include <cstdint>

// The process-wide pseudo-random generator. The game seeds it and draws from it as GameRandom; the platform's own
// draws (user-music tracks) come from the same sequence. Each draw yields 0..2^31-1.
void OsRandomSeed(uint32_t seed);
int32_t OsRandom();
// The first draw of the sequence the seed starts; the process-wide sequence is left where it is.
int32_t OsRandomFirstDraw(uint32_t seed);
