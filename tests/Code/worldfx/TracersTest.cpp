/*
 * Checks three short-lived effects through their fixed pools: bullet tracers, trail streaks and
 * signal sprites. The fixture empties the pools, puts the camera at the origin looking along +y
 * and sets a clock that moves only when a test moves it. The tests then add entries, step the
 * clock or the frames, and read the pool slots directly. Fly-by sounds are read from a sound log
 * instead, which is cleared before each shot whose sound is checked.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Code/Core/FrameClock.h"
#include "Code/Core/GameRandom.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/camera/GameCamera.h"
#include "Code/worldfx/BulletTracers.h"
#include "Code/worldfx/SignalSprites.h"
#include "Code/worldfx/TrailStreaks.h"
#include "testkit/FrontEndSoundLog.h"
#include "tests/Code/Core/WorldTestEntities.h"

namespace {

// The camera at the origin looking along +y (right +x, up +z); the tracers, streaks and sprites cleared; a fake clock.
class TracersTest : public ::testing::Test, public WorldFixtureBase {
protected:
    // The world and the player records are made ready first, then the camera is saved and
    // replaced. The view mode is saved too, because the scope test changes it.
    void SetUp() override
    {
        SetUpWorld();
        ResetPlayerRecords();
        saved = CGameCamera::cameraMatrix;
        CPlacementMatrix& m = CGameCamera::cameraMatrix;
        m.right = CVec3(1.0f, 0.0f, 0.0f);
        m.forward = CVec3(0.0f, 1.0f, 0.0f);
        m.up = CVec3(0.0f, 0.0f, 1.0f);
        m.position = CVec3(0.0f, 0.0f, 0.0f);
        savedMode = CGameCamera::ActiveView().mode;
        CFrameClock::gameTimeMs = 50000;
        CBulletTracers::Clear();
        CTrailStreaks::Clear();
        CSignalSprites::Clear();
        FrontEndSoundLog::Clear();
    }
    void TearDown() override
    {
        CBulletTracers::Clear();
        CTrailStreaks::Clear();
        CSignalSprites::Clear();
        CGameCamera::ActiveView().mode = savedMode;
        CGameCamera::cameraMatrix.right = saved.right;
        CGameCamera::cameraMatrix.forward = saved.forward;
        CGameCamera::cameraMatrix.up = saved.up;
        CGameCamera::cameraMatrix.position = saved.position;
        ResetPlayerRecords();
        TearDownWorld();
    }
    // Counts the slots in use, which shows whether an add was stored or dropped.
    static int32_t Active()
    {
        int32_t n = 0;
        for (const CBulletTracer& t : CBulletTracers::tracers)
            n += t.active ? 1 : 0;
        return n;
    }
    // Takes the active slot furthest along the pool. That is the latest one only while slots fill
    // from the front with none freed between, so callers start from an emptied pool. With nothing
    // active the result is null.
    static const CBulletTracer* Newest()
    {
        const CBulletTracer* newest = nullptr;
        for (const CBulletTracer& t : CBulletTracers::tracers)
            if (t.active && (!newest || &t > newest))
                newest = &t;
        return newest;
    }
    // A tracer well ahead of the camera (no fly-by).
    static void AddAhead(int32_t lifetime)
    {
        CBulletTracers::Add(CVec3(0.0f, 10.0f, 0.0f), CVec3(1.0f, 20.0f, 0.0f), lifetime, 100, 0.02f);
    }
    // The quads the streaks' drawing makes this frame.
    static int32_t StreakQuads()
    {
        int32_t quads = 0;
        for (const CTrailStreak& s : CTrailStreaks::streaks)
            if (s.owner)
                quads += (s.set[0] && s.set[1] ? 1 : 0) + (s.set[1] && s.set[2] ? 1 : 0);
        return quads;
    }

    CPlacementMatrix saved;
    int16_t savedMode = 4;
};

} // namespace

TEST_F(TracersTest, ANewTracerLivesLessWhileManyAreActiveAndExpiresAtItsLifetime)
{
    // The lifetime a new tracer gets with n already active.
    const uint32_t expected[12] = {1000, 1000, 1000, 1000, 1000, 500, 500, 500, 500, 500, 250, 250};
    for (int32_t n = 0; n < 12; ++n) {
        ASSERT_EQ(Active(), n);
        AddAhead(1000);
        EXPECT_EQ(Newest()->lifetime, expected[n]) << n;
    }
    // 16 slots: the 17th is not stored.
    for (int32_t n = 12; n < 17; ++n)
        AddAhead(1000);
    EXPECT_EQ(Active(), CBulletTracers::kTracers);
    // Expiry: the quarter-lived ones go at 250 ms, the full ones at 1000.
    CFrameClock::gameTimeMs += 249;
    // The first Update comes one millisecond short of the quarter lifetime and frees nothing. At
    // exactly 250 ms the six tracers added with 10 to 15 others active go, so a tracer ends when
    // its age reaches its lifetime.
    CBulletTracers::Update();
    EXPECT_EQ(Active(), 16);
    CFrameClock::gameTimeMs += 1;
    CBulletTracers::Update();
    EXPECT_EQ(Active(), 16 - 6);
    CFrameClock::gameTimeMs += 750;
    // The clock now stands 1000 ms after the adds, which takes the five half-lived and the five
    // full-lived tracers together.
    CBulletTracers::Update();
    EXPECT_EQ(Active(), 0);
}

TEST_F(TracersTest, AShotPassingNearTheCameraPlaysTheFlyBySoundBySideAndDirection)
{
    struct Case {
        const char* what;
        CVec3 start, end;
        int32_t sound; // -1: none
        float db;
    };
    // The levels follow 1 - distance / 2: a pass at 1 gives 0.5, about -6 dB, and a pass at 0.5
    // gives 0.75. At 2 nothing is left and no sound plays. The third shot passes the camera a
    // quarter of the way along, where its height is 1 - 0.25 x 4 = 0, so only the 0.5 sideways
    // counts. A shot straight through the camera takes the sound of the right side.
    const Case cases[] = {
        {"1 to the left, from behind", {-1.0f, -10.0f, 0.0f}, {-1.0f, 10.0f, 0.0f}, 29, 20.0f * std::log10(0.5f)},
        {"1 to the left, from in front", {-1.0f, 10.0f, 0.0f}, {-1.0f, -10.0f, 0.0f}, 30, 20.0f * std::log10(0.5f)},
        {"0.5 to the right, from behind, crossing a quarter of the way", {0.5f, -5.0f, 1.0f}, {0.5f, 15.0f, -3.0f}, 27,
         20.0f * std::log10(0.75f)},
        {"through the camera", {0.0f, -10.0f, 0.0f}, {0.0f, 10.0f, 0.0f}, 27, 0.0f},
        {"both ends in front", {-0.5f, 2.0f, 0.0f}, {-0.5f, 20.0f, 0.0f}, -1, 0.0f},
        {"passing 2 away", {2.0f, -10.0f, 0.0f}, {2.0f, 10.0f, 0.0f}, -1, 0.0f},
    };
    for (const Case& c : cases) {
        FrontEndSoundLog::Clear();
        CBulletTracers::Add(c.start, c.end, 300, 70, 0.01f);
        if (c.sound < 0) {
            EXPECT_TRUE(FrontEndSoundLog::Calls().empty()) << c.what;
            continue;
        }
        ASSERT_EQ(FrontEndSoundLog::Calls().size(), 1u) << c.what;
        EXPECT_EQ(FrontEndSoundLog::Calls()[0].event, c.sound) << c.what;
        EXPECT_NEAR(FrontEndSoundLog::Calls()[0].db, c.db, 1e-3f) << c.what;
    }
    // With every slot taken the sound still plays.
    CBulletTracers::Clear();
    // These tracers fill the pool without a sound, so the one logged after the clear belongs to
    // the shot that finds no slot.
    for (int32_t n = 0; n < CBulletTracers::kTracers; ++n)
        AddAhead(1000);
    FrontEndSoundLog::Clear();
    CBulletTracers::Add(CVec3(-1.0f, -10.0f, 0.0f), CVec3(-1.0f, 10.0f, 0.0f), 300, 70, 0.01f);
    EXPECT_EQ(FrontEndSoundLog::Last(), 29);
}

TEST_F(TracersTest, AShotTracerLiesOnTheShotExceptFromThePlayerAimingThroughAScopeWhileStill)
{
    TestPed* player = Place<TestPed>(0.0f, 0.0f);
    TestPed* other = Place<TestPed>(5.0f, 0.0f);
    CPlayerRecord::ms_players[0].ped = player;
    const CVec3 start(0.0f, 50.0f, 1.0f), end(0.0f, 150.0f, 1.0f);
    struct Case {
        const char* what;
        CPedEntity* shooter;
        int16_t mode;
        float speed;
        bool tracer;
    };
    // A tracer is left out only when three things meet: the shooter is the player, the view is one
    // of the scope modes 7 or 46, and the speed is under 0.05. The rows at 0.049 and 0.05 stand on
    // either side of that limit, and the rest break one of the other conditions.
    const Case cases[] = {
        {"the player in a sniper view, still", player, 7, 0.0f, false},
        {"the player in a scope view, nearly still", player, 46, 0.049f, false},
        {"the player in a scope view, moving", player, 46, 0.05f, true},
        {"the player behind his back", player, 4, 0.0f, true},
        {"another ped in a scope view", other, 7, 0.0f, true},
        {"no shooter", nullptr, 7, 0.0f, true},
    };
    // A fixed seed makes the run repeatable. The checks below still accept ranges, so they do not
    // hang on one particular starting point along the shot.
    GameRandomSeed(5);
    for (const Case& c : cases) {
        // Emptied for each case so that the count is 0 or 1 and the newest tracer is the one just
        // added.
        CBulletTracers::Clear();
        CGameCamera::ActiveView().mode = c.mode;
        player->moveSpeed = CVec3(c.speed, 0.0f, 0.0f);
        CBulletTracers::AddShotTracer(start, end, c.shooter);
        ASSERT_EQ(Active(), c.tracer ? 1 : 0) << c.what;
        if (!c.tracer)
            continue;
        const CBulletTracer& t = *Newest();
        EXPECT_EQ(t.lifetime, 300u) << c.what;
        EXPECT_EQ(t.alpha, 70) << c.what;
        EXPECT_FLOAT_EQ(t.width, 0.01f) << c.what;
        // Along the shot from a point on it, at most 5 long.
        EXPECT_FLOAT_EQ(t.start.x, 0.0f) << c.what;
        EXPECT_FLOAT_EQ(t.end.x, 0.0f) << c.what;
        EXPECT_GE(t.start.y, start.y) << c.what;
        EXPECT_LE(t.start.y, end.y) << c.what;
        EXPECT_GT(t.end.y, t.start.y) << c.what;
        EXPECT_LE(t.end.y - t.start.y, 5.0f + 1e-4f) << c.what;
    }
    // The record lets go of the ped before it is deleted, so it never holds a pointer to a freed
    // one.
    CPlayerRecord::ms_players[0].ped = nullptr;
    delete player;
    delete other;
}

TEST_F(TracersTest, AStreakIsDrawnOneFrameAfterItsOwnerStopsAndIsThenGone)
{
    // The address of this variable is the streak's identity. Registering the same address again
    // continues that streak.
    int owner = 0;
    std::vector<int32_t> quads;
    // The streak is registered in frames 1 and 2 only. Frame 1 has a single section and no quad,
    // and frame 2 joins two. In frame 3 Update has moved both back a place and they still make a
    // quad, while from frame 4 on no neighbouring pair is left.
    for (int32_t frame = 1; frame <= 5; ++frame) {
        CTrailStreaks::Update();
        if (frame <= 2)
            CTrailStreaks::Register(&owner, 255, 160, 100, 255, 0.0f, static_cast<float>(frame), 0.0f, 0.1f,
                                    static_cast<float>(frame), 0.0f);
        quads.push_back(StreakQuads());
    }
    EXPECT_EQ(quads, (std::vector<int32_t>{0, 1, 1, 0, 0}));
    EXPECT_EQ(CTrailStreaks::streaks[0].owner, nullptr) << "freed once neither older segment is set";
    // Four slots: a fifth owner is ignored.
    int owners[5] = {};
    // Each owner has its own address, so each one asks for a slot of its own.
    for (int& o : owners)
        CTrailStreaks::Register(&o, 1, 2, 3, 4, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f);
    int32_t taken = 0;
    for (const CTrailStreak& s : CTrailStreaks::streaks)
        taken += s.owner ? 1 : 0;
    EXPECT_EQ(taken, CTrailStreaks::kStreaks);
    for (const CTrailStreak& s : CTrailStreaks::streaks)
        EXPECT_NE(s.owner, &owners[4]);
}

TEST_F(TracersTest, SignalSpritesAreRefusedPastThirtyTwoOrTheirDistanceAndFadeBeyondHalfOfIt)
{
    const float uv[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    // Queues a sprite one unit wide and high straight ahead, with its first corner exactly at the
    // given distance and a maximum distance of 60.
    auto queue = [&](float distance) {
        const CVec3 corners[4] = {CVec3(0.0f, distance, 0.0f), CVec3(1.0f, distance, 0.0f),
                                  CVec3(0.0f, distance, 1.0f), CVec3(1.0f, distance, 1.0f)};
        CSignalSprites::Queue(1, 200, 100, 50, corners, uv, 60.0f);
    };
    queue(61.0f);
    EXPECT_EQ(CSignalSprites::count, 0) << "beyond the maximum distance";
    queue(45.0f);
    ASSERT_EQ(CSignalSprites::count, 1);
    // 15 past half of 60: half the colour.
    EXPECT_EQ(CSignalSprites::sprites[0].red, 100);
    EXPECT_EQ(CSignalSprites::sprites[0].green, 50);
    EXPECT_EQ(CSignalSprites::sprites[0].blue, 25);
    EXPECT_FLOAT_EQ(CSignalSprites::sprites[0].distance, 45.0f);
    queue(10.0f);
    EXPECT_EQ(CSignalSprites::sprites[1].red, 200) << "nearer than half: the full colour";
    // Two sprites are already queued, so 30 of these 38 calls fill the pool to 32 and the
    // remaining ones must leave the count alone.
    for (int32_t n = 2; n < 40; ++n)
        queue(10.0f);
    EXPECT_EQ(CSignalSprites::count, CSignalSprites::kSprites) << "the 33rd is refused";
}
