#pragma once
#include <array>
#include <cstdint>

// 32-bit keys of names and text keys: CRC-32 over the reflected table of polynomial 0xEDB88320, started at
// 0xFFFFFFFF and not inverted at the end (so NameKey("") is 0xFFFFFFFF).

constexpr std::array<uint32_t, 256> MakeCrcTable()
{
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
        table[i] = c;
    }
    return table;
}

inline constexpr std::array<uint32_t, 256> CrcTable = MakeCrcTable();

uint32_t NameKey(const char* text);
// Each character is upper-cased first.
uint32_t NameKeyUpperCase(const char* text);
// Continues a key over more text.
uint32_t NameKeyContinue(uint32_t value, const char* text);
