/*
 * Turns crimes into wanted points, points into a level, and the level into limits on pursuers,
 * police cars and road blocks. Crimes are registered at once or wait in a queue that Update works
 * through; either way RegisterCrime adds the points and UpdateLevel derives the rest, so a change
 * of points needs UpdateLevel after it. Update also lets points decay while no police are near.
 * The pursuer methods keep a fixed array of slots with a count beside it, bounded by the limit the
 * level sets.
 */
#include "Code/gameplay/WantedState.h"

#include <algorithm>
#include <cmath>

#include "Code/Core/CurrentArea.h"
#include "Code/Core/EntityPools.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/gameplay/CheatCodes.h"
#include "Code/gameplay/GangWarManager.h"
#include "Code/gameplay/KillFrenzy.h"
#include "Code/gameplay/RestrictedAreas.h"
#include "Code/gameplay/StatTracker.h"
#include "Code/peds/PedEntity.h"
#include "Code/vehicles/VehicleEntity.h"
#include "Code/worldfx/WeatherSystem.h"

namespace {

constexpr int32_t kPoliceType = 6;
constexpr int32_t kPoliceRadioCrimeEvent = 164;
constexpr float kBaseFactor[23] = {0,  0,  5,  45, 30, 80, 15, 10, 5,  5,   18, 80,
                                   400, 20, 80, 20, 400, 25, 35, 100, 70, 2, 2};

uint32_t WantedNow() { return CFrameClock::gameTimeMs; }

CPedEntity* WantedPlayerPed() { return CPlayerRecord::GetPed(-1); }

float DistanceSqToPlayer(const CPedEntity* ped)
{
    // Without a player each distance is 0, which is below the minimum of 1 used when dropping
    // pursuers, so no living one is dropped for being far.
    const CPedEntity* player = WantedPlayerPed();
    if (!player || !ped)
        return 0.0f;
    return (ped->GetPosition() - player->GetPosition()).LengthSquared();
}

// The player record that owns a wanted state; the current player when none does.
CPlayerRecord& OwnerOf(const CWantedState* state)
{
    for (CPlayerRecord& r : CPlayerRecord::ms_players)
        if (r.playerData.wanted == state)
            return r;
    return CPlayerRecord::Get(-1);
}

} // namespace

// Clears the chase but not the maximum level and points, which ResetLimits sets; UpdateLevel caps
// the points with them. The mask keeps the two highest flag bits.
void CWantedState::Init()
{
    points = pointsFloor = 0;
    lastDecayTime = lastLevelChangeTime = suspendTime = 0;
    sensitivity = 1.0f;
    pursuerCount = maxPursuers = maxPoliceCars = 0;
    roadBlockChance = 0;
    flags &= 0xC0;
    highLevelSeconds = highLevelSecondTime = 0;
    highLevelCounting = 0;
    backOffSeen = 0;
    level = levelBeforeSuspend = 0;
    std::fill(std::begin(pursuers), std::end(pursuers), nullptr);
    ClearQueuedCrimes();
}

void CWantedState::ResetLimits()
{
    maximumLevel = 6;
    maximumPoints = 9200;
    helicopterPermission = 0;
}

void CWantedState::ClearQueuedCrimes()
{
    for (CQueuedCrime& c : crimes)
        c = CQueuedCrime{};
}

// The never-wanted cheat blocks a call that would lower the level as well. Waiting crimes are
// thrown away first, or they would add their points to the new level a moment later.
void CWantedState::SetLevel(int32_t newLevel)
{
    if (CCheatCodes::flags[kNeverWantedCheat])
        return;
    ClearQueuedCrimes();
    // Levels outside 0-6 leave the points; the others are capped at the maximum level.
    if (newLevel >= 0 && newLevel <= 6)
        points = kForcedPoints[std::min(newLevel, maximumLevel)];
    UpdateLevel();
}

void CWantedState::SetLevelRaisingMaximum(int32_t newLevel)
{
    // The maximum has to rise first, because SetLevel caps its request: with a maximum of 4, a
    // request for 6 would end at 4.
    if (maximumLevel < newLevel && newLevel <= 6)
        SetMaximumLevel(newLevel);
    SetLevel(newLevel);
}

