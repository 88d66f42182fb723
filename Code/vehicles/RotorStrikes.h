#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"

class CVehicleEntity;
class CPlacementMatrix;

// A spinning rotor of an aircraft swept against everything near it. Axis codes +-1, +-2, +-3 select the aircraft's
// right, forward or up axis; the sign gives the turning direction.
void ProcessRotorStrikes(CVehicleEntity* aircraft, const CPlacementMatrix& matrix, int32_t axis, const CVec3& centre,
                         float radius, float damageFactor);

// The next game time a strike sound may play.
extern uint32_t g_nextRotorStrikeSoundTime;
