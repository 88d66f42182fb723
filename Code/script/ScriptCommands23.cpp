/*
 * Carries out script commands 2301 to 2399, turning each opcode into a call on a game manager or a
 * change to an entity. One switch holds them: a case reads its operands from the script into the
 * shared ScriptParams array, acts on them, and then writes results back from that same array, sets
 * the thread's compare flag, or just returns. Since operands and results share the array, a value
 * that is needed after another read or a result must be copied out first. Operands have to be read
 * in script order, and result variables written or skipped even when a handle finds nothing, so
 * that the thread goes on at the next command. The helpers above the switch hold the weapon, name,
 * squad and pickup rules that cases use.
 */
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <numbers>

#include "Code/Core/EntityPools.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/PlacementMatrix.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/WorldGrid.h"
#include "Code/Core/ZoneMap.h"
#include "Code/ai/AttractorRegistry.h"
#include "Code/ai/PedSquad.h"
#include "Code/audio/AudioSystem.h"
#include "Code/audio/SoundZones.h"
#include "Code/camera/GameCamera.h"
#include "Code/gameplay/GangWarManager.h"
#include "Code/gameplay/GarageManager.h"
#include "Code/gameplay/InteriorLinkMarkers.h"
#include "Code/gameplay/PickupManager.h"
#include "Code/gameplay/Shops.h"
#include "Code/gameplay/StatTracker.h"
#include "Code/gameplay/TripSkip.h"
#include "Code/hud/HudDisplay.h"
#include "Code/hud/MenuBoxes.h"
#include "Code/hud/ScreenMessages.h"
#include "Code/input/ControlPad.h"
#include "Code/objects/ExplosionManager.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/paths/RoadNetwork.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/ModelDef.h"
#include "Code/script/ScriptBrains.h"
#include "Code/script/ScriptEngine.h"
#include "Code/script/ScriptThread.h"
#include "Code/script/StreamedScriptStore.h"
#include "Code/streaming/ResourceStreamer.h"
#include "Code/vehicles/AircraftTraffic.h"
#include "Code/vehicles/CarEntity.h"
#include "Code/vehicles/VehicleEntity.h"
#include "Code/worldfx/FxCore.h"
#include "Code/worldfx/FxSystem.h"
#include "Code/worldfx/PostProcessing.h"
#include "Code/worldfx/WaterSurface.h"
#include "Code/worldfx/WeatherSystem.h"

