/*
 * Supplies matrix arithmetic, table-based square roots and point transforms. Vectors are rows, so
 * in a product the left matrix is applied first. Two engine modules hold the shared state: one the
 * matrix free list, multiply function and tolerances, the other the root tables and transform
 * functions; both must be attached and open before code that uses them runs. Each matrix carries
 * flags claiming that it is normal, orthogonal or identity. The operations keep or clear those
 * claims and SgMatrixInvert chooses its method by them, so code that writes the axes directly has
 * to refresh them with SgMatrixUpdateFlags.
 */
#include "Code/scene/SgMatrix.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

#include "Code/scene/SgMemory.h"

namespace {

int32_t s_matrixOffset = -1;
int32_t s_vectorOffset = -1;

constexpr float kDegreesToRadians = 0.017453292f;

// Copying the bytes is the defined way to view a float as an integer; a pointer cast would break
// the aliasing rules.
uint32_t FloatBits(float f)
{
    uint32_t u;
    memcpy(&u, &f, sizeof(u));
    return u;
}

float BitsFloat(uint32_t u)
{
    float f;
    memcpy(&f, &u, sizeof(f));
    return f;
}

// Leaves the flags alone; SgMatrixMultiply and the callers of Combine set them.
void MultiplyDefault(SgMatrix* result, const SgMatrix* a, const SgMatrix* b)
{
    auto row = [b](const SgV3d& v) {
        return SgV3d{v.x * b->right.x + v.y * b->up.x + v.z * b->at.x,
                     v.x * b->right.y + v.y * b->up.y + v.z * b->at.y,
                     v.x * b->right.z + v.y * b->up.z + v.z * b->at.z};
    };
    // Built aside so that the result may be either operand.
    const SgV3d right = row(a->right);
    const SgV3d up = row(a->up);
    const SgV3d at = row(a->at);
    // The position of a is a point, so it passes through the axes of b and then also takes b's
    // translation.
    const SgV3d pos = SgV3dAdd(row(a->pos), b->pos);
    result->right = right;
    result->up = up;
    result->at = at;
    result->pos = pos;
}

SgV3d* TransformPoint(SgV3d* out, const SgV3d* p, const SgMatrix* m)
{
    // The copy lets out and p be the same vector; otherwise the new x would feed into y and z.
    const SgV3d v = *p;
    out->x = v.x * m->right.x + v.y * m->up.x + v.z * m->at.x + m->pos.x;
    out->y = v.x * m->right.y + v.y * m->up.y + v.z * m->at.y + m->pos.y;
    out->z = v.x * m->right.z + v.y * m->up.z + v.z * m->at.z + m->pos.z;
    return out;
}

// For directions: the translation is left out, so moving the matrix does not change the result.
SgV3d* TransformVector(SgV3d* out, const SgV3d* p, const SgMatrix* m)
{
    const SgV3d v = *p;
    out->x = v.x * m->right.x + v.y * m->up.x + v.z * m->at.x;
    out->y = v.x * m->right.y + v.y * m->up.y + v.z * m->at.y;
    out->z = v.x * m->right.z + v.y * m->up.z + v.z * m->at.z;
    return out;
}

SgV3d* TransformPoints(SgV3d* out, const SgV3d* in, int32_t count, const SgMatrix* m)
{
    for (int32_t i = 0; i < count; i++)
        TransformPoint(&out[i], &in[i], m);
    return out;
}

SgV3d* TransformVectors(SgV3d* out, const SgV3d* in, int32_t count, const SgMatrix* m)
{
    for (int32_t i = 0; i < count; i++)
        TransformVector(&out[i], &in[i], m);
    return out;
}

void* MatrixModuleOpen(void* engine, int32_t offset, int32_t)
{
    auto* module = reinterpret_cast<SgMatrixModule*>(static_cast<uint8_t*>(engine) + offset);
    module->freeList = SgFreeListCreate(sizeof(SgMatrix), 256, 16, 1, nullptr);
    if (!module->freeList)
        return nullptr;
    // Turns on the identity shortcut in SgMatrixInvert.
    module->optimisations = SG_MATRIX_IDENTITY;
    module->multiply = MultiplyDefault;
    module->tolerance = SgMatrixTolerance{0.01f, 0.01f, 0.01f};
    return engine;
}

void* MatrixModuleClose(void* engine, int32_t offset, int32_t)
{
    auto* module = reinterpret_cast<SgMatrixModule*>(static_cast<uint8_t*>(engine) + offset);
    if (module->freeList)
        SgFreeListDestroy(module->freeList);
    module->freeList = nullptr;
    return engine;
}

// Tables indexed by the lowest exponent bit and the 11 highest mantissa bits.
void BuildRootTables(uint32_t* sqrtTable, uint32_t* invSqrtTable)
{
    // Steps through [1, 4) in 4096 samples, 2048 for each power of two. One octave is not enough,
    // because halving an exponent gives different results for odd and even ones.
    uint32_t bits = FloatBits(1.0f);
    for (int32_t i = 0; i < 4096; i++, bits += 4096) {
        const bool low = i < 2048;   // [1, 2) fills 2048-4095, [2, 4) fills 0-2047
        const uint32_t index = low ? 2048 + i : i - 2048;
        const double x = BitsFloat(bits);
        const uint32_t root = FloatBits(static_cast<float>(std::sqrt(x)));
        const uint32_t inv = FloatBits(static_cast<float>(1.0 / std::sqrt(x)));
        // The part of the result that comes from the exponent of x is subtracted here, and SgSqrt
        // adds back the halved exponent of its own argument. For x = 1 the entry is 0x3f800000 -
        // 0x1fc00000 = 0x1fc00000.
        sqrtTable[index] = root - (low ? 0x1fc00000u : 0x20000000u);
        invSqrtTable[index] = inv - (low ? 0x20000000u : 0x1fc00000u);
    }
}

void* VectorModuleOpen(void* engine, int32_t offset, int32_t)
{
    auto* module = reinterpret_cast<SgVectorModule*>(static_cast<uint8_t*>(engine) + offset);
    module->sqrtTable = static_cast<uint32_t*>(SgMalloc(4096 * sizeof(uint32_t)));
    module->invSqrtTable = static_cast<uint32_t*>(SgMalloc(4096 * sizeof(uint32_t)));
    // Either allocation may have failed alone, so the other table is freed and both pointers are
    // cleared before reporting the error.
    if (!module->sqrtTable || !module->invSqrtTable) {
        if (module->sqrtTable)
            SgFree(module->sqrtTable);
        if (module->invSqrtTable)
            SgFree(module->invSqrtTable);
        module->sqrtTable = module->invSqrtTable = nullptr;
        SgErrorRaise(0, SG_ERR_OUT_OF_MEMORY);
        return nullptr;
    }
    BuildRootTables(module->sqrtTable, module->invSqrtTable);
    module->transformPoint = TransformPoint;
    module->transformPoints = TransformPoints;
    module->transformVector = TransformVector;
    module->transformVectors = TransformVectors;
    return engine;
}

void* VectorModuleClose(void* engine, int32_t offset, int32_t)
{
    auto* module = reinterpret_cast<SgVectorModule*>(static_cast<uint8_t*>(engine) + offset);
    SgFree(module->sqrtTable);
    SgFree(module->invSqrtTable);
    module->sqrtTable = module->invSqrtTable = nullptr;
    return engine;
}

// Called before anything is written, so an invalid combine type leaves the matrix untouched.
bool CombineIsValid(int32_t combine)
{
    if (combine >= SG_COMBINE_REPLACE && combine <= SG_COMBINE_POST)
        return true;
    SgErrorRaise(0, SG_ERR_INVALID_TYPE, "Invalid combination type");
    return false;
}

// Applies T to M as the combine type says; the flags are the caller's business.
void Combine(SgMatrix* matrix, const SgMatrix* t, int32_t combine)
{
    SgMatrixMultiplyFn multiply = SgMatrixGetModule()->multiply;
    if (combine == SG_COMBINE_REPLACE) {
        matrix->right = t->right;
        matrix->up = t->up;
        matrix->at = t->at;
        matrix->pos = t->pos;
    } else if (combine == SG_COMBINE_PRE) {
        multiply(matrix, t, matrix);
    } else {
        multiply(matrix, matrix, t);
    }
}

// A zero vector stays zero, because SgInvSqrt(0) returns 0; SgMatrixOrthonormalise relies on this
// to spot missing axes.
SgV3d NormaliseAxis(const SgV3d& v) { return SgV3dScale(v, SgInvSqrt(SgV3dDot(v, v))); }

bool IsZero(const SgV3d& v) { return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f; }

} // namespace

