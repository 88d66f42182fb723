/*
 * Holds a ped in a cower or a weapon crouch by driving two animations, the main pose and a shuffle
 * or roll. Callers feed movement input, and Perform turns it into animations, watches the timeouts
 * and settles which of two competing crouches survives. The finish callback clears the pointer of
 * an ended animation and can set the finished mark, which the next Perform acts on. A polite abort
 * starts a fade and leaves the ending to that callback, while an urgent one ends the crouch at
 * once unless a roll is running. The duck variant reuses all this but yields to shot lines in its
 * own way.
 */
#include "Code/tasks/CrouchTasks.h"

#include <algorithm>
#include <cmath>

#include "Code/Core/FrameClock.h"
#include "Code/Core/GameRandom.h"
#include "Code/ai/EventShotLine.h"
#include "Code/ai/PedMind.h"
#include "Code/camera/GameCamera.h"
#include "Code/input/InputDevices.h"
#include "Code/objects/WeaponData.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/AnimBlendAssociation.h"
#include "Code/scene/ClumpAnimOps.h"
#include "Code/tasks/PedTaskManager.h"
#include "Code/tasks/TaskSaveRecord.h"
#include "Code/tasks/UseGunTask.h"

namespace {

constexpr int32_t kGroupDefault = 0;
constexpr int32_t kAnimIdle = 3;         // "idle_stance"
constexpr int32_t kAnimTiredIdle = 10;   // "idle_tired"
constexpr int32_t kEventShotLine = 49;
constexpr int16_t kResponseDuck = 311;
constexpr float kMainBlend = 4.0f;
constexpr float kMoveBlend = 8.0f;
constexpr float kMinMoveSpeed = 0.6f;
constexpr float kInputEase = 0.07f;
constexpr int16_t kShotLimitBase = 1000;
constexpr float kShotLimitRange = 1500.0f;

bool IsPartial(const CAnimBlendAssociation* a) { return (a->flags & ANIM_ASSOC_PARTIAL) != 0; }
// An anim already blending out has a negative blendDelta and fails this test, so callers do not
// change the rate of a fade under way.
bool HasWeightNotFading(const CAnimBlendAssociation* a) { return a->blendAmount > 0.0f && a->blendDelta >= 0.0f; }
bool IsShuffle(int32_t id) { return id == CTaskSimpleCrouch::kAnimShuffleFwd || id == CTaskSimpleCrouch::kAnimShuffleBwd; }
bool IsRoll(int32_t id) { return id == CTaskSimpleCrouch::kAnimRollLeft || id == CTaskSimpleCrouch::kAnimRollRight; }

// The callback carries a pointer to the task, so it has to be replaced before the task forgets the
// anim or is destroyed; otherwise a later finish would call into a task that no longer expects it.
// The reference parameter lets the caller's field be cleared here too.
void HandBack(CAnimBlendAssociation*& anim)
{
    if (anim)
        anim->SetFinishCallback(CDefaultAnimCallback::DefaultAnimCB, nullptr);
    anim = nullptr;
}

// Used when the ped goes down and when it gets up, so that a gun task in the attack slot lets go
// of the anim it had for the old stance. The type check guards the cast.
void ResetGunTask(CPedEntity* ped)
{
    CTask* gun = ped->mind ? ped->mind->taskManager.GetSecondary(CPedTaskManager::kSlotAttack) : nullptr;
    if (gun && gun->GetTypeId() == 1017)
        static_cast<CTaskSimpleUseGun*>(gun)->DropAnim(ped);
}

// Shot limits above the int16 range saturate rather than wrap negative.
int16_t SaturatedLimit(int32_t value)
{
    return static_cast<int16_t>(std::clamp(value, static_cast<int32_t>(INT16_MIN), static_cast<int32_t>(INT16_MAX)));
}

} // namespace

// Callers cast to CTaskSimpleCrouch on the strength of this test, which holds because type 311
// derives from type 415's class. A null task gives false.
bool IsCrouchTask(const CTask* task)
{
    if (!task)
        return false;
    const int32_t type = task->GetTypeId();
    return type == 415 || type == 311;
}

CTaskSimpleCrouch::CTaskSimpleCrouch(uint8_t crouchMode, int32_t durationMs, int16_t limit)
    : startTime(CFrameClock::gameTimeMs), duration(static_cast<uint16_t>(durationMs)), shotLimit(limit),
      mode(crouchMode)
{
}

