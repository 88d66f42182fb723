#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Code/ai/EventTypes.h"
#include "Code/ai/GlobalEventQueue.h"
#include "testkit/ExplosionLog.h"
#include "testkit/ShotEvents.h"
#include "Code/audio/AudioSystem.h"
#include "Code/audio/VehicleSoundEmitter.h"
#include "Code/camera/GameCamera.h"
#include "Code/hud/TouchControls.h"
#include "Code/input/InputDevices.h"
#include "Code/objects/ExplosionManager.h"
#include "Code/objects/WeaponInstance.h"
#include "Code/peds/PedEntity.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/worldfx/FxCore.h"
#include "Code/worldfx/FxSystem.h"
#include "testkit/FxTestEffects.h"
#include "testkit/InputFakes.h"
#include "testkit/TouchFakes.h"
#include "testkit/VehicleSoundLog.h"
#include "testkit/WeaponSoundLog.h"
#include "tests/Code/vehicles/CarTestWorld.h"

namespace {

constexpr uint8_t kMovingSurfaceByte = 65;
constexpr uint32_t kNitroBit = 1u << 19;
constexpr uint32_t kHydraulicsBit = 1u << 17;

class CarMovingPartsTest : public CarTestWorld {
protected:
    void SetUp() override
    {
        CarTestWorld::SetUp();
        CCarHandling& h = Handling();
        h.mass = 1500.0f;
        h.value21to27[0] = 2.0f;     // suspension force
        h.value21to27[3] = 0.3f;     // upper limit
        h.value21to27[4] = -0.15f;   // lower limit
        h.handlingFlags = 0;
        // Triangle 0 and sphere 0 ride on the moving part (surface 65); the others are the body.
        m_shape.AllocateData(2, 0, 4, 6, 2, false);
        CCollisionShapeData& d = *m_shape.data;
        const CVec3 v[6] = {CVec3(0.0f, 1.0f, 1.0f), CVec3(0.0f, 2.0f, 1.0f), CVec3(0.0f, 1.0f, 2.0f),
                            CVec3(1.0f, 0.0f, 0.0f), CVec3(1.0f, 1.0f, 0.0f), CVec3(1.0f, 0.0f, 1.0f)};
        for (int32_t i = 0; i < 6; ++i)
            d.vertices[i] = v[i];
        d.triangles[0] = CCollisionTriangle{0, 1, 2, kMovingSurfaceByte, 0};
        d.triangles[1] = CCollisionTriangle{3, 4, 5, 0, 0};
        d.spheres[0].Set(CVec3(0.0f, 1.5f, 1.0f), 0.5f, kMovingSurfaceByte, 0, 0);
        d.spheres[1].Set(CVec3(0.0f, -1.0f, 0.0f), 0.6f, 0, 0, 0);
        m_shape.box.Set(CVec3(-1.0f, -2.0f, -0.6f), CVec3(1.0f, 2.0f, 2.2f));
        m_shape.sphere.Set(CVec3(0.0f, 0.0f, 0.0f), 3.0f);
        m_shape.flags |= COLSHAPE_NOT_EMPTY;
        m_savedMode = CGameCamera::ActiveView().mode;
        m_savedCamera = CGameCamera::cameraMatrix;
    }
    void TearDown() override
    {
        sounds.Clear();
        CGameCamera::ActiveView().mode = m_savedMode;
        CGameCamera::cameraMatrix = m_savedCamera;
        for (CTouchWidget*& w : CTouchControls::widgets)
            w = nullptr;
        for (CCarEntity* car : m_cars) {
            CWorldGrid::RemoveEntity(car);
            car->driver = nullptr;
        }
        for (CCarEntity* car : m_cars)
            for (CCarEntity* other : m_cars)
                if (other->tower == car)
                    other->DetachFromTower(false);
        if (m_player) {
            m_player->vehicle = nullptr;
            m_player->playerData = nullptr;
            delete m_player;
            m_player = nullptr;
        }
        CInputDevices::Shutdown();
        CarTestWorld::TearDown();
        CVehicleEntity::ShutdownCollisionSlots();
        m_shape.RemoveData();
    }

