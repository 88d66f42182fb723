/*
 * Small ped tasks that stand a ped still, switch a ped flag or the crouch, or play a single idle
 * or turn anim. They share one pattern: the first Perform does the set-up and starts a timer or
 * anim, and later calls return true once it has run out. The flag and crouch tasks finish in a
 * single call, and what they set stays in force afterwards. A crouching ped is steered through its
 * crouch task, so the code looks for one before it touches the ped's move state.
 */
#include "Code/tasks/HoldStillTasks.h"
#include "Code/tasks/WaterTasks.h"

#include "Code/Core/PlayerRecord.h"
#include "Code/ai/PedMind.h"
#include "Code/peds/PedEntity.h"
#include "Code/peds/PlayerPedEntity.h"
#include "Code/scene/AnimBlendAssociation.h"
#include "Code/scene/ClumpAnimOps.h"
#include "Code/tasks/CrouchTasks.h"
#include "Code/tasks/PedTaskManager.h"
#include "Code/tasks/TaskSaveRecord.h"
#include "Code/tasks/UseGunTask.h"

namespace {

constexpr int32_t kMoveStateStill = 1;
constexpr int32_t kAnimIdle = 3;          // "idle_stance"
constexpr int32_t kAnimTiredIdle = 10;    // "idle_tired"
constexpr int32_t kAnimTurn180 = 136;     // "TURN_180"
constexpr int32_t kGroupDefault = 0;
constexpr int32_t kGroupFatTired = 76;
constexpr int32_t kGroupFat = 55;
constexpr float kTiredBlend = 4.0f;
constexpr float kTiredBlendOut = -4.0f;
constexpr float kTurnBlend = 4.0f;

// Both are needed: the flag alone does not guarantee a vehicle pointer.
bool SitsInVehicle(const CPedEntity* ped) { return ped->IsInVehicle() && ped->vehicle; }

// The crouch to feed when the ped crouches; looks at the current leaf too.
CTaskSimpleCrouch* ActiveCrouch(const CPedEntity* ped)
{
    if (!ped->HasPedFlag(PED_FLAG_CROUCHING) || !ped->mind)
        return nullptr;
    return ped->mind->CrouchTask(false);
}

// Called after the crouch is switched on or off, so that the gun task lets go of the anim it was
// playing in the old stance.
void ResetGunTask(CPedEntity* ped)
{
    CTask* gun = ped->mind ? ped->mind->taskManager.GetSecondary(CPedTaskManager::kSlotAttack) : nullptr;
    if (gun && gun->GetTypeId() == 1017)
        static_cast<CTaskSimpleUseGun*>(gun)->DropAnim(ped);
}

} // namespace

// Hold still

CTask* CTaskSimpleHoldStill::Duplicate() const
{
    return new CTaskSimpleHoldStill(duration, endless, finishOnIdle, blendDelta);
}

bool CTaskSimpleHoldStill::RequestAbort(CPedEntity*, AbortUrgency urgency, const CEvent*)
{
    // Only a polite request restarts the timer, with -1; the abort itself is accepted at any
    // urgency.
    if (urgency == ABORT_URGENCY_ASK)
        timer.Start(-1);
    return true;
}

bool CTaskSimpleHoldStill::Perform(CPedEntity* ped)
{
    // A negative duration never starts the timer, so this set-up is skipped and the task runs
    // until the idle check ends it or it is aborted.
    if (!timer.started && duration >= 0) {
        timer.Start(duration);
        // A seated ped keeps its pose: no idle is blended in and its move state is not forced
        // here.
        if (!SitsInVehicle(ped)) {
            ped->RequestMoveState(kMoveStateStill);
            ped->currentMoveState = kMoveStateStill;
            if (CTaskSimpleCrouch* crouch = ActiveCrouch(ped))
                crouch->SetMoveInput(0.0f, 0.0f);
            else if (SgClump* clump = ped->GetClump())
                AnimClumpBlendAnimation(clump, ped->animGroup, kAnimIdle, blendDelta);
            if (ped->IsPlayerType() && ped->playerData)
                ped->playerData->moveInputMagnitude = 0.0f;
        }
    }

    // Repeated each frame, since other code may ask for movement while the task runs.
    if (CTaskSimpleCrouch* crouch = ActiveCrouch(ped))
        crouch->SetMoveInput(0.0f, 0.0f);
    else
        ped->RequestMoveState(kMoveStateStill);

    if (finishOnIdle) {
        const SgClump* clump = ped->GetClump();
        const CAnimBlendAssociation* idle = clump ? AnimClumpGetAssociation(clump, kAnimIdle) : nullptr;
        // The idle is as good as fully blended in. This test comes before the endless one, so it
        // ends an endless task too.
        if (idle && idle->blendAmount > 0.99f)
            return true;
    }
    if (endless || !timer.started)
        return false;
    return timer.IsDone();
}

