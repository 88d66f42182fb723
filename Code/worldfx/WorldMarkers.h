#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"

// One locate-ring request.
struct CTripleRingRequest {
    uint64_t ownerId;
    CVec3 position;
    float halfX, halfY;
};

// The 3-D markers the world draws for one frame at a time, the race checkpoints and the script's user markers.
class CWorldMarkers {
public:
    static constexpr int32_t kRingRequests = 32;

    // INTERIM: the three locate rings of a script area check; with no marker slots yet the first kRingRequests
    // requests are only kept.
    static void RequestTripleRing(uint64_t ownerId, const CVec3& position, float halfX, float halfY)
    {
        if (ringRequestCount < kRingRequests)
            ringRequests[ringRequestCount++] = {ownerId, position, halfX, halfY};
    }
    inline static CTripleRingRequest ringRequests[kRingRequests] = {};
    inline static int32_t ringRequestCount = 0;
};
