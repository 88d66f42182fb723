#pragma once
#include <cstdint>

class CPedEntity;
class CTask;
class CEvent;
class CEventForGroup;
class CWorldEntity;
class CVehicleEntity;
class CPedSquadOrder;
class CPedSquadTaskAllocator;
struct CPedSquad;

// One member's task template: entry i of each table belongs to squad slot i.
struct CPedSquadMemberTask {
    CPedEntity* ped = nullptr;   // mirrors the member slot
    CTask* task = nullptr;       // owned template; members run copies
    int32_t secondarySlot = -1;  // the secondary task slot for secondary templates, else -1
    int32_t value = 0;
    uint8_t taken = 0;

    // Empties the entry: ped null, template deleted, secondary slot -1.
    void Reset();
};

// What a squad tells its members: four tables of task templates (script orders first, then the response to the
// current squad event, then the default allocator's; a fourth for secondary slots), the current and pending squad
// events and the order the response returned.
class CPedSquadOrders {
public:
    static constexpr int32_t kEntries = 8;

    CPedSquad* squad = nullptr;
    CEventForGroup* currentEvent = nullptr;   // owned
    CEventForGroup* pendingEvent = nullptr;   // owned; decided at the next update
    CPedSquadMemberTask responseTasks[kEntries];
    CPedSquadMemberTask secondaryTasks[kEntries];
    CPedSquadMemberTask scriptTasks[kEntries];
    CPedSquadMemberTask defaultTasks[kEntries];
    const CPedSquadTaskAllocator* defaultAllocator;
    CPedSquadOrder* responseOrder = nullptr;   // owned
    int32_t decisionTable = -1;         // -1: the default group table of the squad's kind
    int32_t scriptTaskListIndex = -1;   // into the script's task-list table; -1 none

    CPedSquadOrders();
    CPedSquadOrders(const CPedSquadOrders&) = delete;
    CPedSquadOrders& operator=(const CPedSquadOrders&) = delete;
    ~CPedSquadOrders() = default;

    // Every template deleted, both events and the order deleted; no decision table. The allocator stays.
    void Clear();
    // Drops every reference without deleting anything (program exit).
    void Forget();
    // The per-frame step, after the squad's membership upkeep.
    void Update();

    // Stores a copy of the task in the member's entry of the table; a present template of the same type stays
    // unless forced. The caller keeps the task; a ped without an entry is ignored.
    void SetMemberTask(const CPedEntity* ped, const CTask* task, CPedSquadMemberTask* table, int32_t secondarySlot,
                       bool force);
    void SetResponseTasks(const CPedEntity* ped, bool usePrimary, const CTask* primary, bool useSecondary,
                          const CTask* secondary, int32_t secondarySlot);
    // Always replaces the member's script template by a copy of the task (null clears it).
    void SetScriptTask(const CPedEntity* ped, const CTask* task);
    void SetDefaultTask(const CPedEntity* ped, const CTask* task);

    // The ped's template from the script table, else the response table, else the default table; null when none.
    CTask* PrimaryTaskFor(const CPedEntity* ped) const;
    CTask* TaskInTable(const CPedEntity* ped, const CPedSquadMemberTask* table) const;
    CTask* ScriptTaskFor(const CPedEntity* ped) const { return TaskInTable(ped, scriptTasks); }
    CTask* DefaultTaskFor(const CPedEntity* ped) const { return TaskInTable(ped, defaultTasks); }
    CTask* SecondaryTaskFor(const CPedEntity* ped) const { return TaskInTable(ped, secondaryTasks); }
    // -1 when the ped has no secondary entry.
    int32_t SecondarySlotFor(const CPedEntity* ped) const;
    // The member is done with a template of the task's type: true when the script or response table held it.
    bool ForgetTask(const CPedEntity* ped, const CTask* task);
    // Deletes the templates of one member (all members for null) in one table.
    static void ClearTasks(CPedSquadMemberTask* table, const CPedEntity* ped);
    static void ClearTable(CPedSquadMemberTask* table) { ClearTasks(table, nullptr); }
    void ClearResponseTables();
    // Some response or secondary entry has both a ped and a template.
    bool HasResponseTasks() const;

    // False only while the current event is a type-71 event whose source has joined the squad.
    bool KeepsCurrentEvent() const;
    // While the current player's wanted state carries flag 4: drops a current event that concerns the player's squad.
    void DropEventsWhilePlayerFlagged();
    // Script templates follow their peds to their new slots; templates of peds that left are deleted.
    void RealignScriptTasks();

    // The squad's response to a squad event: writes templates and may return an order (owned by the caller).
    static CPedSquadOrder* BuildResponse(CEventForGroup* event, CPedSquad* squad);

    // The responses by group response code and event type. Each writes the members' response templates.
    // Fight: an order when the squad can take the target on (owned by the caller), else the flight.
    static CPedSquadOrder* RespondFight(CPedSquad* squad, CPedEntity* target);
    static void RespondAttackAll(CPedSquad* squad, CPedEntity* target);
    // Nothing while the target is more than 8 units from the leader.
    static void RespondFlee(CPedSquad* squad, CWorldEntity* target);
    // Stare times (a - b) + a draw below 2b, per member; nothing beyond 8 units from the leader.
    static void RespondStare(CPedSquad* squad, CWorldEntity* target, int32_t a, int32_t b);
    // Mode 2 on the ped only, mode 1 also at the target's car; nothing beyond 12 units from the leader.
    static void RespondHassle(CPedSquad* squad, CWorldEntity* target, int32_t mode);
    static void RespondPartly(CPedSquad* squad, CWorldEntity* target);
    static void RespondSignalAt(CPedSquad* squad, CWorldEntity* target);
    // Each living member answers a copy of the event by its own (parked) decision table.
    static void RespondEachAlone(CPedSquad* squad, const CEvent* event);
    // The nearest follower 4 to 10 units from a roaming outsider offers a deal or greets it while the leader stands.
    static void RespondOfferDeal(CPedSquad* squad, CPedEntity* target);
    static void RespondGreet(CPedSquad* squad, CPedEntity* target);
    // Followers board the vehicle behind the leader, mission peds first; the code 1513 runs the script task list.
    static void RespondBoardVehicle(CPedSquad* squad, CVehicleEntity* vehicle, int32_t response);
    static void RespondLeaveVehicles(CPedSquad* squad);
    static void RespondAbandonVehicles(CPedSquad* squad);
    static void RespondGather(CPedSquad* squad, CWorldEntity* source);
    static void RespondRejoinLeader(CPedSquad* squad);
    static void RespondFetch(CPedSquad* squad, const CEvent* event);
    static void RespondKind92(CPedSquad* squad, const CEvent* event);
};
