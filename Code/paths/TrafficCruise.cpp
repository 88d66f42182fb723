// Cruising route choice: at every node it reaches, wandering traffic picks its next node itself.
#include <algorithm>

#include "Code/Core/FrameClock.h"
#include "Code/Core/GameRandom.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/paths/DriveMissions.h"
#include "Code/paths/TrafficControl.h"
#include "Code/paths/TrafficShared.h"
#include "Code/vehicles/VehicleEntity.h"

using namespace traffic;

namespace {

// Turn kinds as bits of an allowed set: 1 straight on, 2 and 4 the two turns.
constexpr int32_t kTurnStraight = 1;

// Long vehicles keep straight on at junctions.
bool IsLongModel(int32_t model)
{
    switch (model) {
    case 403: case 406: case 431: case 437: case 443: case 455: case 514: case 515: case 524:
        return true;
    default:
        return false;
    }
}

// A navigation link's lanes for travel towards a node.
int32_t LanesTowards(const CNavLink& link, CNodeAddress node)
{
    // LanesToA and LanesFromA are named from the link's A end, so travel towards the other end
    // reads them swapped. A node that is neither end is treated as the far end without a check.
    return link.NodeA() == node ? link.LanesToA() : link.LanesFromA();
}
int32_t LanesAwayFrom(const CNavLink& link, CNodeAddress node)
{
    return link.NodeA() == node ? link.LanesFromA() : link.LanesToA();
}

bool NavLinkLoaded(CNavLinkAddress link) { return !link.IsNone() && CRoadNetwork::IsAreaLoaded(link.Area()); }

// Left squared to save a root; the caller compares it with 256, a distance of 16.
float SquaredDistance2D(CNodeAddress a, CNodeAddress b)
{
    const CVec3 pa = CRoadNetwork::NodePosition(a), pb = CRoadNetwork::NodePosition(b);
    const float dx = pa.x - pb.x, dy = pa.y - pb.y;
    return dx * dx + dy * dy;
}

} // namespace

void CTrafficControl::MarkWaiting(CVehicleEntity* vehicle)
{
    vehicle->driveState.lastUnblockedTime = CFrameClock::gameTimeMs;
}

// The zero speed is raised to 0.01 by SetPathSpeed, so the link duration stays finite while the
// vehicle waits. ProcessPathCoupled ends the wait once the clock is past manoeuvreEndTime. A
// second call replaces the first one's end time instead of adding to it.
void CTrafficControl::WaitAtNode(CVehicleEntity* vehicle, uint32_t ms)
{
    CVehicleDriveState& d = vehicle->driveState;
    d.manoeuvre = DriveManoeuvre::Wait;
    d.manoeuvreEndTime = CFrameClock::gameTimeMs + ms;
    if (vehicle->GetStatus() == VEHICLE_STATUS_TRAFFIC)
        SetPathSpeed(vehicle, 0.0f);
}

