#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "Code/Core/FrameClock.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/gameplay/FireRegistry.h"
#include "Code/gameplay/StatTracker.h"
#include "Code/input/ControlPad.h"
#include "Code/objects/ExplosionManager.h"
#include "Code/peds/PedEntity.h"
#include "Code/worldfx/ShadowStore.h"
#include "testkit/ExplosionLog.h"
#include "testkit/ShadowLog.h"
#include "testkit/TaskTestWorld.h"

namespace {

using testkit::TaskTestWorld;

constexpr float kGround = 10.0f;

class ExplosionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(world.Ok());
        TaskTestWorld::SetTime(100000);
        TaskTestWorld::SetTimeStep(1.0f);
        CExplosionManager::ResetExplosions();
        CFireRegistry::Init();
        BlastLog::Clear();
        ShadowLog::Clear();
        BlastLog::groundSet() = true;
        BlastLog::groundHeight() = kGround;
        CPlayerRecord::currentPlayer = 0;
    }
    void TearDown() override
    {
        CExplosionManager::ResetExplosions();
        CFireRegistry::Init();
        BlastLog::Clear();
        ShadowLog::Clear();
        CPlayerRecord::ms_players[0].ped = nullptr;
    }
    static int32_t Active()
    {
        int32_t n = 0;
        for (const CExplosion& e : CExplosionManager::ms_explosions)
            n += e.active != 0;
        return n;
    }
    static const CExplosion& First() { return CExplosionManager::ms_explosions[0]; }
    static int32_t ActiveFires()
    {
        int32_t n = 0;
        for (const CFireInstance& f : CFireRegistry::fires)
            n += f.IsActive();
        return n;
    }
    static void Script(int32_t value)
    {
        BlastLog::randomSet() = true;
        BlastLog::randomValue() = value;
    }
    static void Frame(uint32_t ms)
    {
        TaskTestWorld::SetTime(CFrameClock::gameTimeMs + ms);
        ++CFrameClock::frameCounter;
        CExplosionManager::UpdateExplosions();
    }

    TaskTestWorld world;
};

// Each kind's radius, force, duration, damage scale and vehicle-blast flag, with and without damage; the no-damage
// flag leaves kind 3 its force of 200.
TEST_F(ExplosionTest, EachKindTakesItsSettings)
{
    struct Row {
        float radius, force;
        uint32_t duration;
        float scale;
        bool vehicleBlast;
    };
    const Row rows[CExplosionManager::kKinds] = {
        {9, 300, 750, 1, false},    {6, 0, 3000, 1, false},     {10, 300, 750, 1, true},
        {10, 200, 750, 0.2f, false}, {9, 300, 4250, 1, false},   {9, 300, 4250, 1, true},
        {25, 600, 3000, 1, false},   {25, 600, 3000, 1, false},  {10, 150, 750, 1, true},
        {10, 150, 750, 1, true},     {10, 150, 750, 1, true},    {3, 90, 750, 1, false},
        {3, 90, 750, 1, false},
    };
    const uint32_t now = CFrameClock::gameTimeMs;
    for (int32_t kind = 0; kind < CExplosionManager::kKinds; ++kind)
        for (const bool noDamage : {false, true}) {
            SCOPED_TRACE("kind " + std::to_string(kind) + (noDamage ? " without damage" : ""));
            CExplosionManager::ResetExplosions();
            BlastLog::Clear();
            BlastLog::groundSet() = true;
            BlastLog::groundHeight() = kGround;
            ASSERT_TRUE(CExplosionManager::StartExplosion(nullptr, nullptr, kind, CVec3(1.0f, 2.0f, kGround), 0,
                                                          false, noDamage));
            const Row& r = rows[kind];
            const CExplosion& e = First();
            EXPECT_EQ(e.kind, kind);
            EXPECT_EQ(e.active, 1);
            EXPECT_FLOAT_EQ(e.radius, noDamage ? 0.0f : r.radius);
            const float force = noDamage && kind != 3 ? 0.0f : r.force;
            EXPECT_FLOAT_EQ(e.force, force);
            EXPECT_FLOAT_EQ(e.endTime, static_cast<float>(now + r.duration));
            EXPECT_FLOAT_EQ(e.damageScale, r.scale);
            EXPECT_FLOAT_EQ(e.growth, 0.5f);
            EXPECT_FLOAT_EQ(e.startTime, kind >= 4 && kind <= 7 ? static_cast<float>(now) : 0.0f);
            ASSERT_EQ(BlastLog::Blasts().size(), force != 0.0f ? 1u : 0u) << "a blast only with a force";
            if (force != 0.0f) {
                EXPECT_EQ(BlastLog::Blasts()[0].vehicleBlast, r.vehicleBlast);
                EXPECT_FLOAT_EQ(BlastLog::Blasts()[0].radius, e.radius);
                EXPECT_FLOAT_EQ(BlastLog::Blasts()[0].damageScale, r.scale);
            }
        }
    // The kind indexes the table: any other number is refused.
    for (const int32_t kind : {-1, 13, 100})
        EXPECT_FALSE(CExplosionManager::StartExplosion(nullptr, nullptr, kind, CVec3(0.0f, 0.0f, kGround)));
}

