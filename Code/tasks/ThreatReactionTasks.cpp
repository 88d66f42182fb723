/*
 * Plays out three ped reactions as sequences of child tasks. MakeFirstChild opens the sequence,
 * MakeNextChild picks the following step from the type id of the child held so far, and
 * SuperviseChild can keep, redirect or drop the running one; null means there is no further step.
 * The two gun reactions share their opening: a wait, leaving the vehicle if seated, then turning
 * to face a ped. The other peds are held through tracked pointers, registered in the constructors
 * and released in the destructors, and a step may find them null.
 */
#include "Code/tasks/ThreatReactionTasks.h"

#include <cmath>

#include "Code/Core/GameRandom.h"
#include "Code/Core/GeneralMaths.h"
#include "Code/Core/WorldEntity.h"
#include "Code/objects/WeaponData.h"
#include "Code/paths/CarExitTasks.h"
#include "Code/peds/PedEntity.h"
#include "Code/peds/PedStats.h"
#include "Code/scene/PedIk.h"
#include "Code/tasks/AimAndFireTask.h"
#include "Code/tasks/AnimTasks.h"
#include "Code/tasks/FleeTasks.h"
#include "Code/tasks/HoldStillTasks.h"
#include "Code/tasks/NamedAnimTasks.h"
#include "Code/tasks/ReachPointTasks.h"
#include "Code/tasks/RoamTasks.h"
#include "Code/tasks/SignalTasks.h"
#include "Code/tasks/SmallTasks.h"
#include "Code/tasks/TaskSaveRecord.h"

namespace {

// These must equal what the child classes return from GetTypeId. An id that does not match falls
// into the default case of MakeNextChild and ends the sequence there.
constexpr int32_t kWaitType = 202;
constexpr int32_t kHoldStillType = 203;
constexpr int32_t kAnimType = 400;
constexpr int32_t kCowerType = 412;
constexpr int32_t kHandsUpType = 413;
constexpr int32_t kGetOutType = 704;
constexpr int32_t kHeadingType = 902;
constexpr int32_t kReachType = 903;
constexpr int32_t kRoamType = 912;
constexpr int32_t kAimType = 1020;
constexpr int32_t kSignalType = 1210;

constexpr float kHeadingRate = 0.5f;
constexpr float kHeadingTolerance = 0.2f;
constexpr float kHoldBlend = 8.0f;
constexpr int32_t kLookBone = 5;
constexpr int32_t kLookBlendMs = 500;
constexpr uint8_t kLookPriority = 3;
constexpr float kLookSpeed = 0.25f;
constexpr const char* kInvestigateTag = "TaskInvDeadPed";

// Both tests are needed because GetOut hands ped->vehicle straight to the exit task.
bool SitsInVehicle(const CPedEntity* ped) { return ped->IsInVehicle() && ped->vehicle; }

// A pause of 1000-1999 ms in a vehicle before getting out; none on foot.
CTask* FirstWait(const CPedEntity* ped)
{
    // On foot the wait is 0 ms but still a child, so both cases reach the kWaitType step, where
    // the next move is chosen.
    return new CTaskSimpleTimedWait(SitsInVehicle(ped) ? 1000 + GameRandomBelow(1000) : 0);
}

CTask* GetOut(CPedEntity* ped) { return new CTaskComplexGetOutOfCar(ped->vehicle, 0, 0, true, false); }

// Turns the ped toward the other ped at once and lets the heading step finish the turn.
CTask* Face(CPedEntity* ped, const CPedEntity* other)
{
    // With the other ped gone there is nothing to face, and the null result ends the caller's
    // sequence.
    if (!other)
        return nullptr;
    const CVec3 d = other->GetPosition() - ped->GetPosition();
    const float heading = WrapAngleRadians(DirectionAngleRadians(d.x, d.y, 0.0f, 0.0f));
    ped->desiredHeading = heading;
    return new CTaskSimpleAchvHeading(heading, kHeadingRate, kHeadingTolerance);
}

bool IsGunTaskType(int32_t type) { return type == 1019 || type == 1020 || type == 1021; }

} // namespace

// ---- Investigating a body ----

CTaskComplexInvDeadPed::CTaskComplexInvDeadPed(CPedEntity* body)
{
    TrackRef(deadPed, body);
}

CTaskComplexInvDeadPed::~CTaskComplexInvDeadPed()
{
    UntrackRef(deadPed);
}

void CTaskComplexInvDeadPed::WriteSave() const
{
    CTaskSaveRecord::WriteTypeId(*this);
    if (!CTaskSaveRecord::MatchesType(*this, kTypeId))
        return;
    // Only the body is stored. The start point and look time are set by MakeFirstChild, and the
    // walk point and heading by later steps.
    CTaskSaveRecord::WritePedHandle(deadPed);
}

