#pragma once
#include <cstdint>

// The engine's one seedable generator, so tests can fix sequences. Each draw advances the same state: the full
// draw gives 0..2^31-1, the short draw 0..0x7fff (the full draw's top 15 bits).
void GameRandomSeed(uint32_t seed);
int32_t GameRandom31();
int32_t GameRandom();
