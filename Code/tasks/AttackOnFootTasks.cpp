/*
 * Drives a ped's attack on another ped on foot, by hand-to-hand fighting in one task and by
 * shooting in the other. Each task runs one child at a time, and the children are told apart by
 * number. MakeFirstChild picks the opening child, MakeNextChild picks a follow-up from the type of
 * the current one, and SuperviseChild watches the running child and may swap it or steer it.
 * BuildChild turns a number into a task and also resets the timers that go with it, so building a
 * child changes state. The shooting task adds a cached line-of-fire test, cover, strafing and an
 * approach that closes in the longer it goes on without a shot.
 */
#include "Code/tasks/AttackOnFootTasks.h"

#include <algorithm>
#include <cmath>

#include "Code/Core/CurrentArea.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/FrameStats.h"
#include "Code/Core/GameRandom.h"
#include "Code/Core/PlacementMatrix.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/WorldGrid.h"
#include "Code/ai/CoverPoints.h"
#include "Code/ai/Event.h"
#include "Code/ai/EventTypes.h"
#include "Code/ai/PedMind.h"
#include "Code/ai/PedSquad.h"
#include "Code/ai/PlayerSightings.h"
#include "Code/gameplay/WantedState.h"
#include "Code/objects/WeaponData.h"
#include "Code/peds/PedEntity.h"
#include "Code/tasks/AimAndFireTask.h"
#include "Code/tasks/CrouchTasks.h"
#include "Code/tasks/FaceExpressionTasks.h"
#include "Code/tasks/FaceTargetTasks.h"
#include "Code/tasks/FightTasks.h"
#include "Code/tasks/HoldStillTasks.h"
#include "Code/tasks/MeleeData.h"
#include "Code/tasks/ReachPointTasks.h"
#include "Code/tasks/SeekEntityTasks.h"
#include "Code/tasks/SmallTasks.h"
#include "Code/tasks/TaskLists.h"
#include "Code/tasks/UseGunTask.h"
#include "Code/tasks/WeaponReactionTasks.h"

namespace {

// The attack reads a held cover place by its kind byte: beside an upright object (1) or a parked car (2) it steps
// out to shoot; a free place or a cover-point effect is a plain point (0).
uint8_t SideOf(const CCoverPlace* place)
{
    return place && (place->kind == CCoverPlace::KIND_OBJECT || place->kind == CCoverPlace::KIND_CAR) ? place->kind : 0;
}

constexpr int32_t kFlagNoAdvance = 22;          // flag word 1: the ped keeps its ground
constexpr int32_t kFlagNoCoverCrouch = 24;      // flag word 1
constexpr int32_t kSightingMeleeAttack = 19;
constexpr int32_t kBoneChest = 5;
constexpr uint32_t kThrownWeapon = 0x100;

constexpr int32_t kSpeechFighting = 89;
constexpr int32_t kSpeechAdvance = 144;
constexpr int32_t kSpeechCoverCrouch = 85;
constexpr int32_t kSpeechMoving = 65;
constexpr int32_t kSpeechShooting = 207;
constexpr int32_t kSpeechCopFew = 199;
constexpr int32_t kSpeechChase = 43;
constexpr int32_t kSpeechChaseReply = 44;

constexpr float kHoldBlend = 8.0f;

uint32_t Now() { return CFrameClock::gameTimeMs; }

bool StaysInPlace(const CPedEntity* ped) { return ped->HasPedFlag(PED_FLAG_STAY_IN_PLACE); }
bool NoAdvance(const CPedEntity* ped) { return ped->HasPedFlag(kFlagNoAdvance); }
bool TargetInWater(const CPedEntity* target) { return target->HasPhys(PHYS_IN_WATER); }
bool InSquad(const CPedEntity* ped) { return FindSquadOfPed(ped) != nullptr; }

const CWeaponData& WeaponOf(const CPedEntity* ped)
{
    return CWeaponData::Get(ped->CurrentWeaponType(), ped->CurrentWeaponSkill());
}
bool HoldsThrownWeapon(const CPedEntity* ped) { return (WeaponOf(ped).flags & kThrownWeapon) != 0; }
bool HasGun(const CPedEntity* ped) { return !ped->CurrentWeapon().IsMelee(); }

// Blends the ped to its idle with a hold-still step performed once in place, before a timed wait.
void SettleToIdle(CPedEntity* ped)
{
    CTaskSimpleHoldStill settle(0, 0, 0, kHoldBlend);
    settle.Perform(ped);
}

// Both attack tasks chase through this helper and vary only the radius at which the ped counts as
// arrived.
CTask* SeekEntity(CWorldEntity* entity, float radius)
{
    return new CTaskComplexSeekEntityPosition(CSeekPosCalculatorEntity(), entity, 50000, 1000, radius, 2.0f, 0.0f,
                                              2.0f, 6, CTaskComplexSeekEntity::SEEK_TIRED_ON_GIVE_UP |
                                                           CTaskComplexSeekEntity::SEEK_FACE_ON_ARRIVAL);
}

float HorizontalDistance(const CVec3& a, const CVec3& b) { return (a - b).Length2D(); }

bool LineClear(const CVec3& from, const CVec3& to)
{
    return CWorldGrid::IsLineClear(from, to, true, true, false, true, false, true);
}

} // namespace

