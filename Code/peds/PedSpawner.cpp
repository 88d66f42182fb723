/*
 * Keeps the streets and interiors around the player populated with peds. UpdateArea works out the
 * time slot and zone, and UpdateTargets turns the zone's densities and the population cycle into
 * wanted numbers of dealers, gang members, police and others. Update then refreshes the totals and
 * makes a spawn attempt, in which AddPed compares total with the target and ChooseCategory picks
 * the category that is furthest short. CountPed keeps the counters behind those comparisons. The
 * state is static and shared, so zone, targets and totals must be current before a spawn attempt;
 * the streamer queries at the end use the same zone and time slot.
 */
#include "Code/peds/PedSpawner.h"

#include <algorithm>
#include <cmath>

#include "Code/Core/CurrentArea.h"
#include "Code/Core/DataFileLoader.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/GameRandom.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/TimeOfDay.h"
#include "Code/Core/AttributeZones.h"
#include "Code/Core/WorldGrid.h"
#include "Code/Core/ZoneMap.h"
#include "Code/ai/PedSquad.h"
#include "Code/ai/PlacementQueries.h"
#include "Code/camera/GameCamera.h"
#include "Code/gameplay/CheatCodes.h"
#include "Code/gameplay/GangWarManager.h"
#include "Code/gameplay/RestrictedAreas.h"
#include "Code/gameplay/KillFrenzy.h"
#include "Code/gameplay/WantedState.h"
#include "Code/paths/RoadNetwork.h"
#include "Code/peds/GangInfo.h"
#include "Code/peds/PedModelGroups.h"
#include "Code/scene/ClumpModelDef.h"
#include "Code/scene/CutscenePlayer.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/script/ScriptEngine.h"
#include "Code/streaming/PopulationCycle.h"
#include "Code/streaming/ResourceStreamer.h"
#include "Code/vehicles/VehicleEntity.h"
#include "Code/worldfx/WeatherSystem.h"
#include "Code/ai/PedMind.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/worldfx/WaterSurface.h"
#include "Code/tasks/HoldObjectTasks.h"
#include "Code/tasks/RoamTasks.h"
#include "Code/tasks/SunbatheTasks.h"

#include "Code/Core/MobileSettings.h"
#include "Code/Core/SurfaceTable.h"
#include "Code/objects/WeaponData.h"
#include "Code/peds/PedSpawnerShared.h"
#include "Code/render/GamePipelines.h"
#include "Code/render/GamePlugins.h"
#include "Code/script/ScriptBrains.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/paths/TrafficControl.h"

namespace {

// Group rows 0..17 of the cycle, the gangs and the dealers: the ped group for town variants 0, 1 and 2.
constexpr int8_t kRowGroups[30][3] = {
    {0, 1, 2},    {3, 4, 5},    {6, 7, 8},    {9, 9, 9},    {10, 10, 10}, {11, 12, 13}, {14, 15, 16}, {17, 18, 19},
    {20, 21, 22}, {23, 24, 25}, {26, 27, 28}, {29, 29, 29}, {30, 31, 32}, {33, 34, 35}, {36, 37, 38}, {39, 39, 39},
    {40, 40, 40}, {41, 41, 41}, {42, 42, 42}, {43, 43, 43}, {44, 44, 44}, {45, 45, 45}, {46, 46, 46}, {47, 47, 47},
    {48, 48, 48}, {49, 49, 49}, {50, 50, 50}, {51, 51, 51}, {52, 52, 52}, {53, 53, 53},
};
// Rows 0 to 17 belong to the cycle and the ten gangs take 18 to 27, which puts the dealers at 28.
constexpr int32_t kDealerRow = 28;
constexpr int32_t kTownVariantByRegion[5] = {0, 0, 1, 2, 0};
// Chance that a zone's dealer density rises by one in a new minute, indexed by the present
// density: 5% at 0, 70% from 9 on. Fifteen entries cover densities 0 to 14.
constexpr float kDealerGrowth[15] = {0.05f, 0.2f, 0.3f, 0.35f, 0.4f, 0.5f, 0.55f, 0.6f, 0.65f,
                                     0.7f,  0.7f, 0.7f, 0.7f,  0.7f, 0.7f};
// Indices into CCheatCodes::flags; with one of them set, IsModelAllowedInZone stops applying the
// zone restriction.
constexpr int32_t kPopulationCheats[] = {47, 48, 49, 50, 52, 53, 78, 83};
// At or above this height UpdateArea keeps the zone it already has, so an interior goes on using
// the last zone found below it.
constexpr float kInteriorHeight = 950.0f;

// One rotating position per group row, kept between calls so that PickModelToStream moves on
// through a group instead of offering its first models again.
int32_t g_cursors[30] = {};
uint32_t g_lastMinuteTick = 0;
uint32_t g_addPedCalls = 0;

int32_t GangDensitySum(const CZoneInfo* z)
{
    int32_t s = 0;
    for (int32_t g = 0; g < 10; ++g)
        s += z->values[g];
    return s;
}

// Null until a zone is known, since zoneType indexes the table and is -1 after ResetZoneState.
const uint8_t* CurrentShares()
{
    using namespace spawner;
    if (!CPedSpawner::zoneRecord || CPedSpawner::zoneType < 0 || CPedSpawner::zoneType >= POP_CYCLE_ZONE_TYPES)
        return nullptr;
    return CPopulationCycle::shares[CPedSpawner::timeSlot][CPedSpawner::weekend][CPedSpawner::zoneType];
}

// By its use in UpdateTargets, v 0 is the ped number, 1 the car number, and 2 to 5 the percentages
// for dealers, gangs, police and others.
int32_t CycleValue(int32_t v)
{
    if (CPedSpawner::zoneType < 0 || CPedSpawner::zoneType >= POP_CYCLE_ZONE_TYPES)
        return 0;
    return CPopulationCycle::values[v][CPedSpawner::timeSlot][CPedSpawner::weekend][CPedSpawner::zoneType];
}

bool AnyPopulationCheat()
{
    for (int32_t f : kPopulationCheats)
        if (CCheatCodes::flags[f])
            return true;
    return false;
}

} // namespace

