#pragma once
#include <cstdint>

#include "Code/tasks/Task.h"

// INTERIM: the leap task, type 211: mode (0 ordinary, 1 forced, -1 never climb) and the high-jump flag are kept; it
// has no take-off or flight steps yet, so it ends at once.
class CTaskComplexLeap : public CTaskComplex {
public:
    int32_t mode;
    uint8_t highJump = 0;

    explicit CTaskComplexLeap(int32_t leapMode) : mode(leapMode) {}
    CTask* Duplicate() const override
    {
        auto* copy = new CTaskComplexLeap(mode);
        if (copy)
            copy->highJump = highJump;
        return copy;
    }
    int32_t GetTypeId() const override { return 211; }
    CTask* MakeNextChild(CPedEntity*) override { return nullptr; }
    CTask* MakeFirstChild(CPedEntity*) override { return nullptr; }
    CTask* SuperviseChild(CPedEntity*) override { return child; }
};

static_assert(sizeof(CTaskComplexLeap) <= CEntityPools::kTaskSlotSize);
