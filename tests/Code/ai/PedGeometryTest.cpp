/*
 * Checks CPedGeometry's flat outline, side, route and sight queries against boxes whose answers
 * can be worked out by hand. Tests build a small world through the fixture, mostly around one
 * parked car, and compare results with literal coordinates. Two conventions run through the code:
 * sides are numbered 0 front, 1 left, 2 back, 3 right, and outlines are the box grown by a margin
 * of 0.35. The car's half size of 1 by 2.5 therefore turns up as 1.35 and 2.85 in nearly every
 * expected point.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Code/Core/WaypointList.h"
#include "Code/ai/PedGeometry.h"
#include "Code/objects/ObjectEntity.h"
#include "tests/Code/peds/PedTestWorld.h"

namespace {

// Multiplying degrees by this gives radians, the unit of the headings and of std::sin and
// std::cos.
constexpr float kDeg = 3.14159265f / 180.0f;

// The world is a protected base, so test bodies call its helpers unqualified. It is set up and
// torn down around each test, so entities placed by one test are not there for the next.
class PedGeometryTest : public ::testing::Test, protected PedTestWorld {
protected:
    void SetUp() override { SetUpWorld(); }
    void TearDown() override { TearDownWorld(); }
    // A parked car: 2 wide, 5 long, 1.5 high, centred on the origin and facing +y.
    CWorldEntity* Car() { return Building(BoxModel(CVec3(-1, -2.5f, 0), CVec3(1, 2.5f, 1.5f)), CVec3(0, 0, 0)); }
};

// Compares x and y but not z, so the z written in an expected point has no effect. A test that
// cares about height must check z itself.
void ExpectNear(const CVec3& a, const CVec3& b, const char* what)
{
    EXPECT_NEAR(a.x, b.x, 1e-4f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-4f) << what;
}

TEST_F(PedGeometryTest, OutlinesGrowByTheMarginWithTheirFrontAlongTheLongerAxis)
{
    CWorldEntity* car = Car();
    CVec3 corners[4], normals[4];
    float offsets[4];
    // The last argument is the height of the query, and it comes back as the z of the corners.
    ASSERT_TRUE(CPedGeometry::EntityOutlineCorners(car, corners, 1.0f));
    ExpectNear(corners[0], CVec3(-1.35f, 2.85f, 0), "corner 0 front-left");
    ExpectNear(corners[2], CVec3(1.35f, -2.85f, 0), "corner 2 back-right");
    EXPECT_EQ(corners[3].z, 1.0f);
    // The centre is the origin, so the sign of an offset alone tells which side of the plane it
    // lies on. Plane 0 has normal (0, 1, 0) and runs through y = 2.85, which makes its offset
    // negative.
    CPedGeometry::OutlineEdgePlanes(corners, normals, offsets);
    ExpectNear(normals[0], CVec3(0, 1, 0), "plane 0 faces forward");
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_LT(offsets[i], 0.0f) << "the centre lies inside plane " << i;

    // Points 50 units out along one axis at a time, so no point is near a diagonal where two sides
    // could compete.
    struct Side {
        CVec3 point;
        int32_t side;
    } far[] = {{{0, 50, 1}, 0}, {{-50, 0, 1}, 1}, {{0, -50, 1}, 2}, {{50, 0, 1}, 3}};
    for (const Side& s : far)
        EXPECT_EQ(CPedGeometry::SideOfEntityBox(s.point, car), s.side);

    // Wider than long: the right axis is the front.
    CWorldEntity* wide = Building(BoxModel(CVec3(-3, -1, 0), CVec3(3, 1, 1.5f)), CVec3(20, 0, 0));
    // The box is 6 along x and 2 along y, so its front turns to +x and its left to +y. Corner 0 is
    // then (20 + 3 + 0.35, 1 + 0.35), and a point far along +x is on side 0.
    CPedGeometry::EntityOutlineCorners(wide, corners, 0.0f);
    ExpectNear(corners[0], CVec3(23.35f, 1.35f, 0), "front-left of a wide box");
    EXPECT_EQ(CPedGeometry::SideOfEntityBox(CVec3(60, 0, 0), wide), 0);

    CVec3 nearest;
    CPedEntity* ped = Ped(4, CVec3(5, 0.5f, 1));
    ASSERT_TRUE(CPedGeometry::NearestPointOnEntityBox(ped, car, nearest));
    ExpectNear(nearest, CVec3(1.35f, 0.5f, 0), "the foot on the right edge");
    // This overload takes a bare point instead of a ped. (9, 9) is beyond both x = 1.35 and y =
    // 2.85, so no perpendicular foot falls on an edge and the answer is a corner.
    ASSERT_TRUE(CPedGeometry::NearestPointOnEntityBoxAt(CVec3(9, 9, 0), car, nearest));
    ExpectNear(nearest, CVec3(1.35f, 2.85f, 0), "past the ends of every edge: the corner");
}

TEST_F(PedGeometryTest, TallObjectsAreOutlinedByThePrimitivesNearThePedsHeight)
{
    // The boxes span z 0 to 2 and z 8 to 10, leaving a gap in which a query height is near neither
    // of them.
    CBoundingBox low, high;
    low.Set(CVec3(-1, -1, 0), CVec3(1, 1, 2));
    high.Set(CVec3(-4, -1, 8), CVec3(4, 1, 10));
    const int32_t model = BoxesModel({low, high});
    CObjectEntity* pole = Keep(new CObjectEntity);
    ASSERT_NE(pole, nullptr);
    pole->SetModelIndexOnly(model);
    pole->SetPosition(CVec3(0, 0, 0));
    CVec3 corners[4];
    // At height 1 the low box counts alone. It is square, and on that tie the front stays along
    // +y, which puts corner 0 at (-1.35, 1.35).
    CPedGeometry::EntityOutlineCorners(pole, corners, 1.0f);
    ExpectNear(corners[0], CVec3(-1.35f, 1.35f, 0), "only the low box at the ped's height");
    // Height 5 falls in the gap, so the whole bounding box is used. It is 8 wide along x, hence
    // the front along +x and corner 0 at 4 + 0.35.
    CPedGeometry::EntityOutlineCorners(pole, corners, 5.0f);
    ExpectNear(corners[0], CVec3(4.35f, 1.35f, 0), "nothing in the band: the bounding box, its front along x");
}

TEST_F(PedGeometryTest, SidesByDirection)
{
    CPedEntity* ped = Ped(4, CVec3(0, 0, 1));
    // The first three headings sit at or near the seam at plus and minus pi, where heading plus
    // turn leaves the range and a plain subtraction of angles would pick the wrong quadrant.
    for (const float heading : {-3.14159265f, -3.13f, 3.13f, 0.0f, 1.0f}) {
        ped->heading = heading;
        // Gives a point 10 units away at the heading plus a turn. Heading 0 looks along +y and a
        // positive turn goes left: 90 degrees gives (-10, 0), quadrant 1.
        auto at = [&](float turn) {
            const float a = heading + turn;
            return CVec3(-std::sin(a) * 10.0f, std::cos(a) * 10.0f, 1.0f);
        };
        EXPECT_EQ(CPedGeometry::QuadrantOfPoint(ped, at(0.0f)), 0) << heading;
        EXPECT_EQ(CPedGeometry::QuadrantOfPoint(ped, at(-30.0f * kDeg)), 0) << heading << " 30 degrees right";
        EXPECT_EQ(CPedGeometry::QuadrantOfPoint(ped, at(90.0f * kDeg)), 1) << heading;
        EXPECT_EQ(CPedGeometry::QuadrantOfPoint(ped, at(180.0f * kDeg)), 2) << heading;
        EXPECT_EQ(CPedGeometry::QuadrantOfPoint(ped, at(-90.0f * kDeg)), 3) << heading;
    }

    CWorldEntity* car = Car();
    // The argument is a direction of travel, not a position, so the side met is the opposite one:
    // moving along -y means arriving at the front.
    EXPECT_EQ(CPedGeometry::SideFacing(car, CVec3(0, -1, 0)), 0) << "coming from ahead";
    EXPECT_EQ(CPedGeometry::SideFacing(car, CVec3(1, 0, 0)), 1) << "coming from the left";
    EXPECT_EQ(CPedGeometry::SideFacing(car, CVec3(0, 1, 0)), 2);
    EXPECT_EQ(CPedGeometry::SideFacing(car, CVec3(-1, 0, 0)), 3);
    // The ped stands over the car's centre, so its position cannot decide the side and the speed
    // must. Its length of 2 shows that a unit vector is not required.
    ped->moveSpeed = CVec3(0, -2, 0);
    EXPECT_EQ(CPedGeometry::SideHitBy(car, ped), 0);
    CVec3 dirs[4];
    CPedGeometry::EntitySideDirections(car, dirs);
    ExpectNear(dirs[1], CVec3(-1, 0, 0), "left");
}

TEST_F(PedGeometryTest, ASegmentIntoTheCarReportsItsLengthInside)
{
    CWorldEntity* car = Car();
    CPedEntity* ped = Ped(4, CVec3(0, -10, 1));
    // Starts at a value no length can have, so an output that was never written would show up.
    float inside = -1.0f;
    // The segment runs along x = 0 from y = -10 to 0 and enters the outline at y = -2.85, leaving
    // 2.85 inside.
    EXPECT_FALSE(CPedGeometry::SegmentMissesEntity(ped, CVec3(0, 0, 1), car, inside));
    EXPECT_NEAR(inside, 2.85f, 1e-3f) << "from the back edge to the centre";
    // Slanting towards (5, 10), the segment is already at x = 1.79 when it reaches y = -2.85,
    // outside the edge at 1.35.
    EXPECT_TRUE(CPedGeometry::SegmentMissesEntity(ped, CVec3(5, 10, 1), car, inside)) << "passing beside it";
    EXPECT_FALSE(CPedGeometry::LineMissesEntityModel(CVec3(0, -10, 1), CVec3(0, 10, 1), car));
    EXPECT_TRUE(CPedGeometry::LineMissesEntityModel(CVec3(3, -10, 1), CVec3(3, 10, 1), car));
    EXPECT_TRUE(CPedGeometry::IsPointDeepInsideEntity(car, CVec3(0, 0, 0), 1.0f));
    // x = 1.2 is outside the bare half width of 1 and just 0.15 inside the grown edge, well short
    // of the depth of 1 asked for.
    EXPECT_FALSE(CPedGeometry::IsPointDeepInsideEntity(car, CVec3(1.2f, 0, 0), 1.0f));
}

TEST_F(PedGeometryTest, TheDoorWalkGoesRoundTheOutlineCornersTheShorterWay)
{
    // The outline's corners: 0 front-left, 1 back-left, 2 back-right, 3 front-right; side s lies between s - 1 and s.
    CWorldEntity* car = Car();
    const CVec3 frontLeft(-1.35f, 2.85f, 1), backLeft(-1.35f, -2.85f, 1), backRight(1.35f, -2.85f, 1),
        frontRight(1.35f, 2.85f, 1);
    // The expected corners are listed in walking order, so going left to right and right to left
    // gives the same pair reversed.
    struct Case {
        const char* what;
        int32_t from, to;
        CVec3 fromPoint, toPoint;
        std::vector<CVec3> corners;
    } cases[] = {
        {"same side", 1, 1, CVec3(-1.35f, 0, 1), CVec3(-1.35f, 2, 1), {}},
        {"left to front", 1, 0, CVec3(-1.35f, 0, 1), CVec3(0, 2.85f, 1), {frontLeft}},
        {"left to back", 1, 2, CVec3(-1.35f, 0, 1), CVec3(0, -2.85f, 1), {backLeft}},
        {"across, near the front", 1, 3, CVec3(-1.35f, 2, 1), CVec3(1.35f, 2, 1), {frontLeft, frontRight}},
        {"across, near the back", 1, 3, CVec3(-1.35f, -2, 1), CVec3(1.35f, -2, 1), {backLeft, backRight}},
        {"right to left, near the back", 3, 1, CVec3(1.35f, -2, 1), CVec3(-1.35f, -2, 1), {backRight, backLeft}},
    };
    // For the crossing near the front, the way round it is 0.85 + 2.7 + 0.85 = 4.4 long against
    // 4.85 + 2.7 + 4.85 = 12.4 round the back. Starting at y = -2 swaps the two.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CVec3 corners[8];
        int32_t count = -1;
        EXPECT_TRUE(CPedGeometry::CornersBetweenSides(car, c.from, c.to, 1.0f, corners, 8, &count, c.fromPoint,
                                                      c.toPoint));
        // Stops the test on a mismatch, because the loop below indexes the expected list with this
        // count.
        ASSERT_EQ(count, static_cast<int32_t>(c.corners.size()));
        for (int32_t i = 0; i < count; ++i)
            ExpectNear(corners[i], c.corners[i], "corner");
    }
    // This walk needs two corners but the array has room for one. The capacity argument must cap
    // the writes, and the call still succeeds.
    CVec3 one[1];
    int32_t count = -1;
    EXPECT_TRUE(CPedGeometry::CornersBetweenSides(car, 1, 3, 1.0f, one, 1, &count, CVec3(-1.35f, 2, 1),
                                                  CVec3(1.35f, 2, 1)));
    EXPECT_EQ(count, 1) << "no more than asked for";
    EXPECT_FALSE(CPedGeometry::CornersBetweenSides(car, -1, 3, 1.0f, one, 1, &count, CVec3(), CVec3()));

    // Projection replaces the coordinate across the side and keeps the one along it and the
    // height: (-5, 1, 1) becomes (-1.35, 1, 1).
    const CVec3 left = CPedGeometry::ProjectOntoBoxSide(car, 1, CVec3(-5, 1, 1));
    EXPECT_NEAR(left.x, -1.35f, 1e-4f);
    EXPECT_NEAR(left.y, 1.0f, 1e-4f);
    EXPECT_FLOAT_EQ(left.z, 1.0f);
    const CVec3 back = CPedGeometry::ProjectOntoBoxSide(car, 2, CVec3(0.5f, -7, 1));
    EXPECT_NEAR(back.x, 0.5f, 1e-4f);
    EXPECT_NEAR(back.y, -2.85f, 1e-4f);
}

TEST_F(PedGeometryTest, ARouteAroundTheCarPassesTheNearerEnd)
{
    CWorldEntity* car = Car();
    CPedEntity* ped = Ped(4, CVec3(-5, 1, 1));
    CWaypointList route;
    const CVec3 to(5, 1, 1);
    // The last argument 0 leaves the choice of way to the planner. Ped and target are at y = 1,
    // nearer the front: about 10.9 units that way against 13.3 round the back.
    EXPECT_EQ(CPedGeometry::PlanRouteAroundEntityFromPed(ped, car, to, route, 0), 1) << "the front way, clockwise";
    ASSERT_EQ(route.count, 2);
    ExpectNear(route.points[0], CVec3(-1.35f, 2.85f, 0), "front-left first");
    ExpectNear(route.points[1], CVec3(1.35f, 2.85f, 0), "then front-right");
    // The target sits one past the counted points, so code walking the route must not take count
    // as the end of the stored data.
    ExpectNear(route.points[2], to, "the target stored uncounted");
    // The margin is shared by the outline queries. A value left changed by planning would shift
    // the results of later calls.
    EXPECT_FLOAT_EQ(CPedGeometry::OutlineMargin, 0.35f) << "the margin is restored";

    EXPECT_EQ(CPedGeometry::PlanRouteAroundEntityFromPed(ped, car, to, route, 2), 2) << "forced the back way";
    ASSERT_EQ(route.count, 2);
    ExpectNear(route.points[0], CVec3(-1.35f, -2.85f, 0), "back-left first");

    // The line stays at x = -5 and never meets the outline. The route still holds two points from
    // the call before, so this also shows that it is emptied.
    EXPECT_EQ(CPedGeometry::PlanRouteAroundEntityFromPed(ped, car, CVec3(-5, 9, 1), route, 0), 0) << "clear line";
    EXPECT_EQ(route.count, 0);
}

TEST_F(PedGeometryTest, DetoursPassASphereInTheWay)
{
    CPedEntity* ped = Ped(4, CVec3(0, 0, 1));
    CCollisionSphere sphere;
    // The sphere covers y 4 to 6 on the ped's way, so a target at y = 3 stops short of it.
    sphere.Set(CVec3(0, 5, 1), 1.0f, 0, 0, 255);
    struct Case {
        const char* what;
        CVec3 target;
        bool detours;
        CVec3 point;
    } cases[] = {
        {"clear of the way", CVec3(5, 0, 1), false, CVec3(5, 0, 1)},
        {"short of the sphere", CVec3(0, 3, 1), false, CVec3(0, 3, 1)},
        {"through the middle: passed on the left", CVec3(0, 10, 1), true, CVec3(-1, 5, 1)},
        {"off the middle: passed on that side", CVec3(0.5f, 10, 1), true, CVec3(1, 5, 1)},
        {"inside: moved to the far side first", CVec3(0, 5.5f, 1), true, CVec3(-1, 5, 1)},
    };
    // The target (0.5, 10) puts the line at x = 0.25 beside the centre, so it passes on the right;
    // a line dead through the centre goes left.
    for (const Case& c : cases) {
        CVec3 target, detour;
        EXPECT_EQ(CPedGeometry::DetourAroundSphere(ped, sphere, CVec3(0, 0, 1), c.target, target, detour), c.detours)
            << c.what;
        // With a detour, the point must lie on the sphere's surface, and the tabled point serves
        // just for the sign of its x. Without one, the detour is the target itself.
        if (c.detours) {
            EXPECT_NEAR((detour - sphere.centre).Length(), 1.0f, 1e-4f) << c.what;
            EXPECT_EQ(detour.x > 0.0f, c.point.x > 0.0f) << c.what;
        } else {
            ExpectNear(detour, c.point, c.what);
        }
    }
}

TEST_F(PedGeometryTest, WalkabilityAndSight)
{
    Ground();
    // A rise of 2.5 over 3 units is a slope of about 40 degrees.
    EXPECT_EQ(CPedGeometry::CheckWalkable(CVec3(0, 0, 0), CVec3(3, 0, 2.5f), 5, 2.0f), CPedGeometry::WALK_TOO_STEEP);
    EXPECT_EQ(CPedGeometry::CheckWalkable(CVec3(0, 0, 0.5f), CVec3(6, 0, 0.5f), 0, 2.0f), CPedGeometry::WALK_OK);
    EXPECT_EQ(CPedGeometry::CheckWalkable(CVec3(0, 0, 0.5f), CVec3(6, 0, 0.5f), 10, 2.0f), CPedGeometry::WALK_OK);
    EXPECT_EQ(CPedGeometry::CheckWalkable(CVec3(0, 0, 0.5f), CVec3(40, 0, 0.5f), 40, 2.0f),
              CPedGeometry::WALK_NO_GROUND) << "the ground ends at 30";
    // Placed after the checks above because they walk through x = 3. The last check repeats a walk
    // that was fine, so the wall alone explains the new result.
    Building(BoxModel(CVec3(-0.5f, -3, -1), CVec3(0.5f, 3, 4)), CVec3(3, 0, 0));
    EXPECT_EQ(CPedGeometry::CheckWalkable(CVec3(0, 0, 0.5f), CVec3(6, 0, 0.5f), 10, 2.0f),
              CPedGeometry::WALK_LINE_BLOCKED);

    CPedEntity* viewer = Ped(4, CVec3(-10, 10, 1));
    CPedEntity* target = Ped(4, CVec3(-10, 20, 1));
    // The last argument turns the facing test on. The peds stand along x = -10, clear of the wall,
    // so sight here depends on direction and distance.
    EXPECT_TRUE(CPedGeometry::CanPedSeePed(viewer, target, true));
    CPedEntity* behind = Ped(4, CVec3(-10, 0, 1));
    EXPECT_FALSE(CPedGeometry::CanPedSeePed(viewer, behind, true)) << "behind the viewer";
    EXPECT_TRUE(CPedGeometry::CanPedSeePed(viewer, behind, false));
    // From y = 10 to 51 is 41 units. Facing is switched off in the next call, which leaves
    // distance as the reason for the refusal.
    target->GetFullMatrix().position = CVec3(-10, 51, 1);
    EXPECT_FALSE(CPedGeometry::CanPedSeePed(viewer, target, false)) << "beyond 40 units";
}

} // namespace
