#include "Code/paths/TrafficControl.h"

#include "Code/Core/FrameClock.h"
#include "Code/Core/WorldEntity.h"
#include "Code/paths/DriveMissions.h"
#include "Code/paths/RoadNetwork.h"
#include "Code/vehicles/VehicleEntity.h"

namespace {

constexpr int32_t kAmphibiousModel = 539;
constexpr float kRouteSearchLimit = 999999.9f;

void Lower(int32_t& counter)
{
    if (counter > 0)
        --counter;
}

} // namespace

// INTERIM: no traffic yet; the focus point stops following the camera.
void CTrafficControl::Init() { focusFollowsCamera = 0; }
// INTERIM: no traffic yet.
void CTrafficControl::Update() {}
// INTERIM: no traffic yet.
void CTrafficControl::ProcessVehicles() {}
// INTERIM: no traffic yet.
void CTrafficControl::ExpireRememberedVehicles() {}
// INTERIM: no traffic yet.
void CTrafficControl::ReclaimVehicleSlot() {}
// INTERIM: empty hook.
void CTrafficControl::UpdateHook() {}
// INTERIM: the car AI's release of a vehicle being deleted: nothing is held.
void CTrafficControl::ReleaseVehicle(CWorldEntity*) {}

// INTERIM: placing vehicles on the roads; the vehicle keeps the road fields it has.
void CTrafficControl::LinkVehicleToRoads(CVehicleEntity*) {}

// INTERIM: the next-node choice's link lookup; the vehicle keeps the navigation links it has.
void CTrafficControl::ChooseNavLinks(CVehicleEntity*) {}

void CTrafficControl::CountVehicle(CVehicleEntity* vehicle, bool remove)
{
    const bool police = (vehicle->vehicleFlags & VehicleFlag::countedAsPolice) != 0;
    switch (vehicle->creationSource) {
    case 1:
        if (remove) {
            Lower(randomCars);
            if (police)
                Lower(randomPoliceCars);
        } else {
            ++randomCars;
            if (police)
                ++randomPoliceCars;
        }
        break;
    case 2:
        if (remove) {
            Lower(missionCars);
        } else {
            if (police) {
                vehicle->vehicleFlags &= ~VehicleFlag::countedAsPolice;
                Lower(randomPoliceCars);
            }
            ++missionCars;
        }
        break;
    case 3:
        if (remove)
            Lower(parkedCars);
        else
            ++parkedCars;
        break;
    case 4:
        if (remove)
            Lower(managedCars);
        else
            ++managedCars;
        break;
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
    d.lastUnblockedTime = now + 2000;
    d.lastMovingTime = now;
    vehicle->m_counterByte = 0;
}

int32_t CTrafficControl::SetVehicleDestination(CVehicleEntity* vehicle, const CVec3& point, bool waterValue)
{
    CVehicleDriveState& d = vehicle->driveState;
    d.targetPoint = point;
    // The search runs from the point back to the vehicle, so the list starts at the node nearest the vehicle.
    const CVec3 at = vehicle->GetPosition();
    CRoadNetwork::FindRoute(0, CNodeAddress{}, d.routeNodes, &d.routeNodeCount, CVehicleDriveState::kRouteCapacity,
                            nullptr, nullptr, at, point, kRouteSearchLimit, kRouteSearchLimit,
                            d.HasFlag(DRIVE_FLAG_ROUTE_OPTION), kExcludedRouteNode,
                            vehicle->m_modelIndex == kAmphibiousModel, waterValue);
    CRoadNetwork::TrimRouteStart(d.routeNodes, &d.routeNodeCount, at.x, at.y);
    if (d.routeNodeCount < 2) {
        LinkVehicleToRoads(vehicle);
        d.routeNodeCount = 0;
        return 1;
    }
    d.previousNode = CNodeAddress{};
    d.currentNode = d.routeNodes[0];
    d.DropFirstRouteNode();
    d.nextNode = d.routeNodes[0];
    d.DropFirstRouteNode();
    ChooseNavLinks(vehicle);
    d.currentLane = 0;
    d.nextLane = 0;
    return 0;
}
