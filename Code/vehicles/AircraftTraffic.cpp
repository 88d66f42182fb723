/*
 * Fills the sky in two stages: Update picks a model and notes it in the static pending pair, and a
 * later decision streams that model in and has CreatePending build it. FindSpawnPoint supplies the
 * start, heading and height, and CreatePending puts the aircraft in the world and gives it a drive
 * mission. While the pending flag is set no other model is chosen. The timed choices share one
 * clock, lastAircraftSpawnTime, which restarts after a build and whenever spawning is barred. The
 * enabled flag starts at 0, so Update does nothing until Init or SetEnabled(true) has run.
 */
#include "Code/vehicles/AircraftTraffic.h"

#include <cmath>

#include "Code/Core/CurrentArea.h"
#include "Code/Core/EntitySearch.h"
#include "Code/Core/EntityPools.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/GameRandom.h"
#include "Code/Core/GeneralMaths.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/WorldGrid.h"
#include "Code/ai/EventTypes.h"
#include "Code/ai/PedMind.h"
#include "Code/ai/PedSquad.h"
#include "Code/camera/GameCamera.h"
#include "Code/gameplay/RestrictedAreas.h"
#include "Code/gameplay/WantedState.h"
#include "Code/paths/DriveMissions.h"
#include "Code/paths/TrafficControl.h"
#include "Code/peds/PedEntity.h"
#include "Code/peds/PedSpawner.h"
#include "Code/scene/CutscenePlayer.h"
#include "Code/script/ScriptEngine.h"
#include "Code/streaming/ResourceStreamer.h"
#include "Code/vehicles/HelicopterEntity.h"
#include "Code/vehicles/PlaneEntity.h"
#include "Code/worldfx/WeatherSystem.h"