// Sixteen explosions at once; the seventeenth is refused. A freed record takes the next one.
TEST_F(ExplosionTest, SixteenRecordsTheSeventeenthIsRefused)
{
    for (int32_t i = 0; i < CExplosionManager::kExplosions; ++i)
        ASSERT_TRUE(CExplosionManager::StartExplosion(nullptr, nullptr, 11, CVec3(float(i), 0.0f, kGround)));
    EXPECT_FALSE(CExplosionManager::StartExplosion(nullptr, nullptr, 11, CVec3(99.0f, 0.0f, kGround)));
    EXPECT_EQ(Active(), 16);
    Frame(751);
    EXPECT_EQ(Active(), 0) << "a kind-11 explosion lasts 750 ms";
    EXPECT_TRUE(CExplosionManager::StartExplosion(nullptr, nullptr, 11, CVec3(99.0f, 0.0f, kGround)));
}

// A delayed explosion is recorded, shakes and leaves its decal at once, but pushes only once the delay has passed;
// its end time counts the delay, and nothing but the blast happens to it while it waits.
TEST_F(ExplosionTest, ADelayedBlastWaitsForItsTime)
{
    const uint32_t now = CFrameClock::gameTimeMs;
    ASSERT_TRUE(CExplosionManager::StartExplosion(nullptr, nullptr, 0, CVec3(0.0f, 0.0f, kGround), 2000));
    EXPECT_EQ(First().delayTime, now + 2000);
    EXPECT_FLOAT_EQ(First().endTime, static_cast<float>(now + 2000 + 750));
    EXPECT_TRUE(BlastLog::Blasts().empty());
    EXPECT_EQ(BlastLog::Shakes().size(), 1u);
    EXPECT_EQ(ShadowLog::Decals().size(), 1u);
    Frame(1000);
    Frame(1000);
    EXPECT_TRUE(BlastLog::Blasts().empty()) << "not before 2000 ms have passed";
    EXPECT_FLOAT_EQ(First().radius, 9.0f) << "a waiting explosion does not grow";
    EXPECT_TRUE(BlastLog::Lights().empty());
    Frame(1);
    ASSERT_EQ(BlastLog::Blasts().size(), 1u);
    EXPECT_FLOAT_EQ(BlastLog::Blasts()[0].force, 300.0f);
    EXPECT_EQ(First().delayTime, 0u);
    Frame(100);
    EXPECT_EQ(BlastLog::Blasts().size(), 1u) << "the blast happens once";
    EXPECT_FLOAT_EQ(First().radius, 9.5f);
}

