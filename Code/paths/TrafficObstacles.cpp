// Obstacles: the slow-down for what lies ahead of an AI vehicle, the ped warnings and the steering around obstacles.
// Every scan walks the repeat cells covering a square and stamps each entity with the grid's visit counter, so an
// entity listed in several cells is handled once; scans must not nest.
#include <algorithm>
#include <cmath>

#include "Code/Core/EntityPools.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/GeneralMaths.h"
#include "Code/Core/MathConstants.h"
#include "Code/Core/NameKey.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/WorldGrid.h"
#include "Code/ai/EventTypes.h"
#include "Code/ai/PedMind.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/paths/DriveMissions.h"
#include "Code/paths/TrafficControl.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/ModelDef.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/vehicles/VehicleEntity.h"

namespace {

// Six degrees in radians. With kMaxEdgeSteps, one test of one vehicle can move an edge of the
// window by at most 48 degrees.
constexpr float kSteerStep = 0.10471976f;
constexpr int32_t kMaxEdgeSteps = 8;
// Each pass can only widen the window, but an obstacle that touches every heading would widen it for ever.
constexpr int32_t kMaxSteerPasses = 16;
constexpr uint64_t kVehicleFlagScanned = 1ull << 13;

// The repeat cells covering a square round a point.
struct CCellRange {
    // Inclusive column and row limits. They are clamped, so a square reaching past the edge of the
    // grid still gives valid cells.
    int32_t c0, c1, r0, r1;
    CCellRange(const CVec3& p, float half)
    {
        c0 = CWorldGrid::ClampSector(CWorldGrid::SectorColumn(p.x - half));
        c1 = CWorldGrid::ClampSector(CWorldGrid::SectorColumn(p.x + half));
        r0 = CWorldGrid::ClampSector(CWorldGrid::SectorRow(p.y - half));
        r1 = CWorldGrid::ClampSector(CWorldGrid::SectorRow(p.y + half));
    }
};

// Cells reach beyond the square that selected them, so the entity tests use this to drop what lies
// outside it.
bool InSquare(const CVec3& p, const CVec3& centre, float half)
{
    return p.x > centre.x - half && p.x < centre.x + half && p.y > centre.y - half && p.y < centre.y + half;
}

// True the first time a scan meets the entity; only entities that take part in collisions count.
bool Visit(CWorldEntity* e, uint16_t mark)
{
    // The stamp is written before the collision flag is looked at, so an entity that does not
    // count is also turned away at once in its other cells.
    if (e->m_scanMark == mark)
        return false;
    e->m_scanMark = mark;
    return (e->m_flags & ENTITY_FLAG_USES_COLLISION) != 0;
}

// A vehicle's collision box: half-width, half-length and rear extent.
struct CBoxExtent {
    float w = 1.0f, l = 2.0f, r = -2.0f;
};
// Front and rear are kept apart because a model's origin need not be in the middle; the width is
// taken as symmetrical. Without a shape the defaults stand.
CBoxExtent ExtentOf(const CWorldEntity* e)
{
    CBoxExtent out;
    if (const CCollisionShape* s = e->GetCollisionShape()) {
        out.w = s->box.max.x;
        out.l = s->box.max.y;
        out.r = s->box.min.y;
    }
    return out;
}

// An entity without a matrix has only a heading, where 0 faces +y and positive angles turn
// anticlockwise: a quarter turn gives (-1, 0). RightOf follows the same convention.
CVec3 ForwardOf(const CWorldEntity* e)
{
    if (e->m_matrix)
        return e->m_matrix->forward;
    const float h = e->m_placement.heading;
    return CVec3(-std::sin(h), std::cos(h), 0.0f);
}
CVec3 RightOf(const CWorldEntity* e)
{
    if (e->m_matrix)
        return e->m_matrix->right;
    const float h = e->m_placement.heading;
    return CVec3(std::cos(h), std::sin(h), 0.0f);
}
float UpZOf(const CWorldEntity* e) { return e->m_matrix ? e->m_matrix->up.z : 1.0f; }

// The horizontal part of a direction, normalised; (1, 0) when it has none.
CVec3 Flat(const CVec3& v)
{
    CVec3 out(v.x, v.y, 0.0f);
    const float len = std::sqrt(out.x * out.x + out.y * out.y);
    return len > 0.0f ? out * (1.0f / len) : CVec3(1.0f, 0.0f, 0.0f);
}

float Dot2(const CVec3& a, const CVec3& b) { return a.x * b.x + a.y * b.y; }

// Into [0, 2 pi).
float WrapHeading(float a)
{
    a = std::fmod(a, kTwoPi);
    return a < 0.0f ? a + kTwoPi : a;
}
// Into [-pi, pi).
float WrapDifference(float a)
{
    // fmod keeps the sign of its first argument, hence the correction for negatives. As an
    // example, 3.5 becomes 6.64, then 0.36, then about -2.78: the short way round.
    a = std::fmod(a + kPi, kTwoPi);
    if (a < 0.0f)
        a += kTwoPi;
    return a - kPi;
}

bool IsPlayerVehicle(const CVehicleEntity* v) { return v == CPlayerRecord::GetVehicle(-1, false); }

// The earliest time (0..1 s) at which two vehicle boxes meet: a corner of the other, moving with rv, crossing this
// vehicle's front face, or a front corner of this one, moving with -rv, entering the other's box.
float TimeToContact(const CVec3& ownPos, const CVec3& f, const CBoxExtent& own, const CVec3& otherPos,
                    const CVec3& g, const CBoxExtent& other, const CVec3& rv)
{
    // Also the value returned when neither test finds a contact.
    float t = 1.0f;
    const CVec3 rf(f.y, -f.x, 0.0f), rg(g.y, -g.x, 0.0f);
    const float vy = Dot2(rv, f), vx = Dot2(rv, rf);
    // Corners can reach the front face only while the gap is closing.
    if (vy < 0.0f) {
        const float xs[2] = {-other.w, other.w}, ys[2] = {other.r, other.l};
        for (float cx : xs)
            for (float cy : ys) {
                const CVec3 corner = otherPos + rg * cx + g * cy - ownPos;
                const float yf = Dot2(corner, f), xf = Dot2(corner, rf);
                // This corner is already behind the front face, so it cannot cross it from ahead.
                if (yf < own.l)
                    continue;
                // A corner 12 ahead of a front face at 2, closing at 20 a second, arrives after
                // 0.5 s. It counts only if its sideways drift by then leaves it within the
                // half-width.
                const float at = (yf - own.l) / -vy;
                if (at < t && std::fabs(xf + vx * at) <= own.w)
                    t = at;
            }
    }
    // The same motion seen from the other vehicle. This catches a front corner running into a long
    // side whose own corners pass clear of this vehicle's front.
    const float ux = -Dot2(rv, rg), uy = -Dot2(rv, g);
    for (float cx : {-own.w, own.w}) {
        const CVec3 corner = ownPos + rf * cx + f * own.l - otherPos;
        const float p[2] = {Dot2(corner, rg), Dot2(corner, g)};
        const float v[2] = {ux, uy};
        const float lo[2] = {-other.w, other.r}, hi[2] = {other.w, other.l};
        float enter = -1.0e30f, exit = 1.0e30f;
        bool miss = false;
        for (int32_t axis = 0; axis < 2 && !miss; ++axis) {
            // No movement along this axis: the corner is either between the two faces for the
            // whole time or never.
            if (v[axis] == 0.0f) {
                miss = p[axis] < lo[axis] || p[axis] > hi[axis];
                continue;
            }
            float t1 = (lo[axis] - p[axis]) / v[axis], t2 = (hi[axis] - p[axis]) / v[axis];
            if (t1 > t2)
                std::swap(t1, t2);
            // The corner is inside the box only while it is between both pairs of faces, so the
            // latest entry and the earliest exit bound the contact.
            enter = std::max(enter, t1);
            exit = std::min(exit, t2);
        }
        // An exit before 0 is a contact already over. A corner that starts inside has a negative
        // entry, which becomes 0.
        if (!miss && enter <= exit && exit >= 0.0f && enter < t)
            t = std::max(enter, 0.0f);
    }
    return t;
}

// What one scan shares between its entity tests.
struct CSlowScan {
    CVehicleEntity* vehicle;
    CVec3 pos;
    CVec3 forward;
    CVec3 right;
    CBoxExtent box;
    float half;
    float top;
    // Lowest speed asked for so far. It starts at top, and the entity tests pull it down.
    float found;
    uint8_t style;
    uint32_t now;
};

void SlowForVehicle(CSlowScan& s, CVehicleEntity* other)
{
    if (other == s.vehicle)
        return;
    const CVec3 centre = other->GetBoundingSphereCentre();
    if (!InSquare(centre, s.pos, s.half) || std::fabs(centre.z - s.pos.z) >= 10.0f)
        return;
    const CVec3 f = Flat(s.forward);
    const float along = Dot2(centre - s.pos, f);
    // Compares heights along the slope this vehicle is on, so a car further up the same hill
    // counts and one on a bridge above does not. With forward.z at 0.2, a car 10 ahead is expected
    // 2 higher.
    if (std::fabs(centre.z - (s.pos.z + along * s.forward.z)) >= 3.0f)
        return;
    const CVec3 otherPos = other->GetPosition();
    if (Dot2(otherPos - s.pos, f) < 0.0f)
        return;
    const CVec3 g = Flat(ForwardOf(other));
    // Uses the speed the vehicle would like to have, not its present one. A vehicle that has
    // already stopped thus still sees the contact and does not creep forward.
    const CVec3 rv = other->moveSpeed * 60.0f - f * s.top;
    const float t = TimeToContact(s.pos, f, s.box, otherPos, g, ExtentOf(other), CVec3(rv.x, rv.y, 0.0f));
    if (t < 0.0f || t >= 1.5f)
        return;

    CVehicleDriveState& d = s.vehicle->driveState;
    d.SetFlag(DRIVE_FLAG_BLOCKED_BY_VEHICLE, true);
    d.SetBlockingVehicle(other);
    // 1 / top is the time needed for one unit at full speed, so this stops within 1 unit of
    // contact and allows at most 1 within 3 units. Beyond that the speed grows with t: 0.85 s at
    // top 20 gives 0.65 * 0.77 * 20, about 10.
    if (t < 1.0f / s.top)
        s.found = 0.0f;
    else if (t < 3.0f / s.top)
        s.found = std::min(s.found, 1.0f);
    else
        s.found = std::min(s.found, std::max((t - 0.2f) * 0.7692308f, 0.0f) * s.top);

    // Two vehicles stuck nose to nose: the one earlier in the pool gives way.
    CEntityPool* pool = CEntityPools::ms_vehiclePool;
    // Both must have stood for over 15 seconds and face each other within 60 degrees of head-on.
    // Comparing pool positions lets only one of the pair move, and the player's vehicle is never
    // expected to answer.
    if (t < 0.5f && s.now - d.lastMovingTime > 15000 && s.now - other->driveState.lastMovingTime > 15000 &&
        pool->IndexOf(s.vehicle) < pool->IndexOf(other) && !IsPlayerVehicle(other) &&
        CVec3::Dot(s.forward, ForwardOf(other)) < -0.5f) {
        // Lifts the limit set just above to a fifth of top, so the vehicle can edge round the
        // other. Entities met later in the scan can still lower it.
        s.found = std::max(s.found, s.top * 0.2f);
        if (s.vehicle->GetStatus() == VEHICLE_STATUS_TRAFFIC)
            CTrafficControl::SwitchToPhysicalDriving(s.vehicle);
        d.driveStyle = DriveStyle::Evasive;
        d.manoeuvreEndTime = s.now + 1000;
    }
}

void StartManoeuvre(CVehicleDriveState& d, int8_t manoeuvre, uint32_t until)
{
    d.manoeuvre = manoeuvre;
    d.manoeuvreEndTime = until;
}

void WarnPed(CVehicleEntity* vehicle, CPedEntity* ped)
{
    if (!ped->mind)
        return;
    ped->mind->eventQueue.Post(CEventVehicleComing(vehicle), 0);
}

// Does two separate jobs: lowers the speed for a ped in the way, for certain driving styles only,
// and warns peds the vehicle is about to hit. WarnPedsAround calls it for the second job alone.
void SlowForPed(CSlowScan& s, CPedEntity* ped)
{
    const CVec3 p = ped->GetPosition();
    if (!InSquare(p, s.pos, s.half) || std::fabs(p.z - s.pos.z) >= 6.0f)
        return;
    const CVec3 f = Flat(s.forward);
    if (std::fabs(p.z - (s.pos.z + Dot2(p - s.pos, f) * s.forward.z)) >= 3.0f)
        return;
    CVehicleEntity* v = s.vehicle;
    CVehicleDriveState& d = v->driveState;
    const CVec3 rel = p - s.pos;
    const float g = CVec3::Dot(rel, s.forward);
    const float halfLength = s.box.l;
    const float halfWidth = s.box.w * (v->physicsClass == 9 ? 1.6f : 1.0f);
    const float lateral = std::fabs(CVec3::Dot(rel, s.right));
    const float fs = CVec3::Dot(v->moveSpeed, s.forward);

    const uint8_t style = s.style;
    if (style == 0 || style == 1 || style == 4 || style == 6) {
        // A vehicle the player steers by remote control does not slow for the player's own ped.
        const bool remotePlayer =
            ped == CPlayerRecord::GetPed(-1) && v == CPlayerRecord::Get(-1).remoteVehicle;
        const float gap = g - halfLength;
        // The gap must be positive and below 200 frames of forward travel, so a standing or
        // reversing vehicle is not slowed here. At 0.05 per frame the reach is 10 units, and it
        // never exceeds 13.
        if (g > halfLength && !remotePlayer && gap < fs * 200.0f && gap < 13.0f && lateral <= halfWidth + 0.5f) {
            // Falls in proportion to the gap but not below 1: at top 20, a gap of 7.5 gives 10.
            // Coming to a full halt is left to the manoeuvres below.
            s.found = std::min(s.found, std::max(std::max(gap - 1.0f, 0.0f) / 13.0f * s.top, 1.0f));
            d.SetFlag(DRIVE_FLAG_PED_AHEAD, true);
            if (gap < 4.0f)
                StartManoeuvre(d, DriveManoeuvre::Wait, s.now + 4000);
            // Comes second so that Brake replaces the Wait just set when the ped is very near.
            if (gap < 2.5f)
                StartManoeuvre(d, DriveManoeuvre::Brake, s.now + 4000);
        }
    }

    const bool player = IsPlayerVehicle(v);
    // The player's horn warns peds within 7 units on every side, whether the vehicle is moving or
    // not.
    if (player && v->hornLevel != 0 && rel.LengthSquared() < 49.0f)
        WarnPed(v, ped);
    const uint8_t status = v->GetStatus();
    const bool threatening = player || v->physicsClass == 3 || v->physicsClass == 4 || v->physicsClass == 6 ||
                             (style != 0 && style != 6) || status == VEHICLE_STATUS_PHYSICS;
    if (!threatening || fs == 0.0f)
        return;
    // Ahead when driving forward, behind when reversing, so backing up warns the peds behind.
    const bool onMovingSide = (g > 0.0f) == (fs > 0.0f);
    // The ped must be reachable within 50 frames at the present speed and lie in the swept width
    // plus 0.35.
    if (onMovingSide && std::fabs(g) > halfLength && std::fabs(g) - halfLength < std::fabs(fs) * 50.0f &&
        std::fabs(fs) > 0.05f && lateral <= halfWidth + 0.35f) {
        WarnPed(v, ped);
        // A player driving at peds makes them complain, though not more than once every three seconds.
        if (v->driver && v->driver->IsPlayerType() && ped->mind &&
            (ped->mind->lastComplaintTime == 0 || s.now - ped->mind->lastComplaintTime >= 3000)) {
            // Held at 255, since the count is a byte and would otherwise wrap round to a small
            // number.
            ped->mind->complaintCount = static_cast<uint8_t>(std::min(ped->mind->complaintCount + 2, 255));
            ped->mind->lastComplaintTime = s.now;
        }
    }
}

bool IsBarrierModel(int32_t model)
{
    // The names are hashed once, on the first call; after that only keys are compared.
    static const uint32_t keys[3] = {NameKeyUpperCase("DYN_ROADBARRIER_6"), NameKeyUpperCase("la_fuckcar1"),
                                     NameKeyUpperCase("la_fuckcar2")};
    const CModelDef* def = CModelDefStore::Get(model);
    return def && (def->nameKey == keys[0] || def->nameKey == keys[1] || def->nameKey == keys[2]);
}

void SlowForBarrier(CSlowScan& s, CWorldEntity* object)
{
    if (!IsBarrierModel(object->m_modelIndex))
        return;
    const CVec3 centre = object->GetBoundingSphereCentre();
    if (!InSquare(centre, s.pos, s.half) || std::fabs(centre.z - s.pos.z) >= 10.0f)
        return;
    const CVec3 f = Flat(s.forward);
    if (std::fabs(centre.z - (s.pos.z + Dot2(centre - s.pos, f) * s.forward.z)) >= 3.0f)
        return;
    const CVec3 rel = object->GetPosition() - s.pos;
    // Distance along the ground direction of the nose; barriers behind the vehicle or 20 or more
    // ahead are ignored.
    const float e = CVec3::Dot(rel, CVec3(s.forward.x, s.forward.y, 0.0f));
    if (e <= 0.0f || e >= 20.0f)
        return;
    const CCollisionShape* shape = object->GetCollisionShape();
    const float radius = shape ? shape->sphere.radius : 0.0f;
    if (std::fabs(CVec3::Dot(rel, s.right)) >= radius + s.box.w)
        return;
    // Full stop within 7 units, then a linear rise to top at 20. At 13.5 the limit is half of top.
    s.found = e < 7.0f ? 0.0f : std::min(s.found, (e - 7.0f) / 13.0f * s.top);
}

// Position, axes, style and clock are read once, so every entity in the scan is judged against the
// same state even if a test changes the drive state.
CSlowScan BeginScan(CVehicleEntity* vehicle, float half, float top)
{
    CSlowScan s{};
    s.vehicle = vehicle;
    s.pos = vehicle->GetPosition();
    s.forward = ForwardOf(vehicle);
    s.right = RightOf(vehicle);
    s.box = ExtentOf(vehicle);
    s.half = half;
    s.top = top;
    s.found = top;
    s.style = vehicle->driveState.driveStyle;
    s.now = CFrameClock::gameTimeMs;
    return s;
}

} // namespace