namespace spawner {

float SpawnUniform() { return static_cast<float>(static_cast<uint32_t>(GameRandom()) & 0x7FFFFFFF) / 2147483648.0f; }
// The largest result is 65535/65536, so a product with n truncates to 0..n-1 for the small n used
// here.
float Uniform16() { return (GameRandom() & 0xFFFF) / 65536.0f; }
int32_t Roll100() { return static_cast<int32_t>((GameRandom() & 0xFFFF) / 65536.0f * 100.0f); }

bool KillFrenzyRunning() { return CKillFrenzy::IsRunning(); }

// The type test guards the cast; model type 7 is the one treated as a ped definition.
const CPedModelDef* PedDef(int32_t model)
{
    const CModelDef* def = CModelDefStore::Get(model);
    return def && def->GetModelType() == 7 ? static_cast<const CPedModelDef*>(def) : nullptr;
}

// Asks for the geometry itself: a model can have its definition in the store while its clump is
// absent.
bool IsClumpLoaded(int32_t model)
{
    const CPedModelDef* def = PedDef(model);
    return def && def->GetClump() != nullptr;
}

CPedEntity* PlayerPed() { return CPlayerRecord::GetPed(CPlayerRecord::currentPlayer); }

CVec3 Focus() { return CPlayerRecord::GetFocusPosition(CPlayerRecord::currentPlayer); }

int32_t WantedLevel()
{
    const CWantedState* w = CPlayerRecord::GetWanted(CPlayerRecord::currentPlayer);
    return w ? w->level : 0;
}

int32_t WeatherRegion() { return CZoneMap::currentRegion; }

bool IsAreaFree(const CVec3& point, float radius)
{
    return IsAreaClearOfEntities(point, -1, nullptr, true, true, true, radius);
}

} // namespace spawner

using namespace spawner;

// ---- Counting ----

namespace {

// The count a ped type belongs to, or null for types that are marked but not counted.
int32_t* CounterOf(int32_t type)
{
    switch (type) {
    case 4:
    case 20:
        return &CPedSpawner::civilianMen;
    case 5:
    case 22:
        return &CPedSpawner::civilianWomen;
    case 6:
        return &CPedSpawner::police;
    case 17:
        return &CPedSpawner::dealers;
    case 18:
    case 19:
        return &CPedSpawner::emergency;
    default:
        // Ped types 7 to 16 map onto gang counters 0 to 9, so type 9 is counted in gangCounts[2].
        return type >= 7 && type <= 16 ? &CPedSpawner::gangCounts[type - 7] : nullptr;
    }
}

} // namespace

void CPedSpawner::CountPed(CPedEntity* ped, bool remove)
{
    // The flag makes counting idempotent: a second add or a removal without an earlier add returns
    // here. The ped type must stay the same between the two calls, or the removal would lower a
    // different counter.
    if (!ped || ped->HasPedFlag(PED_FLAG2_POPULATION_COUNTED) != remove)
        return;
    ped->SetPedFlag(PED_FLAG2_POPULATION_COUNTED, !remove);
    if (int32_t* counter = CounterOf(ped->pedType))
        *counter += remove ? -1 : 1;
}

void CPedSpawner::RefreshTotals()
{
    civilianTotal = civilianMen + civilianWomen;
    gangTotal = 0;
    for (int32_t c : gangCounts)
        gangTotal += c;
    // Dealers have their own counter, which ChooseCategory reads, and are not part of total.
    total = gangTotal + civilianTotal + police + emergency;
}

// ---- Set-up ----

void CPedSpawner::Init()
{
    civilianMen = civilianWomen = police = emergency = dealers = 0;
    for (int32_t& c : gangCounts)
        c = 0;
    civilianTotal = gangTotal = total = 0;
    scriptCount = 0;
    noGangs = gangsEverywhere = noPolice = denseTraffic = policeAtAttractors = 0;
    thinOut = 0;
    // Update counts this down and returns early meanwhile; the fifth call performs the first fill.
    framesToFirstFill = 5;
    densityMultiplier = 1.0f;
    // AddPed overrides the chosen type only for values above 0, so -1 means no override.
    forcedPedType = -1;
    maxPeds = 25;
    interiorMaxPeds = 40;
    CGangInfo::Init();
    CDataFileLoader::LoadPedGroups();
    CDataFileLoader::LoadCarGroups();
}

void CPedSpawner::ResetZoneState()
{
    // Without a record the next UpdateArea looks the zone up at whatever height the player is.
    zoneRecord = nullptr;
    zoneType = -1;
    // The two bytes that follow the zone the player was in.
    gangHeavyZone = 0;
    policeAtAttractors = 0;
}

// ---- Time, place and targets ----

int32_t CPedSpawner::WeekendFor(int32_t weekday, int32_t hour, int32_t previous)
{
    // An out-of-range weekday leaves the earlier answer standing.
    if (weekday > 7)
        return previous;
    switch (weekday) {
    case 0:
    case 7: return 1;
    // The weekend value changes at 20:00: weekday 6 at 19 gives 0 and at 20 gives 1, while weekday
    // 1 still gives 1 at 19 and 0 from 20.
    case 1: return hour < 20 ? 1 : 0;
    case 6: return hour < 20 ? 0 : 1;
    default: return 0;
    }
}

