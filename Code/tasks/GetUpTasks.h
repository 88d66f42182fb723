#pragma once
#include <cstdint>

#include "Code/tasks/Task.h"

struct CAnimBlendAssociation;

// Getting a lying ped back on its feet, and knocking it down first.

// Type 205: plays the get-up anim once nothing lies on the ped; while a vehicle pins it down it hurts the ped.
class CTaskSimpleStandUp : public CTaskSimple {
public:
    bool animOver = false;
    bool done = false;
    CAnimBlendAssociation* anim = nullptr;   // not owned

    CTaskSimpleStandUp() = default;
    ~CTaskSimpleStandUp() override;
    CTask* Duplicate() const override { return new CTaskSimpleStandUp; }
    int32_t GetTypeId() const override { return 205; }
    bool RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event) override;
    bool Perform(CPedEntity* ped) override;
    // Starts the get-up anim unless a vehicle keeps the ped down; true when it started.
    bool StartAnim(CPedEntity* ped);
    static void OnAnimFinished(CAnimBlendAssociation* association, void* task);

private:
    void HurtUnderVehicle(CPedEntity* ped, CWorldEntity* vehicle) const;
    // Lets the anim go without ending it.
    void CutAnim();
};

// Type 206: the get-up step, then an instant in the idle.
class CTaskComplexStandUp : public CTaskComplex {
public:
    CTask* Duplicate() const override { return new CTaskComplexStandUp; }
    int32_t GetTypeId() const override { return 206; }
    CTask* MakeFirstChild(CPedEntity*) override { return new CTaskSimpleStandUp; }
    CTask* MakeNextChild(CPedEntity* ped) override;
    CTask* SuperviseChild(CPedEntity*) override { return child; }
};

// Type 207: lies in a knock-down anim, then for the lying time once the ped is on the ground. Anim id 191 takes over
// a bike fall anim already playing.
class CTaskSimpleKnockedDown : public CTaskSimple {
public:
    bool animFinished = false;
    int32_t animId;
    int32_t animGroup;
    CAnimBlendAssociation* anim = nullptr;   // not owned
    uint32_t lyingTime;                      // ms after the anim
    uint32_t timeLeft;

    CTaskSimpleKnockedDown(int32_t id, int32_t group, uint32_t lyingMs)
        : animId(id), animGroup(group), lyingTime(lyingMs), timeLeft(lyingMs)
    {
    }
    ~CTaskSimpleKnockedDown() override;
    CTask* Duplicate() const override { return new CTaskSimpleKnockedDown(animId, animGroup, lyingTime); }
    int32_t GetTypeId() const override { return 207; }
    bool RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event) override;
    bool Perform(CPedEntity* ped) override;
    void StartAnim(CPedEntity* ped);
    // Keeps a thrown or falling player's fall pose going in the air and slows it on touching the ground.
    void UpdateFallAnims(CPedEntity* ped);
    static void OnAnimFinished(CAnimBlendAssociation* association, void* task);
};

// Type 208: knocked down, lying for a time, then getting up.
class CTaskComplexKnockedDown : public CTaskComplex {
public:
    int32_t animId;
    int32_t animGroup;
    int32_t lyingTime;   // ms

    CTaskComplexKnockedDown(int32_t id, int32_t group, int32_t lyingMs) : animId(id), animGroup(group), lyingTime(lyingMs)
    {
    }
    // By the side the blow came from: 0 front, 1 left, 2 back, 3 right.
    CTaskComplexKnockedDown(int32_t side, int32_t lyingMs);
    CTask* Duplicate() const override { return new CTaskComplexKnockedDown(animId, animGroup, lyingTime); }
    int32_t GetTypeId() const override { return 208; }
    bool RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event) override;
    void WriteSave() const override;
    CTask* MakeFirstChild(CPedEntity* ped) override;
    CTask* MakeNextChild(CPedEntity* ped) override;
    CTask* SuperviseChild(CPedEntity*) override { return child; }

    void SetDownTime(int32_t ms);
    bool IsLyingDown() const;
};

// Type 209: lies in a knock-down anim for good.
class CTaskComplexLieDown : public CTaskComplex {
public:
    int32_t animId;
    int32_t animGroup;

    CTaskComplexLieDown(int32_t id, int32_t group) : animId(id), animGroup(group) {}
    CTask* Duplicate() const override { return new CTaskComplexLieDown(animId, animGroup); }
    int32_t GetTypeId() const override { return 209; }
    bool RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event) override;
    void WriteSave() const override;
    CTask* MakeFirstChild(CPedEntity* ped) override;
    CTask* MakeNextChild(CPedEntity*) override { return nullptr; }
    CTask* SuperviseChild(CPedEntity*) override { return child; }
};

static_assert(sizeof(CTaskSimpleStandUp) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskSimpleKnockedDown) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskComplexKnockedDown) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskComplexLieDown) <= CEntityPools::kTaskSlotSize);
