/*
 * Takes a ped through the air and down again, alive or dying. An in-air task holds a jump or fall
 * anim until the ground is close, and a landing task plays one anim out. CTaskComplexInAirAndLand
 * puts the two in a row, swaps the fall for a climb when its child has found a ledge, and picks
 * the landing from the anim and the fall speed the child leaves behind. CTaskComplexDieInAir
 * throws the ped with an impulse and goes through fall, landing, at most one bounce and death.
 * Anims belong to the ped's clump and can outlive a task, so callbacks into a task must be taken
 * back before it goes.
 */
#include "Code/tasks/InAirTasks.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "Code/Core/CurrentArea.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/GameRandom.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/WorldGrid.h"
#include "Code/ai/EventTypes.h"
#include "Code/ai/GlobalEventQueue.h"
#include "Code/ai/PedMind.h"
#include "Code/gameplay/StatTracker.h"
#include "Code/input/ControlPad.h"
#include "Code/peds/Outfit.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/AnimBlendAssociation.h"
#include "Code/scene/ClumpAnimOps.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/tasks/ClimbTasks.h"
#include "Code/tasks/GetUpTasks.h"
#include "Code/tasks/HitReactionTasks.h"
#include "Code/tasks/TaskSaveRecord.h"

namespace {

// CTaskSimpleLand::Perform counts on the three gaits having the ids 0 to 2 in a row.
constexpr int32_t kWalkAnim = 0;           // "Walk_civi"; "run_civi" 1, "sprint_panic" 2
constexpr int32_t kIdleHbhb = 9;           // "idle_hbhb"
constexpr int32_t kIdleTired = 10;         // "idle_tired"
constexpr int32_t kKoSkidFront = 24;       // "KO_skid_front"
constexpr int32_t kKoSkidBack = 26;        // "KO_skid_back"
constexpr int32_t kJumpGlide = 118;        // "JUMP_glide"
constexpr int32_t kJumpLand = 119;         // "JUMP_land"
constexpr int32_t kFallFall = 120;         // "FALL_fall"
constexpr int32_t kFallGlide = 121;        // "FALL_glide"
constexpr int32_t kFallLand = 122;         // "FALL_land"
constexpr int32_t kFallCollapse = 123;     // "FALL_collapse"
constexpr int32_t kClimbJump = 128;        // "CLIMB_jump"
constexpr int32_t kDrown = 140;            // "DROWN"
constexpr int32_t kAbseilState = 39;       // "PED_ABSEIL_FROM_HELI"
constexpr int32_t kLeapType = 211;
constexpr int32_t kInAirType = 241;
constexpr int32_t kLandType = 242;
constexpr int32_t kInAirKnockedDownType = 207;
constexpr int32_t kDeadType = 218;
constexpr int32_t kDrowningKind = 53;
// Used negated as a blend delta, so large that the anim is gone almost immediately.
constexpr float kAtOnce = 1000.0f;
// Both heights are measured down from the ped's position. Ground nearer than 1.3 ends the fall,
// ground between 1.3 and 4 keeps the present anim, and no ground within 4 allows the long-fall
// anim.
constexpr float kLandedHeight = 1.3f;
constexpr float kGroundProbe = 4.0f;
constexpr float kHangClassHeight = 1.1f;   // 1.4 less 0.3: the ledge is low enough to pull up from
constexpr uint32_t kFallLyingMs = 700;
constexpr int32_t kLightLandingSound = 58;
constexpr int32_t kHeavyLandingSound = 59;

// Without a clip the length is 0, so a test for time left in the anim fails.
float ClipLength(const CAnimBlendAssociation* a) { return a->clip ? a->clip->length : 0.0f; }
// An anim that is partly in but fading out, such as amount 0.6 with delta -4, does not count, and
// neither does null.
bool InOrComingIn(const CAnimBlendAssociation* a) { return a && (a->blendAmount >= 1.0f || a->blendDelta > 0.0f); }
bool DyingOrDead(const CPedEntity* ped) { return ped->pedState == PED_DIE || ped->pedState == PED_DEAD; }
// A time step of 1 is 20 ms.
uint32_t FrameMs() { return static_cast<uint32_t>(CFrameClock::timeStep / 50.0f * 1000.0f); }

bool UsesEntityFrame(const CWorldEntity* e)
{
    const uint8_t t = e->GetType();
    return t == ENTITY_TYPE_VEHICLE || t == ENTITY_TYPE_PED || t == ENTITY_TYPE_OBJECT;
}

// The ledge search gives the point in the frame of a vehicle, ped or object; heights are compared in the world.
float LedgeHeightAbove(CPedEntity* ped, CWorldEntity* entity, const CVec3& point)
{
    CVec3 world = point;
    if (entity && UsesEntityFrame(entity))
        world = MultiplyPoint(entity->GetFullMatrix(), point);
    return world.z - ped->GetPosition().z;
}

void FadeOut(CAnimBlendAssociation* a, float blendDelta)
{
    // The default callback replaces the task's own, so the later deletion no longer reaches the
    // task. The caller must clear its own pointer.
    a->blendDelta = blendDelta;
    a->flags |= ANIM_ASSOC_DELETE_FADED;
    a->SetDeleteCallback(CDefaultAnimCallback::DefaultAnimCB, nullptr);
}

// Landing sound and, for a player, the noise others hear; a balaclava makes it louder.
void LandingNoise(CPedEntity* ped, bool heavy)
{
    ped->soundEmitter.OnEvent(heavy ? kHeavyLandingSound : kLightLandingSound, nullptr, 0, 0, 0, 0.0f, 1.0f);
    if (!ped->playerData)
        return;
    const bool balaclava = ped->playerData->outfit && ped->playerData->outfit->IsWearingBalaclava();
    const float level = balaclava ? (heavy ? 75.0f : 70.0f) : (heavy ? 60.0f : 55.0f);
    CGlobalEventQueue::Instance()->Post(CEventNoise(ped, level), 0);
}

} // namespace

