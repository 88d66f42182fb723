#include "OS/OsRandom.h"

namespace {
uint32_t s_state = 1;
}

void OsRandomSeed(uint32_t seed) { s_state = seed; }

int32_t OsRandom()
{
    s_state = s_state * 1103515245u + 12345u;
    return static_cast<int32_t>((s_state >> 16) & 0x7fff);
}
