#pragma once
// A person's eye on the game's view: how far the view has to turn to bring a point to its middle or under the
// crosshair, and the mouse motion that turns it there.

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "Code/Core/Vec3.h"
#include "Code/camera/GameCamera.h"
#include "Code/peds/PedEntity.h"

namespace view_aim {

// The heading and pitch error of a view toward a point, in radians; positive: the point is left of, or above, the
// view.
inline void ViewError(const CVec3& from, const CVec3& direction, const CVec3& at, float* heading, float* pitch)
{
    const CVec3 d = at - from;
    const float want = std::atan2(-d.x, d.y), have = std::atan2(-direction.x, direction.y);
    *heading = std::remainder(want - have, 2.0f * static_cast<float>(M_PI));
    const float flat = std::hypot(d.x, d.y), flatHave = std::hypot(direction.x, direction.y);
    *pitch = std::atan2(d.z, flat) - std::atan2(direction.z, flatHave);
}

// The mouse motion, in pixels, that turns the view by an error: a few pixels a frame, fewer near the mark. The
// motion to the right turns the view right, the motion down turns it down: give it the negated errors.
inline int32_t MousePixels(float error) { return static_cast<int32_t>(std::clamp(error * 60.0f, -12.0f, 12.0f)); }

// The error of the camera's look toward a point (the heading only matters to a walker).
inline void LookError(const CVec3& at, float* heading, float* pitch)
{
    ViewError(CGameCamera::GetPosition(), CGameCamera::GetViewDirection(), at, heading, pitch);
}

// The error of the crosshair's aim line toward a point, from where the ped shoots; false while there is no line.
inline bool CrosshairError(const CPedEntity& ped, const CVec3& at, float* heading, float* pitch)
{
    const CVec3 from = ped.GetPosition() + CVec3(0.0f, 0.0f, 0.7f);
    CVec3 start, end;
    if (!CGameCamera::GetCrosshairAimLine(start, end, 20.0f, from.x, from.y, from.z))
        return false;
    ViewError(start, end - start, at, heading, pitch);
    return true;
}

} // namespace view_aim
