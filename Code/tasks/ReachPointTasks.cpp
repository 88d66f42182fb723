/*
 * Moves peds to points, from a single straight leg up to a planned footpath route. The simple
 * tasks steer or turn the ped step by step and report when they are done. The complex ones chain
 * them: leave the vehicle, walk, then stand or turn, with a time limit in some variants that puts
 * the ped on the target. The route task plans nodes, turns them into a list of points and walks
 * that list one child per point, slowing for sharp corners if asked. A changed target is mostly
 * noted in a flag that the next supervised step acts on.
 */
#include "Code/tasks/ReachPointTasks.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Code/Core/FrameClock.h"
#include "Code/Core/GeneralMaths.h"
#include "Code/Core/PhysicalEntity.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/WorldGrid.h"
#include "Code/Core/SurfaceTable.h"
#include "Code/ai/EventTypes.h"
#include "Code/ai/PedEventResponder.h"
#include "Code/ai/PedGeometry.h"
#include "Code/ai/PedMind.h"
#include "Code/ai/PlacementQueries.h"
#include "Code/input/ControlPad.h"
#include "Code/objects/Interior.h"
#include "Code/objects/InteriorManager.h"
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
#include "Code/tasks/SpeedGoToTasks.h"
#include "Code/tasks/TaskSaveRecord.h"

