/*
 * Carries out script commands numbered from 2000 to 2099 for the script thread that meets them.
 * One switch picks the case, which reads operands from the script into the shared ScriptParams
 * array, turns handles into entities or table slots, and then changes game state or hands a new
 * task to a ped. Answers go back through the front of the same array or through the thread's
 * compare flag. Because a ReadParameters call refills the array from its start, a case that reads
 * twice must first save what it still needs. The helpers before the switch hold the searches,
 * conversions and checks.
 */
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <numbers>

#include "Code/Core/EntityPools.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/PlacementMatrix.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/TimeOfDay.h"
#include "Code/Core/WorldGrid.h"
#include "Code/Core/ZoneMap.h"
#include "Code/ai/DecisionTableStore.h"
#include "Code/ai/PedMind.h"
#include "Code/ai/PedSquad.h"
#include "Code/ai/PedTypeRelations.h"
#include "Code/camera/GameCamera.h"
#include "Code/gameplay/FireRegistry.h"
#include "Code/gameplay/InteriorLinkMarkers.h"
#include "Code/gameplay/KillFrenzy.h"
#include "Code/gameplay/StuntJumps.h"
#include "Code/gameplay/TwoPlayerGame.h"
#include "Code/hud/HudDisplay.h"
#include "Code/hud/RadarMap.h"
#include "Code/hud/TextTable.h"
#include "Code/input/ControlPad.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/paths/CarEntryTasks.h"
#include "Code/paths/DriveTasks.h"
#include "Code/paths/RoadNetwork.h"
#include "Code/paths/TrafficControl.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/AnimLibrary.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/render/SceneUtils.h"
#include "Code/script/MissionCleanupList.h"
#include "Code/script/ScriptAnimChoiceList.h"
#include "Code/script/ScriptBrains.h"
#include "Code/script/ScriptEngine.h"
#include "Code/script/ScriptThread.h"
#include "Code/script/StreamedScriptStore.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/streaming/ResourceStreamer.h"
#include "Code/tasks/AnimRouteTasks.h"
#include "Code/tasks/AnimTasks.h"
#include "Code/tasks/AttractorApproachTasks.h"
#include "Code/tasks/HitReactionTasks.h"
#include "Code/tasks/PartnerTasks.h"
#include "Code/tasks/PedTaskManager.h"
#include "Code/tasks/ReachPointTasks.h"
#include "Code/tasks/SwimTasks.h"
#include "Code/tasks/TaskLists.h"
#include "Code/vehicles/CarEntity.h"
#include "Code/vehicles/HelicopterEntity.h"
#include "Code/vehicles/PlaneEntity.h"
#include "Code/vehicles/TrainEntity.h"
#include "Code/vehicles/VehicleEffects.h"
#include "Code/vehicles/VehicleEntity.h"
#include "Code/worldfx/Markers.h"
#include "Code/worldfx/PostProcessing.h"
#include "Code/worldfx/ShadowStore.h"

