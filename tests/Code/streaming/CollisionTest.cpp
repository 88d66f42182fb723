/*
 * Checks the collision tests from single primitives up to whole placed shapes. Small helpers build
 * spheres, boxes, lines, translations and a flat triangle floor, and each test feeds them in and
 * compares the contact that comes back. Many calls share a running best value: a hit counts only
 * if it improves on that value, so the tests reset it between unrelated queries. Shape against
 * shape instead fills a contact array closed by an entry of depth -1, plus one value per line or
 * wheel disc. Normals point from side B towards side A.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Code/Core/EntityPools.h"
#include "Code/Core/SurfaceTable.h"
#include "Code/streaming/Collision.h"

namespace {

CCollisionSphere Sphere(CVec3 c, float r, uint8_t surface = 0, uint8_t piece = 0)
{
    CCollisionSphere s;
    s.Set(c, r, surface, piece, 0);
    return s;
}

CCollisionBox Box(CVec3 mn, CVec3 mx, uint8_t surface = 0)
{
    CCollisionBox b;
    b.Set(mn, mx, surface, 0, 0);
    return b;
}

CCollisionLine Line(CVec3 s, CVec3 e)
{
    CCollisionLine l;
    l.Set(s, e);
    return l;
}

CPlacementMatrix At(float x, float y, float z)
{
    CPlacementMatrix m{};
    // The placement only translates, so directions are the same in local and world space and only
    // positions shift.
    m.MakeIdentity();
    m.position = CVec3(x, y, z);
    return m;
}

// A flat square floor of 2 triangles per cell, n x n cells of size 1, at z = 0, centred on the origin.
CCollisionShape* MakeFloor(int cells)
{
    CCollisionShape* s = new CCollisionShape;
    // A grid of n cells needs n + 1 vertices per side: 2 cells give 9 vertices and 8 triangles.
    int nv = (cells + 1) * (cells + 1);
    s->AllocateData(0, 0, 0, nv, cells * cells * 2, false);
    float half = cells * 0.5f;
    for (int y = 0; y <= cells; y++)
        for (int x = 0; x <= cells; x++)
            s->data->vertices[y * (cells + 1) + x] = CVec3(x - half, y - half, 0.0f);
    int t = 0;
    for (int y = 0; y < cells; y++)
        for (int x = 0; x < cells; x++) {
            // The corners of one cell: a is the low corner, b is one step along x, c one step
            // along y and d is opposite a. Both triangles share the diagonal a-d, so a point with
            // equal x and y offsets in its cell lies on their common edge.
            uint32_t a = y * (cells + 1) + x, b = a + 1, c = a + cells + 1, d = c + 1;
            // Upward normals: cross(c - a, b - a) must point +z, so list (a, c, b).
            s->data->triangles[t++] = CCollisionTriangle{a, d, b, 1, 7};
            s->data->triangles[t++] = CCollisionTriangle{a, c, d, 1, 7};
        }
    s->box.Set(CVec3(-half, -half, -1.0f), CVec3(half, half, 1.0f));
    // A corner of the square lies 1.414 times half away from the centre, so a factor of 1.5
    // encloses the whole mesh.
    s->sphere.Set(CVec3(0, 0, 0), half * 1.5f);
    s->flags |= COLSHAPE_NOT_EMPTY;
    return s;
}

// Pools first, then the plane cache, since shapes need the former and mesh tests the latter.
// Teardown goes the other way round.
class CollisionTest : public ::testing::Test {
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
};

TEST_F(CollisionTest, SphereSphereContactLiesOnSphereB)
{
    CCollisionContact c;
    float best = 1e24f;
    // The centres are 1.5 apart and the radii sum to 2, so the depth is 0.5. The contact point is
    // taken on B's surface at x = 1.
    ASSERT_TRUE(CCollisionTests::ProcessSphereSphere(Sphere({1.5f, 0, 0}, 1, 3), Sphere({0, 0, 0}, 1, 4), c, best));
    EXPECT_FLOAT_EQ(c.depth, 0.5f);
    EXPECT_FLOAT_EQ(c.point.x, 1.0f);
    EXPECT_FLOAT_EQ(c.normal.x, 1.0f);
    EXPECT_EQ(c.surfaceA, 3);
    EXPECT_EQ(c.surfaceB, 4);
    // Equals the square of 0.5, the distance from A's centre to B's surface. A later pair has to
    // come out below it; an equal result is no improvement.
    EXPECT_FLOAT_EQ(best, 0.25f);
    // The same pair again does not improve the shared value.
    EXPECT_FALSE(CCollisionTests::ProcessSphereSphere(Sphere({1.5f, 0, 0}, 1), Sphere({0, 0, 0}, 1), c, best));
}

TEST_F(CollisionTest, SphereBoxContacts)
{
    struct Case { const char* what; CVec3 centre; bool hit; CVec3 normal; float depth; };
    // With faces at 1 and a radius of 0.5, an inside centre has a depth of radius plus distance to
    // the chosen face: z = -0.8 gives 0.5 + 0.2 = 0.7. An outside centre has radius minus
    // distance: z = 1.25 gives 0.5 - 0.25 = 0.25. Past the corner the distance is about 0.52, just
    // too far.
    const CCollisionBox box = Box({-1, -1, -1}, {1, 1, 1}, 9);
    const Case cases[] = {
        {"centre on the +x face counts as inside", {1, 0.2f, 0.1f}, true, {1, 0, 0}, 0.5f},
        {"inside near -z", {0.1f, 0.2f, -0.8f}, true, {0, 0, -1}, 0.7f},
        // Only a strictly nearer face is chosen: a tie of x and y goes to z, a tie of y and z too.
        {"inside, x and y faces equally near", {0.6f, 0.6f, 0.1f}, true, {0, 0, 1}, 1.4f},
        {"inside, y and z faces equally near", {0.1f, -0.6f, -0.6f}, true, {0, 0, -1}, 0.9f},
        {"inside, x and z faces equally near", {0.6f, 0.1f, 0.6f}, true, {0, 0, 1}, 0.9f},
        {"outside above, touching", {0, 0, 1.25f}, true, {0, 0, 1}, 0.25f},
        {"outside beyond the radius", {0, 0, 1.6f}, false, {}, 0},
        {"outside past a corner", {1.3f, 1.3f, 1.3f}, false, {}, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        CCollisionContact c;
        // Started afresh for each case, otherwise a closer hit in an earlier case would hide this
        // one.
        float best = 1e24f;
        bool hit = CCollisionTests::ProcessSphereBox(Sphere(k.centre, 0.5f), box, c, best);
        ASSERT_EQ(hit, k.hit);
        if (!hit) continue;
        EXPECT_NEAR(c.normal.x, k.normal.x, 1e-5f);
        EXPECT_NEAR(c.normal.y, k.normal.y, 1e-5f);
        EXPECT_NEAR(c.normal.z, k.normal.z, 1e-5f);
        EXPECT_NEAR(c.depth, k.depth, 1e-5f);
        EXPECT_EQ(c.surfaceB, 9);
    }
}

TEST_F(CollisionTest, LineTests)
{
    CCollisionSphere s = Sphere({0, 0, 0}, 1);
    // From inside out: neither touches nor contacts.
    EXPECT_FALSE(CCollisionTests::LineTouchesSphere(Line({0, 0, 0}, {5, 0, 0}), s));
    CCollisionContact c;
    // For lines the running value is a fraction of the line's length, so 1 admits hits along the
    // whole line.
    float best = 1.0f;
    EXPECT_FALSE(CCollisionTests::ProcessLineSphere(Line({0, 0, 0}, {5, 0, 0}), s, c, best));
    EXPECT_TRUE(CCollisionTests::LineTouchesSphere(Line({-5, 0, 0}, {5, 0, 0}), s));
    ASSERT_TRUE(CCollisionTests::ProcessLineSphere(Line({-5, 0, 0}, {5, 0, 0}), s, c, best));
    // The line enters the sphere at x = -1, which is 4 of its 10 units.
    EXPECT_FLOAT_EQ(best, 0.4f);
    EXPECT_FLOAT_EQ(c.normal.x, -1.0f);
    // A zero-length line touches when it starts inside or on the sphere.
    EXPECT_TRUE(CCollisionTests::LineTouchesSphere(Line({1, 0, 0}, {1, 0, 0}), s));

    // A line through two faces of a box reports the nearer one.
    CCollisionBox box = Box({-1, -1, -1}, {1, 1, 1}, 5);
    best = 1.0f;
    ASSERT_TRUE(CCollisionTests::ProcessLineBox(Line({-3, 0.5f, 0}, {3, 0.5f, 0}), box, c, best));
    // The near face at x = -1 is 2 units along a line of 6; the far face would give 4/6.
    EXPECT_NEAR(best, 2.0f / 6.0f, 1e-6f);
    EXPECT_FLOAT_EQ(c.normal.x, -1.0f);
    EXPECT_EQ(c.surfaceB, 5);
    // Grazing an edge exactly gives no contact and does not touch.
    best = 1.0f;
    EXPECT_FALSE(CCollisionTests::ProcessLineBox(Line({-3, 1, 1}, {3, 1, 1}), box, c, best));
    EXPECT_FALSE(CCollisionTests::LineTouchesBox(Line({-3, 1, 1}, {3, 1, 1}), box.box));
    EXPECT_TRUE(CCollisionTests::LineTouchesBox(Line({-3, 0, 0}, {3, 0, 0}), box.box));
    // The line begins beyond the +x face and runs away from it, so it never reaches the box.
    EXPECT_FALSE(CCollisionTests::LineTouchesBox(Line({2, 0, 0}, {3, 0, 0}), box.box));
    // Starting inside: contact at the start, best 0.
    best = 1.0f;
    // The start is 0.1 from the y face but 0.9 from the x face and 1 from the z faces, so the
    // normal is +y.
    ASSERT_TRUE(CCollisionTests::ProcessLineBox(Line({0.1f, 0.9f, 0}, {3, 0, 0}), box, c, best));
    EXPECT_FLOAT_EQ(best, 0.0f);
    EXPECT_FLOAT_EQ(c.normal.y, 1.0f);
    // Starting as near the x face as the y face: neither is strictly nearer, so the z face is taken.
    best = 1.0f;
    // The previous query left the value at 0, which nothing can beat, hence the reset. The
    // distances here are 0.25 to the x and y faces and 0.75 to the z face, and the last is the
    // expected depth.
    ASSERT_TRUE(CCollisionTests::ProcessLineBox(Line({0.75f, 0.75f, 0.25f}, {3, 0, 0}), box, c, best));
    EXPECT_FLOAT_EQ(c.normal.z, 1.0f);
    EXPECT_FLOAT_EQ(c.depth, 0.75f);

    // A line ending exactly on a triangle's plane crosses it.
    CCollisionShape* floor = MakeFloor(1);
    // The triangle tests below read the planes array directly, so it has to be built first.
    floor->EnsureTrianglePlanes();
    const CCollisionShapeData& d = *floor->data;
    CCollisionLine down = Line({0.1f, 0.1f, 2}, {0.1f, 0.1f, 0});
    // The point (0.1, 0.1) lies on the diagonal shared by both triangles. Either may claim it, so
    // one touch from the pair is enough.
    bool touched = CCollisionTests::LineTouchesTriangle(down, d.vertices, d.triangles[0], d.planes[0]) ||
                   CCollisionTests::LineTouchesTriangle(down, d.vertices, d.triangles[1], d.planes[1]);
    EXPECT_TRUE(touched);
    CCollisionHitTriangle hit = {};
    best = 1.0f;
    bool any = false;
    // Runs from z = 2 to z = -2 and so meets the floor halfway, at 0.5.
    CCollisionLine through = Line({0.1f, 0.1f, 2}, {0.1f, 0.1f, -2});
    // Using |= still calls the test for the second triangle after the first has hit. The second
    // may report no improvement, which must not clear the result.
    for (int i = 0; i < 2; i++)
        any |= CCollisionTests::ProcessLineTriangle(through, d.vertices, d.triangles[i], d.planes[i], c, best, &hit);
    EXPECT_TRUE(any);
    EXPECT_FLOAT_EQ(best, 0.5f);
    EXPECT_EQ(hit.valid, 1);
    EXPECT_EQ(hit.lighting, 7);
    EXPECT_FLOAT_EQ(c.normal.z, 1.0f);
    delete floor;
}

TEST_F(CollisionTest, LineOfSightThroughAPlacedShape)
{
    CCollisionShape* floor = MakeFloor(4);
    // Places the 4 x 4 floor at x from 98 to 102, y from -2 to 2 and z = 10.
    CPlacementMatrix m = At(100, 0, 10);
    CCollisionContact c;
    float best = 1.0f;
    ASSERT_TRUE(CCollisionTests::ProcessLineOfSight(Line({100.5f, 0.5f, 20}, {100.5f, 0.5f, 0}), m, *floor, c, best,
                                                    false, false));
    // The line drops 20 units and meets the floor after 10. The contact point is expected back in
    // world space, not in the shape's own space.
    EXPECT_NEAR(best, 0.5f, 1e-5f);
    EXPECT_NEAR(c.point.z, 10.0f, 1e-4f);
    EXPECT_NEAR(c.point.x, 100.5f, 1e-4f);
    EXPECT_TRUE(CCollisionTests::TestLineOfSight(Line({100.5f, 0.5f, 20}, {100.5f, 0.5f, 0}), m, *floor, false, false));
    // This line passes x = 0, far from the placed floor, though it would hit the floor in the
    // shape's own space.
    EXPECT_FALSE(CCollisionTests::TestLineOfSight(Line({0, 0, 20}, {0, 0, 0}), m, *floor, false, false));
    // Surfaces with skip column A set are left out when asked.
    CSurfaceTable::ms_table.records[1].bits = 1ull << 12;
    // The floor's triangles carry surface 1, so the bit set in that record removes them when the
    // first flag is on. The second flag alone does not react to this bit.
    EXPECT_FALSE(CCollisionTests::TestLineOfSight(Line({100.5f, 0.5f, 20}, {100.5f, 0.5f, 0}), m, *floor, true, false));
    EXPECT_TRUE(CCollisionTests::TestLineOfSight(Line({100.5f, 0.5f, 20}, {100.5f, 0.5f, 0}), m, *floor, false, true));
    // The surface table is shared by the whole program, so the record is put back for the tests
    // that follow.
    CSurfaceTable::ms_table.records[1].bits = 0;

    // A vertical line records the hit triangle in world space, and it can be re-checked.
    CCollisionHitTriangle hit = {};
    best = 1.0f;
    // Locally the line is at (1.2, 0.3), which falls in the triangle (a, c, d) of its cell because
    // the x offset 0.2 is below the y offset 0.3.
    ASSERT_TRUE(CCollisionTests::ProcessVerticalLine(Line({101.2f, 0.3f, 20}, {101.2f, 0.3f, 0}), m, *floor, c, best,
                                                     false, &hit));
    EXPECT_EQ(hit.valid, 1);
    CVec3 out;
    // Moving x to 101.25 keeps the offset 0.25 below 0.3, so the point is still over the same
    // recorded triangle and its height can be found without searching the shape.
    EXPECT_TRUE(CCollisionTests::RecheckVerticalTriangle(CVec3(101.25f, 0.3f, 15), out, hit, 0));
    EXPECT_NEAR(out.z, 10.0f, 1e-4f);
    EXPECT_FALSE(CCollisionTests::RecheckVerticalTriangle(CVec3(150, 0, 15), out, hit, 0));
    // A failed recheck also clears the record, so a caller has to do a full vertical test before
    // it can recheck again.
    EXPECT_EQ(hit.valid, 0);
    delete floor;
}

TEST_F(CollisionTest, FootSphereGivesOneContactPerTriangleInSeparateMode)
{
    CCollisionShape* floor = MakeFloor(2);
    CCollisionShape* ped = new CCollisionShape;
    ped->AllocateData(1, 0, 0, 0, 0, false);
    // At height 0.2 a radius of 0.3 covers a circle of about 0.22 on the floor, which reaches
    // several of the triangles that meet at the middle vertex.
    ped->data->spheres[0].Set(CVec3(0.02f, 0.01f, 0.2f), 0.3f, 0, 2, 0); // foot, near the middle vertex
    ped->box.Set(CVec3(-0.5f, -0.5f, -0.5f), CVec3(0.5f, 0.5f, 1));
    ped->sphere.Set(CVec3(0, 0, 0.2f), 0.5f);
    CCollisionContact contacts[32], lineContacts[1];
    float lineValues[1] = {1};
    int32_t separate = CCollisionTests::ShapeVsShape(At(0, 0, 0), *ped, At(0, 0, 0), *floor, contacts, lineContacts,
                                                    lineValues, true);
    EXPECT_GE(separate, 3);
    // The entry after the last contact holds depth -1 as an end mark, so the array needs room for
    // one more than the contacts.
    EXPECT_EQ(contacts[separate].depth, -1.0f);
    // The same placement without separate mode merges the triangles into one contact, of depth 0.3
    // - 0.2 = 0.1.
    int32_t joined = CCollisionTests::ShapeVsShape(At(0, 0, 0), *ped, At(0, 0, 0), *floor, contacts, lineContacts,
                                                  lineValues, false);
    EXPECT_EQ(joined, 1);
    EXPECT_NEAR(contacts[0].normal.z, 1.0f, 1e-5f);
    EXPECT_NEAR(contacts[0].depth, 0.1f, 1e-4f);
    delete ped;
    delete floor;
}

TEST_F(CollisionTest, ContactsStopAtThirtyOne)
{
    CCollisionShape* floor = MakeFloor(10);
    CCollisionShape* many = new CCollisionShape;
    many->AllocateData(40, 0, 0, 0, 0, false);
    // Lays the spheres out in rows of 8, one unit apart: sphere 9 sits at (-3.5, -1, 0.1). They
    // all dip into the floor, so 40 contacts would be possible.
    for (int i = 0; i < 40; i++)
        many->data->spheres[i].Set(CVec3(-4.5f + (i % 8), -2.0f + (i / 8), 0.1f), 0.3f, 0, 5, 0);
    many->box.Set(CVec3(-5, -5, -1), CVec3(5, 5, 1));
    many->sphere.Set(CVec3(0, 0, 0), 8);
    CCollisionContact contacts[32], lineContacts[1];
    float lineValues[1] = {1};
    // Fills the array with a value that is neither a depth from this scene nor the end mark, so
    // the final -1 must have been written by the call.
    for (int i = 0; i < 32; i++) contacts[i].depth = 123.0f;
    int32_t n = CCollisionTests::ShapeVsShape(At(0, 0, 0), *many, At(0, 0, 0), *floor, contacts, lineContacts,
                                             lineValues, false);
    // 31 contacts and the end mark fill the 32 entries exactly; one more would write past the
    // array.
    EXPECT_EQ(n, 31);
    EXPECT_EQ(contacts[31].depth, -1.0f);
    delete many;
    delete floor;
}

TEST_F(CollisionTest, WheelDiscRestsOnTheFloorOrReportsNothing)
{
    CCollisionShape* floor = MakeFloor(4);
    CCollisionShape* car = new CCollisionShape;
    // The last argument makes the single line entry a disc, which is what Discs() then gives
    // access to.
    car->AllocateData(0, 0, 1, 0, 0, true);
    car->data->Discs()[0].Set(CVec3(0.3f, 0.2f, 0.3f), 0.4f, 0, 13, 0, CVec3(0.5f, 0.2f, 0.3f), 0.2f);
    car->box.Set(CVec3(-1, -1, -1), CVec3(1, 1, 1));
    car->sphere.Set(CVec3(0, 0, 0), 1.5f);
    CCollisionContact contacts[32], lineContacts[1];
    // A start value far below the possible results, so that any wheel height found replaces it.
    float lineValues[1] = {-1000};
    CCollisionTests::ShapeVsShape(At(0, 0, 0), *car, At(0, 0, 0), *floor, contacts, lineContacts, lineValues, false);
    EXPECT_NEAR(lineValues[0], 0.4f, 1e-4f); // the wheel centre rests one radius above the floor

    lineValues[0] = -1000;
    // Raised by 0.9 the wheel centre is at 1.2, out of reach for a radius of 0.4, while the car's
    // bounds still overlap the floor's. The disc is thus examined and finds nothing.
    CCollisionTests::ShapeVsShape(At(0, 0, 0.9f), *car, At(0, 0, 0), *floor, contacts, lineContacts, lineValues, false);
    // No support is reported by a fixed value of its own, not by leaving the caller's -1000 in
    // place.
    EXPECT_EQ(lineValues[0], -100000000.0f);
    delete car;
    delete floor;
}

TEST_F(CollisionTest, ReverseContactsPutShapeAsPrimitiveOnSideA)
{
    // A's box under B's sphere: the reverse pass reports A's box as side A.
    CCollisionShape* a = new CCollisionShape;
    a->AllocateData(0, 1, 0, 0, 0, false);
    a->data->boxes[0].Set(CVec3(-2, -2, -1), CVec3(2, 2, 0), 21, 0, 0);
    a->box.Set(CVec3(-2, -2, -1), CVec3(2, 2, 0));
    a->sphere.Set(CVec3(0, 0, -0.5f), 3);
    CCollisionShape* b = new CCollisionShape;
    b->AllocateData(1, 0, 0, 0, 0, false);
    b->data->spheres[0].Set(CVec3(0, 0, 0), 0.5f, 22, 0, 0);
    b->box.Set(CVec3(-0.5f, -0.5f, -0.5f), CVec3(0.5f, 0.5f, 0.5f));
    b->sphere.Set(CVec3(0, 0, 0), 0.5f);
    CCollisionContact contacts[32], lineContacts[1];
    float lineValues[1] = {1};
    // The sphere's lowest point is at 0.3 - 0.5 = -0.2, below the box top at 0, so the two overlap
    // by 0.2.
    int32_t n = CCollisionTests::ShapeVsShape(At(0, 0, 0), *a, At(0, 0, 0.3f), *b, contacts, lineContacts, lineValues,
                                             false);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(contacts[0].surfaceA, 21);
    EXPECT_EQ(contacts[0].surfaceB, 22);
    // A lies below B, so the normal from B to A points down even though the sphere belongs to B.
    EXPECT_NEAR(contacts[0].normal.z, -1.0f, 1e-5f);
    delete a;
    delete b;
}

TEST_F(CollisionTest, DistanceHelpers)
{
    EXPECT_FLOAT_EQ(CCollisionTests::DistanceToSegment({0, 0, 0}, {10, 0, 0}, {5, 3, 0}), 3.0f);
    // The point is beyond the end of the segment, so the distance is to (10, 0, 0): 3 x 3 + 4 x 4
    // = 25. The unbounded line in the next check ignores the end and gives 4.
    EXPECT_FLOAT_EQ(CCollisionTests::DistanceSqToSegment({0, 0, 0}, {10, 0, 0}, {13, 4, 0}), 25.0f);
    EXPECT_FLOAT_EQ(CCollisionTests::DistanceToLine({0, 0, 0}, {2, 0, 0}, {13, 4, 0}), 4.0f);
    EXPECT_FLOAT_EQ(CCollisionTests::DistanceToLine2D(0, 0, 1, 0, 5, -2), 2.0f);
    // The projection keeps its sign, unlike the distance above: a point behind the start gives a
    // negative value.
    EXPECT_FLOAT_EQ(CCollisionTests::ProjectOnLine2D(0, 0, 0, 1, 5, -2), -2.0f);
    CVec3 p1, p2;
    ASSERT_TRUE(CCollisionTests::LineSphereIntersections(Sphere({0, 0, 0}, 2), {-5, 0, 0}, {1, 0, 0}, p1, p2));
    EXPECT_FLOAT_EQ(p1.x, -2.0f);
    EXPECT_FLOAT_EQ(p2.x, 2.0f);
    CVec3 in, out;
    // The segment starts inside the sphere, so the entry point is the start itself and only the
    // exit lies on the surface.
    ASSERT_TRUE(CCollisionTests::ClipSegmentToSphere(Sphere({0, 0, 0}, 2), {0, 0, 0}, {5, 0, 0}, in, out));
    EXPECT_FLOAT_EQ(in.x, 0.0f);
    EXPECT_FLOAT_EQ(out.x, 2.0f);
    EXPECT_FALSE(CCollisionTests::ClipSegmentToSphere(Sphere({0, 0, 0}, 2), {3, 0, 0}, {5, 0, 0}, in, out));
    EXPECT_TRUE(CCollisionTests::SegmentsCross2D({0, 0, 0}, {2, 2, 0}, {0, 2, 0}, {2, -2, 0}));
    EXPECT_FALSE(CCollisionTests::SegmentsCross2D({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 0, 0}));
    EXPECT_TRUE(CCollisionTests::PointInSphere(Sphere({0, 0, 0}, 1), {0.5f, 0, 0}));
    // The centres are exactly 2 apart, the sum of the radii, and mere touching does not count as
    // overlap.
    EXPECT_FALSE(CCollisionTests::SpheresOverlap(Sphere({0, 0, 0}, 1), Sphere({2, 0, 0}, 1)));
}

TEST_F(CollisionTest, SphereTouchesTriangleSeparations)
{
    CVec3 v[3] = {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}};
    CCollisionTriangle t{0, 1, 2, 0, 0};
    EXPECT_TRUE(CCollisionTests::SphereTouchesTriangle(Sphere({0.5f, 0.5f, 0.5f}, 0.6f), v, t));
    EXPECT_FALSE(CCollisionTests::SphereTouchesTriangle(Sphere({0.5f, 0.5f, 1}, 0.6f), v, t));   // plane
    // The nearest point is the corner at the origin, about 1.41 away, although the centre lies in
    // the triangle's plane.
    EXPECT_FALSE(CCollisionTests::SphereTouchesTriangle(Sphere({-1, -1, 0}, 1), v, t));          // vertex a
    // The edge along y = 0 is 1.2 away, more than the radius; the next case moves to 0.9 and
    // touches.
    EXPECT_FALSE(CCollisionTests::SphereTouchesTriangle(Sphere({1, -1.2f, 0}, 1), v, t));        // edge ab
    EXPECT_TRUE(CCollisionTests::SphereTouchesTriangle(Sphere({1, -0.9f, 0}, 1), v, t));
}

} // namespace
