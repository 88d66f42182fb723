/*
 * Checks script handles, the two lists that record what scripts hold, the clean-up at the end of a
 * mission, and the routing of a ped task. A handle carries a slot index in its low 16 bits and a
 * generation above them, so an old handle stops resolving when its slot is handed out again. The
 * mission-end tests fill the static game state with values a mission could leave, call
 * CMissionCleanupList::Process and compare the result with the defaults. Because that state is
 * shared by the whole process, tests clear the tables they depend on first and put back several of
 * the values they change.
 */
#include <gtest/gtest.h>

#include "Code/Core/AttributeZones.h"
#include "Code/Core/EntityPools.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/ai/DecisionTableStore.h"
#include "Code/ai/EventScriptOrder.h"
#include "Code/ai/PedMind.h"
#include "Code/ai/PedSquad.h"
#include "Code/ai/PedSquadOrders.h"
#include "Code/ai/PedTypeRelations.h"
#include "Code/audio/AudioSystem.h"
#include "Code/camera/GameCamera.h"
#include "Code/frontend/SaveGame.h"
#include "Code/gameplay/FireRegistry.h"
#include "Code/gameplay/GangWarManager.h"
#include "Code/gameplay/GarageManager.h"
#include "Code/gameplay/OnscreenCounters.h"
#include "Code/gameplay/TwoPlayerGame.h"
#include "Code/gameplay/StatTracker.h"
#include "Code/gameplay/WantedState.h"
#include "Code/hud/HudDisplay.h"
#include "Code/input/ControlPad.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/paths/CarExitTasks.h"
#include "Code/paths/CarPopulation.h"
#include "Code/paths/CarRecordings.h"
#include "Code/paths/RoadBlocks.h"
#include "Code/paths/RoadNetwork.h"
#include "Code/paths/TrafficControl.h"
#include "Code/peds/PedEntity.h"
#include "Code/peds/PedSpawner.h"
#include "Code/script/MissionCleanupList.h"
#include "Code/script/ScriptEngine.h"
#include "Code/script/ScriptResourceList.h"
#include "Code/tasks/TaskLists.h"
#include "Code/worldfx/FxCore.h"
#include "Code/scene/SgStream.h"
#include "testkit/CarRecordingWriter.h"
#include "testkit/FxTestEffects.h"
#include "testkit/TaskTestWorld.h"

