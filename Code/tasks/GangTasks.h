#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"
#include "Code/peds/PedEntity.h"
#include "Code/tasks/LeanOnVehicleTasks.h"
#include "Code/tasks/Task.h"

struct CPedSquad;

class CTaskComplexRoam;

// The gang formation: per slot, a standing offset (world x, y) round the spot where the leader stands and a moving
// offset (the leader's right, forward) that turns with the leader while it walks.
extern const float kGangStandingOffsets[8][2];
extern const float kGangMovingOffsets[8][2];

// The anim of group 52 a gang member plays with what it holds: a talk gesture, or a drink or a smoke.
int32_t ChooseGangIdleAnim(const CPedEntity* ped, const CWorldEntity* object);

// Type 1207: a gang follower keeping its formation place round the leader, with the gang's idle life; a follower of
// a large gang may leave it.
class CTaskComplexGangFollower : public CTaskComplex {
public:
    enum : uint8_t {
        FOLLOWER_ANIMS_HELD = 0x01,
        FOLLOWER_LEAVING = 0x02,
        kFollowLeader = 0x04,            // keep formation; clear: wait in place
        FOLLOWER_LEADER_IS_PLAYER = 0x08,
        FOLLOWER_STANDING_PLACED = 0x10,
    };
    static constexpr int32_t kStuckFrames = 30;

    CPedSquad* squad;
    CPedEntity* leader = nullptr;   // tracked
    CVec3 anchor{0.0f, 0.0f, 0.0f}; // the leader's position when the standing pattern was placed
    CVec3 offset;                   // from the leader's position, world axes
    CVec3 baseOffset;
    float distance;                 // kept only
    uint8_t slot;
    uint8_t flags;
    CTaskTimer exhaleTimer;

    CTaskComplexGangFollower(CPedSquad* ownSquad, CPedEntity* followed, int32_t followerSlot, const CVec3& place,
                             float stayDistance);
    ~CTaskComplexGangFollower() override;
    CTask* Duplicate() const override;
    int32_t GetTypeId() const override { return 1207; }
    bool RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event) override;
    CTask* MakeFirstChild(CPedEntity* ped) override;
    CTask* MakeNextChild(CPedEntity* ped) override;
    CTask* SuperviseChild(CPedEntity* ped) override;
    // The moving pattern while the leader walks, else the standing pattern anchored where the leader stands until it
    // moves 3.0 from there.
    void UpdateFormationOffset();
    CTask* SeekChild(bool faceOnArrival) const;

    bool FollowsLeader() const { return (flags & kFollowLeader) != 0; }
    void SetFollowLeader(bool follow)
    {
        flags = static_cast<uint8_t>(follow ? flags | kFollowLeader : flags & ~kFollowLeader);
    }
};

// Type 1201: the leader of a gang on the street: idles or wanders, recruits passing peds of its type, pairs
// newcomers with members for a deal or a greeting and tells the squad of empty parked cars.
class CTaskComplexGangLeader : public CTaskComplex {
public:
    CPedSquad* squad;
    CTaskTimer wanderTimer;
    CTaskTimer scanTimer;
    CTaskTimer exhaleTimer;
    uint8_t animsHeld = 0;

    explicit CTaskComplexGangLeader(CPedSquad* ownSquad) : squad(ownSquad) {}
    ~CTaskComplexGangLeader() override;
    CTask* Duplicate() const override { return new CTaskComplexGangLeader(squad); }
    int32_t GetTypeId() const override { return 1201; }
    bool RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event) override;
    CTask* MakeFirstChild(CPedEntity* ped) override { return MakeNextChild(ped); }
    CTask* MakeNextChild(CPedEntity* ped) override;
    CTask* SuperviseChild(CPedEntity* ped) override;
    virtual void ScanForEncounters(CPedEntity* ped);
};

static_assert(sizeof(CTaskComplexGangFollower) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskComplexGangLeader) <= CEntityPools::kTaskSlotSize);