namespace {

constexpr float kDegree = 3.14159265f / 180.0f;
constexpr float kSpawnSpeed = 0.6666667f;
constexpr int32_t kStormWeather = 19;
constexpr uint64_t kChasingCopFlag = 1ull << 38;
constexpr uint64_t kEntityFlagBit0 = 1ull << 0;
// Compared with a plain greater-than in Update, so 4 aircraft still pass and the fifth stops new
// choices.
constexpr int32_t kMaxAircraft = 4;
constexpr float kSearchLightEventRadius = 200.0f;
constexpr int16_t kSquadLightResponse = 1505;
constexpr int16_t kPedLightResponse = 911;

bool IsAircraft(const CVehicleEntity* v) { return v->vehicleKind == 3 || v->vehicleKind == 4; }

// Walks the pool by index and tests each slot just before its visit, so a visitor may delete the
// vehicle it is handed, as SetEnabled does. Without a pool nothing is visited.
template <class Visit>
void ForEachVehicle(Visit visit)
{
    CEntityPool* pool = CEntityPools::ms_vehiclePool;
    if (!pool)
        return;
    for (int32_t i = 0; i < pool->m_count; ++i)
        if (pool->IsInUse(i))
            visit(static_cast<CVehicleEntity*>(pool->Slot(i)));
}

// The vehicle comes before the ped, and the world origin stands in when the player has neither.
CVec3 PlayerPosition()
{
    if (CVehicleEntity* v = CPlayerRecord::GetVehicle(-1, false))
        return v->GetPosition();
    if (CPedEntity* p = CPlayerRecord::GetPed(-1))
        return p->GetPosition();
    return CVec3(0.0f, 0.0f, 0.0f);
}

int32_t WantedLevel()
{
    const CWantedState* w = CPlayerRecord::GetWanted(-1);
    return w ? w->level : 0;
}

// Tests both ends of a weather change, so a storm counts while it is still blowing in and until it
// has fully gone.
bool StormWeather()
{
    return CWeatherSystem::oldWeatherType == kStormWeather || CWeatherSystem::newWeatherType == kStormWeather;
}

// On foot, or in a vehicle of a handling category other than 3 and 5.
bool PlayerNotInFastVehicle()
{
    const CVehicleEntity* v = CPlayerRecord::GetVehicle(-1, false);
    if (!v)
        return true;
    const int32_t category = v->HandlingCategory();
    return category != 3 && category != 5;
}

// Compares squares to spare the root; height is ignored and a point exactly at the range counts as
// outside.
bool WithinHorizontally(const CVec3& p, float x, float y, float range)
{
    const float dx = p.x - x, dy = p.y - y;
    return dx * dx + dy * dy < range * range;
}

// Places that never see aircraft spawn: the camera near the airport tower, over two closed districts, or a cutscene.
bool SpawnForbiddenHere()
{
    const CVec3 c = CGameCamera::cameraMatrix.position;
    if ((c - CVec3(-1073.0f, -675.0f, 50.0f)).Length() < 200.0f)
        return true;
    if (c.x > -2743.0f && c.x < -2626.0f && c.y > 1300.0f && c.y < 2200.0f)
        return true;
    if (c.x > -1668.0f && c.x < -1122.0f && c.y > 541.0f && c.y < 1118.0f)
        return true;
    return CCutscenePlayer::cutsceneRunning != 0;
}

// The heading is in radians from the +x axis: h = 0 gives forward (1, 0, 0) and right (0, -1, 0).
// CreatePending builds moveSpeed from the same cosine and sine, so the aircraft starts out flying
// nose first.
void PlaceWithHeading(CVehicleEntity* v, const CVec3& at, float h)
{
    // Must come first, as the axes below are written straight through m_matrix.
    v->EnsureMatrix();
    const float c = std::cos(h), s = std::sin(h);
    v->m_matrix->right = CVec3(s, -c, 0.0f);
    v->m_matrix->forward = CVec3(c, s, 0.0f);
    v->m_matrix->up = CVec3(0.0f, 0.0f, 1.0f);
    v->SetPosition(at);
}

void SetEngine(CVehicleEntity* v)
{
    if (v->HasVehicleFlag(VehicleFlag::engineLockedOff))
        v->vehicleFlags &= ~VehicleFlag::engineOn;
    else
        v->vehicleFlags |= VehicleFlag::engineOn;
}

// The patrol helicopter follows, search light on, a traffic car or a street ped facing the player, at even odds; the
// ped's squad, or else the ped itself, notices the light.
void ChoosePatrolTarget(CHelicopterEntity* heli)
{
    const CVec3 player = PlayerPosition();
    const CVec3 at = heli->GetPosition();
    CWorldEntity* target = nullptr;
    CPedEntity* ped = nullptr;
    if (GameRandom() & 1) {
        target = FindNearestTrafficCarFacing(at.x, at.y, player.x, player.y, player.z);
    } else {
        ped = FindNearestStreetPedFacing(at.x, at.y, player.x, player.y, player.z);
        target = ped;
    }
    // With nobody found, the heli keeps the HeliHeading mission that CreatePending gave it and
    // flies straight on.
    if (!target)
        return;
    CVehicleDriveState& d = heli->driveState;
    d.driveMission = DriveMission::HeliFollowEntity;
    d.SetTargetEntity(target);
    heli->heliFlags |= CHelicopterEntity::kSearchLightOnTarget;
    d.SetFlag(DRIVE_FLAG_STARTLE_TARGET_ON_ARRIVAL, true);
    d.SetFlag(DRIVE_FLAG_TIME_LIMIT, true);
    if (!ped)
        return;
    CEventKind75 light(heli, kSearchLightEventRadius);
    CPedSquad* squad = FindSquadOfPed(ped);
    if (squad && squad->scriptOwned != 1) {
        // Set before Copy, so that the copy handed to the squad carries the response too.
        light.responseTaskType = kSquadLightResponse;
        CEventForGroup wrapper(ped, light.Copy());
        // A squad that takes the event ends the matter; the ped's own queue is used only without a
        // squad or with a script-owned one, and then not for players, mission peds or pedType 6.
        squad->TakeEvent(&wrapper);
    } else if (!ped->IsPlayerType() && ped->creatorKind != PED_CREATOR_MISSION && ped->pedType != 6 && ped->mind) {
        light.responseTaskType = kPedLightResponse;
        ped->mind->eventQueue.Post(light, 0);
    }
}

} // namespace

void CAircraftTraffic::Init()
{
    aircraftSpawnPending = 0;
    lastAircraftSpawnTime = 0;
    aircraftTrafficEnabled = 1;
}

void CAircraftTraffic::SetEnabled(bool flag)
{
    // The sweep runs only on the change from on to off. Aircraft with another creationSource stay,
    // and a pending choice is kept, to be built once traffic is on again.
    if (aircraftTrafficEnabled && !flag)
        ForEachVehicle([](CVehicleEntity* v) {
            if (IsAircraft(v) && v->creationSource == 1) {
                // Taken out of the world grid before the delete, so the grid keeps no pointer to a
                // freed vehicle.
                CWorldGrid::RemoveEntity(v);
                delete v;
            }
        });
    aircraftTrafficEnabled = flag ? 1 : 0;
}

