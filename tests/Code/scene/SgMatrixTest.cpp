/*
 * Checks the matrix, vector and bounding box routines against values worked out by hand. Many
 * checks concern the flags that record whether a matrix is orthogonal, orthonormal or the
 * identity, since each operation must keep them true to the contents. Results are compared within
 * a tolerance because the square roots are approximate.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Code/scene/SgMatrix.h"
#include "tests/Code/scene/SceneFixture.h"

namespace {

class SgMatrixTest : public SceneTest {};

// Passing a tolerance of 0 demands exact values, for results that should be copied or selected and
// not computed.
void ExpectNear(const SgV3d& v, float x, float y, float z, float tolerance = 1e-3f)
{
    EXPECT_NEAR(v.x, x, tolerance);
    EXPECT_NEAR(v.y, y, tolerance);
    EXPECT_NEAR(v.z, z, tolerance);
}

SgMatrix Identity()
{
    SgMatrix m;
    return *SgMatrixSetIdentity(&m);
}

// The axes are neither unit length nor perpendicular: right and up have a dot product of -0.5. The
// determinant is about 9.81, so the matrix can still be inverted. Its fields are set directly,
// which is why the flags must be cleared by hand.
SgMatrix General()
{
    SgMatrix m = Identity();
    m.right = {2.0f, 0.5f, 0.0f};
    m.up = {-1.0f, 3.0f, 0.25f};
    m.at = {0.5f, 0.0f, 1.5f};
    m.pos = {4.0f, -2.0f, 7.0f};
    m.flags = 0;
    return m;
}

TEST_F(SgMatrixTest, TableRoots)
{
    EXPECT_EQ(SgSqrt(1.0f), 1.0f);
    EXPECT_EQ(SgInvSqrt(1.0f), 1.0f);
    EXPECT_EQ(SgSqrt(4.0f), 2.0f);
    EXPECT_EQ(SgSqrt(0.0f), 0.0f);
    // The inverse root of zero is defined as 0 and not infinity.
    EXPECT_EQ(SgInvSqrt(0.0f), 0.0f);
    for (float x : {1e-6f, 0.02f, 0.5f, 2.0f, 3.0f, 3.999f, 10.0f, 12345.0f, 1e12f}) {
        // The allowed error is relative, one part in 1024, so the same test serves inputs from
        // 1e-6 to 1e12. For 1e12 the root is 1e6 and may be off by about 977.
        EXPECT_NEAR(SgSqrt(x), std::sqrt(x), std::sqrt(x) / 1024.0f) << x;
        EXPECT_NEAR(SgInvSqrt(x), 1.0f / std::sqrt(x), 1.0f / std::sqrt(x) / 1024.0f) << x;
    }
    const SgV3d v = {3.0f, 4.0f, 0.0f};
    EXPECT_NEAR(SgVectorLength(&v), 5.0f, 5e-3f);
    SgV3d n;
    EXPECT_NEAR(SgVectorNormalise(&n, &v), 5.0f, 5e-3f);
    ExpectNear(n, 0.6f, 0.8f, 0.0f);
    const SgV3d zero = {0.0f, 0.0f, 0.0f};
    // A zero vector has no direction: the length returned is 0, the output is zero and an error is
    // recorded.
    EXPECT_EQ(SgVectorNormalise(&n, &zero), 0.0f);
    ExpectNear(n, 0.0f, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(TakeError(), (SgError{0, SG_ERR_ZERO_VECTOR}));
}

TEST_F(SgMatrixTest, RotationAboutZ)
{
    SgMatrix m = Identity();
    const SgV3d z = {0.0f, 0.0f, 2.0f};   // normalised by the rotation
    ASSERT_EQ(SgMatrixRotate(&m, &z, 90.0f, SG_COMBINE_REPLACE), &m);
    ExpectNear(m.right, 0.0f, 1.0f, 0.0f);
    ExpectNear(m.up, -1.0f, 0.0f, 0.0f);
    ExpectNear(m.at, 0.0f, 0.0f, 1.0f);
    EXPECT_EQ(m.flags, SG_MATRIX_ORTHONORMAL);

    // Post-concatenating a translation moves the rotated frame; pre-concatenating moves along its own axes.
    SgMatrix post = m, pre = m;
    const SgV3d t = {1.0f, 0.0f, 0.0f};
    SgMatrixTranslate(&post, &t, SG_COMBINE_POST);
    // Applied before the rotation, the step (1, 0, 0) is itself turned and becomes (0, 1, 0).
    SgMatrixTranslate(&pre, &t, SG_COMBINE_PRE);
    ExpectNear(post.pos, 1.0f, 0.0f, 0.0f);
    ExpectNear(pre.pos, 0.0f, 1.0f, 0.0f);

    SgMatrix twice = m;
    SgMatrixRotate(&twice, &z, 90.0f, SG_COMBINE_POST);
    // Two quarter turns make a half turn, so right points along negative x.
    ExpectNear(twice.right, -1.0f, 0.0f, 0.0f);
}

TEST_F(SgMatrixTest, InvalidCombineTypeIsRefused)
{
    SgMatrix m = Identity();
    const SgMatrix before = m;
    const SgV3d v = {1.0f, 1.0f, 1.0f};
    // Lambdas without captures convert to plain function pointers, so one loop can run all four
    // operations. The combine type 3 is none of replace, pre or post.
    SgMatrix* (*const ops[])(SgMatrix*, const SgV3d*) = {
        [](SgMatrix* x, const SgV3d* a) { return SgMatrixRotate(x, a, 10.0f, 3); },
        [](SgMatrix* x, const SgV3d* a) { return SgMatrixScale(x, a, 3); },
        [](SgMatrix* x, const SgV3d* a) { return SgMatrixTranslate(x, a, 3); },
        [](SgMatrix* x, const SgV3d*) { return SgMatrixTransform(x, x, 3); },
    };
    for (auto op : ops) {
        EXPECT_EQ(op(&m, &v), nullptr);
        EXPECT_EQ(TakeError(), (SgError{0, SG_ERR_INVALID_TYPE}));
        // A refused call must not have written anything, so the matrix is compared byte for byte
        // with the copy taken earlier.
        EXPECT_EQ(memcmp(&m, &before, sizeof(m)), 0);
    }
}

TEST_F(SgMatrixTest, FlagsAfterEachEdit)
{
    SgMatrix m = Identity();
    const SgV3d t = {1.0f, 2.0f, 3.0f};
    SgMatrixTranslate(&m, &t, SG_COMBINE_REPLACE);
    // The axes are still orthonormal after a translation, but the identity bit has to go.
    EXPECT_EQ(m.flags, SG_MATRIX_ORTHONORMAL);
    ExpectNear(m.pos, 1.0f, 2.0f, 3.0f, 0.0f);

    const SgV3d one = {1.0f, 1.0f, 1.0f};
    SgMatrixScale(&m, &one, SG_COMBINE_POST);
    EXPECT_EQ(m.flags, 0u) << "any scale clears the orthonormal bits";

    SgMatrix id = Identity();
    SgMatrix other = General();
    SgMatrixTransform(&id, &other, SG_COMBINE_PRE);
    // The product with a general matrix is general, so the flags the identity held must not
    // survive.
    EXPECT_EQ(id.flags, 0u);

    SgMatrix a = Identity();
    SgMatrixUpdateFlags(&a, nullptr);
    EXPECT_EQ(a.flags, SG_MATRIX_TYPE_MASK);
    a.pos = {0.2f, 0.0f, 0.0f};
    SgMatrixUpdateFlags(&a, nullptr);
    EXPECT_EQ(a.flags, SG_MATRIX_ORTHONORMAL);
    // Right is now 1.2 long but still perpendicular to the others, so only the orthogonal bits
    // remain.
    a.right = {1.2f, 0.0f, 0.0f};
    SgMatrixUpdateFlags(&a, nullptr);
    EXPECT_EQ(a.flags, SG_MATRIX_ORTHOGONAL);
}

TEST_F(SgMatrixTest, InverseOfEachKind)
{
    struct Case {
        const char* name;
        SgMatrix m;
        uint32_t flags;
    };
    SgMatrix rotated = Identity();
    const SgV3d axis = {1.0f, 2.0f, 3.0f};
    SgMatrixRotate(&rotated, &axis, 33.0f, SG_COMBINE_REPLACE);
    // Moving the position by hand leaves the axes alone, so the orthonormal flags set by the
    // rotation still hold.
    rotated.pos = {5.0f, -1.0f, 2.0f};
    const Case cases[] = {
        {"general", General(), 0},
        {"orthonormal", rotated, SG_MATRIX_ORTHONORMAL},
        {"identity", Identity(), SG_MATRIX_TYPE_MASK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SgMatrix inv, product;
        SgMatrixInvert(&inv, &c.m);
        EXPECT_EQ(inv.flags, c.flags);
        // A matrix times its inverse must give the identity, which tests every kind without
        // listing expected inverses.
        SgMatrixMultiply(&product, &c.m, &inv);
        ExpectNear(product.right, 1.0f, 0.0f, 0.0f);
        ExpectNear(product.up, 0.0f, 1.0f, 0.0f);
        ExpectNear(product.at, 0.0f, 0.0f, 1.0f);
        ExpectNear(product.pos, 0.0f, 0.0f, 0.0f);
    }

    SgMatrix singular = Identity();
    // With all axes zero the determinant is 0 and no inverse exists. The call must still produce
    // finite numbers, so a division by zero would show here.
    singular.right = singular.up = singular.at = {0.0f, 0.0f, 0.0f};
    singular.pos = {1.0f, 2.0f, 3.0f};
    singular.flags = 0;
    SgMatrix inv;
    SgMatrixInvert(&inv, &singular);
    EXPECT_EQ(inv.flags, 0u);
    for (float f : {inv.right.x, inv.up.y, inv.at.z, inv.pos.x, inv.pos.y, inv.pos.z})
        EXPECT_TRUE(std::isfinite(f));

    SgMatrix self = General();
    // Source and destination are the same matrix, so results must not overwrite inputs that are
    // still needed. The inverse into a separate matrix gives the reference.
    SgMatrixInvert(&self, &self);
    SgMatrix expected;
    const SgMatrix general = General();
    SgMatrixInvert(&expected, &general);
    EXPECT_NEAR(self.up.z, expected.up.z, 1e-6f) << "in place";
}

TEST_F(SgMatrixTest, Orthonormalise)
{
    SgMatrix m = Identity();
    m.right = {2.0f, 0.0f, 0.0f};
    m.up = {0.0f, 3.0f, 0.0f};
    // A zero axis cannot be normalised, so it has to be rebuilt from the other two: x cross y
    // gives (0, 0, 1).
    m.at = {0.0f, 0.0f, 0.0f};
    m.pos = {1.0f, 1.0f, 1.0f};
    m.flags = 0;
    SgMatrix out;
    SgMatrixOrthonormalise(&out, &m);
    ExpectNear(out.right, 1.0f, 0.0f, 0.0f);
    ExpectNear(out.up, 0.0f, 1.0f, 0.0f);
    ExpectNear(out.at, 0.0f, 0.0f, 1.0f);
    ExpectNear(out.pos, 1.0f, 1.0f, 1.0f, 0.0f);
    EXPECT_EQ(out.flags, SG_MATRIX_ORTHONORMAL);

    SgMatrix skew = General();
    SgMatrixOrthonormalise(&skew, &skew);
    EXPECT_LT(SgMatrixNormalError(&skew), 1e-4f);
    EXPECT_LT(SgMatrixOrthogonalError(&skew), 1e-4f);
    // A determinant near +1 shows that the axes have unit volume and were not mirrored.
    EXPECT_NEAR(SgMatrixDeterminant(&skew), 1.0f, 1e-2f);
}

TEST_F(SgMatrixTest, TransformsAndBoundingBox)
{
    SgMatrix m = Identity();
    const SgV3d z = {0.0f, 0.0f, 1.0f};
    SgMatrixRotate(&m, &z, 90.0f, SG_COMBINE_REPLACE);
    m.pos = {10.0f, 0.0f, 0.0f};
    SgV3d points[2] = {{1.0f, 0.0f, 0.0f}, {0.0f, 2.0f, 5.0f}};
    SgV3d out;
    SgVectorTransformPoint(&out, &points[0], &m);
    // The quarter turn takes (1, 0, 0) to (0, 1, 0), and the position then adds 10 to x. The
    // vector version below leaves out the position.
    ExpectNear(out, 10.0f, 1.0f, 0.0f);
    SgVectorTransformVector(&out, &points[0], &m);
    ExpectNear(out, 0.0f, 1.0f, 0.0f);
    SgVectorTransformPoints(points, points, 2, &m);
    // Transformed in place: (0, 2, 5) turns into (-2, 0, 5) and moves to (8, 0, 5).
    ExpectNear(points[1], 8.0f, 0.0f, 5.0f);

    SgBBox box;
    const SgV3d cloud[3] = {{1, 5, -1}, {-2, 0, 3}, {0, 7, 0}};
    SgBBoxCalculate(&box, cloud, 3);
    // Each component is taken separately, so (1, 7, 3) draws on three different points.
    ExpectNear(box.sup, 1, 7, 3, 0);
    ExpectNear(box.inf, -2, 0, -1, 0);
}

} // namespace
