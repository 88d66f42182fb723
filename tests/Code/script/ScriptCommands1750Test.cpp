#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "Code/ai/PedSquad.h"
#include "Code/ai/ScriptTaskStatusTable.h"
#include "Code/camera/GameCamera.h"
#include "Code/gameplay/FireRegistry.h"
#include "Code/gameplay/TwoPlayerGame.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/paths/CarRecordings.h"
#include "Code/paths/DriveTasks.h"
#include "Code/paths/RoadNetwork.h"
#include "Code/peds/PlayerPedEntity.h"
#include "Code/scene/ModelDef.h"
#include "Code/scene/VehicleModelDef.h"
#include "Code/script/MissionCleanupList.h"
#include "Code/script/ScriptEngine.h"
#include "Code/tasks/AnimTasks.h"
#include "Code/tasks/PoliceTasks.h"
#include "Code/tasks/SeekEntityTasks.h"
#include "Code/tasks/TaskLists.h"
#include "Code/vehicles/CarEntity.h"
#include "Code/vehicles/HandlingData.h"
#include "Code/vehicles/TrainService.h"
#include "Code/worldfx/Markers.h"
#include "testkit/RoadAreaWriter.h"
#include "tests/Code/paths/RoadFixture.h"
#include "tests/Code/peds/PedTestWorld.h"
#include "tests/Code/script/ScriptFixture.h"

namespace {

using scripttest::FloatOf;
using scripttest::g_trace;
using testkit::ScriptCode;
using testkit::ScriptFile;
using testkit::ScriptFileLayout;

constexpr uint16_t kSc17BVar = 16;   // result globals, 4 bytes apart
constexpr int32_t kSc17BCarModel = 402;
// Models whose flags the upgrade-slot query reads.
constexpr int32_t kSc17BFirstPartModel = 1000;

// The commands of opcodes 1750 to 1799 over flat ground at height 2, with a car model; the tables and switches the
// commands change are reset around each test.
class Sc17BTest : public scripttest::ScriptFixture, public PedTestWorld {
protected:
    void SetUp() override
    {
        SetUpWorld();
        ScriptFixture::SetUp();
        ResetTables();
        carShape.box.Set(CVec3(-1.0f, -2.0f, -0.5f), CVec3(1.0f, 2.0f, 1.0f));
        carShape.sphere.Set(CVec3(0.0f, 0.0f, 0.0f), 2.5f);
        carDef.vehicleType = 0;
        carDef.SetCollision(&carShape, false);
        CModelDefStore::ms_models[kSc17BCarModel] = &carDef;
        Ground(2.0f);
    }
    void TearDown() override
    {
        CScriptTaskListTable::Init();
        CScriptTaskStatusTable::Init();
        ResetTables();
        for (CVehicleEntity* v : vehicles) {
            CWorldGrid::RemoveEntity(v);
            delete v;
        }
        vehicles.clear();
        CModelDefStore::ms_models[kSc17BCarModel] = nullptr;
        for (int32_t i = 0; i < partCount; ++i)
            CModelDefStore::ms_models[kSc17BFirstPartModel + i] = nullptr;
        ScriptFixture::TearDown();
        TearDownWorld();
    }
    static void ResetTables()
    {
        for (CScriptHandleSlot& s : CScriptEngine::checkpointSlots)
            s = CScriptHandleSlot{0, 0, 1};
        for (void*& c : CScriptEngine::checkpoints)
            c = nullptr;
        CScriptEngine::checkpointCount = 0;
        for (CCheckpoint& c : CWorldMarkers::checkpoints)
            c = CCheckpoint{};
        for (CScriptVehicleWatch& w : CScriptEngine::vehicleWatches)
            w = CScriptVehicleWatch{};
        for (CFireInstance& f : CFireRegistry::fires) {
            f.fireFlags = 0;
            f.handleGeneration = 1;
            f.position = CVec3(0.0f, 0.0f, 0.0f);
        }
        for (int32_t& s : CPedSquad::scriptSetting)
            s = 0;
        CMissionCleanupList::Init();
        CRoadNetwork::Init();
        CCarRecordings::Init();
        CTrainService::trainsDisabled = 0;
        CPlayerPedEntity::noPlayerTargeting = 0;
        CPlayerRecord::ms_missionOnePlayerEntry = 0;
        CTwoPlayerGame::leashEnabled = 1;
        CTwoPlayerGame::leashDistance = 20.0f;
        CTwoPlayerGame::twoPlayerViewSetting = 2;
        CGameCamera::twoPlayerCamera = false;
    }

