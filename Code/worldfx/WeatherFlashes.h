#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"

// Flash effects that travel from one point toward another; six run at a time.
class CWeatherFlashes {
public:
    static constexpr int32_t kSlots = 6;

    // A request for up to `count` flashes of the kind from one point toward the other. No flash effect is defined
    // for any kind, so the request is kept and nothing is shown.
    static void Start(int32_t count, int32_t kind, bool check, const CVec3& from, const CVec3& to);

    struct Request {
        int32_t count;
        int32_t kind;
        CVec3 from, to;
    };
    inline static Request lastRequest{0, 0, CVec3(0.0f, 0.0f, 0.0f), CVec3(0.0f, 0.0f, 0.0f)};
};
