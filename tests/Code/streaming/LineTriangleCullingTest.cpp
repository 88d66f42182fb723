/*
 * Builds collision meshes by hand, fires about twelve hundred lines at each and demands that the
 * culled line tests agree with a plain loop over the triangles. A Mesh collects corners and
 * triangles, MakeShape copies it into a heap shape, and Lines aims at that mesh's own corners and
 * edges. ExpectSameAsFullWalk sends each line through the CCollisionTests entry points and through
 * FullWalk or FullWalkTouches, then compares the outputs bit for bit. The fixture sets up the
 * entity pools and the plane cache around each test, and the tests delete their shapes before the
 * cache is shut down.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "Code/Core/EntityPools.h"
#include "Code/streaming/Collision.h"
#include "Code/streaming/TriangleTree.h"
#include "testkit/Rng.h"

// The line tests visit only the triangles whose boxes a line comes near. Their answers must be those of a walk over
// every triangle in index order: the same hits, fractions, contacts, first triangle among equals and hit counts.
namespace {

// Triangles never share an index: each Add appends three new vertices, so geometry that touches
// does so by equal coordinates. Changing one vertex therefore changes one triangle only.
struct Mesh {
    std::vector<CVec3> vertices;
    std::vector<CCollisionTriangle> triangles;

    // The corners come by value because Soup passes elements of this same vector, which the
    // push_backs may reallocate.
    void Add(CVec3 a, CVec3 b, CVec3 c, uint8_t surface)
    {
        const uint32_t first = static_cast<uint32_t>(vertices.size());
        vertices.push_back(a);
        vertices.push_back(b);
        vertices.push_back(c);
        // The last byte varies with the position: triangle 2 starts at vertex 6 and gets 6,
        // triangle 86 starts at 258 and gets 2. Neighbours thus carry different values.
        triangles.push_back(CCollisionTriangle{first, first + 1, first + 2, surface, static_cast<uint8_t>(first & 0xFF)});
    }
};

// The caller owns the returned shape and deletes it.
CCollisionShape* MakeShape(const Mesh& mesh)
{
    CCollisionShape* s = new CCollisionShape;
    s->AllocateData(0, 0, 0, static_cast<int32_t>(mesh.vertices.size()), static_cast<int32_t>(mesh.triangles.size()),
                    false);
    std::memcpy(s->data->vertices, mesh.vertices.data(), mesh.vertices.size() * sizeof(CVec3));
    std::memcpy(s->data->triangles, mesh.triangles.data(), mesh.triangles.size() * sizeof(CCollisionTriangle));
    // Inverted bounds, so the first finite vertex replaces both ends.
    CVec3 mn(1e30f, 1e30f, 1e30f), mx(-1e30f, -1e30f, -1e30f);
    for (const CVec3& v : mesh.vertices) {
        // A vertex with a non-finite coordinate is left out whole, which keeps the box finite; the
        // full walk tests the line against that box before it looks at any triangle.
        if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z))
            continue;
        mn = CVec3(std::fmin(mn.x, v.x), std::fmin(mn.y, v.y), std::fmin(mn.z, v.z));
        mx = CVec3(std::fmax(mx.x, v.x), std::fmax(mx.y, v.y), std::fmax(mx.z, v.z));
    }
    // One unit of margin keeps outer faces off the box's own faces. The building spans (-10,-10,0)
    // to (10,10,15), so its box runs from (-11,-11,-1) to (11,11,16).
    s->box.Set(mn - CVec3(1, 1, 1), mx + CVec3(1, 1, 1));
    s->sphere.Set((mn + mx) * 0.5f, (mx - mn).Length());
    s->flags |= COLSHAPE_NOT_EMPTY;
    return s;
}

// A building: walls of 1.5 x 1.6 quads around a 20 x 20 footprint, a floor grid sharing edges (lines through a shared
// edge or vertex hit two or more triangles at the same fraction) and a roof.
Mesh Building()
{
    Mesh m;
    const int cols = 25, rows = 10;
    // Maps u from 0 to 4 onto the outline, one side per unit: u = 0 is the corner (-10,-10), u = 1
    // is (10,-10), and u = 4 comes back to the start, so the last column closes the ring.
    auto wall = [](float u, float z) {
        if (u < 1) return CVec3(-10 + 20 * u, -10, z);
        if (u < 2) return CVec3(10, -10 + 20 * (u - 1), z);
        if (u < 3) return CVec3(10 - 20 * (u - 2), 10, z);
        return CVec3(-10, 10 - 20 * (u - 3), z);
    };
    for (int r = 0; r < rows; r++)
        for (int c = 0; c < cols; c++) {
            // A column covers 0.16 of u, or 3.2 units, and 25 columns do not divide evenly over
            // four sides. Column 6 runs from u = 0.96 to 1.12, so its quad cuts the corner from
            // (9.2,-10) to (10,-7.6).
            const float u0 = c / float(cols) * 4.0f, u1 = (c + 1) / float(cols) * 4.0f;
            const CVec3 a = wall(u0, r * 1.5f), b = wall(u1, r * 1.5f), d = wall(u0, (r + 1) * 1.5f),
                        e = wall(u1, (r + 1) * 1.5f);
            // Both halves contain the diagonal a-e but have different surfaces, so a contact on
            // that diagonal shows which of the two was kept.
            m.Add(a, e, b, 1);
            m.Add(a, d, e, 2);
        }
    for (int y = 0; y < 10; y++)
        for (int x = 0; x < 10; x++) {
            // These coordinates are whole numbers, which floats hold exactly, so neighbouring
            // cells have identical corners. Six triangles meet at each inner grid point.
            const CVec3 a(-10 + 2.0f * x, -10 + 2.0f * y, 0), b = a + CVec3(2, 0, 0), c = a + CVec3(0, 2, 0),
                        d = a + CVec3(2, 2, 0);
            m.Add(a, d, b, 3);
            m.Add(a, c, d, 4);
        }
    m.Add(CVec3(-10, -10, 15), CVec3(10, 10, 15), CVec3(10, -10, 15), 5);
    m.Add(CVec3(-10, -10, 15), CVec3(-10, 10, 15), CVec3(10, 10, 15), 5);
    return m;
}

// Triangles in no spatial order: large and small, slivers, a zero-area one, repeated corners and a copy of an earlier
// triangle (equal fractions from triangles far apart in the index order).
Mesh Soup(uint64_t seed)
{
    testkit::SeededRng rng(seed);
    Mesh m;
    auto point = [&](float r) { return CVec3(rng.Float(-r, r), rng.Float(-r, r), rng.Float(-r, r)); };
    // Fifty triangles of each of the six kinds, interleaved so that index order says nothing about
    // position.
    for (int i = 0; i < 300; i++) {
        const CVec3 a = point(20.0f);
        switch (i % 6) {
        case 0: m.Add(a, a + point(8.0f), a + point(8.0f), 1); break;
        case 1: m.Add(a, a + point(0.5f), a + point(0.5f), 2); break;
        case 2: { // a sliver
            // The third corner is the midpoint of the long edge, shifted by at most 1e-4 on each
            // axis.
            const CVec3 d = point(6.0f);
            m.Add(a, a + d, a + d * 0.5f + point(1e-4f), 3);
            break;
        }
        case 3: m.Add(a, a + CVec3(4, 0, 0), a + CVec3(8, 0, 0), 4); break; // zero area
        case 4: m.Add(a, a, a + point(3.0f), 5); break;                     // a repeated corner
        default: {
            // Five triangles exist by the time this branch first runs at i = 5, so the range is
            // not empty. The copy has its own vertices and surface 6, which makes a wrong choice
            // between equals visible in the contact.
            const CCollisionTriangle& t = m.triangles[rng.Range(0, int32_t(m.triangles.size()) - 1)];
            m.Add(m.vertices[t.a], m.vertices[t.b], m.vertices[t.c], 6);
            break;
        }
        }
    }
    return m;
}

// Lines at random, lines through vertices and edge midpoints, lines lying in a triangle's plane, vertical lines,
// lines ending on a vertex and points.
std::vector<CCollisionLine> Lines(const Mesh& mesh, float reach, uint64_t seed)
{
    testkit::SeededRng rng(seed);
    std::vector<CCollisionLine> lines;
    auto point = [&] { return CVec3(rng.Float(-reach, reach), rng.Float(-reach, reach), rng.Float(-reach, reach)); };
    auto add = [&](const CVec3& s, const CVec3& e) {
        CCollisionLine l;
        l.Set(s, e);
        lines.push_back(l);
    };
    for (int i = 0; i < 600; i++)
        add(point(), point());
    for (int i = 0; i < 600; i++) {
        const CCollisionTriangle& t = mesh.triangles[rng.Range(0, int32_t(mesh.triangles.size()) - 1)];
        const CVec3 &a = mesh.vertices[t.a], &b = mesh.vertices[t.b], &c = mesh.vertices[t.c];
        // The first corner, two edge midpoints, the centre and the last corner. Since 5 and 4 have
        // no common factor, i % 5 and i % 4 run through all 20 pairs of target and line kind, 30
        // times each.
        const CVec3 targets[5] = {a, (a + b) * 0.5f, (b + c) * 0.5f, (a + b + c) * (1.0f / 3.0f), c};
        const CVec3 target = targets[i % 5];
        const CVec3 from = point();
        switch (i % 4) {
        // The line overshoots by up to its own length, so the target lies between fraction 0.5
        // (factor 1) and fraction 1 (factor 0).
        case 0: add(from, target + (target - from) * rng.Float(0.0f, 1.0f)); break; // through it
        // The target sits at fraction 1, right at the limit that the closest-hit search starts
        // from.
        case 1: add(from, target); break;                                            // ending on it
        // Runs parallel to edge a-b and is four times as long. For a triangle whose first two
        // corners coincide it shrinks to a point.
        case 2: add(target + (b - a) * 2.0f, target - (b - a) * 2.0f); break;        // in the triangle's plane
        default: add(CVec3(target.x, target.y, reach), CVec3(target.x, target.y, -reach)); break; // vertical
        }
    }
    add(CVec3(1, 2, 3), CVec3(1, 2, 3));
    return lines;
}

// The walk over every triangle, as the line tests did it before they culled.
bool FullWalk(const CCollisionLine& line, const CPlacementMatrix& matrix, CCollisionShape& shape,
              CCollisionContact& contact, float& bestFraction, CCollisionHitTriangle* hit, int32_t& improvements)
{
    CPlacementMatrix inverse{};
    matrix.InverseOrthonormalInto(inverse);
    CCollisionLine local;
    local.Set(MultiplyPoint(inverse, line.start), MultiplyPoint(inverse, line.end));
    if (!CCollisionTests::LineTouchesBox(local, shape.box))
        return false;
    // Planes may have been dropped from the cache, so they are ensured before d.planes is indexed.
    CCollisionShapeData& d = *shape.data->EnsureTrianglePlanes();
    float best = bestFraction;
    CCollisionContact c = contact;
    CCollisionHitTriangle localHit = {};
    bool triangleLast = false;
    // Ascending index order is part of the expected answer: it decides which of several equal hits
    // is kept and how many times the best is replaced.
    for (int32_t i = 0; i < d.numTriangles; i++)
        if (CCollisionTests::ProcessLineTriangle(local, d.vertices, d.triangles[i], d.planes[i], c, best,
                                                 hit ? &localHit : nullptr)) {
            ++improvements;
            triangleLast = true;
        }
    // Strictly nearer is required; a result equal to the starting fraction counts as a miss.
    if (!(best < bestFraction))
        return false;
    // Back to world space. The point takes the whole matrix, the normal goes through as a
    // direction.
    c.point = MultiplyPoint(matrix, c.point);
    c.normal = MultiplyDirection(matrix, c.normal);
    contact = c;
    bestFraction = best;
    if (hit && triangleLast) {
        for (int k = 0; k < 3; k++)
            hit->vertices[k] = MultiplyPoint(matrix, localHit.vertices[k]);
        hit->valid = 1;
        hit->lighting = localHit.lighting;
    }
    return true;
}

// Reference for the yes-or-no test. Any touching triangle settles it, so the order of the walk has
// no effect on the result.
bool FullWalkTouches(const CCollisionLine& line, const CPlacementMatrix& matrix, CCollisionShape& shape)
{
    CPlacementMatrix inverse{};
    matrix.InverseOrthonormalInto(inverse);
    CCollisionLine local;
    local.Set(MultiplyPoint(inverse, line.start), MultiplyPoint(inverse, line.end));
    if (!CCollisionTests::LineTouchesBox(local, shape.box))
        return false;
    CCollisionShapeData& d = *shape.data->EnsureTrianglePlanes();
    for (int32_t i = 0; i < d.numTriangles; i++)
        if (CCollisionTests::LineTouchesTriangle(local, d.vertices, d.triangles[i], d.planes[i]))
            return true;
    return false;
}

// Stricter than comparing floats with ==: it tells -0 from +0 and accepts a NaN with the same
// bits.
bool SameBits(const void* a, const void* b, size_t n) { return std::memcmp(a, b, n) == 0; }

bool SameContact(const CCollisionContact& a, const CCollisionContact& b)
{
    return SameBits(&a.point, &b.point, sizeof(CVec3)) && SameBits(&a.normal, &b.normal, sizeof(CVec3)) &&
           a.surfaceA == b.surfaceA && a.surfaceB == b.surfaceB && a.pieceB == b.pieceB &&
           a.lightingB == b.lightingB && SameBits(&a.depth, &b.depth, sizeof(float));
}

// Both sides start from the same fill, so a field written by only one of them, or written on a
// miss, shows up as a difference.
CCollisionContact Blank()
{
    CCollisionContact c;
    std::memset(&c, 0xCD, sizeof(c));
    return c;
}

// The cache is started after the pools and shut down before them.
class LineTriangleCullingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CEntityPools::Create();
        CTrianglePlaneCache::Init();
    }
    void TearDown() override
    {
        CTrianglePlaneCache::Shutdown();
        CEntityPools::Destroy();
    }

    // Every line through every test against the full walk; counts the lines that hit into `hits`.
    void ExpectSameAsFullWalk(CCollisionShape& shape, const CPlacementMatrix& matrix,
                              const std::vector<CCollisionLine>& lines, int32_t* hits = nullptr)
    {
        // A failed ASSERT leaves only this helper, so the calling test still reaches its delete;
        // the trace adds the index of the line.
        for (size_t n = 0; n < lines.size(); n++) {
            SCOPED_TRACE(n);
            const CCollisionLine& line = lines[n];
            // Closest hit from a start value of 1, and again below an earlier hit.
            for (float start : {1.0f, 0.5f}) {
                CCollisionContact expected = Blank(), actual = Blank();
                float expectedBest = start, actualBest = start;
                int32_t expectedCount = 0;
                const bool expectedHit = FullWalk(line, matrix, shape, expected, expectedBest, nullptr, expectedCount);
                // The counter is static and would otherwise carry over from the previous line.
                CCollisionTests::triangleHitCount = 0;
                const bool actualHit =
                    CCollisionTests::ProcessLineOfSight(line, matrix, shape, actual, actualBest, false, false);
                ASSERT_EQ(actualHit, expectedHit);
                ASSERT_EQ(CCollisionTests::triangleHitCount, expectedCount);
                ASSERT_TRUE(SameBits(&actualBest, &expectedBest, sizeof(float)));
                ASSERT_TRUE(SameContact(actual, expected));
                // Only the run from 1 is counted, so a line adds at most one hit although it is
                // tried twice.
                if (hits && actualHit && start == 1.0f)
                    ++*hits;
            }
            {
                CCollisionContact expected = Blank(), actual = Blank();
                float expectedBest = 1.0f, actualBest = 1.0f;
                CCollisionHitTriangle expectedTri = {}, actualTri = {};
                int32_t expectedCount = 0;
                const bool expectedHit =
                    FullWalk(line, matrix, shape, expected, expectedBest, &expectedTri, expectedCount);
                // This entry point gets the whole set, slanted lines included, and its hit
                // triangle is compared as a block of memory from a zeroed start.
                const bool actualHit = CCollisionTests::ProcessVerticalLine(line, matrix, shape, actual, actualBest,
                                                                            false, &actualTri);
                ASSERT_EQ(actualHit, expectedHit);
                ASSERT_TRUE(SameContact(actual, expected));
                ASSERT_TRUE(SameBits(&actualTri, &expectedTri, sizeof(CCollisionHitTriangle)));
            }
            ASSERT_EQ(CCollisionTests::TestLineOfSight(line, matrix, shape, false, false),
                      FullWalkTouches(line, matrix, shape));
        }
    }
};

CPlacementMatrix Identity()
{
    CPlacementMatrix m{};
    m.MakeIdentity();
    return m;
}

// Turned a third of a circle about z and moved far from the origin, so the lines are moved into the shape's space.
CPlacementMatrix Placed()
{
    CPlacementMatrix m = Identity();
    // 2.1 radians is about 120 degrees. Right and forward stay perpendicular and of unit length,
    // as the orthonormal inverse in the walk needs.
    const float c = std::cos(2.1f), s = std::sin(2.1f);
    m.right = CVec3(c, s, 0);
    m.forward = CVec3(-s, c, 0);
    m.position = CVec3(1234.5f, -987.25f, 12.0f);
    return m;
}

TEST_F(LineTriangleCullingTest, BuildingGivesTheFullWalksAnswers)
{
    const Mesh mesh = Building();
    CCollisionShape* shape = MakeShape(mesh);
    shape->data->EnsureTrianglePlanes();
    // Without a tree the comparison could pass with nothing culled.
    ASSERT_NE(shape->data->EnsureTriangleTree(), nullptr);
    int32_t hits = 0;
    ExpectSameAsFullWalk(*shape, Identity(), Lines(mesh, 30.0f, 11), &hits);
    EXPECT_GT(hits, 300); // the lines do reach the building

    std::vector<CCollisionLine> placed = Lines(mesh, 30.0f, 12);
    const CPlacementMatrix m = Placed();
    // The lines are made around the mesh at the origin and moved by the same matrix as the shape,
    // so they still meet it.
    for (CCollisionLine& l : placed)
        l.Set(MultiplyPoint(m, l.start), MultiplyPoint(m, l.end));
    ExpectSameAsFullWalk(*shape, m, placed);
    delete shape;
}

TEST_F(LineTriangleCullingTest, TrianglesInNoOrderGiveTheFullWalksAnswers)
{
    for (uint64_t seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        const Mesh mesh = Soup(seed);
        CCollisionShape* shape = MakeShape(mesh);
        shape->data->EnsureTrianglePlanes();
        ASSERT_NE(shape->data->EnsureTriangleTree(), nullptr);
        int32_t hits = 0;
        ExpectSameAsFullWalk(*shape, Identity(), Lines(mesh, 25.0f, seed + 100), &hits);
        // Guards against a pass in which nearly every line misses and both sides simply agree on
        // that.
        EXPECT_GT(hits, 200);
        delete shape;
    }
}

// A corner that is not a number leaves the mesh without a tree: every triangle is walked, as before.
TEST_F(LineTriangleCullingTest, MeshWithABrokenVertexIsWalkedWhole)
{
    Mesh mesh = Building();
    // Vertex 7 is the second corner of triangle 2, which owns vertices 6 to 8, so just one of the
    // 702 triangles is broken.
    mesh.vertices[7].z = std::numeric_limits<float>::quiet_NaN();
    CCollisionShape* shape = MakeShape(mesh);
    shape->data->EnsureTrianglePlanes();
    EXPECT_EQ(shape->data->EnsureTriangleTree(), nullptr);
    // The lines come from an intact building, otherwise some would be aimed at the NaN corner.
    ExpectSameAsFullWalk(*shape, Identity(), Lines(Building(), 30.0f, 13));
    delete shape;
}

// The tree lives with the planes: when the cache drops them, the next line test builds both again.
TEST_F(LineTriangleCullingTest, TreeFollowsThePlanesThroughTheCache)
{
    const Mesh mesh = Building();
    CCollisionShape* shape = MakeShape(mesh);
    std::vector<CCollisionShape*> others;
    // As many other shapes as the cache's NUM_ENTRIES take planes first, so the run below has to
    // bring this shape in beside them.
    for (int i = 0; i < CTrianglePlaneCache::NUM_ENTRIES; i++) {
        others.push_back(MakeShape(Soup(50 + i)));
        others.back()->data->EnsureTrianglePlanes();
    }
    const std::vector<CCollisionLine> lines = Lines(mesh, 30.0f, 14);
    ExpectSameAsFullWalk(*shape, Identity(), lines);
    for (CCollisionShape* other : others) {
        other->data->EnsureTrianglePlanes();
        other->data->EnsureTriangleTree();
    }
    // Proves that the planes really were dropped; if they were still there, the second run would
    // rebuild nothing.
    EXPECT_EQ(shape->data->planes, nullptr);
    ExpectSameAsFullWalk(*shape, Identity(), lines);
    for (CCollisionShape* other : others)
        delete other;
    delete shape;
}

} // namespace
