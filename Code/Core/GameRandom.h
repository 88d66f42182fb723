#pragma once
#include <cstdint>

// The engine's one seedable generator (0..0x7fff per draw, like the C library's), so tests can fix sequences.
void GameRandomSeed(uint32_t seed);
int32_t GameRandom();
