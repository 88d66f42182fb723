// Route following: a vehicle drives a planned road route, looking a few links ahead for the next corner.
#include <algorithm>
#include <cmath>

#include "Code/Core/FrameClock.h"
#include "Code/Core/GeneralMaths.h"
#include "Code/Core/MathConstants.h"
#include "Code/gameplay/TrafficLights.h"
#include "Code/paths/DriveMissions.h"
#include "Code/paths/TrafficControl.h"
#include "Code/paths/TrafficShared.h"
#include "Code/vehicles/BicycleEntity.h"
#include "Code/vehicles/VehicleEntity.h"

using namespace traffic;

namespace {

constexpr float kLaneWidth = 5.4f;
constexpr float kCornerReach = 60.0f;
constexpr float kSameCornerDistance = 10.0f;
constexpr float kFallbackReach = 11.0f;
constexpr float kRouteFar = 999999.9f;
constexpr int32_t kRouteAmphibiousModel = 539;
constexpr int32_t kBicycleKind = 10;
constexpr int32_t kLookAheadLinks = 4;

// Per vehicle class: cars, then bicycles.
struct CornerClass {
    // Slowing starts within radius of the entry link. Turns below minimumTurn are not treated as
    // corners, and wideRoadTurn is the higher threshold used when both roads have more than three
    // lanes.
    float radius, wideRoadTurn, minimumTurn;
};
// The angles are 60 and 30 degrees for cars, 40 and 20 for bicycles.
constexpr CornerClass kCornerClasses[2] = {{40.0f, 1.0471976f, 0.5235988f}, {50.0f, 0.6981317f, 0.3490658f}};

// 0xFFFF marks "no link", so callers can pass it freely and test for null only.
const CNavLink* LoadedLink(uint16_t link)
{
    return link == 0xFFFF ? nullptr : CRoadNetwork::NavLinkAt(CNavLinkAddress{link});
}

// Positions are stored in eighths of a unit, so posX 800 is 100.0; directions are in hundredths,
// and sign -1 reverses them.
CVec3 RefPoint(const CNavLink& l) { return CVec3(l.posX * 0.125f, l.posY * 0.125f, 0.0f); }
CVec3 Direction(const CNavLink& l, int32_t sign) { return CVec3(l.dirX * 0.01f * sign, l.dirY * 0.01f * sign, 0.0f); }
float Dist2(const CVec3& a, const CVec3& b) { return std::hypot(a.x - b.x, a.y - b.y); }

// A forward vector with no horizontal part falls back to +x, so the result always has unit length.
CVec3 ForwardXY(const CVehicleEntity* v)
{
    CVec3 f = v->m_matrix ? v->m_matrix->forward : CVec3(0.0f, 1.0f, 0.0f);
    const float len = std::hypot(f.x, f.y);
    return len > 0.0f ? CVec3(f.x / len, f.y / len, 0.0f) : CVec3(1.0f, 0.0f, 0.0f);
}

float HeadingTo(const CVec3& from, const CVec3& to) { return HeadingOfXY(to.x - from.x, to.y - from.y); }

// The two outermost lane points of a link, on the right of its direction and on the left.
void OuterLanePoints(const CNavLink& l, int32_t sign, CVec3* right, CVec3* left)
{
    const CVec3 p = RefPoint(l);
    const CVec3 d = Direction(l, sign);
    const CVec3 side(d.y, -d.x, 0.0f);
    // The outermost of n lanes lies o + n - 1 lane widths from the reference point: offset 0.5
    // with 2 lanes gives 1.5 x 5.4 = 8.1 units.
    const float o = CRoadNetwork::LaneOffset(l);
    *right = p + side * ((o + l.LanesToA() - 1) * kLaneWidth);
    *left = p - side * ((o + l.LanesFromA() - 1) * kLaneWidth);
}

CVec3 Nearer(const CVec3& a, const CVec3& b, const CVec3& to, CVec3* other)
{
    const bool first = Dist2(a, to) <= Dist2(b, to);
    *other = first ? b : a;
    return first ? a : b;
}

// The point between the current and next reference points: weight w0 on the current one within 5 units of it,
// rising to 1 at 15.
CVec3 WeightedPoint(const CVec3& current, const CVec3& next, const CVec3& pos, float w0)
{
    // With w0 0.5 and the vehicle 10 units from the current point, t is 0.5 and the current point
    // weighs 0.75.
    const float t = std::clamp((Dist2(pos, current) - 5.0f) / 10.0f, 0.0f, 1.0f);
    const float w = w0 + (1.0f - w0) * t;
    return current * w + next * (1.0f - w);
}

void PushBicycle(CVehicleEntity* v, float diff)
{
    if (auto* bicycle = v->vehicleKind == kBicycleKind ? dynamic_cast<CBicycleEntity*>(v) : nullptr;
        bicycle && diff > 3.0f && bicycle->pedalRate <= 0.0f)
        bicycle->pedalRate = 15.0f;
}

} // namespace

