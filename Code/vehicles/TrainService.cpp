/*
 * Puts trains on the tracks, takes them off again and answers questions about their carriages and
 * stations. Update drives the ambient traffic: RemoveFarTrains clears distant trains and records
 * whether one remained, a Choose function stores a node, direction and configuration in the spawn
 * fields, and a later pass hands these to SpawnPending, which waits for the models and calls
 * CreateTrain. The steps share spawnPending, randomTrainExists and nearStation, so their order
 * within Update matters. Mission trains are built by the same CreateTrain but carry a flag that
 * exempts them from distance removal until it is released. Carriages are reached through their
 * front and behind links.
 */
#include "Code/vehicles/TrainService.h"

#include <algorithm>
#include <cmath>

#include "Code/Core/AttributeZones.h"
#include "Code/Core/EntityPools.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/GameRandom.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/TimeOfDay.h"
#include "Code/Core/WorldGrid.h"
#include "Code/Core/ZoneMap.h"
#include "Code/ai/PedMind.h"
#include "Code/camera/GameCamera.h"
#include "Code/gameplay/StatTracker.h"
#include "Code/peds/PedEntity.h"
#include "Code/peds/PedSpawner.h"
#include "Code/streaming/ResourceStreamer.h"
#include "Code/vehicles/TrainEntity.h"
#include "Code/vehicles/TrainTracks.h"
#include "Code/worldfx/WeatherSystem.h"

namespace {

constexpr int32_t kNoDriverModel = 449;
constexpr int32_t kLongStopModel = 538;
constexpr int32_t kDriverKind = 4;
constexpr int32_t kDriverDecisionTable = 6;
constexpr int32_t kProgressStat = 181;
constexpr uint64_t kFollowerVehicleFlag = 1ull << 17;
constexpr float kFarRemoval = 220.0f;
constexpr float kSpawnNear = 170.0f;
constexpr float kSpawnTooNear = 60.0f;

// Height is ignored, so a track passing far above or below a point still counts as near it.
float FlatDistance(const CVec3& a, const CVec3& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y;
    return std::sqrt(dx * dx + dy * dy);
}

// Physics class 6 is what makes the downcast valid; an empty slot or any other vehicle gives null,
// so pool loops can skip it.
CTrainEntity* CarriageAt(int32_t index)
{
    auto* v = static_cast<CVehicleEntity*>(CEntityPools::VehicleAt(index));
    return v && v->physicsClass == 6 ? static_cast<CTrainEntity*>(v) : nullptr;
}

// Searches from the carriage itself to the front, then from its rear neighbour to the back, so any
// carriage of the train may be passed in. A null vehicle, as when the player is on foot, is never
// held.
bool HoldsVehicle(CTrainEntity* carriage, const CVehicleEntity* vehicle)
{
    if (!vehicle)
        return false;
    for (CTrainEntity* c = carriage; c; c = c->carriageInFront)
        if (c == vehicle)
            return true;
    for (CTrainEntity* c = carriage->carriageBehind; c; c = c->carriageBehind)
        if (c == vehicle)
            return true;
    return false;
}

// True when a multiple of period lies between the two times. With period 3000, last 2990 and now
// 3010 give 0 and 1, so it fires; 3010 to 3050 does not. This keeps the rhythm independent of
// frame length.
bool Crossed(uint32_t now, uint32_t last, uint32_t period) { return now / period != last / period; }

// Carries whole days before setting the time: 23:50 plus 30 minutes is 1460, which becomes 20
// after one day shift, so 0:20. The weekday is read after the loop so that a shift's change to it
// is kept.
void AdvanceGameClock(int32_t minutes)
{
    int32_t total = CTimeOfDay::hours * 60 + CTimeOfDay::minutes + minutes;
    while (total >= 24 * 60) {
        total -= 24 * 60;
        CTimeOfDay::ShiftDay(true);
    }
    CTimeOfDay::SetTime(total / 60, total % 60, CTimeOfDay::weekday);
}

} // namespace

// One row per train, front carriage first; a zero ends a short row. Row order matters:
// ChooseMainTrackSpawn cycles through rows 0 to 7 and ChooseTrackOneSpawn picks row 8 or 9.
const int32_t CTrainService::kConfigModels[kConfigs][kConfigLength] = {
    {537, 569, 569, 569, 569},
    {538, 570, 570},
    {538, 570, 570},
    {537, 569, 569, 569},
    {538, 570, 570},
    {538, 570, 570, 570},
    {537, 569, 569},
    {538, 570, 570},
    {449, 449},
    {449},
    {537, 569},
    {538, 570, 570},
    {537, 569, 569, 569, 537},
    {537, 569, 569, 569, 569, 569},
    {449},
    {538},
};

