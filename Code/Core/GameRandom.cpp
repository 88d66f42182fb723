#include "Code/Core/GameRandom.h"

namespace {
uint32_t s_state = 1;
}

void GameRandomSeed(uint32_t seed) { s_state = seed; }

int32_t GameRandom()
{
    s_state = s_state * 1103515245u + 12345u;
    return static_cast<int32_t>((s_state >> 16) & 0x7fff);
}
