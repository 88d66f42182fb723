/*
 * Finds how far a camera sphere can travel from a start point towards a target before it touches
 * the world, and hides peds that reach into the near plane. GatherSweepObstacles walks the grid
 * sectors under the path and lists the primitives that the full capsule touches; SweepCameraSphere
 * then bisects the path, retesting just that list with RetestSweepObstacles. Two static lists take
 * turns as input and output. The sector window left by the last gathering is reused by
 * HidePedsNearCamera, so a sweep has to run before it.
 */
#include <cmath>

#include "Code/Core/PlacementMatrix.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/WorldEntity.h"
#include "Code/Core/WorldGrid.h"
#include "Code/camera/GameCamera.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/ClumpModelDef.h"
#include "Code/scene/ModelDef.h"
#include "Code/scene/SgCamera.h"
#include "Code/scene/SgEngine.h"
#include "Code/streaming/Collision.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/tasks/HoldObjectTasks.h"
#include "Code/vehicles/VehicleEntity.h"

uint8_t CCollisionTests::sweepBuildings = 1;
uint8_t CCollisionTests::sweepVehicles = 1;
uint8_t CCollisionTests::sweepObjects = 1;
uint8_t CCollisionTests::hidePeds = 1;
// Left out of both the sweep and the ped hiding. When it is null, GatherSweepObstacles fills it
// for the length of one call and then puts the null back.
CWorldEntity* CCollisionTests::sweepIgnoredEntity = nullptr;
CWorldEntity* CCollisionTests::sweepRememberedVehicle = nullptr;
// Sweeps left in which the remembered vehicle is still skipped after the ignored entity is no
// longer seen in it.
int32_t CCollisionTests::sweepRememberedCount = 0;
// Written only when a sweep finds something; otherwise it keeps the value of an earlier sweep.
float CCollisionTests::sweepRadius = 0.0f;
int32_t CCollisionTests::sweepSectorMinX = 0;
int32_t CCollisionTests::sweepSectorMinY = 0;
// A maximum below the minimum makes the window empty, so hiding peds before the first gathering
// visits no sector.
int32_t CCollisionTests::sweepSectorMaxX = -1;
int32_t CCollisionTests::sweepSectorMaxY = -1;

namespace {

// Compared with squared lengths and with the determinant in SegmentDistanceSq, not with plain
// distances.
constexpr float kZeroParam = 1e-5f;

// Two lists used in turn: the hits of one bisection pass become the list of the next.
CSweepObstacle g_lists[2][CCollisionTests::MAX_SWEEP_RECORDS + 1];
int32_t g_counts[2];
// Index of the list that holds the present obstacles; the other one is scratch space for the next
// retest.
int32_t g_current;
// Whether the entities being gathered are buildings (vertical triangles are tested from both sides).
bool g_testingBuildings;

CWorldEntity* g_hidden[CCollisionTests::MAX_HIDDEN_ENTITIES];
int32_t g_hiddenCount;

float Sq(float v) { return v * v; }

CCollisionSphere MakeSphere(const CVec3& centre, float radius)
{
    CCollisionSphere s;
    s.Set(centre, radius, 0, 0, 0);
    return s;
}

CCollisionLine MakeLine(const CVec3& a, const CVec3& b)
{
    CCollisionLine l;
    l.Set(a, b);
    return l;
}

// Growing the box by the radius lets a plain line test stand in for a capsule test. It is exact
// off the faces but generous at corners: with r = 0.3 the grown corner lies about 0.52 from the
// real one.
CBoundingBox Grown(const CBoundingBox& box, float r)
{
    CBoundingBox b;
    b.Set(box.min - CVec3(r, r, r), box.max + CVec3(r, r, r));
    return b;
}

// Writes one cell past the last record, which is why the lists have MAX_SWEEP_RECORDS + 1 cells.
// An entity record with a null entity tells RetestSweepObstacles to stop.
void Terminate(CSweepObstacle* list, int32_t count)
{
    list[count].kind = CSweepObstacle::KIND_ENTITY;
    list[count].entity = nullptr;
    list[count].triangle = list[count].sphere = list[count].box = 0;
}

// The capsule in an entity's model space.
struct LocalCapsule {
    CCollisionSphere start;
    CCollisionSphere end;
    CCollisionLine axis;

