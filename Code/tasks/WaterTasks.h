#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"
#include "Code/tasks/HoldStillTasks.h"
#include "Code/tasks/Task.h"
#include "Code/tasks/TaskSaveRecord.h"

class CWorldEntity;

// INTERIM: task type 268 that runs a ped's time in the water. It stands in the task chains as a leaf that never
// finishes and always agrees to stop.
class CTaskComplexInWater : public CTaskSimple {
public:
    CTaskComplexInWater() = default;
    CTask* Duplicate() const override { return new CTaskComplexInWater; }
    int32_t GetTypeId() const override { return 268; }
    bool RequestAbort(CPedEntity*, AbortUrgency, const CEvent*) override { return true; }
    bool Perform(CPedEntity*) override { return false; }
};
static_assert(sizeof(CTaskComplexInWater) <= CEntityPools::kTaskSlotSize);

// INTERIM: type 274, a squad member waiting where it stands: a leaf that ends at its first step and always agrees to
// stop.
class CTaskComplexWaitInPlace : public CTaskSimple {
public:
    CTaskComplexWaitInPlace() = default;
    CTask* Duplicate() const override { return new CTaskComplexWaitInPlace; }
    int32_t GetTypeId() const override { return 274; }
    bool RequestAbort(CPedEntity*, AbortUrgency, const CEvent*) override { return true; }
    bool Perform(CPedEntity*) override { return true; }
};
static_assert(sizeof(CTaskComplexWaitInPlace) <= CEntityPools::kTaskSlotSize);

// INTERIM: type 1308, standing on an escalator: built as a hold-still and held still as one; the ride on the steps
// comes with its own unit.
class CTaskSimpleStandOnEscalator : public CTaskSimpleHoldStill {
public:
    using CTaskSimpleHoldStill::CTaskSimpleHoldStill;
    CTask* Duplicate() const override
    {
        return new CTaskSimpleStandOnEscalator(duration, endless, finishOnIdle, blendDelta);
    }
    int32_t GetTypeId() const override { return 1308; }
};

// INTERIM: type 1307, waiting until the entity is in the ped's area: the entity is kept and the wait ends at its
// first step; it stops only when told to at once.
class CTaskSimpleWaitForSameArea : public CTaskSimpleHoldStill {
public:
    explicit CTaskSimpleWaitForSameArea(CWorldEntity* entity) : CTaskSimpleHoldStill(1000, 1, 0, 8.0f), entity(entity)
    {
    }
    CTask* Duplicate() const override { return new CTaskSimpleWaitForSameArea(entity); }
    int32_t GetTypeId() const override { return 1307; }
    // The ped waited for (-1 for none or another kind of entity).
    void WriteSave() const override
    {
        CTaskSaveRecord::WriteTypeId(*this);
        if (CTaskSaveRecord::MatchesType(*this, 1307))
            CTaskSaveRecord::WritePedHandleOf(entity);
    }
    bool RequestAbort(CPedEntity*, AbortUrgency urgency, const CEvent*) override
    {
        return urgency == ABORT_URGENCY_IMMEDIATE;
    }
    bool Perform(CPedEntity*) override { return true; }
    CWorldEntity* entity;
};
// Type 278: a follower waiting until its leader is in its area. While it runs, the ped's collision bit is off.
class CTaskSimpleFollowIntoArea : public CTaskSimpleWaitForSameArea {
public:
    uint8_t foundRunning = 0;

    explicit CTaskSimpleFollowIntoArea(CWorldEntity* leader) : CTaskSimpleWaitForSameArea(leader) {}
    CTask* Duplicate() const override { return new CTaskSimpleFollowIntoArea(entity); }
    int32_t GetTypeId() const override { return 278; }
    // INTERIM: finishes (collision bit back on) without the leader or once the areas match; the entry and exit
    // transitions and the hold-still of a ped on foot are not looked at yet.
    bool Perform(CPedEntity* ped) override;
};

static_assert(sizeof(CTaskSimpleStandOnEscalator) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskSimpleFollowIntoArea) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskSimpleWaitForSameArea) <= CEntityPools::kTaskSlotSize);
