#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Code/Core/BuildingEntity.h"
#include "Code/Core/EntityPools.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/GameFlow.h"
#include "Code/audio/AudioSystem.h"
#include "Code/Core/GeneralMaths.h"
#include "Code/gameplay/WantedState.h"
#include "Code/hud/HudDisplay.h"
#include "Code/hud/ScreenMessages.h"
#include "Code/hud/TextTable.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/script/MissionCleanupList.h"
#include "Code/peds/PedModelGroups.h"
#include "Code/peds/PedSpawner.h"
#include "Code/paths/TrafficControl.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/scene/VehicleModelDef.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/vehicles/CarEntity.h"
#include "OS/OsShellBridges.h"
#include "testkit/MissionAudioLog.h"
#include "testkit/SaveStream.h"
#include "tests/Code/peds/PedTestWorld.h"
#include "tests/Code/script/ScriptFixture.h"

namespace {

using scripttest::g_trace;
using testkit::ScriptCode;
using testkit::ScriptFile;
using testkit::ScriptFileLayout;

constexpr uint16_t kSc9Var = 16;          // a result global
constexpr uint16_t kSc9OnMissionVar = 24; // the global the on-mission test reads
constexpr int32_t kSc9CarModel = 400;

// The commands of opcodes 900 to 999 over flat ground at height 2; the tables and switches they change are reset
// around each test.
class Sc9CommandsTest : public scripttest::ScriptFixture, public PedTestWorld {
protected:
    void SetUp() override
    {
        SetUpWorld();
        ScriptFixture::SetUp();
        ResetTables();
        Ground(2.0f);
        carShape.box.Set(CVec3(-1.0f, -2.0f, -0.5f), CVec3(1.0f, 2.0f, 1.0f));
        carShape.sphere.Set(CVec3(0.0f, 0.0f, 0.0f), 2.5f);
        carDef.vehicleType = 0;
        carDef.frequency = 10;
        carDef.vehicleClass = 0;
        carDef.SetCollision(&carShape, false);
        CModelDefStore::ms_models[kSc9CarModel] = &carDef;
        savedCarList = CPedSpawner::ordinaryCars;
        savedRandomCount = CTrafficControl::randomVehicleCount;
    }
    void TearDown() override
    {
        CPedSpawner::ordinaryCars = savedCarList;
        CTrafficControl::randomVehicleCount = savedRandomCount;
        ResetTables();
        ScriptFixture::TearDown();
        TearDownWorld();
        CModelDefStore::ms_models[kSc9CarModel] = nullptr;
    }
    static void ResetTables()
    {
        CScriptEngine::ResetTextLinesAndDrawItems();
        CScriptEngine::InitWorldAids();
        CScriptEngine::ClearVehicleWatches();
        CScriptEngine::onMissionVarOffset = 0;
        CScriptEngine::sideActivity = 0;
        CScriptEngine::helpReserved = 0;
        CScriptEngine::helpOverride = 0;
        CScriptEngine::printHistory = 1;
        CGameFlow::lastAutoSaveReason = 0;
        for (CRememberedBrief& b : CScreenMessages::rememberedBriefs)
            b = CRememberedBrief{{}, nullptr, {-1, -1, -1, -1, -1, -1}, nullptr};
        for (int32_t slot = 0; slot < 4; ++slot)
            CAudioSystem::script.RestoreSlot(slot, CVec3(-1000.0f, -1000.0f, -1000.0f), 0, 0, 0);
        CMissionCleanupList::Init();
        CScreenMessages::ClearBriefs();
    }

    // Runs `code` (labelled "s") once in a thread of its own, as a mission thread when asked; `beforeFrame` runs
    // after the engine's initialisation, just before the frame.
    CScriptThread* Run(ScriptCode& code, bool mission = false,
                       const std::function<void(CScriptThread*)>& beforeFrame = {})
    {
        code.Wait(1000).EndThread();
        file = Script(code);
        layout = Load(file);
        CScriptThread* t = StartAt(layout, file, "s");
        t->isMission = mission ? 1 : 0;
        g_trace.clear();
        if (beforeFrame)
            beforeFrame(t);
        Frame();
        return t;
    }
    void ExpectNoScriptError() { EXPECT_EQ(CScriptEngine::scriptErrorCount, 0u) << CScriptEngine::lastScriptError; }

    CVehicleEntity* Car(const CVec3& at)
    {
        CCarEntity* v = Keep(new CCarEntity(kSc9CarModel, 1, false));
        v->EnsureMatrix();
        v->SetPosition(at);
        CWorldGrid::AddEntity(v);
        return v;
    }
    static int32_t Handle(const CPedEntity* p) { return CEntityPools::PedHandle(p); }
    static int32_t Handle(const CVehicleEntity* v) { return CEntityPools::VehicleHandle(v); }

