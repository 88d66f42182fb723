#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <functional>
#include <vector>

#include "Code/ai/AttractorRegistry.h"
#include "Code/ai/DecisionTableStore.h"
#include "Code/ai/EventScriptOrder.h"
#include "Code/ai/PedMind.h"
#include "Code/ai/ScriptTaskStatusTable.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/objects/WeaponData.h"
#include "Code/paths/CarEntryVariantTasks.h"
#include "Code/paths/CarExitTasks.h"
#include "Code/scene/SgFrame.h"
#include "Code/scene/VehicleModelDef.h"
#include "Code/script/MissionCleanupList.h"
#include "Code/script/ScriptResourceList.h"
#include "Code/tasks/AimAndFireTask.h"
#include "Code/tasks/AttackVehicleTasks.h"
#include "Code/tasks/EvadeTasks.h"
#include "Code/tasks/HoldStillTasks.h"
#include "Code/tasks/IkTasks.h"
#include "Code/tasks/PartnerTasks.h"
#include "Code/tasks/ScriptBrainTasks.h"
#include "Code/tasks/TaskLists.h"
#include "Code/tasks/WeaponReactionTasks.h"
#include "Code/vehicles/CarEntity.h"
#include "Code/vehicles/HandlingData.h"
#include "Code/worldfx/ScriptEffectTable.h"
#include "testkit/SceneEngine.h"
#include "tests/Code/peds/PedTestWorld.h"
#include "tests/Code/script/ScriptFixture.h"

namespace {

using scripttest::g_trace;
using testkit::ScriptCode;
using testkit::ScriptFile;
using testkit::ScriptFileLayout;

constexpr uint16_t kSc16TaskVar = 16;   // a result global
constexpr int32_t kSc16TaskCarModel = 400;
constexpr int32_t kSc16TaskEffect = 5;   // the script 2-D effect entry the attractor tests use

// The ped task, attractor, sequence and vehicle repair commands of opcodes 1600 to 1699 over flat ground; the tables
// they change are reset around each test.
class Sc16TaskTest : public scripttest::ScriptFixture, public PedTestWorld {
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
        CModelDefStore::ms_models[kSc16TaskCarModel] = &carDef;
        Ground(2.0f);
    }
    void TearDown() override
    {
        ResetTables();
        CModelDefStore::ms_models[kSc16TaskCarModel] = nullptr;
        ScriptFixture::TearDown();
        TearDownWorld();
    }
    static void ResetTables()
    {
        CScriptTaskListTable::Init();
        CScriptTaskStatusTable::Init();
        CScriptResourceList::Init();
        CMissionCleanupList::Init();
        CScriptEffectTable::entries[kSc16TaskEffect] = CScriptEffectEntry{};
        CScriptEngine::effect2dSlots[kSc16TaskEffect].inUse = 0;
    }

    // Runs `code` (labelled "s") once in a thread of its own; `beforeFrame` runs just before the frame.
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

    CCarEntity* Car(const CVec3& at)
    {
        CCarEntity* v = Keep(new CCarEntity(kSc16TaskCarModel, 1, true));
        v->EnsureMatrix();
        v->SetPosition(at);
        CWorldGrid::AddEntity(v);
        handlings.emplace_back();
        std::memset(&handlings.back(), 0, sizeof(CCarHandling));
        v->handling = &handlings.back();
        return v;
    }
    static int32_t Handle(const CPedEntity* p) { return CEntityPools::PedHandle(p); }
    static int32_t Handle(const CVehicleEntity* v) { return CEntityPools::VehicleHandle(v); }
    static int32_t Handle(const CObjectEntity* o) { return CEntityPools::ObjectHandle(o); }
    // A handle that names no live entity: the slot's flag byte moved on.
    static int32_t Stale(int32_t handle) { return (handle & ~0xFF) | ((handle + 1) & 0xFF); }
    static int32_t Global(uint16_t offset)
    {
        int32_t v;
        std::memcpy(&v, ScriptSpace + offset, 4);
        return v;
    }

    // The task that a script order waiting in the ped's queue carries, or null.
    static const CTask* Ordered(const CPedEntity* ped)
    {
        const auto* order = static_cast<const CEventScriptOrder*>(ped->mind->eventQueue.FindByType(32));
        return order ? order->task : nullptr;
    }
    static bool HasStatusEntry(const CPedEntity* ped, int32_t opcode)
    {
        for (const CScriptTaskStatusEntry& e : CScriptTaskStatusTable::entries)
            if (e.ped == ped && e.commandId == opcode)
                return true;
        return false;
    }

