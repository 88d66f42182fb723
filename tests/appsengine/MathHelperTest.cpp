/*
 * Runs the angle, vector, point text, geometry and random helpers over small tables of worked
 * cases. Exact comparison is used where rounding to 32-bit floats is itself the rule under test,
 * and a tolerance where sines and cosines come in. The random test is the one that changes shared
 * state: it installs its own number source and has to take it out again.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "appsengine/appsengine/MathHelper.h"

namespace {

TEST(MathHelperTest, AnglesAndClampsFollowTheirConventions)
{
    struct Case {
        float a, b, difference;
    };
    // The difference is b minus a, wrapped to the short way round. From 90 to -300 is -390, and
    // one full turn added gives -30. A half turn comes out as +180, also when b is 540.
    for (const Case& c : {Case{350.0f, 10.0f, 20.0f}, Case{10.0f, 350.0f, -20.0f}, Case{0.0f, 180.0f, 180.0f},
                          Case{0.0f, 540.0f, 180.0f}, Case{90.0f, -300.0f, -30.0f}})
        EXPECT_EQ(MathHelper::degreesDifference(c.a, c.b), c.difference) << c.a << " " << c.b;

    EXPECT_EQ(MathHelper::clampf(5.0f, 10.0f, 0.0f), 10.0f); // min wins over max
    EXPECT_EQ(MathHelper::clampf(5.0f, 0.0f, 3.0f), 3.0f);
    EXPECT_EQ(MathHelper::clampf(-1.0f, 0.0f, 3.0f), 0.0f);

    struct Direction {
        Point2d v;
        float degrees;
    };
    // Zero degrees points to (0, -1) and angles grow through (1, 0), which is clockwise when y
    // runs down.
    for (const Direction& d : {Direction{{0, -1}, 0.0f}, Direction{{1, 0}, 90.0f}, Direction{{-1, 0}, 270.0f},
                               Direction{{0, 1}, 180.0f}})
        EXPECT_NEAR(MathHelper::vectorToDegrees(d.v), d.degrees, 1e-4f) << d.v.x << "," << d.v.y;
    // 90 degrees turns to (0, 1).
    const Point2d r = MathHelper::rotationToVector(90.0f);
    // This angle starts at the positive x axis, so it does not undo vectorToDegrees, which reads
    // (0, 1) as 180.
    EXPECT_NEAR(r.x, 0.0, 1e-6);
    EXPECT_NEAR(r.y, 1.0, 1e-6);
    // Results pass through 32-bit floats.
    EXPECT_EQ(MathHelper::degreesToRadians(180.0f), float(M_PI));
    // Runs from the first value to the second, 2 + 0.25 * 4 = 3, the opposite way to the point
    // lerp below.
    EXPECT_EQ(MathHelper::lerpf(0.25f, 2.0f, 6.0f), 3.0f);
    EXPECT_EQ(MathHelper::lerp(1.0f, {1, 2}, {5, 6}), (Point2d{1, 2})); // t = 1 gives the first point
}

TEST(MathHelperTest, VectorOperationsRoundTo32Bits)
{
    EXPECT_EQ(Vector2::normalize({0, 0}), (Point2d{0, 1}));
    // Points hold doubles but the results were rounded to float, so a plain 0.6 would not compare
    // equal.
    EXPECT_EQ(Vector2::normalize({3, 4}), (Point2d{double(0.6f), double(0.8f)}));
    // A zero vector gives 0 here, not the 0.707 that the (0, 1) from normalize would give.
    EXPECT_EQ(Vector2::dotNormalized({0, 0}, {1, 1}), 0.0f);
    EXPECT_EQ(Vector2::sub({1, 1}, {4, 5}), (Point2d{3, 4})); // the second minus the first
    EXPECT_EQ(Vector2::length({1, 1}, {4, 5}), 5.0f);
    EXPECT_EQ(Vector2::add({0.1, 0}, {0.2, 0}).x, double(float(0.1 + 0.2)));
    EXPECT_EQ(Vector2::mulf({1.0 / 3.0, 2}, 3.0f), (Point2d{double(float(1.0)), 6}));
    EXPECT_TRUE(std::isinf(Vector2::divf({1, 0}, 0.0f).x));
    // 0 / 0 is NaN, while 1 / 0 above is infinite.
    EXPECT_TRUE(std::isnan(Vector2::divf({1, 0}, 0.0f).y));
    EXPECT_EQ(Vector2(Point2d{1.0 / 3.0, 2}).x(), float(1.0 / 3.0));
}

TEST(MathHelperTest, PointTextsReadTwoWholeNumbers)
{
    struct Case {
        const char* text;
        Point2d point;
    };
    // Only the first separator splits the text. Later ones drop out of the second number, so
    // "1,2,3" gives 23 for y. A missing or unreadable number counts as 0, and a fraction is cut
    // off.
    for (const Case& c : {Case{"12,34", {12, 34}}, Case{"7", {7, 0}}, Case{"1,2,3", {1, 23}}, Case{"", {0, 0}},
                          Case{" -5, +6", {-5, 6}}, Case{"3.9,x", {3, 0}}})
        EXPECT_EQ(Vector2::cgPointFromNSString(c.text, ','), c.point) << c.text;
    EXPECT_EQ(Vector2::cgPointFromNSString(std::string(254, '1') + ",2", ',').y, 2.0); // 254 still fits
    // The overlong text costs the whole point: x is 0 too, although its own text is just "1".
    EXPECT_EQ(Vector2::cgPointFromNSString("1," + std::string(255, '2'), ','), (Point2d{0, 0})); // too long
    EXPECT_EQ(Vector2::nsstringFromCGPoint({1.5, 2}, ','), "1.500000,2.000000");
    // Values beyond 32 bits stop at the limit instead of wrapping.
    EXPECT_EQ(MathHelper::stringToInt("99999999999"), INT32_MAX);
}

TEST(MathHelperTest, SegmentsRectanglesAndQuadrilateralsMeet)
{
    struct Case {
        Point2d p1, p2, p3, p4;
        bool meet;
    };
    // Direction matters: the second and third cases hold the same two segments, and turning one of
    // them round changes the answer from false to true.
    for (const Case& c : {Case{{0, 0}, {2, 2}, {0, 2}, {2, 0}, true},
                          Case{{0, 0}, {1, 1}, {1, 1}, {2, 0}, false}, // shared point is the second's start
                          Case{{0, 0}, {1, 1}, {2, 0}, {1, 1}, true},  // shared point is both ends
                          Case{{1, 1}, {0, 0}, {2, 0}, {1, 1}, false}, // shared point is the first's start
                          Case{{0, 0}, {2, 0}, {0, 1}, {2, 1}, false}, // parallel
                          Case{{0, 0}, {2, 0}, {1, 0}, {3, 0}, false}}) // collinear
        EXPECT_EQ(MathHelper::checkLineIntersection(c.p1, c.p2, c.p3, c.p4), c.meet)
            << c.p1.x << "," << c.p1.y << " " << c.p3.x << "," << c.p3.y;

    const Rect2d box{0, 0, 10, 10};
    // By default a line that starts inside the box does not count, even though it leaves through
    // the right side. The extra argument makes such a start count, but a line that misses the box
    // stays false with it.
    EXPECT_FALSE(MathHelper::doesLineStart({5, 5}, {15, 5}, box));
    EXPECT_TRUE(MathHelper::doesLineStart({5, 5}, {15, 5}, box, true));
    EXPECT_TRUE(MathHelper::doesLineStart({-5, 5}, {15, 5}, box));
    EXPECT_TRUE(MathHelper::doesLineStart({-5, 5}, {15, 5}, box, true));
    EXPECT_FALSE(MathHelper::doesLineStart({-5, 15}, {15, 15}, box, true));

    const Quadrilateral big{{{0, 0}, {10, 0}, {10, 10}, {0, 10}}};
    const Quadrilateral small{{{2, 2}, {4, 2}, {4, 4}, {2, 4}}};
    const Quadrilateral apart{{{20, 20}, {24, 20}, {24, 24}, {20, 24}}};
    const Quadrilateral crossing{{{8, 8}, {12, 8}, {12, 12}, {8, 12}}};
    // No edges cross here, so an edge test alone would miss it. Both orders are tried because
    // either shape may be the inner one.
    EXPECT_TRUE(MathHelper::quadrilateralsIntersect(small, big)); // through containment
    EXPECT_TRUE(MathHelper::quadrilateralsIntersect(big, small));
    EXPECT_TRUE(MathHelper::quadrilateralsIntersect(big, crossing));
    EXPECT_FALSE(MathHelper::quadrilateralsIntersect(big, apart));
    EXPECT_TRUE(MathHelper::quadrilateralContains({5, 5}, big));
    EXPECT_FALSE(MathHelper::quadrilateralContains({15, 5}, big));
    // A diamond: its edges jump across quadrants about the centre.
    const Quadrilateral diamond{{{5, 0}, {10, 5}, {5, 10}, {0, 5}}};
    EXPECT_TRUE(MathHelper::quadrilateralContains({5.5, 5.5}, diamond));
    // This point lies in the diamond's bounding box but beyond its edge x + y = 15, while 5.5 +
    // 5.5 = 11 is within it.
    EXPECT_FALSE(MathHelper::quadrilateralContains({9.5, 9.5}, diamond));

    Quadrilateral corners;
    // The {2, 1} acts as half extents, so the result spans 4 by 2 about the origin.
    MathHelper::makeCorners(corners, {0, 0}, {1, 0}, {2, 1});
    EXPECT_EQ(corners, (Quadrilateral{{{2, -1}, {-2, -1}, {-2, 1}, {2, 1}}}));
}

uint32_t g_draw = 0;
uint32_t NextDraw() { return g_draw++; }

TEST(MathHelperTest, RandomRangeStepsByHundredthsAndNeverReachesMax)
{
    // A counter as the source makes the draws predictable, so the full set of results can be
    // checked.
    MathHelper::setRandomSource(NextDraw);
    g_draw = 0;
    std::set<float> seen;
    for (int i = 0; i < 200; i++)
        seen.insert(MathHelper::rand(0.0f, 1.0f));
    MathHelper::setRandomSource(nullptr);
    // 200 draws give just the 100 steps from 0.00 to 0.99; 1.00 is not among them.
    EXPECT_EQ(seen.size(), 100u);
    EXPECT_EQ(*seen.begin(), 0.0f);
    EXPECT_EQ(*seen.rbegin(), 0.99f);
    // The counter is gone by now, so only the step and the upper bound can be checked, not the
    // values.
    for (int i = 0; i < 50; i++) {
        const float r = MathHelper::rand(0.0f, 1.0f);
        EXPECT_EQ(r, float(int(std::lround(r * 100.0f))) / 100.0f);
        EXPECT_LT(r, 1.0f);
    }
}

} // namespace
