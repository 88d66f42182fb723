/*
 * Assembles short bytecode scripts for the script commands numbered from 1272 to 1397, runs them
 * for one frame and checks what they did to entities, tables and switches. A test places peds,
 * cars and objects by hand, encodes their pool handles as operands of a ScriptCode, and passes it
 * to Run, which closes the script, loads it and steps the engine. Results come back in two ways:
 * through the entity fields and static tables the test reads afterwards, and through g_trace, into
 * which opcode 2503 puts a global and 2504 the outcome of the last condition. Many of the tables
 * are static, so what a test changes there it has to put back before the next one runs.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <vector>

#include "Code/ai/EventTypes.h"
#include "Code/ai/GlobalEventQueue.h"
#include "testkit/ExplosionLog.h"
#include "testkit/ShotEvents.h"
#include "Code/ai/PedMind.h"
#include "Code/audio/AudioSystem.h"
#include "Code/camera/GameCamera.h"
#include "Code/gameplay/CheatCodes.h"
#include "Code/gameplay/PickupManager.h"
#include "Code/gameplay/PoliceSpawnAreas.h"
#include "Code/hud/RadarMap.h"
#include "Code/objects/ExplosionManager.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/objects/WeaponData.h"
#include "Code/objects/WeaponInstance.h"
#include "Code/paths/DriveMissions.h"
#include "Code/peds/PedSpawner.h"
#include "Code/scene/CutscenePlayer.h"
#include "Code/scene/VehicleModelDef.h"
#include "Code/script/MissionCleanupList.h"
#include "Code/vehicles/CarEntity.h"
#include "Code/vehicles/HandlingData.h"
#include "tests/Code/peds/PedTestWorld.h"
#include "tests/Code/script/ScriptFixture.h"

namespace {

using scripttest::g_trace;
using testkit::ScriptCode;
using testkit::ScriptFile;
using testkit::ScriptFileLayout;

constexpr uint16_t kSc13Var = 16;   // a result global
constexpr int32_t kSc13CarModel = 400;
constexpr int32_t kSc13PoliceModel = 596;

// The commands of opcodes 1300 to 1399 over flat ground at height 2; the tables and switches they change are reset
// around each test.
class Sc13CommandsTest : public scripttest::ScriptFixture, public PedTestWorld {
protected:
    // The count starts at zero so that a test can expect an exact number of script-made peds; the
    // previous value comes back in TearDown.
    void SetUp() override
    {
        SetUpWorld();
        ScriptFixture::SetUp();
        CMissionCleanupList::Init();
        savedScriptCount = CPedSpawner::scriptCount;
        CPedSpawner::scriptCount = 0;
        carShape.box.Set(CVec3(-1.0f, -2.0f, -0.5f), CVec3(1.0f, 2.0f, 1.0f));
        // The sphere has to enclose the box: its farthest corner (1, 2, 1) lies at the square root
        // of 6, about 2.45, within the radius of 2.5.
        carShape.sphere.Set(CVec3(0.0f, 0.0f, 0.0f), 2.5f);
        carDef.vehicleType = 0;
        carDef.SetCollision(&carShape, false);
        // The three slots, 400, 596 and 596 - 166 = 430, share one definition, so cars of these
        // models differ by model number and not by shape or vehicle type. A test that calls Car
        // with another model must register it first.
        for (int32_t model : {kSc13CarModel, kSc13PoliceModel, kSc13PoliceModel - 166})
            CModelDefStore::ms_models[model] = &carDef;
        Ground(2.0f);
    }
    // Undoes SetUp in reverse order. The model slots are static but point at carDef, a member that
    // dies with the fixture, so they must be nulled here or they would dangle in the next test.
    void TearDown() override
    {
        CMissionCleanupList::Init();
        CPedSpawner::scriptCount = savedScriptCount;
        ScriptFixture::TearDown();
        TearDownWorld();
        for (int32_t model : {kSc13CarModel, kSc13PoliceModel, kSc13PoliceModel - 166})
            CModelDefStore::ms_models[model] = nullptr;
    }

    // Runs `code` (labelled "s") once in a thread of its own, as a mission thread when asked.
    CScriptThread* Run(ScriptCode& code, bool mission = false)
    {
        // The wait parks the thread, so one frame carries out the commands before it and the
        // returned thread has not yet reached its end. The ending is appended to the caller's own
        // object, so a ScriptCode is good for one Run; build a fresh one for another.
        code.Wait(1000).EndThread();
        file = Script(code);
        layout = Load(file);
        // The mission mark is set between starting the thread and stepping the frame, so the first
        // command already sees it.
        CScriptThread* t = StartAt(layout, file, "s");
        t->isMission = mission ? 1 : 0;
        // Values traced by an earlier Run are dropped, which lets a test compare g_trace as a
        // whole or index it from 0.
        g_trace.clear();
        Frame();
        return t;
    }
    void ExpectNoScriptError() { EXPECT_EQ(CScriptEngine::scriptErrorCount, 0u) << CScriptEngine::lastScriptError; }

    // A car of a handling category (nibble 0 and 1 are the categories 1 and 2 a script may take).
    CVehicleEntity* Car(const CVec3& at, int32_t categoryNibble = 0, int32_t model = kSc13CarModel)
    {
        CCarEntity* v = Keep(new CCarEntity(model, 1, true));
        v->EnsureMatrix();
        v->SetPosition(at);
        CWorldGrid::AddEntity(v);
        // The record is added first and its address taken afterwards; the car only points to it,
        // so the record must outlive the car.
        handlings.emplace_back();
        std::memset(&handlings.back(), 0, sizeof(CCarHandling));
        // The nibble goes to bits 16 to 19: 1 gives 0x10000 and 8 gives 0x80000. The rest of the
        // record stays zero from the memset.
        handlings.back().modelFlags = static_cast<uint32_t>(categoryNibble) << 16;
        v->handling = &handlings.back();
        return v;
    }
    // Links both sides by hand, the ped to the car and the car to its driver, together with the
    // flag and the state, so a command finds the ped seated whichever of them it looks at. No
    // enter-car task is involved.
    CPedEntity* Rider(CVehicleEntity* car, const CVec3& at)
    {
        CPedEntity* p = Ped(4, at);
        p->SetVehicle(car);
        p->SetPedFlag(PED_FLAG_IN_VEHICLE, true);
        car->SetDriver(p);
        p->pedState = PED_DRIVING;
        return p;
    }
    // Runs one conditional command and answers its result.
    bool Test(ScriptCode& code)
    {
        // Appends the opcode that traces the condition, so `code` must not trace anything itself:
        // with more or fewer than one traced value the answer is false, the same as for a
        // condition that failed.
        code.Op(2504);
        Run(code);
        ExpectNoScriptError();
        return g_trace.size() == 1 && g_trace[0] != 0;
    }
    static int32_t Handle(const CPedEntity* p) { return CEntityPools::PedHandle(p); }
    static int32_t Handle(const CVehicleEntity* v) { return CEntityPools::VehicleHandle(v); }
    static int32_t Handle(const CObjectEntity* o) { return CEntityPools::ObjectHandle(o); }
    // The type is compared along with the handle, because peds, vehicles and objects are numbered
    // by separate pools and the same number may occur in more than one of them.
    static bool Listed(int32_t handle, int32_t type)
    {
        for (const CMissionCleanupEntry& e : CMissionCleanupList::entries)
            if (e.type == type && e.handle == handle)
                return true;
        return false;
    }

    // A deque does not move its elements when it grows at the end, so the handling pointers of
    // earlier cars stay valid. A vector could reallocate and leave them dangling.
    std::deque<CCarHandling> handlings;
    CCollisionShape carShape;
    CVehicleModelDef carDef;
    int32_t savedScriptCount = 0;
    // Kept as members so that the loaded script outlives Run while its thread is still waiting;
    // the next Run replaces both.
    ScriptFile file;
    ScriptFileLayout layout;
};

// 1306-1309 tell who last damaged a ped or a vehicle: a ped, the vehicle a ped sits in, or (-1) any ped or any
// vehicle; 1358 and 1359 forget it, so the tests turn false.
TEST_F(Sc13CommandsTest, LastDamagedByPedsAndVehicles)
{
    CPedEntity* victim = Ped(4, CVec3(0.0f, 0.0f, 3.0f));
    CPedEntity* shooter = Ped(4, CVec3(2.0f, 0.0f, 3.0f));
    CPedEntity* bystander = Ped(4, CVec3(4.0f, 0.0f, 3.0f));
    // This car plays two parts: it is what damages byCar and later the victim, and it carries the
    // driver who is then blamed for that damage.
    CVehicleEntity* hitCar = Car(CVec3(10.0f, 0.0f, 3.0f));
    CPedEntity* driver = Rider(hitCar, CVec3(10.0f, 0.0f, 3.0f));
    CVehicleEntity* byPed = Car(CVec3(-10.0f, 0.0f, 3.0f));
    CVehicleEntity* byCar = Car(CVec3(-10.0f, 10.0f, 3.0f));
    CVehicleEntity::Track(byPed->lastDamageEntity, static_cast<CWorldEntity*>(shooter));
    CVehicleEntity::Track(byCar->lastDamageEntity, static_cast<CWorldEntity*>(hitCar));

    struct Case {
        const char* what;
        int32_t op, first, second;
        bool expected;
    };
    // A script of its own is built and run for each row, so one wrong answer neither stops nor
    // disturbs the others; the row's text names it in the failure.
    auto check = [&](const std::vector<Case>& cases) {
        for (const Case& c : cases) {
            ScriptCode code;
            code.Label("s").Op(static_cast<uint16_t>(c.op)).Int(c.first).Int(c.second);
            EXPECT_EQ(Test(code), c.expected) << c.what;
        }
    };
    victim->SetDamageEntity(shooter);
    // Adding 1 to a handle changes its low byte while the pool slot, held above the low 8 bits,
    // stays the same. The slot is in use but the handle no longer matches it, which must read as
    // false and not as an error.
    check({
        {"the ped that did it", 1306, Handle(victim), Handle(shooter), true},
        {"another ped", 1306, Handle(victim), Handle(bystander), false},
        {"a stale first handle", 1306, Handle(victim) + 1, Handle(shooter), false},
        {"1308: the ped that did it", 1308, Handle(byPed), Handle(shooter), true},
        {"1308 -1: any ped", 1308, Handle(byPed), -1, true},
        {"1308 -1: damage by a vehicle", 1308, Handle(byCar), -1, false},
        {"1309 -1: any vehicle", 1309, Handle(byCar), -1, true},
        {"1309 -1: damage by a ped", 1309, Handle(byPed), -1, false},
        {"1309: that vehicle", 1309, Handle(byCar), Handle(hitCar), true},
        {"1309: a stale first handle", 1309, Handle(byCar) + 1, -1, false},
    });
    victim->SetDamageEntity(hitCar);
    // A named ped and -1 are judged differently. Damage to byCar by hitCar counts for 1308 when
    // the driver of hitCar is named, yet 1308 with -1 was false above, since the damaging entity
    // itself is a vehicle.
    check({
        {"the vehicle the ped sits in", 1306, Handle(victim), Handle(driver), true},
        {"1307: that vehicle", 1307, Handle(victim), Handle(hitCar), true},
        {"1307: another vehicle", 1307, Handle(victim), Handle(byPed), false},
        {"1308: the vehicle the ped sits in", 1308, Handle(byCar), Handle(driver), true},
    });

    ScriptCode forget;
    // The two -1 operands check that forgetting the damage of an entity that does not exist passes
    // without a script error.
    forget.Label("s").Op(1358).Int(Handle(victim)).Op(1359).Int(Handle(byCar)).Op(1358).Int(-1).Op(1359).Int(-1);
    Run(forget);
    ExpectNoScriptError();
    EXPECT_EQ(victim->lastDamageSource, nullptr);
    EXPECT_EQ(byCar->lastDamageEntity, nullptr);
    check({
        {"1307 after forgetting", 1307, Handle(victim), Handle(hitCar), false},
        {"1309 -1 after forgetting", 1309, Handle(byCar), -1, false},
    });
    // The script has cleared the links of the victim and of byCar; this one still points at the
    // shooter and is dropped before the entities are torn down.
    CVehicleEntity::Track(byPed->lastDamageEntity, static_cast<CWorldEntity*>(nullptr));
}

// The physical and flag switches of vehicles, objects and peds; 1343 inverts its operand.
TEST_F(Sc13CommandsTest, FlagSwitches)
{
    CVehicleEntity* car = Car(CVec3(0.0f, 0.0f, 3.0f));
    CPedEntity* ped = Ped(4, CVec3(5.0f, 0.0f, 3.0f));
    CObjectEntity* object = Object(CVec3(-5.0f, 0.0f, 2.0f));
    // The car gets speeds that are not zero, so the later zero checks prove that 1305 stopped it.
    // The counter byte starts at 7 to show which command resets it.
    car->moveSpeed = CVec3(1.0f, 0.0f, 0.0f);
    car->turnSpeed = CVec3(0.0f, 0.0f, 0.1f);
    car->m_counterByte = 7;

    ScriptCode on;
    on.Label("s").Op(1305).Int(Handle(car)).Int(1).Op(1343).Int(Handle(car)).Int(0).Op(1360).Int(Handle(object))
        .Int(1).Op(1397).Int(Handle(ped)).Int(1).Op(1318).Int(Handle(ped)).Int(1).Op(1354).Int(Handle(ped)).Int(1)
        .Op(1384).Int(Handle(ped)).Int(1).Op(1382).Int(Handle(object)).Int(300);
    Run(on);
    ExpectNoScriptError();
    // The mask 0x200c is the three bits 0x2000, 0x0008 and 0x0004 together, and comparing with the
    // whole mask demands that none is missing. The object's mask 0x2004 lacks 0x0008.
    EXPECT_EQ(car->m_physicalFlags & 0x200cu, 0x200cu);
    EXPECT_EQ(car->moveSpeed.LengthSquared(), 0.0f);
    EXPECT_EQ(car->turnSpeed.LengthSquared(), 0.0f);
    EXPECT_TRUE(car->HasVehicleFlag(1ull << 31)) << "0 sets the flag";
    EXPECT_EQ(object->m_physicalFlags & 0x2004u, 0x2004u);
    EXPECT_EQ(ped->m_physicalFlags & 0x2000u, 0x2000u);
    EXPECT_TRUE(ped->HasPedFlag(55));
    EXPECT_TRUE(ped->HasPedFlag(58));
    EXPECT_TRUE(ped->HasPedFlag(60));
    // 300 is 0x12C, of which the low byte 0x2C, that is 44, is kept.
    EXPECT_EQ(object->breakKind, 300 & 0xFF);

    ScriptCode off;
    off.Label("s").Op(1305).Int(Handle(car)).Int(0).Op(1343).Int(Handle(car)).Int(1).Op(1360).Int(Handle(object))
        .Int(0).Op(1397).Int(Handle(ped)).Int(0).Op(1318).Int(Handle(ped)).Int(0).Op(1396).Int(Handle(car)).Int(1);
    Run(off);
    ExpectNoScriptError();
    // 1305 off runs first and 1396 on runs last in this script, so a clear 0x0008 beside a set
    // 0x2004 shows that 1396 does not bring that third bit back.
    EXPECT_EQ(car->m_physicalFlags & 0x0008u, 0u);
    EXPECT_EQ(car->m_physicalFlags & 0x2004u, 0x2004u) << "1396 on";
    EXPECT_FALSE(car->HasVehicleFlag(1ull << 31)) << "1 clears the flag";
    EXPECT_EQ(object->m_physicalFlags & 0x2004u, 0u);
    EXPECT_EQ(ped->m_physicalFlags & 0x2000u, 0u);
    EXPECT_FALSE(ped->HasPedFlag(55));
    // The byte has survived 1305 in both directions and 1396 on; only the release by 1396 below
    // sets it to 0.
    EXPECT_EQ(car->m_counterByte, 7);

    ScriptCode release;
    release.Label("s").Op(1396).Int(Handle(car)).Int(0);
    Run(release);
    EXPECT_EQ(car->m_physicalFlags & 0x2004u, 0u);
    EXPECT_EQ(car->m_counterByte, 0);
}

// 1342 takes the car in the highest pool slot that a script may take, of the model or (negative) any, and marks it;
// without one it gives -1.
TEST_F(Sc13CommandsTest, CarInARectangle)
{
    Car(CVec3(5.0f, 5.0f, 3.0f), 8);                    // a category scripts do not take
    Car(CVec3(50.0f, 50.0f, 3.0f));                     // outside
    CVehicleEntity* occupied = Car(CVec3(6.0f, 5.0f, 3.0f));
    Rider(occupied, CVec3(6.0f, 5.0f, 3.0f))->SetCreatorKind(PED_CREATOR_MISSION);
    CVehicleEntity* low = Car(CVec3(0.0f, 0.0f, 3.0f), 1);   // on the corner
    CVehicleEntity* high = Car(CVec3(8.0f, 2.0f, 3.0f), 0, kSc13PoliceModel);
    // The last case relies on `high` having the higher pool slot. Shifting by 8 drops the low byte
    // of the handle and leaves the slot to compare; if the pool handed out slots otherwise, the
    // test stops here.
    ASSERT_GT(Handle(high) >> 8, Handle(low) >> 8);

    // Model 401 has no car in the world, so it gives -1. Model 400 gives `low`, because `high` is
    // of model 596, and -1 lets the higher slot win.
    struct {
        int32_t model, expected;
    } cases[] = {{kSc13CarModel + 1, -1}, {kSc13CarModel, Handle(low)}, {-1, Handle(high)}};
    for (const auto& c : cases) {
        ScriptCode code;
        // The larger corner (10, 10) comes before (0, 0), so the command has to order the corners
        // itself. `low` stands exactly on (0, 0), which shows that the edge counts as inside.
        code.Label("s").Op(1342).Float(10.0f).Float(10.0f).Float(0.0f).Float(0.0f).Int(c.model).Global(kSc13Var)
            .Op(2503).Global(kSc13Var);
        Run(code);
        ExpectNoScriptError();
        EXPECT_EQ(g_trace, (std::vector<int32_t>{c.expected})) << c.model;
    }
    EXPECT_TRUE(low->HasVehicleFlag(1ull << 17));
    EXPECT_TRUE(high->HasVehicleFlag(1ull << 17));
    EXPECT_FALSE(occupied->HasVehicleFlag(1ull << 17));
}

// 1374 and 1375 raise the player's maxima and fill the ped up to them; the byte wraps modulo 256 and the health and
// armour follow the wrapped value. 1373 sets the fire-proof switch; 1324 sets the sway level, and level 0 resets time scale and sway.
TEST_F(Sc13CommandsTest, PlayerMaximaFireproofAndSway)
{
    CPedEntity* player = Ped(0, CVec3(0.0f, 0.0f, 3.0f));
    CPlayerRecord& record = CPlayerRecord::Get(0);
    // The record is static and would keep pointing at a ped destroyed at teardown, so the test
    // nulls this pointer as its last step.
    record.ped = player;
    struct {
        int32_t start, delta, expected;
    } cases[] = {{100, 50, 150}, {250, 10, 4}, {100, -150, 206}};
    for (const auto& c : cases) {
        record.maxHealth = static_cast<uint8_t>(c.start);
        record.maxArmour = static_cast<uint8_t>(c.start);
        ScriptCode code;
        code.Label("s").Op(1374).Int(0).Int(c.delta).Op(1375).Int(0).Int(c.delta);
        Run(code);
        ExpectNoScriptError();
        EXPECT_EQ(record.maxHealth, c.expected) << c.start << " + " << c.delta;
        EXPECT_EQ(record.maxArmour, c.expected) << c.start << " + " << c.delta;
        EXPECT_FLOAT_EQ(player->health, static_cast<float>(c.expected));
        EXPECT_FLOAT_EQ(player->armour, static_cast<float>(c.expected));
    }

    CFrameClock::timeScale = 0.5f;
    ScriptCode sway;
    // The operand 5 is stored as 1, and of 0x180 only the low byte 0x80 is kept. A level other
    // than 0 leaves the time scale at 0.5, so the return to 1.0 in the next script comes from
    // level 0 alone.
    sway.Label("s").Op(1373).Int(0).Int(5).Op(1324).Int(0).Int(0x180);
    Run(sway);
    EXPECT_EQ(record.fireproof, 1);
    EXPECT_EQ(record.playerData.swayCountdown, 0x80);
    EXPECT_EQ(record.playerData.swayActive, 0);
    EXPECT_FLOAT_EQ(CFrameClock::timeScale, 0.5f);
    ScriptCode calm;
    calm.Label("s").Op(1373).Int(0).Int(0).Op(1324).Int(0).Int(0);
    Run(calm);
    EXPECT_EQ(record.fireproof, 0);
    EXPECT_EQ(record.playerData.swayCountdown, 0);
    EXPECT_FLOAT_EQ(CFrameClock::timeScale, 1.0f);
    record.ped = nullptr;
}

// 1379 arms the player in a vehicle with weapon 28 (remembering the weapon he held) or tops up the weapon of slot 4;
// on foot it does nothing.
TEST_F(Sc13CommandsTest, VehicleWeaponOfThePlayer)
{
    const CWeaponData saved28 = CWeaponData::ms_records[28];
    const CWeaponData saved29 = CWeaponData::ms_records[29];
    // Both weapon types are put into slot 4, so that the slot can hold either of them and the
    // command can meet a 29 where it would otherwise give a 28. The records are static and are
    // restored at the end.
    for (int32_t type : {28, 29}) {
        CWeaponData::ms_records[type].slot = 4;
        CWeaponData::ms_records[type].modelId1 = CWeaponData::ms_records[type].modelId2 = -1;
    }
    CPedEntity* player = Ped(0, CVec3(0.0f, 0.0f, 3.0f));
    CPlayerRecord::Get(0).ped = player;

    ScriptCode onFoot;
    onFoot.Label("s").Op(1379).Int(0).Int(50);
    Run(onFoot);
    ExpectNoScriptError();
    EXPECT_EQ(player->weapons[4].weaponType, 0u);

    CVehicleEntity* car = Car(CVec3(0.0f, 0.0f, 3.0f));
    // The pointer and the flag on the ped are enough for the command to take him as riding; the
    // car's own driver is not set.
    player->SetVehicle(car);
    player->SetPedFlag(PED_FLAG_IN_VEHICLE, true);
    ScriptCode arm;
    arm.Label("s").Op(1379).Int(0).Int(50);
    Run(arm);
    EXPECT_EQ(player->weapons[4].weaponType, 28u);
    EXPECT_EQ(player->weapons[4].ammoTotal, 50);
    EXPECT_EQ(player->CurrentWeaponType(), 28);
    EXPECT_EQ(player->stowedWeaponType, 0) << "the unarmed weapon held before";

    // The slot is emptied first, so that the 29 with its 20 rounds starts afresh and does not meet
    // the 28 given before.
    player->weapons[4].Shutdown();
    player->ReceiveWeapon(29, 20);
    ScriptCode topUp;
    // The amount is a floor and not an addition: 20 rounds become 60, not 80, and the following 10
    // leaves them at 60.
    topUp.Label("s").Op(1379).Int(0).Int(60).Op(1379).Int(0).Int(10);
    Run(topUp);
    EXPECT_EQ(player->weapons[4].weaponType, 29u);
    EXPECT_EQ(player->weapons[4].ammoTotal, 60) << "raised to 60, never lowered to 10";

    CPlayerRecord::Get(0).ped = nullptr;
    CWeaponData::ms_records[28] = saved28;
    CWeaponData::ms_records[29] = saved29;
}

// 1380 puts a vehicle into the falling spin 58 unless it is in one of the two already.
TEST_F(Sc13CommandsTest, FallingSpinKeepsEitherSpin)
{
    // Mission 1 stands for the ordinary case and becomes 58. The case that matters is 57, which a
    // plain write would turn into 58 as well.
    for (int32_t mission : {1, 57, 58}) {
        CVehicleEntity* car = Car(CVec3(static_cast<float>(mission), 0.0f, 3.0f));
        car->driveState.driveMission = static_cast<int8_t>(mission);
        ScriptCode code;
        code.Label("s").Op(1380).Int(Handle(car));
        Run(code);
        EXPECT_EQ(car->driveState.driveMission, mission == 57 ? 57 : 58) << mission;
    }
}

// 1376 and 1377 seat a new driver or passenger as a mission ped: counted, listed in a mission, its flag 31 clear and
// (the driver) no primary task in slot 3.
TEST_F(Sc13CommandsTest, ScriptMadeDriverAndPassenger)
{
    // The new peds are built on the fallback model, so its slot must hold a definition before the
    // script runs. Slot and ped type are shared with other tests and go back to their old values
    // at the end.
    CModelDef* savedFallback = CModelDefStore::ms_models[CPedSpawner::kFallbackModel];
    CModelDefStore::ms_models[CPedSpawner::kFallbackModel] = &pedModel;
    const uint32_t savedType = pedModel.pedType;
    pedModel.pedType = 4;
    CVehicleEntity* car = Car(CVec3(0.0f, 0.0f, 3.0f));
    ScriptCode code;
    // The three results go into the same global, so each is traced before the next command
    // overwrites it. The last command names vehicle -1.
    code.Label("s").Op(1376).Int(Handle(car)).Global(kSc13Var).Op(2503).Global(kSc13Var).Op(1377).Int(Handle(car))
        .Int(0).Global(kSc13Var).Op(2503).Global(kSc13Var).Op(1376).Int(-1).Global(kSc13Var).Op(2503)
        .Global(kSc13Var);
    Run(code, true);
    ExpectNoScriptError();
    ASSERT_EQ(g_trace.size(), 3u);
    EXPECT_EQ(g_trace[2], -1) << "no vehicle";
    CPedEntity* driver = CEntityPools::PedFromHandle(g_trace[0]);
    CPedEntity* passenger = CEntityPools::PedFromHandle(g_trace[1]);
    ASSERT_NE(driver, nullptr);
    ASSERT_NE(passenger, nullptr);
    EXPECT_EQ(car->driver, driver);
    EXPECT_EQ(car->passengers[0], passenger);
    for (CPedEntity* p : {driver, passenger}) {
        EXPECT_EQ(p->creatorKind, PED_CREATOR_MISSION);
        EXPECT_FALSE(p->HasPedFlag(31));
        EXPECT_TRUE(Listed(Handle(p), 2));
    }
    ASSERT_NE(driver->mind, nullptr);
    EXPECT_EQ(driver->mind->taskManager.GetPrimary(3), nullptr);
    // The call without a vehicle made no ped and is not counted, so the total is 2 and not 3.
    EXPECT_EQ(CPedSpawner::scriptCount, 2);
    // The seats are emptied by hand before the peds are destroyed, so the car keeps no pointers to
    // them; the passenger count has to follow the cleared seats.
    car->SetDriver(nullptr);
    for (CPedEntity*& p : car->passengers)
        p = nullptr;
    car->passengerCount = 0;
    CPedSpawner::DestroyPed(driver);
    CPedSpawner::DestroyPed(passenger);
    CModelDefStore::ms_models[CPedSpawner::kFallbackModel] = savedFallback;
    pedModel.pedType = savedType;
}

// The tests of 1351, 1388-1390 and 1386, and the radio station, cheat, explosion, built-in gun, point blip and
// mission text commands.
TEST_F(Sc13CommandsTest, TestsAndSmallCommands)
{
    CVehicleEntity* police = Car(CVec3(0.0f, 0.0f, 3.0f), 0, kSc13PoliceModel);
    // Sharing one definition with the police car, this one can be told from it by 1388 only
    // through its model number.
    CVehicleEntity* boat = Car(CVec3(20.0f, 0.0f, 3.0f), 0, kSc13PoliceModel - 166);   // model 430
    CPedEntity* officer = Rider(police, CVec3(0.0f, 0.0f, 3.0f));
    CPedEntity* sailor = Rider(boat, CVec3(20.0f, 0.0f, 3.0f));
    CPedEntity* walker = Ped(4, CVec3(5.0f, 5.0f, 3.0f));
    walker->m_physicalFlags |= PHYS_KEEP_TOUCHED_LIST;
    // The contact is entered directly, so 1351 can be asked about it without a collision having to
    // take place.
    walker->NoteContactWith(boat);

    struct {
        const char* what;
        ScriptCode code;
        bool expected;
    } cases[] = {
        {"1388 police car", ScriptCode().Label("s").Op(1388).Int(Handle(officer)), true},
        {"1388 model 430", ScriptCode().Label("s").Op(1388).Int(Handle(sailor)), false},
        {"1388 on foot", ScriptCode().Label("s").Op(1388).Int(Handle(walker)), false},
        {"1389 live", ScriptCode().Label("s").Op(1389).Int(Handle(walker)), true},
        {"1389 stale", ScriptCode().Label("s").Op(1389).Int(Handle(walker) + 1), false},
        {"1390 live", ScriptCode().Label("s").Op(1390).Int(Handle(boat)), true},
        {"1390 stale", ScriptCode().Label("s").Op(1390).Int(Handle(boat) + 1), false},
        {"1351 touched", ScriptCode().Label("s").Op(1351).Int(Handle(walker)).Int(Handle(boat)), true},
        {"1351 not touched", ScriptCode().Label("s").Op(1351).Int(Handle(walker)).Int(Handle(police)), false},
    };
    // Taken by a reference that is not const, because Test appends commands to the row's script.
    for (auto& c : cases)
        EXPECT_EQ(Test(c.code), c.expected) << c.what;

    CCutscenePlayer::cutsceneFinished = 1;
    ScriptCode finished;
    finished.Label("s").Op(1386);
    EXPECT_TRUE(Test(finished));
    CCutscenePlayer::cutsceneFinished = 0;

    CRadarMap::Init();
    CCheatCodes::flags[99] = 0;
    const int32_t explosions = ExplosionLog::Count();
    // Events left in the queue are removed, so that the count of shots below covers this run
    // alone.
    CGlobalEventQueue::Flush();
    // With the last shot at 0 and the clock at 10000 the first 1345 is free to fire. The second
    // runs in the same frame, with no time passed, and is refused.
    police->lastShotTime = 0;
    CFrameClock::gameTimeMs = 10000;
    ScriptCode code;
    code.Label("s").Op(1310).Global(kSc13Var).Op(2503).Global(kSc13Var).Op(1394).Int(1).Op(1381).Float(1.0f)
        .Float(2.0f).Float(3.0f).Int(7).Op(1345).Int(Handle(police)).Op(1345).Int(Handle(police)).Op(1392)
        .Float(4.0f).Float(5.0f).Float(-100.0f).Int(12).Global(kSc13Var).Op(2503).Global(kSc13Var).Op(1301)
        .Op(1385);
    Run(code);
    ExpectNoScriptError();
    ASSERT_EQ(g_trace.size(), 2u);
    EXPECT_EQ(g_trace[0], 12) << "no station (13) minus 1";
    EXPECT_EQ(CCheatCodes::flags[99], 1);
    EXPECT_EQ(ExplosionLog::Count(), explosions + 1);
    EXPECT_EQ(ExplosionLog::Last().kind, 7);
    EXPECT_EQ(testkit::CountShotsFired(), 1) << "the second shot comes too soon";
    ASSERT_NE(testkit::LastShotFired(), nullptr);
    EXPECT_EQ(testkit::LastShotFired()->source.Get(), police);
    // Flushed only after the shot has been examined. The event names the police car as its source,
    // so it should not stay queued once that car is gone.
    CGlobalEventQueue::Flush();
    // The expected stamp is 20 past the 10000 to which the clock was set before the run.
    EXPECT_EQ(police->lastShotTime, 10020u);
    const int32_t blip = CRadarMap::GetBlipIndex(g_trace[1]);
    ASSERT_GE(blip, 0);
    EXPECT_EQ(CRadarMap::blips[blip].Type(), 5);
    EXPECT_EQ(CRadarMap::blips[blip].icon, 12);
    // The script gave a height of -100, which stands for the ground, and the ground of this world
    // is at 2.
    EXPECT_FLOAT_EQ(CRadarMap::blips[blip].position.z, 2.0f);

    ScriptCode cheat;
    // The flag is still 1 from the run above. The second 0 meets a flag that is already clear and
    // must leave it at 0.
    cheat.Label("s").Op(1394).Int(1).Op(1394).Int(0).Op(1394).Int(0);
    Run(cheat);
    EXPECT_EQ(CCheatCodes::flags[99], 0);
    CRadarMap::Init();
}

// 1303 and 1304 make property pickups of the two special models, kinds 17 and 18, the price as first amount; a
// missing model makes none.
TEST_F(Sc13CommandsTest, PropertyPickups)
{
    CPickupManager::Init();
    const CPickupSpecialModels savedModels = CPickupManager::ms_models;
    // The two boxes are alike but are separate models, so the model number of a pickup tells which
    // command made it.
    CPickupManager::ms_models.propertyLocked = BoxModel(CVec3(-0.2f, -0.2f, 0.0f), CVec3(0.2f, 0.2f, 0.4f));
    CPickupManager::ms_models.propertyForSale = BoxModel(CVec3(-0.2f, -0.2f, 0.0f), CVec3(0.2f, 0.2f, 0.4f));
    ScriptCode code;
    // 1303 takes no price, while 1304 has one, 5000, before the text. The height -100 of the first
    // asks for the ground.
    code.Label("s").Op(1303).Float(4.0f).Float(-8.0f).Float(-100.0f).ShortText("PROP_1").Global(kSc13Var).Op(2503)
        .Global(kSc13Var).Op(1304).Float(1.0f).Float(2.0f).Float(3.0f).Int(5000).ShortText("PROP_2")
        .Global(kSc13Var).Op(2503).Global(kSc13Var);
    Run(code);
    ExpectNoScriptError();
    ASSERT_EQ(g_trace.size(), 2u);
    const int32_t locked = CPickupManager::ResolveHandle(g_trace[0]);
    const int32_t forSale = CPickupManager::ResolveHandle(g_trace[1]);
    ASSERT_GE(locked, 0);
    ASSERT_GE(forSale, 0);
    EXPECT_EQ(CPickupManager::ms_pickups[locked].model, CPickupManager::ms_models.propertyLocked);
    EXPECT_EQ(CPickupManager::ms_pickups[locked].kind, 17);
    // Positions are stored in eighths of a unit: (2 + 0.5) * 8 = 20.
    EXPECT_EQ(CPickupManager::ms_pickups[locked].position[2], 20) << "0.5 above the ground at 2";
    EXPECT_EQ(CPickupManager::ms_pickups[forSale].model, CPickupManager::ms_models.propertyForSale);
    EXPECT_EQ(CPickupManager::ms_pickups[forSale].kind, 18);
    EXPECT_EQ(CPickupManager::ms_pickups[forSale].amount, 5000u);

    CPickupManager::ms_models.propertyLocked = -1;
    ScriptCode missing;
    missing.Label("s").Op(1303).Float(4.0f).Float(-8.0f).Float(3.0f).ShortText("PROP_1").Global(kSc13Var).Op(2503)
        .Global(kSc13Var);
    Run(missing);
    EXPECT_EQ(g_trace, (std::vector<int32_t>{-1}));
    CPickupManager::ms_models = savedModels;
    CPickupManager::Shutdown();
}

// 1272 adds a police spawn area: the type, the rectangle ordered by corner and the four points.
TEST_F(Sc13CommandsTest, PoliceSpawnAreaFromTheScript)
{
    CPoliceSpawnAreas::Init();
    ScriptCode code;
    code.Label("s").Op(1272).Int(5).Float(10.0f).Float(-4.0f).Float(-2.0f).Float(8.0f).Float(1.0f).Float(2.0f)
        .Float(3.0f).Float(4.0f).Float(5.0f).Float(6.0f).Float(7.0f).Float(8.25f);
    Run(code);
    ExpectNoScriptError();
    ASSERT_EQ(CPoliceSpawnAreas::count, 1);
    const CPoliceSpawnArea& a = CPoliceSpawnAreas::areas[0];
    EXPECT_EQ(a.type, 5);
    // Coordinates are stored in quarter units. The corners (10, -4) and (-2, 8) are sorted axis by
    // axis into (-2, -4) and (10, 8), and times 4 they give -8, -16, 40 and 32.
    EXPECT_EQ(a.minX, -8);
    EXPECT_EQ(a.minY, -16);
    EXPECT_EQ(a.maxX, 40);
    EXPECT_EQ(a.maxY, 32);
    // The points follow as start 1, target 1, start 2 and target 2, unsorted. The last value,
    // 8.25, becomes 33 and shows that a quarter survives the conversion.
    EXPECT_EQ(a.start1X, 4);
    EXPECT_EQ(a.start1Y, 8);
    EXPECT_EQ(a.target1X, 12);
    EXPECT_EQ(a.target1Y, 16);
    EXPECT_EQ(a.start2X, 20);
    EXPECT_EQ(a.start2Y, 24);
    EXPECT_EQ(a.target2X, 28);
    EXPECT_EQ(a.target2Y, 33);
    CPoliceSpawnAreas::Init();
}

} // namespace
