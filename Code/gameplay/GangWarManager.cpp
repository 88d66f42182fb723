/*
 * Runs two kinds of war over zone densities: a fight the player provokes by killing enemy gang
 * members, and timed attacks on zones where gang 1 has density. Update drives both through
 * fightState and attackState, which share zoneInfo, dominantGang and shareAtStart. Spawned peds
 * and cars carry gangWarAttacker, gangWarBlip or gangWarVehicle marks, and the release methods
 * later find them by scanning the pools. Results move density between gangs, after which territory
 * colours are redrawn and statistics adjusted. UpdateTerritoryStats supplies the territory share
 * that scales wave size, weapons and accuracy.
 */
#include "Code/gameplay/GangWarManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Code/Core/CurrentArea.h"
#include "Code/Core/EntityPools.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/GameRandom.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/WorldGrid.h"
#include "Code/Core/ZoneMap.h"
#include "Code/ai/EventScriptOrder.h"
#include "Code/ai/PedMind.h"
#include "Code/ai/PedSquad.h"
#include "Code/ai/PedTypeRelations.h"
#include "Code/camera/GameCamera.h"
#include "Code/gameplay/GangWars.h"
#include "Code/gameplay/PickupManager.h"
#include "Code/gameplay/StatTracker.h"
#include "Code/gameplay/TwoPlayerGame.h"
#include "Code/hud/HudDisplay.h"
#include "Code/hud/RadarMap.h"
#include "Code/hud/ScreenMessages.h"
#include "Code/hud/TextTable.h"
#include "Code/paths/DriveTasks.h"
#include "Code/paths/RoadNetwork.h"
#include "Code/paths/TrafficControl.h"
#include "Code/peds/PedEntity.h"
#include "Code/peds/PedModelGroups.h"
#include "Code/peds/PedSpawner.h"
#include "Code/peds/StreetPed.h"
#include "Code/scene/CutscenePlayer.h"
#include "Code/script/ScriptEngine.h"
#include "Code/streaming/ModelGroups.h"
#include "Code/streaming/ResourceStreamer.h"
#include "Code/streaming/StreamerState.h"
#include "Code/tasks/AttackPedTasks.h"
#include "Code/tasks/AttackVehicleTasks.h"
#include "Code/tasks/RoamTasks.h"
#include "Code/vehicles/CarEntity.h"
#include "Code/vehicles/VehicleEntity.h"
#include "Code/worldfx/WeatherSystem.h"

