#pragma once
#include <cstdint>

#include "Code/tasks/Task.h"

// INTERIM: type 258, going to the nearest script attractor that admits the ped and using it; only its mode (4 here,
// 6 and 7 for the classes built on it) is kept. No attractors are searched yet, so it ends at once.
class CTaskComplexUseNearestScriptAttractor : public CTaskComplex {
public:
    int32_t mode = 4;

    CTaskComplexUseNearestScriptAttractor() = default;
    CTask* Duplicate() const override { return new CTaskComplexUseNearestScriptAttractor; }
    int32_t GetTypeId() const override { return 258; }
    CTask* MakeNextChild(CPedEntity*) override { return nullptr; }
    CTask* MakeFirstChild(CPedEntity*) override { return nullptr; }
    CTask* SuperviseChild(CPedEntity*) override { return child; }
};

static_assert(sizeof(CTaskComplexUseNearestScriptAttractor) <= CEntityPools::kTaskSlotSize);

class CPedEntity;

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
    // Every entry emptied, its task deleted.
    static void Clear();
};
