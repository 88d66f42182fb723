#pragma once
#include <cstdint>

// The audio configuration tables: whole files in blocks of the game allocator, little-endian fields.

// Reads a whole file into a block of the game allocator (GameFree releases it); null when it does not open or read.
uint8_t* AudioReadConfigFile(const char* name, uint32_t* outSize);

inline uint32_t AudioReadU32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}
