/*
 * Checks the angle, sector and quadratic helpers with fixed inputs whose results are known by
 * hand. Angle wrapping is tested for its half-open range, so both 180 and -180 degrees must come
 * out as -180. The direction helpers are probed on the axes, at zero length and close to sector
 * borders, where a sign or rounding slip would pick the wrong side.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Code/Core/GeneralMaths.h"

namespace {

constexpr float kPi = 3.14159274f;

TEST(GeneralMaths, DirectionAngles)
{
    EXPECT_FLOAT_EQ(DirectionAngleRadians(0, 0, 0, 1), -kPi);   // dx 0 counts as not positive
    EXPECT_NEAR(DirectionAngleRadians(0, 0, 1, 0), kPi / 2, 1e-3f);
    EXPECT_FLOAT_EQ(DirectionAngleRadians(0, 0, 0, -1), 0.0f);
    EXPECT_NEAR(DirectionAngleDegrees(0, 0, -1, 0), -90.0f, 0.1f);
}

TEST(GeneralMaths, Wrapping)
{
    const struct {
        float in, out;
    } degrees[] = {{180, -180}, {-180, -180}, {540, 180 - 360}, {-190, 170}, {359, -1}};
    for (const auto& c : degrees)
        EXPECT_NEAR(WrapAngleDegrees(c.in), c.out, 1e-3f) << c.in;
    // At 1e12 neighbouring floats are 65536 apart, so taking 360 off in a loop would never change
    // the value.
    const float far = WrapAngleDegrees(1e12f);   // must end, and land in range
    EXPECT_GE(far, -180.0f);
    EXPECT_LT(far, 180.0f);
    EXPECT_NEAR(WrapAngleRadians(100.0f), 25.0f - 8 * kPi, 1e-4f);   // clamped to 25 first
    EXPECT_NEAR(WrapAngleRadians(-100.0f), -25.0f + 8 * kPi, 1e-4f);
    EXPECT_NEAR(WrapAngleRadians(kPi), -kPi, 1e-6f);
}

TEST(GeneralMaths, HeadingsAndOctants)
{
    // Along +x the result is a full turn rather than 0, while the zero vector below gives 0.
    EXPECT_FLOAT_EQ(HeadingOfXY(1, 0), 6.2831855f);
    EXPECT_FLOAT_EQ(HeadingOfXY(-1, 0), kPi);
    EXPECT_FLOAT_EQ(HeadingOfXY(0, 1), kPi / 2);
    EXPECT_FLOAT_EQ(HeadingOfXY(0, 0), 0.0f);
    EXPECT_NEAR(HeadingOfXY(1, 1), kPi / 4, 1e-6f);
    EXPECT_NEAR(HeadingOfXY(0.5f, -1), 2 * kPi - atanf(2.0f), 1e-5f);

    for (int i = 0; i < 64; ++i) {
        const float a = i * 2 * kPi / 64;
        const int32_t o = DirectionOctant(cosf(a) * 10, sinf(a) * 10);
        EXPECT_GE(o, 0);
        EXPECT_LE(o, 7);
    }
    EXPECT_NE(DirectionOctant(0, 10), DirectionOctant(0, -10));
}

TEST(GeneralMaths, CompassSectorsAreCentredOnTheirDirections)
{
    struct Case {
        float dx, dy;
        uint8_t sector;
    };
    const Case cases[] = {
        {0, 5, 0}, {3, 3, 1}, {5, 0, 2}, {3, -3, 3}, {0, -5, 4}, {-3, -3, 5}, {-5, 0, 6}, {-3, 3, 7},
        {0, 0, 0},                                 // zero dy is a hair toward +y
        {0.38f, 1.0f, 0}, {0.45f, 1.0f, 1},        // either side of 22.5 degrees
        {-0.38f, 1.0f, 0}, {-0.45f, 1.0f, 7},
        {0.01f, -1.0f, 4}, {-0.01f, -1.0f, 4},     // both sides of -y
    };
    for (const Case& c : cases)
        EXPECT_EQ(CompassSector(c.dx, c.dy), c.sector) << c.dx << ", " << c.dy;
}

TEST(GeneralMaths, Quadratic)
{
    float r1 = 0, r2 = 0;
    // The return value says whether real roots exist, not how many: x^2 - 3x + 2 has two, smaller
    // first, and x^2 + 1 has none.
    EXPECT_EQ(SolveQuadratic(&r1, &r2, 1, -3, 2), 1);
    EXPECT_FLOAT_EQ(r1, 1.0f);
    EXPECT_FLOAT_EQ(r2, 2.0f);
    EXPECT_EQ(SolveQuadratic(&r1, &r2, 1, 0, 1), 0);
}

} // namespace
