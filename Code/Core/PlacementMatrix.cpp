/*
 * Builds, combines, inverts and packs placement matrices, and keeps them in step with a scene
 * matrix that may be attached. A placement holds its right, forward and up axes as rows plus a
 * position. Apart from assignment, the methods that change the rows leave the attached scene
 * matrix as it was, so PushToSceneMatrix must follow when the scene should see the change. The
 * smaller placement types hold a heading with a position, or 18 packed bytes, and convert to and
 * from the full form.
 */
#include "Code/Core/PlacementMatrix.h"

#include <cmath>
#include <cstring>

#include "Code/Core/Quaternion.h"
#include "Code/scene/SgMatrix.h"

// Work space for the array transforms. While it is null they use a matrix on the stack, so setting
// it is optional.
SgMatrix* g_placementScratchMatrix = nullptr;

namespace {

// The two sides name their axes differently: the forward row goes to the scene's up, and the up
// row to its at. SceneToRows must mirror this exactly, or a round trip would swap axes.
void RowsToScene(const CPlacementMatrix& m, SgMatrix* s)
{
    s->right = {m.right.x, m.right.y, m.right.z};
    s->up = {m.forward.x, m.forward.y, m.forward.z};
    s->at = {m.up.x, m.up.y, m.up.z};
    s->pos = {m.position.x, m.position.y, m.position.z};
}

void SceneToRows(const SgMatrix* s, CPlacementMatrix& m)
{
    m.right = CVec3(s->right.x, s->right.y, s->right.z);
    m.forward = CVec3(s->up.x, s->up.y, s->up.z);
    m.up = CVec3(s->at.x, s->at.y, s->at.z);
    m.position = CVec3(s->pos.x, s->pos.y, s->pos.z);
}

// Copies the W values as well but neither the attachment nor its ownership, so two placements
// cannot end up owning the same scene matrix.
void CopySixteen(CPlacementMatrix& to, const CPlacementMatrix& from)
{
    to.right = from.right;
    to.rightW = from.rightW;
    to.forward = from.forward;
    to.forwardW = from.forwardW;
    to.up = from.up;
    to.upW = from.upW;
    to.position = from.position;
    to.positionW = from.positionW;
}

CVec3& Row(CPlacementMatrix& m, int r) { return r == 0 ? m.right : (r == 1 ? m.forward : m.up); }
const CVec3& Row(const CPlacementMatrix& m, int r) { return r == 0 ? m.right : (r == 1 ? m.forward : m.up); }
float& Elem(CPlacementMatrix& m, int r, int k) { CVec3& v = Row(m, r); return k == 0 ? v.x : (k == 1 ? v.y : v.z); }
float Elem(const CPlacementMatrix& m, int r, int k)
{
    const CVec3& v = Row(m, r);
    return k == 0 ? v.x : (k == 1 ? v.y : v.z);
}

// kEulSafe maps the two-bit value 3, which names no axis, back to 0. kEulNext has a fourth entry
// because the lookup index i + n can reach 3.
const int kEulSafe[4] = {0, 1, 2, 0};
const int kEulNext[4] = {1, 2, 0, 1};

struct EulerOrder {
    int i, j, k, n, s, f;
};

// Bit 0 is f (swap first and last angle), bit 1 is s (first axis used again as the last), bit 2 is
// n (reversed axis order), and bits 3 and 4 give the first axis. Order 21, binary 10101, gives f =
// 1, s = 0, n = 1 and the axes i = 2, j = 1, k = 0.
EulerOrder DecodeOrder(uint32_t order)
{
    EulerOrder e;
    uint32_t o = order;
    e.f = o & 1; o >>= 1;
    e.s = o & 1; o >>= 1;
    e.n = o & 1; o >>= 1;
    e.i = kEulSafe[o & 3];
    e.j = kEulNext[e.i + e.n];
    e.k = kEulNext[e.i + 1 - e.n];
    return e;
}

} // namespace