// ---- In the air (241) ----

CTaskSimpleInAir::CTaskSimpleInAir(bool isJump, bool isThrown, bool isSpare)
    : jump(isJump), thrown(isThrown), spare(isSpare), startTime(CFrameClock::gameTimeMs)
{
}

CTaskSimpleInAir::~CTaskSimpleInAir()
{
    // The anim may be deleted long after this task, and its callback would then write into freed
    // memory.
    if (anim)
        anim->SetDeleteCallback(CDefaultAnimCallback::DefaultAnimCB, nullptr);
    if (ledgeEntity)
        ledgeEntity->UntrackPointer(&ledgeEntity);
}

void CTaskSimpleInAir::WriteSave() const
{
    CTaskSaveRecord::WriteTypeId(*this);
    if (!CTaskSaveRecord::MatchesType(*this, kInAirType))
        return;
    // Only the constructor's flags are saved; the start time, held anim and ledge begin afresh
    // after a load.
    CTaskSaveRecord::WriteU8(jump);
    CTaskSaveRecord::WriteU8(thrown);
    CTaskSaveRecord::WriteU8(spare);
}

// The null pointer makes the next Perform pick an anim again.
void CTaskSimpleInAir::OnAnimDeleted(CAnimBlendAssociation*, void* task) { static_cast<CTaskSimpleInAir*>(task)->anim = nullptr; }

// The callback of an anim held before is not taken back here, so a caller must have let go of it
// first. Null is allowed and leaves the task without an anim until the next pick.
void CTaskSimpleInAir::HoldAnim(CAnimBlendAssociation* association)
{
    anim = association;
    if (anim)
        anim->SetDeleteCallback(OnAnimDeleted, this);
}

void CTaskSimpleInAir::DropAnim(float blendDelta)
{
    if (!anim)
        return;
    FadeOut(anim, blendDelta);
    anim = nullptr;
}