void CPedSpawner::UpdateArea()
{
    // A bad weekday is reset to 0 here, and weekend keeps its old value until the next call.
    if (CTimeOfDay::weekday > 7)
        CTimeOfDay::weekday = 0;
    else
        weekend = WeekendFor(CTimeOfDay::weekday, CTimeOfDay::hours, weekend);
    // Two hours share a slot, so hour 13 gives slot 6; the clamp below keeps an odd hour value
    // inside the cycle tables.
    timeSlot = CTimeOfDay::hours / 2;
    if (timeSlot >= POP_CYCLE_SLOTS)
        timeSlot = POP_CYCLE_SLOTS - 1;

    const CVec3 focus = Focus();
    if (focus.z < kInteriorHeight || !zoneRecord) {
        // Where no zone is found the previous one stays in force, so the targets don't drop to
        // zero between zones.
        if (CZoneInfo* z = CZoneMap::GetZoneInfoAt(focus, nullptr)) {
            zoneRecord = z;
            // The low five bits hold the zone type. The clamp matters because the type indexes the
            // cycle tables directly; the top bit of the same byte keeps police out in
            // ChooseCategory.
            zoneType = z->flagBytes[0] & 0x1F;
            if (zoneType >= POP_CYCLE_ZONE_TYPES)
                zoneType = POP_CYCLE_ZONE_TYPES - 1;
        }
    }

    UpdateTargets();

    // Only a change of minute is noticed, so a jump of several minutes still gives a single round
    // of growth.
    const uint32_t minuteTick = CFrameClock::gameTimeMs / 60000;
    if (CGangWarManager::enabled && minuteTick != g_lastMinuteTick) {
        for (int32_t i = 0; i < CZoneMap::zoneInfoCount; ++i) {
            CZoneInfo& z = CZoneMap::zoneInfos[i];
            const bool gangs = z.values[0] > 10 || z.values[1] > 10 || z.values[2] > 10;
            // The test for 14 comes before the table read and keeps the index in range; a density
            // that reaches 15 stops growing here.
            if (gangs && z.values[10] <= 14 && kDealerGrowth[z.values[10]] > SpawnUniform())
                ++z.values[10];
        }
    }
    // Stored even while gang wars are off, so switching them on within the same minute doesn't
    // trigger growth at once.
    g_lastMinuteTick = minuteTick;
    gangHeavyZone = zoneRecord && GangDensitySum(zoneRecord) > 20 ? 1 : 0;
}

// Splits the population into four shares that add up to 1, then scales each by its cycle
// percentage and by the ped or car number of the current slot. Needs zoneRecord, zoneType,
// timeSlot and weekend from UpdateArea.
void CPedSpawner::UpdateTargets()
{
    // The ambient factor moves 0.01 per call between 0.6 and 1.0, so a full dimming or recovery
    // takes about 40 calls.
    const bool riot = IsPlayerInRiotArea();
    // The day cycle dims its ambient light in a riot at night.
    if (riot && gDayNightFactor < 0.5f)
        riotAmbientFactor = riotAmbientFactor - 0.01f < 0.6f ? 0.6f : riotAmbientFactor - 0.01f;
    else
        riotAmbientFactor = riotAmbientFactor + 0.01f > 1.0f ? 1.0f : riotAmbientFactor + 0.01f;

    // The zeroes are published too, or the traffic would go on using the weights of the previous
    // zone.
    if (!zoneRecord || zoneType < 0) {
        for (int32_t i = 0; i < 4; ++i)
            fractions[i] = pedTargets[i] = carTargets[i] = 0.0f;
        PublishTrafficValues();
        return;
    }
    // Dealers are capped at 0.1 and gangs at 0.5. Police follow the gang share up to 0.15 and then
    // fall off: dealer density 15 and gang sum 40 give 0.1, 0.4 and the police minimum of 0.03,
    // which leaves 0.47 for the others.
    float d = zoneRecord->values[10] / 100.0f;
    d = d < 0.1f ? d : 0.1f;
    float g = GangDensitySum(zoneRecord) / 100.0f;
    g = g < 0.5f ? g : 0.5f;
    float p;
    if (g < 0.15f)
        p = g > 0.02f ? g : 0.02f;
    else
        p = 0.3f - g > 0.03f ? 0.3f - g : 0.03f;
    // Some zone types raise the police share to a minimum, and types 8 and 17 have none at all.
    switch (zoneType) {
    case 4:
    case 14:
    case 16: p = p > 0.1f ? p : 0.1f; break;
    case 8:
    case 17: p = 0.0f; break;
    case 5: p = p > 0.05f ? p : 0.05f; break;
    default: break;
    }
    float o;
    const float sum = d + g + p;
    if (sum > 1.0f) {
        d /= sum;
        g /= sum;
        p /= sum;
        o = 0.0f;
    } else {
        o = 1.0f - d - g - p;
    }
    fractions[TARGET_DEALERS] = d;
    fractions[TARGET_GANGS] = g;
    fractions[TARGET_POLICE] = p;
    fractions[TARGET_OTHER] = o;

    float m = static_cast<float>(CycleValue(0));
    // A riot needs people on the street, so the ped number is at least 20 even in an empty slot of
    // the cycle.
    if (riot && m < 20.0f)
        m = 20.0f;
    // Rain thins out only the ordinary peds: 0.25 gives 1 - 0.8 * 0.5 = 0.6, and full rain of 1
    // gives 0.2. The inner test keeps a negative value away from the square root.
    float r = 1.0f - 0.8f * std::sqrt(CWeatherSystem::rain > 0.0f ? CWeatherSystem::rain : 0.0f);
    if (CScriptEngine::IsOnMission()) {
        // On a mission in one of these two vehicle models the rain has no effect on the ped
        // number, and the same holds during a kill frenzy.
        const CVehicleEntity* v = CPlayerRecord::GetVehicle(CPlayerRecord::currentPlayer, false);
        if (v && (v->m_modelIndex == 420 || v->m_modelIndex == 438))
            r = 1.0f;
    }
    if (KillFrenzyRunning())
        r = 1.0f;
    const float dealerPct = static_cast<float>(CycleValue(2));
    const float gangPct = static_cast<float>(CycleValue(3));
    const float policePct = static_cast<float>(CycleValue(4));
    const float otherPct = static_cast<float>(CycleValue(5));
    pedTargets[TARGET_DEALERS] = d * dealerPct * 0.01f * m;
    pedTargets[TARGET_GANGS] = g * gangPct * 0.01f * m;
    pedTargets[TARGET_POLICE] = p * policePct * 0.01f * m;
    // With a share of 0.47, 80 percent, no rain and a ped number of 25 the target is 0.47 * 80 *
    // 0.01 * 25 = 9.4. The percentage is cut to a whole number after the rain factor is applied.
    pedTargets[TARGET_OTHER] = o * std::trunc(r * otherPct) * 0.01f * m;

    const float cars = static_cast<float>(CycleValue(1));
    const float riotCars = riot ? 0.75f : 1.0f;
    carTargets[TARGET_DEALERS] = d * dealerPct * 0.01f * cars * riotCars;
    carTargets[TARGET_GANGS] = g * gangPct * 0.01f * cars * riotCars;
    carTargets[TARGET_POLICE] = p * policePct * 0.01f * cars * riotCars;
    carTargets[TARGET_OTHER] = o * otherPct * 0.01f * cars * riotCars;
    PublishTrafficValues();
}

