// The people in traffic vehicles: drivers and passengers, police crews, staged chases, convoys and the emergency
// services sent to accidents and fires.
#include <algorithm>
#include <utility>

#include "Code/Core/CurrentArea.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/ai/EventTypes.h"
#include "Code/ai/PedMind.h"
#include "Code/camera/GameCamera.h"
#include "Code/gameplay/AccidentList.h"
#include "Code/gameplay/FireRegistry.h"
#include "Code/gameplay/GangWarManager.h"
#include "Code/gameplay/WantedState.h"
#include "Code/paths/DriveTasks.h"
#include "Code/paths/SeatChangeTasks.h"
#include "Code/paths/TrafficControl.h"
#include "Code/paths/TrafficShared.h"
#include "Code/peds/PedEntity.h"
#include "Code/peds/PedSpawner.h"
#include "Code/scene/AnimLibrary.h"
#include "Code/streaming/ResourceConverter.h"
#include "Code/tasks/FireFightingTasks.h"
#include "Code/tasks/MedicTasks.h"
#include "Code/tasks/PedTaskManager.h"
#include "Code/tasks/PoliceTasks.h"
#include "Code/tasks/RoadRageTasks.h"
#include "Code/vehicles/CarEntity.h"
#include "Code/vehicles/MotorbikeEntity.h"
#include "Code/vehicles/VehicleEntity.h"

using namespace traffic;

namespace {

constexpr int32_t kPolicePedType = 6;
constexpr int32_t kGunnerWeapon = 22;
constexpr int32_t kPendingWeapon = 25;
constexpr int32_t kChaseResponse = 1105;
// Both intervals are in game milliseconds, so an ambulance goes out at most once in 30 seconds and
// a fire engine at most once in 35.
constexpr uint32_t kMedicInterval = 30000;
constexpr uint32_t kFirefighterInterval = 35000;

// Ten consecutive classes count as gangs, both ends included.
bool IsGangClass(int32_t trafficClass)
{
    return trafficClass >= CTrafficControl::kClassFirstGang && trafficClass <= CTrafficControl::kClassFirstGang + 9;
}

// A gang member seated by the traffic holds the population's hand-held object one time in two.
void GiveGangObject(CPedEntity* ped, int32_t trafficClass)
{
    // A negative model means no object is set for gang members, so nothing is handed out.
    const int32_t model = CPedSpawner::gangOccupantHeldModel;
    if (ped && model >= 0 && IsGangClass(trafficClass) && RandomTimes(1.0f) < 0.5f)
        ped->GiveCarriedObject(model, false);
}

// A car whose animation block is the one named "van".
bool IsVanCar(int32_t model)
{
    const CVehicleModelDef* def = VehicleDefOf(model);
    if (!def || def->vehicleType != 0)
        return false;
    // A negative block index is refused before the comparison, so two failed lookups cannot pass
    // as a match.
    const int32_t block = def->GetAnimFileIndex();
    return block >= 0 && block == CAnimLibrary::GetBlockIndex("van");
}

int32_t PlayerWantedLevel()
{
    // With no wanted state the level reads as 0, which callers treat like an unwanted player.
    const CWantedState* w = CPlayerRecord::GetWanted(-1);
    return w ? w->level : 0;
}

// Takes ownership of the task. It either reaches the ped's task manager or is deleted here, which
// lets callers pass a fresh task without first checking that the ped exists or has a mind.
void Assign(CPedEntity* ped, CTask* task, int32_t slot)
{
    if (!task)
        return;
    if (!ped || !ped->mind) {
        delete task;
        return;
    }
    ped->mind->taskManager.AssignPrimary(task, slot);
}

// Yields 0 when the model or its collision shape is missing. Callers then test a bare point for
// obstacles, and convoy spacing shrinks to the fixed gap alone.
float BoundingRadiusOf(int32_t model)
{
    const CModelDef* def = CModelDefStore::Get(model);
    const CCollisionShape* shape = def ? def->colShape : nullptr;
    return shape ? shape->sphere.radius : 0.0f;
}

// Everything that is not class 9 is cast to a car without a check, so pass only cars and
// motorbikes.
void SettleVehicle(CVehicleEntity* v)
{
    if (v->physicsClass == 9)
        static_cast<CMotorbikeEntity*>(v)->SettleOnGround();
    else
        static_cast<CCarEntity*>(v)->SettleOnGround();
}

CVec3 ForwardOfVehicle(CVehicleEntity* v) { return v->GetFullMatrix().forward; }

// Takes a vehicle that was just made out of the world and deletes it with whoever was seated in it.
void Discard(CVehicleEntity* v)
{
    // One place more than the passenger seats, for the driver. The occupants are noted here before
    // the seats are emptied, because the vehicle is gone by the time they are destroyed.
    CPedEntity* seated[CVehicleEntity::kSeats + 1] = {};
    int32_t n = 0;
    if (v->driver)
        seated[n++] = v->driver;
    v->SetDriver(nullptr);
    for (CPedEntity*& p : v->passengers)
        if (p)
            seated[n++] = std::exchange(p, nullptr);
    v->passengerCount = 0;
    // The vehicle leaves the world grid before it is deleted, so the grid keeps no pointer to
    // freed memory.
    CWorldGrid::RemoveEntity(v);
    delete v;
    for (int32_t i = 0; i < n; ++i)
        CPedSpawner::DestroyPed(seated[i]);
}

// DispatchEmergencyServices reads a result of 0 as being outside any town and sends nobody.
int32_t CurrentTown()
{
    CStreamerWorldView view;
    CResourceStreamer::Converter().GetWorldView(view);
    return view.town;
}

// The vehicle's position comes first, then the ped's; with neither, the world origin is returned.
CVec3 PlayerPositionNow()
{
    if (CVehicleEntity* v = CPlayerRecord::GetVehicle(-1, false))
        return v->GetPosition();
    if (CPedEntity* p = CPlayerRecord::GetPed(-1))
        return p->GetPosition();
    return CVec3(0.0f, 0.0f, 0.0f);
}

// A passenger for a seat the vehicle has; a seat beyond its places would leave the new ped standing unseated.
CPedEntity* SeatPassenger(CVehicleEntity* vehicle, int32_t seat, int32_t kind)
{
    return seat < vehicle->maxPassengers ? vehicle->EnsurePassenger(seat, kind) : nullptr;
}

// Driver and passenger of an emergency vehicle, each driving and then doing the crew's service.
void AddServiceCrew(CVehicleEntity* vehicle, int32_t passengerSeat, bool ambulance)
{
    // Both people are seated before any task is made, because each service task takes the other
    // person as its partner. That partner can be null when the seat does not exist or nobody could
    // be made for it.
    CPedEntity* driver = vehicle->EnsureDriver(0);
    CPedEntity* mate = SeatPassenger(vehicle, passengerSeat, 0);
    auto give = [&](CPedEntity* ped, CPedEntity* other, bool drives) {
        if (!ped)
            return;
        Assign(ped, new CTaskSimpleDriveCar(vehicle, nullptr, false), CPedTaskManager::kSlotDefault);
        // The two crew tasks are different pointer types, so one branch is cast to the base class
        // to give the conditional a common type.
        CTask* service = ambulance ? static_cast<CTask*>(new CTaskComplexMedicCrew(vehicle, other, drives))
                                   : new CTaskComplexFireTruckCrew(vehicle, other, drives);
        Assign(ped, service, CPedTaskManager::kSlotPrimaryTask);
    };
    give(driver, mate, true);
    give(mate, driver, false);
}

} // namespace

