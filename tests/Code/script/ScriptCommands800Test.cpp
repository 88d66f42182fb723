#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <functional>
#include <vector>

#include "Code/Core/BuildingEntity.h"
#include "Code/Core/DummyEntity.h"
#include "Code/ai/PedMind.h"
#include "Code/camera/GameCamera.h"
#include "Code/gameplay/PickupManager.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/peds/PedSpawner.h"
#include "Code/render/SceneUtils.h"
#include "Code/script/MissionCleanupList.h"
#include "Code/tasks/HoldStillTasks.h"
#include "Code/scene/VehicleModelDef.h"
#include "Code/vehicles/BoatEntity.h"
#include "Code/vehicles/CarEntity.h"
#include "Code/vehicles/HandlingData.h"
#include "tests/Code/peds/PedTestWorld.h"
#include "tests/Code/script/ScriptFixture.h"

namespace {

using scripttest::FloatOf;
using scripttest::g_trace;
using testkit::ScriptCode;
using testkit::ScriptFile;
using testkit::ScriptFileLayout;

constexpr uint16_t kSc8Var = 16;   // a result global
constexpr int32_t kSc8CarModel = 400;

// The commands of opcodes 800 to 899 over flat ground at height 2; the tables and switches they change are reset
// around each test.
class Sc8CommandsTest : public scripttest::ScriptFixture, public PedTestWorld {
protected:
    void SetUp() override
    {
        SetUpWorld();
        ScriptFixture::SetUp();
        ResetTables();
        savedScriptCount = CPedSpawner::scriptCount;
        carShape.box.Set(CVec3(-1.0f, -2.0f, -0.5f), CVec3(1.0f, 2.0f, 1.0f));
        carShape.sphere.Set(CVec3(0.0f, 0.0f, 0.0f), 2.5f);
        carDef.vehicleType = 0;
        carDef.SetCollision(&carShape, false);
        CModelDefStore::ms_models[kSc8CarModel] = &carDef;
        Ground(2.0f);
    }
    void TearDown() override
    {
        ResetTables();
        CPedSpawner::scriptCount = savedScriptCount;
        ScriptFixture::TearDown();
        TearDownWorld();
        CModelDefStore::ms_models[kSc8CarModel] = nullptr;
    }
    static void ResetTables()
    {
        CScriptEngine::ResetTextLinesAndDrawItems();
        CScriptEngine::loadingTextShown = 0;
        CMissionCleanupList::Init();
        CPedSpawner::playerShown = 1;
        for (CWorldEntity*& b : CScriptEngine::hiddenBuildings)
            b = nullptr;
    }

    // Runs `code` (labelled "s") once in a thread of its own, as a mission thread when asked; `beforeFrame` runs
    // after the engine's initialisation, just before the frame.
    CScriptThread* Run(ScriptCode& code, bool mission = false, const std::function<void()>& beforeFrame = {})
    {
        code.Wait(1000).EndThread();
        file = Script(code);
        layout = Load(file);
        CScriptThread* t = StartAt(layout, file, "s");
        t->isMission = mission ? 1 : 0;
        g_trace.clear();
        if (beforeFrame)
            beforeFrame();
        Frame();
        return t;
    }
    void ExpectNoScriptError() { EXPECT_EQ(CScriptEngine::scriptErrorCount, 0u) << CScriptEngine::lastScriptError; }