int32_t SgMatrixModuleAttach()
{
    s_matrixOffset = SgEngineRegisterPlugin(sizeof(SgMatrixModule), SG_PLUGIN_MATRIX, MatrixModuleOpen, MatrixModuleClose);
    return s_matrixOffset;
}

int32_t SgVectorModuleAttach()
{
    s_vectorOffset = SgEngineRegisterPlugin(sizeof(SgVectorModule), SG_PLUGIN_VECTOR, VectorModuleOpen, VectorModuleClose);
    return s_vectorOffset;
}

SgMatrixModule* SgMatrixGetModule() { return static_cast<SgMatrixModule*>(SgEngineData(s_matrixOffset)); }
SgVectorModule* SgVectorGetModule() { return static_cast<SgVectorModule*>(SgEngineData(s_vectorOffset)); }

SgMatrix* SgMatrixSetIdentity(SgMatrix* m)
{
    m->right = {1.0f, 0.0f, 0.0f};
    m->up = {0.0f, 1.0f, 0.0f};
    m->at = {0.0f, 0.0f, 1.0f};
    m->pos = {0.0f, 0.0f, 0.0f};
    // An identity is also normal and orthogonal, so the whole type mask is set.
    m->flags = SG_MATRIX_TYPE_MASK;
    m->pad1 = m->pad2 = m->pad3 = 0;
    return m;
}

