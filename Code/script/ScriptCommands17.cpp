#include "Code/script/ScriptThread.h"

#include <cstdint>

#include "Code/Core/EntityPools.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/WorldGrid.h"
#include "Code/ai/PedSquad.h"
#include "Code/camera/GameCamera.h"
#include "Code/gameplay/FireRegistry.h"
#include "Code/gameplay/TwoPlayerGame.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/paths/CarRecordings.h"
#include "Code/paths/DriveTasks.h"
#include "Code/paths/RoadNetwork.h"
#include "Code/peds/PedEntity.h"
#include "Code/peds/PlayerPedEntity.h"
#include "Code/scene/ModelDef.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/scene/VehicleModelDef.h"
#include "Code/script/MissionCleanupList.h"
#include "Code/script/ScriptEngine.h"
#include "Code/streaming/ResourceStreamer.h"
#include "Code/tasks/AnimTasks.h"
#include "Code/tasks/PoliceTasks.h"
#include "Code/tasks/SeekEntityTasks.h"
#include "Code/vehicles/TrainEntity.h"
#include "Code/vehicles/TrainService.h"
#include "Code/vehicles/VehicleEntity.h"

namespace {

constexpr int32_t kBlock1750CheckpointHandleKind = 3;
constexpr int32_t kBlock1750FireHandleKind = 5;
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
// The model flag bits of an upgrade part: the special-part bit and the slot code.
constexpr uint16_t kBlock1750ModelFlagSpecialPart = 1u << 8;
constexpr int32_t kBlock1750ModelSlotCodeShift = 10;

float Block1750GroundZ(float x, float y, float z) { return z <= -100.0f ? CWorldGrid::GroundHeightAt(x, y) : z; }

CTrainEntity* Block1750Train(int32_t handle)
{
    return dynamic_cast<CTrainEntity*>(CEntityPools::VehicleFromHandle(handle));
}

const CVehicleModelDef* Block1750VehicleModel(const CVehicleEntity* vehicle)
{
    const CModelDef* def = CModelDefStore::Get(vehicle->m_modelIndex);
    return def && def->GetModelType() == MODEL_TYPE_VEHICLE ? static_cast<const CVehicleModelDef*>(def) : nullptr;
}

// The upgrade slot code of an upgrade model (5 bits from bit 10 of its flags, with the special-part bit 8) as the
// slot numbers of the vehicle commands; `fallback` for any other code.
int32_t Block1750UpgradeSlot(int32_t model, int32_t fallback)
{
    const CModelDef* def = CModelDefStore::Get(model);
    if (!def)
        return fallback;
    const int32_t code = (def->flags >> kBlock1750ModelSlotCodeShift) & 31;
    if (def->flags & kBlock1750ModelFlagSpecialPart) {
        switch (code) {
        case 1: return 11;
        case 2: return 12;
        case 12: return 14;
        case 13: return 15;
        case 19: return 13;
        case 20: case 21: case 22: return 16;
        default: return fallback;
        }
    }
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

int8_t CScriptThread::HandleOpcodeBlock17(int32_t op)
{
    switch (op) {
    // Opcodes 1700 to 1749.

    // ---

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
        if (CScriptEngine::HandleToIndex(handle, kBlock1750CheckpointHandleKind) < 0)
            return 0;
        CScriptEngine::RemoveCheckpointSlot(handle);
        if (isMission)
            CMissionCleanupList::Remove(handle, CMissionCleanupList::kCheckpoint);
        return 0;
    }
    case 1751:
        ReadParameters(1);
        CTrainService::SetDisabled(ScriptParams[0].i == 0);
        return 0;
    case 1752: {
        ReadParameters(5);
        CTrainEntity* lead = nullptr;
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
        const bool inTable = model && slot >= 0 && slot < CVehicleModelDef::kMaxUpgrades;
        ScriptParams[0].i = inTable ? model->upgrades[slot] : -1;
        WriteParameters(1);
        return 0;
    }
    case 1766: {
        ReadParameters(1);
        const int32_t model = CScriptEngine::ModelOperand(ScriptParams[0].i);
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
        if (model < 0)
            return 0;
        CResourceStreamer::ReleaseMissionHold(model);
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
        CTwoPlayerGame::leashDistance = ScriptParams[0].f;
        return 0;
    case 1778:
        CTwoPlayerGame::leashEnabled = 0;
        return 0;
    case 1779:
        ReadParameters(1);
        CPlayerPedEntity::noPlayerTargeting = ScriptParams[0].i == 0 ? 1 : 0;
        return 0;
    case 1781: {
        ReadParameters(1);
        const int32_t index = CScriptEngine::HandleToIndex(ScriptParams[0].i, kBlock1750FireHandleKind);
        const CVec3 at = index >= 0 ? CFireRegistry::GetFire(index) : CVec3(0.0f, 0.0f, 0.0f);
        ScriptParams[0].f = at.x;
        ScriptParams[1].f = at.y;
        ScriptParams[2].f = at.z;
        WriteParameters(3);
        return 0;
    }
    case 1784: {
        ReadParameters(4);
        const float x = ScriptParams[0].f, y = ScriptParams[1].f;
        const float z = Block1750GroundZ(x, y, ScriptParams[2].f);
        const CNodeAddress node = CRoadNetwork::FindNthNearestNode(kBlock1750RoadsideNodeKind, false,
                                                                   ScriptParams[3].i - 1, false, false, nullptr, x, y,
                                                                   z, kBlock1750RoadsideSearchRange);
        bool found = false;
        const CVec3 point = node.IsNone() ? CVec3(0.0f, 0.0f, 0.0f) : CRoadNetwork::RoadsidePoint(node, &found);
        const float out[4] = {point.x, point.y, point.z, CRoadNetwork::NodeTrafficHeading(node)};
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
            for (int32_t slot = 0; slot < CEntityPools::ms_pedPool->m_count && !crowded; ++slot) {
                const CWorldEntity* other = CEntityPools::PedAt(slot);
                crowded = other && other != ped && (other->GetPosition() - at).Length() < radius;
            }
        }
        UpdateCompareFlag(crowded);
        return 0;
    }
    case 1793:
        pendingSkipJump = 0;
        return 0;
    case 1796: {
        ReadParameters(4);
        CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[0].i);
        if (!vehicle)
            return 0;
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

    // ---

    // INTERIM: the commands of opcodes 1700 to 1799 that have no case yet.
    default:
        return -1;
    }
}
