/*
 * Sends a ped to the side of a vehicle, turns it outwards and lets it lean there until its time is
 * up or something disturbs it. The complex task makes the walk, the turn and the lean in that
 * order, waiting in short holds while the gang animations are not in memory, and checks the
 * vehicle during each step. A flag on the vehicle marks it as taken meanwhile. The simple task
 * chains the lean-in, idle and lean-out animations: a finish callback clears association and notes
 * lastAnim, from which Perform picks the next one.
 */
#include "Code/tasks/LeanOnVehicleTasks.h"

#include <cmath>

#include "Code/Core/GeneralMaths.h"
#include "Code/Core/PlacementMatrix.h"
#include "Code/ai/PedMind.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/AnimBlendAssociation.h"
#include "Code/scene/ClumpAnimOps.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/tasks/HoldStillTasks.h"
#include "Code/tasks/PartnerTasks.h"
#include "Code/tasks/ReachPointTasks.h"
#include "Code/vehicles/VehicleEntity.h"

namespace {

constexpr int32_t kLeanGangsGroup = 52;
constexpr int32_t kLeanStuckFrames = 30;

// Null for anything but a vehicle, so a task built on another entity has no vehicle and makes no
// first child.
CVehicleEntity* LeanAsVehicle(CWorldEntity* entity)
{
    return entity && entity->GetType() == ENTITY_TYPE_VEHICLE ? static_cast<CVehicleEntity*>(entity) : nullptr;
}

CVec3 LeanRightAxis(const CVehicleEntity* car)
{
    if (car->m_matrix)
        return car->m_matrix->right;
    // Without a matrix the axis comes from the heading alone and lies flat: heading 0 gives (1, 0,
    // 0).
    const float h = car->GetHeading();
    return CVec3(std::cos(h), std::sin(h), 0.0f);
}

} // namespace

// ---- The walk, the turn and the supervision ----

CTaskComplexLeanOnVehicle::CTaskComplexLeanOnVehicle(CWorldEntity* car, int32_t leanMs) : leanTime(leanMs)
{
    TrackRef(vehicle, LeanAsVehicle(car));
}

CTaskComplexLeanOnVehicle::~CTaskComplexLeanOnVehicle()
{
    // Ends the hold that SuperviseChild takes on the animations.
    ReleaseGangAnims(animsHeld);
    UntrackRef(vehicle);
}

CTask* CTaskComplexLeanOnVehicle::Duplicate() const { return new CTaskComplexLeanOnVehicle(vehicle, leanTime); }

bool CTaskComplexLeanOnVehicle::IsReservedForLeaning(const CWorldEntity* entity)
{
    return entity && entity->GetType() == ENTITY_TYPE_VEHICLE &&
           static_cast<const CVehicleEntity*>(entity)->HasVehicleFlag(VehicleFlag::leanReserved);
}

void CTaskComplexLeanOnVehicle::SetReservedForLeaning(CVehicleEntity* car, bool reserved)
{
    if (car)
        car->SetVehicleFlag(VehicleFlag::leanReserved, reserved);
}

void CTaskComplexLeanOnVehicle::LeanPlace(const CVehicleEntity* car, const CPedEntity* ped, uint8_t& sideOut,
                                          CVec3& pointOut)
{
    // The sign of the ped's offset along the right axis picks the side: 1 for right, 0 for left or
    // exactly in the middle.
    sideOut = CVec3::Dot(ped->GetPosition() - car->GetPosition(), LeanRightAxis(car)) > 0.0f ? 1 : 0;
    const CCollisionShape* shape = car->GetCollisionShape();
    float x = 0.0f;
    // Half a unit outside the collision box: with box.max.x at 1.1 the point lies 1.6 to the right
    // of the vehicle's origin. Without a shape it is the origin itself.
    if (shape)
        x = sideOut ? shape->box.max.x + 0.5f : shape->box.min.x - 0.5f;
    if (car->m_matrix) {
        pointOut = MultiplyPoint(*car->m_matrix, CVec3(x, 0.0f, 0.0f));
    } else {
        pointOut = car->GetPosition() + LeanRightAxis(car) * x;
    }
}

void CTaskComplexLeanOnVehicle::EndLean(CPedEntity* ped)
{
    SetReservedForLeaning(vehicle, false);
    if (child)
        child->RequestAbort(ped, ABORT_URGENCY_IMMEDIATE, nullptr);
}

