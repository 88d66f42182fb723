/*
 * Reduces entities to flat four-cornered outlines and answers questions for walking peds: which
 * side a point is on, whether a path runs through the outline and how to walk round it, besides
 * probing the world for ground, sight and support. Most outline tests start at
 * EntityOutlineCorners, which gives the corners counter-clockwise seen from above, and many pass
 * them to OutlineEdgePlanes. Side s runs from corner s - 1 to corner s, and its plane value is
 * positive outside. OutlineMargin is shared state read on each outline build, so a changed value
 * reaches later calls until it is put back.
 */
#include "Code/ai/PedGeometry.h"

#include <cfloat>
#include <cmath>
#include <initializer_list>

#include "Code/Core/MathConstants.h"
#include "Code/Core/PhysicalEntity.h"
#include "Code/Core/PlacementMatrix.h"
#include "Code/Core/SurfaceTable.h"
#include "Code/Core/WaypointList.h"
#include "Code/Core/WorldGrid.h"
#include "Code/ai/PedMind.h"
#include "Code/ai/PedSquad.h"
#include "Code/objects/InteriorManager.h"
#include "Code/peds/PedEntity.h"
#include "Code/streaming/Collision.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/worldfx/WaterSurface.h"

// Distance by which a collision box is grown on each side before it becomes an outline. It must
// stay above zero, because AdjustTargetForNearbyEntities divides by it.
float CPedGeometry::OutlineMargin = 0.35f;

