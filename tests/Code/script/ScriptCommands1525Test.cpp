/*
 * Builds small scripts in memory, runs them for one frame in the script engine and checks what
 * they did to peds, vehicles, the open task sequence and the marker log. A test writes a command
 * and its operands into a ScriptCode, and the fixture adds a tail, loads it, starts a thread and
 * steps one frame. Results come back by three paths: values the script traces with 2503 or 2504,
 * the task waiting in a ped's event queue or in a sequence step, and engine state read directly.
 * The task status table, the marker log, the trace and the sequence table are shared static state,
 * so they are reset or emptied around the work that uses them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "Code/Core/EntityPools.h"
#include "Code/Core/GameRandom.h"
#include "Code/ai/EventScriptOrder.h"
#include "Code/ai/PedEventQueue.h"
#include "Code/ai/PedMind.h"
#include "Code/ai/ScriptTaskStatusTable.h"
#include "Code/paths/CarExitTasks.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/AnimBlendAssociation.h"
#include "Code/scene/ClumpAnimOps.h"
#include "Code/tasks/AimAndFireTask.h"
#include "Code/tasks/AnimTasks.h"
#include "Code/tasks/AttackPedTasks.h"
#include "Code/tasks/FaceExpressionTasks.h"
#include "Code/tasks/FaceTargetTasks.h"
#include "Code/tasks/FleeTasks.h"
#include "Code/tasks/HoldStillTasks.h"
#include "Code/tasks/ReachPointAimingTasks.h"
#include "Code/tasks/ReachPointTasks.h"
#include "Code/tasks/RoamTasks.h"
#include "Code/tasks/TaskLists.h"
#include "Code/tasks/TravelToPointTasks.h"
#include "Code/vehicles/VehicleEntity.h"
#include "Code/worldfx/Markers.h"
#include "testkit/TaskTestWorld.h"
#include "testkit/WorldEffectsLog.h"
#include "tests/Code/script/ScriptFixture.h"

namespace {

using scripttest::g_trace;
using testkit::ScriptCode;
using testkit::ScriptFile;
using testkit::ScriptFileLayout;

constexpr uint16_t kSc15TaskVar = 16;         // a result global
constexpr int32_t kSc15TaskCowerAnim = 143;   // "handsCOWER", half a second here
// The option bits of the named-animation task: not interruptible, keep anim, end at the anim's end, root offset.
constexpr int32_t kSc15TaskOptionBits = 0x02 | 0x04 | 0x10 | 0x20;

// The ped task, angled-area and anim commands of opcodes 1500 to 1599, over peds with minds and clumps that play
// the default group's anims.
class Sc15TaskTest : public scripttest::ScriptFixture {
protected:
    // The world is a fixture member, so it is already built here. It is checked first because a
    // failed ASSERT leaves SetUp before the script engine is set up over a broken world.
    void SetUp() override
    {
        ASSERT_TRUE(world.Ok());
        ScriptFixture::SetUp();
        CScriptTaskStatusTable::Init();
        MarkerLog::Clear();
    }
    void TearDown() override
    {
        // The vehicles belong to the fixture and are deleted while the world's peds still exist. A
        // driver's vehicle pointer is cleared first, otherwise the ped would keep a pointer to
        // freed memory until the world goes down.
        for (CVehicleEntity* v : vehicles) {
            if (v->driver)
                v->driver->SetVehicle(nullptr);
            delete v;
        }
        CScriptTaskStatusTable::Init();
        MarkerLog::Clear();
        ScriptFixture::TearDown();
    }

    // Runs `code` (labelled "s") once in a thread of its own; with a sequence open while it runs when asked (the
    // index of that sequence in `openSequence`).
    void Run(ScriptCode& code, bool withSequence = false)
    {
        // The tail goes into the caller's own object, after its last command. The wait stops the
        // thread there, so the single Frame below runs the commands once and does not go on to the
        // end of the thread.
        code.Wait(1000).EndThread();
        // File and layout are kept in members, not locals, so they outlive this call while the
        // started thread still stands at its wait.
        file = Script(code);
        layout = Load(file);
        // The sequence has to be open before the frame runs, because commands given ped -1 look
        // for an open one at that moment. -1 marks a run without a sequence, which makes Step
        // answer null.
        openSequence = withSequence ? CScriptTaskListTable::Open(false) : -1;
        StartAt(layout, file, "s");
        // Cleared just before the frame, so the trace holds the output of this run alone and tests
        // can compare its exact size.
        g_trace.clear();
        Frame();
        if (withSequence)
            CScriptTaskListTable::Close();
        EXPECT_EQ(CScriptEngine::scriptErrorCount, 0u) << CScriptEngine::lastScriptError;
    }
    // Runs one conditional command and answers its result.
    bool Test(ScriptCode& code)
    {
        // 2504 puts the result of the condition before it into the trace, so one command leaves
        // exactly one entry. A trace of another size also answers false.
        code.Op(2504);
        Run(code);
        return g_trace.size() == 1 && g_trace[0] != 0;
    }
    // The task the script ordered for the ped, waiting in its event queue; null when none.
    static const CTask* Ordered(const CPedEntity* ped)
    {
        // The cast relies on events of type 32 being script orders. The task stays with the order
        // in the queue; callers only look at it, and a null event gives a null task.
        const auto* order = static_cast<const CEventScriptOrder*>(ped->mind->eventQueue.FindByType(32));
        return order ? order->task : nullptr;
    }
    CTask* Step(int32_t place) const
    {
        // Steps can still be read after Run has closed the sequence, until ClearEntry empties the
        // entry. With no sequence opened by the last Run the answer is null, not an index of -1.
        return openSequence >= 0 ? CScriptTaskListTable::Entry(openSequence)->steps[place] : nullptr;
    }
    CVehicleEntity* Vehicle(int32_t model, const CVec3& at)
    {
        // The pointer is also put in the list that TearDown deletes from, so a test must not
        // delete the vehicle itself.
        auto* v = new CVehicleEntity;
        v->SetModelIndexOnly(model);
        v->EnsureMatrix();
        v->SetPosition(at);
        vehicles.push_back(v);
        return v;
    }
    static void SeatDriver(CPedEntity* ped, CVehicleEntity* vehicle)
    {
        // Seating takes three changes that must agree: the ped's vehicle, its in-vehicle flag and
        // the vehicle's driver. TearDown finds the ped again through the driver link.
        ped->SetVehicle(vehicle);
        ped->SetPedFlag(PED_FLAG_IN_VEHICLE, true);
        vehicle->SetDriver(ped);
    }
    static int32_t Handle(const CPedEntity* p) { return CEntityPools::PedHandle(p); }
    static int32_t Handle(const CVehicleEntity* v) { return CEntityPools::VehicleHandle(v); }

    // Gives the cower anim a length of 0.5 seconds, the number behind the progress and duration
    // values expected in AnimAssociations.
    testkit::TaskTestWorld world{{{kSc15TaskCowerAnim, 0.5f}}};
    std::vector<CVehicleEntity*> vehicles;
    ScriptFile file;
    ScriptFileLayout layout;
    int32_t openSequence = -1;
};

// Each task command orders its task for the ped under its own opcode, built with the command's values and its
// duration mapping.
TEST_F(Sc15TaskTest, TaskCommandsOrderTheirTasks)
{
    CPedEntity* target = world.AddPed(4);
    CVehicleEntity* car = Vehicle(400, CVec3(5.0f, 5.0f, 1.0f));
    // The expected direction is drawn here from seed 11. The wander case seeds with 11 again when
    // its operands are written, after its ped was added, so the command's own draw must give the
    // same number.
    GameRandomSeed(11);
    const int32_t roamDirection = GameRandomBelow(8);

    struct Case {
        const char* what;
        int32_t op;
        // Writes the operands that follow the ped handle. It is called right before the run, so it
        // can also prepare state, as the wander case does with the generator.
        std::function<void(ScriptCode&)> operands;   // after the ped
        std::function<void(const CTask*)> check;
    };
    const std::vector<Case> cases = {
        {"1500 flee a point", 1500,
         [](ScriptCode& c) { c.Float(1.0f).Float(2.0f).Float(3.0f).Float(30.0f).Int(5000); },
         [](const CTask* t) {
             // The operands are the point, then the safe distance, then the duration. The scream
             // value of 1 is not an operand; the command sets it.
             const auto* f = static_cast<const CTaskComplexSmartFleePoint*>(t);
             EXPECT_EQ(f->fleePoint.y, 2.0f);
             EXPECT_EQ(f->scream, 1);
             EXPECT_EQ(f->duration, 5000);
             EXPECT_EQ(f->safeDistance, 30.0f);
         }},
        {"1501 flee a ped", 1501, [&](ScriptCode& c) { c.Int(Handle(target)).Int(25).Int(-1); },
         [&](const CTask* t) {
             // The distance arrives as the integer 25 and must reach the task as 25.0. A duration
             // of -1 goes through unchanged here, unlike in 1525, where -1 is turned into 50000.
             // Recheck interval and move threshold are fixed by the command.
             const auto* f = static_cast<const CTaskComplexSmartFleeEntity*>(t);
             EXPECT_EQ(f->entity, target);
             EXPECT_EQ(f->scream, 1);
             EXPECT_EQ(f->duration, -1);
             EXPECT_EQ(f->recheckInterval, 1000);
             EXPECT_EQ(f->safeDistance, 25.0f);
             EXPECT_EQ(f->moveThreshold, 1.0f);
         }},
        {"1502 wander", 1502, [](ScriptCode&) { GameRandomSeed(11); },
         [&](const CTask* t) {
             const auto* r = static_cast<const CTaskComplexRoam*>(t);
             EXPECT_EQ(r->GetVariantKind(), CTaskComplexRoam::KIND_NORMAL);
             EXPECT_EQ(r->moveMode, 4);
             EXPECT_EQ(r->direction, roamDirection) << "one draw of the seeded generator";
             EXPECT_TRUE(r->HasHabits());
             EXPECT_EQ(r->nodeRadius, 0.5f);
             EXPECT_TRUE(r->nextNode.IsNone());
         }},
        {"1506 attack", 1506, [&](ScriptCode& c) { c.Int(Handle(target)); },
         [&](const CTask* t) {
             // The target is the only operand after the ped, so duration, flags and cover mode are
             // the command's own values. 1588 below builds the same task type with some of them
             // given by the script.
             const auto* a = static_cast<const CTaskComplexAttackPed*>(t);
             EXPECT_EQ(a->target, target);
             EXPECT_EQ(a->duration, -1);
             EXPECT_EQ(a->behaviourFlags, 0u);
             EXPECT_EQ(a->coverMode, 1);
         }},
        {"1525 -1 gives 50000 ms", 1525,
         [](ScriptCode& c) { c.Float(1.0f).Float(2.0f).Float(3.0f).Int(6).Int(-1); },
         [](const CTask* t) {
             // The time operand is mapped: -1 becomes 50000, -2 becomes -1 for no limit, and
             // another value such as 700 is kept. The three 1525 cases cover one branch each.
             const auto* w = static_cast<const CTaskComplexReachPointOrWarp*>(t);
             EXPECT_EQ(w->target.x, 1.0f);
             EXPECT_EQ(w->moveMode, 6);
             EXPECT_EQ(w->timeLimit, 50000);
             EXPECT_EQ(w->endRadius, 0.5f);
             EXPECT_EQ(w->endSlowDown, 3.0f);
             EXPECT_EQ(w->heightTolerance, 2.0f);
             // Masked to the two bits under test, so both must be set while other flag bits may
             // have whatever value the task gives them.
             EXPECT_EQ(w->flags & (CTaskComplexReachPointOrWarp::WARP_KEEP_ROUTE |
                                   CTaskComplexReachPointOrWarp::WARP_CORNER_EASING),
                       CTaskComplexReachPointOrWarp::WARP_KEEP_ROUTE | CTaskComplexReachPointOrWarp::WARP_CORNER_EASING);
         }},
        {"1525 -2 gives no limit", 1525,
         [](ScriptCode& c) { c.Float(1.0f).Float(2.0f).Float(3.0f).Int(4).Int(-2); },
         [](const CTask* t) { EXPECT_EQ(static_cast<const CTaskComplexReachPointOrWarp*>(t)->timeLimit, -1); }},
        {"1525 other times stay", 1525,
         [](ScriptCode& c) { c.Float(1.0f).Float(2.0f).Float(3.0f).Int(4).Int(700); },
         [](const CTask* t) { EXPECT_EQ(static_cast<const CTaskComplexReachPointOrWarp*>(t)->timeLimit, 700); }},
        {"1539 travel", 1539,
         [&](ScriptCode& c) { c.Float(7.0f).Float(8.0f).Float(9.0f).Int(6).Int(Handle(car)); },
         [&](const CTask* t) {
             // A vehicle handle is given, so the task holds that vehicle and the model stays at
             // -1.
             const auto* m = static_cast<const CTaskComplexTravelToPoint*>(t);
             EXPECT_EQ(m->point.z, 9.0f);
             EXPECT_EQ(m->moveMode, 6);
             EXPECT_EQ(m->vehicle, car);
             EXPECT_EQ(m->vehicleModel, -1);
             EXPECT_EQ(m->endRadius, 0.5f);
         }},
        {"1570 get out", 1570, [&](ScriptCode& c) { c.Int(Handle(car)); },
         [&](const CTask* t) {
             const auto* g = static_cast<const CTaskComplexGetOutOfCar*>(t);
             EXPECT_EQ(g->vehicle, car);
             // The vehicle is the only operand after the ped. Door, delay, stop and hurry are
             // expected to be 0 and are compared as one sum.
             EXPECT_EQ(g->door + g->delay + g->stopVehicleFirst + g->hurry, 0);
         }},
        {"1587 leave at once", 1587, [](ScriptCode&) {},
         [](const CTask* t) {
             // Differs from 1570 in needing no vehicle handle and in asking for the vehicle to be
             // stopped first.
             const auto* l = static_cast<const CTaskComplexLeaveAnyCar*>(t);
             EXPECT_EQ(l->delay, 0);
             EXPECT_EQ(l->stopVehicleFirst, 1);
             EXPECT_EQ(l->hurry, 0);
         }},
        {"1588 attack with values", 1588, [&](ScriptCode& c) { c.Int(Handle(target)).Int(3).Int(400).Int(60); },
         [&](const CTask* t) {
             // The three integers after the target are behaviour flags, crouch duration and crouch
             // chance, in that order. Distinct values (3, 400, 60) make a swapped pair show up.
             const auto* a = static_cast<const CTaskComplexAttackPed*>(t);
             EXPECT_EQ(a->target, target);
             EXPECT_EQ(a->duration, -1);
             EXPECT_EQ(a->behaviourFlags, 3u);
             EXPECT_EQ(a->crouchDuration, 400);
             EXPECT_EQ(a->crouchChance, 60);
             EXPECT_EQ(a->coverMode, 1);
         }},
        {"1589 aim and fire", 1589, [&](ScriptCode& c) { c.Int(Handle(target)).Int(3000); },
         [&](const CTask* t) {
             const auto* a = static_cast<const CTaskSimpleAimAndFire*>(t);
             EXPECT_EQ(a->targetEntity, target);
             EXPECT_EQ(a->firePattern, 0);
             EXPECT_EQ(a->burstLength, 1);
             EXPECT_EQ(a->duration, 3000);
         }},
        {"1591 go to a point shooting", 1591,
         [&](ScriptCode& c) {
             // Here the target comes last, after the point, the move mode, the radius and the
             // slow-down distance.
             c.Float(1.0f).Float(2.0f).Float(3.0f).Int(7).Float(1.5f).Float(2.5f).Int(Handle(target));
         },
         [&](const CTask* t) {
             const auto* r = static_cast<const CTaskComplexReachPointShooting*>(t);
             EXPECT_EQ(r->moveMode, 7);
             EXPECT_EQ(r->point.z, 3.0f);
             EXPECT_EQ(r->aimEntity, target);
             EXPECT_EQ(r->aimOffset.x, 0.0f);
             EXPECT_EQ(r->radius, 1.5f);
             EXPECT_EQ(r->slowDownDistance, 2.5f);
         }},
        {"1593 face", 1593, [&](ScriptCode& c) { c.Int(Handle(target)); },
         [&](const CTask* t) {
             const auto* f = static_cast<const CTaskComplexFaceTarget*>(t);
             EXPECT_EQ(f->entity, target);
             EXPECT_EQ(f->rateFactor, 0.5f);
             EXPECT_EQ(f->tolerance, 0.2f);
         }},
    };
    // Task type ids by opcode, kept apart from the cases because 1525 has three cases but one
    // type. 1506 and 1588 share type 1000.
    const std::vector<std::pair<int32_t, int32_t>> types = {
        {1500, 910}, {1501, 911}, {1502, 912}, {1506, 1000}, {1525, 906}, {1539, 918}, {1570, 704},
        {1587, 714}, {1588, 1000}, {1589, 1020}, {1591, 901}, {1593, 920}};
    for (const Case& c : cases) {
        // A fresh ped for each case, so the order found in its queue and the recorded status
        // cannot come from an earlier case.
        CPedEntity* ped = world.AddPed(4);
        ScriptCode code;
        code.Label("s").Op(static_cast<uint16_t>(c.op)).Int(Handle(ped));
        c.operands(code);
        Run(code);
        const CTask* task = Ordered(ped);
        // Fatal, because the lines below read through the pointer.
        ASSERT_NE(task, nullptr) << c.what;
        // Stays 0 when an opcode has no row in the table, so a new case without a row fails the
        // type check.
        int32_t type = 0;
        for (const auto& [op, id] : types)
            type = op == c.op ? id : type;
        EXPECT_EQ(task->GetTypeId(), type) << c.what;
        EXPECT_EQ(CScriptTaskStatusTable::StatusOf(ped, c.op), 0) << c.what << ": recorded under the opcode";
        // The checks print no case name of their own; the trace adds it to whatever they report.
        SCOPED_TRACE(c.what);
        c.check(task);
    }
}

// With ped -1 a task command only adds a step to the open sequence; without one the task goes nowhere. Stale
// targets reach the task as none.
TEST_F(Sc15TaskTest, PedMinusOneAddsStepsAndStaleTargetsAreNone)
{
    CPedEntity* target = world.AddPed(4);
    CPedEntity* ped = world.AddPed(4);
    // One above a live handle, which must match no ped. The task is still made, with a null
    // target.
    const int32_t stale = Handle(target) + 1;

    ScriptCode code;
    code.Label("s").Op(1593).Int(-1).Int(stale).Op(1589).Int(-1).Int(stale).Int(100);
    code.Op(1587).Int(-1).Op(1592).Int(-1).Int(1);
    Run(code, true);
    ASSERT_GE(openSequence, 0);
    // The script adds four steps, so the last one is checked before the others are read.
    ASSERT_NE(Step(3), nullptr);
    EXPECT_EQ(Step(0)->GetTypeId(), 920);
    EXPECT_EQ(static_cast<const CTaskComplexFaceTarget*>(Step(0))->entity, nullptr);
    EXPECT_EQ(static_cast<const CTaskSimpleAimAndFire*>(Step(1))->targetEntity, nullptr);
    EXPECT_EQ(Step(2)->GetTypeId(), 714);
    EXPECT_EQ(Step(3)->GetTypeId(), 204);
    EXPECT_EQ(static_cast<const CTaskSimpleSetStayInPlace*>(Step(3))->value, 1);
    // The script never names this ped, so an order in its queue would mean that a -1 command had
    // reached a real ped.
    EXPECT_EQ(Ordered(ped), nullptr);
    // Run closes the sequence but leaves its steps in place for the checks above. They are cleared
    // once those are done, so the tasks do not outlive the test.
    CScriptTaskListTable::ClearEntry(openSequence);

    // No sequence open: nothing is kept anywhere (the sanitiser reports a task that leaked).
    ScriptCode loose;
    loose.Label("s").Op(1587).Int(-1).Op(1592).Int(-1).Int(1);
    Run(loose);
    EXPECT_FALSE(ped->HasPedFlag(PED_FLAG_STAY_IN_PLACE));
}

// 1592 on a ped sets or clears its stay-in-place flag at once, without an order.
TEST_F(Sc15TaskTest, StayInPlaceActsAtOnce)
{
    CPedEntity* ped = world.AddPed(4);
    ScriptCode on;
    // 5 rather than 1, to show that a value other than 1 also sets the flag.
    on.Label("s").Op(1592).Int(Handle(ped)).Int(5);
    Run(on);
    EXPECT_TRUE(ped->HasPedFlag(PED_FLAG_STAY_IN_PLACE));
    EXPECT_EQ(Ordered(ped), nullptr);
    // -1 means that nothing is recorded for this opcode, whereas an ordered task reads 0. A script
    // must not wait on a status here.
    EXPECT_EQ(CScriptTaskStatusTable::StatusOf(ped, 1592), -1);
    ScriptCode off;
    off.Label("s").Op(1592).Int(Handle(ped)).Int(0);
    Run(off);
    EXPECT_FALSE(ped->HasPedFlag(PED_FLAG_STAY_IN_PLACE));
}

// A task command whose task the full pool cannot hold gives nothing: the open sequence and the ped stay as they
// were.
TEST_F(Sc15TaskTest, FullTaskPoolGivesNothing)
{
    CPedEntity* ped = world.AddPed(4);
    CEntityPool* pool = CEntityPools::ms_taskPool;
    std::vector<void*> taken;
    // Takes slots until Allocate answers null, which leaves the pool full. The ped was added
    // before, so adding it does not depend on a free slot.
    while (void* slot = pool->Allocate())
        taken.push_back(slot);
    ScriptCode code;
    // Covers both ways a task can go: into the open sequence with ped -1 and to the ped itself.
    // 1592 on a ped normally acts at once, yet it must also leave the flag alone when its task
    // cannot be made.
    code.Label("s").Op(1587).Int(-1).Op(1592).Int(-1).Int(1).Op(1592).Int(Handle(ped)).Int(1);
    code.Op(1587).Int(Handle(ped));
    code.Op(1541).Int(Handle(ped)).Text("handsCOWER").Text("ped").Float(4.0f).Int(0).Int(0).Int(0).Int(0).Int(-1);
    Run(code, true);
    // No object was ever built in these slots, so they go back with Release and not with delete.
    // This happens before the checks, so the pool is usable again whatever they find.
    for (void* slot : taken)
        pool->Release(slot);
    EXPECT_EQ(Step(0), nullptr);
    EXPECT_FALSE(ped->HasPedFlag(PED_FLAG_STAY_IN_PLACE));
    EXPECT_EQ(Ordered(ped), nullptr);
    EXPECT_EQ(CScriptTaskStatusTable::StatusOf(ped, 1587), -1);
}

// 1541 builds the named-animation task: flags from loop, locks and hold, the time (none at or below 0), the end at
// the anim's end only inside an open sequence.
TEST_F(Sc15TaskTest, NamedAnimationTask)
{
    struct Case {
        const char* what;
        int32_t loop, lockX, lockY, hold, time;
        int32_t flags, timeLimit;
    };
    // 0x10 is in each row. 0x08 appears when hold is 0, and the two locks together add 0x40 and
    // 0x80. 0x02 comes from loop, but also from a time above 0 without hold: time 2500 with hold 0
    // gives 0x10, 0x02 and 0x08, while the same time with hold 1 gives 0x10 alone. Times of 0 and
    // -1 both end as a limit of -1.
    const Case cases[] = {
        {"plain", 0, 0, 0, 0, 0, 0x10 | 0x08, -1},
        {"looped and held", 1, 0, 0, 1, -1, 0x10 | 0x02, -1},
        {"timed without hold loops", 0, 0, 0, 0, 2500, 0x10 | 0x02 | 0x08, 2500},
        {"timed and held", 0, 0, 0, 1, 2500, 0x10, 2500},
        {"locks", 0, 1, 1, 1, 0, 0x10 | 0x40 | 0x80, -1},
    };
    for (const Case& c : cases) {
        CPedEntity* ped = world.AddPed(4);
        ScriptCode code;
        code.Label("s").Op(1541).Int(Handle(ped)).Text("handsCOWER").Text("ped").Float(4.0f).Int(c.loop)
            .Int(c.lockX).Int(c.lockY).Int(c.hold).Int(c.time);
        Run(code);
        const auto* task = static_cast<const CTaskSimplePlayNamedAnim*>(Ordered(ped));
        ASSERT_NE(task, nullptr) << c.what;
        // The static_cast above checks nothing, so the type must be confirmed before the fields of
        // the named-animation task are read.
        ASSERT_EQ(task->GetTypeId(), 401) << c.what;
        EXPECT_STREQ(task->animName, "handsCOWER") << c.what;
        EXPECT_STREQ(task->blockName, "ped") << c.what;
        // The clip is already found when the task is built. For a name that matches no anim, as in
        // the last part of this test, it stays null and the task is still made.
        EXPECT_NE(task->clip, nullptr) << c.what;
        EXPECT_EQ(task->animFlags, c.flags) << c.what;
        EXPECT_EQ(task->timeLimit, c.timeLimit) << c.what;
        EXPECT_EQ(task->blendDelta, 4.0f) << c.what;
        EXPECT_EQ(task->flags & kSc15TaskOptionBits, 0) << c.what << ": no option bit outside a sequence";
        EXPECT_EQ(CScriptTaskStatusTable::StatusOf(ped, 1541), 0) << c.what;
    }

    // A 24-character name is read whole and kept to 23; inside a sequence the step ends at the anim's end.
    ScriptCode code;
    // The name runs from a to x, 24 characters, and the stored copy ends at w. If the reader took
    // only 23 characters from the script, the operands after it would shift and the trace of 77
    // would not be reached.
    code.Label("s").Op(1541).Int(-1).Text("abcdefghijklmnopqrstuvwx").Text("ped").Float(8.0f).Int(0).Int(0).Int(0)
        .Int(0).Int(0).Op(2503).Int(77);
    Run(code, true);
    ASSERT_EQ(g_trace, std::vector<int32_t>{77}) << "the operands after the names are read in place";
    const auto* step = static_cast<const CTaskSimplePlayNamedAnim*>(Step(0));
    ASSERT_NE(step, nullptr);
    EXPECT_STREQ(step->animName, "abcdefghijklmnopqrstuvw");
    EXPECT_EQ(step->clip, nullptr);
    EXPECT_NE(step->flags & CTaskSimplePlayNamedAnim::NAMED_ANIM_END_AT_ANIM_END, 0);
    EXPECT_EQ(step->flags & CTaskSimpleWithAnim::ANIM_TASK_NOT_INTERRUPTIBLE, 0);
    CScriptTaskListTable::ClearEntry(openSequence);
}

// The helper's forms for the other commands: 2066 not interruptible; 2186 with its two options; 2586 on the
// partial-body secondary slot.
TEST_F(Sc15TaskTest, NamedAnimationHelperForms)
{
    struct Case {
        const char* what;
        int32_t op;
        // Extra operands that follow the common ones; empty for commands that have none.
        std::vector<int32_t> options;
        bool notInterruptible, rootOffset, partial;
    };
    // The first option of 2186 works in reverse: 1 leaves the task interruptible and 0 makes it
    // not interruptible. The second sets the root offset directly.
    const Case cases[] = {
        {"2066", 2066, {}, true, false, false},
        {"2186 option a set", 2186, {1, 0}, false, false, false},
        {"2186 option a clear, option b set", 2186, {0, 1}, true, true, false},
        {"2586", 2586, {}, false, false, true},
    };
    for (const Case& c : cases) {
        CPedEntity* ped = world.AddPed(4);
        // The helper reads at ip: a thread started at the operands.
        ScriptCode operands;
        // There is no opcode in front, because the helper is called directly and expects the
        // thread to stand at the first operand.
        operands.Label("s").Int(Handle(ped)).Text("handsCOWER").Text("ped").Float(4.0f).Int(0).Int(0).Int(0).Int(0)
            .Int(0);
        for (int32_t o : c.options)
            operands.Int(o);
        operands.Op(2503).Int(5);
        const ScriptFile f = Script(operands);
        const ScriptFileLayout l = Load(f);
        CScriptThread* t = StartAt(l, f, "s");
        // The opcode picks the form of the task and is also the key its status is recorded under.
        // No frame is run; the order is in the ped's queue when the call returns.
        t->PlayNamedAnimTaskHelper(c.op);
        EXPECT_EQ(CScriptEngine::scriptErrorCount, 0u) << c.what;
        // The next two bytes must be the opcode written after the operands. One operand too few or
        // too many would leave the thread at some other place.
        uint16_t next = 0;
        ASSERT_TRUE(t->ReadCodeU16(&next));
        EXPECT_EQ(next, 2503) << c.what << ": every operand was read";
        const CTask* task = Ordered(ped);
        ASSERT_NE(task, nullptr) << c.what;
        EXPECT_EQ(CScriptTaskStatusTable::StatusOf(ped, c.op), 0) << c.what;
        // For 2586 the animation task sits inside a wrapper that gives it to secondary slot 4. It
        // is unwrapped here so that the checks below serve both forms.
        if (c.partial) {
            ASSERT_EQ(task->GetTypeId(), 306) << c.what;
            const auto* wrapper = static_cast<const CTaskSimpleSetSecondaryTask*>(task);
            EXPECT_TRUE(wrapper->give);
            EXPECT_EQ(wrapper->slot, 4);
            task = wrapper->task;
            ASSERT_NE(task, nullptr);
        }
        ASSERT_EQ(task->GetTypeId(), 401) << c.what;
        const auto* anim = static_cast<const CTaskSimplePlayNamedAnim*>(task);
        EXPECT_EQ((anim->flags & CTaskSimpleWithAnim::ANIM_TASK_NOT_INTERRUPTIBLE) != 0, c.notInterruptible) << c.what;
        EXPECT_EQ((anim->flags & CTaskSimplePlayNamedAnim::NAMED_ANIM_APPLY_ROOT_OFFSET) != 0, c.rootOffset)
            << c.what;
        EXPECT_EQ((anim->animFlags & 0x400) != 0, c.partial) << c.what;
    }
}

// 1526-1537: a rectangle from one side and a width, on the side the direction angle turned by a quarter gives;
// the 3-D forms between two heights; the ped's vehicle counts for it.
TEST_F(Sc15TaskTest, AngledAreas)
{
    CPedEntity* walker = world.AddPed(4);
    CPedEntity* driver = world.AddPed(4);
    CVehicleEntity* car = Vehicle(400, CVec3(0.0f, 0.0f, 0.0f));
    SeatDriver(driver, car);
    // Far outside the tested areas. If the command read the ped's own position instead of the
    // car's, the driver cases that expect true would fail.
    driver->SetPosition(CVec3(500.0f, 500.0f, 0.0f));   // its vehicle's position counts
    car->moveSpeed = CVec3(0.0f, 0.0f, 0.0f);

    struct Case {
        const char* what;
        int32_t op;
        CPedEntity* ped;
        CVec3 at;
        // The heights are written to the script only for opcodes from 1532 on; in the 2-D rows
        // they are ignored.
        float x1, y1, z1, x2, y2, z2, width;
        bool expected;
    };
    // A side from (0, 0) to (10, 0) with width 4 covers x 0..10 and y 0..4, edges included. Along
    // +y with width 3 it covers x -3..0. For the diagonal, (4, 6) and (6, 4) both lie 1.41 from
    // the side, within the width of 2, but only the first is to its left. The 3-D rows give the
    // heights in both orders, 10 then 0 and 0 then 10.
    const Case cases[] = {
        {"along +x, width toward +y", 1526, walker, {5.0f, 2.0f, 0.0f}, 0, 0, 0, 10, 0, 0, 4, true},
        {"a corner counts", 1526, walker, {10.0f, 4.0f, 0.0f}, 0, 0, 0, 10, 0, 0, 4, true},
        {"the other side", 1526, walker, {5.0f, -1.0f, 0.0f}, 0, 0, 0, 10, 0, 0, 4, false},
        {"past the end", 1526, walker, {10.5f, 2.0f, 0.0f}, 0, 0, 0, 10, 0, 0, 4, false},
        {"wider than the width", 1526, walker, {5.0f, 4.5f, 0.0f}, 0, 0, 0, 10, 0, 0, 4, false},
        {"along +y, width toward -x", 1526, walker, {-2.0f, 5.0f, 0.0f}, 0, 0, 0, 0, 10, 0, 3, true},
        {"along +y, +x is outside", 1526, walker, {2.0f, 5.0f, 0.0f}, 0, 0, 0, 0, 10, 0, 3, false},
        {"diagonal, left of the side", 1526, walker, {4.0f, 6.0f, 0.0f}, 0, 0, 0, 10, 10, 0, 2, true},
        {"diagonal, right of the side", 1526, walker, {6.0f, 4.0f, 0.0f}, 0, 0, 0, 10, 10, 0, 2, false},
        {"on foot", 1527, walker, {5.0f, 2.0f, 0.0f}, 0, 0, 0, 10, 0, 0, 4, true},
        {"on foot: a driver is not", 1527, driver, {5.0f, 2.0f, 0.0f}, 0, 0, 0, 10, 0, 0, 4, false},
        {"in a vehicle", 1528, driver, {5.0f, 2.0f, 0.0f}, 0, 0, 0, 10, 0, 0, 4, true},
        {"in a vehicle: a walker is not", 1528, walker, {5.0f, 2.0f, 0.0f}, 0, 0, 0, 10, 0, 0, 4, false},
        {"3-D between the heights", 1532, walker, {5.0f, 2.0f, 5.0f}, 0, 0, 10, 10, 0, 0, 4, true},
        {"3-D above", 1532, walker, {5.0f, 2.0f, 10.5f}, 0, 0, 10, 10, 0, 0, 4, false},
        {"3-D in a vehicle", 1534, driver, {5.0f, 2.0f, 5.0f}, 0, 0, 0, 10, 0, 10, 4, true},
        {"stopped in a vehicle", 1531, driver, {5.0f, 2.0f, 0.0f}, 0, 0, 0, 10, 0, 0, 4, true},
        {"3-D stopped in a vehicle", 1537, driver, {5.0f, 2.0f, 5.0f}, 0, 0, 0, 10, 0, 10, 4, true},
    };
    for (const Case& c : cases) {
        (c.ped == driver ? static_cast<CPositionedObject*>(car) : c.ped)->SetPosition(c.at);
        ScriptCode code;
        code.Label("s").Op(static_cast<uint16_t>(c.op)).Int(Handle(c.ped)).Float(c.x1).Float(c.y1);
        // In the 3-D forms each height follows its own x and y, so the operands are x1, y1, z1,
        // x2, y2, z2 and the width.
        if (c.op >= 1532)
            code.Float(c.z1);
        code.Float(c.x2).Float(c.y2);
        if (c.op >= 1532)
            code.Float(c.z2);
        // The last operand is the show switch, 0 here, which the ring count after the loop relies
        // on.
        code.Float(c.width).Int(0);
        EXPECT_EQ(Test(code), c.expected) << c.what;
    }
    EXPECT_EQ(MarkerLog::RingCount(), 0) << "nothing drawn without show";

    // The stopped forms need the vehicle to stand still.
    car->SetPosition(CVec3(5.0f, 2.0f, 0.0f));
    // The position is inside the area, so the speed alone makes the answer false.
    car->moveSpeed = CVec3(1.0f, 0.0f, 0.0f);
    ScriptCode moving;
    moving.Label("s").Op(1531).Int(Handle(driver)).Float(0).Float(0).Float(10).Float(0).Float(4).Int(0);
    EXPECT_FALSE(Test(moving));
    car->moveSpeed = CVec3(0.0f, 0.0f, 0.0f);
}

// With show set the area's rings are requested whatever the result, one owner per command site: centred on the
// box round the sides' midpoints, as large as its larger half size, on the ground for 2-D and midway up for 3-D.
TEST_F(Sc15TaskTest, AngledAreaMarkers)
{
    world.AddGround(3.0f);
    CPedEntity* ped = world.AddPed(4);
    // Well outside both areas: the two conditions are false, and the rings must be requested all
    // the same.
    ped->SetPosition(CVec3(100.0f, 100.0f, 0.0f));
    ScriptCode code;
    // The corners are (0, 0), (10, 0), (10, 4) and (0, 4). Their side midpoints span x 0..10 and y
    // 0..4, which gives the centre (5, 2) and half sizes 5 and 2, of which 5 is used.
    code.Label("s").Op(1526).Int(Handle(ped)).Float(0).Float(0).Float(10).Float(0).Float(4).Int(1);
    code.Op(1533).Int(Handle(ped)).Float(0).Float(0).Float(2).Float(10).Float(10).Float(6).Float(2).Int(1);
    Run(code);
    ASSERT_EQ(MarkerLog::RingCount(), 2);
    const MarkerLog::Ring& flat = MarkerLog::Rings()[0];
    EXPECT_NEAR(flat.position.x, 5.0f, 1e-3f);
    EXPECT_NEAR(flat.position.y, 2.0f, 1e-3f);
    EXPECT_FLOAT_EQ(flat.position.z, 3.0f) << "the ground under the centre";
    EXPECT_NEAR(flat.halfX, 5.0f, 1e-3f);
    // The larger half size is used on both axes, so the ring is round even though this area is 10
    // by 4.
    EXPECT_EQ(flat.halfY, flat.halfX);
    const MarkerLog::Ring& box = MarkerLog::Rings()[1];
    // Corners (0, 0), (10, 10), (8.59, 11.41), (-1.41, 1.41): the midpoints span x -0.71..9.29, y 0.71..10.71.
    EXPECT_NEAR(box.position.x, 4.29f, 0.01f);
    EXPECT_NEAR(box.position.y, 5.71f, 0.01f);
    // Midway between the heights 2 and 6. The ground at 3 plays no part in the 3-D form.
    EXPECT_FLOAT_EQ(box.position.z, 4.0f);
    EXPECT_NEAR(box.halfX, 5.0f, 0.01f);
    EXPECT_NE(flat.ownerId, box.ownerId) << "one marker per command site";
}

// 1538 tells the two vehicle models apart; 1540 turns a vector into a heading; 1561 switches the ped's collision.
TEST_F(Sc15TaskTest, VehicleModelHeadingAndCollision)
{
    CPedEntity* walker = world.AddPed(4);
    for (const auto& [model, expected] : std::vector<std::pair<int32_t, bool>>{{438, true}, {420, true}, {400, false}}) {
        CPedEntity* ped = world.AddPed(4);
        SeatDriver(ped, Vehicle(model, CVec3(0.0f, 0.0f, 0.0f)));
        ScriptCode code;
        code.Label("s").Op(1538).Int(Handle(ped));
        EXPECT_EQ(Test(code), expected) << model;
    }
    ScriptCode onFoot;
    onFoot.Label("s").Op(1538).Int(Handle(walker));
    EXPECT_FALSE(Test(onFoot));

    // Headings start at 0 for +y and grow counter-clockwise: -x is 90 and +x is 270. (1, 1) lies
    // halfway between +x and +y, hence 315. The zero vector has no direction and is expected to
    // give 270.
    const std::vector<std::pair<CVec3, float>> headings = {
        {{0.0f, 1.0f, 0.0f}, 0.0f}, {{-1.0f, 0.0f, 0.0f}, 90.0f}, {{0.0f, -1.0f, 0.0f}, 180.0f},
        {{1.0f, 0.0f, 0.0f}, 270.0f}, {{1.0f, 1.0f, 0.0f}, 315.0f}, {{0.0f, 0.0f, 0.0f}, 270.0f}};
    for (const auto& [v, expected] : headings) {
        ScriptCode code;
        // The command stores its result in a global and 2503 traces that global as a raw 32-bit
        // value, so FloatOf is needed to read it as a float.
        code.Label("s").Op(1540).Float(v.x).Float(v.y).Global(kSc15TaskVar).Op(2503).Global(kSc15TaskVar);
        Run(code);
        ASSERT_EQ(g_trace.size(), 1u);
        EXPECT_NEAR(scripttest::FloatOf(g_trace[0]), expected, 1e-3f) << v.x << ", " << v.y;
    }

    // Set by hand first, so that the off command has something to clear and the check cannot pass
    // on a flag that was never there.
    walker->m_flags |= ENTITY_FLAG_USES_COLLISION;
    ScriptCode off;
    off.Label("s").Op(1561).Int(Handle(walker)).Int(0);
    Run(off);
    EXPECT_FALSE(walker->HasFlag(ENTITY_FLAG_USES_COLLISION));
    ScriptCode on;
    // 2 shows that a value other than 1 switches collision on as well.
    on.Label("s").Op(1561).Int(Handle(walker)).Int(2);
    Run(on);
    EXPECT_TRUE(walker->HasFlag(ENTITY_FLAG_USES_COLLISION));
}

// 1553-1556 and 1562 on an anim the ped plays, and on one it does not.
TEST_F(Sc15TaskTest, AnimAssociations)
{
    CPedEntity* ped = world.AddPed(4);
    CAnimBlendAssociation* cower = AnimClumpAddAssociation(ped->GetClump(), 0, kSc15TaskCowerAnim);
    ASSERT_NE(cower, nullptr);
    ASSERT_FLOAT_EQ(cower->clip->length, 0.5f);
    // 0.125 of 0.5 seconds is a progress of 0.25, the value 1555 must return. 1562 must return the
    // whole length in milliseconds, 500.
    cower->currentTime = 0.125f;
    cower->flags |= ANIM_ASSOC_PLAYING;

    ScriptCode code;
    // The reading commands come before 1554 and 1556, because those change the playing flag and
    // the time that the reads depend on.
    code.Label("s").Op(1553).Int(Handle(ped)).Text("handsCOWER").Op(2504);
    code.Op(1553).Int(Handle(ped)).Text("idle_chat").Op(2504);
    code.Op(1555).Int(Handle(ped)).Text("handsCOWER").Global(kSc15TaskVar).Op(2503).Global(kSc15TaskVar);
    code.Op(1562).Int(Handle(ped)).Text("handsCOWER").Global(kSc15TaskVar).Op(2503).Global(kSc15TaskVar);
    code.Op(1555).Int(Handle(ped)).Text("idle_chat").Global(kSc15TaskVar).Op(2503).Global(kSc15TaskVar);
    code.Op(1562).Int(Handle(ped)).Text("idle_chat").Global(kSc15TaskVar).Op(2503).Global(kSc15TaskVar);
    code.Op(1554).Int(Handle(ped)).Text("handsCOWER").Int(0);
    // Takes a fraction of the length, not seconds: 0.5 of 0.5 seconds puts the anim at 0.25.
    code.Op(1556).Int(Handle(ped)).Text("handsCOWER").Float(0.5f);
    code.Op(1554).Int(Handle(ped)).Text("idle_chat").Int(1).Op(1556).Int(Handle(ped)).Text("idle_chat").Float(0.5f);
    code.Op(2503).Int(9);
    Run(code);
    // Two conditions, four floats and the closing 9. An absent anim still writes 0 to its result,
    // so the value left by the command before it is not traced again.
    ASSERT_EQ(g_trace.size(), 7u);
    EXPECT_EQ(g_trace[0], 1);
    EXPECT_EQ(g_trace[1], 0);
    EXPECT_FLOAT_EQ(scripttest::FloatOf(g_trace[2]), 0.25f);
    EXPECT_FLOAT_EQ(scripttest::FloatOf(g_trace[3]), 500.0f);
    EXPECT_EQ(scripttest::FloatOf(g_trace[4]), 0.0f);
    EXPECT_EQ(scripttest::FloatOf(g_trace[5]), 0.0f);
    EXPECT_EQ(g_trace[6], 9) << "the operands of the absent anim's commands are read";
    EXPECT_EQ(cower->flags & ANIM_ASSOC_PLAYING, 0);
    EXPECT_FLOAT_EQ(cower->currentTime, 0.25f);

    ScriptCode resume;
    resume.Label("s").Op(1554).Int(Handle(ped)).Text("handsCOWER").Int(1);
    Run(resume);
    EXPECT_NE(cower->flags & ANIM_ASSOC_PLAYING, 0);

    // A clip of no length has no progress to give.
    const float length = cower->clip->length;
    // The length is changed on the clip itself, with the time still at 0.25. A plain division
    // would give infinity here, so the command has to answer 0 for a zero length.
    cower->clip->length = 0.0f;
    ScriptCode empty;
    empty.Label("s").Op(1555).Int(Handle(ped)).Text("handsCOWER").Global(kSc15TaskVar).Op(2503).Global(kSc15TaskVar);
    Run(empty);
    // Put back before the ASSERT below, which could leave the test early and keep the clip at
    // length 0.
    cower->clip->length = length;
    ASSERT_EQ(g_trace.size(), 1u);
    EXPECT_EQ(scripttest::FloatOf(g_trace[0]), 0.0f);
}

} // namespace
