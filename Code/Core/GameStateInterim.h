#pragma once
#include <cstdint>

#include "Code/Core/CurrentArea.h"
#include "Code/Core/Vec3.h"

// INTERIM: the screen fade of the camera and the "LOADCOL" message screen of the front end, as the collision-file
// and placement stores read and show them.
struct CGameStateInterim {
    static inline bool screenFadingOrFaded = false;
    static inline int32_t messageScreensShown = 0;

    static void Reset()
    {
        ::currentArea = 0;
        screenFadingOrFaded = false;
        messageScreensShown = 0;
    }
};
