/*
 * Drives two ped tasks by swapping one child task at a time. MakeFirstChild picks the opening
 * child, SuperviseChild may interrupt or replace it while it runs, and MakeNextChild chooses a
 * successor from the type of the child that ended. The approach task alternates between seeking
 * and holding, and steers a separate gun task in secondary slot 0. The follow task heads straight
 * for a visible target, and otherwise feeds recorded positions of the target, oldest first, to its
 * reach-point children.
 */
#include "Code/tasks/ApproachAndFollowTasks.h"

#include <cmath>

#include "Code/Core/FrameClock.h"
#include "Code/Core/WaypointList.h"
#include "Code/Core/WorldGrid.h"
#include "Code/ai/PedMind.h"
#include "Code/peds/PedEntity.h"
#include "Code/tasks/HoldStillTasks.h"
#include "Code/tasks/ReachPointTasks.h"
#include "Code/tasks/SeekEntityTasks.h"
#include "Code/tasks/TaskSaveRecord.h"
#include "Code/tasks/UseGunTask.h"
#include "Code/tasks/WallTasks.h"

namespace {

constexpr int32_t kHoldType = 203;
constexpr int32_t kWallType = 500;
constexpr int32_t kReachPointType = 900;
constexpr int32_t kSeekType = 907;
constexpr int32_t kUseGunType = 1017;
constexpr int32_t kAim = 1;
constexpr int32_t kStopAiming = 6;
constexpr int32_t kStuckLimit = 30;
// Distances are compared squared, so no root is needed: 1.4 is about 1.18 units, 1.96 is 1.4, 64
// is 8, 0.1225 is 0.35 and 12.25 is 3.5.
constexpr float kNearSq = 1.4f;
constexpr float kHoldSq = 1.96f;
constexpr float kFarSq = 64.0f;
constexpr float kTrailSpacingSq = 0.1225f;
constexpr float kRunSpreadSq = 12.25f;
constexpr uint32_t kSightCheckMs = 500;
constexpr uint32_t kTrailStepMs = 166;
// Twice the trail step. Setting the last trail time this far back makes the step test pass in the
// same call.
constexpr uint32_t kSeenTrailAge = 332;

CVec3 Unit(CVec3 v) { return v.MakeUnit(); }

} // namespace

// ---- Approach and aim (933) ----

CTaskComplexApproachAndAim::CTaskComplexApproachAndAim(CWorldEntity* target, float standRange, float aimRange)
    : standRange(standRange), aimRange(aimRange)
{
    TrackRef(entity, target);
}

CTaskComplexApproachAndAim::~CTaskComplexApproachAndAim() { UntrackRef(entity); }

CTask* CTaskComplexApproachAndAim::SeekChild() const
{
    return new CTaskComplexSeekEntityPosition(CSeekPosCalculatorEntity(), entity, 50000, 1000, standRange, 2.0f, 0.0f,
                                              2.0f, 6, 0);
}

CTask* CTaskComplexApproachAndAim::MakeFirstChild(CPedEntity*) { return entity ? SeekChild() : nullptr; }

CTask* CTaskComplexApproachAndAim::MakeNextChild(CPedEntity*)
{
    if (!entity || !child)
        return nullptr;
    switch (child->GetTypeId()) {
    case kHoldType: return SeekChild();
    case kSeekType: return new CTaskSimpleHoldStill(2000, 0, 0, 8.0f);
    default: return nullptr;
    }
}

CTask* CTaskComplexApproachAndAim::SuperviseChild(CPedEntity* ped)
{
    // With the entity gone the running child is kept; MakeNextChild ends the task when that child
    // finishes.
    if (!entity || !child || !ped->mind)
        return child;
    const CVec3 apart = ped->GetPosition() - entity->GetPosition();
    const float d2 = apart.x * apart.x + apart.y * apart.y;
    CPedTaskManager& tasks = ped->mind->taskManager;
    CTask* slot = tasks.GetSecondary(0);
    // The cast rests on the type check. Another kind of task in the slot leaves gun null and is
    // neither commanded nor replaced.
    auto* gun = slot && slot->GetTypeId() == kUseGunType ? static_cast<CTaskSimpleUseGun*>(slot) : nullptr;
    switch (child->GetTypeId()) {
    case kHoldType:
        if (gun)
            gun->SetCommand(ped, entity, kAim);
        // The child is returned whatever the answer, since the change to a seek is made in
        // MakeNextChild once the hold has ended.
        if (d2 >= standRange * standRange)
            child->RequestAbort(ped, ABORT_URGENCY_ASK, nullptr);
        break;
    case kSeekType:
        if (d2 >= aimRange * aimRange) {
            if (gun)
                gun->SetCommand(ped, entity, kStopAiming);
        } else {
            if (!slot)
                tasks.AssignSecondary(new CTaskSimpleUseGun(entity, kAim, 1, false, 0.0f, 0.0f, 0.0f), 0);
            if (gun)
                gun->SetCommand(ped, entity, kAim);
        }
        break;
    default:
        break;
    }
    return child;
}