    // Runs `code` (labelled "s") once in a thread of its own; `beforeFrame` runs just before the frame.
    CScriptThread* Run(ScriptCode& code, const std::function<void(CScriptThread*)>& beforeFrame = {})
    {
        code.Wait(1000).EndThread();
        file = Script(code);
        layout = Load(file);
        CScriptThread* t = StartAt(layout, file, "s");
        g_trace.clear();
        if (beforeFrame)
            beforeFrame(t);
        Frame();
        return t;
    }
    void ExpectNoScriptError() { EXPECT_EQ(CScriptEngine::scriptErrorCount, 0u) << CScriptEngine::lastScriptError; }
    static int32_t Global(int32_t i) { return CScriptEngine::ReadGlobalInt(kSc17BVar + 4u * static_cast<uint32_t>(i)); }
    static float GlobalFloat(int32_t i) { return FloatOf(Global(i)); }
    static void SetGlobal(int32_t i, int32_t v)
    {
        CScriptEngine::WriteGlobalInt(kSc17BVar + 4u * static_cast<uint32_t>(i), v);
    }
    static ScriptCode& Results(ScriptCode& code, int32_t count)
    {
        for (int32_t i = 0; i < count; ++i)
            code.Global(static_cast<uint16_t>(kSc17BVar + 4 * i));
        return code;
    }

    CCarEntity* Car(const CVec3& at)
    {
        auto* car = new CCarEntity(kSc17BCarModel, 2, true);
        vehicles.push_back(car);
        car->SetPosition(at);
        CWorldGrid::AddEntity(car);
        handlings.emplace_back();
        std::memset(&handlings.back(), 0, sizeof(CCarHandling));
        car->handling = &handlings.back();
        return car;
    }
    CObjectEntity* Object(const CVec3& at)
    {
        CObjectEntity* o = Keep(new CObjectEntity);
        o->SetModelIndexOnly(BoxModel(CVec3(-0.5f, -0.5f, 0.0f), CVec3(0.5f, 0.5f, 1.0f)));
        o->EnsureMatrix();
        o->SetPosition(at);
        CWorldGrid::AddEntity(o);
        return o;
    }
    // An upgrade part model with the slot code and special-part bit in its flags.
    int32_t PartModel(int32_t code, bool special)
    {
        const int32_t id = kSc17BFirstPartModel + partCount;
        CAtomicModelDef& def = parts[partCount++];
        def.flags = static_cast<uint16_t>(code << 10 | (special ? 0x100 : 0) | CModelDef::FLAG_UPGRADE_PART);
        CModelDefStore::ms_models[id] = &def;
        return id;
    }
    static int32_t Handle(const CPedEntity* p) { return CEntityPools::PedHandle(p); }
    static int32_t Handle(const CVehicleEntity* v) { return CEntityPools::VehicleHandle(v); }
    static int32_t Handle(const CObjectEntity* o) { return CEntityPools::ObjectHandle(o); }

