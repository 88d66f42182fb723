#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <deque>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "Code/Core/ZoneMap.h"
#include "Code/ai/DecisionTableStore.h"
#include "Code/ai/EventTypes.h"
#include "Code/ai/PedMind.h"
#include "Code/ai/PedSquad.h"
#include "Code/ai/PedTypeRelations.h"
#include "Code/ai/ScriptTaskStatusTable.h"
#include "Code/hud/RadarMap.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/paths/DriveMissions.h"
#include "Code/peds/PedSpawner.h"
#include "Code/render/SceneUtils.h"
#include "Code/scene/VehicleModelDef.h"
#include "Code/script/MissionCleanupList.h"
#include "Code/script/ScriptAnimChoiceList.h"
#include "Code/tasks/AimAndFireTask.h"
#include "Code/tasks/EscapeTasks.h"
#include "Code/tasks/HitReactionTasks.h"
#include "Code/tasks/TaskLists.h"
#include "Code/tasks/UseAttractorTasks.h"
#include "Code/vehicles/CarEntity.h"
#include "Code/vehicles/HandlingData.h"
#include "Code/vehicles/PlaneEntity.h"
#include "Code/worldfx/ScriptEffectTable.h"
#include "OS/OsDevice.h"
#include "tests/Code/peds/PedTestWorld.h"
#include "tests/Code/script/ScriptFixture.h"

namespace {

using scripttest::g_trace;
using testkit::ScriptCode;
using testkit::ScriptFile;
using testkit::ScriptFileLayout;

constexpr uint16_t kSc18BVar = 16;   // a result global
constexpr int32_t kSc18BCarModel = 400;
constexpr int32_t kSc18BOtherModel = 401;
constexpr int32_t kSc18BJetModel = 520;

// The commands of opcodes 1850 to 1899 over flat ground at height 2; the tables they change are reset around each
// test.
class Sc18BCommandsTest : public scripttest::ScriptFixture, public PedTestWorld {
protected:
    void SetUp() override
    {
        SetUpWorld();
        ScriptFixture::SetUp();
        CMissionCleanupList::Init();
        CScriptTaskStatusTable::Init();
        savedScriptCount = CPedSpawner::scriptCount;
        CPedSpawner::scriptCount = 0;
        carShape.box.Set(CVec3(-1.0f, -2.0f, -0.5f), CVec3(1.0f, 2.0f, 1.0f));
        carShape.sphere.Set(CVec3(0.0f, 0.0f, 0.0f), 2.5f);
        carDef.vehicleType = 0;
        carDef.SetCollision(&carShape, false);
        for (int32_t model : {kSc18BCarModel, kSc18BOtherModel, kSc18BJetModel})
            CModelDefStore::ms_models[model] = &carDef;
        Ground(2.0f);
    }
    void TearDown() override
    {
        CScriptTaskListTable::Init();
        CScriptTaskStatusTable::Init();
        CMissionCleanupList::Init();
        CPedSpawner::scriptCount = savedScriptCount;
        ScriptFixture::TearDown();
        TearDownWorld();
        for (int32_t model : {kSc18BCarModel, kSc18BOtherModel, kSc18BJetModel})
            CModelDefStore::ms_models[model] = nullptr;
    }

    // Runs `code` (labelled "s") once in a thread of its own, as a mission thread when asked; with `sequence` a task
    // sequence is open while it runs. The engine's start resets the squads and draw items: `afterLoad` sets them up.
    void Run(ScriptCode& code, bool mission = false, bool sequence = false)
    {
        code.Wait(1000).EndThread();
        file = Script(code);
        layout = Load(file);
        if (afterLoad)
            afterLoad();
        CScriptTaskListTable::Init();
        sequenceIndex = sequence ? CScriptTaskListTable::Open(false) : -1;
        ASSERT_TRUE(!sequence || sequenceIndex >= 0);
        CScriptThread* t = StartAt(layout, file, "s");
        t->isMission = mission ? 1 : 0;
        g_trace.clear();
        Frame();
        EXPECT_EQ(CScriptEngine::scriptErrorCount, 0u) << CScriptEngine::lastScriptError;
    }
    // Runs one conditional command and answers its result.
    bool Test(ScriptCode code)
    {
        code.Op(2504);
        Run(code);
        return g_trace.size() == 1 && g_trace[0] != 0;
    }
    // Runs a command that writes one result into the global and answers it.
    int32_t Result(ScriptCode code, bool mission = false)
    {
        code.Op(2503).Global(kSc18BVar);
        Run(code, mission);
        return g_trace.size() == 1 ? g_trace[0] : -12345;
    }
    // The open sequence's first step, or null.
    CTask* FirstStep() const
    {
        const CTaskComplexTaskList* list = CScriptTaskListTable::Entry(sequenceIndex);
        return list ? list->steps[0] : nullptr;
    }