    // A live attractor handle of the script 2-D effect entry the tests use.
    static int32_t AttractorHandle()
    {
        CScriptEngine::effect2dSlots[kSc16TaskEffect].inUse = 1;
        CScriptEffectTable::entries[kSc16TaskEffect].inUse = 1;
        return CScriptEngine::MakeHandle(kSc16TaskEffect, 6);
    }

    CCollisionShape carShape;
    CVehicleModelDef carDef;
    std::deque<CCarHandling> handlings;
    ScriptFile file;
    ScriptFileLayout layout;
};

// Every no-effect command of the block continues the script.
TEST_F(Sc16TaskTest, NoEffectCommandsContinue)
{
    ScriptCode code;
    code.Label("s");
    for (int32_t op : {1610, 1613, 1617, 1625, 1626, 1638, 1647, 1648, 1649, 1653, 1656, 1679, 1692, 1693, 1694,
                       1695, 1696, 1697})
        code.Op(static_cast<uint16_t>(op));
    scripttest::Trace(code, 7);
    Run(code);
    ASSERT_EQ(g_trace.size(), 1u);
    EXPECT_EQ(g_trace[0], 7);
    ExpectNoScriptError();
}

// With ped -1 each task command only adds its task, built with the command's values, as the next step of the open
// sequence; stale targets reach the tasks as none.
TEST_F(Sc16TaskTest, PedMinusOneBuildsSequenceSteps)
{
    CCarEntity* car = Car(CVec3(10.0f, 0.0f, 3.0f));
    CPedEntity* partner = Ped(4, CVec3(0.0f, 5.0f, 3.0f));
    int32_t entry = -1;
    ScriptCode code;
    code.Label("s");
    code.Op(1639).Int(-1).Float(1.0f).Float(2.0f).Float(3.0f).Int(1500);
    code.Op(1640).Int(-1).Float(4.0f).Float(5.0f).Float(6.0f).Int(700);
    code.Op(1650).Int(-1).Int(Stale(Handle(car)));
    code.Op(1651).Int(-1).Float(3.0f).Float(-4.0f).Int(2);
    code.Op(1654).Int(-1).Int(Handle(car));
    code.Op(1655).Int(-1).Int(Handle(partner)).Int(1).Int(1);
    code.Op(1672).Int(-1).Int(5).Int(0).Int(-1);
    code.Op(1607).Int(-1);
    Run(code, false, [&](CScriptThread*) { entry = CScriptTaskListTable::Open(false); });
    ExpectNoScriptError();
    ASSERT_GE(entry, 0);
    CTask* const* steps = CScriptTaskListTable::entries[entry].steps;
    for (int32_t i = 0; i < 8; ++i)
        ASSERT_NE(steps[i], nullptr) << "step " << i;

    ASSERT_EQ(steps[0]->GetTypeId(), 1020);
    const auto* aim = static_cast<const CTaskSimpleAimAndFire*>(steps[0]);
    EXPECT_EQ(aim->targetEntity, nullptr);
    EXPECT_FLOAT_EQ(aim->targetPoint.z, 3.0f);
    EXPECT_EQ(aim->firePattern, 0);
    EXPECT_EQ(aim->burstLength, 500);
    EXPECT_EQ(aim->duration, 1500);

    ASSERT_EQ(steps[1]->GetTypeId(), 1020) << "ped -1 holds no weapon: aim and fire";
    const auto* fire = static_cast<const CTaskSimpleAimAndFire*>(steps[1]);
    EXPECT_FLOAT_EQ(fire->targetPoint.y, 5.0f);
    EXPECT_EQ(fire->firePattern, 3);
    EXPECT_EQ(fire->burstLength, 5);
    EXPECT_EQ(fire->duration, 700);

    ASSERT_EQ(steps[2]->GetTypeId(), 1003);
    const auto* attack = static_cast<const CTaskComplexAttackVehicle*>(steps[2]);
    EXPECT_EQ(attack->vehicle, nullptr) << "a stale vehicle is no target";
    EXPECT_EQ(attack->params[0], 0);
    EXPECT_EQ(attack->params[1], 0);
    EXPECT_EQ(attack->params[2], 0);

    ASSERT_EQ(steps[3]->GetTypeId(), 504);
    const auto* dive = static_cast<const CTaskComplexEvadeDive*>(steps[3]);
    EXPECT_EQ(dive->vehicle, nullptr);
    EXPECT_EQ(dive->lyingTime, 2);
    EXPECT_FLOAT_EQ(dive->direction.x, 0.6f);
    EXPECT_FLOAT_EQ(dive->direction.y, -0.8f);
    EXPECT_FLOAT_EQ(dive->direction.z, 0.0f);
    EXPECT_EQ(dive->turnFirst, 1);

    ASSERT_EQ(steps[4]->GetTypeId(), 720);
    EXPECT_EQ(static_cast<const CTaskComplexShuffleSeats*>(steps[4])->vehicle, car);

    ASSERT_EQ(steps[5]->GetTypeId(), 1204);
    const auto* chat = static_cast<const CTaskComplexChatWithPartner*>(steps[5]);
    EXPECT_EQ(chat->partner, partner);
    EXPECT_STREQ(chat->requesterTag, "COMMAND_TASK_CHAT_WITH_CHAR");
    EXPECT_EQ(chat->leader, 1);
    EXPECT_EQ(chat->conversation, 1);
    EXPECT_EQ(chat->fallback, 1);
    EXPECT_FLOAT_EQ(chat->meetingFraction, 0.5f);

    ASSERT_EQ(steps[6]->GetTypeId(), 1301);
    const auto* flags = static_cast<const CTaskSimpleSetMindFlags*>(steps[6]);
    EXPECT_EQ(flags->values[0], 1);
    EXPECT_EQ(flags->values[1], 0);
    EXPECT_EQ(flags->values[2], 1);

    EXPECT_EQ(steps[7]->GetTypeId(), 270);
}

