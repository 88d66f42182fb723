#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"

struct CAnimBlendAssociation;
class CPedEntity;
class CVehicleEntity;

// Where a ped stands between a door's entry point and its seat while an enter or exit anim plays: made by the task
// that starts the entry or exit and handed to each of its door-anim steps, which place the ped once per frame.
class CCarPedPlacement {
public:
    static constexpr float kNoGround = -999.99f;
    static constexpr float kBlendSpanMs = 600.0f;

    CVec3 startOffset;       // door point minus the ped's position when the chain began; its z is cleared here
    float groundZ;           // the height last chosen for the door point
    uint32_t blendEndTime;   // game time at which startOffset has been blended away
    int32_t mode;            // 0 on the computed point; 1 own height, falling; 2 own position, height only
    int32_t door;

    CCarPedPlacement(const CVec3& offset, uint32_t blendMs, int32_t mode, int32_t door);

    // The point between the seat (sideFactor 0) and the door's entry point (1), in vehicle space / in the world.
    CVec3 SeatPointLocal(CVehicleEntity* vehicle, const CAnimBlendAssociation* anim, float sideFactor) const;
    CVec3 SeatPointWorld(CVehicleEntity* vehicle, const CAnimBlendAssociation* anim, float sideFactor) const;
    // Positions and turns the ped by the anim's progress; no anim places it at the seat side.
    void PlacePedByAnimProgress(CPedEntity* ped, CVehicleEntity* vehicle, const CAnimBlendAssociation* anim);

    // The side and height factors of an anim at progress p (0 and 0 without one).
    static void AnimFactors(CVehicleEntity* vehicle, int32_t animId, float p, float* h, float* e);
    // Moves a point onto the ground; false (point unchanged) when there is none. Tests replace it.
    static bool (*ms_snapToGround)(CVec3& point);
};