// Fills the driver's seat, then settles on a passenger count and fills seats from 0 upwards. The
// count starts at minPassengers and is bounded by both maxPassengers and the seats the vehicle
// has, so 99 simply means no limit of the caller's own.
void CTrafficControl::AddOccupants(CVehicleEntity* vehicle, int32_t trafficClass, int32_t minPassengers,
                                   int32_t driverArg, int32_t passengerArg, int32_t maxPassengers)
{
    if (!vehicle)
        return;
    CPedEntity* driver = vehicle->EnsureDriver(trafficClass, driverArg != 0, passengerArg != 0);
    GiveGangObject(driver, trafficClass);
    const int32_t limit = std::min<int32_t>(vehicle->maxPassengers, maxPassengers);
    int32_t n = minPassengers;
    // Each seat above the minimum adds a passenger with a chance of one in eight. With a minimum
    // of 0 and a limit of 3 there are three draws, giving 0.375 extra passengers on average.
    for (int32_t seat = minPassengers; seat < limit; ++seat)
        if (RandomTimes(1.0f) < 0.125f)
            ++n;
    // The minimum itself may exceed the seats: a minimum of 2 in a vehicle with one passenger
    // place becomes 1.
    n = std::min(n, limit);
    // Van cars carry at most one passenger here, but a count of zero stays zero.
    if (n > 0 && IsVanCar(vehicle->m_modelIndex))
        n = 1;
    for (int32_t seat = 0; seat < n; ++seat) {
        // Noted before the seat is filled, so that a passenger who was already sitting there gets
        // no further draw for an object.
        const bool seated = vehicle->passengers[seat] != nullptr;
        CPedEntity* passenger = vehicle->EnsurePassenger(seat, trafficClass, driverArg != 0, passengerArg != 0);
        if (!seated)
            GiveGangObject(passenger, trafficClass);
    }
}

