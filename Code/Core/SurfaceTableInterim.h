#pragma once
#include <cstdint>

#include "Code/streaming/CollisionShape.h"

// INTERIM: the game core's surface table (the info-flag word per surface type)
class CSurfaceTable {
public:
    enum : uint32_t { SKIP_FLAG_A = 1u << 12, SKIP_FLAG_B = 1u << 13 };
    static uint32_t GetInfoFlags(uint8_t surface) { return s_infoFlags[surface]; }
    static void SetInfoFlags(uint8_t surface, uint32_t flags) { s_infoFlags[surface] = flags; }

    // Adhesion of a contact's surface pair, adhesion class (bits 0-2) and friction effect kind (bits 5-7) of a surface.
    static float GetAdhesion(const CCollisionContact& c) { return s_adhesion[c.surfaceA][c.surfaceB]; }
    static int32_t AdhesionClassOf(uint8_t surface) { return s_infoFlags[surface] & 7; }
    static int32_t GetFrictionEffect(uint8_t surface) { return (s_infoFlags[surface] >> 5) & 7; }
    static void SetAdhesion(uint8_t a, uint8_t b, float v) { s_adhesion[a][b] = s_adhesion[b][a] = v; }

private:
    static inline float s_adhesion[256][256] = {};
    static inline uint32_t s_infoFlags[256] = {};
};
