#pragma once
#include "Code/Core/Vec3.h"

// INTERIM: the screen position of a world point; no view is projected yet, so it fails unless a test sets the
// answer or a projection of its own.
struct CScreenProjection {
    inline static bool succeeds = false;
    inline static CVec3 result{0.0f, 0.0f, 1.0f};
    inline static bool (*projector)(const CVec3& point, CVec3* out) = nullptr;
};
inline bool ProjectWorldToScreen(const CVec3& point, CVec3* out, float* scaleX, float* scaleY, int32_t, int32_t)
{
    if (CScreenProjection::projector) {
        if (!CScreenProjection::projector(point, out))
            return false;
    } else {
        if (!CScreenProjection::succeeds)
            return false;
        *out = CScreenProjection::result;
    }
    if (scaleX)
        *scaleX = 1.0f;
    if (scaleY)
        *scaleY = 1.0f;
    return true;
}
