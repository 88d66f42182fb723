/*
 * Makes a ped follow a leader on foot or by vehicle, through three tasks that each run one child
 * task and choose the next by its type number. The widest task starts with the formation task as
 * its child and swaps it for the driving task once the leader is in a vehicle, handing down the
 * same leader and place. In each task MakeFirstChild picks the opening step, MakeNextChild the
 * step after a child has ended, and SuperviseChild may replace a child that is still running. A
 * null leader ends the first two tasks, while a running drive is first replaced by leaving the
 * vehicle.
 */
#include "Code/tasks/FollowLeaderTasks.h"

#include "Code/ai/PedGeometry.h"
#include "Code/ai/PedSquad.h"
#include "Code/paths/CarEntryTasks.h"
#include "Code/paths/CarExitTasks.h"
#include "Code/paths/DriveTasks.h"
#include "Code/peds/PedEntity.h"
#include "Code/tasks/HoldStillTasks.h"
#include "Code/tasks/SeekEntityTasks.h"
#include "Code/tasks/SmallTasks.h"
#include "Code/vehicles/VehicleEntity.h"

namespace {

// Tests the flag and the pointer together, so a caller may use ped->vehicle once this has returned
// true.
bool FollowSitsInVehicle(const CPedEntity* ped) { return ped->IsInVehicle() && ped->vehicle; }

// A missing child gives -1, which matches no case in the MakeNextChild switches, so they return
// null.
int32_t FollowTypeOf(const CTask* task) { return task ? task->GetTypeId() : -1; }

float FollowDistanceSq(const CPedEntity* a, const CPedEntity* b)
{
    // Left squared, so limits must be squared too: a limit of 5 is tested as 25. Height counts as
    // well.
    return (a->GetPosition() - b->GetPosition()).LengthSquared();
}

} // namespace

CTaskComplexFollowLeaderBase::CTaskComplexFollowLeaderBase(CPedSquad* ownSquad, CPedEntity* followed,
                                                           const CVec3& place)
    : squad(ownSquad), offset(place)
{
    TrackRef(leader, followed);
}

CTaskComplexFollowLeaderBase::~CTaskComplexFollowLeaderBase() { UntrackRef(leader); }

// ---- In formation ----

CTask* CTaskComplexFollowLeaderInFormation::Duplicate() const
{
    return new CTaskComplexFollowLeaderInFormation(squad, leader, offset, stayDistance);
}

CTask* CTaskComplexFollowLeaderInFormation::BuildChild(int32_t type, CPedEntity* ped) const
{
    // Type 700 reads leader->vehicle, while 704 and 709 read ped->vehicle, so callers establish
    // that the leader or the ped sits in a vehicle before asking for them.
    switch (type) {
    case 202: return new CTaskSimpleTimedWait(2000);
    case 203: return new CTaskSimpleHoldStill(500, 0, 0, 8.0f);
    case 700: return new CTaskComplexCarEntry700(leader->vehicle, 0, false);
    case 704: return new CTaskComplexGetOutOfCar(ped->vehicle, 0, 0, true, false);
    case 709: return new CTaskSimpleDriveCar(ped->vehicle, nullptr, false);
    case 907:
        return new CTaskComplexSeekEntityOffset(CSeekTargetPointOffset(offset), leader, 50000, 1000, 1.0f, 2.0f, 0.0f,
                                                2.0f, 7, 0);
    default: return nullptr;
    }
}

CTask* CTaskComplexFollowLeaderInFormation::MakeFirstChild(CPedEntity* ped)
{
    if (!leader)
        return nullptr;
    if (FollowSitsInVehicle(ped))
        return BuildChild(leader->IsInVehicle() && leader->vehicle == ped->vehicle ? 709 : 704, ped);
    return BuildChild(907, ped);
}

