#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"
#include "Code/tasks/Task.h"

class CWorldEntity;
class CVehicleEntity;
struct CAnimBlendAssociation;

// Getting out of the way: a quick step back from an entity, or a dive to the side, lying a moment and getting up.

// Type 501: plays "EV_step" once, holding its last frame until it fades.
class CTaskSimpleEvadeStep : public CTaskSimple {
public:
    CWorldEntity* entity = nullptr;   // tracked
    bool finished = false;
    CAnimBlendAssociation* anim = nullptr;   // not owned

    explicit CTaskSimpleEvadeStep(CWorldEntity* from);
    ~CTaskSimpleEvadeStep() override;
    CTask* Duplicate() const override { return new CTaskSimpleEvadeStep(entity); }
    int32_t GetTypeId() const override { return 501; }
    bool RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event) override;
    void WriteSave() const override;
    bool Perform(CPedEntity* ped) override;
    static void OnAnimFinished(CAnimBlendAssociation* association, void* task);
};

// Type 502: faces the entity, then steps back from it.
class CTaskComplexEvadeStep : public CTaskComplex {
public:
    CVec3 direction;                  // unit, away from the entity
    CWorldEntity* entity = nullptr;   // tracked

    CTaskComplexEvadeStep(CWorldEntity* from, const CVec3& away);
    ~CTaskComplexEvadeStep() override;
    CTask* Duplicate() const override { return new CTaskComplexEvadeStep(entity, direction); }
    int32_t GetTypeId() const override { return 502; }
    void WriteSave() const override;
    CTask* MakeFirstChild(CPedEntity* ped) override;
    CTask* MakeNextChild(CPedEntity* ped) override;
    CTask* SuperviseChild(CPedEntity*) override { return child; }
};

// Type 503: plays "EV_dive" once.
class CTaskSimpleEvadeDive : public CTaskSimple {
public:
    CVehicleEntity* vehicle = nullptr;   // tracked, may be none
    bool finished = false;
    CAnimBlendAssociation* anim = nullptr;   // not owned

    explicit CTaskSimpleEvadeDive(CVehicleEntity* danger);
    ~CTaskSimpleEvadeDive() override;
    CTask* Duplicate() const override { return new CTaskSimpleEvadeDive(vehicle); }
    int32_t GetTypeId() const override { return 503; }
    bool RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event) override;
    void WriteSave() const override;
    bool Perform(CPedEntity* ped) override;
    static void OnAnimFinished(CAnimBlendAssociation* association, void* task);
};

// Type 504: (a turn toward the dive direction,) the dive, lying for the lying time, a quarter turn and getting up.
class CTaskComplexEvadeDive : public CTaskComplex {
public:
    CVehicleEntity* vehicle = nullptr;   // tracked, may be none
    int32_t lyingTime;                   // ms
    CVec3 direction;                     // only x and y are used
    uint8_t turnFirst;

    CTaskComplexEvadeDive(CVehicleEntity* danger, int32_t lyingMs, const CVec3& diveDirection, uint8_t turn);
    ~CTaskComplexEvadeDive() override;
    CTask* Duplicate() const override { return new CTaskComplexEvadeDive(vehicle, lyingTime, direction, turnFirst); }
    int32_t GetTypeId() const override { return 504; }
    bool RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event) override;
    void WriteSave() const override;
    CTask* MakeFirstChild(CPedEntity* ped) override;
    CTask* MakeNextChild(CPedEntity* ped) override;
    CTask* SuperviseChild(CPedEntity*) override { return child; }
};

// Type 513: the dive that finds its own direction from what the ped is mounted on, dismounting it first.
class CTaskComplexDiveAway : public CTaskComplexEvadeDive {
public:
    explicit CTaskComplexDiveAway(int32_t lyingMs) : CTaskComplexEvadeDive(nullptr, lyingMs, CVec3(0.0f, 0.0f, 0.0f), 1)
    {
    }
    CTask* Duplicate() const override { return new CTaskComplexDiveAway(lyingTime); }
    int32_t GetTypeId() const override { return 513; }
    void WriteSave() const override;
    CTask* MakeFirstChild(CPedEntity* ped) override;
    CTask* MakeNextChild(CPedEntity* ped) override;
};

// The outward normal of the side of the entity's box the ped stands at; zero for an unknown side.
CVec3 SideNormalOfEntityBox(const CPedEntity* ped, const CWorldEntity* entity);

static_assert(sizeof(CTaskSimpleEvadeStep) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskComplexEvadeStep) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskSimpleEvadeDive) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskComplexEvadeDive) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskComplexDiveAway) <= CEntityPools::kTaskSlotSize);
