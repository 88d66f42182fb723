#include "Code/tasks/ReachPointTasks.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Code/Core/FrameClock.h"
#include "Code/Core/GeneralMaths.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/SurfaceTable.h"
#include "Code/ai/PedEventResponder.h"
#include "Code/ai/PedMind.h"
#include "Code/ai/PlacementQueries.h"
#include "Code/input/ControlPad.h"
#include "Code/objects/WeaponData.h"
#include "Code/paths/CarExitTasks.h"
#include "Code/peds/PedEntity.h"
#include "Code/peds/PlayerPedEntity.h"
#include "Code/scene/AnimLibrary.h"
#include "Code/scene/PedIk.h"
#include "Code/scene/SgMatrix.h"
#include "Code/tasks/CrouchTasks.h"
#include "Code/tasks/HoldObjectTasks.h"
#include "Code/tasks/HoldStillTasks.h"
#include "Code/tasks/TaskSaveRecord.h"

// INTERIM: see the class comment.
bool CTaskComplexReachPointBase::Perform(CPedEntity* ped)
{
    const CVec3& p = ped->GetPosition();
    const float dx = target.x - p.x;
    const float dy = target.y - p.y;
    if (dx * dx + dy * dy < radius * radius) {
        ped->RequestMoveState(1);
        return true;
    }
    ped->RequestMoveState(moveMode);
    ped->desiredHeading = std::atan2(-dx, dy);
    return false;
}

CTask* CTaskComplexReachPointOrWarp::Duplicate() const
{
    return new CTaskComplexReachPointOrWarp(moveMode, target, flag1, timeLimit, flag2, radius, slowDownDistance,
                                            warpValue);
}

void CTaskComplexReachPointOrWarp::WriteSave() const
{
    CTaskSaveRecord::WriteTypeId(*this);
    if (!CTaskSaveRecord::MatchesType(*this, 906))
        return;
    CTaskSaveRecord::WriteI32(moveMode);
    CTaskSaveRecord::WriteVec3(target);
    CTaskSaveRecord::WriteF32(radius);
    CTaskSaveRecord::WriteF32(slowDownDistance);
    CTaskSaveRecord::WriteF32(warpValue);
    CTaskSaveRecord::WriteI32(flag1);
    CTaskSaveRecord::WriteI32(timeLimit);
    CTaskSaveRecord::WriteI32(flag2);
}

// INTERIM: the new target is stored; the flag is not used by the stand-in.
void CTaskComplexReachPointOrWarp::SetTarget(CPedEntity* ped, const CVec3& point, int32_t flag, float arrival,
                                             float slowDown, float warp)
{
    (void)ped;
    (void)flag;
    target = point;
    radius = arrival;
    slowDownDistance = slowDown;
    warpValue = warp;
}

namespace {

constexpr float kArrivalHeight = 2.0f;
constexpr float kLookHeight = 0.61f;
constexpr float kLookAheadCos = 0.9238795f;
constexpr int32_t kLookBlendOutMs = 250;
constexpr int32_t kAvoidPedTaskType = 917;

float HeadingOf(float dx, float dy) { return WrapAngleRadians(std::atan2(-dx, dy)); }

bool PlayerControlsEnabled(const CPedEntity* ped)
{
    return ped->IsPlayerType() && CControlPad::ForPlayer(ped->pedType)->disableFlags == 0;
}

void RequestLookAtPoint(const char* tag, CPedEntity* ped, const CVec3& point)
{
    const SgV3d offset{point.x, point.y, point.z};
    CPedIkRequests::RequestLookAt(tag, ped, nullptr, 5000, -1, &offset, 0, 500, 3, 0.25f, false);
}

bool RunAndSprintShareAnim(int32_t group)
{
    const CAnimGroupDef* def = CAnimLibrary::GetGroupDefinition(group);
    if (!def || !def->names || def->animCount < 3)
        return false;
    return std::strcmp(def->names[1], def->names[2]) == 0;
}

bool CarriesObject(const CPedEntity* ped)
{
    const CTaskSimpleHoldEntity* carry = ped->mind ? ped->mind->Task307To309(true) : nullptr;
    return carry && carry->entity;
}

} // namespace

