#include "Code/vehicles/MotorbikeEntity.h"

// INTERIM: the lean is the vehicle's stored angle; nothing is written to the render object yet.
CPlacementMatrix CMotorbikeEntity::ApplyLean(CVehicleEntity* bike)
{
    CPlacementMatrix lean;
    lean.MakeRotationY(bike->leanAngle);
    return MultiplyMatrices(bike->GetFullMatrix(), lean);
}

// INTERIM: the road AI's part of the two-wheeler's control step.
void CMotorbikeEntity::ControlStep()
{
    RoadAiControlStep(false);
}
