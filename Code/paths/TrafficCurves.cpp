// Path-coupled driving: ordinary traffic is placed each frame on a curve between the lane points of its current and
// next links, at the fraction of the link's travel time that has passed.
#include <algorithm>
#include <climits>
#include <cmath>

#include "Code/Core/FrameClock.h"
#include "Code/Core/MathConstants.h"
#include "Code/Core/WorldGrid.h"
#include "Code/gameplay/TrafficLights.h"
#include "Code/paths/DriveMissions.h"
#include "Code/paths/TrafficControl.h"
#include "Code/paths/TrafficShared.h"
#include "Code/streaming/Collision.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/vehicles/VehicleEntity.h"

using namespace traffic;

namespace {

constexpr float kThird = 1.0f / 3.0f;
constexpr float kLaneWidth = 5.4f;
constexpr float kBicycleLaneShift = 1.458f;
// Caps how far from the corner, along each line, the rounding may begin and end.
constexpr float kMaxCurveCorner = 5.0f;

// Zero for parallel vectors, positive when b points to the left of a.
float Cross2D(const CVec3& a, const CVec3& b) { return a.x * b.y - a.y * b.x; }

// How much a curve between the two lane points bends: 1/3 for opposed directions, falling to 0 for parallel ones
// on one line.
float BendFactor(const CVec3& a, const CVec3& b, const CVec3& dirA, const CVec3& dirB)
{
    // The cosine of the angle between the directions, as long as both are about unit length. The
    // result stays between 0 and 1/3, so the callers' division by 1 - f stretches a distance by
    // 1.5 at most.
    const float e = dirA.x * dirB.x + dirA.y * dirB.y;
    if (e <= 0.0f)
        return kThird;
    // Nearly parallel lanes bend only as far as they are offset sideways: an offset of 3 over a
    // span of 10 gives 0.3 / 3 = 0.1.
    if (e > 0.7f) {
        const float span = Dist2D(a, b);
        if (span <= 0.0f)
            return 0.0f;
        // Distance from A to the line through B along dirB.
        const float len = std::sqrt(dirB.x * dirB.x + dirB.y * dirB.y);
        const float off = len > 0.0f ? std::fabs(Cross2D(dirB, a - b)) / len : span;
        return off / span * kThird;
    }
    // Falls evenly from 1/3 at a right angle to 0 at a cosine of 0.7; a cosine of 0.35 gives about
    // 0.17.
    return (1.0f - e / 0.7f) * kThird;
}

// Whether the lines A + t dirA and B - r dirB meet with t > 0 and r > 0; gives t and r.
bool LinesMeetAhead(const CVec3& a, const CVec3& b, const CVec3& dirA, const CVec3& dirB, float* t, float* r)
{
    const float c = Cross2D(dirA, dirB);
    // Parallel lines leave t and r unwritten, so callers set them to zero first.
    if (c == 0.0f)
        return false;
    // With A (0,0) heading (1,0) and B (10,5) heading (0,1), c is 1, t is 10 and r is 5: the lines
    // meet at (10,0), 10 ahead of A and 5 before B.
    const CVec3 ab = b - a;
    *t = Cross2D(ab, dirB) / c;
    *r = Cross2D(dirA, ab) / c;
    return *t > 0.0f && *r > 0.0f;
}

bool LinksLoaded(const CVehicleDriveState& d)
{
    const CNavLinkAddress cur{d.currentNavLink}, next{d.nextNavLink};
    return !cur.IsNone() && !next.IsNone() && CRoadNetwork::IsAreaLoaded(cur.Area()) &&
           CRoadNetwork::IsAreaLoaded(next.Area());
}

// The curve length between the lane points of the vehicle's present links (no bicycle shift).
float PresentCurveLength(const CVehicleDriveState& d)
{
    CVec3 a, b, dirA, dirB;
    LanePoint(CNavLinkAddress{d.currentNavLink}, d.currentLinkDir, d.currentLane, false, &a, &dirA);
    LanePoint(CNavLinkAddress{d.nextNavLink}, d.nextLinkDir, d.nextLane, false, &b, &dirB);
    return CTrafficControl::CurveLength(a, b, dirA, dirB);
}

// 1000 / speed x length as a link duration, kept within the record's range.
int32_t DurationFor(float speed, float length)
{
    const float ms = 1000.0f / speed * length;
    // Written as a negated test so that a NaN also ends up at the minimum of 10.
    if (!(ms >= 10.0f))
        return 10;
    // The limit is checked before the cast, because converting a float beyond the int range is
    // undefined.
    return ms >= static_cast<float>(INT_MAX / 2) ? INT_MAX / 2 : static_cast<int32_t>(ms);
}

// The direction of a link for the curve, turned a little per vehicle so that cars on one lane do not drive exactly
// in each other's tracks.
CVec3 SpreadDirection(const CVec3& dir, uint16_t link, uint16_t seed)
{
    // The low three bits shift x and the next three shift y, each by -3 to 4 steps of 0.009. For k
    // = 13 that is +0.018 and -0.018. The sum depends only on link and seed, so a car keeps its
    // own track from frame to frame instead of jittering.
    const int32_t k = link + seed;
    CVec3 out(dir.x + ((k & 7) - 3) * 0.009f, dir.y + (((k >> 3) & 7) - 3) * 0.009f, dir.z);
    out.MakeUnit();
    return out;
}

// The ground height at one end of the vehicle: the cached triangle within the window, else a short and then a long
// vertical line test. False when all fail.
bool EndHeight(CVehicleEntity* vehicle, CCollisionHitTriangle& triangle, float x, float y, float expected,
               float window, float* height)
{
    CVec3 hit;
    if (CCollisionTests::RecheckVerticalTriangle(CVec3(x, y, expected + window), hit, triangle, expected - window) &&
        hit.z >= expected - window) {
        *height = hit.z;
        // Returns without resetting groundProbeCount: only a line-test hit does that, which is how
        // PlaceOnCurve notices that the cached triangle has been used for long.
        return true;
    }
    CCollisionContact contact{};
    CWorldEntity* entity = nullptr;
    // The short test starts just 1.5 above the expected height, so that a surface higher up, such
    // as a bridge over the road, is not taken for the ground. The longer one runs only if this
    // finds nothing.
    bool found = CWorldGrid::TraceVertical(CVec3(x, y, expected + 1.5f), contact, entity, true, false, false, true,
                                           false, expected - 2.0f, false, &triangle);
    if (!found)
        found = CWorldGrid::TraceVertical(CVec3(x, y, expected + window), contact, entity, true, false, false, true,
                                          false, expected - window, false, &triangle);
    if (!found)
        return false;
    *height = contact.point.z;
    vehicle->groundEntity = entity;
    if (entity) {
        // Bits 30 and 31 follow the entity the vehicle stands on. They are cleared first, so a bit
        // that the new ground lacks does not linger from the old one.
        constexpr uint64_t kCopied = (1ull << 30) | (1ull << 31);
        vehicle->m_flags = (vehicle->m_flags & ~kCopied) | (entity->m_flags & kCopied);
    }
    vehicle->driveState.groundProbeCount = 0;
    return true;
}

} // namespace