namespace {

// A zero vector comes back as zero instead of dividing by zero. DetourAroundSphere relies on this
// to notice that it has no direction.
CVec3 Unit(const CVec3& v)
{
    const float len = v.Length();
    return len > 0.0f ? v * (1.0f / len) : CVec3(0.0f, 0.0f, 0.0f);
}

CVec3 Flat(const CVec3& v) { return CVec3(v.x, v.y, 0.0f); }

float FlatLength(const CVec3& v) { return std::sqrt(v.x * v.x + v.y * v.y); }

// Right and forward of an entity: its matrix rows, or from its heading without a matrix.
void RightAndForward(const CWorldEntity* entity, CVec3& right, CVec3& forward)
{
    if (entity->m_matrix) {
        right = entity->m_matrix->right;
        forward = entity->m_matrix->forward;
        return;
    }
    // Heading 0 faces +y and grows counter-clockwise, so a heading of a quarter turn faces -x.
    const float h = entity->GetHeading();
    right = CVec3(std::cos(h), std::sin(h), 0.0f);
    forward = CVec3(-std::sin(h), std::cos(h), 0.0f);
}

// The entity's matrix, made from its simple placement on demand (which only caches the placement).
const CPlacementMatrix& FullMatrix(const CWorldEntity* entity)
{
    if (entity->m_matrix)
        return *entity->m_matrix;
    return const_cast<CWorldEntity*>(entity)->GetFullMatrix();
}

CVec3 ForwardOf(const CWorldEntity* entity)
{
    CVec3 right, forward;
    RightAndForward(entity, right, forward);
    return forward;
}

// Signed distance from a side when the normal has unit length. Height is ignored, so the sides act
// as vertical walls without top or bottom.
float PlaneValue(const CVec3& normal, float offset, const CVec3& p) { return normal.x * p.x + normal.y * p.y + offset; }

// The point where the line p + t dir meets the plane (p itself when the line runs along it).
CVec3 CrossPlane(const CVec3& p, const CVec3& dir, const CVec3& normal, float offset)
{
    const float along = normal.x * dir.x + normal.y * dir.y;
    if (along == 0.0f)
        return p;
    // With a plane value of 3 and a direction running straight against the normal, along is -1 and
    // the point moves 3 units forward. A point already past the plane moves backwards in the same
    // way.
    return p + dir * (-PlaneValue(normal, offset, p) / along);
}

// Value of the ray from the outline's centre through corner j at p: positive on its counter-clockwise side.
float RayValue(const CVec3& centre, const CVec3& corner, const CVec3& p)
{
    return (corner.x - centre.x) * (p.y - corner.y) - (corner.y - centre.y) * (p.x - corner.x);
}

// The wedge, seen from the centre of the corners, that holds the point; 0 when none does.
int32_t WedgeSide(const CVec3 corners[4], const CVec3& p)
{
    // The plain average of the corners lies inside the outline, so the four rays from it to the
    // corners split the whole plane into wedges, one for each side.
    const CVec3 centre((corners[0].x + corners[1].x + corners[2].x + corners[3].x) * 0.25f,
                       (corners[0].y + corners[1].y + corners[2].y + corners[3].y) * 0.25f, 0.0f);
    for (int32_t i = 1; i <= 4; ++i) {
        const int32_t before = (i + 2) % 4;   // i - 2 modulo 4
        const int32_t after = i - 1;
        // The point must be on or past the ray to the side's first corner and short of the ray to
        // its second. A point exactly on a corner ray thus belongs to one wedge only, the one that
        // starts there. For i = 1 the corners are 3 and 0, which gives side 0.
        if (RayValue(centre, corners[before], p) >= 0.0f && RayValue(centre, corners[after], p) < 0.0f)
            return i - 1;
    }
    return 0;
}

float GeometryBoundingRadius(const CWorldEntity* entity)
{
    const CCollisionShape* shape = entity ? entity->GetCollisionShape() : nullptr;
    return shape ? shape->sphere.radius : 0.0f;
}

// The line from the origin along a unit direction against a sphere: false when it misses, else both crossings.
bool LineCrossesSphere(const CCollisionSphere& sphere, const CVec3& origin, const CVec3& dir, CVec3& nearPoint,
                       CVec3& farPoint)
{
    return CCollisionTests::RayHitsSphere(sphere, origin, dir, nearPoint, farPoint);
}

// Extents from the primitives of a tall object that reach the band around the height; false when none does.
bool TallObjectExtents(const CCollisionShape& shape, const CPlacementMatrix& m, float z, CVec3& mn, CVec3& mx)
{
    // The extents are gathered in the shape's own space; the matrix serves only to find heights in
    // the world. On false the outputs stay unset and the caller keeps the full box.
    const CCollisionShapeData* data = shape.data;
    if (!data || (data->numBoxes <= 0 && data->numSpheres <= 0))
        return false;
    const float low = z - 1.0f, high = z + 1.0f;
    // A primitive is left out only when both its corners are below the band or both above it. For
    // z = 10 the band is 9 to 11, so a box from 14 to 16 drops out while one from 5 to 16 counts.
    auto outside = [&](const CVec3& a, const CVec3& b) {
        const float za = MultiplyPoint(m, a).z, zb = MultiplyPoint(m, b).z;
        return (za < low && zb < low) || (za > high && zb > high);
    };
    bool any = false;
    auto add = [&](const CVec3& a, const CVec3& b) {
        // The first primitive sets the extents, so they never include the shape's origin by
        // accident.
        if (!any) {
            mn = a;
            mx = a;
            any = true;
        }
        for (const CVec3& p : {a, b}) {
            mn = CVec3(std::fmin(mn.x, p.x), std::fmin(mn.y, p.y), std::fmin(mn.z, p.z));
            mx = CVec3(std::fmax(mx.x, p.x), std::fmax(mx.y, p.y), std::fmax(mx.z, p.z));
        }
    };
    for (int32_t i = 0; i < data->numBoxes; ++i) {
        const CBoundingBox& b = data->boxes[i].box;
        if (!outside(b.min, b.max))
            add(b.min, b.max);
    }
    for (int32_t i = 0; i < data->numSpheres; ++i) {
        const CCollisionSphere& s = data->spheres[i];
        const CVec3 r(s.radius, s.radius, s.radius);
        if (!outside(s.centre - r, s.centre + r))
            add(s.centre - r, s.centre + r);
    }
    return any;
}

// One way around an outline for the route planner: its corners and what its legs met.
struct RouteWay {
    CVec3 corners[4];
    int32_t count = 0;
    int32_t blockedLeg = 0;   // 0: clear; else the first blocked leg, counted from 1
    CWorldEntity* blocker = nullptr;
    float length = 0.0f;
};

// Whether a leg is blocked: along itself and shifted 0.5 away from the outline's centre.
CWorldEntity* LegBlocker(const CPedEntity* ped, const CWorldEntity* entity, const CVec3& a, const CVec3& b, const CVec3& centre)
{
    const CVec3 leg = b - a;
    CVec3 side = Unit(CVec3(-leg.y, leg.x, 0.0f));
    const CVec3 mid = (a + b) * 0.5f;
    // The perpendicular may point either way, so it is flipped when it points from the middle of
    // the leg towards the centre. The second trace then checks the room on the outer side of the
    // leg, where the ped has to pass.
    if (side.x * (mid.x - centre.x) + side.y * (mid.y - centre.y) < 0.0f)
        side = side * -1.0f;
    const CVec3 shifts[2] = {CVec3(0.0f, 0.0f, 0.0f), side * 0.5f};
    for (const CVec3& shift : shifts) {
        CCollisionContact contact{};
        CWorldEntity* hit = nullptr;
        if (!CWorldGrid::TraceLine(a + shift, b + shift, contact, hit, true, true, true, true, false))
            continue;
        if (!hit || hit == ped || hit == entity)
            continue;
        // A ped that faces along the leg, or square to it, is no obstacle unless its
        // requestedMoveState is 1. One facing against the leg does block it.
        if (hit->GetType() == ENTITY_TYPE_PED) {
            const auto* other = static_cast<const CPedEntity*>(hit);
            if (other->requestedMoveState != 1 && CVec3::Dot(ForwardOf(hit), leg) >= 0.0f)
                continue;
        }
        return hit;
    }
    return nullptr;
}

// Adds up the full length of from, corners and target even after a blocked leg, because ChooseWay
// may still compare lengths. Four corners and two ends are the most a way can have, which fills
// the six points.
void TestWay(const CPedEntity* ped, const CWorldEntity* entity, const CVec3& from, const CVec3& to, const CVec3& centre,
             RouteWay& way)
{
    CVec3 points[6];
    int32_t n = 0;
    points[n++] = from;
    for (int32_t i = 0; i < way.count; ++i)
        points[n++] = way.corners[i];
    points[n++] = to;
    for (int32_t i = 0; i + 1 < n; ++i) {
        way.length += (points[i + 1] - points[i]).Length();
        // Only the first blocked leg is kept, and later legs are no longer traced.
        if (!way.blockedLeg) {
            if (CWorldEntity* blocker = LegBlocker(ped, entity, points[i], points[i + 1], centre)) {
                way.blockedLeg = i + 1;
                way.blocker = blocker;
            }
        }
    }
}

// 1 or 2: the way mode 0 takes.
int32_t ChooseWay(const RouteWay& one, const RouteWay& two)
{
    // Equal lengths go to way 2, here and in the comparison further down.
    if (!one.blockedLeg && !two.blockedLeg)
        return one.length < two.length ? 1 : 2;
    if (!one.blockedLeg)
        return 1;
    if (!two.blockedLeg)
        return 2;
    // With both ways blocked, one that is open for at least its first leg beats one blocked at
    // once.
    if (one.blockedLeg == 1 && two.blockedLeg > 1)
        return 2;
    if (two.blockedLeg == 1 && one.blockedLeg > 1)
        return 1;
    // The same obstacle on both ways says nothing about which is better, so length decides. With
    // different obstacles, the one with the smaller bounding radius is preferred.
    if (one.blocker == two.blocker)
        return one.length < two.length ? 1 : 2;
    return GeometryBoundingRadius(one.blocker) < GeometryBoundingRadius(two.blocker) ? 1 : 2;
}

} // namespace