    // A car of a handling category (1 and 2 are the ones a script may take) with its own handling record.
    CVehicleEntity* Car(const CVec3& at, int32_t categoryNibble = 0)
    {
        CCarEntity* v = Keep(new CCarEntity(kSc8CarModel, 1, true));
        v->EnsureMatrix();
        v->SetPosition(at);
        CWorldGrid::AddEntity(v);
        handlings.emplace_back();
        std::memset(&handlings.back(), 0, sizeof(CCarHandling));
        handlings.back().modelFlags = static_cast<uint32_t>(categoryNibble) << 16;
        v->handling = &handlings.back();
        return v;
    }
    CPedEntity* Rider(CVehicleEntity* car, bool driver)
    {
        CPedEntity* p = Ped(4, car->GetPosition());
        p->SetVehicle(car);
        p->SetPedFlag(PED_FLAG_IN_VEHICLE, true);
        if (driver)
            car->SetDriver(p);
        else
            car->AddPassenger(p);
        p->pedState = PED_DRIVING;
        return p;
    }
    CObjectEntity* Object(const CVec3& at, int32_t model)
    {
        CObjectEntity* o = Keep(new CObjectEntity);
        o->SetModelIndexOnly(model);
        o->EnsureMatrix();
        o->SetPosition(at);
        CWorldGrid::AddEntity(o);
        return o;
    }
    // A model whose collision is one sphere of radius 0.5 at (offset, 0, 1): turning the object swings it around.
    int32_t SphereArmModel(float offset)
    {
        const int32_t i = boxModelCount++;
        CCollisionShape& shape = boxShapes[i];
        shape.RemoveData();
        shape.AllocateData(1, 0, 0, 0, 0, false);
        shape.data->spheres[0].Set(CVec3(offset, 0.0f, 1.0f), 0.5f, 0, 0, 0);
        shape.box.Set(CVec3(offset - 0.5f, -0.5f, 0.5f), CVec3(offset + 0.5f, 0.5f, 1.5f));
        shape.sphere.Set(CVec3(0.0f, 0.0f, 1.0f), offset + 0.5f);
        shape.flags |= COLSHAPE_NOT_EMPTY;
        boxModels[i].SetCollision(&shape, false);
        CModelDefStore::ms_models[kFirstBoxModel + i] = &boxModels[i];
        return kFirstBoxModel + i;
    }
    static float HeadingDegrees(const CWorldEntity* e)
    {
        float d = e->GetHeading() * 180.0f / 3.1415927f;
        return d < 0.0f ? d + 360.0f : d;
    }
    static void SetHeadingDegrees(CWorldEntity* e, float degrees)
    {
        e->GetFullMatrix().SetHeadingRotation(degrees * 3.1415927f / 180.0f);
    }
    static int32_t Handle(const CPedEntity* p) { return CEntityPools::PedHandle(p); }
    static int32_t Handle(const CVehicleEntity* v) { return CEntityPools::VehicleHandle(v); }
    static int32_t Handle(const CObjectEntity* o) { return CEntityPools::ObjectHandle(o); }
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
};

// 830 queues a line at the transformed point with numbers -1, taking what 831-841 wrote into its entry; "SH_BCK"
// queues nothing, so the next line fills the same entry; "LOAD_01" sets the loading-text flag.
TEST_F(Sc8CommandsTest, TextLinesTakeTheirSettingsAndSkipTheBackKey)
{
    ScriptCode code;
    code.Label("s");
    code.Op(831).Float(0.5f).Float(2.0f).Op(832).Int(10).Int(20).Int(30).Int(40).Op(833).Int(1).Op(834).Int(1)
        .Op(835).Float(300.0f).Op(836).Float(200.0f).Op(837).Int(1).Op(840).Int(0).Op(841).Int(3);
    code.Op(830).Float(320.0f).Float(224.0f).ShortText("SH_BCK");
    code.Op(830).Float(320.0f).Float(224.0f).ShortText("HELLO");
    code.Op(830).Float(0.0f).Float(0.0f).ShortText("LOAD_01");
    Run(code);
    ExpectNoScriptError();
    ASSERT_EQ(CScriptEngine::textLineCount, 2);
    const CScriptTextLine& first = CScriptEngine::textLines[0];
    EXPECT_STREQ(std::string(first.textKey, 8).c_str(), "HELLO");
    EXPECT_FLOAT_EQ(first.scaleX, 0.5f);
    EXPECT_FLOAT_EQ(first.scaleY, 2.0f);
    EXPECT_EQ(first.colour.r, 10);
    EXPECT_EQ(first.colour.a, 40);
    EXPECT_EQ(first.fullJustify, 1);
    EXPECT_EQ(first.leftAlign, 1);
    EXPECT_FLOAT_EQ(first.wrapX, 300.0f);
    EXPECT_FLOAT_EQ(first.centreWidth, 200.0f);
    EXPECT_EQ(first.box, 1);
    EXPECT_EQ(first.proportional, 0);
    EXPECT_EQ(first.font, 3);
    EXPECT_EQ(first.number1, -1);
    EXPECT_EQ(first.number2, -1);
    float x = 320.0f, y = 224.0f, w = 1.0f, h = 1.0f;
    CScriptEngine::TransformRect43(&x, &y, &w, &h);
    EXPECT_FLOAT_EQ(first.x, x / (static_cast<float>(renderWidth) / 640.0f));
    EXPECT_FLOAT_EQ(first.y, y / (static_cast<float>(renderHeight) / 448.0f));
    const CScriptTextLine& second = CScriptEngine::textLines[1];
    EXPECT_STREQ(std::string(second.textKey, 7).c_str(), "LOAD_01");
    EXPECT_FLOAT_EQ(second.scaleX, CScriptTextLine{}.scaleX) << "settings go to the entry at the count only";
    EXPECT_EQ(CScriptEngine::loadingTextShown, 1);
}

// With all 96 lines queued, 830 and the settings commands read their operands and change nothing.
TEST_F(Sc8CommandsTest, TextCommandsOnAFullTableChangeNothing)
{
    ScriptCode code;
    code.Label("s");
    code.Op(831).Float(9.0f).Float(9.0f).Op(832).Int(1).Int(2).Int(3).Int(4).Op(833).Int(1).Op(834).Int(1)
        .Op(835).Float(9.0f).Op(836).Float(9.0f).Op(837).Int(1).Op(840).Int(0).Op(841).Int(9);
    code.Op(830).Float(1.0f).Float(1.0f).ShortText("LOAD_01");
    scripttest::Trace(code, 7);
    Run(code, false, [] { CScriptEngine::textLineCount = CScriptEngine::kTextLineCount; });
    ExpectNoScriptError();
    EXPECT_EQ(g_trace, (std::vector<int32_t>{7})) << "every operand was consumed";
    EXPECT_EQ(CScriptEngine::textLineCount, CScriptEngine::kTextLineCount);
    EXPECT_EQ(CScriptEngine::loadingTextShown, 0);
    const CScriptTextLine fresh{};
    for (const CScriptTextLine& line : CScriptEngine::textLines) {
        EXPECT_EQ(line.textKey[0], 0);
        EXPECT_EQ(line.font, fresh.font);
    }
}

// 845 turns the shorter way by at most the step and is true once the heading lands on the target.
TEST_F(Sc8CommandsTest, ObjectTurnsTheShorterWayByTheStep)
{
    struct Case {
        float from, target, step;
        float expected;
        int32_t done;
    } cases[] = {
        {350.0f, 10.0f, 5.0f, 355.0f, 0},
        {8.0f, 10.0f, 5.0f, 10.0f, 1},
        {20.0f, 10.0f, 5.0f, 15.0f, 0},
        {10.0f, 350.0f, 30.0f, 350.0f, 1},
        {90.0f, 90.0f, 5.0f, 90.0f, 1},
    };
    CObjectEntity* object = Object(CVec3(5.0f, 5.0f, 2.0f), SphereArmModel(1.0f));
    for (const Case& k : cases) {
        SCOPED_TRACE(k.from);
        SetHeadingDegrees(object, k.from);
        ScriptCode code;
        code.Label("s").Op(845).Int(Handle(object)).Float(k.target).Float(k.step).Int(0).Op(2504);
        Run(code);
        EXPECT_EQ(g_trace, (std::vector<int32_t>{k.done}));
        EXPECT_NEAR(HeadingDegrees(object), k.expected, 1e-3f);
    }
    ExpectNoScriptError();
}

// With the collision test, a turn that would swing the object's shape into a wall is refused and reported done;
// the same turn without the test goes through.
TEST_F(Sc8CommandsTest, ObjectTurnIntoAWallIsRefusedWhenTested)
{
    // The arm lies along the object's right axis: +x at heading 0, +y at heading 90, where a wall stands.
    Building(BoxModel(CVec3(-2.0f, -0.3f, 0.0f), CVec3(2.0f, 0.3f, 3.0f)), CVec3(5.0f, 6.2f, 2.0f));
    CObjectEntity* object = Object(CVec3(5.0f, 5.0f, 2.0f), SphereArmModel(1.0f));
    SetHeadingDegrees(object, 20.0f);
    ScriptCode code;
    code.Label("s").Op(845).Int(Handle(object)).Float(90.0f).Float(180.0f).Int(1).Op(2504);
    Run(code);
    EXPECT_EQ(g_trace, (std::vector<int32_t>{1}));
    EXPECT_NEAR(HeadingDegrees(object), 20.0f, 1e-3f) << "nothing moves";

    ScriptCode free;
    free.Label("s").Op(845).Int(Handle(object)).Float(90.0f).Float(180.0f).Int(0).Op(2504);
    Run(free);
    EXPECT_EQ(g_trace, (std::vector<int32_t>{1}));
    EXPECT_NEAR(HeadingDegrees(object), 90.0f, 1e-3f);
    ExpectNoScriptError();
}

// 846 moves each axis by at most its step (a negative step by its size, never away from the target), landing on the
// target within a step; a tested slide into a wall stays.
TEST_F(Sc8CommandsTest, ObjectSlidesByAxisStepsAndStopsAtWalls)
{
    CObjectEntity* object = Object(CVec3(0.0f, 0.0f, 3.0f), SphereArmModel(0.0f));
    ScriptCode code;
    code.Label("s");
    code.Op(846).Int(Handle(object)).Float(1.0f).Float(-4.0f).Float(3.0f).Float(2.0f).Float(-1.5f).Float(1.0f)
        .Int(0).Op(2504);
    Run(code);
    EXPECT_EQ(g_trace, (std::vector<int32_t>{0}));
    const CVec3 p = object->GetPosition();
    EXPECT_FLOAT_EQ(p.x, 1.0f);
    EXPECT_FLOAT_EQ(p.y, -1.5f);
    EXPECT_FLOAT_EQ(p.z, 3.0f);

    object->PlaceAt(1.0f, -4.0f, 3.0f);
    ScriptCode there;
    there.Label("s").Op(846).Int(Handle(object)).Float(1.0f).Float(-4.0f).Float(3.0f).Float(1.0f).Float(1.0f)
        .Float(1.0f).Int(1).Op(2504);
    Run(there);
    EXPECT_EQ(g_trace, (std::vector<int32_t>{1})) << "already at the target";

    Building(BoxModel(CVec3(-0.3f, -2.0f, 0.0f), CVec3(0.3f, 2.0f, 3.0f)), CVec3(2.2f, -4.0f, 2.0f));
    ScriptCode blocked;
    blocked.Label("s").Op(846).Int(Handle(object)).Float(6.0f).Float(-4.0f).Float(3.0f).Float(1.0f).Float(1.0f)
        .Float(1.0f).Int(1).Op(2504);
    Run(blocked);
    EXPECT_EQ(g_trace, (std::vector<int32_t>{1}));
    EXPECT_FLOAT_EQ(object->GetPosition().x, 1.0f) << "a blocked slide leaves the object in place";
    ExpectNoScriptError();
}

// 847 lets a mission ped go: in a car it is deleted, on foot it becomes a random ped that may be removed; other peds
// stay as they are. A mission thread takes the handle off the cleanup list in every case.
TEST_F(Sc8CommandsTest, LettingAMissionPedGo)
{
    CVehicleEntity* car = Car(CVec3(10.0f, 10.0f, 3.0f));
    CPedEntity* driver = Rider(car, true);
    driver->SetCreatorKind(PED_CREATOR_MISSION);
    CPedEntity* walker = Ped(4, CVec3(4.0f, 4.0f, 3.0f));
    walker->SetCreatorKind(PED_CREATOR_MISSION);
    CPedEntity* random = Ped(4, CVec3(6.0f, 4.0f, 3.0f));
    const int32_t driverHandle = Handle(driver), walkerHandle = Handle(walker), randomHandle = Handle(random);
    for (int32_t h : {driverHandle, walkerHandle, randomHandle})
        CMissionCleanupList::Add(h, 2);
    // The driver is deleted here, not by the world's tear-down.
    entities.erase(std::find(entities.begin(), entities.end(), driver));
    CPedSpawner::scriptCount = 5;

    ScriptCode code;
    code.Label("s").Op(847).Int(driverHandle).Op(847).Int(walkerHandle).Op(847).Int(randomHandle);
    Run(code, true);
    ExpectNoScriptError();
    EXPECT_EQ(CEntityPools::PedFromHandle(driverHandle), nullptr);
    EXPECT_EQ(car->driver, nullptr);
    EXPECT_EQ(car->GetStatus(), VEHICLE_STATUS_ABANDONED);
    EXPECT_EQ(walker->creatorKind, PED_CREATOR_RANDOM);
    EXPECT_TRUE(walker->HasPedFlag(PED_FLAG_REMOVE_WHEN_UNSEEN));
    EXPECT_FALSE(random->HasPedFlag(PED_FLAG_REMOVE_WHEN_UNSEEN));
    EXPECT_EQ(CPedSpawner::scriptCount, 3) << "both mission peds left the count";
    for (int32_t h : {driverHandle, walkerHandle, randomHandle})
        EXPECT_FALSE(Listed(h, 2));
}

// A mission ped that lies dead is let go like a living one: it becomes a random ped the population may remove, and
// leaves the mission ped count.
TEST_F(Sc8CommandsTest, LettingADeadMissionPedGo)
{
    CPedEntity* body = Ped(4, CVec3(4.0f, 4.0f, 3.0f));
    body->SetCreatorKind(PED_CREATOR_MISSION);
    body->pedState = PED_DEAD;
    CPedSpawner::scriptCount = 2;
    ScriptCode code;
    code.Label("s").Op(847).Int(Handle(body));
    Run(code, true);
    ExpectNoScriptError();
    EXPECT_EQ(body->creatorKind, PED_CREATOR_RANDOM);
    EXPECT_TRUE(body->HasPedFlag(PED_FLAG_REMOVE_WHEN_UNSEEN));
    EXPECT_EQ(CPedSpawner::scriptCount, 1);
}

// Deleting a seated ped frees its seat: a driver leaves the car abandoned, a drive mission 5 becomes 1 and a police
// driver's car stops counting as police; a passenger leaves its seat.
TEST_F(Sc8CommandsTest, DeletingASeatedPedFreesItsSeat)
{
    CVehicleEntity* car = Car(CVec3(10.0f, 10.0f, 3.0f));
    CPedEntity* driver = Rider(car, true);
    CPedEntity* passenger = Rider(car, false);
    driver->pedType = 6;
    driver->SetCreatorKind(PED_CREATOR_MISSION);
    car->SetCountedAsPolice(true);
    car->driveState.driveMission = 5;
    ASSERT_EQ(car->passengers[0], passenger);
    entities.erase(std::remove(entities.begin(), entities.end(), driver), entities.end());
    entities.erase(std::remove(entities.begin(), entities.end(), passenger), entities.end());
    CPedSpawner::scriptCount = 1;
    CScriptEngine::DeletePed(driver);
    EXPECT_EQ(car->driver, nullptr);
    EXPECT_EQ(car->GetStatus(), VEHICLE_STATUS_ABANDONED);
    EXPECT_EQ(car->driveState.driveMission, 1);
    EXPECT_FALSE(car->HasVehicleFlag(VehicleFlag::countedAsPolice));
    EXPECT_EQ(CPedSpawner::scriptCount, 0);
    CScriptEngine::DeletePed(passenger);
    EXPECT_EQ(car->passengers[0], nullptr);
    EXPECT_EQ(CPedSpawner::scriptCount, 0) << "a random ped was not counted";
}

// 863 adds armour and keeps it within 0 and the maximum: the player record's for a player, 100 for others.
TEST_F(Sc8CommandsTest, ArmourIsClampedByPedKind)
{
    CPedEntity* player = Ped(0, CVec3(0.0f, 0.0f, 3.0f));
    CPlayerRecord::Get(0).ped = player;
    CPlayerRecord::Get(0).maxArmour = 150;
    CPedEntity* other = Ped(4, CVec3(2.0f, 0.0f, 3.0f));
    struct Case {
        CPedEntity* ped;
        float start;
        int32_t add;
        float expected;
    } cases[] = {
        {other, 30.0f, -500, 0.0f},
        {other, 30.0f, 500, 100.0f},
        {other, 30.0f, 20, 50.0f},
        {player, 30.0f, 500, 150.0f},
        {player, 30.0f, -500, 0.0f},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.add);
        k.ped->armour = k.start;
        ScriptCode code;
        code.Label("s").Op(863).Int(Handle(k.ped)).Int(k.add);
        Run(code);
        EXPECT_FLOAT_EQ(k.ped->armour, k.expected);
    }
    CPlayerRecord::Get(0).maxArmour = 100;
    ExpectNoScriptError();
}