namespace {

// Used for the attachment angles, which scripts give in degrees, and for the interior exit
// heading; 90 becomes about 1.5708.
constexpr float kBlock23DegreesToRadians = std::numbers::pi_v<float> / 180.0f;
// Weapon operands that name groups of weapon types, and the type of no weapon.
constexpr int32_t kBlock23AnyWeaponUpTo15 = 56;
// Despite the name this group also takes in types 51 and 52, as Block23WeaponMatches shows.
constexpr int32_t kBlock23AnyWeaponUpTo45 = 57;
// The pad's script lock that the second script-disable command writes.
constexpr int32_t kBlock23PadLock = 5;
// Entity flags an object keeps at rest, and the object flag a command switches.
constexpr uint64_t kBlock23ObjectPlacedFlags = 0x0cull;
constexpr uint32_t kBlock23ObjectFlag18 = 1u << 18;
// Vehicle flag word bits.
constexpr uint64_t kBlock23VehicleBit4 = 1ull << 4;
constexpr uint64_t kBlock23VehicleBit6 = 1ull << 6;
// Bits 41 and 50 lie beyond a 32 bit word, so the shift has to start from a 64 bit one.
constexpr uint64_t kBlock23VehicleBit41 = 1ull << 41;
constexpr uint64_t kBlock23VehicleBit50 = 1ull << 50;
// Bits of the ped's second flag word.
constexpr int32_t kBlock23PedFlag32 = 64 + 32;
// These are flag numbers for SetPedFlag and HasPedFlag, not masks. They count on past the 64 flags
// of the first word, so bit 34 of the second word is number 98.
constexpr int32_t kBlock23PedFlag34 = 64 + 34;
constexpr int32_t kBlock23PedFlag35 = 64 + 35;
// Script handle kinds.
constexpr int32_t kBlock23SearchlightKind = 2;
constexpr int32_t kBlock23SquadKind = 8;
// Model brains: peds (kind 0, no group, default radius) and objects (kind 1).
constexpr int32_t kBlock23PedBrainKind = 0;
constexpr int32_t kBlock23ObjectBrainKind = 1;
constexpr int32_t kBlock23NoBrainGroup = 255;
constexpr float kBlock23DefaultBrainRadius = -1.0f;
// Water height where no water is found.
constexpr float kBlock23NoWater = -1000.0f;
// The boxed label draw item: black at alpha 190, a first style of 1.
constexpr int32_t kBlock23LabelPanelKind = 2;
constexpr uint8_t kBlock23LabelPanelAlpha = 190;
constexpr uint8_t kBlock23LabelPanelStyle1 = 1;
// The garage flag a command switches.
constexpr uint8_t kBlock23GarageFlag = CGarage::FLAG_SHOWS_GA_22;
// The mission audio slots (the script numbers them from 1).
constexpr int32_t kBlock23MissionAudioSlots = 4;
// Collectable pickups: pickup kinds and the statistics counting them.
constexpr uint8_t kBlock23PhotoPickupKind = 20;
// Horseshoes and oysters share this kind; the model and the statistic are what differ between
// them.
constexpr uint8_t kBlock23SeriesPickupKind = 3;
constexpr int32_t kBlock23PhotoStat = 232;
constexpr int32_t kBlock23HorseshoeStat = 242;
constexpr int32_t kBlock23OysterStat = 244;
constexpr float kBlock23AboveGround = 0.5f;
// The script particle: the life scale and the emission's light and threshold.
constexpr float kBlock23ParticleLifeScale = 1.0f;
constexpr float kBlock23ParticleLight = 1.2f;
constexpr float kBlock23ParticleThreshold = 0.6f;
// Vehicle doors 0-5; larger numbers name the extra door.
constexpr int32_t kBlock23DoorCount = 6;
// The kind of the attractors scripts place.
constexpr uint8_t kBlock23ScriptAttractorKind = 5;

// The weapon type that last damaged something against a weapon operand; 56 and 57 name groups of types.
bool Block23WeaponMatches(int32_t lastWeapon, int32_t weapon)
{
    // A last weapon of 22 fails operand 56 but passes 57. The lower bound of 0 keeps a negative
    // type out of both groups.
    if (weapon == kBlock23AnyWeaponUpTo15)
        return lastWeapon >= 0 && lastWeapon <= 15;
    // Types 46 to 50 stay outside the group although 51 and 52 belong to it, so the range cannot
    // simply be widened to 52.
    if (weapon == kBlock23AnyWeaponUpTo45)
        return (lastWeapon >= 0 && lastWeapon <= 45) || lastWeapon == 51 || lastWeapon == 52;
    // Any other operand names one exact type.
    return lastWeapon == weapon;
}

// Changes the caller's word in place and leaves the bits outside the mask as they were. The
// reference means the argument must itself be a uint64_t.
void Block23SetBit(uint64_t& word, uint64_t bit, bool on) { word = on ? (word | bit) : (word & ~bit); }

// Equal names without regard to case; an empty wanted name matches any.
bool Block23NameMatches(const char* wanted, const char* name, size_t length)
{
    // This must come before the loop, where an empty wanted name would match only another empty
    // name.
    if (!wanted[0])
        return true;
    // Both strings must be readable up to their first difference, their shared end, or length
    // characters. With DUMMY and a length of 9 the loop ends at index 5 at the latest: the
    // literal's terminator there either meets another terminator or counts as a difference.
    for (size_t i = 0; i < length; ++i) {
        // The cast matters because toupper is undefined for negative values other than EOF, which
        // a plain char above 127 can become.
        const int a = std::toupper(static_cast<unsigned char>(wanted[i]));
        const int b = std::toupper(static_cast<unsigned char>(name[i]));
        if (a != b)
            return false;
        // Both names end here, so they are equal. A name that is only the start of the other has
        // already failed above, where its terminator met a letter.
        if (a == 0)
            return true;
    }
    // No terminator within length characters: names that agree that far count as equal.
    return true;
}

// Turns a script's squad handle into a pointer into the static squad table, or null when the
// handle gives no index. The caller does not own the squad and must test for null before using it.
CPedSquad* Block23Squad(int32_t handle)
{
    const int32_t index = CScriptEngine::HandleToIndex(handle, kBlock23SquadKind);
    return index < 0 ? nullptr : &CPedSquad::squadTable[index];
}

// A collectable pickup at the point (z at or below -100: 0.5 above the ground) counted in its statistic.
int32_t Block23CollectablePickup(int32_t model, uint8_t kind, int32_t stat, float x, float y, float z)
{
    // A z of -100 or lower asks for ground level: over ground at height 12 the pickup is placed at
    // 12.5. A z of -99 is used as given.
    if (z <= -100.0f)
        z = CWorldGrid::GroundHeightAt(x, y) + kBlock23AboveGround;
    // A negative model number means there is nothing to place, and the script gets -1 as its
    // handle.
    const int32_t handle = model >= 0 ? CPickupManager::CreatePickup(model, kind, 0, 0, 0, nullptr, x, y, z) : -1;
    // The statistic rises by one per call, when the command runs rather than when a player
    // collects something.
    CStatTracker::AddValue(stat, 1.0f);
    return handle;
}

} // namespace

