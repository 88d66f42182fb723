#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"
#include "Code/tasks/SeekTargetPoint.h"
#include "Code/tasks/Task.h"

class CPedEntity;
struct CPedSquad;

// Shared by the two follow-the-leader tasks: the squad (kept only), the leader (tracked) and the leader-relative place.
class CTaskComplexFollowLeaderBase : public CTaskComplex {
public:
    CPedSquad* squad;
    CPedEntity* leader = nullptr;   // tracked
    CVec3 offset;                   // from the leader's position, world axes

    CTaskComplexFollowLeaderBase(CPedSquad* ownSquad, CPedEntity* followed, const CVec3& place);
    ~CTaskComplexFollowLeaderBase() override;
};

// Type 913: a follower keeps its formation place beside the leader on foot. When the leader drives away beyond the
// stay distance it stops and waits; it gets out of a vehicle it does not share with the leader, and one that belongs
// to no squad boards the leader's vehicle when a passenger seat is free.
class CTaskComplexFollowLeaderInFormation : public CTaskComplexFollowLeaderBase {
public:
    float stayDistance;   // negative: the follower never stops

    CTaskComplexFollowLeaderInFormation(CPedSquad* ownSquad, CPedEntity* followed, const CVec3& place, float stay)
        : CTaskComplexFollowLeaderBase(ownSquad, followed, place), stayDistance(stay)
    {
    }
    CTask* Duplicate() const override;
    int32_t GetTypeId() const override { return 913; }
    CTask* MakeFirstChild(CPedEntity* ped) override;
    CTask* MakeNextChild(CPedEntity* ped) override;
    CTask* SuperviseChild(CPedEntity* ped) override;

    // The children by type: 202 the wait, 203 the short hold, 700 boarding the leader's vehicle, 704 getting out,
    // 709 riding along, 907 the sprint to the formation place.
    CTask* BuildChild(int32_t type, CPedEntity* ped) const;
};

// Type 923: follows on foot while the leader walks and drives after the leader while it sits in a vehicle.
class CTaskComplexFollowLeaderAnyMeans : public CTaskComplexFollowLeaderBase {
public:
    using CTaskComplexFollowLeaderBase::CTaskComplexFollowLeaderBase;
    CTask* Duplicate() const override;
    int32_t GetTypeId() const override { return 923; }
    CTask* MakeFirstChild(CPedEntity* ped) override;
    CTask* MakeNextChild(CPedEntity* ped) override;
    CTask* SuperviseChild(CPedEntity* ped) override;

    // The children by type: 203 a hold on foot, 719 a timed ride, 913 the formation walk, 922 the drive after.
    CTask* BuildChild(int32_t type, CPedEntity* ped) const;
};

// Type 922: drives the follower's vehicle toward the leader's position plus the formation offset, aiming anew once
// per re-aim interval.
class CTaskComplexFollowLeaderInCar : public CTaskComplex {
public:
    CPedEntity* leader = nullptr;   // tracked
    int32_t reAimInterval = 1000;   // ms
    float arrivalDistance = 8.0f;
    CTaskTimer reAimTimer;
    CSeekTargetPointOffset offset;

    CTaskComplexFollowLeaderInCar(CPedEntity* followed, const CVec3& place);
    ~CTaskComplexFollowLeaderInCar() override;
    CTask* Duplicate() const override;
    int32_t GetTypeId() const override { return 922; }
    CTask* MakeFirstChild(CPedEntity* ped) override;
    CTask* MakeNextChild(CPedEntity*) override { return nullptr; }
    CTask* SuperviseChild(CPedEntity* ped) override;

    // Where to drive: the leader's place moved clear of the vehicles and peds near it.
    CVec3 AimPoint(const CPedEntity* ped) const;
};

static_assert(sizeof(CTaskComplexFollowLeaderInFormation) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskComplexFollowLeaderAnyMeans) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskComplexFollowLeaderInCar) <= CEntityPools::kTaskSlotSize);