namespace {

// Milliseconds. ResetAttackTimer scales this by 0.6 to 1.5, so a fresh timer lies between 648000
// and 1620000.
constexpr float kAttackTimerBase = 1080000.0f;
constexpr float kHighAltitude = 950.0f;
constexpr int32_t kStatRespect = 68;
constexpr int32_t kStatZonesWon = 234;
constexpr int32_t kStatZonesLost = 235;
constexpr int32_t kStatZonesHeld = 236;
constexpr int32_t kStatMostZonesHeld = 237;
constexpr int32_t kStatStandingOverride = 181;

// A weapon number with the model that must be loaded before the weapon is handed out.
struct WeaponPair {
    int32_t weapon, model;
};
constexpr WeaponPair kPistol{22, 346}, kKnife{5, 336}, kTec{32, 372};
// The row is the wave level minus one; level 0 uses the pistol and knife pair. Within a row,
// EquipWaveMember favours the first weapon more as the player's territory share grows.
constexpr WeaponPair kWaveWeapons[5][2] = {
    {{28, 352}, {22, 346}}, {{29, 353}, {28, 352}}, {{30, 355}, {29, 353}}, {{30, 355}, {30, 355}},
    {{30, 355}, {24, 348}}};
constexpr int32_t kDefenceWeapons[4] = {22, 28, 25, 29};
// The order matters: SpeakZoneLine adds an entry's index to 208 to get the speech line, so EBE at
// index 2 gives 210. An insertion in the middle would shift every later zone to another line.
constexpr const char* kZoneLines[12] = {"CHC", "LFL", "EBE", "ELS", "JEF", "GLN",
                                        "IWD", "GAN", "LMEX", "LIND", "PLS", "SUN"};

uint32_t Now() { return CFrameClock::gameTimeMs; }
// The time step counts fiftieths of a second, so a step of 1 is 20 ms and a step of 2 is 40 ms.
float FrameMs() { return CFrameClock::timeStep / 50.0f * 1000.0f; }
float RandomFraction() { return static_cast<float>(GameRandom()) / 2147483648.0f; }
// A random value in [lo, hi).
float RandomIn(float lo, float hi) { return lo + RandomFraction() * (hi - lo); }

CPedEntity* PlayerPed() { return CPlayerRecord::GetPed(CPlayerRecord::currentPlayer); }
CVec3 PlayerPosition() { return CPlayerRecord::GetPosition(-1); }
float Distance2d(const CVec3& a, const CVec3& b) { return std::hypot(a.x - b.x, a.y - b.y); }

void Brief(const char* key) { CScreenMessages::QueueBrief(key, CTextTable::Lookup(key), 4500, 0, true); }

void RedrawColours() { CZoneMap::UpdateTerritoryColours(false); }

// The range check comes first because callers pass -1 for no model, which would otherwise index
// before the start of the records.
bool IsModelLoaded(int32_t model)
{
    return model >= 0 && model < kResourceRecordCount && Streamer().records[model].state == RESSTATE_LOADED;
}

int32_t GangPedGroup(int32_t gang) { return CModelGroups::kFirstGangPedGroup + gang; }

bool GroupHasLoadedModel(int32_t gang)
{
    const int32_t group = GangPedGroup(gang);
    for (int32_t i = 0; i < CPedModelGroups::CountOf(group); ++i)
        if (IsModelLoaded(CPedModelGroups::models[group][i]))
            return true;
    return false;
}

// Requests the group's first model unless one of the group is loaded; answers whether one is.
bool EnsureGroupRequested(int32_t gang)
{
    if (GroupHasLoadedModel(gang))
        return true;
    const int32_t group = GangPedGroup(gang);
    if (CPedModelGroups::CountOf(group) > 0)
        CResourceStreamer::RequestResource(CPedModelGroups::models[group][0], 8);
    return false;
}

// The next loaded model of the gang's group in round-robin order, or -1.
int32_t NextLoadedModel(int32_t gang)
{
    const int32_t group = GangPedGroup(gang);
    const int32_t n = CPedModelGroups::CountOf(group);
    for (int32_t tries = 0; tries < n; ++tries) {
        // The cursor is shared by all gangs, so it may come from a larger group. With the cursor
        // at 5 and a group of 3, the remainder picks index 2 and the cursor then wraps to 0.
        const int32_t model = CPedModelGroups::models[group][CGangWarManager::nextModel++ % n];
        if (CGangWarManager::nextModel >= n)
            CGangWarManager::nextModel = 0;
        if (IsModelLoaded(model))
            return model;
    }
    return -1;
}

// Gives only the height; whether ground was found and which entity was hit are dropped. Callers
// pass a z slightly above the expected surface, since the search goes downward.
float GroundBelow(float x, float y, float z)
{
    uint8_t found = 0;
    CWorldEntity* hit = nullptr;
    return CWorldGrid::GroundHeightBelow(&found, &hit, x, y, z);
}

// Takes over the task: the caller must not use or delete it afterwards. A ped without a mind has
// no event queue to hand it to, so the task is deleted here instead of leaking.
void OrderTask(CPedEntity* ped, CTask* task)
{
    if (ped->mind)
        ped->mind->eventQueue.Post(CEventScriptOrder(3, task, 0), 0);
    else
        delete task;
}

void OrderAttackPlayer(CPedEntity* ped)
{
    OrderTask(ped, new CTaskComplexAttackPed(PlayerPed(), -1, 0, 0, 0, 2));
}

// Marks the ped as well as the radar, because ReleaseAttackers looks at gangWarBlip to find blips
// on peds that are no longer flagged as attackers.
void AddPedBlip(CPedEntity* ped, int32_t gang, int32_t scale)
{
    const int32_t blip = CRadarMap::AddBlipForEntity(BLIP_PED, CEntityPools::PedHandle(ped), 0, 2, nullptr);
    CRadarMap::SetBlipColour(blip, GangWars::PackedColour(gang));
    CRadarMap::SetBlipScale(blip, scale);
    ped->gangWarBlip = 1;
}

// A mission-owned gang member of the dominant gang in the world, attacking the player.
CPedEntity* CreateAttacker(int32_t model, const CVec3& at)
{
    CPedEntity* ped = new CStreetPed(CGangWarManager::dominantGang + 7, model);
    ped->SetPosition(at);
    ped->SetCreatorKind(PED_CREATOR_MISSION);
    CWorldGrid::AddEntity(ped);
    OrderAttackPlayer(ped);
    // This mark is what AreAttackersDealtWith counts and ReleaseAttackers clears. Without it the
    // ped would stay mission-owned after the war and the wave would look beaten at once.
    ped->gangWarAttacker = 1;
    return ped;
}

// Scatters the pickup up to 2 units on each axis, then looks for ground at the scattered point, so
// it rests 0.75 above the surface there and not at the height of the centre. A negative model
// places nothing.
void PlacePickupNear(const CVec3& at, int32_t model)
{
    if (model < 0)
        return;
    const float x = at.x + RandomIn(-2.0f, 2.0f), y = at.y + RandomIn(-2.0f, 2.0f);
    const float z = GroundBelow(x, y, at.z + 1.0f) + 0.75f;
    CPickupManager::CreatePickup(model, 5, 0, 0, 0, nullptr, x, y, z);
}

void FlashZoneRed(CZoneInfo* info)
{
    if (!info)
        return;
    // Both bits of 0x60 are cleared before 0x40 is set, so a zone that had 0x20 does not end up
    // with the two together. The other flag bits are kept.
    info->SetFlags(static_cast<uint16_t>((info->GetFlags() & ~0x60) | 0x40));
    info->colourR = 255;
    info->colourG = 0;
    info->colourB = 0;
    info->colourA = 160;
}

CZoneInfo* InfoOf(const CZone& z) { return &CZoneMap::zoneInfos[z.infoIndex]; }

// Attackers released after a lost attack strengthen the attacking gang; losing the zone counts.
void StrengthenAttacker(int32_t amount)
{
    CZoneInfo* info = CGangWarManager::zoneInfo;
    if (!info)
        return;
    // Ownership is read before and after the density change, so a zone counts as lost only on the
    // change that tips it, not on later gains by the same gang.
    const bool held = CGangWarManager::IsPlayerZone(info);
    CGangWarManager::AddDensity(info, CGangWarManager::dominantGang, amount);
    if (held && !CGangWarManager::IsPlayerZone(info))
        CStatTracker::AddValue(kStatZonesLost, 1.0f);
}

// An attackBlip of 0 means there is none, so repeated calls do nothing after the first.
void RemoveAttackBlip()
{
    if (CGangWarManager::attackBlip != 0)
        CRadarMap::RemoveBlip(CGangWarManager::attackBlip);
    CGangWarManager::attackBlip = 0;
}

// The share of territory at the war's start decides the odds. The draw spans 1.6, so weapon a is
// chosen in about 19 percent of cases at share 0 and 81 percent at share 1, and both weapons stay
// possible. Accuracy rises with it from 70 to 95.
void EquipWaveMember(CPedEntity* ped, const WeaponPair& a, const WeaponPair& b)
{
    const WeaponPair& w = RandomIn(-0.3f, 1.3f) <= CGangWarManager::shareAtStart ? a : b;
    ped->ReceiveWeapon(w.weapon, 5000);
    ped->SelectWeapon(w.weapon);
    ped->accuracy = static_cast<uint8_t>(static_cast<int32_t>(CGangWarManager::shareAtStart * 25.0f + 70.0f));
    ped->health = ped->maxHealth = 120.0f;
}

// Sends one car of the dominant gang by road towards the player with its occupants shooting. The
// car is optional: when no model is loaded or no car can be made, the wave goes on without it.
void SendAttackCar(const CVec3& player)
{
    const int32_t gang = CGangWarManager::dominantGang;
    const int32_t model = CPedSpawner::PickGangCarModel(gang);
    if (model < 0 || !IsModelLoaded(model))
        return;
    CVehicleEntity* car = CTrafficControl::CreateCarOnRoadNear(model, player.x, player.y);
    if (!car)
        return;
    TrackRef(CGangWarManager::attackCar, car);
    CTrafficControl::SetVehicleDestination(car, player, false);
    car->gangWarVehicle = 1;
    car->driveState.driveMission = 61;
    car->driveState.cruiseSpeed = 10;
    car->driveState.SetTargetEntity(PlayerPed());
    car->SetStatus(VEHICLE_STATUS_PHYSICS);
    car->driveState.driveStyle = 2;
    car->driveState.chaseDistance = 30;
    // Occupants must exist before the loops below can arm them; empty seats come through as null
    // and are skipped.
    CTrafficControl::AddOccupants(car, CTrafficControl::kClassFirstGang + gang, 0, 0, 0, 0);
    auto arm = [](CPedEntity* ped, bool flag) {
        if (!ped)
            return;
        ped->ReceiveWeapon(28, 1500);
        ped->SelectWeapon(28);
        OrderTask(ped, new CTaskSimpleShootFromVehicle(PlayerPed(), nullptr, 50, 8, flag ? 1 : 0, 100.0f));
    };
    arm(car->driver, true);
    for (int32_t seat = 0; seat < 8 && seat < CVehicleEntity::kSeats; ++seat)
        arm(car->passengers[seat], seat % 2 == 1);
    // Only the driver gets a blip, one size larger than those of attackers on foot.
    if (car->driver)
        AddPedBlip(car->driver, gang, 3);
}

} // namespace

