/*
 * Runs a ped's IK chains: chain tasks that blend a look or a pointing arm in, hold it and blend it
 * out, a manager that owns up to four of them, and two one-step tasks that ask for or cancel a
 * look-at. A chain task gets its chain on its first Perform through the virtual CreateChain, then
 * moves one blend value towards a target each frame until the end time. Retargeting and blending
 * out mainly rewrite the timing fields, which the next Perform follows. Target pointers are
 * tracked, and targetGiven tells a target that has gone from a plain point.
 */
#include "Code/tasks/IkTasks.h"

#include "Code/Core/FrameClock.h"
#include "Code/Core/WorldEntity.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/PedIk.h"
#include "Code/tasks/TaskSaveRecord.h"

namespace {

// The look-at runs from the neck to the head; both pointing arms run from the neck to a hand.
constexpr int16_t kNeckBone = 4;
constexpr int16_t kHeadBone = 5;
constexpr int16_t kRightHandBone = 24;
constexpr int16_t kLeftHandBone = 34;
// Used by the plain chain and the pointing arm; the look-at passes its own priority.
constexpr uint8_t kArmChainPriority = 3;

// Signed like the end and reach times, so that remaining times may come out negative.
int32_t IkNow() { return static_cast<int32_t>(CFrameClock::gameTimeMs); }

// The frame's time step in whole ms.
int32_t FrameMs() { return static_cast<int32_t>(CFrameClock::timeStep / 50.0f * 1000.0f); }

} // namespace

// The effector comes before the root here, the other way round from the member order. Nothing is
// asked of the IK system until the first Perform.
CTaskSimpleIkChain::CTaskSimpleIkChain(const char*, int16_t effector, int16_t root, float p0, float p1, float p2,
                                       CWorldEntity* targetEntity, int32_t boneOfTarget, float ox, float oy, float oz,
                                       float chainSpeed, int32_t durationMs, int32_t blendMs)
    : duration(durationMs), blendTime(blendMs), rootBone(root), effectorBone(effector), chainParams{p0, p1, p2},
      targetGiven(targetEntity != nullptr), targetBone(boneOfTarget), offset{ox, oy, oz}, speed(chainSpeed)
{
    SetTarget(targetEntity);
}

CTaskSimpleIkChain::~CTaskSimpleIkChain()
{
    // The entity holds the address of this member, so it must be untracked before the task's
    // memory goes.
    SetTarget(nullptr);
    // The chain goes at once, at whatever blend it has; RequestAbort relies on this when it agrees
    // to an immediate abort.
    if (chain)
        CPedIkRequests::RemoveChain(chain);
    chain = nullptr;
}

void CTaskSimpleIkChain::SetTarget(CWorldEntity* entity)
{
    // The old entity is let go while the member still points to it; after the assignment it could
    // no longer be reached.
    if (target)
        target->UntrackPointer(&target);
    target = entity ? entity->TrackPointer(&target) : nullptr;
}

void CTaskSimpleIkChain::CopyRunState(const CTaskSimpleIkChain& from)
{
    // A source that has not started has only its constructor's values, which the copy already has.
    if (!from.chain)
        return;
    // The copy has no chain of its own yet, so its first Perform sets the end time, blend target
    // and reach time anew. The blend is what carries on: a copy of a chain at 0.6 starts at 0.6.
    blend = from.blend;
    endTime = from.endTime;
    blendTarget = from.blendTarget;
    reachTime = from.reachTime;
}

CTask* CTaskSimpleIkChain::Duplicate() const
{
    auto* copy = new CTaskSimpleIkChain("", effectorBone, rootBone, chainParams[0], chainParams[1], chainParams[2],
                                        target, targetBone, offset.x, offset.y, offset.z, speed, duration, blendTime);
    if (copy)
        copy->CopyRunState(*this);
    return copy;
}

bool CTaskSimpleIkChain::CreateChain(CPedEntity* ped)
{
    chain = CPedIkRequests::AddChain("", kArmChainPriority, ped, effectorBone, rootBone, target, targetBone,
                                     chainParams[0], chainParams[1], chainParams[2], offset.x, offset.y, offset.z,
                                     speed);
    return chain != nullptr;
}

void CTaskSimpleIkChain::BlendOut(int32_t ms)
{
    // Repeated polite aborts must not push the end time back, or the task would never finish.
    if (blendingOut)
        return;
    // Perform looks at the end time only when the duration is not endless. After the start the
    // duration serves just for that test, so 0 will do.
    if (duration == kEndless)
        duration = 0;
    // With 250 ms asked at 10000 the end is 10250. A blend time of 500 starts the fade at the next
    // step, one of 100 starts it at 10150.
    endTime = IkNow() + ms;
    blendingOut = 1;
}

