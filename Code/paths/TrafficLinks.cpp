// Link advance: moving a road-following vehicle's node and link memory on, and choosing the node after the next.
#include <algorithm>
#include <cmath>

#include "Code/Core/EntityPools.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/GameRandom.h"
#include "Code/Core/GeneralMaths.h"
#include "Code/Core/MathConstants.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/WorldGrid.h"
#include "Code/paths/DriveMissions.h"
#include "Code/paths/TrafficControl.h"
#include "Code/paths/TrafficShared.h"
#include "Code/peds/PedEntity.h"
#include "Code/streaming/Collision.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/vehicles/VehicleEntity.h"
#include "Code/worldfx/WeatherSystem.h"

using namespace traffic;

namespace {

constexpr int32_t kAmphibiousModel = 539;
// Passed as the distance limit in route searches that should not be held to a short range;
// NextLinkTowardsPoint uses 50 instead in two weather regions.
constexpr float kFar = 999999.9f;
constexpr int32_t kVehicleClassBoat = 5;
constexpr int32_t kPedTypeSpecial = 20;

// The empty address is ruled out first, because it has no area that could be asked about.
bool NavLinkLoaded(CNavLinkAddress link) { return !link.IsNone() && CRoadNetwork::IsAreaLoaded(link.Area()); }

// The link index of `to` among the links of `from`, or -1.
int32_t LinkIndex(CNodeAddress from, CNodeAddress to)
{
    const CRoadNode* n = CRoadNetwork::NodeAt(from);
    if (!n)
        return -1;
    for (int32_t k = 0; k < n->LinkCount(); ++k)
        if (CRoadNetwork::LinkTargetOf(from, k) == to)
            return k;
    return -1;
}

// An index of -1 from LinkIndex is accepted here and gives the empty address, so callers can chain
// the two without a test between them. Links are stored per area, hence the node's firstLink is
// added to k.
CNavLinkAddress NavLinkOf(CNodeAddress from, int32_t k)
{
    const CRoadNode* n = CRoadNetwork::NodeAt(from);
    if (!n || k < 0 || k >= n->LinkCount())
        return {};
    return CRoadNetwork::LinkNavLink(from.area, n->firstLink + k);
}

// The lanes of the next link in its travel direction.
int32_t NextLinkLanes(const CVehicleDriveState& d)
{
    const CNavLink* l = CRoadNetwork::NavLinkAt(CNavLinkAddress{d.nextNavLink});
    if (!l)
        return 0;
    // The lane counts are held per direction, so nextLinkDir must already belong to nextNavLink
    // when this is called. ShiftLinkMemory sets both together.
    return d.nextLinkDir > 0 ? l->LanesToA() : l->LanesFromA();
}

void ClampLane(CVehicleDriveState& d, bool outerForBicycle)
{
    const int32_t lanes = NextLinkLanes(d);
    // The upper bound is applied before the lower one, so a link with no lanes gives lane 0:
    // min(2, -1) is -1, then max(-1, 0) is 0. With two lanes, lane 3 becomes 1.
    d.nextLane = static_cast<int8_t>(std::max(std::min<int32_t>(d.nextLane, lanes - 1), 0));
    // The inner lane flag wins when both flags are set, and it also overrides the bicycle rule.
    if (d.HasFlag(DRIVE_FLAG_KEEP_INNER_LANE))
        d.nextLane = 0;
    else if (d.HasFlag(DRIVE_FLAG_KEEP_OUTER_LANE) || outerForBicycle)
        d.nextLane = static_cast<int8_t>(lanes > 0 ? lanes - 1 : 0);
}

void StepLaneAtRandom(CVehicleDriveState& d)
{
    // The result may be -1 or one past the last lane, so ClampLane has to run afterwards. At the
    // edge of the road a step outwards therefore leaves the vehicle in its lane.
    d.nextLane = static_cast<int8_t>(d.nextLane + ((GameRandom() & 1) ? 1 : -1));
}

// Whether the new link is long enough for a lane change: its reference points more than 16 units apart.
bool LinkLongEnough(const CVehicleDriveState& d)
{
    const CNavLink* a = CRoadNetwork::NavLinkAt(CNavLinkAddress{d.currentNavLink});
    const CNavLink* b = CRoadNetwork::NavLinkAt(CNavLinkAddress{d.nextNavLink});
    if (!a || !b)
        return false;
    // Link positions are stored in eighths of a unit. A raw difference of 136 along one axis is 17
    // units, or 289 squared, and passes; 128 gives exactly 256 and does not.
    const float dx = (a->posX - b->posX) * 0.125f, dy = (a->posY - b->posY) * 0.125f;
    return dx * dx + dy * dy > 256.0f;
}

// Only the current and next entries are tested; the previous node and link may be unloaded without
// failing this.
bool MemoryLoaded(const CVehicleDriveState& d)
{
    return CRoadNetwork::NodeAt(d.currentNode) && CRoadNetwork::NodeAt(d.nextNode) &&
           NavLinkLoaded(CNavLinkAddress{d.currentNavLink}) && NavLinkLoaded(CNavLinkAddress{d.nextNavLink});
}

// Of the missions that AdvanceLink sends to NextLinkTowardsPoint, 65 to 68 are not listed here, so
// those are the ones that get random lane changes there.
bool IsChaseMission(int32_t mission)
{
    switch (mission) {
    case 2: case 4: case 15: case 17: case 43: case 52: case 54: case 61:
        return true;
    default:
        return false;
    }
}

float AngleBetween(float a, float b)
{
    // fmod keeps the result within one full turn either way, so a single correction brings it into
    // the half-turn range. For 3.0 and -3.0 the difference 6.0 becomes about -0.28, and 0.28 is
    // returned.
    float d = std::fmod(a - b, kTwoPi);
    if (d > kPi)
        d -= kTwoPi;
    else if (d < -kPi)
        d += kTwoPi;
    return std::fabs(d);
}

// The position of the mission's destination for the re-route check, or false.
bool RerouteDestination(const CVehicleEntity* vehicle, CVec3* out)
{
    const CVehicleDriveState& d = vehicle->driveState;
    switch (d.driveMission) {
    case 15: case 17: case 52: case 54: case 61:
        if (!d.targetEntity)
            return false;
        *out = d.targetEntity->GetPosition();
        return true;
    case 2: case 4: case 43:
        *out = CPlayerRecord::GetPosition(-1);
        return true;
    case 8:
        *out = d.targetPoint;
        return true;
    default:
        return false;
    }
}

float DistanceToSegment3D(const CVec3& a, const CVec3& b, const CVec3& p)
{
    const CVec3 ab = b - a;
    const float len2 = ab.LengthSquared();
    // A segment of zero length keeps t at 0, which avoids the division and measures the distance
    // to a.
    float t = len2 > 0.0f ? CVec3::Dot(p - a, ab) / len2 : 0.0f;
    // Beyond either end the distance is taken to that end point, not to the endless line.
    t = std::clamp(t, 0.0f, 1.0f);
    return (a + ab * t - p).Length();
}

// One vehicle on any of these four missions, anywhere in the pool, is enough to return true,
// however far away it is.
bool AnyVehicleParking()
{
    CEntityPool* pool = CEntityPools::ms_vehiclePool;
    for (int32_t i = 0; pool && i < pool->m_count; ++i) {
        if (!pool->IsInUse(i))
            continue;
        const int32_t m = static_cast<CVehicleEntity*>(pool->Slot(i))->driveState.driveMission;
        if (m == 45 || m == 46 || m == 49 || m == 50)
            return true;
    }
    return false;
}

bool AnyVehicleWithin(const CVec3& centre, float radius)
{
    int16_t count = 0;
    // Room for one result is enough, since only the presence of a vehicle matters.
    CWorldEntity* found[1];
    CWorldGrid::GatherOverlappingRadius(centre, radius, false, &count, 1, found, false, true, false, false, false);
    return count > 0;
}

} // namespace

