#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"

// The fixed map areas of the story: two locked regions that give wanted level 4, three region gates, three home
// regions and the riot rectangles.
class CRestrictedAreas {
public:
    static constexpr int32_t kRiotCheat = 77;
    static constexpr float kNoGate = 100000.0f;

    // The script's riot flag: cleared at game start, kept in the save game.
    inline static uint8_t riotFlag = 0;
    // The riot's second flag: while set, the traffic makes no riot police car. Cleared at game start, saved.
    inline static uint8_t secondRiotFlag = 0;

    // Forces wanted level 4 on a player inside an active locked region; without force only once every 32 frames.
    static void Check(bool force);
    // The nearest active gate ahead along the direction (every active gate with 'always'): its x-y distance, and
    // its offset from the position (z = -position z) in 'offset'; kNoGate (offset unchanged) when none.
    static float FindNearestGate(bool always, float x, float y, float z, float dx, float dy, float dz, CVec3* offset);
    // 1, 2 or 3: the home region whose centre is nearest.
    static int32_t GetRegionOfPoint(float x, float y);
    // Odd crossings of the ray to +x: the point lies inside the polygon.
    static bool IsInsidePolygon(const float (*vertices)[2], int32_t count, float x, float y);
    static bool IsInLockedRegionA(float x, float y);
    static bool IsInLockedRegionB(float x, float y);
    static bool IsInRiotRectangle(float x, float y);
};

// Whether the player is in a riot: below height 950, the riot cheat or the script's riot in a riot rectangle.
bool IsPlayerInRiotArea();
