#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"

// One distant aircraft: where it is and its vapour trail, newest point first (a push time of 0 is an empty point).
struct CAircraftRecord {
    static constexpr int32_t kTrailPoints = 16;
    CVec3 position{0.0f, 0.0f, 0.0f};
    CVec3 trail[kTrailPoints] = {};
    uint32_t trailTimes[kTrailPoints] = {};
};

// Three aircraft circling the map on high visual quality, with lights by night and trails in clear skies.
class CAircraft {
public:
    static constexpr int32_t kCount = 3;
    static constexpr uint32_t kTrailPushMs = 2000;
    static constexpr uint32_t kTrailLifeMs = 30000;
    inline static CAircraftRecord aircraft[kCount];

    static void ClearTrails();
    static void Update();
    static void RenderTrails();
    // The trails' visibility in this weather and light, 0 to 1.
    static float TrailVisibility();
    // Empties the too old points of one trail and adds the rest to the scratch batch as line pairs; answers the
    // number of vertices added.
    static int32_t FillTrailBatch(int32_t index, int32_t alpha);
};
