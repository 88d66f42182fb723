/*
 * Answers geometric questions about lines, spheres, boxes and triangles, and reduces two placed
 * collision shapes to a list of contacts. Shape-level calls move the incoming geometry into one
 * shape's own space, reject early against bounding volumes, test primitives there and carry the
 * winning contact back to world space. The Process functions share a contact and a running best,
 * which they lower as they accept a nearer hit, so calls chain over many primitives. Triangle
 * tests need planes, so EnsureTrianglePlanes runs before them. Working buffers are file-level and
 * shared, so calls that use them must not overlap.
 */
#include "Code/streaming/Collision.h"

#include <cmath>

#include "Code/Core/SurfaceTable.h"
#include "Code/streaming/CollisionFiles.h"
#include "Code/streaming/TriangleTree.h"

namespace {

// Starting value for a best squared distance, large enough that the first real contact is
// accepted.
const float kFarDistSq = 1e24f;
// Written to a disc's line value when the disc found nothing to rest on; far below a usable
// height, so it can't be mistaken for one.
const float kNoDiscHit = -100000000.0f;

inline float Sq(float v) { return v * v; }
inline float Axis(const CVec3& v, int i) { return i == 0 ? v.x : i == 1 ? v.y : v.z; }
// The conditional yields the component itself, not a copy, so the assignment writes into v.
inline void SetAxis(CVec3& v, int i, float f) { (i == 0 ? v.x : i == 1 ? v.y : v.z) = f; }

// Treats the sphere as its enclosing axis-aligned cube, which is cheap and misses no real overlap
// but lets some near misses through. A sphere of radius 1 at (1.9, 1.9, 1.9) passes against a box
// whose max is (1, 1, 1), since 0.9 <= 1 on each axis, although the corner is about 1.56 away.
// Touching counts as overlap.
bool CubeOverlapsBox(const CVec3& c, float r, const CBoundingBox& b)
{
    return c.x + r >= b.min.x && c.x - r <= b.max.x && c.y + r >= b.min.y && c.y - r <= b.max.y &&
           c.z + r >= b.min.z && c.z - r <= b.max.z;
}

// A surface is ignored when the caller asks for a skip and the table has the matching flag; with
// both requests false nothing is skipped.
bool Skipped(uint8_t surface, bool skipA, bool skipB)
{
    const CSurfaceTable& t = CSurfaceTable::ms_table;
    return (skipA && t.GetFlagBit12(surface)) || (skipB && t.GetFlagBit13(surface));
}

// The two axes a plane of this orientation code is projected on; (u, v, normal axis) is right-handed.
void ProjectionAxes(uint8_t code, int& u, int& v)
{
    // Leaving out the axis the normal mostly points along keeps the projected triangle from
    // collapsing to a sliver. Codes pair up per axis: 0 and 1 for x, 2 and 3 for y, 4 and 5 for z,
    // the odd one being the negative direction.
    if (code <= 1) { u = 1; v = 2; }
    else if (code <= 3) { u = 2; v = 0; }
    else { u = 0; v = 1; }
}

// Point in triangle by edge sides in the projection the orientation code picks; points on an edge are inside.
bool InsideProjected(const CVec3& p, const CVec3& a, const CVec3& b, const CVec3& c, uint8_t code)
{
    int u, v;
    ProjectionAxes(code, u, v);
    // The side test needs the corners counterclockwise in the projection. Plane normals follow (c
    // - a) x (b - a), as in RecheckVerticalTriangle, so a, c, b is counterclockwise when the
    // normal points along the positive axis (even code), and a, b, c when it points along the
    // negative one. Changing either convention alone would turn inside into outside.
    const CVec3* order[3] = {&a, &c, &b};
    if (code & 1) { order[1] = &b; order[2] = &c; }
    for (int i = 0; i < 3; i++) {
        const CVec3& s = *order[i];
        const CVec3& e = *order[(i + 1) % 3];
        float ex = Axis(e, u) - Axis(s, u), ey = Axis(e, v) - Axis(s, v);
        float px = Axis(p, u) - Axis(s, u), py = Axis(p, v) - Axis(s, v);
        // The 2D cross product is negative when p is to the right of the edge. With corners (0,0),
        // (1,0), (0,1) and p = (0.25, 0.25) the first edge gives 1 * 0.25 - 0 = 0.25, so p stays
        // in.
        if (ex * py - ey * px < 0.0f)
            return false;
    }
    return true;
}

// Projects p on the segment's line and clamps the fraction to the ends. From (0,0,0) to (10,0,0)
// with p = (12,3,0), t is 120 / 100 = 1.2, clamped to 1, so the end point is returned. A
// zero-length segment returns s, which avoids dividing by zero.
CVec3 ClosestOnSegment(const CVec3& s, const CVec3& e, const CVec3& p)
{
    CVec3 d = e - s;
    float len = d.LengthSquared();
    if (len <= 0.0f)
        return s;
    float t = CVec3::Dot(p - s, d) / len;
    t = t < 0.0f ? 0.0f : t > 1.0f ? 1.0f : t;
    return s + d * t;
}

// Smaller root of |start + t (end - start) - centre| = radius.
bool SmallerRoot(const CCollisionLine& line, const CCollisionSphere& sphere, float& t)
{
    CVec3 d = line.end - line.start;
    CVec3 f = line.start - sphere.centre;
    float a = d.LengthSquared();
    float b = 2.0f * CVec3::Dot(f, d);
    float c = f.LengthSquared() - Sq(sphere.radius);
    // A segment without length has no direction and would divide by zero below.
    if (a <= 0.0f)
        return false;
    float disc = b * b - 4.0f * a * c;
    if (disc < 0.0f)
        return false;
    // This is where the line enters the sphere. From x = -3 to x = 3 through a unit sphere at the
    // origin, a = 36, b = -36, c = 8, disc = 144 and t = (36 - 12) / 72 = 1/3, which is x = -1. A
    // start inside the sphere gives a negative t, which the callers reject, so such a line is no
    // hit.
    t = (-b - std::sqrt(disc)) / (2.0f * a);
    return true;
}

// Nearest face of a box to an inside point: x when strictly nearer than both others, else the nearer of y and z.
int NearestFace(const CVec3& p, const CBoundingBox& b, float& dist, float& sign)
{
    float d[3];
    float s[3];
    for (int i = 0; i < 3; i++) {
        // The middle of the box decides which of the two faces on this axis can be nearest; a
        // point exactly in the middle takes the min face.
        float mid = (Axis(b.min, i) + Axis(b.max, i)) * 0.5f;
        if (Axis(p, i) > mid) { d[i] = Axis(b.max, i) - Axis(p, i); s[i] = 1.0f; }
        else { d[i] = Axis(p, i) - Axis(b.min, i); s[i] = -1.0f; }
    }
    // Only a strictly nearer face wins: on a tie between x and y neither is taken and z is.
    int axis = (d[0] < d[1] && d[0] < d[2]) ? 0 : ((d[1] < d[0] && d[1] < d[2]) ? 1 : 2);
    // dist is how far the point lies below the chosen face and sign the direction of that face's
    // outward normal. For a box from -1 to 1 and x = 0.8, the x entry is 0.2 with sign +1.
    dist = d[axis];
    sign = s[axis];
    return axis;
}

CCollisionLine LineInto(const CPlacementMatrix& m, const CCollisionLine& l)
{
    CCollisionLine r;
    r.Set(MultiplyPoint(m, l.start), MultiplyPoint(m, l.end));
    return r;
}

// Only the centre is transformed. Keeping the radius is right because the matrices used here carry
// rotation and translation without scale.
CCollisionSphere SphereInto(const CPlacementMatrix& m, const CCollisionSphere& s)
{
    CCollisionSphere r = s;
    r.centre = MultiplyPoint(m, s.centre);
    return r;
}

// Maps a contact out of the space m converts from. It must run once per contact: a second call
// would move an already converted point again. Depth is a length and needs no change.
void ContactToWorld(const CPlacementMatrix& m, CCollisionContact& c)
{
    c.point = MultiplyPoint(m, c.point);
    c.normal = MultiplyDirection(m, c.normal);
}

// Scratch of ShapeVsShape: fixed capacities, enforced per query.
struct Scratch {
    CCollisionSphere spheresAinB[CCollisionTests::MAX_SPHERES_A];
    int32_t listA[CCollisionTests::MAX_SPHERES_A];
    CCollisionSphere spheresB[2 * CCollisionTests::MAX_SPHERES_B]; // B's spheres then its discs, in B's space
    int32_t listB[CCollisionTests::MAX_SPHERES_B];
    int32_t boxesB[CCollisionTests::MAX_BOXES];
    int32_t trisB[CCollisionTests::MAX_TRIANGLES];
    int32_t boxesA[CCollisionTests::MAX_BOXES];
    int32_t trisA[CCollisionTests::MAX_TRIANGLES];
};
// One shared instance keeps these large arrays off the stack, but ShapeVsShape can't be re-entered
// while a query is using it.
Scratch g_scratch;
// Inverse of the matrix given to the latest shape-level line test. Each of those tests overwrites
// it before reading it, so nothing carries over between calls.
CPlacementMatrix g_lineMatrix;

// One bit per triangle: the candidates of a line test, cleared again as they are visited.
uint64_t g_lineCandidates[(32767 + 64) / 64];

// Calls visit(i) for the triangles a segment (in the shape's space) may hit, in ascending order, until it returns
// true; with the shape's triangle tree only those whose box the segment comes near, otherwise all of them. The order
// and the skipped triangles' certain misses keep every result that of the full walk.
template <class Visit>
void VisitLineTriangles(CCollisionShapeData& d, const CCollisionLine& local, Visit&& visit)
{
    const CTriangleTree* tree = d.EnsureTriangleTree();
    int32_t first, last;
    // Without a tree, or when Mark declines the query, each triangle is visited, so the tree
    // changes the speed and not the answer.
    if (!tree || !tree->Mark(local.start, local.end, g_lineCandidates, first, last)) {
        for (int32_t i = 0; i < d.numTriangles; i++)
            if (visit(i))
                return;
        return;
    }
    bool done = false;
    // The loop runs to the last word even after visit asks to stop, because each word must be back
    // at zero before the next query sets its own bits.
    for (int32_t w = first; w <= last; w++) {
        uint64_t bits = g_lineCandidates[w];
        g_lineCandidates[w] = 0;
        while (bits && !done) {
            // The lowest set bit gives the next index, which keeps the order ascending: word 1
            // with bit 2 set is triangle 64 + 2 = 66. The next line clears that bit; the loop
            // condition keeps zero away from the bit count, whose result would be undefined.
            const int32_t i = (w << 6) + __builtin_ctzll(bits);
            bits &= bits - 1;
            done = visit(i);
        }
    }
}

// Finds the nearest hit over spheres, boxes and then triangles, with one contact and one best
// fraction running through all three. Since triangles come last, a triangle that is accepted is
// also the final winner, and triangleLast reports exactly that; the callers use it to decide
// whether the triangle in hit belongs to the contact.
bool LineAgainstShape(const CCollisionLine& local, CCollisionShapeData& d, CCollisionContact& contact, float& best,
                      bool skipA, bool skipB, CCollisionHitTriangle* hit, bool& triangleLast)
{
    bool any = false;
    triangleLast = false;
    for (int32_t i = 0; i < d.numSpheres; i++)
        if (!Skipped(d.spheres[i].surface, skipA, skipB) && CCollisionTests::ProcessLineSphere(local, d.spheres[i], contact, best))
            any = true, triangleLast = false;
    for (int32_t i = 0; i < d.numBoxes; i++)
        if (!Skipped(d.boxes[i].surface, skipA, skipB) && CCollisionTests::ProcessLineBox(local, d.boxes[i], contact, best))
            any = true, triangleLast = false;
    if (d.numTriangles > 0) {
        d.EnsureTrianglePlanes();
        // Without planes the triangles are passed over, and the sphere and box results still
        // stand.
        if (d.planes) {
            VisitLineTriangles(d, local, [&](int32_t i) {
                if (!Skipped(d.triangles[i].surface, skipA, skipB) &&
                    CCollisionTests::ProcessLineTriangle(local, d.vertices, d.triangles[i], d.planes[i], contact, best, hit)) {
                    any = true, triangleLast = true;
                    ++CCollisionTests::triangleHitCount;
                }
                // Returning false keeps the walk going: a later triangle may be nearer than the
                // one just accepted.
                return false;
            });
        }
    }
    return any;
}

} // namespace