    // A car of the model, upright at the origin, whose model has the listed part frames and the test's shape.
    CCarEntity* Car(int32_t model, uint8_t source, uint8_t status, std::vector<FrameListCarDef::Part> parts = {})
    {
        FrameListCarDef& def = Model(model, std::move(parts));
        def.SetCollision(&m_shape, false);
        def.frontWheelScale = 0.7f;
        CCarEntity* car = NewCar(model);
        car->creationSource = source;
        car->EnsureMatrix();
        car->GetFullMatrix().MakeIdentity();
        car->m_mass = 1500.0f;
        car->m_turnMass = 3000.0f;
        car->handlingFlags = 0;
        car->SetStatus(status);
        car->BuildWheelProbeLines();
        return car;
    }
    // The player sits at the car's wheel; the pad reads the fake widgets.
    CPedEntity* PlayerDrives(CCarEntity* car)
    {
        if (!m_player)
            m_player = new CPedEntity(0);
        m_player->vehicle = car;
        m_player->SetPedFlag(PED_FLAG_IN_VEHICLE, true);
        m_player->playerData = &CPlayerRecord::ms_players[0].playerData;
        CPlayerRecord::ms_players[0].ped = m_player;
        car->driver = m_player;
        car->SetStatus(VEHICLE_STATUS_PLAYER);
        return m_player;
    }
    testkit::FakeTouchWidget& Widget(int32_t id)
    {
        CTouchControls::widgets[id] = &m_widgets[id];
        return m_widgets[id];
    }
    static CCollisionShapeData& Copy(const CCarEntity* car)
    {
        return *CVehicleEntity::CollisionSlotShape(car->collisionSlot)->data;
    }
    // The ground height a touching wheel found along its probe line.
    static float Ground(CCarEntity* car, int32_t i)
    {
        const CCollisionLine& line = car->GetCollisionShape()->data->Lines()[i];
        return line.end.z + car->suspensionTravel[i] * (1.0f - car->wheelCompression[i]);
    }

    CCollisionShape m_shape;
    testkit::FakeTouchWidget m_widgets[CTouchControls::kWidgetSlots];
    CPedEntity* m_player = nullptr;
    int16_t m_savedMode = 0;
    CPlacementMatrix m_savedCamera;
    VehicleSoundLog sounds;
};

TEST_F(CarMovingPartsTest, ScriptFractionMovesOnlyMissionCarsAndLiftsTheCopy)
{
    struct Case {
        uint8_t source;
        float fraction;
        bool moved;
        uint16_t angle;
    };
    const Case cases[] = {
        {2, 0.5f, true, 1250},    // a mission car under script control
        {1, 0.5f, false, 0},      // an ordinary status-3 car ignores the script
        {2, -1.0f, false, 0},     // no pad to read
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source * 10 + (c.fraction > 0.0f));
        CCarEntity* car = Car(530, c.source, VEHICLE_STATUS_PHYSICS, {{20, CVec3(0.0f, 1.0f, 0.5f)}});
        EXPECT_EQ(car->ProcessMovablePart(c.fraction), c.moved);
        EXPECT_EQ(car->partAngle, c.angle);
        if (!c.moved)
            continue;
        // The part's triangle and sphere rise by 0.0006 a unit, the body stays, the model's shape never moves.
        const CCollisionShapeData& copy = Copy(car);
        EXPECT_FLOAT_EQ(copy.vertices[0].z, 1.75f);
        EXPECT_FLOAT_EQ(copy.vertices[2].z, 2.75f);
        EXPECT_FLOAT_EQ(copy.vertices[5].z, 1.0f);
        EXPECT_FLOAT_EQ(copy.spheres[0].centre.z, 1.75f);
        EXPECT_FLOAT_EQ(copy.spheres[1].centre.z, 0.0f);
        EXPECT_FLOAT_EQ(m_shape.data->vertices[2].z, 2.0f);
        EXPECT_FLOAT_EQ(CVehicleEntity::CollisionSlotShape(car->collisionSlot)->box.max.z, 2.75f);
        EXPECT_FLOAT_EQ(m_shape.box.max.z, 2.2f);
        EXPECT_TRUE(car->HasPhys(PHYS_EXTRA_CONTACT_SPEED));
        float amount = 0.0f, rate = 0.0f;
        car->MovablePartRate(&amount, &rate);
        EXPECT_FLOAT_EQ(rate, 0.0006f);
        EXPECT_FLOAT_EQ(amount, 0.75f);
        // Lowered again, the copy's vertices come back from the model's shape, not from the moved ones.
        EXPECT_TRUE(car->ProcessMovablePart(0.0f));
        EXPECT_FLOAT_EQ(Copy(car).vertices[2].z, 2.0f);
        EXPECT_FLOAT_EQ(CVehicleEntity::CollisionSlotShape(car->collisionSlot)->box.max.z, 2.2f);
    }
}

