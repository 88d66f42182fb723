#pragma once
#include <cstdint>

#include "Code/tasks/Task.h"

class CWorldEntity;

// INTERIM: type 1212, a gang hassling a ped (the ped, the mode and the range of its time in ms); the arguments are
// kept; a leaf that ends at its first step and always agrees to stop.
class CTaskComplexHasslePed : public CTaskSimple {
public:
    CTaskComplexHasslePed(CWorldEntity* target, int32_t mode, int32_t minTimeMs, int32_t maxTimeMs)
        : target(target), mode(mode), minTimeMs(minTimeMs), maxTimeMs(maxTimeMs)
    {
    }
    CTask* Duplicate() const override { return new CTaskComplexHasslePed(target, mode, minTimeMs, maxTimeMs); }
    int32_t GetTypeId() const override { return 1212; }
    bool RequestAbort(CPedEntity*, AbortUrgency, const CEvent*) override { return true; }
    bool Perform(CPedEntity*) override { return true; }
    CWorldEntity* target;
    int32_t mode;
    int32_t minTimeMs;
    int32_t maxTimeMs;
};
static_assert(sizeof(CTaskComplexHasslePed) <= CEntityPools::kTaskSlotSize);
