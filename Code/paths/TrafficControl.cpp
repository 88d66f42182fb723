/*
 * Resets the shared traffic state, keeps the live vehicle tallies by creation source, and moves
 * single vehicles between ways of driving. The tallies are static, so they stay right only if each
 * vehicle is counted once when added and once when removed, with the same source. Route setup
 * fills the vehicle's drive state with a current node, a next node and the nodes after them, or
 * falls back to linking the vehicle to the roads.
 */
#include "Code/paths/TrafficControl.h"

#include <algorithm>

#include "Code/Core/FrameClock.h"
#include "Code/Core/WorldEntity.h"
#include "Code/paths/DriveMissions.h"
#include "Code/paths/RoadNetwork.h"
#include "Code/vehicles/VehicleEntity.h"
#include "Code/paths/TrafficShared.h"
#include "Code/peds/PedModelGroups.h"
#include "Code/peds/PedSpawner.h"

using namespace traffic;

namespace {

constexpr int32_t kAmphibiousModel = 539;
constexpr float kRouteSearchLimit = 999999.9f;

// Stops at zero, so an unmatched removal leaves 0 instead of -1.
void Lower(int32_t& counter)
{
    if (counter > 0)
        --counter;
}

// Empties the first n car-group lists.
void EmptyCarGroups(int32_t n)
{
    for (int32_t g = 0; g < n && g < CCarModelGroups::kGroupCount; ++g) {
        CCarModelGroups::groups[g].Clear();
        CCarModelGroups::counts[g] = 0;
    }
}

} // namespace

void CTrafficControl::Init()
{
    // This name is a reference to CCarPopulation::densityMultiplier, so the write changes that
    // value too.
    carDensityMultiplier = 1.0f;
    randomVehicleCount = randomCopCount = missionVehicleCount = parkedVehicleCount = managedVehicleCount = 0;
    medicVehicleCount = firefighterVehicleCount = 0;
    lastMedicDispatchTime = lastFirefighterDispatchTime = 0;
    chaseTimer = 600.0f + RandomTimes(600.0f);
    emergencyDispatchEnabled = true;
    focusFollowsCamera = 0;
    burstCountdown = 2;
    rememberedVehicles[0] = rememberedVehicles[1] = nullptr;
    EmptyCarGroups(14);
}

// Unlike Init, leaves the chase timer, the medic and firefighter dispatch times and the camera
// focus flag as they are.
void CTrafficControl::Reset()
{
    carDensityMultiplier = 1.0f;
    randomVehicleCount = randomCopCount = missionVehicleCount = parkedVehicleCount = managedVehicleCount = 0;
    medicVehicleCount = firefighterVehicleCount = 0;
    lastCopCarTime = 0;
    emergencyDispatchEnabled = true;
    burstCountdown = 2;
    rememberedVehicles[0] = rememberedVehicles[1] = nullptr;
    EmptyCarGroups(13);
    // The boat list may not exist yet, hence the null test.
    if (CPedSpawner::boats)
        CPedSpawner::boats->Clear();
}

// The game loop's traffic hook does nothing.
void CTrafficControl::UpdateHook() {}

void CTrafficControl::CountVehicle(CVehicleEntity* vehicle, bool remove)
{
    const bool police = (vehicle->vehicleFlags & VehicleFlag::countedAsPolice) != 0;
    switch (vehicle->creationSource) {
    case 1:
        if (remove) {
            Lower(randomVehicleCount);
            if (police)
                Lower(randomCopCount);
        } else {
            ++randomVehicleCount;
            if (police)
                ++randomCopCount;
        }
        break;
    case 2:
        if (remove) {
            Lower(missionVehicleCount);
        } else {
            if (police) {
                // A police car counted here leaves the random cop tally. Clearing the flag stops a
                // second count from lowering that tally again.
                vehicle->vehicleFlags &= ~VehicleFlag::countedAsPolice;
                Lower(randomCopCount);
            }
            ++missionVehicleCount;
        }
        break;
    case 3:
        if (remove)
            Lower(parkedVehicleCount);
        else
            ++parkedVehicleCount;
        break;
    case 4:
        if (remove)
            Lower(managedVehicleCount);
        else
            ++managedVehicleCount;
        break;
    // Vehicles with any other source are not tallied.
    default:
        break;
    }
}

void CTrafficControl::SwitchToPhysicalDriving(CVehicleEntity* vehicle)
{
    const uint32_t now = CFrameClock::gameTimeMs;
    vehicle->SetStatus(3);
    CVehicleDriveState& d = vehicle->driveState;
    d.manoeuvre = DriveManoeuvre::None;
    // Lies two seconds ahead: at game time 10000 this holds 12000 while lastMovingTime holds
    // 10000. Code that subtracts it from the clock must allow for that.
    d.lastUnblockedTime = now + 2000;
    d.lastMovingTime = now;
    vehicle->m_counterByte = 0;
}

int32_t CTrafficControl::SetVehicleDestination(CVehicleEntity* vehicle, const CVec3& point, bool waterValue)
{
    CVehicleDriveState& d = vehicle->driveState;
    // Stored before the search, so the new target remains even when 1 is returned.
    d.targetPoint = point;
    // The search runs from the point back to the vehicle, so the list starts at the node nearest the vehicle.
    const CVec3 at = vehicle->GetPosition();
    CRoadNetwork::FindRoute(0, CNodeAddress{}, d.routeNodes, &d.routeNodeCount, CVehicleDriveState::kRouteCapacity,
                            nullptr, nullptr, at, point, kRouteSearchLimit, kRouteSearchLimit,
                            d.HasFlag(DRIVE_FLAG_ROUTE_OPTION), kExcludedRouteNode,
                            vehicle->m_modelIndex == kAmphibiousModel, waterValue);
    CRoadNetwork::TrimRouteStart(d.routeNodes, &d.routeNodeCount, at.x, at.y);
    // Two nodes are the minimum, since one link needs both ends. A single leftover node is
    // discarded by zeroing the count.
    if (d.routeNodeCount < 2) {
        LinkVehicleToRoads(vehicle);
        d.routeNodeCount = 0;
        return 1;
    }
    d.previousNode = CNodeAddress{};
    // Each drop brings the following node to index 0. A route A, B, C gives A as current, B as
    // next, and leaves C in the list.
    d.currentNode = d.routeNodes[0];
    d.DropFirstRouteNode();
    d.nextNode = d.routeNodes[0];
    d.DropFirstRouteNode();
    // Needs the current and next nodes, so it must come after both are set.
    ChooseNavLinks(vehicle);
    d.currentLane = 0;
    d.nextLane = 0;
    return 0;
}