// Returns 0 for ahead, 1 for left, 2 for behind and 3 for right of the ped. The added eighth of a
// turn centres each quadrant on its direction: a point straight to the left gives 90 + 45 = 135
// degrees, and 135 / 90 cuts down to 1.
int32_t CPedGeometry::QuadrantOfPoint(const CPedEntity* ped, const CVec3& point)
{
    const CVec3& p = ped->GetPosition();
    float a = std::atan2(-(point.x - p.x), point.y - p.y) - ped->heading + kPi / 4.0f;
    // One correction each way is enough as long as the heading itself lies within one half turn of
    // zero. The clamp at the end catches a result that rounding leaves just outside 0 to 3.
    if (a < 0.0f)
        a += 2.0f * kPi;
    if (a >= 2.0f * kPi)
        a -= 2.0f * kPi;
    const int32_t side = static_cast<int32_t>(a / (kPi / 2.0f));
    return side > 3 ? 3 : side < 0 ? 0 : side;
}

// Finds the side that something moving along the direction would strike, by comparing the reversed
// direction with the four side directions. Movement straight against the entity's forward gives 0,
// its front.
int32_t CPedGeometry::SideFacing(const CWorldEntity* entity, const CVec3& direction)
{
    const CVec3 d = Unit(direction * -1.0f);
    CVec3 right, forward;
    RightAndForward(entity, right, forward);
    const float scores[4] = {std::fmax(CVec3::Dot(d, forward), -1.0f), -CVec3::Dot(d, right),
                             -CVec3::Dot(d, forward), CVec3::Dot(d, right)};
    int32_t best = 0;
    // Ties go to the higher side number. A zero direction scores 0 on all four sides and so
    // returns 3.
    for (int32_t i = 1; i < 4; ++i)
        if (scores[i] >= scores[best])
            best = i;
    return best;
}

// Uses only the speed of the other entity, not its position or the movement of the entity itself.
// If the other stands still, the result is 3.
int32_t CPedGeometry::SideHitBy(const CWorldEntity* entity, const CPhysicalEntity* other)
{
    return SideFacing(entity, other->moveSpeed);
}

// The order is front, left, back, right, the same numbering that SideFacing returns.
void CPedGeometry::EntitySideDirections(const CWorldEntity* entity, CVec3 out[4])
{
    CVec3 right, forward;
    RightAndForward(entity, right, forward);
    out[0] = forward;
    out[1] = right * -1.0f;
    out[2] = forward * -1.0f;
    out[3] = right;
}

// Writes the corners at height z and returns true on both paths. Apart from furniture, side 0
// faces along the box axis chosen below, which need not be the entity's forward, so these side
// numbers match those of SideFacing only when that axis is the forward one.
bool CPedGeometry::EntityOutlineCorners(const CWorldEntity* entity, CVec3 corners[4], float z)
{
    // Furniture brings its own block corners and gets no OutlineMargin here. The edge planes and
    // wedges need them in the same counter-clockwise order.
    if (CInteriorManager::IsFurniture(entity) && CInteriorManager::GetFurnitureBlockCorners(entity, corners)) {
        for (int32_t i = 0; i < 4; ++i)
            corners[i].z = z;
        return true;
    }
    const CPlacementMatrix& m = FullMatrix(entity);
    const CCollisionShape* shape = entity->GetCollisionShape();
    // Without a shape the box stays a point at the entity's origin, and the outline becomes a
    // small square made of the margin alone.
    CVec3 mn(0.0f, 0.0f, 0.0f), mx(0.0f, 0.0f, 0.0f);
    if (shape) {
        mn = shape->box.min;
        mx = shape->box.max;
        CVec3 tallMin, tallMax;
        // On objects more than 6 units high, only the parts near height z count, so a wide top
        // overhead does not widen the outline at a ped's level.
        if (entity->GetType() == ENTITY_TYPE_OBJECT && mx.z - mn.z > 6.0f &&
            TallObjectExtents(*shape, m, z, tallMin, tallMax)) {
            mn = tallMin;
            mx = tallMax;
        }
    }
    const float margin = OutlineMargin;
    const float half[3] = {(mx.x - mn.x) * 0.5f + margin, (mx.y - mn.y) * 0.5f + margin,
                           (mx.z - mn.z) * 0.5f + margin};
    const CVec3 w = MultiplyPoint(m, (mx + mn) * 0.5f);
    const CVec3 rows[3] = {m.right, m.forward, m.up};
    float spread[3];
    // Weighs each box axis by how far it lies in the horizontal plane. An upright box 2 wide and 5
    // long with margin 0.35 scores 2.7, 5.7 and 0, so its forward axis becomes the primary one. A
    // toppled entity can have its up axis chosen instead.
    for (int32_t i = 0; i < 3; ++i)
        spread[i] = 2.0f * half[i] * (rows[i].x * rows[i].x + rows[i].y * rows[i].y);
    int32_t primary = 2;
    if (spread[0] > spread[1] && spread[0] > spread[2])
        primary = 0;
    else if (spread[1] > spread[2])
        primary = 1;
    const int32_t a = (primary + 1) % 3, b = (primary + 2) % 3;
    const CVec3& p = rows[primary];
    const CVec3 u = Unit(Flat(p));
    const CVec3 l(-u.y, u.x, 0.0f);
    const CVec3& ra = rows[a];
    const CVec3& rb = rows[b];
    // The two other axes are projected onto the primary direction and across it, so that a tilted
    // box is still covered. For the upright 2 by 5 box, along is 0 and across is 1.35.
    const float along = std::fabs(half[a] * (u.x * ra.x + u.y * ra.y)) + std::fabs(half[b] * (u.x * rb.x + u.y * rb.y));
    const float across = std::fabs(half[a] * (u.x * ra.y - u.y * ra.x)) + std::fabs(half[b] * (u.x * rb.y - u.y * rb.x));
    const CVec3 front = Flat(w) + Flat(p) * half[primary] + u * along;
    const CVec3 back = Flat(w) - Flat(p) * half[primary] - u * along;
    // Front left, back left, back right, front right, as seen along the primary direction. The
    // upright 2 by 5 box gets corners 2.85 ahead or behind and 1.35 to either side.
    corners[0] = front + l * across;
    corners[1] = back + l * across;
    corners[2] = back - l * across;
    corners[3] = front - l * across;
    for (int32_t i = 0; i < 4; ++i)
        corners[i].z = z;
    return true;
}