CTaskSimpleCrouch::~CTaskSimpleCrouch()
{
    // Only a partial main anim is faded here; a non-partial one is left at its weight. The fades
    // come first because handing back clears both pointers.
    if (mainAnim && IsPartial(mainAnim) && HasWeightNotFading(mainAnim))
        mainAnim->blendDelta = -8.0f;
    if (moveAnim && HasWeightNotFading(moveAnim))
        moveAnim->blendDelta = -8.0f;
    HandBackAnims();
}

void CTaskSimpleCrouch::HandBackAnims()
{
    HandBack(mainAnim);
    HandBack(moveAnim);
}

bool CTaskSimpleCrouch::IsRolling() const { return moveAnim && IsRoll(moveAnim->animId); }

void CTaskSimpleCrouch::WriteSave() const
{
    CTaskSaveRecord::WriteTypeId(*this);
    if (!CTaskSaveRecord::MatchesType(*this, 415))
        return;
    CTaskSaveRecord::WriteU8(mode);
    CTaskSaveRecord::WriteU16(duration);
    CTaskSaveRecord::WriteI16(shotLimit);
}

void CTaskSimpleCrouch::SetMoveInput(float side, float forward)
{
    inputFed = true;
    // A requested roll latches: sideInput stays at exactly 1 or -1 and further input is dropped
    // until the roll's finish callback sets it to 0.
    if (sideInput == 1.0f || sideInput == -1.0f)
        return;
    // With a timeStep of 1 the step is 0.07, so going from 0 to a full push of 1 takes 15 calls.
    const float step = kInputEase * CFrameClock::timeStep;
    forwardInput += std::clamp(forward - forwardInput, -step, step);
    if (std::fabs(forward) < 0.1f && std::fabs(side) > 0.9f) {
        forwardInput = 0.0f;
        sideInput = side > 0.0f ? 1.0f : -1.0f;
    }
}

// Counts as input, so a mode 2 crouch stays alive while the ped keeps still. sideInput is left
// alone and a requested roll still goes through.
void CTaskSimpleCrouch::ClearMoveInput()
{
    inputFed = true;
    forwardInput = 0.0f;
}

bool CTaskSimpleCrouch::SetMode(uint8_t newMode)
{
    if (finished || finishing)
        return false;
    // A duration of 0 switches off the timeout in Perform. SetDuration ignores calls in this mode,
    // which keeps it at 0.
    if (newMode == MODE_KEEP)
        duration = 0;
    startTime = CFrameClock::gameTimeMs;
    mode = newMode;
    inputFed = true;
    return true;
}

void CTaskSimpleCrouch::SetDuration(int32_t durationMs)
{
    if (mode == MODE_KEEP)
        return;
    startTime = CFrameClock::gameTimeMs;
    duration = static_cast<uint16_t>(durationMs);
}

// Taking the crouch up again after a shot-line abort: that abort cleared the ped's flag and left
// flagRestore set, and both are put right here. A negative limit stays negative, so a crouch that
// does not give way to shot lines never starts to.
void CTaskSimpleCrouch::Restart(CPedEntity* ped)
{
    if (flagRestore) {
        ped->SetPedFlag(PED_FLAG_CROUCHING, true);
        flagRestore = false;
    }
    startTime = CFrameClock::gameTimeMs;
    if (shotLimit >= 0) {
        // r is at least 0 and below 1, so the new limit lies between 1000 and 2499; r = 0.5 gives
        // 1750.
        const float r = static_cast<float>(GameRandom() & 0xFFFF) / 65536.0f;
        shotLimit = static_cast<int16_t>(kShotLimitBase + static_cast<int16_t>(r * kShotLimitRange));
    }
}

void CTaskSimpleCrouch::Finish()
{
    HandBack(mainAnim);
    if (moveAnim)
        moveAnim->blendDelta = -8.0f;
    HandBack(moveAnim);
    // Setting flagRestore together with finished tells the next Perform to return true without
    // aborting again or clearing the flag, which now belongs to the other crouch.
    flagRestore = true;
    finished = true;
}

