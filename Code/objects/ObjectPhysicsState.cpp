/*
 * Keeps the physics records of objects in a table indexed by pool slot.
 */
#include "Code/objects/ObjectPhysicsState.h"

#include <vector>

#include "Code/Core/EntityPools.h"

// INTERIM: per-slot object records; a slot taken over by another object starts afresh.
CObjectPhysicsState& CObjectPhysicsState::Get(const CWorldEntity* object)
{
    static std::vector<CObjectPhysicsState> records;
    static CObjectPhysicsState scratch;
    const CEntityPool* pool = CEntityPools::ms_objectPool;
    int32_t i = pool ? pool->IndexOf(object) : -1;
    // Wiped at every such call, so nothing written to the scratch record lasts.
    if (i < 0) {
        scratch = CObjectPhysicsState();
        return scratch;
    }
    // Growing may move the records: references taken earlier are then invalid.
    if (records.size() < static_cast<size_t>(pool->m_count))
        records.resize(pool->m_count);
    if (records[i].owner != object) {
        records[i] = CObjectPhysicsState();
        records[i].owner = object;
    }
    return records[i];
}
