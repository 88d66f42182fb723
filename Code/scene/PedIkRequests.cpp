#include <cstdint>

#include "Code/Core/FrameClock.h"
#include "Code/Core/WorldEntity.h"
#include "Code/camera/GameCamera.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/ClumpAnimOps.h"
#include "Code/scene/PedIk.h"
#include "Code/scene/SgClump.h"
#include "Code/tasks/IkTasks.h"

namespace {

constexpr int32_t kLookAtSubTask = 0;
constexpr int32_t kCancelLookAtFlag = 6;    // ped flag 0x40 of the first flag byte
constexpr int32_t kRefuseLookAtFlag = 12;   // ped flag 0x10 of the second flag byte
constexpr int32_t kStopMs = 250;
constexpr float kLookAtRange = 20.0f;

bool HasClump(const CPedEntity* ped)
{
    return ped->m_renderObject && *reinterpret_cast<const uint8_t*>(ped->m_renderObject) == 2;
}

bool FarFromCamera(CPedEntity* ped, float range)
{
    if (CGameCamera::GetActiveMode() == 7)
        return false;
    const CVec3 d = ped->GetPosition() - CGameCamera::GetPosition();
    return d.LengthSquared() > range * range;
}

CTaskIkController* IkTask(CPedEntity* ped)
{
    if (!ped || !ped->mind)
        return nullptr;
    return static_cast<CTaskIkController*>(ped->mind->taskManager.GetSecondary(CPedTaskManager::kSlotIk));
}

CTaskIkController* IkTaskOrNew(CPedEntity* ped)
{
    if (!ped || !ped->mind)
        return nullptr;
    if (CTaskIkController* task = IkTask(ped))
        return task;
    auto* task = new CTaskIkController();
    if (task)
        ped->mind->taskManager.AssignSecondary(task, CPedTaskManager::kSlotIk);
    return task;
}

CTaskIkLookAt* LookAtTask(CPedEntity* ped)
{
    CTaskIkController* ik = IkTask(ped);
    return ik ? static_cast<CTaskIkLookAt*>(ik->GetSubTask(kLookAtSubTask)) : nullptr;
}

CTaskIkPointArm* PointTask(CPedEntity* ped, int32_t arm)
{
    CTaskIkController* ik = IkTask(ped);
    return ik && arm >= 0 && arm < 2 ? static_cast<CTaskIkPointArm*>(ik->GetSubTask(arm + 1)) : nullptr;
}

void SetChainTarget(CIkChain* chain, CWorldEntity* target, int32_t bone, const SgV3d& offset)
{
    if (!chain)
        return;
    chain->SetTargetEntity(target);
    chain->SetTargetBoneAndOffset(bone, offset.x, offset.y, offset.z);
    chain->SetTracking(1);
}

} // namespace

bool CPedIkRequests::CanLookAt(CPedEntity* ped)
{
    if (!ped || !HasClump(ped) || !ped->IsLiving() || !ped->IsBoundingSphereInView())
        return false;
    if (FarFromCamera(ped, kLookAtRange))
        return false;
    if (ped->HasPedFlag(kCancelLookAtFlag)) {
        CancelLookAt(ped, kStopMs);
        return false;
    }
    if (ped->HasPedFlag(kRefuseLookAtFlag))
        return false;
    const SgClump* clump = reinterpret_cast<const SgClump*>(ped->m_renderObject);
    for (int32_t anim = 299; anim <= 302; ++anim)
        if (AnimClumpGetAssociation(clump, anim))
            return false;
    return true;
}

