#pragma once
#include <cstdint>

class CPostProcessing {
public:
    static void Reset();
    static void Render();
    // INTERIM: the special vision modes the goggles switch; off until the post effects run them.
    inline static uint8_t nightVision = 0;
    inline static uint8_t thermalVision = 0;
    // INTERIM: the set-up around drawing an entity in a vision mode and its restore; nothing changes yet.
    static void BeginVisionDraw() {}
    static void EndVisionDraw() {}
    static bool IsVisionModeOn() { return nightVision || thermalVision; }
};
