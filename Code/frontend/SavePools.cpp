// Block 2: the peds, vehicles and mission objects that survive a load, each put back at its saved pool slot and
// generation, and in a mid-mission save the AI state the mission set up.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>

#include "Code/Core/EntityPools.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/WorldGrid.h"
#include "Code/ai/DecisionTableStore.h"
#include "Code/ai/EventScriptOrder.h"
#include "Code/ai/PedMind.h"
#include "Code/ai/PedSquad.h"
#include "Code/ai/ScriptTaskStatusTable.h"
#include "Code/audio/AudioDevice.h"
#include "Code/audio/AudioSystem.h"
#include "Code/camera/GameCamera.h"
#include "Code/frontend/SaveGame.h"
#include "Code/frontend/SerialStream.h"
#include "Code/gameplay/InteriorLinkMarkers.h"
#include "Code/gameplay/WantedState.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/objects/WeaponData.h"
#include "Code/paths/CarDoorAccess.h"
#include "Code/paths/SeatChangeTasks.h"
#include "Code/paths/TrafficControl.h"
#include "Code/peds/Outfit.h"
#include "Code/peds/PlayerPedEntity.h"
#include "Code/peds/PolicePed.h"
#include "Code/peds/RescuePed.h"
#include "Code/peds/StreetPed.h"
#include "Code/scene/ModelDef.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/scene/ModelType.h"
#include "Code/scene/VehicleModelDef.h"
#include "Code/script/MissionCleanupList.h"
#include "Code/script/MissionStateRecords.h"
#include "Code/script/ScriptBrains.h"
#include "Code/script/ScriptEngine.h"
#include "Code/script/ScriptResourceList.h"
#include "Code/script/ScriptThread.h"
#include "Code/streaming/ResourceStreamer.h"
#include "Code/tasks/PedTaskManager.h"
#include "Code/tasks/TaskLists.h"
#include "Code/tasks/TaskFactory.h"
#include "Code/vehicles/BicycleEntity.h"
#include "Code/vehicles/BoatEntity.h"
#include "Code/vehicles/BigWheelTruckEntity.h"
#include "Code/vehicles/CarEntity.h"
#include "Code/vehicles/HelicopterEntity.h"
#include "Code/vehicles/PlaneEntity.h"
#include "Code/vehicles/QuadBikeEntity.h"
#include "Code/vehicles/TrailerEntity.h"
#include "Code/vehicles/MotorbikeEntity.h"
#include "Code/vehicles/TrainEntity.h"

