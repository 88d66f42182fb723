/*
 * Moves a ped away from a point or an entity, either in straight sprints or by roaming along
 * footpaths. The two entity tasks do no moving of their own: they create a point task, later write
 * the entity's new position into it and raise its pointChanged flag, which the point task clears
 * when it next supervises its running child. The point tasks wind up on a timer or on distance.
 * When the tracked entity is gone, the entity tasks ask their child to finish.
 */
#include "Code/tasks/FleeTasks.h"

#include <cmath>

#include "Code/Core/GameRandom.h"
#include "Code/Core/GeneralMaths.h"
#include "Code/ai/EventTypes.h"
#include "Code/ai/GlobalEventQueue.h"
#include "Code/ai/PedMind.h"
#include "Code/ai/PlayerSightings.h"
#include "Code/paths/CarExitTasks.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/PedIk.h"
#include "Code/tasks/AnimTasks.h"
#include "Code/tasks/HoldStillTasks.h"
#include "Code/tasks/PedTaskManager.h"
#include "Code/tasks/ReachPointTasks.h"
#include "Code/tasks/RoamTasks.h"
#include "Code/tasks/TaskLists.h"
#include "Code/tasks/TaskSaveRecord.h"

namespace {

constexpr int32_t kFleeSprintMode = 7;
constexpr float kStepRadius = 0.5f;
constexpr float kLastStepSlowDown = 2.0f;
constexpr float kMaxTurn = 0.33f;
constexpr float kMinStep = 3.0f;
constexpr float kStepSpread = 3.0f;
constexpr int32_t kLookAroundAnim = 165;   // "flee_lkaround_01"
constexpr float kLookAroundBlend = 4.0f;
constexpr int32_t kTiredIdleMs = 2000;
constexpr int32_t kLookBlendOutMs = 250;
constexpr int32_t kSightingFleeing = 13;
constexpr int32_t kPedHeadBone = 5;
constexpr int32_t kFleeRunMode = 6;
constexpr int32_t kWalkMode = 4;
constexpr float kRoamNodeRadius = 0.5f;
constexpr float kStopBlend = 8.0f;

bool FleeInVehicle(const CPedEntity* ped) { return ped->IsInVehicle() && ped->vehicle; }

// Six chances in 100 each frame.
bool LookBackDraw() { return GameRandomBelow(100) <= 5; }

CTask* LookAroundAndCatchBreath()
{
    auto* list = new CTaskComplexTaskList;
    if (!list)
        return nullptr;
    list->AddStep(new CTaskSimplePlayAnim(0, kLookAroundAnim, false, kLookAroundBlend));
    list->AddStep(new CTaskSimpleTiredIdle(kTiredIdleMs));
    return list;
}

// The compass sector pointing from the point to the ped.
uint8_t AwayFrom(const CPedEntity* ped, const CVec3& point)
{
    // Only x and y count. A ped at (10, 0) and a point at (4, 0) give (6, 0), the sector along
    // positive x.
    const CVec3& p = ped->GetPosition();
    return CompassSector(p.x - point.x, p.y - point.y);
}

} // namespace

CTaskComplexFleePoint::CTaskComplexFleePoint(const CVec3& point, uint8_t screamFlag, int32_t durationMs,
                                             float distance)
    : fleePoint(point), duration(durationMs), safeDistance(distance), scream(screamFlag)
{
    if (duration != -1)
        timer.Start(duration);
}

CTask* CTaskComplexFleePoint::Duplicate() const
{
    return new CTaskComplexFleePoint(fleePoint, scream, duration, safeDistance);
}

bool CTaskComplexFleePoint::RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event)
{
    if (urgency == ABORT_URGENCY_ASK) {
        // The next supervision of a step ends the run.
        duration = -1;
        // Setting duration as well keeps the request alive: if the flee point moves before the
        // next supervision, the restart there calls Start(-1) again and grants no fresh time.
        timer.Start(-1);
    }
    return CTaskComplex::RequestAbort(ped, urgency, event);
}

