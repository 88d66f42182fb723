#pragma once
#include <cstdint>

#include "Code/Core/PlacementMatrix.h"
#include "Code/vehicles/VehicleEntity.h"

// INTERIM: the motorbike and bicycle class; the lean that parent frames of attached entities read, and the
// traffic-made flag.
class CMotorbikeEntity : public CVehicleEntity {
public:
    CMotorbikeEntity(int32_t model, uint8_t creationSource, int32_t kind = 9) : CVehicleEntity(creationSource)
    {
        physicsClass = 9;
        vehicleKind = kind;
        SetModel(model);
    }
    // The two-wheeler's control step: for now only the road AI's part (re-routing, path-coupled traffic along its
    // link curve, the ped warnings) on top of the physical entity's step.
    void ControlStep() override;
    // INTERIM: the bike's leaning render matrix: its placement turned about its forward axis by its lean angle.
    static CPlacementMatrix ApplyLean(CVehicleEntity* bike);
    // INTERIM: settling the bike on the ground; it keeps the height it was given.
    void SettleOnGround() {}
    uint8_t madeByTraffic = 0;
};

// INTERIM: the bicycle: a two-wheeler of vehicle kind 10.
class CBicycleEntity : public CMotorbikeEntity {
public:
    CBicycleEntity(int32_t model, uint8_t creationSource) : CMotorbikeEntity(model, creationSource, 10) {}
};
