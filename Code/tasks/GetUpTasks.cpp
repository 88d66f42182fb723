/*
 * Takes a ped from being knocked over, through lying on the ground, to standing again.
 * CTaskComplexKnockedDown chains a CTaskSimpleKnockedDown, which plays the fall and counts the
 * lying time, with a CTaskSimpleStandUp, which waits until no vehicle pins the ped and then plays
 * the get-up anim. CTaskComplexLieDown uses the same lying task with a very long time. The simple
 * tasks learn the end of their anims through callbacks that carry the task pointer, so the
 * callback must be detached before a task goes away. Abort requests run from the complex task down
 * to the child, which mostly resists anything short of an immediate one.
 */
#include "Code/tasks/GetUpTasks.h"

#include "Code/Core/FrameClock.h"
#include "Code/ai/EventTypes.h"
#include "Code/ai/PedDamageInfo.h"
#include "Code/ai/PedMind.h"
#include "Code/ai/PlacementQueries.h"
#include "Code/input/ControlPad.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/AnimBlendAssociation.h"
#include "Code/scene/ClumpAnimOps.h"
#include "Code/streaming/Collision.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/tasks/HoldStillTasks.h"
#include "Code/tasks/TaskSaveRecord.h"
#include "Code/vehicles/VehicleEntity.h"

namespace {

constexpr uint16_t kLyingFaceDownFlag = 0x800;
constexpr int32_t kGetUpAnim = 112;        // "Getup"
constexpr int32_t kGetUpFrontAnim = 115;   // "Getup_front"
constexpr float kAtOnce = 1000.0f;
constexpr float kUprightFraction = 0.75f;
constexpr int32_t kVehicleWeight = 50;     // the weapon type of a vehicle lying on a ped
constexpr int32_t kTorso = 3;
constexpr int32_t kEventHurt = 9;
constexpr int32_t kFirmPriority = 61;
constexpr int32_t kStandUpType = 205;
constexpr int32_t kKnockedDownType = 207;
constexpr int32_t kBikeFallOffAnim = 105;  // "BIKE_fall_off"
constexpr int32_t kBikeFallRAnim = 106;    // "BIKE_fallR"
constexpr int32_t kTakeOverBikeFall = 191;
constexpr int32_t kFallBackAnim = 124;     // "FALL_back"
constexpr int32_t kFallFrontAnim = 125;    // "FALL_front"
constexpr int32_t kKnockDownBySideAnim = 24;   // "KO_skid_front", "KO_spin_R", "KO_skid_back", "KO_spin_L"
// In milliseconds, close to 28 hours. It is still counted down like any other lying time.
constexpr uint32_t kEndless = 99999999;
constexpr uint32_t kPlayerLieMs = 500;

uint32_t FrameMs() { return static_cast<uint32_t>(CFrameClock::timeStep / 50.0f * 1000.0f); }

bool ControlsDisabled(int32_t player) { return CControlPad::ForPlayer(player)->disableFlags != 0; }

// Vehicles that fall off a lying ped rather than pin it: bikes and vehicle kind 2.
bool CanPin(const CVehicleEntity* vehicle) { return !vehicle->IsTwoWheeler() && vehicle->vehicleKind != 2; }

float ClipLength(const CAnimBlendAssociation* anim) { return anim->clip ? anim->clip->length : 0.0f; }

} // namespace

// ---- Getting up (205, 206) ----

CTaskSimpleStandUp::~CTaskSimpleStandUp()
{
    // The association can outlive the task, and its callback would then be handed a pointer to a
    // deleted object.
    if (anim)
        anim->SetFinishCallback(CDefaultAnimCallback::DefaultAnimCB, nullptr);
}

