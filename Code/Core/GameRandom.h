#pragma once
#include <cstdint>

// The engine's one pseudo-random generator. Seeded once by the game thread; tests seed it to fix results.
void GameRandomSeed(uint32_t seed);
// 0..32767.
int32_t GameRandom();
