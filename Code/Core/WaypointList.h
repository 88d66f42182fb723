#pragma once
#include <cstddef>
#include <cstdint>

#include "Code/Core/EntityPools.h"
#include "Code/Core/Vec3.h"

// INTERIM: the route record of the waypoint pool (64 lists of up to 8 points); a count and the points, pool-allocated.
struct CWaypointList {
    static constexpr int32_t kMaxPoints = 8;
    int32_t count = 0;
    CVec3 points[kMaxPoints];

    void Clear() { count = 0; }
    // Appends a point; false (dropped) when the list is full.
    bool Add(const CVec3& point)
    {
        if (count >= kMaxPoints)
            return false;
        points[count++] = point;
        return true;
    }

    static void* operator new(size_t) noexcept
    {
        return CEntityPools::ms_waypointListPool ? CEntityPools::ms_waypointListPool->Allocate() : nullptr;
    }
    static void operator delete(void* block)
    {
        if (CEntityPools::ms_waypointListPool)
            CEntityPools::ms_waypointListPool->Release(block);
    }
};
static_assert(sizeof(CWaypointList) <= CEntityPools::kWaypointListSlotSize);
