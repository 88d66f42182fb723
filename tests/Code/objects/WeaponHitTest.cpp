#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <string>
#include <vector>

#include "Code/Core/FileAccess.h"
#include "Code/Core/FrameStats.h"
#include "Code/Core/PlacementMatrix.h"
#include "Code/Core/WorldGrid.h"
#include "Code/Core/FrameClock.h"
#include "Code/ai/EventTypes.h"
#include "Code/ai/PedMind.h"
#include "Code/gameplay/StatTracker.h"
#include "Code/objects/ExplosionManager.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/objects/SniperBullets.h"
#include "Code/objects/WeaponData.h"
#include "Code/objects/WeaponInstance.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/AnimBlendAssociation.h"
#include "Code/scene/AnimClip.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/streaming/ObjectTuning.h"
#include "Code/vehicles/VehicleEntity.h"
#include "Code/worldfx/Birds.h"
#include "Code/worldfx/BulletTracers.h"
#include "Code/worldfx/FxSystem.h"
#include "OS/OsFile.h"
#include "testkit/TaskTestWorld.h"
#include "testkit/TempFolders.h"
#include "testkit/WeaponDataWriter.h"
#include "testkit/WorldEffectsLog.h"

namespace {

using testkit::TaskTestWorld;

constexpr int32_t kPistol = 22;
constexpr int32_t kShotgun = 25;
constexpr int32_t kPistolDamage = 25;
constexpr int32_t kShotgunDamage = 10;
constexpr int32_t kHurtEvent = 9;

// Leaves one live bird, at the point.
void PlaceBird(const CVec3& at)
{
    CBirds::Init();
    CBirds::birds[0].position = at;
    CBirds::birds[0].active = 1;
    CBirds::birds[0].marker = 1;
    CBirds::count = 1;
}

// A task that only reports its type, to put a ped in a given primary state.
class TypedTask : public CTaskSimple {
public:
    explicit TypedTask(int32_t typeId) : type(typeId) {}
    CTask* Duplicate() const override { return new TypedTask(type); }
    int32_t GetTypeId() const override { return type; }
    bool RequestAbort(CPedEntity*, AbortUrgency, const CEvent*) override { return true; }
    bool Perform(CPedEntity*) override { return false; }
    int32_t type;
};

class DamageEventTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(world.Ok());
        folders.Install();
        // Every skill level, as a player's shots read the level of its statistics.
        std::vector<std::string> lines;
        for (int32_t skill : {0, 1, 2}) {
            testkit::WeaponGunLine pistol;
            pistol.skill = skill;
            testkit::WeaponGunLine shotgun;
            shotgun.name = "SHOTGUN";
            shotgun.damage = kShotgunDamage;
            shotgun.skill = skill;
            lines.push_back(testkit::GunLine(pistol));
            lines.push_back(testkit::GunLine(shotgun));
        }
        folders.WriteData("DATA/WEAPON.DAT", testkit::WeaponDataFile(lines));
        OsBundleIndexReset();
        CFileAccess::SelectDataFolder("");
        CExplosionManager::Init();
        victim = world.AddPed(4, false);
        attacker = world.AddPed(7, false);
        victim->health = 100.0f;
    }
    void TearDown() override
    {
        CExplosionManager::Shutdown();
        OsBundleIndexReset();
    }

    const CEventHurt* Hurt() const
    {
        return static_cast<const CEventHurt*>(victim->mind->eventQueue.FindByType(kHurtEvent));
    }

    TaskTestWorld world;
    testkit::TempFolders folders;
    CPedEntity* victim = nullptr;
    CPedEntity* attacker = nullptr;
};