// A molotov drops to the ground; over water it leaves no record, fire, decal, blast or shake.
TEST_F(ExplosionTest, AMolotovDropsToTheGroundAndDiesOnWater)
{
    ASSERT_TRUE(CExplosionManager::StartExplosion(nullptr, nullptr, 1, CVec3(3.0f, 4.0f, kGround + 2.5f)));
    EXPECT_FLOAT_EQ(First().position.z, kGround);
    ASSERT_EQ(BlastLog::Shakes().size(), 1u);
    EXPECT_FLOAT_EQ(BlastLog::Shakes()[0].strength, 0.2f);
    EXPECT_TRUE(BlastLog::Rumbles().empty()) << "a molotov shakes only the camera";

    CExplosionManager::ResetExplosions();
    BlastLog::Clear();
    ShadowLog::Clear();
    CFireRegistry::Init();
    Script(0);   // two ground fires would start on land
    BlastLog::groundSet() = true;
    BlastLog::groundHeight() = -2.0f;
    // Beyond the water grid lies the open sea at height 0.
    EXPECT_FALSE(CExplosionManager::StartExplosion(nullptr, nullptr, 1, CVec3(5000.0f, 5000.0f, 1.0f)));
    EXPECT_EQ(Active(), 0);
    EXPECT_TRUE(BlastLog::Fires().empty());
    EXPECT_TRUE(BlastLog::Shakes().empty());
    EXPECT_TRUE(ShadowLog::Decals().empty());
    EXPECT_EQ(ActiveFires(), 0);
}