// 1621 with ped -1 adds a look-at step at the object (bone -1; -1 lasts 20000 ms, -2 999999 ms); with a live ped it
// adds nothing to the open sequence. 1603 sets the sequence's repeat mode; a stale handle changes nothing.
TEST_F(Sc16TaskTest, LookAtObjectStepsAndRepeatMode)
{
    CObjectEntity* object = Object(CVec3(3.0f, 3.0f, 2.0f));
    CPedEntity* ped = Ped(4, CVec3(0.0f, 0.0f, 3.0f));
    // The script engine's start empties the table; the first entry of a thread that is no mission is 0.
    constexpr int32_t entry = 0;
    const int32_t sequence = CScriptEngine::MakeHandle(entry, 4);
    ScriptCode code;
    code.Label("s");
    code.Op(1621).Int(-1).Int(Handle(object)).Int(-1);
    code.Op(1621).Int(-1).Int(Stale(Handle(object))).Int(-2);
    code.Op(1621).Int(Handle(ped)).Int(Handle(object)).Int(3000);
    code.Op(1621).Int(-1).Int(Handle(object)).Int(1234);
    code.Op(1603).Int(sequence).Int(3);
    code.Op(1603).Int(sequence + 0x10000).Int(7);
    int32_t opened = -1;
    Run(code, false, [&](CScriptThread*) { opened = CScriptTaskListTable::Open(false); });
    ASSERT_EQ(opened, entry);
    ExpectNoScriptError();
    const CTaskComplexTaskList& list = CScriptTaskListTable::entries[entry];
    EXPECT_EQ(list.repeatMode, 3);
    const struct {
        int32_t time;
        CWorldEntity* target;
    } expected[] = {{20000, object}, {999999, nullptr}, {1234, object}};
    for (int32_t i = 0; i < 3; ++i) {
        ASSERT_NE(list.steps[i], nullptr) << i;
        ASSERT_EQ(list.steps[i]->GetTypeId(), 269) << i;
        const auto* look = static_cast<const CTaskSimpleTriggerLookAt*>(list.steps[i]);
        EXPECT_EQ(look->time, expected[i].time) << i;
        EXPECT_EQ(look->target, expected[i].target) << i;
        EXPECT_EQ(look->bone, -1) << i;
        EXPECT_FLOAT_EQ(look->speed, 0.25f) << i;
    }
    EXPECT_EQ(list.steps[3], nullptr) << "the live ped's look-at is no step";
}

