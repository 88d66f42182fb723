/*
 * Runs the script commands numbered 1800 to 1899 for one script thread. HandleOpcodeBlock18
 * switches on the opcode; a typical case reads its operands into the shared ScriptParams array,
 * turns handles into entities through the pools, and then changes the entity or hands a new task
 * to a ped. Answers go back either through ScriptParams and WriteParameters or through the
 * thread's compare flag. Operands and text labels must be consumed in stream order even when a
 * handle turns out to be stale, because the next opcode follows directly behind them. The helpers
 * above the switch hold the longer searches, geometry and state changes, so that most cases stay
 * short.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "Code/Core/EntityPools.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/PhysicalEntity.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/WorldGrid.h"
#include "Code/Core/ZoneMap.h"
#include "Code/ai/DecisionTableStore.h"
#include "Code/ai/PedMind.h"
#include "Code/ai/PedSquad.h"
#include "Code/ai/PedTypeRelations.h"
#include "Code/gameplay/CheatCodes.h"
#include "Code/gameplay/Conversations.h"
#include "Code/gameplay/Shops.h"
#include "Code/hud/RadarMap.h"
#include "Code/objects/BreakingObjectManager.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/paths/CarDoorAccess.h"
#include "Code/paths/DriveMissions.h"
#include "Code/paths/RemoteControl.h"
#include "Code/paths/SeatChangeTasks.h"
#include "Code/peds/OutfitBuilder.h"
#include "Code/peds/PedEntity.h"
#include "Code/peds/PedSpawner.h"
#include "Code/render/SceneUtils.h"
#include "Code/scene/AnimLibrary.h"
#include "Code/scene/ClumpAnimOps.h"
#include "Code/scene/ClumpAnimState.h"
#include "Code/scene/EntityClump.h"
#include "Code/scene/ModelDef.h"
#include "Code/script/MissionCleanupList.h"
#include "Code/script/ScriptAnimChoiceList.h"
#include "Code/script/ScriptEngine.h"
#include "Code/script/ScriptThread.h"
#include "Code/streaming/ResourceStreamer.h"
#include "Code/tasks/AimAndFireTask.h"
#include "Code/tasks/AttackVehicleTasks.h"
#include "Code/tasks/EscapeTasks.h"
#include "Code/tasks/HitReactionTasks.h"
#include "Code/tasks/HoldObjectTasks.h"
#include "Code/tasks/PedTaskManager.h"
#include "Code/tasks/PhoneAndGogglesTasks.h"
#include "Code/tasks/UseAttractorTasks.h"
#include "Code/vehicles/CarEntity.h"
#include "Code/vehicles/HelicopterEntity.h"
#include "Code/vehicles/PlaneEntity.h"
#include "Code/vehicles/VehicleEntity.h"
#include "Code/worldfx/Glass.h"
#include "Code/worldfx/ScriptEffectTable.h"
#include "OS/OsDevice.h"

namespace {

constexpr float kBlock18Pi = 3.1415927f;
// Mask 16 in scriptFlagWord, set by opcode 1812 for a nonzero operand and cleared for zero.
constexpr uint16_t kBlock18ScriptFlagBit4 = 1u << 4;
// The cheat whose recorded time answers the key tests for key 83 during 5000 ms.
constexpr int32_t kBlock18CheatKey = 83;
// Unsigned like the game clock, so that the age test in 1845 and 1846 stays an unsigned
// subtraction.
constexpr uint32_t kBlock18CheatKeyMs = 5000;
// Bounds the search for a free entry in opcode 1842. It must not exceed the length of
// CScriptEngine::suppressedModels, which the other loops walk by its own size.
constexpr int32_t kBlock18SuppressedCount = 40;

// Script angles are in degrees while the matrix and heading code works in radians: 90 becomes
// about 1.5708.
float Block18Radians(float degrees) { return degrees * kBlock18Pi / 180.0f; }

// The object of a handle, or null for -1 and stale handles.
CObjectEntity* Block18Object(int32_t handle) { return CEntityPools::ObjectFromHandle(handle); }

// A flying vehicle's two altitudes, the flight parameters that the script's flight targets set: the low one
// (0) and the high one (1).
void Block18SetAltitude(CVehicleEntity* vehicle, int32_t which, float altitude)
{
    // The flight parameters belong to CCarEntity, so the cast filters the vehicle: null or another
    // class is ignored without an error. The index is not checked, and callers pass 0 or 1.
    if (auto* car = dynamic_cast<CCarEntity*>(vehicle))
        car->flightParams[which] = altitude;
}

// The two heading fields of a flying vehicle's AI.
void Block18SetAiHeading(CVehicleEntity* vehicle, float radians)
{
    // The kind number decides the static_cast, so kind 3 must really be a helicopter and kind 4 a
    // plane. Other kinds are left alone. The pointer is read at once, so callers test it for null
    // first.
    if (vehicle->vehicleKind == 3) {
        static_cast<CHelicopterEntity*>(vehicle)->wantedHeading = radians;
    } else if (vehicle->vehicleKind == 4) {
        // A plane gets the same angle in both fields, so the wanted and the steering heading agree
        // as soon as the command has run.
        auto* plane = static_cast<CPlaneEntity*>(vehicle);
        plane->wantedHeading = radians;
        plane->steeringHeading = radians;
    }
}

// The target of a flying command: the vehicle when its handle is not negative (none when stale), else the ped.
CWorldEntity* Block18FlightTarget(int32_t pedHandle, int32_t carHandle)
{
    // Handle 0 already counts as a vehicle, and scripts pass a negative number to choose the ped.
    // A stale vehicle handle gives null and does not fall back to the ped handle.
    if (carHandle >= 0)
        return CEntityPools::VehicleFromHandle(carHandle);
    return CEntityPools::PedFromHandle(pedHandle);
}

// The ped's carry task: the hold in secondary slot 4, or an active lift or put-down.
CTaskSimpleHoldEntity* Block18CarryTask(const CPedEntity* ped)
{
    // Accepts a null ped and a ped without a mind, which lets callers pass the result of a handle
    // lookup straight in.
    return ped && ped->mind ? ped->mind->Task307To309(false) : nullptr;
}

// Tells whether the ped holds the given object. With anyObject set, the object pointer is ignored
// and it is enough that the held entity is of the object type; a held entity of another type then
// gives false.
bool Block18CarriesObject(const CPedEntity* ped, const CObjectEntity* object, bool anyObject)
{
    // A carry task can exist while its entity is null, so both are tested before the entity is
    // used.
    const CTaskSimpleHoldEntity* carry = Block18CarryTask(ped);
    if (!carry || !carry->entity)
        return false;
    return anyObject ? carry->entity->GetType() == ENTITY_TYPE_OBJECT : carry->entity == object;
}

// A glass pane: an atomic model whose special kind (bits 12 to 14 of its flags) is 2.
bool Block18IsGlassPane(const CObjectEntity* object)
{
    // The model type is tested before SpecialKind is asked, so an object with no model or a
    // non-atomic one is simply not glass.
    const CModelDef* model = object->GetModel();
    if (!model || model->GetModelType() != MODEL_TYPE_ATOMIC)
        return false;
    // Two values count as glass, 4 and 5, and both take the shattering path in Block18BreakObject.
    const int32_t kind = model->SpecialKind();
    return kind == 4 || kind == 5;
}

// Breaks the object: a glass pane shatters; anything else flies apart in pieces and is left at rest, unseen and
// without collision.
void Block18BreakObject(CObjectEntity* object, bool flag)
{
    const CVec3 position = object->GetPosition();
    // Glass is finished within this branch: it is marked as broken and the function returns, so
    // the changes to collision, visibility, speeds and drawable further down apply to other
    // objects alone.
    if (Block18IsGlassPane(object)) {
        CGlass::ShatterPane(object, false, 100000.0f, CVec3(0.0f, 0.0f, 0.0f), position);
        object->objectFlags |= CObjectEntity::kBrokenIntoPieces;
        return;
    }
    // The launch velocity of the pieces comes from three consecutive tuning values, and the fourth
    // is handed on as the last argument.
    const CObjectTuning& tuning = object->Tuning();
    const CVec3 velocity(tuning.value12, tuning.value13, tuning.value14);
    // Called while the object still has its drawable and its visible and collision flags; these
    // are taken away afterwards.
    CBreakingObjectManager::StartBreaking(object, velocity, flag, tuning.value15);
    // The rest state is sampled here because the flag is set a few lines below. Reading it later
    // would make a moving object look as if it had been at rest, and it would stay in the moving
    // list.
    const bool resting = (object->m_flags & ENTITY_FLAG_AT_REST_MASK) != 0;
    object->m_flags &= ~(ENTITY_FLAG_USES_COLLISION | ENTITY_FLAG_VISIBLE);
    if (!resting)
        object->LeaveMovingList();
    object->m_flags |= ENTITY_FLAG_AT_REST;
    object->m_physicalFlags |= PHYS_IMMUNE_TO_EXPLOSIONS;
    // Leftover linear and angular speed is cleared so that an object marked as at rest does not
    // carry motion with it.
    object->moveSpeed = CVec3(0.0f, 0.0f, 0.0f);
    object->turnSpeed = CVec3(0.0f, 0.0f, 0.0f);
    object->objectFlags |= CObjectEntity::kBrokenIntoPieces;
    // Comes last, after the breaking manager and the moving list have finished with the object.
    object->DestroyDrawable();
}

// The vehicle keeps its heading and position and is turned about its own forward axis by the angle.
void Block18SetRoll(CVehicleEntity* vehicle, float radians)
{
    // A reference to the live matrix, so the axis writes below change the vehicle directly. Its
    // position is not written and therefore stays.
    CPlacementMatrix& m = vehicle->GetFullMatrix();
    // Heading is measured from the forward axis: (0, 1, 0) gives 0 and (-1, 0, 0) gives a quarter
    // turn. The vertical part of the axis is not used, so the pitch is lost when forward is
    // rebuilt flat.
    const float heading = std::atan2(-m.forward.x, m.forward.y);
    const float ch = std::cos(heading), sh = std::sin(heading);
    const float c = std::cos(radians), s = std::sin(radians);
    // The three axes are written together and stay perpendicular with unit length. With heading 0
    // and a roll of 90 degrees, right becomes (0, 0, -1), forward (0, 1, 0) and up (1, 0, 0).
    m.right = CVec3(c * ch, c * sh, -s);
    m.forward = CVec3(-sh, ch, 0.0f);
    m.up = CVec3(s * ch, s * sh, c);
    // The matrix was edited in place, so the render object has to be given the new placement
    // explicitly.
    vehicle->WritePlacementToRenderObject();
}

// Linear search through the table that 1842 to 1844 maintain. Free entries hold -1, so a query for
// -1 answers true as long as one entry is free.
bool Block18IsSuppressed(int32_t model)
{
    for (int32_t entry : CScriptEngine::suppressedModels)
        if (entry == model)
            return true;
    return false;
}

// 1851's bit of the vehicle's script flag halfword.
constexpr uint16_t kBlock1850FlagWordBit6 = 1u << 6;
// Door n is damage component n + 5; a door hit does 150.
constexpr int32_t kBlock1850FirstDoorComponent = 5;
constexpr float kBlock1850ComponentDamage = 150.0f;
// Script table handle kinds: 2-D effects and decision tables.
constexpr int32_t kBlock1850Effect2dKind = 6;
constexpr int32_t kBlock1850DecisionKind = 7;
// The nearest-vehicle and nearest-ped searches start from this distance.
constexpr float kBlock1850SearchStart = 9999.9f;
// Aim and fire at a ped: fire pattern and burst.
constexpr int32_t kBlock1850AimPattern = 3;
constexpr int32_t kBlock1850AimBurst = 1;
// Escape from a ped: the re-check interval and the moved-away threshold.
constexpr int32_t kBlock1850EscapeRecheckMs = 1000;
constexpr float kBlock1850EscapeThreshold = 1.0f;
// The scripted death: anim 15 of the standard group, blended in at 4.
constexpr int32_t kBlock1850DyingAnim = 15;
constexpr float kBlock1850DyingBlend = 4.0f;
constexpr int32_t kBlock1850ShopNameSize = 15;
// The zone-info record's low flag bits and its byte value.
constexpr uint16_t kBlock1850ZoneFlagMask = 0x1F;
// An index into the values array of the zone-info record; 1898 writes that entry and 1899 reads it
// back.
constexpr int32_t kBlock1850ZoneByte = 10;
constexpr int32_t kBlock1850RotatedSpriteKind = 5;
// Object clip flags: looped with flag1, and 8 unless flag2.
constexpr int32_t kBlock1850ClipLooped = 2;
constexpr int32_t kBlock1850ClipFlag8 = 8;

// Integer promotion turns the operands into int, hence the cast back to the 16-bit word. Other
// bits of the word are kept.
void Block1850SetWordBit(uint16_t& word, uint16_t bit, bool on)
{
    word = static_cast<uint16_t>(on ? (word | bit) : (word & ~bit));
}

// An operand plus an offset, kept within 32 bits.
int32_t Block1850Offset(int32_t value, int32_t offset)
{
    // The sum is made in 64 bits and then clamped, which avoids signed overflow: 2 plus 5 gives 7,
    // while 2147483647 plus 5 stays 2147483647.
    return static_cast<int32_t>(std::clamp<int64_t>(static_cast<int64_t>(value) + offset, INT32_MIN, INT32_MAX));
}

// The nearest vehicle a script may take within the radius of the point: handling category 1 or 2, not counted as
// police, of the model (negative: any) and with removable occupants; -1 when none. The pool is searched from its
// last slot down.
int32_t Block1850NearestVehicle(const CVec3& point, float radius, int32_t model)
{
    CEntityPool* pool = CEntityPools::ms_vehiclePool;
    // Also an upper limit on the search: with a radius of 20000, a vehicle 12000 away is still not
    // found.
    float best = kBlock1850SearchStart;
    int32_t found = -1;
    for (int32_t i = pool->m_count - 1; i >= 0; --i) {
        // Free slots must be passed over before the cast, since they hold no live vehicle.
        if (!pool->IsInUse(i))
            continue;
        auto* v = static_cast<CVehicleEntity*>(pool->Slot(i));
        const int32_t category = v->HandlingCategory();
        // A negative model switches the model test off. The occupant test stands last and so runs
        // just for vehicles that passed the others.
        if ((category != 1 && category != 2) || v->HasVehicleFlag(VehicleFlag::countedAsPolice) ||
            (model >= 0 && v->m_modelIndex != model) || !v->OccupantsAreRemovable())
            continue;
        const float distance = (v->GetPosition() - point).Length();
        // Both comparisons are strict. A vehicle exactly at the radius is left out, and of two at
        // equal distance the one in the higher slot is kept, because it was met first.
        if (distance < radius && distance < best) {
            best = distance;
            found = CEntityPools::VehicleHandle(v);
        }
    }
    return found;
}

// The nearest random ped within the radius of the point that the script may take: not excluded, alive, of a
// selected type and in no squad; null when none.
CPedEntity* Block1850NearestRandomPed(const CVec3& point, float radius, bool civilians, bool gangs, bool criminals)
{
    float best = kBlock1850SearchStart;
    CPedEntity* found = nullptr;
    for (int32_t slot = CEntityPools::ms_pedPool->m_count - 1; slot >= 0; --slot) {
        // PedAt yields null for a slot that has no ped, so the null test below takes the place of
        // an in-use check.
        auto* ped = static_cast<CPedEntity*>(CEntityPools::PedAt(slot));
        // The conditions stop at the first one that excludes the ped, so the squad lookup is
        // reached only by peds that pass all the others. Requiring the random creator kind also
        // keeps out peds that 1855 has already claimed for a script.
        if (!ped || ped->creatorKind != PED_CREATOR_RANDOM || ped->HasFlag(1ull << 11) ||
            ped->HasPedFlag(PED_FLAG_REMOVE_WHEN_UNSEEN) || CScriptEngine::IsPedDead(ped) ||
            !CScriptEngine::IsPedTypeSelected(ped->pedType, civilians, gangs, criminals) || FindSquadOfPed(ped))
            continue;
        // As in the vehicle search, the distance must lie below both the radius and the best so
        // far, so nothing at 9999.9 or beyond is found.
        const float distance = (ped->GetPosition() - point).Length();
        if (distance < radius && distance < best) {
            best = distance;
            found = ped;
        }
    }
    return found;
}

// Queues a rotated sprite: centre (x, y) and size on the 640 x 448 script screen, kept 4:3 and centred on wider
// screens; nothing once all draw items are queued. The operands are sprite, x, y, width, height, angle (degrees)
// and the colour.
void Block1850QueueRotatedSprite(const ScriptParam* p)
{
    // The slot is filled first and the count is raised at the end, so an item is not counted
    // before its fields are set.
    const int32_t at = CScriptEngine::drawItemCount;
    if (at < 0 || at >= CScriptEngine::kDrawItemCount)
        return;
    const int32_t screenW = OsScreenWidth(), screenH = OsScreenHeight();
    const float canvasW = static_cast<float>(renderWidth), canvasH = static_cast<float>(renderHeight);
    // The horizontal squeeze that keeps 4:3 content in shape: 1 on a 4:3 screen, 0.75 on 1920 x
    // 1080.
    const float aspect = (4.0f / 3.0f) / (static_cast<float>(screenW) / static_cast<float>(screenH));
    // The width left over beside a 4:3 picture: on 1920 x 1080 that is 1920 - 1440 = 480, on 640 x
    // 480 it is 0. The product is made in 64 bits before dividing.
    const float pillar = static_cast<float>(screenW - static_cast<int32_t>(static_cast<int64_t>(screenH) * 4 / 3));
    // Half of the spare width shifts the picture to the middle. With screen and canvas both 1920 x
    // 1080, x = 320 gives 3 * 240 + 240 = 960, the centre of the screen.
    const float cx = canvasW / 640.0f * (p[1].f * aspect) + pillar * 0.5f;
    // Half extents, because the corners are built around the centre. A width of 64 on the same
    // 1920 canvas gives 32 * 2.25 = 72 to each side.
    const float hw = p[3].f * 0.5f * (canvasW / 640.0f * aspect);
    // The vertical scale uses the full canvas height with no squeeze or shift: y = 224 on a canvas
    // of 1080 lands at 540.
    const float cy = p[2].f * canvasH / 448.0f;
    const float hh = p[4].f * 0.5f * canvasH / 448.0f;
    CScriptDrawItem& item = CScriptEngine::drawItems[at];
    item.kind = kBlock1850RotatedSpriteKind;
    // Scripts number sprites from 1 while the draw item counts from 0, so operand 1 is stored as
    // 0.
    item.sprite = static_cast<int16_t>(p[0].i - 1);
    // The corners describe the unrotated rectangle; the angle is stored beside them in radians.
    item.x1 = cx - hw;
    item.y1 = cy - hh;
    item.x2 = cx + hw;
    item.y2 = cy + hh;
    item.angle = p[5].f * (std::numbers::pi_v<float> / 180.0f);
    // The casts keep the low eight bits of each colour operand, so 256 turns into 0 rather than
    // 255.
    item.colour = CColourRgba(static_cast<uint8_t>(p[6].i), static_cast<uint8_t>(p[7].i), static_cast<uint8_t>(p[8].i),
                              static_cast<uint8_t>(p[9].i));
    CScriptEngine::drawItemCount = at + 1;
}

// Blends a clip of an animation block onto the object's clump; false when the object has no clump or the block no
// such clip.
bool Block1850PlayObjectClip(CObjectEntity* object, const char* anim, const char* block, float blend, bool looped,
                             bool flag2)
{
    SgClump* clump = ClumpOf(object);
    if (!clump)
        return false;
    // The block is looked up by name first, and the clip is then searched within that block, so
    // the same clip name in another block is not picked up.
    CAnimClip* clip = CAnimLibrary::FindClipInBlock(anim, CAnimLibrary::GetBlockIndex(block));
    if (!clip)
        return false;
    // Blending needs an animation state on the clump. It is created on first use and kept on later
    // calls, so clips that are already playing are not reset.
    if (!AnimClumpGetState(clump))
        AnimClumpInitialise(clump);
    // The second flag works in reverse: setting it leaves the 8 out. Looped without flag2 gives 2
    // + 8 = 10; not looped with flag2 gives 0.
    const int32_t flags = (looped ? kBlock1850ClipLooped : 0) + (flag2 ? 0 : kBlock1850ClipFlag8);
    return AnimClumpBlendClip(clump, clip, flags, blend) != nullptr;
}

// The zone-info record of the navigation zone of the name; null when no zone has it.
CZoneInfo* Block1850ZoneInfoNamed(const char* name)
{
    // Two steps: the name gives a navigation zone, and the zone's infoIndex gives the record. Both
    // indices are range checked, and a failure of either gives null, which callers must handle.
    const int32_t zone = CZoneMap::FindZoneIndexByName(name, 2);
    if (zone < 0 || zone >= CZoneMap::navZoneCount)
        return nullptr;
    const uint16_t info = CZoneMap::navZones[zone].infoIndex;
    return info < CZoneMap::kInfoCapacity ? &CZoneMap::zoneInfos[info] : nullptr;
}

} // namespace

// Returns 0 when the opcode belongs to this block, even if a stale handle made it do nothing, and
// -1 when the switch has no case for it. Cases that share a body look at op again to choose their
// variant.
int8_t CScriptThread::HandleOpcodeBlock18(int32_t op)
{
    switch (op) {
    // Opcodes 1800 to 1849.
    case 1809:
    case 1810:
    case 1816:
    case 1819:
    case 1820:
    case 1821:
    case 1824:
    case 1825:
    case 1826:
    case 1829:
    case 1832:
    case 1848:
    case 1849:
        // These opcodes are accepted with no effect and read no operands.
        return 0;
    case 1800: {
        ReadParameters(2);
        // Handle kind 7 names a decision table. A negative index means the handle did not resolve,
        // and the store is then left alone.
        const int32_t slot = CScriptEngine::HandleToIndex(ScriptParams[0].i, 7);
        if (slot >= 0)
            CDecisionTableStore::Instance().ClearRow(slot, ScriptParams[1].i);
        return 0;
    }
    case 1801: {
        ReadParameters(9);
        // Operands 3 to 6 carry chance1 to chance4 in plain order, and 7 and 8 carry flag1 and
        // flag2; the call below rearranges them.
        const int32_t slot = CScriptEngine::HandleToIndex(ScriptParams[0].i, 7);
        // The chances go in as chance4, chance3, chance1, chance2; the flags as flag2, flag1.
        if (slot >= 0)
            CDecisionTableStore::Instance().AddResponse(slot, ScriptParams[1].i, ScriptParams[2].i, ScriptParams[6].f,
                                                        ScriptParams[5].f, ScriptParams[3].f, ScriptParams[4].f,
                                                        ScriptParams[8].i, ScriptParams[7].i);
        return 0;
    }
    case 1802:
        GiveCarryObjectTask(4, 1802);
        return 0;
    case 1803: {
        ReadParameters(2);
        CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i);
        // A stale ped handle needs no test of its own, because the helper answers null for a null
        // ped.
        if (CTaskSimpleHoldEntity* carry = Block18CarryTask(ped))
            carry->ReleaseEntity(ped, ScriptParams[1].i != 0);
        return 0;
    }
    case 1804: {
        ReadParameters(1);
        if (CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[0].i)) {
            // Damage is enabled before Wreck is called, so the vehicle is no longer marked as
            // protected when it is wrecked.
            vehicle->SetVehicleFlag(VehicleFlag::canBeDamaged, true);
            vehicle->Wreck(nullptr, true);
        }
        return 0;
    }
    case 1805: {
        ReadParameters(1);
        if (CPedEntity* ped = CPlayerRecord::Get(ScriptParams[0].i).ped)
            COutfitBuilder::RemakePlayerClump(ped, false);
        return 0;
    }
    case 1806: {
        // Operand 1 has no effect here, but it must still be read so that the thread stands at the
        // next opcode afterwards.
        ReadParameters(3);
        if (CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[0].i)) {
            CScriptEngine::SetDriveMission(vehicle, DriveMission::PlaneChasePlayer);
            Block18SetAltitude(vehicle, 0, ScriptParams[2].f);
        }
        return 0;
    }
    case 1807: {
        ReadParameters(4);
        if (CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[0].i)) {
            CScriptEngine::SetDriveMission(vehicle, DriveMission::PlaneHeading);
            // The heading operand is in degrees; operands 2 and 3 are the low and the high
            // altitude.
            Block18SetAiHeading(vehicle, Block18Radians(ScriptParams[1].f));
            Block18SetAltitude(vehicle, 0, ScriptParams[2].f);
            Block18SetAltitude(vehicle, 1, ScriptParams[3].f);
        }
        return 0;
    }
    case 1808: {
        ReadParameters(4);
        if (CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[0].i)) {
            CScriptEngine::SetDriveMission(vehicle, DriveMission::PlaneToEntity);
            // The target may be null when the chosen handle is stale; the mission and the altitude
            // are set all the same.
            vehicle->driveState.SetTargetEntity(Block18FlightTarget(ScriptParams[1].i, ScriptParams[2].i));
            // The engine is switched on unless it is locked off, in which case the same call
            // clears the flag.
            vehicle->SetVehicleFlag(VehicleFlag::engineOn, !vehicle->HasVehicleFlag(VehicleFlag::engineLockedOff));
            Block18SetAltitude(vehicle, 0, ScriptParams[3].f);
        }
        return 0;
    }
    case 1811: {
        ReadParameters(10);
        const int32_t handle = ScriptParams[0].i;
        CPedEntity* target = CEntityPools::PedFromHandle(ScriptParams[1].i);
        const CPedEntity* ped = CEntityPools::PedFromHandle(handle);
        // The innermost running task of the ped, or null when the ped or its mind is missing.
        const CTask* current = ped && ped->mind ? ped->mind->taskManager.CurrentLeaf() : nullptr;
        // A script may repeat this command every frame. If the ped is already shooting at the same
        // ped, the running task is kept instead of being replaced by a new one that starts over.
        // The type id makes the cast valid.
        if (current && current->GetTypeId() == 1022 &&
            static_cast<const CTaskSimpleShootFromVehicle*>(current)->targetEntity == target)
            return 0;
        // A vehicle handle of 0 or more takes precedence over the ped as the target.
        CWorldEntity* entity = ScriptParams[2].i >= 0 ? CEntityPools::VehicleFromHandle(ScriptParams[2].i)
                                                      : static_cast<CWorldEntity*>(target);
        const CVec3 point(ScriptParams[3].f, ScriptParams[4].f, ScriptParams[5].f);
        // The new task is handed to GivePedTask and not touched again here; the opcode goes along
        // as the last argument.
        GivePedTask(handle,
                    new CTaskSimpleShootFromVehicle(entity, &point, ScriptParams[9].i, ScriptParams[7].i,
                                                    static_cast<uint8_t>(ScriptParams[8].i), ScriptParams[6].f),
                    1811);
        return 0;
    }
    case 1812: {
        ReadParameters(2);
        if (CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[0].i))
            vehicle->scriptFlagWord = static_cast<uint16_t>(ScriptParams[1].i != 0
                                                                ? vehicle->scriptFlagWord | kBlock18ScriptFlagBit4
                                                                : vehicle->scriptFlagWord & ~kBlock18ScriptFlagBit4);
        return 0;
    }
    case 1813: {
        ReadParameters(2);
        if (CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[1].i))
            CRemoteControl::GiveVehicle(vehicle);
        return 0;
    }
    case 1814: {
        ReadParameters(7);
        const float x = ScriptParams[0].f, y = ScriptParams[1].f;
        float z = ScriptParams[2].f;
        // A height of -100 or lower stands for the ground: the script gives x and y, and the
        // height is looked up.
        if (z <= -100.0f)
            z = CWorldGrid::GroundHeightAt(x, y);
        const int32_t model = CScriptEngine::ModelOperand(ScriptParams[4].i);
        const CWorldEntity* nearest =
            CWorldGrid::FindNearest(model, CVec3(x, y, z), false, false, false, false, true, true, ScriptParams[3].f);
        bool result = false;
        // The nearest entity of the model may be something other than an object, so its type is
        // tested before the cast.
        if (nearest && nearest->GetType() == ENTITY_TYPE_OBJECT) {
            const auto* object = static_cast<const CObjectEntity*>(nearest);
            // Two questions, each switched on by its own operand. The second is true unless bit
            // 0x80 is set while 0x200 is clear: 0x80 gives false, 0x280 and 0 give true. With both
            // operands 0 the answer is false.
            result = (ScriptParams[5].i != 0 && (object->objectFlags & 0x4) != 0) ||
                     (ScriptParams[6].i != 0 && (object->m_flags & 0x280) != 0x80);
        }
        UpdateCompareFlag(result);
        return 0;
    }
    case 1815:
        ReadParameters(1);
        // Begins the setup of a conversation for this ped; 1817 ends it.
        CConversations::StartSettingUp(CEntityPools::PedFromHandle(ScriptParams[0].i));
        return 0;
    case 1817:
        CConversations::FinishSettingUp(false);
        return 0;
    case 1818: {
        ReadParameters(1);
        const CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i);
        // Eight characters and a terminator. The label is read before the ped is tested, so a
        // stale handle cannot leave it unread in the script.
        char node[9] = {};
        ReadTextLabel(node, 8);
        UpdateCompareFlag(ped && CConversations::IsAtNode(node, ped));
        return 0;
    }
    case 1822: {
        ReadParameters(1);
        const CObjectEntity* object = Block18Object(ScriptParams[0].i);
        if (!object) {
            // The script names a variable for the result. It must be stepped over when nothing is
            // written, or the thread would go on reading in the wrong place.
            SkipResultVariables(1);
            return 0;
        }
        // The cast drops the fraction, so a health of 99.7 is reported as 99.
        ScriptParams[0].i = static_cast<int32_t>(object->health);
        WriteParameters(1);
        return 0;
    }
    case 1823: {
        ReadParameters(2);
        if (CObjectEntity* object = Block18Object(ScriptParams[0].i))
            object->health = static_cast<float>(ScriptParams[1].i);
        return 0;
    }
    case 1827: {
        ReadParameters(2);
        if (CObjectEntity* object = Block18Object(ScriptParams[0].i))
            Block18BreakObject(object, ScriptParams[1].i != 0);
        return 0;
    }
    case 1828: {
        ReadParameters(3);
        if (CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[0].i)) {
            CScriptEngine::SetDriveMission(vehicle, DriveMission::HeliAttackRunIn);
            // The altitude is operand 2; operand 1 is read to keep the stream in step and has no
            // effect.
            Block18SetAltitude(vehicle, 0, ScriptParams[2].f);
            vehicle->driveState.cruiseSpeed = 100;
        }
        return 0;
    }
    case 1830:
    case 1831: {
        ReadParameters(4);
        if (CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[0].i)) {
            // The two opcodes differ in the mission alone; target, altitude and cruise speed are
            // set alike.
            CScriptEngine::SetDriveMission(vehicle,
                                           op == 1830 ? DriveMission::HeliFollowEntity : DriveMission::HeliToEntity);
            vehicle->driveState.SetTargetEntity(Block18FlightTarget(ScriptParams[1].i, ScriptParams[2].i));
            Block18SetAltitude(vehicle, 0, ScriptParams[3].f);
            vehicle->driveState.cruiseSpeed = 100;
        }
        return 0;
    }
    case 1833: {
        ReadParameters(2);
        const int32_t handle = ScriptParams[0].i;
        // A positive operand starts the phone task; zero or a negative one hangs up a call that is
        // in progress.
        if (ScriptParams[1].i > 0) {
            GivePedTask(handle, new CTaskComplexUseMobilePhone(-1), 1833);
            return 0;
        }
        CPedEntity* ped = CEntityPools::PedFromHandle(handle);
        // The cast below relies on type id 1600 being the mobile phone task. The result is null
        // when the ped is not on the phone, and the command then does nothing.
        CTask* call = ped && ped->mind ? ped->mind->taskManager.FindInPrimaryChainOfType(3, 1600) : nullptr;
        // The hungUp test keeps a repeated command from hanging up the same call twice.
        if (auto* phone = static_cast<CTaskComplexUseMobilePhone*>(call); phone && !phone->hungUp)
            phone->HangUp(ped);
        return 0;
    }
    case 1834: {
        ReadParameters(2);
        auto* task = new CTaskSimplePlaceInCar(CEntityPools::VehicleFromHandle(ScriptParams[1].i), nullptr);
        // Set before the task is given to the ped, so it already holds when the task first runs.
        if (task)
            task->warp = true;
        GivePedTask(ScriptParams[0].i, task, 1834);
        return 0;
    }
    case 1835: {
        ReadParameters(3);
        CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[1].i);
        const int32_t seat = ScriptParams[2].i;
        // A door is looked up only for a live vehicle and a seat of 0 or more. A negative seat
        // passes door 0 instead of naming a seat.
        const int32_t door = vehicle && seat >= 0 ? CCarDoorAccess::DoorOfPassengerSeat(vehicle, seat) : 0;
        auto* task = new CTaskSimplePlaceInCarAsPassenger(vehicle, door, nullptr);
        if (task)
            task->warp = true;
        GivePedTask(ScriptParams[0].i, task, 1835);
        return 0;
    }
    case 1836:
        ReadParameters(1);
        // The sense is reversed: the script passes 0 to turn map streaming off and a nonzero value
        // to have it on.
        CResourceStreamer::SetMapStreamingOff(ScriptParams[0].i == 0);
        return 0;
    case 1837:
    case 1838:
        UpdateCompareFlag(IsProjectileInAngledArea(op == 1838));
        return 0;
    case 1839:
        ReadParameters(7);
        // The operands are regrouped for the call: the float in operand 1 goes last, and operand 2
        // is passed as unsigned.
        CScriptEngine::AddVehicleWatch(ScriptParams[0].i, static_cast<uint32_t>(ScriptParams[2].i), true,
                                       ScriptParams[3].i != 0, ScriptParams[4].i != 0, ScriptParams[5].i != 0,
                                       static_cast<int8_t>(ScriptParams[6].i), ScriptParams[1].f);
        return 0;
    case 1840: {
        ReadParameters(2);
        // The cast gives null for a stale handle and for vehicles that are not cars. Components
        // are counted from 11, so operand 2 hits component 13.
        if (auto* car = dynamic_cast<CCarEntity*>(CEntityPools::VehicleFromHandle(ScriptParams[0].i)))
            car->damageState.ApplyComponentDamage(car, ScriptParams[1].i + 11, 150.0f);
        return 0;
    }
    case 1841: {
        ReadParameters(2);
        if (CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[0].i))
            Block18SetRoll(vehicle, Block18Radians(ScriptParams[1].f));
        return 0;
    }
    case 1842: {
        ReadParameters(1);
        const int32_t model = CScriptEngine::ModelOperand(ScriptParams[0].i);
        // Keeps each model in the table once, so repeated requests do not use up entries.
        if (Block18IsSuppressed(model))
            return 0;
        // Takes the first free entry. When all 40 are in use, the request is dropped without
        // notice to the script.
        for (int32_t i = 0; i < kBlock18SuppressedCount; ++i) {
            if (CScriptEngine::suppressedModels[i] == -1) {
                CScriptEngine::suppressedModels[i] = model;
                break;
            }
        }
        return 0;
    }
    case 1843: {
        ReadParameters(1);
        const int32_t model = CScriptEngine::ModelOperand(ScriptParams[0].i);
        // The loop does not stop at the first match, so the model is gone from the table
        // afterwards.
        for (int32_t& entry : CScriptEngine::suppressedModels)
            if (entry == model)
                entry = -1;
        return 0;
    }
    case 1844:
        // -1 is the mark of a free entry that 1842 looks for.
        for (int32_t& entry : CScriptEngine::suppressedModels)
            entry = -1;
        return 0;
    case 1845:
    case 1846: {
        ReadParameters(1);
        const int32_t key = ScriptParams[0].i;
        // The debug keyboard tests answer false for every key on this platform.
        const bool pressed = (op == 1845 ? CEntityPools::IsDebugKeyDown(key)
                                         : CEntityPools::IsDebugKeyJustDown(key)) != 0;
        // A time of 0 means that no cheat has been recorded, so the window cannot open by itself
        // early in the game.
        const uint32_t recorded = CCheatCodes::recordedTime;
        // Unsigned subtraction gives the age even across a wrap of the clock. Recorded at 10000,
        // the key answers true at 14999 and false at 15000. Both opcodes stay true for the whole
        // window, including the one that tests for a fresh press.
        const bool cheat = key == kBlock18CheatKey && recorded != 0 &&
                           CFrameClock::gameTimeMs - recorded < kBlock18CheatKeyMs;
        UpdateCompareFlag(pressed || cheat);
        return 0;
    }
    case 1847: {
        ReadParameters(2);
        const int32_t objectHandle = ScriptParams[1].i;
        // Only -1 means that any object will do. Another handle that does not resolve gives false
        // instead of matching whatever a ped happens to carry.
        const bool anyObject = objectHandle == -1;
        const CObjectEntity* object = anyObject ? nullptr : Block18Object(objectHandle);
        bool result = false;
        if (anyObject || object) {
            if (ScriptParams[0].i == -1) {
                // Ped handle -1 asks about all peds in the pool, and the loop ends at the first
                // one that carries a match.
                CEntityPool* pool = CEntityPools::ms_pedPool;
                for (int32_t i = pool->m_count - 1; i >= 0 && !result; --i)
                    if (pool->IsInUse(i))
                        result = Block18CarriesObject(static_cast<CPedEntity*>(pool->Slot(i)), object, anyObject);
            } else {
                result = Block18CarriesObject(CEntityPools::PedFromHandle(ScriptParams[0].i), object, anyObject);
            }
        }
        UpdateCompareFlag(result);
        return 0;
    }

    // Opcodes 1850 to 1899.
    case 1850:
    case 1853:
    case 1856:
    case 1860:
    case 1864:
    case 1880:
    case 1881:
    case 1892:
    case 1893:
    case 1894:
        return 0;
    case 1851:
        ReadParameters(2);
        // The operand works in reverse here: 0 sets the bit and a nonzero value clears it, unlike
        // bit 4 in opcode 1812.
        if (CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[0].i))
            Block1850SetWordBit(vehicle->scriptFlagWord, kBlock1850FlagWordBit6, ScriptParams[1].i == 0);
        return 0;
    case 1852:
        ReadParameters(2);
        if (auto* car = dynamic_cast<CCarEntity*>(CEntityPools::VehicleFromHandle(ScriptParams[0].i))) {
            // Door 0 gives component 5 and door 2 gives component 7. The clamped addition keeps an
            // extreme operand from overflowing.
            const int32_t component = Block1850Offset(ScriptParams[1].i, kBlock1850FirstDoorComponent);
            car->damageState.ApplyComponentDamage(car, component, kBlock1850ComponentDamage);
        }
        return 0;
    case 1854:
        ReadParameters(5);
        // The arguments are taken from ScriptParams before the returned handle overwrites entry 0.
        ScriptParams[0].i = Block1850NearestVehicle(CVec3(ScriptParams[0].f, ScriptParams[1].f, ScriptParams[2].f),
                                                    ScriptParams[3].f, ScriptParams[4].i);
        WriteParameters(1);
        return 0;
    case 1855: {
        ReadParameters(7);
        CPedEntity* ped = Block1850NearestRandomPed(CVec3(ScriptParams[0].f, ScriptParams[1].f, ScriptParams[2].f),
                                                    ScriptParams[3].f, ScriptParams[4].i != 0, ScriptParams[5].i != 0,
                                                    ScriptParams[6].i != 0);
        int32_t handle = -1;
        if (ped) {
            handle = CEntityPools::PedHandle(ped);
            // The ped is claimed for the script: it no longer counts as random, so a second search
            // will not return it, and the count of script peds goes up by one to match.
            ped->SetCreatorKind(PED_CREATOR_MISSION);
            ++CPedSpawner::scriptCount;
            // Just mission threads register the ped for cleanup; for another thread the script
            // itself keeps track of the handle.
            if (isMission)
                CMissionCleanupList::Add(handle, CMissionCleanupList::kPed);
        }
        ScriptParams[0].i = handle;
        WriteParameters(1);
        return 0;
    }
    case 1857: {
        ReadParameters(1);
        const CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i);
        UpdateCompareFlag(ped && ped->pedState == PED_ARRESTED);
        return 0;
    }
    case 1858:
        ReadParameters(2);
        if (CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[0].i))
            vehicle->scriptInteger = ScriptParams[1].i;
        return 0;
    case 1859:
        ReadParameters(6);
        if (auto* car = dynamic_cast<CCarEntity*>(CEntityPools::VehicleFromHandle(ScriptParams[0].i))) {
            // The flight target is set first, and the mission is then written directly into the
            // drive state rather than through SetDriveMission.
            car->SetFlightTarget(ScriptParams[1].f, ScriptParams[2].f, ScriptParams[3].f, ScriptParams[4].f,
                                 ScriptParams[5].f);
            car->driveState.driveMission = DriveMission::HeliLand;
        }
        return 0;
    case 1861:
        ReadParameters(1);
        // Cars and helicopters fail the cast, so the command acts on planes alone.
        if (auto* plane = dynamic_cast<CPlaneEntity*>(CEntityPools::VehicleFromHandle(ScriptParams[0].i))) {
            plane->MarkAirborne();
            // The nozzle is reset on a single model; other planes are just marked as airborne.
            if (plane->m_modelIndex == CPlaneEntity::kNozzleModel)
                plane->nozzle = 0;
        }
        return 0;
    case 1862:
    case 1863: {
        ReadParameters(3);
        // The last operand is a ped type number; the relation call takes it as a bit mask.
        const uint32_t bit = CPedTypeRelations::TypeBit(ScriptParams[2].i);
        if (op == 1862)
            CPedTypeRelations::AddTypeRelation(ScriptParams[0].i, ScriptParams[1].i, bit);
        else
            CPedTypeRelations::RemoveTypeRelation(ScriptParams[0].i, ScriptParams[1].i, bit);
        return 0;
    }
    case 1865: {
        ReadParameters(2);
        const int32_t slot = CScriptEngine::HandleToIndex(ScriptParams[0].i, kBlock1850DecisionKind);
        CDecisionTableStore::Instance().ClearRow(slot, ScriptParams[1].i);
        return 0;
    }
    case 1866: {
        ReadParameters(9);
        const ScriptParam* p = ScriptParams;
        // Chance bytes in the order chance4, chance3, chance1, chance2; the flag bytes take flag2, then flag1.
        CDecisionTableStore::Instance().AddResponse(CScriptEngine::HandleToIndex(p[0].i, kBlock1850DecisionKind),
                                                    p[1].i, p[2].i, p[6].f, p[5].f, p[3].f, p[4].f, p[8].i, p[7].i);
        return 0;
    }
    case 1867:
        ReadParameters(10);
        Block1850QueueRotatedSprite(ScriptParams);
        return 0;
    case 1868: {
        ReadParameters(2);
        const int32_t effect = CScriptEngine::HandleToIndex(ScriptParams[1].i, kBlock1850Effect2dKind);
        // Both ends are checked before the table is indexed. The task receives the address of the
        // table's own entry, not of a copy.
        if (effect >= 0 && effect < CScriptEffectTable::kCount)
            GivePedTask(ScriptParams[0].i,
                        new CTaskComplexUseAttractor(&CScriptEffectTable::entries[effect].effect, nullptr), op);
        return 0;
    }
    case 1869:
        ReadParameters(3);
        // Pattern and burst are fixed for this command; the script chooses the target and, with
        // operand 2, the last argument.
        GivePedTask(ScriptParams[0].i,
                    new CTaskSimpleAimAndFire(CEntityPools::PedFromHandle(ScriptParams[1].i), nullptr, nullptr,
                                              kBlock1850AimPattern, kBlock1850AimBurst, ScriptParams[2].i),
                    op);
        return 0;
    case 1870:
        ReadParameters(3);
        // The two values live in the ped's mind, so a ped without one is skipped.
        if (CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i); ped && ped->mind) {
            ped->mind->informRadius = ScriptParams[1].f;
            ped->mind->informCount = ScriptParams[2].i;
        }
        return 0;
    case 1871: {
        ReadParameters(2);
        const CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i);
        UpdateCompareFlag(ped && ped->mind && ped->mind->HasHeldEventOfType(ScriptParams[1].i));
        return 0;
    }
    case 1872:
        ReadParameters(2);
        if (CObjectEntity* object = CEntityPools::ObjectFromHandle(ScriptParams[0].i)) {
            if (ScriptParams[1].i != 0)
                object->m_physicalFlags |= PHYS_NO_VERTICAL_IMPULSE;
            else
                object->m_physicalFlags &= ~static_cast<uint32_t>(PHYS_NO_VERTICAL_IMPULSE);
        }
        return 0;
    case 1873: {
        ReadParameters(8);
        const ScriptParam* p = ScriptParams;
        // The constructor takes its values in another order than the script: operands 3, 5 and 6
        // are its integers, 2 and 7 its floats, and operand 4 is reduced to 0 or 1.
        GivePedTask(p[0].i,
                    new CTaskComplexEscapeEntity(CEntityPools::PedFromHandle(p[1].i), p[4].i != 0 ? 1 : 0,
                                                 p[3].i, p[5].i, p[6].i, kBlock1850EscapeRecheckMs, p[2].f, p[7].f,
                                                 kBlock1850EscapeThreshold),
                    op);
        return 0;
    }
    case 1874:
        // Has no effect beyond consuming its single operand.
        ReadParameters(1);
        return 0;
    case 1876:
        // Empties the list that 1877 fills one entry at a time, so a script clears it before it
        // builds a new set.
        CScriptAnimChoiceList::Clear();
        return 0;
    case 1877: {
        ReadParameters(3);
        // Copied into locals before the labels are read, so the three numbers do not depend on
        // ScriptParams staying as it is.
        const int32_t value1 = ScriptParams[0].i, value2 = ScriptParams[1].i, value3 = ScriptParams[2].i;
        // The buffers start zeroed and the reads stop one character short, so both names stay
        // terminated at full length.
        char anim[CScriptAnimChoice::kAnimNameSize] = {};
        char block[CScriptAnimChoice::kBlockNameSize] = {};
        ReadTextLabel(anim, CScriptAnimChoice::kAnimNameSize - 1);
        ReadTextLabel(block, CScriptAnimChoice::kBlockNameSize - 1);
        CScriptAnimChoiceList::Append(value1, value2, value3, anim, block);
        return 0;
    }
    case 1882: {
        ReadParameters(1);
        // Resolved before the labels, because the second ReadParameters below overwrites entry 0,
        // where the handle came from.
        CObjectEntity* object = CEntityPools::ObjectFromHandle(ScriptParams[0].i);
        char anim[CAnimLibrary::kAnimNameSize] = {};
        char block[CAnimLibrary::kGroupNameSize] = {};
        ReadTextLabel(anim, CAnimLibrary::kAnimNameSize - 1);
        ReadTextLabel(block, CAnimLibrary::kGroupNameSize - 1);
        // The operands of this command come in two groups with the two names between them, and
        // after this read entry 0 holds the blend value.
        ReadParameters(3);
        UpdateCompareFlag(Block1850PlayObjectClip(object, anim, block, ScriptParams[0].f, ScriptParams[1].i != 0,
                                                  ScriptParams[2].i != 0));
        return 0;
    }
    case 1883:
        ReadParameters(1);
        // Stored as a byte: the low eight bits are kept, so 256 becomes 0.
        CScriptEngine::radarZoom = static_cast<uint8_t>(ScriptParams[0].i);
        return 0;
    case 1884:
        ReadParameters(1);
        // An index of -1 means that the handle no longer names a blip.
        UpdateCompareFlag(CRadarMap::GetBlipIndex(ScriptParams[0].i) != -1);
        return 0;
    case 1885: {
        char shop[kBlock1850ShopNameSize + 1] = {};
        ReadTextLabel(shop, kBlock1850ShopNameSize);
        CShops::LoadShopAnimations(shop);
        return 0;
    }
    case 1887:
        ScriptParams[0].i = CShops::OfferedCount();
        WriteParameters(1);
        return 0;
    case 1888:
        ReadParameters(1);
        // Entry 0 serves as both the operand and the result, so the operand is gone after this
        // line.
        ScriptParams[0].i = CShops::OfferedItem(ScriptParams[0].i);
        WriteParameters(1);
        return 0;
    case 1889:
        ReadParameters(1);
        ScriptParams[0].i = CShops::ItemPrice(ScriptParams[0].i);
        WriteParameters(1);
        return 0;
    case 1886: {
        char shop[kBlock1850ShopNameSize + 1] = {};
        ReadTextLabel(shop, kBlock1850ShopNameSize);
        CShops::LoadShopItems(shop);
        return 0;
    }
    case 1890:
        ReadParameters(1);
        GivePedTask(ScriptParams[0].i,
                    new CTaskComplexDying(0, 0, kBlock1850DyingAnim, 0, 0, 0, 0, kBlock1850DyingBlend, 0.0f), op);
        return 0;
    case 1891:
        ReadParameters(1);
        // Acts on creation sources 1 and 3 in a mission thread. Once the source has become 2, a
        // second call for the same vehicle fails this test and does not add it to the cleanup list
        // again.
        if (CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[0].i);
            vehicle && isMission && (vehicle->creationSource == 1 || vehicle->creationSource == 3)) {
            vehicle->SetCreationSource(2, false);
            CMissionCleanupList::Add(ScriptParams[0].i, CMissionCleanupList::kVehicle);
        }
        return 0;
    case 1895:
    case 1898: {
        char zone[9] = {};
        // The name comes before the number in the script. Both are consumed before an unknown zone
        // ends the command.
        ReadTextLabel(zone, 8);
        ReadParameters(1);
        CZoneInfo* info = Block1850ZoneInfoNamed(zone);
        if (!info)
            return 0;
        // 1895 replaces the low five flag bits and keeps the rest: flags 0x123 with operand 0x45
        // give 0x120 | 0x05 = 0x125. 1898 stores the low byte of its operand, so 300 becomes 44.
        if (op == 1895)
            info->SetFlags(static_cast<uint16_t>((info->GetFlags() & ~kBlock1850ZoneFlagMask) |
                                                 (ScriptParams[0].i & kBlock1850ZoneFlagMask)));
        else
            info->values[kBlock1850ZoneByte] = static_cast<uint8_t>(ScriptParams[0].i);
        return 0;
    }
    case 1899: {
        char zone[9] = {};
        ReadTextLabel(zone, 8);
        const CZoneInfo* info = Block1850ZoneInfoNamed(zone);
        // A stored byte is between 0 and 255, so -1 tells the script clearly that no zone has the
        // name.
        ScriptParams[0].i = info ? info->values[kBlock1850ZoneByte] : -1;
        WriteParameters(1);
        return 0;
    }

    default:
        // Within the range of this block, 1875, 1878, 1879, 1896 and 1897 end up here. No operands
        // have been read at this point.
        return -1;
    }
}
