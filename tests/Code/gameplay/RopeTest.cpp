#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "Code/Core/FrameClock.h"
#include "Code/Core/GameRandom.h"
#include "Code/audio/AudioSystem.h"
#include "Code/audio/SoundList.h"
#include "Code/camera/GameCamera.h"
#include "Code/gameplay/RopeManager.h"
#include "Code/hud/TouchControls.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/streaming/ModelIdTable.h"
#include "Code/vehicles/VehicleEntity.h"
#include "testkit/DevicelessBanks.h"
#include "testkit/TouchFakes.h"
#include "tests/Code/peds/PedTestWorld.h"
#include "tests/Code/render/SceneGLFixture.h"

namespace {

constexpr uintptr_t kRopeOwnerId = 0x7700;

// Ropes over flat ground (top at 0) on an injected frame step (20 ms frames, step 1); the magnet and the harness are
// small box models, so hooks of types 1-4, 6 and 7 are made.
class RopeTest : public ::testing::Test, public PedTestWorld {
protected:
    void SetUp() override
    {
        SetUpWorld();
        Ground(0.0f);
        for (int32_t i = 0; i < CModelIdTable::Count; ++i)
            savedIds[i] = CModelIdTable::ids[i];
        hookModel = BoxModel(CVec3(-0.5f, -0.5f, -0.5f), CVec3(0.5f, 0.5f, 0.5f));
        carModel = BoxModel(CVec3(-1.0f, -2.0f, -0.5f), CVec3(1.0f, 2.0f, 1.0f));
        CModelIdTable::ids[CModelIdTable::IndusMagnet] = static_cast<int16_t>(hookModel);
        CModelIdTable::ids[CModelIdTable::MiniMagnet] = static_cast<int16_t>(hookModel);
        CModelIdTable::ids[CModelIdTable::PlayerHarness] = static_cast<int16_t>(hookModel);
        savedCounter = CRopeManager::scriptRopeCounter;
        CRopeManager::scriptRopeCounter = 0;
        CRopeManager::Init();
        CFrameClock::gameTimeMs = 1000;
        GameRandomSeed(3);
    }
    void TearDown() override
    {
        CRopeManager::RemoveAll();
        CRopeManager::Init();
        CRopeManager::craneLowerOn = CRopeManager::craneRaiseOn = CRopeManager::craneDropOn = 0;
        CRopeManager::scriptRopeCounter = savedCounter;
        for (int32_t i = 0; i < CModelIdTable::Count; ++i)
            CModelIdTable::ids[i] = savedIds[i];
        CFrameClock::gameTimeMs = 0;
        TearDownWorld();
    }

    // One frame: the clock moves on by 20 ms and every rope is updated.
    static void RopeFrame()
    {
        CFrameClock::gameTimeMs += 20;
        ++CFrameClock::frameCounter;
        CRopeManager::UpdateAll();
    }
    static int32_t UsedRopes()
    {
        int32_t n = 0;
        for (const CRope& r : CRopeManager::ropes)
            n += r.type != 0 ? 1 : 0;
        return n;
    }
    static CRope& RopeOf(uintptr_t id) { return CRopeManager::ropes[CRopeManager::FindRopeForEntity(id)]; }
    // A rope of the type held by its owner at the top, as owners do every frame.
    static void Hold(uintptr_t id, int32_t type, const CVec3& top, CWorldEntity* owner = nullptr)
    {
        ASSERT_EQ(CRopeManager::AttachRope(id, type, false, 0, false, owner, 20000, top.x, top.y, top.z), 1);
    }
    CVehicleEntity* Car(const CVec3& at, float mass = 1500.0f, int32_t model = -1)
    {
        CVehicleEntity* v = Vehicle(model < 0 ? carModel : model, at);
        v->m_mass = mass;
        return v;
    }