namespace {

// Greater height differences do not count as being at the point, so a ped on the floor above or
// below does not arrive.
constexpr float kArrivalHeight = 2.0f;
constexpr float kLookHeight = 0.61f;
// Cosine of 22.5 degrees: a target nearer to straight ahead than that needs no turn of the head.
constexpr float kLookAheadCos = 0.9238795f;
constexpr int32_t kLookBlendOutMs = 250;
constexpr int32_t kAvoidPedTaskType = 917;

// Heading 0 looks along +y and grows counter-clockwise. A target straight along +x gives atan2(-1,
// 0), which is minus a quarter turn.
float ReachPointHeadingOf(float dx, float dy) { return WrapAngleRadians(std::atan2(-dx, dy)); }

bool PlayerControlsEnabled(const CPedEntity* ped)
{
    // The ped type doubles as the pad number, so the player test has to come first. One set
    // disable bit is enough to count as disabled.
    return ped->IsPlayerType() && CControlPad::ForPlayer(ped->pedType)->disableFlags == 0;
}

void RequestLookAtPoint(const char* tag, CPedEntity* ped, const CVec3& point)
{
    const SgV3d offset{point.x, point.y, point.z};
    CPedIkRequests::RequestLookAt(tag, ped, nullptr, 5000, -1, &offset, 0, 500, 3, 0.25f, false);
}

bool RunAndSprintShareAnim(int32_t group)
{
    // Entries 1 and 2 of the group are compared, hence the demand for at least three. An unknown
    // group counts as not shared.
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
    // A look is refused for a player whose controls are enabled, for a ped out of view, for one
    // that already looks at something or has a task in secondary slot 5, and for a task that runs
    // under type 917.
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
    // Steps taken at another height add no sides, so walking around below the point does not build
    // up an arrival.
    if (!(std::fabs(p.z - target.z) < kArrivalHeight) && !ped->HasPedFlag(PED_FLAG2_IGNORE_ARRIVAL_HEIGHT))
        return false;
    // The bits add up over the steps. Once the ped has been on both sides of the target in x and
    // in y, it has circled or crossed the point and counts as there, even if it never came within
    // the radius. This ends endless circling.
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
    // One request per flag: after a look has been asked for, later steps leave here at once.
    if ((sideFlags & SIDE_LOOK_REQUESTED) || !MayRequestLookAt(ped, this))
        return;
    const CVec3& p = ped->GetPosition();
    const CVec3 d(target.x - p.x, target.y - p.y, target.z - p.z);
    const float lengthSq = d.x * d.x + d.y * d.y + d.z * d.z;
    // Targets within 3 units get no look. The test also keeps the length below away from zero.
    if (!(lengthSq > 9.0f))
        return;
    const float length = std::sqrt(lengthSq);
    const CVec3 u(d.x / length, d.y / length, d.z / length);
    const CVec3 forward = ped->m_matrix ? ped->m_matrix->forward
                                        : CVec3(-std::sin(ped->heading), std::cos(ped->heading), 0.0f);
    if (u.x * forward.x + u.y * forward.y + u.z * forward.z >= kLookAheadCos)
        return;
    // The look point lies 2 units beyond the target along the line from the ped, so the gaze stays
    // ahead as the ped draws near. Its height is built from the ped's own z, not the target's.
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
    // The sides collected for the old point say nothing about the new one and are dropped. The
    // changed bit lets the next Perform end the look at the old point.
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
    // While the controls are disabled the task alone moves the player, so no blend target is
    // handed over.
    if (CControlPad::ForPlayer(ped->pedType)->disableFlags != 0) {
        player->SetMoveBlendTowards(nullptr);
    } else {
        if (ped->requestedMoveState == 7) {
            // A sprint (7) is lowered to a run (6) if one of these conditions holds: the weapon's
            // flag, a carried object, a sprint block, the surface, a group whose run and sprint
            // are the same animation, or a sprint multiplier below 1.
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
    // PassedAllSides is called first so that it collects its sides even on a step where arrival is
    // switched off.
    if (PassedAllSides(ped) && !(pointFlags & POINT_NO_ARRIVAL)) {
        pointFlags |= POINT_ARRIVED;
        CancelGoToLookAt(ped);
        return true;
    }
    bool steer = true;
    // After leaving a vehicle the ped gets one step without steering, during which a new vehicle
    // scan is forced. The flag is cleared, so steering starts on the next step. The shop flag
    // costs one step in the same way.
    if (ped->HasPedFlag(PED_FLAG2_JUST_LEFT_VEHICLE)) {
        if (ped->mind)
            ped->mind->scanners.ForceVehicleScan(ped, false);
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
        // Standing exactly on the point leaves no direction to compute, so a fixed one stands in
        // and the division is avoided.
        float ux = 1.0f;
        float uy = 0.0f;
        if (groundSq > 0.0f) {
            const float ground = std::sqrt(groundSq);
            ux = dx / ground;
            uy = dy / ground;
        }
        if (CTaskSimpleCrouch* crouch = ped->mind ? ped->mind->CrouchTask(false) : nullptr) {
            // A crouched ped takes move input from its crouch task, not a move state. Forward is
            // negative, with a smaller value for walking (mode 4).
            crouch->SetMoveInput(0.0f, moveMode == 4 ? -0.75f : -1.1f);
        } else {
            ped->RequestMoveState(moveMode);
            if (ped->IsPlayerType() && dynamic_cast<CPlayerPedEntity*>(ped))
                SteerPlayer(ped);
            else
                ped->UpdateMoveAnim();
        }
        // The previous position is kept before it is overwritten, because the crossing test below
        // needs both.
        const CVec3 oldLast = lastPosition;
        lastPosition = p;
        if (!(pointFlags & POINT_NO_ARRIVAL)) {
            const bool levelled =
                std::fabs(p.z - target.z) < kArrivalHeight || ped->HasPedFlag(PED_FLAG2_IGNORE_ARRIVAL_HEIGHT);
            // The vectors to the target from the old and the new position point in opposite
            // directions once the ped has gone past it, which makes their product negative.
            const bool crossed = dx * (target.x - oldLast.x) + dy * (target.y - oldLast.y) < 0.0f;
            // A pass-through leg ends only after the ped has crossed the point within the radius,
            // so it keeps its pace up to there.
            bool arrived = groundSq < radius * radius && levelled && (!(pointFlags & POINT_PASS_THROUGH) || crossed);
            if (!arrived && !(pointFlags & POINT_PASS_THROUGH)) {
                // Looks one step ahead. With the target 0.1 away and a speed of 0.12 at a time
                // step of 1, the next position lies 0.02 beyond it, so the leg ends now instead of
                // overshooting and turning back. A distance of zero also ends it.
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
        // A polite abort ends the leg here without POINT_ARRIVED, so the parent can tell it from a
        // real arrival.
        if (pointFlags & POINT_ABORT_ASKED) {
            CancelGoToLookAt(ped);
            return true;
        }
        ped->desiredHeading = ReachPointHeadingOf(ux, uy);
    }
    if (sideFlags & SIDE_TARGET_CHANGED) {
        CancelGoToLookAt(ped);
        sideFlags &= static_cast<uint8_t>(~SIDE_TARGET_CHANGED);
    }
    RequestGoToLookAt(ped);
    // Arrival is held off for one completed step at most; from the next Perform on it is tested as
    // usual.
    pointFlags &= static_cast<uint8_t>(~POINT_NO_ARRIVAL);
    return false;
}

bool CTaskSimpleReachPoint::RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event)
{
    (void)event;
    CancelGoToLookAt(ped);
    // Asking leaves the task running: it returns false, and Perform finishes on its next steered
    // step. The stronger urgencies agree at once.
    if (urgency == ABORT_URGENCY_ASK) {
        pointFlags |= POINT_ABORT_ASKED;
        return false;
    }
    if (urgency == ABORT_URGENCY_IMMEDIATE) {
        // A hold of zero length is run on the spot, so the ped is stopped now and does not carry
        // on with its walk.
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
    // The turn rate is reset before it is scaled. Without that the factor would multiply up on
    // each step: at 0.5 the rate would be 0.25 of normal after two steps.
    ped->RevertTurnSpeed();
    ped->turnRate *= rateFactor;
    ped->RequestMoveState(1);
    ped->UpdateMoveAnim();
    ped->desiredHeading = heading;
    // The difference is wrapped so that the short way round counts: headings 3.1 and -3.1 differ
    // by 6.2, which wraps to about -0.08.
    const float r = std::fabs(WrapAngleRadians(std::fabs(heading - ped->heading)));
    if (r < tolerance) {
        // The wanted heading becomes the present one, so the ped does not go on turning through
        // the small rest of the angle after the task has ended.
        ped->desiredHeading = ped->heading;
        ped->RevertTurnSpeed();
        EndLook(ped);
        return true;
    }
    if (!(flags & 1) && CTaskSimpleReachBase::MayRequestLookAt(ped, this)) {
        // The look goes to a point 2 units away in the wanted direction, so the head leads the
        // turn. Bit 0 makes this a single request and tells EndLook that there is one to cancel.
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
    // A full turn as tolerance: the wrapped difference is at most half a turn, so the next Perform
    // ends the task whatever the heading is.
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

constexpr int32_t kReachPointGoToType = 900;
constexpr int32_t kHoldType = 203;
constexpr int32_t kLeaveVehicleType = 704;
constexpr float kSprintToRunDistanceSq = 100.0f;
// The square of 100 million units, so within any real distance a run is not raised to a sprint.
constexpr float kRunToSprintDistanceSq = 1.0e16f;
constexpr int32_t kSettleHoldMs = 2000;
constexpr float kStandBlend = 8.0f;
constexpr float kAtPointBlend = 16.0f;

// Both the flag and the pointer are needed, because the leave-vehicle child is built from
// ped->vehicle.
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
    // Without a matrix the direction comes from the heading: 0 gives (0, 1), the same convention
    // as the heading function at the top.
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
    // Settling means coming to rest at the point, which rules out walking through it. The fade in
    // SettleBlend does the braking, so the slow-down distance is dropped, and the radius is at
    // least 0.5 for a walk or 1.0 for faster modes.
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
    // Only run and sprint are adjusted; a walk or another mode passes through unchanged.
    if (mode != 6 && mode != 7)
        return mode;
    const float d2 = GroundDistanceSq(ped, target);
    if (d2 < slowDownDistance * slowDownDistance)
        return 4;
    // A sprint with a slow-down distance of 2 stays a sprint at 15 units, becomes a run at 5
    // because 25 is below 100, and a walk at 1.
    return d2 >= (mode == 7 ? kSprintToRunDistanceSq : kRunToSprintDistanceSq) ? 7 : 6;
}

// Picks how fast the standing animation fades in, so that the ped comes to rest about at the
// target.
float CTaskComplexReachPointAndWait::SettleBlend(const CPedEntity* ped) const
{
    const CVec3 forward = PedForward(ped);
    const float v = ped->animVelocity[0] * forward.x + ped->animVelocity[1] * forward.y;
    // Hardly any forward movement: there is nothing to brake, and the ordinary fade is used.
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
    // While fading to a stand the ped covers ground at about half its speed, so the fade should
    // last that many steps. With 1 unit to go at 0.05 per step, that is 1 / 0.025 - 1 = 39 steps,
    // or 0.78 seconds at a time step of 1, and the rate is 50 / 39, about 1.28. The cap keeps
    // short distances from giving extreme rates.
    return std::min(50.0f / (frames * CFrameClock::timeStep), kAtPointBlend);
}

CTask* CTaskComplexReachPointAndWait::BuildChild(CPedEntity* ped, int32_t type) const
{
    switch (type) {
    case kReachPointGoToType: {
        auto* step = new CTaskSimpleReachPoint(moveMode, target, radius, false, (flags & WAIT_PASS_THROUGH) != 0);
        if (!step)
            return nullptr;
        // Passes the wish on to the leg, which then ignores arrival on its first step even if the
        // ped already stands at the point.
        if (flags & WAIT_NO_FIRST_ARRIVAL)
            step->pointFlags |= CTaskSimpleReachPoint::POINT_NO_ARRIVAL;
        step->moveMode = AdjustMoveMode(ped, moveMode);
        return step;
    }
    case kHoldType:
        // While the next child is being chosen, child still points at the finished leg. That is
        // how a hold after a walk is recognised and given the settling fade.
        if ((flags & WAIT_SETTLE) && child && child->GetTypeId() == kReachPointGoToType)
            return new CTaskSimpleHoldStill(kSettleHoldMs, 0, 1, SettleBlend(ped));
        return new CTaskSimpleHoldStill(1, 0, 0, kStandBlend);
    case kLeaveVehicleType:
        return new CTaskComplexGetOutOfCar(ped->vehicle, 0, 0, true, false);
    default:
        return nullptr;
    }
}

CTask* CTaskComplexReachPointAndWait::MakeFirstChild(CPedEntity* ped)
{
    flags &= static_cast<uint8_t>(~WAIT_TARGET_CHANGED);
    return BuildChild(ped, SittingInVehicle(ped) ? kLeaveVehicleType : kReachPointGoToType);
}

CTask* CTaskComplexReachPointAndWait::MakeNextChild(CPedEntity* ped)
{
    switch (child ? child->GetTypeId() : -1) {
    case kReachPointGoToType:
        // The outcome is recorded here, before the leg is replaced, because a leg can also end
        // through an abort request.
        if (static_cast<const CTaskSimpleReachPoint*>(child)->HasArrived())
            flags |= WAIT_ARRIVED;
        else
            flags &= static_cast<uint8_t>(~WAIT_ARRIVED);
        return BuildChild(ped, kHoldType);
    case kLeaveVehicleType:
        // If the ped is still seated after the attempt to get out, the task gives up instead of
        // trying again.
        return SittingInVehicle(ped) ? nullptr : BuildChild(ped, kReachPointGoToType);
    default:
        return nullptr;
    }
}

CTask* CTaskComplexReachPointAndWait::SuperviseChild(CPedEntity* ped)
{
    if (flags & WAIT_TARGET_CHANGED) {
        // The flag stays set while the child refuses, so the restart is tried again on the next
        // step. MakeFirstChild clears it.
        if (child->RequestAbort(ped, ABORT_URGENCY_URGENT, nullptr))
            return MakeFirstChild(ped);
        return child;
    }
    if (child->GetTypeId() == kReachPointGoToType) {
        auto* step = static_cast<CTaskSimpleReachPoint*>(child);
        // The pace is worked out afresh from the distance left on each step, which is how a sprint
        // drops to a run and then to a walk along the way.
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
    // The clock is paused only if the task really gives way. After a refusal it goes on walking,
    // and its time must go on as well.
    if (urgency == ABORT_URGENCY_URGENT && agreed)
        PauseFor(event);
    return agreed;
}

CTask* CTaskComplexReachPointAndWaitTimed::MakeFirstChild(CPedEntity* ped)
{
    // A negative limit means no limit, and the timer is not started.
    if (timeLimit >= 0)
        timer.Start(timeLimit);
    return CTaskComplexReachPointAndWait::MakeFirstChild(ped);
}

CTask* CTaskComplexReachPointAndWaitTimed::SuperviseChild(CPedEntity* ped)
{
    // Out of time before the final hold: the ped is put on the target, dropped to the ground. If
    // no ground is found it walks on, and a later step tries again.
    if (child->GetTypeId() != kHoldType && timer.IsDone()) {
        CVec3 snapped = target;
        if (SnapPointToGround(snapped)) {
            // The target takes over the snapped position, so the task and the ped agree on where
            // the point is.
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
    // Bit 0 is this task's restart request, read by SuperviseChild. It has to be cleared here or
    // the walk would be rebuilt on each step.
    flags &= static_cast<uint8_t>(~1);
    return new CTaskSimpleReachPoint(moveMode, target, radius);
}

// Walk, stop, turn, in that order. The short hold ends the walk before the turn begins, and the
// finished turn ends the task.
CTask* CTaskComplexReachPointAndTurn::MakeNextChild(CPedEntity*)
{
    switch (child ? child->GetTypeId() : -1) {
    case kReachPointGoToType:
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
    // The mode is copied on each step, so a change made to this task takes effect on the leg
    // already under way.
    if (child->GetTypeId() == kReachPointGoToType)
        static_cast<CTaskSimpleReachPoint*>(child)->moveMode = moveMode;
    return child;
}

// ---- Type 906: footpath route to a point ----

namespace {

constexpr int32_t kWarpHoldType = 203;
constexpr int32_t kWarpLeaveVehicleType = 704;
constexpr int32_t kWarpGoToType = 900;
constexpr int32_t kWarpGoAndStandType = 903;
constexpr int32_t kWarpSpeedGoToType = 926;
constexpr int32_t kFootpathKind = 1;
constexpr int32_t kWalkTestSteps = 4;
constexpr float kWarpLegRadius = 0.5f;
constexpr float kWarpHoldBlend = 8.0f;
constexpr float kNodePointHeight = 1.0f;
constexpr float kDefaultDirectWalk = 30.0f;
constexpr float kNearMargin = 3.0f;
constexpr float kFarMargin = 50.0f;
constexpr float kCornerFloorExtra = 0.75f;
// The square of 0.125, in the units of moveSpeed.
constexpr float kStandingSpeedSq = 0.015625f;
constexpr float kWarpPi = 3.14159265f;

float DirectWalkDistance(const CPedEntity* ped) { return ped->mind ? ped->mind->directWalkDistance : kDefaultDirectWalk; }

bool CanWalkStraight(const CPedEntity* ped, const CVec3& from, const CVec3& to, float heightLimit)
{
    // Peds with the skip flag count as able to walk straight, without a geometry test.
    return ped->HasPedFlag(PED_FLAG2_SKIP_WALK_TEST) ||
           CPedGeometry::CheckWalkable(from, to, kWalkTestSteps, heightLimit) == CPedGeometry::WALK_OK;
}

float ReachPointGroundDistance(const CVec3& a, const CVec3& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y;
    return std::sqrt(dx * dx + dy * dy);
}


// The standing vehicle of a vehicle contact (1) or vehicle-in-the-way (56) event; none for others.
CWorldEntity* StandingEventVehicle(const CEvent* event)
{
    CWorldEntity* e = nullptr;
    if (event->TypeId() == 1)
        e = static_cast<const CEventVehicleContact*>(event)->other;
    else if (event->TypeId() == 56)
        e = static_cast<const CEventKind56*>(event)->entity;
    if (!e || e->GetType() != ENTITY_TYPE_VEHICLE)
        return nullptr;
    const CVec3& v = static_cast<const CPhysicalEntity*>(e)->moveSpeed;
    return v.x * v.x + v.y * v.y + v.z * v.z < kStandingSpeedSq ? e : nullptr;
}

// A route from the node nearest `from` (or `fromNode` when given) toward `to`, listed from the `from` end.
void SearchFootpathRoute(CNodeRoute* route, const CVec3& from, const CVec3& to, CNodeAddress fromNode)
{
    CRoadNetwork::FindPedRoute(kFootpathKind, from, to, fromNode, route);
}

} // namespace

CTaskComplexReachPointOrWarp::CTaskComplexReachPointOrWarp(int32_t mode, const CVec3& point, int32_t keepRoute,
                                                           int32_t limitMs, int32_t cornerEasing, float arrival,
                                                           float slowDown, float heightLimit)
    : target(point), moveMode(mode), endRadius(arrival), endSlowDown(slowDown), heightTolerance(heightLimit),
      timeLimit(limitMs),
      flags(static_cast<uint8_t>((keepRoute ? WARP_KEEP_ROUTE : 0) | (cornerEasing ? WARP_CORNER_EASING : 0)))
{
    // Both lists come from pools and may be null. Planning then does without nodes, and without a
    // point list MakeFirstChild has nothing to walk and ends the task.
    nodeRoute = new CNodeRoute;
    if (nodeRoute)
        nodeRoute->count = 0;
    routePoints = new CWaypointList;
    if (routePoints)
        routePoints->Clear();
}

CTaskComplexReachPointOrWarp::~CTaskComplexReachPointOrWarp()
{
    delete nodeRoute;
    delete routePoints;
}

CTask* CTaskComplexReachPointOrWarp::Duplicate() const
{
    auto* copy = new CTaskComplexReachPointOrWarp(moveMode, target, (flags & WARP_KEEP_ROUTE) ? 1 : 0, timeLimit,
                                                  HasEasing() ? 1 : 0, endRadius, endSlowDown, heightTolerance);
    if (copy)
        copy->searchStamp = searchStamp;
    return copy;
}

void CTaskComplexReachPointOrWarp::WriteSave() const
{
    CTaskSaveRecord::WriteTypeId(*this);
    if (!CTaskSaveRecord::MatchesType(*this, 906))
        return;
    CTaskSaveRecord::WriteI32(moveMode);
    CTaskSaveRecord::WriteVec3(target);
    CTaskSaveRecord::WriteF32(endRadius);
    CTaskSaveRecord::WriteF32(endSlowDown);
    CTaskSaveRecord::WriteF32(heightTolerance);
    CTaskSaveRecord::WriteI32((flags & WARP_KEEP_ROUTE) ? 1 : 0);
    CTaskSaveRecord::WriteI32(timeLimit);
    CTaskSaveRecord::WriteI32(HasEasing() ? 1 : 0);
}

CTask* CTaskComplexReachPointOrWarp::ReadSave()
{
    // The fields are read into named values one by one, in the order WriteSave wrote them. Reading
    // them inside the constructor call would leave the order to the compiler, since C++ does not
    // fix the order of arguments.
    const int32_t mode = CTaskSaveRecord::ReadI32();
    const CVec3 point = CTaskSaveRecord::ReadVec3();
    const float radius = CTaskSaveRecord::ReadF32();
    const float slowDown = CTaskSaveRecord::ReadF32();
    const float heightLimit = CTaskSaveRecord::ReadF32();
    const int32_t keepRoute = CTaskSaveRecord::ReadI32();
    const int32_t limit = CTaskSaveRecord::ReadI32();
    const int32_t easing = CTaskSaveRecord::ReadI32();
    return new CTaskComplexReachPointOrWarp(mode, point, keepRoute != 0, limit, easing != 0, radius, slowDown,
                                            heightLimit);
}

void CTaskComplexReachPointOrWarp::SuspendTimer(const CEvent* event)
{
    if (timer.started)
        timer.SuspendFor(event);
}

void CTaskComplexReachPointOrWarp::ClearEasingValues()
{
    approachRadius = leaveRadius = approachCut = leaveCut = 0.0f;
}

void CTaskComplexReachPointOrWarp::SetTarget(CPedEntity* ped, const CVec3& point, int32_t force, float arrival,
                                             float slowDown, float heightLimit)
{
    // Without force an unchanged request is dropped, which spares a new route search.
    if (!force && point.x == target.x && point.y == target.y && point.z == target.z && arrival == endRadius &&
        slowDown == endSlowDown && heightLimit == heightTolerance)
        return;
    target = point;
    endRadius = arrival;
    endSlowDown = slowDown;
    heightTolerance = heightLimit;
    if (HasEasing()) {
        ClearEasingValues();
        // The old corner values belong to the old route, so easing starts over as if leaving a
        // corner.
        flags = static_cast<uint8_t>((flags & ~WARP_EASING_IN) | WARP_SPEEDING_UP);
    }
    PlanRoute(ped);
    BuildPointRoute();
    // The running leg still aims at the old route. This flag makes SuperviseChild replace it.
    flags |= WARP_RESTART;
}

// ---- Planning ----

void CTaskComplexReachPointOrWarp::PlanRoute(CPedEntity* ped)
{
    uint8_t found = 0;
    // The target is moved to 1 unit above the ground beneath it, so afterwards its z can differ
    // from the one the caller gave. If no ground is found it stays as it was.
    const float ground = CWorldGrid::GroundHeightBelow(&found, nullptr, target.x, target.y, target.z + 1.0f);
    if (found)
        target.z = ground + 1.0f;
    // Without a node list (the pool had none) there is no route: the ped walks straight.
    if (!nodeRoute)
        return;
    CNodeRoute& route = *nodeRoute;
    route.count = 0;

    const CVec3 pedPos = ped->GetPosition();
    // Within this distance and with a clear way the route stays empty, and the ped walks straight
    // to the target. Otherwise footpath nodes are searched.
    const float reach = DirectWalkDistance(ped);
    if ((pedPos - target).LengthSquared() > reach * reach || !CanWalkStraight(ped, pedPos, target, heightTolerance))
        SearchFootpathRoute(&route, pedPos, target, CNodeAddress{});

    if (!(flags & WARP_KEEP_ROUTE) && route.count > 0) {
        if (const CRoadNode* first = CRoadNetwork::NodeAt(route.nodes[0])) {
            // Drops a route that would begin with a detour away from the target. With the ped 20
            // units off and the first node 25 off, 25 is above 20 + 3 and the route goes. On
            // different levels the margin is 50, so the same route stays, because stairs may well
            // lead away at first.
            const float margin = std::fabs(pedPos.z - target.z) < heightTolerance ? kNearMargin : kFarMargin;
            if (ReachPointGroundDistance(first->Position(), target) > ReachPointGroundDistance(pedPos, target) + margin)
                route.count = 0;
        }
    }

    if (!CInteriorManager::FindGroupOfPed(ped)) {
        // Outside interiors the route is cut after the first node from which the target can be
        // reached in a straight walk, so the ped does not follow nodes past its goal.
        for (int32_t i = 0; i < route.count; ++i) {
            const CRoadNode* node = CRoadNetwork::NodeAt(route.nodes[i]);
            if (!node)
                continue;
            CVec3 from = node->Position();
            // Raised from the node's position so that the walk test starts above the ground.
            from.z += kNodePointHeight;
            if ((from - target).LengthSquared() <= reach * reach && CanWalkStraight(ped, from, target, heightTolerance)) {
                route.count = i + 1;
                break;
            }
        }
    } else if (route.count > 0) {
        if (const CRoadNode* first = CRoadNetwork::NodeAt(route.nodes[0])) {
            const CInterior* own = CInteriorManager::FindInteriorOfPed(ped);
            const CInterior* atNode = CInteriorManager::FindInteriorAt(first->Position());
            // The ped is in a room whose entry node has no link to the first node, so the route
            // would begin on the wrong side of a wall. It is searched again from that entry node.
            if (own && own != atNode &&
                !CRoadNetwork::AreNodesLinked(route.nodes[0], CNodeAddress::FromRaw(own->entryNode))) {
                SearchFootpathRoute(&route, pedPos, target, CNodeAddress::FromRaw(own->entryNode));
            } else if (!own && atNode &&
                       !CRoadNetwork::AreNodesLinked(route.nodes[0], CNodeAddress::FromRaw(atNode->entryNode))) {
                // The opposite case: the first node lies in a room and the ped does not. The
                // search runs from that room's entry node toward the ped, so the list comes out
                // backwards and is turned round to start at the ped's end.
                SearchFootpathRoute(&route, target, pedPos, CNodeAddress::FromRaw(atNode->entryNode));
                std::reverse(route.nodes, route.nodes + std::clamp(route.count, 0, kRouteNodes));
            }
        }
    }

    index = 0;
    // If the node the ped was heading for is also on the new route, the walk goes on from there
    // instead of going back to the first node.
    for (int32_t i = 0; i < route.count && currentNode.IsValid(); ++i) {
        if (route.nodes[i] == currentNode) {
            index = i;
            break;
        }
    }
    if (route.count > 0)
        currentNode = route.nodes[index];
}

void CTaskComplexReachPointOrWarp::BuildPointRoute()
{
    if (!routePoints)
        return;
    routePoints->Clear();
    // The points are the nodes' positions in route order, as far as the list has room.
    for (int32_t i = 0; i < NodeCount() && routePoints->count < CWaypointList::kMaxPoints; ++i)
        if (CRoadNetwork::NodeAt(nodeRoute->nodes[i]))
            routePoints->Add(CRoadNetwork::NodePosition(nodeRoute->nodes[i]));
    // The target goes last. If nodes have filled the list, the cleared flag tells NextStepType and
    // MakeNextChild that the last point is not the goal and that more has to be planned.
    if (routePoints->count < CWaypointList::kMaxPoints) {
        routePoints->Add(target);
        flags |= WARP_TARGET_LISTED;
    } else {
        flags &= static_cast<uint8_t>(~WARP_TARGET_LISTED);
    }
}

int32_t CTaskComplexReachPointOrWarp::NextStepType() const
{
    if (!(flags & WARP_TARGET_LISTED))
        return kWarpGoToType;
    // With two nodes and the target there are three points: index 0 and 1 are plain legs, 2 is the
    // go-and-stand at the target, and 3 is the end.
    const int32_t n = PointCount();
    if (index >= n)
        return kEnd;
    return index + 1 == n ? kWarpGoAndStandType : kWarpGoToType;
}

// ---- Corner easing ----

CVec3 CTaskComplexReachPointOrWarp::PointBefore(CPedEntity* ped, int32_t i) const
{
    // A list with a single point answers with that point itself.
    if (PointCount() == 1)
        return routePoints->points[0];
    // Before the first point there is no earlier one, so the ped's own position stands in as the
    // start of the leg.
    if (i <= 0)
        return ped->GetPosition();
    return routePoints->points[std::min(i, CWaypointList::kMaxPoints) - 1];
}

int32_t CTaskComplexReachPointOrWarp::PlanCornerEasing(CPedEntity* ped, int32_t type)
{
    flags &= static_cast<uint8_t>(~WARP_CORNER_AHEAD);
    // The corner ahead in the last plan is now the one being left, so its cut is kept for speeding
    // up again before a new one is worked out.
    leaveCut = approachCut;
    const int32_t n = PointCount();
    const int32_t e = std::min(index, n - 1);
    // Walking is slow enough for sharp turns, so corners are eased only for the faster modes.
    if (moveMode > 4 && e >= 0) {
        const CVec3* points = routePoints->points;
        const CVec3 before = PointBefore(ped, e);
        CVec3 after;
        if (n == 1)
            after = points[0];
        else if (e + 1 < n)
            after = points[e + 1];
        else
            after = points[e - 1];
        float inX, inY, outX, outY;
        GroundUnitDirection(before, points[e], inX, inY);
        GroundUnitDirection(points[e], after, outX, outY);
        // Cosine of the turn between the way in and the way out: 1 is straight on, 0 a right
        // angle, -1 straight back. Below 0.707 the turn is sharper than 45 degrees and counts as a
        // corner.
        const float c = inX * outX + inY * outY;
        if (c < 0.707f) {
            // Scales the turn from 0 at 45 degrees to 1 at a full reversal. A right angle gives 1
            // - 1 / 1.707, about 0.41, which takes about 1.24 off a sprint (mode 7) or 0.62 off a
            // run.
            const float m = std::clamp(1.0f - (c + 1.0f) / 1.707f, 0.0f, 1.0f);
            approachRadius = leaveRadius = moveMode == 7 ? 5.0f : 4.0f;
            approachCut = m * (moveMode == 7 ? 3.0f : 1.5f);
            flags |= WARP_CORNER_AHEAD;
        }
    }
    // The ped slowed down for the corner it has just reached, so the new leg starts with the
    // speed-controlled child and builds the speed up again. Otherwise an ordinary leg will do.
    if ((flags & WARP_EASING_IN) && type == kWarpGoToType) {
        flags = static_cast<uint8_t>((flags & ~WARP_EASING_IN) | WARP_SPEEDING_UP);
        return kWarpSpeedGoToType;
    }
    flags &= static_cast<uint8_t>(~(WARP_EASING_IN | WARP_SPEEDING_UP));
    return type;
}

float CTaskComplexReachPointOrWarp::CornerSpeed(CPedEntity* ped, bool approaching) const
{
    // A result of -1 means that no easing applies, either because there are no points or because
    // the ped is outside the corner's radius. Callers must check for it before using the speed.
    if (PointCount() == 0)
        return -1.0f;
    const CVec3& point = routePoints->points[std::clamp(index, 0, PointCount() - 1)];
    float d2;
    float r;
    float cut;
    if (approaching) {
        d2 = (ped->GetPosition() - point).LengthSquared();
        r = approachRadius;
        cut = approachCut;
    } else {
        d2 = (PointBefore(ped, index) - ped->GetPosition()).LengthSquared();
        r = leaveRadius;
        cut = leaveCut;
    }
    if (d2 >= r * r)
        return -1.0f;
    // The ratio of the squared distances goes through half a cosine wave, so the cut is full at
    // the corner and fades smoothly to nothing at the radius. With a radius of 4 and the ped 2
    // away, x is 0.25 and k about 0.85.
    const float x = std::clamp(d2 / (r * r), 0.0f, 1.0f);
    const float k = std::cos(x * kWarpPi) * 0.5f + 0.5f;
    // However sharp the corner, the speed stays at least 0.75 above walking speed.
    return std::max(CTaskSimpleReachPointAtSpeed::SpeedForMoveMode(4) + kCornerFloorExtra,
                    CTaskSimpleReachPointAtSpeed::SpeedForMoveMode(moveMode) - cut * k);
}

// ---- Children ----

CTask* CTaskComplexReachPointOrWarp::BuildChild(CPedEntity* ped, int32_t type)
{
    // The index can run past the end or the list can be empty. Clamping keeps the access inside
    // the list, and without points the target itself is used.
    const CVec3 point = PointCount() > 0 ? routePoints->points[std::clamp(index, 0, PointCount() - 1)] : target;
    switch (type) {
    case kWarpGoToType:
        return new CTaskSimpleReachPoint(moveMode, point, kWarpLegRadius);
    case kWarpGoAndStandType:
        return new CTaskComplexReachPointAndWait(moveMode, point, false, false, endRadius, endSlowDown);
    case kWarpSpeedGoToType:
        return new CTaskSimpleReachPointAtSpeed(CTaskSimpleReachPointAtSpeed::SpeedForMoveMode(moveMode), point,
                                                kWarpLegRadius);
    case kWarpLeaveVehicleType:
        return new CTaskComplexGetOutOfCar(ped->vehicle, 0, 0, true, false);
    case kWarpHoldType: {
        CTask* hold = new CTaskSimpleHoldStill(0, 0, 0, kWarpHoldBlend);
        // Building this child moves the ped: it is put on the target at once, and the hold then
        // stops it there. It must therefore be built only when the warp is really wanted.
        ped->Teleport(target.x, target.y, target.z);
        return hold;
    }
    default:
        return nullptr;
    }
}

CTask* CTaskComplexReachPointOrWarp::StepFor(CPedEntity* ped, int32_t type)
{
    // Plain legs pass through the corner planning, which may swap them for the speed-controlled
    // type. The final go-and-stand and the other types are left alone.
    if (HasEasing() && type == kWarpGoToType)
        type = PlanCornerEasing(ped, type);
    return BuildChild(ped, type);
}

CTask* CTaskComplexReachPointOrWarp::MakeFirstChild(CPedEntity* ped)
{
    // Each restart comes through here, so a new target or a new stretch of route gets the full
    // time limit again. A negative limit means none.
    if (timeLimit >= 0)
        timer.Start(timeLimit);
    if (HasEasing())
        ClearEasingValues();
    // A seated ped first gets out. MakeNextChild then calls this method again, and the planning
    // below starts from where the ped stands on foot.
    if (ped->IsInVehicle() && ped->vehicle)
        return BuildChild(ped, kWarpLeaveVehicleType);
    // A route list the pools could not supply is an empty route: there is nothing to walk.
    if (!routePoints)
        return nullptr;
    if (HasEasing()) {
        ClearEasingValues();
        flags |= WARP_SPEEDING_UP;
    }
    PlanRoute(ped);
    BuildPointRoute();
    // Cleared only after the planning. While the ped is still getting out of a vehicle the flag
    // stays set, and this second pass clears it.
    flags &= static_cast<uint8_t>(~WARP_RESTART);
    return StepFor(ped, NextStepType());
}

CTask* CTaskComplexReachPointOrWarp::MakeNextChild(CPedEntity* ped)
{
    const int32_t finished = child ? child->GetTypeId() : -1;
    // The hold after a warp has ended: the ped is put on the target once more, in case it was
    // moved meanwhile, and the task ends.
    if (finished == kWarpHoldType && timer.IsDone()) {
        ped->Teleport(target.x, target.y, target.z);
        return nullptr;
    }
    if (finished == kWarpLeaveVehicleType)
        return ped->IsInVehicle() && ped->vehicle ? nullptr : MakeFirstChild(ped);
    if (!routePoints)
        return nullptr;
    if (flags & WARP_TARGET_LISTED) {
        if (finished == kWarpGoToType || finished == kWarpSpeedGoToType) {
            ++index;
            // Remembers the node now headed for, so that a new plan can pick up the route there.
            // The index of the target lies beyond the nodes and leaves currentNode as it was.
            if (index < NodeCount())
                currentNode = nodeRoute->nodes[index];
            return StepFor(ped, NextStepType());
        }
        if (finished == kWarpGoAndStandType) {
            // The index now lies past the last point, so NextStepType answers kEnd, BuildChild has
            // no child for it, and the task ends.
            ++index;
            return StepFor(ped, NextStepType());
        }
        return nullptr;
    }
    if (finished != kWarpGoToType && finished != kWarpSpeedGoToType)
        return nullptr;
    if (index >= PointCount() - 1) {
        // The route was longer than the points hold: plan on from here.
        PlanRoute(ped);
        BuildPointRoute();
        flags |= WARP_RESTART;
        return MakeFirstChild(ped);
    }
    ++index;
    if (index < NodeCount())
        currentNode = nodeRoute->nodes[index];
    return StepFor(ped, kWarpGoToType);
}

CTask* CTaskComplexReachPointOrWarp::SuperviseChild(CPedEntity* ped)
{
    const int32_t type = child->GetTypeId();
    // Getting out of the vehicle is not interrupted by a restart: the plan is made after it in any
    // case.
    if ((flags & WARP_RESTART) && type != kWarpLeaveVehicleType)
        return MakeFirstChild(ped);
    // Time is up: if the leg lets go, the hold is built, and building it puts the ped on the
    // target. A refusal is followed by another try on the next step.
    if (type != kWarpHoldType && timer.started && timer.IsDone()) {
        if (child->RequestAbort(ped, ABORT_URGENCY_URGENT, nullptr))
            return BuildChild(ped, kWarpHoldType);
        return child;
    }
    if (!HasEasing())
        return child;
    const float fullSpeed = CTaskSimpleReachPointAtSpeed::SpeedForMoveMode(moveMode);
    if ((flags & WARP_EASING_IN) && type == kWarpSpeedGoToType) {
        const float w = CornerSpeed(ped, true);
        // Outside the radius the answer is -1, which must not reach the child as a speed, so the
        // full speed is set instead.
        static_cast<CTaskSimpleReachPointAtSpeed*>(child)->SetSpeed(w == -1.0f ? fullSpeed : w);
    } else if ((flags & WARP_SPEEDING_UP) && type == kWarpSpeedGoToType) {
        const float w = CornerSpeed(ped, false);
        if (w >= 0.0f) {
            static_cast<CTaskSimpleReachPointAtSpeed*>(child)->SetSpeed(w);
        } else {
            // The ped has left the corner's radius, so the speed control has done its work and an
            // ordinary leg to the same point takes over.
            flags &= static_cast<uint8_t>(~WARP_SPEEDING_UP);
            static_cast<CTaskSimpleReachPointAtSpeed*>(child)->SetSpeed(fullSpeed);
            return BuildChild(ped, kWarpGoToType);
        }
    }
    // A corner lies ahead and the ped has come within its radius: slowing begins. The final
    // go-and-stand is left out, because it handles its own slowing down.
    if ((flags & WARP_CORNER_AHEAD) && !(flags & WARP_EASING_IN) && type != kWarpGoAndStandType) {
        const float w = CornerSpeed(ped, true);
        if (w >= 0.0f) {
            // Easing in takes over from both other states, so the block above sets the speed from
            // the next step on.
            flags = static_cast<uint8_t>((flags & ~(WARP_CORNER_AHEAD | WARP_SPEEDING_UP)) | WARP_EASING_IN);
            if (type == kWarpSpeedGoToType) {
                static_cast<CTaskSimpleReachPointAtSpeed*>(child)->SetSpeed(w);
                return child;
            }
            // An ordinary leg has no speed to set, so a speed-controlled one to the same point
            // replaces it. The cast holds because this type builds just that class.
            auto* step = static_cast<CTaskSimpleReachPointAtSpeed*>(BuildChild(ped, kWarpSpeedGoToType));
            if (!step)
                return child;
            step->SetSpeed(w);
            return step;
        }
    }
    return child;
}

bool CTaskComplexReachPointOrWarp::RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event)
{
    // A standing vehicle may cover an intermediate point, which the ped could then not reach. The
    // leg's radius is widened to the ped's distance from the vehicle, so that it can count as
    // arrived from beside it. The last point keeps its own radius, because the ped is meant to end
    // up there.
    if (event && index != PointCount() - 1 && child &&
        (child->GetTypeId() == kWarpGoToType || child->GetTypeId() == kWarpSpeedGoToType)) {
        auto* leg = static_cast<CTaskSimpleReachBase*>(child);
        CWorldEntity* vehicle = StandingEventVehicle(event);
        if (vehicle && CPedGeometry::IsPointDeepInsideEntity(vehicle, leg->target, leg->radius))
            leg->radius = ReachPointGroundDistance(vehicle->GetPosition(), ped->GetPosition());
    }
    return CTaskComplex::RequestAbort(ped, urgency, event);
}

void GroundUnitDirection(const CVec3& a, const CVec3& b, float& x, float& y)
{
    x = b.x - a.x;
    y = b.y - a.y;
    const float length = std::sqrt(x * x + y * y);
    // Two points in the same place give (0, 0) instead of a division by zero, and in the corner
    // planning that makes the cosine 0.
    if (length > 0.0f) {
        x /= length;
        y /= length;
    }
}
