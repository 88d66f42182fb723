#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "Code/Core/ZoneMap.h"
#include "Code/audio/AudioSystem.h"
#include "Code/audio/SoundList.h"
#include "Code/camera/GameCamera.h"
#include "Code/gameplay/OnscreenCounters.h"
#include "Code/gameplay/RespawnPoints.h"
#include "Code/hud/RadarMap.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/script/MissionCleanupList.h"
#include "Code/vehicles/ParkedCarSpawners.h"
#include "Code/worldfx/ShadowStore.h"
#include "testkit/CollisionSoundLog.h"
#include "tests/Code/peds/PedTestWorld.h"
#include "tests/Code/script/ScriptFixture.h"

namespace {

using scripttest::FloatOf;
using scripttest::g_trace;
using testkit::ScriptCode;
using testkit::ScriptFile;
using testkit::ScriptFileLayout;

constexpr uint16_t kS300Var = 16;    // a global the commands write or bind
constexpr uint16_t kS300Var2 = 20;   // a second one
constexpr int32_t kS300CarModel = 400;

// The commands of opcodes 300 to 399 over flat ground at height 2, with the tables they change reset around each
// test.
class S300CommandsTest : public scripttest::ScriptFixture, public PedTestWorld {
protected:
    void SetUp() override
    {
        SetUpWorld();
        ScriptFixture::SetUp();
        ResetTables();
        Ground(2.0f);
    }
    void TearDown() override
    {
        ResetTables();
        ScriptFixture::TearDown();
        TearDownWorld();
    }
    static void ResetTables()
    {
        CRadarMap::Init();
        CParkedCarSpawners::Init();
        COnscreenCounters::Init();
        CScriptEngine::ClearVehicleWatches();
        CMissionCleanupList::missionFade = 0;
        CGameCamera::fading = false;
        CFrameClock::timeScale = 1.0f;
    }

    // Runs `code` once in a thread of its own, as a mission thread when asked.
    // `beforeFrame` runs after the engine's initialisation, just before the frame.
    CScriptThread* Run(ScriptCode& code, bool mission = false, const std::function<void()>& beforeFrame = {})
    {
        code.Wait(1000).EndThread();
        file = Script(code);
        layout = Load(file);
        CScriptThread* t = StartAt(layout, file, "s");
        t->isMission = mission ? 1 : 0;
        if (beforeFrame)
            beforeFrame();
        Frame();
        return t;
    }
    // The value of a traced global read back as a float.
    static float TracedFloat(size_t i) { return FloatOf(g_trace.at(i)); }

    CVehicleEntity* Car(const CVec3& at) { return Vehicle(kS300CarModel, at); }
    CPedEntity* Rider(CVehicleEntity* car)
    {
        CPedEntity* p = Ped(4, car->GetPosition());
        p->SetVehicle(car);
        p->SetPedFlag(PED_FLAG_IN_VEHICLE, true);
        return p;
    }
    CObjectEntity* Object(const CVec3& at)
    {
        CObjectEntity* o = Keep(new CObjectEntity);
        o->SetModelIndexOnly(BoxModel(CVec3(-0.5f, -0.5f, 0.0f), CVec3(0.5f, 0.5f, 1.0f)));
        o->EnsureMatrix();
        o->SetPosition(at);
        CWorldGrid::AddEntity(o);
        return o;
    }
    // A handle of the pool's form that names nothing: the slot of a deleted entity.
    static int32_t GoneVehicleHandle()
    {
        auto* v = new CVehicleEntity;
        const int32_t h = CEntityPools::VehicleHandle(v);
        delete v;
        return h;
    }
    static int32_t GonePedHandle()
    {
        auto* p = new CPedEntity(4);
        const int32_t h = CEntityPools::PedHandle(p);
        delete p;
        return h;
    }

