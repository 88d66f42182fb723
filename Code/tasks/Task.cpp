/*
 * Places task objects in a fixed pool, links them into parent-to-child chains and defines how they
 * stop and keep time. A complex task owns one child and passes abort requests to it; SetChild and
 * the destructor free the child. An animation leaf lets go of its association either when an abort
 * returns true or when the finish callback runs, whichever comes first. Timers measure against the
 * frame clock, and a suspended one resumes at the next IsDone call.
 */
#include "Code/tasks/Task.h"

#include <cassert>

#include "Code/Core/FrameClock.h"
#include "Code/ai/Event.h"
#include "Code/ai/EventScriptOrder.h"
#include "Code/ai/PedEventResponder.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/AnimBlendAssociation.h"
#include "Code/scene/ClumpAnimOps.h"
#include "Code/tasks/TaskSaveRecord.h"

namespace {

// RequestAbort casts an event to CEventScriptOrder on the strength of this id, so it has to remain
// the id of that class alone.
constexpr int32_t kEventScriptOrder = 32;
constexpr int32_t kTaskScriptedNamedAnim = 401;
constexpr int32_t kIdleAnim = 3;
constexpr float kBlendOutSpeed = 4.0f;
constexpr float kImmediateBlendOutSpeed = 1000.0f;

} // namespace

void* CTask::operator new(size_t size) noexcept
{
    // Each task class asserts at compile time that it fits a block; this catches one that does not.
    assert(size <= static_cast<size_t>(CEntityPools::kTaskSlotSize));
    (void)size;
    return CEntityPools::ms_taskPool ? CEntityPools::ms_taskPool->Allocate() : nullptr;
}

void CTask::operator delete(void* block)
{
    if (CEntityPools::ms_taskPool)
        CEntityPools::ms_taskPool->Release(block);
}

bool CTask::IsInPool(const void* p)
{
    const CEntityPool* pool = CEntityPools::ms_taskPool;
    if (!pool || !p)
        return false;
    // Only the exact start address of a slot matches; a pointer into the middle of a block gives
    // false.
    for (int32_t i = pool->m_count - 1; i >= 0; --i)
        if (pool->Slot(i) == p)
            return pool->IsInUse(i);
    return false;
}

void CTask::WriteSave() const { CTaskSaveRecord::WriteTypeId(*this); }

CTaskComplex::~CTaskComplex()
{
    delete child;
    child = nullptr;
}

bool CTaskComplex::RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event)
{
    // Without a child nothing is running that could refuse.
    return child ? child->RequestAbort(ped, urgency, event) : true;
}

void CTaskComplex::SetChild(CTask* task)
{
    // Without this test, passing the current child again would delete it and then store the dead
    // pointer.
    if (task == child)
        return;
    delete child;
    child = task;
    if (task)
        task->parent = this;
}

CTaskSimpleWithAnim::CTaskSimpleWithAnim(bool keepAnim) : flags(keepAnim ? ANIM_TASK_KEEP_ANIM : 0) {}

CTaskSimpleWithAnim::~CTaskSimpleWithAnim()
{
    // Null here means that the finish callback or a successful abort has already let go of the
    // association, or that none was set.
    if (!anim)
        return;
    // The association outlives the task: it must never call back into the freed block.
    anim->SetFinishCallback(CDefaultAnimCallback::DefaultAnimCB, nullptr);
    anim->flags |= ANIM_ASSOC_DELETE_FADED;
    // Only an anim that is visible and not yet fading gets the fade, so a blend-out already under
    // way keeps its own speed.
    if (!(flags & ANIM_TASK_KEEP_ANIM) && anim->blendAmount > 0.0f && anim->blendDelta >= 0.0f)
        anim->blendDelta = -kBlendOutSpeed;
    anim = nullptr;
}

bool CTaskSimpleWithAnim::RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event)
{
    float speed;
    if (urgency == ABORT_URGENCY_IMMEDIATE) {
        // Cleared before the blend code below, so that an anim which would otherwise be kept is
        // blended out too.
        flags &= ~ANIM_TASK_KEEP_ANIM;
        speed = kImmediateBlendOutSpeed;
    } else {
        speed = kBlendOutSpeed;
        if (event && (flags & ANIM_TASK_NOT_INTERRUPTIBLE) && event->TypeId() != kEventScriptOrder)
            return false;
    }

    const bool orderedNamedAnim =
        event && event->TypeId() == kEventScriptOrder &&
        static_cast<const CEventScriptOrder*>(event)->task &&
        static_cast<const CEventScriptOrder*>(event)->task->GetTypeId() == kTaskScriptedNamedAnim;
    if (orderedNamedAnim) {
        // The ordered anim blends over this one.
        if (anim)
            anim->flags |= ANIM_ASSOC_DELETE_FADED;
    } else if (anim) {
        anim->flags |= ANIM_ASSOC_DELETE_FADED;
        if (!(flags & ANIM_TASK_KEEP_ANIM)) {
            if (anim->flags & ANIM_ASSOC_PARTIAL) {
                anim->blendDelta = -speed;
            } else if (ped) {
                // A full-body anim fades by blending the idle of the ped's movement group back in.
                if (SgClump* clump = ped->GetClump())
                    AnimClumpBlendAnimation(clump, ped->animGroup, kIdleAnim, speed);
            }
        }
    }

    // A plain ask without the keep flag falls through to false: the fade has begun, but the task
    // keeps its association and callback until AnimFinishedCB marks it finished.
    if (urgency == ABORT_URGENCY_URGENT || urgency == ABORT_URGENCY_IMMEDIATE || (flags & ANIM_TASK_KEEP_ANIM)) {
        if (anim)
            anim->SetFinishCallback(CDefaultAnimCallback::DefaultAnimCB, nullptr);
        flags |= ANIM_TASK_FINISHED;
        anim = nullptr;
        return true;
    }
    return false;
}

void CTaskSimpleWithAnim::AnimFinishedCB(CAnimBlendAssociation*, void* task)
{
    auto* t = static_cast<CTaskSimpleWithAnim*>(task);
    t->flags |= ANIM_TASK_FINISHED;
    t->anim = nullptr;
}

void CTaskTimer::Start(int32_t ms)
{
    start = CFrameClock::gameTimeMs;
    interval = ms;
    started = 1;
}

bool CTaskTimer::IsDone()
{
    if (!started)
        return false;
    const uint32_t now = CFrameClock::gameTimeMs;
    if (restartPending) {
        start = now;
        restartPending = 0;
    }
    return static_cast<int32_t>(now - start) >= interval;
}

void CTaskTimer::Suspend()
{
    // Turns the interval into the time left: start 1000 and interval 5000, suspended at 3000,
    // leave 3000. If IsDone is next called at 9000, start becomes 9000 and the timer is over from
    // 12000.
    interval = static_cast<int32_t>(start + static_cast<uint32_t>(interval) - CFrameClock::gameTimeMs);
    restartPending = 1;
}

void CTaskTimer::SuspendFor(const CEvent* event)
{
    if (!IsCollisionClassEvent(event))
        Suspend();
}

bool IsReachPointTask(const CTask* task)
{
    if (!task)
        return false;
    const int32_t type = task->GetTypeId();
    return type == 900 || type == 926;
}

