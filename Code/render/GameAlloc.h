#pragma once
#include <cstddef>

// The engine's allocation functions; every subsystem allocates through these instead of the C library directly.

void* GameMalloc(size_t size);
void GameFree(void* block);
void* GameRealloc(void* block, size_t size);
void* GameCalloc(size_t count, size_t size);

// Returns a block aligned to `alignment` (a power of two, at least 8), always at least one alignment step past the start
// of the underlying allocation, whose address is kept in the pointer-sized word just before the returned block.
// Null when the size cannot be allocated or the alignment is not a power of two of at least 8.
void* GameMallocAligned(size_t size, size_t alignment);
void GameFreeAligned(void* block);
