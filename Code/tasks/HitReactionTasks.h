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

// INTERIM: task type 217, the death itself: its construction arguments are kept (damage kind, death anim group and
// id, flag A, thrown, direction, thrown flag, blend delta, speed); it has no death steps yet and ends at once.
class CTaskComplexDying : public CTaskComplex {
public:
    CTaskComplexDying(int32_t kind, int32_t group, int32_t id, bool a, bool isThrown, int32_t dir, bool throwFlag,
                      float blend, float playSpeed)
        : damageKind(kind), animGroup(group), animId(id), flagA(a), thrown(isThrown), direction(dir),
          thrownFlag(throwFlag), blendDelta(blend), speed(playSpeed)
    {
    }
    CTask* Duplicate() const override
    {
        return new CTaskComplexDying(damageKind, animGroup, animId, flagA, thrown, direction, thrownFlag, blendDelta,
                                     speed);
    }
    int32_t GetTypeId() const override { return 217; }
    CTask* MakeFirstChild(CPedEntity*) override { return nullptr; }
    CTask* MakeNextChild(CPedEntity*) override { return nullptr; }
    CTask* SuperviseChild(CPedEntity*) override { return child; }
    int32_t damageKind;
    int32_t animGroup;
    int32_t animId;
    bool flagA;
    bool thrown;
    int32_t direction;
    bool thrownFlag;
    float blendDelta;
    float speed;
};
static_assert(sizeof(CTaskComplexDying) <= CEntityPools::kTaskSlotSize);
