/*
 * Carries out script commands 1700 to 1799 for a script thread: ped tasks, searchlights, trains,
 * vehicle upgrades, squads and assorted world queries. One switch reads a command's operands into
 * the shared ScriptParams array, resolves handles to entities or table indices, calls the engine
 * system concerned and writes results back through the same array. Because operands and results
 * share those slots, a value needed after a result is stored has to be copied out first. Yes-or-no
 * answers go to the thread's compare flag instead of a variable. Objects created while isMission
 * is set are also registered with CMissionCleanupList, and the commands that delete them take that
 * entry out again.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "Code/Core/EntityPools.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/WaypointList.h"
#include "Code/Core/WorldGrid.h"
#include "Code/ai/DecisionTableStore.h"
#include "Code/ai/PedSquad.h"
#include "Code/camera/GameCamera.h"
#include "Code/gameplay/FireRegistry.h"
#include "Code/gameplay/RestrictedAreas.h"
#include "Code/gameplay/SprayTagRegistry.h"
#include "Code/gameplay/TwoPlayerGame.h"
#include "Code/hud/RadarMap.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/objects/WeaponInstance.h"
#include "Code/paths/CarRecordings.h"
#include "Code/paths/DriveTasks.h"
#include "Code/paths/RoadNetwork.h"
#include "Code/paths/TrafficControl.h"
#include "Code/peds/PedEntity.h"
#include "Code/peds/PlayerPedEntity.h"
#include "Code/scene/CutscenePlayer.h"
#include "Code/scene/ModelDef.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/scene/PedIk.h"
#include "Code/scene/VehicleModelDef.h"
#include "Code/script/MissionCleanupList.h"
#include "Code/script/ScriptEngine.h"
#include "Code/script/ScriptPedTasks.h"
#include "Code/script/ScriptThread.h"
#include "Code/streaming/ResourceStreamer.h"
#include "Code/tasks/AnimTasks.h"
#include "Code/tasks/EvadeTasks.h"
#include "Code/tasks/FaceTargetTasks.h"
#include "Code/tasks/IkTasks.h"
#include "Code/tasks/PoliceTasks.h"
#include "Code/tasks/ReachPointAimingTasks.h"
#include "Code/tasks/SeatTasks.h"
#include "Code/tasks/SeekEntityTasks.h"
#include "Code/vehicles/CarEntity.h"
#include "Code/vehicles/TrainEntity.h"
#include "Code/vehicles/TrainService.h"
#include "Code/vehicles/VehicleEntity.h"

namespace {

// Script angles arrive in degrees and the engine calls here get radians, so 90 becomes about
// 1.5708.
constexpr float kBlock17DegToRad = 3.1415927f / 180.0f;
// The kind is part of a handle's meaning: MakeHandle and HandleToIndex have to be given the same
// number for the same sort of object. The cleanup numbers below are a separate series, so a
// decision table is kind 7 as a handle but 9 in the cleanup list.
constexpr int32_t kBlock17SearchlightKind = 2;
constexpr int32_t kBlock17DecisionKind = 7;
constexpr int32_t kBlock17SquadKind = 8;
constexpr int32_t kBlock17CleanupDecision = 9;
constexpr int32_t kBlock17CleanupSearchlight = 11;
constexpr int32_t kBlock17CleanupCheckpoint = 12;
// Top bit of a searchlight's moveState. The low bits hold the mode: 1 or 2 for a patrol, 3 for
// following an entity, 4 for going to one point. Being signed, a moving state is negative; 0x80
// with mode 1 is 0x81, stored as -127.
constexpr int8_t kBlock17Moving = static_cast<int8_t>(0x80);
// Look at a point: -1 and -2 stand for these times; the look turns the head only, slowly, at a high priority.
constexpr int32_t kBlock17LookDefaultMs = 20000;
constexpr int32_t kBlock17LookLongMs = 999999;
constexpr float kBlock17LookSpeed = 0.25f;
constexpr int32_t kBlock17LookBlendMs = 500;
constexpr int8_t kBlock17LookPriority = 6;
// Approaching an entity: a negative time gives 50000 ms; re-planned every second.
constexpr int32_t kBlock17ApproachDefaultMs = 50000;
constexpr int32_t kBlock17ApproachReplanMs = 1000;
constexpr float kBlock17ApproachArrival = 1.0f;
constexpr float kBlock17ApproachSlowDown = 2.0f;
constexpr float kBlock17ApproachWarp = 2.0f;
// Same pair of flags as kBlock1750ApproachFlags, so approaches to peds and to objects end alike.
constexpr uint8_t kBlock17ApproachFlags =
    CTaskComplexSeekEntity::SEEK_TIRED_ON_GIVE_UP | CTaskComplexSeekEntity::SEEK_FACE_ON_ARRIVAL;
constexpr float kBlock17FaceRate = 0.5f;
constexpr float kBlock17FaceTolerance = 0.2f;
constexpr int32_t kBlock17SitDefaultMs = 20000;
// The script route's drive: destination kind 2, no model, style 0, no arrival radius.
constexpr int32_t kBlock17RouteKind = 2;
constexpr float kBlock17RouteNoRadius = -1.0f;
constexpr int32_t kBlock17SearchlightBlipKind = 6;
constexpr int32_t kBlock17SearchlightBlipDisplay = 3;
constexpr int32_t kBlock17SearchlightBlipScale = 3;

// Turns a script handle into the light's table entry. A negative index means the handle names no
// light, and the null returned for it is what makes the searchlight commands do nothing or answer
// false.
CScriptSearchlight* Block17Searchlight(int32_t handle)
{
    const int32_t index = CScriptEngine::HandleToIndex(handle, kBlock17SearchlightKind);
    return index < 0 ? nullptr : &CScriptEngine::searchlights[index];
}

// Patrol between A and B, starting towards the nearer of the two in the ground plane (A on a tie).
void Block17Patrol(CScriptSearchlight& light, const CVec3& a, const CVec3& b, float speed)
{
    light.pointA = a;
    light.pointB = b;
    light.speed = speed;
    // Distances are measured from where the beam points now, not from the lamp. Squared lengths
    // are enough for a comparison. With the target at (0,0), A at (3,4) and B at (6,0), 25 is not
    // above 36, so the patrol starts in mode 1, towards A.
    const CVec3 toA = a - light.target, toB = b - light.target;
    const bool nearerA = toA.x * toA.x + toA.y * toA.y <= toB.x * toB.x + toB.y * toB.y;
    light.moveState = static_cast<int8_t>(kBlock17Moving | (nearerA ? 1 : 2));
    // A patrol has no entity to follow, so a reference left by an earlier follow command is given
    // up here.
    UntrackRef(light.follow);
}

// Puts the light in mode 3. Both patrol points are zeroed so that nothing of an earlier patrol
// stays behind, and the tracked reference moves from the old entity to the new one.
void Block17Follow(CScriptSearchlight& light, CWorldEntity* entity, float speed)
{
    light.moveState = static_cast<int8_t>(kBlock17Moving | 3);
    light.pointA = light.pointB = CVec3(0.0f, 0.0f, 0.0f);
    light.speed = speed;
    RetargetRef(light.follow, entity);
}

// The ped's group, when the handle names one in use.
CPedSquad* Block17Squad(int32_t handle)
{
    const int32_t index = CScriptEngine::HandleToIndex(handle, kBlock17SquadKind);
    return index < 0 ? nullptr : &CPedSquad::squadTable[index];
}

constexpr int32_t kBlock1750CheckpointHandleKind = 3;
constexpr int32_t kBlock1750FireHandleKind = 5;
// Equal to kBlock17SquadKind. Both kinds lead to an index into CPedSquad::squadTable, so they have
// to change together.
constexpr int32_t kBlock1750SquadHandleKind = 8;
// Approaching an object: re-planned every second, slowing 2 units short, walking in move state 6.
constexpr int32_t kBlock1750ApproachReplanMs = 1000;
constexpr float kBlock1750ApproachSlowDown = 2.0f;
constexpr float kBlock1750ApproachWarp = 2.0f;
constexpr int32_t kBlock1750ApproachMoveState = 6;
constexpr uint8_t kBlock1750ApproachFlags =
    CTaskComplexSeekEntity::SEEK_TIRED_ON_GIVE_UP | CTaskComplexSeekEntity::SEEK_FACE_ON_ARRIVAL;
// The two animations of 1763 in the standard group.
constexpr int32_t kBlock1750AnimVariant = 59;
constexpr int32_t kBlock1750AnimPlain = 57;
constexpr float kBlock1750AnimBlend = 4.0f;
constexpr uint8_t kBlock1750UpgradeRequestFlags = 12;
// Roadside points: footpath nodes within this distance.
constexpr int32_t kBlock1750RoadsideNodeKind = 1;
constexpr float kBlock1750RoadsideSearchRange = 1000000.0f;
// Driving missions of a vehicle sent to a point: straight at it, or along the roads.
constexpr int32_t kBlock1750MissionStraightToPoint = 9;
constexpr int32_t kBlock1750MissionRoadsToPoint = 33;
// The special-part bit of an upgrade part's model flags.
constexpr uint16_t kBlock1750ModelFlagSpecialPart = 1u << 8;

// A height of -100 or lower asks for the ground height at x, y; anything above is used as it is.
// So -100 triggers the lookup and -99.5 does not.
float Block1750GroundZ(float x, float y, float z) { return z <= -100.0f ? CWorldGrid::GroundHeightAt(x, y) : z; }

// The cast gives null both for a handle without a vehicle and for a vehicle that is not a train,
// so callers need just one test.
CTrainEntity* Block1750Train(int32_t handle)
{
    return dynamic_cast<CTrainEntity*>(CEntityPools::VehicleFromHandle(handle));
}

const CVehicleModelDef* Block1750VehicleModel(const CVehicleEntity* vehicle)
{
    const CModelDef* def = CModelDefStore::Get(vehicle->m_modelIndex);
    // The type check has to come before the static_cast, which does no checking itself; with
    // another model type the upgrade and remap fields would be read from the wrong layout.
    return def && def->GetModelType() == MODEL_TYPE_VEHICLE ? static_cast<const CVehicleModelDef*>(def) : nullptr;
}

// The upgrade slot code of an upgrade model (5 bits from bit 10 of its flags, with the special-part bit 8) as the
// slot numbers of the vehicle commands; `fallback` for any other code.
int32_t Block1750UpgradeSlot(int32_t model, int32_t fallback)
{
    const CModelDef* def = CModelDefStore::Get(model);
    // A model index without a definition gets the fallback too, so callers choose one value for
    // both unknown models and unlisted codes.
    if (!def)
        return fallback;
    const int32_t code = def->UpgradeSlotCode();
    // The special-part bit selects a separate numbering, so the same code can mean two slots.
    // Flags 0x3100 hold code 12 with bit 8 set and give 14; 0x3000 holds code 12 alone and gives
    // 6.
    if (def->flags & kBlock1750ModelFlagSpecialPart) {
        switch (code) {
        case 1: return 11;
        case 2: return 12;
        case 12: return 14;
        case 13: return 15;
        case 19: return 13;
        // Three codes share one slot, so the slot number cannot be turned back into a code.
        case 20: case 21: case 22: return 16;
        default: return fallback;
        }
    }
    // Ordinary parts. Codes 3, 4, 5, 7, 13 and those above 17 have no slot here and take the
    // fallback.
    switch (code) {
    case 0: return 0;
    case 1: case 2: return 1;
    case 6: return 2;
    case 8: case 9: return 3;
    case 10: return 4;
    case 11: return 5;
    case 12: return 6;
    case 14: return 7;
    case 15: return 8;
    case 16: return 9;
    case 17: return 10;
    default: return fallback;
    }
}

} // namespace

// Returns 0 for a command dealt with here, even when a handle did not resolve and nothing
// happened, and -1 for an opcode it does not know. A case that has result variables either fills
// them with WriteParameters or passes over them with SkipResultVariables on each of its paths, so
// the script continues at the right place.
int8_t CScriptThread::HandleOpcodeBlock17(int32_t op)
{
    switch (op) {
    // Opcodes 1700 to 1749.
    case 1700:
    case 1702:
    case 1734:
    case 1739:
    case 1742:
        // Accepted without effect and without reading operands.
        return 0;
    case 1743:
        // Has no effect either, but its one operand still has to be read so that the script moves
        // past it.
        ReadParameters(1);
        return 0;
    case 1701:
        ReadParameters(2);
        GivePedTask(ScriptParams[0].i, new CTaskComplexDiveAway(ScriptParams[1].i), op);
        return 0;
    case 1703: {
        ReadParameters(9);
        CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i);
        CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[1].i);
        // Both handles have to resolve. The arguments are not in operand order: operands 5 and 8
        // go first, then the three offsets, then the two angles converted from degrees. Operand 5
        // is narrowed to 16 bits.
        if (ped && vehicle)
            ped->MountOnEntityEx(vehicle, static_cast<int16_t>(ScriptParams[5].i), ScriptParams[8].i,
                                 ScriptParams[2].f, ScriptParams[3].f, ScriptParams[4].f,
                                 ScriptParams[6].f * kBlock17DegToRad, ScriptParams[7].f * kBlock17DegToRad);
        return 0;
    }
    case 1704: {
        ReadParameters(5);
        CPedEntity* target = CEntityPools::PedFromHandle(ScriptParams[1].i);
        // Any negative time selects the default, while zero is passed on as zero.
        const int32_t limit = ScriptParams[2].i < 0 ? kBlock17ApproachDefaultMs : ScriptParams[2].i;
        // The fourth operand is passed unchanged and the fifth is an angle in degrees, converted
        // here.
        const CSeekTargetPointRadial point(ScriptParams[3].f, ScriptParams[4].f * kBlock17DegToRad);
        // The move state is a shared setting used up by one approach. It is copied before the
        // reset to the default; in the other order this approach would get the default, and
        // without the reset the next one would inherit the setting.
        const int32_t moveState = CScriptEngine::carEntryMoveState;
        CScriptEngine::carEntryMoveState = CScriptEngine::kDefaultCarEntryMoveState;
        GivePedTask(ScriptParams[0].i,
                    new CTaskComplexSeekEntityRadial(point, target, limit, kBlock17ApproachReplanMs,
                                                     kBlock17ApproachArrival, kBlock17ApproachSlowDown, 0.0f,
                                                     kBlock17ApproachWarp, moveState, kBlock17ApproachFlags),
                    op);
        return 0;
    }
    case 1705: {
        ReadParameters(5);
        const int32_t ms = CScriptPedTasks::Duration(ScriptParams[4].i, kBlock17LookDefaultMs, kBlock17LookLongMs);
        const float x = ScriptParams[1].f, y = ScriptParams[2].f, z = ScriptParams[3].f;
        // A ped operand of -1 means the task sequence being built, not a ped, so it is tested
        // before the pool lookup. The look is then stored as a task to run later; for a real ped
        // it is requested at once. Both paths use the same time, blend, priority and speed.
        if (ScriptParams[0].i == -1) {
            CScriptPedTasks::AddToOpenSequence(new CTaskSimpleTriggerLookAt(
                nullptr, ms, -1, 0, kBlock17LookBlendMs, kBlock17LookPriority, x, y, z, kBlock17LookSpeed));
            return 0;
        }
        if (CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i)) {
            const SgV3d point{x, y, z};
            CPedIkRequests::RequestLookAt("COMMAND_TASK_LOOK_AT_COORD", ped, nullptr, ms, -1, &point, 0,
                                          kBlock17LookBlendMs, static_cast<uint8_t>(kBlock17LookPriority),
                                          kBlock17LookSpeed, true);
        }
        return 0;
    }
    case 1706:
        ReadParameters(1);
        // The answer is false whatever the operand, which is read only to move past it.
        UpdateCompareFlag(false);
        return 0;
    case 1707: {
        ReadParameters(2);
        CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i);
        if (!ped)
            return 0;
        // Non-zero puts the weapon away, zero brings it back.
        if (ScriptParams[1].i != 0) {
            ped->StowCurrentWeapon();
        } else {
            ped->RestoreStowedWeaponNow();
            // The restored weapon is put away again under the vehicle rule when the ped sits in
            // one. This has to follow the restore, which would otherwise undo it.
            if (ped->IsInVehicle())
                ped->StowWeaponForVehicle(0);
        }
        return 0;
    }
    case 1708: {
        ReadParameters(1);
        const CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i);
        if (!ped) {
            SkipResultVariables(1);
            return 0;
        }
        // Inside a vehicle the vehicle's speed is reported rather than the ped's own. If the ped
        // counts as in a vehicle but the pointer is null, the ped's own speed is used.
        const CPhysicalEntity* mover = ped;
        if (ped->IsInVehicle() && ped->vehicle)
            mover = ped->vehicle;
        // The full three-dimensional length is scaled by 50, so a moveSpeed of length 0.2 is
        // reported as 10.
        ScriptParams[0].f = mover->moveSpeed.Length() * 50.0f;
        WriteParameters(1);
        return 0;
    }
    case 1709: {
        ReadParameters(2);
        CPedSquad* squad = Block17Squad(ScriptParams[0].i);
        if (!squad)
            return 0;
        const int32_t decision = ScriptParams[1].i;
        // -1 is a value in its own right, passed on unchanged, and must not be decoded as a
        // handle. Other operands become a table index.
        squad->SetDecisionTable(decision == -1 ? -1 : CScriptEngine::HandleToIndex(decision, kBlock17DecisionKind));
        return 0;
    }
    case 1710: {
        ReadParameters(1);
        char name[32] = {};
        GroupDecisionFileName(ScriptParams[0].i, name, sizeof(name));
        // The buffer starts zeroed, so an empty name means no file was found for the operand;
        // nothing is loaded then and the script receives -1. A failed load gives -1 as well.
        const int32_t slot = name[0] ? CDecisionTableStore::Instance().Load(name, 1, isMission ? 1 : 0, -1) : -1;
        const int32_t handle = slot < 0 ? -1 : CScriptEngine::MakeHandle(slot, kBlock17DecisionKind);
        ScriptParams[0].i = handle;
        WriteParameters(1);
        // Registered only when a handle was really made, and only for a mission, so that a failed
        // load leaves no entry to clean up.
        if (handle != -1 && isMission)
            CMissionCleanupList::Add(handle, kBlock17CleanupDecision);
        return 0;
    }
    case 1711:
        ReadParameters(2);
        CPlayerRecord::Get(ScriptParams[0].i).playerData.sprintBlocked = ScriptParams[1].i != 0 ? 1 : 0;
        return 0;
    case 1712:
        ReadParameters(2);
        GivePedTask(ScriptParams[0].i,
                    new CTaskComplexSit(ScriptParams[1].i == -1 ? kBlock17SitDefaultMs : ScriptParams[1].i, 0, 0),
                    op);
        return 0;
    case 1713:
    case 1729: {
        // 1729 is the same command with a vehicle handle in front. Moving p one slot on makes p[0]
        // to p[7] mean the same for both, so 1713 reads eight operands and 1729 nine.
        const bool mounted = op == 1729;
        ReadParameters(mounted ? 9 : 8);
        const ScriptParam* p = ScriptParams + (mounted ? 1 : 0);
        CVehicleEntity* vehicle = mounted ? CEntityPools::VehicleFromHandle(ScriptParams[0].i) : nullptr;
        const int32_t handle = CScriptEngine::AddSearchlight(CVec3(p[0].f, p[1].f, p[2].f),
                                                             CVec3(p[3].f, p[4].f, p[5].f), p[6].f, p[7].f, vehicle);
        ScriptParams[0].i = handle;
        WriteParameters(1);
        if (handle != -1 && isMission)
            CMissionCleanupList::Add(handle, kBlock17CleanupSearchlight);
        return 0;
    }
    case 1714:
        ReadParameters(1);
        // The handle is checked first, so an unknown one touches neither the light nor the cleanup
        // list. The cleanup kind has to match the one used when the light was created, or the
        // entry would not be found.
        if (Block17Searchlight(ScriptParams[0].i)) {
            CScriptEngine::RemoveSearchlight(ScriptParams[0].i);
            if (isMission)
                CMissionCleanupList::Remove(ScriptParams[0].i, kBlock17CleanupSearchlight);
        }
        return 0;
    case 1715:
        ReadParameters(1);
        UpdateCompareFlag(Block17Searchlight(ScriptParams[0].i) != nullptr);
        return 0;
    case 1716: {
        ReadParameters(8);
        if (CScriptSearchlight* light = Block17Searchlight(ScriptParams[0].i))
            Block17Patrol(*light, CVec3(ScriptParams[1].f, ScriptParams[2].f, ScriptParams[3].f),
                          CVec3(ScriptParams[4].f, ScriptParams[5].f, ScriptParams[6].f), ScriptParams[7].f);
        return 0;
    }
    case 1717: {
        ReadParameters(5);
        if (CScriptSearchlight* light = Block17Searchlight(ScriptParams[0].i)) {
            // Mode 4 has a single destination, kept in pointA; pointB is zeroed and the followed
            // entity released so that no earlier mode lingers.
            light->pointA = CVec3(ScriptParams[1].f, ScriptParams[2].f, ScriptParams[3].f);
            light->pointB = CVec3(0.0f, 0.0f, 0.0f);
            light->speed = ScriptParams[4].f;
            light->moveState = static_cast<int8_t>(kBlock17Moving | 4);
            UntrackRef(light->follow);
        }
        return 0;
    }
    case 1718:
    case 1727: {
        ReadParameters(3);
        // The two lookups return different pointer types, so one is cast to the common base for
        // the conditional to compile.
        CWorldEntity* entity = op == 1718 ? static_cast<CWorldEntity*>(CEntityPools::PedFromHandle(ScriptParams[1].i))
                                          : CEntityPools::VehicleFromHandle(ScriptParams[1].i);
        if (CScriptSearchlight* light = Block17Searchlight(ScriptParams[0].i))
            Block17Follow(*light, entity, ScriptParams[2].f);
        return 0;
    }
    case 1719:
    case 1728: {
        ReadParameters(2);
        const CWorldEntity* entity = op == 1719
                                         ? static_cast<CWorldEntity*>(CEntityPools::PedFromHandle(ScriptParams[1].i))
                                         : CEntityPools::VehicleFromHandle(ScriptParams[1].i);
        UpdateCompareFlag(CScriptEngine::IsEntityInSearchlightBeam(ScriptParams[0].i, entity));
        return 0;
    }
    case 1721:
        UpdateCompareFlag(CCutscenePlayer::stage == 2);
        return 0;
    case 1722:
        ReadParameters(4);
        GivePedTask(ScriptParams[0].i,
                    new CTaskComplexFaceTarget(CVec3(ScriptParams[1].f, ScriptParams[2].f, ScriptParams[3].f),
                                               kBlock17FaceRate, kBlock17FaceTolerance),
                    op);
        return 0;
    case 1723:
        ReadParameters(3);
        GivePedTask(ScriptParams[0].i,
                    new CTaskComplexDriveWaypoints(CEntityPools::VehicleFromHandle(ScriptParams[1].i),
                                                   CScriptEngine::scriptPointRoute, kBlock17RouteKind, -1, 0,
                                                   ScriptParams[2].f, kBlock17RouteNoRadius),
                    op);
        return 0;
    case 1724:
        ReadParameters(7);
        CWeaponInstance::FireVehicleGunShot(CVec3(ScriptParams[0].f, ScriptParams[1].f, ScriptParams[2].f),
                                            CVec3(ScriptParams[3].f, ScriptParams[4].f, ScriptParams[5].f),
                                            ScriptParams[6].i);
        return 0;
    case 1725:
        ReadParameters(11);
        // Operands 6 to 10 are switches where any non-zero value counts as on; their order has to
        // match the parameters of IsLineClear.
        UpdateCompareFlag(CWorldGrid::IsLineClear(CVec3(ScriptParams[0].f, ScriptParams[1].f, ScriptParams[2].f),
                                                  CVec3(ScriptParams[3].f, ScriptParams[4].f, ScriptParams[5].f),
                                                  ScriptParams[6].i != 0, ScriptParams[7].i != 0,
                                                  ScriptParams[8].i != 0, ScriptParams[9].i != 0,
                                                  ScriptParams[10].i != 0));
        return 0;
    case 1726: {
        ReadParameters(1);
        auto* car = dynamic_cast<CCarEntity*>(CEntityPools::VehicleFromHandle(ScriptParams[0].i));
        // A missing vehicle and a vehicle that is not a car end the same way, with the result
        // passed over.
        if (!car) {
            SkipResultVariables(1);
            return 0;
        }
        ScriptParams[0].f = car->RollDegrees();
        WriteParameters(1);
        return 0;
    }
    case 1730: {
        ReadParameters(11);
        const CVec3 point(ScriptParams[1].f, ScriptParams[2].f, ScriptParams[3].f);
        CPedEntity* target = CEntityPools::PedFromHandle(ScriptParams[7].i);
        GivePedTask(ScriptParams[0].i,
                    new CTaskComplexReachPointAiming(ScriptParams[4].i, point, target, ScriptParams[8].f,
                                                     ScriptParams[9].f, ScriptParams[10].f, ScriptParams[5].f,
                                                     ScriptParams[6].f),
                    op);
        return 0;
    }
    case 1731:
        ReadParameters(4);
        // Only x, y and the radius take part; the height is read but not used. The count replaces
        // the first operand after the call has taken its arguments.
        ScriptParams[0].i = CFireRegistry::CountFiresNear(ScriptParams[0].f, ScriptParams[1].f, ScriptParams[3].f);
        WriteParameters(1);
        return 0;
    case 1732: {
        ReadParameters(1);
        // The searchlight's handle itself is passed, not its table index.
        const int32_t blip = CRadarMap::AddBlipForEntity(kBlock17SearchlightBlipKind, ScriptParams[0].i, 0,
                                                         kBlock17SearchlightBlipDisplay, nullptr);
        CRadarMap::SetBlipScale(blip, kBlock17SearchlightBlipScale);
        ScriptParams[0].i = blip;
        WriteParameters(1);
        return 0;
    }
    case 1733:
        ReadParameters(1);
        if (CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[0].i))
            CCarRecordings::StopPlayback(vehicle);
        return 0;
    case 1735:
        ReadParameters(4);
        GivePedTask(ScriptParams[0].i,
                    new CTaskSimpleCarDriveManoeuvre(CEntityPools::VehicleFromHandle(ScriptParams[1].i),
                                                     ScriptParams[2].i, ScriptParams[3].i),
                    op);
        return 0;
    case 1736:
        ReadParameters(1);
        CRestrictedAreas::riotFlag = ScriptParams[0].i != 0 ? 1 : 0;
        return 0;
    case 1737: {
        ReadParameters(1);
        const CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i);
        CPedSquad* squad = ped ? FindSquadOfPed(ped) : nullptr;
        // A leader is never expelled by this command, and a ped without a squad is left alone. The
        // squad is updated only after a member has gone.
        if (squad && !squad->IsLedBy(ped)) {
            squad->Expel(ped);
            squad->Update();
        }
        return 0;
    }
    case 1738:
        ReadParameters(7);
        CScriptEngine::SetSearchlightObjects(ScriptParams[0].i, CEntityPools::ObjectFromHandle(ScriptParams[1].i),
                                             CEntityPools::ObjectFromHandle(ScriptParams[2].i),
                                             CEntityPools::ObjectFromHandle(ScriptParams[3].i),
                                             CVec3(ScriptParams[4].f, ScriptParams[5].f, ScriptParams[6].f));
        return 0;
    case 1744:
        ReadParameters(1);
        CTrafficControl::emergencyDispatchEnabled = ScriptParams[0].i != 0;
        return 0;
    case 1745:
    case 1746: {
        int32_t room = 0;
        // The destination variable comes before the text in the script, so its pointer has to be
        // fetched before ReadTextLabel. The buffer is zeroed first.
        void* var = GetVariablePointer(&room);
        char text[16] = {};
        ReadTextLabel(text, 16);
        // A variable near the end of its storage takes only what fits there.
        std::memcpy(var, text, static_cast<size_t>(room < 16 ? room : 16));
        return 0;
    }
    case 1749: {
        ReadParameters(8);
        const int32_t handle = CScriptEngine::AddCheckpointSlot(
            ScriptParams[0].i, CVec3(ScriptParams[1].f, ScriptParams[2].f, ScriptParams[3].f),
            CVec3(ScriptParams[4].f, ScriptParams[5].f, ScriptParams[6].f), ScriptParams[7].f);
        ScriptParams[0].i = handle;
        WriteParameters(1);
        if (handle != -1 && isMission)
            CMissionCleanupList::Add(handle, kBlock17CleanupCheckpoint);
        return 0;
    }

    // Opcodes 1750 to 1799.
    case 1780:
    case 1782:
    case 1783:
    case 1785:
    case 1787:
    case 1790:
    case 1792:
        return 0;
    case 1750: {
        ReadParameters(1);
        const int32_t handle = ScriptParams[0].i;
        // Checked before removal because afterwards the handle may no longer resolve, and the
        // cleanup entry should go only for a checkpoint that existed.
        if (CScriptEngine::HandleToIndex(handle, kBlock1750CheckpointHandleKind) < 0)
            return 0;
        CScriptEngine::RemoveCheckpointSlot(handle);
        if (isMission)
            CMissionCleanupList::Remove(handle, CMissionCleanupList::kCheckpoint);
        return 0;
    }
    case 1751:
        ReadParameters(1);
        // The sense is reversed: the script passes non-zero to allow trains, and zero disables
        // them.
        CTrainService::SetDisabled(ScriptParams[0].i == 0);
        return 0;
    case 1752: {
        ReadParameters(5);
        CTrainEntity* lead = nullptr;
        // The new train's front vehicle comes back through lead. It is set to null again on
        // failure, so a pointer left by a partly finished creation cannot become a handle; the
        // script gets -1.
        if (!CTrainService::CreateTrain(ScriptParams[4].i != 0 ? 1 : 0, ScriptParams[0].i, &lead, nullptr, -1, 0, true,
                                        ScriptParams[1].f, ScriptParams[2].f, ScriptParams[3].f))
            lead = nullptr;
        ScriptParams[0].i = lead ? CEntityPools::VehicleHandle(lead) : -1;
        WriteParameters(1);
        return 0;
    }
    case 1753:
        CTrainService::RemoveMissionTrains();
        return 0;
    case 1754:
        CTrainService::ReleaseMissionTrains();
        return 0;
    case 1755:
        CTrainService::RemoveTrainsWithoutPlayer();
        return 0;
    case 1756:
    case 1757: {
        ReadParameters(2);
        CTrainEntity* train = Block1750Train(ScriptParams[0].i);
        if (!train)
            return 0;
        if (op == 1756)
            CTrainService::SetSpeed(train, ScriptParams[1].f);
        else
            CTrainService::SetCruiseSpeed(train, ScriptParams[1].f);
        return 0;
    }
    case 1758: {
        ReadParameters(1);
        CTrainEntity* train = Block1750Train(ScriptParams[0].i);
        if (!train) {
            SkipResultVariables(1);
            return 0;
        }
        // The operand slot is reused for the result, turning the handle of a train into that of
        // its last carriage.
        ScriptParams[0].i = CEntityPools::VehicleHandle(CTrainService::LastCarriage(train));
        WriteParameters(1);
        return 0;
    }
    case 1759:
        ReadParameters(1);
        CPlayerPedEntity::DeletePlayer(ScriptParams[0].i);
        return 0;
    case 1760:
        ReadParameters(1);
        // Switches the camera on whatever the operand says.
        CGameCamera::EnableTwoPlayerCamera();
        return 0;
    case 1761: {
        ReadParameters(6);
        CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[1].i);
        CVehicleEntity* target = CEntityPools::VehicleFromHandle(ScriptParams[2].i);
        GivePedTask(ScriptParams[0].i,
                    new CTaskComplexDriveToEntity(vehicle, target, ScriptParams[3].i, ScriptParams[5].i,
                                                  ScriptParams[4].f),
                    op);
        return 0;
    }
    case 1762: {
        ReadParameters(4);
        CObjectEntity* object = CEntityPools::ObjectFromHandle(ScriptParams[1].i);
        // Unlike 1704, the time limit is used as given, without a default for negative values, and
        // the move state is fixed rather than taken from carEntryMoveState.
        CTask* approach = new CTaskComplexSeekEntityPosition(
            CSeekPosCalculatorEntity(), object, ScriptParams[2].i, kBlock1750ApproachReplanMs, ScriptParams[3].f,
            kBlock1750ApproachSlowDown, 0.0f, kBlock1750ApproachWarp, kBlock1750ApproachMoveState,
            kBlock1750ApproachFlags);
        GivePedTask(ScriptParams[0].i, approach, op);
        return 0;
    }
    case 1763: {
        ReadParameters(2);
        const int32_t anim = ScriptParams[1].i != 0 ? kBlock1750AnimVariant : kBlock1750AnimPlain;
        GivePedTask(ScriptParams[0].i, new CTaskSimplePlayAnim(0, anim, false, kBlock1750AnimBlend), op);
        return 0;
    }
    case 1764:
        ReadParameters(2);
        GivePedTask(ScriptParams[0].i, new CTaskComplexArrestPed(CEntityPools::PedFromHandle(ScriptParams[1].i)), op);
        return 0;
    case 1765: {
        ReadParameters(2);
        const CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[0].i);
        if (!vehicle) {
            SkipResultVariables(1);
            return 0;
        }
        // A slot outside the model's table names no upgrade.
        const CVehicleModelDef* model = Block1750VehicleModel(vehicle);
        const int32_t slot = ScriptParams[1].i;
        // The upper bound is exclusive, so a slot equal to kMaxUpgrades answers -1, as does a
        // vehicle whose model is not a vehicle definition. The test also keeps the table from
        // being read through a null model.
        const bool inTable = model && slot >= 0 && slot < CVehicleModelDef::kMaxUpgrades;
        ScriptParams[0].i = inTable ? model->upgrades[slot] : -1;
        WriteParameters(1);
        return 0;
    }
    case 1766: {
        ReadParameters(1);
        const int32_t model = CScriptEngine::ModelOperand(ScriptParams[0].i);
        // The model serves as its own fallback, so for a part with no listed slot the script gets
        // the model number back.
        ScriptParams[0].i = Block1750UpgradeSlot(model, model);
        WriteParameters(1);
        return 0;
    }
    case 1767: {
        ReadParameters(2);
        CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[0].i);
        if (!vehicle) {
            SkipResultVariables(1);
            return 0;
        }
        ScriptParams[0].i = vehicle->AddUpgrade(CScriptEngine::ModelOperand(ScriptParams[1].i));
        WriteParameters(1);
        return 0;
    }
    case 1768: {
        ReadParameters(2);
        if (CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[0].i))
            vehicle->RemoveUpgrade(CScriptEngine::ModelOperand(ScriptParams[1].i));
        return 0;
    }
    case 1769:
        ReadParameters(1);
        CResourceStreamer::RequestUpgradePair(CScriptEngine::ModelOperand(ScriptParams[0].i),
                                              kBlock1750UpgradeRequestFlags);
        return 0;
    case 1770:
        ReadParameters(1);
        UpdateCompareFlag(CResourceStreamer::IsUpgradePairLoaded(CScriptEngine::ModelOperand(ScriptParams[0].i)));
        return 0;
    case 1771: {
        ReadParameters(1);
        const int32_t model = CScriptEngine::ModelOperand(ScriptParams[0].i);
        // A negative model names nothing to release, so it stops before the streamer and the
        // partner lookup.
        if (model < 0)
            return 0;
        CResourceStreamer::ReleaseMissionHold(model);
        // Upgrades are requested in pairs by 1769, so the partner's hold has to be released as
        // well or it would stay loaded. The lookup takes a 16-bit model number; a negative answer
        // means there is no partner.
        const int32_t partner = CUpgradeLinkTable::FindPartner(static_cast<int16_t>(model));
        if (partner >= 0)
            CResourceStreamer::ReleaseMissionHold(partner);
        return 0;
    }
    case 1772: {
        ReadParameters(1);
        const CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[0].i);
        if (!vehicle) {
            SkipResultVariables(1);
            return 0;
        }
        const CVehicleModelDef* model = Block1750VehicleModel(vehicle);
        // A vehicle without a vehicle definition reports 0 remaps, whereas a handle without a
        // vehicle writes no result at all.
        ScriptParams[0].i = model ? model->CountRemaps() : 0;
        WriteParameters(1);
        return 0;
    }
    case 1773: {
        ReadParameters(2);
        if (CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[0].i))
            vehicle->SetCurrentVariant(ScriptParams[1].i);
        return 0;
    }
    case 1774:
    case 1775: {
        ReadParameters(2);
        const CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i);
        const int32_t index = CScriptEngine::HandleToIndex(ScriptParams[1].i, kBlock1750SquadHandleKind);
        bool result = false;
        // A squad handle that does not resolve answers false for both questions.
        if (index >= 0) {
            const CPedSquad& squad = CPedSquad::squadTable[index];
            result = op == 1774 ? ped && squad.Contains(ped) : squad.IsLedBy(ped);
        }
        UpdateCompareFlag(result);
        return 0;
    }
    case 1776: {
        ReadParameters(2);
        const int32_t index = CScriptEngine::HandleToIndex(ScriptParams[0].i, kBlock1750SquadHandleKind);
        if (index >= 0)
            CPedSquad::scriptSetting[index] = ScriptParams[1].i;
        return 0;
    }
    case 1777:
        ReadParameters(1);
        CTwoPlayerGame::leashEnabled = 1;
        // 1778 clears only the switch, so this distance stays stored until the next 1777 replaces
        // it.
        CTwoPlayerGame::leashDistance = ScriptParams[0].f;
        return 0;
    case 1778:
        CTwoPlayerGame::leashEnabled = 0;
        return 0;
    case 1779:
        ReadParameters(1);
        // Stored the other way round: zero from the script sets noPlayerTargeting to 1, non-zero
        // clears it.
        CPlayerPedEntity::noPlayerTargeting = ScriptParams[0].i == 0 ? 1 : 0;
        return 0;
    case 1781: {
        ReadParameters(1);
        const int32_t index = CScriptEngine::HandleToIndex(ScriptParams[0].i, kBlock1750FireHandleKind);
        // An unresolved fire handle yields the origin, and the compare flag is not touched, so 0,
        // 0, 0 is the only sign of it.
        const CVec3 at = index >= 0 ? CFireRegistry::GetFire(index) : CVec3(0.0f, 0.0f, 0.0f);
        ScriptParams[0].f = at.x;
        ScriptParams[1].f = at.y;
        ScriptParams[2].f = at.z;
        // One operand comes in and three results go out, so the index had to be worked out before
        // the slots were overwritten.
        WriteParameters(3);
        return 0;
    }
    case 1784: {
        ReadParameters(4);
        const float x = ScriptParams[0].f, y = ScriptParams[1].f;
        const float z = Block1750GroundZ(x, y, ScriptParams[2].f);
        // The script counts from 1 and the network from 0: an operand of 1 asks for rank 0, the
        // nearest node, and 3 for rank 2.
        const CNodeAddress node = CRoadNetwork::FindNthNearestNode(kBlock1750RoadsideNodeKind, false,
                                                                   ScriptParams[3].i - 1, false, false, nullptr, x, y,
                                                                   z, kBlock1750RoadsideSearchRange);
        bool found = false;
        const CVec3 point = node.IsNone() ? CVec3(0.0f, 0.0f, 0.0f) : CRoadNetwork::RoadsidePoint(node, &found);
        const float out[4] = {point.x, point.y, point.z, CRoadNetwork::NodeTrafficHeading(node)};
        // The four results are written even when no roadside point was found, as zeros, and the
        // compare flag tells the script which case it is.
        for (int32_t i = 0; i < 4; ++i)
            ScriptParams[i].f = found ? out[i] : 0.0f;
        WriteParameters(4);
        UpdateCompareFlag(found);
        return 0;
    }
    case 1786:
        ReadParameters(1);
        CPlayerRecord::ms_missionOnePlayerEntry = ScriptParams[0].i != 0 ? 1 : 0;
        return 0;
    case 1788:
        ReadParameters(1);
        UpdateCompareFlag(CScriptEngine::IsVehicleWatched(ScriptParams[0].i));
        return 0;
    case 1789: {
        ReadParameters(2);
        if (CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[0].i))
            CCarRecordings::SetPlaybackSpeed(vehicle, ScriptParams[1].f);
        return 0;
    }
    case 1791: {
        ReadParameters(2);
        const CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i);
        const float radius = ScriptParams[1].f;
        bool crowded = false;
        if (ped) {
            const CVec3 at = ped->GetPosition();
            // Walks the pool and stops at the first hit. Empty slots and the ped itself are passed
            // over; without the second test the ped would count as its own neighbour at distance
            // 0. Distance includes height and the limit is strict, so a ped exactly at the radius
            // does not count.
            for (int32_t slot = 0; slot < CEntityPools::ms_pedPool->m_count && !crowded; ++slot) {
                const CWorldEntity* other = CEntityPools::PedAt(slot);
                crowded = other && other != ped && (other->GetPosition() - at).Length() < radius;
            }
        }
        UpdateCompareFlag(crowded);
        return 0;
    }
    case 1793:
        // Cancels what 1799 stored, with zero meaning that nothing is pending.
        pendingSkipJump = 0;
        return 0;
    case 1794:
    case 1795: {
        ReadParameters(op == 1794 ? 4 : 5);
        // The script may give any two opposite corners, so they are sorted first.
        const float minX = std::min(ScriptParams[0].f, ScriptParams[2].f);
        const float maxX = std::max(ScriptParams[0].f, ScriptParams[2].f);
        const float minY = std::min(ScriptParams[1].f, ScriptParams[3].f);
        const float maxY = std::max(ScriptParams[1].f, ScriptParams[3].f);
        if (op == 1795) {
            // The registry takes left, top, right, bottom. Corners (10,5) and (2,8) become 2, 8,
            // 10, 5. The switch becomes a full value of 255 or 0.
            CSprayTagRegistry::SetTagsInArea(minX, maxY, maxX, minY, ScriptParams[4].i != 0 ? 255 : 0);
            return 0;
        }
        ScriptParams[0].i = CSprayTagRegistry::PercentSprayedInArea(minX, maxY, maxX, minY);
        WriteParameters(1);
        return 0;
    }
    case 1796: {
        ReadParameters(4);
        CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[0].i);
        if (!vehicle)
            return 0;
        // Routing has to come first because its answer picks the mission: 9 when the vehicle can
        // go straight to the point, 33 when it follows the roads. Status and the common closing
        // step come after the mission is set.
        const bool direct =
            CScriptEngine::RouteVehicleTo(vehicle, ScriptParams[1].f, ScriptParams[2].f, ScriptParams[3].f);
        CScriptEngine::SetDriveMission(vehicle,
                                       direct ? kBlock1750MissionStraightToPoint : kBlock1750MissionRoadsToPoint);
        vehicle->SetStatus(VEHICLE_STATUS_PHYSICS);
        CScriptEngine::DrivingOrderTail(vehicle);
        return 0;
    }
    case 1797: {
        ReadParameters(2);
        if (CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[0].i))
            CCarRecordings::StartPlayback(vehicle, ScriptParams[1].i, true, false);
        return 0;
    }
    case 1798: {
        ReadParameters(2);
        if (CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[0].i))
            CCarRecordings::SkipDistance(vehicle, ScriptParams[1].f);
        return 0;
    }
    case 1799:
        ReadParameters(1);
        pendingSkipJump = ScriptParams[0].i;
        return 0;

    default:
        // Tells the caller that the opcode is not one of this block's commands, for example 1720;
        // nothing has been read at this point.
        return -1;
    }
}