    int16_t savedIds[CModelIdTable::Count] = {};
    uint8_t savedCounter = 0;
    int32_t hookModel = 0;
    int32_t carModel = 0;
};

TEST_F(RopeTest, EightRopesAtMostAndScriptIdsSkipNoNumber)
{
    EXPECT_EQ(CRopeManager::CreateScriptRope(CVec3(0.0f, 0.0f, 30.0f)), 100);
    for (uintptr_t id = 1; id <= 7; ++id)
        Hold(kRopeOwnerId + id, 8, CVec3(static_cast<float>(id), 0.0f, 30.0f));
    EXPECT_EQ(UsedRopes(), 8);
    EXPECT_EQ(CRopeManager::AttachRope(kRopeOwnerId + 8, 8, false, 0, false, nullptr, 0, 0, 0, 30), 0)
        << "a ninth rope is refused";
    Hold(kRopeOwnerId + 3, 8, CVec3(9.0f, 9.0f, 31.0f));
    EXPECT_EQ(UsedRopes(), 8) << "holding a rope by its id makes no second one";
    EXPECT_EQ(RopeOf(kRopeOwnerId + 3).points[0], CVec3(9.0f, 9.0f, 31.0f));

    EXPECT_EQ(CRopeManager::CreateScriptRope(CVec3(0.0f, 0.0f, 30.0f)), -1);
    CRopeManager::RemoveRope(CRopeManager::FindRopeForEntity(kRopeOwnerId + 5));
    EXPECT_EQ(CRopeManager::CreateScriptRope(CVec3(0.0f, 0.0f, 30.0f)), 101) << "the refused request took no id";

    // The counter wraps at 256.
    CRopeManager::RemoveAll();
    CRopeManager::scriptRopeCounter = 255;
    EXPECT_EQ(CRopeManager::CreateScriptRope(CVec3(0.0f, 0.0f, 30.0f)), 355);
    EXPECT_EQ(CRopeManager::CreateScriptRope(CVec3(0.0f, 0.0f, 30.0f)), 100);
}

// A new rope hangs straight down from its top; points between two are interpolated, the fraction clamped.
TEST_F(RopeTest, PointsAlongARopeByFraction)
{
    struct Case {
        int32_t type;
        float length;
    };
    for (const Case c : {Case{1, 20.0f}, Case{3, 10.0f}, Case{4, 50.0f}, Case{5, 68.0f}, Case{8, 20.0f}}) {
        SCOPED_TRACE(c.type);
        Hold(kRopeOwnerId, c.type, CVec3(1.0f, 2.0f, 80.0f));
        EXPECT_FLOAT_EQ(CRopeManager::TotalLength(kRopeOwnerId), c.length);
        CVec3 p, v(9.0f, 9.0f, 9.0f);
        ASSERT_TRUE(CRopeManager::GetRopePoint(kRopeOwnerId, p, &v, 0.5f));
        EXPECT_NEAR(p.z, 80.0f - 0.5f * c.length, 1e-4f);
        EXPECT_FLOAT_EQ(p.x, 1.0f);
        EXPECT_EQ(v, CVec3(0.0f, 0.0f, 0.0f));
        ASSERT_TRUE(CRopeManager::GetRopePoint(kRopeOwnerId, p, nullptr, 2.0f));
        EXPECT_NEAR(p.z, 80.0f - 0.999f * c.length, 1e-4f);
        ASSERT_TRUE(CRopeManager::GetRopePoint(kRopeOwnerId, p, nullptr, -1.0f));
        EXPECT_FLOAT_EQ(p.z, 80.0f);
        CRopeManager::RemoveAll();
    }
    CVec3 p;
    EXPECT_FALSE(CRopeManager::GetRopePoint(kRopeOwnerId, p, nullptr, 0.5f));
    EXPECT_FLOAT_EQ(CRopeManager::TotalLength(kRopeOwnerId), 0.0f);
}

TEST_F(RopeTest, ScriptRopeFallsAfterFourSecondsAndGoesBelowMinusFifty)
{
    const int32_t id = CRopeManager::CreateScriptRope(CVec3(0.0f, 0.0f, 30.0f));
    ASSERT_EQ(id, 100);
    EXPECT_EQ(RopeOf(100).releaseTime, 5000u);
    while (CFrameClock::gameTimeMs < 5000) {
        RopeFrame();
        ASSERT_FLOAT_EQ(RopeOf(100).points[0].z, 30.0f) << CFrameClock::gameTimeMs;
    }
    RopeFrame();
    EXPECT_LT(RopeOf(100).points[0].z, 30.0f) << "falls once 4000 ms have passed";

    float lastTop = 30.0f;
    int32_t frames = 0;
    while (CRopeManager::FindRopeForEntity(100) >= 0 && frames < 2000) {
        lastTop = RopeOf(100).points[0].z;
        RopeFrame();
        ++frames;
    }
    EXPECT_EQ(CRopeManager::FindRopeForEntity(100), -1);
    EXPECT_GE(lastTop, -50.0f) << "not removed before its top passed -50";
    EXPECT_GT(frames, 300) << "the top gathers speed from rest";

    // A rope its owner holds every frame stays where it is held, whatever the time.
    Hold(kRopeOwnerId, 8, CVec3(0.0f, 0.0f, 30.0f));
    for (int32_t i = 0; i < 300; ++i) {
        Hold(kRopeOwnerId, 8, CVec3(0.0f, 0.0f, 30.0f));
        RopeFrame();
    }
    const CRope& held = RopeOf(kRopeOwnerId);
    EXPECT_FLOAT_EQ(held.points[0].z, 30.0f);
    for (int32_t n = 1; n < CRope::kPoints; ++n)
        ASSERT_NEAR((held.points[n] - held.points[n - 1]).Length(), 20.0f / 31.0f, 1e-4f) << n;
    EXPECT_LT(held.points[31].z, 30.0f) << "the rope hangs below its top";
    // Let go of, an untimed rope stays up: its release time 0 means never.
    for (int32_t i = 0; i < 100; ++i)
        RopeFrame();
    EXPECT_FLOAT_EQ(RopeOf(kRopeOwnerId).points[0].z, 30.0f);
}

// The magnet of a type-1 rope held at 25 takes a car whose roof is within reach of its end; a burned-body flag
// makes it let go, and the hook takes nothing for 60 frames.
TEST_F(RopeTest, AReleasedHookWaitsSixtyFramesBeforeTakingAgain)
{
    const CVec3 top(0.0f, 0.0f, 25.0f);
    Hold(kRopeOwnerId, 1, top);
    CRope& rope = RopeOf(kRopeOwnerId);
    ASSERT_NE(rope.hook, nullptr);
    EXPECT_TRUE(rope.hook->HasFlag(CRopeManager::kRopeHook));
    EXPECT_EQ(rope.hook->GetPosition(), CVec3(0.0f, 0.0f, 5.0f));
    CVehicleEntity* car = Car(CVec3(0.0f, 0.0f, 3.0f));
    car->SetStatus(VEHICLE_STATUS_ABANDONED);
    RopeFrame();
    ASSERT_EQ(rope.held, car);
    EXPECT_TRUE(car->HasFlag(CRopeManager::kCarriedByRope) && car->HasFlag(CRopeManager::kTurnedByRope));
    EXPECT_TRUE(CRopeManager::IsEntityHeld(car));
    EXPECT_EQ(car->GetStatus(), VEHICLE_STATUS_PHYSICS) << "a parked car turns physical";
    EXPECT_FALSE(rope.hook->HasFlag(ENTITY_FLAG_USES_COLLISION));
    EXPECT_NEAR(rope.extension, 0.5f - (1.0f / 20.0f + (20.0f / 31.0f) / 20.0f), 1e-3f)
        << "the hook came down a unit to the roof";

    car->m_flags |= CRopeManager::kLetGoFlag;
    Hold(kRopeOwnerId, 1, top);
    RopeFrame();
    EXPECT_EQ(rope.held, nullptr);
    EXPECT_FALSE(car->HasFlag(CRopeManager::kCarriedByRope) || car->HasFlag(CRopeManager::kTurnedByRope));
    EXPECT_TRUE(rope.hook->HasFlag(ENTITY_FLAG_USES_COLLISION));
    EXPECT_EQ(rope.regrabDelay, 60);
    car->m_flags &= ~CRopeManager::kLetGoFlag;

    int32_t frames = 0;
    while (!rope.held && frames < 100) {
        Hold(kRopeOwnerId, 1, top);
        RopeFrame();
        ++frames;
    }
    EXPECT_EQ(frames, 60);
    EXPECT_EQ(rope.held, car);
}

// Who each hook takes: a harness only peds that are not players, dead or seated; magnets the cars (the mini magnet
// only model 564); the pallet crane its pallets.
TEST_F(RopeTest, EachHookTakesOnlyItsKind)
{
    const int32_t pallet = BoxModel(CVec3(-1.0f, -1.0f, 0.0f), CVec3(1.0f, 1.0f, 0.5f));
    boxModels[pallet - kFirstBoxModel].SetName("blockpallet");
    const CVec3 below(0.0f, 0.0f, 3.0f);
    enum Thing { kCivilian, kPlayer, kDeadPed, kSeatedPed, kCar, kCar564, kPallet };
    struct Case {
        int32_t type;
        Thing thing;
        bool taken;
    };
    // The hook hangs its rope's length below the top: 2 above the things.
    auto topFor = [](int32_t type) {
        const float length = type == 3 ? 10.0f : (type == 4 ? 50.0f : (type >= 5 ? 68.0f : 20.0f));
        return CVec3(0.0f, 0.0f, 5.0f + length);
    };
    const Case cases[] = {
        {2, kCivilian, true}, {2, kPlayer, false}, {2, kDeadPed, false}, {2, kSeatedPed, false}, {2, kCar, false},
        {1, kCar, true},      {1, kCivilian, false}, {3, kCar, false},   {3, kCar564, true},     {4, kCar, true},
        {7, kPallet, true},   {7, kCar, false},      {5, kCar, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " " << c.thing);
        if (c.type == 5)
            CModelIdTable::ids[CModelIdTable::DynWrekingBall] = static_cast<int16_t>(hookModel);
        CPhysicalEntity* thing = nullptr;
        switch (c.thing) {
        case kCivilian: thing = Ped(4, below); break;
        case kPlayer: thing = Ped(0, below); break;
        case kDeadPed:
            thing = Ped(4, below);
            static_cast<CPedEntity*>(thing)->pedState = PED_DEAD;
            break;
        case kSeatedPed:
            thing = Ped(4, below);
            static_cast<CPedEntity*>(thing)->SetPedFlag(PED_FLAG_IN_VEHICLE, true);
            break;
        case kCar: thing = Car(below); break;
        case kCar564:
            thing = Car(CVec3(0.0f, 0.0f, 3.5f));
            thing->m_modelIndex = 564;   // no model: its top point is its position
            break;
        case kPallet: {
            CObjectEntity* o = Keep(new CObjectEntity);
            o->SetModelIndexOnly(pallet);
            o->SetPosition(CVec3(0.0f, 0.0f, 3.5f));
            CWorldGrid::AddEntity(o);
            thing = o;
            break;
        }
        }
        Hold(kRopeOwnerId, c.type, topFor(c.type));
        RopeFrame();
        EXPECT_EQ(RopeOf(kRopeOwnerId).held == thing, c.taken);
        CRopeManager::RemoveAll();
        if (c.thing == kCar564)
            thing->m_modelIndex = static_cast<int16_t>(carModel);
        CWorldGrid::RemoveEntity(thing);
        thing->SetPosition(CVec3(500.0f, 500.0f, 0.0f));
    }
}

// A container crane's magnet catches a container by the middle of an end edge as well as by its top; other
// objects only by their top.
TEST_F(RopeTest, ContainersAreCaughtByTheirEdges)
{
    const int32_t container = BoxModel(CVec3(-1.2f, -6.0f, 0.0f), CVec3(1.2f, 6.0f, 2.6f));
    boxModels[container - kFirstBoxModel].SetName("kmb_container_red");
    const int32_t barrel = BoxModel(CVec3(-1.2f, -6.0f, 0.0f), CVec3(1.2f, 6.0f, 2.6f));
    boxModels[barrel - kFirstBoxModel].SetName("barrel4");
    for (const bool isContainer : {true, false}) {
        SCOPED_TRACE(isContainer);
        CObjectEntity* o = Keep(new CObjectEntity);
        o->SetModelIndexOnly(isContainer ? container : barrel);
        o->EnsureMatrix();
        o->SetPosition(CVec3(0.0f, 0.0f, 0.0f));
        CWorldGrid::AddEntity(o);
        // The hook's top ends up 1.9 above the middle of the far end edge and 6.3 from the top's centre.
        Hold(kRopeOwnerId, 4, CVec3(0.0f, 6.0f, 54.0f));
        RopeFrame();
        EXPECT_EQ(RopeOf(kRopeOwnerId).held == o, isContainer);
        CRopeManager::RemoveAll();
        CWorldGrid::RemoveEntity(o);
        o->SetPosition(CVec3(500.0f, 500.0f, 0.0f));
    }
}

// A ground-clamped rope lying on a platform 2 high keeps its points 0.3 above it; an unclamped one goes through.
TEST_F(RopeTest, AClampedRopeStaysAboveTheGround)
{
    Building(BoxModel(CVec3(-5.0f, -5.0f, 0.0f), CVec3(5.0f, 5.0f, 2.0f)), CVec3(0.0f, 0.0f, 0.0f));
    for (const bool clamp : {true, false}) {
        SCOPED_TRACE(clamp);
        for (int32_t i = 0; i < 40; ++i) {
            ASSERT_EQ(CRopeManager::AttachRope(kRopeOwnerId, 8, false, 0, clamp, nullptr, 0, 0.0f, 0.0f, 8.0f), 1);
            RopeFrame();
        }
        const CRope& r = RopeOf(kRopeOwnerId);
        float lowest = r.points[0].z;
        for (const CVec3& p : r.points)
            lowest = std::min(lowest, p.z);
        if (clamp) {
            EXPECT_FLOAT_EQ(r.groundHeight, 2.0f);
            EXPECT_GT(lowest, 2.25f) << "about 0.3 above, the spacing allowing";
        } else {
            EXPECT_LT(lowest, -5.0f);
        }
        CRopeManager::RemoveAll();
    }
}

TEST_F(RopeTest, TheLoadDragsTheOwnerByItsWeight)
{
    struct Case {
        float mass;
        int32_t model;   // -1: the test car
        float weight;
    };
    for (const Case c : {Case{1500.0f, -1, 0.2225f}, Case{4000.0f, -1, 0.493333f}, Case{6000.0f, -1, 0.5f},
                         Case{6000.0f, 428, 0.14125f}}) {
        SCOPED_TRACE(testing::Message() << c.mass << " " << c.model);
        CVehicleEntity* owner = Car(CVec3(0.0f, 0.0f, 26.5f));
        const CVec3 top(0.0f, 0.0f, 25.0f);
        const uintptr_t id = reinterpret_cast<uintptr_t>(owner);
        Hold(id, 1, top, owner);
        EXPECT_FLOAT_EQ(RopeOf(id).extension, 0.9f) << "a vehicle owner starts wound out";
        CVehicleEntity* load = Car(CVec3(0.0f, 0.0f, 3.0f), c.mass);
        RopeFrame();
        ASSERT_EQ(RopeOf(id).held, load);
        if (c.model >= 0)
            load->m_modelIndex = static_cast<int16_t>(c.model);
        EXPECT_NEAR(CRopeManager::DragWeight(load), c.weight, 1e-5f);

        // The load falls away from the top at 1 a step: the rope takes (1 - w) of that off it and w of it pulls
        // the owner down; a load that rises is left alone.
        load->moveSpeed = CVec3(0.0f, 0.0f, -1.0f);
        owner->moveSpeed = CVec3(0.0f, 0.0f, 0.0f);
        Hold(id, 1, top, owner);
        RopeFrame();
        EXPECT_NEAR(load->moveSpeed.z, -c.weight, 1e-4f);
        EXPECT_NEAR(owner->moveSpeed.z, -c.weight, 1e-4f);
        load->moveSpeed = CVec3(0.0f, 0.0f, 0.5f);
        owner->moveSpeed = CVec3(0.0f, 0.0f, 0.0f);
        Hold(id, 1, top, owner);
        RopeFrame();
        EXPECT_FLOAT_EQ(load->moveSpeed.z, 0.5f);
        EXPECT_FLOAT_EQ(owner->moveSpeed.z, 0.0f);
        CRopeManager::RemoveAll();
        load->m_modelIndex = static_cast<int16_t>(carModel);
        CWorldGrid::RemoveEntity(load);
        load->SetPosition(CVec3(500.0f, 500.0f, 0.0f));
    }
    EXPECT_FLOAT_EQ(CRopeManager::DragWeight(nullptr), 0.06f) << "an empty hook";
}

// The crane switches gate the winding of the rope the crane mode selects; touch widgets 44 and 45 wind it at
// 0.00255 a step within 0.01-0.9.
TEST_F(RopeTest, CraneWindingFollowsModeSwitchesAndWidgets)
{
    testkit::FakeTouchWidget lower, raise;
    CTouchControls::widgets[44] = &lower;
    CTouchControls::widgets[45] = &raise;
    struct Case {
        int32_t mode;
        uint8_t lowerOn, raiseOn, lowerHeld, raiseHeld;
        float start, end;
    };
    const Case cases[] = {
        {1, 1, 0, 1, 0, 0.5f, 0.5f + 10 * 0.00255f}, {2, 1, 0, 1, 0, 0.5f, 0.5f},
        {1, 0, 1, 1, 0, 0.5f, 0.5f},                 {1, 0, 1, 0, 1, 0.5f, 0.5f - 10 * 0.00255f},
        {1, 1, 0, 1, 0, 0.89f, 0.9f},                {1, 0, 1, 0, 1, 0.02f, 0.01f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode << " " << int(c.lowerOn) << int(c.raiseOn) << " " << c.start);
        CRopeManager::craneMode = c.mode;
        CRopeManager::craneLowerOn = c.lowerOn;
        CRopeManager::craneRaiseOn = c.raiseOn;
        lower.held = c.lowerHeld;
        raise.held = c.raiseHeld;
        Hold(kRopeOwnerId, 4, CVec3(0.0f, 0.0f, 60.0f));
        RopeOf(kRopeOwnerId).extension = c.start;
        for (int32_t i = 0; i < 10; ++i) {
            Hold(kRopeOwnerId, 4, CVec3(0.0f, 0.0f, 60.0f));
            RopeFrame();
        }
        EXPECT_NEAR(RopeOf(kRopeOwnerId).extension, c.end, 1e-5f);
        CRopeManager::RemoveAll();
    }
    CTouchControls::widgets[44] = nullptr;
    CTouchControls::widgets[45] = nullptr;
    CRopeManager::craneMode = 0;
}

// While the crane winds its rope, the owner keeps the script's machine-loop sound alive (event 104 at its table
// level and speed 1); a still rope reports nothing.
TEST_F(RopeTest, WindingTheCraneKeepsTheMachineSoundAlive)
{
    DevicelessBanks banks;
    DevicelessBanks::Place(40, 44);
    testkit::FakeTouchWidget lower;
    CTouchControls::widgets[44] = &lower;
    CVehicleEntity* crane = Car(CVec3(0.0f, 0.0f, 60.0f));
    CScriptSoundEmitter& script = CAudioSystem::script;
    script.ReportSoundOn(1019, crane, 0.0f, 1.0f);
    const auto machineSounds = [&] {
        int32_t n = 0;
        for (const CSoundInstance& s : CSoundList::Get().entries)
            n += s.active && !s.stopRequested && s.emitter == &script && s.eventId == 104 && s.entity == crane;
        return n;
    };
    CRopeManager::craneMode = 1;
    CRopeManager::craneLowerOn = 1;
    Hold(kRopeOwnerId, 4, CVec3(0.0f, 0.0f, 60.0f), crane);
    RopeOf(kRopeOwnerId).extension = 0.5f;
    for (const bool held : {false, true}) {
        lower.held = held;
        script.timerMs = 0;
        for (int32_t i = 0; i < 5; ++i) {
            Hold(kRopeOwnerId, 4, CVec3(0.0f, 0.0f, 60.0f), crane);
            RopeFrame();
        }
        EXPECT_EQ(machineSounds(), held ? 1 : 0);
        EXPECT_EQ(script.timerMs, held ? CFrameClock::gameTimeMs : 0u);
    }
    EXPECT_EQ(script.keepAliveSpeed, 1.0f);
    script.Reset();
    DevicelessBanks::EndAllSounds();
    CTouchControls::widgets[44] = nullptr;
    CRopeManager::craneMode = 0;
}

// Removing ropes takes their hooks out of the world and lets their loads go; a vehicle's rope goes with it.
TEST_F(RopeTest, HooksAndLoadsGoWithTheirRopes)
{
    const int32_t objectsBefore = CEntityPools::ms_objectPool->CountInUse();
    Hold(kRopeOwnerId, 1, CVec3(0.0f, 0.0f, 25.0f));
    CVehicleEntity* car = Car(CVec3(0.0f, 0.0f, 3.0f));
    RopeFrame();
    ASSERT_EQ(RopeOf(kRopeOwnerId).held, car);
    EXPECT_EQ(CEntityPools::ms_objectPool->CountInUse(), objectsBefore + 1);
    CRopeManager::RemoveAll();
    EXPECT_EQ(UsedRopes(), 0);
    EXPECT_EQ(CEntityPools::ms_objectPool->CountInUse(), objectsBefore);
    EXPECT_FALSE(car->HasFlag(CRopeManager::kCarriedByRope));
    EXPECT_FALSE(CRopeManager::IsEntityHeld(car));

    auto* heli = new CVehicleEntity;
    const uintptr_t id = reinterpret_cast<uintptr_t>(heli);
    Hold(id, 1, CVec3(10.0f, 10.0f, 25.0f), heli);
    ASSERT_GE(CRopeManager::FindRopeForEntity(id), 0);
    delete heli;
    EXPECT_EQ(CRopeManager::FindRopeForEntity(id), -1) << "no rope keeps the id of a freed vehicle";
    EXPECT_EQ(CEntityPools::ms_objectPool->CountInUse(), objectsBefore);
}

// The rope drawn on the real GL device into a 32 x 32 camera raster looking down at the plane z = 0.
class RopeDrawGLTest : public rendertest::SceneGLTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(SceneGLTest::SetUp());
        savedCamera = CGameCamera::cameraMatrix.position;
        savedSphereRadius = CGameCamera::sphereTestRadiusSquared;
        CGameCamera::cameraMatrix.position = CVec3(0.0f, 0.0f, 3.0f);
        CGameCamera::SetSphereTestRadius(100.0f);
        CRopeManager::Init();
        // A rope laid across the view along x.
        CRope& r = CRopeManager::ropes[0];
        r.type = 8;
        r.id = 100;
        for (int32_t n = 0; n < CRope::kPoints; ++n)
            r.points[n] = CVec3(-3.1f + 0.2f * static_cast<float>(n), 0.05f, 0.0f);
    }
    void TearDown() override
    {
        CRopeManager::Init();
        CGameCamera::cameraMatrix.position = savedCamera;
        CGameCamera::sphereTestRadiusSquared = savedSphereRadius;
        SceneGLTest::TearDown();
    }
    std::vector<uint8_t> DrawRopes()
    {
        Begin();
        CRopeManager::DrawAll();
        return End();
    }
    static bool IsBackground(const uint8_t* p) { return p[0] == 0 && p[1] == 0 && p[2] == 90; }

    CVec3 savedCamera;
    float savedSphereRadius = 0.0f;
};