// ---- CTaskComplexFightPedOnFoot ----

CTaskComplexFightPedOnFoot::CTaskComplexFightPedOnFoot(CPedEntity* targetPed) { RetargetRef(target, targetPed); }

// Both ends of the task's life go through RetargetRef instead of a plain assignment. The target
// can be null while the task lives, which is why the child methods test it before use.
CTaskComplexFightPedOnFoot::~CTaskComplexFightPedOnFoot() { RetargetRef(target, nullptr); }

// Returns whether the target is within attack range, and also refreshes attackRange, chaseDistance
// and targetPosition, which other methods read afterwards. It dereferences target, so callers must
// have checked it for null.
bool CTaskComplexFightPedOnFoot::RefreshRange(CPedEntity* ped)
{
    // The reach follows the style of the fight running in the secondary slot. With no such fight,
    // or no mind, the unarmed style supplies it.
    const CTaskSimpleFight* fight = ped->mind ? static_cast<CTaskSimpleFight*>(ped->mind->SecondaryTask1016()) : nullptr;
    attackRange = CTaskSimpleFight::Combo(fight ? static_cast<int32_t>(fight->style) : static_cast<int32_t>(CTaskSimpleFight::STYLE_UNARMED)).range;
    chaseDistance = kChaseDistance;
    targetPosition = target->GetPosition();
    return (targetPosition - ped->GetPosition()).LengthSquared() <= attackRange * attackRange;
}

// waitStart is cleared by each choice except 202, so it measures one unbroken run of waits.
CTask* CTaskComplexFightPedOnFoot::BuildChild(int32_t type, CPedEntity* ped)
{
    switch (type) {
    case 202:
        SettleToIdle(ped);
        // Only the first wait of a run stamps the clock. If it starts at 10000, the next 100 ms
        // wait leaves the value at 10000, so MakeNextChild sees the total time waited and not just
        // the last slice.
        if (waitStart == -1)
            waitStart = static_cast<int32_t>(Now());
        return new CTaskSimpleTimedWait(100);
    case 203:
        waitStart = -1;
        return new CTaskSimpleHoldStill(2000, 0, 0, kHoldBlend);
    case 244: {
        waitStart = -1;
        auto* list = new CTaskComplexTaskList;
        if (list) {
            list->AddStep(new CTaskComplexFaceTarget(target, 0.5f, 0.2f));
            list->AddStep(new CTaskSimpleRudeGesture);
        }
        return list;
    }
    case 907:
        waitStart = -1;
        return SeekEntity(target, 1.0f);
    case 1019:
        waitStart = -1;
        return new CTaskSimpleFightControl(target, static_cast<int32_t>(fightHeading), chaseDistance);
    default:
        waitStart = -1;
        return nullptr;
    }
}

// The range test comes first, so a ped that stays in place still fights a target already within
// reach. Refreshing here also fills chaseDistance before a fight child is built with it.
CTask* CTaskComplexFightPedOnFoot::MakeFirstChild(CPedEntity* ped)
{
    CPlayerSightings::Offer(kSightingMeleeAttack, ped);
    if (!target)
        return nullptr;
    if (RefreshRange(ped))
        return BuildChild(1019, ped);
    return BuildChild(StaysInPlace(ped) ? 202 : 907, ped);
}

CTask* CTaskComplexFightPedOnFoot::MakeNextChild(CPedEntity* ped)
{
    if (!target || !child)
        return nullptr;
    switch (child->GetTypeId()) {
    case 202:
        if (RefreshRange(ped))
            return BuildChild(1019, ped);
        if (!StaysInPlace(ped))
            return BuildChild(907, ped);
        // A ped that may not move waits in 100 ms slices for the target to come into reach, and
        // gives up with null once the whole run exceeds kStayWaitMs.
        if (static_cast<int32_t>(Now()) - waitStart > kStayWaitMs) {
            waitStart = -1;
            return nullptr;
        }
        return BuildChild(202, ped);
    case 203:
    case 244:
        // The gesture is made once. While the target remains in the water the ped then repeats
        // hold-still steps, and when it leaves the opening choice is made afresh.
        if (TargetInWater(target))
            return BuildChild(203, ped);
        return MakeFirstChild(ped);
    // No range test is needed after a seek: if the target has moved off meanwhile, SuperviseChild
    // breaks off the fight and starts another chase.
    case 907:
        return BuildChild(1019, ped);
    case 1019:
        if (StaysInPlace(ped))
            return BuildChild(202, ped);
        // In reach, the ped pauses for one short wait before the next bout, because the 202 case
        // above starts a new fight when the range still holds.
        return BuildChild(RefreshRange(ped) ? 202 : 907, ped);
    default:
        return nullptr;
    }
}

