/*
 * Keeps two peds walking as a pair, with a couple task on both sides that names the other ped and
 * holds the opposite leads value. The leader roams and waits when the gap passes 2 units; the
 * other ped seeks a spot beside the leader, and both walk speeds are tuned to close the gap. The
 * couple task's supervising pass checks that the pair still matches, then writes the side offset
 * into the walking task, which hands it on to its seek child. The waiting task reads that same
 * offset to judge arrival. Tasks are looked up by number and then cast, so 1215 (couple), 1208
 * (walking) and 1213 (waiting) must stay in step with their classes.
 */
#include "Code/tasks/CoupleTasks.h"

#include <cmath>

#include "Code/Core/FrameClock.h"
#include "Code/Core/GameRandom.h"
#include "Code/Core/GeneralMaths.h"
#include "Code/Core/PlacementMatrix.h"
#include "Code/ai/Event.h"
#include "Code/ai/EventTypes.h"
#include "Code/ai/PedMind.h"
#include "Code/paths/CarExitTasks.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/AnimBlendAssociation.h"
#include "Code/scene/ClumpAnimOps.h"
#include "Code/scene/PedIk.h"
#include "Code/scene/SgMatrix.h"
#include "Code/tasks/HoldStillTasks.h"
#include "Code/tasks/PedTaskManager.h"
#include "Code/tasks/ReachPointTasks.h"
#include "Code/tasks/RoamTasks.h"
#include "Code/tasks/SeekEntityTasks.h"

namespace {

constexpr int32_t kArmBlendMs = 250;
constexpr float kSideOffset = 1.05f;
// Squared limits, compared with GroundDistanceSq without taking a root: 2 units here, then 1.5 and
// 0.25 units below.
constexpr float kWaitDistanceSq = 4.0f;
constexpr float kHandHoldDistanceSq = 2.25f;
constexpr float kPaceNearSq = 0.0625f;
constexpr int32_t kSeekType = 907;

// Ignores height, so a slope or step between the peds does not count as distance.
float GroundDistanceSq(const CVec3& a, const CVec3& b)
{
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    return dx * dx + dy * dy;
}

// The move mode of the ped's current go-to step (900 or 926), else 1.
int32_t GoToMoveMode(const CPedEntity* ped)
{
    const CTask* leaf = ped->mind ? ped->mind->taskManager.CurrentLeaf() : nullptr;
    return IsReachPointTask(leaf) ? static_cast<const CTaskSimpleReachBase*>(leaf)->moveMode : 1;
}

// Null when the ped has no clump, so callers test the result before touching its speed.
CAnimBlendAssociation* WalkAnim(const CPedEntity* ped)
{
    const SgClump* clump = ped->GetClump();
    return clump ? AnimClumpGetAssociation(clump, 0) : nullptr;
}

float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

} // namespace

// ---- The couple ----

CTaskComplexBeInCouple::CTaskComplexBeInCouple(CPedEntity* other, uint8_t leader, uint8_t hands, uint8_t looks,
                                               float distance)
    : leads(leader), holdHands(hands), lookAtEachOther(looks), maxDistance(distance)
{
    // Paired with UntrackRef in the destructor. The pointer can be null later, which is why the
    // task's callbacks test it before use.
    TrackRef(partner, other);
}

CTaskComplexBeInCouple::~CTaskComplexBeInCouple() { UntrackRef(partner); }

CTask* CTaskComplexBeInCouple::Duplicate() const
{
    // The constructor tracks the partner again for the copy. The current side is not passed on.
    return new CTaskComplexBeInCouple(partner, leads, holdHands, lookAtEachOther, maxDistance);
}

// Blends out a pointing request on either arm, since the side, and with it the arm in use, may
// have changed since the request was made.
void CTaskComplexBeInCouple::CancelArms(CPedEntity* ped)
{
    for (int32_t arm = 0; arm < 2; ++arm)
        if (CPedIkRequests::HasPointArm(arm, ped))
            CPedIkRequests::CancelPointArm(arm, ped, kArmBlendMs);
}

CTask* CTaskComplexBeInCouple::MakeFirstChild(CPedEntity* ped) { return MakeNextChild(ped); }

// Also supplies the first child. Arms are released before anything else, so no hand hold survives
// a change of child, even when the partner is gone and the task ends.
CTask* CTaskComplexBeInCouple::MakeNextChild(CPedEntity* ped)
{
    CancelArms(ped);
    if (!partner)
        return nullptr;
    if (!leads)
        return new CTaskComplexWalkAlongside(partner, maxDistance);
    auto* roam = new CTaskComplexRoamNormal(4, static_cast<uint8_t>(GameRandomBelow(8)), true, 0.5f);
    if (roam)
        roam->SetNextScanTime(0);
    return roam;
}

