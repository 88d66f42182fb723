#pragma once
#include <cstdint>

#include "Code/Core/WorldEntity.h"
#include "Code/tasks/Task.h"

// What a ped on foot does in the frame a moving vehicle hits it.

// INTERIM: type 505, the reaction to a vehicle's hit: the vehicle (tracked) and the impact strength are kept; a leaf
// that ends at its first step and always agrees to stop. No reaction is chosen yet.
class CTaskComplexHitByVehicle : public CTaskSimple {
public:
    CTaskComplexHitByVehicle(CWorldEntity* hitter, float strength) : strength(strength)
    {
        vehicle = hitter ? hitter->TrackPointer(&vehicle) : nullptr;
    }
    ~CTaskComplexHitByVehicle() override
    {
        if (vehicle)
            vehicle->UntrackPointer(&vehicle);
    }
    CTask* Duplicate() const override { return new CTaskComplexHitByVehicle(vehicle, strength); }
    int32_t GetTypeId() const override { return 505; }
    bool RequestAbort(CPedEntity*, AbortUrgency, const CEvent*) override { return true; }
    bool Perform(CPedEntity*) override { return true; }

    CWorldEntity* vehicle = nullptr;   // tracked
    float strength;
    int32_t lyingTime = 1000;
};

static_assert(sizeof(CTaskComplexHitByVehicle) <= CEntityPools::kTaskSlotSize);
