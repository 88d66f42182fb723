#pragma once
#include <cstdint>

#include "Code/Core/VectorInterim.h"

// INTERIM: the game facts the collision-file store reads (player record, current area, stored focus, screen fade,
// message screen, frame-clock suspension); S02/S10/S12 build the real owners
struct CGameStateInterim {
    static inline bool hasPlayer = false;
    static inline int32_t playerArea = 0;
    static inline bool playerInVehicle = false;
    static inline CVec3 playerVehicleMoveSpeed;
    static inline int32_t currentArea = 0;
    static inline CVec3 focus;
    static inline bool screenFadingOrFaded = false;
    static inline int32_t messageScreensShown = 0;
    static inline int32_t clockSuspensions = 0;

    static void Reset()
    {
        hasPlayer = false; playerArea = 0; playerInVehicle = false; playerVehicleMoveSpeed = CVec3();
        currentArea = 0; focus = CVec3(); screenFadingOrFaded = false; messageScreensShown = 0; clockSuspensions = 0;
    }
};