SgMatrix* SgMatrixCopy(SgMatrix* dst, const SgMatrix* src)
{
    *dst = *src;
    return dst;
}

SgMatrix* SgMatrixCreate()
{
    auto* m = static_cast<SgMatrix*>(SgFreeListAlloc(SgMatrixGetModule()->freeList));
    return m ? SgMatrixSetIdentity(m) : nullptr;
}

int32_t SgMatrixDestroy(SgMatrix* matrix)
{
    SgFreeListFree(SgMatrixGetModule()->freeList, matrix);
    return 1;
}

SgMatrix* SgMatrixMultiply(SgMatrix* result, const SgMatrix* a, const SgMatrix* b)
{
    // The product claims a property only when both operands claim it.
    const uint32_t flags = a->flags & b->flags;
    SgMatrixGetModule()->multiply(result, a, b);
    result->flags = flags;
    return result;
}

// Here a is 1 - cos and b is sin of the angle, and the axis must have unit length. For 90 degrees
// about (0, 0, 1), a = b = 1 gives right = (0, 1, 0) and up = (-1, 0, 0), so x turns towards y.
SgMatrix* SgMatrixRotateCosSin(SgMatrix* matrix, const SgV3d* axis, float a, float b, int32_t combine)
{
    if (!CombineIsValid(combine))
        return nullptr;
    const float x = axis->x, y = axis->y, z = axis->z;
    SgMatrix r;
    SgMatrixSetIdentity(&r);
    r.right = {1.0f - (1.0f - x * x) * a, x * y * a + z * b, x * z * a - y * b};
    r.up = {x * y * a - z * b, 1.0f - (1.0f - y * y) * a, y * z * a + x * b};
    r.at = {x * z * a + y * b, y * z * a - x * b, 1.0f - (1.0f - z * z) * a};
    // The identity claim is dropped for any angle; the normal and orthogonal bits survive only if
    // the matrix had them.
    const uint32_t flags = combine == SG_COMBINE_REPLACE ? SG_MATRIX_ORTHONORMAL : matrix->flags & SG_MATRIX_ORTHONORMAL;
    Combine(matrix, &r, combine);
    matrix->flags = flags;
    return matrix;
}

SgMatrix* SgMatrixRotate(SgMatrix* matrix, const SgV3d* axis, float degrees, int32_t combine)
{
    if (!CombineIsValid(combine))
        return nullptr;
    const SgV3d unit = NormaliseAxis(*axis);
    const float radians = degrees * kDegreesToRadians;
    return SgMatrixRotateCosSin(matrix, &unit, 1.0f - std::cos(radians), std::sin(radians), combine);
}

// PRE scales the axes and leaves the position, POST scales the position too: with pos (1, 2, 3)
// and a factor of 2, PRE keeps pos while POST gives (2, 4, 6).
SgMatrix* SgMatrixScale(SgMatrix* matrix, const SgV3d* s, int32_t combine)
{
    if (!CombineIsValid(combine))
        return nullptr;
    if (combine == SG_COMBINE_REPLACE) {
        SgMatrixSetIdentity(matrix);
        matrix->right.x = s->x;
        matrix->up.y = s->y;
        matrix->at.z = s->z;
    } else if (combine == SG_COMBINE_PRE) {
        matrix->right = SgV3dScale(matrix->right, s->x);
        matrix->up = SgV3dScale(matrix->up, s->y);
        matrix->at = SgV3dScale(matrix->at, s->z);
    } else {
        for (SgV3d* row : {&matrix->right, &matrix->up, &matrix->at, &matrix->pos})
            *row = SgV3d{row->x * s->x, row->y * s->y, row->z * s->z};
    }
    // The type bits are cleared even for a scale of 1; SgMatrixUpdateFlags can earn them back from
    // the values.
    matrix->flags &= ~SG_MATRIX_TYPE_MASK;
    return matrix;
}

