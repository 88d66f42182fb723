/*
 * Runs three short exchanges between peds as chains of child tasks: a gang hand sign, the handing
 * over of a carried object, and a nod or head shake in answer to the player. Each chain opens with
 * a turn toward the other ped, and MakeNextChild picks the next step from the child that has just
 * ended. SuperviseChild runs alongside to steer the heading, ask for animations or watch the time.
 * A nullptr child ends the chain. The two gesture tasks pass animsHeld from SuperviseChild to
 * MakeNextChild, and their destructors give the hold back.
 */
#include "Code/tasks/SignalTasks.h"

#include "Code/Core/GameRandom.h"
#include "Code/Core/GeneralMaths.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/ai/PedMind.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/PedIk.h"
#include "Code/scene/SgMatrix.h"
#include "Code/tasks/AnimTasks.h"
#include "Code/tasks/FaceTargetTasks.h"
#include "Code/tasks/HoldObjectTasks.h"
#include "Code/tasks/HoldStillTasks.h"
#include "Code/tasks/PartnerTasks.h"
#include "Code/tasks/PedTaskManager.h"
#include "Code/tasks/TaskSaveRecord.h"

namespace {

constexpr int32_t kSignalGangsGroup = 52;
constexpr int32_t kArmBlendOutMs = 500;

void FaceToward(CPedEntity* ped, const CVec3& point)
{
    const CVec3 d = point - ped->GetPosition();
    ped->desiredHeading = WrapAngleRadians(DirectionAngleRadians(d.x, d.y, 0.0f, 0.0f));
}

void CancelArm(CPedEntity* ped)
{
    if (CPedIkRequests::HasPointArm(0, ped))
        CPedIkRequests::CancelPointArm(0, ped, kArmBlendOutMs);
}

} // namespace

// ---- Signalling at a ped ----

CTaskComplexSignalAtPed::CTaskComplexSignalAtPed(CPedEntity* other, int32_t holdMs, uint8_t talkFlag)
    : holdTime(holdMs), talk(talkFlag)
{
    TrackRef(target, other);
}

CTaskComplexSignalAtPed::~CTaskComplexSignalAtPed()
{
    // Done here so that the hold on the animations and the tracked pointer are given up however
    // the task ends.
    ReleaseGangAnims(animsHeld);
    UntrackRef(target);
}

CTask* CTaskComplexSignalAtPed::MakeFirstChild(CPedEntity* ped)
{
    if (!target || !CanStreamGangAnims())
        return nullptr;
    ped->AbortGangHandSign();
    CPedIkRequests::RequestLookAt("TaskSignalAtPed", ped, target, 5000, 5, nullptr, 1, 500, 3, 0.15f, false);
    return new CTaskComplexFaceTarget(target, 0.5f, 0.2f);
}

CTask* CTaskComplexSignalAtPed::MakeNextChild(CPedEntity*)
{
    // The steps follow the finished child's type: the turn (920) leads to the wait, the wait (203)
    // to the hand sign, and the sign (1214) to the talk gesture if one is wanted. The gesture
    // itself falls to the default and ends the task.
    switch (child ? child->GetTypeId() : -1) {
    case 920:
        return new CTaskSimpleHoldStill(holdTime == -1 ? GameRandomBelow(2000) : holdTime, 0, 0, 8.0f);
    case 203:
        return new CTaskSimpleHandSignal;
    case 1214:
        if (animsHeld && talk)
            return new CTaskSimplePlayAnim(kSignalGangsGroup, 279 + GameRandomBelow(8), false, 4.0f);
        return nullptr;
    default:
        return nullptr;
    }
}

CTask* CTaskComplexSignalAtPed::SuperviseChild(CPedEntity* ped)
{
    // Asked for on every step, because the talk gesture is dropped if animsHeld is still 0 when
    // the sign ends.
    HoldGangAnims(animsHeld);
    if (target)
        FaceToward(ped, target->GetPosition());
    return child;
}

// ---- Passing an object ----

CTaskComplexPassObject::CTaskComplexPassObject(CPedEntity* other, uint8_t givesObject) : giver(givesObject)
{
    TrackRef(partner, other);
}

CTaskComplexPassObject::~CTaskComplexPassObject()
{
    UntrackRef(partner);
    UntrackRef(object);
}

bool CTaskComplexPassObject::RequestAbort(CPedEntity* ped, AbortUrgency, const CEvent*)
{
    CancelArm(ped);
    return true;
}

