/*
 * Assembles short scripts, runs them for one frame and compares what the commands leave behind in
 * tasks, world tables, switches and script variables with fixed expectations. A test builds its
 * code from labelled parts, Load installs it, and Go starts a thread at a label and runs the
 * frame. Results come back either through g_trace, where command 2503 leaves a variable's value
 * and 2504 the last condition, or by reading the engine's static state directly. Loading starts
 * the engine afresh, so an open sequence, seeded globals or a squad must be set up after Load and
 * before Go. Parts that build on one another's effects therefore share a single loaded script.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Code/Core/PlacementMatrix.h"
#include "Code/Core/WaypointList.h"
#include "Code/ai/DecisionTableStore.h"
#include "Code/ai/PedSquad.h"
#include "Code/ai/ScriptTaskStatusTable.h"
#include "Code/gameplay/RestrictedAreas.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/objects/WeaponInstance.h"
#include "Code/paths/DriveTasks.h"
#include "Code/paths/TrafficControl.h"
#include "Code/scene/CutscenePlayer.h"
#include "Code/script/MissionCleanupList.h"
#include "Code/script/ScriptEngine.h"
#include "Code/tasks/EvadeTasks.h"
#include "Code/tasks/FaceTargetTasks.h"
#include "Code/tasks/IkTasks.h"
#include "Code/tasks/ReachPointAimingTasks.h"
#include "Code/tasks/SeatTasks.h"
#include "Code/tasks/SeekEntityTasks.h"
#include "Code/tasks/TaskLists.h"
#include "Code/vehicles/CarEntity.h"
#include "Code/worldfx/Markers.h"
#include "Code/worldfx/BulletTracers.h"
#include "testkit/DecisionFileWriter.h"
#include "tests/Code/peds/PedTestWorld.h"
#include "tests/Code/script/ScriptFixture.h"

namespace {

using scripttest::g_trace;
using testkit::ScriptCode;
using testkit::ScriptFile;
using testkit::ScriptFileLayout;

// These are byte offsets into the global storage, as the memcmp on ScriptSpace + kSc17AVar shows.
// The two are four bytes apart, so each holds one 32-bit value, while a 16-byte text written at 16
// also covers the variable at 20.
constexpr uint16_t kSc17AVar = 16;   // a result global
constexpr uint16_t kSc17AVar2 = 20;
constexpr float kSc17APi = 3.1415927f;

// The commands of opcodes 1700 to 1749 over flat ground at height 2; the tables and switches they change are reset
// around each test.
class Sc17ATest : public scripttest::ScriptFixture, public PedTestWorld {
protected:
    // The world is set up before the script fixture and TearDown undoes them in the opposite
    // order. The cleanup list, the world aids, the checkpoints, the move state and the route are
    // static, so a value left by an earlier test would otherwise show up in this one.
    void SetUp() override
    {
        SetUpWorld();
        ScriptFixture::SetUp();
        Ground(2.0f);
        CMissionCleanupList::Init();
        CScriptEngine::InitWorldAids();
        ResetCheckpoints();
        CScriptEngine::carEntryMoveState = CScriptEngine::kDefaultCarEntryMoveState;
        CScriptEngine::scriptPointRoute.Clear();
        // The box is 2 wide, 4 long and 1.5 high. Both Car and Automobile use this model, so they
        // differ in class and not in shape.
        carModel = BoxModel(CVec3(-1.0f, -2.0f, -0.5f), CVec3(1.0f, 2.0f, 1.0f));
    }
    // Besides what SetUp resets, the task lists and task status records go too, since Run fills
    // them. This happens while the world still exists, because tasks can point at its peds and
    // vehicles.
    void TearDown() override
    {
        CScriptTaskListTable::Init();
        CScriptTaskStatusTable::Init();
        CMissionCleanupList::Init();
        CScriptEngine::InitWorldAids();
        ResetCheckpoints();
        CScriptEngine::carEntryMoveState = CScriptEngine::kDefaultCarEntryMoveState;
        CScriptEngine::scriptPointRoute.Clear();
        ScriptFixture::TearDown();
        TearDownWorld();
    }
    // A checkpoint lives in three places that must agree: the slot, the slot's pointer to its
    // marker, and the marker itself. All are cleared together with the count, so no slot is left
    // pointing at a blank marker and no marker is left without a slot.
    static void ResetCheckpoints()
    {
        for (int32_t i = 0; i < 20; ++i) {
            CScriptEngine::checkpointSlots[i] = CScriptHandleSlot{0, 0, 1};
            CScriptEngine::checkpoints[i] = nullptr;
        }
        CScriptEngine::checkpointCount = 0;
        for (CCheckpoint& c : CWorldMarkers::checkpoints)
            c = CCheckpoint{};
    }

    // Loads `code` as the main script (which starts the engine afresh); each of its labelled parts should end
    // with End(code).
    void Load(ScriptCode& code)
    {
        // The file and its layout are kept in members because Go needs both later to find a label,
        // possibly many times for one load.
        file = Script(code);
        layout = ScriptFixture::Load(file);
    }
    // The wait comes before the end so that the thread is still parked there when the frame is
    // over. A caller can then look into the thread that Go returned, as the string test does with
    // its locals.
    static ScriptCode& End(ScriptCode& code) { return code.Wait(1000).EndThread(); }
    // Runs the part at the label once in a thread of its own, as a mission thread when asked.
    CScriptThread* Go(const std::string& label, bool mission = false)
    {
        // The trace is emptied after the thread is made and before the frame, so it holds just
        // what this part traced. The error check makes a command that misreads its operands fail
        // here, even if the values tested afterwards happen to fit.
        CScriptThread* t = StartAt(layout, file, label);
        t->isMission = mission ? 1 : 0;
        g_trace.clear();
        Frame();
        EXPECT_EQ(CScriptEngine::scriptErrorCount, 0u) << CScriptEngine::lastScriptError;
        return t;
    }
    // Loads and runs `code` (labelled "s"); with `sequence` a sequence is open while it runs.
    CScriptThread* Run(ScriptCode& code, bool mission = false, bool sequence = false)
    {
        // Order matters: Load restarts the engine, so the status table is cleared and the sequence
        // opened after it and before the thread starts. Without a sequence the index is -1. A test
        // that needs a global to hold a value cannot use Run and calls Load, WriteGlobalInt and Go
        // itself.
        End(code);
        Load(code);
        CScriptTaskStatusTable::Init();
        sequenceIndex = sequence ? CScriptTaskListTable::Open(false) : -1;
        return Go("s", mission);
    }
    // The result a part left in the trace, or `none`.
    static int32_t Traced(int32_t none = -12345) { return g_trace.size() == 1 ? g_trace[0] : none; }
    // Runs one conditional command and answers its result.
    bool Test(ScriptCode& code)
    {
        // The tracing command is appended here, so the caller's code must end with the condition
        // itself. A trace that does not hold exactly one value reads as false.
        code.Op(2504);
        Run(code);
        return g_trace.size() == 1 && g_trace[0] != 0;
    }
    // Runs a command writing one result into the result global and answers it.
    int32_t Result(ScriptCode& code, bool mission = false)
    {
        // The caller's command must have kSc17AVar as its output variable, since that is the one
        // traced.
        code.Op(2503).Global(kSc17AVar);
        Run(code, mission);
        return Traced();
    }
    // The trace holds integers, so a float result travels as its bit pattern and is turned back
    // here, not converted by value.
    float ResultFloat(ScriptCode& code) { return scripttest::FloatOf(Result(code)); }
    CTask* Step(int32_t place) const
    {
        // With no open sequence the lookup is made with -1, and a null list gives a null step, so
        // a test can compare against nullptr in either case.
        const CTaskComplexTaskList* list = CScriptTaskListTable::Entry(sequenceIndex);
        return list ? list->steps[place] : nullptr;
    }
    static int32_t Handle(const CPedEntity* p) { return CEntityPools::PedHandle(p); }
    static int32_t Handle(const CVehicleEntity* v) { return CEntityPools::VehicleHandle(v); }
    static int32_t Handle(const CObjectEntity* o) { return CEntityPools::ObjectHandle(o); }
    // Both fields have to match, because an entry is identified by its kind as well as its handle.
    // The tests look for 11 with searchlights, 12 with checkpoints and 9 with decision makers.
    static bool Listed(int32_t handle, int32_t type)
    {
        for (const CMissionCleanupEntry& e : CMissionCleanupList::entries)
            if (e.type == type && e.handle == handle)
                return true;
        return false;
    }
    // This makes a vehicle that the roll command does not accept as a car, which SpeedAndRoll
    // relies on for its refusal case. Use Automobile where a CCarEntity is needed.
    CVehicleEntity* Car(const CVec3& at = CVec3(5.0f, 0.0f, 3.0f)) { return Vehicle(carModel, at); }
    // An automobile (the attitude queries are the car's).
    CCarEntity* Automobile(const CVec3& at = CVec3(5.0f, 0.0f, 3.0f))
    {
        // Keep takes the new car into the fixture's care. The matrix is made before the position
        // is set, and the car enters the grid last, when its place is known.
        CCarEntity* c = Keep(new CCarEntity(carModel, 1, true));
        c->EnsureMatrix();
        c->SetPosition(at);
        CWorldGrid::AddEntity(c);
        return c;
    }
    // A part that creates a searchlight (1713) at a mission thread's or not, writing and tracing its handle in the
    // global.
    static void SearchlightPart(ScriptCode& c, const std::string& label, uint16_t global)
    {
        // The operands are the source (0, 0, 20), the target (0, 0, 2) at ground height, then the
        // beam values 1 and 4, and last the variable that receives the handle.
        c.Label(label).Op(1713).Float(0.0f).Float(0.0f).Float(20.0f).Float(0.0f).Float(0.0f).Float(2.0f);
        c.Float(1.0f).Float(4.0f).Global(global).Op(2503).Global(global);
        End(c);
    }

    ScriptFile file;
    ScriptFileLayout layout;
    // This is -1 while no sequence is open; Run sets it and Step reads it.
    int32_t sequenceIndex = -1;
    int32_t carModel = 0;
};

template <class T>
const T* Sc17AAs(const CTask* task)
{
    // The dynamic cast checks the real class, which the type number compared by the caller does
    // not prove by itself.
    const T* t = dynamic_cast<const T*>(task);
    EXPECT_NE(t, nullptr);
    return t;
}

// One row of the table: command appends the script command under test, type is the expected type
// number of the step, and check looks at the fields of the task that was built.
struct Sc17ATaskRow {
    std::string name;
    std::function<void(ScriptCode&)> command;
    int32_t type;
    std::function<void(const CTask*)> check;
};

// Each task command with ped -1 adds its task, built from the operands, to the open sequence.
TEST_F(Sc17ATest, TaskCommandsAddTheirTasksToTheOpenSequence)
{
    CPedEntity* target = Ped(4, CVec3(3.0f, 3.0f, 3.0f));
    CVehicleEntity* car = Car();
    const int32_t targetHandle = Handle(target);
    const int32_t carHandle = Handle(car);
    // The shared route gets two points, which the row that drives the route expects to find in its
    // task.
    CScriptEngine::scriptPointRoute.Add(CVec3(1.0f, 2.0f, 3.0f));
    CScriptEngine::scriptPointRoute.Add(CVec3(4.0f, 5.0f, 6.0f));

    const std::vector<Sc17ATaskRow> rows = {
        {"dive", [](ScriptCode& c) { c.Op(1701).Int(-1).Int(1500); }, 513,
         [](const CTask* t) {
             const auto* d = Sc17AAs<CTaskComplexDiveAway>(t);
             EXPECT_EQ(d->lyingTime, 1500);
             EXPECT_EQ(d->vehicle, nullptr);
         }},
        {"approach a ped", [&](ScriptCode& c) { c.Op(1704).Int(-1).Int(targetHandle).Int(-5).Float(2.5f).Float(90.0f); },
         907,
         [&](const CTask* t) {
             const auto* s = Sc17AAs<CTaskComplexSeekEntityRadial>(t);
             EXPECT_EQ(s->entity, target);
             // A negative time stands for the default: -5 becomes 50000, while the 300 used after
             // the loop is stored as it is.
             EXPECT_EQ(s->giveUpTime, 50000);
             EXPECT_EQ(s->replanInterval, 1000);
             EXPECT_FLOAT_EQ(s->point.radius, 2.5f);
             // The script gives the angle in degrees and the task keeps radians, so 90 becomes
             // half of pi.
             EXPECT_NEAR(s->point.angle, kSc17APi / 2.0f, 1e-6f);
             EXPECT_EQ(s->moveMode, 4);   // chosen before the command
         }},
        {"look at -1", [](ScriptCode& c) { c.Op(1705).Int(-1).Float(1.0f).Float(2.0f).Float(3.0f).Int(-1); }, 269,
         [](const CTask* t) {
             const auto* l = Sc17AAs<CTaskSimpleTriggerLookAt>(t);
             // With no target entity and bone -1, the operands (1, 2, 3) are the place itself and
             // are stored in the offset.
             EXPECT_EQ(l->target, nullptr);
             // Negative times select fixed durations: -1 gives 20000 here, and -2 gives 999999 in
             // the next row.
             EXPECT_EQ(l->time, 20000);
             EXPECT_EQ(l->bone, -1);
             EXPECT_FLOAT_EQ(l->offset.y, 2.0f);
             EXPECT_FLOAT_EQ(l->speed, 0.25f);
         }},
        {"look at -2", [](ScriptCode& c) { c.Op(1705).Int(-1).Float(1.0f).Float(2.0f).Float(3.0f).Int(-2); }, 269,
         [](const CTask* t) { EXPECT_EQ(Sc17AAs<CTaskSimpleTriggerLookAt>(t)->time, 999999); }},
        {"sit -1", [](ScriptCode& c) { c.Op(1712).Int(-1).Int(-1); }, 223,
         [](const CTask* t) {
             const auto* s = Sc17AAs<CTaskComplexSit>(t);
             // As with looking, -1 selects 20000; the next row shows that a positive 700 is taken
             // literally.
             EXPECT_EQ(s->duration, 20000);
             EXPECT_EQ(s->stepSeat, 0);
             EXPECT_EQ(s->alreadySeated, 0);
         }},
        {"sit 700", [](ScriptCode& c) { c.Op(1712).Int(-1).Int(700); }, 223,
         [](const CTask* t) { EXPECT_EQ(Sc17AAs<CTaskComplexSit>(t)->duration, 700); }},
        {"face a point", [](ScriptCode& c) { c.Op(1722).Int(-1).Float(7.0f).Float(8.0f).Float(9.0f); }, 920,
         [](const CTask* t) {
             const auto* f = Sc17AAs<CTaskComplexFaceTarget>(t);
             // Mode 0 marks a plain point as the target, so the coordinates are read from point
             // and not from an entity.
             EXPECT_EQ(f->entityMode, 0);
             EXPECT_FLOAT_EQ(f->point.x, 7.0f);
             EXPECT_FLOAT_EQ(f->rateFactor, 0.5f);
             EXPECT_FLOAT_EQ(f->tolerance, 0.2f);
         }},
        {"drive the route", [&](ScriptCode& c) { c.Op(1723).Int(-1).Int(carHandle).Float(15.0f); }, 721,
         [&](const CTask* t) {
             const auto* d = Sc17AAs<CTaskComplexDriveWaypoints>(t);
             EXPECT_EQ(d->vehicle, car);
             // The assertion leaves just this lambda, which is enough to keep the lines below from
             // reading through a null list. The task must hold its own list with both points: the
             // shared route can be cleared, as SetUp and TearDown do, while a task is still using
             // its waypoints.
             ASSERT_NE(d->waypoints, nullptr);
             EXPECT_NE(d->waypoints, &CScriptEngine::scriptPointRoute);
             EXPECT_EQ(d->waypoints->count, 2);
             EXPECT_EQ(d->destinationKind, 2);
             EXPECT_EQ(d->fallbackModel, -1);
             EXPECT_EQ(d->driveStyle, 0);
             EXPECT_FLOAT_EQ(d->speed, 15.0f);
             EXPECT_FLOAT_EQ(d->arrivalRadius, -1.0f);
         }},
        {"reach a point aiming", [&](ScriptCode& c) {
             // The operands run point, move mode, radius, slow-down distance, entity to aim at,
             // and the aim offset. The distinct values make a swapped pair show up in the checks.
             c.Op(1730).Int(-1).Float(1.0f).Float(2.0f).Float(3.0f).Int(6).Float(0.5f).Float(3.5f).Int(targetHandle);
             c.Float(0.1f).Float(0.2f).Float(0.3f);
         },
         924,
         [&](const CTask* t) {
             const auto* r = Sc17AAs<CTaskComplexReachPointAiming>(t);
             EXPECT_EQ(r->moveMode, 6);
             EXPECT_EQ(r->aimEntity, target);
             EXPECT_FLOAT_EQ(r->aimOffset.x, 0.1f);
             EXPECT_FLOAT_EQ(r->aimOffset.z, 0.3f);
             EXPECT_FLOAT_EQ(r->point.z, 3.0f);
             EXPECT_FLOAT_EQ(r->radius, 0.5f);
             EXPECT_FLOAT_EQ(r->slowDownDistance, 3.5f);
         }},
        {"manoeuvre", [&](ScriptCode& c) { c.Op(1735).Int(-1).Int(carHandle).Int(3).Int(2000); }, 723,
         [&](const CTask* t) {
             const auto* m = Sc17AAs<CTaskSimpleCarDriveManoeuvre>(t);
             EXPECT_EQ(m->vehicle, car);
             EXPECT_EQ(m->manoeuvre, 3);
             EXPECT_EQ(m->manoeuvreTime, 2000);
         }},
        {"manoeuvre without a car", [](ScriptCode& c) { c.Op(1735).Int(-1).Int(-1).Int(3).Int(2000); }, 723,
         [](const CTask* t) { EXPECT_EQ(Sc17AAs<CTaskSimpleCarDriveManoeuvre>(t)->vehicle, nullptr); }},
    };
    for (const Sc17ATaskRow& row : rows) {
        SCOPED_TRACE(row.name);
        // The state is chosen anew for each row because the approach command sets it back to the
        // default. The approach row thus sees 4 wherever it stands in the table.
        CScriptEngine::carEntryMoveState = 4;
        ScriptCode code;
        code.Label("s");
        row.command(code);
        Run(code, false, true);
        CTask* step = Step(0);
        // A missing step ends the test here, before its type is read. Step 1 must then be empty,
        // so a command that added two tasks would fail.
        ASSERT_NE(step, nullptr);
        EXPECT_EQ(step->GetTypeId(), row.type);
        EXPECT_EQ(Step(1), nullptr);
        row.check(step);
        // Clearing comes after the check, since the step belongs to the sequence, and it leaves
        // the table empty for the next row.
        CScriptTaskListTable::Init();
    }
    // Only the approach takes the chosen move state and sets it back.
    CScriptEngine::carEntryMoveState = 4;
    // Two approaches in one sequence show the state being used up: the first takes the chosen 4,
    // the second already gets 6. The state has to be set again just above because the loop may
    // have left 4 or the default.
    ScriptCode again;
    again.Label("s").Op(1704).Int(-1).Int(targetHandle).Int(300).Float(1.0f).Float(0.0f);
    again.Op(1704).Int(-1).Int(targetHandle).Int(300).Float(1.0f).Float(0.0f);
    Run(again, false, true);
    EXPECT_EQ(static_cast<const CTaskComplexSeekEntity*>(Step(0))->moveMode, 4);
    EXPECT_EQ(static_cast<const CTaskComplexSeekEntity*>(Step(0))->giveUpTime, 300);
    EXPECT_EQ(static_cast<const CTaskComplexSeekEntity*>(Step(1))->moveMode, 6);
    EXPECT_EQ(CScriptEngine::carEntryMoveState, CScriptEngine::kDefaultCarEntryMoveState);
}

// Looking at a point for ped -1 only adds a step: no ped is asked to look; a live ped gets no task order.
TEST_F(Sc17ATest, LookAtAPointWithPedMinusOneOnlyAddsAStep)
{
    CPedEntity* ped = Ped(4, CVec3(0.0f, 0.0f, 3.0f));
    ScriptCode code;
    code.Label("s").Op(1705).Int(-1).Float(1.0f).Float(2.0f).Float(3.0f).Int(-1);
    Run(code, false, true);
    EXPECT_NE(Step(0), nullptr);
    EXPECT_EQ(Step(1), nullptr);
    // Event type 32 in the queue would mean that the ped had been handed a task. A first free
    // status record of 0 shows that no record was taken either, as Run cleared that table before
    // the command.
    EXPECT_EQ(ped->mind->eventQueue.FindByType(32), nullptr);
    EXPECT_EQ(CScriptTaskStatusTable::FirstFree(), 0);

    ScriptCode direct;
    // With a real handle and no open sequence the command still leaves no event of type 32, unlike
    // a command that hands its task over as an order.
    direct.Label("s").Op(1705).Int(Handle(ped)).Float(1.0f).Float(2.0f).Float(3.0f).Int(-2);
    Run(direct);
    EXPECT_EQ(ped->mind->eventQueue.FindByType(32), nullptr);
}

// 1706 is always false, and true under the NOT bit; 1721 tells a loaded cutscene; 1725 tests the line.
TEST_F(Sc17ATest, Conditions)
{
    ScriptCode never;
    never.Label("s").Op(1706).Int(1);
    EXPECT_FALSE(Test(never));
    ScriptCode notNever;
    // The second argument sets the NOT bit, so the same always false command has to come out true.
    notNever.Label("s").Op(1706, true).Int(1);
    EXPECT_TRUE(Test(notNever));

    // The stage is static and is changed directly here, so it is saved and put back after the
    // loop. Of the three stages just 2 counts as loaded.
    const int32_t savedStage = CCutscenePlayer::stage;
    for (int32_t stage : {0, 1, 2}) {
        CCutscenePlayer::stage = stage;
        ScriptCode loaded;
        loaded.Label("s").Op(1721);
        EXPECT_EQ(Test(loaded), stage == 2) << stage;
    }
    CCutscenePlayer::stage = savedStage;

    // The ped stands at the origin at height 3, and the line runs along x from -3 to 3 at height
    // 3.5, straight through it. With the ped flag at 0 the line is clear; with 1 the ped blocks it
    // and the result is false.
    Ped(4, CVec3(0.0f, 0.0f, 3.0f));
    auto line = [&](int32_t peds) {
        ScriptCode c;
        c.Label("s").Op(1725).Float(-3.0f).Float(0.0f).Float(3.5f).Float(3.0f).Float(0.0f).Float(3.5f);
        c.Int(1).Int(1).Int(peds).Int(1).Int(1);
        return Test(c);
    };
    EXPECT_TRUE(line(0));
    EXPECT_FALSE(line(1));
}

// 1708 answers the speed of the ped, or of the vehicle it sits in, times 50; a stale ped leaves the variable.
// 1726 answers the car's roll in degrees, the flat length negated upside down; a vehicle that is no car leaves the
// variable alone.
TEST_F(Sc17ATest, SpeedAndRoll)
{
    CPedEntity* ped = Ped(4, CVec3(0.0f, 0.0f, 3.0f));
    // The length of (0.03, 0.04, 0) is 0.05, and 50 times that is 2.5.
    ped->moveSpeed = CVec3(0.03f, 0.04f, 0.0f);
    ScriptCode speed;
    speed.Label("s").Op(1708).Int(Handle(ped)).Global(kSc17AVar);
    EXPECT_NEAR(ResultFloat(speed), 2.5f, 1e-5f);

    CVehicleEntity* car = Car();
    // The vehicle moves at 0.2, which gives 10. The ped keeps its own speed of 0.05, so a command
    // reading the wrong mover would answer 2.5 again.
    car->moveSpeed = CVec3(0.0f, 0.2f, 0.0f);
    ped->SetVehicle(car);
    ped->SetPedFlag(PED_FLAG_IN_VEHICLE, true);
    ScriptCode inCar;
    inCar.Label("s").Op(1708).Int(Handle(ped)).Global(kSc17AVar);
    EXPECT_NEAR(ResultFloat(inCar), 10.0f, 1e-5f);
    // The ped is taken out again so that the rest of the test does not run with it tied to the
    // vehicle.
    ped->SetPedFlag(PED_FLAG_IN_VEHICLE, false);
    ped->SetVehicle(nullptr);

    ScriptCode stale;
    // Flipping low bits of the handle gives one that no longer names the ped. The variable is
    // seeded with 777 between Load and Go, since a load would wipe an earlier value, and finding
    // 777 again proves that nothing was written.
    stale.Label("s").Op(1708).Int(Handle(ped) ^ 0x7F).Global(kSc17AVar).Op(2503).Global(kSc17AVar);
    Load(End(stale));
    CScriptEngine::WriteGlobalInt(kSc17AVar, 777);
    Go("s");
    EXPECT_EQ(Traced(), 777);

    // The upside-down case shows the sign rule. At 30 degrees the right vector rises by 0.5 over a
    // flat length of 0.866; negating that length gives the angle of (-0.866, 0.5), which is 150
    // degrees.
    struct Case {
        float rollDegrees;
        bool upsideDown;
        float expected;
    } cases[] = {{0.0f, false, 0.0f}, {30.0f, false, 30.0f}, {-45.0f, false, -45.0f}, {30.0f, true, 150.0f}};
    CCarEntity* automobile = Automobile();
    for (const Case& c : cases) {
        CPlacementMatrix& m = automobile->GetFullMatrix();
        const CVec3 position = m.position;
        const float r = c.rollDegrees * kSc17APi / 180.0f;
        // The matrix is turned about the forward axis: right climbs by sin r while up leans the
        // other way, which keeps the axes at right angles. Negating up afterwards turns the car
        // over without changing the slope of right.
        m.right = CVec3(std::cos(r), 0.0f, std::sin(r));
        m.forward = CVec3(0.0f, 1.0f, 0.0f);
        m.up = CVec3(-std::sin(r), 0.0f, std::cos(r));
        if (c.upsideDown)
            m.up = m.up * -1.0f;
        m.position = position;
        ScriptCode roll;
        roll.Label("s").Op(1726).Int(Handle(automobile)).Global(kSc17AVar);
        EXPECT_NEAR(ResultFloat(roll), c.expected, 1e-3f) << c.rollDegrees << " " << c.upsideDown;
    }
    ScriptCode notACar;
    notACar.Label("s").Op(1726).Int(Handle(car)).Global(kSc17AVar).Op(2503).Global(kSc17AVar);
    Load(End(notACar));
    CScriptEngine::WriteGlobalInt(kSc17AVar, 777);
    Go("s");
    EXPECT_EQ(Traced(), 777);
}

// The searchlights: creation, the cleanup list, patrols, following, the beam test, deletion and a full table.
TEST_F(Sc17ATest, SearchlightsMoveFollowAndHold)
{
    CPedEntity* ped = Ped(4, CVec3(0.0f, 0.0f, 3.0f));
    CVehicleEntity* car = Car();
    // Patrols start towards the nearer point in the ground plane; a tie goes to A.
    struct Patrol {
        // Distances are taken from the target, placed at (0, 0) before each patrol. In the first
        // row both points are 5 away, so A wins although its height of 50 would lose in three
        // dimensions. In the second B is 2 away against 10 and wins despite its height of 90. The
        // third is another tie, at distance 1.
        CVec3 a, b;
        int8_t mode;
    } patrols[] = {
        {CVec3(3.0f, 4.0f, 50.0f), CVec3(-4.0f, 3.0f, 0.0f), 1},
        {CVec3(10.0f, 0.0f, 0.0f), CVec3(0.0f, 2.0f, 90.0f), 2},
        {CVec3(1.0f, 0.0f, 0.0f), CVec3(0.0f, -1.0f, 0.0f), 1},
    };
    // All parts go into one script because the light has to outlive each of them; another load
    // between steps would restart the engine. They pass the light along through the global that
    // the first part fills.
    ScriptCode c;
    SearchlightPart(c, "create", kSc17AVar);
    c.Label("exists").Op(1715).Global(kSc17AVar).Op(2504);
    End(c);
    for (int32_t i = 0; i < 3; ++i) {
        const Patrol& p = patrols[i];
        c.Label("patrol" + std::to_string(i)).Op(1716).Global(kSc17AVar).Float(p.a.x).Float(p.a.y).Float(p.a.z);
        c.Float(p.b.x).Float(p.b.y).Float(p.b.z).Float(0.5f);
        End(c);
    }
    c.Label("once").Op(1717).Global(kSc17AVar).Float(6.0f).Float(7.0f).Float(8.0f).Float(0.25f);
    End(c);
    c.Label("follow").Op(1718).Global(kSc17AVar).Int(Handle(ped)).Float(0.75f);
    End(c);
    c.Label("followCar").Op(1727).Global(kSc17AVar).Int(Handle(car)).Float(0.75f);
    End(c);
    c.Label("followStale").Op(1718).Global(kSc17AVar).Int(Handle(ped) ^ 0x7F).Float(0.75f);
    End(c);
    c.Label("held").Op(1719).Global(kSc17AVar).Int(Handle(ped)).Op(2504);
    End(c);
    // This part reads the second global, which is later given an altered handle, while the parts
    // for the live light go on using the first.
    c.Label("heldStale").Op(1719).Global(kSc17AVar2).Int(Handle(ped)).Op(2504);
    End(c);
    c.Label("carHeld").Op(1728).Global(kSc17AVar).Int(Handle(car)).Op(2504);
    End(c);
    c.Label("remove").Op(1714).Global(kSc17AVar);
    End(c);
    Load(c);

    // A mission thread creates the light, and that is what puts it on the cleanup list. The
    // reference taken below stays good for the whole test because the lights sit in a static
    // table.
    Go("create", true);
    const int32_t light = Traced();
    const int32_t index = CScriptEngine::HandleToIndex(light, 2);
    ASSERT_EQ(index, 0);
    EXPECT_TRUE(Listed(light, 11));
    EXPECT_EQ(CScriptEngine::searchlightCount, 1);
    CScriptSearchlight& s = CScriptEngine::searchlights[index];
    // The top bit stays set and the low bits hold the mode, 0 for a light that stands still. The
    // cast is needed because the field is signed: 0x80 is stored as -128 and would not equal a
    // plain 128.
    EXPECT_EQ(s.moveState, static_cast<int8_t>(0x80));
    EXPECT_EQ(s.style[0], 0);
    EXPECT_EQ(s.style[1], 1);
    EXPECT_FLOAT_EQ(s.source.z, 20.0f);
    EXPECT_FLOAT_EQ(s.target.z, 2.0f);
    EXPECT_FLOAT_EQ(s.beam[1], 4.0f);
    Go("exists");
    EXPECT_EQ(Traced(), 1);

    for (int32_t i = 0; i < 3; ++i) {
        // The light is made to follow the ped first, so that a null follow afterwards is the work
        // of the patrol command. The target goes back to the origin because the choice of the
        // first point depends on it.
        RetargetRef(s.follow, static_cast<CWorldEntity*>(ped));
        s.target = CVec3(0.0f, 0.0f, 2.0f);
        Go("patrol" + std::to_string(i));
        EXPECT_EQ(s.moveState, static_cast<int8_t>(0x80 | patrols[i].mode)) << i;
        EXPECT_FLOAT_EQ(s.speed, 0.5f);
        EXPECT_FLOAT_EQ(s.pointB.x, patrols[i].b.x);
        EXPECT_EQ(s.follow, nullptr);
    }

    Go("once");
    // Moving once is mode 4, with its goal in pointA.
    EXPECT_EQ(s.moveState, static_cast<int8_t>(0x84));
    EXPECT_FLOAT_EQ(s.pointA.y, 7.0f);
    EXPECT_FLOAT_EQ(s.pointB.x, 0.0f);
    Go("follow");
    EXPECT_EQ(s.moveState, static_cast<int8_t>(0x83));
    EXPECT_EQ(s.follow, ped);
    // The 6 that the single move left in pointA is 0 again, so following does not keep an old
    // goal.
    EXPECT_FLOAT_EQ(s.pointA.x, 0.0f);
    Go("followCar");
    EXPECT_EQ(s.follow, car);
    Go("followStale");
    // The light was following the vehicle just before, so a stale ped makes it drop its target and
    // not keep the former one.
    EXPECT_EQ(s.follow, nullptr);

    // The beam's ground ellipse: centre (0, 0, 2), axes 2 along x and 1 along y.
    s.cache[0] = CVec3(0.0f, 0.0f, 2.0f);
    s.cache[1] = CVec3(2.0f, 0.0f, 0.0f);
    s.cache[2] = CVec3(0.0f, 1.0f, 0.0f);
    // Adding 0x10000 changes the upper half of the handle and leaves the lower half alone. The
    // command must refuse it even though the light is in use and the ped stands in the middle of
    // the beam.
    CScriptEngine::WriteGlobalInt(kSc17AVar2, light + 0x10000);
    auto held = [&](const CVec3& at, const char* label = "held") {
        ped->GetFullMatrix().position = at;
        Go(label);
        return Traced() == 1;
    };
    // A point is held when (x/2)² + y² is at most 1. For 1.9 along x this is 0.9025, and for 1
    // along y exactly 1, so the edge counts as inside. For 1.1 along y it is 1.21, and (1.5, 0.8)
    // gives 0.5625 + 0.64 = 1.2025, outside although each coordinate is within its own axis.
    EXPECT_TRUE(held(CVec3(1.9f, 0.0f, 2.0f)));
    EXPECT_TRUE(held(CVec3(0.0f, 1.0f, 2.0f)));
    EXPECT_FALSE(held(CVec3(0.0f, 1.1f, 2.0f)));
    EXPECT_FALSE(held(CVec3(1.5f, 0.8f, 2.0f)));
    EXPECT_FALSE(held(CVec3(0.0f, 0.0f, 2.0f), "heldStale"));
    // The stale case has just moved the ped to the centre, so the search over the lights must find
    // this one.
    EXPECT_EQ(CScriptEngine::FindSearchlightHoldingEntity(ped), light);
    car->GetFullMatrix().position = CVec3(30.0f, 0.0f, 2.0f);
    Go("carHeld");
    EXPECT_EQ(Traced(), 0);

    Go("remove", true);
    // The global still holds the old handle, which must no longer count as a light.
    Go("exists");
    EXPECT_EQ(Traced(), 0);
    EXPECT_FALSE(Listed(light, 11));
    EXPECT_EQ(CScriptEngine::searchlightCount, 0);
    // The ped has not moved from the centre of the old beam, so -1 comes from the removal and not
    // from its position.
    EXPECT_EQ(CScriptEngine::FindSearchlightHoldingEntity(ped), -1);
}

// All eight lights in use: a ninth gets -1 and changes nothing; a light mounted on a vehicle keeps it until its
// objects are set.
TEST_F(Sc17ATest, SearchlightTableAndObjects)
{
    CVehicleEntity* car = Car();
    CObjectEntity* head = Object(CVec3(1.0f, 1.0f, 3.0f));
    CObjectEntity* base = Object(CVec3(1.0f, 1.0f, 2.5f));
    ScriptCode c;
    // The operands are the vehicle, the source as an offset (0, 1, 2) from it, the target (5, 5,
    // 2) and the beam values 1 and 3.
    c.Label("mounted").Op(1729).Int(Handle(car)).Float(0.0f).Float(1.0f).Float(2.0f).Float(5.0f).Float(5.0f);
    c.Float(2.0f).Float(1.0f).Float(3.0f).Global(kSc17AVar).Op(2503).Global(kSc17AVar);
    End(c);
    // The -1 leaves the first object out, and the last three operands become the new source (1, 1,
    // 4).
    c.Label("objects").Op(1738).Global(kSc17AVar).Int(-1).Int(Handle(head)).Int(Handle(base)).Float(1.0f);
    c.Float(1.0f).Float(4.0f);
    End(c);
    SearchlightPart(c, "more", kSc17AVar2);
    Load(c);

    Go("mounted");
    const int32_t first = Traced();
    ASSERT_GE(CScriptEngine::HandleToIndex(first, 2), 0);
    CScriptSearchlight& s = CScriptEngine::searchlights[CScriptEngine::HandleToIndex(first, 2)];
    EXPECT_EQ(s.mountedOn, car);
    EXPECT_FLOAT_EQ(s.source.y, 1.0f);
    Go("objects");
    EXPECT_EQ(s.mountedOn, nullptr);
    EXPECT_EQ(s.further, nullptr);
    EXPECT_EQ(s.head, head);
    EXPECT_EQ(s.base, base);
    EXPECT_FLOAT_EQ(s.source.z, 4.0f);

    // With the mounted light already in the table, seven more fill it.
    for (int32_t i = 1; i < 8; ++i) {
        Go("more");
        EXPECT_NE(Traced(), -1);
    }
    EXPECT_EQ(CScriptEngine::searchlightCount, 8);
    Go("more", true);
    EXPECT_EQ(Traced(), -1);
    EXPECT_EQ(CScriptEngine::searchlightCount, 8);
    // The earlier lights came from ordinary threads, so the list was empty. A first entry still of
    // type 0 shows that the refused ninth light was not listed, even for a mission thread.
    EXPECT_EQ(CMissionCleanupList::entries[0].type, 0);
}

// 1749 places a red checkpoint under its handle, a little more opaque for the types 0-2; 20 are the most, and the
// slot's removal takes its marker away.
TEST_F(Sc17ATest, CheckpointsPlaceMarkersUpToTwenty)
{
    ScriptCode c;
    for (int32_t type : {0, 2, 3}) {
        // The checkpoint is at (1, 2, 3) and points to (1, 12, 3), followed by the size 4.5. The
        // difference (0, 10, 0) has length 10, which makes the direction's y exactly 1.
        c.Label("type" + std::to_string(type)).Op(1749).Int(type).Float(1.0f).Float(2.0f).Float(3.0f).Float(1.0f);
        c.Float(12.0f).Float(3.0f).Float(4.5f).Global(kSc17AVar).Op(2503).Global(kSc17AVar);
        End(c);
    }
    Load(c);
    auto create = [&](int32_t type, bool mission) {
        Go("type" + std::to_string(type), mission);
        return Traced();
    };
    const int32_t low = create(2, true);
    ASSERT_GE(CScriptEngine::HandleToIndex(low, 3), 0);
    EXPECT_TRUE(Listed(low, 12));
    const auto* marker = static_cast<const CCheckpoint*>(CScriptEngine::checkpoints[CScriptEngine::HandleToIndex(low, 3)]);
    ASSERT_NE(marker, nullptr);
    // The marker carries the script handle as its id, which ties it to its slot.
    EXPECT_EQ(marker->id, static_cast<uint32_t>(low));
    EXPECT_EQ(marker->type, 2);
    EXPECT_EQ(marker->r, 255);
    EXPECT_EQ(marker->g, 0);
    EXPECT_EQ(marker->a, 100);
    EXPECT_EQ(marker->pulsePeriod, 1024);
    EXPECT_FLOAT_EQ(marker->pulseFraction, 0.075f);
    EXPECT_FLOAT_EQ(marker->size, 4.5f);
    EXPECT_FLOAT_EQ(marker->direction.y, 1.0f);

    const int32_t high = create(3, false);
    const auto* marker3 =
        static_cast<const CCheckpoint*>(CScriptEngine::checkpoints[CScriptEngine::HandleToIndex(high, 3)]);
    ASSERT_NE(marker3, nullptr);
    // Type 3 gets 96 where type 2 got 100, and an ordinary thread leaves no entry in the cleanup
    // list.
    EXPECT_EQ(marker3->a, 96);
    EXPECT_FALSE(Listed(high, 12));

    // Two checkpoints exist already, so 18 more bring the count to 20.
    for (int32_t i = 2; i < 20; ++i)
        EXPECT_NE(create(0, false), -1);
    EXPECT_EQ(CScriptEngine::checkpointCount, 20);
    EXPECT_EQ(create(0, true), -1);
    EXPECT_EQ(CScriptEngine::checkpointCount, 20);
    // Counting the markers themselves shows that the refused checkpoint did not leave a marker
    // behind without a slot.
    int32_t markers = 0;
    for (const CCheckpoint& c : CWorldMarkers::checkpoints)
        markers += c.type != CCheckpoint::kFree ? 1 : 0;
    EXPECT_EQ(markers, 20);

    CScriptEngine::RemoveCheckpointSlot(low);
    EXPECT_EQ(CScriptEngine::checkpointCount, 19);
    // Both pointers lead into the static marker array and stay usable after the removal. Just the
    // marker of the removed slot is freed; the other one keeps its type.
    EXPECT_EQ(marker->type, CCheckpoint::kFree);
    EXPECT_EQ(marker3->type, 3);
}

// 1710 loads the group decision file of the index into a mission slot for a mission thread; with no free slot it
// writes -1 and loads nothing. 1709 gives a group the decision maker, or none.
TEST_F(Sc17ATest, GroupDecisionMakers)
{
    // The file is written before any script asks for it. Index 0 finds it, while index 7 has no
    // file here and has to give -1.
    folders.WriteData("data/decision/allowed/MISSION.grp", testkit::DecisionFileText({}));
    CDecisionTableStore& store = CDecisionTableStore::Instance();
    store.Init();
    ScriptCode c;
    c.Label("load").Op(1710).Int(0).Global(kSc17AVar).Op(2503).Global(kSc17AVar);
    End(c);
    c.Label("unknown").Op(1710).Int(7).Global(kSc17AVar2).Op(2503).Global(kSc17AVar2);
    End(c);
    // This part and the one labelled stale hold the same command. What differs is the group handle
    // written to the second global before each is run.
    c.Label("give").Op(1709).Global(kSc17AVar2).Global(kSc17AVar);
    End(c);
    c.Label("none").Op(1709).Global(kSc17AVar2).Int(-1);
    End(c);
    c.Label("stale").Op(1709).Global(kSc17AVar2).Global(kSc17AVar);
    End(c);
    Load(c);

    Go("load", true);
    const int32_t decision = Traced();
    // The first load by a mission thread lands in slot 15.
    EXPECT_EQ(CScriptEngine::HandleToIndex(decision, 7), 15);
    EXPECT_EQ(store.slotIsGroup[15], 1);
    EXPECT_TRUE(Listed(decision, 9));
    Go("unknown", true);
    EXPECT_EQ(Traced(), -1);
    // With 15 taken by the load, marking 16 to 19 leaves a mission thread no slot. Index 0, which
    // loaded before, now fails as well.
    for (int32_t i = 16; i < 20; ++i)
        store.slotInUse[i] = 1;
    Go("unknown", true);
    EXPECT_EQ(Traced(), -1);
    Go("load", true);
    EXPECT_EQ(Traced(), -1);
    // The one successful load fills the first entry; a second entry would mean that a failed load
    // had been listed.
    EXPECT_EQ(CMissionCleanupList::entries[1].type, 0);

    const int32_t squad = CPedSquad::Allocate();
    ASSERT_GE(squad, 0);
    const int32_t group = CScriptEngine::MakeHandle(squad, 8);
    // The last load wrote -1 over the decision handle in this global, so the good handle has to be
    // put back before the group can be given it.
    CScriptEngine::WriteGlobalInt(kSc17AVar, decision);
    CScriptEngine::WriteGlobalInt(kSc17AVar2, group);
    Go("give");
    EXPECT_EQ(CPedSquad::squadTable[squad].orders.decisionTable, 15);
    Go("none");
    EXPECT_EQ(CPedSquad::squadTable[squad].orders.decisionTable, -1);
    // The group holds no decision maker at this point, so a command that ignored the altered upper
    // half of the handle would show up as 15.
    CScriptEngine::WriteGlobalInt(kSc17AVar2, group + 0x10000);
    Go("stale");
    EXPECT_EQ(CPedSquad::squadTable[squad].orders.decisionTable, -1);
    // The squad and the store were changed directly in static tables, so both are handed back
    // here.
    CPedSquad::Disband(squad);
    store.Init();
}

// The string commands copy 16 bytes into the variable, but never past the end of the storage that holds it.
TEST_F(Sc17ATest, StringCopyStaysInsideTheVariableStorage)
{
    ScriptCode global;
    global.Label("s").Op(1745).GlobalLongText(kSc17AVar).LongText("ABCDEFGHIJKLMNOP");
    Run(global);
    // The global storage has room after offset 16, so all 16 bytes must arrive.
    EXPECT_EQ(std::memcmp(ScriptSpace + kSc17AVar, "ABCDEFGHIJKLMNOP", 16), 0);

    ScriptCode local;
    // From local 40 just two 32-bit variables, 8 bytes, are left in the thread's storage, so the
    // text is cut after its first 8 characters.
    local.Label("s").Op(1746).Local(40).LongText("QRSTUVWXYZ012345").Op(2504);
    CScriptThread* t = Run(local);
    EXPECT_EQ(std::memcmp(&t->locals[40], "QRSTUVWX", 8), 0);
    CScriptThread fresh;
    // A freshly reset thread supplies the expected values of the fields that a copy running past
    // the locals could overwrite. The mission flag is compared with 0 because Go sets it.
    fresh.Reset();
    EXPECT_EQ(t->isMission, 0);
    EXPECT_EQ(t->isStreamed, fresh.isStreamed);
    EXPECT_EQ(t->commandFlag, fresh.commandFlag);
    EXPECT_EQ(t->brainKind, fresh.brainKind);
}

// The switches: the riot flag, the emergency services, the sprint block and the no-effect rows that read operands.
TEST_F(Sc17ATest, SwitchesAndNoEffectRows)
{
    ScriptCode on;
    // The values 5 and 3 stand for true, and the riot flag must come out as exactly 1. The rows
    // without effect still have to read their operands: if 1743 left its 99 unread, the thread
    // would take it for the next command and Go would report an error.
    on.Label("s").Op(1736).Int(5).Op(1744).Int(0).Op(1711).Int(1).Int(1).Op(1700).Op(1702).Op(1734).Op(1739);
    on.Op(1742).Op(1743).Int(99);
    Run(on);
    EXPECT_EQ(CRestrictedAreas::riotFlag, 1);
    EXPECT_FALSE(CTrafficControl::emergencyDispatchEnabled);
    EXPECT_EQ(CPlayerRecord::Get(1).playerData.sprintBlocked, 1);
    // The block belongs to the player named by the first operand, so player 0 keeps its own
    // setting.
    EXPECT_EQ(CPlayerRecord::Get(0).playerData.sprintBlocked, 0);
    ScriptCode off;
    off.Label("s").Op(1736).Int(0).Op(1744).Int(3).Op(1711).Int(1).Int(0);
    Run(off);
    EXPECT_EQ(CRestrictedAreas::riotFlag, 0);
    EXPECT_TRUE(CTrafficControl::emergencyDispatchEnabled);
    EXPECT_EQ(CPlayerRecord::Get(1).playerData.sprintBlocked, 0);

    // These numbers are passed straight to the handler, outside a running script, and it answers
    // -1 for each.
    for (int32_t op : {1720, 1740, 1741, 1747, 1748}) {
        CScriptThread thread;
        thread.Reset();
        EXPECT_EQ(thread.HandleOpcodeBlock17(op), -1) << op;
    }

    // 1724 fires a vehicle-gun bullet: over the empty world its tracer runs the whole line.
    CBulletTracers::Clear();
    ScriptCode shot;
    shot.Label("s").Op(1724).Float(1.0f).Float(2.0f).Float(3.0f).Float(4.0f).Float(5.0f).Float(6.0f).Int(25);
    Run(shot);
    // Tracers were cleared before the shot, so it must take the first entry. Nothing stands
    // between (1, 2, 3) and (4, 5, 6), and the end keeps its full height of 6.
    const CBulletTracer& tracer = CBulletTracers::tracers[0];
    ASSERT_TRUE(tracer.active);
    EXPECT_FLOAT_EQ(tracer.start.x, 1.0f);
    EXPECT_FLOAT_EQ(tracer.end.z, 6.0f);
    EXPECT_EQ(tracer.lifetime, 750u);
    EXPECT_EQ(tracer.alpha, 150);
    // The table is shared, so the shot is not left for later tests.
    CBulletTracers::Clear();
}

// 1707 puts the weapon away and takes it back; 1703 mounts a ped on a vehicle with both arcs in radians; 1737 expels
// a follower from its group but never its leader.
TEST_F(Sc17ATest, WeaponsMountingAndGroups)
{
    CPedEntity* ped = Ped(4, CVec3(0.0f, 0.0f, 3.0f));
    ped->ReceiveWeapon(22, 50);
    ped->SelectWeapon(22);
    ScriptCode away;
    away.Label("s").Op(1707).Int(Handle(ped)).Int(1);
    Run(away);
    // Slot 0 is selected while the type is remembered as 22, and that memory is what the second
    // command needs to bring the weapon back. Afterwards it returns to the value for no weapon.
    EXPECT_EQ(ped->currentSlot, 0);
    EXPECT_EQ(ped->stowedWeaponType, 22);
    ScriptCode back;
    back.Label("s").Op(1707).Int(Handle(ped)).Int(0);
    Run(back);
    EXPECT_EQ(ped->CurrentWeaponType(), 22);
    EXPECT_EQ(ped->stowedWeaponType, CPedEntity::kNoWeaponType);

    CVehicleEntity* car = Car();
    CPedEntity* gunner = Ped(4, CVec3(5.0f, 0.0f, 4.0f));
    ScriptCode mount;
    mount.Label("s").Op(1703).Int(Handle(gunner)).Int(Handle(car)).Float(0.5f).Float(-1.0f).Float(1.2f).Int(2);
    mount.Float(90.0f).Float(45.0f).Int(0);
    Run(mount);
    EXPECT_EQ(gunner->attachedTo, car);
    // The script's 90 and 45 degrees arrive as pi/2 and pi/4.
    EXPECT_NEAR(gunner->mountArc, kSc17APi / 2.0f, 1e-5f);
    EXPECT_NEAR(gunner->mountExtra, kSc17APi / 4.0f, 1e-5f);
    EXPECT_FLOAT_EQ(gunner->mountOffset.z, 1.2f);
    // The gunner is released so that it is no longer attached while the group part runs.
    gunner->DismountFromEntity();

    CPedEntity* leader = Ped(4, CVec3(2.0f, 0.0f, 3.0f));
    CPedEntity* follower = Ped(4, CVec3(3.0f, 0.0f, 3.0f));
    ScriptCode expel;
    // The leader comes first, so the follower is expelled from a group that has already seen the
    // attempt on its leader.
    expel.Label("s").Op(1737).Int(Handle(leader)).Op(1737).Int(Handle(follower));
    Load(End(expel));
    // The squad is formed between Load and Go because loading starts the engine afresh. The
    // handles in the script are those of the peds, so it can be built before the squad exists.
    const int32_t index = CPedSquad::Allocate();
    ASSERT_GE(index, 0);
    CPedSquad& squad = CPedSquad::squadTable[index];
    squad.AppointLeader(leader);
    squad.Enlist(follower);
    ASSERT_TRUE(squad.Contains(follower));
    Go("s");
    EXPECT_FALSE(squad.Contains(follower));
    EXPECT_TRUE(squad.IsLedBy(leader));
    CPedSquad::Disband(index);
}

} // namespace
