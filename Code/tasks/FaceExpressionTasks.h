#pragma once
#include <cstdint>

#include "Code/tasks/Task.h"

// INTERIM: task type 303, one facial-expression step; without its anims it only lasts its duration.
class CTaskSimpleFaceExpression : public CTaskSimple {
public:
    int32_t kind;
    int32_t duration;
    CTaskTimer timer;

    CTaskSimpleFaceExpression(int32_t expressionKind, int32_t durationMs) : kind(expressionKind), duration(durationMs)
    {
    }
    CTask* Duplicate() const override;
    int32_t GetTypeId() const override { return 303; }
    // Kind, duration.
    void WriteSave() const override;
    bool RequestAbort(CPedEntity*, AbortUrgency, const CEvent*) override { return true; }
    bool Perform(CPedEntity* ped) override;
};

// INTERIM: task type 305 in secondary slot 3: 5-second expression-free steps, one after the other; expression
// requests, gum and the talking face come with its own Part.
class CTaskComplexFaceExpressions : public CTaskComplex {
public:
    static constexpr int32_t kWaitMs = 5000;
    static constexpr int32_t kNoExpression = 6;

    CTaskComplexFaceExpressions() = default;
    CTask* Duplicate() const override;
    int32_t GetTypeId() const override { return 305; }
    CTask* MakeNextChild(CPedEntity* ped) override;
    CTask* MakeFirstChild(CPedEntity* ped) override;
    CTask* SuperviseChild(CPedEntity*) override { return child; }
    // INTERIM: asks for an expression for a time, then the next one; the request is kept, not shown yet.
    void SetExpression(int32_t kind, int32_t durationMs, int32_t nextKind, int32_t nextDurationMs)
    {
        requestedKind = kind;
        requestedDuration = durationMs;
        requestedNextKind = nextKind;
        requestedNextDuration = nextDurationMs;
    }
    int32_t requestedKind = -1;
    int32_t requestedDuration = 0;
    int32_t requestedNextKind = -1;
    int32_t requestedNextDuration = 0;
};
static_assert(sizeof(CTaskSimpleFaceExpression) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskComplexFaceExpressions) <= CEntityPools::kTaskSlotSize);

// INTERIM: task type 302, the rude gesture; without its anim it finishes on its first step.
class CTaskSimpleRudeGesture : public CTaskSimple {
public:
    CTask* Duplicate() const override { return new CTaskSimpleRudeGesture; }
    int32_t GetTypeId() const override { return 302; }
    bool RequestAbort(CPedEntity*, AbortUrgency, const CEvent*) override { return true; }
    bool Perform(CPedEntity*) override { return true; }
};
static_assert(sizeof(CTaskSimpleRudeGesture) <= CEntityPools::kTaskSlotSize);
