/*
 * Walks a ped to a seat point that moves with its vehicle and, in a separate task, plays one
 * seated animation. The walk runs as a child task; SuperviseChild looks at it while it is active,
 * hands it a new target once the seat point has drifted, and swaps it for a hold-still child when
 * the player breaks off. Both tasks hold the vehicle through a registered pointer and test it for
 * null before reading from it.
 */
#include "Code/paths/BoatSeatTasks.h"

#include "Code/Core/FrameClock.h"
#include "Code/Core/PlacementMatrix.h"
#include "Code/paths/CarDoorAccess.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/scene/VehicleModelDef.h"
#include "Code/tasks/AnimTasks.h"
#include "Code/tasks/HoldStillTasks.h"
#include "Code/tasks/ReachPointTasks.h"
#include "Code/vehicles/HandlingData.h"
#include "Code/vehicles/VehicleEntity.h"

namespace {

// The old entity forgets the slot before the new one registers it, and passing null just releases.
// The registered address is that of the task's own member, so the destructors must release it
// before that memory goes.
template <typename T>
void Track(T** slot, T* entity)
{
    auto** s = reinterpret_cast<CWorldEntity**>(slot);
    if (*slot)
        (*slot)->UntrackPointer(s);
    *slot = entity ? static_cast<T*>(entity->TrackPointer(s)) : nullptr;
}

constexpr uint32_t kSitAnimModelFlag = 0x400u;

} // namespace

// ---- 830

CTaskComplexGoToCarSeatPoint::CTaskComplexGoToCarSeatPoint(CVehicleEntity* v) { Track(&vehicle, v); }

CTaskComplexGoToCarSeatPoint::~CTaskComplexGoToCarSeatPoint() { Track<CVehicleEntity>(&vehicle, nullptr); }

CVec3 CTaskComplexGoToCarSeatPoint::SeatPoint(CVehicleEntity* v)
{
    CVec3 dummy(0.0f, 0.0f, 0.0f);
    const CModelDef* def = CModelDefStore::Get(v->m_modelIndex);
    if (def && def->GetModelType() == MODEL_TYPE_VEHICLE) {
        const auto* vdef = static_cast<const CVehicleModelDef*>(def);
        // Without a vehicle model or its structure the offset stays zero and the point falls on
        // the vehicle's own origin.
        if (vdef->structure)
            dummy = vdef->structure->dummies[vdef->vehicleType == 5 ? 0 : 4];
    }
    return MultiplyPoint(v->GetFullMatrix(), dummy);
}

CTask* CTaskComplexGoToCarSeatPoint::BuildChild(int32_t type)
{
    switch (type) {
    case 903:
        target = SeatPoint(vehicle);
        return new CTaskComplexReachPointAndWait(4, target, false, false, 0.5f, 2.0f);
    case 203:
        return new CTaskSimpleHoldStill(-1, 1, 0, 8.0f);
    default:
        return nullptr;
    }
}

CTask* CTaskComplexGoToCarSeatPoint::MakeFirstChild(CPedEntity*)
{
    startTime = CFrameClock::gameTimeMs;
    return vehicle ? BuildChild(903) : nullptr;
}

CTask* CTaskComplexGoToCarSeatPoint::MakeNextChild(CPedEntity*)
{
    // A hold-still child that ends leaves arrived at 0, which tells a broken-off walk from a
    // completed one.
    if (child && child->GetTypeId() == 903)
        arrived = 1;
    return nullptr;
}

CTask* CTaskComplexGoToCarSeatPoint::SuperviseChild(CPedEntity* ped)
{
    if (ped->IsPlayerType() && vehicle && CCarDoorAccess::PlayerWantsToBreakOff(ped, vehicle, startTime, child))
        return BuildChild(203);
    if (vehicle && child && child->GetTypeId() == 903) {
        auto* reach = static_cast<CTaskComplexReachPointAndWait*>(child);
        const CTask* step = reach->child;
        // Once the walk's own child is the hold-still task, drift is no longer followed.
        if (step && step->GetTypeId() != 203) {
            target = SeatPoint(vehicle);
            // Squared lengths are compared, so the limit is 0.2 units: a drift of 0.15 (0.0225) is
            // ignored, one of 0.25 (0.0625) moves the target.
            if ((target - reach->target).LengthSquared() > kRetargetDistanceSq) {
                reach->target = target;
                reach->radius = 0.5f;
                reach->slowDownDistance = 2.0f;
                reach->flags |= CTaskComplexReachPointAndWait::WAIT_TARGET_CHANGED;
            }
        }
    }
    return child;
}

// ---- 831

CTaskComplexPlayCarSitAnim::CTaskComplexPlayCarSitAnim(CVehicleEntity* v) { Track(&vehicle, v); }

CTaskComplexPlayCarSitAnim::~CTaskComplexPlayCarSitAnim() { Track<CVehicleEntity>(&vehicle, nullptr); }

bool CTaskComplexPlayCarSitAnim::RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event)
{
    // Lesser urgencies are refused, so the anim plays on.
    return urgency == ABORT_URGENCY_IMMEDIATE && CTaskComplex::RequestAbort(ped, urgency, event);
}

CTask* CTaskComplexPlayCarSitAnim::MakeFirstChild(CPedEntity*)
{
    const bool carSit = vehicle && vehicle->handling && (vehicle->handling->modelFlags & kSitAnimModelFlag);
    return new CTaskSimplePlayAnim(0, carSit ? 60 : 81, false, 1.0f);
}