bool CTaskComplexLeanOnVehicle::RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event)
{
    // No child counts as agreement. A refusal leaves the reservation alone unless the request is
    // immediate, in which case EndLean clears it and forces the child to stop.
    const bool agreed = !child || child->RequestAbort(ped, urgency, event);
    if (urgency != ABORT_URGENCY_IMMEDIATE && !agreed)
        return false;
    EndLean(ped);
    return true;
}

CTask* CTaskComplexLeanOnVehicle::MakeFirstChild(CPedEntity* ped)
{
    if (!vehicle)
        return nullptr;
    if (IsReservedForLeaning(vehicle)) {
        SetReservedForLeaning(vehicle, false);
        return nullptr;
    }
    SetReservedForLeaning(vehicle, true);
    // Side and point are settled here; SuperviseChild later measures them again and compares.
    LeanPlace(vehicle, ped, side, leanPoint);
    if ((ped->GetPosition() - leanPoint).LengthSquared() < 1.0f)
        return nullptr;
    return new CTaskComplexReachPointAndWait(4, leanPoint, false, true, 0.05f, 2.0f);
}

CTask* CTaskComplexLeanOnVehicle::MakeNextChild(CPedEntity* ped)
{
    if (!vehicle) {
        if (child)
            child->RequestAbort(ped, ABORT_URGENCY_IMMEDIATE, nullptr);
        return nullptr;
    }
    const int32_t finished = child ? child->GetTypeId() : -1;
    if (finished == 903) {
        // Points out from the vehicle on the ped's side, so the ped ends up with its back to it.
        const CVec3 away = LeanRightAxis(vehicle) * (side ? 1.0f : -1.0f);
        return new CTaskSimpleAchvHeading(WrapAngleRadians(DirectionAngleRadians(away.x, away.y, 0.0f, 0.0f)), 0.5f,
                                          0.2f);
    }
    // Until the animations are held this gives out holds of 500 ms, and each finished hold leads
    // back here for another look.
    if (finished == 902 || finished == 203) {
        if (animsHeld)
            return new CTaskSimpleLeanOnVehicle(vehicle, leanTime, 0);
        return new CTaskSimpleHoldStill(500, 0, 0, 8.0f);
    }
    // Reached when the lean itself has ended: the vehicle is released and the task is over.
    EndLean(ped);
    return nullptr;
}

CTask* CTaskComplexLeanOnVehicle::SuperviseChild(CPedEntity* ped)
{
    if (!vehicle) {
        if (child)
            child->RequestAbort(ped, ABORT_URGENCY_IMMEDIATE, nullptr);
        return nullptr;
    }
    if (ped->mind && ped->mind->stuckFrames > kLeanStuckFrames) {
        EndLean(ped);
        return nullptr;
    }
    const CVec3 offset = ped->GetPosition() - vehicle->GetPosition();
    // Speed is taken at the ped's place, not at the vehicle's centre, and compared squared with a
    // limit of 0.01.
    if (vehicle->driver || vehicle->GetSpeedAtPoint(offset).LengthSquared() > 0.01f * 0.01f) {
        // A child may refuse at first. It then keeps running and is asked again next frame; the
        // lean uses that time to play its lean-out.
        if (!child || child->RequestAbort(ped, ABORT_URGENCY_URGENT, nullptr)) {
            EndLean(ped);
            return nullptr;
        }
    }
    uint8_t nowSide = side;
    CVec3 nowPoint;
    LeanPlace(vehicle, ped, nowSide, nowPoint);
    // A shift of more than 0.1 means that the vehicle has moved or the ped has crossed to its
    // other side, so the chosen point no longer holds.
    if ((nowPoint - leanPoint).LengthSquared() > 0.01f) {
        if (!child || child->RequestAbort(ped, ABORT_URGENCY_URGENT, nullptr)) {
            EndLean(ped);
            return nullptr;
        }
    }
    // Asked for during the walk too, so that the animations can be ready on arrival.
    HoldGangAnims(animsHeld);
    return child;
}

// ---- The lean ----

CTaskSimpleLeanOnVehicle::CTaskSimpleLeanOnVehicle(CVehicleEntity* car, int32_t leanMs, uint8_t skipIn)
    : leanTime(leanMs), skipLeanIn(skipIn)
{
    TrackRef(vehicle, car);
}