    std::vector<CVehicleEntity*> vehicles;
    std::deque<CCarHandling> handlings;
    CCollisionShape carShape;
    CVehicleModelDef carDef;
    CAtomicModelDef parts[40];
    int32_t partCount = 0;
    ScriptFile file;
    ScriptFileLayout layout;
};

// The rows without an effect take no operand and the script runs on past them.
TEST_F(Sc17BTest, NoEffectRowsTakeNoOperands)
{
    ScriptCode code;
    code.Label("s");
    for (uint16_t op : {1780, 1782, 1783, 1785, 1787, 1790, 1792})
        code.Op(op);
    scripttest::Trace(code, 5);
    Run(code);
    ExpectNoScriptError();
    EXPECT_EQ(g_trace, (std::vector<int32_t>{5}));
}

// 1750 frees a live checkpoint's slot, its marker and (for a mission) its cleanup entry; a stale handle does nothing,
// and a marker slot that another checkpoint has taken over stays.
TEST_F(Sc17BTest, CheckpointRemovalFreesSlotMarkerAndCleanupEntry)
{
    const int32_t handle = CScriptEngine::MakeHandle(2, 3);
    CScriptEngine::checkpointSlots[2].inUse = 1;
    CScriptEngine::checkpointCount = 2;
    CCheckpoint& marker = CWorldMarkers::checkpoints[5];
    marker = CCheckpoint{6, 1, static_cast<uint32_t>(handle)};
    CScriptEngine::checkpoints[2] = &marker;

    // The engine's start empties the cleanup list: the checkpoint is entered after it.
    auto remove = [&](int32_t h, bool mission) {
        ScriptCode code;
        code.Label("s").Op(1750).Int(h);
        Run(code, [h, mission](CScriptThread* t) {
            t->isMission = mission ? 1 : 0;
            CMissionCleanupList::Add(h, CMissionCleanupList::kCheckpoint);
        });
    };
    remove(handle, true);
    EXPECT_EQ(CScriptEngine::checkpointSlots[2].inUse, 0);
    EXPECT_EQ(CScriptEngine::checkpoints[2], nullptr);
    EXPECT_EQ(CScriptEngine::checkpointCount, 1);
    EXPECT_EQ(marker.type, 257);
    EXPECT_EQ(marker.active, 0);
    EXPECT_EQ(marker.id, 0u);
    EXPECT_EQ(CMissionCleanupList::entries[0].type, CMissionCleanupList::kFree);

    remove(handle, true);
    EXPECT_EQ(CScriptEngine::checkpointCount, 1) << "a stale handle";
    EXPECT_EQ(CMissionCleanupList::entries[0].type, CMissionCleanupList::kCheckpoint) << "a stale handle";

    // A checkpoint of a thread that is no mission leaves the cleanup list alone; a taken-over marker stays.
    const int32_t second = CScriptEngine::MakeHandle(4, 3);
    CScriptEngine::checkpointSlots[4].inUse = 1;
    marker = CCheckpoint{3, 1, 77};
    CScriptEngine::checkpoints[4] = &marker;
    remove(second, false);
    EXPECT_EQ(CScriptEngine::checkpointSlots[4].inUse, 0);
    EXPECT_EQ(CScriptEngine::checkpointCount, 0);
    EXPECT_EQ(marker.id, 77u);
    EXPECT_EQ(marker.type, 3);
    EXPECT_EQ(CMissionCleanupList::entries[0].type, CMissionCleanupList::kCheckpoint);
    ExpectNoScriptError();
}

// The switches these commands set from their operand: some store it, some its inverse.
TEST_F(Sc17BTest, SwitchesFollowTheirOperand)
{
    struct Row {
        const char* what;
        uint16_t op;
        std::function<bool()> isOn;
    };
    const std::vector<Row> rows = {
        {"1751 random trains on", 1751, [] { return CTrainService::trainsDisabled == 0; }},
        {"1779 players may lock on", 1779, [] { return CPlayerPedEntity::noPlayerTargeting == 0; }},
        {"1786 one-player entry", 1786, [] { return CPlayerRecord::ms_missionOnePlayerEntry != 0; }},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        for (int32_t on : {1, 0, 7, 0}) {
            ScriptCode code;
            code.Label("s").Op(r.op).Int(on);
            Run(code);
            EXPECT_EQ(r.isOn(), on != 0);
        }
    }

    ScriptCode leash;
    leash.Label("s").Op(1778);
    Run(leash);
    EXPECT_EQ(CTwoPlayerGame::leashEnabled, 0);
    ScriptCode leashOn;
    leashOn.Label("s").Op(1777).Float(35.5f);
    Run(leashOn);
    EXPECT_EQ(CTwoPlayerGame::leashEnabled, 1);
    EXPECT_FLOAT_EQ(CTwoPlayerGame::leashDistance, 35.5f);

    CTwoPlayerGame::twoPlayerViewSetting = 0;
    ScriptCode camera;
    camera.Label("s").Op(1760).Int(1);
    scripttest::Trace(camera, 3);
    Run(camera);
    EXPECT_EQ(g_trace, (std::vector<int32_t>{3})) << "the operand is read";
    EXPECT_TRUE(CGameCamera::twoPlayerCamera);
    EXPECT_EQ(CTwoPlayerGame::twoPlayerViewSetting, 2);
    ExpectNoScriptError();
}

// 1799 sets the thread's skip-cutscene jump target and 1793 clears it.
TEST_F(Sc17BTest, SkipCutsceneTargetIsSetAndCleared)
{
    ScriptCode set;
    set.Label("s").Op(1799).Int(-1234);
    CScriptThread* t = Run(set);
    EXPECT_EQ(t->pendingSkipJump, -1234);

    ScriptCode clear;
    clear.Label("s").Op(1799).Int(-1234).Op(1793);
    t = Run(clear);
    EXPECT_EQ(t->pendingSkipJump, 0);
    ExpectNoScriptError();
}

// 1766: the slot code of the model's flags (bits 10-14, special-part bit 8) as a vehicle slot number; a code without
// one writes the model operand back.
TEST_F(Sc17BTest, UpgradeSlotCodes)
{
    struct Case {
        int32_t code;
        bool special;
        int32_t slot;   // -1: the operand itself
    } cases[] = {
        {1, true, 11}, {2, true, 12}, {12, true, 14}, {13, true, 15}, {19, true, 13}, {20, true, 16}, {21, true, 16},
        {22, true, 16}, {0, true, -1}, {3, true, -1}, {23, true, -1},
        {0, false, 0}, {1, false, 1}, {2, false, 1}, {6, false, 2}, {8, false, 3}, {9, false, 3}, {10, false, 4},
        {11, false, 5}, {12, false, 6}, {14, false, 7}, {15, false, 8}, {16, false, 9}, {17, false, 10},
        {3, false, -1}, {7, false, -1}, {13, false, -1}, {31, false, -1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "code " << k.code << (k.special ? " special" : ""));
        const int32_t model = PartModel(k.code, k.special);
        ScriptCode code;
        code.Label("s").Op(1766).Int(model).Global(kSc17BVar);
        Run(code);
        EXPECT_EQ(Global(0), k.slot < 0 ? model : k.slot);
    }
    ExpectNoScriptError();
}

// 1765 reads the vehicle model's upgrade table, a slot outside it naming none; 1772 counts the model's variants and
// 1773 picks one; a stale car leaves the results as they are.
TEST_F(Sc17BTest, ModelUpgradeTableAndVariants)
{
    CCarEntity* car = Car(CVec3(5.0f, 5.0f, 3.0f));
    carDef.upgrades[0] = 1010;
    carDef.upgrades[17] = 1017;
    ASSERT_TRUE(carDef.AddRemap("paint_a"));
    ASSERT_TRUE(carDef.AddRemap("paint_b"));

    struct Case {
        int32_t slot, model;
    } cases[] = {{0, 1010}, {17, 1017}, {1, -1}, {18, -1}, {-1, -1}, {1 << 20, -1}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.slot);
        ScriptCode code;
        code.Label("s").Op(1765).Int(Handle(car)).Int(k.slot).Global(kSc17BVar);
        Run(code);
        EXPECT_EQ(Global(0), k.model);
    }

