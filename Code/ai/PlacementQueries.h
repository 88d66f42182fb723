#pragma once

#include "Code/Core/Vec3.h"

// Moves the point to 1 unit above the higher of two ground probes below it; false, the point unchanged, when neither
// finds ground within 100 units.
bool SnapPointToGround(CVec3& point);