// Turning each counter-clockwise edge a quarter turn clockwise makes its normal point outwards.
// Clockwise corners would swap inside and outside for the callers.
void CPedGeometry::OutlineEdgePlanes(const CVec3 corners[4], CVec3 normals[4], float offsets[4])
{
    for (int32_t i = 0; i < 4; ++i) {
        const CVec3& prev = corners[(i + 3) % 4];
        const CVec3 e = Unit(Flat(corners[i] - prev));
        normals[i] = CVec3(e.y, -e.x, 0.0f);
        offsets[i] = -(normals[i].x * prev.x + normals[i].y * prev.y);
    }
}

void CPedGeometry::EntityBoxEdgePlanes(const CWorldEntity* entity, CVec3 normals[4], float offsets[4], float z)
{
    CVec3 corners[4];
    EntityOutlineCorners(entity, corners, z);
    OutlineEdgePlanes(corners, normals, offsets);
}

// The point's own height selects the outline, so for a tall object the answer can change with
// height. A point at the exact centre gives 0.
int32_t CPedGeometry::SideOfEntityBox(const CVec3& point, const CWorldEntity* entity)
{
    CVec3 corners[4];
    EntityOutlineCorners(entity, corners, point.z);
    return WedgeSide(corners, point);
}

int32_t CPedGeometry::SideOfEntityBoxForEntity(const CWorldEntity* a, const CWorldEntity* b)
{
    return SideOfEntityBox(a->GetPosition(), b);
}

void CPedGeometry::EntityOutlineSphere(const CPedEntity* ped, const CWorldEntity* entity, CCollisionSphere& out)
{
    const float z = ped->GetPosition().z;
    CVec3 corners[4];
    EntityOutlineCorners(entity, corners, z);
    const CVec3 centre((corners[0].x + corners[1].x + corners[2].x + corners[3].x) * 0.25f,
                       (corners[0].y + corners[1].y + corners[2].y + corners[3].y) * 0.25f, z);
    float largest = 0.0f;
    for (const CVec3& c : corners)
        largest = std::fmax(largest, (c - centre).Length());
    // The extra tenth keeps the corners strictly inside the sphere, so a point on its surface at
    // the outline's height is outside the outline.
    out.Set(centre, 1.1f * largest, 0, 0, 255);
}

bool CPedGeometry::NearestPointOnOutline(const CVec3& point, const CVec3 corners[4], CVec3& out)
{
    bool found = false;
    float best = FLT_MAX;
    for (int32_t i = 0; i < 4; ++i) {
        const CVec3& a = corners[i];
        const CVec3 edge = corners[(i + 1) % 4] - a;
        const float len = edge.Length();
        const CVec3 dir = Unit(edge);
        const float t = CVec3::Dot(point - a, dir);
        // An edge counts only when the foot of the perpendicular falls between its two corners.
        if (t < 0.0f || t > len)
            continue;
        const CVec3 foot = a + dir * t;
        const float d = (foot - point).LengthSquared();
        if (d < best) {
            best = d;
            out = foot;
            found = true;
        }
    }
    if (found)
        return true;
    // A point diagonally off a corner has no foot on an edge, so the nearest corner is taken. No
    // foot was accepted, so best is still at its starting value.
    for (int32_t i = 0; i < 4; ++i) {
        const float d = (corners[i] - point).LengthSquared();
        if (d < best) {
            best = d;
            out = corners[i];
            found = true;
        }
    }
    return found;
}

bool CPedGeometry::NearestPointOnEntityBox(const CPedEntity* ped, const CWorldEntity* entity, CVec3& out)
{
    return NearestPointOnEntityBoxAt(ped->GetPosition(), entity, out);
}

bool CPedGeometry::NearestPointOnEntityBoxAt(const CVec3& point, const CWorldEntity* entity, CVec3& out)
{
    CVec3 corners[4];
    EntityOutlineCorners(entity, corners, point.z);
    return NearestPointOnOutline(point, corners, out);
}

// Returns true when the way from the ped to the target misses the outline, else false with the
// length of the part inside. A miss found by the sphere test leaves length untouched, so callers
// must set it beforehand.
bool CPedGeometry::SegmentMissesEntity(const CPedEntity* ped, const CVec3& target, const CWorldEntity* entity,
                                       float& length)
{
    CVec3 s = ped->GetPosition();
    CVec3 t = target;
    const CVec3 dir = Unit(t - s);
    CCollisionSphere sphere;
    EntityOutlineSphere(ped, entity, sphere);
    CVec3 nearPoint, farPoint;
    if (!LineCrossesSphere(sphere, s, dir, nearPoint, farPoint))
        return true;
    CVec3 corners[4], normals[4];
    float offsets[4];
    EntityOutlineCorners(entity, corners, s.z);
    OutlineEdgePlanes(corners, normals, offsets);
    length = 0.0f;
    const float m = OutlineMargin;
    // An end within the margin of a side counts as neither outside nor inside. As a collision box
    // outline was already grown by the margin, this band reaches inwards to the box itself.
    auto classOf = [m](float v) { return v > m ? 1 : v < -m ? -1 : 0; };
    for (int32_t i = 0; i < 4; ++i) {
        const int32_t cs = classOf(PlaneValue(normals[i], offsets[i], s));
        const int32_t ct = classOf(PlaneValue(normals[i], offsets[i], t));
        // Two ends that are both not inside the same side cannot have the entity between them.
        if (cs != -1 && ct != -1)
            return true;
        const float along = normals[i].x * dir.x + normals[i].y * dir.y;
        // Ends clearly outside are drawn in to the side, and later sides see the moved ends. For
        // an outline from x = -2 to 2, a ped at -5 and a target at 0, the start moves to -2 and
        // the length becomes 2.
        if (cs == 1 && along < -0.001f)
            s = CrossPlane(s, dir, normals[i], offsets[i]);
        if (ct == 1 && along > 0.001f)
            t = CrossPlane(t, dir, normals[i], offsets[i]);
    }
    length = (t - s).Length();
    return false;
}

