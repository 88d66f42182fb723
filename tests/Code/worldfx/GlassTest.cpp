#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Code/Core/FrameClock.h"
#include "Code/Core/GameRandom.h"
#include "Code/Core/SurfaceTable.h"
#include "Code/audio/SoundList.h"
#include "Code/worldfx/Glass.h"
#include "testkit/CollisionSoundLog.h"
#include "tests/Code/Core/WorldTestEntities.h"

namespace {

// Panes of the glass special kind on the base model (index 100), whose collision is set per test; a fake clock.
class GlassTest : public ::testing::Test, public WorldFixtureBase {
protected:
    static constexpr uint8_t kGlassSurface = 45;

    void SetUp() override
    {
        SetUpWorld();
        model.flags = static_cast<uint16_t>((model.flags & ~(15u << 11)) | (4u << 11));
        CGlass::Init();
        CFrameClock::gameTimeMs = 50000;
        CFrameClock::timeStep = 1.0f;
        m_sounds.Clear();
        m_savedBits = CSurfaceTable::ms_table.records[kGlassSurface].bits;
    }
    void TearDown() override
    {
        CSurfaceTable::ms_table.records[kGlassSurface].bits = m_savedBits;
        CGlass::Init();
        TearDownWorld();
        shape.RemoveData();
    }
    // The glass sounds played so far.
    int32_t GlassSounds() const { return static_cast<int32_t>(m_sounds.Entries().size()); }
    // The event of the last glass sound (123 crack, 126 shatter, 127 a landing shard; -1 none) and its place.
    int32_t LastGlassEvent() const
    {
        const std::vector<const CSoundInstance*> e = m_sounds.Entries();
        if (e.empty())
            return -1;
        const int16_t sound = e.back()->soundIndex;
        return sound == 51 ? 123 : sound == 56 ? 126 : sound >= 15 && sound <= 18 ? 127 : 0;
    }
    CVec3 LastGlassPosition() const
    {
        const std::vector<const CSoundInstance*> e = m_sounds.Entries();
        return e.empty() ? CVec3(0.0f, 0.0f, 0.0f) : e.back()->position;
    }

    // The model's collision: an upright quad `width` along x and `height` along z from its origin (or one triangle).
    void Quad(float width, float height, int32_t triangles = 2)
    {
        shape.RemoveData();
        shape.AllocateData(0, 0, 0, 4, triangles, false);
        CCollisionShapeData& d = *shape.data;
        d.vertices[0] = CVec3(0.0f, 0.0f, 0.0f);
        d.vertices[1] = CVec3(0.0f, 0.0f, height);
        d.vertices[2] = CVec3(width, 0.0f, height);
        d.vertices[3] = CVec3(width, 0.0f, 0.0f);
        d.triangles[0] = CCollisionTriangle{0, 1, 2, 0, 0};
        if (triangles > 1)
            d.triangles[1] = CCollisionTriangle{0, 2, 3, 0, 0};
        shape.flags |= COLSHAPE_NOT_EMPTY;
    }
    CObjectEntity* Pane(const CVec3& at = CVec3(0.0f, 0.0f, 0.0f))
    {
        CObjectEntity* o = Place<TestObject>(at.x, at.y, at.z);
        o->GetFullMatrix().MakeIdentity();
        o->GetFullMatrix().position = at;
        o->m_flags |= ENTITY_FLAG_USES_COLLISION | ENTITY_FLAG_VISIBLE;
        return o;
    }
    static int32_t Shards()
    {
        int32_t n = 0;
        for (const CGlassShard& s : CGlass::shards)
            n += s.inUse;
        return n;
    }
    static bool Cracked(const CObjectEntity* o) { return (o->objectFlags & CGlass::kPaneCracked) != 0; }
    static bool Shattered(const CObjectEntity* o) { return (o->objectFlags & CGlass::kPaneShattered) != 0; }