void CWantedState::SetLevelNoDrop(int32_t newLevel)
{
    // After a suspension the remembered level comes back first, then the request may raise it.
    // Suspended at 4, a request for 2 gives 4 and a request for 5 gives 5, as far as the maximum
    // allows.
    if (level < levelBeforeSuspend)
        SetLevel(levelBeforeSuspend);
    if (level < newLevel)
        SetLevel(newLevel);
}

// Points above the new maximum stay as they are until the next UpdateLevel cuts them.
void CWantedState::SetMaximumLevel(int32_t newLevel)
{
    if (newLevel < 0 || newLevel > 6)
        return;
    maximumLevel = newLevel;
    maximumPoints = kMaximumPoints[newLevel];
}

void CWantedState::Suspend()
{
    CStatTracker::AddValue(132, static_cast<float>(level));
    // The memory comes from the current player's state, as the garages and shops act for the current player.
    const CWantedState* current = CPlayerRecord::GetWanted(-1);
    const CWantedState& from = current ? *current : *this;
    // Copied before the points and level are zeroed, since the source may be this very state. The
    // next registered crime lifts the points back to this floor, unless Update has dropped it by
    // then.
    pointsFloor = from.points;
    levelBeforeSuspend = from.level;
    suspendTime = WantedNow();
    points = 0;
    level = 0;
}

void CWantedState::UpdateLevel()
{
    const int32_t oldLevel = level;
    points = std::min(points, maximumPoints);
    int32_t newLevel = 0;
    // Climbs to the highest level whose threshold the points reach, so the level follows from the
    // points alone.
    while (newLevel < 6 && points >= kLevelPoints[newLevel + 1])
        ++newLevel;
    level = newLevel;
    maxPursuers = kMaxPursuers[newLevel];
    maxPoliceCars = kMaxPoliceCars[newLevel];
    roadBlockChance = kRoadBlockChance[newLevel];
    if (newLevel >= 1)
        CStatTracker::AddValue(131, static_cast<float>(newLevel - oldLevel));
    else if (oldLevel == 1)
        CStatTracker::AddValue(132, 1.0f);
    // The time moves only on a real change; this method also runs after each decay step, which
    // mostly leaves the level as it was.
    if (newLevel != oldLevel)
        lastLevelChangeTime = WantedNow();
    // Comes after the limits are set from the level, to override them: the level stays, but no
    // pursuers, cars or road blocks are allowed.
    if (BackingOff()) {
        maxPursuers = maxPoliceCars = 0;
        roadBlockChance = 0;
    }
}

int32_t CWantedState::AllowedAirUnits() const
{
    if (BackingOff())
        return 0;
    if (level == 3)
        return 1;
    return level >= 4 && level <= 6 ? 2 : 0;
}

void CWantedState::UpdateHelicopterPermission()
{
    // Looks at the current player's state but writes to this one. It can only set the permission;
    // ResetLimits takes it away.
    const CWantedState* w = CPlayerRecord::GetWanted(-1);
    if (w && (w->BackingOff() || w->level < 3 || w->level > 6))
        helicopterPermission = 1;
}

// ---------------------------------------------------------------------------------------------------------------
// Crimes

bool CWantedState::AddCrimeToQueue(int32_t kind, CWorldEntity* victim, const CVec3& position, bool registered,
                                   bool victimIsGangOrCriminal)
{
    // A crime of the same kind against the same victim is one crime. The result is true only if
    // that crime was already registered. A waiting one is marked as registered when the caller is
    // about to register it, so that Update does not count it again.
    for (CQueuedCrime& c : crimes) {
        if (c.kind != kind || c.victim != victim)
            continue;
        if (c.registered)
            return true;
        if (registered)
            c.registered = 1;
        return false;
    }
    for (CQueuedCrime& c : crimes) {
        if (c.kind != 0)
            continue;
        c.kind = kind;
        c.victim = victim;
        c.position = position;
        c.time = WantedNow();
        c.registered = registered ? 1 : 0;
        c.victimIsGangOrCriminal = victimIsGangOrCriminal ? 1 : 0;
        return false;
    }
    // With no free entry a crime that was to wait is lost, while ReportCrimeNow still registers
    // its own.
    return false;
}

