#pragma once
#include <cstdint>

// The service's allocator: every module takes its records, buffers and string copies from it.

// Uninitialised memory, or null after logging the failure.
void* qxmemAlloc(int32_t size);
// Frees memory from qxmemAlloc; null is ignored. Returns null so a caller can clear its pointer in one step.
void* qxmemFree(void* p);