// Puts both state machines at rest without releasing anything in the world. The attack timer is
// not set here; SetEnabled draws a new one when it switches the wars on.
void CGangWarManager::Init()
{
    enabled = 0;
    fightState = 0;
    attackState = 0;
    provocation = 0.0f;
    allowedZoneCount = 0;
    onMissionLastFrame = 0;
    warned = 0;
}

void CGangWarManager::ResetAttackTimer() { attackTimer = (RandomFraction() * 0.9f + 0.6f) * kAttackTimerBase; }

// Gang 1 holds a zone when its density is present and at least equals gangs 0 and 2 together.
// Densities 12 and 8 against 20 count as held; a zone where all three are zero does not.
bool CGangWarManager::IsPlayerZone(const CZoneInfo* info)
{
    const int32_t c = info->values[1];
    return c != 0 && c >= info->values[0] + info->values[2];
}

// Densities are bytes, so the sum is capped: 250 plus 10 gives 255 instead of wrapping to 4. A
// null zone or a gang outside 0 to 9 changes nothing, which lets callers pass zoneInfo unchecked.
void CGangWarManager::AddDensity(CZoneInfo* info, int32_t gang, int32_t amount)
{
    if (!info || gang < 0 || gang > 9)
        return;
    info->values[gang] = static_cast<uint8_t>(std::min(255, info->values[gang] + amount));
}

void CGangWarManager::SetEnabled(bool on)
{
    const uint8_t value = on ? 1 : 0;
    // Returning on an unchanged value keeps repeated calls from drawing a new attack time or
    // ending a running war.
    if (value == enabled)
        return;
    enabled = value;
    RedrawColours();
    ResetAttackTimer();
    if (!on)
        EndAll(false);
}

// Stops both kinds of war. Ending a running attack counts against the player, with 3 density for
// each living attacker, while a provoked fight just has its attackers released. With calm set,
// released peds also lose their hostile orders.
void CGangWarManager::EndAll(bool calm)
{
    fightState = 0;
    if (attackState != 0) {
        attackState = 0;
        ResetAttackTimer();
        // Attackers are released inside the argument because the number of living ones sets the
        // density gained: 4 survivors give 12.
        StrengthenAttacker(3 * ReleaseAttackers(false, calm));
    }
    // The blip would otherwise outlive a war that is switched off, as the update no longer runs.
    RemoveAttackBlip();
    provocation = 0.0f;
    RedrawColours();
    // Second pass for attackers of a provoked fight and for blips left on peds that already lost
    // their attacker mark. After an ended attack it finds no attackers, so nobody is counted
    // twice.
    ReleaseAttackers(true, calm);
    ReleaseVehicles();
}

// Counts kills towards a provoked fight. Ped types 7 and 9 are gangs 0 and 2, as type is gang plus
// 7. While a list of allowed zones is set, a kill counts only if the victim's gang has density in
// at least one of them.
void CGangWarManager::OnGangMemberKilled(int32_t pedType)
{
    if (!ignoreMissions && CScriptEngine::IsOnMission())
        return;
    if (pedType != 7 && pedType != 9)
        return;
    if (allowedZoneCount > 0) {
        const int32_t gang = pedType - 7;
        bool present = false;
        for (int32_t i = 0; i < allowedZoneCount && !present; ++i)
            present = InfoOf(CZoneMap::navZones[allowedZones[i]])->values[gang] != 0;
        if (!present)
            return;
    }
    provocation += 1.0f;
}

// Single-zone mode takes precedence over the list, and an empty list allows every zone. Zones are
// compared by the address of their info record, so two map zones sharing a record are allowed
// together.
bool CGangWarManager::IsZoneAllowed(const CZoneInfo* info)
{
    if (singleZoneMode)
        return singleZoneInfo >= 0 && singleZoneInfo < CZoneMap::kInfoCapacity &&
               info == &CZoneMap::zoneInfos[singleZoneInfo];
    if (allowedZoneCount == 0)
        return true;
    for (int32_t i = 0; i < allowedZoneCount; ++i)
        if (InfoOf(CZoneMap::navZones[allowedZones[i]]) == info)
            return true;
    return false;
}

void CGangWarManager::ClearAllowedZones()
{
    allowedZoneCount = 0;
    RedrawColours();
}

void CGangWarManager::AddAllowedZone(int32_t zoneIndex)
{
    if (allowedZoneCount < kMaxAllowedZones && zoneIndex >= 0 && zoneIndex < CZoneMap::navZoneCount)
        allowedZones[allowedZoneCount++] = zoneIndex;
    RedrawColours();
}

// Sets the bit of the attacking gang while the player is within 150 of the attack point, the same
// distance at which Update asks for the gang models to be refreshed.
void CGangWarManager::MarkNeededGangModels(uint16_t& mask)
{
    if (attackState != 0 && Distance2d(PlayerPosition(), attackPoint) < 150.0f)
        mask = static_cast<uint16_t>(mask | (1u << dominantGang));
}

