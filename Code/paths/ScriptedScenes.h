#pragma once
#include <cstdint>

// The traffic set pieces: scripted vehicle appearances placed in the level.
class CSetPieces {
public:
    static constexpr int32_t kTableSize = 6720;
    static constexpr int32_t kRecordSize = 32;
    static constexpr int32_t kMaxSetPieces = kTableSize / kRecordSize;

    // The set pieces in use and their table, kept byte for byte as a saved game holds them.
    inline static int32_t count = 0;
    inline static uint8_t table[kTableSize] = {};
};