    void Set(CWorldEntity* e, const CVec3& worldStart, const CVec3& worldEnd, float radius)
    {
        // Moving the capsule into model space once saves moving every primitive into the world.
        // The quick inverse holds for matrices of pure rotation and translation, and for those the
        // radius carries over unchanged.
        CPlacementMatrix inverse;
        e->GetFullMatrix().InverseOrthonormalInto(inverse);
        CVec3 s = MultiplyPoint(inverse, worldStart);
        CVec3 t = MultiplyPoint(inverse, worldEnd);
        start = MakeSphere(s, radius);
        end = MakeSphere(t, radius);
        axis = MakeLine(s, t);
    }
};

bool TriangleHit(const LocalCapsule& c, const CCollisionShapeData& d, int32_t i, bool bothSides, uint16_t& index)
{
    const CCollisionTrianglePlane& plane = d.planes[i];
    if (CCollisionTests::CapsuleTouchesTriangle(c.start, c.end, d.triangles[i], plane, d.vertices)) {
        index = static_cast<uint16_t>(i);
        return true;
    }
    // CapsuleTouchesTriangle ignores a capsule that starts behind the plane beyond its radius. For
    // nearly upright building triangles, within about 3 degrees, the ends are swapped so that a
    // wall is also found from its back. Such a hit is stored with its bits inverted: triangle 5
    // becomes 65530, and RetestSweepObstacles swaps the ends again when it sees that.
    if (bothSides && std::fabs(plane.normal.z) < 0.05f &&
        CCollisionTests::CapsuleTouchesTriangle(c.end, c.start, d.triangles[i], plane, d.vertices)) {
        index = static_cast<uint16_t>(~i);
        return true;
    }
    return false;
}

// Appends to a list, the entity's header first; false once the list is full.
struct Appender {
    CSweepObstacle* list;
    int32_t& count;
    CWorldEntity* entity;
    bool headerWritten;
    bool any;

    bool Add(uint8_t kind, uint16_t index)
    {
        if (count >= CCollisionTests::MAX_SWEEP_RECORDS)
            return false;
        // The header is written with the first hit, so an entity that is not touched takes no room
        // in the list.
        if (!headerWritten) {
            CSweepObstacle& h = list[count++];
            h.kind = CSweepObstacle::KIND_ENTITY;
            h.entity = entity;
            h.triangle = h.sphere = h.box = 0;
            headerWritten = true;
            if (count >= CCollisionTests::MAX_SWEEP_RECORDS)
                return false;
        }
        CSweepObstacle& r = list[count++];
        r.kind = kind;
        // Primitive records carry no entity; it is that of the nearest header before them, so
        // their order in the list must be kept.
        r.entity = nullptr;
        r.triangle = kind == CSweepObstacle::KIND_TRIANGLE ? index : 0;
        r.sphere = kind == CSweepObstacle::KIND_SPHERE ? index : 0;
        r.box = kind == CSweepObstacle::KIND_BOX ? index : 0;
        any = true;
        // False already when this record took the last free place, so the caller stops before
        // trying another.
        return count < CCollisionTests::MAX_SWEEP_RECORDS;
    }
};

bool ListFull() { return g_counts[g_current] >= CCollisionTests::MAX_SWEEP_RECORDS; }

// Strict overlap of the entity's bounding sphere with the sweep's.
bool OverlapsSweep(CWorldEntity* e, const CCollisionSphere& bounds)
{
    CCollisionShape* shape = e->GetCollisionShape();
    if (!shape)
        return false;
    // The shape's centre is in model space and has to be moved to the world before it is compared
    // with the sweep's bounds.
    CVec3 centre = MultiplyPoint(e->GetFullMatrix(), shape->sphere.centre);
    return (centre - bounds.centre).LengthSquared() < Sq(shape->sphere.radius + bounds.radius);
}

// Shared entry checks of the three entity classes: once per sweep, not the ignored entity, overlapping the sweep.
bool Visit(CWorldEntity* e, const CCollisionSphere& bounds)
{
    // An entity can be listed in several sectors, and the mark makes the later meetings cheap. It
    // is set before the other checks, so a rejected entity is not looked at again in the same
    // sweep either.
    if (e->m_scanMark == CWorldGrid::scanCounter)
        return false;
    e->m_scanMark = CWorldGrid::scanCounter;
    return e != CCollisionTests::sweepIgnoredEntity && OverlapsSweep(e, bounds);
}

bool SitsIn(const CVehicleEntity* v, const CWorldEntity* e)
{
    // Without this test a null entity would match an empty seat.
    if (!e)
        return false;
    if (v->driver == e)
        return true;
    for (const CPedEntity* p : v->passengers)
        if (p == e)
            return true;
    return false;
}

CPedEntity* PlayerPed() { return CPlayerRecord::ms_players[CPlayerRecord::currentPlayer & 1].ped; }

void Remember(CWorldEntity* e)
{
    // An entity already in the list is skipped, so it is tracked once and takes one cell. With the
    // list full, the entity stays visible.
    for (int32_t i = 0; i < g_hiddenCount; ++i)
        if (g_hidden[i] == e)
            return;
    if (g_hiddenCount >= CCollisionTests::MAX_HIDDEN_ENTITIES)
        return;
    e->m_flags &= ~static_cast<uint64_t>(ENTITY_FLAG_VISIBLE);
    g_hidden[g_hiddenCount] = e;
    // The entity is given the address of this very cell, and UnhidePeds withdraws the same
    // address, so cells must not be moved or compacted in between.
    e->TrackPointer(&g_hidden[g_hiddenCount]);
    ++g_hiddenCount;
}

} // namespace

