/*
 * Watches the player against a table of map rectangles and spawns police cars or officers when he
 * stands in one with a high enough wanted level. Update visits a slice of the table per frame, and
 * UpdateArea tests the quiet time, the rectangle, the wanted level and whether he is in a vehicle,
 * then picks the spawn by area type. CreateCopCar and CreateCopPed put the entity into the world
 * without orders; SendCarToTarget, LaunchCar and SendOfficerToTarget then give it a mission or
 * task. The table and its count are static state shared by AddArea, Update, Save and Load.
 */
#include "Code/gameplay/PoliceSpawnAreas.h"

#include <algorithm>
#include <cstring>

#include "Code/Core/FrameClock.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/WorldGrid.h"
#include "Code/ai/PedMind.h"
#include "Code/gameplay/WantedState.h"
#include "Code/paths/DriveMissions.h"
#include "Code/paths/TrafficControl.h"
#include "Code/peds/PedSpawner.h"
#include "Code/peds/PolicePed.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/streaming/ResourceStreamer.h"
#include "Code/tasks/PoliceTasks.h"
#include "Code/tasks/ReachPointTasks.h"
#include "Code/vehicles/CarEntity.h"
#include "OS/OsByteReader.h"

namespace {

constexpr uint32_t kCarKeepMs = 25000;
constexpr uint32_t kLaunchedCarKeepMs = 10000;
constexpr uint32_t kOfficerKeepMs = 10000;
constexpr uint32_t kLaunchManoeuvreMs = 100;
constexpr float kLaunchSpeed = 0.6666667f;
constexpr float kOfficerRadius = 0.6f;
constexpr float kOfficerHeight = 0.9f;
constexpr float kProbeTop = 1000.0f;

// A coordinate in quarter units as the 16-bit records keep it: truncated toward zero, held to the 16-bit range (a
// script may pass any value; one not a number gives the lowest).
int16_t Quarter(float v)
{
    // Quarter units in 16 bits reach from -8192 to 8191.75. For example 100.3 becomes 401.2, is
    // stored as 401 and reads back as 100.25; -100.3 reads back as -100.25.
    const float q = v * 4.0f;
    // The negated test also catches a value that is not a number, since comparisons with it are
    // false; casting one to an integer would be undefined.
    if (!(q > -32768.0f))
        return -32768;
    if (q > 32767.0f)
        return 32767;
    return static_cast<int16_t>(q);
}
float Unquarter(int16_t v) { return static_cast<float>(v) * 0.25f; }

struct CAreaPoint {
    float x, y;
};
CAreaPoint Start(const CPoliceSpawnArea& a, int32_t pair)
{
    return pair == 0 ? CAreaPoint{Unquarter(a.start1X), Unquarter(a.start1Y)}
                     : CAreaPoint{Unquarter(a.start2X), Unquarter(a.start2Y)};
}
CAreaPoint Target(const CPoliceSpawnArea& a, int32_t pair)
{
    return pair == 0 ? CAreaPoint{Unquarter(a.target1X), Unquarter(a.target1Y)}
                     : CAreaPoint{Unquarter(a.target2X), Unquarter(a.target2Y)};
}

// The ground under (x, y): a probe from 1000 down to -1000 through buildings.
bool GroundUnder(float x, float y, float* z)
{
    CCollisionContact hit{};
    CWorldEntity* entity = nullptr;
    // On a miss *z is left untouched, so callers must look at the result before using it.
    if (!CWorldGrid::TraceVertical(CVec3(x, y, kProbeTop), hit, entity, true, false, false, false, false, -kProbeTop))
        return false;
    *z = hit.point.z;
    return true;
}

// A vehicle or ped overlaps the sphere.
bool Occupied(const CVec3& centre, float radius)
{
    CWorldEntity* found[16];
    int16_t n = 0;
    CWorldGrid::GatherOverlappingRadius(centre, radius, false, &n, 16, found, false, true, true, false, false);
    return n > 0;
}

// The police crew, seated without their drive task replacing the orders the car was just given.
void CrewCar(CVehicleEntity* car)
{
    // The flag is global and is put back to its earlier value rather than to false, so a caller
    // that had already set it keeps its setting.
    const bool saved = CTrafficControl::creatingTrafficOccupants;
    CTrafficControl::creatingTrafficOccupants = true;
    CTrafficControl::AddPoliceOccupants(car, false);
    CTrafficControl::creatingTrafficOccupants = saved;
}

void DeleteCar(CVehicleEntity* car)
{
    // The car was added to the world by CreateCopCar, so it has to leave the world before its
    // memory goes.
    CWorldGrid::RemoveEntity(car);
    delete car;
}

// A car that drives to its target under the traffic code at the cruise speed.
void SendCarToTarget(CVehicleEntity* car, CAreaPoint target, uint8_t cruise, uint32_t now)
{
    car->SetStatus(VEHICLE_STATUS_PHYSICS);
    CVehicleDriveState& d = car->driveState;
    d.cruiseSpeed = cruise;
    d.pathSpeed = static_cast<float>(cruise);
    d.driveMission = DriveMission::GotoPointC;
    d.driveStyle = 1;
    // The height is 0 because area records hold ground-plane points only.
    d.targetPoint = CVec3(target.x, target.y, 0.0f);
    // The stamp lies 25 s in the future, not at the present time; launched cars get 10 s instead.
    car->lastDrawTime = now + kCarKeepMs;
    // Crewing comes last, once the mission and speeds are set.
    CrewCar(car);
}

// A car launched along its heading to block the player (type 2 and 6) or ram him (3 and 7).
bool LaunchCar(const CPoliceSpawnArea& area, int32_t pair, bool ram, uint32_t now)
{
    const CAreaPoint start = Start(area, pair), target = Target(area, pair);
    CVehicleEntity* car = CPoliceSpawnAreas::CreateCopCar(start.x, start.y, target.x, target.y);
    // A false result leaves the area's spawn time alone, so a blocked start point is tried again
    // on a later visit.
    if (!car)
        return false;
    car->SetStatus(VEHICLE_STATUS_PHYSICS);
    CVehicleDriveState& d = car->driveState;
    d.cruiseSpeed = 16;
    d.driveMission = ram ? DriveMission::RamPlayer : DriveMission::BlockPlayerPath;
    d.driveStyle = ram ? 2 : 3;
    d.manoeuvre = DriveManoeuvre::Forward;
    d.manoeuvreEndTime = now + kLaunchManoeuvreMs;
    car->lastDrawTime = now + kLaunchedCarKeepMs;
    // The car starts at speed instead of accelerating from rest; its matrix was already turned
    // towards the target by CreateCopCar.
    car->moveSpeed = car->GetFullMatrix().forward * kLaunchSpeed;
    CrewCar(car);
    return true;
}

// An officer kept for a while that runs to the target on the ground under its patrol task.
void SendOfficerToTarget(CPedEntity* officer, CAreaPoint target, uint32_t now)
{
    officer->removalHoldTime = static_cast<int32_t>(now + kOfficerKeepMs);
    // The cast holds because the officers passed in come from CreateCopPed, which makes a
    // CPolicePed.
    static_cast<CPolicePed*>(officer)->spawnAreaOfficer = 1;
    if (!officer->mind)
        return;
    const CVec3 point(target.x, target.y, CWorldGrid::GroundHeightAt(target.x, target.y));
    CTask* reach = new CTaskComplexReachPointAndWait(6, point, false, false, 0.5f, 2.0f);
    // The walk to the point is handed to the patrol task as its inner task, and the patrol task is
    // what the ped's primary slot receives.
    CTask* patrol = new CTaskComplexPolicePatrolWithTask(4, 0, reach);
    if (!patrol) {
        delete reach;
        return;
    }
    officer->mind->taskManager.AssignPrimary(patrol, CPedTaskManager::kSlotPrimaryTask);
}

// The player moves towards the point when his velocity points at it.
bool MovesTowards(const CVec3& player, const CVec3& velocity, CAreaPoint p)
{
    // This is the sign of a dot product. A player at (0, 0) with velocity (10, 0) and a point at
    // (50, 0) gives -500, so he approaches; anything under 90 degrees off counts. Standing still
    // gives 0 and does not count.
    return (player.x - p.x) * velocity.x + (player.y - p.y) * velocity.y < 0.0f;
}

} // namespace