void traffic::LanePoint(CNavLinkAddress link, int32_t dir, int32_t lane, bool bicycle, CVec3* point,
                        CVec3* direction)
{
    const CNavLink* l = CRoadNetwork::NavLinkAt(link);
    // Both outputs are still filled, with a unit direction, so callers can go on calculating
    // without a check.
    if (!l) {
        *point = CVec3(0.0f, 0.0f, 0.0f);
        *direction = CVec3(1.0f, 0.0f, 0.0f);
        return;
    }
    // dir is 1 or -1 and turns the direction round. The sideways offset below uses the turned
    // direction, so each way of travel gets its lanes on its own right-hand side: heading (1,0)
    // with offset 5.4 shifts y by -5.4, heading (-1,0) by +5.4. Height is left at 0 and comes
    // later from the ground tests.
    const float dx = l->dirX * 0.01f * dir, dy = l->dirY * 0.01f * dir;
    float offset = (CRoadNetwork::LaneOffset(*l) + lane) * kLaneWidth;
    if (bicycle)
        offset += kBicycleLaneShift;
    *point = CVec3(l->posX * 0.125f + dy * offset, l->posY * 0.125f - dx * offset, 0.0f);
    *direction = CVec3(dx, dy, 0.0f);
}

float CTrafficControl::CurveLength(const CVec3& a, const CVec3& b, const CVec3& dirA, const CVec3& dirB)
{
    // Takes the same two branches as CurvePoint, and they must stay alike, because link durations
    // come from this length while positions come from there.
    const float f = BendFactor(a, b, dirA, dirB);
    float t = 0.0f, r = 0.0f;
    if (LinesMeetAhead(a, b, dirA, dirB, &t, &r)) {
        const float u = std::min(std::min(t, r), kMaxCurveCorner);
        // Adds up to t + r, the way through the unrounded corner: t = 10 and r = 5 give 15.
        return (t - u) + (r - u) + 2.0f * u;
    }
    return Dist2D(a, b) / (1.0f - f);
}

