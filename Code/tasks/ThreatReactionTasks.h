#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"
#include "Code/tasks/Task.h"

// Type 600: a passer-by who noticed a body pauses, walks up to it, looks at it, reacts, looks round and walks back.
class CTaskComplexInvDeadPed : public CTaskComplex {
public:
    static constexpr int32_t kTypeId = 600;
    static constexpr float kStandOff = 2.0f;

    CPedEntity* deadPed = nullptr;   // tracked
    CVec3 walkPoint{0.0f, 0.0f, 0.0f};
    float faceHeading = 0.0f;
    CVec3 startPoint{0.0f, 0.0f, 0.0f};
    int32_t lookTime = 0;            // ms

    explicit CTaskComplexInvDeadPed(CPedEntity* body);
    ~CTaskComplexInvDeadPed() override;
    CTask* Duplicate() const override { return new CTaskComplexInvDeadPed(deadPed); }
    int32_t GetTypeId() const override { return kTypeId; }
    void WriteSave() const override;
    CTask* MakeFirstChild(CPedEntity* ped) override;
    CTask* MakeNextChild(CPedEntity* ped) override;
    CTask* SuperviseChild(CPedEntity* ped) override;

    // The point 2 units from the body on the ped's side, at the body's height.
    CVec3 WalkPointFor(const CPedEntity* ped) const;
};

// Type 601: a ped the player aims at gets out of its vehicle, faces the player and either raises its hands and then
// walks off, or cowers and then flees.
class CTaskComplexReactToGunAimedAt : public CTaskComplex {
public:
    static constexpr int32_t kTypeId = 601;
    static constexpr int32_t kRoamMs = 10000;

    CPedEntity* aimer = nullptr;   // tracked
    CTaskTimer timer;

    explicit CTaskComplexReactToGunAimedAt(CPedEntity* aimedBy);
    ~CTaskComplexReactToGunAimedAt() override;
    CTask* Duplicate() const override { return new CTaskComplexReactToGunAimedAt(aimer); }
    int32_t GetTypeId() const override { return kTypeId; }
    void WriteSave() const override;
    CTask* MakeFirstChild(CPedEntity* ped) override;
    CTask* MakeNextChild(CPedEntity* ped) override;
    CTask* SuperviseChild(CPedEntity* ped) override;
};

// Type 602: bursts at the target until the watched ped comes within range, dies or goes, or 20000 ms pass.
class CTaskComplexFireAtUntilClose : public CTaskComplex {
public:
    static constexpr int32_t kTypeId = 602;
    static constexpr int32_t kGiveUpMs = 20000;

    float range;
    CPedEntity* target = nullptr;    // tracked
    CPedEntity* watched = nullptr;   // tracked
    CTaskTimer timer;

    CTaskComplexFireAtUntilClose(CPedEntity* shotAt, CPedEntity* watchedPed, float closeRange);
    ~CTaskComplexFireAtUntilClose() override;
    CTask* Duplicate() const override { return new CTaskComplexFireAtUntilClose(target, watched, range); }
    int32_t GetTypeId() const override { return kTypeId; }
    void WriteSave() const override;
    CTask* MakeFirstChild(CPedEntity* ped) override;
    CTask* MakeNextChild(CPedEntity* ped) override;
    CTask* SuperviseChild(CPedEntity*) override { return child; }
};

// Task-type tests for the event code: the gun tasks (1019, 1020, 1021) are a threat of level 4, anything else 1.
int32_t TaskThreatLevel(const CTask* task);
void TaskIsGunTask(const CTask* task, bool& yes, bool& second);
void TaskIsOtherThreat(const CTask* task, bool& yes, bool& second);

static_assert(sizeof(CTaskComplexInvDeadPed) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskComplexReactToGunAimedAt) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskComplexFireAtUntilClose) <= CEntityPools::kTaskSlotSize);