const CSweepObstacle* CCollisionTests::SweepObstacles() { return g_lists[g_current]; }
int32_t CCollisionTests::SweepObstacleCount() { return g_counts[g_current]; }

// ---------------------------------------------------------------------------------------------------------------
// Primitive tests

float CCollisionTests::SegmentDistanceSq(const CVec3& start, const CVec3& direction, const CVec3& edgeStart,
                                         const CVec3& edgeEnd, float lengthSq)
{
    // Finds the closest points start + direction * s and edgeStart + e * t with s and t held in 0
    // to 1. lengthSq must be the squared length of direction; it is passed in so that the three
    // edges of a triangle can share it. The early branches treat a segment of almost no length as
    // a point, which avoids dividing by nearly 0.
    const CVec3 e = edgeEnd - edgeStart;
    const CVec3 r = start - edgeStart;
    const float a = lengthSq;
    const float ee = e.LengthSquared();
    const float f = CVec3::Dot(e, r);
    float s, t;
    if (a <= kZeroParam && ee <= kZeroParam) {
        return r.LengthSquared();
    }
    if (a <= kZeroParam) {
        s = 0.0f;
        t = std::fmin(std::fmax(f / ee, 0.0f), 1.0f);
    } else {
        const float c = CVec3::Dot(direction, r);
        if (ee <= kZeroParam) {
            t = 0.0f;
            s = std::fmin(std::fmax(-c / a, 0.0f), 1.0f);
        } else {
            const float b = CVec3::Dot(direction, e);
            const float denom = a * ee - b * b;
            // Parallel segments have no single closest pair, so s = 0 is taken. When t then leaves
            // 0 to 1 it is clamped and s is solved again for that edge end. Direction (2,0,0) from
            // the origin against the edge (3,1,0) to (3,4,0) gives s = 1.5, clamped to 1, and t =
            // -1/3, clamped to 0; the points (2,0,0) and (3,1,0) are then 2 apart squared.
            s = denom > kZeroParam ? std::fmin(std::fmax((b * f - c * ee) / denom, 0.0f), 1.0f) : 0.0f;
            t = (b * s + f) / ee;
            if (t < 0.0f) {
                t = 0.0f;
                s = std::fmin(std::fmax(-c / a, 0.0f), 1.0f);
            } else if (t > 1.0f) {
                t = 1.0f;
                s = std::fmin(std::fmax((b - c) / a, 0.0f), 1.0f);
            }
        }
    }
    CVec3 p = start + direction * s;
    CVec3 q = edgeStart + e * t;
    return (p - q).LengthSquared();
}