// Moves the memory on by one link: with nodes A, B, C and `to` D it becomes B, C, D. The
// assignments run from oldest to newest, as each one overwrites the value the line before has just
// saved. nextLane is left alone, so the caller must fit it to the new link with ClampLane.
void traffic::ShiftLinkMemory(CVehicleDriveState& d, CNodeAddress to, uint16_t nextNavLink)
{
    d.previousNode = d.currentNode;
    d.currentNode = d.nextNode;
    d.nextNode = to;
    // The new link starts when the old one was due to end, so this must run before the caller
    // stores a new linkDuration.
    d.linkStartTime += static_cast<uint32_t>(d.linkDuration);
    d.previousNavLink = d.currentNavLink;
    d.currentNavLink = d.nextNavLink;
    d.previousLinkDir = d.currentLinkDir;
    d.currentLinkDir = d.nextLinkDir;
    d.currentLane = d.nextLane;
    d.nextNavLink = nextNavLink;
    // currentNode is already the former next node here, so the direction is that of the new link.
    d.nextLinkDir = DirectionFrom(d.currentNode, to);
}

// Returns 0 when a node is missing or two of them coincide in plan, 1 for roughly straight on, 4
// for a counterclockwise turn and 2 for a clockwise one. `sharp` is only ever set to true, so the
// caller has to clear it beforehand.
int32_t CTrafficControl::ClassifyTurn(CNodeAddress a, CNodeAddress b, CNodeAddress c, bool* sharp)
{
    const CRoadNode* na = CRoadNetwork::NodeAt(a);
    const CRoadNode* nb = CRoadNetwork::NodeAt(b);
    const CRoadNode* nc = CRoadNetwork::NodeAt(c);
    if (!na || !nb || !nc)
        return 0;
    float ux = nb->X() - na->X(), uy = nb->Y() - na->Y();
    float vx = nc->X() - nb->X(), vy = nc->Y() - nb->Y();
    const float lu = std::sqrt(ux * ux + uy * uy), lv = std::sqrt(vx * vx + vy * vy);
    if (lu <= 0.0f || lv <= 0.0f)
        return 0;
    ux /= lu, uy /= lu, vx /= lv, vy /= lv;
    // With unit vectors this is the cosine of the turn: above 0.4 means less than about 66
    // degrees, below -0.3 more than about 107.
    const float dot = ux * vx + uy * vy;
    if (dot > 0.4f)
        return 1;
    if (dot < -0.3f)
        *sharp = true;
    // Going from (0, 1) to (-1, 0) gives 0 * 0 - 1 * -1 = 1, hence 4. An exact reversal gives 0
    // and counts as 2.
    return ux * vy - uy * vx > 0.0f ? 4 : 2;
}

