#include <cmath>
#include <cstdint>

#include "Code/gameplay/RopeManager.h"
#include "Code/vehicles/VehicleEntity.h"

float CVehicleEntity::GetPitchRadians()
{
    const CPlacementMatrix& m = GetFullMatrix();
    const float flat = std::sqrt(m.forward.x * m.forward.x + m.forward.y * m.forward.y);
    const float pitch = std::atan2(m.forward.z, flat);
    return m.up.z < 0.0f ? -pitch : pitch;
}

CPhysicalEntity* CVehicleEntity::GetRopeAttachment() const
{
    const int32_t rope = CRopeManager::FindRopeForEntity(reinterpret_cast<uintptr_t>(this));
    return rope >= 0 ? CRopeManager::ropes[rope].held : nullptr;
}

void CVehicleEntity::ReleaseRopeAttachment()
{
    CRopeManager::ReleaseAttached(CRopeManager::FindRopeForEntity(reinterpret_cast<uintptr_t>(this)));
}
