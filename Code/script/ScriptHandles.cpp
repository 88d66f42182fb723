// Script table handles and the release of mission entities.
#include "Code/ai/DecisionTableStore.h"
#include "Code/ai/EventScriptOrder.h"
#include "Code/ai/PedMind.h"
#include "Code/ai/PedSquad.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/Core/FrameClock.h"
#include "Code/gameplay/FireRegistry.h"
#include "Code/paths/CarExitTasks.h"
#include "Code/paths/TrafficControl.h"
#include "Code/peds/PedEntity.h"
#include "Code/peds/PedSpawner.h"
#include "Code/script/ScriptEngine.h"
#include "Code/tasks/RoamTasks.h"
#include "Code/tasks/TaskLists.h"
#include "Code/vehicles/VehicleEntity.h"
#include "Code/worldfx/Markers.h"

namespace {

// MakeHandle wraps from 65534 back to 1, so a handle it makes carries neither generation 0 nor
// 65535.
constexpr uint16_t kLastGeneration = 65534;

// The in-use byte and generation of a slot of a kind; false for a kind or index outside the tables. Fires keep no
// in-use byte (their script bit is it): *inUse is null for them.
bool SlotOf(int32_t kind, int32_t index, uint8_t** inUse, uint16_t** generation)
{
    CScriptHandleSlot* slots = nullptr;
    int32_t size = 0;
    switch (kind) {
    case 0: slots = CScriptEngine::sphereSlots; size = 16; break;
    case 1: slots = CScriptEngine::effectSlots; size = 32; break;
    case 2: slots = CScriptEngine::searchlightSlots; size = 8; break;
    case 3: slots = CScriptEngine::checkpointSlots; size = 20; break;
    case 4: slots = CScriptEngine::taskSequenceSlots; size = 64; break;
    // Fires, decision tables and squads keep their generations outside the CScriptHandleSlot
    // arrays. These cases therefore check the index against their own table size and return before
    // the shared check at the end.
    case 5:
        if (index < 0 || index >= CFireRegistry::kFires)
            return false;
        *inUse = nullptr;
        *generation = &CFireRegistry::fires[index].handleGeneration;
        return true;
    case 6: slots = CScriptEngine::effect2dSlots; size = 64; break;
    case 7: {
        CDecisionTableStore& store = CDecisionTableStore::Instance();
        if (index < 0 || index >= CDecisionTableStore::kSlotCount)
            return false;
        *inUse = &store.slotInUse[index];
        *generation = &store.slotGeneration[index];
        return true;
    }
    case 8:
        if (index < 0 || index >= CPedSquad::kSquads)
            return false;
        *inUse = &CPedSquad::squadInUse[index];
        *generation = &CPedSquad::squadHandleGeneration[index];
        return true;
    default:
        return false;
    }
    // The index can come straight from the low half of a script's number, anywhere in 0..65535, so
    // it is checked before the slot is addressed.
    if (index < 0 || index >= size)
        return false;
    *inUse = &slots[index].inUse;
    *generation = &slots[index].generation;
    return true;
}

} // namespace

// A handle carries the slot index in its low 16 bits and the slot's generation in the high 16. For
// example 0x00030005 means slot 5, generation 3: it gives 5 while that slot is in use and still at
// generation 3, and -1 once the slot is free or a newer handle has been made for it.
int32_t CScriptEngine::HandleToIndex(int32_t handle, int32_t kind)
{
    if (handle == -1)
        return -1;
    const int32_t index = handle & 0xFFFF;
    uint8_t* inUse;
    uint16_t* generation;
    if (!SlotOf(kind, index, &inUse, &generation))
        return -1;
    const bool used = inUse ? *inUse != 0 : CFireRegistry::fires[index].IsScripted();
    if (*generation != static_cast<uint16_t>(static_cast<uint32_t>(handle) >> 16) || !used)
        return -1;
    return index;
}

// Raises the generation before packing it, which turns each earlier handle to the slot stale. Slot
// 5 at generation 2 goes to 3 and gives 3 * 65536 + 5 = 196613. Call it once per new occupant; a
// second call would cut off the handle the script already holds.
int32_t CScriptEngine::MakeHandle(int32_t index, int32_t kind)
{
    uint8_t* inUse;
    uint16_t* generation;
    if (!SlotOf(kind, index, &inUse, &generation))
        return -1;
    *generation = *generation < kLastGeneration ? static_cast<uint16_t>(*generation + 1) : 1;
    // Task sequences alone are marked in use here. For searchlights, checkpoints and attractors
    // the creating code sets the byte itself before it calls this.
    if (kind == 4)
        *inUse = 1;
    return index | static_cast<int32_t>(*generation) << 16;
}

// Packs the current generation without raising it, so handles given out earlier stay valid. It
// serves decision tables and squads only and does not look at the in-use byte.
int32_t CScriptEngine::GetHandle(int32_t index, int32_t kind)
{
    if (kind != 7 && kind != 8)
        return -1;
    uint8_t* inUse;
    uint16_t* generation;
    if (!SlotOf(kind, index, &inUse, &generation))
        return -1;
    return index | static_cast<int32_t>(*generation) << 16;
}

// Frees the slot and drops the pointer to the instance, without acting on the instance itself. The
// generation stays: the cleared byte rejects the old handle now, and the next MakeHandle on the
// slot rejects it later.
void CScriptEngine::RemoveEffectSlot(int32_t handle)
{
    const int32_t index = HandleToIndex(handle, 1);
    if (index < 0)
        return;
    effectSlots[index].inUse = 0;
    effectInstances[index] = nullptr;
}