// Counts accepted triangle hits in LineAgainstShape, not lines: one line adds several when it
// meets ever nearer triangles. The yes-or-no line test leaves it alone.
int32_t CCollisionTests::triangleHitCount = 0;

void CCollisionTests::Init()
{
    CTrianglePlaneCache::Init();
    CCollisionFiles::Init();
}

void CCollisionTests::Shutdown()
{
    CTrianglePlaneCache::Shutdown();
    CCollisionFiles::Shutdown();
}

// ---------------------------------------------------------------------------------------------------------------
// Yes-or-no tests

bool CCollisionTests::SphereTouchesBox(const CCollisionSphere& s, const CBoundingBox& b)
{
    // Answers for the sphere's enclosing cube, so true near an edge or corner doesn't prove the
    // round sphere reaches the box.
    return CubeOverlapsBox(s.centre, s.radius, b);
}

// Looks for a plane that separates the sphere from the triangle, trying the triangle's face, its
// corners and its edges in turn; if none separates them, they touch. Needs no prepared plane, so
// it can cull before the contact tests.
bool CCollisionTests::SphereTouchesTriangle(const CCollisionSphere& s, const CVec3* verts, const CCollisionTriangle& t)
{
    // Corners are taken relative to the sphere's centre, which puts the sphere at the origin and
    // turns the distances below into plain dot products.
    const CVec3 A = verts[t.a] - s.centre, B = verts[t.b] - s.centre, C = verts[t.c] - s.centre;
    const float rr = Sq(s.radius);
    const CVec3 V = CVec3::Cross(B - A, C - A);
    const float d = CVec3::Dot(A, V), e = CVec3::Dot(V, V);
    // The plane's squared distance is d * d / e; multiplying out avoids the division and the
    // square root. With d = 6, e = 4 and radius 2, 36 > 16 means the plane is 3 away and out of
    // reach.
    if (d * d > rr * e)
        return false;
    const float aa = CVec3::Dot(A, A), ab = CVec3::Dot(A, B), ac = CVec3::Dot(A, C);
    const float bb = CVec3::Dot(B, B), bc = CVec3::Dot(B, C), cc = CVec3::Dot(C, C);
    // A corner separates when it is outside the sphere and both other corners lie farther along
    // the direction from the centre to it.
    if ((aa > rr && ab > aa && ac > aa) || (bb > rr && ab > bb && bc > bb) || (cc > rr && ac > cc && bc > cc))
        return false;
    // q is the point of the edge's line nearest the centre, scaled by len to avoid dividing. For P
    // = (3,-1,0), Q = (3,1,0), len is 4 and q = (12,0,0); at radius 2, 144 > 64 puts the line
    // outside. With R = (5,0,0), qc = (8,0,0) points the same way, so the whole triangle lies
    // beyond the edge. An edge without length gives q = 0 and separates nothing.
    auto edgeSeparates = [rr](const CVec3& P, const CVec3& Q, const CVec3& R) {
        CVec3 E = Q - P;
        float len = CVec3::Dot(E, E);
        float dp = CVec3::Dot(P, E);
        CVec3 q = P * len - E * dp;
        CVec3 qc = R * len - q;
        return CVec3::Dot(q, q) > rr * len * len && CVec3::Dot(q, qc) > 0.0f;
    };
    return !(edgeSeparates(A, B, C) || edgeSeparates(B, C, A) || edgeSeparates(C, A, B));
}

