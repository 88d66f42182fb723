#pragma once

#include "Code/Core/Vec3.h"

// INTERIM: point lights for this frame (at most 32); none are lit yet.
class CDynamicLights {
public:
    static void QueueLight(const CVec3&, float, float, float, float) {}
    // INTERIM: a light of a kind shining from a point along a direction; none are lit yet, each one is handed to the
    // observer when one is set.
    struct Light {
        int32_t kind;
        CVec3 position, direction;
        float radius, r, g, b;
        int32_t fogKind;
    };
    inline static void (*ms_observer)(const Light& light) = nullptr;
    static void QueueLight(int32_t kind, const CVec3& position, const CVec3& direction, float radius, float r, float g,
                           float b, int32_t fogKind)
    {
        if (ms_observer)
            ms_observer(Light{kind, position, direction, radius, r, g, b, fogKind});
    }
};