// Old records stay in the array and Save still writes them, but Update stops at the count and
// AddArea overwrites them.
void CPoliceSpawnAreas::Init() { count = 0; }

void CPoliceSpawnAreas::AddArea(uint8_t type, float x1, float y1, float x2, float y2, float start1X, float start1Y,
                                float target1X, float target1Y, float start2X, float start2Y, float target2X,
                                float target2Y)
{
    if (count < 0 || count >= kAreaCount)
        return;
    CPoliceSpawnArea& a = areas[count];
    // Clearing the slot zeroes the last spawn time, so a new area can spawn on its first visit.
    a = CPoliceSpawnArea{};
    a.type = type;
    // Sorting the coordinates lets the caller give any two opposite corners.
    a.minX = Quarter(std::min(x1, x2));
    a.minY = Quarter(std::min(y1, y2));
    a.maxX = Quarter(std::max(x1, x2));
    a.maxY = Quarter(std::max(y1, y2));
    a.start1X = Quarter(start1X);
    a.start1Y = Quarter(start1Y);
    a.target1X = Quarter(target1X);
    a.target1Y = Quarter(target1Y);
    a.start2X = Quarter(start2X);
    a.start2Y = Quarter(start2Y);
    a.target2X = Quarter(target2X);
    a.target2Y = Quarter(target2Y);
    ++count;
}

