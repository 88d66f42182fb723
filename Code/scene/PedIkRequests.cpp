/*
 * Starts, retargets, queries and fades out the look-at and arm-pointing tasks of a ped. A ped's IK
 * manager task sits in the secondary slot kSlotIk and holds these tasks by place: the look-at at
 * kLookAtPlace, arms 0 and 1 at places 1 and 2. A request fetches the manager, creating it if the
 * slot is empty, then either updates the task already in its place or adds a new one. Queries and
 * cancels do not create a manager, so on a ped without one they report nothing and change nothing.
 */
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

constexpr int32_t kCancelLookAtFlag = 6;    // ped flag 0x40 of the first flag byte
constexpr int32_t kRefuseLookAtFlag = 12;   // ped flag 0x10 of the second flag byte
constexpr int32_t kStopMs = 250;
constexpr float kLookAtRange = 20.0f;

// The first byte of the render object is read as its type. CanLookAt relies on the value 2 before
// it casts the same pointer to SgClump.
bool HasClump(const CPedEntity* ped)
{
    return ped->m_renderObject && *reinterpret_cast<const uint8_t*>(ped->m_renderObject) == 2;
}

bool FarFromCamera(CPedEntity* ped, float range)
{
    // Camera mode 7 switches the distance limit off, so no ped counts as far.
    if (CGameCamera::GetActiveMode() == 7)
        return false;
    const CVec3 d = ped->GetPosition() - CGameCamera::GetPosition();
    // Squared lengths are compared, which spares the root: with a range of 20 a ped is far once
    // the squared distance exceeds 400.
    return d.LengthSquared() > range * range;
}

CTaskSimpleIkManager* IkTask(CPedEntity* ped)
{
    if (!ped || !ped->mind)
        return nullptr;
    CTask* task = ped->mind->taskManager.GetSecondary(CPedTaskManager::kSlotIk);
    // The slot can hold a task of another type, so the type id must match before the cast.
    return task && task->GetTypeId() == 265 ? static_cast<CTaskSimpleIkManager*>(task) : nullptr;
}

CTaskSimpleIkManager* IkTaskOrNew(CPedEntity* ped)
{
    if (!ped || !ped->mind)
        return nullptr;
    if (CTaskSimpleIkManager* task = IkTask(ped))
        return task;
    // A different task in the slot is left alone and the request fails instead of replacing it.
    if (ped->mind->taskManager.GetSecondary(CPedTaskManager::kSlotIk))
        return nullptr;
    auto* task = new CTaskSimpleIkManager();
    if (task)
        ped->mind->taskManager.AssignSecondary(task, CPedTaskManager::kSlotIk);
    // The slot is read again, so the caller gets a manager only if it really sits there.
    return IkTask(ped);
}

CTaskSimpleIkLookAt* LookAtTask(CPedEntity* ped)
{
    CTaskSimpleIkManager* ik = IkTask(ped);
    return ik ? static_cast<CTaskSimpleIkLookAt*>(ik->IkTaskAt(CTaskSimpleIkManager::kLookAtPlace)) : nullptr;
}

CTaskSimpleIkPointArm* PointTask(CPedEntity* ped, int32_t arm)
{
    CTaskSimpleIkManager* ik = IkTask(ped);
    return ik && arm >= 0 && arm < 2 ? static_cast<CTaskSimpleIkPointArm*>(ik->IkTaskAt(arm + 1)) : nullptr;
}

} // namespace

