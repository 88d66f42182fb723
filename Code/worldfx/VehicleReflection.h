#pragma once
#include <cstdint>

struct SgCamera;

class CVehicleReflection {
public:
    static int32_t mode;   // 0 none, 3 the mirror-only pass
    // How far the reflection of the vehicle being drawn has faded: the pass scales it by 1 - fade, none from 1.
    inline static float vehicleFade = 0.0f;
    static void RenderMap(SgCamera* camera);
    static void Prepare();
    static void Begin(int32_t pass);
    static void End(int32_t flag);
};
