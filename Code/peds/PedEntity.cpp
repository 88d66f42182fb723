#include "Code/peds/PedEntity.h"

#include "Code/Core/DataFileLoader.h"
#include "Code/input/ControlPad.h"
#include "Code/peds/PedPhysicsState.h"

#include <cmath>

int32_t CPedEntity::GetSideOfDirection(const CVec3& direction) const
{
    float a = std::atan2(-direction.x, direction.y) - GetHeading();
    const float quarter = 1.5707964f;
    a = std::fmod(a + quarter * 0.5f, 4.0f * quarter);
    if (a < 0.0f)
        a += 4.0f * quarter;
    int32_t side = static_cast<int32_t>(a / quarter);
    return side > 3 ? 3 : side;
}

CControlPad* CPedEntity::GetControlPad() const
{
    if (!IsPlayerType())
        return nullptr;
    return CControlPad::ForPlayer(pedType);
}

// INTERIM: the ped's reaction to a vehicle hit.
void CPedEntity::ReactToVehicleHit(CWorldEntity* ped, CWorldEntity*, int32_t, float impulse)
{
    CPedPhysicsState& s = CPedPhysicsState::Get(ped);
    ++s.vehicleHits;
    s.lastHitImpulse = impulse;
}
