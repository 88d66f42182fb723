#pragma once
#include <cstdint>

#include "Code/tasks/Task.h"

// Waiting at the kerb of a road crossing: turning toward the far side, looking both ways and, at a controlled
// crossing, waiting for the walk signal.

// Type 224: looks both ways, holds still a few seconds and looks again until the walk signal shows.
class CTaskComplexWaitForLights : public CTaskComplex {
public:
    CTask* Duplicate() const override { return new CTaskComplexWaitForLights; }
    int32_t GetTypeId() const override { return 224; }
    bool RequestAbort(CPedEntity*, AbortUrgency, const CEvent*) override { return true; }
    CTask* MakeFirstChild(CPedEntity* ped) override { return MakeNextChild(ped); }
    CTask* MakeNextChild(CPedEntity* ped) override;
    CTask* SuperviseChild(CPedEntity* ped) override;
};

// Type 225: turns toward the far side, then waits for the lights. The duration is kept and saved only.
class CTaskComplexFaceAndWaitForLights : public CTaskComplex {
public:
    int32_t duration;   // ms
    float heading;

    CTaskComplexFaceAndWaitForLights(int32_t durationMs, float towards) : duration(durationMs), heading(towards) {}
    CTask* Duplicate() const override { return new CTaskComplexFaceAndWaitForLights(duration, heading); }
    int32_t GetTypeId() const override { return 225; }
    // Asked politely it keeps waiting; firmer requests go to the child.
    bool RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event) override;
    void WriteSave() const override;
    CTask* MakeFirstChild(CPedEntity* ped) override;
    CTask* MakeNextChild(CPedEntity* ped) override;
    CTask* SuperviseChild(CPedEntity*) override { return child; }
};

// Type 227: turns toward the far side and looks both ways once. The duration is kept and saved only.
class CTaskComplexLookBeforeCrossing : public CTaskComplex {
public:
    int32_t duration;   // ms
    float heading;

    CTaskComplexLookBeforeCrossing(int32_t durationMs, float towards) : duration(durationMs), heading(towards) {}
    CTask* Duplicate() const override { return new CTaskComplexLookBeforeCrossing(duration, heading); }
    int32_t GetTypeId() const override { return 227; }
    bool RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event) override;
    void WriteSave() const override;
    CTask* MakeFirstChild(CPedEntity* ped) override;
    CTask* MakeNextChild(CPedEntity* ped) override;
    CTask* SuperviseChild(CPedEntity*) override { return child; }
};

static_assert(sizeof(CTaskComplexFaceAndWaitForLights) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskComplexLookBeforeCrossing) <= CEntityPools::kTaskSlotSize);