void CTaskComplexFleePoint::ComputeStepTarget(const CPedEntity* ped)
{
    const CVec3& position = ped->GetPosition();
    CVec3 away = position - fleePoint;
    // Height is dropped before the vector is made unit length; done afterwards, the ground part
    // would come out too short whenever the two heights differ.
    away.z = 0.0f;
    away.MakeUnit();
    // Maps a draw of 0 to 1 to a turn of -0.33 to 0.33 rad, and the next draw to a step of 3 to 6
    // units. With the flee point at (0, 0), the ped at (10, 0) and both draws 0.5, the turn is 0
    // and the step 4.5, so the target is (14.5, 0).
    const float angle = GameRandomUnit() * (2.0f * kMaxTurn) - kMaxTurn;
    const float reach = GameRandomUnit() * kStepSpread + kMinStep;
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    stepTarget = position + CVec3(away.x * c + away.y * s, away.y * c - away.x * s, 0.0f) * reach;
}

// Types 900 and 903 read stepTarget, so ComputeStepTarget must have run first.
CTask* CTaskComplexFleePoint::BuildChild(int32_t type) const
{
    switch (type) {
    case 900: return new CTaskSimpleReachPoint(kFleeSprintMode, stepTarget, kStepRadius, false, false);
    case 903:
        return new CTaskComplexReachPointAndWait(kFleeSprintMode, stepTarget, false, false, kStepRadius,
                                                 kLastStepSlowDown);
    case 714: return new CTaskComplexLeaveAnyCar(0, true, false);
    case 244: return LookAroundAndCatchBreath();
    default: return nullptr;
    }
}

CTask* CTaskComplexFleePoint::MakeFirstChild(CPedEntity* ped)
{
    if (FleeInVehicle(ped))
        return BuildChild(714);
    ComputeStepTarget(ped);
    return BuildChild(900);
}

CTask* CTaskComplexFleePoint::MakeNextChild(CPedEntity* ped)
{
    switch (child ? child->GetTypeId() : -1) {
    case 900: {
        ComputeStepTarget(ped);
        // The next target is measured, not the ped. With a safe distance of 20, a target 21 away
        // gives 441 > 400 and becomes the last, slowing step (903); one 19 away stays a plain
        // sprint (900) and the loop goes on.
        const bool safe = (stepTarget - fleePoint).LengthSquared() > safeDistance * safeDistance;
        return BuildChild(safe ? 903 : 900);
    }
    case 903: return BuildChild(244);
    case 714: ComputeStepTarget(ped); return BuildChild(900);
    default: return nullptr;
    }
}

CTask* CTaskComplexFleePoint::SuperviseChild(CPedEntity* ped)
{
    const int32_t type = child ? child->GetTypeId() : -1;
    // While the ped leaves a car or looks around, neither the timer nor pointChanged is read, so
    // these children are not cut short here and a moved point waits for the next sprint.
    if (type != 900 && type != 903) {
        if (CPedIkRequests::HasLookAt(ped))
            CPedIkRequests::CancelLookAt(ped, kLookBlendOutMs);
        return child;
    }
    if (scream)
        ped->Speak(kSpeechFleeing, 0, 0, 0, 0, 0, 0.1f);

    CTask* answer = child;
    // A moved point wins over an expired timer: a running time limit starts again in full and the
    // flight begins anew from where the ped is now.
    if (pointChanged) {
        pointChanged = 0;
        if (timer.started)
            timer.Start(duration);
        answer = MakeFirstChild(ped);
    } else if (timer.IsDone()) {
        answer = BuildChild(244);
    }

    if (!CPedIkRequests::HasLookAt(ped) && LookBackDraw()) {
        const SgV3d at{fleePoint.x, fleePoint.y, fleePoint.z};
        CPedIkRequests::RequestLookAt("TaskFleePoint", ped, nullptr, 2000, -1, &at, 0, 500, 3, 0.25f, false);
    }
    return answer;
}