// Hands the targets to the traffic as weights and pointers. The pointers refer to shared lists, so
// what the traffic reads through them changes whenever those lists are rebuilt.
void CPedSpawner::PublishTrafficValues()
{
    carWeightSpecial = carTargets[TARGET_DEALERS];
    carWeightGang = carTargets[TARGET_GANGS];
    carWeightPolice = carTargets[TARGET_POLICE];
    carWeightOrdinary = carTargets[TARGET_OTHER];
    for (int32_t g = 0; g < 10; ++g) {
        gangDensities[g] = zoneRecord ? zoneRecord->values[g] : 0;
        gangCarLists[g] = &CModelGroups::gangCars[g];
    }
    // Both lists are emptied first because Add appends; leaving this out would pile up the cars of
    // earlier calls.
    zoneCars.Clear();
    zoneBoats.Clear();
    const CModelIdList& loaded = CModelGroups::classifiedCars;
    for (int32_t i = 0; i < loaded.Count(); ++i)
        (CModelDefStore::IsBoatModel(loaded.ids[i]) ? zoneBoats : zoneCars).Add(loaded.ids[i]);
    ordinaryCars = &zoneCars;
    boats = &zoneBoats;
}

void CPedSpawner::DecrementDealerDensity()
{
    // The counterpart of the growth in UpdateArea; the test stops the density at 0.
    if (zoneRecord && zoneRecord->values[10] > 0)
        --zoneRecord->values[10];
}

// ---- Per frame ----

float CPedSpawner::SpawnDistanceFactor()
{
    const CVehicleEntity* v = CPlayerRecord::GetVehicle(CPlayerRecord::currentPlayer, false);
    const CPedEntity* player = PlayerPed();
    if (!v || !player || !player->IsInVehicle())
        return 1.0f;
    // Pushes the spawn distances outward with driving speed: up to 0.1 the factor is 1, at 0.4 it
    // is 1.3, and from 0.6 on it stays at 1.5. On foot it is 1.
    const float f = 1.0f + std::sqrt(v->moveSpeed.x * v->moveSpeed.x + v->moveSpeed.y * v->moveSpeed.y) - 0.1f;
    return f < 1.0f ? 1.0f : (f > 1.5f ? 1.5f : f);
}

void CPedSpawner::Update(bool spawningAllowed)
{
    const int32_t region = WeatherRegion();
    // An unexpected region keeps the town variant of the last valid one.
    if (region >= 0 && region <= 4)
        townVariant = kTownVariantByRegion[region];
    // These two run before the early returns, so they go on during cutscenes and while spawning is
    // not allowed.
    ScanSlices();
    RelievePedPool();
    if (framesToFirstFill != 0) {
        if (--framesToFirstFill == 0)
            FirstFill();
        return;
    }
    // AddPed compares total with its target, so the sums have to be rebuilt from the counters
    // first.
    RefreshTotals();
    if (CCutscenePlayer::stage == 2 || CCutscenePlayer::cutsceneRunning || !spawningAllowed)
        return;
    const float m = CGameCamera::lodScale;
    // A true result says the population is below its target, not that a ped appeared; only then
    // are attractors filled as well.
    if (AddPed(42.5f * m * SpawnDistanceFactor(), 50.5f * m * SpawnDistanceFactor(),
               25.0f * SpawnDistanceFactor() - 10.0f, 25.0f * SpawnDistanceFactor()))
        AddAttractorPeds(currentArea != 0 ? 7 : -1, 1, Focus(), 42.5f * m * SpawnDistanceFactor(),
                         50.5f * m * SpawnDistanceFactor(), 25.0f * SpawnDistanceFactor() - 10.0f,
                         25.0f * SpawnDistanceFactor());
}

void CPedSpawner::FirstFill()
{
    for (int32_t i = 0; i < 100; ++i) {
        // Repeated in each pass so that peds added by earlier passes count against the target;
        // with a stale total the fill would overshoot.
        RefreshTotals();
        AddPed(10.0f, 50.5f * SpawnDistanceFactor(), 10.0f, 50.5f * SpawnDistanceFactor());
    }
    // Cleared only after the hundred attempts, so a thin-out in force still lowers the target of
    // the first fill.
    thinOut = 0;
    AddAttractorPeds(-1, 1, Focus(), 10.0f, 50.5f * SpawnDistanceFactor(), 10.0f, 50.5f * SpawnDistanceFactor());
}

// ---- One spawn attempt ----