bool CCollisionTests::LineTouchesSphere(const CCollisionLine& line, const CCollisionSphere& sphere)
{
    // A segment shorter than about 1e-6 is tested as a point, since its direction is too weak for
    // the quadratic.
    if ((line.end - line.start).LengthSquared() < 1e-12f)
        return (line.start - sphere.centre).LengthSquared() <= Sq(sphere.radius);
    float t;
    return SmallerRoot(line, sphere, t) && t >= 0.0f && t <= 1.0f;
}

bool CCollisionTests::LineTouchesBox(const CCollisionLine& line, const CBoundingBox& b)
{
    // Gives each axis two bits: the lower one set when the point is below min, the upper one when
    // it is above max. A point above max on z alone gives 2 << 4 = 32, and zero means inside or on
    // the surface.
    auto code = [&b](const CVec3& p) {
        int c = 0;
        for (int i = 0; i < 3; i++) {
            if (Axis(p, i) < Axis(b.min, i)) c |= 1 << (2 * i);
            if (Axis(p, i) > Axis(b.max, i)) c |= 2 << (2 * i);
        }
        return c;
    };
    int cs = code(line.start), ce = code(line.end);
    // A shared bit means both ends lie beyond the same face, so the segment can't reach the box.
    if (cs & ce)
        return false;
    if (cs == 0 || ce == 0)
        return true;
    const int both = cs | ce;
    const CVec3 d = line.end - line.start;
    for (int i = 0; i < 3; i++) {
        for (int side = 0; side < 2; side++) {
            // Only planes that one end lies beyond are worth intersecting. As no bit is shared,
            // the other end is on the inner side, so t falls between 0 and 1 without a check. From
            // (-1, 0.5, 0.5) to (2, 0.5, 0.5) against the unit box, the codes are 1 and 2, and the
            // plane x = 0 is met at t = 1/3.
            if (!(both & ((1 << side) << (2 * i))))
                continue;
            float plane = side ? Axis(b.max, i) : Axis(b.min, i);
            float di = Axis(d, i);
            if (di == 0.0f)
                continue;
            float t = (plane - Axis(line.start, i)) / di;
            CVec3 p = line.start + d * t;
            int u = (i + 1) % 3, v = (i + 2) % 3;
            if (Axis(p, u) > Axis(b.min, u) && Axis(p, u) < Axis(b.max, u) && Axis(p, v) > Axis(b.min, v) &&
                Axis(p, v) < Axis(b.max, v))
                return true;
        }
    }
    return false;
}

bool CCollisionTests::LineTouchesTriangle(const CCollisionLine& line, const CVec3* verts, const CCollisionTriangle& t,
                                          const CCollisionTrianglePlane& plane)
{
    float ds = CVec3::Dot(plane.normal, line.start) - plane.distance;
    float de = CVec3::Dot(plane.normal, line.end) - plane.distance;
    // Ends on the same side don't cross the plane. Equal distances mean a parallel segment,
    // including one lying in the plane, and would divide by zero in the next step.
    if (ds * de > 0.0f || ds == de)
        return false;
    CVec3 p = line.start + (line.end - line.start) * (ds / (ds - de));
    return InsideProjected(p, verts[t.a], verts[t.b], verts[t.c], plane.orientation);
}

bool CCollisionTests::PointInSphere(const CCollisionSphere& s, const CVec3& p)
{
    // The comparison is strict: a point exactly on the surface is outside.
    return (p - s.centre).LengthSquared() < Sq(s.radius);
}

bool CCollisionTests::RayHitsSphere(const CCollisionSphere& sphere, const CVec3& origin, const CVec3& dir,
                                    CVec3& nearPoint, CVec3& farPoint)
{
    // dir must have unit length. along is then the distance to the point nearest the centre, and
    // Pythagoras gives the miss distance: for origin 0, dir +x, centre (5,3,0) and radius 5, along
    // = 5, missSq = 34 - 25 = 9, half = 4, so the points are at x = 1 and x = 9. A negative along
    // isn't rejected, so both points may lie behind the origin.
    const CVec3 toCentre = sphere.centre - origin;
    const float along = CVec3::Dot(toCentre, dir);
    const float missSq = toCentre.LengthSquared() - along * along;
    const float rSq = Sq(sphere.radius);
    if (missSq > rSq)
        return false;
    const float half = std::sqrt(rSq - missSq);
    nearPoint = origin + dir * (along - half);
    farPoint = origin + dir * (along + half);
    return true;
}

bool CCollisionTests::SpheresOverlap(const CCollisionSphere& a, const CCollisionSphere& b)
{
    // Spheres that merely touch don't overlap.
    return (a.centre - b.centre).LengthSquared() < Sq(a.radius + b.radius);
}

bool CCollisionTests::SegmentsCross2D(const CVec3& p1, const CVec3& d1, const CVec3& p2, const CVec3& d2)
{
    // d1 and d2 are offsets from the start points, not end points, and z is ignored. Each segment
    // must have the other's ends on opposite sides of its line; a zero side counts, so touching at
    // an end is a crossing.
    auto side = [](const CVec3& p, const CVec3& d, float x, float y) { return d.x * (y - p.y) - d.y * (x - p.x); };
    float a = side(p1, d1, p2.x, p2.y), b = side(p1, d1, p2.x + d2.x, p2.y + d2.y);
    float c = side(p2, d2, p1.x, p1.y), e = side(p2, d2, p1.x + d1.x, p1.y + d1.y);
    return a * b <= 0.0f && c * e <= 0.0f;
}

// ---------------------------------------------------------------------------------------------------------------
// Contact tests

bool CCollisionTests::ProcessSphereSphere(const CCollisionSphere& a, const CCollisionSphere& b, CCollisionContact& c,
                                          float& best)
{
    // Distance from a's centre to b's surface, negative once the centre is inside b. Centres 5
    // apart with both radii 3 give d = 2, a contact point on b's surface and a depth of 3 - 2 = 1.
    // The clamped e serves for ranking and for the point, while depth uses d itself so that deeper
    // overlaps still report more.
    float d = (a.centre - b.centre).Length() - b.radius;
    float e = d > 0.0f ? d : 0.0f;
    // best is a squared distance here. On equal distances the earlier contact stays.
    if (!(e < a.radius && e * e < best))
        return false;
    CVec3 n = a.centre - b.centre;
    n.MakeUnit();
    c.normal = n;
    c.point = a.centre - n * e;
    c.surfaceA = a.surface; c.pieceA = a.piece; c.lightingA = a.lighting;
    c.surfaceB = b.surface; c.pieceB = b.piece; c.lightingB = b.lighting;
    c.depth = a.radius - d;
    best = e * e;
    return true;
}

