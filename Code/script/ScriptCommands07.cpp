/*
 * Carries out a block of script commands, numbered from 703 to 798, for one script thread. A
 * typical case reads its operands into the shared ScriptParams array, turns handles into entities,
 * acts on the game, and answers through the same array or through the compare flag. Because
 * operands and results share those slots, values needed later are copied out before a result is
 * stored. Operands are read before a handle is tested, so a dead handle still leaves the script at
 * its next command. The helpers above the switch hold the longer work: the search for a random
 * ped, briefs with numbers, and the bookkeeping after a passed mission.
 */
#include <cmath>
#include <cstdint>
#include <cstring>

#include "Code/Core/EntityPools.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/PhysicalEntity.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/SurfaceTable.h"
#include "Code/Core/Vec3.h"
#include "Code/Core/WorldGrid.h"
#include "Code/Core/ZoneMap.h"
#include "Code/ai/PedSquad.h"
#include "Code/camera/GameCamera.h"
#include "Code/frontend/MenuManager.h"
#include "Code/gameplay/FireRegistry.h"
#include "Code/gameplay/GarageManager.h"
#include "Code/gameplay/KillFrenzy.h"
#include "Code/gameplay/PickupManager.h"
#include "Code/gameplay/StatTracker.h"
#include "Code/hud/ScreenMessages.h"
#include "Code/hud/TextTable.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/objects/ProjectileManager.h"
#include "Code/paths/DriveMissions.h"
#include "Code/paths/RoadNetwork.h"
#include "Code/paths/TrafficControl.h"
#include "Code/peds/PedEntity.h"
#include "Code/peds/PedSpawner.h"
#include "Code/scene/CutscenePlayer.h"
#include "Code/script/MissionCleanupList.h"
#include "Code/script/ScriptEngine.h"
#include "Code/script/ScriptThread.h"
#include "Code/streaming/ResourceStreamer.h"
#include "Code/vehicles/CarEntity.h"
#include "Code/vehicles/VehicleEntity.h"
#include "Code/worldfx/WaterSurface.h"