void CTrafficControl::CurvePoint(const CVec3& a, const CVec3& b, const CVec3& dirA, const CVec3& dirB,
                                 float duration, CVec3* position, CVec3* velocity, float fraction)
{
    // A late frame or a start time still ahead of the clock would otherwise place the vehicle
    // beyond the ends of the curve.
    fraction = std::clamp(fraction, 0.0f, 1.0f);
    const float f = BendFactor(a, b, dirA, dirB);
    float length;
    float t = 0.0f, r = 0.0f;
    if (LinesMeetAhead(a, b, dirA, dirB, &t, &r)) {
        // Straight to the corner, a blend round it, straight on from it.
        const float u = std::min(std::min(t, r), kMaxCurveCorner);
        // With t = 10 and r = 5, u is 5, so m = 5, o = 0 and arc = 10. At fraction 0.5, w is 7.5,
        // which lies a quarter of the way round the blend.
        const float m = t - u, o = r - u, arc = 2.0f * u;
        const float total = m + arc + o;
        const float w = fraction * total;
        if (w < m) {
            *position = a + dirA * w;
        } else if (w < m + arc) {
            // At s = 0 the blend gives the end of the first straight and at s = 1 the start of the
            // second, so the three pieces join without a jump. arc cannot be zero here, as t and r
            // are both positive.
            const float s = (w - m) / arc;
            *position = (a + dirA * m + dirA * (s * u)) * (1.0f - s) + (b - dirB * o - dirB * ((1.0f - s) * u)) * s;
        } else {
            *position = b + dirB * (w - total);
        }
        length = total;
    } else {
        // An S-shaped blend of the two lines.
        const float span = Dist2D(a, b);
        const float l = span / (1.0f - f);
        float blend = 0.5f, along = 0.0f;
        if (l >= 0.00001f) {
            // blend eases from 0 to 1 while along grows from 0 to span, so the curve starts
            // exactly at A and ends exactly at B. The sine term is zero at both ends and only
            // shifts progress in between.
            blend = 0.5f - 0.5f * std::cos(kPi * fraction);
            along = (2.0f - 2.0f * f) * 0.5f * fraction * l + f * l / (2.0f * kPi) * std::sin(2.0f * kPi * fraction);
        }
        *position = (a + dirA * along) * (1.0f - blend) + (b + dirB * (along - span)) * blend;
        length = span;
    }
    if (duration > 0.0f) {
        // The duration is in milliseconds, so this is distance per second; ProcessPathCoupled
        // turns it into the per-frame unit of moveSpeed.
        const float scale = length / (duration / 1000.0f);
        velocity->x = scale * ((1.0f - fraction) * dirA.x + fraction * dirB.x);
        velocity->y = scale * ((1.0f - fraction) * dirA.y + fraction * dirB.y);
    } else {
        velocity->x = velocity->y = 0.0f;
    }
    velocity->z = 0.0f;
}