TEST_F(RopeDrawGLTest, ARopeIsAHalfTransparentBlackLine)
{
    std::vector<uint8_t> p = DrawRopes();
    int32_t line = 0;
    for (int32_t y = 13; y <= 18; ++y) {
        const uint8_t* px = At(p, 16, y);
        if (IsBackground(px))
            continue;
        ++line;
        EXPECT_LT(px[0], 8);
        EXPECT_LT(px[1], 8);
        EXPECT_GT(px[2], 20) << "half the background shows through";
        EXPECT_LT(px[2], 70);
    }
    EXPECT_EQ(line, 1);
    for (int32_t x : {4, 10, 22, 28})
        EXPECT_FALSE(IsBackground(At(p, x, 16)) && IsBackground(At(p, x, 15)) && IsBackground(At(p, x, 17)))
            << "the line crosses the screen at " << x;
    EXPECT_TRUE(IsBackground(At(p, 16, 4)));
    EXPECT_TRUE(IsBackground(At(p, 16, 28)));

    // A rope whose top lies 120 or more from the camera across the ground is not drawn.
    CGameCamera::cameraMatrix.position = CVec3(0.0f, 121.0f, 3.0f);
    CGameCamera::SetSphereTestRadius(200.0f);
    p = DrawRopes();
    for (int32_t y = 13; y <= 18; ++y)
        EXPECT_TRUE(IsBackground(At(p, 16, y))) << y;
}

} // namespace
