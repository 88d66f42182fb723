/*
 * Takes a ped from the hit to the corpse. CTaskComplexDying picks the death step by damage kind,
 * vehicle and throw; that step runs until the ped counts as dead and then posts a death event on
 * the ped's own queue. CTaskSimpleDead is the state after that: its first step strips the ped and
 * announces the body, and later steps settle it on the ground and grow the blood pool. The steps
 * share state through ped flags, so the order in which flags are read, set and cleared matters.
 * The flinch tasks at the end only turn a side number into a child task.
 */
#include "Code/tasks/HitReactionTasks.h"

#include <algorithm>
#include <cmath>

#include "Code/Core/FrameClock.h"
#include "Code/Core/FrameStats.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/ai/EventTypes.h"
#include "Code/ai/GlobalEventQueue.h"
#include "Code/ai/PedMind.h"
#include "Code/gameplay/AccidentList.h"
#include "Code/gameplay/PickupManager.h"
#include "Code/gameplay/StatTracker.h"
#include "Code/objects/WeaponData.h"
#include "Code/paths/CarDoorAccess.h"
#include "Code/paths/CarExitTasks.h"
#include "Code/paths/DriveTasks.h"
#include "Code/paths/TrafficControl.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/AnimBlendAssociation.h"
#include "Code/scene/AnimLibrary.h"
#include "Code/scene/ClumpAnimOps.h"
#include "Code/tasks/InAirTasks.h"
#include "Code/tasks/NamedAnimTasks.h"
#include "Code/tasks/TaskSaveRecord.h"
#include "Code/vehicles/CarEntity.h"
#include "Code/vehicles/VehicleEntity.h"
#include "Code/worldfx/ShadowStore.h"
#include "Code/worldfx/WaterSurface.h"

namespace {

constexpr int32_t kEventHurt = 9;
constexpr int32_t kEventDeath = 10;
constexpr int32_t kDrownAnim = 140;        // "DROWN"
constexpr int32_t kClipAnimId = 15;        // "KO_shot_front"
constexpr int32_t kCarDeadLeftAnim = 187;  // "CAR_Dead_LHS"
constexpr int32_t kCarDeadRightAnim = 188; // "CAR_Dead_RHS"
constexpr int32_t kFloorHitAnim = 39;      // "FLOOR_hit_f"
constexpr int32_t kDrownStat = 170;
constexpr uint8_t kDrownedInVehicleStatus = 9;
constexpr int32_t kGetOutOfCarType = 704;
constexpr int32_t kLeaveCarAndDieType = 705;
constexpr int32_t kDriveCarType = 709;
// Used for both the car's manoeuvre and the task's timer, so the two run out together.
constexpr int32_t kRollOnMs = 2000;
constexpr int8_t kDyingDriverMission = 6;
constexpr int32_t kBloodyFootprints = 200;
constexpr float kAtOnce = 1000.0f;
constexpr uint32_t kPhysHeldInPlace = PHYS_FROZEN;

// A true result also guarantees a non-null ped->vehicle, which callers use without another check.
bool InVehicle(const CPedEntity* ped) { return ped->HasPedFlag(PED_FLAG_IN_VEHICLE) && ped->vehicle; }

bool IsLocalPlayer(const CPedEntity* ped) { return CPlayerRecord::GetPed(-1) == ped; }

// A player has the ped locked on as its weapon target.
bool IsPlayersTarget(const CPedEntity* ped)
{
    for (int32_t i = 0; i < 2; ++i)
        if (const CPedEntity* player = CPlayerRecord::ms_players[i].ped; player && player->target == ped)
            return true;
    return false;
}

bool UsesCollision(const CPedEntity* ped) { return ped->HasFlag(ENTITY_FLAG_USES_COLLISION); }
void DropCollision(CPedEntity* ped) { ped->m_flags &= ~uint64_t(ENTITY_FLAG_USES_COLLISION); }

// The event goes to the dying ped's own queue. A ped without a mind gets none.
void PostDeathEvent(CPedEntity* ped, bool drowned)
{
    if (ped->mind)
        ped->mind->eventQueue.Post(CEventKind10(drowned ? 1 : 0), 0);
}

// Rounding can push the dot product of two unit vectors just past 1, for which asin gives NaN. The
// clamp turns 1.0000001 into 1.0.
float ClampedAsin(float v) { return std::asin(std::clamp(v, -1.0f, 1.0f)); }

} // namespace

