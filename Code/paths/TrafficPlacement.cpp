/*
 * Places vehicles at given points, moves existing ones, and ties them to the road network
 * afterwards. Creation and teleporting both resolve the height, position the vehicle and clear
 * blockers around it. A new vehicle is then linked to the nearest road and left stopped with its
 * engine off, while a moved one has its route rebuilt to suit its current mission. The drive state
 * is what these steps share: linking rewrites its nodes, links and lanes, so speeds and missions
 * for a new vehicle are set after it.
 */
#include "Code/Core/EntityPools.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/WorldGrid.h"
#include "Code/paths/DriveMissions.h"
#include "Code/paths/TrafficControl.h"
#include "Code/paths/TrafficShared.h"
#include "Code/script/MissionCleanupList.h"
#include "Code/script/ScriptEngine.h"
#include "Code/vehicles/BoatEntity.h"
#include "Code/vehicles/CarEntity.h"
#include "Code/vehicles/MotorbikeEntity.h"
#include "Code/vehicles/TrainEntity.h"

using namespace traffic;

namespace {

constexpr uint64_t kVehicleFlagBit17 = 1ull << 17;
constexpr uint32_t kTrainPlacedBit = 1u << 8;

// Cars and two-wheelers; trailers (class 11) too when moved.
void Settle(CVehicleEntity* v, bool trailers)
{
    if (v->physicsClass == 0 || (trailers && v->physicsClass == 11))
        static_cast<CCarEntity*>(v)->SettleOnGround();
    else if (v->physicsClass == 9)
        static_cast<CMotorbikeEntity*>(v)->SettleOnGround();
}

} // namespace

void CTrafficControl::LinkVehicleToRoads(CVehicleEntity* vehicle)
{
    CVehicleDriveState& d = vehicle->driveState;
    // The old route is wiped first, so when no usable node is found the vehicle is left with no
    // road link instead of a stale one.
    d.previousNode = d.currentNode = d.nextNode = CNodeAddress{};
    d.currentNavLink = d.nextNavLink = d.previousNavLink = 0xFFFF;
    d.routeNodeCount = 0;

    const CPlacementMatrix& m = vehicle->GetFullMatrix();
    const CVec3& at = vehicle->GetPosition();
    const CNodeAddress n = CRoadNetwork::FindNearestNodeFacing(0, at.x, at.y, at.z, m.forward.x, m.forward.y);
    const CRoadNode* nn = CRoadNetwork::NodeAt(n);
    if (!nn || nn->LinkCount() == 0)
        return;
    CNodeAddress best;
    // Picks the closest neighbour of the nearest node, which makes the pair the shortest road
    // piece leaving it.
    float bestLength = 999999.9f;
    for (int32_t k = 0; k < nn->LinkCount(); ++k) {
        const CNodeAddress c = CRoadNetwork::LinkTargetOf(n, k);
        const CRoadNode* cn = CRoadNetwork::NodeAt(c);
        if (!cn)
            continue;
        const float length = Dist2D(nn->Position(), cn->Position());
        if (length < bestLength) {
            bestLength = length;
            best = c;
        }
    }
    if (best.IsNone())
        return;

    // A vehicle pointing straight up or down has no heading on the ground, so the x axis stands in
    // for the test below.
    float fx = m.forward.x, fy = m.forward.y;
    if (fx == 0.0f && fy == 0.0f)
        fx = 1.0f;
    const CVec3 pn = nn->Position(), pm = CRoadNetwork::NodePosition(best);
    // The sign tells which end lies ahead. Facing (1, 0) with the nearest node at x 0 and the
    // neighbour at x 10 gives -10, so the vehicle drives from the nearest node to the neighbour; a
    // neighbour at x -10 gives 10 and swaps them.
    if (fx * (pn.x - pm.x) + fy * (pn.y - pm.y) < 0.0f) {
        d.currentNode = n;
        d.nextNode = best;
    } else {
        d.currentNode = best;
        d.nextNode = n;
    }
    d.previousNode = CNodeAddress{};
    // Needs the node pair stored above. The lanes are reset after it, whatever it left in them.
    ChooseNavLinks(vehicle);
    d.currentLane = d.nextLane = 0;
}