void CTaskSimpleStandUp::OnAnimFinished(CAnimBlendAssociation* association, void* task)
{
    auto* t = static_cast<CTaskSimpleStandUp*>(task);
    // animOver tells CTaskComplexStandUp that the get-up ran its course, while done ends Perform
    // on its next call. The pointer is dropped so that neither Perform nor the destructor touches
    // the association again.
    t->animOver = true;
    t->done = true;
    association->blendDelta = -kAtOnce;
    t->anim = nullptr;
}

bool CTaskSimpleStandUp::Perform(CPedEntity* ped)
{
    ped->SetPedFlag(PED_FLAG_ALIGN_TO_GROUND, true);
    if (done)
        return true;
    // Tried again on every pass until the anim starts, so a pinned ped stays lying and is tested
    // afresh each time.
    if (!anim)
        StartAnim(ped);
    if (!anim) {
        ped->SetPedFlag(PED_FLAG2_LYING, true);
        return false;
    }
    ped->SetPedFlag(PED_FLAG_PINNED_UNDER_VEHICLE, false);
    // The ped counts as lying for the first three quarters of the anim. In a clip of 1.2 seconds
    // the flag is no longer set from 0.9 on.
    if (anim->currentTime < kUprightFraction * ClipLength(anim))
        ped->SetPedFlag(PED_FLAG2_LYING, true);
    return false;
}

void CTaskSimpleStandUp::HurtUnderVehicle(CPedEntity* ped, CWorldEntity* vehicle) const
{
    ped->SetPedFlag(PED_FLAG_PINNED_UNDER_VEHICLE, true);
    float amount;
    if (ped->IsPlayerType()) {
        // A player's damage follows the time step, so the loss per second does not depend on the
        // frame rate. A step of zero does no harm and posts no event.
        amount = CFrameClock::timeStep;
        if (!(amount > 0.0f))
            return;
    } else {
        if (!ControlsDisabled(0))
            return;
        amount = 1000.0f;
    }
    CPedDamageInfo damage(vehicle, kVehicleWeight, kTorso, 0, amount);
    CEventHurt hurt(vehicle, CFrameClock::gameTimeMs, kVehicleWeight, kTorso, 0);
    // Damage is applied only if the event concerns the ped; otherwise the result is just marked as
    // handled. The event is posted in both cases, after the result has been filled in.
    if (hurt.ConcernsPed(ped)) {
        damage.ApplyToPed(ped, hurt.result, true);
    } else {
        hurt.result.handled = 1;
    }
    if (ped->mind)
        ped->mind->eventQueue.Post(hurt, 0);
}

bool CTaskSimpleStandUp::StartAnim(CPedEntity* ped)
{
    CVehicleEntity* onTop = FindVehicleOverlappingPed(ped);
    // The ped's own vehicle and the entity it stands on do not pin it, even when they overlap it.
    if (onTop && CanPin(onTop) && onTop != ped->vehicle && static_cast<CWorldEntity*>(onTop) != ped->groundEntity) {
        HurtUnderVehicle(ped, onTop);
        return false;
    }
    CWorldEntity* exempt = ped->ignoredEntity;
    if (exempt && exempt->GetType() == ENTITY_TYPE_VEHICLE) {
        auto* vehicle = static_cast<CVehicleEntity*>(exempt);
        if (CanPin(vehicle) && CVehicleEntity::IsLiveAndKind8OrColliding(vehicle)) {
            bool free = false;
            // The full shape test runs on one frame in 8, and m_random spreads the peds over
            // different frames: with 5 it falls on frames 6, 14 and so on. In the other frames
            // free stays false, so the ped still counts as pinned.
            if ((CFrameClock::frameCounter + ped->m_random) % 8 == 3) {
                CCollisionShape* mine = ped->GetCollisionShape();
                CCollisionShape* theirs = exempt->GetCollisionShape();
                free = true;
                if (mine && theirs) {
                    // Scratch space shared by all calls. Only the number of contacts is used, and
                    // zero means the ped is clear of the vehicle.
                    static CCollisionContact contacts[CCollisionTests::NUM_CONTACT_SLOTS];
                    CCollisionContact lines[2];
                    float values[2] = {1.0f, 1.0f};
                    free = CCollisionTests::ShapeVsShape(ped->GetFullMatrix(), *mine, exempt->GetFullMatrix(), *theirs,
                                                         contacts, lines, values, false) == 0;
                }
            }
            if (!free) {
                HurtUnderVehicle(ped, vehicle);
                return false;
            }
        }
    }

    // Reached when no vehicle pins the ped any more, so the exemption can end before it rises.
    ped->ignoredEntity = nullptr;
    SgClump* clump = ped->GetClump();
    if (!clump)
        return false;
    // A running anim with the face-down flag selects the front get-up, so that the rise begins
    // from the pose the ped lies in.
    const bool faceDown = AnimClumpGetAssociationWithFlags(clump, kLyingFaceDownFlag) != nullptr;
    anim = AnimClumpBlendAnimation(clump, 0, faceDown ? kGetUpFrontAnim : kGetUpAnim, kAtOnce);
    if (anim)
        anim->SetFinishCallback(OnAnimFinished, this);
    ped->ChangeState(PED_IDLE);
    return true;
}

