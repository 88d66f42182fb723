#include "Code/peds/PedPhysicsState.h"

#include <vector>

#include "Code/Core/EntityPools.h"
#include "Code/peds/PedEntity.h"

// INTERIM: per-slot ped records; a slot taken over by another ped starts afresh.
CPedPhysicsState& CPedPhysicsState::Get(const CWorldEntity* ped)
{
    static std::vector<CPedPhysicsState> records;
    static CPedPhysicsState scratch;
    const CEntityPool* pool = CEntityPools::ms_pedPool;
    int32_t i = pool ? pool->IndexOf(ped) : -1;
    if (i < 0) {
        scratch = CPedPhysicsState();
        return scratch;
    }
    if (records.size() < static_cast<size_t>(pool->m_count))
        records.resize(pool->m_count);
    if (records[i].owner != ped) {
        records[i] = CPedPhysicsState();
        records[i].owner = ped;
    }
    // State and player type live in the ped entity itself when it is one.
    if (const CPedEntity* p = dynamic_cast<const CPedEntity*>(ped)) {
        records[i].pedState = p->pedState;
        records[i].isPlayer = p->IsPlayerType();
        records[i].hasPlayerData = p->playerData != nullptr;
    }
    return records[i];
}
