#pragma once
// Small helpers the traffic units share: the random draws of their rules, model facts and the clear-space test.
#include <cmath>
#include <cstdint>

#include "Code/Core/GameRandom.h"
#include "Code/Core/Vec3.h"
#include "Code/Core/WorldGrid.h"
#include "Code/paths/RoadNetwork.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/scene/VehicleModelDef.h"
#include "Code/streaming/ResourceStreamer.h"

class CVehicleEntity;
struct CVehicleDriveState;

namespace traffic {

// Cheats the traffic reads.
constexpr int32_t kCheatFastTraffic = 38;
constexpr int32_t kCheatGangsEverywhere = 51;
constexpr int32_t kCheatTrafficUpgrade = 78;
constexpr int32_t kCheatFewCars = 82;

// random x n: a draw scaled by 2^-31.
inline float RandomTimes(float n) { return static_cast<float>(GameRandom()) * (1.0f / 2147483648.0f) * n; }
// (rand & 0xFFFF) x 2^-16, in [0, 1).
inline float Rand16() { return static_cast<float>(GameRandom() & 0xFFFF) * (1.0f / 65536.0f); }
inline bool OneIn(int32_t n) { return static_cast<int32_t>(Rand16() * n) == 0; }

inline float Dist2D(const CVec3& a, const CVec3& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y;
    return std::sqrt(dx * dx + dy * dy);
}

inline bool ModelLoaded(int32_t model) { return model >= 0 && CResourceStreamer::IsModelLoaded(model); }

inline CVehicleModelDef* VehicleDefOf(int32_t model)
{
    CModelDef* def = CModelDefStore::Get(model);
    return def && def->GetModelType() == 6 ? static_cast<CVehicleModelDef*>(def) : nullptr;
}

// Whether a vehicle, ped or object overlaps the sphere.
inline bool AnythingWithin(const CVec3& centre, float radius)
{
    int16_t count = 0;
    CWorldEntity* found[1];
    CWorldGrid::GatherOverlappingRadius(centre, radius, false, &count, 1, found, false, true, true, true, false);
    return count > 0;
}

// Node order: area first, then index.
inline bool NodeBelow(CNodeAddress a, CNodeAddress b)
{
    return a.area < b.area || (a.area == b.area && a.index < b.index);
}

// Travel from a node to one with a lower address runs in direction +1.
inline int8_t DirectionFrom(CNodeAddress from, CNodeAddress to) { return NodeBelow(from, to) ? -1 : 1; }

// Moves the node and link memory one link on, to next node `to` reached over `nextNavLink` from the new current node.
void ShiftLinkMemory(CVehicleDriveState& d, CNodeAddress to, uint16_t nextNavLink);

// The lane point of a navigation link travelled in direction `dir` (1 or -1) in a lane, at height 0, and the travel
// direction; bicycles ride 1.458 further out. A link that is not loaded gives the origin and (1, 0, 0).
void LanePoint(CNavLinkAddress link, int32_t dir, int32_t lane, bool bicycle, CVec3* point, CVec3* direction);

// The ground under a point: the hit nearer to z of a probe from 1000 above and one from 1000 below.
bool GroundNear(float x, float y, float z, float* out);

// The vehicle drawable's alpha (0..255); a vehicle without a drawable counts as faded out.
int32_t VehicleAlpha(CVehicleEntity* vehicle);
void SetVehicleAlpha(CVehicleEntity* vehicle, int32_t alpha);

} // namespace traffic
