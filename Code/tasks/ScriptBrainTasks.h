#pragma once
#include <cstdint>

#include "Code/tasks/Task.h"
#include "Code/tasks/UseAttractorTasks.h"

class CPedEntity;
struct C2dEffect;

// The tasks brain scripts hand their own peds, one entry per ped; an entry is free while its ped is null.
class CScriptBrainTaskTable {
public:
    static constexpr int32_t kEntries = 48;

    struct Entry {
        CPedEntity* ped = nullptr;   // tracked
        CTask* task = nullptr;       // owned
    };
    static Entry entries[kEntries];

    // Stores the task for the ped (its entry's old task is deleted), else in the first free entry; with none free
    // the task is deleted and the answer is null.
    static CTask* Assign(CPedEntity* ped, CTask* task);
    static CTask* TaskForPed(const CPedEntity* ped);
    // The entry still holding the task deletes it and lets its ped go; nothing when no entry holds it.
    static void ForgetTask(const CTask* task);
    // Every entry emptied, its task deleted.
    static void Clear();
};

// Type 1800: a ped at a script-brain attractor runs a copy of each task its brain script stores for it, waiting
// 2000 ms at a time while there is none, until a type-1801 task has run.
class CTaskComplexScriptBrainTasks : public CTaskComplex {
public:
    static constexpr int32_t kWaitMs = 2000;

    uint8_t attractorOrder = 0;   // set when a script order to use an attractor was refused
    char scriptName[8] = {};
    CTask* currentTableTask = nullptr;   // the table task whose copy runs now; not owned

    explicit CTaskComplexScriptBrainTasks(const char* name);
    ~CTaskComplexScriptBrainTasks() override;
    CTask* Duplicate() const override { return new CTaskComplexScriptBrainTasks(scriptName); }
    int32_t GetTypeId() const override { return 1800; }
    bool RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event) override;
    void WriteSave() const override;
    CTask* MakeFirstChild(CPedEntity* ped) override;
    CTask* MakeNextChild(CPedEntity* ped) override;
    CTask* SuperviseChild(CPedEntity* ped) override;

private:
    void DropCurrent();
};

// Type 258 (mode 4; the classes of 261 and 262 set 6 and 7): goes to the nearest script effect that admits the ped
// and has room, and uses it.
class CTaskComplexUseNearestScriptAttractor : public CTaskComplex {
public:
    int32_t mode = 4;

    CTaskComplexUseNearestScriptAttractor() = default;
    CTask* Duplicate() const override { return new CTaskComplexUseNearestScriptAttractor; }
    int32_t GetTypeId() const override { return 258; }
    CTask* MakeNextChild(CPedEntity*) override { return nullptr; }
    CTask* MakeFirstChild(CPedEntity* ped) override;
    CTask* SuperviseChild(CPedEntity*) override { return child; }

    // The nearest script effect in use that admits the ped and has room; the lower index on a tie; null when none.
    static const C2dEffect* FindNearest(const CPedEntity* ped);
};

// Types 259 and 260: using an attractor in registration modes 6 and 7.
class CTaskComplexUseAttractorMode6 : public CTaskComplexUseAttractor {
public:
    CTaskComplexUseAttractorMode6(const C2dEffect* effect, CWorldEntity* entity)
        : CTaskComplexUseAttractor(effect, entity)
    {
        mode = 6;
    }
    CTask* Duplicate() const override { return new CTaskComplexUseAttractorMode6(effect, entity); }
    int32_t GetTypeId() const override { return 259; }
};

class CTaskComplexUseAttractorMode7 : public CTaskComplexUseAttractor {
public:
    CTaskComplexUseAttractorMode7(const C2dEffect* effect, CWorldEntity* entity)
        : CTaskComplexUseAttractor(effect, entity)
    {
        mode = 7;
    }
    CTask* Duplicate() const override { return new CTaskComplexUseAttractorMode7(effect, entity); }
    int32_t GetTypeId() const override { return 260; }
};

// Type 1301: copies three values into the ped's mind behaviour flags, in one step.
class CTaskSimpleSetMindFlags : public CTaskSimple {
public:
    uint8_t values[3];

    CTaskSimpleSetMindFlags(uint8_t first, uint8_t second, uint8_t third) : values{first, second, third} {}
    CTask* Duplicate() const override { return new CTaskSimpleSetMindFlags(values[0], values[1], values[2]); }
    int32_t GetTypeId() const override { return 1301; }
    bool RequestAbort(CPedEntity*, AbortUrgency, const CEvent*) override { return false; }
    void WriteSave() const override;
    bool Perform(CPedEntity* ped) override;
};

// Type 271: sets the ped's decision table, in one step.
class CTaskSimpleSetDecisionTable : public CTaskSimple {
public:
    int32_t tableIndex;

    explicit CTaskSimpleSetDecisionTable(int32_t index) : tableIndex(index) {}
    CTask* Duplicate() const override { return new CTaskSimpleSetDecisionTable(tableIndex); }
    int32_t GetTypeId() const override { return 271; }
    bool RequestAbort(CPedEntity*, AbortUrgency, const CEvent*) override { return false; }
    void WriteSave() const override;
    bool Perform(CPedEntity* ped) override;
};

static_assert(sizeof(CTaskComplexScriptBrainTasks) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskComplexUseNearestScriptAttractor) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskComplexUseAttractorMode6) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskComplexUseAttractorMode7) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskSimpleSetMindFlags) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskSimpleSetDecisionTable) <= CEntityPools::kTaskSlotSize);