// A copy starts detached, so destroying it cannot free the scene matrix of the source.
CPlacementMatrix::CPlacementMatrix(const CPlacementMatrix& other)
{
    CopySixteen(*this, other);
    attached = nullptr;
    ownsAttached = 0;
}

CPlacementMatrix::~CPlacementMatrix()
{
    if (attached && ownsAttached)
        SgMatrixDestroy(attached);
}

// The target keeps its own attachment and passes the new values on to it, unlike the copy
// constructor, which starts with none.
CPlacementMatrix& CPlacementMatrix::operator=(const CPlacementMatrix& other)
{
    CopySixteen(*this, other);
    PushToSceneMatrix();
    return *this;
}

// Takes the rows from the scene matrix, replacing whatever was here. An attachment already held is
// overwritten without being released, so Rebind is the one to use when there may be an owned one.
void CPlacementMatrix::BindTo(SgMatrix* sceneMatrix, int32_t owns)
{
    attached = sceneMatrix;
    ownsAttached = owns;
    SceneToRows(sceneMatrix, *this);
}

// Releases an owned scene matrix before binding. The new matrix must not be that same one, because
// its values are read after the release.
void CPlacementMatrix::Rebind(SgMatrix* sceneMatrix, int32_t owns)
{
    if (attached && ownsAttached)
        SgMatrixDestroy(attached);
    BindTo(sceneMatrix, owns);
}

// The rows keep their last values. The ownership value is left as it was, which has no effect
// while attached is null because both are tested together.
void CPlacementMatrix::Detach()
{
    if (attached && ownsAttached)
        SgMatrixDestroy(attached);
    attached = nullptr;
}

// Requires an attachment: unlike the push, this does not test for null.
void CPlacementMatrix::PullFromSceneMatrix() { SceneToRows(attached, *this); }

void CPlacementMatrix::PushToSceneMatrix()
{
    if (attached) {
        RowsToScene(*this, attached);
        SgMatrixMarkChanged(attached);
    }
}

SgMatrix* CPlacementMatrix::WriteSceneMatrix(SgMatrix* sceneMatrix) const
{
    RowsToScene(*this, sceneMatrix);
    SgMatrixMarkChanged(sceneMatrix);
    return sceneMatrix;
}

// Leaves the W values and the attached scene matrix untouched, whereas assignment updates both.
void CPlacementMatrix::CopyRows(const CPlacementMatrix& other)
{
    right = other.right;
    forward = other.forward;
    up = other.up;
    position = other.position;
}

// Writes 68 bytes, 16 floats followed by four zero bytes, so the block must have at least that
// much room.
void CPlacementMatrix::CopyRowsOut(void* block) const
{
    const float rows[16] = {right.x, right.y, right.z, rightW, forward.x, forward.y, forward.z, forwardW,
                            up.x, up.y, up.z, upW, position.x, position.y, position.z, positionW};
    const uint32_t zero = 0;
    std::memcpy(block, rows, sizeof(rows));
    std::memcpy(static_cast<uint8_t*>(block) + sizeof(rows), &zero, sizeof(zero));
}

void CPlacementMatrix::MakeIdentity()
{
    right = CVec3(1, 0, 0);
    forward = CVec3(0, 1, 0);
    up = CVec3(0, 0, 1);
    position = CVec3(0, 0, 0);
}

void CPlacementMatrix::ResetRotation()
{
    right = CVec3(1, 0, 0);
    forward = CVec3(0, 1, 0);
    up = CVec3(0, 0, 1);
}

void CPlacementMatrix::MakeScale(float s) { MakeScaleXYZ(s, s, s); }

void CPlacementMatrix::MakeScaleXYZ(float sx, float sy, float sz)
{
    right = CVec3(sx, 0, 0);
    forward = CVec3(0, sy, 0);
    up = CVec3(0, 0, sz);
    position = CVec3(0, 0, 0);
}

void CPlacementMatrix::MakeTranslation(float x, float y, float z)
{
    ResetRotation();
    position = CVec3(x, y, z);
}