bool CCollisionTests::ProcessSphereBox(const CCollisionSphere& s, const CCollisionBox& box, CCollisionContact& c,
                                       float& best)
{
    const CBoundingBox& b = box.box;
    const CVec3& p = s.centre;
    const float r = s.radius;
    if (p.x + r < b.min.x || p.x - r > b.max.x || p.y + r < b.min.y || p.y - r > b.max.y || p.z + r < b.min.z ||
        p.z - r > b.max.z)
        return false;
    bool inside = p.x >= b.min.x && p.x <= b.max.x && p.y >= b.min.y && p.y <= b.max.y && p.z >= b.min.z &&
                  p.z <= b.max.z;
    // With the centre inside, there is no nearest outside point to give a normal, so the nearest
    // face supplies it. Depth is the travel along the normal that frees the sphere: in a box from
    // -1 to 1, x = 0.8 and radius 0.5 give 0.2 + 0.5 = 0.7. This case doesn't consult best, so the
    // last box that contains the centre wins.
    if (inside) {
        float dist, sign;
        int axis = NearestFace(p, b, dist, sign);
        CVec3 n(0.0f, 0.0f, 0.0f);
        SetAxis(n, axis, sign);
        c.normal = n;
        c.point = p - n * r;
        c.depth = dist + r;
        best = 0.0f;
    } else {
        // Clamping each coordinate to the box gives the box point nearest the centre, whether that
        // is on a face, an edge or a corner.
        CVec3 q(std::fmin(std::fmax(p.x, b.min.x), b.max.x), std::fmin(std::fmax(p.y, b.min.y), b.max.y),
                std::fmin(std::fmax(p.z, b.min.z), b.max.z));
        float dsq = (p - q).LengthSquared();
        if (dsq >= best || dsq > r * r)
            return false;
        float d = std::sqrt(dsq);
        c.normal = (p - q) * (1.0f / d);
        c.point = q;
        c.depth = r - d;
        best = dsq;
    }
    c.surfaceA = s.surface; c.pieceA = s.piece; c.lightingA = s.lighting;
    c.surfaceB = box.surface; c.pieceB = box.piece; c.lightingB = box.lighting;
    return true;
}

bool CCollisionTests::ProcessSphereTriangle(const CCollisionSphere& s, const CVec3* verts, const CCollisionTriangle& t,
                                            const CCollisionTrianglePlane& plane, CCollisionContact& c, float& best)
{
    float sd = CVec3::Dot(plane.normal, s.centre) - plane.distance;
    // The distance to the plane can't exceed the distance to the triangle, so a plane out of
    // reach, or farther than the best contact, settles it cheaply.
    if (std::fabs(sd) > s.radius || sd * sd > best)
        return false;
    const CVec3 &a = verts[t.a], &b = verts[t.b], &v = verts[t.c];
    CVec3 closest = s.centre - plane.normal * sd;
    // When the foot of the perpendicular falls outside the triangle, the nearest point lies on its
    // border, so the nearest of the three edge points replaces it.
    if (!InsideProjected(closest, a, b, v, plane.orientation)) {
        CVec3 cands[3] = {ClosestOnSegment(a, b, s.centre), ClosestOnSegment(b, v, s.centre), ClosestOnSegment(v, a, s.centre)};
        closest = cands[0];
        float bestEdge = (cands[0] - s.centre).LengthSquared();
        for (int i = 1; i < 3; i++) {
            float dd = (cands[i] - s.centre).LengthSquared();
            if (dd < bestEdge) { bestEdge = dd; closest = cands[i]; }
        }
    }
    float dsq = (s.centre - closest).LengthSquared();
    if (!(dsq < s.radius * s.radius && dsq < best))
        return false;
    float d = std::sqrt(dsq);
    // The normal runs from the triangle towards the centre and not along the plane normal, so it
    // pushes the sphere out on whichever side it is, and slants at edges and corners.
    CVec3 n = s.centre - closest;
    n.MakeUnit();
    c.point = closest;
    c.normal = n;
    c.surfaceA = s.surface; c.pieceA = s.piece; c.lightingA = s.lighting;
    c.surfaceB = t.surface; c.pieceB = 0; c.lightingB = t.lighting;
    c.depth = s.radius - d;
    best = dsq;
    return true;
}

bool CCollisionTests::ProcessLineSphere(const CCollisionLine& line, const CCollisionSphere& s, CCollisionContact& c,
                                        float& best)
{
    float t;
    // For line tests best is a fraction of the line, 0 at the start and 1 at the end, unlike the
    // squared distances of the sphere tests. The two kinds must not share one best.
    if (!SmallerRoot(line, s, t) || t < 0.0f || t > 1.0f || t >= best)
        return false;
    c.point = line.start + (line.end - line.start) * t;
    CVec3 n = c.point - s.centre;
    n.MakeUnit();
    c.normal = n;
    // A line has no surface of its own, so side A gets 0.
    c.surfaceA = 0;
    c.surfaceB = s.surface; c.pieceB = s.piece; c.lightingB = s.lighting;
    c.depth = 0.0f;
    best = t;
    return true;
}

bool CCollisionTests::ProcessLineBox(const CCollisionLine& line, const CCollisionBox& box, CCollisionContact& c,
                                     float& best)
{
    const CBoundingBox& b = box.box;
    const CVec3& p = line.start;
    auto fill = [&](const CVec3& point, const CVec3& normal, float depth) {
        c.point = point; c.normal = normal; c.depth = depth;
        c.surfaceA = 0;
        c.surfaceB = box.surface; c.pieceB = box.piece; c.lightingB = box.lighting;
    };
    // A start strictly inside is an immediate hit at fraction 0, replacing whatever was found
    // before. Depth then tells how far the nearest face is; the crossing hits further down report
    // depth 0.
    if (p.x > b.min.x && p.x < b.max.x && p.y > b.min.y && p.y < b.max.y && p.z > b.min.z && p.z < b.max.z) {
        float dist, sign;
        int axis = NearestFace(p, b, dist, sign);
        CVec3 n(0.0f, 0.0f, 0.0f);
        SetAxis(n, axis, sign);
        fill(p, n, dist);
        best = 0.0f;
        return true;
    }
    const CVec3 d = line.end - line.start;
    float found = 1.0f;
    bool any = false;
    CVec3 hitPoint(0.0f, 0.0f, 0.0f), hitNormal(0.0f, 0.0f, 0.0f);
    for (int i = 0; i < 3; i++) {
        for (int side = 0; side < 2; side++) {
            float plane = side ? Axis(b.max, i) : Axis(b.min, i);
            float s0 = Axis(line.start, i) - plane, s1 = Axis(line.end, i) - plane;
            // The ends must lie strictly on opposite sides of the face's plane, which also keeps
            // the divisor below from being zero. An end lying on the plane is no crossing.
            if (!((s0 < 0.0f && s1 > 0.0f) || (s0 > 0.0f && s1 < 0.0f)))
                continue;
            float t = s0 / (s0 - s1);
            // Keeps the earliest face, which is the entry. With x from 0 to 1 and a line from x =
            // -1 to 3, the min face gives 1/4 and the max face 2/4, which is dropped.
            if (t >= found)
                continue;
            CVec3 q = line.start + d * t;
            int u = (i + 1) % 3, v = (i + 2) % 3;
            if (!(Axis(q, u) > Axis(b.min, u) && Axis(q, u) < Axis(b.max, u) && Axis(q, v) > Axis(b.min, v) &&
                  Axis(q, v) < Axis(b.max, v)))
                continue;
            found = t;
            any = true;
            hitPoint = q;
            hitNormal = CVec3(0.0f, 0.0f, 0.0f);
            SetAxis(hitNormal, i, side ? 1.0f : -1.0f);
        }
    }
    // The faces compete among themselves first; the caller's contact is touched only if the winner
    // also beats best.
    if (!any || found >= best)
        return false;
    fill(hitPoint, hitNormal, 0.0f);
    best = found;
    return true;
}

