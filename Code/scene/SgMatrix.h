/*
 * Holds the vector and matrix types of the scene code, with small by-value vector arithmetic
 * inline and the larger operations as prototypes. A matrix keeps its kind as bits in the spare
 * word of its first row, so the bits have to follow the elements: code that writes elements itself
 * clears them through SgMatrixMarkChanged. The two module records hold the shared state: function
 * pointers, tolerances and the square root tables.
 */
#pragma once
#include <cstdint>

#include "Code/scene/SgEngine.h"

// 4 x 3 affine matrices in row-vector convention (p' = p x M; rows right, up, at, position), the table square roots and
// the vector operations.

struct SgV3d {
    float x, y, z;
};

inline SgV3d SgV3dAdd(const SgV3d& a, const SgV3d& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline SgV3d SgV3dSub(const SgV3d& a, const SgV3d& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline SgV3d SgV3dScale(const SgV3d& a, float s) { return {a.x * s, a.y * s, a.z * s}; }
inline float SgV3dDot(const SgV3d& a, const SgV3d& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// The order of the arguments sets the sign: {1, 0, 0} and {0, 1, 0} give {0, 0, 1}, and swapped
// they give {0, 0, -1}.
inline SgV3d SgV3dCross(const SgV3d& a, const SgV3d& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// Each row is three floats and one 32-bit word, so rows start 16 bytes apart. The first row's
// spare word holds the flags.
struct SgMatrix {
    SgV3d right;
    uint32_t flags;
    SgV3d up;
    uint32_t pad1;
    SgV3d at;
    uint32_t pad2;
    SgV3d pos;
    uint32_t pad3;
};
static_assert(sizeof(SgMatrix) == 64);

// The orthonormal value is both low bits together (0x1 | 0x2 = 0x3), so a test for it must compare
// both bits. The mask adds the identity bit: 0x20000 | 0x3 = 0x20003.
enum : uint32_t {
    SG_MATRIX_NORMAL = 0x1,
    SG_MATRIX_ORTHOGONAL = 0x2,
    SG_MATRIX_ORTHONORMAL = 0x3,
    SG_MATRIX_IDENTITY = 0x20000,
    SG_MATRIX_TYPE_MASK = 0x20003,
};

enum SgCombine : int32_t {
    SG_COMBINE_REPLACE = 0,
    SG_COMBINE_PRE = 1,    // the new transform is applied first: M = T x M
    SG_COMBINE_POST = 2,   // M = M x T
};

struct SgMatrixTolerance {
    float normal;
    float orthogonal;
    float identity;
};

// The maximum comes first, so a brace initialiser lists the larger corner before the smaller one.
struct SgBBox {
    SgV3d sup;   // maximum corner
    SgV3d inf;   // minimum corner
};

using SgMatrixMultiplyFn = void (*)(SgMatrix* result, const SgMatrix* a, const SgMatrix* b);
using SgTransformOneFn = SgV3d* (*)(SgV3d* out, const SgV3d* in, const SgMatrix* matrix);
using SgTransformPointsFn = SgV3d* (*)(SgV3d* out, const SgV3d* in, int32_t count, const SgMatrix* matrix);

// Engine data of the matrix module (plug-in 0x402) and the vector module (plug-in 0x401).
struct SgMatrixModule {
    struct SgFreeList* freeList;
    uint32_t optimisations;   // SG_MATRIX_IDENTITY: identity short cut enabled
    SgMatrixMultiplyFn multiply;
    SgMatrixTolerance tolerance;
};

struct SgVectorModule {
    uint32_t* sqrtTable;
    uint32_t* invSqrtTable;
    SgTransformOneFn transformPoint;
    SgTransformPointsFn transformPoints;
    SgTransformOneFn transformVector;
    SgTransformPointsFn transformVectors;
};

int32_t SgMatrixModuleAttach();
int32_t SgVectorModuleAttach();
SgMatrixModule* SgMatrixGetModule();
SgVectorModule* SgVectorGetModule();

SgMatrix* SgMatrixCreate();
int32_t SgMatrixDestroy(SgMatrix* matrix);
SgMatrix* SgMatrixSetIdentity(SgMatrix* matrix);
SgMatrix* SgMatrixCopy(SgMatrix* dst, const SgMatrix* src);

SgMatrix* SgMatrixMultiply(SgMatrix* result, const SgMatrix* a, const SgMatrix* b);
SgMatrix* SgMatrixRotate(SgMatrix* matrix, const SgV3d* axis, float degrees, int32_t combine);
SgMatrix* SgMatrixRotateCosSin(SgMatrix* matrix, const SgV3d* unitAxis, float oneMinusCos, float sine, int32_t combine);
SgMatrix* SgMatrixScale(SgMatrix* matrix, const SgV3d* scale, int32_t combine);
SgMatrix* SgMatrixTranslate(SgMatrix* matrix, const SgV3d* translation, int32_t combine);
SgMatrix* SgMatrixTransform(SgMatrix* matrix, const SgMatrix* other, int32_t combine);
SgMatrix* SgMatrixInvert(SgMatrix* dst, const SgMatrix* src);
SgMatrix* SgMatrixOrthonormalise(SgMatrix* dst, const SgMatrix* src);
SgMatrix* SgMatrixUpdateFlags(SgMatrix* matrix, const SgMatrixTolerance* tolerance);
// Call this after writing elements directly, or the matrix goes on claiming to be identity or
// orthonormal. Bits outside the mask survive; flags of 0x20003 become 0.
inline void SgMatrixMarkChanged(SgMatrix* matrix) { matrix->flags &= ~SG_MATRIX_TYPE_MASK; }

float SgMatrixDeterminant(const SgMatrix* matrix);
float SgMatrixOrthogonalError(const SgMatrix* matrix);
float SgMatrixNormalError(const SgMatrix* matrix);

float SgSqrt(float x);
float SgInvSqrt(float x);
float SgVectorLength(const SgV3d* v);
float SgVectorNormalise(SgV3d* out, const SgV3d* in);

SgV3d* SgVectorTransformPoint(SgV3d* out, const SgV3d* point, const SgMatrix* matrix);
SgV3d* SgVectorTransformPoints(SgV3d* out, const SgV3d* points, int32_t count, const SgMatrix* matrix);
SgV3d* SgVectorTransformVector(SgV3d* out, const SgV3d* vector, const SgMatrix* matrix);
SgV3d* SgVectorTransformVectors(SgV3d* out, const SgV3d* vectors, int32_t count, const SgMatrix* matrix);

SgBBox* SgBBoxCalculate(SgBBox* box, const SgV3d* points, int32_t count);
