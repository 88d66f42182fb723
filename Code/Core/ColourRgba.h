/*
 * Packs a colour into four bytes; a plain declaration leaves them unset.
 */
#pragma once
#include <cstdint>

struct CColourRgba {
    uint8_t r, g, b, a;

    CColourRgba() = default;
    constexpr CColourRgba(uint8_t ar, uint8_t ag, uint8_t ab, uint8_t aa) : r(ar), g(ag), b(ab), a(aa) {}
};
static_assert(sizeof(CColourRgba) == 4);