// 807 takes the highest-slot car that qualifies as a mission car; with nothing qualifying it gives -1.
TEST_F(Sc8CommandsTest, RandomCarInARectangle)
{
    CVehicleEntity* police = Car(CVec3(5.0f, 5.0f, 3.0f));
    police->SetVehicleFlag(VehicleFlag::countedAsPolice, true);
    Car(CVec3(5.0f, 6.0f, 3.0f), 8);                   // a category scripts do not take
    Car(CVec3(50.0f, 50.0f, 3.0f));                     // outside
    CVehicleEntity* mission = Car(CVec3(6.0f, 5.0f, 3.0f));
    mission->SetCreationSource(2, false);
    CVehicleEntity* withMissionDriver = Car(CVec3(7.0f, 5.0f, 3.0f));
    Rider(withMissionDriver, true)->SetCreatorKind(PED_CREATOR_MISSION);

    ScriptCode none;
    none.Label("s").Op(807).Float(0.0f).Float(0.0f).Float(10.0f).Float(10.0f).Int(-1).Global(kSc8Var)
        .Op(2503).Global(kSc8Var);
    Run(none, true);
    EXPECT_EQ(g_trace, (std::vector<int32_t>{-1}));
    EXPECT_EQ(CMissionCleanupList::entries[0].type, 0);

    CVehicleEntity* taken = Car(CVec3(8.0f, 2.0f, 3.0f), 1);
    ScriptCode wrongModel;
    wrongModel.Label("s").Op(807).Float(10.0f).Float(10.0f).Float(0.0f).Float(0.0f).Int(kSc8CarModel + 1)
        .Global(kSc8Var).Op(2503).Global(kSc8Var);
    Run(wrongModel, true);
    EXPECT_EQ(g_trace, (std::vector<int32_t>{-1}));

    ScriptCode code;
    code.Label("s").Op(807).Float(10.0f).Float(10.0f).Float(0.0f).Float(0.0f).Int(kSc8CarModel).Global(kSc8Var)
        .Op(2503).Global(kSc8Var);
    Run(code, true);
    EXPECT_EQ(g_trace, (std::vector<int32_t>{Handle(taken)}));
    EXPECT_EQ(taken->creationSource, 2);
    EXPECT_TRUE(Listed(Handle(taken), 1));
    ExpectNoScriptError();
}