// With `strict` set, only nodes of behaviour 1 or 2 can be accepted, and their side test is
// skipped. Without it, ordinary nodes are accepted too, subject to the tests below.
bool CTrafficControl::MayEnterNode(const CVehicleEntity* vehicle, CNodeAddress previous, CNodeAddress current,
                                   CNodeAddress candidate, bool strict)
{
    const CRoadNode* n = CRoadNetwork::NodeAt(candidate);
    const CRoadNode* c = CRoadNetwork::NodeAt(current);
    if (!n || !c || candidate == previous)
        return false;
    // Crossing between water and land nodes is refused in both directions, except for the one
    // amphibious model.
    if (c->IsWaterNode() != n->IsWaterNode() && vehicle->m_modelIndex != kAmphibiousModel)
        return false;
    const CCollisionShape* shape = vehicle->GetCollisionShape();
    const CVec3 pos = vehicle->GetPosition();
    switch (n->Behaviour()) {
    case 5:
    case 10:
        // Refuses vehicles whose box top is below 2.0; a vehicle without a collision shape passes.
        return !strict && !(shape && shape->box.max.z < 2.0f);
    case 8:
    case 9:
        // Here the limit works the other way: a vehicle too tall, wide or long is refused. The box
        // maxima are measured from the model's origin, so 2.0 and 4.0 limit one side, not the full
        // width and length.
        return !strict && !(shape && (shape->box.max.z > 1.5f || shape->box.max.x > 2.0f || shape->box.max.y > 4.0f));
    case 1:
    case 2: {
        // Stopping places: only for ordinary traffic, from the side the vehicle can pull in.
        if (vehicle->creationSource == 2 || (vehicle->driver && vehicle->driver->creatorKind == PED_CREATOR_MISSION))
            return false;
        if (!strict) {
            const CVec3 toN = n->Position() - pos;
            if (n->Behaviour() == 1) {
                const CVec3 along = n->Position() - c->Position();
                // The cross product is negative when the node lies clockwise of the approach
                // direction. With an approach of (0, 10) and the node at (3, 10) from the vehicle
                // it is -30, so the node is refused; at (-3, 10) it is 30 and the tests go on.
                if (along.x * toN.y - along.y * toN.x < 0.0f)
                    return false;
            } else {
                const CVec3 right = vehicle->m_matrix ? vehicle->m_matrix->right : CVec3(1.0f, 0.0f, 0.0f);
                // Behaviour 2 is judged by the vehicle's own right axis instead of the approach,
                // so a node on its left is refused.
                if (CVec3::Dot(toN, right) < 0.0f)
                    return false;
            }
        }
        if (vehicle->IsPoliceModel())
            return false;
        const CVehicleModelDef* def = VehicleDefOf(vehicle->m_modelIndex);
        if (def && def->vehicleClass == kVehicleClassBoat)
            return false;
        if (vehicle->driver && vehicle->driver->pedType == kPedTypeSpecial)
            return false;
        // The scan of the whole pool and the grid query come after the simple tests, so they run
        // only for vehicles that passed those.
        if (AnyVehicleParking())
            return false;
        return !AnyVehicleWithin(n->Position(), 5.0f);
    }
    default:
        break;
    }
    // This and the two tests below bar the way in but not onwards: if the current node already
    // carries the mark, the candidate may carry it too. A vehicle that is already on such a road
    // can thus keep driving until it leaves it.
    if (vehicle->creationSource == 2 && vehicle->driveState.driveMission == DriveMission::Cruise &&
        n->Has(NODE_SCRIPT_MARK) && !c->Has(NODE_SCRIPT_MARK))
        return false;
    if (n->Has(NODE_RESTRICTED_ENTRY) && !c->Has(NODE_RESTRICTED_ENTRY))
        return false;
    if (n->IsSwitchedOff() && !c->IsSwitchedOff())
        return false;
    return !strict;
}

