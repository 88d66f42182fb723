#pragma once
#include <cstdint>

class CRopeTrails {
public:
    static int32_t weatherFrameCount;
    static void Init();
    static void Update();
    static void Render();
    static void RenderSound();
};
