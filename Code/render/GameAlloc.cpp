/*
 * Forwards plain allocations to the C library and builds aligned blocks by over-allocating and
 * storing the original address just before the block.
 */
#include "Code/render/GameAlloc.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

void* GameMalloc(size_t size) { return std::malloc(size); }

void GameFree(void* block) { std::free(block); }

void* GameRealloc(void* block, size_t size) { return std::realloc(block, size); }

void* GameCalloc(size_t count, size_t size) { return std::calloc(count, size); }

void* GameMallocAligned(size_t size, size_t alignment)
{
    // A power of two shares no bits with itself minus one; 24 & 23 is 16, so 24 is refused.
    if (alignment < 8 || (alignment & (alignment - 1)) != 0)
        return nullptr;
    if (size > SIZE_MAX - alignment)
        return nullptr;
    void* real = std::malloc(size + alignment);
    if (!real)
        return nullptr;
    // Rounding start + alignment down keeps at least one step (and so room for the stored address) before the block.
    uintptr_t start = reinterpret_cast<uintptr_t>(real);
    // Start 0x1008 with alignment 64 gives 0x1040, leaving 56 bytes in front.
    uintptr_t aligned = (start + alignment) & ~static_cast<uintptr_t>(alignment - 1);
    std::memcpy(reinterpret_cast<void*>(aligned - sizeof(void*)), &real, sizeof(void*));
    return reinterpret_cast<void*>(aligned);
}

void GameFreeAligned(void* block)
{
    // Other blocks must come from GameMallocAligned.
    if (!block)
        return;
    void* real;
    std::memcpy(&real, static_cast<uint8_t*>(block) - sizeof(void*), sizeof(void*));
    std::free(real);
}