namespace {

// The kind commands 720 and 721 pass to HandleToIndex when they turn a script's fire handle into
// an index for the fire registry.
constexpr int32_t kFireHandleKind = 5;

// Script angles come in degrees while std::sin and std::cos take radians: 90 becomes about 1.5708.
constexpr float kDegreesToRadians = 3.1415927f / 180.0f;

// A float operand as a byte: truncated towards zero, then its low 8 bits; values past the 32-bit range (and NaN)
// give 0.
uint8_t TruncatedByte(float value)
{
    // The test is a negated range check because NaN fails both comparisons and so leaves here too.
    // Converting a float outside the range to int32_t would be undefined behaviour.
    if (!(value > -2147483648.0f && value < 2147483648.0f))
        return 0;
    // 300.7 becomes 300 and then 44, its low 8 bits; -1.5 becomes -1 and then 255.
    return static_cast<uint8_t>(static_cast<int32_t>(value));
}

// Physical flag bit 8; model 539 also counts while its first wheel touches a surface with surface flag 16.
bool HasPhysicalFlag8(const CVehicleEntity* vehicle)
{
    if (vehicle->m_physicalFlags & PHYS_IN_WATER)
        return true;
    // Other models are answered here, so the cast and the wheel test below concern model 539
    // alone.
    if (vehicle->m_modelIndex != 539)
        return false;
    const auto* car = dynamic_cast<const CCarEntity*>(vehicle);
    // The order matters: the cast gives null for a vehicle that is not a car, and the contact's
    // surface is looked up just when the compression is below 1, which counts as touching.
    return car && car->wheelCompression[0] < 1.0f &&
           CSurfaceTable::ms_table.GetFlagBit16(car->wheelContacts[0].surfaceB) != 0;
}

// The x and y of the vehicle's forward axis over the length of their pair; 0, 0 for an axis pointing straight up
// or down.
void FlatForward(const CVehicleEntity* vehicle, float* x, float* y)
{
    CVec3 forward;
    if (vehicle->m_matrix) {
        forward = vehicle->m_matrix->forward;
    } else {
        // Without a matrix the axis comes from the placement's heading: heading 0 gives (0, 1),
        // and a quarter turn of pi / 2 gives (-1, 0).
        const float heading = vehicle->m_placement.heading;
        forward = CVec3(-std::sin(heading), std::cos(heading), 0.0f);
    }
    // Dividing by the flat length takes out the slope: a forward axis of (0.6, 0, 0.8) has flat
    // length 0.6 and gives (1, 0). The test for a length above 0 avoids a division by zero.
    const float length = std::sqrt(forward.x * forward.x + forward.y * forward.y);
    *x = length > 0.0f ? forward.x / length : 0.0f;
    *y = length > 0.0f ? forward.y / length : 0.0f;
}

// A last-damage weapon against a script weapon operand: 56 and 57 name weapon groups.
bool LastDamageMatches(int32_t lastWeapon, int32_t weapon)
{
    // A group operand is answered by membership; other operands need the very same weapon number.
    if (weapon == CKillFrenzy::kAnyWeaponUpTo15 || weapon == CKillFrenzy::kAnyWeaponUpTo45)
        return CKillFrenzy::IsWeaponOfGroup(lastWeapon, weapon);
    return lastWeapon == weapon;
}

// The ped the random-ped command may take in the named zone, or null: a random ped on foot near the player's
// height, under the open sky, of a selected type, in no squad, neither dying nor marked for removal, and not the ped
// taken last.
CPedEntity* FindRandomPedInZone(const char* zone, bool civilians, bool gangs, bool criminals)
{
    const CVec3 player = CPlayerRecord::GetPosition(-1);
    // The zone name is turned into its value once, ahead of the loop, since it is the same for the
    // whole search.
    const uint64_t zoneName = CZoneMap::NameValue(zone);
    // Slots are tried from the last one down and the first ped to pass wins, so the result is the
    // match in the highest slot, not the nearest one. The roof probe of the world grid comes last,
    // after the other tests have thinned out the candidates.
    for (int32_t slot = CEntityPools::ms_pedPool->m_count - 1; slot >= 0; --slot) {
        auto* ped = static_cast<CPedEntity*>(CEntityPools::PedAt(slot));
        // An empty slot gives null. Comparing handles with lastRandomPed keeps two successful
        // searches in a row from returning the same ped.
        if (!ped || CEntityPools::PedHandle(ped) == CScriptEngine::lastRandomPed)
            continue;
        if (ped->creatorKind != PED_CREATOR_RANDOM || ped->HasFlag(1ull << 11) ||
            ped->HasPedFlag(PED_FLAG_REMOVE_WHEN_UNSEEN) || CScriptEngine::IsPedDead(ped))
            continue;
        // Both tests must fail: a ped that still has a vehicle pointer is passed over even when
        // IsInVehicle says no.
        if (ped->vehicle || ped->IsInVehicle())
            continue;
        if (!CScriptEngine::IsPedTypeSelected(ped->pedType, civilians, gangs, criminals) || FindSquadOfPed(ped))
            continue;
        const CVec3 at = ped->GetPosition();
        // The height limit is 5 units either way, ends included: with the player at z 10, peds
        // from z 5 to 15 qualify.
        if (std::fabs(at.z - player.z) > 5.0f || !CZoneMap::IsPointInZone(at, zoneName, 0))
            continue;
        // The returned height is dropped; the found flag alone tells whether something lies
        // overhead.
        uint8_t roof = 0;
        CWorldGrid::CeilingHeightAbove(&roof, at.x, at.y, at.z);
        if (roof)
            continue;
        return ped;
    }
    return nullptr;
}

// A brief with `count` numbers (the rest -1): queued, or shown at once in place of the current one. The remember
// flag goes with it and is set again for the next brief.
void BriefWithNumbers(CScriptThread* thread, int32_t count, bool now)
{
    // One byte more than the eight handed to ReadTextLabel, zeroed beforehand, so a label of full
    // length still ends in a null.
    char key[9] = {};
    thread->ReadTextLabel(key, 8);
    // The operands after the label are the numbers, then the time, then one more value. With count
    // 2 the numbers are in slots 0 and 1, the time in slot 2 and the value in slot 3. The array
    // below has six places, so count must be from 0 to 6.
    thread->ReadParameters(static_cast<int16_t>(count + 2));
    int32_t n[6] = {-1, -1, -1, -1, -1, -1};
    for (int32_t i = 0; i < count; ++i)
        n[i] = ScriptParams[i].i;
    const int32_t time = ScriptParams[count].i;
    const uint16_t value = static_cast<uint16_t>(ScriptParams[count + 1].i);
    const uint16_t* text = CTextTable::Lookup(key);
    const bool remember = CScriptEngine::printHistory != 0;
    if (now)
        CScreenMessages::ShowBriefNowWithNumbers(text, time, value, n[0], n[1], n[2], n[3], n[4], n[5], remember);
    else
        CScreenMessages::QueueBriefWithNumbers(key, text, time, value, n[0], n[1], n[2], n[3], n[4], n[5], remember);
    // Set after the flag has been used above, so a script that cleared it keeps just one brief out
    // of the history.
    CScriptEngine::printHistory = 1;
}

// The mission-passed hooks: the rate prompt after one mission, a reward car after another.
void MissionPassed(const char* key)
{
    // Copies as many bytes as the field holds, however short the text is, so key must point to a
    // buffer at least that large and not merely to a terminated string.
    std::memcpy(CStatTracker::lastMissionPassed, key, sizeof(CStatTracker::lastMissionPassed));
    CStatTracker::AddValue(147, 1.0f);
    // Statistic 176 is added to 177 before it is cleared; the other way round 177 would gain 0.
    CStatTracker::AddValue(177, CStatTracker::ReadValue(176));
    CStatTracker::WriteValue(176, 0.0f);
    CScriptEngine::missionPassedTime = CFrameClock::gameTimeMs;
    // Eight characters take in the terminator of this seven-character name, so the match is exact:
    // "SWEET_10" would not pass.
    if (std::strncmp(key, "SWEET_1", 8) == 0)
        MenuManager::ShowRatePrompt();
    if (std::strncmp(key, "BCESAR4", 8) == 0) {
        CResourceStreamer::RequestResource(477, 8);
        CResourceStreamer::RequestUpgradePair(1025, 8);
        // The model and its upgrade are requested first and loaded here, since the car is created
        // right after and needs its model by then.
        CResourceStreamer::LoadRequestedNow(false);
        // When no vehicle comes back, the rest of the mission's bookkeeping stands and no colours
        // are touched.
        if (CVehicleEntity* car = CTrafficControl::CreateVehicleAt(477, 0, -538.0f, -178.0f, 78.2f))
            std::memset(car->colours, 0, sizeof(car->colours));
    }
}

} // namespace

