#include "Code/vehicles/VehiclePhysicsState.h"

#include <vector>

#include "Code/Core/EntityPools.h"
#include "Code/vehicles/VehicleEntity.h"

// INTERIM: per-slot vehicle records; a slot taken over by another vehicle starts afresh.
CVehiclePhysicsState& CVehiclePhysicsState::Get(const CWorldEntity* vehicle)
{
    static std::vector<CVehiclePhysicsState> records;
    static CVehiclePhysicsState scratch;
    const CEntityPool* pool = CEntityPools::ms_vehiclePool;
    int32_t i = pool ? pool->IndexOf(vehicle) : -1;
    if (i < 0) {
        scratch = CVehiclePhysicsState();
        return scratch;
    }
    if (records.size() < static_cast<size_t>(pool->m_count))
        records.resize(pool->m_count);
    if (records[i].owner != vehicle) {
        records[i] = CVehiclePhysicsState();
        records[i].owner = vehicle;
    }
    // Kind and physics class live in the vehicle entity itself when it is one.
    if (const CVehicleEntity* v = dynamic_cast<const CVehicleEntity*>(vehicle)) {
        records[i].kind = static_cast<int8_t>(v->vehicleKind);
        records[i].physicsClass = static_cast<int8_t>(v->physicsClass);
    }
    return records[i];
}