namespace {

using testkit::TaskTestWorld;

// Zeroes the effect and task-sequence slots and squad slot 2, so the next MakeHandle on one of
// these slots gives generation 1. The other handle tables keep what they hold, and tests that read
// them must not assume a generation.
void ClearHandleSlots()
{
    for (CScriptHandleSlot& s : CScriptEngine::effectSlots)
        s = {};
    for (CScriptHandleSlot& s : CScriptEngine::taskSequenceSlots)
        s = {};
    CPedSquad::squadInUse[2] = 0;
    CPedSquad::squadHandleGeneration[2] = 0;
}

// The generation goes from 65534 back to 1, passing over 0 and 65535. A handle with all bits set
// would need generation 65535, so -1 stays free to mean no handle.
TEST(ScriptHandlesTest, GenerationsRunFromOneTo65534AndThenStartAgain)
{
    ClearHandleSlots();
    // For kind 1, MakeHandle does not mark the slot, and HandleToIndex refuses a slot that is not
    // in use.
    CScriptEngine::effectSlots[3].inUse = 1;
    int32_t handle = -1;
    for (int32_t i = 0; i < 65534; ++i)
        handle = CScriptEngine::MakeHandle(3, 1);
    // This is 0xFFFE0003, or -131069 as a signed number: a valid handle can be negative, so
    // validity cannot be judged by its sign.
    EXPECT_EQ(handle, 3 | 65534 << 16);
    EXPECT_EQ(CScriptEngine::HandleToIndex(handle, 1), 3);
    // The call after generation 65534 gives 1 again, making the handle 65536 + 3 = 65539.
    const int32_t wrapped = CScriptEngine::MakeHandle(3, 1);
    EXPECT_EQ(wrapped, 3 | 1 << 16);
    EXPECT_EQ(CScriptEngine::HandleToIndex(handle, 1), -1) << "the older handle is stale";
    EXPECT_EQ(CScriptEngine::HandleToIndex(wrapped, 1), 3);
}

TEST(ScriptHandlesTest, InvalidHandlesGiveNoIndex)
{
    ClearHandleSlots();
    // The slot was cleared, so the generation is 1 and the handle is 65536 + 5 = 65541.
    const int32_t sequence = CScriptEngine::MakeHandle(5, 4);
    EXPECT_EQ(CScriptEngine::taskSequenceSlots[5].inUse, 1) << "kind 4 marks its slot in use";
    const int32_t effect = CScriptEngine::MakeHandle(7, 1);   // kind 1's creator marks the slot itself
    // Each row is a handle, the kind it is looked up as, and the index expected. The first row is
    // the one that resolves. The row for kind 3 uses the same number as the sequence handle, which
    // shows that a handle does not carry its kind: the caller must pass the right one. Index 70
    // lies past the 64 task-sequence slots.
    struct Case {
        int32_t handle, kind, index;
    } cases[] = {
        {sequence, 4, 5},
        {-1, 4, -1},
        {-1, 1, -1},
        {sequence, 9, -1},
        {sequence, 100, -1},
        {sequence + (1 << 16), 4, -1},   // another generation
        {effect, 1, -1},                 // not in use
        {5 | 1 << 16 | 0, 3, -1},        // a slot never used
        {70 | 1 << 16, 4, -1},           // outside the table
    };
    for (const Case& c : cases)
        EXPECT_EQ(CScriptEngine::HandleToIndex(c.handle, c.kind), c.index) << std::hex << c.handle << " kind " << c.kind;
}

// GetHandle reads the slot's present generation and does not advance it. Squad slot 2 is not in
// use here and still gets an answer, so a result other than -1 does not prove that the slot is
// live.
TEST(ScriptHandlesTest, GetHandleAnswersForDecisionTablesAndSquadsOnly)
{
    ClearHandleSlots();
    CPedSquad::squadHandleGeneration[2] = 9;
    // With generation 9 the handle is 9 * 65536 + 2 = 589826.
    EXPECT_EQ(CScriptEngine::GetHandle(2, 8), 2 | 9 << 16);
    // The decision-table store is not reset by ClearHandleSlots, so the expected value is built
    // from its current generation.
    EXPECT_EQ(CScriptEngine::GetHandle(2, 7),
              2 | static_cast<int32_t>(CDecisionTableStore::Instance().slotGeneration[2]) << 16);
    EXPECT_EQ(CScriptEngine::GetHandle(2, 1), -1);
    EXPECT_EQ(CScriptEngine::GetHandle(2, 4), -1);
    // Index 9 is refused for squads, although kind 8 itself is one that GetHandle answers for.
    EXPECT_EQ(CScriptEngine::GetHandle(9, 8), -1);
}

// Remove returns true only when no other thread holds the same id and kind, which tells the caller
// that the resource may be released. The two threads never run: their addresses serve as the
// holders' identities.
TEST(ScriptResourceListTest, OneEntryPerHolderAndTheLastHolderMayRelease)
{
    CScriptResourceList::Init();
    CScriptThread a{}, b{};
    CScriptResourceList::Add(400, 2, &a);
    CScriptResourceList::Add(400, 2, &a);
    int32_t held = 0;
    // A free entry has kind 0, so this counts the entries taken. The second Add by the same holder
    // must not take another.
    for (const CScriptResourceEntry& e : CScriptResourceList::entries)
        held += e.kind != 0;
    EXPECT_EQ(held, 1);
    EXPECT_EQ(CScriptResourceList::entries[CScriptResourceList::kEntries - 1].id, 400) << "the last free entry";
    CScriptResourceList::Add(400, 2, &b);
    EXPECT_TRUE(CScriptResourceList::IsHeld(400, 2));
    EXPECT_FALSE(CScriptResourceList::IsHeld(400, 1)) << "kinds are apart";
    EXPECT_FALSE(CScriptResourceList::Remove(400, 2, &a)) << "b still holds it";
    EXPECT_TRUE(CScriptResourceList::IsHeld(400, 2));
    EXPECT_TRUE(CScriptResourceList::Remove(400, 2, &b));
    EXPECT_FALSE(CScriptResourceList::IsHeld(400, 2));

    // A full list records nothing more.
    for (int32_t i = 0; i < CScriptResourceList::kEntries; ++i)
        CScriptResourceList::Add(i, 1, &a);
    CScriptResourceList::Add(999, 1, &a);
    EXPECT_FALSE(CScriptResourceList::IsHeld(999, 1));
}

// Unlike the resource list, this list keeps duplicates: the same handle and type added twice take
// two entries, and one Remove clears both. Entries are matched on handle and type together, so the
// searchlight with the same number stays.
TEST(MissionCleanupListTest, AddFillsFreeEntriesAndRemoveClearsEveryMatch)
{
    CMissionCleanupList::Init();
    CMissionCleanupList::Add(0x10005, CMissionCleanupList::kEffect);
    CMissionCleanupList::Add(0x10005, CMissionCleanupList::kEffect);
    CMissionCleanupList::Add(0x10005, CMissionCleanupList::kSearchlight);
    EXPECT_EQ(CMissionCleanupList::count, 3);
    CMissionCleanupList::Remove(0x10005, CMissionCleanupList::kEffect);
    EXPECT_EQ(CMissionCleanupList::count, 1);
    // The remaining entry keeps its place at index 2, as removal leaves holes and does not close
    // up the list.
    EXPECT_EQ(CMissionCleanupList::entries[2].type, CMissionCleanupList::kSearchlight);
    CMissionCleanupList::Add(7, CMissionCleanupList::kCheckpoint);
    EXPECT_EQ(CMissionCleanupList::entries[0].type, CMissionCleanupList::kCheckpoint) << "the first free entry";

    // Two entries are taken already, and 80 more are enough to run past the end of the list.
    for (int32_t i = 0; i < 80; ++i)
        CMissionCleanupList::Add(100 + i, CMissionCleanupList::kEffect2d);
    EXPECT_EQ(CMissionCleanupList::count, CMissionCleanupList::kEntries) << "a full list records nothing more";
    // The cast picks the overload that takes a pointer, since a plain null could also be read as a
    // handle.
    CMissionCleanupList::Add(static_cast<const void*>(nullptr), CMissionCleanupList::kPed);
    EXPECT_EQ(CMissionCleanupList::count, CMissionCleanupList::kEntries);
}

// Gives each mission-end test a task world with peds, an empty clean-up list, cleared handle slots
// and an initialised table of script task lists. SetUp stops the test if the world could not be
// built, because the peds depend on it.
class MissionEndTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(world.Ok());
        CMissionCleanupList::Init();
        ClearHandleSlots();
        CScriptTaskListTable::Init();
    }
    TaskTestWorld world;
};