// Puts the front on the given point, lets the rear trail behind it as a towed axle would, then
// builds the whole matrix from the two ends and the ground under them. Without a collision shape
// of positive length the vehicle stays where it is.
void CTrafficControl::PlaceOnCurve(CVehicleEntity* vehicle, const CVec3& front)
{
    const CCollisionShape* shape = vehicle->GetCollisionShape();
    if (!shape)
        return;
    const float d = (shape->box.max.y - shape->box.min.y) * 0.95f;
    if (!(d > 0.0f))
        return;
    if (!vehicle->m_matrix)
        vehicle->EnsureMatrix();
    CPlacementMatrix& m = *vehicle->m_matrix;
    // Copies, not references: the matrix is overwritten below, and the old forward is needed again
    // at the end for the steering angle.
    const CVec3 oldForward = m.forward;
    const CVec3 pos = m.position;

    // The rear end: where the circle of the wheelbase round the new front meets the line the rear runs along.
    const CVec3 rear0 = pos - oldForward * (d * 0.5f);
    CVec3 along(oldForward.x, oldForward.y, 0.0f);
    along.MakeUnit();
    CVec3 rear;
    const CVec3 fromFront(rear0.x - front.x, rear0.y - front.y, 0.0f);
    // Solves |fromFront + s * along| = d for s. With d = 4 and the front moved 1 straight ahead,
    // fromFront is -5 along the line, b = -5 and root = 4, so s is 1 or 9. The smaller step is the
    // rear following; the larger would put it ahead of the front.
    const float b = fromFront.x * along.x + fromFront.y * along.y;
    const float disc = b * b - (fromFront.x * fromFront.x + fromFront.y * fromFront.y - d * d);
    if (disc >= 0.0f) {
        const float root = std::sqrt(disc);
        const float s1 = -b - root, s2 = -b + root;
        const float s = std::fabs(s1) <= std::fabs(s2) ? s1 : s2;
        rear = CVec3(rear0.x + along.x * s, rear0.y + along.y * s, 0.0f);
    } else {
        // The line misses the circle when the front has jumped too far sideways. The rear is then
        // set at distance d from the front, towards its old place.
        CVec3 back = fromFront;
        back.MakeUnit();
        rear = CVec3(front.x + back.x * d, front.y + back.y * d, 0.0f);
    }

    // Heights of both ends, the window widening after many placements without a line-test hit.
    CVehicleDriveState& ds = vehicle->driveState;
    const float window = static_cast<int8_t>(ds.groundProbeCount) > 16 ? 100.0f : 3.0f;
    ++ds.groundProbeCount;
    float frontHeight = pos.z + d * oldForward.z * 0.5f;
    float rearHeight = pos.z - d * oldForward.z * 0.5f;
    // Kept apart from the heights, since EndHeight writes into those.
    const float frontExpected = frontHeight, rearExpected = rearHeight;
    // A failed end keeps its previous height, which is the expected one.
    EndHeight(vehicle, vehicle->pathGroundTriangles[0], front.x, front.y, frontExpected, window, &frontHeight);
    EndHeight(vehicle, vehicle->pathGroundTriangles[1], rear.x, rear.y, rearExpected, window, &rearHeight);

    const float pitch = std::atan((frontHeight - rearHeight) / d);
    const float cp = std::cos(pitch);
    // Front and rear are d apart on the ground, so this is a level unit vector: the vehicle
    // pitches with the road but never rolls. Scaling by cp keeps forward at unit length too.
    const CVec3 right((front.y - rear.y) / d, -(front.x - rear.x) / d, 0.0f);
    const CVec3 forward(-right.y * cp, right.x * cp, std::sin(pitch));
    m.right = right;
    m.forward = forward;
    m.up = CVec3::Cross(right, forward);
    m.position = CVec3((front.x + rear.x) * 0.5f, (front.y + rear.y) * 0.5f,
                       (frontHeight + rearHeight) * 0.5f + vehicle->RideHeight());
    // Derived from how far the heading turned in this placement, since no steering drives the
    // vehicle here. A left turn of 0.02 radians gives about 0.2.
    vehicle->steerAngle = std::clamp(-10.0f * CVec3::Cross(forward, oldForward).z, -0.5f, 0.5f);
}

float CTrafficControl::RoadHeightAt(const CVehicleEntity* vehicle, float x, float y)
{
    const CRoadNode* c = CRoadNetwork::NodeAt(vehicle->driveState.currentNode);
    const CRoadNode* n = CRoadNetwork::NodeAt(vehicle->driveState.nextNode);
    if (!c || !n)
        return 0.0f;
    const float dc = std::hypot(x - c->X(), y - c->Y());
    const float dn = std::hypot(x - n->X(), y - n->Y());
    if (dc + dn <= 0.0f)
        return c->Z();
    // Each node's height is weighted by the distance to the other, so the nearer one counts more.
    // At 10 from a node of height 4 and 30 from one of height 8, the result is (4 * 30 + 8 * 10) /
    // 40 = 5.
    return (c->Z() * dn + n->Z() * dc) / (dc + dn);
}

void CTrafficControl::SetPathSpeed(CVehicleEntity* vehicle, float speed)
{
    CVehicleDriveState& d = vehicle->driveState;
    // The floor keeps the divisions by pathSpeed finite, so a stopped vehicle really creeps at
    // 0.01.
    d.pathSpeed = std::max(speed, 0.01f);
    if (!LinksLoaded(d))
        return;
    const uint32_t now = CFrameClock::gameTimeMs;
    // The difference is taken unsigned and then read as signed, so it survives a clock wrap and a
    // start time slightly in the future.
    const float p = d.linkDuration > 0
                        ? static_cast<float>(static_cast<int32_t>(now - d.linkStartTime)) / d.linkDuration
                        : 0.0f;
    d.linkDuration = DurationFor(d.pathSpeed, PresentCurveLength(d));
    // Moves the start so that the fraction travelled stays the same; otherwise the vehicle would
    // jump along the curve at each speed change. Halfway through 2000 ms, halving the speed gives
    // 4000 ms and a start 2000 ms ago.
    d.linkStartTime = static_cast<uint32_t>(static_cast<int64_t>(now - p * d.linkDuration));
}

