#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"
#include "Code/scene/ClumpModelDef.h"
#include "Code/scene/EntityClump.h"
#include "Code/vehicles/VehicleEntity.h"

// Steps several vehicle kinds share.
namespace VehicleSteps {

// Fills a part-frame table from the vehicle's clump by frame node id; null where the clump has no such frame.
inline void CollectPartFrames(CVehicleEntity* vehicle, SgFrame** frames, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        frames[i] = nullptr;
    if (SgClump* clump = ClumpOf(vehicle))
        CollectFramesByNodeId(clump, frames, count);
}

// Moves the vehicle to a point out of the world and back, still, and facing heading 0 when asked.
inline void PlaceStill(CVehicleEntity* vehicle, float x, float y, float z, bool resetRotation)
{
    vehicle->RemoveFromWorld();
    vehicle->SetPosition(CVec3(x, y, z));
    if (resetRotation) {
        CPlacementMatrix& m = vehicle->GetFullMatrix();
        const CVec3 at = m.position;
        m.SetHeadingRotation(0.0f);
        m.position = at;
    }
    vehicle->moveSpeed = CVec3(0.0f, 0.0f, 0.0f);
    vehicle->turnSpeed = CVec3(0.0f, 0.0f, 0.0f);
    vehicle->AddToWorld();
}

}  // namespace VehicleSteps