void CTaskComplexApproachAndAim::WriteSave() const
{
    CTaskSaveRecord::WriteTypeId(*this);
    if (!CTaskSaveRecord::MatchesType(*this, 933))
        return;
    CTaskSaveRecord::WriteEntityRef(entity, CTaskSaveRecord::KINDS_VEHICLE_PED_OBJECT);
    CTaskSaveRecord::WriteF32(standRange);
    CTaskSaveRecord::WriteF32(aimRange);
}

// ---- Following footsteps (936) ----

CTaskComplexFollowPedFootsteps::CTaskComplexFollowPedFootsteps(CPedEntity* followed)
    : lastTrailTime(CFrameClock::gameTimeMs), trail(new CWaypointList)
{
    TrackRef(target, followed);
}

CTaskComplexFollowPedFootsteps::~CTaskComplexFollowPedFootsteps()
{
    UntrackRef(target);
    delete trail;
}

// Includes height and reads target unchecked, so callers test target first.
float CTaskComplexFollowPedFootsteps::DistanceSq(const CPedEntity* ped) const
{
    return (ped->GetPosition() - target->GetPosition()).LengthSquared();
}

CTask* CTaskComplexFollowPedFootsteps::BuildChild(int32_t type, CPedEntity*)
{
    if (!target || !trail)
        return nullptr;
    switch (type) {
    case kHoldType:
        return new CTaskSimpleHoldStill(10000, 0, 0, 8.0f);
    case kWallType:
        return new CTaskSimpleRunIntoWall;
    case kReachPointType: {
        if (trail->count <= 0)
            return nullptr;
        // The oldest point is copied out before the shift overwrites it: a trail of A, B, C yields
        // a step to A and keeps B and C.
        const CVec3 point = trail->points[0];
        for (int32_t i = 1; i < trail->count; ++i)
            trail->points[i - 1] = trail->points[i];
        --trail->count;
        return new CTaskSimpleReachPoint(moveMode, point, 0.01f);
    }
    case kSeekType: {
        const float arrival = target->HasPedFlag(PED_FLAG_IN_VEHICLE) ? 4.0f : 1.0f;
        return new CTaskComplexSeekEntityPosition(CSeekPosCalculatorEntity(), target, 50000, 1000, arrival, 2.0f, 0.0f,
                                                  2.0f, 6, 0);
    }
    default:
        return nullptr;
    }
}

CTask* CTaskComplexFollowPedFootsteps::MakeFirstChild(CPedEntity* ped)
{
    if (!target)
        return nullptr;
    return BuildChild(DistanceSq(ped) > kNearSq ? kSeekType : kHoldType, ped);
}

CTask* CTaskComplexFollowPedFootsteps::MakeNextChild(CPedEntity* ped)
{
    if (!target || !child)
        return nullptr;
    switch (child->GetTypeId()) {
    case kWallType:
        return BuildChild(kHoldType, ped);
    case kHoldType:
    case kReachPointType:
        return BuildChild(trail && trail->count >= 1 ? kReachPointType : kHoldType, ped);
    case kSeekType:
        return BuildChild(DistanceSq(ped) > kNearSq ? kSeekType : kHoldType, ped);
    default:
        return nullptr;
    }
}

CTask* CTaskComplexFollowPedFootsteps::ChangeTo(int32_t type, CPedEntity* ped)
{
    // A refusal keeps the running child, and the caller's checks come round again on the next
    // pass. A negative type asks for no child at all.
    if (child && !child->RequestAbort(ped, ABORT_URGENCY_URGENT, nullptr))
        return child;
    return type < 0 ? nullptr : BuildChild(type, ped);
}