// Gives the speed the vehicle may drive at, between 0 and its own top, and on the way sets the
// blocked and ped flags, starts manoeuvres and warns peds.
float CTrafficControl::SlowForObstacles(CVehicleEntity* vehicle)
{
    CVehicleDriveState& d = vehicle->driveState;
    const float top = d.speedFactor * d.cruiseSpeed;
    // Looked up before the scan. If SlowForVehicle switches the style to Evasive, the new rules
    // apply from the next call.
    const CDriveStyleRules& rules = DriveStyleRules(d.driveStyle);
    if (!rules.SlowsDown())
        return top;

    CSlowScan s = BeginScan(vehicle, 14.0f, top);
    const CCellRange cells(s.pos, s.half);
    // Claimed once for the whole walk. A fresh value per cell would let an entity listed in two
    // cells be handled twice.
    const uint16_t mark = CWorldGrid::ClaimScanValue();
    for (int32_t row = cells.r0; row <= cells.r1; ++row)
        for (int32_t col = cells.c0; col <= cells.c1; ++col) {
            const CRepeatSector* cell = CWorldGrid::GetRepeatSector(col, row);
            // Styles that ignore vehicles skip only this list; peds and barriers are still tested.
            if (rules.slowDown[OBSTACLE_VEHICLE] != SLOWDOWN_NONE)
                for (CEntityDListNode* n = cell->vehicles; n; n = n->next) {
                    auto* other = static_cast<CVehicleEntity*>(n->item);
                    if (Visit(other, mark))
                        SlowForVehicle(s, other);
                }
            for (CEntityDListNode* n = cell->peds; n; n = n->next) {
                auto* ped = static_cast<CPedEntity*>(n->item);
                if (Visit(ped, mark))
                    SlowForPed(s, ped);
            }
            for (CEntityDListNode* n = cell->objects; n; n = n->next) {
                auto* object = static_cast<CWorldEntity*>(n->item);
                if (Visit(object, mark))
                    SlowForBarrier(s, object);
            }
        }
    vehicle->SetVehicleFlag(kVehicleFlagScanned, true);
    // Every style that slows at all slows for peds and objects.
    return rules.SlowedSpeed(OBSTACLE_PED, s.found, top);
}

