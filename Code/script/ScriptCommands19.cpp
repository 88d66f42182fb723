/*
 * Carries out the script commands with opcodes from 1900 to 1999 on behalf of a script thread. A
 * case typically reads its operands into the shared ScriptParams array, turns handles into pool
 * entities, acts on them, and puts results back into the same array before writing them out.
 * Results therefore overwrite operands, so an operand has to be used or copied before its slot is
 * reused. Ped commands build a task and pass it to GivePedTask together with the opcode. Lookups
 * that need several steps, such as zone records, rope loads, rotations and rhythm events, sit in
 * the local helpers ahead of the dispatcher.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>

#include "Code/Core/CurrentArea.h"
#include "Code/Core/EntityPools.h"
#include "Code/Core/PlacementMatrix.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/Quaternion.h"
#include "Code/Core/ZoneMap.h"
#include "Code/ai/PedMind.h"
#include "Code/ai/PedSquad.h"
#include "Code/ai/PedTypeRelations.h"
#include "Code/ai/ScriptTaskStatusTable.h"
#include "Code/audio/AudioSystem.h"
#include "Code/gameplay/FireRegistry.h"
#include "Code/gameplay/Shops.h"
#include "Code/gameplay/SprayTagRegistry.h"
#include "Code/hud/RadarMap.h"
#include "Code/hud/ScreenMessages.h"
#include "Code/hud/TextTable.h"
#include "Code/input/ControlPad.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/objects/WeaponData.h"
#include "Code/paths/CarRecordings.h"
#include "Code/paths/DriveMissions.h"
#include "Code/peds/Outfit.h"
#include "Code/peds/PedEntity.h"
#include "Code/peds/PlayerPedEntity.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/scene/ModelType.h"
#include "Code/scene/VehicleModelDef.h"
#include "Code/script/ScriptArithmetic.h"
#include "Code/script/ScriptEngine.h"
#include "Code/script/ScriptPedTasks.h"
#include "Code/script/ScriptThread.h"
#include "Code/streaming/PlacementFiles.h"
#include "Code/tasks/ApproachAndFollowTasks.h"
#include "Code/tasks/AttackPedTasks.h"
#include "Code/tasks/AttractorApproachTasks.h"
#include "Code/tasks/HoldObjectTasks.h"
#include "Code/tasks/JetpackTasks.h"
#include "Code/tasks/PedTaskManager.h"
#include "Code/tasks/ReachPointTasks.h"
#include "Code/tasks/ScriptBrainTasks.h"
#include "Code/tasks/SeekEntityTasks.h"
#include "Code/tasks/SmallTasks.h"
#include "Code/tasks/TaskLists.h"
#include "Code/vehicles/CarEntity.h"
#include "Code/vehicles/HelicopterEntity.h"
#include "Code/vehicles/TrainEntity.h"
#include "Code/vehicles/TrainService.h"
#include "Code/vehicles/VehicleEntity.h"
#include "Code/worldfx/PostProcessing.h"

namespace {

// Helpers of the commands of opcodes 1900 to 1949.
// Zone-info records are addressed byte by byte.
constexpr int32_t kBlock1900ZoneInfoBytes = static_cast<int32_t>(sizeof(CZoneInfo));
// Placement file names are up to 16 characters.
constexpr int32_t kBlock1900PlacementNameSize = 16;
// Approaching a vehicle: the time limit for a negative operand, the re-plan interval, the slow-down and warp
// distances, the run, and giving up with a short tired idle.
constexpr int32_t kBlock1900ApproachDefaultMs = 50000;
constexpr int32_t kBlock1900ApproachReplanMs = 1000;
constexpr float kBlock1900ApproachSlowDown = 2.0f;
constexpr float kBlock1900ApproachWarp = 2.0f;
constexpr int32_t kBlock1900ApproachMoveState = 6;
constexpr uint8_t kBlock1900ApproachFlags =
    CTaskComplexSeekEntity::SEEK_TIRED_ON_GIVE_UP | CTaskComplexSeekEntity::SEEK_FACE_ON_ARRIVAL;
// A flying vehicle hovering near its target.
constexpr uint8_t kBlock1900HoverCruiseSpeed = 100;
// The ped flag 1904 switches.
constexpr int32_t kBlock1900PedFlag1904 = PED_FLAG2_LEAVE_WATER;
// The static_casts to CTrainEntity in this file rest on a vehicle's physicsClass being equal to
// this value.
constexpr int32_t kBlock1900TrainPhysicsClass = 6;
constexpr int32_t kBlock1900ActivityMode1949 = 1;

// The zone-info record of the navigation zone of that name, or null.
CZoneInfo* Block1900ZoneInfo(const char* name)
{
    const int32_t zone = CZoneMap::FindZoneIndexByName(name, 2);
    if (zone < 0)
        return nullptr;
    // The zone does not hold its record itself but an index into zoneInfos. The index is unsigned,
    // so one comparison with the capacity is enough to keep the lookup inside the table.
    const uint16_t info = CZoneMap::navZones[zone].infoIndex;
    return info < CZoneMap::kInfoCapacity ? &CZoneMap::zoneInfos[info] : nullptr;
}

// The handle of what hangs on a rope in the result of its kind (car, ped, object), -1 in the other two.
void Block1900SetRopeLoadResults(const CWorldEntity* load)
{
    // All three results are set first, so a missing load or an entity of another type still gives
    // -1, -1, -1. This overwrites the command's operands, so callers resolve their handle before
    // calling.
    ScriptParams[0].i = ScriptParams[1].i = ScriptParams[2].i = -1;
    if (!load)
        return;
    // The type tag decides which static_cast is valid, and just one of the three slots gets a
    // handle. A ped on the rope gives -1, handle, -1.
    switch (load->GetType()) {
    case ENTITY_TYPE_VEHICLE:
        ScriptParams[0].i = CEntityPools::VehicleHandle(static_cast<const CVehicleEntity*>(load));
        break;
    case ENTITY_TYPE_PED:
        ScriptParams[1].i = CEntityPools::PedHandle(static_cast<const CPedEntity*>(load));
        break;
    case ENTITY_TYPE_OBJECT:
        ScriptParams[2].i = CEntityPools::ObjectHandle(static_cast<const CObjectEntity*>(load));
        break;
    default:
        break;
    }
}

// The car's pitch in whole turns of 0 up to 360 degrees.
float Block1900PitchDegrees(CCarEntity* car)
{
    float degrees = car->PitchRadians() * 180.0f / std::numbers::pi_v<float>;
    // A negative pitch moves up by one turn, so -10 becomes 350.
    if (degrees < 0.0f)
        degrees += 360.0f;
    // The second check is needed because of float rounding: -0.000001 + 360 comes out as exactly
    // 360, which must be returned as 0 to stay below the upper bound.
    return degrees >= 360.0f ? degrees - 360.0f : degrees;
}

// The command whose sequences the progress query asks the task status table about.
constexpr int32_t kBlock19PlaySequenceCommand = 1560;
// These two type ids tell Block19StepIndex which class to cast a task to, so each must stay
// matched to its class.
constexpr int32_t kBlock19TaskListType = 244;
constexpr int32_t kBlock19UseTaskListType = 275;
constexpr float kBlock19JetpackValue = 10.0f;
constexpr int32_t kBlock19FetchAnimBlock = 81;
// Going to a point and facing a heading: a walk that settles on the point, then standing there.
constexpr int32_t kBlock19FaceWalk = 4;
constexpr float kBlock19FaceSlowDown = 0.5f;
// Used when the script passes a negative radius; a radius of zero is kept as it is.
constexpr float kBlock19FaceDefaultRadius = 0.1f;
// The bit has a blocking sense, so command 1972 clears it for a nonzero operand and sets it for
// zero.
constexpr uint32_t kBlock19PlayerRecruitBlocked = 1u << 8;
// The constant is 64 bits wide so that its complement keeps the upper 32 bits set and clears
// nothing but bit 5.
constexpr uint64_t kBlock19PedFlag3Bit5 = 1ull << 5;
// The pad's script lock of the fire and aim controls.
constexpr int32_t kBlock19FireLock = 3;
constexpr int32_t kBlock19TrainPhysicsClass = 6;

// Resolves a handle to a train carriage, giving null both for a handle without a vehicle and for a
// vehicle of another physics class. Callers need just one null check.
CTrainEntity* Block19Train(int32_t handle)
{
    CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(handle);
    return vehicle && vehicle->physicsClass == kBlock19TrainPhysicsClass ? static_cast<CTrainEntity*>(vehicle)
                                                                           : nullptr;
}

// The step index of a task that plays a sequence, or -1 for any other task.
int32_t Block19StepIndex(const CTask* task)
{
    if (!task)
        return -1;
    // Both task classes keep their own stepIndex field, so the type id has to be checked before
    // the cast picks which one is read.
    if (task->GetTypeId() == kBlock19UseTaskListType)
        return static_cast<const CTaskComplexUseScriptTaskList*>(task)->stepIndex;
    if (task->GetTypeId() == kBlock19TaskListType)
        return static_cast<const CTaskComplexTaskList*>(task)->stepIndex;
    return -1;
}

// Breaks the tow link of the vehicle that the tower pulls.
void Block19ReleaseTowed(CVehicleEntity* tower)
{
    // The link is broken from the towed vehicle's side. A null tower or one that pulls nothing is
    // accepted, which lets command 1964 pass on a tower pointer without checking it.
    if (tower && tower->towed)
        tower->towed->DetachFromTower(true);
}

// The rotation of the entity's drawable frame as a quaternion; false without a drawable.
bool Block19ReadRotation(CWorldEntity* entity, CQuaternion* q)
{
    // On failure *q is left untouched, so a caller that ignores the return value gets whatever it
    // had put there beforehand.
    SgMatrix* frame = entity ? entity->DrawableFrameMatrix() : nullptr;
    if (!frame)
        return false;
    CPlacementMatrix m;
    m.BindTo(frame, 0);
    *q = CQuaternion::FromMatrix(m);
    return true;
}

// Turns the entity to the quaternion's rotation; its position stays.
void Block19WriteRotation(CWorldEntity* entity, const CQuaternion& q)
{
    // The position is taken before the matrix is replaced and is then put into the new matrix,
    // since the identity matrix built here does not carry it. The entity must not be null; the
    // caller checks that.
    const CVec3 position = entity->GetPosition();
    CPlacementMatrix m;
    m.MakeIdentity();
    QuaternionToMatrix(q, m);
    m.position = position;
    entity->AdoptMatrix(m);
    entity->SetPosition(position);
    // Comes last, so that the render object receives the finished rotation and position.
    entity->WritePlacementToRenderObject();
}

// The rhythm-track event `which` asks for: (time, kind), with the count; all -1 while nothing plays. Events before
// the play position (which < 0) sit in window slots 9, 8, ... 0, the ones from it on (which > 0) in slots 10..19.
void Block19RhythmEvent(int32_t which, int32_t* time, int32_t* kind, int32_t* count)
{
    const TrackBeatWindow& window = CAudioSystem::GetTrackBeats();
    *time = *kind = *count = -1;
    // With the flag unset, all three outputs stay at -1.
    if (!window.changed)
        return;
    *count = window.currentIndex;
    // Maps an event number to its window slot: -1 gives 9, -10 gives 0, 1 gives 10 and 10 gives
    // 19. Zero and numbers beyond ten either way give -1.
    const auto slot = [](int32_t n) {
        if (n < 0)
            return n >= -10 ? 10 + n : -1;
        return n > 0 && n <= 10 ? 9 + n : -1;
    };
    int32_t place = slot(which);
    // Zero asks for whichever neighbour of the play position is nearer in time. With -120 in slot
    // 9, 300 in slot 10 and a count of 7, the passed event wins, and the outputs are time -120,
    // its kind, and count 6.
    if (which == 0) {
        // Widened to 64 bits so that negating the lowest 32-bit value below cannot overflow.
        const int64_t passedTime = window.pairs[slot(-1)][0], nextTime = window.pairs[slot(1)][0];
        // The next event is taken when its time is 0, when the count is 0, or on a tie; the passed
        // one has to be strictly nearer.
        const bool takePassed = nextTime != 0 && *count != 0 &&
                                (passedTime < 0 ? -passedTime : passedTime) < (nextTime < 0 ? -nextTime : nextTime);
        place = slot(takePassed ? -1 : 1);
        // The count belongs to the upcoming event, so choosing the passed one steps it back by
        // one.
        if (takePassed)
            --*count;
    }
    // For an event number out of range, such as 12, time and kind stay at -1 while the count has
    // already been filled in.
    if (place < 0)
        return;
    *time = window.pairs[place][0];
    *kind = window.pairs[place][1];
}

// Stores an 8-character label at a variable; a variable of 4 bytes at the end of its memory takes only those.
void Block19StoreLabel(const CScriptThread& thread, void* variable, const char* label)
{
    const auto at = reinterpret_cast<uintptr_t>(variable);
    size_t room = 8;
    // Shrinks room when the variable lies inside the given memory block. A variable 4 bytes before
    // the end of ScriptSpace gets room 4; one with 8 or more bytes left keeps 8. Addresses are
    // compared as integers because the pointer may belong to none of these blocks.
    const auto clip = [&](const void* memory, size_t size) {
        const auto begin = reinterpret_cast<uintptr_t>(memory);
        if (at >= begin && at < begin + size)
            room = std::min<size_t>(room, begin + size - at);
    };
    clip(ScriptSpace, sizeof ScriptSpace);
    clip(MissionLocals, sizeof MissionLocals);
    clip(thread.locals, sizeof thread.locals);
    // Copies raw bytes without adding a terminator, so the label argument must have at least 8
    // readable bytes.
    std::memcpy(variable, label, room);
}

} // namespace

// Returns 0 for an opcode that has a case here, even when its operands name nothing and the
// command has no effect, and -1 for one that has none. Cases do not fall through into each other's
// code; those that share a body tell themselves apart by op.
int8_t CScriptThread::HandleOpcodeBlock19(int32_t op)
{
    // The first group of opcodes is accepted without effect: no operand is read and no result is
    // written.
    switch (op) {
    // Opcodes 1900 to 1949.
    case 1902:
    case 1907:
    case 1908:
    case 1909:
    case 1913:
    case 1919:
    case 1925:
    case 1927:
    case 1933:
    case 1934:
    case 1937:
    case 1941:
    case 1946:
    case 1947:
    case 1948:
        return 0;
    // Writes one byte of the zone's record, and 1901 reads it back. The value is cut to its low 8
    // bits, so writing 300 stores 44.
    case 1900: {
        char zone[9] = {};
        ReadTextLabel(zone, 8);
        ReadParameters(2);
        const int32_t index = ScriptParams[0].i;
        // Only the record's own bytes.
        if (CZoneInfo* info = Block1900ZoneInfo(zone); info && index >= 0 && index < kBlock1900ZoneInfoBytes)
            reinterpret_cast<uint8_t*>(info)[index] = static_cast<uint8_t>(ScriptParams[1].i);
        return 0;
    }
    case 1901: {
        char zone[9] = {};
        ReadTextLabel(zone, 8);
        ReadParameters(1);
        const int32_t index = ScriptParams[0].i;
        // An unknown name or a byte outside the record reads 0.
        const CZoneInfo* info = Block1900ZoneInfo(zone);
        ScriptParams[0].i =
            info && index >= 0 && index < kBlock1900ZoneInfoBytes ? reinterpret_cast<const uint8_t*>(info)[index] : 0;
        WriteParameters(1);
        return 0;
    }
    case 1903:
        UpdateCompareFlag(CScreenMessages::briefs[0].text != nullptr);
        return 0;
    case 1904: {
        ReadParameters(2);
        if (CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i))
            ped->SetPedFlag(kBlock1900PedFlag1904, ScriptParams[1].i != 0);
        return 0;
    }
    case 1905: {
        ReadParameters(2);
        CModelDef* def = CModelDefStore::Get(CScriptEngine::ModelOperand(ScriptParams[0].i));
        // The model type must be checked before the cast to the vehicle definition, and the byte
        // is written only when that definition has its structure.
        if (def && def->GetModelType() == MODEL_TYPE_VEHICLE) {
            auto* vehicleDef = static_cast<CVehicleModelDef*>(def);
            if (vehicleDef->structure)
                vehicleDef->scriptByte = static_cast<uint8_t>(ScriptParams[1].i);
        }
        return 0;
    }
    case 1906: {
        ReadParameters(4);
        CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[1].i);
        if (!vehicle)
            return 0;
        // Only a negative operand selects the default of 50000 ms; zero is passed on as a limit of
        // zero.
        const int32_t limit = ScriptParams[2].i < 0 ? kBlock1900ApproachDefaultMs : ScriptParams[2].i;
        // The task is built only after the vehicle has been found, so a stale vehicle handle
        // leaves the ped with what it was doing.
        GivePedTask(ScriptParams[0].i,
                    new CTaskComplexSeekEntityPosition(CSeekPosCalculatorEntity(), vehicle, limit,
                                                       kBlock1900ApproachReplanMs, ScriptParams[3].f,
                                                       kBlock1900ApproachSlowDown, 0.0f, kBlock1900ApproachWarp,
                                                       kBlock1900ApproachMoveState, kBlock1900ApproachFlags),
                    op);
        return 0;
    }
    case 1910:
    case 1911:
    case 1912: {
        char name[kBlock1900PlacementNameSize + 1] = {};
        ReadTextLabel(name, kBlock1900PlacementNameSize);
        // A name that no placement file has does nothing.
        const int32_t slot = CPlacementFiles::FindSlot(name);
        if (slot < 0)
            return 0;
        if (op == 1910)
            CPlacementFiles::RequestFile(slot);
        else if (op == 1911)
            CPlacementFiles::RemoveFile(slot);
        else
            CPlacementFiles::SetExcludeAfterUnload(slot);
        return 0;
    }
    case 1914:
    case 1915: {
        ReadParameters(3);
        if (CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i)) {
            // The last operand is a ped type and is turned into its bit first; the middle one is
            // passed on as the relation whose word gains or loses that bit. The change goes to
            // this ped's own relationWords.
            const uint32_t bit = CPedTypeRelations::TypeBit(ScriptParams[2].i);
            if (op == 1914)
                CPedTypeRelations::AddRelation(ped->relationWords, ScriptParams[1].i, bit);
            else
                CPedTypeRelations::RemoveRelation(ped->relationWords, ScriptParams[1].i, bit);
        }
        return 0;
    }
    case 1916: {
        ReadParameters(2);
        if (CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i))
            CPedTypeRelations::ClearWord(ped->relationWords, ScriptParams[1].i);
        return 0;
    }
    case 1917: {
        ReadParameters(1);
        auto* car = dynamic_cast<CCarEntity*>(CEntityPools::VehicleFromHandle(ScriptParams[0].i));
        // The dynamic_cast rejects vehicles that are not cars as well as missing ones. The result
        // operand still has to be passed over in the script, so SkipResultVariables takes the
        // place of WriteParameters.
        if (!car) {
            SkipResultVariables(1);
            return 0;
        }
        ScriptParams[0].f = Block1900PitchDegrees(car);
        WriteParameters(1);
        return 0;
    }
    case 1918:
        ScriptParams[0].i = currentArea;
        WriteParameters(1);
        return 0;
    case 1920: {
        ReadParameters(5);
        CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[0].i);
        if (!vehicle)
            return 0;
        // A vehicle handle of zero or more takes precedence over the ped handle. If it no longer
        // resolves, the target is null; the ped is not tried instead.
        CWorldEntity* target = ScriptParams[2].i >= 0
                                   ? static_cast<CWorldEntity*>(CEntityPools::VehicleFromHandle(ScriptParams[2].i))
                                   : static_cast<CWorldEntity*>(CEntityPools::PedFromHandle(ScriptParams[1].i));
        CVehicleDriveState& drive = vehicle->driveState;
        drive.driveMission = DriveMission::HeliHoverNearEntity;
        drive.SetTargetEntity(target);
        drive.cruiseSpeed = kBlock1900HoverCruiseSpeed;
        // The distance is kept in a single byte: 25.9 is truncated to 25, and 300 would wrap to
        // 44.
        drive.hoverDistance = static_cast<uint8_t>(script_arith::Truncate(ScriptParams[3].f));
        // Only helicopters have a ground clearance to set; another vehicle gets the mission
        // without it.
        if (auto* heli = dynamic_cast<CHelicopterEntity*>(vehicle))
            heli->minGroundClearance = ScriptParams[4].f;
        return 0;
    }
    case 1921:
    case 1922: {
        ReadParameters(1);
        const CWeaponData& data = CWeaponData::Get(ScriptParams[0].i, 1);
        ScriptParams[0].i = op == 1921 ? data.modelId1 : data.slot;
        WriteParameters(1);
        return 0;
    }
    case 1923:
        ReadParameters(2);
        ScriptParams[0].i = CShops::ItemValue(ScriptParams[0].i, ScriptParams[1].i);
        WriteParameters(1);
        return 0;
    case 1932: {
        ReadParameters(1);
        int32_t room = 0;
        // The variable operand is fetched after the value operand, following their order in the
        // script. It also reports how many bytes may be written there, which limits the last copy.
        void* var = GetVariablePointer(&room);
        // The key is 8 characters, padded with zeros.
        char key[CShops::kKeySize] = {};
        const char* name = CShops::ItemNameKey(ScriptParams[0].i);
        // A name of full key length leaves no terminating zero, and a longer one is cut. The zero
        // padding of a shorter one clears what the variable held before.
        std::memcpy(key, name, std::min(std::strlen(name), sizeof(key)));
        std::memcpy(var, key, static_cast<size_t>(room < CShops::kKeySize ? room : CShops::kKeySize));
        return 0;
    }
    case 1936:
        ReadParameters(1);
        CShops::BuyItem(ScriptParams[0].i);
        return 0;
    case 1939:
        CShops::StoreOutfit();
        return 0;
    case 1940:
        CShops::RestoreOutfit();
        return 0;
    case 1924: {
        ReadParameters(4);
        // Only the outfit's 18 body parts.
        const int32_t part = ScriptParams[3].i;
        COutfit* outfit = CPlayerRecord::Get(ScriptParams[0].i).playerData.outfit;
        if (outfit && part >= 0 && part < COutfit::kTextureParts)
            outfit->SetPartKeys(ScriptParams[1].u, ScriptParams[2].u, part);
        return 0;
    }
    case 1926: {
        ReadParameters(6);
        const ScriptParam* p = ScriptParams;
        // The two corners may come in any order, since each axis is sorted here: x values of 10
        // and 4 search from 4 to 10. Through p these are the operands themselves, and slot 0 is
        // overwritten only once the count is known.
        ScriptParams[0].i = CFireRegistry::CountFiresInBox(std::fmin(p[0].f, p[3].f), std::fmin(p[1].f, p[4].f),
                                                           std::fmin(p[2].f, p[5].f), std::fmax(p[0].f, p[3].f),
                                                           std::fmax(p[1].f, p[4].f), std::fmax(p[2].f, p[5].f));
        WriteParameters(1);
        return 0;
    }
    case 1928: {
        ReadParameters(2);
        if (CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[0].i))
            vehicle->SetRopeKind(ScriptParams[1].i);
        return 0;
    }
    case 1929: {
        ReadParameters(1);
        if (CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[0].i))
            vehicle->ReleaseRopeAttachment();
        return 0;
    }
    case 1930: {
        ReadParameters(2);
        CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[0].i);
        const CTrainEntity* carriage = nullptr;
        // The class check guards the cast. A vehicle that is no train, a missing one, or a
        // carriage number without a carriage all give -1.
        if (vehicle && vehicle->physicsClass == kBlock1900TrainPhysicsClass)
            carriage = CTrainService::NthCarriage(static_cast<CTrainEntity*>(vehicle), ScriptParams[1].i);
        ScriptParams[0].i = carriage ? CEntityPools::VehicleHandle(carriage) : -1;
        WriteParameters(1);
        return 0;
    }
    case 1931: {
        ReadParameters(1);
        const CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[0].i);
        Block1900SetRopeLoadResults(vehicle ? vehicle->GetRopeAttachment() : nullptr);
        WriteParameters(3);
        return 0;
    }
    case 1935: {
        ReadParameters(2);
        auto* leap = new CTaskComplexScriptLeap;
        if (leap)
            leap->highJump = ScriptParams[1].i != 0 ? 1 : 0;
        GivePedTask(ScriptParams[0].i, leap, op);
        return 0;
    }
    case 1938: {
        ReadParameters(1);
        CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i);
        if (ped && ped->mind)
            ped->mind->FlushAll(true);
        return 0;
    }
    case 1942: {
        ReadParameters(1);
        const CObjectEntity* object = CEntityPools::ObjectFromHandle(ScriptParams[0].i);
        // Without an object the result variable is passed over instead of written, as in 1917.
        if (!object) {
            SkipResultVariables(1);
            return 0;
        }
        ScriptParams[0].f = object->GetRopeLength();
        WriteParameters(1);
        return 0;
    }
    case 1943: {
        ReadParameters(2);
        if (CObjectEntity* object = CEntityPools::ObjectFromHandle(ScriptParams[0].i))
            object->SetRopeLength(ScriptParams[1].f);
        return 0;
    }
    case 1944: {
        ReadParameters(1);
        const CObjectEntity* object = CEntityPools::ObjectFromHandle(ScriptParams[0].i);
        Block1900SetRopeLoadResults(object ? object->GetRopeLoad() : nullptr);
        WriteParameters(3);
        return 0;
    }
    case 1945: {
        ReadParameters(1);
        if (CObjectEntity* object = CEntityPools::ObjectFromHandle(ScriptParams[0].i))
            object->ReleaseRopeLoad();
        return 0;
    }
    case 1949: {
        // The wanted level is cleared only during a mission, while the mode word and effect switch
        // below are set in either case.
        if (CScriptEngine::IsOnMission()) {
            CPedEntity* ped = CPlayerRecord::Get(-1).ped;
            if (ped && ped->IsPlayerType())
                static_cast<CPlayerPedEntity*>(ped)->ForceWantedLevel(0);
        }
        CScriptEngine::playerModeWord = kBlock1900ActivityMode1949;
        CPostProcessing::activityEffectSwitch = 0;
        return 0;
    }

    // Opcodes 1950 to 1999.
    case 1954:
    case 1962:
    case 1965:
    case 1966:
    case 1970:
    case 1973:
    case 1974:
    case 1975:
    case 1976:
    case 1978:
    case 1986:
    case 1992:
    case 1994:
    case 1998:
    case 1999:
        return 0;
    case 1950:
    case 1951:
        // Together with 1949 these choose the mode word and effect switch as a pair: 1949 sets 1
        // and 0, 1950 sets 2 and 0, and 1951 sets 0 and 1.
        CScriptEngine::playerModeWord = op == 1950 ? 2 : 0;
        CPostProcessing::activityEffectSwitch = op == 1951 ? 1 : 0;
        return 0;
    case 1952: {
        ReadParameters(4);
        // The handle has to resolve to a list entry before a task is created; otherwise the
        // command ends with the ped untouched.
        const int32_t entry = CScriptEngine::HandleToIndex(ScriptParams[1].i, 4);
        if (entry < 0)
            return 0;
        auto* task = new CTaskComplexUseScriptTaskList(entry);
        // Both start positions must be in place before GivePedTask takes the task. The first is
        // the same stepIndex that 1956 reports for a running list.
        task->stepIndex = ScriptParams[2].i;
        task->nestedStartStep = ScriptParams[3].i;
        GivePedTask(ScriptParams[0].i, task, op);
        return 0;
    }
    case 1953:
        ReadParameters(1);
        CScriptEngine::carEntryMoveState = ScriptParams[0].i;
        return 0;
    case 1955: {
        ReadParameters(4);
        CPedEntity* target = CEntityPools::PedFromHandle(ScriptParams[1].i);
        if (target)
            GivePedTask(ScriptParams[0].i, new CTaskComplexApproachAndAim(target, ScriptParams[2].f, ScriptParams[3].f),
                        op);
        return 0;
    }
    case 1956: {
        ReadParameters(1);
        const CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i);
        int32_t step = -1, nested = -1;
        // Progress is looked up only if the status table does not have the ped still waiting for
        // its sequence command; until then both results are -1.
        if (ped && CScriptTaskStatusTable::StatusOf(ped, kBlock19PlaySequenceCommand) !=
                       CScriptTaskStatusEntry::kWaitingOrder && ped->mind) {
            if (const CTask* task = ped->mind->taskManager.GetPrimary(CPedTaskManager::kSlotPrimaryTask)) {
                step = Block19StepIndex(task);
                // A step can itself be a script task list, which then runs as the child task. A
                // ped at step 3 whose child list is at step 1 gives 3 and 1; with any other child
                // the second result is -1.
                const CTask* sub = task->GetChild();
                if (sub && sub->GetTypeId() == kBlock19UseTaskListType)
                    nested = Block19StepIndex(sub);
            }
        }
        ScriptParams[0].i = step;
        ScriptParams[1].i = nested;
        WriteParameters(2);
        return 0;
    }
    case 1957: {
        ReadParameters(3);
        if (CPedEntity* target = CEntityPools::PedFromHandle(ScriptParams[1].i))
            GivePedTask(ScriptParams[0].i, new CTaskComplexAttackPed(target, ScriptParams[2].i, 0, 0, 0, 1), op);
        return 0;
    }
    case 1958: {
        ReadParameters(3);
        // The nearest tag in the plane; z plays no part.
        const CWorldEntity* tag = CSprayTagRegistry::FindNearestTag(CVec3(ScriptParams[0].f, ScriptParams[1].f, 0.0f));
        // Without a tag all three coordinates come back as -4000, a value the script can test for.
        const CVec3 at = tag ? tag->GetPosition() : CVec3(-4000.0f, -4000.0f, -4000.0f);
        ScriptParams[0].f = at.x;
        ScriptParams[1].f = at.y;
        ScriptParams[2].f = at.z;
        WriteParameters(3);
        return 0;
    }
    case 1959:
        ReadParameters(1);
        GivePedTask(ScriptParams[0].i, new CTaskSimpleJetpackFlight(nullptr, 0, nullptr, kBlock19JetpackValue), op);
        return 0;
    case 1960:
        ReadParameters(1);
        // The operand is inverted: zero holds the sites and any other value lets them go.
        CObjectEntity::eastMissileSitesHeld = ScriptParams[0].i == 0 ? 1 : 0;
        return 0;
    case 1961: {
        ReadParameters(1);
        const CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i);
        const int32_t light = ped ? CScriptEngine::FindSearchlightHoldingEntity(ped) : -1;
        ScriptParams[0].i = light;
        WriteParameters(1);
        // The same lookup serves as result and as condition, and -1 is the one value that counts
        // as not held.
        UpdateCompareFlag(light != -1);
        return 0;
    }
    case 1963: {
        ReadParameters(2);
        const CVehicleEntity* tower = CEntityPools::VehicleFromHandle(ScriptParams[0].i);
        const CVehicleEntity* towed = CEntityPools::VehicleFromHandle(ScriptParams[1].i);
        // A handle that resolves to nothing counts as left out. With both vehicles, the test is
        // whether the first pulls the second; with only the tower, whether it pulls anything; with
        // only the towed one, whether anything pulls it; with neither, the answer is false.
        bool result;
        if (tower)
            result = towed ? tower->towed == towed : tower->towed != nullptr;
        else
            result = towed && towed->tower != nullptr;
        UpdateCompareFlag(result);
        return 0;
    }
    case 1964: {
        ReadParameters(2);
        // The tower takes precedence: if it exists, whatever it pulls is released, and the second
        // handle is not compared with it. The second is used only when the first resolves to
        // nothing, going through its tower link.
        if (CVehicleEntity* tower = CEntityPools::VehicleFromHandle(ScriptParams[0].i))
            Block19ReleaseTowed(tower);
        else if (CVehicleEntity* towed = CEntityPools::VehicleFromHandle(ScriptParams[1].i))
            Block19ReleaseTowed(towed->tower);
        return 0;
    }
    case 1967: {
        ReadParameters(1);
        const int32_t squad = CPlayerRecord::Get(ScriptParams[0].i).playerData.squadIndex;
        ScriptParams[0].i = CScriptEngine::GetHandle(squad, 8);
        WriteParameters(1);
        return 0;
    }
    case 1968: {
        // The ninth byte stays zero, so the name is terminated for AsciiToUpper even when all 8
        // characters are used.
        char name[9] = {};
        std::memcpy(name, CShops::shopName, 8);
        AsciiToUpper(name);
        Block19StoreLabel(*this, GetVariablePointer(), name);
        return 0;
    }
    case 1969: {
        ReadParameters(1);
        // The event number is passed by value, so setting ScriptParams[0] to -1 inside the helper
        // does not disturb it.
        Block19RhythmEvent(ScriptParams[0].i, &ScriptParams[0].i, &ScriptParams[1].i, &ScriptParams[2].i);
        WriteParameters(3);
        return 0;
    }
    case 1971: {
        ReadParameters(2);
        // Uses the same handle kind, 8, as the squad handle from 1967. The index is checked
        // because it goes straight into squadTable.
        if (const int32_t squad = CScriptEngine::HandleToIndex(ScriptParams[0].i, 8); squad >= 0)
            CPedSquad::squadTable[squad].SetDefaultTaskAllocator(ScriptParams[1].i);
        return 0;
    }
    case 1972: {
        ReadParameters(2);
        uint32_t& flags = CPlayerRecord::Get(ScriptParams[0].i).playerData.flags;
        flags = ScriptParams[1].i != 0 ? flags & ~kBlock19PlayerRecruitBlocked : flags | kBlock19PlayerRecruitBlocked;
        return 0;
    }
    case 1979: {
        ReadParameters(2);
        if (CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[0].i))
            vehicle->scriptValueByte = static_cast<uint8_t>(ScriptParams[1].i);
        return 0;
    }
    case 1980: {
        ReadParameters(2);
        const int32_t decision = ScriptParams[1].i;
        // A decision operand of -1 is a valid choice and is passed through as -1. Any other value
        // must resolve to a slot, or the command does nothing.
        const int32_t slot = decision == -1 ? -1 : CScriptEngine::HandleToIndex(decision, 7);
        if (decision != -1 && slot < 0)
            return 0;
        // A ped operand of -1 means no ped: the change becomes a step of the sequence being built.
        // With a real ped it takes effect at once.
        if (ScriptParams[0].i == -1) {
            CScriptPedTasks::AddToOpenSequence(new CTaskSimpleSetDecisionTable(slot));
        } else if (CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i); ped && ped->mind) {
            ped->mind->SetDecisionTable(slot);
        }
        return 0;
    }
    case 1981:
    case 1982: {
        ReadParameters(1);
        if (CTrainEntity* carriage = Block19Train(ScriptParams[0].i)) {
            if (op == 1981)
                CTrainService::DeleteTrain(carriage);
            else
                CTrainService::ReleaseMissionTrain(carriage);
        }
        return 0;
    }
    case 1983:
        ReadParameters(2);
        CRadarMap::SetBlipAlwaysVisible(ScriptParams[0].i, ScriptParams[1].i != 0);
        return 0;
    case 1984:
        ReadParameters(1);
        CCarRecordings::RequestRecording(ScriptParams[0].i);
        return 0;
    case 1985:
        // Lets a script that asked for a recording with 1984 poll until it has been loaded.
        ReadParameters(1);
        UpdateCompareFlag(CCarRecordings::IsRecordingLoaded(ScriptParams[0].i));
        return 0;
    case 1987:
    case 1989: {
        ReadParameters(1);
        CWorldEntity* entity = op == 1987 ? static_cast<CWorldEntity*>(CEntityPools::ObjectFromHandle(ScriptParams[0].i))
                                          : CEntityPools::VehicleFromHandle(ScriptParams[0].i);
        // Starts as the identity, so a missing entity or one without a drawable returns 0, 0, 0,
        // 1.
        CQuaternion q(0.0f, 0.0f, 0.0f, 1.0f);
        Block19ReadRotation(entity, &q);
        ScriptParams[0].f = q.x;
        ScriptParams[1].f = q.y;
        ScriptParams[2].f = q.z;
        ScriptParams[3].f = q.w;
        WriteParameters(4);
        return 0;
    }
    case 1988:
    case 1990: {
        ReadParameters(5);
        CWorldEntity* entity = op == 1988 ? static_cast<CWorldEntity*>(CEntityPools::ObjectFromHandle(ScriptParams[0].i))
                                          : CEntityPools::VehicleFromHandle(ScriptParams[0].i);
        // The components come in the order x, y, z, w, the same in which 1987 and 1989 return
        // them, so a rotation read there can be passed back unchanged.
        if (entity)
            Block19WriteRotation(entity,
                                 CQuaternion(ScriptParams[1].f, ScriptParams[2].f, ScriptParams[3].f, ScriptParams[4].f));
        return 0;
    }
    case 1991: {
        ReadParameters(4);
        if (CTrainEntity* carriage = Block19Train(ScriptParams[0].i))
            CTrainService::PlaceTrainAt(carriage, ScriptParams[1].f, ScriptParams[2].f, ScriptParams[3].f);
        return 0;
    }
    case 1993: {
        ReadParameters(2);
        if (CObjectEntity* object = CEntityPools::ObjectFromHandle(ScriptParams[1].i))
            GivePedTask(ScriptParams[0].i, new CTaskComplexFetchObject(object, kBlock19FetchAnimBlock), op);
        return 0;
    }
    case 1995: {
        ReadParameters(2);
        if (CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i))
            ped->pedFlags3 = ScriptParams[1].i != 0 ? ped->pedFlags3 & ~kBlock19PedFlag3Bit5
                                                    : ped->pedFlags3 | kBlock19PedFlag3Bit5;
        return 0;
    }
    case 1996: {
        ReadParameters(2);
        // Only the two players have pads.
        const int32_t pad = ScriptParams[0].i;
        // The operand says whether the controls are enabled, so zero sets the lock. The range
        // check comes before the pad lookup.
        if (pad == 0 || pad == 1)
            CControlPad::ForPlayer(pad)->scriptLocks[kBlock19FireLock] = ScriptParams[1].i == 0 ? 1 : 0;
        return 0;
    }
    case 1997: {
        ReadParameters(6);
        const CVec3 point(ScriptParams[1].f, ScriptParams[2].f, ScriptParams[3].f);
        // The script gives the heading in degrees and the task takes radians: 90 becomes about
        // 1.571.
        const float heading = ScriptParams[4].f * std::numbers::pi_v<float> / 180.0f;
        const float radius = ScriptParams[5].f < 0.0f ? kBlock19FaceDefaultRadius : ScriptParams[5].f;
        auto* list = new CTaskComplexTaskList;
        // The steps run in the order they are added: the walk first brings the ped to the point,
        // then the slide settles it there at the wanted heading. The finished list is handed over
        // as a single task.
        list->AddStep(new CTaskComplexReachPointAndWait(kBlock19FaceWalk, point, false, true, 0.0f,
                                                        kBlock19FaceSlowDown));
        list->AddStep(new CTaskSimpleSlideIntoPlace(point, heading, radius));
        GivePedTask(ScriptParams[0].i, list, op);
        return 0;
    }

    default:
        return -1;
    }
}