void CTaskSimpleStandUp::CutAnim()
{
    // Needs a running anim, which RequestAbort checks first. Both end marks are set as in
    // OnAnimFinished, so the parent goes on as if the get-up had finished.
    anim->SetFinishCallback(CDefaultAnimCallback::DefaultAnimCB, nullptr);
    anim = nullptr;
    animOver = true;
    done = true;
}

bool CTaskSimpleStandUp::RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event)
{
    if (urgency == ABORT_URGENCY_ASK)
        return false;
    if (urgency == ABORT_URGENCY_IMMEDIATE) {
        // The callback stays attached here; the destructor takes it off.
        if (anim)
            anim->blendDelta = -kAtOnce;
        ped->SetPedFlag(PED_FLAG_PINNED_UNDER_VEHICLE, false);
        return true;
    }
    bool cut = true;
    bool killed = false;
    if (event && event->TypeId() == kEventHurt) {
        const auto* hurt = static_cast<const CEventHurt*>(event);
        if (hurt->result.killed && hurt->isFirstHand)
            killed = true;
        else
            cut = CFrameClock::gameTimeMs - hurt->time <= 3 * FrameMs();
    } else if (event) {
        cut = event->PriorityLevel() >= kFirmPriority;
    }
    if (!cut)
        return false;
    // With no anim running, as under a vehicle, the task agrees only to a first-hand kill or after
    // the anim is over. A running anim that may be cut always leads to agreement.
    bool agreed = killed || animOver;
    if (anim) {
        CutAnim();
        agreed = true;
    }
    if (agreed)
        ped->SetPedFlag(PED_FLAG_PINNED_UNDER_VEHICLE, false);
    return agreed;
}

CTask* CTaskComplexStandUp::MakeNextChild(CPedEntity*)
{
    // A get-up that finished is followed by a short hold, which is not of type 205 and so ends the
    // task next time. One that did not finish ends it at once.
    if (child && child->GetTypeId() == kStandUpType && static_cast<const CTaskSimpleStandUp*>(child)->animOver)
        return new CTaskSimpleHoldStill(0, 0, 0, 8.0f);
    return nullptr;
}

// ---- Knocked down (207, 208, 209) ----

CTaskSimpleKnockedDown::~CTaskSimpleKnockedDown()
{
    if (anim)
        anim->SetFinishCallback(CDefaultAnimCallback::DefaultAnimCB, nullptr);
}

void CTaskSimpleKnockedDown::OnAnimFinished(CAnimBlendAssociation*, void* task)
{
    auto* t = static_cast<CTaskSimpleKnockedDown*>(task);
    // The association is let go but not faded, so the ped keeps the last pose of its fall while
    // the lying time runs.
    t->anim = nullptr;
    t->animFinished = true;
}

