/*
 * Moves a ped at a continuously variable pace, and uses that to keep it beside an entity that may
 * itself be moving. The go-to turns its speed into a mix of move animations on each step until the
 * ped is inside the radius or has passed the point. The follow task is its parent: SuperviseChild
 * first refreshes the target point and distance, then retunes the running go-to or replaces the
 * child. A change between the near and far go-to passes through a short hold, after which
 * MakeNextChild chooses by the stored distance.
 */
#include "Code/tasks/SpeedGoToTasks.h"

#include <algorithm>
#include <cmath>

#include "Code/Core/FrameClock.h"
#include "Code/Core/GeneralMaths.h"
#include "Code/Core/PhysicalEntity.h"
#include "Code/Core/PlacementMatrix.h"
#include "Code/ai/PedMind.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/AnimBlendAssociation.h"
#include "Code/scene/AnimClip.h"
#include "Code/scene/ClumpAnimOps.h"
#include "Code/tasks/CrouchTasks.h"
#include "Code/tasks/HoldStillTasks.h"

namespace {

constexpr int32_t kWalkAnim = 0;
constexpr int32_t kRunAnim = 1;
constexpr int32_t kSprintAnim = 2;
constexpr int32_t kIdleAnim = 3;
constexpr int32_t kTiredIdleAnim = 10;

// Removed at the clump's next blend update.
void RemoveAnim(CAnimBlendAssociation* a)
{
    if (!a)
        return;
    a->blendDelta = -1000.0f;
    a->flags |= ANIM_ASSOC_DELETE_FADED;
}

void RestartAnim(CAnimBlendAssociation* a)
{
    if (a)
        a->SetCurrentTime(0.0f);
}

// Plays the association at the amount, adding it when missing.
void PlayAt(SgClump* clump, int32_t group, int32_t animId, float amount)
{
    CAnimBlendAssociation* a = AnimClumpGetAssociation(clump, animId);
    if (!a) {
        a = AnimClumpAddAssociation(clump, group, animId);
        if (!a)
            return;
        // A new association starts from known values; an existing one keeps its speed and its
        // place in the animation.
        a->blendAmount = 0.0f;
        a->speed = 1.0f;
    }
    // An earlier step may have marked this animation for removal, so the delete flag has to be
    // cleared or it would vanish once faded. The zero delta then keeps the blend at the amount set
    // here.
    a->flags = static_cast<uint16_t>((a->flags | ANIM_ASSOC_PLAYING) & ~ANIM_ASSOC_DELETE_FADED);
    a->blendDelta = 0.0f;
    a->blendAmount = amount;
}

} // namespace

float CTaskSimpleReachPointAtSpeed::SpeedForMoveMode(int32_t mode)
{
    switch (mode) {
    case 4:
        return 1.0f;
    case 6:
        return 2.0f;
    case 7:
        return 3.0f;
    default:
        return 0.0f;
    }
}

// Turns the speed into animation blends and a matching move state. A crouching ped is handed to
// its crouch task instead, and then neither the blends nor moveMode change.
void CTaskSimpleReachPointAtSpeed::SetMoveAnimsBySpeed(CPedEntity* ped)
{
    const float v = speed;
    if (ped->HasPedFlag(PED_FLAG_CROUCHING) && ped->mind) {
        if (CTaskSimpleCrouch* crouch = ped->mind->CrouchTask(false)) {
            // Half the speed, limited to 1: a walk of 1 gives 0.5, while 2 and 3 both give the
            // full 1.
            crouch->SetMoveInput(0.0f, -std::min(v * 0.5f, 1.0f));
            return;
        }
    }
    SgClump* clump = ped->GetClump();
    if (!clump)
        return;
    const int32_t group = ped->animGroup;
    if (ped->HasPedFlag(PED_FLAG2_RESTART_MOVE_ANIMS)) {
        RestartAnim(AnimClumpGetAssociation(clump, kWalkAnim));
        RestartAnim(AnimClumpGetAssociation(clump, kRunAnim));
        RestartAnim(AnimClumpGetAssociation(clump, kSprintAnim));
        // Cleared once served, so the animations restart a single time per request and not on
        // every step.
        ped->SetPedFlag(PED_FLAG2_RESTART_MOVE_ANIMS, false);
    }
    int32_t state;
    if (v == 0.0f) {
        if (!AnimClumpGetAssociation(clump, kIdleAnim))
            AnimClumpBlendAnimation(clump, group, kIdleAnim, 4.0f);
        RemoveAnim(AnimClumpGetAssociation(clump, kWalkAnim));
        RemoveAnim(AnimClumpGetAssociation(clump, kRunAnim));
        RemoveAnim(AnimClumpGetAssociation(clump, kSprintAnim));
        state = 1;
    } else {
        // An idle animation still present means the ped is setting off from a standstill, so walk
        // and run begin again at time 0 together.
        if (CAnimBlendAssociation* idle = AnimClumpGetAssociation(clump, kIdleAnim)) {
            RestartAnim(AnimClumpGetAssociation(clump, kWalkAnim));
            RestartAnim(AnimClumpGetAssociation(clump, kRunAnim));
            RemoveAnim(idle);
        }
        if (CAnimBlendAssociation* tired = AnimClumpGetAssociation(clump, kTiredIdleAnim)) {
            // Fades out gradually, unlike RemoveAnim, which drops an animation at once.
            tired->blendDelta = -4.0f;
            tired->flags |= ANIM_ASSOC_DELETE_FADED;
        }
        if (v <= 1.0f) {
            PlayAt(clump, group, kWalkAnim, 1.0f);
            RemoveAnim(AnimClumpGetAssociation(clump, kRunAnim));
            RemoveAnim(AnimClumpGetAssociation(clump, kSprintAnim));
            state = 4;
        } else if (v <= 2.0f) {
            // The two amounts add up to 1: a speed of 1.25 plays walk at 0.75 and run at 0.25. The
            // next band does the same with run and sprint, so 2.5 gives half of each.
            PlayAt(clump, group, kWalkAnim, 2.0f - v);
            PlayAt(clump, group, kRunAnim, v - 1.0f);
            RemoveAnim(AnimClumpGetAssociation(clump, kSprintAnim));
            state = 6;
        } else if (v <= 3.0f) {
            RemoveAnim(AnimClumpGetAssociation(clump, kWalkAnim));
            PlayAt(clump, group, kRunAnim, 3.0f - v);
            PlayAt(clump, group, kSprintAnim, v - 2.0f);
            state = 7;
        } else {
            return;
        }
    }
    ped->RequestMoveState(state);
    // Written directly as well as requested, so the current state already agrees with the blends.
    // moveMode keeps the same value for Stop to request again.
    ped->currentMoveState = state;
    moveMode = state;
}

