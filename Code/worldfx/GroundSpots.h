#pragma once
#include <cstdint>

class CGroundSpots {
public:
    static int32_t frameCount;
    static void Init();
    static void Update();
    static void Render();
    static void RenderEffects();
    static void Shutdown();
};
