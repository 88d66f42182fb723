#include "Code/peds/RescuePed.h"

namespace {
constexpr uint64_t kEntityFlagSecondPass = 1ull << 6;
}

CRescuePed::CRescuePed(int32_t type, int32_t model) : CPedEntity(type)
{
    SetModel(model);
    voiceEmitter.Setup(this);
}

CRescuePed::~CRescuePed() = default;

void CRescuePed::ControlStep()
{
    CPedEntity::ControlStep();
    if (HasFlag(kEntityFlagSecondPass) || pedState == PED_DEAD)
        return;
    // Rescue gear runs without an owner, twice a step while the ped is not dying.
    CurrentWeapon().Update(nullptr);
    if (pedState != PED_DIE)
        CurrentWeapon().Update(nullptr);
}