// Returns 0 with an empty route when no detour is needed or found, 1 for a clockwise way and 2 for
// a counter-clockwise one. Mode 0 picks the better way by tracing, mode 1 forces clockwise, and
// other values force counter-clockwise.
int32_t CPedGeometry::PlanRouteAroundEntity(const CPedEntity* ped, const CVec3& from, const CWorldEntity* entity, const CVec3& to,
                                            CWaypointList& route, int32_t mode)
{
    route.count = 0;
    const float z = ped->GetPosition().z;
    CVec3 corners[4], normals[4];
    float offsets[4];

    const float margin = OutlineMargin;
    // The first test uses a tighter outline, so a line that just slips past is left alone. The
    // shared margin must be restored before any return, or later outlines would be too small.
    OutlineMargin = 0.175f;
    EntityOutlineCorners(entity, corners, z);
    OutlineMargin = margin;
    OutlineEdgePlanes(corners, normals, offsets);
    for (int32_t i = 0; i < 4; ++i)
        if (PlaneValue(normals[i], offsets[i], from) > 0.0f && PlaneValue(normals[i], offsets[i], to) > 0.0f)
            return 0;

    EntityOutlineCorners(entity, corners, z);
    // Ends in the same wedge are on the same side of the entity, so the direct way is kept.
    if (WedgeSide(corners, from) == WedgeSide(corners, to))
        return 0;
    OutlineEdgePlanes(corners, normals, offsets);

    CVec3 p = from, q = to;
    CVec3 dir = Unit(q - p);
    bool outside = false;
    auto classOf = [](float v) { return v > 0.2f ? 1 : v < -0.2f ? -1 : 0; };
    for (int32_t i = 0; i < 4; ++i) {
        const float a = PlaneValue(normals[i], offsets[i], p);
        const float b = PlaneValue(normals[i], offsets[i], q);
        const int32_t cp = classOf(a), cq = classOf(b);
        // Neither end is inside this side, so an end within 0.2 of it is pushed out to exactly
        // 0.2. With a value of 0.05 the end moves 0.15 along the normal.
        if (cp != -1 && cq != -1) {
            if (cp == 0)
                p = p + normals[i] * (0.2f - a);
            if (cq == 0)
                q = q + normals[i] * (0.2f - b);
            outside = true;
        } else if (cp == -1 && b > 0.2f) {
            q = CrossPlane(from, dir, normals[i], offsets[i]);
        } else if (a > 0.2f && cq == -1) {
            p = CrossPlane(from, dir, normals[i], offsets[i]);
        }
    }

    // If no side had both ends clear of it, the ends are replaced by the points where the flat
    // line meets the outline sphere. These lie beyond the corners, so an entry and an exit can be
    // found even when an end was inside the outline.
    if (!outside) {
        const CVec3 flat = Flat(to - from);
        if (FlatLength(flat) == 0.0f)
            return 0;
        CCollisionSphere sphere;
        EntityOutlineSphere(ped, entity, sphere);
        if (!LineCrossesSphere(sphere, from, Unit(flat), p, q))
            return 0;
    }

    dir = Unit(q - p);
    int32_t entry = -1, exit = -1;
    for (int32_t i = 0; i < 4; ++i) {
        const float a = PlaneValue(normals[i], offsets[i], p);
        const float b = PlaneValue(normals[i], offsets[i], q);
        if (a == 0.0f && b == 0.0f)
            continue;
        // The line is cut side by side, each test using the ends already moved. The last side to
        // move p is where the line enters, and the last to move q is where it leaves.
        if (a >= 0.0f && b <= 0.0f) {
            p = CrossPlane(p, dir, normals[i], offsets[i]);
            entry = i;
        } else if (a <= 0.0f && b >= 0.0f) {
            q = CrossPlane(p, dir, normals[i], offsets[i]);
            exit = i;
        }
    }
    // Without both an entry and an exit side the line does not pass through, and there is nothing
    // to walk round.
    if (entry < 0 || exit < 0)
        return 0;

    RouteWay ways[2];
    // Starting at entry + 3 instead of entry - 1 keeps k from going negative. With entry 0 and
    // exit 2 this way takes corners 3 and 2, and the other takes 0 and 1.
    for (int32_t k = entry + 3, n = 0; n < 4; --k, ++n) {   // clockwise: entry - 1 down to exit
        ways[0].corners[ways[0].count++] = corners[k % 4];
        if (k % 4 == exit)
            break;
    }
    for (int32_t k = entry, n = 0; n < 4; ++k, ++n) {   // counter-clockwise: entry up to exit - 1
        ways[1].corners[ways[1].count++] = corners[k % 4];
        if (k % 4 == (exit + 3) % 4)
            break;
    }

    int32_t way = mode == 1 ? 1 : 2;
    if (mode == 0) {
        const CVec3 centre((corners[0].x + corners[1].x + corners[2].x + corners[3].x) * 0.25f,
                           (corners[0].y + corners[1].y + corners[2].y + corners[3].y) * 0.25f, z);
        // The ignored entity is shared by all line tests, so the old value is saved and put back
        // once both ways are traced.
        CWorldEntity* ignored = CWorldGrid::lineTestIgnoredEntity;
        CWorldGrid::lineTestIgnoredEntity = const_cast<CPedEntity*>(ped);
        TestWay(ped, entity, from, to, centre, ways[0]);
        TestWay(ped, entity, from, to, centre, ways[1]);
        CWorldGrid::lineTestIgnoredEntity = ignored;
        way = ChooseWay(ways[0], ways[1]);
    }

    const RouteWay& chosen = ways[way - 1];
    for (int32_t i = 0; i < chosen.count; ++i)
        route.Add(chosen.corners[i]);
    route.Add(to);
    // If the start is already on the same side as the second point, the first corner would be a
    // needless bend, so it is dropped and the rest move up.
    if (route.count >= 2 && SideOfEntityBox(from, entity) == SideOfEntityBox(route.points[1], entity)) {
        for (int32_t i = 1; i < route.count; ++i)
            route.points[i - 1] = route.points[i];
        --route.count;
    }
    // The target stays stored right after the counted corners.
    --route.count;
    return way;
}