void CTaskSimpleKnockedDown::StartAnim(CPedEntity* ped)
{
    if (ped->vehicle)
        return;
    SgClump* clump = ped->GetClump();
    if (!clump)
        return;
    // This id stands for no anim to start: the bike fall already playing is taken over and its end
    // awaited. If neither fall is found, anim stays null and the next pass looks again.
    if (animId == kTakeOverBikeFall) {
        CAnimBlendAssociation* fall = AnimClumpGetAssociation(clump, kBikeFallOffAnim);
        if (!fall)
            fall = AnimClumpGetAssociation(clump, kBikeFallRAnim);
        if (fall) {
            anim = fall;
            anim->SetFinishCallback(OnAnimFinished, this);
        }
        return;
    }
    anim = AnimClumpGetAssociation(clump, animId);
    if (anim) {
        // An association that already exists is rewound and blended in from zero, so a second
        // knock plays the fall from its beginning.
        anim->Start(0.0f);
        anim->blendAmount = 0.0f;
        anim->blendDelta = 8.0f;
        anim->flags |= ANIM_ASSOC_PLAYING | ANIM_ASSOC_DELETE_FADED;
    } else {
        anim = AnimClumpBlendAnimation(clump, animGroup, animId, 8.0f);
        if (!anim)
            return;
        anim->flags |= ANIM_ASSOC_DELETE_FADED;
        if (animId == kBikeFallRAnim)
            anim->SetCurrentTime(0.4f);
    }
    // Without this the association would be removed at its end, and the ped would lose its lying
    // pose.
    anim->flags &= static_cast<uint16_t>(~ANIM_ASSOC_DELETE_AT_END);
    anim->SetFinishCallback(OnAnimFinished, this);
}

void CTaskSimpleKnockedDown::UpdateFallAnims(CPedEntity* ped)
{
    SgClump* clump = ped->GetClump();
    if (!clump)
        return;
    const bool thrown = ped->HasPedFlag(PED_FLAG_THROWN_BY_VEHICLE) || ped->HasPedFlag(PED_FLAG_FALLING_OVER);
    if (!thrown)
        return;
    const bool onGround = ped->HasPedFlag(PED_FLAG_ON_GROUND);
    if (ped->IsPlayerType() && !onGround) {
        CAnimBlendAssociation* partial = AnimClumpGetAssociationWithFlags(clump, ANIM_ASSOC_PARTIAL);
        CAnimBlendAssociation* fall = nullptr;
        if (partial && (partial->animId == kFallBackAnim || partial->animId == kFallFrontAnim))
            fall = partial;
        if (!fall)
            fall = AnimClumpGetAssociation(clump, kFallBackAnim);
        if (!fall)
            fall = AnimClumpGetAssociation(clump, kFallFrontAnim);
        if (!fall) {
            // No fall anim runs yet, so one is blended in when the partial anim is past 80% of its
            // clip. The face-down flag picks the front or the back fall.
            if (partial && partial->currentTime > 0.8f * ClipLength(partial))
                AnimClumpBlendAnimation(clump, 0,
                                        (partial->flags & kLyingFaceDownFlag) ? kFallFrontAnim : kFallBackAnim, 8.0f);
            return;
        }
        // The fall pose repeats while the player is in the air.
        if (fall->blendAmount > 0.3f && fall->blendDelta >= 0.0f && fall->currentTime > 0.667f &&
            fall->currentTime - fall->timeStep <= 0.667f) {
            fall->SetCurrentTime(0.0f);
            fall->flags |= ANIM_ASSOC_PLAYING;
        }
        return;
    }
    // True only on the frame of landing. A fall anim is then sped up to three times so it ends
    // soon; without one, the falling flag is cleared only if the partial anim has stopped playing.
    if (onGround && !ped->HasPedFlag(PED_FLAG_WAS_ON_GROUND)) {
        CAnimBlendAssociation* fall = AnimClumpGetAssociation(clump, kFallBackAnim);
        if (!fall)
            fall = AnimClumpGetAssociation(clump, kFallFrontAnim);
        if (fall) {
            ped->SetPedFlag(PED_FLAG_FALLING_OVER, false);
            fall->speed = 3.0f;
        } else if (const CAnimBlendAssociation* partial = AnimClumpGetAssociationWithFlags(clump, ANIM_ASSOC_PARTIAL);
                   partial && !(partial->flags & ANIM_ASSOC_PLAYING)) {
            ped->SetPedFlag(PED_FLAG_FALLING_OVER, false);
        }
    }
}