// PRE moves along the matrix's own axes, POST along the outer ones. With right = (0, 1, 0) and t =
// (5, 0, 0), PRE adds (0, 5, 0) to the position and POST adds (5, 0, 0).
SgMatrix* SgMatrixTranslate(SgMatrix* matrix, const SgV3d* t, int32_t combine)
{
    if (!CombineIsValid(combine))
        return nullptr;
    if (combine == SG_COMBINE_REPLACE) {
        SgMatrixSetIdentity(matrix);
        matrix->pos = *t;
    } else if (combine == SG_COMBINE_PRE) {
        matrix->pos = SgV3dAdd(matrix->pos, SgV3dAdd(SgV3dAdd(SgV3dScale(matrix->right, t->x),
                                                              SgV3dScale(matrix->up, t->y)),
                                                     SgV3dScale(matrix->at, t->z)));
    } else {
        matrix->pos = SgV3dAdd(matrix->pos, *t);
    }
    // The axes are unchanged, so normal and orthogonal still hold and only identity is lost.
    matrix->flags &= ~SG_MATRIX_IDENTITY;
    return matrix;
}

SgMatrix* SgMatrixTransform(SgMatrix* matrix, const SgMatrix* other, int32_t combine)
{
    if (!CombineIsValid(combine))
        return nullptr;
    const uint32_t flags = combine == SG_COMBINE_REPLACE ? other->flags : other->flags & matrix->flags;
    Combine(matrix, other, combine);
    matrix->flags = flags;
    return matrix;
}

SgMatrix* SgMatrixInvert(SgMatrix* dst, const SgMatrix* src)
{
    // Working from a copy lets dst and src be the same matrix.
    const SgMatrix s = *src;
    if ((s.flags & SG_MATRIX_IDENTITY) && (SgMatrixGetModule()->optimisations & SG_MATRIX_IDENTITY)) {
        *dst = s;
        return dst;
    }
    // The inverse of an orthonormal matrix is its transpose, with the position projected on the
    // old axes and negated. With right = (0, 1, 0), up = (-1, 0, 0) and pos = (5, 0, 0), the new
    // pos is (0, 5, 0). The flags alone decide this, so stale ones give a wrong inverse.
    if ((s.flags & SG_MATRIX_ORTHONORMAL) == SG_MATRIX_ORTHONORMAL) {
        dst->right = {s.right.x, s.up.x, s.at.x};
        dst->up = {s.right.y, s.up.y, s.at.y};
        dst->at = {s.right.z, s.up.z, s.at.z};
        dst->pos = {-SgV3dDot(s.pos, s.right), -SgV3dDot(s.pos, s.up), -SgV3dDot(s.pos, s.at)};
        dst->flags = SG_MATRIX_ORTHONORMAL;
        return dst;
    }
    // Adjugate over the determinant; a singular matrix divides by 1 instead of 0.
    const float c00 = s.up.y * s.at.z - s.up.z * s.at.y;
    const float c10 = s.up.z * s.at.x - s.up.x * s.at.z;
    const float c20 = s.up.x * s.at.y - s.up.y * s.at.x;
    float det = s.right.x * c00 + s.right.y * c10 + s.right.z * c20;
    if (det == 0.0f)
        det = 1.0f;
    const float k = 1.0f / det;
    dst->right = {c00 * k, (s.right.z * s.at.y - s.right.y * s.at.z) * k, (s.right.y * s.up.z - s.right.z * s.up.y) * k};
    dst->up = {c10 * k, (s.right.x * s.at.z - s.right.z * s.at.x) * k, (s.right.z * s.up.x - s.right.x * s.up.z) * k};
    dst->at = {c20 * k, (s.right.y * s.at.x - s.right.x * s.at.y) * k, (s.right.x * s.up.y - s.right.y * s.up.x) * k};
    SgV3d pos;
    // Uses the inverted axes just written to dst, so it has to come after them. For a uniform
    // scale of 2 with pos (4, 0, 0), the axes become 0.5 and pos becomes (-2, 0, 0).
    TransformVector(&pos, &s.pos, dst);
    dst->pos = SgV3dScale(pos, -1.0f);
    dst->flags = 0;
    return dst;
}

