#pragma once
#include <cstdint>

#include "Code/peds/PedEntity.h"
#include "Code/tasks/HoldStillTasks.h"
#include "Code/tasks/Task.h"

// INTERIM: task type 1000, a ped fighting another ped until one is out of the fight: its target (tracked) and
// arguments are kept, the ped holds still under it.
class CTaskComplexAttackPed : public CTaskComplex {
public:
    uint8_t flags = 0x04;   // bit 2: the target's door is reachable
    CPedEntity* target = nullptr;
    uint32_t behaviourFlags;
    int32_t crouchDuration;
    int32_t crouchChance;
    uint8_t coverMode;
    int32_t duration;

    CTaskComplexAttackPed(CPedEntity* targetPed, int32_t durationMs, uint32_t behaviour, int32_t crouchMs,
                          int32_t crouchPercent, uint8_t cover)
        : behaviourFlags(behaviour), crouchDuration(crouchMs), crouchChance(crouchPercent), coverMode(cover),
          duration(durationMs)
    {
        SetTarget(targetPed);
    }
    ~CTaskComplexAttackPed() override { SetTarget(nullptr); }
    CTask* Duplicate() const override
    {
        CTaskComplexAttackPed* copy =
            new CTaskComplexAttackPed(target, duration, behaviourFlags, crouchDuration, crouchChance, coverMode);
        if (copy)
            copy->flags = static_cast<uint8_t>(copy->flags | (flags & 0x30));
        return copy;
    }
    int32_t GetTypeId() const override { return 1000; }
    CTask* MakeNextChild(CPedEntity*) override { return nullptr; }
    CTask* MakeFirstChild(CPedEntity*) override { return new CTaskSimpleHoldStill(0, 1, 0, 8.0f); }
    CTask* SuperviseChild(CPedEntity*) override { return child; }

private:
    void SetTarget(CPedEntity* ped)
    {
        if (target)
            target->UntrackPointer(reinterpret_cast<CWorldEntity**>(&target));
        target = ped;
        if (ped)
            ped->TrackPointer(reinterpret_cast<CWorldEntity**>(&target));
    }
};
static_assert(sizeof(CTaskComplexAttackPed) <= CEntityPools::kTaskSlotSize);