// With a live ped the task goes to the ped under the command's opcode; 1640 throws when the held weapon's data has
// flag bit 0 and aims and fires otherwise.
TEST_F(Sc16TaskTest, TasksReachThePed)
{
    constexpr int32_t kWeapon = 16;
    const uint32_t savedFlags = CWeaponData::ms_records[kWeapon].flags;
    CCarEntity* car = Car(CVec3(10.0f, 0.0f, 3.0f));
    CPedEntity* attacker = Ped(4, CVec3(0.0f, 0.0f, 3.0f));
    CPedEntity* thrower = Ped(4, CVec3(2.0f, 0.0f, 3.0f));
    CPedEntity* shooter = Ped(4, CVec3(4.0f, 0.0f, 3.0f));
    thrower->weapons[0].weaponType = kWeapon;
    thrower->currentSlot = 0;
    CWeaponData::ms_records[kWeapon].flags = 0x1;
    ScriptCode code;
    code.Label("s");
    code.Op(1650).Int(Handle(attacker)).Int(Handle(car));
    code.Op(1640).Int(Handle(thrower)).Float(1.0f).Float(2.0f).Float(3.0f).Int(-1);
    code.Op(1640).Int(Handle(shooter)).Float(1.0f).Float(2.0f).Float(3.0f).Int(900);
    Run(code);
    CWeaponData::ms_records[kWeapon].flags = savedFlags;
    ExpectNoScriptError();

    const CTask* attack = Ordered(attacker);
    ASSERT_NE(attack, nullptr);
    ASSERT_EQ(attack->GetTypeId(), 1003);
    EXPECT_EQ(static_cast<const CTaskComplexAttackVehicle*>(attack)->vehicle, car);
    EXPECT_TRUE(HasStatusEntry(attacker, 1650));

    const CTask* thrown = Ordered(thrower);
    ASSERT_NE(thrown, nullptr);
    ASSERT_EQ(thrown->GetTypeId(), 1021);
    EXPECT_FLOAT_EQ(static_cast<const CTaskSimpleAimAndThrow*>(thrown)->targetPoint.z, 3.0f);
    EXPECT_TRUE(HasStatusEntry(thrower, 1640));

    const CTask* fired = Ordered(shooter);
    ASSERT_NE(fired, nullptr);
    ASSERT_EQ(fired->GetTypeId(), 1020);
    EXPECT_EQ(static_cast<const CTaskSimpleAimAndFire*>(fired)->firePattern, 3);
    EXPECT_EQ(static_cast<const CTaskSimpleAimAndFire*>(fired)->duration, 900);
}

// With the task pool full a task command gives nothing: the open sequence keeps its steps and the ped gets no order.
TEST_F(Sc16TaskTest, FullTaskPoolGivesNothing)
{
    CCarEntity* car = Car(CVec3(10.0f, 0.0f, 3.0f));
    CPedEntity* ped = Ped(4, CVec3(0.0f, 0.0f, 3.0f));
    car->SetDriver(ped);
    int32_t entry = -1;
    std::vector<void*> blocks;
    ScriptCode code;
    code.Label("s");
    code.Op(1650).Int(-1).Int(Handle(car)).Op(1672).Int(-1).Int(1).Int(1).Int(1);
    code.Op(1650).Int(Handle(ped)).Int(Handle(car)).Op(1675).Int(Handle(car));
    Run(code, false, [&](CScriptThread*) {
        entry = CScriptTaskListTable::Open(false);
        CScriptTaskListTable::entries[entry].AddStep(new CTaskSimpleHoldStill(999999, 1, 0, 8.0f));
        while (void* block = CEntityPools::ms_taskPool->Allocate())
            blocks.push_back(block);
    });
    for (void* block : blocks)
        CEntityPools::ms_taskPool->Release(block);
    ExpectNoScriptError();
    ASSERT_GE(entry, 0);
    const CTaskComplexTaskList& list = CScriptTaskListTable::entries[entry];
    ASSERT_NE(list.steps[0], nullptr);
    EXPECT_EQ(list.steps[0]->GetTypeId(), 203);
    EXPECT_EQ(list.steps[1], nullptr);
    EXPECT_EQ(Ordered(ped), nullptr);
    EXPECT_FALSE(HasStatusEntry(ped, 1650));
    EXPECT_FALSE(HasStatusEntry(ped, 1675));
}