// Process must treat each listed thing by its type. Three peds cover the cases: walker is released
// and told to roam, leaving is released but gets no order because it is being removed, and other
// is taken off the list beforehand and so stays a mission ped.
TEST_F(MissionEndTest, ReleasedPedsRoamAsRandomPedsAndScriptThingsAreFreed)
{
    CPedEntity* walker = world.AddPed(4);
    CPedEntity* leaving = world.AddPed(4);
    CPedEntity* other = world.AddPed(4);
    for (CPedEntity* p : {walker, leaving, other})
        p->SetCreatorKind(PED_CREATOR_MISSION);
    leaving->SetPedFlag(PED_FLAG_THROWN_BY_VEHICLE, true);
    other->m_flags |= ENTITY_FLAG_AT_REST_HARD;   // frozen while its surroundings load
    other->m_flags |= ENTITY_FLAG_AT_REST;
    for (CPedEntity* p : {walker, leaving, other})
        CMissionCleanupList::Add(p, CMissionCleanupList::kPed);

    const int32_t sequence = CScriptEngine::MakeHandle(40, 4);
    CMissionCleanupList::Add(sequence, CMissionCleanupList::kTaskSequence);
    // The squad slot is marked by hand before the handle is made, so that Process finds a live
    // squad to disband.
    CPedSquad::squadInUse[2] = 1;
    const int32_t squad = CScriptEngine::MakeHandle(2, 8);
    CMissionCleanupList::Add(squad, CMissionCleanupList::kSquad);
    CMissionCleanupList::Add(0x30003, CMissionCleanupList::kEffect);   // stale: skipped
    // The effect is a real playing instance, so the test can tell letting it go from destroying it
    // at once.
    testkit::FxTestEffects fx(std::vector<std::string>{"smoke"});
    ASSERT_TRUE(fx.Ok());
    CFxEffectInstance* smoke = gFxCore.CreateEffectByName("smoke", CVec3(0.0f, 0.0f, 0.0f), nullptr, true);
    ASSERT_NE(smoke, nullptr);
    smoke->StartPlaying();
    // Slot and instance are both filled in by hand, as the creator of an effect would do, and the
    // handle is made last.
    CScriptEngine::effectSlots[5].inUse = 1;
    CScriptEngine::effectInstances[5] = smoke;
    const int32_t effect = CScriptEngine::MakeHandle(5, 1);
    CMissionCleanupList::Add(effect, CMissionCleanupList::kEffect);

    // The two relations mention types 25 and 26 from different sides: 25 as a bit in a mask, 26 as
    // the type argument. Process has to clear both forms.
    CPedTypeRelations::AddTypeRelation(4, 7, CPedTypeRelations::TypeBit(25));
    CPedTypeRelations::AddTypeRelation(4, 26, CPedTypeRelations::TypeBit(7));

    auto* object = new CObjectEntity;
    ASSERT_NE(object, nullptr);
    // Owner kind, brain index and flags start away from the values expected after the release, so
    // each change shows.
    object->ownerKind = 2;
    object->brainIndex = 4;
    object->objectFlags = 1u << 7;
    CMissionCleanupList::Add(object, CMissionCleanupList::kObject);
    // The count is global, so the test compares against its value here and not against a fixed
    // number.
    const int16_t temporaries = CObjectEntity::temporaryCount;
    // Two listed peds will be released, so 3 must become 1.
    CPedSpawner::scriptCount = 3;

    // Taking the ped off before Process checks two things at once: the removal itself lifts the
    // frozen flag, and the later clean-up does not touch the ped.
    CMissionCleanupList::Remove(other, CMissionCleanupList::kPed);
    EXPECT_FALSE(other->HasFlag(ENTITY_FLAG_AT_REST_HARD)) << "removal lifts the frozen flag";
    CMissionCleanupList::Process();

    EXPECT_EQ(CMissionCleanupList::count, 0);
    EXPECT_EQ(walker->creatorKind, PED_CREATOR_RANDOM);
    // The queue gives back the base event type, and the cast relies on type 32 being the script
    // order.
    const auto* order = static_cast<const CEventScriptOrder*>(walker->mind->eventQueue.FindByType(32));
    ASSERT_NE(order, nullptr) << "the walker is ordered to roam";
    ASSERT_NE(order->task, nullptr);
    EXPECT_EQ(leaving->creatorKind, PED_CREATOR_RANDOM);
    EXPECT_EQ(leaving->mind->eventQueue.FindByType(32), nullptr) << "a ped being removed gets no order";
    EXPECT_EQ(other->creatorKind, PED_CREATOR_MISSION) << "no longer listed, so not released";
    EXPECT_EQ(CPedSpawner::scriptCount, 1) << "both released peds leave the count, the one being removed too";
    EXPECT_EQ(object->ownerKind, 3) << "a temporary object now";
    // The stored time lies 20,000 seconds ahead of the game clock: at 1000 ms the word would be
    // 20001000.
    EXPECT_EQ(object->savedWord, CFrameClock::gameTimeMs + 20000000u);
    EXPECT_EQ(object->brainIndex, -1);
    EXPECT_EQ(object->objectFlags, 0u);
    EXPECT_EQ(CObjectEntity::temporaryCount, temporaries + 1);
    // The object was made by the test and is deleted here. The two counters are then set by hand,
    // because they are static and would carry over into later tests.
    delete object;
    CObjectEntity::temporaryCount = temporaries;
    CPedSpawner::scriptCount = 0;

    EXPECT_EQ(smoke->killState, 2) << "the mission's effect is let go: it goes once its particles are gone";
    // The effect is still playing although its script slot is already free, so the slot can be
    // reused while the last particles fade.
    EXPECT_EQ(smoke->ReadPlayState(), 1);
    EXPECT_EQ(CScriptEngine::effectSlots[5].inUse, 0);
    EXPECT_EQ(CScriptEngine::effectInstances[5], nullptr);
    EXPECT_EQ(CScriptEngine::taskSequenceSlots[40].inUse, 0);
    EXPECT_EQ(CScriptEngine::HandleToIndex(sequence, 4), -1);
    EXPECT_EQ(CPedSquad::squadInUse[2], 0) << "the squad is disbanded";
    // Only bit 25 is tested in this word, so other relations of type 7 do not matter. For type 26
    // the whole word must be zero.
    EXPECT_EQ(CPedTypeRelations::TypeWord(4, 7) & CPedTypeRelations::TypeBit(25), 0u);
    EXPECT_EQ(CPedTypeRelations::TypeWord(4, 26), 0u);
}