void CTaskSimpleReachPointAtSpeed::Stop(CPedEntity* ped)
{
    // Drops the look-at that Perform keeps requesting, then passes through state 1 and back to the
    // last move mode, updating the animation after each request.
    CancelGoToLookAt(ped);
    ped->RequestMoveState(1);
    ped->UpdateMoveAnim();
    ped->RequestMoveState(moveMode);
    ped->UpdateMoveAnim();
}

bool CTaskSimpleReachPointAtSpeed::Perform(CPedEntity* ped)
{
    const CVec3& p = ped->GetPosition();
    const float dx = target.x - p.x;
    const float dy = target.y - p.y;
    // Both sides are squared, which saves a root. The second test ends the go-to when the ped has
    // overshot without ever being inside the radius.
    if (dx * dx + dy * dy < radius * radius || PassedAllSides(ped)) {
        Stop(ped);
        return true;
    }
    SetMoveAnimsBySpeed(ped);
    ped->desiredHeading = WrapAngleRadians(DirectionAngleRadians(target.x, target.y, p.x, p.y));
    RequestGoToLookAt(ped);
    return false;
}

bool CTaskSimpleReachPointAtSpeed::RequestAbort(CPedEntity* ped, AbortUrgency, const CEvent*)
{
    Stop(ped);
    return true;
}

// ---- Offset follow (925) ----

namespace {

constexpr int32_t kHoldType = 203;
constexpr int32_t kSpeedGoToType = 926;
constexpr int32_t kReachOrWarpType = 906;
constexpr int32_t kHoldMs = 50;
constexpr float kSpeedGoToHoldBlend = 8.0f;
constexpr float kSpeedCap = 2.0f;
constexpr float kSpeedRisePerFrame = 0.2f;

} // namespace

CTaskComplexFollowEntityAtOffset::CTaskComplexFollowEntityAtOffset(CWorldEntity* entity, const CVec3& offsetIn,
                                                                   bool noCap, int32_t durationMs, float nearIn,
                                                                   float farIn, bool inEntityFrame, float speed)
    : offset(offsetIn), noSpeedCap(noCap ? 1 : 0), duration(durationMs), nearDistance(nearIn), farDistance(farIn),
      entityFrame(inEntityFrame ? 1 : 0), currentSpeed(speed)
{
    // The entity is given the address of this field, so the destructor must withdraw it before the
    // task's memory goes.
    if (entity)
        target = entity->TrackPointer(&target);
}

CTaskComplexFollowEntityAtOffset::~CTaskComplexFollowEntityAtOffset()
{
    if (target)
        target->UntrackPointer(&target);
}

CTask* CTaskComplexFollowEntityAtOffset::Duplicate() const
{
    // A copy gets the time left, not the full duration: started at 1000 with 5000 to run, it
    // receives 2000 when the clock shows 4000. It also takes over the current speed.
    const int32_t left = timer.started ? static_cast<int32_t>(timer.start + static_cast<uint32_t>(timer.interval) -
                                                              CFrameClock::gameTimeMs)
                                       : duration;
    return new CTaskComplexFollowEntityAtOffset(target, offset, noSpeedCap != 0, left, nearDistance, farDistance,
                                                entityFrame != 0, currentSpeed);
}