void CPlacementMatrix::SetPositionRow(float x, float y, float z) { position = CVec3(x, y, z); }

// Turns about the vertical and leaves the position alone. A quarter turn gives right = (0, 1, 0)
// and forward = (-1, 0, 0).
void CPlacementMatrix::SetHeadingRotation(float a)
{
    float c = std::cos(a), s = std::sin(a);
    right = CVec3(c, s, 0);
    forward = CVec3(-s, c, 0);
    up = CVec3(0, 0, 1);
}

// Rebuilds forward and up around the present right row, which must be level and of unit length.
// With right = (1, 0, 0) the result matches MakeRotationX: forward = (0, cos, sin).
void CPlacementMatrix::SetPitch(float angle)
{
    const CVec3 vertical(0.0f, 0.0f, 1.0f);
    forward = vertical * std::sin(angle) + CVec3::Cross(vertical, right) * std::cos(angle);
    up = CVec3::Cross(right, forward);
}

void CPlacementMatrix::MakeRotationX(float a)
{
    float c = std::cos(a), s = std::sin(a);
    right = CVec3(1, 0, 0);
    forward = CVec3(0, c, s);
    up = CVec3(0, -s, c);
    position = CVec3(0, 0, 0);
}

void CPlacementMatrix::MakeRotationY(float a)
{
    float c = std::cos(a), s = std::sin(a);
    right = CVec3(c, 0, -s);
    forward = CVec3(0, 1, 0);
    up = CVec3(s, 0, c);
    position = CVec3(0, 0, 0);
}

void CPlacementMatrix::MakeRotationZ(float a)
{
    SetHeadingRotation(a);
    position = CVec3(0, 0, 0);
}

// Equals turning about Y first, then X, then Z. The forward row shows it: the Y angle does not
// appear there, since turning about Y leaves that axis where it is.
void CPlacementMatrix::MakeRotationXYZ(float ax, float ay, float az)
{
    float sx = std::sin(ax), cx = std::cos(ax);
    float sy = std::sin(ay), cy = std::cos(ay);
    float sz = std::sin(az), cz = std::cos(az);
    right = CVec3(cy * cz - sy * sx * sz, cy * sz + sy * sx * cz, -cx * sy);
    forward = CVec3(-cx * sz, cx * cz, sx);
    up = CVec3(sy * cz + cy * sx * sz, sy * sz - cy * sx * cz, cx * cy);
    position = CVec3(0, 0, 0);
}

// Turns the position along with the axes, so the placement swings about the world origin rather
// than spinning on the spot.
void CPlacementMatrix::TurnRows(const CPlacementMatrix& r)
{
    right = MultiplyDirection(r, right);
    forward = MultiplyDirection(r, forward);
    up = MultiplyDirection(r, up);
    position = MultiplyDirection(r, position);
}

void CPlacementMatrix::TurnAboutX(float a)
{
    CPlacementMatrix r;
    r.MakeRotationX(a);
    TurnRows(r);
}

void CPlacementMatrix::TurnAboutY(float a)
{
    CPlacementMatrix r;
    r.MakeRotationY(a);
    TurnRows(r);
}

void CPlacementMatrix::TurnAboutZ(float a)
{
    CPlacementMatrix r;
    r.MakeRotationZ(a);
    TurnRows(r);
}

void CPlacementMatrix::TurnAboutXYZ(float ax, float ay, float az)
{
    CPlacementMatrix r;
    r.MakeRotationXYZ(ax, ay, az);
    TurnRows(r);
}

// Forward keeps its direction, while up and then right are rebuilt to fit it. Right and forward
// must not be parallel, as their cross product would then have no direction. The last product
// needs no scaling because its two inputs are already perpendicular units.
void CPlacementMatrix::Reorthonormalise()
{
    up = CVec3::Cross(right, forward).MakeUnit();
    right = CVec3::Cross(forward, up).MakeUnit();
    forward = CVec3::Cross(up, right);
}

