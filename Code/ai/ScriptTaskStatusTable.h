#pragma once
#include <cstdint>

class CPedEntity;
class CEventScriptOrder;
class CTask;

// One task a script command gave a ped, followed by the route it travels: the queued order, then the task.
struct CScriptTaskStatusEntry {
    // Where the task is now.
    enum : int32_t {
        kWaitingOrder = 0,     // the order waits in the ped's event queue
        kCurrentPrimary = 1,   // the ped's current primary task
        kWaitingInSlot = 2,    // in primary slot 3 or 4 while another primary task runs
        kNothing = 3,          // a free or reset entry
        kSquadTask = 4,        // the member's script task in the ped's squad
        kRegisteredTask = 5,   // held by the script brain task table
        kSecondary = 6,        // one of the ped's secondary tasks
    };

    int32_t commandId = -1;      // the script command that gave the task; -1 when free
    CEventScriptOrder* order = nullptr;   // not owned: the order while it waits in the ped's queue
    CTask* task = nullptr;       // not owned: the task once it is on its way; compared, never used
    CPedEntity* ped = nullptr;   // tracked: null once the ped is destroyed
    int32_t status = kNothing;

    bool IsFree() const { return !order && !task && !ped; }

    void Reset();
    void SetWaitingOrder(CPedEntity* ped, int32_t commandId, CEventScriptOrder* order);
    void SetStartedTask(CPedEntity* ped, int32_t commandId, CTask* task);
    void SetSquadTask(CPedEntity* ped, int32_t commandId, CTask* task);
    void SetRegisteredTask(CPedEntity* ped, int32_t commandId, CTask* task);
    // The responder re-posted the order: the entry follows the new queued copy.
    void OrderRequeued(CEventScriptOrder* order);
    // The responder assigned the ordered task.
    void OrderStarted(CTask* task);

private:
    void Fill(CPedEntity* ped, int32_t commandId, CEventScriptOrder* order, CTask* task, int32_t status);
};

// The tasks that script commands gave peds, so that the script can ask how far each has got.
class CScriptTaskStatusTable {
public:
    static constexpr int32_t kEntries = 128;

    static CScriptTaskStatusEntry entries[kEntries];

    static void Init();
    // The first free entry in table order, or -1 when all are in use.
    static int32_t FirstFree();
    static CScriptTaskStatusEntry* FindByOrder(const CEventScriptOrder* order);
    // The status of the first entry of the ped with the command (any command for -1); -1 when there is none.
    static int32_t StatusOf(const CPedEntity* ped, int32_t commandId);
    static bool HasPed(const CPedEntity* ped);
    // Follows every entry's task to where it is now and resets the entries whose task, order or ped is gone.
    static void Refresh();
    // A loaded game's entry: reset, then for a command other than -1 the command, the status and the ped of the pool
    // handle (-1 or a stale handle gives none). False for an index outside the table.
    static bool RestoreEntry(int32_t index, int32_t commandId, int32_t status, int32_t pedHandle);
};