    // The vehicles in the pool that the test did not make itself, handed to the world's tear-down.
    std::vector<CVehicleEntity*> MadeVehicles()
    {
        std::vector<CVehicleEntity*> made;
        const CEntityPool* pool = CEntityPools::ms_vehiclePool;
        for (int32_t i = 0; pool && i < pool->m_count; ++i) {
            auto* v = static_cast<CVehicleEntity*>(CEntityPools::VehicleAt(i));
            if (v && std::find(entities.begin(), entities.end(), v) == entities.end())
                made.push_back(Keep(v));
        }
        return made;
    }

    CCollisionShape carShape;
    CVehicleModelDef carDef;
    CModelIdList* savedCarList = nullptr;
    int32_t savedRandomCount = 0;
    ScriptFile file;
    ScriptFileLayout layout;
};

// 909 and 910 queue one item per call, mapped from the 640 x 448 screen, with the layer 995 wrote into the entry;
// 909 numbers its sprites from 1, 910 draws no sprite.
TEST_F(Sc9CommandsTest, DrawCommandsQueueMappedItemsWithTheirLayer)
{
    ScriptCode code;
    code.Label("s");
    code.Op(995).Int(1).Op(910).Float(320.0f).Float(224.0f).Float(100.0f).Float(50.0f).Int(10).Int(20).Int(30)
        .Int(40);
    code.Op(909).Int(3).Float(100.0f).Float(100.0f).Float(20.0f).Float(10.0f).Int(1).Int(2).Int(3).Int(4);
    code.Op(995).Int(0).Op(910).Float(0.0f).Float(0.0f).Float(8.0f).Float(8.0f).Int(0).Int(0).Int(0).Int(255);
    code.Op(909).Int(1).Float(600.0f).Float(400.0f).Float(8.0f).Float(8.0f).Int(0).Int(0).Int(0).Int(255);
    Run(code);
    ExpectNoScriptError();
    ASSERT_EQ(CScriptEngine::drawItemCount, 4);
    const CScriptDrawItem* items = CScriptEngine::drawItems;
    EXPECT_EQ(items[0].kind, 3);
    EXPECT_EQ(items[0].sprite, -1);
    EXPECT_EQ(items[0].layer, 1);
    EXPECT_EQ(items[1].kind, 4);
    EXPECT_EQ(items[1].sprite, 2);
    EXPECT_EQ(items[1].layer, 0) << "995 writes the entry at the count only";
    EXPECT_EQ(items[2].layer, 0);
    EXPECT_EQ(items[3].sprite, 0);
    float x = 320.0f, y = 224.0f, hw = 50.0f, hh = 25.0f;
    CScriptEngine::TransformRect43(&x, &y, &hw, &hh);
    EXPECT_FLOAT_EQ(items[0].x1, x - hw);
    EXPECT_FLOAT_EQ(items[0].y1, y - hh);
    EXPECT_FLOAT_EQ(items[0].x2, x + hw);
    EXPECT_FLOAT_EQ(items[0].y2, y + hh);
    EXPECT_EQ(items[0].colour.r, 10);
    EXPECT_EQ(items[0].colour.a, 40);
    EXPECT_FLOAT_EQ(items[0].angle, 0.0f);
}

// With all 128 items queued, 909, 910 and 995 read their operands and change nothing; while pad 0 holds its input,
// 909 queues nothing but 910 does.
TEST_F(Sc9CommandsTest, DrawCommandsStopAtAFullTableAndDuringTheInputHold)
{
    ScriptCode full;
    full.Label("s");
    full.Op(995).Int(1).Op(910).Float(1.0f).Float(1.0f).Float(1.0f).Float(1.0f).Int(0).Int(0).Int(0).Int(0);
    full.Op(909).Int(1).Float(1.0f).Float(1.0f).Float(1.0f).Float(1.0f).Int(0).Int(0).Int(0).Int(0);
    scripttest::Trace(full, 7);
    Run(full, false, [](CScriptThread*) { CScriptEngine::drawItemCount = CScriptEngine::kDrawItemCount; });
    ExpectNoScriptError();
    EXPECT_EQ(g_trace, (std::vector<int32_t>{7})) << "every operand was consumed";
    EXPECT_EQ(CScriptEngine::drawItemCount, CScriptEngine::kDrawItemCount);
    for (const CScriptDrawItem& item : CScriptEngine::drawItems) {
        EXPECT_EQ(item.kind, 0);
        EXPECT_EQ(item.layer, 0);
    }

    ScriptCode held;
    held.Label("s");
    held.Op(909).Int(1).Float(1.0f).Float(1.0f).Float(1.0f).Float(1.0f).Int(0).Int(0).Int(0).Int(0);
    held.Op(910).Float(1.0f).Float(1.0f).Float(1.0f).Float(1.0f).Int(0).Int(0).Int(0).Int(0);
    Run(held, false, [](CScriptThread*) {
        CScriptEngine::ResetTextLinesAndDrawItems();
        CControlPad::ForPlayer(0)->scriptTimerActive = 1;
    });
    ExpectNoScriptError();
    ASSERT_EQ(CScriptEngine::drawItemCount, 1);
    EXPECT_EQ(CScriptEngine::drawItems[0].kind, 3);

    // The pad times the hold out after 4.2 s; then 909 queues again.
    for (int32_t i = 0; i < 215 && CControlPad::ForPlayer(0)->scriptTimerActive; ++i) {
        CControlPad::UpdateAll();
        CFrameClock::gameTimeMs += 20;
    }
    ASSERT_EQ(CControlPad::ForPlayer(0)->scriptTimerActive, 0);
    Run(held, false, [](CScriptThread*) { CScriptEngine::ResetTextLinesAndDrawItems(); });
    ExpectNoScriptError();
    ASSERT_EQ(CScriptEngine::drawItemCount, 2);
    EXPECT_EQ(CScriptEngine::drawItems[0].kind, 4);
    EXPECT_EQ(CScriptEngine::drawItems[1].kind, 3);
}

// 911 takes sprite slots 1 to 128 only; other slots read their operands and load nothing.
TEST_F(Sc9CommandsTest, SpriteTextureSlotsOutsideTheTableAreIgnored)
{
    ScriptCode code;
    code.Label("s");
    code.Op(911).Int(0).LongText("RADAR").Op(911).Int(129).LongText("RADAR").Op(911).Int(-5).Text("x");
    scripttest::Trace(code, 3);
    Run(code);
    ExpectNoScriptError();
    EXPECT_EQ(g_trace, (std::vector<int32_t>{3}));
    for (const CScreenSprite& sprite : CScriptEngine::scriptSprites)
        EXPECT_EQ(sprite.texture, nullptr);
}

// Records the notifications the game flow sends on: the command and its value.
class Sc9FlowRecorder : public CustomCommandProtocol {
public:
    int32_t SendCommandValue(const char* command, const char* value) override
    {
        sent.push_back(std::string(command) + ":" + (value ? value : ""));
        return 0;
    }
    std::vector<std::string> sent;
};

// 932 names the thread in lower case; a side-activity name sets the side-activity flag and offers nothing; another
// name offers a checkpoint save (kind 5, with the name) only in an unstreamed mission thread while on a mission.
TEST_F(Sc9CommandsTest, NamingAThreadOffersTheCheckpointSave)
{
    struct Case {
        const char* what;
        const char* key;
        bool mission, streamed, onMission, side;
        const char* name;
        bool offered;
        uint8_t sideAfter;
    } cases[] = {
        {"a mission naming itself", "Heist1", true, false, true, false, "heist1", true, 0},
        {"a side activity", "STUNT", true, false, true, false, "stunt", false, 1},
        {"after a side activity", "HEIST1", true, false, true, true, "heist1", false, 1},
        {"not a mission thread", "HEIST1", false, false, true, false, "heist1", false, 0},
        {"a streamed thread", "HEIST1", true, true, true, false, "heist1", false, 0},
        {"not on a mission", "HEIST1", true, false, false, false, "heist1", false, 0},
    };
    Sc9FlowRecorder recorder;
    CustomCommandProtocol* const savedHook = OsGetCustomCommandHook();
    OsSetCustomCommandHook(&recorder);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        recorder.sent.clear();
        ScriptCode code;
        code.Label("s").Op(932).ShortText(k.key);
        CGameFlow::lastAutoSaveReason = -1;
        CSaveGame::offerCheckpointSave = 0;
        CScriptThread* t = Run(code, k.mission, [&k](CScriptThread* thread) {
            CScriptEngine::sideActivity = k.side ? 1 : 0;
            thread->isStreamed = k.streamed ? 1 : 0;
            CScriptEngine::onMissionVarOffset = kSc9OnMissionVar;
            CScriptEngine::WriteGlobalInt(kSc9OnMissionVar, k.onMission ? 1 : 0);
        });
        ExpectNoScriptError();
        EXPECT_EQ(std::string(t->name, strnlen(t->name, 8)), k.name);
        EXPECT_EQ(CScriptEngine::sideActivity, k.sideAfter);
        EXPECT_EQ(CSaveGame::offerCheckpointSave, k.offered ? 1 : 0);
        EXPECT_EQ(CGameFlow::lastAutoSaveReason, k.offered ? 5 : -1);
        EXPECT_EQ(recorder.sent, k.offered ? std::vector<std::string>{std::string("Analytic:") + k.name}
                                           : std::vector<std::string>{});
    }
    OsSetCustomCommandHook(savedHook);
}