// ---- Death anim steps (212, 213, 214) ----

CTaskSimpleDie::CTaskSimpleDie(int32_t animBlock, const char* animName, int32_t flags, float blend, float playSpeed)
    : animGroup(0), animId(kClipAnimId), clipFlags(flags), blendDelta(blend), speed(playSpeed)
{
    // If the lookup gives null, StartAnim falls back to group 0 and kClipAnimId set above.
    clip = CAnimLibrary::FindClipInBlock(animName, animBlock);
}

CTaskSimpleDie::~CTaskSimpleDie()
{
    // The anim belongs to the clump and can outlive this task. Its callback holds a pointer to the
    // task, so it has to be replaced before the task's memory goes.
    if (anim)
        anim->SetFinishCallback(CDefaultAnimCallback::DefaultAnimCB, nullptr);
}

CTask* CTaskSimpleDie::Duplicate() const
{
    // Only the settings are copied. The copy starts with no anim, nothing finished and no event
    // posted, so it plays the death from the start.
    auto* copy = new CTaskSimpleDie(animGroup, animId, blendDelta, speed);
    if (copy) {
        copy->clip = clip;
        copy->clipFlags = clipFlags;
    }
    return copy;
}

// Registered by StartAnim with the task as its data. Clearing the pointer keeps the destructor and
// RequestAbort from touching the anim afterwards, and setting animFinished keeps Perform from
// taking the null pointer as a reason to start the anim again.
void CTaskSimpleDie::OnAnimFinished(CAnimBlendAssociation*, void* task)
{
    auto* t = static_cast<CTaskSimpleDie*>(task);
    t->animFinished = true;
    t->anim = nullptr;
}

// Decides when Perform may post the death event. The tests run from the cases that need no ground
// contact to those that depend on what lies under the body.
bool CTaskSimpleDie::HasSettled(const CPedEntity* ped)
{
    // Such bodies may not come to rest on ground at all, so the event does not wait for the
    // on-ground flag.
    if (ped->HasPhys(PHYS_IN_WATER) || ped->HasPhys(kPhysHeldInPlace) || !UsesCollision(ped))
        return true;
    if (!ped->HasPedFlag(PED_FLAG_ON_GROUND))
        return false;
    // With no entity recorded, the on-ground flag is enough. A player does not wait for the thing
    // beneath to be fixed, while another ped lying on a movable physical object, such as a car,
    // stays unsettled.
    const CWorldEntity* under = ped->groundEntity;
    if (!under || ped->IsPlayerType())
        return true;
    // Something that is not physical never moves.
    return !under->IsPhysical() || static_cast<const CPhysicalEntity*>(under)->HasPhys(PHYS_FIXED);
}

void CTaskSimpleDie::StartAnim(CPedEntity* ped)
{
    // Without a clump, anim stays null and Perform tries again on its next step.
    SgClump* clump = ped->GetClump();
    if (!clump)
        return;
    anim = clip ? AnimClumpBlendClip(clump, clip, clipFlags, blendDelta)
                : AnimClumpBlendAnimation(clump, animGroup, animId, blendDelta);
    if (!anim)
        return;
    anim->SetFinishCallback(OnAnimFinished, this);
    // The body stays in the anim's last frame.
    anim->flags &= static_cast<uint16_t>(~ANIM_ASSOC_DELETE_AT_END);
    // A speed of 0 keeps the speed the anim came with.
    if (speed > 0.0f)
        anim->speed = speed;
    ped->ResetStateForDeath();
    ped->health = 0.0f;
    // Every other full-body anim stops where it is; the death anim itself must play on to its end.
    ped->SetAllAnimsStopped();
    anim->flags |= ANIM_ASSOC_PLAYING;
    ped->bloodyFootprintCountdown = static_cast<int32_t>(CFrameClock::gameTimeMs);
}

