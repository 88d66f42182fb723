#pragma once
// Where a world point is drawn on a frame of the given size, as the camera's matrix, view window and view offset
// project it.

#include <cstdint>

#include "Code/Core/Vec3.h"
#include "Code/scene/SgCamera.h"
#include "Code/scene/SgMatrix.h"

// The point's pixel on the frame, y from the top; false for a point behind the camera or within half a unit of it.
inline bool ScreenPoint(const SgMatrix& c, const SgV2d& window, const SgV2d& offset, int32_t width, int32_t height,
                        const CVec3& w, float* x, float* y)
{
    const double dx = w.x - c.pos.x, dy = w.y - c.pos.y, dz = w.z - c.pos.z;
    const double depth = dx * c.at.x + dy * c.at.y + dz * c.at.z;
    if (depth <= 0.5)
        return false;
    const double side = -(dx * c.right.x + dy * c.right.y + dz * c.right.z) / depth;
    const double lift = (dx * c.up.x + dy * c.up.y + dz * c.up.z) / depth;
    *x = static_cast<float>(((side + offset.x) / window.x + 1.0) * 0.5 * width);
    *y = static_cast<float>((1.0 - (lift + offset.y) / window.y) * 0.5 * height);
    return true;
}