namespace {

bool PoliceOnFootDue()
{
    const CWantedState* w = CPlayerRecord::GetWanted(CPlayerRecord::currentPlayer);
    const CPedEntity* player = PlayerPed();
    // Foot police need a wanted level of 3 or more, room under the pursuer limit, no gang fight in
    // progress and a player who is not in a vehicle.
    if (!w || w->level < 3 || CPedSpawner::police >= w->maxPursuers ||
        CGangWarManager::IsFightInProgress() || !player || player->IsInVehicle())
        return false;
    // Police come on foot only while the traffic cannot bring more police cars. The player's car allowance is the
    // traffic's maximum car count.
    const int32_t cars = CTrafficControl::randomVehicleCount + CTrafficControl::randomCopCount +
                         CTrafficControl::missionVehicleCount + CTrafficControl::parkedVehicleCount +
                         CTrafficControl::medicVehicleCount + CTrafficControl::firefighterVehicleCount;
    // Any one of three limits is enough: the police cars allowed, the density-scaled number of
    // random cars, or the sum of all car kinds against the maximum.
    return CTrafficControl::randomCopCount >= w->maxPoliceCars ||
           CTrafficControl::carDensityMultiplier * static_cast<float>(CTrafficControl::maxRandomVehicles) <=
               static_cast<float>(CTrafficControl::randomVehicleCount) ||
           cars >= CTrafficControl::maxRandomVehicles;
}

bool AnotherDealerNear(const CVec3& point)
{
    const CEntityPool* pool = CEntityPools::ms_pedPool;
    for (int32_t i = 0; i < pool->m_count; ++i) {
        // Free slots hold no live ped and must be skipped before the cast.
        if (!pool->IsInUse(i))
            continue;
        const CPedEntity* ped = static_cast<const CPedEntity*>(pool->Slot(i));
        if (ped->pedType == 17 && (ped->GetPosition() - point).Length() < 20.0f)
            return true;
    }
    return false;
}

int32_t VisualQualitySetting() { return CMobileSettings::rows[CMobileSettings::kVisualQuality].value; }

bool WeaponModelLoaded(int32_t type)
{
    const int32_t model = CWeaponData::Get(type, 1).modelId1;
    // A negative model id means the weapon needs no model, which counts as loaded.
    return model < 0 || CResourceStreamer::IsModelLoaded(model);
}

// A probe from 2 above to 2 below the point hits a surface with surface-info flag bit 21.
bool ProbeHitsFlag21Surface(const CVec3& point)
{
    CCollisionContact contact;
    CWorldEntity* hit = nullptr;
    const CVec3 top(point.x, point.y, point.z + 2.0f);
    const CVec3 bottom(point.x, point.y, point.z - 2.0f);
    if (!CWorldGrid::TraceLine(top, bottom, contact, hit, true, false, false, true, false))
        return false;
    return CSurfaceTable::ms_table.GetFlagBit21(contact.surfaceB) != 0;
}

// A beach ped on sand (or anywhere with the beach cheat) in sunbathing weather, with room around it and level
// ground, lies down to sunbathe on a towel of its own; false leaves it to the street set-up.
bool SpawnerMakeSunbather(CPedEntity* ped)
{
    const CVec3 at = ped->GetPosition();
    const bool beachCheat = CCheatCodes::flags[49] != 0;
    CCollisionContact contact;
    CWorldEntity* hit = nullptr;
    int32_t surface = -1;
    if (CWorldGrid::TraceLine(CVec3(at.x, at.y, at.z + 2.0f), CVec3(at.x, at.y, at.z - 2.0f), contact, hit, true,
                              false, false, true, false))
        surface = contact.surfaceB;
    // The test for a valid surface comes first, as -1 stands for a probe without a hit and must
    // not reach the table.
    const bool sand = surface >= 0 && (CSurfaceTable::ms_table.GetFlagBit17(surface) || surface == 34 || surface == 160);
    if (!sand && !beachCheat)
        return false;
    if (!CTaskComplexSunbathe::IsSunbathingWeather() && !beachCheat)
        return false;
    // Two places are enough: the ped itself can take one, so another entity in the radius still
    // shows up in the other.
    CWorldEntity* near[2] = {};
    IsAreaClearOfEntities(at, 2, near, true, true, true, 3.0f);
    if ((near[0] && near[0] != ped) || (near[1] && near[1] != ped))
        return false;
    CCollisionContact ground;
    // A normal z above 0.95 allows a slope of roughly 18 degrees at most.
    if (!CWorldGrid::TraceLine(CVec3(at.x, at.y, at.z + 10.0f), CVec3(at.x, at.y, -10.0f), ground, hit, true, false,
                               false, true, false) ||
        ground.normal.z <= 0.95f)
        return false;

    const float heading = SpawnUniform() * 2.0f * 3.1415927f;
    ped->heading = ped->desiredHeading = heading;
    CObjectEntity* towel = nullptr;
    if (surface != 160) {
        towel = CWaterSurface::CreateBeachProp(CVec3(ground.point.x, ground.point.y, ground.point.z + 0.04f), 11);
        if (towel) {
            // Turned to the ped's heading and tilted so that its up axis is the ground normal.
            const CVec3 up = ground.normal;
            CVec3 forward(-std::sin(heading), std::cos(heading), 0.0f);
            // The ground normal is usually not at right angles to the level forward vector, so
            // this product can be shorter than 1 and is normalised. The second product then gives
            // a unit forward lying in the slope.
            CVec3 right = CVec3::Cross(forward, up);
            right.MakeUnit();
            forward = CVec3::Cross(up, right);
            CPlacementMatrix& m = towel->GetFullMatrix();
            m.right = right;
            m.forward = forward;
            m.up = up;
            // One towel in four gets a second prop, placed up to 0.5 to the side and up to 1 along
            // the towel.
            if ((GameRandom() & 3) == 0) {
                const float u = SpawnUniform(), v = SpawnUniform();
                CWaterSurface::CreateBeachProp(towel->GetPosition() + right * (u - 0.5f) + forward * (2.0f * v - 1.0f),
                                               6);
            }
        }
    }
    if (ped->mind)
        ped->mind->taskManager.AssignPrimary(new CTaskComplexSunbathe(towel, (GameRandom() & 3) == 0 ? 1 : 0), 3);
    return true;
}

// Beach peds only from 08:00 to 19:59.
bool IsSunbathingHour(int32_t stats)
{
    return (stats != 38 && stats != 39) || (CTimeOfDay::hours >= 8 && CTimeOfDay::hours < 20);
}

} // namespace

