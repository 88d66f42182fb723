#pragma once
#include <cstdint>

#include "Code/Core/WorldEntity.h"
#include "Code/tasks/NamedAnimTasks.h"
#include "Code/tasks/Task.h"

class CVehicleEntity;

// Type 108: a ped slides down a rope, with or without the helicopter the rope hangs from.
// INTERIM: the abseil plays its anim and ends; the hanging descent down the rope is not built yet.
class CTaskComplexAbseil : public CTaskComplex {
public:
    static constexpr int32_t kTypeId = 108;

    int32_t ropeId = 0;
    float descent = 0.0f;
    uint8_t flags = 0;   // bit 0: has a helicopter
    CWorldEntity* helicopter = nullptr;   // tracked while bit 0 is set

    explicit CTaskComplexAbseil(int32_t rope) : ropeId(rope) {}
    CTaskComplexAbseil(int32_t rope, CWorldEntity* heli) : ropeId(rope), flags(1) { TrackRef(helicopter, heli); }
    ~CTaskComplexAbseil() override
    {
        if (flags & 1)
            UntrackRef(helicopter);
    }
    CTask* Duplicate() const override
    {
        return (flags & 1) ? new CTaskComplexAbseil(ropeId, helicopter) : new CTaskComplexAbseil(ropeId);
    }
    int32_t GetTypeId() const override { return kTypeId; }
    CTask* MakeFirstChild(CPedEntity*) override { return new CTaskSimpleAbseil; }
    // INTERIM: the descent after the anim; the task ends with its anim.
    CTask* MakeNextChild(CPedEntity*) override { return nullptr; }
    CTask* SuperviseChild(CPedEntity*) override { return child; }
};
