/*
 * Looks up the rope tied to this vehicle by the vehicle's own address, then reports what hangs
 * from it or releases it.
 */
#include <cstdint>

#include "Code/gameplay/RopeManager.h"
#include "Code/vehicles/VehicleEntity.h"

CPhysicalEntity* CVehicleEntity::GetRopeAttachment() const
{
    const int32_t rope = CRopeManager::FindRopeForEntity(reinterpret_cast<uintptr_t>(this));
    return rope >= 0 ? CRopeManager::ropes[rope].held : nullptr;
}

void CVehicleEntity::ReleaseRopeAttachment()
{
    CRopeManager::ReleaseAttached(CRopeManager::FindRopeForEntity(reinterpret_cast<uintptr_t>(this)));
}