void CAircraftTraffic::FindSpawnPoint(CVec3* position, CVec3* target, float* heading, float* height, bool large)
{
    const float distance = large ? 340.0f : 140.0f;
    const CVec3 player = PlayerPosition();
    const CVec3 view = CGameCamera::cameraMatrix.forward;
    // Each failed try flies 10 higher, with a new angle and target. For a small aircraft the first
    // try lies 25 to 40 above the player. The last, at k = 490, lies 515 to 530 above and is taken
    // even if blocked, which bounds the loop at 50 tries.
    for (int32_t k = 0;; k += 10) {
        *height = (large ? 200.0f : 25.0f) + static_cast<float>(GameRandom() & 15) + static_cast<float>(k);
        const float angle = static_cast<float>(GameRandom() % 360) * kDegree;
        *position = player + CVec3(std::cos(angle) * distance, std::sin(angle) * distance, *height);
        *target = player + view * (20.0f + static_cast<float>(GameRandom() & 31));
        target->z += *height;
        *heading = HeadingOfXY(target->x - position->x, target->y - position->y);
        // Mirrors the start through the target, so the line test covers the way out as well as the
        // way in.
        const CVec3 beyond = *target + (*target - *position);
        int16_t count = 0;
        CWorldEntity* found[1];
        bool clear = CWorldGrid::IsLineClear(*position, beyond, true, false, false, false, false);
        if (clear) {
            // Room for one entity is enough, since only whether the count is zero matters.
            CWorldGrid::GatherOverlappingRadius(*position, 15.0f, false, &count, 1, found, true, true, true, true,
                                                false);
            clear = count == 0;
        }
        if (clear || k + 10 > 499)
            break;
    }
    *height += 20.0f;
    // Height and target rise by 20 after the tests while the start stays put, so the aircraft
    // begins 20 below its flight height and climbs.
    target->z += 20.0f;
}

void CAircraftTraffic::CreatePending()
{
    const int32_t model = static_cast<int32_t>(pendingAircraftModel);
    const uint32_t now = CFrameClock::gameTimeMs;
    CVec3 position, target;
    float heading = 0.0f, height = 0.0f;
    if (model == kPatrolHeli) {
        FindSpawnPoint(&position, &target, &heading, &height, false);
        CHelicopterEntity* heli = new CHelicopterEntity(model, 1);
        if (heli) {
            PlaceWithHeading(heli, position, heading);
            CTrafficControl::LinkVehicleToRoads(heli);
            heli->rotorSpeed = CHelicopterEntity::kRotorFullSpeed;
            heli->SetStatus(VEHICLE_STATUS_PHYSICS);
            CWorldGrid::AddEntity(heli);
            heli->driveState.driveMission = DriveMission::HeliHeading;
            heli->wantedHeading = heading;
            heli->flightHeight = heli->minGroundClearance = height;
            heli->moveSpeed = CVec3(std::cos(heading), std::sin(heading), 0.0f) * kSpawnSpeed;
            heli->cullDistance = 255;
            heli->driveState.cruiseSpeed = 50;
            heli->vehicleFlags |= kChasingCopFlag;
            SetEngine(heli);
            // Comes last because it searches from the heli's position and replaces the mission set
            // above.
            ChoosePatrolTarget(heli);
        }
    } else {
        const bool large = model == kAirliners[0] || model == kAirliners[1];
        FindSpawnPoint(&position, &target, &heading, &height, large);
        CPlaneEntity* plane = new CPlaneEntity(model, 1);
        if (plane) {
            PlaceWithHeading(plane, position, heading);
            CTrafficControl::LinkVehicleToRoads(plane);
            plane->SetStatus(VEHICLE_STATUS_PHYSICS);
            CWorldGrid::AddEntity(plane);
            plane->driveState.driveMission = DriveMission::PlaneHeading;
            plane->wantedHeading = plane->steeringHeading = heading;
            plane->flightHeight = plane->minGroundClearance = height;
            plane->moveSpeed = CVec3(std::cos(heading), std::sin(heading), 0.0f) * kSpawnSpeed;
            plane->vehicleFlags |= kChasingCopFlag;
            plane->cullDistance = model == kJet || large ? 360 : 150;
            if (large)
                plane->m_flags &= ~kEntityFlagBit0;
            if (model == kJet) {
                // Replaces PlaneHeading. Update counts the jets in the air by this very mission,
                // so the two places must change together.
                plane->driveState.driveMission = DriveMission::PlaneChasePlayerB;
                plane->nozzle = 0;
            }
            plane->SetGearUp();
            SetEngine(plane);
        }
        // The hold is let go only after the plane has been built from the model.
        CResourceStreamer::ReleaseGameHold(model);
    }
    // Runs even if no aircraft could be allocated: the choice is dropped and the waits start over.
    lastAircraftSpawnTime = now;
    aircraftSpawnPending = 0;
}

