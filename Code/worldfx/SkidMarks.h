#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"

class CSkidMarks {
public:
    static void Init();
    static void Update();
    static void Render();
    static void Shutdown();
    // INTERIM: a point of a wheel's tyre mark (owner id, point, surface kind, the wheel's blood-trail flag, direction
    // x and y, width); no marks are kept yet, each point is handed to the observer when one is set.
    struct Point {
        uint32_t ownerId;
        CVec3 position;
        uint32_t surfaceKind;
        uint8_t bloodFlag;
        float directionX, directionY, width;
    };
    inline static void (*ms_observer)(const Point& point) = nullptr;
    static void AddPoint(uint32_t ownerId, const CVec3& position, uint32_t surfaceKind, uint8_t& bloodFlag,
                         float directionX, float directionY, float width)
    {
        if (ms_observer)
            ms_observer(Point{ownerId, position, surfaceKind, bloodFlag, directionX, directionY, width});
    }
};