CTaskComplexFleeEntity::CTaskComplexFleeEntity(CWorldEntity* from, uint8_t screamFlag, int32_t durationMs,
                                               int32_t recheckMs, float distance, float threshold)
    : duration(durationMs), safeDistance(distance), scream(screamFlag), recheckInterval(recheckMs),
      moveThreshold(threshold)
{
    // The entity gets the address of this field, so the destructor must take it back before the
    // task's memory goes away.
    if (from)
        entity = from->TrackPointer(&entity);
}

CTaskComplexFleeEntity::~CTaskComplexFleeEntity()
{
    if (entity)
        entity->UntrackPointer(&entity);
}

CTask* CTaskComplexFleeEntity::Duplicate() const
{
    return new CTaskComplexFleeEntity(entity, scream, duration, recheckInterval, safeDistance, moveThreshold);
}

CTask* CTaskComplexFleeEntity::MakeFirstChild(CPedEntity* ped)
{
    // An entity destroyed before the first frame leaves nothing to run from.
    if (!entity)
        return nullptr;
    CPlayerSightings::Offer(kSightingFleeing, ped);
    if (!CPedIkRequests::HasLookAt(ped)) {
        const int32_t bone = entity->GetType() == ENTITY_TYPE_PED ? kPedHeadBone : -1;
        CPedIkRequests::RequestLookAt("TaskFleeEntity", ped, entity, 3000, bone, nullptr, 1, 500, 3, 0.25f, false);
    }
    timer.Start(recheckInterval);
    lastPosition = entity->GetPosition();
    return new CTaskComplexFleePoint(lastPosition, scream, duration, safeDistance);
}

CTask* CTaskComplexFleeEntity::SuperviseChild(CPedEntity* ped)
{
    if (!entity) {
        // The flee point then finishes with its look-around.
        if (child)
            child->RequestAbort(ped, ABORT_URGENCY_ASK, nullptr);
        return child;
    }
    // The timer restarts only when the entity has moved far enough, so once due the test repeats
    // at each supervision. lastPosition also stays put until then, which lets slow movement add
    // up: with a threshold of 2, a drift of 1.5 gives 2.25 against 4 and is ignored, while a drift
    // of 2.5 gives 6.25 and moves the flee point.
    if (child && child->GetTypeId() == 908 && timer.IsDone()) {
        const CVec3& position = entity->GetPosition();
        if ((position - lastPosition).LengthSquared() > moveThreshold * moveThreshold) {
            timer.Start(recheckInterval);
            lastPosition = position;
            auto* flee = static_cast<CTaskComplexFleePoint*>(child);
            // The flag makes the child restart its time and its step, so it is raised only if the
            // point or the distance differs.
            if (!(flee->fleePoint == lastPosition) || flee->safeDistance != safeDistance) {
                flee->fleePoint = lastPosition;
                flee->safeDistance = safeDistance;
                flee->pointChanged = 1;
            }
            flee->scream = scream;
            CGlobalEventQueue::Instance()->Post(CEventKind65(ped), 0);
        }
    }
    return child;
}

CTaskComplexSmartFleePoint::CTaskComplexSmartFleePoint(const CVec3& point, uint8_t screamFlag, int32_t durationMs,
                                                       float distance)
    : fleePoint(point), scream(screamFlag), duration(durationMs), safeDistance(distance)
{
    if (duration != -1)
        timer.Start(duration);
}

CTask* CTaskComplexSmartFleePoint::Duplicate() const
{
    return new CTaskComplexSmartFleePoint(fleePoint, scream, duration, safeDistance);
}