// A live victim takes the damage and gets the hurt event with the side, part and weapon; the silent flag follows the
// attacker's seize task; a refused filter leaves health and queue alone; a living victim riding in a vehicle with its
// in-vehicle primary task is hurt without an event.
TEST_F(DamageEventTest, LiveVictimsTakeTheHitAndGetTheEventUnlessRefusedOrRiding)
{
    EXPECT_TRUE(CWeaponInstance::RaiseDamageEvent(victim, attacker, kPistol, 10.0f, 9, 2));
    EXPECT_LT(victim->health, 100.0f);
    const CEventHurt* hurt = Hurt();
    ASSERT_NE(hurt, nullptr);
    EXPECT_EQ(hurt->weaponType, kPistol);
    EXPECT_EQ(hurt->bodyPart, 9);
    EXPECT_EQ(hurt->direction, 2);
    EXPECT_EQ(static_cast<CWorldEntity*>(hurt->source), attacker);
    EXPECT_TRUE(hurt->result.damageApplied);
    EXPECT_EQ(hurt->hurtFlags & CEventHurt::HURT_FLAG_NO_FRIEND_INFORM, 0);

    victim->mind->eventQueue.FlushAll(false);
    attacker->mind->taskManager.AssignPrimary(new TypedTask(1027), 3);
    victim->health = 100.0f;
    EXPECT_TRUE(CWeaponInstance::RaiseDamageEvent(victim, attacker, kPistol, 10.0f, 3, 0));
    ASSERT_NE(Hurt(), nullptr);
    EXPECT_NE(Hurt()->hurtFlags & CEventHurt::HURT_FLAG_NO_FRIEND_INFORM, 0);

    victim->mind->eventQueue.FlushAll(false);
    victim->m_physicalFlags |= PHYS_ONLY_PLAYER_HARMS;
    victim->health = 100.0f;
    EXPECT_FALSE(CWeaponInstance::RaiseDamageEvent(victim, attacker, kPistol, 10.0f, 3, 0));
    EXPECT_EQ(victim->health, 100.0f);
    EXPECT_EQ(Hurt(), nullptr);
    victim->m_physicalFlags &= ~PHYS_ONLY_PLAYER_HARMS;

    victim->SetPedFlag(PED_FLAG_IN_VEHICLE, true);
    victim->mind->taskManager.AssignPrimary(new TypedTask(1022), 3);
    EXPECT_TRUE(CWeaponInstance::RaiseDamageEvent(victim, attacker, kPistol, 10.0f, 3, 0));
    EXPECT_LT(victim->health, 100.0f);
    EXPECT_EQ(Hurt(), nullptr);
    victim->SetPedFlag(PED_FLAG_IN_VEHICLE, false);
}

// A dead victim counts without damage or event; a dying one lying in its corpse task twitches (restarted, played
// once) without a new event.
TEST_F(DamageEventTest, DeadVictimsCountAndDyingOnesTwitchWithoutAnEvent)
{
    victim->pedState = PED_DEAD;
    victim->health = 0.0f;
    EXPECT_TRUE(CWeaponInstance::RaiseDamageEvent(victim, attacker, kPistol, 10.0f, 3, 0));
    EXPECT_EQ(victim->health, 0.0f);
    EXPECT_EQ(Hurt(), nullptr);
    EXPECT_EQ(TaskTestWorld::Anim(victim, 36), nullptr);

    victim->mind->taskManager.AssignPrimary(new TypedTask(218), 3);
    ASSERT_NE(victim->mind->taskManager.CurrentLeaf(), nullptr);
    EXPECT_TRUE(CWeaponInstance::RaiseDamageEvent(victim, attacker, kPistol, 10.0f, 3, 0));
    EXPECT_EQ(Hurt(), nullptr);
    const CAnimBlendAssociation* twitch = TaskTestWorld::Anim(victim, 36);
    ASSERT_NE(twitch, nullptr);
    EXPECT_EQ(twitch->currentTime, 0.0f);
    EXPECT_EQ(twitch->flags & ANIM_ASSOC_LOOPING, 0);
    EXPECT_NE(twitch->flags & ANIM_ASSOC_PLAYING, 0);
}

// A vehicle whose tyres burst once each.
class TyredVehicle : public CVehicleEntity {
public:
    bool PunctureTyre(int32_t piece, bool) override
    {
        ++punctureCalls;
        const int32_t bit = 1 << (piece - 13);
        if (burst & bit)
            return false;
        burst |= bit;
        return true;
    }
    int32_t burst = 0;
    int32_t punctureCalls = 0;
};

