#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"
#include "Code/ai/PedSquadOrders.h"

class CPedEntity;
class CEvent;

// INTERIM: a ped squad: the active byte, its 8 member places (the leader in place 7) and the task templates it holds
// for them; no events yet.
struct CPedSquad {
    static constexpr int32_t kMembers = 8;
    static constexpr int32_t kLeaderSlot = 7;

    uint8_t active = 0;
    uint8_t playersSquad = 0;
    uint8_t followFlag = 1;      // 1: the followers keep up with the leader; 0: they wait where they are
    uint8_t scriptOwned = 0;     // 1 for squads of the mission script or a player
    int32_t allocator = 0;       // the default task allocator chosen for the squad
    CPedEntity* members[kMembers] = {};
    CPedSquadOrders orders;
    float recruitValue = 0.0f;   // set to 120 on each recruitment by the player
    CPedEntity* lastGreetedPed = nullptr;   // not tracked: the outsider the squad last greeted or offered a deal to
    // INTERIM: the squad's intake of an event (a copy it may keep); no squad keeps events yet, so every event is
    // accepted and only its type (the wrapped event's for a wrapper) and a count are recorded.
    int32_t eventsTaken = 0;
    int32_t lastEventType = -1;
    bool TakeEvent(const CEvent* event);
    // INTERIM: drops the two events the squad holds; none are held yet, the calls are counted.
    int32_t eventClears = 0;
    void ClearEvents() { ++eventClears; }
    // INTERIM: the first empty follower place takes the ped; no change when it is a member already or all seven
    // follower places are full.
    void Enlist(CPedEntity* ped);
    // INTERIM: the place holding the ped is emptied.
    void Expel(const CPedEntity* ped)
    {
        for (CPedEntity*& m : members)
            if (ped && m == ped)
                m = nullptr;
    }
    // INTERIM: every follower leaves (with the flag, mission peds stay); the leader too unless it is a player.
    void ExpelAll(bool keepMissionPeds);
    // INTERIM: members that are no longer living leave, a player leader stays; the allocator is not updated yet.
    void Reset();
    int32_t FollowerTotal() const
    {
        int32_t n = 0;
        for (int32_t i = 0; i < kLeaderSlot; ++i)
            n += members[i] != nullptr;
        return n;
    }
    // The largest 3-D distance of a follower from the leader; 0 without a leader or a follower.
    float FarthestFollowerDistance() const;
    // INTERIM: the squad's refresh of a member's default task; no allocator gives one yet.
    void RefreshDefaultTask(CPedEntity* ped) { (void)ped; }
    static void UpdateAll() {}
    void SetDecisionTable(int32_t index) { orders.decisionTable = index; }
    bool Contains(const CPedEntity* ped) const
    {
        for (const CPedEntity* m : members)
            if (ped && m == ped)
                return true;
        return false;
    }
    bool HasFollower(const CPedEntity* ped) const
    {
        for (int32_t i = 0; i < kLeaderSlot; ++i)
            if (ped && members[i] == ped)
                return true;
        return false;
    }
    CPedEntity* Leader() const { return members[kLeaderSlot]; }
    // INTERIM: the ped takes the leader's place; the squad's update (its member check) does nothing yet.
    void AppointLeader(CPedEntity* ped) { members[kLeaderSlot] = ped; }
    void Update() {}
    // INTERIM: creates a gang squad of new peds on a ring around the centre; no squad is made yet.
    static bool SpawnSquad(int32_t, int32_t, const CVec3&) { return false; }
    // INTERIM: the first free squad of the eight, marked used; -1 when none is free.
    static int32_t Allocate();
    // INTERIM: disbanding empties the squad and frees it.
    void Disband()
    {
        *this = CPedSquad();
    }
};

// INTERIM: the eight ped squads.
inline CPedSquad pedSquads[8];

// INTERIM: the active squad a ped leads or follows, or null.
// False for a player; else whether the ped holds any place of squad 0, in use or not.
bool IsMemberOfSquadZero(const CPedEntity* ped);
// True for a non-player ped that leads or follows in the current player's squad.
bool IsInPlayerSquad(const CPedEntity* ped);

inline CPedSquad* FindSquadOfPed(const CPedEntity* ped)
{
    for (CPedSquad& s : pedSquads)
        if (s.active && s.Contains(ped))
            return &s;
    return nullptr;
}

// True when both peds are members of one active squad.
inline bool ArePedsInSameSquad(const CPedEntity* a, const CPedEntity* b)
{
    const CPedSquad* squad = FindSquadOfPed(a);
    return squad && b && squad->Contains(b);
}

inline int32_t CPedSquad::Allocate()
{
    for (int32_t i = 0; i < 8; ++i)
        if (!pedSquads[i].active) {
            pedSquads[i].active = 1;
            return i;
        }
    return -1;
}