// The first part checks when the end of a mission starts a fade. The second sets a long row of
// switches away from their defaults, runs Process once and expects the defaults back. The last
// part checks the player's safe state with and without a pending replay.
TEST_F(MissionEndTest, TheEndFadesInAndPutsTheMissionsSettingsBack)
{
    CWantedState wanted;
    // The record points at a local object, so the pointer has to be taken out again before the
    // test returns.
    CPlayerRecord::ms_players[0].playerData.wanted = &wanted;
    wanted.sensitivity = 3.0f;
    CControlPad& pad = *CControlPad::ForPlayer(0);
    const uint16_t savedDisable = pad.disableFlags;

    struct Case {
        uint8_t deathState;
        bool fades;
    };
    // The pending fade request is used up in every case, but only death state 0 starts a fade.
    // There the pad flags go from 0x24 to 0x04, as Process clears 0x20 and leaves 0x04 to whoever
    // set it. In the other two cases they stay 0x24.
    for (const Case c : {Case{0, true}, Case{1, false}, Case{2, false}}) {
        SCOPED_TRACE(c.deathState);
        CPlayerRecord::ms_players[0].deathState = c.deathState;
        // The first case leaves the camera fading, so this is reset for each one.
        CGameCamera::fading = false;
        CMissionCleanupList::missionFade = 1;
        pad.disableFlags = 0x20 | 0x04;
        CMissionCleanupList::Process();
        EXPECT_EQ(CMissionCleanupList::missionFade, 0);
        EXPECT_EQ(CGameCamera::fading, c.fades);
        EXPECT_EQ(pad.disableFlags, c.fades ? 0x04 : 0x24) << "only the fade's own bit is lifted";
    }
    CPlayerRecord::ms_players[0].deathState = 0;
    CGameCamera::fading = false;
    pad.disableFlags = savedDisable;

    // Every setting a mission may change, away from its default.
    CScriptEngine::remoteDetonatorDisabled = 1;
    CScriptEngine::remoteRunOverDisabled = 1;
    CScriptEngine::vehicleLightHold = 1;
    // Some defaults are on, so the changed value is 0 here, and likewise for drive-bys, the
    // message passes and the stat messages.
    CScriptEngine::policeResponseOn = 0;
    CPlayerRecord::ms_players[0].weaponsInVehicles = 0;
    CCarPopulation::densityMultiplier = 0.25f;
    CPedSpawner::densityMultiplier = 0.5f;
    CTrafficControl::forcedTrafficModel = 400;
    CScriptEngine::shotHearingRange = 30.0f;
    CAttributeZones::restrictedAreaOff = 1;
    CGangWarManager::allowedZoneCount = 4;
    CFireRegistry::spreadLimit = 5;
    // Setting a load box also switches it on, and it is that switch which the end must turn off.
    CRoadNetwork::SetLoadBox(-10.0f, 10.0f, -10.0f, 10.0f);
    CGameCamera::inCinematicSequence = true;
    scriptFixedViewAvoidance = true;
    COnscreenCounters::timer.variable = 40;
    COnscreenCounters::frozen = 1;
    CHudDisplay::flashingItem = 8;
    CHudDisplay::radarHidden = CHudDisplay::vehicleNameHidden = CHudDisplay::zoneNameHidden = 1;
    CHudDisplay::keepTimersWithStyle4 = 1;
    CScriptEngine::mapPlayerHidden = 1;
    CScriptEngine::crosshairMode = 2;
    CTwoPlayerGame::scriptSwitch = 1;
    // One entry well inside one watch table and entry 15 of the other are used, so a reset that
    // stopped at the first entry would be noticed.
    CScriptEngine::upsideDownWatches[5] = {0x1200, 1500};
    CScriptEngine::vehicleWatches[15].vehicle = 0x1300;
    CScriptEngine::vehicleWatches[15].lastPosition[0] = 12.0f;
    CScriptEngine::vehicleWatches[15].stuck = 1;
    CScriptEngine::briefPass = CScriptEngine::bigMessage4Pass = 0;
    CScriptEngine::playerVehicleHandle = 0x1234;
    CScriptEngine::playerVehicleFlag = 0;
    CStatTracker::messagesOn = 0;
    pad.scriptValue = 9;
    for (uint8_t& lock : pad.scriptLocks)
        lock = 1;
    for (int32_t slot = 0; slot < 4; ++slot)
        CAudioSystem::SetMissionAudioPosition(slot, CVec3(1.0f, 2.0f, 3.0f));
    CRoadBlocks::AddSlot(0, 0, 0, 0, 10, 0, 0);
    // A recording the mission loaded and no vehicle plays.
    const int32_t recording = CCarRecordings::RegisterRecording("carrec7.rrr");
    // The recording is built in memory and read through a memory stream, so the byte vector must
    // stay alive and unchanged until LoadRecording is done.
    std::vector<uint8_t> recordingBytes = testkit::CarRecordingFile(testkit::StraightCarDrive(3, 100, 0, 0, 0, 0.1f));
    SgMemoryArg recordingArg{recordingBytes.data(), static_cast<uint32_t>(recordingBytes.size())};
    SgStream recordingStream;
    ASSERT_TRUE(SgStreamInit(&recordingStream, 0, SG_STREAM_MEMORY, SG_STREAM_READ, &recordingArg));
    CCarRecordings::LoadRecording(&recordingStream, recording, static_cast<int32_t>(recordingBytes.size()));
    // RegisterRecording returned a table index, whereas this query takes the number from the file
    // name, 7.
    ASSERT_TRUE(CCarRecordings::IsRecordingLoaded(7));

    // A respray garage left shut.
    CGarageManager::Init();
    // The result 0 is the garage's index, which the check on ms_garages[0] relies on.
    ASSERT_EQ(CGarageManager::AddGarage(5, "spray", 0, 0.0f, 0.0f, 0.0f, 4.0f, 0.0f, 0.0f, 4.0f, 3.0f), 0);

    // A single call has to undo everything set above.
    CMissionCleanupList::Process();

    EXPECT_EQ(CScriptEngine::remoteDetonatorDisabled, 0);
    EXPECT_EQ(CScriptEngine::remoteRunOverDisabled, 0);
    EXPECT_EQ(CScriptEngine::vehicleLightHold, 0);
    EXPECT_EQ(CScriptEngine::policeResponseOn, 1);
    EXPECT_EQ(CPlayerRecord::ms_players[0].weaponsInVehicles, 1) << "drive-bys allowed again";
    EXPECT_EQ(CCarPopulation::densityMultiplier, 1.0f);
    EXPECT_EQ(CPedSpawner::densityMultiplier, 1.0f);
    EXPECT_EQ(CTrafficControl::forcedTrafficModel, -1);
    EXPECT_EQ(CScriptEngine::shotHearingRange, -1.0f);
    EXPECT_EQ(CAttributeZones::restrictedAreaOff, 0);
    EXPECT_EQ(CGangWarManager::allowedZoneCount, 0);
    EXPECT_EQ(CGarageManager::ms_garages[0].state, CGarage::STATE_OPEN);
    EXPECT_EQ(wanted.sensitivity, 1.0f);
    for (int32_t slot = 0; slot < 4; ++slot)
        EXPECT_EQ(CAudioSystem::GetMissionAudioPosition(slot), nullptr) << "mission audio slot " << slot;
    EXPECT_EQ(CFireRegistry::spreadLimit, 99999) << "not the start value 999999";
    EXPECT_EQ(CRoadBlocks::slots[0].used, 0) << "the road-block slots are freed";
    EXPECT_FALSE(CRoadNetwork::ms_loadBoxOn);
    EXPECT_FALSE(CCarRecordings::IsRecordingLoaded(7)) << "unused recordings are freed";
    // The test's recording was registered in a static table, which is emptied here for later
    // tests.
    CCarRecordings::Init();
    EXPECT_FALSE(CGameCamera::inCinematicSequence) << "the refocus switch";
    EXPECT_FALSE(scriptFixedViewAvoidance);
    EXPECT_EQ(COnscreenCounters::timer.variable, 0u);
    EXPECT_EQ(COnscreenCounters::frozen, 0);
    EXPECT_EQ(CHudDisplay::flashingItem, -1);
    EXPECT_EQ(CHudDisplay::radarHidden + CHudDisplay::vehicleNameHidden + CHudDisplay::zoneNameHidden, 0);
    EXPECT_EQ(CHudDisplay::keepTimersWithStyle4, 0);
    EXPECT_EQ(CScriptEngine::mapPlayerHidden, 0);
    EXPECT_EQ(CScriptEngine::crosshairMode, 0);
    EXPECT_EQ(CTwoPlayerGame::scriptSwitch, 0);
    EXPECT_EQ(CScriptEngine::upsideDownWatches[5].vehicle, -1);
    EXPECT_EQ(CScriptEngine::upsideDownWatches[5].time, 0u);
    EXPECT_EQ(CScriptEngine::vehicleWatches[15].vehicle, -1);
    EXPECT_EQ(CScriptEngine::vehicleWatches[15].lastPosition[0], -5000.0f) << "a free watch's position";
    EXPECT_EQ(CScriptEngine::vehicleWatches[15].stuck, 0);
    EXPECT_EQ(CScriptEngine::briefPass, 1);
    EXPECT_EQ(CScriptEngine::bigMessage4Pass, 1);
    EXPECT_EQ(pad.scriptValue, 0);
    for (uint8_t lock : pad.scriptLocks)
        EXPECT_EQ(lock, 0);
    EXPECT_EQ(CScriptEngine::playerVehicleHandle, -1);
    EXPECT_EQ(CScriptEngine::playerVehicleFlag, 1);
    EXPECT_EQ(CStatTracker::messagesOn, 1);

    // A pending mission replay leaves the player's safe state alone; without one the end lifts it.
    for (const int32_t replay : {1, 0}) {
        SCOPED_TRACE(replay);
        // The pass without a replay comes last, which also leaves the replay word at 0 for the
        // tests that follow.
        CSaveGame::missionReplayWord = replay;
        // The bit is set again on each pass, so the result depends on that pass alone.
        wanted.flags |= 0x4u;
        CMissionCleanupList::Process();
        EXPECT_EQ((wanted.flags & 0x4u) != 0, replay != 0);
    }

    CGarageManager::Init();
    // The local wanted state is about to go out of scope, and the player record must not keep its
    // address.
    CPlayerRecord::ms_players[0].playerData.wanted = nullptr;
}

