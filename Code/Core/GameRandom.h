#pragma once
#include <cstdint>

// The engine's one seedable generator, so tests can fix sequences. Each draw yields 0..2^31-1.
void GameRandomSeed(uint32_t seed);
int32_t GameRandom();
// The first draw after GameRandomSeed(seed), without reseeding: the shared sequence goes on undisturbed.
int32_t GameRandomFirstDraw(uint32_t seed);
// One draw scaled by 2^-31, kept strictly below 1 in single precision (the top 24 bits of the draw).
inline float GameRandomUnit() { return static_cast<float>(GameRandom() >> 7) * (1.0f / 16777216.0f); }
// A draw of 0..n-1 from the low 16 bits of one draw: (draw & 0xFFFF) / 65536 x n.
inline int32_t GameRandomBelow(int32_t n)
{
    return static_cast<int32_t>(static_cast<float>(GameRandom() & 0xFFFF) / 65536.0f * static_cast<float>(n));
}
