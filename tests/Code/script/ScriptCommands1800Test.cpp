/*
 * Runs small script programs through the script engine and checks what the commands of opcodes
 * 1800 to 1849 leave behind in peds, vehicles, objects, projectiles and the engine's static
 * tables. A test places its entities in the world, writes a program with ScriptCode and hands it
 * to Run, which loads it, starts a thread at label "s" and runs one frame. Results are then read
 * from the entities, a script global, the steps of an open sequence, or the trace into which
 * opcode 2504 puts the result of the condition before it. Entities live for the whole test, so a
 * later program can rely on what an earlier one did to them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "Code/ai/DecisionTableStore.h"
#include "Code/ai/EventScriptOrder.h"
#include "Code/ai/PedMind.h"
#include "Code/ai/ScriptTaskStatusTable.h"
#include "Code/gameplay/CheatCodes.h"
#include "Code/gameplay/Conversations.h"
#include "Code/objects/BreakableGeometry.h"
#include "Code/objects/BreakingObjectManager.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/objects/ProjectileManager.h"
#include "Code/paths/DriveMissions.h"
#include "Code/paths/SeatChangeTasks.h"
#include "Code/scene/VehicleModelDef.h"
#include "Code/script/ScriptEngine.h"
#include "Code/streaming/ResourceStreamer.h"
#include "Code/tasks/AttackVehicleTasks.h"
#include "Code/tasks/FaceExpressionTasks.h"
#include "Code/tasks/HoldObjectTasks.h"
#include "Code/tasks/PhoneAndGogglesTasks.h"
#include "Code/tasks/TaskLists.h"
#include "Code/vehicles/CarEntity.h"
#include "Code/vehicles/HandlingData.h"
#include "Code/vehicles/HelicopterEntity.h"
#include "Code/vehicles/PlaneEntity.h"
#include "Code/worldfx/Markers.h"
#include "tests/Code/peds/PedTestWorld.h"
#include "tests/Code/script/ScriptFixture.h"
#include "testkit/BreakableWriter.h"
#include "testkit/SceneEngine.h"
#include "testkit/WorldEffectsLog.h"

namespace {

using scripttest::g_trace;
using testkit::ScriptCode;
using testkit::ScriptFile;
using testkit::ScriptFileLayout;

constexpr uint16_t kSc18AVar = 16;   // a result global
// SetUp overwrites the model store's entries for these three ids and TearDown sets them to null,
// so a model registered under one of them elsewhere would be lost.
constexpr int32_t kSc18ACarModel = 400;
constexpr int32_t kSc18AHeliModel = 497;
constexpr int32_t kSc18APlaneModel = 511;
// ResetTables clears this slot and no other, so a test that fills another decision slot must clear
// it itself.
constexpr int32_t kSc18ADecisionSlot = 17;

// The commands of opcodes 1800 to 1849 over flat ground at height 2; the tables they change are reset around each
// test.
class Sc18ACommandsTest : public scripttest::ScriptFixture, public PedTestWorld {
protected:
    // The world is set up before the script fixture and torn down after it, so the script side
    // starts and ends with the world in place.
    void SetUp() override
    {
        SetUpWorld();
        ScriptFixture::SetUp();
        // The farthest corner, (1, 2, 1), lies about 2.45 from the origin, so the sphere of radius
        // 2.5 holds the whole box.
        carShape.box.Set(CVec3(-1.0f, -2.0f, -0.5f), CVec3(1.0f, 2.0f, 1.0f));
        carShape.sphere.Set(CVec3(0.0f, 0.0f, 0.0f), 2.5f);
        carDef.vehicleType = 0;
        carDef.SetCollision(&carShape, false);
        // The three ids share one definition, so the plane and the helicopter carry the car's
        // shape as well.
        for (int32_t model : {kSc18ACarModel, kSc18AHeliModel, kSc18APlaneModel})
            CModelDefStore::ms_models[model] = &carDef;
        Ground(2.0f);
        ResetTables();
    }
    void TearDown() override
    {
        // Sequence steps can point at entities, such as the car in the drive-by step, so the lists
        // are emptied while those entities still exist.
        CScriptTaskListTable::Init();
        CScriptTaskStatusTable::Init();
        ResetTables();
        ScriptFixture::TearDown();
        TearDownWorld();
        // carDef is a member of the fixture and is destroyed with it after each test; a pointer
        // left in the store would dangle. The entries are cleared after TearDownWorld, so the
        // vehicles still have their definition while the world is taken down.
        for (int32_t model : {kSc18ACarModel, kSc18AHeliModel, kSc18APlaneModel})
            CModelDefStore::ms_models[model] = nullptr;
    }
    // Called from both SetUp and TearDown: the tables are static, so a test must neither inherit
    // entries nor leave its own behind.
    static void ResetTables()
    {
        CDecisionTableStore& store = CDecisionTableStore::Instance();
        store.slotInUse[kSc18ADecisionSlot] = 0;
        for (CDecisionTableRow& row : store.slots[kSc18ADecisionSlot].rows)
            row.Clear();
        // -1 marks a free entry in this list.
        for (int32_t& m : CScriptEngine::suppressedModels)
            m = -1;
        CProjectileManager::RemoveAll();
        for (CScriptVehicleWatch& w : CScriptEngine::vehicleWatches)
            w = CScriptVehicleWatch{};
        CCheatCodes::recordedTime = 0;
        CBreakingObjectManager::Shutdown();
    }

    // Runs `code` (labelled "s") once in a thread of its own; with `sequence` a sequence is open while it runs.
    void Run(ScriptCode& code, bool sequence = false)
    {
        // The frame runs the program up to this wait and does not reach EndThread. Because Run
        // appends to `code`, a program is complete once passed in; anything added later would come
        // after the end of the thread.
        code.Wait(1000).EndThread();
        file = Script(code);
        layout = Load(file);
        // Cleared before the start, so a status found afterwards was recorded by this program.
        CScriptTaskStatusTable::Init();
        // With a sequence open, a command whose ped argument is -1 adds its task there as a step.
        // The index is kept for Step, and is -1 when no sequence was asked for.
        sequenceIndex = sequence ? CScriptTaskListTable::Open(false) : -1;
        StartAt(layout, file, "s");
        // Cleared just before the frame, so the trace holds this frame's values and nothing from
        // an earlier program.
        g_trace.clear();
        Frame();
        EXPECT_EQ(CScriptEngine::scriptErrorCount, 0u) << CScriptEngine::lastScriptError;
    }
    // Runs one conditional command and answers its result.
    bool Test(ScriptCode& code)
    {
        // 2504 must follow the condition directly, since it traces the result of the command
        // before it.
        code.Op(2504);
        Run(code);
        // Exactly one traced value is expected; any other number of values answers false.
        return g_trace.size() == 1 && g_trace[0] != 0;
    }
    int32_t ResultVar() const { return CScriptEngine::ReadGlobalInt(kSc18AVar); }

    CVehicleEntity* Car(const CVec3& at)
    {
        CCarEntity* v = Keep(new CCarEntity(kSc18ACarModel, 1, true));
        return Placed(v, at);
    }
    template <class T>
    T* Placed(T* v, const CVec3& at)
    {
        // The position is set before the entity joins the grid, so the grid gets it at its final
        // place. T keeps the concrete class, which lets a test read plane or helicopter fields
        // from the returned pointer.
        v->EnsureMatrix();
        v->SetPosition(at);
        CWorldGrid::AddEntity(v);
        handlings.emplace_back();
        // The vehicle gets a handling record of its own, with every field zero, in place of one
        // from a handling table.
        std::memset(&handlings.back(), 0, sizeof(CCarHandling));
        v->handling = &handlings.back();
        return v;
    }
    // The order waiting in the ped's event queue, or null.
    static CTask* OrderedTask(CPedEntity* ped)
    {
        // The cast is unchecked and relies on 32 being the event type of script orders. The order
        // keeps its task, so a caller may look at the result but must not delete it.
        const auto* order = static_cast<const CEventScriptOrder*>(ped->mind->eventQueue.FindByType(32));
        return order ? order->task : nullptr;
    }
    CTask* Step(int32_t place) const
    {
        // A missing list gives null, and a dynamic_cast of null is null too, so a test stops at
        // its ASSERT instead of crashing.
        const CTaskComplexTaskList* list = CScriptTaskListTable::Entry(sequenceIndex);
        return list ? list->steps[place] : nullptr;
    }
    // The overload, and with it the entity pool, is chosen by the pointer's static type; plane and
    // helicopter pointers convert to the vehicle version.
    static int32_t Handle(const CPedEntity* p) { return CEntityPools::PedHandle(p); }
    static int32_t Handle(const CVehicleEntity* v) { return CEntityPools::VehicleHandle(v); }
    static int32_t Handle(const CObjectEntity* o) { return CEntityPools::ObjectHandle(o); }

    // A deque, because adding at its end leaves references to earlier elements valid. Vehicles
    // keep pointers into it, and a vector would move the records as it grew.
    std::deque<CCarHandling> handlings;
    // Declared before carDef, which refers to it, so it is destroyed after carDef.
    CCollisionShape carShape;
    CVehicleModelDef carDef;
    ScriptFile file;
    ScriptFileLayout layout;
    int32_t sequenceIndex = -1;
};

// The rows of no effect run through without a script error and leave the following command to run.
TEST_F(Sc18ACommandsTest, NoEffectRowsContinue)
{
    ScriptCode code;
    code.Label("s");
    // The opcodes are written without arguments. A command that tried to read one would swallow
    // the opcode after it, and the traced 7 would not come out as expected.
    for (int32_t op : {1809, 1810, 1816, 1819, 1820, 1821, 1824, 1825, 1826, 1829, 1832, 1848, 1849})
        code.Op(static_cast<uint16_t>(op));
    scripttest::Trace(code, 7);
    Run(code);
    EXPECT_EQ(g_trace, std::vector<int32_t>{7});
}

// 1800 empties the event's row; 1801 fills the first empty response with the chances in the order 4, 3, 1, 2 and
// the flags swapped, leaves a full row alone and ignores a stale decision handle.
TEST_F(Sc18ACommandsTest, DecisionResponses)
{
    CDecisionTableStore& store = CDecisionTableStore::Instance();
    // The slot is marked as used by hand, with no table loaded; ResetTables frees it again.
    store.slotInUse[kSc18ADecisionSlot] = 1;
    const int32_t handle = CScriptEngine::MakeHandle(kSc18ADecisionSlot, 7);
    const int32_t event = 9;
    // A reference into the store itself, so the changes made by the script show up here without
    // another lookup.
    CDecisionTableRow& row = store.slots[kSc18ADecisionSlot].rows[store.RowOf(event)];
    const float weights[4] = {10.0f, 20.0f, 30.0f, 40.0f};
    // This gives 1800 something to remove. Were the row not emptied, 200 would stay in entry 0 and
    // the new response 305 would land in entry 1.
    row.AddResponse(200, weights, 1, 1);

    ScriptCode code;
    code.Label("s").Op(1800).Int(handle).Int(event);
    code.Op(1801).Int(handle).Int(event).Int(305).Float(11.9f).Float(22.0f).Float(33.0f).Float(44.0f).Int(1).Int(0);
    Run(code);
    EXPECT_EQ(row.responseTypes[0], 305);
    // The chances go in as 11.9, 22, 33, 44 and are stored as 44, 33, 11, 22. The fraction is cut
    // off, not rounded: 11.9 becomes 11.
    EXPECT_EQ(row.weights[0][0], 44);
    EXPECT_EQ(row.weights[0][1], 33);
    EXPECT_EQ(row.weights[0][2], 11);
    EXPECT_EQ(row.weights[0][3], 22);
    EXPECT_EQ(row.permitted[0][0], 0);   // flag2
    EXPECT_EQ(row.permitted[0][1], 1);   // flag1
    for (int32_t k = 1; k < CDecisionTableRow::kEntries; ++k)
        EXPECT_EQ(row.responseTypes[k], -1);

    // A full row and a stale handle change nothing.
    for (int32_t k = 1; k < CDecisionTableRow::kEntries; ++k)
        row.AddResponse(300 + k, weights, 1, 1);
    // Entry 0 still holds 305 and the loop has added one response for each further entry, so the
    // row is full when it is copied.
    const CDecisionTableRow before = row;
    ScriptCode full;
    full.Label("s").Op(1801).Int(handle).Int(event).Int(99);
    full.Float(1.0f).Float(1.0f).Float(1.0f).Float(1.0f).Int(1).Int(1);
    // Adding 1 << 16 leaves the low 16 bits alone and changes the part above them, which makes the
    // handle stale although its slot is in use. Were it accepted, 1800 would empty the row and the
    // comparison below would fail.
    full.Op(1800).Int(handle + (1 << 16)).Int(event);
    Run(full);
    EXPECT_EQ(std::memcmp(&before, &row, sizeof(row)), 0);
}

// 1802 gives a ped the carry task in secondary slot 4 and records it; inside a sequence it is wrapped in the
// secondary hand-over step. 1847 asks who carries what; 1803 lets the object go.
TEST_F(Sc18ACommandsTest, CarryAndDropObjects)
{
    CPedEntity* ped = Ped(4, CVec3(0.0f, 0.0f, 3.0f));
    CPedEntity* idle = Ped(4, CVec3(3.0f, 0.0f, 3.0f));
    CObjectEntity* box = Object(CVec3(0.0f, 1.0f, 2.0f));
    CObjectEntity* other = Object(CVec3(5.0f, 1.0f, 2.0f));
    ASSERT_NE(ped->mind, nullptr);

    ScriptCode carry;
    carry.Label("s").Op(1802).Int(Handle(ped)).Int(Handle(box)).Float(0.1f).Float(0.2f).Float(0.3f).Int(6).Int(1);
    // The name "NULL" stands for no animation, which is why the task ends up with kNoAnim.
    carry.ShortText("NULL").ShortText("NULL").Int(0);
    Run(carry);
    // The task is found in the ped's task manager right after the frame, not as an order waiting
    // in the event queue like the drive-by.
    const auto* hold = dynamic_cast<CTaskSimpleHoldEntity*>(ped->mind->taskManager.GetSecondary(4));
    ASSERT_NE(hold, nullptr);
    EXPECT_EQ(hold->entity, box);
    EXPECT_EQ(hold->animId, CTaskSimpleHoldEntity::kNoAnim);
    EXPECT_EQ(hold->bone, 6);
    EXPECT_FLOAT_EQ(hold->offset.z, 0.3f);
    // A status of 0 or more means the command is on record for this ped; a negative value would
    // mean it is not.
    EXPECT_EQ(CScriptTaskStatusTable::StatusOf(ped, 1802) >= 0, true);

    struct Case {
        const char* what;
        int32_t ped, object;
        bool expected;
    };
    // -1 on either side matches any ped or any object. The cases depend on the hold from the
    // program above, which lasts from one run to the next.
    for (const Case& c : std::vector<Case>{
             {"the ped holds the object", Handle(ped), Handle(box), true},
             {"the ped holds any object", Handle(ped), -1, true},
             {"not another object", Handle(ped), Handle(other), false},
             {"a ped that holds nothing", Handle(idle), -1, false},
             {"any ped holds the object", -1, Handle(box), true},
             {"no ped holds the other", -1, Handle(other), false},
         }) {
        ScriptCode code;
        code.Label("s").Op(1847).Int(c.ped).Int(c.object);
        EXPECT_EQ(Test(code), c.expected) << c.what;
    }

    ScriptCode drop;
    drop.Label("s").Op(1803).Int(Handle(ped)).Int(0);
    Run(drop);
    // The drop takes the box away from the task, and the task object has to outlive that frame,
    // since `hold` is read again here.
    EXPECT_EQ(hold->entity, nullptr);

    // In a sequence: the step hands the carry task (with a named anim) to secondary slot 4.
    ScriptCode step;
    // Ped -1 means the step is for whoever performs the sequence later. No ped is there to receive
    // the task now, so the step stores it together with the slot it belongs in.
    step.Label("s").Op(1802).Int(-1).Int(Handle(box)).Float(0.0f).Float(0.0f).Float(0.0f).Int(6).Int(1);
    step.ShortText("liftup").ShortText("carry").Int(1);
    Run(step, true);
    const auto* hand = dynamic_cast<CTaskSimpleSetSecondaryTask*>(Step(0));
    ASSERT_NE(hand, nullptr);
    EXPECT_TRUE(hand->give);
    EXPECT_EQ(hand->slot, 4);
    const auto* named = dynamic_cast<CTaskSimpleHoldEntity*>(hand->task);
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(named->animFlags, 16);
}

// The flying orders: missions, altitudes, the heading and the target (a live car before the ped; a stale car gives
// none); a vehicle in a falling spin keeps its mission.
TEST_F(Sc18ACommandsTest, FlyingVehicleOrders)
{
    auto* plane = Placed(Keep(new CPlaneEntity(kSc18APlaneModel, 1)), CVec3(0.0f, 0.0f, 40.0f));
    auto* heli = Placed(Keep(new CHelicopterEntity(kSc18AHeliModel, 1)), CVec3(20.0f, 0.0f, 40.0f));
    CVehicleEntity* car = Car(CVec3(-10.0f, 0.0f, 3.0f));
    CPedEntity* ped = Ped(4, CVec3(-5.0f, 5.0f, 3.0f));

    ScriptCode code;
    // 90 degrees is stored as 1.5707964 radians, in both the wanted and the steering heading. The
    // two values after it go to flightParams 0 and 1.
    code.Label("s").Op(1807).Int(Handle(plane)).Float(90.0f).Float(30.0f).Float(120.0f);
    Run(code);
    EXPECT_EQ(plane->driveState.driveMission, DriveMission::PlaneHeading);
    EXPECT_NEAR(plane->wantedHeading, 1.5707964f, 1e-5f);
    EXPECT_NEAR(plane->steeringHeading, 1.5707964f, 1e-5f);
    EXPECT_FLOAT_EQ(plane->flightParams[0], 30.0f);
    EXPECT_FLOAT_EQ(plane->flightParams[1], 120.0f);

    // Switched off first, so the flag found set below shows that 1808 starts the engine.
    plane->SetVehicleFlag(VehicleFlag::engineOn, false);
    ScriptCode follow;
    // Both a ped and a car are named, and the car becomes the target.
    follow.Label("s").Op(1808).Int(Handle(plane)).Int(Handle(ped)).Int(Handle(car)).Float(25.0f);
    Run(follow);
    EXPECT_EQ(plane->driveState.driveMission, DriveMission::PlaneToEntity);
    EXPECT_EQ(plane->driveState.targetEntity, car);
    EXPECT_TRUE(plane->HasVehicleFlag(VehicleFlag::engineOn));
    EXPECT_FLOAT_EQ(plane->flightParams[0], 25.0f);

    ScriptCode heliOrders;
    // Car -1 means that none is given, so here the ped is taken.
    heliOrders.Label("s").Op(1830).Int(Handle(heli)).Int(Handle(ped)).Int(-1).Float(15.0f);
    Run(heliOrders);
    EXPECT_EQ(heli->driveState.driveMission, DriveMission::HeliFollowEntity);
    EXPECT_EQ(heli->driveState.targetEntity, ped);
    // The program passes no speed; the command itself sets 100.
    EXPECT_EQ(heli->driveState.cruiseSpeed, 100);
    EXPECT_FLOAT_EQ(heli->flightParams[0], 15.0f);

    ScriptCode stale;
    // The car's handle plus 1 no longer names the live car. The ped is valid but is not used in
    // its place, and the target left by 1830 is cleared as well.
    stale.Label("s").Op(1831).Int(Handle(heli)).Int(Handle(ped)).Int(Handle(car) + 1).Float(12.0f);
    Run(stale);
    EXPECT_EQ(heli->driveState.driveMission, DriveMission::HeliToEntity);
    EXPECT_EQ(heli->driveState.targetEntity, nullptr);

    // The spin is set by hand. 1828 must then leave the mission alone and yet store its value 8,
    // while the plane, which is not spinning, takes its new mission in the same program.
    heli->driveState.driveMission = DriveMission::FallingSpinB;
    ScriptCode spin;
    spin.Label("s").Op(1828).Int(Handle(heli)).Int(0).Float(8.0f).Op(1806).Int(Handle(plane)).Int(0).Float(9.0f);
    Run(spin);
    EXPECT_EQ(heli->driveState.driveMission, DriveMission::FallingSpinB);
    EXPECT_FLOAT_EQ(heli->flightParams[0], 8.0f);
    EXPECT_EQ(plane->driveState.driveMission, DriveMission::PlaneChasePlayer);
    EXPECT_FLOAT_EQ(plane->flightParams[0], 9.0f);
    // Both vehicles let go of their targets before the world destroys its entities, in an order
    // this test does not control.
    plane->driveState.SetTargetEntity(nullptr);
    heli->driveState.SetTargetEntity(nullptr);
}

// 1837 and 1838: a projectile inside the rectangle from point 1 to point 2 reaching `width` to the right; the edges
// count, width 0 leaves only the line, and 1838 also needs the height range.
TEST_F(Sc18ACommandsTest, ProjectileInAngledArea)
{
    struct Case {
        const char* what;
        CVec3 at;
        float width;
        bool threeD;
        bool expected;
    };
    // Point 1 (0, 0), point 2 (0, 10): the width reaches to -x (the heading plus a quarter turn).
    for (const Case& c : std::vector<Case>{
             {"exactly on point 1", CVec3(0.0f, 0.0f, 5.0f), 4.0f, false, true},
             {"inside", CVec3(-2.0f, 5.0f, 5.0f), 4.0f, false, true},
             {"on the far corner", CVec3(-4.0f, 10.0f, 5.0f), 4.0f, false, true},
             {"on the other side of the line", CVec3(1.0f, 5.0f, 5.0f), 4.0f, false, false},
             {"beyond point 2", CVec3(-1.0f, 10.5f, 5.0f), 4.0f, false, false},
             {"width 0, on the line", CVec3(0.0f, 6.0f, 5.0f), 0.0f, false, true},
             {"width 0, off the line", CVec3(-0.1f, 6.0f, 5.0f), 0.0f, false, false},
             {"3-D within the heights", CVec3(-1.0f, 5.0f, 5.0f), 4.0f, true, true},
             {"3-D above the heights", CVec3(-1.0f, 5.0f, 9.0f), 4.0f, true, false},
         }) {
        // Each case has a single projectile; one left over from an earlier case could satisfy the
        // area by itself.
        CProjectileManager::RemoveAll();
        ASSERT_TRUE(CProjectileManager::LaunchProjectile(nullptr, 21, nullptr, nullptr, c.at, 0.0f));   // a bomb
        // 1838 takes x, y, z for both points and 1837 takes just x and y. The heights are given as
        // 8 and then 2, and z 5 still counts as inside, so the higher one may come first.
        ScriptCode code;
        if (c.threeD)
            code.Label("s").Op(1838).Float(0.0f).Float(0.0f).Float(8.0f).Float(0.0f).Float(10.0f).Float(2.0f);
        else
            code.Label("s").Op(1837).Float(0.0f).Float(0.0f).Float(0.0f).Float(10.0f);
        code.Float(c.width).Int(1);
        EXPECT_EQ(Test(code), c.expected) << c.what;
    }
    // The 3-D area's rings: round the midpoints of its sides (x -4..0, y 0..10), at the middle of the heights.
    MarkerLog::Clear();
    // The log was cleared because the 3-D cases above may have drawn rings too. The last
    // projectile was placed above the heights, so the ring does not depend on a hit.
    ScriptCode shown;
    shown.Label("s").Op(1838).Float(0.0f).Float(0.0f).Float(8.0f).Float(0.0f).Float(10.0f).Float(2.0f);
    shown.Float(4.0f).Int(1);
    Run(shown);
    ASSERT_EQ(MarkerLog::RingCount(), 1);
    const MarkerLog::Ring& ring = MarkerLog::Rings()[0];
    // The centre is ((-4 + 0) / 2, (0 + 10) / 2, (8 + 2) / 2) = (-2, 5, 5). The half sizes are 2
    // and 5, and the ring takes the 5.
    EXPECT_NEAR(ring.position.x, -2.0f, 1e-5f);
    EXPECT_NEAR(ring.position.y, 5.0f, 1e-5f);
    EXPECT_FLOAT_EQ(ring.position.z, 5.0f);
    EXPECT_NEAR(ring.halfX, 5.0f, 1e-5f);   // the larger half size
    MarkerLog::Clear();

    CProjectileManager::RemoveAll();
    ScriptCode none;
    // The area is the same as before but holds no projectile, so the answer is false.
    none.Label("s").Op(1837).Float(0.0f).Float(0.0f).Float(0.0f).Float(10.0f).Float(4.0f).Int(0);
    EXPECT_FALSE(Test(none));
}

// The suppressed population models: a model is listed once, a full list takes no more, 1843 removes the model and
// the next one added takes its entry, and 1844 empties the list.
TEST_F(Sc18ACommandsTest, SuppressedModels)
{
    ScriptCode add;
    // 10 and 11 take entries 0 and 1, the second 10 is ignored and 12 takes entry 2. Removing 11
    // then leaves -1 in entry 1; the later entries do not move up.
    add.Label("s").Op(1842).Int(10).Op(1842).Int(11).Op(1842).Int(10).Op(1842).Int(12).Op(1843).Int(11);
    Run(add);
    EXPECT_EQ(CScriptEngine::suppressedModels[0], 10);
    EXPECT_EQ(CScriptEngine::suppressedModels[1], -1);
    EXPECT_EQ(CScriptEngine::suppressedModels[2], 12);
    EXPECT_EQ(CScriptEngine::suppressedModels[3], -1);

    ScriptCode full;
    // The numbers expected below need an empty list when this program starts: 100 has to land in
    // entry 0, with 10 and 12 from the first program gone.
    full.Label("s");
    for (int32_t i = 0; i < 40; ++i)
        full.Op(1842).Int(100 + i);
    // The forty models fill the list, so 12 is turned away. Model 105 sits in entry 5 (100 + 5);
    // removing it frees that entry, and 13 moves in.
    full.Op(1842).Int(12).Op(1843).Int(105).Op(1842).Int(13);
    Run(full);
    for (int32_t i = 0; i < 40; ++i)
        EXPECT_EQ(CScriptEngine::suppressedModels[i], i == 5 ? 13 : 100 + i) << i;
    // A model turned away by a full list is forgotten, not added once an entry becomes free.
    EXPECT_FALSE(CScriptEngine::IsModelSuppressed(12));

    ScriptCode clear;
    clear.Label("s").Op(1844);
    Run(clear);
    for (int32_t m : CScriptEngine::suppressedModels)
        EXPECT_EQ(m, -1);
}

// The key tests answer false on this host but for key 83 within 5000 ms of cheat 5 being typed.
TEST_F(Sc18ACommandsTest, CheatKeyWindow)
{
    struct Case {
        const char* what;
        int32_t op, key;
        uint32_t recorded;
        bool expected;
    };
    for (const Case& c : std::vector<Case>{
             {"held, 4999 ms after", 1845, 83, 1, true},
             {"pressed, 4999 ms after", 1846, 83, 1, true},
             {"5000 ms after", 1845, 83, 0, false},
             {"another key", 1845, 84, 1, false},
             {"cheat never typed", 1845, 83, 2, false},
         }) {
        // The frame runs at now + 20: `recorded` picks 4999 ms, 5000 ms or never before it.
        const uint32_t now = 100000 + 20;
        // With `now` at 100020 the recorded time is 95021, 95020 or 0. The first is 4999 ms ago
        // and counts; the second is exactly 5000 ms ago and does not, so the limit itself lies
        // outside the window.
        CCheatCodes::recordedTime = c.recorded == 1 ? now - 4999 : c.recorded == 0 ? now - 5000 : 0;
        // Set again for each case, because the frame moves the clock on by 20 ms.
        CFrameClock::gameTimeMs = 100000;
        ScriptCode code;
        code.Label("s").Op(static_cast<uint16_t>(c.op)).Int(c.key);
        EXPECT_EQ(Test(code), c.expected) << c.what;
    }
}

// Object health, the state test near a point and breaking: a glass pane shatters, anything else flies apart and is
// left at rest, unseen and without collision.
TEST_F(Sc18ACommandsTest, ObjectHealthStateAndBreaking)
{
    CObjectEntity* crate = Object(CVec3(1.0f, 1.0f, 2.0f));
    // The fraction shows how 1822 converts: 512.75 is cut to 512, not rounded to 513.
    crate->health = 512.75f;
    ScriptCode health;
    // The health is read before 1823 changes it, so the global keeps the old value while the crate
    // ends at 300.
    health.Label("s").Op(1822).Int(Handle(crate)).Global(kSc18AVar).Op(1823).Int(Handle(crate)).Int(300);
    Run(health);
    EXPECT_EQ(ResultVar(), 512);
    EXPECT_FLOAT_EQ(crate->health, 300.0f);

    const int32_t model = crate->m_modelIndex;
    struct Case {
        const char* what;
        uint32_t objectFlags;
        uint64_t entityFlags;
        int32_t test1, test2;
        bool expected;
    };
    // The first test value asks about bit 2 of objectFlags (0x4), the second about a crate that is
    // damaged or unseen. A condition that holds but was not asked for gives false, as the second
    // case shows.
    const uint64_t visible = ENTITY_FLAG_VISIBLE | ENTITY_FLAG_USES_COLLISION;
    for (const Case& c : std::vector<Case>{
             {"flag bit 2 asked for", 0x4, visible, 1, 0, true},
             {"flag bit 2 not asked for", 0x4, visible, 0, 1, false},
             {"whole and seen", 0, visible, 1, 1, false},
             {"damaged", 0, visible | ENTITY_FLAG_DAMAGED, 0, 1, true},
             {"unseen", 0, ENTITY_FLAG_USES_COLLISION, 0, 1, true},
         }) {
        crate->objectFlags = c.objectFlags;
        // The visible and damaged bits are cleared before the case's own are put in, so nothing
        // carries over from the previous case.
        crate->m_flags = (crate->m_flags & ~(ENTITY_FLAG_VISIBLE | ENTITY_FLAG_DAMAGED)) | c.entityFlags;
        ScriptCode code;
        // The point lies at height -100 and the crate stands at 2, far more than the radius of 3,
        // yet the crate is found: height plays no part in the distance.
        code.Label("s").Op(1814).Float(1.0f).Float(1.0f).Float(-100.0f).Float(3.0f).Int(model).Int(c.test1).Int(
            c.test2);
        EXPECT_EQ(Test(code), c.expected) << c.what;
    }
    // The last case left the crate unseen; it is made whole and visible again before it is broken.
    crate->objectFlags = 0;
    crate->m_flags |= ENTITY_FLAG_VISIBLE;

    // Static, because the crate keeps the pointer until the world is torn down, after this
    // function's locals are gone.
    static CObjectTuning tuning{};
    tuning.value7 = 1.0f;
    tuning.value14 = 0.5f;
    tuning.value15 = 0.25f;
    crate->tuning = &tuning;
    // The crate is given a speed so that the check at the end can show that breaking stops it.
    crate->moveSpeed = CVec3(1.0f, 0.0f, 0.0f);
    // A crate model of 3 materials and 6 triangles: a hard break throws one piece per triangle.
    testkit::SceneEngineScope engine(true, [] { ASSERT_EQ(CBreakableGeometry::RegisterPlugin(), 1); });
    ASSERT_TRUE(engine.Ok());
    ASSERT_EQ(crate->m_renderObject, nullptr);
    SgAtomic* atomic = testkit::ReadBreakableAtomic(testkit::BreakableMesh::Strip(3, 3));
    ASSERT_NE(atomic, nullptr);
    // The crate takes over the drawable; the command below removes it, so the test does not free
    // it.
    crate->m_renderObject = &atomic->base.object;
    ScriptCode smash;
    smash.Label("s").Op(1827).Int(Handle(crate)).Int(1);
    Run(smash);
    EXPECT_EQ(crate->m_renderObject, nullptr) << "the drawable goes; the pieces keep what they need";
    const CBreakingObject& pieces = CBreakingObjectManager::records[0];
    EXPECT_TRUE(pieces.inUse);
    EXPECT_TRUE(pieces.hard);
    // An ASSERT, so the loop below does not run over pieces that were not made.
    ASSERT_EQ(pieces.pieceCount, 6);
    for (int32_t i = 0; i < pieces.pieceCount; ++i) {
        // value14 is the upward break speed and value15 the spread: 0.5 give or take 0.25, so z
        // lies between 0.25 and 0.75, while x spreads around 0.
        EXPECT_NEAR(pieces.pieces[i].velocity.z, 0.5f, 0.25f) << "the break velocity spread by 0.25";
        EXPECT_NEAR(pieces.pieces[i].velocity.x, 0.0f, 0.25f);
    }
    // One broken object takes one record, however many pieces it has.
    EXPECT_FALSE(CBreakingObjectManager::records[1].inUse);
    // The pieces are dropped while the engine scope is still open; the reset in TearDown would
    // come after it has closed.
    CBreakingObjectManager::Shutdown();
    EXPECT_TRUE(crate->objectFlags & CObjectEntity::kBrokenIntoPieces);
    EXPECT_EQ(crate->m_flags & (ENTITY_FLAG_VISIBLE | ENTITY_FLAG_USES_COLLISION), 0u);
    EXPECT_NE(crate->m_flags & ENTITY_FLAG_AT_REST, 0u);
    EXPECT_TRUE(crate->HasPhys(PHYS_IMMUNE_TO_EXPLOSIONS));
    EXPECT_FLOAT_EQ(crate->moveSpeed.x, 0.0f);
}

// Vehicle flags, the stuck watch, panel damage and the roll about the vehicle's own forward axis.
TEST_F(Sc18ACommandsTest, VehicleSwitchesWatchAndRoll)
{
    CVehicleEntity* car = Car(CVec3(3.0f, 4.0f, 3.0f));
    // A heading other than 0, so the checks below can tell whether the roll keeps it.
    car->SetHeading(0.5f);
    ScriptCode code;
    code.Label("s").Op(1812).Int(Handle(car)).Int(1);
    // After the vehicle come the radius 2.5, the interval 3000, the three warp conditions 1, 0, 1
    // and the node count 3. warpEnabled has no argument of its own; the command turns it on.
    code.Op(1839).Int(Handle(car)).Float(2.5f).Int(3000).Int(1).Int(0).Int(1).Int(3);
    code.Op(1841).Int(Handle(car)).Float(30.0f);
    Run(code);
    EXPECT_EQ(car->scriptFlagWord, 1u << 4);
    const CScriptVehicleWatch& w = CScriptEngine::vehicleWatches[0];
    EXPECT_EQ(w.vehicle, Handle(car));
    EXPECT_EQ(w.interval, 3000u);
    EXPECT_FLOAT_EQ(w.radius, 2.5f);
    EXPECT_EQ(w.warpEnabled, 1);
    EXPECT_EQ(w.warpIfStuck, 1);
    EXPECT_EQ(w.warpIfUpsideDown, 0);
    EXPECT_EQ(w.warpIfFlagged, 1);
    EXPECT_EQ(w.warpNodes, 3);

    const CPlacementMatrix& m = car->GetFullMatrix();
    // For heading h the forward axis is (-sin h, cos h), so this atan2 gives back the 0.5 set
    // above.
    EXPECT_NEAR(std::atan2(-m.forward.x, m.forward.y), 0.5f, 1e-5f);
    EXPECT_NEAR(m.forward.z, 0.0f, 1e-6f);
    // 30 degrees is 0.5235988 radians. Rolling about the forward axis leaves that axis level,
    // brings up.z to about 0.866 and right.z to -0.5, so the right side goes down.
    EXPECT_NEAR(m.up.z, std::cos(0.5235988f), 1e-5f);
    EXPECT_NEAR(m.right.z, -std::sin(0.5235988f), 1e-5f);
    EXPECT_FLOAT_EQ(m.position.x, 3.0f);
    EXPECT_FLOAT_EQ(m.position.y, 4.0f);

    ScriptCode off;
    off.Label("s").Op(1812).Int(Handle(car)).Int(0).Op(1840).Int(Handle(car)).Int(0);
    Run(off);
    EXPECT_EQ(car->scriptFlagWord, 0u);
}

// 1811 gives the drive-by task at the car (or the ped) unless it already shoots at that ped; 1834 and 1835 seat the
// ped at once, and the order's copy of the task keeps that.
TEST_F(Sc18ACommandsTest, ShootFromVehicleAndPlaceInCar)
{
    CPedEntity* ped = Ped(4, CVec3(0.0f, 0.0f, 3.0f));
    CPedEntity* target = Ped(4, CVec3(5.0f, 0.0f, 3.0f));
    CVehicleEntity* car = Car(CVec3(-10.0f, 0.0f, 3.0f));

    ScriptCode shoot;
    // -1 in the third place means no car, so the task is aimed at the ped. The point 1, 2, 3 comes
    // next, then the distance 45, the side mode 4, the right-side switch 1 and the frequency 80.
    shoot.Label("s").Op(1811).Int(Handle(ped)).Int(Handle(target)).Int(-1).Float(1.0f).Float(2.0f).Float(3.0f);
    shoot.Float(45.0f).Int(4).Int(1).Int(80);
    Run(shoot);
    const auto* task = dynamic_cast<const CTaskSimpleShootFromVehicle*>(OrderedTask(ped));
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(task->targetEntity, target);
    EXPECT_EQ(task->frequency, 80);
    EXPECT_EQ(task->sideMode, 4);
    EXPECT_EQ(task->rightSide, 1);
    EXPECT_FLOAT_EQ(task->giveUpDistance, 45.0f);

    ScriptCode atCar;
    // A ped and a car are both given, and the car is the one aimed at.
    atCar.Label("s").Op(1811).Int(-1).Int(Handle(target)).Int(Handle(car)).Float(0.0f).Float(0.0f).Float(0.0f);
    atCar.Float(30.0f).Int(8).Int(0).Int(50);
    Run(atCar, true);
    const auto* step = dynamic_cast<const CTaskSimpleShootFromVehicle*>(Step(0));
    ASSERT_NE(step, nullptr);
    EXPECT_EQ(step->targetEntity, car);

    CPedEntity* driver = Ped(4, CVec3(-8.0f, 3.0f, 3.0f));
    ScriptCode seat;
    seat.Label("s").Op(1834).Int(Handle(driver)).Int(Handle(car));
    Run(seat);
    CEventScriptOrder* order = static_cast<CEventScriptOrder*>(driver->mind->eventQueue.FindByType(32));
    ASSERT_NE(order, nullptr);
    // The copy belongs to the caller, so the test deletes it; the order keeps its own task.
    CTask* copy = order->DuplicateTask();
    auto* place = dynamic_cast<CTaskSimplePlaceInCar*>(copy);
    ASSERT_NE(place, nullptr);
    EXPECT_TRUE(place->warp);
    EXPECT_EQ(place->vehicle, car);
    delete copy;

    ScriptCode passenger;
    // Seat -1 names no particular seat and is stored as door 0.
    passenger.Label("s").Op(1835).Int(-1).Int(Handle(car)).Int(-1);
    Run(passenger, true);
    auto* placePassenger = dynamic_cast<CTaskSimplePlaceInCarAsPassenger*>(Step(0));
    ASSERT_NE(placePassenger, nullptr);
    EXPECT_EQ(placePassenger->door, 0);
    CTask* passengerCopy = placePassenger->Duplicate();
    EXPECT_TRUE(static_cast<CTaskSimplePlaceInCarAsPassenger*>(passengerCopy)->warp);
    delete passengerCopy;
}

// 1815 and 1817 open and close a conversation's set-up, 1818 reads its node name; 1836 switches the streaming around
// the player off for 0 and on again.
TEST_F(Sc18ACommandsTest, ConversationSetUpAndStreamerSwitch)
{
    CPedEntity* ped = Ped(4, CVec3(0.0f, 0.0f, 3.0f));
    ScriptCode open;
    open.Label("s").Op(1815).Int(Handle(ped)).Op(1836).Int(0);
    Run(open);
    EXPECT_EQ(CConversations::building, 1);
    EXPECT_TRUE(CResourceStreamer::IsMapStreamingOff());

    ScriptCode close;
    // 2504 is decoded properly only if 1818 has read both the handle and the text, so the single 0
    // in the trace also shows that its arguments were consumed. Turning the streaming on again
    // matters beyond this test, since ResetTables does not touch that switch.
    close.Label("s").Op(1817).Op(1836).Int(1).Op(1818).Int(Handle(ped)).ShortText("NODE1").Op(2504);
    Run(close);
    EXPECT_EQ(CConversations::building, 0);
    EXPECT_FALSE(CResourceStreamer::IsMapStreamingOff());
    EXPECT_EQ(g_trace, std::vector<int32_t>{0});
}

// 1811 leaves a ped alone that already shoots from its vehicle at that ped; 1833 starts a call and hangs it up once;
// 1804 lets the car be destroyed and blows it up.
TEST_F(Sc18ACommandsTest, RepeatedDriveByPhoneAndBlowUp)
{
    CPedEntity* ped = Ped(4, CVec3(0.0f, 0.0f, 3.0f));
    CPedEntity* target = Ped(4, CVec3(5.0f, 0.0f, 3.0f));
    CPedEntity* other = Ped(4, CVec3(9.0f, 0.0f, 3.0f));
    // Put straight into primary slot 3, so the ped is already shooting when the first program
    // runs.
    ped->mind->taskManager.AssignPrimary(new CTaskSimpleShootFromVehicle(target, nullptr, 50, 8, 0, 30.0f), 3);
    // A new program is built for each call, since Run appends the wait and the thread's end to the
    // one it gets.
    auto driveBy = [&](const CPedEntity* at) {
        ScriptCode code;
        code.Label("s").Op(1811).Int(Handle(ped)).Int(Handle(at)).Int(-1).Float(0.0f).Float(0.0f).Float(0.0f);
        code.Float(30.0f).Int(8).Int(0).Int(50);
        Run(code);
    };
    driveBy(target);
    // No order is queued, so the running task goes on undisturbed; aiming at another ped does
    // bring a new order.
    EXPECT_EQ(OrderedTask(ped), nullptr);
    driveBy(other);
    const auto* task = dynamic_cast<const CTaskSimpleShootFromVehicle*>(OrderedTask(ped));
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(task->targetEntity, other);

    CPedEntity* caller = Ped(4, CVec3(-4.0f, 0.0f, 3.0f));
    ScriptCode call;
    call.Label("s").Op(1833).Int(Handle(caller)).Int(1);
    Run(call);
    const auto* phone = dynamic_cast<const CTaskComplexUseMobilePhone*>(OrderedTask(caller));
    ASSERT_NE(phone, nullptr);
    EXPECT_EQ(phone->talkTime, -1);

    // The call ordered above is still waiting in the event queue, so a running phone task is put
    // in place by hand. The task manager takes it over, and the pointer is kept just to look at
    // it.
    auto* running = new CTaskComplexUseMobilePhone(-1);
    caller->mind->taskManager.AssignPrimary(running, 3);
    ScriptCode hangUp;
    hangUp.Label("s").Op(1833).Int(Handle(caller)).Int(0);
    Run(hangUp);
    EXPECT_EQ(running->hungUp, 1);

    CVehicleEntity* car = Car(CVec3(-10.0f, 0.0f, 3.0f));
    // Damage is switched off first, so finding the flag set afterwards shows that 1804 turns it on
    // itself before the car is wrecked.
    car->SetVehicleFlag(VehicleFlag::canBeDamaged, false);
    ScriptCode blow;
    blow.Label("s").Op(1804).Int(Handle(car));
    Run(blow);
    EXPECT_TRUE(car->HasVehicleFlag(VehicleFlag::canBeDamaged));
    EXPECT_EQ(car->GetStatus(), VEHICLE_STATUS_WRECKED);
}

} // namespace
