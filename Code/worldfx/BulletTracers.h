#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"

// The short glowing streaks drawn along shots.
class CBulletTracers {
public:
    // INTERIM: a tracer from a start to an end that lives for a time, with an alpha and a width; none is drawn yet:
    // the tracers are counted and the last one kept.
    inline static int32_t added = 0;
    inline static CVec3 lastStart{0.0f, 0.0f, 0.0f};
    inline static CVec3 lastEnd{0.0f, 0.0f, 0.0f};
    static void Add(const CVec3& start, const CVec3& end, int32_t lifetimeMs, uint8_t alpha, float width)
    {
        (void)lifetimeMs, (void)alpha, (void)width;
        ++added;
        lastStart = start;
        lastEnd = end;
    }
    // INTERIM: the tracer of an instant shot from a start to an end; none is drawn yet: the tracers are counted and
    // the last one kept.
    inline static int32_t shotTracers = 0;
    inline static CVec3 lastShotStart{0.0f, 0.0f, 0.0f};
    inline static CVec3 lastShotEnd{0.0f, 0.0f, 0.0f};
    static void AddShotTracer(const CVec3& start, const CVec3& end)
    {
        ++shotTracers;
        lastShotStart = start;
        lastShotEnd = end;
    }
};