namespace savepools {

using S = CSerialStream;

// Byte sizes of the fixed records that the packers at the end fill. In the ped record the weapon
// slots start at 24 and the next field sits at 388, which leaves room for 13 slots of 28 bytes (24
// + 13 x 28 = 388).
constexpr int32_t kPedRecordSize = 420;
constexpr int32_t kPlayerRecordSize = 136;
constexpr int32_t kObjectRecordSize = 52;
// Both ends are inclusive: models 290 to 299 carry a name in the file, and the number handed to
// the streamer is the distance from 290, so 293 is special character 3.
constexpr int32_t kFirstSpecialModel = 290;
constexpr int32_t kLastSpecialModel = 299;
constexpr int32_t kSpecialNameSize = 9;
// LoadVehicles reads this many passenger handles per vehicle, while SaveVehicles writes one for
// each entry of the vehicle's passengers array. The two counts must agree, or each later value in
// the stream shifts.
constexpr int32_t kPassengerSeats = 8;
// Event records per ped in the file. It is a file constant, apart from the queue's own size:
// SaveTaskManagers fills entries past CPedEventQueue::kMaxEvents with -1.
constexpr int32_t kPedEvents = 16;
// The one event type whose record goes on after the type word: a task follows it.
constexpr int32_t kScriptOrderEvent = 32;
constexpr int32_t kGiveTaskCommand = 1483;
constexpr int32_t kMissionAudioSlots = 4;
constexpr int32_t kMissionAudioRecordSize = 48;
constexpr int32_t kDuplicateTable = 300;
// Compared with a vehicle's creationSource and an object's ownerKind; it decides which of them an
// ordinary save keeps.
constexpr uint8_t kMissionCreated = 2;
constexpr int32_t kPlayerBusyFlag = 8;
constexpr int32_t kClearedOnLoadFlag = 97;
constexpr uint64_t kTwoWheelerFlag = 1ull << 4;
constexpr uint8_t kRemoteStatus = 9;
constexpr uint8_t kTowedStatus = 10;

// Values of the stream. A short read fails the stream, so that the loader stops with the block's error.
bool Fail()
{
    // Answers false so that a reader can mark the stream and leave in one statement. The flag
    // matters as much as the result, because the block functions also test S::failed on its own.
    S::failed = true;
    return false;
}



// A size word followed by a record of exactly that fixed size.
bool GetRecord(uint8_t* record, int32_t size)
{
    int32_t stored = 0;
    if (!ReadValue(stored))
        return false;
    // A record of another size would leave the stream in the middle of its data, so the load stops
    // here and does not read the following values from the wrong place.
    if (stored != size)
        return Fail();
    return ReadValue(record, size);
}

bool IsSpecialModel(int32_t model) { return model >= kFirstSpecialModel && model <= kLastSpecialModel; }

bool IsModelOfType(int32_t model, int32_t type)
{
    // A model without a definition answers false, so callers can pass a number straight from the
    // file and treat a missing definition and a wrong type alike.
    const CModelDef* def = CModelDefStore::Get(model);
    return def && def->GetModelType() == type;
}

int32_t VehicleKindOfModel(int32_t model)
{
    const CModelDef* def = CModelDefStore::Get(model);
    // 0 is the answer for a model that is no vehicle. BuildVehicleAt would turn that into a car
    // through its default case, which is why LoadVehicles checks the model type before it builds.
    return def && def->GetModelType() == MODEL_TYPE_VEHICLE ? static_cast<const CVehicleModelDef*>(def)->vehicleType
                                                            : 0;
}

// The thread that owns a restored mission's resources and orders, or null when none runs.
CScriptThread* MissionThread()
{
    // The first thread flagged as a mission wins. The scripts are block 1 and the pools block 2,
    // so in a load the list is the one the scripts block left.
    for (CScriptThread* t = CScriptEngine::activeList; t; t = t->next)
        if (t->isMission)
            return t;
    return nullptr;
}

// Gives a task to a ped again as the script's give-task command does, for the mission thread.
void GiveTaskAsScript(CPedEntity* ped, CTask* task)
{
    // The caller gives up the task here whatever happens: a null task is ignored, a task without a
    // ped is deleted, and any other goes to a script thread's GivePedTask.
    if (!task)
        return;
    if (!ped) {
        delete task;
        return;
    }
    // The running mission gives the order under its own thread, so that the order belongs to the
    // mission as it did before the save.
    if (CScriptThread* mission = MissionThread()) {
        mission->GivePedTask(CEntityPools::PedHandle(ped), task, kGiveTaskCommand);
        return;
    }
    // With no mission running, a zeroed thread on the stack stands in as the giver. It lasts for
    // this one call and is not put on the engine's list.
    CScriptThread giver{};
    giver.brainKind = 1;
    giver.GivePedTask(CEntityPools::PedHandle(ped), task, kGiveTaskCommand);
}

// The saved peds: the player always, every ped in a mid-mission save.
bool IsSavedPed(const CPedEntity* ped) { return ped->pedType == 0 || CSaveGame::midMissionSave; }

bool PlayerDrives(const CVehicleEntity* v) { return v->driver && v->driver->IsPlayerType(); }

// Empty means no driver and no passenger in any seat; one null driver is not enough, since a
// passenger can sit in a vehicle nobody drives.
bool IsEmpty(const CVehicleEntity* v)
{
    if (v->driver)
        return false;
    for (const CPedEntity* p : v->passengers)
        if (p)
            return false;
    return true;
}

bool IsSavedVehicle(const CVehicleEntity* v)
{
    const bool mid = CSaveGame::midMissionSave != 0;
    // In a mid-mission save both halves are true and each vehicle is kept. Otherwise this comes
    // down to a vehicle the player drives, or a mission-created one with nobody in it. A mission
    // car with a street ped at the wheel is left out, as that ped is not saved either.
    return (v->creationSource == kMissionCreated || PlayerDrives(v) || mid) && (IsEmpty(v) || PlayerDrives(v) || mid);
}

template <class F>
void ForEachPed(F f)
{
    // Slots are visited in rising order and free ones are skipped. The counting pass and the
    // writing pass of a section therefore meet the same peds in the same order; a missing pool
    // gives none.
    CEntityPool* pool = CEntityPools::ms_pedPool;
    for (int32_t i = 0; pool && i < pool->m_count; ++i)
        if (auto* ped = static_cast<CPedEntity*>(CEntityPools::PedAt(i)))
            f(ped);
}

// --- section A ---------------------------------------------------------------------------------------------------

void SavePeds()
{
    // The count stands before the records in the stream, so it needs a pass of its own. Both
    // passes must use the same test, or the reader would look for too many or too few records.
    int32_t count = 0;
    ForEachPed([&](CPedEntity* ped) { count += IsSavedPed(ped) ? 1 : 0; });
    WriteValue(count);
    ForEachPed([](CPedEntity* ped) {
        if (!IsSavedPed(ped))
            return;
        // Order per ped: handle, model and type as 32-bit words, the name for a special model,
        // then the ped's own record. LoadPeds needs the first three before it can build the object
        // that reads the rest.
        WriteValue(CSaveGame::GetPedHandle(ped));
        WriteValue(static_cast<int32_t>(ped->m_modelIndex));
        WriteValue(ped->pedType);
        // A special model's number is just a slot that different characters can be loaded into, so
        // the file also needs the name to bring the right one back.
        if (IsSpecialModel(ped->m_modelIndex)) {
            char name[kSpecialNameSize] = {};
            // At most 8 characters are copied into the zeroed 9 bytes, so the last byte stays 0
            // and ends the name.
            if (const CModelDef* def = CModelDefStore::Get(ped->m_modelIndex))
                std::memcpy(name, def->name, kSpecialNameSize - 1);
            S::Write(name, kSpecialNameSize);
        }
        ped->SaveRecord();
    });
}

// A ped of the saved type built on the pool slot of its handle.
CPedEntity* BuildPedAt(int32_t handle, int32_t type, int32_t model)
{
    // The handle is slot index x 256 + generation: 1283 is slot 5, generation 3. Claiming the slot
    // with the saved handle keeps handles stored elsewhere in the save, in scripts or seats,
    // pointing at this ped.
    if (!CPedEntity::ClaimPoolSlot(handle))
        return nullptr;
    // The memory belongs to the pool, so the ped is constructed in place on the slot and no heap
    // allocation is made.
    void* slot = CEntityPools::ms_pedPool->Slot(handle >> 8);
    if (type == 0)
        return ::new (slot) CPlayerPedEntity(0, false);
    if (type == 6) {
        // The police constructor takes a kind instead of a model, so the kind is looked up from
        // the saved model among the 8 kinds. A model that matches none ends up as kind 0.
        int32_t kind = 0;
        for (int32_t k = 0; k < 8; ++k)
            if (CPolicePed::ModelForKind(k) == model) {
                kind = k;
                break;
            }
        return ::new (slot) CPolicePed(kind);
    }
    if (type == 18 || type == 19)
        return ::new (slot) CRescuePed(type, model);
    return ::new (slot) CStreetPed(type, model);
}

bool LoadPeds()
{
    int32_t count = 0;
    if (!ReadValue(count))
        return false;
    CEntityPool* pool = CEntityPools::ms_pedPool;
    // No more peds can be saved than the pool has slots, so a larger count is refused before
    // anything is built.
    if (!pool || count < 0 || count > pool->m_count)
        return Fail();
    for (int32_t n = 0; n < count; ++n) {
        int32_t handle = 0, model = 0, type = 0;
        if (!ReadValue(handle) || !ReadValue(model) || !ReadValue(type))
            return false;
        // A handle outside the pool, one whose slot is taken, or a type no ped class builds, comes from a damaged
        // file.
        if (handle < 0 || (handle >> 8) >= pool->m_count || (handle & 0x80) || type < 0 || type > 31)
            return Fail();
        // This is just a range check, so that the number can index the model store. Whether the
        // model is a ped is tested further down, once the special name has been read and the model
        // requested.
        if (model < 0 || model >= CModelDefStore::kCount)
            return Fail();
        if (IsSpecialModel(model)) {
            char name[kSpecialNameSize] = {};
            if (!ReadValue(name, kSpecialNameSize))
                return false;
            // The last byte is forced to zero, so the name ends inside its 9 bytes whatever the
            // file holds.
            name[kSpecialNameSize - 1] = 0;
            CResourceStreamer::LoadSpecialCharacter(model - kFirstSpecialModel, name, 12);
            // The special model is entered in the running mission's resource list again, so that
            // the mission thread owns it as a script-loaded model.
            if (const CScriptThread* mission = MissionThread())
                CScriptResourceList::Add(model, 2, mission);
        }
        // The model must be in memory before the ped is constructed, so both branches load at
        // once. Model 0 is set up by the name "player" when it is not loaded yet; other models are
        // requested by number.
        if (type == 0 && !CResourceStreamer::IsModelLoaded(0)) {
            CResourceStreamer::SetSpecialModel(0, "player", 26);
            CResourceStreamer::LoadRequestedNow(false);
        } else if (model != 0) {
            CResourceStreamer::RequestResource(model, 16);
            CResourceStreamer::LoadRequestedNow(true);
        }
        // The player (0) and the police (6) are exempt because BuildPedAt does not pass their
        // saved model to the constructor: the player takes none, and the police get a kind.
        if (type != 0 && type != 6 && !IsModelOfType(model, MODEL_TYPE_PED))
            return Fail();
        // A slot already in use: the new game's player steps aside for the saved one; anything else is a handle
        // saved twice.
        if (pool->IsInUse(handle >> 8)) {
            CPedEntity* there = static_cast<CPedEntity*>(CEntityPools::PedAt(handle >> 8));
            if (type != 0 || there != CPlayerRecord::ms_players[0].ped)
                return Fail();
            CPlayerPedEntity::DeletePlayer(0);
        } else if (type == 0 && CPlayerRecord::ms_players[0].ped) {
            // The slot is free but the new game's player stands in another one. It has to go too,
            // since ms_players[0] can point at one ped and the saved player takes that place.
            CPlayerPedEntity::DeletePlayer(0);
        }
        // This has to come after the deletions above: the saved player may need the very slot the
        // new game's player held.
        CPedEntity* ped = BuildPedAt(handle, type, model);
        if (!ped)
            return Fail();
        if (type == 0) {
            CPlayerRecord::ms_players[0].ped = ped;
            // PackPed does not store the precision, so the player's is set here to a fixed value.
            ped->precision = 100;
        }
        ped->LoadRecord();
        CWorldGrid::AddEntity(ped);
        // A failure inside LoadRecord shows up here through the stream's flag. By then the ped
        // already stands in its pool slot and in the world grid.
        if (S::failed)
            return false;
    }
    return true;
}

// --- section B ---------------------------------------------------------------------------------------------------

template <class F>
void ForEachVehicle(F f)
{
    CEntityPool* pool = CEntityPools::ms_vehiclePool;
    for (int32_t i = 0; pool && i < pool->m_count; ++i)
        if (auto* v = static_cast<CVehicleEntity*>(CEntityPools::VehicleAt(i)))
            f(v);
}

void SaveVehicles()
{
    int32_t count = 0;
    // The same two-pass scheme as for the peds: count with IsSavedVehicle, then write with it.
    ForEachVehicle([&](CVehicleEntity* v) { count += IsSavedVehicle(v) ? 1 : 0; });
    WriteValue(count);
    ForEachVehicle([](CVehicleEntity* v) {
        if (!IsSavedVehicle(v))
            return;
        WriteValue(CSaveGame::GetVehicleHandle(v));
        // Here the model is a 16-bit value, while the ped and object sections use 32 bits.
        // LoadVehicles reads the same width; changing one side alone shifts the rest of the block.
        WriteValue(static_cast<int16_t>(v->m_modelIndex));
        v->SaveRecord();
        // Occupants are written as ped handles, -1 for an empty seat. In an ordinary save a
        // passenger who is not saved still leaves a handle here; it finds no ped when loaded, and
        // the seat stays empty.
        WriteValue(CSaveGame::GetPedHandle(v->driver));
        for (const CPedEntity* p : v->passengers)
            WriteValue(CSaveGame::GetPedHandle(p));
    });

    const CPlayerRecord& player = CPlayerRecord::Get(-1);
    // From here on the values are written once per save, after the vehicle list and even when that
    // list is empty.
    WriteValue(CSaveGame::GetVehicleHandle(player.remoteVehicle));
    const CWorldEntity* target = CGameCamera::targetEntity;
    const int32_t kind = target ? target->GetType() : 0;
    WriteValue(kind);
    // A handle follows the kind word just for a vehicle or a ped. For another kind, or no target
    // (0), nothing follows, and LoadVehicles makes the same choice from the kind it reads.
    if (kind == ENTITY_TYPE_VEHICLE)
        WriteValue(CSaveGame::GetVehicleHandle(static_cast<const CVehicleEntity*>(target)));
    else if (kind == ENTITY_TYPE_PED)
        WriteValue(CSaveGame::GetPedHandle(static_cast<const CPedEntity*>(target)));
    // A towed vehicle is recorded just for the vehicle the player sits in; in all other cases -1
    // is written.
    const CVehicleEntity* own = player.ped && player.ped->IsInVehicle() ? player.ped->vehicle : nullptr;
    WriteValue(CSaveGame::GetVehicleHandle(own ? own->towed : nullptr));
}

// A vehicle of the model's kind built on the pool slot of its handle.
CVehicleEntity* BuildVehicleAt(int32_t handle, int32_t model)
{
    // The slot is taken with the saved handle, so the vehicle keeps its old index and generation.
    // Null means the slot could not be had, and LoadVehicles then fails the block.
    void* slot = CVehicleEntity::AllocAtHandle(handle);
    if (!slot)
        return nullptr;
    // The class comes from the model's vehicle kind, not from the file, so the file cannot ask for
    // a class that does not fit its model. Kinds without a case become cars.
    switch (VehicleKindOfModel(model)) {
    case 1: return ::new (slot) CBigWheelTruckEntity(model, 1);
    case 2: return ::new (slot) CQuadBikeEntity(model, 1);
    case 3: return ::new (slot) CHelicopterEntity(model, 1);
    case 4: return ::new (slot) CPlaneEntity(model, 1);
    case 11: return ::new (slot) CTrailerEntity(model, 1);
    case 5: return ::new (slot) CBoatEntity(model, 1);
    case 6: return ::new (slot) CTrainEntity(model, 1);
    case 9: {
        auto* bike = ::new (slot) CMotorbikeEntity(model, 1);
        // The bit is set for the freshly built bike. UnpackVehicle replaces the whole flag word,
        // so once the saved record is applied the saved bits count.
        bike->vehicleFlags |= kTwoWheelerFlag;
        return bike;
    }
    case 10: {
        auto* bike = ::new (slot) CBicycleEntity(model, 1);
        bike->vehicleFlags |= kTwoWheelerFlag;
        return bike;
    }
    default: return ::new (slot) CCarEntity(model, 1, true);
    }
}

bool ReadPedHandle(int32_t& handle)
{
    if (!ReadValue(handle))
        return false;
    // -1 none; any other value must name a slot of the pool (a stale generation is skipped later).
    const CEntityPool* pool = CEntityPools::ms_pedPool;
    // Example: 1283 >> 8 is slot 5, accepted when the pool has at least 6 slots. -1 passes without
    // a pool; -2 and lower fail. The generation is not checked here.
    if (handle < -1 || (handle >= 0 && (!pool || (handle >> 8) >= pool->m_count)))
        return Fail();
    return true;
}

bool ReadVehicleHandle(int32_t& handle)
{
    if (!ReadValue(handle))
        return false;
    const CEntityPool* pool = CEntityPools::ms_vehiclePool;
    // The same rule as ReadPedHandle, against the vehicle pool. Keep the two apart: the same
    // number can be a valid handle in one pool and out of range in the other.
    if (handle < -1 || (handle >= 0 && (!pool || (handle >> 8) >= pool->m_count)))
        return Fail();
    return true;
}

void SeatOccupants(CVehicleEntity* v, int32_t driverHandle, const int32_t* passengerHandles)
{
    CPedEntity* driver = CEntityPools::PedFromHandle(driverHandle);
    if (driver) {
        // The driver's current tasks are flushed first, so that nothing he was doing before works
        // against being put in the seat.
        if (driver->mind)
            driver->mind->FlushAll(false);
        // The task is performed directly and lives on the stack: the ped is seated within this
        // call and nothing is queued in his task manager.
        CTaskSimplePlaceInCar place(v, nullptr);
        place.Perform(driver);
    }
    for (int32_t seat = 0; seat < kPassengerSeats; ++seat) {
        CPedEntity* p = CEntityPools::PedFromHandle(passengerHandles[seat]);
        // Skipped are empty seats, stale handles, a driver who is named again as passenger, and
        // player peds. A player is therefore seated here just as driver.
        if (!p || p == driver || p->IsPlayerType())
            continue;
        // The task wants a door and the file gives a seat index, so the seat is turned into its
        // door for this vehicle.
        CTaskSimplePlaceInCarAsPassenger place(v, CCarDoorAccess::DoorOfPassengerSeat(v, seat), nullptr);
        place.Perform(p);
    }
}

bool LoadVehicles()
{
    int32_t count = 0;
    if (!ReadValue(count))
        return false;
    CEntityPool* pool = CEntityPools::ms_vehiclePool;
    if (!pool || count < 0 || count > pool->m_count)
        return Fail();
    // The peds were loaded just before, so this is the saved player.
    CPedEntity* player = CPlayerRecord::GetPed(-1);
    for (int32_t n = 0; n < count; ++n) {
        int32_t handle = 0;
        int16_t model = 0;
        if (!ReadValue(handle) || !ReadValue(model))
            return false;
        // Unlike the peds, a vehicle slot already in use is refused in each case: nothing here
        // makes room for a saved vehicle.
        if (handle < 0 || (handle >> 8) >= pool->m_count || (handle & 0x80) || pool->IsInUse(handle >> 8))
            return Fail();
        CResourceStreamer::RequestResource(model, 16);
        CResourceStreamer::LoadRequestedNow(true);
        if (!IsModelOfType(model, MODEL_TYPE_VEHICLE))
            return Fail();
        // The player's flag is down just while the vehicle is constructed. Its old value goes back
        // before the result is tested, so the failing path restores it as well.
        const bool busy = player && player->HasPedFlag(kPlayerBusyFlag);
        if (player)
            player->SetPedFlag(kPlayerBusyFlag, false);
        CVehicleEntity* v = BuildVehicleAt(handle, model);
        if (player)
            player->SetPedFlag(kPlayerBusyFlag, busy);
        if (!v)
            return Fail();
        v->LoadRecord();
        CTrafficControl::CountVehicle(v, true);
        CWorldGrid::AddEntity(v);
        if (S::failed)
            return false;
        // All handles of the vehicle are read before anyone is seated, so a short read leaves
        // without a half-filled vehicle.
        int32_t driver = -1;
        int32_t passengers[kPassengerSeats];
        if (!ReadPedHandle(driver))
            return false;
        for (int32_t& p : passengers)
            if (!ReadPedHandle(p))
                return false;
        SeatOccupants(v, driver, passengers);
        // The clean-up list is built anew from the loaded vehicles. The handle is the saved one,
        // so the scripts' own copy of it still matches this entry.
        if (v->creationSource == kMissionCreated)
            CMissionCleanupList::Add(CSaveGame::GetVehicleHandle(v), CMissionCleanupList::kVehicle);
    }

    // The defaults stand for none. The target stays -1 when the kind is neither vehicle nor ped,
    // because then no handle is in the stream.
    int32_t remote = -1, kind = 0, target = -1, towed = -1;
    if (!ReadVehicleHandle(remote) || !ReadValue(kind))
        return false;
    // These two lines mirror the writer's choice by kind. Reading a handle for another kind would
    // take the towed vehicle's handle as the target.
    if (kind == ENTITY_TYPE_VEHICLE && !ReadVehicleHandle(target))
        return false;
    if (kind == ENTITY_TYPE_PED && !ReadPedHandle(target))
        return false;
    if (!ReadVehicleHandle(towed))
        return false;

    CPlayerRecord& record = CPlayerRecord::Get(-1);
    if (CVehicleEntity* v = CEntityPools::VehicleFromHandle(remote)) {
        RetargetRef(record.remoteVehicle, v);
        // While the player controls a remote vehicle, the vehicle he sits in gets the remote
        // status; without one, its status is left alone.
        if (record.ped && record.ped->IsInVehicle() && record.ped->vehicle)
            record.ped->vehicle->SetStatus(kRemoteStatus);
    }
    CWorldEntity* camera = nullptr;
    if (kind == ENTITY_TYPE_VEHICLE)
        camera = CEntityPools::VehicleFromHandle(target);
    else if (kind == ENTITY_TYPE_PED)
        camera = CEntityPools::PedFromHandle(target);
    // A target of another kind, or one whose handle finds nothing, falls back to the player's ped,
    // so the camera has something to follow.
    if (!camera)
        camera = record.ped;
    RetargetRef(CGameCamera::views[0].targetEntity, camera);
    CVehicleEntity* own = record.ped && record.ped->IsInVehicle() ? record.ped->vehicle : nullptr;
    // The link is set on both sides, tower and towed, as each vehicle points at the other. The
    // test t != own keeps a vehicle from being linked to itself.
    if (CVehicleEntity* t = CEntityPools::VehicleFromHandle(towed); t && own && t != own) {
        RetargetRef(t->tower, own);
        RetargetRef(own->towed, t);
        t->SetStatus(kTowedStatus);
    }
    return true;
}

// --- section C ---------------------------------------------------------------------------------------------------

void WriteTask(const CTask* task)
{
    if (!task) {
        WriteValue(int32_t{-1});
        return;
    }
    // The type goes out twice, here and at the start of the task's own record. The first copy lets
    // ReadTask see a missing task (-1) before it calls the factory.
    WriteValue(task->GetTypeId());
    task->WriteSave();
}

// The order's task as the event record carries it.
void WriteEvent(const CEvent* event)
{
    if (!event) {
        WriteValue(int32_t{-1});
        return;
    }
    const int32_t type = event->TypeId();
    WriteValue(type);
    // Other events leave just their type. For a script order the task record follows directly, and
    // since that starts with its type, a missing task is one -1 in the same place: 32, then -1.
    if (type == kScriptOrderEvent) {
        const CTask* task = static_cast<const CEventScriptOrder*>(event)->task;
        if (task)
            task->WriteSave();
        else
            WriteValue(int32_t{-1});
    }
}

void SaveTaskManagers()
{
    int32_t count = 0;
    ForEachPed([&](CPedEntity* ped) { count += IsSavedPed(ped) ? 1 : 0; });
    WriteValue(count);
    ForEachPed([](CPedEntity* ped) {
        if (!IsSavedPed(ped))
            return;
        // The ped is part of the count, so it must leave an entry. The single word -1 is that
        // entry, and LoadTaskManagers goes straight on to the next ped.
        if (ped->creatorKind != PED_CREATOR_MISSION || !ped->mind) {
            WriteValue(int32_t{-1});
            return;
        }
        WriteValue(CSaveGame::GetPedHandle(ped));
        const CPedTaskManager& tasks = ped->mind->taskManager;
        int32_t present = 0;
        for (int32_t s = 0; s < CPedTaskManager::kPrimarySlots; ++s)
            present += tasks.GetPrimary(s) ? 1 : 0;
        // The count is used to tell whether anything follows, not how much. With 0 the entry ends
        // here, without events; with 1 or more, each primary slot and all 16 event records are
        // written.
        WriteValue(present);
        if (present == 0)
            return;
        for (int32_t s = 0; s < CPedTaskManager::kPrimarySlots; ++s)
            WriteTask(tasks.GetPrimary(s));
        const CPedEventQueue& queue = ped->mind->eventQueue;
        // Records past the queue's size are written as -1, so the reader can take 16 without
        // knowing how long the queue is.
        for (int32_t e = 0; e < kPedEvents; ++e)
            WriteEvent(e < CPedEventQueue::kMaxEvents ? queue.events[e] : nullptr);
    });
}

// One saved task: the type, then the task's own record (which starts with its type again).
bool ReadTask(CTask** out)
{
    *out = nullptr;
    int32_t type = 0;
    if (!ReadValue(type))
        return false;
    if (type == -1)
        return true;
    *out = CTaskFactory::CreateFromSave();
    // On failure *out may still hold a task, which is the caller's to delete; LoadTaskManagers
    // does so.
    return !S::failed;
}

// An event record; a script order's task goes to the ped again when one is given, else it is dropped.
bool ReadEvent(CPedEntity* ped)
{
    int32_t type = 0;
    if (!ReadValue(type))
        return false;
    if (type != kScriptOrderEvent)
        return true;
    // Tasks read their ped from currentLoadPed while they are built. The previous value is put
    // back before the failure test, so no path leaves this ped behind in the shared field.
    CPedEntity* before = CSaveGame::currentLoadPed;
    CSaveGame::currentLoadPed = ped;
    CTask* task = CTaskFactory::CreateFromSave();
    CSaveGame::currentLoadPed = before;
    if (S::failed) {
        delete task;
        return false;
    }
    GiveTaskAsScript(ped, task);
    return true;
}

bool LoadTaskManagers()
{
    int32_t count = 0;
    if (!ReadValue(count))
        return false;
    // The pool is used without a null test because LoadPeds runs first in LoadBlock and has
    // already failed the load if there is none.
    if (count < 0 || count > CEntityPools::ms_pedPool->m_count)
        return Fail();
    for (int32_t n = 0; n < count; ++n) {
        int32_t handle = 0;
        if (!ReadPedHandle(handle))
            return false;
        if (handle == -1)
            continue;
        // A stale handle gives null here. The entry is still read to its end, since the stream
        // cannot skip it, and its tasks are then deleted.
        CPedEntity* ped = CEntityPools::PedFromHandle(handle);
        int32_t present = 0;
        if (!ReadValue(present))
            return false;
        if (present < 0 || present > CPedTaskManager::kPrimarySlots)
            return Fail();
        if (present == 0)
            continue;
        for (int32_t s = 0; s < CPedTaskManager::kPrimarySlots; ++s) {
            CPedEntity* before = CSaveGame::currentLoadPed;
            CSaveGame::currentLoadPed = ped;
            CTask* task = nullptr;
            const bool ok = ReadTask(&task);
            CSaveGame::currentLoadPed = before;
            if (!ok) {
                delete task;
                return false;
            }
            // Slots 0 to 2 are read and dropped; slot 3 and above go back to the ped. The task
            // manager takes over an assigned task, and each other one is deleted here.
            if (task && s >= 3 && ped && ped->mind)
                ped->mind->taskManager.AssignPrimary(task, s);
            else
                delete task;
        }
        // The events come after the tasks, so a script order is given to the ped once his primary
        // tasks are in place.
        for (int32_t e = 0; e < kPedEvents; ++e)
            if (!ReadEvent(ped))
                return false;
    }
    return true;
}

void SaveSquads()
{
    // Two tables with one byte per squad come first, the use marks and the follow flags. The
    // detailed records follow for the squads in use, and the reader finds out from the first table
    // which those are.
    S::Write(CPedSquad::squadInUse, CPedSquad::kSquads);
    uint8_t state[CPedSquad::kSquads];
    for (int32_t i = 0; i < CPedSquad::kSquads; ++i)
        state[i] = CPedSquad::squadTable[i].followFlag;
    S::Write(state, sizeof state);
    for (int32_t i = 0; i < CPedSquad::kSquads; ++i) {
        if (!CPedSquad::squadInUse[i])
            continue;
        const CPedSquad& squad = CPedSquad::squadTable[i];
        CPedEntity* owner = nullptr;
        // The squad itself does not name the player it belongs to, so both player records are
        // searched for one whose squadIndex is this squad. None found writes -1.
        for (int32_t p = 0; p < 2 && !owner; ++p)
            if (CPlayerRecord::ms_players[p].ped && CPlayerRecord::ms_players[p].playerData.squadIndex == i)
                owner = CPlayerRecord::ms_players[p].ped;
        WriteValue(CSaveGame::GetPedHandle(owner));
        WriteValue(squad.scriptOwned);
        // An allocator is an object, so its kind number is stored and -1 stands for none.
        // LoadSquads accepts -1 up to kKinds - 1.
        WriteValue(squad.orders.defaultAllocator ? squad.orders.defaultAllocator->KindId() : int32_t{-1});
        WriteValue(CSaveGame::GetPedHandle(squad.LeaderPed()));
        for (int32_t m = 0; m < CPedSquad::kMembers; ++m)
            WriteValue(CSaveGame::GetPedHandle(squad.PedInSlot(m)));
    }
}

bool LoadSquads()
{
    uint8_t inUse[CPedSquad::kSquads], state[CPedSquad::kSquads];
    if (!ReadValue(inUse, sizeof inUse) || !ReadValue(state, sizeof state))
        return false;
    // Both tables are put back for all squads before any details are read, so squads that are free
    // in the save also become free in the running game.
    for (int32_t i = 0; i < CPedSquad::kSquads; ++i) {
        if (inUse[i] > 1)
            return Fail();
        CPedSquad::squadInUse[i] = inUse[i];
        CPedSquad::squadTable[i].followFlag = state[i];
    }
    for (int32_t i = 0; i < CPedSquad::kSquads; ++i) {
        if (!inUse[i])
            continue;
        int32_t owner = -1, allocator = 0, leader = -1;
        uint8_t scriptOwned = 0;
        int32_t members[CPedSquad::kMembers];
        if (!ReadPedHandle(owner) || !ReadValue(scriptOwned) || !ReadValue(allocator) || !ReadPedHandle(leader))
            return false;
        for (int32_t& m : members)
            if (!ReadPedHandle(m))
                return false;
        if (allocator < -1 || allocator >= CPedSquadTaskAllocator::kKinds)
            return Fail();
        CPedSquad& squad = CPedSquad::squadTable[i];
        squad.scriptOwned = scriptOwned;
        squad.SetDefaultTaskAllocator(allocator);
        CPedEntity* head = CEntityPools::PedFromHandle(leader);
        // A player leader is appointed just when the squad has no leader yet; any other ped
        // replaces the one it has.
        if (head && (!head->IsPlayerType() || !squad.LeaderPed())) {
            // The second argument tells the leader's task (true) from a member's (false). The task
            // is given before the ped joins the squad, for leader and members alike.
            GiveTaskAsScript(head, new CTaskComplexFollowGroupOrders(i, true));
            squad.AppointLeader(head);
            squad.Update();
        }
        for (int32_t m : members) {
            CPedEntity* ped = CEntityPools::PedFromHandle(m);
            // The leader can also stand in a member slot, so he is passed over here, as are player
            // peds and handles that find nobody.
            if (!ped || ped == squad.LeaderPed() || ped->IsPlayerType())
                continue;
            GiveTaskAsScript(ped, new CTaskComplexFollowGroupOrders(i, false));
            squad.Enlist(ped);
            squad.Update();
        }
    }
    return true;
}

void SavePedOrders()
{
    for (const CScriptTaskStatusEntry& entry : CScriptTaskStatusTable::entries) {
        // A free entry still writes a word, so the position in the file is the index in the table
        // and no index has to be stored.
        if (entry.IsFree() || entry.commandId == -1) {
            WriteValue(int32_t{-1});
            continue;
        }
        WriteValue(entry.commandId);
        WriteValue(entry.status);
        WriteValue(CSaveGame::GetPedHandle(entry.ped));
        WriteEvent(entry.order);
    }
}

bool LoadPedOrders()
{
    for (int32_t i = 0; i < CScriptTaskStatusTable::kEntries; ++i) {
        int32_t command = 0;
        if (!ReadValue(command))
            return false;
        if (command == -1) {
            // Entries that were free in the save are reset too, so no order of the game running
            // before the load is left in the table.
            CScriptTaskStatusTable::RestoreEntry(i, -1, 0, -1);
            continue;
        }
        int32_t status = 0, ped = -1, event = -1;
        if (!ReadValue(status) || !ReadPedHandle(ped) || !ReadValue(event))
            return false;
        CScriptTaskStatusTable::RestoreEntry(i, command, status, ped);
        if (event == kScriptOrderEvent) {
            // The order's task is built just to move the stream past its record, then deleted; the
            // entry comes back with command, status and ped. Deleting before the failure test
            // frees it on both paths.
            delete CTaskFactory::CreateFromSave();
            if (S::failed)
                return false;
        }
    }
    return true;
}

// Declared early because SaveBlock and LoadBlock call them, while their bodies stand with the
// audio code at the end.
void SaveMissionAudio();
bool LoadMissionAudio();

// --- section D ---------------------------------------------------------------------------------------------------

template <class F>
void ForEachObject(F f)
{
    CEntityPool* pool = CEntityPools::ms_objectPool;
    for (int32_t i = 0; pool && i < pool->m_count; ++i)
        if (auto* o = static_cast<CObjectEntity*>(CEntityPools::ObjectAt(i)))
            f(o);
}

void SaveObjects()
{
    int32_t count = 0;
    ForEachObject([&](CObjectEntity* o) { count += o->ownerKind == kMissionCreated ? 1 : 0; });
    // A world without a mission object saves a count of 0.
    WriteValue(count);
    ForEachObject([](CObjectEntity* o) {
        if (o->ownerKind != kMissionCreated)
            return;
        WriteValue(CSaveGame::GetObjectHandle(o));
        WriteValue(static_cast<int32_t>(o->m_modelIndex));
        uint8_t record[kObjectRecordSize];
        CSaveGame::PackObjectRecord(o, record);
        // The size word is what GetRecord compares with kObjectRecordSize when the object is read.
        WriteValue(kObjectRecordSize);
        S::Write(record, kObjectRecordSize);
    });
}

bool MayShareItsPlace(const CObjectEntity* o)
{
    // These two models, and objects within 0.01 on each axis of a listed position, may stand
    // exactly where another object stands; LoadObjects does not look for duplicates of them.
    if (o->m_modelIndex == 3077 || o->m_modelIndex == 3085)
        return true;
    const CVec3 at = o->GetPosition();
    for (const CVec3& p : CObjectEntity::kSharedPositions)
        if (std::fabs(at.x - p.x) < 0.01f && std::fabs(at.y - p.y) < 0.01f && std::fabs(at.z - p.z) < 0.01f)
            return true;
    return false;
}

bool LoadObjects()
{
    int32_t count = 0;
    if (!ReadValue(count))
        return false;
    // The duplicate check's tables hold 300 objects: a larger count comes from a damaged file.
    if (count < 0 || count > kDuplicateTable)
        return Fail();
    // Indexed by the object's place in the file; an entry is null when a later duplicate pushed
    // that object out of the world.
    CObjectEntity* loaded[kDuplicateTable] = {};
    for (int32_t n = 0; n < count; ++n) {
        int32_t handle = 0, model = 0;
        uint8_t record[kObjectRecordSize];
        if (!ReadValue(handle) || !ReadValue(model) || !GetRecord(record, kObjectRecordSize))
            return false;
        const CEntityPool* pool = CEntityPools::ms_objectPool;
        if (!pool || handle < 0 || (handle >> 8) >= pool->m_count || (handle & 0x80) || model < 0 ||
            !CModelDefStore::Get(model))
            return Fail();
        // The new world may already have an object in this slot. It is cleared out, so a taken
        // slot is no failure here, in contrast to peds and vehicles.
        CEntityPools::ClearObjectSlot(handle >> 8);
        void* slot = CObjectEntity::NewAtHandle(handle);
        if (!slot)
            return Fail();
        auto* o = ::new (slot) CObjectEntity(model, true);
        // The record sets the object's matrix, so it must be applied before the object goes into
        // the world grid and before its position is compared below.
        CSaveGame::UnpackObjectRecord(o, record);
        o->ownerKind = kMissionCreated;
        CWorldGrid::AddEntity(o);
        if (!MayShareItsPlace(o)) {
            const CVec3 at = o->GetPosition();
            for (int32_t k = 0; k < n; ++k) {
                CObjectEntity* earlier = loaded[k];
                // The comparison is exact because positions are saved as whole floats: two copies
                // of one object come back with equal bits. The later one stays and the earlier one
                // leaves the world.
                if (earlier && earlier != o && earlier->GetPosition().x == at.x &&
                    earlier->GetPosition().y == at.y && earlier->GetPosition().z == at.z) {
                    CWorldGrid::RemoveEntity(earlier);
                    loaded[k] = nullptr;
                }
            }
        }
        loaded[n] = o;
    }
    return true;
}

// --- section E ---------------------------------------------------------------------------------------------------

void SaveBrains()
{
    for (const CRunningBrain& entry : CScriptBrains::running) {
        const CWorldEntity* e = entry.entity;
        const int32_t kind = e ? e->GetType() : 0;
        // Each table entry writes a kind, a handle if the kind is not 0, and the brain index. An
        // empty entry, or one with an entity of another type, is the word 0 and then the brain.
        if (kind == ENTITY_TYPE_VEHICLE || kind == ENTITY_TYPE_PED || kind == ENTITY_TYPE_OBJECT) {
            WriteValue(kind);
            if (kind == ENTITY_TYPE_VEHICLE)
                WriteValue(CSaveGame::GetVehicleHandle(static_cast<const CVehicleEntity*>(e)));
            else if (kind == ENTITY_TYPE_PED)
                WriteValue(CSaveGame::GetPedHandle(static_cast<const CPedEntity*>(e)));
            else
                WriteValue(CSaveGame::GetObjectHandle(static_cast<const CObjectEntity*>(e)));
        } else {
            WriteValue(int32_t{0});
        }
        WriteValue(entry.brain);
    }
}

bool LoadBrains()
{
    for (CRunningBrain& entry : CScriptBrains::running) {
        int32_t kind = 0, handle = -1;
        int16_t brain = -1;
        if (!ReadValue(kind))
            return false;
        if (kind != 0 && kind != ENTITY_TYPE_VEHICLE && kind != ENTITY_TYPE_PED && kind != ENTITY_TYPE_OBJECT)
            return Fail();
        // No handle was written for kind 0; reading one would swallow the brain index.
        if (kind != 0 && !ReadValue(handle))
            return false;
        if (!ReadValue(brain))
            return false;
        if (brain < -1 || brain >= CScriptBrains::kBrainCount)
            return Fail();
        CWorldEntity* e = nullptr;
        if (kind == ENTITY_TYPE_VEHICLE)
            e = CEntityPools::VehicleFromHandle(handle);
        else if (kind == ENTITY_TYPE_PED)
            e = CEntityPools::PedFromHandle(handle);
        else if (kind == ENTITY_TYPE_OBJECT)
            e = CEntityPools::ObjectFromHandle(handle);
        // The reference is set even when it is null, so an entry whose entity is missing does not
        // keep one from before the load.
        RetargetRef(entry.entity, e);
        entry.brain = brain;
    }
    return true;
}

// --- the mission state's values ----------------------------------------------------------------------------------

// Section C's three: the player vehicle the mission remembers and its flag, and the ped the random-ped command took
// last (handles stay valid: the entities come back at their saved handles).
void WriteMissionValues()
{
    WriteValue(CScriptEngine::playerVehicleHandle);
    WriteValue(CScriptEngine::playerVehicleFlag);
    WriteValue(CScriptEngine::lastRandomPed);
}

bool ReadMissionValues()
{
    // The chain stops at the first failed read. Its order has to match WriteMissionValues, as the
    // stream holds no names or tags.
    return ReadValue(CScriptEngine::playerVehicleHandle) && ReadValue(CScriptEngine::playerVehicleFlag) &&
           ReadValue(CScriptEngine::lastRandomPed);
}

// Section E's two: the mission's two-player switches, the 20-frames-per-second rate and the one-player entry rule.
void WriteMissionSwitches()
{
    WriteValue(CScriptEngine::twoPlayerFrameRate);
    WriteValue(CPlayerRecord::ms_missionOnePlayerEntry);
}

bool ReadMissionSwitches()
{
    return ReadValue(CScriptEngine::twoPlayerFrameRate) && ReadValue(CPlayerRecord::ms_missionOnePlayerEntry);
}

// --- the block ---------------------------------------------------------------------------------------------------

bool SaveBlock()
{
    SavePeds();
    SaveVehicles();
    // The block does not store whether these sections exist. The writer goes by midMissionSave and
    // the reader by midMissionLoad, which block 1 decides, so both must test at the same places.
    if (CSaveGame::midMissionSave) {
        SaveTaskManagers();
        SaveSquads();
        CDecisionTableStore::WriteSave();
        uint8_t first[MissionStateRecords::kFirstSize], second[MissionStateRecords::kSecondSize];
        MissionStateRecords::Pack(first, second);
        S::Write(first, sizeof first);
        S::Write(second, sizeof second);
        SavePedOrders();
        SaveMissionAudio();
        WriteMissionValues();
    }
    // Mission objects are written in every save and stand between the two mission parts. The
    // brains come after them because LoadBrains looks up object handles.
    SaveObjects();
    if (CSaveGame::midMissionSave) {
        WriteMissionSwitches();
        SaveBrains();
    }
    return !S::failed;
}

bool LoadBlock()
{
    // Peds come first: LoadVehicles seats them by handle, so they must already be in the pool.
    if (!LoadPeds() || !LoadVehicles())
        return Fail();
    if (CSaveGame::midMissionLoad) {
        // Raised before the mission sections are read; TakeRestored reports it and can lower it.
        CSaveGame::missionStateRestored = 1;
        // Squads follow the task managers, so the follow-group tasks LoadSquads gives are handed
        // out after the peds' saved tasks.
        if (!LoadTaskManagers() || !LoadSquads())
            return Fail();
        if (!CDecisionTableStore::ReadSave())
            return Fail();
        uint8_t first[MissionStateRecords::kFirstSize], second[MissionStateRecords::kSecondSize];
        if (!ReadValue(first, sizeof first) || !ReadValue(second, sizeof second))
            return false;
        MissionStateRecords::Unpack(first, second);
        if (!LoadPedOrders() || !LoadMissionAudio())
            return false;
        if (!ReadMissionValues())
            return false;
    }
    if (!LoadObjects())
        return false;
    if (CSaveGame::midMissionLoad) {
        if (!ReadMissionSwitches())
            return false;
        if (!LoadBrains())
            return false;
    }
    // Catches a failure that a section left in the stream's flag while it answered true itself.
    return !S::failed;
}

bool TakeRestored(bool clear)
{
    // The old value is taken before the flag is cleared, so the caller that clears it still learns
    // that it was set.
    const bool restored = CSaveGame::missionStateRestored != 0;
    if (clear)
        CSaveGame::missionStateRestored = 0;
    return restored;
}

// --- record packers ----------------------------------------------------------------------------------------------

void PackPed(const CPedEntity* ped, uint8_t* record)
{
    // The record is cleared first, so bytes no field covers, such as 391, 398 and 399, are zero
    // and not leftovers of the caller's buffer.
    std::memset(record, 0, kPedRecordSize);
    const CVec3 at = ped->GetPosition();
    PutField(record, 0, at);
    float heading = ped->heading;
    // A matrix, when there is one, decides the heading. Forward (0, 1) gives atan2(0, 1) = 0, and
    // forward (-1, 0) gives atan2(1, 0), a quarter turn.
    if (ped->m_matrix)
        heading = std::atan2(-ped->m_matrix->forward.x, ped->m_matrix->forward.y);
    PutField(record, 12, heading);
    PutField(record, 16, ped->health);
    PutField(record, 20, ped->armour);
    for (int32_t s = 0; s < CPedEntity::kWeaponSlots; ++s) {
        const CWeaponInstance& w = ped->weapons[s];
        // Slot 2, for example, starts at 24 + 2 x 28 = 80. UnpackPed computes the same address
        // twice, so a change of layout has to be made in all three places.
        uint8_t* slot = record + 24 + s * 28;
        PutField(slot, 0, w.weaponType);
        PutField(slot, 4, w.state);
        PutField(slot, 8, w.ammoInClip);
        PutField(slot, 12, w.ammoTotal);
        PutField(slot, 16, w.nextShotTime);
        PutField(slot, 20, w.shiftMuzzle);
        PutField(slot, 21, w.reserved8);
    }
    record[388] = ped->creatorKind;
    record[389] = ped->currentSlot;
    record[390] = ped->fightStyle;
    // A pointer means nothing after a load, so the marker's index in its pool is stored, with -1
    // for no link.
    PutField(record, 392, ped->interiorLink ? CInteriorLinkMarkers::IndexOf(ped->interiorLink) : int32_t{-1});
    record[396] = ped->accuracy;
    record[397] = ped->fightMoves;
    PutField(record, 400, ped->pedFlags);
}

bool UnpackPed(CPedEntity* ped, const uint8_t* record)
{
    // All values that index a table are checked before the ped is touched, so a refused record
    // leaves him as he was.
    const uint8_t slotIndex = record[389];
    const int32_t marker = GetField<int32_t>(record, 392);
    if (slotIndex >= CPedEntity::kWeaponSlots || marker < -1 || marker >= CInteriorLinkMarkers::kPoolSize)
        return false;
    for (int32_t s = 0; s < CPedEntity::kWeaponSlots; ++s) {
        const int32_t type = GetField<int32_t>(record + 24 + s * 28, 0);
        if (type < 0 || type >= CWeaponData::kTypeNameCount)
            return false;
    }

    ped->SetPosition(GetField<CVec3>(record, 0));
    const float heading = GetField<float>(record, 12);
    ped->heading = ped->desiredHeading = heading;
    ped->ApplyHeading();
    ped->health = GetField<float>(record, 16);
    ped->armour = GetField<float>(record, 20);
    ped->SetCreatorKind(record[388]);
    ped->accuracy = record[396];
    ped->fightMoves = record[397];
    // The saved flag words apply in a mid-mission load; otherwise the ped keeps those from his
    // construction. The flag on the next line is cleared in both cases.
    if (CSaveGame::midMissionLoad)
        std::memcpy(ped->pedFlags, record + 400, sizeof ped->pedFlags);
    ped->SetPedFlag(kClearedOnLoadFlag, false);
    // The weapons the ped's class gave it on construction make way for the saved ones.
    ped->RemoveAllWeapons();
    for (int32_t s = 0; s < CPedEntity::kWeaponSlots; ++s) {
        const uint8_t* slot = record + 24 + s * 28;
        const int32_t type = GetField<int32_t>(slot, 0);
        if (type == 0)
            continue;
        const CWeaponData& data = CWeaponData::Get(type, 1);
        // The weapon's models must be in memory before the ped receives it. Model numbers of 0 or
        // less mean there is none to load.
        for (int32_t model : {data.modelId1, data.modelId2})
            if (model > 0)
                CResourceStreamer::RequestResource(model, 16);
        CResourceStreamer::LoadRequestedNow(true);
        // The weapon arrives with its total ammunition, and the slot it went into comes back. Of
        // the saved weapon fields, the type, the total and the clip are used.
        const int32_t given = ped->ReceiveWeapon(type, GetField<int32_t>(slot, 12));
        CWeaponInstance& weapon = ped->weapons[given];
        // The clip is filled just when the slot really holds this type, so a weapon that was not
        // taken does not change another one's clip.
        if (weapon.weaponType == static_cast<uint32_t>(type))
            weapon.ammoInClip = GetField<int32_t>(slot, 8);
    }
    // The slot is chosen after all weapons are in, since RemoveAllWeapons and the gifts above
    // change what the slots hold.
    ped->SwitchToSlot(slotIndex);
    ped->fightStyle = record[390];
    ped->interiorLink = marker >= 0 ? CInteriorLinkMarkers::GetMarker(marker) : nullptr;
    return true;
}

void PackPlayer(const CPedEntity* ped, uint8_t* record)
{
    std::memset(record, 0, kPlayerRecordSize);
    const CPlayerData* data = ped->playerData;
    // A ped without player data or wanted state still gives a full record with neutral values: 0
    // points, level 0, view toggle 1 and sensitivity 1.0.
    const CWantedState* wanted = data ? data->wanted : nullptr;
    PutField(record, 0, wanted ? wanted->points : 0);
    PutField(record, 4, wanted ? wanted->level : 0);
    if (data && data->outfit)
        std::memcpy(record + 8, data->outfit, sizeof(COutfit));
    record[128] = data ? data->vehicleViewToggle : 1;
    PutField(record, 132, wanted ? wanted->sensitivity : 1.0f);
}

bool UnpackPlayer(CPedEntity* ped, const uint8_t* record)
{
    CPlayerData* data = ped->playerData;
    if (!data)
        return true;
    // The level is checked before the first write, so a record with a level outside 0 to 6 changes
    // nothing. A ped without player data accepts any record and ignores it.
    const int32_t level = GetField<int32_t>(record, 4);
    if (level < 0 || level > 6)
        return false;
    if (CWantedState* wanted = data->wanted) {
        wanted->points = GetField<int32_t>(record, 0);
        wanted->level = level;
        wanted->sensitivity = GetField<float>(record, 132);
    }
    if (data->outfit)
        std::memcpy(static_cast<void*>(data->outfit), record + 8, sizeof(COutfit));
    data->vehicleViewToggle = record[128];
    return true;
}

void PackVehicle(const CVehicleEntity* v, uint8_t* record)
{
    std::memset(record, 0, CVehicleEntity::kBaseRecordSize);
    CPlacementMatrix m{};
    if (v->m_matrix) {
        std::memcpy(record, static_cast<const void*>(v->m_matrix), 64);
    } else {
        // A vehicle without a matrix gets one made from its heading and position, so the record
        // has one form and UnpackVehicle needs no case for the other.
        m.MakeRotationZ(v->m_placement.heading);
        m.position = v->m_placement.position;
        std::memcpy(record, static_cast<const void*>(&m), 64);
    }
    // The compact form: the four rows as stored, then 8 bytes with no meaning after a load.
    record[72] = v->creationSource;
    std::memcpy(record + 73, v->colours, 4);
    PutField(record, 78, v->pathSeed);
    record[80] = v->radioStation;
    PutField(record, 84, v->steerAngle);
    PutField(record, 88, v->gasPedal);
    PutField(record, 92, v->brakePedal);
    PutField(record, 96, v->vehicleFlags);
    PutField(record, 104, v->health);
    PutField(record, 108, v->doorLock);
    PutField(record, 112, v->handlingFlags);
    PutField(record, 116, v->creationTime);
    // The two small counters are widened to 32 bits in the record. UnpackVehicle cuts them back to
    // 8 and 16 bits; a charge count of -1 survives this, as the sign is carried along.
    PutField(record, 120, static_cast<int32_t>(v->nitroCharges));
    PutField(record, 124, static_cast<int32_t>(v->hornTimer));
}

void UnpackVehicle(CVehicleEntity* v, const uint8_t* record)
{
    // The saved placement is a full matrix, so the vehicle must own one before it is assigned
    // through the pointer.
    v->EnsureMatrix();
    CPlacementMatrix m{};
    std::memcpy(static_cast<void*>(&m), record, 64);
    *v->m_matrix = m;
    v->creationSource = record[72];
    std::memcpy(v->colours, record + 73, 4);
    v->pathSeed = GetField<uint16_t>(record, 78);
    v->radioStation = record[80];
    v->steerAngle = GetField<float>(record, 84);
    v->gasPedal = GetField<float>(record, 88);
    v->brakePedal = GetField<float>(record, 92);
    v->vehicleFlags = GetField<uint64_t>(record, 96);
    v->health = GetField<float>(record, 104);
    v->doorLock = GetField<int32_t>(record, 108);
    v->handlingFlags = GetField<uint32_t>(record, 112);
    v->creationTime = GetField<uint32_t>(record, 116);
    v->nitroCharges = static_cast<int8_t>(GetField<int32_t>(record, 120));
    v->hornTimer = static_cast<uint16_t>(GetField<int32_t>(record, 124));
}

void PackObject(const CObjectEntity* o, uint8_t* record)
{
    std::memset(record, 0, kObjectRecordSize);
    PutField(record, 0, o->GetPosition());
    CVec3 right(1.0f, 0.0f, 0.0f), forward(0.0f, 1.0f, 0.0f);
    if (o->m_matrix) {
        right = o->m_matrix->right;
        forward = o->m_matrix->forward;
    } else {
        // With just a heading h the axes are worked out: a quarter turn gives right (0, 1, 0) and
        // forward (-1, 0, 0).
        const float h = o->m_placement.heading;
        right = CVec3(std::cos(h), std::sin(h), 0.0f);
        forward = CVec3(-std::sin(h), std::cos(h), 0.0f);
    }
    const float axes[6] = {right.x, right.y, right.z, forward.x, forward.y, forward.z};
    // Each axis value is kept in one signed byte, cut towards zero: 0.7071 x 127 = 89.8 becomes
    // 89, and -1 becomes -127.
    for (int32_t i = 0; i < 6; ++i)
        record[12 + i] = static_cast<uint8_t>(static_cast<int8_t>(axes[i] * 127.0f));
    record[24] = o->breakKind;
    PutField(record, 26, o->pickupValue);
    PutField(record, 28, o->savedWord);
    PutField(record, 32, o->m_flags);
    // Health starts at byte 42, which is no multiple of 4, so it has to go through PutField and
    // GetField, not through a float pointer into the record.
    PutField(record, 42, o->health);
    record[46] = o->ownerKind;
    record[47] = o->scriptByte;
    record[48] = o->groundLight;
    // The place in this table is the bit in the saved byte: flag 1 << 18 is entry 2 and is stored
    // as 4. UnpackObject has its own copy, which must keep the same order.
    static constexpr uint32_t kSavedFlags[7] = {1u << 2, 1u << 13, 1u << 18, 1u << 19, 1u << 20, 1u << 21, 1u << 23};
    uint8_t bits = 0;
    for (int32_t i = 0; i < 7; ++i)
        if (o->objectFlags & kSavedFlags[i])
            bits |= static_cast<uint8_t>(1u << i);
    record[49] = bits;
    PutField(record, 50, static_cast<uint16_t>(o->colourModel));
}

void UnpackObject(CObjectEntity* o, const uint8_t* record)
{
    CPlacementMatrix m{};
    m.MakeRotationZ(0.0f);
    CVec3 right, forward;
    right.x = static_cast<int8_t>(record[12]) / 127.0f;
    right.y = static_cast<int8_t>(record[13]) / 127.0f;
    right.z = static_cast<int8_t>(record[14]) / 127.0f;
    forward.x = static_cast<int8_t>(record[15]) / 127.0f;
    forward.y = static_cast<int8_t>(record[16]) / 127.0f;
    forward.z = static_cast<int8_t>(record[17]) / 127.0f;
    // The byte form loses length: 89 / 127 is 0.7008, not 0.7071. Scaling both axes back to length
    // 1 keeps the object from being drawn slightly too small.
    right.MakeUnit();
    forward.MakeUnit();
    m.right = right;
    m.forward = forward;
    // The up axis is not stored, because it follows from the other two: right (1, 0, 0) and
    // forward (0, 1, 0) give up (0, 0, 1).
    m.up = CVec3::Cross(right, forward);
    m.position = GetField<CVec3>(record, 0);
    o->AdoptMatrix(m);
    o->breakKind = record[24];
    o->pickupValue = GetField<uint16_t>(record, 26);
    o->savedWord = GetField<uint32_t>(record, 28);
    o->m_flags = GetField<uint64_t>(record, 32);
    o->health = GetField<float>(record, 42);
    // The saved owner byte at 46 is not read, since SaveObjects writes mission-owned objects and
    // no others.
    o->ownerKind = kMissionCreated;
    o->scriptByte = record[47];
    o->groundLight = record[48];
    static constexpr uint32_t kSavedFlags[7] = {1u << 2, 1u << 13, 1u << 18, 1u << 19, 1u << 20, 1u << 21, 1u << 23};
    for (int32_t i = 0; i < 7; ++i) {
        // Bits are cleared as well as set, so a flag the constructor raised does not outlive a
        // save in which it was down. Object flags outside the table are left alone.
        if (record[49] & (1u << i))
            o->objectFlags |= kSavedFlags[i];
        else
            o->objectFlags &= ~kSavedFlags[i];
    }
    // Stored as 16 unsigned bits and turned back to signed, so -1 goes out as 65535 and returns as
    // -1.
    o->colourModel = static_cast<int16_t>(GetField<uint16_t>(record, 50));
}

// --- mission audio -----------------------------------------------------------------------------------------------

// The four mission-audio slots: the stored position (unset included), the audio id, its bank and sound; the
// reference bytes are written as zeros.
void SaveMissionAudio()
{
    const CScriptSoundEmitter& slots = CAudioSystem::script;
    for (int32_t slot = 0; slot < kMissionAudioSlots; ++slot) {
        // The record starts as zeros, so bytes 12 to 31 and 44 to 47, which no field fills, go out
        // as 0.
        uint8_t record[kMissionAudioRecordSize] = {};
        PutField(record, 0, slots.GetSlotStoredPosition(slot));
        PutField(record, 32, slots.GetSlotAudioId(slot));
        PutField(record, 36, slots.GetSlotBank(slot));
        PutField(record, 40, slots.GetSlotSoundIndex(slot));
        S::Write(record, kMissionAudioRecordSize);
    }
}

// Puts the slots back: each follows no entity and plays nothing until the script plays it.
bool LoadMissionAudio()
{
    for (int32_t slot = 0; slot < kMissionAudioSlots; ++slot) {
        uint8_t record[kMissionAudioRecordSize];
        if (!ReadValue(record, kMissionAudioRecordSize))
            return false;
        // The four offsets have to match those in SaveMissionAudio; the rest of the 48 bytes is
        // read and ignored.
        CAudioSystem::script.RestoreSlot(slot, GetField<CVec3>(record, 0), GetField<int32_t>(record, 32),
                                         GetField<int32_t>(record, 36), GetField<int32_t>(record, 40));
    }
    return true;
}

} // namespace savepools