TEST_F(CarMovingPartsTest, TurningPartsTurnAboutTheirFrameAndSinkingPartsTakeNoCopy)
{
    CCarEntity* loader = Car(486, 2, VEHICLE_STATUS_PHYSICS, {{20, CVec3(0.0f, 1.0f, 1.0f)}});
    ASSERT_TRUE(loader->ProcessMovablePart(1.0f));
    EXPECT_EQ(loader->partAngle, CCarEntity::kMovablePartRange);
    // 2500 x 0.0002 = 0.5 rad about x through (0, 1, 1).
    const CCollisionShapeData& copy = Copy(loader);
    EXPECT_NEAR(copy.vertices[1].y, 1.0f + std::cos(0.5f), 1e-5f);
    EXPECT_NEAR(copy.vertices[1].z, 1.0f + std::sin(0.5f), 1e-5f);
    EXPECT_NEAR(copy.vertices[2].y, 1.0f - std::sin(0.5f), 1e-5f);
    EXPECT_NEAR(copy.vertices[2].z, 1.0f + std::cos(0.5f), 1e-5f);
    EXPECT_NEAR(copy.spheres[0].centre.y, 1.0f + 0.5f * std::cos(0.5f), 1e-5f);

    // Without the named part's frame the copy is not touched.
    CCarEntity* bare = Car(592, 2, VEHICLE_STATUS_PHYSICS);
    EXPECT_FALSE(bare->ProcessMovablePart(1.0f));
    EXPECT_EQ(bare->partAngle, CCarEntity::kMovablePartRange);

    // Models 524 and 544 set the position only and never claim a collision copy.
    CCarEntity* sinker = Car(524, 2, VEHICLE_STATUS_PHYSICS);
    EXPECT_FALSE(sinker->ProcessMovablePart(0.4f));
    EXPECT_EQ(sinker->partAngle, 1000);
    EXPECT_EQ(sinker->collisionSlot, -1);
    float amount = 1.0f, rate = 1.0f;
    sinker->MovablePartRate(&amount, &rate);
    EXPECT_EQ(amount, 0.0f);
    EXPECT_EQ(rate, 0.0f);
}

