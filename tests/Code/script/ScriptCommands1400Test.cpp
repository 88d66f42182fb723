#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "Code/Core/GameRandom.h"
#include "Code/Core/ZoneMap.h"
#include "Code/camera/GameCamera.h"
#include "Code/gameplay/OnscreenCounters.h"
#include "Code/gameplay/StatTracker.h"
#include "Code/hud/HudDisplay.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/script/MissionCleanupList.h"
#include "Code/script/ScriptCardShoe.h"
#include "Code/worldfx/DynamicLights.h"
#include "Code/worldfx/FxCore.h"
#include "Code/worldfx/FxSystem.h"
#include "testkit/FxTestEffects.h"
#include "tests/Code/peds/PedTestWorld.h"
#include "tests/Code/script/ScriptFixture.h"

namespace {

using scripttest::FloatOf;
using scripttest::g_trace;
using testkit::ScriptCode;
using testkit::ScriptFile;
using testkit::ScriptFileLayout;

constexpr uint16_t kSc14X = 16;   // result globals
constexpr uint16_t kSc14Y = 20;
constexpr uint16_t kSc14Z = 24;
constexpr uint16_t kSc14Label = 32;   // 8 bytes
constexpr uint16_t kSc14Word = 48;    // a plain variable and the one after it


// The commands of opcodes 1400 to 1464 over flat ground; the switches they change are put back around each test.
class Sc14MiscTest : public scripttest::ScriptFixture, public PedTestWorld {
protected:
    void SetUp() override
    {
        SetUpWorld();
        ScriptFixture::SetUp();
        CMissionCleanupList::Init();
        Ground(0.0f);
    }
    void TearDown() override
    {
        for (int32_t stat : {147, 176, 177, 200})
            CStatTracker::WriteValue(stat, 0.0f);
        CFrameClock::timeStep = 1.0f;
        CScriptEngine::interiorRadar = 0;
        CHudDisplay::radarHidden = 0;
        CGameCamera::scriptTestedState = 0;
        CDynamicLights::lightCount = 0;
        CMissionCleanupList::Init();
        ScriptFixture::TearDown();
        TearDownWorld();
    }

    // Runs `code` (labelled "s") once in a thread of its own, as a mission thread when asked.
    CScriptThread* Run(ScriptCode& code, bool mission = false)
    {
        code.Wait(1000).EndThread();
        file = Script(code);
        layout = Load(file);
        CScriptThread* t = StartAt(layout, file, "s");
        t->isMission = mission ? 1 : 0;
        g_trace.clear();
        Frame();
        return t;
    }
    void ExpectNoScriptError() { EXPECT_EQ(CScriptEngine::scriptErrorCount, 0u) << CScriptEngine::lastScriptError; }
    // Runs one conditional command and answers its result.
    bool Test(ScriptCode& code)
    {
        code.Op(2504);
        Run(code);
        ExpectNoScriptError();
        return g_trace.size() == 1 && g_trace[0] != 0;
    }
    // Appends the three result globals to the trace.
    static void TraceXyz(ScriptCode& code) { code.Op(2503).Global(kSc14X).Op(2503).Global(kSc14Y).Op(2503).Global(kSc14Z); }
    CVec3 TracedVec(size_t first = 0) const
    {
        return CVec3(FloatOf(g_trace.at(first)), FloatOf(g_trace.at(first + 1)), FloatOf(g_trace.at(first + 2)));
    }

    CObjectEntity* Object(const CVec3& at, float heading = 0.0f)
    {
        CObjectEntity* o = Keep(new CObjectEntity);
        o->SetModelIndexOnly(BoxModel(CVec3(-0.2f, -0.2f, 0.0f), CVec3(0.2f, 0.2f, 0.4f)));
        o->EnsureMatrix();
        o->GetFullMatrix().MakeRotationZ(heading);
        o->SetPosition(at);
        CWorldGrid::AddEntity(o);
        return o;
    }
    static int32_t Handle(const CPedEntity* p) { return CEntityPools::PedHandle(p); }
    static int32_t Handle(const CVehicleEntity* v) { return CEntityPools::VehicleHandle(v); }
    static int32_t Handle(const CObjectEntity* o) { return CEntityPools::ObjectHandle(o); }

