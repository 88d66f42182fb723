#pragma once
#include <cstdint>

#include "Code/tasks/Task.h"

// INTERIM: task type 912, the roam family: every ordinary ped's default task. Until its own work lands the ped holds
// still under it; the police and riot variants are only marked.
class CTaskComplexRoam : public CTaskComplex {
public:
    enum : uint8_t { VARIANT_DEFAULT = 0, VARIANT_POLICE = 1, VARIANT_RIOT = 2 };

    int32_t moveMode;
    int32_t direction;   // compass direction 0..7
    uint8_t flag;
    float value;
    uint8_t variant = VARIANT_DEFAULT;

    CTaskComplexRoam(int32_t mode, int32_t compassDirection, uint8_t roamFlag, float roamValue)
        : moveMode(mode), direction(compassDirection), flag(roamFlag), value(roamValue)
    {
    }
    // The default roam task for the ped's type.
    static CTaskComplexRoam* CreateForPed(const CPedEntity* ped);

    CTask* Duplicate() const override;
    int32_t GetTypeId() const override { return 912; }
    CTask* MakeNextChild(CPedEntity* ped) override;
    CTask* MakeFirstChild(CPedEntity* ped) override;
    CTask* SuperviseChild(CPedEntity* ped) override;
};
static_assert(sizeof(CTaskComplexRoam) <= CEntityPools::kTaskSlotSize);