int32_t CPedGeometry::PlanRouteAroundEntityFromPed(const CPedEntity* ped, const CWorldEntity* entity, const CVec3& to,
                                                   CWaypointList& route, int32_t mode)
{
    return PlanRouteAroundEntity(ped, ped->GetPosition(), entity, to, route, mode);
}

// Returns false with detour set to the target when the way is free, and true with a point on the
// sphere when it must be rounded. outTarget is the target, moved only if it was inside the sphere.
bool CPedGeometry::DetourAroundSphere(const CPedEntity* ped, const CCollisionSphere& sphere, const CVec3& reference,
                                      const CVec3& target, CVec3& outTarget, CVec3& detour)
{
    const CVec3& s = ped->GetPosition();
    outTarget = target;
    CVec3 nearPoint, farPoint;
    // A target inside the sphere cannot be reached, so it moves to the far crossing of a line from
    // the ped that runs in the direction from reference to target.
    if (CCollisionTests::PointInSphere(sphere, target) &&
        LineCrossesSphere(sphere, s, Unit(target - reference), nearPoint, farPoint))
        outTarget = farPoint;
    const CVec3 d = Unit(outTarget - s);
    // No detour is needed if the line misses the sphere or if the target is closer to the ped than
    // the near crossing.
    if (!LineCrossesSphere(sphere, outTarget, d, nearPoint, farPoint) ||
        (s - outTarget).LengthSquared() < (s - nearPoint).LengthSquared()) {
        detour = outTarget;
        return false;
    }
    // The point on the path nearest to the centre shows on which side the path passes. For a path
    // along the x axis and a sphere at (5, 1) with radius 2, k is (5, 0) and the detour is (5,
    // -1).
    const CVec3 k = s + d * CVec3::Dot(sphere.centre - s, d);
    CVec3 away = Unit(k - sphere.centre);
    // A way straight through the centre passes on its left rather than at the centre itself.
    if (away.LengthSquared() == 0.0f)
        away = Unit(CVec3(-d.y, d.x, 0.0f));
    detour = sphere.centre + away * sphere.radius;
    return true;
}

// Returns true in either case; when no detour is needed, out is simply the target, possibly moved
// out of the sphere. The moved target itself is not handed back.
bool CPedGeometry::PointRoundSphere(const CPedEntity* ped, const CBoundingSphere& sphere, const CVec3& start,
                                    const CVec3& target, CVec3& out)
{
    CCollisionSphere around;
    around.Set(sphere.centre, sphere.radius, 0, 0, 255);
    CVec3 movedTarget;
    DetourAroundSphere(ped, around, start, target, movedTarget, out);
    return true;
}

bool CPedGeometry::LineMissesEntityModel(const CVec3& from, const CVec3& to, const CWorldEntity* entity)
{
    CCollisionShape* shape = entity->GetCollisionShape();
    // An entity without a collision shape cannot be hit, so it counts as missed.
    if (!shape)
        return true;
    CCollisionLine line;
    line.Set(from, to);
    return !CCollisionTests::TestLineOfSight(line, FullMatrix(entity), *shape, false, false);
}

// Tests run from cheap to costly: height difference, a line at the lower of the two heights,
// water, then the ground step by step. The first that fails gives the result.
int32_t CPedGeometry::CheckWalkable(const CVec3& from, const CVec3& to, int32_t steps, float heightLimit)
{
    if (std::fabs(from.z - to.z) > heightLimit)
        return WALK_TOO_STEEP;
    const float zl = std::fmin(from.z, to.z);
    if (!CWorldGrid::IsLineClear(CVec3(from.x, from.y, zl), CVec3(to.x, to.y, zl), true, false, false, false, false))
        return WALK_LINE_BLOCKED;
    // Samples lie one unit apart and steps caps how far they go. A way of 12.4 units with steps 8
    // is sampled at 1 to 7; one shorter than a unit passes without water or ground tests.
    int32_t n = static_cast<int32_t>(std::floor((to - from).Length()));
    if (steps < n)
        n = steps;
    if (n <= 0)
        return WALK_OK;
    const CVec3 dir = Unit(to - from);
    CCollisionContact contact{};
    CWorldEntity* hit = nullptr;
    for (int32_t i = 1; i < n; ++i) {
        const CVec3 p = from + dir * static_cast<float>(i);
        float water = 0.0f;
        // Water matters only if nothing solid lies between its surface and the higher end of the
        // way, so a bridge over it passes.
        if (CWaterSurface::SampleHeight(p.x, p.y, p.z, &water) &&
            !CWorldGrid::TraceVertical(CVec3(p.x, p.y, water), contact, hit, true, false, false, false, false,
                                       std::fmax(from.z, to.z)))
            return WALK_WATER;
    }
    if (!CWorldGrid::TraceVertical(from, contact, hit, true, false, false, false, false, from.z - 5.0f))
        return WALK_NO_GROUND;
    float ground = contact.point.z;
    for (int32_t i = 1; i < n; ++i) {
        // Each probe starts half a unit above the last ground and accepts hits up to one unit
        // below its start. From ground at 10 the next must lie between 9.5 and 10.5, so kerbs and
        // slopes pass while ledges fail.
        const float h = ground + 0.5f;
        const CVec3 p(from.x + dir.x * static_cast<float>(i), from.y + dir.y * static_cast<float>(i), h);
        if (!CWorldGrid::TraceVertical(p, contact, hit, true, false, false, false, false, h - 2.0f) ||
            std::fabs(contact.point.z - h) > 1.0f)
            return WALK_NO_GROUND;
        ground = contact.point.z;
    }
    return WALK_OK;
}