    // A car of a handling category (nibble 0 and 1 are the categories 1 and 2 a script may take).
    CCarEntity* Car(const CVec3& at, int32_t categoryNibble = 0, int32_t model = kSc18BCarModel)
    {
        CCarEntity* v = Keep(new CCarEntity(model, 1, true));
        Place(v, at, categoryNibble);
        return v;
    }
    CPlaneEntity* Plane(const CVec3& at, int32_t model)
    {
        CPlaneEntity* v = Keep(new CPlaneEntity(model, 1));
        Place(v, at, 0);
        return v;
    }
    void Place(CVehicleEntity* v, const CVec3& at, int32_t categoryNibble)
    {
        v->EnsureMatrix();
        v->SetPosition(at);
        CWorldGrid::AddEntity(v);
        handlings.emplace_back();
        std::memset(&handlings.back(), 0, sizeof(CCarHandling));
        handlings.back().modelFlags = static_cast<uint32_t>(categoryNibble) << 16;
        v->handling = &handlings.back();
    }
    static int32_t Handle(const CPedEntity* p) { return CEntityPools::PedHandle(p); }
    static int32_t Handle(const CVehicleEntity* v) { return CEntityPools::VehicleHandle(v); }
    static int32_t Handle(const CObjectEntity* o) { return CEntityPools::ObjectHandle(o); }
    // A handle of the same slot from an earlier generation.
    static int32_t Stale(int32_t handle) { return handle + 1; }
    static bool Listed(int32_t handle, int32_t type)
    {
        for (const CMissionCleanupEntry& e : CMissionCleanupList::entries)
            if (e.type == type && e.handle == handle)
                return true;
        return false;
    }