// Runs the ped test for its warnings and throws the speed away.
void CTrafficControl::WarnPedsAround(CVehicleEntity* vehicle)
{
    CVehicleDriveState& d = vehicle->driveState;
    const bool pedAhead = d.HasFlag(DRIVE_FLAG_PED_AHEAD);
    CSlowScan s = BeginScan(vehicle, IsPlayerVehicle(vehicle) ? 44.0f : 11.0f, d.cruiseSpeed);
    const CCellRange cells(s.pos, s.half);
    const uint16_t mark = CWorldGrid::ClaimScanValue();
    for (int32_t row = cells.r0; row <= cells.r1; ++row)
        for (int32_t col = cells.c0; col <= cells.c1; ++col)
            for (CEntityDListNode* n = CWorldGrid::GetRepeatSector(col, row)->peds; n; n = n->next) {
                auto* ped = static_cast<CPedEntity*>(n->item);
                if (Visit(ped, mark))
                    SlowForPed(s, ped);
            }
    // SlowForPed may have set the flag during this scan, so the value from before is put back.
    d.SetFlag(DRIVE_FLAG_PED_AHEAD, pedAhead);
    vehicle->SetVehicleFlag(kVehicleFlagScanned, true);
}

namespace {

// A vehicle box in the plane: centre, forward and right axes, extents grown by 0.2.
struct CFlatBox {
    CVec3 pos, f, r;
    float w, l, rear;
    CVec3 Corner(float x, float y) const { return pos + r * x + f * y; }
};

CFlatBox FlatBoxOf(const CWorldEntity* e)
{
    const CBoxExtent x = ExtentOf(e);
    CFlatBox b;
    b.pos = e->GetPosition();
    b.f = Flat(ForwardOf(e));
    // The clockwise quarter turn of f, so the axes stay at right angles even when the vehicle is
    // tilted.
    b.r = CVec3(b.f.y, -b.f.x, 0.0f);
    b.w = x.w + 0.2f;
    b.l = x.l + 0.2f;
    b.rear = x.r - 0.2f;
    return b;
}

// What the steering scan shares between its entity tests.
struct CSteerScan {
    CVehicleEntity* vehicle;
    const CWorldEntity* ignored;
    CVec3 pos;
    CVec3 forward;     // horizontal, normalised
    CBoxExtent box;
    float speed;       // horizontal move speed
    float half;
    // Edges of the blocked window as headings. Both start at the wanted heading; cw moves only
    // towards smaller angles and ccw only towards larger ones.
    float cw, ccw;
    CFlatBox ownBox;
};

// Each segment must have its ends on opposite sides of the other's line. Segments lying on one
// line give equal signs and count as not crossing.
bool SegmentsCross(const CVec3& a, const CVec3& b, const CVec3& c, const CVec3& d)
{
    const auto side = [](const CVec3& p, const CVec3& q, const CVec3& r) {
        return (q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x);
    };
    const float d1 = side(c, d, a), d2 = side(c, d, b), d3 = side(a, b, c), d4 = side(a, b, d);
    return ((d1 > 0.0f) != (d2 > 0.0f)) && ((d3 > 0.0f) != (d4 > 0.0f));
}

// The end edge and the side edge of a box that face a point: three corners forming an L.
void FacingEdges(const CFlatBox& b, const CVec3& towards, CVec3 out[3])
{
    // In the box's own axes, the sign along forward picks the front or rear edge and the sign
    // along right picks the side. The middle corner is shared, so out[0] to out[1] and out[1] to
    // out[2] are the two edges.
    const CVec3 rel = towards - b.pos;
    const float endY = Dot2(rel, b.f) > 0.0f ? b.l : b.rear;
    const float sideX = Dot2(rel, b.r) > 0.0f ? b.w : -b.w;
    const float otherY = endY == b.l ? b.rear : b.l;
    out[0] = b.Corner(-sideX, endY);
    out[1] = b.Corner(sideX, endY);
    out[2] = b.Corner(sideX, otherY);
}

// Whether the facing edges of `moving`, swept by `sweep`, cross an edge of `fixed`.
bool SweptEdgesHit(const CFlatBox& moving, const CFlatBox& fixed, const CVec3& sweep)
{
    CVec3 edge[3];
    FacingEdges(moving, fixed.pos, edge);
    const CVec3 box[4] = {fixed.Corner(-fixed.w, fixed.rear), fixed.Corner(fixed.w, fixed.rear),
                          fixed.Corner(fixed.w, fixed.l), fixed.Corner(-fixed.w, fixed.l)};
    // Bounding rectangles first: most swept edges pass well clear.
    float lo[2] = {1.0e30f, 1.0e30f}, hi[2] = {-1.0e30f, -1.0e30f};
    for (const CVec3& p : edge)
        for (const CVec3& q : {p, p + sweep}) {
            lo[0] = std::min(lo[0], q.x), hi[0] = std::max(hi[0], q.x);
            lo[1] = std::min(lo[1], q.y), hi[1] = std::max(hi[1], q.y);
        }
    // No corner of the fixed box inside the swept rectangle does not yet prove a miss, since the
    // box may span it. The rectangles are therefore compared as well before giving up.
    bool apart = true;
    for (const CVec3& q : box)
        apart = apart && (q.x < lo[0] || q.x > hi[0] || q.y < lo[1] || q.y > hi[1]);
    if (apart) {
        const float bx0 = std::min(std::min(box[0].x, box[1].x), std::min(box[2].x, box[3].x));
        const float bx1 = std::max(std::max(box[0].x, box[1].x), std::max(box[2].x, box[3].x));
        const float by0 = std::min(std::min(box[0].y, box[1].y), std::min(box[2].y, box[3].y));
        const float by1 = std::max(std::max(box[0].y, box[1].y), std::max(box[2].y, box[3].y));
        if (bx1 < lo[0] || bx0 > hi[0] || by1 < lo[1] || by0 > hi[1])
            return false;
    }
    // An edge and its swept copy enclose a four-sided area. Each of its sides is tested against
    // each side of the box, and the & 3 closes both outlines back to their first corner.
    for (int32_t e = 0; e < 2; ++e) {
        const CVec3 p = edge[e], q = edge[e + 1];
        const CVec3 quad[4] = {p, q, q + sweep, p + sweep};
        for (int32_t i = 0; i < 4; ++i)
            for (int32_t j = 0; j < 4; ++j)
                if (SegmentsCross(quad[i], quad[(i + 1) & 3], box[j], box[(j + 1) & 3]))
                    return true;
    }
    return false;
}

bool VehicleContactAt(const CSteerScan& s, const CFlatBox& obstacle, const CVec3& obstacleMove, float heading)
{
    // Only the direction of travel follows the tried heading; both boxes keep their present
    // orientation.
    const CVec3 dir(std::cos(heading), std::sin(heading), 0.0f);
    // The obstacle's movement relative to this vehicle driving along the heading, over 100 frames.
    CVec3 sweep = (obstacleMove - dir * s.speed) * 100.0f;
    sweep.z = 0.0f;
    // Always sweeps the narrower box against the wider one. Moving this vehicle by the opposite
    // amount describes the same relative motion, hence the changed sign.
    if (s.ownBox.w < obstacle.w)
        return SweptEdgesHit(s.ownBox, obstacle, sweep * -1.0f);
    return SweptEdgesHit(obstacle, s.ownBox, sweep);
}

// True for vehicles this one is meant to reach or stay with, since steering round them would
// defeat the mission.
bool SkipForMission(const CSteerScan& s, CVehicleEntity* other)
{
    const CVehicleDriveState& d = s.vehicle->driveState;
    switch (d.driveMission) {
    case DriveMission::RamPlayer:
        if (IsPlayerVehicle(other))
            return true;
        break;
    case DriveMission::ChaseEntity:
        if (d.targetEntity == other)
            return true;
        break;
    case DriveMission::EscortEntity:
        if (d.targetEntity == other || other->HasVehicleFlag(VehicleFlag::convoyFollower))
            return true;
        break;
    // The target here is a ped, so the vehicle to leave alone is the one he belongs to.
    case DriveMission::ChaseEntityB:
        if (d.targetEntity && d.targetEntity->GetType() == ENTITY_TYPE_PED &&
            static_cast<const CPedEntity*>(d.targetEntity)->vehicle == other)
            return true;
        break;
    default:
        break;
    }
    const int32_t otherMission = other->driveState.driveMission;
    // The reverse case: a vehicle whose mission has this one as its target is not dodged.
    return otherMission >= 27 && otherMission <= 32 && other->driveState.targetEntity == s.vehicle;
}

void SteerForVehicle(CSteerScan& s, CVehicleEntity* other)
{
    if (other == s.vehicle || other == s.ignored)
        return;
    const CVec3 centre = other->GetBoundingSphereCentre();
    if (!InSquare(centre, s.pos, s.half) || std::fabs(centre.z - s.pos.z) >= 8.0f)
        return;
    // Members of a convoy drive close together and would otherwise keep pushing each other off the
    // line.
    if (s.vehicle->HasVehicleFlag(VehicleFlag::convoyFollower) && other->HasVehicleFlag(VehicleFlag::convoyFollower))
        return;
    if (SkipForMission(s, other) || Dot2(other->GetPosition() - s.pos, s.forward) < 0.0f)
        return;
    const CFlatBox obstacle = FlatBoxOf(other);
    // Turns the edge away step by step until that heading clears the obstacle or the steps run
    // out. A later test or pass continues from where the edge stopped.
    for (int32_t i = 0; i < kMaxEdgeSteps && VehicleContactAt(s, obstacle, other->moveSpeed, s.cw); ++i)
        s.cw = WrapHeading(s.cw - kSteerStep);
    for (int32_t i = 0; i < kMaxEdgeSteps && VehicleContactAt(s, obstacle, other->moveSpeed, s.ccw); ++i)
        s.ccw = WrapHeading(s.ccw + kSteerStep);
}

// Widens the window round a point obstacle `clearance` across at distance d.
void SteerForPoint(CSteerScan& s, const CVec3& point, float clearance)
{
    const float dx = point.x - s.pos.x, dy = point.y - s.pos.y;
    const float d = std::sqrt(dx * dx + dy * dy);
    // Almost touching: the angle below would grow without limit, and at 0 it would divide by zero.
    if (d < 1.0f)
        return;
    const float bearing = HeadingOfXY(dx, dy);
    // Half the angle the obstacle takes up, using width over distance. A half-width of 1 with
    // clearance 0.8 at 16 units gives 3.2 / 16 / 2 = 0.1 radians.
    const float hw = (s.box.w * 2.4f + clearance) / d * 0.5f;
    // An edge moves only if it lies inside the blocked angle, and then to that angle's own far
    // side. Edges already clear stay put.
    if (hw > std::fabs(WrapDifference(bearing - s.cw)))
        s.cw = WrapHeading(bearing - hw);
    if (hw > std::fabs(WrapDifference(bearing - s.ccw)))
        s.ccw = WrapHeading(bearing + hw);
}

void SteerForPed(CSteerScan& s, CPedEntity* ped)
{
    if (ped == s.ignored)
        return;
    const CVec3 p = ped->GetPosition();
    if (!InSquare(p, s.pos, s.half) || std::fabs(p.z - s.pos.z) >= 4.0f)
        return;
    // Peds riding in this vehicle or standing on it move along with it and are no obstacle.
    if ((ped->vehicle == s.vehicle && ped->IsInVehicle()) || ped->groundEntity == s.vehicle)
        return;
    const CVehicleDriveState& d = s.vehicle->driveState;
    // The ped the mission is after must not be avoided.
    if ((d.driveMission == DriveMission::RamPlayer && ped == CPlayerRecord::GetPed(-1)) ||
        (d.driveMission == DriveMission::ChaseEntityB && ped == d.targetEntity))
        return;
    SteerForPoint(s, p, 0.8f);
}

// The pole of street furniture: an offset from the object's origin along its right and forward axes.
bool PolePoint(CWorldEntity* object, CVec3* out)
{
    // These models have their origin away from the pole. For trafficlight1 the pole is almost 3
    // units to the right, so steering round the origin would miss what the car can hit.
    struct CPole {
        const char* name;
        float right, forward;
    };
    static const CPole poles[] = {{"trafficlight1", 2.957f, 0.147f}, {"lamppost1", 0.744f, 0.0f},
                                  {"lamppost2", 0.043f, 0.0f},       {"lamppost3", 1.143f, 0.145f},
                                  {"doublestreetlght1", 0.0f, -0.048f}};
    static uint32_t keys[5] = {};
    // Filled on the first call; the first key doubles as the sign that it has been done.
    if (keys[0] == 0)
        for (int32_t i = 0; i < 5; ++i)
            keys[i] = NameKeyUpperCase(poles[i].name);
    const CModelDef* def = CModelDefStore::Get(object->m_modelIndex);
    if (!def)
        return false;
    const CVec3 pos = object->GetPosition();
    for (int32_t i = 0; i < 5; ++i)
        if (def->nameKey == keys[i]) {
            *out = pos + RightOf(object) * poles[i].right + ForwardOf(object) * poles[i].forward;
            return true;
        }
    // Models not in the table but of these kinds are treated as having the pole at their origin.
    // Everything else is not steered around.
    const int32_t kind = def->SpecialKind();
    if (kind == 1 || kind == 2) {
        *out = pos;
        return true;
    }
    return false;
}

void SteerForObject(CSteerScan& s, CWorldEntity* object)
{
    const CVec3 p = object->GetPosition();
    // An up.z of 0.9 is a lean of about 26 degrees; objects tilted further, such as a knocked-down
    // post, are ignored.
    if (!InSquare(p, s.pos, s.half) || std::fabs(p.z - s.pos.z) >= 8.0f || UpZOf(object) <= 0.9f)
        return;
    CVec3 pole;
    if (PolePoint(object, &pole))
        SteerForPoint(s, pole, 0.3f);
}

} // namespace

