/*
 * Mends a scene matrix in place, first testing the whole matrix for range and then each vector on
 * its own, so one bad axis need not cost the others.
 */
#include "Code/worldfx/FxInstance.h"

#include <cmath>

#include "Code/scene/SgMatrix.h"

namespace {
constexpr float kMatrixLimit = 70000.0f;

bool Finite(const SgV3d& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Comparisons with NaN are false, so a NaN gets past this test and is replaced per vector later,
// while an infinite element counts as beyond.
bool Beyond(const SgV3d& v)
{
    return v.x < -kMatrixLimit || v.x > kMatrixLimit || v.y < -kMatrixLimit || v.y > kMatrixLimit ||
           v.z < -kMatrixLimit || v.z > kMatrixLimit;
}

void RepairAxis(SgV3d& axis, const SgV3d& unit)
{
    if (!Finite(axis) || (axis.x == 0.0f && axis.y == 0.0f && axis.z == 0.0f))
        axis = unit;
}

} // namespace

void RepairSceneMatrix(SgMatrix* matrix)
{
    if (!matrix)
        return;
    if (Beyond(matrix->right) || Beyond(matrix->up) || Beyond(matrix->at) || Beyond(matrix->pos)) {
        SgMatrixSetIdentity(matrix);
    }
    RepairAxis(matrix->right, {1.0f, 0.0f, 0.0f});
    RepairAxis(matrix->up, {0.0f, 1.0f, 0.0f});
    RepairAxis(matrix->at, {0.0f, 0.0f, 1.0f});
    if (!Finite(matrix->pos))
        matrix->pos = {0.0f, 0.0f, 0.0f};
}