// Returns true only for a corner worth preparing for. The two outputs are written only in that
// case, so after false the caller's values still stand.
bool CTrafficControl::EvaluateRouteCorner(const CVehicleEntity* vehicle, uint16_t a, uint16_t b, uint16_t c,
                                          uint16_t d, int32_t signA, int32_t signB, int32_t signC, int32_t signD,
                                          float v, float* aimHeading, float* speedFraction)
{
    const CNavLink* entry = LoadedLink(a);
    const CNavLink* exit = LoadedLink(b);
    if (!entry || !exit)
        return false;
    const CVec3 pos = vehicle->GetPosition();
    const CVec3 entryRef = RefPoint(*entry);
    const float r = Dist2(pos, entryRef);
    if (r > kCornerReach)
        return false;

    // Links that start close together make one corner: the last of them is the exit.
    int32_t exitSign = signB;
    if (const CNavLink* lc = LoadedLink(c); lc && Dist2(RefPoint(*lc), RefPoint(*exit)) <= kSameCornerDistance) {
        exit = lc;
        exitSign = signC;
    }
    // This compares with the exit as it is now, so corners chain: links at 0, 8 and 16 units end
    // with d as the exit, although it is 16 from b.
    if (const CNavLink* ld = LoadedLink(d); ld && Dist2(RefPoint(*ld), RefPoint(*exit)) <= kSameCornerDistance) {
        exit = ld;
        exitSign = signD;
    }

    const CornerClass& cls = kCornerClasses[vehicle->vehicleKind == kBicycleKind ? 1 : 0];
    const CVec3 fwd = ForwardXY(vehicle);
    const CVec3 exitDir = Direction(*exit, exitSign);
    const CVec3 entryDir = Direction(*entry, signA);
    // The turn is measured from the vehicle's own heading, not the entry link's, so it shrinks as
    // the vehicle comes round and the corner ends by itself.
    const float turn = WrapAngleRadians(HeadingOfXY(fwd.x, fwd.y) - HeadingOfXY(exitDir.x, exitDir.y));
    if (std::fabs(turn) < cls.minimumTurn)
        return false;
    const bool wide = entry->LanesToA() + entry->LanesFromA() > 3 && exit->LanesToA() + exit->LanesFromA() > 3;
    if (wide && std::fabs(turn) < cls.wideRoadTurn)
        return false;

    CVec3 exitOther, entryFar;
    CVec3 exitRight, exitLeft, entryRight, entryLeft;
    OuterLanePoints(*exit, exitSign, &exitRight, &exitLeft);
    OuterLanePoints(*entry, signA, &entryRight, &entryLeft);
    // Of each link's two outer points, the one facing the other link is taken, which gives the
    // inner side of the corner.
    const CVec3 x = Nearer(exitRight, exitLeft, entryRef, &exitOther);
    const CVec3 rPoint = Nearer(entryRight, entryLeft, RefPoint(*exit), &entryFar);

    // The corner: where the entry's outer lane line meets the exit's.
    CVec3 k = rPoint;
    const float det = entryDir.x * exitDir.y - entryDir.y * exitDir.x;
    const bool nearlyParallelX = std::fabs(entryDir.x - exitDir.x) < 0.1f && entryDir.y != exitDir.y;
    // Parallel lines have no crossing, so k then stays at the entry point. Example: entry
    // direction (0, 1) from (5, 0) and exit direction (1, 0) through (20, 30) give det -1, t 30
    // and the corner (5, 30).
    if (!nearlyParallelX && det != 0.0f) {
        const float t = ((x.x - rPoint.x) * exitDir.y - (x.y - rPoint.y) * exitDir.x) / det;
        k = rPoint + entryDir * t;
    }
    // The fallback lies up to 11 units from the inner point towards the opposite outer lane, never
    // past it. Aiming there first swings the vehicle wide before it turns in.
    CVec3 toFar = entryFar - rPoint;
    const float farLength = std::hypot(toFar.x, toFar.y);
    const CVec3 fallback =
        farLength > 0.0f ? rPoint + toFar * (std::min(farLength, kFallbackReach) / farLength) : rPoint;

    // A turn of 90 degrees or more gives share 1, and 45 degrees gives 0.5. A car in a full turn
    // 20 units from the entry keeps 1 - 0.6 x 20 / 40 = 0.7 of its speed, falling to 0.4 at the
    // entry itself.
    const float share = std::min(2.0f * std::fabs(turn) / kPi, 1.0f);
    *speedFraction = r < cls.radius ? 1.0f - share * 0.6f * (cls.radius - r) / cls.radius : 1.0f;
    // Faster vehicles turn in earlier: in a full turn at speed 15 the aim switches to the corner
    // within 10 units, at standstill within 4.
    const float reach = std::min(std::max(v / 30.0f, 0.2f), 1.0f) * std::min(share * 20.0f, 20.0f);
    *aimHeading = r < reach ? HeadingTo(pos, k) : HeadingTo(pos, fallback);
    return true;
}

