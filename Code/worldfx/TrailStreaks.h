#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"

// A fading ribbon behind a moving owner over its last three frames.
struct CTrailStreak {
    const void* owner; // null: free
    uint8_t red, green, blue, alpha;
    CVec3 start[3]; // the current, previous and second-previous frame's segment
    CVec3 end[3];
    uint8_t set[3];
};

class CTrailStreaks {
public:
    static constexpr int32_t kStreaks = 4;
    static CTrailStreak streaks[kStreaks];

    static void Clear();
    // The owner's segment of this frame; ignored when every slot is taken by another owner.
    static void Register(const void* owner, uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha, float startX,
                         float startY, float startZ, float endX, float endY, float endZ);
    // Ages the segments; an owner that stopped registering is freed after two frames.
    static void Update();
    static void Render();
};
