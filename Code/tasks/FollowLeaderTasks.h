#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"
#include "Code/peds/PedEntity.h"
#include "Code/tasks/Task.h"

struct CPedSquad;

// Shared by the two follow-the-leader tasks: the squad (kept only), the leader (tracked) and the leader-relative place.
class CTaskComplexFollowLeaderBase : public CTaskComplex {
public:
    CPedSquad* squad;
    CPedEntity* leader = nullptr;   // tracked
    CVec3 offset;

    CTaskComplexFollowLeaderBase(CPedSquad* ownSquad, CPedEntity* followed, const CVec3& place)
        : squad(ownSquad), offset(place)
    {
        if (followed)
            followed->TrackPointer(reinterpret_cast<CWorldEntity**>(&leader));
        leader = followed;
    }
    ~CTaskComplexFollowLeaderBase() override
    {
        if (leader)
            leader->UntrackPointer(reinterpret_cast<CWorldEntity**>(&leader));
    }
    CTask* MakeFirstChild(CPedEntity*) override { return nullptr; }
    CTask* MakeNextChild(CPedEntity*) override { return nullptr; }
    CTask* SuperviseChild(CPedEntity*) override { return child; }
};

// INTERIM: type 913, a follower keeping its formation place beside the leader on foot; the arguments are kept, it
// has no children and ends at once.
class CTaskComplexFollowLeaderInFormation : public CTaskComplexFollowLeaderBase {
public:
    float stayDistance;

    CTaskComplexFollowLeaderInFormation(CPedSquad* ownSquad, CPedEntity* followed, const CVec3& place, float stay)
        : CTaskComplexFollowLeaderBase(ownSquad, followed, place), stayDistance(stay)
    {
    }
    CTask* Duplicate() const override
    {
        return new CTaskComplexFollowLeaderInFormation(squad, leader, offset, stayDistance);
    }
    int32_t GetTypeId() const override { return 913; }
};

// INTERIM: type 923, a follower going after the leader on foot or by car; the arguments are kept, it has no children
// and ends at once.
class CTaskComplexFollowLeaderAnyMeans : public CTaskComplexFollowLeaderBase {
public:
    using CTaskComplexFollowLeaderBase::CTaskComplexFollowLeaderBase;
    CTask* Duplicate() const override { return new CTaskComplexFollowLeaderAnyMeans(squad, leader, offset); }
    int32_t GetTypeId() const override { return 923; }
};

static_assert(sizeof(CTaskComplexFollowLeaderInFormation) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskComplexFollowLeaderAnyMeans) <= CEntityPools::kTaskSlotSize);
