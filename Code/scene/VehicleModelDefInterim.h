#pragma once
#include <cstdint>

#include "Code/scene/ClumpModelDef.h"

// INTERIM: the vehicle model definition, only its model type, vehicle type and the display name's text key.
class CVehicleModelDef : public CClumpModelDef {
public:
    int32_t vehicleType = 0;     // 0 car, 3 helicopter, 4 plane, 5 boat, ...
    char displayNameKey[8] = {}; // text key of the display name

    int32_t GetModelType() const override { return 6; }
};