namespace {

// Script table kinds and the cleanup of copied decision tables.
constexpr int32_t kBlock20DecisionKind = 7;
// Handles carry a kind, and HandleToIndex is told which kind to expect; the cases below take a
// negative index as a handle that no longer names anything.
constexpr int32_t kBlock20SquadKind = 8;
constexpr int32_t kBlock20CheckpointKind = 3;
// Named brains registered by the brain command.
constexpr int32_t kBlock20NamedBrainKind = 3;
// The driving task's model operand: 0 stands for none, 1 for this model.
constexpr int32_t kBlock20RouteModelOne = 415;
constexpr float kBlock20RouteNoRadius = -1.0f;
// The vehicle flag bits the flag commands switch.
constexpr uint64_t kBlock20VehicleFlag40 = 1ull << 40;
// Motorbikes and the like.
constexpr int32_t kBlock20StuntCategory = 2;
// The object flags: a byte bit the nearby-object test reads, and a word bit the test clears.
constexpr uint32_t kBlock20ObjectSearchBit = 1u << 2;
constexpr uint32_t kBlock20ObjectTestedBit = 1u << 12;
// The ped flags of the player-knocked-down test and the ped flag the switch command sets.
constexpr uint32_t kBlock20PlayerDataDownFlag = 0x200;
// Two separate bits, 63 and 36, of the first ped flag word. The test asks for a nonzero overlap,
// so either bit is enough.
constexpr uint64_t kBlock20PedDownFlags = 0x8000001000000000ull;
// Compared with GetTypeId() of the ped's current leaf task, so it must stay equal to that task's
// type number.
constexpr int32_t kBlock20KnockedDownType = 207;
// Ped flags are numbered in one run across 64-bit words, so bit 22 of the second word is flag 64 +
// 22 = 86.
constexpr int32_t kBlock20PedFlag2Bit22 = 64 + 22;
// Player activity modes.
constexpr int32_t kBlock20ActivityMode2041 = 4;
constexpr int32_t kBlock20ActivityMode2042 = 3;
// The upgrade that the hydraulics command fits, by its name-table index.
constexpr int32_t kBlock20HydraulicsUpgrade = 3;
// Fractional text numbers keep at most 9 decimals: 10^9 times a fraction fits a 32-bit integer.
constexpr int32_t kBlock20MaxDecimals = 9;
// Going to a point and playing an animation there.
constexpr int32_t kBlock20ApproachWalk = 4;
constexpr float kBlock20ApproachSlowDown = 0.5f;
// Takes the place of a negative radius operand in command 2052; a radius of exactly 0 is kept.
constexpr float kBlock20DefaultRadius = 0.1f;
// This value and the four after it are separate bits that command 2052 joins with OR. A looped
// animation that is deleted at its end gets 0x10 | 0x02 | 0x08 = 0x1A.
constexpr int32_t kBlock20AnimBase = 0x10;
constexpr int32_t kBlock20AnimLooped = 0x02;
constexpr int32_t kBlock20AnimDeleteAtEnd = 0x08;
constexpr int32_t kBlock20AnimLockX = 0x40;
constexpr int32_t kBlock20AnimLockY = 0x80;
// The death-style animation task: looped or once.
constexpr int32_t kBlock20DieFlagsLooped = 208;
constexpr int32_t kBlock20DieFlagsOnce = 16;
// The animated route task's end radius and slow-down distance.
constexpr float kBlock20AnimRouteRadius = 0.5f;
constexpr float kBlock20AnimRouteSlowDown = 5.0f;
// Moving an object: the wake-up radius and the per-axis speed limit.
constexpr float kBlock20MoveWakeRadius = 25.0f;
constexpr float kBlock20MoveSpeedLimit = 1.0f;
// The flying kinds' start values: the plane's engine power and the helicopter's rotor speed.
constexpr float kBlock20PlaneStartPower = 0.18f;
constexpr float kBlock20HeliStartRotor = 0.22f;
// Compared with vehicleKind before a vehicle is cast to its plane or helicopter class, so a wrong
// value here would make that cast invalid.
constexpr int32_t kBlock20PlaneKind = 4;
constexpr int32_t kBlock20HeliKind = 3;
constexpr int32_t kBlock20CameraSwitchValue = 2;

// Wakes a resting physical entity and puts it on the moving list.
void Block20Wake(CPhysicalEntity* entity)
{
    // An entity that is already awake is left as it is, so it does not join the moving list again
    // from here.
    if (!(entity->m_flags & ENTITY_FLAG_AT_REST_MASK))
        return;
    entity->SetAtRest(false);
    entity->JoinMovingList();
}

// The whole part of a number, saturated to the 32-bit range (0 for not-a-number).
int32_t Block20Truncate(double value)
{
    // This test has to come first: std::clamp lets not-a-number through, and converting that to an
    // integer is undefined behaviour.
    if (std::isnan(value))
        return 0;
    // The limits are doubles because a double holds both of them exactly. As a float, 2147483647
    // would round up to 2147483648, which no longer fits the result.
    constexpr double lo = std::numeric_limits<int32_t>::min();
    constexpr double hi = std::numeric_limits<int32_t>::max();
    // Cuts toward zero and then limits: 3.7 gives 3, -3.7 gives -3, and 5000000000 gives
    // 2147483647.
    return static_cast<int32_t>(std::clamp(std::trunc(value), lo, hi));
}

// The two numbers of a fractional text number: its whole part and its first `decimals` decimals (0..9).
void Block20SplitNumber(float number, int32_t decimals, int32_t* whole, int32_t* fraction)
{
    // The clamp keeps the scale between 1 and 10^9; a negative count acts as 0 and gives a
    // fraction of 0.
    decimals = std::clamp(decimals, 0, kBlock20MaxDecimals);
    *whole = Block20Truncate(number);
    // What is left keeps the sign of the number. With 2 decimals, 3.25 gives 3 and 25, while -3.25
    // gives -3 and -25. For -0.5 the whole part is 0 and the sign survives in the fraction alone,
    // as -50.
    const float rest = number - static_cast<float>(*whole);
    // The scale becomes 10 to the power of decimals. Further decimals are cut and not rounded:
    // 1.999 with 2 decimals gives 1 and 99.
    float scale = 1.0f;
    for (int32_t i = 0; i < decimals; ++i)
        scale *= 10.0f;
    // A number beyond the 32-bit range keeps no fraction.
    *fraction = std::fabs(rest) < 1.0f ? Block20Truncate(static_cast<double>(scale * rest)) : 0;
}

// A copied decision table's handle, or -1 when every slot of the range is taken; a mission's copy is cleaned up.
int32_t Block20CopyDecisionTable(const CScriptThread& thread, int32_t handle, bool group)
{
    // A handle of -1 is passed to the store as -1 and is not resolved like the others.
    const int32_t source = handle == -1 ? -1 : CScriptEngine::HandleToIndex(handle, kBlock20DecisionKind);
    // The store is told whether a group table is wanted, which is the difference between commands
    // 2021 and 2022, and whether the copy is made for a mission.
    const int32_t slot = CDecisionTableStore::Instance().CopyIntoFreeSlot(source, group ? 1 : 0,
                                                                          thread.isMission ? 1 : 0);
    if (slot < 0)
        return -1;
    // The script gets a handle and not the bare slot number, so the result can be given back to
    // commands that resolve it with the same kind.
    const int32_t copy = CScriptEngine::MakeHandle(slot, kBlock20DecisionKind);
    if (thread.isMission)
        CMissionCleanupList::Add(copy, CMissionCleanupList::kDecisionTable);
    return copy;
}

// The first player's vehicle of the stunt category, with the record's stunt timer of the command.
bool Block20IsPlayerStunting(int32_t player, bool second)
{
    // Commands 2033 and 2034 share this helper. The flag picks the timer: false reads wheelieTime,
    // true reads stoppieTime.
    const CPlayerRecord& record = CPlayerRecord::Get(player);
    const CPedEntity* ped = record.ped;
    // The flag and the pointer are both tested before the vehicle is used. A player on foot, or in
    // a vehicle of another handling category, gives false whatever the timers hold.
    if (!ped || !ped->IsInVehicle() || !ped->vehicle || ped->vehicle->HandlingCategory() != kBlock20StuntCategory)
        return false;
    // The timer is used as a yes or no here, so any nonzero value counts as stunting.
    return (second ? record.stoppieTime : record.wheelieTime) != 0;
}

// The vehicle the ped sits in, or else the one its current car-entry task heads for; null for none.
CVehicleEntity* Block20VehicleOfPed(const CPedEntity* ped)
{
    if (!ped)
        return nullptr;
    // A vehicle the ped already sits in wins over one it is heading for.
    if (ped->IsInVehicle() && ped->vehicle)
        return ped->vehicle;
    if (!ped->mind)
        return nullptr;
    // Type 701 is looked up before 700 and wins if both are found. The result is cast to
    // CTaskComplexCarEntry without a further check, so a type number added to this list must
    // belong to that class.
    for (int32_t type : {701, 700})
        if (const CTask* task = ped->mind->taskManager.FindCurrentTaskOfType(type))
            return static_cast<const CTaskComplexCarEntry*>(task)->vehicle;
    return nullptr;
}

// An object of the model carrying the search bit within the radius (3-D, inclusive) of the point.
bool Block20IsSearchObjectNear(const CVec3& point, float radius, int32_t model)
{
    CEntityPool* pool = CEntityPools::ms_objectPool;
    // Without a pool the count starts at -1 and the loop body never runs, so the answer is false.
    for (int32_t i = pool ? pool->m_count - 1 : -1; i >= 0; --i) {
        const auto* object = static_cast<const CObjectEntity*>(CEntityPools::ObjectAt(i));
        // Empty slots come back as null and are skipped. The object must both have the model and
        // carry the search bit; an object of the right model without the bit is passed over.
        if (!object || object->m_modelIndex != model || !(object->objectFlags & kBlock20ObjectSearchBit))
            continue;
        // Compares squared lengths, which saves a square root. An object exactly on the radius
        // counts: at distance 5 with radius 5 the test is 25 <= 25.
        if ((object->GetPosition() - point).LengthSquared() <= radius * radius)
            return true;
    }
    return false;
}

// The route of the animated route task from the script's list of animation choices: their three values are the
// point's coordinates.
CAnimRoute Block20AnimRouteFromChoices()
{
    CAnimRoute route;
    // The limit keeps the writes below inside the route's fixed arrays. Choices beyond kMaxPoints
    // are dropped, and a negative count gives an empty route.
    route.count = std::clamp(CScriptAnimChoiceList::count, 0, CAnimRoute::kMaxPoints);
    for (int32_t i = 0; i < route.count; ++i) {
        const CScriptAnimChoice& choice = CScriptAnimChoiceList::entries[i];
        // The values are stored as integers that hold the bit patterns of floats, so the bits are
        // reinterpreted. The pattern 0x3F800000 must become 1.0; an ordinary conversion would give
        // 1065353216.
        route.points[i] = CVec3(std::bit_cast<float>(choice.value1), std::bit_cast<float>(choice.value2),
                                std::bit_cast<float>(choice.value3));
        // The names are copied at a fixed size, so the source fields have to be at least as long
        // as the route's.
        std::memcpy(route.entries[i].animName, choice.animName, CAnimRoute::kAnimNameSize);
        std::memcpy(route.entries[i].blockName, choice.blockName, CAnimRoute::kBlockNameSize);
        // A name that fills its field may have no terminator, so the last byte is forced to zero.
        // This leaves room for one character less than the field size.
        route.entries[i].animName[CAnimRoute::kAnimNameSize - 1] = '\0';
        route.entries[i].blockName[CAnimRoute::kBlockNameSize - 1] = '\0';
    }
    return route;
}

} // namespace