// Runs whenever no anim is held. A jump prefers its glide and then a climb jump that is already
// in; a thrown ped waits until it stops rising; a plain fall keeps a climb jump or blends in the
// fall glide.
void CTaskSimpleInAir::PickAnim(CPedEntity* ped)
{
    ped->SetPedFlag(PED_FLAG_FALLING, true);
    SgClump* clump = ped->GetClump();
    if (!clump)
        return;
    if (jump) {
        CAnimBlendAssociation* glide = AnimClumpGetAssociation(clump, kJumpGlide);
        if (InOrComingIn(glide)) {
            HoldAnim(glide);
        } else if (CAnimBlendAssociation* climb = AnimClumpGetAssociation(clump, kClimbJump); InOrComingIn(climb)) {
            HoldAnim(climb);
        } else {
            // A glide fading out comes back and is held now; a new one is picked up next frame.
            CAnimBlendAssociation* blended = AnimClumpBlendAnimation(clump, 0, kJumpGlide, 4.0f);
            if (glide)
                HoldAnim(blended);
        }
    } else if (thrown) {
        // While the ped still rises nothing is held, so this is tried again each frame and the
        // knock-down anim plays on.
        if (ped->moveSpeed.z <= 0.0f) {
            CAnimBlendAssociation* glide = AnimClumpBlendAnimation(clump, 0, kFallGlide, 4.0f);
            if (glide) {
                // Full weight is set directly, so the fall glide shows without a blend in.
                glide->blendDelta = 0.5f;
                glide->blendAmount = 1.0f;
            }
            HoldAnim(glide);
        }
    } else if (CAnimBlendAssociation* climb = AnimClumpGetAssociation(clump, kClimbJump); InOrComingIn(climb)) {
        HoldAnim(climb);
    } else {
        HoldAnim(AnimClumpBlendAnimation(clump, 0, kFallGlide, 4.0f));
    }
}

void CTaskSimpleInAir::SearchLedge(CPedEntity* ped)
{
    // The cast rests on the type id alone; under any other parent there is no place to record a
    // refusal.
    auto* owner = parent && parent->GetTypeId() == 240 ? static_cast<CTaskComplexInAirAndLand*>(parent) : nullptr;
    const CVec3& v = ped->moveSpeed;
    // Searches only for a living player in a jump, in area 0, who moves sideways faster than 0.05
    // and does not fall faster than 0.2. One ledge is enough, so a found one ends the search.
    if (!jump || ledgeEntity || DyingOrDead(ped) || !ped->IsPlayerType() || currentArea != 0 || !(v.z > -0.2f) ||
        !(v.x * v.x + v.y * v.y > 0.05f * 0.05f) || (owner && owner->climbRefused))
        return;
    CWorldEntity* found = CTaskSimpleClimb::FindClimbableEntity(ped, ledgePoint, ledgeHeading, ledgeSurface, false);
    if (found)
        ledgeEntity = found->TrackPointer(&ledgeEntity);
    else if (ledgeHeading < -1000.0f && owner)
        owner->climbRefused = true;
}