// 886 makes a civilian as a mission ped standing 1 above the ground, holding still, counted and listed; without a
// loaded population model it is of the fallback model.
TEST_F(Sc8CommandsTest, RandomCivilianIsAMissionPed)
{
    CModelDef* savedFallback = CModelDefStore::ms_models[CPedSpawner::kFallbackModel];
    CModelDefStore::ms_models[CPedSpawner::kFallbackModel] = &pedModel;
    const uint32_t savedType = pedModel.pedType;
    pedModel.pedType = 4;
    CPedSpawner::scriptCount = 0;
    ScriptCode code;
    code.Label("s").Op(886).Float(3.0f).Float(4.0f).Float(-100.0f).Global(kSc8Var).Op(2503).Global(kSc8Var);
    Run(code, true);
    ExpectNoScriptError();
    ASSERT_EQ(g_trace.size(), 1u);
    CPedEntity* ped = CEntityPools::PedFromHandle(g_trace[0]);
    ASSERT_NE(ped, nullptr);
    Keep(ped);
    EXPECT_EQ(ped->m_modelIndex, CPedSpawner::kFallbackModel);
    EXPECT_EQ(ped->pedType, 4);
    EXPECT_EQ(ped->creatorKind, PED_CREATOR_MISSION);
    EXPECT_FLOAT_EQ(ped->GetPosition().z, 3.0f);
    EXPECT_TRUE(ped->HasFlag(ENTITY_FLAG_AT_REST_HARD));
    EXPECT_TRUE(ped->IsInWorldList());
    EXPECT_EQ(CPedSpawner::scriptCount, 1);
    EXPECT_TRUE(Listed(g_trace[0], 2));
    ASSERT_NE(ped->mind, nullptr);
    EXPECT_NE(dynamic_cast<CTaskSimpleHoldStill*>(ped->mind->taskManager.GetPrimary(4)), nullptr);
    CModelDefStore::ms_models[CPedSpawner::kFallbackModel] = savedFallback;
    pedModel.pedType = savedType;
}