// Outside a riot a script brain may take the ped; in a riot three in four run, and the rest (police aside) carry off
// a television.
void CPedSpawner::StartStreetPed(CPedEntity* ped)
{
    if (!IsPlayerInRiotArea()) {
        CScriptBrains::TryStartForEntity(ped, 0);
        return;
    }
    if (!ped->mind)
        return;
    if ((GameRandom() & 3) != 0) {
        auto* roam = new CTaskComplexRoamFlee(6, static_cast<uint8_t>(Uniform16() * 8.0f), 0.5f);
        roam->flags |= CTaskComplexRoam::ROAM_HABITS;
        ped->mind->taskManager.AssignPrimary(roam, 4);
        return;
    }
    // Police who miss the three-in-four draw get no task here.
    if (ped->pedType == 6)
        return;
    int32_t tvModel = -1;
    if (!CModelDefStore::FindByName("DYN_TV_2", &tvModel) || tvModel < 0)
        return;
    CObjectEntity* tv = new CObjectEntity;
    tv->SetModel(tvModel);
    tv->SetPosition(ped->GetPosition());
    CWorldGrid::AddEntity(tv);
    // Roaming is the primary task and holding the secondary one, so the ped walks while it carries
    // the object.
    ped->mind->taskManager.AssignPrimary(CTaskComplexRoam::CreateForPed(ped), 4);
    const CVec3 offset(0.0f, 0.45f, 0.35f);
    ped->mind->taskManager.AssignSecondary(new CTaskSimpleHoldEntity(tv, &offset, 1, 1, 318, 81, true), 4);
}

// Makes one attempt to add a ped, a couple or a gang group. After the early refusals each exit
// returns result, which tells only whether the population was below target, so a failed placement
// can still return true.
bool CPedSpawner::AddPed(float a, float b, float c, float d)
{
    if (CCheatCodes::flags[82] || CGangWarManager::IsAttackPending())
        return false;
    CVec3 centre = Focus();
    ++g_addPedCalls;
    const CPedEntity* player = PlayerPed();
    // Every second call for a driving player centres the search ahead of the vehicle, along its
    // velocity.
    if ((g_addPedCalls & 1) == 0 && player && player->IsInVehicle() && player->vehicle) {
        centre.x += 1.5f * player->vehicle->moveSpeed.x;
        centre.y += 1.5f * player->vehicle->moveSpeed.y;
    }
    const float f = SpawnDistanceFactor();
    const bool policeDue = PoliceOnFootDue();
    if (policeDue) {
        a = 42.5f * f;
        b = 50.5f * f;
    }
    // A riot without any police gets one even when no foot police are due.
    const bool forcedPolice = IsPlayerInRiotArea() && densityMultiplier > 0.1f && police == 0;
    const bool addPolice = policeDue || forcedPolice;

    maxPeds = VisualQualitySetting() < 3 ? 17 : 25;
    float target;
    if (currentArea != 0) {
        target = static_cast<float>(interiorMaxPeds);
    } else {
        // With zone targets adding up to 30 and maxPeds 25, the target is 25; a sparse zone makes
        // it 15 and a thin-out 6.3, so six counted peds still leave room and seven don't.
        const float sum = pedTargets[0] + pedTargets[1] + pedTargets[2] + pedTargets[3];
        target = sum < static_cast<float>(maxPeds) ? sum : static_cast<float>(maxPeds);
    }
    target *= densityMultiplier;
    if (CAttributeZones::PlayerInSparsePedZone())
        target *= 0.6f;
    if (thinOut)
        target *= 0.42f;
    const bool result = target > static_cast<float>(total);
    // Police who are due may exceed the target, which is why result alone doesn't end the attempt.
    if (!addPolice && !result)
        return false;

    int32_t type = 0, model = 0, groupSize = 1;
    int32_t manModel = -1, womanModel = -1;
    bool couple = false;
    bool wantedFlag = false;
    if (addPolice) {
        type = 6;
        model = 0;
        wantedFlag = WantedLevel() > 0;
    } else {
        const bool high = centre.z > kInteriorHeight;
        if (!ChooseCategory(&type, &model, high, high))
            return result;
        // About one ordinary civilian in ten is replaced by a couple. If either model is missing
        // the attempt ends instead of falling back to a single ped.
        if ((type == 4 || type == 5) && SpawnUniform() > 0.9f) {
            ChooseCoupleModels(&manModel, &womanModel);
            if (manModel == -1 || womanModel == -1)
                return result;
            const CPedModelDef* def = PedDef(manModel);
            type = def ? static_cast<int32_t>(def->pedType) : 4;
            couple = true;
        }
        if (forcedPedType > 0)
            type = forcedPedType;
        if (type >= 7 && type <= 16) {
            // Gang groups have one to four members and search 30 units further out.
            groupSize = 1 + static_cast<int32_t>(Uniform16() * 4.0f);
            a += 30.0f;
            b += 30.0f;
        } else {
            wantedFlag = type == 6 && WantedLevel() > 0;
        }
    }

    CVec3 point;
    CNodeAddress na, nb;
    float fraction = 0.0f;
    if (!CRoadNetwork::FindPedSpawnPoint(&point, &na, &nb, &fraction, wantedFlag, centre.x, centre.y, a, b, c, d))
        return result;
    const CRoadNode* nodeA = CRoadNetwork::NodeAt(na);
    const CRoadNode* nodeB = CRoadNetwork::NodeAt(nb);
    const int32_t density = nodeA && nodeB ? std::min(nodeA->SpawnRate(), nodeB->SpawnRate()) : 0;
    // The lower spawn rate of the two nodes is drawn against 0 to 15: a rate of 15 always passes,
    // 4 passes five times in sixteen, and 0 or a missing node once in sixteen.
    if (density < (GameRandom() & 15))
        return result;
    CRoadNetwork::SpreadBySeed(na, nb, static_cast<uint8_t>(GameRandom()), &point.x, &point.y);

    // Squads and couples leave here, before the availability, free-space and view tests below,
    // which cover single peds only.
    if (type >= 7 && type <= 16) {
        CPedSquad::SpawnSquad(type, groupSize, point);
        return result;
    }
    if (couple) {
        AddCouple(4, manModel, 5, womanModel, point);
        return result;
    }

    // Availability of what the ped needs.
    if (type == 6) {
        // For police the model value is a kind number rather than a model id, so the needed models
        // are tested by kind and no ped definition is looked up later.
        bool ok = true;
        if (model == 2)
            ok = CResourceStreamer::IsModelLoaded(285) && WeaponModelLoaded(28);
        else if (model == 5)
            ok = CResourceStreamer::IsModelLoaded(287) && WeaponModelLoaded(29) && WeaponModelLoaded(16);
        else if (model == 4)
            ok = CResourceStreamer::IsModelLoaded(286) && WeaponModelLoaded(29);
        if (!ok)
            return result;
    } else if (!IsClumpLoaded(model)) {
        return result;
    }
    // Raised before the area test so that the test and CreatePed use the same point.
    point.z += 0.7f;
    if (!IsAreaFree(point, 0.75f))
        return result;
    const CVec3 toCentre = point - centre;
    const float horizontal = std::sqrt(toCentre.x * toCentre.x + toCentre.y * toCentre.y);
    // Keeps peds from appearing in plain sight: a visible point must be at least 42.5 from the
    // centre, or 63.75 at the highest driving factor.
    if (CGameCamera::SphereInView(point, 2.0f) && horizontal < 42.5f * f)
        return result;
    const CPedModelDef* def = type == 6 ? nullptr : PedDef(model);
    const int32_t stats = def ? static_cast<int32_t>(def->pedStats) : -1;
    if (stats == 40 && !ProbeHitsFlag21Surface(point))
        return result;
    if (!IsSunbathingHour(stats))
        return result;
    if (type == 17 && AnotherDealerNear(point))
        return result;
    if (type >= 7 && type <= 16 && type != 8 && point.x >= 2400.0f && point.x <= 2540.0f && point.y >= -1730.0f &&
        point.y <= -1625.0f)
        return result;
    CPedEntity* ped = CreatePed(type, model, point, true);
    if (!ped)
        return result;
    // Three beach peds in four try to sunbathe; the rest, and those for whom it fails, are started
    // as street peds.
    if (!((stats == 38 || stats == 39) && (GameRandom() & 3) != 0 && SpawnerMakeSunbather(ped)))
        StartStreetPed(ped);
    // The clump starts fully transparent, so the new ped doesn't pop into view.
    if (SgClump* clump = ped->GetClump())
        SetClumpAlpha(clump, 0);
    return result;
}

