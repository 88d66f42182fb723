/*
 * Maps an entity to its physics record through its index in the vehicle pool, growing a static
 * table as the pool's count grows.
 */
#include "Code/vehicles/VehiclePhysicsInterim.h"

#include <vector>

#include "Code/Core/EntityPools.h"

namespace VehiclePhysicsInterim {

// INTERIM: per-slot vehicle records; a slot taken over by another vehicle starts afresh.
CVehiclePhysicsState& Get(const CWorldEntity* vehicle)
{
    static std::vector<CVehiclePhysicsState> records;
    static CVehiclePhysicsState scratch;
    const CEntityPool* pool = CEntityPools::ms_vehiclePool;
    int32_t i = pool ? pool->IndexOf(vehicle) : -1;
    if (i < 0) {
        scratch = CVehiclePhysicsState();
        return scratch;
    }
    // Growing can move the records, so callers should fetch the reference anew rather than keep
    // it.
    if (records.size() < static_cast<size_t>(pool->m_count))
        records.resize(pool->m_count);
    if (records[i].owner != vehicle) {
        records[i] = CVehiclePhysicsState();
        records[i].owner = vehicle;
    }
    return records[i];
}

} // namespace VehiclePhysicsInterim