CTaskSimpleLeanOnVehicle::~CTaskSimpleLeanOnVehicle()
{
    UntrackRef(vehicle);
    // The callback carries a pointer to this task, so it must be detached before the animation
    // outlives it.
    if (association)
        association->SetFinishCallback(CDefaultAnimCallback::DefaultAnimCB, nullptr);
}

CTask* CTaskSimpleLeanOnVehicle::Duplicate() const
{
    return new CTaskSimpleLeanOnVehicle(vehicle, leanTime, skipLeanIn);
}

void CTaskSimpleLeanOnVehicle::StartAnim(CPedEntity* ped, int32_t anim, float blendDelta)
{
    // If no animation starts, association stays null and Perform chooses again from lastAnim in
    // the next frame.
    association = AnimClumpBlendAnimation(ped->GetClump(), kLeanGangsGroup, anim, blendDelta);
    if (association)
        association->SetFinishCallback(FinishCB, this);
}

void CTaskSimpleLeanOnVehicle::FinishCB(CAnimBlendAssociation* anim, void* data)
{
    auto* task = static_cast<CTaskSimpleLeanOnVehicle*>(data);
    task->lastAnim = anim->animId;
    // A lean-in cut short by an abort counts as the end as well, since there is no lean to come
    // out of.
    if (anim->animId == kLeanOut || (task->abortAsked && anim->animId == kLeanIn)) {
        anim->blendDelta = -1000.0f;
        task->done = 1;
    }
    // Null tells Perform that the next animation is due.
    task->association = nullptr;
}

bool CTaskSimpleLeanOnVehicle::Perform(CPedEntity* ped)
{
    if (!vehicle)
        stop = 1;
    ped->ignoredEntity = vehicle;
    SgClump* clump = ped->GetClump();
    // After done the task waits until the lean-out is gone from the clump.
    if (stop || (done && !(clump && AnimClumpGetAssociation(clump, kLeanOut)))) {
        ped->ignoredEntity = nullptr;
        return true;
    }
    ped->RequestMoveState(1);
    if (!clump)
        return false;

    // The answer depends on the stage: a lean-out is sped up, an idle is exchanged for the
    // lean-out, and a lean-in is faded out until its callback sets done.
    if (abortAsked && association) {
        if (association->animId == kLeanOut) {
            association->speed = 3.0f;
        } else if (association->animId == kLeanIdle) {
            // Detached first, or the end of the idle would call FinishCB and clear the pointer to
            // the lean-out that follows.
            association->SetFinishCallback(CDefaultAnimCallback::DefaultAnimCB, nullptr);
            StartAnim(ped, kLeanOut, 1000.0f);
        } else if (association->animId == kLeanIn) {
            association->blendDelta = -8.0f;
        }
    }

    if (association) {
        // The timer starts together with the idle, so the lean-in does not count towards leanTime.
        if (!leanTimer.started)
            return false;
        if (leanTimer.IsDone() && association->animId != kLeanOut) {
            association->SetFinishCallback(CDefaultAnimCallback::DefaultAnimCB, nullptr);
            StartAnim(ped, kLeanOut, 1000.0f);
        }
        return false;
    }

    if (lastAnim == kLeanIn || (lastAnim == -1 && skipLeanIn)) {
        // A negative time leaves the timer unstarted, and the ped leans until it is asked to stop.
        if (leanTime >= 0)
            leanTimer.Start(leanTime);
        StartAnim(ped, kLeanIdle, 1000.0f);
    } else if (lastAnim == -1) {
        StartAnim(ped, kLeanIn, 4.0f);
    }
    return false;
}

bool CTaskSimpleLeanOnVehicle::RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent*)
{
    // Drops the animation at once and detaches it; stop makes the next Perform return true.
    if (urgency == ABORT_URGENCY_IMMEDIATE) {
        if (association) {
            association->blendDelta = -1000.0f;
            association->SetFinishCallback(CDefaultAnimCallback::DefaultAnimCB, nullptr);
            association = nullptr;
        }
        stop = 1;
        ped->ignoredEntity = nullptr;
        return true;
    }
    // Any other request is only noted and refused; Perform brings the ped out of the lean and then
    // finishes.
    abortAsked = 1;
    return false;
}