// SkipToNextStation loads the world through this pointer, so the loading step can be replaced
// without touching that function.
void (*CTrainService::ms_loadWorldAt)(const CVec3&) = CTrainService::LoadWorldAt;

void CTrainService::LoadWorldAt(const CVec3& point)
{
    CResourceStreamer::LoadAroundPointNow(point);
    CResourceStreamer::LoadRequestedNow(false);
}

void CTrainService::ClearSwitches()
{
    trainsDisabled = 0;
    spawnPending = 0;
}

// With a negative node, the track and node nearest to x, y, z are used and the track argument is
// overwritten. Otherwise both must be valid, and the coordinates matter only to a mission train,
// whose lead is placed there. Returns false without building anything if the configuration, track
// or node is out of range or the track is not loaded.
bool CTrainService::CreateTrain(int32_t direction, int32_t config, CTrainEntity** lead, CTrainEntity** last,
                                int32_t node, int32_t track, bool missionTrain, float x, float y, float z)
{
    if (config < 0 || config >= kConfigs)
        return false;
    if (node < 0 && !CTrainTracks::FindNearestNode(CVec3(x, y, z), &track, &node))
        return false;
    if (track < 0 || track >= CTrainTracks::kTracks || !CTrainTracks::IsLoaded(track) ||
        node >= CTrainTracks::nodeCount[track])
        return false;

    float position = CTrainTracks::nodes[track][node].Distance();
    CTrainEntity* first = nullptr;
    CTrainEntity* previous = nullptr;
    for (int32_t i = 0; i < kConfigLength && kConfigModels[config][i] != 0; ++i) {
        auto* c = new CTrainEntity(kConfigModels[config][i], 4);
        if (!c) {
            // No half trains: what was made goes again, and the caller is handed none of it.
            while (previous) {
                // The link must be read before the carriage holding it is deleted.
                CTrainEntity* front = previous->carriageInFront;
                delete previous;
                previous = front;
            }
            if (lead)
                *lead = nullptr;
            if (last)
                *last = nullptr;
            return false;
        }
        CPlacementMatrix& m = c->GetFullMatrix();
        const CVec3 at = m.position;
        m.MakeIdentity();
        m.position = at;
        c->SetStatus(VEHICLE_STATUS_ABANDONED);
        c->SetVehicleFlag(VehicleFlag::placedVehicle, true);
        c->trackNode = static_cast<uint16_t>(node);
        c->trackPosition = position;
        // Both bits are cleared first so that the missionTrain and direction arguments alone
        // decide them.
        c->trainFlags = static_cast<uint16_t>(c->trainFlags & ~(CTrainEntity::kFlagMission | CTrainEntity::kFlagForward));
        if (missionTrain)
            c->trainFlags = static_cast<uint16_t>((c->trainFlags | CTrainEntity::kFlagMission) &
                                                  ~CTrainEntity::kFlagStopsAtStations);
        if (direction)
            c->trainFlags |= CTrainEntity::kFlagForward;
        c->trackIndex = static_cast<uint8_t>(track);
        if (!first) {
            first = c;
            c->trainFlags |= CTrainEntity::kFlagLead;
            c->followGap = 0.0f;
            if (lead)
                *lead = c;
            if (missionTrain) {
                c->SetPosition(CVec3(x, y, z));
                c->PlaceOnTrack();
            }
        } else {
            // Track distance grows in the forward direction, so followers of a forward train sit
            // at lower distances and those of a reverse train at higher ones. With a lead at 500
            // and lengths of 20, the second carriage goes to 480 or 520.
            c->followGap = direction ? -c->CarriageLength() : previous->CarriageLength();
            position += c->followGap;
            c->trackPosition = position;
            c->trainFlags &= static_cast<uint16_t>(~CTrainEntity::kFlagLead);
            c->SetVehicleFlag(kFollowerVehicleFlag, true);
            // Both links are set before this carriage's ControlStep below, which may need its
            // neighbour to keep the gap.
            CVehicleEntity::Track(c->carriageInFront, previous);
            CVehicleEntity::Track(previous->carriageBehind, c);
            previous->trainFlags &= static_cast<uint16_t>(~CTrainEntity::kFlagLast);
        }
        // Each new carriage takes the last flag and the branch above strips it from the one
        // before, so exactly one keeps it, also in a single-carriage train.
        c->trainFlags |= CTrainEntity::kFlagLast;
        if (last)
            *last = c;
        c->ControlStep();
        previous = c;
    }
    if (!first)
        return false;

    for (CTrainEntity* c = previous; c; c = c->carriageInFront) {
        CWorldGrid::RemoveEntity(c);
        CWorldGrid::AddEntity(c);
    }
    // Trains led by model 449 get no driver; for the others a missing driver is tolerated and the
    // train still counts as created.
    if (first->m_modelIndex != kNoDriverModel) {
        CPedEntity* driver = CPedSpawner::CreateVehicleOccupant(first, true, kDriverKind, -1, false, false);
        if (driver && driver->mind)
            driver->mind->SetDecisionTable(kDriverDecisionTable);
    }
    // A single carriage of the long-stop model anywhere marks the whole train, so every carriage
    // has to be examined before any flag is written.
    bool longStops = false;
    for (CTrainEntity* c = first; c; c = c->carriageBehind)
        longStops = longStops || c->m_modelIndex == kLongStopModel;
    for (CTrainEntity* c = first; c; c = c->carriageBehind) {
        if (longStops)
            c->trainFlags |= CTrainEntity::kFlagLongStops;
        else
            c->trainFlags &= static_cast<uint16_t>(~CTrainEntity::kFlagLongStops);
    }
    return true;
}