void CTaskComplexFollowEntityAtOffset::UpdateTargetPoint(CPedEntity* ped)
{
    CVec3 p = target->GetPosition();
    // Only x and y of the offset are used; the height is the entity's own. In the entity's frame,
    // an offset of (1, -2) means 1 to the right and 2 behind.
    if (!entityFrame) {
        p.x += offset.x;
        p.y += offset.y;
    } else {
        const CPlacementMatrix& m = target->GetFullMatrix();
        p = p + m.right * offset.x + m.forward * offset.y;
    }
    const uint8_t type = target->GetType();
    // The cast to CPhysicalEntity relies on this type test; for other kinds of entity the point is
    // not led.
    if (type == ENTITY_TYPE_VEHICLE || type == ENTITY_TYPE_PED) {
        const CVec3& v = static_cast<const CPhysicalEntity*>(target)->moveSpeed;
        p = p + v * CFrameClock::timeStep;
    }
    targetPoint = p;
    const CVec3& q = ped->GetPosition();
    const float dx = p.x - q.x;
    const float dy = p.y - q.y;
    distanceSq = dx * dx + dy * dy;
}

// Works on a factor f from 0 to 1 in two straight pieces that meet at 0.5 for a distance of 1. At
// distance 3, f is 2 * 0.25 * 0.5 + 0.5 = 0.75, and the root times 3 gives about 2.6, cut to 2
// when capped. The root lifts low factors, so the cap is already reached at a distance of about
// 0.91.
float CTaskComplexFollowEntityAtOffset::SpeedForDistance(float d2) const
{
    float f;
    if (d2 < 0.04f)
        f = 0.0f;
    else if (d2 > 25.0f)
        f = 1.0f;
    else if (d2 >= 1.0f)
        f = (std::sqrt(d2) - 1.0f) * 0.25f * 0.5f + 0.5f;
    else
        f = (std::sqrt(d2) - 0.2f) * 1.25f * 0.5f;
    const float speed = std::sqrt(f) * 3.0f;
    return noSpeedCap ? speed : std::min(speed, kSpeedCap);
}

CTask* CTaskComplexFollowEntityAtOffset::MakeFirstChild(CPedEntity* ped)
{
    // A negative speed means the caller chose none, so the ped's present move state supplies it
    // and the follow starts without a jump in pace.
    if (currentSpeed < 0.0f) {
        switch (ped->currentMoveState) {
        case 1:
            currentSpeed = 0.0f;
            break;
        case 4:
            currentSpeed = 1.0f;
            break;
        case 6:
            currentSpeed = 2.0f;
            break;
        default:
            currentSpeed = 3.0f;
            break;
        }
    }
    if (duration >= 0 && !timer.started)
        timer.Start(duration);
    return MakeNextChild(ped);
}

CTask* CTaskComplexFollowEntityAtOffset::MakeNextChild(CPedEntity* ped)
{
    (void)ped;
    if (!target)
        return nullptr;
    // With no child yet, or after either go-to, a 50 ms hold comes first. SuperviseChild refreshes
    // the distance while it runs, and the choice below reads that value.
    if (!child || child->GetTypeId() != kHoldType)
        return new CTaskSimpleHoldStill(kHoldMs, 0, 0, kSpeedGoToHoldBlend);
    if (distanceSq < nearDistance * nearDistance)
        return new CTaskSimpleReachPointAtSpeed(currentSpeed, targetPoint, 0.25f);
    // The far go-to heads for the entity's own position; the offset counts only once the ped is
    // near.
    return new CTaskComplexReachPointOrWarp(6, target->GetPosition(), 0, -1, 1, 0.5f, 0.2f, 2.0f);
}

CTask* CTaskComplexFollowEntityAtOffset::SuperviseChild(CPedEntity* ped)
{
    // If the child refuses to abort it is kept, and the next step asks again.
    if (!target || timer.IsDone())
        return child->RequestAbort(ped, ABORT_URGENCY_URGENT, nullptr) ? nullptr : child;
    UpdateTargetPoint(ped);
    const int32_t type = child->GetTypeId();
    if (type == kReachOrWarpType) {
        // Past the far distance the follow is given up. Between near and far the current go-to
        // simply carries on.
        if (distanceSq > farDistance * farDistance)
            return nullptr;
        if (distanceSq < nearDistance * nearDistance && child->RequestAbort(ped, ABORT_URGENCY_URGENT, nullptr))
            return MakeNextChild(ped);
    } else if (type == kSpeedGoToType) {
        if (distanceSq >= nearDistance * nearDistance) {
            if (child->RequestAbort(ped, ABORT_URGENCY_URGENT, nullptr))
                return MakeNextChild(ped);
            return child;
        }
        wantedSpeed = SpeedForDistance(distanceSq);
        // Speeds up by at most 0.2 per step but slows down at once: from 1.0 toward 2.0 it takes
        // about five steps, while a drop to 0.5 is immediate.
        currentSpeed = wantedSpeed > currentSpeed ? std::min(currentSpeed + kSpeedRisePerFrame, wantedSpeed)
                                                  : wantedSpeed;
        auto* step = static_cast<CTaskSimpleReachPointAtSpeed*>(child);
        // The running go-to is steered in place, so following a moving target needs no new child
        // on each step.
        step->Retarget(targetPoint, 0.5f);
        step->SetSpeed(currentSpeed);
    }
    return child;
}
