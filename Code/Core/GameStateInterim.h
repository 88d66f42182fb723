#pragma once
#include <cstdint>

#include "Code/Core/CurrentArea.h"
#include "Code/Core/Vec3.h"

// INTERIM: the game facts the collision-file store reads (player record, current area, stored focus, screen fade,
// message screen)
struct CGameStateInterim {
    static inline bool hasPlayer = false;
    static inline int32_t playerArea = 0;
    static inline bool playerInVehicle = false;
    static inline CVec3 playerVehicleMoveSpeed = CVec3(0.0f, 0.0f, 0.0f);
    static inline CVec3 focus = CVec3(0.0f, 0.0f, 0.0f);
    static inline bool screenFadingOrFaded = false;
    static inline int32_t messageScreensShown = 0;

    static void Reset()
    {
        hasPlayer = false; playerArea = 0; playerInVehicle = false; playerVehicleMoveSpeed = CVec3(0.0f, 0.0f, 0.0f);
        ::currentArea = 0; focus = CVec3(0.0f, 0.0f, 0.0f); screenFadingOrFaded = false; messageScreensShown = 0;
    }
};