CTask* CTaskComplexBeInCouple::SuperviseChild(CPedEntity* ped)
{
    const auto over = [ped]() -> CTask* {
        CancelArms(ped);
        return nullptr;
    };
    // The mind is tested here because the lookups below go through it.
    if (!partner || !partner->IsLiving() || !partner->mind)
        return over();
    // The pair holds only while both tasks agree: the partner's must have the opposite leads value
    // and point back at this ped. A partner who has paired up with someone else ends this task.
    const auto* theirs = static_cast<const CTaskComplexBeInCouple*>(partner->mind->FindTaskInPrimaryChains(1215));
    if (!theirs || theirs->leads == leads || theirs->partner != ped)
        return over();

    const CVec3 own = ped->GetPosition();
    const CVec3 their = partner->GetPosition();
    const CVec3 partnerRight = partner->GetFullMatrix().right;
    // Side of the partner on which this ped stands. With the partner at (2, 0) and its right along
    // +x, a ped at (3, 0) gives a dot product of 1, so right; exactly 0 also counts as right.
    const uint8_t nowSide = CVec3::Dot(partnerRight, own - their) >= 0.0f ? SIDE_RIGHT : SIDE_LEFT;

    // Keeps the follower on the side where it already is, so it need not cross in front of or
    // behind the leader.
    if (!leads)
        if (auto* walk = static_cast<CTaskComplexWalkAlongside*>(ped->mind->FindTaskInPrimaryChains(1208)))
            walk->offset = CVec3(nowSide == SIDE_RIGHT ? kSideOffset : -kSideOffset, 0.0f, 0.0f);

    // Being somewhere in the chains is not enough; the couple task must be current for both peds.
    if (!ped->mind->taskManager.FindCurrentTaskOfType(1215) || !partner->mind->taskManager.FindCurrentTaskOfType(1215))
        return over();

    const float d2 = GroundDistanceSq(own, their);
    if (d2 > maxDistance * maxDistance)
        return over();

    // At 3 units apart the squared gap is 9, above 4, so the leader waits. If a 1213 task is
    // already running, the code falls through, so the wait and its timer are not restarted.
    if (leads && d2 > kWaitDistanceSq) {
        CancelArms(ped);
        if (!ped->mind->FindTaskInPrimaryChains(1213))
            return new CTaskComplexWaitForPartner(partner, 0.75f, 20000, 0);
    }

    if (holdHands) {
        if (d2 >= kHandHoldDistanceSq) {
            CancelArms(ped);
        } else {
            // The arm follows the side, so the old arm is let go before the other one is
            // requested.
            if (nowSide != side)
                CancelArms(ped);
            // Halfway between the peds on the ground, at this ped's own height. Both peds run
            // this, so their hands aim at the same ground point.
            const SgV3d midpoint{own.x + 0.5f * (their.x - own.x), own.y + 0.5f * (their.y - own.y), own.z};
            CPedIkRequests::RequestPointArm("CTaskComplexBeInCouple", nowSide == SIDE_LEFT ? 0 : 1, ped, nullptr, -1,
                                            &midpoint, kArmBlendMs, 0.5f, 30.0f);
            side = nowSide;
        }
    }

    // Handles both directions from one ped. A look already in progress is left alone; otherwise
    // only a draw above 80 starts one, so glances come at irregular times.
    if (lookAtEachOther) {
        if (!CPedIkRequests::HasLookAt(ped) && GameRandomBelow(100) > 80)
            CPedIkRequests::RequestLookAt("TaskBeInCouple", ped, partner, 2000 + GameRandomBelow(2000), 5, nullptr, 0,
                                          500, 3, 0.25f, false);
        if (!CPedIkRequests::HasLookAt(partner) && GameRandomBelow(100) > 80)
            CPedIkRequests::RequestLookAt("TaskBeInCouple", partner, ped, 2000 + GameRandomBelow(2000), 5, nullptr, 0,
                                          500, 3, 0.25f, false);
    }
    return child;
}

// Agrees to every abort. For three event types it first passes the event on, so that the partner
// can react as well.
bool CTaskComplexBeInCouple::RequestAbort(CPedEntity* ped, AbortUrgency, const CEvent* event)
{
    if (event && partner && partner->mind && event->UsesDecisionTables()) {
        const int32_t type = event->TypeId();
        if (type == 9 || type == 31 || type == 15) {
            // Only events of the editable kind use decision tables.
            auto* editable = const_cast<CEventEditableResponse*>(static_cast<const CEventEditableResponse*>(event));
            // The event belongs to the caller, so the flag is cleared only round the post to the
            // partner and then put back.
            const uint8_t kept = editable->isFirstHand;
            editable->isFirstHand = 0;
            partner->mind->eventQueue.Post(*event, 0);
            editable->isFirstHand = kept;
        }
    }
    CancelArms(ped);
    return true;
}