// Works from the given carriage towards the rear only, so pass the lead to delete a whole train.
// The next link is saved because the carriage is gone after the delete.
void CTrainService::DeleteTrain(CTrainEntity* carriage)
{
    while (carriage) {
        CTrainEntity* next = carriage->carriageBehind;
        carriage->DeleteWithOccupants();
        carriage = next;
    }
}

// Spares only the carriage the player is in, not the rest of its train, unlike
// RemoveTrainsWithoutPlayer, which keeps every carriage linked to the player's.
void CTrainService::RemoveMissionTrains()
{
    const CVehicleEntity* player = CPlayerRecord::GetVehicle(-1, false);
    for (int32_t i = 0; i < CEntityPools::ms_vehiclePool->m_count; ++i) {
        CTrainEntity* c = CarriageAt(i);
        if (c && (c->trainFlags & CTrainEntity::kFlagMission) && c != player)
            c->DeleteWithOccupants();
    }
}

void CTrainService::RemoveTrainsWithoutPlayer()
{
    const CVehicleEntity* player = CPlayerRecord::GetVehicle(-1, false);
    for (int32_t i = 0; i < CEntityPools::ms_vehiclePool->m_count; ++i) {
        CTrainEntity* c = CarriageAt(i);
        if (c && !HoldsVehicle(c, player))
            c->DeleteWithOccupants();
    }
}

// Once its lead loses the flag, a train is ordinary traffic to RemoveFarTrains and can be deleted
// for distance. The player's own carriage keeps its flag.
void CTrainService::ReleaseMissionTrains()
{
    const CVehicleEntity* player = CPlayerRecord::GetVehicle(-1, false);
    for (int32_t i = 0; i < CEntityPools::ms_vehiclePool->m_count; ++i) {
        CTrainEntity* c = CarriageAt(i);
        if (c && c != player)
            c->trainFlags &= static_cast<uint16_t>(~CTrainEntity::kFlagMission);
    }
}

void CTrainService::ReleaseMissionTrain(CTrainEntity* carriage)
{
    for (CTrainEntity* c = carriage; c; c = c->carriageBehind)
        c->trainFlags &= static_cast<uint16_t>(~CTrainEntity::kFlagMission);
}

// Track speed is signed by direction: 25 gives 0.5 on a forward train and -0.5 on a reverse one.
// Only this carriage is written, so pass the lead, whose speed the followers copy.
void CTrainService::SetSpeed(CTrainEntity* carriage, float speed)
{
    carriage->trackSpeed = carriage->IsForward() ? speed / 50.0f : -speed / 50.0f;
}

void CTrainService::SetCruiseSpeed(CTrainEntity* carriage, float speed)
{
    // The field is one byte, so the value is clamped before the cast: 300 becomes 255, a negative
    // becomes 0 and fractions are dropped.
    carriage->driveState.cruiseSpeed = static_cast<uint8_t>(std::clamp(speed, 0.0f, 255.0f));
}