// 1675: the driver leaves at once, the passenger of seat i after i x 500 + 250 ms plus a random 0..499; an empty
// seat is skipped. Each leave order is recorded under 1675.
TEST_F(Sc16TaskTest, OccupantsLeaveWithStaggeredDelays)
{
    for (uint32_t seed : {1u, 2u, 3u, 4u, 5u}) {
        GameRandomSeed(seed);
        CCarEntity* car = Car(CVec3(10.0f * static_cast<float>(seed), 20.0f, 3.0f));
        CPedEntity* driver = Ped(4, CVec3(0.0f, 0.0f, 3.0f));
        CPedEntity* front = Ped(4, CVec3(2.0f, 0.0f, 3.0f));
        CPedEntity* back = Ped(4, CVec3(4.0f, 0.0f, 3.0f));
        car->maxPassengers = 3;
        car->SetDriver(driver);
        ASSERT_TRUE(car->AddPassengerAtSeat(front, 0));
        ASSERT_TRUE(car->AddPassengerAtSeat(back, 1));
        CScriptTaskStatusTable::Init();
        ScriptCode code;
        code.Label("s").Op(1675).Int(Handle(car));
        Run(code);
        ExpectNoScriptError();
        const struct {
            CPedEntity* ped;
            int32_t low, high;
        } expected[] = {{driver, 0, 1}, {front, 250, 750}, {back, 750, 1250}};
        for (const auto& e : expected) {
            const CTask* task = Ordered(e.ped);
            ASSERT_NE(task, nullptr);
            ASSERT_EQ(task->GetTypeId(), 714);
            const int32_t delay = static_cast<const CTaskComplexLeaveAnyCar*>(task)->delay;
            EXPECT_GE(delay, e.low) << "seed " << seed;
            EXPECT_LT(delay, e.high) << "seed " << seed;
            EXPECT_TRUE(HasStatusEntry(e.ped, 1675));
        }
    }
}

TEST_F(Sc16TaskTest, LonePassengerInSeatTwo)
{
    CCarEntity* car = Car(CVec3(10.0f, 0.0f, 3.0f));
    CPedEntity* passenger = Ped(4, CVec3(0.0f, 0.0f, 3.0f));
    car->maxPassengers = 3;
    ASSERT_TRUE(car->AddPassengerAtSeat(passenger, 2));
    ScriptCode code;
    code.Label("s").Op(1675).Int(Handle(car)).Op(1675).Int(Stale(Handle(car)));
    Run(code);
    ExpectNoScriptError();
    const CTask* task = Ordered(passenger);
    ASSERT_NE(task, nullptr);
    ASSERT_EQ(task->GetTypeId(), 714);
    const int32_t delay = static_cast<const CTaskComplexLeaveAnyCar*>(task)->delay;
    EXPECT_GE(delay, 1250);
    EXPECT_LT(delay, 1750);
}

// 1606: -1 while the order to run the sequence still waits in the ped's queue, the step index of the sequence task
// in primary slot 3 once it runs, -1 with that slot empty or a stale ped.
TEST_F(Sc16TaskTest, SequenceProgress)
{
    CPedEntity* waiting = Ped(4, CVec3(0.0f, 0.0f, 3.0f));
    CPedEntity* running = Ped(4, CVec3(2.0f, 0.0f, 3.0f));
    CPedEntity* idle = Ped(4, CVec3(4.0f, 0.0f, 3.0f));
    ScriptCode code;
    code.Label("s");
    for (const CPedEntity* p : {waiting, running, idle})
        code.Op(1606).Int(Handle(p)).Global(kSc16TaskVar).Op(2503).Global(kSc16TaskVar);
    code.Op(1606).Int(Stale(Handle(idle))).Global(kSc16TaskVar).Op(2503).Global(kSc16TaskVar);
    Run(code, false, [&](CScriptThread* t) {
        // Sequence entry 3 of three steps; the running ped is at its third, the waiting one at its second but with
        // a newer order still queued.
        for (int32_t i = 0; i < 3; ++i)
            CScriptTaskListTable::entries[3].AddStep(new CTaskSimpleHoldStill(999999, 1, 0, 8.0f));
        for (CPedEntity* p : {running, waiting}) {
            auto* sequence = new CTaskComplexUseScriptTaskList(3);
            sequence->stepIndex = p == running ? 2 : 1;
            p->mind->taskManager.AssignPrimary(sequence, 3);
            ASSERT_EQ(p->mind->taskManager.GetPrimary(3), sequence);
        }
        t->GivePedTask(Handle(waiting), new CTaskComplexUseScriptTaskList(3), 1560);
    });
    ExpectNoScriptError();
    ASSERT_EQ(g_trace.size(), 4u);
    EXPECT_EQ(g_trace[0], -1);
    EXPECT_EQ(g_trace[1], 2);
    EXPECT_EQ(g_trace[2], -1);
    EXPECT_EQ(g_trace[3], -1);
}

