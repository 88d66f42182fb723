#include "Code/gameplay/FireRegistry.h"

#include "Code/Core/WorldEntity.h"

// INTERIM: no fires yet.
void CFireRegistry::Init() {}
// INTERIM: no fires yet.
void CFireRegistry::Update() {}
// INTERIM: no fires yet.
void CFireRegistry::UpdateGrid() {}
// INTERIM: no fires yet.
void CFireRegistry::ExtinguishAll() {}

CFireInstance* CFireRegistry::ClosestActiveFire(const CVec3& point, bool skipScripted, bool skipDoused)
{
    CFireInstance* best = nullptr;
    float bestSq = 0.0f;
    for (CFireInstance& f : fires) {
        if (!(f.fireFlags & 0x01) || (skipScripted && (f.fireFlags & 0x02)) || (skipDoused && (f.fireFlags & 0x08)))
            continue;
        if (f.entity && f.entity->GetType() == ENTITY_TYPE_PED)
            continue;
        const float dx = f.position.x - point.x;
        const float dy = f.position.y - point.y;
        const float sq = dx * dx + dy * dy;
        if (!best || sq < bestSq) {
            best = &f;
            bestSq = sq;
        }
    }
    return best;
}
