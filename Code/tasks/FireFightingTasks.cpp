/*
 * Chooses, step by step, the child task a ped runs while fighting fires from a truck or on foot.
 * MakeFirstChild starts a task, MakeNextChild picks a follow-up from the type id of the child that
 * finished, and SuperviseChild may return another child to replace the running one; null ends the
 * task. The crew task hands the fire it drove to over to the water cannon task and searches again
 * when that one ends.
 */
#include "Code/tasks/FireFightingTasks.h"

#include "Code/Core/WorldEntity.h"
#include "Code/gameplay/FireRegistry.h"
#include "Code/paths/DriveTasks.h"
#include "Code/peds/PedEntity.h"
#include "Code/tasks/AimAndFireTask.h"
#include "Code/tasks/HoldStillTasks.h"
#include "Code/tasks/ReachPointTasks.h"
#include "Code/tasks/SmallTasks.h"
#include "Code/tasks/TaskSaveRecord.h"
#include "Code/vehicles/VehicleEntity.h"
#include "Code/worldfx/WaterCannons.h"

namespace {

constexpr int32_t kRunMode = 6;
constexpr float kSlowDown = 2.0f;
constexpr int32_t kHoldStillType = 203;
constexpr int32_t kReachType = 903;
constexpr int32_t kAimType = 1020;
constexpr int32_t kExtinguisher = 42;   // "EXTINGUISHER"
constexpr float kSprayRadius = 1.5f;
constexpr int32_t kSprayPattern = 5;
constexpr int32_t kStandBesideMs = 2000;
constexpr float kHoldBlend = 8.0f;
constexpr float kOnFootReachSq = 10.0f * 10.0f;
constexpr float kOnFootRadius = 2.0f;
constexpr int32_t kOnFootPattern = 4;

constexpr int32_t kRideType = 709;
constexpr int32_t kDriveToType = 710;
constexpr int32_t kDriveAroundType = 711;
constexpr int32_t kToFireMission = 2;
constexpr float kToFireSpeed = 30.0f;
constexpr float kToFireArrival = 25.0f;
constexpr int32_t kCruiseMission = 0;
constexpr float kCruiseSpeed = 10.0f;
constexpr uint8_t kFireBurning = 0x01;
constexpr uint8_t kFireDoused = 0x08;
constexpr uint8_t kStandingStatus = 3;   // standing, no driving mission

// Both tests matter: callers go on to use ped->vehicle without checking it again.
bool SitsInVehicle(const CPedEntity* ped) { return ped->IsInVehicle() && ped->vehicle; }

} // namespace

// ---- The fire truck crew ----

CTaskComplexFireTruckCrew::CTaskComplexFireTruckCrew(CVehicleEntity* truck, CPedEntity* otherCrew, bool drives)
    : driver(drives)
{
    TrackRef(vehicle, truck);
    TrackRef(partner, otherCrew);
}

CTaskComplexFireTruckCrew::~CTaskComplexFireTruckCrew()
{
    UntrackRef(vehicle);
    UntrackRef(partner);
}

CFireInstance* CTaskComplexFireTruckCrew::FireToDriveTo(const CVec3& point)
{
    return CFireRegistry::ClosestActiveFire(point, true, true);
}

CTask* CTaskComplexFireTruckCrew::MakeFirstChild(CPedEntity* ped)
{
    if (!SitsInVehicle(ped))
        return nullptr;
    if (!driver)
        return new CTaskSimpleDriveCar(vehicle, nullptr, false);
    const CVehicleEntity* truck = vehicle ? vehicle : ped->vehicle;
    // Stored even when the search finds nothing, so a fire from an earlier round is dropped before
    // the cruise begins.
    targetFire = FireToDriveTo(truck->GetPosition());
    if (targetFire)
        return new CTaskComplexDriveToPosition(vehicle, targetFire->position, kToFireMission, -1, 0, kToFireSpeed,
                                               kToFireArrival);
    return new CTaskComplexDrive711(vehicle, kCruiseMission, kCruiseSpeed);
}

CTask* CTaskComplexFireTruckCrew::MakeNextChild(CPedEntity* ped)
{
    // A full round is drive (710), water cannon (109), then a fresh search. The cannon gets
    // whatever fire SuperviseChild last steered the drive to, since both use targetFire.
    const int32_t type = child ? child->GetTypeId() : -1;
    if (!SitsInVehicle(ped))
        return nullptr;
    if (type == CTaskComplexUseWaterCannon::kTypeId)
        return MakeFirstChild(ped);
    if (type == kDriveToType)
        return new CTaskComplexUseWaterCannon(targetFire);
    return nullptr;
}

CTask* CTaskComplexFireTruckCrew::SuperviseChild(CPedEntity* ped)
{
    if (!SitsInVehicle(ped))
        return MakeFirstChild(ped);
    const int32_t type = child ? child->GetTypeId() : -1;
    if (!driver)
        return child;
    const CVehicleEntity* truck = vehicle ? vehicle : ped->vehicle;
    if (type == kDriveAroundType) {
        // The fire found here only triggers the switch; MakeFirstChild repeats the search and
        // stores the result in targetFire.
        if (FireToDriveTo(truck->GetPosition()))
            return MakeFirstChild(ped);
        return child;
    }
    // A target that gets the doused flag on the way is swapped for another fire. The new position
    // is written into the running drive instead of building a new one; the type test makes the
    // cast below valid.
    if (type == kDriveToType && targetFire && (targetFire->fireFlags & kFireDoused)) {
        CFireInstance* fire = FireToDriveTo(truck->GetPosition());
        if (!fire)
            return new CTaskComplexDrive711(vehicle, kCruiseMission, kCruiseSpeed);
        targetFire = fire;
        static_cast<CTaskComplexDriveToPosition*>(child)->targetPoint = fire->position;
    }
    return child;
}

