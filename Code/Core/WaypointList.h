#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Code/Core/EntityPools.h"
#include "Code/Core/Vec3.h"

// A short route: a count and up to 8 points, from a pool of 64 lists; `new` yields null when the pool is full.
struct CWaypointList {
    static constexpr int32_t kMaxPoints = 8;
    int32_t count = 0;
    CVec3 points[kMaxPoints];

    // The saved form: the count, then all 8 points (those beyond the count included), 100 bytes.
    static constexpr int32_t kRecordSize = 4 + kMaxPoints * 12;

    void Clear() { count = 0; }
    // Appends a point; false (dropped) when the list is full.
    bool Add(const CVec3& point)
    {
        if (count >= kMaxPoints)
            return false;
        points[count++] = point;
        return true;
    }

    void ToRecord(uint8_t* out) const
    {
        std::memcpy(out, &count, 4);
        for (int32_t i = 0; i < kMaxPoints; ++i) {
            const float xyz[3] = {points[i].x, points[i].y, points[i].z};
            std::memcpy(out + 4 + i * 12, xyz, 12);
        }
    }
    void FromRecord(const uint8_t* in)
    {
        std::memcpy(&count, in, 4);
        for (int32_t i = 0; i < kMaxPoints; ++i) {
            float xyz[3];
            std::memcpy(xyz, in + 4 + i * 12, 12);
            points[i] = CVec3(xyz[0], xyz[1], xyz[2]);
        }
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