// 801 shoots a ped for 1000 damage with weapon 34 to the head.
TEST_F(Sc8CommandsTest, ScriptedShotKills)
{
    CPedEntity* ped = Ped(4, CVec3(1.0f, 1.0f, 3.0f));
    ScriptCode code;
    code.Label("s").Op(801).Int(Handle(ped));
    Run(code);
    ExpectNoScriptError();
    EXPECT_LE(ped->health, 0.0f);
}

// The switches: each command sets its bit or byte and clears it again.
TEST_F(Sc8CommandsTest, SwitchesSetAndClear)
{
    CPedEntity* player = Ped(0, CVec3(0.0f, 0.0f, 3.0f));
    CPlayerRecord::Get(0).ped = player;
    CPedEntity* ped = Ped(4, CVec3(2.0f, 0.0f, 3.0f));
    CVehicleEntity* car = Car(CVec3(9.0f, 9.0f, 3.0f));
    CObjectEntity* object = Object(CVec3(-5.0f, -5.0f, 3.0f), BoxModel(CVec3(-0.5f, -0.5f, 0.0f),
                                                                        CVec3(0.5f, 0.5f, 1.0f)));
    auto* boat = Keep(new CBoatEntity(kSc8CarModel, 2));
    struct Row {
        const char* what;
        uint16_t op;
        int32_t target;
        std::function<bool()> isOn;
    };
    const std::vector<Row> rows = {
        {"803 anchor", 803, Handle(boat), [&] { return (boat->boatFlags & 4) != 0; }},
        {"816 sprint", 816, 0, [&] { return CPlayerRecord::Get(0).neverTired != 0; }},
        {"817 weapon timing", 817, 1, [&] { return CPlayerRecord::Get(1).weaponTiming != 0; }},
        {"818 ped bit 18", 818, Handle(ped), [&] { return ped->HasPedFlag(18); }},
        {"848 ped bit 21", 848, Handle(ped), [&] { return ped->HasPedFlag(21); }},
        {"823 ped shown", 823, Handle(ped), [&] { return ped->HasFlag(ENTITY_FLAG_VISIBLE); }},
        {"823 player shown", 823, Handle(player),
         [&] { return player->HasFlag(ENTITY_FLAG_VISIBLE) && CPedSpawner::playerShown == 1; }},
        {"824 car shown", 824, Handle(car), [&] { return car->HasFlag(ENTITY_FLAG_VISIBLE); }},
        {"861 targetable", 861, Handle(object), [&] { return object->IsTargetable(); }},
        {"898 collision", 898, Handle(object), [&] { return object->HasFlag(ENTITY_FLAG_USES_COLLISION); }},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        for (int32_t on : {1, 0, 1}) {
            ScriptCode code;
            code.Label("s").Op(r.op).Int(r.target).Int(on);
            Run(code);
            EXPECT_EQ(r.isOn(), on != 0);
        }
    }
    CPlayerRecord::Get(0).neverTired = 0;
    CPlayerRecord::Get(1).weaponTiming = 0;
    ExpectNoScriptError();
}