// ---- What to add ----

int32_t CPedSpawner::ChooseGangType()
{
    if (CCheatCodes::flags[51])
        return 7 + static_cast<int32_t>(Uniform16() * 8.0f);
    if (!zoneRecord)
        return 0;
    // The sum is the divisor of the shares below, so a zone without gangs has to leave first.
    const int32_t s = GangDensitySum(zoneRecord);
    if (s <= 0)
        return 0;
    const float r = pedTargets[TARGET_GANGS];
    int32_t best = 0;
    float bestScore = 0.0f;
    for (int32_t k = 0; k < 10; ++k) {
        // With no gang target (gangs everywhere in a zone that wants none) the density share alone decides.
        float score = static_cast<float>(zoneRecord->values[k]) / static_cast<float>(s);
        if (r > 0.0f)
            score -= static_cast<float>(gangCounts[k]) / r;
        // Gang 0 is the default: its score doesn't go below 0, so another gang needs a positive
        // score to replace it.
        if (k == 0 && score < 0.0f)
            score = 0.0f;
        if (k == 0 || score > bestScore) {
            best = k;
            bestScore = score;
        }
    }
    return 7 + best;
}

// Fills type and model and returns 1, or returns 0 when no category is short or the chosen one has
// no usable model. The last two arguments shut out gangs and police.
int32_t CPedSpawner::ChooseCategory(int32_t* type, int32_t* model, bool g, bool p)
{
    if (!zoneRecord)
        return 0;
    if (policeAtAttractors && Roll100() < 70) {
        *type = 6;
        *model = 0;
        return 1;
    }
    float deficit[4];
    deficit[TARGET_DEALERS] = pedTargets[TARGET_DEALERS] - static_cast<float>(dealers);
    // A value of -10 shuts a category out: it stays at or below zero after the random scaling, and
    // such a value is never chosen. The 50 puts gangs ahead of ordinary shortages.
    if (noGangs || g)
        deficit[TARGET_GANGS] = -10.0f;
    else if (gangsEverywhere)
        deficit[TARGET_GANGS] = 50.0f;
    else
        deficit[TARGET_GANGS] = pedTargets[TARGET_GANGS] - static_cast<float>(gangTotal);
    if (noPolice || p || CGangWarManager::IsFightInProgress() || (zoneRecord->flagBytes[0] & 0x80))
        deficit[TARGET_POLICE] = -10.0f;
    else
        deficit[TARGET_POLICE] = pedTargets[TARGET_POLICE] - static_cast<float>(police);
    deficit[TARGET_OTHER] = pedTargets[TARGET_OTHER] - static_cast<float>(civilianMen + civilianWomen);
    // Shortages below 2 get a random factor, so categories that are nearly full take turns instead
    // of the largest always winning.
    for (float& v : deficit)
        if (v < 2.0f)
            v *= SpawnUniform();
    if (currentArea != 0)
        deficit[TARGET_DEALERS] = -10.0f;

    // A category without a usable model is set to 0 and the search repeats. Only dealers and gangs
    // can do that, so the loop ends after three rounds at most.
    for (;;) {
        int32_t best = 0;
        for (int32_t i = 1; i < 4; ++i)
            if (deficit[i] > deficit[best])
                best = i;
        if (deficit[best] <= 0.0f)
            return 0;
        switch (best) {
        case TARGET_DEALERS: {
            const int32_t group = GroupForRow(kDealerRow);
            int32_t found = -1;
            // There is no early exit, so the last loaded model of the group is taken.
            for (int32_t i = 0; i < CPedModelGroups::CountOf(group); ++i)
                if (CResourceStreamer::IsModelLoaded(CPedModelGroups::models[group][i]))
                    found = CPedModelGroups::models[group][i];
            if (found >= 0) {
                *type = 17;
                *model = found;
                return 1;
            }
            deficit[TARGET_DEALERS] = 0.0f;
            break;
        }
        case TARGET_GANGS: {
            const int32_t gangType = ChooseGangType();
            if (gangType != 0) {
                const int32_t m = GangModelForRow(gangType - 7);
                if (m >= 0) {
                    *type = gangType;
                    *model = m;
                    return 1;
                }
            }
            // When gangs are forced everywhere the attempt ends here, so no other category fills
            // the gap.
            if (gangsEverywhere)
                return 0;
            deficit[TARGET_GANGS] = 0.0f;
            break;
        }
        case TARGET_POLICE:
            *type = 6;
            *model = 0;
            return 1;
        default: {
            const int32_t m = ChooseModel(false, false, -1, -1, -1, false, true, false, nullptr);
            // The fallback model counts as no choice, which keeps it off the streets.
            if (m < 0 || m == kFallbackModel)
                return 0;
            const CPedModelDef* def = PedDef(m);
            *type = def ? static_cast<int32_t>(def->pedType) : 4;
            *model = m;
            return 1;
        }
        }
    }
}