bool CCollisionTests::PointInTrianglePlane(const CVec3& point, const CVec3& normal, const CVec3& a, const CVec3& b,
                                           const CVec3& c)
{
    // Project along the normal's largest component.
    const float ax = std::fabs(normal.x), ay = std::fabs(normal.y), az = std::fabs(normal.z);
    // Dropping the axis the normal points along most keeps the projected triangle as large as
    // possible. An upright triangle with normal (1,0,0) would collapse to a line if x were kept.
    auto uv = [&](const CVec3& p, float& u, float& v) {
        if (az >= ax && az >= ay) {
            u = p.x; v = p.y;
        } else if (ay >= ax) {
            u = p.z; v = p.x;
        } else {
            u = p.y; v = p.z;
        }
    };
    float pu, pv, au, av, bu, bv, cu, cv;
    uv(point, pu, pv);
    uv(a, au, av);
    uv(b, bu, bv);
    uv(c, cu, cv);
    auto side = [&](float x0, float y0, float x1, float y1) { return (x1 - x0) * (pv - y0) - (y1 - y0) * (pu - x0); };
    const float s0 = side(au, av, bu, bv);
    const float s1 = side(bu, bv, cu, cv);
    const float s2 = side(cu, cv, au, av);
    // Both sign patterns are accepted, so neither the winding nor the direction of the normal
    // matters. A zero counts as inside, which includes points exactly on an edge.
    return (s0 >= 0.0f && s1 >= 0.0f && s2 >= 0.0f) || (s0 <= 0.0f && s1 <= 0.0f && s2 <= 0.0f);
}

bool CCollisionTests::CapsuleTouchesSphere(const CCollisionSphere& start, const CCollisionSphere& end,
                                           const CCollisionSphere& sphere)
{
    if (SpheresOverlap(start, sphere) || SpheresOverlap(end, sphere))
        return true;
    // Between the ends, the capsule against a sphere is the same as its axis against a sphere with
    // the radii added: 0.3 and 0.5 give 0.8. Both end spheres are taken to have the start's
    // radius.
    CCollisionSphere grown = sphere;
    grown.radius += start.radius;
    return LineTouchesSphere(MakeLine(start.centre, end.centre), grown);
}

bool CCollisionTests::CapsuleTouchesTriangle(const CCollisionSphere& start, const CCollisionSphere& end,
                                             const CCollisionTriangle& tri, const CCollisionTrianglePlane& plane,
                                             const CVec3* vertices)
{
    const float r = start.radius;
    const CVec3 disp = end.centre - start.centre;
    // Signed distance of the start centre from the plane, positive on the side the normal points
    // to. A start within one radius already touches the plane and is simply projected on it; a
    // start farther behind never hits.
    const float s = CVec3::Dot(plane.normal, start.centre) - plane.distance;
    CVec3 point;
    if (std::fabs(s) > r) {
        if (s < 0.0f)
            return false;
        const float dn = CVec3::Dot(plane.normal, disp);
        if (dn >= 0.0f)
            return false;
        // Fraction of the path at which the sphere first touches the plane. With s = 2, r = 0.5
        // and dn = -3 it is 1.5 / 3 = 0.5. dn is below 0 here, so the division is defined, and the
        // contact point lies one radius from the centre against the normal.
        const float t = (s - r) / -dn;
        if (t > 1.0f)
            return false;
        point = start.centre + disp * t - plane.normal * r;
    } else {
        point = start.centre - plane.normal * s;
    }
    const CVec3& a = vertices[tri.a];
    const CVec3& b = vertices[tri.b];
    const CVec3& c = vertices[tri.c];
    if (PointInTrianglePlane(point, plane.normal, a, b, c))
        return true;
    // The contact point may miss the triangle while the capsule still brushes an edge, so the axis
    // is measured against the three edges.
    const float lengthSq = disp.LengthSquared();
    const float rr = r * r;
    return SegmentDistanceSq(start.centre, disp, a, b, lengthSq) < rr ||
           SegmentDistanceSq(start.centre, disp, b, c, lengthSq) < rr ||
           SegmentDistanceSq(start.centre, disp, c, a, lengthSq) < rr;
}

// ---------------------------------------------------------------------------------------------------------------
// Gathering