void CGangWarManager::UpdateTerritoryStats()
{
    // Slot 0 is gang 1, slot 1 is gang 0 and slot 2 is gang 2, so ties in the ranking below favour
    // the player's gang.
    int32_t counted = 0, held[3] = {}; // gangs 1, 0, 2
    for (int32_t i = 0; i < CZoneMap::navZoneCount; ++i) {
        const CZone& z = CZoneMap::navZones[i];
        if (z.infoIndex == 0)
            continue;
        const CZoneInfo* info = InfoOf(z);
        const int32_t a = info->values[0], b = info->values[2], c = info->values[1];
        // Zones without any of the three gangs are left out of the total too, so they do not lower
        // the territory share.
        if (c == 0 && a + b == 0)
            continue;
        ++counted;
        // The same test as IsPlayerZone, since a zero density cannot reach here with the others
        // also zero. With 10, 10 and 15 for gangs 0, 2 and 1, the player falls short of 20 and the
        // tie goes to gang 2.
        if (c >= a + b)
            ++held[0];
        else if (b >= a)
            ++held[2];
        else
            ++held[1];
    }
    CStatTracker::WriteValue(kStatZonesHeld, static_cast<float>(held[0]));
    CStatTracker::WriteValue(kStatMostZonesHeld,
                             std::max(CStatTracker::ReadValue(kStatMostZonesHeld), static_cast<float>(held[0])));
    territoryShare = counted ? static_cast<float>(held[0]) / static_cast<float>(counted) : 0.0f;
    const int32_t gangs[3] = {1, 0, 2};
    int32_t order[3] = {0, 1, 2};
    // A stable sort keeps equal counts in slot order, so the ranking does not change between runs
    // with the same numbers.
    std::stable_sort(order, order + 3, [&](int32_t l, int32_t r) { return held[l] > held[r]; });
    for (int32_t i = 0; i < 3; ++i) {
        rankingGangs[i] = gangs[order[i]];
        rankingCounts[i] = held[order[i]];
    }
}

void CGangWarManager::Update()
{
    const bool onMission = CScriptEngine::IsOnMission();
    // Acts only on the frame a mission begins. It stands before the cutscene and enabled checks,
    // and the stored flag is updated every frame, so a mission opening with a cutscene still ends
    // the war.
    if (onMission && !onMissionLastFrame && allowedZoneCount == 0)
        EndAll(true);
    onMissionLastFrame = onMission ? 1 : 0;

    if (CCutscenePlayer::cutsceneRunning)
        return;
    // Recounts the zones once in 256 frames, as the share changes slowly.
    if ((CFrameClock::frameCounter & 0xFF) == 56)
        UpdateTerritoryStats();
    if (!enabled || CTwoPlayerGame::IsActive())
        return;

    const uint32_t now = Now();
    const CVec3 player = PlayerPosition();
    // Provocation fades by 0.025 a second, so a single kill is forgotten after 40 seconds and the
    // trigger needs kills close together.
    provocation = std::max(0.0f, provocation - 0.0005f * CFrameClock::timeStep);

    // Provoked fight.
    switch (fightState) {
    case 0:
        if (provocation > kProvocationTrigger)
            StartProvokedFight();
        break;
    case 1:
    case 3:
    case 5:
        // Odd states wait for a wave and even states fight it. The unsigned difference stays right
        // when the clock wraps.
        if (now - fightTime >= kWaveDelayMs) {
            // States 1, 3 and 5 give waves 1, 2 and 3, each one level above the last: a fight at
            // level 1 spawns at levels 1, 2 and 3.
            const int32_t n = (fightState + 1) / 2;
            // The state moves on only after peds were created. While models are loading or no
            // spawn point is found, the same wave is tried again next frame.
            if (SpawnWave(std::max(0, waveLevel + n - 1), n - 1)) {
                ++fightState;
                fightTime = now;
            }
        }
        break;
    case 2:
    case 4:
        if (AreAttackersDealtWith()) {
            ReleaseAttackers(false, false);
            ReleaseVehicles();
            // True means that no enemy density is left, which wins the fight early. Otherwise the
            // next wave is scheduled.
            if (!WeakenEnemy(0.3f)) {
                Brief(fightState == 2 ? "GW_CLR1" : "GW_CLR2");
                ++fightState;
                fightTime = now;
            } else {
                WinProvokedFight();
            }
        }
        break;
    case 6:
        if (AreAttackersDealtWith()) {
            WeakenEnemy(1.0f);
            WinProvokedFight();
        }
        break;
    default:
        break;
    }
    if (fightState != 0) {
        const bool near = zone && player.x >= zone->minX - 50.0f && player.x <= zone->maxX + 50.0f &&
                          player.y >= zone->minY - 50.0f && player.y <= zone->maxY + 50.0f;
        // Being in an interior counts as staying in the zone, because coordinates there say
        // nothing about the zone outside.
        if (near || currentArea != 0) {
            lastInZone = now;
            // Leaving starts a fresh count each time: a warning after 10 seconds away, and the
            // fight lost after 30. Clearing the flag here lets the warning appear again on a later
            // absence.
            warned = 0;
        } else if (now - lastInZone > 30000) {
            fightState = 0;
            provocation = 0.0f;
            ReleaseAttackers(false, false);
            ReleaseVehicles();
            RedrawColours();
            Brief("GW_FLEE");
        } else if (now - lastInZone > 10000 && !warned) {
            Brief("GW_WARN");
            warned = 1;
        }
        if (fightState != 0)
            attackTimer = std::max(attackTimer, kMinAttackTimer);
    }

    // Attacks on the player's zones.
    if (onMission || player.z > kHighAltitude)
        attackTimer = std::max(attackTimer, kMinAttackTimer);
    switch (attackState) {
    case 2:
        if (AreAttackersDealtWith()) {
            attackState = 0;
            ResetAttackTimer();
            Brief("GW_WON");
            if (zoneInfo) {
                const bool held = IsPlayerZone(zoneInfo);
                const int32_t d = zoneInfo->values[1];
                // A successful defence lifts the density to a floor without rewarding strong
                // zones: 40 becomes 50, 45 to 54 become 55, and 60 stays.
                if (d < 45)
                    AddDensity(zoneInfo, kPlayerGang, 10);
                else if (d <= 54)
                    zoneInfo->values[1] = 55;
                if (!held && IsPlayerZone(zoneInfo))
                    CStatTracker::AddValue(kStatZonesWon, 1.0f);
            }
            RedrawColours();
            ReleaseAttackers(false, false);
        } else {
            // The fraction of a millisecond is dropped each frame because timeLeft is a whole
            // number.
            timeLeft -= static_cast<int32_t>(FrameMs());
            if (timeLeft < 0) {
                attackState = 0;
                ResetAttackTimer();
                Brief("GW_SLOW");
                StrengthenAttacker(3 * ReleaseAttackers(false, false));
                RedrawColours();
                CStatTracker::SubtractValue(kStatRespect, 30.0f);
            }
        }
        break;
    case 1:
        // The defenders' opponents appear only when the player comes near. If the spawn is
        // refused, the countdown in the other branch goes on and the spawn is tried again next
        // frame.
        if (Distance2d(player, attackPoint) < 70.0f && SpawnDefenceWave()) {
            timeLeft += 30000;
            attackState = 2;
        } else {
            timeLeft -= static_cast<int32_t>(FrameMs());
            if (timeLeft < 0) {
                Brief("GW_NOSH");
                attackState = 0;
                // No attackers were ever spawned in this state, so the gain is a flat 30 instead
                // of 3 for each survivor.
                StrengthenAttacker(30);
                RedrawColours();
                ResetAttackTimer();
                CStatTracker::SubtractValue(kStatRespect, 30.0f);
            }
        }
        break;
    default: {
        const CVehicleEntity* vehicle = CPlayerRecord::GetVehicle(-1, false);
        if (!onMission && !singleZoneMode && !(vehicle && vehicle->Flies())) {
            if (fightState == 0) {
                const float ms = FrameMs();
                // Outside weather region 1 the timer runs at 6 percent speed. A timer of 1080000
                // takes 18 minutes in that region and 5 hours elsewhere.
                attackTimer -= CWeatherSystem::weatherRegion != 1 ? ms * 0.06f : ms;
            }
            if (attackTimer < 0.0f)
                StartAttack();
        }
        break;
    }
    }

    // The attack blip blinks faster as the time runs out.
    if (attackBlip != 0) {
        if (attackState == 1) {
            // The blip switches every 2 to the power k milliseconds: 1024 at first, then 512 from
            // two minutes, 256 from one minute and 128 in the last 30 seconds.
            const int32_t k = timeLeft < 30001 ? 7 : timeLeft < 60001 ? 8 : timeLeft < 120001 ? 9 : 10;
            CRadarMap::SetBlipDisplay(attackBlip, (now >> k) & 1 ? 0 : 2);
        } else {
            RemoveAttackBlip();
        }
    }

    if (attackState != 0) {
        if (Distance2d(player, attackPoint) < 150.0f) {
            // The flag limits the refresh to once per approach. Going beyond 150 clears it, so
            // coming back asks again.
            if (!reached) {
                CResourceStreamer::UpdateGangModels();
                reached = 1;
            }
        } else {
            reached = 0;
        }
    }
}