bool CCollisionTests::ProcessLineTriangle(const CCollisionLine& line, const CVec3* verts, const CCollisionTriangle& t,
                                          const CCollisionTrianglePlane& plane, CCollisionContact& c, float& best,
                                          CCollisionHitTriangle* hit)
{
    float ds = CVec3::Dot(plane.normal, line.start) - plane.distance;
    float de = CVec3::Dot(plane.normal, line.end) - plane.distance;
    if (ds * de > 0.0f || ds == de)
        return false;
    float f = ds / (ds - de);
    // The fraction is known before the costlier inside test, so farther triangles drop out here.
    // Signed distances of 2 and -6 give 2 / 8 = 0.25.
    if (f >= best)
        return false;
    CVec3 p = line.start + (line.end - line.start) * f;
    if (!InsideProjected(p, verts[t.a], verts[t.b], verts[t.c], plane.orientation))
        return false;
    c.point = p;
    // The plane normal is used as it is, even when the line comes from behind the triangle.
    c.normal = plane.normal;
    c.surfaceA = 0;
    c.surfaceB = t.surface; c.pieceB = 0; c.lightingB = t.lighting;
    c.depth = 0.0f;
    // The corners are stored in the space of the test; ProcessVerticalLine converts them to world
    // space later.
    if (hit) {
        hit->vertices[0] = verts[t.a];
        hit->vertices[1] = verts[t.b];
        hit->vertices[2] = verts[t.c];
        hit->valid = 1;
        hit->lighting = t.lighting;
    }
    best = f;
    return true;
}

// ---------------------------------------------------------------------------------------------------------------
// Shape-level line tests

bool CCollisionTests::TestLineOfSight(const CCollisionLine& line, const CPlacementMatrix& matrix, CCollisionShape& shape,
                                      bool skipA, bool skipB)
{
    CCollisionShapeData* d = shape.data;
    if (!d)
        return false;
    // Moving the line into the shape's space once is cheaper than moving each primitive out, and
    // lets boxes be tested along their own axes. The inverse expects a matrix without scale or
    // shear.
    matrix.InverseOrthonormalInto(g_lineMatrix);
    CCollisionLine local = LineInto(g_lineMatrix, line);
    if (!LineTouchesBox(local, shape.box))
        return false;
    // Any touch is enough for an answer, so the first one returns. True means that the shape
    // blocks the line.
    for (int32_t i = 0; i < d->numSpheres; i++)
        if (!Skipped(d->spheres[i].surface, skipA, skipB) && LineTouchesSphere(local, d->spheres[i]))
            return true;
    for (int32_t i = 0; i < d->numBoxes; i++)
        if (!Skipped(d->boxes[i].surface, skipA, skipB) && LineTouchesBox(local, d->boxes[i].box))
            return true;
    if (d->numTriangles > 0) {
        d->EnsureTrianglePlanes();
        bool touched = false;
        if (d->planes)
            VisitLineTriangles(*d, local, [&](int32_t i) {
                touched = !Skipped(d->triangles[i].surface, skipA, skipB) &&
                          LineTouchesTriangle(local, d->vertices, d->triangles[i], d->planes[i]);
                // Here the walk stops at the first touch, which also leaves touched holding the
                // verdict of the last triangle visited.
                return touched;
            });
        if (touched)
            return true;
    }
    return false;
}

bool CCollisionTests::ProcessLineOfSight(const CCollisionLine& line, const CPlacementMatrix& matrix,
                                         CCollisionShape& shape, CCollisionContact& contact, float& bestFraction,
                                         bool skipA, bool skipB)
{
    CCollisionShapeData* d = shape.data;
    if (!d)
        return false;
    matrix.InverseOrthonormalInto(g_lineMatrix);
    CCollisionLine local = LineInto(g_lineMatrix, line);
    if (!LineTouchesBox(local, shape.box))
        return false;
    // Works on copies, so the caller's contact and fraction stay intact unless this shape is
    // nearer. A caller can thus pass the same pair over many shapes and end with the nearest hit.
    float best = bestFraction;
    CCollisionContact c = contact;
    bool triangleLast;
    LineAgainstShape(local, *d, c, best, skipA, skipB, nullptr, triangleLast);
    // Decides by the fraction and not by LineAgainstShape's result: a start inside a box counts as
    // a hit there even when bestFraction is already 0, and must not replace that equal hit.
    if (!(best < bestFraction))
        return false;
    ContactToWorld(matrix, c);
    contact = c;
    bestFraction = best;
    return true;
}

bool CCollisionTests::ProcessVerticalLine(const CCollisionLine& line, const CPlacementMatrix& matrix,
                                          CCollisionShape& shape, CCollisionContact& contact, float& bestFraction,
                                          bool skipA, CCollisionHitTriangle* hit)
{
    CCollisionShapeData* d = shape.data;
    if (!d)
        return false;
    matrix.InverseOrthonormalInto(g_lineMatrix);
    CCollisionLine local = LineInto(g_lineMatrix, line);
    if (!LineTouchesBox(local, shape.box))
        return false;
    float best = bestFraction;
    CCollisionContact c = contact;
    // Collects the triangle in the shape's space, apart from the caller's record, which is written
    // only if this shape wins.
    CCollisionHitTriangle localHit = {};
    bool triangleLast;
    LineAgainstShape(local, *d, c, best, skipA, false, &localHit, triangleLast);
    if (!(best < bestFraction))
        return false;
    ContactToWorld(matrix, c);
    contact = c;
    bestFraction = best;
    // When a sphere or box gave the nearest hit, the caller's triangle record is left unchanged.
    if (hit && triangleLast) {
        for (int i = 0; i < 3; i++)
            hit->vertices[i] = MultiplyPoint(matrix, localHit.vertices[i]);
        hit->valid = 1;
        hit->lighting = localHit.lighting;
    }
    return true;
}