bool CTaskSimpleIkChain::RequestAbort(CPedEntity*, AbortUrgency urgency, const CEvent*)
{
    if (urgency == ABORT_URGENCY_IMMEDIATE)
        return true;
    // Refusing keeps the task running; Perform then ends it by itself once the new end time has
    // passed.
    BlendOut(kLostTargetBlendOutMs);
    return false;
}

bool CTaskSimpleIkChain::Perform(CPedEntity* ped)
{
    const int32_t now = IkNow();
    if (!chain) {
        // The target went before the first step, so there is nothing left to aim at.
        if (targetGiven && !target)
            return true;
        if (!CreateChain(ped))
            return true;
        // The hold counts from this step and not from construction, so time spent waiting to be
        // run is not lost.
        endTime = duration == kEndless ? kEndless : now + duration;
        blendTarget = 1.0f;
        reachTime = now + blendTime;
        chain->SetBlend(blend);
        return false;
    }

    // Strictly later than the end time, so a step that falls exactly on it still sets the last
    // blend before the chain is given back.
    if (duration != kEndless && now > endTime) {
        CPedIkRequests::RemoveChain(chain);
        chain = nullptr;
        return true;
    }

    if (targetGiven && !target) {
        // Cleared so that this runs once; from here on the null target no longer counts as lost.
        targetGiven = 0;
        chain->SetTracking(0);
        BlendOut(kLostTargetBlendOutMs);
    }

    // Started at 10000 with duration 2000 and blend time 500, the end is 12000 and the fade begins
    // at 11500. If the duration is shorter than the blend time, the fade replaces the blend in
    // from the second step on.
    if (duration != kEndless && now >= endTime - blendTime) {
        blendTarget = 0.0f;
        reachTime = endTime;
    }

    if (reachTime < now) {
        blend = blendTarget;
    } else {
        const int32_t frame = FrameMs();
        const int32_t divisor = reachTime - now - frame;
        // Less than a frame to go (or none): the blend arrives this frame.
        if (divisor <= 0) {
            blend = blendTarget;
        } else {
            // The share is this frame over the time left after it. With 100 ms left and 20 ms
            // frames it is 20/80, then 20/60, 20/40 and 20/20, which takes the blend from 0
            // through 0.25, 0.5 and 0.75 to 1: even steps, there one frame early.
            float fraction = static_cast<float>(frame) / static_cast<float>(divisor);
            if (fraction > 1.0f)
                fraction = 1.0f;
            blend += fraction * (blendTarget - blend);
        }
    }
    chain->SetBlend(blend);
    return false;
}

CTaskSimpleIkLookAt::CTaskSimpleIkLookAt(const char* tag, CWorldEntity* targetEntity, int32_t durationMs,
                                         int32_t boneOfTarget, uint8_t useTorso, int32_t blendMs,
                                         uint8_t requestPriority, float ox, float oy, float oz, float chainSpeed)
    : CTaskSimpleIkChain(tag, kHeadBone, kNeckBone, 0.0f, 0.05f, 0.0f, targetEntity, boneOfTarget, ox, oy, oz,
                         chainSpeed, durationMs, blendMs),
      torso(useTorso), priority(requestPriority)
{
}

CTask* CTaskSimpleIkLookAt::Duplicate() const
{
    auto* copy = new CTaskSimpleIkLookAt("", target, duration, targetBone, torso, blendTime, priority, offset.x,
                                         offset.y, offset.z, speed);
    if (copy && chain) {
        copy->CopyRunState(*this);
        // The root is copied for the record only, since CreateChain passes the neck whatever
        // rootBone holds.
        copy->rootBone = rootBone;
    }
    return copy;
}

bool CTaskSimpleIkLookAt::CreateChain(CPedEntity* ped)
{
    // Differs from the base in the look-at's own priority and the fixed neck root.
    chain = CPedIkRequests::AddChain("", priority, ped, effectorBone, kNeckBone, target, targetBone, chainParams[0],
                                     chainParams[1], chainParams[2], offset.x, offset.y, offset.z, speed);
    return chain != nullptr;
}

