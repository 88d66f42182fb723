#include <cmath>
#include <cstdint>

#include "Code/Core/EntityPools.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/PhysicalEntity.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/WorldGrid.h"
#include "Code/ai/DecisionTableStore.h"
#include "Code/ai/PedMind.h"
#include "Code/gameplay/CheatCodes.h"
#include "Code/gameplay/Conversations.h"
#include "Code/objects/BreakingObjectManager.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/objects/ObjectPhysicsState.h"
#include "Code/paths/CarDoorAccess.h"
#include "Code/paths/DriveMissions.h"
#include "Code/paths/RemoteControl.h"
#include "Code/paths/SeatChangeTasks.h"
#include "Code/peds/OutfitBuilder.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/ModelDef.h"
#include "Code/script/ScriptEngine.h"
#include "Code/script/ScriptThread.h"
#include "Code/streaming/ResourceStreamer.h"
#include "Code/tasks/AttackVehicleTasks.h"
#include "Code/tasks/HoldObjectTasks.h"
#include "Code/tasks/PedTaskManager.h"
#include "Code/tasks/PhoneAndGogglesTasks.h"
#include "Code/vehicles/CarEntity.h"
#include "Code/vehicles/HelicopterEntity.h"
#include "Code/vehicles/PlaneEntity.h"
#include "Code/vehicles/VehicleEntity.h"
#include "Code/worldfx/Glass.h"