// ---- Walking beside the partner ----

CTaskComplexWalkAlongside::CTaskComplexWalkAlongside(CPedEntity* other, float distance) : maxDistance(distance)
{
    TrackRef(partner, other);
}

CTaskComplexWalkAlongside::~CTaskComplexWalkAlongside() { UntrackRef(partner); }

CTask* CTaskComplexWalkAlongside::SeekChild() const
{
    return new CTaskComplexSeekEntityOffset(CSeekTargetPointOffset(offset), partner, 50000, 1000, 0.5f, 5.0f, 0.0f,
                                            2.0f, 7, 0);
}

// A ped sitting in a vehicle has to get out before it can seek the partner.
CTask* CTaskComplexWalkAlongside::MakeFirstChild(CPedEntity* ped)
{
    if (!partner)
        return nullptr;
    if (ped->IsInVehicle() && ped->vehicle)
        return new CTaskComplexGetOutOfCar(ped->vehicle, 0, 0, true, false);
    return SeekChild();
}

// Alternates between the seek and a short hold: a finished seek gives the hold, and types 203 and
// 704 lead back to a seek. Other types end the task.
CTask* CTaskComplexWalkAlongside::MakeNextChild(CPedEntity*)
{
    if (!partner || !child)
        return nullptr;
    switch (child->GetTypeId()) {
    case 203:
    case 704:
        return SeekChild();
    case kSeekType:
        return new CTaskSimpleHoldStill(10, 0, 0, 8.0f);
    default:
        return nullptr;
    }
}

// Moves the speed one step towards what SetMoveAnimSpeed would choose. That call overwrites
// walk->speed, so the current value is saved first, and the flag is lifted for the call and then
// restored. A gap of up to 0.013 snaps: 1.00 against 1.01 becomes 1.01, which stops the speed
// swinging round its goal. The walk must not be null.
void CTaskComplexWalkAlongside::StepTowardNaturalSpeed(CPedEntity* ped, CAnimBlendAssociation* walk)
{
    const float current = walk->speed;
    const bool kept = ped->HasPedFlag(PED_FLAG2_NO_ANIM_SPEED);
    ped->SetPedFlag(PED_FLAG2_NO_ANIM_SPEED, false);
    ped->SetMoveAnimSpeed(walk);
    ped->SetPedFlag(PED_FLAG2_NO_ANIM_SPEED, kept);
    const float natural = walk->speed;
    if (std::fabs(natural - current) <= 0.013f)
        walk->speed = natural;
    else
        walk->speed = current + (natural > current ? kSpeedStep : -kSpeedStep);
}