// 861 off also drops the player's lock on the object; 870 is true unless shown without the damaged bit.
TEST_F(Sc8CommandsTest, ObjectTargetAndShownTests)
{
    CPedEntity* player = Ped(0, CVec3(0.0f, 0.0f, 3.0f));
    CPlayerRecord::Get(0).ped = player;
    CObjectEntity* object = Object(CVec3(-5.0f, -5.0f, 3.0f), BoxModel(CVec3(-0.5f, -0.5f, 0.0f),
                                                                        CVec3(0.5f, 0.5f, 1.0f)));
    player->SetTargetEntity(object);
    ScriptCode code;
    code.Label("s").Op(861).Int(Handle(object)).Int(0);
    Run(code);
    EXPECT_EQ(player->target, nullptr);

    struct Row {
        uint64_t bits;
        int32_t result;
    } rows[] = {{0x80, 0}, {0x0, 1}, {0x280, 1}, {0x200, 1}};
    for (const Row& r : rows) {
        object->m_flags = (object->m_flags & ~0x280ull) | r.bits;
        ScriptCode test;
        test.Label("s").Op(870).Int(Handle(object)).Op(2504);
        Run(test);
        EXPECT_EQ(g_trace, (std::vector<int32_t>{r.result})) << r.bits;
    }
    ExpectNoScriptError();
}