// Returns 0 when the step is done and 1 when no next link could be settled. The mission decides
// the method: head for a moving point, use up a stored route, or cruise.
int32_t CTrafficControl::AdvanceLink(CVehicleEntity* vehicle)
{
    CVehicleDriveState& d = vehicle->driveState;
    // This must happen before the memory shifts, while nextNode is still the node being reached.
    // Bits 12 and 13 give the signal, so flags of 0x2000 store 2; behaviours 8 and 9 store -1. If
    // the node is not available the old value stays.
    if (const CRoadNode* next = CRoadNetwork::NodeAt(d.nextNode)) {
        const int32_t behaviour = next->Behaviour();
        d.nextNodeSignal = behaviour == 8 || behaviour == 9 ? -1 : static_cast<int8_t>((next->flags >> 12) & 3);
    }
    switch (d.driveMission) {
    case 2: case 4: case 43: {
        // The position is read afresh at each link, so the choice follows a moving player without
        // any stored route.
        const CVec3 p = CPlayerRecord::GetPosition(-1);
        return NextLinkTowardsPoint(vehicle, p.x, p.y, p.z);
    }
    case 8: case 12:
        return NextLinkAlongRoute(vehicle);
    case 15: case 17: case 52: case 54: case 61: case 65: case 66: case 67: case 68: {
        // Without a target the memory is left untouched and the caller is told that nothing was
        // chosen.
        if (!d.targetEntity)
            return 1;
        const CVec3 p = d.targetEntity->GetPosition();
        return NextLinkTowardsPoint(vehicle, p.x, p.y, p.z);
    }
    default:
        CruiseNextLink(vehicle);
        return 0;
    }
}