CTask* CTaskComplexFightPedOnFoot::SuperviseChild(CPedEntity* ped)
{
    ped->Speak(kSpeechFighting);
    if (!target || target->health <= 0.0f)
        return nullptr;
    if (!child)
        return child;
    const bool down = TargetInWater(target);
    // The running child must agree to stop first. If it refuses, it stays in charge and the switch
    // is tried again on a later call, provided the condition still holds.
    const auto replaceWith = [&](int32_t type) -> CTask* {
        if (!child->RequestAbort(ped, ABORT_URGENCY_URGENT, nullptr))
            return child;
        return BuildChild(type, ped);
    };
    switch (child->GetTypeId()) {
    case 202:
    case 907:
        if (down)
            return replaceWith(244);
        return RefreshRange(ped) ? replaceWith(1019) : child;
    case 203:
    case 244:
        return down ? child : replaceWith(1019);
    case 1019:
        if (down)
            return replaceWith(244);
        // Called only for the values it refreshes. A fight begins at attackRange but is broken off
        // at chaseDistance, so the two limits are separate.
        RefreshRange(ped);
        if ((targetPosition - ped->GetPosition()).Length() > chaseDistance)
            return replaceWith(StaysInPlace(ped) ? 202 : 907);
        return child;
    default:
        return child;
    }
}

// ---- CTaskComplexShootPedOnFoot ----

CTaskComplexShootPedOnFoot::CTaskComplexShootPedOnFoot(CPedEntity* targetPed, uint32_t behaviour, int32_t crouchMs,
                                                       int32_t crouchPercent, uint8_t cover, uint8_t instantAim)
    : behaviourFlags(behaviour), crouchDuration(crouchMs), crouchChance(crouchPercent), coverMode(cover),
      snapArms(instantAim)
{
    RetargetRef(target, targetPed);
}

CTaskComplexShootPedOnFoot::~CTaskComplexShootPedOnFoot() { RetargetRef(target, nullptr); }

// Plain requests are always refused. An urgent one is refused only when it comes from an event of
// type 31 whose ped is the current target; an urgent request without an event goes on to the base
// class.
bool CTaskComplexShootPedOnFoot::RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event)
{
    if (urgency == ABORT_URGENCY_ASK)
        return false;
    if (urgency == ABORT_URGENCY_URGENT && event && event->TypeId() == 31 && target &&
        static_cast<const CEventKind31*>(event)->ped.Get() == target)
        return false;
    return CTaskComplex::RequestAbort(ped, urgency, event);
}

// Traces are cached through two timestamps, where zero means no such result is held. A clear
// result is reused for the whole period however far the peds move, while a blocked one lasts only
// as long as both peds stay near where they were. Storing one result clears the other.
bool CTaskComplexShootPedOnFoot::HasLineOfFire(CPedEntity* ped)
{
    if (!target)
        return false;
    // Inside an area, or in the listed cases with a player target, results live 5 seconds instead
    // of 10. The allowed movement then drops from 3 units to 2, unless loadLevel is 2; the
    // tolerances are squared, hence 9 and 4.
    const bool shortCache = ped->m_area != 0 ||
                            (target->IsPlayerType() && (currentArea != 0 || ped->creatorKind == PED_CREATOR_MISSION));
    uint32_t period = 10000;
    float tolerance2 = 9.0f;
    if (shortCache) {
        period = 5000;
        tolerance2 = CFrameStats::ms_stats.loadLevel == 2 ? 9.0f : 4.0f;
    }
    const uint32_t now = Now();
    if (lastClearTime != 0 && now - lastClearTime < period)
        return true;
    const CVec3 pedPos = ped->GetPosition();
    const CVec3 targetPos = target->GetPosition();
    // For a block traced at 20000 with the long period, calls up to 30000 return false without a
    // trace. If either ped moves more than 3 units from its stored position, the line is traced
    // again at once.
    if (lastBlockedTime != 0 && now - lastBlockedTime <= period &&
        (targetPos - targetPositionAtBlock).LengthSquared() <= tolerance2 &&
        (pedPos - pedPositionAtBlock).LengthSquared() <= tolerance2)
        return false;

    CVec3 from(0.0f, 0.0f, 0.0f);
    // A crouching ped traces from just above its position instead of from its chest bone, so the
    // same spot can give a different answer standing and crouched.
    if (ped->HasPedFlag(PED_FLAG_CROUCHING))
        from = pedPos + CVec3(0.0f, 0.0f, 0.25f);
    else
        ped->TransformByBone(from, kBoneChest, false);
    CVec3 to(0.0f, 0.0f, 0.0f);
    target->TransformByBone(to, kBoneChest, false);
    // The target's own vehicle must not block the line to it.
    CWorldEntity* vehicle = target->IsInVehicle() ? reinterpret_cast<CWorldEntity*>(target->vehicle) : nullptr;
    const uint64_t savedFlags = vehicle ? vehicle->m_flags : 0;
    if (vehicle)
        vehicle->m_flags &= ~uint64_t{1};
    const bool clear = CWorldGrid::IsLineClear(from, to, true, true, false, true, false, true);
    // The whole flag word goes back before either result is returned, so the cleared bit lasts
    // only for this one trace.
    if (vehicle)
        vehicle->m_flags = savedFlags;
    if (clear) {
        lastClearTime = now;
        lastBlockedTime = 0;
        return true;
    }
    lastBlockedTime = now;
    lastClearTime = 0;
    pedPositionAtBlock = pedPos;
    targetPositionAtBlock = targetPos;
    return false;
}

