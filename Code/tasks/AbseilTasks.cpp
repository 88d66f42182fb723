/*
 * Runs a ped's slide down a rope through child tasks: the abseil anim first, then a long timed
 * wait. SuperviseChild does the moving while either child runs, advancing the distance slid and
 * placing the ped at that point of the rope. The slide ends near the ground, when the helicopter
 * is lost, or when the rope gives no point.
 */
#include "Code/tasks/AbseilTasks.h"

#include "Code/Core/FrameClock.h"
#include "Code/ai/Event.h"
#include "Code/ai/PlacementQueries.h"
#include "Code/ai/NoOpTask.h"
#include "Code/gameplay/RopeManager.h"
#include "Code/peds/PedEntity.h"
#include "Code/tasks/SmallTasks.h"
#include "Code/vehicles/VehicleEntity.h"

namespace {

constexpr int32_t kHangMs = 100000;
constexpr int32_t kNoneType = 200;
constexpr int32_t kWaitType = 202;
constexpr int8_t kCrashMission = 58;
constexpr float kLetGoHeight = 2.0f;       // the ground this near below the ped ends the slide
constexpr float kSlideRate = 0.003f;       // rope length per time-step unit
constexpr float kTurnRate = 0.05f;         // radians per time-step unit
constexpr float kHangFallSpeed = -0.03f;
constexpr int32_t kSpeechAbseil = 177;
constexpr float kLetGoHealth = 20.0f;

// Events that pull the ped off the rope whatever its health.
bool EndsAbseil(const CEvent* event)
{
    if (!event)
        return false;
    switch (event->TypeId()) {
    case 10: case 41: case 52: case 58: case 64: case 66: case 73:
        return true;
    default:
        return false;
    }
}

} // namespace

// Bit 0 stays set even if the pointer is or becomes null, which is how SuperviseChild tells a lost
// helicopter from a rope that never had one.
CTaskComplexAbseil::CTaskComplexAbseil(uintptr_t rope, CVehicleEntity* heli) : ropeId(rope), flags(1)
{
    TrackRef(helicopter, heli);
}

CTaskComplexAbseil::~CTaskComplexAbseil()
{
    if (flags & 1)
        UntrackRef(helicopter);
}

CTask* CTaskComplexAbseil::Duplicate() const
{
    // The copy gets the rope and helicopter only; its descent starts again at zero.
    return (flags & 1) ? new CTaskComplexAbseil(ropeId, helicopter) : new CTaskComplexAbseil(ropeId);
}

void CTaskComplexAbseil::LetGo(CPedEntity* ped)
{
    ped->m_flags |= ENTITY_FLAG_USES_COLLISION;
    ped->SetPedFlag(PED_FLAG_ON_GROUND, false);
    ped->moveSpeed = CVec3(0.0f, 0.0f, 0.0f);
}

// Without an event (a parent or the manager asking) only the urgency and the health decide.
bool CTaskComplexAbseil::RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event)
{
    if (urgency != ABORT_URGENCY_IMMEDIATE && !EndsAbseil(event) && !(ped->health < kLetGoHealth))
        return false;
    // The child has to agree before LetGo runs, so a refused abort leaves the ped on the rope with
    // its collision and speed untouched.
    if (child && !child->RequestAbort(ped, urgency, event))
        return false;
    LetGo(ped);
    return true;
}

CTask* CTaskComplexAbseil::MakeFirstChild(CPedEntity*)
{
    return new CTaskSimpleAbseil;
}

CTask* CTaskComplexAbseil::MakeNextChild(CPedEntity* ped)
{
    const int32_t type = child ? child->GetTypeId() : -1;
    // The wait only keeps a child alive during the hang, up to 100 seconds; the way down does not
    // depend on its length.
    if (type == CTaskSimpleAbseil::kTypeId)
        return new CTaskSimpleTimedWait(kHangMs);
    if (type == kNoneType || type == kWaitType)
        LetGo(ped);
    return nullptr;
}

CTask* CTaskComplexAbseil::SuperviseChild(CPedEntity* ped)
{
    if (!child)
        return nullptr;
    if (flags & 1) {
        const bool lost = !helicopter || helicopter->driveState.driveMission == kCrashMission ||
                          helicopter->health <= 0.0f;
        // Returning null leaves no child whose end would reach MakeNextChild, so LetGo is called
        // here. If the child refuses, the slide goes on and the test is repeated on the next call.
        if (lost && child->RequestAbort(ped, ABORT_URGENCY_URGENT, nullptr)) {
            LetGo(ped);
            return nullptr;
        }
    }

    const int32_t type = child->GetTypeId();
    if (type != CTaskSimpleAbseil::kTypeId && type != kWaitType)
        return child;

    CVec3 ground = ped->GetPosition();
    SnapPointToGround(ground);
    // With the ped at height 12, ground at 10.5 is above 12 - 2 = 10 and ends the slide, while
    // ground at 9 does not.
    if (ground.z > ped->GetPosition().z - kLetGoHeight)
        return child->RequestAbort(ped, ABORT_URGENCY_URGENT, nullptr) ? new CTaskSimpleNoOp : child;

    descent += CFrameClock::timeStep * kSlideRate;
    const float length = CRopeManager::TotalLength(ropeId);
    CVec3 point;
    // descent is a length, but the rope manager is given a fraction: 5 slid on a rope of 20 asks
    // for the point at 0.25. The length test comes first to keep the division from a zero length.
    if (length > 0.0f && CRopeManager::GetRopePoint(ropeId, point, nullptr, descent / length)) {
        ped->SetPosition(point);
        ped->desiredHeading = ped->heading - kTurnRate * CFrameClock::timeStep;
        ped->moveSpeed.z = kHangFallSpeed;
        ped->Speak(kSpeechAbseil);
        return child;
    }
    return child->RequestAbort(ped, ABORT_URGENCY_URGENT, nullptr) ? new CTaskSimpleNoOp : child;
}
