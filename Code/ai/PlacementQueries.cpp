#include "Code/ai/PlacementQueries.h"

#include <algorithm>

#include "Code/Core/WorldGrid.h"
#include "Code/streaming/CollisionShape.h"

namespace {

float ProbeHeight(float x, float y, float z)
{
    CCollisionContact hit{};
    CWorldEntity* entity = nullptr;
    if (CWorldGrid::TraceVertical(CVec3(x, y, z + 0.5f), hit, entity, true, true, false, false, true, z - 100.0f))
        return hit.point.z;
    return -100.0f;
}

} // namespace

bool SnapPointToGround(CVec3& point)
{
    const float h = std::max(ProbeHeight(point.x, point.y, point.z), ProbeHeight(point.x + 0.1f, point.y + 0.1f, point.z));
    if (h <= -99.0f)
        return false;
    point.z = h + 1.0f;
    return true;
}