// Called when the vehicle has reached nextNode: that node becomes the current one, a new next node
// is chosen, and the links, directions and lanes all move on by one. Nodes and links must move
// together, because the curve and lane code reads them as a pair.
void CTrafficControl::CruiseNextLink(CVehicleEntity* vehicle)
{
    CVehicleDriveState& d = vehicle->driveState;
    // A non-zero seed restarts the random sequence at every call, so the link order and lane
    // changes drawn below repeat for the same vehicle in the same situation.
    if (vehicle->pathSeed != 0)
        GameRandomSeed(vehicle->pathSeed);
    const CNodeAddress from = d.currentNode, at = d.nextNode;
    const CRoadNode* fromNode = CRoadNetwork::NodeAt(from);
    const CRoadNode* atNode = CRoadNetwork::NodeAt(at);
    const CNavLinkAddress arriving{d.nextNavLink};
    const CNavLink* arrivingLink = CRoadNetwork::NavLinkAt(arriving);
    // Leaves before any drive state is written, so the old nodes and links still match each other.
    if (!fromNode || !atNode || !arrivingLink)
        return;

    // The lanes of the arriving link both ways.
    const int32_t lanesIn = LanesTowards(*arrivingLink, at);
    const int32_t lanesOpposite = LanesAwayFrom(*arrivingLink, at);
    d.previousNode = from;
    d.currentNode = at;

    // The turns the lane allows: the innermost lane turns one way, the outermost the other, the middle goes on.
    const int32_t lane = d.nextLane;
    // Worked through with bit 1 added below: a single lane gives 6, then 7, so every turn is open.
    // Two lanes give 5 for lane 0 and 3 for lane 1. Three lanes give 4, 1 and 2, so there the side
    // lanes may only turn.
    int32_t allowed;
    if (lane == 0 && lane != lanesIn - 1)
        allowed = 4;
    else if (lane == lanesIn - 1 && lane > 0)
        allowed = 2;
    else if (lane == lanesIn - 1)
        allowed = 6;
    else
        allowed = 0;
    if (allowed == 0 || lanesIn < 3)
        allowed |= kTurnStraight;
    // Comes last so that it replaces whatever the lane allowed.
    if (IsLongModel(vehicle->m_modelIndex))
        allowed = kTurnStraight;

    // One shuffled order serves all three passes; RandomLinkIndex(k) reads it back, so the later
    // passes try the links in the same sequence as the first.
    const int32_t n = atNode->LinkCount();
    SetRandomLinkOrder(n);
    CNodeAddress chosen;
    CNavLinkAddress chosenLink;
    bool taken = false;

    // First pass: a continuation the lane allows, into a node the vehicle may enter.
    for (int32_t k = 0; k < n && !taken; ++k) {
        const int32_t i = RandomLinkIndex(k);
        const CNodeAddress c = CRoadNetwork::LinkTargetOf(at, i);
        if (!CRoadNetwork::NodeAt(c))
            continue;
        bool sharp = false;
        const int32_t turn = ClassifyTurn(from, at, c, &sharp);
        const CNavLinkAddress e = CRoadNetwork::LinkNavLink(at.area, atNode->firstLink + i);
        const CNavLink* link = CRoadNetwork::NavLinkAt(e);
        // Sharp turns are refused only for traffic placed on the curve. A vehicle under physics
        // may take them, and the later passes do not look at sharpness at all.
        if (!link || (vehicle->GetStatus() == VEHICLE_STATUS_TRAFFIC && sharp))
            continue;
        const int32_t lanesOut = LanesTowards(*link, c), lanesBack = LanesAwayFrom(*link, c);
        if ((lanesOpposite != 0 || lanesBack != 0) && (turn & allowed) != 0 &&
            MayEnterNode(vehicle, from, at, c, lanesOut == 0)) {
            chosen = c;
            chosenLink = e;
            taken = true;
        }
    }
    // Second and third passes: any loaded continuation with lanes that does not turn back, the second keeping out
    // of switched-off roads unless the vehicle comes from one.
    for (int32_t pass = 0; pass < 2 && !taken; ++pass) {
        for (int32_t k = 0; k < n && !taken; ++k) {
            const int32_t i = RandomLinkIndex(k);
            const CNodeAddress c = CRoadNetwork::LinkTargetOf(at, i);
            const CRoadNode* cNode = CRoadNetwork::NodeAt(c);
            const CNavLinkAddress e = CRoadNetwork::LinkNavLink(at.area, atNode->firstLink + i);
            const CNavLink* link = CRoadNetwork::NavLinkAt(e);
            // The lane's allowed turns and MayEnterNode no longer count here, but a lane leading
            // to the candidate is now required.
            if (!cNode || !link || c == from || LanesTowards(*link, c) == 0)
                continue;
            if (pass == 0 && cNode->IsSwitchedOff() && !fromNode->IsSwitchedOff())
                continue;
            chosen = c;
            chosenLink = e;
            taken = true;
        }
    }
    // Nothing fits, as at a dead end, so the vehicle goes back along the link it came by. Current
    // and next link are then the same, a case that FollowRoad and ProcessPathCoupled both test
    // for.
    if (!taken) {
        chosen = from;
        chosenLink = arriving;
    }
    d.nextNode = chosen;

    // Turning back is driven under physics.
    if (chosen == from && vehicle != CPlayerRecord::GetVehicle(-1, false) &&
        vehicle->GetStatus() != VEHICLE_STATUS_PHYSICS)
        SwitchToPhysicalDriving(vehicle);

    if (const CRoadNode* next = CRoadNetwork::NodeAt(d.nextNode)) {
        // These cases look at the node now ahead, while behaviour 9 below looks at the node just
        // reached. If both ask for a wait, the later 4500 ms replaces the 10000 ms.
        switch (next->Behaviour()) {
        case 10:
            WaitAtNode(vehicle, 10000);
            break;
        case 2:
        case 1:
            SwitchToPhysicalDriving(vehicle);
            d.driveStyle = DriveStyle::Cautious;
            d.driveMission = next->Behaviour() == 2 ? DriveMission::ParkOnRoadside : DriveMission::ParkAtNode;
            break;
        default:
            break;
        }
    }
    if (atNode->Behaviour() == 9 && vehicle->creationSource != 2)
        WaitAtNode(vehicle, 4500);

    // Shift the link memory one link on.
    d.linkStartTime += static_cast<uint32_t>(d.linkDuration);
    // The start time moves by the old duration instead of jumping to the clock, so a late frame
    // loses nothing: start 1000, duration 500 and clock 1520 give a new start of 1500, already 20
    // ms into the link. The copies run from oldest to newest, or values would be overwritten
    // before they are saved.
    d.previousNavLink = d.currentNavLink;
    d.currentNavLink = d.nextNavLink;
    d.previousLinkDir = d.currentLinkDir;
    d.currentLinkDir = d.nextLinkDir;
    d.currentLane = d.nextLane;
    d.nextNavLink = chosenLink.value;

    int32_t lanes = 1;
    const CNavLink* nextLink = NavLinkLoaded(chosenLink) ? CRoadNetwork::NavLinkAt(chosenLink) : nullptr;
    // The lower of the two node addresses counts as the link's A end, so leaving it means
    // direction -1 and the lanes from A. An unloaded link counts as having one lane.
    if (NodeBelow(d.currentNode, d.nextNode)) {
        d.nextLinkDir = -1;
        if (nextLink)
            lanes = nextLink->LanesFromA();
    } else {
        d.nextLinkDir = 1;
        if (nextLink)
            lanes = nextLink->LanesToA();
    }

    // Now and then a lane change on a link long enough for it.
    if (SquaredDistance2D(d.currentNode, d.nextNode) > 256.0f) {
        const uint8_t was = d.laneChangeCountdown--;
        if (was == 1) {
            // Gives 4 to 7, the number of long links until the next change.
            d.laneChangeCountdown = static_cast<uint8_t>((GameRandom() & 3) | 4);
            d.nextLane = static_cast<int8_t>(d.nextLane + ((GameRandom() & 1) ? 1 : -1));
        }
    }
    // The lower bound is applied last, so a link with no lanes still gives lane 0 and not -1. This
    // also catches a lane change that stepped off either side.
    d.nextLane = static_cast<int8_t>(std::max(std::min<int32_t>(d.nextLane, lanes - 1), 0));
    if (d.HasFlag(DRIVE_FLAG_KEEP_INNER_LANE))
        d.nextLane = 0;
    else if (d.HasFlag(DRIVE_FLAG_KEEP_OUTER_LANE))
        d.nextLane = static_cast<int8_t>(lanes > 0 ? lanes - 1 : 0);

    if (vehicle->GetStatus() == VEHICLE_STATUS_TRAFFIC) {
        CVec3 a, b, dirA, dirB;
        LanePoint(CNavLinkAddress{d.currentNavLink}, d.currentLinkDir, d.currentLane, false, &a, &dirA);
        LanePoint(CNavLinkAddress{d.nextNavLink}, d.nextLinkDir, d.nextLane, false, &b, &dirB);
        // Speed 10 over a curve of 25 gives 2500 ms. The limits keep the duration above zero,
        // since it is later divided by, and inside the integer range.
        const float ms = 1000.0f / d.pathSpeed * CurveLength(a, b, dirA, dirB);
        d.linkDuration = ms >= 10.0f ? (ms < 1.0e9f ? static_cast<int32_t>(ms) : 1000000000) : 10;
    }
}