// Returns true only when the ped has come down or sits in a vehicle. The order matters: the anim
// is picked first, then the landing is tested, and a ledge is sought only if the ped is still in
// the air.
bool CTaskSimpleInAir::Perform(CPedEntity* ped)
{
    const float vz = ped->moveSpeed.z;
    // Speeds are per time step of 1/50 s, so times 50 gives units per second: a vertical speed of
    // -0.4 is the limit of -20.
    if (mayScream && CFrameClock::gameTimeMs - startTime >= screamDelay && ped->pedState != kAbseilState &&
        vz * 50.0f <= -20.0f) {
        ped->Speak(ped->IsPlayerType() ? 358 : 346);
        // One scream for each fall.
        mayScream = false;
    }

    if (!anim)
        PickAnim(ped);

    bool pushed = false;
    // The climb jump lifts the ped for as long as its anim plays, and the landing tests below are
    // skipped meanwhile. Scaling by mass gives each ped the same gain in speed.
    if (anim && anim->animId == kClimbJump && !ped->HasPedFlag(PED_FLAG_ON_GROUND) &&
        anim->currentTime < ClipLength(anim) && InOrComingIn(anim)) {
        ped->ApplyMoveImpulse(CVec3(0.0f, 0.0f, ped->m_mass * 0.0028f * CFrameClock::timeStep));
        pushed = true;
    }

    const bool dying = DyingOrDead(ped);
    // Nothing in this branch ends the task. A dying ped that was not thrown comes here even while
    // it falls, so it has to be stopped from outside.
    if (vz > 0.0f || (dying && !thrown)) {
        // A jump keeps some forward speed while it rises.
        const CTask* grandparent = parent ? parent->parent : nullptr;
        if (!thrown && grandparent && grandparent->GetTypeId() == kLeapType) {
            const CVec3 forward = ped->GetFullMatrix().forward;
            const float speed = CVec3::Dot(ped->moveSpeed, forward);
            // Tops the forward speed up to 0.05: at 0.02 and mass 70 the impulse is 0.03 * 70 =
            // 2.1. The counter adds up the milliseconds of such pushes and stops them after about
            // a second.
            if (speed < 0.05f && counter <= 999) {
                ped->ApplyMoveImpulse(forward * ((0.05f - speed) * ped->m_mass));
                counter += static_cast<int32_t>(FrameMs());
            }
        }
    } else if (!pushed) {
        // Remembered for AfterInAir, because the ground may already have stopped the ped by the
        // time the landing is chosen.
        lowestVerticalSpeed = std::min(lowestVerticalSpeed, vz);
        const CVec3 position = ped->GetPosition();
        bool ground = ped->HasPedFlag(PED_FLAG_ON_GROUND);
        bool close = ground;
        if (!ground) {
            CCollisionContact hit{};
            CWorldEntity* below = nullptr;
            // Traces 4 units down. A hit means there is ground below, but only one nearer than 1.3
            // counts as landed.
            ground = CWorldGrid::TraceVertical(position, hit, below, true, true, false, true, false,
                                               position.z - kGroundProbe);
            close = ground && position.z - hit.point.z < kLandedHeight;
        }
        if (thrown) {
            // A thrown body may come to rest where the trace finds no ground. Once ten steps with
            // hardly any fall have been counted it is taken to lie on something; a faster fall
            // starts the count again. Here the counter holds steps and not milliseconds, and the
            // two uses never meet because the other one excludes thrown peds.
            if (vz > -0.05f && vz <= 0.0f) {
                if (counter >= 10) {
                    ped->SetPedFlag(PED_FLAG_ON_GROUND, true);
                    ground = close = true;
                }
                ++counter;
            } else {
                counter = 0;
            }
        }
        if (close || ped->HasPedFlag(PED_FLAG_ON_GROUND) || ped->IsInVehicle()) {
            // The fall glide is at full weight and would otherwise cover the landing anim.
            if (thrown)
                DropAnim(-kAtOnce);
            ped->SetPedFlag(PED_FLAG_FALLING, false);
            return true;
        }
        // The long fall: nothing within 4 units below and already dropping. Holding this anim at
        // the end is what AfterInAir takes as the sign of a heavy landing.
        if (!ground && ped->pedState != kAbseilState && vz < -0.1f && (!anim || anim->animId != kFallFall)) {
            // The old anim is deleted while the new one is held; with its callback still set it
            // would clear the pointer to the new one.
            if (anim)
                anim->SetDeleteCallback(CDefaultAnimCallback::DefaultAnimCB, nullptr);
            anim = nullptr;
            if (SgClump* clump = ped->GetClump())
                HoldAnim(AnimClumpBlendAnimation(clump, 0, kFallFall, 4.0f));
        }
    }

    // Last, so that the parent's next SuperviseChild sees a ledge only for a ped that has not
    // landed.
    SearchLedge(ped);
    return false;
}

bool CTaskSimpleInAir::RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event)
{
    bool agree = urgency == ABORT_URGENCY_IMMEDIATE;
    // An urgent request gets through only for a ped that landed in water or for the two kinds of
    // event listed; a polite one is refused, so the fall goes on.
    if (urgency == ABORT_URGENCY_URGENT) {
        agree = ped->HasPedFlag(PED_FLAG_LANDED_IN_WATER) ||
                (event && ((event->TypeId() == 32 && event->PriorityLevel() == 71) || event->TypeId() == 93));
    }
    if (!agree)
        return false;
    DropAnim(-8.0f);
    ped->SetPedFlag(PED_FLAG_FALLING, false);
    return true;
}

