#pragma once
#include <cstdint>

#include "Code/tasks/Task.h"

// INTERIM: task type 218, the corpse: its time of death and whether the body still flies are kept; a leaf that never
// ends and always agrees to stop.
class CTaskSimpleDead : public CTaskSimple {
public:
    CTaskSimpleDead(int32_t timeOfDeath, uint8_t thrown) : timeOfDeath(timeOfDeath), thrown(thrown) {}
    CTask* Duplicate() const override { return new CTaskSimpleDead(timeOfDeath, thrown); }
    int32_t GetTypeId() const override { return 218; }
    bool RequestAbort(CPedEntity*, AbortUrgency, const CEvent*) override { return true; }
    bool Perform(CPedEntity*) override { return false; }
    int32_t timeOfDeath;
    uint8_t thrown;
};
static_assert(sizeof(CTaskSimpleDead) <= CEntityPools::kTaskSlotSize);

// INTERIM: task type 212, playing a death anim (anim group, anim id, blend delta, speed); the arguments are kept; a
// leaf that never ends and always agrees to stop.
class CTaskSimpleDie : public CTaskSimple {
public:
    CTaskSimpleDie(int32_t animGroup, int32_t animId, float blendDelta, float speed)
        : animGroup(animGroup), animId(animId), blendDelta(blendDelta), speed(speed)
    {
    }
    CTask* Duplicate() const override { return new CTaskSimpleDie(animGroup, animId, blendDelta, speed); }
    int32_t GetTypeId() const override { return 212; }
    bool RequestAbort(CPedEntity*, AbortUrgency, const CEvent*) override { return true; }
    bool Perform(CPedEntity*) override { return false; }
    int32_t animGroup;
    int32_t animId;
    float blendDelta;
    float speed;
};
static_assert(sizeof(CTaskSimpleDie) <= CEntityPools::kTaskSlotSize);
