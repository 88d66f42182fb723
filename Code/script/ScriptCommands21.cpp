/*
 * Runs a block of script commands, from opcode 2100 up to 2199, on behalf of a script thread, with
 * one switch case or shared case group per command. A case pulls its operands out of the script
 * into the shared ScriptParams array, turns handles into pool entities and then changes or queries
 * the game. Results go back through the same array with WriteParameters, through the compare flag
 * for yes-or-no questions, or straight into a script variable. Because each read refills
 * ScriptParams from index 0, a value needed after a second read has to be copied out first.
 */
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "Code/Core/EntityPools.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/NameKey.h"
#include "Code/Core/PlacementMatrix.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/TimeOfDay.h"
#include "Code/Core/WorldGrid.h"
#include "Code/Core/ZoneMap.h"
#include "Code/ai/EventScriptOrder.h"
#include "Code/ai/GlobalEventQueue.h"
#include "Code/ai/PedMind.h"
#include "Code/ai/PedSquad.h"
#include "Code/camera/GameCamera.h"
#include "Code/gameplay/GangWarManager.h"
#include "Code/gameplay/InteriorLinkMarkers.h"
#include "Code/gameplay/OnscreenCounters.h"
#include "Code/gameplay/Shops.h"
#include "Code/hud/RadarMap.h"
#include "Code/input/ControlPad.h"
#include "Code/objects/InteriorManager.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/paths/CarRecordings.h"
#include "Code/paths/TrafficControl.h"
#include "Code/peds/Outfit.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/AnimBlendAssociation.h"
#include "Code/scene/AnimClip.h"
#include "Code/scene/ClumpAnimOps.h"
#include "Code/scene/EntityClump.h"
#include "Code/script/ScriptBrains.h"
#include "Code/script/ScriptEngine.h"
#include "Code/script/ScriptSwitch.h"
#include "Code/script/ScriptThread.h"
#include "Code/script/StreamedScriptStore.h"
#include "Code/tasks/ApproachAndFollowTasks.h"
#include "Code/tasks/CoupleTasks.h"
#include "Code/tasks/HitReactionTasks.h"
#include "Code/tasks/HoldStillTasks.h"
#include "Code/tasks/TaskLists.h"
#include "Code/vehicles/HandlingData.h"
#include "Code/vehicles/VehicleEntity.h"
#include "Code/worldfx/EnvironmentCycle.h"
#include "Code/worldfx/FxCore.h"
#include "Code/worldfx/WeatherFlashes.h"

