/*
 * Does plain float geometry for angles, rectangles, segments and pushes, with no state kept
 * between calls. Each public function works from its arguments alone. The segment test first
 * crosses the two endless lines, then uses the box helper to check that the point lies on both
 * segments.
 */
#include "Code/script/ScriptGeometry.h"

#include <algorithm>
#include <cmath>

namespace script_geometry {

namespace {

constexpr float kNoCrossing = -1000000.0f;
constexpr float kSegmentSlack = 0.01f;

bool WithinSegmentBox(float x, float y, float ax, float ay, float bx, float by)
{
    return x >= std::min(ax, bx) - kSegmentSlack && x <= std::max(ax, bx) + kSegmentSlack &&
           y >= std::min(ay, by) - kSegmentSlack && y <= std::max(ay, by) + kSegmentSlack;
}

} // namespace

float AngleBetween2D(float x1, float y1, float x2, float y2)
{
    const float lengths = std::sqrt(x1 * x1 + y1 * y1) * std::sqrt(x2 * x2 + y2 * y2);
    if (!(lengths > 0.0f))
        return 0.0f;
    // Rounding can carry the quotient just past 1, where acos gives no number.
    const float cosine = std::clamp((x1 * x2 + y1 * y2) / lengths, -1.0f, 1.0f);
    return std::acos(cosine) * 180.0f / 3.14159265f;
}

bool RectanglesOverlap(float x1, float y1, float w1, float h1, float x2, float y2, float w2, float h2)
{
    // Positions are centres and touching edges count: centres 3 apart with widths 2 and 4 give 3
    // <= 3.
    return std::fabs(x1 - x2) <= (w1 + w2) * 0.5f && std::fabs(y1 - y2) <= (h1 + h2) * 0.5f;
}

// On failure both outputs hold kNoCrossing. Segments (0,0)-(4,4) and (0,4)-(4,0) have slopes 1 and
// -1 and meet at (2,2).
bool SegmentIntersection(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4, float* x,
                         float* y)
{
    *x = kNoCrossing;
    *y = kNoCrossing;
    const float dx1 = x2 - x1, dy1 = y2 - y1;
    const float dx2 = x4 - x3, dy2 = y4 - y3;
    const float slope1 = dy1 / (dx1 == 0.0f ? 1e-6f : dx1);
    const float slope2 = dy2 / (dx2 == 0.0f ? 1e-6f : dx2);
    // Equal slopes count as no crossing, even when the segments lie on top of each other.
    if (slope1 == slope2)
        return false;
    const float cx = dx1 == 0.0f ? x1 : (slope1 * x1 - slope2 * x3 + y3 - y1) / (slope1 - slope2);
    float cy;
    if (dy1 == 0.0f)
        cy = y1;
    else if (dx1 == 0.0f)
        cy = y3 + slope2 * (cx - x3);   // the first line gives no height at its own x
    else
        cy = y1 + slope1 * (cx - x1);
    if (!WithinSegmentBox(cx, cy, x1, y1, x2, y2) || !WithinSegmentBox(cx, cy, x3, y3, x4, y4))
        return false;
    *x = cx;
    *y = cy;
    return true;
}

// Reads push as sideways, forward and upward parts relative to the motion. Moving along +y, the
// axes match the world's, so (1,2,3) comes back unchanged.
CVec3 PushAlongMotion(const CVec3& moveSpeed, const CVec3& push)
{
    CVec3 along = moveSpeed;
    along.MakeUnit();
    if (along.z == 1.0f)
        return CVec3(0.0f, 0.0f, 0.0f);
    CVec3 across = CVec3::Cross(along, CVec3(0.0f, 0.0f, 1.0f));
    across.MakeUnit();
    CVec3 upwards = CVec3::Cross(across, along);
    upwards.MakeUnit();
    return across * push.x + along * push.y + upwards * push.z;
}

} // namespace script_geometry
