#pragma once
#include <cstdint>

#include "Code/vehicles/VehicleEntity.h"

// INTERIM: the boat class; a vehicle of physics class 5 and its model, with no water handling yet.
class CBoatEntity : public CVehicleEntity {
public:
    CBoatEntity(int32_t model, uint8_t creationSource) : CVehicleEntity(creationSource)
    {
        physicsClass = 5;
        vehicleKind = 5;
        SetModel(model);
    }
};