// True when the ped stands in the way of its squad leader's shots. A ped without a squad, or one
// that is itself the leader, never counts as in the way.
bool CTaskComplexShootPedOnFoot::InLeadersLineOfFire(CPedEntity* ped) const
{
    const CPedSquad* squad = FindSquadOfPed(ped);
    const CPedEntity* leader = squad ? squad->LeaderPed() : nullptr;
    if (!leader || leader == ped || !target)
        return false;
    // Between the leader and the target, within a unit of the line the leader shoots along.
    const CVec3 from = leader->GetPosition();
    const CVec3 line = target->GetPosition() - from;
    const float length2 = line.LengthSquared();
    // Leader and target at the same point leave no line to project on, and the division below
    // would be by zero.
    if (length2 <= 0.0f)
        return false;
    // t is how far along the line the ped stands, from 0 at the leader to 1 at the target. With
    // the leader at (0,0), the target at (10,0) and the ped at (4,0.5), t is 40/100 = 0.4, the
    // nearest point is (4,0) and the squared distance 0.25 is below 1, so the ped is in the way.
    // At (12,0) t is 1.2 and it is not.
    const float t = CVec3::Dot(ped->GetPosition() - from, line) / length2;
    if (t <= 0.0f || t >= 1.0f)
        return false;
    const CVec3 nearest = from + line * t;
    return (ped->GetPosition() - nearest).LengthSquared() < 1.0f;
}

CTask* CTaskComplexShootPedOnFoot::SeekTarget(float radius) const { return SeekEntity(target, radius); }

// How closely the ped approaches depends on the time since approachStart, which MakeNextChild sets
// and clears. Zero means no approach is being timed and gives the widest radius.
CTask* CTaskComplexShootPedOnFoot::BuildApproach(CPedEntity* ped)
{
    const uint32_t d = approachStart != 0 ? Now() - approachStart : 0;
    CTask* task = nullptr;
    if (d < 3000) {
        task = SeekTarget(6.0f);
    } else if (d <= 8000) {
        // The radius shrinks evenly from 6 to 1 between 3 and 8 seconds. At 5500 ms it is 6 - 5 *
        // 2500 / 5000 = 3.5.
        task = SeekTarget(6.0f - 5.0f * static_cast<float>(d - 3000) / 5000.0f);
    } else {
        // A point beside the target, square to the line from the ped, on the left first.
        const CVec3 t = target->GetPosition();
        CVec3 dir = t - ped->GetPosition();
        dir.z = 0.0f;
        dir.MakeUnit();
        // The line is flattened first, so both points lie at the target's height. For a direction
        // of (1,0) the offset is (0,1.5), one and a half units to the left.
        const CVec3 side(-dir.y * 1.5f, dir.x * 1.5f, 0.0f);
        const CVec3 points[2] = {t + side, t - side};
        for (const CVec3& p : points)
            if (CWorldGrid::IsLineClear(t, p, true, true, false, true, false)) {
                task = new CTaskComplexReachPointAndWait(6, p, 0, 0, 0.5f, 2.0f);
                break;
            }
        // Neither side point could be reached in a clear line from the target, so the ped walks
        // right up to it.
        if (!task)
            task = SeekTarget(1.0f);
    }
    // A ped of type 6 chooses its line by the number of pursuers, and a missing wanted record
    // counts as few. The target is asked to answer only if Speak returned zero or more.
    if (target->IsPlayerType()) {
        if (ped->pedType == 6) {
            const CWantedState* wanted = target->playerData ? target->playerData->wanted : nullptr;
            const bool few = !wanted || wanted->pursuerCount < 2;
            if (ped->Speak(few ? kSpeechCopFew : kSpeechChase) >= 0)
                target->Speak(kSpeechChaseReply, 3500);
        } else if (InSquad(ped)) {
            ped->Speak(kSpeechChase);
        }
    }
    return task;
}

