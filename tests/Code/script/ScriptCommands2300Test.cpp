/*
 * Runs the script commands of opcodes 2300 to 2399 through the script engine and checks what they
 * leave behind. A test assembles bytecode with ScriptCode, the fixture loads it as a script file
 * and starts a thread at label "s", and a frame then executes it. Results come back along three
 * paths: global variables from kSc23Var on, the trace filled by opcodes 2503 (a value) and 2504
 * (the last condition), and the static state of the engine classes. That static state outlives a
 * single test, so SetUp and TearDown both reset it, and tests that touch more of it tidy up
 * themselves.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "Code/Core/DummyEntity.h"
#include "Code/ai/AttractorRegistry.h"
#include "Code/audio/AudioSystem.h"
#include "Code/camera/GameCamera.h"
#include "Code/gameplay/GarageManager.h"
#include "Code/gameplay/InteriorLinkMarkers.h"
#include "Code/gameplay/PickupManager.h"
#include "Code/gameplay/StatTracker.h"
#include "Code/gameplay/TripSkip.h"
#include "Code/hud/HudDisplay.h"
#include "Code/hud/ScreenMessages.h"
#include "Code/input/ControlPad.h"
#include "Code/objects/ExplosionManager.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/scene/SgStream.h"
#include "Code/scene/VehicleModelDef.h"
#include "Code/script/ScriptEngine.h"
#include "Code/script/StreamedScriptStore.h"
#include "Code/vehicles/AircraftTraffic.h"
#include "Code/vehicles/CarEntity.h"
#include "Code/vehicles/HandlingData.h"
#include "Code/worldfx/FxCore.h"
#include "Code/worldfx/FxSystem.h"
#include "Code/worldfx/PostProcessing.h"
#include "Code/worldfx/WaterSurface.h"
#include "tests/Code/peds/PedTestWorld.h"
#include "tests/Code/script/ScriptFixture.h"
#include "testkit/ExplosionLog.h"
#include "testkit/FxTestEffects.h"
#include "testkit/WaterFileWriter.h"

namespace {

using scripttest::FloatOf;
using scripttest::g_trace;
using testkit::ScriptCode;
using testkit::ScriptFile;
using testkit::ScriptFileLayout;

// A byte offset into the script globals, not an index. Results lie 4 bytes apart, so result 0 is
// at 16, result 1 at 20 and result 2 at 24.
constexpr uint16_t kSc23Var = 16;   // the first of the result globals
constexpr int32_t kSc23CarModel = 401;

// The commands of opcodes 2300 to 2399 over flat ground at height 2.
class Sc23CommandsTest : public scripttest::ScriptFixture, public PedTestWorld {
protected:
    std::unique_ptr<testkit::FxTestEffects> effects;
    // The world comes up before the script fixture, and TearDown takes them down in the opposite
    // order.
    void SetUp() override
    {
        SetUpWorld();
        ScriptFixture::SetUp();
        // The far corner (1, 2, 1) lies sqrt(6), about 2.45, from the centre, so the sphere of
        // radius 2.5 set next encloses the whole box. Keep that true if either is changed.
        carShape.box.Set(CVec3(-1.0f, -2.0f, -0.5f), CVec3(1.0f, 2.0f, 1.0f));
        carShape.sphere.Set(CVec3(0.0f, 0.0f, 0.0f), 2.5f);
        carDef.vehicleType = 0;
        carDef.SetCollision(&carShape, false);
        // The model table gets the address of a fixture member. TearDown has to clear the slot
        // again, or the table would point into a destroyed fixture.
        CModelDefStore::ms_models[kSc23CarModel] = &carDef;
        Ground(2.0f);
        CGameCamera::ResetScriptedMoves();
        CStreamedScriptStore::Init();
        CPickupManager::Init();
        // A copy by value, because the pickup test overwrites the special models. TearDown puts it
        // back before it initialises the pickups again.
        savedModels = CPickupManager::ms_models;
        CStatTracker::Init();
        CTripSkip::state = CTripSkip::kNone;
        CPostProcessing::Reset();
        CScriptEngine::InitTextLinesAndDrawItems();
        effects = std::make_unique<testkit::FxTestEffects>(testkit::FxTestEffects::PreCreatedNames(), &folders);
        // A failed ASSERT returns from SetUp at once, so the pre-created effects are not made from
        // an effect set that did not load.
        ASSERT_TRUE(effects->Ok());
        testkit::FxTestEffects::MakePreCreated();
    }
    void TearDown() override
    {
        // The effects go first, while the world and the script fixture are still up.
        effects.reset();
        CGameCamera::ResetScriptedMoves();
        CGameCamera::inCinematicSequence = false;
        CStreamedScriptStore::Init();
        CPickupManager::ms_models = savedModels;
        CPickupManager::Init();
        CStatTracker::Init();
        CTripSkip::Cancel(0);
        CPostProcessing::Reset();
        CScriptEngine::InitTextLinesAndDrawItems();
        CScriptEngine::messagePositionSet = 0;
        testkit::ClearWater();
        // Message records hold a raw text pointer. Clearing them keeps a text set by one test from
        // showing up as a displayed message in the next.
        CScreenMessages::briefs[0] = CScreenMessage{};
        CScreenMessages::bigMessages[3][0] = CScreenMessage{};
        // The mission audio slots can hold the address of a ped's position, so they are dropped
        // before the world that holds the ped is torn down.
        CAudioSystem::script.Reset();
        ScriptFixture::TearDown();
        TearDownWorld();
        CModelDefStore::ms_models[kSc23CarModel] = nullptr;
    }

    // Runs `code` (labelled "s") once in a thread of its own, then lets the scripts run `frames` more frames.
    void Run(ScriptCode& code, int32_t frames = 0)
    {
        // This appends to the caller's object. Running the same ScriptCode twice adds a second
        // Wait and EndThread behind the first EndThread, where the thread no longer gets, so
        // repeated runs behave alike.
        code.Wait(1000).EndThread();
        file = Script(code);
        layout = Load(file);
        StartAt(layout, file, "s");
        // Cleared after loading and before the first frame, so the trace holds values from this
        // run alone.
        g_trace.clear();
        Frame();
        for (int32_t i = 0; i < frames; ++i)
            Frame();
        EXPECT_EQ(CScriptEngine::scriptErrorCount, 0u) << CScriptEngine::lastScriptError;
    }
    // Runs one conditional command and answers its result.
    bool Test(ScriptCode& code)
    {
        // Opcode 2504 writes the outcome of the condition before it to the trace. It is appended
        // here, so callers pass the conditional command without it.
        code.Op(2504);
        Run(code);
        // Exactly one entry is required. An empty trace or one with extra entries also answers
        // false, so a code passed here must not trace anything itself.
        return g_trace.size() == 1 && g_trace[0] != 0;
    }
    static int32_t Result(int32_t i) { return CScriptEngine::ReadGlobalInt(kSc23Var + 4u * static_cast<uint32_t>(i)); }
    // Globals are raw 32-bit cells; a float result is the same bits read as a float, not a
    // converted integer.
    static float FloatResult(int32_t i) { return FloatOf(Result(i)); }
    static uint16_t Var(int32_t i) { return static_cast<uint16_t>(kSc23Var + 4 * i); }

    CCarEntity* Car(const CVec3& at)
    {
        CCarEntity* v = Keep(new CCarEntity(kSc23CarModel, 1, true));
        v->EnsureMatrix();
        v->SetPosition(at);
        CWorldGrid::AddEntity(v);
        // The cars keep raw pointers to these entries. A deque leaves existing elements in place
        // when it grows at the end, whereas a vector could move them and leave earlier cars with
        // dangling handling pointers.
        handlings.emplace_back();
        std::memset(&handlings.back(), 0, sizeof(CCarHandling));
        v->handling = &handlings.back();
        return v;
    }
    static int32_t Handle(const CPedEntity* p) { return CEntityPools::PedHandle(p); }
    static int32_t Handle(const CVehicleEntity* v) { return CEntityPools::VehicleHandle(v); }
    static int32_t Handle(const CObjectEntity* o) { return CEntityPools::ObjectHandle(o); }

    CCollisionShape carShape;
    CVehicleModelDef carDef;
    std::deque<CCarHandling> handlings;
    CPickupSpecialModels savedModels;
    ScriptFile file;
    ScriptFileLayout layout;
};

TEST_F(Sc23CommandsTest, ObjectLastDamageWeaponAgainstWeaponGroups)
{
    struct Case {
        int32_t lastWeapon;
        int32_t operand;
        bool expected;
    };
    // Operands 56 and 57 stand for groups of weapon ids: 15 satisfies 56 but 16 does not, and 0,
    // 45, 51 and 52 satisfy 57 but 46 does not. An operand such as 31 is matched against that one
    // id. The value 255 belongs to neither group; it is also what 2304 leaves behind.
    const Case cases[] = {
        {46, 57, false}, {51, 57, true}, {52, 57, true}, {45, 57, true}, {0, 57, true},
        {15, 56, true},  {16, 56, false}, {255, 57, false}, {255, 56, false}, {31, 31, true}, {31, 30, false},
    };
    CObjectEntity* object = Object(CVec3(3.0f, 0.0f, 2.0f));
    for (const Case& c : cases) {
        object->lastDamageWeapon = static_cast<uint8_t>(c.lastWeapon);
        ScriptCode code;
        code.Label("s").Op(2303).Int(Handle(object)).Int(c.operand);
        EXPECT_EQ(Test(code), c.expected) << c.lastWeapon << " against " << c.operand;
    }

    // Damage to a breakable object records the weapon; 2304 forgets it.
    object->m_flags |= ENTITY_FLAG_USES_COLLISION;
    object->breakKind = 1;
    object->TakeDamage(nullptr, CVec3(), nullptr, 51, 10.0f);
    EXPECT_EQ(object->lastDamageWeapon, 51);
    ScriptCode forget;
    // Both commands run in one script, so the test in 2303 already sees the weapon forgotten by
    // 2304. Without 2304 the stored 51 would satisfy operand 57.
    forget.Label("s").Op(2304).Int(Handle(object)).Op(2303).Int(Handle(object)).Int(57);
    EXPECT_FALSE(Test(forget));
    EXPECT_EQ(object->lastDamageWeapon, 255);

    ScriptCode stale;
    // A handle off by one does not name the object. The condition is false, 2304 is passed over,
    // and Run still expects no script error.
    stale.Label("s").Op(2303).Int(Handle(object) + 1).Int(51).Op(2304).Int(Handle(object) + 1);
    EXPECT_FALSE(Test(stale));
}

TEST_F(Sc23CommandsTest, ObjectPlacementMassAndFlags)
{
    CObjectEntity* object = Object(CVec3(3.0f, 0.0f, 2.0f));
    // Made from a dummy placed elsewhere and turned a quarter.
    std::unique_ptr<CDummyEntity> dummy(new CDummyEntity);
    // The matrix must exist before the next line dereferences m_matrix.
    dummy->EnsureMatrix();
    dummy->m_matrix->SetHeadingRotation(1.5707964f);
    dummy->SetPosition(CVec3(7.0f, 8.0f, 2.5f));
    object->SetSourceDummy(dummy.get());
    object->objectFlags = CObjectEntity::kMovedFromPlacement;
    ScriptCode code;
    // The setters run before their getters in the same script: 2310 stores 250 and 2311 reads it
    // into global 16, 2312 stores 90 and 2313 reads it into global 20.
    code.Label("s")
        .Op(2309).Int(Handle(object)).Int(1)
        .Op(2310).Int(Handle(object)).Float(250.0f)
        .Op(2312).Int(Handle(object)).Float(90.0f)
        .Op(2311).Int(Handle(object)).Global(Var(0))
        .Op(2313).Int(Handle(object)).Global(Var(1))
        .Op(2326).Int(Handle(object)).Int(1);
    Run(code);
    EXPECT_EQ(object->GetPosition(), CVec3(7.0f, 8.0f, 2.5f));
    EXPECT_NEAR(object->GetHeading(), 1.5707964f, 1e-5f) << "with the placement's rotation";
    // The mask 0x0c is bits 2 and 3. Bit 2 is also one of the two at-rest bits, which is why the
    // flags are lowered again before the motion test below.
    EXPECT_EQ(object->m_flags & 0x0cull, 0x0cull);
    EXPECT_EQ(object->objectFlags, 1u << 18) << "back at its placement; bit 18 set";
    EXPECT_EQ(FloatResult(0), 250.0f);
    EXPECT_EQ(FloatResult(1), 90.0f);

    // Not at rest (bits 2 and 18 of the entity flags clear) after the flags are lowered and the object woken.
    object->moveSpeed = CVec3(1.0f, 0.0f, 0.0f);
    ScriptCode off;
    off.Label("s").Op(2309).Int(Handle(object)).Int(0).Op(2326).Int(Handle(object)).Int(0);
    Run(off);
    EXPECT_EQ(object->moveSpeed, CVec3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(object->objectFlags, 0u);
    // The speed was just checked to be zero, so the true answer that follows comes from the
    // cleared flag bits and not from actual movement.
    object->m_flags &= ~ENTITY_FLAG_AT_REST_MASK;
    ScriptCode moving;
    moving.Label("s").Op(2395).Int(Handle(object));
    EXPECT_TRUE(Test(moving));
    // Bit 18 alone is enough to count as at rest; bit 2 stays clear here.
    object->m_flags |= 1ull << 18;
    ScriptCode resting;
    resting.Label("s").Op(2395).Int(Handle(object));
    EXPECT_FALSE(Test(resting));
}

TEST_F(Sc23CommandsTest, CameraPathsRunHoldAndReset)
{
    // Path A over 1000 ms from (0, 0, 10) to (10, 0, 10), path B over 500 ms, the zoom path over 400 ms.
    ScriptCode start;
    // For both path commands the operands are the start point, the end point, the duration in
    // milliseconds as a float, and whether to ease. The zoom command takes a from and a to value
    // in place of the points. 2351 turns on the hold of path A.
    start.Label("s")
        .Op(2336).Float(0.0f).Float(0.0f).Float(10.0f).Float(10.0f).Float(0.0f).Float(10.0f).Float(1000.0f).Int(0)
        .Op(2358).Float(1.0f).Float(1.0f).Float(1.0f).Float(3.0f).Float(3.0f).Float(3.0f).Float(500.0f).Int(1)
        .Op(2338).Float(70.0f).Float(30.0f).Float(400.0f).Int(0)
        .Op(2351).Int(1);
    Run(start);
    // Read after the run, yet equal to the start time the command stored, so the clock does not
    // move between the script's turn and the end of the frame.
    const float begin = static_cast<float>(CFrameClock::gameTimeMs);
    EXPECT_EQ(CGameCamera::positionMoveStart, begin);
    EXPECT_EQ(CGameCamera::positionMoveEnd, begin + 1000.0f);
    EXPECT_EQ(CGameCamera::lookAtMoveEnd, begin + 500.0f);
    EXPECT_TRUE(CGameCamera::lookAtMoveEase);
    EXPECT_FALSE(CGameCamera::positionMoveEase);
    EXPECT_EQ(CGameCamera::fovMoveFrom, 70.0f);
    EXPECT_EQ(CGameCamera::fovMoveTo, 30.0f);
    EXPECT_TRUE(CGameCamera::positionMoveHold);

    // Half way along path A on the clock; the zoom path is linear too.
    CFrameClock::gameTimeMs = static_cast<uint32_t>(begin) + 200;
    // After 200 of 1000 ms x is 0 + 0.2 * 10 = 2. The zoom is 200 of 400 ms along, so it is 70 +
    // 0.5 * (30 - 70) = 50.
    CGameCamera::ProcessPositionMove();
    CGameCamera::ProcessFovMove();
    EXPECT_NEAR(CGameCamera::positionMoveValue.x, 2.0f, 1e-4f);
    EXPECT_NEAR(CGameCamera::fovMoveValue, 50.0f, 1e-4f);

    // At 520 ms path B has ended and path A runs; the end tests say so.
    CFrameClock::gameTimeMs = static_cast<uint32_t>(begin) + 500;
    ScriptCode tests;
    // 2355 asks about path A, which lasts 1000 ms and gives 0; 2356 asks about path B, which
    // lasted 500 ms and gives 1. A 2504 after each condition keeps both answers in order.
    tests.Label("s").Op(2355).Op(2504).Op(2356).Op(2504);
    Run(tests);
    EXPECT_EQ(g_trace, (std::vector<int32_t>{0, 1}));

    // After its end path A stays active through its hold at its last value, path B does not.
    CFrameClock::gameTimeMs = static_cast<uint32_t>(begin) + 1000;
    CGameCamera::ProcessPositionMove();
    CFrameClock::gameTimeMs = static_cast<uint32_t>(begin) + 1500;
    // Both active flags are lowered by hand, so a flag that is up afterwards was raised by the
    // Process calls at 1500 ms. Path A raises its flag because of its hold; path B has none.
    CGameCamera::positionMoveActive = CGameCamera::lookAtMoveActive = false;
    CGameCamera::ProcessPositionMove();
    CGameCamera::ProcessLookAtMove();
    EXPECT_TRUE(CGameCamera::positionMoveActive);
    EXPECT_FALSE(CGameCamera::lookAtMoveActive);
    EXPECT_NEAR(CGameCamera::positionMoveValue.x, 10.0f, 1e-3f);

    ScriptCode reset;
    // After the reset 2356 answers 0, though it answered 1 before: a cleared path, with its times
    // at -1, does not count as one that has ended.
    reset.Label("s").Op(2341).Op(2356).Op(2504);
    Run(reset);
    EXPECT_EQ(g_trace, std::vector<int32_t>{0});
    EXPECT_EQ(CGameCamera::positionMoveStart, -1.0f);
    EXPECT_EQ(CGameCamera::lookAtMoveEnd, -1.0f);
    EXPECT_EQ(CGameCamera::fovMoveTo, 0.0f);
    EXPECT_FALSE(CGameCamera::positionMoveActive);
}

TEST_F(Sc23CommandsTest, CameraHoldAndRefocusSwitches)
{
    ScriptCode code;
    // The operand 7 shows that a nonzero value other than 1 also switches a hold on.
    code.Label("s").Op(2352).Int(1).Op(2353).Int(7).Op(2365).Int(1);
    Run(code);
    EXPECT_TRUE(CGameCamera::lookAtMoveHold);
    EXPECT_TRUE(CGameCamera::fovMoveHold);
    EXPECT_TRUE(CGameCamera::inCinematicSequence);
    ScriptCode off;
    off.Label("s").Op(2352).Int(0).Op(2353).Int(0).Op(2365).Int(0);
    Run(off);
    EXPECT_FALSE(CGameCamera::lookAtMoveHold);
    EXPECT_FALSE(CGameCamera::fovMoveHold);
    EXPECT_FALSE(CGameCamera::inCinematicSequence);
}

// Loads `bytes` into a store slot through a memory stream. The vector is taken by value and lives
// until the return, so the stream's pointer into it stays valid for the whole load. If the stream
// cannot be opened the load is not attempted and the answer is false.
bool Sc23LoadStreamed(int32_t slot, std::vector<uint8_t> bytes)
{
    SgMemoryArg arg{bytes.data(), static_cast<uint32_t>(bytes.size())};
    SgStream stream;
    return SgStreamInit(&stream, 0, SG_STREAM_MEMORY, SG_STREAM_READ, &arg) &&
           CStreamedScriptStore::LoadFromStream(&stream, slot);
}

TEST_F(Sc23CommandsTest, StreamedScriptStartsWithItsArguments)
{
    // Directory entry 0 is slot 0; its script traces its first two locals.
    CStreamedScriptStore::AddName("tracer");
    ScriptCode s;
    s.Op(2503).Local(0).Op(2503).Local(1).EndThread();
    std::vector<uint8_t> bytes = s.RelocatableBytes();
    // Pads the script with zeros to 64 bytes, the size given for it in the directory entry below.
    bytes.resize(64);

    ScriptCode code;
    code.Label("s")
        .Op(2342).Int(0).Global(Var(0))
        .Op(2323).Int(0).Int(41).Float(2.5f).End()
        .Op(2503).Int(7);
    // The steps of Run are written out here because the directory must be filled in before Load,
    // and the streamed bytes must be in their slot before the thread starts.
    file = Script(code.Wait(1000).EndThread());
    file.largestStreamedSize = 64;
    file.streamed = {{"TRACER", 0, 64}};
    layout = Load(file);
    ASSERT_TRUE(Sc23LoadStreamed(0, bytes));
    StartAt(layout, file, "s");
    g_trace.clear();
    // Two frames give both the starting thread and the script it starts a turn. The 7 comes first
    // in the trace, so 2323 carries on with the next command instead of running the new script on
    // the spot.
    Frame();
    Frame();
    EXPECT_EQ(CScriptEngine::scriptErrorCount, 0u) << CScriptEngine::lastScriptError;
    EXPECT_EQ(Result(0), 0) << "no user before the start";
    ASSERT_EQ(g_trace.size(), 3u);
    EXPECT_EQ(g_trace[0], 7);
    EXPECT_EQ(g_trace[1], 41);
    EXPECT_EQ(FloatOf(g_trace[2]), 2.5f);

    // Not loaded: no thread, the arguments are read and dropped and the next command runs.
    CStreamedScriptStore::Free(0);
    ScriptCode unloaded;
    unloaded.Label("s").Op(2323).Int(0).Int(41).Int(42).End().Op(2503).Int(8);
    // The extra frame matches the two frames above: a thread started by mistake would have had
    // time to add to the trace.
    Run(unloaded, 1);
    EXPECT_EQ(g_trace, std::vector<int32_t>{8});
}

TEST_F(Sc23CommandsTest, WaterHeightOrNone)
{
    ScriptCode code;
    code.Label("s")
        .Op(2350).Float(1.0f).Float(2.0f).Int(1).Global(Var(0))
        .Op(2350).Float(1.0f).Float(2.0f).Int(0).Global(Var(1));
    Run(code);
    // Without water both forms of the command store -1000, so a script can tell "no water" from a
    // height. The second run finds flat water and gets its level with either value of the third
    // operand.
    EXPECT_EQ(FloatResult(0), -1000.0f);
    EXPECT_EQ(FloatResult(1), -1000.0f);
    testkit::SetFlatWater(4.5f);
    Run(code);
    EXPECT_EQ(FloatResult(0), 4.5f);
    EXPECT_EQ(FloatResult(1), 4.5f);
}

TEST_F(Sc23CommandsTest, CollectablePickupsCountInTheirStatistics)
{
    const int32_t model = BoxModel(CVec3(-0.2f, -0.2f, 0.0f), CVec3(0.2f, 0.2f, 0.4f));
    // The three kinds share one box model, so the model check below holds for each of them.
    // TearDown restores the real table.
    CPickupManager::ms_models.camerapickup = model;
    CPickupManager::ms_models.horseshoe = model;
    CPickupManager::ms_models.oyster = model;
    ScriptCode code;
    code.Label("s")
        .Op(2392).Float(4.0f).Float(5.0f).Float(-100.0f).Global(Var(0))
        .Op(2393).Float(6.0f).Float(5.0f).Float(8.0f).Global(Var(1))
        .Op(2394).Float(8.0f).Float(5.0f).Float(9.0f).Global(Var(2));
    Run(code);
    struct Expected {
        uint8_t kind;
        CVec3 at;
        int32_t stat;
    };
    // In the order of the commands. The height -100 asks for the ground: 2.0 plus 0.5 gives 2.5.
    // The heights 8 and 9 are kept as given. Each statistic reads 1 after one pickup of its sort.
    const Expected expected[] = {{20, CVec3(4.0f, 5.0f, 2.5f), 232}, {3, CVec3(6.0f, 5.0f, 8.0f), 242},
                                 {3, CVec3(8.0f, 5.0f, 9.0f), 244}};
    for (int32_t i = 0; i < 3; ++i) {
        // The command returns a handle and not an index. It resolves to a negative number when it
        // names no pickup, so this is asserted before the array is read.
        const int32_t slot = CPickupManager::ResolveHandle(Result(i));
        ASSERT_GE(slot, 0) << i;
        const CPickup& p = CPickupManager::ms_pickups[slot];
        EXPECT_EQ(p.kind, expected[i].kind) << i;
        EXPECT_EQ(p.model, model) << i;
        EXPECT_EQ(p.GetPosition(), expected[i].at) << i;
        EXPECT_EQ(CStatTracker::ReadValue(expected[i].stat), 1.0f) << i;
    }

    // The pickup's 16-bit quantity; a stale handle changes nothing.
    const int32_t first = Result(0), second = Result(1);
    ScriptCode quantity;
    // 300 does not fit in 8 bits, so it would come back changed from a byte field. Adding 0x10000
    // leaves the low 16 bits of the handle alone and alters the upper half, which is enough to
    // make it stale.
    quantity.Label("s").Op(2378).Int(first).Int(300).Op(2378).Int(second + 0x10000).Int(9);
    Run(quantity);
    EXPECT_EQ(CPickupManager::ms_pickups[CPickupManager::ResolveHandle(first)].rate, 300);
    EXPECT_EQ(CPickupManager::ms_pickups[CPickupManager::ResolveHandle(second)].rate, 0);
}

TEST_F(Sc23CommandsTest, RecruitLevelFromStanding)
{
    // The values sit on both sides of the steps, and a step belongs to the higher level: 9.9 gives
    // 0 and 10 gives 2, 159 gives 3 and 160 gives 4, 799 gives 6 and 800 gives 7. The first step
    // goes straight from 0 to 2.
    const std::pair<float, int32_t> cases[] = {{0.0f, 0},   {5.0f, 0},   {9.9f, 0},   {10.0f, 2},  {59.0f, 2},
                                               {60.0f, 3},  {159.0f, 3}, {160.0f, 4}, {330.0f, 5}, {540.0f, 6},
                                               {799.0f, 6}, {800.0f, 7}, {5000.0f, 7}};
    for (const auto& [standing, level] : cases) {
        CStatTracker::WriteValue(64, standing);
        ScriptCode code;
        code.Label("s").Op(2390).Global(Var(0));
        Run(code);
        EXPECT_EQ(Result(0), level) << standing;
    }
}

TEST_F(Sc23CommandsTest, TripSkipOfferAndCancel)
{
    // The test starts in the middle of a skip, with the skip's own pad bit and an unrelated bit
    // 0x4 set. A new offer must end that skip and release its bit while leaving 0x4 to whoever set
    // it.
    CControlPad::ForPlayer(0)->disableFlags = CTripSkip::kPadSkipBit | 0x4;
    CTripSkip::state = CTripSkip::kSkipping;
    ScriptCode code;
    code.Label("s").Op(2384).Float(100.0f).Float(200.0f).Float(10.0f).Float(90.0f);
    Run(code);
    EXPECT_EQ(CTripSkip::state, CTripSkip::kOffered);
    EXPECT_EQ(CTripSkip::destination, CVec3(100.0f, 200.0f, 10.0f));
    EXPECT_EQ(CTripSkip::heading, 90.0f);
    EXPECT_EQ(CTripSkip::requiredVehicle, nullptr);
    EXPECT_EQ(CTripSkip::noFade, 0);
    EXPECT_EQ(CTripSkip::startTime, static_cast<int32_t>(CFrameClock::gameTimeMs));
    EXPECT_EQ(CControlPad::ForPlayer(0)->disableFlags, 0x4) << "the skip's pad bit is released";

    ScriptCode cancel;
    cancel.Label("s").Op(2385);
    Run(cancel);
    EXPECT_EQ(CTripSkip::state, CTripSkip::kNone);
}

TEST_F(Sc23CommandsTest, GarageFlagByName)
{
    // Starting from an empty manager makes the garage added next entry 0.
    CGarageManager::Init();
    CGarageManager::AddGarage(19, "Alpha", 0, 0.0f, 0.0f, 0.0f, 10.0f, 0.0f, 0.0f, 10.0f, 4.0f);
    CGarage& alpha = CGarageManager::ms_garages[0];
    alpha.flags = 0x01;
    ScriptCode code;
    // The name matches in any case, and the flag is bit 7: 0x01 | 0x80 = 0x81. The second command
    // names no garage; its 0 would have lowered the bit again had it reached this one.
    code.Label("s").Op(2362).ShortText("ALPHA").Int(1).Op(2362).ShortText("nothing").Int(0);
    Run(code);
    EXPECT_EQ(alpha.flags, 0x81);
    ScriptCode clear;
    clear.Label("s").Op(2362).ShortText("alpha").Int(0);
    Run(clear);
    EXPECT_EQ(alpha.flags, 0x01);
    // TearDown does not touch the garages, so the test empties them itself for those that follow.
    CGarageManager::Shutdown();
    CGarageManager::Init();
}

TEST_F(Sc23CommandsTest, LabelPanelDrawItem)
{
    ScriptCode code;
    code.Label("s")
        .Op(2359).Float(100.0f).Float(50.0f).Float(200.0f).Float(80.0f).ShortText("TITLE1").Int(12)
        .Op(2359).Float(0.0f).Float(0.0f).Float(10.0f).Float(10.0f).ShortText("dummy").Int(3);
    Run(code);
    ASSERT_EQ(CScriptEngine::drawItemCount, 2);
    const CScriptDrawItem& item = CScriptEngine::drawItems[0];
    EXPECT_EQ(item.kind, 2);
    EXPECT_EQ(item.sprite, -1);
    // Reads exactly six characters, so the check does not depend on a terminator after the label.
    EXPECT_EQ(std::string(item.label1, 6), "TITLE1");
    EXPECT_EQ(item.colour.r, 0);
    EXPECT_EQ(item.colour.a, 190);
    EXPECT_EQ(item.style2, 12);
    // TransformRect43 changes its arguments in place, and the expected rectangle is worked out
    // with the same function the item relies on. The item stores corners, so y2 is compared with y
    // + h and not with the height.
    float x = 100.0f, y = 50.0f, w = 200.0f, h = 80.0f;
    CScriptEngine::TransformRect43(&x, &y, &w, &h);
    EXPECT_FLOAT_EQ(item.x1, x);
    EXPECT_FLOAT_EQ(item.y2, y + h);
    EXPECT_EQ(CScriptEngine::drawItems[1].label1[0], 0) << "DUMMY in any case is no text";

    // A full queue takes nothing more; the operands are still read.
    CScriptEngine::drawItemCount = CScriptEngine::kDrawItemCount;
    ScriptCode full;
    full.Label("s")
        .Op(2359).Float(1.0f).Float(1.0f).Float(1.0f).Float(1.0f).ShortText("TITLE1").Int(1)
        .Op(2503).Int(5);
    file = Script(full.Wait(1000).EndThread());
    layout = Load(file);
    StartAt(layout, file, "s");
    // Filled again after loading and just before the frame, so the queue is full when the command
    // runs, whatever loading did to the count. This is why the steps of Run are written out. The 5
    // can reach the trace only if the command stepped over all its operands.
    CScriptEngine::drawItemCount = CScriptEngine::kDrawItemCount;
    g_trace.clear();
    Frame();
    EXPECT_EQ(g_trace, std::vector<int32_t>{5});
}

TEST_F(Sc23CommandsTest, VehicleFlagsAndDoors)
{
    CCarEntity* car = Car(CVec3(5.0f, 0.0f, 3.0f));
    const int32_t h = Handle(car);
    car->vehicleFlags = 0;
    ScriptCode code;
    code.Label("s").Op(2328).Int(h).Int(1).Op(2329).Int(h).Int(1).Op(2391).Int(h).Int(1);
    Run(code);
    // The assignment to 0 above and the comparison of the whole word show that no other bit
    // changes.
    EXPECT_EQ(car->vehicleFlags, (1ull << 4) | (1ull << 6) | (1ull << 50));

    // Bit 41 keeps bit 4 clear.
    car->vehicleFlags = (1ull << 41) | (1ull << 4);
    ScriptCode locked;
    locked.Label("s").Op(2328).Int(h).Int(1).Op(2329).Int(h).Int(0);
    Run(locked);
    // Bit 4 was set beforehand, so this shows it being cleared and not merely left unset.
    EXPECT_EQ(car->vehicleFlags, 1ull << 41);

    car->doors[2].openAngle = 1.0f;
    car->extraSwingPart.openAngle = 2.0f;
    car->flightPower = 1.0f;
    ScriptCode doors;
    // Door ids 6 and 7 both reach extraSwingPart: 0.25 is written through 6 and read through 7.
    // The amount is a fraction of the full opening, so 0.25 comes back although openAngle is 2.0.
    // The negative amount comes last, and the state 3 set by the first command must survive it.
    doors.Label("s")
        .Op(2398).Int(h).Int(2).Int(3).Float(0.5f)
        .Op(2398).Int(h).Int(6).Int(1).Float(0.25f)
        .Op(2399).Int(h).Int(2).Global(Var(0))
        .Op(2399).Int(h).Int(7).Global(Var(1))
        .Op(2398).Int(h).Int(2).Int(0).Float(-1.0f)
        .Op(2335).Int(h).Global(Var(2));
    Run(doors);
    EXPECT_FLOAT_EQ(FloatResult(0), 0.5f);
    EXPECT_FLOAT_EQ(FloatResult(1), 0.25f);
    EXPECT_EQ(car->damageState.DoorState(2), 3) << "a negative amount changes nothing";
    EXPECT_EQ(car->extraSwingPart.stopState, 1);
    EXPECT_EQ(FloatResult(2), 1.0f);
}

TEST_F(Sc23CommandsTest, SwitchingRandomFlyersOffDeletesThem)
{
    // The command switches the aircraft traffic: a random helicopter goes; a mission helicopter and a random car
    // stay.
    CAircraftTraffic::Init();
    // These vehicles are plain allocations, since the command is meant to delete one of them. The
    // test therefore has to free the survivors itself.
    auto make = [](uint8_t source, int32_t kind) {
        auto* v = new CVehicleEntity(source);
        v->vehicleKind = kind;
        v->EnsureMatrix();
        v->SetPosition(CVec3(0.0f, 0.0f, 3.0f));
        CWorldGrid::AddEntity(v);
        return v;
    };
    CVehicleEntity* randomFlyer = make(1, 3);
    CVehicleEntity* missionFlyer = make(2, 4);
    CVehicleEntity* randomCar = make(1, 0);
    // Taken while the vehicle still exists. The command deletes it, after which randomFlyer
    // dangles and only the handle may be used.
    const int32_t flyerHandle = Handle(randomFlyer);
    ScriptCode code;
    code.Label("s").Op(2339).Int(0);
    Run(code);
    EXPECT_EQ(CAircraftTraffic::aircraftTrafficEnabled, 0);
    EXPECT_EQ(CEntityPools::VehicleFromHandle(flyerHandle), nullptr);
    EXPECT_EQ(CEntityPools::VehicleFromHandle(Handle(missionFlyer)), missionFlyer);
    EXPECT_EQ(CEntityPools::VehicleFromHandle(Handle(randomCar)), randomCar);
    ScriptCode on;
    on.Label("s").Op(2339).Int(1);
    Run(on);
    EXPECT_EQ(CAircraftTraffic::aircraftTrafficEnabled, 1);
    for (CVehicleEntity* v : {missionFlyer, randomCar}) {
        // The grid must let go of a vehicle before it is deleted, or it would keep a dangling
        // entry.
        CWorldGrid::RemoveEntity(v);
        delete v;
    }
    CAircraftTraffic::aircraftTrafficEnabled = 0;
}

TEST_F(Sc23CommandsTest, PedFlagsEntryMarkersAndSpeech)
{
    CPedEntity* ped = Ped(4, CVec3(0.0f, 0.0f, 3.0f));
    const int32_t h = Handle(ped);
    ScriptCode code;
    code.Label("s").Op(2363).Int(h).Int(1).Op(2374).Int(h).Int(1);
    Run(code);
    EXPECT_TRUE(ped->HasPedFlag(64 + 32));
    EXPECT_TRUE(ped->HasPedFlag(64 + 34));
    ScriptCode test35;
    test35.Label("s").Op(2397).Int(h);
    EXPECT_FALSE(Test(test35));
    ped->SetPedFlag(64 + 35, true);
    // The same ScriptCode is used a second time. Its further 2504 lands behind the first
    // EndThread, so the trace still has one entry.
    EXPECT_TRUE(Test(test35));

    // The marker's name and exit: through its link (heading in radians), else the middle of its corners.
    CInteriorLinkMarker inside{};
    std::memcpy(inside.name, "BARBERS", 7);
    inside.left = 10.0f;
    inside.right = 20.0f;
    inside.top = 40.0f;
    inside.bottom = 30.0f;
    inside.baseHeight = 5.0f;
    CInteriorLinkMarker outside{};
    outside.exitX = 1.0f;
    outside.exitY = 2.0f;
    outside.exitZ = 3.0f;
    outside.exitHeading = 180.0f;
    ped->interiorLink = &inside;
    ScriptCode marker;
    // The short text takes 8 bytes, "BARBERS" and its terminator, and so covers globals 16 to 23,
    // which are Var(0) and Var(1). The floats start at Var(2), offset 24, to stay clear of it.
    marker.Label("s")
        .Op(2379).Int(h).GlobalShortText(Var(0))
        .Op(2380).Int(h).Global(Var(2)).Global(Var(3)).Global(Var(4)).Global(Var(5));
    Run(marker);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(ScriptSpace + Var(0))), "BARBERS");
    // Without a link the exit is the middle of the marker: (10 + 20) / 2 = 15 and (40 + 30) / 2 =
    // 35, at the base height 5 and with heading 0.
    EXPECT_EQ(FloatResult(2), 15.0f);
    EXPECT_EQ(FloatResult(3), 35.0f);
    EXPECT_EQ(FloatResult(4), 5.0f);
    EXPECT_EQ(FloatResult(5), 0.0f);
    inside.link = &outside;
    Run(marker);
    EXPECT_EQ(FloatResult(2), 1.0f);
    EXPECT_EQ(FloatResult(4), 3.0f);
    // The linked marker stores 180 degrees and the script receives pi.
    EXPECT_NEAR(FloatResult(5), 3.1415927f, 1e-6f);
    ped->interiorLink = nullptr;
    Run(marker);
    EXPECT_EQ(ScriptSpace[Var(0)], 0) << "no marker: an empty text";

    // Nothing said for speech id 0.
    ScriptCode speak;
    speak.Label("s").Op(2375).Int(h).Int(0).Global(Var(0)).Op(2381).Int(h).Op(2504);
    Run(speak);
    EXPECT_EQ(Result(0), -1);
    EXPECT_EQ(g_trace, std::vector<int32_t>{0});
}

TEST_F(Sc23CommandsTest, EngineSwitches)
{
    // Filter fade levels: -1 takes the default, others are clamped.
    const std::pair<int32_t, int32_t> levels[] = {{-1, 170}, {300, 255}, {-5, 0}, {40, 40}};
    for (const auto& [level, stored] : levels) {
        ScriptCode code;
        // The -1 is picked out before the clamp: it gives 170, while -5 is clamped to 0.
        code.Label("s").Op(2340).Int(1).Int(level);
        Run(code);
        EXPECT_EQ(CPostProcessing::filterFadeOn, 1);
        EXPECT_EQ(CPostProcessing::filterFadeAmount, stored) << level;
    }

    // Cleared first, so the 1 found later was put there by the script. The second operand of 2305
    // works inversely: 0 raises the lock.
    CControlPad::ForPlayer(1)->scriptLocks[5] = 0;
    ScriptCode code;
    code.Label("s")
        .Op(2301).Int(1)
        .Op(2305).Int(1).Int(0)
        .Op(2305).Int(2).Int(0)
        .Op(2322).Int(1).Int(120).Int(300)
        .Op(2376).Float(1.0f).Float(2.0f).Float(3.0f).Int(4).Float(0.75f)
        .Op(2308).Int(0).Global(Var(0)).Global(Var(1)).Global(Var(2)).Global(Var(3));
    CPedEntity* ped = Ped(4, CVec3(0.0f, 0.0f, 3.0f));
    ScriptCode attach;
    attach.Label("s")
        .Op(2377).Int(1).Int(Handle(ped))
        .Op(2377).Int(0).Int(Handle(ped))
        .Op(2377).Int(5).Int(Handle(ped));
    Run(code);
    EXPECT_EQ(CPostProcessing::spareEffectFlag, 1);
    EXPECT_EQ(CControlPad::ForPlayer(1)->scriptLocks[5], 1);
    EXPECT_EQ(CScriptEngine::messagePositionSet, 1);
    EXPECT_EQ(CScriptEngine::messageX, 120);
    EXPECT_EQ(CScriptEngine::messageWidth, 300);
    EXPECT_EQ(ExplosionLog::Last().kind, 4);
    EXPECT_EQ(ExplosionLog::Last().position, CVec3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(ExplosionLog::Last().cameraShake, 0.75f);
    const CColourRgba colour = CHudColours::GetColour(0);
    EXPECT_EQ(Result(0), colour.r);
    EXPECT_EQ(Result(3), colour.a);
    Run(attach);
    // Addresses are compared, not coordinates: the slot refers to the ped's own position, so the
    // sound follows the ped. The ped must therefore outlive the attachment.
    EXPECT_EQ(CAudioSystem::GetMissionAudioPosition(0), &ped->GetPosition()) << "script slot 1 is slot 0";
    EXPECT_EQ(CAudioSystem::GetMissionAudioPosition(3), nullptr) << "slots outside the table are ignored";

    CPostProcessing::Reset();
    EXPECT_EQ(CPostProcessing::spareEffectFlag, 0);
    EXPECT_EQ(CPostProcessing::filterFadeOn, 0);
}

TEST_F(Sc23CommandsTest, ShownTextsAndParticle)
{
    ScriptCode shown;
    shown.Label("s").Op(2302).Op(2504);
    Run(shown);
    EXPECT_EQ(g_trace, std::vector<int32_t>{0});
    // The message keeps the pointer and not the characters, so the array has static storage.
    static const uint16_t kText[] = {'H', 'i', 0};
    CScreenMessages::bigMessages[3][0].text = kText;
    Run(shown);
    EXPECT_EQ(g_trace, std::vector<int32_t>{1});

    ScriptCode particle;
    particle.Label("s")
        .Op(2396).Float(1.0f).Float(2.0f).Float(3.0f).Float(0.0f).Float(0.0f).Float(1.0f)
        .Int(1).Float(0.5f).Int(0).Int(1).Float(0.3f).Float(2.0f);
    Run(particle);
    // One particle of the pre-created huge smoke, in the pool.
    const auto particles =
        testkit::FxTestEffects::ParticlesOf(CFxSystem::PreCreated(CFxSystem::FX_SMOKE_HUGE));
    // Asserted because the next line takes element 0.
    ASSERT_EQ(particles.size(), 1u);
    const CFxParticle& p = *particles[0];
    // Colour and size are scaled by 255 and cut off, not rounded: green 0.5 * 255 = 127.5 becomes
    // 127, and size 0.3 * 255 = 76.5 becomes 76. The integer operand 1 counts as the number 1, so
    // red is 255.
    EXPECT_EQ(p.position, CVec3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(p.velocity, CVec3(0.0f, 0.0f, 1.0f));
    EXPECT_EQ(p.red, 255);
    EXPECT_EQ(p.green, 127);
    EXPECT_EQ(p.alpha, 255);
    EXPECT_EQ(p.sizeFactor, 76);
    EXPECT_EQ(p.rotationFactor, 255);
    EXPECT_FLOAT_EQ(p.life, 2.0f) << "twice the emitter's life of 1 s";
    EXPECT_EQ(p.brightness, 100) << "light 1.2 is above the threshold";
}

TEST_F(Sc23CommandsTest, PedAtTheNearestNamedAttractor)
{
    // Two buildings of one model carry a script attractor "SEAT" 1 unit ahead; a ped waits at the far one.
    const int32_t model = BoxModel(CVec3(-0.1f, -0.1f, -20.0f), CVec3(0.1f, 0.1f, -19.8f));
    // Borrows the last entry of the shared effect store. It is zeroed before use and again at the
    // end of the test.
    C2dEffect* effect = &CModelDefStore::GetEffectStore()[CModelDefStore::kEffectCapacity - 1];
    std::memset(effect, 0, sizeof *effect);
    effect->position = CVec3(0.0f, 1.0f, 0.0f);
    effect->type = 3;
    effect->SetByte(52, 5);
    // Offset 56 counts from the start of the entry, and `data` begins 16 bytes in, hence the
    // subtraction. Four characters are copied without a terminator; the memset above supplies it.
    std::memcpy(effect->data + (56 - 16), "SEAT", 4);
    CModelDefStore::ms_models[model]->AddEffect(effect);
    // The attractors end up at (10, 1, 2) and (-4, 1, 2). The box of the model hangs 20 below its
    // origin, so it lies near height -18, well under the ground at 2.
    CBuildingEntity* far = Building(model, CVec3(10.0f, 0.0f, 2.0f));
    Building(model, CVec3(-4.0f, 0.0f, 2.0f));
    CPedEntity* ped = Ped(4, CVec3(10.0f, 3.0f, 3.0f));
    CAttractorPoint* point = CAttractorRegistry::Instance().Register(ped, effect, far, 4);
    ASSERT_NE(point, nullptr);
    ASSERT_TRUE(CAttractorRegistry::Instance().PedArrived(ped, point));

    struct Case {
        float x;
        float radius;
        int32_t model;
        const char* name;
        int32_t expected;
    };
    // From (9, 0, 2) the far seat is sqrt(2), about 1.4, away and the other about 13. From (-3, 0,
    // 2) it is the other way round, so the ped's seat is out of range. From (30, 0, 2) even the
    // closer one is about 20 away, beyond the radius of 5.
    const Case cases[] = {
        {9.0f, 5.0f, 0, "seat", Handle(ped)},      // the nearest, by name in any case
        {9.0f, 5.0f, model, "", Handle(ped)},      // no name: any attractor of the model
        {9.0f, 5.0f, model + 1, "SEAT", -1},      // another model
        {9.0f, 5.0f, 0, "TABLE", -1},             // another name
        {-3.0f, 5.0f, 0, "SEAT", -1},             // the nearest has nobody queued
        {30.0f, 5.0f, 0, "SEAT", -1},             // nothing within the radius
    };
    for (const Case& c : cases) {
        ScriptCode code;
        code.Label("s")
            .Op(2332).Float(c.x).Float(0.0f).Float(2.0f).Float(c.radius).Int(c.model).ShortText(c.name)
            .Global(Var(0));
        Run(code);
        EXPECT_EQ(Result(0), c.expected) << c.x << " " << c.name;
    }
    // The registration refers to the effect entry, so it is ended before that entry is wiped.
    CAttractorRegistry::Instance().Deregister(ped, point);
    std::memset(effect, 0, sizeof *effect);
}

TEST_F(Sc23CommandsTest, RowsWithoutEffectReadTheirOperands)
{
    ScriptCode code;
    code.Label("s")
        .Op(2324).Int(5)
        .Op(2330).Global(Var(0))
        .Op(2366).Int(1).Int(2)
        .Op(2300)
        .Op(2314)
        .Op(2503).Int(9);
    Run(code);
    // Operands follow their opcode directly in the bytecode. A command that read too few or too
    // many would leave the thread in the middle of another one, and the closing 9 would not arrive
    // alone and without a script error.
    EXPECT_EQ(g_trace, std::vector<int32_t>{9});
}

} // namespace
