#pragma once

#include "Code/Core/Vec3.h"

// INTERIM: local wind sources; none blow yet.
class CWeather {
public:
    static bool ApplyLocalWind(float*, float*, const CVec3&) { return false; }
};