// 1664 fills the four extra places of a live attractor as ped-type entries and ignores a fifth value and stale
// handles; 1602 asks who is first in the attractor's queue.
TEST_F(Sc16TaskTest, AttractorFilterAndQueue)
{
    const int32_t attractor = AttractorHandle();
    CScriptEffectEntry& entry = CScriptEffectTable::entries[kSc16TaskEffect];
    ScriptCode code;
    code.Label("s");
    for (int32_t type : {7, 8, 9, 10, 11})
        code.Op(1664).Int(attractor).Int(type);
    code.Op(1664).Int(attractor + 0x10000).Int(12);
    Run(code);
    ExpectNoScriptError();
    EXPECT_EQ(entry.restricted, 1);
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(entry.modelIds[i], -2) << i;
        EXPECT_EQ(entry.pedTypes[i], 7 + i) << i;
    }

    // The effect as a point attractor with one ped queued at it.
    entry.effect.type = 3;
    std::memset(entry.effect.data, 0, sizeof(entry.effect.data));
    CPedEntity* queued = Ped(4, CVec3(0.0f, 0.0f, 3.0f));
    CPedEntity* other = Ped(4, CVec3(2.0f, 0.0f, 3.0f));
    CAttractorRegistry& registry = CAttractorRegistry::Instance();
    CAttractorPoint* point = registry.Register(queued, &entry.effect, nullptr, 4);
    ASSERT_NE(point, nullptr);
    ASSERT_TRUE(registry.PedArrived(queued, point));
    ASSERT_EQ(registry.FrontPedAt(&entry.effect, nullptr), queued);

    ScriptCode ask;
    ask.Label("s");
    for (int32_t ped : {Handle(queued), Handle(other), -1})
        ask.Op(1602).Int(ped).Int(attractor).Op(2504);
    ask.Op(1602).Int(-1).Int(attractor + 0x10000).Op(2504);
    Run(ask);
    registry.Deregister(queued, point);
    ExpectNoScriptError();
    ASSERT_EQ(g_trace.size(), 4u);
    EXPECT_EQ(g_trace[0], 1);
    EXPECT_EQ(g_trace[1], 0);
    EXPECT_EQ(g_trace[2], 1) << "ped -1: anyone queued";
    EXPECT_EQ(g_trace[3], 0) << "a stale attractor";
}

// 1608 stores the distance's bits as read; 1672 on a live ped sets the mind flags at once and adds nothing to the
// open sequence.
TEST_F(Sc16TaskTest, MindSettings)
{
    CPedEntity* ped = Ped(4, CVec3(0.0f, 0.0f, 3.0f));
    int32_t entry = -1;
    ScriptCode code;
    code.Label("s");
    code.Op(1608).Int(Handle(ped)).Float(12.5f);
    code.Op(1672).Int(Handle(ped)).Int(0).Int(3).Int(1);
    code.Op(1608).Int(Stale(Handle(ped))).Float(99.0f);
    Run(code, false, [&](CScriptThread*) { entry = CScriptTaskListTable::Open(false); });
    ExpectNoScriptError();
    ASSERT_GE(entry, 0);
    EXPECT_FLOAT_EQ(ped->mind->directWalkDistance, 12.5f);
    EXPECT_EQ(ped->mind->behaviourFlags[0], 0);
    EXPECT_EQ(ped->mind->behaviourFlags[2], 1);
    EXPECT_EQ(CScriptTaskListTable::entries[entry].steps[0], nullptr);
    EXPECT_EQ(Ordered(ped), nullptr);
}

