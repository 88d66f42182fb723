#pragma once
#include <cstdint>

#include "Code/tasks/Task.h"

class CAttractorPoint;
class CVehicleEntity;
class CWorldEntity;
struct C2dEffect;

// Type 233: registers the ped at an attractor, then runs whatever task the attractor holds for it: the walk, the
// wait in the queue, the activity at the front.
class CTaskComplexUseAttractor : public CTaskComplex {
public:
    // Both the ped and a source standing still this close to the walk's target block the spot.
    static constexpr float kBlockedRadius = 1.5f;

    const C2dEffect* effect;
    CWorldEntity* entity = nullptr;        // tracked; null for a script effect
    CAttractorPoint* attractor = nullptr;
    CPedEntity* ped = nullptr;             // tracked
    int32_t mode = 4;
    uint8_t blocked = 0;                   // the walk gave up because another ped stands on the spot

    CTaskComplexUseAttractor(const C2dEffect* effect, CWorldEntity* entity);
    ~CTaskComplexUseAttractor() override;
    CTask* Duplicate() const override { return new CTaskComplexUseAttractor(effect, entity); }
    int32_t GetTypeId() const override { return 233; }
    bool RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event) override;
    CTask* MakeFirstChild(CPedEntity* ped) override;
    CTask* MakeNextChild(CPedEntity* ped) override;
    CTask* SuperviseChild(CPedEntity* ped) override;

private:
    // Whether the registry still holds the ped at the attractor; a point the ped left may be gone.
    bool StillAtAttractor(const CPedEntity* runner) const;
    void LeaveAttractor(CPedEntity* runner);
};

// Type 234: the attractor's task for a queued ped; it holds still until the attractor moves it up.
class CTaskComplexWaitInAttractorQueue : public CTaskComplex {
public:
    static constexpr int32_t kHoldMs = 10000;

    CAttractorPoint* attractor;
    int32_t queueIndex;   // the ped's place in the queue, -1 when not found

    CTaskComplexWaitInAttractorQueue(CAttractorPoint* point, int32_t index) : attractor(point), queueIndex(index) {}
    CTask* Duplicate() const override { return new CTaskComplexWaitInAttractorQueue(attractor, queueIndex); }
    int32_t GetTypeId() const override { return 234; }
    CTask* MakeFirstChild(CPedEntity* ped) override;
    CTask* MakeNextChild(CPedEntity*) override { return nullptr; }
    CTask* SuperviseChild(CPedEntity*) override { return child; }
};

// Type 235: the attractor's task for the ped at the front: the activity of the attractor's kind, then the money
// changes of some kinds and the ped leaves the attractor.
class CTaskComplexAttractorActivity : public CTaskComplex {
public:
    static constexpr int32_t kSightingKind = 3;
    static constexpr int32_t kSeatEndlessMs = 9999999;
    static constexpr uint16_t kPayment = 10;

    CAttractorPoint* attractor;

    explicit CTaskComplexAttractorActivity(CAttractorPoint* point) : attractor(point) {}
    CTask* Duplicate() const override { return new CTaskComplexAttractorActivity(attractor); }
    int32_t GetTypeId() const override { return 235; }
    CTask* MakeFirstChild(CPedEntity* ped) override;
    CTask* MakeNextChild(CPedEntity* ped) override;
    CTask* SuperviseChild(CPedEntity* ped) override;

private:
    CTask* BuildActivity(CPedEntity* ped);
};

// Type 236: holds in 1000 ms steps while it rains.
class CTaskComplexShelterFromRain : public CTaskComplex {
public:
    static constexpr int32_t kHoldMs = 1000;
    static constexpr float kRainLevel = 0.2f;

    CTask* Duplicate() const override { return new CTaskComplexShelterFromRain; }
    int32_t GetTypeId() const override { return 236; }
    CTask* MakeFirstChild(CPedEntity* ped) override;
    CTask* MakeNextChild(CPedEntity* ped) override;
    CTask* SuperviseChild(CPedEntity*) override { return child; }
};

// Type 237: waits for a vehicle that stops at the attractor and boards it as a passenger.
class CTaskComplexBoardStoppedVehicle : public CTaskComplex {
public:
    static constexpr int32_t kPlayerCountStep = 5;

    CVehicleEntity* vehicle = nullptr;

    CTask* Duplicate() const override { return new CTaskComplexBoardStoppedVehicle; }
    int32_t GetTypeId() const override { return 237; }
    CTask* MakeFirstChild(CPedEntity* ped) override;
    CTask* MakeNextChild(CPedEntity* ped) override;
    CTask* SuperviseChild(CPedEntity*) override { return child; }
};

// Type 238: finishes once the ped's vehicle scanner holds a vehicle stopped for it with at least two seats free.
class CTaskSimpleWaitForStoppedVehicle : public CTaskSimple {
public:
    static constexpr float kStoppedSpeedSq = 0.000025f;

    CVehicleEntity* vehicle = nullptr;

    CTask* Duplicate() const override { return new CTaskSimpleWaitForStoppedVehicle; }
    int32_t GetTypeId() const override { return 238; }
    bool RequestAbort(CPedEntity*, AbortUrgency, const CEvent*) override { return true; }
    bool Perform(CPedEntity* ped) override;
};

static_assert(sizeof(CTaskComplexUseAttractor) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskComplexWaitInAttractorQueue) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskComplexAttractorActivity) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskComplexShelterFromRain) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskComplexBoardStoppedVehicle) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskSimpleWaitForStoppedVehicle) <= CEntityPools::kTaskSlotSize);