// 950 swaps the nearest building of the model and lists it once; swapping it back frees the entry, a later swap
// keeps the entry's first model, and an interior building is swapped but never listed.
TEST_F(Sc9CommandsTest, BuildingModelSwapsAndSwapsBack)
{
    const int32_t a = BoxModel(CVec3(-1, -1, 0), CVec3(1, 1, 2));
    const int32_t b = BoxModel(CVec3(-1, -1, 0), CVec3(1, 1, 3));
    const int32_t c = BoxModel(CVec3(-1, -1, 0), CVec3(1, 1, 4));
    CBuildingEntity* far = Building(a, CVec3(10.0f, 0.0f, 2.0f));
    CBuildingEntity* near = Building(a, CVec3(2.0f, 0.0f, 2.0f));
    const auto listed = [](const CWorldEntity* building) {
        int32_t n = 0;
        for (const CScriptModelSwap& s : CScriptEngine::modelSwaps)
            n += s.building == building ? 1 : 0;
        return n;
    };
    // One script, so that the engine's start does not forget the list between the swaps.
    ScriptCode code;
    code.Label("s");
    const auto swap = [&](int32_t from, int32_t to, float x, int32_t marker) {
        code.Op(950).Float(x).Float(0.0f).Float(2.0f).Float(20.0f).Int(from).Int(to);
        scripttest::Trace(code, marker);
        code.Wait(0);
    };
    swap(a, b, 0.0f, 1);
    swap(b, c, 0.0f, 2);
    swap(c, a, 0.0f, 3);
    swap(a, b, 11.0f, 4);
    swap(c, a, 0.0f, 5);
    code.Wait(1000).EndThread();
    file = Script(code);
    layout = Load(file);
    StartAt(layout, file, "s");
    g_trace.clear();
    Frame();
    EXPECT_EQ(near->m_modelIndex, b);
    EXPECT_EQ(far->m_modelIndex, a) << "only the nearest";
    EXPECT_EQ(listed(near), 1);
    Frame();
    EXPECT_EQ(near->m_modelIndex, c);
    EXPECT_EQ(listed(near), 1);
    Frame();
    EXPECT_EQ(near->m_modelIndex, a);
    EXPECT_EQ(listed(near), 0) << "back to its first model";

    far->m_area = 3;
    Frame();
    EXPECT_EQ(far->m_modelIndex, b);
    EXPECT_EQ(listed(far), 0);
    far->m_area = 0;

    Frame();   // no building of the model
    EXPECT_EQ(near->m_modelIndex, a);
    EXPECT_EQ(g_trace, (std::vector<int32_t>{1, 2, 3, 4, 5}));
    ExpectNoScriptError();
}