// ---- Landing (242) ----

CTaskSimpleLand::~CTaskSimpleLand()
{
    // Without this an anim that finishes later would call back into a deleted task.
    if (anim)
        anim->SetFinishCallback(CDefaultAnimCallback::DefaultAnimCB, nullptr);
}

void CTaskSimpleLand::WriteSave() const
{
    CTaskSaveRecord::WriteTypeId(*this);
    if (CTaskSaveRecord::MatchesType(*this, kLandType))
        CTaskSaveRecord::WriteI32(animId);
}

bool CTaskSimpleLand::TimePassedThisStep(float t) const
{
    // True in the one step that crosses the time. For t = 0.51 a step of 0.02 that ends at 0.52
    // began at 0.50 and counts; the next began at 0.52 and does not.
    return anim && anim->currentTime >= t && anim->currentTime - anim->timeStep < t;
}

void CTaskSimpleLand::OnAnimFinished(CAnimBlendAssociation* association, void* task)
{
    auto* t = static_cast<CTaskSimpleLand*>(task);
    t->finished = true;
    // Cleared so that neither the destructor nor an abort touches the association again; Perform
    // sees the finished flag at its next step.
    t->anim = nullptr;
    // These two are faded out quickly here; the other landing anims are left as they are, so a
    // lying ped stays down.
    if (association->animId == kJumpLand || association->animId == kIdleTired)
        association->blendDelta = -100.0f;
}

bool CTaskSimpleLand::Perform(CPedEntity* ped)
{
    SgClump* clump = ped->GetClump();
    // Tested first, so the step after the anim's end clears the flag and finishes before another
    // anim could be started.
    if (finished) {
        ped->SetPedFlag(PED_FLAG_LANDING, false);
        if (!noAnim && clump) {
            // The gait starts again from its first frame.
            for (int32_t id = kWalkAnim; id <= kWalkAnim + 2; ++id)
                if (CAnimBlendAssociation* gait = AnimClumpGetAssociation(clump, id))
                    gait->SetCurrentTime(0.0f);
        }
        return true;
    }
    if (!noAnim && !anim && clump) {
        anim = AnimClumpBlendAnimation(clump, 0, animId, 100.0f);
        if (anim)
            anim->SetFinishCallback(OnAnimFinished, this);
    }
    // Done once, after the anim has been started, because the speed changes below need it.
    if (firstFrame) {
        CPlacementMatrix& m = ped->GetFullMatrix();
        // A ped that comes down tilted or spinning is set upright on its heading. The position is
        // kept aside and put back around the rotation.
        if (m.up.z != 1.0f || ped->turnSpeed.x != 0.0f || ped->turnSpeed.y != 0.0f || ped->turnSpeed.z != 0.0f) {
            ped->turnSpeed = CVec3(0.0f, 0.0f, 0.0f);
            const CVec3 position = m.position;
            m.SetHeadingRotation(ped->heading);
            m.position = position;
        }
        ped->SetPedFlag(PED_FLAG_LANDING, true);
        if (ped->IsPlayerType() && anim) {
            CControlPad* pad = ped->GetControlPad();
            // The doubling must come before the ability factor, as it sets the speed outright:
            // with a factor of 1.1 a sprinting player lands at 2.2.
            if (ped->currentMoveState == 7 && pad && pad->IsSprintPressed(0))
                anim->speed = 2.0f;
            if (animId != kIdleTired)
                anim->speed *= CStatTracker::GetAbilityModifier(2);
        }
        firstFrame = false;
        // With no anim there is no callback to wait for, so such a landing takes two steps: this
        // one sets the landing flag, the next clears it.
        if (noAnim)
            finished = true;
    }
    return false;
}

bool CTaskSimpleLand::RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent*)
{
    // A landing plays out unless it is stopped immediately.
    if (urgency != ABORT_URGENCY_IMMEDIATE)
        return false;
    if (anim) {
        anim->blendDelta = -kAtOnce;
        anim->flags |= ANIM_ASSOC_DELETE_FADED;
        anim->SetFinishCallback(CDefaultAnimCallback::DefaultAnimCB, nullptr);
        anim = nullptr;
    }
    ped->SetPedFlag(PED_FLAG_LANDING, false);
    return true;
}

