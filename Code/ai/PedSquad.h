#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"
#include "Code/ai/PedSquadOrders.h"
#include "Code/ai/PedSquadTaskAllocator.h"

class CPedEntity;
class CEvent;
class CWorldEntity;
struct CPedSquad;

// A squad's membership: slots 0..6 followers, slot 7 the leader. Every non-null slot is a tracked pointer, so a
// destroyed ped empties its slot by itself.
struct CPedSquadMembers {
    static constexpr int32_t kSlots = 8;

    CPedSquad* squad = nullptr;
    CPedEntity* slots[kSlots] = {};
    float separationDistance = 60.0f;
};

// A group of up to eight peds acting together. The eight squads live in one static table and are known by index.
struct CPedSquad {
    static constexpr int32_t kSquads = 8;
    static constexpr int32_t kMembers = CPedSquadMembers::kSlots;
    static constexpr int32_t kLeaderSlot = 7;
    static constexpr uint16_t kNoPropModel = 0xFFFF;

    CPedEntity* lastGreetedPed = nullptr;   // not tracked: the outsider the squad last greeted or offered a deal to
    uint8_t followFlag = 1;   // 1: the followers keep up with the leader; 0: they wait where they are
    uint8_t noLeaving = 0;    // 1: its gang followers never decide to leave
    CPedSquadMembers members;
    CPedSquadOrders orders;
    uint8_t scriptOwned = 0;   // 1 for squads of the mission script or a player; 0 for population squads
    float recruitValue = 0.0f;   // set to 120 on each recruitment by the player

    static CPedSquad squadTable[kSquads];
    inline static uint8_t squadInUse[kSquads] = {};
    inline static uint16_t squadHandleGeneration[kSquads] = {};
    inline static uint8_t wasOnMission = 0;
    inline static int32_t playerKillsThisMission = 0;
    // The two carried props, recorded by name when the level's models are read ("cigarette", "beerbottle").
    inline static uint16_t cigaretteModel = kNoPropModel;
    inline static uint16_t bottleModel = kNoPropModel;

    CPedSquad();
    CPedSquad(const CPedSquad&) = delete;
    CPedSquad& operator=(const CPedSquad&) = delete;
    ~CPedSquad();

    // ---- Membership ----
    // The first empty follower slot takes the ped; nothing when it holds any slot already or the followers are full.
    void Enlist(CPedEntity* ped);
    // The ped leads; the old leader leaves the squad altogether.
    void AppointLeader(CPedEntity* ped);
    void Expel(const CPedEntity* ped);
    void VacateSlot(int32_t slot);
    void ClearMembers();
    // With the flag set, followers owned by a mission stay.
    void ExpelFollowers(bool keepMissionPeds);
    // Non-mission followers leave in slot order until n have gone.
    void ExpelSomeFollowers(int32_t n);
    // An empty leader slot takes the follower of the lowest occupied slot.
    void PromoteFollower();
    // Dead members leave, a follower replaces a dead non-player leader, strays beyond the separation distance leave.
    void UpdateMembers();

    CPedEntity* LeaderPed() const { return members.slots[kLeaderSlot]; }
    CPedEntity* PedInSlot(int32_t slot) const { return slot >= 0 && slot < kMembers ? members.slots[slot] : nullptr; }
    bool HasFollower(const CPedEntity* ped) const;
    bool Contains(const CPedEntity* ped) const;
    bool IsLedBy(const CPedEntity* ped) const { return ped && LeaderPed() == ped; }
    int32_t FollowerTotal() const;
    int32_t MemberTotal() const;

    // ---- The table ----
    // The lowest free index, marked in use and emptied; -1 when all eight are in use.
    static int32_t Allocate();
    static void Disband(int32_t index);
    static void DismissFollowers(int32_t index);
    // Frees every squad and sets every handle generation to 1.
    static void ClearAll();
    // Empties all eight squads without touching their in-use flags.
    static void InitAll();
    // 0..7 for a squad of the table, -1 for any other address.
    static int32_t IndexOf(const CPedSquad* squad);
    bool InUse() const
    {
        const int32_t index = IndexOf(this);
        return index >= 0 && squadInUse[index] != 0;
    }

    // ---- Orders ----
    // Selects the shared allocator of a kind 0..5 (any other selects none) and lets it assign every member afresh.
    void SetDefaultTaskAllocator(int32_t index);
    void RefreshDefaultTask(CPedEntity* ped);
    void SetDecisionTable(int32_t index) { orders.decisionTable = index; }
    // Offers a squad event; on acceptance the squad keeps a copy as its pending event. The caller keeps the event;
    // the wrapped event's group response is chosen in place.
    bool TakeEvent(CEvent* event);
    // Points the squad at the other ped on the source ped's behalf.
    bool TakeEventAbout(CPedEntity* source, CPedEntity* other);
    // The membership upkeep, then the orders' step.
    void Update();
    // The per-frame pass over all squads, with the mission-state switch of population squads' decision tables.
    static void UpdateAll();
    // Creates a population squad of n >= 2 new gang peds of the type on a ring around the centre.
    static bool SpawnSquad(int32_t pedType, int32_t count, const CVec3& centre);
    static void CountPlayerKill();

    // ---- Queries ----
    // The member nearest to the ped (not the ped itself) and its squared distance; null and 1e8 when none.
    CPedEntity* NearestMemberTo(const CPedEntity* ped, float* distanceSquared) const;
    // 0 without a leader or a follower.
    float FarthestFollowerDistance() const;
    // 1e10 without a leader or a follower; the out ped is the follower of the highest occupied slot.
    float NearestFollowerDistance(CPedEntity** ped) const;
    bool UsesVehicle(const CWorldEntity* vehicle) const;
    bool CanTakeOn(const CPedEntity* ped) const;
    void TeleportTo(const CVec3& point);

    // An integer a script command keeps beside each squad; no squad behaviour reads it.
    inline static int32_t scriptSetting[kSquads] = {};
    // The task sequence (an index of the script's task-list table, -1 none) the script gives each squad as its
    // default.
    inline static int32_t defaultTaskSequence[kSquads] = {-1, -1, -1, -1, -1, -1, -1, -1};
};

// The first squad in use that holds the ped in any slot; null for a null ped.
CPedSquad* FindSquadOfPed(const CPedEntity* ped);
// False when either is null; true when one squad in use holds both.
bool ArePedsInSameSquad(const CPedEntity* a, const CPedEntity* b);
bool IsLeaderOfAnySquad(const CPedEntity* ped);
// False for a player; else whether the ped holds any slot of squad 0, in use or not.
bool IsMemberOfSquadZero(const CPedEntity* ped);
// True for a non-player ped that leads or follows in the current player's squad.
bool IsInPlayerSquad(const CPedEntity* ped);