// A save keeps the swapped buildings: a load puts the shown model on each again, and drops the swap of a building
// whose pool slot is free by then.
TEST_F(Sc9CommandsTest, ALoadSwapsTheSavedBuildingsAgain)
{
    // The save holds the running threads too: a fresh engine has none, whatever a test before left running.
    ScriptCode none;
    none.Label("s").EndThread();
    file = Script(none);
    layout = Load(file);
    const int32_t a = BoxModel(CVec3(-1, -1, 0), CVec3(1, 1, 2));
    const int32_t b = BoxModel(CVec3(-1, -1, 0), CVec3(1, 1, 3));
    CBuildingEntity* kept = Building(a, CVec3(2.0f, 0.0f, 2.0f));
    auto* gone = new CBuildingEntity;
    gone->SetModelIndexOnly(a);
    gone->SetPosition(CVec3(8.0f, 0.0f, 2.0f));
    CWorldGrid::AddEntity(gone);
    kept->ReplaceModel(b);
    gone->ReplaceModel(b);
    CScriptEngine::modelSwaps[0] = {kept, a};
    CScriptEngine::modelSwaps[3] = {gone, a};
    testkit::savestream::StartWriting();
    ASSERT_TRUE(CSaveGame::SaveScripts());

    // The new game the load starts from: the buildings as placed, one of them gone.
    CScriptEngine::UndoModelSwaps();
    EXPECT_EQ(kept->m_modelIndex, a);
    CWorldGrid::RemoveEntity(gone);
    delete gone;
    testkit::savestream::ReadBack();
    EXPECT_TRUE(CSaveGame::LoadScripts());
    testkit::savestream::Finish();
    EXPECT_EQ(kept->m_modelIndex, b);
    EXPECT_EQ(CScriptEngine::modelSwaps[0].building, kept);
    EXPECT_EQ(CScriptEngine::modelSwaps[0].earlierModel, a);
    EXPECT_EQ(CScriptEngine::modelSwaps[3].building, nullptr);
    CScriptEngine::UndoModelSwaps();
}

