/*
 * Runs a phone call and the putting on or off of goggles as chains of one-anim child tasks. For
 * the phone, MakeNextChild picks the next step from the type of the child that has just ended,
 * while SuperviseChild watches anim times each frame to swap the phone model in and out of the
 * hand. The weapon type stored on the ped ties the steps together: it is filled when the call
 * starts and emptied when the weapon comes back. Both tasks keep a player moving through
 * WalkWhileHoldingItem, which borrows the on-foot movement of the player-control task.
 */
#include "Code/tasks/PhoneAndGogglesTasks.h"

#include "Code/Core/FrameClock.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/ai/Event.h"
#include "Code/ai/PedMind.h"
#include "Code/camera/GameCamera.h"
#include "Code/peds/PedEntity.h"
#include "Code/peds/PlayerPedEntity.h"
#include "Code/scene/AnimBlendAssociation.h"
#include "Code/scene/ClumpAnimOps.h"
#include "Code/tasks/AnimTasks.h"
#include "Code/tasks/HoldStillTasks.h"
#include "Code/tasks/PlayerControlTasks.h"
#include "Code/tasks/SmallTasks.h"
#include "Code/tasks/TaskSaveRecord.h"

namespace {

// These ids are handed to the anim children and read back through GetTypeId, which is how the
// chains know which step has ended.
constexpr int32_t kPhoneIn = 1602;
constexpr int32_t kPhoneTalk = 1601;
constexpr int32_t kPhoneOut = 1603;
constexpr int32_t kGogglesOn = 1605;
constexpr int32_t kGogglesOff = 1606;
constexpr int32_t kTimedWait = 202;
constexpr int32_t kAnimPhoneIn = 145;    // "PHONE_in"
constexpr int32_t kAnimPhoneOut = 146;   // "PHONE_out"
constexpr int32_t kAnimPhoneTalk = 147;  // "PHONE_talk"
constexpr int32_t kGogglesGroup = 32;
constexpr int32_t kAnimGoggles = 224;
constexpr float kPhoneInHandTime = 0.85f;
constexpr float kPhoneAwayTime = 1.566f;
constexpr int32_t kPlayerOrderEvent = 58;
constexpr int32_t kGogglesOnSound = 145;

// A type other than the first two gives the put-away step, so the result is not null.
CTask* PhoneStep(int32_t type)
{
    switch (type) {
    case kPhoneIn: return new CTaskSimplePlayAnim(0, kAnimPhoneIn, kPhoneIn, "PhoneIn", false, 4.0f);
    case kPhoneTalk: return new CTaskSimplePlayAnim(0, kAnimPhoneTalk, kPhoneTalk, "PhoneChat", false, 4.0f);
    default: return new CTaskSimplePlayAnim(0, kAnimPhoneOut, kPhoneOut, "PhoneOut", false, 4.0f);
    }
}

CAnimBlendAssociation* Playing(CPedEntity* ped, int32_t anim)
{
    SgClump* clump = ped->GetClump();
    return clump ? AnimClumpGetAssociation(clump, anim) : nullptr;
}

void SetBusy(CPedEntity* ped, bool on)
{
    ped->SetPedFlag(PED_FLAG2_NO_LOOK_AROUND, on);
    ped->SetPedFlag(PED_FLAG2_PHONE_BUSY, on);
}

}   // namespace

void WalkWhileHoldingItem(CPedEntity* ped)
{
    CPlayerData* data = ped->playerData;
    if (!data)
        return;
    // Raised just for this call: MoveOnFoot reads it to ask for move state 6 where it could
    // otherwise ask for 7. Left at 1, it would hold ordinary walking to the same limit.
    data->runOnly = 1;
    if (data->moveBlend < 0.0f)
        data->moveBlend = 0.0f;
    // The cast rests on type 0 being the player-control task. Passing true leaves out crouching,
    // jumping, climbing and idle anims while the item is in hand.
    if (CTask* control = ped->mind ? ped->mind->FindTaskInPrimaryChains(0) : nullptr)
        static_cast<CTaskSimplePlayerControl*>(control)->MoveOnFoot(ped, true);
    data->runOnly = 0;
}

// ---- Phone

CTaskComplexUseMobilePhone::~CTaskComplexUseMobilePhone()
{
    // Replaced without an immediate abort: the phone still goes and the weapon comes back.
    if (phonePed)
        PutAway(phonePed, true);
}

void CTaskComplexUseMobilePhone::WriteSave() const
{
    CTaskSaveRecord::WriteTypeId(*this);
    if (!CTaskSaveRecord::MatchesType(*this, 1600))
        return;
    CTaskSaveRecord::WriteI32(talkTime);
}

void CTaskComplexUseMobilePhone::HangUp(CPedEntity* ped)
{
    if (hungUp)
        return;
    // Set before the abort, so a put-away step that ends later finds it and closes the chain
    // instead of starting the resume wait.
    hungUp = 1;
    RequestAbort(ped, ABORT_URGENCY_ASK, nullptr);
}

bool CTaskComplexUseMobilePhone::ChildIsResumeWait() const { return child && child->GetTypeId() == kTimedWait; }

void CTaskComplexUseMobilePhone::PutAway(CPedEntity* ped, bool restoreWeapon)
{
    SetBusy(ped, false);
    // The stored type also marks that the weapon is still away. Once it has been given back the
    // value is kNoWeaponType, and a second call skips this part.
    if (restoreWeapon && ped->stowedWeaponType != CPedEntity::kNoWeaponType) {
        ped->DiscardWeaponClump(kPhoneModel);
        ped->SelectWeapon(ped->stowedWeaponType);
        ped->stowedWeaponType = CPedEntity::kNoWeaponType;
        if (ped->playerData)
            ped->playerData->actionTaken = 0;
    }
    phonePed = nullptr;
}

