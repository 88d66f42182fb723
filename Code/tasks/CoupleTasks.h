#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"
#include "Code/tasks/Task.h"

class CPedEntity;
struct CAnimBlendAssociation;

// Type 1215: two street peds strolling together. The leader wanders and waits for the other when it falls behind;
// the other walks beside it. Close together they hold hands and now and then look at each other.
class CTaskComplexBeInCouple : public CTaskComplex {
public:
    enum : uint8_t { SIDE_NONE = 0, SIDE_RIGHT = 1, SIDE_LEFT = 2 };

    CPedEntity* partner = nullptr;   // tracked
    uint8_t leads;
    uint8_t holdHands;
    uint8_t lookAtEachOther;
    float maxDistance;               // ground plane; farther apart the couple breaks up
    uint8_t side = SIDE_NONE;        // the partner side of the last hand-hold request

    CTaskComplexBeInCouple(CPedEntity* other, uint8_t leader, uint8_t hands, uint8_t looks, float distance);
    ~CTaskComplexBeInCouple() override;
    CTask* Duplicate() const override;
    int32_t GetTypeId() const override { return 1215; }
    // Always agrees; a hurt or a shot near one of the two is passed on to the other.
    bool RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event) override;
    CTask* MakeNextChild(CPedEntity* ped) override;
    CTask* MakeFirstChild(CPedEntity* ped) override;
    CTask* SuperviseChild(CPedEntity* ped) override;

    static void CancelArms(CPedEntity* ped);
};

// Type 1208: walks beside the partner at an offset in the partner's own frame, pacing both walk anims.
class CTaskComplexWalkAlongside : public CTaskComplex {
public:
    static constexpr float kMinWalkSpeed = 0.85f;
    static constexpr float kMaxWalkSpeed = 1.25f;
    static constexpr float kSpeedStep = 0.0125f;

    CPedEntity* partner = nullptr;   // tracked
    float maxDistance;
    CVec3 offset{0.0f, 0.0f, 0.0f};  // x along the partner's right vector

    CTaskComplexWalkAlongside(CPedEntity* other, float distance);
    ~CTaskComplexWalkAlongside() override;
    CTask* Duplicate() const override { return new CTaskComplexWalkAlongside(partner, maxDistance); }
    int32_t GetTypeId() const override { return 1208; }
    CTask* MakeNextChild(CPedEntity* ped) override;
    CTask* MakeFirstChild(CPedEntity* ped) override;
    CTask* SuperviseChild(CPedEntity* ped) override;

    CTask* SeekChild() const;
    // A walk speed moved one step toward the ped's natural one, or set to it when within 0.013.
    static void StepTowardNaturalSpeed(CPedEntity* ped, CAnimBlendAssociation* walk);
};

// Type 1213: the leader stands and waits until the partner is back at its place beside it, or the wait runs out.
class CTaskComplexWaitForPartner : public CTaskComplex {
public:
    CPedEntity* partner = nullptr;   // tracked
    float arrivalDistance;
    int32_t waitTime;                // ms
    uint8_t facePartner;
    CTaskTimer waitTimer;
    int32_t frames = 0;              // 0..10, for the turning

    CTaskComplexWaitForPartner(CPedEntity* other, float arrival, int32_t waitMs, uint8_t face);
    ~CTaskComplexWaitForPartner() override;
    CTask* Duplicate() const override;
    int32_t GetTypeId() const override { return 1213; }
    bool RequestAbort(CPedEntity*, AbortUrgency, const CEvent*) override { return true; }
    CTask* MakeNextChild(CPedEntity*) override { return nullptr; }
    CTask* MakeFirstChild(CPedEntity* ped) override;
    CTask* SuperviseChild(CPedEntity* ped) override;
};

static_assert(sizeof(CTaskComplexBeInCouple) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskComplexWalkAlongside) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskComplexWaitForPartner) <= CEntityPools::kTaskSlotSize);
