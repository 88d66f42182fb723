#include "Code/script/ScriptPedTasks.h"
#include "Code/script/ScriptThread.h"

#include <cstdint>
#include <cstring>

#include "Code/Core/EntityPools.h"
#include "Code/Core/GameRandom.h"
#include "Code/ai/AttractorRegistry.h"
#include "Code/ai/DecisionTableStore.h"
#include "Code/ai/PedMind.h"
#include "Code/ai/ScriptTaskStatusTable.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/objects/WeaponData.h"
#include "Code/paths/CarEntryVariantTasks.h"
#include "Code/paths/CarExitTasks.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/PedIk.h"
#include "Code/script/MissionCleanupList.h"
#include "Code/script/ScriptEngine.h"
#include "Code/script/ScriptResourceList.h"
#include "Code/tasks/AimAndFireTask.h"
#include "Code/tasks/AttackVehicleTasks.h"
#include "Code/tasks/EvadeTasks.h"
#include "Code/tasks/IkTasks.h"
#include "Code/tasks/PartnerTasks.h"
#include "Code/tasks/ScriptBrainTasks.h"
#include "Code/tasks/TaskLists.h"
#include "Code/tasks/WeaponReactionTasks.h"
#include "Code/vehicles/CarEntity.h"
#include "Code/vehicles/VehicleDamageState.h"
#include "Code/vehicles/VehicleEntity.h"
#include "Code/worldfx/ScriptEffectTable.h"

namespace {

constexpr int32_t kBlock16TaskSequenceKind = 4;
constexpr int32_t kBlock16AttractorKind = 6;
constexpr int32_t kBlock16DecisionKind = 7;
constexpr int32_t kBlock16DecisionResource = 3;
constexpr int32_t kBlock16DecisionCleanup = 9;
constexpr int32_t kBlock16SequenceOpcode = 1560;
constexpr int32_t kBlock16LookAtBlendOutMs = 500;
// A look-at duration of -1 lasts 20000 ms, -2 as good as for ever.
constexpr int32_t kBlock16LookAtDefaultMs = 20000;
constexpr int32_t kBlock16LookAtEndlessMs = 999999;
constexpr uint32_t kBlock16FireOrThrowFlag = 0x1;

int32_t Block16TaskLookAtDuration(int32_t ms)
{
    return ms == -1 ? kBlock16LookAtDefaultMs : ms == -2 ? kBlock16LookAtEndlessMs : ms;
}

// The script 2-D effect entry of a live attractor handle, else null.
CScriptEffectEntry* Block16TaskAttractor(int32_t handle)
{
    const int32_t index = CScriptEngine::HandleToIndex(handle, kBlock16AttractorKind);
    return index >= 0 ? &CScriptEffectTable::entries[index] : nullptr;
}

// The step the ped's sequence task has reached: -1 while the order to run it still waits in the ped's queue or when
// primary slot 3 holds no sequence.
int32_t Block16TaskSequenceProgress(const CPedEntity* ped)
{
    if (!ped || !ped->mind ||
        CScriptTaskStatusTable::StatusOf(ped, kBlock16SequenceOpcode) == CScriptTaskStatusEntry::kWaitingOrder)
        return -1;
    const CTask* task = ped->mind->taskManager.GetPrimary(3);
    if (!task)
        return -1;
    if (task->GetTypeId() == 275)
        return static_cast<const CTaskComplexUseScriptTaskList*>(task)->stepIndex;
    if (task->GetTypeId() == 244)
        return static_cast<const CTaskComplexTaskList*>(task)->stepIndex;
    return -1;
}

// The car operations of the repair commands; other vehicles have no such parts.
CCarEntity* Block16TaskCar(int32_t handle)
{
    return dynamic_cast<CCarEntity*>(CEntityPools::VehicleFromHandle(handle));
}

// The vehicle's headlight override, bits 3-4 of its bomb state byte: 0 the lights' own rule, 1 kept off, 2 kept on
// (3 acts as 0).
void Block16TaskSetHeadlightOverride(CVehicleEntity* vehicle, int32_t mode)
{
    vehicle->bombState = static_cast<uint8_t>((vehicle->bombState & ~0x18u) | (static_cast<uint32_t>(mode & 3) << 3));
}

// Every occupant gets out: the driver at once, the passenger of seat i after i x 500 + 250 ms and a random 0..499.
void Block16TaskOccupantsLeave(CScriptThread* thread, CVehicleEntity* vehicle)
{
    if (vehicle->driver)
        thread->GivePedTask(CEntityPools::PedHandle(vehicle->driver), new CTaskComplexLeaveAnyCar(0, true, false),
                            1675);
    const int32_t seats =
        vehicle->maxPassengers < CVehicleEntity::kSeats ? vehicle->maxPassengers : CVehicleEntity::kSeats;
    for (int32_t seat = 0; seat < seats; ++seat) {
        CPedEntity* passenger = vehicle->passengers[seat];
        if (!passenger)
            continue;
        const int32_t delay = seat * 500 + GameRandomBelow(500) + 250;
        thread->GivePedTask(CEntityPools::PedHandle(passenger), new CTaskComplexLeaveAnyCar(delay, true, false), 1675);
    }
}

} // namespace