bool CTaskSimpleReachBase::MayRequestLookAt(CPedEntity* ped, const CTask* asking)
{
    if (PlayerControlsEnabled(ped) || !ped->IsBoundingSphereInView())
        return false;
    if (CPedIkRequests::GetLookAtTarget(ped))
        return false;
    if (ped->mind && ped->mind->taskManager.GetSecondary(5))
        return false;
    return !(asking->parent && asking->parent->GetTypeId() == kAvoidPedTaskType);
}

bool CTaskSimpleReachBase::PassedAllSides(CPedEntity* ped)
{
    const CVec3& p = ped->GetPosition();
    if (!(std::fabs(p.z - target.z) < kArrivalHeight) && !ped->HasPedFlag(PED_FLAG2_IGNORE_ARRIVAL_HEIGHT))
        return false;
    if (p.x < target.x)
        sideFlags |= SIDE_X_BELOW;
    else if (p.x > target.x)
        sideFlags |= SIDE_X_ABOVE;
    if (p.y < target.y)
        sideFlags |= SIDE_Y_BELOW;
    else if (p.y > target.y)
        sideFlags |= SIDE_Y_ABOVE;
    return (sideFlags & 0x0F) == 0x0F;
}

void CTaskSimpleReachBase::RequestGoToLookAt(CPedEntity* ped)
{
    if ((sideFlags & SIDE_LOOK_REQUESTED) || !MayRequestLookAt(ped, this))
        return;
    const CVec3& p = ped->GetPosition();
    const CVec3 d(target.x - p.x, target.y - p.y, target.z - p.z);
    const float lengthSq = d.x * d.x + d.y * d.y + d.z * d.z;
    if (!(lengthSq > 9.0f))
        return;
    const float length = std::sqrt(lengthSq);
    const CVec3 u(d.x / length, d.y / length, d.z / length);
    const CVec3 forward = ped->m_matrix ? ped->m_matrix->forward
                                        : CVec3(-std::sin(ped->heading), std::cos(ped->heading), 0.0f);
    if (u.x * forward.x + u.y * forward.y + u.z * forward.z >= kLookAheadCos)
        return;
    RequestLookAtPoint("TaskGoTo", ped,
                       CVec3(target.x + 2.0f * u.x, target.y + 2.0f * u.y, p.z + 2.0f * u.z + kLookHeight));
    sideFlags |= SIDE_LOOK_REQUESTED;
}

void CTaskSimpleReachBase::CancelGoToLookAt(CPedEntity* ped)
{
    if ((sideFlags & SIDE_LOOK_REQUESTED) && CPedIkRequests::HasLookAt(ped))
        CPedIkRequests::CancelLookAt(ped, kLookBlendOutMs);
}

void CTaskSimpleReachBase::Retarget(const CVec3& point, float arrival)
{
    if (point.x == target.x && point.y == target.y && point.z == target.z && arrival == radius)
        return;
    target = point;
    radius = arrival;
    sideFlags = static_cast<uint8_t>((sideFlags & 0xD0) | SIDE_TARGET_CHANGED);
}

CTask* CTaskSimpleReachPoint::Duplicate() const
{
    return new CTaskSimpleReachPoint(moveMode, target, radius, (pointFlags & POINT_PLAYER_BLEND) != 0,
                                     (pointFlags & POINT_PASS_THROUGH) != 0);
}

void CTaskSimpleReachPoint::SteerPlayer(CPedEntity* ped)
{
    auto* player = static_cast<CPlayerPedEntity*>(ped);
    if (CControlPad::ForPlayer(ped->pedType)->disableFlags != 0) {
        player->SetMoveBlendTowards(nullptr);
    } else {
        if (ped->requestedMoveState == 7) {
            const bool refused = (CWeaponData::Get(ped->CurrentWeaponType(), 1).flags & 0x200) != 0 ||
                                 CarriesObject(ped) || (ped->playerData && ped->playerData->sprintBlocked) ||
                                 CSurfaceTable::ms_table.GetFlagBit28(ped->m_spareByte) != 0 ||
                                 RunAndSprintShareAnim(ped->animGroup) || player->GetSprintMultiplier(0) < 1.0f;
            ped->RequestMoveState(refused ? 6 : 7);
        }
        player->SetMoveBlendTowards((pointFlags & POINT_PLAYER_BLEND) ? &target : nullptr);
    }
    player->UpdateMoveAnims();
}