// Tries the triangle remembered from an earlier ProcessVerticalLine before a full search is
// needed, using a vertical segment from point down or up to bottom. Success leaves hit valid for
// the next call; a miss leaves out unwritten.
bool CCollisionTests::RecheckVerticalTriangle(const CVec3& point, CVec3& out, CCollisionHitTriangle& hit, float bottom)
{
    if (!hit.valid)
        return false;
    const CVec3 &a = hit.vertices[0], &b = hit.vertices[1], &c = hit.vertices[2];
    // The record holds only world-space corners, so the plane is rebuilt. The factor order must
    // stay (c - a) x (b - a) to match the winding InsideProjected expects.
    CVec3 n = CVec3::Cross(c - a, b - a);
    n.MakeUnit();
    float dist = CVec3::Dot(n, a);
    CCollisionTrianglePlane plane;
    plane.normal = n;
    plane.distance = dist;
    float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
    // The code is the axis with the largest component, doubled, plus 1 when that component isn't
    // positive: a normal of (0, -0.9, 0.4) gives 3. An x and y tie that exceeds z falls to y.
    if (ax > ay && ax > az) plane.orientation = n.x > 0.0f ? 0 : 1;
    else if (ay > az) plane.orientation = n.y > 0.0f ? 2 : 3;
    else plane.orientation = n.z > 0.0f ? 4 : 5;
    CCollisionLine seg;
    seg.Set(point, CVec3(point.x, point.y, bottom));
    float ds = CVec3::Dot(n, seg.start) - dist, de = CVec3::Dot(n, seg.end) - dist;
    if (ds * de <= 0.0f && ds != de) {
        CVec3 p = seg.start + (seg.end - seg.start) * (ds / (ds - de));
        if (InsideProjected(p, a, b, c, plane.orientation)) {
            out = p;
            return true;
        }
    }
    // Marks the triangle as spent, so later calls return at once until a new hit is recorded.
    hit.valid = 0;
    return false;
}

// ---------------------------------------------------------------------------------------------------------------
// Shape against shape

