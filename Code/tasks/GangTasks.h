#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"
#include "Code/peds/PedEntity.h"
#include "Code/tasks/Task.h"

struct CPedSquad;

// INTERIM: task type 1207, a gang follower keeping its place round the leader: only the squad, the leader (tracked),
// the slot, the formation offset, the distance and the keep-up flag are kept; it has no children and ends at once.
class CTaskComplexGangFollower : public CTaskComplex {
public:
    static constexpr uint8_t kFollowLeader = 0x04;   // keep up with the leader; clear: wait in place

    CPedSquad* squad;
    CPedEntity* leader = nullptr;   // tracked
    int32_t slot;
    CVec3 offset;                   // from the leader's position, world axes
    float distance;
    uint8_t flags = kFollowLeader;

    CTaskComplexGangFollower(CPedSquad* ownSquad, CPedEntity* followed, int32_t followerSlot, const CVec3& place,
                             float stayDistance)
        : squad(ownSquad), slot(followerSlot), offset(place), distance(stayDistance)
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
    CTask* Duplicate() const override
    {
        auto* copy = new CTaskComplexGangFollower(squad, leader, slot, offset, distance);
        if (copy)
            copy->SetFollowLeader(FollowsLeader());
        return copy;
    }
    int32_t GetTypeId() const override { return 1207; }
    CTask* MakeFirstChild(CPedEntity*) override { return nullptr; }
    CTask* MakeNextChild(CPedEntity*) override { return nullptr; }
    CTask* SuperviseChild(CPedEntity*) override { return child; }
    // INTERIM: the standing and moving formation patterns; the offset given at construction stays.
    void UpdateFormationOffset() {}

    bool FollowsLeader() const { return (flags & kFollowLeader) != 0; }
    void SetFollowLeader(bool follow)
    {
        flags = static_cast<uint8_t>(follow ? flags | kFollowLeader : flags & ~kFollowLeader);
    }
};

// INTERIM: task type 1201, the leader of a gang on the street: the squad is kept; it has no children and ends at once.
class CTaskComplexGangLeader : public CTaskComplex {
public:
    CPedSquad* squad;

    explicit CTaskComplexGangLeader(CPedSquad* ownSquad) : squad(ownSquad) {}
    CTask* Duplicate() const override { return new CTaskComplexGangLeader(squad); }
    int32_t GetTypeId() const override { return 1201; }
    CTask* MakeFirstChild(CPedEntity*) override { return nullptr; }
    CTask* MakeNextChild(CPedEntity*) override { return nullptr; }
    CTask* SuperviseChild(CPedEntity*) override { return child; }
};

// INTERIM: type 1216, a gang leader leaning on a parked car: the car (tracked) and the lean time (ms, negative: no
// limit) are kept; a leaf that ends at its first step and always agrees to stop.
class CTaskComplexLeanOnVehicle : public CTaskSimple {
public:
    CWorldEntity* vehicle = nullptr;   // tracked
    int32_t leanTime;

    CTaskComplexLeanOnVehicle(CWorldEntity* car, int32_t leanMs) : leanTime(leanMs)
    {
        vehicle = car ? car->TrackPointer(&vehicle) : nullptr;
    }
    ~CTaskComplexLeanOnVehicle() override
    {
        if (vehicle)
            vehicle->UntrackPointer(&vehicle);
    }
    CTask* Duplicate() const override { return new CTaskComplexLeanOnVehicle(vehicle, leanTime); }
    int32_t GetTypeId() const override { return 1216; }
    bool RequestAbort(CPedEntity*, AbortUrgency, const CEvent*) override { return true; }
    bool Perform(CPedEntity*) override { return true; }
};

static_assert(sizeof(CTaskComplexGangFollower) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskComplexLeanOnVehicle) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskComplexGangLeader) <= CEntityPools::kTaskSlotSize);
