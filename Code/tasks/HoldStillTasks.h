#pragma once
#include <cstdint>

#include "Code/tasks/Task.h"

// Holding still and the small ped-state steps: leaves whose AlignPed does nothing and whose SuspendTimer leaves their
// timers running.

// Type 203, the filler step of the task system: the ped stands still in its idle anim for the duration (never when
// endless), or until the idle anim is fully in (finish on idle). Every ped starts with an endless one in its default
// slot; (N, 0, 0, 8.0) is the usual timed wait.
class CTaskSimpleHoldStill : public CTaskSimple {
public:
    int32_t duration;        // negative: the timer is never started, so the task never ends by time
    CTaskTimer timer;
    uint8_t endless;
    uint8_t finishOnIdle;
    float blendDelta;        // of the idle anim

    CTaskSimpleHoldStill(int32_t durationMs, uint8_t endlessHold, uint8_t finishOnIdleAnim, float blend)
        : duration(durationMs), endless(endlessHold), finishOnIdle(finishOnIdleAnim), blendDelta(blend)
    {
    }
    CTask* Duplicate() const override;
    int32_t GetTypeId() const override { return 203; }
    // Always agrees; asked politely, a timed hold ends at its next step.
    bool RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event) override;
    bool Perform(CPedEntity* ped) override;
};

// Type 204: sets the ped's stay-in-place flag to the value and ends.
class CTaskSimpleSetStayInPlace : public CTaskSimple {
public:
    uint8_t value;

    explicit CTaskSimpleSetStayInPlace(uint8_t on) : value(on) {}
    CTask* Duplicate() const override { return new CTaskSimpleSetStayInPlace(value); }
    int32_t GetTypeId() const override { return 204; }
    bool RequestAbort(CPedEntity*, AbortUrgency, const CEvent*) override { return true; }
    void WriteSave() const override;
    bool Perform(CPedEntity* ped) override;
};

// Type 276: sets the ped's no-taunts flag to the value and ends.
class CTaskSimpleSetNoTaunts : public CTaskSimple {
public:
    uint8_t value;

    explicit CTaskSimpleSetNoTaunts(uint8_t on) : value(on) {}
    CTask* Duplicate() const override { return new CTaskSimpleSetNoTaunts(value); }
    int32_t GetTypeId() const override { return 276; }
    bool RequestAbort(CPedEntity*, AbortUrgency, const CEvent*) override { return true; }
    void WriteSave() const override;
    bool Perform(CPedEntity* ped) override;
};

// Type 1306, the crouch switch: starts (1), stops (0) or toggles (-1) the ped's crouch in secondary slot 1; ends at
// once.
class CTaskSimpleSetCrouch : public CTaskSimple {
public:
    int32_t mode;

    explicit CTaskSimpleSetCrouch(int32_t crouchMode) : mode(crouchMode) {}
    CTask* Duplicate() const override { return new CTaskSimpleSetCrouch(mode); }
    int32_t GetTypeId() const override { return 1306; }
    bool RequestAbort(CPedEntity*, AbortUrgency, const CEvent*) override { return true; }
    void WriteSave() const override;
    bool Perform(CPedEntity* ped) override;
};

// Type 219: the out-of-breath idle ("idle_tired") for the duration.
class CTaskSimpleTiredIdle : public CTaskSimple {
public:
    int32_t duration;
    CTaskTimer timer;
    CAnimBlendAssociation* anim = nullptr;   // only compared with the clump's own association, never followed

    explicit CTaskSimpleTiredIdle(int32_t durationMs) : duration(durationMs) {}
    CTask* Duplicate() const override { return new CTaskSimpleTiredIdle(duration); }
    int32_t GetTypeId() const override { return 219; }
    // Blends its anim out; always agrees.
    bool RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event) override;
    void WriteSave() const override;
    bool Perform(CPedEntity* ped) override;
};

// Type 228: turns the ped about with "TURN_180"; it cannot be stopped and ends when the anim has played.
class CTaskSimpleTurn180 : public CTaskSimple {
public:
    uint8_t done = 0;
    CAnimBlendAssociation* anim = nullptr;

    CTaskSimpleTurn180() = default;
    ~CTaskSimpleTurn180() override;
    CTask* Duplicate() const override { return new CTaskSimpleTurn180; }
    int32_t GetTypeId() const override { return 228; }
    bool RequestAbort(CPedEntity*, AbortUrgency, const CEvent*) override { return false; }
    bool Perform(CPedEntity* ped) override;

private:
    static void TurnFinishedCB(CAnimBlendAssociation* association, void* task);
};

// Type 239: a fixed pause of 2000 ms from its first step.
class CTaskSimpleShortPause : public CTaskSimple {
public:
    static constexpr int32_t kPauseMs = 2000;
    CTaskTimer timer;

    CTaskSimpleShortPause() = default;
    CTask* Duplicate() const override { return new CTaskSimpleShortPause; }
    int32_t GetTypeId() const override { return 239; }
    bool RequestAbort(CPedEntity*, AbortUrgency, const CEvent*) override { return true; }
    bool Perform(CPedEntity* ped) override;
};

static_assert(sizeof(CTaskSimpleHoldStill) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskSimpleSetStayInPlace) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskSimpleSetNoTaunts) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskSimpleSetCrouch) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskSimpleTiredIdle) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskSimpleTurn180) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskSimpleShortPause) <= CEntityPools::kTaskSlotSize);