// Runs in three phases: start the anim, wait for OnAnimFinished, then wait for HasSettled and post
// the event. It returns false throughout, so the task has to be replaced or aborted from outside.
bool CTaskSimpleDie::Perform(CPedEntity* ped)
{
    ped->SetPedFlag(PED_FLAG_ALIGN_TO_GROUND, true);
    // kNoAnim skips the anim and goes straight to waiting for the body to settle. StartAnim is
    // then not called, so its reset of state and health does not happen here either.
    if (animFinished || animId == kNoAnim) {
        ped->SetPedFlag(PED_FLAG2_DEATH_ANIM_OVER, true);
        if (!eventPosted && HasSettled(ped)) {
            // The drowned mark comes from the anim id, which is how CTaskSimpleDrown gets it
            // through this shared code. eventPosted holds the post to one per task.
            PostDeathEvent(ped, animId == kDrownAnim);
            eventPosted = true;
            ped->SetPedFlag(PED_FLAG2_DEATH_ANIM_OVER, false);
        }
    } else if (!anim) {
        StartAnim(ped);
        ped->ChangeState(PED_DIE);
    }
    return false;
}

// Gives way in two cases only. An immediate abort brings the ped back to idle and blends out a
// running anim; the death event just clears the flag and leaves the pose alone, so the corpse can
// take over the body as it lies. Other requests are refused.
bool CTaskSimpleDie::RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event)
{
    if (urgency == ABORT_URGENCY_IMMEDIATE) {
        if (anim)
            anim->blendDelta = -kAtOnce;
        ped->ChangeState(PED_IDLE);
        ped->RequestMoveState(1);
        ped->UpdateMoveAnim();
        ped->SetPedFlag(PED_FLAG2_DEATH_ANIM_OVER, false);
        return true;
    }
    if (event && event->TypeId() == kEventDeath) {
        ped->SetPedFlag(PED_FLAG2_DEATH_ANIM_OVER, false);
        return true;
    }
    return false;
}

CTaskSimpleDrown::CTaskSimpleDrown() : CTaskSimpleDie(0, kDrownAnim, 4.0f, 0.0f) {}

bool CTaskSimpleDrown::Perform(CPedEntity* ped)
{
    // The one-off part has to stay behind firstStep, or the local player's statistic would grow by
    // 1 on each step.
    if (firstStep) {
        firstStep = false;
        ped->ChangeState(PED_DIE);
        ped->SetPedFlag(PED_FLAG_FALLING, false);
        if (IsLocalPlayer(ped))
            CStatTracker::AddValue(kDrownStat, 1.0f);
    }
    return CTaskSimpleDie::Perform(ped);
}

// Blend and speed are not written, as the constructor fixes them at 4.0 and 0.0. The order of the
// writes is the record's layout, so group must stay ahead of id.
void CTaskSimpleDieInCar::WriteSave() const
{
    CTaskSaveRecord::WriteTypeId(*this);
    if (!CTaskSaveRecord::MatchesType(*this, 214))
        return;
    CTaskSaveRecord::WriteI32(animGroup);
    CTaskSaveRecord::WriteI32(animId);
}

// ---- Dying in a vehicle (215, 216) ----

bool CTaskComplexDieInCar::RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event)
{
    // A plain ask is refused here without reaching the base class; stronger requests go on to it.
    return urgency != ABORT_URGENCY_ASK && CTaskComplex::RequestAbort(ped, urgency, event);
}

void CTaskComplexDieInCar::WriteSave() const
{
    CTaskSaveRecord::WriteTypeId(*this);
    if (CTaskSaveRecord::MatchesType(*this, 215))
        CTaskSaveRecord::WriteI32(damageKind);
}

// The driver gets the left-hand anim and anyone else the right-hand one. A null vehicle is allowed
// and gives the right-hand anim.
CTask* CTaskComplexDieInCar::DieInSeat(CPedEntity* ped, CVehicleEntity* vehicle)
{
    return new CTaskSimpleDieInCar(0, vehicle && vehicle->IsDrivenBy(ped) ? kCarDeadLeftAnim : kCarDeadRightAnim);
}

CTask* CTaskComplexDieInCar::LeaveAndDie(CVehicleEntity* vehicle)
{
    return new CTaskComplexLeaveCarAndDie(vehicle, 0, 0, false, true);
}