    ScriptCode count;
    count.Label("s").Op(1772).Int(Handle(car)).Global(kSc17BVar).Op(1773).Int(Handle(car)).Int(1);
    Run(count);
    EXPECT_EQ(Global(0), 2);
    EXPECT_EQ(car->pendingPaintVariant, carDef.remaps[1]);

    ScriptCode stale;
    stale.Label("s").Op(1765).Int(Handle(car) + 1).Int(0).Global(kSc17BVar).Op(1772).Int(-1).Global(kSc17BVar + 4);
    Run(stale, [](CScriptThread*) {
        SetGlobal(0, 55);
        SetGlobal(1, 66);
    });
    EXPECT_EQ(Global(0), 55);
    EXPECT_EQ(Global(1), 66);
    ExpectNoScriptError();
    carDef.upgrades[0] = carDef.upgrades[17] = -1;
}

// 1774 and 1775 test membership and leadership of a squad in use; 1776 keeps an integer beside the squad; a stale
// squad handle is false and takes no value.
TEST_F(Sc17BTest, SquadMembershipLeadershipAndSetting)
{
    CPedEntity* leader = Ped(4, CVec3(0.0f, 0.0f, 3.0f));
    CPedEntity* follower = Ped(4, CVec3(1.0f, 0.0f, 3.0f));
    CPedEntity* outsider = Ped(4, CVec3(2.0f, 0.0f, 3.0f));
    // The engine's start frees every squad: the squad is made after it, its handle in global 10 and a handle of
    // an earlier generation in global 11.
    int32_t index = -1;
    auto makeSquad = [&](CScriptThread*) {
        index = CPedSquad::Allocate();
        ASSERT_GE(index, 0);
        CPedSquad& squad = CPedSquad::squadTable[index];
        squad.AppointLeader(leader);
        squad.Enlist(follower);
        const int32_t handle = CScriptEngine::MakeHandle(index, 8);
        SetGlobal(10, handle);
        SetGlobal(11, handle - 0x10000);
    };
    constexpr uint16_t kLive = kSc17BVar + 40;
    constexpr uint16_t kStale = kSc17BVar + 44;

    struct Case {
        uint16_t op;
        const CPedEntity* ped;
        uint16_t group;   // the global holding the squad handle; 0 for -1
        int32_t result;
    } cases[] = {
        {1774, leader, kLive, 1}, {1774, follower, kLive, 1}, {1774, outsider, kLive, 0}, {1774, follower, kStale, 0},
        {1774, follower, 0, 0}, {1775, leader, kLive, 1}, {1775, follower, kLive, 0}, {1775, leader, kStale, 0},
    };
    for (const Case& k : cases) {
        ScriptCode code;
        code.Label("s").Op(k.op).Int(Handle(k.ped));
        if (k.group != 0)
            code.Global(k.group);
        else
            code.Int(-1);
        code.Op(2504);
        Run(code, makeSquad);
        EXPECT_EQ(g_trace, (std::vector<int32_t>{k.result})) << k.op << " group " << k.group;
    }

    ScriptCode setting;
    setting.Label("s").Op(1776).Global(kLive).Int(42).Op(1776).Global(kStale).Int(9);
    Run(setting, makeSquad);
    EXPECT_EQ(CPedSquad::scriptSetting[index], 42);

    ScriptCode gone;
    gone.Label("s").Op(1774).Int(Handle(follower)).Global(kLive).Op(2504).Op(1776).Global(kLive).Int(5);
    Run(gone, [&](CScriptThread* t) {
        makeSquad(t);
        CPedSquad::Disband(index);
    });
    EXPECT_EQ(g_trace, (std::vector<int32_t>{0})) << "a squad no longer in use";
    EXPECT_EQ(CPedSquad::scriptSetting[index], 42);
    ExpectNoScriptError();
}