bool CTaskSimpleReachPoint::Perform(CPedEntity* ped)
{
    ped->SetPedFlag(PED_FLAG2_STEERED_TO_POINT, true);
    if (PassedAllSides(ped) && !(pointFlags & POINT_NO_ARRIVAL)) {
        pointFlags |= POINT_ARRIVED;
        CancelGoToLookAt(ped);
        return true;
    }
    bool steer = true;
    if (ped->HasPedFlag(PED_FLAG2_JUST_LEFT_VEHICLE)) {
        if (ped->mind)
            ped->mind->CheckBlockingVehicle(ped, false);
        ped->SetPedFlag(PED_FLAG2_JUST_LEFT_VEHICLE, false);
        steer = false;
    } else if (ped->HasPedFlag(PED_FLAG2_IN_SHOP)) {
        ped->SetPedFlag(PED_FLAG2_IN_SHOP, false);
        steer = false;
    }
    if (steer) {
        const CVec3 p = ped->GetPosition();
        const float dx = target.x - p.x;
        const float dy = target.y - p.y;
        const float groundSq = dx * dx + dy * dy;
        float ux = 1.0f;
        float uy = 0.0f;
        if (groundSq > 0.0f) {
            const float ground = std::sqrt(groundSq);
            ux = dx / ground;
            uy = dy / ground;
        }
        if (CTaskSimpleCrouch* crouch = ped->mind ? ped->mind->CrouchTask(false) : nullptr) {
            crouch->SetMoveInput(0.0f, moveMode == 4 ? -0.75f : -1.1f);
        } else {
            ped->RequestMoveState(moveMode);
            if (ped->IsPlayerType() && dynamic_cast<CPlayerPedEntity*>(ped))
                SteerPlayer(ped);
            else
                ped->UpdateMoveAnim();
        }
        const CVec3 oldLast = lastPosition;
        lastPosition = p;
        if (!(pointFlags & POINT_NO_ARRIVAL)) {
            const bool levelled =
                std::fabs(p.z - target.z) < kArrivalHeight || ped->HasPedFlag(PED_FLAG2_IGNORE_ARRIVAL_HEIGHT);
            const bool crossed = dx * (target.x - oldLast.x) + dy * (target.y - oldLast.y) < 0.0f;
            bool arrived = groundSq < radius * radius && levelled && (!(pointFlags & POINT_PASS_THROUGH) || crossed);
            if (!arrived && !(pointFlags & POINT_PASS_THROUGH)) {
                const float step = CFrameClock::timeStep;
                const float px = p.x + ped->moveSpeed.x * step;
                const float py = p.y + ped->moveSpeed.y * step;
                arrived = !(dx * (target.x - px) + dy * (target.y - py) > 0.0f);
            }
            if (arrived) {
                pointFlags |= POINT_ARRIVED;
                CancelGoToLookAt(ped);
                return true;
            }
        }
        if (pointFlags & POINT_ABORT_ASKED) {
            CancelGoToLookAt(ped);
            return true;
        }
        ped->desiredHeading = HeadingOf(ux, uy);
    }
    if (sideFlags & SIDE_TARGET_CHANGED) {
        CancelGoToLookAt(ped);
        sideFlags &= static_cast<uint8_t>(~SIDE_TARGET_CHANGED);
    }
    RequestGoToLookAt(ped);
    pointFlags &= static_cast<uint8_t>(~POINT_NO_ARRIVAL);
    return false;
}

bool CTaskSimpleReachPoint::RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event)
{
    (void)event;
    CancelGoToLookAt(ped);
    if (urgency == ABORT_URGENCY_ASK) {
        pointFlags |= POINT_ABORT_ASKED;
        return false;
    }
    if (urgency == ABORT_URGENCY_IMMEDIATE) {
        CTaskSimpleHoldStill hold(0, 0, 0, 8.0f);
        hold.Perform(ped);
    }
    return true;
}