// Ped flags

void CTaskSimpleSetStayInPlace::WriteSave() const
{
    CTaskSaveRecord::WriteTypeId(*this);
    if (CTaskSaveRecord::MatchesType(*this, 204))
        CTaskSaveRecord::WriteU8(value);
}

bool CTaskSimpleSetStayInPlace::Perform(CPedEntity* ped)
{
    // Any nonzero value sets the flag. Nothing here restores the old state, so it lasts until
    // something else changes it.
    ped->SetPedFlag(PED_FLAG_STAY_IN_PLACE, value != 0);
    return true;
}

void CTaskSimpleSetNoTaunts::WriteSave() const
{
    CTaskSaveRecord::WriteTypeId(*this);
    if (CTaskSaveRecord::MatchesType(*this, 276))
        CTaskSaveRecord::WriteU8(value);
}

bool CTaskSimpleSetNoTaunts::Perform(CPedEntity* ped)
{
    ped->SetPedFlag(PED_FLAG_NO_TAUNTS, value != 0);
    return true;
}

// Crouch switch

void CTaskSimpleSetCrouch::WriteSave() const
{
    // The mode is written as a signed 32-bit value because -1 is one of its valid values.
    CTaskSaveRecord::WriteTypeId(*this);
    if (CTaskSaveRecord::MatchesType(*this, 1306))
        CTaskSaveRecord::WriteI32(mode);
}

// Mode 0 stands the ped up, 1 makes it crouch and -1 switches to the other state. Other modes do
// nothing, and each path ends the task in this one call.
bool CTaskSimpleSetCrouch::Perform(CPedEntity* ped)
{
    if (!ped->mind)
        return true;
    CPedTaskManager& tasks = ped->mind->taskManager;
    CTaskSimpleCrouch* crouch = ped->mind->CrouchTask(false);

    // With -1 an active crouch means stand up; without one the code falls through and starts a
    // crouch.
    if (mode == 0 || (mode == -1 && crouch)) {
        if (crouch) {
            crouch->RequestAbort(ped, ABORT_URGENCY_ASK, nullptr);
            ResetGunTask(ped);
        }
        return true;
    }
    if (mode != 1 && mode != -1)
        return true;

    CTask* leaf = tasks.CurrentLeaf();
    auto* leafCrouch = leaf && leaf->GetTypeId() == 415 ? static_cast<CTaskSimpleCrouch*>(leaf) : nullptr;
    // This lookup is separate from the one above because the crouch found there may be the current
    // leaf, which is ended rather than reused.
    CTaskSimpleCrouch* held = ped->mind->CrouchTask(true);
    if (!held) {
        // The leaf crouch goes before the new one is assigned, so that two crouches do not drive
        // the ped at once.
        if (leafCrouch)
            leafCrouch->RequestAbort(ped, ABORT_URGENCY_URGENT, nullptr);
        tasks.AssignSecondary(new CTaskSimpleCrouch(CTaskSimpleCrouch::MODE_KEEP, 0, -1),
                              CPedTaskManager::kSlotCrouch);
        ResetGunTask(ped);
        return true;
    }
    // Already crouching in the wanted mode, so the running crouch and the gun anim are left
    // undisturbed.
    if (held->mode == CTaskSimpleCrouch::MODE_KEEP)
        return true;
    if (leafCrouch)
        leafCrouch->Finish();
    if (!held->SetMode(CTaskSimpleCrouch::MODE_KEEP)) {
        // Already winding down: a fresh crouch takes its place.
        held->Finish();
        tasks.AssignSecondary(new CTaskSimpleCrouch(CTaskSimpleCrouch::MODE_KEEP, 0, -1),
                              CPedTaskManager::kSlotCrouch);
    }
    return true;
}