// 1781 writes a script fire's position, and zeros for a stale handle.
TEST_F(Sc17BTest, FirePosition)
{
    CFireInstance& fire = CFireRegistry::fires[3];
    fire.fireFlags = CFireInstance::FIRE_ACTIVE | CFireInstance::FIRE_SCRIPTED;
    fire.position = CVec3(10.0f, -20.0f, 3.5f);
    const int32_t handle = CScriptEngine::MakeHandle(3, 5);
    for (int32_t h : {handle, handle + 0x10000, -1}) {
        SCOPED_TRACE(h);
        const bool live = h == handle;
        ScriptCode code;
        code.Label("s").Op(1781).Int(h);
        Results(code, 3);
        Run(code, [](CScriptThread*) {
            for (int32_t i = 0; i < 3; ++i)
                SetGlobal(i, 99);
        });
        EXPECT_EQ(GlobalFloat(0), live ? 10.0f : 0.0f);
        EXPECT_EQ(GlobalFloat(1), live ? -20.0f : 0.0f);
        EXPECT_EQ(GlobalFloat(2), live ? 3.5f : 0.0f);
    }
    ExpectNoScriptError();
}

// 1784: the n-th nearest footpath node's roadside point and road heading; z at or below -100 is the ground; with no
// node all four results are 0 and the test is false.
TEST_F(Sc17BTest, NthNearestRoadsidePointWithHeading)
{
    auto query = [&](float z, int32_t n) {
        ScriptCode code;
        code.Label("s").Op(1784).Float(0.0f).Float(0.0f).Float(z).Int(n);
        Results(code, 4).Op(2504);
        Run(code, [](CScriptThread*) {
            for (int32_t i = 0; i < 4; ++i)
                SetGlobal(i, 99);
        });
    };
    query(-100.0f, 1);
    EXPECT_EQ(g_trace, (std::vector<int32_t>{0}));
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(GlobalFloat(i), 0.0f) << i;

    // Below the point, 62 under the ground; beside it on the ground; and a node the road leads to.
    testkit::RoadNetworkWriter w;
    const int32_t deep = w.AddPedNode(0.0f, 0.0f, -60.0f);
    const int32_t beside = w.AddPedNode(10.0f, 0.0f, 2.0f);
    const int32_t ahead = w.AddPedNode(10.0f, 20.0f, 2.0f);
    w.Connect(beside, ahead, 20);
    w.Connect(deep, ahead, 20);
    for (int32_t area : w.UsedAreas())
        ASSERT_TRUE(LoadAreaBytes(area, w.BuildArea(area)));

    struct Case {
        float z;
        int32_t n;
        int32_t node;
    } cases[] = {{-100.0f, 1, beside}, {-100.5f, 2, ahead}, {-99.0f, 1, deep}};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "z " << k.z << " n " << k.n);
        const CNodeAddress node = CNodeAddress::FromRaw(w.Address(k.node));
        bool loaded = false;
        const CVec3 p = CRoadNetwork::RoadsidePoint(node, &loaded);
        query(k.z, k.n);
        EXPECT_EQ(g_trace, (std::vector<int32_t>{1}));
        EXPECT_FLOAT_EQ(GlobalFloat(0), p.x);
        EXPECT_FLOAT_EQ(GlobalFloat(1), p.y);
        EXPECT_FLOAT_EQ(GlobalFloat(2), p.z);
        EXPECT_FLOAT_EQ(GlobalFloat(3), CRoadNetwork::NodeTrafficHeading(node));
    }
    ExpectNoScriptError();
}