void CAircraftTraffic::Update()
{
    // True on frames 30, 62, 94 and so on.
    if ((CFrameClock::frameCounter & 31) != 30 || !aircraftTrafficEnabled)
        return;
    int32_t n = 0;
    // Counts every aircraft in the pool, whoever created it, including one the player flies.
    ForEachVehicle([&n](CVehicleEntity* v) { n += IsAircraft(v) ? 1 : 0; });
    const uint32_t now = CFrameClock::gameTimeMs;

    // Handled before the limits below, so a model already chosen is still built if the camera has
    // since entered a barred place. An unloaded model is requested again at each decision until it
    // arrives.
    if (aircraftSpawnPending) {
        const int32_t model = static_cast<int32_t>(pendingAircraftModel);
        if (!CResourceStreamer::IsModelLoaded(model)) {
            CResourceStreamer::RequestResource(model, 0x08);
            return;
        }
        CreatePending();
        return;
    }

    if (n > kMaxAircraft || currentArea != 0 || SpawnForbiddenHere()) {
        // Keeps the clock at now while spawning is barred, so the full waits begin only after the
        // bar lifts.
        lastAircraftSpawnTime = now;
        return;
    }
    // Only records the choice; the aircraft appears at the next decision at the earliest.
    auto choose = [](int32_t model) {
        aircraftSpawnPending = 1;
        pendingAircraftModel = static_cast<uint32_t>(model);
    };

    const int32_t wanted = WantedLevel();
    const CVehicleEntity* flown = CPlayerRecord::GetVehicle(-1, false);
    if (wanted >= 4 && flown && IsAircraft(flown) && flown->m_modelIndex != kAirliners[0] &&
        flown->m_modelIndex != kAirliners[1] && now > lastAircraftSpawnTime + 60000) {
        int32_t jets = 0;
        ForEachVehicle([&jets](CVehicleEntity* v) {
            jets += v->driveState.driveMission == DriveMission::PlaneChasePlayerB ? 1 : 0;
        });
        // Level 4 allows one jet at a time and higher levels a second, each at least 60 s after
        // the last clock restart.
        if (jets == 0 || (jets == 1 && wanted > 4))
            choose(kJet);
    }
    // The choices below need an empty sky. A player who flies is counted in n, so for him only the
    // jets above remain.
    if (n != 0)
        return;
    const uint16_t region = CWeatherSystem::weatherRegion;
    if (!aircraftSpawnPending && (region == 0 || region == 4) && !StormWeather() && PlayerNotInFastVehicle() &&
        now > lastAircraftSpawnTime + 120000)
        choose(kSmallPlanes[(GameRandom() & 7) ^ 4]);
    if (!aircraftSpawnPending && CPedSpawner::gangHeavyZone && !CScriptEngine::IsOnMission() &&
        now > lastAircraftSpawnTime + 350000) {
        choose(kPatrolHeli);
        return;
    }
    // The one choice without a wait: a new heli follows as soon as a decision finds no aircraft
    // left.
    if (!aircraftSpawnPending && IsPlayerInRiotArea())
        choose(kPatrolHeli);
    const CVec3 camera = CGameCamera::cameraMatrix.position;
    // Regions 0 and 4 belong to the small planes above, so the two kinds never compete. The camera
    // must also be at least 800 away, on the map, from both points.
    if (!aircraftSpawnPending && region != 0 && region != 4 && !CPedSpawner::gangHeavyZone && !StormWeather() &&
        now > lastAircraftSpawnTime + 200000 && !WithinHorizontally(camera, 1522.0f, -1237.0f, 800.0f) &&
        !WithinHorizontally(camera, -1836.0f, 659.0f, 800.0f) && PlayerNotInFastVehicle())
        choose(kAirliners[GameRandom() & 1]);
}
