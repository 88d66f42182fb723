/*
 * Exercises the shot particle pool and the bucket table through their static interfaces, then
 * reads the particle records directly. The fixture gives three weapon records round values, so
 * that positions, sizes and expiry times can be worked out by hand. A test adds a particle, may
 * overwrite its fields, and then steps the pool with Frame. Clock, weapon records, particles and
 * fires are static state shared between tests, so they are set up before each test and the weapon
 * records are put back after it.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Code/Core/FrameClock.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/ai/PedMind.h"
#include "Code/gameplay/FireRegistry.h"
#include "Code/objects/NodeBucketTable.h"
#include "Code/objects/ShotParticles.h"
#include "Code/objects/WeaponData.h"
#include "Code/peds/PedEntity.h"
#include "testkit/ExplosionLog.h"
#include "testkit/FrontEndSoundLog.h"
#include "testkit/TaskTestWorld.h"

namespace {

using testkit::TaskTestWorld;

constexpr int32_t kFlamethrower = 37;
constexpr int32_t kSprayCan = 41;
constexpr int32_t kExtinguisher = 42;

class ShotParticlesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(world.Ok());
        // The copy has to be taken before the loop below, because Get returns a reference and the
        // loop edits the shared records in place.
        std::memcpy(savedRecords, CWeaponData::ms_records, sizeof savedRecords);
        for (const int32_t type : {kFlamethrower, kSprayCan, kExtinguisher}) {
            CWeaponData& w = CWeaponData::Get(type, 1);
            // Speed 1 with a time step of 1 moves a particle one unit per frame, and zero spread
            // keeps its direction exact. A lifespan of 1000 ms lasts far longer than the few
            // frames a test runs, and zero flags leave slowing and growing off.
            w.particleSpeed = 1.0f;
            w.particleRadius = 0.5f;
            w.particleLifespan = 1000.0f;
            w.particleSpread = 0.0f;
            w.flags = 0;
            w.damage = 5;
        }
        TaskTestWorld::SetTime(50000);
        TaskTestWorld::SetTimeStep(1.0f);
        CShotParticleManager::Init();
        CFireRegistry::Init();
        BlastLog::Clear();
        FrontEndSoundLog::Clear();
        CPlayerRecord::currentPlayer = 0;
    }
    void TearDown() override
    {
        std::memcpy(CWeaponData::ms_records, savedRecords, sizeof savedRecords);
        CShotParticleManager::Init();
        CFireRegistry::Init();
        BlastLog::Clear();
        // The player record is static and outlives the fixture, so it must not keep a pointer to a
        // ped of this test.
        CPlayerRecord::ms_players[0].ped = nullptr;
    }
    // Returns a reference into the pool, so tests can also overwrite a particle in flight. After
    // Init the first particle added lands in slot 0 and the second in slot 1, which the tests rely
    // on.
    static CShotParticleManager::Particle& P(int32_t i) { return CShotParticleManager::ms_particles[i]; }
    // The clock moves before Update, so expiry is judged against the new time. The distance flown
    // follows the time step set separately, not these 20 ms.
    static void Frame()
    {
        TaskTestWorld::SetTime(CFrameClock::gameTimeMs + 20);
        ++CFrameClock::frameCounter;
        CShotParticleManager::Update();
    }

    TaskTestWorld world;
    CWeaponData savedRecords[CWeaponData::kRecordCount];
};

// A particle starts at the start point with the weapon's speed toward the end, its radius and a whole-ms expiry;
// a hundred fly at once and the next is refused; an expired one stops after its last step.
TEST_F(ShotParticlesTest, AddingFlyingAndExpiring)
{
    // The fraction is dropped when the expiry is made: 50000 + 30.7 becomes 50030.
    CWeaponData::Get(kFlamethrower, 1).particleLifespan = 30.7f;
    ASSERT_TRUE(CShotParticleManager::AddParticle(nullptr, kFlamethrower, CVec3(0.0f, 0.0f, 5.0f),
                                                  CVec3(0.0f, 10.0f, 5.0f)));
    EXPECT_EQ(P(0).position, CVec3(0.0f, 0.0f, 5.0f));
    // The direction (0, 10, 0) is reduced to unit length before the speed of 1 is applied, so the
    // distance to the end point does not matter.
    EXPECT_EQ(P(0).velocity, CVec3(0.0f, 1.0f, 0.0f));
    EXPECT_FLOAT_EQ(P(0).size, 0.5f);
    EXPECT_FLOAT_EQ(P(0).expiry, 50030.0f);
    for (int32_t i = 1; i < CShotParticleManager::kCount; ++i)
        ASSERT_TRUE(CShotParticleManager::AddParticle(nullptr, kSprayCan, CVec3(0.0f, 0.0f, 5.0f),
                                                      CVec3(1.0f, 0.0f, 5.0f)));
    EXPECT_FALSE(CShotParticleManager::AddParticle(nullptr, kSprayCan, CVec3(0.0f, 0.0f, 5.0f),
                                                   CVec3(1.0f, 0.0f, 5.0f)))
        << "the 101st";
    // The time is now 50020, still before 50030, so the particle moves one unit and stays active.
    Frame();
    EXPECT_EQ(P(0).active, 1);
    EXPECT_EQ(P(0).position, CVec3(0.0f, 1.0f, 5.0f));
    Frame();   // 50040 > 50030: the last step
    EXPECT_EQ(P(0).active, 0);
    // The particle still moves in the update that ends it, and the inactive record keeps that last
    // position.
    EXPECT_EQ(P(0).position, CVec3(0.0f, 2.0f, 5.0f));

    // Slowing (bit 16) and growing (bit 19).
    CShotParticleManager::Init();
    CWeaponData::Get(kFlamethrower, 1).flags = (1u << 16) | (1u << 19);
    // A step of 2 shows how both effects scale with time: the speed becomes 0.96 squared = 0.9216,
    // and the size 0.5 + 2 x 0.075 = 0.65.
    TaskTestWorld::SetTimeStep(2.0f);
    ASSERT_TRUE(CShotParticleManager::AddParticle(nullptr, kFlamethrower, CVec3(0.0f, 0.0f, 5.0f),
                                                  CVec3(1.0f, 0.0f, 5.0f)));
    Frame();
    EXPECT_NEAR(P(0).velocity.x, 0.9216f, 1e-5f);
    EXPECT_NEAR(P(0).size, 0.65f, 1e-6f);
}

// The flame sets on fire every listed live ped within reach that is not in a vehicle, from the owner's nearby-ped
// list; the spray can and the extinguisher hurt one ped once instead.
TEST_F(ShotParticlesTest, TheFlameBurnsTheListedPedsInReach)
{
    CPedEntity* owner = world.AddPed(4);
    owner->SetPosition(CVec3(-5.0f, 0.0f, 5.0f));
    ASSERT_NE(owner->mind, nullptr);
    CPedEntity* near = world.AddPed(4);
    near->SetPosition(CVec3(0.5f, 0.0f, 5.0f));
    // The seated and the unlisted ped both end up 0.2 from the particle, nearer than the burning
    // one at 0.5, so distance cannot be what spares them. The far ped is 2 units away.
    CPedEntity* seated = world.AddPed(4);
    seated->SetPosition(CVec3(1.0f, 0.2f, 5.0f));
    seated->SetPedFlag(PED_FLAG_IN_VEHICLE, true);
    CPedEntity* far = world.AddPed(4);
    far->SetPosition(CVec3(3.0f, 0.0f, 5.0f));
    CPedEntity* unlisted = world.AddPed(4);
    unlisted->SetPosition(CVec3(1.0f, -0.2f, 5.0f));
    // Points into the owner's own scanner, so these writes are what Update reads. Every entry is
    // cleared first, leaving just the three peds placed below.
    CWorldEntity** list = owner->mind->pedScanner.entities;
    for (int32_t i = 0; i < CNearbyEntityScan::kEntries; ++i)
        list[i] = nullptr;
    list[0] = near;
    list[5] = seated;
    list[15] = far;

    ASSERT_TRUE(CShotParticleManager::AddParticle(owner, kFlamethrower, CVec3(0.0f, 0.0f, 5.0f),
                                                  CVec3(10.0f, 0.0f, 5.0f)));
    Frame();   // at (1, 0, 5)
    EXPECT_NE(near->fire, nullptr);
    EXPECT_EQ(seated->fire, nullptr) << "a ped in a vehicle is left alone";
    EXPECT_EQ(far->fire, nullptr);
    EXPECT_EQ(unlisted->fire, nullptr) << "only the owner's list counts";
    // The entries were written by hand, so they are taken out again while the peds still exist.
    list[0] = list[5] = list[15] = nullptr;
}

// An extinguisher particle douses the fires around it once, then only flies on.
TEST_F(ShotParticlesTest, TheExtinguisherDousesOnce)
{
    CFireInstance* a = CFireRegistry::StartFireAt(nullptr, 60000, 0, 1.0f, 0.0f, 5.0f);
    CFireInstance* b = CFireRegistry::StartFireAt(nullptr, 60000, 0, 1.2f, 0.1f, 5.0f);
    ASSERT_TRUE(a && b);
    a->strength = b->strength = 2.0f;
    ASSERT_TRUE(CShotParticleManager::AddParticle(nullptr, kExtinguisher, CVec3(0.0f, 0.0f, 5.0f),
                                                  CVec3(10.0f, 0.0f, 5.0f)));
    // Slow and large, the particle is at x = 0.15 after three frames, with both fires still inside
    // its size of 2. Strength that stays at 1.96 is therefore due to done, not to distance.
    P(0).velocity = CVec3(0.05f, 0.0f, 0.0f);
    P(0).size = 2.0f;
    Frame();
    EXPECT_EQ(P(0).done, 1);
    EXPECT_FLOAT_EQ(a->strength, 1.96f) << "2 / 50 per time step";
    EXPECT_FLOAT_EQ(b->strength, 1.96f);
    Frame();
    Frame();
    EXPECT_FLOAT_EQ(a->strength, 1.96f) << "nothing more once done";
    EXPECT_EQ(P(0).active, 1);
}

// A spray particle that paints a tag slides on along the wall at twice its speed there and paints nothing else; a
// completed tag of the player's plays front-end sound 43.
TEST_F(ShotParticlesTest, SprayPaintsOnceAndSlides)
{
    CPedEntity* player = world.AddPed(0);
    CPlayerRecord::ms_players[0].ped = player;
    ASSERT_TRUE(CShotParticleManager::AddParticle(player, kSprayCan, CVec3(0.0f, 0.0f, 5.0f),
                                                  CVec3(10.0f, 10.0f, 5.0f)));
    // Replaces the diagonal unit velocity from AddParticle with round numbers that are easy to
    // trace.
    P(0).velocity = CVec3(1.0f, 0.5f, 0.0f);
    BlastLog::spraySet() = true;
    // The scripted spray result is 0 for no tag hit, 1 for painted and 2 for completed. With 0 the
    // particle stays ready to paint.
    BlastLog::sprayResult() = 0;
    Frame();
    ASSERT_EQ(BlastLog::SprayRadii().size(), 1u);
    EXPECT_FLOAT_EQ(BlastLog::SprayRadii()[0], 0.75f) << "1.5 x the size";
    EXPECT_EQ(P(0).done, 0);
    BlastLog::sprayResult() = 2;
    BlastLog::sprayNormal() = CVec3(-1.0f, 0.0f, 0.0f);
    Frame();
    EXPECT_EQ(P(0).done, 1);
    // Taking out the part along the wall normal turns (1, 0.5, 0) into (0, 0.5, 0), which is then
    // doubled.
    EXPECT_EQ(P(0).velocity, CVec3(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(FrontEndSoundLog::Last(), 43);
    Frame();
    EXPECT_EQ(BlastLog::SprayRadii().size(), 2u) << "no more painting";
    // Two frames at the old velocity reach (2, 1), since the slide starts only after the second
    // move. The third frame adds (0, 1).
    EXPECT_EQ(P(0).position, CVec3(2.0f, 2.0f, 5.0f));

    // Another owner's completed tag plays nothing; a painted (not completed) tag neither.
    FrontEndSoundLog::Clear();
    // Result 1 is paired with the player and result 2 with no owner, so each pass lacks one of the
    // two conditions for the sound. Last gives -1 when nothing was logged since Clear.
    for (const int32_t result : {1, 2}) {
        CShotParticleManager::Init();
        BlastLog::sprayResult() = result;
        ASSERT_TRUE(CShotParticleManager::AddParticle(result == 1 ? player : nullptr, kSprayCan,
                                                      CVec3(0.0f, 0.0f, 5.0f), CVec3(1.0f, 0.0f, 5.0f)));
        Frame();
        EXPECT_EQ(P(0).done, 1);
    }
    EXPECT_EQ(FrontEndSoundLog::Last(), -1);
}

// GetFlameParticle answers for active flames only, with position 0 otherwise.
TEST_F(ShotParticlesTest, GetFlameParticle)
{
    ASSERT_TRUE(CShotParticleManager::AddParticle(nullptr, kSprayCan, CVec3(1.0f, 2.0f, 3.0f),
                                                  CVec3(2.0f, 2.0f, 3.0f)));
    ASSERT_TRUE(CShotParticleManager::AddParticle(nullptr, kFlamethrower, CVec3(4.0f, 5.0f, 6.0f),
                                                  CVec3(5.0f, 5.0f, 6.0f)));
    // Starts at a value other than zero, so that the reset to the origin on failure can be seen.
    CVec3 at(9.0f, 9.0f, 9.0f);
    EXPECT_FALSE(CShotParticleManager::GetFlameParticle(0, &at));
    EXPECT_EQ(at, CVec3(0.0f, 0.0f, 0.0f));
    EXPECT_TRUE(CShotParticleManager::GetFlameParticle(1, &at));
    EXPECT_EQ(at, CVec3(4.0f, 5.0f, 6.0f));
    // Slot 2 is in range but empty, while -1 and 100 lie just outside the pool at either end.
    EXPECT_FALSE(CShotParticleManager::GetFlameParticle(2, &at));
    EXPECT_FALSE(CShotParticleManager::GetFlameParticle(-1, &at));
    EXPECT_FALSE(CShotParticleManager::GetFlameParticle(100, &at));
}

// The bucket table has entries 0..177 and nothing beyond.
TEST(NodeBucketTableTest, EntriesZeroTo177)
{
    // The result is the address of the table entry itself, and an index past either end gives
    // null.
    EXPECT_EQ(CNodeBucketTable::GetBucket(0), &CNodeBucketTable::ms_buckets[0]);
    EXPECT_EQ(CNodeBucketTable::GetBucket(177), &CNodeBucketTable::ms_buckets[177]);
    EXPECT_EQ(CNodeBucketTable::GetBucket(178), nullptr);
    EXPECT_EQ(CNodeBucketTable::GetBucket(-1), nullptr);
}

} // namespace