bool CCollisionTests::SweepEntity(const CCollisionSphere& start, const CVec3& end, CWorldEntity* entity)
{
    if (!entity->HasFlag(ENTITY_FLAG_USES_COLLISION) || CGameCamera::IsIgnoredByCollision(entity))
        return false;
    CCollisionShape* shape = entity->GetCollisionShape();
    if (!shape || !shape->data)
        return false;
    LocalCapsule c;
    c.Set(entity, start.centre, end, start.radius);
    if (!LineTouchesBox(c.axis, Grown(shape->box, start.radius)))
        return false;
    CCollisionShapeData* d = shape->data;
    // Holds the shared count by reference, so hits are appended behind those of the entities
    // gathered before.
    Appender out{g_lists[g_current], g_counts[g_current], entity, false, false};

    for (int32_t i = d->numSpheres - 1; i >= 0; --i)
        if (CapsuleTouchesSphere(c.start, c.end, d->spheres[i]) &&
            !out.Add(CSweepObstacle::KIND_SPHERE, static_cast<uint16_t>(i)))
            goto full;

    if (d->numTriangles > 0) {
        // The triangle test needs plane data, which is asked for only now that the entity's box
        // has been hit. When no planes come back, the triangles are skipped, and d is read again
        // below so that the boxes are still tested.
        d = shape->EnsureTrianglePlanes();
        if (d && d->planes) {
            uint16_t index;
            const uint32_t groups = d->GetFaceGroupCount();
            if (groups == 0) {
                for (int32_t i = d->numTriangles - 1; i >= 0; --i)
                    if (TriangleHit(c, *d, i, g_testingBuildings, index) &&
                        !out.Add(CSweepObstacle::KIND_TRIANGLE, index))
                        goto full;
            } else {
                // Groups let a whole run of triangles be passed over with one box test.
                for (uint32_t g = 0; g < groups; ++g) {
                    const CCollisionFaceGroup& group = d->GetFaceGroup(g);
                    if (!LineTouchesBox(c.axis, Grown(group.box, start.radius)))
                        continue;
                    // last is inclusive and cut to the real triangle count: a group from 10 to 25
                    // in a shape of 20 triangles is tested from 10 to 19.
                    const int32_t last = group.last < d->numTriangles ? group.last : d->numTriangles - 1;
                    for (int32_t i = group.first < 0 ? 0 : group.first; i <= last; ++i)
                        if (TriangleHit(c, *d, i, g_testingBuildings, index) &&
                            !out.Add(CSweepObstacle::KIND_TRIANGLE, index))
                            goto full;
                }
            }
        }
        d = shape->data;
    }

    for (int32_t i = d->numBoxes - 1; i >= 0; --i)
        if (LineTouchesBox(c.axis, Grown(d->boxes[i].box, start.radius)) &&
            !out.Add(CSweepObstacle::KIND_BOX, static_cast<uint16_t>(i)))
            goto full;
    Terminate(g_lists[g_current], g_counts[g_current]);
    return out.any;
full:
    // Reached when the list is full. The terminator then goes into the extra cell, and the answer
    // is true so that the sweep goes on to the bisection.
    Terminate(g_lists[g_current], g_counts[g_current]);
    return true;
}

bool CCollisionTests::SweepBuildingsInSector(int32_t x, int32_t y, const CCollisionSphere& bounds,
                                             const CCollisionSphere& start, const CVec3& end)
{
    bool any = false;
    CPedEntity* player = PlayerPed();
    // While the player sits in a vehicle with flag bit 0 set, buildings whose model has special
    // kind 1 or 2, or flag bit 10, do not stop the camera.
    const bool skipKinds = player && player->IsInVehicle() && player->vehicle && (player->vehicle->vehicleFlags & 1);
    g_testingBuildings = true;
    for (CEntityListNode* n = CWorldGrid::GetSector(x, y)->buildings; n && !ListFull(); n = n->next) {
        CWorldEntity* e = static_cast<CWorldEntity*>(n->item);
        if (!Visit(e, bounds))
            continue;
        if (skipKinds) {
            CModelDef* model = e->GetModel();
            if (model) {
                const int32_t kind = model->SpecialKind();
                if (kind == 1 || kind == 2 || (model->flags & (1u << 10)))
                    continue;
            }
        }
        any |= SweepEntity(start, end, e);
    }
    // Must be reset here, because vehicles and objects go through the same TriangleHit and are
    // tested from one side only.
    g_testingBuildings = false;
    return any;
}