// The cases are tried in order: stay in the seat, leave a vehicle at rest, let a driven car roll
// on, and the seat again for what remains, such as a passenger in a moving car.
CTask* CTaskComplexDieInCar::MakeFirstChild(CPedEntity* ped)
{
    ped->ChangeState(PED_DIE);
    CVehicleEntity* vehicle = ped->vehicle;
    // The others in the vehicle learn of the hurt that killed this one.
    if (const CEvent* handled = ped->mind ? ped->mind->responder.CurrentEvent() : nullptr;
        handled && handled->TypeId() == kEventHurt && vehicle) {
        // The driver comes first, then each passenger seat. Empty seats are null and skipped
        // below, as is the dying ped itself.
        CPedEntity* occupants[1 + CVehicleEntity::kSeats] = {vehicle->driver};
        for (int32_t i = 0; i < CVehicleEntity::kSeats; ++i)
            occupants[1 + i] = vehicle->passengers[i];
        for (CPedEntity* other : occupants)
            if (other && other != ped && other->mind)
                other->mind->eventQueue.Post(*handled, 0);
    }
    if (!vehicle)
        return DieInSeat(ped, vehicle);
    // These cases come before the test for standing still, so such a ped keeps its seat even in a
    // parked vehicle.
    if (ped->HasPedFlag(PED_FLAG2_STAY_IN_VEHICLE_WHEN_DEAD) || damageKind == 51 || vehicle->Flies())
        return DieInSeat(ped, vehicle);
    if (vehicle->IsAtRest(false))
        return LeaveAndDie(vehicle);
    if (vehicle->HandlingCategory() == 1 && vehicle->IsDrivenBy(ped)) {
        if (vehicle->GetStatus() == 2)
            CTrafficControl::SwitchToPhysicalDriving(vehicle);
        CVehicleDriveState& drive = vehicle->driveState;
        drive.driveMission = kDyingDriverMission;
        drive.driveStyle = 0;
        drive.manoeuvre = 0;
        // At game time 10000 the manoeuvre ends at 12000, which is also when the timer started
        // below runs out and SuperviseChild takes over.
        drive.manoeuvreEndTime = CFrameClock::gameTimeMs + kRollOnMs;
        timer.Start(kRollOnMs);
        return new CTaskSimpleDriveCar(vehicle, nullptr, 0);
    }
    return DieInSeat(ped, vehicle);
}

// Leaving can end with the ped still inside; it then dies in its seat so that a death step still
// runs. Any other child ends the task.
CTask* CTaskComplexDieInCar::MakeNextChild(CPedEntity* ped)
{
    if (child && child->GetTypeId() == kLeaveCarAndDieType && InVehicle(ped))
        return DieInSeat(ped, ped->vehicle);
    return nullptr;
}

// Acts only on the rolling car made by MakeFirstChild, once its timer is done; any other child
// carries on untouched.
CTask* CTaskComplexDieInCar::SuperviseChild(CPedEntity* ped)
{
    if (!child || child->GetTypeId() != kDriveCarType || !timer.started || !timer.IsDone())
        return child;
    // If the drive task refuses, it stays the child and is asked again on the next step, since the
    // timer remains done.
    if (!child->RequestAbort(ped, ABORT_URGENCY_URGENT, nullptr))
        return child;
    CVehicleEntity* vehicle = ped->vehicle;
    // A mission ped is taken out even while the vehicle still moves; others only once it is at
    // rest.
    if (vehicle && (ped->creatorKind == PED_CREATOR_MISSION || vehicle->IsAtRest(false)))
        return LeaveAndDie(vehicle);
    return DieInSeat(ped, vehicle);
}

// Ends in one step with no anim. The vehicle's status changes only when the local player drowns in
// it.
bool CTaskSimpleDrownInCar::Perform(CPedEntity* ped)
{
    ped->ChangeState(PED_DIE);
    ped->SetPedFlag(PED_FLAG_FALLING, false);
    if (IsLocalPlayer(ped)) {
        CStatTracker::AddValue(kDrownStat, 1.0f);
        if (ped->vehicle)
            ped->vehicle->SetStatus(kDrownedInVehicleStatus);
    }
    PostDeathEvent(ped, true);
    return true;
}

// ---- Dying (217) ----

CTask* CTaskComplexDying::Duplicate() const
{
    return new CTaskComplexDying(damageKind, animGroup, animId, flagA, thrown, direction, thrownFlag, blendDelta,
                                 speed);
}

bool CTaskComplexDying::RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event)
{
    return urgency != ABORT_URGENCY_ASK && CTaskComplex::RequestAbort(ped, urgency, event);
}

void CTaskComplexDying::WriteSave() const
{
    CTaskSaveRecord::WriteTypeId(*this);
    if (!CTaskSaveRecord::MatchesType(*this, 217))
        return;
    CTaskSaveRecord::WriteI32(damageKind);
    CTaskSaveRecord::WriteI32(animGroup);
    CTaskSaveRecord::WriteI32(animId);
    CTaskSaveRecord::WriteF32(blendDelta);
    CTaskSaveRecord::WriteF32(speed);
    CTaskSaveRecord::WriteI32(direction);
}