// Adds no points yet; Update registers the crime once it is more than 500 ms old.
void CWantedState::QueueCrime(int32_t kind, const CVec3& position, CWorldEntity* victim, bool victimIsGangOrCriminal)
{
    AddCrimeToQueue(kind, victim, position, false, victimIsGangOrCriminal);
}

void CWantedState::ReportCrimeNow(int32_t kind, const CVec3& position, CWorldEntity* victim,
                                  bool victimIsGangOrCriminal)
{
    if (!AddCrimeToQueue(kind, victim, position, true, victimIsGangOrCriminal))
        RegisterCrime(kind, position, victimIsGangOrCriminal);
}

void CWantedState::RegisterCrime(int32_t kind, const CVec3& position, bool victimIsGangOrCriminal)
{
    if (CCheatCodes::flags[kNeverWantedCheat])
        return;
    const int32_t oldLevel = level;
    // Factors multiply: kind 5 is worth 80, and during a kill frenzy with a gang victim it adds 80
    // * 0.3 * 0.333 = 7.992, so 100 points become 107 after truncation.
    float s = sensitivity;
    if (CKillFrenzy::GetState() == CKillFrenzy::STATE_RUNNING)
        s *= 0.3f;
    if (s < 0.0f || CGangWarManager::IsFightInProgress())
        s = 0.0f;
    if (victimIsGangOrCriminal)
        s *= 0.333f;
    if (kind >= 2 && kind <= 22)
        points = static_cast<int32_t>(static_cast<float>(points) + s * kBaseFactor[kind]);
    // The floor applies even when the crime itself adds nothing, as during a gang fight, so a
    // crime soon after a suspension brings the old points back.
    points = std::max(points, pointsFloor);
    UpdateLevel();
    if (level > oldLevel)
        radio.ReportCrime(kPoliceRadioCrimeEvent, kind, position);
}

// ---------------------------------------------------------------------------------------------------------------
// The per-frame update

