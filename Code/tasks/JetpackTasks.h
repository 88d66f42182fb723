#pragma once
#include <cstdint>

#include "Code/tasks/Task.h"

class CPedEntity;

// INTERIM: the jetpack effects and frames.
class CJetpackTasks {
public:
    static void Shutdown();
};

// INTERIM: task type 1303, the player's jetpack flight: a leaf that never finishes and always agrees to stop;
// dropping the jetpack is counted.
class CTaskSimpleJetpackFlight : public CTaskSimple {
public:
    CTaskSimpleJetpackFlight() = default;
    CTask* Duplicate() const override { return new CTaskSimpleJetpackFlight; }
    int32_t GetTypeId() const override { return 1303; }
    bool RequestAbort(CPedEntity*, AbortUrgency, const CEvent*) override { return true; }
    bool Perform(CPedEntity*) override { return false; }
    void DropJetpack(CPedEntity*) { ++dropped; }
    // INTERIM: the flight pose and the jetpack drawing; nothing is posed or drawn yet.
    void PoseForDraw(CPedEntity*) {}
    void DrawJetpack(CPedEntity*) {}
    int32_t dropped = 0;
};
static_assert(sizeof(CTaskSimpleJetpackFlight) <= CEntityPools::kTaskSlotSize);