class BulletHitTest : public DamageEventTest {
protected:
    static CCollisionContact Hit(const CVec3& point, const CVec3& normal, uint8_t piece = 3)
    {
        CCollisionContact hit{};
        hit.point = point;
        hit.normal = normal;
        hit.pieceB = piece;
        return hit;
    }
    // Shoots the victim from a point on the x axis at the given distance.
    float HealthLost(CPedEntity* shooter, int32_t type, float distance, int32_t pelletCode = 0)
    {
        victim->mind->eventQueue.FlushAll(false);
        victim->health = 1000.0f;
        victim->SetPosition(CVec3(0.0f, 0.0f, 1.0f));
        const CVec3 source(distance, 0.0f, 1.0f);
        CWeaponInstance::ApplyHit(type, shooter, victim, source, CVec3(-10.0f, 0.0f, 1.0f),
                                  Hit(CVec3(0.3f, 0.0f, 1.0f), CVec3(1.0f, 0.0f, 0.0f)), pelletCode);
        return 1000.0f - victim->health;
    }
};

// Who hurts whom: a player's point-blank shot deals 150 (not with a shotgun, nor to a ped flagged against it); peds
// of one gang do not hurt each other, civilians and other gangs do; the last pellet of a pass deals the damage of
// every pellet that hit in one event, the others none.
TEST_F(BulletHitTest, PointBlankGangsAndPelletsSetTheDamage)
{
    CPedEntity* player = world.AddPed(0, false);
    CPedEntity* civilian = world.AddPed(4, false);
    CPedEntity* gangMate = world.AddPed(7, false);
    struct Case {
        const char* what;
        CPedEntity* shooter;
        int32_t victimType;
        int32_t type;
        float distance;
        bool noPointBlank;
        int32_t pelletCode;
        float lost;
    } cases[] = {
        {"player pistol at 0.5", player, 4, kPistol, 0.5f, false, 0, 150.0f},
        {"player pistol at 2", player, 4, kPistol, 2.0f, false, 0, kPistolDamage},
        {"player shotgun at 0.5", player, 4, kShotgun, 0.5f, false, 0, kShotgunDamage},
        {"victim refuses point blank", player, 4, kPistol, 0.5f, true, 0, kPistolDamage},
        {"gang 7 on gang 7", gangMate, 7, kPistol, 2.0f, false, 0, 0.0f},
        {"gang 7 on gang 8", gangMate, 8, kPistol, 2.0f, false, 0, kPistolDamage},
        {"civilian on civilian", civilian, 4, kPistol, 2.0f, false, 0, kPistolDamage},
        {"last of 6 pellets", gangMate, 4, kShotgun, 2.0f, false, -6, 6.0f * kShotgunDamage},
        {"a pellet before the last", gangMate, 4, kShotgun, 2.0f, false, 1, 0.0f},
    };
    for (const Case& c : cases) {
        victim->pedType = c.victimType;
        victim->noPointBlank = c.noPointBlank;
        EXPECT_FLOAT_EQ(HealthLost(c.shooter, c.type, c.distance, c.pelletCode), c.lost) << c.what;
        EXPECT_EQ(Hurt() != nullptr, c.lost > 0.0f) << c.what;
    }
    victim->pedType = 4;
    victim->noPointBlank = 0;
}

// A player's hits count while the hit statistic is not above the shots statistic.
TEST_F(BulletHitTest, HitStatisticStopsAtTheShotsFired)
{
    CPedEntity* player = world.AddPed(0, false);
    CStatTracker::WriteValue(126, 1.0f);
    CStatTracker::WriteValue(128, 0.0f);
    for (int32_t i = 0; i < 3; ++i)
        HealthLost(player, kPistol, 2.0f);
    EXPECT_EQ(CStatTracker::ReadValue(128), 2.0f);
    CStatTracker::WriteValue(126, 0.0f);
    CStatTracker::WriteValue(128, 0.0f);
}

