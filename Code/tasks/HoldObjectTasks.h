#pragma once
#include <cstdint>

#include "Code/tasks/Task.h"

class CWorldEntity;

// INTERIM: task type 307 that holds an entity at a bone (308 lifting and 309 putting down derive from it); only the
// held entity and the state word that others read are kept. A leaf that never finishes and always agrees to stop.
class CTaskSimpleHoldEntity : public CTaskSimple {
public:
    CTaskSimpleHoldEntity() = default;
    CTask* Duplicate() const override { return new CTaskSimpleHoldEntity; }
    int32_t GetTypeId() const override { return 307; }
    bool RequestAbort(CPedEntity*, AbortUrgency, const CEvent*) override { return true; }
    bool Perform(CPedEntity*) override { return false; }
    int32_t stateWord = 0;
    CWorldEntity* entity = nullptr; // the held entity
};

// INTERIM: task type 310 that walks to an object and lifts it; only its target and animation block are kept. It
// stands in the task chains as a leaf that never finishes and always agrees to stop.
class CTaskComplexFetchObject : public CTaskSimple {
public:
    CTaskComplexFetchObject(CWorldEntity* object, int32_t animBlock) : object(object), animBlock(animBlock) {}
    CTask* Duplicate() const override { return new CTaskComplexFetchObject(object, animBlock); }
    int32_t GetTypeId() const override { return 310; }
    bool RequestAbort(CPedEntity*, AbortUrgency, const CEvent*) override { return true; }
    bool Perform(CPedEntity*) override { return false; }
    CWorldEntity* object;
    int32_t animBlock;
};
static_assert(sizeof(CTaskSimpleHoldEntity) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskComplexFetchObject) <= CEntityPools::kTaskSlotSize);
