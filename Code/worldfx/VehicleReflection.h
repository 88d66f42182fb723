#pragma once
#include <cstdint>

struct SgCamera;

class CVehicleReflection {
public:
    static int32_t mode;   // 0 none, 3 the mirror-only pass
    static void RenderMap(SgCamera* camera);
    static void Prepare();
    static void Begin(int32_t pass);
    static void End(int32_t flag);
};