// A tyre bursts once and smokes on every hit; a ped's shot tells the driver and every passenger their vehicle was
// harmed. A body hit takes the weapon's damage and pushes the vehicle while the frame's load allows it.
TEST_F(BulletHitTest, TyresBurstOnceAndBodyHitsPushWhileTheLoadAllows)
{
    auto car = std::make_unique<TyredVehicle>();
    car->m_mass = 2000.0f;
    std::vector<CPedEntity*> occupants;
    car->driver = world.AddPed(4, false);
    occupants.push_back(car->driver);
    for (CPedEntity*& seat : car->passengers) {
        seat = world.AddPed(4, false);
        occupants.push_back(seat);
    }
    for (CPedEntity* ped : occupants) {
        ped->vehicle = car.get();
        ped->SetPedFlag(PED_FLAG_IN_VEHICLE, true);
    }
    const CVec3 from(5.0f, 0.0f, 0.0f);
    const CVec3 to(-5.0f, 0.0f, 0.0f);
    const CCollisionContact rearLeft = Hit(CVec3(1.0f, 0.0f, 0.0f), CVec3(1.0f, 0.0f, 0.0f), 14);
    CWeaponInstance::ApplyHit(kPistol, attacker, car.get(), from, to, rearLeft, 0);
    CWeaponInstance::ApplyHit(kPistol, attacker, car.get(), from, to, rearLeft, 0);
    EXPECT_EQ(car->burst, 1 << 1);
    EXPECT_EQ(car->punctureCalls, 2);
    EXPECT_EQ(car->health, 1000.0f);
    // The driver takes it (the passengers' filters leave it to the driver); without a driver every passenger does.
    // The test's decision tables choose no response, so the event shows as the top event each ped noted.
    const auto heard = [](const CPedEntity* ped) { return ped->mind->topEventTypeSinceScript == 41; };
    EXPECT_TRUE(heard(car->driver));
    for (CPedEntity* seat : car->passengers)
        EXPECT_FALSE(heard(seat));
    car->driver = nullptr;
    CWeaponInstance::ApplyHit(kPistol, attacker, car.get(), from, to,
                              Hit(CVec3(1.0f, 0.0f, 0.0f), CVec3(1.0f, 0.0f, 0.0f), 15), 0);
    EXPECT_EQ(car->burst, (1 << 1) | (1 << 2));
    for (CPedEntity* seat : car->passengers)
        EXPECT_TRUE(heard(seat));

    const CCollisionContact body = Hit(CVec3(1.0f, 0.0f, 0.0f), CVec3(1.0f, 0.0f, 0.0f), 3);
    for (int32_t level : {1, 2}) {
        CFrameStats::ms_stats.loadLevel = level;
        car->moveSpeed = CVec3(0.0f, 0.0f, 0.0f);
        const float health = car->health;
        CWeaponInstance::ApplyHit(kPistol, attacker, car.get(), from, to, body, 0);
        EXPECT_LT(car->health, health) << level;
        EXPECT_FLOAT_EQ(car->moveSpeed.x, level == 1 ? -10.0f / 2000.0f : 0.0f) << level;
    }
    CFrameStats::ms_stats.loadLevel = 0;
    for (CPedEntity* ped : occupants) {
        ped->vehicle = nullptr;
        ped->SetPedFlag(PED_FLAG_IN_VEHICLE, false);
    }
    for (CPedEntity*& seat : car->passengers)
        seat = nullptr;
}

