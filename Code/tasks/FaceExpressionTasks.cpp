/*
 * Runs a ped's facial anims, a one-off gesture, and a step that fills or empties a secondary task
 * slot. The controller task alternates waits with expression steps and is steered through fields:
 * SetExpression and StopExpression merely leave requests, which SuperviseChild acts on later.
 * There a ped that is not living comes first, then a stop, then chatting, then a requested
 * expression. A request is cleared once the running child agrees to end, so a refusal means
 * another try at the next supervision. Expression steps keep no anim pointer and find their anim
 * on the clump by id each time.
 */
#include "Code/tasks/FaceExpressionTasks.h"

#include "Code/Core/FrameClock.h"
#include "Code/Core/GameRandom.h"
#include "Code/ai/PedMind.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/AnimBlendAssociation.h"
#include "Code/scene/ClumpAnimOps.h"
#include "Code/tasks/SmallTasks.h"
#include "Code/tasks/TaskSaveRecord.h"

namespace {

constexpr float kBlendIn = 4.0f;
constexpr float kBlendOut = -4.0f;

// A percentage draw from the low 16 bits of one draw.
float RandomPercent() { return static_cast<float>(GameRandom() & 0xFFFF) / 65536.0f * 100.0f; }

// Accepts null, so callers can pass a lookup result straight in.
void BlendOut(CAnimBlendAssociation* anim)
{
    if (!anim)
        return;
    anim->blendDelta = kBlendOut;
    anim->flags |= ANIM_ASSOC_DELETE_FADED;
}

CTask* NewWait() { return new CTaskSimpleTimedWait(CTaskComplexFaceExpressions::kWaitMs); }

} // namespace

int32_t FaceExpressionAnim(int32_t kind)
{
    // Kinds 2 and 4 share anim 156, and 3 and 5 share 157. A step whose anim is still on the clump
    // from the other kind ends at its first Perform.
    static const int16_t kAnims[9] = {154, 155, 156, 157, 156, 157, -1, 160, 161};
    return kind >= 0 && kind < 9 ? kAnims[kind] : -1;
}

// Passes the requested duration, so a copy starts afresh with none of the running state.
CTask* CTaskSimpleFaceExpression::Duplicate() const { return new CTaskSimpleFaceExpression(kind, requestedDuration); }

void CTaskSimpleFaceExpression::WriteSave() const
{
    CTaskSaveRecord::WriteTypeId(*this);
    if (!CTaskSaveRecord::MatchesType(*this, 303))
        return;
    CTaskSaveRecord::WriteI32(kind);
    CTaskSaveRecord::WriteI32(duration);
}

bool CTaskSimpleFaceExpression::RequestAbort(CPedEntity* ped, AbortUrgency, const CEvent*)
{
    const int32_t animId = FaceExpressionAnim(kind);
    SgClump* clump = ped ? ped->GetClump() : nullptr;
    if (clump && animId >= 0)
        BlendOut(AnimClumpGetAssociation(clump, animId));
    return true;
}

bool CTaskSimpleFaceExpression::Perform(CPedEntity* ped)
{
    const int32_t animId = FaceExpressionAnim(kind);
    SgClump* clump = ped->GetClump();
    // A kind without an anim has nothing to show.
    if (animId < 0 || !clump)
        return true;

    // While the talking anim is on the clump, a talk step keeps running whatever its duration, and
    // a step with another anim fades and ends.
    if (CAnimBlendAssociation* talk = AnimClumpGetAssociation(clump, kTalkAnim)) {
        if (animId == kTalkAnim) {
            // Redraws the talking speed on about 40 % of calls, from 0.5 upward; a draw of 2^30
            // gives 0.5 + 2.5 * 0.5 = 1.75.
            if (RandomPercent() < 40.0f)
                talk->speed = 0.5f + 2.5f * static_cast<float>(GameRandom()) * (1.0f / 2147483648.0f);
            return false;
        }
        BlendOut(AnimClumpGetAssociation(clump, animId));
        return true;
    }

    if (started) {
        CAnimBlendAssociation* anim = AnimClumpGetAssociation(clump, animId);
        // Something else has removed the anim, so there is nothing left to time.
        if (!anim)
            return true;
        // Started at 10000 for 3000 ms, the step runs until game time reaches 13000.
        if (static_cast<int32_t>(CFrameClock::gameTimeMs) < startTime + duration)
            return false;
        BlendOut(anim);
        return true;
    }

    // The anim is already there without this step having started it, so it is left as it is.
    if (AnimClumpGetAssociation(clump, animId))
        return true;
    AnimClumpBlendAnimation(clump, 0, animId, kBlendIn);
    startTime = static_cast<int32_t>(CFrameClock::gameTimeMs);
    duration = requestedDuration;
    started = true;
    return false;
}

