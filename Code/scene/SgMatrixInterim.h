#pragma once
#include <cstdint>

// INTERIM: the scene library's matrix record and the few matrix and vector operations the game core calls
// (SgMatrixCreate/Destroy/MarkChanged, SgVectorTransformPoints/Vectors); replaced by the scene library's SgMatrix.h.
struct SgV3d {
    float x, y, z;
};

// INTERIM: scene-library matrix: right, flags, up, reserved, at, reserved, position, reserved.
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

// INTERIM: identity matrix with flags 0x20003.
inline SgMatrix* SgMatrixCreate()
{
    SgMatrix* m = new SgMatrix{{1, 0, 0}, 0x20003, {0, 1, 0}, 0, {0, 0, 1}, 0, {0, 0, 0}, 0};
    return m;
}

// INTERIM: releases a matrix made by SgMatrixCreate.
inline int SgMatrixDestroy(SgMatrix* m)
{
    delete m;
    return 1;
}

// INTERIM: clears the identity and orthonormal bits after a caller edited elements.
inline SgMatrix* SgMatrixMarkChanged(SgMatrix* m)
{
    m->flags &= ~0x20003u;
    return m;
}

// INTERIM: point transform x right + y up + z at + position, over an array (out may alias in).
inline SgV3d* SgVectorTransformPoints(SgV3d* out, const SgV3d* in, int32_t count, const SgMatrix* m)
{
    for (int32_t i = 0; i < count; ++i) {
        SgV3d p = in[i];
        out[i] = {p.x * m->right.x + p.y * m->up.x + p.z * m->at.x + m->pos.x,
                  p.x * m->right.y + p.y * m->up.y + p.z * m->at.y + m->pos.y,
                  p.x * m->right.z + p.y * m->up.z + p.z * m->at.z + m->pos.z};
    }
    return out;
}

// INTERIM: direction transform (no position), over an array (out may alias in).
inline SgV3d* SgVectorTransformVectors(SgV3d* out, const SgV3d* in, int32_t count, const SgMatrix* m)
{
    for (int32_t i = 0; i < count; ++i) {
        SgV3d p = in[i];
        out[i] = {p.x * m->right.x + p.y * m->up.x + p.z * m->at.x,
                  p.x * m->right.y + p.y * m->up.y + p.z * m->at.y,
                  p.x * m->right.z + p.y * m->up.z + p.z * m->at.z};
    }
    return out;
}