// Only sides 1 and 3, which run along the primary axis, are considered. When the ped is outside
// neither, the one with the higher value wins, which is the one it is least deep behind.
void CPedGeometry::SideNormalTowardPed(const CPedEntity* ped, const CWorldEntity* entity, CVec3& normal)
{
    CVec3 normals[4];
    float offsets[4];
    const CVec3& p = ped->GetPosition();
    EntityBoxEdgePlanes(entity, normals, offsets, p.z);
    const float l = PlaneValue(normals[1], offsets[1], p);
    const float r = PlaneValue(normals[3], offsets[3], p);
    if (l > 0.0f)
        normal = normals[1];
    else if (r > 0.0f)
        normal = normals[3];
    else
        normal = l > r ? normals[1] : normals[3];
}

// Judges from the contact normal n whether the ped has free room ahead with ground not far below.
// A nearly level contact, with n.z above 0.9, is refused.
bool CPedGeometry::HasLandingAhead(const CPedEntity* ped, const CWorldEntity* entity, const CVec3& n)
{
    if (CInteriorManager::IsFurniture(entity))
        return false;
    if (CSurfaceTable::ms_table.GetFlagBit16(ped->StandingSurface()))
        return true;
    CVec3 s = ped->GetPosition();
    const CVec3 f = ForwardOf(ped);
    const CCollisionShape* shape = ped->GetCollisionShape();
    const bool hasSphere = shape && shape->data && shape->data->numSpheres > 0;
    const float r = hasSphere ? shape->data->spheres[0].radius : 0.0f;
    const float sphereZ = hasSphere ? shape->data->spheres[0].centre.z : 0.0f;
    const float flat = FlatLength(n);
    CVec3 d;
    if (n.z > 0.9f)
        return false;
    if (n.z > 0.17f) {
        // Puts the start at the height where the ped's first collision sphere touches a surface
        // with this normal.
        s.z += sphereZ - n.z * r;
        if (n.z > 0.5f) {
            const CVec3 nxy = Flat(n);
            // Probes level into the slope, further the flatter it is, with the factor capped at 4.
            // For n = (0.8, 0, 0.6) and radius 0.35 the factor is 2.5 and the reach (0.28 + 1) *
            // 2.5 = 3.2.
            d = (nxy * r + Unit(nxy)) * -std::fmin(2.0f / flat, 4.0f);
            d.z = 0.0f;
        } else {
            d = f * (1.0f + flat * r);
        }
    } else {
        d = f;
        if (!IsMemberOfSquadZero(ped))
            s.z -= 0.15f;
    }
    if (!CWorldGrid::IsLineClear(s, s + d, true, false, false, true, false))
        return false;
    // The landing is sought at three times the probed distance, and the ground there must be less
    // than 3 units below the probe.
    const CVec3 ahead = s + d * 3.0f;
    uint8_t found = 0;
    const float ground = CWorldGrid::GroundHeightBelow(&found, nullptr, ahead.x, ahead.y, ahead.z);
    return found && ahead.z - ground < 3.0f;
}

bool CPedGeometry::IsWayAheadClear(const CPedEntity* ped, const CWorldEntity* entity)
{
    if (CInteriorManager::IsFurniture(entity))
        return false;
    const CVec3& p = ped->GetPosition();
    return CWorldGrid::IsLineClear(p, p + ForwardOf(ped), true, false, false, true, false);
}

// The limit of 1600 is a squared distance, so sight ends at 40 units. A target exactly to the side
// still counts as in front.
bool CPedGeometry::CanPedSeePed(const CPedEntity* viewer, const CPedEntity* target, bool inFrontOnly)
{
    const bool crouching = target->mind && target->mind->CrouchTask(true);
    // The aim point drops a full unit for a crouching target, to 0.25 below its position. A target
    // without a mind counts as standing.
    const CVec3 point = target->GetPosition() + CVec3(0.0f, 0.0f, crouching ? 0.75f - 1.0f : 0.75f);
    const CVec3 offset = point - viewer->GetPosition();
    if (inFrontOnly && CVec3::Dot(offset, ForwardOf(viewer)) < 0.0f)
        return false;
    if (offset.LengthSquared() > 1600.0f)
        return false;
    return CWorldGrid::IsLineClear(viewer->GetPosition() + CVec3(0.0f, 0.0f, 0.75f), point, true, false, false, true,
                                   false, true);
}

bool CPedGeometry::IsPedUnsupported(const CPedEntity* ped)
{
    if (ped->IsExemptFromUnsupportedTest())
        return false;
    const CPedMind* mind = ped->mind;
    if (mind) {
        const CTask* leaf = mind->taskManager.CurrentLeaf();
        if (mind->SwimTask() || mind->JetpackTask() || (leaf && leaf->GetTypeId() == 254))
            return false;
    }
    const CVec3& p = ped->GetPosition();
    CCollisionContact contact{};
    CWorldEntity* hit = nullptr;
    if (CWorldGrid::TraceVertical(p, contact, hit, true, true, false, true, false, p.z - 1.5f))
        return false;
    const CTask* primary = mind ? mind->taskManager.CurrentPrimary() : nullptr;
    if (primary && primary->GetTypeId() == 211)
        return true;
    // The small sphere catches support beside the thin line, such as a ledge under the edge of the
    // feet. A primary task of type 211 has already returned true without this leniency.
    return !CWorldGrid::FindSphereContact(ped, true, false, false, false, false, false, p.x, p.y, p.z - 1.0f, 0.15f);
}

