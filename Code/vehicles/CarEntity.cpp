#include "Code/vehicles/CarEntity.h"

CCarEntity::CCarEntity(int32_t model, uint8_t creationSource, uint8_t, int32_t kind) : CVehicleEntity(creationSource)
{
    physicsClass = kind == 11 ? 11 : 0;
    vehicleKind = kind;
    SetModel(model);
}

// INTERIM: the road AI's part of the car's control step.
void CCarEntity::ControlStep()
{
    RoadAiControlStep(true);
}
