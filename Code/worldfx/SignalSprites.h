#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"

// A textured quad queued for this frame.
struct CSignalSprite {
    CVec3 corners[4];
    float uv[4][2];
    float distance;
    uint8_t kind; // only kind 1 is drawn
    uint8_t red, green, blue;
};

// The signal sprites traffic lights queue each frame, drawn additively with the "handman" texture.
class CSignalSprites {
public:
    static constexpr int32_t kSprites = 32;
    static constexpr int32_t kBatchVertices = 1984;
    static constexpr int32_t kBatchIndices = 4032;
    static CSignalSprite sprites[kSprites];
    static int32_t count;

    static void Clear() { count = 0; }
    // Refused when 32 are queued or the first corner lies beyond the maximum distance; fades beyond half of it.
    static void Queue(int32_t kind, uint8_t red, uint8_t green, uint8_t blue, const CVec3 corners[4],
                      const float uv[4][2], float maxDistance);
    static void Render();
};
