#pragma once
#include "Code/Core/Vec3.h"

// INTERIM: the game camera's sphere visibility test; everything counts as in view.
struct CGameCamera {
    static bool SphereInView(const CVec3&, float) { return true; }
    // INTERIM: the camera's view position, kept where the camera code last put it.
    inline static CVec3 viewPosition{0.0f, 0.0f, 0.0f};
    static CVec3 GetViewPosition() { return viewPosition; }
    // INTERIM: the camera's filter-mode byte, read by the line tests' object filter.
    inline static uint8_t filterMode = 0;
};