// Objects: a resting one that gives way is woken and pushed (softly when hinged or held level, a fifth for a
// pellet) and takes 50; an immovable one or one of a huge damage multiplier stays put; one that breaks apart takes
// its gun break mode's damage, and a hit above 150 breaks it.
TEST_F(BulletHitTest, ObjectsWakeTakeImpulsesAndDamageByTheirTuning)
{
    struct Case {
        const char* what;
        uint8_t breakKind;
        uint32_t physFlags;
        float uproot;
        float multiplier;
        int32_t gunBreakMode;
        int32_t pelletCode;
        float push;     // move speed along x after the hit (a hinged object only turns)
        bool woken;
        float health;   // left after the hit: the damage x the multiplier, 0 once broken
    } cases[] = {
        {"resting crate", 0, 0, 0.0f, 1.0f, 0, 0, 2.0f, true, 950.0f},
        {"a pellet", 0, 0, 0.0f, 1.0f, 0, 1, 0.4f, true, 950.0f},
        {"hinged", 0, PHYS_VERTICAL_AXIS_ONLY, 0.0f, 1.0f, 0, 0, 0.0f, true, 950.0f},
        {"level only", 0, PHYS_NO_VERTICAL_IMPULSE, 0.0f, 1.0f, 0, 0, 0.2f, true, 950.0f},
        {"rooted", 0, 0, 5.0f, 1.0f, 0, 0, 0.0f, false, 950.0f},
        {"immovable", 0, PHYS_FIXED, 0.0f, 1.0f, 0, 0, 0.0f, false, 950.0f},
        {"unbreakable", 0, 0, 0.0f, 99.9f, 0, 0, 0.0f, false, 0.0f},   // 50 x 99.9
        {"smashes, mode 2", 200, 0, 0.0f, 1.0f, 2, 0, 0.0f, false, 0.0f},   // 3 x 151 breaks it
        {"smashes, mode 1", 200, 0, 0.0f, 1.0f, 1, 0, 0.0f, false, 0.0f},   // 151 breaks it
        {"smashes, mode 0", 200, 0, 0.0f, 1.0f, 0, 0, 0.0f, false, 950.0f},
    };
    for (const Case& c : cases) {
        CObjectTuning tuning{};
        tuning.value6 = c.uproot;
        tuning.value7 = c.multiplier;
        tuning.value11 = 3.0f;
        tuning.value16 = c.gunBreakMode;
        auto object = std::make_unique<CObjectEntity>();
        object->tuning = &tuning;
        object->breakKind = c.breakKind;
        object->m_mass = 1.0f;
        object->m_physicalFlags = c.physFlags;
        object->SetAtRest(true);
        object->health = 1000.0f;
        CWeaponInstance::ApplyHit(kPistol, attacker, object.get(), CVec3(5.0f, 0.0f, 0.0f), CVec3(-5.0f, 0.0f, 0.0f),
                                  Hit(CVec3(0.0f, 0.0f, 0.0f), CVec3(-1.0f, 0.0f, 0.0f)), c.pelletCode);
        EXPECT_FLOAT_EQ(object->moveSpeed.x, c.push) << c.what;
        EXPECT_EQ(!object->HasFlag(ENTITY_FLAG_AT_REST_MASK), c.woken) << c.what;
        EXPECT_FLOAT_EQ(object->health, c.health) << c.what;
    }
}

// A blast at the ground: every pellet of the bundle meets the slab, each draws its tracer and the shot ends with
// one bullet hit of its own; nothing goes on past a building.
TEST_F(BulletHitTest, PelletsAtABuildingEndWithOneBulletHit)
{
    world.AddGround(0.0f);
    CWorldGrid::lineShapeInflation = 0.05f;
    const CVec3 start(0.0f, 1.0f, 5.0f);
    const CVec3 end(0.0f, -1.0f, -5.0f);
    CCollisionContact hit{};
    CWorldEntity* ground = nullptr;
    ASSERT_TRUE(CWorldGrid::TraceLine(start, end, hit, ground, true, true, true, true, true, false, false, true));
    const size_t tracers = TracerLog::ShotTracers().size();
    PlaceBird(CVec3(0.0f, 0.0f, 0.0f));
    CWeaponInstance::ShootPellets(kShotgun, attacker, ground, start, start, end, hit);
    EXPECT_EQ(TracerLog::ShotTracers().size() - tracers, 15u + 1u);
    EXPECT_EQ(CBirds::count, 1) << "the pellets test no line past the building for birds";
    CBirds::Init();
    CWorldGrid::lineShapeInflation = 0.0f;
}

class SniperBulletTest : public DamageEventTest {
protected:
    static int32_t Active()
    {
        int32_t n = 0;
        for (const CSniperBullets::Bullet& b : CSniperBullets::ms_bullets)
            n += b.active;
        return n;
    }
};