// 825 finds an entity of a selected kind in the sorted box.
TEST_F(Sc8CommandsTest, AnythingOfTheSelectedKindsInABox)
{
    Ped(4, CVec3(5.0f, 5.0f, 3.0f));
    struct Row {
        int32_t buildings, vehicles, peds, objects, dummies;
        CVec3 a, b;
        int32_t result;
    } rows[] = {
        {0, 0, 1, 0, 0, CVec3(6.0f, 6.0f, 4.0f), CVec3(4.0f, 4.0f, 2.0f), 1},
        {0, 1, 0, 1, 1, CVec3(6.0f, 6.0f, 4.0f), CVec3(4.0f, 4.0f, 2.0f), 0},
        {0, 0, 1, 0, 0, CVec3(16.0f, 16.0f, 4.0f), CVec3(14.0f, 14.0f, 2.0f), 0},
        {1, 0, 0, 0, 0, CVec3(16.0f, 16.0f, 4.0f), CVec3(14.0f, 14.0f, 2.0f), 1},   // the ground slab
    };
    for (const Row& r : rows) {
        ScriptCode code;
        code.Label("s").Op(825).Float(r.a.x).Float(r.a.y).Float(r.a.z).Float(r.b.x).Float(r.b.y).Float(r.b.z)
            .Int(r.buildings).Int(r.vehicles).Int(r.peds).Int(r.objects).Int(r.dummies).Op(2504);
        Run(code);
        EXPECT_EQ(g_trace, (std::vector<int32_t>{r.result}));
    }
    ExpectNoScriptError();
}

// 867 hides the nearest building of the model within the radius and lists it; showing it again unlists it; a 21st
// hidden building is not listed, and nothing within the radius changes nothing.
TEST_F(Sc8CommandsTest, HidingAndShowingTheNearestBuilding)
{
    const int32_t model = BoxModel(CVec3(-1.0f, -1.0f, 0.0f), CVec3(1.0f, 1.0f, 2.0f));
    CBuildingEntity* far = Building(model, CVec3(8.0f, 0.0f, 2.0f));
    CBuildingEntity* nearer = Building(model, CVec3(3.0f, 0.0f, 2.0f));
    const uint64_t shown = ENTITY_FLAG_VISIBLE | ENTITY_FLAG_USES_COLLISION;
    nearer->m_flags |= shown;
    far->m_flags |= shown;

    ScriptCode hide;
    for (int32_t i = 0; i < 2; ++i)
        hide.Label(i == 0 ? "s" : "again").Op(867).Float(0.0f).Float(0.0f).Float(-100.0f).Float(10.0f).Int(model)
            .Int(0);
    Run(hide);
    EXPECT_EQ(nearer->m_flags & shown, 0u);
    EXPECT_EQ(far->m_flags & shown, shown);
    EXPECT_EQ(CScriptEngine::hiddenBuildings[0], nearer);
    EXPECT_EQ(CScriptEngine::hiddenBuildings[1], nullptr) << "listed once";

    ScriptCode show;
    show.Label("s").Op(867).Float(0.0f).Float(0.0f).Float(-100.0f).Float(10.0f).Int(model).Int(1);
    Run(show, false, [&] { CScriptEngine::hiddenBuildings[0] = nearer; });
    EXPECT_EQ(nearer->m_flags & shown, shown);
    EXPECT_EQ(CScriptEngine::hiddenBuildings[0], nullptr);

    ScriptCode outOfReach;
    outOfReach.Label("s").Op(867).Float(40.0f).Float(40.0f).Float(-100.0f).Float(2.0f).Int(model).Int(0);
    Run(outOfReach);
    EXPECT_EQ(nearer->m_flags & shown, shown);
    EXPECT_EQ(far->m_flags & shown, shown);

    const int32_t otherModel = BoxModel(CVec3(-1.0f, -1.0f, 0.0f), CVec3(1.0f, 1.0f, 2.0f));
    std::vector<CWorldEntity*> others;
    for (int32_t i = 0; i < 20; ++i)
        others.push_back(Building(otherModel, CVec3(-20.0f, static_cast<float>(i), 2.0f)));
    ScriptCode hideOnFullList;
    hideOnFullList.Label("s").Op(867).Float(0.0f).Float(0.0f).Float(-100.0f).Float(10.0f).Int(model).Int(0);
    Run(hideOnFullList, false, [&] { std::copy(others.begin(), others.end(), CScriptEngine::hiddenBuildings); });
    EXPECT_EQ(nearer->m_flags & shown, 0u) << "hidden even when the list is full";
    for (CWorldEntity* listed : CScriptEngine::hiddenBuildings)
        EXPECT_NE(listed, nearer);
    for (CWorldEntity*& b : CScriptEngine::hiddenBuildings)
        b = nullptr;
    ExpectNoScriptError();
}

// 868 answers whether a wall stands between the two peds' eyes; 874 seats a ped as the driver at once; 866 moves a
// ped to a point raised by its base height.
TEST_F(Sc8CommandsTest, SightSeatingAndPlacingPeds)
{
    CPedEntity* a = Ped(4, CVec3(0.0f, 0.0f, 3.0f));
    CPedEntity* b = Ped(4, CVec3(10.0f, 0.0f, 3.0f));
    CPedEntity* c = Ped(4, CVec3(0.0f, 10.0f, 3.0f));
    Building(BoxModel(CVec3(-0.3f, -2.0f, 0.0f), CVec3(0.3f, 2.0f, 5.0f)), CVec3(5.0f, 0.0f, 2.0f));
    ScriptCode sight;
    sight.Label("s").Op(868).Int(Handle(a)).Int(Handle(b)).Op(2504).Op(868).Int(Handle(a)).Int(Handle(c)).Op(2504);
    Run(sight);
    EXPECT_EQ(g_trace, (std::vector<int32_t>{0, 1}));

    CVehicleEntity* car = Car(CVec3(-10.0f, -10.0f, 3.0f));
    ScriptCode seat;
    seat.Label("s").Op(874).Int(Handle(c)).Int(Handle(car));
    Run(seat);
    EXPECT_EQ(car->driver, c);
    EXPECT_TRUE(c->IsInVehicle());

    ScriptCode move;
    move.Label("s").Op(866).Int(Handle(a)).Float(-4.0f).Float(6.0f).Float(3.0f);
    Run(move);
    EXPECT_FLOAT_EQ(a->GetPosition().x, -4.0f);
    EXPECT_FLOAT_EQ(a->GetPosition().z, 3.0f + a->GetBaseHeight());
    ExpectNoScriptError();
}