CTask* CTaskComplexFollowLeaderInFormation::MakeNextChild(CPedEntity* ped)
{
    if (!leader)
        return nullptr;
    // The wait (202) renews itself, so only SuperviseChild gets the ped out of it. After boarding
    // (700) the choice is made afresh: ride along if the ped now sits in the leader's vehicle,
    // otherwise get out or go on foot.
    switch (FollowTypeOf(child)) {
    case 202: return BuildChild(202, ped);
    case 700: return MakeFirstChild(ped);
    // With the place reached, a leader whose move state is 0 or 1 earns a 500 ms hold, after which
    // 907 runs again; with a higher state 907 restarts without a pause.
    case 907: return BuildChild(leader->requestedMoveState <= 1 ? 203 : 907, ped);
    case 203:
    case 704:
    case 709: return BuildChild(907, ped);
    default: return nullptr;
    }
}

CTask* CTaskComplexFollowLeaderInFormation::SuperviseChild(CPedEntity* ped)
{
    if (!leader)
        return nullptr;
    const int32_t type = FollowTypeOf(child);
    if (type == 709)
        return child;
    const float d2 = FollowDistanceSq(ped, leader);
    // Squaring loses the sign: -1 gives 1, so such a follower still leaves a hold when it is
    // within 1 unit of a leader on foot.
    const float stay2 = stayDistance * stayDistance;
    if (FollowSitsInVehicle(leader)) {
        CVehicleEntity* vehicle = leader->vehicle;
        const float radius = vehicle->BoundingRadius();
        if (type == 907) {
            auto* seek = static_cast<CTaskComplexSeekEntity*>(child);
            // Changed only when the radius differs, as restarting the replan timer on every call
            // would keep resetting the seek.
            if (seek->arrivalRadius != radius) {
                seek->arrivalRadius = radius;
                seek->replanTimer.Start(0);
            }
            // The sign test is what keeps a negative stay distance from ever stopping the ped. The
            // wait starts only if the seek agrees to be aborted; otherwise the seek goes on and
            // this is tried again on the next call.
            if (stayDistance > 0.0f && d2 > stay2 && child->RequestAbort(ped, ABORT_URGENCY_ASK, nullptr)) {
                // Stop at once: one step of a hold blends the ped into its idle.
                if (auto* stop = new CTaskSimpleHoldStill(0, 0, 0, 8.0f)) {
                    stop->Perform(ped);
                    delete stop;
                }
                return BuildChild(202, ped);
            }
            return child;
        }
        // Only a holding ped without a squad boards. Inside the vehicle's radius it needs a free
        // passenger seat, and with none it keeps holding; outside the radius but within the stay
        // distance it walks up again.
        if (type == 203 && !FindSquadOfPed(ped)) {
            if (d2 < radius * radius) {
                if (vehicle->passengerCount < vehicle->maxPassengers &&
                    child->RequestAbort(ped, ABORT_URGENCY_ASK, nullptr))
                    return BuildChild(700, ped);
            } else if (d2 < stay2 && child->RequestAbort(ped, ABORT_URGENCY_ASK, nullptr)) {
                return BuildChild(907, ped);
            }
        }
        return child;
    }
    // The leader is no longer in a vehicle, so boarding has lost its purpose. If the child refuses
    // the abort it is kept and asked again on the next call.
    if (type == 700)
        return child->RequestAbort(ped, ABORT_URGENCY_ASK, nullptr) ? MakeFirstChild(ped) : child;
    if ((type == 202 || type == 203) && d2 < stay2)
        return BuildChild(907, ped);
    return child;
}

// ---- By any means ----

CTask* CTaskComplexFollowLeaderAnyMeans::Duplicate() const
{
    return new CTaskComplexFollowLeaderAnyMeans(squad, leader, offset);
}