bool CTaskSimpleKnockedDown::Perform(CPedEntity* ped)
{
    ped->SetPedFlag(PED_FLAG_ALIGN_TO_GROUND, true);
    ped->SetPedFlag(PED_FLAG2_LYING, true);
    // The lying time does not run until the fall anim has ended and the ped is on the ground or in
    // water, so a long drop does not use it up.
    if (!animFinished ||
        !(ped->HasPedFlag(PED_FLAG_ON_GROUND) || ped->HasPedFlag(PED_FLAG_LANDED_IN_WATER))) {
        if (!animFinished && !anim)
            StartAnim(ped);
        UpdateFallAnims(ped);
        return false;
    }
    const uint32_t frame = FrameMs();
    if (timeLeft <= frame) {
        timeLeft = 0;
        return true;
    }
    timeLeft -= frame;
    // A player who has control and is not being arrested lies for about half a second, whatever
    // the time asked for. With 4000 ms and frames of 20 ms, the first count leaves 3980 and this
    // cuts it to 480. The endless time of CTaskComplexLieDown is shortened in the same way.
    if (timeLeft > kPlayerLieMs && ped->IsPlayerType() && !ped->HasPedFlag(PED_FLAG_BEING_ARRESTED) &&
        ped->pedState != PED_ARRESTED && !ControlsDisabled(ped->pedType))
        timeLeft = kPlayerLieMs - frame;
    return false;
}

bool CTaskSimpleKnockedDown::RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event)
{
    SgClump* clump = ped ? ped->GetClump() : nullptr;
    CAnimBlendAssociation* fall = nullptr;
    if (clump) {
        fall = AnimClumpGetAssociation(clump, kFallFrontAnim);
        if (!fall)
            fall = AnimClumpGetAssociation(clump, kFallBackAnim);
    }
    if (urgency == ABORT_URGENCY_IMMEDIATE) {
        if (anim)
            anim->blendDelta = -kAtOnce;
        if (fall)
            fall->blendDelta = -kAtOnce;
        animFinished = true;
        timeLeft = 0;
        return true;
    }
    if (urgency != ABORT_URGENCY_URGENT || !event)
        return false;
    const int32_t type = event->TypeId();
    // An urgent request needs an event, and only these pass: a hurt with health below 1.0, types
    // 66 and 93, or a priority of exactly 71. The rest leave the ped lying.
    const bool agree = (type == kEventHurt && ped->health < 1.0f) || type == 66 || type == 93 ||
                       event->PriorityLevel() == 71;
    if (!agree)
        return false;
    // Types 66 and 93 fade the fall four times as fast as the others.
    const float out = type == 66 || type == 93 ? -8.0f : -2.0f;
    if (fall)
        fall->blendDelta = out;
    if (anim) {
        anim->blendDelta = out;
        anim->SetFinishCallback(CDefaultAnimCallback::DefaultAnimCB, nullptr);
        anim = nullptr;
    }
    // Both values are set so that Perform, if it is called again, reports the end as soon as the
    // ped is on the ground or in water.
    animFinished = true;
    timeLeft = 0;
    return true;
}