bool CPedIkRequests::RequestLookAt(const char*, CPedEntity* ped, CWorldEntity* target, int32_t timeMs, int32_t bone,
                                   const SgV3d* offset, uint8_t useTorso, int32_t blendMs, uint8_t priority,
                                   float speed, bool force)
{
    if (!force && !CanLookAt(ped))
        return false;
    CTaskIkController* ik = IkTaskOrNew(ped);
    if (!ik)
        return false;
    auto* running = static_cast<CTaskIkLookAt*>(ik->GetSubTask(kLookAtSubTask));
    if (!running) {
        auto* task = new CTaskIkLookAt(ped, target, timeMs, bone, offset, useTorso, blendMs, priority, speed);
        if (!task)
            return false;
        ik->AddSubTask(task, kLookAtSubTask);
        return true;
    }
    CIkRequestState& s = running->state;
    if (priority < s.priority)
        return false;
    if (!useTorso && running->torso) {
        if (s.timeMs < 0)
            s.timeMs = 0;
        running->Stop(kStopMs);
        return true;
    }
    running->SetTarget(target);
    s.bone = bone;
    s.offset = offset ? *offset : SgV3d{0.0f, 0.0f, 0.0f};
    s.speed = speed;
    running->torso = useTorso && running->torso;
    s.timeMs = timeMs;
    s.endTime = CFrameClock::gameTimeMs + static_cast<uint32_t>(timeMs < 0 ? 0 : timeMs);
    s.blendInTime = CFrameClock::gameTimeMs + static_cast<uint32_t>(blendMs < 0 ? 0 : blendMs);
    s.priority = priority;
    s.stopping = 0;
    SetChainTarget(s.chain, target, bone, s.offset);
    return true;
}

bool CPedIkRequests::HasLookAt(CPedEntity* ped) { return LookAtTask(ped) != nullptr; }

void CPedIkRequests::CancelLookAt(CPedEntity* ped, int32_t blendOutMs)
{
    if (CTaskIkLookAt* task = LookAtTask(ped))
        task->Stop(blendOutMs);
}

CWorldEntity* CPedIkRequests::GetLookAtTarget(CPedEntity* ped)
{
    CTaskIkLookAt* task = LookAtTask(ped);
    return task ? task->state.target : nullptr;
}

bool CPedIkRequests::RequestPointArm(const char*, int32_t arm, CPedEntity* ped, CWorldEntity* target, int32_t bone,
                                     const SgV3d* offset, int32_t timeMs, float speed, float maxDistance)
{
    if (!ped || arm < 0 || arm > 1 || !HasClump(ped) || !ped->IsLiving() || !ped->IsBoundingSphereInView())
        return false;
    if (maxDistance < 999.0f && FarFromCamera(ped, maxDistance))
        return false;
    CTaskIkController* ik = IkTaskOrNew(ped);
    if (!ik)
        return false;
    if (CTaskIkPointArm* running = PointTask(ped, arm)) {
        CIkRequestState& s = running->state;
        running->SetTarget(target);
        s.bone = bone;
        s.offset = offset ? *offset : SgV3d{0.0f, 0.0f, 0.0f};
        s.speed = speed;
        s.timeMs = timeMs;
        s.endTime = CFrameClock::gameTimeMs + static_cast<uint32_t>(timeMs < 0 ? 0 : timeMs);
        s.stopping = 0;
        running->maxDistance = maxDistance;
        SetChainTarget(s.chain, target, bone, s.offset);
        return true;
    }
    auto* task = new CTaskIkPointArm(ped, arm, target, bone, offset, timeMs, speed, maxDistance);
    if (!task)
        return false;
    ik->AddSubTask(task, arm + 1);
    return true;
}

bool CPedIkRequests::HasPointArm(int32_t arm, CPedEntity* ped) { return PointTask(ped, arm) != nullptr; }

void CPedIkRequests::CancelPointArm(int32_t arm, CPedEntity* ped, int32_t blendOutMs)
{
    if (CTaskIkPointArm* task = PointTask(ped, arm))
        task->Stop(blendOutMs);
}

bool CPedIkRequests::IsPointing(CPedEntity* ped, int32_t subTask)
{
    CTaskIkController* ik = IkTask(ped);
    if (!ik || subTask < 1 || subTask >= CTaskIkController::kSubTasks)
        return false;
    auto* task = static_cast<CTaskIkPointArm*>(ik->GetSubTask(subTask));
    return task && task->state.chain && task->state.chain->IsAimed();
}

bool CPedIkRequests::IsArmOnTarget(CPedEntity* ped, int32_t arm)
{
    CTaskIkController* ik = IkTask(ped);
    if (!ik || arm < 1 || arm >= CTaskIkController::kSubTasks)
        return false;
    auto* task = static_cast<CTaskIkPointArm*>(ik->GetSubTask(arm));
    return task && task->state.chain && task->state.chain->blend > 0.98f && task->state.chain->IsAimed();
}