// Peds standing right on the body walk to its +y side.
CVec3 CTaskComplexInvDeadPed::WalkPointFor(const CPedEntity* ped) const
{
    // Callers must have checked deadPed. With the body at (10, 10) and the ped at (13, 14), the
    // offset (3, 4) has length 5, the direction is (0.6, 0.8) and the point is (11.2, 11.6). The
    // zero-length branch avoids a division by zero.
    const CVec3& body = deadPed->GetPosition();
    float dx = ped->GetPosition().x - body.x;
    float dy = ped->GetPosition().y - body.y;
    const float length = std::sqrt(dx * dx + dy * dy);
    if (length > 0.0f) {
        dx /= length;
        dy /= length;
    } else {
        dx = 0.0f;
        dy = 1.0f;
    }
    return CVec3(body.x + kStandOff * dx, body.y + kStandOff * dy, body.z);
}

CTask* CTaskComplexInvDeadPed::MakeFirstChild(CPedEntity* ped)
{
    if (!deadPed)
        return nullptr;
    // Remembered now because the last step walks back here. The look time, 5000-6999 ms, is for
    // the second look after the turn; this first look lasts 1000 ms, as long as the pause.
    startPoint = ped->GetPosition();
    lookTime = 5000 + GameRandomBelow(2000);
    CPedIkRequests::RequestLookAt(kInvestigateTag, ped, deadPed, 1000, kLookBone, nullptr, 0, kLookBlendMs,
                                  kLookPriority, kLookSpeed, false);
    return new CTaskSimpleHoldStill(1000, 0, 0, kHoldBlend);
}

CTask* CTaskComplexInvDeadPed::MakeNextChild(CPedEntity* ped)
{
    const int32_t type = child ? child->GetTypeId() : -1;
    // Handled before the body test because the walk back needs just startPoint. The order of steps
    // is pause, walk up, turn, signal, animation, walk back.
    if (type == kAnimType)
        return new CTaskSimpleReachPoint(4, startPoint, 0.5f);
    if (!deadPed)
        return nullptr;
    switch (type) {
    case kHoldStillType:
        // Kept in the member so that SuperviseChild can measure how far the wanted point has moved
        // since.
        walkPoint = WalkPointFor(ped);
        return new CTaskComplexReachPointAndWait(6, walkPoint, false, false, 0.5f, 2.0f);
    case kReachType: {
        const CVec3& body = deadPed->GetPosition();
        // Worked out after the walk, from where the ped really stopped, rather than from the
        // planned walk point.
        faceHeading = DirectionAngleRadians(body.x, body.y, ped->GetPosition().x, ped->GetPosition().y);
        return new CTaskSimpleAchvHeading(faceHeading, kHeadingRate, kHeadingTolerance);
    }
    case kHeadingType:
        CPedIkRequests::RequestLookAt(kInvestigateTag, ped, deadPed, lookTime, kLookBone, nullptr, 0, kLookBlendMs,
                                      kLookPriority, kLookSpeed, false);
        return new CTaskComplexSignalAtPed(deadPed, -1, 0);
    case kSignalType:
        return new CTaskSimplePlayAnim(ped->animGroup, 4, false, 4.0f);
    default:
        return nullptr;
    }
}

CTask* CTaskComplexInvDeadPed::SuperviseChild(CPedEntity* ped)
{
    if (!deadPed)
        return nullptr;
    const int32_t type = child ? child->GetTypeId() : -1;
    if (type == kAnimType) {
        ped->Speak(181);
    } else if (type == kReachType) {
        const CVec3 p = WalkPointFor(ped);
        // The wanted point shifts when the body moves or the ped comes round to another side of
        // it. Shifts of up to 1 unit are ignored, so the walk is not retargeted for small
        // movements. Storing p makes the next shift count from the new target.
        if ((p - walkPoint).Length() > 1.0f) {
            walkPoint = p;
            static_cast<CTaskComplexReachPointAndWait*>(child)->SetTarget(p, 0.5f, 2.0f);
        }
    }
    return child;
}

// ---- A gun aimed at the ped ----

CTaskComplexReactToGunAimedAt::CTaskComplexReactToGunAimedAt(CPedEntity* aimedBy)
{
    TrackRef(aimer, aimedBy);
}

CTaskComplexReactToGunAimedAt::~CTaskComplexReactToGunAimedAt()
{
    UntrackRef(aimer);
}

void CTaskComplexReactToGunAimedAt::WriteSave() const
{
    CTaskSaveRecord::WriteTypeId(*this);
    if (!CTaskSaveRecord::MatchesType(*this, kTypeId))
        return;
    // The roam timer and the current step are not part of the record.
    CTaskSaveRecord::WritePedHandle(aimer);
}

CTask* CTaskComplexReactToGunAimedAt::MakeFirstChild(CPedEntity* ped)
{
    return FirstWait(ped);
}