TEST_F(CarMovingPartsTest, PointSpeedOfTheMovingPart)
{
    struct Case {
        int32_t model;
        uint8_t source, status;
        uint16_t prev, now;
        float step;
        CVec3 expected;
    };
    const Case cases[] = {
        {530, 1, VEHICLE_STATUS_PLAYER, 100, 150, 2.0f, CVec3(0.0f, 0.0f, 0.03f)},
        {530, 1, VEHICLE_STATUS_PLAYER, 100, 200, 1.0f, CVec3(0.0f, 0.0f, 0.12f)},
        {530, 1, VEHICLE_STATUS_PLAYER, 100, 201, 1.0f, CVec3(0.0f, 0.0f, 0.0f)},   // moved more than 100
        {530, 1, VEHICLE_STATUS_PHYSICS, 100, 150, 1.0f, CVec3(0.0f, 0.0f, 0.0f)},  // not a mission car
        {530, 2, VEHICLE_STATUS_PHYSICS, 100, 150, 1.0f, CVec3(0.0f, 0.0f, 0.06f)},
        // w = right x 50 x -0.0001 about (0, 0, 2): the point (0, 1, 0) moves by w x (0, 1, -2).
        {443, 1, VEHICLE_STATUS_PLAYER, 0, 50, 1.0f, CVec3(0.0f, -0.01f, -0.005f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.now * 10 + c.status);
        CCarEntity* car = Car(c.model, c.source, c.status);
        car->prevPartAngle = c.prev;
        car->partAngle = c.now;
        CFrameClock::timeStep = c.step;
        const CVec3 v = car->MovingPartPointSpeed(CVec3(0.0f, 1.0f, 0.0f));
        EXPECT_NEAR(v.x, c.expected.x, 1e-6f);
        EXPECT_NEAR(v.y, c.expected.y, 1e-6f);
        EXPECT_NEAR(v.z, c.expected.z, 1e-6f);
    }
}

TEST_F(CarMovingPartsTest, NitroChargesBurnRechargeAndRunOut)
{
    CFrameClock::timeStep = 10.0f;
    // Steps of 10 units until the predicate holds; -1 when it never does within the limit.
    auto stepsUntil = [](CCarEntity* car, auto done) {
        for (int32_t n = 1; n <= 1000; ++n) {
            car->ProcessNitro(0);
            if (done())
                return n;
        }
        return -1;
    };

    CCarEntity* one = Car(400, 2, VEHICLE_STATUS_PHYSICS);
    one->ProcessNitro(1);
    EXPECT_TRUE(one->handlingFlags & kNitroBit);
    one->ProcessNitro(0);   // a status-3 car fires at once
    EXPECT_LT(one->nitroTimer, 0.0f);
    EXPECT_EQ(one->nitroCharges, 0);
    const int32_t burn = stepsUntil(one, [&] { return !(one->handlingFlags & kNitroBit); });
    EXPECT_GE(burn, 100);   // 1000 time units
    EXPECT_LE(burn, 101);
    EXPECT_EQ(one->nitroTimer, 1.0f);
    one->ProcessNitro(0);   // no second firing
    EXPECT_EQ(one->nitroTimer, 1.0f);

    CCarEntity* endless = Car(400, 2, VEHICLE_STATUS_PHYSICS);
    endless->ProcessNitro(101);
    for (int32_t cycle = 0; cycle < 3; ++cycle) {
        endless->ProcessNitro(0);
        ASSERT_LT(endless->nitroTimer, 0.0f) << cycle;
        ASSERT_GT(stepsUntil(endless, [&] { return endless->nitroTimer == 1.0f; }), 0) << cycle;
    }
    EXPECT_EQ(endless->nitroCharges, 101);
    EXPECT_TRUE(endless->handlingFlags & kNitroBit);

    // Recharging takes 1000 units with no gas, up to 4000 with the pedal down.
    struct Recharge {
        float gas;
        int32_t steps;
    };
    for (const Recharge& r : {Recharge{0.0f, 100}, Recharge{0.5f, 200}, Recharge{1.0f, 400}}) {
        SCOPED_TRACE(r.gas);
        CCarEntity* car = Car(400, 2, VEHICLE_STATUS_PHYSICS);
        car->ProcessNitro(5);
        car->ProcessNitro(0);
        car->gasPedal = 0.0f;
        stepsUntil(car, [&] { return car->nitroTimer >= 0.0f; });
        car->gasPedal = r.gas;
        const int32_t n = stepsUntil(car, [&] { return car->nitroTimer == 1.0f; });
        EXPECT_GE(n, r.steps - 1);
        EXPECT_LE(n, r.steps + 1);
        EXPECT_EQ(car->nitroCharges, 4);
    }

    // Removing clears the fit and the charges.
    endless->ProcessNitro(-1);
    EXPECT_FALSE(endless->handlingFlags & kNitroBit);
    EXPECT_EQ(endless->nitroCharges, 0);
}

TEST_F(CarMovingPartsTest, PlayerFiresNitroUnlessLookingAround)
{
    CCarEntity* car = Car(400, 1, VEHICLE_STATUS_PLAYER);
    PlayerDrives(car);
    car->ProcessNitro(2);
    car->ProcessNitro(0);
    EXPECT_EQ(car->nitroTimer, 1.0f);   // widget 30 not held
    Widget(30).held = 1;
    Widget(175).longPressed = 1;        // looking behind
    car->ProcessNitro(0);
    EXPECT_EQ(car->nitroTimer, 1.0f);
    Widget(175).longPressed = 0;
    car->ProcessNitro(0);
    EXPECT_LT(car->nitroTimer, 0.0f);
    EXPECT_EQ(car->nitroCharges, 1);
}

TEST_F(CarMovingPartsTest, TankTurretFollowsTheCameraWithinItsPitchLimits)
{
    struct Case {
        CVec3 look;
        float heading, pitch;
    };
    const float back = 0.06981318f - 0.122173056f;   // max(cos(pi) x 1.3, -1) x -0.0698 - 0.122
    const Case cases[] = {
        {CVec3(0.0f, 0.0f, -1.0f), 0.0f, -0.122173056f},                // -7 degrees forward
        {CVec3(0.0f, 0.0f, 1.0f), 0.0f, 0.6108653f},                    // 35 degrees up
        {CVec3(0.0f, -0.7071068f, -0.7071068f), 3.1415927f, back},      // backward, a higher floor
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pitch);
        CCarEntity* tank = Car(432, 1, VEHICLE_STATUS_PLAYER);
        PlayerDrives(tank);
        CGameCamera::ActiveView().mode = 18;
        CGameCamera::cameraMatrix.forward = c.look;
        for (int32_t i = 0; i < 400; ++i)
            tank->ProcessTurret();
        EXPECT_NEAR(std::fabs(tank->turretHeading), c.heading, 1e-3f);
        EXPECT_NEAR(tank->turretPitch, c.pitch, 1e-5f);
    }
}