// Eight bullets fly at once; each takes the weapon's damage and lives a second.
TEST_F(SniperBulletTest, EightRecordsWithTheWeaponsDamageAndASecondToLive)
{
    for (int32_t i = 0; i < CSniperBullets::kCount; ++i)
        EXPECT_TRUE(CSniperBullets::AddBullet(attacker, kPistol, CVec3(0.0f, 0.0f, 100.0f + i), CVec3(0, 0, 0)));
    EXPECT_FALSE(CSniperBullets::AddBullet(attacker, kPistol, CVec3(0.0f, 0.0f, 100.0f), CVec3(0, 0, 0)));
    EXPECT_EQ(CSniperBullets::ms_bullets[0].damage, kPistolDamage);
    EXPECT_EQ(CSniperBullets::ms_bullets[0].owner, attacker);
    TaskTestWorld::SetTime(TaskTestWorld::Time() + 1000);
    CSniperBullets::Update();
    EXPECT_EQ(Active(), CSniperBullets::kCount) << "at the expiry they still fly";
    TaskTestWorld::SetTime(TaskTestWorld::Time() + 1);
    CSniperBullets::Update();
    EXPECT_EQ(Active(), 0);
}

// A bullet moves by half its velocity per time step; one that reaches the map's edge stops without a hit, one
// that meets the ground stops there after its glass test.
TEST_F(SniperBulletTest, BulletsStopAtTheMapEdgeAndAtWhatTheyHit)
{
    world.AddGround(0.0f);
    TaskTestWorld::SetTimeStep(2.0f);
    GlassLog::Clear();
    ASSERT_TRUE(CSniperBullets::AddBullet(attacker, kPistol, CVec3(2995.0f, 0.0f, 5.0f), CVec3(4.0f, 0.0f, 0.0f)));
    CSniperBullets::Update();
    EXPECT_EQ(CSniperBullets::ms_bullets[0].position.x, 2999.0f);
    EXPECT_EQ(Active(), 1);
    CSniperBullets::Update();
    EXPECT_EQ(Active(), 0) << "x reached 3000";
    EXPECT_TRUE(GlassLog::ObjectHits().empty());

    ASSERT_TRUE(CSniperBullets::AddBullet(attacker, kPistol, CVec3(0.0f, 0.0f, 5.0f), CVec3(0.0f, 0.0f, -4.0f)));
    CSniperBullets::Update();
    EXPECT_EQ(Active(), 1);
    EXPECT_EQ(CSniperBullets::ms_bullets[0].position.z, 1.0f);
    CSniperBullets::Update();
    EXPECT_EQ(Active(), 0) << "hit the ground";
    ASSERT_EQ(GlassLog::ObjectHits().size(), 1u);
    TaskTestWorld::SetTimeStep(1.0f);
}

// Peds shaped by one sphere of a test model (the test peds carry no bone spheres); the models are put back at the end.
class ShotThroughTest : public BulletHitTest {
protected:
    void TearDown() override
    {
        for (auto& [ped, model] : reshaped) {
            if (ped->m_sectorLinks)
                CWorldGrid::RemoveEntity(ped);
            ped->m_modelIndex = model;
        }
        BulletHitTest::TearDown();
    }
    CPedEntity* Ball(const CVec3& position, float radius, bool inGrid = false)
    {
        CPedEntity* ped = world.AddPed(4, false);
        reshaped.emplace_back(ped, ped->m_modelIndex);
        ped->m_modelIndex = static_cast<int16_t>(world.SphereModel(CVec3(0.0f, 0.0f, 0.0f), radius));
        ped->SetPosition(position);
        if (inGrid) {
            ped->m_flags |= ENTITY_FLAG_USES_COLLISION;
            CWorldGrid::AddEntity(ped);
        }
        return ped;
    }
    std::vector<std::pair<CPedEntity*, int16_t>> reshaped;
};

