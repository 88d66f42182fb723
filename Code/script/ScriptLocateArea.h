#pragma once
// The axis-aligned areas of the script's locate commands, read from the command's operands, and their rings.
#include <algorithm>
#include <cstdint>

#include "Code/Core/Vec3.h"
#include "Code/Core/WorldGrid.h"
#include "Code/script/ScriptThread.h"
#include "Code/worldfx/Markers.h"

// An axis-aligned locate area with its centre and half sizes; the z bounds count only for 3-D tests.
struct LocateArea {
    CVec3 min, max;
    CVec3 centre, half;
};

inline bool InLocateArea(const CVec3& p, const LocateArea& a, bool threeD)
{
    const bool flat = a.min.x <= p.x && p.x <= a.max.x && a.min.y <= p.y && p.y <= a.max.y;
    return flat && (!threeD || (a.min.z <= p.z && p.z <= a.max.z));
}

// The area between two corners of the operands from `first` on (x1, y1[, z1], x2, y2[, z2]), sorted per axis.
inline LocateArea CornerArea(int32_t first, bool threeD)
{
    const int32_t n = threeD ? 3 : 2;
    const float x1 = ScriptParams[first].f, y1 = ScriptParams[first + 1].f;
    const float x2 = ScriptParams[first + n].f, y2 = ScriptParams[first + n + 1].f;
    const float z1 = threeD ? ScriptParams[first + 2].f : 0.0f, z2 = threeD ? ScriptParams[first + 5].f : 0.0f;
    LocateArea a;
    a.min = CVec3(std::min(x1, x2), std::min(y1, y2), std::min(z1, z2));
    a.max = CVec3(std::max(x1, x2), std::max(y1, y2), std::max(z1, z2));
    a.centre = CVec3((x1 + x2) * 0.5f, (y1 + y2) * 0.5f, (z1 + z2) * 0.5f);
    a.half = a.max - a.centre;
    return a;
}

// The area around a point of the operands from `first` on (x, y[, z], rx, ry[, rz]).
inline LocateArea PointArea(int32_t first, bool threeD)
{
    const int32_t n = threeD ? 3 : 2;
    LocateArea a;
    a.centre = CVec3(ScriptParams[first].f, ScriptParams[first + 1].f, threeD ? ScriptParams[first + 2].f : 0.0f);
    a.half = CVec3(ScriptParams[first + n].f, ScriptParams[first + n + 1].f, threeD ? ScriptParams[first + 5].f : 0.0f);
    a.min = a.centre - a.half;
    a.max = a.centre + a.half;
    return a;
}

// This frame's locate rings over the area: centred on it, 2 above the ground for a flat test, at the centre's
// height for a 3-D one (2 above the ground when that is at or below -100); one marker per thread and command site.
inline void PlaceLocateMarker(const CScriptThread* thread, const LocateArea& a, bool threeD)
{
    float z = threeD ? a.centre.z : -100.0f;
    if (z <= -100.0f)
        z = CWorldGrid::GroundHeightAt(a.centre.x, a.centre.y) + 2.0f;
    const uint64_t owner = reinterpret_cast<uint64_t>(thread) + reinterpret_cast<uint64_t>(thread->ip);
    CWorldMarkers::RequestTripleRing(owner, CVec3(a.centre.x, a.centre.y, z), a.half.x, a.half.y);
}