void CTaskComplexFollowPedFootsteps::RecordTrailPoint(const CVec3& position)
{
    if (trail->count <= 0) {
        trail->Add(position);
        return;
    }
    const CVec3 last = trail->points[trail->count - 1];
    if ((position - last).LengthSquared() <= kTrailSpacingSq)
        return;
    // A dot product of 0.95 allows a bend of about 18 degrees. Within it the last point is dropped
    // for the new one, which saves room on the trail: (0,0), (1,0) followed by (2,0) becomes
    // (0,0), (2,0).
    if (trail->count >= 2) {
        const CVec3 before = trail->points[trail->count - 2];
        if (CVec3::Dot(Unit(last - before), Unit(position - last)) >= 0.95f)
            --trail->count;
    }
    if (trail->count <= kMaxTrail - 1)
        trail->Add(position);
}

CTask* CTaskComplexFollowPedFootsteps::SuperviseChild(CPedEntity* ped)
{
    if (!target || !trail || !target->IsLiving())
        return ChangeTo(-1, ped);
    const int32_t type = child ? child->GetTypeId() : -1;
    // A seek runs to its own end, whatever the vehicle and stuck checks below would say;
    // MakeNextChild then decides.
    if (type == kSeekType)
        return child;
    if (target->HasPedFlag(PED_FLAG_IN_VEHICLE))
        return ChangeTo(kSeekType, ped);
    if (ped->mind && ped->mind->stuckFrames > kStuckLimit)
        return ChangeTo(kWallType, ped);

    const uint32_t now = CFrameClock::gameTimeMs;
    const CVec3& position = ped->GetPosition();
    const CVec3& targetPosition = target->GetPosition();
    if (now - lastSightCheck > kSightCheckMs) {
        lastSightCheck = now;
        visible = CWorldGrid::IsLineClear(position, targetPosition, true, false, false, true, false) ? 1 : 0;
    }

    const float d2 = DistanceSq(ped);
    // Close but out of sight, as with a wall between, does not count as arrival, so the current
    // child goes on. On arrival the trail is cleared, so that the hold does not lead back over old
    // points.
    if (d2 < kHoldSq && type != kHoldType) {
        if (!visible)
            return child;
        trail->Clear();
        return ChangeTo(kHoldType, ped);
    }
    const CVec3 apart = targetPosition - position;
    if (d2 > kFarSq || (apart.Length2D() < 1.0f && std::fabs(apart.z) > 2.0f))
        return ChangeTo(kSeekType, ped);

    // In sight, older points no longer matter: the trail shrinks to the target's present position,
    // and the time set back lets the block below update the move mode at once.
    if (visible) {
        trail->Clear();
        trail->Add(targetPosition);
        lastTrailTime = now - kSeenTrailAge;
        CTask* leaf = ped->mind ? ped->mind->taskManager.CurrentLeaf() : nullptr;
        // The deepest running task may be a step inside the child. It is retargeted only when the
        // point or radius differs.
        if (IsReachPointTask(leaf)) {
            auto* step = static_cast<CTaskSimpleReachBase*>(leaf);
            if (!(step->target == targetPosition) || step->radius != 0.5f)
                step->Retarget(targetPosition, 0.5f);
        }
    }

    if (now - lastTrailTime >= kTrailStepMs && trail->count <= kMaxTrail - 1) {
        lastTrailTime = now;
        RecordTrailPoint(targetPosition);
        // Adds to the squared gap the squared distance of each later point from the first. A gap
        // of 2 with points 2 and 3 away from the first gives 4 + 4 + 9 = 17, above 12.25, so mode
        // 6.
        float spread = d2;
        for (int32_t i = 1; i < trail->count; ++i)
            spread += (trail->points[i] - trail->points[0]).LengthSquared();
        moveMode = static_cast<int16_t>(spread > kRunSpreadSq ? 6 : 4);
        if (type == kReachPointType)
            static_cast<CTaskSimpleReachPoint*>(child)->moveMode = moveMode;
        return child;
    }
    if (type == kHoldType && trail->count >= 2)
        return ChangeTo(kReachPointType, ped);
    return child;
}
