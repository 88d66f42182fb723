#pragma once
#include <cstdint>

#include "Code/Core/WorldEntity.h"
#include "Code/tasks/NamedAnimTasks.h"
#include "Code/tasks/Task.h"

class CVehicleEntity;

// Type 108: a ped slides down a rope, with or without the helicopter the rope hangs from. It plays the abseil anim,
// then hangs in a long wait while it moves down the rope each frame, and lets go when the ground is near.
class CTaskComplexAbseil : public CTaskComplex {
public:
    static constexpr int32_t kTypeId = 108;

    uintptr_t ropeId = 0;   // the id the rope manager knows the rope by
    float descent = 0.0f;   // length already slid down the rope
    uint8_t flags = 0;      // bit 0: has a helicopter
    CVehicleEntity* helicopter = nullptr;   // tracked while bit 0 is set

    explicit CTaskComplexAbseil(uintptr_t rope) : ropeId(rope) {}
    CTaskComplexAbseil(uintptr_t rope, CVehicleEntity* heli);
    ~CTaskComplexAbseil() override;
    CTask* Duplicate() const override;
    int32_t GetTypeId() const override { return kTypeId; }
    bool RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event) override;
    CTask* MakeFirstChild(CPedEntity* ped) override;
    CTask* MakeNextChild(CPedEntity* ped) override;
    CTask* SuperviseChild(CPedEntity* ped) override;

    // The ped drops off the rope: it collides again, leaves the ground flag clear and stops moving.
    static void LetGo(CPedEntity* ped);
};
static_assert(sizeof(CTaskComplexAbseil) <= CEntityPools::kTaskSlotSize);