bool CTaskSimpleCrouch::IsAllowedForWeapon(const CPedEntity* ped)
{
    const int32_t weapon = ped->CurrentWeaponType();
    // These two weapon and camera pairs are refused before the general rule is tried. Weapon 43
    // would otherwise pass below by its number alone.
    if (CInputDevices::GetActiveDeviceKind() == 0) {
        const int32_t view = CGameCamera::GetActiveMode();
        if ((weapon == 34 && view == 7) || (weapon == 43 && view == 46))
            return false;
    }
    const CWeaponData& data = CWeaponData::Get(weapon, ped->CurrentWeaponSkill());
    return data.fireType == WEAPON_FIRE_MELEE || data.fireType == WEAPON_FIRE_USE || weapon == 41 || weapon == 43 ||
           (data.flags & 0x2000) != 0;
}

// An anim matching neither field is ignored. When the main anim ends the crouch is finished,
// except during a polite abort with a move anim still held: then the end of the move anim finishes
// it.
void CTaskSimpleCrouch::CrouchAnimCB(CAnimBlendAssociation* association, void* task)
{
    auto* t = static_cast<CTaskSimpleCrouch*>(task);
    if (association == t->mainAnim) {
        t->mainAnim = nullptr;
        if (!(t->moveAnim && t->finishing))
            t->finished = true;
        return;
    }
    if (association != t->moveAnim)
        return;
    // Releases the latch in SetMoveInput, so new movement is accepted again.
    if (IsRoll(association->animId))
        t->sideInput = 0.0f;
    t->moveAnim = nullptr;
    if (t->finishing)
        t->finished = true;
}

bool CTaskSimpleCrouch::RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event)
{
    SgClump* clump = ped ? ped->GetClump() : nullptr;
    if (urgency == ABORT_URGENCY_IMMEDIATE) {
        if (mainAnim) {
            // A partial anim can be taken out through its own blendDelta, while a non-partial one
            // is replaced by blending the idle in. The polite and urgent path below makes the same
            // choice with slower rates.
            if (IsPartial(mainAnim))
                mainAnim->blendDelta = -1000.0f;
            else if (clump)
                AnimClumpBlendAnimation(clump, ped->animGroup, kAnimIdle, 1000.0f);
        }
        HandBackAnims();
        if (ped)
            ped->SetPedFlag(PED_FLAG_CROUCHING, false);
        // finished is not set here, so if Perform runs again it sets the ped's flag and starts the
        // main anim anew.
        flagRestore = true;
        return true;
    }

    const bool urgent = urgency == ABORT_URGENCY_URGENT;
    if (urgent && event && event->TypeId() == kEventShotLine && shotLimit >= 0) {
        const auto* shot = static_cast<const CEventShotLine*>(event);
        if (shot->responseTaskType == kResponseDuck && shot->source) {
            // The responder restarts this crouch, which sets the flag again.
            if (ped)
                ped->SetPedFlag(PED_FLAG_CROUCHING, false);
            flagRestore = true;
            return true;
        }
    }

    // A roll is played to its end. Polite and urgent requests are both refused until the callback
    // has cleared moveAnim; only an immediate abort or the shot-line case above gets past it.
    if (IsRolling())
        return false;

    if (mainAnim && HasWeightNotFading(mainAnim)) {
        if (IsPartial(mainAnim))
            mainAnim->blendDelta = urgent ? -8.0f : -4.0f;
        if (clump)
            AnimClumpBlendAnimation(clump, ped->animGroup, kAnimIdle, urgent ? 8.0f : 4.0f);
        if (ped)
            ped->currentMoveState = 1;
    }
    if (moveAnim && HasWeightNotFading(moveAnim) && (urgent || IsShuffle(moveAnim->animId))) {
        moveAnim->blendDelta = urgent ? -8.0f : -4.0f;
        moveAnim->flags &= static_cast<uint16_t>(~ANIM_ASSOC_PLAYING);
    }
    // An urgent abort waits for no callback, so the anims are let go while they fade. A polite one
    // keeps them, since their callbacks finish the task.
    if (urgent)
        HandBackAnims();
    if (ped)
        ResetGunTask(ped);

    if (!urgent) {
        finishing = true;
        // With no anim left to blend out there is nothing to wait for: the next step ends the crouch.
        if (!mainAnim && !moveAnim)
            finished = true;
        return false;
    }
    finished = true;
    if (ped)
        ped->SetPedFlag(PED_FLAG_CROUCHING, false);
    flagRestore = true;
    return true;
}

void CTaskSimpleCrouch::StartMoveAnim(CPedEntity* ped, int32_t animId)
{
    SgClump* clump = ped->GetClump();
    moveAnim = clump ? AnimClumpBlendAnimation(clump, kGroupDefault, animId, kMoveBlend) : nullptr;
    if (moveAnim)
        moveAnim->SetFinishCallback(CrouchAnimCB, this);
}