// 1791: another ped strictly within the radius (3-D); the ped itself never counts; the NOT form inverts it.
TEST_F(Sc17BTest, OtherPedWithinRadius)
{
    CPedEntity* ped = Ped(4, CVec3(0.0f, 0.0f, 3.0f));
    struct Case {
        float radius;
        bool negate;
        int32_t result;
    } cases[] = {{5.0f, false, 0}, {5.0001f, false, 1}, {100.0f, false, 1}, {0.5f, false, 0}, {5.0f, true, 1}};

    ScriptCode alone;
    alone.Label("s").Op(1791).Int(Handle(ped)).Float(1000.0f).Op(2504);
    Run(alone);
    EXPECT_EQ(g_trace, (std::vector<int32_t>{0})) << "only the ped itself";

    Ped(4, CVec3(3.0f, 0.0f, 7.0f));   // 5 away, 4 of them up
    for (const Case& k : cases) {
        ScriptCode code;
        code.Label("s").Op(1791, k.negate).Int(Handle(ped)).Float(k.radius).Op(2504);
        Run(code);
        EXPECT_EQ(g_trace, (std::vector<int32_t>{k.result})) << k.radius << (k.negate ? " not" : "");
    }
    ScriptCode stale;
    stale.Label("s").Op(1791).Int(-1).Float(1000.0f).Op(2504);
    Run(stale);
    EXPECT_EQ(g_trace, (std::vector<int32_t>{0}));
    ExpectNoScriptError();
}

// 1788: a stuck watch holds the vehicle handle.
TEST_F(Sc17BTest, WatchedVehicle)
{
    const int32_t car = Handle(Car(CVec3(5.0f, 5.0f, 3.0f)));
    const int32_t other = Handle(Car(CVec3(-5.0f, 5.0f, 3.0f)));
    for (auto [handle, result] : {std::pair{car, 1}, std::pair{other, 0}, std::pair{-1, 0}}) {
        ScriptCode code;
        code.Label("s").Op(1788).Int(handle).Op(2504);
        // The engine's start empties the watches.
        Run(code, [car](CScriptThread*) { CScriptEngine::vehicleWatches[9].vehicle = car; });
        EXPECT_EQ(g_trace, (std::vector<int32_t>{result})) << handle;
    }
    ExpectNoScriptError();
}

// 1796: the vehicle is sent at a point raised by its base height (the ground under it for z at or below -100) as an
// AI-driven vehicle with its engine on unless locked off, a crawl for a stopped cruise speed and its timer now; the
// two falling spins keep their mission.
TEST_F(Sc17BTest, VehicleSentToAPoint)
{
    CCarEntity* car = Car(CVec3(5.0f, 5.0f, 3.0f));
    const float base = car->GetBaseHeight();
    auto send = [&](float z) {
        ScriptCode code;
        code.Label("s").Op(1796).Int(Handle(car)).Float(8.0f).Float(9.0f).Float(z);
        Run(code);
    };
    car->driveState.cruiseSpeed = 0;
    car->SetStatus(VEHICLE_STATUS_ABANDONED);
    send(-100.0f);
    EXPECT_EQ(car->driveState.driveMission, 9) << "no roads: straight at the point";
    EXPECT_FLOAT_EQ(car->driveState.targetPoint.x, 8.0f);
    EXPECT_FLOAT_EQ(car->driveState.targetPoint.y, 9.0f);
    EXPECT_FLOAT_EQ(car->driveState.targetPoint.z, 2.0f + base);
    EXPECT_EQ(car->GetStatus(), VEHICLE_STATUS_PHYSICS);
    EXPECT_TRUE(car->HasVehicleFlag(VehicleFlag::engineOn));
    EXPECT_EQ(car->driveState.cruiseSpeed, 1);
    EXPECT_EQ(car->driveState.lastUnblockedTime, CFrameClock::gameTimeMs);

    car->driveState.cruiseSpeed = 30;
    car->driveState.driveMission = 58;
    car->SetVehicleFlag(VehicleFlag::engineLockedOff, true);
    send(40.0f);
    EXPECT_EQ(car->driveState.driveMission, 58);
    EXPECT_FLOAT_EQ(car->driveState.targetPoint.z, 40.0f + base);
    EXPECT_FALSE(car->HasVehicleFlag(VehicleFlag::engineOn));
    EXPECT_EQ(car->driveState.cruiseSpeed, 30);
    ExpectNoScriptError();
}

