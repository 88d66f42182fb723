// The locate tests of a ped against a rectangle that need not line up with the axes, and their rings.
#include <algorithm>
#include <cmath>

#include "Code/Core/EntityPools.h"
#include "Code/Core/GeneralMaths.h"
#include "Code/Core/WorldGrid.h"
#include "Code/peds/PedEntity.h"
#include "Code/script/ScriptEngine.h"
#include "Code/script/ScriptThread.h"
#include "Code/vehicles/VehicleEntity.h"
#include "Code/worldfx/Markers.h"

namespace {

constexpr float kAngledAreaPi = 3.1415927f;
constexpr float kAngledAreaTwoPi = 6.2831855f;

} // namespace

// The corners must come in order round the outline, since each neighbouring pair is taken as a
// side.
void CScriptEngine::DrawAngledArea(uint64_t ownerId, float x1, float y1, float x2, float y2, float x3, float y3,
                                   float x4, float y4, float height)
{
    // The box round the midpoints of the four sides.
    const float mx[4] = {(x1 + x2) * 0.5f, (x2 + x3) * 0.5f, (x3 + x4) * 0.5f, (x4 + x1) * 0.5f};
    const float my[4] = {(y1 + y2) * 0.5f, (y2 + y3) * 0.5f, (y3 + y4) * 0.5f, (y4 + y1) * 0.5f};
    const auto [minX, maxX] = std::minmax_element(mx, mx + 4);
    const auto [minY, maxY] = std::minmax_element(my, my + 4);
    const float cx = (*minX + *maxX) * 0.5f;
    const float cy = (*minY + *maxY) * 0.5f;
    // The ring's size is the larger half extent of that box. Corners (0,0), (10,0), (10,4), (0,4)
    // give midpoints spanning 0 to 10 and 0 to 4, so the centre is (5,2) and the size 5.
    const float size = std::max(*maxX - cx, *maxY - cy);
    // A height of -100 or less asks for ground level at the centre; the 2D commands pass exactly
    // -100.
    const float z = height <= -100.0f ? CWorldGrid::GroundHeightAt(cx, cy) : height;
    CWorldMarkers::RequestTripleRing(ownerId, CVec3(cx, cy, z), size, size);
}

void CScriptThread::TestPedInAngledArea(int32_t op)
{
    const bool threeD = op >= 1532;
    // Commands 1526 to 1531 are the 2D forms and those from 1532 the 3D ones. For 1536 the variant
    // is 4: 4 % 3 = 1 means on foot, and 4 >= 3 means the ped must also have stopped.
    const int32_t variant = op - (threeD ? 1532 : 1526);
    const int32_t means = variant % 3;   // 0 any, 1 on foot, 2 in a vehicle
    const bool stopped = variant >= 3;
    ReadParameters(threeD ? 9 : 7);
    const CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i);
    // Each point takes n parameters, so width and show sit at indices 5 and 6 in 2D, and at 7 and
    // 8 in 3D.
    const int32_t n = threeD ? 3 : 2;
    const float x1 = ScriptParams[1].f, y1 = ScriptParams[2].f;
    const float x2 = ScriptParams[1 + n].f, y2 = ScriptParams[2 + n].f;
    const float z1 = threeD ? ScriptParams[3].f : 0.0f, z2 = threeD ? ScriptParams[6].f : 0.0f;
    const float width = ScriptParams[1 + 2 * n].f;
    const int32_t show = ScriptParams[2 + 2 * n].i;

    // The second side leaves point 1 at right angles to the first.
    float angle = DirectionAngleRadians(x1, y1, x2, y2) + kAngledAreaPi * 0.5f;
    while (angle < 0.0f)
        angle += kAngledAreaTwoPi;
    while (angle > kAngledAreaTwoPi)
        angle -= kAngledAreaTwoPi;
    // A unit vector, so the dot product with it below is a distance that compares directly with
    // width.
    const float sideX = std::sin(angle), sideY = -std::cos(angle);

    bool result = false;
    if (ped && (!stopped || CScriptEngine::IsPedStopped(ped))) {
        const CVehicleEntity* vehicle = ped->IsInVehicle() ? ped->vehicle : nullptr;
        const CVec3 p = vehicle ? vehicle->GetPosition() : ped->GetPosition();
        const float dx = x2 - x1, dy = y2 - y1;
        const float length = std::sqrt(dx * dx + dy * dy);
        const float px = p.x - x1, py = p.y - y1;
        // Distance along the first side, by projection: from (0,0) to (10,0), a ped at x = 4 gives
        // 40 / 10 = 4. Coinciding points give -1, which avoids dividing by zero and fails the
        // range test.
        const float along = length > 0.0f ? (px * dx + py * dy) / length : -1.0f;
        const float across = px * sideX + py * sideY;
        bool inside = along >= 0.0f && along <= length && across >= 0.0f && across <= width;
        // The two heights may come in either order.
        if (threeD)
            inside = inside && p.z >= std::min(z1, z2) && p.z <= std::max(z1, z2);
        const bool meansMatch = means == 0 || (means == 1 ? vehicle == nullptr : vehicle != nullptr);
        result = inside && meansMatch;
    }
    // The flag is written on every path, so a missing ped reads as false, and the ring is still
    // drawn.
    UpdateCompareFlag(result);
    if (show != 0) {
        const float sx = sideX * width, sy = sideY * width;
        // Thread address plus script position gives the same id whenever this thread repeats this
        // command.
        const uint64_t owner = reinterpret_cast<uint64_t>(this) + reinterpret_cast<uint64_t>(ip);
        CScriptEngine::DrawAngledArea(owner, x1, y1, x2, y2, x2 + sx, y2 + sy, x1 + sx, y1 + sy,
                                      threeD ? (z1 + z2) * 0.5f : -100.0f);
    }
}
