#include "Code/tasks/IkTasks.h"

#include "Code/Core/FrameClock.h"
#include "Code/Core/WorldEntity.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/PedIk.h"

namespace {

constexpr int32_t kHeadBone = 5;
constexpr int32_t kNeckBase = 3;
constexpr int32_t kTorsoBase = 1;
constexpr int32_t kArmBase = 4;
const int32_t kHandBones[2] = {24, 34};

void Fill(CIkRequestState& s, CWorldEntity* target, int32_t bone, const SgV3d* offset, int32_t timeMs, float speed,
          uint8_t priority)
{
    s.target = nullptr;
    s.hasEntity = target != nullptr;
    if (target)
        s.target = target->TrackPointer(&s.target);
    s.bone = bone;
    s.offset = offset ? *offset : SgV3d{0.0f, 0.0f, 0.0f};
    s.speed = speed;
    s.timeMs = timeMs;
    s.endTime = timeMs < 0 ? 0 : CFrameClock::gameTimeMs + static_cast<uint32_t>(timeMs);
    s.priority = priority;
}

void Release(CIkRequestState& s)
{
    if (s.target)
        s.target->UntrackPointer(&s.target);
    s.target = nullptr;
    if (s.chain)
        CPedIkRequests::RemoveChain(s.chain);
    s.chain = nullptr;
}

void Retarget(CIkRequestState& s, CWorldEntity* target)
{
    if (s.target)
        s.target->UntrackPointer(&s.target);
    s.target = target ? target->TrackPointer(&s.target) : nullptr;
    s.hasEntity = target != nullptr;
}

} // namespace

// INTERIM: the look-at task's set-up; its chain is made at once rather than on its first step.
CTaskIkLookAt::CTaskIkLookAt(CPedEntity* ped, CWorldEntity* target, int32_t timeMs, int32_t bone, const SgV3d* offset,
                             uint8_t useTorso, int32_t blendMs, uint8_t priority, float speed)
    : torso(useTorso)
{
    Fill(state, target, bone, offset, timeMs, speed, priority);
    state.blendInTime = CFrameClock::gameTimeMs + static_cast<uint32_t>(blendMs < 0 ? 0 : blendMs);
    const SgV3d& o = state.offset;
    state.chain = CPedIkRequests::AddChain("look at", priority, ped, kHeadBone, useTorso ? kTorsoBase : kNeckBase,
                                           target, bone, 0.0f, 0.2f, 0.0f, o.x, o.y, o.z, speed);
}

// INTERIM: the look-at task's release of its target and chain.
CTaskIkLookAt::~CTaskIkLookAt() { Release(state); }

// INTERIM: the look-at task's change of target.
void CTaskIkLookAt::SetTarget(CWorldEntity* target) { Retarget(state, target); }

// INTERIM: the look-at task's stop request; the blend-out itself is the task framework's.
void CTaskIkLookAt::Stop(int32_t blendOutMs)
{
    state.stopping = 1;
    state.blendOutMs = blendOutMs;
}

// INTERIM: the pointing task's set-up; its chain (hand to bone 4, priority 1 or 2) is made at once.
CTaskIkPointArm::CTaskIkPointArm(CPedEntity* ped, int32_t whichArm, CWorldEntity* target, int32_t bone,
                                 const SgV3d* offset, int32_t timeMs, float speed, float maxDist)
    : arm(whichArm), maxDistance(maxDist)
{
    Fill(state, target, bone, offset, timeMs, speed, static_cast<uint8_t>(whichArm + 1));
    const SgV3d& o = state.offset;
    state.chain = CPedIkRequests::AddChain("point arm", static_cast<uint8_t>(whichArm + 1), ped,
                                           kHandBones[whichArm == 1 ? 1 : 0], kArmBase, target, bone, 0.0f, 0.0f,
                                           0.1f, o.x, o.y, o.z, speed);
}

// INTERIM: the pointing task's release of its target and chain.
CTaskIkPointArm::~CTaskIkPointArm() { Release(state); }

// INTERIM: the pointing task's change of target.
void CTaskIkPointArm::SetTarget(CWorldEntity* target) { Retarget(state, target); }

// INTERIM: the pointing task's stop request.
void CTaskIkPointArm::Stop(int32_t blendOutMs)
{
    state.stopping = 1;
    state.blendOutMs = blendOutMs;
}

// INTERIM: the IK controller's release of its sub-tasks.
CTaskIkController::~CTaskIkController()
{
    for (CTask*& t : subTasks) {
        delete t;
        t = nullptr;
    }
}

// INTERIM: the IK controller's sub-task slots.
void CTaskIkController::AddSubTask(CTask* task, int32_t index)
{
    if (index < 0 || index >= kSubTasks) {
        delete task;
        return;
    }
    delete subTasks[index];
    subTasks[index] = task;
}