CTask* CTaskComplexUseMobilePhone::MakeFirstChild(CPedEntity* ped)
{
    SetBusy(ped, true);
    phonePed = ped;
    if (ped->IsPlayerType())
        CPlayerPedEntity::DropLockOn(ped);
    // Stored only when nothing is stored yet; otherwise a restart with the weapon still away would
    // overwrite its type with that of weapon 0.
    if (ped->stowedWeaponType == CPedEntity::kNoWeaponType) {
        ped->stowedWeaponType = ped->CurrentWeaponType();
        ped->SelectWeapon(0);
    }
    if (ped->playerData)
        ped->playerData->actionTaken = 1;
    if (ped->IsPlayerType())
        CGameCamera::ResetWeaponViewMode();
    CTaskSimpleHoldStill still(0, 0, 0, 8.0f);
    still.Perform(ped);
    return PhoneStep(kPhoneIn);
}

CTask* CTaskComplexUseMobilePhone::MakeNextChild(CPedEntity* ped)
{
    switch (child ? child->GetTypeId() : -1) {
    case kPhoneIn:
        if (talkTime >= 0)
            timer.Start(talkTime);
        return PhoneStep(kPhoneTalk);
    case kPhoneTalk:
        return PhoneStep(kPhoneOut);
    case kPhoneOut:
        if (!hungUp && interrupted)
            return new CTaskSimpleTimedWait(kResumeWaitMs);
        // The weapon is left to SuperviseChild, which gives it back as the put-away anim passes
        // kPhoneAwayTime.
        PutAway(ped, false);
        return nullptr;
    case kTimedWait:
        interrupted = 0;
        timer.started = 0;
        if (hungUp) {
            PutAway(ped, false);
            return nullptr;
        }
        return MakeFirstChild(ped);
    default:
        return nullptr;
    }
}

CTask* CTaskComplexUseMobilePhone::SuperviseChild(CPedEntity* ped)
{
    if (ped->playerData)
        ped->playerData->actionTaken = 1;
    CTask* next = child;
    if (!ChildIsResumeWait()) {
        const CAnimBlendAssociation* in = Playing(ped, kAnimPhoneIn);
        const CAnimBlendAssociation* out = Playing(ped, kAnimPhoneOut);
        if (in && in->currentTime >= kPhoneInHandTime) {
            if (ped->attachedWeaponModel != kPhoneModel)
                ped->AttachWeaponClump(kPhoneModel);
        } else if (out && out->currentTime >= kPhoneAwayTime && out->currentTime - out->timeStep < kPhoneAwayTime) {
            // Reached in the one frame that crosses 1.566. At time 1.58 with a step of 0.033 the
            // frame before stood at 1.547, so the swap happens; a frame later both times lie past
            // the mark and it does not repeat.
            ped->DiscardWeaponClump(kPhoneModel);
            ped->SelectWeapon(ped->stowedWeaponType);
            ped->stowedWeaponType = CPedEntity::kNoWeaponType;
            if (ped->playerData)
                ped->playerData->actionTaken = 0;
        } else if (child && child->GetTypeId() == kPhoneTalk && timer.IsDone()) {
            next = PhoneStep(kPhoneOut);
        }
    }
    WalkWhileHoldingItem(ped);
    return next;
}

bool CTaskComplexUseMobilePhone::RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event)
{
    if (urgency == ABORT_URGENCY_IMMEDIATE) {
        if (child && !child->RequestAbort(ped, urgency, event))
            return false;
        PutAway(ped, true);
        return true;
    }
    if (ChildIsResumeWait()) {
        PutAway(ped, false);
        return true;
    }
    if (event) {
        // Agrees without PutAway: phonePed is still set, so the destructor hands the weapon back
        // when the task is deleted.
        if (event->TypeId() == kPlayerOrderEvent && ped->IsPlayerType())
            return true;
        interrupted = 1;
    }
    timer.Start(talkTime);
    if (child && child->GetTypeId() == kPhoneOut)
        child->RequestAbort(ped, urgency, event);
    return false;
}

// ---- Goggles

CTask* CTaskComplexUseGoggles::MakeFirstChild(CPedEntity* ped)
{
    if (ped->playerData)
        ped->playerData->actionTaken = 1;
    // Both directions play the same anim and differ only in the child type, from which
    // MakeNextChild learns what to do once the anim has ended.
    if (ped->gogglesClump)
        return new CTaskSimplePlayAnim(kGogglesGroup, kAnimGoggles, kGogglesOff, "GogglesOff", false, 4.0f);
    return new CTaskSimplePlayAnim(kGogglesGroup, kAnimGoggles, kGogglesOn, "GogglesOn", false, 4.0f);
}

CTask* CTaskComplexUseGoggles::MakeNextChild(CPedEntity* ped)
{
    const int32_t finished = child ? child->GetTypeId() : -1;
    if (finished == kGogglesOff) {
        ped->TakeOffGoggles();
    } else if (finished == kGogglesOn) {
        ped->PutOnGoggles();
        ped->weaponSoundEmitter.OnPedWeaponEvent(kGogglesOnSound);
    }
    return nullptr;
}

CTask* CTaskComplexUseGoggles::SuperviseChild(CPedEntity* ped)
{
    if (ped->playerData)
        ped->playerData->actionTaken = 1;
    WalkWhileHoldingItem(ped);
    return child;
}
