/*
 * Supplies the rule table behind the driving styles and the drive-state operations that need more
 * than a plain assignment: the clock and random defaults, the planned route and the two entity
 * references. Both references go through Retrack, so the tracking registration and the stored
 * pointer change together.
 */
#include "Code/paths/VehicleDriveState.h"

#include "Code/Core/GameRandom.h"
#include "Code/Core/WorldEntity.h"

namespace {

// Avoid and slow-down for vehicles, peds and objects; signals.
constexpr CDriveStyleRules kStyleRules[DriveStyle::Count] = {
    {{0, 0, 0}, {SLOWDOWN_FULL, SLOWDOWN_FULL, SLOWDOWN_FULL}, 1},   // Cautious
    {{0, 0, 0}, {SLOWDOWN_HALF, SLOWDOWN_HALF, SLOWDOWN_HALF}, 1},   // Orderly
    {{1, 1, 1}, {SLOWDOWN_NONE, SLOWDOWN_NONE, SLOWDOWN_NONE}, 0},   // Evasive
    {{0, 0, 0}, {SLOWDOWN_NONE, SLOWDOWN_NONE, SLOWDOWN_NONE}, 0},   // Heedless
    {{0, 0, 0}, {SLOWDOWN_FULL, SLOWDOWN_FULL, SLOWDOWN_FULL}, 0},   // CautiousNoSignals
    {{1, 1, 1}, {SLOWDOWN_NONE, SLOWDOWN_NONE, SLOWDOWN_NONE}, 1},   // EvasiveWithSignals
    {{1, 0, 1}, {SLOWDOWN_NONE, SLOWDOWN_HALF, SLOWDOWN_HALF}, 1},   // EvasivePedSafe
};

// The tracking record holds the field as a world-entity pointer; entities of every class share its address.
CWorldEntity** AsEntitySlot(void* field) { return static_cast<CWorldEntity**>(field); }

// The old registration is dropped first, while the slot still names the entity that holds it. Null
// leaves the slot empty and untracked.
void Retrack(CWorldEntity** slot, CWorldEntity* entity)
{
    if (*slot)
        (*slot)->UntrackPointer(slot);
    *slot = entity ? entity->TrackPointer(slot) : nullptr;
}

} // namespace

float CDriveStyleRules::SlowedSpeed(int32_t obstacleClass, float slowed, float unslowed) const
{
    if (obstacleClass < OBSTACLE_VEHICLE || obstacleClass > OBSTACLE_OBJECT)
        return unslowed;
    switch (slowDown[obstacleClass]) {
    case SLOWDOWN_FULL:
        return slowed;
    case SLOWDOWN_HALF:
        // With slowed 4 and unslowed 10 this gives 7.
        return (slowed + unslowed) * 0.5f;
    default:
        return unslowed;
    }
}

const CDriveStyleRules& DriveStyleRules(uint8_t style)
{
    return kStyleRules[style < DriveStyle::Count ? style : static_cast<uint8_t>(DriveStyle::Cautious)];
}

void CVehicleDriveState::InitTimes(uint32_t now)
{
    lastUnblockedTime = now;
    lastMovingTime = now;
    // The low three bits give 0 to 7, so the countdown starts between 2 and 9.
    laneChangeCountdown = static_cast<uint8_t>((GameRandom() & 7) + 2);
}

void CVehicleDriveState::DropFirstRouteNode()
{
    if (routeNodeCount <= 0)
        return;
    --routeNodeCount;
    // Nodes A, B, C become B, C, and the freed third entry is reset below. The second bound keeps
    // i + 1 inside the array.
    for (int32_t i = 0; i < routeNodeCount && i < kRouteCapacity - 1; ++i)
        routeNodes[i] = routeNodes[i + 1];
    routeNodes[routeNodeCount < kRouteCapacity ? routeNodeCount : kRouteCapacity - 1] = CNodeAddress{};
}

void CVehicleDriveState::SetTargetEntity(CWorldEntity* entity) { Retrack(AsEntitySlot(&targetEntity), entity); }

void CVehicleDriveState::SetBlockingVehicle(CVehicleEntity* vehicle)
{
    // The cast leaves the address as it is, so it relies on the world-entity base lying at the
    // start of a vehicle.
    Retrack(AsEntitySlot(&blockingVehicle), reinterpret_cast<CWorldEntity*>(vehicle));
}

void CVehicleDriveState::ReleaseReferences()
{
    Retrack(AsEntitySlot(&targetEntity), nullptr);
    Retrack(AsEntitySlot(&blockingVehicle), nullptr);
}