CTaskComplexKnockedDown::CTaskComplexKnockedDown(int32_t side, int32_t lyingMs)
    // A side outside 0..3 is taken as a blow from the front.
    : animId(kKnockDownBySideAnim + (side >= 0 && side <= 3 ? side : 0)), animGroup(0), lyingTime(lyingMs)
{
}

void CTaskComplexKnockedDown::WriteSave() const
{
    CTaskSaveRecord::WriteTypeId(*this);
    // The fields are written only for a task that really is type 208, and their order is the
    // layout of the record. The time saved is the full lying time, not what is left of it.
    if (!CTaskSaveRecord::MatchesType(*this, 208))
        return;
    CTaskSaveRecord::WriteI32(animId);
    CTaskSaveRecord::WriteI32(animGroup);
    CTaskSaveRecord::WriteI32(lyingTime);
}

CTask* CTaskComplexKnockedDown::MakeFirstChild(CPedEntity*)
{
    return new CTaskSimpleKnockedDown(animId, animGroup, static_cast<uint32_t>(lyingTime));
}

CTask* CTaskComplexKnockedDown::MakeNextChild(CPedEntity*)
{
    // Only the end of the lying child leads to a get-up. When the get-up is over, null ends the
    // task.
    return child && child->GetTypeId() == kKnockedDownType ? new CTaskSimpleStandUp : nullptr;
}

bool CTaskComplexKnockedDown::IsLyingDown() const { return child && child->GetTypeId() == kKnockedDownType; }

void CTaskComplexKnockedDown::SetDownTime(int32_t ms)
{
    lyingTime = ms;
    // The field serves a child made later; a child already lying has its own countdown, which is
    // restarted at the new time.
    if (IsLyingDown()) {
        auto* lying = static_cast<CTaskSimpleKnockedDown*>(child);
        lying->lyingTime = static_cast<uint32_t>(ms);
        lying->timeLeft = static_cast<uint32_t>(ms);
    }
}

bool CTaskComplexKnockedDown::RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event)
{
    if (urgency == ABORT_URGENCY_IMMEDIATE)
        return CTaskComplex::RequestAbort(ped, urgency, event);
    // A ped under arrest stays down for anything short of an immediate abort.
    if (ped->pedState == PED_ARRESTED || ped->HasPedFlag(PED_FLAG_BEING_ARRESTED))
        return false;
    if (urgency == ABORT_URGENCY_URGENT)
        return CTaskComplex::RequestAbort(ped, urgency, event);
    // A mere ask is refused in any case. Past the lying stage the child still hears of it, but its
    // answer is not used.
    if (!IsLyingDown()) {
        lyingTime = 0;
        if (child)
            child->RequestAbort(ped, urgency, event);
    }
    return false;
}

void CTaskComplexLieDown::WriteSave() const
{
    CTaskSaveRecord::WriteTypeId(*this);
    if (!CTaskSaveRecord::MatchesType(*this, 209))
        return;
    CTaskSaveRecord::WriteI32(animId);
    CTaskSaveRecord::WriteI32(animGroup);
}

CTask* CTaskComplexLieDown::MakeFirstChild(CPedEntity*) { return new CTaskSimpleKnockedDown(animId, animGroup, kEndless); }

bool CTaskComplexLieDown::RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event)
{
    const bool lying = child && child->GetTypeId() == kKnockedDownType;
    if (urgency == ABORT_URGENCY_IMMEDIATE)
        return CTaskComplex::RequestAbort(ped, urgency, event);
    // An urgent request cannot end the lying stage, unlike in CTaskComplexKnockedDown, where the
    // lying child may agree to it. Here that takes an immediate abort.
    if (urgency == ABORT_URGENCY_URGENT)
        return lying ? false : CTaskComplex::RequestAbort(ped, urgency, event);
    // As with the knock-down, a plain ask goes on to a child that is not lying, and the task
    // itself stays.
    if (!lying && child)
        child->RequestAbort(ped, urgency, event);
    return false;
}
