#pragma once

#include "Code/Core/Vec3.h"

// INTERIM: entrance mapping of interior positions; the player never is inside an interior yet.
struct CEntryExits {
    static void MapToOutside(CVec3&) {}
};