// ---- The water cannon ----

CTask* CTaskComplexUseWaterCannon::MakeFirstChild(CPedEntity* ped)
{
    if (!ped->vehicle)
        return nullptr;
    return new CTaskSimpleDriveCar(ped->vehicle, nullptr, false);
}

CTask* CTaskComplexUseWaterCannon::SuperviseChild(CPedEntity* ped)
{
    // Once the ride has been swapped for the 719 child, its type no longer matches and it is left
    // to finish. MakeNextChild then returns null, and the crew task looks for a new fire.
    if (!child || child->GetTypeId() != kRideType)
        return child;
    CVehicleEntity* truck = ped->vehicle;
    if (truck && truck->GetStatus() == kStandingStatus && fire && (fire->fireFlags & kFireBurning)) {
        CWaterCannons::FireFromVehicle(truck, &fire->position);
        return child;
    }
    return new CTaskSimpleCar719(truck, 0);
}

// ---- Fire fighting on foot ----

CFireInstance* CTaskComplexExtinguishFires::NearestFire(const CPedEntity* ped)
{
    CFireInstance* fire = CFireRegistry::ClosestActiveFire(ped->GetPosition(), false, false);
    // Exactly 20 units away still counts, as only a longer distance is refused.
    if (!fire || (fire->position - ped->GetPosition()).Length() > kReach)
        return nullptr;
    return fire;
}

CTask* CTaskComplexExtinguishFires::MakeFirstChild(CPedEntity* ped)
{
    targetFire = NearestFire(ped);
    if (!targetFire)
        return nullptr;
    return new CTaskComplexReachPointAndWait(kRunMode, targetFire->position, false, false, kSprayRadius, kSlowDown);
}

CTask* CTaskComplexExtinguishFires::MakeNextChild(CPedEntity* ped)
{
    const int32_t type = child ? child->GetTypeId() : -1;
    if (type == kHoldStillType || type == kAimType) {
        // The fire is put out when the spray or the two-second wait is over, provided it is still
        // the nearest. This has to come before MakeFirstChild, whose search could otherwise return
        // the same fire again.
        if (targetFire && NearestFire(ped) == targetFire) {
            targetFire->PutOut();
            targetFire = nullptr;
        }
        return MakeFirstChild(ped);
    }
    if (type != kReachType)
        return nullptr;
    if (!targetFire || NearestFire(ped) != targetFire)
        return MakeFirstChild(ped);
    if (ped->CurrentWeaponType() == kExtinguisher)
        return new CTaskSimpleAimAndFire(nullptr, &targetFire->position, nullptr, kSprayPattern, 1, -1);
    return new CTaskSimpleHoldStill(kStandBesideMs, 0, 0, kHoldBlend);
}

CTask* CTaskComplexExtinguishFires::SuperviseChild(CPedEntity* ped)
{
    const int32_t type = child ? child->GetTypeId() : -1;
    if (type == kAimType) {
        // RequestAbort is reached only when another fire, or none, is nearest. If the child
        // refuses, it stays and is asked again next time.
        if (NearestFire(ped) != targetFire && child->RequestAbort(ped, ABORT_URGENCY_URGENT, nullptr))
            return MakeFirstChild(ped);
        return child;
    }
    if (type == kReachType) {
        CFireInstance* fire = NearestFire(ped);
        if (!fire)
            return nullptr;
        if (fire != targetFire) {
            targetFire = fire;
            static_cast<CTaskComplexReachPointAndWait*>(child)->SetTarget(fire->position, kSprayRadius, kSlowDown);
        }
    }
    return child;
}

void CTaskComplexExtinguishFireOnFoot::WriteSave() const
{
    CTaskSaveRecord::WriteTypeId(*this);
    if (!CTaskSaveRecord::MatchesType(*this, kTypeId))
        return;
    CTaskSaveRecord::WriteVec3(firePosition);
}

CTask* CTaskComplexExtinguishFireOnFoot::MakeFirstChild(CPedEntity* ped)
{
    CFireInstance* fire = CFireRegistry::ClosestActiveFire(ped->GetPosition(), true, false);
    // The limit itself is out: a fire at the ped's height, 6 and 8 units off along the ground
    // axes, gives 36 + 64 = 100, which is not below 100, so the task ends.
    if (!fire || (fire->position - ped->GetPosition()).LengthSquared() >= kOnFootReachSq)
        return nullptr;
    // Replaces the position passed to the constructor. The aim step in MakeNextChild works from
    // this copy and does not need the fire object.
    firePosition = fire->position;
    return new CTaskComplexReachPointAndWait(kRunMode, firePosition, false, false, kOnFootRadius, kSlowDown);
}

CTask* CTaskComplexExtinguishFireOnFoot::MakeNextChild(CPedEntity* ped)
{
    const int32_t type = child ? child->GetTypeId() : -1;
    if (type == kAimType)
        return MakeFirstChild(ped);
    if (type == kReachType)
        return new CTaskSimpleAimAndFire(nullptr, &firePosition, nullptr, kOnFootPattern, 1, -1);
    return nullptr;
}