// Nothing is normalised: the rows come out with unit length when u is a unit vector and forward is
// a unit vector perpendicular to it. Right has to be computed first, because the new forward is
// built from it.
void CPlacementMatrix::SetUpAxis(const CVec3& u)
{
    right = CVec3::Cross(forward, u);
    forward = CVec3::Cross(u, right);
    up = u;
}

CPlacementMatrix CPlacementMatrix::InverseOrthonormal() const
{
    CPlacementMatrix out;
    InverseOrthonormalInto(out);
    return out;
}

// Transposes the rotation and turns the negated position into the local axes. This is an inverse
// only while the rows are perpendicular units; a scaled matrix would give a wrong result.
void CPlacementMatrix::InverseOrthonormalInto(CPlacementMatrix& out) const
{
    // Everything is read into locals before writing, so out may be this same matrix.
    CVec3 p = position;
    CVec3 r = right, f = forward, u = up;
    out.right = CVec3(r.x, f.x, u.x);
    out.forward = CVec3(r.y, f.y, u.y);
    out.up = CVec3(r.z, f.z, u.z);
    out.position = CVec3(-CVec3::Dot(p, r), -CVec3::Dot(p, f), -CVec3::Dot(p, u));
}

// Reverses SetEulerAngles for the same order value. The rows must be free of scale. Near a
// singular middle angle the first and last turns share an axis and cannot be told apart, so the
// whole turn goes into x and z is 0.
void CPlacementMatrix::GetEulerAngles(float* a, float* b, float* c, uint32_t order) const
{
    const float kSingular = 1.9073486e-6f;
    EulerOrder e = DecodeOrder(order);
    int i = e.i, j = e.j, k = e.k;
    float x, y, z;
    // With a repeated axis the middle angle comes out between 0 and pi; in the other case it lies
    // between -pi/2 and pi/2, because the root passed to atan2 is not negative.
    if (e.s) {
        float sy = std::sqrt(Elem(*this, i, j) * Elem(*this, i, j) + Elem(*this, i, k) * Elem(*this, i, k));
        if (sy > kSingular) {
            x = std::atan2(Elem(*this, i, j), Elem(*this, i, k));
            y = std::atan2(sy, Elem(*this, i, i));
            z = std::atan2(Elem(*this, j, i), -Elem(*this, k, i));
        } else {
            x = std::atan2(-Elem(*this, j, k), Elem(*this, j, j));
            y = std::atan2(sy, Elem(*this, i, i));
            z = 0.0f;
        }
    } else {
        float cy = std::sqrt(Elem(*this, i, i) * Elem(*this, i, i) + Elem(*this, j, i) * Elem(*this, j, i));
        if (cy > kSingular) {
            x = std::atan2(Elem(*this, k, j), Elem(*this, k, k));
            y = std::atan2(-Elem(*this, k, i), cy);
            z = std::atan2(Elem(*this, j, i), Elem(*this, i, i));
        } else {
            x = std::atan2(-Elem(*this, j, k), Elem(*this, j, j));
            y = std::atan2(-Elem(*this, k, i), cy);
            z = 0.0f;
        }
    }
    if (e.n) {
        x = -x; y = -y; z = -z;
    }
    // Undoes the swap made by SetEulerAngles, so the first and last angles return to the caller in
    // the order they were given.
    if (e.f) {
        float t = x; x = z; z = t;
    }
    *a = x;
    *b = y;
    *c = z;
}