// GivePedTask picks a destination from the handle: -1 means the open task sequence, a squad
// member's task goes to the squad's orders, and another ped gets a script order in its event
// queue. The test never deletes a task it passes in, so GivePedTask must take ownership on each
// path, including those where nobody receives the task.
TEST_F(MissionEndTest, GivePedTaskRoutesTheTask)
{
    CScriptThread thread{};
    thread.brainKind = 255;
    CPedEntity* ped = world.AddPed(4);
    CPedEntity* busy = world.AddPed(4);
    busy->SetPedFlag(PED_FLAG2_BRAIN_RUNNING, true);
    CPedEntity* member = world.AddPed(4);
    CPedEntity* leader = world.AddPed(4);
    CPedSquad& squad = CPedSquad::squadTable[2];
    CPedSquad::squadInUse[2] = 1;
    // The leader and the member join before the orders are realigned, so that the realignment sees
    // their final slots.
    squad.AppointLeader(leader);
    squad.Enlist(member);
    squad.orders.RealignScriptTasks();   // the member's entries follow its slot

    // No sequence is open: the step is dropped (the sanitiser sees a leak otherwise).
    thread.GivePedTask(-1, new CTaskComplexLeaveAnyCar(0, false, false), 1);
    // An open sequence takes it as a step.
    const int32_t open = CScriptTaskListTable::Open(false);
    ASSERT_GE(open, 0);
    // While a sequence is open, the same call with -1 stores the task as its first step and does
    // not drop it.
    thread.GivePedTask(-1, new CTaskComplexLeaveAnyCar(0, false, false), 1);
    EXPECT_NE(CScriptTaskListTable::Entry(open)->steps[0], nullptr);
    CScriptTaskListTable::Close();

    thread.GivePedTask(CEntityPools::PedHandle(ped), new CTaskComplexLeaveAnyCar(0, false, false), 7);
    const auto* order = static_cast<const CEventScriptOrder*>(ped->mind->eventQueue.FindByType(32));
    ASSERT_NE(order, nullptr);
    EXPECT_EQ(order->orderMode, 3);

    thread.GivePedTask(CEntityPools::PedHandle(busy), new CTaskComplexLeaveAnyCar(0, false, false), 7);
    EXPECT_EQ(busy->mind->eventQueue.FindByType(32), nullptr) << "another thread's brain runs this ped";

    // The task must end up in the squad's orders and not in the member's own queue, so both places
    // are checked.
    thread.GivePedTask(CEntityPools::PedHandle(member), new CTaskComplexLeaveAnyCar(0, false, false), 7);
    ASSERT_NE(squad.orders.ScriptTaskFor(member), nullptr);
    EXPECT_EQ(squad.orders.ScriptTaskFor(member)->GetTypeId(), 714);
    EXPECT_EQ(member->mind->eventQueue.FindByType(32), nullptr);

    // A stale handle: the task is deleted.
    thread.GivePedTask(CEntityPools::PedHandle(ped) ^ 0x7F, new CTaskComplexLeaveAnyCar(0, false, false), 7);
    // The squad table is static while the peds belong to this test's world, so the members are
    // taken out before that world goes away.
    squad.ClearMembers();
    CPedSquad::squadInUse[2] = 0;
}

} // namespace