// 1797 plays a loaded recording on the car with the AI steering and no loop, 1789 sets its speed; a stale car
// starts nothing.
TEST_F(Sc17BTest, CarRecordingPlayback)
{
    // A loaded recording of two frames; stopping the last playback frees it.
    CCarRecordings::entries[0] =
        CCarRecordingEntry{7, new uint8_t[2 * CCarRecordings::kFrameSize](), 2 * CCarRecordings::kFrameSize, 0};
    CCarRecordings::entryCount = 1;
    CCarEntity* car = Car(CVec3(5.0f, 5.0f, 3.0f));

    ScriptCode code;
    code.Label("s").Op(1797).Int(Handle(car) + 1).Int(7).Op(1797).Int(Handle(car)).Int(7);
    code.Op(1789).Int(Handle(car)).Float(0.5f).Op(1789).Int(-1).Float(3.0f);
    Run(code);
    ExpectNoScriptError();
    const CCarPlaybackSlot& slot = CCarRecordings::slots[0];
    ASSERT_TRUE(slot.active);
    EXPECT_EQ(slot.vehicle, car);
    EXPECT_TRUE(slot.steeredByAI);
    EXPECT_FALSE(slot.loop);
    EXPECT_FLOAT_EQ(slot.speed, 0.5f);
    EXPECT_FALSE(CCarRecordings::slots[1].active) << "the stale car";
    CCarRecordings::StopPlayback(car);
    EXPECT_EQ(CCarRecordings::entries[0].frames, nullptr);
}

// 1759 takes the player's ped out of the world and destroys it; the other player keeps theirs.
TEST_F(Sc17BTest, PlayerPedDeleted)
{
    auto* ped = new CPedEntity(0);
    ped->SetModelIndexOnly(kPedModel);
    ped->GetFullMatrix().position = CVec3(0.0f, 0.0f, 3.0f);
    CWorldGrid::AddEntity(ped);
    const int32_t handle = Handle(ped);
    CPedEntity* second = Ped(1, CVec3(3.0f, 0.0f, 3.0f));
    CPlayerRecord::Get(0).ped = ped;
    CPlayerRecord::Get(1).ped = second;

    ScriptCode code;
    code.Label("s").Op(1759).Int(0);
    Run(code);
    ExpectNoScriptError();
    EXPECT_EQ(CPlayerRecord::Get(0).ped, nullptr);
    EXPECT_EQ(CEntityPools::PedFromHandle(handle), nullptr);
    EXPECT_EQ(CPlayerRecord::Get(1).ped, second);
    CPlayerRecord::Get(1).ped = nullptr;
}

// Without tracks 1752 makes no train and writes -1; the train queries of a vehicle that is no train leave their
// results as they are.
TEST_F(Sc17BTest, TrainCommandsWithoutTrains)
{
    CCarEntity* car = Car(CVec3(5.0f, 5.0f, 3.0f));
    car->driveState.cruiseSpeed = 12;
    ScriptCode code;
    code.Label("s").Op(1752).Int(6).Float(10.0f).Float(0.0f).Float(2.0f).Int(1).Global(kSc17BVar);
    code.Op(1758).Int(Handle(car)).Global(kSc17BVar + 4).Op(1757).Int(Handle(car)).Float(40.0f);
    code.Op(1753).Op(1754).Op(1755);
    scripttest::Trace(code, 8);
    Run(code, [](CScriptThread*) {
        SetGlobal(0, 55);
        SetGlobal(1, 66);
    });
    ExpectNoScriptError();
    EXPECT_EQ(g_trace, (std::vector<int32_t>{8}));
    EXPECT_EQ(Global(0), -1);
    EXPECT_EQ(Global(1), 66);
    EXPECT_EQ(car->driveState.cruiseSpeed, 12);
    EXPECT_NE(CEntityPools::VehicleFromHandle(Handle(car)), nullptr) << "1755 removes trains only";
}