// The sector lists naming the entity.
int32_t Sc9Listings(const CWorldEntity* e)
{
    int32_t n = 0;
    for (const CWorldSector& sector : CWorldGrid::ms_sectors)
        for (const CEntityListNode* node = sector.buildings; node; node = node->next)
            n += node->item == e ? 1 : 0;
    return n;
}

// A swapped building is listed by the footprint of the model it shows, whether 950, the undo of the swaps or a
// load changed it, so nothing of it is left in the grid once it is removed.
TEST_F(Sc9CommandsTest, SwapsUndoAndLoadKeepTheBuildingListedByItsModel)
{
    const int32_t small = BoxModel(CVec3(-1, -1, 0), CVec3(1, 1, 2));
    const int32_t wide = BoxModel(CVec3(-70, -1, 0), CVec3(70, 1, 3));   // four sectors across
    auto* building = new CBuildingEntity;
    building->SetModelIndexOnly(small);
    building->SetPosition(CVec3(2.0f, 25.0f, 2.0f));   // inside one sector row
    CWorldGrid::AddEntity(building);
    EXPECT_EQ(Sc9Listings(building), 1);

    ScriptCode code;
    code.Label("s");
    for (int32_t i = 0; i < 2; ++i)
        code.Op(950).Float(2.0f).Float(25.0f).Float(2.0f).Float(20.0f).Int(small).Int(wide).Wait(0);
    code.Wait(1000).EndThread();
    file = Script(code);
    layout = Load(file);
    StartAt(layout, file, "s");
    Frame();
    EXPECT_EQ(building->m_modelIndex, wide);
    EXPECT_EQ(Sc9Listings(building), 4) << "the swap";
    CScriptEngine::UndoModelSwaps();
    EXPECT_EQ(building->m_modelIndex, small);
    EXPECT_EQ(Sc9Listings(building), 1) << "the undo";
    Frame();
    EXPECT_EQ(Sc9Listings(building), 4) << "swapped again";
    ExpectNoScriptError();

    testkit::savestream::StartWriting();
    ASSERT_TRUE(CSaveGame::SaveScripts());
    CScriptEngine::UndoModelSwaps();
    EXPECT_EQ(Sc9Listings(building), 1);
    testkit::savestream::ReadBack();
    EXPECT_TRUE(CSaveGame::LoadScripts());
    testkit::savestream::Finish();
    EXPECT_EQ(building->m_modelIndex, wide);
    EXPECT_EQ(Sc9Listings(building), 4) << "the load";

    // A saved swap that names no live building slot, or a model the store does not define, is dropped: the
    // building keeps the model it shows and stays listed by it.
    testkit::savestream::StartWriting();
    ASSERT_TRUE(CSaveGame::SaveScripts());
    const std::vector<uint8_t> good = testkit::savestream::Bytes();
    testkit::savestream::Finish();
    CScriptEngine::UndoModelSwaps();
    const int32_t saved[4] = {2, CEntityPools::ms_buildingPool->IndexOf(building) + 1, wide, small};
    const auto* savedBytes = reinterpret_cast<const uint8_t*>(saved);
    const auto at = std::search(good.begin(), good.end(), savedBytes, savedBytes + sizeof saved);
    ASSERT_NE(at, good.end());
    const auto swapAt = static_cast<size_t>(at - good.begin());
    ASSERT_EQ(CModelDefStore::Get(19999), nullptr);
    struct Case {
        const char* what;
        size_t field;
        int32_t value;
    } cases[] = {{"undefined model", 2, 19999},          {"model past the store", 2, 70000},
                 {"undefined earlier model", 3, -5},     {"lowest index", 1, INT32_MIN},
                 {"index 0", 1, 0},                      {"index past the pool", 1, INT32_MAX}};
    for (const Case& c : cases) {
        std::vector<uint8_t> bad = good;
        std::memcpy(bad.data() + swapAt + 4 * c.field, &c.value, 4);
        testkit::savestream::StartReading(bad);
        EXPECT_TRUE(CSaveGame::LoadScripts()) << c.what;
        testkit::savestream::Finish();
        EXPECT_EQ(building->m_modelIndex, small) << c.what;
        EXPECT_EQ(Sc9Listings(building), 1) << c.what;
        for (const CScriptModelSwap& swap : CScriptEngine::modelSwaps)
            EXPECT_EQ(swap.building, nullptr) << c.what;
    }

    CWorldGrid::RemoveEntity(building);
    EXPECT_EQ(Sc9Listings(building), 0);
    delete building;
    CScriptEngine::InitWorldAids();
}