// Judges the zone the player stands in and starts a fight if it is allowed and led by gang 0 or 2.
// Provocation is cleared on every path, so a refused start needs new kills before the next try.
void CGangWarManager::StartProvokedFight()
{
    CZone* z = nullptr;
    CZoneInfo* info = CZoneMap::GetZoneInfoAt(PlayerPosition(), &z);
    // The share is frozen for the whole fight, so later recounts do not change the size or
    // accuracy of waves still to come.
    shareAtStart = territoryShare;
    if (!IsZoneAllowed(info)) {
        provocation = 0.0f;
        return;
    }
    int32_t dominant = 0, second = 0, total = 0;
    int32_t best = -1, next = -1;
    for (int32_t g = 0; g < 10; ++g) {
        if (g == kPlayerGang)
            continue;
        const int32_t d = info->values[g];
        total += d;
        // Keeps the two largest densities in one pass, and on a tie the lower gang number stays
        // first. With 20 for gang 0 and 35 for gang 2, gang 2 becomes dominant and gang 0 second.
        if (d > best) {
            second = dominant;
            next = best;
            dominant = g;
            best = d;
        } else if (d > next) {
            second = g;
            next = d;
        }
    }
    provocation = 0.0f;
    provokePoint = PlayerPosition();
    if (total < 1 || (dominant != 0 && dominant != 2) || attackState != 0)
        return;

    zoneInfo = info;
    zone = z;
    dominantGang = dominant;
    secondGang = second;
    Brief("GW_PROV");
    fightState = 1;
    fightTime = Now();
    if (CEntityPools::ms_pedPool)
        for (int32_t i = 0; i < CEntityPools::ms_pedPool->m_count; ++i) {
            auto* ped = static_cast<CPedEntity*>(CEntityPools::PedAt(i));
            if (!ped || (ped->pedType != 4 && ped->pedType != 5) || !ped->mind)
                continue;
            // The cast relies on 912 being the type number of the roam task; the two must change
            // together.
            if (auto* roam = static_cast<CTaskComplexRoam*>(ped->mind->taskManager.FindCurrentTaskOfType(912)))
                roam->moveMode = 7;
        }
    // One level for every 15 of enemy density, at most 2: 14 gives 0, 15 gives 1 and 30 or more
    // gives 2. The settings below may replace it.
    waveLevel = total > 44 ? 2 : total / 15;
    if (CStatTracker::ReadValue(kStatStandingOverride) < 0.0f) {
        if (territoryShare <= 0.4f)
            waveLevel = 0;
        else if (territoryShare >= 0.5f)
            waveLevel = 5;
    }
    if (singleZoneMode)
        waveLevel = 0;
    if (!(static_cast<float>(info->values[dominant]) <= static_cast<float>(info->values[second]) / 3.0f))
        secondGang = dominantGang;
    OrderGangMembers(0);
    FlashZoneRed(info);
    UntrackRef(attackCar);
}