bool CTaskComplexSmartFleePoint::RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event)
{
    if (urgency == ABORT_URGENCY_ASK) {
        // Over at once: the next supervision of the roam stops the ped.
        duration = -1;
        timer.Start(-1);
    }
    return CTaskComplex::RequestAbort(ped, urgency, event);
}

CTask* CTaskComplexSmartFleePoint::BuildChild(CPedEntity* ped, int32_t type) const
{
    switch (type) {
    case 912: return new CTaskComplexRoamFlee(moveMode, direction, kRoamNodeRadius);
    case 714: return new CTaskComplexLeaveAnyCar(0, false, true);
    case 203: {
        // The ped's everyday roam carries on along the path the flight was on.
        CTask* everyday = ped->mind ? ped->mind->taskManager.GetPrimary(CPedTaskManager::kSlotDefault) : nullptr;
        // Both tasks have to be roams (912) for the casts to hold. The child must still be the
        // flight's roam at this moment, so the stop is built before that roam is replaced.
        if (everyday && everyday->GetTypeId() == 912 && child && child->GetTypeId() == 912)
            static_cast<CTaskComplexRoam*>(everyday)->CopyTarget(*static_cast<const CTaskComplexRoam*>(child));
        return new CTaskSimpleHoldStill(0, 0, 0, kStopBlend);
    }
    // At any other mode, the default 7 included, null ends the task right after the stop.
    case 244: return moveMode == kFleeRunMode ? LookAroundAndCatchBreath() : nullptr;
    default: return nullptr;
    }
}

CTask* CTaskComplexSmartFleePoint::MakeFirstChild(CPedEntity* ped)
{
    // Taken before the vehicle test, so for a ped in a car the distance run counts from where it
    // was sitting.
    startPosition = ped->GetPosition();
    if (FleeInVehicle(ped))
        return BuildChild(ped, 714);
    direction = AwayFrom(ped, fleePoint);
    return BuildChild(ped, 912);
}

CTask* CTaskComplexSmartFleePoint::MakeNextChild(CPedEntity* ped)
{
    switch (child ? child->GetTypeId() : -1) {
    case 203: return BuildChild(ped, 244);
    // MakeFirstChild sets no direction for a ped in a vehicle, so it is worked out here, from
    // where the ped got out.
    case 714: direction = AwayFrom(ped, fleePoint); return BuildChild(ped, 912);
    default: return nullptr;
    }
}

CTask* CTaskComplexSmartFleePoint::SuperviseChild(CPedEntity* ped)
{
    if (!child || child->GetTypeId() != 912) {
        if (CPedIkRequests::HasLookAt(ped))
            CPedIkRequests::CancelLookAt(ped, kLookBlendOutMs);
        return child;
    }
    if (scream)
        ped->Speak(kSpeechFleeing, 0, 0, 0, 0, 0, 0.1f);
    auto* roam = static_cast<CTaskComplexRoam*>(child);
    roam->moveMode = moveMode;

    CTask* answer = child;
    // Unlike the straight flight, this keeps the same roam and turns it only when the sector
    // changes. In such a frame neither the timer nor the distance can end the flight, and
    // startPosition is left alone.
    if (pointChanged) {
        pointChanged = 0;
        if (timer.started)
            timer.Start(duration);
        const uint8_t away = AwayFrom(ped, fleePoint);
        if (away != direction) {
            direction = away;
            roam->SetDirection(away);
        }
    } else if (timer.IsDone()) {
        answer = BuildChild(ped, 203);
    } else {
        const CVec3& position = ped->GetPosition();
        const float safe = safeDistance * safeDistance;
        // Both distances must be exceeded. With a safe distance of 30, a ped that starts 25 from
        // the point and runs straight to 31 has covered only 6 and keeps going; one that starts 40
        // away still has to run more than 30.
        if ((position - fleePoint).LengthSquared() > safe && (position - startPosition).LengthSquared() > safe)
            answer = BuildChild(ped, 203);
    }

    if (moveMode == kFleeRunMode && !CPedIkRequests::HasLookAt(ped) && LookBackDraw()) {
        const SgV3d at{fleePoint.x, fleePoint.y, fleePoint.z};
        CPedIkRequests::RequestLookAt("TaskSmartFleePoint", ped, nullptr, 2000, -1, &at, 0, 500, 3, 0.25f, false);
    }
    return answer;
}