void CTaskSimpleIkChain::Reaim(CWorldEntity* targetEntity, int32_t boneOfTarget, int32_t blendMs, float ox, float oy,
                               float oz, float chainSpeed, int32_t holdMs)
{
    // Goes through SetTarget so that the old entity is untracked and the new one tracked.
    SetTarget(targetEntity);
    targetGiven = targetEntity != nullptr;
    targetBone = boneOfTarget;
    offset = {ox, oy, oz};
    speed = chainSpeed;
    blendTime = blendMs;
    const int32_t now = IkNow();
    // For an endless hold of -1 this gives a time already past, which does no harm because Perform
    // skips the end time while the duration is endless.
    endTime = now + holdMs;
    // The blend itself is left alone, so a chain that is half in or fading out goes on from its
    // present value without a jump.
    blendTarget = 1.0f;
    reachTime = now + blendTime;
    // Without this a later BlendOut would return early and the chain could not be asked to fade
    // again.
    blendingOut = 0;
    // With no chain yet, CreateChain will pass the new values when the task starts.
    if (chain) {
        chain->SetTargetEntity(target);
        chain->SetTargetBoneAndOffset(targetBone, ox, oy, oz);
        // Perform turns tracking off when a target is lost, so a new target has to turn it on
        // again.
        chain->SetTracking(1);
    }
}

void CTaskSimpleIkLookAt::Retarget(const char*, CWorldEntity* targetEntity, int32_t durationMs, int32_t boneOfTarget,
                                   uint8_t useTorso, int32_t blendMs, float ox, float oy, float oz, float chainSpeed)
{
    torso = useTorso;
    // Must be set along with the end time, because Perform reads the duration to tell a timed hold
    // from an endless one.
    duration = durationMs;
    Reaim(targetEntity, boneOfTarget, blendMs, ox, oy, oz, chainSpeed, duration);
}

// The hold of 999999 ms is long, about 16.7 minutes, but still timed, so the point does blend out
// and end by itself.
CTaskSimpleIkPointArm::CTaskSimpleIkPointArm(const char* tag, int32_t armSide, CWorldEntity* targetEntity,
                                             int32_t boneOfTarget, int32_t blendMs, float ox, float oy, float oz,
                                             float chainSpeed)
    : CTaskSimpleIkChain(tag, armSide != 0 ? kLeftHandBone : kRightHandBone, kNeckBone, 0.05f, 0.0f, 0.0f,
                         targetEntity, boneOfTarget, ox, oy, oz, chainSpeed, kPointMs, blendMs),
      side(armSide)
{
}

CTask* CTaskSimpleIkPointArm::Duplicate() const
{
    auto* copy = new CTaskSimpleIkPointArm("", side, target, targetBone, blendTime, offset.x, offset.y, offset.z, speed);
    if (copy)
        copy->CopyRunState(*this);
    return copy;
}

bool CTaskSimpleIkPointArm::CreateChain(CPedEntity* ped)
{
    chain = CPedIkRequests::AddChain("", kArmChainPriority, ped, effectorBone, kNeckBone, target, targetBone,
                                     chainParams[0], chainParams[1], chainParams[2], offset.x, offset.y, offset.z,
                                     speed);
    return chain != nullptr;
}

void CTaskSimpleIkPointArm::Retarget(const char*, CWorldEntity* targetEntity, int32_t boneOfTarget, int32_t blendMs,
                                     float ox, float oy, float oz, float chainSpeed)
{
    Reaim(targetEntity, boneOfTarget, blendMs, ox, oy, oz, chainSpeed, kPointMs);
}

CTaskSimpleIkManager::~CTaskSimpleIkManager()
{
    // The manager owns its tasks; deleting each one also gives its chain back.
    for (CTaskSimpleIkChain*& task : places) {
        delete task;
        task = nullptr;
    }
}

CTask* CTaskSimpleIkManager::Duplicate() const
{
    auto* copy = new CTaskSimpleIkManager;
    if (!copy)
        return nullptr;
    for (int32_t i = 0; i < kPlaces; ++i)
        if (places[i])
            copy->places[i] = static_cast<CTaskSimpleIkChain*>(places[i]->Duplicate());
    return copy;
}

bool CTaskSimpleIkManager::RequestAbort(CPedEntity*, AbortUrgency urgency, const CEvent*)
{
    if (urgency == ABORT_URGENCY_IMMEDIATE) {
        for (CTaskSimpleIkChain*& task : places) {
            delete task;
            task = nullptr;
        }
        return true;
    }
    // The chain tasks stay in their places; the next Perform returns before stepping them.
    stop = 1;
    return false;
}

bool CTaskSimpleIkManager::Perform(CPedEntity* ped)
{
    if (stop)
        return true;
    bool running = false;
    for (CTaskSimpleIkChain*& task : places) {
        if (!task)
            continue;
        if (task->Perform(ped)) {
            // A finished place is emptied at once, so that AddIkTask can fill it again.
            delete task;
            task = nullptr;
        } else {
            running = true;
        }
    }
    // A manager with no tasks ends on its first step, so a task has to be added before it runs.
    return !running;
}

