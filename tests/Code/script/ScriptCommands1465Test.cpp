/*
 * Runs small scripts through the script engine and checks which task each ped command makes and
 * with which values. A test writes opcodes and operands into a ScriptCode, the fixture's Run loads
 * it and plays one frame, and the result is read back from the open sequence, the ped's event
 * queue, its secondary task slots or the status table. The engine's tables, its point route and
 * its car entry move state are statics shared by the tests, so the fixture resets them around each
 * one. One large table covers the operand conversions; the later tests cover stale handles, full
 * sequences, a full task pool and timing.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "Code/Core/WaypointList.h"
#include "Code/ai/EventScriptOrder.h"
#include "Code/ai/PedMind.h"
#include "Code/ai/ScriptTaskStatusTable.h"
#include "Code/paths/CarEntryVariantTasks.h"
#include "Code/paths/CarExitTasks.h"
#include "Code/paths/DriveTasks.h"
#include "Code/script/ScriptEngine.h"
#include "Code/tasks/CrouchTasks.h"
#include "Code/tasks/FaceExpressionTasks.h"
#include "Code/tasks/FleeTasks.h"
#include "Code/tasks/GetUpTasks.h"
#include "Code/tasks/HitReactionTasks.h"
#include "Code/tasks/HoldStillTasks.h"
#include "Code/tasks/IkTasks.h"
#include "Code/tasks/LeapTasks.h"
#include "Code/tasks/NamedAnimTasks.h"
#include "Code/tasks/PointRouteTask.h"
#include "Code/tasks/ReachPointTasks.h"
#include "Code/tasks/SeekEntityTasks.h"
#include "Code/tasks/SmallTasks.h"
#include "Code/tasks/TaskLists.h"
#include "tests/Code/peds/PedTestWorld.h"
#include "tests/Code/script/ScriptFixture.h"

namespace {

using testkit::ScriptCode;
using testkit::ScriptFile;
using testkit::ScriptFileLayout;

// The ped task commands of opcodes 1465 to 1499 over flat ground at height 2. A script runs the command once, either
// with ped -1 while a sequence is open (the task is then the sequence's step) or for a ped (the task then waits as an
// order in the ped's event queue).
class Sc14TaskTest : public scripttest::ScriptFixture, public PedTestWorld {
protected:
    // The world has to stand before the ground and the box model can be added to it. The move
    // state and the point route are statics that outlive a test object, so they are put back here
    // whatever ran before.
    void SetUp() override
    {
        SetUpWorld();
        ScriptFixture::SetUp();
        Ground(2.0f);
        CScriptEngine::carEntryMoveState = CScriptEngine::kDefaultCarEntryMoveState;
        CScriptEngine::scriptPointRoute.Clear();
        carModel = BoxModel(CVec3(-1.0f, -2.0f, -0.5f), CVec3(1.0f, 2.0f, 1.0f));
    }
    // Undoes SetUp in reverse: script tables first, then the script fixture, then the world with
    // its peds and cars.
    void TearDown() override
    {
        // The steps and orders go before the entities they name.
        CScriptTaskListTable::Init();
        CScriptTaskStatusTable::Init();
        CScriptEngine::carEntryMoveState = CScriptEngine::kDefaultCarEntryMoveState;
        CScriptEngine::scriptPointRoute.Clear();
        ScriptFixture::TearDown();
        TearDownWorld();
    }

    // Runs `code` once in a thread of its own; with `sequence` a sequence is open while it runs.
    void Run(ScriptCode& code, bool sequence)
    {
        // This appends to the caller's code, so a ScriptCode can go through Run once; a second run
        // needs a new one. The wait parks the thread after the commands, which keeps them from
        // running into whatever follows.
        code.Wait(1000).EndThread();
        // File and layout are members, so they stay alive after Run returns, until the next Run
        // replaces them or the test ends.
        file = Script(code);
        layout = Load(file);
        CScriptTaskStatusTable::Init();
        // The sequence must be open before the frame, since commands with ped -1 add to the
        // sequence that is open when they execute. Without one the index is -1, and Step then
        // finds no list.
        sequenceIndex = sequence ? CScriptTaskListTable::Open(false) : -1;
        // A failed ASSERT in a helper leaves just this helper; the test body carries on after the
        // call and meets its own checks.
        ASSERT_TRUE(!sequence || sequenceIndex >= 0);
        StartAt(layout, file, "s");
        Frame();
        // An operand mismatch or a rejected command may leave no other trace, so the engine's
        // error count is checked for each script, with its last message as the explanation.
        EXPECT_EQ(CScriptEngine::scriptErrorCount, 0u) << CScriptEngine::lastScriptError;
    }
    // The open sequence's step in the place, or null.
    CTask* Step(int32_t place) const
    {
        // The returned step still belongs to the list. The place is not range checked here;
        // callers stay below kSteps.
        const CTaskComplexTaskList* list = CScriptTaskListTable::Entry(sequenceIndex);
        return list ? list->steps[place] : nullptr;
    }
    int32_t StepCount() const
    {
        // Counts the filled places from the front and stops at the first null one. The bound is
        // tested before Step reads the array, so a full list ends at kSteps without a read past
        // it.
        int32_t n = 0;
        while (n < CTaskComplexTaskList::kSteps && Step(n))
            ++n;
        return n;
    }
    // The task of the script order waiting in the ped's event queue, or null.
    static CTask* OrderedTask(CPedEntity* ped)
    {
        // The cast is unchecked and relies on event type 32 being the script order. The task stays
        // the order's property, so tests look at it and do not delete it.
        const auto* order = static_cast<const CEventScriptOrder*>(ped->mind->eventQueue.FindByType(32));
        return order ? order->task : nullptr;
    }
    // Gives the integer a script passes for this ped. Tests XOR it with 0x7F, which flips its low
    // seven bits, to get a handle that no longer names the ped.
    static int32_t Handle(const CPedEntity* p) { return CEntityPools::PedHandle(p); }
    static int32_t Handle(const CVehicleEntity* v) { return CEntityPools::VehicleHandle(v); }
    // Each call makes another vehicle from the model built in SetUp, so a test keeps the pointer
    // it gets.
    CVehicleEntity* Car() { return Vehicle(carModel, CVec3(5.0f, 0.0f, 3.0f)); }

    ScriptFile file;
    ScriptFileLayout layout;
    // Set by Run and read by Step and StepCount; -1 means the last run had no sequence.
    int32_t sequenceIndex = -1;
    int32_t carModel = 0;
};

// Checks the class of a task and returns it typed. A null task or another class records a failure
// and gives null. Because dynamic_cast also accepts derived classes, a pass does not prove the
// exact class; a row that cares must test for the derived one itself.
template <class T>
const T* Sc14As(const CTask* task)
{
    const T* t = dynamic_cast<const T*>(task);
    EXPECT_NE(t, nullptr);
    return t;
}

// One command with ped -1 inside an open sequence: the step it adds, checked by `check`.
struct Sc14TaskRow {
    std::string name;
    // Writes just the opcode and its operands. The loop below puts the label in front and Run adds
    // the ending.
    std::function<void(ScriptCode&)> command;
    // Compared with GetTypeId, separately from the class that check looks at, because two classes
    // can share one type id, as the reach point rows with 903 show.
    int32_t type;
    std::function<void(const CTask*)> check;
};

TEST_F(Sc14TaskTest, EachCommandAddsItsTaskToTheOpenSequence)
{
    // One ped and one car serve all rows. The row lambdas hold references to these locals, so they
    // must live until the loop is done.
    CPedEntity* target = Ped(4, CVec3(3.0f, 3.0f, 3.0f));
    CVehicleEntity* car = Car();
    const int32_t targetHandle = Handle(target);
    const int32_t carHandle = Handle(car);
    const float pi = std::numbers::pi_v<float>;

    const std::vector<Sc14TaskRow> rows = {
        {"wait", [](ScriptCode& c) { c.Op(1465).Int(-1).Int(3000); }, 202,
         [](const CTask* t) { EXPECT_EQ(Sc14As<CTaskSimpleTimedWait>(t)->duration, 3000); }},
        {"hold still -1", [](ScriptCode& c) { c.Op(1466).Int(-1).Int(-1); }, 203,
         [](const CTask* t) {
             const auto* h = Sc14As<CTaskSimpleHoldStill>(t);
             // A time of -1 selects a default, here 20000 ms. Several commands below share this
             // rule, but not all: 1497 turns -1 into 50000 and 1498 keeps it as -1.
             EXPECT_EQ(h->duration, 20000);
             EXPECT_EQ(h->endless, 0);
             EXPECT_FLOAT_EQ(h->blendDelta, 8.0f);
         }},
        {"hold still -2", [](ScriptCode& c) { c.Op(1466).Int(-1).Int(-2); }, 203,
         [](const CTask* t) {
             // A time of -2 sets a long duration and also the endless flag. The flag matters: the
             // last test moves the clock 2000000 ms on, well past 999999, and the hold still goes
             // on.
             EXPECT_EQ(Sc14As<CTaskSimpleHoldStill>(t)->duration, 999999);
             EXPECT_EQ(Sc14As<CTaskSimpleHoldStill>(t)->endless, 1);
         }},
        {"hold still 750", [](ScriptCode& c) { c.Op(1466).Int(-1).Int(750); }, 203,
         [](const CTask* t) {
             EXPECT_EQ(Sc14As<CTaskSimpleHoldStill>(t)->duration, 750);
             EXPECT_EQ(Sc14As<CTaskSimpleHoldStill>(t)->endless, 0);
         }},
        {"knocked down back", [](ScriptCode& c) { c.Op(1467).Int(-1).Int(2).Int(4000); }, 208,
         [](const CTask* t) {
             const auto* k = Sc14As<CTaskComplexKnockedDown>(t);
             EXPECT_EQ(k->animId, 26);   // "KO_skid_back"
             EXPECT_EQ(k->animGroup, 0);
             EXPECT_EQ(k->lyingTime, 4000);
         }},
        // A direction outside 0..3 takes the blow from the front rather than leaving the anim undefined.
        {"knocked down other", [](ScriptCode& c) { c.Op(1467).Int(-1).Int(9).Int(100); }, 208,
         [](const CTask* t) { EXPECT_EQ(Sc14As<CTaskComplexKnockedDown>(t)->animId, 24); }},
        {"leap", [](ScriptCode& c) { c.Op(1468).Int(-1).Int(5); }, 211,
         [](const CTask* t) {
             EXPECT_EQ(Sc14As<CTaskComplexLeap>(t)->mode, 0);
             // The operand 5 is not stored as given; the field reads 1.
             EXPECT_EQ(Sc14As<CTaskComplexLeap>(t)->highJump, 1);
         }},
        {"tired idle", [](ScriptCode& c) { c.Op(1469).Int(-1).Int(1500); }, 219,
         [](const CTask* t) { EXPECT_EQ(Sc14As<CTaskSimpleTiredIdle>(t)->duration, 1500); }},
        {"dying", [](ScriptCode& c) { c.Op(1470).Int(-1); }, 217,
         [](const CTask* t) {
             const auto* d = Sc14As<CTaskComplexDying>(t);
             EXPECT_EQ(d->animGroup, 0);
             EXPECT_EQ(d->animId, 15);
             EXPECT_FLOAT_EQ(d->blendDelta, 4.0f);
         }},
        {"look at ped", [&](ScriptCode& c) { c.Op(1471).Int(-1).Int(targetHandle).Int(-1); }, 269,
         [&](const CTask* t) {
             // The script supplies just the target and the time. Bone, speed, blend time and
             // priority are filled in by the command.
             const auto* l = Sc14As<CTaskSimpleTriggerLookAt>(t);
             EXPECT_EQ(l->target, target);
             EXPECT_EQ(l->time, 20000);
             EXPECT_EQ(l->bone, 5);
             EXPECT_FLOAT_EQ(l->speed, 0.25f);
             EXPECT_EQ(l->blendTime, 1000);
             EXPECT_EQ(l->priority, 3);
         }},
        {"look at car", [&](ScriptCode& c) { c.Op(1472).Int(-1).Int(carHandle).Int(-2); }, 269,
         [&](const CTask* t) {
             const auto* l = Sc14As<CTaskSimpleTriggerLookAt>(t);
             EXPECT_EQ(l->target, car);
             EXPECT_EQ(l->time, 999999);
             // For a car the bone is -1, where the ped row above has 5; the two opcodes make the
             // same task type but differ here.
             EXPECT_EQ(l->bone, -1);
         }},
        {"speech", [](ScriptCode& c) { c.Op(1473).Int(-1).Int(12); }, 306,
         [](const CTask* t) {
             // A speech line runs in a secondary slot, so it cannot be a step by itself. The step
             // is a wrapper that holds the slot and the inner task and hands it over when the
             // sequence reaches it.
             const auto* s = Sc14As<CTaskSimpleSetSecondaryTask>(t);
             EXPECT_TRUE(s->give);
             EXPECT_EQ(s->slot, 2);
             const auto* line = Sc14As<CTaskSimpleSpeakLine>(s->task);
             EXPECT_EQ(line->speechId, 12);
             EXPECT_EQ(line->duration, -1);
         }},
        {"gesture", [](ScriptCode& c) { c.Op(1474).Int(-1); }, 306,
         [](const CTask* t) {
             const auto* s = Sc14As<CTaskSimpleSetSecondaryTask>(t);
             EXPECT_EQ(s->slot, 4);
             // Type 302 is the same task that a ped gets directly in its upper body slot when the
             // command names the ped.
             EXPECT_EQ(s->task->GetTypeId(), 302);
         }},
        {"cower", [](ScriptCode& c) { c.Op(1475).Int(-1); }, 412, [](const CTask* t) { Sc14As<CTaskSimpleCower>(t); }},
        {"hands up -1", [](ScriptCode& c) { c.Op(1476).Int(-1).Int(-1); }, 413,
         [](const CTask* t) { EXPECT_EQ(Sc14As<CTaskSimpleHandsUp>(t)->duration, 20000); }},
        {"hands up -2", [](ScriptCode& c) { c.Op(1476).Int(-1).Int(-2); }, 413,
         [](const CTask* t) { EXPECT_EQ(Sc14As<CTaskSimpleHandsUp>(t)->duration, 999999); }},
        {"crouch -2", [](ScriptCode& c) { c.Op(1477).Int(-1).Int(-2); }, 415,
         [](const CTask* t) {
             const auto* c = Sc14As<CTaskSimpleCrouch>(t);
             // For a crouch -2 becomes 0, not 999999 as in the hands up row.
             EXPECT_EQ(c->duration, 0);
             EXPECT_EQ(c->mode, 0);
             EXPECT_EQ(c->shotLimit, -1);
         }},
        {"crouch -1", [](ScriptCode& c) { c.Op(1477).Int(-1).Int(-1); }, 415,
         [](const CTask* t) { EXPECT_EQ(Sc14As<CTaskSimpleCrouch>(t)->duration, 20000); }},
        {"crouch long", [](ScriptCode& c) { c.Op(1477).Int(-1).Int(70000); }, 415,
         [](const CTask* t) { EXPECT_EQ(Sc14As<CTaskSimpleCrouch>(t)->duration, 70000 & 0xFFFF); }},
        {"atm", [](ScriptCode& c) { c.Op(1479).Int(-1); }, 420, [](const CTask* t) { Sc14As<CTaskSimpleUseAtm>(t); }},
        {"scratch head", [](ScriptCode& c) { c.Op(1480).Int(-1); }, 421,
         [](const CTask* t) { Sc14As<CTaskSimpleScratchHead>(t); }},
        {"look about", [](ScriptCode& c) { c.Op(1481).Int(-1).Int(-1); }, 422,
         [](const CTask* t) { EXPECT_EQ(Sc14As<CTaskSimpleLookAbout>(t)->duration, 20000); }},
        {"passenger any seat", [&](ScriptCode& c) { c.Op(1482).Int(-1).Int(carHandle).Int(-2).Int(-1); }, 712,
         [&](const CTask* t) {
             const auto* e = Sc14As<CTaskComplexEnterCarAsPassengerTimed>(t);
             EXPECT_EQ(e->vehicle, car);
             // Seat -1 leaves the door preference at 0, and time -2 becomes a limit of -1 instead
             // of the 999999 other commands use.
             EXPECT_EQ(e->doorPreference, 0);
             EXPECT_EQ(e->timeLimit, -1);
             EXPECT_EQ(e->moveState, 6);
         }},
        {"passenger seat 1", [&](ScriptCode& c) { c.Op(1482).Int(-1).Int(carHandle).Int(-1).Int(1); }, 712,
         [&](const CTask* t) {
             const auto* e = Sc14As<CTaskComplexEnterCarAsPassengerTimed>(t);
             // Seat 1 of this car is translated to door preference 11; the time -1 gives the usual
             // 20000.
             EXPECT_EQ(e->doorPreference, 11);
             EXPECT_EQ(e->timeLimit, 20000);
         }},
        {"passenger stale car", [&](ScriptCode& c) { c.Op(1482).Int(-1).Int(carHandle ^ 0x7F).Int(100).Int(1); },
         712,
         [](const CTask* t) {
             // A handle that names no car still yields a task, with a null vehicle. Seat 1 then
             // stays at preference 0, since there is no car to look the door up for.
             const auto* e = Sc14As<CTaskComplexEnterCarAsPassengerTimed>(t);
             EXPECT_EQ(e->vehicle, nullptr);
             EXPECT_EQ(e->doorPreference, 0);
         }},
        {"driver", [&](ScriptCode& c) { c.Op(1483).Int(-1).Int(carHandle).Int(5000); }, 713,
         [&](const CTask* t) {
             EXPECT_EQ(Sc14As<CTaskComplexEnterCarAsDriverTimed>(t)->vehicle, car);
             EXPECT_EQ(Sc14As<CTaskComplexEnterCarAsDriverTimed>(t)->timeLimit, 5000);
         }},
        {"get out", [&](ScriptCode& c) { c.Op(1485).Int(-1).Int(carHandle); }, 704,
         [&](const CTask* t) {
             const auto* g = Sc14As<CTaskComplexGetOutOfCar>(t);
             EXPECT_EQ(g->vehicle, car);
             EXPECT_EQ(g->door, 0);
             EXPECT_EQ(g->delay, 0);
         }},
        {"car 706", [&](ScriptCode& c) { c.Op(1487).Int(-1).Int(carHandle).Float(1.0f).Float(2.0f).Float(3.0f); },
         706,
         [&](const CTask* t) {
             const auto* g = Sc14As<CTaskComplexCar706>(t);
             EXPECT_EQ(g->vehicle, car);
             EXPECT_TRUE(g->point == CVec3(1.0f, 2.0f, 3.0f));
         }},
        {"drive to point",
         [&](ScriptCode& c) {
             // After ped and car come the point, the speed, the destination kind, the model and
             // the drive style, in that order.
             c.Op(1489).Int(-1).Int(carHandle).Float(10.0f).Float(20.0f).Float(30.0f).Float(15.0f).Int(2).Int(0).Int(3);
         },
         710,
         [&](const CTask* t) {
             const auto* d = Sc14As<CTaskComplexDriveToPosition>(t);
             EXPECT_EQ(d->vehicle, car);
             EXPECT_TRUE(d->targetPoint == CVec3(10.0f, 20.0f, 30.0f));
             EXPECT_FLOAT_EQ(d->speed, 15.0f);
             EXPECT_EQ(d->destinationKind, 2);
             // The model operand is translated: 0 gives -1, 1 gives 415, and 7 is kept as 7, as
             // this row and the next two show.
             EXPECT_EQ(d->fallbackModel, -1);
             EXPECT_EQ(d->driveStyle, 3);
             EXPECT_FLOAT_EQ(d->arrivalRadius, -1.0f);
         }},
        {"drive to point on the ground, model 1",
         [](ScriptCode& c) {
             c.Op(1489).Int(-1).Int(-1).Float(4.0f).Float(5.0f).Float(-100.0f).Float(0.0f).Int(0).Int(1).Int(0);
         },
         710,
         [](const CTask* t) {
             const auto* d = Sc14As<CTaskComplexDriveToPosition>(t);
             EXPECT_EQ(d->vehicle, nullptr);
             // A z of -100 is replaced by the ground height under the point, which SetUp laid at
             // 2. The tolerance allows for the rounding of the ground probe.
             EXPECT_NEAR(d->targetPoint.z, 2.0f, 1e-3f);
             EXPECT_EQ(d->fallbackModel, 415);
         }},
        {"drive to point, model 7",
         [](ScriptCode& c) {
             c.Op(1489).Int(-1).Int(-1).Float(4.0f).Float(5.0f).Float(6.0f).Float(0.0f).Int(0).Int(7).Int(0);
         },
         710, [](const CTask* t) { EXPECT_EQ(Sc14As<CTaskComplexDriveToPosition>(t)->fallbackModel, 7); }},
        {"cruise", [&](ScriptCode& c) { c.Op(1490).Int(-1).Int(carHandle).Float(12.5f).Int(2); }, 711,
         [&](const CTask* t) {
             const auto* d = Sc14As<CTaskComplexDrive711>(t);
             EXPECT_EQ(d->vehicle, car);
             EXPECT_FLOAT_EQ(d->speed, 12.5f);
             EXPECT_EQ(d->driveStyle, 2);
         }},
        {"reach point untimed",
         [](ScriptCode& c) { c.Op(1491).Int(-1).Float(1.0f).Float(2.0f).Float(3.0f).Int(6).Int(-2); }, 903,
         [](const CTask* t) {
             const auto* r = Sc14As<CTaskComplexReachPointAndWait>(t);
             // The timed class passes as its base class in the line above, so its absence has to
             // be checked on its own. Time -2 selects the untimed class, while -1 and 800 select
             // the timed one.
             EXPECT_EQ(dynamic_cast<const CTaskComplexReachPointAndWaitTimed*>(t), nullptr);
             EXPECT_EQ(r->moveMode, 6);
             EXPECT_TRUE(r->target == CVec3(1.0f, 2.0f, 3.0f));
             EXPECT_FLOAT_EQ(r->radius, 0.5f);
             EXPECT_FLOAT_EQ(r->slowDownDistance, 2.0f);
         }},
        {"reach point -1", [](ScriptCode& c) { c.Op(1491).Int(-1).Float(1.0f).Float(2.0f).Float(3.0f).Int(4).Int(-1); },
         903, [](const CTask* t) { EXPECT_EQ(Sc14As<CTaskComplexReachPointAndWaitTimed>(t)->timeLimit, 20000); }},
        {"reach point 800", [](ScriptCode& c) { c.Op(1491).Int(-1).Float(1.0f).Float(2.0f).Float(3.0f).Int(4).Int(800); },
         903, [](const CTask* t) { EXPECT_EQ(Sc14As<CTaskComplexReachPointAndWaitTimed>(t)->timeLimit, 800); }},
        {"heading", [](ScriptCode& c) { c.Op(1492).Int(-1).Float(90.0f); }, 902,
         [&](const CTask* t) {
             const auto* h = Sc14As<CTaskSimpleAchvHeading>(t);
             // Scripts give degrees and the task holds radians: 90 * pi / 180 = pi / 2, about
             // 1.5708.
             EXPECT_NEAR(h->heading, pi / 2.0f, 1e-5f);
             EXPECT_FLOAT_EQ(h->rateFactor, 0.5f);
             EXPECT_FLOAT_EQ(h->tolerance, 0.2f);
         }},
        {"go to ped -1", [&](ScriptCode& c) { c.Op(1497).Int(-1).Int(targetHandle).Int(-1).Float(1.5f); }, 907,
         [&](const CTask* t) {
             const auto* s = Sc14As<CTaskComplexSeekEntity>(t);
             EXPECT_EQ(s->entity, target);
             // Here -1 means 50000, not 20000, and -2 in the next row becomes -1.
             EXPECT_EQ(s->giveUpTime, 50000);
             EXPECT_EQ(s->replanInterval, 1000);
             EXPECT_FLOAT_EQ(s->arrivalRadius, 1.5f);
             EXPECT_EQ(s->SubType(), 1);
         }},
        {"go to ped -2", [&](ScriptCode& c) { c.Op(1497).Int(-1).Int(targetHandle).Int(-2).Float(1.5f); }, 907,
         [](const CTask* t) { EXPECT_EQ(Sc14As<CTaskComplexSeekEntity>(t)->giveUpTime, -1); }},
        {"go to stale ped", [&](ScriptCode& c) { c.Op(1497).Int(-1).Int(targetHandle ^ 0x7F).Int(100).Float(1.0f); },
         907, [](const CTask* t) { EXPECT_EQ(Sc14As<CTaskComplexSeekEntity>(t)->entity, nullptr); }},
        {"flee point",
         [](ScriptCode& c) { c.Op(1498).Int(-1).Float(1.0f).Float(2.0f).Float(3.0f).Float(25.0f).Int(-1); }, 908,
         [](const CTask* t) {
             const auto* f = Sc14As<CTaskComplexFleePoint>(t);
             EXPECT_TRUE(f->fleePoint == CVec3(1.0f, 2.0f, 3.0f));
             EXPECT_EQ(f->scream, 1);
             EXPECT_EQ(f->duration, -1);
             EXPECT_FLOAT_EQ(f->safeDistance, 25.0f);
         }},
        {"flee ped", [&](ScriptCode& c) { c.Op(1499).Int(-1).Int(targetHandle).Int(30).Int(9000); }, 909,
         [&](const CTask* t) {
             const auto* f = Sc14As<CTaskComplexFleeEntity>(t);
             EXPECT_EQ(f->entity, target);
             EXPECT_EQ(f->scream, 1);
             EXPECT_EQ(f->duration, 9000);
             EXPECT_EQ(f->recheckInterval, 1000);
             // This command takes the distance as an integer, 30, and stores 30.0; the flee point
             // command above takes a float.
             EXPECT_FLOAT_EQ(f->safeDistance, 30.0f);
             EXPECT_FLOAT_EQ(f->moveThreshold, 1.0f);
         }},
        {"flee stale ped", [&](ScriptCode& c) { c.Op(1499).Int(-1).Int(targetHandle ^ 0x7F).Int(30).Int(9000); },
         909, [](const CTask* t) { EXPECT_EQ(Sc14As<CTaskComplexFleeEntity>(t)->entity, nullptr); }},
    };
    for (const Sc14TaskRow& row : rows) {
        SCOPED_TRACE(row.name);
        ScriptCode code;
        code.Label("s");
        row.command(code);
        Run(code, true);
        // Stops the whole test when no step or more than one was added, because the lines below
        // use step 0 without a null check.
        ASSERT_EQ(StepCount(), 1);
        EXPECT_EQ(Step(0)->GetTypeId(), row.type);
        row.check(Step(0));
        // Empties the table so the next row opens a fresh sequence and finds its own step in place
        // 0.
        CScriptTaskListTable::Init();
    }
}

TEST_F(Sc14TaskTest, NoEffectCommandsReadNoOperands)
{
    // The opcodes are written back to back with no operands. If one of them read an operand, it
    // would swallow bytes of the next command and the trace of 7 at the end would not come out as
    // expected.
    ScriptCode code;
    code.Label("s");
    for (int32_t op : {1478, 1484, 1486, 1488, 1493})
        code.Op(static_cast<uint16_t>(op));
    scripttest::Trace(code, 7);
    Run(code, false);
    EXPECT_EQ(scripttest::g_trace, std::vector<int32_t>{7});
}

TEST_F(Sc14TaskTest, ALivePedGetsTheTaskAsAnOrderUnderTheOpcode)
{
    CPedEntity* ped = Ped(4, CVec3(0.0f, 0.0f, 3.0f));
    ScriptCode code;
    code.Label("s").Op(1466).Int(Handle(ped)).Int(-1);
    Run(code, false);
    const CTask* task = OrderedTask(ped);
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(task->GetTypeId(), 203);
    EXPECT_EQ(static_cast<const CTaskSimpleHoldStill*>(task)->duration, 20000);
    // The status is kept per ped and opcode. The order has been queued but the ped has not taken
    // it up yet, so it reads as waiting.
    EXPECT_EQ(CScriptTaskStatusTable::StatusOf(ped, 1466), CScriptTaskStatusEntry::kWaitingOrder);
}

TEST_F(Sc14TaskTest, StalePedAndPedWithoutSequenceGetNothing)
{
    CPedEntity* ped = Ped(4, CVec3(0.0f, 0.0f, 3.0f));
    ScriptCode code;
    // Ped -1 with no sequence open, and a stale ped handle: the tasks go nowhere (and are not leaked).
    code.Label("s").Op(1465).Int(-1).Int(100).Op(1465).Int(Handle(ped) ^ 0x7F).Int(100);
    code.Op(1473).Int(-1).Int(3).Op(1473).Int(Handle(ped) ^ 0x7F).Int(3);
    // The living ped is just the look target here, so it must not receive anything either.
    code.Op(1471).Int(-1).Int(Handle(ped)).Int(100);
    Run(code, false);
    EXPECT_EQ(OrderedTask(ped), nullptr);
    EXPECT_EQ(ped->mind->taskManager.GetSecondary(CPedTaskManager::kSlotSpeech), nullptr);
    // Asked with opcode -1, the table answers -1 for a ped that has no recorded command.
    EXPECT_EQ(CScriptTaskStatusTable::StatusOf(ped, -1), -1);
}

TEST_F(Sc14TaskTest, SecondaryTasksGoStraightIntoTheSlotUnrecorded)
{
    CPedEntity* ped = Ped(4, CVec3(0.0f, 0.0f, 3.0f));
    ScriptCode code;
    // Naming a ped puts the speech and the gesture to work at once, in two different slots, so
    // neither replaces the other and no order is queued.
    code.Label("s").Op(1473).Int(Handle(ped)).Int(21).Op(1474).Int(Handle(ped));
    Run(code, false);
    const CPedTaskManager& tasks = ped->mind->taskManager;
    ASSERT_NE(tasks.GetSecondary(CPedTaskManager::kSlotSpeech), nullptr);
    EXPECT_EQ(tasks.GetSecondary(CPedTaskManager::kSlotSpeech)->GetTypeId(), 301);
    EXPECT_EQ(static_cast<const CTaskSimpleSpeakLine*>(tasks.GetSecondary(CPedTaskManager::kSlotSpeech))->speechId, 21);
    ASSERT_NE(tasks.GetSecondary(CPedTaskManager::kSlotUpperBody), nullptr);
    EXPECT_EQ(tasks.GetSecondary(CPedTaskManager::kSlotUpperBody)->GetTypeId(), 302);
    EXPECT_EQ(OrderedTask(ped), nullptr);
    EXPECT_EQ(CScriptTaskStatusTable::StatusOf(ped, -1), -1);
}

TEST_F(Sc14TaskTest, LookAtInsideASequenceOnlyAddsAStep)
{
    CPedEntity* ped = Ped(4, CVec3(0.0f, 0.0f, 3.0f));
    CPedEntity* target = Ped(4, CVec3(2.0f, 0.0f, 3.0f));
    ScriptCode code;
    code.Label("s").Op(1471).Int(-1).Int(Handle(target)).Int(500);
    Run(code, true);
    ASSERT_EQ(StepCount(), 1);
    EXPECT_EQ(Step(0)->GetTypeId(), 269);
    // Neither the bystander nor the target may change: the look starts when a ped runs the
    // sequence, not when the step is added.
    for (CPedEntity* p : {ped, target}) {
        EXPECT_EQ(p->mind->taskManager.GetSecondary(CPedTaskManager::kSlotIk), nullptr);
        EXPECT_EQ(OrderedTask(p), nullptr);
    }
}

TEST_F(Sc14TaskTest, CarEntryTakesTheMoveStateOnce)
{
    CPedEntity* ped = Ped(4, CVec3(0.0f, 0.0f, 3.0f));
    CVehicleEntity* car = Car();
    // The move state is used up by the first car entry. The driver task takes 4 and sets the
    // static back to 6, so the passenger task that follows gets 6.
    CScriptEngine::carEntryMoveState = 4;
    ScriptCode code;
    code.Label("s").Op(1483).Int(-1).Int(Handle(car)).Int(-2);
    code.Op(1482).Int(-1).Int(Handle(car)).Int(-2).Int(0);
    Run(code, true);
    ASSERT_EQ(StepCount(), 2);
    EXPECT_EQ(Sc14As<CTaskComplexEnterCarAsDriverTimed>(Step(0))->moveState, 4);
    EXPECT_EQ(Sc14As<CTaskComplexEnterCarAsPassengerTimed>(Step(1))->moveState, 6);
    EXPECT_EQ(CScriptEngine::carEntryMoveState, 6);

    // The order a ped receives carries the move state too.
    CScriptEngine::carEntryMoveState = 7;
    ScriptCode order;
    order.Label("s").Op(1483).Int(Handle(ped)).Int(Handle(car)).Int(-1);
    // This run sets sequenceIndex to -1, so the steps of the first script have to be checked
    // before it.
    Run(order, false);
    ASSERT_NE(OrderedTask(ped), nullptr);
    EXPECT_EQ(Sc14As<CTaskComplexEnterCarAsDriverTimed>(OrderedTask(ped))->moveState, 7);
    EXPECT_EQ(Sc14As<CTaskComplexEnterCarAsDriverTimed>(OrderedTask(ped))->timeLimit, 20000);
    EXPECT_EQ(CScriptEngine::carEntryMoveState, 6);
}

TEST_F(Sc14TaskTest, PointRouteHoldsEightPointsAndIsCopied)
{
    ScriptCode code;
    code.Label("s").Op(1494);
    // Adds points with x from 0 to 8, nine in all. The route takes eight, so the last one kept is
    // (7, 1, 2) and x = 8 is dropped.
    for (int32_t i = 0; i < 9; ++i)
        code.Op(1495).Float(static_cast<float>(i)).Float(1.0f).Float(2.0f);
    code.Op(1496).Int(-1).Int(6).Int(3);
    // Clearing after the order leaves the walk's own copy as it was.
    code.Op(1494);
    Run(code, true);
    // The shared route is empty after the second clear, while the step below still has its eight
    // points; together they show the copy.
    EXPECT_EQ(CScriptEngine::scriptPointRoute.count, 0);
    ASSERT_EQ(StepCount(), 1);
    const auto* route = Sc14As<CTaskComplexPointRoute>(Step(0));
    ASSERT_EQ(route->PointCount(), 8);
    EXPECT_TRUE(route->Point(7) == CVec3(7.0f, 1.0f, 2.0f)) << "the ninth point is ignored";
    EXPECT_EQ(route->moveMode, 6);
    EXPECT_EQ(route->routeMode, 3);
    EXPECT_FLOAT_EQ(route->endRadius, 0.5f);
    EXPECT_FLOAT_EQ(route->endSlowDown, 5.0f);
}

// A ninth step for a full sequence is dropped once, not deleted twice.
TEST_F(Sc14TaskTest, FullSequenceDropsTheNinthStep)
{
    CPedEntity* target = Ped(4, CVec3(2.0f, 0.0f, 3.0f));
    ScriptCode code;
    code.Label("s");
    // The waits last 100 to 107, so the time of a step tells which command made it.
    for (int32_t i = 0; i < 8; ++i)
        code.Op(1465).Int(-1).Int(100 + i);
    // Three further commands meet the full list: a plain task, a look and a wrapped secondary
    // task. Place 7 must still hold the wait of 107 afterwards.
    code.Op(1465).Int(-1).Int(999).Op(1471).Int(-1).Int(Handle(target)).Int(10).Op(1474).Int(-1);
    Run(code, true);
    ASSERT_EQ(StepCount(), 8);
    EXPECT_EQ(Sc14As<CTaskSimpleTimedWait>(Step(7))->duration, 107);
}

// With the task pool full no task can be made: the ped, the open sequence and the move state stay as they were.
TEST_F(Sc14TaskTest, FullTaskPoolGivesNothing)
{
    CPedEntity* ped = Ped(4, CVec3(0.0f, 0.0f, 3.0f));
    CVehicleEntity* car = Car();
    ScriptCode code;
    code.Label("s").Op(1465).Int(-1).Int(5);
    code.Op(1466).Int(-1).Int(-1).Op(1473).Int(-1).Int(3).Op(1471).Int(-1).Int(Handle(ped)).Int(10);
    code.Op(1466).Int(Handle(ped)).Int(-1).Op(1474).Int(Handle(ped));
    code.Op(1483).Int(Handle(ped)).Int(Handle(car)).Int(-1);
    code.Op(1496).Int(Handle(ped)).Int(4).Int(0);
    // The steps of Run are spelled out here because the pool must be filled after the sequence is
    // open and the thread started, but before the frame that executes the commands.
    code.Wait(1000).EndThread();
    file = Script(code);
    layout = Load(file);
    CScriptTaskStatusTable::Init();
    sequenceIndex = CScriptTaskListTable::Open(false);
    ASSERT_GE(sequenceIndex, 0);
    CScriptEngine::carEntryMoveState = 4;
    StartAt(layout, file, "s");

    std::vector<CTask*> filler;
    // The loop depends on the tasks' own operator new returning null when the pool is full, which
    // ends it.
    while (CTask* t = new CTaskSimpleTimedWait(0))
        filler.push_back(t);
    // One place is left for the first wait.
    ASSERT_FALSE(filler.empty());
    // Frees exactly one place. The wait of 5 comes first in the script and takes it, so the
    // commands after it find the pool full.
    delete filler.back();
    filler.pop_back();
    Frame();
    // The filler goes back to the pool before the checks, so a failed ASSERT below cannot leave it
    // full for later tests.
    for (CTask* t : filler)
        delete t;
    EXPECT_EQ(CScriptEngine::scriptErrorCount, 0u) << CScriptEngine::lastScriptError;

    ASSERT_EQ(StepCount(), 1);
    EXPECT_EQ(Sc14As<CTaskSimpleTimedWait>(Step(0))->duration, 5);
    EXPECT_EQ(OrderedTask(ped), nullptr);
    EXPECT_EQ(ped->mind->taskManager.GetSecondary(CPedTaskManager::kSlotUpperBody), nullptr);
    EXPECT_EQ(CScriptTaskStatusTable::StatusOf(ped, -1), -1);
    // A car entry that could not be made does not use up the move state; a successful one would
    // have set it back to 6.
    EXPECT_EQ(CScriptEngine::carEntryMoveState, 4);
}

// The hold of 1466: with -1 it ends after 20000 ms, with -2 it never ends on its own.
TEST_F(Sc14TaskTest, HoldStillEndsAfterTheDefaultOrNever)
{
    CPedEntity* ped = Ped(4, CVec3(0.0f, 0.0f, 3.0f));
    ScriptCode code;
    // Step 0 holds for the default time and step 1 is endless, so the place index decides the
    // expected results below.
    code.Label("s").Op(1466).Int(-1).Int(-1).Op(1466).Int(-1).Int(-2);
    Run(code, true);
    ASSERT_EQ(StepCount(), 2);
    for (int32_t place : {0, 1}) {
        SCOPED_TRACE(place);
        // The sequence runs a copy of its step.
        CTask* hold = Step(place)->Duplicate();
        ASSERT_NE(hold, nullptr);
        const uint32_t start = CFrameClock::gameTimeMs;
        // The first call starts the hold's timer at the current clock time. The next calls move
        // the clock by hand: 19999 ms later it still holds, and at 20000 ms the timed one reports
        // that it is done.
        EXPECT_FALSE(static_cast<CTaskSimple*>(hold)->Perform(ped));
        CFrameClock::gameTimeMs = start + 19999;
        EXPECT_FALSE(static_cast<CTaskSimple*>(hold)->Perform(ped));
        CFrameClock::gameTimeMs = start + 20000;
        EXPECT_EQ(static_cast<CTaskSimple*>(hold)->Perform(ped), place == 0);
        // Far past 999999 ms, this tells a truly endless hold from one that just has a very long
        // duration.
        CFrameClock::gameTimeMs = start + 2000000;
        EXPECT_EQ(static_cast<CTaskSimple*>(hold)->Perform(ped), place == 0);
        // Puts the shared clock back, so the second hold and later tests start from the same time.
        CFrameClock::gameTimeMs = start;
        // The copy belongs to the test; the step it came from stays in the table until TearDown.
        delete hold;
    }
}

} // namespace