// 860 carries an object with a car: the car's matrix, the offset placed by it plus 0.9 of the step's motion, and the
// car's speed; 897 sets an object's speed from units per second.
TEST_F(Sc8CommandsTest, ObjectsCarriedByCarsAndGivenSpeed)
{
    CFrameClock::timeStep = 1.0f;
    CVehicleEntity* car = Car(CVec3(10.0f, 10.0f, 3.0f));
    car->GetFullMatrix().SetHeadingRotation(3.1415927f / 2.0f);
    car->moveSpeed = CVec3(0.5f, 0.0f, 0.0f);
    CObjectEntity* object = Object(CVec3(0.0f, 0.0f, 3.0f), BoxModel(CVec3(-0.5f, -0.5f, 0.0f),
                                                                      CVec3(0.5f, 0.5f, 1.0f)));
    ScriptCode code;
    code.Label("s").Op(860).Int(Handle(object)).Int(Handle(car)).Float(0.0f).Float(2.0f).Float(1.0f);
    code.Op(897).Int(Handle(object)).Float(50.0f).Float(-100.0f).Float(25.0f);
    Run(code);
    const CVec3 p = object->GetPosition();
    EXPECT_NEAR(p.x, 10.0f - 2.0f + 0.45f, 1e-4f);
    EXPECT_NEAR(p.y, 10.0f, 1e-4f);
    EXPECT_NEAR(p.z, 4.0f, 1e-4f);
    EXPECT_NEAR(object->GetHeading(), car->GetHeading(), 1e-5f);
    EXPECT_FLOAT_EQ(object->moveSpeed.x, 1.0f);
    EXPECT_FLOAT_EQ(object->moveSpeed.y, -2.0f);
    EXPECT_FLOAT_EQ(object->moveSpeed.z, 0.5f);
    ExpectNoScriptError();
}

// 810 sets the zoom of the current camera mode only: on foot (mode 4) a level of 0-2 picks its distance and any
// other level only marks the zoom as scripted; other modes are left alone.
TEST_F(Sc8CommandsTest, CameraZoomByMode)
{
    const int16_t savedMode = CGameCamera::ActiveView().mode;
    struct Row {
        int16_t mode;
        int32_t level;
        bool scripted;
        float distance;
    } rows[] = {{4, 1, true, 1.5f}, {4, 2, true, 2.9f}, {4, 7, true, 0.0f}, {15, 1, false, 0.0f}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.level);
        CGameCamera::pedDistanceScripted = false;
        CGameCamera::pedDistanceScriptValue = 0.0f;
        ScriptCode code;
        code.Label("s").Op(810).Int(r.level);
        Run(code, false, [&] { CGameCamera::ActiveView().mode = r.mode; });
        EXPECT_EQ(CGameCamera::pedDistanceScripted, r.scripted);
        EXPECT_FLOAT_EQ(CGameCamera::pedDistanceScriptValue, r.distance);
    }
    CGameCamera::ActiveView().mode = savedMode;
    CGameCamera::pedDistanceScripted = false;
    CGameCamera::pedDistanceScriptValue = 0.0f;
    ExpectNoScriptError();
}

// 811 makes a pickup of the model, kind and ammunition; a ground z stands it 0.5 above the ground.
TEST_F(Sc8CommandsTest, WeaponPickupOnTheGround)
{
    CPickupManager::Init();
    const int32_t model = BoxModel(CVec3(-0.2f, -0.2f, 0.0f), CVec3(0.2f, 0.2f, 0.4f));
    ScriptCode code;
    code.Label("s").Op(811).Int(model).Int(3).Int(60).Float(4.0f).Float(-8.0f).Float(-100.0f).Global(kSc8Var)
        .Op(2503).Global(kSc8Var);
    Run(code);
    ExpectNoScriptError();
    ASSERT_EQ(g_trace.size(), 1u);
    const int32_t slot = CPickupManager::ResolveHandle(g_trace[0]);
    ASSERT_GE(slot, 0);
    const CPickup& p = CPickupManager::ms_pickups[slot];
    EXPECT_EQ(p.model, model);
    EXPECT_EQ(p.kind, 3);
    EXPECT_EQ(p.amount, 60u);
    EXPECT_EQ(p.position[0], 32);
    EXPECT_EQ(p.position[1], -64);
    EXPECT_EQ(p.position[2], 20);   // 2.5 in eighths
    CPickupManager::Shutdown();
}

} // namespace