// Building 1020 is more than construction: it restarts childTime, and for aimed weapons sets the
// time to stop and uses up snapArms. SuperviseChild relies on these values.
CTask* CTaskComplexShootPedOnFoot::BuildChild(int32_t type, CPedEntity* ped)
{
    switch (type) {
    case 202:
        SettleToIdle(ped);
        return new CTaskSimpleTimedWait(100);
    case 203:
        return new CTaskSimpleHoldStill(20000, 0, 0, kHoldBlend);
    case 415:
        return new CTaskSimpleCrouch(CTaskSimpleCrouch::MODE_COWER, crouchDuration, -1);
    case 907:
        return BuildApproach(ped);
    case 1020: {
        CTask* task;
        if (HoldsThrownWeapon(ped)) {
            task = new CTaskSimpleAimAndThrow(target, nullptr);
        } else {
            // Without a line of fire the ped still raises its gun, but with a pattern that only
            // aims.
            const int32_t pattern = HasLineOfFire(ped) ? AIMFIRE_REPEATED_BURSTS : AIMFIRE_AIM_ONLY;
            auto* aim = new CTaskSimpleAimAndFire(target, nullptr, nullptr, pattern, 5, -1);
            if (aim)
                aim->snapArms = snapArms;
            // The flag serves one aiming child only; later ones start with it cleared.
            snapArms = 0;
            stopAimingTime = Now() + 4000 + static_cast<uint32_t>(GameRandomBelow(4000));
            if (InSquad(ped))
                ped->Speak(kSpeechShooting);
            task = aim;
        }
        // childTime lets SuperviseChild judge how long the shooting has lasted. Clearing
        // lastBlockedTime drops a cached block, so the next line-of-fire test traces again, while
        // a cached clear result is kept.
        childTime = Now();
        lastBlockedTime = 0;
        return task;
    }
    default:
        return nullptr;
    }
}

// On success the ped keeps the cover point, so that ChooseAfterShooting can use it later. On
// failure the point is released and null tells the caller to choose something else. The target
// must not be null.
CTask* CTaskComplexShootPedOnFoot::TakeCoverAt(CPedEntity* ped, bool searchFarSide, bool limitToRange)
{
    const CVec3 threat = target->GetPosition();
    // The old point is released before the search overwrites the pointer that holds it.
    ped->ReleaseCoverPoint();
    ped->coverPoint = CCoverPoints::FindForPed(ped, threat, searchFarSide);
    CVec3 spot;
    // With limitToRange the spot must lie within three quarters of weapon range of the threat: for
    // a range of 40, at most 30 units away on the ground. The path to the spot must also be clear,
    // traced from one unit above it.
    if (ped->coverPoint && CCoverPoints::GetCoverPosition(ped->coverPoint, ped, threat, spot) &&
        (!limitToRange || HorizontalDistance(spot, threat) <= WeaponOf(ped).targetRange * 0.75f) &&
        LineClear(spot + CVec3(0.0f, 0.0f, 1.0f), ped->GetPosition())) {
        if (limitToRange && InSquad(ped))
            ped->Speak(kSpeechMoving);
        if (ped->mind)
            ped->mind->StartCrouching(6000);
        return new CTaskSimpleReachPoint(6, spot, 0.5f, true);
    }
    ped->ReleaseCoverPoint();
    return nullptr;
}

CTask* CTaskComplexShootPedOnFoot::MakeFirstChild(CPedEntity* ped)
{
    approachStart = 0;
    if (!target)
        return nullptr;
    const float d = (target->GetPosition() - ped->GetPosition()).Length();
    // Cover is tried about half the time, and only if coverMode allows it. An armed target
    // justifies it beyond 6 units, any other target only beyond 30.
    if (!StaysInPlace(ped) && (GameRandom() & 1) == 1 && coverMode > 0 && (d > 30.0f || (HasGun(target) && d > 6.0f)))
        if (CTask* cover = TakeCoverAt(ped, false, false))
            return cover;
    const float range = WeaponOf(ped).targetRange;
    const bool lineOfFire = HasLineOfFire(ped);
    // Comparing squares, this asks whether the target is beyond half the weapon range, so with a
    // range of 30 the ped closes in from anything over 15.
    if (d * d > range * range * 0.25f || !lineOfFire) {
        if (!StaysInPlace(ped) && !NoAdvance(ped))
            return BuildChild(907, ped);
        // A ped that may not advance waits if it has a line of fire, and MakeNextChild lets it
        // shoot once the target is within full range. With no line, an aimed weapon gets the 1020
        // child, which then only aims.
        return BuildChild(lineOfFire || HoldsThrownWeapon(ped) ? 202 : 1020, ped);
    }
    return BuildChild(1020, ped);
}

