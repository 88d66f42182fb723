/*
 * Round-trips the ped, vehicle and object pools through CSaveGame::SavePools and
 * CSaveGame::LoadPools and checks what comes back. The first four tests build a world, note
 * handles, save to a file, empty the world, load, and look entities up again by handle, since the
 * old pointers are dead by then. The last two skip saving and feed bytes straight to the loader,
 * one block well formed and the rest broken in one place each. Much of the state is static (pools,
 * player records, squads, script tables, the stream's failed flag), so the fixture resets it
 * around each test, and a test that touches more static state puts that back itself.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Code/Core/EntityPools.h"
#include "Code/Core/GameApp.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/WorldGrid.h"
#include "Code/ai/DecisionTableStore.h"
#include "Code/ai/PedMind.h"
#include "Code/ai/PedSquad.h"
#include "Code/ai/ScriptTaskStatusTable.h"
#include "Code/audio/AudioSystem.h"
#include "Code/camera/GameCamera.h"
#include "Code/frontend/SaveGame.h"
#include "Code/frontend/SerialStream.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/paths/SeatChangeTasks.h"
#include "Code/peds/PedStats.h"
#include "Code/peds/PlayerPedEntity.h"
#include "Code/peds/StreetPed.h"
#include "Code/scene/ClumpModelDef.h"
#include "Code/scene/ModelDef.h"
#include "Code/script/MissionCleanupList.h"
#include "Code/script/ScriptBrains.h"
#include "Code/script/ScriptEngine.h"
#include "Code/streaming/StreamerState.h"
#include "Code/tasks/SmallTasks.h"
#include "testkit/SaveFileWriter.h"
#include "testkit/SaveStream.h"
#include "testkit/TaskTestWorld.h"
#include "testkit/TempFolders.h"
#include "tests/Code/vehicles/CarTestWorld.h"

namespace {

using S = CSerialStream;
namespace ss = testkit::savestream;

constexpr int32_t kCarModel = 400;
constexpr int32_t kPedModel = 7;
constexpr int32_t kObjectModel = 1500;
constexpr int32_t kStackedModel = 1234;
constexpr int32_t kStackableModel = 3085;
constexpr const char* kFile = "pools.b";

// Pools that hand out exact slots and generations, with a car model, a ped model and object models; the block is
// written to a file of the user folder and read back after the world was emptied.
class SavePoolsTest : public CarTestWorld {
protected:
    // CModelDefStore::ms_models holds raw pointers to this and to objectDefs, so they must be
    // taken out of the store before the fixture dies.
    CPedModelDef pedDef;
    CAtomicModelDef objectDefs[3];
    testkit::TempFolders folders;

    void SetUp() override
    {
        CarTestWorld::SetUp();
        folders.Install();
        Model(kCarModel);
        CModelDefStore::ms_models[kPedModel] = &pedDef;
        const int32_t objectModels[3] = {kObjectModel, kStackedModel, kStackableModel};
        // The bound matches both objectDefs and objectModels; another object model needs all three
        // changed, as well as the lists of models in the loops here and in TearDown.
        for (int32_t i = 0; i < 3; ++i)
            CModelDefStore::ms_models[objectModels[i]] = &objectDefs[i];
        // The same six models are set back to not loaded in TearDown, so the two lists have to
        // stay in step.
        for (int32_t m : {0, kPedModel, kCarModel, kObjectModel, kStackedModel, kStackableModel})
            Streamer().records[m].state = RESSTATE_LOADED;
        for (CPedStats& s : CPedStats::ms_stats)
            s.value2 = 15.0f;
        testkit::ResetPedSquads();
        CScriptTaskStatusTable::Init();
        CMissionCleanupList::Init();
        for (CRunningBrain& b : CScriptBrains::running)
            b = CRunningBrain{};
        // With both switches at 0 a test gets the normal save and load; the mid-mission tests turn
        // on what they need themselves.
        CSaveGame::midMissionSave = CSaveGame::midMissionLoad = 0;
        CSaveGame::missionStateRestored = 0;
        S::syncFlag = false;
        S::failed = false;
    }
    void TearDown() override
    {
        // Comes first because a failed ASSERT leaves a test early, possibly with the stream still
        // open.
        ss::Finish();
        // Entities go before the model definitions they were built from are taken out of the store
        // below.
        EmptyWorld();
        for (int32_t m : {0, kPedModel, kCarModel, kObjectModel, kStackedModel, kStackableModel})
            Streamer().records[m].state = RESSTATE_NOT_LOADED;
        // kCarModel is not in this list because Model put it in the store, not a pointer to one of
        // this fixture's own definitions.
        for (int32_t m : {kPedModel, kObjectModel, kStackedModel, kStackableModel})
            CModelDefStore::ms_models[m] = nullptr;
        testkit::ResetPedSquads();
        CScriptTaskStatusTable::Init();
        CMissionCleanupList::Init();
        CSaveGame::midMissionSave = CSaveGame::midMissionLoad = 0;
        CSaveGame::missionStateRestored = 0;
        S::failed = false;
        CarTestWorld::TearDown();
    }

    // Every ped, vehicle and object taken out of the world and deleted; the player records emptied.
    void EmptyWorld()
    {
        // The tracked references to entities are dropped before anything is deleted, so none is
        // left pointing at a freed entity. References outside the camera's first view and the
        // player records are the test's own job to drop before calling this.
        UntrackRef(CGameCamera::views[0].targetEntity);
        for (CPlayerRecord& r : CPlayerRecord::ms_players) {
            UntrackRef(r.remoteVehicle);
            r.ped = nullptr;
        }
        // Live hands back a copy of the pointers, so deleting entities does not disturb the pool
        // walk. The walk covers the whole pool, and so also reaches entities that LoadPools built
        // and the test never saw.
        for (CVehicleEntity* v : Live<CVehicleEntity>(CEntityPools::ms_vehiclePool, &CEntityPools::VehicleAt)) {
            CWorldGrid::RemoveEntity(v);
            delete v;
        }
        // The list would otherwise keep pointers to cars that have just been deleted.
        m_cars.clear();
        for (CPedEntity* p : Live<CPedEntity>(CEntityPools::ms_pedPool, &CEntityPools::PedAt)) {
            CWorldGrid::RemoveEntity(p);
            delete p;
        }
        for (CObjectEntity* o : Live<CObjectEntity>(CEntityPools::ms_objectPool, &CEntityPools::ObjectAt)) {
            CWorldGrid::RemoveEntity(o);
            delete o;
        }
    }

    // Collects the occupied slots of a pool in slot order; a null pool gives an empty list. The
    // cast is unchecked, so T has to be the class that the pool and the accessor passed in really
    // hold.
    template <class T>
    static std::vector<T*> Live(CEntityPool* pool, CWorldEntity* (*at)(int32_t))
    {
        std::vector<T*> out;
        for (int32_t i = 0; pool && i < pool->m_count; ++i)
            if (CWorldEntity* e = at(i))
                out.push_back(static_cast<T*>(e));
        return out;
    }

    // Moves a pool slot's generation on: n entities are built there and deleted again.
    static void Age(CEntityPool* pool, int32_t slot, int32_t n)
    {
        // Only the flag byte is touched. Its low seven bits are the generation and wrap from 127
        // to 0, while the top bit is kept set so that the slot still counts as free. Example: 0x80
        // moved on 5 times becomes 0x85, and the entity then created there gets generation 6.
        for (int32_t i = 0; i < n; ++i)
            pool->m_flags[slot] = static_cast<uint8_t>(((pool->m_flags[slot] + 1) & 0x7f) | 0x80);
    }

    CPlayerPedEntity* Player(const CVec3& at)
    {
        CPlayerPedEntity* p = CPlayerPedEntity::CreatePlayer(0);
        p->SetModelIndexOnly(kPedModel);
        p->SetPosition(at);
        return p;
    }
    // The creator kind decides the ped's fate: the tests expect a normal save to drop a random
    // ped, and the clean-up list to take mission peds only.
    CPedEntity* Ped(const CVec3& at, uint8_t creator)
    {
        CPedEntity* p = new CStreetPed(4, kPedModel);
        p->SetCreatorKind(creator);
        p->SetPosition(at);
        CWorldGrid::AddEntity(p);
        return p;
    }
    // A source of 2 marks a mission's car, which a normal save keeps; 1 marks a random one, which
    // it keeps only in special cases such as the player driving it. The car is not entered in
    // m_cars, so EmptyWorld finds it through the pool.
    CVehicleEntity* Car(const CVec3& at, uint8_t source)
    {
        CCarEntity* car = new CCarEntity(kCarModel, source, false);
        car->EnsureMatrix();
        car->SetPosition(at);
        CWorldGrid::AddEntity(car);
        return car;
    }
    // Runs the place-in-car task on the spot with no door given, so the ped is the driver as soon
    // as this returns.
    static void Seat(CPedEntity* ped, CVehicleEntity* v)
    {
        CTaskSimplePlaceInCar place(v, nullptr);
        place.Perform(ped);
    }
    CObjectEntity* Object(int32_t model, const CVec3& at, uint8_t owner)
    {
        CObjectEntity* o = CObjectEntity::Create(model);
        o->SetPosition(at);
        o->ownerKind = owner;
        CWorldGrid::AddEntity(o);
        return o;
    }

    // Returns only what SavePools reports; trouble with the file itself shows up as a failed
    // expectation instead. The world is left as it was, so the caller has to empty it before
    // loading.
    bool Save()
    {
        EXPECT_TRUE(ss::StartFileWriting(kFile));
        const bool saved = CSaveGame::SavePools();
        EXPECT_TRUE(ss::FinishFileWriting());
        return saved;
    }
    // The stream is finished whether or not the load worked, so a failed load does not leave it
    // open. S::failed is left alone for the caller to check.
    bool Load()
    {
        EXPECT_TRUE(ss::StartFileReading(kFile));
        const bool loaded = CSaveGame::LoadPools();
        ss::Finish();
        return loaded;
    }
};

// Covers both sides of a normal save's choice. Kept are the player, the random car it drives,
// mission cars and mission objects; dropped are the random ped, the random car parked empty and
// the game's own object.
TEST_F(SavePoolsTest, ANormalSaveKeepsThePlayerItsCarAndTheMissionThingsAtTheirHandles)
{
    // Ageing gives the slots different generations, so a loader that restored the slot number but
    // not the generation would be caught. The player gets slot 0 with generation 6, the ridden car
    // slot 0 with 4, and the parked car slot 1 with 10.
    Age(CEntityPools::ms_pedPool, 0, 5);
    Age(CEntityPools::ms_vehiclePool, 0, 3);
    Age(CEntityPools::ms_vehiclePool, 1, 9);
    CPlayerPedEntity* player = Player(CVec3(10.0f, 20.0f, 3.0f));
    player->armour = 40.0f;
    player->ReceiveWeapon(22, 70);
    CVehicleEntity* ridden = Car(CVec3(11.0f, 20.0f, 3.0f), 1);
    CVehicleEntity* parked = Car(CVec3(30.0f, 0.0f, 3.0f), 1);
    CVehicleEntity* missionCar = Car(CVec3(-5.0f, 7.0f, 3.0f), 2);
    missionCar->health = 512.0f;
    missionCar->colours[1] = 6;
    CPedEntity* walker = Ped(CVec3(1.0f, 1.0f, 3.0f), PED_CREATOR_RANDOM);
    Seat(player, ridden);
    CObjectEntity* crate = Object(kObjectModel, CVec3(2.0f, 3.0f, 4.0f), OBJECT_OWNER_MISSION);
    Object(kObjectModel, CVec3(9.0f, 9.0f, 9.0f), OBJECT_OWNER_GAME);
    // The target is set on the camera itself, but after the load it is looked for in the camera's
    // first view.
    RetargetRef(CGameCamera::targetEntity, static_cast<CWorldEntity*>(ridden));
    CVehicleEntity* toy = Car(CVec3(40.0f, 0.0f, 3.0f), 2);
    CVehicleEntity* trailer = Car(CVec3(14.0f, 20.0f, 3.0f), 2);
    // Controlling a remote vehicle changes the status expected for the car the player sits in,
    // which is checked as 9 after the load.
    RetargetRef(CPlayerRecord::ms_players[0].remoteVehicle, toy);
    RetargetRef(ridden->towed, trailer);
    // Handles are taken while the entities are alive, because after EmptyWorld they are the only
    // way to name them.
    const int32_t toyHandle = CSaveGame::GetVehicleHandle(toy);
    const int32_t trailerHandle = CSaveGame::GetVehicleHandle(trailer);

    const int32_t playerHandle = CSaveGame::GetPedHandle(player);
    const int32_t riddenHandle = CSaveGame::GetVehicleHandle(ridden);
    const int32_t parkedHandle = CSaveGame::GetVehicleHandle(parked);
    const int32_t missionHandle = CSaveGame::GetVehicleHandle(missionCar);
    const int32_t walkerHandle = CSaveGame::GetPedHandle(walker);
    const int32_t crateHandle = CSaveGame::GetObjectHandle(crate);
    const CVec3 playerAt = player->GetPosition();
    EXPECT_EQ(playerHandle & 0x7f, 6) << "the fixture aged the slot";
    ASSERT_TRUE(Save());
    // EmptyWorld clears the target of the first view but not this one, which would otherwise be
    // left on the deleted car.
    UntrackRef(CGameCamera::targetEntity);
    EmptyWorld();

    ASSERT_TRUE(Load());
    EXPECT_FALSE(S::failed);
    CPedEntity* back = CEntityPools::PedFromHandle(playerHandle);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(CPlayerRecord::ms_players[0].ped, back);
    EXPECT_EQ(back->pedType, 0);
    EXPECT_EQ(back->GetPosition(), playerAt);
    EXPECT_EQ(back->armour, 40.0f);
    EXPECT_TRUE(back->HasWeapon(22));
    CVehicleEntity* car = CEntityPools::VehicleFromHandle(riddenHandle);
    ASSERT_NE(car, nullptr);
    EXPECT_EQ(car->driver, back) << "the driver is seated again";
    EXPECT_EQ(CEntityPools::VehicleFromHandle(parkedHandle), nullptr) << "a random car parked empty is not kept";
    CVehicleEntity* mission = CEntityPools::VehicleFromHandle(missionHandle);
    ASSERT_NE(mission, nullptr);
    EXPECT_EQ(mission->health, 512.0f);
    EXPECT_EQ(mission->colours[1], 6);
    EXPECT_EQ(mission->creationSource, 2);
    EXPECT_EQ(mission->GetPosition(), CVec3(-5.0f, 7.0f, 3.0f));
    EXPECT_EQ(CEntityPools::PedFromHandle(walkerHandle), nullptr) << "only the player in a normal save";
    CObjectEntity* object = CEntityPools::ObjectFromHandle(crateHandle);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->ownerKind, OBJECT_OWNER_MISSION);
    EXPECT_EQ(object->GetPosition(), CVec3(2.0f, 3.0f, 4.0f));
    // One object in total shows that the game-owned one was left out, without needing its handle.
    EXPECT_EQ(Live<CObjectEntity>(CEntityPools::ms_objectPool, &CEntityPools::ObjectAt).size(), 1u);
    EXPECT_EQ(CGameCamera::views[0].targetEntity, car) << "the camera's target is put back";
    EXPECT_EQ(CPlayerRecord::ms_players[0].remoteVehicle, CEntityPools::VehicleFromHandle(toyHandle));
    EXPECT_EQ(car->GetStatus(), 9) << "the player's vehicle while a remote vehicle is controlled";
    CVehicleEntity* towed = CEntityPools::VehicleFromHandle(trailerHandle);
    ASSERT_NE(towed, nullptr);
    // The towing link is checked from both ends, since each vehicle holds its own pointer to the
    // other.
    EXPECT_EQ(towed->tower, car);
    EXPECT_EQ(car->towed, towed);
    EXPECT_EQ(towed->GetStatus(), 10);
    EXPECT_EQ(CSaveGame::WasMissionStateRestored(false), false);
}

// With no objects at all the count still has to be written and read back, and an empty section
// must count as success rather than as an error.
TEST_F(SavePoolsTest, AWorldWithoutMissionObjectsSavesAndLoadsACountOfZero)
{
    Player(CVec3(0.0f, 0.0f, 1.0f));
    ASSERT_TRUE(Save());
    EmptyWorld();
    EXPECT_TRUE(Load());
    EXPECT_FALSE(S::failed);
    EXPECT_NE(CPlayerRecord::ms_players[0].ped, nullptr);
}

TEST_F(SavePoolsTest, AMidMissionSaveKeepsEveryPedAndVehicleTheTasksOfSlotsThreeAndFourAndTheSquads)
{
    CSaveGame::midMissionSave = 1;
    CPlayerPedEntity* player = Player(CVec3(0.0f, 0.0f, 1.0f));
    CPedEntity* leader = Ped(CVec3(5.0f, 0.0f, 1.0f), PED_CREATOR_MISSION);
    CPedEntity* follower = Ped(CVec3(6.0f, 0.0f, 1.0f), PED_CREATOR_MISSION);
    CPedEntity* walker = Ped(CVec3(7.0f, 0.0f, 1.0f), PED_CREATOR_RANDOM);
    CVehicleEntity* parked = Car(CVec3(30.0f, 0.0f, 3.0f), 1);
    ASSERT_NE(leader->mind, nullptr);
    // The same kind of task goes into slot 3 and slot 2 of one ped, so that what differs after the
    // load can only come from the slot: the one in 3 returns, the one in 2 does not.
    leader->mind->taskManager.AssignPrimary(new CTaskSimpleTimedWait(4000), 3);
    leader->mind->taskManager.AssignPrimary(new CTaskSimpleTimedWait(1500), 2);
    const int32_t squad = CPedSquad::Allocate();
    ASSERT_GE(squad, 0);
    CPedSquad::squadTable[squad].scriptOwned = 1;
    CPedSquad::squadTable[squad].AppointLeader(leader);
    CPedSquad::squadTable[squad].Enlist(follower);
    const int32_t handles[4] = {CSaveGame::GetPedHandle(player), CSaveGame::GetPedHandle(leader),
                                CSaveGame::GetPedHandle(follower), CSaveGame::GetPedHandle(walker)};
    const int32_t parkedHandle = CSaveGame::GetVehicleHandle(parked);
    // The entry is tied to the task in slot 3, one that survives the load, so its status can be
    // found again as a current primary task.
    CScriptTaskStatusTable::entries[5].SetStartedTask(leader, 1483, leader->mind->taskManager.GetPrimary(3));
    CAudioSystem::script.RestoreSlot(1, CVec3(3.0f, 4.0f, 5.0f), 2105, 147, 105);
    // Slot 2 is attached to a car that is deleted before the load, to show that its audio id comes
    // back while its entity pointer stays null.
    CAudioSystem::script.RestoreSlot(2, CVec3(), 2106, 147, 106);
    CAudioSystem::AttachMissionAudioToVehicle(2, parked);
    CObjectEntity* lamp = Object(kObjectModel, CVec3(1.0f, 1.0f, 1.0f), OBJECT_OWNER_MISSION);
    CScriptBrains::running[4].brain = 2;
    RetargetRef(CScriptBrains::running[4].entity, static_cast<CWorldEntity*>(lamp));
    const int32_t lampHandle = CSaveGame::GetObjectHandle(lamp);
    // The mission's state: its remembered player vehicle, the last random ped, its two-player switches, and the
    // vehicle watches of the clean-up code.
    CScriptEngine::playerVehicleHandle = parkedHandle;
    CScriptEngine::playerVehicleFlag = 0;
    CScriptEngine::lastRandomPed = handles[3];
    CScriptEngine::twoPlayerFrameRate = 1;
    CPlayerRecord::ms_missionOnePlayerEntry = 1;
    CScriptEngine::ClearVehicleWatches();
    CScriptEngine::upsideDownWatches[2] = {parkedHandle, 1500};
    // The four switches alternate true and false, so mixing up two neighbours on the way through
    // the file would show in the checks below.
    CScriptEngine::AddVehicleWatch(parkedHandle, 3000, true, false, true, false, -2, 1.5f);
    CScriptEngine::vehicleWatches[0].stuck = 1;
    CScriptEngine::vehicleWatches[0].lastCheckTime = 777;
    ASSERT_TRUE(Save());
    // From here to EmptyWorld the saved state is wiped or set to other values, such as the vehicle
    // flag from 0 to 1. Without this the checks after the load could pass on values that had
    // simply stayed in memory.
    testkit::ResetPedSquads();
    CScriptTaskStatusTable::Init();
    CAudioSystem::script.Reset();
    // The lamp is about to be deleted, and EmptyWorld does not know about references held by
    // script brains.
    UntrackRef(CScriptBrains::running[4].entity);
    CScriptBrains::running[4].brain = -1;
    CScriptEngine::playerVehicleHandle = CScriptEngine::lastRandomPed = -1;
    CScriptEngine::playerVehicleFlag = 1;
    CScriptEngine::twoPlayerFrameRate = CPlayerRecord::ms_missionOnePlayerEntry = 0;
    CScriptEngine::ClearVehicleWatches();
    EmptyWorld();

    CSaveGame::midMissionLoad = 1;
    ASSERT_TRUE(Load());
    EXPECT_FALSE(S::failed);
    // The order of these two calls matters: passing true reads the flag and clears it, so the
    // second call must see false.
    EXPECT_TRUE(CSaveGame::WasMissionStateRestored(true));
    EXPECT_FALSE(CSaveGame::WasMissionStateRestored(false)) << "cleared when asked to";
    for (int32_t h : handles)
        EXPECT_NE(CEntityPools::PedFromHandle(h), nullptr) << h;
    EXPECT_NE(CEntityPools::VehicleFromHandle(parkedHandle), nullptr) << "every vehicle in a mid-mission save";
    CPedEntity* newLeader = CEntityPools::PedFromHandle(handles[1]);
    ASSERT_NE(newLeader, nullptr);
    ASSERT_NE(newLeader->mind, nullptr);
    const CTask* kept = newLeader->mind->taskManager.GetPrimary(3);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->GetTypeId(), 202);
    EXPECT_EQ(newLeader->mind->taskManager.GetPrimary(2), nullptr) << "slots 0 to 2 are read and dropped";
    ASSERT_EQ(CPedSquad::squadInUse[squad], 1);
    EXPECT_EQ(CPedSquad::squadTable[squad].LeaderPed(), newLeader);
    EXPECT_TRUE(CPedSquad::squadTable[squad].HasFollower(CEntityPools::PedFromHandle(handles[2])));
    EXPECT_EQ(CAudioSystem::script.GetSlotStoredPosition(1), CVec3(3.0f, 4.0f, 5.0f)) << "the mission-audio slot";
    EXPECT_EQ(CAudioSystem::script.GetSlotAudioId(1), 2105);
    EXPECT_EQ(CAudioSystem::script.GetSlotBank(1), 147);
    EXPECT_EQ(CAudioSystem::script.GetSlotSoundIndex(1), 105);
    EXPECT_EQ(CAudioSystem::script.GetSlotAudioId(2), 2106);
    EXPECT_EQ(CAudioSystem::script.slots[2].entity, nullptr) << "no stale reference";
    // TearDown does not reset the audio slots, so it is done here once they have been checked.
    CAudioSystem::script.Reset();
    const CScriptTaskStatusEntry& order = CScriptTaskStatusTable::entries[5];
    EXPECT_EQ(order.commandId, 1483) << "the ped-order record";
    EXPECT_EQ(order.status, CScriptTaskStatusEntry::kCurrentPrimary);
    EXPECT_EQ(order.ped, newLeader);
    EXPECT_TRUE(CScriptTaskStatusTable::entries[6].IsFree());
    EXPECT_EQ(CScriptBrains::running[4].entity, CEntityPools::ObjectFromHandle(lampHandle));
    EXPECT_EQ(CScriptBrains::running[4].brain, 2);

    EXPECT_EQ(CScriptEngine::playerVehicleHandle, parkedHandle);
    EXPECT_EQ(CScriptEngine::playerVehicleFlag, 0);
    EXPECT_EQ(CScriptEngine::lastRandomPed, handles[3]);
    EXPECT_EQ(CScriptEngine::twoPlayerFrameRate, 1);
    EXPECT_EQ(CPlayerRecord::ms_missionOnePlayerEntry, 1);
    EXPECT_EQ(CScriptEngine::upsideDownWatches[2].vehicle, parkedHandle);
    EXPECT_EQ(CScriptEngine::upsideDownWatches[2].time, 1500u);
    EXPECT_EQ(CScriptEngine::upsideDownWatches[0].vehicle, -1);
    const CScriptVehicleWatch& watch = CScriptEngine::vehicleWatches[0];
    EXPECT_EQ(watch.vehicle, parkedHandle);
    EXPECT_EQ(watch.interval, 3000u);
    EXPECT_EQ(watch.lastCheckTime, 777u);
    EXPECT_FLOAT_EQ(watch.radius, 1.5f);
    EXPECT_EQ(watch.stuck, 1);
    EXPECT_EQ(watch.warpEnabled, 1);
    EXPECT_EQ(watch.warpIfStuck, 0);
    EXPECT_EQ(watch.warpIfUpsideDown, 1);
    EXPECT_EQ(watch.warpIfFlagged, 0);
    EXPECT_EQ(watch.warpNodes, -2);
    // The x of 30 is where the parked car was placed; the position comes from the car at load
    // time, so the vehicle has to exist before its watch is restored.
    EXPECT_FLOAT_EQ(watch.lastPosition[0], 30.0f) << "measured from the loaded car";
    EXPECT_EQ(CScriptEngine::vehicleWatches[1].vehicle, -1);
    // These statics are outside what TearDown resets, so they go back to their idle values here
    // for later tests.
    CScriptEngine::ClearVehicleWatches();
    CScriptEngine::playerVehicleHandle = CScriptEngine::lastRandomPed = -1;
    CScriptEngine::playerVehicleFlag = 1;
    CScriptEngine::twoPlayerFrameRate = CPlayerRecord::ms_missionOnePlayerEntry = 0;

    // The fix-up after the load enters the mission's peds and objects in the clean-up list once, beside the
    // vehicles the loader entered; the player and the random ped stay out.
    CGameApp::FixUpAfterMissionLoad();
    // The second call is deliberate: running the fix-up again must not enter anything twice.
    CGameApp::FixUpAfterMissionLoad();
    // Counts matching entries instead of looking for one, so a duplicate gives 2 and fails the
    // checks for exactly 1. The type is compared as well because a ped and an object can have
    // equal handles.
    auto listed = [](int32_t handle, uint8_t type) {
        int32_t n = 0;
        for (const CMissionCleanupEntry& e : CMissionCleanupList::entries)
            n += e.type == type && e.handle == handle ? 1 : 0;
        return n;
    };
    EXPECT_EQ(listed(handles[0], CMissionCleanupList::kPed), 0) << "the player";
    EXPECT_EQ(listed(handles[1], CMissionCleanupList::kPed), 1) << "the leader";
    EXPECT_EQ(listed(handles[2], CMissionCleanupList::kPed), 1) << "the follower";
    EXPECT_EQ(listed(handles[3], CMissionCleanupList::kPed), 0) << "the random ped";
    EXPECT_EQ(listed(lampHandle, CMissionCleanupList::kObject), 1) << "the mission's object";
}

// Two mission objects are stored at one position. Normally the later one stays in the world and
// the earlier one is only taken out of it, but certain models and certain positions let both stay.
TEST_F(SavePoolsTest, ObjectsStoredAtOnePlaceLeaveOnlyTheLaterOneUnlessTheyMayShareIt)
{
    struct Case {
        const char* what;
        int32_t model;
        CVec3 at;
        bool bothStay;
    } cases[] = {
        {"model 1234 at one place", kStackedModel, CVec3(4.0f, 5.0f, 6.0f), false},
        {"model 3085", kStackableModel, CVec3(4.0f, 5.0f, 6.0f), true},
        {"a shared position", kStackedModel, CObjectEntity::kSharedPositions[0], true},
    };
    for (const Case& c : cases) {
        CObjectEntity* first = Object(c.model, c.at, OBJECT_OWNER_MISSION);
        CObjectEntity* second = Object(c.model, c.at, OBJECT_OWNER_MISSION);
        const int32_t firstHandle = CSaveGame::GetObjectHandle(first);
        const int32_t secondHandle = CSaveGame::GetObjectHandle(second);
        ASSERT_TRUE(Save()) << c.what;
        EmptyWorld();
        ASSERT_TRUE(Load()) << c.what;
        CObjectEntity* earlier = CEntityPools::ObjectFromHandle(firstHandle);
        CObjectEntity* later = CEntityPools::ObjectFromHandle(secondHandle);
        // The earlier object keeps its pool slot and so its handle, which means scripts can still
        // look it up; only its sector links tell whether it is in the world.
        ASSERT_NE(earlier, nullptr) << c.what << ": taken out of the world, not deleted";
        ASSERT_NE(later, nullptr) << c.what;
        EXPECT_NE(later->m_sectorLinks, nullptr) << c.what;
        EXPECT_EQ(earlier->m_sectorLinks != nullptr, c.bothStay) << c.what;
        // Clears both objects, including one that is no longer in the world, so the next case
        // starts from an empty pool.
        EmptyWorld();
    }
}

// Builds the block without SavePools, so a mistake made the same way in saving and loading cannot
// cancel itself out.
TEST_F(SavePoolsTest, ABlockInTheFileLayoutPutsEveryEntityAtItsHandle)
{
    namespace sf = testkit::savefile;
    sf::PoolsBlock pools;
    sf::PoolsPed player;
    // A handle is the slot shifted up by eight bits plus the flag byte, whose low seven bits are
    // the generation. Here that is slot 3, generation 2, or 770.
    player.handle = 3 << 8 | 2;
    player.model = kPedModel;
    player.position[0] = 12.0f;
    player.heading = 1.5f;
    player.health = 80.0f;
    player.weaponType = 22;
    player.weaponSlot = 2;
    player.weaponAmmo = 40;
    pools.peds.push_back(player);
    sf::PoolsVehicle car;
    car.handle = 4 << 8 | 9;
    car.model = kCarModel;
    car.position[1] = -8.0f;
    // The driver is given by handle, which works because peds come before vehicles in the block
    // and already exist when the car is read.
    car.driver = player.handle;
    car.health = 700.0f;
    pools.vehicles.push_back(car);
    // The kind tells which pool the camera's handle belongs to; 3 means a ped.
    pools.cameraKind = 3;
    pools.cameraHandle = player.handle;
    sf::PoolsObject object;
    object.handle = 7 << 8 | 1;
    object.model = kObjectModel;
    object.position[2] = 2.5f;
    pools.objects.push_back(object);
    std::vector<uint8_t> bytes;
    // Build returns separate values; they are joined in order, without padding, into the byte run
    // the loader reads.
    for (const sf::Value& v : pools.Build())
        bytes.insert(bytes.end(), v.begin(), v.end());

    ss::StartReading(bytes);
    ASSERT_TRUE(CSaveGame::LoadPools());
    // Reading the exact length shows that no section was skipped or left half read, which the
    // entity checks alone could miss.
    EXPECT_EQ(ss::Consumed(), bytes.size());
    ss::Finish();
    CPedEntity* ped = CEntityPools::PedFromHandle(player.handle);
    ASSERT_NE(ped, nullptr);
    EXPECT_EQ(CPlayerRecord::ms_players[0].ped, ped);
    EXPECT_EQ(ped->GetPosition().x, 12.0f);
    EXPECT_FLOAT_EQ(ped->heading, 1.5f);
    EXPECT_EQ(ped->health, 80.0f);
    EXPECT_EQ(ped->creatorKind, PED_CREATOR_MISSION);
    EXPECT_EQ(ped->currentSlot, 2);
    ASSERT_TRUE(ped->HasWeapon(22));
    EXPECT_EQ(ped->weapons[CPedEntity::SlotForWeaponType(22)].ammoTotal, 40);
    CVehicleEntity* v = CEntityPools::VehicleFromHandle(car.handle);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->GetPosition().y, -8.0f);
    EXPECT_EQ(v->health, 700.0f);
    EXPECT_EQ(v->driver, ped);
    EXPECT_EQ(CGameCamera::views[0].targetEntity, ped);
    CObjectEntity* o = CEntityPools::ObjectFromHandle(object.handle);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->GetPosition().z, 2.5f);
}

// A block written by hand: ped, vehicle and object sections with the values given.
struct HandBlock {
    // Collects the raw bytes of a block. The writers return the block itself so that calls can be
    // chained, and they check nothing, which is what lets a test write values the loader must
    // refuse.
    std::vector<uint8_t> bytes;
    // Appends the value's bytes in the machine's own order. The width written is the size of T, so
    // callers name the type outright: Put<int32_t>(0) adds four bytes and Put<uint8_t>(0) only
    // one.
    template <class T>
    HandBlock& Put(T v)
    {
        const auto* b = reinterpret_cast<const uint8_t*>(&v);
        bytes.insert(bytes.end(), b, b + sizeof v);
        return *this;
    }
    HandBlock& Zeros(size_t n)
    {
        bytes.insert(bytes.end(), n, 0);
        return *this;
    }
    // No vehicles, and the three references empty.
    HandBlock& NoVehicles() { return Put<int32_t>(0).Put<int32_t>(-1).Put<int32_t>(0).Put<int32_t>(-1); }
    // Writes a 198-byte vehicle: 10 bytes of handle, 16-bit model and size word, 128 of record, 24
    // of damage, the driver, then eight empty passenger handles. The size word does not change how
    // much is written, so a wrong size is the only thing off in that case.
    HandBlock& Vehicle(int32_t handle, int32_t sizeWord, int32_t driver)
    {
        Put<int32_t>(handle).Put<int16_t>(kCarModel).Put<int32_t>(sizeWord).Zeros(128);
        Zeros(24);   // the car's damage state
        Put<int32_t>(driver);
        for (int32_t i = 0; i < 8; ++i)
            Put<int32_t>(-1);
        return *this;
    }
    // Takes 64 bytes: three 32-bit words and a 52-byte record. Unlike a vehicle's, the model here
    // is a full 32-bit word.
    HandBlock& Object(int32_t handle, int32_t sizeWord)
    {
        return Put<int32_t>(handle).Put<int32_t>(kObjectModel).Put<int32_t>(sizeWord).Zeros(52);
    }
    // One street ped's head: handle, model and type.
    HandBlock& PedHead(int32_t handle, int32_t model = kPedModel)
    {
        // Stops before the size word, so callers add the size and the record themselves and can
        // spoil either.
        return Put<int32_t>(handle).Put<int32_t>(model).Put<int32_t>(4);
    }
};

// Each block goes wrong at one point, and the load must return false and raise the stream's failed
// flag.
TEST_F(SavePoolsTest, AHostileBlockFailsTheLoadCleanly)
{
    struct Case {
        const char* what;
        HandBlock block;
    };
    std::vector<Case> cases;
    // Put returns a reference to the temporary block; the Case copies it within the same
    // statement, before the temporary is gone.
    cases.push_back({"ped count -1", HandBlock().Put<int32_t>(-1)});
    cases.push_back({"more peds than the pool", HandBlock().Put<int32_t>(141)});
    // Slots are counted from 0, so 140 << 8 names slot 140, just past a pool of 140 peds.
    cases.push_back({"ped handle past the pool", HandBlock().Put<int32_t>(1).PedHead(140 << 8)});
    cases.push_back({"ped record size 419", HandBlock().Put<int32_t>(1).PedHead(3 << 8).Put<int32_t>(419).Zeros(419)});
    cases.push_back({"ped model past the models", HandBlock().Put<int32_t>(1).PedHead(3 << 8, 20000)});
    {
        HandBlock b;
        // Places the bad byte at offset 389 of the ped record: 389 zeros, 1 byte and 30 zeros make
        // up the 420 the size word promises, so the size itself is in order.
        b.Put<int32_t>(1).PedHead(3 << 8).Put<int32_t>(420).Zeros(389);
        b.Put<uint8_t>(13).Zeros(30);   // weapon slot 13
        cases.push_back({"current weapon slot 13", b});
    }
    {
        HandBlock b;
        // The marker word sits at offset 392: 392 zeros, 4 bytes and 24 zeros again come to 420.
        b.Put<int32_t>(1).PedHead(3 << 8).Put<int32_t>(420).Zeros(392);
        b.Put<int32_t>(455).Zeros(24);
        cases.push_back({"marker slot 455", b});
    }
    {
        HandBlock b;
        b.Put<int32_t>(2);
        // The first ped takes slot 3, so the second one asks for a slot already in use.
        for (int32_t i = 0; i < 2; ++i)
            b.PedHead(3 << 8).Put<int32_t>(420).Zeros(420);
        cases.push_back({"one ped handle twice", b});
    }
    cases.push_back({"vehicle count 111", HandBlock().Put<int32_t>(0).Put<int32_t>(111)});
    cases.push_back(
        {"vehicle handle past the pool", HandBlock().Put<int32_t>(0).Put<int32_t>(1).Put<int32_t>(110 << 8)});
    cases.push_back({"vehicle record size 127", HandBlock().Put<int32_t>(0).Put<int32_t>(1).Vehicle(2 << 8, 127, -1)});
    cases.push_back(
        {"driver handle past the pool", HandBlock().Put<int32_t>(0).Put<int32_t>(1).Vehicle(2 << 8, 128, 200 << 8)});
    cases.push_back(
        {"remote vehicle past the pool", HandBlock().Put<int32_t>(0).Put<int32_t>(0).Put<int32_t>(500 << 8)});
    // The words after the vehicle count are the remote vehicle, the camera's kind and the camera's
    // handle; kind 3 sends the -7 to the ped pool.
    cases.push_back({"camera target ped handle -7",
                     HandBlock().Put<int32_t>(0).Put<int32_t>(0).Put<int32_t>(-1).Put<int32_t>(3).Put<int32_t>(-7)});
    cases.push_back({"object count 301", HandBlock().Put<int32_t>(0).NoVehicles().Put<int32_t>(301)});
    cases.push_back(
        {"object record size 51", HandBlock().Put<int32_t>(0).NoVehicles().Put<int32_t>(1).Object(4 << 8, 51)});
    cases.push_back(
        {"object handle past the pool", HandBlock().Put<int32_t>(0).NoVehicles().Put<int32_t>(1).Object(350 << 8, 52)});
    cases.push_back(
        {"a block cut short", HandBlock().Put<int32_t>(0).NoVehicles().Put<int32_t>(1).Put<int32_t>(4 << 8)});

    for (const Case& c : cases) {
        // The flag is cleared for each case, or a failure left from the one before would satisfy
        // the check below.
        S::failed = false;
        ss::StartReading(c.block.bytes);
        EXPECT_FALSE(CSaveGame::LoadPools()) << c.what;
        EXPECT_TRUE(S::failed) << c.what << ": the block's loading error";
        ss::Finish();
        // A block may be refused only after some of its entities were built, as with the ped
        // handle used twice, so leftovers are removed before the next case.
        EmptyWorld();
    }

    // A mid-mission block with a squad whose default allocator is out of range.
    CSaveGame::midMissionLoad = 1;
    HandBlock squad;
    squad.Put<int32_t>(0).NoVehicles().Put<int32_t>(0);   // no peds, so no task managers
    squad.Put<uint8_t>(1).Zeros(7).Zeros(8);
    squad.Put<int32_t>(-1).Put<uint8_t>(1).Put<int32_t>(6).Put<int32_t>(-1);
    for (int32_t i = 0; i < 8; ++i)
        squad.Put<int32_t>(-1);
    // Needed again here because the last case of the loop left the flag set.
    S::failed = false;
    ss::StartReading(squad.bytes);
    EXPECT_FALSE(CSaveGame::LoadPools()) << "allocator 6";
    EXPECT_TRUE(S::failed);
    ss::Finish();
}

} // namespace