// Searches for only two route nodes, as just the next step is needed and the point may have moved
// by the next call. If the search gives nothing usable, the link heading most nearly towards the
// point is taken.
int32_t CTrafficControl::NextLinkTowardsPoint(CVehicleEntity* vehicle, float x, float y, float z)
{
    CVehicleDriveState& d = vehicle->driveState;
    // A nonzero seed restarts the generator at the same value on each call, so the draws below do
    // not depend on what other code has drawn.
    if (vehicle->pathSeed != 0)
        GameRandomSeed(vehicle->pathSeed);
    const CRoadNode* nextNode = CRoadNetwork::NodeAt(d.nextNode);
    if (!nextNode) {
        d.SetFlag(DRIVE_FLAG_LOST_ROAD, true);
        return 1;
    }

    const uint16_t region = CWeatherSystem::weatherRegion;
    const bool limited = region == 0 || region == 4;
    CNodeAddress route[2];
    int16_t count = 0;
    float distance = 0.0f;
    const CVec3 point(x, y, z);
    CRoadNetwork::FindRoute(0, d.nextNode, route, &count, 2, &distance, nullptr, nextNode->Position(), point,
                            limited ? 50.0f : kFar, kFar, false, kExcludedRouteNode,
                            vehicle->m_modelIndex == kAmphibiousModel, false);
    const CVec3 pos = vehicle->GetPosition();
    // In the limited regions a missing route or a long detour ends the step before the memory
    // changes. With the point 100 units away, a route of more than 300 is refused; elsewhere the
    // heading choice below takes over.
    if (limited && (count == 0 || distance > 3.0f * std::hypot(x - pos.x, y - pos.y)))
        return 1;

    // The route may begin with the node the search started from, so the first entry that differs
    // from nextNode is used.
    int32_t k = -1;
    CNodeAddress to;
    if ((count == 1 || count == 2) && !(route[0] == d.nextNode))
        to = route[0];
    else if (count == 2 && !(route[1] == d.nextNode))
        to = route[1];
    if (to.IsValid()) {
        // If the two nodes turn out not to be linked, k is -1, the navigation link comes out
        // empty, and the MemoryLoaded test below reports the failure.
        k = LinkIndex(d.nextNode, to);
    } else {
        // No usable route: the link whose direction is nearest the heading to the point.
        const float wanted = HeadingOfXY(x - pos.x, y - pos.y);
        const int32_t n = nextNode->LinkCount();
        // Larger than any angle AngleBetween can return, so the first usable link is always
        // accepted.
        float best = 10.0f;
        for (int32_t i = 0; i < n; ++i) {
            const CNodeAddress c = CRoadNetwork::LinkTargetOf(d.nextNode, i);
            const CRoadNode* cn = CRoadNetwork::NodeAt(c);
            // Turning back is allowed only at a dead end, where the node has no other link.
            if (!cn || (c == d.currentNode && n > 1))
                continue;
            const float diff = AngleBetween(HeadingOfXY(cn->X() - nextNode->X(), cn->Y() - nextNode->Y()), wanted);
            if (diff <= best) {
                best = diff;
                k = i;
            }
        }
        to = CRoadNetwork::LinkTargetOf(d.nextNode, k);
    }

    // The navigation link is looked up from nextNode before the call shifts it, as arguments are
    // evaluated first.
    ShiftLinkMemory(d, to, NavLinkOf(d.nextNode, k).value);
    // The memory has already moved on at this point and is not put back; the flag and the return
    // value tell the caller.
    if (!MemoryLoaded(d)) {
        d.SetFlag(DRIVE_FLAG_LOST_ROAD, true);
        return 1;
    }
    if (!IsChaseMission(d.driveMission) && LinkLongEnough(d)) {
        const uint8_t was = d.laneChangeCountdown--;
        if (was == 1) {
            // The new count is 4 to 7, so a lane change comes on every fourth to seventh link that
            // is long enough.
            d.laneChangeCountdown = static_cast<uint8_t>((GameRandom() & 3) | 4);
            StepLaneAtRandom(d);
        }
    }
    // Needed even without a lane step, because nextLane is carried over and the new link may have
    // fewer lanes.
    ClampLane(d, vehicle->vehicleKind == 10);
    return 0;
}