// ---- In the air and landing (240) ----

void CTaskComplexInAirAndLand::WriteSave() const
{
    CTaskSaveRecord::WriteTypeId(*this);
    if (!CTaskSaveRecord::MatchesType(*this, 240))
        return;
    CTaskSaveRecord::WriteU8(jump ? 1 : 0);
    CTaskSaveRecord::WriteU8(thrown ? 1 : 0);
}

CTask* CTaskComplexInAirAndLand::SuperviseChild(CPedEntity* ped)
{
    // Returning the present child keeps it, and returning another task replaces it. Only a plain
    // fall or jump may turn into a climb, never a thrown one.
    if (!child || child->GetTypeId() != kInAirType || thrown || climbRefused)
        return child;
    auto* inAir = static_cast<CTaskSimpleInAir*>(child);
    if (!inAir->ledgeEntity)
        return child;
    // A ledge less than 1.1 above the ped gets class 2, a higher one class 1: a ledge at 11.0 over
    // a ped at 10.2 is 0.8 up and gets 2, one at 11.5 is 1.3 up and gets 1.
    const int8_t heightClass =
        LedgeHeightAbove(ped, inAir->ledgeEntity, inAir->ledgePoint) < kHangClassHeight ? 2 : 1;
    auto* climb = new CTaskSimpleClimb(inAir->ledgeEntity, inAir->ledgePoint, inAir->ledgeSurface, heightClass, false,
                                       inAir->ledgeHeading);
    // If no climb could be made the fall goes on.
    return climb ? climb : child;
}

CTask* CTaskComplexInAirAndLand::AfterInAir(CPedEntity* ped, CTaskSimpleInAir* inAir)
{
    if (inAir->thrown) {
        inAir->DropAnim(-8.0f);
        // A thrown ped that still drops faster than 0.1 skids on its back; otherwise -1 asks for a
        // landing without an anim.
        return new CTaskSimpleLand(ped->moveSpeed.z < -0.1f ? kKoSkidBack : -1);
    }
    const int32_t held = inAir->anim ? inAir->anim->animId : -1;
    if (held == kFallFall) {
        LandingNoise(ped, true);
        // Faster than 0.4 per step, or 20 units per second, knocks the ped down for 700 ms; a
        // slower long fall only collapses.
        if (inAir->lowestVerticalSpeed < -0.4f)
            return new CTaskSimpleKnockedDown(kKoSkidBack, 0, kFallLyingMs);
        return new CTaskSimpleLand(kFallCollapse);
    }
    int32_t landing = kFallLand;
    // A ped that was out of breath lands in the tired idle. A player who moves fast with the stick
    // pushed gets the jump landing, and everyone else the plain one.
    if (ped->IsPlayerType() && held == kIdleHbhb) {
        landing = kIdleTired;
    } else if (CControlPad* pad = ped->IsPlayerType() ? ped->GetControlPad() : nullptr;
               pad && ped->playerData && ped->playerData->moveBlend > 1.5f &&
               (pad->GetPedMoveX() != 0 || pad->GetPedMoveY() != 0)) {
        landing = kJumpLand;
    }
    LandingNoise(ped, false);
    return new CTaskSimpleLand(landing);
}

CTask* CTaskComplexInAirAndLand::MakeNextChild(CPedEntity* ped)
{
    // Null ends the whole task. A knock-down is followed by getting up and a fall by its landing;
    // after anything else, such as the landing itself, there is nothing more to do.
    if (!child)
        return nullptr;
    switch (child->GetTypeId()) {
    case kInAirKnockedDownType:
        return new CTaskSimpleStandUp;
    case kInAirType:
        return AfterInAir(ped, static_cast<CTaskSimpleInAir*>(child));
    default:
        return nullptr;
    }
}

// ---- Dying in the air (277) ----