CTask* CTaskComplexFollowLeaderAnyMeans::BuildChild(int32_t type, CPedEntity* ped) const
{
    switch (type) {
    case 203: return new CTaskSimpleHoldStill(2000, 0, 0, 8.0f);
    case 719: return new CTaskSimpleCar719(ped->vehicle, 2000);
    // The -1 stay distance turns off stopping and waiting, because this task deals with a
    // departing leader by driving after it.
    case 913: return new CTaskComplexFollowLeaderInFormation(squad, leader, offset, -1.0f);
    case 922: return new CTaskComplexFollowLeaderInCar(leader, offset);
    default: return nullptr;
    }
}

CTask* CTaskComplexFollowLeaderAnyMeans::MakeFirstChild(CPedEntity* ped)
{
    // Starts on foot even if the leader is already in a vehicle; the next SuperviseChild then
    // changes to the drive.
    return leader ? BuildChild(913, ped) : nullptr;
}

CTask* CTaskComplexFollowLeaderAnyMeans::MakeNextChild(CPedEntity* ped)
{
    if (!leader)
        return nullptr;
    // A finished drive is followed by a 2000 ms pause, seated or standing, before the leader is
    // looked at again. If the leader has got out by then, 913 is built, and its own first step
    // takes a still seated ped out of the vehicle.
    switch (FollowTypeOf(child)) {
    case 203:
    case 719: return BuildChild(leader->IsInVehicle() ? 922 : 913, ped);
    case 922: return BuildChild(ped->IsInVehicle() ? 719 : 203, ped);
    default: return nullptr;
    }
}

CTask* CTaskComplexFollowLeaderAnyMeans::SuperviseChild(CPedEntity* ped)
{
    if (!leader)
        return nullptr;
    if (FollowTypeOf(child) == 913 && leader->IsInVehicle())
        return BuildChild(922, ped);
    return child;
}

// ---- Driving after the leader ----

CTaskComplexFollowLeaderInCar::CTaskComplexFollowLeaderInCar(CPedEntity* followed, const CVec3& place) : offset(place)
{
    TrackRef(leader, followed);
}

CTaskComplexFollowLeaderInCar::~CTaskComplexFollowLeaderInCar() { UntrackRef(leader); }

CTask* CTaskComplexFollowLeaderInCar::Duplicate() const
{
    // The re-aim interval and arrival distance are not passed on, so the copy starts from the
    // defaults of 1000 ms and 8.
    return new CTaskComplexFollowLeaderInCar(leader, offset.offset);
}

CVec3 CTaskComplexFollowLeaderInCar::AimPoint(const CPedEntity* ped) const
{
    CVec3 target;
    CPedGeometry::AdjustTargetForNearbyEntities(ped, leader->GetPosition() + offset.offset, target);
    return target;
}

CTask* CTaskComplexFollowLeaderInCar::MakeFirstChild(CPedEntity* ped)
{
    if (!leader)
        return nullptr;
    const CVec3 target = AimPoint(ped);
    // Started here so that the first new aim comes one interval after the drive begins.
    reAimTimer.Start(reAimInterval);
    return new CTaskComplexDriveToPosition(nullptr, target, 0, -1, 0, 30.0f, arrivalDistance);
}

CTask* CTaskComplexFollowLeaderInCar::SuperviseChild(CPedEntity* ped)
{
    if (!leader) {
        // A leave step already running is kept rather than begun anew every frame.
        if (FollowTypeOf(child) == 714)
            return child;
        // Replaces the drive once. When leaving ends, MakeNextChild returns null and the whole
        // task is over.
        return new CTaskComplexLeaveAnyCar(0, true, false);
    }
    // The timer restarts whatever the child is, but only a drive (710) takes the new target. It is
    // written into the running child, so the drive need not be built again.
    if (reAimTimer.started && reAimTimer.IsDone()) {
        reAimTimer.Start(reAimInterval);
        const CVec3 target = AimPoint(ped);
        if (FollowTypeOf(child) == 710)
            static_cast<CTaskComplexDriveToPosition*>(child)->targetPoint = target;
    }
    return child;
}