// A shot at a vehicle moves to the first occupant along the line whose flag lets it be shot inside.
TEST_F(ShotThroughTest, AVehicleHitMovesToTheFirstOccupantThatCanBeShotInside)
{
    auto car = std::make_unique<CVehicleEntity>();
    car->SetType(ENTITY_TYPE_VEHICLE);
    CPedEntity* driver = Ball(CVec3(0.0f, 0.0f, 0.0f), 0.5f);
    CPedEntity* passenger = Ball(CVec3(2.0f, 0.0f, 0.0f), 0.5f);
    car->driver = driver;
    car->passengers[3] = passenger;
    EXPECT_TRUE(driver->HasPedFlag(PED_FLAG_SHOT_INSIDE_VEHICLE)) << "a new ped may be shot inside its vehicle";
    struct Case {
        bool driverFlag, passengerFlag;
        CWorldEntity* expected;
        float x;   // of the hit point
    } cases[] = {
        {false, false, car.get(), 9.0f},
        {true, false, driver, 0.5f},
        {true, true, passenger, 2.5f},
    };
    for (const Case& c : cases) {
        driver->SetPedFlag(PED_FLAG_SHOT_INSIDE_VEHICLE, c.driverFlag);
        passenger->SetPedFlag(PED_FLAG_SHOT_INSIDE_VEHICLE, c.passengerFlag);
        CWorldEntity* entity = car.get();
        CCollisionContact hit = Hit(CVec3(9.0f, 0.0f, 0.0f), CVec3(1.0f, 0.0f, 0.0f));
        CWeaponInstance::RefineVehicleHit(entity, hit, CVec3(10.0f, 0.0f, 0.0f), CVec3(-10.0f, 0.0f, 0.0f));
        EXPECT_EQ(entity, c.expected) << c.driverFlag << c.passengerFlag;
        EXPECT_NEAR(hit.point.x, c.x, 1e-3f) << c.driverFlag << c.passengerFlag;
    }
    car->driver = nullptr;
    car->passengers[3] = nullptr;
}

// A blast that barely touches a ped goes on through it: to a wall behind, whose pellets and closing bullet hit it,
// or to a second ped, where it ends whatever lies behind.
TEST_F(ShotThroughTest, PelletsGoOnThroughTheFirstPedButNeverPastTheSecond)
{
    CWorldGrid::lineShapeInflation = 0.05f;
    const CVec3 start(5.0f, 0.0f, 1.0f);
    const CVec3 end(-10.0f, 0.0f, 1.0f);
    CPedEntity* first = Ball(CVec3(0.0f, 0.0f, 1.0f), 0.05f);
    const CCollisionContact onFirst = Hit(CVec3(0.05f, 0.0f, 1.0f), CVec3(1.0f, 0.0f, 0.0f));
    world.AddBuilding(world.BoxModel(CVec3(-1.0f, -5.0f, -5.0f), CVec3(0.0f, 5.0f, 5.0f)), CVec3(-6.0f, 0.0f, 1.0f));

    // A bird behind the wall is on the continuation's line: the shot through the ped reaches it.
    PlaceBird(CVec3(-8.0f, 0.0f, 1.0f));
    GlassLog::Clear();
    CWeaponInstance::ShootPellets(kShotgun, attacker, first, start, start, end, onFirst);
    EXPECT_EQ(CBirds::count, 0) << "one continuation";
    EXPECT_EQ(GlassLog::ObjectHits().size(), 15u + 1u) << "every pellet and the closing bullet at the wall";

    CPedEntity* second = Ball(CVec3(-3.0f, 0.0f, 1.0f), 0.5f, true);
    second->health = 1000.0f;
    PlaceBird(CVec3(-8.0f, 0.0f, 1.0f));
    GlassLog::Clear();
    CWeaponInstance::ShootPellets(kShotgun, attacker, first, start, start, end, onFirst);
    EXPECT_EQ(CBirds::count, 0);
    EXPECT_LT(second->health, 1000.0f) << "the second ped takes the pellets";
    EXPECT_TRUE(GlassLog::ObjectHits().empty()) << "nothing behind the second ped is hit";
    CWorldGrid::lineTestIgnoredEntity = nullptr;
    CWorldGrid::lineShapeInflation = 0.0f;
}

} // namespace