// Runs one command for this thread; op is the opcode, already taken from the script, so the cases
// read only what follows it. The return value is 0 on each path, and answers reach the script
// through its variables or the compare flag instead. Cases with two or three labels share an
// operand layout and use op again to pick the member or call that differs.
int8_t CScriptThread::HandleOpcodeBlock23(int32_t op)
{
    switch (op) {
    case 2301:
        ReadParameters(1);
        CPostProcessing::SetSpareEffect(ScriptParams[0].i != 0);
        return 0;
    case 2302:
        UpdateCompareFlag(CScreenMessages::CountShownTexts() > 0);
        return 0;
    case 2303: {
        ReadParameters(2);
        const CObjectEntity* object = CEntityPools::ObjectFromHandle(ScriptParams[0].i);
        // A handle that finds no object gives false, so the script does not go on with the answer
        // of an earlier test.
        UpdateCompareFlag(object && Block23WeaponMatches(object->lastDamageWeapon, ScriptParams[1].i));
        return 0;
    }
    case 2304:
        ReadParameters(1);
        // The stored 255 lies in neither weapon group, so opcode 2303 with operand 56 or 57 fails
        // until another weapon type is recorded.
        if (CObjectEntity* object = CEntityPools::ObjectFromHandle(ScriptParams[0].i))
            object->lastDamageWeapon = 255;
        return 0;
    case 2305: {
        ReadParameters(2);
        // Only the two players have pads.
        const int32_t pad = ScriptParams[0].i;
        // The lock is the reverse of the operand: 0 stores 1 and locks, while any other value
        // stores 0.
        if (pad == 0 || pad == 1)
            CControlPad::ForPlayer(pad)->scriptLocks[kBlock23PadLock] = ScriptParams[1].i == 0 ? 1 : 0;
        return 0;
    }
    case 2308: {
        ReadParameters(1);
        // The colour is fetched as a whole before any slot is written, because slot 0 holds the
        // colour's index until the red value replaces it. One operand comes in and four results go
        // out.
        const CColourRgba colour = CHudColours::GetColour(ScriptParams[0].i);
        ScriptParams[0].i = colour.r;
        ScriptParams[1].i = colour.g;
        ScriptParams[2].i = colour.b;
        ScriptParams[3].i = colour.a;
        WriteParameters(4);
        return 0;
    }
    case 2309: {
        ReadParameters(2);
        CObjectEntity* object = CEntityPools::ObjectFromHandle(ScriptParams[0].i);
        if (!object)
            return 0;
        if (ScriptParams[1].i != 0) {
            object->RestorePlacement();
        } else {
            // Clears bits 2 and 3 of the entity flags and keeps the rest.
            object->m_flags &= ~kBlock23ObjectPlacedFlags;
            // Both speeds are zeroed before the object is put at rest, so it does not carry old
            // motion into that state.
            object->moveSpeed = CVec3(0.0f, 0.0f, 0.0f);
            object->turnSpeed = CVec3(0.0f, 0.0f, 0.0f);
            object->SetAtRest(true);
        }
        return 0;
    }
    case 2310:
    case 2312: {
        ReadParameters(2);
        // The conditional picks the member itself, not a copy of its value, so the assignment
        // changes the object: 2310 sets the mass and 2312 the turn mass.
        if (CObjectEntity* object = CEntityPools::ObjectFromHandle(ScriptParams[0].i))
            (op == 2310 ? object->m_mass : object->m_turnMass) = ScriptParams[1].f;
        return 0;
    }
    case 2311:
    case 2313: {
        ReadParameters(1);
        const CObjectEntity* object = CEntityPools::ObjectFromHandle(ScriptParams[0].i);
        // The script still names a variable for the result. It has to be stepped over, or the
        // thread would take that operand for its next command; the variable keeps its old value.
        if (!object) {
            SkipResultVariables(1);
            return 0;
        }
        ScriptParams[0].f = op == 2311 ? object->m_mass : object->m_turnMass;
        WriteParameters(1);
        return 0;
    }
    case 2316: {
        // One byte more than the eight characters that are read, and zero filled, so the name
        // stays terminated even when all eight are in use.
        char zone[9] = {};
        ReadTextLabel(zone, 8);
        // A name that no navigation zone has adds nothing.
        if (const int32_t index = CZoneMap::FindZoneIndexByName(zone, 2); index >= 0)
            CGangWarManager::AddAllowedZone(index);
        return 0;
    }
    case 2317:
        CGangWarManager::ClearAllowedZones();
        return 0;
    case 2318:
        ReadParameters(2);
        CMenuBoxes::SetSelectedRow(ScriptParams[0].i, ScriptParams[1].i);
        return 0;
    case 2319:
    case 2320: {
        ReadParameters(1);
        const int32_t slot = CStreamedScriptStore::FindByName(ScriptParams[0].i);
        if (slot < 0)
            return 0;
        // Scripts sit in the streamer's common numbering from kResourceBase on, so slot 3 is
        // resource kResourceBase + 3. Opcode 2319 only gives up the mission's hold; 2320 gives it
        // up first and then removes the resource as well.
        CResourceStreamer::ReleaseMissionHold(CStreamedScriptStore::kResourceBase + slot);
        if (op == 2320)
            CResourceStreamer::RemoveResource(CStreamedScriptStore::kResourceBase + slot);
        return 0;
    }
    case 2322:
        ReadParameters(3);
        CScriptEngine::messagePositionSet = ScriptParams[0].i != 0 ? 1 : 0;
        // The operands are cut to 16 bits, so the position and the width must lie between -32768
        // and 32767.
        CScriptEngine::messageX = static_cast<int16_t>(ScriptParams[1].i);
        CScriptEngine::messageWidth = static_cast<int16_t>(ScriptParams[2].i);
        return 0;
    case 2323: {
        ReadParameters(1);
        const int32_t slot = CStreamedScriptStore::FindByName(ScriptParams[0].i);
        // Without a thread the arguments are read and dropped.
        PassArguments(slot >= 0 ? CStreamedScriptStore::StartScript(slot) : nullptr);
        return 0;
    }
    case 2324:
        // The operand is read only to move the thread past it; the command has no other effect.
        ReadParameters(1);
        return 0;
    case 2325:
        CWeatherSystem::ResetToPlayerRegion();
        return 0;
    case 2326: {
        ReadParameters(2);
        if (CObjectEntity* object = CEntityPools::ObjectFromHandle(ScriptParams[0].i))
            object->objectFlags = ScriptParams[1].i != 0 ? (object->objectFlags | kBlock23ObjectFlag18)
                                                         : (object->objectFlags & ~kBlock23ObjectFlag18);
        return 0;
    }
    case 2327: {
        char name[9] = {};
        // The label comes before the switch in the script, so it has to be read first.
        ReadTextLabel(name, 8);
        ReadParameters(1);
        CSoundZones::SetActive(name, ScriptParams[0].i != 0);
        return 0;
    }
    case 2328: {
        ReadParameters(2);
        CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[0].i);
        if (!vehicle)
            return 0;
        // The bit is cleared before the operand is looked at. A vehicle with bit 41 set therefore
        // ends up with bit 4 off, even when the script asks for it to be on.
        vehicle->vehicleFlags &= ~kBlock23VehicleBit4;
        if (ScriptParams[1].i != 0 && !(vehicle->vehicleFlags & kBlock23VehicleBit41))
            vehicle->vehicleFlags |= kBlock23VehicleBit4;
        return 0;
    }
    case 2329:
    case 2391: {
        ReadParameters(2);
        if (CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[0].i))
            Block23SetBit(vehicle->vehicleFlags, op == 2329 ? kBlock23VehicleBit6 : kBlock23VehicleBit50,
                          ScriptParams[1].i != 0);
        return 0;
    }
    case 2330:
        // The call is made for its side effect of stepping past the variable operand; the pointer
        // is dropped and the variable keeps its value.
        GetVariablePointer();
        return 0;
    case 2332: {
        ReadParameters(5);
        const CVec3 point(ScriptParams[0].f, ScriptParams[1].f, ScriptParams[2].f);
        const float radius = ScriptParams[3].f;
        // Operand 0 stays 0 here and reaches FindNearest as -1. A negative answer from
        // ModelOperand has to skip the search altogether, or it would be passed on as if the
        // script had given 0.
        const int32_t model = ScriptParams[4].i == 0 ? 0 : CScriptEngine::ModelOperand(ScriptParams[4].i);
        char name[9] = {};
        ReadTextLabel(name, 8);
        // FindNearest fills in effect and entity together, and both are needed to ask for the ped
        // at the front of that attractor. They stay null when the search is skipped.
        const C2dEffect* effect = nullptr;
        CWorldEntity* entity = nullptr;
        const CPedEntity* ped = nullptr;
        if (model >= 0 && CAttractorRegistry::FindNearest(point, model == 0 ? -1 : model, kBlock23ScriptAttractorKind,
                                                          name, false, nullptr, &effect, &entity, radius))
            ped = CAttractorRegistry::Instance().FrontPedAt(effect, entity);
        // The script gets -1 both when no attractor is found and when nobody is at its front.
        ScriptParams[0].i = ped ? CEntityPools::PedHandle(ped) : -1;
        WriteParameters(1);
        return 0;
    }
    case 2333:
    case 2334: {
        ReadParameters(6);
        const ScriptParam* p = ScriptParams;
        // The script may name the two corners in either order: x values of 50 and 10 become xmin
        // 10 and xmax 50. The calls below take the bounds axis by axis, not corner by corner.
        const float xmin = std::min(p[0].f, p[3].f), xmax = std::max(p[0].f, p[3].f);
        const float ymin = std::min(p[1].f, p[4].f), ymax = std::max(p[1].f, p[4].f);
        const float zmin = std::min(p[2].f, p[5].f), zmax = std::max(p[2].f, p[5].f);
        if (op == 2333)
            CRoadNetwork::SwitchRoadsInBox(0, 1, true, xmin, xmax, ymin, ymax, zmin, zmax);
        else
            CRoadNetwork::SwitchPedRoadsInBox(0, true, xmin, xmax, ymin, ymax, zmin, zmax);
        return 0;
    }
    case 2335: {
        ReadParameters(1);
        const CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[0].i);
        if (!vehicle) {
            SkipResultVariables(1);
            return 0;
        }
        ScriptParams[0].f = vehicle->flightPower;
        WriteParameters(1);
        return 0;
    }
    case 2336:
    case 2358: {
        ReadParameters(8);
        const ScriptParam* p = ScriptParams;
        // The script gives the start point first, but both camera calls take the end point first,
        // so the swapped order below is intended. Operand 7 likewise goes in ahead of operand 6.
        const CVec3 from(p[0].f, p[1].f, p[2].f), to(p[3].f, p[4].f, p[5].f);
        if (op == 2336)
            CGameCamera::StartPositionMove(to, from, p[7].i != 0, p[6].f);
        else
            CGameCamera::StartLookAtMove(to, from, p[7].i != 0, p[6].f);
        return 0;
    }
    case 2338:
        ReadParameters(4);
        // The switch is the last operand in the script but the first argument here.
        CGameCamera::StartFovMove(ScriptParams[3].i != 0, ScriptParams[0].f, ScriptParams[1].f, ScriptParams[2].f);
        return 0;
    case 2339:
        ReadParameters(1);
        CAircraftTraffic::SetEnabled(ScriptParams[0].i != 0);
        return 0;
    case 2340:
        ReadParameters(2);
        CPostProcessing::SetFilterFade(ScriptParams[0].i != 0, ScriptParams[1].i);
        return 0;
    case 2341:
        CGameCamera::ResetScriptedMoves();
        return 0;
    case 2342: {
        ReadParameters(1);
        const int32_t slot = CStreamedScriptStore::FindByName(ScriptParams[0].i);
        // A name without a slot reports 0, which the script cannot tell apart from a loaded slot
        // that has no users.
        ScriptParams[0].i = slot >= 0 ? CStreamedScriptStore::slots[slot].useCount : 0;
        WriteParameters(1);
        return 0;
    }
    case 2344:
    case 2345: {
        // The ped form has three operands and the object form five. The two extra ones are the
        // radius and then the group, while AddModelBrain takes the group before the radius.
        ReadParameters(op == 2344 ? 3 : 5);
        const int32_t slot = CStreamedScriptStore::FindByName(ScriptParams[0].i);
        // A script id that names no streamed script registers no brain.
        if (slot < 0)
            return 0;
        const int32_t model = CScriptEngine::ModelOperand(ScriptParams[1].i);
        if (op == 2344)
            CScriptBrains::AddModelBrain(slot, model, ScriptParams[2].i, kBlock23PedBrainKind, kBlock23NoBrainGroup,
                                         kBlock23DefaultBrainRadius);
        else
            CScriptBrains::AddModelBrain(slot, model, ScriptParams[2].i, kBlock23ObjectBrainKind, ScriptParams[4].i,
                                         ScriptParams[3].f);
        return 0;
    }
    case 2347: {
        ReadParameters(2);
        const CPedSquad* squad = Block23Squad(ScriptParams[0].i);
        // An unknown squad and a slot without a ped both end in -1 for the script.
        const CPedEntity* ped = squad ? squad->PedInSlot(ScriptParams[1].i) : nullptr;
        ScriptParams[0].i = ped ? CEntityPools::PedHandle(ped) : -1;
        WriteParameters(1);
        return 0;
    }
    case 2350: {
        ReadParameters(3);
        float height = 0.0f;
        const float x = ScriptParams[0].f, y = ScriptParams[1].f;
        // No height is given: the water at any depth below the surface.
        const bool found = ScriptParams[2].i != 0
                               ? CWaterSurface::SampleHeight(x, y, 0.0f, &height, CWaterSurface::kAnyDepth)
                               : CWaterSurface::SampleBaseHeight(x, y, 0.0f, &height);
        // The script sees -1000 when there is no water, because the untouched height of 0 would
        // look like a real water level.
        ScriptParams[0].f = found ? height : kBlock23NoWater;
        WriteParameters(1);
        return 0;
    }
    case 2351:
        ReadParameters(1);
        CGameCamera::positionMoveHold = ScriptParams[0].i != 0;
        return 0;
    case 2352:
        ReadParameters(1);
        CGameCamera::lookAtMoveHold = ScriptParams[0].i != 0;
        return 0;
    case 2353:
        ReadParameters(1);
        CGameCamera::fovMoveHold = ScriptParams[0].i != 0;
        return 0;
    case 2355:
        // True until the clock has passed the end time, with the end itself still counted: for an
        // end of 5000 it holds at 5000 and fails at 5001.
        UpdateCompareFlag(CGameCamera::lookAtMoveEnd >= static_cast<float>(CFrameClock::gameTimeMs));
        return 0;
    case 2356:
        // The same test as for the look-at move above, with its two sides swapped.
        UpdateCompareFlag(static_cast<float>(CFrameClock::gameTimeMs) <= CGameCamera::positionMoveEnd);
        return 0;
    case 2359: {
        ReadParameters(4);
        // The rectangle is copied out because the read after the label puts the second style into
        // slot 0, over the x value.
        float x = ScriptParams[0].f, y = ScriptParams[1].f, w = ScriptParams[2].f, h = ScriptParams[3].f;
        char key[9] = {};
        ReadTextLabel(key, 8);
        ReadParameters(1);
        // The queue is checked only after all operands have been read, so a full queue drops the
        // label without leaving the thread in the middle of the command.
        const int32_t at = CScriptEngine::drawItemCount;
        // Nothing once all draw items are queued.
        if (at < 0 || at >= CScriptEngine::kDrawItemCount)
            return 0;
        // The position and size are transformed in place before the corners are worked out from
        // them. The item stores two corners, so a transformed x of 100 and width of 50 give x1 100
        // and x2 150.
        CScriptEngine::TransformRect43(&x, &y, &w, &h);
        CScriptDrawItem& item = CScriptEngine::drawItems[at];
        item.kind = kBlock23LabelPanelKind;
        item.sprite = -1;
        item.x1 = x;
        item.y1 = y;
        item.x2 = x + w;
        item.y2 = y + h;
        item.angle = 0.0f;
        item.colour = CColourRgba(0, 0, 0, kBlock23LabelPanelAlpha);
        std::memset(item.label1, 0, sizeof item.label1);
        // The label DUMMY, in upper or lower case, stands for no text and leaves label1 all zero.
        if (!Block23NameMatches("DUMMY", key, sizeof key))
            std::memcpy(item.label1, key, sizeof item.label1);
        item.label2[0] = 0;
        item.style1 = kBlock23LabelPanelStyle1;
        item.style2 = static_cast<uint8_t>(ScriptParams[0].i);
        // The count goes up last, when the item is filled in; the early return above leaves it as
        // it was.
        CScriptEngine::drawItemCount = at + 1;
        return 0;
    }
    case 2361: {
        ReadParameters(8);
        CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[0].i);
        CObjectEntity* object = CEntityPools::ObjectFromHandle(ScriptParams[1].i);
        // Both handles must resolve, as an attachment needs its two ends.
        if (!vehicle || !object)
            return 0;
        const ScriptParam* p = ScriptParams;
        // Operands 2 to 4 are the offset, used as given, and 5 to 7 the rotation, converted from
        // degrees for each axis.
        vehicle->AttachToEntity(object, CVec3(p[2].f, p[3].f, p[4].f),
                                CVec3(p[5].f * kBlock23DegreesToRadians, p[6].f * kBlock23DegreesToRadians,
                                      p[7].f * kBlock23DegreesToRadians));
        return 0;
    }
    case 2362: {
        // The garage operand has its own reader and stands ahead of the switch, so the two reads
        // cannot change places.
        const int32_t index = ReadGarageOperand();
        ReadParameters(1);
        if (CGarage* garage = CGarageManager::Get(index))
            garage->flags = static_cast<uint8_t>(ScriptParams[0].i != 0 ? (garage->flags | kBlock23GarageFlag)
                                                                        : (garage->flags & ~kBlock23GarageFlag));
        return 0;
    }
    case 2363:
    case 2374: {
        ReadParameters(2);
        if (CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i))
            ped->SetPedFlag(op == 2363 ? kBlock23PedFlag32 : kBlock23PedFlag34, ScriptParams[1].i != 0);
        return 0;
    }
    case 2365:
        ReadParameters(1);
        CGameCamera::inCinematicSequence = ScriptParams[0].i != 0;
        return 0;
    case 2366:
        // Two operands are taken off the script and not used.
        ReadParameters(2);
        return 0;
    case 2368: {
        ReadParameters(2);
        if (CPedSquad* squad = Block23Squad(ScriptParams[0].i))
            squad->followFlag = ScriptParams[1].i != 0 ? 1 : 0;
        return 0;
    }
    case 2369: {
        ReadParameters(2);
        const int32_t index = CScriptEngine::HandleToIndex(ScriptParams[0].i, kBlock23SearchlightKind);
        if (index >= 0)
            CScriptEngine::searchlights[index].style[0] = ScriptParams[1].i != 0 ? 1 : 0;
        return 0;
    }
    case 2370:
        ReadParameters(1);
        UpdateCompareFlag(CShops::IsBought(ScriptParams[0].i));
        return 0;
    case 2372:
        ReadParameters(1);
        if (CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i))
            CGameCamera::FollowEntityHeading(ped);
        return 0;
    case 2373:
        ReadParameters(1);
        // The player number in slot 0 is used for the lookup before the answer overwrites it.
        ScriptParams[0].i = CPlayerRecord::Get(ScriptParams[0].i).scriptSwitch;
        WriteParameters(1);
        return 0;
    case 2375: {
        ReadParameters(2);
        CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i);
        // The right side is worked out before slot 0 is overwritten, so the ped handle and the
        // phrase are still intact. A missing ped answers -1.
        ScriptParams[0].i = ped ? ped->Speak(ScriptParams[1].i, 0, 1) : -1;
        WriteParameters(1);
        return 0;
    }
    case 2376:
        ReadParameters(5);
        CExplosionManager::StartExplosion(nullptr, nullptr, ScriptParams[3].i,
                                          CVec3(ScriptParams[0].f, ScriptParams[1].f, ScriptParams[2].f), 0, true,
                                          false, ScriptParams[4].f);
        return 0;
    case 2377: {
        ReadParameters(2);
        // Slots outside the table are ignored.
        const int32_t slot = ScriptParams[0].i - 1;
        // Script numbers 1 to 4 become slots 0 to 3, while 0 and 5 become -1 and 4 and fail the
        // test. A ped handle that finds nobody is passed on as null.
        if (slot >= 0 && slot < kBlock23MissionAudioSlots)
            CAudioSystem::AttachMissionAudioToPed(slot, CEntityPools::PedFromHandle(ScriptParams[1].i));
        return 0;
    }
    case 2378:
        ReadParameters(2);
        CPickupManager::SetAssetRate(ScriptParams[0].i, static_cast<uint32_t>(ScriptParams[1].i));
        return 0;
    case 2379: {
        ReadParameters(1);
        const CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i);
        int32_t room = 0;
        // The variable is fetched whether or not the ped exists, since this also moves the thread
        // past it. The text is copied straight into the variable instead of going through
        // WriteParameters, and room limits how much fits.
        void* var = GetVariablePointer(&room);
        // Zero filled, so a ped without an interior link gives the script a blank name instead of
        // leaving old text in the variable. All eight bytes may be letters, so the copy is by size
        // and does not rely on a terminator.
        char name[8] = {};
        if (ped && ped->interiorLink)
            std::memcpy(name, ped->interiorLink->name, sizeof name);
        // The clamp keeps the copy within both buffers: a room of 4 copies 4 bytes, 16 copies 8,
        // and a negative room copies none.
        if (var)
            std::memcpy(var, name, static_cast<size_t>(std::clamp(room, 0, static_cast<int32_t>(sizeof name))));
        return 0;
    }
    case 2380: {
        ReadParameters(1);
        const CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i);
        const CInteriorLinkMarker* marker = ped ? ped->interiorLink : nullptr;
        // A missing ped and a ped without a marker are treated alike: the four result variables
        // are passed over and keep their values.
        if (!marker) {
            SkipResultVariables(4);
            return 0;
        }
        // The point comes from the linked marker's exit, not from the ped's own marker. Without a
        // link the centre of the ped's own marker is used, with a heading of 0.
        if (const CInteriorLinkMarker* link = marker->link) {
            ScriptParams[0].f = link->exitX;
            ScriptParams[1].f = link->exitY;
            ScriptParams[2].f = link->exitZ;
            // The heading is scaled from degrees, so the script receives radians.
            ScriptParams[3].f = link->exitHeading * kBlock23DegreesToRadians;
        } else {
            const CVec3 middle = marker->Centre();
            ScriptParams[0].f = middle.x;
            ScriptParams[1].f = middle.y;
            ScriptParams[2].f = middle.z;
            ScriptParams[3].f = 0.0f;
        }
        WriteParameters(4);
        return 0;
    }
    case 2381: {
        ReadParameters(1);
        const CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i);
        UpdateCompareFlag(ped && ped->IsSpeaking());
        return 0;
    }
    case 2382:
        ReadParameters(2);
        if (CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i))
            ped->MuteSpeech(ScriptParams[1].i != 0);
        return 0;
    case 2383:
        ReadParameters(1);
        if (CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i))
            ped->UnmuteSpeech();
        return 0;
    case 2384:
        ReadParameters(4);
        CTripSkip::Offer(false, nullptr, false, ScriptParams[0].f, ScriptParams[1].f, ScriptParams[2].f,
                         ScriptParams[3].f);
        return 0;
    case 2385:
        CTripSkip::Cancel(0);
        return 0;
    case 2386:
        ReadParameters(1);
        CAudioSystem::PreloadMissionTrack(ScriptParams[0].i);
        return 0;
    case 2387:
        ScriptParams[0].i = CAudioSystem::IsMissionTrackPlaying();
        WriteParameters(1);
        return 0;
    case 2388:
        CAudioSystem::PlayMissionTrack(true);
        return 0;
    case 2389:
        CAudioSystem::StopMissionTrack();
        return 0;
    case 2390:
        ScriptParams[0].i = CStatTracker::GetRecruitLevel();
        WriteParameters(1);
        return 0;
    case 2392:
    case 2393:
    case 2394: {
        // The three commands have the same operands and result; they differ in the model, the
        // pickup kind and the statistic they hand to Block23CollectablePickup.
        ReadParameters(3);
        const CPickupSpecialModels& models = CPickupManager::ms_models;
        const float x = ScriptParams[0].f, y = ScriptParams[1].f, z = ScriptParams[2].f;
        if (op == 2392)
            ScriptParams[0].i =
                Block23CollectablePickup(models.camerapickup, kBlock23PhotoPickupKind, kBlock23PhotoStat, x, y, z);
        else if (op == 2393)
            ScriptParams[0].i = Block23CollectablePickup(models.horseshoe, kBlock23SeriesPickupKind,
                                                         kBlock23HorseshoeStat, x, y, z);
        else
            ScriptParams[0].i =
                Block23CollectablePickup(models.oyster, kBlock23SeriesPickupKind, kBlock23OysterStat, x, y, z);
        WriteParameters(1);
        return 0;
    }
    case 2395: {
        ReadParameters(1);
        const CObjectEntity* object = CEntityPools::ObjectFromHandle(ScriptParams[0].i);
        // Also false when the handle finds no object, so a false answer alone does not prove that
        // the object is at rest.
        UpdateCompareFlag(object && !object->HasFlag(ENTITY_FLAG_AT_REST_MASK));
        return 0;
    }
    case 2396: {
        ReadParameters(12);
        const ScriptParam* p = ScriptParams;
        // Operands 6, 8 and 9 are whole numbers in the script and must be read as integers and
        // then converted. Reading them as floats would reinterpret their bits: an integer 255
        // would come out as almost zero.
        const CFxParticleParams params(static_cast<float>(p[6].i), p[7].f, static_cast<float>(p[8].i),
                                       static_cast<float>(p[9].i), p[10].f, kBlock23ParticleLifeScale, p[11].f);
        // The particle goes out through an effect that was created beforehand; if that effect is
        // not there, the command does nothing.
        if (CFxEffectInstance* emitter = CFxSystem::PreCreated(CFxSystem::FX_SMOKE_HUGE))
            emitter->EmitParticle(CVec3(p[0].f, p[1].f, p[2].f), CVec3(p[3].f, p[4].f, p[5].f), params, 0, 0.0f,
                                  -1.0f, kBlock23ParticleLight, kBlock23ParticleThreshold);
        return 0;
    }
    case 2397: {
        ReadParameters(1);
        const CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i);
        UpdateCompareFlag(ped && ped->HasPedFlag(kBlock23PedFlag35));
        return 0;
    }
    case 2398: {
        ReadParameters(4);
        // The cast gives null both for a handle without a vehicle and for a vehicle that is not a
        // CCarEntity, so one test below covers both.
        auto* car = dynamic_cast<CCarEntity*>(CEntityPools::VehicleFromHandle(ScriptParams[0].i));
        const int32_t door = ScriptParams[1].i;
        const auto state = static_cast<uint8_t>(ScriptParams[2].i);
        const float amount = ScriptParams[3].f;
        if (!car || door < 0)
            return 0;
        if (door < kBlock23DoorCount) {
            // A negative amount leaves doors 0 to 5 as they are, state included.
            if (amount >= 0.0f) {
                car->doors[door].Open(amount);
                // The new state is stored before ShowDoorDamage is called for the same door.
                car->damageState.SetDoorState(door, state);
                car->ShowDoorDamage(door, 0);
            }
        } else {
            car->extraSwingPart.Open(amount);
            // The extra door keeps its state in its own part, as damageState is addressed here
            // only with door numbers 0 to 5.
            car->extraSwingPart.stopState = state;
        }
        return 0;
    }
    case 2399: {
        ReadParameters(2);
        const auto* car = dynamic_cast<const CCarEntity*>(CEntityPools::VehicleFromHandle(ScriptParams[0].i));
        const int32_t door = ScriptParams[1].i;
        // A negative door must be caught here, because it would pass the upper bound check below
        // and index in front of the doors array.
        if (!car || door < 0) {
            SkipResultVariables(1);
            return 0;
        }
        // Door 5 reads the last ordinary door, while 6 and anything above it read the extra one,
        // matching how opcode 2398 opens them.
        ScriptParams[0].f =
            door < kBlock23DoorCount ? car->doors[door].OpenRatio() : car->extraSwingPart.OpenRatio();
        WriteParameters(1);
        return 0;
    }
    default:
        // The other opcodes of the block read nothing and do nothing.
        return 0;
    }
}
