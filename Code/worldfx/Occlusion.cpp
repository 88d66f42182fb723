/*
 * Works out which objects a large box or panel hides, so that they need no drawing. World
 * occluders sit in a fixed table and are threaded through a far and a near index list, so a frame
 * measures only some of the distant ones. SelectActiveOccluders moves entries between the lists,
 * turns usable ones into screen outlines and face planes, and drops those hidden by others. The
 * query functions test against that active set, so it must be built first, with the camera matrix
 * and field of view they will use. An object counts as hidden only behind one single occluder, not
 * several together.
 */
#include "Code/worldfx/Occlusion.h"

#include <algorithm>
#include <cmath>

#include "Code/Core/CurrentArea.h"
#include "Code/Core/PlacementMatrix.h"
#include "Code/Core/WorldEntity.h"
#include "Code/camera/GameCamera.h"
#include "Code/render/SceneUtils.h"
#include "Code/streaming/CollisionShape.h"

namespace {

constexpr float kTwoPi = 6.28318530718f;
constexpr float kMinDepth = 1.0f;
// Clipped edge ends are aimed slightly beyond kMinDepth, so that they normally pass the strict
// depth test that follows.
constexpr float kClipDepth = 1.1f;

struct ScreenPoint {
    float x, y, depth;
};

// Held to at least one pixel, so that a screen size of zero cannot produce an empty screen.
float ScreenWidth() { return static_cast<float>(std::max(renderWidth, 1)); }
float ScreenHeight() { return static_cast<float>(std::max(renderHeight, 1)); }

// Through the game camera's world-to-view matrix to pixels; the depth is the distance along the view.
ScreenPoint Project(const CVec3& world)
{
    const CVec3 v = MultiplyPoint(CGameCamera::inverseMatrix, world);
    const float w = ScreenWidth();
    const float tanHalf = std::tan(currentFieldOfView * 0.5f * kTwoPi / 360.0f);
    // The field of view spans the width: at 1280 pixels and 90 degrees, a point 10 units deep gets
    // 64 pixels per unit. A depth of zero lands on the screen centre and a negative one is
    // mirrored, so callers must check the depth before they use x and y.
    const float scale = v.y != 0.0f ? 0.5f * w / (tanHalf * v.y) : 0.0f;
    return {0.5f * w + v.x * scale, 0.5f * ScreenHeight() - v.z * scale, v.y};
}

// Signed distance in pixels from the edge's line, since the direction is a unit vector. With
// origin (0, 0) and direction (0, 1), the point (5, 9) gives 5.
float Side(const CActiveOccluder::Edge& e, float x, float y)
{
    return e.directionY * (x - e.originX) - e.directionX * (y - e.originY);
}

CVec3 Rotate(const CVec3& v, float rz, float ry, float rx)
{
    // About z first, then x, then y.
    const float cz = std::cos(rz), sz = std::sin(rz);
    CVec3 a(v.x * cz - v.y * sz, v.x * sz + v.y * cz, v.z);
    const float cx = std::cos(rx), sx = std::sin(rx);
    a = CVec3(a.x, a.y * cx - a.z * sx, a.y * sx + a.z * cx);
    const float cy = std::cos(ry), sy = std::sin(ry);
    return CVec3(a.x * cy + a.z * sy, a.y, -a.x * sy + a.z * cy);
}

struct ScreenBox {
    // The limits start inverted, so the first point sets all four, and a box that never grew has a
    // hugely negative size that fails every minimum-size test.
    float minX = 999999.9f, maxX = -999999.9f, minY = 999999.9f, maxY = -999999.9f;
    void Grow(const ScreenPoint& p)
    {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
};

// One outline edge between two world corners; true rejects the whole occluder.
bool AddScreenEdge(const CVec3& p1, const CVec3& p2, const ScreenPoint& centre, CActiveOccluder& active,
                   ScreenBox& box)
{
    ScreenPoint a = Project(p1);
    ScreenPoint b = Project(p2);
    // An edge wholly at or before the minimum depth has no usable projection, and an outline
    // without it would be open, so the occluder is given up.
    if (a.depth <= kMinDepth && b.depth <= kMinDepth)
        return true;
    if (a.depth <= kMinDepth || b.depth <= kMinDepth) {
        // Each end is weighted by the other end's distance from the clip depth. Depths 0.1 and 3.1
        // give k = 2/3, and 0.1 * 2/3 + 3.1 * 1/3 = 1.1.
        const float k = std::fabs(b.depth - kClipDepth) / (std::fabs(a.depth - kClipDepth) + std::fabs(b.depth - kClipDepth));
        const ScreenPoint clipped = Project(p1 * k + p2 * (1.0f - k));
        // When the visible end is itself nearer than 1.1, the weights no longer meet the clip
        // depth exactly and the result can fall to 1.0 or less.
        if (clipped.depth <= kMinDepth)
            return true;
        (a.depth <= kMinDepth ? a : b) = clipped;
    }
    box.Grow(a);
    box.Grow(b);
    float dx = b.x - a.x;
    float dy = b.y - a.y;
    const float length = std::sqrt(dx * dx + dy * dy);
    // Two corners that project to one point add no edge, and the division below needs a length
    // above zero.
    if (length <= 0.0f)
        return false;
    dx /= length;
    dy /= length;
    CActiveOccluder::Edge edge = {a.x, a.y, dx, dy, length};
    // Turning the edge round swaps the sign of Side, which keeps the centre on the non-negative
    // side. The inside tests rely on this for every stored edge.
    if (Side(edge, centre.x, centre.y) < 0.0f)
        edge = {b.x, b.y, -dx, -dy, length};
    const float w = ScreenWidth();
    const float h = ScreenHeight();
    const bool originInside = edge.originX > 0.0f && edge.originX < w && edge.originY > 0.0f && edge.originY < h;
    // With its origin off screen, an edge's line may miss the screen altogether, which the four
    // corners reveal. If all are inside, the edge limits nothing and is left out; if all are
    // outside, no pixel can be covered and the occluder is rejected.
    if (!originInside) {
        const float s0 = Side(edge, 0.0f, 0.0f);
        const float s1 = Side(edge, w, 0.0f);
        const float s2 = Side(edge, w, h);
        const float s3 = Side(edge, 0.0f, h);
        const bool allPositive = s0 >= 0.0f && s1 >= 0.0f && s2 >= 0.0f && s3 >= 0.0f;
        const bool allNegative = s0 < 0.0f && s1 < 0.0f && s2 < 0.0f && s3 < 0.0f;
        if (allPositive || allNegative)
            return Side(edge, 0.5f * w, 0.5f * h) < 0.0f;
    }
    if (active.edgeCount < 6)
        active.edges[active.edgeCount++] = edge;
    return false;
}

CVec3 CentreOf(const COccluder& o) { return CVec3(o.x * 0.25f, o.y * 0.25f, o.z * 0.25f); }

bool PassesNearTest(const COccluder& o)
{
    // Half of the larger horizontal extent is taken off the distance; height plays no part. A
    // length of 400 quarter units is 100 units, so that occluder counts as near up to 300 units
    // from its centre.
    const float half = 0.5f * std::max(o.length, o.width) * 0.25f;
    return (CentreOf(o) - CGameCamera::GetPosition()).Length() - half < COcclusion::kNearDistance;
}

uint16_t NextOf(const COccluder& o) { return o.link & COcclusion::kListEnd; }
// Keeps bit 15 while replacing the index, so moving an occluder between lists does not lose its
// flag.
void SetNext(COccluder& o, uint16_t next) { o.link = static_cast<uint16_t>((o.link & COcclusion::kLinkFlag) | next); }

// Overwrites the occluder's link, so it must already be out of its old list and the caller must
// have read its successor. Without the adjustment to scanPrevious, unlinking the occluder at the
// cursor would reset the head past the new one and lose it.
void PushFar(uint16_t index)
{
    // The walk's position keeps its predecessor when a new head goes in front of it.
    if (COcclusion::scanCursor >= 0 && COcclusion::scanPrevious < 0 &&
        static_cast<uint16_t>(COcclusion::scanCursor) == COcclusion::farListHead)
        COcclusion::scanPrevious = static_cast<int16_t>(index);
    SetNext(COcclusion::worldOccluders[index], COcclusion::farListHead);
    COcclusion::farListHead = index;
}

void PushNear(uint16_t index)
{
    SetNext(COcclusion::worldOccluders[index], COcclusion::nearListHead);
    COcclusion::nearListHead = index;
}

// Moves up to 16 far occluders that came near the camera to the near list, continuing where the last frame stopped.
void WalkFarList()
{
    // The cursor survives between frames and a pass stops at the list's end without wrapping, so
    // 40 occluders that stay far take three frames: 16, 16 and 8.
    for (int32_t step = 0; step < COcclusion::kFarStepsPerFrame; ++step) {
        if (COcclusion::scanCursor < 0) {
            if (COcclusion::farListHead == COcclusion::kListEnd)
                return;
            COcclusion::scanCursor = static_cast<int16_t>(COcclusion::farListHead);
            COcclusion::scanPrevious = -1;
        }
        const uint16_t index = static_cast<uint16_t>(COcclusion::scanCursor);
        COccluder& o = COcclusion::worldOccluders[index];
        // Read before PushNear, which overwrites the link.
        const uint16_t next = NextOf(o);
        if (PassesNearTest(o)) {
            if (COcclusion::scanPrevious < 0)
                COcclusion::farListHead = next;
            else
                SetNext(COcclusion::worldOccluders[COcclusion::scanPrevious], next);
            PushNear(index);
        } else {
            // Only an occluder that stays in the list becomes the predecessor; after a removal the
            // old predecessor still stands before the next one.
            COcclusion::scanPrevious = static_cast<int16_t>(index);
        }
        COcclusion::scanCursor = next == COcclusion::kListEnd ? int16_t(-1) : static_cast<int16_t>(next);
        if (COcclusion::scanCursor < 0)
            return;
    }
}

void ProcessIntoNextSlot(const COccluder& o)
{
    // The slot is filled in place and counted only on success, so data left by a rejected occluder
    // is overwritten by the next attempt. Once all 28 slots are taken, further occluders are not
    // processed.
    if (COcclusion::activeCount <= COcclusion::kActiveCapacity - 1 &&
        COcclusion::ProcessOccluder(o, COcclusion::activeOccluders[COcclusion::activeCount]))
        ++COcclusion::activeCount;
}

// Occluders wholly inside the outline of a nearer one add nothing.
void RemoveHiddenOccluders()
{
    for (int32_t i = 0; i < COcclusion::activeCount;) {
        const CActiveOccluder& inner = COcclusion::activeOccluders[i];
        bool hidden = false;
        // An occluder without edges covers the whole screen, because its edges were left out as
        // limiting nothing. It can hide others but is not removed here itself.
        for (int32_t b = 0; b < COcclusion::activeCount && !hidden && inner.edgeCount > 0; ++b) {
            const CActiveOccluder& outer = COcclusion::activeOccluders[b];
            // The strict order of depths stops two occluders with equal nearDepth from removing
            // each other.
            if (b == i || outer.nearDepth >= inner.nearDepth)
                continue;
            hidden = true;
            for (int32_t e = 0; e < inner.edgeCount && hidden; ++e) {
                const CActiveOccluder::Edge& edge = inner.edges[e];
                const float ends[2][2] = {{edge.originX, edge.originY},
                                          {edge.originX + edge.directionX * edge.length,
                                           edge.originY + edge.directionY * edge.length}};
                // Outlines are convex, so it is enough that both ends of each inner edge lie on
                // the inner side of every outer edge.
                for (int32_t k = 0; k < outer.edgeCount && hidden; ++k)
                    for (const auto& p : ends)
                        if (Side(outer.edges[k], p[0], p[1]) < 0.0f)
                            hidden = false;
            }
        }
        if (hidden) {
            // The later entries close the gap and i stays put, so the one that moved into this
            // slot is tested too.
            std::copy(COcclusion::activeOccluders + i + 1, COcclusion::activeOccluders + COcclusion::activeCount,
                      COcclusion::activeOccluders + i);
            --COcclusion::activeCount;
        } else {
            ++i;
        }
    }
}

// The point must lie across every plane from the camera and at least margin away from it. With the
// camera at +20 and a sphere centre at -5, a radius of 3 passes and a radius of 6 fails.
bool BehindPlanes(const CActiveOccluder& a, const CVec3& p, float margin)
{
    const CVec3& camera = CGameCamera::GetPosition();
    for (int32_t k = 0; k < a.planeCount; ++k) {
        const float point = CVec3::Dot(a.planeNormals[k], p) - a.planeDistances[k];
        const float eye = CVec3::Dot(a.planeNormals[k], camera) - a.planeDistances[k];
        if (std::fabs(point) < margin || (point < 0.0f) == (eye < 0.0f))
            return false;
    }
    return true;
}

// A margin in pixels keeps a whole disc inside, not just its centre. With no edges the answer is
// true, which suits an occluder that fills the screen.
bool InsideEdges(const CActiveOccluder& a, float x, float y, float margin)
{
    for (int32_t k = 0; k < a.edgeCount; ++k)
        if (Side(a.edges[k], x, y) < margin)
            return false;
    return true;
}

// The fast test: the sphere's screen disc inside the outline and the sphere behind every face plane.
bool SphereBehind(const CActiveOccluder& a, const ScreenPoint& centre, const CVec3& world, float radius,
                  float screenRadius)
{
    return InsideEdges(a, centre.x, centre.y, screenRadius) && BehindPlanes(a, world, radius);
}

float ScreenRadius(float depth, float radius)
{
    // An approximation that needs a positive depth: a screen 1280 wide, a 70 degree view, depth 64
    // and radius 2 give 1280 / 64 * 2 * 0.9 = 36 pixels.
    return std::max(ScreenWidth(), ScreenHeight()) / depth * (70.0f / currentFieldOfView) * radius * 0.9f;
}

} // namespace

void COcclusion::AddOccluder(int32_t flags, bool interior, float x, float y, float z, float width, float length,
                             float height, float rotationZ, float rotationY, float rotationX)
{
    width = std::fabs(width);
    length = std::fabs(length);
    height = std::fabs(height);
    // An extent under one whole unit counts as none; one that is not a number as well (it is stored as 0).
    const int32_t zeros = !(width >= 1.0f) + !(length >= 1.0f) + !(height >= 1.0f);
    // With two extents missing, only a line or a point remains, which can hide nothing.
    if (zeros >= 2)
        return;
    // Quarter units in 16 bits, held to the record's range (a placement line can hold any number).
    auto quarters = [](float v) {
        const float q = v * 4.0f;
        // Fractions are cut off, so 12.3 becomes 49, or 12.25 units, and the range ends near 8192
        // units either way. An extent of 0.5 is stored as 2, not 0, so ProcessOccluder handles it
        // as a thin box and not as a panel.
        return q == q ? static_cast<int16_t>(std::clamp(q, -32768.0f, 32767.0f)) : int16_t(0);
    };
    auto angle = [](float degrees) {
        if (!std::isfinite(degrees))
            return uint8_t(0);
        degrees = std::fmod(degrees, 360.0f);
        if (degrees < 0.0f)
            degrees += 360.0f;
        // -90 degrees becomes 270 and then 192. The mask matters for a tiny negative angle, where
        // adding 360 can round to exactly 360 and give 256, which wraps to 0.
        return static_cast<uint8_t>(static_cast<int32_t>(degrees * 256.0f / 360.0f) & 255);
    };
    COccluder o = {};
    o.x = quarters(x);
    o.y = quarters(y);
    o.z = quarters(z);
    o.width = quarters(width);
    o.length = quarters(length);
    o.height = quarters(height);
    o.rotationZ = angle(rotationZ);
    o.rotationY = angle(rotationY);
    o.rotationX = angle(rotationX);
    o.link = static_cast<uint16_t>(kListEnd | (flags ? kLinkFlag : 0));
    if (interior) {
        // Interior occluders are never linked into a list; their table is scanned in full.
        if (interiorCount < kInteriorCapacity)
            interiorOccluders[interiorCount++] = o;
        return;
    }
    if (worldCount >= kWorldCapacity)
        return;
    // The record must be in the table before PushFar, which writes the link of that entry.
    worldOccluders[worldCount] = o;
    PushFar(static_cast<uint16_t>(worldCount++));
}

// The walk's position is cleared along with the lists, since an old cursor would point into
// records no longer in use. The records themselves stay until overwritten.
void COcclusion::Reset()
{
    worldCount = 0;
    interiorCount = 0;
    farListHead = kListEnd;
    nearListHead = kListEnd;
    scanCursor = -1;
    scanPrevious = -1;
    activeCount = 0;
}

void COcclusion::SelectActiveOccluders()
{
    activeCount = 0;
    if (currentArea == 0) {
        // Runs first, so that an occluder which has just come near can already be used this frame.
        WalkFarList();
        uint16_t previous = kListEnd;
        for (uint16_t index = nearListHead; index != kListEnd;) {
            COccluder& o = worldOccluders[index];
            // PushFar rewrites the link, so the successor has to be taken beforehand.
            const uint16_t next = NextOf(o);
            if (!PassesNearTest(o)) {
                if (previous == kListEnd)
                    nearListHead = next;
                else
                    SetNext(worldOccluders[previous], next);
                PushFar(index);
            } else {
                ProcessIntoNextSlot(o);
                previous = index;
            }
            index = next;
        }
    } else {
        for (int32_t i = 0; i < interiorCount; ++i)
            ProcessIntoNextSlot(interiorOccluders[i]);
    }
    RemoveHiddenOccluders();
}

bool COcclusion::ProcessOccluder(const COccluder& o, CActiveOccluder& active)
{
    const CVec3 centre = CentreOf(o);
    const ScreenPoint c = Project(centre);
    if (c.depth <= kMinDepth || c.depth > kMaxDepth)
        return false;
    const float length = o.length * 0.25f;
    const float width = o.width * 0.25f;
    const float height = o.height * 0.25f;
    active.nearDepth =
        static_cast<int16_t>(c.depth - std::sqrt(length * length + width * width + height * height));
    active.edgeCount = 0;
    active.planeCount = 0;
    const float k = kTwoPi / 256.0f;
    auto m = [&](float ax, float ay, float az) {
        return Rotate(CVec3(ax, ay, az), o.rotationZ * k, o.rotationY * k, o.rotationX * k);
    };
    ScreenBox box;
    const float w = ScreenWidth();
    const float h = ScreenHeight();

    if (o.length == 0 || o.width == 0 || o.height == 0) {
        CVec3 u, v;
        if (o.length == 0) {
            u = m(width * 0.5f, 0.0f, 0.0f);
            v = m(0.0f, 0.0f, height * 0.5f);
        } else if (o.width == 0) {
            u = m(0.0f, length * 0.5f, 0.0f);
            v = m(0.0f, 0.0f, height * 0.5f);
        } else {
            u = m(0.0f, length * 0.5f, 0.0f);
            v = m(width * 0.5f, 0.0f, 0.0f);
        }
        // The corners go round the rectangle, so each neighbouring pair, including the last with
        // the first, is a side and not a diagonal.
        const CVec3 corners[4] = {centre + u + v, centre + u - v, centre - u - v, centre - u + v};
        for (int32_t i = 0; i < 4; ++i)
            if (AddScreenEdge(corners[i], corners[(i + 1) % 4], c, active, box))
                return false;
        // Small panels are not worth testing against: at 1280 x 720 the outline must span at least
        // 128 by about 50 pixels.
        if (box.maxX - box.minX < 0.1f * w || box.maxY - box.minY < 0.07f * h)
            return false;
        // The normal may point either way, because BehindPlanes compares the point's side with the
        // camera's side.
        CVec3 normal = CVec3::Cross(u, v);
        normal.MakeUnit();
        active.planeNormals[0] = normal;
        active.planeDistances[0] = CVec3::Dot(normal, centre);
        active.planeCount = 1;
        return true;
    }

    const CVec3 axes[3] = {m(0.0f, length * 0.5f, 0.0f), m(width * 0.5f, 0.0f, 0.0f), m(0.0f, 0.0f, height * 0.5f)};
    const CVec3& camera = CGameCamera::GetPosition();
    bool facing[3][2];
    for (int32_t a = 0; a < 3; ++a)
        for (int32_t s = 0; s < 2; ++s) {
            const CVec3 normal = s == 0 ? axes[a] : -axes[a];
            // A face is turned toward the camera when the camera lies beyond its plane. With a
            // half extent of 5 and the camera 20 along that axis, 5 * (5 - 20) is negative, while
            // the opposite face gives 125. At most one face of each pair qualifies, hence at most
            // three planes.
            facing[a][s] = CVec3::Dot(normal, centre + normal - camera) < 0.0f;
        }
    // Each box edge runs along one axis at a sign of each of the other two; it outlines the box when its two faces
    // differ in facing.
    for (int32_t along = 0; along < 3; ++along) {
        const int32_t i = (along + 1) % 3;
        const int32_t j = (along + 2) % 3;
        for (int32_t si = 0; si < 2; ++si)
            for (int32_t sj = 0; sj < 2; ++sj) {
                if (facing[i][si] == facing[j][sj])
                    continue;
                const CVec3 mid = centre + (si == 0 ? axes[i] : -axes[i]) + (sj == 0 ? axes[j] : -axes[j]);
                if (AddScreenEdge(mid - axes[along], mid + axes[along], c, active, box))
                    return false;
            }
    }
    // Also rejects a camera inside the box: no face is turned toward it, no edge is added and the
    // screen box keeps its inverted limits.
    if (box.maxX - box.minX < 0.15f * w || box.maxY - box.minY < 0.1f * h)
        return false;
    for (int32_t a = 0; a < 3; ++a)
        for (int32_t s = 0; s < 2; ++s) {
            if (!facing[a][s] || active.planeCount >= 3)
                continue;
            CVec3 normal = s == 0 ? axes[a] : -axes[a];
            // Taken before the normal is made unit length, while the vector still reaches from the
            // centre to the face.
            const CVec3 faceCentre = centre + normal;
            normal.MakeUnit();
            active.planeNormals[active.planeCount] = normal;
            active.planeDistances[active.planeCount] = CVec3::Dot(normal, faceCentre);
            ++active.planeCount;
        }
    return true;
}

bool COcclusion::IsEntityOccluded(CWorldEntity* entity)
{
    if (activeCount == 0)
        return false;
    const CVec3 world = entity->GetBoundingSphereCentre();
    const ScreenPoint centre = Project(world);
    if (centre.depth <= kMinDepth)
        return false;
    const CCollisionShape* shape = entity->GetCollisionShape();
    // Without a collision shape the radius is zero, so the entity is judged by its centre point
    // alone.
    const float radius = shape ? shape->sphere.radius : 0.0f;
    const float screenRadius = ScreenRadius(centre.depth, radius);
    for (int32_t i = 0; i < activeCount; ++i) {
        const CActiveOccluder& a = activeOccluders[i];
        // Skips occluders that do not begin in front of the sphere's nearest point.
        if (a.nearDepth >= centre.depth - radius)
            continue;
        if (SphereBehind(a, centre, world, radius, screenRadius))
            return true;
        // A long or flat object can fail the sphere test although its box is hidden, so its box
        // corners get a second try. If even the centre is outside the outline, that is skipped.
        if (!InsideEdges(a, centre.x, centre.y, 0.0f) || !shape)
            continue;
        const CVec3& mn = shape->box.min;
        const CVec3& mx = shape->box.max;
        CVec3 corners[6] = {mn, mx, CVec3(mn.x, mx.y, mx.z), CVec3(mx.x, mn.y, mn.z), CVec3(mn.x, mn.y, mx.z),
                            CVec3(mx.x, mn.y, mx.z)};
        // Four corners are tested, or six when the box is over 60 units along x or y and also over
        // 30 high.
        const bool large = (mx.x - mn.x > 60.0f || mx.y - mn.y > 60.0f) && mx.z - mn.z > 30.0f;
        const int32_t count = large ? 6 : 4;
        const CPlacementMatrix& matrix = entity->GetFullMatrix();
        bool all = true;
        for (int32_t k = 0; k < count && all; ++k) {
            // The collision box is in the entity's own space, so each corner is placed in the
            // world before it is projected.
            const CVec3 p = MultiplyPoint(matrix, corners[k]);
            const ScreenPoint s = Project(p);
            all = s.depth > kMinDepth && InsideEdges(a, s.x, s.y, 0.0f) && BehindPlanes(a, p, 0.0f);
        }
        if (all)
            return true;
    }
    return false;
}

bool COcclusion::IsSphereOccluded(float x, float y, float z, float radius)
{
    if (activeCount == 0)
        return false;
    const CVec3 world(x, y, z);
    const ScreenPoint centre = Project(world);
    if (centre.depth <= kMinDepth)
        return false;
    const float screenRadius = ScreenRadius(centre.depth, radius);
    for (int32_t i = 0; i < activeCount; ++i) {
        const CActiveOccluder& a = activeOccluders[i];
        // As in IsEntityOccluded but with no box corners to fall back on, so a sphere that reaches
        // past the outline counts as visible.
        if (a.nearDepth < centre.depth - radius && SphereBehind(a, centre, world, radius, screenRadius))
            return true;
    }
    return false;
}