    uint64_t m_savedBits = 0;
    CollisionSoundLog m_sounds;
};

// Rows and columns come from the pane's height and width (at most 3 each), five shards a cell, all inside the pane;
// the pane is left shattered, without collision and unseen, with the shatter sound at its position.
TEST_F(GlassTest, APaneShattersIntoFiveShardsPerCellOfItsSize)
{
    struct Case {
        float width, height;
        int32_t shards;
    };
    for (const Case c : {Case{2.0f, 1.0f, 10}, Case{3.0f, 2.5f, 45}, Case{0.5f, 0.5f, 5}, Case{6.0f, 1.4f, 30}}) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        CGlass::Init();
        Quad(c.width, c.height);
        CObjectEntity* pane = Pane(CVec3(10.0f, 20.0f, 5.0f));
        CGlass::ShatterPane(pane, false, 1000.0f, CVec3(0.0f, 0.0f, 0.0f), CVec3(11.0f, 20.0f, 5.5f));
        EXPECT_EQ(Shards(), c.shards);
        for (const CGlassShard& s : CGlass::shards) {
            if (!s.inUse)
                continue;
            EXPECT_NEAR(s.position.y, 20.0f, 1e-4f);
            EXPECT_GE(s.position.x, 10.0f);
            EXPECT_LE(s.position.x, 10.0f + c.width);
            EXPECT_GE(s.position.z, 5.0f);
            EXPECT_LE(s.position.z, 5.0f + c.height);
            EXPECT_EQ(s.startTime, 50000u) << "a hard hit breaks it all at once";
            EXPECT_EQ(s.cracked, 1);
            EXPECT_EQ(s.groundHeight, 3.0f) << "no ground: 2 below the pane's foot";
        }
        EXPECT_TRUE(Cracked(pane));
        EXPECT_TRUE(Shattered(pane));
        EXPECT_FALSE(pane->HasFlag(ENTITY_FLAG_USES_COLLISION));
        EXPECT_FALSE(pane->HasFlag(ENTITY_FLAG_VISIBLE));
        EXPECT_EQ(LastGlassEvent(), CGlass::kShatterSound);
        EXPECT_EQ(LastGlassPosition(), CVec3(10.0f, 20.0f, 5.0f));
    }
}

