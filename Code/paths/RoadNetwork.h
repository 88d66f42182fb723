#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"

// INTERIM: a road node address; node 0xFFFF is the invalid address.
struct CNodeAddress {
    uint16_t area;
    uint16_t node;
    bool IsValid() const { return node != 0xFFFF; }
};

// INTERIM: the road network's nearest-node search; no path areas are loaded yet, so none is found.
struct CRoadNetwork {
    // INTERIM: path-area streaming, release and counters; no areas are streamed yet.
    static void UpdateAreaStreaming(const CVec3&, int32_t) {}
    // INTERIM: the road network start; no nodes are loaded yet.
    static void Init() {}
    static void RemoveAllAreas() {}
    static void ResetCounters() {}
    static CNodeAddress FindNearestNode(int32_t, const CVec3&, float) { return {0xFFFF, 0xFFFF}; }
    static CVec3 NodePosition(CNodeAddress) { return CVec3(0.0f, 0.0f, 0.0f); }
    // INTERIM: the lane density round a point; no roads are loaded, so the neutral 1.0.
    static float LaneDensityAround(const CVec3&) { return 1.0f; }
};
