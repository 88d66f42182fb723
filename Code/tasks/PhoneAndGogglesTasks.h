#pragma once
#include <cstdint>

#include "Code/tasks/Task.h"

// Type 1600: the ped puts its weapon away, takes out its phone, talks for a time (or, with a negative time, until
// HangUp) and puts the phone away again, restoring the weapon. A call interrupted by an event resumes 1000 ms after
// the phone was put away. A player keeps walking meanwhile.
class CTaskComplexUseMobilePhone : public CTaskComplex {
public:
    static constexpr int32_t kPhoneModel = 330;
    static constexpr int32_t kResumeWaitMs = 1000;

    int32_t talkTime;
    CTaskTimer timer;
    uint8_t interrupted = 0;
    uint8_t hungUp = 0;
    CPedEntity* phonePed = nullptr;   // the ped while its phone or its busy flags are out; not tracked

    explicit CTaskComplexUseMobilePhone(int32_t talkTimeMs) : talkTime(talkTimeMs) {}
    ~CTaskComplexUseMobilePhone() override;
    CTask* Duplicate() const override { return new CTaskComplexUseMobilePhone(talkTime); }
    int32_t GetTypeId() const override { return 1600; }
    bool RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event) override;
    void WriteSave() const override;
    CTask* MakeFirstChild(CPedEntity* ped) override;
    CTask* MakeNextChild(CPedEntity* ped) override;
    CTask* SuperviseChild(CPedEntity* ped) override;

    // Ends the call: the phone is put away.
    void HangUp(CPedEntity* ped);

private:
    bool ChildIsResumeWait() const;
    // Clears the two busy flags; with a weapon stored, also takes the phone away and gives the weapon back.
    void PutAway(CPedEntity* ped, bool restoreWeapon);
};
static_assert(sizeof(CTaskComplexUseMobilePhone) <= CEntityPools::kTaskSlotSize);

// Type 1604: the player puts goggles on or takes them off with one anim.
class CTaskComplexUseGoggles : public CTaskComplex {
public:
    CTaskComplexUseGoggles() = default;
    CTask* Duplicate() const override { return new CTaskComplexUseGoggles; }
    int32_t GetTypeId() const override { return 1604; }
    CTask* MakeFirstChild(CPedEntity* ped) override;
    CTask* MakeNextChild(CPedEntity* ped) override;
    CTask* SuperviseChild(CPedEntity* ped) override;
};
static_assert(sizeof(CTaskComplexUseGoggles) <= CEntityPools::kTaskSlotSize);

// A player holding an item keeps walking (running, not sprinting) under the player-control task.
void WalkWhileHoldingItem(CPedEntity* ped);