void CTaskSimpleIkManager::AddIkTask(CTaskSimpleIkChain* task, int32_t place)
{
    // Stops at the first empty place. With all four taken the place stays -1 and the range check
    // below deletes the task.
    if (place == -1) {
        for (int32_t i = 0; i < kPlaces && place == -1; ++i)
            if (!places[i])
                place = i;
    }
    if (place < 0 || place >= kPlaces) {
        // Ownership passes to the manager even on failure, so the caller must not use the task
        // after this call unless it is known to have a place.
        delete task;
        return;
    }
    // Putting a task into the place it already holds must not delete it.
    if (places[place] != task)
        delete places[place];
    places[place] = task;
}

CTaskSimpleTriggerLookAt::CTaskSimpleTriggerLookAt(CWorldEntity* targetEntity, int32_t timeMs, int32_t boneOfTarget,
                                                   uint8_t useTorso, int32_t blendMs, int8_t requestPriority, float ox,
                                                   float oy, float oz, float lookSpeed)
    : targetGiven(targetEntity != nullptr), time(timeMs), bone(boneOfTarget), offset{ox, oy, oz}, torso(useTorso),
      speed(lookSpeed), blendTime(blendMs), priority(requestPriority)
{
    if (targetEntity)
        target = targetEntity->TrackPointer(&target);
}

CTaskSimpleTriggerLookAt::~CTaskSimpleTriggerLookAt()
{
    if (target)
        target->UntrackPointer(&target);
    target = nullptr;
}

CTask* CTaskSimpleTriggerLookAt::Duplicate() const
{
    // A bone of a target that has gone cannot be found: the copy glances at the offset point instead.
    const bool lost = bone >= 0 && targetGiven && !target;
    // The constructor works out targetGiven from the pointer, so a copy made after the target went
    // counts as a point look and still makes its request, where the source would just finish.
    return new CTaskSimpleTriggerLookAt(target, lost ? 100 : time, lost ? -1 : bone, torso, blendTime, priority,
                                        offset.x, offset.y, offset.z, speed);
}

void CTaskSimpleTriggerLookAt::WriteSave() const
{
    CTaskSaveRecord::WriteTypeId(*this);
    // The fields follow only under the matching type id, in the order in which ReadSave takes
    // them.
    if (!CTaskSaveRecord::MatchesType(*this, 269))
        return;
    CTaskSaveRecord::WritePedHandleOf(target);
    CTaskSaveRecord::WriteI32(time);
    CTaskSaveRecord::WriteI32(bone);
    CTaskSaveRecord::WriteVec3(CVec3(offset.x, offset.y, offset.z));
    CTaskSaveRecord::WriteU8(torso);
    CTaskSaveRecord::WriteF32(speed);
    CTaskSaveRecord::WriteI32(blendTime);
    CTaskSaveRecord::WriteU8(targetGiven);
    CTaskSaveRecord::WriteU8(static_cast<uint8_t>(priority));
}

CTask* CTaskSimpleTriggerLookAt::ReadSave()
{
    CPedEntity* ped = CTaskSaveRecord::ReadPed();
    const int32_t time = CTaskSaveRecord::ReadI32();
    const int32_t bone = CTaskSaveRecord::ReadI32();
    const CVec3 offset = CTaskSaveRecord::ReadVec3();
    const uint8_t torso = CTaskSaveRecord::ReadU8();
    const float speed = CTaskSaveRecord::ReadF32();
    const int32_t blendTime = CTaskSaveRecord::ReadI32();
    CTaskSaveRecord::ReadU8();   // the target-given flag follows from the target
    const auto priority = static_cast<int8_t>(CTaskSaveRecord::ReadU8());
    // Checked once after all the reads and before anything is built, so a broken record yields no
    // half-filled task.
    if (CTaskSaveRecord::ReadFailed())
        return nullptr;
    return new CTaskSimpleTriggerLookAt(ped, time, bone, torso, blendTime, priority, offset.x, offset.y, offset.z,
                                        speed);
}

bool CTaskSimpleTriggerLookAt::Perform(CPedEntity* ped)
{
    if (targetGiven && !target)
        return true;
    // The request is all this step does; it finishes in the same frame and does not wait for the
    // look to end. A negative priority wraps in the cast, -1 becoming 255.
    CPedIkRequests::RequestLookAt("TaskTriggerLookAt", ped, target, time, bone, &offset, torso, blendTime,
                                  static_cast<uint8_t>(priority), speed, false);
    return true;
}

bool CTaskSimpleClearLookAt::Perform(CPedEntity* ped)
{
    if (CPedIkRequests::HasLookAt(ped))
        CPedIkRequests::CancelLookAt(ped, kBlendOutMs);
    return true;
}