// Steps out from beside an object to the left, or from beside a car to the right, and shoots on
// the way.
CTask* CTaskComplexShootPedOnFoot::CoverAimChild(CPedEntity* ped, uint8_t kind)
{
    auto* aim = new CTaskSimpleAimAndFire(target, nullptr, nullptr, AIMFIRE_REPEATED_BURSTS, 5, -1);
    if (aim)
        aim->snapArms = snapArms;
    snapArms = 0;
    const uint32_t now = Now();
    stopAimingTime = now + 5000;
    childTime = now;
    // The step out lasts 2.5 seconds. strafeFlip then makes SuperviseChild reverse the direction
    // for another 2.5, which together match the 5 seconds until stopAimingTime.
    strafeUntil = now + 2500;
    strafeDirection = kind == 1 ? STRAFE_LEFT : STRAFE_RIGHT;
    strafeFlip = 1;
    if (ped->mind)
        ped->mind->StopCrouching();
    return aim;
}

CTask* CTaskComplexShootPedOnFoot::AfterShooting(CPedEntity* ped)
{
    // The choice must come first: it may take or release cover, and the crouch test below reads
    // the cover point it leaves behind. Beside an object or a car the extra crouch is skipped, as
    // CoverAimChild stands the ped up.
    CTask* next = ChooseAfterShooting(ped);
    // Whatever comes next, the ped may crouch meanwhile.
    if ((GameRandom() & 1) && coverMode > 0 && !ped->HasPedFlag(kFlagNoCoverCrouch) &&
        !(ped->coverPoint && (SideOf(ped->coverPoint) == 1 || SideOf(ped->coverPoint) == 2)) && ped->mind)
        ped->mind->StartCrouching(6000);
    return next;
}

// The tests run in order of priority. Staying in place, a very close target, a distant one and a
// blocked aim return at once; after that cover, advancing and plain shooting compete, partly by
// chance.
CTask* CTaskComplexShootPedOnFoot::ChooseAfterShooting(CPedEntity* ped)
{
    const uint32_t now = Now();
    const CVec3 threat = target->GetPosition();
    const float d = (threat - ped->GetPosition()).Length();
    const float range = WeaponOf(ped).targetRange;
    if (StaysInPlace(ped)) {
        childTime = now;
        return BuildChild(202, ped);
    }
    if (d < 3.0f)
        return BuildChild(1020, ped);
    // The limit is the smaller of 80% of range and 23, and the ped then closes to the smaller of
    // 60% and 20. Range 20 gives 16 and 12; range 50 gives 23 and 20. Stopping short of the limit
    // keeps the same test from firing again straight away.
    if (d > std::min(range * 0.8f, 23.0f)) {
        if (NoAdvance(ped)) {
            childTime = now;
            return BuildChild(202, ped);
        }
        return SeekTarget(std::min(range * 0.6f, 20.0f));
    }
    if (child->GetTypeId() == 1020 && static_cast<const CTaskSimpleAimAndFire*>(child)->aimBlocked &&
        !NoAdvance(ped)) {
        ped->Speak(kSpeechAdvance);
        return SeekTarget(2.0f);
    }

    CTask* next = nullptr;
    bool coverUsable = false;
    CVec3 spot;
    // Held cover is reused only against an armed target and only if it still shields from where
    // the target is now.
    if (HasGun(target) && ped->coverPoint && CCoverPoints::IsValidAgainst(ped->coverPoint, threat.x, threat.y, threat.z) &&
        CCoverPoints::GetCoverPosition(ped->coverPoint, ped, threat, spot)) {
        coverUsable = true;
        const uint8_t kind = SideOf(ped->coverPoint);
        // Standing more than 0.75 units from its spot, the ped is no longer in cover. Giving up
        // the point lets the search below look for a new one.
        if (HorizontalDistance(spot, ped->GetPosition()) > 0.75f) {
            ped->ReleaseCoverPoint();
            coverUsable = false;
        } else if (kind == 1 || kind == 2) {
            // A place beside an object or a car: step out and shoot, then back behind it.
            if ((GameRandom() & 1) || HoldsThrownWeapon(ped)) {
                ped->ReleaseCoverPoint();
                coverUsable = false;
            } else {
                next = CoverAimChild(ped, kind);
            }
        } else {
            // At a plain cover point, with the target within 12 units, the ped ducks one time in
            // four unless a crouch is already running. Otherwise it gives up the point so that it
            // can move on.
            if (d < 12.0f && !ped->HasPedFlag(kFlagNoCoverCrouch) && (GameRandom() & 3) == 0 && ped->mind &&
                !ped->mind->taskManager.GetSecondary(CPedTaskManager::kSlotCrouch)) {
                ped->Speak(kSpeechCoverCrouch);
                next = new CTaskSimpleCrouch(CTaskSimpleCrouch::MODE_COWER, 2500, -1);
            } else {
                ped->ReleaseCoverPoint();
                coverUsable = false;
            }
        }
    }
    if (!next && !coverUsable && HasGun(target) && d > 6.0f && coverMode > 0 && (GameRandom() & 1))
        next = TakeCoverAt(ped, coverMode == 2, true);
    if (!next && d > 10.0f) {
        // One roll in four strafes forward for 2 seconds while the choice below goes on; another
        // walks 4 units closer, so from 18 units it stops at 14. The other two change nothing.
        const int32_t roll = GameRandom() & 3;
        if (roll == 1 && !NoAdvance(ped)) {
            strafeDirection = STRAFE_FORWARD;
            strafeUntil = now + 2000;
            strafeFlip = 0;
        } else if (roll == 0 && !NoAdvance(ped)) {
            ped->Speak(kSpeechAdvance);
            next = SeekTarget(d - 4.0f);
        }
    }
    // This runs whatever was chosen above, so it replaces a strafe set earlier in this method.
    if (d > 5.0f && (GameRandom() & 3) == 0)
        SteerStrafe(ped, 2.5f);
    if (!next) {
        if (HasLineOfFire(ped)) {
            next = BuildChild(1020, ped);
        } else {
            // With no shot available the ped waits, and one time in four a sidestep is set as
            // well. It shows only if shooting starts before strafeUntil, since SuperviseChild
            // applies strafes to the 1020 child alone.
            if ((GameRandom() & 3) == 0) {
                strafeDirection = (GameRandom() & 1) ? STRAFE_RIGHT : STRAFE_LEFT;
                strafeUntil = now + 2000;
                strafeFlip = 0;
            }
            childTime = now;
            next = BuildChild(202, ped);
        }
    }
    return next;
}

