#pragma once
#include <cstdint>

#include "Code/tasks/Task.h"

class CPedEntity;

// INTERIM: the jetpack effects and frames.
class CJetpackTasks {
public:
    static void Shutdown();
};

// INTERIM: task type 1303, the player's jetpack flight; dropping the jetpack is counted.
class CTaskSimpleJetpackFlight : public CTask {
public:
    CTaskSimpleJetpackFlight() : CTask(1303) {}
    void DropJetpack(CPedEntity*) { ++dropped; }
    int32_t dropped = 0;
};