TEST_F(CarMovingPartsTest, TankShellEvery800Milliseconds)
{
    LoadEffects({"tank_fire"});
    CCarEntity* tank = Car(432, 1, VEHICLE_STATUS_PLAYER);
    PlayerDrives(tank);
    CGameCamera::ActiveView().mode = 4;
    CGameCamera::cameraMatrix.position = CVec3(0.0f, 0.0f, 5.0f);
    tank->turretPitch = 0.0f;
    Widget(11).held = 1;
    const int32_t explosions = ExplosionLog::Count();
    CFrameClock::gameTimeMs = 100000;
    struct Shot {
        uint32_t at;
        bool fires;
    };
    for (const Shot& s : {Shot{100000, true}, Shot{100799, false}, Shot{100800, true}}) {
        SCOPED_TRACE(s.at);
        CFrameClock::gameTimeMs = s.at;
        const int32_t before = ExplosionLog::Count();
        tank->ProcessTurret();
        EXPECT_EQ(ExplosionLog::Count() - before, s.fires ? 1 : 0);
    }
    EXPECT_EQ(ExplosionLog::Count() - explosions, 2);
    EXPECT_EQ(ExplosionLog::Last().kind, 10);
    // Without part 22 the muzzle is (0, -1.394 + 4.344, 2.296 - 0.326); the shell flies 60 units ahead.
    EXPECT_NEAR(ExplosionLog::Last().position.y, 62.95f, 1e-3f);
    EXPECT_NEAR(ExplosionLog::Last().position.z, 1.97f, 1e-3f);
    EXPECT_LT(tank->moveSpeed.y, 0.0f);   // recoil
    // Each shot's blast at the muzzle, pointed along the shell's line.
    ASSERT_EQ(gFxCore.effects.GetCount(), 2);
    for (CIntrusiveListNode* node = gFxCore.effects.head; node; node = node->next) {
        const CFxEffectInstance* e = reinterpret_cast<const CFxEffectInstance*>(node);
        EXPECT_EQ(e->blueprint, gFxCore.HasBlueprint("tank_fire"));
        ASSERT_NE(e->parent, nullptr);
        EXPECT_NEAR(e->parent->pos.y, 2.95f, 1e-4f);
        EXPECT_NEAR(e->parent->up.y, 1.0f, 1e-4f);
    }
    // Their own placements go back to the scene library while it runs.
    gFxCore.DestroyAllEffects();
}