int8_t CScriptThread::HandleOpcodeBlock16(int32_t op)
{
    switch (op) {
    // Script effects, camera attachment, entity attachment and read-outs.

    // ---

    // Attractor and sequence queries, look-at, ped tasks and vehicle repair.
    case 1610:
    case 1613:
    case 1617:
    case 1625:
    case 1626:
    case 1638:
    case 1647:
    case 1648:
    case 1649:
    case 1653:
    case 1656:
    case 1679:
    case 1692:
    case 1693:
    case 1694:
    case 1695:
    case 1696:
    case 1697:
        return 0;
    case 1602: {
        ReadParameters(2);
        const CScriptEffectEntry* attractor = Block16TaskAttractor(ScriptParams[1].i);
        const CPedEntity* front =
            attractor ? CAttractorRegistry::Instance().FrontPedAt(&attractor->effect, nullptr) : nullptr;
        UpdateCompareFlag(front &&
                          (ScriptParams[0].i == -1 || front == CEntityPools::PedFromHandle(ScriptParams[0].i)));
        return 0;
    }
    case 1603: {
        ReadParameters(2);
        const int32_t index = CScriptEngine::HandleToIndex(ScriptParams[0].i, kBlock16TaskSequenceKind);
        if (CTaskComplexTaskList* list = CScriptTaskListTable::Entry(index))
            list->repeatMode = ScriptParams[1].i;
        return 0;
    }
    case 1606:
        ReadParameters(1);
        ScriptParams[0].i = Block16TaskSequenceProgress(CEntityPools::PedFromHandle(ScriptParams[0].i));
        WriteParameters(1);
        return 0;
    case 1607:
        ReadParameters(1);
        if (ScriptParams[0].i == -1) {
            GivePedTask(-1, new CTaskSimpleClearLookAt, 1607);
        } else if (CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i);
                   ped && CPedIkRequests::HasLookAt(ped)) {
            CPedIkRequests::CancelLookAt(ped, kBlock16LookAtBlendOutMs);
        }
        return 0;
    case 1608:
        ReadParameters(2);
        if (CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i); ped && ped->mind)
            std::memcpy(&ped->mind->directWalkDistance, &ScriptParams[1], 4);
        return 0;
    case 1621: {
        ReadParameters(3);
        CObjectEntity* object = CEntityPools::ObjectFromHandle(ScriptParams[1].i);
        CScriptPedTasks::LookAt(ScriptParams[0].i, object, Block16TaskLookAtDuration(ScriptParams[2].i), -1,
                                "COMMAND_TASK_LOOK_AT_OBJECT");
        return 0;
    }
    case 1623: {
        ReadParameters(2);
        CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[0].i);
        const int32_t door = ScriptParams[1].i;
        const int32_t node = CVehicleDamageState::DoorPartId(door);
        if (vehicle && node >= 0 && !vehicle->IsDoorMissing(door) && vehicle->HasPart(node))
            vehicle->SetDoorOpening(nullptr, node, door, false, 1.0f);
        return 0;
    }
    case 1628: {
        ReadParameters(1);
        const int32_t handle = ScriptParams[0].i;
        const int32_t index = CScriptEngine::HandleToIndex(handle, kBlock16DecisionKind);
        if (index >= 0 && index < CDecisionTableStore::kSlotCount &&
            CScriptResourceList::Remove(handle, kBlock16DecisionResource, this))
            CDecisionTableStore::Release(index);
        if (isMission)
            CMissionCleanupList::Remove(handle, kBlock16DecisionCleanup);
        return 0;
    }
    case 1639: {
        ReadParameters(5);
        const CVec3 point(ScriptParams[1].f, ScriptParams[2].f, ScriptParams[3].f);
        GivePedTask(ScriptParams[0].i, new CTaskSimpleAimAndFire(nullptr, &point, nullptr, 0, 500, ScriptParams[4].i),
                    1639);
        return 0;
    }
    case 1640: {
        ReadParameters(5);
        const CVec3 point(ScriptParams[1].f, ScriptParams[2].f, ScriptParams[3].f);
        const CPedEntity* ped = ScriptParams[0].i == -1 ? nullptr : CEntityPools::PedFromHandle(ScriptParams[0].i);
        const bool fireOrThrow =
            ped && (CWeaponData::Get(ped->CurrentWeaponType(), ped->CurrentWeaponSkill()).flags &
                    kBlock16FireOrThrowFlag) != 0;
        CTask* task = fireOrThrow ? static_cast<CTask*>(new CTaskSimpleAimAndThrow(nullptr, &point))
                                  : new CTaskSimpleAimAndFire(nullptr, &point, nullptr, 3, 5, ScriptParams[4].i);
        GivePedTask(ScriptParams[0].i, task, 1640);
        return 0;
    }
    case 1650:
        ReadParameters(2);
        GivePedTask(ScriptParams[0].i,
                    new CTaskComplexAttackVehicle(CEntityPools::VehicleFromHandle(ScriptParams[1].i), 0, 0, 0), 1650);
        return 0;
    case 1651: {
        ReadParameters(4);
        CVec3 direction(ScriptParams[1].f, ScriptParams[2].f, 0.0f);
        direction.MakeUnit();
        GivePedTask(ScriptParams[0].i, new CTaskComplexEvadeDive(nullptr, ScriptParams[3].i, direction, 1), 1651);
        return 0;
    }
    case 1654:
        ReadParameters(2);
        GivePedTask(ScriptParams[0].i,
                    new CTaskComplexShuffleSeats(CEntityPools::VehicleFromHandle(ScriptParams[1].i)), 1654);
        return 0;
    case 1655: {
        ReadParameters(4);
        CPedEntity* partner = CEntityPools::PedFromHandle(ScriptParams[1].i);
        const uint8_t acts = ScriptParams[3].i != 0 ? 255 : 4;
        GivePedTask(ScriptParams[0].i,
                    new CTaskComplexChatWithPartner("COMMAND_TASK_CHAT_WITH_CHAR", partner, ScriptParams[2].i != 0,
                                                    acts, 1, 1, 0.5f, CVec3(0.0f, 0.0f, 0.0f)),
                    1655);
        return 0;
    }
    case 1663:
        ReadParameters(2);
        if (CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[0].i))
            Block16TaskSetHeadlightOverride(vehicle, ScriptParams[1].i);
        return 0;
    case 1664:
        ReadParameters(2);
        if (CScriptEffectEntry* attractor = Block16TaskAttractor(ScriptParams[0].i)) {
            attractor->restricted = 1;
            for (int32_t i = 0; i < 4; ++i) {
                if (attractor->modelIds[i] != -1)
                    continue;
                attractor->pedTypes[i] = static_cast<int16_t>(ScriptParams[1].i);
                attractor->modelIds[i] = -2;
                break;
            }
        }
        return 0;
    case 1671:
        ReadParameters(1);
        if (CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i); ped && ped->mind)
            ped->mind->ApplyDefaultTaskNow(true, true);
        return 0;
    case 1672: {
        ReadParameters(4);
        const uint8_t a = ScriptParams[1].i != 0, b = ScriptParams[2].i != 0, c = ScriptParams[3].i != 0;
        if (ScriptParams[0].i == -1) {
            GivePedTask(-1, new CTaskSimpleSetMindFlags(a, b, c), 1672);
        } else if (CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i)) {
            CTaskSimpleSetMindFlags now(a, b, c);
            now.Perform(ped);
        }
        return 0;
    }
    case 1673:
        ReadParameters(3);
        if (CCarEntity* car = Block16TaskCar(ScriptParams[0].i))
            car->PopDoor(CVehicleDamageState::DoorPartId(ScriptParams[1].i), ScriptParams[1].i, ScriptParams[2].i != 0);
        return 0;
    case 1674:
        ReadParameters(2);
        if (CCarEntity* car = Block16TaskCar(ScriptParams[0].i))
            car->FixDoor(CVehicleDamageState::DoorPartId(ScriptParams[1].i), ScriptParams[1].i);
        return 0;
    case 1675:
        ReadParameters(1);
        if (CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[0].i))
            Block16TaskOccupantsLeave(this, vehicle);
        return 0;
    case 1687:
        ReadParameters(3);
        if (CCarEntity* car = Block16TaskCar(ScriptParams[0].i))
            car->PopPanel(CVehicleDamageState::PanelPartId(ScriptParams[1].i), ScriptParams[1].i,
                          ScriptParams[2].i != 0);
        return 0;
    case 1688:
        ReadParameters(2);
        if (CCarEntity* car = Block16TaskCar(ScriptParams[0].i))
            car->FixPanel(CVehicleDamageState::PanelPartId(ScriptParams[1].i), ScriptParams[1].i);
        return 0;
    case 1689:
        ReadParameters(2);
        if (CCarEntity* car = Block16TaskCar(ScriptParams[0].i))
            car->FixTyre(ScriptParams[1].i);
        return 0;

    // ---

    // INTERIM: the commands of opcodes 1600 to 1699 that have no case yet.
    default:
        return -1;
    }
}