// Uses up the stored route one node per call and searches again only once it is empty. Unlike
// NextLinkTowardsPoint it also sets linkDuration for the new link.
int32_t CTrafficControl::NextLinkAlongRoute(CVehicleEntity* vehicle)
{
    CVehicleDriveState& d = vehicle->driveState;
    if (vehicle->pathSeed != 0)
        GameRandomSeed(vehicle->pathSeed);
    if (d.routeNodeCount <= 0) {
        CRoadNetwork::FindRoute(0, d.nextNode, d.routeNodes, &d.routeNodeCount, CVehicleDriveState::kRouteCapacity,
                                nullptr, nullptr, vehicle->GetPosition(), d.targetPoint, kFar, kFar,
                                d.HasFlag(DRIVE_FLAG_ROUTE_OPTION), kExcludedRouteNode,
                                vehicle->m_modelIndex == kAmphibiousModel, false);
        // One node or none gives no onward step from nextNode.
        if (d.routeNodeCount < 2)
            return 1;
    }
    // A route can start with the node already held as nextNode; dropping it avoids choosing a link
    // from a node to itself.
    for (int32_t i = 0; i < 2 && d.routeNodeCount > 0 && d.routeNodes[0] == d.nextNode; ++i)
        d.DropFirstRouteNode();
    if (d.routeNodeCount <= 0)
        return 1;

    // Copied before the drop, which removes this entry from the array.
    const CNodeAddress to = d.routeNodes[0];
    d.DropFirstRouteNode();
    const int32_t k = LinkIndex(d.nextNode, to);
    if (k < 0) {
        // A route that does not continue from the next node is of no use; the next choice searches again.
        d.routeNodeCount = 0;
        return 1;
    }
    ShiftLinkMemory(d, to, NavLinkOf(d.nextNode, k).value);

    // Two random bits must both be 0, a chance of one in four. The draw is made only for long
    // links.
    if (LinkLongEnough(d) && (GameRandom() & 0x600) == 0)
        StepLaneAtRandom(d);
    ClampLane(d, false);

    CVec3 a, b, dirA, dirB;
    // The lane points depend on both lanes, so this has to follow the shift and the clamp.
    LanePoint(CNavLinkAddress{d.currentNavLink}, d.currentLinkDir, d.currentLane, false, &a, &dirA);
    LanePoint(CNavLinkAddress{d.nextNavLink}, d.nextLinkDir, d.nextLane, false, &b, &dirB);
    // Length over speed in milliseconds: 20 units at speed 10 take 2000.
    const float ms = 1000.0f / d.pathSpeed * CurveLength(a, b, dirA, dirB);
    // Kept between 10 and 1000000000. A speed of 0 gives infinity, which takes the upper limit; if
    // the length is 0 as well the result is not a number, fails the first comparison and becomes
    // 10.
    d.linkDuration = ms >= 10.0f ? (ms < 1.0e9f ? static_cast<int32_t>(ms) : 1000000000) : 10;

    const CRoadNode* next = CRoadNetwork::NodeAt(d.nextNode);
    // The stopping node is already nextNode when the mission changes, so the parking mission
    // begins with the memory pointing at it.
    if (next && next->Behaviour() == 2) {
        SwitchToPhysicalDriving(vehicle);
        d.driveMission = DriveMission::ParkOnRoadside;
    }
    return 0;
}

