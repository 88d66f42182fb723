/*
 * Checks the quaternion functions against known values and against the matrix functions. Rotation
 * builds the matrix for an axis and angle, and the tests compare it with what the quaternion code
 * gives for the same pair. ExpectQuat compares component by component, so a test has to settle the
 * sign first where a quaternion or its negation could come back. The slerp tests run the setup
 * into a cache and then evaluate from that cache.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Code/scene/SgMatrix.h"
#include "Code/scene/SgQuat.h"
#include "tests/Code/scene/SceneFixture.h"

namespace {

class SgQuatTest : public SceneTest {};

// A tolerance of 0 demands exact equality, for values that must be stored or left unchanged.
void ExpectQuat(const SgQuat& q, float x, float y, float z, float w, float tolerance = 1e-5f)
{
    EXPECT_NEAR(q.x, x, tolerance);
    EXPECT_NEAR(q.y, y, tolerance);
    EXPECT_NEAR(q.z, z, tolerance);
    EXPECT_NEAR(q.w, w, tolerance);
}

SgMatrix Rotation(const SgV3d& axis, float degrees)
{
    SgMatrix m;
    SgMatrixSetIdentity(&m);
    SgMatrixRotate(&m, &axis, degrees, SG_COMBINE_REPLACE);
    return m;
}

TEST_F(SgQuatTest, HalfTurnAboutZTakesTheZCase)
{
    SgMatrix m;
    SgMatrixSetIdentity(&m);
    m.right = {-1, 0, 0};
    m.up = {0, -1, 0};
    m.at = {0, 0, 1};
    // Filled with 9s so that a component the conversion does not write shows up. The matrix trace
    // is -1 - 1 + 1 = -1, which makes w 0.
    SgQuat q = {9, 9, 9, 9};
    ASSERT_EQ(SgQuatFromMatrix(&q, &m), 1);
    ExpectQuat(q, 0, 0, 1, 0);
}

TEST_F(SgQuatTest, FromMatrixAgreesWithRotateForEveryCase)
{
    // Small angles take the trace case, half turns about each axis the x, y and z cases.
    const struct {
        SgV3d axis;
        float degrees;
    } cases[] = {{{0, 0, 1}, 30}, {{1, 0, 0}, 180}, {{0, 1, 0}, 180}, {{0, 0, 1}, 170}, {{1, 2, 3}, 250}};
    // At 250 degrees the half angle is 125, so rotated.w is cos 125 = -0.57. A conversion that
    // takes the positive root gives the negated quaternion, which the sign below absorbs.
    for (const auto& c : cases) {
        const SgMatrix m = Rotation(c.axis, c.degrees);
        SgQuat fromMatrix, rotated;
        ASSERT_EQ(SgQuatFromMatrix(&fromMatrix, &m), 1);
        ASSERT_NE(SgQuatRotate(&rotated, &c.axis, c.degrees, SG_COMBINE_REPLACE), nullptr);
        // q and -q are the same rotation.
        const float sign = SgQuatDot(fromMatrix, rotated) < 0 ? -1.0f : 1.0f;
        ExpectQuat(fromMatrix, sign * rotated.x, sign * rotated.y, sign * rotated.z, sign * rotated.w, 1e-4f);
    }
}

TEST_F(SgQuatTest, FromMatrixRefusesNullArguments)
{
    SgMatrix m;
    SgMatrixSetIdentity(&m);
    SgQuat q = {7, 7, 7, 7};
    EXPECT_EQ(SgQuatFromMatrix(nullptr, &m), 0);
    EXPECT_EQ(SgQuatFromMatrix(&q, nullptr), 0);
    ExpectQuat(q, 7, 7, 7, 7, 0);
}

TEST_F(SgQuatTest, RotateRaisesOnBadArguments)
{
    SgQuat q = {0, 0, 0, 1};
    const SgV3d axis = {0, 0, 1};
    EXPECT_EQ(SgQuatRotate(&q, &axis, 90, 3), nullptr);
    EXPECT_EQ(TakeError(), (SgError{0, SG_ERR_INVALID_TYPE}));
    EXPECT_EQ(SgQuatRotate(&q, nullptr, 90, 0), nullptr);
    EXPECT_EQ(TakeError(), (SgError{0, SG_ERR_MISSING_ARGUMENT}));
    EXPECT_EQ(SgQuatRotate(nullptr, &axis, 90, 0), nullptr);
    EXPECT_EQ(TakeError(), (SgError{0, SG_ERR_MISSING_ARGUMENT}));
}

TEST_F(SgQuatTest, RotateCombinesOnEitherSide)
{
    const SgV3d x = {2, 0, 0}, z = {0, 0, 5};   // axes are normalised
    SgQuat a, b, pre, post;
    SgQuatRotate(&a, &x, 90, SG_COMBINE_REPLACE);
    SgQuatRotate(&b, &z, 90, SG_COMBINE_REPLACE);
    ExpectQuat(a, std::sqrt(0.5f), 0, 0, std::sqrt(0.5f));
    // The rotation combines in place, so each side starts from its own copy of a. Pre must give a
    // * b and post b * a.
    pre = a;
    SgQuatRotate(&pre, &z, 90, SG_COMBINE_PRE);
    post = a;
    SgQuatRotate(&post, &z, 90, SG_COMBINE_POST);
    const SgQuat ab = SgQuatMultiply(a, b), ba = SgQuatMultiply(b, a);
    ExpectQuat(pre, ab.x, ab.y, ab.z, ab.w);
    ExpectQuat(post, ba.x, ba.y, ba.z, ba.w);
    // The products differ by 1 in y, 0.5 against -0.5, so swapped sides could not pass.
    EXPECT_GT(std::fabs(ab.x - ba.x) + std::fabs(ab.y - ba.y) + std::fabs(ab.z - ba.z), 0.5f);
}

TEST_F(SgQuatTest, TransformVectorsMatchesTheMatrix)
{
    const SgV3d axis = {1, 1, 0};
    SgQuat q;
    SgQuatRotate(&q, &axis, 73, SG_COMBINE_REPLACE);
    const SgMatrix m = Rotation(axis, 73);
    SgV3d in[7];
    for (int i = 0; i < 7; i++)
        in[i] = {float(i), float(2 - i), float(i * i) * 0.5f};
    SgV3d out[7], expected[7];
    ASSERT_EQ(SgQuatTransformVectors(out, in, 7, &q), out);
    SgVectorTransformVectors(expected, in, 7, &m);
    for (int i = 0; i < 7; i++) {
        EXPECT_NEAR(out[i].x, expected[i].x, 1e-4f) << i;
        EXPECT_NEAR(out[i].y, expected[i].y, 1e-4f) << i;
        EXPECT_NEAR(out[i].z, expected[i].z, 1e-4f) << i;
    }
    // In place, and with the output one vector ahead of the input.
    SgV3d buffer[8];
    for (int i = 0; i < 7; i++)
        buffer[i] = in[i];
    // Each result lands on the next input vector, so an input must be read before the previous
    // result overwrites it.
    SgQuatTransformVectors(buffer + 1, buffer, 7, &q);
    for (int i = 0; i < 7; i++)
        EXPECT_NEAR(buffer[i + 1].y, expected[i].y, 1e-4f) << i;
    // This overwrites the inputs, so it comes after the calls that still need them.
    SgQuatTransformVectors(in, in, 7, &q);
    for (int i = 0; i < 7; i++)
        EXPECT_NEAR(in[i].z, expected[i].z, 1e-4f) << i;
    EXPECT_EQ(SgQuatTransformVectors(out, in, 0, &q), out);
}

TEST_F(SgQuatTest, SlerpSetupWithTheNegationStoresTheNegatedEnd)
{
    const SgQuat q = {0.5f, 0.5f, 0.5f, 0.5f};
    const SgQuat minus = {-0.5f, -0.5f, -0.5f, -0.5f};
    SgQuatSlerpCache cache;
    SgQuatSlerpCacheSetup(&q, &minus, &cache);
    EXPECT_EQ(cache.nearlyEqual, 1);
    // The dot product is -1, so the end is negated to take the short way round and then equals the
    // start exactly.
    ExpectQuat(cache.end, 0.5f, 0.5f, 0.5f, 0.5f, 0);
    SgQuat mid;
    SgQuatSlerp(&mid, &cache, 0.3f);
    ExpectQuat(mid, 0.5f, 0.5f, 0.5f, 0.5f);
}

TEST_F(SgQuatTest, SlerpSetupDividesBySineAndEvaluatesOnTheArc)
{
    const SgV3d z = {0, 0, 1};
    SgQuat a, b, expected;
    SgQuatRotate(&a, &z, 0, SG_COMBINE_REPLACE);
    SgQuatRotate(&b, &z, 120, SG_COMBINE_REPLACE);
    SgQuatRotate(&expected, &z, 30, SG_COMBINE_REPLACE);
    SgQuatSlerpCache cache;
    SgQuatSlerpCacheSetup(&a, &b, &cache);
    EXPECT_EQ(cache.nearlyEqual, 0);
    // The dot product is cos 60 = 0.5, half the 120 degree turn, so the angle is pi / 3 and the
    // start is scaled by 1 / sin 60 = 1.155.
    EXPECT_NEAR(cache.angle, 3.14159265f / 3.0f, 1e-5f);
    EXPECT_NEAR(cache.start.w, 1.0f / std::sin(cache.angle), 1e-5f);
    SgQuat q;
    SgQuatSlerp(&q, &cache, 0.25f);
    ExpectQuat(q, expected.x, expected.y, expected.z, expected.w);
}

} // namespace
