#include "Code/vehicles/CarEntity.h"

CCarEntity::CCarEntity(int32_t model, uint8_t creationSource, uint8_t, int32_t kind) : CVehicleEntity(creationSource)
{
    physicsClass = kind == 11 ? 11 : 0;
    vehicleKind = kind;
    SetModel(model);
}