void CTrafficControl::AddPoliceOccupants(CVehicleEntity* vehicle, bool forcePassenger)
{
    if (!vehicle || vehicle->HasVehicleFlag(VehicleFlag::occupantsCreated))
        return;
    // Set before anyone is made, so a second call does nothing even if some seats stayed empty the
    // first time.
    vehicle->SetVehicleFlag(VehicleFlag::occupantsCreated, true);
    const int32_t level = PlayerWantedLevel();
    CPedEntity* player = CPlayerRecord::GetPed(-1);
    switch (vehicle->m_modelIndex) {
    case 427:
    case 490:
        vehicle->EnsureDriver(kPolicePedType);
        // Tries three seats; SeatPassenger skips those the model lacks.
        for (int32_t seat = 0; seat < 3; ++seat)
            SeatPassenger(vehicle, seat, kPolicePedType);
        break;
    case kPoliceBoatModel:
        if (level > 1) {
            if (CPedEntity* gunner = vehicle->EnsureDriver(kPolicePedType)) {
                // The gunner is created in the driver's seat, then taken out at once and mounted
                // on the boat. This must happen before the EnsureDriver call below, which needs
                // the seat free to add a second officer to steer.
                CTaskSimpleRemoveFromCar(vehicle, 0, 0).Perform(gunner);
                gunner->MountOnEntity(vehicle, 0, kGunnerWeapon, 0.0f, 3.0f, 2.0f, 2.0f * 3.14159265f);
                gunner->SetPedFlag(PED_FLAG_STAY_IN_PLACE, true);
                Assign(gunner, new CTaskComplexPoliceStandGuard(player), CPedTaskManager::kSlotPrimaryTask);
            }
        }
        vehicle->EnsureDriver(kPolicePedType);
        break;
    case 432:
    case 523:
        vehicle->EnsureDriver(kPolicePedType);
        break;
    case 433:
    case 596:
    case 597:
    case 598:
    case 599: {
        CPedEntity* driver = vehicle->EnsureDriver(kPolicePedType);
        // Below level 2 the second officer is optional unless forced: a draw of 0.499 truncates to
        // 49 and seats one, 0.50 gives 50 and does not. Neither officer receives a crew task at
        // this level.
        if (level < 2) {
            if (forcePassenger || static_cast<int32_t>(Rand16() * 100.0f) <= 49)
                SeatPassenger(vehicle, 0, kPolicePedType);
            break;
        }
        CPedEntity* passenger = SeatPassenger(vehicle, 0, kPolicePedType);
        if (level > 2) {
            // At most one officer gets the weapon. The driver has 25%, the passenger 25% of the
            // remaining 75%, or 18.75%, and in 56.25% of cases nobody does.
            if (RandomTimes(1.0f) < 0.25f) {
                if (driver)
                    driver->SetPendingWeapon(kPendingWeapon, 1000);
            } else if (RandomTimes(1.0f) < 0.25f) {
                if (passenger)
                    passenger->SetPendingWeapon(kPendingWeapon, 1000);
            }
        }
        // Default tasks are put in place before the crew tasks are assigned to the primary slot.
        for (CPedEntity* p : {driver, passenger})
            if (p && p->mind)
                p->mind->ApplyDefaultTaskNow();
        // Each officer's task names the other as partner, and the last argument marks the driver.
        // The partner may be null if only one was made.
        if (driver)
            Assign(driver, new CTaskComplexPoliceCarCrew(vehicle, passenger, player, true),
                   CPedTaskManager::kSlotPrimaryTask);
        if (passenger)
            Assign(passenger, new CTaskComplexPoliceCarCrew(vehicle, driver, player, false),
                   CPedTaskManager::kSlotPrimaryTask);
        break;
    }
    default:
        break;
    }
}