// 956 takes the first free sphere with a new generation; 957 frees it and its old handle goes stale; with all 16
// in use 956 gives -1.
TEST_F(Sc9CommandsTest, SpheresTakeNewGenerationsAndRunOut)
{
    ScriptCode code;
    code.Label("s");
    code.Op(956).Float(1.0f).Float(2.0f).Float(3.0f).Float(4.0f).Global(kSc9Var).Op(2503).Global(kSc9Var);
    code.Op(957).Global(kSc9Var);
    code.Op(956).Float(5.0f).Float(6.0f).Float(-100.0f).Float(7.0f).Global(kSc9Var + 4).Op(2503).Global(kSc9Var + 4);
    code.Op(957).Global(kSc9Var);   // stale: ignored
    Run(code);
    ExpectNoScriptError();
    ASSERT_EQ(g_trace.size(), 2u);
    const int32_t first = g_trace[0], second = g_trace[1];
    EXPECT_EQ(first & 0xFFFF, 0);
    EXPECT_EQ(second & 0xFFFF, 0);
    EXPECT_GT(second >> 16, first >> 16);
    EXPECT_EQ(CScriptEngine::HandleToIndex(first, 0), -1);
    EXPECT_EQ(CScriptEngine::HandleToIndex(second, 0), 0);
    CVec3 centre;
    float radius = 0.0f;
    ASSERT_TRUE(CScriptEngine::GetSphere(second, &centre, &radius));
    EXPECT_FLOAT_EQ(radius, 7.0f);
    EXPECT_FLOAT_EQ(centre.z, 2.0f) << "the ground under the point";

    ScriptCode full;
    full.Label("s").Op(956).Float(1.0f).Float(2.0f).Float(3.0f).Float(4.0f).Global(kSc9Var).Op(2503).Global(kSc9Var);
    Run(full, false, [](CScriptThread*) {
        for (CScriptHandleSlot& s : CScriptEngine::sphereSlots)
            s.inUse = 1;
    });
    ExpectNoScriptError();
    EXPECT_EQ(g_trace, (std::vector<int32_t>{-1}));
}