void CTaskSimpleAchvHeading::EndLook(CPedEntity* ped)
{
    if ((flags & 1) && CPedIkRequests::HasLookAt(ped))
        CPedIkRequests::CancelLookAt(ped, kLookBlendOutMs);
}

bool CTaskSimpleAchvHeading::Perform(CPedEntity* ped)
{
    if (ped->IsInVehicle())
        return true;
    ped->RevertTurnSpeed();
    ped->turnRate *= rateFactor;
    ped->RequestMoveState(1);
    ped->UpdateMoveAnim();
    ped->desiredHeading = heading;
    const float r = std::fabs(WrapAngleRadians(std::fabs(heading - ped->heading)));
    if (r < tolerance) {
        ped->desiredHeading = ped->heading;
        ped->RevertTurnSpeed();
        EndLook(ped);
        return true;
    }
    if (!(flags & 1) && CTaskSimpleReachBase::MayRequestLookAt(ped, this)) {
        const CVec3& p = ped->GetPosition();
        RequestLookAtPoint("TaskAchvHeading", ped,
                           CVec3(p.x - 2.0f * std::sin(heading), p.y + 2.0f * std::cos(heading), p.z + kLookHeight));
        flags |= 1;
    }
    return false;
}

bool CTaskSimpleAchvHeading::RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event)
{
    (void)event;
    EndLook(ped);
    ped->desiredHeading = ped->heading;
    if (urgency == ABORT_URGENCY_IMMEDIATE) {
        ped->RevertTurnSpeed();
        return true;
    }
    tolerance = 6.2831855f;
    return false;
}

void CTaskSimpleAchvHeading::WriteSave() const
{
    CTaskSaveRecord::WriteTypeId(*this);
    if (!CTaskSaveRecord::MatchesType(*this, 902))
        return;
    CTaskSaveRecord::WriteF32(heading);
    CTaskSaveRecord::WriteF32(rateFactor);
    CTaskSaveRecord::WriteF32(tolerance);
}

// ---- Go and stand (903), the timed variant, go and turn (904) ----

namespace {

constexpr int32_t kGoToType = 900;
constexpr int32_t kHoldType = 203;
constexpr int32_t kLeaveVehicleType = 704;
constexpr float kSprintToRunDistanceSq = 100.0f;
constexpr float kRunToSprintDistanceSq = 1.0e16f;
constexpr int32_t kSettleHoldMs = 2000;
constexpr float kStandBlend = 8.0f;
constexpr float kAtPointBlend = 16.0f;

bool SittingInVehicle(const CPedEntity* ped) { return ped->IsInVehicle() && ped->vehicle; }

float GroundDistanceSq(const CPedEntity* ped, const CVec3& point)
{
    const CVec3& p = ped->GetPosition();
    const float dx = point.x - p.x;
    const float dy = point.y - p.y;
    return dx * dx + dy * dy;
}

CVec3 PedForward(const CPedEntity* ped)
{
    return ped->m_matrix ? ped->m_matrix->forward : CVec3(-std::sin(ped->heading), std::cos(ped->heading), 0.0f);
}

} // namespace

CTaskComplexReachPointAndWait::CTaskComplexReachPointAndWait(int32_t mode, const CVec3& point, bool passThrough,
                                                             bool settle, float arrival, float slowDown)
    : moveMode(mode), target(point), radius(arrival), slowDownDistance(slowDown),
      flags(static_cast<uint8_t>((passThrough ? WAIT_PASS_THROUGH : 0) | (settle ? WAIT_SETTLE : 0) |
                                 WAIT_TARGET_CHANGED))
{
    ApplySettleLimits();
}

void CTaskComplexReachPointAndWait::ApplySettleLimits()
{
    if (!(flags & WAIT_SETTLE))
        return;
    flags &= static_cast<uint8_t>(~WAIT_PASS_THROUGH);
    radius = std::max(radius, moveMode < 5 ? 0.5f : 1.0f);
    slowDownDistance = 0.0f;
}