CTrainEntity* CTrainService::LastCarriage(CTrainEntity* carriage)
{
    while (carriage && carriage->carriageBehind)
        carriage = carriage->carriageBehind;
    return carriage;
}

// Counts from the given carriage, so 0 returns it unchanged; running past the rear gives null.
CTrainEntity* CTrainService::NthCarriage(CTrainEntity* carriage, int32_t n)
{
    for (int32_t i = 0; i < n && carriage; ++i)
        carriage = carriage->carriageBehind;
    return carriage;
}

CTrainEntity* CTrainService::FindNearestTrain(bool leadOnly, float x, float y)
{
    CTrainEntity* nearest = nullptr;
    float best = 10000000.0f;
    for (int32_t i = 0; i < CEntityPools::ms_vehiclePool->m_count; ++i) {
        CTrainEntity* c = CarriageAt(i);
        if (!c || (leadOnly && !c->IsLead()))
            continue;
        const float d = FlatDistance(c->GetPosition(), CVec3(x, y, 0.0f));
        if (d < best) {
            best = d;
            nearest = c;
        }
    }
    return nearest;
}

void CTrainService::PlaceTrainAt(CTrainEntity* carriage, float x, float y, float z)
{
    carriage->SetPosition(CVec3(x, y, z));
    carriage->PlaceOnTrack();
}

CTrainEntity* CTrainService::LeadOf(CTrainEntity* carriage)
{
    // Follows the links rather than the lead flag. The bound ends the walk even if the links ever
    // formed a ring.
    for (int32_t n = 0; carriage && carriage->carriageInFront && n < CVehicleEntity::kPoolSize; ++n)
        carriage = carriage->carriageInFront;
    return carriage;
}

int32_t CTrainService::StationAfter(int32_t station, bool forward)
{
    return forward ? (station + 1) % CTrainTracks::kStations
                   : (station + CTrainTracks::kStations - 1) % CTrainTracks::kStations;
}

// Finds the first station beyond the train's distance; past the last one c stays 0, which wraps to
// the start of the loop. A reverse train takes the station before that. This relies on
// stationDistance rising with the index.
int32_t CTrainService::NextStationIndex(const CTrainEntity* lead)
{
    const float x = lead->trackPosition;
    int32_t c = 0;
    for (int32_t s = 0; s < CTrainTracks::kStations; ++s) {
        if (CTrainTracks::stationDistance[s] > x) {
            c = s;
            break;
        }
    }
    const bool forward = lead->IsForward();
    int32_t next = forward ? c : (c == 0 ? CTrainTracks::kStations - 1 : c - 1);
    // A station closer than 100 counts as already reached, so a train standing at a platform is
    // given the following one.
    if (std::fabs(x - CTrainTracks::stationDistance[next]) < 100.0f)
        next = StationAfter(next, forward);
    return next;
}

bool CTrainService::IsStationOpen(int32_t station)
{
    const float* s = CTrainTracks::stations[station];
    // A progress value of 0 opens regions 0 and 1; each further point opens one more.
    return CZoneMap::GetRegionAt(CVec3(s[0], s[1], s[2])) <= CStatTracker::ReadValue(kProgressStat) + 1.0f;
}

bool CTrainService::IsNextStationOpen(CTrainEntity* carriage)
{
    const CTrainEntity* lead = LeadOf(carriage);
    return lead && IsStationOpen(NextStationIndex(lead));
}

bool CTrainService::SkipToNextStation(CTrainEntity* carriage)
{
    CTrainEntity* lead = LeadOf(carriage);
    if (!lead)
        return false;
    const bool forward = lead->IsForward();
    int32_t station = NextStationIndex(lead);
    int32_t tries = 0;
    while (!IsStationOpen(station)) {
        // Every station is tested once at most; if all are closed the train is left untouched.
        if (++tries >= CTrainTracks::kStations)
            return false;
        station = StationAfter(station, forward);
    }
    const float sign = forward ? 1.0f : -1.0f;
    const float length = CTrainTracks::length[lead->trackIndex];
    // The train lands 20 short of the station on its approach side and rolls in at low speed. The
    // double fmod wraps both ends: on a track of length 1000, a forward stop at 10 gives -10, then
    // 990.
    float position = CTrainTracks::stationDistance[station] - 20.0f * sign;
    if (length > 0.0f)
        position = std::fmod(std::fmod(position, length) + length, length);
    const float* s = CTrainTracks::stations[station];
    const CVec3 at(s[0], s[1], s[2]);
    // Measured before the lead is moved, since it sets the travel time: 1000 units cost 50 + 23 =
    // 73 game minutes.
    const float distance = FlatDistance(lead->GetPosition(), at);
    lead->trackPosition = position;
    lead->trackSpeed = 0.1f * sign;
    ms_loadWorldAt(at);
    AdvanceGameClock(static_cast<int32_t>(distance / 20.0f + 23.0f));
    return true;
}