void CTaskComplexShootPedOnFoot::SteerStrafe(CPedEntity* ped, float distance)
{
    int8_t side = (GameRandom() & 1) ? STRAFE_RIGHT : STRAFE_LEFT;
    const CVec3 pos = ped->GetPosition();
    const CVec3 right = ped->GetFullMatrix().right;
    const float sign = side == STRAFE_RIGHT ? 1.0f : -1.0f;
    // Only the randomly picked side is traced; when it is blocked the opposite one is taken
    // without a trace of its own.
    if (!CWorldGrid::IsLineClear(pos, pos + right * (sign * distance), true, true, false, true, false))
        side = side == STRAFE_RIGHT ? STRAFE_LEFT : STRAFE_RIGHT;
    strafeDirection = side;
    strafeUntil = Now() + 2000;
    strafeFlip = 0;
}

// approachStart outlives a call only while the ped alternates between approaching and waiting
// without a shot. Its time thus adds up over several children and BuildApproach draws nearer; any
// other choice resets it.
CTask* CTaskComplexShootPedOnFoot::MakeNextChild(CPedEntity* ped)
{
    if (!target || !child)
        return nullptr;
    const uint32_t now = Now();
    bool keepApproach = false;
    CTask* next = nullptr;
    switch (child->GetTypeId()) {
    case 202:
    case 203:
        // A ped free to move goes straight back to approaching, with no line-of-fire test here,
        // because SuperviseChild ends the approach as soon as a shot makes sense.
        if (!StaysInPlace(ped) && !NoAdvance(ped)) {
            ped->Speak(kSpeechAdvance);
            keepApproach = true;
            if (approachStart == 0)
                approachStart = now;
            next = BuildChild(907, ped);
        } else if ((target->GetPosition() - ped->GetPosition()).Length() <= WeaponOf(ped).targetRange) {
            next = BuildChild(HasLineOfFire(ped) ? 1020 : 202, ped);
        } else {
            next = BuildChild(202, ped);
        }
        break;
    case 415:
        // The line is tested before the crouching flag is cleared, so a new trace starts from the
        // crouched height.
        next = BuildChild(HasLineOfFire(ped) ? 1020 : 202, ped);
        ped->SetPedFlag(PED_FLAG_CROUCHING, false);
        break;
    case 900:
        next = BuildChild(HasLineOfFire(ped) ? 1020 : 202, ped);
        break;
    case 903:
    case 907:
        if (HasLineOfFire(ped)) {
            next = BuildChild(1020, ped);
        } else {
            keepApproach = true;
            if (approachStart == 0)
                approachStart = now;
            next = BuildChild(202, ped);
        }
        break;
    case 901:
    case 1020:
    case 1021:
        next = AfterShooting(ped);
        break;
    default:
        break;
    }
    if (!keepApproach)
        approachStart = 0;
    return next;
}