// Bends the aim by the least amount that makes it pass between two edge points beside q. An aim
// already between them is left alone.
void CTrafficControl::NarrowForLane(const CVehicleEntity* vehicle, uint16_t link, int32_t sign, float* aimHeading,
                                    const CVec3& q)
{
    const CNavLink* l = LoadedLink(link);
    if (!l)
        return;
    const CVec3 dir = Direction(*l, sign);
    const CVec3 side(dir.y, -dir.x, 0.0f);
    const int32_t to = l->LanesToA(), from = l->LanesFromA();
    float a, b;
    if (to != 0 && from != 0) {
        a = l->medianWidth / 86.4f + from - 0.3f;
        b = to - 0.3f;
    } else {
        // With lanes in one direction only, the road lies evenly around q: four lanes give 0.5 x 4
        // - 0.3 = 1.7 lane widths, or 9.18 units, to each side. The 0.3 keeps the aim off the very
        // edge.
        a = b = 0.5f * (to != 0 ? to : from) - 0.3f;
    }
    const CVec3 pos = vehicle->GetPosition();
    const float h1 = WrapAngleRadians(HeadingTo(pos, q + side * (a * kLaneWidth)) - *aimHeading);
    const float h2 = WrapAngleRadians(HeadingTo(pos, q - side * (b * kLaneWidth)) - *aimHeading);
    // Equal signs mean both edges lie to the same side of the aim, and the smaller change
    // suffices: -0.3 and -0.1 add -0.1.
    if (h1 < 0.0f && h2 < 0.0f)
        *aimHeading += std::max(h1, h2);
    else if (h1 > 0.0f && h2 > 0.0f)
        *aimHeading += std::min(h1, h2);
    *aimHeading = std::fmod(*aimHeading, kTwoPi);
    // fmod keeps the sign of its first operand, so a negative heading needs one more full turn to
    // land in 0 to 2 pi.
    if (*aimHeading < 0.0f)
        *aimHeading += kTwoPi;
}