void CScriptEngine::RemoveCheckpointSlot(int32_t handle)
{
    const int32_t index = HandleToIndex(handle, 3);
    if (index < 0)
        return;
    checkpointSlots[index].inUse = 0;
    // The marker goes with it, unless its slot was taken over by another checkpoint meanwhile.
    const auto* marker = static_cast<const CCheckpoint*>(checkpoints[index]);
    // AddCheckpointSlot gives the marker the script handle as its id, so equal ids mean that the
    // marker still belongs to this slot.
    if (marker && marker->id == static_cast<uint32_t>(handle))
        CWorldMarkers::RemoveCheckpoint(marker->id, marker->type);
    checkpoints[index] = nullptr;
    if (checkpointCount > 0)
        --checkpointCount;
}

bool CScriptEngine::IsPedDead(const CPedEntity* ped)
{
    return ped && (ped->pedState == 54 || ped->pedState == 55 || ped->pedState == 56);
}

// Acts on vehicles of creation source 2 only and ends by setting source 1. Null and vehicles of
// other sources are left untouched.
void CScriptEngine::ReleaseMissionVehicle(CVehicleEntity* vehicle)
{
    if (!vehicle || vehicle->creationSource != 2)
        return;
    vehicle->SetVehicleFlag(VehicleFlag::placedVehicle, false);
    vehicle->m_physicalFlags &= ~(PHYS_FIXED | PHYS_FROZEN);
    CTrafficControl::ForgetVehicle(vehicle);
    vehicle->SetCreationSource(1, false);
}

namespace {

// The released ped's own way on: a driver drives on by itself, a passenger leaves and roams, a ped on foot roams.
void SendOnItsWay(CPedEntity* ped)
{
    CVehicleEntity* vehicle = ped->IsInVehicle() ? ped->vehicle : nullptr;
    const bool drives = vehicle && vehicle->driver == ped;
    if (drives) {
        CVehicleDriveState& d = vehicle->driveState;
        // Drive missions 57 and 58 are kept together with their target. Otherwise vehicle kinds 4
        // and 3 get a far-off point in x and y while z stays as it was, and physics classes 0 and
        // 9 are linked to the roads before mission 1 starts.
        if (d.driveMission != 57 && d.driveMission != 58) {
            if (vehicle->vehicleKind == 4) {
                d.driveMission = 22;
                d.targetPoint = CVec3(10000.0f, 10000.0f, d.targetPoint.z);
            } else if (vehicle->vehicleKind == 3) {
                d.driveMission = 20;
                d.targetPoint = CVec3(10000.0f, -10000.0f, d.targetPoint.z);
            } else if (vehicle->physicsClass == 0 || vehicle->physicsClass == 9) {
                CTrafficControl::LinkVehicleToRoads(vehicle);
                d.driveMission = 1;
            }
        }
    }

    ped->SetPedFlag(PED_FLAG_STAY_IN_PLACE, false);
    // Only a follower is expelled; a ped that leads its squad stays in it.
    if (CPedSquad* squad = FindSquadOfPed(ped); squad && squad->HasFollower(ped))
        squad->Expel(ped);

    // A driver needs no task of its own, since the drive state set above carries it on. The flag
    // and squad steps apply to drivers too, so this return has to stay below them.
    if (drives || !ped->mind)
        return;
    CPedMind& mind = *ped->mind;
    // Looks in the event queue as well as the task chains, because an order that is still waiting
    // there has not become a task yet.
    const auto busyWith = [&mind](int32_t type) {
        return mind.eventQueue.HasScriptOrderOfTaskType(type) || mind.FindTaskInPrimaryChains(type);
    };
    if (vehicle) {
        if (busyWith(244))
            return;
        // The steps are added in the order they run: leave the vehicle first, then roam.
        auto* list = new CTaskComplexTaskList();
        if (!list)
            return;
        if (CTask* leave = new CTaskComplexLeaveAnyCar(0, true, false); leave && !list->AddStep(leave))
            delete leave;
        if (CTask* roam = CTaskComplexRoam::CreateForPed(ped); roam && !list->AddStep(roam))
            delete roam;
        mind.eventQueue.Post(CEventScriptOrder(3, list, 0), 0);
    } else if (!busyWith(912)) {
        if (CTask* roam = CTaskComplexRoam::CreateForPed(ped))
            mind.eventQueue.Post(CEventScriptOrder(3, roam, 0), 0);
    }
}

} // namespace

void CScriptEngine::ReleaseMissionPed(CPedEntity* ped)
{
    if (!ped || ped->creatorKind != PED_CREATOR_MISSION)
        return;
    ped->SetCreatorKind(PED_CREATOR_RANDOM);
    // A ped on its way out only leaves the count.
    if (!ped->HasPedFlag(PED_FLAG_THROWN_BY_VEHICLE))
        SendOnItsWay(ped);
    // The count stops at 0, so a release can't push it negative.
    if (CPedSpawner::scriptCount > 0)
        --CPedSpawner::scriptCount;
}

// Takes owner kinds 2 and 6 and turns them into 3, so a second call on the same object returns at
// the test and temporaryCount rises once per release. The saved time lies 20,000,000 ms, about
// five and a half hours of game time, ahead of now.
void CScriptEngine::ReleaseMissionObject(CObjectEntity* object)
{
    if (!object || (object->ownerKind != 2 && object->ownerKind != 6))
        return;
    object->ownerKind = 3;
    object->savedWord = CFrameClock::gameTimeMs + 20000000u;
    object->brainIndex = -1;
    object->objectFlags &= ~(1u << 7);
    ++CObjectEntity::temporaryCount;
}