// Starts, swaps or slows the move anim to match the input. A roll request comes first and may cut
// off a shuffle; a running roll is never replaced, so moveAnim has to be empty or a shuffle before
// a new anim starts.
void CTaskSimpleCrouch::UpdateMoveAnims(CPedEntity* ped)
{
    const int32_t running = moveAnim ? moveAnim->animId : -1;
    if (sideInput == 1.0f || sideInput == -1.0f) {
        if (moveAnim && !IsShuffle(running))
            return;
        if (moveAnim) {
            moveAnim->blendDelta = -8.0f;
            HandBack(moveAnim);
        }
        StartMoveAnim(ped, sideInput > 0.0f ? kAnimRollRight : kAnimRollLeft);
        return;
    }
    if (forwardInput > 0.0f) {
        // The input doubles as the playback speed, with a floor so that a light push does not
        // crawl: 0.3 plays at 0.6 and 0.8 at 0.8.
        const float speed = std::max(kMinMoveSpeed, forwardInput);
        if (running != kAnimShuffleBwd) {
            if (moveAnim && running != kAnimShuffleFwd)
                return;
            if (moveAnim) {
                moveAnim->blendDelta = -8.0f;
                HandBack(moveAnim);
            }
            StartMoveAnim(ped, kAnimShuffleBwd);
        }
        if (moveAnim)
            moveAnim->speed = speed;
        return;
    }
    if (forwardInput == 0.0f) {
        if (moveAnim && IsShuffle(running)) {
            moveAnim->flags &= static_cast<uint16_t>(~ANIM_ASSOC_PLAYING);
            moveAnim->blendDelta = -4.0f;
        }
        return;
    }
    // The sign is turned round because forward movement is negative input while the playback speed
    // must be positive.
    const float speed = std::max(kMinMoveSpeed, -forwardInput);
    if (moveAnim && running != kAnimShuffleBwd) {
        moveAnim->speed = speed;
        return;
    }
    if (moveAnim) {
        moveAnim->blendDelta = -8.0f;
        HandBack(moveAnim);
    }
    StartMoveAnim(ped, kAnimShuffleFwd);
    if (moveAnim)
        moveAnim->speed = speed;
}