bool CPedSpawner::IsBeachModel(int32_t model)
{
    const CPedModelDef* def = PedDef(model);
    return def && (def->pedStats == 38 || def->pedStats == 39);
}

// ---- Groups and the streamer's queries ----

int32_t CPedSpawner::GroupForRow(int32_t row)
{
    // CountOf returns 0 for the -1 given here, so loops over a group's models need no test of
    // their own.
    if (row < 0 || row >= 30)
        return -1;
    const int32_t variant = townVariant >= 0 && townVariant <= 2 ? townVariant : 0;
    return kRowGroups[row][variant];
}

bool CPedSpawner::IsModelInRow(int32_t model, int32_t row)
{
    const int32_t group = GroupForRow(row);
    for (int32_t i = 0; i < CPedModelGroups::CountOf(group); ++i)
        if (CPedModelGroups::models[group][i] == model)
            return true;
    return false;
}

int32_t CPedSpawner::PickGroupRow()
{
    const uint8_t* shares = CurrentShares();
    if (!shares)
        return 0;
    // Takes the shares off the roll one by one: with 30, 50 and 20 a roll of 65 passes the first
    // row, becomes 35 and lands in the second. If the shares add up to less than the roll needs,
    // the last row is used.
    int32_t roll = Roll100();
    for (int32_t row = 0; row < POP_CYCLE_GROUPS; ++row) {
        if (roll < shares[row])
            return row;
        roll -= shares[row];
    }
    return POP_CYCLE_GROUPS - 1;
}

namespace {

bool AllowedByRestriction(int32_t model)
{
    const CPedModelDef* def = PedDef(model);
    const int32_t n = def ? def->restrictionIndex : 0;
    // Indices 1 to 4 name a bit in the zone's second flag byte, so index 3 needs bit 2. Other
    // values are unrestricted, and a restricted model is refused while no zone is known.
    if (n == 0 || n > 4)
        return true;
    return CPedSpawner::zoneRecord && (CPedSpawner::zoneRecord->flagBytes[1] >> (n - 1)) & 1;
}

bool IsStreamedPed(int32_t model)
{
    for (int32_t i = 0; i < 8; ++i)
        if (CResourceStreamer::StreamedPedModel(i) == model)
            return true;
    return false;
}

} // namespace

int32_t CPedSpawner::PickModelToStream()
{
    for (int32_t attempt = 0; attempt < 10; ++attempt) {
        const int32_t row = PickGroupRow();
        const int32_t group = GroupForRow(row);
        const int32_t count = CPedModelGroups::CountOf(group);
        for (int32_t i = 0; i < count; ++i) {
            // The cursor moves before it is read and wraps: with three models, 2 goes to 0. The
            // modulo also brings it back into range when another town variant has a smaller group,
            // and an empty group never gets here.
            g_cursors[row] = (g_cursors[row] + 1) % count;
            const int32_t model = CPedModelGroups::models[group][g_cursors[row]];
            // Models already in a streamed slot are passed over, so the eight slots fill with
            // different peds.
            if (!IsStreamedPed(model) && AllowedByRestriction(model))
                return model;
        }
    }
    return -1;
}

bool CPedSpawner::IsModelWantedHere(int32_t model)
{
    if (!AllowedByRestriction(model))
        return false;
    const uint8_t* shares = CurrentShares();
    if (!shares)
        return false;
    // One row with a share above zero in the current slot and zone is enough.
    for (int32_t row = 0; row < POP_CYCLE_GROUPS; ++row)
        if (shares[row] != 0 && IsModelInRow(model, row))
            return true;
    return false;
}

bool CPedSpawner::IsModelAllowedInZone(int32_t model)
{
    if (!zoneRecord)
        return false;
    // A cheat lifts the restriction, but only after the zone test, so without a zone the answer
    // stays false.
    if (AnyPopulationCheat())
        return true;
    return AllowedByRestriction(model);
}
