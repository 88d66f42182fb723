#include "Code/vehicles/VehicleEntity.h"

#include "Code/streaming/CollisionShape.h"

// INTERIM: the validity rule of the vehicle class.
bool CVehicleEntity::IsLiveAndKind8OrColliding(const CWorldEntity* vehicle)
{
    const CEntityPool* pool = CEntityPools::ms_vehiclePool;
    if (!vehicle || !pool || !pool->IsInUse(pool->IndexOf(vehicle)))
        return false;
    const CVehicleEntity* v = static_cast<const CVehicleEntity*>(vehicle);
    return v->physicsClass == 8 || v->m_sectorLinks != nullptr;
}

// INTERIM: the four private collision slots, without their owners.
CCollisionShape* CVehicleEntity::CollisionSlotShape(int32_t slot)
{
    static CCollisionShape slots[kCollisionSlots];
    return slot >= 0 && slot < kCollisionSlots ? &slots[slot] : nullptr;
}