int32_t CCollisionTests::ShapeVsShape(const CPlacementMatrix& matrixA, CCollisionShape& shapeA,
                                      const CPlacementMatrix& matrixB, CCollisionShape& shapeB,
                                      CCollisionContact* contacts, CCollisionContact* lineContacts, float* lineValues,
                                      bool separateContacts)
{
    CCollisionShapeData* dA = shapeA.data;
    CCollisionShapeData* dB = shapeB.data;
    if (!dA || !dB)
        return 0;
    Scratch& s = g_scratch;

    CPlacementMatrix invA{}, invB{};
    matrixA.InverseOrthonormalInto(invA);
    matrixB.InverseOrthonormalInto(invB);
    // Combined transforms between the two shapes' spaces, so that points go straight across
    // without passing through world space. Most work is done in B's space, and bInA serves the
    // culling of B's spheres and the reverse pass.
    const CPlacementMatrix aInB = MultiplyMatrices(invB, matrixA);
    const CPlacementMatrix bInA = MultiplyMatrices(invA, matrixB);

    const CVec3 boundA = MultiplyPoint(aInB, shapeA.sphere.centre);
    const float radiusA = shapeA.sphere.radius;
    // The early returns up to the candidate check leave contacts, lineContacts and lineValues as
    // the caller passed them, so callers must go by the returned count.
    if (!CubeOverlapsBox(boundA, radiusA, shapeB.box))
        return 0;

    int32_t numLA = 0;
    for (int32_t i = 0; i < dA->numSpheres && numLA < MAX_SPHERES_A; i++) {
        CCollisionSphere sp = SphereInto(aInB, dA->spheres[i]);
        // Each sphere is checked against the other shape's whole box; the converted copy is kept
        // so the contact loops needn't transform it again. The capacity limits the spheres kept,
        // not those examined.
        if (CubeOverlapsBox(sp.centre, sp.radius, shapeB.box)) {
            s.spheresAinB[numLA] = sp;
            s.listA[numLA++] = i;
        }
    }
    int32_t numLB = 0, numLBSpheres = 0;
    const int32_t numSpheresB = dB->numSpheres < int32_t(MAX_SPHERES_B) ? int32_t(dB->numSpheres) : int32_t(MAX_SPHERES_B);
    for (int32_t i = 0; i < numSpheresB; i++) {
        // Copied at its own index even when culled, since listB refers to positions in this array.
        s.spheresB[i] = dB->spheres[i];
        CCollisionSphere inA = SphereInto(bInA, dB->spheres[i]);
        if (CubeOverlapsBox(inA.centre, inA.radius, shapeA.box))
            s.listB[numLB++] = i;
    }
    // Marks where spheres end and discs begin in listB. The reverse pass stops here, so B's discs
    // meet A's spheres, lines and discs but not A's boxes and triangles.
    numLBSpheres = numLB;
    const int32_t numLinesA = dA->numLines < int32_t(MAX_LINES_A) ? int32_t(dA->numLines) : int32_t(MAX_LINES_A);
    if (numLA == 0 && numLB == 0 && numLinesA == 0)
        return 0;

    if (dB->HasDiscs()) {
        for (int32_t i = 0; i < dB->numLines && numLB < MAX_SPHERES_B; i++) {
            const CCollisionDisc& disc = dB->Discs()[i];
            CCollisionSphere sp;
            // A disc of B is handled as a full sphere of the same radius, stored behind the real
            // spheres so that one list covers both.
            sp.Set(disc.centre, disc.radius, disc.surface, disc.piece, disc.lighting);
            s.spheresB[numSpheresB + i] = sp;
            CCollisionSphere inA = SphereInto(bInA, sp);
            if (CubeOverlapsBox(inA.centre, inA.radius, shapeA.box))
                s.listB[numLB++] = numSpheresB + i;
        }
    }

    int32_t numBB = 0;
    for (int32_t i = 0; i < dB->numBoxes && numBB < MAX_BOXES; i++)
        if (CubeOverlapsBox(boundA, radiusA, dB->boxes[i].box))
            s.boxesB[numBB++] = i;

    int32_t numBT = 0;
    if (dB->numTriangles > 0) {
        dB->EnsureTrianglePlanes();
        CCollisionSphere bound;
        bound.Set(boundA, radiusA, 0, 0, 0);
        auto visit = [&](int32_t first, int32_t last) {
            for (int32_t t = first; t <= last && numBT < MAX_TRIANGLES; t++)
                if (SphereTouchesTriangle(bound, dB->vertices, dB->triangles[t]))
                    s.trisB[numBT++] = t;
        };
        if (dB->planes) {
            // Face groups let a whole run of triangles be dismissed by one box. The end of a run
            // is inclusive and is clamped to the last triangle.
            uint32_t groups = dB->GetFaceGroupCount();
            if (groups > 0) {
                for (uint32_t g = 0; g < groups; g++) {
                    const CCollisionFaceGroup& fg = dB->GetFaceGroup(g);
                    if (CubeOverlapsBox(boundA, radiusA, fg.box))
                        visit(fg.first, fg.last < dB->numTriangles ? fg.last : dB->numTriangles - 1);
                }
            } else {
                visit(0, dB->numTriangles - 1);
            }
        }
    }
    if (numLB == 0 && numBB == 0 && numBT == 0)
        return 0;

    int32_t n = 0;
    contacts[0].depth = -1.0f;
    // contacts[n] is the slot being filled. Keeping it moves on and marks the next slot with a
    // negative depth, so the list can also be read up to that mark; the check covers a full array.
    auto keep = [&]() {
        n++;
        if (n < NUM_CONTACT_SLOTS)
            contacts[n].depth = -1.0f;
    };

    // Spheres of A against B's primitives, in B's space.
    for (int32_t k = 0; k < numLA && n < MAX_CONTACTS; k++) {
        const CCollisionSphere& sa = s.spheresAinB[k];
        // One best runs over all of B's primitives, so a sphere of A normally leaves a single
        // contact, its nearest, in the current slot.
        float best = kFarDistSq;
        bool hit = false;
        for (int32_t j = 0; j < numLB; j++)
            hit |= ProcessSphereSphere(sa, s.spheresB[s.listB[j]], contacts[n], best);
        // For these pieces each touched box and triangle gets a contact of its own. best and hit
        // start afresh after each one, so a sphere standing on a floor and against a wall reports
        // both instead of the nearer.
        const bool footMode = separateContacts && sa.piece <= 2;
        for (int32_t j = 0; j < numBB && n < MAX_CONTACTS; j++) {
            if (ProcessSphereBox(sa, dB->boxes[s.boxesB[j]], contacts[n], best)) {
                hit = true;
                if (footMode) {
                    keep();
                    best = kFarDistSq;
                    hit = false;
                }
            }
        }
        for (int32_t j = 0; j < numBT && n < MAX_CONTACTS && dB->planes; j++) {
            int32_t t = s.trisB[j];
            if (ProcessSphereTriangle(sa, dB->vertices, dB->triangles[t], dB->planes[t], contacts[n], best)) {
                hit = true;
                if (footMode) {
                    keep();
                    best = kFarDistSq;
                    hit = false;
                }
            }
        }
        // In the separate mode this still catches a sphere contact that no box or triangle has
        // replaced.
        if (hit && n < MAX_CONTACTS)
            keep();
    }

    // Lines (or wheels) of A.
    if (!dA->HasDiscs()) {
        for (int32_t i = 0; i < numLinesA; i++) {
            CCollisionLine l = LineInto(aInB, dA->Lines()[i]);
            // The caller's value is the starting fraction, so a line hit replaces an earlier one
            // only when nearer.
            float best = lineValues[i];
            bool hit = false;
            for (int32_t j = 0; j < numLB; j++)
                hit |= ProcessLineSphere(l, s.spheresB[s.listB[j]], lineContacts[i], best);
            for (int32_t j = 0; j < numBB; j++)
                hit |= ProcessLineBox(l, dB->boxes[s.boxesB[j]], lineContacts[i], best);
            for (int32_t j = 0; j < numBT && dB->planes; j++) {
                int32_t t = s.trisB[j];
                hit |= ProcessLineTriangle(l, dB->vertices, dB->triangles[t], dB->planes[t], lineContacts[i], best);
            }
            // Converting without a hit would transform an older contact a second time.
            if (hit) {
                lineValues[i] = best;
                ContactToWorld(matrixB, lineContacts[i]);
            }
        }
    } else {
        for (int32_t i = 0; i < numLinesA; i++) {
            const CCollisionDisc& disc = dA->Discs()[i];
            CCollisionSphere ds;
            // A disc is tested as a sphere; which contacts carry it as a wheel and which push it
            // as a body is sorted out afterwards. The value of a disc is a height in A's space,
            // not a fraction.
            ds.Set(MultiplyPoint(aInB, disc.centre), disc.radius, disc.surface, disc.piece, disc.lighting);
            if (!CubeOverlapsBox(ds.centre, ds.radius, shapeB.box)) {
                lineValues[i] = kNoDiscHit;
                continue;
            }
            CVec3 axis = disc.second - disc.centre;
            // Coinciding points give no axle direction, so the shape's x axis stands in.
            if (axis.LengthSquared() <= 0.0f)
                axis = CVec3(1.0f, 0.0f, 0.0f);
            axis.MakeUnit();
            float value = lineValues[i];
            bool found = false;
            CCollisionContact body;
            body.depth = -1.0f;
            // Height at which the disc centre would rest on a contact point (both in A's space).
            auto restHeight = [&](const CVec3& pA, float& h) {
                // For a radius of 0.5 and a contact 0.3 away horizontally, rr = 0.25 - 0.09 =
                // 0.16, so the centre rests 0.4 above the point. A negative rr means the contact
                // lies outside the disc's horizontal reach and can't support it.
                float dx = pA.x - disc.centre.x, dy = pA.y - disc.centre.y;
                float rr = Sq(disc.radius) - dx * dx - dy * dy;
                if (rr < 0.0f)
                    return false;
                h = pA.z + std::sqrt(rr);
                return true;
            };
            auto asWheel = [&](const CCollisionContact& c, const CVec3& pA) {
                float h;
                // The highest resting height wins, because any lower one would leave the wheel
                // sunk into this contact. Equal heights go to the later contact.
                if (!restHeight(pA, h) || h < value)
                    return false;
                value = h;
                lineContacts[i] = c;
                lineContacts[i].surfaceA = disc.surface;
                lineContacts[i].pieceA = disc.piece;
                lineContacts[i].lightingA = disc.lighting;
                found = true;
                return true;
            };
            auto asBody = [&](const CCollisionContact& c) {
                // Of the contacts that push the disc as a body only the deepest survives, so a
                // disc adds at most one to contacts.
                if (c.depth > body.depth)
                    body = c;
            };
            for (int32_t j = 0; j < numLB; j++) {
                CCollisionContact c;
                float best = kFarDistSq;
                if (ProcessSphereSphere(ds, s.spheresB[s.listB[j]], c, best))
                    asWheel(c, MultiplyPoint(bInA, c.point));
            }
            for (int32_t j = 0; j < numBB; j++) {
                CCollisionContact c;
                float best = kFarDistSq;
                if (!ProcessSphereBox(ds, dB->boxes[s.boxesB[j]], c, best))
                    continue;
                CVec3 pA = MultiplyPoint(bInA, c.point);
                CVec3 nA = MultiplyDirection(bInA, c.normal);
                float old = value;
                // A box carries the wheel when the point is below the centre, its face leans less
                // than 60 degrees from A's up axis and the height isn't lower than the current
                // one. Otherwise it pushes as a body.
                if (pA.z < disc.centre.z && nA.z > 0.5f && asWheel(c, pA)) {
                    // A sudden rise also counts as a body contact: at radius 0.4 the limit is
                    // 0.14, so going from 0.5 to 0.7 both lifts the wheel and pushes it.
                    if (value > old + 0.35f * disc.radius)
                        asBody(c);
                } else {
                    asBody(c);
                }
            }
            for (int32_t j = 0; j < numBT && dB->planes; j++) {
                int32_t t = s.trisB[j];
                CCollisionContact c;
                float best = kFarDistSq;
                if (!ProcessSphereTriangle(ds, dB->vertices, dB->triangles[t], dB->planes[t], c, best))
                    continue;
                // On ground-like triangles of an upright B the plane normal replaces the direction
                // to the centre, which would slant when the nearest point is on an edge between
                // triangles.
                if (dB->planes[t].normal.z > 0.3f && matrixB.up.z > 0.9f)
                    c.normal = dB->planes[t].normal;
                // Wheel contact when the surface faces the tyre and the point lies within the tyre's half width.
                CVec3 pA = MultiplyPoint(bInA, c.point);
                CVec3 nA = MultiplyDirection(bInA, c.normal);
                bool wheel = std::fabs(CVec3::Dot(nA, axis)) < 0.77f &&
                             std::fabs(CVec3::Dot(pA - disc.centre, axis)) <= disc.secondRadius;
                if (wheel) {
                    // A wheel contact refused for its height is dropped, not turned into a body
                    // contact.
                    asWheel(c, pA);
                } else if (disc.piece <= 16 && c.depth > body.depth) {
                    body = c;
                    // The body contact carries this fixed surface in place of the triangle's own.
                    body.surfaceB = 60;
                }
            }
            if (body.depth > 0.0f && n < MAX_CONTACTS) {
                contacts[n] = body;
                contacts[n].surfaceA = disc.surface;
                contacts[n].pieceA = disc.piece;
                contacts[n].lightingA = disc.lighting;
                keep();
            }
            // A disc that found no support gets the no-hit value even if the caller passed in a
            // height, whereas a line without a hit keeps its value.
            if (found) {
                lineValues[i] = value;
                ContactToWorld(matrixB, lineContacts[i]);
            } else {
                lineValues[i] = kNoDiscHit;
            }
        }
    }

    // Everything so far is in B's space. It must be converted before the reverse pass, which
    // appends contacts in A's space.
    for (int32_t i = 0; i < n; i++)
        ContactToWorld(matrixB, contacts[i]);

    // Reverse pass: B's spheres against A's triangles and boxes, in A's space.
    if (numLBSpheres > 0 && (dA->numTriangles > 0 || dA->numBoxes > 0) && n < MAX_CONTACTS) {
        const int32_t firstReverse = n;
        CCollisionSphere boundB;
        boundB.Set(MultiplyPoint(bInA, shapeB.sphere.centre), shapeB.sphere.radius, 0, 0, 0);
        int32_t numAT = 0, numAB = 0;
        if (dA->numTriangles > 0) {
            dA->EnsureTrianglePlanes();
            for (int32_t t = 0; t < dA->numTriangles && numAT < MAX_TRIANGLES && dA->planes; t++)
                if (SphereTouchesTriangle(boundB, dA->vertices, dA->triangles[t]))
                    s.trisA[numAT++] = t;
        }
        for (int32_t i = 0; i < dA->numBoxes && numAB < MAX_BOXES; i++)
            if (CubeOverlapsBox(boundB.centre, boundB.radius, dA->boxes[i].box))
                s.boxesA[numAB++] = i;
        // The first numLBSpheres entries of listB are true spheres. They are moved into A's space,
        // where A's boxes keep their own axes.
        for (int32_t k = 0; k < numLBSpheres && n < MAX_CONTACTS; k++) {
            CCollisionSphere sb = SphereInto(bInA, s.spheresB[s.listB[k]]);
            float best = kFarDistSq;
            bool hit = false;
            // All triangles share one slot, so the sphere keeps its nearest triangle only.
            for (int32_t j = 0; j < numAT; j++) {
                int32_t t = s.trisA[j];
                hit |= ProcessSphereTriangle(sb, dA->vertices, dA->triangles[t], dA->planes[t], contacts[n], best);
            }
            if (hit)
                keep();
            // best carries on from the triangles and from box to box, so a box adds its own
            // contact when it is nearer than what came before or contains the sphere's centre.
            for (int32_t j = 0; j < numAB && n < MAX_CONTACTS; j++)
                if (ProcessSphereBox(sb, dA->boxes[s.boxesA[j]], contacts[n], best))
                    keep();
        }
        for (int32_t i = firstReverse; i < n; i++) {
            CCollisionContact& c = contacts[i];
            // Here the tests saw B's sphere as side A. Negating the normal and swapping the
            // surface data restores the forward pass's order, in which side A is shape A and the
            // normal points from B towards A.
            c.normal = -c.normal;
            ContactToWorld(matrixA, c);
            uint8_t t0 = c.surfaceA, t1 = c.pieceA, t2 = c.lightingA;
            c.surfaceA = c.surfaceB; c.pieceA = c.pieceB; c.lightingA = c.lightingB;
            c.surfaceB = t0; c.pieceB = t1; c.lightingB = t2;
        }
    }
    if (n < NUM_CONTACT_SLOTS)
        contacts[n].depth = -1.0f;
    return n;
}

