/*
 * Tests the choice of ped and car models, the creation of peds and the targets that steer the
 * street population. The code under test keeps its state in static members, so the fixtures put
 * models, zone, weather and cheat flags in place before a test and clear them afterwards. Fake
 * model definitions live inside the fixtures and are entered by id into the global model table,
 * where the choosers find them. Random behaviour is checked either under a fixed seed or by
 * counting outcomes over a run of seeds, with loose bounds in place of exact figures. Tests that
 * change a static outside the fixture's care put it back themselves.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "Code/Core/CurrentArea.h"
#include "Code/Core/MobileSettings.h"
#include "Code/Core/TimeOfDay.h"
#include "Code/Core/ZoneMap.h"
#include "Code/gameplay/CheatCodes.h"
#include "Code/peds/GangInfo.h"
#include "Code/peds/PedModelGroups.h"
#include "Code/peds/PedSpawner.h"
#include "Code/peds/PolicePed.h"
#include "Code/peds/RescuePed.h"
#include "Code/peds/StreetPed.h"
#include "Code/scene/ModelDef.h"
#include "Code/scene/VehicleModelDef.h"
#include "Code/script/ScriptEngine.h"
#include "Code/streaming/ModelGroups.h"
#include "Code/streaming/PopulationCycle.h"
#include "Code/streaming/ResourceStreamer.h"
#include "Code/streaming/StreamerState.h"
#include "Code/tasks/PedTaskManager.h"
#include "Code/worldfx/WeatherSystem.h"
#include "Code/gameplay/RestrictedAreas.h"
#include "Code/camera/GameCamera.h"
#include "Code/tasks/RoamTasks.h"
#include "Code/tasks/HoldObjectTasks.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/ai/EventTypes.h"
#include "Code/ai/PedMind.h"
#include "tests/Code/paths/RoadFixture.h"
#include "tests/Code/peds/PedTestWorld.h"

namespace {

// Fake ped models for the eight population slots: id, ped type, statistics type.
struct FakePed {
    int32_t id;
    uint32_t type;
    uint32_t stats;
};

// The definitions and the zone are members, and the static tables hold plain pointers to them.
// TearDown therefore has to take those pointers out before the fixture object dies.
class PedSpawnerTest : public ::testing::Test, public PedTestWorld {
protected:
    CPedModelDef fakes[8];
    int32_t fakeIds[8] = {};
    // Number of places taken in fakes and fakeIds. It doubles as the population slot of the next
    // registered model, so fakes[0] is the first model a test adds.
    int32_t fakeCount = 0;
    CPedModelDef fallback;
    CZoneInfo zone{};

    void SetUp() override
    {
        // The world comes first, as the lines below write into the state it stands on; TearDown
        // mirrors this and takes the world down last.
        SetUpWorld();
        CCheatCodes::Reset();
        CPedSpawner::Init();
        CPedModelGroups::Clear();
        // An empty zone record rather than none: outdoors, a null record rules out every
        // candidate. Tests fill in densities or flags through the zone member.
        CPedSpawner::zoneRecord = &zone;
        CPedSpawner::zoneType = 0;
        CPedSpawner::timeSlot = 0;
        CPedSpawner::weekend = 0;
        CPedSpawner::townVariant = 0;
        currentArea = 0;
        CWeatherSystem::rain = 0.0f;
        // Id 7 is the answer of a choice that finds no candidate and may not fail, so it needs a
        // definition behind it.
        CModelDefStore::ms_models[7] = &fallback;
        // With all eight slots at -1, a test sees just the models it registers itself.
        for (int32_t s = 0; s < 8; ++s)
            CResourceStreamer::SetStreamedPedModel(s, -1);
    }
    void TearDown() override
    {
        for (int32_t s = 0; s < 8; ++s)
            CResourceStreamer::SetStreamedPedModel(s, -1);
        // Goes by fakeCount, so only ids that Model entered are touched; the other fakeIds are
        // still 0 and would hit record 0.
        for (int32_t i = 0; i < fakeCount; ++i) {
            Streamer().records[fakeIds[i]].state = RESSTATE_NOT_LOADED;
            CModelDefStore::ms_models[fakeIds[i]] = nullptr;
        }
        CModelDefStore::ms_models[7] = nullptr;
        CPedSpawner::zoneRecord = nullptr;
        CPedSpawner::zoneType = -1;
        CPedModelGroups::Clear();
        // The cycle table is static and the target test writes densities into it, which would
        // otherwise carry over into the next test.
        std::memset(CPopulationCycle::values, 0, sizeof CPopulationCycle::values);
        currentArea = 0;
        CWeatherSystem::rain = 0.0f;
        CCheatCodes::Reset();
        TearDownWorld();
    }

    // Registers a loaded ped model in the next population slot.
    int32_t Model(int32_t id, uint32_t type, uint32_t stats = 20, uint16_t instances = 0, bool loaded = true)
    {
        // Slot, definition and id share this one index. A test can call Model at most eight times,
        // since the arrays have eight places and the count is not checked here.
        const int32_t i = fakeCount++;
        CPedModelDef& def = fakes[i];
        def.pedType = type;
        def.pedStats = stats;
        // The choosers read the reference count as the number of peds already using the model, so
        // this sets how worn a candidate looks without creating peds.
        def.refCount = instances;
        fakeIds[i] = id;
        CModelDefStore::ms_models[id] = &def;
        // An unloaded model is still entered in its slot, which lets a test show that the load
        // state, and not a missing entry, rules it out.
        Streamer().records[id].state = loaded ? RESSTATE_LOADED : RESSTATE_NOT_LOADED;
        CResourceStreamer::SetStreamedPedModel(i, id);
        return id;
    }
    // Shorthand for a choice with no restriction on kind. With fail true an empty result is -1,
    // with fail false it is the fallback id 7.
    static int32_t Choose(bool fail)
    {
        return CPedSpawner::ChooseModel(false, false, -1, -1, -1, false, fail, false, nullptr);
    }
};

// ---- Model id lists ----

class ModelIdListTest : public ::testing::Test {
protected:
    // The four cars take the ids 600 to 603, so cars[i] always belongs to kFirst + i.
    static constexpr int32_t kFirst = 600;
    CVehicleModelDef cars[4];
    void SetUp() override
    {
        for (int32_t i = 0; i < 4; ++i) {
            CModelDefStore::ms_models[kFirst + i] = &cars[i];
            // All four start unloaded; a test that needs a loaded car marks it itself.
            Streamer().records[kFirst + i].state = RESSTATE_NOT_LOADED;
        }
        // A fixed seed makes the draws below repeat exactly from run to run.
        GameRandomSeed(5);
    }
    void TearDown() override
    {
        for (int32_t i = 0; i < 4; ++i)
            CModelDefStore::ms_models[kFirst + i] = nullptr;
    }
};

TEST_F(ModelIdListTest, AddAndRemoveKeepTheFilledEntriesInFront)
{
    CModelIdList list;
    list.Clear();
    for (int32_t i = 0; i < CModelIdList::kSize; ++i)
        list.Add(100 + i);
    // The loop has filled every place, so this id must be dropped without overwriting the last
    // entry.
    list.Add(999);
    EXPECT_EQ(list.Count(), CModelIdList::kSize);
    EXPECT_EQ(list.Get(CModelIdList::kSize - 1), 100 + CModelIdList::kSize - 1) << "a full list takes nothing";
    list.Remove(999);
    EXPECT_EQ(list.Count(), CModelIdList::kSize) << "an absent id changes nothing";
    // Id 105 sits at index 5. The entries behind it move down by one, so 106 takes index 5 and the
    // freed last place reads -1.
    list.Remove(105);
    EXPECT_EQ(list.Count(), CModelIdList::kSize - 1);
    EXPECT_EQ(list.Get(5), 106);
    EXPECT_EQ(list.Get(CModelIdList::kSize - 1), -1);

    // Removing the sole entry is the edge case where nothing is left to move down.
    CModelIdList one;
    one.Clear();
    one.Add(7);
    one.Remove(7);
    EXPECT_EQ(one.Count(), 0);
}

TEST_F(ModelIdListTest, PickWeightedFollowsFrequenciesAndRefusals)
{
    CModelIdList list;
    list.Clear();
    for (int32_t i = 0; i < 4; ++i)
        list.Add(kFirst + i);
    EXPECT_EQ(list.PickWeighted(false, false), -1) << "every frequency 0";

    // Only entries with a weight are drawn when the zero-weight entries are not in front.
    CModelIdList weighted;
    // Two entries with frequencies 10 and 30. Both must turn up in fifty draws, which shows that
    // the heavier one does not shut out the lighter.
    weighted.Clear();
    weighted.Add(kFirst + 1);
    weighted.Add(kFirst + 3);
    cars[1].frequency = 10;
    cars[1].vehicleClass = 5;
    cars[3].frequency = 30;
    cars[3].vehicleClass = 1;
    std::set<int32_t> drawn;
    for (int32_t i = 0; i < 50; ++i)
        drawn.insert(weighted.PickWeighted(false, false));
    EXPECT_EQ(drawn, (std::set<int32_t>{kFirst + 1, kFirst + 3}));
    // Class 5 is refused under the second flag, which leaves just the class 1 car at kFirst + 3.
    for (int32_t i = 0; i < 20; ++i)
        EXPECT_EQ(weighted.PickWeighted(false, true), kFirst + 3) << "road classes only";
    // Replaces the four-entry list, so the refusals below are tested on entries that all have a
    // weight.
    list = weighted;

    // Common models are refused with avoid common; ten refusals give -1.
    cars[1].refCount = 3;
    // With counts of 3 and 5 both cars are too common and the draw gives up. The same counts pass
    // once the first flag is off, as the second check shows.
    cars[3].refCount = 5;
    EXPECT_EQ(list.PickWeighted(true, false), -1);
    EXPECT_GE(list.PickWeighted(false, false), 0);
    // A loaded model linked into one of the streamer's lists is refused as well.
    cars[1].refCount = cars[3].refCount = 0;
    // Both conditions are needed for this refusal: the record is loaded and its next link is not
    // -1. They are undone afterwards, so that the loop below tests the script's lists alone.
    Streamer().records[kFirst + 3].state = RESSTATE_LOADED;
    Streamer().records[kFirst + 3].next = 4;
    for (int32_t i = 0; i < 20; ++i)
        EXPECT_NE(list.PickWeighted(false, false), kFirst + 3);
    Streamer().records[kFirst + 3].state = RESSTATE_NOT_LOADED;
    Streamer().records[kFirst + 3].next = -1;

    // The mission script's two model lists hold models back from every draw.
    for (int32_t* held : {&CScriptEngine::suppressedModels[5], &CScriptEngine::suppressedModels2[7]}) {
        *held = kFirst + 3;
        std::set<int32_t> drawn;
        for (int32_t i = 0; i < 20; ++i)
            drawn.insert(list.PickWeighted(false, false));
        // Checks single ids and not the whole set, because a draw that meets ten refusals in a row
        // adds -1 to it.
        EXPECT_EQ(drawn.count(kFirst + 3), 0u);
        EXPECT_EQ(drawn.count(kFirst + 1), 1u);
        *held = -1;
    }
}

TEST_F(ModelIdListTest, GroupAndRandomCarPicksDrawLoadedModels)
{
    for (int32_t i = 0; i < 4; ++i)
        cars[i].frequency = 10;
    cars[0].vehicleClass = 5;   // big: skipped by the last fallback
    CCarModelGroups::groups[5].Clear();
    CCarModelGroups::groups[5].Add(kFirst);
    CCarModelGroups::groups[5].Add(kFirst + 1);
    EXPECT_EQ(CModelIdList::PickFromGroup(5), -1) << "nothing of the group is loaded";
    // One loaded car out of two makes the result certain, whatever the random draw.
    Streamer().records[kFirst + 1].state = RESSTATE_LOADED;
    for (int32_t i = 0; i < 10; ++i) {
        EXPECT_EQ(CModelIdList::PickFromGroup(5), kFirst + 1);
        EXPECT_EQ(CModelIdList::PickRandomCarModel(), kFirst + 1) << "group 5 lies among groups 0..9";
    }
    // Without a loaded model in groups 0..9: the first loaded car that is not big, a moped or a motorbike.
    Streamer().records[kFirst + 1].state = RESSTATE_NOT_LOADED;
    // Being in this list is enough for the fallback: the record of kFirst + 2 still reads not
    // loaded, and the pick returns it. The class 5 car in front of it is passed over.
    CModelGroups::classifiedCars.Clear();
    CModelGroups::classifiedCars.Add(kFirst);
    CModelGroups::classifiedCars.Add(kFirst + 2);
    EXPECT_EQ(CModelIdList::PickRandomCarModel(), kFirst + 2);
    // Both lists are static and outlive the test, so they are emptied by hand.
    CModelGroups::classifiedCars.Clear();
    CCarModelGroups::groups[5].Clear();
}

TEST_F(ModelIdListTest, SortAndLeastUsedUsePriorityAndInstances)
{
    CModelIdList list;
    list.Clear();
    for (int32_t i = 0; i < 4; ++i)
        list.Add(kFirst + i);
    // Sorted by falling priority this gives 601, 602, 603, 600. Cars 601 and 602 share priority 3
    // and must keep the order in which they were added.
    const int8_t priorities[4] = {1, 3, 3, 2};
    const uint16_t instances[4] = {2, 1, 4, 1};
    for (int32_t i = 0; i < 4; ++i) {
        cars[i].priority = priorities[i];
        cars[i].refCount = instances[i];
    }
    list.SortByPriority();
    EXPECT_EQ(list.Get(0), kFirst + 1);
    EXPECT_EQ(list.Get(1), kFirst + 2) << "stable among equals";
    EXPECT_EQ(list.Get(2), kFirst + 3);
    EXPECT_EQ(list.Get(3), kFirst + 0);
    // Cars 601 and 603 both have one instance, the lowest count. Their priorities are 3 and 2, so
    // 603 is taken.
    EXPECT_EQ(list.FindLeastUsed(5), kFirst + 3) << "ties go to the smaller priority";
    // Car 600 has priority 1 itself, yet it is not offered in place of 603.
    EXPECT_EQ(list.FindLeastUsed(1), -1) << "the limit is below its priority";
}

// ---- Model choice ----

TEST_F(PedSpawnerTest, ChooseModelFallsBackOrFails)
{
    EXPECT_EQ(Choose(false), 7);
    EXPECT_EQ(Choose(true), -1);
    Model(201, 4, 20, 0, false);
    EXPECT_EQ(Choose(false), 7) << "an unloaded model is no candidate";
    // The new model is loaded and unused, so the missing zone record is the only thing left to
    // refuse it.
    CPedSpawner::zoneRecord = nullptr;
    Model(202, 4);
    EXPECT_EQ(Choose(true), -1) << "no zone record: nothing is allowed outside";
}

TEST_F(PedSpawnerTest, ChooseModelPrefersTheLeastUsedAndStopsAtThePassLimit)
{
    // The passes let in more used models step by step. Model 202 with one instance is reached
    // before 201 with three, although 201 sits in the earlier slot.
    Model(201, 4, 20, 3);
    Model(202, 5, 20, 1);
    EXPECT_EQ(Choose(true), 202);
    // Now both models have three instances, which passes 0 to 2 do not reach. With seven passes
    // both qualify and the earlier slot, 201, wins.
    fakes[1].refCount = 3;
    EXPECT_EQ(Choose(true), -1) << "passes 0 to 2 only while failing with -1";
    EXPECT_EQ(Choose(false), 201) << "seven passes otherwise";
    currentArea = 3;
    // The higher pass limit depends on both values: an area other than 0 and a large enough ped
    // limit for the interior.
    CPedSpawner::interiorMaxPeds = 25;
    EXPECT_EQ(Choose(true), 201) << "a big interior raises the passes to 5";
}

TEST_F(PedSpawnerTest, ChooseModelFiltersByKindRainAndInterior)
{
    Model(201, 4, 38);      // beach man
    Model(202, 5, 20);
    Model(203, 6, 20);      // police
    Model(204, 17, 20);     // dealer
    // Just the first model carries this bit, so it is the one that remains when the sixth argument
    // is set below.
    fakes[0].firstMask = 1u << 12;
    // The first flag asks for a man and the second for a woman. In the next call the fourth
    // argument names a model to leave out, so 201 gives way to 202.
    EXPECT_EQ(CPedSpawner::ChooseModel(true, false, -1, -1, -1, false, true, false, nullptr), 201);
    EXPECT_EQ(CPedSpawner::ChooseModel(false, true, -1, -1, -1, false, true, false, nullptr), 202);
    EXPECT_EQ(CPedSpawner::ChooseModel(false, false, -1, 201, -1, false, true, false, nullptr), 202);
    EXPECT_EQ(CPedSpawner::ChooseModel(false, false, -1, -1, -1, true, true, false, nullptr), 201);
    // Model 201 is the only man and has statistics type 38, which is refused in rain, so a choice
    // limited to men comes back empty.
    CWeatherSystem::rain = 0.1f;
    EXPECT_EQ(CPedSpawner::ChooseModel(true, false, -1, -1, -1, false, true, false, nullptr), -1) << "rain";
    CWeatherSystem::rain = 0.0f;
    fakes[1].refCount = 1;
    currentArea = 2;
    EXPECT_EQ(Choose(true), 201) << "in an interior, types 6..22 are out";
    // Models 203 and 204 still have no instances and would beat 202 with its one. That 202 wins
    // shows their types are barred indoors and not merely ranked lower.
    fakes[0].refCount = 2;
    EXPECT_EQ(Choose(true), 202);
}

TEST(PedModelRulesTest, AttractorNamesAndStatsPairing)
{
    CPedModelDef cop, woman, man;
    cop.pedType = 6;
    woman.pedType = 5;
    man.pedType = 4;
    CModelDefStore::ms_models[280] = &cop;
    CModelDefStore::ms_models[87] = &woman;
    CModelDefStore::ms_models[12] = &man;
    // One definition stands under two ids, so the ids 12 and 27 are the same kind of ped to any
    // rule that looks at the type.
    CModelDefStore::ms_models[27] = &man;
    struct Case {
        int32_t model;
        const char* name;
        bool ok;
    };
    // Police pass with no name or with "copsit" and fail on the others, even on an unknown name
    // that a man passes. A null name suits both kinds tried here.
    const Case cases[] = {
        {12, nullptr, true},  {280, nullptr, true},  {280, "copsit", true},  {12, "BROWSE", false},
        {280, "DANCER", false}, {12, "DANCER", true},  {87, "DANCER", false}, {27, "BARGUY", false},
        {12, "PEDSLOT", true}, {87, "STRIPW", true},  {12, "STRIPW", false}, {87, "STRIPM", false},
        {12, "STRIPM", true},  {12, "ANYTHING", true}, {280, "ANYTHING", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CPedSpawner::IsAttractorModelSuitable(c.model, c.name), c.ok)
            << c.model << " " << (c.name ? c.name : "-");
    // The definitions are locals, so the table must let go of them before the test returns.
    for (int32_t id : {280, 87, 12, 27})
        CModelDefStore::ms_models[id] = nullptr;

    struct Pair {
        int32_t a, b;
        bool ok;
    };
    // The order of the two arguments matters: 18 with 20 is refused while 20 with 18 is allowed.
    // Types 18 and 24 match both ways round, and 42 and 43 lie on either side of a limit.
    const Pair pairs[] = {{10, 20, false}, {20, 10, false}, {30, 20, false}, {20, 42, false}, {20, 43, true},
                          {18, 24, true},  {24, 18, true},  {18, 20, false}, {20, 18, true},  {11, 25, true}};
    for (const Pair& p : pairs)
        EXPECT_EQ(CPedSpawner::CanPairStats(p.a, p.b), p.ok) << p.a << "," << p.b;
}

TEST_F(PedSpawnerTest, CouplesPairAManAndAWomanOrSameKindInRegionTwo)
{
    Model(201, 4, 20);
    Model(202, 5, 20);
    // A second man with one instance. He loses to 201 at first and serves as the partner of the
    // same kind further down.
    Model(203, 4, 20, 1);
    int32_t man = 0, woman = 0;
    CPedSpawner::ChooseCoupleModels(&man, &woman);
    EXPECT_EQ(man, 201);
    EXPECT_EQ(woman, 202);
    fakes[1].pedStats = 40;
    // The only woman no longer fits, and both results become -1: a failed search does not hand
    // back half a couple.
    CPedSpawner::ChooseCoupleModels(&man, &woman);
    EXPECT_EQ(man, -1) << "statistics type 40 pairs only with itself";
    EXPECT_EQ(woman, -1);
    fakes[1].pedStats = 20;

    // In weather region 2 the kinds may be left open: the second pick then takes the next least used model.
    fakes[1].refCount = 2;
    CZoneMap::currentRegion = 2;
    bool sameKind = false;
    // Whether the kinds are left open is random, so seeds are tried until a pair of one kind
    // appears.
    for (uint32_t seed = 1; seed < 200 && !sameKind; ++seed) {
        GameRandomSeed(seed);
        CPedSpawner::ChooseCoupleModels(&man, &woman);
        // Ids 201 to 203 were registered in order, so id - 201 is the index into fakes. The tests
        // for a missing model must come first, or -1 would index before the array.
        sameKind = man >= 0 && woman >= 0 && fakes[man - 201].pedType == fakes[woman - 201].pedType;
    }
    CZoneMap::currentRegion = 0;
    EXPECT_TRUE(sameKind);
}

// ---- Creation ----

TEST_F(PedSpawnerTest, CreatePedMakesTheClassOfTheTypeWithItsDefaultTasks)
{
    const CVec3 at(3.0f, 4.0f, 1.0f);
    // These type numbers have no ped to create and must give null.
    for (int32_t type : {-1, 3, 21, 32})
        EXPECT_EQ(CPedSpawner::CreatePed(type, kPedModel, at, true), nullptr) << type;

    // For type 6 the second argument is the police kind and not a model id; it arrives in
    // policeKind as 2.
    CPedEntity* cop = CPedSpawner::CreatePed(6, 2, at, true);
    ASSERT_NE(cop, nullptr);
    EXPECT_NE(dynamic_cast<CPolicePed*>(cop), nullptr);
    EXPECT_EQ(static_cast<CPolicePed*>(cop)->policeKind, 2);
    // Police hold task 912 in primary slot 3 above 203 in slot 4. The street ped below has slot 3
    // empty and 912 in slot 4 itself.
    EXPECT_EQ(cop->mind->taskManager.GetPrimary(3)->GetTypeId(), 912);
    EXPECT_EQ(cop->mind->taskManager.GetPrimary(4)->GetTypeId(), 203);

    CPedEntity* medic = CPedSpawner::CreatePed(19, kPedModel, at, true);
    EXPECT_NE(dynamic_cast<CRescuePed*>(medic), nullptr);
    CPedEntity* man = CPedSpawner::CreatePed(4, kPedModel, at, true);
    EXPECT_NE(dynamic_cast<CStreetPed*>(man), nullptr);
    EXPECT_EQ(man->mind->taskManager.GetPrimary(3), nullptr);
    EXPECT_EQ(man->mind->taskManager.GetPrimary(4)->GetTypeId(), 912);
    EXPECT_FLOAT_EQ(man->GetPosition().x, 3.0f);
    EXPECT_FLOAT_EQ(man->heading, 0.0f);
    // With the last argument false the default tasks are left out, so slot 4 keeps what it held at
    // construction.
    CPedEntity* bare = CPedSpawner::CreatePed(5, kPedModel, at, false);
    EXPECT_EQ(bare->mind->taskManager.GetPrimary(4)->GetTypeId(), 203) << "the constructor's hold still stays";
    for (CPedEntity* p : {cop, medic, man, bare})
        CPedSpawner::DestroyPed(p);
    // An empty pool shows that DestroyPed gives back the place of each class created above.
    EXPECT_EQ(CEntityPools::ms_pedPool->CountInUse(), 0);
}

TEST_F(PedSpawnerTest, UnderCheat53AType22PedIsSetOnThePlayer)
{
    CPedEntity* player = Ped(0, CVec3(0.0f, 0.0f, 1.0f));
    CPlayerRecord::ms_players[0].ped = player;
    // The run with the cheat off is the control: without it, an event that is queued for every ped
    // of type 22 would pass unnoticed.
    for (const uint8_t cheat : {0, 1}) {
        CCheatCodes::flags[53] = cheat;
        CPedEntity* ped = CPedSpawner::CreatePed(22, kPedModel, CVec3(3.0f, 4.0f, 1.0f), true);
        ASSERT_NE(ped, nullptr);
        // The event waits in the queue for the ped's own step, so a caller's set-up after the creation (creator
        // kind, decision table) comes before the answer.
        EXPECT_EQ(ped->mind->responder.CurrentEvent(), nullptr);
        const auto* event = static_cast<const CEventKind20*>(ped->mind->eventQueue.FindByType(20));
        if (cheat) {
            ASSERT_NE(event, nullptr);
            EXPECT_EQ(event->ped.Get(), player);
            EXPECT_EQ(event->responseTaskType, 1212);
        } else {
            EXPECT_EQ(event, nullptr);
        }
        CPedSpawner::DestroyPed(ped);
    }
    CCheatCodes::flags[53] = 0;
    // Clears the record's pointer to the ped before the world is taken down.
    CPlayerRecord::ms_players[0].ped = nullptr;
}

TEST_F(PedSpawnerTest, GangMembersAreArmedOnALowRoll)
{
    // Fills the gang table with its weapons; the loop at the end empties it again.
    CGangInfo::Init();
    // Gang 0 (type 7): 22, 28 and no third weapon.
    int32_t armed = 0, unarmed = 0;
    // Compared as a whole at the end, so both weapons must appear and the empty third choice must
    // not.
    std::set<int32_t> weapons;
    for (uint32_t seed = 1; seed < 200; ++seed) {
        GameRandomSeed(seed);
        CPedEntity* p = CPedSpawner::CreatePed(7, kPedModel, CVec3(0, 0, 1), false);
        ASSERT_NE(p, nullptr);
        if (p->pendingWeaponType != CPedEntity::kNoWeaponType) {
            ++armed;
            weapons.insert(p->pendingWeaponType);
            EXPECT_EQ(p->pendingAmmo, 25001);
            // The slot has to agree with the pending weapon type, or the ped would have a slot
            // selected that its weapon does not belong to.
            EXPECT_EQ(p->currentSlot, CPedEntity::SlotForWeaponType(p->pendingWeaponType));
        } else {
            ++unarmed;
        }
        CPedSpawner::DestroyPed(p);
    }
    EXPECT_GT(armed, 30);
    // The loop runs 199 seeds, so together the two bounds put the armed peds between 31 and 99.
    EXPECT_GT(unarmed, armed);
    EXPECT_EQ(weapons, (std::set<int32_t>{22, 28}));
    for (CGangInfo& g : CGangInfo::gangs)
        g = CGangInfo();
}

TEST_F(PedSpawnerTest, InteriorFillNeedsAnInteriorHeight)
{
    // One ped is present beforehand, so an unchanged count of 1 means that the call neither
    // cleared the peds nor added to them.
    CPedEntity* p = CPedSpawner::CreatePed(4, kPedModel, CVec3(0, 0, 1), false);
    CPedSpawner::FillInterior(5, CVec3(0, 0, 899.0f));
    EXPECT_EQ(CEntityPools::ms_pedPool->CountInUse(), 1) << "below 900 nothing happens";
    CPedSpawner::DestroyPed(p);
}

// ---- Population ----

TEST(PedPopulationTest, WeekendFollowsWeekdayAndHour)
{
    struct Case {
        int32_t weekday, hour, previous, weekend;
    };
    // Weekday 1 counts as weekend before hour 20, and weekday 6 from hour 20 on. Days 0 and 7 both
    // count as weekend, while for 8 and 9 the previous value is kept.
    const Case cases[] = {
        {0, 12, 0, 1}, {7, 3, 0, 1},  {1, 19, 0, 1}, {1, 20, 1, 0}, {2, 12, 1, 0},
        {5, 23, 1, 0}, {6, 19, 1, 0}, {6, 20, 0, 1}, {8, 12, 1, 1}, {9, 12, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CPedSpawner::WeekendFor(c.weekday, c.hour, c.previous), c.weekend) << c.weekday << " " << c.hour;
}

TEST_F(PedSpawnerTest, TargetsFollowTheZoneDensitiesAndType)
{
    // Writes one column of the cycle table for the current zone type, with 10 as the car limit.
    // The two middle indices are 0 because SetUp sets the time slot and the weekend to 0.
    auto row = [](int32_t maxPeds, int32_t dealers, int32_t gangs, int32_t police, int32_t other) {
        const int32_t v[6] = {maxPeds, 10, dealers, gangs, police, other};
        for (int32_t i = 0; i < 6; ++i)
            CPopulationCycle::values[i][0][0][CPedSpawner::zoneType] = static_cast<uint8_t>(v[i]);
    };
    struct Case {
        int32_t type;
        uint8_t dealer, gang0, gang1;
        float rain;
        float d, g, p, o;
    };
    // The four fractions add up to 1, the last being what the others leave. A dealer density of 50
    // is capped at 0.1, and gang densities add up, so 30 and 10 give 0.4. The police share depends
    // on the zone type and rises with gangs or dealers, for example 0.02, 0.03 and 0.1 in type 0.
    const Case cases[] = {
        {0, 5, 0, 0, 0.0f, 0.05f, 0.0f, 0.02f, 0.93f},
        {0, 50, 10, 0, 0.0f, 0.1f, 0.1f, 0.1f, 0.7f},
        {0, 0, 30, 10, 0.0f, 0.0f, 0.4f, 0.03f, 0.57f},
        {4, 0, 0, 0, 0.0f, 0.0f, 0.0f, 0.1f, 0.9f},
        {8, 0, 10, 0, 0.0f, 0.0f, 0.1f, 0.0f, 0.9f},
        {5, 0, 0, 0, 0.0f, 0.0f, 0.0f, 0.05f, 0.95f},
        {0, 0, 0, 0, 0.25f, 0.0f, 0.0f, 0.02f, 0.98f},
    };
    for (const Case& c : cases) {
        CPedSpawner::zoneType = c.type;
        // Starts from an empty zone, so the densities of the previous case do not linger.
        zone = CZoneInfo{};
        zone.values[10] = c.dealer;
        zone.values[0] = c.gang0;
        zone.values[1] = c.gang1;
        CWeatherSystem::rain = c.rain;
        // Must follow the change of zoneType, because row writes to the column of that type.
        row(20, 50, 50, 50, 50);
        CPedSpawner::UpdateTargets();
        EXPECT_NEAR(CPedSpawner::fractions[0], c.d, 1e-5f) << c.type;
        EXPECT_NEAR(CPedSpawner::fractions[1], c.g, 1e-5f) << c.type;
        EXPECT_NEAR(CPedSpawner::fractions[2], c.p, 1e-5f) << c.type;
        EXPECT_NEAR(CPedSpawner::fractions[3], c.o, 1e-5f) << c.type;
        // A target is fraction x percentage x limit: in the second case 0.1 x 0.5 x 20 gives one
        // dealer.
        EXPECT_NEAR(CPedSpawner::pedTargets[0], c.d * 0.5f * 20.0f, 1e-4f);
        EXPECT_NEAR(CPedSpawner::pedTargets[1], c.g * 0.5f * 20.0f, 1e-4f);
        EXPECT_NEAR(CPedSpawner::pedTargets[2], c.p * 0.5f * 20.0f, 1e-4f);
        // Rain thins the other peds: 1 - 0.8 x sqrt(0.25) = 0.6 of 50 percent.
        const float otherPct = c.rain > 0.0f ? 30.0f : 50.0f;
        EXPECT_NEAR(CPedSpawner::pedTargets[3], c.o * otherPct * 0.01f * 20.0f, 1e-4f) << c.type;
        // Rain does not thin the cars: in the last case the target is 0.98 x 0.5 x 10 = 4.9, with
        // the full 50 percent.
        EXPECT_NEAR(CPedSpawner::carTargets[3], c.o * 0.5f * 10.0f, 1e-4f);
    }
}

TEST_F(PedSpawnerTest, TheAttemptAnswersWhetherTheTargetIsMet)
{
    // Lies above both outdoor limits, 17 and 25, so the limit decides there. Indoors a total of 39
    // still counts as below, so this target does not bind in an interior.
    CPedSpawner::pedTargets[3] = 30.0f;
    struct Case {
        int32_t visualQuality;
        int32_t total;
        float density;
        uint8_t thinOut;
        int32_t area;
        bool below;
    };
    // The thinned limit is 25 x 0.42 = 10.5, which is why 10 is still below and 11 is not.
    const Case cases[] = {
        {3, 24, 1.0f, 0, 0, true},    // max peds 25
        {2, 17, 1.0f, 0, 0, false},   // max peds 17 below "MOB_VS" 3
        {2, 16, 1.0f, 0, 0, true},
        {3, 0, 0.0f, 0, 0, false},    // density 0: nothing is wanted
        {3, 10, 1.0f, 1, 0, true},    // 25 x 0.42
        {3, 11, 1.0f, 1, 0, false},
        {3, 39, 1.0f, 0, 5, true},    // interior max peds 40
        {3, 40, 1.0f, 0, 5, false},
    };
    for (const Case& c : cases) {
        CMobileSettings::rows[CMobileSettings::kVisualQuality].value = c.visualQuality;
        CPedSpawner::civilianMen = c.total;
        // The total is derived from the counts by category, so it has to be refreshed after
        // civilianMen changes and before AddPed compares it.
        CPedSpawner::RefreshTotals();
        CPedSpawner::densityMultiplier = c.density;
        CPedSpawner::thinOut = c.thinOut;
        currentArea = c.area;
        EXPECT_EQ(CPedSpawner::AddPed(42.5f, 50.5f, 15.0f, 25.0f), c.below) << c.visualQuality << " " << c.total;
        // Density, thinning and interior leave maxPeds alone; it follows the quality setting in
        // every case.
        EXPECT_EQ(CPedSpawner::maxPeds, c.visualQuality < 3 ? 17 : 25);
    }
    CPedSpawner::civilianMen = 0;
    CMobileSettings::rows[CMobileSettings::kVisualQuality].value = 0;
}

TEST_F(PedSpawnerTest, GangTypeScoresDensityShareAgainstCount)
{
    // Gang n has ped type 7 + n, so these two gangs answer as 9 and 12.
    zone.values[2] = 30;
    zone.values[5] = 10;
    CPedSpawner::pedTargets[1] = 8.0f;
    EXPECT_EQ(CPedSpawner::ChooseGangType(), 9);
    // Gang 2 holds 30 of the 40 points of density, or 0.75, and six of eight wanted members is
    // also 0.75, so its share is filled. Gang 5 has 0.25 and no members, and goes first.
    CPedSpawner::gangCounts[2] = 6;
    EXPECT_EQ(CPedSpawner::ChooseGangType(), 12);
    // A gang target of 0: the density share alone decides, with no division by zero.
    CPedSpawner::pedTargets[1] = 0.0f;
    EXPECT_EQ(CPedSpawner::ChooseGangType(), 9);
    zone = CZoneInfo{};
    // With no gang in the zone the answer is 0, which cannot be mistaken for gang 0, whose type is
    // 7.
    EXPECT_EQ(CPedSpawner::ChooseGangType(), 0);
    CPedSpawner::gangCounts[2] = 0;
}

TEST_F(PedSpawnerTest, CategoryChoiceNeedsAZoneAndAModel)
{
    int32_t type = 0, model = 0;
    // Only the last category has a target, so the choice can fail here just for want of a zone or
    // a model.
    CPedSpawner::pedTargets[3] = 10.0f;
    CPedSpawner::zoneRecord = nullptr;
    EXPECT_EQ(CPedSpawner::ChooseCategory(&type, &model, false, false), 0);
    CPedSpawner::zoneRecord = &zone;
    EXPECT_EQ(CPedSpawner::ChooseCategory(&type, &model, false, false), 0) << "no model loaded";
    Model(201, 5);
    EXPECT_EQ(CPedSpawner::ChooseCategory(&type, &model, false, false), 1);
    EXPECT_EQ(type, 5);
    EXPECT_EQ(model, 201);
    // Police lead when their deficit is largest, unless the zone or the flags forbid them.
    CPedSpawner::pedTargets[2] = 20.0f;
    EXPECT_EQ(CPedSpawner::ChooseCategory(&type, &model, false, false), 1);
    EXPECT_EQ(type, 6);
    // This bit of the zone keeps police out. The choice moves on to the next category instead of
    // failing.
    zone.flagBytes[0] = 0x80;
    EXPECT_EQ(CPedSpawner::ChooseCategory(&type, &model, false, false), 1);
    EXPECT_EQ(type, 5);
    // Gangs everywhere with no gang in the zone ends the attempt.
    CPedSpawner::gangsEverywhere = 1;
    EXPECT_EQ(CPedSpawner::ChooseCategory(&type, &model, false, false), 0);
    EXPECT_EQ(CPedSpawner::ChooseCategory(&type, &model, true, false), 1) << "the caller's no-gangs flag wins";
    CPedSpawner::gangsEverywhere = 0;
}

TEST_F(PedSpawnerTest, FirstFillRunsOnTheFifthUpdate)
{
    // Set by hand as a marker: it must survive four updates and be cleared by the fifth, when the
    // first fill runs.
    CPedSpawner::thinOut = 1;
    for (int32_t i = 0; i < 4; ++i) {
        CPedSpawner::Update(true);
        EXPECT_EQ(CPedSpawner::thinOut, 1) << i;
    }
    CPedSpawner::Update(true);
    EXPECT_EQ(CPedSpawner::thinOut, 0);
    EXPECT_EQ(CPedSpawner::framesToFirstFill, 0);
}

TEST_F(PedSpawnerTest, ARiotBringsPoliceOnFootThatMostlyRoamAtARun)
{
    Ground(0.0f);
    CRoadNetwork::Init();
    testkit::RoadNetworkWriter w;
    // Two linked ped nodes give the spawner a stretch of path to place peds on.
    const int32_t a = w.AddPedNode(12.0f, 0.0f, 0.0f);
    const int32_t b = w.AddPedNode(20.0f, 0.0f, 0.0f);
    w.Connect(a, b, 10);
    // The nodes have to be added and connected before the areas are built into bytes and loaded.
    for (int32_t area : w.UsedAreas())
        ASSERT_TRUE(LoadAreaBytes(area, w.BuildArea(area)));
    CGameCamera::SetSphereTestRadius(0.001f);   // every spawn point out of view
    // With no target in any category, police that appear can be put down to the riot alone.
    for (float& target : CPedSpawner::pedTargets)
        target = 0.0f;   // the streets want nobody
    struct Case {
        const char* what;
        bool riot;
    } cases[] = {{"a calm day", false}, {"a riot", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CCheatCodes::flags[CRestrictedAreas::kRiotCheat] = c.riot ? 1 : 0;
        int32_t police = 0, running = 0;
        for (uint32_t seed = 1; seed <= 60; ++seed) {
            GameRandomSeed(seed);
            // Police are forced only while none are counted, so the count goes back to 0 before
            // each attempt.
            CPedSpawner::police = 0;
            CPedSpawner::AddPed(42.5f, 50.5f, 5.0f, 40.0f);
            const CEntityPool* pool = CEntityPools::ms_pedPool;
            for (int32_t i = pool->m_count - 1; i >= 0; --i) {
                if (!pool->IsInUse(i))
                    continue;
                CPedEntity* ped = static_cast<CPedEntity*>(pool->Slot(i));
                police += ped->pedType == 6;
                const CTask* roam = ped->mind ? ped->mind->taskManager.GetPrimary(4) : nullptr;
                // Type 912 in slot 4 with move mode 6 marks a running roamer. The type is compared
                // first because the cast is valid just for that task.
                if (roam && roam->GetTypeId() == 912 && static_cast<const CTaskComplexRoam*>(roam)->moveMode == 6)
                    ++running;
                EXPECT_EQ(ped->brain, -1) << "no script brain";
                // Empties the pool again, so each seed counts its own peds.
                CPedSpawner::DestroyPed(ped);
            }
        }
        if (!c.riot) {
            EXPECT_EQ(police, 0) << "no target, no police due";
            continue;
        }
        EXPECT_GT(police, 10) << "forced police while none are about";
        // With three in four running, the share lies between the two bounds, half and all, with
        // room for chance on either side.
        EXPECT_GT(running, police / 2);
        EXPECT_LT(running, police) << "one in four keeps its patrol";
    }
    CCheatCodes::flags[CRestrictedAreas::kRiotCheat] = 0;
    CGameCamera::SetSphereTestRadius(0.0f);
    CRoadNetwork::Init();
}

// While it lives a riot is on and the model of the television a rioter carries off is defined by its name.
class RiotWithTelevision {
public:
    // The constructor enters the definition into the model table and marks the names as changed,
    // so that a search by name takes in the new entry. The destructor undoes this in the same way,
    // which keeps the name from leading to a cleared entry.
    explicit RiotWithTelevision(int32_t model) : m_model(model)
    {
        m_television.SetName("DYN_TV_2");
        CModelDefStore::ms_models[m_model] = &m_television;
        CModelDefStore::ms_namesChanged = true;
        CCheatCodes::flags[CRestrictedAreas::kRiotCheat] = 1;
    }
    ~RiotWithTelevision()
    {
        CCheatCodes::flags[CRestrictedAreas::kRiotCheat] = 0;
        CModelDefStore::ms_models[m_model] = nullptr;
        CModelDefStore::ms_namesChanged = true;
    }
    // A copy would clear the table entry and end the riot when it died, while the first object was
    // still in use.
    RiotWithTelevision(const RiotWithTelevision&) = delete;
    RiotWithTelevision& operator=(const RiotWithTelevision&) = delete;

private:
    int32_t m_model;
    CAtomicModelDef m_television;
};

TEST_F(PedSpawnerTest, ARioterEitherRunsOrCarriesOffATelevision)
{
    const RiotWithTelevision riot(640);
    int32_t running = 0, carrying = 0;
    for (uint32_t seed = 1; seed <= 60; ++seed) {
        GameRandomSeed(seed);
        CPedEntity* ped = Ped(4, CVec3(2.0f, 0.0f, 0.0f));
        ASSERT_NE(ped->mind, nullptr);
        CPedSpawner::StartStreetPed(ped);
        const CTask* roam = ped->mind->taskManager.GetPrimary(4);
        const CTask* carry = ped->mind->taskManager.GetSecondary(4);
        // A runner has the roam task in primary slot 4, a carrier task 307 in secondary slot 4.
        // The two slots are separate, so nothing but the spawner's choice keeps them from being
        // filled together.
        const bool runs = roam && roam->GetTypeId() == 912 && static_cast<const CTaskComplexRoam*>(roam)->moveMode == 6;
        const bool carries = carry && carry->GetTypeId() == 307;
        running += runs;
        carrying += carries;
        // On two bool values, being unequal means that exactly one is true, so doing neither fails
        // as well as doing both.
        EXPECT_NE(runs, carries) << "seed " << seed << ": a rioter runs or carries, one of the two";
        CEntityPool* objects = CEntityPools::ms_objectPool;
        for (int32_t i = objects->m_count - 1; i >= 0; --i)
            if (objects->IsInUse(i)) {
                CWorldEntity* tv = static_cast<CWorldEntity*>(objects->Slot(i));
                // The television leaves the world grid before it is deleted, or the grid would
                // keep a pointer to freed memory.
                CWorldGrid::RemoveEntity(tv);
                delete tv;
            }
    }
    // As every ped does one or the other, this asks for more than 40 runners out of 60; three in
    // four would be 45.
    EXPECT_GT(running, carrying * 2) << "three in four run";
    EXPECT_GT(carrying, 0);
}

TEST_F(PedSpawnerTest, InARiotSomeStreetPedsCarryATelevisionAtTheirRoot)
{
    const RiotWithTelevision riot(1500);
    int32_t carriers = 0;
    for (uint32_t seed = 1; seed <= 16; ++seed) {
        GameRandomSeed(seed);
        CPedEntity* ped = Ped(4, CVec3(0.0f, 0.0f, 0.0f));
        ASSERT_NE(ped->mind, nullptr);
        CPedSpawner::StartStreetPed(ped);
        const CTask* slot = ped->mind->taskManager.GetSecondary(4);
        // A ped without the task is one of the runners, which the test above covers.
        if (!slot)
            continue;
        // Stops the test before the cast below if the slot holds another kind of task.
        ASSERT_EQ(slot->GetTypeId(), 307);
        const auto* hold = static_cast<const CTaskSimpleHoldEntity*>(slot);
        ++carriers;
        // At the root, with the ped's heading, under the carry anim.
        EXPECT_EQ(hold->bone, 1);
        EXPECT_EQ(hold->holdFlags, 1);
        EXPECT_EQ(hold->animId, 318);
        EXPECT_EQ(hold->animGroup, 81);
        CWorldEntity* held = hold->entity;
        ASSERT_NE(held, nullptr);
        // The hold task is dropped first, then the television leaves the grid, and only then is it
        // deleted, so neither still refers to it.
        ped->mind->taskManager.AssignSecondary(nullptr, 4);
        CWorldGrid::RemoveEntity(held);
        delete held;
    }
    // Without at least one carrier the checks in the loop would not have run, and the test would
    // pass without showing anything.
    EXPECT_GT(carriers, 0);
}

} // namespace