void CTrainService::RemoveFarTrains()
{
    const CVec3 camera = CGameCamera::GetPosition();
    const CVehicleEntity* player = CPlayerRecord::GetVehicle(-1, false);
    for (int32_t i = 0; i < CEntityPools::ms_vehiclePool->m_count; ++i) {
        CTrainEntity* lead = CarriageAt(i);
        if (!lead || !lead->IsLead() || (lead->trainFlags & CTrainEntity::kFlagMission))
            continue;
        // Set even for a train deleted just below, so Update starts no replacement in the same
        // pass.
        randomTrainExists = 1;
        bool far = true;
        // One carriage within range, or the one holding the player, keeps the whole train.
        for (CTrainEntity* c = lead; c && far; c = c->carriageBehind)
            far = FlatDistance(c->GetPosition(), camera) >= kFarRemoval && c != player;
        if (far)
            DeleteTrain(lead);
    }
}

void CTrainService::SpawnPending()
{
    const int32_t* models = kConfigModels[spawnConfig % kConfigs];
    bool loaded = true;
    for (int32_t i = 0; i < kConfigLength && models[i] != 0; ++i) {
        // Every model is requested on each pass, even after one is found missing, so they load
        // together. Until all are in, the function returns with spawnPending still set and the
        // next pass tries again.
        CResourceStreamer::RequestResource(models[i], RESFLAG_GAME_HOLD | RESFLAG_KEEP);
        loaded = loaded && CResourceStreamer::IsModelLoaded(models[i]);
    }
    if (!loaded)
        return;
    const CTrackNode* node =
        CTrainTracks::IsLoaded(spawnTrack) && spawnNode < CTrainTracks::nodeCount[spawnTrack]
            ? &CTrainTracks::nodes[spawnTrack][spawnNode]
            : nullptr;
    CTrainEntity* lead = nullptr;
    // The camera may have moved while the models loaded, so the distance is tested again. If it is
    // too near, the spawn is dropped, not delayed: the holds are released and spawnPending is
    // cleared either way.
    if (node && FlatDistance(node->Position(), CGameCamera::GetPosition()) > kSpawnTooNear &&
        CreateTrain(spawnDirection, static_cast<int32_t>(spawnConfig), &lead, nullptr, spawnNode, spawnTrack, false,
                    0.0f, 0.0f, 0.0f)) {
        int32_t d;
        float e;
        if (spawnTrack == 1) {
            d = 7 + GameRandomBelow(7);
            e = 50.0f;
        } else {
            d = 15 + GameRandomBelow(30);
            if (FlatDistance(node->Position(), CVec3(2222.0f, -1750.0f, 0.0f)) < 300.0f)
                d /= 2;
            bool stopHere = false;
            e = lead->StationApproachLimit(&stopHere);
        }
        // The starting speed respects a station ahead while the cruise speed does not. With d at
        // 30 and a station 200 away the limit is 20, so the train starts at 0.4 and still cruises
        // at 30.
        const float speed = std::min(static_cast<float>(d), e) / 50.0f;
        lead->trackSpeed = lead->IsForward() ? speed : -speed;
        lead->driveState.cruiseSpeed = static_cast<uint8_t>(d);
    }
    for (int32_t i = 0; i < kConfigLength && models[i] != 0; ++i)
        CResourceStreamer::ReleaseGameHold(models[i]);
    spawnPending = 0;
}

