#pragma once
#include <cstdint>

#include "Code/Core/PlacementMatrix.h"
#include "Code/Core/Vec3.h"

class CPhysicalEntity;

// The water services buoyancy reads; tests replace them with a fake surface.
struct CBuoyancyWater {
    // The water height at a point; false where there is no water.
    bool (*sampleHeight)(float x, float y, float z, bool deep, float* height);
    // The height and surface normal at a point.
    bool (*sampleHeightAndNormal)(float x, float y, float z, bool deep, float* height, CVec3* normal);
    static CBuoyancyWater Defaults();
};

// Whether an entity floats and with what upward impulse, from a 3 x 3 grid of water samples under its collision
// box. One object serves every call, so the routines are not re-entrant; results stay valid until the next call.
class CBuoyancy {
public:
    CVec3 position;
    CPlacementMatrix matrix;
    float baseHeight = 0.0f;
    float waterLevel = 0.0f;
    float buoyancyConstant = 0.0f;
    CVec3 boxMax;
    CVec3 boxMin;
    float sampleCount = 1.0f;
    uint8_t floating = 0;
    float halfExtent[3] = {};
    float axisScale[3] = {};
    uint8_t isBoat = 0;
    float submersion = 0.0f;
    CVec3 centre;

    static CBuoyancy ms_buoyancy;
    static CBuoyancyWater ms_water;

    // Whether the entity floats (always for a boat over water), with the point and vertical impulse; false without
    // water under it, outputs untouched.
    static bool Process(CPhysicalEntity* entity, CVec3& point, CVec3& impulse, float buoyancyConstant);
    // The same spread over the hull: adds to impulse.z and, unless noTurn's lowest bit is set, turns the entity by
    // each point's share.
    static bool ProcessWithForces(CPhysicalEntity* entity, CVec3& point, CVec3& impulse, uint32_t noTurn,
                                  float buoyancyConstant);

    void SetUpBox(CPhysicalEntity* entity);
    void SampleGrid(CPhysicalEntity* entity);
    float AddSample(float x, float y, float depth, float weight);
    void SpawnSplashes(CPhysicalEntity* entity, bool isPed, const CVec3& start, const CVec3& end,
                       const CVec3& outward);

private:
    bool Start(CPhysicalEntity* entity, float buoyancyConstant);
};