// The ped task commands with ped -1 while a sequence is open: the step each adds.
TEST_F(Sc17BTest, TaskCommandsAddTheirSteps)
{
    CCarEntity* car = Car(CVec3(5.0f, 0.0f, 3.0f));
    CCarEntity* other = Car(CVec3(-5.0f, 0.0f, 3.0f));
    CPedEntity* suspect = Ped(4, CVec3(3.0f, 3.0f, 3.0f));
    CObjectEntity* object = Object(CVec3(0.0f, 5.0f, 2.0f));
    struct Row {
        std::string name;
        std::function<void(ScriptCode&)> command;
        int32_t type;
        std::function<void(const CTask*)> check;
    };
    const std::vector<Row> rows = {
        {"1761 drive to a vehicle",
         [&](ScriptCode& c) { c.Op(1761).Int(-1).Int(Handle(car)).Int(Handle(other)).Int(3).Float(25.0f).Int(2); },
         724,
         [&](const CTask* t) {
             const auto* d = dynamic_cast<const CTaskComplexDriveToEntity*>(t);
             ASSERT_NE(d, nullptr);
             EXPECT_EQ(d->vehicle, car);
             EXPECT_EQ(d->targetEntity, other);
             EXPECT_EQ(d->mission, 3);
             EXPECT_EQ(d->driveStyle, 2);
             EXPECT_FLOAT_EQ(d->speed, 25.0f);
         }},
        {"1761 stale vehicles",
         [&](ScriptCode& c) { c.Op(1761).Int(-1).Int(-1).Int(Handle(other) + 1).Int(1).Float(10.0f).Int(0); }, 724,
         [&](const CTask* t) {
             const auto* d = dynamic_cast<const CTaskComplexDriveToEntity*>(t);
             ASSERT_NE(d, nullptr);
             EXPECT_EQ(d->vehicle, nullptr);
             EXPECT_EQ(d->targetEntity, nullptr);
         }},
        {"1762 approach an object",
         [&](ScriptCode& c) { c.Op(1762).Int(-1).Int(Handle(object)).Int(7000).Float(1.5f); }, 907,
         [&](const CTask* t) {
             const auto* s = dynamic_cast<const CTaskComplexSeekEntity*>(t);
             ASSERT_NE(s, nullptr);
             EXPECT_EQ(s->entity, object);
             EXPECT_EQ(s->giveUpTime, 7000);
             EXPECT_EQ(s->replanInterval, 1000);
             EXPECT_FLOAT_EQ(s->arrivalRadius, 1.5f);
             EXPECT_EQ(s->moveMode, 6);
         }},
        {"1763 variant", [](ScriptCode& c) { c.Op(1763).Int(-1).Int(1); }, 400,
         [](const CTask* t) {
             const auto* a = dynamic_cast<const CTaskSimplePlayAnim*>(t);
             ASSERT_NE(a, nullptr);
             EXPECT_EQ(a->animGroup, 0);
             EXPECT_EQ(a->animId, 59);
             EXPECT_FLOAT_EQ(a->blendDelta, 4.0f);
         }},
        {"1763 plain", [](ScriptCode& c) { c.Op(1763).Int(-1).Int(0); }, 400,
         [](const CTask* t) {
             const auto* a = dynamic_cast<const CTaskSimplePlayAnim*>(t);
             ASSERT_NE(a, nullptr);
             EXPECT_EQ(a->animId, 57);
         }},
        {"1764 arrest", [&](ScriptCode& c) { c.Op(1764).Int(-1).Int(Handle(suspect)); }, 1101,
         [&](const CTask* t) {
             const auto* a = dynamic_cast<const CTaskComplexArrestPed*>(t);
             ASSERT_NE(a, nullptr);
             EXPECT_EQ(a->target, suspect);
         }},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        ScriptCode code;
        code.Label("s");
        r.command(code);
        int32_t sequence = -1;
        Run(code, [&](CScriptThread*) {
            CScriptTaskStatusTable::Init();
            sequence = CScriptTaskListTable::Open(false);
        });
        ASSERT_GE(sequence, 0);
        const CTaskComplexTaskList* list = CScriptTaskListTable::Entry(sequence);
        ASSERT_NE(list, nullptr);
        ASSERT_NE(list->steps[0], nullptr);
        EXPECT_EQ(list->steps[1], nullptr);
        EXPECT_EQ(list->steps[0]->GetTypeId(), r.type);
        r.check(list->steps[0]);
        CScriptTaskListTable::Init();
    }
    ExpectNoScriptError();
}

} // namespace