// Creates one wave of attackers from up to two spawn points and answers whether any ped was made.
// The checks that can fail come before anything is created, so a refused call leaves nothing
// behind except streaming requests.
bool CGangWarManager::SpawnWave(int32_t level, int32_t wave)
{
    const CVec3 player = PlayerPosition();
    if (currentArea != 0 || player.z > kHighAltitude ||
        !CRoadNetwork::AreAreasLoaded(player.x - 10.0f, player.x + 10.0f, player.y - 10.0f, player.y + 10.0f))
        return false;
    // Requested before the weapon check can return, so that peds and weapons load at the same time
    // and not one after the other.
    EnsureGroupRequested(dominantGang);
    if (secondGang != dominantGang)
        EnsureGroupRequested(secondGang);

    WeaponPair a = kPistol, b = kKnife;
    if (singleZoneMode) {
        a = b = level == 0 ? kKnife : level == 1 ? kPistol : kTec;
    } else if (level >= 1 && level <= 5) {
        a = kWaveWeapons[level - 1][0];
        b = kWaveWeapons[level - 1][1];
    }
    if (!IsModelLoaded(a.model) || !IsModelLoaded(b.model)) {
        CResourceStreamer::RequestResource(a.model, 0);
        CResourceStreamer::RequestResource(b.model, 0);
        return false;
    }
    if (!GroupHasLoadedModel(dominantGang) || !GroupHasLoadedModel(secondGang))
        return false;

    int32_t created = 0;
    for (int32_t group = 0; group < 2; ++group) {
        const int32_t gang = group == 0 ? dominantGang : secondGang;
        CVec3 spawn;
        bool found = false;
        for (int32_t tries = 0; tries < 20; ++tries) {
            CVec3 p;
            CNodeAddress na, nb;
            float f = 0.0f;
            // Points in view lie 50 away, points out of view half as far.
            if (!CTrafficControl::FindSpawnPoint(true, &p, &na, &nb, &f, true, true, player.x, player.y, player.z,
                                                 0.0f, 0.0f, -1.0f, 50.0f, 25.0f))
                continue;
            // A visible point is kept only as a fallback, so attackers do not pop up on screen if
            // one of the 20 tries finds a hidden point. The first hidden point over 15 from the
            // player ends the search.
            if (CGameCamera::SphereInView(p, 7.0f)) {
                if (!found) {
                    spawn = p;
                    found = true;
                }
                continue;
            }
            spawn = p;
            found = true;
            if (Distance2d(p, player) > 15.0f)
                break;
        }
        if (!found)
            continue;

        // Group size grows with level and territory. Level 2 with a share of 0.5 gives 0.85 times
        // 5, cut to 4.
        int32_t size = static_cast<int32_t>((shareAtStart * 0.3f + 0.7f) * static_cast<float>(level + 3));
        if (singleZoneMode)
            size = 2;
        if (level == 5)
            size = 10;
        // Perpendicular to the line from the player to the spawn point, so the group stands in a
        // row facing across it. A spawn exactly on the player has no such direction and uses the x
        // axis, avoiding a division by zero.
        CVec3 side(spawn.y - player.y, -(spawn.x - player.x), 0.0f);
        const float len = std::hypot(side.x, side.y);
        side = len > 0.0f ? side * (1.2f / len) : CVec3(1.2f, 0.0f, 0.0f);
        for (int32_t i = 0; i < size; ++i) {
            const int32_t model = NextLoadedModel(gang);
            if (model < 0)
                continue;
            // Places are 2.4 apart around the spawn point: four peds get offsets of -4.8, -2.4, 0
            // and 2.4 before the random shift.
            const float k = static_cast<float>((i - size / 2) * 2);
            CVec3 at = spawn + side * k;
            at.x += RandomIn(-1.5f, 1.5f);
            at.y += RandomIn(-1.5f, 1.5f);
            at.z = GroundBelow(at.x, at.y, at.z + 2.0f) + 1.3f;
            CPedEntity* ped = CreateAttacker(model, at);
            EquipWaveMember(ped, a, b);
            AddPedBlip(ped, gang, 2);
            ++created;
        }
        const auto& models = CPickupManager::ms_models;
        // The first wave leaves health, the second body armour and the third both, provided each
        // group found a spawn point.
        if (group == 0)
            PlacePickupNear(spawn, wave == 1 ? models.bodyarmour : models.health);
        else if (wave == 2)
            PlacePickupNear(spawn, models.bodyarmour);
    }
    // The car is sent only while no earlier one is held, and only with a wave that really exists.
    if (created > 0 && !singleZoneMode && !attackCar)
        SendAttackCar(player);
    return created > 0;
}

// Places the attackers in a ring round the road node nearest the attack point, with up to three
// parked cars and a pickup. A false answer means not yet: the gang model or roads are not loaded,
// no node was found, or the player is within 40 of the node.
bool CGangWarManager::SpawnDefenceWave()
{
    if (!EnsureGroupRequested(dominantGang))
        return false;
    const CVec3 player = PlayerPosition();
    const CVec3& at = attackPoint;
    if (!CRoadNetwork::AreAreasLoaded(at.x, at.x, at.y, at.y))
        return false;
    const CNodeAddress nodeAddress =
        CRoadNetwork::FindNearestNode(0, false, false, false, false, at.x, at.y, at.z, 400.0f);
    const CRoadNode* node = CRoadNetwork::NodeAt(nodeAddress);
    if (!node)
        return false;
    const CVec3 first = node->Position();
    if (Distance2d(first, player) < 40.0f)
        return false;

    // Between 6 attackers at share 0 and 10 at share 1.
    const int32_t count = static_cast<int32_t>((shareAtStart * 0.4f + 0.6f) * 10.0f);
    for (int32_t i = 0; i < count; ++i) {
        const float angle = 2.0f * 3.1415927f * static_cast<float>(i) / static_cast<float>(count);
        const float r1 = RandomFraction(), r2 = RandomFraction();
        // Each axis gets its own radius between 2 and 5, which makes the ring uneven. The height
        // is taken under the node itself, where the road is known to be.
        CVec3 p(first.x + std::sin(angle) * (3.0f * r1 + 2.0f), first.y + std::cos(angle) * (3.0f * r2 + 2.0f), 0.0f);
        p.z = GroundBelow(first.x, first.y, first.z + 2.0f) + 1.0f;
        const int32_t model = NextLoadedModel(dominantGang);
        if (model < 0)
            continue;
        CPedEntity* ped = CreateAttacker(model, p);
        ped->SetHeading(angle);
        // Runs opposite to the provoked waves: accuracy falls from 90 to 30 as territory grows,
        // while the number of attackers rises.
        ped->accuracy = static_cast<uint8_t>(static_cast<int32_t>(shareAtStart * -60.0f + 90.0f));
        CPedTypeRelations::AddRelation(ped->relationWords, 4, CPedTypeRelations::TypeBit(0));
        ped->SetPendingWeapon(kDefenceWeapons[i % 4], 5000);
        ped->SelectWeapon(kDefenceWeapons[i % 4]);
        AddPedBlip(ped, dominantGang, 2);
    }

    const int32_t carModel = CPedSpawner::PickGangCarModel(dominantGang);
    for (int32_t n = 1; n <= 3; ++n) {
        CNodeAddress previous;
        const CRoadNode* nth = CRoadNetwork::NodeAt(
            CRoadNetwork::FindNthNearestNode(0, false, n, false, false, &previous, at.x, at.y, at.z, 100.0f));
        if (!nth)
            continue;
        const CVec3 p = nth->Position();
        // Cars are extras: a missing model or a node within 25 of the player skips the car, and
        // the wave still counts as spawned.
        if (Distance2d(p, player) <= 25.0f || carModel < 0 || !IsModelLoaded(carModel))
            continue;
        CVehicleEntity* car = CTrafficControl::CreateVehicleAt(carModel, 0, p.x, p.y, p.z);
        if (!car)
            continue;
        // Faces along the perpendicular (-dy, dx) of the line from the first node.
        const float dx = p.x - first.x, dy = p.y - first.y;
        car->SetHeading(std::atan2(dy, dx));
        if (auto* c = dynamic_cast<CCarEntity*>(car))
            c->SettleOnGround();
        car->SetCreationSource(2, false);
        // Without this mark ReleaseVehicles would pass the car over when the war ends.
        car->gangWarVehicle = 1;
    }
    const auto& models = CPickupManager::ms_models;
    PlacePickupNear(first, (GameRandom() & 1) == 0 ? models.bodyarmour : models.health);
    return true;
}