CTask* CTaskComplexReactToGunAimedAt::MakeNextChild(CPedEntity* ped)
{
    const int32_t type = child ? child->GetTypeId() : -1;
    switch (type) {
    case kWaitType:
        // The seat is tested again after the wait, since the ped may have left the vehicle or lost
        // it during the pause.
        return SitsInVehicle(ped) ? GetOut(ped) : Face(ped, aimer);
    case kGetOutType:
        return Face(ped, aimer);
    case kHeadingType:
        // Bit 0x80 of value5 selects cowering, which leads on to fleeing. A ped without stats
        // takes the other branch and raises its hands for 3000-4999 ms.
        if (ped->pedStats && (ped->pedStats->value5 & 0x80))
            return new CTaskSimpleCower;
        ped->Speak(114);
        return new CTaskSimpleHandsUp(3000 + GameRandomBelow(2000));
    case kCowerType:
        ped->Speak(115);
        return new CTaskComplexSmartFleeEntity(aimer, 0, 1000000, 1000, 60.0f, 1.0f);
    case kHandsUpType: {
        if (!aimer)
            return nullptr;
        // Points from the aimer to the ped, so the sector chosen for the roam leads away from the
        // gun. An aimer at (0, 0) and a ped at (5, 0) give (5, 0).
        const CVec3 away = ped->GetPosition() - aimer->GetPosition();
        auto* roam = new CTaskComplexRoamNormal(4, CompassSector(away.x, away.y), true, 0.5f);
        if (roam)
            roam->SetNextScanTime(0);
        // Started together with the roam, the one step for which SuperviseChild reads it.
        timer.Start(kRoamMs);
        return roam;
    }
    default:
        return nullptr;
    }
}

CTask* CTaskComplexReactToGunAimedAt::SuperviseChild(CPedEntity* ped)
{
    if (!aimer)
        return nullptr;
    // The order matters: the child is asked to abort only once it is a roam and its 10000 ms are
    // over. If it refuses, it stays and is asked again on the next call.
    if (child && child->GetTypeId() == kRoamType && timer.IsDone() &&
        child->RequestAbort(ped, ABORT_URGENCY_URGENT, nullptr))
        return nullptr;
    return child;
}

// ---- Firing until a ped comes close ----

CTaskComplexFireAtUntilClose::CTaskComplexFireAtUntilClose(CPedEntity* shotAt, CPedEntity* watchedPed,
                                                           float closeRange)
    : range(closeRange)
{
    TrackRef(target, shotAt);
    TrackRef(watched, watchedPed);
}

CTaskComplexFireAtUntilClose::~CTaskComplexFireAtUntilClose()
{
    UntrackRef(target);
    UntrackRef(watched);
}

void CTaskComplexFireAtUntilClose::WriteSave() const
{
    CTaskSaveRecord::WriteTypeId(*this);
    if (!CTaskSaveRecord::MatchesType(*this, kTypeId))
        return;
    CTaskSaveRecord::WritePedHandle(target);
    CTaskSaveRecord::WritePedHandle(watched);
    CTaskSaveRecord::WriteF32(range);
}

CTask* CTaskComplexFireAtUntilClose::MakeFirstChild(CPedEntity* ped)
{
    // Started once for the whole task, so the 20000 ms include the pause, the exit and every turn
    // between bursts.
    timer.Start(kGiveUpMs);
    return FirstWait(ped);
}

CTask* CTaskComplexFireAtUntilClose::MakeNextChild(CPedEntity* ped)
{
    const int32_t type = child ? child->GetTypeId() : -1;
    switch (type) {
    case kWaitType:
        return SitsInVehicle(ped) ? GetOut(ped) : Face(ped, target);
    case kGetOutType:
        return Face(ped, target);
    case kHeadingType:
        // Checked before each burst, because the loop returns through the heading step. A weapon
        // with another fireType ends the task.
        if (CWeaponData::Get(ped->CurrentWeaponType(), 1).fireType != 1)
            return nullptr;
        return new CTaskSimpleAimAndFire(target, nullptr, nullptr, 1, 100, 2000);
    case kAimType: {
        // These end conditions are tested between bursts. SuperviseChild returns the child
        // unchanged, so a burst under way is not cut short when the watched ped arrives or the
        // time runs out.
        if (!watched || !watched->IsLiving() || timer.IsDone())
            return nullptr;
        const CVec3 d = watched->GetPosition() - ped->GetPosition();
        // Height is left out of the distance. With a range of 10, a watched ped offset by (6, 8)
        // is at exactly 10 and firing goes on; it has to be nearer than the range.
        if (std::sqrt(d.x * d.x + d.y * d.y) < range)
            return nullptr;
        return Face(ped, target);
    }
    default:
        return nullptr;
    }
}

// ---- Task-type tests ----

int32_t TaskThreatLevel(const CTask* task)
{
    // A null task also gets level 1.
    return task && IsGunTaskType(task->GetTypeId()) ? 4 : 1;
}

void TaskIsGunTask(const CTask* task, bool& yes, bool& second)
{
    // Both results are set first, so the caller's earlier values never remain. A null task leaves
    // them false.
    yes = false;
    second = false;
    if (task && IsGunTaskType(task->GetTypeId()))
        yes = true;
}

void TaskIsOtherThreat(const CTask*, bool& yes, bool& second)
{
    yes = false;
    second = false;
}
