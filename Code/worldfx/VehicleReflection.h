#pragma once
#include <cstdint>

struct SgRaster;

class CVehicleReflection {
public:
    static int32_t mode;   // 0 none, 1 or 2 a mirror in use, 3 while the car reflection texture is rendered
    // The car reflection texture (a colour raster of the car-reflection render); null while none is made.
    static SgRaster* carReflectionColourRaster;
    static bool IsRenderingReflection() { return mode == 3; }
    // How far the reflection of the vehicle being drawn has faded: the pass scales it by 1 - fade, none from 1.
    inline static float vehicleFade = 0.0f;
};