// Kind 51 dies without a line. Kind 54 shares its line with 49 and 50 and adds a sound where blood
// is allowed.
void CTaskComplexDying::SayDeathLine(CPedEntity* ped) const
{
    switch (damageKind) {
    case 49:
    case 50: ped->Speak(342); break;
    case 51: break;
    case kDrowned: ped->Speak(341); break;
    case 54:
        ped->Speak(342);
        if (CContentOptions::AllowsBlood())
            ped->soundEmitter.OnEvent(119, ped, 0, 0, 0, 0.0f, 1.0f);
        break;
    default: ped->Speak(343); break;
    }
}

CTask* CTaskComplexDying::MakeFirstChild(CPedEntity* ped)
{
    SayDeathLine(ped);
    CVehicleEntity* vehicle = InVehicle(ped) ? ped->vehicle : nullptr;
    // Getting out comes before the ped enters the dying state. MakeNextChild then decides between
    // drowning on foot and in the seat.
    if (damageKind == kDrowned && vehicle && !ped->HasPedFlag(PED_FLAG2_STAY_IN_VEHICLE_WHEN_DEAD) &&
        !vehicle->Flies())
        return new CTaskComplexGetOutOfCar(vehicle, 0, 0, false, true);
    ped->ChangeState(PED_DIE);
    if (ped->mind)
        ped->mind->ApplyDefaultTaskNow(false, true);
    // Tested before drowning, so a ped that drowns in a flying vehicle, or that must stay inside,
    // also goes through CTaskComplexDieInCar.
    if (vehicle)
        return new CTaskComplexDieInCar(damageKind);
    if (damageKind == kDrowned)
        return new CTaskSimpleDrown;
    if (thrown) {
        const CPlacementMatrix& m = ped->GetFullMatrix();
        // The push is a world-space axis of the ped. With right at (1, 0, 0), direction 1 gives
        // (-1, 0, 0), the ped's left. Direction 0 and unknown values keep forward.
        CVec3 push = m.forward;
        switch (direction) {
        case 1: push = -m.right; break;
        case 2: push = -m.forward; break;
        case 3: push = m.right; break;
        default: break;
        }
        return new CTaskComplexDieInAir(static_cast<uint8_t>(direction), push, thrownFlag, false);
    }
    return new CTaskSimpleDie(animGroup, animId, blendDelta, speed);
}

// Calling MakeFirstChild again after the exit cannot loop: the ped is on foot by then, so the
// get-out branch is closed and it reaches CTaskSimpleDrown. Type 214 has no case because it runs
// beneath 215.
CTask* CTaskComplexDying::MakeNextChild(CPedEntity* ped)
{
    if (!child)
        return nullptr;
    switch (child->GetTypeId()) {
    case 212:
    case 213:
    case 215:
    case 216:
        ped->SetPedFlag(PED_FLAG2_DYING_FINISHED, true);
        return nullptr;
    case kGetOutOfCarType:
        // Out of the sinking vehicle the ped drowns on foot; still inside, it drowns in its seat.
        return InVehicle(ped) ? new CTaskSimpleDrownInCar : MakeFirstChild(ped);
    default:
        return nullptr;
    }
}

// ---- The corpse (218) ----

void CTaskSimpleDead::WriteSave() const
{
    CTaskSaveRecord::WriteTypeId(*this);
    if (!CTaskSaveRecord::MatchesType(*this, 218))
        return;
    CTaskSaveRecord::WriteI32(timeOfDeath);
    CTaskSaveRecord::WriteU8(thrown ? 1 : 0);
}

// Zero up to the start, then a straight line, then constant. At t = 4000 it is 2000 * 0.00015 =
// 0.3; at 7000 the line gives 0.75, equal to kPoolRadius, so the edge does not jump.
float CTaskSimpleDead::PoolRadius(int32_t t)
{
    if (t < kPoolStartMs)
        return 0.0f;
    if (t <= kPoolStartMs + kPoolGrowMs)
        return static_cast<float>(t - kPoolStartMs) * kPoolGrowth;
    return kPoolRadius;
}