    std::deque<CCarHandling> handlings;
    CCollisionShape carShape;
    CVehicleModelDef carDef;
    int32_t savedScriptCount = 0;
    ScriptFile file;
    ScriptFileLayout layout;
    int32_t sequenceIndex = -1;
    std::function<void()> afterLoad;
};

// The rows without effect read their operands and go on; the opcodes without a case answer -1.
TEST_F(Sc18BCommandsTest, NoEffectRowsGoOnAndMissingOnesHaveNoCase)
{
    ScriptCode code;
    code.Label("s");
    for (int32_t op : {1850, 1853, 1856, 1860, 1864, 1880, 1881, 1892, 1893, 1894})
        code.Op(static_cast<uint16_t>(op));
    code.Op(1874).Int(5);
    scripttest::Trace(code, 1);
    Run(code);
    EXPECT_EQ(g_trace, (std::vector<int32_t>{1}));

    CScriptThread thread{};
    for (int32_t op : {1875, 1878, 1879, 1896, 1897})
        EXPECT_EQ(thread.HandleOpcodeBlock18(op), -1) << op;
}

// 1854 takes the nearest vehicle within the radius that a script may take: handling category 1 or 2, not counted
// as police, of the model (negative: any) and with removable occupants.
TEST_F(Sc18BCommandsTest, NearestVehicle)
{
    Car(CVec3(1.0f, 0.0f, 3.0f), 8);   // a category scripts do not take
    CCarEntity* police = Car(CVec3(0.0f, 1.5f, 3.0f));
    police->vehicleFlags |= VehicleFlag::countedAsPolice;
    CCarEntity* occupied = Car(CVec3(-2.0f, 0.0f, 3.0f));
    CPedEntity* driver = Ped(4, CVec3(-2.0f, 0.0f, 3.0f));
    driver->SetVehicle(occupied);
    driver->SetPedFlag(PED_FLAG_IN_VEHICLE, true);
    occupied->SetDriver(driver);
    driver->SetCreatorKind(PED_CREATOR_MISSION);
    CCarEntity* other = Car(CVec3(0.0f, -3.0f, 3.0f), 1, kSc18BOtherModel);
    CCarEntity* wanted = Car(CVec3(4.0f, 0.0f, 3.0f));
    Car(CVec3(0.0f, 12.0f, 3.0f));   // beyond the radius

    struct {
        int32_t model;
        float radius;
        int32_t expected;
    } cases[] = {{-1, 10.0f, Handle(other)},
                 {kSc18BCarModel, 10.0f, Handle(wanted)},
                 {kSc18BCarModel, 3.5f, -1},
                 {kSc18BCarModel + 7, 10.0f, -1}};
    for (const auto& c : cases) {
        ScriptCode code;
        code.Label("s").Op(1854).Float(0.0f).Float(0.0f).Float(3.0f).Float(c.radius).Int(c.model).Global(kSc18BVar);
        EXPECT_EQ(Result(code), c.expected) << c.model << " " << c.radius;
    }
}

// 1855 makes the nearest ped of a selected type a mission ped; it never takes a mission ped, a squad member, a
// dead ped, a "COP" or a "GANG10". A mission thread puts the ped on its cleanup list.
TEST_F(Sc18BCommandsTest, NearestPedBecomesAMissionPed)
{
    const CVec3 at(0.0f, 0.0f, 3.0f);
    Ped(4, at + CVec3(1.0f, 0.0f, 0.0f))->SetCreatorKind(PED_CREATOR_MISSION);
    CPedEntity* member = Ped(4, at + CVec3(1.5f, 0.0f, 0.0f));
    afterLoad = [member] {
        const int32_t squad = CPedSquad::Allocate();
        ASSERT_GE(squad, 0);
        CPedSquad::squadTable[squad].AppointLeader(member);
    };
    Ped(6, at + CVec3(2.0f, 0.0f, 0.0f));    // "COP"
    Ped(16, at + CVec3(2.5f, 0.0f, 0.0f));   // "GANG10"
    Ped(4, at + CVec3(3.0f, 0.0f, 0.0f))->pedState = PED_DEAD;
    CPedEntity* gang = Ped(7, at + CVec3(0.0f, 4.0f, 0.0f));
    CPedEntity* civilian = Ped(5, at + CVec3(0.0f, -6.0f, 0.0f));
    CPedEntity* criminal = Ped(20, at + CVec3(-8.0f, 0.0f, 0.0f));

    struct {
        const char* what;
        float radius;
        int32_t civilians, gangs, criminals;
        bool mission;
        const CPedEntity* expected;
    } cases[] = {
        {"criminals near", 5.0f, 0, 0, 1, false, nullptr},
        {"civilians", 10.0f, 1, 0, 0, true, civilian},
        {"civilians again", 10.0f, 1, 0, 0, false, nullptr},
        {"all", 10.0f, 1, 1, 1, false, gang},
        {"all again", 10.0f, 1, 1, 1, false, criminal},
        {"none left", 10.0f, 1, 1, 1, false, nullptr},
    };
    for (const auto& c : cases) {
        const int32_t count = CPedSpawner::scriptCount;
        ScriptCode code;
        code.Label("s").Op(1855).Float(at.x).Float(at.y).Float(at.z).Float(c.radius).Int(c.civilians).Int(c.gangs)
            .Int(c.criminals).Global(kSc18BVar);
        const int32_t handle = Result(code, c.mission);
        EXPECT_EQ(handle, c.expected ? Handle(c.expected) : -1) << c.what;
        EXPECT_EQ(CPedSpawner::scriptCount, count + (c.expected ? 1 : 0)) << c.what;
        if (c.expected) {
            EXPECT_EQ(c.expected->creatorKind, PED_CREATOR_MISSION) << c.what;
            EXPECT_EQ(Listed(handle, CMissionCleanupList::kPed), c.mission) << c.what;
        }
    }
    testkit::ResetPedSquads();
}

// 1866 fills the first empty response of the event's row (chances in the order 4, 3, 1, 2; the flags as flag2,
// flag1); a row whose six responses are used stays as it is, a stale handle changes nothing; 1865 empties the row.
TEST_F(Sc18BCommandsTest, DecisionResponses)
{
    constexpr int32_t kSlot = 3, kEvent = 10, kRow = 5;
    CDecisionTableStore& store = CDecisionTableStore::Instance();
    const CDecisionTable savedTable = store.slots[kSlot];
    const int32_t savedRow = store.rowOfEvent[kEvent];
    const uint8_t savedInUse = store.slotInUse[kSlot];
    store.slots[kSlot].Reset();
    store.rowOfEvent[kEvent] = kRow;
    store.slotInUse[kSlot] = 1;
    const int32_t handle = CScriptEngine::GetHandle(kSlot, 7);
    const CDecisionTableRow& row = store.slots[kSlot].rows[kRow];

    auto add = [&](int32_t decision, int32_t task) {
        ScriptCode code;
        code.Label("s").Op(1866).Int(decision).Int(kEvent).Int(task).Float(10.7f).Float(20.0f).Float(30.0f)
            .Float(40.0f).Int(1).Int(0);
        Run(code);
    };
    add(handle, 200);
    EXPECT_EQ(row.responseTypes[0], 200);
    EXPECT_EQ(std::vector<int32_t>(row.weights[0], row.weights[0] + 4), (std::vector<int32_t>{40, 30, 10, 20}));
    EXPECT_EQ(row.permitted[0][0], 0) << "flag2";
    EXPECT_EQ(row.permitted[0][1], 1) << "flag1";

    add(Stale(handle), 201);
    EXPECT_EQ(row.responseTypes[1], -1) << "a stale handle adds nothing";
    for (int32_t task = 201; task < 206; ++task)
        add(handle, task);
    const CDecisionTableRow full = row;
    add(handle, 299);
    EXPECT_EQ(std::memcmp(&full, &row, sizeof row), 0) << "a full row is left unchanged";

    ScriptCode clear;
    clear.Label("s").Op(1865).Int(handle).Int(kEvent);
    Run(clear);
    for (int32_t k = 0; k < CDecisionTableRow::kEntries; ++k) {
        EXPECT_EQ(row.responseTypes[k], -1);
        EXPECT_EQ(row.weights[k][0] + row.weights[k][1] + row.weights[k][2] + row.weights[k][3], 0);
        EXPECT_EQ(row.permitted[k][0] + row.permitted[k][1], 0);
    }

    store.slots[kSlot] = savedTable;
    store.rowOfEvent[kEvent] = savedRow;
    store.slotInUse[kSlot] = savedInUse;
}

// 1867 queues a rotated sprite whose rectangle is the 640 x 448 rectangle mapped onto the canvas; with every draw
// item in use it queues nothing.
TEST_F(Sc18BCommandsTest, RotatedSprite)
{
    ASSERT_EQ(OsScreenWidth() * 3, OsScreenHeight() * 4) << "a 4:3 screen: no side bars";
    const int32_t savedWidth = renderWidth, savedHeight = renderHeight;
    renderWidth = 1280;
    renderHeight = 896;
    CScriptEngine::drawItemCount = 0;
    ScriptCode code;
    code.Label("s").Op(1867).Int(3).Float(320.0f).Float(224.0f).Float(64.0f).Float(32.0f).Float(90.0f).Int(10)
        .Int(20).Int(30).Int(300);
    Run(code);
    ASSERT_EQ(CScriptEngine::drawItemCount, 1);
    const CScriptDrawItem& item = CScriptEngine::drawItems[0];
    EXPECT_EQ(item.kind, 5);
    EXPECT_EQ(item.sprite, 2);
    EXPECT_FLOAT_EQ(item.x1, 576.0f);
    EXPECT_FLOAT_EQ(item.y1, 416.0f);
    EXPECT_FLOAT_EQ(item.x2, 704.0f);
    EXPECT_FLOAT_EQ(item.y2, 480.0f);
    EXPECT_FLOAT_EQ(item.angle, std::numbers::pi_v<float> / 2.0f);
    EXPECT_EQ(item.colour.r, 10);
    EXPECT_EQ(item.colour.g, 20);
    EXPECT_EQ(item.colour.b, 30);
    EXPECT_EQ(item.colour.a, 44) << "the low byte of the alpha operand";

    afterLoad = [] {
        CScriptEngine::drawItemCount = CScriptEngine::kDrawItemCount;
        CScriptEngine::drawItems[CScriptEngine::kDrawItemCount - 1].kind = 0;
    };
    ScriptCode full;
    full.Label("s").Op(1867).Int(3).Float(320.0f).Float(224.0f).Float(64.0f).Float(32.0f).Float(0.0f).Int(1).Int(1)
        .Int(1).Int(1);
    Run(full);
    EXPECT_EQ(CScriptEngine::drawItemCount, CScriptEngine::kDrawItemCount);
    EXPECT_EQ(CScriptEngine::drawItems[CScriptEngine::kDrawItemCount - 1].kind, 0);

    CScriptEngine::ResetTextLinesAndDrawItems();
    renderWidth = savedWidth;
    renderHeight = savedHeight;
}

// 1876 empties the animation choice list and 1877 appends up to 8 choices; "NONE" stores two empty names and long
// names are cut to their fields.
TEST_F(Sc18BCommandsTest, AnimationChoiceList)
{
    CScriptAnimChoiceList::count = 5;
    ScriptCode code;
    code.Label("s").Op(1876).Op(1877).Int(1).Int(2).Int(3).Text("NONE").Text("ped");
    code.Op(1877).Int(4).Int(5).Int(6).Text("a_very_long_animation_name_here").Text("a_long_block_name_x");
    for (int32_t i = 0; i < 7; ++i)
        code.Op(1877).Int(10 + i).Int(0).Int(0).Text("idle").Text("ped");
    Run(code);

    ASSERT_EQ(CScriptAnimChoiceList::count, 8);
    const CScriptAnimChoice* e = CScriptAnimChoiceList::entries;
    EXPECT_EQ(e[0].value1, 1);
    EXPECT_EQ(e[0].value3, 3);
    EXPECT_STREQ(e[0].animName, "");
    EXPECT_STREQ(e[0].blockName, "");
    EXPECT_STREQ(e[1].animName, "a_very_long_animation_n");
    EXPECT_STREQ(e[1].blockName, "a_long_block_na");
    EXPECT_EQ(e[1].value2, 5);
    EXPECT_STREQ(e[7].animName, "idle");
    EXPECT_EQ(e[7].value1, 15) << "the ninth choice is dropped";

    ScriptCode clear;
    clear.Label("s").Op(1876);
    Run(clear);
    EXPECT_EQ(CScriptAnimChoiceList::count, 0);
}

// 1895 puts the value's low 5 bits into the zone-info flag word, 1898 sets its byte value and 1899 reads it; a name
// that names no zone changes nothing and reads -1.
TEST_F(Sc18BCommandsTest, ZoneInfoByName)
{
    CZoneMap::Init();
    CZoneMap::AddZone("DOCKS", 0, 0, "DOCK1", -10.0f, -10.0f, -10.0f, 10.0f, 10.0f, 20.0f);
    const int32_t zone = CZoneMap::FindZoneIndexByName("DOCKS", 2);
    ASSERT_GE(zone, 0);
    CZoneInfo& info = CZoneMap::zoneInfos[CZoneMap::navZones[zone].infoIndex];
    info.SetFlags(0xFFE0);
    info.values[10] = 7;
    const std::vector<CZoneInfo> before(CZoneMap::zoneInfos, CZoneMap::zoneInfos + CZoneMap::kInfoCapacity);

    ScriptCode unknown;
    unknown.Label("s").Op(1895).ShortText("NOWHERE").Int(3).Op(1898).ShortText("NOWHERE").Int(9).Op(1899)
        .ShortText("NOWHERE").Global(kSc18BVar).Op(2503).Global(kSc18BVar);
    Run(unknown);
    EXPECT_EQ(g_trace, (std::vector<int32_t>{-1}));
    EXPECT_EQ(std::memcmp(before.data(), CZoneMap::zoneInfos, sizeof(CZoneInfo) * before.size()), 0);

    ScriptCode code;
    code.Label("s").Op(1895).ShortText("DOCKS").Int(0x33).Op(1898).ShortText("DOCKS").Int(300).Op(1899)
        .ShortText("DOCKS").Global(kSc18BVar).Op(2503).Global(kSc18BVar);
    Run(code);
    EXPECT_EQ(info.GetFlags(), 0xFFF3);
    EXPECT_EQ(info.values[10], 44);
    EXPECT_EQ(g_trace, (std::vector<int32_t>{44}));
    CZoneMap::Init();
}

// The vehicle commands: 1851 (bit 6 of the flag halfword, set by 0), 1852 (door damage), 1858 (the script integer),
// 1859 (fly to a point and land), 1861 (a plane counted long airborne; the jet's nozzles forward) and 1891 (a
// random vehicle taken over by a mission thread). Stale handles change nothing.
TEST_F(Sc18BCommandsTest, VehicleCommands)
{
    CCarEntity* car = Car(CVec3(0.0f, 0.0f, 3.0f));
    car->carFlags |= CCarEntity::kCarFlagShowsImpactDamage;
    car->scriptFlagWord = 0x0010;
    CPlaneEntity* jet = Plane(CVec3(20.0f, 0.0f, 3.0f), kSc18BJetModel);
    CPlaneEntity* plane = Plane(CVec3(-20.0f, 0.0f, 3.0f), kSc18BCarModel);
    plane->nozzle = 100;
    CFrameClock::gameTimeMs = 50000;

    ScriptCode code;
    code.Label("s").Op(1851).Int(Handle(car)).Int(0).Op(1858).Int(Handle(car)).Int(-77).Op(1852).Int(Handle(car))
        .Int(0).Op(1859).Int(Handle(car)).Float(1.0f).Float(2.0f).Float(30.0f).Float(40.0f).Float(60.0f).Op(1861)
        .Int(Handle(jet)).Op(1861).Int(Handle(plane)).Op(1861).Int(Handle(car));
    Run(code);
    EXPECT_EQ(car->scriptFlagWord, 0x0050);
    EXPECT_EQ(car->scriptInteger, -77);
    EXPECT_EQ(car->damageState.DoorState(0), 2) << "door 0 is damage component 5";
    EXPECT_EQ(car->driveState.driveMission, DriveMission::HeliLand);
    EXPECT_EQ(car->driveState.targetPoint.z, 30.0f);
    EXPECT_EQ(car->flightParams[0], 40.0f);
    EXPECT_EQ(car->flightParams[1], 60.0f);
    const uint32_t airborne = CFrameClock::gameTimeMs - 20000;
    EXPECT_EQ(jet->takeOffTime, airborne);
    EXPECT_EQ(jet->nozzle, 0);
    EXPECT_EQ(plane->takeOffTime, airborne);
    EXPECT_EQ(plane->nozzle, 100) << "only the jet's nozzles turn";

    ScriptCode off;
    off.Label("s").Op(1851).Int(Handle(car)).Int(1).Op(1851).Int(Stale(Handle(car))).Int(0).Op(1858)
        .Int(Stale(Handle(car))).Int(5).Op(1852).Int(Stale(Handle(car))).Int(1).Op(1891).Int(Stale(Handle(car)));
    // Door operands at the ends of the integer range name no door and overflow nothing.
    off.Op(1852).Int(Handle(car)).Int(INT32_MAX).Op(1852).Int(Handle(car)).Int(INT32_MIN);
    Run(off);
    EXPECT_EQ(car->scriptFlagWord, 0x0010);
    EXPECT_EQ(car->scriptInteger, -77);
    EXPECT_EQ(car->damageState.DoorState(1), 0);

    CCarEntity* traffic = Car(CVec3(0.0f, 10.0f, 3.0f));
    CCarEntity* parked = Car(CVec3(0.0f, -10.0f, 3.0f));
    parked->SetCreationSource(3, true);
    CCarEntity* own = Car(CVec3(10.0f, 10.0f, 3.0f));
    own->SetCreationSource(2, true);
    ScriptCode take;
    take.Label("s").Op(1891).Int(Handle(traffic));
    Run(take, false);
    EXPECT_EQ(traffic->creationSource, 1) << "only a mission thread takes it";
    ScriptCode takeAll;
    takeAll.Label("s").Op(1891).Int(Handle(traffic)).Op(1891).Int(Handle(parked)).Op(1891).Int(Handle(own));
    Run(takeAll, true);
    EXPECT_EQ(traffic->creationSource, 2);
    EXPECT_EQ(parked->creationSource, 2);
    EXPECT_TRUE(Listed(Handle(traffic), CMissionCleanupList::kVehicle));
    EXPECT_TRUE(Listed(Handle(parked), CMissionCleanupList::kVehicle));
    EXPECT_FALSE(Listed(Handle(own), CMissionCleanupList::kVehicle));
}

// The ped and object state commands: 1857 (arrested), 1870 (inform radius and count), 1871 (a held event of a type
// or any), 1872 (object flag bit 7), 1862 and 1863 (a ped type's relation to another type), 1883 (radar range
// reduction) and 1884 (a live blip).
TEST_F(Sc18BCommandsTest, PedObjectAndSwitchCommands)
{
    CPedEntity* ped = Ped(4, CVec3(0.0f, 0.0f, 3.0f));
    CPedEntity* other = Ped(4, CVec3(3.0f, 0.0f, 3.0f));
    ASSERT_NE(ped->mind, nullptr);
    other->pedState = PED_ARRESTED;
    ped->mind->responder.currentEvent = CEventShotFired(nullptr, false, CVec3(0, 0, 0), CVec3(0, 1, 0)).Copy();
    CObjectEntity* object = Object(CVec3(5.0f, 5.0f, 3.0f));
    CRadarMap::Init();
    const int32_t blip = CRadarMap::AddBlipForPoint(BLIP_POINT, 3, 2, 1.0f, 2.0f, 3.0f, "T");

    struct {
        const char* what;
        ScriptCode code;
        bool expected;
    } cases[] = {
        {"1857 arrested", ScriptCode().Label("s").Op(1857).Int(Handle(other)), true},
        {"1857 free", ScriptCode().Label("s").Op(1857).Int(Handle(ped)), false},
        {"1857 stale", ScriptCode().Label("s").Op(1857).Int(Stale(Handle(other))), false},
        {"1871 held type", ScriptCode().Label("s").Op(1871).Int(Handle(ped)).Int(15), true},
        {"1871 other type", ScriptCode().Label("s").Op(1871).Int(Handle(ped)).Int(16), false},
        {"1871 any", ScriptCode().Label("s").Op(1871).Int(Handle(ped)).Int(-1), true},
        {"1871 none held", ScriptCode().Label("s").Op(1871).Int(Handle(other)).Int(-1), false},
        {"1884 live", ScriptCode().Label("s").Op(1884).Int(blip), true},
        {"1884 stale", ScriptCode().Label("s").Op(1884).Int(blip + (1 << 16)), false},
    };
    for (auto& c : cases)
        EXPECT_EQ(Test(c.code), c.expected) << c.what;

    const uint32_t savedWord = CPedTypeRelations::TypeWord(4, 8);
    CPedTypeRelations::RemoveTypeRelation(4, 8, CPedTypeRelations::TypeBit(9));
    ScriptCode code;
    code.Label("s").Op(1870).Int(Handle(ped)).Float(22.5f).Int(6).Op(1872).Int(Handle(object)).Int(1).Op(1883)
        .Int(40).Op(1862).Int(4).Int(8).Int(9);
    Run(code);
    EXPECT_FLOAT_EQ(ped->mind->informRadius, 22.5f);
    EXPECT_EQ(ped->mind->informCount, 6);
    EXPECT_NE(object->m_physicalFlags & PHYS_NO_VERTICAL_IMPULSE, 0u);
    EXPECT_EQ(CScriptEngine::radarZoom, 40);
    EXPECT_NE(CPedTypeRelations::TypeWord(4, 8) & CPedTypeRelations::TypeBit(9), 0u);

    ScriptCode back;
    back.Label("s").Op(1872).Int(Handle(object)).Int(0).Op(1883).Int(0).Op(1863).Int(4).Int(8).Int(9);
    Run(back);
    EXPECT_EQ(object->m_physicalFlags & PHYS_NO_VERTICAL_IMPULSE, 0u);
    EXPECT_EQ(CScriptEngine::radarZoom, 0);
    EXPECT_EQ(CPedTypeRelations::TypeWord(4, 8) & CPedTypeRelations::TypeBit(9), 0u);
    if (savedWord & CPedTypeRelations::TypeBit(9))
        CPedTypeRelations::AddTypeRelation(4, 8, CPedTypeRelations::TypeBit(9));
    CRadarMap::Init();
}

// 1882 answers false for an object without a clump and for a clip no block holds.
TEST_F(Sc18BCommandsTest, ObjectClipNeedsAClumpAndTheClip)
{
    CObjectEntity* object = Object(CVec3(5.0f, 5.0f, 3.0f));
    EXPECT_FALSE(Test(ScriptCode().Label("s").Op(1882).Int(Handle(object)).Text("open").Text("doors").Float(4.0f)
                          .Int(1).Int(0)));
    EXPECT_FALSE(Test(ScriptCode().Label("s").Op(1882).Int(Stale(Handle(object))).Text("open").Text("doors")
                          .Float(4.0f).Int(1).Int(0)));
}

// The ped task commands with ped -1 add their task to the open sequence: 1868 (use the script attractor of a live
// 2-D effect handle), 1869 (aim and fire at a ped), 1873 (escape from a ped) and 1890 (the scripted death).
TEST_F(Sc18BCommandsTest, PedTasksGoIntoTheOpenSequence)
{
    CPedEntity* target = Ped(4, CVec3(3.0f, 3.0f, 3.0f));
    constexpr int32_t kEffect = 5;
    CScriptEngine::effect2dSlots[kEffect].inUse = 1;
    const int32_t effect = CScriptEngine::MakeHandle(kEffect, 6);

    {
        ScriptCode code;
        code.Label("s").Op(1868).Int(-1).Int(effect);
        Run(code, false, true);
        const auto* use = dynamic_cast<const CTaskComplexUseAttractor*>(FirstStep());
        ASSERT_NE(use, nullptr);
        EXPECT_EQ(use->effect, &CScriptEffectTable::entries[kEffect].effect);
        EXPECT_EQ(use->entity, nullptr);
    }
    {
        ScriptCode code;
        code.Label("s").Op(1868).Int(-1).Int(Stale(effect));
        Run(code, false, true);
        EXPECT_EQ(FirstStep(), nullptr) << "a stale effect handle gives no task";
    }
    {
        ScriptCode code;
        code.Label("s").Op(1869).Int(-1).Int(Handle(target)).Int(3000);
        Run(code, false, true);
        const auto* aim = dynamic_cast<const CTaskSimpleAimAndFire*>(FirstStep());
        ASSERT_NE(aim, nullptr);
        EXPECT_EQ(aim->targetEntity, target);
        EXPECT_EQ(aim->firePattern, 3);
        EXPECT_EQ(aim->burstLength, 1);
        EXPECT_EQ(aim->duration, 3000);
    }
    {
        ScriptCode code;
        code.Label("s").Op(1873).Int(-1).Int(Handle(target)).Float(30.0f).Int(60000).Int(1).Int(2000).Int(3000)
            .Float(25.0f);
        Run(code, false, true);
        const auto* escape = dynamic_cast<const CTaskComplexEscapeEntity*>(FirstStep());
        ASSERT_NE(escape, nullptr);
        EXPECT_EQ(escape->armed, 1);
        EXPECT_EQ(escape->drawInterval, 2000);
        EXPECT_EQ(escape->fireInterval, 3000);
        EXPECT_FLOAT_EQ(escape->vehicleDistance, 25.0f);
    }
    {
        ScriptCode code;
        code.Label("s").Op(1890).Int(-1);
        Run(code, false, true);
        const auto* dying = dynamic_cast<const CTaskComplexDying*>(FirstStep());
        ASSERT_NE(dying, nullptr);
        EXPECT_EQ(dying->damageKind, 0);
        EXPECT_EQ(dying->animId, 15);
        EXPECT_FLOAT_EQ(dying->blendDelta, 4.0f);
    }
    CScriptEngine::effect2dSlots[kEffect].inUse = 0;
}

} // namespace
