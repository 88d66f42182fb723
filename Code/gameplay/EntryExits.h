#pragma once

#include "Code/Core/Vec3.h"

// INTERIM: entrance mapping of interior positions; the player never is inside an interior yet.
struct CEntryExits {
    static void MapToOutside(CVec3&) {}
};

// INTERIM: the entry/exit marker transitions; none runs yet.
struct CEntryExitManager {
    inline static uint8_t transitionActive = 0;
    static bool IsTransitionActive() { return transitionActive != 0; }
};