void CTaskSimpleDead::FirstStep(CPedEntity* ped)
{
    if (InVehicle(ped)) {
        if (SgClump* clump = ped->GetClump()) {
            const int32_t door = CCarDoorAccess::DoorOfOccupant(ped->vehicle, ped);
            AnimClumpBlendAnimation(clump, 0, door == 10 || door == 11 ? kCarDeadLeftAnim : kCarDeadRightAnim, 4.0f);
        }
    }
    ped->ChangeState(PED_DEAD);
    firstStep = false;
    // Collision stays on for a body in flight, one a player has locked on and one lying on an
    // entity. Perform can drop it later, when those reasons have passed.
    if (!thrown && !IsPlayersTarget(ped) && !ped->groundEntity)
        DropCollision(ped);
    ped->health = 0.0f;
    // The weapon type is read before currentSlot is zeroed, so the clump removed is that of the
    // weapon held at death.
    ped->DiscardWeaponClump(CWeaponData::Get(ped->CurrentWeaponType(), 1).modelId1);
    ped->currentSlot = 0;
    if (!ped->IsPlayerType()) {
        ped->StopFireAnims(-kAtOnce);
        CPickupManager::DropWeaponsOnDeath(ped);
        CPickupManager::DropMoneyOnDeath(ped);
    }
    // Posted from the first step only, before Perform tests for landing, so the thrown mark tells
    // how the ped died.
    CGlobalEventQueue::Instance()->Post(CEventDeadBody(ped, thrown ? 1 : 0, timeOfDeath), 0);
    CAccidentList::Get().AddPed(ped);
}

void CTaskSimpleDead::UpdateBloodPool(CPedEntity* ped)
{
    const uint32_t now = CFrameClock::gameTimeMs;
    // Subtracting as unsigned gives the right age even if the millisecond clock has wrapped round
    // since the death.
    const int32_t t = static_cast<int32_t>(now - static_cast<uint32_t>(timeOfDeath));
    const CVec3 pos = ped->GetPosition();

    const float r = PoolRadius(t);
    // Runs ahead of the early return below, so a finished pool still stains feet. Before the start
    // r is 0, and the strict comparison then matches nobody.
    if (ped->mind)
        for (CWorldEntity* entry : ped->mind->pedScanner.entities) {
            if (!entry || entry->GetType() != ENTITY_TYPE_PED)
                continue;
            const CVec3 d = entry->GetPosition() - pos;
            if (CVec3::Dot(d, d) < r * r) {
                auto* other = static_cast<CPedEntity*>(entry);
                // Set to the full count on each step inside the pool, so the countdown starts only
                // once the ped has left it.
                other->bloodyFootprintCountdown = kBloodyFootprints;
                other->SetPedFlag(PED_FLAG_BLOODY_FEET, true);
            }
        }

    if (t <= kPoolStartMs || poolDone)
        return;
    const int32_t grown = t - kPoolStartMs;
    // The first frame past the start looks for water: a body in water leaves no pool.
    if (grown <= static_cast<int32_t>(now - CFrameClock::history[0])) {
        // If 33 ms have passed since history[0], a grown time of 20 gets here, while 53 on the
        // next such frame does not, so the water is not sampled throughout the growth.
        float water = 0.0f;
        if (CWaterSurface::SampleBaseHeight(pos.x, pos.y, pos.z, &water) && water >= pos.z)
            poolDone = true;
    }
    if (poolDone)
        return;
    if (grown < kPoolGrowMs) {
        // The growing pool is one shadow updated in place under a key made from this task, so each
        // corpse has its own. After 1000 ms of growth s is 0.15.
        const float s = static_cast<float>(grown) * kPoolGrowth;
        CShadowStore::UpdateStaticShadow(CShadowStore::KeyOf(this), 1,
                                         CShadowStore::textures[CShadowStore::TEX_BLOODPOOL], pos, 255, 200, 0, 0, s,
                                         0.0f, 0.0f,
                                         -s, 4.0f, 1.0f, 40.0f, 0.0f, false);
    } else {
        // Once fully grown, the pool becomes a persistent decal. poolDone must be set with it, or
        // a new decal would be added on each step.
        CShadowStore::AddPersistentDecal(1, CShadowStore::textures[CShadowStore::TEX_BLOODPOOL], pos, 255, 200, 0, 0,
                                         40000, kPoolRadius, 0.0f, 0.0f, -kPoolRadius, 4.0f, 1.0f);
        poolDone = true;
    }
}

