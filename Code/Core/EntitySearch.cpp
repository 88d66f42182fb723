/*
 * Scans every slot of the vehicle or ped pool and keeps the nearest entity that passes the type
 * filters and faces the player. Distances are measured from one point and facing toward another,
 * both in the ground plane only. Nothing is cached, so each call costs a full pass over the pool.
 */
#include "Code/Core/EntitySearch.h"

#include <cfloat>

#include "Code/Core/EntityPools.h"
#include "Code/ai/PedMind.h"
#include "Code/peds/PedEntity.h"
#include "Code/tasks/PedTaskManager.h"
#include "Code/vehicles/VehicleEntity.h"

namespace {

constexpr int32_t kRoamTaskType = 912;

// Whether the entity's forward direction has a part along the way to the player, in the ground plane.
bool FacesToward(CWorldEntity* entity, float playerX, float playerY)
{
    const CVec3 at = entity->GetPosition();
    const CVec3 forward = entity->GetFullMatrix().forward;
    // The sign of the dot product decides, so the forward vector's length does not matter. Forward
    // (1, 0) at the origin faces a player at (5, 3), giving 5, but not one at (-5, 3). Exactly
    // sideways gives 0 and fails.
    return forward.x * (playerX - at.x) + forward.y * (playerY - at.y) > 0.0f;
}

float HorizontalDistanceSquared(CWorldEntity* entity, float x, float y)
{
    const CVec3 at = entity->GetPosition();
    const float dx = at.x - x, dy = at.y - y;
    return dx * dx + dy * dy;
}

bool IsStreetPedType(int32_t type) { return type == 4 || (type >= 7 && type <= 16); }

bool IsRoaming(const CPedEntity* ped)
{
    // A ped without a mind or a current primary task counts as not roaming.
    const CTask* task = ped->mind ? ped->mind->taskManager.CurrentPrimary() : nullptr;
    return task && task->GetTypeId() == kRoamTaskType;
}

} // namespace

CVehicleEntity* FindNearestTrafficCarFacing(float x, float y, float playerX, float playerY, float /*playerZ*/)
{
    CEntityPool* pool = CEntityPools::ms_vehiclePool;
    if (!pool)
        return nullptr;
    CVehicleEntity* best = nullptr;
    // The limit is squared because the distances compared with it are, which avoids square roots.
    float bestDistance = 9999.9f * 9999.9f;
    for (int32_t i = 0; i < pool->m_count; ++i) {
        if (!pool->IsInUse(i))
            continue;
        auto* v = static_cast<CVehicleEntity*>(pool->Slot(i));
        if (v->vehicleKind != 0 || v->creationSource != 1 || v->GetStatus() != VEHICLE_STATUS_TRAFFIC)
            continue;
        const float d = HorizontalDistanceSquared(v, x, y);
        // The cheaper distance test comes first. Being strict, it keeps the lower slot on a tie.
        if (d < bestDistance && FacesToward(v, playerX, playerY)) {
            best = v;
            bestDistance = d;
        }
    }
    return best;
}

CPedEntity* FindNearestStreetPedFacing(float x, float y, float playerX, float playerY, float /*playerZ*/)
{
    CEntityPool* pool = CEntityPools::ms_pedPool;
    if (!pool)
        return nullptr;
    CPedEntity* best = nullptr;
    float bestDistance = FLT_MAX;
    for (int32_t i = 0; i < pool->m_count; ++i) {
        if (!pool->IsInUse(i))
            continue;
        auto* ped = static_cast<CPedEntity*>(pool->Slot(i));
        if (!IsStreetPedType(ped->pedType) || !ped->IsLiving() || IsRoaming(ped))
            continue;
        const float d = HorizontalDistanceSquared(ped, x, y);
        if (d < bestDistance && FacesToward(ped, playerX, playerY)) {
            best = ped;
            bestDistance = d;
        }
    }
    return best;
}