TEST_F(CarMovingPartsTest, RemoteMinigunFiresAfterMoreThan60Milliseconds)
{
    WeaponSoundLog weaponSounds;
    CCarEntity* toy = Car(564, 1, VEHICLE_STATUS_REMOTE);
    Widget(11).held = 1;
    toy->lastShotTime = 100000;
    CGlobalEventQueue::Flush();
    // The camera close by, the toy in view: the shot leaves a puff of gun smoke at the gun.
    LoadEffects({}, true);
    CGameCamera::cameraMatrix.position = CVec3(0.0f, 0.0f, 5.0f);
    const float savedSphereRadius = CGameCamera::sphereTestRadiusSquared;
    CGameCamera::SetSphereTestRadius(100.0f);
    for (uint32_t at : {100060u, 100061u}) {
        CFrameClock::gameTimeMs = at;
        toy->ProcessTurret();
    }
    EXPECT_EQ(testkit::CountShotsFired(), 1);
    ASSERT_NE(testkit::LastShotFired(), nullptr);
    EXPECT_EQ(testkit::LastShotFired()->source.Get(), toy);
    EXPECT_EQ(toy->lastShotTime, 100061u);
    const std::vector<const CFxParticle*> puffs =
        testkit::FxTestEffects::ParticlesOf(CFxSystem::PreCreated(CFxSystem::FX_SMOKE_EXPAND));
    CGameCamera::sphereTestRadiusSquared = savedSphereRadius;
    ASSERT_EQ(puffs.size(), 1u);
    EXPECT_NEAR(puffs[0]->position.y, 0.5f, 1e-5f);
    EXPECT_NEAR(puffs[0]->velocity.y, 0.1f, 1e-5f);
    ASSERT_FALSE(weaponSounds.Sounds().empty());
    EXPECT_EQ(weaponSounds.Sounds()[0]->soundIndex, 15) << "the minigun's firing layers";
    EXPECT_EQ(weaponSounds.Sounds()[0]->entity, toy);
    // Driven as an ordinary car it does not fire.
    toy->SetStatus(VEHICLE_STATUS_PLAYER);
    CFrameClock::gameTimeMs = 200000;
    toy->ProcessTurret();
    EXPECT_EQ(testkit::CountShotsFired(), 1);
    CGlobalEventQueue::Flush();
}

TEST_F(CarMovingPartsTest, HopNeedsTheFrontLeftWheelDown)
{
    CCarEntity* car = Car(400, 1, VEHICLE_STATUS_PLAYER);
    PlayerDrives(car);
    Widget(168).doubleTapped = 1;
    car->wheelCompression[0] = 1.0f;
    car->Hop();
    EXPECT_EQ(car->moveSpeed.z, 0.0f);
    car->wheelCompression[0] = 0.6f;
    car->Hop();
    EXPECT_NEAR(car->moveSpeed.z, 0.15f, 1e-6f);
    EXPECT_GT(car->turnSpeed.x, 0.0f);   // the nose lifts
}