void CWantedState::Update()
{
    const uint32_t now = WantedNow();
    // Counts the seconds spent at level 5 or 6. Falling below 5 ends the count: statistic 51 keeps
    // the longest stay, 52 the latest.
    if (level >= 5) {
        if (!highLevelCounting) {
            highLevelSeconds = 0;
            highLevelSecondTime = now;
            highLevelCounting = 1;
        }
        if (now - highLevelSecondTime > 1000) {
            ++highLevelSeconds;
            highLevelSecondTime = now;
        }
    } else if (highLevelCounting) {
        CStatTracker::SetIfGreater(51, static_cast<float>(highLevelSeconds));
        CStatTracker::WriteValue(52, static_cast<float>(highLevelSeconds));
        highLevelCounting = 0;
    }
    if (now > suspendTime + kSuspendMemoryMs) {
        pointsFloor = 0;
        levelBeforeSuspend = 0;
    }
    // The time is moved on only by the two branches below. While police are near neither runs, so
    // this block is entered in every update and the decay starts as soon as they are gone.
    if (now > lastDecayTime + 1000) {
        CPlayerRecord& owner = OwnerOf(this);
        const CPedEntity* ped = owner.ped;
        const bool outside = CWeatherSystem::weatherRegion == 0 || CWeatherSystem::weatherRegion == 4;
        const CVehicleEntity* vehicle = ped && ped->IsInVehicle() ? ped->vehicle : nullptr;
        // Here the points hold, and the second starts afresh. Being in a weather region other than
        // 0 and 4, or in an interior, stops the decay from level 2 up; the listed vehicles stop it
        // at any level.
        if ((level >= 2 && (!outside || currentArea != 0)) ||
            (vehicle && (vehicle->IsPoliceModel() || vehicle->vehicleKind == 3 || vehicle->vehicleKind == 4))) {
            lastDecayTime = now;
        } else if (CountPoliceNear(owner.GetRecordPosition(), 18.0f) == 0) {
            lastDecayTime = now;
            points = std::max(0, points - (outside ? 2 : 1));
            UpdateLevel();
            CRestrictedAreas::Check(true);
        }
        for (CQueuedCrime& c : crimes) {
            if (c.kind == 0)
                continue;
            // A crime at 10000 is registered on the first pass after 10500 but stays in the queue
            // until the first pass after 20000, so a repeat in between is recognised and adds
            // nothing.
            if (now > c.time + 500 && !c.registered) {
                RegisterCrime(c.kind, c.position, c.victimIsGangOrCriminal != 0);
                c.registered = 1;
            }
            if (now > c.time + 10000)
                c = CQueuedCrime{};
        }
        CompactPursuers();
    }
    // The limits change only inside UpdateLevel, so a change in backing off has to trigger it even
    // when no points move.
    if (BackingOff() != (backOffSeen != 0)) {
        UpdateLevel();
        backOffSeen = BackingOff() ? 1 : 0;
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Pursuers

CPedEntity* CWantedState::FindPursuerToDrop(const CPedEntity* cop, CPedEntity* const* slots)
{
    // A dead pursuer goes at once, wherever it stands. Otherwise the farthest goes, if it is
    // farther than the new cop: for a cop at distance 10 the threshold is 100, so of pursuers at 8
    // and 15 (64 and 225) the second is picked. Null means nobody can go.
    const float threshold = cop ? std::max(1.0f, DistanceSqToPlayer(cop)) : 1.0f;
    CPedEntity* farthest = nullptr;
    float farthestDistance = threshold;
    for (int32_t i = 0; i < kPursuerSlots; ++i) {
        CPedEntity* p = slots[i];
        if (!p)
            continue;
        if (!p->IsLiving())
            return p;
        const float d = DistanceSqToPlayer(p);
        if (d > farthestDistance) {
            farthestDistance = d;
            farthest = p;
        }
    }
    return farthest;
}

bool CWantedState::MakeRoomForPursuer(const CPedEntity* cop) const
{
    if (BackingOff() || maxPursuers == 0)
        return false;
    if (pursuerCount < maxPursuers)
        return true;
    // A trial on a copy, so a refusal leaves the real slots untouched. If the limit has fallen
    // from 6 to 4 with 6 pursuers, three must go to leave room for one.
    CPedEntity* copy[kPursuerSlots];
    std::copy(std::begin(pursuers), std::end(pursuers), copy);
    int32_t count = pursuerCount;
    while (count >= maxPursuers) {
        CPedEntity* drop = FindPursuerToDrop(cop, copy);
        if (!drop)
            return false;
        std::replace(std::begin(copy), std::end(copy), drop, static_cast<CPedEntity*>(nullptr));
        --count;
    }
    return true;
}

bool CWantedState::AddPursuer(CPedEntity* cop)
{
    // A cop already in a slot keeps it: a second slot would outlive its removal.
    if (IsPursuer(cop))
        return true;
    if (!MakeRoomForPursuer(cop))
        return false;
    int32_t count = pursuerCount;
    // Repeats on the real slots what the trial has shown to be possible.
    while (count >= maxPursuers) {
        CPedEntity* drop = FindPursuerToDrop(cop, pursuers);
        if (!drop)
            break;
        std::replace(std::begin(pursuers), std::end(pursuers), drop, static_cast<CPedEntity*>(nullptr));
        --count;
    }
    for (CPedEntity*& slot : pursuers)
        if (!slot) {
            slot = cop;
            pursuerCount = static_cast<uint8_t>(count + 1);
            return true;
        }
    // Every slot held a pursuer none of whom could go: the cop was not added.
    pursuerCount = static_cast<uint8_t>(count);
    return false;
}

void CWantedState::RemovePursuer(const CPedEntity* cop)
{
    if (!cop)
        return;
    for (CPedEntity*& slot : pursuers)
        if (slot == cop) {
            // Leaves a gap that CompactPursuers closes later. The test keeps the unsigned count
            // from wrapping below 0.
            slot = nullptr;
            if (pursuerCount > 0)
                --pursuerCount;
            return;
        }
}

bool CWantedState::IsPursuer(const CPedEntity* cop) const
{
    return cop && std::find(std::begin(pursuers), std::end(pursuers), cop) != std::end(pursuers);
}

bool CWantedState::IsAmongNearestPursuers(const CPedEntity* cop, int32_t n) const
{
    if (n <= 0 || !cop)
        return false;
    int32_t slot = -1;
    for (int32_t i = 0; i < kPursuerSlots; ++i)
        if (pursuers[i] == cop)
            slot = i;
    if (slot < 0)
        return false;
    // The cop's rank: pursuers strictly nearer, or as near in an earlier slot, come before it.
    const float d = DistanceSqToPlayer(cop);
    // With squared distances 9, 25 and 25 in slots 0 to 2, the cop in slot 2 has two before it and
    // passes for n = 3 but not for n = 2. The tie rule gives each pursuer a rank of its own.
    int32_t before = 0;
    for (int32_t i = 0; i < kPursuerSlots; ++i) {
        if (!pursuers[i] || i == slot)
            continue;
        const float other = DistanceSqToPlayer(pursuers[i]);
        if (other < d || (other == d && i < slot))
            ++before;
    }
    return before < n;
}

void CWantedState::DropExcessPursuers()
{
    // The dead go first, then the farthest. If those left are all within distance 1, the loop
    // gives up with the count still above the limit, as it could not end otherwise.
    while (pursuerCount > maxPursuers) {
        CPedEntity* drop = nullptr;
        for (CPedEntity* p : pursuers)
            if (p && !p->IsLiving()) {
                drop = p;
                break;
            }
        if (!drop) {
            float farthest = 1.0f;
            for (CPedEntity* p : pursuers)
                if (p && DistanceSqToPlayer(p) > farthest) {
                    farthest = DistanceSqToPlayer(p);
                    drop = p;
                }
        }
        if (!drop)
            return;
        std::replace(std::begin(pursuers), std::end(pursuers), drop, static_cast<CPedEntity*>(nullptr));
        --pursuerCount;
    }
}

void CWantedState::CompactPursuers()
{
    // Works in place and keeps the order: the write position never passes the one being read. The
    // count is taken anew from the slots.
    int32_t to = 0;
    for (CPedEntity* cop : pursuers)
        if (cop)
            pursuers[to++] = cop;
    pursuerCount = static_cast<uint8_t>(to);
    while (to < kPursuerSlots)
        pursuers[to++] = nullptr;
}

int32_t CWantedState::CountPoliceNear(const CVec3& position, float radius)
{
    const float r2 = radius * radius;
    int32_t count = 0;
    if (const CEntityPool* peds = CEntityPools::ms_pedPool)
        for (int32_t i = 0; i < peds->m_count; ++i) {
            if (!peds->IsInUse(i))
                continue;
            const auto* ped = static_cast<const CPedEntity*>(peds->Slot(i));
            if (ped->pedType == kPoliceType && ped->IsLiving() &&
                (ped->GetPosition() - position).LengthSquared() < r2)
                ++count;
        }
    // The current player's own vehicle is left out, or driving a police car would count as police
    // nearby and stop the decay.
    const CVehicleEntity* playerVehicle = CPlayerRecord::GetVehicle(-1, false);
    if (const CEntityPool* vehicles = CEntityPools::ms_vehiclePool)
        for (int32_t i = 0; i < vehicles->m_count; ++i) {
            if (!vehicles->IsInUse(i))
                continue;
            const auto* v = static_cast<const CVehicleEntity*>(vehicles->Slot(i));
            if (!(v->HasVehicleFlag(VehicleFlag::countedAsPolice) || v->m_modelIndex == 497) || v == playerVehicle)
                continue;
            const uint8_t status = v->GetStatus();
            if (status != 4 && status != 5 && (v->GetPosition() - position).LengthSquared() < r2)
                ++count;
        }
    return count;
}