void CTrafficControl::UpdatePathSpeed(CVehicleEntity* vehicle)
{
    CVehicleDriveState& d = vehicle->driveState;
    // Lights and obstacles are looked at every fourth frame, and m_random spreads the vehicles
    // over those frames. In between, the speed keeps moving towards the last target.
    if (((CFrameClock::frameCounter + vehicle->m_random) & 3) == 0) {
        if (CTrafficLights::ShouldStop(vehicle, false) ||
            CTrafficLights::IsEnteringLightJunction(vehicle)) {
            MarkWaiting(vehicle);
            d.pathTargetSpeed = 0.0f;
        } else {
            d.pathTargetSpeed = SlowForObstacles(vehicle);
        }
    }
    const float s = d.pathSpeed, t = d.pathTargetSpeed;
    if (t == s || (t < s && s == 0.0f))
        return;
    // Braking is 14 times as quick as speeding up, and neither passes the target.
    const float step = CFrameClock::timeStep;
    float speed;
    if (t < s)
        speed = s < 0.1f ? 0.0f : std::max(s - 0.7f * step, t);
    else
        speed = std::min(s + 0.05f * step, t);
    SetPathSpeed(vehicle, speed);
}

void CTrafficControl::ProcessPathCoupled(CVehicleEntity* vehicle)
{
    CVehicleDriveState& d = vehicle->driveState;
    if (!LinksLoaded(d) || !CRoadNetwork::NodeAt(d.currentNode) || !CRoadNetwork::NodeAt(d.nextNode)) {
        // Once set, the flag stops placement here on later frames as well; ProcessVehicleAI clears
        // it when the roads around are loaded again.
        d.SetFlag(DRIVE_FLAG_LOST_ROAD, true);
        return;
    }
    if (d.HasFlag(DRIVE_FLAG_LOST_ROAD))
        return;

    const uint32_t now = CFrameClock::gameTimeMs;
    if (d.manoeuvre == DriveManoeuvre::Wait || d.manoeuvre == DriveManoeuvre::Brake) {
        vehicle->moveSpeed = CVec3(0.0f, 0.0f, 0.0f);
        SetPathSpeed(vehicle, 0.0f);
        // Both times are renewed so that the wait just served does not count as time spent blocked
        // or standing still.
        if (now > d.manoeuvreEndTime) {
            d.manoeuvre = DriveManoeuvre::None;
            d.lastUnblockedTime = now;
            d.lastMovingTime = now;
        }
        return;
    }
    // Unlike a wait, this has no end time here and holds until the manoeuvre is changed elsewhere.
    if (d.manoeuvre == DriveManoeuvre::Marker12) {
        vehicle->moveSpeed = CVec3(0.0f, 0.0f, 0.0f);
        SetPathSpeed(vehicle, 0.0f);
        return;
    }

    UpdatePathSpeed(vehicle);
    if (static_cast<int32_t>(now - d.linkStartTime) >= d.linkDuration)
        AdvanceLink(vehicle);
    // Choosing the next link can switch the vehicle to physics, for instance to turn back, and it
    // must then no longer be placed on the curve.
    if (vehicle->GetStatus() == VEHICLE_STATUS_PHYSICS)
        return;
    // The advance may have left the road.
    if (!LinksLoaded(d))
        return;

    const bool bicycle = vehicle->vehicleKind == 10;
    CVec3 a, b, dirA, dirB;
    LanePoint(CNavLinkAddress{d.currentNavLink}, d.currentLinkDir, d.currentLane, bicycle, &a, &dirA);
    LanePoint(CNavLinkAddress{d.nextNavLink}, d.nextLinkDir, d.nextLane, bicycle, &b, &dirB);
    // Only the placement uses the spread directions; link durations are computed from the plain
    // lane directions.
    dirA = SpreadDirection(dirA, d.currentNavLink, vehicle->m_random);
    dirB = SpreadDirection(dirB, d.nextNavLink, vehicle->m_random);

    const float fraction =
        d.linkDuration > 0 ? static_cast<float>(static_cast<int32_t>(now - d.linkStartTime)) / d.linkDuration : 1.0f;
    CVec3 position, velocity;
    CurvePoint(a, b, dirA, dirB, static_cast<float>(d.linkDuration), &position, &velocity, fraction);
    PlaceOnCurve(vehicle, position);
    if (d.currentNavLink != d.nextNavLink)
        vehicle->moveSpeed = velocity * (1.0f / 60.0f);
}