void CTaskComplexReachPointAndWait::SetTarget(const CVec3& point, float arrival, float slowDown)
{
    if (point.x != target.x || point.y != target.y || point.z != target.z || arrival != radius ||
        slowDown != slowDownDistance) {
        target = point;
        radius = arrival;
        slowDownDistance = slowDown;
        flags |= WAIT_TARGET_CHANGED;
    }
    ApplySettleLimits();
}

CTask* CTaskComplexReachPointAndWait::Duplicate() const
{
    return new CTaskComplexReachPointAndWait(moveMode, target, (flags & WAIT_PASS_THROUGH) != 0,
                                             (flags & WAIT_SETTLE) != 0, radius, slowDownDistance);
}

void CTaskComplexReachPointAndWait::WriteSave() const
{
    CTaskSaveRecord::WriteTypeId(*this);
    if (!CTaskSaveRecord::MatchesType(*this, 903))
        return;
    CTaskSaveRecord::WriteI32(moveMode);
    CTaskSaveRecord::WriteVec3(target);
    CTaskSaveRecord::WriteF32(radius);
    CTaskSaveRecord::WriteF32(slowDownDistance);
}

int32_t CTaskComplexReachPointAndWait::AdjustMoveMode(const CPedEntity* ped, int32_t mode) const
{
    if (mode != 6 && mode != 7)
        return mode;
    const float d2 = GroundDistanceSq(ped, target);
    if (d2 < slowDownDistance * slowDownDistance)
        return 4;
    return d2 >= (mode == 7 ? kSprintToRunDistanceSq : kRunToSprintDistanceSq) ? 7 : 6;
}

float CTaskComplexReachPointAndWait::SettleBlend(const CPedEntity* ped) const
{
    const CVec3 forward = PedForward(ped);
    const float v = ped->animVelocity[0] * forward.x + ped->animVelocity[1] * forward.y;
    if (v < 0.01f)
        return kStandBlend;
    const CVec3 d = target - ped->GetPosition();
    const float a = d.x * forward.x + d.y * forward.y + d.z * forward.z;
    if (!(a > 0.01f))
        return kAtPointBlend;
    // Inside half a step of the point the blend would be negative or infinite: the ped is as good as there.
    const float frames = a / (v * 0.5f) - 1.0f;
    if (!(frames > 0.0f))
        return kAtPointBlend;
    return std::min(50.0f / (frames * CFrameClock::timeStep), kAtPointBlend);
}

CTask* CTaskComplexReachPointAndWait::BuildChild(CPedEntity* ped, int32_t type) const
{
    switch (type) {
    case kGoToType: {
        auto* step = new CTaskSimpleReachPoint(moveMode, target, radius, false, (flags & WAIT_PASS_THROUGH) != 0);
        if (!step)
            return nullptr;
        if (flags & WAIT_NO_FIRST_ARRIVAL)
            step->pointFlags |= CTaskSimpleReachPoint::POINT_NO_ARRIVAL;
        step->moveMode = AdjustMoveMode(ped, moveMode);
        return step;
    }
    case kHoldType:
        if ((flags & WAIT_SETTLE) && child && child->GetTypeId() == kGoToType)
            return new CTaskSimpleHoldStill(kSettleHoldMs, 0, 1, SettleBlend(ped));
        return new CTaskSimpleHoldStill(1, 0, 0, kStandBlend);
    case kLeaveVehicleType:
        return new CTaskComplexGetOutOfCar(ped->vehicle, 0, 0);
    default:
        return nullptr;
    }
}

CTask* CTaskComplexReachPointAndWait::MakeFirstChild(CPedEntity* ped)
{
    flags &= static_cast<uint8_t>(~WAIT_TARGET_CHANGED);
    return BuildChild(ped, SittingInVehicle(ped) ? kLeaveVehicleType : kGoToType);
}

CTask* CTaskComplexReachPointAndWait::MakeNextChild(CPedEntity* ped)
{
    switch (child ? child->GetTypeId() : -1) {
    case kGoToType:
        if (static_cast<const CTaskSimpleReachPoint*>(child)->HasArrived())
            flags |= WAIT_ARRIVED;
        else
            flags &= static_cast<uint8_t>(~WAIT_ARRIVED);
        return BuildChild(ped, kHoldType);
    case kLeaveVehicleType:
        return SittingInVehicle(ped) ? nullptr : BuildChild(ped, kGoToType);
    default:
        return nullptr;
    }
}

