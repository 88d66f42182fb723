#pragma once
#include "Code/Core/Vec3.h"

// INTERIM: the game camera's sphere visibility test; everything counts as in view.
struct CGameCamera {
    static bool SphereInView(const CVec3&, float) { return true; }
};
