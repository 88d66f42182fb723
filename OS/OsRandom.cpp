#include "OS/OsRandom.h"

namespace {
uint64_t s_state = 1;

int32_t Step(uint64_t& state)
{
    // A 64-bit linear congruential step; only the well-mixed top 31 bits are handed out.
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<int32_t>(state >> 33);
}
} // namespace

void OsRandomSeed(uint32_t seed) { s_state = seed; }

int32_t OsRandom() { return Step(s_state); }

int32_t OsRandomFirstDraw(uint32_t seed)
{
    uint64_t state = seed;
    return Step(state);
}