void CPoliceSpawnAreas::Update()
{
    const int32_t n = std::clamp(count, 0, kAreaCount);
    const int32_t k = static_cast<int32_t>(CFrameClock::frameCounter % 8);
    // Consecutive slices share their bounds, so no area is skipped or visited twice in a round,
    // even when the count does not divide by 8. With 10 areas, slice 2 covers index 2, slice 3
    // covers 3 and 4, and slice 7 covers 8 and 9.
    const int32_t end = (k + 1) * n / 8;
    for (int32_t i = k * n / 8; i < end; ++i)
        UpdateArea(areas[i]);
}

void CPoliceSpawnAreas::UpdateArea(CPoliceSpawnArea& area)
{
    const uint32_t now = CFrameClock::gameTimeMs;
    // Zero means never spawned and skips the wait. After a spawn at 100000 ms the area stays quiet
    // up to and including 140000 ms.
    if (area.lastSpawnTime != 0 && now <= area.lastSpawnTime + kQuietMs)
        return;
    const CVec3 player = CPlayerRecord::GetPosition(-1);
    // The edges count as inside and height is not compared, so a player above or below the
    // rectangle also qualifies.
    if (player.x < Unquarter(area.minX) || player.x > Unquarter(area.maxX) || player.y < Unquarter(area.minY) ||
        player.y > Unquarter(area.maxY) || area.type < 1 || area.type > 8)
        return;
    const CWantedState* wanted = CPlayerRecord::GetWanted(-1);
    const int32_t level = wanted ? wanted->level : 0;
    const bool inVehicle = CPlayerRecord::GetVehicle(-1, false) != nullptr;
    const CVec3 velocity = *CPlayerRecord::GetVelocity(-1);

    switch (area.type) {
    case 1:
    case 8: {
        if (level < 1 || inVehicle)
            return;
        const CAreaPoint s1 = Start(area, 0), t1 = Target(area, 0), s2 = Start(area, 1), t2 = Target(area, 1);
        CVehicleEntity* first = CreateCopCar(s1.x, s1.y, t1.x, t1.y);
        if (!first)
            return;
        // These types spawn both cars or none: if the second start point is blocked, the first car
        // is removed and the quiet time does not begin.
        CVehicleEntity* second = CreateCopCar(s2.x, s2.y, t2.x, t2.y);
        if (!second) {
            DeleteCar(first);
            return;
        }
        const uint8_t cruise = area.type == 8 ? 24 : 4;
        SendCarToTarget(first, t1, cruise, now);
        SendCarToTarget(second, t2, cruise, now);
        area.lastSpawnTime = now;
        return;
    }
    case 2:
    case 3:
        // The tests run left to right, so a car is created only after level, vehicle and direction
        // have passed.
        if (level >= 2 && inVehicle && MovesTowards(player, velocity, Start(area, 0)) &&
            LaunchCar(area, 0, area.type == 3, now))
            area.lastSpawnTime = now;
        return;
    case 6:
    case 7:
        if (level < 2 || !inVehicle)
            return;
        // Each pair is judged on its own, so one visit may launch no car, one or two; a single
        // launch is enough to start the quiet time.
        for (int32_t pair = 0; pair < 2; ++pair)
            if (MovesTowards(player, velocity, Start(area, pair)) && LaunchCar(area, pair, area.type == 7, now))
                area.lastSpawnTime = now;
        return;
    case 4:
    case 5: {
        if (level < 1 || inVehicle)
            return;
        const CAreaPoint s1 = Start(area, 0), s2 = Start(area, 1);
        CPedEntity* first = CreateCopPed(s1.x, s1.y);
        if (!first)
            return;
        CPedEntity* second = nullptr;
        // Type 4 sends one officer and type 5 two. For type 5 a blocked second point also takes
        // back the first officer.
        if (area.type == 5) {
            second = CreateCopPed(s2.x, s2.y);
            if (!second) {
                CPedSpawner::DestroyPed(first);
                return;
            }
        }
        SendOfficerToTarget(first, Target(area, 0), now);
        if (second)
            SendOfficerToTarget(second, Target(area, 1), now);
        area.lastSpawnTime = now;
        return;
    }
    default:
        return;
    }
}

