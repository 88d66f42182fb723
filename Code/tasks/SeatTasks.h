#pragma once
#include <cstdint>

#include "Code/tasks/Task.h"

// Sitting on a bench or on steps: sit down, sit a while looking about, get up. A step seat plays the three anims of
// the streamed "attractors" block, a plain seat those of the default group.

// Type 220: the sit-down anim; ends when it has played.
class CTaskSimpleSitDown : public CTaskSimple {
public:
    uint8_t stepSeat;
    uint8_t done = 0;
    CAnimBlendAssociation* anim = nullptr;

    explicit CTaskSimpleSitDown(uint8_t step) : stepSeat(step) {}
    ~CTaskSimpleSitDown() override;
    CTask* Duplicate() const override { return new CTaskSimpleSitDown(stepSeat); }
    int32_t GetTypeId() const override { return 220; }
    // Immediate: the anim goes at once; urgent: the anim is left to play; asked: it fades and the step refuses.
    bool RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event) override;
    // Type id, step seat (1 byte).
    void WriteSave() const override;
    bool Perform(CPedEntity* ped) override;
};

// Type 222: the get-up anim; the same as the sit-down with the other anims.
class CTaskSimpleGetUpFromSeat : public CTaskSimple {
public:
    uint8_t stepSeat;
    uint8_t done = 0;
    CAnimBlendAssociation* anim = nullptr;

    explicit CTaskSimpleGetUpFromSeat(uint8_t step) : stepSeat(step) {}
    ~CTaskSimpleGetUpFromSeat() override;
    CTask* Duplicate() const override { return new CTaskSimpleGetUpFromSeat(stepSeat); }
    int32_t GetTypeId() const override { return 222; }
    bool RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event) override;
    // Type id, step seat (1 byte).
    void WriteSave() const override;
    bool Perform(CPedEntity* ped) override;
};

// Type 221: sits in the idle anim for the duration, now and then looking at a ped ahead or at a point near it.
class CTaskSimpleSitIdle : public CTaskSimple {
public:
    uint8_t stepSeat;
    int32_t duration;   // ms
    CAnimBlendAssociation* anim = nullptr;
    CTaskTimer timer;

    CTaskSimpleSitIdle(int32_t durationMs, uint8_t step) : stepSeat(step), duration(durationMs) {}
    ~CTaskSimpleSitIdle() override;
    CTask* Duplicate() const override { return new CTaskSimpleSitIdle(duration, stepSeat); }
    int32_t GetTypeId() const override { return 221; }
    // Immediate: the anim and the look-at go at once; otherwise the idle ends at its next step and refuses now.
    bool RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event) override;
    // Type id, duration, step seat (1 byte).
    void WriteSave() const override;
    bool Perform(CPedEntity* ped) override;
};

// Type 223: sits down (unless placed on the seat already), sits for the duration and gets up. A step seat first
// holds still until the "attractors" block is loaded and keeps a reference on it while the task lives.
class CTaskComplexSit : public CTaskComplex {
public:
    int32_t duration;   // ms
    uint8_t stepSeat;
    uint8_t alreadySeated;
    uint8_t blockHeld = 0;

    // The duration a script asking for -1 gets.
    static constexpr int32_t kScriptDefaultMs = 20000;

    CTaskComplexSit(int32_t durationMs, uint8_t step, uint8_t seated)
        : duration(durationMs), stepSeat(step), alreadySeated(seated)
    {
    }
    ~CTaskComplexSit() override;
    CTask* Duplicate() const override { return new CTaskComplexSit(duration, stepSeat, alreadySeated); }
    int32_t GetTypeId() const override { return 223; }
    // Immediate requests go to the child; the others end the idle so that the ped gets up first, and refuse.
    bool RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event) override;
    // Type id, duration, step seat (1 byte), already seated (1 byte).
    void WriteSave() const override;
    CTask* MakeFirstChild(CPedEntity* ped) override;
    CTask* MakeNextChild(CPedEntity* ped) override;
    CTask* SuperviseChild(CPedEntity* ped) override;
};

static_assert(sizeof(CTaskSimpleSitDown) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskSimpleGetUpFromSeat) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskSimpleSitIdle) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskComplexSit) <= CEntityPools::kTaskSlotSize);
