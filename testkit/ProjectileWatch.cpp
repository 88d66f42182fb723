/*
 * Copies the state of each projectile in flight; shooter and target stay pointers to the entities.
 */
#include "testkit/ProjectileWatch.h"

#include "Code/objects/ObjectEntity.h"
#include "Code/objects/ProjectileManager.h"

namespace testkit {

std::vector<ProjectileInFlight> ProjectilesInFlight()
{
    std::vector<ProjectileInFlight> out;
    for (int32_t i = 0; i < CProjectileManager::kRecords; ++i) {
        const CProjectileManager::Record& r = CProjectileManager::ms_records[i];
        const CProjectileObject* object = CProjectileManager::ms_objects[i];
        // Record and object share one index, and both are needed: without an object there is no
        // position to read.
        if (!r.inUse || !object)
            continue;
        out.push_back({i, r.type, r.shooter, r.target, object->GetPosition(), object->moveSpeed});
    }
    return out;
}

} // namespace testkit