CVehicleEntity* CPoliceSpawnAreas::CreateCopCar(float x, float y, float towardsX, float towardsY)
{
    const int32_t model = CResourceStreamer::ChooseCopCarModel(false);
    if (model < 0)
        return nullptr;
    CCarEntity* car = new CCarEntity(model, 1, true);
    if (!car)
        return nullptr;
    float ground = 0.0f;
    // The probe gives the ground height and the ride height lifts the car's origin above it.
    // Without ground the car is placed at height 1000.
    const float z = GroundUnder(x, y, &ground) ? ground + car->RideHeight() : kProbeTop;
    CVec3 forward(towardsX - x, towardsY - y, 0.0f);
    forward.MakeUnit();
    car->EnsureMatrix();
    CPlacementMatrix& m = car->GetFullMatrix();
    m.forward = forward;
    // The right vector is the heading turned clockwise by a quarter: facing (0, 1) gives (1, 0).
    m.right = CVec3(forward.y, -forward.x, 0.0f);
    m.up = CVec3(0.0f, 0.0f, 1.0f);
    m.position = CVec3(x, y, z);
    const CModelDef* def = CModelDefStore::Get(model);
    const float radius = def && def->colShape ? def->colShape->sphere.radius : 0.0f;
    // The overlap test comes before AddEntity, so the car cannot find itself, and on failure a
    // plain delete is enough.
    if (Occupied(m.position, radius)) {
        delete car;
        return nullptr;
    }
    car->SetCountedAsPolice(true);
    CWorldGrid::AddEntity(car);
    return car;
}

CPedEntity* CPoliceSpawnAreas::CreateCopPed(float x, float y)
{
    float ground = 0.0f;
    const CVec3 at(x, y, GroundUnder(x, y, &ground) ? ground + kOfficerHeight : kProbeTop);
    if (Occupied(at, kOfficerRadius))
        return nullptr;
    CPolicePed* officer = new CPolicePed(0);
    if (!officer)
        return nullptr;
    officer->SetPosition(at);
    CWorldGrid::AddEntity(officer);
    return officer;
}

void CPoliceSpawnAreas::Save(std::vector<uint8_t>& out)
{
    const size_t at = out.size();
    // The block is appended after whatever the vector already holds. It has a fixed size of 4 +
    // 210 * 32 = 6724 bytes, however many areas are in use.
    out.resize(at + kSaveSize);
    uint8_t* p = out.data() + at;
    const int32_t n = count;
    std::memcpy(p, &n, 4);
    std::memcpy(p + 4, areas, sizeof areas);
}

bool CPoliceSpawnAreas::Load(const uint8_t* data, size_t size)
{
    OsByteReader r(data, data ? size : 0);
    int32_t n = 0;
    // The full length is checked before anything is copied, so a short or null block leaves the
    // present table and count as they were.
    if (!r.Bytes(&n, 4) || !r.Has(sizeof areas))
        return false;
    r.Bytes(areas, sizeof areas);
    count = std::clamp(n, 0, kAreaCount);
    return true;
}