// Draws the target back towards the ped, first out of nearby vehicles and peds, then out of solid
// world geometry.
void CPedGeometry::AdjustTargetForNearbyEntities(const CPedEntity* ped, const CVec3& target, CVec3& out)
{
    out = target;
    const CVec3& from = ped->GetPosition();
    if (CPedMind* mind = ped->mind) {
        for (const CNearbyEntityScan* scan : {&mind->vehicleScanner, &mind->pedScanner}) {
            for (CWorldEntity* e : scan->entities) {
                if (!e || (e->GetPosition() - out).LengthSquared() > 25.0f || !IsNearEntity(ped, out, e))
                    continue;
                float inside = 0.0f;
                // Pulling back by the length inside plus the margin leaves the target just outside
                // the outline. Later entities are tested against the moved target, so the order of
                // the scan affects the result.
                if (!SegmentMissesEntity(ped, out, e, inside))
                    out = out - Unit(out - from) * (inside + OutlineMargin);
            }
        }
    }
    const float margin = OutlineMargin;
    const CVec3 step = Unit(from - out) * margin;
    // Enough steps to cover 5 units: with a margin of 0.35 that is 14 + 1 = 15.
    const int32_t tries = static_cast<int32_t>(5.0f / margin) + 1;
    for (int32_t i = 0; i < tries; ++i) {
        // Stops when the target is 5 or more units from the ped, or when a step has carried it
        // past the ped.
        if ((out - from).LengthSquared() >= 25.0f || CVec3::Dot(step, from - out) < 0.0f)
            break;
        CCollisionContact contact{};
        CWorldEntity* hit = nullptr;
        CWorldGrid::TraceLine(from, out, contact, hit, true, false, false, false, true);
        // An even number of surface hits means the line came out of everything it went into, so
        // the target is not inside a solid.
        if ((CWorldGrid::lineTestHitCount & 1) == 0)
            break;
        out = out + step;
    }
}

// Measures from the entity's position with the radius of its shape. Without a shape the radius is
// 0, and only the exact position counts as near.
bool CPedGeometry::IsNearEntity(const CPedEntity* ped, const CVec3& point, const CWorldEntity* entity)
{
    (void)ped;
    const float r = GeometryBoundingRadius(entity);
    return (point - entity->GetPosition()).LengthSquared() <= r * r;
}

// The height and distance tests reject far points cheaply before the outline is built.
bool CPedGeometry::IsPointDeepInsideEntity(const CWorldEntity* entity, const CVec3& point, float width)
{
    const CVec3& e = entity->GetPosition();
    if (std::fabs(e.z - point.z) > 3.0f)
        return false;
    const float r = GeometryBoundingRadius(entity);
    const CVec3 flat = Flat(point - e);
    if (flat.LengthSquared() > width * width + r * r)
        return false;
    CVec3 normals[4];
    float offsets[4];
    EntityBoxEdgePlanes(entity, normals, offsets, e.z);
    // The point must lie at least half the width behind all four sides. With width 1 each plane
    // value must be -0.5 or lower.
    for (int32_t i = 0; i < 4; ++i)
        if (PlaneValue(normals[i], offsets[i], point) + width * 0.5f > 0.0f)
            return false;
    return true;
}

// The result lies on the endless line of the side and may fall beyond its corners. The height is
// kept, and an invalid side returns the point unchanged.
CVec3 CPedGeometry::ProjectOntoBoxSide(const CWorldEntity* entity, int32_t side, const CVec3& point)
{
    if (side < 0 || side > 3)
        return point;
    CVec3 normals[4];
    float offsets[4];
    EntityBoxEdgePlanes(entity, normals, offsets, point.z);
    const float value = PlaneValue(normals[side], offsets[side], point);
    return CVec3(point.x - normals[side].x * value, point.y - normals[side].y * value, point.z);
}

// Lists the corners to pass when walking from one side to another by the shorter way. An invalid
// side gives false; equal sides give true with no corners.
bool CPedGeometry::CornersBetweenSides(const CWorldEntity* entity, int32_t fromSide, int32_t toSide, float z,
                                       CVec3* corners, int32_t max, int32_t* count, const CVec3& fromPoint,
                                       const CVec3& toPoint)
{
    *count = 0;
    if (fromSide < 0 || fromSide > 3 || toSide < 0 || toSide > 3)
        return false;
    if (fromSide == toSide)
        return true;
    CVec3 outline[4];
    EntityOutlineCorners(entity, outline, z);
    // Side s lies between corners s - 1 and s: going up from side s passes corner s, going down corner s - 1.
    const int32_t upSteps = (toSide - fromSide + 4) % 4;
    // From side 3 to side 0 is one step up, past corner 3, or three steps down, past corners 2, 1
    // and 0.
    const int32_t downSteps = 4 - upSteps;
    auto wayLength = [&](bool up) {
        const int32_t steps = up ? upSteps : downSteps;
        CVec3 at = Flat(fromPoint);
        float length = 0.0f;
        for (int32_t k = 0; k < steps; ++k) {
            const CVec3 corner = Flat(outline[up ? (fromSide + k) % 4 : (fromSide + 3 - k) % 4]);
            length += FlatLength(corner - at);
            at = corner;
        }
        return length + FlatLength(Flat(toPoint) - at);
    };
    // Compares walked distance, not the number of corners, so a way past more corners can win when
    // the points lie close to its ends. Equal lengths go up.
    const bool up = wayLength(true) <= wayLength(false);
    const int32_t steps = up ? upSteps : downSteps;
    // A way has at most three corners, so max should be 3 or more to receive it whole; a smaller
    // max cuts the list short and the result is still true.
    for (int32_t k = 0; k < steps && *count < max; ++k)
        corners[(*count)++] = outline[up ? (fromSide + k) % 4 : (fromSide + 3 - k) % 4];
    return true;
}