// Places a police car at the node with the criminal's heading and speed, and returns true only
// when that car has an officer driving it.
bool CTrafficControl::StagePoliceChase(CVehicleEntity* criminal, int32_t trafficClass, CNodeAddress node)
{
    // Gang classes always go on. Others pass one time in four while the gang weight is non-zero,
    // and freely when it is zero.
    if (!IsGangClass(trafficClass) && CPedSpawner::carWeightGang != 0.0f && !OneIn(4))
        return false;
    const int32_t model = ChooseCopVehicleModel(true);
    if (!ModelLoaded(model))
        return false;
    CVehicleEntity* cop = CreateVehicleOfModel(model, 1);
    if (!cop)
        return false;
    CVec3 spot = CRoadNetwork::NodePosition(node);
    float ground = 0.0f;
    // Until the car is added to the world a plain delete is enough to drop it; after that Discard
    // is needed.
    if (!GroundNear(spot.x, spot.y, spot.z, &ground)) {
        delete cop;
        return false;
    }
    spot.z = ground + cop->RideHeight();
    const float radius = BoundingRadiusOf(model);
    // The spot is refused if something already occupies it, or if the camera sees it while the
    // criminal is out of view.
    if (!(criminal->IsBoundingSphereInView() || !CGameCamera::SphereInView(spot, radius)) ||
        AnythingWithin(spot, radius)) {
        delete cop;
        return false;
    }

    // The spot has passed its tests by now, so a chase refused over its place leaves the criminal
    // unchanged.
    CVehicleDriveState& d = criminal->driveState;
    criminal->SetStatus(VEHICLE_STATUS_PHYSICS);
    d.driveStyle = DriveStyle::Evasive;
    d.cruiseSpeed = static_cast<uint8_t>(d.cruiseSpeed + 10);
    criminal->SetVehicleFlag(VehicleFlag::recklessDriver, true);
    // Uses the speed just raised: a cruise speed of 20 becomes 30, which gives a forward velocity
    // of 0.6.
    criminal->moveSpeed = ForwardOfVehicle(criminal) * (d.cruiseSpeed * 0.02f);
    AddOccupants(criminal, trafficClass, 2, 1, 1, 99);

    // The matrix is taken first for its heading and the position set afterwards, so the car ends
    // up at its own spot and not on top of the criminal.
    cop->AdoptMatrix(criminal->GetFullMatrix());
    cop->SetPosition(spot);
    cop->moveSpeed = criminal->moveSpeed;
    cop->SetStatus(VEHICLE_STATUS_PHYSICS);
    cop->SetVehicleFlag(VehicleFlag::copCreatedByTraffic, true);
    cop->SetCountedAsPolice(true);
    CWorldGrid::AddEntity(cop);
    SettleVehicle(cop);
    AddPoliceOccupants(cop, true);
    if (!cop->driver) {
        // No officer could be made: there is no chase.
        Discard(cop);
        return false;
    }
    if (criminal->driver)
        criminal->driver->SetPedFlag(PED_FLAG2_RECKLESS_DRIVER, true);
    for (CPedEntity* p : criminal->passengers)
        if (p)
            p->SetPedFlag(PED_FLAG2_RECKLESS_DRIVER, true);
    Assign(cop->driver, new CTaskComplexDrive711(cop, 0, 10.0f), CPedTaskManager::kSlotDefault);
    if (cop->driver->mind) {
        CEventKind36 order(criminal->driver);
        // The response is set on the event before it is posted, so the officer's mind receives the
        // chase order already filled in.
        order.responseTaskType = kChaseResponse;
        cop->driver->mind->eventQueue.Post(order, 0);
    }
    cop->cullDistance = 255;
    cop->SetVehicleFlag(VehicleFlag::chasingCop, true);
    return true;
}