// Begins an attack if a target exists. Otherwise the timer is drawn anew, since a timer left below
// zero would repeat the whole zone search every frame.
void CGangWarManager::StartAttack()
{
    if (CScriptEngine::IsOnMission() || !ChooseAttackTarget()) {
        ResetAttackTimer();
        return;
    }
    shareAtStart = territoryShare;
    CHudDisplay::ShowHelp("GW_ATK", CTextTable::Lookup("GW_ATK"));
    attackState = 1;
    // Four minutes plus 200 ms for each unit of distance: a player 1000 away gets 440000 ms, or 7
    // minutes 20 seconds.
    timeLeft = static_cast<int32_t>(Distance2d(PlayerPosition(), attackPoint) * 200.0f) + 240000;
    RemoveAttackBlip();
    const int32_t blip = CRadarMap::AddBlipForPoint(BLIP_POINT, 0, 2, attackPoint.x, attackPoint.y, attackPoint.z,
                                                    nullptr);
    attackBlip = blip > 0 ? blip : 0;
    const int32_t icon = dominantGang == 0 ? 59 : dominantGang == 2 || dominantGang == 4 ? 60
                                              : dominantGang == 3                        ? 58
                                                                                         : 19;
    CRadarMap::SetBlipIcon(attackBlip, icon);
    reached = 0;
    FlashZoneRed(zoneInfo);
}

// Looks for an enemy zone with a neighbouring zone where gang 1 has more than 15 density. On
// success it sets dominantGang, attackPoint, zone and zoneInfo together; on failure it leaves them
// as they were.
bool CGangWarManager::ChooseAttackTarget()
{
    const int32_t count = CZoneMap::navZoneCount;
    if (count == 0)
        return false;
    const int32_t start = GameRandom() % count;
    const bool forward = (GameRandom() & 16) != 0;
    const CVec3 player = PlayerPosition();
    for (int32_t i = 0; i < count; ++i) {
        // A random start and direction vary which enemy zone is met first. Adding count before
        // subtracting keeps the index from going negative: with 5 zones and start 1, backwards
        // visits 1, 0, 4, 3, 2.
        const int32_t e = forward ? (start + i) % count : (start + count - i) % count;
        const CZone& enemy = CZoneMap::navZones[e];
        if (enemy.infoIndex == 0)
            continue;
        const CZoneInfo* ei = InfoOf(enemy);
        // Densities of gangs 0 and 2 are added, so 12 and 8 are just enough to launch an attack.
        if (ei->values[0] + ei->values[2] < 20)
            continue;
        for (int32_t j = 0; j < count; ++j) {
            CZone& own = CZoneMap::navZones[j];
            if (own.infoIndex == 0 || InfoOf(own)->values[1] <= 15)
                continue;
            if (own.minX <= 2500 && own.maxX >= 2500 && own.minY <= -1666 && own.maxY >= -1666)
                continue;
            if (CZoneMap::ZoneGap(own, enemy) >= 10.0f)
                continue;
            const CVec3 centre((own.minX + own.maxX) * 0.5f, (own.minY + own.maxY) * 0.5f, 10.0f);
            // Keeps the attack from opening right beside the player, who should have some way to
            // travel.
            if (Distance2d(centre, player) <= 60.0f)
                continue;
            dominantGang = ei->values[2] < ei->values[0] ? 0 : 2;
            attackPoint = centre;
            zone = &own;
            zoneInfo = InfoOf(own);
            return true;
        }
    }
    return false;
}

// Not a plain query: dead attackers lose their mark and mission ownership on the way, so they are
// not counted again. A wave is beaten with at most one attacker alive and that one at least 45
// from the player, so a lone straggler cannot block the fight.
bool CGangWarManager::AreAttackersDealtWith()
{
    const CVec3 player = PlayerPosition();
    int32_t alive = 0;
    bool near = false;
    if (CEntityPools::ms_pedPool)
        for (int32_t i = 0; i < CEntityPools::ms_pedPool->m_count; ++i) {
            auto* ped = static_cast<CPedEntity*>(CEntityPools::PedAt(i));
            if (!ped || !ped->gangWarAttacker)
                continue;
            if (!ped->IsLiving()) {
                ped->gangWarAttacker = 0;
                ped->SetCreatorKind(PED_CREATOR_RANDOM);
                continue;
            }
            ++alive;
            near = near || Distance2d(ped->GetPosition(), player) < 45.0f;
        }
    return alive < 2 && !near;
}