namespace {

constexpr float kBlock21Pi = 3.1415927f;
// Operand buffers: labels 8 bytes, strings 16.
constexpr int32_t kBlock21LabelSize = 8;
// The buffers are declared one byte larger than this and zero-filled, so a label that uses all 16
// characters still ends in a zero byte.
constexpr int32_t kBlock21StringSize = 16;
// Speeds are kept per 1/50 s step.
constexpr float kBlock21StepsPerSecond = 50.0f;
// The flag bits the commands set and clear.
constexpr uint64_t kBlock21VehicleFlag2126 = 1ull << 42;
constexpr uint8_t kBlock21VehicleFlagC2130 = 1u << 4;
constexpr int32_t kBlock21PedFlag2134 = 24;
constexpr int32_t kBlock21PedFlag2174 = 64 + 9;
constexpr int32_t kBlock21PedFlag2175 = 64 + 14;
// The entity masks are 64 bits wide on purpose: the clearing branches use their complement, which
// then drops one bit and keeps all others. A 32-bit unsigned mask, complemented and widened, would
// also wipe the upper half of a 64-bit flag word.
constexpr uint64_t kBlock21EntityFlag2165 = 1ull << 22;
constexpr uint64_t kBlock21EntityFlag2189 = 1ull << 0;
constexpr uint32_t kBlock21GrabbableObject = 0x20;
constexpr uint16_t kBlock21MarkerFlag2148 = 0x100;
// The dying order of a ped that a command has damaged to death.
constexpr int32_t kBlock21DyingAnim = 15;
constexpr float kBlock21DyingBlend = 4.0f;
constexpr int32_t kBlock21OrderMode = 3;
// The walk beside another ped.
constexpr float kBlock21AlongsideDistance = 10.0f;
// The pad lock the script-disable command sets.
constexpr int32_t kBlock21PadLock = 0;
// A ped's blip: entity kind 2, colour 1, display 3, scale 3.
constexpr int32_t kBlock21BlipKind = 2;
constexpr uint32_t kBlock21BlipColour = 1;
constexpr int32_t kBlock21BlipDisplay = 3;
constexpr int32_t kBlock21BlipScale = 3;
constexpr int32_t kBlock21BrainKind = 5;
constexpr int32_t kBlock21NearestCount = 16;
// The switch's start reads 7 case pairs, each continuation 9.
constexpr int32_t kBlock21SwitchStartPairs = 7;
// A start spends 4 operands on its header and 14 on pairs, a continuation spends 18 on pairs, so
// both commands carry 18 operands. A switch with 20 cases therefore needs the start and two
// continuations: 7 + 9 + 9 gives room for 25.
constexpr int32_t kBlock21SwitchMorePairs = 9;

// Script angles are in degrees and engine angles in radians, so 90 becomes about 1.5708. Zero
// stays exactly zero, which the compare in opcode 2145 depends on.
float Block21Radians(float degrees) { return degrees * kBlock21Pi / 180.0f; }

// The named animation playing on the object's clump, or null.
CAnimBlendAssociation* Block21ObjectAnim(int32_t handle, const char* anim)
{
    const SgClump* clump = ClumpOf(CEntityPools::ObjectFromHandle(handle));
    CAnimBlendAssociation* association = clump ? AnimClumpFindAssociationByName(clump, anim) : nullptr;
    // An association without a clip counts as not playing, because callers read clip->length with
    // no further check.
    return association && association->clip ? association : nullptr;
}

// z at or below -100 stands for the ground under (x, y).
float Block21GroundedZ(float x, float y, float z) { return z <= -100.0f ? CWorldGrid::GroundHeightAt(x, y) : z; }

// The nearest of the candidates that `accept` takes, measured in 3-D from the centre and strictly nearer than twice
// the radius or any nearer one before it; null when none.
template <typename Accept>
CWorldEntity* Block21Nearest(CWorldEntity* const* found, int32_t count, const CVec3& centre, float radius,
                             const Accept& accept)
{
    CWorldEntity* best = nullptr;
    // The bound starts at the diameter, not the radius: with radius 5, a candidate 9 away can win
    // and one exactly 10 away cannot. A radius of 0 lets nothing through, as no distance is below
    // 0.
    float bestDistance = 2.0f * radius;
    for (int32_t i = 0; i < count; ++i) {
        CWorldEntity* e = found[i];
        // Null entries are skipped before accept runs, so the predicates may dereference their
        // argument.
        if (!e || !accept(e))
            continue;
        const float distance = (e->GetPosition() - centre).Length();
        // The strict compare keeps the earlier entry when two are equally far, so the order of the
        // found array settles ties.
        if (distance < bestDistance) {
            best = e;
            bestDistance = distance;
        }
    }
    return best;
}

// The ped takes damage: with armourFirst the armour absorbs what it can; at no health left it is ordered to die.
void Block21DamagePed(CPedEntity* ped, int32_t amount, bool armourFirst)
{
    float rest = static_cast<float>(amount);
    if (armourFirst) {
        // With armour 20, a hit of 15 leaves armour 5 and health untouched. A hit of 30 empties
        // the armour and passes the remaining 10 on to health.
        if (rest <= ped->armour) {
            ped->armour -= rest;
            rest = 0.0f;
        } else {
            rest -= ped->armour;
            ped->armour = 0.0f;
        }
    }
    ped->health -= rest;
    if (ped->health > 0.0f)
        return;
    // Health is pinned to 0 so that overkill never leaves a negative value. This comes before the
    // mind check, so a ped without a mind still ends at 0 health, just without an order to die.
    ped->health = 0.0f;
    if (!ped->mind)
        return;
    // Death is not carried out here: the dying task is wrapped in a script order and posted to the
    // ped's event queue, so the ped's own mind takes it up.
    if (CTask* dying = new CTaskComplexDying(0, 0, kBlock21DyingAnim, 0, 0, 0, 0, kBlock21DyingBlend, 0.0f))
        ped->mind->eventQueue.Post(CEventScriptOrder(kBlock21OrderMode, dying, 0), 0);
}

} // namespace

