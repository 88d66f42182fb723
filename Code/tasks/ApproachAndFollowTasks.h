#pragma once
#include <cstdint>

#include "Code/Core/WorldEntity.h"
#include "Code/tasks/Task.h"

class CPedEntity;
struct CWaypointList;

// Approaching a target to aim at it, and following a ped's footsteps.

// Type 933: runs to the entity and holds near it, aiming while within the aim range.
class CTaskComplexApproachAndAim : public CTaskComplex {
public:
    CWorldEntity* entity = nullptr;   // tracked
    float standRange;
    float aimRange;

    CTaskComplexApproachAndAim(CWorldEntity* target, float standRange, float aimRange);
    ~CTaskComplexApproachAndAim() override;
    CTask* Duplicate() const override { return new CTaskComplexApproachAndAim(entity, standRange, aimRange); }
    int32_t GetTypeId() const override { return 933; }
    void WriteSave() const override;
    CTask* MakeFirstChild(CPedEntity* ped) override;
    CTask* MakeNextChild(CPedEntity* ped) override;
    CTask* SuperviseChild(CPedEntity* ped) override;

private:
    CTask* SeekChild() const;
};

// Type 936: follows a ped straight while it is in sight and along a trail of its positions while it is not.
class CTaskComplexFollowPedFootsteps : public CTaskComplex {
public:
    static constexpr int32_t kMaxTrail = 8;

    CPedEntity* target = nullptr;    // tracked
    uint32_t lastTrailTime;          // game ms
    uint32_t lastSightCheck = 0;     // game ms
    CWaypointList* trail = nullptr;  // owned; none when the pool had no list
    int16_t moveMode = 4;
    uint8_t visible = 0;

    explicit CTaskComplexFollowPedFootsteps(CPedEntity* followed);
    ~CTaskComplexFollowPedFootsteps() override;
    CTask* Duplicate() const override { return new CTaskComplexFollowPedFootsteps(target); }
    int32_t GetTypeId() const override { return 936; }
    CTask* MakeFirstChild(CPedEntity* ped) override;
    CTask* MakeNextChild(CPedEntity* ped) override;
    CTask* SuperviseChild(CPedEntity* ped) override;

    CTask* BuildChild(int32_t type, CPedEntity* ped);
    // Notes the target's position on the trail when it moved far enough, merging straight runs.
    void RecordTrailPoint(const CVec3& position);

private:
    float DistanceSq(const CPedEntity* ped) const;
    // The change to a child of the type, made only when the running child agrees to stop at once.
    CTask* ChangeTo(int32_t type, CPedEntity* ped);
};

static_assert(sizeof(CTaskComplexApproachAndAim) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskComplexFollowPedFootsteps) <= CEntityPools::kTaskSlotSize);