CTaskComplexDieInAir::CTaskComplexDieInAir(uint8_t blowSide, const CVec3& direction, bool isHigh, bool isSpare)
    : pushDirection(direction), side(blowSide), bounced(0), settled(0), landingAnimStarted(0), high(isHigh),
      spare(isSpare)
{
}

void CTaskComplexDieInAir::WriteSave() const
{
    CTaskSaveRecord::WriteTypeId(*this);
    if (!CTaskSaveRecord::MatchesType(*this, 277))
        return;
    // Only what the constructor takes is saved; the bounce and the anims already started are not.
    CTaskSaveRecord::WriteU8(side);
    CTaskSaveRecord::WriteVec3(pushDirection);
    CTaskSaveRecord::WriteU8(high);
    CTaskSaveRecord::WriteU8(spare);
}

void CTaskComplexDieInAir::RemoveRecordedAnims(CPedEntity* ped) const
{
    SgClump* clump = ped->GetClump();
    if (!clump)
        return;
    // An id of -1 means that no such anim was recorded. The fade leaves the pose free for whatever
    // comes next.
    for (const int32_t id : {fallAnimId, landingAnimId})
        if (id >= 0)
            if (CAnimBlendAssociation* a = AnimClumpGetAssociation(clump, id))
                a->blendDelta = -kAtOnce;
}

CTask* CTaskComplexDieInAir::MakeFirstChild(CPedEntity* ped)
{
    // No death anim records the time of death for a thrown ped: the fall does. A dead ped's time of death shares its
    // field with the bloody-footprint count of the living.
    ped->bloodyFootprintCountdown = static_cast<int32_t>(CFrameClock::gameTimeMs);
    // The in-air task takes this flag as having landed, so a ped thrown off its feet must lose it
    // first.
    ped->SetPedFlag(PED_FLAG_ON_GROUND, false);
    // The impulse is not scaled by mass, so heavy peds fly less far. A push along x gives (6, 0,
    // 9) for a high throw and (6, 0, 4.5) for a low one.
    ped->ApplyMoveImpulse(CVec3(pushDirection.x * 6.0f, pushDirection.y * 6.0f, high ? 9.0f : 4.5f));
    // The dying task has started the knock-down anim of the side.
    constexpr int32_t kFallBySide[4] = {kKoSkidBack, 27, kKoSkidFront, 25};   // "KO_spin_L", "KO_spin_R"
    // Recorded, not started here, so that it can be removed later. A side above 3 records nothing.
    fallAnimId = side <= 3 ? kFallBySide[side] : -1;
    return new CTaskSimpleInAir(false, true, false);
}

// The usual order is fall, landing, perhaps a second fall and landing, then dead. Any other
// finished child, the dead one included, ends the task.
CTask* CTaskComplexDieInAir::MakeNextChild(CPedEntity* ped)
{
    if (!child)
        return nullptr;
    const float vz = std::fabs(ped->moveSpeed.z);
    const int32_t type = child->GetTypeId();
    if (type == kInAirType) {
        // Remembered because a soft touchdown plays no anim, and the dead ped then still needs a
        // lying pose.
        landingAnimStarted = vz >= 0.1f;
        return new CTaskSimpleLand(landingAnimStarted ? kKoSkidFront : -1);
    }
    if (type != kLandType)
        return nullptr;
    const CWorldEntity* under = ped->groundEntity;
    // Bounces once, and only off a building or with nothing recorded underfoot, while some
    // vertical speed is left.
    if (!bounced && vz >= 0.01f && (!under || under->GetType() == ENTITY_TYPE_BUILDING)) {
        bounced = 1;
        return new CTaskSimpleInAir(false, true, false);
    }
    if (!landingAnimStarted) {
        if (SgClump* clump = ped->GetClump()) {
            if (fallAnimId >= 0)
                if (CAnimBlendAssociation* fall = AnimClumpGetAssociation(clump, fallAnimId))
                    fall->blendDelta = -kAtOnce;
            // Recorded as well, so that an abort can remove it.
            landingAnimId = kKoSkidFront;
            AnimClumpBlendAnimation(clump, 0, kKoSkidFront, 8.0f);
        }
    }
    // Only the secondary tasks are dropped: running the default task now would re-enter this ped's task update.
    if (ped->mind)
        ped->mind->ApplyDefaultTaskNow(false, true);
    return new CTaskSimpleDead(static_cast<int32_t>(CFrameClock::gameTimeMs), 0);
}