void CTrainService::ChooseMainTrackSpawn()
{
    const int32_t n = CTrainTracks::nodeCount[0];
    if (!CTrainTracks::IsLoaded(0) || n <= 0)
        return;
    const CVec3 camera = CGameCamera::GetPosition();
    int32_t node = GameRandomBelow(n);
    const float w = nearStation ? 100.0f : 70.0f;
    const CVec3 at = CTrainTracks::nodes[0][node].Position();
    // The random node only serves to find track close to the camera; when it lies elsewhere this
    // attempt ends and a later pass draws again.
    if (FlatDistance(at, camera) >= w)
        return;
    const CVec3 player = CPlayerRecord::GetPosition(-1);
    const uint32_t playerZone = CAttributeZones::FlagsAt(player.x, player.y, player.z);
    if (player.z - at.z >= 6.0f && !(playerZone & (0x80u | 0x800u)) &&
        (CAttributeZones::FlagsAt(at.x, at.y, at.z) & 0x800u))
        return;
    const uint8_t direction = static_cast<uint8_t>(GameRandom() & 1);
    // Walks against the direction of travel, so the train starts up the line and heads towards the
    // camera. Adding n keeps the index valid: from node 0 with step -1 and n 100 it becomes 99.
    const int32_t step = direction ? -1 : 1;
    int32_t lastNear = node;
    for (int32_t i = 0; i < n; ++i) {
        if (FlatDistance(CTrainTracks::nodes[0][node].Position(), camera) >= kSpawnNear)
            break;
        lastNear = node;
        node = (node + step + n) % n;
    }
    // Widely spaced nodes can jump from under 170 to beyond 220, where RemoveFarTrains would
    // delete the train at once; the last node inside 170 is used instead.
    if (FlatDistance(CTrainTracks::nodes[0][node].Position(), camera) > kFarRemoval)
        node = lastNear;
    spawnPending = 1;
    spawnNode = node;
    spawnDirection = direction;
    spawnTrack = 0;
    // Advances only when a spawn is really chosen, so refused attempts skip no configuration.
    nextMainConfig = (nextMainConfig + 1) % 8;
    spawnConfig = static_cast<uint32_t>(nextMainConfig);
}

void CTrainService::ChooseTrackOneSpawn()
{
    const int32_t n = CTrainTracks::nodeCount[1];
    if (!CTrainTracks::IsLoaded(1) || n <= 0)
        return;
    const CVec3 camera = CGameCamera::GetPosition();
    int32_t node = GameRandomBelow(n);
    const float w = nearStation ? 100.0f : 70.0f;
    if (FlatDistance(CTrainTracks::nodes[1][node].Position(), camera) >= w)
        return;
    const uint8_t direction = static_cast<uint8_t>(GameRandom() & 1);
    const int32_t step = direction ? -1 : 1;
    for (int32_t i = 0; i < n && FlatDistance(CTrainTracks::nodes[1][node].Position(), camera) < kSpawnNear; ++i)
        node = (node + step + n) % n;
    // Unlike the main track, an overshoot here abandons the attempt instead of stepping back a
    // node.
    if (FlatDistance(CTrainTracks::nodes[1][node].Position(), camera) >= kFarRemoval)
        return;
    spawnPending = 1;
    spawnNode = node;
    spawnDirection = direction;
    spawnTrack = 1;
    spawnConfig = (GameRandom() & 1) ? 9u : 8u;
}

void CTrainService::Update()
{
    const uint32_t now = CFrameClock::gameTimeMs;
    const uint32_t last = lastUpdateTime;
    lastUpdateTime = now;
    if (Crossed(now, last, 3000)) {
        const CVec3 player = CPlayerRecord::GetPosition(-1);
        nearStation = 0;
        for (const float* s : CTrainTracks::stations)
            if (FlatDistance(player, CVec3(s[0], s[1], s[2])) < 60.0f)
                nearStation = 1;
    }
    // Away from stations the rest runs about once every 950 ms; near one it runs on each call.
    // nearStation itself is refreshed only every 3000 ms and so can lag behind the player.
    if (!Crossed(now, last, 950) && !nearStation)
        return;
    // Must be cleared before RemoveFarTrains, which sets it again for any non-mission lead it
    // meets. Removal comes before the trainsDisabled test, so distant trains still go while
    // spawning is off.
    randomTrainExists = 0;
    RemoveFarTrains();
    if (trainsDisabled)
        return;
    if (spawnPending) {
        SpawnPending();
        return;
    }
    if (randomTrainExists)
        return;
    ChooseMainTrackSpawn();
    // Track 1 is tried only if the main track chose nothing, because both write the same spawn
    // fields.
    if (!spawnPending && CWeatherSystem::weatherRegion == 2)
        ChooseTrackOneSpawn();
}