// Rebuilds the axes from the two that are closest to perpendicular. Their cross product replaces
// the third, and a second cross product corrects one of the pair; the axis named by keep retains
// its direction. The result is right-handed, so a mirrored matrix loses its mirroring.
SgMatrix* SgMatrixOrthonormalise(SgMatrix* dst, const SgMatrix* src)
{
    SgV3d right = NormaliseAxis(src->right);
    SgV3d up = NormaliseAxis(src->up);
    SgV3d at = NormaliseAxis(src->at);
    enum { KEEP_RIGHT, KEEP_UP, KEEP_AT } keep;
    // A zero axis has to be the one that is rebuilt, so the choice falls on the case whose first
    // cross product uses the other two.
    if (IsZero(right)) {
        keep = KEEP_UP;
    } else if (IsZero(up)) {
        keep = KEEP_AT;
    } else if (IsZero(at)) {
        keep = KEEP_RIGHT;
    } else {
        // Each value is 0 for a perpendicular pair and near 1 for a parallel one. If up and at
        // give 0.5 and the other pairs 0, KEEP_RIGHT is chosen and at, the leaning axis, is
        // replaced.
        const float v = std::fabs(SgV3dDot(up, at));
        const float t = std::fabs(SgV3dDot(right, at));
        const float a = std::fabs(SgV3dDot(right, up));
        if (v < t)
            keep = v < a ? KEEP_UP : KEEP_RIGHT;
        else
            keep = t < a ? KEEP_AT : KEEP_RIGHT;
    }
    switch (keep) {
    case KEEP_UP:
        right = NormaliseAxis(SgV3dCross(up, at));
        at = NormaliseAxis(SgV3dCross(right, up));
        break;
    case KEEP_AT:
        up = NormaliseAxis(SgV3dCross(at, right));
        right = NormaliseAxis(SgV3dCross(up, at));
        break;
    case KEEP_RIGHT:
        at = NormaliseAxis(SgV3dCross(right, up));
        up = NormaliseAxis(SgV3dCross(at, right));
        break;
    }
    const uint32_t flags = (src->flags & ~SG_MATRIX_IDENTITY) | SG_MATRIX_ORTHONORMAL;
    dst->right = right;
    dst->up = up;
    dst->at = at;
    dst->pos = src->pos;
    dst->flags = flags;
    return dst;
}

// Sums the squared deviations of the squared axis lengths from 1. One axis of length 1.04 gives
// 0.0816 squared, about 0.0067, which still passes the default tolerance of 0.01.
float SgMatrixNormalError(const SgMatrix* m)
{
    const float r = SgV3dDot(m->right, m->right) - 1.0f;
    const float u = SgV3dDot(m->up, m->up) - 1.0f;
    const float a = SgV3dDot(m->at, m->at) - 1.0f;
    return r * r + u * u + a * a;
}

float SgMatrixOrthogonalError(const SgMatrix* m)
{
    const float ru = SgV3dDot(m->right, m->up);
    const float ua = SgV3dDot(m->up, m->at);
    const float ra = SgV3dDot(m->right, m->at);
    return ru * ru + ua * ua + ra * ra;
}

float SgMatrixDeterminant(const SgMatrix* m) { return SgV3dDot(m->right, SgV3dCross(m->up, m->at)); }

// Derives the type bits from the values, leaving other flags alone. A null tolerance selects the
// module's.
SgMatrix* SgMatrixUpdateFlags(SgMatrix* m, const SgMatrixTolerance* tolerance)
{
    const SgMatrixTolerance& tol = tolerance ? *tolerance : SgMatrixGetModule()->tolerance;
    uint32_t flags = m->flags & ~SG_MATRIX_TYPE_MASK;
    if (SgMatrixNormalError(m) <= tol.normal)
        flags |= SG_MATRIX_NORMAL;
    if (SgMatrixOrthogonalError(m) <= tol.orthogonal)
        flags |= SG_MATRIX_ORTHOGONAL;
    // Identity is tested only on an orthonormal matrix, and the position counts too. An offset of
    // 0.05 adds just 0.0025, so by default such a matrix is marked identity and SgMatrixInvert may
    // return it unchanged.
    if ((flags & SG_MATRIX_ORTHONORMAL) == SG_MATRIX_ORTHONORMAL) {
        const float rx = m->right.x - 1.0f, uy = m->up.y - 1.0f, az = m->at.z - 1.0f;
        const float error = rx * rx + m->right.y * m->right.y + m->right.z * m->right.z + m->up.x * m->up.x +
                            uy * uy + m->up.z * m->up.z + m->at.x * m->at.x + m->at.y * m->at.y + az * az +
                            SgV3dDot(m->pos, m->pos);
        if (error <= tol.identity)
            flags |= SG_MATRIX_IDENTITY;
    }
    m->flags = flags;
    return m;
}

