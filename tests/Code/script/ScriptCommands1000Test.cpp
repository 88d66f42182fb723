/*
 * Builds short script programs for opcodes 1000 to 1099, runs them for a frame and checks what
 * they leave in globals, in the trace and in entity fields. A test puts entities into a flat
 * world, writes their handles as operands and passes the program to Run, which loads it and starts
 * a thread. Commands with results write to globals from kSc10Var on, while opcode 2504 appends the
 * outcome of the condition before it to g_trace as 1 or 0. Static engine values listed in Switches
 * are copied at the end of SetUp and put back first in TearDown.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <vector>

#include "Code/Core/FrameStats.h"
#include "Code/ai/PedMind.h"
#include "Code/audio/AudioSystem.h"
#include "Code/audio/Radio.h"
#include "Code/camera/GameCamera.h"
#include "Code/frontend/CreditsRoll.h"
#include "Code/frontend/FrontEndOptions.h"
#include "Code/gameplay/CheatCodes.h"
#include "Code/gameplay/StatTracker.h"
#include "Code/input/ControlPad.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/paths/VehicleDriveState.h"
#include "Code/peds/PlayerPedEntity.h"
#include "Code/scene/VehicleModelDef.h"
#include "Code/tasks/Task.h"
#include "Code/vehicles/CarEntity.h"
#include "Code/vehicles/HandlingData.h"
#include "Code/vehicles/MotorbikeEntity.h"
#include "tests/Code/peds/PedTestWorld.h"
#include "tests/Code/script/ScriptFixture.h"

namespace {

using scripttest::g_trace;
using testkit::ScriptCode;
using testkit::ScriptFile;
using testkit::ScriptFileLayout;

// Globals are addressed by byte offset and take 4 bytes each, so Global(3) reads offset 16 + 4 * 3
// = 28 and a program has to write its fourth result to kSc10Var + 12.
constexpr uint16_t kSc10Var = 16;   // the first of the result globals
constexpr int32_t kSc10CarModel = 401;

// A leaf task of a chosen type that never ends.
class Sc10TypedTask : public CTaskSimple {
public:
    explicit Sc10TypedTask(int32_t type) : type(type) {}
    // The copy carries the type over, so a duplicated task still reports the same id.
    CTask* Duplicate() const override { return new Sc10TypedTask(type); }
    // The id comes from the test and not from a real task class, which lets a test make a ped
    // appear to run task 709 without any of that task's behaviour.
    int32_t GetTypeId() const override { return type; }
    bool RequestAbort(CPedEntity*, AbortUrgency, const CEvent*) override { return true; }
    // False means not finished, so the task is still the ped's leaf when the script command looks
    // at it during the frame.
    bool Perform(CPedEntity*) override { return false; }
    int32_t type;
};

// The commands of opcodes 1000 to 1099 over flat ground at height 2; the switches they change are restored around
// each test.
class Sc10CommandsTest : public scripttest::ScriptFixture, public PedTestWorld {
protected:
    // The world comes up before the script engine and goes down after it. The switches are copied
    // last, so the saved values are those the two fixtures left and not those of an earlier test.
    void SetUp() override
    {
        SetUpWorld();
        ScriptFixture::SetUp();
        carShape.box.Set(CVec3(-1.0f, -2.0f, -0.5f), CVec3(1.0f, 2.0f, 1.0f));
        // The sphere has to enclose the box: its farthest corner (1, 2, 1) lies sqrt(6), about
        // 2.45, from the centre, just inside the radius of 2.5.
        carShape.sphere.Set(CVec3(0.0f, 0.0f, 0.0f), 2.5f);
        carDef.vehicleType = 0;
        carDef.SetCollision(&carShape, false);
        // The store gets a raw pointer into this fixture object, which lives for one test only, so
        // TearDown must clear the slot again.
        CModelDefStore::ms_models[kSc10CarModel] = &carDef;
        Ground(2.0f);
        saved = Switches::Take();
    }
    void TearDown() override
    {
        // The slot of the car model is cleared last, so the definition is still registered while
        // the world with the cars in it is taken down.
        saved.Restore();
        ScriptFixture::TearDown();
        TearDownWorld();
        CModelDefStore::ms_models[kSc10CarModel] = nullptr;
    }

    // The switches and tables outside the entities that these commands write.
    struct Switches {
        // The fields stand in the order in which the braces in Take fill them. A field added or
        // moved here needs the same change there, and a line in Restore.
        uint8_t creditsRunning, cameraFlag, sceneLocked, drawListClear;
        int8_t language;
        uint8_t restricted;
        uint32_t creditsStart;
        int32_t radioStation;
        bool nearClipOverride;
        float nearClipValue;
        uint8_t cheats[CCheatCodes::kFlagCount];
        float stat148, stat20;
        static Switches Take()
        {
            // The empty braces leave the cheat flags at zero for the moment, since an array cannot
            // be initialised from another array; the copy below fills them.
            Switches s{CCreditsRoll::running, CGameCamera::scriptFlagByte, CScriptEngine::sceneLocked,
                       CScriptEngine::drawListClear, CFrontEndOptions::languageIndex, CContentOptions::restrictedEdition,
                       CCreditsRoll::startTime, CRadio::request,
                       CGameCamera::nearClipOverride, CGameCamera::nearClipOverrideValue, {},
                       CStatTracker::ReadValue(148), CStatTracker::ReadValue(20)};
            std::memcpy(s.cheats, CCheatCodes::flags, sizeof s.cheats);
            return s;
        }
        void Restore() const
        {
            CCreditsRoll::running = creditsRunning;
            CCreditsRoll::startTime = creditsStart;
            CGameCamera::scriptFlagByte = cameraFlag;
            CScriptEngine::sceneLocked = sceneLocked;
            CScriptEngine::drawListClear = drawListClear;
            CFrontEndOptions::languageIndex = language;
            CContentOptions::restrictedEdition = restricted;
            CRadio::request = radioStation;
            CGameCamera::nearClipOverride = nearClipOverride;
            CGameCamera::nearClipOverrideValue = nearClipValue;
            std::memcpy(CCheatCodes::flags, cheats, sizeof cheats);
            // The two statistics go through the tracker's own read and write calls by number: 148
            // is written by opcode 1068 and 20 by opcode 1070.
            CStatTracker::WriteValue(148, stat148);
            CStatTracker::WriteValue(20, stat20);
        }
    };

    // Runs `code` (labelled "s") once in a thread of its own; the missions go into the script file after the main
    // part, and `beforeFrame` runs after the engine's initialisation, just before the frame.
    CScriptThread* Run(ScriptCode& code, const std::vector<ScriptCode>& missions = {},
                       const std::function<void()>& beforeFrame = {})
    {
        // This appends to the caller's own object, so a program passed to Run twice carries two
        // tails, the second lying behind the first end and never reached. The wait is far longer
        // than the one frame run here, which moves the clock by 20, so the returned thread is
        // still alive and its locals can be read.
        code.Wait(1000).EndThread();
        file = Script(code);
        file.missions = missions;
        layout = Load(file);
        CScriptThread* t = StartAt(layout, file, "s");
        // Cleared before each frame run from here, so the trace holds the entries of this program
        // alone and a test can compare it as a whole.
        g_trace.clear();
        if (beforeFrame)
            beforeFrame();
        Frame();
        return t;
    }
    // The text of the last error is added to the failure message, so a failing test names the
    // command that complained.
    void ExpectNoScriptError() { EXPECT_EQ(CScriptEngine::scriptErrorCount, 0u) << CScriptEngine::lastScriptError; }
    int32_t Global(int32_t i) const { return CScriptEngine::ReadGlobalInt(kSc10Var + 4u * static_cast<uint32_t>(i)); }
    // A float lies in its global as its bit pattern, so the integer read has to be reinterpreted;
    // a plain cast would turn the pattern itself into a number.
    float GlobalFloat(int32_t i) const { return scripttest::FloatOf(Global(i)); }

    CCarEntity* Car(const CVec3& at)
    {
        CCarEntity* v = Keep(new CCarEntity(kSc10CarModel, 1, true));
        v->EnsureMatrix();
        v->SetPosition(at);
        CWorldGrid::AddEntity(v);
        handlings.emplace_back();
        // All handling values start at zero, so a test that depends on one has to set it itself.
        std::memset(&handlings.back(), 0, sizeof(CCarHandling));
        v->handling = &handlings.back();
        return v;
    }
    // Seats a ped without any script command by setting both sides of the link: the ped's vehicle,
    // flag and state, and the car's seat. Commands that start from the car and commands that start
    // from the ped then agree.
    CPedEntity* Passenger(CVehicleEntity* car, int32_t seat)
    {
        CPedEntity* p = Ped(4, car->GetPosition());
        p->SetVehicle(car);
        p->SetPedFlag(PED_FLAG_IN_VEHICLE, true);
        car->AddPassengerAtSeat(p, seat);
        p->pedState = PED_DRIVING;
        return p;
    }
    CObjectEntity* Object(const CVec3& at)
    {
        CObjectEntity* o = Keep(new CObjectEntity);
        // The box is one unit in each direction and starts at height 0, so the object's position
        // is the middle of its base.
        o->SetModelIndexOnly(BoxModel(CVec3(-0.5f, -0.5f, 0.0f), CVec3(0.5f, 0.5f, 1.0f)));
        o->EnsureMatrix();
        o->SetPosition(at);
        CWorldGrid::AddEntity(o);
        return o;
    }
    // Scripts name entities by pool handle and not by pointer; the overloads pick the pool from
    // the static type of the argument.
    static int32_t Handle(const CPedEntity* p) { return CEntityPools::PedHandle(p); }
    static int32_t Handle(const CVehicleEntity* v) { return CEntityPools::VehicleHandle(v); }
    static int32_t Handle(const CObjectEntity* o) { return CEntityPools::ObjectHandle(o); }

    // Cars keep pointers to these records. A deque leaves existing elements in place when it grows
    // at the end, where a vector could move them and leave the earlier cars with dangling
    // pointers.
    std::deque<CCarHandling> handlings;
    CCollisionShape carShape;
    CVehicleModelDef carDef;
    Switches saved{};
    ScriptFile file;
    ScriptFileLayout layout;
};

// The unit conversions divide by the float nearest 0.3 in float arithmetic; 1069 truncates, a quotient beyond the
// integer range saturating. The radio station skips 11 (to 12) before adding one, and -1 leaves the radio alone.
TEST_F(Sc10CommandsTest, ConversionsAndRadioStation)
{
    ScriptCode code;
    code.Label("s");
    code.Op(1061).Float(3.0f).Global(kSc10Var);
    // Chosen for the rounding: 3 divided by the float 0.3 rounds to exactly 10, but 30 gives a
    // float just below 100, which truncates to 99. Two thousand million gives about 6.7 thousand
    // million, past the 32-bit range on either side.
    const std::vector<int32_t> values = {3, 2, 30, 0, 2000000000, -2000000000};
    // Global 0 belongs to the float result of 1061, so value i lands in global i + 1.
    for (size_t i = 0; i < values.size(); ++i)
        code.Op(1069).Int(values[i]).Global(static_cast<uint16_t>(kSc10Var + 4 + 4 * i));
    Run(code);
    ExpectNoScriptError();
    EXPECT_EQ(GlobalFloat(0), 10.0f);
    EXPECT_EQ(Global(1), 10);
    EXPECT_EQ(Global(2), 6);
    EXPECT_EQ(Global(3), 99);
    EXPECT_EQ(Global(4), 0);
    EXPECT_EQ(Global(5), INT32_MAX);
    EXPECT_EQ(Global(6), INT32_MIN);

    // Stations 11 and 12 both end at 13: 11 is first moved to 12, then one is added to either.
    // Station 0 becomes 1.
    struct Case {
        int32_t station, selected;
    } cases[] = {{11, 13}, {0, 1}, {12, 13}, {-1, 77}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.station);
        // No other case expects 77, so finding it after the run shows that the command did not
        // write the request at all.
        CRadio::request = 77;
        ScriptCode radio;
        radio.Label("s").Op(1054).Int(k.station);
        Run(radio);
        EXPECT_EQ(CRadio::request, k.selected);
    }
}

// 1073 is true only for an empty seat below the car's passenger count; 1074 gives the passenger of a taken seat and
// -1 for an empty seat or one outside the car.
TEST_F(Sc10CommandsTest, SeatsOfACar)
{
    CCarEntity* car = Car(CVec3(5.0f, 5.0f, 3.0f));
    // Seats 0 to 2 exist; seat 3 is the first one past the count and must be neither free nor
    // taken.
    car->maxPassengers = 3;
    CPedEntity* rider = Passenger(car, 1);
    // The rider sits in seat 1, the one row with a handle. The rows for 3, 8 and -1 tell an empty
    // seat from a missing one: both give passenger -1, but only the empty one counts as free.
    struct Case {
        int32_t seat;
        int32_t free;
        int32_t passenger;
    } cases[] = {
        {0, 1, -1}, {1, 0, Handle(rider)}, {2, 1, -1}, {3, 0, -1}, {8, 0, -1}, {-1, 0, -1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.seat);
        ScriptCode code;
        code.Label("s").Op(1073).Int(Handle(car)).Int(k.seat).Op(2504);
        code.Op(1074).Int(Handle(car)).Int(k.seat).Global(kSc10Var);
        Run(code);
        EXPECT_EQ(g_trace, (std::vector<int32_t>{k.free}));
        EXPECT_EQ(Global(0), k.passenger);
    }
    ExpectNoScriptError();
}

// 1072 seats a ped on foot as a passenger at once behind the seat's door; 1097 and 1096 then look at the leaf task
// it runs, and 1099 at a ped on foot that is not getting into a car.
TEST_F(Sc10CommandsTest, SeatingAndTheTasksOfSeatedPeds)
{
    CCarEntity* car = Car(CVec3(5.0f, 5.0f, 3.0f));
    // A second car that the ped is not in shows that 1096 compares the vehicle as well as the
    // task.
    CCarEntity* other = Car(CVec3(-8.0f, 5.0f, 3.0f));
    CPedEntity* ped = Ped(4, CVec3(0.0f, 0.0f, 3.0f));
    ScriptCode seat;
    seat.Label("s").Op(1072).Int(Handle(ped)).Int(Handle(car)).Int(0);
    Run(seat);
    ExpectNoScriptError();
    // Stops here on failure, since the cases below make sense only for a seated ped.
    ASSERT_TRUE(ped->IsInVehicle());
    EXPECT_EQ(ped->vehicle, car);
    EXPECT_EQ(car->passengers[0], ped);

    // Tasks 709 and 1022 count as being in the car, 700 does not, although the ped stays seated in
    // all three cases. The last entry of each trace is the answer of 1099, which is 0 because the
    // ped is not on foot.
    struct Case {
        int32_t leaf;
        int32_t inThisCar, inOtherCar, inAnyCar;
    } cases[] = {{709, 1, 0, 1}, {1022, 1, 0, 1}, {700, 0, 0, 0}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.leaf);
        ped->mind->taskManager.AssignPrimary(new Sc10TypedTask(k.leaf), 3);
        ScriptCode code;
        code.Label("s").Op(1096).Int(Handle(ped)).Int(Handle(car)).Op(2504);
        code.Op(1096).Int(Handle(ped)).Int(Handle(other)).Op(2504);
        code.Op(1097).Int(Handle(ped)).Op(2504).Op(1099).Int(Handle(ped)).Op(2504);
        Run(code);
        EXPECT_EQ(g_trace, (std::vector<int32_t>{k.inThisCar, k.inOtherCar, k.inAnyCar, 0}));
    }

    CPedEntity* walker = Ped(4, CVec3(-3.0f, 0.0f, 3.0f));
    // With task 200 the walker passes the test; the loop below then changes nothing but the task,
    // so the change to 0 comes from 700 and 701.
    walker->mind->taskManager.AssignPrimary(new Sc10TypedTask(200), 3);
    ScriptCode free;
    free.Label("s").Op(1099).Int(Handle(walker)).Op(2504);
    Run(free);
    EXPECT_EQ(g_trace, (std::vector<int32_t>{1}));
    for (int32_t entering : {700, 701}) {
        walker->mind->taskManager.AssignPrimary(new Sc10TypedTask(entering), 3);
        Run(free);
        EXPECT_EQ(g_trace, (std::vector<int32_t>{0})) << entering;
    }
    ExpectNoScriptError();
}

// 1047 reads the mission into the mission area and starts a mission thread there; the caller runs on.
TEST_F(Sc10CommandsTest, MissionStartRunsTheMissionCode)
{
    std::vector<ScriptCode> missions(2);
    for (int32_t i = 0; i < 2; ++i) {
        // The missions trace 500 and 501, so the expected 501 proves that operand 1 picks the
        // second one, counted from zero.
        scripttest::Trace(missions[static_cast<size_t>(i)], 500 + i);
        missions[static_cast<size_t>(i)].Wait(1000).EndThread();
    }
    ScriptCode code;
    code.Label("s").Op(1047).Int(1);
    scripttest::Trace(code, 7);
    Run(code, missions);
    // One more frame gives the mission thread its turn. The order 7, 501 shows that the caller
    // went on before the mission code ran.
    Frame();
    ExpectNoScriptError();
    EXPECT_EQ(g_trace, (std::vector<int32_t>{7, 501}));
    EXPECT_EQ(CScriptEngine::missionRunning, 1);
    bool found = false;
    // A mission thread is recognised by its flag together with its base address, which has to be
    // the start of the mission area and not the place of the main script.
    for (CScriptThread* t = CScriptEngine::activeList; t; t = t->next)
        found = found || (t->isMission && t->baseIp == ScriptSpace + kMissionAreaOffset);
    EXPECT_TRUE(found);
    // This flag is not among the saved Switches, so the test clears it itself.
    CScriptEngine::missionRunning = 0;
}

// Commands that set or clear one flag of a vehicle, ped, object or record by their operand (1084 and 1094 store
// its inverse).
TEST_F(Sc10CommandsTest, SwitchesSetAndClear)
{
    CCarEntity* car = Car(CVec3(5.0f, 5.0f, 3.0f));
    CPedEntity* ped = Ped(4, CVec3(0.0f, 0.0f, 3.0f));
    CObjectEntity* object = Object(CVec3(-5.0f, -5.0f, 3.0f));
    // The operands in `before` come ahead of the on/off operand. `isOn` answers in the sense of
    // that operand, which is why the rows for 1084 and 1094 test for a cleared flag.
    struct Row {
        const char* what;
        uint16_t op;
        std::vector<int32_t> before;
        std::function<bool()> isOn;
    };
    const std::vector<Row> rows = {
        {"1005 car flag 3", 1005, {Handle(car)},
         [&] { return (car->carFlags & CCarEntity::kCarFlagNoUpsideDownImpactDamage) != 0; }},
        {"1013 damageable", 1013, {Handle(car)}, [&] { return car->HasVehicleFlag(VehicleFlag::canBeDamaged); }},
        {"1044 player switch", 1044, {1}, [&] { return CPlayerRecord::Get(1).scriptSwitch != 0; }},
        {"1048 object flag 14", 1048, {Handle(object)}, [&] { return object->HasFlag(ENTITY_FLAG_MODEL_BIT1); }},
        {"1064 drive flag 2", 1064, {Handle(car)}, [&] { return car->driveState.HasFlag(DRIVE_FLAG_BIT2); }},
        {"1075 ped flag 42", 1075, {Handle(ped)}, [&] { return ped->HasPedFlag(42); }},
        {"1094 ped flag 44 inverted", 1094, {Handle(ped)}, [&] { return !ped->HasPedFlag(44); }},
        {"1084 camera flag inverted", 1084, {}, [&] { return CGameCamera::scriptFlagByte == 0; }},
        {"1008 clear every frame", 1008, {}, [&] { return CScriptEngine::drawListClear == 2; }},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // The 0 in the middle catches a flag that was set from the start and is not touched by the
        // command; the second 1 shows that it can be set again after clearing.
        for (int32_t on : {1, 0, 1}) {
            ScriptCode code;
            code.Label("s").Op(r.op);
            for (int32_t v : r.before)
                code.Int(v);
            code.Int(on);
            Run(code);
            EXPECT_EQ(r.isOn(), on != 0);
        }
    }
    // The player record is outside the saved Switches, and the last round of its row left the
    // switch at 1.
    CPlayerRecord::Get(1).scriptSwitch = 0;
    ExpectNoScriptError();
}

// 1013 off repairs a burning wreck-to-be to 300 before it stops taking damage; 1012 off also repairs the cars around
// the player, and on makes every car damageable again.
TEST_F(Sc10CommandsTest, DamageabilityOfCars)
{
    // Both cars start below 300, so a repair is visible. The command for one car must leave this
    // one at 100, which the first part checks.
    CCarEntity* near = Car(CVec3(5.0f, 5.0f, 3.0f));
    near->health = 100.0f;
    CCarEntity* single = Car(CVec3(15.0f, 5.0f, 3.0f));
    single->health = 50.0f;
    ScriptCode one;
    one.Label("s").Op(1013).Int(Handle(single)).Int(0);
    Run(one);
    EXPECT_FLOAT_EQ(single->health, 300.0f);
    EXPECT_FALSE(single->HasVehicleFlag(VehicleFlag::canBeDamaged));
    EXPECT_FLOAT_EQ(near->health, 100.0f);

    // The player is added only now because 1012 works on the cars around him; this car is about 7
    // units away.
    CPedEntity* player = Ped(0, CVec3(0.0f, 0.0f, 3.0f));
    CPlayerRecord::Get(0).ped = player;
    ScriptCode all;
    all.Label("s").Op(1012).Int(0);
    Run(all);
    EXPECT_FLOAT_EQ(near->health, 300.0f);
    EXPECT_FALSE(near->HasVehicleFlag(VehicleFlag::canBeDamaged));
    ScriptCode on;
    on.Label("s").Op(1012).Int(1);
    // The car switched off by 1013 must come back too, so 1012 with 1 undoes both commands.
    Run(on);
    EXPECT_TRUE(near->HasVehicleFlag(VehicleFlag::canBeDamaged));
    EXPECT_TRUE(single->HasVehicleFlag(VehicleFlag::canBeDamaged));
    ExpectNoScriptError();
}

// Values read from entities: colours, model, ammunition of the last slot holding a weapon, and points offset in an
// entity's frame. A stale handle leaves the colour and point variables alone and gives -1 or 0 for the others.
TEST_F(Sc10CommandsTest, ValuesReadFromEntities)
{
    CCarEntity* car = Car(CVec3(5.0f, 5.0f, 3.0f));
    car->colours[0] = 12;
    car->colours[1] = 34;
    // A quarter turn moves the forward axis from +y to -x and the right axis from +x to +y. The
    // offset of 1 right, 2 forward and 0.5 up from (5, 5, 3) therefore ends at (3, 6, 3.5).
    car->GetFullMatrix().SetHeadingRotation(3.1415927f / 2.0f);
    CObjectEntity* object = Object(CVec3(-5.0f, -5.0f, 3.0f));
    CPedEntity* ped = Ped(4, CVec3(0.0f, 0.0f, 3.0f));
    // Weapon 22 is put into slots 2 and 5 with different ammunition, so the expected 90 shows that
    // the later slot wins. Weapon 31 is in no slot and gives 0.
    ped->weapons[2].weaponType = static_cast<decltype(ped->weapons[2].weaponType)>(22);
    ped->weapons[2].ammoTotal = 40;
    ped->weapons[5].weaponType = static_cast<decltype(ped->weapons[5].weaponType)>(22);
    ped->weapons[5].ammoTotal = 90;

    ScriptCode code;
    code.Label("s").Op(1011).Int(Handle(car)).Global(kSc10Var).Global(kSc10Var + 4);
    code.Op(1089).Int(Handle(car)).Global(kSc10Var + 8);
    code.Op(1050).Int(Handle(ped)).Int(22).Global(kSc10Var + 12);
    code.Op(1050).Int(Handle(ped)).Int(31).Global(kSc10Var + 16);
    code.Op(1031).Int(Handle(car)).Float(1.0f).Float(2.0f).Float(0.5f).Global(kSc10Var + 20).Global(kSc10Var + 24)
        .Global(kSc10Var + 28);
    code.Op(1024).Int(Handle(object)).Float(0.0f).Float(0.0f).Float(2.0f).Global(kSc10Var + 32)
        .Global(kSc10Var + 36).Global(kSc10Var + 40);
    Run(code);
    ExpectNoScriptError();
    EXPECT_EQ(Global(0), 12);
    EXPECT_EQ(Global(1), 34);
    EXPECT_EQ(Global(2), kSc10CarModel);
    EXPECT_EQ(Global(3), 90);
    EXPECT_EQ(Global(4), 0);
    EXPECT_NEAR(GlobalFloat(5), 5.0f - 2.0f, 1e-5f) << "the car's forward axis points along -x";
    EXPECT_NEAR(GlobalFloat(6), 5.0f + 1.0f, 1e-5f);
    EXPECT_NEAR(GlobalFloat(7), 3.5f, 1e-5f);
    EXPECT_NEAR(GlobalFloat(8), -5.0f, 1e-5f);
    EXPECT_NEAR(GlobalFloat(10), 5.0f, 1e-5f);

    ScriptCode stale;
    stale.Label("s").Op(1011).Int(-1).Global(kSc10Var).Global(kSc10Var + 4);
    stale.Op(1089).Int(-1).Global(kSc10Var + 8);
    stale.Op(1050).Int(-1).Int(22).Global(kSc10Var + 12);
    stale.Op(1031).Int(-1).Float(1.0f).Float(2.0f).Float(0.5f).Global(kSc10Var + 20).Global(kSc10Var + 24)
        .Global(kSc10Var + 28);
    // If a command with a stale handle left operands unread, the script would go on reading in the
    // middle of them and would not arrive here in step.
    scripttest::Trace(stale, 9);
    // All eleven result globals are filled with 555 just before the frame, so a variable left
    // alone differs from one set to -1 or 0.
    Run(stale, {}, [] {
        for (uint32_t i = 0; i < 11; ++i)
            CScriptEngine::WriteGlobalInt(kSc10Var + 4u * i, 555);
    });
    ExpectNoScriptError();
    EXPECT_EQ(g_trace, (std::vector<int32_t>{9})) << "every operand was consumed";
    EXPECT_EQ(Global(0), 555);
    EXPECT_EQ(Global(1), 555);
    EXPECT_EQ(Global(2), -1);
    EXPECT_EQ(Global(3), 0);
    EXPECT_EQ(Global(5), 555);
}

// 1059 gives a plain car its grip factor and a two-wheeler its traction factor; a car kind without either keeps its
// record as it is.
TEST_F(Sc10CommandsTest, KindSpecificFactor)
{
    CCarEntity* car = Car(CVec3(5.0f, 5.0f, 3.0f));
    auto* bike = Keep(new CMotorbikeEntity(kSc10CarModel, 1));
    CCarEntity* kind1 = Car(CVec3(-5.0f, 5.0f, 3.0f));
    // The object is still a CCarEntity and only its kind differs, so the command must choose by
    // the kind field. The operand 7 is dropped and the field keeps its 1.
    kind1->vehicleKind = 1;
    ScriptCode code;
    code.Label("s").Op(1059).Int(Handle(car)).Float(2.5f).Op(1059).Int(Handle(bike)).Float(0.5f);
    code.Op(1059).Int(Handle(kind1)).Float(7.0f);
    Run(code);
    ExpectNoScriptError();
    EXPECT_FLOAT_EQ(car->nitroTimer, 2.5f);
    EXPECT_FLOAT_EQ(bike->tractionScale, 0.5f);
    EXPECT_FLOAT_EQ(kind1->nitroTimer, 1.0f);
}

// 1007 locks the player: the pad's script lock bit, the safe state and the scene lock; 1021 stores the pad's script
// value; 1006 asks the player ped whether it is free.
TEST_F(Sc10CommandsTest, PlayerLockPadValueAndFreeTest)
{
    // A real player ped is needed here, since the expected answer of 1006 is taken from its own
    // IsFreeToInteract and not from a fixed number.
    auto* player = Keep(new CPlayerPedEntity(0));
    player->SetModelIndexOnly(kPedModel);
    player->GetFullMatrix().position = CVec3(0.0f, 0.0f, 3.0f);
    CWorldGrid::AddEntity(player);
    CPlayerRecord::Get(0).ped = player;

    ScriptCode free;
    free.Label("s").Op(1006).Int(0).Op(2504).Op(1006).Int(1).Op(2504);
    Run(free);
    EXPECT_EQ(g_trace, (std::vector<int32_t>{player->IsFreeToInteract() ? 1 : 0, 0})) << "player 1 has no ped";

    ScriptCode code;
    code.Label("s").Op(1021).Int(0).Int(-42).Op(1007).Int(0);
    Run(code);
    ExpectNoScriptError();
    const CControlPad* pad = CControlPad::ForPlayer(0);
    EXPECT_EQ(pad->scriptValue, -42);
    // Two separate bits are checked, because the command locks the pad in two ways: by the script
    // lock and through the safe state.
    EXPECT_NE(pad->disableFlags & 0x80u, 0u);
    EXPECT_NE(pad->disableFlags & 0x20u, 0u) << "the safe state locks the controls too";
    EXPECT_EQ(CScriptEngine::sceneLocked, 1);
    // Neither the safe state nor the pads are covered by Switches, so both are undone here.
    CPlayerRecord::SetSafeState(0, false, 10000.0f);
    CControlPad::ResetAll();
}

// The audio slot of 1037 must be 1-4; the credits start and stop with their running test; the statistics, the near
// clip, the briefs and the tests of the language, the edition and the cheats.
TEST_F(Sc10CommandsTest, ServicesAndGameTests)
{
    // All four positions are filled first, so a null afterwards means that the command cleared it.
    // Script slots count from 1: operand 1 clears index 0 and operand 4 index 3, while 0, 5 and -7
    // change nothing.
    for (int32_t slot = 0; slot < 4; ++slot)
        CAudioSystem::SetMissionAudioPosition(slot, CVec3(1.0f, 2.0f, 3.0f));
    ScriptCode audio;
    audio.Label("s").Op(1037).Int(0).Op(1037).Int(5).Op(1037).Int(-7).Op(1037).Int(1).Op(1037).Int(4);
    Run(audio);
    EXPECT_EQ(CAudioSystem::GetMissionAudioPosition(0), nullptr);
    EXPECT_NE(CAudioSystem::GetMissionAudioPosition(1), nullptr);
    EXPECT_NE(CAudioSystem::GetMissionAudioPosition(2), nullptr);
    EXPECT_EQ(CAudioSystem::GetMissionAudioPosition(3), nullptr);
    CAudioSystem::script.Reset();

    CFrameClock::gameTimeMs = 5000;
    ScriptCode credits;
    // The test 1078 is true while no credits are running, so it gives 1 before the start and 0
    // after it. The start time is 5020, as the frame first moves the clock on by 20.
    credits.Label("s").Op(1078).Op(2504).Op(1076).Op(1078).Op(2504);
    Run(credits);
    EXPECT_EQ(g_trace, (std::vector<int32_t>{1, 0}));
    EXPECT_EQ(CCreditsRoll::startTime, 5020u);
    ScriptCode stop;
    stop.Label("s").Op(1077).Op(1078).Op(2504);
    Run(stop);
    EXPECT_EQ(g_trace, (std::vector<int32_t>{1}));

    // A statistic of 0 counts as not set, so 1070 stores the 9; the 15 that follows is larger and
    // does not replace it.
    CStatTracker::WriteValue(20, 0.0f);
    ScriptCode stats;
    stats.Label("s").Op(1068).Int(12).Op(1070).Int(20).Int(9).Op(1070).Int(20).Int(15).Op(1053).Float(0.25f);
    Run(stats);
    EXPECT_FLOAT_EQ(CStatTracker::ReadValue(148), 12.0f);
    EXPECT_FLOAT_EQ(CStatTracker::ReadValue(20), 9.0f);
    EXPECT_TRUE(CGameCamera::nearClipOverride);
    EXPECT_FLOAT_EQ(CGameCamera::nearClipOverrideValue, 0.25f);

    struct Case {
        uint16_t op;
        std::function<void(bool)> set;
    } cases[] = {
        {1060, [](bool on) { CFrontEndOptions::languageIndex = on ? 2 : 0; }},
        {1036, [](bool on) { CContentOptions::restrictedEdition = on ? 1 : 0; }},
        {1093, [](bool on) { CCheatCodes::flags[41] = on ? 1 : 0; }},
        {1093, [](bool on) { CCheatCodes::flags[42] = on ? 1 : 0; }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.op);
        for (bool on : {false, true}) {
            k.set(on);
            ScriptCode code;
            code.Label("s").Op(k.op).Op(2504);
            Run(code);
            EXPECT_EQ(g_trace, (std::vector<int32_t>{on ? 1 : 0}));
        }
        // Switched off again before the next row, so in the second row of 1093 flag 42 alone has
        // to make the test true.
        k.set(false);
    }
    ExpectNoScriptError();
}

} // namespace