    ScriptFile file;
    ScriptFileLayout layout;
};

// A script parked spot is added with its height raised a little (not for a ground height) and the script's marks;
// the switch turns it off at 0, on without a limit above 100, and on for that many cars at 1 to 100.
TEST_F(S300CommandsTest, ParkedSpotsAddedAndSwitchedByCount)
{
    CFrameClock::gameTimeMs = 5000;
    ScriptCode code;
    code.Label("s");
    code.Op(331).Float(8.0f).Float(-16.0f).Float(10.0f).Float(90.0f).Int(kS300CarModel).Int(3).Int(255).Int(3)
        .Int(20).Int(30).Int(1000).Int(2000).Global(kS300Var).Op(2503).Global(kS300Var);
    code.Op(331).Float(1.0f).Float(1.0f).Float(-100.0f).Float(0.0f).Int(-1).Int(0).Int(0).Int(0).Int(0).Int(0)
        .Int(0).Int(0).Global(kS300Var).Op(2503).Global(kS300Var);
    code.Op(331).Float(1.0f).Float(1.0f).Float(1.0f).Float(0.0f).Int(12).Int(0).Int(0).Int(0).Int(0).Int(0).Int(0)
        .Int(0).Global(kS300Var).Op(2503).Global(kS300Var);
    Run(code);
    ASSERT_EQ(g_trace, (std::vector<int32_t>{0, 1, -1})) << "model 12 is no car model";
    const CParkedCarSpawner& spot = CParkedCarSpawners::spots[0];
    EXPECT_EQ(spot.model, kS300CarModel);
    EXPECT_EQ(spot.x, 64);
    EXPECT_EQ(spot.y, -128);
    EXPECT_EQ(spot.z, static_cast<int16_t>(10.015f * 8.0f));
    EXPECT_EQ(spot.colour1, 3);
    EXPECT_EQ(spot.colour2, 255);
    EXPECT_EQ(spot.alarmChance, 20);
    EXPECT_EQ(spot.lockChance, 30);
    EXPECT_EQ(spot.param1, 1000);
    EXPECT_EQ(spot.param2, 2000);
    EXPECT_EQ(spot.ownerFile, 0);
    EXPECT_EQ(spot.spawnerFlags & CParkedCarSpawners::kFlagSpawnAnywhere, CParkedCarSpawners::kFlagSpawnAnywhere)
        << "bit 0 of the force operand";
    EXPECT_NE(spot.spawnerFlags & CParkedCarSpawners::kFlagIgnoreLimit, 0);
    EXPECT_EQ(spot.spawnsLeft, 0) << "a new spot waits for the switch";
    EXPECT_EQ(CParkedCarSpawners::spots[1].z, -800) << "a ground height is kept as it is";

    struct Case {
        int32_t count;
        int16_t left;
        bool retimed;
    };
    for (const Case c : {Case{150, -1, true}, Case{0, 0, false}, Case{5, 5, true}, Case{100, 100, true},
                         Case{101, -1, true}}) {
        SCOPED_TRACE(c.count);
        CParkedCarSpawners::spots[0].spawnsLeft = 77;
        CParkedCarSpawners::spots[0].nextTime = 1;
        ScriptCode sw;
        sw.Label("s").Op(332).Int(0).Int(c.count);
        Run(sw);
        EXPECT_EQ(CParkedCarSpawners::spots[0].spawnsLeft, c.left);
        EXPECT_EQ(CParkedCarSpawners::spots[0].nextTime, c.retimed ? CFrameClock::gameTimeMs + 4 : 1u);
    }

    ScriptCode outside;
    outside.Label("s").Op(332).Int(CParkedCarSpawners::kSpotCount).Int(5).Op(332).Int(-1).Int(0);
    scripttest::Trace(outside, 1);
    g_trace.clear();
    Run(outside);
    EXPECT_EQ(g_trace, (std::vector<int32_t>{1})) << "a spot number outside the table changes nothing";
}

// Point blips take the ground height for a z of -100 and below and keep any higher z; the full blips (390-394)
// are shown everywhere at scale 3; a handle that names no entity gets no blip.
TEST_F(S300CommandsTest, BlipsOnPointsAndEntities)
{
    CVehicleEntity* car = Car(CVec3(5.0f, 5.0f, 3.0f));
    CPedEntity* walker = Ped(4, CVec3(6.0f, 5.0f, 3.0f));
    CObjectEntity* box = Object(CVec3(7.0f, 5.0f, 2.0f));
    const int32_t gone = GoneVehicleHandle();
    ScriptCode code;
    code.Label("s");
    code.Op(359).Float(3.0f).Float(4.0f).Float(-100.0f).Int(5).Int(2).Global(kS300Var).Op(2503).Global(kS300Var);
    code.Op(359).Float(3.0f).Float(4.0f).Float(-99.0f).Int(5).Int(1).Global(kS300Var).Op(2503).Global(kS300Var);
    code.Op(394).Float(3.0f).Float(4.0f).Float(-150.0f).Global(kS300Var).Op(2503).Global(kS300Var);
    code.Op(390).Int(CEntityPools::VehicleHandle(car)).Global(kS300Var).Op(2503).Global(kS300Var);
    code.Op(391).Int(CEntityPools::PedHandle(walker)).Global(kS300Var).Op(2503).Global(kS300Var);
    code.Op(392).Int(CEntityPools::ObjectHandle(box)).Global(kS300Var).Op(2503).Global(kS300Var);
    code.Op(353).Int(CEntityPools::VehicleHandle(car)).Int(4).Int(1).Global(kS300Var).Op(2503).Global(kS300Var);
    code.Op(390).Int(gone).Global(kS300Var).Op(2503).Global(kS300Var);
    code.Op(353).Int(gone).Int(4).Int(1).Global(kS300Var).Op(2503).Global(kS300Var);
    Run(code);
    ASSERT_EQ(g_trace.size(), 9u);
    struct Expected {
        int32_t type, display, size;
    };
    const Expected expected[] = {{4, 2, 1}, {4, 1, 1}, {4, 3, 3}, {1, 3, 3}, {2, 3, 3}, {3, 3, 3}, {1, 1, 1}};
    for (size_t i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        const int32_t index = CRadarMap::GetBlipIndex(g_trace[i]);
        ASSERT_GE(index, 0);
        const CBlip& b = CRadarMap::blips[index];
        EXPECT_EQ(b.Type(), expected[i].type);
        EXPECT_EQ(b.Display(), expected[i].display);
        EXPECT_EQ(b.size, expected[i].size);
    }
    EXPECT_FLOAT_EQ(CRadarMap::blips[CRadarMap::GetBlipIndex(g_trace[0])].position.z, 2.0f);
    EXPECT_FLOAT_EQ(CRadarMap::blips[CRadarMap::GetBlipIndex(g_trace[1])].position.z, -99.0f);
    EXPECT_FLOAT_EQ(CRadarMap::blips[CRadarMap::GetBlipIndex(g_trace[2])].position.z, 2.0f);
    EXPECT_EQ(CRadarMap::blips[CRadarMap::GetBlipIndex(g_trace[3])].entityHandle, CEntityPools::VehicleHandle(car));
    EXPECT_EQ(g_trace[7], -1);
    EXPECT_EQ(g_trace[8], -1);

    // Display bits, scale, colour and removal through the handle.
    const int32_t blip = g_trace[0];
    ScriptCode change;
    change.Label("s").Op(395).Int(blip).Int(7).Op(360).Int(blip).Int(4).Op(357).Int(blip).Int(0x11223344);
    Run(change);
    const CBlip& b = CRadarMap::blips[CRadarMap::GetBlipIndex(blip)];
    EXPECT_EQ(b.Display(), 3);
    EXPECT_EQ(b.size, 4);
    EXPECT_EQ(b.colour, 0x11223344u);
    ScriptCode remove;
    remove.Label("s").Op(356).Int(blip);
    Run(remove);
    EXPECT_EQ(CRadarMap::GetBlipIndex(blip), -1);
}

// A mission thread's fade out marks the mission for fading back in at its end and its fade in clears the mark;
// other threads fade without touching it.
TEST_F(S300CommandsTest, FadesOfMissionThreadsMarkTheFadeBack)
{
    struct Case {
        bool mission;
        int32_t direction;
        uint8_t before, after;
    };
    const Case cases[] = {
        {true, 0, 0, 1}, {true, 1, 1, 0}, {true, 2, 0, 1}, {true, 0x10001, 1, 0},   // 16 bits: 0x10001 is 1
        {false, 0, 0, 0}, {false, 1, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mission " << c.mission << " direction " << c.direction);
        CGameCamera::fading = false;
        ScriptCode code;
        code.Label("s").Op(362).Int(1500).Int(c.direction).Op(363).Op(2504);
        g_trace.clear();
        Run(code, c.mission, [&] { CMissionCleanupList::missionFade = c.before; });
        EXPECT_EQ(CMissionCleanupList::missionFade, c.after);
        EXPECT_EQ(CGameCamera::fadeDirection, static_cast<uint16_t>(c.direction));
        EXPECT_FLOAT_EQ(CGameCamera::fadeDuration, 1.5f);
        EXPECT_EQ(g_trace, (std::vector<int32_t>{1})) << "a fade runs";
    }
}

// Headings read back in 0..360 (a seated ped reads its vehicle's); a ped's new heading is wrapped into 0..360 and
// becomes its current and wanted heading, but a seated ped is left as it is.
TEST_F(S300CommandsTest, HeadingsOfPedsCarsAndObjects)
{
    CVehicleEntity* car = Car(CVec3(5.0f, 5.0f, 3.0f));
    CPedEntity* rider = Rider(car);
    CPedEntity* walker = Ped(4, CVec3(-5.0f, 5.0f, 3.0f));
    CObjectEntity* box = Object(CVec3(7.0f, -5.0f, 2.0f));
    const int32_t c = CEntityPools::VehicleHandle(car), r = CEntityPools::PedHandle(rider);
    const int32_t w = CEntityPools::PedHandle(walker), o = CEntityPools::ObjectHandle(box);
    rider->GetFullMatrix().SetHeadingRotation(1.0f);
    rider->heading = rider->desiredHeading = 1.0f;

    ScriptCode code;
    code.Label("s");
    code.Op(373).Int(c).Float(-90.0f).Op(372).Int(c).Global(kS300Var).Op(2503).Global(kS300Var);
    code.Op(370).Int(r).Global(kS300Var).Op(2503).Global(kS300Var);
    code.Op(371).Int(r).Float(45.0f);
    code.Op(371).Int(w).Float(450.0f).Op(370).Int(w).Global(kS300Var).Op(2503).Global(kS300Var);
    code.Op(375).Int(o).Float(200.0f).Op(374).Int(o).Global(kS300Var).Op(2503).Global(kS300Var);
    Run(code);
    ASSERT_EQ(g_trace.size(), 4u);
    EXPECT_NEAR(TracedFloat(0), 270.0f, 1e-3f);
    EXPECT_NEAR(TracedFloat(1), 270.0f, 1e-3f) << "the seated ped reads its car's heading";
    EXPECT_NEAR(TracedFloat(2), 90.0f, 1e-3f);
    EXPECT_NEAR(TracedFloat(3), 200.0f, 1e-3f);
    EXPECT_FLOAT_EQ(rider->heading, 1.0f);
    EXPECT_FLOAT_EQ(rider->desiredHeading, 1.0f);
    EXPECT_NEAR(rider->GetHeading(), 1.0f, 1e-5f);
    EXPECT_NEAR(walker->heading, 3.1415927f / 2.0f, 1e-5f);
    EXPECT_NEAR(walker->desiredHeading, 3.1415927f / 2.0f, 1e-5f);
    EXPECT_FLOAT_EQ(walker->GetPosition().x, -5.0f) << "turning keeps the position";
    EXPECT_FLOAT_EQ(box->GetPosition().y, -5.0f);

    // A negative heading is turned once into 0..360.
    ScriptCode negative;
    negative.Label("s").Op(371).Int(w).Float(-30.0f).Op(370).Int(w).Global(kS300Var).Op(2503).Global(kS300Var);
    g_trace.clear();
    Run(negative);
    EXPECT_NEAR(TracedFloat(0), 330.0f, 1e-3f);
    EXPECT_NEAR(walker->heading, 330.0f * 3.1415927f / 180.0f, 1e-5f);
}

// The upside-down answer needs a watched car that has lain over for more than 2000 ms; a freed watch still holding
// its time answers for no handle. The command asks after the frame's count (20 ms here).
TEST_F(S300CommandsTest, UpsideDownAnswerAfterTwoSecondsOfAWatchedCar)
{
    CVehicleEntity* car = Car(CVec3(5.0f, 5.0f, 3.0f));
    const int32_t c = CEntityPools::VehicleHandle(car);
    car->GetFullMatrix().right = CVec3(-1.0f, 0.0f, 0.0f);
    car->GetFullMatrix().up = CVec3(0.0f, 0.0f, -1.0f);
    struct Case {
        const char* what;
        int32_t watched;
        uint32_t time;
        int32_t asked;
        bool result;
    };
    const Case cases[] = {
        {"not watched", -1, 0, c, false},       {"watched for exactly 2000 ms", c, 2000, c, false},
        {"watched for 2001 ms", c, 2001, c, true}, {"a freed watch asked for -1", -1, 5000, -1, false},
        {"another car watched", c, 5000, c + 256, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        CScriptEngine::ClearVehicleWatches();
        CScriptEngine::upsideDownWatches[3] = {k.watched, k.time};
        EXPECT_EQ(CScriptEngine::HasCarBeenUpsideDown(k.asked), k.result);
    }
    for (const uint32_t before : {1980u, 1981u}) {
        SCOPED_TRACE(before);
        ScriptCode code;
        code.Label("s").Op(399).Int(c).Op(2504);
        g_trace.clear();
        Run(code, false, [&] { CScriptEngine::upsideDownWatches[0] = {c, before}; });
        EXPECT_EQ(CScriptEngine::upsideDownWatches[0].time, before + 20);
        EXPECT_EQ(g_trace, (std::vector<int32_t>{before + 20 > 2000 ? 1 : 0}));
    }
}

// The timer binds one global and ignores a second one while it is shown; clearing needs the bound variable.
TEST_F(S300CommandsTest, TimerAndCounterBoundToGlobals)
{
    ScriptCode code;
    code.Label("s").Op(334).Global(kS300Var).Int(0).Op(334).Global(kS300Var2).Int(1);
    Run(code);
    EXPECT_EQ(COnscreenCounters::timer.variable, kS300Var);
    EXPECT_EQ(COnscreenCounters::timer.countsDown, 0) << "direction 0 counts up";
    EXPECT_EQ(COnscreenCounters::timer.key[0], '\0');

    ScriptCode clear;
    clear.Label("s").Op(335).Global(kS300Var2);
    Run(clear);
    EXPECT_EQ(COnscreenCounters::timer.variable, kS300Var) << "another variable clears nothing";
    ScriptCode clearBound;
    clearBound.Label("s").Op(335).Global(kS300Var).Op(334).Global(kS300Var2).Int(7);
    Run(clearBound);
    EXPECT_EQ(COnscreenCounters::timer.variable, kS300Var2);
    EXPECT_EQ(COnscreenCounters::timer.countsDown, 1);

    COnscreenCounters::AddCounterWithText(kS300Var, 0, "CNT", 2);
    ScriptCode counter;
    counter.Label("s").Op(337).Global(kS300Var);
    Run(counter);
    EXPECT_EQ(COnscreenCounters::counters[2].variable, 0u);
}

// The conditions on entities: a car's model, a zone by its text label (a seated ped by its vehicle's place), the
// health above a value and a touched object; a handle that names nothing is false.
TEST_F(S300CommandsTest, EntityConditionsAndHandlesThatNameNothing)
{
    CZone savedZones[CZoneMap::kNavCapacity];
    std::memcpy(savedZones, CZoneMap::navZones, sizeof savedZones);
    const uint16_t savedCount = CZoneMap::navZoneCount;
    CZoneMap::navZoneCount = 0;
    CZoneMap::AddZone("DOCKS", 0, 0, "DOCK1", -10.0f, -10.0f, -10.0f, 10.0f, 10.0f, 20.0f);

    CVehicleEntity* car = Car(CVec3(50.0f, 50.0f, 3.0f));
    CPedEntity* rider = Rider(car);
    rider->SetPosition(CVec3(0.0f, 0.0f, 3.0f));   // a seated ped's own place is not asked
    CPedEntity* walker = Ped(4, CVec3(1.0f, 1.0f, 3.0f));
    CObjectEntity* box = Object(CVec3(1.0f, 2.0f, 2.0f));
    walker->health = 50.0f;
    car->health = 400.0f;
    const int32_t c = CEntityPools::VehicleHandle(car), r = CEntityPools::PedHandle(rider);
    const int32_t w = CEntityPools::PedHandle(walker), o = CEntityPools::ObjectHandle(box);
    const int32_t goneCar = GoneVehicleHandle(), gonePed = GonePedHandle();

    struct Case {
        const char* what;
        std::function<void(ScriptCode&)> write;
        bool result;
    };
    const Case cases[] = {
        {"car model", [&](ScriptCode& s) { s.Op(311).Int(c).Int(kS300CarModel); }, true},
        {"other model", [&](ScriptCode& s) { s.Op(311).Int(c).Int(401); }, false},
        {"gone car's model", [&](ScriptCode& s) { s.Op(311).Int(goneCar).Int(kS300CarModel); }, false},
        {"walker in zone", [&](ScriptCode& s) { s.Op(340).Int(w).ShortText("DOCK1"); }, true},
        {"zone by its name", [&](ScriptCode& s) { s.Op(340).Int(w).ShortText("DOCKS"); }, false},
        {"rider's car outside", [&](ScriptCode& s) { s.Op(340).Int(r).ShortText("DOCK1"); }, false},
        {"gone ped in zone", [&](ScriptCode& s) { s.Op(340).Int(gonePed).ShortText("DOCK1"); }, false},
        {"health 49", [&](ScriptCode& s) { s.Op(388).Int(w).Int(49); }, true},
        {"health 50", [&](ScriptCode& s) { s.Op(388).Int(w).Int(50); }, false},
        {"gone ped's health", [&](ScriptCode& s) { s.Op(388).Int(gonePed).Int(-1000); }, false},
        {"car health 399", [&](ScriptCode& s) { s.Op(389).Int(c).Int(399); }, true},
        {"car health 400", [&](ScriptCode& s) { s.Op(389).Int(c).Int(400); }, false},
        {"gone car's health", [&](ScriptCode& s) { s.Op(389).Int(goneCar).Int(-1000); }, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        ScriptCode code;
        code.Label("s");
        k.write(code);
        code.Op(2504);
        g_trace.clear();
        Run(code);
        EXPECT_EQ(g_trace, (std::vector<int32_t>{k.result ? 1 : 0}));
    }

    // Touching: the walker itself, the rider through its car; a gone object is none.
    walker->m_physicalFlags |= PHYS_KEEP_TOUCHED_LIST;
    car->m_physicalFlags |= PHYS_KEEP_TOUCHED_LIST;
    walker->NoteContactWith(box);
    car->NoteContactWith(box);
    ScriptCode touch;
    touch.Label("s").Op(377).Int(w).Int(o).Op(2504).Op(377).Int(r).Int(o).Op(2504);
    touch.Op(377).Int(w).Int(CEntityPools::ObjectHandle(box) + 1).Op(2504);
    g_trace.clear();
    Run(touch);
    EXPECT_EQ(g_trace, (std::vector<int32_t>{1, 1, 0}));

    std::memcpy(CZoneMap::navZones, savedZones, sizeof savedZones);
    CZoneMap::navZoneCount = savedCount;
}

// The camera requests the commands change, put back after the test (the target is tracked and clears itself).
struct S300CameraRequests {
    bool focusOnPoint = CGameCamera::focusOnPoint;
    bool followingPlayer = CGameCamera::followingPlayer;
    int32_t focusRequester = CGameCamera::focusRequester;
    uint16_t requestedMode = CGameCamera::requestedMode;
    uint16_t requestedSwitchStyle = CGameCamera::requestedSwitchStyle;
    bool modeChangeRequested = CGameCamera::modeChangeRequested;
    CVec3 focusPoint = CGameCamera::focusPoint;
    ~S300CameraRequests()
    {
        CGameCamera::focusOnPoint = focusOnPoint;
        CGameCamera::followingPlayer = followingPlayer;
        CGameCamera::focusRequester = focusRequester;
        CGameCamera::requestedMode = requestedMode;
        CGameCamera::requestedSwitchStyle = requestedSwitchStyle;
        CGameCamera::modeChangeRequested = modeChangeRequested;
        CGameCamera::focusPoint = focusPoint;
    }
};

// The camera follows a car or a ped for the script (a player's ped is handed over as the player) and points at a
// point with the ground rule; a gone entity leaves the camera alone.
TEST_F(S300CommandsTest, CameraFocusRequestsOfTheScript)
{
    ASSERT_EQ(CGameCamera::targetEntity, nullptr);
    const S300CameraRequests saved;
    CVehicleEntity* car = Car(CVec3(5.0f, 5.0f, 3.0f));
    CPedEntity* walker = Ped(4, CVec3(6.0f, 5.0f, 3.0f));
    CPedEntity* player = Ped(0, CVec3(7.0f, 5.0f, 3.0f));
    CPlayerRecord::ms_players[0].ped = player;

    ScriptCode code;
    code.Label("s").Op(344).Int(CEntityPools::VehicleHandle(car)).Int(18).Int(2);
    Run(code);
    EXPECT_EQ(CGameCamera::targetEntity, car);
    EXPECT_EQ(CGameCamera::requestedMode, 18);
    EXPECT_EQ(CGameCamera::requestedSwitchStyle, 2);
    EXPECT_EQ(CGameCamera::focusRequester, 1);

    ScriptCode gone;
    gone.Label("s").Op(345).Int(GonePedHandle()).Int(4).Int(1).Op(344).Int(GoneVehicleHandle()).Int(4).Int(1);
    Run(gone);
    EXPECT_EQ(CGameCamera::targetEntity, car);
    EXPECT_EQ(CGameCamera::requestedSwitchStyle, 2);

    ScriptCode ped;
    ped.Label("s").Op(345).Int(CEntityPools::PedHandle(walker)).Int(4).Int(1);
    Run(ped);
    EXPECT_EQ(CGameCamera::targetEntity, walker);
    ScriptCode playerFocus;
    playerFocus.Label("s").Op(345).Int(CEntityPools::PedHandle(player)).Int(4).Int(1);
    Run(playerFocus);
    EXPECT_EQ(CGameCamera::targetEntity, player);

    ScriptCode point;
    point.Label("s").Op(352).Float(3.0f).Float(4.0f).Float(-100.0f).Int(2);
    Run(point);
    EXPECT_TRUE(CGameCamera::focusOnPoint);
    EXPECT_EQ(CGameCamera::focusPoint, CVec3(3.0f, 4.0f, 2.0f));
    EXPECT_EQ(CGameCamera::requestedMode, 15);
    CPlayerRecord::ms_players[0].ped = nullptr;
}

// Restart points and the forced restart take the point, heading and progress; the permanent shadow's axes come
// from the angle and length; the script sound plays at the point; 384 names the on-mission variable by its offset.
TEST_F(S300CommandsTest, RestartPointsShadowsSoundsAndTheMissionVariable)
{
    CRespawnPoints::Reset();
    CShadowStore::numFrameShadows = 0;
    CollisionSoundLog sounds;
    ScriptCode code;
    code.Label("s");
    code.Op(364).Float(10.0f).Float(20.0f).Float(-100.0f).Float(90.0f).Int(3);
    code.Op(365).Float(-10.0f).Float(-20.0f).Float(5.0f).Float(180.0f).Int(0);
    code.Op(366).Float(1.0f).Float(2.0f).Float(3.0f).Float(45.0f);
    code.Op(367).Int(2).Float(1.0f).Float(2.0f).Float(3.0f).Float(90.0f).Float(4.0f).Int(200).Int(10).Int(20)
        .Int(30);
    // Sound event 1144, a splash at the point, above 16 bits.
    code.Op(396).Float(4.0f).Float(5.0f).Float(6.0f).Int(0x10000 + 1144);
    code.Op(4).Global(kS300Var).Int(1).Op(384).Global(kS300Var);
    Run(code);
    ASSERT_EQ(CRespawnPoints::hospitals.count, 1);
    EXPECT_EQ(CRespawnPoints::hospitals.positions[0], CVec3(10.0f, 20.0f, 2.0f));
    EXPECT_FLOAT_EQ(CRespawnPoints::hospitals.headings[0], 90.0f);
    EXPECT_EQ(CRespawnPoints::hospitals.requiredProgress[0], 3);
    ASSERT_EQ(CRespawnPoints::policeStations.count, 1);
    EXPECT_EQ(CRespawnPoints::policeStations.positions[0], CVec3(-10.0f, -20.0f, 5.0f));
    EXPECT_EQ(CRespawnPoints::forcedRestart, 1);
    EXPECT_EQ(CRespawnPoints::forcedPosition, CVec3(1.0f, 2.0f, 3.0f));
    EXPECT_FLOAT_EQ(CRespawnPoints::forcedHeading, 45.0f);

    ASSERT_EQ(CShadowStore::numFrameShadows, 1);
    const CFrameShadow& shadow = CShadowStore::frameShadows[0];
    CShadowStore::numFrameShadows = 0;
    EXPECT_EQ(shadow.kind, 1) << "type 2, the ped shadow";
    EXPECT_EQ(shadow.texture, CShadowStore::textures[CShadowStore::TEX_PED]);
    EXPECT_EQ(shadow.depth, 15.0f);
    EXPECT_EQ(shadow.position, CVec3(1.0f, 2.0f, 3.0f));
    EXPECT_NEAR(shadow.front[0], -4.0f, 1e-5f);
    EXPECT_NEAR(shadow.front[1], 0.0f, 1e-5f);
    EXPECT_NEAR(shadow.side[0], 0.0f, 1e-5f);
    EXPECT_NEAR(shadow.side[1], 4.0f, 1e-5f);
    EXPECT_EQ(shadow.intensity, 200);
    EXPECT_EQ(shadow.blue, 30);

    const std::vector<const CSoundInstance*> splash = sounds.Entries();
    ASSERT_EQ(splash.size(), 2u) << "the sound number is 16 bits";
    for (const CSoundInstance* s : splash)
        EXPECT_EQ(s->position, CVec3(4.0f, 5.0f, 6.0f));

    EXPECT_EQ(CScriptEngine::onMissionVarOffset, kS300Var);
    EXPECT_TRUE(CScriptEngine::IsOnMission());
    CScriptEngine::onMissionVarOffset = 0;
    CRespawnPoints::Reset();
}

// A shadow at angle 0 lies along (0, L) and (L, 0).
TEST_F(S300CommandsTest, ShadowAxesAtAngleZero)
{
    ScriptCode code;
    code.Label("s").Op(367).Int(1).Float(0.0f).Float(0.0f).Float(5.0f).Float(0.0f).Float(2.5f).Int(1).Int(0).Int(0)
        .Int(0);
    CShadowStore::numFrameShadows = 0;
    Run(code);
    ASSERT_EQ(CShadowStore::numFrameShadows, 1);
    const CFrameShadow& shadow = CShadowStore::frameShadows[0];
    CShadowStore::numFrameShadows = 0;
    EXPECT_FLOAT_EQ(shadow.front[0], 0.0f);
    EXPECT_FLOAT_EQ(shadow.front[1], 2.5f);
    EXPECT_FLOAT_EQ(shadow.side[0], 2.5f);
    EXPECT_FLOAT_EQ(shadow.side[1], 0.0f);
}

// 397 hands its first operand back, the bare commands read what they have, and opcodes without a case end the
// thread's turn.
TEST_F(S300CommandsTest, BareCommandsAndOpcodesWithoutACase)
{
    ScriptCode code;
    code.Label("s").Op(397).Int(42).Int(1).Int(2).Int(3).Global(kS300Var).Op(2503).Global(kS300Var);
    code.Op(398).Int(9).Op(354).Op(358).Op(385).Op(393).Op(349).Float(0.5f);
    scripttest::Trace(code, 7);
    Run(code);
    EXPECT_EQ(g_trace, (std::vector<int32_t>{42, 7}));
    EXPECT_FLOAT_EQ(CFrameClock::timeScale, 0.5f);
    EXPECT_EQ(CScriptEngine::scriptErrorCount, 0u) << CScriptEngine::lastScriptError;

    for (uint16_t gap : {300, 310, 333, 336, 348, 376, 387}) {
        SCOPED_TRACE(gap);
        ScriptCode gapCode;
        gapCode.Label("s").Op(gap);
        scripttest::Trace(gapCode, 1);
        g_trace.clear();
        Run(gapCode);
        EXPECT_TRUE(g_trace.empty());
        Frame();
        EXPECT_EQ(g_trace, (std::vector<int32_t>{1}));
    }
}

} // namespace