bool CCollisionTests::SweepVehiclesInSector(int32_t x, int32_t y, const CCollisionSphere& bounds,
                                            const CCollisionSphere& start, const CVec3& end, const CVec3* playerSpeed)
{
    bool any = false;
    for (CEntityDListNode* n = CWorldGrid::GetRepeatSector(x, y)->vehicles; n && !ListFull(); n = n->next) {
        CVehicleEntity* v = static_cast<CVehicleEntity*>(static_cast<CWorldEntity*>(n->item));
        if (!Visit(v, bounds))
            continue;
        // The vehicle that holds the ignored entity is skipped and its memory renewed. Once the
        // entity is not found in it, the count runs down by one per sweep, as Visit lets a vehicle
        // through once: a count of 2 goes to 1, 0 and -1, which skips the vehicle three more times
        // and then forgets it.
        if (SitsIn(v, sweepIgnoredEntity)) {
            sweepRememberedVehicle = v;
            sweepRememberedCount = SWEEP_VEHICLE_MEMORY;
            continue;
        }
        if (v == sweepRememberedVehicle) {
            if (--sweepRememberedCount < 0)
                sweepRememberedVehicle = nullptr;
            continue;
        }
        // Compares squared speeds, so sweepSpeedMatch is a squared value as well. Velocities
        // (20,0,0) and (17,4,0) differ by 9 + 16 = 25. Vehicles that move too differently from the
        // player's own are passed over; with the player on foot there is no such filter.
        if (playerSpeed && (v->moveSpeed - *playerSpeed).LengthSquared() >= sweepSpeedMatch)
            continue;
        any |= SweepEntity(start, end, v);
    }
    return any;
}

bool CCollisionTests::SweepObjectsInSector(int32_t x, int32_t y, const CCollisionSphere& bounds,
                                           const CCollisionSphere& start, const CVec3& end)
{
    bool any = false;
    for (CEntityDListNode* n = CWorldGrid::GetRepeatSector(x, y)->objects; n && !ListFull(); n = n->next) {
        CWorldEntity* e = static_cast<CWorldEntity*>(n->item);
        if (!Visit(e, bounds) || CWorldGrid::IsObjectFiltered(e))
            continue;
        any |= SweepEntity(start, end, e);
    }
    return any;
}

bool CCollisionTests::GatherSweepObstacles(const CCollisionSphere& start, const CVec3& end)
{
    const float r = start.radius;
    CVec3 mn(std::fmin(start.centre.x, end.x) - r, std::fmin(start.centre.y, end.y) - r,
             std::fmin(start.centre.z, end.z) - r);
    CVec3 mx(std::fmax(start.centre.x, end.x) + r, std::fmax(start.centre.y, end.y) + r,
             std::fmax(start.centre.z, end.z) + r);
    // One sphere around the box of the whole path, half its diagonal in radius, gives Visit a
    // cheap first test.
    const CCollisionSphere bounds = MakeSphere((mn + mx) * 0.5f, (mx - mn).Length() * 0.5f);
    auto sector = [](float v) {
        // The grid has 120 sectors along an axis with the world origin at the start of sector 60,
        // so half a sector below 0 gives 59. Clamping happens before the cast, so positions
        // outside the grid use its border sectors.
        float f = std::floor(v / CWorldGrid::kSectorSize + 60.0f);
        return f < 0.0f ? 0 : (f > 119.0f ? 119 : static_cast<int32_t>(f));
    };
    sweepSectorMinX = sector(mn.x);
    sweepSectorMaxX = sector(mx.x);
    sweepSectorMinY = sector(mn.y);
    sweepSectorMaxY = sector(mx.y);

    // A fresh scan value makes marks left by earlier walks stale; without it Visit could reject
    // entities this sweep has not seen.
    CWorldGrid::ClaimScanValue();
    g_counts[g_current] = 0;
    Terminate(g_lists[g_current], 0);

    CWorldEntity* const ignoredBefore = sweepIgnoredEntity;
    CPedEntity* player = PlayerPed();
    // An entity chosen by the caller has priority. Otherwise the target of the player's task 701
    // is ignored, or that of task 700 when the first gives none.
    if (!sweepIgnoredEntity && player) {
        sweepIgnoredEntity = player->TaskTarget(701);
        if (!sweepIgnoredEntity)
            sweepIgnoredEntity = player->TaskTarget(700);
    }
    CVec3 speed;
    const CVec3* playerSpeed = nullptr;
    if (player && player->IsInVehicle() && player->vehicle) {
        speed = player->vehicle->moveSpeed;
        playerSpeed = &speed;
    }

    bool any = false;
    // A full list ends the walk early, so what lies in the later sectors is then not considered.
    for (int32_t y = sweepSectorMinY; y <= sweepSectorMaxY && !ListFull(); ++y)
        for (int32_t x = sweepSectorMinX; x <= sweepSectorMaxX && !ListFull(); ++x) {
            if (sweepBuildings)
                any |= SweepBuildingsInSector(x, y, bounds, start, end);
            if (sweepVehicles && !ListFull())
                any |= SweepVehiclesInSector(x, y, bounds, start, end, playerSpeed);
            if (sweepObjects && !ListFull())
                any |= SweepObjectsInSector(x, y, bounds, start, end);
        }
    sweepIgnoredEntity = ignoredBefore;
    return any;
}

