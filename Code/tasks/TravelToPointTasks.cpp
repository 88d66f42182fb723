/*
 * Brings a ped to a point by vehicle where one can be had and on foot otherwise. MakeFirstChild
 * and MakeNextChild choose a step by its type number and BuildChild constructs it from the stored
 * destination, radius and vehicle. While the ped is on the 906 walk, SuperviseChild may swap that
 * walk for creating a car or entering one nearby. The tracked vehicle pointer links these parts:
 * it has to be set before an entry step is built.
 */
#include "Code/tasks/TravelToPointTasks.h"

#include "Code/Core/WorldEntity.h"
#include "Code/ai/PedMind.h"
#include "Code/paths/CarDoorAccess.h"
#include "Code/paths/CarEntryTasks.h"
#include "Code/paths/CarExitTasks.h"
#include "Code/paths/DriveTasks.h"
#include "Code/paths/SeatChangeTasks.h"
#include "Code/peds/PedEntity.h"
#include "Code/tasks/ReachPointTasks.h"
#include "Code/tasks/TaskSaveRecord.h"
#include "Code/vehicles/VehicleEntity.h"

namespace {

bool SitsInVehicle(const CPedEntity* ped) { return ped->IsInVehicle() && ped->vehicle; }

} // namespace

CTaskComplexTravelToPoint::CTaskComplexTravelToPoint(const CVec3& at, int32_t mode, int32_t model, float radius)
    : point(at), moveMode(mode), endRadius(radius), vehicleModel(model)
{
}

CTaskComplexTravelToPoint::CTaskComplexTravelToPoint(int32_t mode, const CVec3& at, CVehicleEntity* vehicleToUse,
                                                     int32_t model, float radius)
    : point(at), moveMode(mode), endRadius(radius), vehicleModel(model)
{
    TrackRef(vehicle, vehicleToUse);
}

CTaskComplexTravelToPoint::~CTaskComplexTravelToPoint() { UntrackRef(vehicle); }

CTask* CTaskComplexTravelToPoint::Duplicate() const
{
    // Uses the constructor that takes a vehicle, whose first two parameters are in the opposite
    // order to the other one. The creation timer is not handed over.
    return new CTaskComplexTravelToPoint(moveMode, point, vehicle, vehicleModel, endRadius);
}

void CTaskComplexTravelToPoint::WriteSave() const
{
    CTaskSaveRecord::WriteTypeId(*this);
    if (!CTaskSaveRecord::MatchesType(*this, 918))
        return;
    CTaskSaveRecord::WriteVec3(point);
    CTaskSaveRecord::WriteI32(moveMode);
    CTaskSaveRecord::WriteF32(endRadius);
    CTaskSaveRecord::WriteVehicleHandle(vehicle);
    CTaskSaveRecord::WriteI32(vehicleModel);
}

CTask* CTaskComplexTravelToPoint::BuildChild(CPedEntity* ped, int32_t type) const
{
    switch (type) {
    case 701:
        return new CTaskComplexCarEntry701(vehicle);
    case 704:
        // Leaves the car the ped is sitting in, which need not be the one in the vehicle member.
        return new CTaskComplexGetOutOfCar(ped->vehicle, 0, 0, true, false);
    case 710:
        return new CTaskComplexDriveToPosition(vehicle, point, 0, -1, 0, -1.0f, -1.0f);
    case 832:
        return new CTaskSimpleCreateCarAndGetIn(ped->GetPosition(), vehicleModel);
    case 903:
        return new CTaskComplexReachPointAndWait(moveMode, point, false, false, endRadius, kStandSlowDown);
    case 906:
        return new CTaskComplexReachPointOrWarp(moveMode, point, 0, -1, 1, endRadius, kRouteSlowDown,
                                                kRouteHeightTolerance);
    default:
        return nullptr;
    }
}

CTask* CTaskComplexTravelToPoint::MakeFirstChild(CPedEntity* ped)
{
    if (vehicle)
        return BuildChild(ped, SitsInVehicle(ped) ? 710 : 701);
    // With no vehicle given, just the driver goes straight to driving; a passenger is sent on the
    // 906 walk.
    if (SitsInVehicle(ped) && ped->vehicle->IsDrivenBy(ped))
        return BuildChild(ped, 710);
    return BuildChild(ped, 906);
}

CTask* CTaskComplexTravelToPoint::MakeNextChild(CPedEntity* ped)
{
    switch (child ? child->GetTypeId() : -1) {
    case 701:
    case 832:
        // An entry or creation can end without the ped seated, so the seat decides: drive if in,
        // otherwise walk, from where SuperviseChild can try for a car again.
        return BuildChild(ped, SitsInVehicle(ped) ? 710 : 906);
    case 710:
        return BuildChild(ped, 704);
    case 704:
        return BuildChild(ped, 903);
    // Reached when either walk, 903 or 906, has ended, which completes the journey.
    default:
        return nullptr;
    }
}

CTask* CTaskComplexTravelToPoint::SuperviseChild(CPedEntity* ped)
{
    if (!child || child->GetTypeId() != 906)
        return child;

    // A negative model never starts the timer. Otherwise the first call starts it, so the first
    // car comes after a full interval of walking, not at once.
    if (vehicleModel >= 0 || createTimer.started) {
        if (!createTimer.started)
            createTimer.Start(kCreateIntervalMs);
        if (createTimer.IsDone()) {
            // Restarted before the attempt, so a walk that refuses to stop is not asked again
            // until another interval has passed.
            createTimer.Start(kCreateIntervalMs);
            if (CTask* create = BuildChild(ped, 832)) {
                if (child->RequestAbort(ped, ABORT_URGENCY_URGENT, nullptr))
                    return create;
                // The walk refused to stop, so the new task was never handed over and must be
                // freed here.
                delete create;
                return child;
            }
        }
    }

    const CVec3 d = ped->GetPosition() - point;
    // Squared lengths are compared, height included. At exactly the limit the ped keeps walking,
    // and without a mind there is no scanner to ask.
    if (CVec3::Dot(d, d) <= kTakeVehicleDistance * kTakeVehicleDistance || !ped->mind)
        return child;
    CWorldEntity* nearest = ped->mind->vehicleScanner.Closest();
    if (!nearest || nearest->GetType() != ENTITY_TYPE_VEHICLE)
        return child;
    auto* found = static_cast<CVehicleEntity*>(nearest);
    // Skipping the car already held in vehicle keeps a ped whose entry failed from turning back to
    // it again and again.
    if (found == vehicle || !CCarDoorAccess::CanPedTakeVehicle(found, ped))
        return child;
    // The abort comes before the retarget, so a refusal leaves the old vehicle in place.
    if (!child->RequestAbort(ped, ABORT_URGENCY_URGENT, nullptr))
        return child;
    // Must precede BuildChild, which reads the member for the 701 step.
    RetargetRef(vehicle, found);
    return BuildChild(ped, 701);
}
