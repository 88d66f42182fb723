#pragma once
#include <cstdint>

// INTERIM: whether a zone's territory is displayed; none is yet.
struct GangWars {
    static bool IsZoneShown(const void*) { return false; }
    static constexpr uint8_t gangColourR[10] = {};
    static constexpr uint8_t gangColourG[10] = {};
    static constexpr uint8_t gangColourB[10] = {};
};
