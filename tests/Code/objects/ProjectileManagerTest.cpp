/*
 * Follows projectiles from launch to explosion or quiet removal, without stepping the world. A
 * test launches through CProjectileManager, then sets the clock, a position or a collision flag by
 * hand and calls Update, which decides on fuses, hits and steering. Results are read from the
 * projectiles in flight and from the explosion table, where a new active record shows that
 * something went off. Weapon records, explosions, projectiles, the player's ped and the camera
 * view are global, so the fixture sets them up and puts them back around each test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Code/Core/FrameClock.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/WorldGrid.h"
#include "Code/audio/AudioSystem.h"
#include "Code/camera/GameCamera.h"
#include "Code/objects/ExplosionManager.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/objects/ProjectileManager.h"
#include "Code/objects/WeaponData.h"
#include "Code/peds/PedEntity.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/vehicles/VehicleEntity.h"
#include "Code/worldfx/FxCore.h"
#include "Code/worldfx/FxSystem.h"
#include "testkit/FxTestEffects.h"
#include "testkit/ProjectileWatch.h"
#include "testkit/TaskTestWorld.h"

namespace {

using testkit::ProjectilesInFlight;
using testkit::TaskTestWorld;

constexpr uint32_t kStart = TaskTestWorld::kStartTime;

// The explosions live now (none ends within these tests), and the kind and point of the newest: a start takes the
// first free record.
int32_t Explosions()
{
    int32_t n = 0;
    for (const CExplosion& e : CExplosionManager::ms_explosions)
        n += e.active ? 1 : 0;
    return n;
}
// The last active record is the newest only because the table starts empty and fills from the
// front with no record ending in between. Null when there is no explosion.
const CExplosion* NewestExplosion()
{
    const CExplosion* newest = nullptr;
    for (const CExplosion& e : CExplosionManager::ms_explosions)
        if (e.active)
            newest = &e;
    return newest;
}
// Gives -1 without an explosion, which matches none of the kinds the tests expect.
int32_t LastExplosionKind() { return NewestExplosion() ? NewestExplosion()->kind : -1; }
CVec3 LastExplosionPoint() { return NewestExplosion() ? NewestExplosion()->position : CVec3(0.0f, 0.0f, 0.0f); }

// Compares the distance between the points, so the tolerance covers all three axes together.
bool Near(const CVec3& a, const CVec3& b, float tolerance = 1e-4f) { return (a - b).Length() <= tolerance; }

// Owns the vehicles, while the thrower comes from the test world. Everything else the tests touch
// is global state, saved or reset here.
class ProjectileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(world.Ok());
        // The whole table is copied, so tests may change any weapon record and TearDown still
        // restores it.
        std::memcpy(savedRecords, CWeaponData::ms_records, sizeof savedRecords);
        // The types launched here get no model. A test that needs one sets it before its launch.
        for (int32_t type : {16, 17, 18, 19, 20, 21, 39, 58})
            CWeaponData::ms_records[type].modelId1 = -1;
        // The satchel test puts weapon type 40 into the thrower's slot 12, and this makes the
        // weapon table agree.
        CWeaponData::ms_records[40].slot = 12;
        savedView = CGameCamera::ActiveView();
        CProjectileManager::Init();
        // Fuse times count from the launch, so every test starts at the same clock and moves it by
        // fixed amounts.
        TaskTestWorld::SetTime(kStart);
        TaskTestWorld::SetTimeStep(1.0f);
        CExplosionManager::ResetExplosions();
        thrower = world.AddPed(4);
        thrower->SetPosition(CVec3(0.0f, 0.0f, 0.0f));
    }
    void TearDown() override
    {
        CExplosionManager::ResetExplosions();
        // Before the vehicles are deleted, because projectiles in flight still point to them as
        // shooter or target.
        CProjectileManager::RemoveAll();
        CPlayerRecord::ms_players[0].ped = nullptr;
        std::memcpy(CWeaponData::ms_records, savedRecords, sizeof savedRecords);
        CGameCamera::ActiveView() = savedView;
        for (CVehicleEntity* v : vehicles)
            delete v;
    }

    // TearDown deletes the vehicle. It is not added to the world grid here, so it serves as a
    // shooter or a target and not as an obstacle.
    CVehicleEntity* Vehicle(const CVec3& at, int32_t kind)
    {
        auto* v = new CVehicleEntity;
        EXPECT_NE(v, nullptr);
        v->vehicleKind = kind;
        v->SetPosition(at);
        vehicles.push_back(v);
        return v;
    }
    // The object of the newest projectile in flight.
    static CProjectileObject* NewestObject()
    {
        // Relies on the latest launch being last in the list. Returns null when nothing is in
        // flight.
        const std::vector<testkit::ProjectileInFlight> all = ProjectilesInFlight();
        return all.empty() ? nullptr : CProjectileManager::ms_objects[all.back().record];
    }
    // A wall across the y axis at y = 10 (x -5..5, z -5..5).
    void WallAtY10()
    {
        // The box is 1 thick, so the faces of the wall lie at y = 9.5 and y = 10.5.
        const int32_t model = world.BoxModel(CVec3(-5.0f, -0.5f, -5.0f), CVec3(5.0f, 0.5f, 5.0f));
        ASSERT_GE(model, 0);
        world.AddBuilding(model, CVec3(0.0f, 10.0f, 0.0f));
    }

    TaskTestWorld world;
    CWeaponData savedRecords[CWeaponData::kRecordCount];
    CCameraView savedView;
    CPedEntity* thrower = nullptr;
    std::vector<CVehicleEntity*> vehicles;
};

TEST_F(ProjectileTest, LaunchSpeedsByTypeForceAndShooter)
{
    CVehicleEntity* car = Vehicle(CVec3(0.0f, 0.0f, 0.0f), 0);
    // For types 16 and 17 at force 1 the upward speed is 0.8 of the forward one: 0.37 x 0.8 =
    // 0.296. The satchel halves both to 0.185 and 0.148. A grenade from the car has only its y
    // reversed, the upward part stays.
    const struct Case {
        const char* what;
        int32_t type;
        bool fromCar;
        float force;
        CVec3 speed;
    } cases[] = {
        {"grenade at force 0 drops", 16, false, 0.0f, CVec3(0.0f, 0.0f, 0.0f)},
        {"grenade at force 1", 16, false, 1.0f, CVec3(0.0f, 0.37f, 0.296f)},
        {"satchel: half the speed", 39, false, 1.0f, CVec3(0.0f, 0.185f, 0.148f)},
        {"tear gas", 17, false, 1.0f, CVec3(0.0f, 0.37f, 0.296f)},
        {"fire bomb at force 0 still flies", 18, false, 0.0f, CVec3(0.0f, 0.2f, 0.08f)},
        {"grenade from a vehicle goes backwards", 16, true, 1.0f, CVec3(0.0f, -0.37f, 0.296f)},
        {"tear gas from a vehicle goes ahead", 17, true, 1.0f, CVec3(0.0f, 0.37f, 0.296f)},
    };
    for (const Case& c : cases) {
        // Clears the projectile of the case before, so that exactly one is in flight below.
        CProjectileManager::RemoveAll();
        // The cast gives both branches a common pointer type.
        CWorldEntity* shooter = c.fromCar ? static_cast<CWorldEntity*>(car) : thrower;
        ASSERT_TRUE(CProjectileManager::LaunchProjectile(shooter, c.type, nullptr, nullptr, CVec3(0.0f, 0.5f, 1.0f),
                                                         c.force))
            << c.what;
        const std::vector<testkit::ProjectileInFlight> all = ProjectilesInFlight();
        ASSERT_EQ(all.size(), 1u) << c.what;
        EXPECT_EQ(all[0].type, c.type) << c.what;
        EXPECT_EQ(all[0].shooter, shooter) << c.what;
        EXPECT_TRUE(Near(all[0].speed, c.speed)) << c.what;
        EXPECT_TRUE(Near(all[0].position, CVec3(0.0f, 0.5f, 1.0f))) << c.what;
    }
}

TEST_F(ProjectileTest, ThirtyTwoInFlightAndNoMore)
{
    // Fills every record, so the next launch must fail and leave the 32 untouched.
    for (int32_t i = 0; i < CProjectileManager::kRecords; ++i)
        ASSERT_TRUE(CProjectileManager::LaunchProjectile(thrower, 21, nullptr, nullptr, CVec3(0.0f, 0.0f, 1.0f), 0.0f));
    EXPECT_FALSE(CProjectileManager::LaunchProjectile(thrower, 21, nullptr, nullptr, CVec3(0.0f, 0.0f, 1.0f), 0.0f));
    EXPECT_EQ(ProjectilesInFlight().size(), 32u);
    CProjectileManager::RemoveAll();
    EXPECT_TRUE(ProjectilesInFlight().empty());
    EXPECT_EQ(Explosions(), 0);   // removal does not explode
    // A weapon type that launches nothing.
    EXPECT_FALSE(CProjectileManager::LaunchProjectile(thrower, 22, nullptr, nullptr, CVec3(0.0f, 0.0f, 1.0f), 0.0f));
    EXPECT_TRUE(ProjectilesInFlight().empty());
}

TEST_F(ProjectileTest, GrenadeExplodesWhenItsFuseHasRunOut)
{
    ASSERT_TRUE(CProjectileManager::LaunchProjectile(thrower, 16, nullptr, nullptr, CVec3(0.0f, 0.5f, 1.0f), 0.0f));
    // The fuse is 2000 ms, and the time must be past it: at exactly 2000 the grenade is still in
    // flight, at 2001 it explodes.
    TaskTestWorld::SetTime(kStart + 2000);
    CProjectileManager::Update();
    EXPECT_EQ(ProjectilesInFlight().size(), 1u);
    EXPECT_EQ(Explosions(), 0);
    TaskTestWorld::SetTime(kStart + 2001);
    CProjectileManager::Update();
    EXPECT_TRUE(ProjectilesInFlight().empty());
    ASSERT_EQ(Explosions(), 1);
    EXPECT_EQ(LastExplosionKind(), 0);
    // Launched with force 0 and never moved by physics, it explodes where it was launched.
    EXPECT_TRUE(Near(LastExplosionPoint(), CVec3(0.0f, 0.5f, 1.0f)));
}

TEST_F(ProjectileTest, ThrownModelWithoutSpheresGetsOne)
{
    const int32_t model = world.BoxModel(CVec3(-0.2f, -0.2f, -0.2f), CVec3(0.2f, 0.2f, 0.2f));
    ASSERT_GE(model, 0);
    // Set before the launch, which takes the model from the weapon record.
    CWeaponData::ms_records[16].modelId1 = model;
    ASSERT_TRUE(CProjectileManager::LaunchProjectile(thrower, 16, nullptr, nullptr, CVec3(0.0f, 0.5f, 1.0f), 0.0f));
    const CCollisionShape* shape = NewestObject()->GetCollisionShape();
    ASSERT_NE(shape, nullptr);
    // An assert, because the sphere is read right after it.
    ASSERT_EQ(shape->data->numSpheres, 1);
    EXPECT_EQ(shape->data->numBoxes, 1);   // the box stays
    // The added sphere has three quarters of the radius of the shape's bounding sphere.
    EXPECT_NEAR(shape->data->spheres[0].radius, shape->sphere.radius * 0.75f, 1e-6f);
    EXPECT_EQ(shape->data->spheres[0].surface, 56);
    EXPECT_EQ(shape->data->spheres[0].lighting, 255);
}

TEST_F(ProjectileTest, SatchelWaitsForItsDetonatorAndExplodesWhenDetonated)
{
    // The satchel looks for its detonator on its owner, so the thrower becomes player 0 and
    // carries weapon type 40 with one round.
    CPlayerRecord::ms_players[0].ped = thrower;
    thrower->weapons[12].weaponType = 40;
    thrower->weapons[12].ammoTotal = 1;
    ASSERT_TRUE(CProjectileManager::LaunchProjectile(thrower, 39, nullptr, nullptr, CVec3(0.0f, 0.5f, 1.0f), 0.0f));
    const int32_t record = ProjectilesInFlight().at(0).record;
    // Long past any grenade's fuse. While the owner has a usable detonator, time alone does not
    // end the satchel.
    TaskTestWorld::SetTime(kStart + 5000);
    CProjectileManager::Update();
    EXPECT_EQ(ProjectilesInFlight().size(), 1u);
    EXPECT_NE(CProjectileManager::ms_records[record].fuseTime, 0u);   // the owner can still detonate it
    EXPECT_EQ(Explosions(), 0);

    // Without ammunition the detonator no longer counts. The fuse drops to 0, but the satchel
    // neither explodes nor disappears.
    thrower->weapons[12].ammoTotal = 0;
    CProjectileManager::Update();
    EXPECT_EQ(CProjectileManager::ms_records[record].fuseTime, 0u);
    EXPECT_EQ(ProjectilesInFlight().size(), 1u);
    EXPECT_EQ(Explosions(), 0);

    // Fetched before the detonation, which ends the record.
    CProjectileObject* object = CProjectileManager::ms_objects[record];
    CProjectileManager::DetonateSatchels();
    EXPECT_TRUE(ProjectilesInFlight().empty());
    ASSERT_EQ(Explosions(), 1);
    EXPECT_EQ(LastExplosionKind(), 0);
    EXPECT_TRUE(object->m_flags & (1ull << 11));   // the world update removes it
    // The object is only flagged for removal, and no world update runs here, so the test takes it
    // out of the grid and deletes it.
    CWorldGrid::RemoveEntity(object);
    delete object;
    thrower->weapons[12] = CWeaponInstance();
}

TEST_F(ProjectileTest, FireBombDoesNotExplodeNearItsThrower)
{
    ASSERT_TRUE(CProjectileManager::LaunchProjectile(thrower, 18, nullptr, nullptr, CVec3(0.5f, 0.0f, 1.0f), 0.0f));
    CProjectileObject* object = NewestObject();
    // Stands in for a collision that the physics step would report. It is still set at the second
    // Update.
    object->m_physicalFlags |= PHYS_COLLIDED_THIS_STEP;
    CProjectileManager::Update();   // 1.12 from the thrower
    EXPECT_EQ(Explosions(), 0);
    // Only the distance changes between the two updates, from sqrt(0.25 + 1) = 1.12 to sqrt(2.25 +
    // 1) = 1.80, so the limit must lie between them.
    thrower->SetPosition(CVec3(-1.0f, 0.0f, 0.0f));   // 1.8 away
    CProjectileManager::Update();
    EXPECT_TRUE(ProjectilesInFlight().empty());
    ASSERT_EQ(Explosions(), 1);
    EXPECT_EQ(LastExplosionKind(), 1);
}

TEST_F(ProjectileTest, RocketExplodesAtAWallButNotOnItsOwnShooter)
{
    WallAtY10();
    const CVec3 ahead(0.0f, 1.0f, 0.0f);
    for (const bool hitShooter : {false, true}) {
        CProjectileManager::RemoveAll();
        // Explosions stay in the table across both passes, so each pass compares with the count at
        // its start.
        const int32_t before = Explosions();
        ASSERT_TRUE(CProjectileManager::LaunchProjectile(thrower, 19, &ahead, nullptr, CVec3(0.0f, 1.0f, 1.0f), 0.0f));
        CProjectileObject* rocket = NewestObject();
        EXPECT_TRUE(Near(rocket->moveSpeed, CVec3(0.0f, 0.4f, 0.0f)));
        if (hitShooter) {
            // A collision with the shooter itself must not set off the rocket, even though the
            // rocket also crosses the wall in this pass.
            rocket->m_damageEntity = thrower;
            rocket->m_physicalFlags |= PHYS_COLLIDED_THIS_STEP;
        }
        // Update tests the path since the last position, so a jump from y = 1 to y = 12 finds the
        // wall although neither end touches it.
        rocket->SetPosition(CVec3(0.0f, 12.0f, 1.0f));   // through the wall in one step
        CProjectileManager::Update();
        if (hitShooter) {
            rocket->m_damageEntity = nullptr;
            EXPECT_EQ(Explosions(), before);
            ASSERT_EQ(ProjectilesInFlight().size(), 1u);
            // One step adds 0.008 to the launch speed of 0.4.
            EXPECT_NEAR(ProjectilesInFlight()[0].speed.y, 0.408f, 1e-5f);   // it speeds up
        } else {
            EXPECT_EQ(Explosions(), before + 1);
            EXPECT_EQ(LastExplosionKind(), 2);
            EXPECT_TRUE(ProjectilesInFlight().empty());
        }
    }
}

TEST_F(ProjectileTest, RocketSmokeTrailTurnsFreelyAndStartsAtItsBirth)
{
    testkit::FxTestEffects effects(testkit::FxTestEffects::PreCreatedNames());
    ASSERT_TRUE(effects.Ok());
    // The effects must exist before the launch and the Update that emits the smoke.
    testkit::FxTestEffects::MakePreCreated();
    CFxSystem::SetEffectsQuality(3);
    const CVec3 ahead(0.0f, 1.0f, 0.0f);
    ASSERT_TRUE(CProjectileManager::LaunchProjectile(thrower, 19, &ahead, nullptr, CVec3(0.0f, 1.0f, 1.0f), 0.0f));
    CProjectileManager::Update();
    const auto puffs = testkit::FxTestEffects::ParticlesOf(CFxSystem::PreCreated(CFxSystem::FX_SMOKE_HUGE));
    // Without this the loop below would pass on an empty list.
    ASSERT_FALSE(puffs.empty());
    for (const CFxParticle* puff : puffs) {
        EXPECT_EQ(puff->fixedAngle, 255) << "no fixed angle";
        EXPECT_GE(puff->age, 0.0f) << "no time offset";
    }
    CProjectileManager::RemoveAll();
}

TEST_F(ProjectileTest, HomingRocketTurnsTowardAFlareThatScoresHigher)
{
    CVehicleEntity* quarry = Vehicle(CVec3(-3.0f, 40.0f, 1.0f), 0);
    const CVec3 ahead(0.0f, 1.0f, 0.0f);
    for (const bool flare : {false, true}) {
        CProjectileManager::RemoveAll();
        if (flare) {
            // Launched before the rocket, so that the rocket is the last in the list and
            // NewestObject finds it.
            ASSERT_TRUE(CProjectileManager::LaunchProjectile(nullptr, 58, nullptr, nullptr, CVec3(3.0f, 100.0f, 1.0f),
                                                             0.0f));
        }
        ASSERT_TRUE(
            CProjectileManager::LaunchProjectile(thrower, 20, &ahead, quarry, CVec3(0.0f, 0.0f, 1.0f), 0.0f));
        CProjectileObject* rocket = NewestObject();
        // The rocket keeps its assigned target even with a flare about. The flare changes only the
        // point it steers for.
        EXPECT_EQ(ProjectilesInFlight().back().target, quarry);
        CProjectileManager::Update();
        const CVec3 forward = rocket->GetFullMatrix().forward;
        // Aimed at the chosen point less the rocket's position 100 steps on: (-3, 20, 0) or (3, 80, 0).
        CVec3 expected = flare ? CVec3(3.0f, 80.0f, 0.0f) : CVec3(-3.0f, 20.0f, 0.0f);
        expected.MakeUnit();
        EXPECT_TRUE(Near(forward, expected)) << flare;
        // Steered with the gain 0.009, then sped up along the new forward axis.
        const CVec3 speed = CVec3(0.0f, 0.2f, 0.0f) + expected * (0.009f + 0.008f);
        EXPECT_TRUE(Near(rocket->moveSpeed, speed)) << flare;
    }
}

TEST_F(ProjectileTest, PlayersHomingRocketFliesDirectAtAKind4Vehicle)
{
    // The gain and the direct flight tested here depend on the shooter being the current player's
    // ped.
    CPlayerRecord::ms_players[0].ped = thrower;
    CPlayerRecord::currentPlayer = 0;
    CCameraView& view = CGameCamera::ActiveView();
    // No direction is passed to the launch, so the view looks along y, the way the expected speeds
    // start.
    view.front = CVec3(0.0f, 1.0f, 0.0f);
    view.up = CVec3(0.0f, 0.0f, 1.0f);
    for (const int32_t kind : {4, 0}) {
        CProjectileManager::RemoveAll();
        CVehicleEntity* quarry = Vehicle(CVec3(0.0f, 30.0f, 1.0f), kind);
        quarry->moveSpeed = CVec3(0.1f, 0.0f, 0.0f);
        ASSERT_TRUE(
            CProjectileManager::LaunchProjectile(thrower, 20, nullptr, quarry, CVec3(0.0f, 0.0f, 1.0f), 0.0f));
        CProjectileObject* rocket = NewestObject();
        CProjectileManager::Update();
        CVec3 aim;
        CVec3 speed;
        if (kind == 4) {   // lead 1.5 from the rocket itself, gain 0.15, damped by 0.95 a step
            // The quarry moves 0.1 per step along x. A lead of 1.5 steps puts it at x = 0.15,
            // still the full 30 ahead of the rocket.
            aim = CVec3(0.15f, 30.0f, 0.0f);
            aim.MakeUnit();
            // The launch speed of 0.2 is damped first, 0.2 x 0.95 = 0.19, before the gain and the
            // speed-up are added.
            speed = CVec3(0.0f, 0.19f, 0.0f) + aim * (0.15f + 0.008f);
        } else {   // lead 30 from the rocket 100 steps on, the player's gain 0.0117
            // A lead of 30 steps gives x = 3. The rocket itself is reckoned 20 further on, which
            // leaves 10 of the 30 units.
            aim = CVec3(3.0f, 10.0f, 0.0f);
            aim.MakeUnit();
            speed = CVec3(0.0f, 0.2f, 0.0f) + aim * (0.0117f + 0.008f);
        }
        EXPECT_TRUE(Near(rocket->moveSpeed, speed)) << kind;
        EXPECT_TRUE(Near(rocket->GetFullMatrix().forward, aim)) << kind;
    }
}

TEST_F(ProjectileTest, FlareStopsAtAWallAndVanishesWithItsFuse)
{
    WallAtY10();
    ASSERT_TRUE(CProjectileManager::LaunchProjectile(nullptr, 58, nullptr, nullptr, CVec3(0.0f, 8.0f, 1.0f), 0.0f));
    CProjectileObject* flare = NewestObject();
    EXPECT_NEAR(flare->m_airResistance, 0.9f, 1e-6f);
    // A speed toward the wall, so that the check for zero afterwards means something.
    flare->moveSpeed = CVec3(0.0f, 4.0f, 0.0f);
    flare->SetPosition(CVec3(0.0f, 12.0f, 1.0f));
    CProjectileManager::Update();
    ASSERT_EQ(ProjectilesInFlight().size(), 1u);
    // Back at its launch point, the last position before the step that crossed the wall.
    EXPECT_TRUE(Near(ProjectilesInFlight()[0].position, CVec3(0.0f, 8.0f, 1.0f)));
    EXPECT_TRUE(Near(ProjectilesInFlight()[0].speed, CVec3(0.0f, 0.0f, 0.0f)));

    // The flare's fuse is 10000 ms and this is one past it. It ends without an explosion.
    TaskTestWorld::SetTime(kStart + 10001);
    CProjectileManager::Update();
    EXPECT_TRUE(ProjectilesInFlight().empty());
    EXPECT_EQ(Explosions(), 0);
}

TEST_F(ProjectileTest, BoxQueryFindsAndRemovesGrenadesToRockets)
{
    ASSERT_TRUE(CProjectileManager::LaunchProjectile(thrower, 16, nullptr, nullptr, CVec3(2.0f, 2.0f, 2.0f), 0.0f));
    ASSERT_TRUE(CProjectileManager::LaunchProjectile(thrower, 21, nullptr, nullptr, CVec3(1.0f, 1.0f, 1.0f), 0.0f));
    // The first argument chooses between asking and removing. The grenade at (2, 2, 2) sits
    // exactly on the upper bounds and still counts.
    EXPECT_TRUE(CProjectileManager::ClearInBox(false, 0.0f, 2.0f, 0.0f, 2.0f, 0.0f, 2.0f));   // bounds included
    // At 1.9 the grenade is outside in x, and the type 21 projectile at (1, 1, 1) is inside but is
    // not one this query looks for.
    EXPECT_FALSE(CProjectileManager::ClearInBox(false, 0.0f, 1.9f, 0.0f, 2.0f, 0.0f, 2.0f));  // a bomb does not count
    EXPECT_EQ(ProjectilesInFlight().size(), 2u);
    EXPECT_TRUE(CProjectileManager::ClearInBox(true, 0.0f, 2.0f, 0.0f, 2.0f, 0.0f, 2.0f));
    ASSERT_EQ(ProjectilesInFlight().size(), 1u);
    EXPECT_EQ(ProjectilesInFlight()[0].type, 21);
    EXPECT_EQ(Explosions(), 0);

    // The object pool handing back a projectile's slot ends its record too.
    CProjectileObject* bomb = NewestObject();
    EXPECT_TRUE(CProjectileManager::RemoveForObject(bomb));
    EXPECT_TRUE(ProjectilesInFlight().empty());
    // An entity that is no projectile has no record, so nothing is removed and the result is
    // false.
    EXPECT_FALSE(CProjectileManager::RemoveForObject(thrower));
}

} // namespace
