/*
 * Runs script programs for opcodes 1100 to 1199 against a small flat world and compares the
 * globals, the trace, the entities and the logged markers with expected values. Most tests write
 * one program and pass it to Run, which starts it at label "s" and plays one frame; the tests
 * about threads load the program themselves, because several threads have to start at different
 * labels. Engine state that loading may reset, or that must be fresh, is set in the callback that
 * Run calls just before the frame. Vehicles belong to the fixture's own list, and TearDown deletes
 * them after the references to them are dropped.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "Code/Core/GameFlow.h"
#include "Code/ai/PedSquad.h"
#include "Code/camera/GameCamera.h"
#include "Code/gameplay/FireRegistry.h"
#include "Code/gameplay/PickupManager.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/render/SceneUtils.h"
#include "Code/script/MissionCleanupList.h"
#include "Code/vehicles/CarEntity.h"
#include "Code/vehicles/HandlingData.h"
#include "Code/vehicles/MotorbikeEntity.h"
#include "Code/scene/VehicleModelDef.h"
#include "Code/worldfx/Markers.h"
#include "tests/Code/peds/PedTestWorld.h"
#include "tests/Code/script/ScriptFixture.h"
#include "testkit/WorldEffectsLog.h"

namespace {

using scripttest::FloatOf;
using scripttest::g_trace;
using scripttest::ScriptFixture;
using testkit::ScriptCode;
using testkit::ScriptFile;
using testkit::ScriptFileLayout;

constexpr uint16_t kSc1100Var = 16;   // result globals from here on, 4 bytes apart
// Index of the model slot that SetUp fills with carDef; the slot after it stays empty, which the
// test of 1160 relies on.
constexpr int32_t kSc1100CarModel = 400;
constexpr float kSc1100Pi = 3.1415927f;

using Sc1100Trace = std::vector<int32_t>;

// The commands of opcodes 1100 to 1199 over flat ground at height 2, with cars made directly from one car model.
class Sc1100Test : public ScriptFixture, public PedTestWorld {
protected:
    // Besides the world and the engine, the lists that these commands add to are emptied: mission
    // cleanup, pickups, markers and text lines. Counts such as two text lines or four rings can
    // then be checked as absolute numbers.
    void SetUp() override
    {
        SetUpWorld();
        ScriptFixture::SetUp();
        CMissionCleanupList::Init();
        CPickupManager::Init();
        MarkerLog::Clear();
        CScriptEngine::ResetTextLinesAndDrawItems();
        // The whole third view is copied, since a test overwrites its source and front vectors.
        savedViews = CGameCamera::views[2];
        savedBigDollar = CPickupManager::ms_models.bigdollar;
        carShape.box.Set(CVec3(-1.0f, -2.0f, -0.5f), CVec3(1.0f, 2.0f, 1.0f));
        carShape.sphere.Set(CVec3(0.0f, 0.0f, 0.0f), 2.5f);
        carDef.vehicleType = 0;
        carDef.SetCollision(&carShape, false);
        CModelDefStore::ms_models[kSc1100CarModel] = &carDef;
        Ground(2.0f);
    }
    void TearDown() override
    {
        CPlayerRecord& record = CPlayerRecord::Get(0);
        // The player record may still refer to a remote vehicle that is in the list below, so the
        // reference goes before the vehicle is deleted.
        UntrackRef(record.remoteVehicle);
        CGameCamera::SetEntity(CGameCamera::targetEntity, nullptr);
        // Each vehicle leaves the world grid before it is deleted, or the grid would keep a
        // pointer to freed memory. The model slot is cleared only after this loop, so the
        // definition is there while the destructors run.
        for (CVehicleEntity* v : vehicles) {
            CWorldGrid::RemoveEntity(v);
            delete v;
        }
        CModelDefStore::ms_models[kSc1100CarModel] = nullptr;
        CGameCamera::views[2] = savedViews;
        CGameCamera::scriptBlendRequested = false;
        CPickupManager::ms_models.bigdollar = savedBigDollar;
        CPickupManager::Shutdown();
        // These engine flags are plain statics that would otherwise carry a lock, a running
        // countdown or a running mission into the next test.
        CScriptEngine::remoteDetonatorDisabled = 0;
        CScriptEngine::gosubUnwindCountdown = 0;
        CScriptEngine::missionRunning = 0;
        CScriptEngine::ResetTextLinesAndDrawItems();
        MarkerLog::Clear();
        CMissionCleanupList::Init();
        ScriptFixture::TearDown();
        TearDownWorld();
    }

    // Runs `code` (labelled "s") once in a thread of its own; `beforeFrame` runs after the engine's start.
    CScriptThread* Run(ScriptCode& code, const std::function<void()>& beforeFrame = {})
    {
        // The tail is added to the caller's program. The long wait keeps the thread parked after
        // its commands, so a test can still look at its locals through the returned pointer.
        code.Wait(1000).EndThread();
        file = Script(code);
        layout = Load(file);
        CScriptThread* t = StartAt(layout, file, "s");
        // Entries of earlier runs in the same test are dropped, so each expected trace covers one
        // program only.
        g_trace.clear();
        if (beforeFrame)
            beforeFrame();
        Frame();
        return t;
    }
    void ExpectNoScriptError() { EXPECT_EQ(CScriptEngine::scriptErrorCount, 0u) << CScriptEngine::lastScriptError; }
    // The offset of result n: Var(3) is 16 + 4 * 3 = 28. The cast is needed because the sum is
    // computed as int.
    static uint16_t Var(int32_t n) { return static_cast<uint16_t>(kSc1100Var + 4 * n); }
    static int32_t Result(int32_t n) { return CScriptEngine::ReadGlobalInt(Var(n)); }
    static float FloatResult(int32_t n) { return FloatOf(Result(n)); }
    // An ended thread is moved to the idle list, so finding the pointer there is a stronger test
    // than its cleared active flag.
    static bool IsIdle(const CScriptThread* t)
    {
        for (const CScriptThread* i = CScriptEngine::idleList; i; i = i->next)
            if (i == t)
                return true;
        return false;
    }

    // A car with its own handling record of the category nibble (0 gives category 1, 1 gives 2, 2 gives 3, 8 gives
    // 4, 4 gives 5).
    CCarEntity* Car(const CVec3& at, uint32_t categoryNibble = 0)
    {
        auto* car = new CCarEntity(kSc1100CarModel, 2, true);
        car->EnsureMatrix();
        car->SetPosition(at);
        CWorldGrid::AddEntity(car);
        // Putting the car on the list hands it to the fixture; a test must not delete it or pass
        // it to Keep as well.
        vehicles.push_back(car);
        handlings.emplace_back();
        std::memset(&handlings.back(), 0, sizeof(CCarHandling));
        // The nibble sits in bits 16 to 19 of the model flags, so 8 gives 0x80000. Everything else
        // in the record is zero.
        handlings.back().modelFlags = categoryNibble << 16;
        car->handling = &handlings.back();
        return car;
    }
    CMotorbikeEntity* Bike(const CVec3& at)
    {
        // Unlike Car, this attaches no handling record; the one test that uses a bike sets and
        // reads its tyres.
        auto* bike = new CMotorbikeEntity(kSc1100CarModel, 2);
        bike->EnsureMatrix();
        bike->SetPosition(at);
        CWorldGrid::AddEntity(bike);
        vehicles.push_back(bike);
        return bike;
    }
    // Sets the ped's side only. The vehicle does not learn of the ped, so a test that asks for the
    // driver has to call SetDriver too.
    static void Seat(CPedEntity* ped, CVehicleEntity* vehicle)
    {
        ped->SetVehicle(vehicle);
        ped->SetPedFlag(PED_FLAG_IN_VEHICLE, true);
    }
    CObjectEntity* Object(const CVec3& at, bool withMatrix = true)
    {
        CObjectEntity* o = Keep(new CObjectEntity);
        o->SetModelIndexOnly(BoxModel(CVec3(-0.5f, -0.5f, 0.0f), CVec3(0.5f, 0.5f, 1.0f)));
        // Without the call the object starts from its simple placement, which lets a test cover
        // commands on objects that have no matrix.
        if (withMatrix)
            o->EnsureMatrix();
        o->SetPosition(at);
        CWorldGrid::AddEntity(o);
        return o;
    }
    static int32_t Handle(const CPedEntity* p) { return CEntityPools::PedHandle(p); }
    static int32_t Handle(const CVehicleEntity* v) { return CEntityPools::VehicleHandle(v); }
    static int32_t Handle(const CObjectEntity* o) { return CEntityPools::ObjectHandle(o); }
    static int32_t StalePedHandle()
    {
        CPedEntity* gone = new CPedEntity(4);
        // The handle has to be taken while the ped exists. After the delete it still looks like a
        // real handle but leads to no entity, which tests more than a plain -1 would.
        const int32_t handle = Handle(gone);
        delete gone;
        return handle;
    }
    static int32_t StaleCarHandle()
    {
        CCarEntity* gone = new CCarEntity(kSc1100CarModel, 2, true);
        const int32_t handle = Handle(gone);
        delete gone;
        return handle;
    }
    static int32_t StaleObjectHandle()
    {
        CObjectEntity* gone = new CObjectEntity;
        const int32_t handle = Handle(gone);
        delete gone;
        return handle;
    }
    // Turns a string of digits into a trace, so "101" becomes {1, 0, 1}. Adjacent literals are
    // joined by the language, which lets a test write "10" "0" "100" to mark the groups of its
    // program.
    static std::vector<int32_t> Flags(const char* digits)
    {
        std::vector<int32_t> out;
        for (const char* c = digits; *c; ++c)
            out.push_back(*c - '0');
        return out;
    }

    CCollisionShape carShape;
    CVehicleModelDef carDef;
    // The owner of the cars and bikes made here, and of a remote vehicle once a test has added it.
    std::vector<CVehicleEntity*> vehicles;
    // A deque, because each car holds the address of its record and elements must not move when
    // another car is added.
    std::deque<CCarHandling> handlings;
    CCameraView savedViews;
    int32_t savedBigDollar = -1;
    ScriptFile file;
    ScriptFileLayout layout;
};

// 1113 ends every active thread whose name is the lower-case form of its operand, a mission-locals thread clearing
// the mission-running flag and no checkpoint save being offered; a caller that names itself stops at once.
TEST_F(Sc1100Test, EndingThreadsByName)
{
    ScriptCode code;
    // The trace of 1 is reached only if the caller survives its own command; the two idle loops
    // with a wait of 0 keep threads active from frame to frame.
    code.Label("s").Op(1113).ShortText("RIVAL");
    scripttest::Trace(code, 1);
    code.Label("sw").Wait(0).Jump("sw");
    code.Label("self").Op(1113).ShortText("Rival");
    scripttest::Trace(code, 2);
    code.Label("selfw").Wait(0).Jump("selfw");
    code.Label("loop").Wait(0).Jump("loop");
    file = Script(code);
    layout = Load(file);
    // Threads to be ended stand on both sides of the one that must stay, so the search has to go
    // on past a match and past a near miss.
    CScriptThread* first = StartAt(layout, file, "loop");
    CScriptThread* mission = StartAt(layout, file, "loop");
    CScriptThread* other = StartAt(layout, file, "loop");
    CScriptThread* last = StartAt(layout, file, "loop");
    CScriptThread* caller = StartAt(layout, file, "s");
    scripttest::NameThread(first, "rival");
    scripttest::NameThread(mission, "rival");
    // One letter longer than the name asked for: the whole name has to match, not just its
    // beginning.
    scripttest::NameThread(other, "rivals");
    scripttest::NameThread(last, "rival");
    scripttest::NameThread(caller, "boss");
    mission->usesMissionLocals = 1;
    CScriptEngine::missionRunning = 1;
    // The stage is set for a checkpoint save to be offered. The reason starts at -1 and must still
    // be -1 afterwards, which shows that ending the mission thread this way offers none.
    CSaveGame::offerCheckpointSave = 1;
    CGameFlow::lastAutoSaveReason = -1;
    g_trace.clear();
    Frame();
    EXPECT_EQ(g_trace, Sc1100Trace{1}) << "the caller runs on";
    for (const CScriptThread* t : {first, mission, last}) {
        EXPECT_FALSE(t->isActive);
        EXPECT_TRUE(IsIdle(t));
    }
    EXPECT_TRUE(other->isActive);
    EXPECT_EQ(CScriptEngine::missionRunning, 0);
    EXPECT_EQ(CGameFlow::lastAutoSaveReason, -1);

    // A caller of the name ends itself and the others of the name, and runs no further.
    CScriptThread* second = StartAt(layout, file, "loop");
    // This caller carries the name it asks for. The trace of 2 behind its command must not appear,
    // and the other thread of that name must end as well.
    CScriptThread* self = StartAt(layout, file, "self");
    scripttest::NameThread(second, "rival");
    scripttest::NameThread(self, "rival");
    g_trace.clear();
    Frame();
    EXPECT_TRUE(g_trace.empty());
    EXPECT_TRUE(IsIdle(self));
    EXPECT_TRUE(IsIdle(second));
    EXPECT_FALSE(self->isActive);
    EXPECT_TRUE(caller->isActive);
    EXPECT_TRUE(other->isActive);
    ExpectNoScriptError();
}

// 1116 starts the countdown: the next update lowers it to 1 and a mission-locals thread deep in calls goes back to
// the return address of its outermost call.
TEST_F(Sc1100Test, GosubUnwindFromTheCommand)
{
    ScriptCode code;
    // Two nested calls bring the mission thread to depth 2. A return from the inner call alone
    // would land in the loop at "m2" and trace nothing, so the 7 proves that the outermost return
    // address was used.
    code.Label("m").Call("m1");
    scripttest::Trace(code, 7);
    code.Label("mw").Wait(0).Jump("mw");
    code.Label("m1").Call("m2");
    code.Label("m2").Wait(0).Jump("m2");
    code.Label("s").Op(1116);
    code.Label("sw").Wait(0).Jump("sw");
    file = Script(code);
    layout = Load(file);
    CScriptThread* mission = StartAt(layout, file, "m");
    mission->usesMissionLocals = 1;
    // This frame takes the mission thread down into the inner loop before the thread with the
    // command is started.
    Frame();
    EXPECT_EQ(mission->stackDepth, 2);
    StartAt(layout, file, "s");
    g_trace.clear();
    Frame();
    // In the frame of the command the countdown stands at 2 and nothing has been unwound yet; the
    // jump back comes with the next update.
    EXPECT_EQ(CScriptEngine::gosubUnwindCountdown, 2);
    EXPECT_TRUE(g_trace.empty());
    Frame();
    EXPECT_EQ(g_trace, Sc1100Trace{7});
    EXPECT_EQ(mission->stackDepth, 0);
    ExpectNoScriptError();
}

// 1114 and 1115 queue a line at the transformed point with one or two numbers; with all 96 lines in use they read
// their operands and add nothing.
TEST_F(Sc1100Test, TextLinesWithNumbers)
{
    ScriptCode code;
    code.Label("s").Op(1114).Float(320.0f).Float(224.0f).ShortText("NUM1").Int(42);
    code.Op(1115).Float(10.0f).Float(20.0f).ShortText("NUM2").Int(-3).Int(7);
    scripttest::Trace(code, 5);
    Run(code);
    ASSERT_EQ(CScriptEngine::textLineCount, 2);
    const CScriptTextLine& one = CScriptEngine::textLines[0];
    const CScriptTextLine& two = CScriptEngine::textLines[1];
    EXPECT_EQ(std::string(one.textKey, 4), "NUM1");
    EXPECT_EQ(one.number1, 42);
    // The form with one number leaves the second at -1.
    EXPECT_EQ(one.number2, -1);
    EXPECT_EQ(std::string(two.textKey, 4), "NUM2");
    EXPECT_EQ(two.number1, -3);
    EXPECT_EQ(two.number2, 7);
    // The width and height of 1 are passed only because the function transforms a rectangle. The
    // line is stored in units of a 640 by 448 screen, so the transformed point is divided by the
    // scale: at a render width of 1280 the x value is halved.
    float x = 10.0f, y = 20.0f, w = 1.0f, h = 1.0f;
    CScriptEngine::TransformRect43(&x, &y, &w, &h);
    EXPECT_FLOAT_EQ(two.x, x / (static_cast<float>(renderWidth) / 640.0f));
    EXPECT_FLOAT_EQ(two.y, y / (static_cast<float>(renderHeight) / 448.0f));
    EXPECT_EQ(g_trace, Sc1100Trace{5});

    ScriptCode full;
    full.Label("s").Op(1114).Float(1.0f).Float(2.0f).ShortText("MORE").Int(1);
    full.Op(1115).Float(1.0f).Float(2.0f).ShortText("MORE").Int(1).Int(2);
    scripttest::Trace(full, 6);
    // The count is set straight to its limit instead of queuing that many lines, and only after
    // loading, just before the frame.
    Run(full, [] { CScriptEngine::textLineCount = CScriptEngine::kTextLineCount; });
    EXPECT_EQ(CScriptEngine::textLineCount, CScriptEngine::kTextLineCount);
    EXPECT_EQ(g_trace, Sc1100Trace{6}) << "the operands were read";
    ExpectNoScriptError();
}

// 1137-1142: a ped (or the vehicle it sits in) within the box around an object, bounds included, by any means, on
// foot or in a vehicle; stale handles give false.
TEST_F(Sc1100Test, PedNearAnObjectByMeans)
{
    // With half sizes of 2, 2 and 1 the box runs from 8 to 12 in x and y and from 4 to 6 in
    // height. The corner case (12, 8, 6) lies on a bound in all three directions and still counts;
    // 12.5 is outside.
    CObjectEntity* object = Object(CVec3(10.0f, 10.0f, 5.0f));
    CPedEntity* walker = Ped(4, CVec3(0.0f, 0.0f, 0.0f));
    CPedEntity* rider = Ped(4, CVec3(-20.0f, -20.0f, 3.0f));
    // The ped's own position is far off at (-20, -20), so the rider counts as near only if the
    // position of the vehicle is used.
    Seat(rider, Car(CVec3(11.0f, 9.0f, 5.5f)));
    // The digits of `results` follow the opcodes: the flat test by any means, on foot and in a
    // vehicle, then the same three with height. A walker 3 units above therefore gives 110000.
    struct Case {
        const char* what;
        int32_t ped, object;
        CVec3 walkerAt;
        const char* results;   // 1137 1138 1139 1140 1141 1142
    } cases[] = {
        {"on foot beside it", Handle(walker), Handle(object), {11.0f, 11.0f, 5.5f}, "110110"},
        {"on foot on the corner", Handle(walker), Handle(object), {12.0f, 8.0f, 6.0f}, "110110"},
        {"on foot above it", Handle(walker), Handle(object), {11.0f, 11.0f, 8.0f}, "110000"},
        {"on foot away", Handle(walker), Handle(object), {12.5f, 10.0f, 5.0f}, "000000"},
        {"in a vehicle beside it", Handle(rider), Handle(object), {0.0f, 0.0f, 0.0f}, "101101"},
        {"a stale ped", StalePedHandle(), Handle(object), {11.0f, 11.0f, 5.5f}, "000000"},
        {"a stale object", Handle(walker), StaleObjectHandle(), {11.0f, 11.0f, 5.5f}, "000000"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        walker->GetFullMatrix().position = k.walkerAt;
        ScriptCode code;
        code.Label("s");
        for (uint16_t op = 1137; op <= 1142; ++op) {
            code.Op(op).Int(k.ped).Int(k.object).Float(2.0f).Float(2.0f);
            // The three forms with height read one more half size; leaving it out, or giving it to
            // the flat forms, would shift the operands that follow.
            if (op >= 1140)
                code.Float(1.0f);
            // The last operand asks for a marker; with 0 no ring may be logged in any case, which
            // is checked after the loop.
            code.Int(0).Op(2504);
        }
        Run(code);
        EXPECT_EQ(g_trace, Flags(k.results));
    }
    EXPECT_EQ(MarkerLog::RingCount(), 0) << "show operand 0";
    ExpectNoScriptError();
}

// With show set the rings are asked for even when the test is false, at the ground + 2 for the 2-D forms and at
// the object's height (or the ground + 2 below -100) for the 3-D forms; every command site owns its marker.
TEST_F(Sc1100Test, LocateMarkersPerCommandSite)
{
    CObjectEntity* high = Object(CVec3(10.0f, 10.0f, 5.0f));
    CObjectEntity* deep = Object(CVec3(-5.0f, 4.0f, -150.0f));
    // Far outside each of the boxes, so the rings below are drawn for tests that fail.
    CPedEntity* far = Ped(4, CVec3(-25.0f, -25.0f, 3.0f));
    ScriptCode code;
    code.Label("s");
    code.Op(1137).Int(Handle(far)).Int(Handle(high)).Float(3.0f).Float(1.5f).Int(1).Op(2504);
    // The same operands as the command before, but at another place in the script, so it must get
    // a marker of its own.
    code.Op(1137).Int(Handle(far)).Int(Handle(high)).Float(3.0f).Float(1.5f).Int(1);
    code.Op(1141).Int(Handle(far)).Int(Handle(high)).Float(2.0f).Float(4.0f).Float(1.0f).Int(1);
    code.Op(1142).Int(Handle(far)).Int(Handle(deep)).Float(1.0f).Float(1.0f).Float(1.0f).Int(1);
    Run(code);
    EXPECT_EQ(g_trace, Sc1100Trace{0});
    // The flat forms draw at 2 + 2 = 4. The form with height uses the object's 5 for the first
    // object, while the second lies at -150, below the limit of -100, and falls back to 4.
    struct Ring {
        CVec3 at;
        float hx, hy;
    } rings[] = {
        {{10.0f, 10.0f, 4.0f}, 3.0f, 1.5f},
        {{10.0f, 10.0f, 4.0f}, 3.0f, 1.5f},
        {{10.0f, 10.0f, 5.0f}, 2.0f, 4.0f},
        {{-5.0f, 4.0f, 4.0f}, 1.0f, 1.0f},
    };
    ASSERT_EQ(MarkerLog::RingCount(), 4);
    for (int32_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const MarkerLog::Ring& q = MarkerLog::Rings()[i];
        EXPECT_EQ(q.position, rings[i].at);
        EXPECT_FLOAT_EQ(q.halfX, rings[i].hx);
        EXPECT_FLOAT_EQ(q.halfY, rings[i].hy);
    }
    EXPECT_NE(MarkerLog::Rings()[0].ownerId, MarkerLog::Rings()[1].ownerId);
    ExpectNoScriptError();
}

// 1174: wheels 0-3 or 4 for any; a motorbike's two tyres are read for 2 and 3 as for 0 and 1, 4 for either; 1173:
// a fire, a plain car's engine damage above 224, or health below 250; stale handles give false.
TEST_F(Sc1100Test, BurstWheelsAndHeavyDamage)
{
    CCarEntity* car = Car(CVec3(0.0f, 0.0f, 3.0f));
    CMotorbikeEntity* bike = Bike(CVec3(6.0f, 0.0f, 3.0f));
    // Each string answers wheels 0 to 5. With the bike's second tyre burst it reads 010110: true
    // for 1, for its double 3 and for 4, which means any. Wheel 5 does not exist and gives 0.
    struct Case {
        const char* what;
        int32_t carWheel;    // burst on the car, -1 none
        int32_t bikeTyre;    // burst on the bike, -1 none
        const char* car;     // 1174 with wheels 0 1 2 3 4 5
        const char* bike;
    } cases[] = {
        {"no burst wheel", -1, -1, "000000", "000000"},
        {"the third wheel, the bike's rear", 2, 1, "001010", "010110"},
        {"the first wheel, the bike's front", 0, 0, "100010", "101010"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        for (int32_t n = 0; n < 4; ++n)
            car->damageState.SetWheelState(n, n == k.carWheel ? 1 : 0);
        // Overwrites what the loop stored for the last wheel. State 2 stays in place while 4 asks
        // for any burst wheel, so a test for a state other than 0 would wrongly succeed.
        car->damageState.SetWheelState(3, k.carWheel == 3 ? 1 : 2);   // a missing wheel is not burst
        bike->tyreState[0] = k.bikeTyre == 0 ? 1 : 0;
        bike->tyreState[1] = k.bikeTyre == 1 ? 1 : 0;
        ScriptCode code;
        code.Label("s");
        // The car's six answers come first and then the bike's six, which is the order in which
        // the expected list is put together below.
        for (const CVehicleEntity* v : {static_cast<CVehicleEntity*>(car), static_cast<CVehicleEntity*>(bike)})
            for (int32_t wheel = 0; wheel <= 5; ++wheel)
                code.Op(1174).Int(Handle(v)).Int(wheel).Op(2504);
        Run(code);
        std::vector<int32_t> expected = Flags(k.car);
        const std::vector<int32_t> bikeFlags = Flags(k.bike);
        expected.insert(expected.end(), bikeFlags.begin(), bikeFlags.end());
        EXPECT_EQ(g_trace, expected);
    }

    ScriptCode stale;
    stale.Label("s").Op(1174).Int(StaleCarHandle()).Int(4).Op(2504).Op(1173).Int(StaleCarHandle()).Op(2504);
    Run(stale);
    EXPECT_EQ(g_trace, (Sc1100Trace{0, 0}));

    // The first row sits exactly on both limits, 224 and 250, and must be false; 225 and 249.9 are
    // just past them. Engine damage of 240 on kind 3 gives 0, as the engine counts only for a
    // plain car.
    struct Damage {
        const char* what;
        int32_t kind;
        uint8_t engine;
        float health;
        bool fire;
        int32_t result;
    } damages[] = {
        {"sound", 0, 224, 250.0f, false, 0},
        {"engine past 224", 0, 225, 900.0f, false, 1},
        {"engine past 224 on another kind", 3, 240, 900.0f, false, 0},
        {"health below 250", 3, 0, 249.9f, false, 1},
        {"on fire", 0, 0, 1000.0f, true, 1},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.what);
        car->vehicleKind = d.kind;
        car->damageState.SetEngineDamage(d.engine);
        car->health = d.health;
        ScriptCode code;
        code.Label("s").Op(1173).Int(Handle(car)).Op(2504);
        Run(code, [&] {
            // The pointer does not lead to a fire, so nothing may read through it. It is set just
            // before the frame and cleared right after the run.
            if (d.fire)
                car->fire = reinterpret_cast<CFireInstance*>(&carShape);   // only tested for being set
        });
        car->fire = nullptr;
        EXPECT_EQ(g_trace, Sc1100Trace{d.result});
    }
    // The kind goes back to that of a plain car before TearDown deletes the car.
    car->vehicleKind = 0;
    ExpectNoScriptError();
}

// The vehicle fields: 1126 the flag bit, 1128 the last damage weapon, 1132 the driver, 1143 the temporary action,
// 1163 the random seed, 1186 the flight target; stale handles change nothing.
TEST_F(Sc1100Test, VehicleFieldsAndDriver)
{
    CCarEntity* car = Car(CVec3(0.0f, 0.0f, 3.0f));
    CCarEntity* empty = Car(CVec3(8.0f, 0.0f, 3.0f));
    CPedEntity* driver = Ped(4, CVec3(0.0f, 0.0f, 3.0f));
    Seat(driver, car);
    car->SetDriver(driver);
    car->lastDamageWeapon = 22;
    const int32_t stale = StaleCarHandle();
    ScriptCode code;
    // The operand 5 sets the flag just as 1 would. The second car has its flag set beforehand, so
    // that the operand 0 has something to clear.
    code.Label("s").Op(1126).Int(Handle(car)).Int(5).Op(1126).Int(Handle(empty)).Int(0);
    code.Op(1128).Int(Handle(car)).Op(1128).Int(stale);
    code.Op(1132).Int(Handle(car)).Global(Var(0)).Op(1132).Int(Handle(empty)).Global(Var(1));
    code.Op(1143).Int(Handle(car)).Int(300).Int(1500);
    code.Op(1163).Int(Handle(car)).Int(0x12345);
    code.Op(1186).Int(Handle(empty)).Float(50.0f).Float(60.0f).Float(70.0f).Float(20.0f).Float(40.0f);
    code.Op(1186).Int(stale).Float(1.0f).Float(1.0f).Float(1.0f).Float(1.0f).Float(1.0f);
    empty->SetVehicleFlag(VehicleFlag::placedVehicle, true);
    // Read before the run; the frame adds 20 to the clock before the command adds its 1500.
    const uint32_t start = CFrameClock::gameTimeMs;
    Run(code);
    EXPECT_TRUE(car->HasVehicleFlag(VehicleFlag::placedVehicle));
    EXPECT_FALSE(empty->HasVehicleFlag(VehicleFlag::placedVehicle));
    EXPECT_EQ(car->lastDamageWeapon, 255);
    EXPECT_EQ(Result(0), Handle(driver));
    EXPECT_EQ(Result(1), -1);
    // The field holds 8 bits with a sign, so 300 is stored as 300 - 256 = 44.
    EXPECT_EQ(car->driveState.manoeuvre, static_cast<int8_t>(300));
    EXPECT_EQ(car->driveState.manoeuvreEndTime, start + 20 + 1500);
    // Only the low 16 bits of 0x12345 are kept.
    EXPECT_EQ(car->pathSeed, 0x2345);
    EXPECT_EQ(empty->driveState.driveMission, 20);
    EXPECT_EQ(empty->driveState.targetPoint, CVec3(50.0f, 60.0f, 70.0f));
    // No operand gives this speed, nor the mission and status checked here; 1186 sets them itself
    // along with the target and the two flight values.
    EXPECT_EQ(empty->driveState.cruiseSpeed, 100);
    EXPECT_FLOAT_EQ(empty->flightParams[0], 20.0f);
    EXPECT_FLOAT_EQ(empty->flightParams[1], 40.0f);
    EXPECT_EQ(empty->GetStatus(), VEHICLE_STATUS_PHYSICS);
    ExpectNoScriptError();
}

// The ped commands: 1111 and 1112 the player's target, 1127 the last damage weapon, 1133 the followers of a leader,
// 1136 the current weapon, 1167 and 1169 the weapon slots, 1161 speech, 1197 in water, 1146/1191/1193/1195 the
// handling category of the vehicle the ped sits in.
TEST_F(Sc1100Test, PedTargetsWeaponsSquadsAndVehicleClasses)
{
    CPedEntity* player = Ped(0, CVec3(0.0f, 0.0f, 3.0f));
    CPlayerRecord::Get(0).ped = player;
    CPedEntity* aimed = Ped(4, CVec3(3.0f, 0.0f, 3.0f));
    CPedEntity* other = Ped(4, CVec3(5.0f, 0.0f, 3.0f));
    CObjectEntity* crate = Object(CVec3(0.0f, 5.0f, 2.0f));
    // The ped is the target first, so the question about the crate in 1112 must fail until the
    // target is changed further down.
    player->SetTargetEntity(aimed);
    aimed->lastDamageWeaponType = 7;
    aimed->m_physicalFlags |= PHYS_IN_WATER;
    const int32_t stale = StalePedHandle();

    ScriptCode code;
    code.Label("s");
    code.Op(1111).Int(0).Int(Handle(aimed)).Op(2504).Op(1111).Int(0).Int(Handle(other)).Op(2504);
    code.Op(1112).Int(0).Int(Handle(crate)).Op(2504);
    code.Op(1127).Int(Handle(aimed)).Op(1127).Int(stale);
    code.Op(1197).Int(Handle(aimed)).Op(2504).Op(1197).Int(Handle(other)).Op(2504).Op(1197).Int(stale).Op(2504);
    code.Op(1133).Int(Handle(aimed)).Global(Var(0)).Op(1133).Int(Handle(other)).Global(Var(1));
    code.Op(1133).Int(Handle(player)).Global(Var(2));
    // The squad is built after the engine has started and just before the frame. The leader's two
    // followers include the player, so 1133 gives 2 for the leader and 0 for each of the others.
    Run(code, [&] {
        const int32_t squad = CPedSquad::Allocate();
        CPedSquad::squadTable[squad].AppointLeader(aimed);
        CPedSquad::squadTable[squad].Enlist(other);
        CPedSquad::squadTable[squad].Enlist(player);
    });
    EXPECT_EQ(g_trace, Flags("10" "0" "100"));
    EXPECT_EQ(aimed->lastDamageWeaponType, 255);
    EXPECT_EQ(Result(0), 2) << "the leader's followers";
    EXPECT_EQ(Result(1), 0) << "a follower leads nothing";
    EXPECT_EQ(Result(2), 0);

    // With an object as target the answers turn round: 1112 is true for the crate and false for a
    // stale object, and 1111 is false for the ped.
    player->SetTargetEntity(crate);
    ScriptCode objectTarget;
    objectTarget.Label("s").Op(1112).Int(0).Int(Handle(crate)).Op(2504).Op(1112).Int(0).Int(StaleObjectHandle());
    objectTarget.Op(2504).Op(1111).Int(0).Int(Handle(aimed)).Op(2504);
    Run(objectTarget);
    EXPECT_EQ(g_trace, Flags("100"));

    // Weapons: the current slot's type, a type held in any slot, and all of them removed.
    aimed->weapons[3].weaponType = 22;
    // The command 1136 reads the type from the current slot, so the slot number has to point at
    // the weapon just placed.
    aimed->currentSlot = 3;
    ScriptCode weapons;
    weapons.Label("s").Op(1136).Int(Handle(aimed)).Global(Var(0));
    weapons.Op(1169).Int(Handle(aimed)).Int(22).Op(2504).Op(1169).Int(Handle(aimed)).Int(31).Op(2504);
    // Weapon 22 is asked for again after 1167 has removed the weapons, which gives the last 0 of
    // the trace.
    weapons.Op(1167).Int(Handle(aimed)).Op(1169).Int(Handle(aimed)).Int(22).Op(2504);
    weapons.Op(1136).Int(stale).Global(Var(1));
    // The value -9 is no weapon type used here, so it shows that the command wrote nothing for the
    // stale ped.
    Run(weapons, [] { CScriptEngine::WriteGlobalInt(Var(1), -9); });
    EXPECT_EQ(Result(0), 22);
    EXPECT_EQ(g_trace, Flags("100"));
    EXPECT_EQ(Result(1), -9) << "a stale ped leaves the result alone";

    // The handling categories 2, 4, 3 and 5 of 1146, 1191, 1193 and 1195.
    struct Category {
        // Each nibble makes one of the four tests true at most; 0 belongs to none of them.
        uint32_t nibble;
        const char* results;   // 1146 1191 1193 1195
    } categories[] = {{1, "1000"}, {8, "0100"}, {2, "0010"}, {4, "0001"}, {0, "0000"}};
    for (const Category& c : categories) {
        SCOPED_TRACE(c.nibble);
        // The position uses the number of vehicles made so far, so each new car stands 6 units
        // further along y. The collision box is 4 long, which keeps the cars apart.
        CCarEntity* car = Car(CVec3(20.0f, 20.0f + 6.0f * static_cast<float>(vehicles.size()), 3.0f), c.nibble);
        Seat(other, car);
        ScriptCode code2;
        code2.Label("s");
        for (const int32_t opcode : {1146, 1191, 1193, 1195})
            code2.Op(static_cast<uint16_t>(opcode)).Int(Handle(other)).Op(2504);
        Run(code2);
        EXPECT_EQ(g_trace, Flags(c.results));
    }
    // Only the flag is cleared and the vehicle pointer stays, so the 0 shows that the flag decides
    // whether the ped sits in a vehicle.
    other->SetPedFlag(PED_FLAG_IN_VEHICLE, false);
    ScriptCode onFoot;
    onFoot.Label("s").Op(1146).Int(Handle(other)).Op(2504);
    Run(onFoot);
    EXPECT_EQ(g_trace, Sc1100Trace{0}) << "on foot";
    // The pointer is dropped before TearDown deletes the car it leads to.
    other->SetVehicle(nullptr);
    CPlayerRecord::Get(0).ped = nullptr;
    ExpectNoScriptError();
}

// 1124 mounts a ped on a vehicle with the arc in radians, 1125 takes it down again; a stale vehicle mounts on
// nothing. 1161 mutes and unmutes speech.
TEST_F(Sc1100Test, MountingAndSpeech)
{
    CCarEntity* car = Car(CVec3(0.0f, 0.0f, 3.0f));
    CPedEntity* gunner = Ped(4, CVec3(0.0f, 0.0f, 5.0f));
    CPedEntity* walker = Ped(4, CVec3(4.0f, 0.0f, 3.0f));
    ScriptCode code;
    // The arc is given as 90 degrees and is stored as pi / 2; the offset and the direction are
    // stored as given.
    code.Label("s").Op(1124).Int(Handle(gunner)).Int(Handle(car)).Float(0.5f).Float(-1.0f).Float(1.2f).Int(2);
    code.Float(90.0f).Int(31);
    code.Op(1124).Int(Handle(walker)).Int(StaleCarHandle()).Float(0.0f).Float(0.0f).Float(0.0f).Int(0);
    code.Float(0.0f).Int(31);
    Run(code);
    EXPECT_EQ(gunner->attachedTo, car);
    EXPECT_EQ(gunner->mountOffset, CVec3(0.5f, -1.0f, 1.2f));
    EXPECT_EQ(gunner->mountDirection, 2);
    EXPECT_FLOAT_EQ(gunner->mountArc, kSc1100Pi / 2.0f);
    EXPECT_EQ(walker->attachedTo, nullptr);

    ScriptCode down;
    // Only the first of the three peds is mounted. Taking down the walker, who is not, and a ped
    // that no longer exists must pass without a script error.
    down.Label("s").Op(1125).Int(Handle(gunner)).Op(1125).Int(Handle(walker)).Op(1125).Int(StalePedHandle());
    Run(down);
    EXPECT_EQ(gunner->attachedTo, nullptr);

    // The emitter is marked active for the length of the mute checks only and is switched back at
    // the end.
    gunner->voiceEmitter.active = 1;
    ScriptCode mute;
    mute.Label("s").Op(1161).Int(Handle(gunner)).Int(1).Op(1161).Int(StalePedHandle()).Int(1);
    Run(mute);
    EXPECT_EQ(gunner->voiceEmitter.muted, 1);
    ScriptCode unmute;
    unmute.Label("s").Op(1161).Int(Handle(gunner)).Int(0);
    Run(unmute);
    EXPECT_EQ(gunner->voiceEmitter.muted, 0);
    gunner->voiceEmitter.active = 0;
    ExpectNoScriptError();
}

// 1152: a living ped of the ped's scanner that it can see in front of it.
TEST_F(Sc1100Test, SeesALivingPedOfItsScanner)
{
    CPedEntity* watcher = Ped(4, CVec3(0.0f, 0.0f, 3.0f));
    // Both peds stand 6 units from the watcher on the same line, so the heading along +y alone
    // tells them apart.
    CPedEntity* ahead = Ped(4, CVec3(0.0f, 6.0f, 3.0f));
    CPedEntity* behind = Ped(4, CVec3(0.0f, -6.0f, 3.0f));
    watcher->GetFullMatrix().SetHeadingRotation(0.0f);   // facing +y
    struct Case {
        const char* what;
        CPedEntity* seen;
        int32_t state;
        int32_t result;
    } cases[] = {
        {"ahead", ahead, PED_IDLE, 1},
        {"ahead but dead", ahead, PED_DEAD, 0},
        {"behind", behind, PED_IDLE, 0},
        {"nobody", nullptr, PED_IDLE, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CNearbyEntityScan& scanner = watcher->mind->pedScanner;
        // Entries of the last case go first, since each case fills the list by hand with one ped
        // or none.
        scanner.ReleaseAll();
        if (c.seen) {
            // The entry is number 3 and the ones before it are empty, so the command has to look
            // past empty entries. TrackPointer gets the address of the entry that holds the
            // pointer.
            scanner.entities[3] = c.seen->TrackPointer(&scanner.entities[3]);
            c.seen->pedState = c.state;
        }
        ScriptCode code;
        code.Label("s").Op(1152).Int(Handle(watcher)).Int(0).Op(2504);
        Run(code);
        EXPECT_EQ(g_trace, Sc1100Trace{c.result});
        // The dead state is undone because the same ped may serve in another case.
        if (c.seen)
            c.seen->pedState = PED_IDLE;
    }
    watcher->mind->pedScanner.ReleaseAll();
    ExpectNoScriptError();
}

// 1107 turns an object from degrees keeping its place (with or without a placement matrix); 1108 and 1123 read the
// third camera view's source and the point one front vector ahead; 1120 hands the blend to the camera.
TEST_F(Sc1100Test, ObjectRotationAndCameraPoints)
{
    CObjectEntity* turned = Object(CVec3(4.0f, 5.0f, 3.0f));
    // The y and z angles are given to this object as well, but without a matrix it can hold
    // nothing but a heading: the 30 degrees are dropped.
    CObjectEntity* simple = Object(CVec3(-4.0f, 5.0f, 3.0f), false);
    CGameCamera::views[2].source = CVec3(1.0f, 2.0f, 3.0f);
    CGameCamera::views[2].front = CVec3(0.0f, 0.6f, -0.8f);
    ScriptCode code;
    code.Label("s").Op(1107).Int(Handle(turned)).Float(0.0f).Float(0.0f).Float(90.0f);
    code.Op(1107).Int(Handle(simple)).Float(30.0f).Float(0.0f).Float(-90.0f);
    code.Op(1108).Global(Var(0)).Global(Var(1)).Global(Var(2));
    code.Op(1123).Global(Var(3)).Global(Var(4)).Global(Var(5));
    code.Op(1120).Float(25.0f).Float(7.5f);
    Run(code, [&] {
        // Any matrix made since the object was created is released just before the frame, and the
        // check makes sure that the command really meets an object without one.
        simple->ReleaseMatrix();
        ASSERT_EQ(simple->m_matrix, nullptr);
    });
    const CPlacementMatrix& m = turned->GetFullMatrix();
    EXPECT_EQ(m.position, CVec3(4.0f, 5.0f, 3.0f));
    // Turning 90 degrees about the vertical axis takes forward from +y to -x.
    EXPECT_NEAR(m.forward.x, -1.0f, 1e-5f);
    EXPECT_NEAR(m.forward.y, 0.0f, 1e-5f);
    EXPECT_NEAR(simple->GetHeading(), -kSc1100Pi / 2.0f, 1e-6f);
    EXPECT_EQ(simple->GetPosition(), CVec3(-4.0f, 5.0f, 3.0f));
    EXPECT_NEAR(simple->GetFullMatrix().up.z, 1.0f, 1e-6f) << "only the heading takes an angle";
    EXPECT_EQ(FloatResult(0), 1.0f);
    EXPECT_EQ(FloatResult(1), 2.0f);
    EXPECT_EQ(FloatResult(2), 3.0f);
    // Source plus front: 1 + 0, 2 + 0.6 and 3 - 0.8 give (1, 2.6, 2.2).
    EXPECT_FLOAT_EQ(FloatResult(3), 1.0f);
    EXPECT_FLOAT_EQ(FloatResult(4), 2.6f);
    EXPECT_FLOAT_EQ(FloatResult(5), 2.2f);
    EXPECT_TRUE(CGameCamera::scriptBlendRequested);
    // The first operand is a percentage: 25 gives a share of 0.25 and a rest of 0.75.
    EXPECT_FLOAT_EQ(CGameCamera::scriptBlendShare, 0.25f);
    EXPECT_FLOAT_EQ(CGameCamera::scriptBlendRest, 0.75f);
    EXPECT_FLOAT_EQ(CGameCamera::scriptBlendValue, 7.5f);
    ExpectNoScriptError();
}

// 1164 matches a used pickup strictly closer than 0.5; 1190 makes a money asset pickup of the "bigdollar" model on
// the ground + 0.5 for z -100 (and -1 without the model); 1189 a drop point 1.5 from the ped on the ground.
TEST_F(Sc1100Test, PickupsNearAPointAndAssetPickups)
{
    // The pickup is at (10, 20, 3). At 20.375 the distance is 0.375 and matches; at 20.5 and 19.5
    // it is exactly 0.5 and does not. The last point lies on a slot that is not in use.
    struct Case {
        CVec3 at;
        int32_t result;
    } cases[] = {
        {{10.0f, 20.0f, 3.0f}, 1}, {{10.0f, 20.375f, 3.0f}, 1}, {{10.0f, 20.5f, 3.0f}, 0},
        {{10.0f, 19.5f, 3.0f}, 0}, {{50.0f, 0.0f, 0.0f}, 0},
    };
    ScriptCode code;
    code.Label("s");
    Sc1100Trace expected;
    for (const Case& c : cases) {
        code.Op(1164).Float(c.at.x).Float(c.at.y).Float(c.at.z).Op(2504);
        expected.push_back(c.result);
    }
    Run(code, [] {
        CPickupManager::ms_pickups[7].kind = 3;
        // Pickup positions are whole numbers in steps of an eighth: 80, 160 and 24 stand for 10,
        // 20 and 3.
        CPickupManager::ms_pickups[7].position[0] = 80;   // (10, 20, 3)
        CPickupManager::ms_pickups[7].position[1] = 160;
        CPickupManager::ms_pickups[7].position[2] = 24;
        // Only the position is written and the kind is left alone, so the slot stays free and must
        // not match although 400 / 8 = 50 is the point asked for.
        CPickupManager::ms_pickups[9].position[0] = 400;  // a free slot at the last point
    });
    EXPECT_EQ(g_trace, expected);

    // Clears the two slots filled by hand, so the money pickup starts from an empty table.
    CPickupManager::Init();
    CPickupManager::ms_models.bigdollar = kFirstBoxModel;
    CPedEntity* ped = Ped(4, CVec3(0.0f, 0.0f, 3.0f));
    ScriptCode money;
    money.Label("s").Op(1190).Float(6.0f).Float(7.0f).Float(-100.0f).Int(5000).Int(250).Global(Var(0));
    money.Op(1189).Int(Handle(ped)).Global(Var(1)).Global(Var(2)).Global(Var(3));
    Run(money);
    // The script gets a handle and not a slot number, so it has to be resolved before the table is
    // read.
    const int32_t slot = CPickupManager::ResolveHandle(Result(0));
    ASSERT_GE(slot, 0);
    const CPickup& p = CPickupManager::ms_pickups[slot];
    EXPECT_EQ(p.model, kFirstBoxModel);
    EXPECT_EQ(p.kind, 16);
    EXPECT_EQ(p.amount, 5000u);
    EXPECT_EQ(p.rate, 250);
    // The height -100 stands for the ground, so the pickup is placed at 2 + 0.5.
    EXPECT_EQ(p.GetPosition(), CVec3(6.0f, 7.0f, 2.5f));
    // Only the distance is checked, not the direction. The ped stands at the origin in x and y, so
    // the length of the result is the distance itself.
    EXPECT_NEAR(std::hypot(FloatResult(1), FloatResult(2)), 1.5f, 1e-4f);
    EXPECT_NEAR(FloatResult(3), 2.5f, 1e-4f);

    CPickupManager::ms_models.bigdollar = -1;
    ScriptCode missing;
    missing.Label("s").Op(1190).Float(6.0f).Float(7.0f).Float(3.0f).Int(1).Int(1).Global(Var(0));
    Run(missing);
    EXPECT_EQ(Result(0), -1);
    ExpectNoScriptError();
}

// 1134 makes the current player's remote vehicle on the ground for z -100 whatever the player operand says; 1156
// gives its handle (-1 without one); 1162 sets the detonation lock to the inverse of its operand.
TEST_F(Sc1100Test, RemoteVehicleAndItsLock)
{
    CPedEntity* player = Ped(0, CVec3(-10.0f, 0.0f, 3.0f));
    CPlayerRecord::Get(0).ped = player;
    ScriptCode code;
    code.Label("s").Op(1156).Int(0).Global(Var(0));
    // The operand names player 1, yet the vehicle must turn up in the record of player 0, the
    // current player.
    code.Op(1134).Int(1).Float(5.0f).Float(6.0f).Float(-100.0f).Float(90.0f).Int(kSc1100CarModel);
    code.Op(1156).Int(0).Global(Var(1)).Op(1156).Int(1).Global(Var(2));
    code.Op(1162).Int(0);
    Run(code);
    CVehicleEntity* remote = CPlayerRecord::Get(0).remoteVehicle;
    ASSERT_NE(remote, nullptr);
    // The fixture takes over the vehicle that the command made; TearDown drops the record's
    // reference and then deletes it.
    vehicles.push_back(remote);
    EXPECT_EQ(Result(0), -1);
    EXPECT_EQ(Result(1), Handle(remote));
    EXPECT_EQ(Result(2), -1) << "the second player has none";
    EXPECT_EQ(CPlayerRecord::Get(1).remoteVehicle, nullptr);
    EXPECT_NEAR(remote->GetPosition().x, 5.0f, 1e-4f);
    // The vehicle's origin is above its underside, so on ground at 2 its height is 2 plus the base
    // height.
    EXPECT_NEAR(remote->GetPosition().z, 2.0f + remote->GetBaseHeight(), 1e-3f);
    EXPECT_NEAR(remote->GetFullMatrix().forward.x, -1.0f, 1e-4f);
    // The operand was 0, and the lock is its inverse; the second program passes 1 and clears it.
    EXPECT_EQ(CScriptEngine::remoteDetonatorDisabled, 1);

    ScriptCode unlock;
    unlock.Label("s").Op(1162).Int(1);
    Run(unlock);
    EXPECT_EQ(CScriptEngine::remoteDetonatorDisabled, 0);
    CPlayerRecord::Get(0).ped = nullptr;
    ExpectNoScriptError();
}

// 1172 reads the move and look sticks of a pad (zeros for a pad that does not exist); 1157 is true; 1160 whether a
// model has a definition.
TEST_F(Sc1100Test, SticksAndModelTests)
{
    CControlPad* pad = CControlPad::ForPlayer(0);
    ScriptCode code;
    code.Label("s").Op(1172).Int(0).Global(Var(0)).Global(Var(1)).Global(Var(2)).Global(Var(3));
    // Pad 7 does not exist. Its four globals are set to 99 before the frame, so the zeros must
    // have been written by the command.
    code.Op(1172).Int(7).Global(Var(4)).Global(Var(5)).Global(Var(6)).Global(Var(7));
    // The second argument asks for the negated form of the condition, so the same command gives 1
    // and then 0.
    code.Op(1157).Op(2504).Op(1157, true).Op(2504);
    code.Op(1160).Int(kSc1100CarModel).Op(2504).Op(1160).Int(kSc1100CarModel + 1).Op(2504).Op(1160).Int(-1).Op(2504);
    int32_t lookX = 0, lookY = 0;
    Run(code, [&] {
        pad->currentState.LeftStickX = -64;
        pad->currentState.LeftStickY = 100;
        for (int32_t n = 4; n < 8; ++n)
            CScriptEngine::WriteGlobalInt(Var(n), 99);
        // The expected look values are asked from the same pad once the stick state is set, so the
        // test does not repeat how the pad works them out.
        pad->GetRightStick(&lookX, &lookY);
    });
    EXPECT_EQ(Result(0), -64);
    EXPECT_EQ(Result(1), 100);
    EXPECT_EQ(Result(2), lookX);
    EXPECT_EQ(Result(3), lookY);
    for (int32_t n = 4; n < 8; ++n)
        EXPECT_EQ(Result(n), 0) << n;
    EXPECT_EQ(g_trace, Flags("10100"));
    ExpectNoScriptError();
}

// 1187/1188 compare and 1198/1199 assign alike, on globals and on locals.
TEST_F(Sc1100Test, CompareAndAssignOnGlobalsAndLocals)
{
    ScriptCode code;
    code.Label("s");
    // Each of the two assignments is used once on a global and once on a local, and both
    // comparisons then read all four values.
    code.Op(1198).Global(Var(0)).Int(12).Op(1199).Global(Var(1)).Int(-5);
    code.Op(1199).Local(2).Int(12).Op(1198).Local(3).Int(-5);
    for (const int32_t opcode : {1187, 1188}) {
        const auto op = static_cast<uint16_t>(opcode);
        code.Op(op).Global(Var(0)).Int(12).Op(2504).Op(op).Global(Var(1)).Int(12).Op(2504);
        code.Op(op).Local(2).Int(12).Op(2504).Op(op).Local(3).Int(-5).Op(2504).Op(op).Local(3).Int(5).Op(2504);
    }
    CScriptThread* t = Run(code);
    EXPECT_EQ(Result(0), 12);
    EXPECT_EQ(Result(1), -5);
    // The thread is still in its closing wait, so its locals hold what the program stored.
    EXPECT_EQ(t->locals[2], 12);
    EXPECT_EQ(t->locals[3], -5);
    EXPECT_EQ(g_trace, Flags("10110" "10110"));
    ExpectNoScriptError();
}

// The opcodes that do nothing run on; an opcode of the block without a command ends the turn.
TEST_F(Sc1100Test, EmptyCommandsAndOpcodesWithoutACommand)
{
    ScriptCode code;
    code.Label("s");
    // None of these takes an operand here: if one did, it would swallow part of the next command
    // and the trace of 1 would be lost.
    for (const int32_t opcode : {1101, 1104, 1105, 1117, 1129, 1153, 1154, 1171, 1180, 1182, 1183, 1185})
        code.Op(static_cast<uint16_t>(opcode));
    scripttest::Trace(code, 1);
    // The turn ends at this opcode, so the trace of 2 is not reached, and no script error is
    // counted for it.
    code.Op(1100);
    scripttest::Trace(code, 2);
    Run(code);
    EXPECT_EQ(g_trace, Sc1100Trace{1});
    ExpectNoScriptError();
}

} // namespace