CTaskComplexFaceExpressions::CTaskComplexFaceExpressions() : chewsGum(RandomPercent() > 70.0f) {}

bool CTaskComplexFaceExpressions::RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event)
{
    if (urgency != ABORT_URGENCY_IMMEDIATE)
        return false;
    return !child || child->RequestAbort(ped, urgency, event);
}

CTask* CTaskComplexFaceExpressions::MakeFirstChild(CPedEntity* ped)
{
    // The gum draw is made in the constructor, where no ped is known, so a player's is cancelled
    // here.
    if (ped->IsPlayerType())
        chewsGum = false;
    return NewWait();
}

CTask* CTaskComplexFaceExpressions::MakeNextChild(CPedEntity* ped)
{
    // A ped that is not living gets a plain wait, unless its child refuses even an immediate
    // abort.
    if (ped->IsLiving() || (child && !child->RequestAbort(ped, ABORT_URGENCY_IMMEDIATE, nullptr))) {
        if (nextKind != -1) {
            CTask* step = new CTaskSimpleFaceExpression(nextKind, nextDuration);
            // The follow-up is used once; without the reset it would repeat after every step.
            nextKind = -1;
            return step;
        }
        // Gum is not chosen right after an expression step, so chewing alternates with waits: 5 s
        // wait, 5 s gum, 5 s wait.
        if (chewsGum && (!child || child->GetTypeId() != 303))
            return new CTaskSimpleFaceExpression(kGumKind, kWaitMs);
    }
    // This method has no null result, so the task does not run out of children by itself.
    return NewWait();
}

CTask* CTaskComplexFaceExpressions::SuperviseChild(CPedEntity* ped)
{
    if (!child)
        return nullptr;
    if (!ped->IsLiving() && child->RequestAbort(ped, ABORT_URGENCY_IMMEDIATE, nullptr))
        return NewWait();

    if (stopRequested && child->RequestAbort(ped, ABORT_URGENCY_URGENT, nullptr)) {
        chatting = false;
        stopRequested = false;
        return NewWait();
    }

    // Chatting drops the follow-up kind but keeps a pending request, which is shown when the chat
    // is over. The talk step gets duration 0 because Perform does not time it while its anim is
    // present.
    SgClump* clump = ped->GetClump();
    if (clump && AnimClumpGetAssociation(clump, kChatAnim)) {
        nextKind = -1;
        chatting = true;
        if (AnimClumpGetAssociation(clump, CTaskSimpleFaceExpression::kTalkAnim))
            return child;
        if (!child->RequestAbort(ped, ABORT_URGENCY_URGENT, nullptr))
            return child;
        return new CTaskSimpleFaceExpression(kTalkKind, 0);
    }
    // The flag marks that a chat has just ended, so the talking face is replaced by a wait once.
    if (chatting) {
        if (child->RequestAbort(ped, ABORT_URGENCY_URGENT, nullptr)) {
            chatting = false;
            return NewWait();
        }
    }

    if (requestedKind != -1) {
        // The same kind is prolonged in place, because a new step would find the old anim still
        // fading and end at once. Started at 1000 for 3000 ms and asked again at 2000 for 5000 ms,
        // it ends at 7000.
        if (child->GetTypeId() == 303 && static_cast<CTaskSimpleFaceExpression*>(child)->kind == requestedKind) {
            auto* step = static_cast<CTaskSimpleFaceExpression*>(child);
            step->startTime = static_cast<int32_t>(CFrameClock::gameTimeMs);
            step->duration = requestedDuration;
            step->started = true;
            requestedKind = -1;
            return child;
        }
        if (!child->RequestAbort(ped, ABORT_URGENCY_URGENT, nullptr))
            return child;
        CTask* step = new CTaskSimpleFaceExpression(requestedKind, requestedDuration);
        requestedKind = -1;
        return step;
    }
    return child;
}

