#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"

// INTERIM: the signal sprites queued each frame by traffic lights (at most 32); none are drawn yet, the sprites are
// counted and the last one kept.
class CSignalSprites {
public:
    struct Sprite {
        int32_t kind;
        uint8_t r, g, b;
        CVec3 corners[4];
        float uv[4][2];
        float maxDistance;
    };
    inline static int32_t queued = 0;
    inline static Sprite lastSprite{};
    static void Queue(int32_t kind, uint8_t r, uint8_t g, uint8_t b, const CVec3 corners[4], const float uv[4][2],
                      float maxDistance)
    {
        ++queued;
        lastSprite = Sprite{kind, r, g, b, {corners[0], corners[1], corners[2], corners[3]},
                            {{uv[0][0], uv[0][1]}, {uv[1][0], uv[1][1]}, {uv[2][0], uv[2][1]}, {uv[3][0], uv[3][1]}},
                            maxDistance};
    }
};