CVehicleEntity* CTrafficControl::CreateVehicleAt(int32_t model, int32_t byMission, float x, float y, float z)
{
    const bool boat = CModelDefStore::IsBoatModel(model);
    CVehicleEntity* v = boat ? new CBoatEntity(model, 2) : CreateVehicleOfModel(model, 2);
    if (!v)
        return nullptr;

    // A height of -100 or lower asks for the ground height at that point.
    if (z <= -100.0f)
        z = CWorldGrid::GroundHeightAt(x, y);
    z += v->GetBaseHeight();
    v->SetPosition(CVec3(x, y, z));
    if (!boat && !byMission)
        Settle(v, false);
    if (v->physicsClass == 6)
        static_cast<CTrainEntity*>(v)->trainFlags |= kTrainPlacedBit;

    // Runs at the final position and passes the vehicle itself along with the point.
    CScriptEngine::RemoveBlockersAt(v->GetPosition(), v);
    v->SetStatus(VEHICLE_STATUS_ABANDONED);
    CVehicleDriveState& d = v->driveState;
    if (boat) {
        v->SetVehicleFlag(VehicleFlag::engineOn, false);
        v->SetVehicleFlag(VehicleFlag::placedVehicle, true);
        LinkVehicleToRoads(v);
        d.driveMission = DriveMission::Stopped;
        d.manoeuvre = 0;
        d.pathSpeed = 20.0f;
        d.cruiseSpeed = 20;
        d.SetFlag(DRIVE_FLAG_LOST_ROAD, true);
    } else {
        v->SetVehicleFlag(VehicleFlag::placedVehicle, true);
        LinkVehicleToRoads(v);
        d.manoeuvre = 0;
        d.pathSpeed = 13.0f;
        d.cruiseSpeed = 13;
        d.currentLane = d.nextLane = 0;
        d.driveStyle = DriveStyle::Cautious;
        d.driveMission = DriveMission::Stopped;
        v->SetVehicleFlag(VehicleFlag::engineOn, false);
        v->SetVehicleFlag(kVehicleFlagBit17, true);
        if (v->vehicleKind != 3 && v->vehicleKind != 4 && v->vehicleKind != 6)
            d.SetFlag(DRIVE_FLAG_LOST_ROAD, true);
    }

    // A mission's vehicle stays frozen until its surroundings are loaded.
    if (byMission)
        v->m_flags |= ENTITY_FLAG_AT_REST_HARD;
    // The at-rest flag is already set here, so a mission's vehicle enters the world frozen.
    CWorldGrid::AddEntity(v);
    if (byMission)
        CMissionCleanupList::Add(v, 1);
    return v;
}

// Moves a vehicle that already exists, waking it and clearing its stuck flag before the placement.
void CTrafficControl::TeleportVehicle(CVehicleEntity* vehicle, int32_t placeArgument, bool addBaseHeight, float x,
                                      float y, float z)
{
    if (z <= -100.0f)
        z = CWorldGrid::GroundHeightAt(x, y);
    if (addBaseHeight)
        z += vehicle->GetBaseHeight();
    vehicle->SetAtRest(false);
    CScriptEngine::ClearStuckFlag(CEntityPools::VehicleHandle(vehicle));
    // The argument asks the class's placement to straighten the vehicle; the point is set first for classes whose
    // placement takes none.
    if (auto* car = dynamic_cast<CCarEntity*>(vehicle)) {
        car->PlaceAt(x, y, z, placeArgument != 0);
    } else if (auto* boat = dynamic_cast<CBoatEntity*>(vehicle)) {
        boat->PlaceAt(x, y, z, placeArgument != 0);
    } else if (auto* bike = dynamic_cast<CMotorbikeEntity*>(vehicle)) {
        bike->PlaceAt(placeArgument != 0, x, y, z);
    } else if (auto* train = dynamic_cast<CTrainEntity*>(vehicle)) {
        train->PlaceAt(x, y, z, placeArgument != 0);
    } else {
        vehicle->SetPosition(CVec3(x, y, z));
        vehicle->PlaceAt(x, y, z);
    }
    // Class 5 is neither settled on the ground nor given a new route; only its surroundings are
    // cleared.
    if (vehicle->physicsClass == 5) {
        CScriptEngine::RemoveBlockersAt(vehicle->GetPosition(), vehicle);
    } else {
        // Settling can change the position, so blockers are removed and the route rebuilt only
        // afterwards.
        Settle(vehicle, true);
        CScriptEngine::RemoveBlockersAt(vehicle->GetPosition(), vehicle);
        RelinkVehicle(vehicle);
    }
    vehicle->driveState.manoeuvre = 0;
}

// Chooses the new destination by mission: the player's position, the stored target point or the
// target entity. Missions without a destination are linked to the nearest road, and unlisted ones
// keep their route as it is.
void CTrafficControl::RelinkVehicle(CVehicleEntity* vehicle)
{
    CVehicleDriveState& d = vehicle->driveState;
    CVec3 target;
    switch (d.driveMission) {
    case 2: case 3: case 4: case 5: case 6: case 21: case 24: case 25: case 26: case 43: case 44: case 64:
        target = CPlayerRecord::GetPosition(-1);
        break;
    case 8: case 9: case 12: case 13: case 14: case 33:
        target = d.targetPoint;
        break;
    case 15: case 16: case 17: case 18: case 19: case 27: case 28: case 29: case 30: case 31: case 32: case 52:
    case 53: case 54: case 55: case 60: case 61: case 65: case 66: case 67: case 68:
        // With no target entity there is nowhere to aim, so the existing route stays.
        if (!d.targetEntity)
            return;
        target = d.targetEntity->GetPosition();
        break;
    case 0: case 1: case 7: case 10: case 11: case 34: case 45: case 46: case 49: case 50:
        LinkVehicleToRoads(vehicle);
        return;
    default:
        return;
    }
    SetVehicleDestination(vehicle, target, vehicle->physicsClass == 5);
}