// Each call first moves the link memory on if the current lane point is passed, then picks an aim
// from the links ahead, and last turns aim and speed into controls.
void CTrafficControl::FollowRouteToPoint(CVehicleEntity* vehicle, float* steer, float* gas, float* brake,
                                         bool* handbrake)
{
    CVehicleDriveState& d = vehicle->driveState;
    auto nodeLoaded = [](CNodeAddress n) { return !n.IsNone() && CRoadNetwork::NodeAt(n) != nullptr; };
    if (!LoadedLink(d.currentNavLink) || !LoadedLink(d.nextNavLink) || !nodeLoaded(d.currentNode) ||
        !nodeLoaded(d.nextNode)) {
        // The controls are not written on this path, so the caller must have given them values
        // beforehand.
        d.SetFlag(DRIVE_FLAG_LOST_ROAD, true);
        return;
    }
    const bool bicycle = vehicle->vehicleKind == kBicycleKind;
    const CVec3 pos = vehicle->GetPosition();

    CVec3 l1, l2, d1, d2;
    LanePoint(CNavLinkAddress{d.currentNavLink}, d.currentLinkDir, d.currentLane, bicycle, &l1, &d1);
    LanePoint(CNavLinkAddress{d.nextNavLink}, d.nextLinkDir, d.nextLane, bicycle, &l2, &d2);
    const float m = Dist2(pos, l1);
    const float sx = l2.x - l1.x, sy = l2.y - l1.y;
    const float dot = sx * (pos.x - l1.x) + sy * (pos.y - l1.y);
    const float span = std::hypot(sx, sy);
    // The current point counts as passed when it is close, or when the vehicle lies within about
    // 45 degrees of the line from it to the next point. With points (0, 0) and (20, 0) and the
    // vehicle at (10, 3), the cosine is about 0.96, so it has passed. The product test keeps the
    // division from meeting zero.
    const bool passed = m < 8.0f || (dot > 0.0f && m < 12.0f) || (m * span > 0.0f && dot / (m * span) > 0.7f) ||
                        d.currentNavLink == d.nextNavLink;
    if (passed) {
        // Refilling below four nodes keeps the look-ahead supplied before the route runs out.
        if (d.routeNodeCount < 4) {
            CRoadNetwork::FindRoute(0, d.nextNode, d.routeNodes, &d.routeNodeCount,
                                    CVehicleDriveState::kRouteCapacity, nullptr, nullptr, pos, d.targetPoint, kRouteFar,
                                    kRouteFar, d.HasFlag(DRIVE_FLAG_ROUTE_OPTION), kExcludedRouteNode,
                                    vehicle->m_modelIndex == kRouteAmphibiousModel, false);
            if (d.routeNodeCount > 0) {
                d.DropFirstRouteNode();
                // The search starts at nextNode, so a node equal to it must not stay in front, or
                // the next link would run from a node to itself.
                if (d.routeNodeCount > 0 && d.routeNodes[0] == d.nextNode)
                    d.DropFirstRouteNode();
            }
        }
        // With no route left, the mission changes to its direct counterpart and the vehicle steers
        // straight at the target from this very call.
        if (d.routeNodeCount <= 0) {
            d.routeNodeCount = 0;
            CDriveMissions::FallBackToDirectTwin(d);
            SteerTowardsPoint(vehicle, nullptr, steer, gas, brake, handbrake, d.targetPoint.x, d.targetPoint.y);
            return;
        }
        // The node is copied before the drop changes the front of the list. The link is looked up
        // from the old nextNode, before ShiftLinkMemory replaces it.
        const CNodeAddress to = d.routeNodes[0];
        d.DropFirstRouteNode();
        ShiftLinkMemory(d, to, CRoadNetwork::NavLinkBetween(d.nextNode, to).value);
        // The new link may not be loaded yet; the vehicle then brakes fully with straight wheels,
        // since the code below dereferences both links.
        if (!LoadedLink(d.currentNavLink) || !LoadedLink(d.nextNavLink)) {
            *steer = 0.0f;
            *gas = 0.0f;
            *brake = 1.0f;
            *handbrake = false;
            return;
        }
    }

    // The links ahead: current, next and up to four along the route, each with its direction sign.
    uint16_t links[2 + kLookAheadLinks];
    int32_t signs[2 + kLookAheadLinks];
    int32_t count = 2;
    links[0] = d.currentNavLink;
    signs[0] = d.currentLinkDir;
    links[1] = d.nextNavLink;
    signs[1] = d.nextLinkDir;
    CNodeAddress from = d.nextNode;
    for (int32_t i = 0; i < d.routeNodeCount && count < 2 + kLookAheadLinks; ++i) {
        const CNodeAddress to = d.routeNodes[i];
        links[count] = CRoadNetwork::NavLinkBetween(from, to).value;
        signs[count] = DirectionFrom(from, to);
        ++count;
        from = to;
    }
    // Past the end this gives 0xFFFF, which EvaluateRouteCorner takes as "no link", so a short
    // route needs no special case.
    auto linkAt = [&](int32_t i) -> uint16_t { return i < count ? links[i] : 0xFFFF; };
    auto signAt = [&](int32_t i) { return i < count ? signs[i] : 1; };

    const CVec3 fwd = ForwardXY(vehicle);
    const float own = HeadingOfXY(fwd.x, fwd.y);
    // The factor 60 brings moveSpeed to the scale of cruiseSpeed, so 0.25 becomes 15. Only the
    // forward part counts, and reversing gives a negative v.
    const float v = CVec3::Dot(vehicle->moveSpeed, vehicle->m_matrix ? vehicle->m_matrix->forward : fwd) * 60.0f;
    const CNavLink* current = LoadedLink(d.currentNavLink);
    const CNavLink* next = LoadedLink(d.nextNavLink);
    const CVec3 currentRef = RefPoint(*current), nextRef = RefPoint(*next);

    float aim = own;
    float fraction = 1.0f;
    int32_t accepted = -1;
    // The first accepted corner wins, so a nearer one is not overruled by a later one.
    for (int32_t i = 0; i < kLookAheadLinks && i + 1 < count; ++i) {
        if (EvaluateRouteCorner(vehicle, linkAt(i), linkAt(i + 1), linkAt(i + 2), linkAt(i + 3), signAt(i),
                                signAt(i + 1), signAt(i + 2), signAt(i + 3), v, &aim, &fraction)) {
            accepted = i;
            break;
        }
    }
    if (accepted >= 0) {
        if (links[accepted] != d.currentNavLink)
            NarrowForLane(vehicle, d.nextNavLink, d.nextLinkDir, &aim, nextRef);
        NarrowForLane(vehicle, d.currentNavLink, d.currentLinkDir, &aim,
                      WeightedPoint(currentRef, nextRef, pos, 2.5f / 3.0f));
    } else {
        fraction = 1.0f;
        // Narrowing runs from the farthest link to the current one, because each step may override
        // the one before and the road under the vehicle must have the last word.
        for (int32_t i = count - 1; i >= 2; --i)
            if (const CNavLink* l = LoadedLink(links[i]))
                NarrowForLane(vehicle, links[i], signs[i], &aim, RefPoint(*l));
        NarrowForLane(vehicle, d.nextNavLink, d.nextLinkDir, &aim, nextRef);
        NarrowForLane(vehicle, d.currentNavLink, d.currentLinkDir, &aim, WeightedPoint(currentRef, nextRef, pos, 0.5f));
    }

    aim = SteerAroundObstacles(vehicle, nullptr, aim, own, 2.0f);
    const float limit = MaxSteerForSpeed(vehicle);
    // The steering is clamped, but turn keeps the full angle, which decides below whether gas is
    // allowed.
    const float turn = WrapAngleRadians(aim - own);
    *steer = std::clamp(turn, -limit, limit);

    float allowed = 1.0f;
    // A light junction sets the wanted speed to 0, which the code below turns into braking.
    if (CTrafficLights::IsEnteringLightJunction(vehicle)) {
        MarkWaiting(vehicle);
        allowed = 0.0f;
    }
    // The corner fraction scales the cruise speed: 20 with 0.7 gives 14.
    const float wanted = std::min(allowed, fraction) * d.cruiseSpeed;
    const float diff = wanted - v;
    *handbrake = false;
    *brake = 0.0f;
    *gas = 0.0f;
    // At a wanted stop the brake is full. Otherwise, at 6 above the wanted speed a car brakes at
    // 0.3 and a bicycle at 0.4. Above speed 7 with a turn beyond the steering limit, a vehicle
    // below its wanted speed gets neither gas nor brake and coasts.
    if (wanted < 0.05f && diff < 0.03f) {
        *brake = 1.0f;
    } else if (diff <= 0.0f) {
        *brake = bicycle ? std::min(-diff / 15.0f, 1.0f) : std::min(-diff / 20.0f, 0.5f);
    } else if (v <= 7.0f || std::fabs(turn) <= limit) {
        *gas = std::min(v < 2.0f ? diff * 0.25f : diff * 0.125f, 1.0f);
        PushBicycle(vehicle, diff);
    }
}