bool CTaskSimpleDead::Perform(CPedEntity* ped)
{
    const bool first = firstStep;
    // Read before FirstStep runs, so its state changes cannot affect the answer.
    const bool groundedAtFirst =
        first && (ped->HasPedFlag(PED_FLAG_ON_GROUND) || ped->HasPedFlag(PED_FLAG_WAS_ON_GROUND));
    if (first)
        FirstStep(ped);

    bool changed = false;
    // Landing: the body stops colliding, takes the floor hit anim and holds its last frame.
    // Clearing thrown also lets the blood pool begin.
    if (thrown && ped->HasPedFlag(PED_FLAG_ON_GROUND)) {
        DropCollision(ped);
        thrown = false;
        if (SgClump* clump = ped->GetClump())
            if (CAnimBlendAssociation* hit = AnimClumpBlendAnimation(clump, 0, kFloorHitAnim, 8.0f))
                hit->flags &= static_cast<uint16_t>(~ANIM_ASSOC_DELETE_AT_END);
        changed = true;
    } else if (!thrown && UsesCollision(ped) && ped->HasPedFlag(PED_FLAG_ON_GROUND) && !ped->groundEntity &&
               !IsPlayersTarget(ped)) {
        // Catches a body that FirstStep left with collision, for instance once the player's lock
        // is gone or it no longer lies on an entity.
        DropCollision(ped);
        changed = true;
    }

    // The tilt is worked out only on landing, on losing collision or on a grounded first step. On
    // level ground the normal is at right angles to both axes, so both angles are 0; a dot product
    // of 0.5 gives about 0.52 radians, or 30 degrees.
    if (changed || groundedAtFirst) {
        const CPlacementMatrix& m = ped->GetFullMatrix();
        ped->bodyRoll = ClampedAsin(CVec3::Dot(ped->groundNormal, m.right));
        ped->bodyPitch = ClampedAsin(CVec3::Dot(ped->groundNormal, m.forward));
    }

    CCarEntity::CheckRunOver(ped);

    if (CContentOptions::AllowsBlood() && !thrown)
        UpdateBloodPool(ped);

    if (thrown) {
        // Clearing the contact flags in flight means the landing test reacts only to ground found
        // since this step.
        ped->SetPedFlag(PED_FLAG_ON_GROUND, false);
        ped->SetPedFlag(PED_FLAG_WAS_ON_GROUND, false);
    } else {
        ped->SetPedFlag(PED_FLAG_ALIGN_TO_GROUND, true);
        // Repeated on each step, so speed gained in between does not carry the resting body along.
        ped->moveSpeed = CVec3(0.0f, 0.0f, 0.0f);
    }
    return false;
}

// ---- Hit responses (230, 231) ----

void CTaskComplexHitResponse::WriteSave() const
{
    CTaskSaveRecord::WriteTypeId(*this);
    if (CTaskSaveRecord::MatchesType(*this, 230))
        CTaskSaveRecord::WriteI32(direction);
}

// A direction outside 0 to 3 gives no child, and so no flinch.
CTask* CTaskComplexHitResponse::MakeFirstChild(CPedEntity*)
{
    switch (direction) {
    case 0: return new CTaskSimpleHitFromFront;
    case 1: return new CTaskSimpleHitFromLeft;
    case 2: return new CTaskSimpleHitFromBack;
    case 3: return new CTaskSimpleHitFromRight;
    default: return nullptr;
    }
}

bool CTaskComplexHitByGunResponse::RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event)
{
    // Unlike the plain hit response, which keeps the base behaviour, this flinch turns down a mere
    // ask.
    return urgency != ABORT_URGENCY_ASK && CTaskComplex::RequestAbort(ped, urgency, event);
}

void CTaskComplexHitByGunResponse::WriteSave() const
{
    CTaskSaveRecord::WriteTypeId(*this);
    if (CTaskSaveRecord::MatchesType(*this, 231))
        CTaskSaveRecord::WriteI32(direction);
}

// Uses the same side numbers as CTaskComplexHitResponse but the gunshot flinches; an unknown side
// gives no child here too.
CTask* CTaskComplexHitByGunResponse::MakeFirstChild(CPedEntity*)
{
    switch (direction) {
    case 0: return new CTaskSimpleHitByGunFromFront;
    case 1: return new CTaskSimpleHitByGunFromLeft;
    case 2: return new CTaskSimpleHitByGunFromRear;
    case 3: return new CTaskSimpleHitByGunFromRight;
    default: return nullptr;
    }
}
