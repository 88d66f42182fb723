#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"
#include "Code/peds/PedEntity.h"
#include "Code/tasks/Task.h"

// INTERIM: task type 1207, a gang follower keeping its place round the leader: only the leader (tracked) and the
// formation offset are kept; it has no children and ends at once.
class CTaskComplexGangFollower : public CTaskComplex {
public:
    CPedEntity* leader = nullptr;   // tracked
    CVec3 offset;                   // from the leader's position, world axes

    CTaskComplexGangFollower(CPedEntity* followed, const CVec3& place) : offset(place)
    {
        if (followed)
            followed->TrackPointer(reinterpret_cast<CWorldEntity**>(&leader));
        leader = followed;
    }
    ~CTaskComplexGangFollower() override
    {
        if (leader)
            leader->UntrackPointer(reinterpret_cast<CWorldEntity**>(&leader));
    }
    CTask* Duplicate() const override { return new CTaskComplexGangFollower(leader, offset); }
    int32_t GetTypeId() const override { return 1207; }
    CTask* MakeFirstChild(CPedEntity*) override { return nullptr; }
    CTask* MakeNextChild(CPedEntity*) override { return nullptr; }
    CTask* SuperviseChild(CPedEntity*) override { return child; }
    // INTERIM: the standing and moving formation patterns; the offset given at construction stays.
    void UpdateFormationOffset() {}
};

static_assert(sizeof(CTaskComplexGangFollower) <= CEntityPools::kTaskSlotSize);