// Writes the nine rotation values and leaves the position alone. Positive angles turn the other
// way from MakeRotationX and its siblings: order 0 with only a set gives forward = (0, cos a, -sin
// a), where MakeRotationX has +sin a.
void CPlacementMatrix::SetEulerAngles(uint32_t order, float a, float b, float c)
{
    EulerOrder e = DecodeOrder(order);
    int i = e.i, j = e.j, k = e.k;
    if (e.f) {
        float t = a; a = c; c = t;
    }
    if (e.n) {
        a = -a; b = -b; c = -c;
    }
    float ci = std::cos(a), cj = std::cos(b), ch = std::cos(c);
    float si = std::sin(a), sj = std::sin(b), sh = std::sin(c);
    float cc = ci * ch, cs = ci * sh, sc = si * ch, ss = si * sh;
    if (e.s) {
        Elem(*this, i, i) = cj;       Elem(*this, i, j) = sj * si;        Elem(*this, i, k) = sj * ci;
        Elem(*this, j, i) = sj * sh;  Elem(*this, j, j) = -cj * ss + cc;  Elem(*this, j, k) = -cj * cs - sc;
        Elem(*this, k, i) = -sj * ch; Elem(*this, k, j) = cj * sc + cs;   Elem(*this, k, k) = cj * cc - ss;
    } else {
        Elem(*this, i, i) = cj * ch;  Elem(*this, i, j) = sj * sc - cs;   Elem(*this, i, k) = sj * cc + ss;
        Elem(*this, j, i) = cj * sh;  Elem(*this, j, j) = sj * ss + cc;   Elem(*this, j, k) = sj * cs - sc;
        Elem(*this, k, i) = -sj;      Elem(*this, k, j) = cj * si;        Elem(*this, k, k) = cj * ci;
    }
}

void CPlacementMatrix::SetRotationFromQuaternion(const CQuaternion& q) { QuaternionToMatrix(q, *this); }

// Inverse of SetHeadingRotation, within -pi to pi: forward = (-sin a, cos a, 0) gives back a.
float CPlacementMatrix::GetHeading() const { return std::atan2(-forward.x, forward.y); }

// Transforms an array without applying the position, whereas TransformPoints includes it. The size
// check guards the casts, which treat the CVec3 arrays as scene vectors.
void CPlacementMatrix::TransformDirections(CVec3* out, int32_t count, const CPlacementMatrix& m, const CVec3* in)
{
    SgMatrix* s = g_placementScratchMatrix;
    SgMatrix local;
    if (!s)
        s = &local;
    m.WriteSceneMatrix(s);
    static_assert(sizeof(CVec3) == sizeof(SgV3d));
    SgVectorTransformVectors(reinterpret_cast<SgV3d*>(out), reinterpret_cast<const SgV3d*>(in), count, s);
}

void CPlacementMatrix::TransformPoints(CVec3* out, int32_t count, const CPlacementMatrix& m, const CVec3* in)
{
    SgMatrix* s = g_placementScratchMatrix;
    SgMatrix local;
    if (!s)
        s = &local;
    m.WriteSceneMatrix(s);
    SgVectorTransformPoints(reinterpret_cast<SgV3d*>(out), reinterpret_cast<const SgV3d*>(in), count, s);
}

// The result applies b first and then a: the axes of b are turned by a, and its position is
// carried through a as a point.
CPlacementMatrix MultiplyMatrices(const CPlacementMatrix& a, const CPlacementMatrix& b)
{
    CPlacementMatrix r;
    r.right = MultiplyDirection(a, b.right);
    r.forward = MultiplyDirection(a, b.forward);
    r.up = MultiplyDirection(a, b.up);
    r.position = MultiplyPoint(a, b.position);
    r.rightW = r.forwardW = r.upW = r.positionW = 0.0f;
    return r;
}

CPlacementMatrix AddMatrices(const CPlacementMatrix& a, const CPlacementMatrix& b)
{
    CPlacementMatrix r;
    r.right = a.right + b.right;
    r.forward = a.forward + b.forward;
    r.up = a.up + b.up;
    r.position = a.position + b.position;
    r.rightW = r.forwardW = r.upW = r.positionW = 0.0f;
    return r;
}

