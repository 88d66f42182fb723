#include "OS/OsRandom.h"

namespace {
uint64_t s_state = 1;
}

void OsRandomSeed(uint32_t seed) { s_state = seed; }

int32_t OsRandom()
{
    // A 64-bit linear congruential step; only the well-mixed top 31 bits are handed out.
    s_state = s_state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<int32_t>(s_state >> 33);
}
