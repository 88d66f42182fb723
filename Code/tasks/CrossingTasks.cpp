/*
 * Plays a ped's wait at the kerb as a chain of child tasks: a turn to a stored heading, a look
 * both ways and, at lights, a timed hold. The type of the child that just ended picks the next
 * one, so no step counter is kept. The turning task for lights hands over to the waiting task,
 * which alternates looks and holds until the pedestrian state reads 0. The other turning task has
 * a single look as its last step.
 */
#include "Code/tasks/CrossingTasks.h"

#include "Code/Core/GameRandom.h"
#include "Code/gameplay/TrafficLights.h"
#include "Code/peds/PedEntity.h"
#include "Code/tasks/AnimTasks.h"
#include "Code/tasks/HoldStillTasks.h"
#include "Code/tasks/ReachPointTasks.h"
#include "Code/tasks/TaskSaveRecord.h"

namespace {

constexpr int32_t kHoldType = 203;
constexpr int32_t kLookType = 400;
constexpr int32_t kHeadingType = 902;
constexpr int32_t kLookBothWaysAnim = 4;   // "roadcross" in the default group
constexpr float kLookBlend = 4.0f;
constexpr float kHoldBlend = 8.0f;
constexpr float kTurnRate = 0.5f;
constexpr float kTurnTolerance = 0.2f;

CTask* LookBothWays(const CPedEntity* ped)
{
    return new CTaskSimplePlayAnim(ped->animGroup, kLookBothWaysAnim, false, kLookBlend);
}

CTask* FaceTheFarSide(float heading) { return new CTaskSimpleAchvHeading(heading, kTurnRate, kTurnTolerance); }

// Urgency 0 is refused without asking the child.
bool PassFirmAbort(CTask* child, CPedEntity* ped, AbortUrgency urgency, const CEvent* event)
{
    if (urgency == ABORT_URGENCY_ASK)
        return false;
    // With no child running there is nothing to wind down, so a firm request succeeds.
    return child ? child->RequestAbort(ped, urgency, event) : true;
}

} // namespace

CTask* CTaskComplexWaitForLights::MakeNextChild(CPedEntity* ped)
{
    // A missing child counts as a finished hold, so the first step also goes through this switch
    // and starts with a look. After that look and hold alternate; a random draw of 500 gives a
    // hold of 3500 ms.
    switch (child ? child->GetTypeId() : kHoldType) {
    case kHoldType:
        return LookBothWays(ped);
    case kLookType:
        return new CTaskSimpleHoldStill(3000 + GameRandomBelow(2000), 0, 0, kHoldBlend);
    default:
        return nullptr;
    }
}

CTask* CTaskComplexWaitForLights::SuperviseChild(CPedEntity* ped)
{
    if (CTrafficLights::PedestrianState() != 0)
        return child;
    // A look in progress blends out and refuses; the hold that follows it lets go.
    return child->RequestAbort(ped, ABORT_URGENCY_ASK, nullptr) ? nullptr : child;
}

bool CTaskComplexFaceAndWaitForLights::RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event)
{
    return PassFirmAbort(child, ped, urgency, event);
}

void CTaskComplexFaceAndWaitForLights::WriteSave() const
{
    CTaskSaveRecord::WriteTypeId(*this);
    if (!CTaskSaveRecord::MatchesType(*this, 225))
        return;
    CTaskSaveRecord::WriteI32(duration);
    CTaskSaveRecord::WriteF32(heading);
}

CTask* CTaskComplexFaceAndWaitForLights::MakeFirstChild(CPedEntity*) { return FaceTheFarSide(heading); }

CTask* CTaskComplexFaceAndWaitForLights::MakeNextChild(CPedEntity*)
{
    // Only the turn has a successor. When the wait for the lights ends, its type does not match
    // and the chain stops.
    return child && child->GetTypeId() == kHeadingType ? new CTaskComplexWaitForLights : nullptr;
}

bool CTaskComplexLookBeforeCrossing::RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event)
{
    return PassFirmAbort(child, ped, urgency, event);
}

void CTaskComplexLookBeforeCrossing::WriteSave() const
{
    CTaskSaveRecord::WriteTypeId(*this);
    if (!CTaskSaveRecord::MatchesType(*this, 227))
        return;
    CTaskSaveRecord::WriteI32(duration);
    CTaskSaveRecord::WriteF32(heading);
}

CTask* CTaskComplexLookBeforeCrossing::MakeFirstChild(CPedEntity*) { return FaceTheFarSide(heading); }

CTask* CTaskComplexLookBeforeCrossing::MakeNextChild(CPedEntity* ped)
{
    return child && child->GetTypeId() == kHeadingType ? LookBothWays(ped) : nullptr;
}