    ScriptFile file;
    ScriptFileLayout layout;
};

void ExpectVecNear(const CVec3& a, const CVec3& b, const char* what)
{
    EXPECT_NEAR(a.x, b.x, 1e-4f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-4f) << what;
    EXPECT_NEAR(a.z, b.z, 1e-4f) << what;
}

// 1437 with one deck fills 52 places; 1438 deals the 52 values once each, then the empty place restarts the shoe so
// the 53rd card is the first again.
TEST_F(Sc14MiscTest, OneDeckIsDealtOnceThenTheShoeRestarts)
{
    GameRandomSeed(12345);
    ScriptCode code;
    code.Label("s").Op(1437).Int(1);
    for (int32_t i = 0; i < 53; ++i)
        code.Op(1438).Global(kSc14X).Op(2503).Global(kSc14X);
    Run(code);
    ExpectNoScriptError();
    ASSERT_EQ(g_trace.size(), 53u);
    const std::set<int32_t> dealt(g_trace.begin(), g_trace.begin() + 52);
    EXPECT_EQ(dealt.size(), 52u);
    EXPECT_EQ(*dealt.begin(), 1);
    EXPECT_EQ(*dealt.rbegin(), 52);
    EXPECT_EQ(g_trace[52], g_trace[0]);
    EXPECT_EQ(CScriptCardShoe::readIndex, 1);
}

// Six decks fill the shoe with each value six times and dealing wraps after place 311; more decks than the shoe holds
// are shuffled as six, and no decks leave it empty.
TEST(Sc14MiscCardShoe, DeckCountsAndWrapping)
{
    struct {
        int32_t decks, copies;
    } cases[] = {{6, 6}, {7, 6}, {1000, 6}, {0, 0}, {-3, 0}};
    for (const auto& c : cases) {
        GameRandomSeed(99);
        CScriptCardShoe::Shuffle(c.decks);
        std::vector<int32_t> count(53, 0);
        for (uint16_t v : CScriptCardShoe::places) {
            ASSERT_LE(v, 52) << c.decks;
            ++count[v];
        }
        for (int32_t v = 1; v <= 52; ++v)
            EXPECT_EQ(count[v], c.copies) << c.decks << " decks, value " << v;
    }
    GameRandomSeed(5);
    CScriptCardShoe::Shuffle(6);
    const int32_t first = CScriptCardShoe::places[0];
    for (int32_t i = 0; i < CScriptCardShoe::kPlaces; ++i)
        EXPECT_EQ(CScriptCardShoe::Deal(), CScriptCardShoe::places[i]);
    EXPECT_EQ(CScriptCardShoe::readIndex, 0);
    EXPECT_EQ(CScriptCardShoe::Deal(), first);
}

// 1444 (angle between 2-D vectors), 1445 (rectangles by centre and size) and 1456 (segment crossing).
TEST_F(Sc14MiscTest, PlaneGeometry)
{
    struct Angle {
        float x1, y1, x2, y2, expected;
    } angles[] = {
        {1.0f, 0.0f, 0.0f, 1.0f, 90.0f},
        {1.0f, 0.0f, -3.0f, 0.0f, 180.0f},
        {1.0f, 1.0f, 2.0f, 2.0f, 0.0f},     // the rounded cosine passes 1
        {-0.3f, 0.7f, 0.6f, -1.4f, 180.0f},
        {0.0f, 0.0f, 1.0f, 0.0f, 0.0f},     // no length
    };
    for (const Angle& a : angles) {
        ScriptCode code;
        code.Label("s").Op(1444).Float(a.x1).Float(a.y1).Float(a.x2).Float(a.y2).Global(kSc14X).Op(2503).Global(kSc14X);
        Run(code);
        ExpectNoScriptError();
        ASSERT_EQ(g_trace.size(), 1u);
        EXPECT_NEAR(FloatOf(g_trace[0]), a.expected, 0.05f) << a.x1 << "," << a.y1 << " " << a.x2 << "," << a.y2;
    }

    struct Rects {
        const char* what;
        float a[4], b[4];
        bool expected;
    } rects[] = {
        {"sharing an edge", {0.0f, 0.0f, 2.0f, 2.0f}, {2.0f, 0.5f, 2.0f, 1.0f}, true},
        {"sharing a corner", {0.0f, 0.0f, 2.0f, 2.0f}, {1.5f, 1.5f, 1.0f, 1.0f}, true},
        {"overlapping", {0.0f, 0.0f, 4.0f, 1.0f}, {1.0f, 0.0f, 1.0f, 4.0f}, true},
        {"apart in x", {0.0f, 0.0f, 2.0f, 2.0f}, {2.5f, 0.0f, 0.9f, 2.0f}, false},
        {"apart in y", {0.0f, 0.0f, 2.0f, 2.0f}, {0.0f, -3.0f, 2.0f, 1.0f}, false},
    };
    for (const Rects& r : rects) {
        ScriptCode code;
        code.Label("s").Op(1445);
        for (float v : r.a)
            code.Float(v);
        for (float v : r.b)
            code.Float(v);
        EXPECT_EQ(Test(code), r.expected) << r.what;
    }

    struct Segments {
        const char* what;
        float p[8];
        bool crossing;
        float x, y;
    } segments[] = {
        {"crossing", {0, 0, 2, 2, 0, 2, 2, 0}, true, 1.0f, 1.0f},
        {"parallel", {0, 0, 1, 1, 0, 1, 1, 2}, false, -1000000.0f, -1000000.0f},
        {"touching at an end point", {0, 0, 1, 1, 1, 1, 2, 0}, true, 1.0f, 1.0f},
        {"lines cross beyond the segments", {0, 0, 1, 1, 3, 0, 4, -1}, false, -1000000.0f, -1000000.0f},
        {"vertical first segment", {1, -1, 1, 3, 0, 0, 4, 2}, true, 1.0f, 0.5f},
        {"horizontal first segment", {-1, 2, 3, 2, 0, 0, 2, 4}, true, 1.0f, 2.0f},
        {"vertical second segment", {0, 0, 4, 2, 2, -5, 2, 5}, true, 2.0f, 1.0f},
        {"vertical first segment missing", {1, 2, 1, 3, 0, 0, 4, 2}, false, -1000000.0f, -1000000.0f},
    };
    for (const Segments& s : segments) {
        ScriptCode code;
        code.Label("s").Op(1456);
        for (float v : s.p)
            code.Float(v);
        code.Global(kSc14X).Global(kSc14Y).Op(2504).Op(2503).Global(kSc14X).Op(2503).Global(kSc14Y);
        Run(code);
        ExpectNoScriptError();
        ASSERT_EQ(g_trace.size(), 3u) << s.what;
        EXPECT_EQ(g_trace[0] != 0, s.crossing) << s.what;
        EXPECT_NEAR(FloatOf(g_trace[1]), s.x, 0.01f) << s.what;
        EXPECT_NEAR(FloatOf(g_trace[2]), s.y, 0.01f) << s.what;
    }
}

// 1462 steps over exactly 128 bytes, whatever they hold.
TEST_F(Sc14MiscTest, InlineDataBlockIsSkipped)
{
    std::vector<uint8_t> junk(128);
    for (size_t i = 0; i < junk.size(); ++i)
        junk[i] = static_cast<uint8_t>(0xFF - i);
    ScriptCode code;
    scripttest::Trace(code.Label("s"), 1);
    code.Op(1462).Raw(junk);
    scripttest::Trace(code, 2);
    Run(code);
    ExpectNoScriptError();
    EXPECT_EQ(g_trace, (std::vector<int32_t>{1, 2}));
}

// 1449 and 1450 store an 8-character label in a text variable or a plain variable with the slot after it; 1453 and
// 1454 compare it. A plain local in the last slot has no slot after it: the thread stops instead of writing past
// its locals.
TEST_F(Sc14MiscTest, LabelVariables)
{
    ScriptCode code;
    code.Label("s").Op(1449).GlobalShortText(kSc14Label).ShortText("GANG_ONE").Op(1450).Global(kSc14Word)
        .ShortText("ZONE2").Op(1449).LocalShortText(4).ShortText("LOCAL").Op(1453).GlobalShortText(kSc14Label)
        .ShortText("GANG_ONE").Op(2504).Op(1454).Global(kSc14Word).ShortText("ZONE2").Op(2504).Op(1453)
        .LocalShortText(4).ShortText("LOCAL").Op(2504).Op(1454).GlobalShortText(kSc14Label).ShortText("GANG_TWO")
        .Op(2504).Op(1453).Global(kSc14Word).ShortText("ZONE").Op(2504);
    CScriptThread* t = Run(code);
    ExpectNoScriptError();
    EXPECT_EQ(g_trace, (std::vector<int32_t>{1, 1, 1, 0, 0}));
    EXPECT_EQ(std::memcmp(ScriptSpace + kSc14Label, "GANG_ONE", 8), 0);
    EXPECT_EQ(std::memcmp(ScriptSpace + kSc14Word, "ZONE2\0\0\0", 8), 0);
    EXPECT_EQ(std::memcmp(&t->locals[4], "LOCAL\0\0\0", 8), 0);

    ScriptCode last;
    last.Label("s").Op(1449).Local(CScriptThread::kLocalSlots - 1).ShortText("TOO_LONG");
    scripttest::Trace(last, 1);
    CScriptThread* stopped = Run(last);
    EXPECT_GT(CScriptEngine::scriptErrorCount, 0u);
    EXPECT_TRUE(g_trace.empty());
    EXPECT_NE(std::memcmp(&stopped->locals[CScriptThread::kLocalSlots - 1], "TOO_", 4), 0);
}

// Object motion: 1439 and 1448 read the move speed per second, 1441 adds and 1442 sets a turn speed given in the
// object's own axes (waking an object at rest), 1446 reads it back in those axes, 1443 tells rest or freeze.
TEST_F(Sc14MiscTest, ObjectMotionInItsOwnAxes)
{
    CObjectEntity* object = Object(CVec3(0.0f, 0.0f, 1.0f), 1.5707964f);   // its forward axis along -x
    object->moveSpeed = CVec3(0.06f, 0.0f, 0.08f);
    object->m_flags |= ENTITY_FLAG_AT_REST;
    CFrameClock::timeStep = 2.0f;

    ScriptCode read;
    read.Label("s").Op(1439).Int(Handle(object)).Global(kSc14X).Global(kSc14Y).Global(kSc14Z);
    TraceXyz(read);
    read.Op(1448).Int(Handle(object)).Global(kSc14X).Op(2503).Global(kSc14X).Op(1443).Int(Handle(object)).Op(2504);
    read.Op(1441).Int(Handle(object)).Float(0.0f).Float(5.0f).Float(0.0f).Op(1443).Int(Handle(object)).Op(2504);
    Run(read);
    ExpectNoScriptError();
    ASSERT_EQ(g_trace.size(), 6u);
    ExpectVecNear(TracedVec(), CVec3(3.0f, 0.0f, 4.0f), "1439");
    EXPECT_NEAR(FloatOf(g_trace[3]), 5.0f, 1e-4f);
    EXPECT_EQ(g_trace[4], 1) << "at rest";
    EXPECT_EQ(g_trace[5], 0) << "woken by 1441";
    ExpectVecNear(object->turnSpeed, CVec3(-0.1f, 0.0f, 0.0f), "1441 along the object's forward axis");

    ScriptCode set;
    set.Label("s").Op(1441).Int(Handle(object)).Float(1.0f).Float(0.0f).Float(0.0f).Op(1446).Int(Handle(object))
        .Global(kSc14X).Global(kSc14Y).Global(kSc14Z);
    TraceXyz(set);
    set.Op(1442).Int(Handle(object)).Float(0.0f).Float(0.0f).Float(3.0f);
    Run(set);
    ExpectNoScriptError();
    ExpectVecNear(TracedVec(), CVec3(1.0f, 5.0f, 0.0f), "1446 in the object's axes");
    ExpectVecNear(object->turnSpeed, CVec3(0.0f, 0.0f, 0.12f), "1442 scaled by the time step");

    object->m_flags |= ENTITY_FLAG_AT_REST_HARD;
    ScriptCode frozen;
    frozen.Label("s").Op(1443).Int(Handle(object));
    EXPECT_TRUE(Test(frozen));
    ScriptCode stale;
    stale.Label("s").Op(1443).Int(Handle(object) + 1);
    EXPECT_FALSE(Test(stale));
}

// 1447 pushes a moving object across (x), along (y) and up from (z) its direction of motion, scaled by the time step
// and 0.02; an object at rest and one moving straight up are left alone, a still object counts as moving along x.
TEST_F(Sc14MiscTest, PushAlongTheDirectionOfMotion)
{
    CFrameClock::timeStep = 0.5f;
    struct {
        const char* what;
        CVec3 speed, push;
        bool atRest;
        CVec3 expected;
    } cases[] = {
        {"along", {2.0f, 0.0f, 0.0f}, {0.0f, 100.0f, 0.0f}, false, {3.0f, 0.0f, 0.0f}},
        {"across", {2.0f, 0.0f, 0.0f}, {100.0f, 0.0f, 0.0f}, false, {2.0f, -1.0f, 0.0f}},
        {"up", {0.0f, 2.0f, 0.0f}, {0.0f, 0.0f, 100.0f}, false, {0.0f, 2.0f, 1.0f}},
        {"still", {0.0f, 0.0f, 0.0f}, {0.0f, 100.0f, 0.0f}, false, {1.0f, 0.0f, 0.0f}},
        {"straight up", {0.0f, 0.0f, 2.0f}, {100.0f, 100.0f, 100.0f}, false, {0.0f, 0.0f, 2.0f}},
        {"at rest", {2.0f, 0.0f, 0.0f}, {0.0f, 100.0f, 0.0f}, true, {2.0f, 0.0f, 0.0f}},
    };
    for (const auto& c : cases) {
        CObjectEntity* object = Object(CVec3(0.0f, 0.0f, 1.0f));
        object->moveSpeed = c.speed;
        object->SetAtRest(c.atRest);   // objects are made at rest
        ScriptCode code;
        code.Label("s").Op(1447).Int(Handle(object)).Float(c.push.x).Float(c.push.y).Float(c.push.z);
        Run(code);
        ExpectNoScriptError();
        ExpectVecNear(object->moveSpeed, c.expected, c.what);
    }
}

// 1415 and 1416 with 0 let a car or ped run without collision, ending a freeze; otherwise a mission's entity waits
// frozen for its collision, while another thread's only loses the switch.
TEST_F(Sc14MiscTest, CollisionWaitSwitches)
{
    CVehicleEntity* car = Vehicle(BoxModel(CVec3(-1, -2, 0), CVec3(1, 2, 1)), CVec3(0.0f, 0.0f, 0.5f));
    CPedEntity* ped = Ped(4, CVec3(5.0f, 0.0f, 1.0f));
    car->m_flags |= ENTITY_FLAG_AT_REST_HARD;

    ScriptCode noWait;
    noWait.Label("s").Op(1415).Int(Handle(car)).Int(0).Op(1416).Int(Handle(ped)).Int(0);
    Run(noWait);
    ExpectNoScriptError();
    for (const CPhysicalEntity* e : {static_cast<const CPhysicalEntity*>(car), static_cast<const CPhysicalEntity*>(ped)}) {
        EXPECT_TRUE(e->HasPhys(PHYS_NO_COLLISION_WAIT));
        EXPECT_FALSE(e->HasFlag(ENTITY_FLAG_AT_REST_HARD));
    }
    EXPECT_NE(car->m_movingListNode, nullptr) << "a car not at rest moves again";

    ScriptCode wait;
    wait.Label("s").Op(1415).Int(Handle(car)).Int(1).Op(1416).Int(Handle(ped)).Int(1);
    Run(wait, false);
    EXPECT_FALSE(car->HasPhys(PHYS_NO_COLLISION_WAIT));
    EXPECT_FALSE(car->HasFlag(ENTITY_FLAG_AT_REST_HARD)) << "not a mission";
    EXPECT_FALSE(ped->HasFlag(ENTITY_FLAG_AT_REST_HARD));
    ScriptCode missionWait;
    missionWait.Label("s").Op(1415).Int(Handle(car)).Int(1).Op(1416).Int(Handle(ped)).Int(1).Op(1416)
        .Int(Handle(ped) + 1).Int(0);
    Run(missionWait, true);
    ExpectNoScriptError();
    EXPECT_TRUE(car->HasFlag(ENTITY_FLAG_AT_REST_HARD));
    EXPECT_TRUE(ped->HasFlag(ENTITY_FLAG_AT_REST_HARD));
    EXPECT_FALSE(ped->HasPhys(PHYS_NO_COLLISION_WAIT));
    EXPECT_NE(ped->m_sectorLinks, nullptr) << "back in the world";

    // A ped sitting in a vehicle is out of the world: it is frozen but not put into the world.
    CPedEntity* rider = Ped(4, CVec3(0.0f, 0.0f, 1.0f));
    CWorldGrid::RemoveEntity(rider);
    rider->SetVehicle(car);
    rider->SetPedFlag(PED_FLAG_IN_VEHICLE, true);
    ScriptCode riderWait;
    riderWait.Label("s").Op(1416).Int(Handle(rider)).Int(1);
    Run(riderWait, true);
    ExpectNoScriptError();
    EXPECT_TRUE(rider->HasFlag(ENTITY_FLAG_AT_REST_HARD));
    EXPECT_EQ(rider->m_sectorLinks, nullptr);
    rider->SetPedFlag(PED_FLAG_IN_VEHICLE, false);
    rider->SetVehicle(nullptr);
}

// 1418 lights a point light at the first point and adds the flash along the unit direction when it is near the
// camera.
TEST_F(Sc14MiscTest, GunFlash)
{
    CDynamicLights::lightCount = 0;
    testkit::FxTestEffects fx(std::vector<std::string>{"gunflash", "gunsmoke"}, &folders);
    ASSERT_TRUE(fx.Ok());
    const CVec3 savedCamera = CGameCamera::cameraMatrix.position;
    CGameCamera::cameraMatrix.position = CVec3(0.0f, 0.0f, 0.0f);

    ScriptCode code;
    code.Label("s").Op(1418).Float(1.0f).Float(2.0f).Float(3.0f).Float(1.0f).Float(6.0f).Float(6.0f).Op(1418)
        .Float(30.0f).Float(0.0f).Float(0.0f).Float(31.0f).Float(0.0f).Float(0.0f);
    Run(code);
    CGameCamera::cameraMatrix.position = savedCamera;
    ExpectNoScriptError();
    ASSERT_EQ(CDynamicLights::lightCount, 1) << "the light 30 units away is beyond its reach from the camera";
    const CDynamicLight& light = CDynamicLights::lights[0];
    ExpectVecNear(light.position, CVec3(1.0f, 2.0f, 3.0f), "light");
    EXPECT_FLOAT_EQ(light.radius, 5.0f);
    EXPECT_FLOAT_EQ(light.red, 1.0f);
    EXPECT_FLOAT_EQ(light.green, 0.8f);
    EXPECT_FLOAT_EQ(light.blue, 0.0f);
    // 30 units from the camera: no flash; the near one's flash and smoke sit on their own copy of the placement.
    ASSERT_EQ(gFxCore.effects.GetCount(), 2);
    for (CIntrusiveListNode* node = gFxCore.effects.head; node; node = node->next) {
        const CFxEffectInstance* e = reinterpret_cast<const CFxEffectInstance*>(node);
        ASSERT_TRUE(e->parent && (e->flags & CFxEffectInstance::kOwnsParent));
        ExpectVecNear(CVec3(e->parent->pos.x, e->parent->pos.y, e->parent->pos.z), CVec3(1.0f, 2.0f, 3.0f), "flash");
        ExpectVecNear(CVec3(e->parent->up.x, e->parent->up.y, e->parent->up.z), CVec3(0.0f, 0.8f, 0.6f),
                      "flash direction");
    }
    EXPECT_NE(gFxCore.effects.head->next, nullptr);
    const CFxEffectInstance* first = reinterpret_cast<const CFxEffectInstance*>(gFxCore.effects.head);
    const CFxEffectInstance* second = reinterpret_cast<const CFxEffectInstance*>(gFxCore.effects.head->next);
    EXPECT_NE(first->blueprint, second->blueprint) << "one flash and one smoke";
}

// 1411 finds the player (or the vehicle he sits in) in a zone by its 8-character name; a name no zone has is false.
TEST_F(Sc14MiscTest, PlayerInNamedZone)
{
    CZoneMap::Init();
    CZoneMap::AddZone("EAST1", 0, 0, "EASTTXT", 0.0f, 0.0f, -10.0f, 10.0f, 10.0f, 10.0f);
    CPedEntity* player = Ped(0, CVec3(20.0f, 5.0f, 1.0f));
    CPlayerRecord::Get(0).ped = player;
    CVehicleEntity* car = Vehicle(BoxModel(CVec3(-1, -2, 0), CVec3(1, 2, 1)), CVec3(10.0f, 5.0f, 0.5f));

    auto inZone = [&](const char* label) {
        ScriptCode code;
        code.Label("s").Op(1411).Int(0).ShortText(label);
        return Test(code);
    };
    EXPECT_FALSE(inZone("EAST1")) << "on foot outside";
    player->SetVehicle(car);
    player->SetPedFlag(PED_FLAG_IN_VEHICLE, true);
    EXPECT_TRUE(inZone("EAST1")) << "its vehicle on the zone's edge";
    EXPECT_FALSE(inZone("EASTTXT")) << "the text label is the other name";
    EXPECT_FALSE(inZone("NOWHERE"));
    player->SetPedFlag(PED_FLAG_IN_VEHICLE, false);
    player->SetVehicle(nullptr);
    CPlayerRecord::Get(0).ped = nullptr;
    CZoneMap::Init();
}

// The radar, statistics and state switches: 1406, 1409 (inverted, cleared by the mission cleanup), 1410, 1420,
// 1429, 1431, 1436, 1440 and the commands that are always false.
TEST_F(Sc14MiscTest, SwitchesAndStatistics)
{
    CStatTracker::WriteValue(147, 3.0f);
    CStatTracker::WriteValue(176, 40.0f);
    CStatTracker::WriteValue(177, 100.0f);
    CStatTracker::WriteValue(200, 0.0f);
    CPedEntity* ped = Ped(4, CVec3(0.0f, 0.0f, 1.0f));
    ped->SetPedFlag(26, true);
    const COnscreenCounterRecord savedCounter = COnscreenCounters::counters[0];
    COnscreenCounters::counters[0].variable = kSc14X;
    COnscreenCounters::counters[0].flag = 0;
    CFrameClock::gameTimeMs = 123000;

    ScriptCode code;
    code.Label("s").Op(1406).Int(5).Op(1409).Int(0).Op(1410).Int(200).Float(75.9f).Op(1410).Int(200).Float(90.0f)
        .Op(1429).Op(1436).Global(kSc14X).Int(1).Op(1420).Global(kSc14Y).Op(1403).Op(1464);
    Run(code);
    ExpectNoScriptError();
    EXPECT_EQ(CScriptEngine::interiorRadar, 1);
    EXPECT_EQ(CHudDisplay::radarHidden, 1) << "0 hides the radar";
    EXPECT_FLOAT_EQ(CStatTracker::ReadValue(200), 75.0f);
    EXPECT_FLOAT_EQ(CStatTracker::ReadValue(147), 4.0f);
    EXPECT_FLOAT_EQ(CStatTracker::ReadValue(177), 140.0f);
    EXPECT_FLOAT_EQ(CStatTracker::ReadValue(176), 0.0f);
    EXPECT_EQ(CScriptEngine::missionPassedTime, CFrameClock::gameTimeMs);
    EXPECT_EQ(COnscreenCounters::counters[0].flag, 1);
    EXPECT_EQ(CScriptEngine::ReadGlobalInt(kSc14Y), static_cast<int32_t>(CStatTracker::GetCompletionPercent()));
    COnscreenCounters::counters[0] = savedCounter;

    ScriptCode back;
    back.Label("s").Op(1406).Int(0).Op(1409).Int(1);
    Run(back);
    EXPECT_EQ(CScriptEngine::interiorRadar, 0);
    EXPECT_EQ(CHudDisplay::radarHidden, 0);

    struct {
        const char* what;
        ScriptCode code;
        bool expected;
    } conds[] = {
        {"1431 flag 26", ScriptCode().Label("s").Op(1431).Int(Handle(ped)), true},
        {"1431 stale", ScriptCode().Label("s").Op(1431).Int(Handle(ped) + 1), false},
        {"1440 clear", ScriptCode().Label("s").Op(1440), false},
        {"1430", ScriptCode().Label("s").Op(1430).Int(1), false},
        {"1434", ScriptCode().Label("s").Op(1434), false},
    };
    for (auto& c : conds)
        EXPECT_EQ(Test(c.code), c.expected) << c.what;
    ped->SetPedFlag(26, false);
    ScriptCode cleared;
    cleared.Label("s").Op(1431).Int(Handle(ped));
    EXPECT_FALSE(Test(cleared));
    CGameCamera::scriptTestedState = 1;
    ScriptCode camera;
    camera.Label("s").Op(1440);
    EXPECT_TRUE(Test(camera));
}

} // namespace
