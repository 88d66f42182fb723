#pragma once
#include <cstdint>

#include "Code/tasks/Task.h"

// Type 515: frees a ped caught off the ground: holding still, a jump that never climbs, a short flight on foot; a
// ped to be toppled is knocked over first. A player can turn with the stick and jump out.
class CTaskComplexStuckResponse : public CTaskComplex {
public:
    CTaskComplexStuckResponse() = default;
    CTask* Duplicate() const override { return new CTaskComplexStuckResponse; }
    int32_t GetTypeId() const override { return 515; }
    CTask* MakeFirstChild(CPedEntity* ped) override;
    CTask* MakeNextChild(CPedEntity* ped) override;
    CTask* SuperviseChild(CPedEntity* ped) override;

    CTask* BuildChild(int32_t type, CPedEntity* ped);
};
static_assert(sizeof(CTaskComplexStuckResponse) <= CEntityPools::kTaskSlotSize);
