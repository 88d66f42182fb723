#include "Code/Core/GameRandom.h"

#include <atomic>

namespace {

std::atomic<uint32_t> g_state{1};

} // namespace

void GameRandomSeed(uint32_t seed) { g_state.store(seed, std::memory_order_relaxed); }

int32_t GameRandom()
{
    uint32_t s = g_state.load(std::memory_order_relaxed);
    uint32_t next;
    do {
        next = s * 1103515245u + 12345u;
    } while (!g_state.compare_exchange_weak(s, next, std::memory_order_relaxed));
    return static_cast<int32_t>((next >> 16) & 0x7FFF);
}