// ---------------------------------------------------------------------------------------------------------------
// Bisection

bool CCollisionTests::RetestSweepObstacles(const CCollisionSphere& start, const CVec3& displacement, int32_t count,
                                           const CSweepObstacle* input, int32_t& outCount, CSweepObstacle* output)
{
    // Input and output must be different lists, since the output is written while the input is
    // still being read.
    outCount = 0;
    bool any = false;
    const CVec3 end = start.centre + displacement;
    LocalCapsule c{};
    CCollisionShapeData* d = nullptr;
    for (int32_t k = 0; k < count && outCount < MAX_SWEEP_RECORDS; ++k) {
        const CSweepObstacle& rec = input[k];
        if (rec.kind == CSweepObstacle::KIND_ENTITY) {
            if (!rec.entity)
                break;
            CCollisionShape* shape = rec.entity->GetCollisionShape();
            d = shape ? shape->data : nullptr;
            // The header prepares the shape data and the model-space capsule for the records that
            // follow it. If no data comes back, those records are dropped.
            if (d && d->numTriangles > 0)
                d = shape->EnsureTrianglePlanes();
            c.Set(rec.entity, start.centre, end, start.radius);
            // The header is copied before it is known whether a primitive below it still hits. It
            // may therefore stand alone in the output, and it does not count as a hit.
            output[outCount++] = rec;
            continue;
        }
        if (!d)
            continue;
        bool hit = false;
        if (rec.kind == CSweepObstacle::KIND_BOX) {
            hit = rec.box < d->numBoxes && LineTouchesBox(c.axis, Grown(d->boxes[rec.box].box, start.radius));
        } else if (rec.kind == CSweepObstacle::KIND_SPHERE) {
            hit = rec.sphere < d->numSpheres && CapsuleTouchesSphere(c.start, c.end, d->spheres[rec.sphere]);
        } else if (rec.kind == CSweepObstacle::KIND_TRIANGLE && d->planes) {
            // Values above 32766 are the inverted ones from TriangleHit, so 65530 turns back into
            // 5. The cast is needed because ~ works on an int and would otherwise give a negative
            // number.
            const bool reversed = rec.triangle > 32766;
            const int32_t i = reversed ? static_cast<uint16_t>(~rec.triangle) : rec.triangle;
            if (i < d->numTriangles)
                hit = reversed ? CapsuleTouchesTriangle(c.end, c.start, d->triangles[i], d->planes[i], d->vertices)
                               : CapsuleTouchesTriangle(c.start, c.end, d->triangles[i], d->planes[i], d->vertices);
        }
        if (hit) {
            output[outCount++] = rec;
            any = true;
        }
    }
    Terminate(output, outCount);
    return any;
}

