#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"
#include "Code/tasks/Task.h"

class CPedEntity;
class CWorldEntity;

// Type 1210: the ped turns to another, looks at it, waits a moment, flashes a gang hand sign and may add a talk
// gesture.
class CTaskComplexSignalAtPed : public CTaskComplex {
public:
    CPedEntity* target = nullptr;   // tracked
    int32_t holdTime;               // ms before the sign; -1: 0..1999 drawn when the wait starts
    uint8_t talk;
    uint8_t animsHeld = 0;          // a reference on the "gangs" block

    CTaskComplexSignalAtPed(CPedEntity* other, int32_t holdMs, uint8_t talkFlag);
    ~CTaskComplexSignalAtPed() override;
    CTask* Duplicate() const override { return new CTaskComplexSignalAtPed(target, holdTime, talk); }
    int32_t GetTypeId() const override { return 1210; }
    CTask* MakeFirstChild(CPedEntity* ped) override;
    CTask* MakeNextChild(CPedEntity* ped) override;
    CTask* SuperviseChild(CPedEntity* ped) override;
};

// Type 1211: two peds standing close hand a carried bottle or cigarette over; the giver and the receiver each run
// one, and the receiver takes the object when the hand-over time is up.
class CTaskComplexPassObject : public CTaskComplex {
public:
    static constexpr int32_t kHandOverMs = 1000;

    CPedEntity* partner = nullptr;   // tracked
    uint8_t giver;
    CVec3 point{0.0f, 0.0f, 0.0f};   // where the right arm points
    CTaskTimer handOverTimer;
    CWorldEntity* object = nullptr;  // tracked

    CTaskComplexPassObject(CPedEntity* other, uint8_t givesObject);
    ~CTaskComplexPassObject() override;
    CTask* Duplicate() const override { return new CTaskComplexPassObject(partner, giver); }
    int32_t GetTypeId() const override { return 1211; }
    bool RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event) override;
    CTask* MakeFirstChild(CPedEntity* ped) override;
    CTask* MakeNextChild(CPedEntity* ped) override;
    CTask* SuperviseChild(CPedEntity* ped) override;
};

// Type 1219: the ped turns to the player and nods (1) or shakes its head to the player's invitation.
class CTaskComplexAnswerInvite : public CTaskComplex {
public:
    static constexpr int32_t kWaitStepMs = 250;
    static constexpr int32_t kMaxWaitSteps = 10;

    uint8_t answer;
    uint8_t animsHeld = 0;
    int32_t waitCount = 0;   // hold steps spent waiting for the block

    explicit CTaskComplexAnswerInvite(uint8_t yes) : answer(yes) {}
    ~CTaskComplexAnswerInvite() override;
    CTask* Duplicate() const override { return new CTaskComplexAnswerInvite(answer); }
    int32_t GetTypeId() const override { return 1219; }
    // The answer.
    void WriteSave() const override;
    bool RequestAbort(CPedEntity*, AbortUrgency, const CEvent*) override { return true; }
    CTask* MakeFirstChild(CPedEntity* ped) override;
    CTask* MakeNextChild(CPedEntity* ped) override;
    CTask* SuperviseChild(CPedEntity* ped) override;
};

static_assert(sizeof(CTaskComplexSignalAtPed) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskComplexPassObject) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskComplexAnswerInvite) <= CEntityPools::kTaskSlotSize);
