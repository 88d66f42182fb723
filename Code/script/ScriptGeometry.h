#pragma once
#include "Code/Core/Vec3.h"

// Plane and motion geometry of the script commands.
namespace script_geometry {

// The angle in degrees (0..180) between two 2-D vectors; 0 when either has no length.
float AngleBetween2D(float x1, float y1, float x2, float y2);

// Whether two rectangles given by centre, width and height overlap; touching edges count.
bool RectanglesOverlap(float x1, float y1, float w1, float h1, float x2, float y2, float w2, float h2);

// The crossing of segment (x1, y1)-(x2, y2) with segment (x3, y3)-(x4, y4), within 0.01 of both. Parallel or
// missing segments give false and (-1000000, -1000000).
bool SegmentIntersection(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4, float* x,
                         float* y);

// The change of a move speed pushed by `push` in the axes of its own motion: x across it (horizontally), y along
// it, z across it upwards. A zero speed moves along x; a speed straight up takes no push.
CVec3 PushAlongMotion(const CVec3& moveSpeed, const CVec3& push);

} // namespace script_geometry