// ---------------------------------------------------------------------------------------------------------------
// Distances

float CCollisionTests::DistanceSqToSegment(const CVec3& start, const CVec3& end, const CVec3& point)
{
    // A segment without length gives the squared distance to its start. Comparing squares spares
    // callers the root.
    return (ClosestOnSegment(start, end, point) - point).LengthSquared();
}

float CCollisionTests::DistanceToSegment(const CVec3& start, const CVec3& end, const CVec3& point)
{
    return std::sqrt(DistanceSqToSegment(start, end, point));
}

float CCollisionTests::DistanceToLine(const CVec3& pointOnLine, const CVec3& direction, const CVec3& point)
{
    float len = direction.LengthSquared();
    CVec3 rel = point - pointOnLine;
    if (len <= 0.0f)
        return rel.Length();
    // The cross product's length is the distance times the direction's length, so direction
    // needn't be a unit vector: (2,0,0) and rel = (5,3,0) give 6 / 2 = 3. A zero direction was
    // handled above as a plain point.
    return CVec3::Cross(rel, direction).Length() / std::sqrt(len);
}

float CCollisionTests::DistanceToLine2D(float lx, float ly, float dx, float dy, float px, float py)
{
    // (dx, dy) must have unit length, or the result is scaled by its length.
    return std::fabs(dx * (py - ly) - dy * (px - lx));
}

float CCollisionTests::ProjectOnLine2D(float lx, float ly, float dx, float dy, float px, float py)
{
    // Signed position of the point's projection along the line, negative behind (lx, ly); it is a
    // distance only for a unit direction.
    return dx * (px - lx) + dy * (py - ly);
}

bool CCollisionTests::LineSphereIntersections(const CCollisionSphere& sphere, const CVec3& point, const CVec3& dir,
                                              CVec3& out1, CVec3& out2)
{
    CVec3 f = point - sphere.centre;
    // With a unit dir the quadratic's leading factor is 1 and the factors 2 and 4 cancel, leaving
    // b * b - c. The line is endless both ways; out1 comes first along dir, and a tangent gives
    // two equal points.
    float b = CVec3::Dot(f, dir);
    float c = f.LengthSquared() - Sq(sphere.radius);
    float disc = b * b - c;
    if (disc < 0.0f)
        return false;
    float root = std::sqrt(disc);
    out1 = point + dir * (-b - root);
    out2 = point + dir * (-b + root);
    return true;
}

bool CCollisionTests::ClipSegmentToSphere(const CCollisionSphere& sphere, const CVec3& start, const CVec3& end,
                                          CVec3& entry, CVec3& exit)
{
    CVec3 d = end - start;
    float len = d.Length();
    bool startIn = (start - sphere.centre).LengthSquared() <= Sq(sphere.radius);
    bool endIn = (end - sphere.centre).LengthSquared() <= Sq(sphere.radius);
    // Without length there is no direction to normalise. Both outputs receive start even when it
    // lies outside and false is returned.
    if (len <= 0.0f) {
        entry = exit = start;
        return startIn;
    }
    CVec3 dir = d * (1.0f / len);
    CVec3 p1, p2;
    if (!LineSphereIntersections(sphere, start, dir, p1, p2))
        return false;
    float t1 = CVec3::Dot(p1 - start, dir), t2 = CVec3::Dot(p2 - start, dir);
    // The line meets the sphere, but wholly before the start or wholly past the end of the
    // segment.
    if (t2 < 0.0f || t1 > len)
        return false;
    // An end inside the sphere is kept as it is, otherwise the crossing takes its place. From
    // (-3,0,0) to the centre of a unit sphere at the origin, the entry is (-1,0,0) and the exit is
    // the segment's own end.
    entry = startIn ? start : p1;
    exit = endIn ? end : p2;
    return true;
}