CTask* CTaskComplexReachPointAndWait::SuperviseChild(CPedEntity* ped)
{
    if (flags & WAIT_TARGET_CHANGED) {
        if (child->RequestAbort(ped, ABORT_URGENCY_URGENT, nullptr))
            return MakeFirstChild(ped);
        return child;
    }
    if (child->GetTypeId() == kGoToType) {
        auto* step = static_cast<CTaskSimpleReachPoint*>(child);
        step->moveMode = AdjustMoveMode(ped, moveMode);
    }
    return child;
}

CTaskComplexReachPointAndWaitTimed::CTaskComplexReachPointAndWaitTimed(int32_t mode, const CVec3& point,
                                                                       int32_t limitMs, float arrival, float slowDown)
    : CTaskComplexReachPointAndWait(mode, point, false, false, arrival, slowDown), timeLimit(limitMs)
{
}

CTask* CTaskComplexReachPointAndWaitTimed::Duplicate() const
{
    return new CTaskComplexReachPointAndWaitTimed(moveMode, target, timeLimit, radius, slowDownDistance);
}

void CTaskComplexReachPointAndWaitTimed::PauseFor(const CEvent* event)
{
    // A pause already pending has kept the remaining time; taking it again would count the time since the start
    // twice.
    if (timer.started && !timer.restartPending && !IsCollisionClassEvent(event))
        timer.Suspend();
}

void CTaskComplexReachPointAndWaitTimed::SuspendTimer(const CEvent* event) { PauseFor(event); }

bool CTaskComplexReachPointAndWaitTimed::RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event)
{
    const bool agreed = CTaskComplexReachPointAndWait::RequestAbort(ped, urgency, event);
    if (urgency == ABORT_URGENCY_URGENT && agreed)
        PauseFor(event);
    return agreed;
}

CTask* CTaskComplexReachPointAndWaitTimed::MakeFirstChild(CPedEntity* ped)
{
    if (timeLimit >= 0)
        timer.Start(timeLimit);
    return CTaskComplexReachPointAndWait::MakeFirstChild(ped);
}

CTask* CTaskComplexReachPointAndWaitTimed::SuperviseChild(CPedEntity* ped)
{
    if (child->GetTypeId() != kHoldType && timer.IsDone()) {
        CVec3 snapped = target;
        if (SnapPointToGround(snapped)) {
            target = snapped;
            ped->SetPosition(snapped);
        }
    }
    return CTaskComplexReachPointAndWait::SuperviseChild(ped);
}

CTask* CTaskComplexReachPointAndTurn::Duplicate() const
{
    return new CTaskComplexReachPointAndTurn(moveMode, target, heading, radius, rateFactor, tolerance);
}

void CTaskComplexReachPointAndTurn::WriteSave() const
{
    CTaskSaveRecord::WriteTypeId(*this);
    if (!CTaskSaveRecord::MatchesType(*this, 904))
        return;
    CTaskSaveRecord::WriteI32(moveMode);
    CTaskSaveRecord::WriteVec3(target);
    CTaskSaveRecord::WriteF32(heading);
}

CTask* CTaskComplexReachPointAndTurn::MakeFirstChild(CPedEntity*)
{
    flags &= static_cast<uint8_t>(~1);
    return new CTaskSimpleReachPoint(moveMode, target, radius);
}

CTask* CTaskComplexReachPointAndTurn::MakeNextChild(CPedEntity*)
{
    switch (child ? child->GetTypeId() : -1) {
    case kGoToType:
        return new CTaskSimpleHoldStill(0, 0, 0, kStandBlend);
    case kHoldType:
        return new CTaskSimpleAchvHeading(heading, rateFactor, tolerance);
    default:
        return nullptr;
    }
}

CTask* CTaskComplexReachPointAndTurn::SuperviseChild(CPedEntity* ped)
{
    if (flags & 1)
        return MakeFirstChild(ped);
    if (child->GetTypeId() == kGoToType)
        static_cast<CTaskSimpleReachPoint*>(child)->moveMode = moveMode;
    return child;
}
