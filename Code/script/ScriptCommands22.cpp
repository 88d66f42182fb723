/*
 * Carries out the script commands numbered from 2200 to 2299 for one script thread. A command's
 * operands are read from the script into the shared ScriptParams array, the case acts on an entity
 * or a game system, and an answer goes back through ScriptParams into script variables or into the
 * thread's compare flag. Operands must be read in the order the script holds them, because a
 * skipped or reordered read would make the next command start at the wrong place. Entities come
 * from handles that may no longer resolve, so cases test the pointer and then do nothing, answer
 * false or write a fallback value. The helpers above the switch hold the longer work: taking a
 * ped, testing angled areas and recording animation blocks.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <strings.h>

#include "Code/Core/EntityPools.h"
#include "Code/Core/FixedText.h"
#include "Code/Core/GeneralMaths.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/WorldGrid.h"
#include "Code/Core/ZoneMap.h"
#include "Code/ai/AttractorRegistry.h"
#include "Code/ai/EventTypes.h"
#include "Code/ai/PedMind.h"
#include "Code/ai/PedSquad.h"
#include "Code/gameplay/Conversations.h"
#include "Code/gameplay/GangWarManager.h"
#include "Code/gameplay/InteriorLinkMarkers.h"
#include "Code/gameplay/RespawnPoints.h"
#include "Code/gameplay/RopeManager.h"
#include "Code/gameplay/Shops.h"
#include "Code/gameplay/StatTracker.h"
#include "Code/gameplay/StuntJumps.h"
#include "Code/gameplay/TwoPlayerGame.h"
#include "Code/hud/MenuBoxes.h"
#include "Code/hud/RadarMap.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/peds/Outfit.h"
#include "Code/peds/PedEntity.h"
#include "Code/peds/PedSpawner.h"
#include "Code/peds/PlayerPedEntity.h"
#include "Code/render/SceneUtils.h"
#include "Code/scene/ClumpModelDef.h"
#include "Code/scene/CutscenePlayer.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/scene/ModelType.h"
#include "Code/scene/VehicleModelDef.h"
#include "Code/script/MissionCleanupList.h"
#include "Code/script/ScriptEngine.h"
#include "Code/script/ScriptThread.h"
#include "Code/script/StreamedScriptStore.h"
#include "Code/streaming/ResourceStreamer.h"
#include "Code/tasks/UseAttractorTasks.h"
#include "Code/vehicles/CarEntity.h"
#include "Code/vehicles/VehicleDamageState.h"
#include "Code/vehicles/VehicleEntity.h"
#include "Code/worldfx/EnvironmentCycle.h"
#include "Code/worldfx/FxSystem.h"
#include "Code/worldfx/Markers.h"
#include "Code/worldfx/PostProcessing.h"

namespace {

constexpr float kBlock22Pi = 3.1415927f;
// A full turn in radians, used to bring an angle back into the range from 0 to one turn.
constexpr float kBlock22TwoPi = 6.2831855f;
// Menu text operands: this word stands for no text.
constexpr const char* kBlock22NoText = "DUMMY";
// Taking a random ped: the starting best distance, and the flags that keep a ped out.
constexpr int32_t kBlock22NoPedYet = 9999;
constexpr uint8_t kBlock22StatusExcluded = 0x08;
// Ped flag that keeps a ped out of both kinds of search, while the next flag matters to just one
// of them.
constexpr int32_t kBlock22PedFlagExcluded = 35;
constexpr int32_t kBlock22PedFlagNoTaking = 64 + 23;
constexpr uint16_t kBlock22ModelTakeable = 1u << 0;
// The ped attractors of script brains.
constexpr int32_t kBlock22BrainAttractorKind = 5;
constexpr int16_t kBlock22UseAttractorTask = 233;
// Value of brainKind for a thread that is not a script brain; any other value sends command 2208
// down its brain path.
constexpr uint8_t kBlock22NoBrain = 255;
// Vehicle flag word bits the script sets and clears.
constexpr uint64_t kBlock22VehicleFlag44 = 1ull << 44;
constexpr uint64_t kBlock22VehicleFlag46 = 1ull << 46;
constexpr uint64_t kBlock22VehicleFlag7 = 1ull << 7;
constexpr int8_t kBlock22AttackMission = 63;
constexpr uint32_t kBlock22ObjectFlag13 = 1u << 13;
// The two-bit field of the ped's second flag word.
constexpr int32_t kBlock22PedFieldShift = 27;
// The streamed scripts' mission hold, and the loaded state of a resource.
constexpr uint8_t kBlock22MissionHold = 0x04;
constexpr uint8_t kBlock22ResourceLoaded = 1;
// Counts characters without a terminator. Label buffers here are zeroed and at least one byte
// longer, so a label of the full eight characters still ends in a zero.
constexpr int32_t kBlock22LabelSize = 8;
constexpr int32_t kBlock22TextSize = 16;

// A menu text operand: null for "DUMMY" in any case.
const char* Block22MenuText(const char* key) { return strncasecmp(key, kBlock22NoText, 8) == 0 ? nullptr : key; }

// The integer variable a bit command names.
int32_t* Block22IntVariable(CScriptThread* thread) { return static_cast<int32_t*>(thread->GetVariablePointer()); }

// A population ped that a mission may take: alive, free of the flags that keep it out and of any squad.
bool Block22Takeable(const CPedEntity* ped, bool byModel)
{
    // The creator test also keeps a ped from being taken twice, since a taken ped changes to
    // PED_CREATOR_MISSION.
    if (ped->creatorKind != PED_CREATOR_RANDOM || (ped->m_typeStatus & kBlock22StatusExcluded) ||
        ped->HasPedFlag(kBlock22PedFlagExcluded) || CScriptEngine::IsPedDead(ped) || FindSquadOfPed(ped))
        return false;
    // The two searches differ here alone: one asks the ped's own flag, the other ignores that flag
    // and asks a bit of the ped's model.
    if (!byModel)
        return !ped->HasPedFlag(kBlock22PedFlagNoTaking);
    // The model type has to be checked before the cast, because firstMask exists in ped models and
    // reading it from another kind of model would give unrelated memory.
    const CModelDef* def = CModelDefStore::Get(ped->m_modelIndex);
    return def && def->GetModelType() == MODEL_TYPE_PED &&
           (static_cast<const CPedModelDef*>(def)->firstMask & kBlock22ModelTakeable) != 0;
}

// The nearest takeable ped strictly within the radius, made a mission ped; its handle, or -1. The best distance is
// kept as a whole number, so a ped must come nearer than the truncated distance of the one before.
int32_t Block22TakeRandomPed(CScriptThread* thread, const CVec3& centre, float radius, bool byModel)
{
    CEntityPool* pool = CEntityPools::ms_pedPool;
    CPedEntity* best = nullptr;
    int32_t bestDistance = kBlock22NoPedYet;
    // Runs from the highest slot down, and starts at -1 without a pool so that the loop is
    // skipped. Free slots come back as null.
    for (int32_t slot = pool ? pool->m_count - 1 : -1; slot >= 0; --slot) {
        auto* ped = static_cast<CPedEntity*>(CEntityPools::PedAt(slot));
        if (!ped || !Block22Takeable(ped, byModel))
            continue;
        const float distance = (ped->GetPosition() - centre).Length();
        // A first ped at 7.8 stores 7, so a later one at 7.2 is passed over while one at 6.9 wins
        // and stores 6. Once a ped nearer than 1 is found the stored value is 0 and no other can
        // replace it. The starting value also caps the search, however large the radius.
        if (distance < radius && distance < static_cast<float>(bestDistance)) {
            best = ped;
            bestDistance = static_cast<int32_t>(distance);
        }
    }
    if (!best)
        return -1;
    const int32_t handle = CEntityPools::PedHandle(best);
    // The change of creator and the count belong together: the ped leaves the random population
    // and is counted as a script ped from here on.
    best->SetCreatorKind(PED_CREATOR_MISSION);
    ++CPedSpawner::scriptCount;
    // A ped taken by a thread that is not a mission goes on no cleanup list here, so that script
    // has to release it itself.
    if (thread->isMission)
        CMissionCleanupList::Add(handle, CMissionCleanupList::kPed);
    return handle;
}

// Whether the point lies in the rectangle from A to B with the width to its side, between the heights when given.
// The side points from A at right angles to A->B; a zero-length axis is measured along (1, 0).
bool Block22InAngledArea(const CVec3& p, float x1, float y1, float x2, float y2, float width, float sideX,
                         float sideY)
{
    // Projects the point, seen from A, onto one edge of the rectangle and accepts it between the
    // edge's ends, both included. With A (0, 0), B (10, 0), side (0, -1) and width 4, the point
    // (3, -2) measures 3 of 10 and 2 of 4 and is inside, while (3, 1) measures -1 along the side
    // and is outside.
    const auto within = [&](float dx, float dy) {
        const float length = std::sqrt(dx * dx + dy * dy);
        const float ux = length > 0.0f ? dx / length : 1.0f, uy = length > 0.0f ? dy / length : 0.0f;
        const float along = (p.x - x1) * ux + (p.y - y1) * uy;
        return along >= 0.0f && along <= length;
    };
    // Both edges start at A, so two projections settle the test. A negative width reverses the
    // second edge and puts the rectangle on the other side of the line from A to B.
    return within(x2 - x1, y2 - y1) && within(sideX * width, sideY * width);
}

// The side direction of an angled area from A to B: the direction from A to B turned a quarter turn.
void Block22AreaSide(float x1, float y1, float x2, float y2, float* sideX, float* sideY)
{
    // With d as the angle from A to B, the sine of d plus a quarter turn is cos d and its negated
    // cosine is sin d, so the result is the unit vector (cos d, sin d). Callers multiply it by the
    // width.
    float angle = DirectionAngleRadians(x1, y1, x2, y2) + kBlock22Pi * 0.5f;
    // The wrapping keeps the angle between 0 and a full turn; sine and cosine repeat every turn,
    // so the direction stays the same apart from rounding.
    while (angle < 0.0f)
        angle += kBlock22TwoPi;
    while (angle > kBlock22TwoPi)
        angle -= kBlock22TwoPi;
    *sideX = std::sin(angle);
    *sideY = -std::cos(angle);
}

// Keeps the model's animation block in the table of eight: a pair already there stays, a new one takes the highest
// free entry, and with none free it is not kept.
void Block22RecordAnimBlock(int32_t model, const char* name)
{
    // Model and name must both match. The same model with another block name counts as a new pair
    // and takes an entry of its own.
    for (const CScriptAnimOverride& o : CScriptEngine::animOverrides)
        if (o.model == model && std::strncmp(o.name, name, sizeof(o.name)) == 0)
            return;
    for (int32_t i = static_cast<int32_t>(std::size(CScriptEngine::animOverrides)) - 1; i >= 0; --i) {
        CScriptAnimOverride& o = CScriptEngine::animOverrides[i];
        // A model of -1 marks a free entry. Starting from an empty table, the entries fill as 7,
        // 6, 5 and so on.
        if (o.model == -1) {
            o.model = model;
            CopyTerminated(o.name, name);
            return;
        }
    }
}

// Copies up to `size` characters of the text variable, cut where the storage holding it ends.
void Block22ReadTextVariable(CScriptThread* thread, char* out, int32_t size)
{
    // Receives how many bytes remain in the storage from the variable onwards, which bounds the
    // copy below. No terminator is added, so the caller must pass a zeroed buffer longer than the
    // requested size.
    int32_t room = 0;
    const void* var = thread->GetVariablePointer(&room);
    std::memcpy(out, var, static_cast<size_t>(std::min(room, size)));
}

} // namespace

// Returns 1 in a single place, after command 2208 has ended its own thread, and 0 everywhere else.
// ScriptParams is overwritten by the next read, so a case that reads numbers twice first copies
// what it still needs into locals.
int8_t CScriptThread::HandleOpcodeBlock22(int32_t op)
{
    switch (op) {
    case 2200:
        // The operands come in the order lower, raise, drop, and any nonzero value is stored as 1.
        ReadParameters(3);
        CRopeManager::craneLowerOn = ScriptParams[0].i != 0 ? 1 : 0;
        CRopeManager::craneRaiseOn = ScriptParams[1].i != 0 ? 1 : 0;
        CRopeManager::craneDropOn = ScriptParams[2].i != 0 ? 1 : 0;
        return 0;
    case 2203: {
        ReadParameters(1);
        const CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i);
        // A handle that no longer resolves answers false, so the script's next test does not see
        // the flag left by an earlier command.
        UpdateCompareFlag(ped && CConversations::CanConverseWithPed(ped, false));
        return 0;
    }
    case 2204:
        ReadParameters(2);
        if (const CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i))
            CConversations::SetEnabled(ped, ScriptParams[1].i != 0);
        return 0;
    case 2206:
    case 2277:
        // Both commands take a centre and a radius and give back a ped handle, or -1 when nobody
        // fits. Command 2206 judges peds by their model, 2277 by their own flag.
        ReadParameters(4);
        ScriptParams[0].i = Block22TakeRandomPed(this, CVec3(ScriptParams[0].f, ScriptParams[1].f, ScriptParams[2].f),
                                                 ScriptParams[3].f, op == 2206);
        WriteParameters(1);
        return 0;
    case 2207: {
        ReadParameters(1);
        const CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i);
        if (!ped) {
            // The result variable still stands in the script after the handle, so it must be
            // stepped over when there is nothing to write. The variable then keeps its old value.
            SkipResultVariables(1);
            return 0;
        }
        ScriptParams[0].i = ped->pedType;
        WriteParameters(1);
        return 0;
    }
    case 2208: {
        ReadParameters(6);
        char name[kBlock22LabelSize + 1] = {};
        ReadTextLabel(name, kBlock22LabelSize);
        const int32_t handle = ScriptParams[0].i;
        // A handle of -1 is a valid request without a ped, and the search then starts from the
        // coordinates given. Any other handle must resolve or the command answers false.
        CPedEntity* ped = handle == -1 ? nullptr : CEntityPools::PedFromHandle(handle);
        if (handle != -1 && !ped) {
            UpdateCompareFlag(false);
            return 0;
        }
        // Operand 0 reaches the search as -1; other values are first turned into a model index.
        const int32_t model = ScriptParams[2].i == 0 ? -1 : CScriptEngine::ModelOperand(ScriptParams[2].i);
        // With a ped, its own position is the search centre and the three coordinate operands have
        // no effect.
        const CVec3 point = ped ? ped->GetPosition() : CVec3(ScriptParams[3].f, ScriptParams[4].f, ScriptParams[5].f);
        // The effect recorded as this ped's last one is handed to the search. The brain path below
        // updates that record after posting its event.
        const C2dEffect* current = ped && ped->mind ? ped->mind->scanners.attractors.LastEffect() : nullptr;
        const C2dEffect* effect = nullptr;
        CWorldEntity* entity = nullptr;
        if (!CAttractorRegistry::FindNearest(point, model, kBlock22BrainAttractorKind, name, true, current, &effect,
                                             &entity, ScriptParams[1].f)) {
            UpdateCompareFlag(false);
            return 0;
        }
        // A brain thread posts an event to the ped's mind, which names the task to respond with,
        // and finishes. An ordinary thread gives the task directly, reports true and carries on.
        if (brainKind != kBlock22NoBrain) {
            // A brain hands its ped over to the attractor and ends itself.
            EndThread();
            if (ped && ped->mind) {
                CEventAttractor event(effect, entity, 1);
                event.responseTaskType = kBlock22UseAttractorTask;
                ped->mind->eventQueue.Post(event, 0);
                ped->mind->scanners.attractors.SetLastEffect(effect);
            }
            return 1;
        }
        // The handle is passed instead of the ped pointer, because it may be -1 here with no ped
        // behind it.
        GivePedTask(handle, new CTaskComplexUseAttractor(effect, entity), op);
        UpdateCompareFlag(true);
        return 0;
    }
    case 2210:
        ReadParameters(3);
        if (CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[0].i)) {
            CScriptEngine::SetDriveMission(vehicle, kBlock22AttackMission);
            vehicle->scriptTargetValue = ScriptParams[2].i;
        }
        return 0;
    case 2211:
        ReadParameters(1);
        CGangWarManager::ignoreMissions = ScriptParams[0].i != 0 ? 1 : 0;
        return 0;
    case 2212:
        ReadParameters(2);
        // The cast gives null both for a missing vehicle and for one that is not a CCarEntity, so
        // such vehicles are left alone.
        if (auto* car = dynamic_cast<CCarEntity*>(CEntityPools::VehicleFromHandle(ScriptParams[0].i)))
            car->ProcessMovablePart(ScriptParams[1].f);
        return 0;
    case 2213:
    case 2290:
    case 2291: {
        ReadParameters(2);
        // The three commands are alike except for the bit they switch: 44 for 2213, 46 for 2290
        // and 7 for 2291.
        const uint64_t bit = op == 2213   ? kBlock22VehicleFlag44
                             : op == 2290 ? kBlock22VehicleFlag46
                                          : kBlock22VehicleFlag7;
        if (CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[0].i))
            vehicle->SetVehicleFlag(bit, ScriptParams[1].i != 0);
        return 0;
    }
    case 2214: {
        ReadParameters(3);
        CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[0].i);
        const int32_t door = ScriptParams[1].i;
        const int32_t part = CVehicleDamageState::DoorPartId(door);
        // The door number and the part number are different things: the missing test takes the
        // door, the presence test takes the part. A negative part means the door number has no
        // part, and must be ruled out before the part is used.
        if (vehicle && part >= 0 && !vehicle->IsDoorMissing(door) && vehicle->HasPart(part))
            vehicle->SetDoorOpening(nullptr, part, door, false, ScriptParams[2].f);
        return 0;
    }
    case 2215: {
        ReadParameters(2);
        CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[0].i);
        const int32_t part = CVehicleDamageState::DoorPartId(ScriptParams[1].i);
        UpdateCompareFlag(vehicle && part >= 0 && vehicle->IsDoorFullyOpenById(part));
        return 0;
    }
    case 2216:
        ReadParameters(1);
        CWorldMarkers::SetShowFarMarkers(ScriptParams[0].i != 0 ? 1 : 0);
        return 0;
    case 2217:
    case 2219: {
        ReadParameters(1);
        const int32_t slot = CStreamedScriptStore::FindByName(ScriptParams[0].i);
        // For a name that is not found, slot is negative and this number belongs to some other
        // resource, so both uses below first check the slot.
        const int32_t resource = CStreamedScriptStore::kResourceBase + slot;
        if (op == 2217) {
            if (slot >= 0)
                CResourceStreamer::RequestResource(resource, kBlock22MissionHold);
        } else {
            UpdateCompareFlag(slot >= 0 && CResourceStreamer::GetRecord(resource).state == kBlock22ResourceLoaded);
        }
        return 0;
    }
    case 2220:
        ReadParameters(1);
        CGangWarManager::singleZoneMode = ScriptParams[0].i != 0 ? 1 : 0;
        return 0;
    case 2221: {
        ReadParameters(4);
        CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i);
        const int32_t index = CInteriorLinkMarkers::FindNearest(CVec3(ScriptParams[1].f, ScriptParams[2].f, 0.0f), -1,
                                                                ScriptParams[3].f);
        CInteriorLinkMarker* marker = CInteriorLinkMarkers::GetMarker(index);
        if (!ped || !marker)
            return 0;
        const CInteriorLinkMarker* inside = marker->Destination();
        ped->m_area = inside->area;
        // The link is kept while the ped is in an area other than 0, and arriving in area 0 clears
        // it.
        ped->interiorLink = inside->area != 0 ? marker : nullptr;
        // The visited list and the screen colours follow the player; other peds change area
        // without touching either.
        if (ped->IsPlayerType()) {
            CInteriorLinkMarkers::PushVisited(marker);
            // The stored number is one higher than the colour set it selects, leaving 0 to mean
            // none. A value of 3 selects set 2, and 0 clears the extra colours.
            if (inside->extraColours > 0)
                CEnvironmentCycle::SetExtraColours(inside->extraColours - 1, 0);
            else
                CEnvironmentCycle::ClearExtraColours(0);
        }
        return 0;
    }
    case 2223:
        ReadParameters(2);
        if (CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i))
            ped->maxHealth = static_cast<float>(ScriptParams[1].i);
        return 0;
    case 2225:
    case 2226: {
        ReadParameters(1);
        const bool on = ScriptParams[0].i != 0;
        if (op == 2225)
            CPostProcessing::SetNightVision(on);
        else
            CPostProcessing::SetInfrared(on);
        return 0;
    }
    case 2227: {
        // A name of no zone leaves the single zone as it was.
        char zone[kBlock22LabelSize + 1] = {};
        ReadTextLabel(zone, kBlock22LabelSize);
        if (const int32_t index = CZoneMap::FindZoneIndexByName(zone, 2); index >= 0)
            CGangWarManager::singleZoneInfo = CZoneMap::navZones[index].infoIndex;
        return 0;
    }
    case 2228:
    case 2229:
    case 2230:
    case 2231:
    case 2232:
    case 2233:
        ReadParameters(2);
        // The mask keeps the shift within 0 to 31, as shifting a 32-bit value further is
        // undefined. Testing bit 2 of the value 5 gives true, testing bit 1 gives false, and bit
        // number 33 is treated as 1.
        UpdateCompareFlag((ScriptParams[0].u >> (ScriptParams[1].u & 31)) & 1u);
        return 0;
    case 2234:
    case 2235:
    case 2236:
    case 2237:
    case 2238:
    case 2239:
    case 2240:
    case 2241:
    case 2242:
    case 2243:
    case 2244:
    case 2245: {
        // The variable comes before the bit number in the script, so its pointer must be fetched
        // before the number is read.
        int32_t* var = Block22IntVariable(this);
        ReadParameters(1);
        uint32_t value;
        // Copying the bytes in and out works whatever the alignment of the script's storage.
        std::memcpy(&value, var, 4);
        const uint32_t bit = 1u << (ScriptParams[0].u & 31);
        // Commands up to 2239 set the bit and those from 2240 clear it. Setting bit 1 in 5 gives
        // 7, and clearing bit 0 in 5 gives 4.
        value = op <= 2239 ? value | bit : value & ~bit;
        std::memcpy(var, &value, 4);
        return 0;
    }
    case 2246:
        ReadParameters(2);
        if (CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i)) {
            // Covers bits 27 and 28. The old field is cleared before the new value is merged in,
            // and the operand is cut to two bits, so 5 is stored as 1 and the neighbouring flags
            // stay intact.
            const uint64_t field = 3ull << kBlock22PedFieldShift;
            ped->pedFlags[1] = (ped->pedFlags[1] & ~field) |
                               (static_cast<uint64_t>(ScriptParams[1].u & 3u) << kBlock22PedFieldShift);
        }
        return 0;
    case 2247:
        ReadParameters(4);
        if (CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i))
            CScriptEngine::MoveEntityTo(this, ped, false, true, ScriptParams[1].f, ScriptParams[2].f,
                                        ScriptParams[3].f);
        return 0;
    case 2248:
        ReadParameters(2);
        CShops::AddPriceOverride(ScriptParams[0].i, ScriptParams[1].i);
        return 0;
    case 2249:
        ReadParameters(1);
        CShops::RemovePriceOverride(ScriptParams[0].i);
        return 0;
    case 2250:
        CZoneMap::ResetZoneInfos();
        return 0;
    case 2251:
        ReadParameters(4);
        if (CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[0].i)) {
            // The vehicle is made damageable before it is wrecked, whatever that flag held until
            // now.
            vehicle->SetVehicleFlag(VehicleFlag::canBeDamaged, true);
            // The first two options are inverted, so an operand of 0 passes true, while the last
            // passes true for a nonzero operand.
            vehicle->WreckQuietly(ScriptParams[1].i == 0, ScriptParams[2].i == 0, false, ScriptParams[3].i != 0);
        }
        return 0;
    case 2256:
        UpdateCompareFlag(CScriptEngine::IsSkipCutsceneRequested());
        return 0;
    case 2257:
        // This command has no input operands, so ScriptParams is filled directly and written to
        // three variables.
        ScriptParams[0].f = CCutscenePlayer::offset.x;
        ScriptParams[1].f = CCutscenePlayer::offset.y;
        ScriptParams[2].f = CCutscenePlayer::offset.z;
        WriteParameters(3);
        return 0;
    case 2258:
        ReadParameters(2);
        if (CObjectEntity* object = CEntityPools::ObjectFromHandle(ScriptParams[0].i))
            object->scriptInteger = ScriptParams[1].i;
        return 0;
    case 2259:
        ScriptParams[0].i = CPedSpawner::zoneType;
        WriteParameters(1);
        return 0;
    case 2260: {
        char title[kBlock22LabelSize + 1] = {};
        // The title stands before the numbers in the script, so the label is read first.
        ReadTextLabel(title, kBlock22LabelSize);
        ReadParameters(7);
        // Scripts place menus on a screen of 640 by 448 units. On a 1280 by 896 display both
        // factors are 2, so a menu at (100, 50) goes to (200, 100); the column width in the third
        // operand scales with the horizontal factor.
        const float w = static_cast<float>(renderWidth) / 640.0f, h = static_cast<float>(renderHeight) / 448.0f;
        ScriptParams[0].i = CMenuBoxes::Create(0, Block22MenuText(title), ScriptParams[3].i,
                                               static_cast<uint8_t>(ScriptParams[4].i) != 0,
                                               static_cast<uint8_t>(ScriptParams[5].i) != 0,
                                               static_cast<uint8_t>(ScriptParams[6].i), ScriptParams[0].f * w,
                                               ScriptParams[1].f * h, ScriptParams[2].f * w);
        WriteParameters(1);
        return 0;
    }
    case 2262:
        ReadParameters(3);
        CMenuBoxes::SetColumnAlignment(ScriptParams[0].i, ScriptParams[1].i, ScriptParams[2].i);
        return 0;
    case 2263:
    case 2264:
        ReadParameters(1);
        ScriptParams[0].i =
            op == 2263 ? CMenuBoxes::GetSelectedRow(ScriptParams[0].i) : CMenuBoxes::GetChosenRow(ScriptParams[0].i);
        WriteParameters(1);
        return 0;
    case 2265:
        ReadParameters(3);
        CMenuBoxes::SetRowActive(ScriptParams[0].i, ScriptParams[1].i, ScriptParams[2].i != 0);
        return 0;
    case 2266:
        ReadParameters(1);
        CMenuBoxes::Remove(ScriptParams[0].i);
        return 0;
    case 2267: {
        ReadParameters(2);
        const int32_t menu = ScriptParams[0].i, column = ScriptParams[1].i;
        char header[kBlock22LabelSize + 1] = {};
        char rows[CMenuBoxes::kRows][kBlock22LabelSize + 1] = {};
        const char* rowKeys[CMenuBoxes::kRows];
        ReadTextLabel(header, kBlock22LabelSize);
        // The command carries a label for every row the menu can have, and all must be read even
        // when the menu is shorter. Rows without text hold DUMMY and become null.
        for (int32_t row = 0; row < CMenuBoxes::kRows; ++row) {
            ReadTextLabel(rows[row], kBlock22LabelSize);
            // These pointers lead into the local rows array, which therefore has to stay in scope
            // until SetColumn has returned.
            rowKeys[row] = Block22MenuText(rows[row]);
        }
        CMenuBoxes::SetColumn(menu, column, Block22MenuText(header), rowKeys);
        return 0;
    }
    case 2268: {
        ReadParameters(4);
        const int32_t handle = ScriptParams[0].i;
        const int32_t blip = CRadarMap::GetBlipIndex(handle);
        const int32_t type = blip >= 0 ? CRadarMap::blips[blip].Type() : 0;
        // The types are compared as a range, so this depends on the order of the blip type values.
        // A blip outside the range gets no link.
        if (type < BLIP_VEHICLE || type > BLIP_OBJECT)
            return 0;
        const int32_t index = CInteriorLinkMarkers::FindNearest(CVec3(ScriptParams[1].f, ScriptParams[2].f, 0.0f), -1,
                                                                ScriptParams[3].f);
        if (CInteriorLinkMarker* marker = CInteriorLinkMarkers::GetMarker(index))
            CRadarMap::SetBlipEntryExit(handle, marker);
        return 0;
    }
    case 2269:
        ReadParameters(1);
        CTwoPlayerGame::hospitalFeeEnabled = ScriptParams[0].i != 0 ? 1 : 0;
        return 0;
    case 2270:
        ReadParameters(1);
        CTwoPlayerGame::policeFeeEnabled = ScriptParams[0].i != 0 ? 1 : 0;
        return 0;
    case 2271:
    case 2272: {
        ReadParameters(5);
        // Picking the zone by reference lets both commands share the writes below: 2271 fills the
        // hospital zone and 2272 the police zone.
        CRespawnZone& zone = op == 2271 ? CRespawnPoints::hospitalZone : CRespawnPoints::policeZone;
        zone.centre = CVec3(ScriptParams[0].f, ScriptParams[1].f, ScriptParams[2].f);
        zone.radius = ScriptParams[3].f;
        zone.heading = ScriptParams[4].f;
        return 0;
    }
    case 2273:
        ScriptParams[0].i = CStuntJumps::jumpCount;
        WriteParameters(1);
        return 0;
    case 2274:
        // The script receives a whole number, so any fraction of the percentage is dropped: 99.7
        // would be given as 99.
        ScriptParams[0].i = static_cast<int32_t>(CStatTracker::GetCompletionPercent());
        WriteParameters(1);
        return 0;
    case 2275:
    case 2276: {
        const bool box = op == 2276;
        ReadParameters(box ? 9 : 7);
        // Coordinates per corner, from which the later operand positions follow. The flat form has
        // its corners at 1 and 3, width at 5 and the show switch at 6; the box form has corners at
        // 1 and 4, width at 7 and the switch at 8.
        const int32_t n = box ? 3 : 2;
        const float x1 = ScriptParams[1].f, y1 = ScriptParams[2].f;
        const float x2 = ScriptParams[1 + n].f, y2 = ScriptParams[2 + n].f;
        const float z1 = box ? ScriptParams[3].f : 0.0f, z2 = box ? ScriptParams[6].f : 0.0f;
        const float width = ScriptParams[1 + 2 * n].f;
        const int32_t show = ScriptParams[2 + 2 * n].i;
        float sideX, sideY;
        Block22AreaSide(x1, y1, x2, y2, &sideX, &sideY);
        bool inside = false;
        if (const CObjectEntity* object = CEntityPools::ObjectFromHandle(ScriptParams[0].i)) {
            const CVec3 p = object->GetPosition();
            // Tests the object's position as a single point, not its extent. The two heights may
            // come in either order, and both limits count as inside.
            inside = Block22InAngledArea(p, x1, y1, x2, y2, width, sideX, sideY) &&
                     (!box || (p.z >= std::min(z1, z2) && p.z <= std::max(z1, z2)));
        }
        UpdateCompareFlag(inside);
        // The area is drawn even when the object is missing or outside, since drawing depends on
        // the show operand alone.
        if (show != 0) {
            const float sx = sideX * width, sy = sideY * width;
            // Combines this thread's address with its place in the script, so the same command run
            // again by the same thread gives the same number and keeps its drawing apart from
            // those of other commands.
            const uint64_t owner = reinterpret_cast<uint64_t>(this) + reinterpret_cast<uint64_t>(ip);
            // The corners go round the rectangle: A, B, B moved to the side, A moved to the side.
            // A box is drawn halfway between its heights, so 10 and 14 give 12.
            CScriptEngine::DrawAngledArea(owner, x1, y1, x2, y2, x2 + sx, y2 + sy, x1 + sx, y1 + sy,
                                          box ? (z1 + z2) * 0.5f : -100.0f);
        }
        return 0;
    }
    case 2278:
        ReadParameters(2);
        if (auto* car = dynamic_cast<CCarEntity*>(CEntityPools::VehicleFromHandle(ScriptParams[0].i))) {
            if (ScriptParams[1].i != 0)
                car->SetFlightPowerOn();
            else
                car->SetFlightPowerOff();
        }
        return 0;
    case 2279:
        ReadParameters(1);
        CInteriorLinkMarkers::scriptDisabled = ScriptParams[0].i != 0 ? 1 : 0;
        return 0;
    case 2280: {
        ReadParameters(1);
        char block[kBlock22TextSize] = {};
        ReadTextLabel(block, kBlock22LabelSize);
        const int32_t model = CScriptEngine::ModelOperand(ScriptParams[0].i);
        // The label has already been read by now, so leaving early for a bad model does not
        // disturb the script position.
        if (model < 0)
            return 0;
        CScriptEngine::SetModelAnimFile(model, block);
        // Kept in the table as well as set on the model, so the pairing stays on record after this
        // command.
        Block22RecordAnimBlock(model, block);
        return 0;
    }
    case 2281:
        ReadParameters(2);
        if (CObjectEntity* object = CEntityPools::ObjectFromHandle(ScriptParams[0].i)) {
            uint32_t& flags = object->objectFlags;
            flags = ScriptParams[1].i != 0 ? flags | kBlock22ObjectFlag13 : flags & ~kBlock22ObjectFlag13;
        }
        return 0;
    case 2282:
        ReadParameters(1);
        // The operand says whether gangs are wanted while the field says they are not, hence the
        // reversal: 0 stores 1.
        CPedSpawner::noGangs = ScriptParams[0].i == 0 ? 1 : 0;
        return 0;
    case 2283: {
        ReadParameters(7);
        CVec3 direction(ScriptParams[3].f, ScriptParams[4].f, ScriptParams[5].f);
        // Splits the vector into a unit direction and its length, which is passed on separately.
        // The vector (0, 3, 4) becomes the direction (0, 0.6, 0.8) with length 5.
        const float length = direction.MakeUnitGetLength();
        CFxSystem::EmitSparks(CVec3(ScriptParams[0].f, ScriptParams[1].f, ScriptParams[2].f), direction,
                              ScriptParams[6].i, 0, length, CVec3(0.0f, 0.0f, 0.0f), 0.4f, 1.0f);
        return 0;
    }
    case 2284: {
        ReadParameters(1);
        const CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[0].i);
        const CModelDef* def = vehicle ? CModelDefStore::Get(vehicle->m_modelIndex) : nullptr;
        // The type is checked before the cast because scriptByte belongs to vehicle models. Unlike
        // 2207, this command writes its result even without a vehicle, giving 0.
        ScriptParams[0].i = def && def->GetModelType() == MODEL_TYPE_VEHICLE
                                ? static_cast<const CVehicleModelDef*>(def)->scriptByte
                                : 0;
        WriteParameters(1);
        return 0;
    }
    case 2285:
        ReadParameters(1);
        if (const CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i))
            CConversations::RemoveForPed(ped);
        return 0;
    case 2286:
    case 2287: {
        ReadParameters(3);
        // Copied out now because the second read below replaces the contents of ScriptParams. Two
        // reads are needed since the text label stands between the numbers.
        const int32_t menu = ScriptParams[0].i, column = ScriptParams[1].i, row = ScriptParams[2].i;
        char key[kBlock22LabelSize + 1] = {};
        ReadTextLabel(key, kBlock22LabelSize);
        ReadParameters(op == 2286 ? 1 : 2);
        // Command 2286 carries one number for the text and passes -1 as the second; 2287 carries
        // both.
        CMenuBoxes::SetCell(menu, column, row, Block22MenuText(key), ScriptParams[0].i,
                            op == 2286 ? -1 : ScriptParams[1].i);
        return 0;
    }
    case 2288: {
        char name[kBlock22LabelSize + 1] = {};
        char replacement[kBlock22LabelSize + 1] = {};
        ReadTextLabel(name, kBlock22LabelSize);
        ReadTextLabel(replacement, kBlock22LabelSize);
        CCutscenePlayer::AddNameSwap(name, replacement);
        return 0;
    }
    case 2289: {
        ReadParameters(3);
        const CZone* zone = CZoneMap::FindZone(CVec3(ScriptParams[0].f, ScriptParams[1].f, ScriptParams[2].f), true);
        int32_t room = 0;
        void* var = GetVariablePointer(&room);
        // Copies at most eight bytes, or fewer when the variable's storage ends sooner. No
        // terminator is added, so a name of eight characters fills the space completely.
        std::memcpy(var, zone->name, static_cast<size_t>(std::min(room, kBlock22LabelSize)));
        return 0;
    }
    case 2292: {
        ReadParameters(1);
        CPlayerData& player = CPlayerRecord::Get(-1).playerData;
        const int32_t limit = ScriptParams[0].i;
        player.SetRecruitLimit(static_cast<uint8_t>(limit));
        // A negative index means the player has no squad, so the new limit is stored and nobody
        // has to leave.
        if (player.squadIndex >= 0) {
            CPedSquad& squad = CPedSquad::squadTable[player.squadIndex];
            // Lowering the limit acts at once: with five followers and a limit of 3, two are
            // expelled. Raising it adds nobody.
            if (squad.FollowerTotal() > limit)
                squad.ExpelSomeFollowers(squad.FollowerTotal() - limit);
        }
        return 0;
    }
    case 2293:
    case 2294:
        // The type is confirmed before the cast below, since both squad methods belong to the
        // player ped class.
        if (CPedEntity* ped = CPlayerRecord::GetPed(-1); ped && ped->IsPlayerType()) {
            auto* player = static_cast<CPlayerPedEntity*>(ped);
            if (op == 2293)
                player->MakeSquadNonTargetable();
            else
                player->RestoreSquadTargetable();
        }
        return 0;
    case 2295: {
        ReadParameters(2);
        const COutfit* outfit = CPlayerRecord::Get(ScriptParams[0].i).playerData.outfit;
        const int32_t part = ScriptParams[1].i;
        const int32_t slot = COutfit::ModelSlotOfTexturePart(part);
        // A part without a model slot has no model key.
        ScriptParams[0].u = outfit && part >= 0 && part < COutfit::kTextureParts ? outfit->textureKeys[part] : 0;
        // Texture key and model key are looked up separately, so a part can give a texture key
        // together with a model key of 0. Without an outfit both results are 0.
        ScriptParams[1].u = outfit && slot < COutfit::kModelSlots ? outfit->modelKeys[slot] : 0;
        WriteParameters(2);
        return 0;
    }
    case 2296:
        ReadParameters(1);
        CStatTracker::messagesOn = ScriptParams[0].i != 0 ? 1 : 0;
        return 0;
    case 2297:
    case 2298: {
        char text[kBlock22TextSize + 1] = {};
        char wanted[kBlock22TextSize + 1] = {};
        // The variable precedes the label in the script. Both buffers are zeroed and one byte
        // longer than the text, so a text of 16 characters stays terminated.
        Block22ReadTextVariable(this, text, kBlock22TextSize);
        ReadTextLabel(wanted, kBlock22TextSize);
        // The comparison minds upper and lower case and stops at the first terminator, so bytes
        // after the end of a shorter text do not count. Both commands do the same work.
        UpdateCompareFlag(std::strncmp(text, wanted, kBlock22TextSize) == 0);
        return 0;
    }
    case 2299:
        ReadParameters(2);
        CRadarMap::SetBlipFriendStyle(ScriptParams[0].i, ScriptParams[1].i);
        return 0;
    default:
        // Opcodes of the block without a case read nothing and do nothing.
        return 0;
    }
}
