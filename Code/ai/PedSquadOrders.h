#pragma once
#include <cstdint>

class CPedEntity;
class CTask;
class CEvent;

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

// INTERIM: what a squad tells its members: the four tables of task templates (script orders first, then the response
// to the squad event, then the default allocator's; a fourth for secondary slots) with their look-ups; no squad
// events, allocators or orders yet, so the tables hold what is put into them.
class CPedSquadOrders {
public:
    static constexpr int32_t kEntries = 8;

    CPedSquadMemberTask responseTasks[kEntries];
    CPedSquadMemberTask secondaryTasks[kEntries];
    CPedSquadMemberTask scriptTasks[kEntries];
    CPedSquadMemberTask defaultTasks[kEntries];
    int32_t decisionTable = -1;   // the squad's decision-table index; -1 the default group table of its kind
    // INTERIM: the wrapped event the squad answers now (owned); no squad takes events yet, so none is set.
    CEvent* currentEvent = nullptr;

    // The ped's template from the script table, else the response table, else the default table; null when none.
    CTask* PrimaryTaskFor(const CPedEntity* ped) const;
    CTask* SecondaryTaskFor(const CPedEntity* ped) const;
    // -1 when the ped has no secondary entry.
    int32_t SecondarySlotFor(const CPedEntity* ped) const;
    // The member is done with a template of the task's type: true when the script or response table held it.
    bool ForgetTask(const CPedEntity* ped, const CTask* task);
    // Every entry of the four tables reset; no current event and no decision table.
    void Clear();
    // INTERIM: the script task of a member: the template (owned) goes into the ped's script entry, else a free one.
    void SetScriptTask(CPedEntity* ped, CTask* task);
};