// Starts with an empty window at the wanted heading, lets every obstacle in reach push its edges
// outwards, then returns the more convenient edge. With nothing in the way both edges still equal
// wanted, and that comes back.
float CTrafficControl::SteerAroundObstacles(CVehicleEntity* vehicle, const CWorldEntity* ignored, float wanted,
                                            float present, float scanFactor)
{
    CSteerScan s{};
    s.vehicle = vehicle;
    s.ignored = ignored;
    s.pos = vehicle->GetPosition();
    s.forward = Flat(ForwardOf(vehicle));
    s.box = ExtentOf(vehicle);
    s.speed = std::sqrt(vehicle->moveSpeed.x * vehicle->moveSpeed.x + vehicle->moveSpeed.y * vehicle->moveSpeed.y);
    // Looks further ahead at speed: 12 units standing still, rising to 24 from 0.4 per frame on,
    // times the caller's factor.
    s.half = std::min(s.speed / 0.4f + 1.0f, 2.0f) * 12.0f * scanFactor;
    s.cw = s.ccw = wanted;
    s.ownBox = FlatBoxOf(vehicle);

    if (wanted != kNoHeading) {
        const CCellRange cells(s.pos, s.half);
        const bool peds = vehicle->driveState.driveStyle != DriveStyle::EvasivePedSafe;
        for (int32_t pass = 0; pass < kMaxSteerPasses; ++pass) {
            const float cw = s.cw, ccw = s.ccw;
            // Every pass needs a new mark, or Visit would turn away everything stamped by the pass
            // before.
            const uint16_t mark = CWorldGrid::ClaimScanValue();
            for (int32_t row = cells.r0; row <= cells.r1; ++row)
                for (int32_t col = cells.c0; col <= cells.c1; ++col) {
                    const CRepeatSector* cell = CWorldGrid::GetRepeatSector(col, row);
                    // The cell's vehicles are tested again once peds and objects have moved the edges.
                    CVehicleEntity* seen[CVehicleEntity::kPoolSize];
                    int32_t seenCount = 0;
                    for (CEntityDListNode* n = cell->vehicles; n; n = n->next) {
                        auto* other = static_cast<CVehicleEntity*>(n->item);
                        if (!Visit(other, mark))
                            continue;
                        SteerForVehicle(s, other);
                        // The array has room for one entry per pool slot, and the check keeps the
                        // writes inside it.
                        if (seenCount < CVehicleEntity::kPoolSize)
                            seen[seenCount++] = other;
                    }
                    if (peds)
                        for (CEntityDListNode* n = cell->peds; n; n = n->next)
                            if (Visit(static_cast<CWorldEntity*>(n->item), mark))
                                SteerForPed(s, static_cast<CPedEntity*>(n->item));
                    for (CEntityDListNode* n = cell->objects; n; n = n->next)
                        if (Visit(static_cast<CWorldEntity*>(n->item), mark))
                            SteerForObject(s, static_cast<CWorldEntity*>(n->item));
                    // Calls the test directly, because these vehicles already carry this pass's
                    // mark and Visit would refuse them.
                    for (int32_t i = 0; i < seenCount; ++i)
                        SteerForVehicle(s, seen[i]);
                }
            // An edge that was not moved keeps exactly the same value, so plain equality shows
            // that a whole pass changed nothing and the window is final.
            if (s.cw == cw && s.ccw == ccw)
                break;
        }
    }

    // Halfway between the wanted and the present heading, so the choice favours the side needing
    // less turning as well as the one nearer the goal.
    const float mid = WrapHeading(wanted + WrapDifference(present - wanted) * 0.5f);
    const float u = WrapDifference(s.cw - mid), v = WrapDifference(s.ccw - mid);
    // Both ways round are more than 90 degrees off, so neither edge is worth taking.
    if (std::fabs(u) > kPi * 0.5f && std::fabs(v) > kPi * 0.5f)
        return mid;
    // Takes the edge nearer to mid: offsets of -0.3 and 0.6 choose cw. When they differ by less
    // than 0.08 ccw wins, so tiny changes between calls do not make the vehicle swing from one
    // side to the other.
    if (std::fabs(std::fabs(u) - std::fabs(v)) < 0.08f || std::fabs(u) >= std::fabs(v))
        return s.ccw;
    return s.cw;
}