// Cuts every other gang's density by the fraction and gives what they lost to the player's gang,
// up to the byte limit. True means no enemy density remains.
bool CGangWarManager::WeakenEnemy(float fraction)
{
    CZoneInfo* info = zoneInfo;
    if (!info)
        return false;
    const bool held = IsPlayerZone(info);
    int32_t gained = 0;
    for (int32_t g = 0; g < 10; ++g) {
        if (g == kPlayerGang)
            continue;
        int32_t d = static_cast<int32_t>((1.0f - fraction) * static_cast<float>(info->values[g]));
        // Small remainders drop to zero, otherwise repeated cuts would linger. At a fraction of
        // 0.3, density 12 goes to 8, then 5, then 3, which becomes 0.
        if (d <= 3)
            d = 0;
        gained += info->values[g] - d;
        info->values[g] = static_cast<uint8_t>(d);
    }
    AddDensity(info, kPlayerGang, gained);
    if (!held && IsPlayerZone(info))
        CStatTracker::AddValue(kStatZonesWon, 1.0f);
    for (int32_t g = 0; g < 10; ++g)
        if (g != kPlayerGang && info->values[g] != 0)
            return false;
    return true;
}

void CGangWarManager::WinProvokedFight()
{
    // The wider release also removes blips from dead attackers, whose attacker mark was already
    // cleared while the wave was being checked.
    ReleaseAttackers(true, false);
    ReleaseVehicles();
    SpeakZoneLine();
    fightState = 0;
    Brief("GW_YRS");
    provocation = 0.0f;
    OrderGangMembers(1);
    CStatTracker::AddValue(kStatRespect, 45.0f);
    RedrawColours();
    // Winning brings the next attack up to four minutes closer on the timer, but not below the
    // minimum.
    attackTimer = std::max(attackTimer - 240000.0f, kMinAttackTimer);
}

// Lets the first living squad member other than the player speak the line of the zone just won.
// Zones not in the list, or a player without a squad, stay silent.
void CGangWarManager::SpeakZoneLine()
{
    if (!zone)
        return;
    int32_t line = -1;
    for (int32_t i = 0; i < 12 && line < 0; ++i)
        if (std::strncmp(zone->name, kZoneLines[i], sizeof zone->name) == 0)
            line = 208 + i;
    const CPedEntity* player = PlayerPed();
    const int32_t squadIndex = player && player->playerData ? player->playerData->squadIndex : -1;
    if (line < 0 || !player || squadIndex < 0 || squadIndex >= CPedSquad::kSquads)
        return;
    for (CPedEntity* member : CPedSquad::squadTable[squadIndex].members.slots)
        if (member && member != player && member->IsLiving()) {
            member->Speak(line);
            return;
        }
}

// Mode 0 sends enemy gang members against the player and mode 1 returns them to driving, riding or
// roaming. It covers the whole ped pool, not just spawned attackers, and passes over type 8, the
// player's own gang.
void CGangWarManager::OrderGangMembers(int32_t mode)
{
    if ((mode != 0 && mode != 1) || !CEntityPools::ms_pedPool)
        return;
    for (int32_t i = 0; i < CEntityPools::ms_pedPool->m_count; ++i) {
        auto* ped = static_cast<CPedEntity*>(CEntityPools::PedAt(i));
        if (!ped || ped->IsPlayerType() || (ped->pedType != 7 && (ped->pedType < 9 || ped->pedType > 16)))
            continue;
        if (mode == 0) {
            OrderAttackPlayer(ped);
        } else if (ped->IsInVehicle() && ped->vehicle) {
            if (ped->vehicle->driver == ped)
                OrderTask(ped, new CTaskComplexDrive711(ped->vehicle, 0, 10.0f));
            else
                OrderTask(ped, new CTaskSimpleDriveCar(ped->vehicle, nullptr, false));
        } else {
            OrderTask(ped, new CTaskComplexRoamTimed(4, static_cast<uint8_t>(GameRandom() % 8), 5000, true, 0.5f));
        }
    }
}

// Hands attackers back to the ambient population and returns how many were alive, which callers
// turn into density. Calling it twice counts nobody again, as the mark is cleared on the first
// pass.
int32_t CGangWarManager::ReleaseAttackers(bool allBlips, bool calm)
{
    if (!CEntityPools::ms_pedPool)
        return 0;
    int32_t released = 0;
    for (int32_t i = 0; i < CEntityPools::ms_pedPool->m_count; ++i) {
        auto* ped = static_cast<CPedEntity*>(CEntityPools::PedAt(i));
        if (!ped)
            continue;
        if (ped->gangWarAttacker) {
            ped->gangWarAttacker = 0;
            ped->SetCreatorKind(PED_CREATOR_RANDOM);
            CRadarMap::RemoveBlipsForEntity(BLIP_PED, CEntityPools::PedHandle(ped));
            ped->gangWarBlip = 0;
            // A new roam task replaces the attack order, and the relations go back to those of the
            // ped type, undoing the hostility SpawnDefenceWave added. Without calm, released peds
            // keep their current orders.
            if (calm) {
                OrderTask(ped, CTaskComplexRoam::CreateForPed(ped));
                std::memcpy(ped->relationWords, CPedTypeRelations::WordsOf(ped->pedType), sizeof ped->relationWords);
            }
            if (ped->IsLiving())
                ++released;
        } else if (allBlips && ped->gangWarBlip) {
            CRadarMap::RemoveBlipsForEntity(BLIP_PED, CEntityPools::PedHandle(ped));
            ped->gangWarBlip = 0;
        }
    }
    return released;
}

// Clears the war mark and changes the creation source from the 2 given to parked cars to 1. The
// vehicles themselves stay in the world.
void CGangWarManager::ReleaseVehicles()
{
    if (!CEntityPools::ms_vehiclePool)
        return;
    for (int32_t i = 0; i < CEntityPools::ms_vehiclePool->m_count; ++i) {
        auto* vehicle = static_cast<CVehicleEntity*>(CEntityPools::VehicleAt(i));
        if (vehicle && vehicle->gangWarVehicle) {
            vehicle->gangWarVehicle = 0;
            vehicle->SetCreationSource(1, false);
        }
    }
}