CTaskComplexSmartFleeEntity::CTaskComplexSmartFleeEntity(CWorldEntity* from, uint8_t screamFlag, int32_t durationMs,
                                                         int32_t recheckMs, float distance, float threshold)
    : duration(durationMs), safeDistance(distance), scream(screamFlag), recheckInterval(recheckMs),
      moveThreshold(threshold)
{
    if (from)
        entity = from->TrackPointer(&entity);
}

CTaskComplexSmartFleeEntity::~CTaskComplexSmartFleeEntity()
{
    if (entity)
        entity->UntrackPointer(&entity);
}

CTask* CTaskComplexSmartFleeEntity::Duplicate() const
{
    auto* copy =
        new CTaskComplexSmartFleeEntity(entity, scream, duration, recheckInterval, safeDistance, moveThreshold);
    // The constructor takes no move mode, so without this line a copy would fall back to 7.
    if (copy)
        copy->moveMode = moveMode;
    return copy;
}

void CTaskComplexSmartFleeEntity::WriteSave() const
{
    CTaskSaveRecord::WriteTypeId(*this);
    if (!CTaskSaveRecord::MatchesType(*this, 911))
        return;
    CTaskSaveRecord::WriteEntityRef(entity, CTaskSaveRecord::KINDS_VEHICLE_PED_OBJECT);
}

CTask* CTaskComplexSmartFleeEntity::MakeFirstChild(CPedEntity* ped)
{
    if (!entity)
        return nullptr;
    CPlayerSightings::Offer(kSightingFleeing, ped);
    if (!ped->IsInVehicle() && !CPedIkRequests::HasLookAt(ped)) {
        const int32_t bone = entity->GetType() == ENTITY_TYPE_PED ? kPedHeadBone : -1;
        CPedIkRequests::RequestLookAt("TaskSmartFleeEntity", ped, entity, 3000, bone, nullptr, 1, 500, 3, 0.25f,
                                      false);
    }
    timer.Start(recheckInterval);
    lastPosition = entity->GetPosition();
    // The child starts with its own default mode of 7; SuperviseChild then puts in this task's
    // mode.
    return new CTaskComplexSmartFleePoint(lastPosition, scream, duration, safeDistance);
}

CTask* CTaskComplexSmartFleeEntity::SuperviseChild(CPedEntity* ped)
{
    if (!entity) {
        // The smart flee point then stops the ped at its next frame.
        if (child)
            child->RequestAbort(ped, ABORT_URGENCY_ASK, nullptr);
        return child;
    }
    if (child && child->GetTypeId() == 910) {
        auto* flee = static_cast<CTaskComplexSmartFleePoint*>(child);
        // Set before the timer test, so a change of mode does not wait for the next re-check.
        flee->moveMode = moveMode;
        if (timer.IsDone()) {
            const CVec3& position = entity->GetPosition();
            if ((position - lastPosition).LengthSquared() > moveThreshold * moveThreshold) {
                timer.Start(recheckInterval);
                lastPosition = position;
                if (!(flee->fleePoint == lastPosition) || flee->safeDistance != safeDistance) {
                    flee->fleePoint = lastPosition;
                    flee->safeDistance = safeDistance;
                    flee->pointChanged = 1;
                }
                flee->scream = scream;
                // Modes 6 and 7 post the event; at walking mode 4 or below the flee point still
                // moves but nothing is posted.
                if (moveMode > kWalkMode)
                    CGlobalEventQueue::Instance()->Post(CEventKind65(ped), 0);
            }
        }
    }
    return child;
}
