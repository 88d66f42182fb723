#pragma once
#include <cstdint>

#include "Code/tasks/Task.h"

class CPedEntity;
class CWorldEntity;
struct CPedSquad;

// Type 244: up to 8 step templates run in turn as fresh copies, once, for ever or a set number of passes. The
// templates themselves never run.
class CTaskComplexTaskList : public CTaskComplex {
public:
    static constexpr int32_t kSteps = 8;

    int32_t stepIndex = 0;          // place of the step whose copy runs now
    CTask* steps[kSteps] = {};      // owned, filled from place 0 without gaps
    int32_t repeatMode = 0;         // 0 once, 1 for ever, N >= 2 N passes in all
    int32_t passCount = 0;
    uint8_t releasePending = 0;     // table entries: cleared by the script while peds still ran it
    int32_t userCount = 0;          // table entries: live type-275 tasks naming the entry

    CTaskComplexTaskList() = default;
    ~CTaskComplexTaskList() override { Clear(); }
    // Takes the task into the first empty place; a full list deletes it and answers false.
    bool AddStep(CTask* task);
    // Deletes the steps; step index, repeat mode and pass count back to 0. The release flag and user count stay.
    void Clear();

    CTask* Duplicate() const override;
    int32_t GetTypeId() const override { return 244; }
    CTask* MakeNextChild(CPedEntity* ped) override;
    CTask* MakeFirstChild(CPedEntity* ped) override;
    CTask* SuperviseChild(CPedEntity*) override { return child; }

    // The copy of the step after the one that finished, moving the index and counting passes; null when done.
    static CTask* NextStep(CTask* const (&steps)[kSteps], int32_t repeatMode, int32_t& stepIndex, int32_t& passCount);
};

// The mission script's 64 task lists: entries 0-31 for threads that are not missions, 32-63 for mission threads.
// The script engine keeps the entries' handle slots; the table saves and loads them with its own data.
class CScriptTaskListTable {
public:
    static constexpr int32_t kEntries = 64;
    static constexpr int32_t kFirstMissionEntry = 32;

    static CTaskComplexTaskList entries[kEntries];
    static uint8_t openFlags[kEntries];   // 1 while the script adds steps to the entry
    static int32_t openIndex;             // the entry being built, -1 none

    // At script engine start-up: every entry cleared, none open, open index -1.
    static void Init();
    // At game shut-down: every entry cleared and none open; the open index stays.
    static void Reset();
    // The lowest free entry of the thread's half, -1 when none. An entry is free when it is not open and its first
    // place is empty.
    static int32_t FindFree(bool mission);

    // What the script does with an entry. Open: a free entry of the thread's half, emptied, marked open and made the
    // open index (-1 when none is free). Close: the open entry is done. ClearEntry: the script lets go of an entry;
    // with users left its steps stay until the last user lets go.
    static int32_t Open(bool mission);
    static void Close();
    static void ClearEntry(int32_t index);
    // The entry when the index names one, else null.
    static CTaskComplexTaskList* Entry(int32_t index);

    // The table's part of the save block: the handle records, the open flags, then per entry and place -1 or the
    // step's type id followed by its save record.
    static void Save();
    // Steps the task factory rebuilds replace those in their places; -1 and unknown steps leave a place as it was.
    static void Load();
};

// Type 275: runs copies of the steps of a script task-list entry, counted as one of the entry's users while it holds
// it.
class CTaskComplexUseScriptTaskList : public CTaskComplex {
public:
    int32_t entry;                  // -1 once the task has let go of it
    int32_t stepIndex = 0;
    int32_t nestedStartStep = -1;   // when set, the step index of a first child that is itself a type-275 task
    int32_t passCount = 0;

    explicit CTaskComplexUseScriptTaskList(int32_t listEntry);
    ~CTaskComplexUseScriptTaskList() override;
    CTask* Duplicate() const override;
    int32_t GetTypeId() const override { return 275; }
    // The child answers; a fatal first-hand hurt that the child yields to lets go of the entry at once.
    bool RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event) override;
    void WriteSave() const override;
    CTask* MakeNextChild(CPedEntity* ped) override;
    CTask* MakeFirstChild(CPedEntity* ped) override;
    CTask* SuperviseChild(CPedEntity*) override { return child; }

private:
    void LetGo();
};

// Type 243, what a squad member runs in primary slot 3: copies of the task its squad holds for it, replaced as soon
// as the squad's choice changes, and the squad's secondary order applied to one of its secondary slots.
class CTaskComplexFollowGroupOrders : public CTaskComplex {
public:
    static constexpr int32_t kNoOrderType = 200;

    int32_t squadIndex;
    uint8_t leaderFlag;                         // copied and saved only
    CWorldEntity* ped = nullptr;                // tracked; the ped running the task
    CTask* currentOrder = nullptr;              // the squad's template the child copies; not owned
    int32_t currentOrderType = kNoOrderType;
    CTask* currentSecondaryOrder = nullptr;     // not owned
    int32_t secondarySlot = -1;

    CTaskComplexFollowGroupOrders(int32_t squad, uint8_t leader) : squadIndex(squad), leaderFlag(leader) {}
    ~CTaskComplexFollowGroupOrders() override;
    CTask* Duplicate() const override { return new CTaskComplexFollowGroupOrders(squadIndex, leaderFlag); }
    int32_t GetTypeId() const override { return 243; }
    bool RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event) override;
    void WriteSave() const override;
    CTask* MakeNextChild(CPedEntity* ped) override;
    CTask* MakeFirstChild(CPedEntity* ped) override;
    CTask* SuperviseChild(CPedEntity* ped) override;

    void ApplySecondaryOrder(CPedEntity* ped);
    CTask* FollowPrimaryOrder(CPedEntity* ped);

private:
    CPedSquad* Squad() const;
    void TrackPed(CPedEntity* runner);
    CTask* CopyOrder(CPedEntity* runner);
};

static_assert(sizeof(CTaskComplexTaskList) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskComplexUseScriptTaskList) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskComplexFollowGroupOrders) <= CEntityPools::kTaskSlotSize);