// 997: "HELP_42" sets pad 0's request and shows nothing; another key is remembered when shown, kept out while help
// is reserved by another thread (unless the override is on or the thread owns help), and the remember flag ends at 1
// in every case.
TEST_F(Sc9CommandsTest, HelpTextFollowsTheReservation)
{
    ScriptCode help42;
    help42.Label("s").Op(997).ShortText("HELP_42");
    Run(help42, false, [](CScriptThread*) { CScriptEngine::printHistory = 0; });
    EXPECT_EQ(CControlPad::ForPlayer(0)->help42Requested, 1);
    EXPECT_EQ(CScreenMessages::rememberedBriefs[0].key[0], 0);

    struct Case {
        const char* what;
        uint8_t reserved, override, owns, remember;
        bool shown;
    } cases[] = {
        {"free help", 0, 0, 0, 1, true},
        {"free help, not remembered", 0, 0, 0, 0, false},
        {"reserved by another thread", 1, 0, 0, 1, false},
        {"reserved, overridden", 1, 1, 0, 1, true},
        {"reserved by this thread", 1, 0, 1, 1, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        ResetTables();
        ScriptCode code;
        code.Label("s").Op(997).ShortText("HLP_A");
        Run(code, false, [&k](CScriptThread* t) {
            CScriptEngine::helpReserved = k.reserved;
            CScriptEngine::helpOverride = k.override;
            t->commandFlag = k.owns;
            CScriptEngine::printHistory = k.remember;
        });
        ExpectNoScriptError();
        const char* remembered = CScreenMessages::rememberedBriefs[0].key;
        EXPECT_EQ(std::string(remembered, strnlen(remembered, 8)), k.shown ? "HLP_A" : "");
        EXPECT_EQ(CScriptEngine::printHistory, 1);
    }
}

// 972-974: a watch starts from the car's position; the stuck test reads it and is false for an unwatched or stale
// car; 973 frees every watch of the car; with all 16 taken 972 adds nothing.
TEST_F(Sc9CommandsTest, StuckWatchesOfCars)
{
    CVehicleEntity* car = Car(CVec3(5.0f, 5.0f, 3.0f));
    CVehicleEntity* other = Car(CVec3(9.0f, 5.0f, 3.0f));
    const int32_t h = Handle(car);
    ScriptCode code;
    code.Label("s").Op(972).Int(h).Float(2.0f).Int(500).Op(972).Int(h).Float(2.0f).Int(500);
    code.Op(974).Int(h).Op(2504).Op(974).Int(Handle(other)).Op(2504);
    Run(code);
    ExpectNoScriptError();
    EXPECT_EQ(g_trace, (std::vector<int32_t>{0, 0}));
    const CScriptVehicleWatch w = CScriptEngine::vehicleWatches[0];
    EXPECT_EQ(w.vehicle, h);
    EXPECT_EQ(CScriptEngine::vehicleWatches[1].vehicle, h);
    EXPECT_FLOAT_EQ(w.lastPosition[0], 5.0f);
    EXPECT_FLOAT_EQ(w.radius, 2.0f);
    EXPECT_EQ(w.interval, 500u);
    EXPECT_EQ(w.warpEnabled, 0);

    CScriptEngine::vehicleWatches[0].stuck = 1;
    ScriptCode stuck;
    stuck.Label("s").Op(974).Int(h).Op(2504).Op(973).Int(h).Op(974).Int(h).Op(2504);
    file = Script(stuck.Wait(1000).EndThread());
    layout = Load(file);
    CScriptEngine::vehicleWatches[0] = w;
    CScriptEngine::vehicleWatches[0].stuck = 1;
    CScriptEngine::vehicleWatches[1] = w;
    StartAt(layout, file, "s");
    g_trace.clear();
    Frame();
    EXPECT_EQ(g_trace, (std::vector<int32_t>{1, 0}));
    EXPECT_EQ(CScriptEngine::vehicleWatches[0].vehicle, -1);
    EXPECT_EQ(CScriptEngine::vehicleWatches[1].vehicle, -1);

    ScriptCode full;
    full.Label("s").Op(972).Int(Handle(other)).Float(1.0f).Int(1);
    Run(full, false, [h](CScriptThread*) {
        for (CScriptVehicleWatch& watch : CScriptEngine::vehicleWatches)
            watch.vehicle = h;
    });
    for (const CScriptVehicleWatch& watch : CScriptEngine::vehicleWatches)
        EXPECT_NE(watch.vehicle, Handle(other));
    for (CScriptVehicleWatch& watch : CScriptEngine::vehicleWatches)
        watch = CScriptVehicleWatch{};
}

// Operands that name table entries are checked: 960 for a ped on foot and a stale ped writes -1, and the mission
// audio slots take 1 to 4 only.
TEST_F(Sc9CommandsTest, UncheckedSlotsAndSeatsGiveNothing)
{
    CPedEntity* walker = Ped(4, CVec3(1.0f, 1.0f, 3.0f));
    ScriptCode code;
    code.Label("s");
    code.Op(960).Int(Handle(walker)).Global(kSc9Var).Op(2503).Global(kSc9Var);
    code.Op(960).Int(0x7fff0001).Global(kSc9Var).Op(2503).Global(kSc9Var);
    code.Op(975).Int(0).Int(2011).Op(975).Int(5).Int(2012).Op(975).Int(4).Int(2013).Op(975).Int(1).Int(2014);
    code.Op(976).Int(0).Op(2504).Op(976).Int(1).Op(2504);
    code.Op(983).Int(5).Float(1.0f).Float(2.0f).Float(3.0f);
    MissionAudioLog audio;
    audio.PlaceLine(0, 2014);
    Run(code);
    ExpectNoScriptError();
    EXPECT_EQ(g_trace, (std::vector<int32_t>{-1, -1, 0, 1}));
    EXPECT_EQ(CAudioSystem::GetMissionAudioId(0), 2014);
    EXPECT_EQ(CAudioSystem::GetMissionAudioId(1), 0);
    EXPECT_EQ(CAudioSystem::GetMissionAudioId(2), 0);
    EXPECT_EQ(CAudioSystem::GetMissionAudioId(3), 2013);
}

// A few plain commands: 927 turns a car to face away from the point, 930 takes a 5-bit status, 931 tests the ped
// type, 959 sets and clears the police-ignore bit, and 999 keeps the flashing element.
TEST_F(Sc9CommandsTest, CarHeadingStatusAndFlags)
{
    CVehicleEntity* car = Car(CVec3(0.0f, 0.0f, 3.0f));
    CPedEntity* criminal = Ped(22, CVec3(3.0f, 3.0f, 3.0f));
    CPedEntity* civilian = Ped(4, CVec3(4.0f, 3.0f, 3.0f));
    CWantedState record;
    CWantedState* const savedWanted = CPlayerRecord::Get(0).playerData.wanted;
    CPlayerRecord::Get(0).playerData.wanted = &record;
    CWantedState* wanted = &record;
    ScriptCode code;
    code.Label("s");
    code.Op(927).Int(Handle(car)).Float(0.0f).Float(-10.0f);
    code.Op(930).Int(Handle(car)).Int(33);
    code.Op(931).Int(Handle(criminal)).Op(2504).Op(931).Int(Handle(civilian)).Op(2504);
    code.Op(959).Int(0).Int(1);
    code.Op(999).Int(4);
    Run(code);
    ExpectNoScriptError();
    EXPECT_EQ(g_trace, (std::vector<int32_t>{0, 1}));
    const float expected = HeadingOfXY(0.0f, 10.0f) + 3.1415927f / 2.0f;
    EXPECT_NEAR(std::sin(car->GetHeading()), std::sin(expected), 1e-4f);
    EXPECT_NEAR(std::cos(car->GetHeading()), std::cos(expected), 1e-4f);
    EXPECT_EQ(car->GetStatus(), 1);
    EXPECT_EQ(wanted->flags & 4u, 4u);
    EXPECT_EQ(CHudDisplay::flashingItem, 4);
    CHudDisplay::flashingItem = -1;

    ScriptCode clear;
    clear.Label("s").Op(959).Int(0).Int(0);
    Run(clear);
    EXPECT_EQ(wanted->flags & 4u, 0u);
    CPlayerRecord::Get(0).playerData.wanted = savedWanted;
}

// 965 makes a parked random car of a loaded car model standing at the point with the heading, and nothing at 45
// random vehicles or without a model to pick.
TEST_F(Sc9CommandsTest, RandomParkedCarIsMadeWithinTheLimits)
{
    CModelIdList none;
    none.Clear();
    CModelIdList cars;
    cars.Clear();
    cars.Add(kSc9CarModel);
    struct Case {
        const char* what;
        CModelIdList* list;
        int32_t randomCount;
        bool made;
    } cases[] = {
        {"no loaded car model", &none, 0, false},
        {"45 random vehicles", &cars, 45, false},
        {"a car", &cars, 44, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        ScriptCode code;
        code.Label("s").Op(965).Float(4.0f).Float(6.0f).Float(2.0f).Float(90.0f);
        scripttest::Trace(code, 1);
        Run(code, false, [&k](CScriptThread*) {
            CPedSpawner::ordinaryCars = k.list;
            CTrafficControl::randomVehicleCount = k.randomCount;
        });
        ExpectNoScriptError();
        EXPECT_EQ(g_trace, (std::vector<int32_t>{1}));
        const std::vector<CVehicleEntity*> made = MadeVehicles();
        ASSERT_EQ(made.size(), k.made ? 1u : 0u);
        if (!k.made)
            continue;
        CVehicleEntity* car = made[0];
        EXPECT_EQ(car->m_modelIndex, kSc9CarModel);
        EXPECT_EQ(car->creationSource, 1);
        EXPECT_EQ(car->GetStatus(), 4);
        EXPECT_FLOAT_EQ(car->GetPosition().x, 4.0f);
        EXPECT_FLOAT_EQ(car->GetPosition().z, 2.0f + car->GetBaseHeight());
        EXPECT_NEAR(car->GetHeading(), 3.1415927f / 2.0f, 1e-4f);
        EXPECT_FALSE(car->HasVehicleFlag(VehicleFlag::placedVehicle));
        EXPECT_TRUE(car->HasVehicleFlag(1ull << 25));
        EXPECT_FALSE(car->HasVehicleFlag(VehicleFlag::engineOn));
        EXPECT_EQ(car->driveState.cruiseSpeed, 9);
        EXPECT_EQ(car->driveState.driveMission, 0);
    }
}

// 900 queues a brief of the first key's text with the second key's text inserted, a 16-bit flag and the remember
// flag, which is then 1 again.
TEST_F(Sc9CommandsTest, MessageWithAnInsertedText)
{
    ScriptCode code;
    code.Label("s").Op(900).ShortText("MSG_A").ShortText("MSG_B").Int(2500).Int(0x12345);
    Run(code, false, [](CScriptThread*) { CScriptEngine::printHistory = 0; });
    ExpectNoScriptError();
    const CScreenMessage& brief = CScreenMessages::briefs[0];
    EXPECT_EQ(brief.text, CTextTable::Lookup("MSG_A"));
    EXPECT_EQ(brief.string, CTextTable::Lookup("MSG_B"));
    EXPECT_EQ(brief.duration, 2500);
    EXPECT_EQ(brief.callerValue, 0x2345);
    EXPECT_EQ(brief.remember, 0);
    EXPECT_EQ(CScriptEngine::printHistory, 1);
}

} // namespace
