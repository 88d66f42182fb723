#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"

// INTERIM: the game camera's cutscene mode (mode 17): it keeps the offset, the mode word and the value set at a
// cutscene's start; its step runs the cutscene camera path.
struct CCutsceneCameraMode {
    inline static int32_t mode = 0;
    inline static CVec3 offset{0.0f, 0.0f, 0.0f};
    inline static float cutsceneValue = 0.0f;
    static void Start(const CVec3& cutsceneOffset);
    static void Step(float timeStep);
    static void RestoreToPlayer();
};