CTask* CTaskComplexDieInAir::SuperviseChild(CPedEntity* ped)
{
    // The settled flag makes this change of child happen once, although the ped stays in the
    // water.
    if (ped->HasPhys(PHYS_IN_WATER) && !settled) {
        settled = 1;
        // This flag also lets an urgent abort through in CTaskSimpleInAir::RequestAbort.
        ped->SetPedFlag(PED_FLAG_LANDED_IN_WATER, true);
        CTask* drown = new CTaskComplexDying(kDrowningKind, 0, kDrown, false, false, 0, false, 4.0f, 0.0f);
        return drown ? drown : child;
    }
    // After the bounce the ped may come to rest before the child notices. The landing is then
    // forced, once, and when it ends MakeNextChild goes on to death because the bounce is used up.
    if (bounced && !settled && child && child->GetTypeId() != kDeadType && std::fabs(ped->moveSpeed.z) < 0.01f) {
        settled = 1;
        // The old anims go first, so that the new landing does not blend with them.
        RemoveRecordedAnims(ped);
        CTask* land = new CTaskSimpleLand(kKoSkidFront);
        return land ? land : child;
    }
    return child;
}

bool CTaskComplexDieInAir::RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event)
{
    if (urgency != ABORT_URGENCY_IMMEDIATE)
        return false;
    // The ped leaves no fall or landing pose behind; the base class is then given the request, and
    // its answer is not used.
    RemoveRecordedAnims(ped);
    CTaskComplex::RequestAbort(ped, urgency, event);
    return true;
}

// Looks for a side where the ped can be thrown over an edge. The two results are written only when
// it returns true.
bool CTaskComplexDieInAir::ChooseThrowSide(CPedEntity* ped, uint8_t& outSide, bool& outHigh)
{
    if (ped->HasPedFlag(PED_FLAG_IN_VEHICLE) || ped->HasPhys(PHYS_IN_WATER))
        return false;
    // Eight random swaps shuffle the sides, so that the same spot does not always throw the same
    // way.
    uint8_t order[4] = {0, 1, 2, 3};
    for (int32_t i = 0; i < 8; ++i) {
        const int32_t a = GameRandomBelow(4);
        const int32_t b = GameRandomBelow(4);
        std::swap(order[a], order[b]);
    }
    const CPlacementMatrix& m = ped->GetFullMatrix();
    const CVec3 position = ped->GetPosition();
    const CVec3 raised = position + CVec3(0.0f, 0.0f, 0.375f);
    // Only the first two sides of the shuffled order are tried, so the answer can be false
    // although another side is open.
    for (int32_t k = 0; k < 2; ++k) {
        const uint8_t s = order[k];
        // Side 0 is ahead, 1 left, 2 behind and 3 right.
        const CVec3 d = s == 0 ? m.forward : s == 1 ? m.right * -1.0f : s == 2 ? m.forward * -1.0f : m.right;
        const CVec3 a = raised + d * 1.5f;
        // There must be a drop 1.5 units out: for a ped at height 10 the line from 10.375 down to
        // 6.375 must hit nothing.
        if (!CWorldGrid::IsLineClear(a, a - CVec3(0.0f, 0.0f, 4.0f), true, true, false, true, false))
            continue;
        // The way out must be clear too, from the ped to 2.2 units away.
        if (!CWorldGrid::IsLineClear(a + d * 0.7f, raised, true, true, false, true, false))
            continue;
        const CVec3 low = position - CVec3(0.0f, 0.0f, 0.5f);
        outSide = s;
        // Something low in the way, like a railing, calls for the high throw, which MakeFirstChild
        // gives 9 upwards in place of 4.5.
        outHigh = !CWorldGrid::IsLineClear(low, low + d * 2.2f, true, true, false, true, false);
        return true;
    }
    return false;
}
