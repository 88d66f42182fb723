#pragma once
#include <cstdint>

// INTERIM: the game core's surface table (the info-flag word per surface type)
class CSurfaceTable {
public:
    enum : uint32_t { SKIP_FLAG_A = 1u << 12, SKIP_FLAG_B = 1u << 13 };
    static uint32_t GetInfoFlags(uint8_t surface) { return s_infoFlags[surface]; }
    static void SetInfoFlags(uint8_t surface, uint32_t flags) { s_infoFlags[surface] = flags; }

private:
    static inline uint32_t s_infoFlags[256] = {};
};