bool CCollisionTests::SweepCameraSphere(const CCollisionSphere& start, const CVec3& target, float& fraction,
                                        float lowestFraction)
{
    // When the whole path is free, fraction and sweepRadius are left as they were, so the caller
    // must look at the answer first.
    if (!GatherSweepObstacles(start, target))
        return false;
    float lo = lowestFraction, hi = 1.0f, r, radius;
    do {
        r = lo + (hi - lo) * 0.5f;
        // The radius shrinks together with the distance, so the capsule for a smaller fraction
        // lies inside that for a larger one. That is why a hit can replace the list with just what
        // was hit, while a miss keeps the old list for the next, longer try.
        radius = start.radius * r;
        const CCollisionSphere scaled = MakeSphere(start.centre, radius);
        const int32_t next = g_current ^ 1;
        if (RetestSweepObstacles(scaled, (target - start.centre) * r, g_counts[g_current], g_lists[g_current],
                                 g_counts[next], g_lists[next])) {
            hi = r;
            g_current = next;
        } else {
            lo = r;
        }
    } while (hi - lo > kSweepTolerance);
    // This is the last fraction tried, whether it hit or not, so it lies within kSweepTolerance of
    // the border between the two. lowestFraction itself is taken as the lower end without a test.
    fraction = r;
    sweepRadius = radius;
    return true;
}

// ---------------------------------------------------------------------------------------------------------------
// Peds close to the camera

// The camera's direction is the active view's, which the near-plane service reads itself.
bool CCollisionTests::HidePedsInSector(int32_t x, int32_t y, const CVec3& position, const CVec3& /*direction*/)
{
    bool any = false;
    for (CEntityDListNode* n = CWorldGrid::GetRepeatSector(x, y)->peds; n; n = n->next) {
        CPedEntity* ped = static_cast<CPedEntity*>(static_cast<CWorldEntity*>(n->item));
        if (ped->m_scanMark == CWorldGrid::scanCounter)
            continue;
        ped->m_scanMark = CWorldGrid::scanCounter;
        // A ped that is already invisible must not enter the list, or UnhidePeds would later show
        // it. The player types and the ignored entity stay visible.
        if (!ped->HasFlag(ENTITY_FLAG_VISIBLE) || ped == sweepIgnoredEntity || ped->IsPlayerType())
            continue;
        const CVec3 p = ped->GetPosition();
        // A cheap square test in x and y comes first; height is left to the near-plane test.
        if (std::fabs(p.x - position.x) >= kPedHideRadius || std::fabs(p.y - position.y) >= kPedHideRadius)
            continue;
        // One of its bone spheres reaches through the near plane.
        if (CGameCamera::SphereDistanceAhead(ped) >= 0.0f)
            continue;
        Remember(ped);
        // What the ped holds would hang in front of the camera on its own.
        const CTaskSimpleHoldEntity* hold = ped->mind ? ped->mind->Task307To309(false) : nullptr;
        if (hold && hold->entity)
            Remember(hold->entity);
        any = true;
    }
    return any;
}

bool CCollisionTests::HidePedsNearCamera(const CVec3& position, const CVec3& direction)
{
    if (!hidePeds)
        return false;
    // A new scan value is needed because one ped can stand in several sectors of the window and
    // should be tested once.
    CWorldGrid::ClaimScanValue();
    bool any = false;
    for (int32_t y = sweepSectorMinY; y <= sweepSectorMaxY; ++y)
        for (int32_t x = sweepSectorMinX; x <= sweepSectorMaxX; ++x)
            any |= HidePedsInSector(x, y, position, direction);
    return any;
}

void CCollisionTests::UnhidePeds()
{
    for (int32_t i = 0; i < g_hiddenCount; ++i) {
        CWorldEntity* e = g_hidden[i];
        // Null cells are passed over; the others get their flag back and their tracking removed.
        // Only after the whole walk is the count reset, which frees the cells for the next hiding.
        if (!e)
            continue;
        e->m_flags |= ENTITY_FLAG_VISIBLE;
        e->UntrackPointer(&g_hidden[i]);
        g_hidden[i] = nullptr;
    }
    g_hiddenCount = 0;
}
