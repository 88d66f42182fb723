#pragma once
#include <cstdint>

#include "Code/tasks/Task.h"

class CWorldEntity;

// INTERIM: task type 310 that walks to an object and lifts it; only its target and animation block are kept.
class CTaskComplexFetchObject : public CTask {
public:
    CTaskComplexFetchObject(CWorldEntity* object, int32_t animBlock) : CTask(310), object(object), animBlock(animBlock)
    {
    }
    CWorldEntity* object;
    int32_t animBlock;
};
