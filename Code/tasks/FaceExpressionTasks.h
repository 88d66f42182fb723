#pragma once
#include <cstdint>

#include "Code/tasks/Task.h"

// The standard-group anim of a facial kind, or -1 for a kind without one (6 and anything outside 0-8).
int32_t FaceExpressionAnim(int32_t kind);

// Type 303: shows one facial expression for its duration; gives way at once to the talking face.
class CTaskSimpleFaceExpression : public CTaskSimple {
public:
    static constexpr int32_t kTalkAnim = 160;   // "factalk"

    int32_t startTime = 0;   // game ms
    int32_t duration = 0;    // ms, taken from the requested duration when the anim starts
    bool started = false;
    int32_t kind;
    int32_t requestedDuration;

    CTaskSimpleFaceExpression(int32_t expressionKind, int32_t durationMs)
        : duration(durationMs), kind(expressionKind), requestedDuration(durationMs)
    {
    }
    CTask* Duplicate() const override;
    int32_t GetTypeId() const override { return 303; }
    // Blends the expression out; agrees at every urgency.
    bool RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event) override;
    // Kind, duration.
    void WriteSave() const override;
    bool Perform(CPedEntity* ped) override;
};

// Type 305 in secondary slot 3 for the ped's whole life: 5-second waits between expression steps, gum chewing, the
// talking face while the ped chats, and the expressions asked for by events, speech and the script.
class CTaskComplexFaceExpressions : public CTaskComplex {
public:
    static constexpr int32_t kWaitMs = 5000;
    static constexpr int32_t kTalkKind = 7;
    static constexpr int32_t kGumKind = 8;
    static constexpr int32_t kChatAnim = 12;   // "idle_chat"

    bool chewsGum;
    bool chatting = false;
    bool stopRequested = false;
    int32_t requestedKind = -1;
    int32_t requestedDuration = 0;
    int32_t nextKind = -1;
    int32_t nextDuration = 0;

    // Draws whether the ped chews gum (about 29 %).
    CTaskComplexFaceExpressions();
    CTask* Duplicate() const override { return new CTaskComplexFaceExpressions; }
    int32_t GetTypeId() const override { return 305; }
    // Only an immediate abort reaches the child; the others are refused.
    bool RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event) override;
    CTask* MakeNextChild(CPedEntity* ped) override;
    CTask* MakeFirstChild(CPedEntity* ped) override;
    CTask* SuperviseChild(CPedEntity* ped) override;

    // An expression shown from the next supervision, and the one to follow it after the current step (-1 none).
    void SetExpression(int32_t kind, int32_t durationMs, int32_t followKind, int32_t followDurationMs);
    // Ends a running expression step at the next supervision.
    void StopExpression();
};

// Type 302 in secondary slot 4: the rude gesture, once.
class CTaskSimpleRudeGesture : public CTaskSimple {
public:
    static constexpr int32_t kAnim = 144;   // "FUCKU"

    bool finished = false;
    CAnimBlendAssociation* anim = nullptr;

    CTaskSimpleRudeGesture() = default;
    ~CTaskSimpleRudeGesture() override;
    CTask* Duplicate() const override { return new CTaskSimpleRudeGesture; }
    int32_t GetTypeId() const override { return 302; }
    // Asked politely the gesture fades out and runs until its anim is gone; urgently it lets the anim go at once.
    bool RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event) override;
    bool Perform(CPedEntity* ped) override;

    static void FinishCB(CAnimBlendAssociation* association, void* task);
};

// Type 306: a task-list step that gives a copy of its template to a secondary slot, or clears the slot. Its record
// is the type id alone and no reader rebuilds it.
class CTaskSimpleSetSecondaryTask : public CTaskSimple {
public:
    bool give;
    int32_t slot;
    CTask* task;   // owned template, or null

    CTaskSimpleSetSecondaryTask(bool giveTask, int32_t secondarySlot, CTask* templateTask)
        : give(giveTask), slot(secondarySlot), task(templateTask)
    {
    }
    ~CTaskSimpleSetSecondaryTask() override;
    CTask* Duplicate() const override;
    int32_t GetTypeId() const override { return 306; }
    bool RequestAbort(CPedEntity*, AbortUrgency, const CEvent*) override { return false; }
    bool Perform(CPedEntity* ped) override;
};

static_assert(sizeof(CTaskSimpleFaceExpression) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskComplexFaceExpressions) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskSimpleRudeGesture) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskSimpleSetSecondaryTask) <= CEntityPools::kTaskSlotSize);
