#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"

class CInteriorGroup;
class CWorldEntity;

// A spot in a furnished interior where a ped can do something; the type says what.
struct CInteriorInfoPoint {
    uint8_t type = 0;
    uint8_t inUse = 0;   // 1 while a ped has claimed the point
    CVec3 position{0.0f, 0.0f, 0.0f};
    float facing[2] = {0.0f, 1.0f};        // the ped's heading at the point is the angle of (x, y)
    CWorldEntity* furniture = nullptr;     // the object the point belongs to, or none
};

// INTERIM: a furnished room of a procedural interior: its entry node into the route network, its group, its box and
// its info points, filled in by whoever builds it (the furnishing code does not exist yet).
class CInterior {
public:
    static constexpr int32_t kMaxPoints = 32;

    uint32_t entryNode = 0xFFFFFFFFu;   // a footpath node address; area 0xFFFF none
    CInteriorGroup* group = nullptr;
    CVec3 boxMin{0.0f, 0.0f, 0.0f};
    CVec3 boxMax{0.0f, 0.0f, 0.0f};
    CInteriorInfoPoint points[kMaxPoints];
    int32_t pointCount = 0;

    bool Contains(const CVec3& p) const
    {
        return p.x >= boxMin.x && p.x <= boxMax.x && p.y >= boxMin.y && p.y <= boxMax.y && p.z >= boxMin.z &&
               p.z <= boxMax.z;
    }
};