// Square roots by table

float SgSqrt(float x)
{
    const uint32_t bits = FloatBits(x);
    if (bits == 0)
        return 0.0f;
    // Adding half a table step rounds to the nearest entry. Index and exponent are both taken from
    // the rounded bits, so a carry into the next power of two stays consistent. For 4.0 the entry
    // 0x1fc00000 plus 0x20400000 gives 0x40000000, which is 2.0.
    const uint32_t rounded = bits + 2048;
    const uint32_t* table = SgVectorGetModule()->sqrtTable;
    return BitsFloat(table[(rounded >> 12) & 0xfff] + ((rounded >> 1) & 0x3fc00000u));
}

float SgInvSqrt(float x)
{
    const uint32_t bits = FloatBits(x);
    // Returns 0 instead of infinity, so scaling a zero vector by the result leaves it zero.
    if (bits == 0)
        return 0.0f;
    const uint32_t rounded = bits + 2048;
    const uint32_t* table = SgVectorGetModule()->invSqrtTable;
    // Inverting the exponent bits negates the halved exponent. For 4.0 the entry 0x1f800000 plus
    // 0x1f800000 gives 0x3f000000, which is 0.5.
    return BitsFloat(table[(rounded >> 12) & 0xfff] + (~(rounded >> 1) & 0x3fc00000u));
}

float SgVectorLength(const SgV3d* v) { return SgSqrt(SgV3dDot(*v, *v)); }

// Returns the length the input had, so (3, 0, 4) returns 5. A zero vector yields a zero output, a
// raised error and 0. The length is taken before out is written, so out may be in.
float SgVectorNormalise(SgV3d* out, const SgV3d* in)
{
    const float squared = SgV3dDot(*in, *in);
    if (squared == 0.0f) {
        *out = SgV3d{0.0f, 0.0f, 0.0f};
        SgErrorRaise(0, SG_ERR_ZERO_VECTOR);
        return 0.0f;
    }
    *out = SgV3dScale(*in, SgInvSqrt(squared));
    return SgSqrt(squared);
}

// This and the three functions below call through the module's pointers, so a function installed
// there serves all their callers; SgMatrixInvert calls the local version directly.
SgV3d* SgVectorTransformPoint(SgV3d* out, const SgV3d* point, const SgMatrix* matrix)
{
    return SgVectorGetModule()->transformPoint(out, point, matrix);
}

SgV3d* SgVectorTransformPoints(SgV3d* out, const SgV3d* points, int32_t count, const SgMatrix* matrix)
{
    return SgVectorGetModule()->transformPoints(out, points, count, matrix);
}

SgV3d* SgVectorTransformVector(SgV3d* out, const SgV3d* vector, const SgMatrix* matrix)
{
    return SgVectorGetModule()->transformVector(out, vector, matrix);
}

SgV3d* SgVectorTransformVectors(SgV3d* out, const SgV3d* vectors, int32_t count, const SgMatrix* matrix)
{
    return SgVectorGetModule()->transformVectors(out, vectors, count, matrix);
}

// Needs at least one point, because the first seeds both corners. Points (1, 5, 0) and (3, 2, -1)
// give sup (3, 5, 0) and inf (1, 2, -1).
SgBBox* SgBBoxCalculate(SgBBox* box, const SgV3d* points, int32_t count)
{
    box->sup = box->inf = points[0];
    for (int32_t i = 1; i < count; i++) {
        const SgV3d& p = points[i];
        box->sup = {std::fmax(box->sup.x, p.x), std::fmax(box->sup.y, p.y), std::fmax(box->sup.z, p.z)};
        box->inf = {std::fmin(box->inf.x, p.x), std::fmin(box->inf.y, p.y), std::fmin(box->inf.z, p.z)};
    }
    return box;
}