void CTaskComplexFaceExpressions::SetExpression(int32_t kind, int32_t durationMs, int32_t followKind,
                                                int32_t followDurationMs)
{
    requestedKind = kind;
    requestedDuration = durationMs;
    nextKind = followKind;
    nextDuration = followDurationMs;
}

void CTaskComplexFaceExpressions::StopExpression()
{
    // A wait has nothing to stop, and a request still pending is not cancelled.
    if (child && child->GetTypeId() == 303)
        stopRequested = true;
}

CTaskSimpleRudeGesture::~CTaskSimpleRudeGesture()
{
    if (anim)
        anim->SetFinishCallback(CDefaultAnimCallback::DefaultAnimCB, nullptr);
}

void CTaskSimpleRudeGesture::FinishCB(CAnimBlendAssociation*, void* task)
{
    auto* gesture = static_cast<CTaskSimpleRudeGesture*>(task);
    // The flags set in Perform let the association be deleted after playing, so the pointer is
    // dropped here.
    gesture->anim = nullptr;
    gesture->finished = true;
}

bool CTaskSimpleRudeGesture::Perform(CPedEntity* ped)
{
    if (finished)
        return true;
    if (!anim) {
        SgClump* clump = ped->GetClump();
        anim = clump ? AnimClumpBlendAnimation(clump, 0, kAnim, kBlendIn) : nullptr;
        if (!anim)
            return true;
        anim->flags |= ANIM_ASSOC_DELETE_AT_END | ANIM_ASSOC_DELETE_FADED;
        anim->SetFinishCallback(FinishCB, this);
    }
    return false;
}

bool CTaskSimpleRudeGesture::RequestAbort(CPedEntity*, AbortUrgency urgency, const CEvent*)
{
    if (urgency == ABORT_URGENCY_ASK) {
        if (anim)
            anim->blendDelta = kBlendOut;
        return false;
    }
    if (anim) {
        anim->blendDelta = kBlendOut;
        // The fade goes on after the task has let go, so the callback must no longer point at it.
        anim->SetFinishCallback(CDefaultAnimCallback::DefaultAnimCB, nullptr);
        anim = nullptr;
    }
    return true;
}

CTaskSimpleSetSecondaryTask::~CTaskSimpleSetSecondaryTask() { delete task; }

CTask* CTaskSimpleSetSecondaryTask::Duplicate() const
{
    CTask* copy = task ? task->Duplicate() : nullptr;
    // A failed copy fails the whole duplicate; a step with a null template would empty the slot
    // instead of filling it.
    if (task && !copy)
        return nullptr;
    CTask* step = new CTaskSimpleSetSecondaryTask(give, slot, copy);
    // No step exists to own the copied template, so it is freed here.
    if (!step)
        delete copy;
    return step;
}

bool CTaskSimpleSetSecondaryTask::Perform(CPedEntity* ped)
{
    if (!ped->mind)
        return true;
    CPedTaskManager& tasks = ped->mind->taskManager;
    CTask* current = tasks.GetSecondary(slot);
    if (give) {
        // A running task that refuses keeps its slot, and the step tries again at the next call.
        if (current && !current->RequestAbort(ped, ABORT_URGENCY_URGENT, nullptr))
            return false;
        // The slot gets a copy because the destructor deletes the template.
        tasks.AssignSecondary(task ? task->Duplicate() : nullptr, slot);
        return true;
    }
    if (current) {
        // The answer is ignored: the step ends on a later call that finds the slot empty.
        current->RequestAbort(ped, ABORT_URGENCY_ASK, nullptr);
        return false;
    }
    return true;
}
