#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"
#include "Code/Core/WorldEntity.h"
#include "Code/tasks/HoldStillTasks.h"
#include "Code/tasks/Task.h"
#include "Code/tasks/TaskSaveRecord.h"

class CWorldEntity;

// Type 268: a ped in the water swims, drowns, follows its leader or treads water; a swim that finds a ledge climbs
// out onto it.
class CTaskComplexInWater : public CTaskComplex {
public:
    CTaskComplexInWater() = default;
    CTask* Duplicate() const override { return new CTaskComplexInWater; }
    int32_t GetTypeId() const override { return 268; }
    CTask* MakeFirstChild(CPedEntity* ped) override;
    CTask* MakeNextChild(CPedEntity* ped) override;
    CTask* SuperviseChild(CPedEntity*) override { return child; }
};
static_assert(sizeof(CTaskComplexInWater) <= CEntityPools::kTaskSlotSize);

// Type 274: a squad member waiting where it stands (or sitting in its vehicle); it never ends by itself.
class CTaskComplexWaitInPlace : public CTaskComplex {
public:
    CTaskComplexWaitInPlace() = default;
    CTask* Duplicate() const override { return new CTaskComplexWaitInPlace; }
    int32_t GetTypeId() const override { return 274; }
    CTask* MakeFirstChild(CPedEntity* ped) override;
    CTask* MakeNextChild(CPedEntity* ped) override;
    CTask* SuperviseChild(CPedEntity*) override { return child; }
};
static_assert(sizeof(CTaskComplexWaitInPlace) <= CEntityPools::kTaskSlotSize);

// Type 1308: standing on an escalator: the ped faces the way the step moves and the task ends off the steps.
class CTaskSimpleStandOnEscalator : public CTaskSimpleHoldStill {
public:
    using CTaskSimpleHoldStill::CTaskSimpleHoldStill;
    CTask* Duplicate() const override
    {
        return new CTaskSimpleStandOnEscalator(duration, endless, finishOnIdle, blendDelta);
    }
    int32_t GetTypeId() const override { return 1308; }
    bool Perform(CPedEntity* ped) override;
    // Whether the model is one of the two escalator step models.
    static bool IsEscalatorStep(int32_t model);
};

// Type 1307: waiting until the entity is in the ped's area and no entry-exit transition runs.
class CTaskSimpleWaitForSameArea : public CTaskSimpleHoldStill {
public:
    explicit CTaskSimpleWaitForSameArea(CWorldEntity* waitedFor) : CTaskSimpleHoldStill(1000, 1, 0, 8.0f)
    {
        entity = waitedFor ? waitedFor->TrackPointer(&entity) : nullptr;
    }
    ~CTaskSimpleWaitForSameArea() override
    {
        if (entity)
            entity->UntrackPointer(&entity);
    }
    CTask* Duplicate() const override { return new CTaskSimpleWaitForSameArea(entity); }
    int32_t GetTypeId() const override { return 1307; }
    // The ped waited for (-1 for none or another kind of entity).
    void WriteSave() const override
    {
        CTaskSaveRecord::WriteTypeId(*this);
        if (CTaskSaveRecord::MatchesType(*this, GetTypeId()))
            CTaskSaveRecord::WritePedHandleOf(entity);
    }
    bool RequestAbort(CPedEntity*, AbortUrgency urgency, const CEvent*) override
    {
        return urgency == ABORT_URGENCY_IMMEDIATE;
    }
    bool Perform(CPedEntity* ped) override;
    // Both in one area and no transition through an entry-exit running.
    bool InSameArea(const CPedEntity* ped) const;
    CWorldEntity* entity = nullptr;   // tracked
};
// Type 278: a follower waiting until its leader is in its area. While it runs, the ped's collision bit is off.
class CTaskSimpleFollowIntoArea : public CTaskSimpleWaitForSameArea {
public:
    uint8_t foundRunning = 0;

    explicit CTaskSimpleFollowIntoArea(CWorldEntity* leader) : CTaskSimpleWaitForSameArea(leader) {}
    CTask* Duplicate() const override { return new CTaskSimpleFollowIntoArea(entity); }
    int32_t GetTypeId() const override { return 278; }
    // Urgency 2 stops it with the collision bit back on.
    bool RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event) override;
    bool Perform(CPedEntity* ped) override;
};

static_assert(sizeof(CTaskSimpleStandOnEscalator) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskSimpleFollowIntoArea) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskSimpleWaitForSameArea) <= CEntityPools::kTaskSlotSize);