TEST_F(CarMovingPartsTest, PadMovesThePartAndTheTowArm)
{
    CInputDevices::handler[0] = new testkit::FakeInputDevice(1);   // a game controller: the right stick moves parts
    struct Case {
        int32_t model;
        int16_t stickY;   // the part input is -stickY
        uint16_t from, to;
    };
    const Case cases[] = {
        {524, 0, 1000, 993},         // let go, the part sinks back by (u + 100) x 10 / 128
        {524, 128, 1000, 1020},      // pulled up by 20 x 128 / 128
        {524, 128, 2495, 2500},
        {524, 0, 0, 0},
        {525, -128, 1000, 1768},     // the arm goes out by 6 a unit of input
        {525, 128, 1000, 744},       // and in by 2
        {525, 5, 1000, 1000},        // inputs within 10 do nothing
        {525, -128, 19900, 20000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model * 100000 + c.from);
        CCarEntity* car = Car(c.model, 1, VEHICLE_STATUS_PLAYER);
        PlayerDrives(car);
        CControlPad::ForPlayer(0)->currentState.RightStickY = c.stickY;
        car->partAngle = c.from;
        if (c.model == 525)
            car->ProcessTowArm();
        else
            EXPECT_FALSE(car->ProcessMovablePart(-1.0f));
        EXPECT_EQ(car->partAngle, c.to);
    }
}

TEST_F(CarMovingPartsTest, TowArmHooksOnlyWhenFullyOut)
{
    struct Case {
        uint16_t arm;
        bool flag3;
        bool hooks;
    };
    const Case cases[] = {{19999, false, false}, {20000, true, false}, {20000, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arm + c.flag3);
        CCarEntity* truck = Car(525, 1, VEHICLE_STATUS_PLAYER);
        PlayerDrives(truck);
        CCarEntity* other = Car(400, 1, VEHICLE_STATUS_ABANDONED);
        other->SetVehicleFlag(1ull << 3, c.flag3);
        // The other car's hook right on the truck's coupling (as placed at 20000).
        truck->partAngle = CCarEntity::kTowArmRange;
        CVec3 coupling, hook;
        ASSERT_TRUE(truck->TowCouplingPosition(coupling, true, nullptr));
        ASSERT_TRUE(other->TowHookPosition(hook, true));
        other->GetFullMatrix().position = coupling - hook + CVec3(0.3f, 0.0f, 0.5f);
        CWorldGrid::AddEntity(other);
        truck->partAngle = c.arm;
        truck->ProcessTowArm();
        EXPECT_EQ(other->tower == truck, c.hooks);
        EXPECT_EQ(truck->partAngle, c.hooks ? 19900 : c.arm);
        if (c.hooks) {
            // While towing the arm stays at least half out.
            truck->partAngle = 5000;
            truck->ProcessTowArm();
            EXPECT_EQ(truck->partAngle, CCarEntity::kTowArmTowingMinimum);
        }
        CWorldGrid::RemoveEntity(other);
        if (other->tower)
            other->DetachFromTower(false);
    }
}

TEST_F(CarMovingPartsTest, HydraulicsKeepTheGroundUnderTouchingWheels)
{
    CCarEntity* car = Car(400, 2, VEHICLE_STATUS_PHYSICS);
    car->handlingFlags |= kHydraulicsBit;
    ASSERT_TRUE(car->TakePrivateCollisionSlot());
    car->wheelCompression[0] = 0.5f;
    car->wheelCompression[1] = 1.0f;
    const float ground = Ground(car, 0);

    // Step 1: corners from state 0 are dropped for a step and the pump starts at 60.
    CHydraulicsRecord& record = CCarEntity::HydraulicsRecord(car->collisionSlot);
    for (float& c : record.corners)
        c = 1.0f;
    car->ProcessHydraulics();
    EXPECT_EQ(car->partAngle, 60);
    EXPECT_EQ(record.corners[0], 0.0f);
    // The record: travel 0.45, the sphere bottom at -0.6 limits the rest pair.
    EXPECT_FLOAT_EQ(record.normalTop, 0.3f);
    EXPECT_FLOAT_EQ(record.normalBottom, -0.15f);
    EXPECT_FLOAT_EQ(record.raisedTop, 0.1f);
    EXPECT_FLOAT_EQ(record.raisedBottom, -0.35f);
    EXPECT_FLOAT_EQ(record.restBottom, -0.35f);
    EXPECT_FLOAT_EQ(record.restTop, -0.035f);
    EXPECT_NEAR(Ground(car, 0), ground, 1e-5f);

    // Step 2: all corners up puts every line on the raised pair; the ground stays where the wheel found it.
    for (float& c : record.corners)
        c = 1.0f;
    car->ProcessHydraulics();
    EXPECT_EQ(car->partAngle, 60);   // counted down to 59, a corner sets it again
    const CCollisionLine& line = car->GetCollisionShape()->data->Lines()[0];
    EXPECT_FLOAT_EQ(line.start.z, 0.1f);
    EXPECT_FLOAT_EQ(line.end.z, -0.35f - 0.35f);
    EXPECT_FLOAT_EQ(car->suspensionTravel[0], 0.45f);
    EXPECT_NEAR(Ground(car, 0), ground, 1e-5f);
    EXPECT_EQ(car->wheelCompression[1], 1.0f);
    // The drop of step 1 (107) and the lift of step 2 (109), each played once.
    EXPECT_EQ(sounds.Events(), (std::vector<int32_t>{107, 109}));
    for (float c : record.corners)
        EXPECT_EQ(c, 0.0f);
}