int8_t CScriptThread::HandleOpcodeBlock21(int32_t op)
{
    switch (op) {
    case 2100: {
        ReadParameters(2);
        CCameraView& view = CGameCamera::ActiveView();
        view.scriptValues[0] = ScriptParams[0].f;
        view.scriptValues[1] = ScriptParams[1].f;
        // The time is stored with the two values, so a reader can tell how old they are in game
        // time.
        view.scriptValuesTime = CFrameClock::gameTimeMs;
        return 0;
    }
    case 2101:
        ScriptParams[0].i = CTimeOfDay::day;
        ScriptParams[1].i = CTimeOfDay::month;
        WriteParameters(2);
        return 0;
    case 2102:
    case 2103:
    case 2105:
    case 2106: {
        // These four commands begin with the same operands, an object handle and an animation
        // name. Opcodes 2103 and 2105 only ask and return early; 2102 and 2106 have one more
        // operand to read.
        ReadParameters(1);
        const int32_t handle = ScriptParams[0].i;
        char anim[kBlock21StringSize + 1] = {};
        ReadTextLabel(anim, kBlock21StringSize);
        if (op == 2103) {
            const SgClump* clump = ClumpOf(CEntityPools::ObjectFromHandle(handle));
            UpdateCompareFlag(clump && AnimClumpHasState(clump) && Block21ObjectAnim(handle, anim));
            return 0;
        }
        CAnimBlendAssociation* playing = Block21ObjectAnim(handle, anim);
        if (op == 2105) {
            // Progress is reported as a fraction of the clip: 1.5 into a clip of length 3 gives
            // 0.5. No animation, or a clip of length 0, gives 0, which also avoids a division by
            // zero.
            const float length = playing ? playing->clip->length : 0.0f;
            ScriptParams[0].f = playing && length > 0.0f ? playing->currentTime / length : 0.0f;
            WriteParameters(1);
            return 0;
        }
        // This read overwrites the handle in ScriptParams[0], which is why the handle was copied
        // and the animation looked up beforehand. It runs even when nothing is playing, so the
        // operand is still taken from the script. Opcode 2102 uses the value as a speed, 2106 as a
        // fraction of the clip: 0.25 of a clip of length 4 sets the time to 1.
        ReadParameters(1);
        if (playing && op == 2102)
            playing->speed = ScriptParams[0].f;
        else if (playing)
            playing->SetCurrentTime(ScriptParams[0].f * playing->clip->length);
        return 0;
    }
    case 2108: {
        ReadParameters(4);
        // Scripts give speed per second while the ped stores it per step, so 5 becomes 0.1. Opcode
        // 2109 multiplies by the same 50 to hand back 5.
        if (CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i))
            ped->moveSpeed = CVec3(ScriptParams[1].f, ScriptParams[2].f, ScriptParams[3].f) / kBlock21StepsPerSecond;
        return 0;
    }
    case 2109: {
        ReadParameters(1);
        const CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i);
        // A handle that finds no ped still yields three results, all zero, so the script's
        // variables are always written.
        const CVec3 speed = ped ? ped->moveSpeed * kBlock21StepsPerSecond : CVec3(0.0f, 0.0f, 0.0f);
        ScriptParams[0].f = speed.x;
        ScriptParams[1].f = speed.y;
        ScriptParams[2].f = speed.z;
        WriteParameters(3);
        return 0;
    }
    case 2110: {
        ReadParameters(4);
        CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i);
        if (!ped)
            return 0;
        const float ax = Block21Radians(ScriptParams[1].f);
        const float ay = Block21Radians(ScriptParams[2].f);
        const float az = Block21Radians(ScriptParams[3].f);
        // The ped is taken out of the world grid while its placement changes and put back
        // afterwards. The early return for a missing ped comes before this, so the two calls stay
        // paired.
        CWorldGrid::RemoveEntity(ped);
        if (ped->m_matrix) {
            // The position is saved before the matrix is rebuilt and restored after it, so the
            // command turns the ped without moving it.
            const CVec3 at = ped->m_matrix->position;
            ped->m_matrix->MakeRotationXYZ(ax, ay, az);
            ped->m_matrix->position = at;
        } else {
            // Without a matrix the placement holds just a heading, so the z angle is applied and
            // the x and y angles have no effect.
            ped->m_placement.heading = az;
        }
        CWorldGrid::AddEntity(ped);
        return 0;
    }
    case 2111: {
        ReadParameters(1);
        const CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[0].i);
        // The z part of the up axis is 1 for an upright vehicle, 0 for one on its side and -1 for
        // one on its roof. A missing vehicle or matrix reports 1, the same as upright.
        ScriptParams[0].f = vehicle && vehicle->m_matrix ? vehicle->m_matrix->up.z : 1.0f;
        WriteParameters(1);
        return 0;
    }
    case 2112:
    case 2113:
    case 2131:
    case 2168: {
        ReadParameters(2);
        CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[0].i);
        if (!vehicle)
            return 0;
        const int32_t value = ScriptParams[1].i;
        // The first three targets are single bytes, so just the low 8 bits of the operand survive:
        // 257 is stored as 1. Opcode 2168 keeps the whole integer.
        if (op == 2112)
            vehicle->m_area = static_cast<uint8_t>(value);
        else if (op == 2113)
            vehicle->scriptByteB = static_cast<uint8_t>(value);
        else if (op == 2131)
            vehicle->scriptByteA = static_cast<uint8_t>(value);
        else
            vehicle->scriptIntegerD = value;
        return 0;
    }
    case 2114:
        ReadParameters(1);
        ScriptParams[0].i = CZoneMap::currentRegion;
        WriteParameters(1);
        return 0;
    case 2115: {
        ReadParameters(3);
        const CZone* zone = CZoneMap::FindZone(CVec3(ScriptParams[0].f, ScriptParams[1].f, ScriptParams[2].f), true);
        int32_t room = 0;
        // GetVariablePointer reports through room how many bytes the destination holds. The copy
        // is limited to that and to 8, so a smaller variable is not overrun; no terminator is
        // added after a name that fills the space.
        void* var = GetVariablePointer(&room);
        std::memcpy(var, zone->name, static_cast<size_t>(std::min(room, kBlock21LabelSize)));
        return 0;
    }
    case 2116:
    case 2117:
    case 2118:
    case 2119:
        // Only the first byte is looked at: the flag is true when the string variable is empty.
        UpdateCompareFlag(*static_cast<const char*>(GetVariablePointer()) == 0);
        return 0;
    case 2125:
        ReadParameters(1);
        CInteriorManager::SetPedsEnabled(ScriptParams[0].i != 0);
        return 0;
    case 2126:
    case 2130: {
        ReadParameters(2);
        CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[0].i);
        if (!vehicle)
            return 0;
        const bool on = ScriptParams[1].i != 0;
        // Opcode 2126 goes through the vehicle's flag setter, while 2130 edits one bit of a byte
        // by hand: 0x03 becomes 0x13 when switched on, and the other bits keep their values either
        // way.
        if (op == 2126)
            vehicle->SetVehicleFlag(kBlock21VehicleFlag2126, on);
        else
            vehicle->scriptFlagByteC = static_cast<uint8_t>(on ? vehicle->scriptFlagByteC | kBlock21VehicleFlagC2130
                                                               : vehicle->scriptFlagByteC & ~kBlock21VehicleFlagC2130);
        return 0;
    }
    case 2128:
        ReadParameters(2);
        // The first handle picks the ped that receives the task, the second the ped whose
        // footsteps it follows.
        GivePedTask(ScriptParams[0].i,
                    new CTaskComplexFollowPedFootsteps(CEntityPools::PedFromHandle(ScriptParams[1].i)), op);
        return 0;
    case 2129: {
        ReadParameters(3);
        if (CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i))
            Block21DamagePed(ped, ScriptParams[1].i, ScriptParams[2].i != 0);
        return 0;
    }
    case 2132:
    case 2149:
        // These two opcodes read no operands and are the sole ones here to return -1; every other
        // path returns 0.
        return -1;
    case 2133: {
        ReadParameters(4);
        // A handle of -1 means the question is asked without a particular source ped, so the
        // lookup is skipped and null is passed on.
        const CPedEntity* source = ScriptParams[0].i == -1 ? nullptr : CEntityPools::PedFromHandle(ScriptParams[0].i);
        const CVec3 point(ScriptParams[1].f, ScriptParams[2].f, ScriptParams[3].f);
        ScriptParams[0].f = CGlobalEventQueue::Instance()->SoundLevelAt(source, point);
        WriteParameters(1);
        return 0;
    }
    case 2134:
    case 2139:
    case 2174:
    case 2175: {
        ReadParameters(2);
        const bool value = ScriptParams[1].i != 0;
        // For opcode 2139, -1 names no ped to change directly, so the setting travels as a task
        // instead. This has to come before the lookup, whose null result would end the command.
        if (op == 2139 && ScriptParams[0].i == -1) {
            GivePedTask(-1, new CTaskSimpleSetNoTaunts(value ? 1 : 0), op);
            return 0;
        }
        CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i);
        if (!ped)
            return 0;
        // Opcodes 2134 and 2174 store the opposite of their operand, so a script's 1 clears the
        // flag and 0 sets it. Opcodes 2139 and 2175 store it as given.
        if (op == 2134)
            ped->SetPedFlag(kBlock21PedFlag2134, !value);
        else if (op == 2139)
            ped->SetPedFlag(PED_FLAG_NO_TAUNTS, value);
        else if (op == 2174)
            ped->SetPedFlag(kBlock21PedFlag2174, !value);
        else
            ped->SetPedFlag(kBlock21PedFlag2175, value);
        return 0;
    }
    case 2136:
        ReadParameters(3);
        CGameCamera::scriptAngleLimits[0] = Block21Radians(ScriptParams[1].f);
        CGameCamera::scriptAngleLimits[1] = Block21Radians(ScriptParams[2].f);
        return 0;
    case 2137:
        ReadParameters(2);
        GivePedTask(ScriptParams[0].i,
                    new CTaskComplexWalkAlongside(CEntityPools::PedFromHandle(ScriptParams[1].i),
                                                  kBlock21AlongsideDistance),
                    op);
        return 0;
    case 2138: {
        ReadParameters(4);
        const int32_t model = CScriptEngine::ModelOperand(ScriptParams[0].i);
        // The model check comes first, so an operand that resolves to no model makes the flag
        // false without a car being requested.
        UpdateCompareFlag(model >= 0 && CTrafficControl::CreateCarDrivingTo(model, ScriptParams[1].f,
                                                                            ScriptParams[2].f, ScriptParams[3].f) != 0);
        return 0;
    }
    case 2142: {
        ReadParameters(2);
        if (CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[0].i))
            CCarRecordings::StartPlayback(vehicle, ScriptParams[1].i, false, true);
        return 0;
    }
    case 2144: {
        ReadParameters(2);
        CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i);
        if (!ped)
            return 0;
        ped->m_area = static_cast<uint8_t>(ScriptParams[1].i);
        // A nonzero area needs nothing more. Going back to area 0 also resets the ped's interior
        // timer, and for a player the interior lighting and extra colours, which are global and so
        // must not be cleared for other peds.
        if (ScriptParams[1].i != 0)
            return 0;
        ped->interiorTimer = 0;
        if (ped->IsPlayerType()) {
            CScriptEngine::interiorLighting = 0;
            CEnvironmentCycle::ClearExtraColours(0);
        }
        return 0;
    }
    case 2145:
        ReadParameters(1);
        UpdateCompareFlag(CGameCamera::scriptAngleLimits[1] == 0.0f);
        return 0;
    case 2148: {
        ReadParameters(4);
        const int32_t found =
            CInteriorLinkMarkers::FindNearest(CVec3(ScriptParams[0].f, ScriptParams[1].f, 0.0f), -1, ScriptParams[2].f);
        const CInteriorLinkMarker* marker = CInteriorLinkMarkers::GetMarker(found);
        if (!marker)
            return 0;
        const bool on = ScriptParams[3].i != 0;
        // A marker and the one it links to get the same flag value, so both ends of the link
        // agree. A marker without a link is changed alone.
        CInteriorLinkMarkers::SetFlagsByIndex(found, kBlock21MarkerFlag2148, on);
        if (marker->link)
            CInteriorLinkMarkers::SetFlagsByIndex(CInteriorLinkMarkers::IndexOf(marker->link), kBlock21MarkerFlag2148,
                                                  on);
        return 0;
    }
    case 2150: {
        ReadParameters(4);
        const CVec3 centre(ScriptParams[0].f, ScriptParams[1].f, ScriptParams[2].f);
        const float radius = ScriptParams[3].f;
        CWorldEntity* found[kBlock21NearestCount] = {};
        int16_t count = 0;
        CWorldGrid::GatherInRadius(centre, radius, false, &count, kBlock21NearestCount, found, false, false, false,
                                   true, false);
        const CWorldEntity* nearest = Block21Nearest(found, count, centre, radius, [](const CWorldEntity* e) {
            // The type test must stay in front of the cast: the flags may be read as an object's
            // only once the entity is known to be one.
            return e->GetType() == ENTITY_TYPE_OBJECT &&
                   (static_cast<const CObjectEntity*>(e)->objectFlags & kBlock21GrabbableObject) != 0;
        });
        ScriptParams[0].i = nearest ? CEntityPools::ObjectHandle(static_cast<const CObjectEntity*>(nearest)) : -1;
        WriteParameters(1);
        return 0;
    }
    case 2151:
        ReadParameters(1);
        UpdateCompareFlag(CInteriorManager::IsKindActive(ScriptParams[0].i));
        return 0;
    case 2152:
    case 2153:
    case 2155:
    case 2156:
        // The pointer is dropped, but the call still takes the variable operand out of the script,
        // so that the next command is read from the right place.
        GetVariablePointer();
        return 0;
    case 2161:
    case 2162: {
        int32_t pairs = kBlock21SwitchMorePairs;
        if (op == 2161) {
            // The four header operands are handed to Open before the pairs are read, because the
            // next read overwrites them. If Open refuses, the command stops with a script error
            // and collects no pairs.
            ReadParameters(4);
            if (!CScriptSwitch::Open(ScriptParams[0].i, ScriptParams[1].i, ScriptParams[2].i, ScriptParams[3].i)) {
                ScriptError("a switch with a case count outside 1 to 75");
                return 0;
            }
            pairs = kBlock21SwitchStartPairs;
        } else if (CScriptSwitch::valuesToCollect == 0) {
            ScriptError("switch cases without a switch");
            return 0;
        }
        ReadParameters(static_cast<int16_t>(2 * pairs));
        // The array is sized for a continuation, 18 integers. A start fills just the first 14, so
        // Collect must be given the pair count and the rest must not be read.
        int32_t values[2 * kBlock21SwitchMorePairs];
        for (int32_t i = 0; i < 2 * pairs; ++i)
            values[i] = ScriptParams[i].i;
        int32_t label = 0;
        // The thread jumps only when Collect reports that it has a label. Until then execution
        // carries on with the following command, normally the next batch of cases.
        if (CScriptSwitch::Collect(values, pairs, &label))
            JumpTo(label);
        return 0;
    }
    case 2163:
        ReadParameters(1);
        CCarRecordings::ReleaseIfUnused(ScriptParams[0].i);
        return 0;
    case 2164: {
        char name[kBlock21LabelSize + 1] = {};
        ReadTextLabel(name, kBlock21LabelSize);
        ReadParameters(1);
        const int32_t zone = CZoneMap::FindZoneIndexByName(name, 2);
        // The capacity serves as the marker for "no record": an unknown zone name and a zone
        // without zone info both fail the check below and change nothing.
        const uint16_t info = zone >= 0 ? CZoneMap::navZones[zone].infoIndex : CZoneMap::kInfoCapacity;
        if (info >= CZoneMap::kInfoCapacity)
            return 0;
        CZoneInfo& record = CZoneMap::zoneInfos[info];
        // The operand's low 4 bits replace bits 8 to 11 of the flags and leave the rest alone.
        // With flags 0x1234 and operand 5 the result is 0x1534; an operand of 17 is cut to 1.
        const uint16_t bits = static_cast<uint16_t>((ScriptParams[0].i & 15) << 8);
        record.SetFlags(static_cast<uint16_t>((record.GetFlags() & ~0x0F00u) | bits));
        return 0;
    }
    case 2165: {
        ReadParameters(2);
        if (CObjectEntity* object = CEntityPools::ObjectFromHandle(ScriptParams[0].i))
            object->m_flags = ScriptParams[1].i != 0 ? object->m_flags | kBlock21EntityFlag2165
                                                     : object->m_flags & ~kBlock21EntityFlag2165;
        return 0;
    }
    case 2166: {
        ReadParameters(8);
        const ScriptParam* p = ScriptParams;
        CWeatherFlashes::Start(p[6].i, p[7].i, false, CVec3(p[0].f, p[1].f, p[2].f), CVec3(p[3].f, p[4].f, p[5].f));
        return 0;
    }
    case 2169:
        ReadParameters(1);
        CGangWarManager::SetEnabled(ScriptParams[0].i != 0);
        return 0;
    case 2170:
        UpdateCompareFlag(CGangWarManager::IsActive());
        return 0;
    case 2171: {
        ReadParameters(1);
        // The player number is saved here because the later read for the body part reuses
        // ScriptParams[0].
        const int32_t player = ScriptParams[0].i;
        char texture[kBlock21StringSize + 1] = {};
        char model[kBlock21StringSize + 1] = {};
        ReadTextLabel(texture, kBlock21StringSize);
        ReadTextLabel(model, kBlock21StringSize);
        ReadParameters(1);
        const int32_t part = ScriptParams[0].i;
        // Only the outfit's body parts.
        COutfit* outfit = CPlayerRecord::Get(player).playerData.outfit;
        if (outfit && part >= 0 && part < COutfit::kTextureParts)
            outfit->SetPart(texture, model, part);
        // The purchase is recorded under the texture's name key, whether or not the outfit was
        // changed above.
        CShops::SetBought(static_cast<int32_t>(NameKeyUpperCase(texture)));
        return 0;
    }
    case 2172:
        CShops::LeaveShop();
        return 0;
    case 2173: {
        ReadParameters(2);
        const int32_t squad = CScriptEngine::HandleToIndex(ScriptParams[0].i, 8);
        // The range check covers both a handle that gives a negative index and one beyond the last
        // squad. A sequence operand of -1 is stored as it is, without being treated as a handle.
        if (squad >= 0 && squad < CPedSquad::kSquads)
            CPedSquad::defaultTaskSequence[squad] =
                ScriptParams[1].i == -1 ? -1 : CScriptEngine::HandleToIndex(ScriptParams[1].i, 4);
        return 0;
    }
    case 2177: {
        ReadParameters(2);
        const int32_t pad = ScriptParams[0].i;
        // The lock is the inverse of the operand: 0 sets it to 1 and any other value releases it.
        // Pads other than 0 and 1 are ignored.
        if (pad == 0 || pad == 1)
            CControlPad::ForPlayer(pad)->scriptLocks[kBlock21PadLock] = ScriptParams[1].i == 0 ? 1 : 0;
        return 0;
    }
    case 2179: {
        ReadParameters(3);
        const int32_t slot = CScriptEngine::HandleToIndex(ScriptParams[0].i, 1);
        // A negative slot must not index the array, so it becomes a null effect, and the
        // attachment is made only when effect and ped both exist.
        CFxEffectInstance* effect = slot >= 0 ? CScriptEngine::effectInstances[slot] : nullptr;
        CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[1].i);
        if (effect && ped)
            effect->AttachToBone(ped, ScriptParams[2].i);
        return 0;
    }
    case 2180: {
        ReadParameters(1);
        const int32_t slot = CStreamedScriptStore::FindByName(ScriptParams[0].i);
        char name[kBlock21LabelSize + 1] = {};
        ReadTextLabel(name, kBlock21LabelSize);
        CScriptBrains::AddNamedBrain(slot, name, kBlock21BrainKind);
        return 0;
    }
    case 2183: {
        ReadParameters(3);
        if (CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i)) {
            ped->scriptAimLimitValue = static_cast<int16_t>(ScriptParams[1].i);
            ped->scriptAimLimitAngle = Block21Radians(ScriptParams[2].f);
        }
        return 0;
    }
    case 2184: {
        ReadParameters(1);
        const int32_t handle = ScriptParams[0].i;
        int32_t blip = -1;
        // The lookup only confirms that the ped exists, since the blip is tied to the handle. If
        // it does not, the script receives -1.
        if (CEntityPools::PedFromHandle(handle)) {
            blip = CRadarMap::AddBlipForEntity(kBlock21BlipKind, handle, kBlock21BlipColour, kBlock21BlipDisplay,
                                               nullptr);
            CRadarMap::SetBlipScale(blip, kBlock21BlipScale);
        }
        ScriptParams[0].i = blip;
        WriteParameters(1);
        return 0;
    }
    case 2185: {
        ReadParameters(1);
        CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i);
        CVec3 at(0.0f, 0.0f, 0.0f);
        // A ped in a vehicle reports the vehicle's position, and one on foot the world position of
        // bone 1. With no ped the result stays (0, 0, 0).
        if (ped && ped->IsInVehicle() && ped->vehicle)
            at = ped->vehicle->GetPosition();
        else if (ped)
            ped->BoneWorldPosition(at, 1, false);
        ScriptParams[0].f = at.x;
        ScriptParams[1].f = at.y;
        ScriptParams[2].f = at.z;
        WriteParameters(3);
        return 0;
    }
    case 2186:
        PlayNamedAnimTaskHelper(op);
        return 0;
    case 2187: {
        ReadParameters(2);
        CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[0].i);
        if (!vehicle || !vehicle->handling)
            return 0;
        float h = vehicle->handling->value3;
        // A value above 0.01 is scaled down by 2000, while a smaller one is used as it stands. For
        // example, 2 becomes 0.001, and an operand of 1.5 then gives a resistance of 0.0015; 0.005
        // would not be scaled.
        if (h > 0.01f)
            h = h * 0.5f / 1000.0f;
        vehicle->m_airResistance = ScriptParams[1].f * h;
        return 0;
    }
    case 2188: {
        ReadParameters(4);
        if (CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[0].i))
            CTrafficControl::TeleportVehicle(vehicle, 0, false, ScriptParams[1].f, ScriptParams[2].f,
                                             ScriptParams[3].f);
        return 0;
    }
    case 2189: {
        ReadParameters(6);
        const CVec3 centre(ScriptParams[0].f, ScriptParams[1].f,
                           Block21GroundedZ(ScriptParams[0].f, ScriptParams[1].f, ScriptParams[2].f));
        const float radius = ScriptParams[3].f;
        const int32_t model = CScriptEngine::ModelOperand(ScriptParams[4].i);
        if (model < 0)
            return 0;
        CWorldEntity* found[kBlock21NearestCount] = {};
        int16_t count = 0;
        CWorldGrid::GatherModelInRadius(model, centre, false, &count, kBlock21NearestCount, found, true, false, false,
                                        true, true, radius);
        // The gather has already filtered by model, so every candidate is accepted and distance
        // alone decides. Just one entity has its flag changed, even if several of the same model
        // are in range.
        CWorldEntity* nearest = Block21Nearest(found, count, centre, radius, [](const CWorldEntity*) { return true; });
        if (nearest)
            nearest->m_flags = ScriptParams[5].i != 0 ? nearest->m_flags | kBlock21EntityFlag2189
                                                      : nearest->m_flags & ~kBlock21EntityFlag2189;
        return 0;
    }
    case 2190:
        CTimeOfDay::ShiftDay(true);
        return 0;
    case 2192: {
        // The counter's variable comes first in the script, so its offset has to be fetched before
        // the threshold is read.
        const uint16_t variable = GetGlobalVarOffset();
        ReadParameters(1);
        COnscreenCounters::SetTimerBeepThreshold(variable, static_cast<uint32_t>(ScriptParams[0].i));
        return 0;
    }
    case 2195: {
        ReadParameters(2);
        CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[0].i);
        CVehicleEntity* tower = CEntityPools::VehicleFromHandle(ScriptParams[1].i);
        if (vehicle && tower)
            vehicle->AttachToTower(tower, true);
        return 0;
    }
    case 2199: {
        ReadParameters(2);
        const CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[0].i);
        const CObjectEntity* object = CEntityPools::ObjectFromHandle(ScriptParams[1].i);
        // If either handle finds nothing the flag is false, the same answer as for a vehicle that
        // has not touched the object.
        UpdateCompareFlag(vehicle && object && vehicle->HasTouched(object));
        return 0;
    }
    default:
        // Opcodes of the block without a case read nothing and do nothing.
        return 0;
    }
}