// Maps a ped type to one of three script switches and returns that switch: type 5 follows
// civilians, 9 follows gangs, 22 follows criminals. Types outside the three sets, 21 among them,
// are refused whatever the switches say.
bool CScriptEngine::IsPedTypeSelected(int32_t type, bool civilians, bool gangs, bool criminals)
{
    if (type == 4 || type == 5)
        return civilians;
    if (type >= 7 && type <= 15)
        return gangs;
    if (type == 20 || type == 22)
        return criminals;
    return false;
}

// Returns 0 for a command known here, including one that found nothing to act on, and -1 for a
// number that has no case, so the caller can tell the two apart. Operands must be read in script
// order and in full, or the thread would take leftover operand bytes for its next command.
int8_t CScriptThread::HandleOpcodeBlock07(int32_t op)
{
    switch (op) {
    case 703: {
        ReadParameters(1);
        const CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[0].i);
        UpdateCompareFlag(vehicle && HasPhysicalFlag8(vehicle));
        return 0;
    }
    // The two commands differ in the first argument of the node search and in the answer: 704
    // gives the node's own position, 705 a point at the roadside. RoadsidePoint can clear found
    // again, so a valid node does not yet mean success for 705.
    case 704:
    case 705: {
        ReadParameters(3);
        const float x = ScriptParams[0].f, y = ScriptParams[1].f, z = ScriptParams[2].f;
        const CNodeAddress node =
            CRoadNetwork::FindNearestNode(op == 704 ? 1 : 0, false, false, false, false, x, y, z, 999999.875f);
        bool found = node.IsValid();
        CVec3 at(0.0f, 0.0f, 0.0f);
        if (found && op == 704)
            at = CRoadNetwork::NodePosition(node);
        else if (found)
            at = CRoadNetwork::RoadsidePoint(node, &found);
        // Whatever a failed search left in the point is replaced, so the script receives 0, 0, 0
        // together with a false flag.
        if (!found)
            at = CVec3(0.0f, 0.0f, 0.0f);
        ScriptParams[0].f = at.x;
        ScriptParams[1].f = at.y;
        ScriptParams[2].f = at.z;
        WriteParameters(3);
        UpdateCompareFlag(found);
        return 0;
    }
    case 706: {
        ReadParameters(4);
        CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[0].i);
        if (!vehicle)
            return 0;
        // The answer of RouteVehicleTo picks the mission: true drives to the point itself, false
        // goes there along the roads.
        const bool direct =
            CScriptEngine::RouteVehicleTo(vehicle, ScriptParams[1].f, ScriptParams[2].f, ScriptParams[3].f);
        CScriptEngine::SetDriveMission(vehicle, direct ? DriveMission::GotoPointB : DriveMission::GotoPointOnRoadsB);
        vehicle->SetStatus(VEHICLE_STATUS_PHYSICS);
        // Runs last, once the mission and the status are in place; command 723 ends in the same
        // way.
        CScriptEngine::DrivingOrderTail(vehicle);
        return 0;
    }
    case 714: {
        ReadParameters(1);
        CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[0].i);
        UpdateCompareFlag(vehicle && vehicle->IsBoundingSphereInView());
        return 0;
    }
    case 715: {
        ReadParameters(1);
        CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i);
        UpdateCompareFlag(ped && ped->IsBoundingSphereInView());
        return 0;
    }
    case 716: {
        ReadParameters(1);
        CObjectEntity* object = CEntityPools::ObjectFromHandle(ScriptParams[0].i);
        UpdateCompareFlag(object && object->IsBoundingSphereInView());
        return 0;
    }
    case 718: {
        ReadParameters(3);
        uint8_t found = 0;
        CWorldEntity* hit = nullptr;
        const float ground =
            CWorldGrid::GroundHeightBelow(&found, &hit, ScriptParams[0].f, ScriptParams[1].f, ScriptParams[2].f);
        // With no ground below the point the script gets the fixed height 20, and no flag tells it
        // apart from real ground at 20.
        ScriptParams[0].f = found ? ground : 20.0f;
        WriteParameters(1);
        return 0;
    }
    case 719: {
        ReadParameters(5);
        const CVec3 point(ScriptParams[0].f, ScriptParams[1].f, ScriptParams[2].f);
        // The fire belongs to no entity here; commands 805 and 806 start one on a vehicle or a
        // ped. Slot 0 then changes from the x operand to the new fire's handle.
        ScriptParams[0].i = CFireRegistry::StartScriptFire(point, nullptr, static_cast<int8_t>(ScriptParams[3].i),
                                                           ScriptParams[4].i);
        WriteParameters(1);
        return 0;
    }
    case 720: {
        ReadParameters(1);
        const int32_t index = CScriptEngine::HandleToIndex(ScriptParams[0].i, kFireHandleKind);
        // A handle that gives a negative index answers false, the same as a fire that is not out
        // yet.
        UpdateCompareFlag(index >= 0 && CFireRegistry::IsScriptFireOut(index));
        return 0;
    }
    case 721: {
        ReadParameters(1);
        const int32_t index = CScriptEngine::HandleToIndex(ScriptParams[0].i, kFireHandleKind);
        if (index >= 0)
            CFireRegistry::RemoveScriptFire(index);
        return 0;
    }
    case 723: {
        ReadParameters(4);
        CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[0].i);
        if (!vehicle)
            return 0;
        const float x = ScriptParams[1].f, y = ScriptParams[2].f, z = ScriptParams[3].f;
        CScriptEngine::SetDriveMission(vehicle, DriveMission::GotoPointSimple);
        // The target's height does not come from z. A z of -100 or lower asks for the water height
        // at x, y; for a higher z, or where no water is found, the height is 0. The second
        // assignment drops whatever a failed sample may have stored.
        float water = 0.0f;
        if (z <= -100.0f && !CWaterSurface::SampleHeight(x, y, z, &water, CWaterSurface::kAnyDepth))
            water = 0.0f;
        vehicle->driveState.targetPoint = CVec3(x, y, water);
        vehicle->SetStatus(VEHICLE_STATUS_PHYSICS);
        CScriptEngine::DrivingOrderTail(vehicle);
        return 0;
    }
    case 724: {
        ReadParameters(1);
        CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[0].i);
        if (!vehicle)
            return 0;
        // Stopping takes the mission, the engine flag and a cruise speed of 0 together, and unlike
        // 706 and 723 it does not go through DrivingOrderTail.
        CScriptEngine::SetDriveMission(vehicle, DriveMission::Stopped);
        vehicle->SetStatus(VEHICLE_STATUS_PHYSICS);
        vehicle->SetVehicleFlag(VehicleFlag::engineOn, false);
        vehicle->driveState.cruiseSpeed = 0;
        return 0;
    }
    case 726: {
        ReadParameters(6);
        const CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i);
        const float x1 = ScriptParams[1].f, y1 = ScriptParams[2].f, x2 = ScriptParams[3].f, y2 = ScriptParams[4].f;
        UpdateCompareFlag(ped && ped->HasPedFlag(16) && ped->IsInRect2D(x1, y1, x2, y2));
        if (ScriptParams[5].i != 0) {
            // The marker is drawn whether or not the ped exists or stands inside. Its key adds the
            // thread's address to the script position after the operands, so the same command run
            // again by the same thread yields the same key.
            const uint64_t owner = reinterpret_cast<uint64_t>(this) + reinterpret_cast<uint64_t>(ip);
            CScriptEngine::DrawAreaMarker(owner, x1, y1, x2, y2, -100.0f);
        }
        return 0;
    }
    case 728: {
        ReadParameters(2);
        const CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i);
        const int32_t weapon = ScriptParams[1].i;
        bool holds = false;
        // Operand 56 is met by a melee weapon of whatever number; other operands need the exact
        // weapon.
        if (ped)
            holds = ped->CurrentWeaponType() == weapon || (weapon == 56 && ped->CurrentWeapon().IsMelee());
        UpdateCompareFlag(holds);
        return 0;
    }
    case 731: {
        ReadParameters(2);
        // The speed ends up as one byte: 20.9 is stored as 20, and 300 wraps to 44.
        if (CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[0].i))
            vehicle->driveState.cruiseSpeed = TruncatedByte(ScriptParams[1].f);
        return 0;
    }
    case 733: {
        char zone[9] = {};
        ReadTextLabel(zone, 8);
        ReadParameters(3);
        CPedEntity* ped = FindRandomPedInZone(zone, ScriptParams[0].i != 0, ScriptParams[1].i != 0,
                                              ScriptParams[2].i != 0);
        int32_t handle = -1;
        if (ped) {
            // Taking the ped makes it a mission ped: its handle is remembered so that the next
            // search skips it, its creator changes, and the script count goes up. Command 847
            // undoes the creator and the count. A mission thread also lists the ped for cleanup.
            handle = CEntityPools::PedHandle(ped);
            CScriptEngine::lastRandomPed = handle;
            ped->SetCreatorKind(PED_CREATOR_MISSION);
            ++CPedSpawner::scriptCount;
            if (isMission)
                CMissionCleanupList::Add(handle, CMissionCleanupList::kPed);
        }
        ScriptParams[0].i = handle;
        WriteParameters(1);
        return 0;
    }
    case 736: {
        ReadParameters(1);
        const CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i);
        UpdateCompareFlag(ped && ped->HasPedFlag(16));
        return 0;
    }
    case 737: {
        ReadParameters(5);
        const float x = ScriptParams[0].f, y = ScriptParams[1].f;
        float z = ScriptParams[2].f;
        const uint8_t kind = ScriptParams[4].i != 0 ? 19 : 8;
        // A z of -100 or lower means "on the ground": with ground at 12 the pickup is placed at
        // 12.5.
        if (z <= -100.0f)
            z = CWorldGrid::GroundHeightAt(x, y) + 0.5f;
        const int32_t model = CPickupManager::ms_models.money;
        // A negative model number means there is nothing to create, and the script gets -1 as its
        // handle.
        ScriptParams[0].i = model >= 0 ? CPickupManager::CreatePickup(model, kind,
                                                                      static_cast<uint32_t>(ScriptParams[3].i), 0, 0,
                                                                      nullptr, x, y, z)
                                       : -1;
        WriteParameters(1);
        return 0;
    }
    case 738: {
        ReadParameters(2);
        if (CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i)) {
            const int32_t accuracy = ScriptParams[1].i;
            // Limited to 0..100 before narrowing: -5 becomes 0 and 300 becomes 100, where a bare
            // cast would turn 300 into 44.
            ped->accuracy = static_cast<uint8_t>(accuracy < 0 ? 0 : (accuracy > 100 ? 100 : accuracy));
        }
        return 0;
    }
    case 739: {
        ReadParameters(1);
        const CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[0].i);
        if (!vehicle) {
            // The variable for the result still follows in the script. It has to be stepped over
            // here, as WriteParameters does not run on this path; the variable itself keeps its
            // old value.
            SkipResultVariables(1);
            return 0;
        }
        // Scripts use speeds 50 times the stored ones: a stored length of 0.4 is reported as 20.
        // Command 897 applies the inverse factor.
        ScriptParams[0].f = vehicle->moveSpeed.Length() * 50.0f;
        WriteParameters(1);
        return 0;
    }
    case 740: {
        char name[9] = {};
        ReadTextLabel(name, 8);
        // First step of the cutscene commands: 740 loads, 743 starts, 744 and 745 report the time
        // and the end, and 746 clears.
        CCutscenePlayer::LoadScript(name);
        return 0;
    }
    case 762: {
        // The garage operand has its own reader and stands first in the script, so it must be read
        // before the type. A negative garage changes nothing, yet the type operand has been
        // consumed.
        const int32_t garage = ReadGarageOperand();
        ReadParameters(1);
        if (garage >= 0)
            CGarageManager::SetType(garage, static_cast<uint8_t>(ScriptParams[0].i));
        return 0;
    }
    // These four take no operands and have no effect; returning 0 still marks them as known.
    case 741:
    case 742:
    case 755:
    case 793:
        return 0;
    case 743:
        CCutscenePlayer::Start();
        return 0;
    case 744:
        ScriptParams[0].u = CCutscenePlayer::GetTime();
        WriteParameters(1);
        return 0;
    case 745:
        UpdateCompareFlag(CCutscenePlayer::HasFinished());
        return 0;
    case 746:
        CCutscenePlayer::ClearCutscene();
        return 0;
    case 747:
        CGameCamera::RestoreToPlayer();
        return 0;
    case 748:
        // Three operands are read and dropped, which moves the thread past them.
        ReadParameters(3);
        return 0;
    case 749:
        ReadParameters(1);
        CPlayerRecord::Get(-1).scriptWord = ScriptParams[0].i;
        return 0;
    case 750: {
        ReadParameters(6);
        const float x1 = ScriptParams[0].f, y1 = ScriptParams[1].f, z1 = ScriptParams[2].f;
        const float x2 = ScriptParams[3].f, y2 = ScriptParams[4].f, z2 = ScriptParams[5].f;
        // The script may give two opposite corners in whatever order; sorting per axis turns x
        // values 10 and 4 into the range 4..10.
        UpdateCompareFlag(CProjectileManager::ClearInBox(false, std::fmin(x1, x2), std::fmax(x1, x2),
                                                         std::fmin(y1, y2), std::fmax(y1, y2), std::fmin(z1, z2),
                                                         std::fmax(z1, z2)));
        return 0;
    }
    case 754: {
        ReadParameters(2);
        const CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i);
        UpdateCompareFlag(ped && ped->m_modelIndex == ScriptParams[1].i);
        return 0;
    }
    case 758:
    case 759: {
        ReadParameters(1);
        const float angle = ScriptParams[0].f * kDegreesToRadians;
        ScriptParams[0].f = op == 758 ? std::sin(angle) : std::cos(angle);
        WriteParameters(1);
        return 0;
    }
    case 760:
    case 761: {
        ReadParameters(1);
        const CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[0].i);
        if (!vehicle) {
            SkipResultVariables(1);
            return 0;
        }
        float x, y;
        FlatForward(vehicle, &x, &y);
        // With the slope removed by FlatForward, 760 and 761 together give a direction of length 1
        // on the ground plane, or 0, 0 for a vertical axis.
        ScriptParams[0].f = op == 760 ? x : y;
        WriteParameters(1);
        return 0;
    }
    // The number is how many values the brief carries. 765 and 771 replace the current brief at
    // once; 767, 770 and 776 join the queue.
    case 765:
        BriefWithNumbers(this, 2, true);
        return 0;
    case 767:
        BriefWithNumbers(this, 3, false);
        return 0;
    case 770:
        BriefWithNumbers(this, 4, false);
        return 0;
    case 771:
        BriefWithNumbers(this, 4, true);
        return 0;
    case 776:
        BriefWithNumbers(this, 6, false);
        return 0;
    case 780:
        ReadParameters(1);
        CStatTracker::AddValue(0, static_cast<float>(ScriptParams[0].i));
        return 0;
    case 781:
        ReadParameters(1);
        // Overwrites the statistic, where 780 above adds to its own.
        CStatTracker::WriteValue(1, static_cast<float>(ScriptParams[0].i));
        return 0;
    case 791:
        CStatTracker::AddValue(146, 1.0f);
        return 0;
    case 792: {
        // MissionPassed copies a fixed number of bytes from this buffer, so it is zeroed and has
        // its full length even for a short label.
        char key[9] = {};
        ReadTextLabel(key, 8);
        MissionPassed(key);
        return 0;
    }
    case 794:
        CFireRegistry::RemoveAllScriptFires();
        return 0;
    case 797: {
        // The ped was last damaged by the weapon, or by one of the weapon groups 56 and 57.
        ReadParameters(2);
        const CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i);
        UpdateCompareFlag(ped && LastDamageMatches(ped->lastDamageWeaponType, ScriptParams[1].i));
        return 0;
    }
    case 798: {
        ReadParameters(2);
        const CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[0].i);
        UpdateCompareFlag(vehicle && LastDamageMatches(vehicle->lastDamageWeapon, ScriptParams[1].i));
        return 0;
    }
    default:
        return -1;
    }
}