bool CPedIkRequests::CanLookAt(CPedEntity* ped)
{
    if (!ped || !HasClump(ped) || !ped->IsLiving() || !ped->IsBoundingSphereInView())
        return false;
    if (FarFromCamera(ped, kLookAtRange))
        return false;
    // This check has a side effect: with the flag set, a look-at already running is faded out as
    // well as the new one refused.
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

bool CPedIkRequests::RequestLookAt(const char* tag, CPedEntity* ped, CWorldEntity* target, int32_t timeMs,
                                   int32_t bone, const SgV3d* offset, uint8_t useTorso, int32_t blendMs,
                                   uint8_t priority, float speed, bool force)
{
    // With force the flags, range and visibility are not looked at; a null ped or one without a
    // mind still fails in IkTaskOrNew.
    if (!force && !CanLookAt(ped))
        return false;
    CTaskSimpleIkManager* ik = IkTaskOrNew(ped);
    if (!ik)
        return false;
    const SgV3d at = offset ? *offset : SgV3d{0.0f, 0.0f, 0.0f};
    auto* running = static_cast<CTaskSimpleIkLookAt*>(ik->IkTaskAt(CTaskSimpleIkManager::kLookAtPlace));
    if (!running) {
        auto* task = new CTaskSimpleIkLookAt(tag, target, timeMs, bone, useTorso, blendMs, priority, at.x, at.y, at.z,
                                             speed);
        if (!task)
            return false;
        ik->AddIkTask(task, CTaskSimpleIkManager::kLookAtPlace);
        return true;
    }
    // Equal priority wins: against a running 3, a request with 3 goes on and one with 2 is
    // refused.
    if (priority < running->priority)
        return false;
    // A running task that uses the torso is not retargeted by a request without it. It is blended
    // out, and the call returns true without taking up the new target.
    if (!useTorso && running->torso) {
        running->BlendOut(kStopMs);
        return true;
    }
    // Retargeting can keep the torso but not add it to a task that started without it.
    running->Retarget(tag, target, timeMs, bone, useTorso && running->torso, blendMs, at.x, at.y, at.z, speed);
    return true;
}

bool CPedIkRequests::HasLookAt(CPedEntity* ped) { return LookAtTask(ped) != nullptr; }

void CPedIkRequests::CancelLookAt(CPedEntity* ped, int32_t blendOutMs)
{
    if (CTaskSimpleIkLookAt* task = LookAtTask(ped))
        task->BlendOut(blendOutMs);
}

CWorldEntity* CPedIkRequests::GetLookAtTarget(CPedEntity* ped)
{
    CTaskSimpleIkLookAt* task = LookAtTask(ped);
    return task ? task->GetTarget() : nullptr;
}

bool CPedIkRequests::RequestPointArm(const char* tag, int32_t arm, CPedEntity* ped, CWorldEntity* target, int32_t bone,
                                     const SgV3d* offset, int32_t blendMs, float speed, float maxDistance)
{
    if (!ped || arm < 0 || arm > 1 || !HasClump(ped) || !ped->IsLiving() || !ped->IsBoundingSphereInView())
        return false;
    // A maxDistance of 999 or more means no distance limit.
    if (maxDistance < 999.0f && FarFromCamera(ped, maxDistance))
        return false;
    CTaskSimpleIkManager* ik = IkTaskOrNew(ped);
    if (!ik)
        return false;
    const SgV3d at = offset ? *offset : SgV3d{0.0f, 0.0f, 0.0f};
    // There is no priority here: the latest request takes over the arm.
    if (CTaskSimpleIkPointArm* running = PointTask(ped, arm)) {
        running->Retarget(tag, target, bone, blendMs, at.x, at.y, at.z, speed);
        return true;
    }
    auto* task = new CTaskSimpleIkPointArm(tag, arm, target, bone, blendMs, at.x, at.y, at.z, speed);
    if (!task)
        return false;
    ik->AddIkTask(task, arm + 1);
    return true;
}

bool CPedIkRequests::HasPointArm(int32_t arm, CPedEntity* ped) { return PointTask(ped, arm) != nullptr; }

void CPedIkRequests::CancelPointArm(int32_t arm, CPedEntity* ped, int32_t blendOutMs)
{
    if (CTaskSimpleIkPointArm* task = PointTask(ped, arm))
        task->BlendOut(blendOutMs);
}

bool CPedIkRequests::IsPointing(CPedEntity* ped, int32_t subTask)
{
    CTaskSimpleIkManager* ik = IkTask(ped);
    const CTaskSimpleIkChain* task = ik ? ik->IkTaskAt(subTask) : nullptr;
    return task && task->chain && task->chain->IsAimed();
}

// The arm is given as its place, 1 or 2, whereas RequestPointArm counts arms from 0.
bool CPedIkRequests::IsArmOnTarget(CPedEntity* ped, int32_t arm)
{
    if (arm < 1 || arm > 2)
        return false;
    CTaskSimpleIkManager* ik = IkTask(ped);
    const CTaskSimpleIkChain* task = ik ? ik->IkTaskAt(arm) : nullptr;
    return task && task->chain && task->chain->blend > 0.98f && task->chain->IsAimed();
}