CTask* CTaskComplexShootPedOnFoot::SuperviseChild(CPedEntity* ped)
{
    if (!target || target->health <= 0.0f)
        return nullptr;
    const uint32_t now = Now();
    const float d = (target->GetPosition() - ped->GetPosition()).Length();
    const bool stay = StaysInPlace(ped);

    // A decision falls due crouchDuration plus 2 seconds after the last one: with 3000 ms, no more
    // often than every 5 seconds. The time is stamped even when the roll fails, so a failed roll
    // is not repeated on the next call.
    if ((behaviourFlags & BEHAVIOUR_CROUCH_AT_INTERVALS) &&
        now > crouchDecisionTime + static_cast<uint32_t>(crouchDuration) + 2000 &&
        !ped->HasPedFlag(PED_FLAG_CROUCHING)) {
        if (d < 20.0f && GameRandomBelow(100) < crouchChance && ped->mind)
            ped->mind->StartCrouching(crouchDuration);
        crouchDecisionTime = now;
    }
    // An existing crouch is kept going this frame; its shuffle input is left to ramp.
    CTaskSimpleCrouch* crouch = ped->mind ? ped->mind->CrouchTask(true) : nullptr;
    if (crouch)
        crouch->inputFed = true;
    if (!child)
        return child;

    const int32_t type = child->GetTypeId();
    if (type == 1020) {
        auto* aim = static_cast<CTaskSimpleAimAndFire*>(child);
        const float range = WeaponOf(ped).targetRange;
        // For a range of 40, shooting stops at once beyond 40, and for a ped free to move after
        // 2.5 seconds beyond 20. Past 4 units it also stops at stopAimingTime, and a lost line of
        // fire ends it at any distance.
        const bool stopShooting = d > range || (d > range * 0.5f && !stay && now > childTime + 2500) ||
                                  (d > 4.0f && !stay && now > stopAimingTime) || !HasLineOfFire(ped);
        // The child is told to finish instead of being replaced, and MakeNextChild takes over from
        // it. The pattern test keeps this from being repeated on later calls.
        if (stopShooting && aim->firePattern != AIMFIRE_FINISH) {
            aim->firePattern = AIMFIRE_FINISH;
            aim->nextBurstTime = 0;
        }
        if (auto* gun = static_cast<CTaskSimpleUseGun*>(ped->mind ? ped->mind->UseGunTask() : nullptr)) {
            if (InSquad(ped))
                ped->Speak(kSpeechShooting);
            float x = 0.0f;
            float y = 0.0f;
            // The empty branch is deliberate in effect: with the target in the water x and y stay
            // zero, so the ped shoots without moving, whatever strafe is pending.
            if (TargetInWater(target)) {
            } else if (now < strafeUntil && !stay) {
                // Rows 0 and 1 are opposite in x, rows 2 and 3 opposite in y. Flipping the lowest
                // bit of strafeDirection therefore always reverses the movement, which the
                // strafeFlip branch depends on.
                static constexpr float kStrafe[4][2] = {{-1.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, -1.0f}, {0.0f, 1.0f}};
                x = kStrafe[strafeDirection & 3][0];
                y = kStrafe[strafeDirection & 3][1];
            } else if (d < 4.0f && !stay) {
                y = 1.0f;
            } else if (strafeFlip) {
                strafeDirection = static_cast<int8_t>(strafeDirection ^ 1);
                strafeFlip = 0;
                strafeUntil = now + 2500;
            }
            // A standing ped moves through the gun task, a crouched one through its crouch task,
            // so only one of them gets the input.
            if (!crouch) {
                gun->SetMoveVector(x, y);
            } else if (strafeDirection == STRAFE_FORWARD || strafeDirection == STRAFE_BACK) {
                crouch->SetMoveInput(x, y);
            } else if (now - crouchMoveTime >= 3000) {
                // Sideways input while crouched is passed on in a single call at least 3 seconds
                // after the last; the calls between send zero.
                crouchMoveTime = now;
                crouch->SetMoveInput(x, y);
            } else {
                crouch->SetMoveInput(0.0f, 0.0f);
            }
        }
        return child;
    }
    if (type == 907) {
        bool close = false;
        if (!stay) {
            const float range = WeaponOf(ped).targetRange;
            // A negative dot product means the target moves against the way the ped faces. Facing
            // (0,1) with a target speed of (0,-0.1) gives -0.1, so the target counts as coming
            // nearer.
            const bool towards = CVec3::Dot(target->moveSpeed, ped->GetFullMatrix().forward) < 0.0f;
            close = d <= range * 0.5f && (towards || now - childTime > 2000);
        }
        // Standing in the leader's line ends the approach even without a shot, and the new child
        // then only aims if the line is blocked. The other reasons each need a line of fire; a ped
        // that stays in place needs nothing more, whatever the distance.
        if (InLeadersLineOfFire(ped) || ((close || stay) && HasLineOfFire(ped)) ||
            (TargetInWater(target) && HasLineOfFire(ped)))
            return BuildChild(1020, ped);
        if (InSquad(ped))
            ped->Speak(kSpeechMoving);
    }
    return child;
}
