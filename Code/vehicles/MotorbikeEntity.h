#pragma once

#include "Code/Core/PlacementMatrix.h"
#include "Code/vehicles/VehicleEntity.h"

// INTERIM: the motorbike and bicycle class; only the lean that parent frames of attached entities read.
class CMotorbikeEntity : public CVehicleEntity {
public:
    // INTERIM: the bike's leaning render matrix: its placement turned about its forward axis by its lean angle.
    static CPlacementMatrix ApplyLean(CVehicleEntity* bike);
};