CTask* CTaskComplexPassObject::MakeFirstChild(CPedEntity* ped)
{
    if (partner && !ped->IsPlayerType() && !partner->IsPlayerType()) {
        // Both sides track the giver's object: the giver looks at itself, the receiver at its
        // partner.
        RetargetRef(object, (giver ? ped : partner)->GetCarriedObject());
        const CVec3 gap = partner->GetPosition() - ped->GetPosition();
        // 2.25 is 1.5 squared, so the peds must stand within 1.5 units, height included.
        if (gap.LengthSquared() <= 2.25f) {
            // The time starts with the turn, not with the arm: a turn of 400 ms leaves 600 ms of
            // pointing.
            handOverTimer.Start(kHandOverMs);
            point = partner->GetPosition() + gap * 0.5f;
            return new CTaskComplexFaceTarget(partner, 0.5f, 0.2f);
        }
    }
    CancelArm(ped);
    return nullptr;
}

CTask* CTaskComplexPassObject::MakeNextChild(CPedEntity* ped)
{
    if (child && child->GetTypeId() == 920 && partner) {
        const SgV3d at{point.x, point.y, point.z};
        CPedIkRequests::RequestPointArm("CTaskComplexPassObject", 0, ped, nullptr, -1, &at, 250, 0.25f, 30.0f);
        // Far longer than the hand-over, so it is the timer in SuperviseChild that ends this hold.
        return new CTaskSimpleHoldStill(999999, 0, 0, 8.0f);
    }
    CancelArm(ped);
    return nullptr;
}

CTask* CTaskComplexPassObject::SuperviseChild(CPedEntity* ped)
{
    if (!partner) {
        CancelArm(ped);
        return nullptr;
    }
    if (!handOverTimer.IsDone())
        return child;
    // Only the receiver moves the object; the giver's task just lowers its arm and ends. Nothing
    // changes hands if the object is gone or the partner no longer runs a hold task (307).
    if (!giver && object && partner->mind) {
        if (auto* held = static_cast<CTaskSimpleHoldEntity*>(partner->mind->taskManager.FindCurrentTaskOfType(307))) {
            // Read before the release, so the new hold task does not depend on what the release
            // leaves in the old one.
            CWorldEntity* entity = held->entity;
            held->ReleaseEntity(partner, false);
            const CVec3 offset(0.0f, 0.0f, 0.0f);
            ped->mind->taskManager.AssignSecondary(
                new CTaskSimpleHoldEntity(entity, &offset, 6, 16, CTaskSimpleHoldEntity::kNoAnim, 0, true), 4);
        }
    }
    CancelArm(ped);
    return nullptr;
}

// ---- Answering an invitation ----

CTaskComplexAnswerInvite::~CTaskComplexAnswerInvite() { ReleaseGangAnims(animsHeld); }

void CTaskComplexAnswerInvite::WriteSave() const
{
    CTaskSaveRecord::WriteTypeId(*this);
    if (CTaskSaveRecord::MatchesType(*this, 1219))
        CTaskSaveRecord::WriteU8(answer);
}

CTask* CTaskComplexAnswerInvite::MakeFirstChild(CPedEntity*)
{
    waitCount = 0;
    return new CTaskComplexFaceTarget(CPlayerRecord::GetPed(0), 0.5f, 0.2f);
}

CTask* CTaskComplexAnswerInvite::MakeNextChild(CPedEntity*)
{
    if (child && child->GetTypeId() == 400)
        return nullptr;
    if (animsHeld)
        return new CTaskSimplePlayAnim(kSignalGangsGroup, answer == 1 ? 306 : 307, false, 4.0f);
    // Waits at most 10 holds of 250 ms, about 2.5 seconds, for the animations; after that the task
    // ends without a gesture.
    if (waitCount++ < kMaxWaitSteps)
        return new CTaskSimpleHoldStill(kWaitStepMs, 0, 0, 8.0f);
    return nullptr;
}

CTask* CTaskComplexAnswerInvite::SuperviseChild(CPedEntity* ped)
{
    if (CPedEntity* player = CPlayerRecord::GetPed(-1)) {
        CVec3 d = player->GetPosition() - ped->GetPosition();
        d.z = 0.0f;
        const float length = d.Length();
        // A ped standing exactly on the player's ground position keeps its heading, which also
        // avoids a division by zero.
        if (length > 0.0f) {
            d = d * (1.0f / length);
            ped->desiredHeading = WrapAngleRadians(DirectionAngleRadians(d.x, d.y, 0.0f, 0.0f));
        }
    }
    HoldGangAnims(animsHeld);
    return child;
}
