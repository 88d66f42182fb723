/*
 * Runs short scripts, assembled in memory, through the script engine and checks what commands 1200
 * to 1299 leave behind. Most tests build a ScriptCode from label "s" and hand it to Run, which
 * closes it, loads it, starts a thread and steps one frame. Results come back in three ways: in
 * g_trace, where opcode 2504 adds the last test's answer as 1 or 0 and 2503 adds a global's
 * integer value; in script globals; or in the engine's own tables and entities. Those tables are
 * shared by all tests, so the fixture resets them before and after each one, and a test puts back
 * other shared state it changes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <deque>
#include <functional>
#include <utility>
#include <vector>

#include "Code/Core/CurrentArea.h"
#include "Code/Core/NameKey.h"
#include "Code/ai/PedMind.h"
#include "Code/ai/ScriptTaskStatusTable.h"
#include "Code/gameplay/OnscreenCounters.h"
#include "Code/gameplay/PickupManager.h"
#include "Code/gameplay/WantedState.h"
#include "Code/hud/RadarMap.h"
#include "Code/hud/ScreenMessages.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/paths/RoadBlocks.h"
#include "Code/paths/RoadNetwork.h"
#include "Code/peds/Outfit.h"
#include "Code/scene/AnimLibrary.h"
#include "Code/scene/VehicleModelDef.h"
#include "Code/script/ScriptResourceList.h"
#include "Code/streaming/ResourceStreamer.h"
#include "Code/tasks/HoldStillTasks.h"
#include "Code/vehicles/CarEntity.h"
#include "Code/vehicles/HandlingData.h"
#include "Code/vehicles/MotorbikeEntity.h"
#include "Code/worldfx/CoronaRegistry.h"
#include "Code/worldfx/EnvironmentCycle.h"
#include "Code/worldfx/Markers.h"
#include "testkit/CoronaRecorder.h"
#include "testkit/RoadAreaWriter.h"
#include "testkit/WorldEffectsLog.h"
#include "tests/Code/paths/RoadFixture.h"
#include "tests/Code/peds/PedTestWorld.h"
#include "tests/Code/script/ScriptFixture.h"

namespace {

using scripttest::FloatOf;
using scripttest::g_trace;
using testkit::ScriptCode;
using testkit::ScriptFile;
using testkit::ScriptFileLayout;

// A byte offset into ScriptSpace, not an index. The longest result list, seven values of 1209,
// runs from 16 to 43, so a new global used beside such results must stay clear of that range.
constexpr uint16_t kSc12Var = 16;   // result globals, 4 bytes apart
constexpr int32_t kSc12CarModel = 400;
constexpr float kSc12Pi = 3.1415927f;

// Commands 1200-1299 over flat ground at height 2, with a car model and the tables the commands change reset
// around each test.
class Sc12Test : public scripttest::ScriptFixture, public PedTestWorld {
protected:
    // The world comes up before the script fixture, and TearDown takes them down in the opposite
    // order.
    void SetUp() override
    {
        SetUpWorld();
        ScriptFixture::SetUp();
        ResetTables();
        // The sphere has to enclose the box: its farthest corner, (1, 2, 1), is about 2.45 from
        // the origin, inside the radius of 2.5. Change the two together.
        carShape.box.Set(CVec3(-1.0f, -2.0f, -0.5f), CVec3(1.0f, 2.0f, 1.0f));
        carShape.sphere.Set(CVec3(0.0f, 0.0f, 0.0f), 2.5f);
        carDef.vehicleType = 0;
        carDef.SetCollision(&carShape, false);
        // The shared model table now points at a member of this fixture, so the entry must be
        // cleared before the fixture goes.
        CModelDefStore::ms_models[kSc12CarModel] = &carDef;
        // Many expected heights follow from this 2: a blip or corona placed at ground level has z
        // 2, and a 2-D locate marker has z 4.
        Ground(2.0f);
    }
    void TearDown() override
    {
        // Entries of these tables hold pointers to threads and peds, so they are emptied while the
        // owners still exist.
        ResetTables();
        // A vehicle leaves the grid before it is deleted, or the grid would keep a pointer to
        // freed memory. The list owns its vehicles: a test that deletes one itself must first take
        // it out of the list.
        for (CVehicleEntity* v : vehicles) {
            CWorldGrid::RemoveEntity(v);
            delete v;
        }
        // Cleared only after the vehicles are gone, since they were built on this model index.
        CModelDefStore::ms_models[kSc12CarModel] = nullptr;
        ScriptFixture::TearDown();
        TearDownWorld();
    }
    // Static and safe to repeat, so a test can also call it between its own cases. It does not
    // cover radar blips, onscreen counters, player records, the maximum wanted level or the extra
    // colour slot; tests that change those restore them themselves.
    static void ResetTables()
    {
        MarkerLog::Clear();
        CRoadBlocks::ClearSlots();
        CRoadNetwork::Init();
        CScriptResourceList::Init();
        CScriptTaskStatusTable::Init();
        // 1 is the resting value: it lets texts enter the brief history, and 1298 returns to it
        // after each use.
        CScriptEngine::printHistory = 1;
        CScriptEngine::helpReserved = 0;
        CScriptEngine::helpOverride = 0;
        CScriptEngine::remoteRunOverDisabled = 0;
        // An override left pending would be taken by the next extra part choice, even in another
        // test.
        CVehicleModelDef::ms_forcedExtras[0] = CVehicleModelDef::kNoForcedExtra;
        CVehicleModelDef::ms_forcedExtras[1] = CVehicleModelDef::kNoForcedExtra;
        // The help text test looks at the first remembered brief, so one left over from an earlier
        // case would pass for a new one.
        std::memset(CScreenMessages::rememberedBriefs, 0, sizeof(CScreenMessages::rememberedBriefs));
        currentArea = 0;
    }

    // Runs `code` (labelled "s") once in a thread of its own; `beforeFrame` runs just before the frame.
    CScriptThread* Run(ScriptCode& code, const std::function<void()>& beforeFrame = {})
    {
        // The ending is added to the caller's own object, so a ScriptCode can be passed here once
        // only. The wait suspends the thread after its commands, which therefore run a single time
        // in the frame below.
        code.Wait(1000).EndThread();
        // Kept in members so that script and layout outlive this call; the next Run replaces both.
        file = Script(code);
        layout = Load(file);
        CScriptThread* t = StartAt(layout, file, "s");
        // Cleared last before the frame, so that the trace holds the results of this run alone,
        // also when a test calls Run in a loop.
        g_trace.clear();
        if (beforeFrame)
            beforeFrame();
        Frame();
        return t;
    }
    // Called at the end of the tests, after stale handles and out-of-range operands have been
    // tried as well: such input must be ignored quietly and not counted as a script error.
    void ExpectNoScriptError() { EXPECT_EQ(CScriptEngine::scriptErrorCount, 0u) << CScriptEngine::lastScriptError; }

    // A car with a handling record of its own whose category byte is given.
    CCarEntity* Car(const CVec3& at, uint8_t categoryByte = 0)
    {
        auto* car = new CCarEntity(kSc12CarModel, 2, true);
        // From here on TearDown removes and deletes the car.
        vehicles.push_back(car);
        car->SetPosition(at);
        CWorldGrid::AddEntity(car);
        handlings.emplace_back();
        std::memset(&handlings.back(), 0, sizeof(CCarHandling));
        // The byte lands in bits 16 to 23 of the flags: 2 becomes 0x20000. All other fields of the
        // record stay 0.
        handlings.back().modelFlags = static_cast<uint32_t>(categoryByte) << 16;
        // With a record for each car, a test can rewrite one car's category through this pointer
        // without touching another car.
        car->handling = &handlings.back();
        return car;
    }
    CObjectEntity* Object(const CVec3& at)
    {
        // Passed to Keep and not added to `vehicles`, so the loop in this class's TearDown leaves
        // it alone.
        CObjectEntity* o = Keep(new CObjectEntity);
        o->SetModelIndexOnly(BoxModel(CVec3(-0.5f, -0.5f, 0.0f), CVec3(0.5f, 0.5f, 1.0f)));
        o->EnsureMatrix();
        o->SetPosition(at);
        CWorldGrid::AddEntity(o);
        return o;
    }
    // Tests add 1 to a handle to get a stale one, which must find no entity although the entity
    // itself is alive.
    static int32_t Handle(const CPedEntity* p) { return CEntityPools::PedHandle(p); }
    static int32_t Handle(const CVehicleEntity* v) { return CEntityPools::VehicleHandle(v); }
    static int32_t Handle(const CObjectEntity* o) { return CEntityPools::ObjectHandle(o); }
    // Copies the four raw bytes as a float, so it suits only globals that hold one; for an integer
    // the bits would be misread. Integer results go through opcode 2503 and g_trace instead.
    static float Global(uint16_t offset)
    {
        float f;
        std::memcpy(&f, ScriptSpace + offset, 4);
        return f;
    }

    // Owned by the fixture.
    std::vector<CVehicleEntity*> vehicles;
    // A deque, because adding at its end never moves earlier records; in a vector, growth would
    // leave the handling pointers of older cars dangling.
    std::deque<CCarHandling> handlings;
    // Declared before `carDef`, which points to it, so the definition is destroyed first and never
    // outlives its shape.
    CCollisionShape carShape;
    CVehicleModelDef carDef;
    ScriptFile file;
    ScriptFileLayout layout;
};

// 1200-1207 compare signed 32-bit values, the variable on either side; the pairs of each form act alike.
TEST_F(Sc12Test, IntegerComparesAreSigned)
{
    // Each pair rules out a wrong comparison. Taken as unsigned, -1 would be greater than 1; 5 and
    // 5 separate the strict forms from those that admit equality; INT32_MAX minus INT32_MIN
    // overflows, so comparing by the sign of a difference would fail.
    struct Case {
        int32_t a, b;
    } cases[] = {{-1, 1}, {1, -1}, {5, 5}, {INT32_MIN, 0}, {INT32_MAX, INT32_MIN}};
    for (const Case& k : cases) {
        ScriptCode code;
        code.Label("s").Op(4).Global(kSc12Var).Int(k.a);
        // The first four commands are strict and the last four admit equality. In each group the
        // variable is the left side in the first two and the right side in the next two.
        code.Op(1200).Global(kSc12Var).Int(k.b).Op(2504).Op(1201).Global(kSc12Var).Int(k.b).Op(2504);
        code.Op(1202).Int(k.b).Global(kSc12Var).Op(2504).Op(1203).Int(k.b).Global(kSc12Var).Op(2504);
        code.Op(1204).Global(kSc12Var).Int(k.b).Op(2504).Op(1205).Global(kSc12Var).Int(k.b).Op(2504);
        code.Op(1206).Int(k.b).Global(kSc12Var).Op(2504).Op(1207).Int(k.b).Global(kSc12Var).Op(2504);
        Run(code);
        // For a = -1 and b = 1 this gives gt 0, lt 1, ge 0, le 1, so the trace must read 0, 0, 1,
        // 1, 0, 0, 1, 1.
        const int32_t gt = k.a > k.b, lt = k.b > k.a, ge = k.a >= k.b, le = k.b >= k.a;
        EXPECT_EQ(g_trace, (std::vector<int32_t>{gt, gt, lt, lt, ge, ge, le, le})) << k.a << " " << k.b;
    }
    ExpectNoScriptError();
}

// 1208 counts slots from 1; a slot outside 1..13 and a stale ped leave the results alone.
TEST_F(Sc12Test, WeaponSlotCountsFromOne)
{
    CPedEntity* ped = Ped(4, CVec3(0.0f, 0.0f, 3.0f));
    // Array index 0 is slot 1 and index 12 is slot 13, so the two filled entries test both ends of
    // the valid range.
    ped->weapons[0].weaponType = 22;
    ped->weapons[0].ammoTotal = 45;
    ped->weapons[12].weaponType = 46;
    ped->weapons[12].ammoTotal = 1;
    struct Case {
        int32_t handle, slot;
        // Weapon type, total ammunition and pickup model, in the order in which the command stores
        // them.
        std::vector<int32_t> expected;
    } cases[] = {
        {Handle(ped), 1, {22, 45, CPickupManager::ModelForWeapon(22)}},
        {Handle(ped), 13, {46, 1, CPickupManager::ModelForWeapon(46)}},
        {Handle(ped), 0, {-7, -7, -7}},
        {Handle(ped), 14, {-7, -7, -7}},
        {Handle(ped) + 1, 1, {-7, -7, -7}},
    };
    for (const Case& k : cases) {
        ScriptCode code;
        code.Label("s");
        // Filled with -7 first, so that a result left alone can be told from one set to 0.
        for (uint16_t i = 0; i < 3; ++i)
            code.Op(4).Global(kSc12Var + 4 * i).Int(-7);
        code.Op(1208).Int(k.handle).Int(k.slot).Global(kSc12Var).Global(kSc12Var + 4).Global(kSc12Var + 8);
        for (uint16_t i = 0; i < 3; ++i)
            code.Op(2503).Global(kSc12Var + 4 * i);
        Run(code);
        EXPECT_EQ(g_trace, k.expected) << "slot " << k.slot;
    }
    ExpectNoScriptError();
}

// 1221 is true once after the camera marked the ped, then false until the flag is raised again; a stale ped is
// false.
TEST_F(Sc12Test, PhotographedIsReportedOnce)
{
    CPedEntity* ped = Ped(4, CVec3(0.0f, 0.0f, 3.0f));
    // Raised by hand in place of a real photograph. The first query finds the flag and lowers it,
    // so the second, in the same frame, already answers 0.
    ped->SetPedFlag(50, true);
    ScriptCode code;
    code.Label("s").Op(1221).Int(Handle(ped)).Op(2504).Op(1221).Int(Handle(ped)).Op(2504);
    code.Op(1221).Int(Handle(ped) + 1).Op(2504);
    Run(code);
    EXPECT_EQ(g_trace, (std::vector<int32_t>{1, 0, 0}));
    EXPECT_FALSE(ped->HasPedFlag(50));
    ExpectNoScriptError();
}

// 1232 stores (heading + 90) degrees in radians wrapped into 0..2 pi; 1233 puts back -1.
TEST_F(Sc12Test, ForcedHeadingIsTurnedAndWrapped)
{
    CCarEntity* car = Car(CVec3(5.0f, 5.0f, 3.0f));
    // 300 + 90 = 390 wraps to 30 degrees. -500 + 90 = -410 is still -50 after one full turn is
    // added and needs a second to reach 310, so a single correction step is not enough.
    struct Case {
        float heading, expected;
    } cases[] = {{-90.0f, 0.0f}, {300.0f, 30.0f * kSc12Pi / 180.0f}, {0.0f, kSc12Pi / 2.0f},
                 {-500.0f, 310.0f * kSc12Pi / 180.0f}};
    for (const Case& k : cases) {
        ScriptCode code;
        code.Label("s").Op(1232).Int(Handle(car)).Float(k.heading);
        Run(code);
        EXPECT_NEAR(car->forcedHeading, k.expected, 1e-4f) << k.heading;
    }
    ScriptCode clear;
    // -1 lies outside the stored range of 0 to 2 pi, so it cannot be mistaken for a heading. The
    // second command has a valid heading but a stale handle, and the -1 must survive it.
    clear.Label("s").Op(1233).Int(Handle(car)).Op(1232).Int(Handle(car) + 1).Float(10.0f);
    Run(clear);
    EXPECT_FLOAT_EQ(car->forcedHeading, -1.0f) << "a stale car changes nothing";
    ExpectNoScriptError();
}

// 1286's overrides are spent by the next vehicle's choices; -2 leaves a choice alone.
TEST_F(Sc12Test, ExtraPartOverridesServeTheNextVehicleOnly)
{
    ScriptCode code;
    // The first operand, 99, is not the car's model 400, yet the override reaches `carDef`: it
    // serves whichever model chooses next.
    code.Label("s").Op(1286).Int(99).Int(3).Int(-2);
    Run(code);
    // Making the choice is what spends the override, so the order of these calls matters: the
    // first answer is 3, and the entry is empty straight after.
    EXPECT_EQ(carDef.ChooseFirstExtra(), 3);
    EXPECT_EQ(CVehicleModelDef::ms_forcedExtras[0], CVehicleModelDef::kNoForcedExtra);
    EXPECT_EQ(CVehicleModelDef::ms_forcedExtras[1], CVehicleModelDef::kNoForcedExtra);
    // Without parts of its own the model's normal choice is none.
    EXPECT_EQ(carDef.ChooseFirstExtra(), -1) << "the override was spent";

    ScriptCode none;
    // Here -1 is a choice in its own right, no part, unlike -2, which sets no override. The first
    // and second choices are spent separately.
    none.Label("s").Op(1286).Int(0).Int(-1).Int(2);
    Run(none);
    EXPECT_EQ(carDef.ChooseFirstExtra(), -1);
    EXPECT_EQ(carDef.ChooseSecondExtra(), 2);
    EXPECT_EQ(carDef.ChooseSecondExtra(), -1);
    ExpectNoScriptError();
}

// 1216 takes the first free of 16 slots, armed, kind made 0 or 1; with all 16 in use it changes nothing; 1217
// frees them all.
TEST_F(Sc12Test, ScriptRoadBlocksFillSixteenSlots)
{
    ScriptCode code;
    // The first six operands are two corner points. The last is the kind, where 7 counts as 1; the
    // second command passes 0, which stays 0.
    code.Label("s").Op(1216).Float(1.0f).Float(2.0f).Float(3.0f).Float(4.0f).Float(5.0f).Float(6.0f).Int(7);
    code.Op(1216).Float(10.0f).Float(0.0f).Float(0.0f).Float(20.0f).Float(0.0f).Float(0.0f).Int(0);
    Run(code);
    const CRoadBlockSlot& first = CRoadBlocks::slots[0];
    EXPECT_EQ(first.used, 1);
    EXPECT_EQ(first.armed, 1);
    EXPECT_EQ(first.kind, 1);
    EXPECT_FLOAT_EQ(first.x1, 1.0f);
    EXPECT_FLOAT_EQ(first.z2, 6.0f);
    EXPECT_EQ(CRoadBlocks::slots[1].kind, 0);
    EXPECT_FLOAT_EQ(CRoadBlocks::slots[1].x2, 20.0f);

    // All slots are marked used by hand, with zero coordinates and unarmed, so any slot the next
    // command overwrote would show x1 = 9 or armed = 1.
    for (CRoadBlockSlot& s : CRoadBlocks::slots)
        s = CRoadBlockSlot{0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1, 0, 0};
    ScriptCode full;
    full.Label("s").Op(1216).Float(9.0f).Float(9.0f).Float(9.0f).Float(9.0f).Float(9.0f).Float(9.0f).Int(1);
    // The traced 5 proves that the thread runs on after the refused command and that all seven
    // operands were consumed.
    scripttest::Trace(full, 5);
    Run(full);
    EXPECT_EQ(g_trace, (std::vector<int32_t>{5}));
    for (const CRoadBlockSlot& s : CRoadBlocks::slots) {
        EXPECT_FLOAT_EQ(s.x1, 0.0f);
        EXPECT_EQ(s.armed, 0);
    }

    ScriptCode clear;
    clear.Label("s").Op(1217);
    Run(clear);
    for (const CRoadBlockSlot& s : CRoadBlocks::slots)
        EXPECT_EQ(s.used, 0);
    ExpectNoScriptError();
}

// 1261 holds a block for each thread that asks; 1263 releases a thread's hold, and the block goes only with the
// last holder. A name that names no block is held by nobody.
TEST_F(Sc12Test, AnimationBlocksAreHeldPerThread)
{
    // Remembered so that the test can later remove exactly the blocks it added, from the end of
    // the library.
    const int32_t blocksBefore = CAnimLibrary::BlockCount();
    const int32_t block = CAnimLibrary::RegisterBlock("sc12blk");
    ASSERT_GE(block, 0);
    ScriptCode code;
    // Both threads take their hold in the first frame. Thread a gives it up in the second, once
    // Wait(0) has passed, while b keeps its hold through Wait(100). The frames counted below
    // depend on these waits.
    code.Label("a").Op(1261).LongText("sc12blk").Op(1261).LongText("nosuchblk").Wait(0);
    code.Op(1263).LongText("sc12blk").Op(1263).LongText("nosuchblk").Wait(1000).EndThread();
    code.Label("b").Op(1261).LongText("sc12blk").Wait(100).Op(1263).LongText("sc12blk").Wait(1000).EndThread();
    code.Label("s").Wait(1000).EndThread();
    file = Script(code);
    layout = Load(file);
    CScriptThread* a = StartAt(layout, file, "a");
    CScriptThread* b = StartAt(layout, file, "b");
    Frame();
    int32_t held = 0;
    // Kind 1 marks animation blocks, the same kind that is passed to IsHeld below.
    for (const CScriptResourceEntry& e : CScriptResourceList::entries)
        if (e.kind == 1) {
            EXPECT_EQ(e.id, block);
            EXPECT_TRUE(e.owner == a || e.owner == b);
            ++held;
        }
    EXPECT_EQ(held, 2) << "one hold per thread, none for the unknown name";
    Frame();
    EXPECT_TRUE(CScriptResourceList::IsHeld(block, 1)) << "the second thread still holds it";
    // Enough frames for Wait(100) in thread b to run out, after which its 1263 drops the last
    // hold.
    for (int32_t i = 0; i < 6; ++i)
        Frame();
    EXPECT_FALSE(CScriptResourceList::IsHeld(block, 1));
    while (CAnimLibrary::BlockCount() > blocksBefore)
        CAnimLibrary::RemoveLastBlock();
    ExpectNoScriptError();
}

// 1262 answers whether the named block is loaded.
TEST_F(Sc12Test, AnimationBlockLoadedTest)
{
    const int32_t blocksBefore = CAnimLibrary::BlockCount();
    const int32_t index = CAnimLibrary::RegisterBlock("sc12ld");
    ASSERT_GE(index, 0);
    CAnimBlock* block = CAnimLibrary::GetBlock(index);
    for (uint8_t loaded : {0, 1}) {
        // The byte is set directly, with no animation data behind it, so only the command's
        // reading of it is tested. The unknown name must answer 0 in both rounds.
        block->loaded = loaded;
        ScriptCode code;
        code.Label("s").Op(1262).LongText("sc12ld").Op(2504).Op(1262).LongText("sc12none").Op(2504);
        Run(code);
        EXPECT_EQ(g_trace, (std::vector<int32_t>{loaded, 0}));
    }
    // Back to unloaded before the block is removed, as nothing was really loaded into it.
    block->loaded = 0;
    while (CAnimLibrary::BlockCount() > blocksBefore)
        CAnimLibrary::RemoveLastBlock();
    ExpectNoScriptError();
}

// The object locate tests: bounds count; each site draws its marker even when the test is false, under an owner
// id of its own.
TEST_F(Sc12Test, ObjectLocateTestsAndTheirMarkers)
{
    CObjectEntity* object = Object(CVec3(10.0f, 10.0f, 5.0f));
    const int32_t h = Handle(object);
    ScriptCode code;
    code.Label("s");
    // Operands are the centre, the half sizes and the marker switch. The object's x of 10 equals 8
    // + 2, so it stands exactly on the bound and counts as inside. With the centre at 7 the bound
    // is 9 and the test fails.
    code.Op(1253).Int(h).Float(8.0f).Float(8.0f).Float(2.0f).Float(2.0f).Int(1).Op(2504);              // edge
    code.Op(1253).Int(h).Float(7.0f).Float(8.0f).Float(2.0f).Float(2.0f).Int(1).Op(2504);              // outside
    // The 3-D form with z from 8 - 2 to 8 + 2, so 6 to 10, while the object is at 5. The next
    // command covers 5 to 7 and holds the object on its lower bound.
    code.Op(1254).Int(h).Float(10.0f).Float(10.0f).Float(8.0f).Float(1.0f).Float(1.0f).Float(2.0f).Int(1)
        .Op(2504);                                                                                       // too low
    code.Op(1254).Int(h).Float(10.0f).Float(10.0f).Float(6.0f).Float(1.0f).Float(1.0f).Float(1.0f).Int(0)
        .Op(2504);
    // These forms take two corners. They are given here with the larger first, so the command has
    // to sort them before it compares.
    code.Op(1257).Int(h).Float(12.0f).Float(12.0f).Float(10.0f).Float(10.0f).Int(0).Op(2504);          // corners
    // The marker goes in the middle of the box: x is (9 + 11) / 2 = 10 and z is (-300 + 6) / 2 =
    // -147, low enough for the ground rule, which gives 2 + 2 = 4.
    code.Op(1258).Int(h).Float(9.0f).Float(9.0f).Float(-300.0f).Float(11.0f).Float(11.0f).Float(6.0f).Int(1)
        .Op(2504);
    code.Op(1257).Int(h + 1).Float(0.0f).Float(0.0f).Float(20.0f).Float(20.0f).Int(0).Op(2504);        // stale
    Run(code);
    EXPECT_EQ(g_trace, (std::vector<int32_t>{1, 0, 0, 1, 1, 1, 0}));
    // Only the first, second, third and sixth commands ask for a marker, so ring 3 belongs to
    // 1258. Two of the four tests were false and still drew theirs.
    ASSERT_EQ(MarkerLog::RingCount(), 4);
    const MarkerLog::Ring* r = MarkerLog::Rings().data();
    EXPECT_FLOAT_EQ(r[0].position.z, 4.0f) << "2-D: 2 above the ground";
    EXPECT_FLOAT_EQ(r[0].halfX, 2.0f);
    EXPECT_NE(r[0].ownerId, r[1].ownerId);
    EXPECT_FLOAT_EQ(r[2].position.z, 8.0f);
    EXPECT_FLOAT_EQ(r[3].position.x, 10.0f);
    EXPECT_FLOAT_EQ(r[3].position.z, 4.0f) << "a middle at or below -100 means 2 above the ground";
    EXPECT_FLOAT_EQ(r[3].halfY, 1.0f);
    ExpectNoScriptError();
}

// 1209: the nearest car node that is neither switched off nor a water node and has such a link longer than the
// minimum; its and the linked node's roadside points and the heading from the linked node to it. Nothing found
// gives zeros and false.
TEST_F(Sc12Test, NearestRoadNodePair)
{
    testkit::RoadNetworkWriter w;
    const int32_t a = w.AddCarNode(0.0f, 0.0f, 2.0f);
    const int32_t b = w.AddCarNode(20.0f, 0.0f, 2.0f);
    // This node is 0.5 from the query point (0.5, 1) and `a` about 1.12, so the search must pass
    // over a nearer node because it is switched off.
    const int32_t off = w.AddCarNode(1.0f, 1.0f, 2.0f, testkit::RoadSpawnRate(15) | testkit::kRoadNodeSwitchedOff);
    const int32_t wet = w.AddCarNode(-1.0f, 1.0f, 2.0f, testkit::RoadSpawnRate(15) | testkit::kRoadNodeWater);
    w.Connect(a, b, 20);
    w.Connect(off, b, 20);
    w.Connect(wet, b, 20);
    // The writer only builds bytes; the search finds nothing until every area it used has been
    // loaded.
    for (int32_t area : w.UsedAreas())
        ASSERT_TRUE(LoadAreaBytes(area, w.BuildArea(area)));
    bool loaded = false;
    // The expected points come from the road network itself, so the test judges which nodes are
    // chosen and in what order, not how the roadside offset is computed.
    const CVec3 pa = CRoadNetwork::RoadsidePoint(CNodeAddress::FromRaw(w.Address(a)), &loaded);
    const CVec3 pb = CRoadNetwork::RoadsidePoint(CNodeAddress::FromRaw(w.Address(b)), &loaded);

    auto query = [&](float minLength, float maxDistance) {
        ScriptCode code;
        code.Label("s").Op(1209).Float(0.5f).Float(1.0f).Float(2.0f).Float(minLength).Float(maxDistance);
        for (uint16_t i = 0; i < 7; ++i)
            code.Global(kSc12Var + 4 * i);
        code.Op(2504);
        Run(code);
    };
    query(5.0f, 100.0f);
    EXPECT_EQ(g_trace, (std::vector<int32_t>{1}));
    // The way from the linked node at x = 20 to the found node at x = 0 runs along negative x,
    // which is heading 90. With the two nodes exchanged the heading would point the opposite way.
    const float expected[7] = {pa.x, pa.y, pa.z, pb.x, pb.y, pb.z, 90.0f};
    for (uint16_t i = 0; i < 7; ++i)
        EXPECT_NEAR(Global(kSc12Var + 4 * i), expected[i], 1e-4f) << i;

    // Each pair fails for one reason: a minimum of 25 exceeds the links' length of 20, and a reach
    // of 0.5 stops short of `a` at about 1.12.
    for (auto [minLength, maxDistance] : {std::pair{25.0f, 100.0f}, std::pair{5.0f, 0.5f}}) {
        query(minLength, maxDistance);
        EXPECT_EQ(g_trace, (std::vector<int32_t>{0}));
        for (uint16_t i = 0; i < 7; ++i)
            EXPECT_EQ(Global(kSc12Var + 4 * i), 0.0f) << i;
    }
    ExpectNoScriptError();
}

// 1235: the n-th nearest car node's roadside point; with no roads loaded the results are 0 and the test false.
TEST_F(Sc12Test, NthNearestRoadsidePoint)
{
    auto query = [&](int32_t n) {
        ScriptCode code;
        code.Label("s").Op(1235).Float(0.0f).Float(0.0f).Float(-100.0f).Int(n).Global(kSc12Var)
            .Global(kSc12Var + 4).Global(kSc12Var + 8).Op(2504);
        Run(code);
    };
    // Must come before the roads are written and loaded, as it relies on the empty network that
    // ResetTables left.
    query(1);
    EXPECT_EQ(g_trace, (std::vector<int32_t>{0}));
    EXPECT_EQ(Global(kSc12Var), 0.0f);

    testkit::RoadNetworkWriter w;
    const int32_t nearNode = w.AddCarNode(3.0f, 0.0f, 2.0f);
    const int32_t farNode = w.AddCarNode(0.0f, 10.0f, 2.0f);
    w.Connect(nearNode, farNode, 10);
    for (int32_t area : w.UsedAreas())
        ASSERT_TRUE(LoadAreaBytes(area, w.BuildArea(area)));
    // The count starts at 1: from the origin, the node 3 away is the first and the node 10 away
    // the second.
    for (auto [n, node] : {std::pair{1, nearNode}, std::pair{2, farNode}}) {
        bool loaded = false;
        const CVec3 p = CRoadNetwork::RoadsidePoint(CNodeAddress::FromRaw(w.Address(node)), &loaded);
        query(n);
        EXPECT_EQ(g_trace, (std::vector<int32_t>{1})) << n;
        EXPECT_FLOAT_EQ(Global(kSc12Var), p.x) << n;
        EXPECT_FLOAT_EQ(Global(kSc12Var + 4), p.y) << n;
        EXPECT_FLOAT_EQ(Global(kSc12Var + 8), p.z) << n;
    }
    ExpectNoScriptError();
}

// 1298 shows a help text unless another thread reserved help without the override; the remember flag decides
// whether it enters the brief history, and it is set again in every case.
TEST_F(Sc12Test, HelpTextFollowsTheReservation)
{
    // In the third row the text is held back although the remember flag is set. The fourth and
    // fifth rows have the same reservation, lifted once by the override and once because the
    // thread itself holds it.
    struct Case {
        uint8_t reserved, override, ownsHelp, remember;
        bool remembered;
    } cases[] = {
        {0, 0, 0, 1, true},
        {0, 0, 0, 0, false},
        {1, 0, 0, 1, false},
        {1, 1, 0, 1, true},
        {1, 0, 1, 1, true},
    };
    for (const Case& k : cases) {
        // Empties the history between cases, or the brief from the first row would still be found
        // in the second.
        ResetTables();
        ScriptCode code;
        // Built by hand and not through Run, because the thread's own flag has to be set after the
        // start and before the first frame.
        code.Label("s").Op(1298).ShortText("SC12HLP").Wait(1000).EndThread();
        file = Script(code);
        layout = Load(file);
        CScriptThread* t = StartAt(layout, file, "s");
        t->commandFlag = k.ownsHelp;
        CScriptEngine::helpReserved = k.reserved;
        CScriptEngine::helpOverride = k.override;
        CScriptEngine::printHistory = k.remember;
        Frame();
        // Eight characters take in the terminator after the seven letters, so a longer key with
        // the same beginning does not match.
        EXPECT_EQ(std::strncmp(CScreenMessages::rememberedBriefs[0].key, "SC12HLP", 8) == 0, k.remembered)
            << int(k.reserved) << int(k.override) << int(k.ownsHelp) << int(k.remember);
        EXPECT_EQ(CScriptEngine::printHistory, 1);
    }
    ExpectNoScriptError();
}

// The switches: each command sets its bit, byte or flag and clears it again.
TEST_F(Sc12Test, SwitchesSetAndClear)
{
    CPedEntity* ped = Ped(4, CVec3(2.0f, 0.0f, 3.0f));
    CCarEntity* car = Car(CVec3(9.0f, 9.0f, 3.0f));
    CObjectEntity* object = Object(CVec3(-5.0f, -5.0f, 3.0f));
    struct Row {
        const char* what;
        uint16_t op;
        int32_t target;
        // Reads the state straight from the entity, so the check does not depend on another script
        // command.
        std::function<bool()> isOn;
    };
    const std::vector<Row> rows = {
        {"1213 vehicle bit 27", 1213, Handle(car), [&] { return ((car->vehicleFlags >> 27) & 1) != 0; }},
        {"1247 vehicle bit 28", 1247, Handle(car), [&] { return ((car->vehicleFlags >> 28) & 1) != 0; }},
        {"1239 fixed in place", 1239, Handle(ped), [&] { return (ped->m_physicalFlags & 0x2000) != 0; }},
        {"1240 drowns", 1240, Handle(ped),
         [&] {
             // The command changes the ped flag and the separate admitsDrowning field together;
             // each reading also checks that they agree.
             EXPECT_EQ(ped->HasPedFlag(52), ped->admitsDrowning != 0);
             return ped->HasPedFlag(52);
         }},
        {"1241 touches", 1241, Handle(object), [&] { return (object->m_physicalFlags & 0x10000000) != 0; }},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // The last 1 sets the switch from a state known to be off, so a switch that happened to be
        // on at the start cannot pass by itself.
        for (int32_t on : {1, 0, 1}) {
            ScriptCode code;
            code.Label("s").Op(r.op).Int(r.target).Int(on);
            Run(code);
            EXPECT_EQ(r.isOn(), on != 0);
        }
    }
    // 1238 keeps the lock as the inverse of its operand.
    for (int32_t on : {0, 1}) {
        ScriptCode code;
        code.Label("s").Op(1238).Int(on);
        Run(code);
        EXPECT_EQ(CScriptEngine::remoteRunOverDisabled, on == 0 ? 1 : 0);
    }
    ScriptCode byte;
    // Only the low byte of the operand is kept: 0x1234 is stored as 0x34.
    byte.Label("s").Op(1248).Int(Handle(car)).Int(0x1234);
    Run(byte);
    EXPECT_EQ(car->scriptFlagByte, 0x34);
    ExpectNoScriptError();
}

// The tests on entity state: the object's script byte, the frozen-until-loaded flag of peds and vehicles, an
// object in water, a ped in a vehicle of handling category 3 or 5.
TEST_F(Sc12Test, EntityStateTests)
{
    CPedEntity* ped = Ped(4, CVec3(2.0f, 0.0f, 3.0f));
    CCarEntity* car = Car(CVec3(9.0f, 9.0f, 3.0f), 2);
    CObjectEntity* object = Object(CVec3(-5.0f, -5.0f, 3.0f));
    object->scriptByte = 1;
    // Set on the ped but not on the car, so 1264 must answer 1 and 1265 must answer 0.
    ped->m_flags |= 0x40000;
    object->m_physicalFlags |= PHYS_IN_WATER;
    ScriptCode code;
    code.Label("s").Op(1242).Int(Handle(object)).Op(2504).Op(1264).Int(Handle(ped)).Op(2504);
    code.Op(1265).Int(Handle(car)).Op(2504).Op(1255).Int(Handle(object)).Op(2504);
    code.Op(1255).Int(Handle(object) + 1).Op(2504).Op(1224).Int(Handle(ped)).Op(2504);
    Run(code);
    // The last two zeros come from the stale object and from 1224 on a ped that is still on foot.
    EXPECT_EQ(g_trace, (std::vector<int32_t>{1, 1, 0, 1, 0, 0}));

    // In a car of category nibble 2 (category 3), 4 (category 5) and 1 (category 2).
    ped->SetVehicle(car);
    // The ped gets both the vehicle pointer and this flag, so that it counts as being inside.
    ped->SetPedFlag(PED_FLAG_IN_VEHICLE, true);
    for (auto [nibble, expected] : {std::pair{2, 1}, std::pair{4, 1}, std::pair{1, 0}}) {
        // Rewrites the car's own handling record in place, so one car serves all three categories.
        car->handling->modelFlags = static_cast<uint32_t>(nibble) << 16;
        ScriptCode inCar;
        inCar.Label("s").Op(1224).Int(Handle(ped)).Op(2504);
        Run(inCar);
        EXPECT_EQ(g_trace, (std::vector<int32_t>{expected})) << nibble;
    }
    // Undone before TearDown deletes the car, so the ped is not left pointing to it.
    ped->SetPedFlag(PED_FLAG_IN_VEHICLE, false);
    ped->SetVehicle(nullptr);
    ExpectNoScriptError();
}

// 1210 sets the velocity along the forward direction (speed / 60); a plain car with helicopter handling has its
// rotor at full spin at once.
TEST_F(Sc12Test, VehicleSpeedAndRotorSpin)
{
    CCarEntity* car = Car(CVec3(0.0f, 0.0f, 3.0f));
    // Turned a quarter circle, so that speed along the car's forward direction can be told from
    // speed along the world's y axis. The 30 passed below becomes 30 / 60 = 0.5.
    car->GetFullMatrix().SetHeadingRotation(kSc12Pi / 2.0f);
    CCarEntity* heli = Car(CVec3(10.0f, 0.0f, 3.0f), 2);
    ScriptCode code;
    // The second car gets speed 0 and must still reach full rotor spin, so the spin does not
    // depend on the speed given.
    code.Label("s").Op(1210).Int(Handle(car)).Float(30.0f).Op(1210).Int(Handle(heli)).Float(0.0f);
    Run(code);
    const CVec3 forward = car->GetFullMatrix().forward;
    EXPECT_NEAR(car->moveSpeed.x, forward.x * 0.5f, 1e-5f);
    EXPECT_NEAR(car->moveSpeed.y, forward.y * 0.5f, 1e-5f);
    EXPECT_FLOAT_EQ(car->rotorSpeed, 0.0f);
    EXPECT_FLOAT_EQ(heli->rotorSpeed, 0.22f);
    ExpectNoScriptError();
}

// 1220 gives the object's offset turned by its matrix plus its position; 1245 the armour truncated; 1289 and 1290
// the 2-D and 3-D distances; 1295 the maximum wanted level.
TEST_F(Sc12Test, ReadOuts)
{
    CObjectEntity* object = Object(CVec3(10.0f, 20.0f, 3.0f));
    object->GetFullMatrix().SetHeadingRotation(kSc12Pi / 2.0f);
    CPedEntity* ped = Ped(4, CVec3(0.0f, 0.0f, 3.0f));
    ped->armour = 37.9f;
    const int32_t savedMaximum = CWantedState::maximumLevel;
    CWantedState::maximumLevel = 4;
    ScriptCode code;
    code.Label("s").Op(1220).Int(Handle(object)).Float(1.0f).Float(0.0f).Float(2.0f).Global(kSc12Var)
        .Global(kSc12Var + 4).Global(kSc12Var + 8);
    // The differences are 3 and 4, so the distance is 5. In the 3-D command they are 2, 3 and 6,
    // and the root of 4 + 9 + 36 is 7.
    code.Op(1289).Float(1.0f).Float(1.0f).Float(4.0f).Float(5.0f).Global(kSc12Var + 12);
    code.Op(1290).Float(0.0f).Float(0.0f).Float(0.0f).Float(2.0f).Float(3.0f).Float(6.0f).Global(kSc12Var + 16);
    // 37.9 has to come back as the integer 37, not 38, which is why it is read through 2503 and
    // not as a float.
    code.Op(1245).Int(Handle(ped)).Global(kSc12Var + 20).Op(2503).Global(kSc12Var + 20);
    code.Op(1295).Global(kSc12Var + 24).Op(2503).Global(kSc12Var + 24);
    Run(code);
    // MultiplyDirection only turns the offset, so the position is added separately. After a
    // quarter turn the offset of 1 along x lies along y, while z is unaffected: 3 + 2 = 5.
    const CVec3 expected = MultiplyDirection(object->GetFullMatrix(), CVec3(1.0f, 0.0f, 2.0f)) +
                           CVec3(10.0f, 20.0f, 3.0f);
    EXPECT_NEAR(Global(kSc12Var), expected.x, 1e-4f);
    EXPECT_NEAR(Global(kSc12Var + 4), expected.y, 1e-4f);
    EXPECT_NEAR(Global(kSc12Var + 8), 5.0f, 1e-4f);
    EXPECT_NEAR(std::fabs(expected.y - 20.0f), 1.0f, 1e-4f) << "the offset was turned";
    EXPECT_FLOAT_EQ(Global(kSc12Var + 12), 5.0f);
    EXPECT_FLOAT_EQ(Global(kSc12Var + 16), 7.0f);
    EXPECT_EQ(g_trace, (std::vector<int32_t>{37, 4}));
    CWantedState::maximumLevel = savedMaximum;
    ExpectNoScriptError();
}

// 1276 hands out the three last stunt runs and clears them.
TEST_F(Sc12Test, StuntRunsAreReadAndCleared)
{
    CPlayerRecord& player = CPlayerRecord::Get(0);
    // All six values differ, so results stored in the wrong order would show.
    player.bestTwoWheelsTime = 2500;
    player.bestTwoWheelsDistance = 40.5f;
    player.bestWheelieTime = 6000;
    player.bestWheelieDistance = 80.0f;
    player.bestStoppieTime = 2100;
    player.bestStoppieDistance = 12.25f;
    ScriptCode code;
    code.Label("s").Op(1276).Int(0);
    for (uint16_t i = 0; i < 6; ++i)
        code.Global(kSc12Var + 4 * i);
    // The results alternate between an integer time and a float distance. The even ones go through
    // the trace, and the odd ones are read as floats below.
    for (uint16_t i = 0; i < 6; i += 2)
        code.Op(2503).Global(kSc12Var + 4 * i);
    Run(code);
    EXPECT_EQ(g_trace, (std::vector<int32_t>{2500, 6000, 2100}));
    EXPECT_FLOAT_EQ(Global(kSc12Var + 4), 40.5f);
    EXPECT_FLOAT_EQ(Global(kSc12Var + 12), 80.0f);
    EXPECT_FLOAT_EQ(Global(kSc12Var + 20), 12.25f);
    EXPECT_EQ(player.bestTwoWheelsTime + player.bestWheelieTime + player.bestStoppieTime, 0u);
    EXPECT_EQ(player.bestTwoWheelsDistance + player.bestWheelieDistance + player.bestStoppieDistance, 0.0f);
    ExpectNoScriptError();
}

// 1278 bursts a car's tyre by its wheel; on a motorbike wheels 2 and 3 are its wheels 0 and 1.
TEST_F(Sc12Test, TyreBurstsByWheel)
{
    CCarEntity* car = Car(CVec3(0.0f, 0.0f, 3.0f));
    // Built by hand because Car makes only cars; it still has to join `vehicles` so that TearDown
    // deletes it.
    auto* bike = new CMotorbikeEntity(kSc12CarModel, 2);
    vehicles.push_back(bike);
    bike->SetPosition(CVec3(10.0f, 0.0f, 3.0f));
    CWorldGrid::AddEntity(bike);
    ScriptCode code;
    // On the bike, wheel 3 becomes tyre 3 - 2 = 1. The check that tyre 0 is whole shows that the
    // number is shifted and not merely cut off.
    code.Label("s").Op(1278).Int(Handle(car)).Int(2).Op(1278).Int(Handle(bike)).Int(3);
    Run(code);
    EXPECT_NE(car->damageState.WheelState(2), 0);
    EXPECT_EQ(car->damageState.WheelState(0), 0);
    EXPECT_EQ(bike->tyreState[0], 0);
    EXPECT_NE(bike->tyreState[1], 0);
    ExpectNoScriptError();
}

// 1280 compares the worn item of a body part with the name's key; a part outside 0..17 is never worn.
TEST_F(Sc12Test, ClothesItemTest)
{
    CPedEntity* player = Ped(0, CVec3(0.0f, 0.0f, 3.0f));
    CPlayerRecord::Get(0).ped = player;
    // The player data and outfit live on this function's stack, while the ped outlasts it. The
    // pointers are therefore cleared at the end, before the locals go.
    CPlayerData data;
    COutfit outfit;
    outfit.Clear();
    // The stored key is made from the lower-case name and the script asks for "JEANS", so the
    // match also shows that letter case is ignored.
    outfit.textureKeys[2] = NameKeyUpperCase("jeans");
    data.outfit = &outfit;
    player->playerData = &data;
    ScriptCode code;
    code.Label("s").Op(1280).Int(0).Int(2).LongText("JEANS").Op(2504).Op(1280).Int(0).Int(3).LongText("jeans")
        .Op(2504);
    // 18 and -1 lie just outside the two ends of the range and must answer false without an access
    // beyond the key table.
    code.Op(1280).Int(0).Int(18).LongText("jeans").Op(2504).Op(1280).Int(0).Int(-1).LongText("jeans").Op(2504);
    Run(code);
    EXPECT_EQ(g_trace, (std::vector<int32_t>{1, 0, 0, 0}));
    player->playerData = nullptr;
    CPlayerRecord::Get(0).ped = nullptr;
    ExpectNoScriptError();
}

// 1230 makes a point blip with its icon on the ground; 1237 a corona owned by the command site; 1271 a counter
// with text in the slot below its number; 1273 and 1274 the extra colours; 1211 the current area; 1259 the crouch
// task; 1294 the object's linked vehicle.
TEST_F(Sc12Test, ServiceCalls)
{
    CCarEntity* car = Car(CVec3(0.0f, 0.0f, 3.0f));
    CObjectEntity* object = Object(CVec3(5.0f, 5.0f, 3.0f));
    CPedEntity* ped = Ped(4, CVec3(-5.0f, 0.0f, 3.0f));
    // Has to exist before the script runs, so that it catches the corona request made during the
    // frame.
    CCoronaRecorder coronas;
    const int32_t savedColourIndex = CEnvironmentCycle::extraHourSlot;
    COnscreenCounters::counters[1] = {};
    ScriptCode code;
    // The height of -100 asks for the ground, so the blip ends up at z = 2. The corona command
    // below uses the same rule.
    code.Label("s").Op(1230).Float(3.0f).Float(4.0f).Float(-100.0f).Int(17).Global(kSc12Var)
        .Op(2503).Global(kSc12Var);
    // The flags operand 0x1FF is wider than a byte on purpose: its low byte, 0xFF, must arrive as
    // the flare type.
    code.Op(1237).Float(1.0f).Float(2.0f).Float(-100.0f).Float(1.5f).Int(3).Int(0x1FF).Int(10).Int(20).Int(30);
    // Counter number 2 goes into slot 1, which was emptied above. The slot keeps the global's byte
    // offset, 16 + 8 = 24, and not its value.
    code.Op(1271).Global(kSc12Var + 8).Int(1).ShortText("SC12CNT").Int(2);
    code.Op(1273).Int(5).Int(1).Op(1211).Int(7).Op(1259).Int(Handle(ped)).Int(1);
    code.Op(1294).Int(Handle(object)).Int(Handle(car));
    Run(code);
    ASSERT_EQ(g_trace.size(), 1u);
    const CBlip* blip = nullptr;
    // The script receives a handle, which has to be turned into an index before the blip table can
    // be read.
    const int32_t index = CRadarMap::GetBlipIndex(g_trace[0]);
    ASSERT_GE(index, 0);
    blip = &CRadarMap::blips[index];
    EXPECT_FLOAT_EQ(blip->position.z, 2.0f);
    EXPECT_EQ(blip->icon, 17);
    // ResetTables does not touch the radar, so the blip is removed here.
    CRadarMap::RemoveBlip(g_trace[0]);

    const std::vector<CCoronaRecorder::CRequest> seen = coronas.Requests();
    ASSERT_EQ(seen.size(), 1u);
    const CCoronaRecorder::CRequest& c = seen[0];
    EXPECT_EQ(c.colour.g, 20);
    EXPECT_EQ(c.colour.a, 255);
    EXPECT_FLOAT_EQ(c.position.z, 2.0f);
    EXPECT_EQ(c.texture, 3);
    EXPECT_FLOAT_EQ(c.size, 1.5f);
    EXPECT_FLOAT_EQ(c.range, 150.0f);
    EXPECT_FLOAT_EQ(c.pullIn, 0.2f);
    EXPECT_EQ(c.flareType, 0xFF) << "the low byte of the flags";
    EXPECT_EQ(c.reflectionType, 1) << "the script-corona mark";
    EXPECT_FLOAT_EQ(c.fadeSpeed, 15.0f);

    EXPECT_EQ(COnscreenCounters::counters[1].variable, static_cast<uint32_t>(kSc12Var + 8));
    EXPECT_EQ(COnscreenCounters::counters[1].displayType, 1);
    COnscreenCounters::counters[1] = {};
    // The script's 5 is stored as 4, as its numbers start at 1.
    EXPECT_EQ(CEnvironmentCycle::extraHourSlot, 4);
    EXPECT_EQ(CEnvironmentCycle::extraActive, 1);
    EXPECT_EQ(currentArea, 7);
    EXPECT_EQ(object->linkedVehicle, car);
    bool crouchGiven = false;
    for (const CScriptTaskStatusEntry& e : CScriptTaskStatusTable::entries)
        crouchGiven = crouchGiven || (e.commandId == 1259 && e.ped == ped);
    EXPECT_TRUE(crouchGiven) << "the task went to the ped under the command's tag";

    ScriptCode clear;
    // A second script, because the extra colours had to be seen active after the first one.
    clear.Label("s").Op(1274).Int(0);
    Run(clear);
    EXPECT_EQ(CEnvironmentCycle::extraActive, 0);
    CEnvironmentCycle::extraHourSlot = savedColourIndex;
    ExpectNoScriptError();
}

// The linked vehicle is forgotten when the vehicle goes.
TEST_F(Sc12Test, LinkedVehicleIsTracked)
{
    CCarEntity* car = Car(CVec3(0.0f, 0.0f, 3.0f));
    CObjectEntity* object = Object(CVec3(5.0f, 5.0f, 3.0f));
    ScriptCode code;
    code.Label("s").Op(1294).Int(Handle(object)).Int(Handle(car));
    Run(code);
    ASSERT_EQ(object->linkedVehicle, car);
    // The test deletes the car itself, so it leaves the list first; otherwise TearDown would
    // delete it again.
    vehicles.pop_back();
    CWorldGrid::RemoveEntity(car);
    delete car;
    // The object's pointer must be emptied by the deletion alone, as no script command runs in
    // between.
    EXPECT_EQ(object->linkedVehicle, nullptr);
    ExpectNoScriptError();
}

// 1249 puts a shut boot back at its closed angle; an open one stays.
TEST_F(Sc12Test, BootAngleReset)
{
    CCarEntity* car = Car(CVec3(0.0f, 0.0f, 3.0f));
    // States 0 and 2 both count as shut; only state 1 keeps the angle. The angle starts at 0.8,
    // well away from the closed 0.1, so a reset cannot be missed.
    for (auto [state, reset] : {std::pair{0, true}, std::pair{2, true}, std::pair{1, false}}) {
        car->damageState.SetDoorState(1, static_cast<uint8_t>(state));
        car->doors[1].closedAngle = 0.1f;
        car->doors[1].angle = 0.8f;
        ScriptCode code;
        code.Label("s").Op(1249).Int(Handle(car));
        Run(code);
        EXPECT_FLOAT_EQ(car->doors[1].angle, reset ? 0.1f : 0.8f) << state;
    }
    ExpectNoScriptError();
}

// The opcodes without an effect read nothing; 1250 reads its two operands; an opcode of the block without a case
// is refused.
TEST_F(Sc12Test, NoEffectOpcodesAndMissingCases)
{
    ScriptCode code;
    // If one of the first eight read an operand, it would swallow the opcode after it, and the 9
    // would not be traced. In the same way, operands that 1250 left unread would be taken for
    // opcodes.
    code.Label("s").Op(1212).Op(1214).Op(1215).Op(1223).Op(1269).Op(1287).Op(1291).Op(1299).Op(1250).Int(1).Int(2);
    scripttest::Trace(code, 9);
    Run(code);
    EXPECT_EQ(g_trace, (std::vector<int32_t>{9}));
    ExpectNoScriptError();
    // The handler is called directly on a zeroed thread that was never started, so its return
    // value can be checked without running a script.
    CScriptThread probe{};
    EXPECT_EQ(probe.HandleOpcodeBlock12(1218), -1);
}

} // namespace
