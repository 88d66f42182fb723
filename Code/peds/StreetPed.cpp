#include "Code/peds/StreetPed.h"

namespace {
constexpr uint64_t kEntityFlagSecondPass = 1ull << 6;
}

CStreetPed::CStreetPed(int32_t type, int32_t model) : CPedEntity(type)
{
    SetModel(model);
    voiceEmitter.Setup(this);
}

CStreetPed::~CStreetPed() = default;

void CStreetPed::ControlStep()
{
    // A ped owned by its creator is driven entirely from outside.
    if (creatorKind == PED_CREATOR_OWNED)
        return;
    CPedEntity::ControlStep();
    if (!HasFlag(kEntityFlagSecondPass) && pedState != PED_DEAD)
        CurrentWeapon().Update(this);
}