// Tired idle

bool CTaskSimpleTiredIdle::RequestAbort(CPedEntity* ped, AbortUrgency, const CEvent*)
{
    SgClump* clump = ped ? ped->GetClump() : nullptr;
    CAnimBlendAssociation* current = clump ? AnimClumpGetAssociation(clump, kAnimTiredIdle) : nullptr;
    // No callback clears the stored pointer when the anim is deleted, so it is only compared,
    // never followed. The fade is applied to the anim looked up on the clump, and only if it is
    // the one this task started.
    if (anim && current == anim)
        current->blendDelta = kTiredBlendOut;
    return true;
}

void CTaskSimpleTiredIdle::WriteSave() const
{
    CTaskSaveRecord::WriteTypeId(*this);
    if (CTaskSaveRecord::MatchesType(*this, 219))
        CTaskSaveRecord::WriteI32(duration);
}

bool CTaskSimpleTiredIdle::Perform(CPedEntity* ped)
{
    // The first step is told by the timer, so that a ped whose clump cannot play the anim still ends in time.
    if (!timer.started) {
        ped->RequestMoveState(kMoveStateStill);
        ped->UpdateMoveAnim();
        timer.Start(duration);
        const CPlayerRecord& local = CPlayerRecord::Get(CPlayerRecord::currentPlayer);
        // The special tired idle is used only for the current player's ped with the fat body
        // group; other peds get the default group.
        const bool fatPlayer = local.ped == ped && PlayerBodyAnimGroup() == kGroupFat;
        if (SgClump* clump = ped->GetClump())
            anim = AnimClumpBlendAnimation(clump, fatPlayer ? kGroupFatTired : kGroupDefault, kAnimTiredIdle,
                                           kTiredBlend);
    }
    if (!timer.IsDone())
        return false;
    // Running out of time takes the same path as an abort, so the anim fades out in both cases.
    RequestAbort(ped, ABORT_URGENCY_ASK, nullptr);
    return true;
}

// Turn about

CTaskSimpleTurn180::~CTaskSimpleTurn180()
{
    // The anim may play on after the task is deleted, and its callback must not reach the freed
    // task.
    if (anim)
        anim->SetFinishCallback(CDefaultAnimCallback::DefaultAnimCB, nullptr);
}

// Only records the end. The pointer is cleared because the anim may be deleted next, and the
// following Perform does the clean-up on the ped.
void CTaskSimpleTurn180::TurnFinishedCB(CAnimBlendAssociation*, void* task)
{
    auto* t = static_cast<CTaskSimpleTurn180*>(task);
    t->done = 1;
    t->anim = nullptr;
}

bool CTaskSimpleTurn180::Perform(CPedEntity* ped)
{
    if (done) {
        ped->RevertTurnSpeed();
        return true;
    }
    if (!anim) {
        // The ped's own turning is stopped so that it does not add to the turn in the anim;
        // RevertTurnSpeed is called once the anim is done. Without a clump anim stays null and
        // this is tried again each frame.
        ped->turnRate = 0.0f;
        if (SgClump* clump = ped->GetClump()) {
            anim = AnimClumpBlendAnimation(clump, kGroupDefault, kAnimTurn180, kTurnBlend);
            if (anim)
                anim->SetFinishCallback(TurnFinishedCB, this);
        }
    }
    return false;
}

// Short pause

bool CTaskSimpleShortPause::Perform(CPedEntity*)
{
    // The pause counts from the first Perform, not from when the task was made.
    if (!timer.started)
        timer.Start(kPauseMs);
    return timer.IsDone();
}
