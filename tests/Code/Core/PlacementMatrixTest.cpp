/*
 * Checks vector, sine-table, matrix, quaternion and compressed-placement maths, either against
 * values worked out by hand or by running an operation and its reverse and comparing the result
 * with the start. The two helpers compare by absolute tolerance, and the axis helper leaves
 * position out, so a test that cares about position checks it separately. The last test also needs
 * a running scene engine, because it ties a placement to a scene matrix.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "Code/Core/ColourRgba.h"
#include "Code/Core/PlacementMatrix.h"
#include "Code/Core/Quaternion.h"
#include "Code/Core/SineTable.h"
#include "Code/scene/SgMatrix.h"
#include "testkit/SceneEngine.h"

namespace {

void ExpectVec(const CVec3& v, float x, float y, float z, float eps = 1e-5f)
{
    EXPECT_NEAR(v.x, x, eps);
    EXPECT_NEAR(v.y, y, eps);
    EXPECT_NEAR(v.z, z, eps);
}

void ExpectSameAxes(const CPlacementMatrix& a, const CPlacementMatrix& b, float eps = 1e-5f)
{
    ExpectVec(a.right, b.right.x, b.right.y, b.right.z, eps);
    ExpectVec(a.forward, b.forward.x, b.forward.y, b.forward.z, eps);
    ExpectVec(a.up, b.up.x, b.up.y, b.up.z, eps);
}

} // namespace

TEST(Vec3, MakeUnitOfZeroGivesXAxisAndLengthOne)
{
    CVec3 v(0, 0, 0);
    v.MakeUnit();
    ExpectVec(v, 1, 0, 0);
    CVec3 w(0, 0, 0);
    EXPECT_EQ(w.MakeUnitGetLength(), 1.0f);
    ExpectVec(w, 1, 0, 0);
    CVec3 u(3, 0, 4);
    EXPECT_FLOAT_EQ(u.MakeUnitGetLength(), 5.0f);
    ExpectVec(u, 0.6f, 0, 0.8f);
}

TEST(SineTable, QuarterTurnsAndCosine)
{
    InitSineTable();
    // A full turn is 256 steps, so index 64 is a quarter turn (sine 1), 192 three quarters (sine
    // -1), and 128 a half turn (cosine -1).
    EXPECT_NEAR(SineTable[64], 1.0f, 1e-6f);
    EXPECT_NEAR(SineTable[192], -1.0f, 1e-6f);
    EXPECT_NEAR(CosineOfStep(0), 1.0f, 1e-6f);
    EXPECT_NEAR(CosineOfStep(128), -1.0f, 1e-6f);
    EXPECT_EQ(CColourRgba(1, 2, 3, 4).b, 3);
}

TEST(PlacementMatrix, HeadingAndRotationsFollowTheAxisConvention)
{
    CPlacementMatrix m;
    m.MakeTranslation(5, 6, 7);
    m.SetHeadingRotation(0.5f);
    ExpectVec(m.right, std::cos(0.5f), std::sin(0.5f), 0);
    ExpectVec(m.forward, -std::sin(0.5f), std::cos(0.5f), 0);
    EXPECT_NEAR(m.GetHeading(), 0.5f, 1e-6f);
    ExpectVec(m.position, 5, 6, 7);

    // Turning about z by a quarter turn moves the position too.
    CPlacementMatrix t;
    t.MakeTranslation(1, 0, 0);
    t.TurnAboutZ(1.5707964f);
    ExpectVec(t.position, 0, 1, 0);
    ExpectVec(t.right, 0, 1, 0);

    // MakeRotationXYZ with one angle set matches the single-axis builders.
    CPlacementMatrix x, xyz;
    x.MakeRotationX(0.3f);
    xyz.MakeRotationXYZ(0.3f, 0, 0);
    ExpectSameAxes(x, xyz);
    CPlacementMatrix y;
    y.MakeRotationY(0.4f);
    xyz.MakeRotationXYZ(0, 0.4f, 0);
    ExpectSameAxes(y, xyz);
}

TEST(PlacementMatrix, InverseAndMultiplyUndoEachOther)
{
    CPlacementMatrix m;
    m.MakeRotationXYZ(0.2f, -0.7f, 1.1f);
    m.SetPositionRow(10, -20, 3);
    CPlacementMatrix inv = m.InverseOrthonormal();
    CPlacementMatrix id = MultiplyMatrices(inv, m);
    ExpectVec(id.right, 1, 0, 0);
    ExpectVec(id.forward, 0, 1, 0);
    ExpectVec(id.up, 0, 0, 1);
    // Looser than the axes: the position sums products with offsets as large as 20, so rounding
    // error is larger.
    ExpectVec(id.position, 0, 0, 0, 1e-4f);

    CVec3 p(1, 2, 3);
    CVec3 w = MultiplyPoint(m, p);
    CVec3 back = MultiplyDirectionTransposed(w - m.position, m);
    ExpectVec(back, 1, 2, 3, 1e-5f);
}

TEST(PlacementMatrix, EulerAnglesRoundTripForTheOrderInUse)
{
    for (uint32_t order : {21u, 0u, 1u, 2u, 4u, 8u, 16u}) {
        CPlacementMatrix m;
        m.MakeRotationXYZ(0.3f, -0.5f, 0.9f);
        float a, b, c;
        // The angles mean something only together with their order, so the same order goes to both
        // calls. Matrices are compared rather than angles because different triples can describe
        // one rotation.
        m.GetEulerAngles(&a, &b, &c, order);
        CPlacementMatrix r;
        r.MakeIdentity();
        r.SetEulerAngles(order, a, b, c);
        SCOPED_TRACE(order);
        ExpectSameAxes(r, m, 1e-5f);
    }
}

TEST(PlacementMatrix, QuaternionConversionRoundTrips)
{
    for (float h : {0.0f, 1.0f, 3.0f, -2.5f}) {
        CPlacementMatrix m;
        m.MakeRotationXYZ(h * 0.3f, h, -h * 0.5f);
        CQuaternion q = CQuaternion::FromMatrix(m);
        CPlacementMatrix r;
        r.MakeIdentity();
        r.SetRotationFromQuaternion(q);
        SCOPED_TRACE(h);
        ExpectSameAxes(r, m, 1e-5f);
    }
    // A round trip would still pass if both conversions were transposed; the sign of this one
    // element fixes the direction of turn.
    CQuaternion z = CQuaternion::FromAxisAngle(CVec3(0, 0, 1), 1.0f);
    CPlacementMatrix r;
    QuaternionToMatrix(z, r);
    EXPECT_NEAR(r.forward.x, -std::sin(1.0f), 1e-6f);

    CQuaternion out;
    CQuaternion q0(0, 0, 0, 1), q1(1, 0, 0, 0);
    // The caller supplies the angle and the inverse of its sine. With angle 0 the result is q1
    // outright, not a blend, even at 0.5.
    CQuaternion::Slerp(out, q0, q1, 0.0f, 0.0f, 0.5f);
    EXPECT_EQ(out.x, 1.0f);
    float theta = 1.5707964f;
    CQuaternion::Slerp(out, q0, q1, theta, 1.0f / std::sin(theta), 0.5f);
    EXPECT_NEAR(out.x, std::sin(theta * 0.5f), 1e-6f);
    EXPECT_NEAR(out.w, std::sin(theta * 0.5f), 1e-6f);
}

TEST(PlacementMatrix, CompressedPlacementStoresTruncatedBytes)
{
    // Values are scaled by 127 and cut toward zero: -0.999 gives -126.87, stored as -126, and 0.5
    // gives 63.5, stored as 63. Results outside a signed byte stop at its ends, so 1.5 gives 127
    // and -2 gives -128.
    struct Case {
        float in;
        int8_t stored;
    } cases[] = {{1.0f, 127}, {-0.999f, -126}, {0.5f, 63}, {0.0f, 0}, {1.5f, 127}, {-2.0f, -128}};
    for (const Case& c : cases) {
        CPlacementMatrix m;
        m.MakeIdentity();
        m.right = CVec3(c.in, 0, 0);
        CCompressedPlacement cp;
        cp.Compress(m);
        // The position takes the first 12 bytes as three plain floats, so byte 12 is right.x.
        EXPECT_EQ(static_cast<int8_t>(cp.bytes[12]), c.stored) << c.in;
    }
    CPlacementMatrix m;
    m.MakeTranslation(100.5f, -3.25f, 7);
    m.SetHeadingRotation(0.75f);
    CCompressedPlacement cp;
    cp.Compress(m);
    float x;
    std::memcpy(&x, cp.bytes, 4);
    EXPECT_EQ(x, 100.5f);
    CPlacementMatrix back;
    cp.Decompress(back);
    ExpectVec(back.position, 100.5f, -3.25f, 7);
    // One stored step is 1/127, about 0.008, hence the wide tolerance. The length check below is
    // tight because Decompress must return a unit axis despite that loss.
    ExpectSameAxes(back, m, 0.02f);
    EXPECT_NEAR(back.right.Length(), 1.0f, 1e-5f);
}

TEST(PlacementMatrix, AttachedSceneMatrixFollowsAssignment)
{
    // Declared first so that it is destroyed last: m still has to release its scene matrix while
    // the engine runs.
    testkit::SceneEngineScope scene;
    ASSERT_TRUE(scene.Ok());
    CPlacementMatrix m;
    SgMatrix* s = SgMatrixCreate();
    m.BindTo(s, 1);
    CPlacementMatrix src;
    src.MakeTranslation(1, 2, 3);
    m = src;
    EXPECT_EQ(m.attached, s);
    EXPECT_EQ(s->pos.y, 2.0f);
    EXPECT_EQ(s->flags & 0x20003u, 0u);

    CPlacementMatrix copy(m);
    EXPECT_EQ(copy.attached, nullptr);

    // The block needs 17 floats, since CopyRowsOut also writes a zero after the sixteen matrix
    // values. Index 13 is the y of the fourth row, the position.
    float block[17];
    block[16] = 1.0f;
    m.CopyRowsOut(block);
    EXPECT_EQ(block[13], 2.0f);
    EXPECT_EQ(block[16], 0.0f);

    CVec3 pts[2] = {CVec3(1, 0, 0), CVec3(0, 1, 0)};
    CVec3 out[2];
    CPlacementMatrix::TransformPoints(out, 2, m, pts);
    ExpectVec(out[0], 2, 2, 3);
    CPlacementMatrix::TransformDirections(out, 2, m, pts);
    ExpectVec(out[1], 0, 1, 0);
    // m owns s and destroys it with itself.
}
