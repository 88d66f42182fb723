#pragma once
#include <cstdint>

#include "Code/tasks/Task.h"

class CAttractorPoint;
class CWorldEntity;
struct C2dEffect;

// INTERIM: type 233, using an attractor: registering the ped at the attractor and running the task the attractor
// holds for it. The registry side is not built, so only the fields and the copy are kept and the task ends at once.
class CTaskComplexUseAttractor : public CTaskComplex {
public:
    const C2dEffect* effect;
    CWorldEntity* entity = nullptr;        // tracked; null for a script effect
    CAttractorPoint* attractor = nullptr;
    CPedEntity* ped = nullptr;             // tracked
    int32_t mode = 4;
    uint8_t blocked = 0;

    CTaskComplexUseAttractor(const C2dEffect* effect, CWorldEntity* entity);
    ~CTaskComplexUseAttractor() override;
    CTask* Duplicate() const override { return new CTaskComplexUseAttractor(effect, entity); }
    int32_t GetTypeId() const override { return 233; }
    // INTERIM: no registration yet, so no child.
    CTask* MakeFirstChild(CPedEntity*) override { return nullptr; }
    // INTERIM: see MakeFirstChild.
    CTask* MakeNextChild(CPedEntity*) override { return nullptr; }
    // INTERIM: the child stays.
    CTask* SuperviseChild(CPedEntity*) override { return child; }
};

static_assert(sizeof(CTaskComplexUseAttractor) <= CEntityPools::kTaskSlotSize);