// Rebuilds the current and next navigation links from currentNode and nextNode, which the caller
// must set first. The previous entries and the lanes are not touched.
void CTrafficControl::ChooseNavLinks(CVehicleEntity* vehicle)
{
    CVehicleDriveState& d = vehicle->driveState;
    if (vehicle->pathSeed != 0)
        GameRandomSeed(vehicle->pathSeed);
    const CRoadNode* current = CRoadNetwork::NodeAt(d.currentNode);
    const int32_t k = LinkIndex(d.currentNode, d.nextNode);
    if (!current || k < 0) {
        // Not a linked pair: no links, so the vehicle counts as off the road.
        d.currentNavLink = d.nextNavLink = 0xFFFF;
        return;
    }
    d.nextNavLink = NavLinkOf(d.currentNode, k).value;
    d.nextLinkDir = DirectionFrom(d.currentNode, d.nextNode);

    // The link the vehicle came along: the other link whose segment passes nearest to it.
    int32_t j = 0;
    const int32_t n = current->LinkCount();
    // At a dead end j stays 0, which is also k, so the vehicle is treated as having come from the
    // node it now heads for.
    if (n > 1) {
        const CVec3 pos = vehicle->GetPosition();
        float best = 0.0f;
        bool found = false;
        for (int32_t i = 0; i < n; ++i) {
            // Skipping the outgoing link keeps it from being picked as the incoming one, even when
            // the vehicle stands right on it.
            if (i == k)
                continue;
            const CRoadNode* far = CRoadNetwork::NodeAt(CRoadNetwork::LinkTargetOf(d.currentNode, i));
            if (!far)
                continue;
            const float dist = DistanceToSegment3D(current->Position(), far->Position(), pos);
            if (!found || dist < best) {
                best = dist;
                j = i;
                found = true;
            }
        }
    }
    const CNodeAddress from = CRoadNetwork::LinkTargetOf(d.currentNode, j);
    d.currentNavLink = NavLinkOf(d.currentNode, j).value;
    // Travel on this link runs from `from` to currentNode, so the sign is taken for that order.
    d.currentLinkDir = NodeBelow(from, d.currentNode) ? -1 : 1;
}

// Finds the link that best fits the vehicle's position and heading. The pair is ordered in the
// direction of travel, from nodeA to nodeB, and both stay empty when no link qualifies.
void CTrafficControl::FindLinkUnderVehicle(const CVehicleEntity* vehicle, CNodeAddress* nodeA, CNodeAddress* nodeB)
{
    *nodeA = *nodeB = CNodeAddress{};
    const CVec3 pos = vehicle->GetPosition();
    const CVec3 forward = vehicle->m_matrix ? vehicle->m_matrix->forward : CVec3(1.0f, 0.0f, 0.0f);
    const int32_t col = CRoadNetwork::AreaColumnOf(pos.x), row = CRoadNetwork::AreaRowOf(pos.y);
    // Areas form a grid of 8 by 8, numbered by row: column 3 in row 2 is area 19. Entries of -1
    // are skipped by the loop.
    int32_t areas[3] = {row * 8 + col, -1, -1};
    const float inX = pos.x - CRoadNetwork::AreaLowerEdge(col), inY = pos.y - CRoadNetwork::AreaLowerEdge(row);
    // Within 200 units of an edge the area beyond it is searched too, since the nearest road may
    // have its nodes there. At 150 units into column 3, column 2 is added; the diagonal neighbour
    // is not.
    const int32_t nearCol = inX < 200.0f ? col - 1 : (inX > CRoadNetwork::kAreaSize - 200.0f ? col + 1 : col);
    const int32_t nearRow = inY < 200.0f ? row - 1 : (inY > CRoadNetwork::kAreaSize - 200.0f ? row + 1 : row);
    const int32_t clampedCol = std::clamp(nearCol, 0, 7), clampedRow = std::clamp(nearRow, 0, 7);
    // At the rim of the map the clamp returns the same column, and the entry stays -1 so that the
    // area is not searched twice.
    if (clampedCol != col)
        areas[1] = row * 8 + clampedCol;
    if (clampedRow != row)
        areas[2] = clampedRow * 8 + col;

    float best = 99999.9f;
    for (int32_t area : areas) {
        if (area < 0 || !CRoadNetwork::IsAreaLoaded(area))
            continue;
        const CRoadArea& a = CRoadNetwork::ms_areas[area];
        // Car nodes only (they come first in an area): a footpath link has no navigation link for a car to drive.
        for (uint32_t i = 0; i < a.carNodeCount && i < a.nodeCount; ++i) {
            const CRoadNode& node = a.nodes[i];
            const CVec3 np = node.Position();
            if ((np - pos).LengthSquared() >= 150.0f * 150.0f)
                continue;
            const CNodeAddress addr{static_cast<uint16_t>(area), static_cast<uint16_t>(i)};
            for (int32_t k = 0; k < node.LinkCount(); ++k) {
                const CNodeAddress farAddr = CRoadNetwork::LinkTargetOf(addr, k);
                const CRoadNode* far = CRoadNetwork::NodeAt(farAddr);
                if (!far)
                    continue;
                const CVec3 fp = far->Position();
                // Heights count three times, so that a road above or below is not taken.
                const float dist = DistanceToSegment3D(CVec3(np.x, np.y, np.z * 3.0f), CVec3(fp.x, fp.y, fp.z * 3.0f),
                                                       CVec3(pos.x, pos.y, pos.z * 3.0f));
                CVec3 dir = fp - np;
                dir.MakeUnit();
                // Heading adds from 0 when aligned to 10 when opposed. A road 2 units away thus
                // costs 2 in the direction of travel and 12 the other way, which decides between
                // the two directions of one road.
                const float cost = dist + 5.0f * (1.0f - CVec3::Dot(dir, forward));
                if (cost < best) {
                    best = cost;
                    *nodeA = addr;
                    *nodeB = farAddr;
                }
            }
        }
    }
}