TEST_F(CarMovingPartsTest, HydraulicsStickRaisesTheCornersItPointsAt)
{
    CInputDevices::handler[0] = new testkit::FakeInputDevice(1);
    struct Case {
        int16_t stickX, stickY;
        bool directionPadReleased;
        float tops[4];
    };
    // Stick forward (up/down input 128) lifts the rear wheels 1 and 3; a released direction pad lifts all four.
    const Case cases[] = {
        {0, -128, false, {0.3f, 0.1f, 0.3f, 0.1f}},
        {128, 0, false, {0.3f, 0.3f, 0.1f, 0.1f}},   // stick right: the right wheels 2 and 3
        {0, 0, false, {0.3f, 0.3f, 0.3f, 0.3f}},
        {0, -128, true, {0.1f, 0.1f, 0.1f, 0.1f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stickX * 1000 + c.stickY + c.directionPadReleased);
        CCarEntity* car = Car(400, 1, VEHICLE_STATUS_PLAYER);
        PlayerDrives(car);
        car->handlingFlags |= kHydraulicsBit;
        car->partAngle = 30;   // the pump already running
        CControlPad::ForPlayer(0)->currentState.RightStickX = c.stickX;
        CControlPad::ForPlayer(0)->currentState.RightStickY = c.stickY;
        Widget(12).released = c.directionPadReleased ? 1 : 0;
        car->ProcessHydraulics();
        const CCollisionLine* lines = car->GetCollisionShape()->data->Lines();
        for (int32_t i = 0; i < 4; ++i)
            EXPECT_NEAR(lines[i].start.z, c.tops[i], 1e-5f) << i;
    }
}

TEST_F(CarMovingPartsTest, HydraulicsToggleRaisesAndLowersKeepingTheGround)
{
    CCarEntity* car = Car(400, 1, VEHICLE_STATUS_PLAYER);
    PlayerDrives(car);
    car->handlingFlags |= kHydraulicsBit;
    car->wheelCompression[2] = 0.25f;
    car->prevWheelCompression[2] = 0.25f;
    const float ground = Ground(car, 2);
    Widget(7).released = 1;

    car->ProcessHydraulics();
    EXPECT_EQ(car->partAngle, 500);
    EXPECT_NEAR(Ground(car, 2), ground, 1e-5f);
    EXPECT_FLOAT_EQ(car->wheelCompression[2], car->prevWheelCompression[2]);
    EXPECT_EQ(sounds.Events(), std::vector<int32_t>{109});

    sounds.Clear();
    car->prevWheelCompression[2] = 0.9f;
    car->ProcessHydraulics();
    EXPECT_EQ(car->partAngle, 60);
    EXPECT_NEAR(Ground(car, 2), ground, 1e-5f);
    EXPECT_EQ(car->prevWheelCompression[2], 0.9f);   // lowering leaves it
    EXPECT_EQ(sounds.Events(), std::vector<int32_t>{107});
}

} // namespace