bool CTaskSimpleCrouch::Perform(CPedEntity* ped)
{
    if (finished || ped->health < 1.0f) {
        // A crouch finished from outside has handed its anims back and leaves the flag to the crouch that won.
        if (!finishing && !(finished && flagRestore))
            RequestAbort(ped, ABORT_URGENCY_URGENT, nullptr);
        // flagRestore still set means this crouch does not own the ped's flag at the moment, so it
        // is cleared only in the other case.
        if (!flagRestore)
            ped->SetPedFlag(PED_FLAG_CROUCHING, false);
        return true;
    }

    if (flagRestore) {
        // Runs on the first step and after an abort that left flagRestore set. Two crouches can be
        // active at once, one as the leaf of the primary chain and one in the crouch slot, and
        // they share a single ped flag, so the conflict is settled before the flag is set.
        CPedTaskManager* tasks = ped->mind ? &ped->mind->taskManager : nullptr;
        CTask* leaf = tasks ? tasks->CurrentLeaf() : nullptr;
        CTask* held = tasks ? tasks->GetSecondary(CPedTaskManager::kSlotCrouch) : nullptr;
        if (leaf != this && IsCrouchTask(leaf) && held == this) {
            // The crouch in secondary slot 1 wins over one in the primary chain.
            static_cast<CTaskSimpleCrouch*>(leaf)->Finish();
        } else if (leaf == this && held != this && IsCrouchTask(held)) {
            // This one gives way; the flag belongs to the crouch in slot 1 and stays as it is.
            const bool crouching = ped->HasPedFlag(PED_FLAG_CROUCHING);
            RequestAbort(ped, ABORT_URGENCY_URGENT, nullptr);
            ped->SetPedFlag(PED_FLAG_CROUCHING, crouching);
            return false;
        }
        ResetGunTask(ped);
        ped->SetPedFlag(PED_FLAG_CROUCHING, true);
        flagRestore = false;
    } else if (!ped->HasPedFlag(PED_FLAG_CROUCHING)) {
        // The flag was cleared by someone else while this crouch owned it. The mark takes effect
        // at the next Perform, which aborts and returns true.
        finished = true;
    }

    if (finishing)
        return false;

    if (!inputFed) {
        // In mode 2, a step with input leaves the counter at 4. Four steps without input take it
        // to 0 and the fifth requests the abort, which only a roll can refuse.
        if (idleFrames > 0) {
            --idleFrames;
            return false;
        }
        idleFrames = 255;
        if (RequestAbort(ped, ABORT_URGENCY_URGENT, nullptr)) {
            ped->SetPedFlag(PED_FLAG_CROUCHING, false);
            return true;
        }
        return false;
    }

    idleFrames = 4;
    const uint32_t now = CFrameClock::gameTimeMs;
    // The unsigned difference stays right when the clock wraps. If a roll refuses the request, it
    // is made again on the following step.
    if (duration != 0 && now - startTime > duration)
        RequestAbort(ped, ABORT_URGENCY_ASK, nullptr);
    if (shotLimit > 0) {
        const int32_t frameMs = static_cast<int32_t>(CFrameClock::timeStep / 50.0f * 1000.0f);
        shotLimit = SaturatedLimit(static_cast<int32_t>(duration) - frameMs);
    }

    SgClump* clump = ped->GetClump();
    if (mainAnim) {
        // Shuffles and rolls wait until the crouch pose has almost fully blended in, and only
        // modes 2 and 4 have them.
        if (mainAnim->blendAmount > 0.99f && (mode == MODE_KEEP || mode == MODE_NEEDS_INPUT))
            UpdateMoveAnims(ped);
    } else if (clump) {
        if (CAnimBlendAssociation* tired = AnimClumpGetAssociation(clump, kAnimTiredIdle))
            tired->blendDelta = -2.0f;
        const int32_t mainId = mode == MODE_COWER ? kAnimCower : kAnimCrouch;
        const int32_t otherId = mode == MODE_COWER ? kAnimCrouch : kAnimCower;
        mainAnim = AnimClumpBlendAnimation(clump, kGroupDefault, mainId, kMainBlend);
        if (mainAnim)
            mainAnim->SetFinishCallback(CrouchAnimCB, this);
        // The other crouch pose may still be playing from an earlier task, so it is faded out or
        // blended over; one already fading is left alone.
        CAnimBlendAssociation* other = AnimClumpGetAssociation(clump, otherId);
        if (other && HasWeightNotFading(other)) {
            if (IsPartial(other))
                other->blendDelta = -4.0f;
            else
                AnimClumpBlendAnimation(clump, kGroupDefault, kAnimIdle, kMainBlend);
        }
    }
    // Input has to be fed anew for each step in this mode; in the others inputFed stays true and
    // the countdown above does not start.
    if (mode == MODE_NEEDS_INPUT)
        inputFed = false;
    return false;
}

// Ducking from shots

void CTaskSimpleDuckFromShots::WriteSave() const
{
    CTaskSaveRecord::WriteTypeId(*this);
    // Mode and shot limit are fixed by the constructor, so the duration is all that has to be
    // stored.
    if (CTaskSaveRecord::MatchesType(*this, 311))
        CTaskSaveRecord::WriteU16(duration);
}

bool CTaskSimpleDuckFromShots::Perform(CPedEntity* ped)
{
    // With mainAnim set beforehand, the base step treats the pose as already running and skips its
    // own start, including the fades of the tired idle and the other crouch pose.
    if (!mainAnim) {
        if (SgClump* clump = ped->GetClump()) {
            mainAnim = AnimClumpBlendAnimation(clump, kGroupDefault, kAnimCower, kMainBlend);
            if (mainAnim)
                mainAnim->SetFinishCallback(CrouchAnimCB, this);
        }
    }
    return CTaskSimpleCrouch::Perform(ped);
}

bool CTaskSimpleDuckFromShots::RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event)
{
    if (urgency == ABORT_URGENCY_IMMEDIATE || !event || event->TypeId() != kEventShotLine)
        return CTaskSimpleCrouch::RequestAbort(ped, urgency, event);
    // On a shot line the cower gives way only once its anim has started. The anims are handed back
    // without a fade, so the pose is still there for whatever task follows.
    if (!mainAnim)
        return false;
    HandBackAnims();
    if (ped)
        ped->SetPedFlag(PED_FLAG_CROUCHING, false);
    return true;
}