bool CSaveGame::SavePools() { return savepools::SaveBlock(); }
bool CSaveGame::LoadPools() { return savepools::LoadBlock(); }
bool CSaveGame::WasMissionStateRestored(bool clear) { return savepools::TakeRestored(clear); }
// The caller's buffer must hold the full record, as each packer clears it from end to end before
// filling it: 420 bytes for a ped, 136 for a player, 52 for an object.
void CSaveGame::PackPedRecord(const CPedEntity* ped, uint8_t* record) { savepools::PackPed(ped, record); }
bool CSaveGame::UnpackPedRecord(CPedEntity* ped, const uint8_t* record) { return savepools::UnpackPed(ped, record); }
void CSaveGame::PackPlayerRecord(const CPedEntity* ped, uint8_t* record) { savepools::PackPlayer(ped, record); }
bool CSaveGame::UnpackPlayerRecord(CPedEntity* ped, const uint8_t* record)
{
    return savepools::UnpackPlayer(ped, record);
}
void CSaveGame::PackVehicleRecord(const CVehicleEntity* v, uint8_t* record) { savepools::PackVehicle(v, record); }
void CSaveGame::UnpackVehicleRecord(CVehicleEntity* v, const uint8_t* record) { savepools::UnpackVehicle(v, record); }
void CSaveGame::PackObjectRecord(const CObjectEntity* o, uint8_t* record) { savepools::PackObject(o, record); }
void CSaveGame::UnpackObjectRecord(CObjectEntity* o, const uint8_t* record) { savepools::UnpackObject(o, record); }
