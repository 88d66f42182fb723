/*
 * Fires weapon slots directly through FireProjectile, FireAreaEffect and TakePhoto, then reads the
 * outcome from the projectiles, explosions, particles, fires and statistics they leave behind. The
 * fixture puts one ped at the origin facing +y, so walls, targets and release points can be laid
 * out along the y axis. Weapon records, camera view, player record and explosion list are static
 * state, saved or reset around each test. Tests that fire more than once clear earlier results in
 * between wherever a count or a check for emptiness must speak for a single shot.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Code/Core/PlayerRecord.h"
#include "Code/camera/GameCamera.h"
#include "Code/gameplay/FireRegistry.h"
#include "Code/gameplay/StatTracker.h"
#include "Code/objects/ExplosionManager.h"
#include "Code/objects/LockOnReticles.h"
#include "Code/objects/ProjectileManager.h"
#include "Code/objects/ShotParticles.h"
#include "Code/objects/WeaponData.h"
#include "Code/objects/WeaponInstance.h"
#include "Code/peds/PedEntity.h"
#include "Code/vehicles/VehicleEntity.h"
#include "testkit/ExplosionLog.h"
#include "testkit/ProjectileWatch.h"
#include "testkit/TaskTestWorld.h"

namespace {

using testkit::ProjectilesInFlight;
using testkit::TaskTestWorld;

// Compares by distance, with a small tolerance for rounding in normalised directions.
bool Near(const CVec3& a, const CVec3& b, float tolerance = 1e-4f) { return (a - b).Length() <= tolerance; }

// The explosions live now (none ends within these tests), and the newest: a start takes the first free record.
int32_t Explosions()
{
    int32_t n = 0;
    for (const CExplosion& e : CExplosionManager::ms_explosions)
        n += e.active ? 1 : 0;
    return n;
}
CExplosion NewestExplosion()
{
    CExplosion newest;
    // Stays -1 when nothing is active, so a check on the kind fails clearly. The loop has no early
    // exit: the last active record wins, which is the newest only while records fill in order and
    // none has ended.
    newest.kind = -1;
    for (const CExplosion& e : CExplosionManager::ms_explosions)
        if (e.active)
            newest = e;
    return newest;
}

class ThrownFireTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(world.Ok());
        std::memcpy(savedRecords, CWeaponData::ms_records, sizeof savedRecords);
        // Edits the shared records, so it must follow the copy above, from which TearDown restores
        // the ids.
        for (int32_t type = 16; type <= 40; ++type)
            CWeaponData::ms_records[type].modelId1 = -1;
        // Kept by value, because the tests change mode, front and up in the live view.
        savedView = CGameCamera::ActiveView();
        CProjectileManager::Init();
        TaskTestWorld::SetTime(TaskTestWorld::kStartTime);
        CExplosionManager::ResetExplosions();
        ped = world.AddPed(4);
        ped->SetPosition(CVec3(0.0f, 0.0f, 0.0f));
        ped->SetHeading(0.0f);   // facing +y
    }
    void TearDown() override
    {
        CExplosionManager::ResetExplosions();
        // Projectiles and the player's lock may refer to a vehicle, so both are cleared before the
        // vehicles are deleted at the end.
        CProjectileManager::RemoveAll();
        CPlayerRecord::ms_players[0].ped = nullptr;
        CPlayerRecord::ms_players[0].playerData.SetLockOnVehicle(nullptr);
        CPlayerRecord::ms_players[0].playerData.scopeTimer = 0;
        CLockOnReticles::reticles[0] = CLockOnReticles::reticles[1] = {};
        std::memcpy(CWeaponData::ms_records, savedRecords, sizeof savedRecords);
        CGameCamera::ActiveView() = savedView;
        CWeaponData::photoTaken = CWeaponData::photoFlash = CWeaponData::photoFlashFrames = 0;
        for (CVehicleEntity* v : vehicles)
            delete v;
    }

    static CWeaponInstance Slot(int32_t type)
    {
        CWeaponInstance w;
        w.weaponType = static_cast<uint32_t>(type);
        // Five rounds let a test fire the same slot more than once, as the grenade test does.
        w.ammoInClip = w.ammoTotal = 5;
        return w;
    }
    // A thin wall across the y axis (x -5..5, z -5..5) at the height.
    void WallAtY(float y)
    {
        // The wall is 0.2 thick and centred on y, so WallAtY(0.5f) fills 0.4 to 0.6. Walls add up
        // within a test: a second call leaves the first one standing.
        const int32_t model = world.BoxModel(CVec3(-5.0f, -0.1f, -5.0f), CVec3(5.0f, 0.1f, 5.0f));
        ASSERT_GE(model, 0);
        world.AddBuilding(model, CVec3(0.0f, y, 0.0f));
    }

    TaskTestWorld world;
    CWeaponData savedRecords[CWeaponData::kRecordCount];
    CCameraView savedView;
    CPedEntity* ped = nullptr;
    std::vector<CVehicleEntity*> vehicles;
};

// The source lies one unit behind the ped, yet the grenade starts at y = 0.3. The release point is
// pushed forward to at least that far ahead of the thrower, while x and height are kept.
TEST_F(ThrownFireTest, ReleasePointLiesAtLeastAheadOfTheThrower)
{
    CWeaponInstance grenade = Slot(16);
    EXPECT_TRUE(grenade.FireProjectile(ped, CVec3(0.0f, -1.0f, 1.0f), nullptr, nullptr, 0.5f));
    ASSERT_EQ(ProjectilesInFlight().size(), 1u);
    EXPECT_TRUE(Near(ProjectilesInFlight()[0].position, CVec3(0.0f, 0.3f, 1.0f)));
    EXPECT_EQ(ProjectilesInFlight()[0].shooter, ped);
}

TEST_F(ThrownFireTest, GrenadeReleasedInAWallDropsBehindOrExplodes)
{
    WallAtY(0.5f);   // between the thrower and its release point
    CWeaponInstance grenade = Slot(16);
    EXPECT_TRUE(grenade.FireProjectile(ped, CVec3(0.0f, 0.3f, 1.0f), nullptr, nullptr, 1.0f));
    ASSERT_EQ(ProjectilesInFlight().size(), 1u);
    // With the way ahead blocked, the grenade appears one unit behind the ped's position and 0.4
    // below it.
    EXPECT_TRUE(Near(ProjectilesInFlight()[0].position, CVec3(0.0f, -1.0f, -0.4f)));
    EXPECT_TRUE(Near(ProjectilesInFlight()[0].speed, CVec3(0.0f, 0.0f, 0.0f)));   // dropped with no force
    EXPECT_EQ(Explosions(), 0);

    // The dropped grenade must go first, or the check for an empty list below would find it.
    CProjectileManager::RemoveAll();
    // Fills -1.1 to -0.9 and so covers the drop spot, while the first wall still blocks the front.
    // With both places taken the grenade explodes at its source, and the call still returns true
    // although no projectile leaves.
    WallAtY(-1.0f);   // the spot behind is taken too
    EXPECT_TRUE(grenade.FireProjectile(ped, CVec3(0.0f, 0.3f, 1.0f), nullptr, nullptr, 1.0f));
    EXPECT_TRUE(ProjectilesInFlight().empty());
    ASSERT_EQ(Explosions(), 1);
    EXPECT_EQ(NewestExplosion().kind, 0);
    EXPECT_TRUE(Near(NewestExplosion().position, CVec3(0.0f, 0.3f, 1.0f)));

    // A blocked fire bomb bursts at its source at once.
    CWeaponInstance molotov = Slot(18);
    EXPECT_TRUE(molotov.FireProjectile(ped, CVec3(0.0f, 0.3f, 1.0f), nullptr, nullptr, 1.0f));
    // The grenade's explosion is still active, so the fire bomb's is the second.
    EXPECT_EQ(Explosions(), 2);
    EXPECT_EQ(NewestExplosion().kind, 1);
}

// Weapon type 35 refuses to fire when something stands too close on the line to its target. The
// target at y = 20 is behind the wall in both halves, so a clear path all the way is not required.
TEST_F(ThrownFireTest, AiRocketNeedsEightClearUnitsTowardItsTarget)
{
    const CVec3 target(0.0f, 20.0f, 1.0f);
    CWeaponInstance launcher = Slot(35);
    // The near face is at 4.9, only 4.4 from the source at 0.5, so the shot is refused with
    // neither a rocket nor an explosion.
    WallAtY(5.0f);
    EXPECT_FALSE(launcher.FireProjectile(ped, CVec3(0.0f, 0.5f, 1.0f), nullptr, &target, 0.0f));
    EXPECT_TRUE(ProjectilesInFlight().empty());
    EXPECT_EQ(Explosions(), 0);

    // With the wall more than eight units away the rocket flies at the target, from one unit ahead.
    ped->SetPosition(CVec3(0.0f, -10.0f, 0.0f));
    // From -9.5 the wall is 14.4 away. The rocket starts one unit further on, at -8.5, and its
    // speed of 0.4 points straight at the target.
    EXPECT_TRUE(launcher.FireProjectile(ped, CVec3(0.0f, -9.5f, 1.0f), nullptr, &target, 0.0f));
    ASSERT_EQ(ProjectilesInFlight().size(), 1u);
    const testkit::ProjectileInFlight rocket = ProjectilesInFlight()[0];
    EXPECT_EQ(rocket.type, 19);
    EXPECT_TRUE(Near(rocket.position, CVec3(0.0f, -8.5f, 1.0f)));
    EXPECT_TRUE(Near(rocket.speed, CVec3(0.0f, 0.4f, 0.0f)));
}

// Weapon type 36 releases projectile type 20 with a target when it homes, and a plain type 19
// without one otherwise. Homing needs a living locked vehicle, a lock older than 1500 ms and a
// reticle lock level above zero; the cases below take these away one at a time.
TEST_F(ThrownFireTest, HeatSeekerHomesOnlyOnALockOlderThan1500Ms)
{
    CPedEntity* me = world.AddPed(0);
    me->SetPosition(CVec3(0.0f, 0.0f, 0.0f));
    me->SetHeading(0.0f);
    me->playerData = &CPlayerRecord::ms_players[0].playerData;
    CPlayerRecord::ms_players[0].ped = me;
    // Mode 7 is a view from which the player can fire the launcher. The end of the test switches
    // to 46, where the same shot is refused.
    CGameCamera::ActiveView().mode = 7;
    CGameCamera::ActiveView().front = CVec3(0.0f, 1.0f, 0.0f);
    CGameCamera::ActiveView().up = CVec3(0.0f, 0.0f, 1.0f);
    auto* quarry = new CVehicleEntity;
    ASSERT_NE(quarry, nullptr);
    vehicles.push_back(quarry);
    quarry->SetPosition(CVec3(0.0f, 60.0f, 1.0f));
    CPlayerData& data = CPlayerRecord::ms_players[0].playerData;
    data.SetLockOnVehicle(quarry);
    ASSERT_EQ(data.LockOnVehicle(), quarry);
    const uint32_t now = TaskTestWorld::Time();

    // An age of exactly 1500 is not enough, 1510 is, and 1510 with a lock level of 0 is not.
    const struct Case {
        uint32_t lockAge;
        float reticleLevel;
        int32_t type;
    } cases[] = {{1500, 1.0f, 19}, {1510, 1.0f, 20}, {1510, 0.0f, 19}};
    for (const Case& c : cases) {
        CProjectileManager::RemoveAll();
        // The timer holds the moment the lock began, so a case's age is subtracted from the
        // current time.
        data.scopeTimer = static_cast<int32_t>(now - c.lockAge);
        // Homing sets the green part to 0, so each case starts again from a fresh reticle with
        // green at 255.
        CLockOnReticles::reticles[0] = {};
        CLockOnReticles::reticles[0].lockLevel = c.reticleLevel;
        CLockOnReticles::reticles[0].g = 255;
        CWeaponInstance launcher = Slot(36);
        EXPECT_TRUE(launcher.FireProjectile(me, CVec3(0.0f, 0.5f, 1.0f), nullptr, nullptr, 0.0f)) << c.lockAge;
        ASSERT_EQ(ProjectilesInFlight().size(), 1u) << c.lockAge;
        EXPECT_EQ(ProjectilesInFlight()[0].type, c.type) << c.lockAge;
        // A plain rocket carries no target even though the player's lock is still set.
        EXPECT_EQ(ProjectilesInFlight()[0].target, c.type == 20 ? quarry : nullptr) << c.lockAge;
        EXPECT_EQ(CLockOnReticles::reticles[0].g, c.type == 20 ? 0 : 255) << "red once it homes";
    }

    // A locked vehicle that has since gone leaves no lock: a plain rocket.
    auto* gone = new CVehicleEntity;
    ASSERT_NE(gone, nullptr);
    gone->SetPosition(CVec3(0.0f, 60.0f, 1.0f));
    data.SetLockOnVehicle(gone);
    // Deleted while still locked, to show that the lock then reads as null. This vehicle never
    // joins the vehicles list, since TearDown would delete it a second time.
    delete gone;
    EXPECT_EQ(data.LockOnVehicle(), nullptr);
    CProjectileManager::RemoveAll();
    // Age and lock level are again those of the homing case, leaving the vanished vehicle as the
    // only reason for a plain rocket.
    data.scopeTimer = static_cast<int32_t>(now - 1510);
    CLockOnReticles::reticles[0].lockLevel = 1.0f;
    CWeaponInstance rocket = Slot(36);
    EXPECT_TRUE(rocket.FireProjectile(me, CVec3(0.0f, 0.5f, 1.0f), nullptr, nullptr, 0.0f));
    ASSERT_EQ(ProjectilesInFlight().size(), 1u);
    EXPECT_EQ(ProjectilesInFlight()[0].type, 19);
    EXPECT_EQ(ProjectilesInFlight()[0].target, nullptr);

    // Outside the launcher views a player cannot fire it.
    CGameCamera::ActiveView().mode = 46;
    CWeaponInstance launcher = Slot(36);
    EXPECT_FALSE(launcher.FireProjectile(me, CVec3(0.0f, 0.5f, 1.0f), nullptr, nullptr, 0.0f));
    // The pointer leads into the static player record, so it is taken off the ped before the
    // fixture ends.
    me->playerData = nullptr;
}

TEST_F(ThrownFireTest, PhotoOutsideThePhotoViewOnlyFlashesAndTheFlashRunsDown)
{
    CWeaponInstance camera = Slot(43);
    // The statistic outlives the test, so it is compared with its starting value and written back
    // at the end.
    const float photos = CStatTracker::ReadValue(166);
    const CVec3 at(0.0f, 0.0f, 2.0f);
    CGameCamera::ActiveView().mode = 4;
    // In view mode 4 the call returns false, and neither the statistic nor photoTaken changes.
    EXPECT_FALSE(camera.TakePhoto(&at));
    EXPECT_EQ(CStatTracker::ReadValue(166), photos);
    EXPECT_EQ(CWeaponData::photoTaken, 0);

    CGameCamera::ActiveView().mode = 46;
    EXPECT_TRUE(camera.TakePhoto(&at));
    EXPECT_EQ(CStatTracker::ReadValue(166), photos + 1.0f);
    EXPECT_EQ(CWeaponData::photoTaken, 1);
    EXPECT_EQ(CWeaponData::photoFlash, 1);
    EXPECT_EQ(CWeaponData::photoFlashFrames, 2);
    // The frame count starts at 2: the first call leaves the flash on with one frame to go, and
    // the second clears both values.
    CWeaponInstance::CountDownCameraFlash();
    EXPECT_EQ(CWeaponData::photoFlash, 1);
    CWeaponInstance::CountDownCameraFlash();
    EXPECT_EQ(CWeaponData::photoFlash, 0);
    EXPECT_EQ(CWeaponData::photoFlashFrames, 0);
    CStatTracker::WriteValue(166, photos);
}

// The spray reaches for the target point, else along the owner's heading; a flamethrower lights a fire 3.5 to 6 ahead
// when the generator's draw & 3 is 2 (the scripted draw 2 also makes the reach 3.5).
TEST_F(ThrownFireTest, SprayedWeaponsReleaseAParticleAndTheFlamethrowerSometimesLightsAFire)
{
    // One shot: the weapon type, whether a target point is given, the scripted draw, and whether a
    // fire should result.
    struct Case {
        int32_t type;
        bool withTarget;
        int32_t random;
        bool fire;
    };
    // The first two rows light a fire with and without a target point. The third fails on the
    // draw, as 1 & 3 is 1, and the last two draw 2 but are not flamethrowers.
    const Case cases[] = {
        {37, true, 2, true}, {37, false, 2, true}, {37, true, 1, false}, {42, true, 2, false}, {41, false, 2, false},
    };
    const CVec3 source(0.0f, 0.0f, 1.0f);
    const CVec3 point(0.0f, 10.0f, 1.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type * 100 + c.random);
        // Particles and fires are cleared for each case, so the single particle counted and any
        // fire found belong to this shot.
        CShotParticleManager::Init();
        CFireRegistry::ExtinguishAll();
        BlastLog::randomSet() = true;
        BlastLog::randomValue() = c.random;
        const float fires = CStatTracker::ReadValue(216);
        CWeaponData& data = CWeaponData::Get(c.type, 1);   // restored by TearDown
        data.particleSpeed = 1.0f;
        data.particleSpread = 0.0f;
        CWeaponInstance spray = Slot(c.type);
        EXPECT_TRUE(spray.FireAreaEffect(ped, source, nullptr, c.withTarget ? &point : nullptr));
        // The script is switched off right after the shot, so later draws are not forced to this
        // value.
        BlastLog::randomSet() = false;
        int32_t active = 0;
        for (const CShotParticleManager::Particle& p : CShotParticleManager::ms_particles)
            if (p.active) {
                ++active;
                EXPECT_EQ(p.weaponType, c.type);
                EXPECT_GT(p.velocity.y, 0.0f);   // toward +y: the point, or the ped's heading 0
                EXPECT_NEAR(p.velocity.x, 0.0f, 0.05f);
            }
        EXPECT_EQ(active, 1);
        const CFireInstance* fire = CFireRegistry::ClosestActiveFire(CVec3(0.0f, 3.5f, 1.5f), false);
        if (c.fire) {
            ASSERT_NE(fire, nullptr);
            // The source is at y = 0 and the reach is 3.5, so the fire stands at 3.5.
            EXPECT_NEAR(fire->position.y, 3.5f, 1e-3f);
            EXPECT_EQ(CStatTracker::ReadValue(216), fires + 1.0f);
        } else {
            EXPECT_EQ(fire, nullptr);
            EXPECT_EQ(CStatTracker::ReadValue(216), fires);
        }
        // Undoes the count, so every case and any later test starts from the same statistic.
        CStatTracker::WriteValue(216, fires);
        spray.StopEffect();
    }
    // TearDown does not touch the fire registry, so remaining fires are put out here.
    CFireRegistry::ExtinguishAll();
}

} // namespace