// Tries two or three places behind the leader and returns true if at least one follower with a
// driver was made. A place that fails is skipped and the next is still tried.
bool CTrafficControl::AddConvoy(CVehicleEntity* leader, int32_t trafficClass)
{
    const int32_t model = leader->m_modelIndex;
    const float r = BoundingRadiusOf(model);
    leader->pathSeed = leader->m_random;
    const int32_t tries = static_cast<int32_t>(Rand16() * 100.0f) > 50 ? 3 : 2;
    CVehicleEntity* previous = leader;
    bool made = false;
    for (int32_t i = 1; i <= tries; ++i) {
        CVehicleEntity* follower = CreateVehicleOfModel(model, 1);
        if (!follower)
            continue;
        // The distance grows with the place number, not with the followers made, so a failed place
        // leaves a gap. With a radius of 2.5 the places lie 7.5, 15 and 22.5 units back.
        CVec3 place = leader->GetPosition() - ForwardOfVehicle(leader) * ((2.0f * r + 2.5f) * i);
        float ground = 0.0f;
        if (!GroundNear(place.x, place.y, place.z, &ground)) {
            delete follower;
            continue;
        }
        place.z = ground + follower->RideHeight();
        if (AnythingWithin(place, r)) {
            delete follower;
            continue;
        }
        CVehicleDriveState& ld = leader->driveState;
        // The leader is set moving only once a usable place is found, and before the follower
        // copies its speed and status below.
        if (!made) {
            leader->SetStatus(VEHICLE_STATUS_PHYSICS);
            ld.driveStyle = DriveStyle::Evasive;
            leader->moveSpeed = ForwardOfVehicle(leader) * (ld.cruiseSpeed * 0.02f);
        }
        follower->AdoptMatrix(leader->GetFullMatrix());
        follower->SetPosition(place);
        follower->moveSpeed = leader->moveSpeed;
        follower->SetStatus(leader->GetStatus());
        follower->SetVehicleFlag(VehicleFlag::convoyFollower, true);
        CWorldGrid::AddEntity(follower);
        SettleVehicle(follower);
        AddOccupants(follower, trafficClass, 0, 1, 0, 99);
        if (!follower->driver) {
            Discard(follower);
            continue;
        }
        Assign(follower->driver, new CTaskComplexDrive711(follower, 0, 10.0f), CPedTaskManager::kSlotDefault);
        CVehicleDriveState& fd = follower->driveState;
        fd.cruiseSpeed = ld.cruiseSpeed;
        // Each place further back starts one unit slower, never below zero: behind a leader at 15
        // the followers get 15, 14 and 13.
        fd.pathSpeed = std::max(ld.pathSpeed - static_cast<float>(i - 1), 0.0f);
        fd.driveStyle = ld.driveStyle;
        fd.driveMission = ld.driveMission;
        follower->pathSeed = leader->pathSeed;
        follower->m_random = leader->m_random;
        // Each follower targets the vehicle ahead of it. The link moves on only after a success,
        // so the chain closes over places that failed.
        fd.SetTargetEntity(previous);
        previous = follower;
        made = true;
    }
    return made;
}

void CTrafficControl::AddAmbulanceCrew(CVehicleEntity* vehicle)
{
    // The second medic takes passenger seat 1, so a vehicle with a single passenger place gets a
    // driver only.
    if (vehicle)
        AddServiceCrew(vehicle, 1, true);
}

void CTrafficControl::AddFireCrew(CVehicleEntity* vehicle)
{
    if (vehicle)
        AddServiceCrew(vehicle, 0, false);
}

void CTrafficControl::DispatchEmergencyServices()
{
    if (!emergencyDispatchEnabled || CGangWarManager::IsFightInProgress() || PlayerWantedLevel() >= 4 ||
        currentArea != 0 || CurrentTown() == 0)
        return;
    // Only a total above the limit stops dispatch: with a limit of 12, 12 vehicles still allow it
    // and 13 do not.
    if (randomCopCount + randomVehicleCount + missionVehicleCount + parkedVehicleCount + medicVehicleCount +
            firefighterVehicleCount >
        maxRandomVehicles)
        return;
    const uint32_t now = CFrameClock::gameTimeMs;
    const CVec3 player = PlayerPositionNow();

    if (medicVehicleCount == 0) {
        CAccidentList& list = CAccidentList::Get();
        // Medics are wanted from two unattended accidents upwards; below that their models are
        // released from streaming.
        if (list.CountUnattended() < 2) {
            CResourceStreamer::StreamMedics(false);
        } else if (CAccident* accident = list.FindNearest(player, false)) {
            // The models are requested even while the interval is still running, so they can be
            // ready when it ends.
            if (CResourceStreamer::StreamMedics(true) && now > lastMedicDispatchTime + kMedicInterval) {
                const CVec3 at = accident->ped->GetPosition();
                // The time is stored only when a vehicle was made, so a failed attempt is repeated
                // on the next call without a new wait.
                if (CreateCarOnRoadNear(CResourceStreamer::GetAmbulanceModel(), at.x, at.y))
                    lastMedicDispatchTime = now;
            }
        }
    }

    if (firefighterVehicleCount == 0) {
        int32_t burning = 0;
        for (const CFireInstance& f : CFireRegistry::fires)
            if (f.fireFlags & 1)
                ++burning;
        // Fire crews need three active fires, and otherwise follow the same pattern of streaming,
        // interval and retry as the medics.
        if (burning < 3) {
            CResourceStreamer::StreamFiremen(false);
        } else if (CFireInstance* fire = CFireRegistry::ClosestActiveFire(player, true, true)) {
            if (CResourceStreamer::StreamFiremen(true) && now > lastFirefighterDispatchTime + kFirefighterInterval) {
                if (CreateCarOnRoadNear(CResourceStreamer::GetFireTruckModel(), fire->position.x, fire->position.y))
                    lastFirefighterDispatchTime = now;
            }
        }
    }
}