// 1663 sets the two-bit headlight override; 1673/1674 remove and repair a door, 1687/1688 a panel, 1689 a tyre.
TEST_F(Sc16TaskTest, VehicleLightsAndRepairs)
{
    CCarEntity* car = Car(CVec3(10.0f, 0.0f, 3.0f));
    car->bombState = 0xE7;
    car->damageState.SetWheelState(2, 1);
    const int32_t h = Handle(car);
    ScriptCode code;
    code.Label("s");
    code.Op(1663).Int(h).Int(6);
    code.Op(1673).Int(h).Int(2).Int(0).Op(1673).Int(h).Int(3).Int(0);
    code.Op(1674).Int(h).Int(3);
    code.Op(1687).Int(h).Int(0).Int(0).Op(1687).Int(h).Int(1).Int(0);
    code.Op(1688).Int(h).Int(1);
    code.Op(1689).Int(h).Int(2);
    code.Op(1673).Int(Stale(h)).Int(0).Int(0).Op(1663).Int(Stale(h)).Int(1);
    Run(code);
    ExpectNoScriptError();
    EXPECT_EQ(car->bombState, (0xE7 & ~0x18) | (2 << 3)) << "mode AND 3 into bits 3-4, the other bits kept";
    EXPECT_EQ(car->damageState.DoorState(2), CVehicleDamageState::kDoorMissing);
    EXPECT_EQ(car->damageState.DoorState(3), 0);
    EXPECT_EQ(car->damageState.DoorState(0), 0);
    EXPECT_EQ(car->damageState.PanelState(0), 3);
    EXPECT_EQ(car->damageState.PanelState(1), 0);
    EXPECT_EQ(car->damageState.WheelState(2), 0);

    ScriptCode off;
    off.Label("s").Op(1663).Int(h).Int(3);
    Run(off);
    EXPECT_EQ(car->bombState & 0x18, 0x18) << "3 is stored as is (the lights read it as their own rule)";
}

// 1623 opens a door fully when the car has its part and the door is not missing.
TEST_F(Sc16TaskTest, DoorOpensFully)
{
    CCarEntity* car = Car(CVec3(10.0f, 0.0f, 3.0f));
    testkit::SceneEngineScope scene;
    SgFrame* frames[2] = {SgFrameCreate(), SgFrameCreate()};
    car->partFrames[10] = frames[0];   // door 2
    car->partFrames[8] = frames[1];    // door 3
    for (CVehicleDoor& d : car->doors)
        d.openAngle = 1.2f;
    car->damageState.SetDoorState(3, CVehicleDamageState::kDoorMissing);
    const int32_t h = Handle(car);
    ScriptCode code;
    code.Label("s").Op(1623).Int(h).Int(2).Op(1623).Int(h).Int(3).Op(1623).Int(h).Int(0).Op(1623).Int(h).Int(6);
    Run(code);
    ExpectNoScriptError();
    EXPECT_FLOAT_EQ(car->doors[2].angle, 1.2f);
    EXPECT_FLOAT_EQ(car->doors[3].angle, 0.0f) << "a missing door stays";
    EXPECT_FLOAT_EQ(car->doors[0].angle, 0.0f) << "no part for the door";
    car->partFrames[10] = car->partFrames[8] = nullptr;
    for (SgFrame* f : frames)
        SgFrameDestroy(f);
}

// 1628 releases a decision table only when no other thread still holds it, and always leaves a mission's cleanup
// list.
TEST_F(Sc16TaskTest, DecisionTableRelease)
{
    CDecisionTableStore& store = CDecisionTableStore::Instance();
    constexpr int32_t kSlot = 16;
    const uint8_t savedInUse = store.slotInUse[kSlot];
    store.slotInUse[kSlot] = 1;
    const int32_t handle = CScriptEngine::MakeHandle(kSlot, 7);
    CScriptThread other;
    ScriptCode code;
    code.Label("s").Op(1628).Int(handle);
    Run(code, true, [&](CScriptThread* t) {
        CScriptResourceList::Add(handle, 3, &other);
        CScriptResourceList::Add(handle, 3, t);
        CMissionCleanupList::Add(handle, CMissionCleanupList::kDecisionTable);
    });
    ExpectNoScriptError();
    EXPECT_EQ(store.slotInUse[kSlot], 1) << "another thread still holds it";
    bool listed = false;
    for (const CMissionCleanupEntry& e : CMissionCleanupList::entries)
        listed = listed || (e.type == CMissionCleanupList::kDecisionTable && e.handle == handle);
    EXPECT_FALSE(listed);

    ScriptCode last;
    last.Label("s").Op(1628).Int(handle);
    Run(last, false, [&](CScriptThread* t) { CScriptResourceList::Add(handle, 3, t); });
    ExpectNoScriptError();
    EXPECT_EQ(store.slotInUse[kSlot], 0);
    store.slotInUse[kSlot] = savedInUse;
}

} // namespace