// A pane whose collision is not a two-triangle quad shatters without shards; a shattered pane never shatters again;
// with all 45 shards taken, the next pane still shatters.
TEST_F(GlassTest, APaneShattersOnceAndWithoutShardsUnlessItIsAQuad)
{
    Quad(2.0f, 1.0f, 1);
    CObjectEntity* odd = Pane();
    CGlass::ShatterPane(odd, false, 1000.0f, CVec3(0.0f, 0.0f, 0.0f), CVec3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(Shards(), 0);
    EXPECT_TRUE(Shattered(odd));
    EXPECT_EQ(GlassSounds(), 0);

    Quad(3.0f, 2.5f);
    CObjectEntity* big = Pane();
    CGlass::ShatterPane(big, false, 1000.0f, CVec3(0.0f, 0.0f, 0.0f), CVec3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(Shards(), 45);
    CGlass::ShatterPane(big, false, 1000.0f, CVec3(0.0f, 0.0f, 0.0f), CVec3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(GlassSounds(), 1);

    CObjectEntity* more = Pane(CVec3(5.0f, 0.0f, 0.0f));
    CGlass::ShatterPane(more, false, 1000.0f, CVec3(0.0f, 0.0f, 0.0f), CVec3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(Shards(), 45);
    EXPECT_TRUE(Shattered(more));
}

// A light break (speed up to 300) starts each shard when the break, spreading at 10 units a second from the hit
// point, reaches it; a shard does not move before its start.
TEST_F(GlassTest, ALightBreakSpreadsFromTheHitPoint)
{
    Quad(3.0f, 2.5f);
    const CVec3 hit(0.0f, 0.0f, 0.0f);
    CGlass::ShatterPane(Pane(), false, 300.0f, CVec3(0.0f, 0.0f, 0.0f), hit);
    ASSERT_EQ(Shards(), 45);
    const CGlassShard* farthest = nullptr;
    for (const CGlassShard& s : CGlass::shards) {
        const float d = (s.position - hit).Length();
        EXPECT_EQ(s.startTime, 50000u + static_cast<uint32_t>(d * 100.0f));
        if (!farthest || d > (farthest->position - hit).Length())
            farthest = &s;
    }
    // The far corner's shard, about 3.6 units away, starts about 360 ms later.
    EXPECT_NEAR(static_cast<float>(farthest->startTime - 50000u), 360.0f, 25.0f);
    CGlassShard waiting = *farthest;
    CFrameClock::gameTimeMs = farthest->startTime - 1;
    CGlass::UpdateShard(waiting);
    EXPECT_EQ(waiting.position, farthest->position);
    CFrameClock::gameTimeMs = farthest->startTime;
    CGlass::UpdateShard(waiting);
    EXPECT_NE(waiting.position, farthest->position);

    // Above 300 it all breaks at once.
    CGlass::Init();
    CFrameClock::gameTimeMs = 50000;
    CGlass::ShatterPane(Pane(), false, 301.0f, CVec3(0.0f, 0.0f, 0.0f), hit);
    for (const CGlassShard& s : CGlass::shards)
        EXPECT_EQ(s.startTime, 50000u);
}

// Within 10 an explosion shatters the pane into 5 shards pushed away from it (even at distance 0, with no push from
// the blast itself), within 30 it cracks it, farther it does nothing.
TEST_F(GlassTest, AnExplosionShattersANearPaneIntoFiveShardsAndCracksAFartherOne)
{
    Quad(2.0f, 1.0f);
    CObjectEntity* close = Pane();
    const CVec3 blast(1.0f, -5.0f, 0.5f);
    CGlass::HitPaneWithExplosion(close, blast.x, blast.y, blast.z);
    EXPECT_TRUE(Shattered(close));
    EXPECT_EQ(Shards(), 5);
    CVec3 away = close->GetPosition() - blast;
    away.MakeUnit();
    for (const CGlassShard& s : CGlass::shards) {
        if (s.inUse) {
            EXPECT_GT(CVec3::Dot(s.velocity, away), 0.15f);
        }
    }

    CGlass::Init();
    CObjectEntity* atBlast = Pane(CVec3(20.0f, 0.0f, 0.0f));
    CGlass::HitPaneWithExplosion(atBlast, 20.0f, 0.0f, 0.0f);
    EXPECT_TRUE(Shattered(atBlast));
    EXPECT_EQ(Shards(), 5);
    for (const CGlassShard& s : CGlass::shards)
        if (s.inUse) {
            EXPECT_TRUE(std::isfinite(s.velocity.x) && std::isfinite(s.velocity.y) && std::isfinite(s.velocity.z));
            EXPECT_LE(s.velocity.Length(), 0.25f) << "the jitter and the push from the hit point only";
        }

    CObjectEntity* cracked = Pane(CVec3(40.0f, 0.0f, 0.0f));
    CGlass::HitPaneWithExplosion(cracked, 40.0f, 20.0f, 0.0f);
    EXPECT_TRUE(Cracked(cracked));
    EXPECT_FALSE(Shattered(cracked));
    CObjectEntity* whole = Pane(CVec3(80.0f, 0.0f, 0.0f));
    CGlass::HitPaneWithExplosion(whole, 80.0f, 30.0f, 0.0f);
    EXPECT_EQ(whole->objectFlags & (CGlass::kPaneCracked | CGlass::kPaneShattered), 0u);
}

TEST_F(GlassTest, TheCrackOverlayFadesFromThirtyToFortyUnits)
{
    struct Case {
        float distance;
        uint8_t alpha;
    };
    for (const Case c : {Case{0.0f, 140}, Case{29.9f, 140}, Case{35.0f, 70}, Case{40.0f, 0}, Case{55.0f, 0}})
        EXPECT_EQ(CGlass::CrackAlpha(c.distance), c.alpha) << c.distance;
}

// A bullet cracks a whole pane silently; on a cracked pane it shatters it when the generator's draw & 3 is 2. Only
// panes that collide react.
TEST_F(GlassTest, ASecondBulletShattersACrackedPaneOneTimeInFour)
{
    Quad(2.0f, 1.0f);
    int32_t shattered = 0;
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        CGlass::Init();
        CObjectEntity* pane = Pane(CVec3(static_cast<float>(seed) * 4.0f, 0.0f, 0.0f));
        CGlass::HitObjectAt(pane, pane->GetPosition().x + 1.0f, 0.0f, 0.5f);
        ASSERT_TRUE(Cracked(pane));
        ASSERT_FALSE(Shattered(pane));
        GameRandomSeed(seed);
        const bool expected = (GameRandom() & 3) == 2;
        GameRandomSeed(seed);
        CGlass::HitObjectAt(pane, pane->GetPosition().x + 1.0f, 0.0f, 0.5f);
        EXPECT_EQ(Shattered(pane), expected) << seed;
        EXPECT_EQ(Shards(), expected ? 10 : 0);
        shattered += expected;
    }
    EXPECT_GT(shattered, 3);
    EXPECT_LT(shattered, 18);
    EXPECT_EQ(GlassSounds(), shattered) << "only the shatters sound";

    CObjectEntity* loose = Pane();
    loose->m_flags &= ~ENTITY_FLAG_USES_COLLISION;
    CGlass::HitObjectAt(loose, 1.0f, 0.0f, 0.5f);
    EXPECT_FALSE(Cracked(loose));
    CGlass::HitObjectAt(nullptr, 1.0f, 0.0f, 0.5f);
}

// A hard impact cracks a pane with the crack sound once; a light one does nothing.
TEST_F(GlassTest, AnImpactAboveFiftyCracksAPaneWithASound)
{
    Quad(2.0f, 1.0f);
    CObjectEntity* pane = Pane();
    CGlass::CrackPaneOnImpact(pane, 50.0f);
    EXPECT_FALSE(Cracked(pane));
    CGlass::CrackPaneOnImpact(pane, 51.0f);
    EXPECT_TRUE(Cracked(pane));
    EXPECT_EQ(LastGlassEvent(), CGlass::kCrackSound);
    CGlass::CrackPaneOnImpact(pane, 500.0f);
    EXPECT_EQ(GlassSounds(), 1);
}

// A melee strike's sphere cracks a pane it touches (with the sound) and shatters a cracked one with a spreading
// break; a second strike within 1000 ms of game time counts for nothing.
TEST_F(GlassTest, MeleeStrikesCountOncePerSecond)
{
    Quad(2.0f, 1.0f);
    CObjectEntity* pane = Pane();
    CFrameClock::gameTimeMs = 40000;
    CGlass::HitPanesInSphere(1.0f, 3.0f, 0.5f, 0.5f);
    EXPECT_FALSE(Cracked(pane)) << "the sphere misses";

    CFrameClock::gameTimeMs = 50000;
    CGlass::HitPanesInSphere(1.0f, 0.3f, 0.5f, 0.5f);
    EXPECT_TRUE(Cracked(pane));
    EXPECT_EQ(LastGlassEvent(), CGlass::kCrackSound);
    CFrameClock::gameTimeMs = 50999;
    CGlass::HitPanesInSphere(1.0f, 0.3f, 0.5f, 0.5f);
    EXPECT_FALSE(Shattered(pane));
    CFrameClock::gameTimeMs = 51000;
    CGlass::HitPanesInSphere(1.0f, 0.3f, 0.5f, 0.5f);
    EXPECT_TRUE(Shattered(pane));
    EXPECT_EQ(Shards(), 10);
    bool spread = false;
    for (const CGlassShard& s : CGlass::shards)
        spread = spread || (s.inUse && s.startTime > 51000u);
    EXPECT_TRUE(spread);
}

// A windscreen breaks along its first two glass triangles (surface bit 19) into lighter shards that are not cracked;
// fewer than two such triangles break nothing.
TEST_F(GlassTest, AWindscreenShattersFromItsTwoGlassTrianglesIntoLightShards)
{
    shape.AllocateData(0, 0, 0, 7, 3, false);
    CCollisionShapeData& d = *shape.data;
    d.vertices[0] = CVec3(-1.0f, 1.0f, 1.0f);
    d.vertices[1] = CVec3(1.0f, 1.0f, 1.0f);
    d.vertices[2] = CVec3(1.0f, 1.0f, 2.0f);
    d.vertices[3] = CVec3(-1.0f, 1.0f, 2.0f);
    d.vertices[4] = CVec3(-1.0f, -2.0f, 0.0f);
    d.vertices[5] = CVec3(1.0f, -2.0f, 0.0f);
    d.vertices[6] = CVec3(0.0f, -2.0f, 1.0f);
    d.triangles[0] = CCollisionTriangle{4, 5, 6, 0, 0};
    d.triangles[1] = CCollisionTriangle{0, 1, 2, kGlassSurface, 0};
    d.triangles[2] = CCollisionTriangle{0, 2, 3, kGlassSurface, 0};
    shape.flags |= COLSHAPE_NOT_EMPTY;
    CObjectEntity* car = Pane(CVec3(0.0f, 0.0f, 0.0f));
    car->moveSpeed = CVec3(0.5f, 0.0f, 0.0f);

    CSurfaceTable::ms_table.records[kGlassSurface].bits &= ~(1ull << 19);
    CGlass::ShatterVehicleWindscreen(car);
    EXPECT_EQ(Shards(), 0);
    EXPECT_EQ(GlassSounds(), 0);

    CSurfaceTable::ms_table.records[kGlassSurface].bits |= 1ull << 19;
    CGlass::ShatterVehicleWindscreen(car);
    EXPECT_EQ(Shards(), 45) << "1 x 2 at twice the cells: 3 x 3";
    EXPECT_EQ(LastGlassEvent(), CGlass::kShatterSound);
    for (const CGlassShard& s : CGlass::shards) {
        EXPECT_EQ(s.light, 1);
        EXPECT_EQ(s.cracked, 0);
        EXPECT_EQ(s.startTime, 50000u);
        EXPECT_NEAR(s.position.y, 1.0f, 1e-4f);
        EXPECT_GE(s.position.x, -1.0f);
        EXPECT_LE(s.position.x, 1.0f);
        EXPECT_GE(s.position.z, 1.0f);
        EXPECT_LE(s.position.z, 2.0f);
        EXPECT_GT(s.velocity.x, 0.3f) << "the car's speed";
    }
}

// Shards fall under gravity and end at their ground height with the landing sound; lighter shards fall slower.
TEST_F(GlassTest, ShardsFallAndLandWithASound)
{
    Quad(2.0f, 1.0f);
    CGlass::ShatterPane(Pane(CVec3(0.0f, 0.0f, 10.0f)), false, 1000.0f, CVec3(0.0f, 0.0f, 0.0f),
                       CVec3(1.0f, -1.0f, 10.5f));
    ASSERT_EQ(Shards(), 10);
    CGlassShard light = CGlass::shards[0];
    light.light = 1;
    CGlassShard heavy = CGlass::shards[0];
    for (int32_t i = 0; i < 2; ++i) {
        CGlass::UpdateShard(light);
        CGlass::UpdateShard(heavy);
    }
    EXPECT_GT(light.position.z, heavy.position.z);
    EXPECT_GT(light.velocity.z, heavy.velocity.z);

    int32_t frames = 0;
    while (Shards() > 0 && frames < 200) {
        CGlass::Update();
        ++frames;
    }
    EXPECT_EQ(Shards(), 0);
    EXPECT_GT(frames, 10);
    EXPECT_EQ(LastGlassEvent(), CGlass::kLandSound);
    EXPECT_EQ(LastGlassPosition().z, 8.0f);
}

// The glass entities of a frame are kept up to 31 and emptied by the update.
TEST_F(GlassTest, TheFramesGlassEntitiesAreKeptUntilTheUpdate)
{
    CObjectEntity* pane = Pane();
    for (int32_t i = 0; i < 40; ++i)
        CGlass::AddEntity(pane);
    EXPECT_EQ(CGlass::drawnEntityCount, 31);
    CGlass::Update();
    EXPECT_EQ(CGlass::drawnEntityCount, 0);
}

} // namespace