// Expects a unit quaternion, as nothing is normalised here, and writes only the axes. For z = w =
// 0.7071 right becomes (0, 1, 0), the same quarter turn as SetHeadingRotation.
void QuaternionToMatrix(const CQuaternion& q, CPlacementMatrix& m)
{
    float x = q.x, y = q.y, z = q.z, w = q.w;
    m.right = CVec3(1 - 2 * y * y - 2 * z * z, 2 * x * y + 2 * w * z, 2 * x * z - 2 * w * y);
    m.forward = CVec3(2 * x * y - 2 * w * z, 1 - 2 * x * x - 2 * z * z, 2 * y * z + 2 * w * x);
    m.up = CVec3(2 * x * z + 2 * w * y, 2 * y * z - 2 * w * x, 1 - 2 * x * x - 2 * y * y);
}

// Turns about the vertical and then shifts, so height changes by position.z alone. At a heading of
// a quarter turn, p = (1, 0, 0) lands at position + (0, 1, 0).
void CSimplePlacement::TransformPoint(CVec3& out, const CVec3& p) const
{
    float c = std::cos(heading), s = std::sin(heading);
    out = position + CVec3(c * p.x - s * p.y, s * p.x + c * p.y, p.z);
}

void CSimplePlacement::BuildMatrix(CPlacementMatrix& m) const
{
    // The translation has to come first, because it resets the rotation; the heading then leaves
    // the position alone.
    m.MakeTranslation(position.x, position.y, position.z);
    m.SetHeadingRotation(heading);
}

void CSimplePlacement::ToSceneMatrix(SgMatrix* s) const
{
    float c = std::cos(heading), sn = std::sin(heading);
    s->right = {c, sn, 0.0f};
    s->up = {-sn, c, 0.0f};
    s->at = {0.0f, 0.0f, 1.0f};
    s->pos = {position.x, position.y, position.z};
    SgMatrixMarkChanged(s);
}

// Packs into 18 bytes: the exact bits of three position floats, low byte first on any machine,
// then six signed bytes for right and forward. Up is not stored, since Decompress rebuilds it.
void CCompressedPlacement::Compress(const CPlacementMatrix& m)
{
    const float pos[3] = {m.position.x, m.position.y, m.position.z};
    for (int i = 0; i < 3; ++i) {
        uint32_t bits;
        std::memcpy(&bits, &pos[i], 4);
        for (int b = 0; b < 4; ++b)
            bytes[i * 4 + b] = static_cast<uint8_t>(bits >> (8 * b));
    }
    const float axes[6] = {m.right.x, m.right.y, m.right.z, m.forward.x, m.forward.y, m.forward.z};
    for (int i = 0; i < 6; ++i) {
        // Truncation toward zero; values beyond a signed byte (an axis longer than 1, or NaN) are pinned.
        float v = axes[i] * 127.0f;
        // A NaN fails all the tests below and so is stored as this 0.
        int32_t q = 0;
        if (v >= 127.0f)
            q = 127;
        else if (v <= -128.0f)
            q = -128;
        else if (v == v)
            q = static_cast<int32_t>(v);
        bytes[12 + i] = static_cast<uint8_t>(static_cast<int8_t>(q));
    }
}

// Positions return bit for bit, but axes are approximate: 0.5 is stored as 63 and comes back as
// about 0.496.
void CCompressedPlacement::Decompress(CPlacementMatrix& m) const
{
    float pos[3];
    for (int i = 0; i < 3; ++i) {
        uint32_t bits = 0;
        for (int b = 0; b < 4; ++b)
            bits |= static_cast<uint32_t>(bytes[i * 4 + b]) << (8 * b);
        std::memcpy(&pos[i], &bits, 4);
    }
    float axes[6];
    for (int i = 0; i < 6; ++i)
        axes[i] = static_cast<float>(static_cast<int8_t>(bytes[12 + i])) / 127.0f;
    m.right = CVec3(axes[0], axes[1], axes[2]);
    m.forward = CVec3(axes[3], axes[4], axes[5]);
    // Rebuilding up this way assumes a right-handed placement, so a mirrored one does not survive
    // the round trip.
    m.up = CVec3::Cross(m.right, m.forward);
    m.position = CVec3(pos[0], pos[1], pos[2]);
    // Rounding to bytes leaves the axes slightly off unit length and off square, which this
    // corrects.
    m.Reorthonormalise();
}
