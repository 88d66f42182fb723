#pragma once
#include <cstdint>

class CBuildingEntity;
class CInterior;
class CPedEntity;
struct CInteriorInfoPoint;

// INTERIM: a procedural interior group: up to 8 furnished interiors and the peds the group created (in a shop the
// first is the shopkeeper); filled in by whoever builds it (the group code does not exist yet).
class CInteriorGroup {
public:
    static constexpr int32_t kMaxInteriors = 8;
    static constexpr int32_t kMaxPeds = 16;

    CBuildingEntity* building = nullptr;   // the building the rooms belong to
    CInterior* interiors[kMaxInteriors] = {};
    int32_t interiorCount = 0;
    CPedEntity* peds[kMaxPeds] = {};
    int32_t pedCount = 0;

    // The nearest free point of the type (-1 any) within the radius among the interiors containing the position.
    bool FindNearestFreePoint(int32_t type, CInteriorInfoPoint** point, CInterior** interior, float* distanceSq,
                              float x, float y, float z, float radius);
    // A random free point of the type among the group's interiors; false (point null) when none.
    bool PickRandomFreePoint(int32_t type, CInteriorInfoPoint** point, CInterior** interior);
    CPedEntity* MemberPed(int32_t index) const
    {
        return index >= 0 && index < pedCount ? peds[index] : nullptr;
    }
};