namespace {

constexpr float kBlock18Pi = 3.1415927f;
constexpr uint16_t kBlock18ScriptFlagBit4 = 1u << 4;
// The cheat whose recorded time answers the key tests for key 83 during 5000 ms.
constexpr int32_t kBlock18CheatKey = 83;
constexpr uint32_t kBlock18CheatKeyMs = 5000;
constexpr int32_t kBlock18SuppressedCount = 40;

float Block18Radians(float degrees) { return degrees * kBlock18Pi / 180.0f; }

// The object of a handle, or null for -1 and stale handles.
CObjectEntity* Block18Object(int32_t handle) { return CEntityPools::ObjectFromHandle(handle); }

// A flying vehicle's two altitudes, the flight parameters that the script's flight targets set: the low one
// (0) and the high one (1).
void Block18SetAltitude(CVehicleEntity* vehicle, int32_t which, float altitude)
{
    if (auto* car = dynamic_cast<CCarEntity*>(vehicle))
        car->flightParams[which] = altitude;
}

// The two heading fields of a flying vehicle's AI.
void Block18SetAiHeading(CVehicleEntity* vehicle, float radians)
{
    if (vehicle->vehicleKind == 3) {
        static_cast<CHelicopterEntity*>(vehicle)->wantedHeading = radians;
    } else if (vehicle->vehicleKind == 4) {
        auto* plane = static_cast<CPlaneEntity*>(vehicle);
        plane->wantedHeading = radians;
        plane->steeringHeading = radians;
    }
}

// The target of a flying command: the vehicle when its handle is not negative (none when stale), else the ped.
CWorldEntity* Block18FlightTarget(int32_t pedHandle, int32_t carHandle)
{
    if (carHandle >= 0)
        return CEntityPools::VehicleFromHandle(carHandle);
    return CEntityPools::PedFromHandle(pedHandle);
}

// The ped's carry task: the hold in secondary slot 4, or an active lift or put-down.
CTaskSimpleHoldEntity* Block18CarryTask(const CPedEntity* ped)
{
    return ped && ped->mind ? ped->mind->Task307To309(false) : nullptr;
}

bool Block18CarriesObject(const CPedEntity* ped, const CObjectEntity* object, bool anyObject)
{
    const CTaskSimpleHoldEntity* carry = Block18CarryTask(ped);
    if (!carry || !carry->entity)
        return false;
    return anyObject ? carry->entity->GetType() == ENTITY_TYPE_OBJECT : carry->entity == object;
}

// A glass pane: an atomic model whose special kind (bits 12 to 14 of its flags) is 2.
bool Block18IsGlassPane(const CObjectEntity* object)
{
    const CModelDef* model = object->GetModel();
    if (!model || model->GetModelType() != MODEL_TYPE_ATOMIC)
        return false;
    const int32_t kind = model->SpecialKind();
    return kind == 4 || kind == 5;
}

// Breaks the object: a glass pane shatters; anything else flies apart in pieces and is left at rest, unseen and
// without collision.
void Block18BreakObject(CObjectEntity* object, bool flag)
{
    const CVec3 position = object->GetPosition();
    if (Block18IsGlassPane(object)) {
        CGlass::ShatterObject(object, 100000.0f, CVec3(0.0f, 0.0f, 0.0f), position);
        object->broken = 1;
        return;
    }
    const CObjectPhysicsState& tuning = CObjectPhysicsState::Get(object);
    const CVec3 velocity(tuning.breakVelocity[0], tuning.breakVelocity[1], tuning.breakVelocity[2]);
    CBreakingObjectManager::StartBreaking(object, velocity, flag, tuning.breakSpread);
    const bool resting = (object->m_flags & ENTITY_FLAG_AT_REST_MASK) != 0;
    object->m_flags &= ~(ENTITY_FLAG_USES_COLLISION | ENTITY_FLAG_VISIBLE);
    if (!resting)
        object->LeaveMovingList();
    object->m_flags |= ENTITY_FLAG_AT_REST;
    object->m_physicalFlags |= PHYS_IMMUNE_TO_EXPLOSIONS;
    object->moveSpeed = CVec3(0.0f, 0.0f, 0.0f);
    object->turnSpeed = CVec3(0.0f, 0.0f, 0.0f);
    object->broken = 1;
    object->DestroyDrawable();
}

// The vehicle keeps its heading and position and is turned about its own forward axis by the angle.
void Block18SetRoll(CVehicleEntity* vehicle, float radians)
{
    CPlacementMatrix& m = vehicle->GetFullMatrix();
    const float heading = std::atan2(-m.forward.x, m.forward.y);
    const float ch = std::cos(heading), sh = std::sin(heading);
    const float c = std::cos(radians), s = std::sin(radians);
    m.right = CVec3(c * ch, c * sh, -s);
    m.forward = CVec3(-sh, ch, 0.0f);
    m.up = CVec3(s * ch, s * sh, c);
    vehicle->WritePlacementToRenderObject();
}

bool Block18IsSuppressed(int32_t model)
{
    for (int32_t entry : CScriptEngine::suppressedModels)
        if (entry == model)
            return true;
    return false;
}

} // namespace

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
        return 0;
    case 1800: {
        ReadParameters(2);
        const int32_t slot = CScriptEngine::HandleToIndex(ScriptParams[0].i, 7);
        if (slot >= 0)
            CDecisionTableStore::Instance().ClearRow(slot, ScriptParams[1].i);
        return 0;
    }
    case 1801: {
        ReadParameters(9);
        const int32_t slot = CScriptEngine::HandleToIndex(ScriptParams[0].i, 7);
        // The chances go in as chance4, chance3, chance1, chance2; the flags as flag2, flag1.
        if (slot >= 0)
            CDecisionTableStore::Instance().AddResponse(slot, ScriptParams[1].i, ScriptParams[2].i, ScriptParams[6].f,
                                                        ScriptParams[5].f, ScriptParams[3].f, ScriptParams[4].f,
                                                        ScriptParams[8].i, ScriptParams[7].i);
        return 0;
    }
    case 1802:
        GiveCarryObjectTask();
        return 0;
    case 1803: {
        ReadParameters(2);
        CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i);
        if (CTaskSimpleHoldEntity* carry = Block18CarryTask(ped))
            carry->ReleaseEntity(ped, ScriptParams[1].i != 0);
        return 0;
    }
    case 1804: {
        ReadParameters(1);
        if (CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[0].i)) {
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
            vehicle->driveState.SetTargetEntity(Block18FlightTarget(ScriptParams[1].i, ScriptParams[2].i));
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
        const CTask* current = ped && ped->mind ? ped->mind->taskManager.CurrentLeaf() : nullptr;
        if (current && current->GetTypeId() == 1022 &&
            static_cast<const CTaskSimpleShootFromVehicle*>(current)->targetEntity == target)
            return 0;
        CWorldEntity* entity = ScriptParams[2].i >= 0 ? CEntityPools::VehicleFromHandle(ScriptParams[2].i)
                                                      : static_cast<CWorldEntity*>(target);
        const CVec3 point(ScriptParams[3].f, ScriptParams[4].f, ScriptParams[5].f);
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
        if (z <= -100.0f)
            z = CWorldGrid::GroundHeightAt(x, y);
        const int32_t model = CScriptEngine::ModelOperand(ScriptParams[4].i);
        const CWorldEntity* nearest =
            CWorldGrid::FindNearest(model, CVec3(x, y, z), false, false, false, false, true, true, ScriptParams[3].f);
        bool result = false;
        if (nearest && nearest->GetType() == ENTITY_TYPE_OBJECT) {
            const auto* object = static_cast<const CObjectEntity*>(nearest);
            result = (ScriptParams[5].i != 0 && (object->objectFlags & 0x4) != 0) ||
                     (ScriptParams[6].i != 0 && (object->m_flags & 0x280) != 0x80);
        }
        UpdateCompareFlag(result);
        return 0;
    }
    case 1815:
        ReadParameters(1);
        CConversations::StartSettingUp(CEntityPools::PedFromHandle(ScriptParams[0].i));
        return 0;
    case 1817:
        CConversations::FinishSettingUp(false);
        return 0;
    case 1818: {
        ReadParameters(1);
        const CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i);
        char node[9] = {};
        ReadTextLabel(node, 8);
        UpdateCompareFlag(ped && CConversations::IsAtNode(node, ped));
        return 0;
    }
    case 1822: {
        ReadParameters(1);
        const CObjectEntity* object = Block18Object(ScriptParams[0].i);
        if (!object) {
            SkipResultVariables(1);
            return 0;
        }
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
            Block18SetAltitude(vehicle, 0, ScriptParams[2].f);
            vehicle->driveState.cruiseSpeed = 100;
        }
        return 0;
    }
    case 1830:
    case 1831: {
        ReadParameters(4);
        if (CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[0].i)) {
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
        if (ScriptParams[1].i > 0) {
            GivePedTask(handle, new CTaskComplexUseMobilePhone(-1), 1833);
            return 0;
        }
        CPedEntity* ped = CEntityPools::PedFromHandle(handle);
        CTask* call = ped && ped->mind ? ped->mind->taskManager.FindInPrimaryChainOfType(3, 1600) : nullptr;
        if (auto* phone = static_cast<CTaskComplexUseMobilePhone*>(call); phone && !phone->hungUp)
            phone->HangUp(ped);
        return 0;
    }
    case 1834: {
        ReadParameters(2);
        auto* task = new CTaskSimplePlaceInCar(CEntityPools::VehicleFromHandle(ScriptParams[1].i), nullptr);
        if (task)
            task->warp = true;
        GivePedTask(ScriptParams[0].i, task, 1834);
        return 0;
    }
    case 1835: {
        ReadParameters(3);
        CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[1].i);
        const int32_t seat = ScriptParams[2].i;
        const int32_t door = vehicle && seat >= 0 ? CCarDoorAccess::DoorOfPassengerSeat(vehicle, seat) : 0;
        auto* task = new CTaskSimplePlaceInCarAsPassenger(vehicle, door, nullptr);
        if (task)
            task->warp = true;
        GivePedTask(ScriptParams[0].i, task, 1835);
        return 0;
    }
    case 1836:
        ReadParameters(1);
        CResourceStreamer::SetMapStreamingOff(ScriptParams[0].i == 0);
        return 0;
    case 1837:
    case 1838:
        UpdateCompareFlag(IsProjectileInAngledArea(op == 1838));
        return 0;
    case 1839:
        ReadParameters(7);
        CScriptEngine::AddVehicleWatch(ScriptParams[0].i, static_cast<uint32_t>(ScriptParams[2].i), true,
                                       ScriptParams[3].i != 0, ScriptParams[4].i != 0, ScriptParams[5].i != 0,
                                       static_cast<int8_t>(ScriptParams[6].i), ScriptParams[1].f);
        return 0;
    case 1840: {
        ReadParameters(2);
        if (CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[0].i))
            vehicle->damage.ApplyComponentDamage(vehicle, ScriptParams[1].i + 11, 150.0f);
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
        if (Block18IsSuppressed(model))
            return 0;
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
        for (int32_t& entry : CScriptEngine::suppressedModels)
            if (entry == model)
                entry = -1;
        return 0;
    }
    case 1844:
        for (int32_t& entry : CScriptEngine::suppressedModels)
            entry = -1;
        return 0;
    case 1845:
    case 1846: {
        ReadParameters(1);
        const int32_t key = ScriptParams[0].i;
        // The host keyboard reaches the game through the input devices: the key tests answer false.
        const uint32_t recorded = CCheatCodes::recordedTime;
        const bool cheat = key == kBlock18CheatKey && recorded != 0 &&
                           CFrameClock::gameTimeMs - recorded < kBlock18CheatKeyMs;
        UpdateCompareFlag(cheat);
        return 0;
    }
    case 1847: {
        ReadParameters(2);
        const int32_t objectHandle = ScriptParams[1].i;
        const bool anyObject = objectHandle == -1;
        const CObjectEntity* object = anyObject ? nullptr : Block18Object(objectHandle);
        bool result = false;
        if (anyObject || object) {
            if (ScriptParams[0].i == -1) {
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

    // ---

    // Opcodes 1850 to 1899.

    // ---

    // INTERIM: the commands of opcodes 1800 to 1899 that have no case yet.
    default:
        return -1;
    }
}
