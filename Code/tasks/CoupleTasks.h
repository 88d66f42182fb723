#pragma once
#include <cstdint>

#include "Code/tasks/Task.h"

class CPedEntity;

// INTERIM: task type 1215, a ped walking with its partner; the partner is kept, the ped holds still under it.
class CTaskComplexBeInCouple : public CTaskComplex {
public:
    CPedEntity* partner;   // not tracked until the couple's own work lands
    uint8_t role;          // 1 the faster walker who leads
    uint8_t a;
    uint8_t b;
    float distance;

    CTaskComplexBeInCouple(CPedEntity* other, uint8_t coupleRole, uint8_t argA, uint8_t argB, float dist)
        : partner(other), role(coupleRole), a(argA), b(argB), distance(dist)
    {
    }
    CTask* Duplicate() const override { return new CTaskComplexBeInCouple(partner, role, a, b, distance); }
    int32_t GetTypeId() const override { return 1215; }
    CTask* MakeNextChild(CPedEntity* ped) override;
    CTask* MakeFirstChild(CPedEntity* ped) override;
    CTask* SuperviseChild(CPedEntity*) override { return child; }
};
static_assert(sizeof(CTaskComplexBeInCouple) <= CEntityPools::kTaskSlotSize);