// Watches for a vehicle that has left its remembered links and, after repeated mismatches, puts it
// on the link it is really on with a fresh route.
void CTrafficControl::CheckReroute(CVehicleEntity* vehicle)
{
    CVehicleDriveState& d = vehicle->driveState;
    const uint32_t now = CFrameClock::gameTimeMs + vehicle->m_random;
    const uint32_t before = CFrameClock::history[0] + vehicle->m_random;
    // Runs only when a boundary of 2000 ms was passed since the earlier time. m_random shifts that
    // boundary per vehicle, which spreads the costly searches over frames: with 500, going from
    // 1490 to 1510 crosses it.
    if (now / 2000 == before / 2000)
        return;
    switch (d.driveMission) {
    case 2: case 4: case 8: case 15: case 17: case 43: case 52: case 54: case 61:
        break;
    default:
        d.rerouteCounter = 0;
        return;
    }

    CNodeAddress a, b;
    FindLinkUnderVehicle(vehicle, &a, &b);
    if (a.IsNone())
        return;
    // Either direction counts as a match, and so does the link just left, because the vehicle may
    // still be on it shortly after an advance.
    if ((a == d.currentNode && b == d.nextNode) || (a == d.nextNode && b == d.currentNode) ||
        (a == d.previousNode && b == d.currentNode) || (a == d.currentNode && b == d.previousNode)) {
        d.rerouteCounter = 0;
        return;
    }
    // Only the fifth mismatch without a match in between goes further, so a brief swerve does not
    // change the route.
    if (++d.rerouteCounter < 5)
        return;
    d.rerouteCounter = 0;

    CVec3 destination;
    if (!RerouteDestination(vehicle, &destination))
        return;
    const bool water = vehicle->m_modelIndex == kAmphibiousModel;
    const bool lanes = d.HasFlag(DRIVE_FLAG_ROUTE_OPTION);
    // The trial route goes into a local array, so the vehicle keeps its present links and route if
    // the search fails.
    CNodeAddress probe[CVehicleDriveState::kRouteCapacity];
    int16_t count = 0;
    float distance = 100000.0f;
    CRoadNetwork::FindRoute(0, b, probe, &count, CVehicleDriveState::kRouteCapacity, &distance, nullptr,
                            vehicle->GetPosition(), destination, kFar, kFar, lanes, d.currentNode, water, false);
    // The starting value of 100000 also fails this test, so a search that leaves the distance
    // unset counts as no route.
    if (distance >= 90000.0f || count < 2)
        return;
    // Both nodes must be in place before ChooseNavLinks, which reads them.
    d.currentNode = a;
    d.nextNode = b;
    ChooseNavLinks(vehicle);
    // This search passes the new node a where the trial passed the old currentNode, so the two
    // routes may differ.
    CRoadNetwork::FindRoute(0, b, d.routeNodes, &d.routeNodeCount, CVehicleDriveState::kRouteCapacity, nullptr,
                            nullptr, vehicle->GetPosition(), destination, kFar, kFar, lanes, a, water, false);
    // The route was searched from b, which is already nextNode, so its first entry is not needed
    // as a step.
    d.DropFirstRouteNode();
}
