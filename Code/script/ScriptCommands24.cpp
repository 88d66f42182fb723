/*
 * Runs one block of numbered script commands for a script thread. The handler at the end picks a
 * case by opcode; a typical case reads its operands into the shared ScriptParams array, turns
 * script handles into entities or slots, and calls the subsystem that does the work. Results go
 * back through ScriptParams to the script's variables, or into the thread's compare flag. Operands
 * and results share that one array, so an operand must be used or saved before a result overwrites
 * it. The longer cases live in helpers in the unnamed namespace, some of which read and write the
 * thread's operands themselves.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <strings.h>

#include "Code/Core/EntityPools.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/GeneralMaths.h"
#include "Code/Core/NameKey.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/WorldGrid.h"
#include "Code/Core/ZoneMap.h"
#include "Code/ai/DecisionTableStore.h"
#include "Code/ai/PedMind.h"
#include "Code/ai/ScriptTaskStatusTable.h"
#include "Code/audio/AudioSystem.h"
#include "Code/camera/GameCamera.h"
#include "Code/gameplay/Conversations.h"
#include "Code/gameplay/FireRegistry.h"
#include "Code/gameplay/InteriorLinkMarkers.h"
#include "Code/gameplay/KillFrenzy.h"
#include "Code/gameplay/Shops.h"
#include "Code/gameplay/StatTracker.h"
#include "Code/gameplay/TripSkip.h"
#include "Code/gameplay/TwoPlayerGame.h"
#include "Code/hud/HudDisplay.h"
#include "Code/hud/MenuBoxes.h"
#include "Code/input/ControlPad.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/paths/CarRecordings.h"
#include "Code/paths/RoadNetwork.h"
#include "Code/paths/TrafficControl.h"
#include "Code/peds/PedEntity.h"
#include "Code/peds/PedModelGroups.h"
#include "Code/peds/PedSpawner.h"
#include "Code/render/SceneUtils.h"
#include "Code/scene/EntityClump.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/scene/ModelType.h"
#include "Code/scene/SgClump.h"
#include "Code/scene/VehicleModelDef.h"
#include "Code/script/MissionCleanupList.h"
#include "Code/script/ScriptBrains.h"
#include "Code/script/ScriptEngine.h"
#include "Code/script/ScriptResourceList.h"
#include "Code/script/ScriptThread.h"
#include "Code/tasks/FaceExpressionTasks.h"
#include "Code/tasks/HoldObjectTasks.h"
#include "Code/tasks/PedTaskManager.h"
#include "Code/tasks/RoadRageTasks.h"
#include "Code/tasks/SwimTasks.h"
#include "Code/vehicles/CarEntity.h"
#include "Code/vehicles/HandlingData.h"
#include "Code/vehicles/PoliceHeliManager.h"
#include "Code/vehicles/VehicleEntity.h"
#include "Code/worldfx/FxCore.h"
#include "Code/worldfx/FxSystem.h"
#include "Code/worldfx/Markers.h"
#include "Code/worldfx/PostProcessing.h"
#include "Code/worldfx/WaterSurface.h"

namespace {

// Script handle kinds and the cleanup types of what this block removes or adds.
constexpr int32_t kBlock24EffectKind = 1;
constexpr int32_t kBlock24CheckpointKind = 3;
constexpr int32_t kBlock24FireKind = 5;
constexpr int32_t kBlock24DecisionKind = 7;
constexpr int32_t kBlock24DecisionResource = 3;

// The pad locks of the third and fourth script-disable flags.
constexpr int32_t kBlock24PadLock3 = 6;
constexpr int32_t kBlock24PadLock4 = 7;

// Ped flags of the second word that commands switch.
constexpr int32_t kBlock24PedFlag2Bit36 = 64 + 36;
// The flag setter takes one running bit number, so a bit of the second 64-bit word is 64 plus its
// place there: 64 + 39 = 103.
constexpr int32_t kBlock24PedFlag2Bit39 = 64 + 39;
constexpr int32_t kBlock24PedFlag2Bit41 = 64 + 41;
constexpr int32_t kBlock24PedFlag2Bit42 = 64 + 42;
constexpr int32_t kBlock24PedFlag2Bit43 = 64 + 43;
constexpr int32_t kBlock24PedFlag2Bit44 = 64 + 44;

// Vehicle flags, entity flags and handling flags that commands test or switch.
constexpr uint64_t kBlock24VehicleFlagBit10 = 1ull << 10;
constexpr uint64_t kBlock24VehicleFlagBit53 = 1ull << 53;
constexpr uint64_t kBlock24EntityFlagWord1Bit0 = 1ull << 0;
// Bit 33 of the single 64-bit m_flags is bit 1 of its upper 32-bit half, as 33 - 32 = 1.
constexpr uint64_t kBlock24EntityFlagWord2Bit1 = 1ull << 33;
constexpr uint64_t kBlock24ReleasedObjectFlag = 0x400000;
constexpr uint32_t kBlock24HandlingBit25 = 1u << 25;
constexpr uint32_t kBlock24HandlingBit26 = 1u << 26;

// Face expressions: the facial task's secondary slot and the kind a script plays.
constexpr int32_t kBlock24FaceSlot = 3;
constexpr int32_t kBlock24ScriptExpressionKind = 7;
// The carry task of 2464 and 2465.
constexpr int32_t kBlock24CarrySlot = 0;
constexpr int32_t kBlock24CarryType = 307;

constexpr int32_t kBlock24TrainKind = 6;
constexpr int32_t kBlock24SeatState = 2;
constexpr int32_t kBlock24PoliceBoxSkippedModel = 430;
constexpr int32_t kBlock24SaveModeKept = 4;
constexpr int32_t kBlock24Stat2455 = 228;
constexpr int32_t kBlock24Stat2456 = 224;
constexpr int32_t kBlock24MenuKind = 1;
constexpr int32_t kBlock24NearestModelCandidates = 16;
constexpr uint16_t kBlock24ZoneInfoFlag = 0x80;
// The movable part's range of the crane, lift and tipper models; other cars move a tow arm.
constexpr float kBlock24PartRange = 2500.0f;
// Both ranges are divisors in 2445, which turn a raw part position into a fraction: 1250 / 2500
// gives 0.5, and 5000 / 20000 gives 0.25.
constexpr float kBlock24TowArmRange = 20000.0f;

// An upgrade slot of 2413: part types to try in turn, or a frame.
struct Block24UpgradeLookup {
    // Part type asked for first; -1 means the slot has none.
    int8_t type1;
    // Fallback part type, asked for only when the first one yields no upgrade; -1 for no fallback.
    int8_t type2;
    // When this is 0 or more it takes precedence, and the two part types are not looked at.
    int8_t frame;
};
// The row number is the slot number a script passes, so rows must keep their places. Row 1 tries
// part type 1 and then 2, row 11 is a deliberate blank that gives -1, and rows 12 to 16 look on
// frames.
constexpr Block24UpgradeLookup kBlock24UpgradeSlots[] = {
    {0, -1, -1},  {1, 2, -1},   {6, -1, -1},  {8, 9, -1},   {10, -1, -1}, {11, -1, -1},
    {12, -1, -1}, {14, -1, -1}, {15, -1, -1}, {16, -1, -1}, {17, -1, -1}, {-1, -1, -1},
    {-1, -1, 2},  {-1, -1, 19}, {-1, -1, 12}, {-1, -1, 13}, {-1, -1, 20},
};

// The model id of the upgrade in a slot of 2413, -1 for none.
int32_t Block24UpgradeInSlot(CVehicleEntity* vehicle, int32_t slot)
{
    // The slot comes straight from a script operand, so it is checked against the table's 17 rows;
    // slot 17 already gives -1.
    if (slot < 0 || slot >= static_cast<int32_t>(std::size(kBlock24UpgradeSlots)))
        return -1;
    const Block24UpgradeLookup& lookup = kBlock24UpgradeSlots[slot];
    if (lookup.frame >= 0)
        return vehicle->UpgradeOnFrame(lookup.frame);
    // For slot 3 this asks for part type 8, and the next step asks for 9 only if 8 gave a negative
    // id. In row 11 both types are -1, so no lookup is made and -1 is returned.
    int32_t model = lookup.type1 >= 0 ? vehicle->UpgradeInSlot(lookup.type1) : -1;
    if (model < 0 && lookup.type2 >= 0)
        model = vehicle->UpgradeInSlot(lookup.type2);
    return model;
}

// The handling flags word of the vehicle's model.
uint32_t Block24HandlingFlags(const CVehicleEntity* vehicle)
{
    // The model type must be checked before the downcast below, as only a vehicle definition has a
    // handling index. A model that fails the check yields 0, which makes both handling flag tests
    // of the handler false.
    CModelDef* def = CModelDefStore::Get(vehicle->m_modelIndex);
    if (!def || def->GetModelType() != MODEL_TYPE_VEHICLE)
        return 0;
    // The flags belong to the model's handling entry, not to the single vehicle, so vehicles that
    // share an entry give the same answer.
    const CCarHandling* handling =
        CHandlingData::Store().CarHandlingFor(static_cast<CVehicleModelDef*>(def)->handlingIndex);
    return handling ? handling->handlingFlags : 0;
}

// Decides which divisor 2445 uses. A model listed here is scaled by 2500, any other by 20000, so a
// new model with the shorter range has to be added to this list.
bool Block24HasPartRange(int32_t model)
{
    switch (model) {
    case 406: case 443: case 486: case 524: case 530: case 544: case 592:
        return true;
    default:
        return false;
    }
}

// Joins the texts of two text variables of `size` characters into a third when the two together leave room for a
// terminator; otherwise the third is left as it was. A full text has no terminator, so each is measured within its
// size and the room left in its storage.
void Block24JoinTexts(CScriptThread& thread, int32_t size, int32_t limit)
{
    // Each pointer call yields the next variable operand together with the room behind it, so the
    // three calls must stay in script order: first text, second text, result.
    int32_t roomA = 0, roomB = 0, roomResult = 0;
    const auto* a = static_cast<const char*>(thread.GetVariablePointer(&roomA));
    const auto* b = static_cast<const char*>(thread.GetVariablePointer(&roomB));
    auto* result = static_cast<char*>(thread.GetVariablePointer(&roomResult));
    // With size 8, a variable filled with eight letters measures 8 rather than running on into the
    // next variable.
    const size_t lengthA = strnlen(a, static_cast<size_t>(std::min(size, roomA)));
    const size_t lengthB = strnlen(b, static_cast<size_t>(std::min(size, roomB)));
    // All three operands have been taken by now, so leaving here still keeps the script's read
    // position right. With a limit of 7, lengths 4 and 3 are joined, while 4 and 4 leave the
    // result untouched.
    if (static_cast<int32_t>(lengthA + lengthB) > limit)
        return;
    // The text is built apart from the variables because the result may be the same variable as
    // one of the sources. The zero fill supplies the terminator: the largest limit passed in is
    // 15, which leaves at least one zero byte.
    char joined[16] = {};
    std::memcpy(joined, a, lengthA);
    std::memcpy(joined + lengthA, b, lengthB);
    // The full text size is copied, not just the joined length, so characters left over from an
    // older, longer text are cleared.
    std::memcpy(result, joined, static_cast<size_t>(std::min(size, roomResult)));
}

// 2424: the decision table handle already held in the result variable, or a copy of the source table.
void Block24DecisionTable(CScriptThread& thread)
{
    // Only the source is read here. The result variable is left as the next operand, so that it
    // can be looked at first and then either written or skipped.
    thread.ReadParameters(1);
    const int32_t source = ScriptParams[0].i;
    // Takes the value now in the result variable without consuming that operand, which one of the
    // exits below still has to do.
    const int32_t held = thread.PeekParameter();
    // Generations start at 1: a value of generation 0 (a zeroed variable) names no handle, even of a built-in
    // table that never had one made.
    const bool isHandle = (static_cast<uint32_t>(held) >> 16) != 0;
    // A handle that still resolves is handed back as it is, so a script that repeats the command
    // does not use up a new slot each time. For example, 0x00010005 has generation 1 and is looked
    // up, while plain 5 has generation 0 and goes on to a copy.
    if (isHandle && CScriptEngine::HandleToIndex(held, kBlock24DecisionKind) >= 0) {
        ScriptParams[0].i = held;
        thread.WriteParameters(1);
        return;
    }
    // A source of -1 is a valid request and goes to the copy as slot -1. Any other source has to
    // resolve to a live table.
    const int32_t sourceSlot = source == -1 ? -1 : CScriptEngine::HandleToIndex(source, kBlock24DecisionKind);
    // For a source handle that no longer resolves, the variable keeps its value, but its operand
    // must still be stepped over or the next command would be read from the wrong place.
    if (source != -1 && sourceSlot < 0) {
        thread.SkipResultVariables(1);
        return;
    }
    CDecisionTableStore& store = CDecisionTableStore::Instance();
    // The group mark is carried over from the source table; slot -1 must not be used as an index,
    // so it counts as no group.
    const uint8_t isGroup = sourceSlot >= 0 ? store.slotIsGroup[sourceSlot] : 0;
    const int32_t slot = store.CopyIntoFreeSlot(sourceSlot, isGroup, thread.isMission ? 1 : 0);
    // A negative slot means the copy failed, and the script then gets -1 instead of a handle.
    const int32_t handle = slot < 0 ? -1 : CScriptEngine::MakeHandle(slot, kBlock24DecisionKind);
    if (handle != -1) {
        // A table made by a mission thread goes on the mission cleanup list, and every new table
        // goes on the resource list under its thread. The reused handle above skips both, so it is
        // not listed a second time.
        if (thread.isMission)
            CMissionCleanupList::Add(handle, CMissionCleanupList::kDecisionTable);
        CScriptResourceList::Add(handle, kBlock24DecisionResource, &thread);
    }
    ScriptParams[0].i = handle;
    thread.WriteParameters(1);
}

// 2437: the nearest building, object or dummy of the model within the radius, or null.
CWorldEntity* Block24NearestOfModel(float x, float y, float z, float radius, int32_t model)
{
    if (model < 0)
        return nullptr;
    // A height of -100 or lower asks for the ground height at x and y, so a script can search
    // without knowing z.
    if (z <= -100.0f)
        z = CWorldGrid::GroundHeightAt(x, y);
    const CVec3 centre(x, y, z);
    CWorldEntity* found[kBlock24NearestModelCandidates] = {};
    int16_t count = 0;
    // At most 16 candidates are gathered, so where more of the model stand close together, the
    // nearest is chosen among those 16 only.
    CWorldGrid::GatherModelInRadius(model, centre, false, &count, kBlock24NearestModelCandidates, found, true, false,
                                    false, true, true, radius);
    CWorldEntity* best = nullptr;
    // The starting limit is twice the radius, so an entity that the gather step returned is not
    // dropped just because its own position lies a little outside. With radius 10, a position up
    // to just under 20 away can win.
    float bestDistance = 2.0f * radius;
    // The second bound keeps the loop inside the array even if the count were to exceed its size.
    for (int32_t i = 0; i < count && i < kBlock24NearestModelCandidates; ++i) {
        if (!found[i])
            continue;
        const float distance = (found[i]->GetPosition() - centre).Length();
        // The strict comparison keeps the earlier candidate when two are equally far.
        if (distance < bestDistance) {
            best = found[i];
            bestDistance = distance;
        }
    }
    return best;
}

// The 2-D angled-rectangle test: along A->B within |AB| and across within the width to the side.
bool Block24InAngledArea(const CVec3& p, float x1, float y1, float x2, float y2, float width)
{
    // A quarter turn is added so that the angle describes the side of the rectangle instead of the
    // line from A to B. The loops below then bring it into the range 0 to 2 pi.
    float angle = DirectionAngleRadians(x1, y1, x2, y2) + 1.5707964f;
    while (angle < 0.0f)
        angle += 6.2831855f;
    while (angle > 6.2831855f)
        angle -= 6.2831855f;
    // Everything is measured from corner A, in x and y only; height plays no part.
    const float px = p.x - x1, py = p.y - y1;
    const float dx = x2 - x1, dy = y2 - y1;
    const float length = std::sqrt(dx * dx + dy * dy);
    // The dot product divided by the length gives the distance along the line. With A (0,0), B
    // (0,20) and a point (3,5), it is (3*0 + 5*20) / 20 = 5, which lies within 0 to 20. The zero
    // test avoids a division by zero when A and B coincide.
    const float along = length > 0.0f ? (px * dx + py * dy) / length : px;
    if (along < 0.0f || along > length)
        return false;
    // This is the side vector, and the rectangle extends to this one side of the line, not to
    // both. If the direction angle is 0, then angle is a quarter turn and width 10 gives (10, 0).
    const float sx = width * std::sin(angle), sy = -width * std::cos(angle);
    // The length comes out as the size of the width without its sign, so a negative width puts the
    // rectangle on the other side of the line.
    const float side = std::sqrt(sx * sx + sy * sy);
    const float across = side > 0.0f ? (px * sx + py * sy) / side : px;
    // Points exactly on the border count as inside, both here and in the test along the line.
    return across >= 0.0f && across <= side;
}

// 2496: the first vehicle from the top of the pool in the area; -1 when none.
int32_t Block24VehicleInAngledArea(float x1, float y1, float x2, float y2, float width, int32_t model)
{
    const CEntityPool* pool = CEntityPools::ms_vehiclePool;
    // Without a pool the index starts at -1 and the loop does not run. When several vehicles
    // qualify, the one in the highest slot is returned, which need not be the nearest.
    for (int32_t i = pool ? pool->m_count - 1 : -1; i >= 0; --i) {
        auto* vehicle = static_cast<CVehicleEntity*>(CEntityPools::VehicleAt(i));
        if (!vehicle)
            continue;
        // Only handling categories 1 and 2 are considered.
        const int32_t category = vehicle->HandlingCategory();
        if (category != 1 && category != 2)
            continue;
        // A negative model operand matches any model.
        if (model >= 0 && vehicle->m_modelIndex != model)
            continue;
        // The area test uses the vehicle's position alone, so one that merely reaches into the
        // area with its body is not found.
        if (!vehicle->OccupantsAreRemovable() ||
            !Block24InAngledArea(vehicle->GetPosition(), x1, y1, x2, y2, width))
            continue;
        return CEntityPools::VehicleHandle(vehicle);
    }
    return -1;
}

// 2499: a police vehicle other than model 430 inside the box.
bool Block24PoliceInBox(const ScriptParam* p)
{
    // A script may give the two corners in any order; x values of 30 and 10 become the range 10 to
    // 30.
    const float minX = std::fmin(p[0].f, p[3].f), maxX = std::fmax(p[0].f, p[3].f);
    const float minY = std::fmin(p[1].f, p[4].f), maxY = std::fmax(p[1].f, p[4].f);
    const float minZ = std::fmin(p[2].f, p[5].f), maxZ = std::fmax(p[2].f, p[5].f);
    const CEntityPool* pool = CEntityPools::ms_vehiclePool;
    for (int32_t i = pool ? pool->m_count - 1 : -1; i >= 0; --i) {
        auto* vehicle = static_cast<CVehicleEntity*>(CEntityPools::VehicleAt(i));
        if (!vehicle || !vehicle->IsPoliceModel() || vehicle->m_modelIndex == kBlock24PoliceBoxSkippedModel)
            continue;
        const CVec3& at = vehicle->GetPosition();
        // Unlike the angled area, this box also limits the height. All six faces count as inside.
        if (at.x >= minX && at.x <= maxX && at.y >= minY && at.y <= maxY && at.z >= minZ && at.z <= maxZ)
            return true;
    }
    return false;
}

// The zone-info record of the navigation zone of that name, or null.
CZoneInfo* Block24ZoneInfo(const char* name)
{
    const int32_t zone = CZoneMap::FindZoneIndexByName(name, 2);
    if (zone < 0)
        return nullptr;
    // The record is reached through an index kept in the zone. An index outside the record table
    // gives null, so callers need only the one null check.
    const uint16_t info = CZoneMap::navZones[zone].infoIndex;
    return info < CZoneMap::kInfoCapacity ? &CZoneMap::zoneInfos[info] : nullptr;
}

// A handle that names no living ped slot is ignored, so the commands that use this need no check
// of their own.
void Block24SetPedFlag(int32_t handle, int32_t flag, bool on)
{
    if (CPedEntity* ped = CEntityPools::PedFromHandle(handle))
        ped->SetPedFlag(flag, on);
}

// The stored lock is the reverse of the switch: on stores 0 and releases the control, off stores 1
// and locks it.
void Block24SetPadLock(int32_t pad, int32_t lock, bool on)
{
    // Only the two players have pads.
    if (pad == 0 || pad == 1)
        CControlPad::ForPlayer(pad)->scriptLocks[lock] = on ? 0 : 1;
}

} // namespace

// Carries out one opcode and returns 0, apart from 2441, which returns -1. Each path must consume
// exactly the operands its command has, results included, because the reads move the thread's
// place in the script. That is why cases without a result to give call SkipResultVariables instead
// of just returning.
int8_t CScriptThread::HandleOpcodeBlock24(int32_t op)
{
    switch (op) {
    case 2400:
    case 2450:
        ReadParameters(2);
        Block24SetPadLock(ScriptParams[0].i, op == 2400 ? kBlock24PadLock3 : kBlock24PadLock4, ScriptParams[1].i != 0);
        return 0;
    case 2401:
    case 2471:
    case 2485:
    case 2486: {
        ReadParameters(2);
        // The last branch stands for 2486 without naming it, so an opcode added to the labels
        // above would switch bit 43 unless it gets a branch of its own.
        const int32_t flag = op == 2401   ? kBlock24PedFlag2Bit36
                             : op == 2471 ? kBlock24PedFlag2Bit42
                             : op == 2485 ? kBlock24PedFlag2Bit44
                                          : kBlock24PedFlag2Bit43;
        Block24SetPedFlag(ScriptParams[0].i, flag, ScriptParams[1].i != 0);
        return 0;
    }
    case 2434:
        ReadParameters(2);
        // Only the lowest bit of the operand counts here: 2 switches the flag off, whereas the
        // four commands above take any nonzero value as on.
        Block24SetPedFlag(ScriptParams[0].i, kBlock24PedFlag2Bit39, (ScriptParams[1].i & 1) != 0);
        return 0;
    case 2404: {
        // Eight characters are read into nine zeroed bytes, so a label of full length still ends
        // in a zero.
        char title[9] = {};
        ReadTextLabel(title, 8);
        ReadParameters(7);
        // Scripts place menus on a 640 by 448 screen. At a width of 1280 the factor is 2, and an x
        // of 100 becomes 200.
        const float scaleX = static_cast<float>(renderWidth) / 640.0f;
        const float scaleY = static_cast<float>(renderHeight) / 448.0f;
        // The label DUMMY, in upper or lower case, stands for a menu without a title and is passed
        // on as null.
        const bool none = strcasecmp(title, "DUMMY") == 0;
        // The first array entry is both the x operand and the place for the new menu's id; the
        // call has taken its arguments before the result is stored.
        ScriptParams[0].i = CMenuBoxes::Create(
            kBlock24MenuKind, none ? nullptr : title, ScriptParams[3].i, static_cast<uint8_t>(ScriptParams[4].i) != 0,
            static_cast<uint8_t>(ScriptParams[5].i) != 0, static_cast<uint8_t>(ScriptParams[6].i),
            ScriptParams[0].f * scaleX, ScriptParams[1].f * scaleY, ScriptParams[2].f * scaleY);
        WriteParameters(1);
        return 0;
    }
    case 2405: {
        ReadParameters(1);
        const CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i);
        // A missing ped, or one without a mind, sets the flag to false.
        UpdateCompareFlag(ped && ped->mind && ped->mind->SwimTask());
        return 0;
    }
    case 2406: {
        ReadParameters(1);
        const CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i);
        const auto* swim = ped && ped->mind ? static_cast<const CTaskSimpleSwim*>(ped->mind->SwimTask()) : nullptr;
        // Without a swim task the variable keeps its value.
        if (!swim) {
            SkipResultVariables(1);
            return 0;
        }
        ScriptParams[0].i = swim->state;
        WriteParameters(1);
        return 0;
    }
    case 2407:
    case 2408: {
        // The start command has an expression operand after the ped, while the stop command has
        // only the ped.
        ReadParameters(op == 2407 ? 2 : 1);
        CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i);
        CTask* task = ped && ped->mind ? ped->mind->taskManager.GetSecondary(kBlock24FaceSlot) : nullptr;
        // The slot may be empty or hold a different task, and the downcast below is valid only for
        // type 305. In other cases the command does nothing.
        if (!task || task->GetTypeId() != 305)
            return 0;
        auto* faces = static_cast<CTaskComplexFaceExpressions*>(task);
        if (op == 2407)
            faces->SetExpression(kBlock24ScriptExpressionKind, ScriptParams[1].i, -1, 0);
        else
            faces->StopExpression();
        return 0;
    }
    case 2409:
    case 2414:
    case 2415:
    case 2421:
    case 2433:
    case 2478: {
        ReadParameters(1);
        // Stays false when the handle does not resolve, so the script's test fails instead of
        // keeping an older compare flag.
        bool result = false;
        // This opcode takes a ped handle, while the others in the group take a vehicle handle, so
        // it has to be split off before the lookup.
        if (op == 2478) {
            const CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i);
            result = ped && ped->IsInVehicle() && ped->vehicle && ped->vehicle->vehicleKind == kBlock24TrainKind;
        } else if (const CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[0].i)) {
            const int32_t model = vehicle->m_modelIndex;
            switch (op) {
            case 2409: result = vehicle->HasVehicleFlag(kBlock24VehicleFlagBit10); break;
            case 2414: result = (Block24HandlingFlags(vehicle) & kBlock24HandlingBit25) != 0; break;
            case 2415: result = (Block24HandlingFlags(vehicle) & kBlock24HandlingBit26) != 0; break;
            // Three model ids count here in addition to the police models.
            case 2421: result = vehicle->IsPoliceModel() || model == 407 || model == 416 || model == 544; break;
            default: {
                // Not every vehicle is a car, and only a car has these doors, so other vehicles
                // give false. The lowest stopState bit of door 0 is tested.
                const auto* car = dynamic_cast<const CCarEntity*>(vehicle);
                result = car && (car->doors[0].stopState & 1) != 0;
                break;
            }
            }
        }
        UpdateCompareFlag(result);
        return 0;
    }
    case 2410:
        ReadParameters(1);
        CPoliceHeliManager::SetEnabled(ScriptParams[0].i != 0);
        return 0;
    case 2411:
        CShops::StoreVehicleMods();
        return 0;
    case 2412:
        CShops::RestoreVehicleMods();
        return 0;
    case 2413: {
        ReadParameters(2);
        CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[0].i);
        // A missing vehicle and an empty upgrade slot both give -1, so a script cannot tell them
        // apart.
        ScriptParams[0].i = vehicle ? Block24UpgradeInSlot(vehicle, ScriptParams[1].i) : -1;
        WriteParameters(1);
        return 0;
    }
    case 2416:
        CTwoPlayerGame::ForceWastedRestart();
        return 0;
    case 2417:
        CWaterSurface::RestartWaves();
        return 0;
    case 2418:
    case 2492: {
        ReadParameters(4);
        if (CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i))
            CScriptEngine::MoveEntityTo(this, ped, op == 2418, false, ScriptParams[1].f, ScriptParams[2].f,
                                        ScriptParams[3].f);
        return 0;
    }
    case 2419:
        ReadParameters(1);
        // The handle is only resolved and nothing is changed; the flag is true while it still
        // names a fire slot.
        UpdateCompareFlag(CScriptEngine::HandleToIndex(ScriptParams[0].i, kBlock24FireKind) >= 0);
        return 0;
    case 2420:
        CTwoPlayerGame::SkipTwelveHours();
        return 0;
    case 2422: {
        ReadParameters(1);
        // The handle is saved because it is needed again after the effect is destroyed, for its
        // slot and for the cleanup list.
        const int32_t handle = ScriptParams[0].i;
        const int32_t slot = CScriptEngine::HandleToIndex(handle, kBlock24EffectKind);
        CFxEffectInstance* effect = slot >= 0 ? CScriptEngine::effectInstances[slot] : nullptr;
        if (!effect)
            return 0;
        // The effect is destroyed while its slot still identifies it, and the slot is given up
        // afterwards.
        gFxCore.DestroyEffect(effect);
        CScriptEngine::RemoveEffectSlot(handle);
        // A mission thread also takes the handle off its cleanup list, as there is nothing left
        // for the cleanup to remove.
        if (isMission)
            CMissionCleanupList::Remove(handle, CMissionCleanupList::kEffect);
        return 0;
    }
    case 2423: {
        ReadParameters(1);
        const CObjectEntity* object = CEntityPools::ObjectFromHandle(ScriptParams[0].i);
        const CPedEntity* player = CPlayerRecord::GetPed(CPlayerRecord::currentPlayer);
        // The range is measured from the current player's ped; without that ped or the object the
        // answer is false.
        UpdateCompareFlag(object && player && CScriptBrains::IsObjectInBrainRange(object, player->GetPosition()));
        return 0;
    }
    case 2424:
        Block24DecisionTable(*this);
        return 0;
    case 2426:
        ReadParameters(4);
        CAudioSystem::ReportMissionSound(static_cast<int16_t>(ScriptParams[3].i),
                                         CVec3(ScriptParams[0].f, ScriptParams[1].f, ScriptParams[2].f));
        return 0;
    case 2427:
        ReadParameters(2);
        CAudioSystem::ReportMissionSoundOnEntity(ScriptParams[1].i, CEntityPools::ObjectFromHandle(ScriptParams[0].i));
        return 0;
    case 2428: {
        ReadParameters(2);
        // Only the four mission audio slots.
        const int32_t slot = ScriptParams[0].i - 1;
        // Scripts count the slots from 1, so 1 to 4 become 0 to 3, and 0 or 5 is ignored.
        if (slot >= 0 && slot < 4)
            CAudioSystem::AttachMissionAudioToObject(slot, CEntityPools::ObjectFromHandle(ScriptParams[1].i));
        return 0;
    }
    case 2429:
    case 2440:
    case 2445:
    case 2483: {
        ReadParameters(1);
        CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[0].i);
        // These four commands leave the result variable as it was when the vehicle is gone, in
        // contrast to 2413, which writes -1.
        if (!vehicle) {
            SkipResultVariables(1);
            return 0;
        }
        if (op == 2429) {
            CModelDef* def = CModelDefStore::Get(vehicle->m_modelIndex);
            ScriptParams[0].i = def && def->GetModelType() == MODEL_TYPE_VEHICLE
                                    ? static_cast<CVehicleModelDef*>(def)->scriptByte
                                    : 0;
        } else if (op == 2440) {
            ScriptParams[0].i = vehicle->CurrentVariantIndex();
        } else if (op == 2445) {
            // This result is a fraction stored as a float, while the other three commands of the
            // group store integers.
            const float range = Block24HasPartRange(vehicle->m_modelIndex) ? kBlock24PartRange : kBlock24TowArmRange;
            ScriptParams[0].f = static_cast<float>(CCarEntity::MovablePartPosition(vehicle)) / range;
        } else {
            ScriptParams[0].i = vehicle->scriptInteger;
        }
        WriteParameters(1);
        return 0;
    }
    case 2432:
        ReadParameters(4);
        CFireRegistry::ExtinguishInSphere(ScriptParams[0].f, ScriptParams[1].f, ScriptParams[2].f, ScriptParams[3].f);
        return 0;
    case 2435:
        ReadParameters(1);
        // The sense is reversed: operand 0 sets the switch, any other value clears it.
        CPedSpawner::gangsEverywhere = ScriptParams[0].i == 0 ? 1 : 0;
        return 0;
    case 2436: {
        ReadParameters(1);
        const CObjectEntity* object = CEntityPools::ObjectFromHandle(ScriptParams[0].i);
        if (!object) {
            SkipResultVariables(1);
            return 0;
        }
        ScriptParams[0].i = object->m_modelIndex;
        WriteParameters(1);
        return 0;
    }
    case 2437: {
        ReadParameters(7);
        const ScriptParam* p = ScriptParams;
        // A model operand is translated to a model id first; if that is negative, the search
        // returns null and the ped is left alone.
        CWorldEntity* found = Block24NearestOfModel(p[0].f, p[1].f, p[2].f, p[3].f,
                                                    CScriptEngine::ModelOperand(p[4].i));
        CPedEntity* ped = CEntityPools::PedFromHandle(p[6].i);
        // A nonzero sixth operand clears the ped's ignored entity instead of setting it. Clearing,
        // too, takes effect only if an entity of the model is found in the radius.
        if (found && ped)
            ped->ignoredEntity = p[5].i != 0 ? nullptr : found;
        return 0;
    }
    case 2438:
        CFireRegistry::ClearScriptFlags();
        return 0;
    case 2439: {
        ReadParameters(1);
        const CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[0].i);
        const CVehicleEntity* towed = vehicle ? vehicle->towed : nullptr;
        // The towed entity's type is checked before a vehicle handle is made from it. No vehicle,
        // nothing in tow and a non-vehicle in tow all give -1.
        ScriptParams[0].i = towed && towed->GetType() == ENTITY_TYPE_VEHICLE ? CEntityPools::VehicleHandle(towed) : -1;
        WriteParameters(1);
        return 0;
    }
    case 2441:
        return -1;
    case 2442:
        ReadParameters(1);
        CScriptEngine::shotHearingRange = ScriptParams[0].f;
        return 0;
    case 2443:
        // The long text variables have 16 bytes and so hold 15 characters and a terminator; the
        // short ones of 2444 have 8 and hold 7.
        Block24JoinTexts(*this, 16, 15);
        return 0;
    case 2444:
        Block24JoinTexts(*this, 8, 7);
        return 0;
    case 2446: {
        char name[9] = {};
        ReadTextLabel(name, 8);
        ReadParameters(2);
        CInteriorLinkMarkers::SetFlagsByName(name, static_cast<uint16_t>(ScriptParams[0].i), ScriptParams[1].i != 0);
        return 0;
    }
    case 2449:
        ReadParameters(1);
        CAudioSystem::scriptTrackMute = static_cast<uint8_t>(ScriptParams[0].i);
        return 0;
    case 2452:
        ReadParameters(3);
        CRoadNetwork::MarkNearestCarNode(ScriptParams[0].f, ScriptParams[1].f, ScriptParams[2].f);
        return 0;
    case 2453:
        CRoadNetwork::ClearCarNodeMarks();
        return 0;
    case 2454: {
        ReadParameters(2);
        const int32_t slot = CScriptEngine::HandleToIndex(ScriptParams[0].i, kBlock24CheckpointKind);
        // The slot must be tested before it indexes the table. A handle that no longer resolves
        // leaves the marker null, and no heading is set.
        const auto* marker = slot >= 0 ? static_cast<const CCheckpoint*>(CScriptEngine::checkpoints[slot]) : nullptr;
        if (marker)
            CWorldMarkers::SetCheckpointHeading(marker->id, ScriptParams[1].f);
        return 0;
    }
    case 2455:
        ReadParameters(1);
        // Replaces the statistic's value, while 2456 below adds its operand to another one.
        CStatTracker::WriteValue(kBlock24Stat2455, ScriptParams[0].f);
        return 0;
    case 2456:
        ReadParameters(1);
        CStatTracker::AddValue(kBlock24Stat2456, ScriptParams[0].f);
        return 0;
    case 2458: {
        ReadParameters(2);
        if (CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[0].i)) {
            // The two flags are switched together by one mask, and the other bits of m_flags keep
            // their values.
            const uint64_t bits = kBlock24EntityFlagWord1Bit0 | kBlock24EntityFlagWord2Bit1;
            vehicle->m_flags = ScriptParams[1].i != 0 ? vehicle->m_flags | bits : vehicle->m_flags & ~bits;
        }
        return 0;
    }
    case 2459:
        ReadParameters(1);
        if (CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[0].i))
            CCarRecordings::SwitchToAI(vehicle);
        return 0;
    case 2460: {
        ReadParameters(3);
        // Both ends of the time span come from this one reading, so they differ by exactly the
        // duration operand up to float rounding: at 5000 ms with 2000, the span is 5000 to 7000.
        const auto now = static_cast<float>(CFrameClock::gameTimeMs);
        CGameCamera::pathCTarget = ScriptParams[2].f;
        CGameCamera::pathCMode = ScriptParams[0].i;
        CGameCamera::pathCStart = now;
        CGameCamera::pathCEnd = now + ScriptParams[1].f;
        return 0;
    }
    case 2461:
        UpdateCompareFlag(CPostProcessing::nightVision != 0);
        return 0;
    case 2462:
        ReadParameters(1);
        // Operand 0 sets both switches and any other value clears both, so police on foot and
        // police cars stay in step.
        CPedSpawner::noPolice = CPedSpawner::noPoliceCars = ScriptParams[0].i == 0 ? 1 : 0;
        return 0;
    case 2463: {
        ReadParameters(2);
        const auto value = static_cast<uint8_t>(ScriptParams[1].i);
        // Ped -1 has no entity to put a flag on, so the setting is wrapped in a task and handed to
        // the thread's task method. For a real ped the flag is set at once, from the lowest bit of
        // the value.
        if (ScriptParams[0].i == -1)
            GivePedTask(-1, new CTaskSimpleSetFireBeyondRange(value), op);
        else
            Block24SetPedFlag(ScriptParams[0].i, kBlock24PedFlag2Bit41, (value & 1) != 0);
        return 0;
    }
    case 2464:
        // Nothing is read in this case; the called method has to take the command's operands from
        // the thread.
        GiveCarryObjectTask(kBlock24CarrySlot, op);
        return 0;
    case 2465: {
        ReadParameters(2);
        CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i);
        CTask* task = ped && ped->mind ? ped->mind->taskManager.GetSecondary(kBlock24CarrySlot) : nullptr;
        // Another task may occupy the slot, so the type is checked before the downcast.
        if (task && task->GetTypeId() == kBlock24CarryType) {
            auto* carry = static_cast<CTaskSimpleHoldEntity*>(task);
            // The release comes first so that the script's second operand governs how the object
            // is let go; the task is ended only after that.
            carry->ReleaseEntity(ped, ScriptParams[1].i != 0);
            carry->RequestAbort(ped, ABORT_URGENCY_IMMEDIATE, nullptr);
        }
        return 0;
    }
    case 2466: {
        ReadParameters(1);
        const int32_t handle = ScriptParams[0].i;
        if (CObjectEntity* object = CEntityPools::ObjectFromHandle(handle)) {
            CScriptEngine::ReleaseMissionObject(object);
            // An object without a clump has no atomics to reset and still gets the release and the
            // flag.
            if (SgClump* clump = ClumpOf(object))
                SgClumpForEachAtomic(
                    clump,
                    [](SgAtomic* atomic, void*) {
                        // Puts SgAtomicRender in place of whatever callback each atomic had, so
                        // the object is no longer drawn through a special one.
                        atomic->renderCallback = SgAtomicRender;
                        return atomic;
                    },
                    nullptr);
            object->m_flags |= kBlock24ReleasedObjectFlag;
        }
        // This stands outside the object test on purpose of the list: the entry is taken off even
        // when the object is already gone.
        if (isMission)
            CMissionCleanupList::Remove(handle, CMissionCleanupList::kObject);
        return 0;
    }
    case 2467:
        ReadParameters(1);
        CScriptEngine::crosshairMode = ScriptParams[0].i != 0 ? 1 : 0;
        return 0;
    case 2468: {
        char name[9] = {}, yes[9] = {}, no[9] = {};
        // The labels must be read in this order and before the numbers, as that is how the
        // operands follow each other in the script.
        ReadTextLabel(name, 8);
        ReadTextLabel(yes, 8);
        ReadTextLabel(no, 8);
        ReadParameters(3);
        CConversations::AddNode(name, yes, no, ScriptParams[0].i, ScriptParams[1].i, ScriptParams[2].i);
        return 0;
    }
    case 2470:
        ReadParameters(1);
        CScriptEngine::radarHeightMarks = ScriptParams[0].i != 0 ? 1 : 0;
        return 0;
    case 2472: {
        ReadParameters(1);
        const CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i);
        // Both conditions are needed: the ped must be in a vehicle and its seat state must be 2.
        UpdateCompareFlag(ped && ped->IsInVehicle() && ped->seatState == kBlock24SeatState);
        return 0;
    }
    case 2473: {
        // This label may have up to 15 characters; the sixteenth byte stays zero as the
        // terminator.
        char text[16] = {};
        ReadTextLabel(text, 15);
        // The script receives the name's key as a signed 32-bit integer, so it can be compared
        // with other keys but not turned back into text.
        ScriptParams[0].i = static_cast<int32_t>(NameKeyUpperCase(text));
        WriteParameters(1);
        return 0;
    }
    case 2474: {
        char name[9] = {};
        ReadTextLabel(name, 8);
        ReadParameters(1);
        CConversations::AddNode(name, "", "", ScriptParams[0].i, 0, 0);
        return 0;
    }
    case 2475: {
        ReadParameters(2);
        const CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[0].i);
        // A missing vehicle and one that yields no occupant are both passed over in silence.
        if (CPedEntity* occupant = vehicle ? vehicle->PickRandomOccupant() : nullptr)
            occupant->Speak(ScriptParams[1].i, 0, 1);
        return 0;
    }
    case 2476:
        ReadParameters(1);
        CScriptEngine::mapPlayerHidden = ScriptParams[0].i != 0 ? 1 : 0;
        return 0;
    case 2477:
        ReadParameters(1);
        // The value 4 leaves the current setting alone; any other is stored unchecked.
        if (ScriptParams[0].i != kBlock24SaveModeKept)
            CScriptEngine::saveModeValue = ScriptParams[0].i;
        return 0;
    case 2479:
        ReadParameters(4);
        CTripSkip::Offer(true, nullptr, false, ScriptParams[0].f, ScriptParams[1].f, ScriptParams[2].f,
                         ScriptParams[3].f);
        return 0;
    case 2480:
        ReadParameters(2);
        if (CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[0].i))
            vehicle->SetVehicleFlag(kBlock24VehicleFlagBit53, ScriptParams[1].i != 0);
        return 0;
    case 2482: {
        ReadParameters(1);
        const CModelIdList* list = CPedSpawner::ordinaryCars;
        // The operand is used here before the model overwrites the same array entry. Without a car
        // list the model is -1, and the class then becomes -1 as well.
        const int32_t model = list ? list->PickWeighted(false, ScriptParams[0].i != 0) : -1;
        CModelDef* def = model >= 0 ? CModelDefStore::Get(model) : nullptr;
        ScriptParams[0].i = model;
        ScriptParams[1].i = def && def->GetModelType() == MODEL_TYPE_VEHICLE
                                ? static_cast<CVehicleModelDef*>(def)->vehicleClass
                                : -1;
        // Two results go back, the model first and its class second, and both are written even
        // when no model was picked.
        WriteParameters(2);
        return 0;
    }
    case 2484: {
        ReadParameters(5);
        // The command gives only x and y, so the search centre has height 0. Where 2446 finds its
        // markers by name, this one changes the single marker that the search returns.
        const int32_t marker =
            CInteriorLinkMarkers::FindNearest(CVec3(ScriptParams[0].f, ScriptParams[1].f, 0.0f), -1, ScriptParams[2].f);
        if (marker >= 0)
            CInteriorLinkMarkers::SetFlagsByIndex(marker, static_cast<uint16_t>(ScriptParams[3].i),
                                                  ScriptParams[4].i != 0);
        return 0;
    }
    case 2487: {
        char zone[9] = {};
        ReadTextLabel(zone, 8);
        ReadParameters(1);
        if (CZoneInfo* info = Block24ZoneInfo(zone)) {
            // The current flags are read first so that only bit 0x80 changes: 0x0081 switched off
            // becomes 0x0001. Only the lowest bit of the operand decides.
            const uint16_t flags = info->GetFlags();
            info->SetFlags(static_cast<uint16_t>((ScriptParams[0].i & 1) != 0 ? flags | kBlock24ZoneInfoFlag
                                                                                : flags & ~kBlock24ZoneInfoFlag));
        }
        return 0;
    }
    case 2488: {
        ReadParameters(8);
        const ScriptParam* p = ScriptParams;
        // The ped supplies nothing but the light level for the blood, whose place and direction
        // come from the operands. Without the ped no blood is emitted.
        if (const CPedEntity* ped = CEntityPools::PedFromHandle(p[7].i))
            CFxSystem::EmitBlood(CVec3(p[0].f, p[1].f, p[2].f), CVec3(p[3].f, p[4].f, p[5].f), p[6].i,
                                 ped->m_lightLevel);
        return 0;
    }
    case 2489:
        ReadParameters(1);
        // The script says whether to show the name, while the field says whether to hide it, so
        // the value is turned round; the next command does the same for zone names.
        CHudDisplay::vehicleNameHidden = ScriptParams[0].i == 0 ? 1 : 0;
        return 0;
    case 2490:
        ReadParameters(1);
        CHudDisplay::zoneNameHidden = ScriptParams[0].i == 0 ? 1 : 0;
        return 0;
    case 2491: {
        ReadParameters(2);
        const auto* car = dynamic_cast<const CCarEntity*>(CEntityPools::VehicleFromHandle(ScriptParams[0].i));
        // A handle that does not resolve, or a vehicle that is not a car, gives false. For a car,
        // any door state other than 0 gives true.
        UpdateCompareFlag(car && car->damageState.DoorState(ScriptParams[1].i) != 0);
        return 0;
    }
    case 2493: {
        ReadParameters(1);
        const bool on = ScriptParams[0].i != 0;
        // The three fields are set together: the thread's own flag and the global reservation
        // follow the operand, and the override is always their opposite.
        commandFlag = on ? 1 : 0;
        CScriptEngine::helpReserved = on ? 1 : 0;
        CScriptEngine::helpOverride = on ? 0 : 1;
        return 0;
    }
    case 2494:
        UpdateCompareFlag(CScriptEngine::helpReserved != 0);
        return 0;
    case 2495: {
        ReadParameters(1);
        const int32_t model = ScriptParams[0].i;
        // The value -1 clears the forced model and is kept away from the operand translation,
        // which is meant for real model operands.
        CTrafficControl::forcedTrafficModel = model == -1 ? -1 : CScriptEngine::ModelOperand(model);
        return 0;
    }
    case 2496: {
        ReadParameters(6);
        const ScriptParam* p = ScriptParams;
        // The pointer refers to the shared array itself, not to a copy. The operands are passed by
        // value, so storing the result over the first one is harmless.
        ScriptParams[0].i = Block24VehicleInAngledArea(p[0].f, p[1].f, p[2].f, p[3].f, p[4].f, p[5].i);
        WriteParameters(1);
        return 0;
    }
    case 2497:
        ReadParameters(1);
        CScriptEngine::printHistory = static_cast<uint8_t>(ScriptParams[0].i);
        return 0;
    case 2498:
        CKillFrenzy::Cancel();
        return 0;
    case 2499:
        ReadParameters(6);
        // The helper reads its six coordinates directly from the shared array and does not change
        // it.
        UpdateCompareFlag(Block24PoliceInBox(ScriptParams));
        return 0;
    default:
        // The block's other opcodes have no effect and no operands.
        return 0;
    }
}