// Returns 0 when the command number has a case here, even if a missing entity or a full table made
// it do nothing, and -1 when it has none. The number is also passed on to GivePedTask along with
// the task.
int8_t CScriptThread::HandleOpcodeBlock20(int32_t op)
{
    switch (op) {
    // These numbers are accepted without reading operands or changing anything.
    case 2001:
    case 2002:
    case 2004:
    case 2012:
    case 2018:
    case 2019:
    case 2025:
    case 2026:
    case 2027:
    case 2028:
    case 2029:
    case 2036:
    case 2053:
    case 2055:
    case 2056:
    case 2057:
    case 2060:
    case 2061:
    case 2063:
    case 2067:
    case 2075:
    case 2081:
    case 2084:
    case 2098:
        return 0;
    case 2000:
        ScriptParams[0].i = CTimeOfDay::weekday;
        WriteParameters(1);
        return 0;
    case 2003: {
        ReadParameters(1);
        // Nine zeroed bytes for a label of up to eight characters leave a terminator even at full
        // length.
        char name[9] = {};
        ReadTextLabel(name, 8);
        // The first operand is still taken from ScriptParams after the label has been read, so
        // this relies on ReadTextLabel leaving the array alone.
        CScriptBrains::AddNamedBrain(CStreamedScriptStore::FindByName(ScriptParams[0].i), name,
                                     kBlock20NamedBrainKind);
        return 0;
    }
    case 2005: {
        ReadParameters(7);
        CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[0].i);
        // Both masses are divisors below, so a vehicle with a zero or negative one is left
        // untouched.
        if (!vehicle || vehicle->m_mass <= 0.0f || vehicle->m_turnMass <= 0.0f)
            return 0;
        const CVec3 force(ScriptParams[1].f, ScriptParams[2].f, ScriptParams[3].f);
        const CVec3 point(ScriptParams[4].f, ScriptParams[5].f, ScriptParams[6].f);
        // A copy is made unit length for the direction; force keeps its own length for the
        // impulse.
        CVec3 n = force;
        n.MakeUnit();
        // k is the mass the vehicle seems to have when pushed at this point along this direction.
        // With mass 1000 and turn mass 2000, a push through the centre gives 1000, and one passing
        // 1 unit beside it gives 1 / (0.001 + 0.0005), about 667. Multiplying by k makes the
        // operand act as a wanted speed change at the point, whatever the vehicle weighs.
        const float k = 1.0f / (1.0f / vehicle->m_mass + CVec3::Cross(point, n).LengthSquared() / vehicle->m_turnMass);
        // The script's point is moved by the centre of mass offset before the impulse is applied
        // there.
        vehicle->ApplyImpulse(true, force * k, point + vehicle->CentreOfMassOffset(false));
        return 0;
    }
    case 2006:
        ReadParameters(2);
        UpdateCompareFlag(ScriptParams[0].i == ScriptParams[1].i);
        return 0;
    case 2007:
        ReadParameters(2);
        // An exact comparison without tolerance: two values that differ in the last bit are
        // unequal, and not-a-number equals nothing, itself included.
        UpdateCompareFlag(ScriptParams[0].f == ScriptParams[1].f);
        return 0;
    case 2010:
    case 2011: {
        ReadParameters(4);
        CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[0].i);
        if (!vehicle)
            return 0;
        // The vector is given in the vehicle's own axes. Command 2011 also scales it by the time
        // step before it is turned into world axes.
        CVec3 v(ScriptParams[1].f, ScriptParams[2].f, ScriptParams[3].f);
        if (op == 2011)
            v = v * CFrameClock::timeStep;
        // Script speeds are 50 times the unit of moveSpeed, so an operand of 25 becomes 0.5.
        const CVec3 world = MultiplyDirection(vehicle->GetFullMatrix(), v) * (1.0f / 50.0f);
        // The vehicle is woken before its speed is written, so nothing done while waking it can
        // disturb the new value.
        Block20Wake(vehicle);
        // Command 2010 adds to the present speed; command 2011 replaces it, so earlier motion is
        // lost.
        vehicle->moveSpeed = op == 2010 ? vehicle->moveSpeed + world : world;
        return 0;
    }
    case 2013: {
        ReadParameters(2);
        if (CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i))
            ped->gunTaskByte = static_cast<uint8_t>(ScriptParams[1].i);
        return 0;
    }
    case 2014: {
        ReadParameters(1);
        const int32_t model = CScriptEngine::ModelOperand(ScriptParams[0].i);
        // The sign test runs first and keeps a negative model number from being used to fetch a
        // record; such a model answers false.
        UpdateCompareFlag(model >= 0 && CResourceStreamer::GetRecord(model).sectors != 0);
        return 0;
    }
    case 2015:
        ReadParameters(4);
        // Sorting the coordinates lets the script name any two opposite corners. Corners (10, 5)
        // and (-10, 20) are passed as -10, 10, 5, 20.
        CShadowStore::ClearPetrolInRect(std::min(ScriptParams[0].f, ScriptParams[2].f),
                                        std::max(ScriptParams[0].f, ScriptParams[2].f),
                                        std::min(ScriptParams[1].f, ScriptParams[3].f),
                                        std::max(ScriptParams[1].f, ScriptParams[3].f));
        return 0;
    case 2016:
        ReadParameters(2);
        CRadarMap::SetBlipFriendly(ScriptParams[0].i, ScriptParams[1].i != 0);
        return 0;
    case 2017: {
        ReadParameters(4);
        const CVec3 point(ScriptParams[1].f, ScriptParams[2].f, ScriptParams[3].f);
        const CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i);
        if (ped && ped->mind) {
            // A ped that already has a swim task keeps it and just gets a new target point, so the
            // swim is not started afresh.
            if (CTask* swim = ped->mind->SwimTask()) {
                static_cast<CTaskSimpleSwim*>(swim)->targetPoint = point;
                return 0;
            }
        }
        // Reached also when the handle gives no ped, because GivePedTask takes the raw handle and
        // not the entity.
        GivePedTask(ScriptParams[0].i, new CTaskSimpleSwim(&point, nullptr), op);
        return 0;
    }
    case 2020: {
        ReadParameters(1);
        const CModelDef* def = CModelDefStore::Get(CScriptEngine::ModelOperand(ScriptParams[0].i));
        // A model without collision data gives an empty box at the origin.
        CVec3 lo(0.0f, 0.0f, 0.0f), hi(0.0f, 0.0f, 0.0f);
        if (def && def->colShape) {
            lo = def->colShape->box.min;
            hi = def->colShape->box.max;
        }
        // One operand is read but six values go back: the low corner first, then the high corner.
        ScriptParams[0].f = lo.x;
        ScriptParams[1].f = lo.y;
        ScriptParams[2].f = lo.z;
        ScriptParams[3].f = hi.x;
        ScriptParams[4].f = hi.y;
        ScriptParams[5].f = hi.z;
        WriteParameters(6);
        return 0;
    }
    case 2021:
    case 2022:
        ReadParameters(1);
        ScriptParams[0].i = Block20CopyDecisionTable(*this, ScriptParams[0].i, op == 2022);
        WriteParameters(1);
        return 0;
    case 2023: {
        ReadParameters(6);
        // Operand 0 becomes -1 and 1 becomes 415. Any other number is passed on unchanged, without
        // going through ModelOperand as in other commands.
        const int32_t model = ScriptParams[4].i == 0 ? -1 : ScriptParams[4].i == 1 ? kBlock20RouteModelOne
                                                                                   : ScriptParams[4].i;
        // The route is not an operand: it is the shared scriptPointRoute, which has to hold its
        // points before this command runs. The operands are also passed in a different order from
        // the one they are read in, with the float operand 2 after operand 5.
        GivePedTask(ScriptParams[0].i,
                    new CTaskComplexDriveWaypoints(CEntityPools::VehicleFromHandle(ScriptParams[1].i),
                                                   CScriptEngine::scriptPointRoute, ScriptParams[3].i, model,
                                                   ScriptParams[5].i, ScriptParams[2].f, kBlock20RouteNoRadius),
                    op);
        return 0;
    }
    case 2024:
        ReadParameters(3);
        // The first two operands pick a word of type bits, and the answer is whether the third
        // operand's type has its bit set in that word.
        UpdateCompareFlag((CPedTypeRelations::TypeWord(ScriptParams[0].i, ScriptParams[1].i) &
                           CPedTypeRelations::TypeBit(ScriptParams[2].i)) != 0);
        return 0;
    case 2030: {
        ReadParameters(2);
        if (CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[0].i))
            vehicle->SetVehicleFlag(kBlock20VehicleFlag40, ScriptParams[1].i != 0);
        return 0;
    }
    case 2031:
        ReadParameters(3);
        // The point is built from all three floats before the integer answer overwrites the first
        // of them.
        ScriptParams[0].i = CZoneMap::GetRegionAt(CVec3(ScriptParams[0].f, ScriptParams[1].f, ScriptParams[2].f));
        WriteParameters(1);
        return 0;
    case 2032: {
        ReadParameters(5);
        float z = ScriptParams[2].f;
        // A height of -100 or lower, -100 itself included, asks for the ground height at x and y.
        // Command 2069 follows the same rule.
        if (z <= -100.0f)
            z = CWorldGrid::GroundHeightAt(ScriptParams[0].f, ScriptParams[1].f);
        UpdateCompareFlag(Block20IsSearchObjectNear(CVec3(ScriptParams[0].f, ScriptParams[1].f, z), ScriptParams[3].f,
                                                    CScriptEngine::ModelOperand(ScriptParams[4].i)));
        return 0;
    }
    case 2033:
    case 2034:
        ReadParameters(1);
        UpdateCompareFlag(Block20IsPlayerStunting(ScriptParams[0].i, op == 2034));
        return 0;
    case 2035: {
        ReadParameters(4);
        // A checkpoint handle that no longer resolves is ignored.
        if (CScriptEngine::HandleToIndex(ScriptParams[0].i, kBlock20CheckpointKind) >= 0)
            CWorldMarkers::MoveCheckpoint(static_cast<uint32_t>(ScriptParams[0].i),
                                          CVec3(ScriptParams[1].f, ScriptParams[2].f, ScriptParams[3].f));
        return 0;
    }
    case 2037: {
        ReadParameters(5);
        const CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[0].i);
        // A missing vehicle and a negative answer from FindOrAdd end the same way, before the
        // table is indexed.
        const int32_t entry = vehicle ? CVehicleEffects::FindOrAdd(vehicle) : -1;
        if (entry < 0)
            return 0;
        CVehicleEffectEntry& e = CVehicleEffects::entries[entry];
        e.value1 = ScriptParams[1].i;
        e.value2 = ScriptParams[2].f;
        e.value3 = ScriptParams[3].f;
        e.value4 = ScriptParams[4].i;
        return 0;
    }
    case 2038: {
        ReadParameters(1);
        const int32_t squad = CScriptEngine::HandleToIndex(ScriptParams[0].i, kBlock20SquadKind);
        // The index is checked against both ends of the table, so a stale handle gives a null
        // group and the script reads back 0 and 0.
        const CPedSquad* group = squad >= 0 && squad < CPedSquad::kSquads ? &CPedSquad::squadTable[squad] : nullptr;
        // The leader is reported apart from the followers: a squad with a leader and three
        // followers gives 1 and 3.
        ScriptParams[0].i = group && group->LeaderPed() ? 1 : 0;
        ScriptParams[1].i = group ? group->FollowerTotal() : 0;
        WriteParameters(2);
        return 0;
    }
    case 2039: {
        ReadParameters(2);
        CObjectEntity* object = CEntityPools::ObjectFromHandle(ScriptParams[0].i);
        if (!object)
            return 0;
        // Off parks the break kind (the object no longer breaks); on gives it back.
        if (ScriptParams[1].i != 0 && object->savedBreakKind != 0) {
            object->breakKind = object->savedBreakKind;
            object->savedBreakKind = 0;
        } else if (ScriptParams[1].i == 0 && object->breakKind != 0) {
            // The tests for nonzero make repeated calls keep the parked value. A kind of 2
            // switched off is saved as 2; a second off finds the kind already 0 and changes
            // nothing; switching on restores 2 and empties the saved field.
            object->savedBreakKind = object->breakKind;
            object->breakKind = 0;
        }
        return 0;
    }
    case 2040: {
        ReadParameters(3);
        CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[0].i);
        CVehicleEntity* target = CEntityPools::VehicleFromHandle(ScriptParams[1].i);
        if (vehicle && target)
            CTrafficControl::EscortEntity(vehicle, target, ScriptParams[2].f);
        return 0;
    }
    case 2041:
        CScriptEngine::playerModeWord = kBlock20ActivityMode2041;
        return 0;
    case 2042:
        CScriptEngine::playerModeWord = kBlock20ActivityMode2042;
        CPostProcessing::activityEffectSwitch = 0;
        return 0;
    case 2043: {
        char name[9] = {};
        // The label stands before the number in this command's operands, so it has to be read
        // first.
        ReadTextLabel(name, 8);
        ReadParameters(1);
        CInteriorLinkMarkers::SetEnabledByName(name, ScriptParams[0].i != 0);
        return 0;
    }
    case 2044: {
        ReadParameters(2);
        // Saved now because the second ReadParameters call below puts the number and its decimals
        // into the same two slots.
        const float x = ScriptParams[0].f, y = ScriptParams[1].f;
        char key[9] = {};
        ReadTextLabel(key, 8);
        ReadParameters(2);
        // The table is checked after the operands are read, so a full table drops the line but the
        // script still moves past the whole command.
        const int32_t at = CScriptEngine::textLineCount;
        if (at < 0 || at >= CScriptEngine::kTextLineCount)
            return 0;
        CTextTable::Lookup(key);
        CScriptTextLine& line = CScriptEngine::textLines[at];
        // The transform works on a whole rectangle, so a width and height of 1 are passed along
        // and then ignored.
        float tx = x, ty = y, tw = 1.0f, th = 1.0f;
        CScriptEngine::TransformRect43(&tx, &ty, &tw, &th);
        // Brings the transformed position from render pixels back to the 640 by 448 script screen.
        // At a render width of 1280 the divisor is 2, so 640 becomes 320.
        line.x = tx / (static_cast<float>(renderWidth) / 640.0f);
        line.y = ty / (static_cast<float>(renderHeight) / 448.0f);
        // The copy takes as many bytes as textKey has, so that field must not be larger than the
        // nine bytes of key.
        std::memcpy(line.textKey, key, sizeof line.textKey);
        Block20SplitNumber(ScriptParams[0].f, ScriptParams[1].i, &line.number1, &line.number2);
        // The count moves on last, which closes this line. Style commands such as 2076 write to
        // the line at the current count, so they have to come before this one.
        ++CScriptEngine::textLineCount;
        return 0;
    }
    case 2045:
        ReadParameters(1);
        UpdateCompareFlag(CScriptEngine::HandleToIndex(ScriptParams[0].i, kBlock20SquadKind) >= 0);
        return 0;
    case 2046: {
        ReadParameters(3);
        CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i);
        if (!ped)
            return 0;
        const uint8_t style = static_cast<uint8_t>(ScriptParams[1].i);
        // A change of style clears the move bits, since they were set for the old style. Setting
        // the same style again keeps them.
        if (style != ped->fightStyle) {
            ped->fightStyle = style;
            ped->fightMoves = 0;
        }
        // Value 1 clears the moves, 2 to 5 each add one bit, and 6 sets all four. For example, 4
        // adds 1 << 2 = 0x04 to the bits already there. Other values leave the moves alone.
        const int32_t move = ScriptParams[2].i;
        if (move == 1)
            ped->fightMoves = 0;
        else if (move >= 2 && move <= 5)
            ped->fightMoves = static_cast<uint8_t>(ped->fightMoves | 1u << (move - 2));
        else if (move == 6)
            ped->fightMoves = 0x0F;
        return 0;
    }
    case 2047: {
        ReadParameters(2);
        CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[0].i);
        // The upgrade is found through its name-table index at run time; a negative model means
        // there is nothing to fit or remove.
        const int32_t upgrade = CVehicleEntity::NamedUpgradeModel(kBlock20HydraulicsUpgrade);
        if (!vehicle || upgrade < 0)
            return 0;
        if (ScriptParams[1].i != 0)
            vehicle->AddUpgrade(upgrade);
        else
            vehicle->RemoveUpgrade(upgrade);
        return 0;
    }
    case 2048:
        UpdateCompareFlag(CTwoPlayerGame::IsActive());
        return 0;
    case 2049:
        ScriptParams[0].i = CGameCamera::GetActiveMode();
        WriteParameters(1);
        return 0;
    case 2051: {
        ReadParameters(1);
        const CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[0].i);
        // A vehicle of another kind answers false even if the flag is set, and so does a stale
        // handle.
        UpdateCompareFlag(vehicle && vehicle->vehicleKind == 0 &&
                          vehicle->HasVehicleFlag(VehicleFlag::hydraulicsFitted));
        return 0;
    }
    case 2052: {
        ReadParameters(6);
        // The handle, point, heading and radius go into locals because the second ReadParameters
        // call below overwrites them.
        const int32_t handle = ScriptParams[0].i;
        const CVec3 point(ScriptParams[1].f, ScriptParams[2].f, ScriptParams[3].f);
        // Turns degrees into radians: 90 becomes about 1.571.
        const float heading = ScriptParams[4].f * std::numbers::pi_v<float> / 180.0f;
        const float radius = ScriptParams[5].f < 0.0f ? kBlock20DefaultRadius : ScriptParams[5].f;
        char anim[CTaskSimplePlayNamedAnim::kAnimNameSize + 1] = {};
        char block[CTaskSimplePlayNamedAnim::kBlockNameSize + 1] = {};
        ReadTextLabel(anim, CTaskSimplePlayNamedAnim::kAnimNameSize);
        ReadTextLabel(block, CTaskSimplePlayNamedAnim::kBlockNameSize);
        ReadParameters(6);
        const float blend = ScriptParams[0].f;
        const int32_t time = ScriptParams[5].i;
        int32_t flags = kBlock20AnimBase;
        // A positive time switches looping on even when the script did not ask for it, because a
        // single pass could end before the time is up.
        if (ScriptParams[1].i != 0 || time > 0)
            flags |= kBlock20AnimLooped;
        if (ScriptParams[2].i != 0)
            flags |= kBlock20AnimLockX;
        if (ScriptParams[3].i != 0)
            flags |= kBlock20AnimLockY;
        // This operand works the other way round from the ones before it: 0 sets the bit and
        // nonzero leaves it out.
        if (ScriptParams[4].i == 0)
            flags |= kBlock20AnimDeleteAtEnd;
        auto* slide = new CTaskSimpleSlideIntoPlace(point, anim, block, flags, blend, heading, radius);
        if (slide) {
            // Zero and negative times are all stored as -1.
            slide->timeLimit = time < 1 ? -1 : time;
            // While a script task list is open, this task will be one step among others, so it is
            // flagged to finish with its animation.
            if (CScriptTaskListTable::openIndex >= 0)
                slide->flags |= CTaskSimplePlayNamedAnim::NAMED_ANIM_END_AT_ANIM_END;
        }
        auto* list = new CTaskComplexTaskList;
        if (list) {
            // The order of the steps matters: the ped first walks to the point, then slides into
            // the exact place and heading and plays the animation.
            list->AddStep(new CTaskComplexReachPointAndWait(kBlock20ApproachWalk, point, false, true, 0.0f,
                                                            kBlock20ApproachSlowDown));
            list->AddStep(slide);
        } else {
            // No list exists to take over the slide task, so it is deleted here and does not leak.
            delete slide;
        }
        GivePedTask(handle, list, op);
        return 0;
    }
    case 2054:
        ReadParameters(1);
        ScriptParams[0].i = CKillFrenzy::GetTotalPedKills(ScriptParams[0].i);
        WriteParameters(1);
        return 0;
    case 2058: {
        ReadParameters(2);
        CObjectEntity* object = CEntityPools::ObjectFromHandle(ScriptParams[0].i);
        // A missing object gives the origin. The position is worked out before the results
        // overwrite the handle and the effect number.
        const CVec3 at = object ? object->GetEffectPosition(ScriptParams[1].i) : CVec3(0.0f, 0.0f, 0.0f);
        ScriptParams[0].f = at.x;
        ScriptParams[1].f = at.y;
        ScriptParams[2].f = at.z;
        WriteParameters(3);
        return 0;
    }
    case 2059: {
        char ignored[9] = {};
        // The label is read and thrown away, so that the script moves past it to the next command.
        ReadTextLabel(ignored, 8);
        return 0;
    }
    case 2062: {
        ReadParameters(1);
        const CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i);
        // A stale handle or a ped without a mind gives 0.
        ScriptParams[0].i = ped && ped->mind ? ped->mind->topEventTypeSinceScript : 0;
        WriteParameters(1);
        return 0;
    }
    case 2064: {
        ReadParameters(6);
        // p is another name for ScriptParams, so the box must be fully used before the results are
        // written. Operands 0 to 2 and 3 to 5 are two opposite corners in any order, sorted per
        // axis below.
        const ScriptParam* p = ScriptParams;
        const CVec3 at = CRoadNetwork::NextBehaviourNodeInBox(std::fmin(p[0].f, p[3].f), std::fmax(p[0].f, p[3].f),
                                                              std::fmin(p[1].f, p[4].f), std::fmax(p[1].f, p[4].f),
                                                              std::fmin(p[2].f, p[5].f), std::fmax(p[2].f, p[5].f));
        ScriptParams[0].f = at.x;
        ScriptParams[1].f = at.y;
        ScriptParams[2].f = at.z;
        WriteParameters(3);
        return 0;
    }
    case 2065: {
        ReadParameters(1);
        // A ped still on its way into a vehicle already gets that vehicle's handle; a ped with
        // neither gives -1.
        const CVehicleEntity* vehicle = Block20VehicleOfPed(CEntityPools::PedFromHandle(ScriptParams[0].i));
        ScriptParams[0].i = vehicle ? CEntityPools::VehicleHandle(vehicle) : -1;
        WriteParameters(1);
        return 0;
    }
    case 2066:
        // Nothing is read beforehand, because the helper takes the command's operands itself.
        PlayNamedAnimTaskHelper(op);
        return 0;
    case 2068: {
        ReadParameters(16);
        const ScriptParam* p = ScriptParams;
        // Both boxes come as a centre and half sizes and are handed on as corners: a centre of 10
        // with a half size of 2 covers 8 to 12. The half sizes should be positive, or the low and
        // high corners change places.
        const CVec3 start(p[0].f, p[1].f, p[2].f), startHalf(p[3].f, p[4].f, p[5].f);
        const CVec3 landing(p[6].f, p[7].f, p[8].f), landingHalf(p[9].f, p[10].f, p[11].f);
        CStuntJumps::AddJump(start - startHalf, start + startHalf, landing - landingHalf, landing + landingHalf,
                             CVec3(p[12].f, p[13].f, p[14].f), p[15].i);
        return 0;
    }
    case 2069: {
        ReadParameters(4);
        CObjectEntity* object = CEntityPools::ObjectFromHandle(ScriptParams[0].i);
        if (!object)
            return 0;
        CVec3 target(ScriptParams[1].f, ScriptParams[2].f, ScriptParams[3].f);
        if (target.z <= -100.0f)
            target.z = CWorldGrid::GroundHeightAt(target.x, target.y);
        // The speed that would cover the distance in one time step. It has to be taken before
        // PlaceAt, after which the distance would be zero.
        const CVec3 speed = (target - object->GetPosition()) * (1.0f / CFrameClock::timeStep);
        // Each axis is limited on its own, so a long move can also change direction: (4, 0.5, 0)
        // becomes (1, 0.5, 0). The limit affects the speed alone; the object is still placed right
        // at the target.
        object->moveSpeed = CVec3(std::clamp(speed.x, -kBlock20MoveSpeedLimit, kBlock20MoveSpeedLimit),
                                  std::clamp(speed.y, -kBlock20MoveSpeedLimit, kBlock20MoveSpeedLimit),
                                  std::clamp(speed.z, -kBlock20MoveSpeedLimit, kBlock20MoveSpeedLimit));
        CTrainEntity::SweepAhead(target, kBlock20MoveWakeRadius, nullptr, false);
        object->PlaceAt(target.x, target.y, target.z);
        // Runs once the object stands at the target, and is given that object along with the
        // point.
        CScriptEngine::RemoveBlockersAt(target, object);
        return 0;
    }
    case 2070: {
        ReadParameters(2);
        if (CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i))
            ped->SetPedFlag(kBlock20PedFlag2Bit22, ScriptParams[1].i != 0);
        return 0;
    }
    case 2071: {
        ReadParameters(3);
        // The route is built from the shared choice list, which earlier commands must have filled.
        // It is a local that ends with this case, so its address must not be kept.
        const CAnimRoute route = Block20AnimRouteFromChoices();
        GivePedTask(ScriptParams[0].i,
                    new CTaskComplexPointRouteWithAnims(ScriptParams[1].i, &route, ScriptParams[2].i,
                                                        kBlock20AnimRouteRadius, kBlock20AnimRouteSlowDown),
                    op);
        return 0;
    }
    case 2072: {
        ReadParameters(1);
        const CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i);
        bool down = false;
        if (ped) {
            // The player data flag alone is enough. Without it, or for a ped with no player data,
            // the task test below decides.
            down = ped->playerData && (ped->playerData->flags & kBlock20PlayerDataDownFlag) != 0;
            // The second way needs everything at once: ped flag 0 clear, one of the two down bits
            // set, and a mind whose current leaf task has the knocked-down type.
            if (!down && !ped->HasPedFlag(0) && (ped->pedFlags[0] & kBlock20PedDownFlags) != 0 && ped->mind) {
                const CTask* leaf = ped->mind->taskManager.CurrentLeaf();
                down = leaf && leaf->GetTypeId() == kBlock20KnockedDownType;
            }
        }
        UpdateCompareFlag(down);
        return 0;
    }
    case 2073: {
        ReadParameters(1);
        CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i);
        // A stale ped is taken to stand on the ground.
        float height = 0.0f;
        if (ped) {
            const CVec3 at = ped->GetPosition();
            uint8_t found = 0;
            CWorldEntity* ground = nullptr;
            // Measured from the ped's own position down to the ground below it: a position at 12.5
            // over ground at 11.5 gives 1.0.
            height = at.z - CWorldGrid::GroundHeightBelow(&found, &ground, at.x, at.y, at.z);
        }
        ScriptParams[0].f = height;
        WriteParameters(1);
        return 0;
    }
    case 2074: {
        ReadParameters(2);
        // The value is stored as a byte, so just the low 8 bits count: 256 would be stored as 0.
        if (CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i))
            ped->weaponSkill = static_cast<uint8_t>(ScriptParams[1].i);
        return 0;
    }
    case 2076: {
        ReadParameters(5);
        // Styles the line at the current count without moving the count on, so command 2044 later
        // fills in the same line. With a full table the operands are read and dropped.
        const int32_t at = CScriptEngine::textLineCount;
        if (at < 0 || at >= CScriptEngine::kTextLineCount)
            return 0;
        CScriptTextLine& line = CScriptEngine::textLines[at];
        line.outline = static_cast<uint8_t>(ScriptParams[0].i);
        line.shadowColour = CColourRgba(static_cast<uint8_t>(ScriptParams[1].i), static_cast<uint8_t>(ScriptParams[2].i),
                                        static_cast<uint8_t>(ScriptParams[3].i), static_cast<uint8_t>(ScriptParams[4].i));
        return 0;
    }
    case 2077: {
        ReadParameters(2);
        CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[0].i);
        if (!vehicle)
            return 0;
        vehicle->SetVehicleFlag(VehicleFlag::engineLockedOff, ScriptParams[1].i != 0);
        // Locking also turns a running engine off. Unlocking just lifts the lock and does not
        // start the engine again.
        if (ScriptParams[1].i != 0)
            vehicle->SetVehicleFlag(VehicleFlag::engineOn, false);
        return 0;
    }
    case 2078:
    case 2079:
    case 2080: {
        ReadParameters(1);
        const int32_t model = CScriptEngine::ModelOperand(ScriptParams[0].i);
        UpdateCompareFlag(op == 2078   ? CModelDefStore::IsBoatModel(model)
                          : op == 2079 ? CModelDefStore::IsPlaneModel(model)
                                       : CModelDefStore::IsHeliModel(model));
        return 0;
    }
    case 2082:
        ReadParameters(1);
        // The operand is stored reversed: nonzero clears the switch byte and leaves the value as
        // it was, while 0 sets the byte together with its value.
        if (ScriptParams[0].i != 0) {
            CGameCamera::scriptSwitchByte = 0;
        } else {
            CGameCamera::scriptSwitchByte = 1;
            CGameCamera::scriptSwitchValue = kBlock20CameraSwitchValue;
        }
        return 0;
    case 2083: {
        ReadParameters(4);
        CPedEntity* a = CEntityPools::PedFromHandle(ScriptParams[0].i);
        CPedEntity* b = CEntityPools::PedFromHandle(ScriptParams[1].i);
        // Both peds are needed, because each task points at the other ped. If either is missing,
        // neither gets a task.
        if (!a || !b)
            return 0;
        const CVec3 spot(0.0f, 0.0f, 0.0f);
        const float value = ScriptParams[2].f;
        const int32_t mode = ScriptParams[3].i;
        // The tasks mirror each other: the first ped gets the second as partner with the number 1,
        // and the second gets the first with 0. Mode, value and spot are shared so that the two
        // halves match.
        GivePedTask(ScriptParams[0].i,
                    new CTaskComplexPartnerGreet("COMMAND_TASK_GREET_PARTNER", b, 1, mode, value, spot), op);
        GivePedTask(ScriptParams[1].i,
                    new CTaskComplexPartnerGreet("COMMAND_TASK_GREET_PARTNER", a, 0, mode, value, spot), op);
        return 0;
    }
    case 2085: {
        ReadParameters(1);
        CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[0].i);
        if (!vehicle)
            return 0;
        // The kind is tested before the cast because each field exists in just one class. Vehicles
        // of other kinds are left unchanged.
        if (vehicle->vehicleKind == kBlock20PlaneKind)
            static_cast<CPlaneEntity*>(vehicle)->enginePower = kBlock20PlaneStartPower;
        else if (vehicle->vehicleKind == kBlock20HeliKind)
            static_cast<CHelicopterEntity*>(vehicle)->rotorSpeed = kBlock20HeliStartRotor;
        return 0;
    }
    case 2086:
        ReadParameters(1);
        CScriptEngine::displayHud = ScriptParams[0].i != 0 ? 1 : 0;
        return 0;
    case 2087:
        // The first object hangs from the second; the pair is kept for a restored game.
        ReadParameters(2);
        // The pair is recorded after the attachment succeeds, so a failed one is not kept.
        if (CScriptEngine::AttachObjectToObject(ScriptParams[0].i, ScriptParams[1].i))
            CScriptEngine::RecordObjectPair(ScriptParams[0].i, ScriptParams[1].i);
        return 0;
    case 2088:
        ReadParameters(1);
        CFireRegistry::spreadLimit = ScriptParams[0].i;
        return 0;
    case 2089: {
        ReadParameters(1);
        // Saved because the second ReadParameters call below reuses the first slot for a float
        // that goes to the task.
        const int32_t handle = ScriptParams[0].i;
        char anim[CTaskSimplePlayNamedAnim::kAnimNameSize + 1] = {};
        char block[CTaskSimplePlayNamedAnim::kBlockNameSize + 1] = {};
        ReadTextLabel(anim, CTaskSimplePlayNamedAnim::kAnimNameSize);
        ReadTextLabel(block, CTaskSimplePlayNamedAnim::kBlockNameSize);
        ReadParameters(2);
        const int32_t flags = ScriptParams[1].i != 0 ? kBlock20DieFlagsLooped : kBlock20DieFlagsOnce;
        // The task takes the animation block by index, so the block name is looked up here; the
        // animation itself is still passed by name.
        GivePedTask(handle, new CTaskSimpleDie(CAnimLibrary::GetBlockIndex(block), anim, flags, ScriptParams[0].f, 1.0f),
                    op);
        return 0;
    }
    case 2090: {
        ReadParameters(2);
        // Only the two players have pads.
        const int32_t pad = ScriptParams[0].i;
        // The lock is the reverse of the operand: 0 sets it and nonzero lifts it. Other pad
        // numbers are ignored.
        if (pad == 0 || pad == 1)
            CControlPad::ForPlayer(pad)->scriptLocks[1] = ScriptParams[1].i == 0 ? 1 : 0;
        return 0;
    }
    case 2096:
        ReadParameters(6);
        // The box that the movement step keeps box-confined entities in: its low corner, then its high corner.
        CWorldGrid::confinementMin = CVec3(ScriptParams[0].f, ScriptParams[1].f, ScriptParams[2].f);
        // The corners are stored as given and not sorted as in commands 2015 and 2064, so the
        // script has to pass the low one first.
        CWorldGrid::confinementMax = CVec3(ScriptParams[3].f, ScriptParams[4].f, ScriptParams[5].f);
        return 0;
    case 2097:
        // Reads no operands and answers false each time.
        UpdateCompareFlag(false);
        return 0;
    case 2099: {
        ReadParameters(1);
        CObjectEntity* object = CEntityPools::ObjectFromHandle(ScriptParams[0].i);
        // The bit is remembered before it is cleared, so a set bit is reported once: a second call
        // answers false until something sets it again.
        const bool set = object && (object->objectFlags & kBlock20ObjectTestedBit) != 0;
        if (set)
            object->objectFlags &= ~kBlock20ObjectTestedBit;
        UpdateCompareFlag(set);
        return 0;
    }
    default:
        // Numbers without a case, such as 2008 or 2050, end here, and the caller can tell them
        // from a handled command by the -1.
        return -1;
    }
}