// Ground fires by kind under a scripted generator: (r + 1) mod 4 for kinds 2, 3 and 9, (r + 2) mod 4 for a molotov,
// none for the others; the first at the centre, the others moved by [-4, 4) in x and y, each on the ground within
// 10 units. A player ped's fires count in statistic 216.
TEST_F(ExplosionTest, GroundFiresByKind)
{
    struct Case {
        int32_t kind;
        int32_t random;
        size_t fires;
    };
    const Case cases[] = {
        {2, 0, 1}, {2, 2, 3}, {3, 1, 2}, {9, 3, 0}, {1, 0, 2}, {1, 2, 0}, {1, 1, 3}, {0, 0, 0}, {4, 2, 0}, {7, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("kind " + std::to_string(c.kind) + " r " + std::to_string(c.random));
        CExplosionManager::ResetExplosions();
        CFireRegistry::Init();
        BlastLog::Clear();
        BlastLog::groundSet() = true;
        BlastLog::groundHeight() = kGround;
        Script(c.random);
        ASSERT_TRUE(CExplosionManager::StartExplosion(nullptr, nullptr, c.kind, CVec3(0.0f, 0.0f, kGround)));
        ASSERT_EQ(BlastLog::Fires().size(), c.fires);
        for (size_t j = 0; j < c.fires; ++j) {
            const BlastLog::Fire& f = BlastLog::Fires()[j];
            EXPECT_EQ(f.spreadCount, 3);
            EXPECT_FLOAT_EQ(f.position.z, kGround);
            // r = 0 draws the lowest offset and the shortest life, 0.8 x 7000 ms.
            if (c.random == 0) {
                EXPECT_EQ(f.lifetimeMs, 5600u);
                EXPECT_FLOAT_EQ(f.position.x, j == 0 ? 0.0f : -4.0f);
            }
        }
    }
    // Ground more than 10 units below the explosion takes no fire.
    CExplosionManager::ResetExplosions();
    BlastLog::Clear();
    BlastLog::groundSet() = true;
    BlastLog::groundHeight() = kGround - 10.0f;
    Script(2);
    ASSERT_TRUE(CExplosionManager::StartExplosion(nullptr, nullptr, 2, CVec3(0.0f, 0.0f, kGround)));
    EXPECT_TRUE(BlastLog::Fires().empty());

    // The player's fires count; an AI ped's do not.
    BlastLog::groundHeight() = kGround;
    CPedEntity* player = world.AddPed(0);
    CPedEntity* other = world.AddPed(4);
    const float before = CStatTracker::ReadValue(216);
    CExplosionManager::StartExplosion(nullptr, other, 2, CVec3(0.0f, 0.0f, kGround));
    EXPECT_FLOAT_EQ(CStatTracker::ReadValue(216), before);
    CExplosionManager::StartExplosion(nullptr, player, 2, CVec3(0.0f, 0.0f, kGround));
    EXPECT_FLOAT_EQ(CStatTracker::ReadValue(216), before + 1.0f);
    CStatTracker::WriteValue(216, before);
}

// The scorch decal, the camera shake (0.6 or as given) with a rumble on the first pad, and the havoc the current
// player causes.
TEST_F(ExplosionTest, ScorchShakeRumbleAndHavoc)
{
    CPedEntity* player = world.AddPed(0);
    CPlayerRecord::ms_players[0].ped = player;
    CPlayerRecord& record = CPlayerRecord::ms_players[0];
    const int32_t mayhem = record.mayhemCount;
    const float chaos = record.chaosLevel;
    ASSERT_TRUE(CExplosionManager::StartExplosion(nullptr, player, 0, CVec3(1.0f, 2.0f, kGround)));
    EXPECT_EQ(record.mayhemCount, mayhem + 5);
    EXPECT_FLOAT_EQ(record.chaosLevel, chaos + 7.0f);
    ASSERT_EQ(ShadowLog::Decals().size(), 1u);
    const ShadowLog::Decal& d = ShadowLog::Decals()[0];
    EXPECT_EQ(d.kind, 1);
    EXPECT_EQ(d.texture, CShadowStore::textures[CShadowStore::TEX_HELI]);
    EXPECT_EQ(d.position, CVec3(1.0f, 2.0f, kGround + 5.0f));
    EXPECT_EQ(d.intensity, 200);
    EXPECT_EQ(d.lifetime, 30000u);
    EXPECT_FLOAT_EQ(d.front[0], 8.0f);
    EXPECT_FLOAT_EQ(d.side[1], -8.0f);
    EXPECT_FLOAT_EQ(d.depth, 10.0f);
    ASSERT_EQ(BlastLog::Shakes().size(), 1u);
    EXPECT_FLOAT_EQ(BlastLog::Shakes()[0].strength, 0.6f);
    ASSERT_EQ(BlastLog::Rumbles().size(), 1u) << "one pad outside a two-player game";
    EXPECT_EQ(BlastLog::Rumbles()[0].pad, CControlPad::ForPlayer(0));
    EXPECT_EQ(BlastLog::Rumbles()[0].duration, 300);
    EXPECT_EQ(BlastLog::Rumbles()[0].strength, 128);

    CExplosionManager::StartExplosion(nullptr, nullptr, 2, CVec3(1.0f, 2.0f, kGround), 0, true, false, 0.9f);
    EXPECT_FLOAT_EQ(BlastLog::Shakes().back().strength, 0.9f);
    EXPECT_EQ(record.mayhemCount, mayhem + 5) << "only the player's explosions count";
}

// Each frame the radius grows by half the time step; kinds 0, 2, 3, 7, 8 and 9 light odd frames; the record lives
// until its end time, counting its frames.
TEST_F(ExplosionTest, UpdateGrowsLightsAndEnds)
{
    const uint32_t now = CFrameClock::gameTimeMs;
    CFrameClock::frameCounter = 10;
    ASSERT_TRUE(CExplosionManager::StartExplosion(nullptr, nullptr, 0, CVec3(0.0f, 0.0f, kGround)));
    ASSERT_TRUE(CExplosionManager::StartExplosion(nullptr, nullptr, 11, CVec3(5.0f, 0.0f, kGround)));
    TaskTestWorld::SetTimeStep(2.0f);
    Frame(40);   // frame 11: odd
    EXPECT_FLOAT_EQ(First().radius, 10.0f);
    EXPECT_EQ(First().active, 2);
    EXPECT_EQ(First().elapsed, 40u);
    ASSERT_EQ(BlastLog::Lights().size(), 1u) << "kind 11 only ages";
    EXPECT_FLOAT_EQ(BlastLog::Lights()[0].radius, 20.0f);
    EXPECT_FLOAT_EQ(BlastLog::Lights()[0].blue, 0.5f);
    Frame(40);   // frame 12: even
    EXPECT_EQ(BlastLog::Lights().size(), 1u);
    TaskTestWorld::SetTime(now + 749);
    Frame(0);
    EXPECT_NE(First().active, 0);
    TaskTestWorld::SetTime(now + 750);
    Frame(0);
    EXPECT_EQ(First().active, 0) << "ends once less than 1 ms is left";
}

// A burning aircraft (kind 7) with a victim adds small kind-2 blasts at the victim with chance 5 in 100 a frame;
// kinds 4 to 6 start fires beside the victim with chance 1 in 32 and light odd frames in orange.
TEST_F(ExplosionTest, SecondaryBlastsAndFiresBesideTheVictim)
{
    CPedEntity* victim = world.AddPed(4);
    victim->SetPosition(CVec3(20.0f, 0.0f, kGround));
    ASSERT_TRUE(CExplosionManager::StartExplosion(victim, nullptr, 7, CVec3(20.0f, 0.0f, kGround)));
    BlastLog::Clear();
    Script(0xFFFF);   // 99.99 of 100: no secondary blast
    Frame(20);
    EXPECT_EQ(Active(), 1);
    Script(3276);   // 3276 x 100 / 65536 = 4.99: below 5
    Frame(20);
    ASSERT_EQ(Active(), 2);
    const CExplosion& secondary = CExplosionManager::ms_explosions[1];
    EXPECT_EQ(secondary.kind, 2);
    EXPECT_EQ(secondary.victim, victim);
    EXPECT_EQ(secondary.position, victim->GetPosition());
    Script(3277);   // 5.0: not below 5
    Frame(20);
    EXPECT_EQ(Active(), 2);

    CExplosionManager::ResetExplosions();
    CFireRegistry::Init();
    BlastLog::Clear();
    CFrameClock::frameCounter = 0;
    Script(1);   // not a multiple of 32
    ASSERT_TRUE(CExplosionManager::StartExplosion(victim, nullptr, 4, CVec3(20.0f, 0.0f, kGround)));
    Frame(20);
    EXPECT_EQ(ActiveFires(), 0);
    ASSERT_EQ(BlastLog::Lights().size(), 1u);
    EXPECT_FLOAT_EQ(BlastLog::Lights()[0].radius, 15.0f);
    EXPECT_FLOAT_EQ(BlastLog::Lights()[0].green, 0.7f);
    Script(32);
    Frame(20);
    ASSERT_EQ(ActiveFires(), 1);
    for (const CFireInstance& f : CFireRegistry::fires)
        if (f.IsActive()) {
            EXPECT_FLOAT_EQ(f.position.z, kGround + 2.0f);
            const float d = (CVec3(f.position.x, f.position.y, 0.0f) - CVec3(20.0f, 0.0f, 0.0f)).Length();
            EXPECT_GE(d, 1.0f);
            EXPECT_LT(d, 2.0f);
        }
}

// The box query counts a centre on a bound and filters by kind (-1 any); the sphere clears centres strictly inside.
TEST_F(ExplosionTest, BoxAndSphereQueries)
{
    ASSERT_TRUE(CExplosionManager::StartExplosion(nullptr, nullptr, 11, CVec3(1.0f, 2.0f, 3.0f)));
    ASSERT_TRUE(CExplosionManager::StartExplosion(nullptr, nullptr, 12, CVec3(10.0f, 2.0f, 3.0f)));
    EXPECT_TRUE(CExplosionManager::IsExplosionInBox(-1, 1.0f, 2.0f, 0.0f, 2.0f, 3.0f, 5.0f));
    EXPECT_TRUE(CExplosionManager::IsExplosionInBox(11, 0.0f, 1.0f, 2.0f, 4.0f, 0.0f, 3.0f));
    EXPECT_FALSE(CExplosionManager::IsExplosionInBox(12, 0.0f, 2.0f, 0.0f, 4.0f, 0.0f, 5.0f));
    EXPECT_FALSE(CExplosionManager::IsExplosionInBox(-1, 1.01f, 9.99f, 0.0f, 4.0f, 0.0f, 5.0f));
    CExplosionManager::ClearExplosionsInSphere(1.0f, 2.0f, 0.0f, 3.0f);
    EXPECT_EQ(Active(), 2) << "a centre on the sphere stays";
    CExplosionManager::ClearExplosionsInSphere(1.0f, 2.0f, 0.0f, 3.01f);
    EXPECT_EQ(Active(), 1);
    EXPECT_TRUE(CExplosionManager::IsExplosionInBox(-1, 9.0f, 11.0f, 0.0f, 4.0f, 0.0f, 5.0f));
}

} // namespace