CTask* CTaskComplexWalkAlongside::SuperviseChild(CPedEntity* ped)
{
    if (!partner) {
        // With the partner gone, the child is kept until it accepts the abort.
        if (!child || child->RequestAbort(ped, ABORT_URGENCY_URGENT, nullptr))
            return nullptr;
        return child;
    }
    if (GroundDistanceSq(ped->GetPosition(), partner->GetPosition()) > maxDistance * maxDistance)
        return nullptr;
    if (!child || child->GetTypeId() != kSeekType)
        return child;

    auto* seek = static_cast<CTaskComplexSeekEntityOffset*>(child);
    // Copied on every pass, because the couple task may have changed the side since the seek was
    // made.
    seek->point.offset = offset;
    seek->approachDistance = 3.0f;

    bool ownChanged = false;
    bool partnerChanged = false;
    CPedTaskManager& tasks = ped->mind->taskManager;
    auto* goTo = static_cast<CTaskSimpleReachPoint*>(tasks.FindCurrentTaskOfType(900));
    if (goTo && !tasks.FindCurrentTaskOfType(906)) {
        const CPlacementMatrix& leaderMatrix = partner->GetFullMatrix();
        CVec3 spot = MultiplyPoint(leaderMatrix, offset);
        const CVec3& forward = leaderMatrix.forward;
        const int32_t mode = GoToMoveMode(partner);
        CAnimBlendAssociation* walk = WalkAnim(ped);
        // Pacing applies only when the partner moves in mode 4, 6 or 7 and this ped is behind its
        // spot, which a negative dot product along the leader's forward shows.
        if ((mode == 4 || mode == 6 || mode == 7) && CVec3::Dot(ped->GetPosition() - spot, forward) < 0.0f && walk) {
            CAnimBlendAssociation* partnerWalk = WalkAnim(partner);
            // Measured before the spot is moved, so the pace depends on the true gap. Leader at
            // the origin facing +y, offset (1.05, 0, 0), ped at (1.05, -1): the squared gap is 1,
            // so the target moves on to (1.05, 2), and the ped speeds up while the leader slows
            // down.
            const float s2 = GroundDistanceSq(ped->GetPosition(), spot);
            if (s2 < 2.0f)
                spot = spot + forward * 2.0f;
            if (s2 < kPaceNearSq) {
                walk->speed = Clamp(walk->speed - kSpeedStep, kMinWalkSpeed, kMaxWalkSpeed);
                if (partnerWalk)
                    partnerWalk->speed = Clamp(partnerWalk->speed + kSpeedStep, kMinWalkSpeed, kMaxWalkSpeed);
            } else if (s2 > kPaceNearSq) {
                walk->speed = Clamp(walk->speed + kSpeedStep, kMinWalkSpeed, kMaxWalkSpeed);
                if (partnerWalk)
                    partnerWalk->speed = Clamp(partnerWalk->speed - kSpeedStep, kMinWalkSpeed, kMaxWalkSpeed);
            } else {
                StepTowardNaturalSpeed(ped, walk);
                if (partnerWalk)
                    StepTowardNaturalSpeed(partner, partnerWalk);
            }
            ownChanged = true;
            partnerChanged = partnerWalk != nullptr;
        }
        goTo->Retarget(spot, 0.5f);
    }
    // Rewritten on each pass that gets here, so a ped whose speed was not adjusted this time goes
    // back to normal speed handling.
    ped->SetPedFlag(PED_FLAG2_NO_ANIM_SPEED, ownChanged);
    partner->SetPedFlag(PED_FLAG2_NO_ANIM_SPEED, partnerChanged);

    // The abort request comes last because it acts on the child; it is made only once the ped is
    // within 2 units and stuck for more than 8 frames.
    if (GroundDistanceSq(ped->GetPosition(), partner->GetPosition()) < 4.0f && ped->mind->stuckFrames > 8 &&
        child->RequestAbort(ped, ABORT_URGENCY_URGENT, nullptr)) {
        const CVec3 gap = partner->GetPosition() - ped->GetPosition();
        offset = CVec3(gap.x, gap.y, 0.0f);
        return new CTaskSimpleHoldStill(10, 0, 0, 8.0f);
    }
    return child;
}

// ---- Waiting for the partner ----

CTaskComplexWaitForPartner::CTaskComplexWaitForPartner(CPedEntity* other, float arrival, int32_t waitMs, uint8_t face)
    : arrivalDistance(arrival), waitTime(waitMs), facePartner(face)
{
    TrackRef(partner, other);
}

CTaskComplexWaitForPartner::~CTaskComplexWaitForPartner() { UntrackRef(partner); }

CTask* CTaskComplexWaitForPartner::Duplicate() const
{
    return new CTaskComplexWaitForPartner(partner, arrivalDistance, waitTime, facePartner);
}

CTask* CTaskComplexWaitForPartner::MakeFirstChild(CPedEntity*)
{
    if (!partner)
        return nullptr;
    waitTimer.Start(waitTime);
    return new CTaskSimpleHoldStill(999999, 0, 0, 8.0f);
}

CTask* CTaskComplexWaitForPartner::SuperviseChild(CPedEntity* ped)
{
    if (!partner)
        return nullptr;
    if (!partner->IsLiving()) {
        // The ped is told of the death through its own event queue before the wait ends.
        CEventDeadBody body(partner, 0, static_cast<int32_t>(CFrameClock::gameTimeMs));
        body.responseTaskType = 600;
        ped->mind->eventQueue.Post(body, 0);
        return nullptr;
    }
    if (waitTimer.IsDone())
        return nullptr;
    // Where the partner should stand beside this ped: its walking offset put through this ped's
    // matrix. Without a walking task the spot is the partner's own position, so the distance is 0
    // and any positive arrival distance ends the wait.
    CVec3 spot = partner->GetPosition();
    if (partner->mind)
        if (const auto* walk =
                static_cast<const CTaskComplexWalkAlongside*>(partner->mind->FindTaskInPrimaryChains(1208)))
            spot = MultiplyPoint(ped->GetFullMatrix(), walk->offset);
    if ((partner->GetPosition() - spot).LengthSquared() < arrivalDistance * arrivalDistance)
        return nullptr;
    if (facePartner && frames == 0) {
        const CVec3 toward = partner->GetPosition() - ped->GetPosition();
        ped->desiredHeading = WrapAngleRadians(DirectionAngleRadians(toward.x, toward.y, 0.0f, 0.0f));
    }
    // Runs from 0 to 10 and wraps, so the heading is refreshed on one pass in eleven.
    frames = frames >= 10 ? 0 : frames + 1;
    return child;
}
