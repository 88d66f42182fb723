#pragma once
#include <cstdint>

#include "Code/Core/WorldEntity.h"
#include "Code/tasks/Task.h"

// Approaching a target to aim at it, and following a ped's footsteps.

// INTERIM: type 936, following a ped: the ped (tracked) is kept; a leaf that ends at its first step and always agrees
// to stop. No trail is recorded yet.
class CTaskComplexFollowPedFootsteps : public CTaskSimple {
public:
    explicit CTaskComplexFollowPedFootsteps(CWorldEntity* followed)
    {
        target = followed ? followed->TrackPointer(&target) : nullptr;
    }
    ~CTaskComplexFollowPedFootsteps() override
    {
        if (target)
            target->UntrackPointer(&target);
    }
    CTask* Duplicate() const override { return new CTaskComplexFollowPedFootsteps(target); }
    int32_t GetTypeId() const override { return 936; }
    bool RequestAbort(CPedEntity*, AbortUrgency, const CEvent*) override { return true; }
    bool Perform(CPedEntity*) override { return true; }

    CWorldEntity* target = nullptr;   // tracked
};

static_assert(sizeof(CTaskComplexFollowPedFootsteps) <= CEntityPools::kTaskSlotSize);
